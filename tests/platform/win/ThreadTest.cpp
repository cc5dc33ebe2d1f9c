/*
 * Starts threads through CreateThread, AfxBeginThread and a CWinThread subclass, and checks what
 * they leave behind. A test hands a Job on its own stack to the thread routine, which records its
 * thread id and returns a fixed number that the test reads back as the exit code. Since the Job
 * and the thread objects belong to the test, it has to wait for the thread before it reads final
 * results or lets them go.
 */
#include "platform/win/kernel/Sync.h"
#include "platform/win/kernel/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

// The two result fields are atomic because a test may read them while the thread is alive. The
// event handle is plain, as it is set before the thread starts.
struct Job
{
    std::atomic<bool> ran{false};
    std::atomic<DWORD> seenId{0};
    HANDLE done = nullptr;
};

DWORD WINAPI JobRoutine(LPVOID p)
{
    auto* job = static_cast<Job*>(p);
    job->seenId = GetCurrentThreadId();
    job->ran = true;
    return 42;
}

UINT WorkerProc(LPVOID p)
{
    auto* job = static_cast<Job*>(p);
    job->seenId = GetCurrentThreadId();
    job->ran = true;
    // Signalled last, because the waiting test may then return and destroy the Job. Tests that
    // wait on the thread handle leave the event null.
    if (job->done)
        SetEvent(job->done);
    return 7;
}

} // namespace

TEST(Thread, SuspendedThreadRunsOnResumeAndItsHandleSignalsAtTheEnd)
{
    Job job;
    DWORD tid = 0;
    // Starting suspended lets the checks for a thread that has not yet run be made without a race.
    HANDLE h = CreateThread(nullptr, 0, JobRoutine, &job, CREATE_SUSPENDED, &tid);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(tid, 0u);
    EXPECT_NE(tid, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(h), tid);

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(job.ran.load()) << "held back until resumed";

    // ResumeThread returns the suspend count from before the call: 1 here, and 0 further down,
    // when the thread has ended.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran.load());
    EXPECT_EQ(job.seenId.load(), tid);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_EQ(ResumeThread(h), 0u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Thread, WaitAllOnSeveralThreads)
{
    Job jobs[3];
    HANDLE handles[3];
    for (int i = 0; i < 3; ++i)
        handles[i] = CreateThread(nullptr, 0, JobRoutine, &jobs[i], 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, INFINITE), WAIT_OBJECT_0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(jobs[i].ran.load());
        CloseHandle(handles[i]);
    }
}

TEST(Thread, AfxBeginThreadKeptObjectCanBeWaitedOn)
{
    Job job;
    CWinThread* t =
        AfxBeginThread(WorkerProc, &job, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    // Must be cleared while the thread is still suspended. Otherwise the object could delete
    // itself at the end of the thread, and the uses of t below would touch freed memory.
    t->m_bAutoDelete = FALSE;
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(t->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(job.seenId.load(), t->m_nThreadID);
    DWORD code = 0;
    GetExitCodeThread(*t, &code);
    EXPECT_EQ(code, 7u);
    delete t;
}

TEST(Thread, AfxBeginThreadAutoDeletesItsObject)
{
    // The sanitizer build reports the object as leaked if it is not deleted.
    Job job;
    job.done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The returned pointer is only compared with null, since the object may be gone at any moment;
    // completion is learnt from the event instead.
    ASSERT_NE(AfxBeginThread(WorkerProc, &job), nullptr);
    EXPECT_EQ(WaitForSingleObject(job.done, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran.load());
    CloseHandle(job.done);
}

TEST(Thread, WinThreadWithoutProcRunsInitInstanceAndRun)
{
    struct Worker : CWinThread
    {
        HANDLE finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        bool inited = false;
        CWinThread* seen = nullptr;
        BOOL InitInstance() override
        {
            inited = true;
            seen = AfxGetThread();
            return TRUE;
        }
        int Run() override { return 5; }
    };
    Worker w;
    // The object is on the stack, so it must not be deleted by its own thread.
    w.m_bAutoDelete = FALSE;
    ASSERT_TRUE(w.CreateThread());
    // The plain fields of the worker may be read only after this wait.
    EXPECT_EQ(WaitForSingleObject(w, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(w.inited);
    EXPECT_EQ(w.seen, &w);
    DWORD code = 0;
    GetExitCodeThread(w, &code);
    EXPECT_EQ(code, 5u);
    CloseHandle(w.finished);
    EXPECT_EQ(AfxGetThread(), nullptr);
}
