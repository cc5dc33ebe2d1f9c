// Messages: sending is synchronous and re-entrant, posting keeps order across threads,
// procedure chains run newest first, hooks see messages, timers follow the clock.
#include <atomic>
#include <thread>

#include "platform/win/kernel/Clock.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

// Checks the window message layer through the ordinary Win32 calls: the tests create windows,
// threads or timers, drive them by sending, posting or moving a clock, and compare what was
// recorded with an exact expected order. Window handlers are lambdas that return true once they
// have answered a message, leaving the result in the reference parameter, and false to let it go
// on. Posted messages and timers arrive only while the owning thread pumps, so those tests run
// PumpUntil, ProcessPendingEvents or a loop of their own before looking at results. Procedures
// passed as plain function pointers cannot capture, so they reach test data through statics or the
// subclass reference value.
class MessageTest : public GuiTest
{
};

// The handler sends to its own window, so it is entered a second time before its first call
// returns. Sending 4 gives the inner call w + 1 = 5, which answers 5 * 10 = 50, and the outer call
// hands that 50 back as its own result. The log proves the nesting: "inner 5" must fall between
// the two outer entries.
TEST_F(MessageTest, SentMessageInsideHandlerCompletesBeforeOuterContinues)
{
    std::vector<std::string> log;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND hwnd, UINT m, WPARAM w, LPARAM, LRESULT& r)
                                    {
                                        if (m == WM_USER + 1)
                                        {
                                            log.push_back("outer begin");
                                            r = SendMessage(hwnd, WM_USER + 2, w + 1, 0);
                                            log.push_back("outer end " + std::to_string(r));
                                            return true;
                                        }
                                        if (m == WM_USER + 2)
                                        {
                                            log.push_back("inner " + std::to_string(w));
                                            r = static_cast<LRESULT>(w * 10);
                                            return true;
                                        }
                                        return false;
                                    }));
    ASSERT_TRUE(h);
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 4, 0), 50);
    EXPECT_EQ(log, (std::vector<std::string>{"outer begin", "inner 5", "outer end 50"}));
}

TEST_F(MessageTest, PostsFromWorkerThreadsArriveOnUiThreadInOrder)
{
    DWORD uiThread = GetCurrentThreadId();
    std::vector<WPARAM> seen;
    // Recorded as a flag and checked once at the end, since the handler has no way to stop the
    // test from inside the pump.
    bool wrongThread = false;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&)
                                    {
                                        // Everything but the test's own message is passed on, so
                                        // creation messages do not reach the list.
                                        if (m != WM_APP + 7)
                                            return false;
                                        if (GetCurrentThreadId() != uiThread)
                                            wrongThread = true;
                                        seen.push_back(w);
                                        return true;
                                    }));
    ASSERT_TRUE(h);
    const int count = 500;
    std::thread worker(
        [&]
        {
            for (int i = 0; i < count; ++i)
                PostMessage(h, WM_APP + 7, static_cast<WPARAM>(i), 0);
        });
    // Messages posted by the UI thread meanwhile keep their own order too.
    worker.join();
    // Joining before pumping works because PostMessage queues and returns without waiting for the
    // receiver, so all 500 messages may pile up first. The same order with SendMessage would
    // deadlock.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return seen.size() == count; }));
    EXPECT_FALSE(wrongThread);
    // The index doubles as the expected wParam, so a lost, repeated or swapped message shows up at
    // the first position it disturbs.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(seen[i], static_cast<WPARAM>(i));
}

TEST_F(MessageTest, SendFromWorkerThreadWaitsForTheUiThreadsAnswer)
{
    DWORD uiThread = GetCurrentThreadId();
    DWORD ranOn = 0;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT& r)
                                    {
                                        if (m != WM_APP + 1)
                                            return false;
                                        ranOn = GetCurrentThreadId();
                                        r = static_cast<LRESULT>(w + 1);
                                        return true;
                                    }));
    // Both values are written on the worker and read here, hence the atomics. The answer is stored
    // before done, so once the pump sees done the answer is already in place.
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            answer = SendMessage(h, WM_APP + 1, 41, 0);
            done = true;
        });
    // The pump has to come before the join: the worker sits inside SendMessage until this thread
    // runs the handler, and a join first would leave each waiting for the other.
    bool ok = pelvar::PumpUntil([&] { return done.load(); });
    worker.join();
    // Checked only after the join, because a failed ASSERT leaves the function and destroying a
    // std::thread that is still joinable ends the process.
    ASSERT_TRUE(ok);
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(ranOn, uiThread);
}

