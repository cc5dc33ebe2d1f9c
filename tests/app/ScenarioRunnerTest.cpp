// The scenario runner on plain windows (offscreen: input through the toolkit's event path):
// its checks, its input, what a failure leaves behind, restarts and an early end.
#include "app/scenario/ScenarioRunner.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

using testsupport::U8;

// What the test windows saw.
struct ScenarioSeen
{
    // One entry per message in order of arrival, for example "command 1360", "key 65" or "char a".
    // The tests compare the whole vector, so an extra, repeated or reordered message fails them.
    std::vector<std::string> events;
};
// Global because the window procedure is a plain callback with no pointer to the fixture. It
// outlives each test, so SetUp empties it, and a test that runs two input scenarios has to empty
// it in between.
ScenarioSeen g_scenarioSeen;

// A window that draws a status line and notes its commands, keys and characters.
LRESULT CALLBACK ScenarioTestProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(h, &ps);
        // The title decides what is painted: "cover" gives a red window, "main" a white one with
        // the texts below, any other title plain white. Tests therefore choose a picture by the
        // title they pass to MakeWindow.
        char text[64] = {};
        ::GetWindowText(h, text, sizeof(text));
        RECT rc{};
        ::GetClientRect(h, &rc);
        HBRUSH brush =
            ::CreateSolidBrush(std::string(text) == "cover" ? RGB(200, 0, 0) : RGB(255, 255, 255));
        ::FillRect(dc, &rc, brush);
        ::DeleteObject(brush);
        // The text checks read these runs. Label and value share one run in the first row, are two
        // runs at the same height in the second, and the last three form a column at x 200 with
        // its header on top. The lengths are bytes at two per Chinese character: the first is 4 +
        // 1 + 4 = 9, "12.5万" is 4 + 2 = 6. A changed text needs its length changed too.
        if (std::string(text) == "main")
        {
            ::TextOut(dc, 10, 10, "状态 正常", 9);
            ::TextOut(dc, 10, 40, "成交", 4);
            ::TextOut(dc, 80, 40, "12.5万", 6);
            ::TextOut(dc, 200, 80, "涨幅", 4);
            ::TextOut(dc, 200, 100, "+1.00%", 6);
            ::TextOut(dc, 200, 120, "0.00", 4);
        }
        ::EndPaint(h, &ps);
        return 0;
    }
    case WM_COMMAND:
        // The low word is the control's identifier. The high word, the notification code, is
        // dropped, so a button click is noted simply as "command 1360".
        g_scenarioSeen.events.push_back("command " + std::to_string(LOWORD(wp)));
        return 0;
    case WM_KEYDOWN:
        // This is the virtual key code, not the character: typing "a" is noted as "key 65" here
        // and as "char a" by the next case.
        g_scenarioSeen.events.push_back("key " + std::to_string(wp));
        return 0;
    case WM_CHAR:
        // The cast keeps one byte, which is enough for the ASCII text the tests type.
        g_scenarioSeen.events.push_back(std::string("char ") + static_cast<char>(wp));
        return 0;
    default:
        return ::DefWindowProc(h, msg, wp, lp);
    }
}

