// What a cross-hair move redraws besides the lines, and what a chart's marks cost:
// - the titles of four panes (MA, VOL, MACD and KDJ legends) drawn into the live layer beside
//   one copy of the live layer from the layer under it, in the same run ("vs_ref" is how many
//   title rounds fit into one copy's time);
// - the layout and paint of 2,000 information-mine marks beside 2,000 bar lookups by time.
#include "bench/ChartBenchSupport.h"
#include "bench/Reference.h"
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/overlays/OverlayItem.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kW = 1200;
constexpr int kH = 800;
constexpr int kBars = 2400;

using chartbench::BenchChart;

void SelectSkin()
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
}

// Day bars of a wandering price, one a calendar day from 2015 on (times stay increasing).
void FillBars(BenchChart& chart, int nBars)
{
    chart.m_nDataType = 4;
    chart.m_nPeriod = 1;
    chart.AllocBars(nBars);
    double dClose = 12;
    for (int i = 0; i < nBars; ++i)
    {
        DayBar bar{};
        bar.dwTime =
            20150101u + static_cast<uint32_t>(i % 28) + (i / 28 % 12) * 100u + (i / 336) * 10000u;
        bar.dOpen = dClose;
        dClose = std::max(2.0, dClose + ((i * 7919) % 13 - 6) * 0.02 + 0.05 * std::sin(i));
        bar.dClose = dClose;
        bar.dHigh = std::max(bar.dOpen, dClose) + 0.1;
        bar.dLow = std::min(bar.dOpen, dClose) - 0.1;
        bar.dVolume = 1000.0 + (i * 31) % 500;
        chartbars::WriteDayBar(chart.GetBars(), i, bar);
    }
    chart.m_nBarsShown = std::min(nBars, 400);
    chart.m_nFirstDrawn = nBars - chart.m_nBarsShown;
    chart.m_nEndDrawn = nBars;
}

void BM_PaneTitlesBesideLiveLayerCopy(benchmark::State& state)
{
    SelectSkin();
    CQNIndClass::GetInstance().RemoveAll();
    // The legends of a price pane and three indicator panes, with their parameters.
    const char* const defs[4][3] = {
        {"MA", "MA1:MA(CLOSE,M1);MA2:MA(CLOSE,M2);MA3:MA(CLOSE,M3);MA4:MA(CLOSE,M4);",
         "M1,1,250,5;M2,1,250,10;M3,1,250,20;M4,1,250,60"},
        {"VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOL,M1);MA2:MA(VOL,M2);", "M1,1,250,5;M2,1,250,10"},
        {"MACD",
         "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
         "SHORT,2,200,12;LONG,2,200,26;MID,2,200,9"},
        {"KDJ",
         "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);"
         "J:3*K-2*D;",
         "N,1,100,9;M1,2,40,3;M2,2,40,3"}};
    for (int i = 0; i < 4; ++i)
    {
        CQNInd ind;
        ind.m_Group = CQNIndGroup(1, "bench");
        ind.m_strName = defs[i][0];
        ind.m_strExp = defs[i][0];
        ind.m_strFormula = defs[i][1];
        ind.m_strParam = defs[i][2];
        ind.m_bMainChart = i == 0;
        CQNIndClass::GetInstance().m_arrInd.Add(ind);
    }
    GetGoodsTable()->GetGoods(600000, TRUE);
    {
        CWnd host;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr);
        BenchChart chart;
        chart.SetParamers({{"leftaxelablewidth", "75"}, {"rightaxelablewidth", "50"}});
        FillBars(chart, 400);
        chartbench::ShowWithPanes(chart, &host, {"MA", "VOL", "MACD", "KDJ"}, 400,
                                  CRect(0, 0, kW, kH));
        CClientDC dc(&chart);
        chart.Draw(&dc);
        CDibMgr live;
        live.Create(static_cast<HDC>(nullptr), kW, kH);
        CDC* pLive = CDC::FromHandle(live.GetSafeHdc());
        int nBar = 0;
        benchref::RunBeside(
            state,
            [&]
            {
                nBar = (nBar + 7) % 400;
                chart.DrawPaneTitles(pLive, nBar);
            },
            1, [&] { live.CopyFrom(chart.GetExtraLayer()); }, 1);
        chart.DestroyWindow();
        host.DestroyWindow();
    }
    CQNIndClass::GetInstance().RemoveAll();
    DestroyGoodsTable();
}

void BM_MineMarksBesideBarLookups(benchmark::State& state)
{
    SelectSkin();
    BenchChart chart;
    FillBars(chart, kBars);
    chart.m_rcChart.SetRect(0, 0, kW, kH);
    CChartPane* pPane = chart.AddPane(TRUE, FALSE);
    pPane->SetLabelWidths(0, 0);
    pPane->SetRect(0, 0, kW, kH);
    pPane->m_axePrice.m_dMax = 40;
    pPane->m_axePrice.m_dMin = 0;
    COverlayItemManager manager;
    manager.SetChart(&chart);
    // One mine a bar, times spread over the whole buffer, so most fall left of the drawn bars.
    std::vector<MINUTEKEY> times;
    for (int i = 0; i < 2000; ++i)
        times.push_back(chart.GetTime(i * kBars / 2000));
    for (MINUTEKEY t : times)
        manager.CreateItem(t, OVERLAY_MINE);
    CDibMgr dib;
    dib.Create(static_cast<HDC>(nullptr), kW, kH);
    CDC* pDC = CDC::FromHandle(dib.GetSafeHdc());
    const CRect rcPlot(0, 0, kW, kH);
    int nFound = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            manager.Layout(rcPlot);
            manager.Draw(pDC);
        },
        1,
        [&]
        {
            for (MINUTEKEY t : times)
                nFound += chart.FindBarByTime(t);
            benchmark::DoNotOptimize(nFound);
        },
        1);
    manager.Clear();
}

} // namespace

BENCHMARK(BM_PaneTitlesBesideLiveLayerCopy)->UseManualTime();
BENCHMARK(BM_MineMarksBesideBarLookups)->UseManualTime();
