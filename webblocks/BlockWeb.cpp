/*
 * Shows a web page in a child browser window and forwards the calls of the page's script to an
 * owner callback. SetVisible drives it: the first showing makes the browser, and OnBrowserReady
 * then loads the address that SetParamers stored. Browser events arrive at CBrowserHost and are
 * passed to virtual methods of the block, so a derived block follows its page without touching the
 * browser class. Visible blocks stand in one shared list as plain pointers, so a block must leave
 * it before it is destroyed.
 */
#include "webblocks/BlockWeb.h"

#include "core/base/Debugger.h"
#include "core/base/WebSettings.h"

#include <algorithm>
#include <new>

// The browser window of a web block: a borderless child web dialog whose events go to the block.
class CBlockWeb::CBrowserHost : public CDHtmlDialog
{
public:
    enum
    {
        IDD = 326 // the empty child template
    };
    explicit CBrowserHost(CBlockWeb* pBlock) : CDHtmlDialog(IDD, 0, pBlock), m_pBlock(pBlock) {}

    void OnBeforeNavigate(LPCTSTR lpszUrl, BOOL* pbCancel) override
    {
        m_pBlock->OnBeforeNavigate2(lpszUrl, pbCancel);
    }
    // One browser event feeds two block events, first the navigation and then the document, both
    // with the same address.
    void OnDocumentComplete(LPDISPATCH, LPCTSTR szUrl) override
    {
        m_pBlock->OnNavigateComplete2(szUrl);
        m_pBlock->OnDocumentComplete(szUrl);
    }
    void OnNavigateError(LPDISPATCH, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override
    {
        m_pBlock->OnNavigateError(szUrl, szFrame ? szFrame : "", static_cast<int>(nStatusCode),
                                  pbCancel);
    }

private:
    // Not owned: the block owns this host and deletes it in its destructor.
    CBlockWeb* m_pBlock;
};

namespace
{
std::vector<CBlockWeb*>& BlockWebVisibleList()
{
    static std::vector<CBlockWeb*> blocks;
    return blocks;
}

VARIANT BlockWebEmpty()
{
    VARIANT v;
    VariantInit(&v);
    return v;
}
} // namespace

IMPLEMENT_DYNAMIC(CBlockWeb, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockWeb, CBlockWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CBlockWeb, CAutomationTarget)
DISP_FUNCTION(CBlockWeb, "LocalFunction_v0", LocalFunction_v0, VT_VARIANT, VTS_NONE)
DISP_FUNCTION(CBlockWeb, "LocalFunction_v1", LocalFunction_v1, VT_VARIANT, VTS_VARIANT)
DISP_FUNCTION(CBlockWeb, "LocalFunction_v2", LocalFunction_v2, VT_VARIANT, VTS_VARIANT VTS_VARIANT)
DISP_FUNCTION(CBlockWeb, "LocalFunction_v3", LocalFunction_v3, VT_VARIANT,
              VTS_VARIANT VTS_VARIANT VTS_VARIANT)
DISP_FUNCTION(CBlockWeb, "LocalFunction_v4", LocalFunction_v4, VT_VARIANT,
              VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT)
DISP_FUNCTION(CBlockWeb, "LocalFunction_v5", LocalFunction_v5, VT_VARIANT,
              VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT)
DISP_FUNCTION(CBlockWeb, "WqObj", WqObj, VT_DISPATCH, VTS_NONE)
DISP_FUNCTION(CBlockWeb, "WqFunc", WqFunc, VT_VARIANT, VTS_VARIANT VTS_VARIANT)
END_DISPATCH_MAP()

CBlockWeb::CBlockWeb(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    // Must come before CreateBrowser, which hands this object's dispatch interface to the browser.
    EnableAutomation();
}

CBlockWeb::~CBlockWeb()
{
    LeaveVisibleList();
    // The window goes before the object; when OnDestroy has already run, only the delete remains
    // to be done.
    if (m_pBrowser && ::IsWindow(m_pBrowser->GetSafeHwnd()))
        m_pBrowser->DestroyWindow();
    delete m_pBrowser;
}

CDHtmlDialog* CBlockWeb::GetBrowser()
{
    return m_pBrowser;
}

CString CBlockWeb::GetWebBlockHost()
{
    return ReadWebBlockHost();
}

// "/news/a.html" gets the web-block host in front. An address that starts with "//" stays as it
// is, since two slashes already introduce a host name. Blanks at both ends are cut off first, so a
// value of blanks alone counts as missing.
CString CBlockWeb::ResolveUrlAddress(const CString& strParam)
{
    CString strUrl = strParam;
    strUrl.Trim();
    if (strUrl.IsEmpty())
        return "about:blank";
    if (strUrl[0] == '/' && !(strUrl.GetLength() > 1 && strUrl[1] == '/'))
        return GetWebBlockHost() + strUrl;
    return strUrl;
}

void CBlockWeb::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    // Only stored here: a browser that already exists keeps its page, and just its scroll bars
    // change at once.
    m_strUrl = ResolveUrlAddress(_GetParameter("url_address"));
    const CString strScroll = _GetParameter("disable_scroll_bar");
    m_nDisableScrollBar = strScroll.IsEmpty() ? 0 : atoi(strScroll);
    if (m_pBrowser)
        m_pBrowser->ShowScrollBars(m_nDisableScrollBar == 0);
}

