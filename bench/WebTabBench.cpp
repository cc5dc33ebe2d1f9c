// Switching between custom web tabs whose pages are open: the tabs block hides one WqBrowser
// page window and shows and places another on each click, timed beside showing one local
// window and hiding another: "vs_ref" is what the block's selection and the cross-process
// windows add to a bare show and hide.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/User.h"
#include "platform/win/user/GuiApplication.h"
#include "webblocks/BlockBrowser.h"
#include "webblocks/DataCustomNews.h"
#include "webblocks/SubObject.h"
#include "webblocks/WebUrlManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

void ClickWebTab(CBlockBrowser& block, int n)
{
    const CPoint pt = CRect(block.GetTabButton(n).GetRect()).CenterPoint();
    const LPARAM lp = MAKELPARAM(pt.x, pt.y);
    block.SendMessage(WM_MOUSEMOVE, 0, lp);
    block.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
    block.SendMessage(WM_LBUTTONUP, 0, lp);
}

void BM_WebTabSwitch(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("webtabs", {"UserData"});
    std::error_code error;
    std::filesystem::create_hard_link(PELVAR_WQBROWSER, folder.File("WqBrowser"), error);
    if (error)
        std::filesystem::copy_file(PELVAR_WQBROWSER, folder.File("WqBrowser"));
    CUser::GetInstance().SetUser("X_00112233AABB", "", "");
    CDataCustomNews::CreateInstance()->Save(
        "url", "{\"UserData\":[" + CWebUrlManager::FormatEntry("a", "about:blank") + "," +
                   CWebUrlManager::FormatEntry("b", "about:blank") + "," +
                   CWebUrlManager::FormatEntry("c", "about:blank") + "]}");

    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 500, nullptr,
                    0);
    auto pBlock = std::make_unique<CBlockBrowser>();
    pBlock->CreateBlock(&parent, 1000);
    pBlock->SetRect(CRect(0, 0, 900, 500));
    pBlock->SetVisible(TRUE);
    // Every page started once before timing.
    for (int n : {1, 2, 0})
        ClickWebTab(*pBlock, n);
    if (pBlock->GetPageCount() != 3)
        throw std::runtime_error("the three pages did not start");

    CWnd first, second;
    first.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, 0, 26, 900, 474, parent.GetSafeHwnd(),
                   nullptr);
    second.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 26, 900, 474,
                    parent.GetSafeHwnd(), nullptr);
    CWnd* pShown = &first;
    CWnd* pHidden = &second;
    int nNext = 1;
    const auto switchTab = [&]
    {
        ClickWebTab(*pBlock, nNext);
        nNext = (nNext + 1) % 3;
    };
    const auto showHide = [&]
    {
        pShown->ShowWindow(SW_SHOW);
        pHidden->ShowWindow(SW_HIDE);
        std::swap(pShown, pHidden);
    };
    benchref::RunBeside(state, switchTab, 1, showHide, 1);

    pBlock.reset();
    CSubObjectManager::DestroyInstance();
    CDataCustomNews::DeleteInstance();
    CUser::GetInstance().SetUser("", "", "");
}
BENCHMARK(BM_WebTabSwitch)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
