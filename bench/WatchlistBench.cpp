// The watchlist on the quote path.
// - The goods alarm manager: one quote push of 200 watched goods, each with an alarm record whose
//   change, price and turnover switches are all on (and none reached, so every check reads every
//   value), calls the manager once per goods. Timed beside the plain copy of the same 200 goods'
//   quote records: "vs_ref" is the check's rate over the copy's.
// - The watchlist grid: a quote push of its 200 goods (half of them with an alarm, a third with
//   notes) merged into the grid, its marks looked up again and the grid painted, beside the quote
//   grid of the same 200 goods without marks doing the same.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "bench/ValuePushSupport.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/GoodsAlarmManager.h"
#include "core/groups/GroupFile.h"
#include "core/quotes/GridData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqc/Buffer.h"
#include "quotes/grid/BlockGrid.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "watchlist/grid/BlockZXGGrid.h"

#include <fstream>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kWatched = 200;

void BM_GoodsAlarmCheckPerPush(benchmark::State& state)
{
    // The guest's records live in a program folder of the benchmark's own.
    benchsupport::ProgramFolder folder("watchlistbench", {"UserData"});
    CUser::GetInstance().SetUser("", "", "");
    CDataZiXuanGu* pWatchlist = CDataZiXuanGu::CreateInstance();
    CDataZiXuanGuAlarm* pAlarms = pWatchlist != nullptr ? pWatchlist->GetAlarmPart() : nullptr;
    if (pAlarms == nullptr)
        return state.SkipWithError("no alarm store");

    std::vector<CGoods*> arrGoods;
    for (int i = 0; i < kWatched; ++i)
    {
        const DWORD dwId = benchpush::IdOf(i);
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwId, TRUE);
        const CDynamicQuote record = benchpush::Record(i, 3);
        pGoods->SetDynamicQuote(record, TRUE);
        // About 1 % up on the day, in the goods' own price units.
        pGoods->m_nPreClose = pGoods->m_nLast - pGoods->m_nLast / 100;
        arrGoods.push_back(pGoods);
        CZXGAlarm alarm;
        alarm.m_dwGoodsID = dwId;
        alarm.m_bChange = 1;
        alarm.m_fChange = 50;
        alarm.m_bPriceUp = 1;
        alarm.m_fPriceUp = 100000;
        alarm.m_bPriceDown = 1;
        alarm.m_fPriceDown = 0.001F;
        alarm.m_bTurnover = 1;
        alarm.m_fTurnover = 1000;
        pAlarms->PutAlarm(alarm);
    }
    GoodsAlarmManager manager;
    manager.SetActive(1);

    std::vector<CDynamicQuote> copies(kWatched);
    benchref::RunBeside(
        state,
        [&]
        {
            for (int i = 0; i < kWatched; ++i)
                manager.OnValueDataChanged(benchpush::IdOf(i));
        },
        kWatched,
        [&]
        {
            for (int i = 0; i < kWatched; ++i)
                copies[static_cast<size_t>(i)].CopyFrom(
                    arrGoods[static_cast<size_t>(i)]->m_dynamic);
            benchmark::DoNotOptimize(copies.data());
        },
        kWatched);
    std::vector<GoodsAlarmItem> items;
    if (manager.CopyTriggered(items) != 0)
        state.SkipWithError("an alarm was raised");
    state.SetItemsProcessed(state.iterations() * kWatched);
    manager.SetActive(0);
    CDataZiXuanGu::DeleteInstance();
}
BENCHMARK(BM_GoodsAlarmCheckPerPush)->Unit(benchmark::kMicrosecond)->UseManualTime();

constexpr DWORD kGridDate = 20251215;

const char kWatchColumns[] =
    "<grid><field id=\"0\" text=\"序号\" width=\"40\"/>"
    "<field id=\"55543\" text=\"\" width=\"50\" format=\"1\"/>"
    "<field id=\"65535\" text=\"名称\" width=\"80\" format=\"1\"/>"
    "<field id=\"-2\" text=\"代码\" width=\"70\" format=\"1\"/>"
    "<field id=\"4\" text=\"最新\"/><field id=\"-140\" text=\"涨幅\"/>"
    "<field id=\"-120\" text=\"涨跌\"/><field id=\"500\" text=\"总手\"/>"
    "<field id=\"501\" text=\"金额\"/><field id=\"-162\" text=\"换手\"/></grid>";

int FeedWatchGrid(CNetworkData& request, const std::string& body)
{
    const BYTE head[16] = {};
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return request.ReadReply(head, buffer);
}

