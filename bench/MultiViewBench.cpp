// The multi-chart grid at 4 x 6 on a 1920 x 1080 page: one Page Down (24 cells switch goods, and
// their day K-lines, held locally, are painted) beside 24 paints of one chart of a cell's size
// in the same run ("vs_ref" near 1 says a page costs what its paints cost).
// "bytes_all_cells": the layer bitmaps of every cell chart once each has painted (three
// layers a chart, a minute and a K-line chart a cell).
#include "bench/ChartBenchSupport.h"
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockKLine.h"
#include "chartdialogs/multiview/BlockMultiView.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/pages/XContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr int kGoods = 48;
constexpr int kBars = 300;

double LayerBytes(const CBlockChart& chart)
{
    double d = 0;
    for (const CDibMgr* pLayer :
         {&chart.GetStaticLayer(), &chart.GetExtraLayer(), &chart.GetLiveLayer()})
        d += 4.0 * pLayer->GetWidth() * pLayer->GetHeight();
    return d;
}

// Day bars of a goods held in its shared series (the caller keeps the reference).
CNewDayData* HoldBars(CGoods* pGoods, int nExRights, int nSeed)
{
    auto* pDay = dynamic_cast<CNewDayData*>(pGoods->GetData(4, 1, nExRights, 1));
    if (pDay == nullptr)
        return nullptr;
    double dClose = 8 + nSeed % 11;
    for (int i = 0; i < kBars; ++i)
    {
        CFDay bar;
        bar.m_dwTime = 20250101u + static_cast<DWORD>(i / 28) * 100u + static_cast<DWORD>(i % 28);
        bar.m_dOpen = dClose;
        dClose = std::max(2.0, dClose + ((i * 7919 + nSeed) % 13 - 6) * 0.02);
        bar.m_dClose = dClose;
        bar.m_dHigh = std::max(bar.m_dOpen, dClose) + 0.1;
        bar.m_dLow = std::min(bar.m_dOpen, dClose) - 0.1;
        bar.m_dVolume = 1000.0 + (i * 31) % 500;
        bar.m_dAmount = bar.m_dVolume * dClose;
        pDay->m_arrFDay.Add(bar);
    }
    pDay->m_nTotalCount = kBars;
    ++pDay->m_nUpdateCount;
    pDay->NotifyDataListeners();
    return pDay;
}

void BM_PageDownBesideOneChartsPaints(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("multiview", {"Dat", "L2Data", "Self"});
    CQNIndClass::GetInstance().RemoveAll();
    chartbench::AddIndicator("MA", "MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);", TRUE);
    chartbench::AddIndicator("VOL", "VOLUME:VOL,VOLSTICK;MA5:MA(VOL,5);MA10:MA(VOL,10);", FALSE);
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nMultiRow = 4;
    info.m_nMultiCol = 6;
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_USER;
    group.m_strName = "bench";
    for (int i = 0; i < kGoods; ++i)
        group.m_arrGoods.Add(GetGoodsTable()->GetGoods(600000 + static_cast<DWORD>(i), TRUE));
    {
        CWnd host;
        host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr,
                      nullptr);
        CXContext context;
        // The page's two bars take 60 pixels of the 1080.
        const CRect rcGrid(0, 0, 1920, 1020);
        CBlockMultiView grid;
        grid.SetContext(&context);
        grid.SetRect(rcGrid);
        grid.CreateBlock(&host, 1);
        grid.SetRect(rcGrid);
        grid.SetVisible(TRUE);
        grid.SetPeriod(4, 1);
        const int nExRights =
            grid.GetKLineCells().empty() ? 0 : grid.GetKLineCells()[0]->m_byExRights;
        std::vector<CData*> held;
        for (int i = 0; i < kGoods; ++i)
            if (CNewDayData* p = HoldBars(group.GetGoodsAt(i), nExRights, i))
                held.push_back(p);
        grid.SetGroup(group);

        const CRect rcCell = CBlockMultiView::CellRects(rcGrid, 4, 6)[0];
        CBlockKLine one;
        one.SetContext(&context);
        one.SetDataType(4, 1);
        one.SetParamers({{"charttype", "2"}, {"showzoombtn", "false"}, {"showdatetime", "true"}});
        one.CreateBlock(&host, 2);
        one.SetVisible(TRUE);
        one.SetRect(rcCell);
        one.SetGoods(600000);

        auto paintCells = [&]
        {
            for (CBlockKLine* pCell : grid.GetKLineCells())
                pCell->UpdateWindow();
        };
        paintCells();
        benchref::RunBeside(
            state,
            [&]
            {
                grid.HandleKeyDown(VK_NEXT, 1, 0);
                paintCells();
            },
            1,
            [&]
            {
                for (int i = 0; i < 24; ++i)
                {
                    one.Invalidate(FALSE);
                    one.UpdateWindow();
                }
            },
            1);
        // Every cell once shown in both modes: the layers each keeps.
        grid.SetPeriod(2, 0);
        for (CBlockDynamic* pCell : grid.GetMinuteCells())
            pCell->UpdateWindow();
        double dBytes = 0;
        for (CBlockDynamic* pCell : grid.GetMinuteCells())
            dBytes += LayerBytes(*pCell);
        for (CBlockKLine* pCell : grid.GetKLineCells())
            dBytes += LayerBytes(*pCell);
        state.counters["bytes_all_cells"] = dBytes;
        grid.DestroyWindow();
        one.DestroyWindow();
        for (CData* p : held)
            p->CancelAndRelease();
        host.DestroyWindow();
    }
    CQNIndClass::GetInstance().RemoveAll();
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_PageDownBesideOneChartsPaints)->UseManualTime();
