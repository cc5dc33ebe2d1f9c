/*
 * Runs the user center page in a modal window and decides whether to try again when it does not
 * come up. ShowUserCenterDialog picks an address, runs one CDlgUserHome per attempt and reads its
 * result code: 0 ends the loop, -1 means a time-out, other values a failed navigation. Page events
 * and the loading timer settle m_nResult, and m_bClosing then guards it against late documents.
 * Through the dispatch map the page can leave an address in the shared cache, which comes before
 * the address file and the built-in address.
 */
#include "shell/usercenter/DlgUserHome.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "platform/win/gdi/GdiObject.h"
#include "shell/usercenter/WebPageHosts.h"

IMPLEMENT_DYNAMIC(CDlgUserHome, CDHtmlDialog)

namespace
{
constexpr UINT kMsgOpenUserCenterPopup = WM_USER + 0x151;
constexpr UINT kMsgPopupVexoLogin = 2028;
constexpr LPARAM kLoginThenUserCenter = 3055;
constexpr int kUserCenterWidth = 793;
constexpr int kUserCenterHeight = 573;
constexpr int kPopupWidth = 729;
constexpr int kPopupHeight = 478;
// Two silent retries make three attempts: three time-outs of 8 seconds, about 24 seconds, pass
// before the first question.
constexpr int kSilentRetries = 2;
constexpr char kUserCenterPath[] = "/VexoUserCenter/VexoUserCenter/user";
constexpr char kAddressFile[] = "uhaddr.dat";

CString& UserCenterCache()
{
    static CString s_strCached;
    return s_strCached;
}

bool IsUsableUserCenterAddress(const CString& strUrl)
{
    return !strUrl.IsEmpty() && strUrl.Left(7) == "http://";
}
} // namespace

BEGIN_MESSAGE_MAP(CDlgUserHome, CDHtmlDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(kMsgOpenUserCenterPopup, OnOpenPopup)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CDlgUserHome, CDHtmlDialog)
DISP_FUNCTION(CDlgUserHome, "GetUserID", GetUserID, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CDlgUserHome, "GetUserNickName", GetUserNickName, VT_BSTR, VTS_NONE)
DISP_FUNCTION(CDlgUserHome, "OnLoginHtml", OnLoginHtml, VT_EMPTY, VTS_BSTR)
DISP_FUNCTION(CDlgUserHome, "OnCloseHtml", OnCloseHtml, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CDlgUserHome, "OnOpenURL", OnOpenURL, VT_EMPTY, VTS_BSTR VTS_BSTR)
DISP_FUNCTION(CDlgUserHome, "SetDailyTrickAutoShow", SetDailyTrickAutoShow, VT_EMPTY, VTS_VARIANT)
DISP_FUNCTION(CDlgUserHome, "OnSetDragArea", OnSetDragArea, VT_EMPTY, VTS_I4 VTS_I4 VTS_I4 VTS_I4)
END_DISPATCH_MAP()

// ---------------------------------------------------------------------------------------------
// Addresses

CString GetBuiltInUserCenterAddress()
{
    return GetUserCenterHost() + kUserCenterPath;
}

CString GetCachedUserCenterAddress()
{
    return UserCenterCache();
}

void SetCachedUserCenterAddress(const CString& strUrl)
{
    UserCenterCache() = strUrl;
}

// The read's outcome needs no check: strText starts empty, and an empty text fails the test below.
// Trimming comes before the test so that leading blanks or a closing line break do not spoil the
// address.
CString ReadUserCenterAddressFile()
{
    CString strText;
    ReadWholeFile(GetAppPath() + kAddressFile, strText);
    strText.Trim();
    return IsUsableUserCenterAddress(strText) ? strText : CString();
}

CString GetUserCenterAddress()
{
    CString& strCache = UserCenterCache();
    if (!strCache.IsEmpty())
        return strCache;
    // Only a usable address is cached: anything else in the file must not reach the next call
    // through the cache.
    strCache = ReadUserCenterAddressFile();
    return strCache.IsEmpty() ? GetBuiltInUserCenterAddress() : strCache;
}

// ---------------------------------------------------------------------------------------------
// The window

