/*
 * Checks Windows-style critical sections, events, mutexes, multi-object waits and interlocked
 * arithmetic with real threads, and named mutexes also across a fork. Ownership belongs to a
 * thread, so held locks are probed from a second thread; the owner itself would simply get them
 * again. Where a signal must meet a blocked thread, the tests poll the event's waiter count first,
 * because a thread that has started may not be waiting yet. Named objects get names unique to the
 * process and the call, and their lock files are removed at the end of those tests.
 */
#include "platform/win/kernel/Sync.h"
#include "platform/win/kernel/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Builds names such as Global\PelvarSingle-4321-1. The process id keeps parallel test runs apart
// and the counter keeps calls apart. RemoveOurLockFiles relies on the "-pid-" part, so the two
// must change together. The counter is not synchronised; call this from one thread.
std::string UniqueName(const char* base)
{
    static int counter = 0;
    return std::string("Global\\") + base + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter);
}

// Lock files of this process's named mutexes stay behind by design (removing one could race
// with another process opening it); the tests' unique names are cleared away here.
void RemoveOurLockFiles()
{
    // The dashes on both sides keep process 123 from matching the files of process 1234.
    const std::string mark = "-" + std::to_string(::getpid()) + "-";
    const std::string folder = pelvar::RuntimeFolder();
    if (folder.empty())
        return;
    // With an error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().find(mark) != std::string::npos)
            std::filesystem::remove(entry.path(), ec);
}

// Spins (without sleeping) until n threads block on the event.
void AwaitWaiters(HANDLE hEvent, int n)
{
    // Callers use this before signalling, so the signal is known to meet blocked threads. There is
    // no time limit: if fewer than n threads ever wait, the test hangs here.
    while (pelvar::EventWaiterCount(hEvent) < n)
        std::this_thread::yield();
}

} // namespace

TEST(Sync, CriticalSectionIsReentrantAndExcludesOtherThreads)
{
    CCriticalSection cs;
    cs.Lock();
    cs.Lock();
    // Reports whether the section is free. The attempt needs a thread of its own, as the calling
    // thread could re-enter a section it holds. A successful attempt is undone at once, and the
    // join makes got ready to read.
    auto tryFromOtherThread = [&]
    {
        BOOL got = FALSE;
        std::thread(
            [&]
            {
                got = TryEnterCriticalSection(cs);
                if (got)
                    LeaveCriticalSection(cs);
            })
            .join();
        return got;
    };
    EXPECT_FALSE(tryFromOtherThread());
    // Two locks were taken, so one unlock only lowers the depth from 2 to 1 and other threads stay
    // shut out.
    cs.Unlock();
    EXPECT_FALSE(tryFromOtherThread()) << "still held once";
    cs.Unlock();
    EXPECT_TRUE(tryFromOtherThread());

    {
        CSingleLock lock(&cs, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread()) << "CSingleLock unlocks when it goes";

    CRITICAL_SECTION raw;
    InitializeCriticalSection(&raw);
    EnterCriticalSection(&raw);
    // The owner's attempt succeeds and raises the depth to 2, hence two leaves before the section
    // is deleted.
    EXPECT_TRUE(TryEnterCriticalSection(&raw));
    LeaveCriticalSection(&raw);
    LeaveCriticalSection(&raw);
    DeleteCriticalSection(&raw);
}

TEST(Sync, CriticalSectionSerialisesCounters)
{
    CCriticalSection cs;
    // A plain long on purpose of the test: only the section protects it, and any lost update would
    // leave the total below 4 * 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    CSingleLock lock(&cs, TRUE);
                    ++counter;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

// Threads that find the section held sleep until it is left, every one of them wakes in turn,
// whether they take it through a CSingleLock on the section, nested, or through the base class;
// a thread that does not own it cannot leave it for the owner.
TEST(Sync, CriticalSectionWakesEveryThreadThatWaitedForIt)
{
    CCriticalSection cs;
    // The same section seen through its base class, so that CSingleLock is also exercised with a
    // CSyncObject pointer.
    CSyncObject* pAsObject = &cs;
    std::atomic<int> nStarted{0};
    long counter = 0;
    // Held from before the threads start until the Unlock below, so no thread can touch the
    // counter in between.
    cs.Lock();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Counted before the first lock attempt, so a count of 4 shows that the threads
                // run, not that they are blocked; the short sleep below gives them time to get
                // there.
                ++nStarted;
                for (int i = 0; i < 5000; ++i)
                {
                    // One round in three takes the base-class path, shifted by the thread number
                    // so that both paths compete with each other.
                    if ((i + t) % 3 == 0)
                    {
                        CSingleLock lock(pAsObject, TRUE);
                        ++counter;
                    }
                    else
                    {
                        CSingleLock lock(&cs, TRUE);
                        CSingleLock again(&cs, TRUE);
                        ++counter;
                        // Gives back only the inner level; the outer lock must still hold the
                        // section.
                        again.Unlock();
                        EXPECT_TRUE(lock.IsLocked());
                    }
                }
            });
    while (nStarted < 4)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let them wait

    // A leave from a thread that does not own the section must have no effect. If it counted, the
    // waiting threads would start and the attempt below could succeed.
    std::thread([&] { LeaveCriticalSection(cs); }).join();
    // Starts as TRUE, so the check passes only if the attempt really stored FALSE.
    BOOL bTaken = TRUE;
    std::thread([&] { bTaken = TryEnterCriticalSection(cs); }).join();
    EXPECT_FALSE(bTaken) << "left by a thread that does not own it";
    EXPECT_EQ(counter, 0);

    cs.Unlock();
    // A thread whose wake-up got lost would make this join hang. Otherwise the total is 4 * 5000 =
    // 20000.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 20000);
    EXPECT_TRUE(TryEnterCriticalSection(cs)) << "free after the last thread left";
    LeaveCriticalSection(cs);
}

