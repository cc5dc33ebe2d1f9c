#pragma once
// Locks and waitable objects: critical sections, mutexes, events, the wait functions,
// Interlocked* and the MFC synchronisation classes.
//
// Named mutexes are visible to other processes: each name is a lock file in the runtime folder
// (RuntimeFolder() below) that every process holding the mutex keeps share-locked, so
// CreateMutex answers ERROR_ALREADY_EXISTS while any process has it open (the single-instance
// check). Ownership (WaitForSingleObject/ReleaseMutex) is per process. Named events are
// visible inside the process only.
#include "platform/win/base/WinDef.h"

#include <pthread.h>
#include <string>

// ---- critical sections (re-entrant) ----------------------------------------------------------

// Entered and left inline while no other thread holds it (a goods' lock is taken once per goods
// of every quote push); a thread that finds it held sleeps on LockWord as a futex.
typedef struct _RTL_CRITICAL_SECTION
{
    int LockWord; // 0 free, 1 held, 2 held with threads waiting or about to
    DWORD OwningThread;
    LONG RecursionCount;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

namespace pelvar
{
// GetCurrentThreadId's value, kept per thread where inline code can read it.
inline thread_local DWORD t_dwCriticalSectionThread = 0;
DWORD CacheCriticalSectionThread();
inline DWORD CriticalSectionThread()
{
    const DWORD dw = t_dwCriticalSectionThread;
    return dw != 0 ? dw : CacheCriticalSectionThread();
}
// The paths of a critical section another thread holds: sleep until it is free and take it;
// wake one sleeper after leaving.
void WaitForCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WakeCriticalSectionWaiter(LPCRITICAL_SECTION lpCriticalSection);
} // namespace pelvar

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

inline void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    const DWORD dwThread = pelvar::CriticalSectionThread();
    // Only this thread ever stores its own id here, so it reads it back only when it owns it.
    if (__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) == dwThread)
    {
        ++cs->RecursionCount;
        return;
    }
    int nFree = 0;
    if (!__atomic_compare_exchange_n(&cs->LockWord, &nFree, 1, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED))
        pelvar::WaitForCriticalSection(cs);
    __atomic_store_n(&cs->OwningThread, dwThread, __ATOMIC_RELAXED);
    cs->RecursionCount = 1;
}

// A thread that does not own it leaves nothing.
inline void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    if (__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) != pelvar::CriticalSectionThread())
        return;
    if (--cs->RecursionCount != 0)
        return;
    __atomic_store_n(&cs->OwningThread, 0, __ATOMIC_RELAXED);
    if (__atomic_exchange_n(&cs->LockWord, 0, __ATOMIC_RELEASE) == 2)
        pelvar::WakeCriticalSectionWaiter(cs);
}

// ---- kernel objects --------------------------------------------------------------------------

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define SYNCHRONIZE 0x00100000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_ALL_ACCESS 0x001F0003u
#define EVENT_MODIFY_STATE 0x00000002u

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// A handle to a named mutex some process holds; NULL with ERROR_FILE_NOT_FOUND otherwise.
HANDLE OpenMutex(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// FALSE with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE hMutex);

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                   LPCSTR lpName);
HANDLE OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Releases the threads waiting now (all for a manual-reset event, one for an auto-reset
// event) and leaves the event non-signalled.
BOOL PulseEvent(HANDLE hEvent);

BOOL CloseHandle(HANDLE hObject);

// Waits on events, mutexes and threads (a thread is signalled when it has ended). Timed waits
// use the steady clock. WAIT_OBJECT_0 + i names the first satisfied handle (any), or
// WAIT_OBJECT_0 when all were taken together (all).
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);

namespace pelvar
{
// The folder of named-mutex lock files: $PELVAR_RUNTIME_DIR, else $XDG_RUNTIME_DIR/pelvar,
// else /tmp/pelvar-<uid>. Created (mode 0700) on first use.
std::string RuntimeFolder();
// How many threads wait on an event now (lets tests start signalling once waiters block).
int EventWaiterCount(HANDLE hEvent);
} // namespace pelvar

// ---- Interlocked* ----------------------------------------------------------------------------

inline LONG InterlockedIncrement(LONG volatile* p)
{
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* p)
{
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* p, LONG value)
{
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition.
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG value)
{
    return __atomic_fetch_add(p, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *p equals comparand; returns the value *p had.
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline LONGLONG InterlockedIncrement64(LONGLONG volatile* p)
{
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedDecrement64(LONGLONG volatile* p)
{
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchange64(LONGLONG volatile* p, LONGLONG value)
{
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* p, LONGLONG value)
{
    return __atomic_fetch_add(p, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(LONGLONG volatile* p, LONGLONG exchange,
                                             LONGLONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* p, void* value)
{
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* p, void* exchange, void* comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// ---- MFC synchronisation classes -------------------------------------------------------------

class CSyncObject
{
public:
    explicit CSyncObject(LPCSTR /*pstrName*/ = nullptr) {}
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG /*lCount*/, LPLONG /*lpPrevCount*/ = nullptr) { return TRUE; }
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;
};

// Re-entrant: the owning thread may lock it again and must unlock it as often.
class CCriticalSection : public CSyncObject
{
public:
    CCriticalSection() { InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() override { DeleteCriticalSection(&m_sect); }

    BOOL Lock()
    {
        EnterCriticalSection(&m_sect);
        return TRUE;
    }
    // The time-out is ignored, as in MFC: a critical section waits for as long as it takes.
    BOOL Lock(DWORD /*dwTimeout*/) override { return Lock(); }
    BOOL Unlock() override
    {
        LeaveCriticalSection(&m_sect);
        return TRUE;
    }
    using CSyncObject::Unlock;
    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};

class CMutex : public CSyncObject
{
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL Unlock() override;
    using CSyncObject::Unlock;
};

class CEvent : public CSyncObject
{
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE,
                    LPCSTR lpszName = nullptr, LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL SetEvent() { return ::SetEvent(m_hObject); }
    BOOL PulseEvent() { return ::PulseEvent(m_hObject); }
    BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
    BOOL Unlock() override { return TRUE; }
    using CSyncObject::Unlock;
};

class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    // A critical section is entered and left inline, without the virtual calls.
    explicit CSingleLock(CCriticalSection* pSection, BOOL bInitialLock = FALSE)
        : m_pObject(pSection), m_pSection(pSection)
    {
        if (bInitialLock)
            Lock();
    }
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // The time-out is ignored for a critical section, as its own Lock does.
    BOOL Lock(DWORD dwTimeOut = INFINITE)
    {
        if (!m_pSection)
            return LockObject(dwTimeOut);
        m_pSection->Lock();
        m_bAcquired = TRUE;
        return TRUE;
    }
    BOOL Unlock()
    {
        if (!m_pSection)
            return UnlockObject();
        if (m_bAcquired)
            m_bAcquired = !m_pSection->Unlock();
        return !m_bAcquired;
    }
    BOOL IsLocked() const { return m_bAcquired; }

private:
    BOOL LockObject(DWORD dwTimeOut);
    BOOL UnlockObject();

    CSyncObject* m_pObject;
    CCriticalSection* m_pSection = nullptr;
    BOOL m_bAcquired = FALSE;
};
