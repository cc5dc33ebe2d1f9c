#include "app/Registration.h"

#include "chart/ChartSeam.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "diagnosis/DiagnosisSeam.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/GridSeams.h"
#include "trade/DataUserTrade.h"
#include "trade/TradeSeam.h"
#include "screening/ScreeningSeam.h"
#include "watchlist/WatchlistSeam.h"

void RegisterProgram()
{
    // In the layer order: each library enters only what is its own.
    RegisterTradeLibrary();
    RegisterQuoteBlocks();
    // The grid's buy probe asks the trade records, which lie below the grid.
    GetGridSeams().positions.checkTrade = [](const CUserTradeData& trade, CString& strMessage)
    {
        const CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
        return pTrades ? pTrades->CheckTrade(trade, strMessage)
                       : CDataUserTrade::CheckTradeAgainst(nullptr, trade, strMessage);
    };
    RegisterScreeningLibrary();
    RegisterWatchlistLibrary();
    RegisterChartLibrary();
    RegisterChartDialogs();
    RegisterDiagnosis();
}
