// The goods alarm manager's cost on the quote path: one quote push of 200 watched goods, each
// with an alarm record whose change, price and turnover switches are all on (and none reached,
// so every check reads every value), calls the manager once per goods. Timed beside the plain
// copy of the same 200 goods' quote records: "vs_ref" is the check's rate over the copy's.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "bench/ValuePushSupport.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/GoodsAlarmManager.h"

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

} // namespace