CDlgUserHome::CDlgUserHome(const CString& strTitle, const CString& strUrl, int nWidth, int nHeight,
                           CWnd* pParent, BOOL bLoadingMode)
    : CDHtmlDialog(IDD, 0, pParent), m_strTitle(strTitle), m_strUrl(strUrl), m_nWidth(nWidth),
      m_nHeight(nHeight), m_pParentWnd(pParent), m_bLoadingMode(bLoadingMode)
{
}

CDlgUserHome::~CDlgUserHome() = default;

// The check n > 0 matters: an empty own address is a prefix of everything, and any failed picture
// would then close the window. With a query string added the own address still matches; another
// path on the same host does not.
BOOL CDlgUserHome::IsOwnAddress(const CString& strFailed, const CString& strOwn)
{
    const int n = strOwn.GetLength();
    return n > 0 && strFailed.GetLength() >= n && strFailed.Left(n).CompareNoCase(strOwn) == 0;
}

// Dispatch object, origins and start address are set before the base class's OnInitDialog, so that
// what it starts finds them in place. The loading timer also starts first, so the 8 seconds
// include the time the web view takes to come up.
BOOL CDlgUserHome::OnInitDialog()
{
    CWnd* pLoading = GetDlgItem(IDC_LOADING);
    if (pLoading)
    {
        if (m_bLoadingMode)
        {
            if (CFont* pFont = GetSkinFont("normaltextb"))
                pLoading->SetFont(pFont);
        }
        else
            pLoading->ShowWindow(SW_HIDE);
    }
    EnableAutomation();
    SetExternalDispatch(GetIDispatch(FALSE));
    // The user center's own host and the one "uhaddr.dat" names may call the program; pages
    // of other hosts (a second window's page, say) get no window.external.
    CDHtmlDialog::AddTrustedOrigin(GetUserCenterHost());
    const CString strFileAddress = ReadUserCenterAddressFile();
    if (!strFileAddress.IsEmpty())
        CDHtmlDialog::AddTrustedOrigin(strFileAddress);
    m_strCurrentUrl = m_strUrl;
    if (m_bLoadingMode)
        SetTimer(TIMER_LOADING, kLoadingMs, nullptr);
    CDHtmlDialog::OnInitDialog();

    SetWindowText(m_strTitle);
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The region leaves out its right and bottom edge, hence the + 1: a 793 x 573 window asks for
    // 794 x 574. Detach gives the handle up because the system owns a region once SetWindowRgn has
    // taken it.
    CRgn rgn;
    if (rgn.CreateRoundRectRgn(0, 0, m_nWidth + 1, m_nHeight + 1, kCornerEllipse, kCornerEllipse))
        SetWindowRgn(static_cast<HRGN>(rgn.Detach()), TRUE);
    CenterWindow(CWnd::FromHandle(::GetDesktopWindow()));
    // The result is tested because the page may have completed inside the base call; raising the
    // text then would cover a loaded page.
    if (pLoading && m_bLoadingMode && m_nResult == RESULT_LOADING)
    {
        // Over the page, which the web view put in front when it was made.
        CRect rc;
        GetClientRect(&rc);
        pLoading->SetWindowPos(&wndTop, 0, 0, rc.Width(), rc.Height(), SWP_SHOWWINDOW);
    }
    return TRUE;
}

void CDlgUserHome::OnSize(UINT nType, int cx, int cy)
{
    CDHtmlDialog::OnSize(nType, cx, cy);
    if (CWnd* pLoading = GetDlgItem(IDC_LOADING))
        pLoading->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgUserHome::HideLoadingText()
{
    if (CWnd* pLoading = GetDlgItem(IDC_LOADING))
        pLoading->ShowWindow(SW_HIDE);
}

void CDlgUserHome::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    // A window on its way out keeps its result: the error page of a failed address completes
    // as a document after the failure closed the window.
    if (szUrl == nullptr || *szUrl == '\0' || m_bClosing)
        return;
    m_nResult = RESULT_DONE;
    if (m_bLoadingMode)
    {
        KillTimer(TIMER_LOADING);
        HideLoadingText();
    }
}

