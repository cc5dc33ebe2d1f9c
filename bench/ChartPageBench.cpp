// Page Down on the chart page (the shipped layout at 1200 x 800, the day K-line shown) to the
// next goods of the group, whose day bars are held locally: from the key to the painted chart,
// beside one full paint of the same K-line in the same run ("vs_ref" is how many goods switches
// fit into one full paint's time).
#include "bench/ChartBenchSupport.h"
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "chart/ChartSeam.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pages/PageChart.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace
{

// Fills four goods' day series with 1,000 synthetic bars, builds a chart page over a group of
// those goods, and times Page Down together with the repaint it causes. HoldDayBars supplies one
// series reference per goods, and the benchmark keeps them until the page is gone. Registration
// and indicator setup come before the page is created, and the goods table is destroyed last,
// after the references are released.
constexpr int kW = 1200;
constexpr int kH = 800;
constexpr int kBars = 1000;
const DWORD kGoods[] = {600000, 600004, 600006, 600008};

// The goods' day series with bars, held (one reference each) for the run.
CData* HoldDayBars(DWORD dwGoodsID, int nSeed)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, TRUE);
    // The 4 and 1 are the same values the page later gets as "datatype" and "period", so the chart
    // looks up the series filled here. The caller owns the result and must cope with null.
    CData* pData = pGoods->GetData(4, 1, 0, 1);
    auto* pDay = dynamic_cast<CNewDayData*>(pData);
    if (pDay == nullptr)
        return pData;
    double dClose = 10 + nSeed;
    for (int i = 0; i < kBars; ++i)
    {
        CFDay bar;
        // Dates only need to rise, not to be real: bar 27 is 20200128 and bar 28 is 20200201, but
        // bar 336 is 20201301, a thirteenth month.
        bar.m_dwTime = 20200101u + static_cast<DWORD>(i / 28) * 100u + static_cast<DWORD>(i % 28);
        bar.m_dOpen = dClose;
        // The integer part moves the price by -0.12 to +0.12 and the sine by up to 0.05 more, with
        // a floor of 2.0. The seed shifts the remainder, so the four goods have different curves.
        dClose = std::max(2.0, dClose + ((i * 7919 + nSeed) % 13 - 6) * 0.02 + 0.05 * std::sin(i));
        bar.m_dClose = dClose;
        bar.m_dHigh = std::max(bar.m_dOpen, dClose) + 0.1;
        bar.m_dLow = std::min(bar.m_dOpen, dClose) - 0.1;
        bar.m_dVolume = 1000.0 + (i * 31) % 500;
        bar.m_dAmount = bar.m_dVolume * dClose;
        pDay->m_arrFDay.Add(bar);
    }
    pDay->m_nTotalCount = kBars;
    ++pDay->m_nUpdateCount;
    return pData;
}

void BM_PageDownBesideFullPaint(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("chartpage", {"Dat", "L2Data", "Self", "Config"});
    // The page layout is read from the config folder, so the source files must be there before
    // CreatePage. copy_file accepts regular files only and throws on a subfolder.
    for (const auto& entry : std::filesystem::directory_iterator(PELVAR_SOURCE_DIR "data/Config"))
        std::filesystem::copy_file(
            entry.path(), std::filesystem::path(folder.File("Config")) / entry.path().filename(),
            std::filesystem::copy_options::overwrite_existing);
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    // Copies taken before the register calls, so that assigning them back at the end leaves later
    // benchmarks in this process with the earlier state.
    const ShellSeams savedSeams = GetShellSeams();
    const PageRegistry savedPages = GetPageRegistry();
    RegisterQuoteBlocks();
    RegisterChartLibrary();
    CQNIndClass::GetInstance().RemoveAll();
    chartbench::AddIndicator("MA", "MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);", TRUE);
    chartbench::AddIndicator("VOL", "VOLUME:VOL,VOLSTICK;MA5:MA(VOL,5);", FALSE);
    std::vector<CData*> held;
    int nSeed = 0;
    for (DWORD id : kGoods)
        held.push_back(HoldDayBars(id, ++nSeed));
    {
        // This inner scope ends before the held series are released, so the page, its factory and
        // the context are destroyed while the goods still exist.
        CXContext context;
        for (DWORD id : kGoods)
            context.m_group.AddGoods(GetGoodsTable()->GetGoods(id, FALSE));
        context.m_dwExRights = 0;
        CWnd host;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr);
        CXPageFactory factory(&host);
        CPageChart page;
        page.Attach(nullptr, &context, &factory, "page_chart");
        page.CreatePage(&host, GetConfigPath() + "page_chart.xml");
        page.SetRect(CRect(0, 0, kW, kH));
        page.ShowWindow(SW_SHOW);
        page.OnChangeSkin();
        // Starts on the first goods of the group, which leaves a next one for Page Down.
        page.SetParams({{"goodsid", "600000"}, {"datatype", "4"}, {"period", "1"}});
        auto* pKLine = dynamic_cast<CBlockKLine*>(page.GetBlockByName("main_kline"));
        // A chart without exactly the held bars would time something else, so the run is reported
        // as an error.
        if (pKLine == nullptr || pKLine->GetCount() != kBars)
        {
            state.SkipWithError("no K-line with the held bars");
            return;
        }
        CClientDC dc(pKLine);
        benchref::RunBeside(
            state,
            [&]
            {
                // The key only has to leave the chart invalid; UpdateWindow then sends the pending
                // WM_PAINT at once, which keeps the painting inside the timed step.
                page.HandleKeyUp(VK_NEXT, 1, 0);
                ::UpdateWindow(pKLine->GetSafeHwnd());
            },
            1, [&] { pKLine->Draw(&dc); }, 1);
        page.DestroyWindow();
        host.DestroyWindow();
    }
    // HoldDayBars passes on whatever GetData returned, so an entry can be null.
    for (CData* pData : held)
        if (pData != nullptr)
            pData->Release();
    CQNIndClass::GetInstance().RemoveAll();
    GetShellSeams() = savedSeams;
    GetPageRegistry() = savedPages;
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_PageDownBesideFullPaint)->UseManualTime();
