// The main window's part of the speed test: starting a pass, choosing the server from its
// results, and the report when no server answered. The chosen server goes on with message
// 1912 (the load-balance login).
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/net/ServerListManager.h"
#include "shell/settings/DlgSetting.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/UAClient.h"
#include "ui/dialogs/DlgTxt.h"

namespace
{

enum : UINT
{
    kSpeedTestMsgBeginGetDSAddr = 1912,
    kSpeedTestTimerReconnect = 1000,
    kSpeedTestTimerRetest = 1100,
    kSpeedTestReconnectPeriod = 15000,
    kSpeedTestRetestPeriod = 1000,
};

// Answers after which the pass need not wait for the slower servers.
constexpr int kSpeedTestEnoughAnswers = 5;

} // namespace

void CMainFrame::OnRetestSpeedTimer()
{
    INetwork* pDS = *GetDSNetworkSlot();
    if (pDS != nullptr)
    {
        const int nState = pDS->GetState();
        if (nState != WQC_STATE_IDLE && nState != WQC_STATE_FAILED)
            return;
    }
    _TestSpeed();
}

void CMainFrame::_TestSpeed()
{
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    if (manager.IsRunning())
        return;
    m_nFastServerId = 0;
    m_nSpeedTestAnswers = 0;
    std::vector<ServerIPAddress*> servers;
    CServerListManager::GetInstance().GetAllServers(servers);
    manager.AddListener(this);
    manager.Start(servers);
}

void CMainFrame::OnSpeedTestComplete(SpeedTestResult* pResult)
{
    if (m_nFastServerId != 0 || pResult == nullptr ||
        pResult->m_nState != SpeedTestResult::STATE_ANSWERED)
        return;
    CDebugger& log = CDebugger::GetInstance();
    if (++m_nSpeedTestAnswers < kSpeedTestEnoughAnswers)
    {
        log.Log(CDebugger::LEVEL_INFO, "CMainFrame: speed test answer %d: server %d, %d ms\r\n",
                m_nSpeedTestAnswers, int(pResult->m_nServerId), pResult->m_nElapse);
        return;
    }
    m_nSpeedTestAnswers = 0;
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    m_nFastServerId = manager.GetBestServer();
    log.Log(CDebugger::LEVEL_INFO, "CMainFrame: speed test chose server %d\r\n", m_nFastServerId);
    PostMessage(kSpeedTestMsgBeginGetDSAddr, 0, 0);
    manager.RemoveListener(this);
    manager.Stop();
}

void CMainFrame::OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>& entries)
{
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    manager.RemoveListener(this);
    bool bAnswered = false;
    for (const SpeedTestEntry* pEntry : entries)
        bAnswered = bAnswered || pEntry->m_pResult->m_nState == SpeedTestResult::STATE_ANSWERED;
    CDebugger& log = CDebugger::GetInstance();
    if (bAnswered)
    {
        if (m_nFastServerId == 0)
        {
            m_nFastServerId = manager.GetBestServer();
            log.Log(CDebugger::LEVEL_INFO, "CMainFrame: speed test chose server %d\r\n",
                    m_nFastServerId);
            PostMessage(kSpeedTestMsgBeginGetDSAddr, 0, 0);
        }
        return;
    }
    if (CUser::GetInstance().GetUserName().IsEmpty())
        return;
    log.Log(CDebugger::LEVEL_WARN, "CMainFrame: no server answered the speed test\r\n");
    KillTimer(kSpeedTestTimerReconnect);
    // A minimised window keeps trying without a word: the report waits for a pass that fails
    // while the user can see it.
    if (IsIconic())
    {
        SetTimer(kSpeedTestTimerRetest, kSpeedTestRetestPeriod, nullptr);
        SetTimer(kSpeedTestTimerReconnect, kSpeedTestReconnectPeriod, nullptr);
        return;
    }
    // The notice and the settings run message loops that may close and delete the frame.
    const HWND hWnd = m_hWnd;
    ShowDlgTxt("", "连接服务器失败，请检查您的网络是否通畅。", CDlgTxt::TYPE_OK);
    if (!::IsWindow(hWnd))
        return;
    if (!CDlgSetting::IsOpen())
    {
        CDlgSetting dlg(this);
        dlg.m_nFirstTab = CDlgSetting::TAB_NETWORK;
        const INT_PTR nResult = dlg.DoModal();
        if (!::IsWindow(hWnd))
            return;
        // A confirmed change of the network settings asks for the reconnection itself.
        if (!(nResult == IDOK && dlg.IsNetworkChanged()))
            SetTimer(kSpeedTestTimerRetest, kSpeedTestRetestPeriod, nullptr);
    }
    SetTimer(kSpeedTestTimerReconnect, kSpeedTestReconnectPeriod, nullptr);
}

void CMainFrame::CountKeyboardGoodsPick(DWORD dwGoodsId)
{
    uadata::CUAData data;
    ua::CUAClient::GetInstance().Send(
        data.Format(uadata::UA_KEYBOARD_GOODS, static_cast<int>(dwGoodsId)));
}
