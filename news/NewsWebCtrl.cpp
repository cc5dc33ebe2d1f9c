/*
 * Shows news articles, or a clickable list of titles, in an HTML control whose layout comes from a
 * template file of the skin. The template is navigated to once, its body markup is kept when the
 * document completes, and from then on each article or list is written as a filled copy of that
 * markup. Titles set from outside lead to a content provider, whose body comes back through a
 * posted message and ends in RefreshContent. Links in the page are caught before navigation and
 * turned into messages or handed to the desktop's browser.
 */
#include "news/NewsWebCtrl.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsContentCacher.h"
#include "core/news/NewsRecord.h"
#include "core/news/NewsShowData.h"
#include "core/text/UrlRoutines.h"
#include "news/NewsHtml.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Process.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/XPageController.h"

#include <filesystem>

namespace
{
const char kNewsWebLoadingTitle[] = "资讯标题";
const char kNewsWebLoadingBody[] = "数据下载中...";
// What an article whose body could not be fetched shows instead of an empty page.
const char kNewsWebFailedBody[] = "正文获取失败，请稍后再试。";

CString LowerNewsWebUrl(const CString& strUrl)
{
    CString s = strUrl;
    s.MakeLower();
    return s;
}

// The page of the main window on show, where the previous and next requests go.
HWND CurrentNewsWebPage()
{
    // A null at any step gives a null page, which PostPrevNext handles by deleting its item.
    auto* pFrame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(GetMainFrameHwnd()));
    CXPageController* pController = pFrame ? pFrame->GetPageController() : nullptr;
    CPage* pPage = pController ? pController->GetCurrentPage() : nullptr;
    return pPage ? pPage->GetSafeHwnd() : nullptr;
}

// While this is null, PostPrevNext uses the main window's current page.
CNewsWebCtrl::PageFinder g_pfnNewsWebPageFinder = nullptr;
} // namespace

IMPLEMENT_DYNAMIC(CNewsWebCtrl, CHtmlCtrl)

BEGIN_MESSAGE_MAP(CNewsWebCtrl, CHtmlCtrl)
ON_MESSAGE(CNewsWebCtrl::WM_NEWS_SHOW_INDEX, OnShowIndex)
ON_MESSAGE(CNewsWebCtrl::WM_NEWS_BODY_CHANGED, OnBodyChanged)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CNewsWebCtrl, CHtmlCtrl)
DISP_FUNCTION(CNewsWebCtrl, "OnJSCallListClick", OnJSCallListClick, VT_EMPTY, VTS_I4)
END_DISPATCH_MAP()

CNewsWebCtrl::CNewsWebCtrl() : CHtmlCtrl(IDD, nullptr)
{
    SetRightButtonToPage(TRUE);
    SetKeysToPage(TRUE);
}

CNewsWebCtrl::~CNewsWebCtrl()
{
    // The window goes first, while the provider and the other members its message handlers use
    // still exist.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    delete m_pProvider;
    m_pProvider = nullptr;
}

BOOL CNewsWebCtrl::CreateCtrl(CWnd* pParent)
{
    return Create(IDD, pParent);
}

void CNewsWebCtrl::SetPageFinder(PageFinder pfnFinder)
{
    g_pfnNewsWebPageFinder = pfnFinder;
}

CString CNewsWebCtrl::GetTemplateFile(int nStyle)
{
    switch (nStyle)
    {
    case STYLE_SINGLEPOP:
        return "info-singlepop.html";
    case STYLE_MULTIPOP:
        return "info-multipop.html";
    case STYLE_LIST:
        return "info-list.html";
    case STYLE_SCAN:
        return "info-scan.html";
    default:
        return "info-normal.html";
    }
}

CString CNewsWebCtrl::GetTemplatePath(int nStyle)
{
    return GetSkinPath(CResourceManager::getInstance()->GetTemplateName()) + "InfoTemplate\\" +
           GetTemplateFile(nStyle);
}

