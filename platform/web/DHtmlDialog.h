#pragma once
// CDHtmlDialog: a dialog whose client area is a web page (Qt WebEngine inside; no Qt here).
//
// - Navigate takes an http(s) address, or a file path of the program (backslashes allowed)
//   with an optional "?query": "C:\\prog\\NetErr\\tc.html?x=1" style paths go through the
//   platform's path helper.
// - OnDocumentComplete runs when a page has loaded (also for a page the server sent with an
//   HTTP error status, which is shown as the site sent it); OnNavigateError runs first for a
//   failed navigation with the HTTP status, or for a failure below HTTP with one of the
//   INET_E_* codes below (INET_E_DOWNLOAD_FAILURE when an answer broke off).
// - The DHTML event map calls a member when an element with the given id (or an element inside
//   it) is clicked.
// - GetFirstElementInnerHtml gives the inner HTML of the document's first element (document.all
//   item 0), as it was when the page completed.
// - Esc and Enter that the page leaves alone reach the dialog as keys, so OnCancel and OnOK run.
// - Dropped files and data are refused.
// - SetExternalDispatch makes an IDispatch the page's window.external: page script calls its
//   methods by name and gets the result at once (synchronously). Only pages of trusted origins
//   get it: files of the program folder and the hosts given to AddTrustedOrigin. A page of any
//   other origin has no window.external methods of ours and no DHTML events.
// - The page's active element is known at once: GetActiveElementTag answers from what the page
//   reported on its last focus change, without asking the page.
// - A new window that a page opens is no dialog: its address goes to the desktop's browser
//   (ShellExecute), without the bridge.
// CanStartWebView tells whether the web engine can run here (its helper process is present);
// Create and DoModal of a dialog fail when it cannot.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/mfc/Dispatch.h"

#include <memory>
#include <vector>

// Failures below HTTP, as the navigation-error event reports them.
#define INET_E_INVALID_URL ((HRESULT)0x800C0002L)
#define INET_E_NO_SESSION ((HRESULT)0x800C0003L)
#define INET_E_CANNOT_CONNECT ((HRESULT)0x800C0004L)
#define INET_E_RESOURCE_NOT_FOUND ((HRESULT)0x800C0005L)
#define INET_E_OBJECT_NOT_FOUND ((HRESULT)0x800C0006L)
#define INET_E_DATA_NOT_AVAILABLE ((HRESULT)0x800C0007L)
#define INET_E_DOWNLOAD_FAILURE ((HRESULT)0x800C0008L)
#define INET_E_AUTHENTICATION_REQUIRED ((HRESULT)0x800C0009L)
#define INET_E_CONNECTION_TIMEOUT ((HRESULT)0x800C000BL)
#define INET_E_INVALID_REQUEST ((HRESULT)0x800C000CL)
#define INET_E_UNKNOWN_PROTOCOL ((HRESULT)0x800C000DL)
#define INET_E_SECURITY_PROBLEM ((HRESULT)0x800C000EL)
#define INET_E_REDIRECT_FAILED ((HRESULT)0x800C0014L)

typedef IDispatch* LPDISPATCH;

// The element a DHTML event came from: its id only.
struct IHTMLElement
{
    CString m_strId;
};

class CDHtmlDialog;
typedef HRESULT (CDHtmlDialog::*DHEVTFUNC)(IHTMLElement* pElement);

struct DHtmlEventMapEntry
{
    const char* szName;  // element id
    const char* szEvent; // "click"
    DHEVTFUNC pfnEventFunc;
};

#define DECLARE_DHTML_EVENT_MAP()                                                                  \
protected:                                                                                         \
    const DHtmlEventMapEntry* GetDHtmlEventMap() override;

