// The terminal's side of the scenario runner: what it reads (the page shown, its goods and
// blocks, the caption's controls, the login frame, the log) and how it ends the program.
#include "app/scenario/ScenarioProgram.h"

#include "app/scenario/ScenarioRunner.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/goods/GoodsTable.h"
#include "core/net/DlgDownload.h"
#include "platform/web/DHtmlDialog.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/user/Menu.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/MainFrame.h"
#include "shell/frame/ViewCaption.h"
#include "shell/login/LoginDlg.h"
#include "shell/usercenter/DlgOpening.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageController.h"
#include "ui/xml/ControlUI.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace
{

// The frame comes from the permanent handle map, so the result is null while the window does not
// exist yet and when the handle belongs to an object of another class.
CMainFrame* ScenarioMainFrame()
{
    return dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(GetMainFrameHwnd()));
}

// Walks from the frame to its page controller to the page and stops with null at the first link
// that is absent. A page object whose window is not created yet, or is already destroyed, counts
// as no page, so callers can use its handle without testing it again.
CPage* ScenarioCurrentPage()
{
    CMainFrame* pFrame = ScenarioMainFrame();
    CXPageController* pController = pFrame ? pFrame->GetPageController() : nullptr;
    CPage* pPage = pController ? pController->GetCurrentPage() : nullptr;
    return pPage && ::IsWindow(pPage->GetSafeHwnd()) ? pPage : nullptr;
}

// Stops at the first top-level window whose object is a login frame. The variable behind lParam is
// written on a match only, so the caller must set it to null beforehand.
BOOL CALLBACK FindLoginFrameWindow(HWND h, LPARAM lParam)
{
    if (dynamic_cast<CLoginDlg*>(CWnd::FromHandlePermanent(h)))
    {
        *reinterpret_cast<CLoginDlg**>(lParam) =
            static_cast<CLoginDlg*>(CWnd::FromHandlePermanent(h));
        return FALSE;
    }
    return TRUE;
}

// Searched anew on each call: a pointer kept from an earlier turn could outlive the frame, which
// closes once the login is done.
CLoginDlg* ScenarioLoginFrame()
{
    CLoginDlg* pFrame = nullptr;
    ::EnumWindows(&FindLoginFrameWindow, reinterpret_cast<LPARAM>(&pFrame));
    return pFrame;
}

BOOL CALLBACK CollectScenarioTopLevel(HWND h, LPARAM lParam)
{
    reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(h);
    return TRUE;
}

// The runner's view of the terminal. Each query looks at the windows as they are at that moment
// and answers with a null handle, an empty string or false when the thing asked for is not there.
// Only two things are remembered between calls: the counts of the requests written and the one
// question the login page has yet to answer.
class CProgramScenarioHost : public scenario::IScenarioHost
{
public:
    CProgramScenarioHost()
    {
        // Counting begins with the construction of this object, which is why it is first used
        // before the application starts. A packet id seen for the first time starts from zero in
        // the map.
        wqc::SetRequestWrittenObserver([this](WORD wPacketId) { ++m_written[wPacketId]; });
    }
    // The observer's closure holds this object's address, so it must be taken out before the
    // object goes.
    ~CProgramScenarioHost() override { wqc::SetRequestWrittenObserver(nullptr); }

    HWND MainWindow() override
    {
        HWND h = GetMainFrameHwnd();
        return h && ::IsWindow(h) ? h : nullptr;
    }

    std::string CurrentPage() override
    {
        CPage* pPage = ScenarioCurrentPage();
        return pPage ? std::string(pPage->GetPageName().GetString()) : std::string();
    }

