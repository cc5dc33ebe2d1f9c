/*
 * Watches the prices of planned goods and posts a message to the main window when a plan reaches
 * its take-profit, its stop-loss or the end of its period. StartMonitor registers for value
 * changes, requests day bars and starts a timer; until the timer has fired and the price factors
 * are applied, value changes are ignored. After that each change runs CheckPlan, and a hit is
 * stored in m_alarm before the message is posted. The receiver fetches the details with TakeAlarm.
 * There is room for one alarm only, so a later hit replaces an earlier one.
 */
#include "trade/TradePlanAlarm.h"

#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/win/user/WinUser.h"
#include "shell/app/ShellSeams.h"
#include "trade/dialogs/TradePlanAlarmDlg.h"

#include <algorithm>

namespace
{
// The alarm dialog's title: while one is open no further alarm is posted.
constexpr char kAlarmDialogTitle[] = "                ";

// The timer belongs to no window and brings no context, so the call goes through the single
// instance.
void CALLBACK TradePlanCheckTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    CTradePlanAlarmManager::GetInstance()->OnCheckTimer();
}

CGoods* FindPlannedGoods(int nGoodsId)
{
    CGoodsTable* pTable = GetGoodsTable();
    return nGoodsId > 0 && pTable ? pTable->GetGoods(static_cast<DWORD>(nGoodsId), FALSE) : nullptr;
}

// The auction before the open (09:15:00 to 09:25:59) gives prices that are no trades yet.
bool IsOpeningAuction(int nTime)
{
    // The time is a number HHMMSS: 92559 gives hour 9 and minute 25 and is inside, 92600 gives
    // minute 26 and is outside.
    return nTime / 10000 == 9 && nTime / 100 % 100 >= 15 && nTime / 100 % 100 <= 25;
}
} // namespace

CTradePlanAlarmManager* CTradePlanAlarmManager::GetInstance()
{
    static CTradePlanAlarmManager s_alarms;
    return &s_alarms;
}

CTradePlanAlarmManager::~CTradePlanAlarmManager()
{
    if (m_nTimerId != 0)
        ::KillTimer(nullptr, m_nTimerId);
    // Unregistered so that no value change is reported to a destroyed object; GetExisting may give
    // null at exit.
    if (CValueDataManager* pValues = CValueDataManager::GetExisting())
        pValues->RemoveCallback(this);
    // The goods table may be gone at exit: the series go with it.
    m_arrSeries.clear();
}

// Gives the goods' day series, fetching it on first use and keeping it in m_arrSeries until
// ReleaseDaySeries. Null when the goods or a series of the right type is not available.
CNewDayData* CTradePlanAlarmManager::HoldDaySeries(int nGoodsId)
{
    for (const auto& [nId, pSeries] : m_arrSeries)
        if (nId == nGoodsId)
            return pSeries;
    CGoods* pGoods = FindPlannedGoods(nGoodsId);
    if (pGoods == nullptr)
        return nullptr;
    CData* pData = pGoods->GetData(4, 1, 2, 1);
    auto* pDays = dynamic_cast<CNewDayData*>(pData);
    if (pDays == nullptr)
    {
        // A series of another type is not kept, so its reference is given back at once.
        if (pData != nullptr)
            pData->Release();
        return nullptr;
    }
    m_arrSeries.emplace_back(nGoodsId, pDays);
    return pDays;
}

void CTradePlanAlarmManager::ReleaseDaySeries(int nGoodsId)
{
    for (auto it = m_arrSeries.begin(); it != m_arrSeries.end(); ++it)
        if (it->first == nGoodsId)
        {
            // The pointer is saved first because erase ends the iterator; the entry is gone from
            // the list before the series is released.
            CNewDayData* pDays = it->second;
            m_arrSeries.erase(it);
            pDays->CancelAndRelease();
            return;
        }
}

void CTradePlanAlarmManager::StartMonitor()
{
    for (const CTradePlanData& plan : m_arrPlans)
    {
        CValueDataManager::GetInstance().AddCallback(static_cast<DWORD>(plan.m_nGoodsId), this);
        if (CNewDayData* pDays = HoldDaySeries(plan.m_nGoodsId))
            pDays->RequestFrom(-200, TRUE);
    }
    // A repeated start replaces the waiting timer, so one check follows, kCheckDelayMs after the
    // last start.
    if (m_nTimerId != 0)
        ::KillTimer(nullptr, m_nTimerId);
    m_nTimerId = ::SetTimer(nullptr, 0, kCheckDelayMs, TradePlanCheckTimerProc);
}

