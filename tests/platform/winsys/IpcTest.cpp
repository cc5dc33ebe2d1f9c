/*
 * Checks that windows of separate processes can find and message one another, by starting a peer
 * program and comparing what comes back with what was sent. The fixture makes a window whose
 * procedure writes arrivals into the fixture's record through a global pointer, and StartPeer
 * launches a peer and returns its window once a title search finds it. Answers land in the record
 * either inside SendMessage or while PumpUntil runs the message loop, so a test has to pump before
 * it reads a posted answer. The last tests go beneath the window calls and put broken bytes, or a
 * full queue, straight on the Unix socket that carries them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/platform/winsys/WinsysTestSupport.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/user/WinUser.h"

namespace
{

// The first three lists grow together, one entry per WM_COPYDATA, so index i means the same
// message in all of them. The other two are filled by posted messages and have their own order.
struct Received
{
    std::vector<std::string> records;
    std::vector<ULONG_PTR> dwData;
    std::vector<HWND> senders;
    std::vector<std::pair<WPARAM, LPARAM>> pongs;
    std::vector<UINT> plain;
};

// A window procedure is a plain function with no fixture to hand, so it reaches the running test's
// record through this pointer. While it is null, messages fall through to DefWindowProc.
Received* g_received = nullptr;
// These numbers are known only at run time, so TestProc compares them with ifs; a case label would
// need a constant.
const UINT kPing = RegisterWindowMessage("PelvarPeerPing");
const UINT kPong = RegisterWindowMessage("PelvarPeerPong");
const UINT kExit = RegisterWindowMessage("PelvarPeerExit");

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA && g_received)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        // The bytes are copied because the sender's buffer is only valid until this message
        // returns. The explicit length keeps embedded NULs, and a null pointer becomes an empty
        // record instead of being handed to std::string.
        g_received->records.push_back(
            cds->lpData ? std::string(static_cast<const char*>(cds->lpData), cds->cbData) : "");
        g_received->dwData.push_back(cds->dwData);
        g_received->senders.push_back(reinterpret_cast<HWND>(wp));
        return TRUE;
    }
    // Both numbers are recorded alike, so a missing one was stopped before it reached the window
    // and not here.
    if ((m == WM_USER + 501 || m == WM_USER + 502) && g_received)
    {
        g_received->plain.push_back(m);
        return 0;
    }
    if (m == kPong && g_received)
    {
        g_received->pongs.emplace_back(wp, lp);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

class IpcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winsystest::RegisterTestClass("PelvarIpcTest", TestProc);
        g_received = &m_received;
        m_window = CreateWindowEx(0, "PelvarIpcTest", "ipc test", WS_POPUP, 0, 0, 40, 30, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The peers are ended before the window goes, so none can still send to it. The pointer is
        // cleared last, since DestroyWindow itself sends messages through TestProc.
        for (PROCESS_INFORMATION& pi : m_children)
        {
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        DestroyWindow(m_window);
        g_received = nullptr;
    }

    // Starts the peer and waits until its window can be found by title.
    HWND StartPeer(const std::vector<std::string>& peerArgs, const char* title,
                   PROCESS_INFORMATION* out)
    {
        std::vector<std::string> args{std::string(PELVAR_PEER)};
        args.insert(args.end(), peerArgs.begin(), peerArgs.end());
        PROCESS_INFORMATION pi{};
        if (!pelvar::StartProcess(args, nullptr, &pi))
            return nullptr;
        // Stored before any waiting, so TearDown ends the peer even if its window never shows up.
        // The caller's copy in out shares these handles and must not close them.
        m_children.push_back(pi);
        if (out)
            *out = pi;
        // An EXPECT, since a gtest ASSERT returns without a value and cannot stand in a function
        // that returns a HWND.
        EXPECT_EQ(WaitForInputIdle(pi.hProcess, 10000), 0u);
        HWND found = nullptr;
        // Each round of the pump searches again and keeps the result in found, which is still null
        // if the wait ends without a match.
        pelvar::PumpUntil([&] { return (found = FindWindow(nullptr, title)) != nullptr; });
        return found;
    }

    Received m_received;
    HWND m_window = nullptr;
    std::vector<PROCESS_INFORMATION> m_children;
};

TEST_F(IpcTest, CopyDataIsDeliveredSynchronouslyWithTheSenderHandle)
{
    PROCESS_INFORMATION pi{};
    HWND peer = StartPeer({"serve", "peer copydata"}, "peer copydata", &pi);
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(IsWindow(peer));
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(peer, &pid), pi.dwThreadId);
    EXPECT_EQ(pid, pi.dwProcessId);

    // Bytes with a NUL and GBK text; no terminator.
    const std::string bytes("涨停\0板|\\x", 10);
    // The length of 10 fits two bytes for each Chinese character: 4, the NUL, 2, then 3 for the
    // ASCII tail. Without an explicit length the string above would end at the NUL.
    COPYDATASTRUCT cds{7, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
    const LRESULT r = SendMessage(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window),
                                  reinterpret_cast<LPARAM>(&cds));
    // The peer answers with the length and whether the sender handle led back to us...
    EXPECT_EQ(r, static_cast<LRESULT>(bytes.size()) * 10 + 1);
    // ...and has sent the record back reversed to that handle before SendMessage returned.
    ASSERT_EQ(m_received.records.size(), 1u);
    // No pumping comes before these checks: the answer has to be in the record by the time
    // SendMessage returns. The 7 sent is expected back as 107, so the echo cannot be mistaken for
    // the original.
    EXPECT_EQ(m_received.records[0], std::string(bytes.rbegin(), bytes.rend()));
    EXPECT_EQ(m_received.dwData[0], 107u);
    EXPECT_EQ(m_received.senders[0], peer);

    // An empty record arrives as one.
    COPYDATASTRUCT empty{1, 0, nullptr};
    // Length 0 with a good sender handle gives 0 * 10 + 1 = 1.
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window),
                          reinterpret_cast<LPARAM>(&empty)),
              1);
    // Copy data cannot be posted; pointer-carrying system messages do not cross.
    EXPECT_FALSE(PostMessage(peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    // The pointer would mean nothing in the other process, so the call yields 0 and the title
    // below is still the old one, 13 characters without the terminator.
    EXPECT_EQ(SendMessage(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
    char title[64];
    EXPECT_EQ(GetWindowText(peer, title, sizeof title), 13);
    EXPECT_STREQ(title, "peer copydata");
}

TEST_F(IpcTest, FindWindowByClassOrTitleReachesOtherProcesses)
{
    HWND peer = StartPeer({"serve", "行情 peer"}, "行情 peer", nullptr);
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(FindWindow("pelvarpeerwnd", nullptr), peer); // classes ignore case
    EXPECT_EQ(FindWindow("PelvarPeerWnd", "行情 peer"), peer);
    EXPECT_EQ(FindWindowEx(nullptr, nullptr, nullptr, "行情 peer"), peer);
    EXPECT_EQ(FindWindow("PelvarPeerWnd", "another title"), nullptr);
    // Our own windows come first.
    EXPECT_EQ(FindWindow("PelvarIpcTest", nullptr), m_window);
    char cls[64];
    EXPECT_EQ(GetClassName(peer, cls, sizeof cls), 13);
    EXPECT_STREQ(cls, "PelvarPeerWnd");
}

TEST_F(IpcTest, RegisteredAndThreadMessagesArePostedAcross)
{
    PROCESS_INFORMATION pi{};
    HWND peer = StartPeer({"serve", "peer post"}, "peer post", &pi);
    ASSERT_NE(peer, nullptr);
    // The peer finds our window by class and posts the answer under its own registration of
    // another name: both processes must number the names alike.
    EXPECT_TRUE(PostMessage(peer, kPing, 10, 20));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_received.pongs.empty(); }));
    // The 10 and 20 posted come back one higher each, which shows that both parameters crossed and
    // that the peer handled them.
    EXPECT_EQ(m_received.pongs[0], (std::pair<WPARAM, LPARAM>(11, 21)));

    // The peer ends with the first parameter as its exit code, so the 33 read below proves that
    // the thread message arrived with its value.
    EXPECT_TRUE(PostThreadMessage(pi.dwThreadId, kExit, 33, 0));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 33u);
    // The window is gone with its process.
    EXPECT_FALSE(IsWindow(peer));
    EXPECT_EQ(FindWindow(nullptr, "peer post"), nullptr);
    EXPECT_FALSE(PostMessage(peer, kPing, 0, 0));
    EXPECT_FALSE(PostThreadMessage(pi.dwThreadId, kExit, 0, 0));
}

TEST_F(IpcTest, RefusedMessagesFromAnotherProcessAreDroppedAndReported)
{
    pelvar::RefuseForeignMessage(WM_USER + 502);
    std::vector<std::pair<UINT, DWORD>> refused;
    pelvar::SetForeignMessageSink([&](UINT nMsg, DWORD pid) { refused.emplace_back(nMsg, pid); });
    // Runs one peer that posts msg to the window titled "ipc test" and waits for it to exit. These
    // handles are closed here and never enter m_children, so TearDown does not touch them.
    auto post = [&](UINT msg)
    {
        PROCESS_INFORMATION pi{};
        const std::vector<std::string> args = {PELVAR_PEER,         "post", "ipc test",
                                               std::to_string(msg), "1234", "5678"};
        ASSERT_TRUE(pelvar::StartProcess(args, nullptr, &pi));
        // Polling with a zero timeout keeps this process's messages moving while the peer runs;
        // one long wait would stop the pump until the peer had gone.
        ASSERT_TRUE(pelvar::PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == 0; }));
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    };
    // The refused message goes first. Once the second has arrived, the first has had its chance,
    // and the 50 ms of pumping below catches a straggler.
    post(WM_USER + 502);
    post(WM_USER + 501);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_received.plain.empty(); }));
    pelvar::PumpUntil([] { return false; }, 50);
    // Only the message that is not refused arrives; the refused one is reported.
    EXPECT_EQ(m_received.plain, std::vector<UINT>{WM_USER + 501});
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].first, static_cast<UINT>(WM_USER + 502));
    EXPECT_NE(refused[0].second, static_cast<DWORD>(getpid()));
    // In this process the message is delivered as ever.
    PostMessage(m_window, WM_USER + 502, 0, 0);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_received.plain.size() == 2; }));
    // The sink refers to the local list refused, so it has to be removed before this function
    // returns.
    pelvar::SetForeignMessageSink(nullptr);
}

TEST_F(IpcTest, RegisteredNumbersComeFromTheNameAlone)
{
    const char* names[] = {"WM_UA_EXIT",
                           "SUB_OBJECT_MSG_SCROLLBAR",
                           "SUB_OBJECT_MSG_MOVEWINDOW",
                           "SUB_OBJECT_MSG_SHOWWINDOW",
                           "SUB_OBJECT_MSG_INITED",
                           "SUB_OBJECT_MSG_EXIT",
                           "Tray.{47BCDAC1-2E6F-4f9a-9A3F-68A3B97CE33F}",
                           "TaskbarCreated"};
    std::vector<UINT> seen;
    for (const char* n : names)
    {
        const UINT m = RegisterWindowMessage(n);
        EXPECT_GE(m, 0xC000u);
        EXPECT_LE(m, 0xFFFFu);
        // The range holds 0x4000 = 16384 numbers, so two names can fall on the same one. Each name
        // is compared with all those before it, and a clash prints the later name.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), m), 0) << n;
        seen.push_back(m);
    }
    EXPECT_EQ(RegisterWindowMessage("wm_ua_exit"), seen[0]);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(IpcTest, SingleInstanceMutexHeldByAChildUntilItDies)
{
    // The process id in the name keeps test runs going on at the same time from sharing one mutex.
    const std::string name = "PelvarTestInstance" + std::to_string(::getpid());
    PROCESS_INFORMATION pi{};
    HWND main = StartPeer({"mutex", name, "instance main"}, "instance main", &pi);
    ASSERT_NE(main, nullptr);

    HANDLE m = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Our own handle has to go, or it could keep the name in existence after the peer dies and
    // spoil the second CreateMutex below.
    CloseHandle(m);
    // The second start reaches the running instance's main window and brings it up.
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_EQ(GetLastActivePopup(main), main);
    ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(SetForegroundWindow(GetLastActivePopup(main)));

    ::kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL);
    // SIGKILL leaves the peer no chance to release anything, so the mutex can only become free
    // through the death of its holder.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    m = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(m);
    // Its socket was left behind; looking for windows steps over it.
    EXPECT_EQ(FindWindow(nullptr, "instance main"), nullptr);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(IpcTest, GarbageOnTheChannelIsRefusedAndTheProcessLivesOn)
{
    PROCESS_INFORMATION pi{};
    HWND peer = StartPeer({"serve", "peer garbage"}, "peer garbage", &pi);
    ASSERT_NE(peer, nullptr);
    const std::string path = pelvar::WindowChannelPath(pi.dwProcessId);
    // Lengths are given because the frames contain NULs: 4 bytes of tag plus 4, 8 or 12 more make
    // 8, 12 and 16. Without them the strings would be cut at the first NUL.
    const std::vector<std::string> junk = {
        std::string("garbage that is not a frame"),
        std::string("PWM1\xff\xff\xff\x7f", 8),                  // absurd length
        std::string("PWM1\x10\x00\x00\x00\x02\x00\x00\x00", 12), // truncated body
        std::string("PWM1\x08\x00\x00\x00\x05\x00\x00\x00\x63\x00\x00\x00", 16),
    };
    for (const std::string& j : junk)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        (void)!::write(fd, j.data(), j.size());
        ::shutdown(fd, SHUT_WR);
        char buf[64];
        // With the writing side shut, the peer sees the end of the input and does not wait for the
        // rest of a cut frame. Reading until end or error holds the next piece back until the peer
        // is done with this one.
        while (::read(fd, buf, sizeof buf) > 0)
        {
        }
        ::close(fd);
    }
    EXPECT_TRUE(IsWindow(peer));
    COPYDATASTRUCT cds{0, 2, const_cast<char*>("ok")};
    // The peer still answers properly: 2 bytes and a good sender handle give 2 * 10 + 1 = 21.
    EXPECT_EQ(SendMessage(peer, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window),
                          reinterpret_cast<LPARAM>(&cds)),
              21);
}

TEST_F(IpcTest, APeerThatTakesNoCallsDoesNotHoldUpTheSearch)
{
    // A live process whose channel takes no calls (its queue full): stopped, or busy outside
    // its message loop.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::pause();
        ::_exit(0);
    }
    const std::string path = pelvar::WindowChannelPath(static_cast<DWORD>(child));
    ASSERT_FALSE(path.empty());
    // The test itself listens on the path belonging to the child's process id and never accepts,
    // so the sleeping child looks like a peer with an unanswered channel.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i)
    {
        // Non-blocking, so that a full queue shows up as EAGAIN instead of stopping the test here.
        // The connections made stay open to keep the queue full during the search.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        {
            ASSERT_EQ(errno, EAGAIN);
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    // A search that waits on the peer would wait for ever: the run ends with the reason (after
    // longer than one busy peer may take to answer).
    std::atomic<bool> searched{false};
    // Allows 600 * 100 ms, about a minute. A thread stuck in the search cannot be called back, so
    // the whole run is ended with _Exit.
    std::thread watchdog(
        [&]
        {
            for (int i = 0; i < 600 && !searched; ++i)
                ::usleep(100 * 1000);
            if (!searched)
            {
                std::fprintf(stderr, "FindWindow waits on a peer that takes no calls\n");
                std::_Exit(1);
            }
        });
    EXPECT_EQ(FindWindow(nullptr, "a title no window has"), nullptr);
    // The other processes are still reached past it.
    PROCESS_INFORMATION pi{};
    EXPECT_NE(StartPeer({"serve", "peer past a stuck one"}, "peer past a stuck one", &pi), nullptr);
    // Set only after StartPeer, which searches by title too and so needs the watchdog as well. It
    // must come before join, or join would wait out the minute and the run would be ended.
    searched = true;
    watchdog.join();
    // The child was forked here and is not in m_children, so TearDown knows nothing of it: the
    // test removes the socket file and kills and reaps the child itself.
    for (int fd : queued)
        ::close(fd);
    ::close(listener);
    ::unlink(path.c_str());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