    bool CurrentGoods(std::string& code, std::string& name) override
    {
        // What the page shows: the goods of its first visible block that shows one (a chart
        // page's header), else the page context's current goods.
        DWORD dwGoodsID = 0;
        if (CPage* pPage = ScenarioCurrentPage(); pPage && pPage->GetRootSet())
        {
            std::vector<CBlockWnd*> blocks;
            pPage->GetRootSet()->GetAllBlocks(blocks);
            // The first block that has goods and is visible wins. With goods ids 0, 7 (hidden) and
            // 9 in the list, the page counts as showing 9.
            for (CBlockWnd* pBlock : blocks)
                if (pBlock->m_dwGoodsID != 0 && ::IsWindow(pBlock->GetSafeHwnd()) &&
                    ::IsWindowVisible(pBlock->GetSafeHwnd()))
                {
                    dwGoodsID = pBlock->m_dwGoodsID;
                    break;
                }
        }
        CMainFrame* pFrame = ScenarioMainFrame();
        CXPageController* pController = pFrame ? pFrame->GetPageController() : nullptr;
        CXContext* pContext = pController ? pController->GetXContext() : nullptr;
        if (dwGoodsID == 0 && pContext)
            dwGoodsID = pContext->m_dwCurGoodsID;
        CGoodsTable* pTable = GetGoodsTable();
        CGoods* pGoods = pTable && dwGoodsID ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
        // Goods id 0, or an id the table does not know, ends here with code and name left
        // untouched.
        if (pGoods == nullptr)
            return false;
        code = pGoods->GetCode().GetString();
        name = pGoods->GetName().GetString();
        return true;
    }

    std::string CurrentSkin() override
    {
        return CResourceManager::getInstance()->GetTemplateName().GetString();
    }

    bool StaticDownloadsEnded() override { return CDlgDownload::GetInstance()->IsChainEnded(); }

    // Tries the name as a block name first, and takes that block even when it is hidden. Only then
    // is it read as a class name: the first visible block of the class, else the first hidden one.
    // Callers that need something on the screen must therefore test the visibility of the result.
    HWND FindBlock(const std::string& name) override
    {
        CPage* pPage = ScenarioCurrentPage();
        if (pPage == nullptr)
            return nullptr;
        if (CBlockWnd* pBlock = pPage->GetBlockByName(name.c_str()))
            if (::IsWindow(pBlock->GetSafeHwnd()))
                return pBlock->GetSafeHwnd();
        std::vector<CBlockWnd*> blocks;
        pPage->GetBlocksByClassName(name.c_str(), blocks);
        HWND hidden = nullptr;
        for (CBlockWnd* pBlock : blocks)
        {
            if (!::IsWindow(pBlock->GetSafeHwnd()))
                continue;
            if (::IsWindowVisible(pBlock->GetSafeHwnd()))
                return pBlock->GetSafeHwnd();
            if (!hidden)
                hidden = pBlock->GetSafeHwnd();
        }
        return hidden;
    }

