#pragma once
// CMultiReadExclusiveWrite: the lock around the stores of the tick, trade and order series.
// The program takes it only exclusively, as a re-entrant lock: the owner stays inside the
// critical section for the whole exclusive section and nested locks on the same thread count.
// The reader table exists for the shared side, which nothing takes; it stays empty.
#include "platform/win/kernel/Sync.h"
#include "platform/win/kernel/Thread.h"

class CMultiReadExclusiveWrite
{
public:
    CMultiReadExclusiveWrite();
    virtual ~CMultiReadExclusiveWrite();

    CMultiReadExclusiveWrite(const CMultiReadExclusiveWrite&) = delete;
    CMultiReadExclusiveWrite& operator=(const CMultiReadExclusiveWrite&) = delete;

    void LockExclusive();
    void UnlockExclusive();

private:
    struct ReaderSlot
    {
        DWORD dwThreadId;
        int nCount;
    };
    static constexpr int kReaderSlots = 16;

    CRITICAL_SECTION m_cs;
    HANDLE m_hNoReaders;
    int m_nExclusiveCount;
    int m_nSavedCount;
    DWORD m_dwAcquiringThread;
    BOOL m_bExclusive;
    int m_nReaderSlots;
    ReaderSlot* m_pReaders;
};
