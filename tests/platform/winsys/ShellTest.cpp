/*
 * Tests the clipboard and the tray icons from inside one process. Clipboard text travels in global
 * memory blocks, is set in one format and read back in the other, and needs the clipboard open for
 * reading, setting and emptying. Tray icons are identified by owner window and id; the tests read
 * their state through TrayIcons and feed in simulated mouse events. Those events reach the owner's
 * window procedure when pending events are processed, and it writes them to the running fixture's
 * log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/winsys/WinsysTestSupport.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/LocalMemory.h"
#include "platform/win/user/NotifyIcon.h"
#include "platform/win/user/WinUser.h"

namespace
{

// Copies n bytes into a movable block, whose address is available only through GlobalLock. The
// caller counts the terminator in n, because readers such as TextOf look for it. A block that
// SetClipboardData accepts belongs to the clipboard, so the tests don't free it.
HANDLE Block(const void* data, size_t n)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), data, n);
    GlobalUnlock(h);
    return h;
}

std::string TextOf(HANDLE h)
{
    // A missing handle becomes "<null>", so a failed read shows up as a text mismatch and not as a
    // crash.
    return h ? std::string(static_cast<const char*>(GlobalLock(h))) : std::string("<null>");
}

TEST(ClipboardTest, GbkTextGoesOutAsUnicodeAndComesBack)
{
    pelvar::EnsureGuiApplication();
    const std::string text = "涨停 600000\r\n第二行";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // one opener at a time
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_NE(SetClipboardData(CF_TEXT, Block(text.c_str(), text.size() + 1)), nullptr);
    ASSERT_TRUE(CloseClipboard());

    // Asking whether a format is available works with the clipboard closed; fetching the data does
    // not.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), text);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    // Two characters, a blank, six digits, CR LF and three characters make 14 UTF-16 units. With
    // the terminator that is 15 units, so the block must be 30 bytes.
    const std::u16string expected = u"涨停 600000\r\n第二行";
    EXPECT_EQ(GlobalSize(wide), (expected.size() + 1) * 2);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), expected);
    CloseClipboard();
}

TEST(ClipboardTest, UnicodeInGbkOutAndEmptying)
{
    pelvar::EnsureGuiApplication();
    const std::u16string wide = u"行情\n";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Sizes are in bytes: three units and the terminator, two bytes each, make 8.
    SetClipboardData(CF_UNICODETEXT, Block(wide.c_str(), (wide.size() + 1) * 2));
    // Lone LF become CR LF for the program.
    EXPECT_EQ(TextOf(GetClipboardData(CF_TEXT)), "行情\r\n");
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    // Formats that are not text are not kept.
    EXPECT_EQ(SetClipboardData(CF_BITMAP, nullptr), nullptr);
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(EmptyClipboard()); // closed
}

// ---- tray ----

std::vector<std::pair<WPARAM, LPARAM>>* g_trayLog = nullptr;
// The message number is handed out at run time for this name, so it can't be a case label or a
// compile-time constant.
const UINT kTrayMsg = RegisterWindowMessage("Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}");

// Logs the tray message as a pair of icon id and mouse message. The null check covers messages
// that arrive while no fixture is active; everything else gets default handling.
LRESULT CALLBACK TrayOwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == kTrayMsg && g_trayLog)
    {
        g_trayLog->emplace_back(wp, lp);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

class TrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class must be registered before a window of it can be created. The log pointer is
        // set in between, so the procedure has somewhere to write from the window's first message
        // on.
        winsystest::RegisterTestClass("PelvarTrayOwner", TrayOwnerProc);
        g_trayLog = &m_log;
        m_owner = CreateWindowEx(0, "PelvarTrayOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override
    {
        // The icon is removed while its window still exists, because the window handle is part of
        // its key. The result is ignored, since a test may have deleted the icon already. Without
        // this step an icon could remain and upset the next test's count of one.
        NOTIFYICONDATA d{};
        d.cbSize = sizeof d;
        d.hWnd = m_owner;
        d.uID = 1;
        Shell_NotifyIcon(NIM_DELETE, &d);
        DestroyWindow(m_owner);
        g_trayLog = nullptr;
    }
    // Starts from a zeroed record with the fixture's window and id 1. The size tells
    // Shell_NotifyIcon which layout to read, so a test can pose as an older program.
    NOTIFYICONDATA Record(DWORD size = sizeof(NOTIFYICONDATA))
    {
        NOTIFYICONDATA d{};
        d.cbSize = size;
        d.hWnd = m_owner;
        d.uID = 1;
        return d;
    }

    HWND m_owner = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> m_log;
};

TEST_F(TrayTest, AddModifyBalloonAndDelete)
{
    NOTIFYICONDATA d = Record(NOTIFYICONDATA_V1_SIZE);
    d.uFlags = NIF_MESSAGE;
    d.uCallbackMessage = kTrayMsg;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &d)); // there already

    // Only the fields named in uFlags are applied. This call leaves out NIF_MESSAGE, and the
    // callback set by NIM_ADD is still there when the icon is read back below.
    d.uFlags = NIF_ICON | NIF_TIP;
    d.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    std::strcpy(d.szTip, "UbPelvar 行情");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &d));

    // The balloon fields lie beyond the V1 layout, so this record uses the full size. Its callback
    // field is zero but not flagged, so the stored one stays.
    NOTIFYICONDATA b = Record();
    b.uFlags = NIF_INFO;
    std::strcpy(b.szInfo, "预警: 600000 涨停");
    std::strcpy(b.szInfoTitle, "提示");
    b.dwInfoFlags = NIIF_INFO;
    b.uVersion = NOTIFYICON_VERSION;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_SETVERSION, &b));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &b));

    std::vector<pelvar::TrayIconState> icons = pelvar::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hwnd, m_owner);
    EXPECT_EQ(icons[0].callbackMessage, kTrayMsg);
    EXPECT_EQ(icons[0].icon, d.hIcon);
    EXPECT_EQ(icons[0].tip, "UbPelvar 行情");
    EXPECT_EQ(icons[0].balloonText, "预警: 600000 涨停");
    EXPECT_EQ(icons[0].balloonTitle, "提示");
    EXPECT_EQ(icons[0].balloonFlags, static_cast<DWORD>(NIIF_INFO));
    EXPECT_FALSE(icons[0].shown); // the offscreen platform has no tray

    // After the delete, the same window and id name nothing, so changing or deleting again fails.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_TRUE(pelvar::TrayIcons().empty());
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &d));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
}

TEST_F(TrayTest, OldRecordsReadNoFurtherThanTheirSize)
{
    NOTIFYICONDATA d = Record(NOTIFYICONDATA_V1_SIZE);
    // NIF_INFO is set, but the balloon text lies outside the V1 size, so it must be ignored. The
    // tip field is filled completely, yet just the 64 bytes that V1 gives it may be read.
    d.uFlags = NIF_TIP | NIF_INFO;
    std::memset(d.szTip, 'x', sizeof d.szTip); // not terminated within 64 bytes
    std::strcpy(d.szInfo, "ignored");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    const auto icons = pelvar::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, std::string(64, 'x'));
    EXPECT_EQ(icons[0].balloonText, "");
    // Eight bytes can't hold even the fixed leading fields, so the call is refused.
    NOTIFYICONDATA tiny = Record(8);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &tiny));
}

TEST_F(TrayTest, MouseOnTheIconReachesTheOwner)
{
    NOTIFYICONDATA d = Record();
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    d.uCallbackMessage = kTrayMsg;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &d));
    EXPECT_TRUE(pelvar::SimulateTrayEvent(m_owner, 1, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(pelvar::SimulateTrayEvent(m_owner, 1, WM_RBUTTONUP));
    EXPECT_TRUE(pelvar::SimulateTrayEvent(m_owner, 1, NIN_BALLOONUSERCLICK));
    // No icon has id 2, so the event is refused and adds nothing to the log.
    EXPECT_FALSE(pelvar::SimulateTrayEvent(m_owner, 2, WM_RBUTTONUP));
    pelvar::ProcessPendingEvents();
    using Log = std::vector<std::pair<WPARAM, LPARAM>>;
    // Three accepted events give four entries, because releasing the right button is preceded by
    // its press. The log is compared after the pending events have been processed, since that is
    // when the messages are delivered.
    EXPECT_EQ(m_log, (Log{{1, WM_LBUTTONDBLCLK},
                          {1, WM_RBUTTONDOWN},
                          {1, WM_RBUTTONUP},
                          {1, NIN_BALLOONUSERCLICK}}));
}

} // namespace