TEST(Sync, AutoResetEventReleasesOneWaiterPerSignal)
{
    // The arguments mean auto-reset, not signalled at first, and no name.
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(ev, nullptr);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back(
            [&]
            {
                EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
                ++woken;
            });
    // With both threads blocked, one signal has two candidates, and exactly one may be let go.
    AwaitWaiters(ev, 2);
    ASSERT_TRUE(SetEvent(ev));
    // The count rises only after a wait has returned, so the released thread has left the event by
    // the time it is checked.
    while (woken.load() < 1)
        std::this_thread::yield();
    EXPECT_EQ(pelvar::EventWaiterCount(ev), 1);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "the signal was consumed";
    ASSERT_TRUE(SetEvent(ev));
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 2);

    // Signalled with nobody waiting: the next single wait takes it.
    SetEvent(ev);
    // A signal with no waiter is kept for one wait; the second wait shows that the first one used
    // it up.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(ev));
    // The handle is already closed, so closing it again fails, and a wait on it fails at once
    // instead of timing out.
    EXPECT_FALSE(CloseHandle(ev));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);
}

TEST(Sync, ManualResetEventReleasesEveryWaiterAndStaysSet)
{
    // CEvent takes the initial state first and manual reset second, the reverse of CreateEvent:
    // this one starts unsignalled and is manual-reset.
    CEvent ev(FALSE, TRUE);
    std::vector<std::thread> waiters;
    std::atomic<int> woken{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back(
            [&]
            {
                EXPECT_TRUE(ev.Lock());
                ++woken;
            });
    AwaitWaiters(ev, 3);
    // One signal has to release all three waiters; releasing fewer would leave a join below
    // hanging.
    ev.SetEvent();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
    ev.ResetEvent();
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
}

TEST(Sync, PulseEventReleasesOnlyCurrentWaiters)
{
    struct Case
    {
        BOOL manual;
        int waiters;
        // How many waiters one pulse lets go: all of them for a manual-reset event, one for an
        // auto-reset event.
        int released;
    } cases[] = {{TRUE, 3, 3}, {FALSE, 2, 1}};
    for (const Case& c : cases)
    {
        HANDLE ev = CreateEvent(nullptr, c.manual, FALSE, nullptr);
        // Nobody waits: a pulse leaves nothing behind.
        PulseEvent(ev);
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);

        std::atomic<int> woken{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < c.waiters; ++i)
            threads.emplace_back(
                [&]
                {
                    WaitForSingleObject(ev, INFINITE);
                    ++woken;
                });
        AwaitWaiters(ev, c.waiters);
        PulseEvent(ev);
        // Released threads need time to run on, so both the woken count and the waiter count are
        // awaited before the state is checked.
        while (woken.load() < c.released)
            std::this_thread::yield();
        while (pelvar::EventWaiterCount(ev) > c.waiters - c.released)
            std::this_thread::yield();
        EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "manual " << c.manual;
        EXPECT_EQ(pelvar::EventWaiterCount(ev), c.waiters - c.released);
        // Frees the threads the pulse left behind, one signal for each. For the manual-reset row
        // all are gone already and the loop does nothing.
        for (int i = c.released; i < c.waiters; ++i)
            SetEvent(ev);
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(woken.load(), c.waiters);
        CloseHandle(ev);
    }
}

