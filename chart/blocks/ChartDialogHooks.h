#pragma once
#include "platform/win/base/WinDef.h"

class CBlockChart;
class CChartPane;
class CStringArray;
class CWnd;
class CXContext;

// The dialogs a chart block opens (the history minute popup, the interval statistics, the
// indicator settings) live in chartdialogs/, which links the blocks. The blocks reach them
// through this table, which chartdialogs/ fills when it registers; an empty entry does nothing.
struct ChartDialogHooks
{
    // The one history minute popup: shown for a goods on a date (yyyymmdd), hidden, asked
    // whether it shows, and, after a login, handed the data-server link of the caller's context
    // so that its own chart asks its series again.
    void (*pfnShowHistoryChart)(int nDate, DWORD dwGoodsID) = nullptr;
    void (*pfnHideHistoryChart)() = nullptr;
    bool (*pfnIsHistoryChartVisible)() = nullptr;
    void (*pfnHistoryChartAfterLogin)(CXContext* pFrom) = nullptr;
    // The interval statistics of bars first .. last of a chart, modal on the chart.
    void (*pfnShowRangeStatistics)(CBlockChart* pChart, int nFirst, int nLast) = nullptr;
    // The usage and settings dialog of one pane's indicator, modal on the chart; the position
    // indicator opens it as an explanation only. Returns when the dialog has closed.
    void (*pfnShowIndicatorSettings)(CBlockChart* pChart, CChartPane* pPane,
                                     bool bDescriptionOnly) = nullptr;
    // The indicator picker over the codes the indicator tab bar offers, modal on the parent:
    // TRUE with the new codes in order after an OK that changed them, else FALSE (and the codes
    // as they were).
    BOOL (*pfnPickIndicators)(CWnd* pParent, CStringArray& arrCodes) = nullptr;
    // The signature-indicator tip of the day (at most one a day): 0 when one was already
    // shown on the server date, else 1.
    int (*pfnShowDailySignatureTip)() = nullptr;
};

ChartDialogHooks& GetChartDialogHooks();

// What a chart does with the history minute popup on its own events. Escape: a shown popup is
// hidden first, before the chart's cross-hair (true when it was). A change of data type and
// period: only day bars (4, 1) keep it.
bool HideHistoryChartOnEscape();
void HistoryChartFollowDataType(short nDataType, short nPeriod);
