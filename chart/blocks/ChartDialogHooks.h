#pragma once
#include "platform/win/WinDef.h"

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
};

ChartDialogHooks& GetChartDialogHooks();
