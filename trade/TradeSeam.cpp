/*
 * Connects the trade code with the shell by filling the shell's trade seams with lambdas. An alarm
 * enters through one of them and reaches HandleTradePlanAlarm. There the pending record is taken,
 * the main window restored, the chart page requested and the alarm dialog run, in this order.
 */
#include "trade/TradeSeam.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqframe/Page.h"
#include "shell/app/ShellMessages.h"
#include "platform/win/user/WinUser.h"
#include "shell/app/ShellSeams.h"
#include "trade/TradePlanAlarm.h"
#include "trade/brokers/BrokerSeam.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanAlarmDlg.h"
#include "trade/dialogs/TradePlanDlg.h"

BOOL HandleTradePlanAlarm(int nKind, DWORD dwGoodsID)
{
    CTradePlanData plan;
    TradePlanAlarm alarm;
    // Taking the alarm clears the pending record, so a repeated message for it ends here and opens
    // no second dialog.
    if (!CTradePlanAlarmManager::GetInstance()->TakeAlarm(static_cast<int>(dwGoodsID), plan, alarm))
        return FALSE;
    CDebugger::GetInstance().Log(
        CDebugger::LEVEL_INFO, "trade plan alarm %d of %u on %d (high %.3f, low %.3f)\r\n", nKind,
        static_cast<unsigned>(dwGoodsID), alarm.nDate, alarm.dHigh, alarm.dLow);
    HWND hMain = GetMainFrameHwnd();
    if (hMain != nullptr && ::IsIconic(hMain))
        ::ShowWindow(hMain, SW_RESTORE);
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_bShowTradePlan = 1;
    info.SaveChartFlags();
    // The posted message carries this pointer, so the map must outlive the function. It is deleted
    // here only when posting fails and nobody will receive it.
    auto* pParams = new PageParamMap;
    (*pParams)["goodsid"].Format("%u", static_cast<unsigned>(dwGoodsID));
    (*pParams)["KLineFromTradePlan"] = "1";
    if (!PostToMainFrame(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                         reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
    RunTradePlanAlarmDialog(nKind, plan, alarm);
    return TRUE;
}

void RegisterTradeLibrary()
{
    ShellSeams::Trade& seams = GetShellSeams().trade;
    seams.isPlanDialogVisible = [] { return CTradePlanDlg::GetInstance()->IsShownWindow(); };
    seams.startPlanMonitor = []() { CTradePlanAlarmManager::GetInstance()->StartMonitor(); };
    seams.resetPlanMonitor = []()
    {
        CTradePlanAlarmManager::GetInstance()->Reset();
        // The next user's plans are read from that user's store.
        CTradePlanManager::GetInstance()->RemovePlans();
    };
    // The seam expects no result, so the BOOL is dropped.
    seams.onPlanAlarm = [](int nKind, DWORD dwGoodsID) { HandleTradePlanAlarm(nKind, dwGoodsID); };
    RegisterBrokerSeams();
}
