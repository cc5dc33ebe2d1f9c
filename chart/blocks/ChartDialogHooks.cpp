#include "chart/blocks/ChartDialogHooks.h"

ChartDialogHooks& GetChartDialogHooks()
{
    static ChartDialogHooks hooks;
    return hooks;
}
