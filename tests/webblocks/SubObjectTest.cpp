// UbPelvar's handles of browser page windows: the record they send and the search for the page
// window against windows of this process; the real WqBrowser started, driven and ended.
#include "webblocks/SubObject.h"

#include "core/base/AppPath.h"

#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/webblocks/WebBlocksTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// One WM_COPYDATA adds one element to each of the three lists, so the same index in all of them
// belongs to the same message.
struct SubObjectInbox
{
    std::vector<ULONG_PTR> dwData;
    std::vector<std::string> records;
    std::vector<WPARAM> senders;
};
// A window procedure has no room for a context of its own, so it finds the running test's inbox
// here. The pointer is null between tests, and messages then take the default way.
SubObjectInbox* g_subObjectInbox = nullptr;

LRESULT CALLBACK SubObjectPageProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA && g_subObjectInbox)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        g_subObjectInbox->dwData.push_back(cds->dwData);
        // The bytes are copied now, as the sender's data is valid only during the call. The length
        // is given explicitly so that the zeros padding the record are kept and can be checked.
        g_subObjectInbox->records.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
        g_subObjectInbox->senders.push_back(wp);
        return TRUE;
    }
    return DefWindowProc(h, m, wp, lp);
}

class SubObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // A window class name can be registered once per process, while SetUp runs for each test.
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = SubObjectPageProc;
            wc.lpszClassName = "SubObjectTestWnd";
            RegisterClass(&wc);
            registered = true;
        }
        // Set before the window is created, and cleared in TearDown after the window is gone.
        g_subObjectInbox = &m_inbox;
        m_parent = CreateWindowEx(0, "SubObjectTestWnd", "tabs block", WS_POPUP, 0, 0, 600, 400,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while the parent window its handles refer to still exists.
        CSubObjectManager::DestroyInstance();
        if (IsWindow(m_parent))
            DestroyWindow(m_parent);
        g_subObjectInbox = nullptr;
    }
    // The child is created hidden. A test need not destroy it, since it goes together with
    // m_parent.
    HWND Child(const char* title)
    {
        return CreateWindowEx(0, "SubObjectTestWnd", title, WS_CHILD, 0, 0, 10, 10, m_parent,
                              nullptr, nullptr, nullptr);
    }
    // The exit messages posted to this thread.
    int TakeExitMessages()
    {
        int n = 0;
        MSG msg{};
        while (PeekMessage(&msg, nullptr, GetSubObjectExitMessageId(), GetSubObjectExitMessageId(),
                           PM_REMOVE))
            ++n;
        return n;
    }

    SubObjectInbox m_inbox;
    HWND m_parent = nullptr;
};

TEST_F(SubObjectTest, NavigateRecordCarriesTheWholeAddressOrNothing)
{
    HWND page = Child("page");
    // The thread id names the thread that gets the exit message when the handle is destroyed, here
    // the test's own.
    CSubHtmlObject object(1, page, m_parent, nullptr, GetCurrentThreadId());

    // The longest address that fits: 1023 characters and the closing zero fill the 1024 bytes of
    // the record exactly.
    const std::string exact(1023, 'u');
    EXPECT_TRUE(object.Navigate(exact.c_str()));
    ASSERT_EQ(m_inbox.records.size(), 1u);
    EXPECT_EQ(m_inbox.dwData[0], 1u);
    EXPECT_EQ(m_inbox.senders[0], reinterpret_cast<WPARAM>(m_parent));
    ASSERT_EQ(m_inbox.records[0].size(), 1024u);
    EXPECT_EQ(m_inbox.records[0].substr(0, 1023), exact);
    EXPECT_EQ(m_inbox.records[0][1023], '\0');

    EXPECT_TRUE(object.Navigate("http://a/\xD5\xC7"));
    ASSERT_EQ(m_inbox.records.size(), 2u);
    EXPECT_EQ(std::string(m_inbox.records[1].c_str()), "http://a/\xD5\xC7");
    // The address is 9 characters and 2 bytes long, so from index 11 on the record must be all
    // zeros, with nothing left from the 1023 characters sent before.
    EXPECT_EQ(m_inbox.records[1].find_first_not_of('\0', 11), std::string::npos);

    // Too long for the record: refused, not cut into another address; null: nothing.
    EXPECT_FALSE(object.Navigate(std::string(1024, 'v').c_str()));
    EXPECT_FALSE(object.Navigate(nullptr));
    // Neither refused call has sent anything, so the inbox still holds the two records from above.
    EXPECT_EQ(m_inbox.records.size(), 2u);
}