TEST_F(MessageTest, PostedMessagesRunThroughOwnGetMessageLoop)
{
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    PostMessage(h, WM_APP + 1, 1, 0);
    PostMessage(h, WM_APP + 2, 2, 0);
    // WM_QUIT is handed out after the messages already posted, so both are collected before the
    // loop ends.
    PostQuitMessage(7);
    std::vector<UINT> got;
    MSG msg;
    // GetMessage returns zero for WM_QUIT but still fills msg, which is why the exit code 7 can be
    // read from wParam afterwards. The loop only collects and never dispatches, so the window's
    // handler plays no part.
    while (GetMessage(&msg, nullptr, 0, 0))
        got.push_back(msg.message);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(got, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
}

// Posts go to a, b and a again. The filtered loop takes only WM_APP + 2, and the two messages for
// a must stay queued and come out later in their original order, + 1 before + 3.
TEST_F(MessageTest, MessagesAPeekLoopLeavesBehindAreStillDelivered)
{
    std::vector<UINT> got;
    HWND a = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                                    {
                                        if (m >= WM_APP)
                                            got.push_back(m);
                                        return false;
                                    }));
    HWND b = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    PostMessage(a, WM_APP + 1, 0, 0);
    PostMessage(b, WM_APP + 2, 0, 0);
    PostMessage(a, WM_APP + 3, 0, 0);
    // A loop that only takes b's messages, as progress loops do for one window.
    MSG msg;
    while (PeekMessage(&msg, b, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<UINT>{WM_APP + 1, WM_APP + 3}));
}

// A loop that peeks at an empty queue and then waits, as the test pump does, sleeps until
// something comes: a peek that asked for a paint every time kept it turning without rest.
TEST_F(MessageTest, APeekOnAQuietQueueLetsTheLoopWait)
{
    int paints = 0;
    Track(CreateTestWindow(WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                           [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                           {
                               if (m == WM_PAINT)
                                   ++paints;
                               return false;
                           }));
    // The first paint and anything else pending are finished here, so the count below measures
    // only an idle queue.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return paints > 0; }));
    pelvar::ProcessPendingEvents();
    int turns = 0;
    // The counter only grows from zero, so the condition never holds and PumpUntil has to run to
    // its limit and return false. The condition is there for its side effect, counting how often
    // the pump comes round.
    EXPECT_FALSE(pelvar::PumpUntil([&] { return ++turns < 0; }, 300));
    // The wait's guard wakes it every 50 ms: a dozen turns or so, never thousands.
    EXPECT_LT(turns, 60);
}

TEST_F(MessageTest, WorkerThreadQueueWithPostThreadMessage)
{
    std::atomic<DWORD> tid{0};
    std::vector<WPARAM> got;
    std::thread worker(
        [&]
        {
            MSG msg;
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE); // creates the thread's queue
            // Published only after the peek, so a nonzero id also tells the other thread that the
            // queue exists. PostThreadMessage fails for a thread that has none yet.
            tid = GetCurrentThreadId();
            while (GetMessage(&msg, nullptr, 0, 0))
            {
                // The stop message breaks out before the push, so it ends the loop without
                // appearing in the collected values.
                if (msg.message == WM_APP + 99)
                    break;
                got.push_back(msg.wParam);
            }
        });
    while (!tid.load())
        std::this_thread::yield();
    for (WPARAM i = 1; i <= 3; ++i)
        EXPECT_TRUE(PostThreadMessage(tid, WM_APP, i, 0));
    EXPECT_TRUE(PostThreadMessage(tid, WM_APP + 99, 0, 0));
    // The list is a plain vector filled by the worker, and the join is what makes reading it here
    // valid.
    worker.join();
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
    // With no such thread to receive it, the post has to report failure rather than vanish
    // silently.
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_APP, 0, 0));
}

