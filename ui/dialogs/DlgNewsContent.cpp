/*
 * Shows news in one reusable popup that closing hides instead of destroying. ShowNews takes a list
 * of titles and ShowArticle a finished article; both create the window on demand and set the
 * layout mode, which Layout turns into a window size and pane positions. With a view factory set,
 * three views owned by the dialog show the content; without one, a plain dialog with two statics
 * and an edit box does. A title picked from the list arrives in OnListPicked and goes on to the
 * article pane under it.
 */
#include "ui/dialogs/DlgNewsContent.h"

#include "core/base/ShellServices.h"
#include "core/news/NewsShowData.h"

#include <algorithm>

namespace
{
CDlgNewsContent* g_pNewsContent = nullptr;
NewsReaderViewFactory g_pfnNewsReaderViewFactory = nullptr;
} // namespace

IMPLEMENT_DYNAMIC(CDlgNewsContent, CDialogExt)

BEGIN_MESSAGE_MAP(CDlgNewsContent, CDialogExt)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_MESSAGE(WM_NEWS_LIST_PICKED, OnListPicked)
END_MESSAGE_MAP()

CDlgNewsContent::CDlgNewsContent() : m_arTitles(1) {}

// The views go first, while the dialog window they were made for still exists.
CDlgNewsContent::~CDlgNewsContent()
{
    DeleteViews();
    if (IsWindow())
        DestroyWindow();
}

// The factory is read only while a window is being created, so a change does not affect a popup
// that already has its window.
void CDlgNewsContent::SetViewFactory(NewsReaderViewFactory pfnFactory)
{
    g_pfnNewsReaderViewFactory = pfnFactory;
}

INewsReaderView* CDlgNewsContent::GetView(int nStyle) const
{
    switch (nStyle)
    {
    case VIEW_ARTICLE:
        return m_pArticle;
    case VIEW_LIST_ARTICLE:
        return m_pListArticle;
    case VIEW_LIST:
        return m_pList;
    default:
        return nullptr;
    }
}

// Resets the pointers as well, so a repeated call deletes nothing and the null tests elsewhere
// stay valid. Pointers obtained from GetView dangle afterwards.
void CDlgNewsContent::DeleteViews()
{
    for (INewsReaderView** pp : {&m_pArticle, &m_pListArticle, &m_pList})
    {
        delete *pp;
        *pp = nullptr;
    }
}

// The object outlives its window: if only the window is gone, the same object gets a new one. The
// result of CreatePopup is not passed on, so the returned dialog can be without a window.
CDlgNewsContent* CDlgNewsContent::GetInstance()
{
    if (g_pNewsContent == nullptr)
        g_pNewsContent = new CDlgNewsContent;
    if (!g_pNewsContent->IsWindow())
        g_pNewsContent->CreatePopup();
    return g_pNewsContent;
}

// Creates nothing; null until the first GetInstance and again after DestroyInstance.
CDlgNewsContent* CDlgNewsContent::FindInstance()
{
    return g_pNewsContent;
}

void CDlgNewsContent::DestroyInstance()
{
    delete g_pNewsContent;
    g_pNewsContent = nullptr;
}

