#include "core/threads/MyThread.h"

#include "platform/win/kernel/Time.h"

IMPLEMENT_DYNAMIC(CMyThread, CObject)

CMyThread::CMyThread()
    : m_hStopEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_hThread(INVALID_HANDLE_VALUE),
      m_bStop(0), m_bFinished(1)
{
}

CMyThread::~CMyThread()
{
    // A derived class's Run must have been stopped by the derived destructor already (Run is
    // pure here); this catches a thread that was never stopped.
    Stop(INFINITE, true);
    if (m_hStopEvent != nullptr)
        CloseHandle(m_hStopEvent);
}

DWORD WINAPI CMyThread::ThreadProc(LPVOID pParam)
{
    CMyThread* pThis = static_cast<CMyThread*>(pParam);
    {
        CMyMutexLock lock(pThis->m_lock);
        pThis->m_bFinished = 0;
    }
    pThis->OnBeforeRun();
    UINT nResult = pThis->Run();
    pThis->OnAfterRun();
    {
        CMyMutexLock lock(pThis->m_lock);
        pThis->m_bFinished = 1;
    }
    return nResult;
}

BOOL CMyThread::Start(int nPriority, DWORD dwCreateFlags)
{
    StopAndWait();
    ResetEvent(m_hStopEvent);
    m_bStop = 0;
    {
        // The new thread counts as running from here, so that a Stop that comes before the
        // thread procedure got going still signals and waits for it.
        CMyMutexLock lock(m_lock);
        m_bFinished = 0;
    }

    HANDLE hThread = CreateThread(nullptr, 0, &CMyThread::ThreadProc, this,
                                  dwCreateFlags | CREATE_SUSPENDED, nullptr);
    if (hThread == nullptr)
    {
        CMyMutexLock lock(m_lock);
        m_bFinished = 1;
        m_hThread = INVALID_HANDLE_VALUE;
        return FALSE;
    }
    m_hThread = hThread;
    SetThreadPriority(m_hThread, nPriority);
    if ((dwCreateFlags & CREATE_SUSPENDED) == 0)
    {
        ResumeThread(m_hThread);
        Sleep(1);
    }
    return TRUE;
}

void CMyThread::StopAndWait()
{
    Stop(INFINITE, true);
}

void CMyThread::SignalStop()
{
    int bFinished;
    {
        CMyMutexLock lock(m_lock);
        bFinished = m_bFinished;
    }
    if (bFinished == 0 && m_hThread != INVALID_HANDLE_VALUE)
        SetEvent(m_hStopEvent);
}

bool CMyThread::Stop(DWORD dwMilliseconds, bool bSignal)
{
    if (m_hThread == INVALID_HANDLE_VALUE)
        return true;

    int bFinished;
    {
        CMyMutexLock lock(m_lock);
        bFinished = m_bFinished;
    }
    if (bFinished == 0)
    {
        if (bSignal)
        {
            SetEvent(m_hStopEvent);
            // A thread started suspended and never resumed could not see the event.
            ResumeThread(m_hThread);
        }
        if (WaitForSingleObject(m_hThread, dwMilliseconds) != WAIT_OBJECT_0)
            return false;
    }
    else
    {
        // The procedure has marked itself finished and only returns now; wait for that, so
        // that the object cannot be destroyed under the thread's last unlock.
        WaitForSingleObject(m_hThread, INFINITE);
    }
    CloseHandle(m_hThread);
    m_hThread = INVALID_HANDLE_VALUE;
    return true;
}

BOOL CMyThread::IsRunning()
{
    CMyMutexLock lock(m_lock);
    return m_hThread != INVALID_HANDLE_VALUE && m_bFinished == 0;
}