// The runner's view of the program, reduced to fixed answers and public fields. A test sets the
// fields before a run to decide what the checks find, and reads posted and closeCalls afterwards
// to see what the runner asked for.
class ScenarioTestHost : public scenario::IScenarioHost
{
public:
    HWND MainWindow() override { return main; }
    std::string CurrentPage() override { return page; }
    bool CurrentGoods(std::string& code, std::string& name) override
    {
        code = "600000";
        name = "浦发银行";
        return true;
    }
    std::string CurrentSkin() override { return "blue"; }
    bool StaticDownloadsEnded() override { return downloadsEnded; }
    // "status" is the one block that exists, and it is the main window itself, so the text and
    // column checks on it read what ScenarioTestProc draws.
    HWND FindBlock(const std::string& name) override { return name == "status" ? main : nullptr; }
    bool FindCaptionControl(const std::string&, int, RECT&) override { return false; }
    // Nothing is sent to a window: a "command" step shows up in posted and not in
    // g_scenarioSeen.events. That is how a test tells it from a click, which does reach the window
    // procedure.
    bool PostToPage(UINT message, WPARAM, LPARAM) override
    {
        posted.push_back(message);
        // The message that makes the page ask its server.
        if (message == requestingMessage)
            ++written[requestPacket];
        return true;
    }
    HWND LoginFrame() override { return nullptr; }
    HWND LoginPage() override { return nullptr; }
    bool LoginPageLoaded() override { return false; }
    bool RequestLoginElements(const std::vector<std::string>&,
                              std::function<void(bool, std::vector<RECT>)>) override
    {
        // The callback is dropped without being called; false is the whole answer.
        return false;
    }
    std::string UserName() override { return std::string(); }
    std::vector<std::string> LogFiles() override { return logs; }
    std::map<UINT, uint64_t> RequestsWritten() override { return written; }
    // Merely counted, since the test process has to live on. A test that needs the program's end
    // reports it itself through OnProgramEnded.
    void CloseProgram() override { ++closeCalls; }

    HWND main = nullptr;
    std::string page = "page_zxg";
    bool downloadsEnded = false;
    std::vector<UINT> posted;
    std::vector<std::string> logs;
    // Running totals per packet number, never reset by the host. The runner has to take
    // differences: with 3 requests preset for a packet, one more makes the total 4 but counts as
    // 1.
    std::map<UINT, uint64_t> written;
    UINT requestingMessage = 0;
    UINT requestPacket = 0;
    int closeCalls = 0;
};

class ScenarioRunnerTest : public ::testing::Test
{
protected:
    // The GUI application must exist before the first window is made, and the class must be
    // registered before MakeWindow uses it. The result of RegisterClass is not checked because the
    // class is never unregistered here, and later tests ask for the same name with the same
    // procedure.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        g_scenarioSeen = ScenarioSeen();
        WNDCLASS wc{};
        wc.lpfnWndProc = &ScenarioTestProc;
        wc.lpszClassName = "ScenarioTestWindow";
        ::RegisterClass(&wc);
        m_host.main = MakeWindow("main", 100, 100, 400, 300);
    }
    void TearDown() override
    {
        // A test may already have destroyed a window, hence the IsWindow test. Child windows are
        // not listed; they go with their parent.
        for (HWND h : m_windows)
            if (::IsWindow(h))
                ::DestroyWindow(h);
    }

    // The window is visible at once and goes on top of those made before it, which the covering
    // tests rely on. TearDown destroys it.
    HWND MakeWindow(const char* title, int x, int y, int cx, int cy)
    {
        HWND h = ::CreateWindowEx(0, "ScenarioTestWindow", title, WS_POPUP | WS_VISIBLE, x, y, cx,
                                  cy, nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(h);
        return h;
    }

    scenario::RunnerOptions Options()
    {
        // The short settle and hold times keep the tests quick. The print callback captures the
        // fixture, so a runner must not outlive it; m_printed collects the output of successive
        // runners until a test clears it.
        scenario::RunnerOptions options;
        options.name = "unit";
        options.shotDir = m_dir.str();
        // Joined without a separator, so the directory string has to end with one for State() to
        // read the same file.
        options.stateFile = m_dir.str() + "state";
        options.print = [this](const std::string& line) { m_printed += line + "\n"; };
        options.settleQuietMs = 50;
        options.settleMaxMs = 300;
        options.holdMs = 300;
        return options;
    }

    // Runs a scenario to its end (or until the runner waits for the program to end).
    void Run(scenario::CScenarioRunner& runner)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(runner.Start());
        // Pumping delivers the paint and input messages the steps depend on. The 20 seconds only
        // bound a hang; what the runner printed so far then explains where it stood.
        EXPECT_TRUE(pelvar::PumpUntil([&] { return runner.Finished(); }, 20000)) << m_printed;
    }

    std::vector<scenario::Step> Steps(const std::string& text)
    {
        std::vector<scenario::Step> steps;
        std::string error;
        // An EXPECT, as an ASSERT cannot return from a function that yields a value. After a parse
        // error the test goes on with whatever steps were filled in.
        EXPECT_TRUE(scenario::ParseScenario(text, steps, error)) << error;
        return steps;
    }

    std::string State() { return testsupport::ReadFileBytes(m_dir.path() / "state"); }

    testsupport::TempDir m_dir;
    ScenarioTestHost m_host;
    std::vector<HWND> m_windows;
    std::string m_printed;
};