#define BEGIN_DHTML_EVENT_MAP(className)                                                           \
    const DHtmlEventMapEntry* className::GetDHtmlEventMap()                                        \
    {                                                                                              \
        typedef className theDHtmlClass;                                                           \
        static const DHtmlEventMapEntry dhtmlEntries[] = {

#define DHTML_EVENT_ONCLICK(elemName, memberFxn)                                                   \
    {elemName, "click", static_cast<DHEVTFUNC>(&theDHtmlClass::memberFxn)},

#define END_DHTML_EVENT_MAP()                                                                      \
    {                                                                                              \
        nullptr, nullptr, nullptr                                                                  \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    return dhtmlEntries;                                                                           \
    }

namespace pelvar::web
{
class DHtmlHost; // the web view behind a dialog (qt/)
}

class CDHtmlDialog : public CDialog, public CAutomationTarget
{
    DECLARE_DYNAMIC(CDHtmlDialog)
public:
    CDHtmlDialog();
    explicit CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID = 0, CWnd* pParentWnd = nullptr);
    ~CDHtmlDialog() override;

    BOOL OnInitDialog() override;
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
    INT_PTR DoModal() override;
    using CDialog::Create;

    // Starts loading an address or a program file (see the head of this file).
    void Navigate(LPCTSTR lpszURL);
    // The address of the last completed document (or the one to load first, see OnInitDialog).
    CString GetCurrentUrl() const { return m_strCurrentUrl; }
    void SetExternalDispatch(IDispatch* pDisp);
    // The page's scroll bars (shown unless switched off; before or after OnInitDialog).
    void ShowScrollBars(BOOL bShow);
    // The tag of the page's active element in lower case ("input", "iframe", ...); empty while
    // the body or nothing has the focus, or without a page.
    CString GetActiveElementTag() const;
    // Whether the page's script had a global function of that name when its document
    // completed (FALSE before).
    BOOL HasPageFunction(LPCTSTR lpszName) const;
    // Digits, letters and Backspace that the page leaves alone reach the dialog as WM_KEYDOWN
    // and WM_CHAR, as Escape and Enter always do (off until set).
    void ForwardTypingKeys(BOOL bOn);
    IDispatch* GetExternalDispatch() const { return m_pExternal; }
    // The inner HTML of the document's first element when the last document completed (GBK);
    // E_FAIL while no document has completed.
    HRESULT GetFirstElementInnerHtml(CString& strHtml) const;
    // The inner HTML of the document's body when the last document completed (GBK); E_FAIL
    // while no document has completed.
    HRESULT GetBodyInnerHtml(CString& strHtml) const;
    // Replaces the inner HTML of the page's body (GBK); FALSE without a page. Scripts in it do
    // not run: markup from outside is the caller's to clean.
    BOOL SetBodyInnerHtml(LPCTSTR lpszHtml);
    // Calls a function of the page's own script by name with text arguments (GBK), after the
    // page calls and writes asked before it; FALSE without a page. A name the page does not
    // define is ignored there.
    BOOL CallPageFunction(LPCTSTR lpszName, const std::vector<CString>& args = {});

    // Before the page goes to another address (a link, a script, the program's Navigate) and
    // before a link to a place in the same document of a trusted page is followed; setting
    // *pbCancel keeps the page where it is. The default lets everything through.
    virtual void OnBeforeNavigate(LPCTSTR /*lpszUrl*/, BOOL* /*pbCancel*/) {}

    virtual void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl);
    virtual void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                                 BOOL* pbCancel);

    // Origins whose pages get window.external and the DHTML events ("http://host:port", a
    // full address is cut to its origin). Process-wide.
    static void AddTrustedOrigin(LPCTSTR lpszUrl);
    static void ClearTrustedOrigins();
    // The program folder whose files are trusted (GBK path); the executable's folder until set.
    static void SetTrustedFolder(LPCTSTR lpszFolder);
    // Whether an address is of a trusted origin (or a file of the program folder).
    static BOOL IsTrustedUrl(LPCTSTR lpszUrl);
    // The origin of an address as the trust rule compares it ("http://host:port", scheme and
    // host in lower case); empty when the address names no host.
    static CString GetUrlOrigin(LPCTSTR lpszUrl);
    static BOOL CanStartWebView();

    // For tests and tools: runs script in the page (UTF-8 source, GBK in and out is the
    // caller's business) and calls back with its result as text; the window's web content as
    // a PNG (UTF-8 path).
    BOOL RunScriptForTest(const char* pszUtf8Script,
                          void (*pfnDone)(void* pCtx, const char* pszUtf8), void* pCtx);
    BOOL SavePageShot(const char* pszUtf8Path);
    // Documents completed and navigation errors so far.
    int GetDocumentCount() const { return m_nDocuments; }
    int GetNavigateErrorCount() const { return m_nNavigateErrors; }
    // A key pressed and released in the page, as a person would (VK_ESCAPE, VK_RETURN, ...).
    BOOL SimulatePageKey(UINT vk);

    // Left-button presses, releases and mouse moves in the page (WM_LBUTTONDOWN, WM_LBUTTONUP,
    // WM_MOUSEMOVE with MK_LBUTTON in the flags while the button is held; the point in the
    // dialog's client coordinates) are offered here before the page sees them; TRUE keeps
    // them from the page. The default leaves them all to the page.
    virtual BOOL HandlePageMouse(UINT /*nMsg*/, UINT /*nFlags*/, CPoint /*point*/) { return FALSE; }

    // What the web view reports (called by its host).
    void HandleDocumentComplete(const CString& strUrl, const CString& strFirstElementHtml,
                                const CString& strBodyHtml = CString());
    // TRUE when the navigation is to be cancelled.
    BOOL HandleBeforeNavigate(const CString& strUrl);
    void HandleNavigateError(const CString& strUrl, LONG nStatusCode);
    BOOL HandleElementEvent(const char* pszId, const char* pszEvent);

protected:
    virtual const DHtmlEventMapEntry* GetDHtmlEventMap();
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);

    CString m_strCurrentUrl;
    UINT m_nHtmlResID = 0;

private:
    void DestroyHost();

    std::unique_ptr<pelvar::web::DHtmlHost> m_pHost;
    IDispatch* m_pExternal = nullptr;
    CString m_strFirstElementHtml;
    CString m_strBodyHtml;
    BOOL m_bCompleted = FALSE;
    BOOL m_bScrollBars = TRUE;
    BOOL m_bTypingKeys = FALSE;
    int m_nDocuments = 0;
    int m_nNavigateErrors = 0;

    DECLARE_MESSAGE_MAP()
};
