// The stock doctor's three ranking lists: each list reads its rows from the home-list document
// of the test market, lays them out and paints them, beside one text control painting the same
// number of rows.
#include "bench/Reference.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/blocks/BlockDoctorHome.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "ui/controls/BlockTextCtrl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// Measures how long the ranking lists take to parse, lay out and paint their rows, against one
// text control painting as many lines. A generated market fills the goods table and supplies the
// document text once, before timing starts, so neither the service nor the server is part of the
// measured work. Both sides draw into the same off-screen bitmap. The row count of the last pass
// decides whether the result is valid, and the windows are torn down before the goods table.
void BM_HomeListsLoadedAndPainted(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    const testkit::Market market(5, 20261216);
    for (const testkit::MarketGoods& g : market.Goods())
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, TRUE);
        pGoods->m_dwCategory = g.category;
        // The copy is bounded by the size of the name field, so a longer market name is cut
        // instead of running into the next member.
        std::memcpy(pGoods->m_szName, g.name.data(),
                    std::min(g.name.size(), sizeof(pGoods->m_szName)));
    }
    testkit::QuoteServer server;
    const testkit::DoctorService doctor(server, market);
    const CString strDocument =
        doctor.DocumentText(testkit::DoctorService::kHomeListsKey, 90000).c_str();

    CWnd host;
    host.CreateEx(0, nullptr, "doctor home bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 240, nullptr,
                  nullptr);
    std::unique_ptr<CBlockDoctorGrid> lists[CBlockDoctorGrid::kKindCount];
    for (int i = 0; i < CBlockDoctorGrid::kKindCount; ++i)
    {
        lists[i] = std::make_unique<CBlockDoctorGrid>();
        lists[i]->CreateList(&host, i);
        // The lists stand side by side with 20 pixels between them: x = 0, 260, 520, each 240
        // wide.
        lists[i]->MoveWindow(i * 260, 0, 240, 217, FALSE);
    }
    CBlockTextCtrl text;
    text.Create(&host);
    text.MoveWindow(0, 0, 240, 217, FALSE);
    CString strLines;
    for (int i = 0; i < CBlockDoctorGrid::kKindCount * CBlockDoctorGrid::kMaxRowsPerGroup; ++i)
        strLines += "股票名称  +1.2%  55~69\n";

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    {
        // The bitmap is made from the screen's DC because a new memory DC holds a monochrome
        // bitmap, and one compatible with it would have no colours. Detach hands the handle back
        // for ReleaseDC, so the wrapper does not delete it.
        CDC screen;
        screen.Attach(::GetDC(nullptr));
        bitmap.CreateCompatibleBitmap(&screen, 800, 240);
        ::ReleaseDC(nullptr, screen.Detach());
    }
    CBitmap* pOld = dc.SelectObject(&bitmap);
    int nRows = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            // Reset on each pass, so the count after the run is that of one pass and not a sum
            // over all of them.
            nRows = 0;
            for (auto& pList : lists)
            {
                pList->LoadRows(strDocument);
                pList->LayoutRows();
                pList->Draw(&dc);
                nRows += pList->GetRowCount();
            }
        },
        1,
        [&]
        {
            text.SetText(strLines, GetSkinFont("smalltext"), 0, 0, TRUE);
            text.Draw(&dc);
        },
        1);
    state.counters["rows"] = nRows;
    if (nRows != CBlockDoctorGrid::kKindCount * CBlockDoctorGrid::kMaxRowsPerGroup)
        state.SkipWithError("the lists did not fill");
    // The old bitmap goes back first, since a bitmap should not be deleted while a DC still has it
    // selected.
    dc.SelectObject(pOld);
    text.DestroyWindow();
    for (auto& pList : lists)
        pList.reset();
    host.DestroyWindow();
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_HomeListsLoadedAndPainted)->Unit(benchmark::kMicrosecond)->UseManualTime();
