// The trend block's days table recomputed on each value update of its stock, beside the bare
// update of the stock's quote fields.
#include "bench/Reference.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/trend/BlockDoctorJSZS.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"

#include <benchmark/benchmark.h>

namespace
{

// Times the block's reaction to a new trade in its stock against writing the trade alone. The
// stock and its reference index get closes, a doctor price and amounts before the block exists, so
// the table has figures to work from when the handler runs. Both timed lambdas advance the same
// counter, so each call writes a new trade. Teardown runs from the inside out: block, host window,
// then the goods table.
constexpr DWORD kShare = 600000;

// What a value update writes into the goods: a new trade.
void ApplyTrade(CGoods& goods, int n)
{
    // The lock covers both writes, so a reader that takes m_lock sees price and volume of the same
    // trade.
    CSingleLock lock(&goods.m_lock, TRUE);
    // The price runs from 10000 to 10499 and wraps, so two consecutive trades always differ: n =
    // 499 gives 10499, n = 500 gives 10000.
    goods.m_nLast = 10000 + n % 500;
    goods.m_xVolume = 100000 + n;
}

void BM_DaysTableOnValueUpdate(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    CGoods* pGoods = GetGoodsTable()->GetGoods(kShare, TRUE);
    CGoods* pIndex = GetGoodsTable()->GetGoods(CBlockDoctorJSZS::ReferenceIndexOf(kShare), TRUE);
    for (CGoods* p : {pGoods, pIndex})
    {
        p->m_nClose5 = 9800;
        p->m_nClose10 = 9500;
        p->m_nClose20 = 11000;
        p->m_nDoctorPrice = 9000;
        p->m_xFloatShares = 500000000;
        p->m_xVolume4 = 4000000;
        for (int k = 0; k < 3; ++k)
            p->m_pxDoctorAmount[k] = 9000000LL * (k + 1);
    }

    CWnd host;
    host.CreateEx(0, nullptr, "days table bench", WS_POPUP | WS_VISIBLE, 0, 0, 560, 420, nullptr,
                  nullptr);
    CBlockDoctorJSZS block(nullptr, nullptr);
    block.CreateBlock(&host, 1);
    block.SetRect(CRect(0, 0, 560, 420));
    block.SetGoods(kShare);
    int n = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            ApplyTrade(*pGoods, ++n);
            block.OnValueDataChanged(kShare);
        },
        1, [&] { ApplyTrade(*pGoods, ++n); }, 1);
    // A zero in either cell turns the run into an error, so that the time of an empty table is not
    // reported.
    if (block.GetDaysTable().GetValue(3) == 0 || block.GetDaysTable().GetValue(7) == 0)
        state.SkipWithError("the table did not fill");
    block.DestroyWindow();
    host.DestroyWindow();
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_DaysTableOnValueUpdate)->Unit(benchmark::kMicrosecond)->UseManualTime();
