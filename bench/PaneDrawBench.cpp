// Painting a 1200 x 800 chart into a memory DC: a price pane with candles, four moving averages
// and the Bollinger lines, a VOL pane and a MACD pane, each with background, frame and content;
// beside one BitBlt of the same size in the same run. Once with 300 bars shown, once with 3,000.
#include "bench/ChartBenchSupport.h"
#include "bench/Reference.h"
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kW = 1200;
constexpr int kH = 800;

using chartbench::AddIndicator;
using chartbench::BenchChart;

// Builds the indicators, the bars and three stacked panes once, then times only the drawing of the
// panes against the BitBlt. nShown sets how many bars are drawn.
void PaintChart(benchmark::State& state, int nShown)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    CQNIndClass::GetInstance().RemoveAll();
    // UB and LB use MA20, so it has to be defined before them. This indicator goes to the first
    // pane, the only one added with TRUE, and is likewise the only one registered with TRUE.
    AddIndicator("MAB",
                 "MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);MA60:MA(CLOSE,60);"
                 "UB:MA20+2*STD(CLOSE,20);LB:MA20-2*STD(CLOSE,20);",
                 TRUE);
    AddIndicator("VOLB", "VOLUME:VOL,VOLSTICK;MA5:MA(VOL,5);MA10:MA(VOL,10);", FALSE);
    AddIndicator("MACDB",
                 "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;",
                 FALSE);
    GetGoodsTable()->GetGoods(600000, TRUE);
    {
        BenchChart chart;
        chart.m_dwGoodsID = 600000;
        chart.m_nDataType = 4;
        chart.m_nPeriod = 1;
        // The 100 extra bars lie before the drawn range, so even MA60 has its full 60 bars at the
        // first bar shown.
        const int nBars = nShown + 100;
        chart.AllocBars(nBars);
        double dClose = 12;
        for (int i = 0; i < nBars; ++i)
        {
            DayBar bar{};
            bar.dwTime = 20000101u + static_cast<uint32_t>(i);
            // Taken before dClose moves on, so each bar opens at the close of the one before.
            bar.dOpen = dClose;
            // A repeatable walk without a random generator: the remainder term gives -0.12 to 0.12
            // and the sine at most 0.05 either way. Bar 0 closes at 12 - 0.12 = 11.88. The floor
            // of 2.0 keeps prices positive.
            dClose =
                std::max(2.0, dClose + ((i * 7919) % 13 - 6) * 0.02 + 0.05 * std::sin(i / 7.0));
            bar.dClose = dClose;
            // High and low reach 0.1 past the body, so a bar has a range even when open and close
            // are equal.
            bar.dHigh = std::max(bar.dOpen, dClose) + 0.1;
            bar.dLow = std::min(bar.dOpen, dClose) - 0.1;
            bar.dVolume = 1000.0 + (i * 31) % 500;
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        // The drawn range is half open: with 300 shown of 400 bars it runs from 100 up to, but not
        // including, 400.
        chart.m_nFirstDrawn = nBars - nShown;
        chart.m_nEndDrawn = nBars;
        chart.m_nBarsShown = nShown;
        chart.m_bShowMA = 1;
        chart.m_bShowMaxMin = 1;
        // The margins of 75 and 50 are the label widths each pane is given below; the two have to
        // agree.
        chart.m_rcChart.SetRect(75, 0, kW - 50, kH);
        const char* const names[] = {"MAB", "VOLB", "MACDB"};
        // Four edges for three panes: pane k spans tops[k] to tops[k + 1], which makes heights of
        // 400, 200 and 200.
        const int tops[] = {0, 400, 600, 800};
        std::vector<CChartPane*> panes;
        for (int k = 0; k < 3; ++k)
        {
            CChartPane* pPane = chart.AddPane(k == 0, FALSE);
            pPane->SetLabelWidths(75, 50);
            pPane->SetRect(0, tops[k], kW, tops[k + 1]);
            pPane->SetIndicator(names[k]);
            // SetIndicator comes first because m_pInd is used here, and the storage is sized to
            // the chart's capacity before CalcInd runs. Calculating here keeps the formulas out of
            // the timed drawing.
            pPane->m_pInd->Alloc(chart.GetCapacity());
            pPane->CalcInd(0, nBars);
            panes.push_back(pPane);
        }
        CImage target;
        CImage source;
        target.Create(kW, kH, 32);
        source.Create(kW, kH, 32);
        // FromHandle only wraps the DC that the image hands out; the image keeps it until the
        // matching ReleaseDC after the timing.
        CDC* pDC = CDC::FromHandle(target.GetDC());
        CDC* pSource = CDC::FromHandle(source.GetDC());
        benchref::RunBeside(
            state,
            [&]
            {
                for (CChartPane* pPane : panes)
                {
                    // The background has to come before Paint, or it would cover the content.
                    // Every run draws over the same target.
                    pPane->DrawBackground(pDC);
                    pPane->Paint(pDC);
                }
            },
            1, [&] { pDC->BitBlt(0, 0, kW, kH, pSource, 0, 0, SRCCOPY); }, 1);
        source.ReleaseDC();
        target.ReleaseDC();
    }
    CQNIndClass::GetInstance().RemoveAll();
    // After the panes: their indicators hold the goods.
    DestroyGoodsTable();
}

void BM_PaintChart300Bars(benchmark::State& state)
{
    PaintChart(state, 300);
}

// The chart area is 1200 - 50 - 75 = 1075 pixels wide, so 300 bars have about 3.6 pixels each,
// while 3,000 bars put nearly three on every pixel column.
void BM_PaintChart3000Bars(benchmark::State& state)
{
    PaintChart(state, 3000);
}

} // namespace

BENCHMARK(BM_PaintChart300Bars)->UseManualTime();
BENCHMARK(BM_PaintChart3000Bars)->UseManualTime();
