#pragma once
// CMyMutex: the program's plain lock, a re-entrant critical section with a virtual destructor.
// Lock/Unlock are the enter and leave of the critical section; CMyMutexLock is the scope form.
#include "platform/win/kernel/Sync.h"

class CMyMutex
{
public:
    CMyMutex() { InitializeCriticalSection(&m_cs); }
    virtual ~CMyMutex() { DeleteCriticalSection(&m_cs); }

    CMyMutex(const CMyMutex&) = delete;
    CMyMutex& operator=(const CMyMutex&) = delete;

    void Lock() { EnterCriticalSection(&m_cs); }
    void Unlock() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

// Holds a CMyMutex for the life of the object.
class CMyMutexLock
{
public:
    explicit CMyMutexLock(CMyMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CMyMutexLock() { m_mutex.Unlock(); }

    CMyMutexLock(const CMyMutexLock&) = delete;
    CMyMutexLock& operator=(const CMyMutexLock&) = delete;

private:
    CMyMutex& m_mutex;
};
