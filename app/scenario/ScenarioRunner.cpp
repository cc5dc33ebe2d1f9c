/*
 * Plays a parsed list of steps against the running terminal from a window timer, so the program's
 * own message loop keeps turning meanwhile. A step either sends input and is then measured until
 * the screen settles, or is looked at again and again until it holds or its time is up; the login
 * and the opening page have stages of their own. Keys and mouse actions go through a queue that
 * gives out one entry at the end of a tick, because an input may open a modal loop in which the
 * timer ticks again. What the terminal shows comes from the host interface and from the windows
 * themselves: their drawn texts, pixels and classes. The first failure ends the run, and the
 * outcome goes to the output, the state file and the exit code.
 */
#include "app/scenario/ScenarioRunner.h"

#include "app/scenario/ScenarioTexts.h"

#include "platform/web/DHtmlDialog.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/DesktopInput.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <typeinfo>

namespace scenario
{

namespace
{

constexpr UINT_PTR kRunnerTimer = 0x5C3A;
// How often a check looks again.
constexpr double kCheckPollMs = 150;
// The share of a window's pixels the screen must show for it to count as shown (web pages and
// a moving market make the rest differ).
constexpr double kShownShare = 0.6;
// A person's pace: keys typed, a key held down (its repeats), a field clicked before typing.
constexpr unsigned kTypeGapMs = 90;
constexpr unsigned kRepeatGapMs = 50;
constexpr unsigned kFieldGapMs = 300;
// How often a person clicks a guest button that does nothing before giving up.
constexpr int kLoginClicks = 3;
// The timer callback carries no context of its own, so it reaches the runner through this pointer.
// Start sets it and the destructor clears it.
CScenarioRunner* g_runner = nullptr;

// The test for null covers a tick that is delivered when the runner is already gone.
void CALLBACK OnRunnerTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_runner)
        g_runner->Tick();
}

// The terminal's names and window texts are in GBK, the scenario and the report in UTF-8. A name
// from a step goes through here before it is compared with one of the terminal's.
std::string RunnerGbk(const std::string& utf8)
{
    return pelvar::Utf8ToGbk(utf8);
}

std::string RunnerUtf8(const std::string& gbk)
{
    return pelvar::GbkToUtf8(gbk);
}

std::string RunnerMs(double ms)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.0f ms", ms);
    return buf;
}

// Takes up to 511 bytes; a longer text is cut, so a name longer than that cannot match a window by
// its text.
std::string WindowTextOf(HWND h)
{
    char buf[512] = {};
    ::GetWindowText(h, buf, sizeof(buf));
    return buf;
}

std::string WindowClassOf(HWND h)
{
    char buf[256] = {};
    ::GetClassName(h, buf, sizeof(buf));
    return buf;
}

// The C++ class of the window's object ("CLoginDlg"), without namespaces; empty for a window
// that has none.
std::string ObjectClassOf(HWND h)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(h);
    if (pWnd == nullptr)
        return std::string();
    int status = 0;
    // The type name is taken from the object, not from the pointer, so it is the most derived
    // class. The demangler allocates its result, which has to be freed; freeing null after a
    // failure is allowed, and then the raw name is used.
    char* demangled = abi::__cxa_demangle(typeid(*pWnd).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*pWnd).name();
    std::free(demangled);
    // Cuts after the last "::", so "a::b::CDlg" becomes "CDlg" and scenarios can name a class
    // without its namespace.
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// A dialog's template id, 0 for other windows.
UINT TemplateIdOf(HWND h)
{
    // The 0 for "no dialog" is not an id to match, which is why WindowMatches tests for it before
    // comparing.
    auto* pDialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h));
    return pDialog ? pDialog->m_nIDHelp : 0;
}

BOOL CALLBACK CollectRunnerWindow(HWND h, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(h);
    return TRUE;
}

// Every window: the top-level ones in z-order, each followed by its descendants.
std::vector<HWND> AllRunnerWindows()
{
    std::vector<HWND> tops;
    ::EnumWindows(&CollectRunnerWindow, reinterpret_cast<LPARAM>(&tops));
    // A parent stands before its descendants here, so a search by name meets the outer window
    // before a child that answers to the same name.
    std::vector<HWND> all;
    for (HWND top : tops)
    {
        all.push_back(top);
        ::EnumChildWindows(top, &CollectRunnerWindow, reinterpret_cast<LPARAM>(&all));
    }
    return all;
}

// A name that is a number throughout means an id: "1360" matches a child with that control id or a
// dialog made from that template. Anything else, "1360a" included, has to equal the C++ class, the
// window class or the window text exactly.
bool WindowMatches(HWND h, const std::string& nameGbk)
{
    char* end = nullptr;
    const long id = std::strtol(nameGbk.c_str(), &end, 10);
    if (!nameGbk.empty() && end && *end == 0)
        return (::GetParent(h) && ::GetDlgCtrlID(h) == id) ||
               (TemplateIdOf(h) != 0 && TemplateIdOf(h) == static_cast<UINT>(id));
    return ObjectClassOf(h) == nameGbk || WindowClassOf(h) == nameGbk || WindowTextOf(h) == nameGbk;
}

// Repaints a window with its children and returns the texts it drew.
std::vector<DrawnText> RecordTexts(HWND hwnd)
{
    // Child windows draw for themselves, so recording is switched on for each of them before the
    // one repaint that covers them all. A window left out here would have its texts missing from
    // the result.
    std::vector<HWND> windows{hwnd};
    ::EnumChildWindows(hwnd, &CollectRunnerWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND h : windows)
        pelvar::StartDrawRecording(h);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::vector<DrawnText> texts;
    for (HWND h : windows)
    {
        // The calls are taken before the recording of that window is stopped.
        for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(h))
        {
            if (call.text.empty())
                continue;
            // The rectangle is relative to the window that drew the text. In screen coordinates
            // the texts of different windows can be compared with each other, and a click can aim
            // at them.
            RECT rc = call.rect;
            ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&rc), 2);
            texts.push_back({RunnerUtf8(call.text), rc, ObjectClassOf(h)});
        }
        pelvar::StopDrawRecording(h);
    }
    return texts;
}

// Which window drew a text, and where on the screen: a check that fails on a text names its block.
std::string WhereDrawn(const std::vector<DrawnText>& texts, const std::string& value)
{
    for (const DrawnText& t : texts)
        if (t.text == value)
            return " (drawn by " + (t.drawer.empty() ? std::string("a window") : t.drawer) +
                   " at " + std::to_string(t.rc.left) + "," + std::to_string(t.rc.top) + ")";
    return std::string();
}

// Counts bytes and adds three dots: a text of 400 bytes becomes its first 300 and "...". Long log
// lines and value lists stay readable in a failure this way.
std::string RunnerShorten(std::string s, size_t max = 300)
{
    if (s.size() > max)
        s = s.substr(0, max) + "...";
    return s;
}

// A window as the screen shows it, with the pictures of the web pages in it.
void SaveWindowShot(HWND hWnd, const std::string& path)
{
    if (!pelvar::SaveWindowPng(hWnd, path))
        return;
    // The window itself is in the list too, since it may be a web page rather than the parent of
    // one.
    std::vector<HWND> pages{hWnd};
    ::EnumChildWindows(hWnd, &CollectRunnerWindow, reinterpret_cast<LPARAM>(&pages));
    CImage shot;
    if (FAILED(shot.Load(path.c_str())))
        return;
    CRect rcWindow;
    ::GetWindowRect(hWnd, &rcWindow);
    bool bDrawn = false;
    for (HWND hPage : pages)
    {
        auto* pPage = dynamic_cast<CDHtmlDialog*>(CWnd::FromHandlePermanent(hPage));
        CImage page;
        // Anything that is not a visible page, or whose picture cannot be saved or loaded, is
        // passed over; the window's own picture stays as it is in that place.
        if (pPage == nullptr || !::IsWindowVisible(hPage) ||
            !pPage->SavePageShot((path + ".page.png").c_str()) ||
            FAILED(page.Load((path + ".page.png").c_str())))
            continue;
        CRect rcPage;
        pPage->GetClientRect(&rcPage);
        pPage->ClientToScreen(&rcPage);
        // Both rectangles are in screen coordinates, so their difference is the place inside the
        // picture. A page at x 150 in a window at x 100 is drawn at x 50.
        page.Draw(shot.GetDC(), rcPage.left - rcWindow.left, rcPage.top - rcWindow.top);
        shot.ReleaseDC();
        bDrawn = true;
    }
    // All pages use the same temporary file one after the other, so a single removal after the
    // loop is enough.
    std::remove((path + ".page.png").c_str());
    if (bDrawn)
        shot.Save(path.c_str());
}

} // namespace

