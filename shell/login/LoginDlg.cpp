#include "shell/login/LoginDlg.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "platform/win/user/Resource.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/dialogs/DlgAbout.h"
#include "shell/settings/DlgSetting.h"
#include "shell/login/LoginIdentity.h"

#include <string>

IMPLEMENT_DYNAMIC(CLoginDlg, CDialogExt)

BEGIN_MESSAGE_MAP(CLoginDlg, CDialogExt)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_SETCURSOR()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_PELVAR_LOGINPAGEFAILED, OnLoginPageFailed)
ON_BN_CLICKED(CLoginDlg::IDC_LOGIN_CLOSE, OnCloseButton)
ON_BN_CLICKED(CLoginDlg::IDC_LOGIN_GUEST, OnGuestButton)
END_MESSAGE_MAP()

namespace
{
constexpr UINT kLoginBackgroundPng = 333;
constexpr UINT kLoginCloseButtonPng = 335;
constexpr int kLoginCaptionBand = 95;
constexpr UINT kLoginHandCursor = 344;
const COLORREF kLoginLinkColor = RGB(1, 95, 149);

// A PNG resource into an image ready for blending, decoded from the resource's bytes where
// they are: no file of ours to be raced for or pointed elsewhere.
BOOL LoadLoginPng(CImage& image, UINT nId)
{
    image.Destroy();
    std::string bytes;
    if (!pelvar::FindResourceBytes("PNG", MAKEINTRESOURCE(nId), bytes))
        return FALSE;
    if (FAILED(image.LoadFromMemory(bytes.data(), bytes.size())) || image.IsNull())
    {
        image.Destroy();
        return FALSE;
    }
    PremultiplyImageAlpha(image);
    return TRUE;
}

// The picture of the current skin under that key, else the program's own resource (the blue
// one): the frame wears the skin the user chose.
BOOL LoadLoginSkinImage(CImage& image, const char* pszKey, UINT nFallbackId)
{
    image.Destroy();
    const CString strPath = CResourceManager::getInstance()->GetAppImagePath(pszKey);
    if (!strPath.IsEmpty() && SUCCEEDED(image.Load(strPath)) && !image.IsNull())
    {
        PremultiplyImageAlpha(image);
        return TRUE;
    }
    image.Destroy();
    return LoadLoginPng(image, nFallbackId);
}
} // namespace

CLoginDlg::CLoginDlg(CWnd* pParent) : CDialogExt(IDD, pParent), m_dlgWeb(this) {}

CLoginDlg::~CLoginDlg() = default;

INT_PTR CLoginDlg::DoModal()
{
    if (!CDHtmlDialog::CanStartWebView())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CLoginDlg: no web view can run here; no login dialog\r\n");
        return -1;
    }
    return CDialogExt::DoModal();
}

BOOL CLoginDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    // The frame draws no caption of its own; the title names the program in task lists.
    SetWindowText(CDlgAbout::ProductName());
    LoadLoginImages();
    const int nWidth = m_imgBack.IsNull() ? 420 : m_imgBack.GetWidth();
    const int nHeight = m_imgBack.IsNull() ? 364 : m_imgBack.GetHeight();

    SetWindowPos(nullptr, 0, 0, nWidth + 1, nHeight + 1,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRgn rgn;
    rgn.CreateRoundRectRgn(0, 0, nWidth + 1, nHeight + 1, 5, 5);
    SetWindowRgn(static_cast<HRGN>(rgn.Detach()), TRUE);

    m_rcSetting.SetRect(20, nHeight - 32, 60, nHeight - 14);
    m_rcRetry.SetRect(70, nHeight - 32, 130, nHeight - 14);

    m_btnClose.SubclassDlgItem(IDC_LOGIN_CLOSE, this);
    m_btnClose.SetImage(&m_imgClose);
    m_btnClose.SetWindowPos(nullptr, nWidth - 39, 2, 34, 18, SWP_NOZORDER | SWP_NOACTIVATE);

    if (!m_dlgWeb.Create(CWebDlgLogin::IDD, this))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CLoginDlg: the web login page cannot be shown\r\n");
        EndDialog(-1);
        return FALSE;
    }
    CRect rcClient;
    GetClientRect(&rcClient);
    m_dlgWeb.SetWindowPos(nullptr, 1, 73, rcClient.Width() - 3, 254, SWP_NOZORDER | SWP_NOACTIVATE);
    m_dlgWeb.ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CLoginDlg::PreTranslateMessage(MSG* pMsg)
{
    // The Alt key alone would enter the (absent) menu mode: swallowed.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    // Esc anywhere in the frame, the page included, is a guest login.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
    {
        LoginAsGuestAndClose();
        return TRUE;
    }
    // Enter that the page left alone would end the frame with OK as if a user had logged in.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_dlgWeb.GetSafeHwnd() &&
        (pMsg->hwnd == m_dlgWeb.GetSafeHwnd() || ::IsChild(m_dlgWeb.GetSafeHwnd(), pMsg->hwnd)))
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}

