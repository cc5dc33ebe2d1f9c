// UbPelvar: the terminal. PELVAR_SMOKE_SECONDS (a whole number) makes it save its main window as
// "UbPelvar.png" into PELVAR_SCREENSHOT_DIR after that many seconds and close itself, for the
// unattended start check of scripts/run; such a run leaves the login frame as a guest. In such a
// run PELVAR_SMOKE_SHOTS ("8,64") names seconds at which every visible window is saved as
// "UbPelvar-<second>-<n>.png" (web pages drawn in), and PELVAR_SMOKE_USERCENTER the second at
// which the caption's user-center button is pressed, and PELVAR_SMOKE_PAGE ("8:7") a second and
// the index of the caption's page button pressed then (7 the market overview); windows still
// open at the end are left with Esc. PELVAR_SMOKE_KEYS ("10:600000 RETURN,14:F10,16:NEXT") types
// at those seconds: each blank-separated word is a key name (RETURN, ESCAPE, F1 to F12, PRIOR,
// NEXT, HOME, END, UP, DOWN, LEFT, RIGHT, SPACE) or text typed a character at a time, to the
// window with the keyboard. PELVAR_SMOKE_COMMAND ("12:3059") posts a message to the page shown at
// that second, as a control of its command bar does (3059 the compare button).
#include "app/Registration.h"
#include "platform/web/DHtmlDialog.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/PelvarApp.h"
#include "shell/frame/ViewCaption.h"
#include "shell/pages/ViewStock.h"
#include "shell/pages/XPageController.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr UINT_PTR kSmokeTimer = 0x5E0C;
// The dialog template of the login frame.
constexpr UINT kLoginFrame = 103;
constexpr int kGuestButton = 1360;

constexpr UINT_PTR kSmokeShotTimer = 0x5E10; // + the index of the second
constexpr UINT_PTR kSmokeUserCenterTimer = 0x5E0D;
constexpr UINT_PTR kSmokeKeysTimer = 0x5E40; // + the index of the second
constexpr UINT kMsgUserCenter = 3055;
constexpr UINT_PTR kSmokePageTimer = 0x5E0E;
constexpr UINT kMsgPageButton = 3050; // a page button of the caption, its index in lParam

constexpr UINT_PTR kSmokeCommandTimer = 0x5E0F;

UINT& SmokeCommand()
{
    static UINT nMessage = 0;
    return nMessage;
}

int& SmokePageButton()
{
    static int nIndex = 0;
    return nIndex;
}

std::vector<int>& SmokeShotSeconds()
{
    static std::vector<int> seconds;
    return seconds;
}

std::string SmokeShotDir()
{
    const char* pszDir = std::getenv("PELVAR_SCREENSHOT_DIR");
    return pszDir && *pszDir ? std::string(pszDir) + "/" : std::string();
}

BOOL CALLBACK CollectVisibleWindow(HWND hWnd, LPARAM lParam)
{
    if (::IsWindowVisible(hWnd))
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

// A window as the screen shows it: its own picture with the pictures of the web pages in it.
void SaveSmokeWindow(HWND hWnd, const std::string& path)
{
    if (!pelvar::SaveWindowPng(hWnd, path))
        return;
    std::vector<HWND> pages{hWnd};
    ::EnumChildWindows(hWnd, &CollectVisibleWindow, reinterpret_cast<LPARAM>(&pages));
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
        if (pPage == nullptr || !pPage->SavePageShot((path + ".page.png").c_str()) ||
            FAILED(page.Load((path + ".page.png").c_str())))
            continue;
        CRect rcPage;
        pPage->GetClientRect(&rcPage);
        pPage->ClientToScreen(&rcPage);
        page.Draw(shot.GetDC(), rcPage.left - rcWindow.left, rcPage.top - rcWindow.top);
        shot.ReleaseDC();
        bDrawn = true;
    }
    std::remove((path + ".page.png").c_str());
    if (bDrawn)
        shot.Save(path.c_str());
}

void CALLBACK OnSmokeShotTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    const size_t nIndex = nId - kSmokeShotTimer;
    if (nIndex >= SmokeShotSeconds().size() || SmokeShotDir().empty())
        return;
    std::vector<HWND> windows;
    ::EnumWindows(&CollectVisibleWindow, reinterpret_cast<LPARAM>(&windows));
    for (size_t i = 0; i < windows.size(); ++i)
        SaveSmokeWindow(windows[i], SmokeShotDir() + "UbPelvar-" +
                                        std::to_string(SmokeShotSeconds()[nIndex]) + "-" +
                                        std::to_string(i) + ".png");
}

std::vector<std::string>& SmokeKeyWords()
{
    static std::vector<std::string> words;
    return words;
}

UINT SmokeKeyCode(const std::string& word)
{
    static const std::pair<const char*, UINT> kNames[] = {
        {"RETURN", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"PRIOR", VK_PRIOR}, {"NEXT", VK_NEXT},
        {"HOME", VK_HOME},     {"END", VK_END},       {"UP", VK_UP},       {"DOWN", VK_DOWN},
        {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},   {"SPACE", VK_SPACE}};
    for (const auto& [pszName, nKey] : kNames)
        if (word == pszName)
            return nKey;
    if (word.size() >= 2 && word[0] == 'F' &&
        word.find_first_not_of("0123456789", 1) == std::string::npos)
        if (const int n = std::atoi(word.c_str() + 1); n >= 1 && n <= 12)
            return static_cast<UINT>(VK_F1 + n - 1);
    return 0;
}

