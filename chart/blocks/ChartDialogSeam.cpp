/*
 * Keeps the process's one set of dialog functions, reports which are filled, and hides the history
 * popup on two chart events. The set is created empty on first use, so each function is tested
 * before it is called.
 */
#include "chart/blocks/ChartDialogSeam.h"

ChartDialogSeam& GetChartDialogSeam()
{
    static ChartDialogSeam s_seam;
    return s_seam;
}

// Every member is a std::function, all of one size: a member added above and not listed below
// fails here.
static_assert(sizeof(ChartDialogSeam) == 8 * sizeof(std::function<void()>));

// Makes the reported name from the member's own spelling, so the two can't drift apart; it relies
// on locals named visit and seam.
#define PELVAR_CHART_DIALOG_SEAM(member)                                                           \
    visit("chart.dialogs." #member, static_cast<bool>(seam.member))

void ForEachChartDialogSeam(const std::function<void(const char* pszName, bool bSet)>& visit)
{
    const ChartDialogSeam& seam = GetChartDialogSeam();
    PELVAR_CHART_DIALOG_SEAM(showHistoryChart);
    PELVAR_CHART_DIALOG_SEAM(hideHistoryChart);
    PELVAR_CHART_DIALOG_SEAM(isHistoryChartVisible);
    PELVAR_CHART_DIALOG_SEAM(historyChartAfterLogin);
    PELVAR_CHART_DIALOG_SEAM(showRangeStatistics);
    PELVAR_CHART_DIALOG_SEAM(showIndicatorSettings);
    PELVAR_CHART_DIALOG_SEAM(pickIndicators);
    PELVAR_CHART_DIALOG_SEAM(showDailySignatureTip);
}

#undef PELVAR_CHART_DIALOG_SEAM

bool HideHistoryChartOnEscape()
{
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    // False tells the caller that Escape was not used up here.
    if (!dialogs.isHistoryChartVisible || !dialogs.isHistoryChartVisible())
        return false;
    if (dialogs.hideHistoryChart)
        dialogs.hideHistoryChart();
    return true;
}

void HistoryChartFollowDataType(short nDataType, short nPeriod)
{
    if (nDataType == 4 && nPeriod == 1)
        return;
    if (const auto& hide = GetChartDialogSeam().hideHistoryChart)
        hide();
}
