#pragma once
// CWinApp: the application object (one static instance in the program), its message loop and
// its profile. AfxWinMain runs InitInstance, then Run.
#include "platform/win/kernel/Thread.h"
#include "platform/win/mfc/Wnd.h"

class CWinApp : public CCmdTarget, public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    virtual BOOL InitApplication() { return TRUE; }
    // The message loop; returns ExitInstance()'s code once WM_QUIT arrives.
    int Run() override;
    int ExitInstance() override;
    // Called while the loop has nothing to do; TRUE asks for another call.
    virtual BOOL OnIdle(LONG lCount);
    // Called for every message a loop retrieves before it is dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The application profile: the INI file m_pszProfileName (allocated with malloc, as the
    // program replaces it with free/strdup).
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    // Kept for compatibility; the profile stays the INI file.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);

    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const
    {
        return ::LoadCursor(nullptr, lpszCursorName);
    }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
void AfxPostQuitMessage(int nExitCode);
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// What CWinApp::PreTranslateMessage does: the window of the message and its parents up to the
// main window get PreTranslateMessage, then the main window for messages of other top-level
// windows.
BOOL AfxInternalPreTranslateMessage(MSG* pMsg);
// The program's entry after main(): InitApplication, InitInstance, Run (or ExitInstance).
int AfxWinMain();