void CDlgUserHome::OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame,
                                   LONG nStatusCode, BOOL* pbCancel)
{
    CDHtmlDialog::OnNavigateError(pDisp, szUrl, szFrame, nStatusCode, pbCancel);
    if (!IsOwnAddress(szUrl ? szUrl : "", m_strUrl))
        return;
    // Status 404 gives the result 404. A status of 0 would read as RESULT_DONE and end the
    // attempts in silence, so -2 takes its place.
    m_nResult = nStatusCode != 0 ? static_cast<int>(nStatusCode) : RESULT_NAVIGATE_FAILED;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "CDlgUserHome: the page failed (%d)\r\n",
                                 m_nResult);
    CloseKeepingResult();
}

// The time-out leaves m_nResult at -1, which is how ShowUserCenterDialog tells it from a
// navigation error. The timer is killed first because a window timer repeats.
void CDlgUserHome::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_LOADING)
    {
        KillTimer(TIMER_LOADING);
        if (m_bLoadingMode)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CDlgUserHome: the page did not load in time\r\n");
            CloseKeepingResult();
        }
        return;
    }
    CDHtmlDialog::OnTimer(nIDEvent);
}

void CDlgUserHome::OnDestroy()
{
    KillTimer(TIMER_LOADING);
    CDHtmlDialog::OnDestroy();
}

// Calls the base OnCancel, not this class's own, which would set the result to 0 and hide a
// time-out or an error from ShowUserCenterDialog. m_bClosing is set first, so a document that
// completes during the close changes nothing.
void CDlgUserHome::CloseKeepingResult()
{
    m_bClosing = TRUE;
    if (!::IsWindow(GetSafeHwnd()))
        return;
    KillTimer(TIMER_LOADING);
    CDHtmlDialog::OnCancel();
}

void CDlgUserHome::OnOK()
{
    m_nResult = RESULT_DONE;
    m_bClosing = TRUE;
    CDHtmlDialog::OnOK();
}

void CDlgUserHome::OnCancel()
{
    m_nResult = RESULT_DONE;
    m_bClosing = TRUE;
    CDHtmlDialog::OnCancel();
}