BOOL CDlgNewsContent::CreatePopup()
{
    // Views left from an earlier window are dropped before new ones are made. OnInitDialog runs
    // inside Create, so it and LoadSkin meet null view pointers.
    DeleteViews();
    CWnd* pParent = CWnd::FromHandle(GetMainFrameHwnd());
    if (g_pfnNewsReaderViewFactory != nullptr)
    {
        m_nIDHelp = IDD;
        if (!Create(IDD, pParent))
            return FALSE;
        // The three page views, in this order; the popup is of no use without all of them.
        m_pArticle = g_pfnNewsReaderViewFactory(VIEW_ARTICLE, this);
        m_pListArticle = g_pfnNewsReaderViewFactory(VIEW_LIST_ARTICLE, this);
        m_pList = g_pfnNewsReaderViewFactory(VIEW_LIST, this);
        // All or nothing: if one view is missing, those already made are deleted and the window
        // goes too, so the next call starts afresh.
        if (!m_pArticle || !m_pListArticle || !m_pList)
        {
            DeleteViews();
            DestroyWindow();
            return FALSE;
        }
        Layout();
        return TRUE;
    }
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    t.cx = 400;
    t.cy = 260;
    t.caption = "新闻资讯";
    t.items.push_back(
        {"Static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 10, 10, 380, 24, IDC_NEWS_TITLE});
    t.items.push_back(
        {"Static", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 10, 38, 380, 12, IDC_NEWS_TIME});
    t.items.push_back(
        {"Edit", "",
         WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 10,
         56, 380, 194, IDC_NEWS_BODY});
    m_nIDHelp = IDD;
    return CreateIndirect(t, pParent);
}

BOOL CDlgNewsContent::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    if (g_pfnNewsReaderViewFactory == nullptr)
        return TRUE;
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    LoadSkin();
    // Centred, then raised by 30 pixels, and never above or left of the screen's origin. For
    // instance, a 500 pixel high window on a 768 pixel screen gets its top at (768 - 500) / 2 - 30
    // = 104.
    const int cxScreen = ::GetSystemMetrics(SM_CXSCREEN);
    const int cyScreen = ::GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(nullptr, std::max(0, (cxScreen - WIDTH) / 2),
                 std::max(0, (cyScreen - HEIGHT_ARTICLE) / 2 - 30), WIDTH, HEIGHT_ARTICLE,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CDlgNewsContent::Layout()
{
    if (!IsWindow() || !HasViews())
        return;
    // A hidden pane keeps its old size and place, so the rectangle passed with false is ignored.
    auto place = [](INewsReaderView* pView, int l, int t, int r, int b, bool bShow)
    {
        const HWND h = pView->GetViewHwnd();
        if (!::IsWindow(h))
            return;
        if (bShow)
            ::MoveWindow(h, l, t, std::max(0, r - l), std::max(0, b - t), TRUE);
        ::ShowWindow(h, bShow ? SW_SHOW : SW_HIDE);
    };
    if (m_nLayoutMode == LAYOUT_ARTICLE)
    {
        SetWindowPos(nullptr, 0, 0, WIDTH, HEIGHT_ARTICLE,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Read after SetWindowPos, because the panes must fit the client area of the new size.
        CRect rc;
        GetClientRect(&rc);
        place(m_pArticle, rc.left + 1, rc.top - 1, rc.right, rc.bottom, true);
        place(m_pList, 0, 0, 0, 0, false);
        place(m_pListArticle, 0, 0, 0, 0, false);
    }
    else if (m_nLayoutMode == LAYOUT_LIST)
    {
        SetWindowPos(nullptr, 0, 0, WIDTH, HEIGHT_LIST, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CRect rc;
        GetClientRect(&rc);
        // The two panes meet at 110: the list runs from -1 to 110, which is 111 pixels high, and
        // the article takes the rest. In a client area 500 wide both start at 1 and are 498 wide.
        place(m_pList, rc.left + 1, rc.top - 1, rc.right - 1, rc.top + 110, true);
        place(m_pListArticle, rc.left + 1, rc.top + 110, rc.right - 1, rc.bottom, true);
        place(m_pArticle, 0, 0, 0, 0, false);
    }
}

void CDlgNewsContent::OnSize(UINT nType, int cx, int cy)
{
    CDialogExt::OnSize(nType, cx, cy);
    // Layout sizes the window itself: the size it sets comes back here once.
    static bool s_bInLayout = false;
    if (s_bInLayout)
        return;
    s_bInLayout = true;
    Layout();
    s_bInLayout = false;
}

// Also runs through the base class during OnInitDialog, before the views exist, hence the null
// test.
void CDlgNewsContent::LoadSkin()
{
    CDialogExt::LoadSkin();
    for (INewsReaderView* pView : {m_pArticle, m_pListArticle, m_pList})
        if (pView && ::IsWindow(pView->GetViewHwnd()))
            pView->ReloadTemplate();
    Layout();
}

BOOL CDlgNewsContent::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
    {
        OnCancel();
        return TRUE;
    }
    if (pMsg->message == WM_ERASEBKGND && pMsg->hwnd == m_hWnd)
        return TRUE;
    // Alt alone never reaches the dialog manager.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}

LRESULT CDlgNewsContent::OnListPicked(WPARAM wParam, LPARAM)
{
    // The message carries only a pointer; what Take returns is used instead, and from here on this
    // method must delete it.
    _news_content_show_data* pData =
        GetNewsShowDataQueue().Take(reinterpret_cast<_news_content_show_data*>(wParam));
    if (pData == nullptr)
        return -1;
    // A title counts as the same only if number, id and text all match. Without a match m_nCurrent
    // stays as it was, but the picked item is still shown.
    for (int i = 0; i < m_arTitles.GetSize(); ++i)
        if (m_arTitles[i].m_nNewsId == pData->item.m_nNewsId &&
            m_arTitles[i].m_strId == pData->item.m_strId &&
            m_arTitles[i].m_strTitle == pData->item.m_strTitle)
        {
            m_nCurrent = i;
            break;
        }
    if (m_pListArticle && ::IsWindow(m_pListArticle->GetViewHwnd()))
    {
        CSortArray<news::CNewsTitle> arOne(1);
        arOne.Add(pData->item);
        m_pListArticle->SetTitles(arOne, pData->hNotifyWnd, 0);
    }
    delete pData;
    return 0;
}

// The pointer leads into m_arTitles, so it is good only until ShowNews or ShowArticle replaces the
// titles. Null after ShowArticle, which sets the index to -1.
const news::CNewsTitle* CDlgNewsContent::GetCurrentNews() const
{
    if (m_nCurrent < 0 || m_nCurrent >= m_arTitles.GetSize())
        return nullptr;
    return &m_arTitles[m_nCurrent];
}

void CDlgNewsContent::ShowNews(HWND hNotifyWnd, const CSortArray<news::CNewsTitle>& arTitles,
                               int nIndex)
{
    if (arTitles.GetSize() == 0)
        return;
    // Stored before CreatePopup, whose Layout call already needs the mode. With three titles and
    // nIndex 5 the mode is LAYOUT_LIST and the current title falls back to 0.
    m_arTitles = arTitles;
    m_hNotifyWnd = hNotifyWnd;
    m_nLayoutMode = arTitles.GetSize() >= 2 ? LAYOUT_LIST : LAYOUT_ARTICLE;
    m_nCurrent = nIndex >= 0 && nIndex < arTitles.GetSize() ? nIndex : 0;
    if (!IsWindow() && !CreatePopup())
        return;
    if (HasViews())
    {
        m_strArticleHtml.Empty();
        Layout();
        if (m_nLayoutMode == LAYOUT_LIST)
            m_pList->SetTitles(m_arTitles, hNotifyWnd, m_nCurrent);
        else
            m_pArticle->SetTitles(m_arTitles, hNotifyWnd, 0);
        ShowWindow(SW_SHOW);
        return;
    }
    const news::CNewsTitle& item = m_arTitles[m_nCurrent];
    m_strArticleHtml.Empty();
    SetDlgItemText(IDC_NEWS_TITLE, item.m_strTitle);
    SetDlgItemText(IDC_NEWS_TIME, item.m_strDateTime);
    SetDlgItemText(IDC_NEWS_BODY, "");
    ShowWindow(SW_SHOW);
}

void CDlgNewsContent::ShowArticle(const CString& strTitle, const CString& strDate,
                                  const CString& strBodyHtml)
{
    // Creation comes first here, so a failure leaves the previous titles and mode untouched.
    // Layout is therefore called again below, once the mode has changed.
    if (!IsWindow() && !CreatePopup())
        return;
    m_arTitles.RemoveAll();
    m_nCurrent = -1;
    m_hNotifyWnd = nullptr;
    m_nLayoutMode = LAYOUT_ARTICLE;
    m_strArticleHtml = strBodyHtml;
    if (HasViews())
    {
        Layout();
        m_pArticle->ShowArticle(strTitle, strDate, strBodyHtml);
        ShowWindow(SW_SHOW);
        return;
    }
    SetDlgItemText(IDC_NEWS_TITLE, strTitle);
    SetDlgItemText(IDC_NEWS_TIME, strDate);
    SetDlgItemText(IDC_NEWS_BODY, HtmlToText(strBodyHtml));
    ShowWindow(SW_SHOW);
}

CString CDlgNewsContent::GetBodyText() const
{
    CString strText;
    if (CWnd* pBody = GetDlgItem(IDC_NEWS_BODY))
        pBody->GetWindowText(strText);
    return strText;
}

CString CDlgNewsContent::HtmlToText(const CString& strHtml)
{
    // Break tags become line ends before the loop strips the remaining tags. "<p>Hi</p>" turns
    // into "<p>Hi" plus a line end, then loses "<p>", and the final trim leaves "Hi".
    CString strText = strHtml;
    // Tag names compared without case; '<' never is the second byte of a GBK character.
    for (const char* pszBreak : {"</p>", "</P>", "<br>", "<BR>", "<br/>", "<BR/>", "<br />"})
        strText.Replace(pszBreak, "\r\n");
    CString strOut;
    const int nLength = strText.GetLength();
    for (int i = 0; i < nLength;)
    {
        if (strText[i] == '<')
        {
            const int nEnd = strText.Find('>', i);
            // A '<' that is never closed is text, not a tag: "1 < 2" comes out unchanged.
            if (nEnd < 0)
            {
                strOut += strText.Mid(i);
                break;
            }
            i = nEnd + 1;
            continue;
        }
        strOut += strText[i];
        ++i;
    }
    // Entities are decoded only after the tags are gone, so "&lt;b&gt;" ends up as a visible "<b>"
    // instead of being stripped.
    strOut.Replace("&lt;", "<");
    strOut.Replace("&gt;", ">");
    strOut.Replace("&quot;", "\"");
    strOut.Replace("&nbsp;", " ");
    // Last, so that an escaped entity ("&amp;lt;") stays the text it was.
    strOut.Replace("&amp;", "&");
    strOut.TrimRight("\r\n");
    return strOut;
}

void CDlgNewsContent::OnOK()
{
    OnCancel();
}

// Escape, OK and the close box all end here. The window is only hidden, so its views and titles
// remain for the next use.
void CDlgNewsContent::OnCancel()
{
    ShowWindow(SW_HIDE);
    // The list block the one article came from takes the focus back.
    if (m_nLayoutMode == LAYOUT_ARTICLE)
    {
        // The article view's own notify window takes precedence; m_hNotifyWnd serves the plain
        // dialog. After ShowArticle the latter is null, so the plain dialog posts nothing.
        const HWND hNotify = m_pArticle ? m_pArticle->GetNotifyWnd() : m_hNotifyWnd;
        if (::IsWindow(hNotify))
            ::PostMessage(hNotify, WM_NEWS_READER_CLOSED, 0, 0);
    }
}

void CDlgNewsContent::OnClose()
{
    OnCancel();
}
