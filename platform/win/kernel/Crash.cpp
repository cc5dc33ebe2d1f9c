/*
 * Turns fatal signals into Windows-style exception records and hands them to one process-wide
 * filter. SetUnhandledExceptionFilter publishes the filter in an atomic, and installs or removes
 * the signal handlers when the filter goes from null to set or back. CrashHandler runs on the
 * thread that took the signal, reads that atomic without a lock, and either ends the process or
 * restores the default action and raises the signal again. The alternate stack is a per-thread
 * resource, so each thread has to prepare its own before it crashes.
 */
#include "platform/win/kernel/Crash.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <ucontext.h>
#include <unistd.h>

namespace
{

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Room for the filter itself, which formats and writes a report.
constexpr size_t kAltStackSize = 256 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
// Set by the first crash that reaches the filter and never reset, so a crash on another thread
// meanwhile skips the filter and takes the default action.
std::atomic<int> g_inFilter{0};
std::mutex g_installLock;
bool g_installed = false;
struct sigaction g_previous[kSignalCount];

struct AltStack
{
    void* memory = nullptr;
    ~AltStack()
    {
        if (!memory)
            return;
        // The kernel has to let go of the stack before it is freed, or a later signal on this
        // thread would run on released memory.
        stack_t ss = {};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        std::free(memory);
    }
};
thread_local AltStack t_altStack;

DWORD ExceptionCodeOf(int sig, int code)
{
    switch (sig)
    {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        // SIGFPE covers integer faults too: FPE_INTDIV becomes 0xC0000094, and any other code is
        // reported as 0xC0000090.
        return code == FPE_INTDIV ? EXCEPTION_INT_DIVIDE_BY_ZERO : EXCEPTION_FLT_INVALID_OPERATION;
    default:
        return STATUS_FATAL_APP_EXIT;
    }
}

void CrashHandler(int sig, siginfo_t* info, void* uc)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    if (filter && g_inFilter.exchange(1) == 0)
    {
        EXCEPTION_RECORD record = {};
        CONTEXT context = {};
        context.Signal = sig;
        context.SignalCode = info ? info->si_code : 0;
        context.FaultAddress = info ? info->si_addr : nullptr;
        context.UserContext = uc;
        if (uc)
        {
            auto* u = static_cast<ucontext_t*>(uc);
#if defined(__x86_64__)
            context.InstructionPointer = reinterpret_cast<PVOID>(u->uc_mcontext.gregs[REG_RIP]);
            context.StackPointer = reinterpret_cast<PVOID>(u->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
            context.InstructionPointer = reinterpret_cast<PVOID>(u->uc_mcontext.pc);
            context.StackPointer = reinterpret_cast<PVOID>(u->uc_mcontext.sp);
#else
            (void)u;
#endif
        }
        record.ExceptionCode = ExceptionCodeOf(sig, context.SignalCode);
        record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
        record.ExceptionAddress = context.InstructionPointer;
        if (sig == SIGSEGV || sig == SIGBUS)
        {
            record.NumberParameters = 2;
            record.ExceptionInformation[0] = 0;
            record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(context.FaultAddress);
        }
        EXCEPTION_POINTERS pointers = {&record, &context};
        // _exit runs no atexit handlers or static destructors, which might touch the state that
        // just crashed. SIGSEGV, 11 on Linux, ends with status 139.
        if (filter(&pointers) == EXCEPTION_EXECUTE_HANDLER)
            _exit(128 + sig);
    }
    // The default action: a fault happens again on return, a raised signal is delivered then.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its own handler runs, since SA_NODEFER is not set, so this only
    // leaves it pending until the handler returns.
    raise(sig);
}

void Install()
{
    pelvar::PrepareThreadForCrashes();
    for (size_t i = 0; i < kSignalCount; ++i)
    {
        struct sigaction sa = {};
        sa.sa_sigaction = CrashHandler;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(kSignals[i], &sa, &g_previous[i]);
    }
    g_installed = true;
}

void Uninstall()
{
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

} // namespace

namespace pelvar
{

void PrepareThreadForCrashes()
{
    if (t_altStack.memory)
        return;
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return; // someone (a sanitizer) gave the thread one already
    void* memory = std::malloc(kAltStackSize);
    if (!memory)
        return;
    stack_t ss = {};
    ss.ss_sp = memory;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0)
    {
        std::free(memory);
        return;
    }
    // Recorded only once the kernel has accepted the stack, so the thread's destructor disables
    // and frees just what was installed here.
    t_altStack.memory = memory;
}

} // namespace pelvar

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpFilter)
{
    std::lock_guard<std::mutex> lock(g_installLock);
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(lpFilter);
    // g_previous is filled only on the step from no filter to a filter. Running Install again when
    // one filter replaces another would record CrashHandler as its own predecessor, and Uninstall
    // could no longer bring the earlier handlers back.
    if (lpFilter && !g_installed)
        Install();
    else if (!lpFilter && g_installed)
        Uninstall();
    return previous;
}

namespace
{
std::atomic<UINT> g_errorMode{0};
}

UINT SetErrorMode(UINT uMode)
{
    // A single atomic exchange, so concurrent callers each get the mode they really replaced.
    return g_errorMode.exchange(uMode);
}

UINT GetErrorMode()
{
    return g_errorMode.load();
}
