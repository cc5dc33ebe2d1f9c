#pragma once
// CPageChart ("page_chart"): one goods as a chart. Its layout holds today's minute chart
// "main_dynamic" (item group 101) and the K-line "main_kline" (item group 102) at one place, the
// header, the indicator strip "indtab", the command bar "chartcmd" (period tabs "charttabcmd",
// compare, F10, panorama, drawing tools, share), the drawing-tool bar "drawtool", the news lists,
// the information tabs of index goods (family 501), block indexes (502) and stocks (503), the
// board's member grid "blockgrid_gginbk01" and the splitter line "vline". The page switches chart
// layouts (groups 101 to 110), information tabs and goods, and turns its blocks' messages into
// page changes (2050 to the main window). A block the layout lacks is skipped.
#include "core/news/NewsBigEventProvider.h"
#include "chart/pages/ChartPageBase.h"

#include <memory>

class CBlockKLine;
class CBlockWidgets;
class CCompareWnd;
class CMaskWindow;
class CXContext;

// Page window messages.
#define WM_CHART_OPEN_GOODS_CHART 3027 // wParam goods id
#define WM_CHART_PREV_GOODS 3029
#define WM_CHART_NEXT_GOODS 3030
#define WM_CHART_SHOW_COMPARE 3059
#define WM_CHART_OPEN_PANORAMA 3060
#define WM_CHART_BACK_TO_CHART 3061
#define WM_CHART_SET_DATATYPE 3063 // wParam data type, lParam period
#define WM_CHART_OPEN_F10 3064
#define WM_CHART_DRAWTOOLS 3068
#define WM_CHART_SELECT_LAYOUT 3069 // lParam the layout group
#define WM_CHART_LAYOUT_CHANGED 3080
#define WM_CHART_OPEN_LIST_GOODS 3081  // wParam goods id
#define WM_CHART_OPEN_GOODS_F10 3082   // wParam goods id, lParam news type
#define WM_CHART_CLICKED 3085          // wParam the chart block
#define WM_CHART_OPEN_LIST_GOODS2 3091 // wParam goods id
#define WM_CHART_BIGEVENT_CLICKED 3092
#define WM_CHART_INFO_TAB 3449 // lParam the group
#define WM_CHART_SHARE 3459
#define WM_CHART_COMPARE_WITH 3460         // wParam goods id
#define WM_CHART_SHOW_TRADEPLAN_MARKS 3461 // wParam show, lParam
#define WM_CHART_MAKE_TRADEPLAN 3463       // wParam goods id
#define WM_CHART_REFRESH_TRADEPLAN_MARKS 3464
#define WM_CHART_WATCHLIST_POPUP 3465  // wParam goods id
#define WM_CHART_DRAWTOOL_PALETTE 3466 // to the K-line: wParam the drawing-tool bar
#define WM_CHART_OPEN_DIAGNOSIS 3602   // wParam goods id, lParam tab id
#define WM_CHART_SCAN_NEWS 5049
#define WM_CHART_TRADEPLANS_CHANGED_ALL 3179 // to the main window

// Posts 2050 "page_f10" {"goodsid"} to the main window (the map is freed there, or here when the
// post fails).
void GotoF10Page(DWORD dwGoodsID);

// Goods kinds of the chart pages: index goods, block indexes, and whether big events are asked
// for the goods.
bool IsChartIndexGoods(DWORD dwGoodsID);
bool IsChartBlockIndexGoods(DWORD dwGoodsID);
bool HasChartBigEvents(DWORD dwGoodsID);

class CPageChart : public CChartPageBase, public news::IUpdateNewsTitleDataListener
{
    DECLARE_DYNAMIC(CPageChart)
public:
    // Layout groups: 101 today's minutes, 102 several days' minutes, 103 to 110 the K-line
    // periods day, week, month, quarter, 5, 15, 30 and 60 minutes.
    enum : int
    {
        GROUP_MINUTE = 101,
        GROUP_MULTI_DAY = 102,
        GROUP_KLINE_DAY = 103,
        GROUP_KLINE_60 = 110,
        MAIN_DYNAMIC = 101, // main block groups
        MAIN_KLINE = 102,
    };