BOOL CDlgUserHome::PreTranslateMessage(MSG* pMsg)
{
    CPoint pt;
    if (CWebDialogDrag::GetDragMessagePoint(this, pMsg, pt) &&
        HandleDragMouse(pMsg->message, static_cast<UINT>(pMsg->wParam), pt))
        return TRUE;
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

// An empty rectangle, such as one of zero width set by the page, also falls back to the default.
// For a client width of 793 the default is (0, 0, 743, 30).
CRect CDlgUserHome::GetDragArea() const
{
    if (!m_rcDrag.IsRectEmpty())
        return m_rcDrag;
    CRect rc;
    GetClientRect(&rc);
    return CRect(0, 0, rc.right - kDefaultDragRightGap, kDefaultDragHeight);
}

BOOL CDlgUserHome::HandleDragMouse(UINT nMsg, UINT nFlags, CPoint point)
{
    return m_drag.HandleMouse(this, GetDragArea(), nMsg, nFlags, point, false);
}

// ---- window.external ----

CString CDlgUserHome::GetUserID()
{
    return CUser::GetInstance().GetUserName();
}

CString CDlgUserHome::GetUserNickName()
{
    return CUser::GetInstance().GetNickName();
}

void CDlgUserHome::OnLoginHtml(LPCTSTR lpszUrl)
{
    // The address may carry the user's id: it is kept, never logged.
    SetCachedUserCenterAddress(lpszUrl ? lpszUrl : "");
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CDlgUserHome: the page asks for a login\r\n");
    // The window closes before the login is asked for. When the user center opens again with an
    // empty address, it takes the one cached above.
    CloseKeepingResult();
    PostToMainFrame(kMsgPopupVexoLogin, 0, kLoginThenUserCenter);
}

void CDlgUserHome::OnCloseHtml()
{
    SetCachedUserCenterAddress(CString());
    CloseKeepingResult();
}

void CDlgUserHome::OnOpenURL(LPCTSTR lpszTitle, LPCTSTR lpszUrl)
{
    if (lpszUrl == nullptr || *lpszUrl == '\0')
        return;
    // The second window runs after the page's call has returned: a modal loop inside the call
    // would hold the calling page while the new one loads.
    m_strPopupTitle = lpszTitle ? lpszTitle : "";
    m_strPopupUrl = lpszUrl;
    PostMessage(kMsgOpenUserCenterPopup, 0, 0);
}

// Both texts are copied and emptied before the second window's modal loop, so a request that
// arrives during it is not wiped afterwards. Two requests before this message runs leave the later
// one's texts; the second message then finds no address and does nothing.
LRESULT CDlgUserHome::OnOpenPopup(WPARAM, LPARAM)
{
    const CString strUrl = m_strPopupUrl;
    const CString strTitle = m_strPopupTitle;
    m_strPopupUrl.Empty();
    m_strPopupTitle.Empty();
    if (!strUrl.IsEmpty())
        OpenUserCenterPopup(this, kPopupWidth, kPopupHeight, strUrl, strTitle);
    return 0;
}

void CDlgUserHome::SetDailyTrickAutoShow(const VARIANT&)
{
    CloseKeepingResult();
}

// Turns origin and size into edges: (10, 5, 300, 25) becomes left 10, top 5, right 310, bottom 30.
void CDlgUserHome::OnSetDragArea(long x, long y, long nWidth, long nHeight)
{
    m_rcDrag.SetRect(x, y, x + nWidth, y + nHeight);
}

// ---------------------------------------------------------------------------------------------
// Running it

void ShowUserCenterDialog(const CString& strUrl, CWnd* pParent)
{
    if (!CDHtmlDialog::CanStartWebView())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "ShowUserCenterDialog: the web view cannot start\r\n");
        return;
    }
    // The dialog's and the question's loops may close and delete the parent: no new attempt
    // goes over a parent that is gone.
    const HWND hParent = pParent ? pParent->GetSafeHwnd() : nullptr;
    const auto parentGone = [pParent, hParent]
    { return pParent != nullptr && !::IsWindow(hParent); };
    int nSilentRetries = kSilentRetries;
    // Each turn builds a new dialog, since a finished one keeps its result and closing flag. With
    // an empty strUrl the address is looked up again per turn: once an address cached by the page
    // has served its window, a retry goes to the file or the built-in address.
    for (;;)
    {
        const CString strAddress = strUrl.IsEmpty() ? GetUserCenterAddress() : strUrl;
        // The cached address serves one window.
        if (!GetCachedUserCenterAddress().IsEmpty() && strAddress == GetCachedUserCenterAddress())
            SetCachedUserCenterAddress(CString());
        CDlgUserHome dlg("用户中心", strAddress, kUserCenterWidth, kUserCenterHeight, pParent,
                         TRUE);
        if (dlg.DoModal() == -1)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                         "ShowUserCenterDialog: the window could not be made\r\n");
            return;
        }
        const int nResult = dlg.GetResultCode();
        if (nResult == CDlgUserHome::RESULT_DONE || parentGone())
            return;
        CString strQuestion;
        if (nResult == CDlgUserHome::RESULT_LOADING)
        {
            if (nSilentRetries > 0)
            {
                --nSilentRetries;
                continue;
            }
            strQuestion = "用户中心连接超时，要重新连接吗？";
        }
        else
        {
            // An error brings a question at once and ends the silent retries for good, so a later
            // time-out asks too.
            nSilentRetries = 0;
            strQuestion.Format("用户中心连接失败，错误码%d，要重新连接吗？", nResult);
        }
        const int nAnswer =
            ::MessageBox(hParent, strQuestion, AfxGetAppName(), MB_YESNO | MB_ICONWARNING);
        if (nAnswer != IDYES || parentGone())
            return;
    }
}

// The 2 equals IDCANCEL, so a caller sees missing input as a cancelled window.
INT_PTR OpenUserCenterPopup(CWnd* pParent, int nWidth, int nHeight, const CString& strUrl,
                            const CString& strTitle)
{
    if (strUrl.IsEmpty() || nWidth <= 0 || nHeight <= 0 || pParent == nullptr)
        return 2;
    CDlgUserHome dlg(strTitle, strUrl, nWidth, nHeight, pParent, FALSE);
    return dlg.DoModal();
}
