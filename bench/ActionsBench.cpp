// A trader's actions on the real terminal: the program started in a copy of the build's program
// folder, logged in as a guest to the in-process quote server over the test kit's full market,
// the main window at 1600 x 1000. Each action runs from its input (a key, a click, a double-click
// on the toolkit's own input path) to the settled window: the data it asked for has arrived and
// the window is painted. Beside every action, in the same run, one full repaint of the main
// window: "repaints" is how many full repaints the action costs (mean), "repaints_best" the same
// from the fastest of each, "repaints_own" the mean less the time the in-process quote server
// ran to make up its answers ("server_ms"), "repaints_ui" what the terminal's user-interface
// thread ran during the action ("ui_ms") over the full repaint.
#include "app/Registration.h"
#include "chart/blocks/BlockChart.h"
#include "chart/pages/PageChart.h"
#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsTable.h"
#include "core/net/DlgDownload.h"
#include "core/net/ServerListManager.h"
#include "core/quotes/GridData.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "shell/pages/XPageController.h"
#include "ui/xml/ControlUI.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/app/PelvarApp.h"
#include "shell/frame/MainFrame.h"
#include "shell/frame/ViewCaption.h"
#include "shell/login/LoginIdentity.h"
#include "shell/settings/DlgSetting.h"
#include "testkit/Market.h"
#include "testkit/MarketClock.h"
#include "testkit/MarketFeed.h"
#include "testkit/QuoteServer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>
#include <string>

namespace fs = std::filesystem;

namespace
{

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr DWORD kTradingDate = 20261216;
// The longest wait for an action's data; an action that does not settle in it fails the run.
constexpr int kSettleMs = 15000;

double ActionSeconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Hears the replies to one request, after its own listeners took them.
class ReplyCounter : public ISockDataListener
{
public:
    void OnSockDataRefreshed(CNetworkData*) override
    {
        if (replies++ == 0)
            first = std::chrono::steady_clock::now();
    }
    int replies = 0;
    std::chrono::steady_clock::time_point first;
};

class Terminal
{
public:
    // How far the constructor takes the terminal: to the whole-market list shown after the
    // guest login's downloads, or only started (the login frame's guest login still to come
    // when the message loop next runs, the quote list the page it opens).
    enum class Start
    {
        ListShown,
        Started,
    };

