#pragma once
// CBlockNewsTitle ("blocknewstitle"): one list of news items of one news type: a head with its
// title and an optional more button, the rows (date and title) and a scroll bar or a pager.
// The block owns the list provider of its type and asks it whenever its goods or type changes,
// marks read rows from the read marks, hands the rows on view to the body prefetcher and opens
// a row either on its page (3025, the page's body block shows it) or in the reader popup
// (parameter "show_content_style" "popup").
//
// CBlockBigEventNews ("blockbigeventnews"): the same list for a stock's big events, filled by
// its page, which keeps one event selected between the list and the K-line through 3088.
#include "core/news/NewsTitleData.h"
#include "news/NewsPager.h"
#include "news/NewsScanWnd.h"
#include "platform/wqframe/Page.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "ui/controls/XScrollBar.h"
#include "ui/xml/ButtonUI.h"

#include <memory>

// Messages of the news list block and its neighbours.
constexpr UINT WM_NEWS_BIGEVENT_SELECTED = 3088; // page DoMessage: wParam the event's sequence
constexpr UINT WM_NEWS_SCAN_SEARCH = 2025;       // from a scan strip's search button
constexpr UINT WM_NEWS_SCAN_TYPE = 2026;         // from a scan strip's type buttons
constexpr UINT WM_NEWS_SCAN_GOODS = 2027;        // from a scan strip after a goods pick