// One grid's quote push: the reply of its rows read into a request the grid waits for, merged
// and painted.
void PushAndPaint(CBlockGrid& grid, const std::string& pageBody, const std::string& rowsBody)
{
    auto* p = new CDS_GridData;
    p->m_wSequence = 1;
    p->m_nRows = kWatched;
    FeedWatchGrid(*p, pageBody);
    FeedWatchGrid(*p, rowsBody);
    grid.m_pRequest = p;
    grid.OnSockDataRefreshed(p);
    grid.Invalidate(FALSE);
    ::UpdateWindow(grid.GetSafeHwnd());
    grid.m_pRequest = nullptr;
    p->Release();
}

void BM_WatchlistGridRepaintPerPush(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("watchgridbench", {"UserData", "Config"});
    std::ofstream(folder.File("Config/zxgcols.xml")) << kWatchColumns;
    CUser::GetInstance().SetUser("", "", "");
    if (CDataZiXuanGu::CreateInstance() == nullptr)
        return state.SkipWithError("no watchlist");

    testkit::Market market{1, kGridDate};
    testkit::QuoteServer idle; // never started: only for the encoders
    testkit::QuoteListService lists{idle, market};
    std::vector<uint32_t> ids;
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && ids.size() < kWatched)
            ids.push_back(g.id);
    CArray<DWORD, DWORD> arrIds;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        arrIds.Add(ids[i]);
        GetGoodsTable()->GetGoods(ids[i], TRUE);
        if (i % 2 == 0)
        {
            CZXGAlarm alarm;
            alarm.m_dwGoodsID = ids[i];
            alarm.m_bPriceUp = 1;
            alarm.m_fPriceUp = 100000;
            CDataZiXuanGu::GetInstance()->GetAlarmPart()->PutAlarm(alarm);
        }
        if (i % 3 == 0)
        {
            CZXGNote note;
            note.m_dwGoodsID = ids[i];
            CZXGNoteInfo info;
            info.strText = "note";
            info.tTime = 1765000000;
            note.m_arrNotes.Add(info);
            SetNote("", note);
        }
    }
    SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIds);
    SaveGroupIds(GROUP_CATEGORY_USER, "我的股票", arrIds);
    const std::string pageBody =
        testkit::QuoteListService::PageReply(1, 0, static_cast<int16_t>(ids.size()), 0, ids);
    const std::string rowsBody = lists.RowUpdates(1, ids, true);

    // The quote grid asks about membership as the program has it answered: by the watchlist.
    GetGridSeams().watchlist.contains = [](DWORD dwGoodsID) -> BOOL
    { return zxg::IsInWatchlist(dwGoodsID); };

    CWnd host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1600, 20 + kWatched * 4,
                  nullptr, nullptr);
    auto make = [&](CBlockGrid* pGrid, const char* pszGroup, int x)
    {
        pGrid->CreateBlock(&host, 1000);
        pGrid->SetParamers({{"groupclass", GROUP_CATEGORY_USER},
                            {"groupname", pszGroup},
                            {"gridhead_height", "20"},
                            {"gridrow_height", "4"},
                            {"fieldparams", "zxgcols.xml"}});
        pGrid->SetRect(CRect(x, 0, x + 800, 20 + kWatched * 4));
        pGrid->SetVisible(TRUE);
    };
    auto* pWatch = new CBlockZXGGrid(nullptr, nullptr);
    auto* pPlain = new CBlockGrid(nullptr, nullptr);
    make(pWatch, GROUP_NAME_WATCHLIST, 0);
    make(pPlain, "我的股票", 800);
    pelvar::ProcessPendingEvents();
    // The goods made and the fonts loaded before any timing.
    PushAndPaint(*pWatch, pageBody, rowsBody);
    PushAndPaint(*pPlain, pageBody, rowsBody);
    if (pWatch->m_arrRows.size() != ids.size() || pWatch->m_arrMarks.size() != ids.size() ||
        pWatch->m_arrMarks[0] != (CBlockZXGGrid::MARK_ALARM | CBlockZXGGrid::MARK_NOTE))
        state.SkipWithError("the watchlist grid did not take its rows and marks");

    benchref::RunBeside(
        state, [&] { PushAndPaint(*pWatch, pageBody, rowsBody); }, kWatched,
        [&] { PushAndPaint(*pPlain, pageBody, rowsBody); }, kWatched);
    state.SetItemsProcessed(state.iterations() * kWatched);

    for (CBlockGrid* pGrid : {static_cast<CBlockGrid*>(pWatch), pPlain})
    {
        pGrid->m_strColumnFile.Empty();
        delete pGrid;
    }
    host.DestroyWindow();
    GetGridSeams() = GridSeams();
    DestroyGoodsTable();
    CDataZiXuanGu::DeleteInstance();
}
BENCHMARK(BM_WatchlistGridRepaintPerPush)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
