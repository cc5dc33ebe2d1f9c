// A stand-in for the usage uploader Tallyr, for tests and scripts/run: started as
//   Tallyr -ua -<the owner window's cross-process handle>
// it ends at once unless "ua.ini" lies beside it and the handle names a window (asked right
// after its own window is up, as the owner answers only then). It makes the
// hidden top-level window "Tallyr_<its process id>", appends every usage record it receives by
// WM_COPYDATA to "Tallyr.records" beside it as "<byte count>:<bytes>\n", and ends on the
// thread message "WM_UA_EXIT" or when the owner window goes, noting which as a line
// "#exit WM_UA_EXIT" or "#exit owner" in the same file.
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

std::filesystem::path g_records;
HWND g_owner = nullptr;
constexpr UINT_PTR kOwnerTimer = 1;

void Append(const std::string& bytes)
{
    if (FILE* f = std::fopen(g_records.c_str(), "ab"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

LRESULT CALLBACK UploaderProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        if (cds == nullptr || cds->lpData == nullptr || cds->cbData == 0)
            return 0;
        Append(std::to_string(cds->cbData) + ":" +
               std::string(static_cast<const char*>(cds->lpData), cds->cbData) + "\n");
        return 1;
    }
    if (m == WM_TIMER && wp == kOwnerTimer && !IsWindow(g_owner))
    {
        Append("#exit owner\n");
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "-ua" || argv[2][0] != '-')
        return 2;
    const std::filesystem::path folder = std::filesystem::path(argv[0]).parent_path();
    if (!std::filesystem::is_regular_file(folder / "ua.ini"))
        return 3;
    g_records = folder / "Tallyr.records";
    g_owner = reinterpret_cast<HWND>(std::strtoull(argv[2] + 1, nullptr, 10));

    pelvar::EnsureGuiApplication();
    const UINT exitMessage = RegisterWindowMessage("WM_UA_EXIT");
    // Whether the owner exists is asked once the window is up: the owner's process waits for
    // that window and answers nothing before it appears.
    if (g_owner == nullptr)
        return 4;
    WNDCLASS wc{};
    wc.lpfnWndProc = UploaderProc;
    wc.lpszClassName = "TallyrDouble";
    RegisterClass(&wc);
    const std::string title = "Tallyr_" + std::to_string(getpid());
    HWND hWnd = CreateWindowEx(0, "TallyrDouble", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    if (hWnd == nullptr)
        return 5;
    SetTimer(hWnd, kOwnerTimer, 200, nullptr);
    PostMessage(hWnd, WM_TIMER, kOwnerTimer, 0); // the first look at once
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
    {
        if (msg.hwnd == nullptr && msg.message == exitMessage)
        {
            Append("#exit WM_UA_EXIT\n");
            break;
        }
        DispatchMessage(&msg);
    }
    DestroyWindow(hWnd);
    return 0;
}
