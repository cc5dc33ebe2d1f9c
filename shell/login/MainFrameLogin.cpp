// CMainFrame: the connection and login sequence. Message handlers, the status and data
// listeners and the four timers take the program from start-up to a logged-in data-server
// connection and keep it there: speed test, load-balance login, the user (login dialog or
// guest), data-server connect and login, static downloads, clock, reconnects and kick-outs.
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/net/CheckUpdateData.h"
#include "core/net/ClockData.h"
#include "core/net/LoginData.h"
#include "core/net/ServerListManager.h"
#include "core/net/StaticData.h"
#include "core/quotes/ValueDataManager.h"
#include "core/goods/Data.h"
#include "shell/login/LoginDlg.h"
#include "shell/login/LoginIdentity.h"
#include "shell/frame/MainFrame.h"
#include "shell/connect/SpeedTestManager.h"
#include "shell/app/NewCWXManager.h"
#include "shell/app/ShellSeams.h"
#include "shell/usercenter/UserCenterWindows.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/frame/ViewCaption.h"
#include "shell/frame/ViewStatus.h"
#include "shell/pages/ViewStock.h"
#include "shell/pages/XPageController.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/dialogs/DlgTxt.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace
{

// The login sequence runs on posted messages: 2028 asks for a user, 2030 opens the data-server
// link, 2025 logs in on it. kLoginReconnect is not a message but a nonzero wParam for 2030, which
// marks a reconnection of the same user; kLoginParamUserCenter is an lParam for 2028.
enum : UINT
{
    kLoginMsgBeginGetDSAddr = 1912,
    kLoginMsgWqLogin = 2025,
    kLoginMsgPopupLogin = 2028,
    kLoginMsgVexoLoginSuccess = 2030,
    kLoginMsgUserCenter = 3055,
    kLoginParamUserCenter = 3055,
    kLoginReconnect = 100,
};

// The position here is also the slot in m_pIndexSeries, so that array needs at least as many
// entries as this one.
constexpr DWORD kIndexSeriesGoods[3] = {1, 1399001, 300};

CDebugger& LoginLog()
{
    return CDebugger::GetInstance();
}

// Copies a setting into a fixed field of the proxy record, always terminated.
template <size_t N> void CopyProxyField(char (&field)[N], const CString& strValue)
{
    std::strncpy(field, strValue.GetString(), N - 1);
    field[N - 1] = 0;
}

BOOL IsGuestName(const CString& strName)
{
    return strName.Find("X_") >= 0;
}

} // namespace

