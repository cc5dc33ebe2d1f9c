// The interval statistics dialog's Recalculate over a 1,000-bar K-line range whose prices span
// more than 100 price levels per bar (the balance price's whole grid), as every arrow click
// runs it, beside one loop that sums the same bars read from the chart.
#include "bench/Reference.h"
#include "chart/blocks/BlockChart.h"
#include "chartdialogs/DlgStat.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

constexpr int kBars = 1000;

class BenchChart : public CBlockChart
{
public:
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
};

// Day bars wandering between 5 and 15, each spanning about a price unit (1000 thousandths, so
// every bar covers the grid's 100 levels).
void FillChart(BenchChart& chart)
{
    chart.m_nDataType = 4;
    chart.m_nPeriod = 1;
    chart.m_dwGoodsID = 600001;
    chart.AllocBars(kBars);
    for (int i = 0; i < kBars; ++i)
    {
        const double c = 10 + 4 * std::sin(i / 90.0) + std::sin(i / 7.0);
        DayBar day{};
        day.dwTime = 20000101u + static_cast<uint32_t>(i);
        day.dOpen = c - 0.05;
        day.dHigh = c + 0.5;
        day.dLow = c - 0.5;
        day.dClose = c;
        day.dVolume = 20000 + 3000 * (i % 17);
        day.dAmount = day.dVolume * 100 * (c - 0.02);
        chartbars::WriteDayBar(chart.GetBars(), i, day);
    }
    chart.m_nValidEnd = chart.m_nEndDrawn = chart.m_nBarsShown = kBars;
}

void BM_RecalculateKLineRange(benchmark::State& state)
{
    BenchChart chart;
    FillChart(chart);
    CGoods* pGoods = GetGoodsTable()->GetGoods(600001, TRUE);
    pGoods->Classify();
    CDlgStat dlg(&chart);
    dlg.m_pGoods = pGoods;
    dlg.m_nStart = 0;
    dlg.m_nEnd = kBars - 1;
    benchref::RunBeside(
        state, [&] { dlg.Recalculate(); }, kBars,
        [&]
        {
            double dSum = 0;
            CFDay bar;
            for (int i = 0; i < kBars; ++i)
            {
                chart.GetStatBar(i, bar);
                dSum += bar.m_dVolume + bar.m_dHigh + bar.m_dLow + bar.m_dClose;
            }
            benchmark::DoNotOptimize(dSum);
        },
        kBars);
    if (dlg.GetFieldText(IDC_STAT_BALANCE).IsEmpty())
        state.SkipWithError("no balance price");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBars);
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_RecalculateKLineRange)->Unit(benchmark::kMicrosecond)->UseManualTime();
