/*
 * Holds the process's one table of dialog entries and answers two chart events from it; each entry
 * is tested before its call, so an unfilled table leaves the popup alone.
 */
#include "chart/blocks/ChartDialogHooks.h"

ChartDialogHooks& GetChartDialogHooks()
{
    static ChartDialogHooks hooks;
    return hooks;
}

bool HideHistoryChartOnEscape()
{
    const ChartDialogHooks& hooks = GetChartDialogHooks();
    if (!hooks.pfnIsHistoryChartVisible || !hooks.pfnIsHistoryChartVisible())
        return false;
    if (hooks.pfnHideHistoryChart)
        hooks.pfnHideHistoryChart();
    return true;
}

void HistoryChartFollowDataType(short nDataType, short nPeriod)
{
    if (nDataType == 4 && nPeriod == 1)
        return;
    if (const auto& hide = GetChartDialogHooks().pfnHideHistoryChart)
        hide();
}
