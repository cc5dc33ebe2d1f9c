/*
 * Exercises the thread classes: starting and stopping a CMyThread, nesting an exclusive lock,
 * keeping a writer out while a reader is inside, pointer ownership in CSafeQueue and the single
 * instance of singleton. Where a second thread is involved, manual-reset events mark how far it
 * has come, and a 20 ms wait that must time out shows it is still blocked. That short wait cannot
 * fail for a correct lock, however slow the machine. The 10-second waits only keep a broken run
 * from hanging.
 */
#include "core/threads/MultiReadExclusiveWrite.h"
#include "core/threads/MyThread.h"
#include "core/threads/SafeQueue.h"
#include "core/threads/SingletonWrapper.h"
#include "core/threads/WRGuard.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A worker that waits for its stop event, counting its runs.
class StopEventWorker : public CMyThread
{
public:
    // Manual reset: once a run has set it, it stays set until ResetEvent.
    StopEventWorker() : m_hStarted(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    ~StopEventWorker() override
    {
        // The thread must end here, before the handle is closed and the members Run uses are gone;
        // the base destructor would come too late.
        StopAndWait();
        CloseHandle(m_hStarted);
    }
    UINT Run() override
    {
        // Counted before the event is set, so whoever waits for the start finds the run already
        // counted.
        ++m_nRuns;
        SetEvent(m_hStarted);
        while (!m_bStop)
        {
            // The stop event alone is enough to end the loop, as its signal sets m_bStop here.
            if (WaitForSingleObject(m_hStopEvent, INFINITE) == WAIT_OBJECT_0)
                m_bStop = 1;
        }
        // Counted on the way out: fewer stops than runs means a run is still going.
        ++m_nStopped;
        return 42;
    }
    bool WaitStarted() { return WaitForSingleObject(m_hStarted, 10000) == WAIT_OBJECT_0; }
    HANDLE Handle() const { return m_hThread; }

    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nStopped{0};
    HANDLE m_hStarted;
};

TEST(MyThreadTest, ThreadStopsThroughItsStopEvent)
{
    StopEventWorker worker;
    EXPECT_TRUE(worker.Stop(0, false)); // nothing runs yet
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitStarted());
    EXPECT_TRUE(worker.IsRunning());
    // Kept to show that the failed stop below leaves the same thread in place.
    HANDLE hThread = worker.Handle();
    DWORD dwExit = 0;

    // Without the signal a zero wait cannot end it: false, and it stays held as running.
    EXPECT_FALSE(worker.Stop(0, false));
    EXPECT_EQ(worker.Handle(), hThread);
    EXPECT_TRUE(worker.IsRunning());

