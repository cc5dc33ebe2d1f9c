/*
 * Gives one thread at a time a re-entrant exclusive section by staying inside the critical section
 * from LockExclusive to the matching UnlockExclusive.
 */
#include "core/threads/MultiReadExclusiveWrite.h"

CMultiReadExclusiveWrite::CMultiReadExclusiveWrite()
    : m_hNoReaders(CreateEvent(nullptr, TRUE, TRUE, nullptr)), m_nExclusiveCount(0),
      m_nSavedCount(0), m_dwAcquiringThread(0), m_bExclusive(FALSE), m_nReaderSlots(kReaderSlots),
      m_pReaders(new ReaderSlot[kReaderSlots]())
{
    InitializeCriticalSection(&m_cs);
}

CMultiReadExclusiveWrite::~CMultiReadExclusiveWrite()
{
    // Taking the lock first waits for another thread's exclusive section to end.
    LockExclusive();
    CloseHandle(m_hNoReaders);
    LeaveCriticalSection(&m_cs);
    DeleteCriticalSection(&m_cs);
    delete[] m_pReaders;
}

void CMultiReadExclusiveWrite::LockExclusive()
{
    EnterCriticalSection(&m_cs);
    // Only the owning thread can find the flag set, as others are still held at
    // EnterCriticalSection.
    if (m_bExclusive)
    {
        ++m_nExclusiveCount;
        return;
    }
    const DWORD dwSelf = GetCurrentThreadId();
    m_dwAcquiringThread = dwSelf;
    for (int i = 0; i < m_nReaderSlots; ++i)
    {
        if (m_pReaders[i].dwThreadId != 0 && m_pReaders[i].dwThreadId != dwSelf)
        {
            WaitForSingleObject(m_hNoReaders, INFINITE);
            break;
        }
    }
    m_nSavedCount = m_nExclusiveCount;
    m_nExclusiveCount = 1;
    m_dwAcquiringThread = 0;
    m_bExclusive = TRUE;
}

void CMultiReadExclusiveWrite::UnlockExclusive()
{
    // After two nested locks the count goes 2, 1, 0; the flag falls only at 0, but the critical
    // section is left once per unlock.
    if (--m_nExclusiveCount == 0)
    {
        m_nExclusiveCount = m_nSavedCount;
        m_nSavedCount = 0;
        m_bExclusive = FALSE;
    }
    LeaveCriticalSection(&m_cs);
}