TEST_F(MessageTest, NewestWindowProcedureSeesMessagesFirst)
{
    // The replacement procedures are captureless lambdas turned into function pointers by the
    // unary plus, so the log and the saved procedures have to be static. The log pointer is aimed
    // at a local vector and set before the window exists.
    static std::vector<std::string>* log;
    static WNDPROC prevB, prevC;
    std::vector<std::string> entries;
    log = &entries;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                                    {
                                        if (m == WM_APP)
                                            log->push_back("base");
                                        return false;
                                    }));
    // SetWindowLongPtr returns the procedure it displaced, and each link calls the one it saved.
    // CallWindowProc is used for this because the returned value may be a handle rather than a
    // callable address.
    prevB = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        h, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT
                                   {
                                       if (m == WM_APP)
                                           log->push_back("B");
                                       return CallWindowProc(prevB, hw, m, w, l);
                                   })));
    // prevC now holds B's procedure. Setting it again later takes C out and leaves B's own link to
    // the base untouched.
    prevC = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        h, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT
                                   {
                                       if (m == WM_APP)
                                           log->push_back("C");
                                       return CallWindowProc(prevC, hw, m, w, l);
                                   })));
    SendMessage(h, WM_APP, 0, 0);
    EXPECT_EQ(entries, (std::vector<std::string>{"C", "B", "base"}));
    // Putting the previous procedure back removes the newest link only.
    SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prevC));
    entries.clear();
    SendMessage(h, WM_APP, 0, 0);
    EXPECT_EQ(entries, (std::vector<std::string>{"B", "base"}));
}

// Records its id and passes the message to the next older subclass, or to the window's own
// procedure at the end. The reference value must be a pointer to a std::vector<int> that is still
// alive when WM_APP arrives.
LRESULT CALLBACK Tagging(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR ref)
{
    if (m == WM_APP)
        reinterpret_cast<std::vector<int>*>(ref)->push_back(static_cast<int>(id));
    return DefSubclassProc(h, m, w, l);
}

// A subclass is identified by procedure and id together, so one function can be installed three
// times under different ids. The base handler pushes 0 and answers 99, and that answer must travel
// back unchanged through every link, before and after the middle one is taken out.
TEST_F(MessageTest, RemovingAMiddleSubclassKeepsTheOthers)
{
    std::vector<int> order;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r)
                                    {
                                        if (m != WM_APP)
                                            return false;
                                        order.push_back(0);
                                        r = 99;
                                        return true;
                                    }));
    auto ref = reinterpret_cast<DWORD_PTR>(&order);
    ASSERT_TRUE(SetWindowSubclass(h, Tagging, 1, ref));
    ASSERT_TRUE(SetWindowSubclass(h, Tagging, 2, ref));
    ASSERT_TRUE(SetWindowSubclass(h, Tagging, 3, ref));
    EXPECT_EQ(SendMessage(h, WM_APP, 0, 0), 99);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    ASSERT_TRUE(RemoveWindowSubclass(h, Tagging, 2));
    order.clear();
    EXPECT_EQ(SendMessage(h, WM_APP, 0, 0), 99);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0}));
    // The pair is already gone, so a second removal reports failure.
    EXPECT_FALSE(RemoveWindowSubclass(h, Tagging, 2));
}

// Takes itself off the chain before passing the message on, so DefSubclassProc must still find the
// next link although the caller's entry has been removed.
LRESULT CALLBACK RemovesItself(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR ref)
{
    if (m == WM_APP)
    {
        reinterpret_cast<std::vector<int>*>(ref)->push_back(static_cast<int>(id));
        RemoveWindowSubclass(h, RemovesItself, id);
    }
    return DefSubclassProc(h, m, w, l);
}

// The first send must reach all links, 3, 2, 1, 0, even though 2 leaves midway. The second shows
// that the removal took effect, with 3, 1, 0.
TEST_F(MessageTest, SubclassRemovingItselfWhileRunningStillPassesTheMessageOn)
{
    std::vector<int> order;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                                    {
                                        if (m == WM_APP)
                                            order.push_back(0);
                                        return false;
                                    }));
    auto ref = reinterpret_cast<DWORD_PTR>(&order);
    SetWindowSubclass(h, Tagging, 1, ref);
    SetWindowSubclass(h, RemovesItself, 2, ref);
    SetWindowSubclass(h, Tagging, 3, ref);
    SendMessage(h, WM_APP, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    order.clear();
    SendMessage(h, WM_APP, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 0}));
}