namespace
{
BOOL IsSpeedTestRunning()
{
    return CSpeedTestManager::GetInstance().IsRunning();
}
void StopSpeedTest()
{
    CSpeedTestManager::GetInstance().Stop();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

void CMainFrame::SetupProxy(INetwork* pNetwork)
{
    const CSystemInfo& info = CSystemInfo::GetInstance();
    // The flag is passed on even when no proxy is used, so that a connection set up earlier with
    // one is switched back.
    pNetwork->EnableProxy(info.m_bUseProxy ? TRUE : FALSE);
    if (!info.m_bUseProxy)
        return;
    WQC_PROXYINFO record{};
    CopyProxyField(record.szHost, info.m_strProxyAddress);
    record.nPort = static_cast<WORD>(info.m_nProxyPort);
    CopyProxyField(record.szUser, info.m_strProxyName);
    CopyProxyField(record.szPassword, info.m_strProxyPassword);
    record.nType = static_cast<WORD>(info.m_nProxyType);
    pNetwork->SetProxy(&record);
    // The password lives on in the connection only.
    volatile char* pPassword = record.szPassword;
    // The record is a local about to go out of scope; plain writes to it could be optimised away,
    // the writes through the volatile pointer cannot.
    for (size_t i = 0; i < sizeof(record.szPassword); ++i)
        pPassword[i] = 0;
}

// Lets go of the pending load-balance login; without one it does nothing. The member is cleared
// and the listener removed before the status changes, so that the change cannot come back into
// this frame as an answer. The Release pairs with the AddRef made in OnNetworkStatusChange.
void CMainFrame::CancelLBLoginRequest()
{
    if (CNetworkData* pRequest = m_pLBLoginRequest)
    {
        m_pLBLoginRequest = nullptr;
        pRequest->RemoveListener(this);
        pRequest->SetStatus(5);
        pRequest->Release();
    }
}

// The same order as in CancelLBLoginRequest: member, listener, status, reference. The next
// SendClockRequest then creates a new request.
void CMainFrame::CancelClockRequest()
{
    if (CNetworkData* pRequest = m_pClockRequest)
    {
        m_pClockRequest = nullptr;
        pRequest->RemoveListener(this);
        pRequest->SetStatus(4);
        pRequest->Release();
    }
}

void CMainFrame::SendClockRequest()
{
    if (m_pDSNetwork == nullptr)
        return;
    // One request object serves all the sends: it is created on the first call and sent again by
    // each later one until CancelClockRequest drops it.
    if (m_pClockRequest == nullptr)
    {
        // Kept: one reference is ours, the creation reference goes to the connection.
        m_pClockRequest = new CDS_ClockData;
        m_pClockRequest->AddRef();
        m_pClockRequest->AddListener(this);
    }
    m_pDSNetwork->Send(m_pClockRequest);
}

void CMainFrame::ReleaseIndexSeries()
{
    // The loop variable is a reference to the slot, so clearing it clears the member; a second
    // call then finds nothing to release.
    for (CData*& pSeries : m_pIndexSeries)
    {
        if (pSeries)
            pSeries->CancelAndRelease();
        pSeries = nullptr;
    }
}

void CMainFrame::DropValueDataNetwork()
{
    // Its pending request is cancelled when the network changes.
    CValueDataManager::GetInstance().SetNetwork(nullptr);
}

// Takes everything down, the users of the connections first and the connections last, so that no
// request or manager is left holding a network that is gone. Listeners are removed before each
// release, which keeps the closing links from reporting to this frame.
void CMainFrame::ReleaseConnections()
{
    ReleaseIndexSeries();
    CTingPaiManager::DeleteInstance();
    // GetExisting, unlike GetInstance, can give null, so the manager is not created here merely to
    // be emptied.
    if (CValueDataManager* pValues = CValueDataManager::GetExisting())
    {
        pValues->Clear();
        pValues->SetNetwork(nullptr);
    }
    CancelClockRequest();
    if (CNetworkData* pRequest = m_pLBLoginRequest)
    {
        m_pLBLoginRequest = nullptr;
        pRequest->RemoveListener(this);
        pRequest->SetStatus(4);
        pRequest->Release();
    }
    if (m_pLBNetwork)
    {
        m_pLBNetwork->SetStatusListener(nullptr);
        INetwork::ReleaseNetwork(&m_pLBNetwork);
    }
    if (m_pDSNetwork)
    {
        m_pDSNetwork->SetStatusListener(nullptr);
        // m_pDSNetwork is only a copy of the pointer in the slot (see OnVexoLoginSuccess). It is
        // cleared by hand, and the release goes through the slot.
        m_pDSNetwork = nullptr;
        INetwork::ReleaseNetwork(GetDSNetworkSlot());
    }
}

void CMainFrame::QueueStaticDownloads()
{
    // Empties the queue, queues by the version pairs of the login reply, sends the first.
    StartStaticDownloads();
}

// ---------------------------------------------------------------------------------------------
// The user

LRESULT CMainFrame::OnPopupVexoLogin(WPARAM wParam, LPARAM lParam)
{
    // A nonzero wParam makes the guest the user without asking; 0 opens the login dialog.
    if (wParam != 0)
        LoginAsGuest();
    else
    {
        // The dialog's message loop may close and delete the frame (see OnWqLoginError).
        const HWND hWnd = m_hWnd;
        CLoginDlg dlg(this);
        // Only a negative result, a dialog that could not run, stops here. Cancel goes on, because
        // the dialog has by then made the guest the current user.
        if (dlg.DoModal() < 0 || !::IsWindow(hWnd))
            return 0;
    }
    const CUser& user = CUser::GetInstance();
    const CString strUser = user.GetUserName();
    // With no user, or the same one as before, there is nothing to switch: the link, the pages and
    // the alarms stay as they are.
    if (strUser.IsEmpty() || strUser == user.m_strPrevUserName)
        return 0;
    LoginLog().Log(CDebugger::LEVEL_INFO, "CMainFrame: user %s\r\n", strUser.GetString());

    const ShellSeams& seams = GetShellSeams();
    if (seams.watchlist.setGoodsAlarmActive)
        seams.watchlist.setGoodsAlarmActive(FALSE);
    if (seams.trade.resetPlanMonitor)
        seams.trade.resetPlanMonitor();
    if (m_pViewCaption)
        m_pViewCaption->UpdateLoginButton();
    // wParam 0 marks a new login, so the handler also reloads the user's data and does not just
    // connect.
    PostMessage(kLoginMsgVexoLoginSuccess, 0, 0);
    if (IsGuestName(strUser))
    {
        if (CXPageController* pController = GetPageController())
            pController->ClearAllPages();
        PostMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(TakeStartPage()), 0);
    }
    // The wish to see the user center came in with the login request; it is posted after 2030, so
    // the login is handled before the window opens.
    if (lParam == kLoginParamUserCenter)
        PostMessage(kLoginMsgUserCenter, 0, 0);
    return 0;
}

// Opens the data-server link, for a fresh login (wParam 0) as well as for a reconnection
// (kLoginReconnect, from _StartReconnect or the load-balance answer). The link's later events
// carry on from here: connected leads to 2025 and OnWqLogin, failed to _StartReconnect.
LRESULT CMainFrame::OnVexoLoginSuccess(WPARAM wParam, LPARAM)
{
    EnableWindow(TRUE);
    SetFocus();
    if (m_pDSNetwork == nullptr)
    {
        // The slot owns the connection. One already there is taken over, and a new one is created
        // only when the slot is empty.
        INetwork** ppSlot = GetDSNetworkSlot();
        if (*ppSlot == nullptr)
            *ppSlot = INetwork::CreateNetwork(1);
        m_pDSNetwork = *ppSlot;
        if (m_pDSNetwork)
            m_pDSNetwork->SetStatusListener(this);
    }
    const CSystemInfo& info = CSystemInfo::GetInstance();
    // Without a data server the speed test running now is what finds one: it goes on.
    if (!info.m_strDSAddress.IsEmpty())
        StopSpeedTest();
    if (m_pDSNetwork)
    {
        // The old link is closed in either case, so a reconnection starts from a closed connection
        // and a new user does not go on with the previous user's link.
        m_pDSNetwork->Close();
        if (info.m_strDSAddress.IsEmpty())
        {
            // No data server known yet: the load-balance answer names one and comes back here.
            // With no speed test and no load-balance login under way, nothing else would.
            LoginLog().Log(CDebugger::LEVEL_INFO, "CMainFrame: no data server yet\r\n");
            if (!IsSpeedTestRunning() && m_pLBNetwork == nullptr)
                SetTimer(TIMER_ID_RETESTSPEED, 1000, nullptr);
        }
        else
        {
            SetupProxy(m_pDSNetwork);
            LoginLog().Log(CDebugger::LEVEL_INFO,
                           "CMainFrame: connecting the data server %s:%d\r\n",
                           info.m_strDSAddress.GetString(), info.m_nDSPort);
            m_pDSNetwork->Connect(info.m_strDSAddress, info.m_nDSPort, info.m_nDSProtocol);
        }
        // Setting a timer that is already running restarts it, so each attempt gets a full 15
        // seconds before RECONNECT_TIMER_ID looks at the link.
        SetTimer(RECONNECT_TIMER_ID, 15000, nullptr);
    }

    // Only for a new login; a reconnection of the same user keeps the data and the timer it has.
    // The period of 1440000 ms is 24 minutes.
    if (wParam == 0)
    {
        SetTimer(TIMER_ID_SYNC_CLOCK, 1440000, nullptr);
        const CUser& user = CUser::GetInstance();
        if (const auto& reload = GetShellSeams().watchlist.reloadSyncedUserData)
            reload(user.GetUserName() != user.m_strPrevUserName);
        // The chart's position line starts again with the new login.
        CNewCWXManager::GetInstance()->Reset();
    }
    StartOpeningWindowClosing();
    ShowUserHomeTipAfterLogin();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Load balance

LRESULT CMainFrame::OnBeginGetDSAddr(WPARAM, LPARAM)
{
    StopSpeedTest();
    // The speed test's choice is known only by its id. When the list has no such server, the
    // stored address stays unchanged and nothing is connected.
    const ServerIPAddress* pServer = CServerListManager::GetInstance().FindServer(m_nFastServerId);
    if (pServer == nullptr)
        return 0;
    CSystemInfo& info = CSystemInfo::GetInstance();
    // The address goes into the system info first because OnReConnectLBServer reads it from there.
    // A failed save is only logged: the connection uses the values in memory.
    info.m_strLBAddress = pServer->m_strAddress;
    info.m_nLBPort = pServer->m_nPort;
    if (!info.SaveLBServer())
        LoginLog().Log(CDebugger::LEVEL_ERROR, "CMainFrame: load-balance server not saved\r\n");
    OnReConnectLBServer(0, 0);
    return 0;
}

LRESULT CMainFrame::OnReConnectLBServer(WPARAM, LPARAM)
{
    // The data-server link is opened again by the 2030 that follows the load-balance answer.
    if (m_pDSNetwork)
        m_pDSNetwork->Close();
    if (m_pLBNetwork == nullptr)
        m_pLBNetwork = INetwork::CreateNetwork(0);
    else
    {
        // The request is dropped and the listener taken off before Close, so that closing the old
        // link is not taken for a lost server and does not start another speed test. The listener
        // is set again below, before Connect.
        CancelLBLoginRequest();
        m_pLBNetwork->SetStatusListener(nullptr);
        m_pLBNetwork->Close();
    }
    if (m_pLBNetwork == nullptr)
        return 0;
    const CSystemInfo& info = CSystemInfo::GetInstance();
    m_pLBNetwork->SetStatusListener(this);
    SetupProxy(m_pLBNetwork);
    LoginLog().Log(CDebugger::LEVEL_INFO,
                   "CMainFrame: connecting the load-balance server %s:%d\r\n",
                   info.m_strLBAddress.GetString(), info.m_nLBPort);
    m_pLBNetwork->Connect(info.m_strLBAddress, info.m_nLBPort, info.m_nLBProtocol);
    return 0;
}

// The frame listens to both the clock and the load-balance login request, but only the latter is
// handled here; comparing the pointers also drops an answer to a request that has since been
// replaced.
void CMainFrame::OnSockDataRefreshed(CNetworkData* pData)
{
    if (pData == nullptr || pData != m_pLBLoginRequest)
        return;
    // Clearing the request also marks the login as answered: when this link is lost later,
    // OnNetworkStatusChange finds no pending request and does not count the server as dead.
    CancelLBLoginRequest();
    LoginLog().Log(CDebugger::LEVEL_INFO, "CMainFrame: load-balance answer\r\n");
    // Without a user yet the 2030 of the coming login connects.
    if (!CUser::GetInstance().GetUserName().IsEmpty())
        PostMessage(kLoginMsgVexoLoginSuccess, kLoginReconnect, 0);
}

// ---------------------------------------------------------------------------------------------
// Status events

void CMainFrame::OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState)
{
    // Both connection members may be null, and a null network would then compare equal to them.
    if (pNetwork == nullptr)
        return;
    const bool bDS = pNetwork == m_pDSNetwork;
    const bool bLB = pNetwork == m_pLBNetwork;
    // The connected state is left out here, since a link without a login is not usable yet;
    // OnWQLoginSuccess shows it after the login.
    if (bDS && nState != WQC_STATE_CONNECTED && m_pViewStatus)
        m_pViewStatus->SetNetworkState(nState);
    if (bDS && nKind == WQC_EVENT_STARTING && nState == WQC_STATE_CONNECTING)
        CValueDataManager::GetInstance().Clear();

    if (nKind == WQC_EVENT_CONNECT && nState == WQC_STATE_CONNECTED)
    {
        if (bLB)
        {
            // An earlier request is dropped first, so at most one is pending. As with the clock
            // request, one reference is kept for the member and the creation reference goes to the
            // connection.
            CancelLBLoginRequest();
            m_pLBLoginRequest = new CDS_L2LBLoginData;
            m_pLBLoginRequest->AddRef();
            m_pLBLoginRequest->AddListener(this);
            m_pLBNetwork->Send(m_pLBLoginRequest);
        }
        else if (bDS)
            PostMessage(kLoginMsgWqLogin, 0, 0);
    }
    else if (nKind == WQC_EVENT_CONNECT && nState == WQC_STATE_FAILED)
    {
        if (bDS)
        {
            LoginLog().Log(CDebugger::LEVEL_WARN, "CMainFrame: data server not reached\r\n");
            // Counts the failure and either tries the same server again or asks for a new speed
            // test.
            _StartReconnect();
        }
        else if (bLB)
        {
            LoginLog().Log(CDebugger::LEVEL_WARN,
                           "CMainFrame: load-balance server not reached\r\n");
            // There is no second try for a load-balance server: a second later the speed test
            // starts again to choose one.
            SetTimer(TIMER_ID_RETESTSPEED, 1000, nullptr);
        }
    }
    else if (nKind == WQC_EVENT_LOST && nState == WQC_STATE_FAILED)
    {
        if (bDS)
        {
            LoginLog().Log(CDebugger::LEVEL_WARN, "CMainFrame: data server lost\r\n");
            // The value manager must not go on using a lost link; it gets the network back in
            // OnWQLoginSuccess.
            DropValueDataNetwork();
            if (m_pDSNetwork->NeedReconnect())
                _StartReconnect();
            // Started whether or not the connection asks for a reconnection, so that a link still
            // failed after 15 seconds is picked up by OnLoginTimer.
            SetTimer(RECONNECT_TIMER_ID, 15000, nullptr);
        }
        else if (bLB && m_pLBLoginRequest)
        {
            // The server took the connection but dropped it before answering the login. Its
            // address is reported to the speed test, so that the test about to start does not
            // settle on it again.
            CString strHost;
            int nPort = 0;
            m_pLBNetwork->GetCurServer(strHost, nPort);
            CSpeedTestManager::GetInstance().SetDeadAddress(strHost);
            LoginLog().Log(CDebugger::LEVEL_WARN, "僵尸LB地址为：%s, 将被忽略！！\r\n",
                           CSystemInfo::GetInstance().m_strLBAddress.GetString());
            SetTimer(TIMER_ID_RETESTSPEED, 1000, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Data server

LRESULT CMainFrame::OnWqLogin(WPARAM, LPARAM)
{
    // The link that posted this may have been closed since (the speed test's choice reconnects
    // the load balance, and that closes it): then the load-balance login now under way is what
    // opens the next link, and it must not be dropped for a link that is gone.
    if (m_pDSNetwork == nullptr || m_pDSNetwork->GetState() != WQC_STATE_CONNECTED)
    {
        LoginLog().Log(CDebugger::LEVEL_INFO,
                       "CMainFrame: data-server link closed before its login, none sent\r\n");
        return 0;
    }
    // The load balance has done its part once the data server is connected. With its connection
    // gone, the 2030 handler and IsDSLinkAbandoned can tell that no load-balance login is under
    // way.
    if (m_pLBNetwork)
    {
        m_pLBNetwork->SetStatusListener(nullptr);
        INetwork::ReleaseNetwork(&m_pLBNetwork);
    }
    auto* pLogin = new CDS_LoginData;
    // When the send is refused the request is still ours and must be released; otherwise the
    // connection has it.
    if (!m_pDSNetwork->SendEx(pLogin))
        pLogin->Release();
    else
        LoginLog().Log(CDebugger::LEVEL_INFO, "CMainFrame: data-server login sent\r\n");
    return 0;
}

LRESULT CMainFrame::OnWqLoginError(WPARAM, LPARAM)
{
    // The link, the speed test and both timers are stopped before the notice is shown, because its
    // message loop would go on delivering their events and could reconnect behind it.
    if (m_pDSNetwork)
    {
        DropValueDataNetwork();
        m_pDSNetwork->Close();
    }
    StopSpeedTest();
    KillTimer(RECONNECT_TIMER_ID);
    KillTimer(TIMER_ID_RETESTSPEED);
    // The notice runs a message loop in which the frame may be closed and deleted: only its
    // handle, kept before, says whether it is still there.
    const HWND hWnd = m_hWnd;
    ShowDlgTxt("", "认证失败或认证已经过期，请重新登录。", CDlgTxt::TYPE_OK);
    if (!::IsWindow(hWnd))
        return 0;
    // Posted messages arrive in order: the first makes the guest the user, the second opens the
    // login dialog. The rejected user is thus no longer current while the dialog is up.
    PostMessage(kLoginMsgPopupLogin, 1, 0);
    PostMessage(kLoginMsgPopupLogin, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnWQLoginSuccess(WPARAM, LPARAM)
{
    // The link is up, so the 15-second check can rest; a lost link or the next 2030 starts it
    // again.
    KillTimer(RECONNECT_TIMER_ID);
    if (m_pViewStatus)
        m_pViewStatus->SetNetworkState(WQC_STATE_CONNECTED);
    if (m_pDSNetwork == nullptr)
        return 0;
    LoginLog().Log(CDebugger::LEVEL_INFO, "CMainFrame: data-server login succeeded (2027)\r\n");
    m_pDSNetwork->SetLogined(TRUE);
    // Usage statistics: the first login of the run starts the uploader.
    StartUsageStatistics(m_hWnd);
    // Reset only after a complete login, so a server that accepts connections but does not get as
    // far as a login still uses up its tries.
    m_nReconnectCount = 0;

    QueueStaticDownloads();

    // The clock is asked for at once, then every 5 seconds by the timer.
    KillTimer(TIMER_ID_CLOCK);
    SendClockRequest();
    SetTimer(TIMER_ID_CLOCK, 5000, nullptr);

    // The series of the previous login are released before their slots are filled again;
    // overwriting the pointers would lose them. A slot stays null when its goods cannot be had,
    // which ReleaseIndexSeries allows for.
    ReleaseIndexSeries();
    for (size_t i = 0; i < std::size(kIndexSeriesGoods); ++i)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(kIndexSeriesGoods[i], TRUE);
        m_pIndexSeries[i] = pGoods ? pGoods->GetData(DATA_TYPE_DAY_BARS, 1, 2, 1) : nullptr;
        if (m_pIndexSeries[i])
            m_pIndexSeries[i]->Request();
    }

    CTingPaiManager::GetInstance().RequestData();
    if (const auto& request = GetShellSeams().screening.requestDistribution)
        request();

    // The automatic update check; the connection owns it.
    m_pDSNetwork->Send(new CDS_CheckUpdateData);

    const CUser& user = CUser::GetInstance();
    CXPageController* pController = GetPageController();
    // On a reconnection of the same user the pages are left alone. For another user they are told
    // of the change before AfterLogin reaches them.
    if (pController && user.GetUserName() != user.m_strPrevUserName)
        pController->UserChanged();
    // Puts back the network that DropValueDataNetwork took away when the link was lost or closed.
    CValueDataManager::GetInstance().SetNetwork(m_pDSNetwork);
    if (CViewStock* pView = GetViewStock())
        pView->SetNetwork(m_pDSNetwork);
    if (pController)
        pController->AfterLogin(1);
    if (m_pViewStatus)
        m_pViewStatus->OnAfterLogin(1);
    return 0;
}

// Only the low byte of wParam is the reason: 0x0102 gives 2, which shows the notice about another
// computer. Other reasons go to the login without one.
LRESULT CMainFrame::OnKickOut(WPARAM wParam, LPARAM)
{
    LoginLog().Log(CDebugger::LEVEL_WARN, "CMainFrame: kicked out (%u)\r\n",
                   static_cast<unsigned>(wParam & 0xFF));
    // The link is closed and the reconnect timer stopped before the notice, so that the frame does
    // not log in again by itself while the user reads it.
    if (m_pDSNetwork)
        m_pDSNetwork->Close();
    KillTimer(RECONNECT_TIMER_ID);
    DropValueDataNetwork();
    // The notice's message loop may close and delete the frame (see OnWqLoginError).
    const HWND hWnd = m_hWnd;
    if ((wParam & 0xFF) == 2)
        ShowDlgTxt("", "您已经在另一台计算机登录了OrvantaMarlune手，请重新登录！",
                   CDlgTxt::TYPE_OK);
    if (!::IsWindow(hWnd))
        return 0;
    // Dialogs still open are ended first, so that the login dialog does not come up on top of
    // them. The two messages then work as in OnWqLoginError.
    CDialogExt::CancelAllModal();
    PostMessage(kLoginMsgPopupLogin, 1, 0);
    PostMessage(kLoginMsgPopupLogin, 0, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reconnects and timers

void CMainFrame::_StartReconnect()
{
    // Two tries on the same server, then a new choice: the first and second failure post a
    // reconnection, the third sets the count back to 0 and starts a speed test, so the next server
    // gets two tries of its own.
    ++m_nReconnectCount;
    if (m_nReconnectCount <= 2)
    {
        LoginLog().Log(CDebugger::LEVEL_WARN, "CMainFrame: reconnect %d to the data server\r\n",
                       m_nReconnectCount);
        // Only a failed or closed link is opened again; one in another state, such as still
        // connecting, is left to finish, though the try is counted.
        if (m_pDSNetwork && (m_pDSNetwork->GetState() == WQC_STATE_FAILED ||
                             m_pDSNetwork->GetState() == WQC_STATE_IDLE))
            PostMessage(kLoginMsgVexoLoginSuccess, kLoginReconnect, 0);
        return;
    }
    LoginLog().Log(CDebugger::LEVEL_WARN, "CMainFrame: data server gone, new speed test\r\n");
    m_nReconnectCount = 0;
    SetTimer(TIMER_ID_RETESTSPEED, 1000, nullptr);
}

BOOL CMainFrame::IsDSLinkAbandoned() const
{
    // Closed, with no load-balance login under way to open it again and a user to log in: no
    // event will ever come for it, so the 15-second check takes it as failed.
    return m_pDSNetwork != nullptr && m_pDSNetwork->GetState() == WQC_STATE_IDLE &&
           m_pLBNetwork == nullptr && !CUser::GetInstance().GetUserName().IsEmpty();
}

// TRUE means the timer belonged to the login sequence and has been dealt with; FALSE leaves it to
// the caller.
BOOL CMainFrame::OnLoginTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent)
    {
    case TIMER_ID_CLOCK:
        // The timer runs on while the link is down and simply skips its turn, so the requests
        // resume with the next connection.
        if (m_pDSNetwork && m_pDSNetwork->GetState() == WQC_STATE_CONNECTED)
        {
            LoginLog().Log(CDebugger::LEVEL_INFO, "CMainFrame: clock\r\n");
            SendClockRequest();
        }
        return TRUE;
    case RECONNECT_TIMER_ID:
        // While a speed test runs, its result will choose the server, so the old one is not tried
        // meanwhile.
        if (m_pDSNetwork && !IsSpeedTestRunning() &&
            (m_pDSNetwork->GetState() == WQC_STATE_FAILED || IsDSLinkAbandoned()))
            _StartReconnect();
        return TRUE;
    case TIMER_ID_RETESTSPEED:
        // A timer used once: it is killed before its handler runs, so that one set again by the
        // handler stays alive.
        KillTimer(TIMER_ID_RETESTSPEED);
        OnRetestSpeedTimer();
        return TRUE;
    case TIMER_ID_SYNC_CLOCK:
        OnWatchlistSyncTimer();
        return TRUE;
    default:
        return FALSE;
    }
}
