// A 600-pixel price axis drawing its labels, unit box, grid rows and reference line, and the
// multi-line tip sizing and placing itself for 20 lines; each beside the same texts drawn with
// plain DrawText in the same run.
#include "bench/Reference.h"
#include "chart/blocks/TipMulti.h"
#include "chart/pane/Axe.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Each benchmark builds its window and data once, then hands RunBeside two lambdas: the real
// drawing and a plain DrawText loop over the same texts. The axis texts come from recording one
// real DrawLabels pass, while the tip's are read straight from its line array. The skin is loaded
// first in both, because the reference loops look up their fonts in the resource manager.
void UseProgramSkin()
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
}

// The texts the axis drew and where, recorded from one run.
struct DrawnText
{
    CString text;
    CRect rc;
};
// Draws the labels once with recording on and keeps just the DrawText calls, so lines and other
// output are left out of the reference. The inner scope releases the DC before the recording is
// read.
std::vector<DrawnText> RecordAxisTexts(CAxeY& axe, CWnd& host)
{
    pelvar::StartDrawRecording(host.GetSafeHwnd());
    {
        CClientDC dc(&host);
        axe.DrawLabels(&dc);
    }
    std::vector<DrawnText> texts;
    for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(host.GetSafeHwnd()))
        if (c.op == "DrawText")
            texts.push_back({CString(c.text.c_str()), CRect(c.rect)});
    pelvar::StopDrawRecording(host.GetSafeHwnd());
    return texts;
}

void BM_PriceAxisLabels(benchmark::State& state)
{
    UseProgramSkin();
    GetGoodsTable()->GetGoods(600000, TRUE);
    CBlockWnd chart;
    chart.m_dwGoodsID = 600000;
    CWnd host;
    host.CreateEx(0, nullptr, "axis bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 640, nullptr,
                  nullptr);
    CAxeY axe(TRUE, FALSE);
    axe.m_pChart = &chart;
    axe.m_nLeftLabelWidth = 70;
    axe.SetRect(CRect(0, 20, 760, 620));
    axe.m_dMax = 11.2;
    axe.m_dMin = 9.1;
    axe.m_dRefValue = 10;
    axe.m_nDecimals = 2;
    axe.CalcGridStep();
    // Recorded before timing starts, so the cost of recording stays out of both measurements.
    const std::vector<DrawnText> texts = RecordAxisTexts(axe, host);
    CClientDC dc(&host);
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("smallint");
    benchref::RunBeside(
        state, [&] { axe.DrawLabels(&dc); }, 1,
        [&]
        {
            // With no font found, the DC keeps its current one and pOld stays null, which also
            // skips the restore below.
            CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
            for (const DrawnText& t : texts)
            {
                // DrawText takes a writable rectangle, so a copy protects the recorded one for
                // later passes.
                CRect rc(t.rc);
                dc.DrawText(t.text, &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            }
            if (pOld)
                dc.SelectObject(pOld);
        },
        1);
    // Zero here would mean that the reference had nothing to draw.
    state.counters["labels"] = static_cast<double>(texts.size());
    host.DestroyWindow();
    DestroyGoodsTable();
}

void BM_TipPopupTwentyLines(benchmark::State& state)
{
    UseProgramSkin();
    CWnd host;
    host.CreateEx(0, nullptr, "tip bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr);
    CTipMulti tip;
    tip.Create(&host);
    for (int i = 0; i < 20; ++i)
    {
        CString str;
        str.Format("苇汀商报：第%d条资讯标题，市场今日成交放大", i + 1);
        tip.m_arLines.Add(str);
    }
    tip.m_nAnchorX = 200;
    tip.m_nAnchorY = 100;
    CClientDC dc(&host);
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext");
    benchref::RunBeside(
        state,
        [&]
        {
            tip.Popup();
            // Handles a pending paint at once, so that painting falls inside the timed run and not
            // after it.
            tip.UpdateWindow();
        },
        1,
        [&]
        {
            CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
            for (INT_PTR i = 0; i < tip.m_arLines.GetSize(); ++i)
            {
                CRect rc(10, 10 + 16 * static_cast<int>(i), 400, 26 + 16 * static_cast<int>(i));
                dc.DrawText(tip.m_arLines[i], &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            if (pOld)
                dc.SelectObject(pOld);
        },
        1);
    tip.DestroyWindow();
    host.DestroyWindow();
}

} // namespace

// Manual time makes the library report the time set on the state, not its own clock around the
// loop.
BENCHMARK(BM_PriceAxisLabels)->UseManualTime();
BENCHMARK(BM_TipPopupTwentyLines)->UseManualTime();
