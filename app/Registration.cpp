#include "app/Registration.h"

#include "chart/ChartSeam.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "diagnosis/DiagnosisSeam.h"
#include "quotes/grid/BlockGrid.h"
#include "watchlist/WatchlistSeam.h"

void RegisterProgram()
{
    // In the layer order: each library enters only what is its own.
    RegisterQuoteBlocks();
    RegisterWatchlistLibrary();
    RegisterChartLibrary();
    RegisterChartDialogs();
    RegisterDiagnosis();
}