    // A non-empty id picks a control by name; an empty one picks a page button by its index. The
    // rectangle is written only when true is returned, and a control that exists but is not
    // visible counts as not found.
    bool FindCaptionControl(const std::string& id, int pageIndex, RECT& rc) override
    {
        CMainFrame* pFrame = ScenarioMainFrame();
        CViewCaption* pCaption = pFrame ? pFrame->GetViewCaption() : nullptr;
        if (pCaption == nullptr || !::IsWindow(pCaption->GetSafeHwnd()))
            return false;
        CWindowUI& ui = pCaption->GetWindowUI();
        CControlUI* pFound = nullptr;
        if (!id.empty())
            pFound = ui.FindControl(id.c_str());
        else
            for (CControlUI* pControl : ui.GetControls())
                // A page button reports message 1 with its page index as its data.
                if (pControl->GetMessageNumber() == 1 && pControl->GetData() == pageIndex)
                    pFound = pControl;
        if (pFound == nullptr || !pFound->IsVisible())
            return false;
        // The control's rectangle is relative to the caption window; it is mapped as two points to
        // screen coordinates, in which the runner sends its clicks.
        rc = pFound->GetRect();
        ::MapWindowPoints(pCaption->GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&rc), 2);
        return true;
    }

    // The message is posted, so this returns before the page has handled it. False means that no
    // page is shown or that the post failed.
    bool PostToPage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        CPage* pPage = ScenarioCurrentPage();
        return pPage && pPage->PostMessage(message, wParam, lParam);
    }

    HWND LoginFrame() override
    {
        CLoginDlg* pFrame = ScenarioLoginFrame();
        return pFrame ? pFrame->GetSafeHwnd() : nullptr;
    }

    HWND LoginPage() override
    {
        CLoginDlg* pFrame = ScenarioLoginFrame();
        return pFrame ? pFrame->GetWebDialog().GetSafeHwnd() : nullptr;
    }

    HWND OpeningWindow() override
    {
        CWnd* pOpening = CDlgOpening::GetMainOpening();
        return pOpening ? pOpening->GetSafeHwnd() : nullptr;
    }

    Opening OpeningState() override
    {
        const CDlgOpening* pOpening = CDlgOpening::GetMainOpening();
        if (pOpening == nullptr)
            return Opening::None;
        switch (pOpening->GetState())
        {
        case CDlgOpening::STATE_LOADING:
            return Opening::Loading;
        case CDlgOpening::STATE_SHOWN:
            return Opening::Shown;
        case CDlgOpening::STATE_CLOSED:
            return Opening::Closed;
        default:
            return Opening::None;
        }
    }

    bool LoginPageLoaded() override
    {
        CLoginDlg* pFrame = ScenarioLoginFrame();
        return pFrame && ::IsWindow(pFrame->GetWebDialog().GetSafeHwnd()) &&
               pFrame->GetWebDialog().GetDocumentCount() > 0;
    }

    // Asks the page by script and returns before the answer is in; the result only tells whether
    // the question could be put. The answer reaches done through OnLoginElements on success and on
    // a missing element alike. The ids are put between single quotes as they are, so they must not
    // contain a quote themselves.
    bool RequestLoginElements(const std::vector<std::string>& ids,
                              std::function<void(bool, std::vector<RECT>)> done) override
    {
        CLoginDlg* pFrame = ScenarioLoginFrame();
        if (pFrame == nullptr || !::IsWindow(pFrame->GetWebDialog().GetSafeHwnd()))
            return false;
        // The rectangles of the elements, "left,top,right,bottom" in the page's pixels, one
        // after the other split by ';' ("" for a missing element).
        std::string script = "(function(){var ids=[";
        // The comma stands before each id except the first: user and nick become ['user','nick'].
        for (size_t i = 0; i < ids.size(); ++i)
            script += (i ? ",'" : "'") + ids[i] + "'";
        script += "];return ids.map(function(id){var e=document.getElementById(id);if(!e)return '';"
                  "var r=e.getBoundingClientRect();return [Math.round(r.left),Math.round(r.top),"
                  "Math.round(r.right),Math.round(r.bottom)].join(',');}).join(';');})()";
        // The request is stored before the script is run, so that an answer finds it however early
        // it comes. A newer request replaces one still waiting.
        m_pending = std::make_unique<PendingRequest>();
        m_pending->done = std::move(done);
        m_pending->page = pFrame->GetWebDialog().GetSafeHwnd();
        m_pending->count = ids.size();
        return pFrame->GetWebDialog().RunScriptForTest(script.c_str(), &OnLoginElements, this);
    }

    std::string UserName() override { return CUser::GetInstance().GetUserName().GetString(); }

    // Lists each regular file in the folder of the current log, not just the current log, since
    // other files may be written beside it. No current log, or a folder that cannot be opened,
    // gives an empty list.
    std::vector<std::string> LogFiles() override
    {
        std::vector<std::string> files;
        const std::string current = pelvar::NativePath(CDebugger::GetInstance().GetLogFile());
        if (current.empty())
            return files;
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(current).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec))
                files.push_back(entry.path().string());
        return files;
    }

    // Returned as a copy, which lets the runner keep the counts from before an input and subtract
    // them later.
    std::map<UINT, uint64_t> RequestsWritten() override { return m_written; }

    // Everything here is posted, so the caller gets control back before a window closes. The
    // dialogs get their cancel ahead of the main window's close message, because a modal loop has
    // to unwind before the frame can end the program.
    void CloseProgram() override
    {
        HWND hMain = MainWindow();
        // A menu open, then the modal windows open, are left as a person leaves them.
        ::EndMenu();
        // The handles are gathered first and tested again one by one, since a window may be gone
        // by the time its turn comes.
        std::vector<HWND> windows;
        ::EnumWindows(&CollectScenarioTopLevel, reinterpret_cast<LPARAM>(&windows));
        for (HWND h : windows)
            if (h != hMain && ::IsWindow(h) && ::IsWindowVisible(h) &&
                dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h)))
                ::PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        if (hMain)
            ::PostMessage(hMain, WM_CLOSE, 0, 0);
    }

