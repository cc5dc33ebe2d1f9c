#include "chartdialogs/DlgMLXTips.h"

#include "core/base/Debugger.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/usercenter/WebPageHosts.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDlgMLXTips, CDHtmlDialog)

namespace
{
constexpr UINT kMsgRetryMLXTip = WM_USER + 0x161;
constexpr UINT kMsgOpenMLXUserCenter = WM_USER + 0x162;

void OpenMLXUserCenter(const CString& strUrl, CWnd* pParent)
{
    ShowUserCenterDialog(strUrl, pParent);
}

// The screen's work area (the whole screen when it reports none).
CRect MLXTipWorkArea()
{
    RECT rc{0, 0, 0, 0};
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &rc, 0) || rc.right <= rc.left ||
        rc.bottom <= rc.top)
        rc = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return CRect(rc);
}

// Whether an address lies on one of the hosts the program is configured with.
bool IsMLXTrustedHost(const CString& strUrl)
{
    const CString strScheme = strUrl.Left(8);
    if (strScheme.Left(7).CompareNoCase("http://") != 0 && strScheme.CompareNoCase("https://") != 0)
        return false;
    const CString strOrigin = CDHtmlDialog::GetUrlOrigin(strUrl);
    if (strOrigin.IsEmpty())
        return false;
    const CString strTrusted[] = {GetUserCenterHost(), ReadUserCenterAddressFile(),
                                  GetSignatureTipsAddress()};
    for (const CString& strHost : strTrusted)
        if (!strHost.IsEmpty() && CDHtmlDialog::GetUrlOrigin(strHost) == strOrigin)
            return true;
    return false;
}

// The process's popup once GetInstance made it.
CDlgMLXTips*& MLXTipsPopupMade()
{
    static CDlgMLXTips* s_pPopup = nullptr;
    return s_pPopup;
}
} // namespace

void (*CDlgMLXTips::s_pfnOpenUserCenter)(const CString& strUrl, CWnd* pParent) = &OpenMLXUserCenter;

BEGIN_MESSAGE_MAP(CDlgMLXTips, CDHtmlDialog)
ON_MESSAGE(kMsgRetryMLXTip, OnRetryTip)
ON_MESSAGE(kMsgOpenMLXUserCenter, OnOpenUserCenter)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CDlgMLXTips, CDHtmlDialog)
DISP_FUNCTION(CDlgMLXTips, "OnUserHomeMLX", OnUserHomeMLX, VT_EMPTY, VTS_VARIANT)
DISP_FUNCTION(CDlgMLXTips, "OnCloseHtml", OnCloseHtml, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CDlgMLXTips, "OnSetDragArea", OnSetDragArea, VT_EMPTY,
              VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT)
END_DISPATCH_MAP()

CDlgMLXTips& CDlgMLXTips::GetInstance()
{
    static CDlgMLXTips s_popup;
    MLXTipsPopupMade() = &s_popup;
    if (!::IsWindow(s_popup.GetSafeHwnd()) && !s_popup.Create(IDD, AfxGetMainWnd()))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CDlgMLXTips: the popup could not be made\r\n");
    return s_popup;
}

void CDlgMLXTips::DestroyInstanceWindow()
{
    // Its page must go while the web engine still runs, not with the static object.
    CDlgMLXTips* pPopup = MLXTipsPopupMade();
    if (pPopup && ::IsWindow(pPopup->GetSafeHwnd()))
        pPopup->DestroyWindow();
}

CDlgMLXTips::CDlgMLXTips() : CDHtmlDialog(IDD, 0, nullptr) {}

CDlgMLXTips::~CDlgMLXTips() = default;

HRESULT CDlgMLXTips::GetDropTarget(IDropTarget*, IDropTarget** ppDropTarget)
{
    if (ppDropTarget == nullptr)
        return E_POINTER;
    *ppDropTarget = &m_dropTarget;
    return S_OK;
}

BOOL CDlgMLXTips::OnInitDialog()
{
    EnableAutomation();
    SetExternalDispatch(GetIDispatch(FALSE));
    // The tips service's pages may call the popup; the program's files are trusted anyway.
    CDHtmlDialog::AddTrustedOrigin(GetSignatureTipsAddress());
    CDHtmlDialog::OnInitDialog();
    return TRUE;
}

