/*
 * Measures a list of servers side by side and picks the best of them. Each server has an entry
 * with a result and a task; the task connects, sends a request and writes time, capacity and load
 * into the result. It then reports to the manager, which posts the result to its own hidden
 * window, and Deliver passes it to the listeners from the message loop. Each Start raises a pass
 * number that travels with the posted message, so late messages of an earlier pass are recognised
 * and dropped.
 */
#include "shell/connect/SpeedTestManager.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/net/LoginData.h"
#include "core/net/ServerListManager.h"

#include <algorithm>
#include <cstring>

namespace
{

// The proxy of the settings, switched on or off on a test connection before it connects.
void SpeedTestProxySetup(INetwork* pNetwork)
{
    const CSystemInfo& info = CSystemInfo::GetInstance();
    // Set in both cases, so that a connection is switched off the proxy explicitly as well.
    pNetwork->EnableProxy(info.m_bUseProxy ? TRUE : FALSE);
    if (!info.m_bUseProxy)
        return;
    WQC_PROXYINFO proxy;
    // Together with copying one byte less than each field holds, the zeroing keeps every string
    // terminated, as strncpy adds no terminator to a text that it cuts.
    std::memset(&proxy, 0, sizeof(proxy));
    std::strncpy(proxy.szHost, info.m_strProxyAddress, sizeof(proxy.szHost) - 1);
    proxy.nPort = static_cast<WORD>(info.m_nProxyPort);
    std::strncpy(proxy.szUser, info.m_strProxyName, sizeof(proxy.szUser) - 1);
    std::strncpy(proxy.szPassword, info.m_strProxyPassword, sizeof(proxy.szPassword) - 1);
    proxy.nType = static_cast<WORD>(info.m_nProxyType);
    pNetwork->SetProxy(&proxy);
}

} // namespace

// CSpeedTestTask ----------------------------------------------------------------------------

CSpeedTestTask::CSpeedTestTask(SpeedTestEntry* pEntry, ISpeedTestResultListener* pListener)
    : m_pEntry(pEntry), m_pListener(pListener)
{
}

CSpeedTestTask::~CSpeedTestTask()
{
    // Deleting the task is how the manager ends a measurement: the request and the connection go
    // with it.
    Stop();
}

void CSpeedTestTask::Start()
{
    if (m_pEntry == nullptr || m_pEntry->m_pServer == nullptr)
        return;
    if (m_pNetwork == nullptr)
        m_pNetwork = INetwork::CreateNetwork(0);
    if (m_pNetwork == nullptr)
        return;
    m_pNetwork->SetTimeout(kTimeout);
    // Set before Connect, so that no change of state goes unheard.
    m_pNetwork->SetStatusListener(this);
    // The clock starts before the proxy setup and the connection, so the time covers connecting as
    // well as the request's round trip.
    m_dwStartTick = ::GetTickCount();
    SpeedTestProxySetup(m_pNetwork);
    const ServerIPAddress* pServer = m_pEntry->m_pServer;
    m_pNetwork->Connect(pServer->m_strAddress, pServer->m_nPort, 0);
}

// Gives up the reference taken when the request was made. The listener is removed first, so the
// change of status below cannot come back as an answer.
void CSpeedTestTask::CancelRequest()
{
    if (m_pRequest == nullptr)
        return;
    m_pRequest->RemoveListener(this);
    m_pRequest->SetStatus(5);
    m_pRequest->Release();
    m_pRequest = nullptr;
}

void CSpeedTestTask::Stop()
{
    CancelRequest();
    if (m_pNetwork == nullptr)
        return;
    // The listener is taken off before Close, so closing the connection on purpose is not reported
    // as a lost one.
    m_pNetwork->SetStatusListener(nullptr);
    m_pNetwork->Close();
    INetwork::ReleaseNetwork(&m_pNetwork);
}

// Callers move the result out of STATE_WAITING first, and their guards let only a waiting result
// through, so a task reports at most once.
void CSpeedTestTask::Report()
{
    if (m_pListener != nullptr)
        m_pListener->OnSpeedTestComplete(m_pEntry->m_pResult);
}

