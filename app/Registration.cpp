#include "app/Registration.h"

#include "chart/ChartSeam.h"
#include "chartdialogs/ChartDialogsSeam.h"
#include "core/news/NewsContentCacher.h"
#include "core/news/NewsRecord.h"
#include "diagnosis/DiagnosisSeam.h"
#include "news/NewsSeam.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "trade/DataUserTrade.h"
#include "trade/TradeSeam.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "screening/ScreeningSeam.h"
#include "watchlist/WatchlistSeam.h"
#include "webblocks/WebBlocksSeam.h"

void RegisterProgram()
{
    // In the layer order: each library enters only what is its own.
    // The news stores of the core: the read marks, and the body prefetcher stopped at exit
    // before the marks are written.
    GetShellSeams().news.loadReadMarks = [] { news::CNewsRecord::GetInstance().Load(); };
    GetShellSeams().news.stopPrefetcher = []
    {
        news::CNewsContentCacher::DeleteInstance();
        news::CNewsRecord::GetInstance().Save();
    };
    RegisterTradeLibrary();
    RegisterWebBlocksLibrary();
    RegisterQuoteBlocks();
    RegisterNewsLibrary();
    // The grid's buy probe asks the trade records, which lie below the grid.
    GetGridSeams().positions.checkTrade = [](const CUserTradeData& trade, CString& strMessage)
    {
        const CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
        return pTrades ? pTrades->CheckTrade(trade, strMessage)
                       : CDataUserTrade::CheckTradeAgainst(nullptr, trade, strMessage);
    };
    // The plan dialog puts its goods in the watchlist, which lies above the trade library.
    GetTradePlanWatchlistLinks() = {[](DWORD dwID) { return IsInWatchlist(dwID); },
                                    [](DWORD dwID) { return AddToWatchlist(dwID); }};
    RegisterScreeningLibrary();
    RegisterWatchlistLibrary();
    RegisterChartLibrary();
    RegisterChartDialogs();
    RegisterDiagnosis();
}