// The processor time of all threads of the process together. Two busy threads use about two
// seconds in one second of real time, so the share computed from it can exceed 100 %.
long double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long double>(ts.tv_sec) + ts.tv_nsec / 1e9L;
}

// Takes over the steps and fixes the starting points for later checks: which step comes first,
// where each log file stood and how many requests had been written. Nothing is played until Start
// has set the timer.
CScenarioRunner::CScenarioRunner(IScenarioHost& host, std::vector<Step> steps,
                                 RunnerOptions options)
    : m_host(host), m_steps(std::move(steps)), m_options(std::move(options))
{
    m_index = m_options.firstStep;
    // Sizes noted before the application started are preferred, because they let the log checks
    // see what the start-up logged. Without them the logs count from now.
    if (m_options.logStartKnown)
        m_logStart = m_options.logStart;
    else
        for (const std::string& file : m_host.LogFiles())
        {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            m_logStart.emplace_back(file, ec ? 0 : static_cast<uint64_t>(size));
        }
    // The first baseline for the checks of sent requests; each step that sends input takes a new
    // one.
    m_sentAtInput = m_host.RequestsWritten();
}

// The timer window is usually destroyed by the time the runner goes, hence the test of the handle.
// The global pointer is cleared only if it still points here, so a newer runner keeps its place.
CScenarioRunner::~CScenarioRunner()
{
    if (m_timerWindow && ::IsWindow(m_timerWindow))
        ::KillTimer(m_timerWindow, kRunnerTimer);
    if (g_runner == this)
        g_runner = nullptr;
}

CScenarioRunner* CScenarioRunner::Current()
{
    return g_runner;
}

// Needs the main window, as the timer belongs to it. Returns false without that window or when the
// timer cannot be set; otherwise the first step begins with the first tick.
bool CScenarioRunner::Start()
{
    m_timerWindow = m_host.MainWindow();
    if (!m_timerWindow)
        return false;
    g_runner = this;
    Print(std::string("scenario ") + m_options.name + ": " + std::to_string(m_steps.size()) +
          " steps" +
          (m_index ? ", going on at step " + std::to_string(m_index + 1) + " after the restart"
                   : std::string()) +
          (pelvar::HasDesktopInput() ? ", input through the desktop"
                                     : ", input through the toolkit (no desktop)"));
    if (m_options.boundScale != 1)
    {
        char buf[120];
        std::snprintf(buf, sizeof(buf), "  time and CPU limits at %.1f times their figures",
                      m_options.boundScale);
        Print(buf);
    }
    return ::SetTimer(m_timerWindow, kRunnerTimer, m_options.tickMs, &OnRunnerTimer) != 0;
}

// Flushed line by line, so the report is complete up to the last step even if the program ends
// abruptly. A print function in the options takes the lines instead.
void CScenarioRunner::Print(const std::string& line)
{
    if (m_options.print)
        m_options.print(line);
    else
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

// The file is overwritten, so it holds the latest outcome only: a failure, a pass or the place to
// resume.
void CScenarioRunner::WriteState(const std::string& text)
{
    if (m_options.stateFile.empty())
        return;
    std::ofstream out(m_options.stateFile, std::ios::trunc);
    out << text << "\n";
}

// Turns a limit in seconds into time on this machine: 30 seconds at a scale of 1.5 are 45000 ms.
// It is meant for limits; durations the scenario asks for, such as a wait, are not scaled.
std::chrono::milliseconds CScenarioRunner::Bound(double seconds) const
{
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * m_options.boundScale * 1000));
}

// Uses the steady clock, so a change of the system time in the middle of a step does not disturb
// limits or measurements.
double CScenarioRunner::ElapsedMs(TimePoint since) const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

void CScenarioRunner::Tick()
{
    // A step may itself run a message loop, for instance while it repaints or saves a picture. A
    // tick that arrives from inside it is dropped, and so is a tick after the end.
    if (m_inTick || m_finished)
        return;
    m_inTick = true;
    switch (m_phase)
    {
    case Phase::Begin:
        BeginStep();
        break;
    case Phase::Poll:
        PollStep();
        break;
    case Phase::Measure:
        MeasureStep();
        break;
    case Phase::Login:
        LoginStep();
        break;
    case Phase::Opening:
        OpeningStep();
        break;
    }
    m_inTick = false;
    // One input a turn, at a person's pace. Input delivered in place (offscreen) may run a
    // modal loop that ticks the runner again: by now the runner is in the measuring phase of
    // this step and goes on from there.
    if (!m_inputQueue.empty() && std::chrono::steady_clock::now() >= m_nextInputAt)
    {
        // The entry leaves the queue before its action runs. Were it still at the front, a tick
        // from a modal loop opened by the action would send the same input again.
        QueuedInput input = std::move(m_inputQueue.front());
        m_inputQueue.pop_front();
        if (!m_inputStarted)
        {
            // Response times count from the first input of a step, not from the moment it was
            // queued.
            m_inputStarted = true;
            m_inputSent = std::chrono::steady_clock::now();
        }
        // Set ahead of the action for the same nested ticks: they keep the gap too.
        m_nextInputAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(input.gapMs);
        // This comes last, and the entry is a local copy: a nested tick may have moved on to the
        // next step and emptied the queue by the time the action returns.
        input.action();
    }
}

// Only stores the action; Tick runs it. The gap is the pause after this entry, before the next one
// may go.
void CScenarioRunner::QueueInput(unsigned gapMs, std::function<void()> action)
{
    m_inputQueue.push_back({gapMs, std::move(action)});
}

// The next step begins on the next tick, so the terminal handles its messages in between.
void CScenarioRunner::NextStep()
{
    ++m_index;
    m_phase = Phase::Begin;
}

// The order matters: the pictures are taken while the windows still stand, then the state is
// written, and Finish closes the program last. Callers have to return straight after it.
void CScenarioRunner::Fail(const std::string& reason)
{
    // The index can stand behind the last step, in which case the last one is named in the report.
    const Step& step = m_steps[std::min(m_index, m_steps.size() - 1)];
    m_failed = true;
    m_failure = "line " + std::to_string(step.line) + ": " + step.source + ": " + reason;
    Print("FAILED at " + m_failure);
    SaveFailureShots();
    WriteState("failed " + m_failure);
    Finish(false);
}

// Ends the run one way or the other. On a failure the report and the state file have been written
// by Fail, so only a pass is noted here. The exit code follows later, when the message loop is
// over.
void CScenarioRunner::Finish(bool passed)
{
    m_finished = true;
    if (passed)
    {
        Print("scenario " + m_options.name + " passed");
        WriteState("passed");
    }
    if (m_timerWindow && ::IsWindow(m_timerWindow))
        ::KillTimer(m_timerWindow, kRunnerTimer);
    m_host.CloseProgram();
}

// Called after the message loop. If Finish has run, the result is already decided; otherwise the
// terminal closed by itself in the middle of the scenario, and it is settled here whether that was
// the expected end.
int CScenarioRunner::OnProgramEnded(int exitCode)
{
    // A restart is neither a pass nor a failure: the state file says where to go on and must not
    // be overwritten.
    if (m_restart)
        return exitCode;
    if (!m_finished)
    {
        m_finished = true;
        // A last step may be the one that closes the terminal, such as a click on its close
        // button. If the program ends while the response to that step is being measured, the
        // scenario has passed. An end in any other phase or at an earlier step is a failure.
        if (m_phase == Phase::Measure && m_index + 1 >= m_steps.size())
        {
            Print("  the terminal ended after the last step");
            Print("scenario " + m_options.name + " passed");
            WriteState("passed");
            return exitCode;
        }
        m_failed = true;
        if (m_index < m_steps.size())
        {
            const Step& step = m_steps[m_index];
            m_failure = "line " + std::to_string(step.line) + ": " + step.source +
                        ": the terminal ended before the step was done";
        }
        else
            m_failure = "the terminal ended before the scenario was done";
        Print("FAILED at " + m_failure);
        WriteState("failed " + m_failure);
    }
    return m_failed ? 1 : exitCode;
}