TEST_F(ScenarioRunnerTest, ChecksPassAndAFailedOneNamesItsStepAndSavesTheScreen)
{
    MakeWindow("提示", 200, 150, 120, 60);
    scenario::CScenarioRunner runner(m_host,
                                     Steps(U8(u8"expect page page_zxg\n"
                                              u8"expect goods 600000\n"
                                              u8"expect window 提示 visible\n"
                                              u8"expect text status 状态 ^正常$\n"
                                              u8"expect text status 成交 万$\n"
                                              u8"\n"
                                              u8"expect text status 状态 ^故障$ within 0.3\n"
                                              u8"wait 30\n")),
                                     Options());
    Run(runner);
    ASSERT_TRUE(runner.Failed());
    // rfind with position 0 matches at the start only, so this is a prefix test; the reason that
    // follows the colon is checked separately.
    EXPECT_EQ(
        runner.Failure().rfind(U8(u8"line 7: expect text status 状态 ^故障$ within 0.3: "), 0), 0u)
        << runner.Failure();
    // What the field read instead.
    EXPECT_NE(runner.Failure().find(U8(u8"正常")), std::string::npos) << runner.Failure();
    EXPECT_EQ(State(), "failed " + runner.Failure() + "\n");
    EXPECT_EQ(m_host.closeCalls, 1);
    // The screen, and each visible window of ours on its own.
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "unit-failed-screen.png"));
    // Each comparison adds 0 or 1. The whole-screen picture shares the prefix and is left out, so
    // the two visible windows, "main" and "提示", give 2.
    int windows = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        windows += entry.path().filename().string().rfind("unit-failed-", 0) == 0 &&
                   entry.path().filename().string() != "unit-failed-screen.png";
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(m_printed.find("wait 30"), std::string::npos) << "a step after the failed one ran";
}

TEST_F(ScenarioRunnerTest, PageGoodsAndWindowChecksSayWhatTheySaw)
{
    struct Case
    {
        // A one-step scenario that must fail, and a part of the reason it must give. The short
        // limits matter because a failing check uses up its time before it gives up.
        std::string line;
        std::string why;
    } cases[] = {
        {"expect page page_chart within 0.2", "the page shown is page_zxg"},
        {"expect skin black within 0.2", "the skin is blue"},
        {"expect downloads done within 0.2", "the static downloads have not ended"},
        {"expect goods 000001 within 0.2", U8(u8"600000 浦发银行")},
        {U8(u8"expect window 提示 visible within 0.2"), U8(u8"no visible window is named 提示")},
        {"expect window main hidden within 0.2", "is visible"},
        {U8(u8"expect text status 市盈率 . within 0.2"), U8(u8"no text 市盈率 is drawn")},
        {U8(u8"expect text status * no 正常 within 0.2"), U8(u8"reads \"状态 正常\"")},
        // A percentage column with a bare figure in its second row.
        {U8(u8"expect column status 涨幅 %$ within 0.2"),
         U8(u8"row 2 of the column 涨幅 reads \"0.00\"")},
    };
    for (const Case& c : cases)
    {
        m_printed.clear();
        scenario::CScenarioRunner runner(m_host, Steps(c.line), Options());
        Run(runner);
        EXPECT_TRUE(runner.Failed()) << c.line;
        EXPECT_NE(runner.Failure().find(c.why), std::string::npos)
            << c.line << " -> " << runner.Failure();
    }
}