void CDlgMLXTips::ShowTip(int nWidth, int nHeight, const CString& strPage)
{
    if (strPage != m_strUrl)
    {
        m_strUrl = strPage;
        m_bRetry = TRUE;
    }
    if (!::IsWindow(GetSafeHwnd()))
        return;
    // A published size larger than the screen would put the page's buttons out of reach.
    const CRect rcWork = MLXTipWorkArea();
    nWidth = std::clamp(nWidth, 1, std::max(1, rcWork.Width()));
    nHeight = std::clamp(nHeight, 1, std::max(1, rcWork.Height()));
    SetWindowPos(nullptr, 0, 0, nWidth, nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
    // Centred on a main window near a screen edge it may stick out: kept on the screen.
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    const int x = std::clamp(static_cast<int>(rcWindow.left), static_cast<int>(rcWork.left),
                             static_cast<int>(rcWork.right) - nWidth);
    const int y = std::clamp(static_cast<int>(rcWindow.top), static_cast<int>(rcWork.top),
                             static_cast<int>(rcWork.bottom) - nHeight);
    if (x != rcWindow.left || y != rcWindow.top)
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    NavigateTip();
}

void CDlgMLXTips::NavigateTip()
{
    m_bFailed = FALSE;
    m_bRetryAfterDocument = FALSE;
    Navigate(m_strUrl);
}

void CDlgMLXTips::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    if (IsNoPageAddress(szUrl))
        return;
    if (m_bFailed)
    {
        // The site's own page for an HTTP error: not shown; the retry goes now.
        if (m_bRetryAfterDocument)
            PostMessage(kMsgRetryMLXTip, 0, 0);
        m_bRetryAfterDocument = FALSE;
        return;
    }
    // Shown beside the chart the user is working on: the keys stay with the chart.
    ShowWindow(SW_SHOWNOACTIVATE);
}

void CDlgMLXTips::OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame,
                                  LONG nStatusCode, BOOL* pbCancel)
{
    CDHtmlDialog::OnNavigateError(pDisp, szUrl, szFrame, nStatusCode, pbCancel);
    if (IsNoPageAddress(szUrl))
        return;
    m_bFailed = TRUE;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "CDlgMLXTips: the tip page failed (%d)\r\n",
                                 static_cast<int>(nStatusCode));
    if (!m_bRetry)
    {
        ShowWindow(SW_HIDE);
        return;
    }
    m_bRetry = FALSE;
    // An HTTP status still completes the site's page: the retry follows that; a failure below
    // HTTP completes nothing and is retried once the engine has left its event.
    if (nStatusCode > 0)
        m_bRetryAfterDocument = TRUE;
    else
        PostMessage(kMsgRetryMLXTip, 0, 0);
}

LRESULT CDlgMLXTips::OnRetryTip(WPARAM, LPARAM)
{
    if (!m_strUrl.IsEmpty())
        NavigateTip();
    return 0;
}

void CDlgMLXTips::OnOK()
{
    OnCloseHtml();
}

void CDlgMLXTips::OnCancel()
{
    OnCloseHtml();
}

BOOL CDlgMLXTips::PreTranslateMessage(MSG* pMsg)
{
    CPoint pt;
    if (CWebDialogDrag::GetDragMessagePoint(this, pMsg, pt) &&
        HandleDragMouse(pMsg->message, static_cast<UINT>(pMsg->wParam), pt))
        return TRUE;
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

CRect CDlgMLXTips::GetDragArea() const
{
    if (!m_rcDrag.IsRectEmpty())
        return m_rcDrag;
    CRect rc;
    GetClientRect(&rc);
    return CRect(0, 0, rc.right, kDefaultDragHeight);
}

BOOL CDlgMLXTips::HandleDragMouse(UINT nMsg, UINT nFlags, CPoint point)
{
    // Only the left button held drags.
    return m_drag.HandleMouse(this, GetDragArea(), nMsg, nFlags, point, true);
}

// ---- window.external ----

CString CDlgMLXTips::ChooseUserCenterAddress(const CString& strUrl)
{
    CString strAddress = strUrl;
    strAddress.Trim();
    if (strAddress.IsEmpty() || IsMLXTrustedHost(strAddress))
        return strAddress;
    // The user center hands its page the user's id and name: a foreign address from a
    // downloaded list gets the default page instead.
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "CDlgMLXTips: a user-center address of a foreign host is "
                                 "replaced by the default page\r\n");
    return CString();
}

void CDlgMLXTips::OnUserHomeMLX(const VARIANT& url)
{
    CString strUrl;
    if (!pelvar::afx::VariantToGbk(url, strUrl))
        strUrl.Empty();
    // The modal user center runs after the page's call has returned.
    m_strUserCenterUrl = ChooseUserCenterAddress(strUrl);
    PostMessage(kMsgOpenMLXUserCenter, 0, 0);
}

LRESULT CDlgMLXTips::OnOpenUserCenter(WPARAM, LPARAM)
{
    const CString strUrl = m_strUserCenterUrl;
    m_strUserCenterUrl.Empty();
    if (s_pfnOpenUserCenter)
        s_pfnOpenUserCenter(strUrl, AfxGetMainWnd());
    return 0;
}

void CDlgMLXTips::OnCloseHtml()
{
    if (::IsWindow(GetSafeHwnd()))
        ShowWindow(SW_HIDE);
}

void CDlgMLXTips::OnSetDragArea(const VARIANT& x, const VARIANT& y, const VARIANT& width,
                                const VARIANT& height)
{
    long nX = 0, nY = 0, nWidth = 0, nHeight = 0;
    using pelvar::afx::VariantToLong;
    if (!VariantToLong(x, nX) || !VariantToLong(y, nY) || !VariantToLong(width, nWidth) ||
        !VariantToLong(height, nHeight))
        return;
    m_rcDrag.SetRect(nX, nY, nX + nWidth, nY + nHeight);
}