// Saves the whole screen first and then each visible top-level window, so a window that others
// cover can still be seen. For a scenario named "login" the first window's file is
// "login-failed-1-", its class and ".png". Without a picture folder nothing is saved.
void CScenarioRunner::SaveFailureShots()
{
    if (m_options.shotDir.empty())
        return;
    const std::string base = m_options.shotDir + m_options.name + "-failed";
    pelvar::ScreenPixels screen;
    if (pelvar::CaptureScreen(pelvar::ScreenBounds(), screen) &&
        pelvar::SaveScreenPixels(screen, base + "-screen.png"))
        Print("  screen saved as " + base + "-screen.png");
    std::vector<HWND> tops;
    ::EnumWindows(&CollectRunnerWindow, reinterpret_cast<LPARAM>(&tops));
    int n = 0;
    for (HWND h : tops)
    {
        if (!::IsWindowVisible(h))
            continue;
        const std::string path = base + "-" + std::to_string(++n) + "-" + ObjectClassOf(h) + ".png";
        SaveWindowShot(h, path);
        Print("  window " + ObjectClassOf(h) + " \"" + RunnerUtf8(WindowTextOf(h)) +
              "\" saved as " + path);
    }
}

// ---- steps ----

void CScenarioRunner::BeginStep()
{
    // Reached after the last step, and at once when a restart was the last step and the program
    // was started again.
    if (m_index >= m_steps.size())
    {
        Finish(true);
        return;
    }
    const Step& step = m_steps[m_index];
    Print("step " + std::to_string(m_index + 1) + " (line " + std::to_string(step.line) +
          "): " + step.source);
    // The times and marks of the step before are cleared here, before the kinds branch off. The
    // limit given in the step counts if there is one, else the default; some kinds below replace
    // it with their own.
    m_stepStart = std::chrono::steady_clock::now();
    const double within = step.seconds > 0 ? step.seconds : m_options.defaultWithin;
    m_deadline = m_stepStart + Bound(within);
    m_why.clear();
    m_polledOnce = false;
    m_holding = false;
    m_lostHold = false;
    switch (step.kind)
    {
    case StepKind::Wait:
        // A wait is a duration, not a limit, so it is not stretched on a slow machine.
        m_deadline =
            m_stepStart + std::chrono::milliseconds(static_cast<int64_t>(step.seconds * 1000));
        m_phase = Phase::Poll;
        return;
    case StepKind::Key:
    {
        const KeyChord chord = step.chord;
        // Has to come before the input is queued, because it empties the queue.
        StartMeasure();
        for (int i = 0; i < step.count; ++i)
            QueueInput(kRepeatGapMs, [this, chord] { SendKeyChord(chord); });
        return;
    }
    case StepKind::Type:
    {
        StartMeasure();
        QueueText(step.text);
        return;
    }
    case StepKind::Command:
        StartMeasure();
        if (!m_host.PostToPage(step.message, step.wParam, step.lParam))
        {
            Fail("no page is shown to take the message");
            return;
        }
        // A posted message does not pass through the input queue, so the mark that input has gone
        // out is set by hand. Without it MeasureStep would wait for an input that never comes.
        m_inputStarted = true;
        return;
    case StepKind::LoginGuest:
    case StepKind::LoginUser:
        m_loginStage = 0;
        m_loginClicks = 0;
        m_loginAnswered = false;
        // Covers the time until the frame shows and can be used. Once the guest button is clicked
        // or the name is about to be typed, LoginStep sets a new limit.
        m_deadline = m_stepStart + Bound(30);
        m_phase = Phase::Login;
        return;
    case StepKind::CloseOpening:
        m_openingClicked = false;
        m_openingClicks = 0;
        m_deadline = m_stepStart + Bound(step.seconds > 0 ? step.seconds : 30);
        m_phase = Phase::Opening;
        return;
    case StepKind::Shot:
    {
        pelvar::ScreenPixels screen;
        const std::string path = m_options.shotDir + step.text + ".png";
        // Without a folder the step still passes, so a scenario can be played where no pictures
        // are wanted. A folder that cannot be written to is a failure.
        if (m_options.shotDir.empty())
            Print("  no screenshot folder: nothing saved");
        else if (pelvar::CaptureScreen(pelvar::ScreenBounds(), screen) &&
                 pelvar::SaveScreenPixels(screen, path))
            Print("  saved " + path);
        else
        {
            Fail("the screen could not be saved as " + path);
            return;
        }
        NextStep();
        return;
    }
    case StepKind::Texts:
    {
        // A block of the current page goes before other windows. If the block is hidden, a visible
        // window of the same name is taken instead.
        HWND h = m_host.FindBlock(RunnerGbk(step.target.name));
        if (!h || !::IsWindowVisible(h))
            h = ResolveWindow(step.target, true);
        if (!h)
        {
            Fail("no block of the page shown and no visible window is named " + step.target.name);
            return;
        }
        // Positions are printed relative to the corner of the block, which is how a click step
        // gives its point: a text printed at (40, 12) can be clicked with those numbers.
        RECT origin{};
        ::GetWindowRect(h, &origin);
        for (const DrawnText& t : RecordTexts(h))
            Print("  (" + std::to_string(t.rc.left - origin.left) + "," +
                  std::to_string(t.rc.top - origin.top) + ")-(" +
                  std::to_string(t.rc.right - origin.left) + "," +
                  std::to_string(t.rc.bottom - origin.top) + ") \"" + t.text + "\"");
        NextStep();
        return;
    }
    case StepKind::Windows:
    {
        std::vector<HWND> tops;
        ::EnumWindows(&CollectRunnerWindow, reinterpret_cast<LPARAM>(&tops));
        const HWND active = pelvar::DesktopActiveWindow();
        for (HWND h : tops)
        {
            if (!::IsWindowVisible(h))
                continue;
            RECT rc{};
            ::GetWindowRect(h, &rc);
            const std::string cls = ObjectClassOf(h);
            Print("  " + (cls.empty() ? WindowClassOf(h) : cls) + " \"" +
                  RunnerUtf8(WindowTextOf(h)) + "\" (" + std::to_string(rc.left) + "," +
                  std::to_string(rc.top) + ")-(" + std::to_string(rc.right) + "," +
                  std::to_string(rc.bottom) + ")" + (pelvar::IsTopOnScreen(h) ? " on top" : "") +
                  (h == active ? " active" : ""));
        }
        NextStep();
        return;
    }
    case StepKind::Restart:
        Print("  the terminal closes and starts again in the same folder");
        WriteState("resume " + std::to_string(m_index + 1));
        // This takes the place of Finish, which would report a pass and replace the resume line.
        // The mark also makes OnProgramEnded return the program's own exit code.
        m_restart = true;
        m_finished = true;
        if (m_timerWindow && ::IsWindow(m_timerWindow))
            ::KillTimer(m_timerWindow, kRunnerTimer);
        m_host.CloseProgram();
        return;
    case StepKind::ExpectMoved:
        // Reference 0 stands for "no picture taken yet"; the first poll that finds the target
        // takes one.
        m_movedReference = 0;
        m_movedRect = RECT{};
        break;
    case StepKind::ExpectCpu:
        m_cpuStart = ProcessCpuSeconds();
        // The length of the measurement, 2 seconds if the step gives none. It is not stretched;
        // the allowed percentage is scaled instead when the time is over.
        m_deadline = m_stepStart + std::chrono::milliseconds(static_cast<int64_t>(
                                       (step.seconds > 0 ? step.seconds : 2.0) * 1000));
        break;
    default:
        break;
    }
    m_phase = Phase::Poll;
    // Pointer steps and checks start polling at once.
    PollStep();
}