TEST(Sync, WaitForMultipleObjectsAnyAndAll)
{
    HANDLE ev[3];
    for (HANDLE& h : ev)
        h = CreateEvent(nullptr, FALSE, FALSE, nullptr);

    // Any: the lowest signalled index wins and only that event is consumed.
    SetEvent(ev[2]);
    SetEvent(ev[1]);
    // Events 1 and 2 are both set. The first wait takes 1 although 2 was set earlier, the second
    // takes 2, and the third finds nothing left.
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), WAIT_TIMEOUT);

    // All: nothing is taken until every object can be taken at once.
    SetEvent(ev[0]);
    SetEvent(ev[2]);
    // Event 1 is missing, so the wait fails as a whole and must leave events 0 and 2 set.
    EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(ev[0], 0), WAIT_OBJECT_0) << "a failed wait-all took nothing";
    // The check above consumed event 0, so it is set again. Events 0 and 2 are now ready and only
    // event 1 holds back the next wait.
    SetEvent(ev[0]);

    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(3, ev, TRUE, INFINITE); });
    // A wait for all counts as a waiter on each event still missing, so this shows that the thread
    // is blocked before event 1 completes the set.
    AwaitWaiters(ev[1], 1);
    SetEvent(ev[1]);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    for (HANDLE h : ev)
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << "wait-all consumed every event";

    // A thread woken by the second of two events reports that index.
    std::thread anyWaiter([&] { result = WaitForMultipleObjects(2, ev, FALSE, INFINITE); });
    AwaitWaiters(ev[1], 1);
    SetEvent(ev[1]);
    anyWaiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);

    // An empty list is an error, not a wait that succeeds or times out.
    EXPECT_EQ(WaitForMultipleObjects(0, ev, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    for (HANDLE h : ev)
        CloseHandle(h);
}

TEST(Sync, WaitAllRefusesAListThatNamesOneObjectTwice)
{
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE twice[2] = {m, m};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Nothing was taken: another thread can own the mutex at once.
    DWORD other = WAIT_FAILED;
    // A second thread is needed: this thread could take the mutex again even if the refused wait
    // had left it owned here.
    std::thread t(
        [&]
        {
            other = WaitForSingleObject(m, 0);
            if (other == WAIT_OBJECT_0)
                ReleaseMutex(m);
        });
    t.join();
    EXPECT_EQ(other, WAIT_OBJECT_0);

    // Waiting for any of them is harmless and still allowed.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    // The wait for any took the mutex once, through the first entry, so a single release is
    // enough.
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Sync, MutexOwnershipIsPerThreadAndRecursive)
{
    // Created as owned by this thread, and the wait below raises the depth to 2. Two releases free
    // it, and a third one fails.
    HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner may take it again";
    auto otherThread = [&](auto fn) { std::thread(fn).join(); };
    otherThread(
        [&]
        {
            EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
            EXPECT_FALSE(ReleaseMutex(m));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
        });
    EXPECT_TRUE(ReleaseMutex(m));
    // After one of two releases the mutex is still owned, so another thread keeps timing out.
    otherThread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT); });
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    otherThread(
        [&]
        {
            EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
            EXPECT_TRUE(ReleaseMutex(m));
        });

    // A waiter blocked on the mutex gets it when the owner lets go.
    CMutex cm(TRUE);
    // This event is not signalled at all. It is listed beside the mutex because waiters can be
    // counted on an event, which reveals when the thread is blocked.
    CEvent blocked(FALSE, TRUE);
    DWORD got = WAIT_FAILED;
    std::thread waiter(
        [&]
        {
            HANDLE both[] = {cm, blocked};
            got = WaitForMultipleObjects(2, both, FALSE, INFINITE);
            // The waiter must release what it got, or the mutex would count as abandoned when the
            // thread ends.
            if (got == WAIT_OBJECT_0)
                cm.Unlock();
        });
    while (true)
    {
        // The waiter is blocked once it waits on the event too.
        if (pelvar::EventWaiterCount(blocked) == 1)
            break;
        std::this_thread::yield();
    }
    cm.Unlock();
    waiter.join();
    EXPECT_EQ(got, WAIT_OBJECT_0);
}