int CBlockWeb::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Keeps the block's own painting out of the area the browser covers.
    ModifyStyle(0, WS_CLIPCHILDREN);
    // The host of our own pages gets the bridge.
    CDHtmlDialog::AddTrustedOrigin(GetWebBlockHost());
    return 0;
}

// May be called repeatedly: an existing browser answers TRUE, and after a failure the member is
// still null, so the next showing tries again.
BOOL CBlockWeb::CreateBrowser()
{
    if (m_pBrowser)
        return TRUE;
    if (!::IsWindow(m_hWnd) || !CDHtmlDialog::CanStartWebView())
        return FALSE;
    auto* pBrowser = new (std::nothrow) CBrowserHost(this);
    if (!pBrowser)
        return FALSE;
    // Scroll bars and bridge are set before the window is made, so they are in place before a page
    // loads. GetIDispatch(FALSE) adds no reference.
    pBrowser->ShowScrollBars(m_nDisableScrollBar == 0);
    pBrowser->SetExternalDispatch(GetIDispatch(FALSE));
    if (!pBrowser->Create(CBrowserHost::IDD, this))
    {
        delete pBrowser;
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "web block %s: the browser could not be made\r\n",
                                     GetName().GetString());
        return FALSE;
    }
    // Stored only after Create succeeded, yet before OnBrowserReady, whose Navigate needs it.
    m_pBrowser = pBrowser;
    m_pBrowser->SetDlgCtrlID(IDC_WEB_CTRL);
    m_pBrowser->SetWindowText("web_ctrl");
    CRect rc;
    GetClientRect(&rc);
    m_pBrowser->MoveWindow(&rc, TRUE);
    m_pBrowser->ShowWindow(SW_SHOW);
    OnBrowserReady();
    return TRUE;
}

void CBlockWeb::OnBrowserReady()
{
    Navigate(m_strUrl);
}

void CBlockWeb::OnDestroy()
{
    LeaveVisibleList();
    // Only the window is destroyed; the browser object stays until the destructor deletes it.
    if (m_pBrowser && ::IsWindow(m_pBrowser->GetSafeHwnd()))
        m_pBrowser->DestroyWindow();
    CBlockWnd::OnDestroy();
}

void CBlockWeb::Navigate(const CString& strUrl)
{
    if (m_pBrowser && !strUrl.IsEmpty())
        m_pBrowser->Navigate(strUrl);
}

void CBlockWeb::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (::IsWindow(m_hWnd) && m_pBrowser && ::IsWindow(m_pBrowser->GetSafeHwnd()))
    {
        CRect rcClient;
        GetClientRect(&rcClient);
        m_pBrowser->MoveWindow(&rcClient, TRUE);
    }
}