void CScenarioRunner::PollStep()
{
    const Step& step = m_steps[m_index];
    const auto now = std::chrono::steady_clock::now();
    // Worked out before the attempt, so a step is always tried once more before it fails for lack
    // of time, even if the tick came late.
    const bool timeUp = now >= m_deadline;
    switch (step.kind)
    {
    case StepKind::Wait:
        if (timeUp)
            NextStep();
        return;
    case StepKind::Click:
    case StepKind::DoubleClick:
    case StepKind::RightClick:
    case StepKind::Move:
    case StepKind::Wheel:
    {
        POINT pt{};
        std::string why;
        // The target may still be on its way, so the search is repeated on each tick, and the
        // reason for not finding it is reported only once the time is up.
        if (ResolvePoint(step, pt, why))
        {
            const StepKind kind = step.kind;
            const int notches = step.count;
            Print("  at (" + std::to_string(pt.x) + ", " + std::to_string(pt.y) + ")");
            // The reference picture is taken before the input is queued, and the phase changes, so
            // this poll does not run again for the same step.
            StartMeasure();
            QueueInput(kTypeGapMs, [this, kind, pt, notches] { SendPointer(kind, pt, notches); });
        }
        else if (timeUp)
            Fail(why);
        return;
    }
    case StepKind::Drag:
    {
        POINT from{};
        POINT to{};
        std::string why;
        // ResolvePoint reads the step's first point. A copy with the second point in its place
        // lets the same code find the end of the drag.
        Step end = step;
        end.point = step.pointTo;
        if (ResolvePoint(step, from, why) && ResolvePoint(end, to, why))
        {
            Print("  from (" + std::to_string(from.x) + ", " + std::to_string(from.y) + ") to (" +
                  std::to_string(to.x) + ", " + std::to_string(to.y) + ")");
            StartMeasure();
            QueueInput(kTypeGapMs, [this, from, to] { SendDrag(from, to); });
        }
        else if (timeUp)
            Fail(why);
        return;
    }
    case StepKind::ExpectCpu:
    {
        if (!timeUp)
            return;
        // Divides by the time that really passed, since the tick comes somewhat after the
        // deadline. Half a second of processor time over 2.0 seconds is 25 %.
        const double wall = ElapsedMs(m_stepStart) / 1000.0;
        const double used = static_cast<double>(ProcessCpuSeconds() - m_cpuStart);
        const double percent = wall > 0 ? used / wall * 100.0 : 0;
        char buf[160];
        std::snprintf(buf, sizeof(buf), "the terminal used %.1f %% of a core over %.1f s", percent,
                      wall);
        // Reaching the limit already fails. A limit of 20 % at a scale of 2 allows anything below
        // 40 %.
        if (percent >= step.percent * m_options.boundScale)
            Fail(buf);
        else
        {
            Print(std::string("  ") + buf);
            NextStep();
        }
        return;
    }
    case StepKind::ExpectMoved:
    {
        // The first rounds only try to find the target and take the picture to compare with; the
        // comparison starts on a later tick.
        if (m_movedReference == 0)
        {
            std::string why;
            if (TargetRect(step.target, m_movedRect, why) &&
                pelvar::ScreenFingerprint(m_movedRect, m_movedReference))
                return;
            // An attempt that failed must not leave a half-made reference, or the next tick would
            // compare with it.
            m_movedReference = 0;
            if (timeUp)
                Fail(why.empty() ? "the block's pixels could not be read" : why);
            return;
        }
        uint64_t now64 = 0;
        // The place on the screen stays the one found at first, even if the target moves
        // meanwhile.
        if (pelvar::ScreenFingerprint(m_movedRect, now64) && now64 != m_movedReference)
        {
            Print("  changed after " + RunnerMs(ElapsedMs(m_stepStart)));
            NextStep();
        }
        else if (timeUp)
            Fail("the block's pixels stayed the same");
        return;
    }
    case StepKind::ExpectLog:
        // The log writer is a thread of its own: a line logged just now needs a moment.
        if (step.negate && ElapsedMs(m_stepStart) < 500)
            return;
        // An expected line is looked for again on each tick until the time is up. For an unwanted
        // one the first look after the half second decides, whichever way it falls.
        if (CheckLog(step))
            NextStep();
        else if (step.negate || timeUp)
            Fail(m_why);
        return;
    case StepKind::ExpectSent:
        // A request goes out on a later turn of the event loop than the input that made it.
        if (step.negate && ElapsedMs(m_stepStart) < 500)
            return;
        // Decided in the same way as the log check, but counted from the last step that sent input
        // rather than from the start of the program.
        if (CheckSent(step))
            NextStep();
        else if (step.negate || timeUp)
            Fail(m_why);
        return;
    default:
        break;
    }
    // The checks look a few times a second: a text check repaints its block each time.
    if (m_polledOnce && ElapsedMs(m_lastPoll) < kCheckPollMs && !timeUp)
        return;
    // The first look is immediate, and one is made at the deadline whatever the interval, so the
    // verdict does not rest on an old look.
    m_polledOnce = true;
    m_lastPoll = now;
    const bool holds = CheckNow(step);
    // Stacking and activation must hold a while: a frame that fights the main window for the
    // top is on top for moments only.
    const bool lasting =
        step.kind == StepKind::ExpectWindow && (step.state == "on-top" || step.state == "active");
    // The state has to be seen at each look for the whole holding time. A single look without it
    // starts the count again; other checks pass the first time they hold.
    if (holds && lasting)
    {
        if (!m_holding)
        {
            m_holding = true;
            m_holdSince = now;
        }
        if (ElapsedMs(m_holdSince) >= m_options.holdMs)
        {
            NextStep();
            return;
        }
    }
    else if (holds)
    {
        NextStep();
        return;
    }
    else
    {
        // Remembered for the failure text, which can then tell a window that came to the top
        // briefly from one that never did.
        if (m_holding)
            m_lostHold = true;
        m_holding = false;
    }
    // Three endings get different words: the state was reached and lost again, it was still
    // holding but not yet long enough, or the check did not hold at all.
    if (timeUp)
        Fail(m_lostHold && !m_holding ? m_why + " (it held for moments only)"
             : m_holding ? "it had held for only " + RunnerMs(ElapsedMs(m_holdSince)) + " of the " +
                               RunnerMs(m_options.holdMs) + " asked when the time was up"
                         : m_why);
}

// ---- response ----

void CScenarioRunner::StartMeasure()
{
    // Takes the state of things before the input: the picture of the screen, the counts of
    // requests and the time. It also clears what an earlier step left in the queue, so the caller
    // adds its input afterwards.
    m_phase = Phase::Measure;
    m_measureIsLast = m_index + 1 >= m_steps.size();
    if (!pelvar::ScreenFingerprint(pelvar::ScreenBounds(), m_reference))
        m_reference = 0;
    m_lastSeen = m_reference;
    // Below zero means that no change has been seen; an elapsed time cannot be negative.
    m_firstChangeMs = -1;
    m_lastChangeMs = -1;
    m_inputSent = std::chrono::steady_clock::now();
    m_inputStarted = false;
    m_inputQueue.clear();
    // From here on the check for sent requests counts. Steps without input leave this baseline
    // alone, so several checks in a row refer to the same input.
    m_sentAtInput = m_host.RequestsWritten();
    // The first input may go at the end of the current tick.
    m_nextInputAt = m_inputSent;
}