TEST_F(SubObjectTest, HandleOfAGoneWindowDoesNothingAndPostsNoExit)
{
    HWND page = Child("page");
    // Empties the queue of exit messages, because handles in earlier tests posted theirs to this
    // same thread.
    TakeExitMessages();
    {
        CSubHtmlObject live(2, page, m_parent, nullptr, GetCurrentThreadId());
        EXPECT_TRUE(live.Move(1, 2, 30, 40, TRUE));
        RECT rc{};
        GetWindowRect(page, &rc);
        // Move takes a position and a size, so the width is 30 as given.
        EXPECT_EQ(rc.right - rc.left, 30);
        // MoveTo takes edges instead: 55 - 5 gives the width 50 and 36 - 6 the height 30.
        EXPECT_TRUE(live.MoveTo(RECT{5, 6, 55, 36}, FALSE));
        GetClientRect(page, &rc);
        EXPECT_EQ(rc.right, 50);
        EXPECT_EQ(rc.bottom, 30);
        // Show answers whether the window was visible before, so FALSE is not a failure here.
        EXPECT_FALSE(live.Show(SW_SHOW)); // was hidden
        // The style bit is read because IsWindowVisible would also ask the parent, which is hidden
        // in this test.
        EXPECT_TRUE(GetWindowLong(page, GWL_STYLE) & WS_VISIBLE);
    }
    // Destroying the handle while its window still exists posts exactly one exit message.
    EXPECT_EQ(TakeExitMessages(), 1);

    // From here on the variable holds the handle of a destroyed window, and the second object is
    // built on it.
    DestroyWindow(page);
    {
        CSubHtmlObject dead(3, page, m_parent, nullptr, GetCurrentThreadId());
        EXPECT_FALSE(dead.Show(SW_SHOW));
        EXPECT_FALSE(dead.Move(0, 0, 10, 10, TRUE));
        EXPECT_FALSE(dead.MoveTo(RECT{0, 0, 10, 10}, TRUE));
    }
    EXPECT_EQ(TakeExitMessages(), 0);
}

TEST_F(SubObjectTest, EnumerationFindsThePageByPropertyUserDataOrTitle)
{
    // No such process has to exist, as the search only compares this number, and the title made
    // from it, with what the windows carry.
    const DWORD pid = 4321;
    const CString title = CSubObjectManager::GetSubProcessTitle(pid);
    EXPECT_STREQ(title, "SUB_PROCESS_DLG_4321");
    struct Mark
    {
        const char* what;
        void (*apply)(HWND);
    };
    // Each mark alone must be enough to find the window. The lambdas capture nothing, which lets
    // them be stored as plain function pointers.
    const Mark marks[] = {
        {"property", [](HWND h) { SetProp(h, "browser_prop", reinterpret_cast<HANDLE>(4321)); }},
        {"user data", [](HWND h) { SetWindowLongPtr(h, GWL_USERDATA, 4321); }},
        {"title in another case", [](HWND h) { SetWindowText(h, "sub_process_dlg_4321"); }},
    };
    for (const Mark& mark : marks)
    {
        HWND other = Child("other");
        // A sibling with the property of another process is created first, so a search that took
        // any window with the property would stop at the wrong one.
        SetProp(other, "browser_prop", reinterpret_cast<HANDLE>(99));
        HWND page = Child("page");
        mark.apply(page);
        SubProcessWindowSearch search;
        search.strTitle = title;
        search.dwProcessId = pid;
        EnumChildWindows(m_parent, EnumSubProcessWindowProc, reinterpret_cast<LPARAM>(&search));
        EXPECT_EQ(search.hFound, page) << mark.what;
        // Both windows go before the next round, since a page left over from this one would still
        // match.
        DestroyWindow(other);
        DestroyWindow(page);
    }
    // Nothing that matches; a null record ends at once.
    Child("other");
    SubProcessWindowSearch none;
    none.strTitle = title;
    none.dwProcessId = pid;
    EnumChildWindows(m_parent, EnumSubProcessWindowProc, reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(none.hFound, nullptr);
    // FALSE from the callback is what ends an enumeration in Windows.
    EXPECT_FALSE(EnumSubProcessWindowProc(m_parent, 0));
}

TEST_F(SubObjectTest, ManagerWithoutProgramOrIdsDoesNothing)
{
    CSubObjectManager::DestroyInstance(); // none: nothing
    EXPECT_FALSE(CSubObjectManager::HasInstance());
    // The first call creates the manager, and later calls return the same one until
    // DestroyInstance.
    CSubObjectManager* manager = CSubObjectManager::GetInstance();
    EXPECT_EQ(CSubObjectManager::GetInstance(), manager);
    EXPECT_EQ(manager->GetParentWindow(), nullptr);
    manager->SetParentWindow(m_parent);
    // An id that was never entered is passed over without an effect on the count.
    manager->RemoveSubObject(12345);
    EXPECT_EQ(manager->GetCount(), 0u);
    // No program in the program folder: no handle, nothing entered.
    ASSERT_FALSE(std::filesystem::exists(std::string(CSubObjectManager::GetProgramPath())));
    // This holds only while the program is absent, hence the ASSERT before it: with a program in
    // place a real process would be started.
    EXPECT_EQ(manager->CreateSubHtmlObject(), nullptr);
    EXPECT_EQ(manager->GetCount(), 0u);
}

// The real WqBrowser in a program folder whose name holds a blank.
class SubObjectProcessTest : public SubObjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because m_parent is handed to the manager at the end.
        SubObjectTest::SetUp();
        const std::string folder = webblockstest::Folder() + "wq browser/";
        std::filesystem::create_directories(folder);
        // The folder must be switched before GetProgramPath is asked, or the program would be put
        // in the shared folder, where the test above relies on its absence.
        pelvar::SetAppPathOverride(folder.c_str());
        const std::filesystem::path program(std::string(CSubObjectManager::GetProgramPath()));
        if (!std::filesystem::exists(program))
        {
            std::error_code error;
            // A hard link avoids copying the program, but cannot be made across volumes; in that
            // case the file is copied. The second test finds the program already in place.
            std::filesystem::create_hard_link(PELVAR_WQBROWSER, program, error);
            if (error)
                std::filesystem::copy_file(PELVAR_WQBROWSER, program);
        }
        CSubObjectManager::GetInstance()->SetParentWindow(m_parent);
    }
    void TearDown() override
    {
        // The base ends the manager, and with it the processes, before the program folder is
        // changed back to the one the other tests share.
        SubObjectTest::TearDown();
        pelvar::SetAppPathOverride(webblockstest::Folder().c_str());
    }
};

