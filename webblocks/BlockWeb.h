#pragma once
// CBlockWeb ("blockweb"): a page block that shows one web page and lets the page's script call
// the program through window.external.
//
// Block parameters: "url_address" (the page; "about:blank" when missing or empty; an address
// that starts with "/" lies on the web-block host, WebBlockHost of [Web]) and
// "disable_scroll_bar" (non-zero: the page shows no scroll bars).
//
// window.external: "LocalFunction_v0" to "LocalFunction_v5" and "WqFunc" forward their
// arguments unchanged to the owner callback and answer its VARIANT at once; without an owner
// they answer undefined. "WqObj" answers window.external itself. Only pages of trusted origins
// (the program folder, the web-block host, the hosts trusted elsewhere) reach the bridge; a
// window a page opens goes to the desktop's browser.
//
// The browser is made when the block first shows (a page of many tabs starts no web engine for
// tabs nobody opens); the page is then loaded. Visible blocks stand in one list, which the
// shell asks before the keyboard wizard takes a key (IsAnyInputFocused).
#include "platform/web/DHtmlDialog.h"
#include "platform/wqframe/Page.h"
#include "shell/app/LocalFunctionCallback.h"

#include <vector>

class CBlockWeb : public CBlockWnd, public ILocalFunctionCallback, public CAutomationTarget
{
    DECLARE_DYNAMIC(CBlockWeb)
public:
    enum
    {
        IDC_WEB_CTRL = 100
    };

    CBlockWeb(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockWeb() override;

    void SetParamers(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;

    // Loads an address in the browser; nothing without a browser or with an empty address.
    void Navigate(const CString& strUrl);

    // Whether some visible web block's page has its focus in an input field or an iframe.
    static BOOL IsAnyInputFocused();
    // The blocks on view now, in the order they showed.
    static const std::vector<CBlockWeb*>& GetVisibleBlocks();

    // The object that answers the page's window.external calls (not owned; null: none).
    void SetOwnerCallback(ILocalFunctionCallback* pOwner) { m_pOwner = pOwner; }
    ILocalFunctionCallback* GetOwnerCallback() const { return m_pOwner; }

    const CString& GetUrlAddress() const { return m_strUrl; }
    BOOL IsScrollBarDisabled() const { return m_nDisableScrollBar != 0; }
    // The browser window (null until the block first showed, or when no web view can start).
    CDHtmlDialog* GetBrowser();

    // The address a "url_address" names: "about:blank" for none, a path from "/" on the
    // web-block host, anything else as it stands.
    static CString ResolveUrlAddress(const CString& strParam);
    // WebBlockHost of [Web], scheme and host without a trailing "/".
    static CString GetWebBlockHost();

    // The browser's events, through which derived blocks follow their page.
    virtual void OnNavigateError(const CString& strUrl, const CString& strFrame, int nStatus,
                                 BOOL* pbCancel);
    virtual void OnNavigateComplete2(const CString& strUrl);
    virtual void OnBeforeNavigate2(const CString& strUrl, BOOL* pbCancel);
    virtual void OnDocumentComplete(const CString& strUrl);

    // window.external.
    VARIANT LocalFunction_v0();
    VARIANT LocalFunction_v1(const VARIANT& a);
    VARIANT LocalFunction_v2(const VARIANT& a, const VARIANT& b);
    VARIANT LocalFunction_v3(const VARIANT& a, const VARIANT& b, const VARIANT& c);
    VARIANT LocalFunction_v4(const VARIANT& a, const VARIANT& b, const VARIANT& c,
                             const VARIANT& d);
    VARIANT LocalFunction_v5(const VARIANT& a, const VARIANT& b, const VARIANT& c, const VARIANT& d,
                             const VARIANT& e);
    VARIANT WqObj();
    VARIANT WqFunc(const VARIANT& name, const VARIANT& arg);

protected:
    class CBrowserHost;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    // Makes the browser and loads the page; FALSE when no web view can start here.
    BOOL CreateBrowser();
    // The browser has just been made: the default loads the page address.
    virtual void OnBrowserReady();
    void LeaveVisibleList();

    CString m_strUrl = "about:blank";
    CBrowserHost* m_pBrowser = nullptr;
    ILocalFunctionCallback* m_pOwner = nullptr;
    int m_nDisableScrollBar = 0;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
};

CBlockWnd* NewBlockWeb(CPage* pPage, CPageItem* pItem);