void CLoginDlg::LoadLoginImages()
{
    LoadLoginSkinImage(m_imgBack, "login_background", kLoginBackgroundPng);
    LoadLoginSkinImage(m_imgClose, "login_close", kLoginCloseButtonPng);
}

void CLoginDlg::LoadSkin()
{
    CDialogExt::LoadSkin();
    // A skin chosen on the settings link's dialog reaches the open frame too.
    if (!IsWindow() || !m_btnClose.GetSafeHwnd())
        return;
    LoadLoginImages();
    Invalidate(FALSE);
    m_btnClose.Invalidate(FALSE);
}

void CLoginDlg::OpenNetworkSettings()
{
    if (CDlgSetting::IsOpen())
        return;
    // The login that follows connects anew by itself: no reconnection is asked for.
    CDlgSetting dlg(this);
    dlg.m_nFirstTab = CDlgSetting::TAB_NETWORK;
    dlg.m_bSuppressReconnect = TRUE;
    dlg.DoModal();
}

void CLoginDlg::LoginAsGuestAndClose()
{
    LoginAsGuest();
    PostMessage(WM_CLOSE, 0, 0);
}

void CLoginDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_imgBack.IsNull())
        m_imgBack.Draw(dc.GetSafeHdc(), 0, 0);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kLoginLinkColor);
    CFont* pFont = GetSkinFont("smalltext");
    CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
    CRect rc = m_rcSetting;
    dc.DrawText(" 设置》", &rc, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    if (m_bShowRetry)
    {
        rc = m_rcRetry;
        dc.DrawText("重试连接", &rc, DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    }
    if (pOld)
        dc.SelectObject(pOld);
}

BOOL CLoginDlg::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

LRESULT CLoginDlg::OnNcHitTest(CPoint point)
{
    CPoint ptClient = point;
    ScreenToClient(&ptClient);
    if (ptClient.y >= 0 && ptClient.y < kLoginCaptionBand)
        return HTCAPTION;
    return CDialogExt::OnNcHitTest(point);
}

BOOL CLoginDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint pt;
    GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (m_rcSetting.PtInRect(pt))
    {
        if (HCURSOR hCursor = GetSkinCursor(kLoginHandCursor))
        {
            ::SetCursor(hCursor);
            return TRUE;
        }
    }
    return CDialogExt::OnSetCursor(pWnd, nHitTest, message);
}

void CLoginDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    CDialogExt::OnLButtonUp(nFlags, point);
    if (m_rcSetting.PtInRect(point))
    {
        OpenNetworkSettings();
        return;
    }
    if (m_bShowRetry && m_rcRetry.PtInRect(point))
    {
        m_bShowRetry = FALSE;
        InvalidateRect(&m_rcRetry);
        m_dlgWeb.ReloadLoginPage();
    }
}

LRESULT CLoginDlg::OnLoginPageFailed(WPARAM, LPARAM)
{
    m_bShowRetry = TRUE;
    InvalidateRect(&m_rcRetry);
    return 0;
}

void CLoginDlg::OnCloseButton()
{
    LoginAsGuestAndClose();
}

void CLoginDlg::OnGuestButton()
{
    LoginAsGuestAndClose();
}
