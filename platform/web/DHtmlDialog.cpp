/*
 * Connects the dialog's message handling to a web host that lives from OnInitDialog until
 * WM_DESTROY or destruction. Calls made on the dialog go down to the host, and without one they
 * store their value for later or report failure. The host reports back through the Handle...
 * methods, which record page state and counters, then call the virtual On... handlers or an entry
 * of the event map. The HTML getters answer from the copies recorded at the last completed
 * document, so they don't ask the page.
 */
#include "platform/web/DHtmlDialog.h"

#include "platform/web/qt/DHtmlHost.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CDHtmlDialog, CDialog)

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

CDHtmlDialog::CDHtmlDialog() = default;

CDHtmlDialog::CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nHtmlResID(nHtmlResID)
{
}

// Defined here because the header only forward-declares DHtmlHost, and unique_ptr needs the
// complete type to delete it. After WM_DESTROY the pointer is already null and the second reset
// does nothing.
CDHtmlDialog::~CDHtmlDialog()
{
    DestroyHost();
}

BOOL CDHtmlDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (!CanStartWebView())
        return FALSE;
    return CDialog::Create(nIDTemplate, pParentWnd);
}

INT_PTR CDHtmlDialog::DoModal()
{
    if (!CanStartWebView())
        return -1;
    return CDialog::DoModal();
}

BOOL CDHtmlDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::vector<std::string> ids;
    // The map ends at the entry with a null name. An id listed for two events is passed twice.
    for (const DHtmlEventMapEntry* e = GetDHtmlEventMap(); e && e->szName; ++e)
        ids.emplace_back(e->szName);
    m_pHost = std::make_unique<pelvar::web::DHtmlHost>(this, ids);
    // Settings made before the host existed were only stored in members, so those that differ from
    // the defaults are applied now, ahead of the first page load.
    if (!m_bScrollBars)
        m_pHost->ShowScrollBars(false);
    if (m_bTypingKeys)
        m_pHost->ForwardTypingKeys(true);
    CRect rc;
    GetClientRect(&rc);
    m_pHost->SetClientSize(rc.Width(), rc.Height());
    // The address set before the initialisation is the first page.
    if (!m_strCurrentUrl.IsEmpty())
        Navigate(m_strCurrentUrl);
    return TRUE;
}

void CDHtmlDialog::Navigate(LPCTSTR lpszURL)
{
    if (!lpszURL)
        return;
    if (!m_pHost)
    {
        // With several calls before initialisation, the last address wins. Once a host exists,
        // this member changes only when a document completes.
        m_strCurrentUrl = lpszURL;
        return;
    }
    m_pHost->Navigate(lpszURL);
}

void CDHtmlDialog::SetExternalDispatch(IDispatch* pDisp)
{
    m_pExternal = pDisp;
}

void CDHtmlDialog::ShowScrollBars(BOOL bShow)
{
    m_bScrollBars = bShow;
    if (m_pHost)
        m_pHost->ShowScrollBars(bShow != FALSE);
}

BOOL CDHtmlDialog::HasPageFunction(LPCTSTR lpszName) const
{
    return m_pHost && m_pHost->HasPageFunction(lpszName);
}

void CDHtmlDialog::ForwardTypingKeys(BOOL bOn)
{
    m_bTypingKeys = bOn;
    if (m_pHost)
        m_pHost->ForwardTypingKeys(bOn != FALSE);
}

CString CDHtmlDialog::GetActiveElementTag() const
{
    return m_pHost ? CString(m_pHost->ActiveElementTag().c_str()) : CString();
}

HRESULT CDHtmlDialog::GetFirstElementInnerHtml(CString& strHtml) const
{
    // The flag stays set after the first completion, so during a later load or after a failed one
    // the previous document's text is still returned.
    if (!m_bCompleted)
        return E_FAIL;
    strHtml = m_strFirstElementHtml;
    return S_OK;
}