    explicit Terminal(Start start = Start::ListShown)
    {
        pelvar::EnsureGuiApplication();
        m_folder = fs::temp_directory_path() / ("pelvar-actions-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        for (const auto& entry : fs::directory_iterator(PELVAR_PROGRAM_DIR))
            if (entry.is_directory())
                fs::copy(entry.path(), m_folder / entry.path().filename(),
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            else if (entry.path().has_extension())
                fs::copy_file(entry.path(), m_folder / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        pelvar::SetAppPathOverride((m_folder.string() + "/").c_str());

        testkit::ClockChoice choice;
        choice.hhmm = 1400;
        m_clock = testkit::MakeProgramClock(choice, kTradingDate);
        pelvar::SetClock(m_clock.get());
        m_market = std::make_unique<testkit::Market>(1, kTradingDate, testkit::MarketSize::Full);
        m_feed = std::make_unique<testkit::MarketFeed>(m_server, *m_market,
                                                       testkit::LoginServerConfig{});
        const std::set<std::string> before = Tasks();
        if (!m_server.Start())
            throw std::runtime_error("the quote server did not start");
        for (const std::string& task : Tasks())
            if (before.count(task) == 0)
                m_serverTasks.push_back(task);
        const std::string port = std::to_string(m_server.Port());
        std::ofstream config(m_folder / "pelvar.config");
        config << "[L2LB]\nAddress=127.0.0.1\nPort=" << port << "\nProtocol=1\n"
               << "[L2DS]\nAddress=127.0.0.1\nPort=" << port << "\n";
        // Started only, the login opens the page the trader left last: the whole-market list.
        if (start == Start::Started)
            config << "[Desktop]\nLastPage=page_hangqing\n";
        config.close();

        // The login frame answered as a person pressing the guest login does.
        const uint16_t nPort = m_server.Port();
        m_answerer = std::make_unique<pelvar::ScopedModalAnswerer>(
            [this, nPort](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                if (request.id != 103)
                    return false;
                m_loginAt = std::chrono::steady_clock::now();
                m_bLoginPressed = true;
                CServerListManager::GetInstance().Clear();
                CServerListManager::GetInstance().AddServer(CServerListManager::KIND_BUILTIN,
                                                            "local", "127.0.0.1", nPort, 0);
                LoginAsGuest();
                result = IDCANCEL;
                return true;
            });
        RegisterProgram();
        if (!m_app.InitInstance())
            throw std::runtime_error("the terminal did not start");
        m_pFrame = dynamic_cast<CMainFrame*>(m_app.m_pMainWnd);
        if (m_pFrame == nullptr)
            throw std::runtime_error("no main window");
        m_pFrame->ShowWindow(SW_RESTORE);
        m_pFrame->SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER);
        if (start == Start::Started)
            return;
        if (!pelvar::PumpUntil([] { return CDlgDownload::GetInstance()->IsChainEnded(); }, 60000))
            throw std::runtime_error("the guest login's downloads did not end");
        const bool bClicked = ShowCaptionPage(3);
        if (!pelvar::PumpUntil([this] { return GridSettled(Grid()); }, 30000))
        {
            CPage* pPage = Page();
            std::fprintf(stderr, "page button clicked: %d, page shown: %s, list rows: %zu\n",
                         bClicked, pPage ? pPage->GetPageName().GetString() : "-",
                         Grid() ? Grid()->m_arrRows.size() : 0);
            throw std::runtime_error("the quote list did not fill");
        }
    }

    ~Terminal()
    {
        if (m_pFrame != nullptr && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        m_app.ExitInstance();
        m_answerer.reset();
        m_server.Stop();
        m_feed.reset();
        pelvar::SetClock(nullptr);
        pelvar::SetAppPathOverride("");
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    CMainFrame* Frame() const { return m_pFrame; }
    // The login frame's guest login has been pressed, and when.
    bool LoginPressed() const { return m_bLoginPressed; }
    std::chrono::steady_clock::time_point LoginAt() const { return m_loginAt; }

    // The time the quote server's threads have run so far: the test kit makes every answer up
    // (a past day's path of each goods), which a real server reads from memory.
    double ServerSeconds() const
    {
        double seconds = 0;
        for (const std::string& task : m_serverTasks)
        {
            std::ifstream schedstat("/proc/self/task/" + task + "/schedstat");
            double ns = 0;
            if (schedstat >> ns)
                seconds += ns / 1e9;
        }
        return seconds;
    }

    // The time the program's user-interface thread has run so far.
    static double UiSeconds()
    {
        std::ifstream schedstat("/proc/self/task/" + std::to_string(getpid()) + "/schedstat");
        double ns = 0;
        return schedstat >> ns ? ns / 1e9 : 0;
    }

    CPage* Page() const
    {
        CXPageController* pController = m_pFrame->GetPageController();
        CPage* pPage = pController ? pController->GetCurrentPage() : nullptr;
        return pPage && ::IsWindow(pPage->GetSafeHwnd()) ? pPage : nullptr;
    }

    CBlockGrid* Grid() const
    {
        CPage* pPage = Page();
        if (pPage == nullptr)
            return nullptr;
        std::vector<CBlockWnd*> blocks;
        pPage->GetBlocksByClassName("blockgrid", blocks);
        for (CBlockWnd* pBlock : blocks)
            if (auto* pGrid = dynamic_cast<CBlockGrid*>(pBlock);
                pGrid && ::IsWindow(pGrid->GetSafeHwnd()) &&
                ::IsWindowVisible(pGrid->GetSafeHwnd()))
                return pGrid;
        return nullptr;
    }

    CPageChart* ChartPage() const { return dynamic_cast<CPageChart*>(Page()); }

    // The list holds rows for the page it shows.
    static bool GridSettled(CBlockGrid* pGrid)
    {
        if (pGrid == nullptr || pGrid->m_arrRows.empty())
            return false;
        const int nFirst = pGrid->m_grid.GetFirstRow();
        return nFirst >= 0 && nFirst < static_cast<int>(pGrid->m_arrRows.size()) &&
               pGrid->m_arrRows[static_cast<size_t>(nFirst)] != nullptr;
    }

    // The chart page shows its main chart of the layout's period with bars.
    bool ChartSettled() const
    {
        CPageChart* pPage = ChartPage();
        if (pPage == nullptr)
            return false;
        auto* pChart = dynamic_cast<CBlockChart*>(pPage->GetMainBlock());
        short nType = 0;
        short nPeriod = 0;
        if (pChart == nullptr || !::IsWindowVisible(pChart->GetSafeHwnd()) ||
            pChart->GetCount() <= 0)
            return false;
        if (!CPageChart::LayoutOfGroup(pPage->GetLayoutGroup(), nType, nPeriod))
            return true;
        return pChart->GetChartDataType() == nType && pChart->GetChartPeriod() == nPeriod;
    }

    // Waits for the condition, then lets what it posted run and paints what is invalid.
    void Settle(const std::function<bool()>& done) const
    {
        if (!pelvar::PumpUntil(done, kSettleMs))
        {
            CPage* pPage = Page();
            CBlockGrid* pGrid = Grid();
            std::fprintf(stderr, "not settled: page %s grid %p rows %zu first %d\n",
                         pPage ? pPage->GetPageName().GetString() : "-", static_cast<void*>(pGrid),
                         pGrid ? pGrid->m_arrRows.size() : 0,
                         pGrid ? pGrid->m_grid.GetFirstRow() : -1);
            if (CPageChart* pChartPage = ChartPage())
            {
                auto* pChart = dynamic_cast<CBlockChart*>(pChartPage->GetMainBlock());
                std::fprintf(stderr, "  chart group %d main %p count %d type %d period %d\n",
                             pChartPage->GetLayoutGroup(), static_cast<void*>(pChart),
                             pChart ? pChart->GetCount() : -1,
                             pChart ? pChart->GetChartDataType() : -1,
                             pChart ? pChart->GetChartPeriod() : -1);
            }
            throw std::runtime_error("an action did not settle");
        }
        pelvar::ProcessPendingEvents();
        m_pFrame->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }

    // A click (or double-click) at a point of a child window, delivered to its top-level window
    // as the toolkit delivers a person's click.
    static void Click(HWND hwnd, POINT pt, bool bDouble = false)
    {
        HWND top = hwnd;
        while (top && ::GetParent(top) && (::GetWindowLong(top, GWL_STYLE) & WS_CHILD))
            top = ::GetParent(top);
        ::MapWindowPoints(hwnd, top, &pt, 1);
        pelvar::SimulateMouse(top, WM_MOUSEMOVE, pt);
        pelvar::SimulateMouse(top, WM_LBUTTONDOWN, pt, MK_LBUTTON);
        pelvar::SimulateMouse(top, WM_LBUTTONUP, pt);
        if (bDouble)
        {
            pelvar::SimulateMouse(top, WM_LBUTTONDBLCLK, pt, MK_LBUTTON);
            pelvar::SimulateMouse(top, WM_LBUTTONUP, pt);
        }
    }

    // A key pressed and released on the focus window.
    static void Key(UINT vk)
    {
        pelvar::SimulateKey(vk, true);
        pelvar::SimulateKey(vk, false);
    }

    bool ShowCaptionPage(int nIndex)
    {
        CViewCaption* pCaption = m_pFrame->GetViewCaption();
        if (pCaption == nullptr)
            return false;
        for (CControlUI* pControl : pCaption->GetWindowUI().GetControls())
            if (pControl->GetMessageNumber() == 1 && pControl->GetData() == nIndex &&
                pControl->IsVisible())
            {
                const RECT rc = pControl->GetRect();
                Click(pCaption->GetSafeHwnd(),
                      POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
                return true;
            }
        return false;
    }

    // One full repaint of the main window and everything in it.
    void FullRepaint() const
    {
        m_pFrame->RedrawWindow(nullptr, nullptr,
                               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }

private:
    static std::set<std::string> Tasks()
    {
        std::set<std::string> tasks;
        for (const auto& entry : fs::directory_iterator("/proc/self/task"))
            tasks.insert(entry.path().filename().string());
        return tasks;
    }

    std::vector<std::string> m_serverTasks;
    fs::path m_folder;
    std::unique_ptr<testkit::MarketClock> m_clock;
    std::unique_ptr<testkit::Market> m_market;
    testkit::QuoteServer m_server;
    std::unique_ptr<testkit::MarketFeed> m_feed;
    std::unique_ptr<pelvar::ScopedModalAnswerer> m_answerer;
    CPelvarApp m_app;
    CMainFrame* m_pFrame = nullptr;
    bool m_bLoginPressed = false;
    std::chrono::steady_clock::time_point m_loginAt;
};

std::unique_ptr<Terminal> g_terminal;

Terminal& TheTerminal()
{
    if (!g_terminal)
        g_terminal = std::make_unique<Terminal>();
    return *g_terminal;
}

// Times action beside one full repaint per iteration; prepare runs untimed before each.
void RunAction(benchmark::State& state, const std::function<void()>& prepare,
               const std::function<void()>& action)
{
    Terminal& t = TheTerminal();
    double tAction = 0;
    double tRepaint = 0;
    double tBestAction = 0;
    double tBestRepaint = 0;
    double tServer = 0;
    double tUi = 0;
    try
    {
        for (auto _ : state)
        {
            prepare();
            const double s0 = t.ServerSeconds();
            const double u0 = Terminal::UiSeconds();
            const double a = ActionSeconds(action);
            tServer += t.ServerSeconds() - s0;
            tUi += Terminal::UiSeconds() - u0;
            const double r = ActionSeconds([&] { t.FullRepaint(); });
            tAction += a;
            tRepaint += r;
            tBestAction = tBestAction > 0 ? std::min(tBestAction, a) : a;
            tBestRepaint = tBestRepaint > 0 ? std::min(tBestRepaint, r) : r;
            state.SetIterationTime(a);
        }
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    if (tRepaint > 0 && tBestRepaint > 0)
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["repaints"] = tAction / tRepaint;
        state.counters["repaints_best"] = tBestAction / tBestRepaint;
        state.counters["repaint_ms"] = tRepaint / n * 1000.0;
        // The terminal's own part: the server's answering time taken off (the input waits
        // for it).
        state.counters["server_ms"] = tServer / n * 1000.0;
        state.counters["repaints_own"] = std::max(0.0, tAction - tServer) / tRepaint;
        // What the user-interface thread ran during the action: the terminal's work without
        // the waits (on the socket, on the scheduler of a busy machine) that the above keeps.
        state.counters["ui_ms"] = tUi / n * 1000.0;
        state.counters["repaints_ui"] = tUi / tRepaint;
    }
}

// The list of all A shares shown, its first page on top, a row of it selected.
void ShowWholeMarketList(Terminal& t)
{
    if (t.ChartPage() != nullptr)
    {
        Terminal::Key(VK_ESCAPE);
        t.Settle([&] { return t.ChartPage() == nullptr; });
    }
    if (t.Grid() == nullptr)
    {
        t.ShowCaptionPage(3);
        t.Settle([&] { return Terminal::GridSettled(t.Grid()); });
    }
}

void BM_OpenChartFromList(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state, [&] { ShowWholeMarketList(t); },
        [&]
        {
            CBlockGrid* pGrid = t.Grid();
            const RECT rc = pGrid->m_grid.GetRect();
            Terminal::Click(pGrid->GetSafeHwnd(), POINT{rc.left + 120, rc.top + 28 + 26 * 2 + 10},
                            true);
            t.Settle([&] { return t.ChartSettled(); });
        });
}
BENCHMARK(BM_OpenChartFromList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A chart page of the first listed goods in the given layout group.
void ShowChart(Terminal& t, int nGroup)
{
    if (t.ChartPage() == nullptr)
    {
        ShowWholeMarketList(t);
        t.Grid()->m_grid.SetCurSel(0);
        Terminal::Key(VK_RETURN);
        t.Settle([&] { return t.ChartSettled(); });
    }
    if (t.ChartPage()->GetLayoutGroup() != nGroup)
    {
        t.ChartPage()->SelectLayout(nGroup);
        t.Settle([&] { return t.ChartSettled(); });
    }
}

// F5 on a chart shown in one layout group, until the main chart of the other kind has settled.
void PressF5Between(benchmark::State& state, int nFromGroup, int nToMain)
{
    Terminal& t = TheTerminal();
    RunAction(
        state, [&] { ShowChart(t, nFromGroup); },
        [&]
        {
            Terminal::Key(VK_F5);
            t.Settle([&] { return t.ChartPage()->GetMainGroup() == nToMain && t.ChartSettled(); });
        });
}

void BM_F5MinuteToKLine(benchmark::State& state)
{
    PressF5Between(state, CPageChart::GROUP_MINUTE, CPageChart::MAIN_KLINE);
}
BENCHMARK(BM_F5MinuteToKLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_F5KLineToMinute(benchmark::State& state)
{
    PressF5Between(state, CPageChart::GROUP_KLINE_DAY, CPageChart::MAIN_DYNAMIC);
}
BENCHMARK(BM_F5KLineToMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The period hot keys as typed into the keyboard wizard: "92" the week, "99" 60 minutes.
void BM_PeriodDayWeek60(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state, [&] { ShowChart(t, CPageChart::GROUP_KLINE_DAY); },
        [&]
        {
            t.ChartPage()->OnInputHotKey("92");
            t.Settle([&] { return t.ChartPage()->GetLayoutGroup() == 104 && t.ChartSettled(); });
            t.ChartPage()->OnInputHotKey("99");
            t.Settle([&] { return t.ChartPage()->GetLayoutGroup() == 110 && t.ChartSettled(); });
        });
    state.counters["switches"] = 2;
}
BENCHMARK(BM_PeriodDayWeek60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_F10AndBack(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state, [&] { ShowChart(t, CPageChart::GROUP_KLINE_DAY); },
        [&]
        {
            CPage* pChart = t.Page();
            Terminal::Key(VK_F10);
            t.Settle([&] { return t.Page() != nullptr && t.Page() != pChart; });
            Terminal::Key(VK_ESCAPE);
            t.Settle([&] { return t.ChartPage() != nullptr && t.ChartSettled(); });
        });
}
BENCHMARK(BM_F10AndBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// Counts the replies to the request the grid holds once an input was handled: the input may
// have made a new one. No reply can arrive before the next turn of the message loop.
class GridReplies
{
public:
    explicit GridReplies(CBlockGrid* pGrid) : m_pRequest(pGrid->m_pRequest)
    {
        if (m_pRequest != nullptr)
        {
            m_pRequest->AddRef();
            m_pRequest->AddListener(&m_counter);
        }
    }
    ~GridReplies()
    {
        if (m_pRequest != nullptr)
        {
            m_pRequest->RemoveListener(&m_counter);
            m_pRequest->Release();
        }
    }
    GridReplies(const GridReplies&) = delete;
    GridReplies& operator=(const GridReplies&) = delete;
    int Replies() const { return m_counter.replies; }
    std::chrono::steady_clock::time_point FirstReplyAt() const { return m_counter.first; }
    CDS_GridData* Request() const { return m_pRequest; }

private:
    CDS_GridData* m_pRequest;
    ReplyCounter m_counter;
};

// The list takes the keys once a trader clicked into it. Run alone, no action before has done
// so, and the keys went to another window: the list never moved.
void FocusList(Terminal& t)
{
    CBlockGrid* pGrid = t.Grid();
    if (::GetFocus() == pGrid->GetSafeHwnd())
        return;
    const RECT rc = pGrid->m_grid.GetRect();
    Terminal::Click(pGrid->GetSafeHwnd(), POINT{rc.left + 120, rc.top + 28 + 10});
    t.Settle([&] { return ::GetFocus() == pGrid->GetSafeHwnd(); });
}

// A key on the whole-market list until the rows of the page it shows have arrived.
void ListKey(Terminal& t, UINT vk)
{
    CBlockGrid* pGrid = t.Grid();
    const int nFirst = pGrid->m_grid.GetFirstRow();
    Terminal::Key(vk);
    GridReplies replies(pGrid);
    t.Settle(
        [&]
        {
            return pGrid->m_grid.GetFirstRow() != nFirst && replies.Replies() > 0 &&
                   Terminal::GridSettled(pGrid);
        });
}

void BM_ListPageDown(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state,
        [&]
        {
            ShowWholeMarketList(t);
            FocusList(t);
            if (t.Grid()->m_grid.GetFirstRow() > 2000)
            {
                Terminal::Key(VK_HOME);
                t.Settle([&] { return Terminal::GridSettled(t.Grid()); });
            }
        },
        [&] { ListKey(t, VK_NEXT); });
}
BENCHMARK(BM_ListPageDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ListEnd(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state,
        [&]
        {
            ShowWholeMarketList(t);
            FocusList(t);
            Terminal::Key(VK_HOME);
            t.Settle(
                [&]
                { return t.Grid()->m_grid.GetFirstRow() == 0 && Terminal::GridSettled(t.Grid()); });
        },
        [&] { ListKey(t, VK_END); });
}
BENCHMARK(BM_ListEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A click on the header of the change column, each time the other way.
void BM_HeaderSort(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state, [&] { ShowWholeMarketList(t); },
        [&]
        {
            CBlockGrid* pGrid = t.Grid();
            const BYTE cDirection = pGrid->m_pRequest ? pGrid->m_pRequest->m_cDirection : 0;
            const short nField = pGrid->m_pRequest ? pGrid->m_pRequest->m_nSortField : 0;
            const RECT rc = pGrid->m_grid.GetRect();
            // The fifth column's header.
            int x = rc.left;
            for (size_t i = 0; i < 4 && i < pGrid->m_arrColumns.size(); ++i)
                x += pGrid->m_arrColumns[i].m_nWidth;
            Terminal::Click(pGrid->GetSafeHwnd(), POINT{x + 20, rc.top + 8});
            GridReplies replies(pGrid);
            t.Settle(
                [&]
                {
                    CDS_GridData* pNow = replies.Request();
                    return pNow != nullptr && replies.Replies() > 0 &&
                           (pNow->m_cDirection != cDirection || pNow->m_nSortField != nField) &&
                           Terminal::GridSettled(pGrid);
                });
        });
}
BENCHMARK(BM_HeaderSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The caption's page buttons: 行情 (3) and 自选股 (2) in turn.
void BM_CaptionPageSwitch(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    int nNext = 2;
    RunAction(
        state, [&] { ShowWholeMarketList(t); },
        [&]
        {
            CPage* pBefore = t.Page();
            t.ShowCaptionPage(nNext);
            t.Settle([&] { return t.Page() != nullptr && t.Page() != pBefore; });
            t.ShowCaptionPage(3);
            t.Settle([&] { return Terminal::GridSettled(t.Grid()); });
        });
    state.counters["switches"] = 2;
}
BENCHMARK(BM_CaptionPageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// The settings dialog's skin switch to the other template, with the main window's repaint.
void BM_SkinSwitch(benchmark::State& state)
{
    Terminal& t = TheTerminal();
    RunAction(
        state, [&] { ShowWholeMarketList(t); },
        [&]
        {
            const bool bBlack = CResourceManager::getInstance()->GetTemplateName() != "black";
            CDlgSetting::SwitchSkin(bBlack ? "black" : "blue");
            t.Settle([] { return true; });
        });
}
BENCHMARK(BM_SkinSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The first start's guest login, from the login frame's guest login to the first page's quotes
// painted. Each run is a new process (a first start: no user, no page, no connection yet), the
// bench program started again with kChildLogin, which writes its three figures to the fd named
// by PELVAR_LOGINBENCH_FD. "After the data" runs from the first reply to the list's request,
// heard once the list took it, to the list painted by the program's own loop with it.
constexpr const char* kChildLogin = "--guest-login-to-quotes";

struct LoginFigures
{
    double loginToPainted = 0; // the guest login to the quotes painted
    double afterData = 0;      // the list's first reply to the quotes painted
    double repaint = 0;        // one full repaint of the main window, the mean of three
};

LoginFigures MeasureGuestLogin()
{
    Terminal t(Terminal::Start::Started);
    if (!pelvar::PumpUntil([&] { return t.LoginPressed(); }, 30000))
        throw std::runtime_error("the login frame was not shown");
    HWND hWatched = nullptr;
    bool bDrawn = false;
    std::unique_ptr<GridReplies> replies;
    const auto painted = [&]
    {
        CBlockGrid* pGrid = t.Grid();
        if (pGrid == nullptr || pGrid->m_pRequest == nullptr)
            return false;
        if (replies == nullptr || replies->Request() != pGrid->m_pRequest)
        {
            if (replies == nullptr && Terminal::GridSettled(pGrid))
                throw std::runtime_error("the list's rows came before its request was watched");
            // A new request before any reply: the list's first data is still to come.
            if (replies == nullptr || replies->Replies() == 0)
            {
                replies = std::make_unique<GridReplies>(pGrid);
                if (hWatched != pGrid->GetSafeHwnd())
                {
                    if (hWatched != nullptr)
                        pelvar::StopDrawRecording(hWatched);
                    hWatched = pGrid->GetSafeHwnd();
                    pelvar::StartDrawRecording(hWatched);
                }
                return false;
            }
        }
        // What the list drew before its data does not count.
        const bool bDrewNow = !pelvar::TakeDrawRecording(hWatched).empty();
        if (replies->Replies() == 0 || !Terminal::GridSettled(pGrid))
            return false;
        bDrawn = bDrawn || bDrewNow;
        return bDrawn && !::GetUpdateRect(hWatched, nullptr, FALSE);
    };
    if (!pelvar::PumpUntil(painted, 60000))
        throw std::runtime_error("the first page's quotes were not painted");
    const auto tPainted = std::chrono::steady_clock::now();
    pelvar::StopDrawRecording(hWatched);
    LoginFigures figures;
    figures.loginToPainted = std::chrono::duration<double>(tPainted - t.LoginAt()).count();
    figures.afterData = std::chrono::duration<double>(tPainted - replies->FirstReplyAt()).count();
    for (int i = 0; i < 3; ++i)
        figures.repaint += ActionSeconds([&] { t.FullRepaint(); }) / 3;
    return figures;
}

[[noreturn]] void RunGuestLoginChild()
{
    LoginFigures figures;
    int nCode = 0;
    try
    {
        figures = MeasureGuestLogin();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        nCode = 1;
    }
    const char* pszFd = std::getenv("PELVAR_LOGINBENCH_FD");
    const double values[3] = {figures.loginToPainted, figures.afterData, figures.repaint};
    if (nCode == 0 && pszFd != nullptr &&
        write(std::atoi(pszFd), values, sizeof(values)) != static_cast<ssize_t>(sizeof(values)))
        nCode = 2;
    // The parent removes the program folder's copy; the process ends without its tidying.
    _exit(nCode);
}

// Runs one child; false when it did not report.
bool GuestLoginInChild(LoginFigures& figures)
{
    // A runtime folder of its own: the single-instance lock of a terminal this process (or
    // another program of the machine) holds would end the child's start.
    const fs::path runtime =
        fs::temp_directory_path() / ("pelvar-loginbench-rt-" + std::to_string(getpid()));
    fs::create_directories(runtime);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        setenv("PELVAR_LOGINBENCH_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("PELVAR_RUNTIME_DIR", runtime.c_str(), 1);
        execl("/proc/self/exe", "bench_actions", kChildLogin, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    double values[3] = {};
    size_t got = 0;
    while (pid > 0 && got < sizeof(values))
    {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(values) + got, sizeof(values) - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    std::error_code ec;
    fs::remove_all(runtime, ec);
    // The child's copy of the program folder, left by its quick exit.
    if (pid > 0)
        fs::remove_all(fs::temp_directory_path() / ("pelvar-actions-" + std::to_string(pid)), ec);
    if (got != sizeof(values))
        return false;
    figures = LoginFigures{values[0], values[1], values[2]};
    return true;
}

void BM_GuestLoginToFirstQuotes(benchmark::State& state)
{
    LoginFigures sum;
    double tBestAfter = 0;
    double tBestRepaint = 0;
    for (auto _ : state)
    {
        LoginFigures f;
        if (!GuestLoginInChild(f))
        {
            state.SkipWithError("the child did not get to the first quotes painted");
            return;
        }
        sum.loginToPainted += f.loginToPainted;
        sum.afterData += f.afterData;
        sum.repaint += f.repaint;
        tBestAfter = tBestAfter > 0 ? std::min(tBestAfter, f.afterData) : f.afterData;
        tBestRepaint = tBestRepaint > 0 ? std::min(tBestRepaint, f.repaint) : f.repaint;
        state.SetIterationTime(f.loginToPainted);
    }
    if (sum.repaint > 0 && tBestRepaint > 0)
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["repaints"] = sum.afterData / sum.repaint;
        state.counters["repaints_best"] = tBestAfter / tBestRepaint;
        state.counters["after_data_ms"] = sum.afterData / n * 1000.0;
        state.counters["repaint_ms"] = sum.repaint / n * 1000.0;
    }
}
BENCHMARK(BM_GuestLoginToFirstQuotes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kChildLogin) == 0)
        RunGuestLoginChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int nResult = 0;
    try
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "%s\n", e.what());
        nResult = 1;
    }
    g_terminal.reset();
    benchmark::Shutdown();
    return nResult;
}