void CScenarioRunner::MeasureStep()
{
    // Changes on the screen before the first input has gone are not its response.
    if (!m_inputStarted)
        return;
    const double elapsed = ElapsedMs(m_inputSent);
    uint64_t digest = 0;
    if (!pelvar::ScreenFingerprint(pelvar::ScreenBounds(), digest))
    {
        Print("  response: not measured (the screen cannot be read)");
        NextStep();
        return;
    }
    // Compared with the picture before, not with the one from the start: each further change moves
    // the time of settling on, and a return to the old picture is a change too.
    if (digest != m_lastSeen)
    {
        if (m_firstChangeMs < 0)
            m_firstChangeMs = elapsed;
        m_lastChangeMs = elapsed;
        m_lastSeen = digest;
    }
    // The response is the whole input's: it is not over while keys are still to be typed.
    if (!m_inputQueue.empty())
        return;
    // Settled means quiet for long enough, but the time reported is that of the last change. With
    // changes at 120 and 480 ms and a quiet time of 300 ms, the step ends at about 780 ms and
    // reports 120 and 480.
    if (m_firstChangeMs >= 0 && elapsed - m_lastChangeMs >= m_options.settleQuietMs)
    {
        Print("  response: first change " + RunnerMs(m_firstChangeMs) + ", settled " +
              RunnerMs(m_lastChangeMs));
        NextStep();
    }
    else if (elapsed >= m_options.settleMaxMs)
    {
        // A screen that does not change, or does not come to rest, does not fail the step; the
        // response is reported, and judging the result is left to the checks that follow.
        if (m_firstChangeMs < 0)
            Print("  response: no change on screen within " + RunnerMs(elapsed));
        else
            Print("  response: first change " + RunnerMs(m_firstChangeMs) +
                  ", still changing after " + RunnerMs(elapsed));
        NextStep();
    }
}

// ---- input ----

void CScenarioRunner::SendKeyChord(const KeyChord& chord)
{
    // Modifiers that are not part of the chord stand as 0 and are skipped below.
    const UINT modKeys[] = {chord.ctrl ? static_cast<UINT>(VK_CONTROL) : 0u,
                            chord.shift ? static_cast<UINT>(VK_SHIFT) : 0u,
                            chord.alt ? static_cast<UINT>(VK_MENU) : 0u};
    if (pelvar::HasDesktopInput())
    {
        bool ok = true;
        // The call stands before "&& ok", so it is made even after an earlier key failed, and each
        // key that went down also comes up.
        for (UINT vk : modKeys)
            if (vk)
                ok = pelvar::DesktopKey(vk, true) && ok;
        ok = pelvar::DesktopKey(chord.vk, true) && ok;
        ok = pelvar::DesktopKey(chord.vk, false) && ok;
        // Released in the opposite order, as fingers leave the keys: Ctrl+Shift+A goes down as
        // Ctrl, Shift, A and comes up as A, Shift, Ctrl.
        for (auto it = std::rbegin(modKeys); it != std::rend(modKeys); ++it)
            if (*it)
                pelvar::DesktopKey(*it, false);
        pelvar::DesktopSync();
        if (!ok)
            Print("  the desktop keyboard has no such key");
        return;
    }
    const UINT mods = (chord.ctrl ? MK_CONTROL : 0) | (chord.shift ? MK_SHIFT : 0) |
                      (chord.alt ? pelvar::MK_ALT : 0);
    // What the key types, for a letter or a digit without Ctrl or Alt.
    char text[2] = {0, 0};
    // Key codes of letters are those of the capitals: A is 65, and 65 + 32 = 97 is "a". With Shift
    // the capital stays. Digits lie below "A" and are typed as their own code. With Ctrl or Alt
    // the key types nothing.
    if (!chord.ctrl && !chord.alt &&
        ((chord.vk >= 'A' && chord.vk <= 'Z') || (chord.vk >= '0' && chord.vk <= '9')))
        text[0] = static_cast<char>(chord.shift || chord.vk < 'A' ? chord.vk : chord.vk + 32);
    pelvar::SimulateKey(chord.vk, true, text[0] ? text : nullptr, mods);
    pelvar::SimulateKey(chord.vk, false, nullptr, mods);
}

void CScenarioRunner::QueueText(const std::string& text)
{
    // Each byte becomes an entry of its own, so the pause falls between the single keys and the
    // terminal can react to one before the next.
    for (const char c : text)
        QueueInput(kTypeGapMs,
                   [c]
                   {
                       if (pelvar::HasDesktopInput())
                       {
                           pelvar::DesktopTypeChar(c);
                           pelvar::DesktopSync();
                           return;
                       }
                       const char typed[2] = {c, 0};
                       // The key of a small letter has the code of its capital: "c" is sent as key
                       // "C" with the text "c".
                       const UINT vk = static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                       pelvar::SimulateKey(vk, true, typed);
                       pelvar::SimulateKey(vk, false);
                   });
}

void CScenarioRunner::SendDrag(POINT from, POINT to)
{
    // The button held over a few moves, as a hand drags.
    constexpr int kSteps = 8;
    // Multiplies before dividing, so the last move lands exactly on the end point. From x 100 to
    // 180 the third of eight moves is at 100 + 80 * 3 / 8 = 130.
    auto between = [from, to](int i) {
        return POINT{from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps};
    };
    if (pelvar::HasDesktopInput())
    {
        pelvar::DesktopMouseMove(from);
        pelvar::DesktopMouseButton(1, true);
        for (int i = 1; i <= kSteps; ++i)
        {
            pelvar::DesktopSync();
            pelvar::DesktopMouseMove(between(i));
        }
        pelvar::DesktopMouseButton(1, false);
        pelvar::DesktopSync();
        return;
    }
    HWND top = ::WindowFromPoint(from);
    // Climbs from a child to its top-level window. The style is tested as well, because GetParent
    // also answers with the owner of a popup, and a popup has to take its input itself.
    while (top && ::GetParent(top) && (::GetWindowLong(top, GWL_STYLE) & WS_CHILD))
        top = ::GetParent(top);
    if (!top)
        return;
    auto client = [top](POINT pt)
    {
        ::ScreenToClient(top, &pt);
        return pt;
    };
    // The window under the starting point gets all the events, also those for points outside it,
    // as a window does that holds the mouse during a drag.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, client(from));
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, client(from));
    // A handler may close the window in the middle of the drag, so the handle is tested before
    // each further event.
    for (int i = 1; i <= kSteps && ::IsWindow(top); ++i)
        pelvar::SimulateMouse(top, WM_MOUSEMOVE, client(between(i)), MK_LBUTTON);
    if (::IsWindow(top))
        pelvar::SimulateMouse(top, WM_LBUTTONUP, client(to));
}

void CScenarioRunner::SendPointer(StepKind kind, POINT pt, int notches)
{
    if (pelvar::HasDesktopInput())
    {
        // The pointer goes to the place first, so a button or the wheel acts there. For a plain
        // move the number of clicks is 0 and nothing else follows.
        pelvar::DesktopMouseMove(pt);
        const int button = kind == StepKind::RightClick ? 3 : 1;
        const int clicks = kind == StepKind::DoubleClick ? 2 : kind == StepKind::Move ? 0 : 1;
        if (kind == StepKind::Wheel)
            pelvar::DesktopWheel(notches);
        else
            for (int i = 0; i < clicks; ++i)
            {
                pelvar::DesktopMouseButton(button, true);
                pelvar::DesktopMouseButton(button, false);
            }
        pelvar::DesktopSync();
        return;
    }
    // Without a desktop the top-level window under the point takes it, as Qt would pick it.
    HWND top = ::WindowFromPoint(pt);
    while (top && ::GetParent(top) && (::GetWindowLong(top, GWL_STYLE) & WS_CHILD))
        top = ::GetParent(top);
    if (!top)
        return;
    POINT client = pt;
    ::ScreenToClient(top, &client);
    switch (kind)
    {
    case StepKind::Move:
        pelvar::SimulateMouse(top, WM_MOUSEMOVE, client);
        break;
    case StepKind::Wheel:
        pelvar::SimulateMouse(top, WM_MOUSEMOVE, client);
        // A notch is WHEEL_DELTA, that is 120: three notches send 360, and the sign gives the
        // direction.
        pelvar::SimulateWheel(top, client, notches * WHEEL_DELTA);
        break;
    case StepKind::RightClick:
        pelvar::SimulateMouse(top, WM_MOUSEMOVE, client);
        pelvar::SimulateMouse(top, WM_RBUTTONDOWN, client);
        if (::IsWindow(top))
            pelvar::SimulateMouse(top, WM_RBUTTONUP, client);
        break;
    default:
        // The move comes first, so the window can set its hover state before the button goes down.
        // The handle is tested between the events, because a press alone may close the window.
        pelvar::SimulateMouse(top, WM_MOUSEMOVE, client);
        pelvar::SimulateMouse(top, WM_LBUTTONDOWN, client);
        if (::IsWindow(top))
            pelvar::SimulateMouse(top, WM_LBUTTONUP, client);
        if (kind == StepKind::DoubleClick && ::IsWindow(top))
        {
            // The second press of a double click arrives as a message of its own, so the window
            // sees down, up, double click, up.
            pelvar::SimulateMouse(top, WM_LBUTTONDBLCLK, client);
            if (::IsWindow(top))
                pelvar::SimulateMouse(top, WM_LBUTTONUP, client);
        }
        break;
    }
}