HRESULT CDHtmlDialog::GetBodyInnerHtml(CString& strHtml) const
{
    if (!m_bCompleted)
        return E_FAIL;
    strHtml = m_strBodyHtml;
    return S_OK;
}

BOOL CDHtmlDialog::SetBodyInnerHtml(LPCTSTR lpszHtml)
{
    // Null counts as empty text and clears the body.
    return m_pHost && m_pHost->SetBodyHtml(lpszHtml ? lpszHtml : "");
}

BOOL CDHtmlDialog::CallPageFunction(LPCTSTR lpszName, const std::vector<CString>& args)
{
    if (!m_pHost || !lpszName || !*lpszName)
        return FALSE;
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (const CString& a : args)
        texts.emplace_back(static_cast<LPCTSTR>(a));
    return m_pHost->CallFunction(lpszName, texts);
}

BOOL CDHtmlDialog::HandleBeforeNavigate(const CString& strUrl)
{
    BOOL bCancel = FALSE;
    OnBeforeNavigate(strUrl, &bCancel);
    return bCancel;
}

void CDHtmlDialog::OnDocumentComplete(LPDISPATCH, LPCTSTR) {}

void CDHtmlDialog::OnNavigateError(LPDISPATCH, LPCTSTR, LPCTSTR, LONG, BOOL*) {}

const DHtmlEventMapEntry* CDHtmlDialog::GetDHtmlEventMap()
{
    return nullptr;
}

void CDHtmlDialog::HandleDocumentComplete(const CString& strUrl, const CString& strFirstElementHtml,
                                          const CString& strBodyHtml)
{
    // All state is stored before the virtual call, so an override can already use the getters for
    // this document.
    m_strCurrentUrl = strUrl;
    m_strFirstElementHtml = strFirstElementHtml;
    m_strBodyHtml = strBodyHtml;
    m_bCompleted = TRUE;
    ++m_nDocuments;
    OnDocumentComplete(nullptr, strUrl);
}

void CDHtmlDialog::HandleNavigateError(const CString& strUrl, LONG nStatusCode)
{
    BOOL bCancel = FALSE;
    ++m_nNavigateErrors;
    OnNavigateError(nullptr, strUrl, "", nStatusCode, &bCancel);
}

BOOL CDHtmlDialog::HandleElementEvent(const char* pszId, const char* pszEvent)
{
    for (const DHtmlEventMapEntry* e = GetDHtmlEventMap(); e && e->szName; ++e)
    {
        // The first entry matching both id and event wins, and the comparison is case-sensitive.
        // The handler's HRESULT is dropped; TRUE means that a handler ran.
        if (std::strcmp(e->szName, pszId) == 0 && std::strcmp(e->szEvent, pszEvent) == 0 &&
            e->pfnEventFunc)
        {
            // Lives on the stack, so a handler must not keep the pointer.
            IHTMLElement element{pszId};
            (this->*(e->pfnEventFunc))(&element);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CDHtmlDialog::RunScriptForTest(const char* pszUtf8Script,
                                    void (*pfnDone)(void* pCtx, const char* pszUtf8), void* pCtx)
{
    return m_pHost && m_pHost->RunScript(pszUtf8Script, pfnDone, pCtx);
}

BOOL CDHtmlDialog::SavePageShot(const char* pszUtf8Path)
{
    return m_pHost && m_pHost->SaveShot(pszUtf8Path);
}

BOOL CDHtmlDialog::SimulatePageKey(UINT vk)
{
    return m_pHost && m_pHost->SendKey(vk);
}

void CDHtmlDialog::OnDestroy()
{
    DestroyHost();
    CDialog::OnDestroy();
}

void CDHtmlDialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has made the host, which then takes its first size
    // from the client rectangle.
    if (m_pHost)
        m_pHost->SetClientSize(cx, cy);
}

void CDHtmlDialog::DestroyHost()
{
    m_pHost.reset();
}