BOOL CNewsWebCtrl::OnInitDialog()
{
    EnableAutomation();
    // EnableAutomation has to come before GetIDispatch, and the dispatch is set before the
    // template is loaded, so that script in the page can reach OnJSCallListClick. FALSE means that
    // no reference is added for the caller.
    SetExternalDispatch(GetIDispatch(FALSE));
    CHtmlCtrl::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ReloadTemplate();
    return TRUE;
}

// Starts a navigation that OnDocumentComplete finishes. m_bNavigating stays set in between, which
// keeps FillTemplate from writing plain text into a page about to be replaced or from asking for
// another reload.
void CNewsWebCtrl::ReloadTemplate()
{
    if (!::IsWindow(m_hWnd))
        return;
    m_bNavigating = TRUE;
    if (m_nStyle == STYLE_NORMAL)
        m_bTemplateShown = FALSE;
    // A new skin may bring another template: it is taken again when it completes.
    m_strTemplateHtml.Empty();
    const CString strPath = GetTemplatePath(m_nStyle);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pelvar::NativePath(strPath), ec))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CNewsWebCtrl: no template %s: articles show as text\r\n",
                                     static_cast<LPCTSTR>(strPath));
        // The blank page still has to complete before anything is written; OnDocumentComplete then
        // fills it by this flag.
        m_bTemplateMissing = TRUE;
        Navigate("about:blank");
        return;
    }
    m_bTemplateMissing = FALSE;
    Navigate(AddTimeStampParam(strPath));
}

BOOL CNewsWebCtrl::IsTemplateUrl(const CString& strUrl) const
{
    CString s = LowerNewsWebUrl(strUrl);
    if (s.Find("file:") != 0)
        return FALSE;
    for (char cut : {'?', '#'})
        if (const int n = s.Find(cut); n >= 0)
            s = s.Left(n);
    const CString strEnd = LowerNewsWebUrl("/InfoTemplate/" + GetTemplateFile(m_nStyle));
    return s.GetLength() >= strEnd.GetLength() && s.Right(strEnd.GetLength()) == strEnd;
}

void CNewsWebCtrl::SetTitles(const CSortArray<news::CNewsTitle>& arTitles, HWND hNotifyWnd,
                             int nIndex)
{
    // RefreshContent prefers a directly handed article over the provider, so the old one must be
    // cleared or it would cover the new titles.
    m_strArticleTitle.Empty();
    m_strArticleDate.Empty();
    m_strArticleBody.Empty();
    m_hNotifyWnd = hNotifyWnd;
    m_arTitles = arTitles;
    if (m_nStyle == STYLE_LIST)
    {
        ReloadTemplate();
        // The list reports its starting title as if it had been clicked, so the parent shows that
        // article at once. The other styles start with the first title, through a posted message.
        OnJSCallListClick(nIndex);
        return;
    }
    m_nCurrent = 0;
    if (::IsWindow(m_hWnd))
        PostMessage(WM_NEWS_SHOW_INDEX, 0, 0);
}

// An empty body does not count as an article: RefreshContent then falls back to the provider or
// the loading page.
void CNewsWebCtrl::ShowArticle(const CString& strTitle, const CString& strDate,
                               const CString& strBodyHtml)
{
    m_strArticleTitle = strTitle;
    m_strArticleDate = strDate;
    m_strArticleBody = strBodyHtml;
    RefreshContent();
}

