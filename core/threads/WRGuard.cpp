/*
 * Lets readers overlap and a writer in alone, with the auto-reset gate guarding the reader count.
 */
#include "core/threads/WRGuard.h"

CWRGuard::CWRGuard()
    : m_hGate(CreateEvent(nullptr, FALSE, TRUE, nullptr)),
      m_hNoReaders(CreateEvent(nullptr, TRUE, TRUE, nullptr)), m_nReaders(0)
{
}

CWRGuard::~CWRGuard()
{
    CloseHandle(m_hGate);
    CloseHandle(m_hNoReaders);
}

void CWRGuard::ReadLock()
{
    WaitForSingleObject(m_hGate, INFINITE);
    if (m_nReaders == 0)
        ResetEvent(m_hNoReaders);
    ++m_nReaders;
    SetEvent(m_hGate);
}

void CWRGuard::ReadUnlock()
{
    WaitForSingleObject(m_hGate, INFINITE);
    if (--m_nReaders == 0)
        SetEvent(m_hNoReaders);
    SetEvent(m_hGate);
}

void CWRGuard::WriteLock()
{
    HANDLE handles[2] = {m_hGate, m_hNoReaders};
    // Waiting for both at once takes the gate only when no reader is inside, so a waiting writer
    // does not keep readers from passing ReadUnlock.
    WaitForMultipleObjects(2, handles, TRUE, INFINITE);
}

void CWRGuard::WriteUnlock()
{
    SetEvent(m_hGate);
}