void CTradePlanAlarmManager::OnCheckTimer()
{
    // SetTimer repeats by itself; killing it at the first tick makes this a single delayed check.
    if (m_nTimerId != 0)
        ::KillTimer(nullptr, m_nTimerId);
    m_nTimerId = 0;
    // The factors come before m_bReady, so no value change is compared with limits that are still
    // to be adjusted.
    for (CTradePlanData& plan : m_arrPlans)
        if (plan.ComputeFactor())
            plan.ApplyFactor();
    m_bReady = TRUE;
    // A check may change the list (through the main window): walk a copy of the goods.
    std::vector<int> arrGoods;
    for (const CTradePlanData& plan : m_arrPlans)
        arrGoods.push_back(plan.m_nGoodsId);
    for (int nGoodsId : arrGoods)
        OnValueDataChanged(static_cast<DWORD>(nGoodsId));
}

// Returns 0 for take-profit, 1 for stop-loss, 2 for the period being over and -1 for none. The day
// bars from the plan's start date are searched first, and the first bar that hits decides; only
// without a hit there is the latest price compared.
int CTradePlanAlarmManager::CheckPlan(const CTradePlanData& plan, TradePlanAlarm& alarm)
{
    alarm = TradePlanAlarm();
    alarm.nGoodsId = plan.m_nGoodsId;
    if (CNewDayData* pDays = HoldDaySeries(plan.m_nGoodsId))
    {
        const INT_PTR nBars = pDays->m_arrFDay.GetSize();
        // Stays -1 when no bar has exactly the start date; the bars are then skipped and only the
        // latest price counts.
        INT_PTR nStart = -1;
        for (INT_PTR i = 0; i < nBars && nStart < 0; ++i)
            if (pDays->m_arrFDay[i].m_dwTime == static_cast<DWORD>(plan.m_nStartDate))
                nStart = i;
        int nDays = 0;
        for (INT_PTR i = nStart; nStart >= 0 && i < nBars; ++i, ++nDays)
        {
            const CFDay& bar = pDays->m_arrFDay[i];
            int nKind = -1;
            // The order sets the priority: a bar that touches both limits counts as take-profit,
            // and the period matters only when neither is touched. The start bar is day 0, so a
            // period of 5 ends on the sixth bar.
            if (bar.m_dHigh >= plan.m_dTakeProfit)
                nKind = 0;
            else if (bar.m_dLow <= plan.m_dStopLoss)
                nKind = 1;
            else if (nDays >= plan.m_nPeriod)
                nKind = 2;
            if (nKind < 0)
                continue;
            alarm.nDate = static_cast<int>(bar.m_dwTime);
            alarm.dHigh = bar.m_dHigh;
            alarm.dLow = bar.m_dLow;
            alarm.dOpen = bar.m_dOpen;
            return nKind;
        }
    }
    CGoods* pGoods = FindPlannedGoods(plan.m_nGoodsId);
    if (pGoods == nullptr)
        return -1;
    // Quote values are scaled integers: for ids 4000000 to 4999999 a raw 12340 is 1234.0, for
    // other goods it is 12.34.
    const double dUnit = pGoods->GetID() / 1000000 == 4 ? 10.0 : 1000.0;
    const double dLast = static_cast<double>(pGoods->GetValue(4)) / dUnit;
    // Without a price yet the value 0 would pass as a fallen price and set off the stop-loss.
    if (dLast <= 0)
        return -1;
    int nKind = -1;
    if (dLast >= plan.m_dTakeProfit)
        nKind = 0;
    else if (dLast <= plan.m_dStopLoss)
        nKind = 1;
    else
        return -1;
    alarm.nDate = CSystemInfo::GetInstance().m_nCurDate;
    alarm.dHigh = static_cast<double>(pGoods->GetValue(2)) / dUnit;
    alarm.dLow = static_cast<double>(pGoods->GetValue(3)) / dUnit;
    alarm.dOpen = static_cast<double>(pGoods->GetValue(1)) / dUnit;
    return nKind;
}