// Reached from the page's script and from SetTitles. The index is stored before it is checked, so
// users of m_nCurrent must check the range themselves, as PostPrevNext does.
void CNewsWebCtrl::OnJSCallListClick(int nIndex)
{
    m_nCurrent = nIndex;
    CWnd* pParent = GetParent();
    if (nIndex < 0 || nIndex >= m_arTitles.GetSize() || pParent == nullptr ||
        !::IsWindow(pParent->GetSafeHwnd()))
        return;
    _news_content_show_data* pData = NewNewsShowData();
    if (pData == nullptr)
        return;
    pData->item = m_arTitles[nIndex];
    pData->hNotifyWnd = m_hNotifyWnd;
    // A successful post leaves the data to the parent; after a failed one it is taken back out of
    // the queue and deleted here.
    if (!pParent->PostMessage(WM_NEWS_LIST_PICKED, reinterpret_cast<WPARAM>(pData), 0))
        delete GetNewsShowDataQueue().Take(pData);
}

LRESULT CNewsWebCtrl::OnShowIndex(WPARAM wParam, LPARAM)
{
    ShowItem(static_cast<int>(wParam));
    return 0;
}

LRESULT CNewsWebCtrl::OnBodyChanged(WPARAM, LPARAM)
{
    RefreshContent();
    return 0;
}

void CNewsWebCtrl::FillLoadingPage()
{
    FillTemplate("", kNewsWebLoadingTitle, "", kNewsWebLoadingBody);
}

// A provider is reused as long as the news type stays the same and replaced when it changes. With
// no title at the index, or no provider for its type, the loading page is shown.
void CNewsWebCtrl::ShowItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_arTitles.GetSize())
    {
        FillLoadingPage();
        return;
    }
    const news::CNewsTitle& item = m_arTitles[nIndex];
    if (m_pProvider && m_pProvider->GetTitle().m_nType != item.m_nType)
    {
        delete m_pProvider;
        m_pProvider = nullptr;
    }
    if (m_pProvider == nullptr)
        m_pProvider = news::CreateNewsContentData(item.m_nType, this);
    if (m_pProvider == nullptr)
    {
        FillLoadingPage();
        return;
    }
    m_pProvider->SetTitle(item);
    // A cached body takes the same posted message as a fetched one, so both are drawn by
    // RefreshContent.
    if (m_pProvider->LoadCache())
    {
        OnNewsContentUpdated();
        return;
    }
    // The title is shown with a loading text before the request starts, so the body arriving later
    // replaces it.
    FillTemplate(item.m_strMedia, item.m_strTitle, item.m_strDateTime, kNewsWebLoadingBody);
    m_pProvider->Request();
}

void CNewsWebCtrl::OnNewsContentUpdated()
{
    if (::IsWindow(m_hWnd))
        PostMessage(WM_NEWS_BODY_CHANGED, 0, 0);
}

// Sources are tried in order: the directly handed article, the provider, the loading page. This
// also runs after a resize or a template reload, so marking as read and WM_NEWS_ITEM_READ repeat
// for the same title, and the receiver must accept that.
void CNewsWebCtrl::RefreshContent()
{
    if (!m_strArticleBody.IsEmpty())
    {
        // Texts handed over directly come from outside too: only harmless markup stays.
        FillTemplate("", m_strArticleTitle, m_strArticleDate,
                     news::SanitizeNewsHtml(m_strArticleBody));
        return;
    }
    if (m_pProvider == nullptr)
    {
        FillLoadingPage();
        return;
    }
    const news::CNewsTitle item = m_pProvider->GetTitle();
    news::CNewsRecord::GetInstance().MarkRead(item);
    if (::IsWindow(m_hNotifyWnd))
    {
        news::CNewsTitle* pItem = news::NewNewsTitleInQueue();
        *pItem = item;
        // The receiver of the message owns the title copy; if the post fails it is deleted here.
        if (!::PostMessage(m_hNotifyWnd, WM_NEWS_ITEM_READ, reinterpret_cast<WPARAM>(pItem), 0))
            delete news::GetNewsTitleQueue().Take(pItem);
    }
    news::CNewsContent content;
    // The failure text replaces an empty body only. Content that is present is shown even if the
    // provider's failed flag is set.
    m_pProvider->GetContent(content);
    const CString strBody = content.m_strContent.IsEmpty() && m_pProvider->m_bFailed
                                ? CString(kNewsWebFailedBody)
                                : content.m_strContent;
    FillTemplate(item.m_strMedia, item.m_strTitle, news::GetNewsArticleDate(item),
                 news::CleanNewsBody(strBody));
}

