// What the web blocks add to every keystroke: the main window asks whether an input field of a
// visible web block has the focus before the keyboard wizard takes a key. Four web blocks are on
// view (none with an input focused, so each is looked at), beside a key sent to a window whose
// key handler does nothing; 1,000 questions and 1,000 keys per run. Offscreen.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "platform/win/user/GuiApplication.h"
#include "webblocks/BlockWeb.h"

#include <memory>
#include <vector>

namespace
{

constexpr int kFocusBenchKeys = 1000;

// A window that takes keys and does nothing with them.
class CFocusBenchKeyWnd : public CWnd
{
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR)
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct FocusBenchBlocks
{
    FocusBenchBlocks()
    {
        pelvar::EnsureGuiApplication();
        parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                        nullptr, 0);
        keys.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
        for (int i = 0; i < 4; ++i)
        {
            auto pBlock = std::make_unique<CBlockWeb>();
            pBlock->SetParamers({});
            pBlock->CreateBlock(&parent, 1000 + i);
            pBlock->SetRect(CRect(i * 200, 0, i * 200 + 200, 600));
            pBlock->SetVisible(TRUE);
            blocks.push_back(std::move(pBlock));
        }
        pelvar::PumpUntil(
            [&]
            {
                for (const auto& p : blocks)
                    if (!p->GetBrowser() || p->GetBrowser()->GetDocumentCount() == 0)
                        return false;
                return true;
            },
            30000);
    }
    bool Ready() const
    {
        return CBlockWeb::GetVisibleBlocks().size() == 4 && blocks[3]->GetBrowser() != nullptr;
    }

    CWnd parent;
    CFocusBenchKeyWnd keys;
    std::vector<std::unique_ptr<CBlockWeb>> blocks;
};

FocusBenchBlocks& FocusBench()
{
    static FocusBenchBlocks bench;
    return bench;
}

void BM_InputFocusQueryBesideEmptyKeyHandler(benchmark::State& state)
{
    FocusBenchBlocks& bench = FocusBench();
    if (!CDHtmlDialog::CanStartWebView() || !bench.Ready())
    {
        state.SkipWithError("no web engine here");
        return;
    }
    const HWND hKeys = bench.keys.GetSafeHwnd();
    benchref::RunBeside(
        state,
        [&]
        {
            int n = 0;
            for (int i = 0; i < kFocusBenchKeys; ++i)
                n += CBlockWeb::IsAnyInputFocused() ? 1 : 0;
            benchmark::DoNotOptimize(n);
        },
        kFocusBenchKeys,
        [&]
        {
            for (int i = 0; i < kFocusBenchKeys; ++i)
                benchmark::DoNotOptimize(::SendMessage(hKeys, WM_CHAR, '0' + i % 10, 1));
        },
        kFocusBenchKeys);
}
BENCHMARK(BM_InputFocusQueryBesideEmptyKeyHandler)->UseManualTime();

} // namespace