// A step's time limit bounds a hang: on a slow build or machine it is given its figure times the
// bound scale, so a check that does not hold fails only after the scaled time, and says so.
TEST_F(ScenarioRunnerTest, TimeLimitsAreGivenTheirFigureTimesTheBoundScale)
{
    scenario::RunnerOptions options = Options();
    options.boundScale = 4;
    scenario::CScenarioRunner runner(m_host, Steps(U8(u8"expect window 提示 visible within 0.25")),
                                     options);
    // Taken before the start so that the whole wait is inside the measured span: 4 x 0.25 s = 1000
    // ms. There is no upper bound, since a slow machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    Run(runner);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(runner.Failed());
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000)) << "failed before 4 x 0.25 s";
    EXPECT_NE(m_printed.find("limits at 4.0 times their figures"), std::string::npos) << m_printed;
}

TEST_F(ScenarioRunnerTest, OnTopMustHoldAndNamesWhatCoversTheWindow)
{
    // It covers x and y from 150 to 250, inside the main window's 100 to 500 by 100 to 400. A
    // partial cover is thus enough to fail the check.
    MakeWindow("over", 150, 150, 100, 100); // made last: on top of the main window
    scenario::CScenarioRunner covered(m_host, Steps("expect window main on-top within 0.5"),
                                      Options());
    Run(covered);
    ASSERT_TRUE(covered.Failed());
    EXPECT_NE(covered.Failure().find("another window covers it"), std::string::npos)
        << covered.Failure();

    scenario::CScenarioRunner top(m_host, Steps("expect window over on-top within 2"), Options());
    Run(top);
    EXPECT_FALSE(top.Failed()) << top.Failure();
    // The first runner left "failed" in the same state file, so this also shows that a later
    // result replaces an earlier one.
    EXPECT_EQ(State(), "passed\n");
}

TEST_F(ScenarioRunnerTest, ShownComparesTheScreenWithTheWindowsOwnPicture)
{
    // The cover spans 90 to 510 by 90 to 410 and so hides the main window completely. Its red
    // matches none of the white picture below, which makes the share shown exactly 0 %.
    HWND cover = MakeWindow("cover", 90, 90, 420, 320);
    scenario::CScenarioRunner covered(m_host, Steps("expect window main shown within 0.3"),
                                      Options());
    Run(covered);
    ASSERT_TRUE(covered.Failed());
    EXPECT_NE(covered.Failure().find("the screen does not show the window main: only 0 %"),
              std::string::npos)
        << covered.Failure();

    ::ShowWindow(cover, SW_HIDE);
    scenario::CScenarioRunner uncovered(m_host, Steps("expect window main shown within 2"),
                                        Options());
    Run(uncovered);
    EXPECT_FALSE(uncovered.Failed()) << uncovered.Failure();
}

TEST_F(ScenarioRunnerTest, ClicksKeysAndTextReachTheWindowsAPersonWouldReach)
{
    // For a child window the menu argument carries the control identifier. The scenario clicks the
    // button once by that number and once by its caption with an offset, and both must arrive at
    // the parent as the same command.
    HWND button = ::CreateWindowEx(
        0, "Button", "游客登录", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 200, 100, 30,
        m_host.main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1360)), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    scenario::CScenarioRunner runner(m_host,
                                     Steps(U8(u8"click 1360\n"
                                              u8"click \"游客登录\" 5 5\n"
                                              u8"command 3059\n")),
                                     Options());
    Run(runner);
    EXPECT_FALSE(runner.Failed()) << runner.Failure();
    EXPECT_EQ(g_scenarioSeen.events, (std::vector<std::string>{"command 1360", "command 1360"}));
    EXPECT_EQ(m_host.posted, (std::vector<UINT>{3059}));
    // Each input step prints its response.
    EXPECT_NE(m_printed.find("response: "), std::string::npos) << m_printed;

    // The clicks' events are dropped, and the focus is set to the main window because keyboard
    // input goes to the window that has it.
    g_scenarioSeen = ScenarioSeen();
    ::SetFocus(m_host.main);
    scenario::CScenarioRunner keys(m_host, Steps("key F5\ntype ab\nkey Left 2\n"), Options());
    Run(keys);
    EXPECT_FALSE(keys.Failed()) << keys.Failure();
    // A typed letter gives a key and a character, in that order, while F5 and Left give a key
    // alone. "key Left 2" repeats the key.
    EXPECT_EQ(g_scenarioSeen.events,
              (std::vector<std::string>{"key " + std::to_string(VK_F5), "key 65", "char a",
                                        "key 66", "char b", "key " + std::to_string(VK_LEFT),
                                        "key " + std::to_string(VK_LEFT)}));
}