void CNewsWebCtrl::WriteBody(const CString& strHtml)
{
    m_strShownHtml = strHtml;
    SetBodyInnerHtml(strHtml);
    InvokeSetScroll();
}

// Writes by state: with the template's markup at hand a filled copy, with the template missing and
// its blank page complete plain text, and during navigation nothing, since OnDocumentComplete
// fills the page afterwards.
void CNewsWebCtrl::FillTemplate(const CString& strSource, const CString& strTitle,
                                const CString& strDate, const CString& strBodyHtml)
{
    if (!m_strTemplateHtml.IsEmpty())
        WriteBody(
            news::FillNewsTemplate(m_strTemplateHtml, strSource, strTitle, strDate, strBodyHtml));
    else if (m_bTemplateMissing && !m_bNavigating)
    {
        // Without its template the article is shown as plain text.
        CString strText =
            news::EscapeNewsHtml(strTitle) + "<br>" +
            news::EscapeNewsHtml(strSource.IsEmpty() ? strDate : strSource + "  " + strDate) +
            "<div style=\"white-space:pre-wrap\">" +
            news::EscapeNewsHtml(CDlgNewsContent::HtmlToText(strBodyHtml)) + "</div>";
        // The body is reduced to text before it is escaped, so a literal "<" in the text stays
        // visible, and pre-wrap keeps its line breaks.
        WriteBody(strText);
    }
    // Markup that is still empty after loading gets one more load. Without m_bReloadRequested a
    // template with an empty body would reload without end, as each completion leads back here.
    if (m_strTemplateHtml.IsEmpty() && !m_bReloadRequested && !m_bNavigating && !m_bTemplateMissing)
    {
        m_bReloadRequested = TRUE;
        ReloadTemplate();
    }
}

// With no titles or no lines the page is left as it is.
void CNewsWebCtrl::FillList()
{
    if (m_arTitles.GetSize() == 0)
        return;
    const CString strLines = news::MakeNewsListLines(m_arTitles);
    if (strLines.IsEmpty())
        return;
    if (!m_strTemplateHtml.IsEmpty())
        WriteBody(news::FillNewsListTemplate(m_strTemplateHtml, strLines));
    else if (m_bTemplateMissing)
        WriteBody(strLines);
}

void CNewsWebCtrl::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    const CString strUrl = szUrl ? szUrl : "";
    if (strUrl.CompareNoCase("about:blank") == 0)
    {
        // The page of a missing template: filled with plain text.
        if (m_bTemplateMissing && m_bNavigating)
        {
            m_bNavigating = FALSE;
            if (m_nStyle == STYLE_NORMAL && !m_bTemplateShown)
            {
                // Set before ShowWindow, because OnShowWindow hides a normal page again while this
                // is FALSE.
                m_bTemplateShown = TRUE;
                ShowWindow(SW_SHOW);
            }
            if (m_nStyle == STYLE_LIST)
                FillList();
            else
                RefreshContent();
        }
        return;
    }
    if (strUrl.Find(news::kNewsPrevMark) >= 0 || strUrl.Find(news::kNewsNextMark) >= 0)
        return;
    CHtmlCtrl::OnDocumentComplete(pDisp, szUrl);
    if (!IsTemplateUrl(strUrl))
        return;
    if (m_strTemplateHtml.IsEmpty())
    {
        // The markup must be read before the first write, while its places are still unfilled.
        // Later completions keep it until ReloadTemplate empties it.
        GetBodyInnerHtml(m_strTemplateHtml);
        if (m_nStyle == STYLE_NORMAL || m_nStyle == STYLE_SCAN)
        {
            m_bNavigating = FALSE; // the loading page is no reload request
            FillLoadingPage();
            m_bNavigating = TRUE;
        }
        if (m_nStyle == STYLE_NORMAL)
        {
            m_bTemplateShown = TRUE;
            ShowWindow(SW_SHOW);
        }
    }
    if (m_bNavigating)
    {
        m_bNavigating = FALSE;
        if (m_nStyle == STYLE_LIST)
            FillList();
        else
            RefreshContent();
    }
}

