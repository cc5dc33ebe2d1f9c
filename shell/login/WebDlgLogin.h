#pragma once
// CWebDlgLogin: the web login page inside the login frame (CLoginDlg). When the site, after a
// login, lands on a page of the partner stock service, the dialog reads "result='user~token~nick'"
// from the page, makes that user current and closes the frame with OK. A login page that cannot
// be reached shows the local page "NetErr\tc.html" and asks the frame for its retry link
// (message 2024).
#include "platform/web/DHtmlDialog.h"

// Posted by the web dialog to its frame when the login page cannot be loaded; wParam, lParam 0.
#define WM_PELVAR_LOGINPAGEFAILED 2024

// The two addresses of the login, from the settings file's section "Login": the hosts
// "LoginHost" and "UserInfoHost" (scheme, host and port) with the fixed paths.
CString GetLoginPageAddress();
CString GetUserInfoAddress();

class CWebDlgLogin : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CWebDlgLogin)
public:
    enum
    {
        IDD = 130
    };
    explicit CWebDlgLogin(CWnd* pParent = nullptr);
    ~CWebDlgLogin() override;

    // Navigates again to the page address, building it first when it is empty.
    void ReloadLoginPage();
    const CString& GetPageAddress() const { return m_strPageUrl; }

    // The rules of the page events, open for tests.
    // The login page address with the adapter address as "mac" (joined with "&" when the
    // address already holds a query).
    static CString BuildPageAddress(const CString& strLoginPage, const CString& strMac);
    // Whether a completed page is one the login result is read from: on the host of the
    // user-information address (the whole host, not a longer name starting alike) and not
    // that address itself.
    static BOOL IsResultPage(const CString& strUrl, const CString& strUserInfoAddress);
    // Reads "result='user~token~nick'" from the page's first element; FALSE when there is no
    // "result", no closing quote or no user name.
    static BOOL ParseLoginResult(const CString& strHtml, CString& strUser, CString& strToken,
                                 CString& strNickName);
    // Whether a navigation error means the login page could not be loaded.
    static BOOL IsLoginPageUnreachable(const CString& strUrl, LONG nStatusCode,
                                       const CString& strLoginPage);

    BOOL OnInitDialog() override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override;
    void OnOK() override;
    void OnCancel() override;

protected:
    HRESULT OnButtonOK(IHTMLElement* pElement);
    HRESULT OnButtonCancel(IHTMLElement* pElement);

    CString m_strPageUrl;

    DECLARE_DHTML_EVENT_MAP()
};