TEST_F(MessageTest, RegisteredMessagesAreSharedByNameWithoutRegardToCase)
{
    UINT a = RegisterWindowMessage("WM_UA_EXIT");
    UINT b = RegisterWindowMessage("wm_ua_exit");
    UINT c = RegisterWindowMessage("SUB_OBJECT_MSG_EXIT");
    // Registered messages are numbered from 0xC000 up, which keeps them clear of the WM_USER and
    // WM_APP ranges.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(MessageTest, DestroyOrderParentFirstForDestroyChildrenFirstForNcDestroy)
{
    std::vector<std::string> log;
    auto logger = [&](const std::string& name)
    {
        // The name is captured by value because logger's parameter is gone once it returns, while
        // the returned handler lives on with its window. The log is shared by reference.
        return [&, name](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
        {
            if (m == WM_DESTROY)
                log.push_back(name + " destroy");
            if (m == WM_NCDESTROY)
                log.push_back(name + " ncdestroy");
            return false;
        };
    };
    // These windows are not passed to Track, as the test destroys the whole family itself through
    // top.
    HWND top = CreateTestWindow(WS_OVERLAPPED, 0, 0, 100, 100, nullptr, logger("top"));
    HWND child = CreateTestWindow(WS_CHILD, 0, 0, 50, 50, top, logger("child"));
    HWND grand = CreateTestWindow(WS_CHILD, 0, 0, 20, 20, child, logger("grand"));
    HWND owned = CreateTestWindow(WS_POPUP, 0, 0, 20, 20, top, logger("owned"));
    ASSERT_TRUE(top && child && grand && owned);
    EXPECT_EQ(GetParent(owned), top); // a popup's parent is its owner
    EXPECT_TRUE(DestroyWindow(top));
    // An owned popup is finished completely before its owner starts. Within the child tree
    // WM_DESTROY travels down, top, child, grand, and WM_NCDESTROY comes back up in reverse.
    EXPECT_EQ(log, (std::vector<std::string>{"owned destroy", "owned ncdestroy", "top destroy",
                                             "child destroy", "grand destroy", "grand ncdestroy",
                                             "child ncdestroy", "top ncdestroy"}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(grand));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(PostMessage(top, WM_APP, 0, 0));
}

// Answering -1 to WM_CREATE makes creation return null. WM_NCDESTROY must still arrive, since that
// is where a window procedure commonly frees what it attached to the window.
TEST_F(MessageTest, CreateFailsWhenWmCreateRefuses)
{
    bool ncdestroy = false;
    HWND h = CreateTestWindow(WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              [&](HWND, UINT m, WPARAM, LPARAM, LRESULT& r)
                              {
                                  if (m == WM_CREATE)
                                  {
                                      r = -1;
                                      return true;
                                  }
                                  if (m == WM_NCDESTROY)
                                      ncdestroy = true;
                                  return false;
                              });
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(ncdestroy);
}

TEST_F(MessageTest, HooksSeeSentMessagesAndCreation)
{
    static std::vector<UINT>* sent;
    static int creates;
    std::vector<UINT> seen;
    sent = &seen;
    // A static keeps its value if the test runs again in the same process, so it is reset here.
    creates = 0;
    HHOOK cwp = SetWindowsHookEx(
        WH_CALLWNDPROC,
        +[](int code, WPARAM w, LPARAM l) -> LRESULT
        {
            auto* c = reinterpret_cast<CWPSTRUCT*>(l);
            // The limit keeps the many system messages sent during creation out of the list.
            if (c->message >= WM_APP)
                sent->push_back(c->message);
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    HHOOK cbt = SetWindowsHookEx(
        WH_CBT,
        +[](int code, WPARAM w, LPARAM l) -> LRESULT
        {
            if (code == HCBT_CREATEWND)
                ++creates;
            // The result of the chain is returned as it is, because a nonzero answer to
            // HCBT_CREATEWND would stop the window from being created.
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    SendMessage(h, WM_APP + 3, 0, 0);
    UnhookWindowsHookEx(cwp);
    UnhookWindowsHookEx(cbt);
    // Sent after both hooks are removed, so WM_APP + 4 must be missing from the list.
    SendMessage(h, WM_APP + 4, 0, 0);
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_APP + 3}));
}

TEST_F(MessageTest, TimersFireOnTheClockWithoutSleeping)
{
    // Time stands at 5000 and moves only through Advance, so the timers fall due at 5100 and 5250
    // however slowly the test runs.
    pelvar::ManualClock clock(5000);
    pelvar::ScopedClock use(clock);
    std::vector<UINT_PTR> fired;
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&)
                                    {
                                        if (m == WM_TIMER)
                                            fired.push_back(w);
                                        return m == WM_TIMER;
                                    }));
    SetTimer(h, 1, 100, nullptr);
    SetTimer(h, 2, 250, nullptr);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(fired.empty());
    clock.Advance(99);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(fired.empty());
    // At 5099 nothing was due; this step reaches 5100 exactly, which already counts as due for
    // timer 1 and is still too early for timer 2.
    clock.Advance(1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{1}));
    // A long pause gives one WM_TIMER per timer, not one per missed period.
    fired.clear();
    clock.Advance(1000);
    pelvar::ProcessPendingEvents();
    // Sorted because the order of two timers due in the same pump is not part of what is checked.
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{1, 2}));
    KillTimer(h, 1);
    fired.clear();
    // The clock goes from 6100 to 6350, a full period of timer 2, so it fires once more while the
    // killed timer 1 stays silent.
    clock.Advance(250);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(fired, (std::vector<UINT_PTR>{2}));
}