private:
    // What the answer needs: whom to tell, the window the rectangles are relative to, and how many
    // rectangles make the answer complete.
    struct PendingRequest
    {
        std::function<void(bool, std::vector<RECT>)> done;
        HWND page = nullptr;
        size_t count = 0;
    };

    static void OnLoginElements(void* pCtx, const char* pszUtf8)
    {
        auto* self = static_cast<CProgramScenarioHost*>(pCtx);
        // The request is taken out of the member before anything else, so each one is answered at
        // most once and done may already put the next question.
        std::unique_ptr<PendingRequest> pending = std::move(self->m_pending);
        // If the page's window is gone, done is not called at all; whoever waits for the answer
        // needs a time limit of its own.
        if (!pending || !::IsWindow(pending->page))
            return;
        std::vector<RECT> rects;
        std::stringstream list(pszUtf8 ? pszUtf8 : "");
        std::string item;
        // The page tells positions inside itself; the screen position of its client corner is
        // added. With the corner at (100, 50), "10,20,30,40" becomes (110, 70)-(130, 90).
        POINT origin{0, 0};
        ::ClientToScreen(pending->page, &origin);
        while (std::getline(list, item, ';'))
        {
            int l = 0, t = 0, r = 0, b = 0;
            // A missing element leaves an empty item, which does not give four numbers. Reading
            // stops there, so the count falls short: "1,2,3,4;;5,6,7,8" yields one rectangle of
            // three and the answer counts as failed.
            if (std::sscanf(item.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) != 4)
                break;
            RECT rc{l, t, r, b};
            ::OffsetRect(&rc, origin.x, origin.y);
            rects.push_back(rc);
        }
        const bool ok = rects.size() == pending->count;
        pending->done(ok, std::move(rects));
    }

    std::unique_ptr<PendingRequest> m_pending;
    std::map<UINT, uint64_t> m_written;
};

// Built on first use, which also sets the observer of the requests. The runner keeps a reference
// to this object, so it has to live longer than the runner.
CProgramScenarioHost& ScenarioHost()
{
    static CProgramScenarioHost host;
    return host;
}

// Holds the one runner. Empty means that none was started, that its start failed or that it has
// already been ended.
std::unique_ptr<scenario::CScenarioRunner>& ScenarioRunnerSlot()
{
    static std::unique_ptr<scenario::CScenarioRunner> runner;
    return runner;
}

// Set when a scenario was asked for but could not be started. There is no runner to report that at
// the end, so the exit code is taken from here.
bool g_scenarioBroken = false;

// Where the log files stood when the program started.
struct ScenarioLogStart
{
    // Tells "noted, and there were no log files" from "never noted". In the first case a log that
    // appears later is read from its beginning; in the second the runner notes the sizes itself.
    bool known = false;
    std::vector<std::pair<std::string, uint64_t>> sizes;
};

ScenarioLogStart& GetScenarioLogStart()
{
    static ScenarioLogStart start;
    return start;
}

// A variable that is not set and one set to nothing both come back as the empty string.
std::string ScenarioEnv(const char* pszName)
{
    const char* psz = std::getenv(pszName);
    return psz ? std::string(psz) : std::string();
}

// The sanitizers make the terminal about three times slower and costlier in processor time.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kBuildSlowness = 3.0;
#else
constexpr double kBuildSlowness = 1.0;
#endif

// How many times its figure a step's limit is given: the build's slowness times the machine's,
// which scripts/run measures before the start (PELVAR_SCENARIO_SLACK, 1 to 10).
double BoundScale()
{
    double machine = 1;
    const std::string text = ScenarioEnv("PELVAR_SCENARIO_SLACK");
    if (!text.empty())
    {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text has to be a number in the range: "2.5" is taken, while "2x" and "12"
        // leave the factor at 1. In a build with slowness 3.0, "2.5" gives a scale of 7.5.
        if (end && *end == '\0' && value >= 1 && value <= 10)
            machine = value;
    }
    return kBuildSlowness * machine;
}

} // namespace