TEST_F(ScenarioRunnerTest, ARestartClosesTheProgramAndTheNextStartGoesOnAfterIt)
{
    const std::string text = "wait 0\nrestart\nexpect window main visible\n";
    scenario::CScenarioRunner first(m_host, Steps(text), Options());
    Run(first);
    EXPECT_TRUE(first.RestartAsked());
    EXPECT_FALSE(first.Failed());
    EXPECT_EQ(m_host.closeCalls, 1);
    // The number is the zero-based index of the step to go on with: "wait 0" is 0, "restart" is 1,
    // the window check is 2. The second runner gets the same value as firstStep.
    EXPECT_EQ(State(), "resume 2\n");
    EXPECT_EQ(first.OnProgramEnded(0), 0);

    m_printed.clear();
    scenario::RunnerOptions options = Options();
    options.firstStep = 2;
    scenario::CScenarioRunner second(m_host, Steps(text), options);
    Run(second);
    EXPECT_FALSE(second.Failed()) << second.Failure();
    EXPECT_EQ(State(), "passed\n");
    EXPECT_EQ(m_printed.find("step 1 "), std::string::npos) << m_printed;
}

TEST_F(ScenarioRunnerTest, AnEndBeforeTheLastStepFailsUnlessTheLastInputEndedIt)
{
    scenario::CScenarioRunner early(m_host, Steps("wait 10\nkey F5\n"), Options());
    ASSERT_TRUE(early.Start());
    // One tick by hand, without pumping, begins the ten-second wait. Reporting the end now catches
    // the runner in the middle of its first step.
    early.Tick();
    EXPECT_EQ(early.OnProgramEnded(0), 1);
    EXPECT_NE(early.Failure().find("line 1: wait 10: the terminal ended before the step was done"),
              std::string::npos)
        << early.Failure();
    EXPECT_EQ(State(), "failed " + early.Failure() + "\n");

    // The last step's key closed the program (a close question answered, say).
    scenario::CScenarioRunner last(m_host, Steps("wait 0\nkey Return\n"), Options());
    ASSERT_TRUE(last.Start());
    // Waits for the last step to be printed and not for Finished(), because the end has to be
    // reported while the runner may still be waiting on that key's effect.
    ASSERT_TRUE(
        pelvar::PumpUntil([&] { return m_printed.find("key Return") != std::string::npos; }));
    EXPECT_EQ(last.OnProgramEnded(0), 0);
    EXPECT_FALSE(last.Failed());
    EXPECT_EQ(State(), "passed\n");
}

