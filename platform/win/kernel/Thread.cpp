/*
 * Runs Win32-style threads on detached std::thread objects, with the state of each in a
 * ThreadObject guarded by the kernel lock. CreateThread registers the object, starts the thread
 * and waits until it has published its id; a thread created suspended then waits until
 * ResumeThread brings its suspend count to zero. CWinThread builds on this: its pointer goes
 * through WinThreadEntry, which records it for AfxGetThread, then runs the thread function or the
 * virtual methods. Such an object may delete itself at the end, so its members must be set, and
 * its priority chosen, while the thread is still held back.
 */
#include "platform/win/kernel/Thread.h"

#include "platform/win/kernel/Crash.h"
#include "platform/win/kernel/KernelObject.h"
#include "platform/win/kernel/Sync.h"

#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{

class ThreadObject : public pelvar::KernelObject
{
public:
    // Both arguments are ignored and nothing is consumed: once m_done is set it stays set, so
    // later waits succeed too.
    bool CanAcquire(DWORD, uint64_t) const override { return m_done; }

    bool m_done = false;
    DWORD m_exitCode = STILL_ACTIVE;
    // Zero means that the thread has not published its id yet; CreateThread waits for another
    // value.
    DWORD m_tid = 0;
    DWORD m_suspendCount = 0;
    int m_priority = THREAD_PRIORITY_NORMAL;
};

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
const HANDLE kCurrentProcessPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

thread_local CWinThread* t_currentWinThread = nullptr;
// The pseudo handle has no ThreadObject, so a priority set through it is kept here for the calling
// thread.
thread_local int t_pseudoPriority = THREAD_PRIORITY_NORMAL;

std::shared_ptr<ThreadObject> LookupThread(HANDLE h)
{
    // The shared_ptr keeps the object alive for the caller even if another thread closes the
    // handle meanwhile.
    auto t = pelvar::LookupHandleAs<ThreadObject>(h);
    if (!t)
        SetLastError(ERROR_INVALID_HANDLE);
    return t;
}

} // namespace

DWORD GetCurrentThreadId()
{
    // The system call is made once per thread; later calls return the stored id.
    thread_local const DWORD tid = static_cast<DWORD>(::syscall(SYS_gettid));
    return tid;
}

HANDLE GetCurrentThread()
{
    return kCurrentThreadPseudo;
}

HANDLE GetCurrentProcess()
{
    return kCurrentProcessPseudo;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    // A count of 1 holds the new thread at its wait below until one ResumeThread call brings it to
    // 0.
    object->m_suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE h = pelvar::RegisterHandle(object);
    try
    {
        // The lambda holds its own reference to the object, so the state outlives a CloseHandle
        // made while the thread runs.
        std::thread(
            [object, lpStartAddress, lpParameter]
            {
                {
                    std::unique_lock<std::mutex> lock(pelvar::KernelLock());
                    object->m_tid = GetCurrentThreadId();
                    pelvar::KernelNotify();
                    // The wait releases the kernel lock, which lets the creator read the id and
                    // ResumeThread change the count.
                    pelvar::KernelCondition().wait(lock,
                                                   [&] { return object->m_suspendCount == 0; });
                }
                // Called without the kernel lock, since the function may itself use calls that
                // take it.
                const DWORD code = lpStartAddress(lpParameter);
                std::lock_guard<std::mutex> lock(pelvar::KernelLock());
                // Stored under the same lock as m_done, so whoever sees the thread done also sees
                // its exit code.
                object->m_exitCode = code;
                object->m_done = true;
                pelvar::KernelNotify();
            })
            .detach();
    }
    catch (...)
    {
        ::CloseHandle(h);
        // Set after CloseHandle, so that nothing that call does to the last error can replace this
        // code.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The id is known once the thread runs; it publishes it before it may be held back.
    std::unique_lock<std::mutex> lock(pelvar::KernelLock());
    // The predicate also covers a thread that published its id before this lock was taken.
    pelvar::KernelCondition().wait(lock, [&] { return object->m_tid != 0; });
    if (lpThreadId)
        *lpThreadId = object->m_tid;
    return h;
}

DWORD ResumeThread(HANDLE hThread)
{
    auto t = LookupThread(hThread);
    if (!t)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    const DWORD previous = t->m_suspendCount;
    // The test for zero keeps the unsigned count from wrapping. With a count of 1 the thread is
    // woken and 1 is returned; with 0 nothing changes and 0 is returned.
    if (t->m_suspendCount > 0 && --t->m_suspendCount == 0)
        pelvar::KernelNotify();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto t = LookupThread(hThread);
    if (!t || !lpExitCode)
        return FALSE;
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    *lpExitCode = t->m_done ? t->m_exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetThreadId(HANDLE hThread)
{
    // Tested before the lookup, because the pseudo handle is not in the handle table.
    if (hThread == kCurrentThreadPseudo)
        return GetCurrentThreadId();
    auto t = LookupThread(hThread);
    if (!t)
        return 0;
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    return t->m_tid;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (hThread == kCurrentThreadPseudo)
    {
        t_pseudoPriority = nPriority;
        return TRUE;
    }
    auto t = LookupThread(hThread);
    if (!t)
        return FALSE;
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    t->m_priority = nPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    if (hThread == kCurrentThreadPseudo)
        return t_pseudoPriority;
    auto t = LookupThread(hThread);
    if (!t)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    return t->m_priority;
}

// ---- CWinThread ------------------------------------------------------------------------------

namespace
{

DWORD WINAPI WinThreadEntry(LPVOID p)
{
    CWinThread* thread = static_cast<CWinThread*>(p);
    t_currentWinThread = thread;
    DWORD code;
    if (thread->m_pfnThreadProc)
        code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    else if (thread->InitInstance())
        code = static_cast<DWORD>(thread->Run());
    else
        code = static_cast<DWORD>(thread->ExitInstance());
    t_currentWinThread = nullptr;
    // Read before the handle is signalled: a waiter may delete the object right after.
    if (thread->m_bAutoDelete)
        thread->Delete();
    // The code was saved in a local because the object may no longer exist here. The handle is
    // signalled only after this return.
    return code;
}

} // namespace

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    // Closing the handle does not end the thread, which holds its own reference to the kernel
    // object.
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    // Always held back until the members are set: the thread may end (and delete this object)
    // as soon as it runs.
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, WinThreadEntry, this,
                               dwCreateFlags | CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread)
        return FALSE;
    // No member is touched after the resume, as the object may be gone by then.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    return ::SetThreadPriority(m_hThread, nPriority);
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

void CWinThread::Delete()
{
    // An object with m_bAutoDelete set must come from new, as it is deleted here.
    if (m_bAutoDelete)
        delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                           UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc)
        return nullptr;
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs))
    {
        delete thread;
        return nullptr;
    }
    // Done while the thread is still held back; once resumed, it may delete the object.
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

CWinThread* AfxGetThread()
{
    return t_currentWinThread;
}

namespace pelvar
{
void SetCurrentWinThread(CWinThread* pThread)
{
    t_currentWinThread = pThread;
}
} // namespace pelvar
