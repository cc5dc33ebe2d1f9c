// The fundamental tabs' bar graph: range and step of twelve days of capital flows, then the
// paint of the twelve-column graph (frame, grid, bars, labels), beside the same area filled
// with the bars' gradient alone.
#include "bench/Reference.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "diagnosis/fundamental/StockDotGraph.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

namespace
{

// Measures recomputing the range and step of a capital-flow graph and painting it, against a
// single gradient fill of its plot rectangle. The flows, title and rectangles are set once before
// timing; each pass then runs range, step and paint in that order on an off-screen bitmap. The
// step left by the last pass is reported as a counter and must be positive for the run to count.
void BM_DotGraphComputedAndPainted(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();

    CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> flows;
    // Every third day is negative, from the first one on, and the amounts grow, so the bars lie on
    // both sides of zero: -1234.5, 2211.5, 3188.5, -4165.5 and so on. The dates run from 20240714
    // to 20240725 and stay within one month.
    for (int i = 0; i < 12; ++i)
        flows.Add(CMajorCapitalInOut{static_cast<DWORD>(20240714 + i),
                                     (i % 3 ? 1.0 : -1.0) * (1234.5 + 977.0 * i)});
    CStockDotGraph graph(CStockDotGraph::MODE_CAPITAL, nullptr);
    graph.m_rcPlot.SetRect(60, 30, 395, 140);
    graph.m_rcTitle.SetRect(60, 10, 140, 30);
    graph.SetTitle("主力资金");
    graph.SetCapitalFlows(flows);

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    {
        // A bitmap compatible with the fresh memory DC would be monochrome, so the screen's DC is
        // borrowed for its colour format.
        CDC screen;
        screen.Attach(::GetDC(nullptr));
        bitmap.CreateCompatibleBitmap(&screen, 420, 170);
        ::ReleaseDC(nullptr, screen.Detach());
    }
    CBitmap* pOld = dc.SelectObject(&bitmap);
    const COLORREF clrEdge = CResourceManager::getInstance()->GetAppColor("color_ex1");
    const COLORREF clrHigh = CResourceManager::getInstance()->GetAppColor("color_ex2");
    benchref::RunBeside(
        state,
        [&]
        {
            graph.CalcRange();
            graph.CalcStep();
            graph.Draw(&dc);
        },
        1, [&] { FillPeakGradient(clrHigh, graph.m_rcPlot, clrEdge, &dc); }, 1);
    state.counters["step"] = graph.GetStep();
    if (graph.GetStep() <= 0)
        state.SkipWithError("the graph has no step");
    dc.SelectObject(pOld);
}

} // namespace

BENCHMARK(BM_DotGraphComputedAndPainted)->Unit(benchmark::kMicrosecond)->UseManualTime();
