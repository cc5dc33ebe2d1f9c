// UbPelvar: the terminal. PELVAR_SMOKE_SECONDS (a whole number) makes it save its main window as
// "UbPelvar.png" into PELVAR_SCREENSHOT_DIR after that many seconds and close itself, for the
// unattended start check of scripts/run; such a run leaves the login frame as a guest.
#include "chart/ChartHooks.h"
#include "platform/win/GuiTesting.h"
#include "quotes/BlockGrid.h"
#include "shell/PelvarApp.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHooks.h"
#include "shell/UserCenterHooks.h"

#include <cstdlib>
#include <string>

namespace
{

constexpr UINT_PTR kSmokeTimer = 0x5E0C;
// The dialog template of the login frame.
constexpr UINT kLoginFrame = 103;
constexpr int kGuestButton = 1360;

void CALLBACK OnSmokeTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    if (const char* pszDir = std::getenv("PELVAR_SCREENSHOT_DIR"); pszDir && *pszDir)
        pelvar::SaveWindowPng(hWnd, std::string(pszDir) + "/UbPelvar.png");
    ::PostMessage(hWnd, WM_CLOSE, 0, 0);
}

class CPelvarProgram : public CPelvarApp
{
public:
    BOOL InitInstance() override
    {
        // The feature folders' entries of the shell's tables, before the main window exists.
        RegisterQuoteBlocks();
        if (!CPelvarApp::InitInstance())
            return FALSE;
        if (const char* pszSeconds = std::getenv("PELVAR_SMOKE_SECONDS"); pszSeconds && *pszSeconds)
        {
            const int nSeconds = std::atoi(pszSeconds);
            if (m_pMainWnd && nSeconds > 0)
                ::SetTimer(m_pMainWnd->GetSafeHwnd(), kSmokeTimer,
                           static_cast<UINT>(nSeconds) * 1000, &OnSmokeTimer);
            // Nobody types in a smoke run: the login frame is left through its "游客登录"
            // button, so that the run reaches the data server and the pages show its quotes.
            pelvar::SetModalAnswerer(
                [](const pelvar::ModalRequest& request, INT_PTR& nResult)
                {
                    if (request.kind != pelvar::ModalKind::Dialog || request.id != kLoginFrame)
                        return false;
                    ::SendMessage(request.hwnd, WM_COMMAND, MAKEWPARAM(kGuestButton, BN_CLICKED),
                                  0);
                    nResult = IDCANCEL;
                    return true;
                });
        }
        return TRUE;
    }
};

CPelvarProgram theApp;

} // namespace

int main()
{
    // The feature folders' hooks are in place before the application starts.
    RegisterChartHooks(GetShellHooks());
    RegisterShellDialogs(GetShellHooks());
    RegisterUserCenterWindows(GetShellHooks());
    return AfxWinMain();
}
