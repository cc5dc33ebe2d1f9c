/*
 * Runs a web login from the first page address to the stored user. OnInitDialog builds the address
 * and prepares the browser, after which page events drive the work: a completed page is tested by
 * its address, its first element is parsed, and the user is set before the frame is told. A failed
 * load of the login page switches to a local page instead. m_strPageUrl keeps the web address
 * throughout, so a reload goes back to the login page. The frame hears of each outcome through
 * posted messages.
 */
#include "shell/login/WebDlgLogin.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/User.h"
#include "core/net/WebAnswers.h"
#include "core/text/CodePage.h"
#include "platform/win/kernel/Profile.h"
#include "shell/login/LoginIdentity.h"

IMPLEMENT_DYNAMIC(CWebDlgLogin, CDHtmlDialog)

BEGIN_DHTML_EVENT_MAP(CWebDlgLogin)
DHTML_EVENT_ONCLICK("ButtonOK", OnButtonOK)
DHTML_EVENT_ONCLICK("ButtonCancel", OnButtonCancel)
END_DHTML_EVENT_MAP()

namespace
{
// Where the hosts are configured, and what they are when the settings file is silent.
constexpr char kLoginSection[] = "Login";
constexpr char kDefaultLoginHost[] = "https://passport.ubpelvar.com";
constexpr char kDefaultUserInfoHost[] = "https://stock.ubpelvar.com";

CString ReadLoginHost(const char* pszKey, const char* pszDefault)
{
    char sz[512] = {};
    GetPrivateProfileString(kLoginSection, pszKey, pszDefault, sz, sizeof(sz), GetConfigFilePath());
    CString strHost = sz;
    strHost.Trim();
    strHost.TrimRight('/');
    return strHost.IsEmpty() ? CString(pszDefault) : strHost;
}

// "scheme://host[:port]" of an address: up to the first "/" after "://" (or the whole).
CString WebLoginOriginOf(const CString& strUrl)
{
    const int nScheme = strUrl.Find("://");
    if (nScheme < 0)
        return CString();
    // Starting at nScheme + 3 skips the slashes of "://" itself; from nScheme the search would
    // stop there and yield just "https:".
    const int nPath = strUrl.Find('/', nScheme + 3);
    return nPath < 0 ? strUrl : strUrl.Left(nPath);
}
} // namespace

CString GetLoginPageAddress()
{
    return ReadLoginHost("LoginHost", kDefaultLoginHost) +
           "/stock/sother/tarnelXLogin2.htm?version=1";
}

CString GetUserInfoAddress()
{
    return ReadLoginHost("UserInfoHost", kDefaultUserInfoHost) +
           "/Quonk/?_c=user&_a=getUserInfo&version=1";
}

CWebDlgLogin::CWebDlgLogin(CWnd* pParent) : CDHtmlDialog(IDD, 0, pParent) {}

CWebDlgLogin::~CWebDlgLogin() = default;

CString CWebDlgLogin::BuildPageAddress(const CString& strLoginPage, const CString& strMac)
{
    // The address already carries "?version=1": a second "?" would hide "mac" from the server.
    CString strUrl;
    if (strLoginPage.Find('?') >= 0)
        strUrl.Format("%s&mac=%s", static_cast<LPCTSTR>(strLoginPage),
                      static_cast<LPCTSTR>(strMac));
    else
        strUrl.Format("%s?mac=%s", static_cast<LPCTSTR>(strLoginPage),
                      static_cast<LPCTSTR>(strMac));
    return strUrl;
}

BOOL CWebDlgLogin::IsResultPage(const CString& strUrl, const CString& strUserInfoAddress)
{
    const CString strOrigin = WebLoginOriginOf(strUserInfoAddress);
    const int n = strOrigin.GetLength();
    // An address without "://" has no origin, and then no page counts as a result page. The origin
    // is compared without regard to case.
    if (n == 0 || strUrl.GetLength() < n || strUrl.Left(n).CompareNoCase(strOrigin) != 0)
        return FALSE;
    // "https://stock.example.com.elsewhere.net/" starts like the host but is another one.
    if (strUrl.GetLength() > n && strUrl[n] != '/' && strUrl[n] != '?' && strUrl[n] != '#')
        return FALSE;
    // This comparison is a case-sensitive prefix test, so the user-information address with
    // further parameters behind it is excluded too.
    return strUrl.Left(strUserInfoAddress.GetLength()) != strUserInfoAddress;
}

BOOL CWebDlgLogin::ParseLoginResult(const CString& strHtml, CString& strUser, CString& strToken,
                                    CString& strNickName)
{
    return ParseWebLoginResult(strHtml, strUser, strToken, strNickName);
}

