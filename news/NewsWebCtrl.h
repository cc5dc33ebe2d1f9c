#pragma once
// CNewsWebCtrl: shows news articles as HTML. It loads the template of its style from the skin
// ("InfoTemplate\info-*.html"), writes the item's title, source line, date and cleaned body into
// the template's placeholders, or in list style the items as links; it fetches bodies itself
// (cache first), marks them read and tells its owner and the current page what the user does:
//
//   1124 to the notify window   wParam a registered heap item      its body is on view
//   3026 to the current page    wParam a registered heap item,     previous (0) or next (1)
//                               lParam 0 or 1                      article asked for
//   3025 to the parent window   wParam a registered show record    an item of the list clicked
//
// Only its own template pages are shown: a link of an article opens in the desktop's browser,
// and the page's window.external offers OnJSCallListClick alone.
#include "core/news/NewsContent.h"
#include "core/text/SortArray.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "webblocks/HtmlCtrl.h"

class CNewsWebCtrl : public CHtmlCtrl,
                     public news::IUpdateNewsContentDataListener,
                     public INewsReaderView
{
    DECLARE_DYNAMIC(CNewsWebCtrl)
public:
    enum
    {
        IDD = 326,
        STYLE_NORMAL = 0,
        STYLE_SINGLEPOP = 1,
        STYLE_MULTIPOP = 2,
        STYLE_LIST = 3,
        STYLE_SCAN = 4,
    };
    static constexpr UINT WM_NEWS_SHOW_INDEX = 0x2B10;   // wParam: the index to show
    static constexpr UINT WM_NEWS_BODY_CHANGED = 0x2B11; // the provider's body changed

    CNewsWebCtrl();
    ~CNewsWebCtrl() override;

    // Set before the window is made.
    void SetStyle(int nStyle) { m_nStyle = nStyle; }
    int GetStyle() const { return m_nStyle; }
    // The window, a child dialog of the parent.
    BOOL CreateCtrl(CWnd* pParent);

    // The window that gets the previous and next requests: the main window's page on show,
    // unless another finder is set (null sets the main window's again).
    using PageFinder = HWND (*)();
    static void SetPageFinder(PageFinder pfnFinder);

    // The template file of a style, and its path in the current skin.
    static CString GetTemplateFile(int nStyle);
    static CString GetTemplatePath(int nStyle);

    void SetTitles(const CSortArray<news::CNewsTitle>& arTitles, HWND hNotifyWnd,
                   int nIndex) override;
    void ShowArticle(const CString& strTitle, const CString& strDate,
                     const CString& strBodyHtml) override;
    void ReloadTemplate() override;
    HWND GetViewHwnd() const override { return m_hWnd; }
    HWND GetNotifyWnd() const override { return m_hNotifyWnd; }

    // window.external of the list page: the item of that index was clicked.
    void OnJSCallListClick(int nIndex);
    void ShowItem(int nIndex);
    void RefreshContent();
    void FillTemplate(const CString& strSource, const CString& strTitle, const CString& strDate,
                      const CString& strBodyHtml);
    void FillList();

    void OnNewsContentUpdated() override;
    void OnNewsContentRefreshed() override {}

    // What the control holds, for its owners and tests.
    const CString& GetTemplateHtml() const { return m_strTemplateHtml; }
    // The last HTML written into the page's body.
    const CString& GetShownHtml() const { return m_strShownHtml; }
    int GetCurrentIndex() const { return m_nCurrent; }
    const CSortArray<news::CNewsTitle>& GetTitles() const { return m_arTitles; }
    news::CNewsContentData* GetProvider() const { return m_pProvider; }
    BOOL IsTemplateShown() const { return m_bTemplateShown; }
    BOOL IsNavigating() const { return m_bNavigating; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnBeforeNavigate(LPCTSTR lpszUrl, BOOL* pbCancel) override;

protected:
    afx_msg LRESULT OnShowIndex(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBodyChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);

    // Whether an address is this control's template page.
    BOOL IsTemplateUrl(const CString& strUrl) const;
    void FillLoadingPage();
    void WriteBody(const CString& strHtml);
    void PostPrevNext(LPARAM lParam);

    BOOL m_bTemplateShown = FALSE;
    BOOL m_bNavigating = FALSE;
    int m_nStyle = STYLE_NORMAL;
    CString m_strTemplateHtml;
    BOOL m_bReloadRequested = FALSE;
    // The template file could not be found: articles show as plain text.
    BOOL m_bTemplateMissing = FALSE;
    HWND m_hNotifyWnd = nullptr;
    int m_nCurrent = 0;
    CSortArray<news::CNewsTitle> m_arTitles{1};
    news::CNewsContentData* m_pProvider = nullptr;
    CString m_strArticleTitle;
    CString m_strArticleDate;
    CString m_strArticleBody;
    CString m_strShownHtml;

    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()
};
