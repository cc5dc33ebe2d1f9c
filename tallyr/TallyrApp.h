#pragma once
// Tallyr: the usage-record uploader UbPelvar starts after its first data-server login as
//   Tallyr -ua -<UbPelvar's window, as a cross-process handle in decimal>
// With "ua.ini" beside it and a live owner window it makes the hidden window "Tallyr_<pid>"
// (CUADlg), uploads the records it receives, and ends on the thread message "WM_UA_EXIT" or
// when the owner window goes, uploading what it still holds. Anything else ends it at once.
#include "platform/win/mfc/WinApp.h"

#include <memory>
#include <string>
#include <vector>

class CUADlg;

// The registered message by which UbPelvar ends Tallyr (posted to its main thread).
UINT GetTallyrExitMessage();

// The uploader's window under the owner window, and its message loop.
class CUAProcess
{
public:
    // strIniFile: Tallyr's "ua.ini". The window is made only when hParent is a window.
    CUAProcess(HWND hParent, const CString& strIniFile);
    ~CUAProcess();
    CUAProcess(const CUAProcess&) = delete;
    CUAProcess& operator=(const CUAProcess&) = delete;

    // Runs until "WM_UA_EXIT", WM_QUIT, or the owner's or our window's end.
    void RunMessageLoop();

    BOOL IsRunning() const { return m_bRunning; }
    CUADlg* GetDialog() const { return m_pDlg.get(); }

private:
    BOOL CreateUploaderWindow(const CString& strIniFile);

    HWND m_hParent = nullptr;
    BOOL m_bRunning = FALSE;
    std::unique_ptr<CUADlg> m_pDlg;
};

class CTallyrApp : public CWinApp
{
public:
    CTallyrApp();

    // The whole program runs here; FALSE ends it afterwards.
    BOOL InitInstance() override;

    // The argument vector of main().
    void SetArguments(std::vector<std::string> arrArgs) { m_arrArgs = std::move(arrArgs); }
    // false when the start was refused (no "ua.ini", wrong arguments); true once the uploader
    // ran, or at once for an owner handle of 0.
    bool RunUploader();

    // The owner handle of the second argument ('-' dropped, decimal, the full 64 bits); 0 when
    // it is not a number.
    static HWND ParseOwnerArgument(const std::string& strArg);
    // Whether the first argument is the mode word: "-ua" or "--UA", any case.
    static bool IsUploaderModeArgument(const std::string& strArg);
    // "ua.ini" in the folder of the program's own path.
    static CString GetSettingsPath();

private:
    std::vector<std::string> m_arrArgs;
};