// lParam is 0 for previous and 1 for next. The page gets its own copy of the current title, or a
// title left unfilled if m_nCurrent is out of range, and owns it once the post succeeds.
void CNewsWebCtrl::PostPrevNext(LPARAM lParam)
{
    news::CNewsTitle* pItem = news::NewNewsTitleInQueue();
    if (m_nCurrent >= 0 && m_nCurrent < m_arTitles.GetSize())
        *pItem = m_arTitles[m_nCurrent];
    const HWND hPage = g_pfnNewsWebPageFinder ? g_pfnNewsWebPageFinder() : CurrentNewsWebPage();
    if (!::IsWindow(hPage) ||
        !::PostMessage(hPage, WM_NEWS_PREV_NEXT, reinterpret_cast<WPARAM>(pItem), lParam))
        delete news::GetNewsTitleQueue().Take(pItem);
}

void CNewsWebCtrl::OnBeforeNavigate(LPCTSTR lpszUrl, BOOL* pbCancel)
{
    const CString strUrl = lpszUrl ? lpszUrl : "";
    if (strUrl.CompareNoCase("about:blank") == 0)
        return;
    // The marks are signals and never load. They are tested before the template test, so a marked
    // address that also looks like the template still counts as a request.
    if (strUrl.Find(news::kNewsPrevMark) >= 0)
    {
        PostPrevNext(0);
        *pbCancel = TRUE;
        return;
    }
    if (strUrl.Find(news::kNewsNextMark) >= 0)
    {
        PostPrevNext(1);
        *pbCancel = TRUE;
        return;
    }
    if (IsTemplateUrl(strUrl))
        return;
    // Nothing but the templates is shown here: a web link goes to the desktop's browser.
    *pbCancel = TRUE;
    const CString strLower = LowerNewsWebUrl(strUrl);
    // Addresses of other schemes, such as "ftp:", are cancelled without being opened.
    if (strLower.Find("http://") == 0 || strLower.Find("https://") == 0)
        ::ShellExecute(nullptr, "open", strUrl, nullptr, nullptr, SW_SHOWNORMAL);
}

void CNewsWebCtrl::OnSize(UINT nType, int cx, int cy)
{
    CHtmlCtrl::OnSize(nType, cx, cy);
    if (!::IsWindow(m_hWnd))
        return;
    // The list page keeps its list; the others are filled again.
    if (m_nStyle == STYLE_LIST)
        FillList();
    else
        RefreshContent();
}

void CNewsWebCtrl::OnShowWindow(BOOL bShow, UINT nStatus)
{
    // The normal page stays hidden until its template is on view, so it is never seen empty.
    if (bShow && m_nStyle == STYLE_NORMAL && !m_bTemplateShown)
    {
        // Hiding sends this message again with bShow FALSE, which passes the test above and
        // reaches the base class.
        ShowWindow(SW_HIDE);
        return;
    }
    CHtmlCtrl::OnShowWindow(bShow, nStatus);
}

// Escape is posted to the parent, and FALSE lets the key also go on to the focused window, without
// the base class seeing it here.
BOOL CNewsWebCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
    {
        if (CWnd* pParent = GetParent())
            pParent->PostMessage(WM_KEYDOWN, VK_ESCAPE, pMsg->lParam);
        return FALSE;
    }
    return CHtmlCtrl::PreTranslateMessage(pMsg);
}