    worker.SignalStop();
    EXPECT_TRUE(worker.Stop(INFINITE, false));
    EXPECT_EQ(worker.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(worker.m_nStopped.load(), 1);
    EXPECT_FALSE(worker.IsRunning());
    (void)dwExit;
}

TEST(MyThreadTest, StartOnARunningThreadStopsTheOldOneFirst)
{
    StopEventWorker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(worker.WaitStarted());
    // Otherwise the first run's signal would satisfy the second WaitStarted before the new thread
    // has run.
    ResetEvent(worker.m_hStarted);
    ASSERT_TRUE(worker.Start());
    // The first run has ended before the second began.
    EXPECT_EQ(worker.m_nStopped.load(), 1);
    ASSERT_TRUE(worker.WaitStarted());
    EXPECT_EQ(worker.m_nRuns.load(), 2);
    worker.StopAndWait();
    EXPECT_EQ(worker.m_nStopped.load(), 2);
}

TEST(MyThreadTest, SuspendedStartRunsOnlyWhenResumed)
{
    StopEventWorker worker;
    ASSERT_TRUE(worker.Start(THREAD_PRIORITY_NORMAL, CREATE_SUSPENDED));
    ASSERT_NE(worker.Handle(), INVALID_HANDLE_VALUE);
    // A zero wait only polls; the timeout shows that Run has not reached its SetEvent.
    EXPECT_EQ(WaitForSingleObject(worker.m_hStarted, 0), WAIT_TIMEOUT);
    EXPECT_EQ(worker.m_nRuns.load(), 0);
    ResumeThread(worker.Handle());
    ASSERT_TRUE(worker.WaitStarted());
    worker.StopAndWait();
    EXPECT_EQ(worker.m_nRuns.load(), 1);
}

TEST(MyThreadTest, StoppingASuspendedThreadThatNeverRanDoesNotHang)
{
    StopEventWorker worker;
    ASSERT_TRUE(worker.Start(THREAD_PRIORITY_NORMAL, CREATE_SUSPENDED));
    // A suspended thread cannot react to the stop event, so merely signalling it and waiting would
    // never return.
    worker.StopAndWait();
    EXPECT_EQ(worker.Handle(), INVALID_HANDLE_VALUE);
}

TEST(MyThreadTest, RuntimeClassIsCMyThread)
{
    StopEventWorker worker;
    // StopEventWorker declares no runtime class of its own, so MFC reports that of its base.
    EXPECT_STREQ(worker.GetRuntimeClass()->m_lpszClassName, "CMyThread");
    EXPECT_TRUE(worker.IsKindOf(RUNTIME_CLASS(CObject)));
}

TEST(MultiReadExclusiveWriteTest, NestedExclusiveLocksNeitherBlockNorReleaseEarly)
{
    CMultiReadExclusiveWrite lock;
    std::atomic<int> stage{0};
    lock.LockExclusive();
    lock.LockExclusive();
    // Two locks and one unlock leave the lock held once.
    lock.UnlockExclusive();

    // Still held once: another thread must wait until the outer unlock.
    HANDLE hTried = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE hGot = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // A lambda converts to a thread procedure only without captures, so everything goes through
    // this struct. It lives on this stack, which is why the thread is waited for before the test
    // returns.
    struct Args
    {
        CMultiReadExclusiveWrite* lock;
        HANDLE tried;
        HANDLE got;
        std::atomic<int>* stage;
    } args{&lock, hTried, hGot, &stage};
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD
        {
            Args* a = static_cast<Args*>(p);
            SetEvent(a->tried);
            a->lock->LockExclusive();
            a->stage->store(2);
            SetEvent(a->got);
            a->lock->UnlockExclusive();
            return 0;
        },
        &args, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(hTried, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hGot, 20), WAIT_TIMEOUT);
    // Set while the lock is still held, so the final 2 can only have been written after the
    // unlock.
    stage.store(1);
    lock.UnlockExclusive();
    ASSERT_EQ(WaitForSingleObject(hGot, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(stage.load(), 2);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    CloseHandle(hTried);
    CloseHandle(hGot);

    // Fully released: this thread can take it again.
    lock.LockExclusive();
    lock.UnlockExclusive();
}

TEST(WRGuardTest, WriterWaitsForTheReaderInside)
{
    CWRGuard guard;
    guard.ReadLock();
    guard.ReadLock(); // two readers may be inside at once
    guard.ReadUnlock();

    std::atomic<int> order{0};
    // -1 means the writer has not been inside yet.
    std::atomic<int> writerSaw{-1};
    HANDLE hTrying = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE hWrote = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct Args
    {
        CWRGuard* guard;
        std::atomic<int>* order;
        std::atomic<int>* saw;
        HANDLE trying;
        HANDLE wrote;
    } args{&guard, &order, &writerSaw, hTrying, hWrote};
    HANDLE hThread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD
        {
            Args* a = static_cast<Args*>(p);
            SetEvent(a->trying);
            a->guard->WriteLock();
            // Taken as soon as the writer is in: 1 if it waited for the reader's last unlock, 0 if
            // it got in early.
            a->saw->store(a->order->load());
            SetEvent(a->wrote);
            a->guard->WriteUnlock();
            return 0;
        },
        &args, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    ASSERT_EQ(WaitForSingleObject(hTrying, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hWrote, 20), WAIT_TIMEOUT);
    order.store(1);
    guard.ReadUnlock();
    ASSERT_EQ(WaitForSingleObject(hWrote, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(writerSaw.load(), 1);
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    CloseHandle(hTrying);
    CloseHandle(hWrote);

    // With no reader the writer goes straight in, and readers follow its unlock.
    guard.WriteLock();
    guard.WriteUnlock();
    guard.ReadLock();
    guard.ReadUnlock();
}

// Counts its deletions in an int owned by the test, which must outlive each object.
struct Tracked
{
    explicit Tracked(int* pDeleted) : m_pDeleted(pDeleted) {}
    ~Tracked() { ++*m_pDeleted; }
    int* m_pDeleted;
};

TEST(SafeQueueTest, OnlyRegisteredPointersAreTakenAndTheRestDieWithTheQueue)
{
    int deleted = 0;
    Tracked* a = new Tracked(&deleted);
    Tracked* b = new Tracked(&deleted);
    Tracked* c = new Tracked(&deleted);
    {
        // The inner block ends the queue's life before the last count is checked; whatever is
        // still registered is deleted then.
        CSafeQueue<Tracked> queue;
        EXPECT_TRUE(queue.Push(a));
        EXPECT_TRUE(queue.Push(b));
        EXPECT_TRUE(queue.Push(c));
        EXPECT_FALSE(queue.Push(nullptr));
        EXPECT_EQ(queue.Take(b), b);
        EXPECT_EQ(queue.Take(b), nullptr); // a second message with the same address
        // On the stack and never pushed: had the queue accepted it, the caller would end up
        // deleting a local object.
        Tracked stranger(&deleted);
        EXPECT_EQ(queue.Take(&stranger), nullptr);
        // With b already taken, the oldest one left is a.
        EXPECT_EQ(queue.TakeFirst(), a);
        EXPECT_EQ(queue.GetCount(), 1);
        // Taking a pointer hands its ownership to the caller, so a and b are deleted by hand and
        // the queue no longer touches them.
        delete a;
        delete b;
        EXPECT_EQ(deleted, 2);
    }
    // c was still registered; the stranger died at its scope's end.
    EXPECT_EQ(deleted, 4);
}

struct SingletonProbe
{
    int value = 5;
};

TEST(SingletonWrapperTest, OneInstanceBuiltOnFirstUse)
{
    EXPECT_FALSE(singleton<SingletonProbe>::is_destroyed());
    SingletonProbe& first = singleton<SingletonProbe>::get_instance();
    // Differs from the initial 5, so a second, freshly built instance would show. The change lasts
    // beyond this test, as the instance is shared.
    first.value = 9;
    EXPECT_EQ(&singleton<SingletonProbe>::get_instance(), &first);
    EXPECT_EQ(singleton<SingletonProbe>::get_instance().value, 9);
}

} // namespace
