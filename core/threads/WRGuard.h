#pragma once
// CWRGuard: one writer or many readers, around the screening distribution cache. The gate
// event serves as a short mutex; the no-readers event is set while no reader is inside.
// Not re-entrant: a reader that asks for the write lock waits for itself.
#include "platform/win/kernel/Sync.h"

class CWRGuard
{
public:
    CWRGuard();
    virtual ~CWRGuard();

    CWRGuard(const CWRGuard&) = delete;
    CWRGuard& operator=(const CWRGuard&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

private:
    HANDLE m_hGate;
    HANDLE m_hNoReaders;
    int m_nReaders;
};