void CALLBACK OnSmokeKeysTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    const size_t nIndex = nId - kSmokeKeysTimer;
    if (nIndex >= SmokeKeyWords().size())
        return;
    std::stringstream words(SmokeKeyWords()[nIndex]);
    std::string word;
    while (words >> word)
    {
        // Each key is taken before the next, as a person types: the first may move the
        // keyboard to the code box.
        if (const UINT nKey = SmokeKeyCode(word))
        {
            pelvar::SimulateKey(nKey, true);
            pelvar::SimulateKey(nKey, false);
            pelvar::ProcessPendingEvents();
            continue;
        }
        for (const char c : word)
        {
            const char text[2] = {c, 0};
            const UINT nKey = static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            pelvar::SimulateKey(nKey, true, text);
            pelvar::SimulateKey(nKey, false);
            pelvar::ProcessPendingEvents();
        }
    }
}

void CALLBACK OnSmokeUserCenterTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    ::PostMessage(hWnd, kMsgUserCenter, 0, 0);
}

void CALLBACK OnSmokePageTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    auto* pFrame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(hWnd));
    if (CViewCaption* pCaption = pFrame ? pFrame->GetViewCaption() : nullptr)
        pCaption->PostMessage(kMsgPageButton, 0, SmokePageButton());
}

void CALLBACK OnSmokeCommandTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    auto* pFrame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(hWnd));
    CViewStock* pView = pFrame ? pFrame->GetViewStock() : nullptr;
    CXPageController* pController = pView ? pView->GetPageController() : nullptr;
    if (CPage* pPage = pController ? pController->GetCurrentPage() : nullptr)
        if (::IsWindow(pPage->GetSafeHwnd()))
            pPage->PostMessage(SmokeCommand(), 0, 0);
}

void CALLBACK OnSmokeTimer(HWND hWnd, UINT, UINT_PTR nId, DWORD)
{
    ::KillTimer(hWnd, nId);
    if (!SmokeShotDir().empty())
        pelvar::SaveWindowPng(hWnd, SmokeShotDir() + "UbPelvar.png");
    // A modal web window still open (the user center) is left as a person would leave it.
    std::vector<HWND> windows;
    ::EnumWindows(&CollectVisibleWindow, reinterpret_cast<LPARAM>(&windows));
    for (HWND h : windows)
        if (h != hWnd && dynamic_cast<CDHtmlDialog*>(CWnd::FromHandlePermanent(h)))
            ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    ::PostMessage(hWnd, WM_CLOSE, 0, 0);
}

void StartSmokeExtras(HWND hMain)
{
    if (const char* pszShots = std::getenv("PELVAR_SMOKE_SHOTS"); pszShots && *pszShots)
    {
        std::stringstream list(pszShots);
        std::string item;
        while (std::getline(list, item, ','))
            if (const int n = std::atoi(item.c_str()); n > 0)
            {
                ::SetTimer(hMain, kSmokeShotTimer + SmokeShotSeconds().size(),
                           static_cast<UINT>(n) * 1000, &OnSmokeShotTimer);
                SmokeShotSeconds().push_back(n);
            }
    }
    if (const char* pszKeys = std::getenv("PELVAR_SMOKE_KEYS"); pszKeys && *pszKeys)
    {
        std::stringstream list(pszKeys);
        std::string item;
        while (std::getline(list, item, ','))
        {
            const size_t nColon = item.find(':');
            const int n = std::atoi(item.c_str());
            if (nColon == std::string::npos || n <= 0)
                continue;
            ::SetTimer(hMain, kSmokeKeysTimer + SmokeKeyWords().size(), static_cast<UINT>(n) * 1000,
                       &OnSmokeKeysTimer);
            SmokeKeyWords().push_back(item.substr(nColon + 1));
        }
    }
    if (const char* pszAt = std::getenv("PELVAR_SMOKE_USERCENTER"); pszAt && std::atoi(pszAt) > 0)
        ::SetTimer(hMain, kSmokeUserCenterTimer, static_cast<UINT>(std::atoi(pszAt)) * 1000,
                   &OnSmokeUserCenterTimer);
    int nSecond = 0, nButton = 0;
    if (const char* pszPage = std::getenv("PELVAR_SMOKE_PAGE");
        pszPage && std::sscanf(pszPage, "%d:%d", &nSecond, &nButton) == 2 && nSecond > 0)
    {
        SmokePageButton() = nButton;
        ::SetTimer(hMain, kSmokePageTimer, static_cast<UINT>(nSecond) * 1000, &OnSmokePageTimer);
    }
    int nCommand = 0;
    // Only the messages of the page range, which the pages' command controls post.
    if (const char* pszCommand = std::getenv("PELVAR_SMOKE_COMMAND");
        pszCommand && std::sscanf(pszCommand, "%d:%d", &nSecond, &nCommand) == 2 && nSecond > 0 &&
        nCommand >= 3049 && nCommand < 3500)
    {
        SmokeCommand() = static_cast<UINT>(nCommand);
        ::SetTimer(hMain, kSmokeCommandTimer, static_cast<UINT>(nSecond) * 1000,
                   &OnSmokeCommandTimer);
    }
}

class CPelvarProgram : public CPelvarApp
{
public:
    BOOL InitInstance() override
    {
        if (!CPelvarApp::InitInstance())
            return FALSE;
        if (const char* pszSeconds = std::getenv("PELVAR_SMOKE_SECONDS"); pszSeconds && *pszSeconds)
        {
            const int nSeconds = std::atoi(pszSeconds);
            if (m_pMainWnd && nSeconds > 0)
            {
                ::SetTimer(m_pMainWnd->GetSafeHwnd(), kSmokeTimer,
                           static_cast<UINT>(nSeconds) * 1000, &OnSmokeTimer);
                StartSmokeExtras(m_pMainWnd->GetSafeHwnd());
            }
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
    // Every library's seams and pages are in place before the application starts.
    RegisterProgram();
    return AfxWinMain();
}