void CSpeedTestTask::OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState)
{
    SpeedTestResult* pResult = m_pEntry->m_pResult;
    // A result is given once: what the connection does after that changes nothing.
    if (pNetwork != m_pNetwork || pResult->m_nState != SpeedTestResult::STATE_WAITING)
        return;
    if (nKind == WQC_EVENT_CONNECT && nState == WQC_STATE_CONNECTED)
    {
        // Drops any request left from an earlier connect event before m_pRequest is overwritten;
        // otherwise its reference would be lost.
        CancelRequest();
        m_pRequest = new CDS_L2LBTestSpeedData;
        // The task holds its own reference, so the request stays valid for reading in
        // OnSockDataRefreshed until CancelRequest releases it.
        m_pRequest->AddRef();
        m_pRequest->AddListener(this);
        m_pNetwork->Send(m_pRequest);
    }
    else if (nKind == WQC_EVENT_CONNECT && nState == WQC_STATE_FAILED)
    {
        pResult->m_nState = SpeedTestResult::STATE_FAILED;
        pResult->m_nElapse = SpeedTestResult::ELAPSE_CONNECT_FAILED;
        Report();
    }
    else if (nKind == WQC_EVENT_LOST && nState == WQC_STATE_FAILED)
    {
        pResult->m_nState = SpeedTestResult::STATE_FAILED;
        pResult->m_nElapse = SpeedTestResult::ELAPSE_CLOSED;
        Report();
    }
}

void CSpeedTestTask::OnSockDataRefreshed(CNetworkData* pData)
{
    SpeedTestResult* pResult = m_pEntry->m_pResult;
    if (pData == nullptr || pData != m_pRequest ||
        pResult->m_nState != SpeedTestResult::STATE_WAITING)
        return;
    if (m_pRequest->GetStatus() != 5)
    {
        // A reply cut short carries no figures: the server gave no usable answer.
        pResult->m_nState = SpeedTestResult::STATE_FAILED;
        pResult->m_nElapse = SpeedTestResult::ELAPSE_CLOSED;
        Report();
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ms.
    pResult->m_nElapse = static_cast<int>(::GetTickCount() - m_dwStartTick);
    pResult->m_nCapacity = m_pRequest->m_nCapacity;
    pResult->m_nLoad = m_pRequest->m_nLoad;
    pResult->m_nState = SpeedTestResult::STATE_ANSWERED;
    Report();
}

// CSpeedTestManager -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSpeedTestManager, CWnd)
ON_MESSAGE(CSpeedTestManager::WM_SPEEDTEST_RESULT, OnResultMessage)
END_MESSAGE_MAP()

CSpeedTestManager& CSpeedTestManager::GetInstance()
{
    static CSpeedTestManager manager;
    return manager;
}

CSpeedTestManager::CSpeedTestManager() = default;

CSpeedTestManager::~CSpeedTestManager()
{
    DeleteEntries();
    // At process exit the window system may already be gone: the hidden window is left to it.
    m_hWnd = nullptr;
}

void CSpeedTestManager::EnsureWindow()
{
    // The window is a child of the main window when there is one and is destroyed along with it,
    // so the handle is tested and the window made again when needed.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        return;
    HWND hParent = GetMainFrameHwnd();
    // Without a main window (tools, tests) a hidden top-level window does.
    CreateEx(0, nullptr, nullptr, hParent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, hParent, nullptr);
}

void CSpeedTestManager::DeleteEntries()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        SpeedTestEntry* pEntry = *it;
        // The task goes first, because it holds pointers to the entry and its connection may still
        // be open. After Stop the pointer is null, and deleting that does nothing.
        delete pEntry->m_pTask;
        delete pEntry->m_pResult;
        delete pEntry;
    }
    m_entries.clear();
}

