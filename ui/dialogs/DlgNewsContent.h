#pragma once
// CDlgNewsContent: the one news reader popup ("新闻资讯"). Views hand it a list of news items and
// the index of the one to read; it keeps the list and shows the chosen item's headline and time.
// Reading the article body itself belongs to the news views; until they exist the popup shows
// the item's texts only. A whole article (title, date and an HTML body) can be shown as well:
// until the reader renders HTML, its body is shown as the text the markup stands for.
#include "core/news/NewsTitle.h"
#include "core/text/SortArray.h"
#include "ui/dialogs/DialogExt.h"

class CDlgNewsContent : public CDialogExt
{
    DECLARE_DYNAMIC(CDlgNewsContent)
public:
    enum
    {
        IDD = 327,
        IDC_NEWS_TITLE = 1001,
        IDC_NEWS_TIME = 1002,
        IDC_NEWS_BODY = 1003,
        // Layout modes: one article, or a list beside the article.
        LAYOUT_ARTICLE = 0,
        LAYOUT_LIST = 1,
    };

    // The popup, made on first use; its window is made again whenever it has none (parent: the
    // main window when there is one).
    static CDlgNewsContent* GetInstance();
    // The popup when it was made, else null (nothing is made).
    static CDlgNewsContent* FindInstance();
    // Destroys the popup and its window (with the main window and at exit).
    static void DestroyInstance();

    // Shows the items (one item: the one-article layout) with the item at nIndex chosen; an
    // index outside the list chooses the first item. hNotifyWnd is the window the item comes
    // from. An empty list shows nothing.
    void ShowNews(HWND hNotifyWnd, const CSortArray<news::CNewsTitle>& arTitles, int nIndex);

    // Shows one article in the one-article layout (the item list is dropped) and makes the popup
    // visible.
    void ShowArticle(const CString& strTitle, const CString& strDate, const CString& strBodyHtml);
    // The article's body HTML as it was handed over, and the text the popup shows for it.
    const CString& GetArticleHtml() const { return m_strArticleHtml; }
    CString GetBodyText() const;
    // The text an HTML body stands for: paragraphs and line breaks become line breaks, other
    // tags go, and the entities &lt; &gt; &amp; &quot; &nbsp; become their characters.
    static CString HtmlToText(const CString& strHtml);

    int GetLayoutMode() const { return m_nLayoutMode; }
    const CSortArray<news::CNewsTitle>& GetTitles() const { return m_arTitles; }
    int GetCurrentIndex() const { return m_nCurrent; }
    // The chosen item; null before anything was shown.
    const news::CNewsTitle* GetCurrentNews() const;
    HWND GetNotifyWnd() const { return m_hNotifyWnd; }

protected:
    CDlgNewsContent();
    ~CDlgNewsContent() override;

    BOOL CreatePopup();
    // Closing only hides the popup: it is made once and shown again for the next item.
    void OnOK() override;
    void OnCancel() override;

    int m_nLayoutMode = LAYOUT_ARTICLE;
    CSortArray<news::CNewsTitle> m_arTitles;
    int m_nCurrent = -1;
    HWND m_hNotifyWnd = nullptr;
    CString m_strArticleHtml;

    DECLARE_MESSAGE_MAP()
};
