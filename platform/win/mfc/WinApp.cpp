/*
 * Holds the application object and starts the program. The constructor records the object in
 * g_app, through which the free functions reach it, so it must exist before AfxWinMain is called.
 * Retrieved messages and idle time come back to PreTranslateMessage and OnIdle through the hooks
 * that InitWindowLayer installs. Profile calls go to the file named by m_pszProfileName.
 */
#include "platform/win/mfc/WinApp.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Profile.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace
{
CWinApp* g_app = nullptr;

// Copies with strdup because the destructor and SetRegistryKey release these strings with free.
char* Dup(const char* s)
{
    return s ? strdup(s) : nullptr;
}
} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    g_app = this;
    std::string exe = "UbPelvar";
    m_pszExeName = Dup(exe.c_str());
    m_pszAppName = Dup(lpszAppName ? lpszAppName : exe.c_str());
    m_pszProfileName = Dup((exe + ".INI").c_str());
    m_hInstance = GetModuleHandle(nullptr);
    m_lpCmdLine = Dup("");
}

CWinApp::~CWinApp()
{
    std::free(const_cast<char*>(m_pszAppName));
    std::free(const_cast<char*>(m_pszExeName));
    std::free(const_cast<char*>(m_pszProfileName));
    std::free(const_cast<char*>(m_pszRegistryKey));
    std::free(m_lpCmdLine);
    // An application object constructed later may have taken over g_app, and its entry must stay.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    pelvar::afx::InitWindowLayer();
    pelvar::RunMessageLoop();
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // Round 0 asks for another call, round 1 drops the temporary wrappers and ends the idle work.
    // Pointers from CWnd::FromHandle therefore must not be kept across idle time.
    if (lCount <= 0)
        return TRUE;
    if (lCount == 1)
        pelvar::afx::DeleteTempMaps();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd)
    {
        // Thread messages go to the application's own map (ON_THREAD_MESSAGE).
        const AFX_MSGMAP_ENTRY* e =
            pelvar::afx::FindMessageEntry(GetMessageMap(), pMsg->message, 0, 0);
        if (e)
        {
            pelvar::afx::MsgCall call{pMsg->message, pMsg->wParam, pMsg->lParam, 0,
                                      nullptr,       nullptr,      TRUE};
            e->pfn(this, call);
            return TRUE;
        }
    }
    return AfxInternalPreTranslateMessage(pMsg);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    return pelvar::ReadProfileText(m_pszProfileName, lpszSection, lpszEntry,
                                   lpszDefault ? lpszDefault : "");
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    return ::GetPrivateProfileInt(lpszSection, lpszEntry, nDefault, m_pszProfileName);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    return ::WritePrivateProfileString(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    // The longest int, -2147483648, needs 11 characters and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", nValue);
    return WriteProfileString(lpszSection, lpszEntry, buf);
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    std::free(const_cast<char*>(m_pszRegistryKey));
    m_pszRegistryKey = Dup(lpszRegistryKey);
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : "";
}

void AfxPostQuitMessage(int nExitCode)
{
    ::PostQuitMessage(nExitCode);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    pelvar::EnsureGuiApplication();
    pelvar::ModalRequest req{pelvar::ModalKind::MessageBox, nIDHelp,         nullptr,
                             lpszText ? lpszText : "",      AfxGetAppName(), nType};
    INT_PTR answer = 0;
    // When the request is answered here, no box is shown and the answer stands in for the button
    // pressed.
    if (pelvar::TryAnswerModal(req, answer))
        return static_cast<int>(answer);
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? CWnd::SafeHwnd(main) : nullptr, lpszText, AfxGetAppName(), nType);
}

BOOL AfxInternalPreTranslateMessage(MSG* pMsg)
{
    CWnd* pMainWnd = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMainWnd ? CWnd::SafeHwnd(pMainWnd) : nullptr, pMsg))
        return TRUE;
    if (pMainWnd && pMsg->hwnd)
    {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        // The pointers can be compared because GetTopLevelParent returns the attached object, not
        // a wrapper, when the top window is the main window. The walk above did not reach the main
        // window in this case.
        if (pWnd && pWnd->GetTopLevelParent() != pMainWnd)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    pelvar::EnsureGuiApplication();
    pelvar::afx::InitWindowLayer();
    // InitInstance is skipped when InitApplication fails.
    if (!app->InitApplication() || !app->InitInstance())
    {
        // A failed start may already have made its main window, which has to go before
        // ExitInstance runs.
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
