// The caption's code box: a digit typed into it until its list of matches is painted, beside
// the wizard's match of the same digit alone, over the synthetic market's goods table. The path
// starts each run from the cue (the box closes its list first), as a user's next code does.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/frame/ViewCaption.h"
#include "testkit/Market.h"

#include <algorithm>

namespace
{

void LoadCaptionBenchMarket()
{
    static const bool s_loaded = []
    {
        const testkit::Market market(7, 20251110);
        for (const testkit::MarketGoods& g : market.Goods())
        {
            CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, TRUE);
            std::copy_n(g.name.begin(), std::min(g.name.size(), sizeof(pGoods->m_szName)),
                        pGoods->m_szName);
            pGoods->BuildInitials();
        }
        return true;
    }();
    benchmark::DoNotOptimize(s_loaded);
}

void BM_DigitToPaintedList(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    LoadCaptionBenchMarket();
    CWnd host;
    host.CreateEx(0, nullptr, "caption bench", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 60, nullptr,
                  nullptr);
    auto* pCaption = new CViewCaption; // deleted with its window
    pCaption->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 60), &host,
                     AFX_IDW_PANE_FIRST, nullptr);
    CInputEdit& edit = pCaption->GetInputBox().m_edit;
    CInputResultListDlg* pList = edit.GetResultList();
    CKeyBoardData alone;
    benchref::RunBeside(
        state,
        [&]
        {
            edit.CloseResultList();
            edit.InputChar('6');
            if (pList && ::IsWindow(pList->GetSafeHwnd()))
                pList->UpdateWindow();
        },
        1,
        [&]
        {
            alone.m_strLastInput.Empty();
            alone.Match("6");
            benchmark::DoNotOptimize(alone.m_arrResult.GetSize());
        },
        1);
    state.counters["shown"] = pList && pList->IsWindowVisible() ? 1 : 0;
    pCaption->DestroyWindow();
    host.DestroyWindow();
}

} // namespace

BENCHMARK(BM_DigitToPaintedList)->UseManualTime();
