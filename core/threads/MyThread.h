#pragma once
// CMyThread: base of the program's worker threads. A worker polls its stop event in Run and
// returns when it is set; the owner stops it with Stop/StopAndWait. The stop event is
// auto-reset, so a Run loop that saw it remembers that in m_bStop.
#include "core/threads/MyMutex.h"
#include "platform/win/base/Object.h"
#include "platform/win/kernel/Thread.h"

class CMyThread : public CObject
{
    DECLARE_DYNAMIC(CMyThread)

public:
    CMyThread();
    ~CMyThread() override;

    CMyThread(const CMyThread&) = delete;
    CMyThread& operator=(const CMyThread&) = delete;

    // Stops a previous thread, then starts a new one. Only CREATE_SUSPENDED of the flags is
    // looked at; a suspended thread waits for ResumeThread on GetThreadHandle().
    virtual BOOL Start(int nPriority = THREAD_PRIORITY_NORMAL, DWORD dwCreateFlags = 0);
    // Stop with no time limit, signalling the stop event.
    virtual void StopAndWait();
    // Sets the stop event when a thread runs.
    virtual void SignalStop();
    virtual void OnBeforeRun() {}
    virtual void OnAfterRun() {}
    // TRUE when no thread runs any more (or none ran); FALSE when the wait timed out, and the
    // thread is then still held as running.
    virtual bool Stop(DWORD dwMilliseconds, bool bSignal);
    // The thread's work; its result is the thread's exit code.
    virtual UINT Run() = 0;

    HANDLE GetThreadHandle() const { return m_hThread; }
    // TRUE while the thread procedure runs.
    BOOL IsRunning();

protected:
    HANDLE m_hStopEvent;
    HANDLE m_hThread;
    int m_bStop;
    CMyMutex m_lock;
    int m_bFinished;

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
};
