#pragma once
// CPageCompare ("page_compare"): the charts of two A-shares side by side, both always of the
// same kind and period. Each side ("left_compare", "right_compare") holds a minute chart
// ("compare_leftdynamic", "compare_rightdynamic", item group 101) and a K-line chart
// ("compare_leftkline", "compare_rightkline", item group 102); the period key picks the view.
// The command block "compare_leftcmd" carries the period tabs "charttabcmd" (3069 with the
// key), "compare_rightcmd" the second-stock picker (3059), the left stock's chart (3062) and
// the F10 comparison (3067). A range dragged on a chart (3087) opens the interval statistics
// of both stocks. Opened with 2050 and "left_goodsid" and "right_goodsid"; data type and
// period come from the page context.
//
// The page reaches its charts only through the chart surface (shell/pages/ChartSurface.h).
#include "platform/wqframe/Page.h"

class CCompareWnd;
class IChartSurface;
struct ChartRangeRecord;

// Messages to the page.
#define WM_COMPARE_OPEN_CHART 3027 // wParam goods id
#define WM_COMPARE_OPEN_LEFT_CHART 3062
#define WM_COMPARE_SHOW_PICKER 3059
#define WM_COMPARE_PERIOD 3069 // lParam the period key
#define WM_COMPARE_OPEN_F10 3067
#define WM_COMPARE_CHART_CLICKED 3085  // wParam the chart block
#define WM_COMPARE_CHART_ZOOM 3086     // wParam 1 zoom in, else zoom out
#define WM_COMPARE_CHART_RANGE 3087    // wParam a heap ChartRangeRecord, lParam the chart block
#define WM_COMPARE_OPEN_DIAGNOSIS 3602 // wParam goods id, lParam diagnosis tab id

// Usage records of the page's actions.
#define UA_COMPARE_PICKED 3418
#define UA_COMPARE_F10 3420
#define UA_COMPARE_PERIOD_BASE 3302
#define UA_COMPARE_DIAGNOSIS 1803

class CPageCompare : public CPage
{
    DECLARE_DYNAMIC(CPageCompare)
public:
    // Period keys: the values of the period tabs.
    enum : WORD
    {
        KEY_DYNAMIC_DAY = 101,
        KEY_MULTI_DAY = 102,
        KEY_KLINE_DAY = 103,
        KEY_KLINE_60 = 110,
    };
    // Views and the item groups they show.
    enum : int
    {
        VIEW_MINUTE = 101,
        VIEW_KLINE = 102,
        GROUP_MINUTE_PERIODS = 103,
        GROUP_KLINE_PERIODS = 104,
    };

    CPageCompare() = default;
    ~CPageCompare() override;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    // A goods that is not accepted changes nothing; else the left side gets the left goods
    // and the right side this one. Answers 0.
    int SetGoods(DWORD dwGoodsID) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;

    // Both views' charts, data type and period and the context from a period key 101 to 110;
    // the focus block is cleared first and becomes the left chart of the view.
    void SetPeriodKey(WORD wKey);
    // Runs the statistics dialog over both charts of the view for the range drawn on pChart,
    // then clears both charts' bands and frees the record.
    void ShowIntervalStatistics(ChartRangeRecord* pRecord, CBlockWnd* pChart);

    // Period key of a data type and period (103 for any pair without a key), and the tab
    // name of that pair's key (empty when the pair has none).
    static WORD PeriodKeyFromDataType(short nDataType, short nPeriod);
    static CString PeriodTabName(short nDataType, short nPeriod);
    // Shanghai 600000-699998, Shenzhen 000001-009999 and 300000-309999.
    static bool IsAcceptedGoods(DWORD dwGoodsID);

    // State, for tests.
    WORD GetPeriodKey() const { return m_wPeriodKey; }
    int GetView() const { return m_nView; }
    int GetPeriodGroup() const { return m_nPeriodGroup; }
    DWORD GetLeftGoodsID() const { return m_dwLeftGoodsID; }
    DWORD GetRightGoodsID() const { return m_dwRightGoodsID; }
    CCompareWnd* GetPicker() const { return m_pPicker; }
    // The left or right chart block of the current view; null when the layout lacks it.
    CBlockWnd* GetViewChart(bool bLeft) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetSideGoods(const char* pszItem, DWORD dwGoodsID);
    void ShowPicker();
    void OpenChart(DWORD dwGoodsID);
    void OnPicked(DWORD dwGoodsID);
    // "charttabcmd" of "compare_leftcmd" selects the tab of the key; the bar is repainted.
    void SelectPeriodTab(WORD wKey, bool bNotify);
    // Key to both charts of the current view; nonzero when either handled it.
    BOOL KeyToViewCharts(UINT nChar, UINT nRepCnt, UINT nFlags, bool bDown);
    void OnNewsActivated(CBlockWnd* pActive);

    CCompareWnd* m_pPicker = nullptr;
    WORD m_wPeriodKey = KEY_KLINE_DAY;
    WORD m_wPeriodKeyCopy = KEY_KLINE_DAY;
    int m_nPeriodGroup = GROUP_MINUTE_PERIODS;
    int m_nView = VIEW_MINUTE;
    DWORD m_dwLeftGoodsID = 0;
    DWORD m_dwRightGoodsID = 0;
};

CPage* NewPageCompare();
// Enters the comparison page into the page registry.
void RegisterComparePage();