// ---- login ----

void CScenarioRunner::LoginStep()
{
    const Step& step = m_steps[m_index];
    const bool guest = step.kind == StepKind::LoginGuest;
    const bool timeUp = std::chrono::steady_clock::now() >= m_deadline;
    HWND frame = m_host.LoginFrame();
    const bool shown = frame && ::IsWindowVisible(frame);
    // One stage is handled per tick. A guest goes from 0 to 1 to 5, and back to 1 for another
    // click; a user goes from 0 to 2, 3 and 5.
    switch (m_loginStage)
    {
    case 0: // the frame shows (and, for a user, its page has loaded)
        if (shown && (guest || m_host.LoginPageLoaded()))
        {
            Print("  the login frame showed after " + RunnerMs(ElapsedMs(m_stepStart)));
            m_loginStage = guest ? 1 : 2;
        }
        else if (timeUp)
            Fail(shown ? "the login page did not load" : "the login frame did not show");
        return;
    case 1: // a guest: "游客登录", a button of the frame
    {
        // After an earlier click the frame may be closing (slowly on a busy machine): the
        // next stage sees it go. A frame that shows no button is waited for until the time
        // is up.
        if (!shown)
        {
            // The frame went away after a click, which is what stage 5 waits for. If it goes
            // before a click was made, the step fails.
            if (m_loginClicks > 0)
                m_loginStage = 5;
            else
                Fail("the login frame has no guest button");
            return;
        }
        HWND button = ::GetDlgItem(frame, 1360);
        if (!button || !::IsWindowVisible(button))
        {
            if (timeUp)
                Fail("the login frame has no guest button");
            return;
        }
        // A person clicks the button when they see it: while another window covers the frame
        // the click waits (and a frame that never comes on top fails the step).
        if (!pelvar::IsTopOnScreen(frame))
        {
            if (timeUp)
                Fail("the login frame never came on top to be clicked");
            return;
        }
        RECT rc{};
        ::GetWindowRect(button, &rc);
        const POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        // The first click starts a new limit for the rest of the login; later clicks do not extend
        // it.
        if (m_loginClicks == 0)
            m_deadline = std::chrono::steady_clock::now() + Bound(15);
        ++m_loginClicks;
        m_loginStage = 5;
        m_loginClickAt = std::chrono::steady_clock::now();
        // Cleared so that Tick takes the time anew when this click goes out; the report of how
        // long the frame took to close counts from there.
        m_inputStarted = false;
        QueueInput(kTypeGapMs, [this, pt] { SendPointer(StepKind::Click, pt, 0); });
        return;
    }
    case 2: // a user: where the page's fields are
        // Stage and mark are set before the question, so that an answer arriving during the call
        // is not wiped out afterwards.
        m_loginStage = 3;
        m_loginAnswered = false;
        if (!m_host.RequestLoginElements({"user", "nick", "login"},
                                         [this](bool ok, std::vector<RECT> rects)
                                         {
                                             m_loginAnswered = true;
                                             // The rectangles come in the order of the ids asked
                                             // for, so three of them mean that stage 3 can read
                                             // user, nick and login by position.
                                             m_loginAnswerOk = ok && rects.size() == 3;
                                             m_loginRects = std::move(rects);
                                         }))
            Fail("the login page cannot be asked where its fields are");
        return;
    case 3:
    {
        if (!m_loginAnswered)
        {
            if (timeUp)
                Fail("the login page did not tell where its fields are");
            return;
        }
        if (!m_loginAnswerOk)
        {
            Fail("the login page has no fields user, nick and login");
            return;
        }
        auto centre = [](const RECT& rc) {
            return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        };
        const POINT user = centre(m_loginRects[0]);
        const POINT nick = centre(m_loginRects[1]);
        const POINT login = centre(m_loginRects[2]);
        const std::string name = step.text;
        // The whole entry is queued at once and stage 5 starts to wait. The queue keeps the order:
        // click the user field, type the name, click the nick field, type it again, click the
        // login button. The longer pause after a click gives the field time to take the focus.
        m_loginStage = 5;
        m_deadline = std::chrono::steady_clock::now() + Bound(20);
        m_inputStarted = false;
        QueueInput(kFieldGapMs, [this, user] { SendPointer(StepKind::Click, user, 0); });
        QueueText(name);
        QueueInput(kFieldGapMs, [this, nick] { SendPointer(StepKind::Click, nick, 0); });
        QueueText(name);
        QueueInput(kFieldGapMs, [this, login] { SendPointer(StepKind::Click, login, 0); });
        return;
    }
    case 5: // the frame closes and the user is the one asked for
        if (!shown)
        {
            // Converted to UTF-8, since the name in the step is in that encoding and is compared
            // byte for byte.
            const std::string user = RunnerUtf8(m_host.UserName());
            Print("  the login frame closed after " + RunnerMs(ElapsedMs(m_inputSent)) +
                  "; the user is " + (user.empty() ? "nobody" : user));
            // A user has to be the one named in the step; for a guest a name of any kind is
            // enough.
            if (!guest && user != step.text)
                Fail("the user logged in is \"" + user + "\", not " + step.text);
            else if (guest && user.empty())
                Fail("no guest is logged in");
            else
                NextStep();
        }
        else if (timeUp)
            Fail(guest ? "the login frame stayed after " + std::to_string(m_loginClicks) +
                             " click(s) on its guest button"
                       : "the login frame stayed after the click on its login button");
        else if (guest && m_loginClicks < kLoginClicks &&
                 ElapsedMs(m_loginClickAt) > 3000 * m_options.boundScale)
        {
            // Nothing happened: a person clicks again once the button shows.
            Print("  the login frame stayed after the click: clicking again");
            // Back to the stage that looks for the button, which finds its position again. This
            // happens at most until the third click, with more than 3 seconds times the scale
            // between them.
            m_loginStage = 1;
        }
        return;
    default:
        return;
    }
}

// ---- the opening page ----

