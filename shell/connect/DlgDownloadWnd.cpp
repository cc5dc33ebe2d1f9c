/*
 * Shows download progress in a small modeless dialog that belongs to a CDlgDownload. Make creates
 * it under the main frame, and the owner drives it through ShowDialog, SetProgress and
 * SetDialogText. The hide and cancel buttons are only passed on to the owner, which decides what
 * happens. The object lives on the heap and deletes itself once its window is gone, so it must be
 * ended through DestroyDialog and not used afterwards.
 */
#include "shell/connect/DlgDownloadWnd.h"

#include "core/base/ShellServices.h"
#include "platform/win/user/Resource.h"
#include "shell/usercenter/UserCenterWindows.h"

namespace
{

constexpr int kDownloadWidth = 300;
constexpr int kDownloadHeight = 160;
constexpr COLORREF kDownloadTextColor = RGB(12, 12, 12);

} // namespace

BEGIN_MESSAGE_MAP(CDlgDownloadWnd, CDialogExt)
ON_BN_CLICKED(IDC_HIDE, OnHide)
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
END_MESSAGE_MAP()

IDownloadWindow* CDlgDownloadWnd::Make(CDlgDownload* pOwner)
{
    auto* pWnd = new CDlgDownloadWnd(pOwner);
    if (!pWnd->Create(IDD, CWnd::FromHandle(GetMainFrameHwnd())))
    {
        delete pWnd;
        return nullptr;
    }
    return pWnd;
}

BOOL CDlgDownloadWnd::OnInitDialog()
{
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    CDialogExt::OnInitDialog();
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_stText.SubclassDlgItem(IDC_TEXT, this);
    m_stText.SetOverrideTextColor(kDownloadTextColor);

    char szProduct[128] = {};
    ::LoadString(AfxGetResourceHandle(), 129, szProduct, sizeof(szProduct));
    SetWindowText(CString(szProduct) + "V1.8版");

    // The size has to be set before Layout, which places the controls by the client area, and
    // before centring.
    SetWindowPos(nullptr, 0, 0, kDownloadWidth, kDownloadHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    CenterWindow();
    return TRUE;
}

void CDlgDownloadWnd::Layout()
{
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcCancel, rcHide;
    CWnd* pCancel = GetDlgItem(IDCANCEL);
    CWnd* pHide = GetDlgItem(IDC_HIDE);
    if (pCancel && pHide)
    {
        pCancel->GetWindowRect(&rcCancel);
        pHide->GetWindowRect(&rcHide);
        const int nBottom = rcClient.bottom - 10;
        // Placed from the right edge: with a client width of 290 and buttons 60 wide, cancel
        // starts at 226 and hide at 158, 8 pixels apart.
        const int nCancelLeft = rcClient.right - 4 - rcCancel.Width();
        pCancel->MoveWindow(nCancelLeft, nBottom - rcCancel.Height(), rcCancel.Width(),
                            rcCancel.Height());
        pHide->MoveWindow(nCancelLeft - 8 - rcHide.Width(), nBottom - rcHide.Height(),
                          rcHide.Width(), rcHide.Height());
    }
    if (m_progress.GetSafeHwnd())
        m_progress.MoveWindow(20, 55, rcClient.Width() - 40, 10);
    // The right edge comes to the client width less 20, in line with the progress bar, which ends
    // 6 pixels above this text.
    m_rcText.SetRect(20, 71, 20 + rcClient.Width() - 40, 71 + 26);
    if (m_stText.GetSafeHwnd())
        m_stText.MoveWindow(&m_rcText);
}

void CDlgDownloadWnd::DrawBackground(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_UPDATE)))
        ::DrawIconEx(pDC->GetSafeHdc(), (rcClient.Width() - 32) / 2, 10, hIcon, 32, 32, 0, nullptr,
                     DI_NORMAL);
}

void CDlgDownloadWnd::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    if (bShow)
    {
        // Each showing starts with the waiting text again, so a message from an earlier download
        // does not come back.
        m_stText.SetWindowText("数据更新,请稍候...");
        CenterWindow();
    }
}

void CDlgDownloadWnd::OnHide()
{
    if (m_pOwner)
        m_pOwner->OnHide();
}

void CDlgDownloadWnd::OnCancel()
{
    // Modeless: the window stays, only hidden.
    if (m_pOwner)
        m_pOwner->OnCancel();
}

void CDlgDownloadWnd::OnDestroy()
{
    // The owner is told first, while the object still exists. Clearing the pointer then keeps
    // later button handlers from calling it.
    if (m_pOwner)
        m_pOwner->DetachWindow(this);
    m_pOwner = nullptr;
    CDialogExt::OnDestroy();
}

void CDlgDownloadWnd::PostNcDestroy()
{
    // This is the last call for a destroyed window, so the object has to come from new and no
    // member may be touched after it.
    delete this;
}

BOOL CDlgDownloadWnd::IsDialogVisible() const
{
    return GetSafeHwnd() && IsWindowVisible();
}

void CDlgDownloadWnd::ShowDialog(BOOL bShow)
{
    // Progress appears beside the work: the keys stay with the window the user types in, since
    // an Esc meant for a chart would otherwise cancel the day's static downloads.
    if (GetSafeHwnd())
        ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CDlgDownloadWnd::SetProgress(int nRange, int nPos)
{
    if (!m_progress.GetSafeHwnd())
        return;
    // The range goes first, because the control limits a position to the range in force.
    m_progress.SetRange32(0, nRange);
    m_progress.SetPos(nPos);
}

void CDlgDownloadWnd::SetDialogText(const CString& strText)
{
    if (!m_stText.GetSafeHwnd())
        return;
    m_stText.SetWindowText(strText);
    m_stText.Invalidate();
    // Paints at once, so the new text shows even if the thread stays busy and handles no messages
    // for a while.
    m_stText.UpdateWindow();
}

void CDlgDownloadWnd::TakeFocus()
{
    // Only while the user works in this window already (a click on it): taking the keyboard
    // from the main window would hand the next Esc, meant for a page, to the cancel button.
    if (IsDialogVisible() && ::GetActiveWindow() == GetSafeHwnd())
        SetFocus();
}

BOOL CDlgDownloadWnd::IsOpeningWindowUp() const
{
    const int nState = GetOpeningWindowState();
    return nState == 1 || nState == 2;
}

void CDlgDownloadWnd::DestroyDialog()
{
    // Destroying the window leads to PostNcDestroy, which deletes the object; without a window
    // that never runs, so it is deleted here. Either way the pointer is dead afterwards.
    if (GetSafeHwnd())
        DestroyWindow();
    else
        delete this;
}