BOOL CWebDlgLogin::IsLoginPageUnreachable(const CString& strUrl, LONG nStatusCode,
                                          const CString& strLoginPage)
{
    // The INET_E codes are negative as LONG, so the range is tested unsigned. An HTTP status such
    // as 404 lies below the range and does not count as unreachable.
    const DWORD dwCode = static_cast<DWORD>(nStatusCode);
    if (dwCode < static_cast<DWORD>(INET_E_INVALID_URL) || dwCode > 0x800C0500u ||
        dwCode == static_cast<DWORD>(INET_E_DOWNLOAD_FAILURE))
        return FALSE;
    // A prefix is enough because the page is opened with "mac" appended to this address. An empty
    // address has to be refused, since an empty prefix would match every URL.
    return !strLoginPage.IsEmpty() && strUrl.Left(strLoginPage.GetLength()) == strLoginPage;
}

BOOL CWebDlgLogin::OnInitDialog()
{
    m_strPageUrl = BuildPageAddress(GetLoginPageAddress(), LoginAdapterAddress());
    // The login pages and the program's own pages may use window.external; no other page.
    CDHtmlDialog::AddTrustedOrigin(GetLoginPageAddress());
    CDHtmlDialog::AddTrustedOrigin(GetUserInfoAddress());
    CDHtmlDialog::SetTrustedFolder(GetAppPath());
    // GetIDispatch needs automation to be enabled first; FALSE means it adds no reference for the
    // caller.
    EnableAutomation();
    SetExternalDispatch(GetIDispatch(FALSE));
    m_strCurrentUrl = m_strPageUrl;
    // The base class starts last, when the origins, the folder, the external object and the
    // current address are all in place.
    return CDHtmlDialog::OnInitDialog();
}

void CWebDlgLogin::ReloadLoginPage()
{
    if (m_strPageUrl.IsEmpty())
        m_strPageUrl = BuildPageAddress(GetLoginPageAddress(), LoginAdapterAddress());
    Navigate(m_strPageUrl);
}

void CWebDlgLogin::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    // The local error page stops here as well, because it is not on the user-information host.
    if (!IsResultPage(szUrl, GetUserInfoAddress()))
        return;
    CString strHtml;
    if (FAILED(GetFirstElementInnerHtml(strHtml)))
        return;
    CString strUser, strToken, strNickName;
    if (!ParseLoginResult(strHtml, strUser, strToken, strNickName))
        return;
    // The token stays out of the log.
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CWebDlgLogin: logged in as %s\r\n",
                                 static_cast<LPCTSTR>(strUser));
    CUser::GetInstance().SetUser(strUser, strToken, strNickName);
    // Posted rather than sent, so this browser event returns before the frame handles IDOK; the
    // user is already set by then.
    if (CWnd* pFrame = GetParent())
        pFrame->PostMessage(WM_COMMAND, IDOK, 0);
}

void CWebDlgLogin::OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame,
                                   LONG nStatusCode, BOOL* pbCancel)
{
    CDHtmlDialog::OnNavigateError(pDisp, szUrl, szFrame, nStatusCode, pbCancel);
    if (!IsLoginPageUnreachable(szUrl, nStatusCode, GetLoginPageAddress()))
        return;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "CWebDlgLogin: login page unreachable (0x%08X)\r\n",
                                 static_cast<unsigned>(nStatusCode));
    // An error on this local page does not match the login address, so it cannot lead back here in
    // a loop.
    Navigate(GetAppPath() + "NetErr\\tc.html");
    if (CWnd* pFrame = GetParent())
        pFrame->PostMessage(WM_PELVAR_LOGINPAGEFAILED, 0, 0);
}

void CWebDlgLogin::OnOK()
{
    // Enter on the page is the page's business; the frame closes only through its own rules.
}

// The base version is not called, so the dialog stays open until the frame acts on the message.
// The page's cancel button takes this path too.
void CWebDlgLogin::OnCancel()
{
    // The frame's close button: guest login there.
    if (CWnd* pFrame = GetParent())
        pFrame->PostMessage(WM_COMMAND, MAKEWPARAM(1024, BN_CLICKED), 0);
}

// Nothing to do on the click: a login is recognised from the page that completes afterwards.
HRESULT CWebDlgLogin::OnButtonOK(IHTMLElement*)
{
    return S_OK;
}

HRESULT CWebDlgLogin::OnButtonCancel(IHTMLElement*)
{
    OnCancel();
    return S_OK;
}
