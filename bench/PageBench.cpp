// The page framework beside plain windows: the first showing of a 40-block page (the layout file
// parsed, the page and its blocks made, laid out) and a relayout of it, each timed beside making
// (or moving) 40 plain child windows directly.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "platform/win/kernel/File.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/PageController.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kRows = 5;
constexpr int kColumns = 8;
// The layout text, the plain windows and the rates all take their count from here, 5 * 8 = 40, so
// both sides of each comparison handle the same number of children.
constexpr int kBlocks = kRows * kColumns;

// Five rows of eight blocks, a movable splitter between the rows.
std::string FortyBlockLayout()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<page>\n";
    for (int r = 0; r < kRows; ++r)
    {
        // A splitter goes in front of every row but the first, which gives line1 to line4 between
        // row0 and row4.
        if (r > 0)
            text += "  <item name=\"line" + std::to_string(r) +
                    "\" class=\"line\" kind=\"splitter\" size=\"4\" movable=\"1\"/>\n";
        text += "  <item name=\"row" + std::to_string(r) + "\" kind=\"set\" dir=\"h\">\n";
        // Blocks are numbered through the whole page, so row 2, column 3 becomes b19. Sizes
        // alternate along a row, "120" in even columns and "*2" in odd ones, so that a layout has
        // to deal with both forms.
        for (int c = 0; c < kColumns; ++c)
            text += "    <item name=\"b" + std::to_string(r * kColumns + c) +
                    "\" class=\"blockplain\" size=\"" + (c % 2 ? "*2" : "120") +
                    "\"><param name=\"row\" value=\"" + std::to_string(r) + "\"/></item>\n";
        text += "  </item>\n";
    }
    return text + "</page>\n";
}

// Ignores the class names in the layout and returns the framework's base block, splitter and page,
// so no derived block's own work enters the timing.
class BenchFactory : public CPageFactory
{
public:
    BenchFactory(CWnd* pView, CString strPath) : CPageFactory(pView), m_strPath(strPath) {}
    CBlockWnd* CreateBlock(LPCTSTR, CPage* pPage, CPageItem* pItem) override
    {
        return new CBlockWnd(pPage, pItem);
    }
    CSplitterLine* CreateSplitter(LPCTSTR, CPage* pPage, CPageItem* pItem) override
    {
        return new CSplitterLine(pPage, pItem);
    }
    CPage* CreatePage(const CString&, CString& strLayoutPath) override
    {
        // The path goes back through the reference parameter. The page name is not looked at, so
        // any name given to GotoPage opens the same layout file.
        strLayoutPath = m_strPath;
        return new CPage;
    }

private:
    CString m_strPath;
};

struct Host
{
    Host()
    {
        pelvar::EnsureGuiApplication();
        // MakePlainWindows uses this class too, so a Host has to exist before it is called.
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PelvarPageBench";
        RegisterClass(&wc);
        hPane = CreateWindowEx(0, "PelvarPageBench", "", WS_POPUP, 0, 0, 1200, 800, nullptr,
                               nullptr, nullptr, nullptr);
        pane.Attach(hPane);
        // mkstemps replaces the six X's in place and needs the suffix length, 4 for ".xml". That
        // is why the path is copied to strLayout only after the call.
        char szPath[] = "/tmp/pelvar-page-bench-XXXXXX.xml";
        std::FILE* pFile = nullptr;
        if (int fd = mkstemps(szPath, 4); fd >= 0)
            pFile = fdopen(fd, "w");
        const std::string text = FortyBlockLayout();
        if (pFile)
        {
            std::fwrite(text.data(), 1, text.size(), pFile);
            std::fclose(pFile);
        }
        strLayout = szPath;
    }
    ~Host()
    {
        std::remove(strLayout);
        // The handle was made outside the wrapper and only attached to it, so it is detached first
        // and then destroyed by hand.
        pane.Detach();
        DestroyWindow(hPane);
    }
    HWND hPane = nullptr;
    CWnd pane;
    CString strLayout;
};

Host& TheHost()
{
    // Built on the first call and shared by both benchmarks, so the window class is registered and
    // the layout file written once; the destructor runs at program exit.
    static Host s_host;
    return s_host;
}

// Forty plain child windows, made and placed as the page's blocks would be.
std::vector<HWND> MakePlainWindows(HWND hParent)
{
    std::vector<HWND> windows;
    windows.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i)
        windows.push_back(CreateWindowEx(0, "PelvarPageBench", "", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                         10, hParent, nullptr, nullptr, nullptr));
    return windows;
}

void MovePlainWindows(const std::vector<HWND>& windows, int cx, int cy)
{
    // Whole-number cells: 1200 x 800 gives 150 x 160, and 1000 x 700 gives 125 x 140. At the
    // larger size window 13 is in column 5 of row 1 and goes to (750, 160). The vector must hold
    // kBlocks handles.
    const int w = cx / kColumns;
    const int h = cy / kRows;
    for (int i = 0; i < kBlocks; ++i)
        MoveWindow(windows[i], (i % kColumns) * w, (i / kColumns) * h, w, h, TRUE);
}

// Making, showing and destroying the page, beside making, placing and destroying 40 windows.
void BM_FirstGotoPage(benchmark::State& state)
{
    Host& host = TheHost();
    BenchFactory factory(&host.pane, host.strLayout);
    CContext context;
    benchref::RunBeside(
        state,
        [&]
        {
            // A controller made inside the timed body carries no page over from the run before, so
            // each GotoPage is a first showing, and its destruction is part of the run.
            CPageController controller(&factory, &context);
            controller.CalcRelayout(0, 0, 1200, 800);
            benchmark::DoNotOptimize(controller.GotoPage("page_bench", {}));
        },
        kBlocks,
        [&]
        {
            std::vector<HWND> windows = MakePlainWindows(host.hPane);
            MovePlainWindows(windows, 1200, 800);
            for (HWND hWnd : windows)
                DestroyWindow(hWnd);
        },
        kBlocks);
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_FirstGotoPage)->UseManualTime();

// A relayout between two sizes, beside moving 40 windows between the same two sizes.
void BM_CalcRelayout(benchmark::State& state)
{
    Host& host = TheHost();
    BenchFactory factory(&host.pane, host.strLayout);
    CContext context;
    // Unlike in BM_FirstGotoPage, the controller and its page are made once, outside the timed
    // body, so only the relayout is measured.
    CPageController controller(&factory, &context);
    controller.GotoPage("page_bench", {});
    std::vector<HWND> windows = MakePlainWindows(host.hPane);
    bool bWide = false;
    benchref::RunBeside(
        state,
        [&]
        {
            // Flipping first makes each relayout a change of size: 1200 x 800 on the first run,
            // 1000 x 700 on the second. The reference only reads the flag and so moves its windows
            // to the size last laid out.
            bWide = !bWide;
            controller.CalcRelayout(0, 0, bWide ? 1200 : 1000, bWide ? 800 : 700);
        },
        kBlocks, [&] { MovePlainWindows(windows, bWide ? 1200 : 1000, bWide ? 800 : 700); },
        kBlocks);
    // The parent belongs to the static Host and outlives this benchmark, so the children would
    // stay on it if they were not destroyed here.
    for (HWND hWnd : windows)
        DestroyWindow(hWnd);
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_CalcRelayout)->UseManualTime();

} // namespace