// A thread that ends owning a mutex abandons it: the next wait gets it with WAIT_ABANDONED
// (once), including a waiter that was already blocked and a wait for any of several objects.
TEST(Sync, MutexOwnedByAnEndedThreadIsAbandoned)
{
    HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
    // The thread ends without releasing the mutex, which is what makes it abandoned.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
    // WAIT_ABANDONED still hands over ownership, so the release that follows is required.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "reported once only";
    EXPECT_TRUE(ReleaseMutex(m));

    // Taken twice (recursively) and never released; a blocked waiter for "any" wakes.
    CEvent never(FALSE, TRUE);
    CEvent owned(FALSE, TRUE);
    CEvent leave(FALSE, TRUE);
    std::thread owner(
        [&]
        {
            WaitForSingleObject(m, INFINITE);
            WaitForSingleObject(m, INFINITE);
            owned.SetEvent();
            WaitForSingleObject(leave, INFINITE);
        });
    // Ensures that the owner holds the mutex before the waiter starts; otherwise the waiter could
    // take it first with a plain WAIT_OBJECT_0.
    WaitForSingleObject(owned, INFINITE);
    DWORD got = WAIT_FAILED;
    std::thread waiter(
        [&]
        {
            HANDLE list[] = {never, m};
            got = WaitForMultipleObjects(2, list, FALSE, INFINITE);
            if (got == WAIT_ABANDONED_0 + 1)
                ReleaseMutex(m);
        });
    // The waiter need not be blocked yet: if it comes late, it finds the mutex already abandoned
    // and gets the same result.
    leave.SetEvent();
    owner.join();
    waiter.join();
    EXPECT_EQ(got, WAIT_ABANDONED_0 + 1);
    // Both levels taken by the ended thread are gone after a single release by the waiter, and the
    // abandoned state is not reported again.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));

    // A mutex released in time is not abandoned by its thread's end.
    std::thread(
        [&]
        {
            WaitForSingleObject(m, 0);
            ReleaseMutex(m);
        })
        .join();
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
}

TEST(Sync, NamedMutexReportsAlreadyExistsInsideTheProcess)
{
    const std::string name = UniqueName("PelvarSingle");
    // Plants a leftover error code, so the check for ERROR_SUCCESS passes only if CreateMutex
    // resets it.
    SetLastError(12345);
    HANDLE first = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(first, second);
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT); }).join();
    // Ownership was taken through the first handle and is given up through the second.
    EXPECT_TRUE(ReleaseMutex(second)) << "both handles name one mutex";

    // The name belongs to a mutex, so no event can be created under it.
    EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << "one name space";

    // The mutex lives as long as any handle to it is open. Closing the first leaves the second,
    // and only after the last one is closed does the name become free for a new mutex.
    CloseHandle(first);
    HANDLE opened = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
    EXPECT_NE(opened, nullptr) << "still open through the second handle";
    CloseHandle(opened);
    CloseHandle(second);
    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "gone with its last handle";
    CloseHandle(again);
    RemoveOurLockFiles();
}

TEST(Sync, NamedMutexIsSeenByAnotherProcess)
{
    // Built before the fork, so parent and child use the same string; a call in the child would
    // put its own process id into the name.
    const std::string name = UniqueName("PelvarInstance\\x");
    // One pipe brings the child's report to the parent, the other tells the child when to exit.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        HANDLE h = CreateMutex(nullptr, FALSE, name.c_str());
        // Sends 'n' if the child created the mutex as a new one, and 'e' in any other case.
        const char c = (h && GetLastError() == ERROR_SUCCESS) ? 'n' : 'e';
        (void)!write(toParent[1], &c, 1);
        // The child blocks here with its handle open, which keeps the mutex alive while the parent
        // examines it.
        char go;
        (void)!read(toChild[0], &go, 1);
        // Leaves without running exit handlers or flushing buffers copied from the parent. The
        // handle is not closed, so the exit itself has to free the name.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the parent's own CreateMutex is sure to come second.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'n') << "the child made the mutex";

    HANDLE mine = CreateMutex(nullptr, FALSE, name.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(mine);
    HANDLE opened = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
    EXPECT_NE(opened, nullptr);
    CloseHandle(opened);

    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    // The child must be gone before the name is tried again, or the mutex might still exist.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name.c_str()), nullptr) << "the child's exit freed it";
    mine = CreateMutex(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mine);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
    RemoveOurLockFiles();
}

TEST(Sync, InterlockedOperations)
{
    LONG v = 5;
    // Increment and decrement return the new value; exchange, exchange-add and compare-exchange
    // return the old one.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    // The arguments are target, new value and expected value: 12 is not 7, so nothing is stored.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12) << "no match: unchanged";
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    // The largest 32-bit value; adding one gives -2147483648 without an error.
    LONG m = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&m), static_cast<LONG>(0x80000000u)) << "wraps";

    // volatile alone does not make an increment atomic. The total of 4 * 25000 is reached only if
    // no update is lost between threads.
    volatile LONG shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 25000; ++i)
                    InterlockedIncrement(&shared);
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, 100000);
}