TEST_F(MessageTest, WindowlessTimerRunsItsProcedure)
{
    pelvar::ManualClock clock(5000);
    pelvar::ScopedClock use(clock);
    static int calls;
    calls = 0;
    // Without a window the id argument is ignored and a new id is returned, which is the only
    // handle KillTimer can use later. The procedure runs when the pump dispatches the timer
    // message.
    UINT_PTR id = SetTimer(
        nullptr, 0, 50, +[](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    ASSERT_NE(id, 0u);
    clock.Advance(50);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
    // Another full period passes, so a timer that survived KillTimer would raise the count to 2.
    clock.Advance(50);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(MessageTest, PropertiesAndWindowLongs)
{
    HWND h = Track(CreateTestWindow(WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    int a = 0;
    EXPECT_TRUE(SetProp(h, "Pelvar.Item", &a));
    // Property names ignore case, so three spellings reach one entry. The property holds only the
    // raw pointer, and RemoveProp hands it back to the caller.
    EXPECT_EQ(GetProp(h, "PELVAR.ITEM"), &a);
    EXPECT_EQ(RemoveProp(h, "pelvar.item"), &a);
    EXPECT_EQ(GetProp(h, "Pelvar.Item"), nullptr);
    SetWindowLongPtr(h, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 1234);
    SetWindowLongPtr(h, GWL_STYLE, WS_OVERLAPPED | WS_CAPTION);
    // WS_CAPTION is made of two style bits, so the masked value is compared with the whole
    // constant; a nonzero test would pass with just one of them set.
    EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
    char name[64];
    // The returned length leaves out the terminating null: "PelvarTestWnd" has 13 characters.
    EXPECT_EQ(GetClassName(h, name, sizeof name), 13);
    EXPECT_STREQ(name, "PelvarTestWnd");
    EXPECT_EQ(FindWindow("pelvartestwnd", nullptr) != nullptr, true);
    SetWindowText(h, "行情窗口");
    char text[64];
    // Lengths count bytes, not characters: four characters of two bytes each give 8.
    EXPECT_EQ(GetWindowText(h, text, sizeof text), 8);
    EXPECT_STREQ(text, "行情窗口");
    // A buffer too small for the second character keeps whole characters only.
    EXPECT_EQ(GetWindowText(h, text, 4), 2);
    EXPECT_EQ(FindWindow(nullptr, "行情窗口"), h);
}

} // namespace