// Replaces the former pass: its entries, results and open connections are deleted. The servers are
// only borrowed and must live as long as the entries that point to them.
void CSpeedTestManager::Start(const std::vector<ServerIPAddress*>& servers)
{
    EnsureWindow();
    DeleteEntries();
    // From here on, messages still queued from the former pass no longer match and are dropped in
    // Deliver.
    ++m_nPass;
    for (ServerIPAddress* pServer : servers)
    {
        if (pServer == nullptr)
            continue;
        auto* pEntry = new SpeedTestEntry;
        pEntry->m_pServer = pServer;
        pEntry->m_pResult = new SpeedTestResult;
        pEntry->m_pResult->m_nServerId = static_cast<short>(pServer->m_nId);
        pEntry->m_pResult->m_strServerName = pServer->m_strName;
        pEntry->m_pTask = new CSpeedTestTask(pEntry, this);
        m_entries.push_back(pEntry);
    }
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CSpeedTestManager::Start: %d servers\r\n",
                                 static_cast<int>(m_entries.size()));
    // Connecting begins only when all entries are in place.
    for (SpeedTestEntry* pEntry : m_entries)
        pEntry->m_pTask->Start();
    // An empty list brings no result that could end the pass in Deliver, so it does not count as
    // running.
    m_bRunning = m_entries.empty() ? FALSE : TRUE;
}

// Ends the measuring but keeps entries and results, so GetBestServer still works afterwards. The
// pass number stays too, so results already posted are still delivered to the listeners that
// remain.
void CSpeedTestManager::Stop()
{
    m_bRunning = FALSE;
    for (SpeedTestEntry* pEntry : m_entries)
    {
        delete pEntry->m_pTask;
        pEntry->m_pTask = nullptr;
    }
}

void CSpeedTestManager::AddListener(ISpeedTestResultListener* pListener)
{
    // A listener is held once however often it is added, so callers may add themselves before each
    // pass.
    if (pListener != nullptr && !HasListener(pListener))
        m_listeners.push_back(pListener);
}

void CSpeedTestManager::RemoveListener(ISpeedTestResultListener* pListener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), pListener),
                      m_listeners.end());
}

bool CSpeedTestManager::HasListener(ISpeedTestResultListener* pListener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), pListener) != m_listeners.end();
}

// Called by a task from within its network callback. Posting lets that callback return first; a
// direct call could lead a listener to stop the pass and delete the task while its code is still
// running.
void CSpeedTestManager::OnSpeedTestComplete(SpeedTestResult* pResult)
{
    EnsureWindow();
    PostMessage(WM_SPEEDTEST_RESULT, reinterpret_cast<WPARAM>(pResult), m_nPass);
}