void CTradePlanAlarmManager::OnValueDataChanged(DWORD dwGoodsID)
{
    if (!m_bReady || IsOpeningAuction(CSystemInfo::GetInstance().m_nCurTime))
        return;
    const auto it = std::find_if(m_arrPlans.begin(), m_arrPlans.end(),
                                 [&](const CTradePlanData& plan)
                                 { return plan.m_nGoodsId == static_cast<int>(dwGoodsID); });
    if (it == m_arrPlans.end() || !it->m_bActive || FindPlannedGoods(it->m_nGoodsId) == nullptr)
        return;
    TradePlanAlarm alarm;
    const int nKind = CheckPlan(*it, alarm);
    if (nKind < 0)
        return;
    // Stored before the window tests, and a single slot: TakeAlarm compares the goods id because
    // another goods may have replaced it.
    m_alarm = alarm;
    // The user is busy with a plan, or an alarm is already shown: the record waits and the
    // next quote update asks again.
    if (const auto& visible = GetShellSeams().trade.isPlanDialogVisible)
        if (visible())
            return;
    if (GetMainFrameHwnd() == nullptr)
        return;
    // A title alone does not identify the window, so it must also be a CTradePlanAlarmDlg among
    // this program's own windows.
    if (const HWND hOpen = ::FindWindow(nullptr, kAlarmDialogTitle);
        hOpen != nullptr && dynamic_cast<CTradePlanAlarmDlg*>(CWnd::FromHandlePermanent(hOpen)))
        return;
    // Posted, not sent, so the quote update does not wait for the dialog. The message carries only
    // the kind and the goods id; the prices stay in m_alarm.
    PostToMainFrame(kAlarmMessage, static_cast<WPARAM>(nKind), static_cast<LPARAM>(dwGoodsID));
}

void CTradePlanAlarmManager::AddPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId == 0)
        return;
    // The list stays sorted by goods id with one plan per goods, so a second plan for a goods
    // replaces the first.
    auto it = std::lower_bound(m_arrPlans.begin(), m_arrPlans.end(), plan.m_nGoodsId,
                               [](const CTradePlanData& kept, int nGoodsId)
                               { return kept.m_nGoodsId < nGoodsId; });
    if (it != m_arrPlans.end() && it->m_nGoodsId == plan.m_nGoodsId)
        *it = plan;
    else
        m_arrPlans.insert(it, plan);
    CValueDataManager::GetInstance().AddCallback(static_cast<DWORD>(plan.m_nGoodsId), this);
}

void CTradePlanAlarmManager::RemovePlan(int nGoodsId)
{
    const auto it =
        std::find_if(m_arrPlans.begin(), m_arrPlans.end(),
                     [&](const CTradePlanData& plan) { return plan.m_nGoodsId == nGoodsId; });
    if (it == m_arrPlans.end())
        return;
    m_arrPlans.erase(it);
    // The bars are dropped with the plan; a value change still arriving for the goods ends at the
    // lookup in OnValueDataChanged.
    ReleaseDaySeries(nGoodsId);
}

void CTradePlanAlarmManager::RemovePlans()
{
    while (!m_arrPlans.empty())
        RemovePlan(m_arrPlans.back().m_nGoodsId);
    // CheckPlan can hold a series for a plan that is not in the list, so leftovers are released
    // separately.
    while (!m_arrSeries.empty())
        ReleaseDaySeries(m_arrSeries.back().first);
}

void CTradePlanAlarmManager::Reset()
{
    // Value changes are ignored from here until OnCheckTimer sets the flag again.
    m_bReady = FALSE;
    m_alarm = TradePlanAlarm();
    RemovePlans();
}

BOOL CTradePlanAlarmManager::TakeAlarm(int nGoodsId, CTradePlanData& plan, TradePlanAlarm& alarm)
{
    if (nGoodsId == 0 || m_alarm.nGoodsId != nGoodsId)
        return FALSE;
    const auto it =
        std::find_if(m_arrPlans.begin(), m_arrPlans.end(),
                     [&](const CTradePlanData& kept) { return kept.m_nGoodsId == nGoodsId; });
    if (it == m_arrPlans.end())
        return FALSE;
    plan = *it;
    alarm = m_alarm;
    // An alarm is handed out once; a second call for the same goods gives FALSE until a new hit is
    // stored.
    m_alarm = TradePlanAlarm();
    return TRUE;
}
