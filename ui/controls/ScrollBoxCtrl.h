#pragma once
// CScrollBoxCtrl: the scrolling box of the indicator parameter dialogs. Its inner window
// (CScrollBoxStatic) shows the indicator's parameter description, in which every placeholder
// "PARAM#d" (d the parameter's number from 1) is replaced by an edit with a spin button, and
// sends the edits and clicks of its rows to the dialog.
#include "platform/tavix/QNIndBase.h"
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/UnitScroller.h"

// Sent (not posted) to the notify window, lParam 0: a row's value changed (wParam the row; the
// text is the inner window's last text), a row's button was clicked (wParam the row or id).
#define WM_SCROLLBOX_VALUE_CHANGED 33169
#define WM_SCROLLBOX_ROW_CLICKED 33170

// Ids in the inner window: the label, and per parameter p (from 0) its edit and spin button.
enum
{
    IDC_SCROLLBOX_LABEL = 123,
    IDC_SCROLLBOX_INNER = 560,
    IDC_SCROLLBOX_FIRST_EDIT = 569, // + 2p
    IDC_SCROLLBOX_FIRST_SPIN = 570  // + 2p
};

class CScrollBoxStatic : public CStatic
{
    DECLARE_DYNAMIC(CScrollBoxStatic)
public:
    CScrollBoxStatic();
    ~CScrollBoxStatic() override;

    void SetNotifyWnd(CWnd* pWnd) { m_pNotifyWnd = pWnd; }
    CWnd* GetNotifyWnd() const { return m_pNotifyWnd; }
    // How ids map to rows: 1 five controls a row (value edits from the third, a check box
    // second), 2 four a row (value edit second, button fourth), others two a row (edit, spin).
    void SetRowMode(short nMode) { m_nRowMode = nMode; }
    const CString& GetLastText() const { return m_strLastText; }
    CBrush& GetBrush() { return m_brush; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Notify(UINT nMsg, WPARAM wParam);

    afx_msg LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    CWnd* m_pNotifyWnd = nullptr;
    short m_nRowMode = 0;
    CString m_strLastText;
    CBrush m_brush;

    DECLARE_MESSAGE_MAP()
};

class CScrollBoxCtrl : public CWnd
{
    DECLARE_DYNAMIC(CScrollBoxCtrl)
public:
    CScrollBoxCtrl();
    ~CScrollBoxCtrl() override;

    // "MFCScrollBoxCtrl", once; a resource exception when that fails.
    static void RegisterWindowClass();
    // Once, on the window; pRect non-empty moves it there first.
    void Setup(const RECT* pRect);
    void ResetScroll();
    void UpdateScrollRange();
    // Rows for the indicator's parameters from the description text; the templates (a static,
    // a multi-line edit as wide as the box, an edit and a spin button of the dialog) give the
    // styles and sizes and are hidden afterwards.
    void LoadParams(CWnd* pDlg, LPCTSTR lpszDescription, CQNIndBase* pIndicator,
                    CStatic* pTemplateStatic, CEdit* pTemplateMultiEdit, CEdit* pTemplateEdit,
                    CSpinButtonCtrl* pTemplateSpin);
    BOOL DoMouseWheel(int nDelta)
    {
        m_scroller.OnWheel(this, nDelta);
        return TRUE;
    }

    CScrollBoxStatic& GetInner() { return m_inner; }
    int GetControlCount() const { return static_cast<int>(m_aControls.GetSize()); }
    CWnd* GetControl(int i) const { return static_cast<CWnd*>(m_aControls[i]); }
    int GetVertPos() const { return m_scroller.m_nVPos; }
    int GetLastVertPos() const { return m_scroller.m_nLastVPos; }
    int GetContentHeight() const { return m_nContentHeight; }

protected:
    void DeleteControls();

    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    CScrollBoxStatic m_inner;
    CPtrArray m_aControls; // CWnd*, owned
    CUnitScroller m_scroller;
    CRect m_rcClient;
    int m_nContentWidth = 0;
    int m_nContentHeight = 0;
    int m_nInnerWidth = 0;
    BOOL m_bSetup = FALSE;
    CBrush m_brush;

    DECLARE_MESSAGE_MAP()
};
