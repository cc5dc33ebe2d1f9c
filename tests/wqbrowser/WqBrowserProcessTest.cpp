// WqBrowser as UbPelvar runs it: a child process whose page window goes into a window of this
// process, navigated to pages of the test kit's HTTP service, which its program folder's
// settings name as the web blocks' host.
#include "platform/win/kernel/Process.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"
#include "testkit/HttpService.h"
#include "tests/support/TestSupport.h"
#include "wqbrowser/SubProtocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// What the parent window of the page received.
struct WqParentInbox
{
    std::vector<ULONG_PTR> dwData;
    std::vector<std::string> records;
    std::vector<HWND> senders;
};
WqParentInbox* g_wqInbox = nullptr;

LRESULT CALLBACK WqParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA && g_wqInbox)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        g_wqInbox->dwData.push_back(cds->dwData);
        g_wqInbox->records.push_back(
            cds->lpData ? std::string(static_cast<const char*>(cds->lpData), cds->cbData) : "");
        g_wqInbox->senders.push_back(reinterpret_cast<HWND>(wp));
        return TRUE;
    }
    return DefWindowProc(h, m, wp, lp);
}

class WqBrowserProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = WqParentProc;
            wc.lpszClassName = "WqBrowserTestParent";
            RegisterClass(&wc);
            registered = true;
        }
        g_wqInbox = &m_inbox;
        m_service.Route("GET", "/wqb/redirect",
                        [](const testkit::HttpRequestInfo&)
                        {
                            return testkit::HtmlAnswer(
                                "<html><body><p>redirect</p><script>"
                                "window.external.OnUrlRedirect('first value',"
                                " 'a%2Fb+c%zz%4');</script></body></html>");
                        });
        m_service.Route("GET", "/wqb/long",
                        [this](const testkit::HttpRequestInfo& request)
                        {
                            std::lock_guard<std::mutex> lock(m_lock);
                            m_longQueries.push_back(request.query);
                            return testkit::HtmlAnswer("<html><body>long</body></html>");
                        });
        ASSERT_TRUE(m_service.Start());
        // The program in a folder of its own, whose settings name the service as the host of
        // the web blocks.
        std::filesystem::copy_file(PELVAR_WQBROWSER, m_dir.path() / "WqBrowser");
        testsupport::WriteFileBytes(m_dir.path() / "pelvar.config",
                                    "[Web]\nWebBlockHost=" + m_service.BaseUrl() + "/\n");
        m_parent = CreateWindowEx(0, "WqBrowserTestParent", "tabs block", WS_POPUP, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
    }
    void TearDown() override
    {
        if (m_pi.hProcess != nullptr)
        {
            if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_pi.hProcess, 9);
            CloseHandle(m_pi.hProcess);
            CloseHandle(m_pi.hThread);
        }
        if (IsWindow(m_parent))
            DestroyWindow(m_parent);
        g_wqInbox = nullptr;
        m_service.Stop();
    }
    std::string ParentArgument() const
    {
        return "-" + std::to_string(pelvar::CrossProcessWindowHandle(m_parent));
    }
    bool Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{(m_dir.path() / "WqBrowser").string()};
        all.insert(all.end(), args.begin(), args.end());
        return pelvar::StartProcess(all, nullptr, &m_pi) != FALSE;
    }
    std::string Title() const { return "SUB_PROCESS_DLG_" + std::to_string(m_pi.dwProcessId); }
    // The page window, once it is in our window (null when the process ends first).
    HWND WaitForPage()
    {
        HWND found = nullptr;
        pelvar::PumpUntil(
            [&]
            {
                found = FindWindowEx(m_parent, nullptr, nullptr, Title().c_str());
                return found != nullptr || WaitForSingleObject(m_pi.hProcess, 0) != WAIT_TIMEOUT;
            },
            30000);
        return found;
    }
    bool WaitForExit(int ms = 10000)
    {
        return pelvar::PumpUntil(
            [this] { return WaitForSingleObject(m_pi.hProcess, 0) != WAIT_TIMEOUT; }, ms);
    }
    LRESULT Navigate(HWND page, const std::string& url, ULONG_PTR dwData = SUB_OBJECT_DATA_NAVIGATE)
    {
        std::string buffer(kSubObjectTextBytes, '\0');
        buffer.replace(0, url.size(), url);
        COPYDATASTRUCT cds{dwData, kSubObjectTextBytes, buffer.data()};
        return SendMessage(page, WM_COPYDATA, reinterpret_cast<WPARAM>(m_parent),
                           reinterpret_cast<LPARAM>(&cds));
    }

    testsupport::TempDir m_dir;
    testkit::HttpService m_service;
    std::mutex m_lock;
    std::vector<std::string> m_longQueries;
    WqParentInbox m_inbox;
    HWND m_parent = nullptr;
    PROCESS_INFORMATION m_pi{};
};

TEST_F(WqBrowserProcessTest, WrongCommandLinesEndWithoutAWindow)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-browser", "-2"},
        {"-ua", "-2", ParentArgument()},
        {"-browser", "-2", "-0"},
        {"-browser", "-2", "-notanumber"},
        // A number that names no window.
        {"-browser", "-2", "-4611686018427387905"},
    };
    for (const auto& args : cases)
    {
        ASSERT_TRUE(Start(args));
        EXPECT_TRUE(WaitForExit(30000)) << args.size();
        EXPECT_EQ(FindWindowEx(m_parent, nullptr, nullptr, Title().c_str()), nullptr);
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
        m_pi = PROCESS_INFORMATION{};
    }
}

