// The positions view on its hot paths, each beside a plain quote grid taking 15 rows:
// - the positions grid's RebuildRows of 15 holdings in the order of a computed column (the gain
//   in percent: every holding's value computed and sorted into place), then its rows set;
// - the day's profit series of 15 holdings over 240 minutes: the previous closes filled in, the
//   CSI 300 line, the positions line and the value axis computed again, as after a reply.
// "vs_ref" is the path's rate over the plain grid's.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/MinuteData.h"
#include "platform/win/user/GuiApplication.h"
#include "testkit/CollectingNetwork.h"
#include "trade/DataUserTrade.h"
#include "watchlist/positions/BlockAssetsIncome.h"
#include "watchlist/positions/BlockChiCangGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kHeld = 15;

// 15 stocks in the goods table and a guest store holding each of them; false when a trade was
// refused.
bool PositionsBenchHold(std::vector<CGoods*>& arrGoods)
{
    CUser::GetInstance().SetUser("X_guest", "", "");
    CDataUserTrade::DeleteInstance();
    CDataUserTrade* pStore = CDataUserTrade::CreateInstance();
    if (!pStore)
        return false;
    CSystemInfo::GetInstance().m_nCurDate = 20261215;
    for (int i = 0; i < kHeld; ++i)
    {
        const DWORD dwID = 600000 + static_cast<DWORD>(i);
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
        pGoods->m_nPreClose = 10000 + 300 * i;
        pGoods->m_nLast = pGoods->m_nPreClose + (i % 2 ? 1 : -1) * 25 * i;
        arrGoods.push_back(pGoods);
        CUserTradeData trade;
        trade.m_dwGoodsID = dwID;
        trade.m_nDate = 20261201;
        trade.m_dPrice = 9.5 + 0.2 * i;
        trade.m_bySide = 1;
        trade.m_nQuantity = 100 * (i + 1);
        if (!pStore->AddTrade(dwID, trade))
            return false;
    }
    return true;
}

void BM_PositionsRebuildRows(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("positionsbench", {"UserData"});
    std::vector<CGoods*> arrGoods;
    if (!PositionsBenchHold(arrGoods))
        return state.SkipWithError("a trade was refused");
    CBlockChiCangGrid grid(nullptr, nullptr);
    grid.m_group.m_nSortField = CHICANG_FIELD_GAIN_PERCENT;
    grid.m_group.m_cDirection = -1;
    CBlockGrid plain(nullptr, nullptr);
    CArray<CGoods*, CGoods*> arrPlain;
    for (CGoods* p : arrGoods)
        arrPlain.Add(p);
    benchref::RunBeside(
        state,
        [&]
        {
            grid.RebuildRows();
            grid.SetRows(grid.m_group.m_arrGoods);
            benchmark::DoNotOptimize(grid.m_arrRows.data());
        },
        kHeld,
        [&]
        {
            plain.SetRows(arrPlain);
            benchmark::DoNotOptimize(plain.m_arrRows.data());
        },
        kHeld);
    if (grid.m_arrRows.size() != static_cast<size_t>(kHeld))
        state.SkipWithError("the rows were not all rebuilt");
    CDataUserTrade::DeleteInstance();
}
BENCHMARK(BM_PositionsRebuildRows)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_PositionsProfitSeries(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("positionsbench", {"UserData"});
    std::vector<CGoods*> arrGoods;
    if (!PositionsBenchHold(arrGoods))
        return state.SkipWithError("a trade was refused");
    CGoods* pIndex = GetGoodsTable()->GetGoods(300, TRUE);
    pIndex->m_nPreClose = 3000000;
    pIndex->m_nLast = 3012000;
    testkit::CollectingNetwork net;
    net.keepAtMost = 0;
    INetwork* pOld = *GetDSNetworkSlot();
    *GetDSNetworkSlot() = &net;
    CSystemInfo::GetInstance().m_nCurTime = 160000;

    CBlockAssetsIncome income(nullptr, nullptr);
    income.SetVisible(TRUE);
    income._RequestData();
    const std::vector<CMinuteData*> pending = income.GetPending();
    for (CMinuteData* pSeries : pending)
        for (int i = 0; i < CBlockAssetsIncome::kMinutes; ++i)
        {
            const int nMinute = i < 120 ? 570 + i : 780 + (i - 120);
            CMinute minute;
            minute.m_wTime = static_cast<WORD>(nMinute / 60 * 100 + nMinute % 60);
            minute.m_nPrice =
                static_cast<int>(pSeries->m_pGoods->m_nPreClose * (1 + 0.01 * std::sin(i / 30.0)));
            pSeries->m_arrMinute.Add(minute);
        }
    for (CMinuteData* pSeries : pending)
        pSeries->NotifyDataListeners();
    if (pending.size() != static_cast<size_t>(kHeld + 1) || !income.GetPending().empty())
    {
        *GetDSNetworkSlot() = pOld;
        return state.SkipWithError("the minute series did not all arrive");
    }

    CBlockGrid plain(nullptr, nullptr);
    CArray<CGoods*, CGoods*> arrPlain;
    for (CGoods* p : arrGoods)
        arrPlain.Add(p);
    benchref::RunBeside(
        state,
        [&]
        {
            income.FillPreviousCloses();
            income.Calc300Line();
            income.CalcChiCangLine();
            income.CalcValueAxis();
            benchmark::DoNotOptimize(income.GetChiCangLine().data());
        },
        kHeld,
        [&]
        {
            plain.SetRows(arrPlain);
            benchmark::DoNotOptimize(plain.m_arrRows.data());
        },
        kHeld);
    income._DeleteSocketData();
    *GetDSNetworkSlot() = pOld;
    CDataUserTrade::DeleteInstance();
}
BENCHMARK(BM_PositionsProfitSeries)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
