// The other process of the window-system tests. Modes (first argument):
//   serve TITLE        a hidden window "PelvarPeerWnd" titled TITLE that answers WM_COPYDATA
//                      (echoing the record back to the sender's window while the sender waits)
//                      and the registered "PelvarPeerPing" (posting "PelvarPeerPong" to the
//                      test's window); the thread message "PelvarPeerExit" ends it with wParam.
//   mutex NAME TITLE   holds the named mutex NAME and has a hidden window titled TITLE, until
//                      it is killed.
//   args FILE ARGS...  writes its arguments after FILE to FILE, each ended by a NUL; exit 7.
//   post TITLE MSG WP LP  posts the message to the window titled TITLE; exit 0, 6 when there
//                      is no such window.
//   child PARENT TITLE a window titled TITLE made as a child of PARENT, a window of another process
//                      (its handle in decimal), marked with the property "browser_prop" and the
//                      user data, both its process id; it sends "PelvarPeerHello" to its parent
//                      (wParam the process id, lParam whether GetParent names the parent), answers
//                      "PelvarPeerRect" with its rectangle (x, y, width, height, 16 bits each) and
//                      leaves the parent on "PelvarPeerLeave"; "PelvarPeerExit" ends it.
//   exit CODE          exits with CODE.
//   sleep              waits until it is killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/kernel/Thread.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/user/WinUser.h"

namespace
{

UINT g_ping = RegisterWindowMessage("PelvarPeerPing");
UINT g_pong = RegisterWindowMessage("PelvarPeerPong");
UINT g_exit = RegisterWindowMessage("PelvarPeerExit");
UINT g_hello = RegisterWindowMessage("PelvarPeerHello");
UINT g_rect = RegisterWindowMessage("PelvarPeerRect");
UINT g_leave = RegisterWindowMessage("PelvarPeerLeave");

LRESULT CALLBACK PeerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        if (!cds)
            return 0;
        HWND sender = reinterpret_cast<HWND>(wp);
        DWORD pid = 0;
        GetWindowThreadProcessId(sender, &pid);
        const std::string bytes =
            cds->lpData ? std::string(static_cast<const char*>(cds->lpData), cds->cbData) : "";
        std::string reversed(bytes.rbegin(), bytes.rend());
        COPYDATASTRUCT back{cds->dwData + 100, static_cast<DWORD>(reversed.size()),
                            reversed.data()};
        SendMessage(sender, WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                    reinterpret_cast<LPARAM>(&back));
        return static_cast<LRESULT>(cds->cbData) * 10 + (pid == static_cast<DWORD>(getppid()));
    }
    if (m == g_rect)
    {
        RECT r{};
        GetWindowRect(h, &r);
        const auto word = [](LONG v) { return static_cast<uint64_t>(v) & 0xFFFF; };
        return static_cast<LRESULT>(word(r.left) | word(r.top) << 16 |
                                    word(r.right - r.left) << 32 | word(r.bottom - r.top) << 48);
    }
    if (m == g_leave)
        return SetParent(h, nullptr) ? 1 : 0;
    if (m == g_ping)
    {
        if (HWND test = FindWindow("PelvarIpcTest", nullptr))
            PostMessage(test, g_pong, wp + 1, lp + 1);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

HWND MakeWindow(const char* title)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = "PelvarPeerWnd";
    RegisterClass(&wc);
    return CreateWindowEx(0, "PelvarPeerWnd", title, WS_POPUP, 0, 0, 50, 40, nullptr, nullptr,
                          nullptr, nullptr);
}

int Loop()
{
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0))
    {
        if (!m.hwnd && m.message == g_exit)
        {
            PostQuitMessage(static_cast<int>(m.wParam));
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return static_cast<int>(m.wParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "serve" && argc == 3)
    {
        pelvar::EnsureGuiApplication();
        // Arguments come as UTF-8; window texts are GBK.
        if (!MakeWindow(pelvar::Utf8ToGbk(argv[2]).c_str()))
            return 3;
        return Loop();
    }
    if (mode == "mutex" && argc == 4)
    {
        pelvar::EnsureGuiApplication();
        HANDLE m = CreateMutex(nullptr, FALSE, argv[2]);
        if (!m || GetLastError() == ERROR_ALREADY_EXISTS)
            return 4;
        if (!MakeWindow(pelvar::Utf8ToGbk(argv[3]).c_str()))
            return 3;
        return Loop();
    }
    if (mode == "args" && argc >= 3)
    {
        FILE* f = std::fopen(argv[2], "wb");
        if (!f)
            return 5;
        for (int i = 3; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
        std::fclose(f);
        return 7;
    }
    if (mode == "post" && argc == 6)
    {
        pelvar::EnsureGuiApplication();
        HWND h = FindWindow(nullptr, pelvar::Utf8ToGbk(argv[2]).c_str());
        if (!h)
            return 6;
        PostMessage(h, static_cast<UINT>(std::atoi(argv[3])),
                    static_cast<WPARAM>(std::strtoull(argv[4], nullptr, 10)),
                    static_cast<LPARAM>(std::strtoll(argv[5], nullptr, 10)));
        return 0;
    }
    if (mode == "child" && argc == 4)
    {
        pelvar::EnsureGuiApplication();
        HWND parent = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
        WNDCLASS wc{};
        wc.lpfnWndProc = PeerProc;
        wc.lpszClassName = "PelvarPeerChild";
        RegisterClass(&wc);
        HWND h = CreateWindowEx(0, "PelvarPeerChild", pelvar::Utf8ToGbk(argv[3]).c_str(), WS_CHILD,
                                0, 0, 50, 40, parent, nullptr, nullptr, nullptr);
        if (!h)
            return 3;
        const DWORD pid = GetCurrentProcessId();
        SetProp(h, "browser_prop", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pid)));
        SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(pid));
        SendMessage(parent, g_hello, pid, GetParent(h) == parent ? 1 : 0);
        return Loop();
    }
    if (mode == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (mode == "sleep")
    {
        for (;;)
            pause();
    }
    return 2;
}