TEST_F(WqBrowserProcessTest, PageWindowIsMarkedDrivenAndReportsRedirects)
{
    // Any type, and the mode word in another case with two hyphens.
    ASSERT_TRUE(Start({"--BROWSER", "-7", ParentArgument()}));
    HWND page = WaitForPage();
    ASSERT_NE(page, nullptr);
    const uintptr_t pid = m_pi.dwProcessId;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetProp(page, SUB_PROCESS_PROP)), pid);
    EXPECT_EQ(static_cast<uintptr_t>(GetWindowLongPtr(page, GWL_USERDATA)), pid);
    EXPECT_FALSE(IsWindowVisible(page));

    // Shown through its registered message, and moved and shown directly.
    const UINT show = RegisterWindowMessage("SUB_OBJECT_MSG_SHOWWINDOW");
    SendMessage(page, show, SW_SHOW, 0);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_TRUE(MoveWindow(page, 5, 6, 400, 300, TRUE));
    ShowWindow(page, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(page));

    // Records other than the navigate one do nothing and are answered TRUE.
    EXPECT_EQ(Navigate(page, "http://127.0.0.1:1/never", 2), TRUE);
    EXPECT_EQ(Navigate(page, "http://127.0.0.1:1/never", 0), TRUE);

    // A page that calls window.external.OnUrlRedirect: the values come back to us.
    EXPECT_EQ(Navigate(page, m_service.BaseUrl() + "/wqb/redirect"), TRUE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_inbox.records.empty(); }, 60000));
    EXPECT_EQ(m_inbox.dwData[0], SUB_OBJECT_DATA_REDIRECT);
    ASSERT_EQ(m_inbox.records[0].size(), 2048u);
    EXPECT_EQ(std::string(m_inbox.records[0].c_str()), "first value");
    EXPECT_EQ(std::string(m_inbox.records[0].c_str() + 1024), "a/b c%zz%4");
    EXPECT_EQ(m_inbox.senders[0], page);

    // An address of exactly 1023 bytes arrives whole.
    const std::string head = m_service.BaseUrl() + "/wqb/long?q=";
    const std::string url = head + std::string(1023 - head.size(), 'z');
    ASSERT_EQ(url.size(), 1023u);
    EXPECT_EQ(Navigate(page, url), TRUE);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(m_lock);
            return !m_longQueries.empty();
        },
        60000));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        EXPECT_EQ(m_longQueries[0], url.substr(url.find('?') + 1));
    }

    // The exit message, posted to its thread, ends it; its window goes with it.
    ASSERT_TRUE(
        PostThreadMessage(m_pi.dwThreadId, RegisterWindowMessage("SUB_OBJECT_MSG_EXIT"), 0, 0));
    EXPECT_TRUE(WaitForExit());
    EXPECT_FALSE(IsWindow(page));
}

// The navigate record may come from any process: a page of another site than the web blocks'
// host, whatever it asks, gets no window.external, and is not trusted the next time either.
TEST_F(WqBrowserProcessTest, OnlyTheWebBlocksHostGetsWindowExternal)
{
    testkit::HttpService other;
    int nMarks = 0;
    other.Route("GET", "/wqb/foreign",
                [](const testkit::HttpRequestInfo&)
                {
                    return testkit::HtmlAnswer(
                        "<html><body><script>"
                        "try { window.external.OnUrlRedirect('foreign', 'x'); } catch (e) {}"
                        "new Image().src = '/wqb/mark';</script></body></html>");
                });
    other.Route("GET", "/wqb/mark",
                [&](const testkit::HttpRequestInfo&)
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    ++nMarks;
                    return testkit::HtmlAnswer("");
                });
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(Start({"-browser", "-2", ParentArgument()}));
    HWND page = WaitForPage();
    ASSERT_NE(page, nullptr);
    const auto marks = [&](int n)
    {
        return pelvar::PumpUntil(
            [&]
            {
                std::lock_guard<std::mutex> lock(m_lock);
                return nMarks >= n;
            },
            60000);
    };
    // Twice: the first visit must not have made the site trusted for the second.
    for (int n = 1; n <= 2; ++n)
    {
        EXPECT_EQ(Navigate(page, other.BaseUrl() + "/wqb/foreign"), TRUE);
        ASSERT_TRUE(marks(n)) << "the foreign page ran its script";
    }
    // The web blocks' own page calls through; the records come in order, so none came before.
    EXPECT_EQ(Navigate(page, m_service.BaseUrl() + "/wqb/redirect"), TRUE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_inbox.records.empty(); }, 60000));
    EXPECT_EQ(std::string(m_inbox.records[0].c_str()), "first value");
    EXPECT_EQ(m_inbox.records.size(), 1u);
    ASSERT_TRUE(
        PostThreadMessage(m_pi.dwThreadId, RegisterWindowMessage("SUB_OBJECT_MSG_EXIT"), 0, 0));
    EXPECT_TRUE(WaitForExit());
    other.Stop();
}

TEST_F(WqBrowserProcessTest, ParentsEndEndsTheProcess)
{
    ASSERT_TRUE(Start({"-browser", "-2", ParentArgument()}));
    ASSERT_NE(WaitForPage(), nullptr);
    DestroyWindow(m_parent);
    EXPECT_TRUE(WaitForExit());
    DWORD code = 1;
    GetExitCodeProcess(m_pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
}

} // namespace
