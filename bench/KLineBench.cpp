// The K-line block's update for one pushed bar on a 5,000-bar day chart with MA, VOL and MACD
// panes, the newest bar moved or a new one appended (the changed bars copied from the series
// and noted in the chart's log, the indicators, signature signals and towers carried on from
// them, the window and the time axis), beside the engine computing the
// same three indicators over all bars in the same run ("vs_ref": how many updates fit into one
// whole computation). "bytes_per_10k_bars": the bar buffer with its side arrays and the
// signature calculator's records, per 10,000 bars held.
// The marks rebuilt for a goods switch (2,000 news titles and 40 dividend records on a day chart
// of 1,000 bars) beside the same titles inserted into a sorted news list in the same run.
#include "bench/ChartBenchSupport.h"
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "chart/blocks/BarRecords.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/pane/ChartPane.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/tavix/CalcMLX.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/user/GuiApplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr int kBars = 5000;
constexpr DWORD kGoods = 600000;

// The day bar i of the benchmark's history; the close walks on from dClose.
CFDay KLineBenchBar(int i, double& dClose)
{
    CFDay bar;
    bar.m_dwTime = 20000101u + static_cast<DWORD>(i / 28) * 100u + static_cast<DWORD>(i % 28);
    bar.m_dOpen = dClose;
    dClose = std::max(2.0, dClose + ((i * 7919) % 13 - 6) * 0.02 + 0.05 * std::sin(i));
    bar.m_dClose = dClose;
    bar.m_dHigh = std::max(bar.m_dOpen, dClose) + 0.1;
    bar.m_dLow = std::min(bar.m_dOpen, dClose) - 0.1;
    bar.m_dVolume = 1000.0 + (i * 31) % 500;
    bar.m_dAmount = bar.m_dVolume * dClose;
    return bar;
}

// The series holds bars [0, nBars) of the history anew, as a reply rebuilds them.
void KLineBenchServe(CNewDayData* pDay, int nBars, double& dClose)
{
    pDay->m_arrFDay.RemoveAll();
    ++pDay->m_nRebuildCount;
    dClose = 12;
    for (int i = 0; i < nBars; ++i)
        pDay->m_arrFDay.Add(KLineBenchBar(i, dClose));
    pDay->m_nTotalCount = nBars;
    ++pDay->m_nUpdateCount;
    pDay->NotifyDataListeners();
}

// A push on the 5,000-bar chart: the newest bar moves, or (bNewBar) a bar is appended. The
// appended bars are taken back every 50 pushes, untimed, so that every push meets a chart of
// about the same length.
void RunKLinePushBench(benchmark::State& state, bool bNewBar)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("kline", {"Dat", "L2Data", "Self"});
    CQNIndClass::GetInstance().RemoveAll();
    chartbench::AddIndicator("MA",
                             "MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);"
                             "MA60:MA(CLOSE,60);",
                             TRUE);
    chartbench::AddIndicator("VOL", "VOLUME:VOL,VOLSTICK;MA5:MA(VOL,5);MA10:MA(VOL,10);", FALSE);
    chartbench::AddIndicator("MACD",
                             "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);"
                             "MACD:(DIF-DEA)*2,COLORSTICK;",
                             FALSE);
    GetGoodsTable()->GetGoods(kGoods, TRUE);
    {
        CBlockKLine chart;
        chart.SetParamers({{"charttype", "6"}}); // the default MA and VOL panes, no file
        CChartPane* pMacd = chart.AddPane(FALSE, FALSE);
        pMacd->m_nWeight = 10;
        pMacd->SetIndicator("MACD");
        chart.m_rcChart = CRect(75, 0, 1150, 760);
        chart.SetGoods(kGoods);
        auto* pDay = dynamic_cast<CNewDayData*>(chart.m_pSeries);
        if (pDay == nullptr)
        {
            state.SkipWithError("no bar series");
            return;
        }
        double dClose = 12;
        KLineBenchServe(pDay, kBars, dClose);
        int nTick = 0;
        benchref::RunBesideAfter(
            state,
            [&]
            {
                if (bNewBar && pDay->m_arrFDay.GetSize() >= kBars + 50)
                    KLineBenchServe(pDay, kBars, dClose);
            },
            [&]
            {
                if (bNewBar)
                {
                    // A new day's first trade: its bar is appended.
                    const int n = static_cast<int>(pDay->m_arrFDay.GetSize());
                    pDay->m_arrFDay.Add(KLineBenchBar(n, dClose));
                    pDay->m_nTotalCount = n + 1;
                }
                else
                {
                    // The newest bar moves, as a push of today's bar does.
                    CFDay& last = pDay->m_arrFDay[kBars - 1];
                    last.m_dClose = dClose + (++nTick % 7) * 0.01;
                    last.m_dHigh = std::max(last.m_dHigh, last.m_dClose);
                    last.m_dVolume += 100;
                }
                ++pDay->m_nUpdateCount;
                pDay->NotifyDataListeners();
            },
            1,
            [&]
            {
                for (CChartPane* pPane : chart.GetPanes())
                {
                    pPane->m_pInd->Change();
                    pPane->CalcInd(chart.m_nValidBegin, chart.m_nValidEnd);
                }
            },
            1);
        const double dPerBar = sizeof(DayBar) + 8.0 + 1.0 + CCalcMLX::kRecordSize;
        state.counters["bytes_per_10k_bars"] =
            dPerBar * chart.GetCapacity() * 10000.0 / std::max(1, chart.GetCount());
    }
    CQNIndClass::GetInstance().RemoveAll();
    DestroyGoodsTable();
}