// Runs two real processes side by side, to show that driving or removing one leaves the other
// alone. Each is known to the manager by its process id, which its window also carries as a
// property and in its title.
TEST_F(SubObjectProcessTest, StartedPageIsDrivenAndEndsWithItsHandle)
{
    CSubObjectManager* manager = CSubObjectManager::GetInstance();
    CSubHtmlObject* first = manager->CreateSubHtmlObject();
    ASSERT_NE(first, nullptr);
    CSubHtmlObject* second = manager->CreateSubHtmlObject();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(manager->GetCount(), 2u);
    EXPECT_EQ(manager->FindSubObject(first->GetProcessId()), first);
    EXPECT_NE(first->GetWindow(), second->GetWindow());
    EXPECT_EQ(first->GetParentWindow(), m_parent);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetProp(first->GetWindow(), "browser_prop")),
              first->GetProcessId());
    char title[64] = {};
    GetWindowText(first->GetWindow(), title, sizeof title);
    EXPECT_STREQ(title, CSubObjectManager::GetSubProcessTitle(first->GetProcessId()));

    EXPECT_TRUE(first->MoveTo(RECT{0, 0, 600, 400}, TRUE));
    // A page shows only inside a block on the screen.
    ShowWindow(m_parent, SW_SHOWNOACTIVATE);
    first->Show(SW_SHOW);
    // The page's window belongs to another process, so the change is waited for and not read at
    // once.
    EXPECT_TRUE(pelvar::PumpUntil([&] { return IsWindowVisible(first->GetWindow()) != FALSE; }));
    EXPECT_TRUE(first->Navigate(webblockstest::Url("/webblock/info.html").c_str()));

    // Removing one ends its process; unknown ids change nothing.
    const HWND firstPage = first->GetWindow();
    // Both window handles are read before the removal, after which the object behind the pointer
    // is not to be used any more.
    const HWND secondPage = second->GetWindow();
    manager->RemoveSubObject(first->GetProcessId());
    manager->RemoveSubObject(1);
    EXPECT_EQ(manager->GetCount(), 1u);
    // The process ends in its own time after the removal, so its window is given up to ten seconds
    // to go.
    EXPECT_TRUE(pelvar::PumpUntil([&] { return !IsWindow(firstPage); }, 10000));
    EXPECT_TRUE(IsWindow(secondPage));

    // Ending the manager ends every process.
    CSubObjectManager::DestroyInstance();
    EXPECT_FALSE(CSubObjectManager::HasInstance());
    EXPECT_TRUE(pelvar::PumpUntil([&] { return !IsWindow(secondPage); }, 10000));
}

TEST_F(SubObjectProcessTest, HandleOfADeadProcessAnswersFalse)
{
    CSubHtmlObject* object = CSubObjectManager::GetInstance()->CreateSubHtmlObject();
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(TerminateProcess(object->GetProcessHandle(), 9));
    // TerminateProcess returns before the process has really ended. Waiting on its handle makes
    // sure that the calls below meet a dead one.
    ASSERT_EQ(WaitForSingleObject(object->GetProcessHandle(), 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(object->Show(SW_SHOW));
    EXPECT_FALSE(object->Move(0, 0, 10, 10, TRUE));
    // The handle stays until removed; removing it closes the process handle.
    EXPECT_EQ(CSubObjectManager::GetInstance()->GetCount(), 1u);
    CSubObjectManager::GetInstance()->RemoveSubObject(object->GetProcessId());
    EXPECT_EQ(CSubObjectManager::GetInstance()->GetCount(), 0u);
}

} // namespace
