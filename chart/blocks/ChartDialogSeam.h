#pragma once
// The chart's seam to its dialogs. The dialogs a chart block opens (the history minute popup, the
// interval statistics, the indicator settings and picker, the signature tip of the day) live in
// chartdialogs/, which links the blocks; the blocks reach them through this set, which
// chartdialogs/ fills as one piece when the program registers it. An empty member does nothing.
#include "platform/win/base/WinDef.h"

#include <functional>

class CBlockChart;
class CChartPane;
class CStringArray;
class CWnd;
class CXContext;

struct ChartDialogSeam
{
    // The one history minute popup: shown for a goods on a date (yyyymmdd), hidden, asked
    // whether it shows, and, after a login, handed the data-server link of the caller's context
    // so that its own chart asks its series again.
    std::function<void(int nDate, DWORD dwGoodsID)> showHistoryChart;
    std::function<void()> hideHistoryChart;
    std::function<bool()> isHistoryChartVisible;
    std::function<void(CXContext* pFrom)> historyChartAfterLogin;
    // The interval statistics of bars first .. last of a chart, modal on the chart.
    std::function<void(CBlockChart* pChart, int nFirst, int nLast)> showRangeStatistics;
    // The usage and settings dialog of one pane's indicator, modal on the chart; the position
    // indicator opens it as an explanation only. Returns when the dialog has closed.
    std::function<void(CBlockChart* pChart, CChartPane* pPane, bool bDescriptionOnly)>
        showIndicatorSettings;
    // The indicator picker over the codes the indicator tab bar offers, modal on the parent:
    // TRUE with the new codes in order after an OK that changed them, else FALSE (and the codes
    // as they were).
    std::function<BOOL(CWnd* pParent, CStringArray& arrCodes)> pickIndicators;
    // The signature-indicator tip of the day (at most one a day): 0 when one was already
    // shown on the server date, else 1.
    std::function<int()> showDailySignatureTip;
};

// The one set of the process.
ChartDialogSeam& GetChartDialogSeam();

// Every member by its name ("chart.dialogs.showHistoryChart") and whether it is set.
void ForEachChartDialogSeam(const std::function<void(const char* pszName, bool bSet)>& visit);

// What a chart does with the history minute popup on its own events. Escape: a shown popup is
// hidden first, before the chart's cross-hair (true when it was). A change of data type and
// period: only day bars (4, 1) keep it.
bool HideHistoryChartOnEscape();
void HistoryChartFollowDataType(short nDataType, short nPeriod);
