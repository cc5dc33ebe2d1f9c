#pragma once
// WqBrowser: one web page for UbPelvar in a process of its own (wqbrowser/SubProtocol.h). It
// makes its page window hidden inside UbPelvar's window named on the command line, then runs
// until "SUB_OBJECT_MSG_EXIT", or until that window or its own is gone. Wrong arguments end
// it at once without a window.
#include "platform/win/mfc/WinApp.h"

#include <memory>
#include <string>
#include <vector>

class CJSCallHtmlDialog;

// What one run of the page window holds.
struct SubBrowserRun
{
    std::unique_ptr<CJSCallHtmlDialog> pDialog;
    int nType = 2;
    HWND hParent = nullptr;
    BOOL bRunning = FALSE;
};

class CWqMutiWebApp : public CWinApp
{
public:
    CWqMutiWebApp();

    // The whole program runs here; FALSE ends it afterwards.
    BOOL InitInstance() override;

    void SetArguments(std::vector<std::string> arrArgs) { m_arrArgs = std::move(arrArgs); }
    // 1 when the command line named this program's mode, else 0.
    int RunBrowserHost();

    // Whether the first argument is the mode word ('-' read as blanks, "browser" in any case).
    static bool IsBrowserModeArgument(const std::string& strArg);
    // The parent of the third argument ('-' dropped, decimal, the full 64 bits); null when it
    // is no number.
    static HWND ParseParentArgument(const std::string& strArg);
    // The page window under run.hParent, hidden and marked; FALSE when it cannot be.
    static BOOL CreateSubDialog(SubBrowserRun& run);
    static void RunBrowserLoop(SubBrowserRun& run);

    // How often the loop looks whether the parent is still there (each look is a round trip).
    static constexpr UINT_PTR kParentTimer = 0x5B01;
    static constexpr UINT kParentPeriod = 500;

private:
    std::vector<std::string> m_arrArgs;
};
