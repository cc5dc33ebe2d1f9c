// UbPelvar: the terminal. PELVAR_SMOKE_SECONDS (a whole number) makes it save its main window as
// "UbPelvar.png" into PELVAR_SCREENSHOT_DIR after that many seconds and close itself, for the
// unattended start check of scripts/run.
#include "platform/win/GuiTesting.h"
#include "quotes/BlockGrid.h"
#include "shell/PelvarApp.h"

#include <cstdlib>
#include <string>

namespace
{

constexpr UINT_PTR kSmokeTimer = 0x5E0C;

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
        }
        return TRUE;
    }
};

CPelvarProgram theApp;

} // namespace

int main()
{
    return AfxWinMain();
}