void CBlockWeb::SetVisible(BOOL bVisible)
{
    CBlockWnd::SetVisible(bVisible);
    std::vector<CBlockWeb*>& list = BlockWebVisibleList();
    // The state is read back from the base instead of taken from the argument, so the list follows
    // what the base reports.
    if (IsVisible())
    {
        // A block shown twice keeps its one place in the list.
        if (std::find(list.begin(), list.end(), this) == list.end())
            list.push_back(this);
        CreateBrowser();
    }
    else
        LeaveVisibleList();
}

void CBlockWeb::LeaveVisibleList()
{
    std::vector<CBlockWeb*>& list = BlockWebVisibleList();
    // Does nothing for a block that is not in the list, so hiding, OnDestroy and the destructor
    // can each call it.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<CBlockWeb*>& CBlockWeb::GetVisibleBlocks()
{
    return BlockWebVisibleList();
}

// An iframe counts as input because the outer document reports just the frame element as active,
// whatever has the focus inside it. Blocks whose window is not visible, has no parent or has no
// browser are passed over.
BOOL CBlockWeb::IsAnyInputFocused()
{
    for (CBlockWeb* pBlock : BlockWebVisibleList())
    {
        if (!::IsWindow(pBlock->m_hWnd) || !::IsWindowVisible(pBlock->m_hWnd) ||
            !pBlock->m_pBrowser || ::GetParent(pBlock->m_hWnd) == nullptr)
            continue;
        const CString strTag = pBlock->m_pBrowser->GetActiveElementTag();
        if (strTag.CompareNoCase("input") == 0 || strTag.CompareNoCase("iframe") == 0)
            return TRUE;
    }
    return FALSE;
}

void CBlockWeb::OnNavigateError(const CString&, const CString&, int, BOOL* pbCancel)
{
    if (pbCancel)
        *pbCancel = FALSE;
}

void CBlockWeb::OnNavigateComplete2(const CString&) {}

void CBlockWeb::OnBeforeNavigate2(const CString&, BOOL* pbCancel)
{
    if (pbCancel)
        *pbCancel = FALSE;
}

void CBlockWeb::OnDocumentComplete(const CString&) {}

// The owner is looked up on each call, so it may be set or removed while a page is open.
// LocalFunction_v1 to LocalFunction_v5 work the same way.
VARIANT CBlockWeb::LocalFunction_v0()
{
    return m_pOwner ? m_pOwner->LocalFunction0() : BlockWebEmpty();
}

VARIANT CBlockWeb::LocalFunction_v1(const VARIANT& a)
{
    return m_pOwner ? m_pOwner->LocalFunction1(a) : BlockWebEmpty();
}

VARIANT CBlockWeb::LocalFunction_v2(const VARIANT& a, const VARIANT& b)
{
    return m_pOwner ? m_pOwner->LocalFunction2(a, b) : BlockWebEmpty();
}

VARIANT CBlockWeb::LocalFunction_v3(const VARIANT& a, const VARIANT& b, const VARIANT& c)
{
    return m_pOwner ? m_pOwner->LocalFunction3(a, b, c) : BlockWebEmpty();
}

VARIANT CBlockWeb::LocalFunction_v4(const VARIANT& a, const VARIANT& b, const VARIANT& c,
                                    const VARIANT& d)
{
    return m_pOwner ? m_pOwner->LocalFunction4(a, b, c, d) : BlockWebEmpty();
}

VARIANT CBlockWeb::LocalFunction_v5(const VARIANT& a, const VARIANT& b, const VARIANT& c,
                                    const VARIANT& d, const VARIANT& e)
{
    return m_pOwner ? m_pOwner->LocalFunction5(a, b, c, d, e) : BlockWebEmpty();
}

VARIANT CBlockWeb::WqObj()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = GetIDispatch(TRUE);
    return v;
}

VARIANT CBlockWeb::WqFunc(const VARIANT& name, const VARIANT& arg)
{
    return m_pOwner ? m_pOwner->LocalFunction(name, arg) : BlockWebEmpty();
}

CBlockWnd* NewBlockWeb(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockWeb(pPage, pItem);
}