TEST_F(ScenarioRunnerTest, OnlyLogLinesWrittenDuringTheScenarioCount)
{
    const std::filesystem::path log = m_dir.path() / "Log" / "UbPelvar_20261217.log";
    testsupport::WriteFileBytes(log, "10:00:00 ERROR an old failure\r\n");
    m_host.logs = {log.string()};
    scenario::CScenarioRunner clean(m_host, Steps("expect log no ERROR\n"), Options());
    Run(clean);
    EXPECT_FALSE(clean.Failed()) << clean.Failure();

    // Built before the new line is appended and started after it. The line must count, so the
    // runner has to note the log's length when it is constructed, not in Start().
    scenario::CScenarioRunner broken(m_host, Steps("wait 0.2\nexpect log no ERROR\n"), Options());
    std::ofstream(log, std::ios::app) << "10:00:05 ERROR CLoginDlg: the page broke\r\n";
    Run(broken);
    ASSERT_TRUE(broken.Failed());
    EXPECT_NE(broken.Failure().find("the log has: 10:00:05 ERROR CLoginDlg: the page broke"),
              std::string::npos)
        << broken.Failure();

    // Built after the CLoginDlg line was written, so the check finds nothing new and fails once
    // its second is over.
    scenario::CScenarioRunner found(m_host, Steps("expect log CLoginDlg within 1\n"), Options());
    Run(found);
    EXPECT_TRUE(found.Failed()) << "a line from before the runner started was taken";

    // Where the log stood when the program started: what the start-up logged counts, what an
    // earlier run logged does not, and a file made since counts whole.
    const std::filesystem::path later = m_dir.path() / "Log" / "UbPelvar_20261218.log";
    testsupport::WriteFileBytes(later, "00:00:01 INFO CInfoFile::Open: 3 entries\r\n");
    m_host.logs = {log.string(), later.string()};
    // The length before the start-up line is added. Both older lines lie below this offset, so the
    // CLoginDlg one is ignored although the file still holds it.
    const uint64_t before = testsupport::ReadFileBytes(log).size();
    std::ofstream(log, std::ios::app) << "10:00:09 INFO start-up done\r\n";
    scenario::RunnerOptions options = Options();
    options.logStartKnown = true;
    // The second log is left out on purpose: a file without an entry is read from its beginning,
    // which is how "3 entries" is found. The given offsets also replace the lengths at
    // construction, otherwise "start-up done" would be missed.
    options.logStart = {{log.string(), before}};
    scenario::CScenarioRunner program(
        m_host,
        Steps("expect log \"start-up done\"\nexpect log \"3 entries\"\nexpect log no CLoginDlg\n"),
        options);
    Run(program);
    EXPECT_FALSE(program.Failed()) << program.Failure();
}

TEST_F(ScenarioRunnerTest, SentChecksCountTheRequestsAfterTheLastInput)
{
    // From here on each posted 3059 adds one request of packet 31901 in PostToPage; any other
    // message adds none.
    m_host.requestingMessage = 3059;
    m_host.requestPacket = 31901;
    // Requests from before the scenario, and from before the last input, do not count.
    m_host.written = {{31901, 3}, {2, 7}};
    scenario::CScenarioRunner quiet(m_host, Steps("expect sent no 31901\n"), Options());
    Run(quiet);
    EXPECT_FALSE(quiet.Failed()) << quiet.Failure();

    struct Case
    {
        const char* steps;
        const char* failure; // nullptr: passes
    };
    // 0x7C9D is 31901 in hexadecimal, so both spellings must name the same packet. In the third
    // case the second command moves the starting point past the first one's request, which leaves
    // none to count. In the last, packet 2 stays at its preset 7.
    const Case cases[] = {
        {"command 3059\nexpect sent 31901 within 2\n", nullptr},
        {"command 3059\nexpect sent 0x7C9D\n", nullptr},
        {"command 3059\ncommand 3060\nexpect sent no 31901\n", nullptr},
        {"command 3059\nexpect sent no 31901\n", "line 2: expect sent no 31901: 1 request(s) of "
                                                 "packet 31901 went out after the last input"},
        {"command 3060\nexpect sent 31901 within 0.5\n",
         "line 2: expect sent 31901 within 0.5: no request of packet 31901 went out after the last "
         "input"},
        {"command 3059\nexpect sent 2 within 0.5\n", "no request of packet 2"},
    };
    // The host's totals carry over between cases: five of the six post 3059, taking packet 31901
    // from 3 to 8. The cases hold only because each runner counts from its own last input.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        scenario::CScenarioRunner runner(m_host, Steps(c.steps), Options());
        Run(runner);
        if (c.failure == nullptr)
            EXPECT_FALSE(runner.Failed()) << runner.Failure();
        else
        {
            EXPECT_TRUE(runner.Failed());
            EXPECT_NE(runner.Failure().find(c.failure), std::string::npos) << runner.Failure();
        }
    }
}

} // namespace
