// A window of another process placed in one of ours: found, enumerated, read, moved and shown
// through its foreign handle, and forgotten once its process is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/winsys/WinsysTestSupport.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/user/WinUser.h"

namespace
{

const UINT kForeignHello = RegisterWindowMessage("PelvarPeerHello");
const UINT kForeignRect = RegisterWindowMessage("PelvarPeerRect");
const UINT kForeignLeave = RegisterWindowMessage("PelvarPeerLeave");

struct ForeignHellos
{
    std::vector<std::pair<WPARAM, LPARAM>> got;
};
ForeignHellos* g_foreignHellos = nullptr;

LRESULT CALLBACK ForeignHostProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kForeignHello && g_foreignHellos)
    {
        g_foreignHellos->got.emplace_back(wp, lp);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

struct ForeignSearch
{
    std::vector<HWND> seen;
};

BOOL CALLBACK CollectForeignChild(HWND h, LPARAM lp)
{
    reinterpret_cast<ForeignSearch*>(lp)->seen.push_back(h);
    return TRUE;
}

class ForeignChildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winsystest::RegisterTestClass("PelvarForeignHost", ForeignHostProc);
        g_foreignHellos = &m_hellos;
        m_top = CreateWindowEx(0, "PelvarForeignHost", "foreign host", WS_POPUP, 0, 0, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_top, nullptr);
        // The child goes into an inner window, as a page goes into a block.
        m_host = CreateWindowEx(0, "PelvarForeignHost", "block", WS_CHILD | WS_VISIBLE, 10, 10, 300,
                                200, m_top, nullptr, nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
        m_local = CreateWindowEx(0, "PelvarForeignHost", "local child", WS_CHILD, 0, 0, 5, 5,
                                 m_host, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        if (m_pi.hProcess)
        {
            TerminateProcess(m_pi.hProcess, 1);
            WaitForSingleObject(m_pi.hProcess, 5000);
            CloseHandle(m_pi.hThread);
            CloseHandle(m_pi.hProcess);
        }
        DestroyWindow(m_top);
        g_foreignHellos = nullptr;
    }

    // Starts the peer with a child window titled title under the host; true once it said hello.
    bool StartChild(const std::string& title)
    {
        const std::string parent = std::to_string(pelvar::CrossProcessWindowHandle(m_host));
        if (!pelvar::StartProcess({std::string(PELVAR_PEER), "child", parent, title}, nullptr,
                                  &m_pi))
            return false;
        EXPECT_EQ(WaitForInputIdle(m_pi.hProcess, 10000), 0u);
        return pelvar::PumpUntil([&] { return !m_hellos.got.empty(); }, 10000);
    }

    ForeignHellos m_hellos;
    HWND m_top = nullptr;
    HWND m_host = nullptr;
    HWND m_local = nullptr;
    PROCESS_INFORMATION m_pi{};
};

TEST_F(ForeignChildTest, ChildOfAnotherProcessIsFoundReadAndDriven)
{
    ASSERT_TRUE(StartChild("SUB_PROCESS_DLG_peer"));
    const DWORD pid = m_pi.dwProcessId;
    // It knows its parent: GetParent there names our window.
    EXPECT_EQ(m_hellos.got[0], (std::pair<WPARAM, LPARAM>(pid, 1)));

    // Found by title in any case, by class, after our own child; not below another window of
    // ours. It stays a top-level window of its own process, so FindWindow reaches it too (the
    // usage uploader is found so after it has placed itself in our main window).
    HWND child = FindWindowEx(m_host, nullptr, nullptr, "SUB_PROCESS_DLG_peer");
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, m_local);
    EXPECT_EQ(FindWindowEx(m_host, nullptr, nullptr, "sub_process_dlg_PEER"), child);
    EXPECT_EQ(FindWindowEx(m_host, nullptr, "PelvarPeerChild", nullptr), child);
    EXPECT_EQ(FindWindowEx(m_host, m_local, nullptr, "SUB_PROCESS_DLG_peer"), child);
    EXPECT_EQ(FindWindowEx(m_host, nullptr, "PelvarPeerChild", "other title"), nullptr);
    EXPECT_EQ(FindWindowEx(m_top, nullptr, nullptr, "SUB_PROCESS_DLG_peer"), nullptr);
    EXPECT_EQ(FindWindow(nullptr, "SUB_PROCESS_DLG_peer"), child);
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    EXPECT_EQ(owner, pid);

    // Listed below the host and below its top-level window, after our own windows.
    for (HWND root : {m_host, m_top})
    {
        ForeignSearch search;
        EXPECT_TRUE(EnumChildWindows(root, CollectForeignChild, reinterpret_cast<LPARAM>(&search)));
        ASSERT_FALSE(search.seen.empty());
        EXPECT_EQ(search.seen.back(), child);
    }

    // Its marks read through the handle; pointers do not cross.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetProp(child, "browser_prop")), pid);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetProp(child, "BROWSER_PROP")), pid);
    EXPECT_EQ(GetProp(child, "no such prop"), nullptr);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_USERDATA), static_cast<LONG_PTR>(pid));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_USERDATA)), pid);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_WNDPROC), 0);
    char title[64] = {};
    EXPECT_EQ(GetWindowText(child, title, 64), 20);
    EXPECT_STREQ(title, "SUB_PROCESS_DLG_peer");

    // Moved, placed and shown from here, in the client coordinates of the window it is placed
    // in (whose client starts at 10,10 on the screen); there it is a top-level window.
    const auto rect = [&] { return static_cast<uint64_t>(SendMessage(child, kForeignRect, 0, 0)); };
    EXPECT_TRUE(MoveWindow(child, 12, 34, 256, 128, TRUE));
    EXPECT_EQ(rect(), 22u | 44u << 16 | 256ull << 32 | 128ull << 48);
    EXPECT_TRUE(SetWindowPos(child, HWND_TOP, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(rect(), 17u | 18u << 16 | 256ull << 32 | 128ull << 48);
    EXPECT_TRUE(SetWindowPos(child, nullptr, 0, 0, 90, 60, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(rect(), 17u | 18u << 16 | 90ull << 32 | 60ull << 48);
    // A window of ours as the place in the z-order means nothing there: only the move is done.
    EXPECT_TRUE(SetWindowPos(child, m_local, 1, 2, 3, 4, 0));
    EXPECT_EQ(rect(), 11u | 12u << 16 | 3ull << 32 | 4ull << 48);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(m_top, SW_SHOWNOACTIVATE);
    ShowWindow(child, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));

    // Leaving the parent takes it off the lists here.
    EXPECT_EQ(SendMessage(child, kForeignLeave, 0, 0), 1);
    EXPECT_EQ(FindWindowEx(m_host, nullptr, nullptr, "SUB_PROCESS_DLG_peer"), nullptr);
    ForeignSearch after;
    EnumChildWindows(m_host, CollectForeignChild, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(std::count(after.seen.begin(), after.seen.end(), child), 0);
    EXPECT_TRUE(IsWindow(child));
}

// Over there it is a top-level window, which does not vanish with our windows as a child does:
// left mapped, it would stand alone on the desktop once the page holding it is left or the main
// window is minimised.
TEST_F(ForeignChildTest, ChildHidesWhileItsWindowIsOffTheScreenAndComesBack)
{
    ASSERT_TRUE(StartChild("SUB_PROCESS_DLG_peer"));
    HWND child = FindWindowEx(m_host, nullptr, nullptr, "SUB_PROCESS_DLG_peer");
    ASSERT_NE(child, nullptr);
    ShowWindow(m_top, SW_SHOWNOACTIVATE);
    ShowWindow(child, SW_SHOW);
    ASSERT_TRUE(IsWindowVisible(child));

    // The window it is placed in hidden and shown again, as a page left and come back to.
    ShowWindow(m_host, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(m_host, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));

    // The top-level window minimised and restored.
    ShowWindow(m_top, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(m_top, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(child));

    // Shown by the program while its window is hidden: it waits for the window.
    ShowWindow(m_host, SW_HIDE);
    ShowWindow(child, SW_HIDE);
    ShowWindow(child, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(m_host, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));

    // Hidden by the program meanwhile: it stays hidden when its window comes back.
    ShowWindow(m_host, SW_HIDE);
    ShowWindow(child, SW_HIDE);
    ShowWindow(m_host, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(ForeignChildTest, ChildOfADeadProcessIsForgottenAndRefusesEverything)
{
    ASSERT_TRUE(StartChild("peer that dies"));
    HWND child = FindWindowEx(m_host, nullptr, nullptr, "peer that dies");
    ASSERT_NE(child, nullptr);
    TerminateProcess(m_pi.hProcess, 9);
    ASSERT_EQ(WaitForSingleObject(m_pi.hProcess, 5000), WAIT_OBJECT_0);

    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(MoveWindow(child, 0, 0, 10, 10, TRUE));
    EXPECT_FALSE(SetWindowPos(child, nullptr, 0, 0, 10, 10, SWP_NOZORDER));
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_EQ(GetProp(child, "browser_prop"), nullptr);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_USERDATA), 0);
    EXPECT_EQ(FindWindowEx(m_host, nullptr, nullptr, "peer that dies"), nullptr);
    ForeignSearch search;
    EnumChildWindows(m_host, CollectForeignChild, reinterpret_cast<LPARAM>(&search));
    EXPECT_EQ(search.seen, std::vector<HWND>{m_local});
}

TEST_F(ForeignChildTest, ChildWithoutALiveParentIsNotMade)
{
    // A handle of a process that is not there: the window is not made (exit 3).
    const std::string gone = std::to_string(0x4000000000000000ull | (0x3FFFFFF0ull << 32) | 5);
    ASSERT_TRUE(
        pelvar::StartProcess({std::string(PELVAR_PEER), "child", gone, "orphan"}, nullptr, &m_pi));
    ASSERT_EQ(WaitForSingleObject(m_pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(m_pi.hProcess, &code);
    EXPECT_EQ(code, 3u);
}

} // namespace
