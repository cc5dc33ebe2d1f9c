// The chart block's layers at 1200 x 800: one cross-hair move (the live layer rebuilt from the
// panes' layer and copied to the window) beside a full paint of all three layers of the same
// chart in the same run ("vs_ref" is how many moves fit into one full paint's time), and the
// bytes the three layers take.
#include "bench/ChartBenchSupport.h"
#include "bench/Reference.h"
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kW = 1200;
constexpr int kH = 800;
constexpr int kBars = 400;

using chartbench::AddIndicator;
using chartbench::BenchChart;

void BM_CrossHairMoveBesideFullPaint(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    CQNIndClass::GetInstance().RemoveAll();
    AddIndicator("MAB", "MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);", TRUE);
    AddIndicator("VOLB", "VOLUME:VOL,VOLSTICK;MA5:MA(VOL,5);", FALSE);
    GetGoodsTable()->GetGoods(600000, TRUE);
    {
        CWnd host;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr);
        BenchChart chart;
        chart.SetParamers({{"leftaxelablewidth", "75"}, {"rightaxelablewidth", "50"}});
        chart.m_nDataType = 4;
        chart.m_nPeriod = 1;
        chart.AllocBars(kBars);
        double dClose = 12;
        for (int i = 0; i < kBars; ++i)
        {
            DayBar bar{};
            bar.dwTime = 20200101u + static_cast<uint32_t>(i % 28) + (i / 28) * 100u;
            bar.dOpen = dClose;
            dClose = std::max(2.0, dClose + ((i * 7919) % 13 - 6) * 0.02 + 0.05 * std::sin(i));
            bar.dClose = dClose;
            bar.dHigh = std::max(bar.dOpen, dClose) + 0.1;
            bar.dLow = std::min(bar.dOpen, dClose) - 0.1;
            bar.dVolume = 1000.0 + (i * 31) % 500;
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_nBarsShown = kBars;
        chartbench::ShowWithPanes(chart, &host, {"MAB", "VOLB"}, kBars, CRect(0, 0, kW, kH));
        CClientDC dc(&chart);
        chart.Draw(&dc);
        int nBar = 0;
        benchref::RunBeside(
            state,
            [&]
            {
                nBar = (nBar + 7) % kBars;
                chart.m_nCrossBar = nBar;
                chart.ShowCrossHair(true, chart.IndexToX(nBar), 100 + nBar % 300);
            },
            1, [&] { chart.Draw(&dc); }, 1);
        state.counters["layer_bytes"] = static_cast<double>(
            3.0 * chart.GetStaticLayer().GetWidth() * chart.GetStaticLayer().GetHeight() * 4);
        chart.DestroyWindow();
        host.DestroyWindow();
    }
    CQNIndClass::GetInstance().RemoveAll();
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_CrossHairMoveBesideFullPaint)->UseManualTime();
