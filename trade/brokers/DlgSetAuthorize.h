#pragma once
// CDlgSetAuthorize: the broker page of the settings dialog. It lists the trading programs found
// and linked (at most six, the default first and marked), lets the user choose the default,
// remove a program ("×" beside the row under the mouse), add one online or link one by hand;
// and it refreshes the broker list once a day while it is open.
#include "trade/brokers/BrokerList.h"
#include "trade/brokers/RelateInfo.h"
#include "trade/brokers/BrokerDialogs.h"
#include "ui/dialogs/DialogExt.h"

#include <memory>

class CDlgSetAuthorize : public CDialogExt, public CSyncBrokerListCallback
{
public:
    enum
    {
        IDD = 520,
        IDC_ONLINE_NONE = 521,
        IDC_ONLINE_MORE = 522,
        IDC_MANUAL_NONE = 523,
        IDC_MANUAL_MORE = 524,
        IDC_PROGRAM_FIRST = 525, // to 530
        IDC_REMOVE_FIRST = 531,  // to 536
        IDC_NONE_TEXT = 537,
        IDC_NONE_OR = 538,
        IDC_NONE_CLICK = 539,
        IDC_NONE_ADD = 540,
        IDC_MORE_TEXT = 541,
        IDC_MORE_OR = 542,
        IDC_MORE_OTHER = 543,
        IDC_HEADING = 565,
    };
    static constexpr int kShownPrograms = 6;

    explicit CDlgSetAuthorize(CWnd* pParent = nullptr);
    ~CDlgSetAuthorize() override;

    // On confirmation: the lists are saved and a default new since the page opened is started.
    void ApplySettings();

    // Makes program i the default (shown checked, marked "（默认）").
    void ChooseDefault(int nIndex);
    // The "×" of program i: asks, then removes it.
    void RemoveProgram(int nIndex);
    // The row under a point of the page's client area: its "×" shown, the others hidden.
    void ShowRemoveMarkAt(CPoint point);

    const CRelateInfoArray& GetPrograms() const { return m_arrPrograms; }
    const CRelateInfoArray& GetRemoved() const { return m_arrRemoved; }
    const RelateInfo& GetOldDefault() const { return m_oldDefault; }
    const CRect& GetFrameRect() const { return m_rcFrame; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void DrawBackground(CDC* pDC) override;
    void LoadSkin() override;

    afx_msg LRESULT OnStaticClicked(WPARAM wParam, LPARAM lParam);
    afx_msg void OnProgramClicked(UINT nID);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void Layout();
    void ShowPrograms();
    void OnOnline();
    void OnManual();
    void TakeBackActivation();

    RelateInfo m_oldDefault;
    CRelateInfoArray m_arrPrograms;
    CRelateInfoArray m_arrRemoved;
    CRect m_rcFrame;
    COLORREF m_clrBackground = RGB(255, 255, 255);
    COLORREF m_clrBorder = RGB(255, 255, 255);
    COLORREF m_clrText = RGB(0, 0, 0);
    std::unique_ptr<CBrokerLink> m_links[4];
    std::unique_ptr<CBrokerLink> m_removeMarks[kShownPrograms];
    CStaticExt m_texts[8]; // heading and the texts around the links
};
