// The four diagnosis blocks of a chart page's side column painted for one stock (summary,
// fundamentals panel, basic financials, rating sample), beside filling the same area with a
// peak gradient: they repaint on the chart page's main road, with every value update.
#include "bench/Reference.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/side/BlockDoctorCompare.h"
#include "diagnosis/side/BlockJBMCompare.h"
#include "diagnosis/side/BlockJBMX2.h"
#include "diagnosis/side/BlockZGZPSample.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

namespace
{

// Paints four real block windows into a memory bitmap and compares that with plain gradient fills
// of the same sizes. Skin, stock data and windows are set up first, in that order, since the
// blocks take their look and their values from global stores. The blocks are stacked in a host
// window, given the stock and then drawn by direct Draw calls instead of through paint messages.
// After the runs two layout rectangles show whether the stock was really painted.
constexpr DWORD kShare = 600000;
constexpr int kWidth = 300;
// In the order of the blocks array below. The last must stay the largest, because the shared
// bitmap is made with kHeights[3].
constexpr int kHeights[4] = {190, 168, 140, 260};

void BM_SideBlocksPainted(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    // The colours and fonts are loaded after the template is chosen, as they come from the current
    // skin.
    LoadSkinColors();
    LoadSkinFonts();
    CGoods* pGoods = GetGoodsTable()->GetGoods(kShare, TRUE);
    pGoods->m_dwCategory = 0x2;
    for (int k = 0; k < 8; ++k)
        pGoods->m_pdScore[k] = 3.5 + k;
    // The value is above 2,147,483,647 and needs a 64-bit item.
    pGoods->m_jbm.m_pxItems[0] = 2345678901LL;
    pGoods->m_jbm.m_pxItems[26] = -56789012;
    pGoods->m_jbm.m_pxItems[36] = 123456;

    int nTotal = 0;
    for (int h : kHeights)
        nTotal += h;
    CWnd host;
    host.CreateEx(0, nullptr, "side blocks bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, nTotal,
                  nullptr, nullptr);
    CBlockDoctorCompare summary(nullptr, nullptr);
    CBlockJBM_X2 panel(nullptr, nullptr);
    CBlockJBMCompare basics(nullptr, nullptr);
    CBlockZGZPSample sample(nullptr, nullptr);
    CBlockWnd* blocks[4] = {&summary, &panel, &basics, &sample};
    int y = 0;
    for (int i = 0; i < 4; ++i)
    {
        blocks[i]->CreateBlock(&host, 10 + i);
        // The tops come to 0, 190, 358 and 498, and the last block ends at 758, the height of the
        // host.
        blocks[i]->SetRect(CRect(0, y, kWidth, y + kHeights[i]));
        blocks[i]->SetGoods(kShare);
        y += kHeights[i];
    }
    panel.ShowDocument(
        R"({"root":[{"XData":[{"data":[{"TYPE":"主营收入增长率","Value":"0.2"},)"
        R"({"TYPE":"每股现金流","Value":"0.75"},{"TYPE":"净利润增长率","Value":"0.1234"}]}]}]})",
        kShare);
    summary.RefreshNetBuy();

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    {
        // A new memory DC holds a monochrome bitmap, so the colour bitmap has to be made from the
        // screen's DC. Detach hands the handle back for ReleaseDC; otherwise the CDC destructor
        // would delete a DC that was only borrowed.
        CDC screen;
        screen.Attach(::GetDC(nullptr));
        bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeights[3]);
        ::ReleaseDC(nullptr, screen.Detach());
    }
    CBitmap* pOld = dc.SelectObject(&bitmap);
    const COLORREF clrEdge = CResourceManager::getInstance()->GetAppColor("color_ex1");
    const COLORREF clrHigh = CResourceManager::getInstance()->GetAppColor("color_ex2");
    benchref::RunBeside(
        state,
        [&]
        {
            for (CBlockWnd* pBlock : blocks)
                pBlock->Draw(&dc);
        },
        1,
        [&]
        {
            // Together the fills cover 300 x 758 pixels, the area of the four blocks.
            for (int h : kHeights)
                FillPeakGradient(clrHigh, CRect(0, 0, kWidth, h), clrEdge, &dc);
        },
        1);
    if (summary.GetScoreRect().IsRectEmpty() || panel.GetGroupLabel(2).IsRectEmpty())
        state.SkipWithError("the blocks did not paint the stock");
    // The bitmap is destroyed before dc, being declared later, and must not be selected by then.
    dc.SelectObject(pOld);
    for (CBlockWnd* pBlock : blocks)
        pBlock->DestroyWindow();
    host.DestroyWindow();
    // Last, when the block windows that were given the stock are gone.
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_SideBlocksPainted)->Unit(benchmark::kMicrosecond)->UseManualTime();