// A person closes the opening page with its close button once it shows. The terminal gives a
// page that has not loaded in its time up without showing it (on a busy machine it may not
// load in time): then there is nothing to close, as when no page was chosen for this start.
void CScenarioRunner::OpeningStep()
{
    const bool timeUp = std::chrono::steady_clock::now() >= m_deadline;
    HWND opening = m_host.OpeningWindow();
    const bool visible = opening && ::IsWindowVisible(opening);
    // After the click only the window's visibility counts, not the state the page reports. The
    // time of the click is looked at only once it has really gone out, as before that it would
    // still be the time of an earlier input.
    if (m_openingClicked)
    {
        if (!visible)
        {
            Print("  the opening page closed after " + RunnerMs(ElapsedMs(m_inputSent)));
            NextStep();
        }
        else if (timeUp)
            Fail("the opening page stayed after " + std::to_string(m_openingClicks) +
                 " click(s) on its close button");
        else if (m_inputStarted && m_openingClicks < kLoginClicks &&
                 ElapsedMs(m_inputSent) > 3000 * m_options.boundScale)
        {
            // The button is part of the page, which may paint late: a person clicks again.
            Print("  the opening page stayed after the click: clicking again");
            // The next tick starts over with the page's state and the position of its window, in
            // case either has changed.
            m_openingClicked = false;
        }
        return;
    }
    switch (m_host.OpeningState())
    {
    case IScenarioHost::Opening::Loading:
        if (timeUp)
            Fail("the opening page was still loading");
        return;
    case IScenarioHost::Opening::Shown:
    {
        // The state can be ahead of the window, so the step waits until there is something on the
        // screen to click.
        if (!visible)
        {
            if (timeUp)
                Fail("the opening page counts as shown, but its window is hidden");
            return;
        }
        RECT rc{};
        ::GetWindowRect(opening, &rc);
        // The button is drawn inside the page and has no window of its own, so its place is
        // reckoned from the top right corner: with the right edge at 1000 and the top at 100 the
        // click goes to (954, 125).
        const POINT pt{rc.right - 46, rc.top + 25};
        Print("  the opening page showed; its close button at (" + std::to_string(pt.x) + ", " +
              std::to_string(pt.y) + ")");
        m_openingClicked = true;
        ++m_openingClicks;
        m_inputStarted = false;
        QueueInput(kTypeGapMs, [this, pt] { SendPointer(StepKind::Click, pt, 0); });
        return;
    }
    case IScenarioHost::Opening::None:
    case IScenarioHost::Opening::Closed:
        // There is nothing to click, but the step ends only when the window has left the screen as
        // well, so that it does not cover what the next steps aim at.
        if (visible)
        {
            if (timeUp)
                Fail("the opening page is over, but its window stays on the screen");
            return;
        }
        Print(m_host.OpeningState() == IScenarioHost::Opening::Closed
                  ? "  the terminal closed its opening page itself: nothing to close"
                  : "  no opening page on this start: nothing to close");
        NextStep();
        return;
    }
}

// ---- targets ----

HWND CScenarioRunner::ResolveWindow(const Target& target, bool visibleOnly)
{
    // Caption controls and the screen have no window to be looked up by name.
    if (target.kind != Target::Kind::Named)
        return nullptr;
    const std::string name = RunnerGbk(target.name);
    // The first visible match ends the search. The first hidden one is kept in case there is no
    // visible one and the caller accepts that.
    HWND hidden = nullptr;
    for (HWND h : AllRunnerWindows())
    {
        if (!WindowMatches(h, name))
            continue;
        if (::IsWindowVisible(h))
            return h;
        if (!hidden)
            hidden = h;
    }
    return visibleOnly ? nullptr : hidden;
}

bool CScenarioRunner::TargetRect(const Target& target, RECT& rc, std::string& why)
{
    // The rectangle is in screen coordinates for each kind of target. On failure the reason goes
    // into why and is shown if the time runs out.
    switch (target.kind)
    {
    case Target::Kind::CaptionPage:
        // The empty name tells the host to search by page index instead.
        if (m_host.FindCaptionControl(std::string(), target.index, rc))
            return true;
        why = "the caption has no page button " + std::to_string(target.index);
        return false;
    case Target::Kind::Caption:
        if (m_host.FindCaptionControl(RunnerGbk(target.name), 0, rc))
            return true;
        why = "the caption has no control " + target.name;
        return false;
    case Target::Kind::Screen:
        rc = pelvar::ScreenBounds();
        return true;
    case Target::Kind::Named:
        break;
    }
    // The same order as in the text checks: a visible block of the page, then any visible window
    // of that name.
    HWND h = m_host.FindBlock(RunnerGbk(target.name));
    if (!h || !::IsWindowVisible(h))
        h = ResolveWindow(target, true);
    if (!h)
    {
        why = "no block of the page shown and no visible window is named " + target.name;
        return false;
    }
    ::GetWindowRect(h, &rc);
    return true;
}

bool CScenarioRunner::ResolvePoint(const Step& step, POINT& pt, std::string& why)
{
    // A point on the screen is used as it stands; negative values have no special meaning here.
    if (step.target.kind == Target::Kind::Screen)
    {
        pt = step.point;
        return true;
    }
    RECT rc{};
    if (!TargetRect(step.target, rc, why))
        return false;
    // A text to aim at goes before a point given in numbers. The block is repainted for it, so the
    // position is the current one even if the content has moved since the last try.
    if (!step.anchor.empty())
    {
        HWND h = m_host.FindBlock(RunnerGbk(step.target.name));
        if (!h || !::IsWindowVisible(h))
            h = ResolveWindow(step.target, true);
        if (!h)
        {
            why = "a text can be looked for in a block or a window only";
            return false;
        }
        // The first matching text in the order of drawing is taken, and its middle is clicked.
        for (const DrawnText& t : RecordTexts(h))
            if (TextNames(t.text, step.anchor))
            {
                pt = POINT{(t.rc.left + t.rc.right) / 2, (t.rc.top + t.rc.bottom) / 2};
                return true;
            }
        why = "no text \"" + step.anchor + "\" is drawn in " + step.target.name;
        return false;
    }
    if (step.hasPoint)
    {
        // Negative values count from the right and bottom edges. In a block from x 100 to 500, 20
        // means 120 and -20 means 480, which keeps a step valid when the block changes its width.
        pt.x = step.point.x >= 0 ? rc.left + step.point.x : rc.right + step.point.x;
        pt.y = step.point.y >= 0 ? rc.top + step.point.y : rc.bottom + step.point.y;
    }
    else
        pt = POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    return true;
}

// ---- checks ----

bool CScenarioRunner::CheckNow(const Step& step)
{
    // Looks once and does not wait; PollStep repeats it. When the answer is false, m_why holds
    // what was seen instead, for the failure text.
    switch (step.kind)
    {
    case StepKind::ExpectPage:
    {
        const std::string page = m_host.CurrentPage();
        // Page names are compared without regard to case, in the terminal's own encoding.
        if (CString(page.c_str()).CompareNoCase(RunnerGbk(step.text).c_str()) == 0)
            return true;
        m_why = "the page shown is " + (page.empty() ? std::string("none") : RunnerUtf8(page));
        return false;
    }
    case StepKind::ExpectGoods:
    {
        std::string code;
        std::string name;
        if (!m_host.CurrentGoods(code, name))
        {
            m_why = "the page shows no goods";
            return false;
        }
        // Either the code or the name may be given, but it must match in full.
        if (code == RunnerGbk(step.text) || name == RunnerGbk(step.text))
            return true;
        m_why = "the page shows " + RunnerUtf8(code) + " " + RunnerUtf8(name);
        return false;
    }
    case StepKind::ExpectSkin:
    {
        const std::string skin = m_host.CurrentSkin();
        if (CString(skin.c_str()).CompareNoCase(RunnerGbk(step.text).c_str()) == 0)
            return true;
        m_why = "the skin is " + RunnerUtf8(skin);
        return false;
    }
    case StepKind::ExpectDownloads:
        if (m_host.StaticDownloadsEnded())
            return true;
        m_why = "the static downloads have not ended";
        return false;
    case StepKind::ExpectText:
    case StepKind::ExpectOrder:
    case StepKind::ExpectColumn:
        return CheckText(step);
    case StepKind::ExpectWindow:
        return CheckWindow(step);
    default:
        m_why = "not a check";
        return false;
    }
}