void NoteScenarioProgramStart()
{
    // Without a scenario the host is not even built, so a normal start has no observer on its
    // requests.
    if (ScenarioEnv("PELVAR_SCENARIO_FILE").empty())
        return;
    ScenarioLogStart& start = GetScenarioLogStart();
    start.sizes.clear();
    for (const std::string& file : ScenarioHost().LogFiles())
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        // A file whose size cannot be read is entered with 0, so the log checks read it from its
        // beginning.
        start.sizes.emplace_back(file, ec ? 0 : static_cast<uint64_t>(size));
    }
    start.known = true;
}

bool StartScenarioFromEnvironment(CWnd* pMainWnd)
{
    const std::string file = ScenarioEnv("PELVAR_SCENARIO_FILE");
    if (file.empty())
        return false;
    const std::string stateFile = ScenarioEnv("PELVAR_SCENARIO_STATE");
    // The one way out for each error of the start. It reports the reason, writes it to the state
    // file, marks the run as broken and asks the main window to close, so the message loop ends
    // and the program returns a failure. It returns false, so the caller can return its result
    // directly.
    auto fail = [&](const std::string& reason)
    {
        std::printf("scenario %s: %s\n", file.c_str(), reason.c_str());
        std::fflush(stdout);
        if (!stateFile.empty())
            std::ofstream(stateFile, std::ios::trunc) << "failed " << reason << "\n";
        g_scenarioBroken = true;
        if (pMainWnd && ::IsWindow(pMainWnd->GetSafeHwnd()))
            pMainWnd->PostMessage(WM_CLOSE, 0, 0);
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return fail("cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<scenario::Step> steps;
    std::string error;
    if (!scenario::ParseScenario(text.str(), steps, error))
        return fail(error);
    if (pMainWnd == nullptr || !::IsWindow(pMainWnd->GetSafeHwnd()))
        return fail("the terminal has no main window");

    scenario::RunnerOptions options;
    // The file name without folder and ending: "scenarios/login.txt" gives "login", which also
    // begins the names of the failure pictures.
    options.name = std::filesystem::path(file).stem().string();
    options.stateFile = stateFile;
    options.boundScale = BoundScale();
    options.logStartKnown = GetScenarioLogStart().known;
    options.logStart = GetScenarioLogStart().sizes;
    if (std::string dir = ScenarioEnv("PELVAR_SCREENSHOT_DIR"); !dir.empty())
        options.shotDir = dir + "/";
    // After a restart step the state file tells where to go on.
    if (!stateFile.empty())
    {
        std::ifstream state(stateFile);
        std::string word;
        size_t next = 0;
        // The number is the index of the next step counted from zero. A restart as the third step
        // leaves "resume 3", which is the fourth step. The number of steps itself is allowed,
        // because the restart may be the last step. Other contents, such as "passed" from an
        // earlier run, start from the beginning.
        if (state >> word >> next && word == "resume" && next <= steps.size())
            options.firstStep = next;
    }
    auto& runner = ScenarioRunnerSlot();
    runner = std::make_unique<scenario::CScenarioRunner>(ScenarioHost(), std::move(steps), options);
    if (!runner->Start())
    {
        // The slot is emptied again, so that the end of the program sees no runner and goes by the
        // broken mark.
        runner.reset();
        return fail("the runner could not start");
    }
    return true;
}

int FinishScenario(int exitCode)
{
    auto& runner = ScenarioRunnerSlot();
    // No runner: either none was asked for and the program's own code stands, or the start failed
    // and the result is 1.
    if (!runner)
        return g_scenarioBroken ? 1 : exitCode;
    const int result = runner->OnProgramEnded(exitCode);
    // The runner goes here, before the destructors of the static objects run, while the host it
    // refers to still exists.
    runner.reset();
    return result;
}
