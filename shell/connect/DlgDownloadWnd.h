#pragma once
// CDlgDownloadWnd: the window of the download queue (core/net/DlgDownload.h): a small modeless
// dialog with the update icon, a progress bar, a text line and the buttons "隐藏(&H)" and
// "取消(&C)". It starts hidden; the queue shows it while a download reports progress.
#include "core/net/DlgDownload.h"
#include "platform/win/controls/StdControls.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CDlgDownloadWnd : public CDialogExt, public IDownloadWindow
{
public:
    enum
    {
        IDD = 594,
        IDC_PROGRESS = 595,
        IDC_TEXT = 596,
        IDC_HIDE = 597,
        IDI_UPDATE = 598,
    };

    // The factory the main window installs: the window, made hidden with the main window as
    // parent; null when it cannot be made.
    static IDownloadWindow* Make(CDlgDownload* pOwner);

    explicit CDlgDownloadWnd(CDlgDownload* pOwner) : CDialogExt(IDD), m_pOwner(pOwner) {}

    BOOL IsDialogVisible() const override;
    void ShowDialog(BOOL bShow) override;
    void SetProgress(int nRange, int nPos) override;
    void SetDialogText(const CString& strText) override;
    void TakeFocus() override;
    BOOL IsOpeningWindowUp() const override;
    void DestroyDialog() override;

    // The remembered rectangle of the text line.
    const CRect& GetTextRect() const { return m_rcText; }
    CProgressCtrl& GetProgressCtrl() { return m_progress; }

protected:
    BOOL OnInitDialog() override;
    void DrawBackground(CDC* pDC) override;
    void OnOK() override {}
    void OnCancel() override;
    void PostNcDestroy() override;

    afx_msg void OnHide();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Layout();

    CDlgDownload* m_pOwner;
    CProgressCtrl m_progress;
    CStaticExt m_stText;
    CRect m_rcText;
};
