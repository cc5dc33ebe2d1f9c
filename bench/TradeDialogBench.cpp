// The trade entry dialog from construction to its first paint (skinned statics, the code box
// and its keyboard data, the goods' texts), beside a bare skinned dialog of the same template
// shown and painted the same way.
#include "bench/Reference.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "trade/dialogs/ChiCangTradeDlg.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{

constexpr DWORD kTradeBenchGoods = 600000;

void BM_TradeEntryFirstPaint(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(kTradeBenchGoods, TRUE))
    {
        std::strncpy(pGoods->m_szName, "股票", sizeof(pGoods->m_szName));
        pGoods->m_nLast = 10500;
    }
    // Each dialog is shown, painted once and closed.
    int nPainted = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&nPainted](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            ::ShowWindow(r.hwnd, SW_SHOW);
            ::UpdateWindow(r.hwnd);
            ++nPainted;
            result = IDCANCEL;
            return true;
        });
    benchref::RunBeside(
        state,
        [&]
        {
            CChiCangTradeDlg dialog;
            dialog.m_nGoodsID = kTradeBenchGoods;
            dialog.DoModal();
        },
        1,
        [&]
        {
            CDialogExt dialog(CChiCangTradeDlg::IDD);
            dialog.DoModal();
        },
        1);
    if (nPainted < 2)
        state.SkipWithError("the dialogs were not shown");
}

} // namespace

BENCHMARK(BM_TradeEntryFirstPaint)->Unit(benchmark::kMicrosecond)->UseManualTime();
