/*
 * Checks that a filter installed with SetUnhandledExceptionFilter is called for fatal signals with
 * the matching Windows exception code, and that its answer decides how the process ends.
 * ReportingFilter writes one line to standard error, which the parent test matches against the
 * expected text. EXCEPTION_EXECUTE_HANDLER must lead to exit code 128 plus the signal number,
 * while EXCEPTION_CONTINUE_SEARCH must let the signal itself kill the process. The last test
 * crashes nothing and checks only how filters replace one another.
 */
#include "platform/win/kernel/Crash.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/kernel/Thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

// Each case crashes a child process (gtest death tests) and checks what the filter saw.
namespace
{

LONG g_answer = EXCEPTION_EXECUTE_HANDLER;

// Formats into a stack buffer and writes straight to descriptor 2, so no stdio buffer has to be
// flushed before the process ends.
LONG WINAPI ReportingFilter(PEXCEPTION_POINTERS p)
{
    char line[160];
    const int n = snprintf(
        line, sizeof line, "filter sig=%d code=%08X addr=%p\n", p->ContextRecord->Signal,
        static_cast<unsigned>(p->ExceptionRecord->ExceptionCode), p->ContextRecord->FaultAddress);
    (void)!write(2, line, static_cast<size_t>(n));
    return g_answer;
}

// Only its address matters: it is a second filter to tell apart from ReportingFilter.
LONG WINAPI OtherFilter(PEXCEPTION_POINTERS)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

// Volatile makes the compiler read both values at run time, so it can neither drop the bad store
// nor work out that the recursion has no end.
volatile uintptr_t g_badAddress = 0x10;
volatile bool g_deeper = true;

void WriteToBadAddress()
{
    *reinterpret_cast<volatile int*>(g_badAddress) = 1;
}

// The volatile frame and the addition after the call keep this from being turned into a loop. Each
// level takes at least 512 bytes, so 8 MB of stack would be gone within 16384 calls.
int Recurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!g_deeper)
        return 0;
    return Recurse(depth + 1) + frame[0];
}

DWORD WINAPI ThrowInThread(LPVOID)
{
    throw std::runtime_error("nobody catches this");
}

// In a worker thread: the death test itself would catch it on the main thread.
void ThrowUncaught()
{
    HANDLE h = CreateThread(nullptr, 0, ThrowInThread, nullptr, 0, nullptr);
    // Keeps the calling thread waiting until the worker's crash ends the whole process.
    WaitForSingleObject(h, INFINITE);
}

DWORD WINAPI CrashInThread(LPVOID)
{
    WriteToBadAddress();
    return 0;
}

void CrashInCreatedThread()
{
    HANDLE h = CreateThread(nullptr, 0, CrashInThread, nullptr, 0, nullptr);
    WaitForSingleObject(h, INFINITE);
}

} // namespace

class CrashDeathTest : public ::testing::Test
{
protected:
    // This style runs the test program anew for each death test instead of continuing from a bare
    // fork, which suits cases that create threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashDeathTest, FilterSeesTheSignalAndEndsTheProcess)
{
    struct Case
    {
        const char* name;
        void (*crash)();
        int signal;
        const char* report;
    } cases[] = {
        {"bad write", WriteToBadAddress, SIGSEGV, "filter sig=11 code=C0000005 addr=0x10"},
        {"stack overflow", [] { Recurse(0); }, SIGSEGV, "filter sig=11 code=C0000005"},
        {"abort", [] { abort(); }, SIGABRT, "filter sig=6 code=40000015"},
        {"uncaught exception", ThrowUncaught, SIGABRT, "filter sig=6 code=40000015"},
        {"raised FPE", [] { raise(SIGFPE); }, SIGFPE, "filter sig=8 code=C0000090"},
        {"raised SIGILL", [] { raise(SIGILL); }, SIGILL, "filter sig=4 code=C000001D"},
        {"raised SIGBUS", [] { raise(SIGBUS); }, SIGBUS, "filter sig=7 code=C0000006"},
        {"worker thread", CrashInCreatedThread, SIGSEGV, "filter sig=11 code=C0000005 addr=0x10"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The filter is installed in the child only. SIGSEGV is 11, so that case must exit with
        // 128 + 11 = 139.
        EXPECT_EXIT(
            {
                SetUnhandledExceptionFilter(ReportingFilter);
                c.crash();
            },
            ::testing::ExitedWithCode(128 + c.signal), c.report);
    }
}

TEST_F(CrashDeathTest, ContinueSearchLeavesTheDefaultAction)
{
    EXPECT_EXIT(
        {
            g_answer = EXCEPTION_CONTINUE_SEARCH;
            SetUnhandledExceptionFilter(ReportingFilter);
            WriteToBadAddress();
        },
        ::testing::KilledBySignal(SIGSEGV), "filter sig=11");
}

TEST(Crash, SetReturnsThePreviousFilterAndNullRestores)
{
    struct sigaction before = {};
    sigaction(SIGSEGV, nullptr, &before);
    // Null here means no filter is left in this process; the death tests set theirs in children.
    EXPECT_EQ(SetUnhandledExceptionFilter(ReportingFilter), nullptr);
    EXPECT_EQ(SetUnhandledExceptionFilter(OtherFilter), ReportingFilter);
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), OtherFilter);
    struct sigaction after = {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_TRUE(after.sa_sigaction == before.sa_sigaction)
        << "the handler that was there before is back";
}
