// The chart pane's part of a live update: CChartPane::CalcInd (the engine's calculation, then
// CalcScale over the shown bars) of MA, VOL and MACD panes over 10,000 day bars after the last
// bar moved, beside the engine's own Calc of the same three indicators in the same run. The pane
// may add range work over the shown bars only.
#include "bench/Reference.h"
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"
#include "core/goods/GoodsTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kBars = 10000;
constexpr int kShown = 240;

class BenchChart : public CBlockChart
{
public:
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
};

void FillBars(BenchChart& chart)
{
    chart.m_dwGoodsID = 600000;
    chart.m_nDataType = 4;
    chart.m_nPeriod = 1;
    chart.AllocBars(kBars);
    double dClose = 10;
    for (int i = 0; i < kBars; ++i)
    {
        DayBar bar{};
        bar.dwTime = 20000101u + static_cast<uint32_t>(i);
        bar.dOpen = dClose;
        dClose += ((i * 7919) % 13 - 6) * 0.01;
        bar.dClose = dClose;
        bar.dHigh = dClose + 0.2;
        bar.dLow = dClose - 0.2;
        bar.dVolume = 1000.0 + (i * 31) % 500;
        bar.dAmount = bar.dVolume * dClose;
        chartbars::WriteDayBar(chart.GetBars(), i, bar);
    }
    chart.m_nFirstDrawn = kBars - kShown;
    chart.m_nEndDrawn = kBars;
    chart.m_bShowMA = 1;
}

// A new price for the last bar, as a live quote gives it.
void MoveLastBar(BenchChart& chart, int nTick)
{
    DayBar bar = chartbars::ReadDayBar(chart.GetBars(), kBars - 1);
    bar.dClose = bar.dOpen + (nTick % 7 - 3) * 0.01;
    bar.dVolume += 1;
    chartbars::WriteDayBar(chart.GetBars(), kBars - 1, bar);
}

void RunPanes(benchmark::State& state);

void BM_PaneCalcBesideEngine(benchmark::State& state)
{
    CQNIndClass& library = CQNIndClass::GetInstance();
    library.RemoveAll();
    if (library.LoadIndFile(PELVAR_SYS_IND_FILE) <= 0 || library.FindInd("MA") < 0 ||
        library.FindInd("VOL") < 0 || library.FindInd("MACD") < 0)
    {
        state.SkipWithError("Dat/Sys2.daf of the build not found or faulty");
        return;
    }
    GetGoodsTable()->GetGoods(600000, TRUE);
    RunPanes(state);
    library.RemoveAll();
    // After the panes: their indicators hold the goods.
    DestroyGoodsTable();
}

void RunPanes(benchmark::State& state)
{
    BenchChart chart;
    FillBars(chart);
    const char* const names[] = {"MA", "VOL", "MACD"};
    std::vector<CChartPane*> panes;
    std::vector<std::unique_ptr<CQNIndBase>> engine;
    for (int k = 0; k < 3; ++k)
    {
        CChartPane* pPane = chart.AddPane(k == 0, FALSE);
        pPane->SetRect(0, 100 * k, 800, 100 * (k + 1));
        pPane->SetIndicator(names[k]);
        pPane->m_pInd->Alloc(chart.GetCapacity());
        pPane->CalcInd(0, kBars);
        panes.push_back(pPane);
        auto pInd = std::make_unique<CQNIndBase>(*pPane->m_pInd);
        pInd->Alloc(chart.GetCapacity());
        pInd->SetBars(chart.GetBars(), chart.GetCapacity(), 0, kBars);
        pInd->Calc(0, kBars);
        engine.push_back(std::move(pInd));
    }
    int nTick = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            MoveLastBar(chart, ++nTick);
            for (CChartPane* pPane : panes)
                benchmark::DoNotOptimize(pPane->CalcInd(0, kBars));
        },
        1,
        [&]
        {
            MoveLastBar(chart, ++nTick);
            for (auto& pInd : engine)
                pInd->Calc(0, kBars);
        },
        1);
    for (CChartPane* pPane : panes)
        benchmark::DoNotOptimize(pPane->m_dMax);
}

} // namespace

BENCHMARK(BM_PaneCalcBesideEngine)->UseManualTime();
