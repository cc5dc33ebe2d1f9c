// The balance price of the two-stock comparison's interval statistics over 5,000 day bars (the
// chip spread of every bar over a grid of up to 100 prices), beside one loop that sums the same
// bars' volumes and prices.
#include "bench/Reference.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "quotes/compare/DlgCompareStat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kBars = 5000;

// Day bars that wander between 5 and 15 with changing volumes.
std::vector<CFDay> DayBars()
{
    std::vector<CFDay> bars(kBars);
    for (int i = 0; i < kBars; ++i)
    {
        const double c = 10 + 4 * std::sin(i / 90.0) + std::sin(i / 7.0);
        CFDay& bar = bars[static_cast<size_t>(i)];
        bar.m_dwTime = 20000101u + static_cast<DWORD>(i);
        bar.m_dOpen = c - 0.05;
        bar.m_dHigh = c + 0.3;
        bar.m_dLow = c - 0.35;
        bar.m_dClose = c;
        bar.m_dVolume = 20000 + 3000 * (i % 17);
        bar.m_dAmount = bar.m_dVolume * 100 * (c - 0.02);
    }
    return bars;
}

void BM_BalancePriceOfDayBars(benchmark::State& state)
{
    const std::vector<CFDay> bars = DayBars();
    CGoods* pGoods = GetGoodsTable()->GetGoods(600001, TRUE);
    pGoods->Classify();
    double dPrice = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            dPrice = CDlgCompareStat::BalancePrice(bars.data(), kBars, 1e9, pGoods);
            benchmark::DoNotOptimize(dPrice);
        },
        kBars,
        [&]
        {
            double dSum = 0;
            for (const CFDay& bar : bars)
                dSum += bar.m_dVolume + bar.m_dHigh + bar.m_dLow + bar.m_dClose;
            benchmark::DoNotOptimize(dSum);
        },
        kBars);
    if (!(dPrice > 0))
        state.SkipWithError("no balance price");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBars);
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_BalancePriceOfDayBars)->Unit(benchmark::kMicrosecond)->UseManualTime();