    CPageChart();
    ~CPageChart() override;

    void SetParams(const PageParamMap& params) override;
    // Always 1; while the trade-plan dialog is shown nothing changes.
    int SetGoods(DWORD dwGoodsID) override;
    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    int OnInputHotKey(const CString& strCode) override;
    int OnInputIndicator(const CString& strCode) override;
    // Every code to every block.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void OnNewsTitleUpdated() override;

    // Switches the chart layout to a group of 101 to 110; other groups change nothing.
    void SelectLayout(int nGroup);
    // 605 and 606 follow the goods: 606 for A shares, 605 else; TRUE when the tab changed.
    BOOL FixNewsTab(int& nTab) const;
    void SelectStockInfoTab(BOOL bReset);
    void ActivateInfoTab(int nFamily, int nTab, const char* pszBlock, const char* pszTabName);
    void ShowTradePlanMask(BOOL bShow);

    // The data type and period of a layout group (FALSE outside 101 to 110), and its tab name.
    static BOOL LayoutOfGroup(int nGroup, short& nDataType, short& nPeriod);
    static const char* LayoutTabName(int nGroup);

    // State, for tests.
    int GetMainGroup() const { return m_nMainGroup; }
    int GetChartMode() const { return m_nChartMode; }
    int GetLayoutGroup() const { return m_nLayoutGroup; }
    int GetSavedMinuteGroup() const { return m_nSavedMinuteGroup; }
    int GetInfoTab() const { return m_nInfoTab; }
    DWORD GetLastGoods() const { return m_dwLastGoodsID; }
    news::CNewsBigEventProvider* GetBigEventProvider() const { return m_pBigEvents.get(); }
    CMaskWindow* GetMask() const { return m_pMask.get(); }
    const CSortArray<news::CNewsTitle>& GetBigEvents() const { return m_arrBigEvents; }
    // The chart shown: "main_dynamic" or "main_kline"; null when the layout lacks it.
    CBlockWnd* GetMainBlock() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The message-map messages.
    LRESULT OnActivateGroup(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowTradePlanMarks(WPARAM wParam, LPARAM lParam);
    LRESULT OnMakeTradePlan(WPARAM wParam, LPARAM lParam);
    LRESULT OnRefreshTradePlanMarks(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenGoodsChart(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenGoodsF10(WPARAM wParam, LPARAM lParam);

private:
    CBlockKLine* KLine() const;
    CBlockWidgets* Widgets(const char* pszName) const;
    // The ex-rights mode of the K-line into the context.
    void TakeExRights();
    void SelectCommandTab(int nGroup);
    void SetDrawToolState();
    void CompareWith(DWORD dwGoodsID);
    void Share();
    void OpenScanNews();
    void MarkNewsBlocks(CBlockWnd* pSelected);
    // Whether the trade-plan dialog is shown (keys and goods switches wait for it).
    static bool TradePlanDialogShown();
    // Whether the K-line shows what trade plans are drawn on: main chart, day bars, adjusted.
    bool KLineShowsTradePlans() const;

    int m_nMainGroup = MAIN_DYNAMIC;
    int m_nChartMode = -1;
    short m_nLayoutGroup = GROUP_MINUTE;
    short m_nSavedMinuteGroup = 0;
    DWORD m_dwLastGoodsID = 0;
    int m_nInfoTab = 0;
    std::unique_ptr<CMaskWindow> m_pMask;
    std::unique_ptr<news::CNewsBigEventProvider> m_pBigEvents;
    CSortArray<news::CNewsTitle> m_arrBigEvents{0};

    // The signature-indicator tip of the day, asked when the page shows a K-line once the
    // server date is known, once per server date.
    void AskDailySignatureTip();
    int m_nSignatureTipDate = 0;
};

CPage* NewPageChart();