void BM_PushedBarBesideWholeCalc(benchmark::State& state)
{
    RunKLinePushBench(state, false);
}

void BM_NewBarBesideWholeCalc(benchmark::State& state)
{
    RunKLinePushBench(state, true);
}

void BM_RebuildMarksBesideSortedInserts(benchmark::State& state)
{
    constexpr int kTitles = 2000;
    constexpr int kDividends = 40;
    constexpr int kDays = 1000;
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("klinemarks", {"Dat", "L2Data", "Self"});
    CQNIndClass::GetInstance().RemoveAll();
    chartbench::AddIndicator("MA", "MA5:MA(CLOSE,5);", TRUE);
    chartbench::AddIndicator("VOL", "VOLUME:VOL,VOLSTICK;", FALSE);
    GetGoodsTable()->GetGoods(kGoods, TRUE);
    auto day = [](int i)
    { return 20000101u + static_cast<DWORD>(i / 28) * 100u + static_cast<DWORD>(i % 28); };
    for (int i = 0; i < kDividends; ++i)
    {
        CFHSP record;
        record.m_dwGoodsID = kGoods;
        record.m_dwDate = day(i * (kDays / kDividends));
        record.m_nCash = 1000000;
        AddFHSP(record);
    }
    std::vector<news::CNewsTitle> titles;
    for (int i = 0; i < kTitles; ++i)
    {
        news::CNewsTitle title;
        title.m_nType = 102;
        title.m_strTitle.Format(i % 10 == 0 ? "公布第%d期季度报告及半年报" : "公司动态第%d条", i);
        title.m_nDate = static_cast<int>(day(i % kDays));
        title.m_nTime = 90000 + i;
        title.m_strDateTime.Format("%d %06d", title.m_nDate, title.m_nTime);
        titles.push_back(title);
    }
    {
        CWnd host;
        host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 1200, 800, nullptr, nullptr);
        CBlockKLine chart;
        chart.SetParamers({{"charttype", "0"}});
        chart.CreateBlock(&host, 101);
        chart.SetRect(CRect(0, 0, 1200, 800));
        chart.SetGoods(kGoods);
        chart.AllocBars(kDays);
        for (int i = 0; i < kDays; ++i)
        {
            DayBar bar{};
            bar.dwTime = day(i);
            bar.dOpen = bar.dClose = 10 + 0.001 * i;
            bar.dHigh = bar.dClose + 0.2;
            bar.dLow = bar.dClose - 0.2;
            bar.dVolume = 1000;
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_nBarsShown = 400;
        chart.m_nEndDrawn = kDays;
        chart.ClampWindow();
        chart.UpdateView();
        chart.m_arrNews.RemoveAll();
        for (const news::CNewsTitle& title : titles)
            chart.m_arrNews.Add(title);
        benchref::RunBeside(
            state, [&] { chart.RebuildMarks(); }, 1,
            [&]
            {
                CSortArray<news::CNewsTitle> sorted(0);
                for (const news::CNewsTitle& title : titles)
                    sorted.Add(title);
                benchmark::DoNotOptimize(sorted.GetSize());
            },
            1);
        state.counters["marks"] = static_cast<double>(chart.GetNewsMarks().GetItems().size());
        chart.DestroyWindow();
        host.DestroyWindow();
    }
    CQNIndClass::GetInstance().RemoveAll();
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_PushedBarBesideWholeCalc)->UseManualTime();
BENCHMARK(BM_NewBarBesideWholeCalc)->UseManualTime();
BENCHMARK(BM_RebuildMarksBesideSortedInserts)->UseManualTime();
