/*
 * Runs a page window as a process of its own, from the argument check to the cleanup, all within
 * InitInstance. RunBrowserHost parses the arguments, CreateSubDialog builds the window under the
 * given parent, and RunBrowserLoop pumps messages until there is a reason to stop; a SubBrowserRun
 * carries the state between them. SetArguments has to come first, because with too few arguments
 * the run ends at once.
 */
#include "wqbrowser/WqMutiWebApp.h"

#include "core/base/CrashDump.h"
#include "platform/win/kernel/Thread.h"
#include "wqbrowser/JSCallHtmlDialog.h"

#include <cerrno>
#include <cstdlib>

CWqMutiWebApp::CWqMutiWebApp() : CWinApp("WqBrowser") {}

BOOL CWqMutiWebApp::InitInstance()
{
    ::SetErrorMode(SEM_FAILCRITICALERRORS);
    // A crash leaves its report beside the program, as UbPelvar's does.
    InstallCrashDumpFilter();
    RunBrowserHost();
    RestoreCrashDumpFilter();
    return FALSE;
}

bool CWqMutiWebApp::IsBrowserModeArgument(const std::string& strArg)
{
    // "-Browser" becomes " Browser", then "Browser", and matches; a hyphen inside the word leaves
    // a blank there and does not.
    CString strMode(strArg.c_str());
    strMode.Replace('-', ' ');
    strMode.Trim();
    return strMode.CompareNoCase("browser") == 0;
}

HWND CWqMutiWebApp::ParseParentArgument(const std::string& strArg)
{
    std::string strDigits;
    for (const char ch : strArg)
        if (ch != '-')
            strDigits += ch;
    if (strDigits.empty())
        return nullptr;
    char* pEnd = nullptr;
    // strtoull reports overflow only through errno and never resets it, so an older ERANGE would
    // reject a good number.
    errno = 0;
    const unsigned long long nHandle = std::strtoull(strDigits.c_str(), &pEnd, 10);
    // A handle is 64 bits here: the whole value is read, and a text that is not wholly a
    // number names no window.
    if (pEnd == nullptr || *pEnd != '\0' || errno == ERANGE)
        return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(nHandle));
}

int CWqMutiWebApp::RunBrowserHost()
{
    // Index 3 is read below, so at least four entries are needed.
    if (m_arrArgs.size() <= 3)
        return 0;
    if (!IsBrowserModeArgument(m_arrArgs[1]))
        return 0;
    // The page-window type (m_arrArgs[2]) is read by position only: there is one kind.
    SubBrowserRun run;
    run.nType = 2;
    run.hParent = ParseParentArgument(m_arrArgs[3]);
    if (run.hParent == nullptr)
        return 1;
    // When creation fails, pDialog is empty; the loop then returns at once and the cleanup below
    // has nothing to destroy.
    run.bRunning = CreateSubDialog(run);
    RunBrowserLoop(run);
    // The application must not keep a pointer to the dialog that is freed below.
    if (m_pMainWnd == run.pDialog.get())
        m_pMainWnd = nullptr;
    // The window goes before its C++ object. It may already be gone, for instance together with
    // its parent, hence the check.
    if (run.pDialog && ::IsWindow(run.pDialog->m_hWnd))
        run.pDialog->DestroyWindow();
    run.pDialog.reset();
    return 1;
}

BOOL CWqMutiWebApp::CreateSubDialog(SubBrowserRun& run)
{
    // The handle came as a number from another process and may no longer name a window.
    if (!::IsWindow(run.hParent))
        return FALSE;
    run.pDialog = std::make_unique<CJSCallHtmlDialog>();
    CWnd* pParent = CWnd::FromHandle(run.hParent);
    if (pParent == nullptr || !run.pDialog->Create(130, pParent))
    {
        run.pDialog.reset();
        return FALSE;
    }
    const HWND hPage = run.pDialog->m_hWnd;
    ::SetParent(hPage, run.hParent);
    ::ShowWindow(hPage, SW_HIDE);
    const DWORD dwPid = ::GetCurrentProcessId();
    CString strTitle;
    strTitle.Format("%s_%d", SUB_PROCESS_DLG_TITLE, static_cast<int>(dwPid));
    ::SetWindowText(hPage, strTitle);
    ::SetProp(hPage, SUB_PROCESS_PROP, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(dwPid)));
    ::SetWindowLongPtr(hPage, GWL_USERDATA, static_cast<LONG_PTR>(dwPid));
    return TRUE;
}

void CWqMutiWebApp::RunBrowserLoop(SubBrowserRun& run)
{
    if (!run.pDialog)
        return;
    if (CWinApp* pApp = AfxGetApp())
        pApp->m_pMainWnd = run.pDialog.get();
    const HWND hPage = run.pDialog->m_hWnd;
    // Wakes the loop now and then to see whether the parent is still there.
    ::SetTimer(hPage, kParentTimer, kParentPeriod, nullptr);
    MSG msg{};
    while (run.bRunning)
    {
        // The page can be destroyed while a message is dispatched, so this is checked before
        // GetMessage blocks again.
        if (!::IsWindow(hPage))
            break;
        if (!::GetMessage(&msg, nullptr, 0, 0))
            break;
        // Tested before the dispatch, because a message posted to the thread has no window and
        // DispatchMessage would deliver it nowhere.
        if (msg.message == GetSubObjectExitMessage())
            break;
        // GetMessage may block for long, so this timer bounds how late a vanished parent is
        // noticed, about 500 ms. The tick belongs to the loop and is not passed on to the page.
        if (msg.message == WM_TIMER && msg.hwnd == hPage && msg.wParam == kParentTimer)
        {
            if (!::IsWindow(run.hParent))
                break;
            continue;
        }
        if (::IsWindow(hPage) && run.pDialog->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}