class CBlockNewsTitle : public CBlockWnd,
                        public INewsTitleBlock,
                        public news::IUpdateNewsTitleDataListener
{
    DECLARE_DYNAMIC(CBlockNewsTitle)
public:
    // The most items a list holds and asks for.
    static constexpr int kItemLimit = 84;
    // The goods of a block that was given none.
    static constexpr DWORD kNoGoods = 999999999;
    static constexpr UINT_PTR kOpenTimer = 100;
    static constexpr UINT kOpenDelayMs = 100;
    static constexpr int kPagerHeight = 32;

    CBlockNewsTitle(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockNewsTitle() override;

    // INewsTitleBlock
    void SetNewsType(int nType) override;
    int GetNewsType() const override { return m_nNewsType; }
    void SetActiveMark(BOOL bActive) override { m_bActive = bActive ? 1 : 0; }
    BOOL GetActiveMark() const override { return m_bActive; }
    void SetHeadTitle(const CString& strTitle) override { m_strHeadTitle = strTitle; }
    CString GetHeadTitle() const override { return m_strHeadTitle; }

    // Shows a given list in place of a provider's.
    void SetTitles(const CSortArray<news::CNewsTitle>& arTitles);
    // The cursor item (the first when the cursor is out of range); out unchanged for an empty
    // list.
    void GetCurrentTitle(news::CNewsTitle& out) const;

    // CBlockWnd
    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    void _RequestData() override { RequestTitles(); }
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void SetRect(const CRect& rc) override;
    void OnSkinChanged() override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;

    // news::IUpdateNewsTitleDataListener
    void OnNewsTitleUpdated() override { OnTitlesUpdated(); }
    void OnNewsTitleCompleted() override { OnTitlesUpdated(); }

    void RequestTitles();
    void OnTitlesUpdated();
    void RefreshList();
    void OpenTitle(int nIndex, int bShowReader);
    // Whether a click on a row opens the reader as well as the page's body (the big-event
    // list selects on a click and opens the reader on a double click).
    virtual int ClickShowsReader() const { return 1; }
    void OnMoreClicked(CButtonUI* pButton = nullptr);
    void PostScanNewsPage(DWORD dwGoodsID);

    void Relayout();
    void UpdateVisibleRange();
    void QueueVisibleTitles();
    CRect GetRowRect(int nScreenRow) const;
    int HitTestRow(int x, int y) const;
    void OnPrevPage();
    void OnNextPage();
    void OnPageTab(CTabItemUI* pItem);

    // Whether a goods id is an index for the news lists.
    static bool IsIndexGoods(DWORD dwGoodsID);
    // The date column of an item as the block shows it (cur year: the local year).
    static CString DateText(const CString& strDateTime, bool bWithTime, int nCurYear);
    // The title column of an item of the news type.
    static CString TitleText(const news::CNewsTitle& item, int nType);

    // State, read by the pages and by tests.
    const CSortArray<news::CNewsTitle>& GetShownList() const
    {
        return m_bFilter ? m_arFiltered : m_arTitles;
    }
    int GetCount() const { return m_nCount; }
    int GetTopRow() const { return m_nTopRow; }
    int GetEndRow() const { return m_nEndRow; }
    int GetCursor() const { return m_nCursor; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetPageIndex() const { return m_nPageIndex; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetSpare() const { return m_nSpare; }
    int IsLoading() const { return m_bLoading; }
    int IsPopupMode() const { return m_bPopup; }
    int GetScanKind() const { return m_nScanKind; }
    CNewsScanWnd& GetScanWnd() { return m_scan; }
    CNewsScanWnd_ZX& GetScanWndZX() { return m_scanZX; }
    CNewsScanWnd_GG& GetScanWndGG() { return m_scanGG; }
    const CRect& GetScanRect() const { return m_rcScan; }
    int IsFilterOn() const { return m_bFilter; }
    void SetFilterRange(int nBegin, int nEnd)
    {
        m_nFilterBegin = nBegin;
        m_nFilterEnd = nEnd;
    }
    const CRect& GetListRect() const { return m_rcList; }
    const CRect& GetHeadRect() const { return m_rcHead; }
    const CRect& GetPagerRect() const { return m_rcPager; }
    const CRect& GetMoreRect() const { return m_rcMore; }
    CNewsPage& GetPager() { return m_pager; }
    CXScrollBar& GetScrollBar() { return m_scrollBar; }
    BOOL IsScrollBarShown() const { return m_bScrollShown; }
    news::CNewsTitleData* GetProvider() const { return m_pProvider.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // One row; the big-event list draws its own.
    virtual void DrawRow(CDC* pDC, int nIndex);
    void DrawHead(CDC* pDC);
    void DrawPager(CDC* pDC);
    void DrawList(CDC* pDC);
    void LayoutScrollBar();
    void UpdateScrollBar();
    void PlaceScanWnd();
    void GiveScanParams();
    // The strips' messages: a date range searched (2025), a type switched (2026), a goods
    // picked (2027).
    void OnScanSearch();
    void OnScanType(WPARAM wKind);
    void OnScanGoods();
    void OnVScroll(UINT nCode, int nPos);
    LRESULT OnPrevNext(WPARAM wParam, LPARAM lParam);
    LRESULT OnItemRead(WPARAM wParam);
    // The text and colour items resolved from the skin.
    void ResolveSkin();
    int HoverRowAtCursor() const;
    void RepaintList();
    void RepaintClient();
    CSortArray<news::CNewsTitle>& ShownList() { return m_bFilter ? m_arFiltered : m_arTitles; }

    enum ColourIndex
    {
        CLR_HEAD_TEXT,
        CLR_TEXT,
        CLR_SELECT_TEXT,
        CLR_READ_TEXT,
        CLR_DATE,
        CLR_SELECT_BG,
        CLR_SPLITLINE,
        CLR_HOVER_BG,
        CLR_HEAD_LINE,
        CLR_COUNT
    };
    enum FontIndex
    {
        FONT_HEAD,
        FONT_TEXT,
        FONT_DATE,
        FONT_COUNT
    };

    int m_nNewsType = 0;
    CSortArray<news::CNewsTitle> m_arTitles{0};
    std::unique_ptr<news::CNewsTitleData> m_pProvider;
    int m_nCount = 0;
    int m_nTopRow = -1;
    int m_nEndRow = -1;
    int m_nCursor = -1;
    int m_nLineHeight = 20;
    int m_nRowsPerPage = 0;
    int m_nPageIndex = 0;
    int m_nMaxTopRow = 0;
    int m_nSpare = 0;
    int m_nIndent = 10;
    int m_nHover = -1;
    int m_nPressed = -1;
    int m_nHeadHeight = 30;
    CRect m_rcClient;
    CRect m_rcHead;
    CRect m_rcList;
    CRect m_rcPager;
    CRect m_rcScroll;
    CRect m_rcScan;
    CRect m_rcMore;
    int m_bLoading = 0;
    // A request skipped while the block was hidden (another tab's group) goes out when it shows.
    BOOL m_bRequestWhenShown = FALSE;
    int m_bShowHead = 0;
    int m_bShowPage = 0;
    int m_bShowScroll = 0;
    BOOL m_bScrollShown = FALSE;
    int m_bShowDate = 0;
    int m_bShowTime = 0;
    int m_bHighlightAlways = 1;
    int m_bActive = 0;
    int m_bShowMoreBtn = 0;
    signed char m_nScanKind = 0;
    CXScrollBar m_scrollBar;
    // The three search strips, children made with the window; the one of the scan kind shows.
    CNewsScanWnd m_scan;
    CNewsScanWnd_ZX m_scanZX;
    CNewsScanWnd_GG m_scanGG;
    CNewsPage m_pager;
    BYTE m_nHeadStyle = 0;
    CString m_strHeadTitle;
    BYTE m_nHeadAlign = 0;
    BYTE m_bPopup = 0;
    int m_bFilter = 0;
    int m_nFilterBegin = 0;
    int m_nFilterEnd = 0;
    CSortArray<news::CNewsTitle> m_arFiltered{0};
    std::unique_ptr<CButtonUI> m_pMoreBtn;
    _tagImageItem m_imgMore;
    _tagImageItem m_imgHead;
    _tagColorItem m_clrs[CLR_COUNT];
    _tagFontItem m_fonts[FONT_COUNT];
    BOOL m_bMouseTracking = FALSE;
};

class CBlockBigEventNews : public CBlockNewsTitle
{
    DECLARE_DYNAMIC(CBlockBigEventNews)
public:
    CBlockBigEventNews(CPage* pPage = nullptr, CPageItem* pItem = nullptr);

    int SetGoods(DWORD dwGoodsID) override;
    void _RequestData() override {}
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;

protected:
    int ClickShowsReader() const override { return 0; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawRow(CDC* pDC, int nIndex) override;
    void TellPageOfCursor();
};

CBlockWnd* NewBlockNewsTitle(CPage* pPage, CPageItem* pItem);
CBlockWnd* NewBlockBigEventNews(CPage* pPage, CPageItem* pItem);