BOOL CSpeedTestManager::PreTranslateMessage(MSG* pMsg)
{
    // Handles the message here when the loop calls PreTranslateMessage; under a loop that only
    // dispatches, the message map leads to OnResultMessage instead. Returning TRUE stops the
    // dispatch, so a result is not delivered twice.
    if (pMsg->message == WM_SPEEDTEST_RESULT && pMsg->hwnd == m_hWnd)
    {
        Deliver(pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CSpeedTestManager::OnResultMessage(WPARAM wParam, LPARAM lParam)
{
    Deliver(wParam, lParam);
    return 0;
}

void CSpeedTestManager::Deliver(WPARAM wParam, LPARAM lParam)
{
    // A result of a pass that a new Start has replaced was deleted with it.
    auto* pResult = reinterpret_cast<SpeedTestResult*>(wParam);
    // The address alone is not enough, since a new result may be allocated where a deleted one
    // lay; hence the pass number too. The pointer is not followed until both tests have passed.
    if (lParam != m_nPass ||
        std::none_of(m_entries.begin(), m_entries.end(),
                     [pResult](const SpeedTestEntry* e) { return e->m_pResult == pResult; }))
        return;
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO,
        "CSpeedTestManager: server %d \"%s\": state %u, %d ms, a %d, b %d\r\n",
        int(pResult->m_nServerId), static_cast<const char*>(pResult->m_strServerName),
        unsigned(pResult->m_nState), pResult->m_nElapse, pResult->m_nCapacity, pResult->m_nLoad);

    // Listeners may leave (or stop the pass) while they are called.
    const std::vector<ISpeedTestResultListener*> listeners = m_listeners;
    // The copy keeps the loop valid while the list changes. HasListener is asked before each call,
    // because a listener that has left may already be deleted.
    for (ISpeedTestResultListener* pListener : listeners)
        if (HasListener(pListener))
            pListener->OnSpeedTestComplete(pResult);
    if (lParam != m_nPass)
        return; // a listener started a new pass
    // The pass is complete only when no entry is waiting; failed servers count as done.
    for (const SpeedTestEntry* pEntry : m_entries)
        if (pEntry->m_pResult->m_nState == SpeedTestResult::STATE_WAITING)
            return;
    // Copied anew, as the round above may have changed the list.
    const std::vector<ISpeedTestResultListener*> remaining = m_listeners;
    for (ISpeedTestResultListener* pListener : remaining)
        if (HasListener(pListener))
            pListener->OnSpeedTestAllComplete(m_entries);
    // A listener may have started another pass from its callback, and that one must not be
    // stopped.
    if (lParam == m_nPass)
        Stop();
}

// Adds the load in percent to the time in milliseconds, so one percent weighs as much as one
// millisecond; lower is better. A load of 30 on a capacity of 120 at 85 ms gives MulDiv = 2500, /
// 100 = 25, + 85 = 110. The result is -1 for a server without an answer or with zero capacity.
int CSpeedTestManager::Score(const SpeedTestResult& result)
{
    if (result.m_nState != SpeedTestResult::STATE_ANSWERED || result.m_nElapse < 0 ||
        result.m_nCapacity == 0)
        return -1;
    return MulDiv(result.m_nLoad, 10000, result.m_nCapacity) / 100 + result.m_nElapse;
}

// The lowest score wins. The runner-up is the previous best, or else the first other server
// that answered; it is taken when the best is the address that went silent at its login. A
// server that failed is never chosen, and when the silent server is the only one that
// answered it is chosen all the same: one more try beats having no server at all.
int CSpeedTestManager::ChooseBestServer(const std::vector<SpeedTestEntry*>& entries,
                                        const CString& strDeadAddress)
{
    int nBestId = -1, nBestScore = -1, nSecondId = -1;
    for (const SpeedTestEntry* pEntry : entries)
    {
        const SpeedTestResult& r = *pEntry->m_pResult;
        const int nScore = Score(r);
        // Scores of 90, 60 and 75 make the second server best and the first the runner-up,
        // although the third scores better than the first. Of equal scores the earlier entry wins.
        if (nScore >= 0 && (nBestScore == -1 || nScore < nBestScore))
        {
            nSecondId = nBestId;
            nBestId = r.m_nServerId;
            nBestScore = nScore;
        }
    }
    if (nBestId == -1)
        return -1;
    // Reached when the first server with a score was also the best, as with 60, 90, 75: no
    // previous best exists, so the 90 is taken. Only an answer is required here, not a score.
    if (nSecondId == -1)
    {
        for (const SpeedTestEntry* pEntry : entries)
        {
            const SpeedTestResult& r = *pEntry->m_pResult;
            if (r.m_nState == SpeedTestResult::STATE_ANSWERED && r.m_nServerId != nBestId)
            {
                nSecondId = r.m_nServerId;
                break;
            }
        }
    }
    // The server is looked up by id for its address; if it is not found, or no silent address is
    // set, the best stands.
    const ServerIPAddress* pBest = CServerListManager::GetInstance().FindServer(nBestId);
    if (pBest != nullptr && !strDeadAddress.IsEmpty() && pBest->m_strAddress == strDeadAddress &&
        nSecondId != -1)
        return nSecondId;
    return nBestId;
}

// Judges the entries of the latest pass, even one still under way or stopped; -1 when none has a
// score.
int CSpeedTestManager::GetBestServer() const
{
    return ChooseBestServer(m_entries, m_strDeadAddress);
}
