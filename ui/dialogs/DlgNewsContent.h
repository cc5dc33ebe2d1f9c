#pragma once
// CDlgNewsContent: the one news reader popup ("新闻资讯"). Views hand it a list of news items and
// the index of the one to read. With the news library's page views (see SetViewFactory) it
// shows one article (750 x 532), or the list above the article of the chosen item (750 x 625);
// without them it shows the chosen item's headline and time, and an article's body as the text
// its markup stands for.
#include "core/news/NewsTitle.h"
#include "core/text/SortArray.h"
#include "ui/dialogs/DialogExt.h"

// A view of the popup that shows news as a page: the news library's web control, made by the
// factory it registers at start-up. Deleting a view destroys its window.
class INewsReaderView
{
public:
    virtual ~INewsReaderView() = default;
    virtual HWND GetViewHwnd() const = 0;
    // The items to show with the index of the chosen one, and the window told when an item
    // was read (see the news web control).
    virtual void SetTitles(const CSortArray<news::CNewsTitle>& arTitles, HWND hNotifyWnd,
                           int nIndex) = 0;
    virtual void ShowArticle(const CString& strTitle, const CString& strDate,
                             const CString& strBodyHtml) = 0;
    virtual void ReloadTemplate() = 0;
    virtual HWND GetNotifyWnd() const = 0;
};
// Makes a view of a style (1 one article, 2 the article beside the list, 3 the list) as a child
// window of the popup; null when it cannot.
using NewsReaderViewFactory = INewsReaderView* (*)(int nStyle, CWnd* pParent);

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
        // The views' styles, and the popup's sizes in its two layouts.
        VIEW_ARTICLE = 1,
        VIEW_LIST_ARTICLE = 2,
        VIEW_LIST = 3,
        WIDTH = 750,
        HEIGHT_ARTICLE = 532,
        HEIGHT_LIST = 625,
    };

    // The factory of the page views; without one (ui alone) the popup shows the item's texts.
    static void SetViewFactory(NewsReaderViewFactory pfnFactory);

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
    // The page views (null without a factory): VIEW_ARTICLE, VIEW_LIST_ARTICLE or VIEW_LIST.
    INewsReaderView* GetView(int nStyle) const;
    // Places the views for the layout mode and sizes the popup to it.
    void Layout();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void LoadSkin() override;

protected:
    CDlgNewsContent();
    ~CDlgNewsContent() override;

    BOOL CreatePopup();
    // Closing only hides the popup: it is made once and shown again for the next item.
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnClose();
    afx_msg LRESULT OnListPicked(WPARAM wParam, LPARAM lParam);
    void DeleteViews();
    BOOL HasViews() const { return m_pArticle != nullptr; }

    int m_nLayoutMode = LAYOUT_ARTICLE;
    CSortArray<news::CNewsTitle> m_arTitles;
    int m_nCurrent = -1;
    HWND m_hNotifyWnd = nullptr;
    CString m_strArticleHtml;
    INewsReaderView* m_pArticle = nullptr;
    INewsReaderView* m_pListArticle = nullptr;
    INewsReaderView* m_pList = nullptr;

    DECLARE_MESSAGE_MAP()
};
