#pragma once
// The scenario runner: plays a scenario's steps inside the running terminal, one after the
// other on a timer of the main window, so that it goes on in every message loop the program
// runs (modal dialogs and menus included). Input goes through the desktop (DesktopInput.h) as
// a person's keyboard and mouse; where there is no desktop (the offscreen platform of the unit
// tests) it is delivered through the toolkit's own event path instead. After each input step
// the runner prints the response: when the screen first changed and when it settled.
#include "app/scenario/ScenarioScript.h"
#include "platform/win/user/WinUser.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scenario
{

// What the runner reads from the program and asks of it (ScenarioProgram.cpp for the terminal).
// Texts in and out are GBK, as the program keeps them.
class IScenarioHost
{
public:
    virtual ~IScenarioHost() = default;
    // The main window, on which the runner's timer runs; null once it is gone.
    virtual HWND MainWindow() = 0;
    // The name of the page shown ("page_chart"); empty when none.
    virtual std::string CurrentPage() = 0;
    // The code and name of the goods the page shows (its blocks', else the page context's);
    // false when none.
    virtual bool CurrentGoods(std::string& code, std::string& name) = 0;
    // The skin template in use ("blue", "black", "white").
    virtual std::string CurrentSkin() = 0;
    // Whether the static downloads the last login started have ended (false before a login).
    virtual bool StaticDownloadsEnded() = 0;
    // A block of the page shown by its layout name or its class name; null when none.
    virtual HWND FindBlock(const std::string& name) = 0;
    // The screen rectangle of a control of the caption row: by its id, or (id empty) the page
    // button of a page index.
    virtual bool FindCaptionControl(const std::string& id, int pageIndex, RECT& rc) = 0;
    // Posts a message to the page shown; false when there is none.
    virtual bool PostToPage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The login frame while it is open, and the web page inside it; null otherwise.
    virtual HWND LoginFrame() = 0;
    virtual HWND LoginPage() = 0;
    // Whether the web page in the login frame has loaded a document.
    virtual bool LoginPageLoaded() = 0;
    // Asks the login page for the screen rectangles of its elements of these ids; done is
    // called later, on the user-interface thread, with false when the page could not tell.
    virtual bool RequestLoginElements(const std::vector<std::string>& ids,
                                      std::function<void(bool, std::vector<RECT>)> done) = 0;
    // The opening page shown over the main window after a login: its window (null when there
    // is none) and where it stands.
    enum class Opening
    {
        None,    // no page was chosen for this start, or there is no window
        Loading, // its page loads; it shows once loaded, or is given up after its time
        Shown,
        Closed, // closed by the user, by its own time, or given up before it showed
    };
    virtual HWND OpeningWindow() { return nullptr; }
    virtual Opening OpeningState() { return Opening::None; }
    // The name of the user logged in (a guest's too); empty before any login.
    virtual std::string UserName() = 0;
    // The log files the program writes to.
    virtual std::vector<std::string> LogFiles() = 0;
    // How many requests of each packet id the program has written to its servers so far.
    virtual std::map<UINT, uint64_t> RequestsWritten() = 0;
    // Ends the program as a person's last close does, without questions: open dialogs are left
    // with Cancel first.
    virtual void CloseProgram() = 0;
};

struct RunnerOptions
{
    std::string name;      // the scenario's name, first in every screenshot's name
    std::string shotDir;   // where screenshots go (with a trailing slash); empty: none
    std::string stateFile; // where the outcome is written ("passed", "failed ...", "resume N")
    size_t firstStep = 0;  // the step to start with (after a restart)
    // Where the runner's lines go (UTF-8); stdout when empty.
    std::function<void(const std::string&)> print;
    // The tick of the runner's timer.
    unsigned tickMs = 15;
    // Time given to a check that names none.
    double defaultWithin = 10;
    // Every time limit of a step bounds a hang, never a speed: it is given this many times its
    // figure, and a CPU limit (a guard against a busy loop) likewise. The build's and the
    // machine's slowness multiplied (BoundScale); 1 in the runner's own tests.
    double boundScale = 1;
    // The quiet time after which the screen counts as settled, and the longest wait for it.
    unsigned settleQuietMs = 300;
    unsigned settleMaxMs = 3000;
    // How long stacking and activation must hold for on-top and active.
    unsigned holdMs = 2000;
    // Where the log files stood when the program started (a file not listed was not there
    // yet), so that expect log also sees what the start-up logged before the runner began;
    // without it the log counts from the runner's start.
    bool logStartKnown = false;
    std::vector<std::pair<std::string, uint64_t>> logStart;
};

class CScenarioRunner
{
public:
    CScenarioRunner(IScenarioHost& host, std::vector<Step> steps, RunnerOptions options);
    ~CScenarioRunner();
    CScenarioRunner(const CScenarioRunner&) = delete;
    CScenarioRunner& operator=(const CScenarioRunner&) = delete;

    // Arms the timer on the host's main window; false when there is none.
    bool Start();
    // One turn of the runner (the timer calls it; tests may too).
    void Tick();

    bool Finished() const { return m_finished; }
    bool Failed() const { return m_failed; }
    // "line N: <step>: <reason>" of the failed step.
    const std::string& Failure() const { return m_failure; }
    bool RestartAsked() const { return m_restart; }
    // Called when the program's message loop has ended: a scenario whose steps are not all
    // done fails then, unless its last step's input (or a restart) ended the program. The
    // program's exit code, or 1 for a failed scenario.
    int OnProgramEnded(int exitCode);

    // The one runner of the process (null when none is running), for the timer.
    static CScenarioRunner* Current();

private:
    enum class Phase
    {
        Begin,   // the step is to start
        Poll,    // a check or a wait polls until it holds or its time is up
        Measure, // after input, the response on screen is measured
        Login,   // a login step's own sequence
        Opening, // closing the opening page: a click on its close button when it shows
    };
    using TimePoint = std::chrono::steady_clock::time_point;

    void BeginStep();
    void PollStep();
    void OpeningStep();
    void MeasureStep();
    void LoginStep();
    void NextStep();
    void Fail(const std::string& reason);
    void Finish(bool passed);
    void Print(const std::string& line);
    void WriteState(const std::string& text);
    void SaveFailureShots();
    // A hang bound of that many seconds, scaled for the build and the machine.
    std::chrono::milliseconds Bound(double seconds) const;
    double ElapsedMs(TimePoint since) const;

    // Input: sent after the turn is over its own state, since an input delivered in place
    // (offscreen) may open a modal loop that ticks the runner again.
    void StartMeasure();
    // Input waits in a queue and goes out one a turn, with a gap after each.
    void QueueInput(unsigned gapMs, std::function<void()> action);
    void QueueText(const std::string& text);
    void SendKeyChord(const KeyChord& chord);
    void SendPointer(StepKind kind, POINT screenPt, int notches);
    // The left button pressed at one screen point, moved to the other and let go there.
    void SendDrag(POINT from, POINT to);

    // Checks: true when it holds; otherwise why not, in m_why.
    bool CheckNow(const Step& step);
    bool CheckText(const Step& step);
    bool CheckWindow(const Step& step);
    bool CheckLog(const Step& step);
    bool CheckSent(const Step& step);

    // Targets.
    bool ResolvePoint(const Step& step, POINT& screenPt, std::string& why);
    HWND ResolveWindow(const Target& target, bool visibleOnly);
    bool TargetRect(const Target& target, RECT& rc, std::string& why);

    IScenarioHost& m_host;
    std::vector<Step> m_steps;
    RunnerOptions m_options;
    size_t m_index = 0;
    Phase m_phase = Phase::Begin;
    bool m_inTick = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_restart = false;
    std::string m_failure;
    std::string m_why;
    HWND m_timerWindow = nullptr;

    // The step under way.
    TimePoint m_stepStart;
    TimePoint m_deadline;
    struct QueuedInput
    {
        unsigned gapMs;
        std::function<void()> action;
    };
    std::deque<QueuedInput> m_inputQueue;
    TimePoint m_nextInputAt;
    bool m_inputStarted = false;
    // Response measurement.
    TimePoint m_inputSent;
    uint64_t m_reference = 0;
    uint64_t m_lastSeen = 0;
    double m_firstChangeMs = -1;
    double m_lastChangeMs = -1;
    bool m_measureIsLast = false;
    // Checks: when the last look was, and since when a lasting state has held.
    bool m_polledOnce = false;
    TimePoint m_lastPoll;
    bool m_holding = false;
    bool m_lostHold = false;
    TimePoint m_holdSince;
    // expect moved.
    uint64_t m_movedReference = 0;
    RECT m_movedRect{};
    // expect cpu.
    long double m_cpuStart = 0;
    // expect log: where each log file stood when the scenario (or the program) started.
    std::vector<std::pair<std::string, uint64_t>> m_logStart;
    // expect sent: the requests written up to the last input step (the start when none).
    std::map<UINT, uint64_t> m_sentAtInput;
    // login steps.
    int m_loginStage = 0;
    bool m_openingClicked = false;
    int m_openingClicks = 0;
    int m_loginClicks = 0;
    TimePoint m_loginClickAt;
    bool m_loginAnswered = false;
    bool m_loginAnswerOk = false;
    std::vector<RECT> m_loginRects;
};

// The CPU time the process has used so far, in seconds (every thread).
long double ProcessCpuSeconds();

} // namespace scenario