bool CScenarioRunner::CheckText(const Step& step)
{
    HWND h = m_host.FindBlock(RunnerGbk(step.target.name));
    if (!h || !::IsWindowVisible(h))
        h = ResolveWindow(step.target, true);
    if (!h)
    {
        m_why = "no block of the page shown and no visible window is named " + step.target.name;
        return false;
    }
    // The block is repainted once, and everything below works on that one set of texts, so values
    // and positions belong together.
    const std::vector<DrawnText> texts = RecordTexts(h);
    if (step.kind == StepKind::ExpectOrder)
    {
        std::vector<std::string> values;
        if (!ColumnValues(texts, step.text, values, m_why))
            return false;
        if (IsInOrder(values, step.state == "descending", m_why))
            return true;
        // The reason so far names only the values that are out of order; it is put behind the name
        // of the column and the block.
        m_why =
            "the column " + step.text + " of " + step.target.name + " is out of order: " + m_why;
        return false;
    }
    if (step.kind == StepKind::ExpectColumn)
    {
        // Every cell of the column matches (with no: none does); empty cells are skipped.
        std::vector<std::string> values;
        if (!ColumnValues(texts, step.text, values, m_why))
            return false;
        const std::regex pattern(step.pattern);
        int cells = 0;
        for (size_t row = 0; row < values.size(); ++row)
        {
            if (values[row].empty())
                continue;
            ++cells;
            // Passes when exactly one of the two is true: a cell that matches and no negation, or
            // a cell that does not match under negation.
            if (std::regex_search(values[row], pattern) != step.negate)
                continue;
            m_why = "row " + std::to_string(row + 1) + " of the column " + step.text + " reads \"" +
                    values[row] + "\"";
            return false;
        }
        // A column of empty cells fails in both forms, so a table that has not been filled yet
        // cannot pass a negated check.
        if (cells > 0)
            return true;
        m_why = "the column " + step.text + " shows no value";
        return false;
    }
    // m_why is handed in as well. If no value comes back, the reason stays as it stands after this
    // call.
    const std::vector<std::string> values = FieldValues(texts, step.text, m_why);
    const std::regex pattern(step.pattern);
    for (const std::string& value : values)
        if (std::regex_search(value, pattern))
        {
            // The first match decides: it is what a normal check waits for and what a negated one
            // must not find.
            if (!step.negate)
                return true;
            m_why = (step.text == "*" ? std::string("a text") : "the field " + step.text) + " of " +
                    step.target.name + " reads \"" + value + "\"" + WhereDrawn(texts, value);
            return false;
        }
    // Without a match a negated check holds only if the field showed some value; a field that was
    // not found proves nothing.
    if (step.negate)
        return !values.empty();
    if (!values.empty())
    {
        std::string seen;
        for (const std::string& value : values)
            seen += (seen.empty() ? "\"" : ", \"") + value + "\"";
        m_why = (step.text == "*" ? std::string("no text") : "the field " + step.text) + " of " +
                step.target.name + " (" + RunnerShorten(seen) + ") does not match " + step.pattern;
    }
    return false;
}

bool CScenarioRunner::CheckWindow(const Step& step)
{
    // Gathers the visible candidates first; the states below then ask whether one of them meets
    // the condition. A block that also matches as a window may be listed twice, which changes none
    // of the answers.
    const std::string name = RunnerGbk(step.target.name);
    std::vector<HWND> visible;
    // A block of the page shown by its name, else any window.
    if (HWND block = m_host.FindBlock(name); block && ::IsWindowVisible(block))
        visible.push_back(block);
    for (HWND h : AllRunnerWindows())
        if (WindowMatches(h, name) && ::IsWindowVisible(h))
            visible.push_back(h);
    // A window that does not exist counts as hidden too.
    if (step.state == "hidden")
    {
        if (visible.empty())
            return true;
        m_why = "the window " + step.target.name + " is visible";
        return false;
    }
    if (visible.empty())
    {
        m_why = "no visible window is named " + step.target.name;
        return false;
    }
    if (step.state == "visible")
        return true;
    if (step.state == "shown")
    {
        // The screen shows the window's own picture in its place: most pixels the same.
        std::string why;
        for (HWND h : visible)
        {
            // Pictures are taken of whole top-level windows, so for a block its main window is
            // compared.
            const HWND top = ::GetAncestor(h, GA_ROOT);
            RECT rc{};
            ::GetWindowRect(top, &rc);
            pelvar::ScreenPixels own;
            pelvar::ScreenPixels screen;
            // Pixels are compared by their index, which makes sense only for pictures of equal
            // size. A window that cannot be captured is passed over, and another candidate may
            // still pass.
            if (!pelvar::CaptureOwnWindow(top, own) || !pelvar::CaptureScreen(rc, screen) ||
                own.pixels.size() != screen.pixels.size() || own.pixels.empty())
                continue;
            // Only the pixels the window tells count: a web page inside it draws its own.
            size_t same = 0;
            size_t told = 0;
            for (size_t i = 0; i < own.pixels.size(); ++i)
            {
                // The top byte is 0 where the window's own picture says nothing about the pixel.
                if ((own.pixels[i] >> 24) == 0)
                    continue;
                ++told;
                // Compares the colour and ignores the top byte: 0xFF102030 and 0x00102030 count as
                // the same.
                same += ((own.pixels[i] ^ screen.pixels[i]) & 0xFFFFFF) == 0;
            }
            if (told == 0)
                continue;
            // Measured against the pixels told, not against all: 7000 of 10000 give 0.70 and pass,
            // 5000 give 0.50 and fail.
            const double share = static_cast<double>(same) / told;
            if (share >= kShownShare)
                return true;
            char buf[96];
            std::snprintf(buf, sizeof(buf), "%.0f %% of its pixels", share * 100);
            why = buf;
        }
        m_why = "the screen does not show the window " + step.target.name +
                (why.empty() ? std::string() : ": only " + why + " are its own");
        return false;
    }
    if (step.state == "on-top")
    {
        for (HWND h : visible)
            if (pelvar::IsTopOnScreen(::GetAncestor(h, GA_ROOT)))
                return true;
        m_why = "the window " + step.target.name + " is not on top: another window covers it";
        return false;
    }
    // active
    const HWND active = pelvar::DesktopActiveWindow();
    // Activation belongs to the top-level window, so a block counts as active when the window it
    // sits in is.
    for (HWND h : visible)
        if (::GetAncestor(h, GA_ROOT) == active)
            return true;
    // A null handle means that none of the terminal's windows is active, for example while another
    // program is in front.
    m_why = "the active window is " +
            (active ? ObjectClassOf(active) + " \"" + RunnerUtf8(WindowTextOf(active)) + "\""
                    : std::string("none of the terminal's"));
    return false;
}

bool CScenarioRunner::CheckLog(const Step& step)
{
    const std::regex pattern(step.pattern);
    for (const std::string& file : m_host.LogFiles())
    {
        // Reading starts at the size noted at the start. A file that had 5000 bytes then is read
        // from byte 5000; one that has appeared since is read from its beginning.
        uint64_t from = 0;
        for (const auto& [name, size] : m_logStart)
            if (name == file)
                from = size;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            continue;
        in.seekg(static_cast<std::streamoff>(from));
        std::string line;
        while (std::getline(in, line))
        {
            // The file is opened as binary so that the offset is exact, which leaves the carriage
            // return at the end of a line. It has to go, or a pattern ending in "$" would not
            // match.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // The pattern is in UTF-8 like the scenario, so the line is converted before the
            // search.
            const std::string utf8 = RunnerUtf8(line);
            if (!std::regex_search(utf8, pattern))
                continue;
            if (!step.negate)
                return true;
            m_why = "the log has: " + RunnerShorten(utf8);
            return false;
        }
    }
    // No matching line in any file is what a negated check asks for; this also holds when there
    // are no log files.
    if (step.negate)
        return true;
    m_why = "no line of the log matches " + step.pattern;
    return false;
}

bool CScenarioRunner::CheckSent(const Step& step)
{
    const std::map<UINT, uint64_t> now = m_host.RequestsWritten();
    const auto count = [](const std::map<UINT, uint64_t>& counts, UINT packet) -> uint64_t
    {
        // A packet that was never written has no entry and counts as 0.
        auto it = counts.find(packet);
        return it != counts.end() ? it->second : 0;
    };
    // The subtraction is kept from going below zero, which would wrap to a huge number: 7 now and
    // 5 before give 2, while 3 now and 5 before give 0.
    const uint64_t sent = count(now, step.message) -
                          std::min(count(now, step.message), count(m_sentAtInput, step.message));
    // True when something was sent and that was expected, or when nothing was sent and the step is
    // negated.
    if ((sent > 0) != step.negate)
        return true;
    m_why = step.negate ? std::to_string(sent) + " request(s) of packet " +
                              std::to_string(step.message) + " went out after the last input"
                        : "no request of packet " + std::to_string(step.message) +
                              " went out after the last input";
    return false;
}

} // namespace scenario
