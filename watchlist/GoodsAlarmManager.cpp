/*
 * Turns live values into fired alarms. The timer set by ArmCheckTimer ends in SetActive(1), which
 * sends each goods with a record through OnValueDataChanged; later value changes enter at the same
 * method. From there CheckGoods compares the values with the record's limits and RaiseAlarm
 * decides whether the alarm is new, stores it and tells the main window. While m_nActive is 0,
 * value changes are ignored.
 */
#include "watchlist/GoodsAlarmManager.h"

#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Fields.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/WinUser.h"
#include "watchlist/DataZiXuanGuAlarm.h"

#include <algorithm>

namespace
{
// The manager whose check timer is pending; emptied when it goes, so a timer that fires after
// the manager's destruction at exit does nothing.
GoodsAlarmManager* g_pArmedAlarmManager = nullptr;
} // namespace

GoodsAlarmManager& GoodsAlarmManager::GetInstance()
{
    static GoodsAlarmManager s_manager;
    return s_manager;
}

GoodsAlarmManager::GoodsAlarmManager() = default;

GoodsAlarmManager::~GoodsAlarmManager()
{
    // KillTimer does not take back a WM_TIMER already in the queue, so the pointer is emptied as
    // well; AlarmCheckTimerProc tests it before touching a manager.
    KillCheckTimer();
    if (g_pArmedAlarmManager == this)
        g_pArmedAlarmManager = nullptr;
}

void GoodsAlarmManager::KillCheckTimer()
{
    if (m_nTimerId != 0)
        KillTimer(nullptr, m_nTimerId);
    m_nTimerId = 0;
}

void GoodsAlarmManager::ArmCheckTimer()
{
    // Without a window SetTimer ignores the id passed and makes a new timer on each call, so the
    // old one has to go first for the wait to start afresh.
    KillCheckTimer();
    m_nTimerId = SetTimer(nullptr, 0, CHECK_DELAY_MS, AlarmCheckTimerProc);
    g_pArmedAlarmManager = this;
}

void CALLBACK GoodsAlarmManager::AlarmCheckTimerProc(HWND /*hWnd*/, UINT /*nMsg*/,
                                                     UINT_PTR nIdEvent, DWORD /*dwTime*/)
{
    GoodsAlarmManager* pManager = g_pArmedAlarmManager;
    // A tick from a replaced timer carries an id other than m_nTimerId; it ends that timer only
    // and does not switch checking on early.
    if (pManager == nullptr || pManager->m_nTimerId != nIdEvent)
    {
        KillTimer(nullptr, nIdEvent);
        return;
    }
    // Windows timers repeat until killed; this makes the wait a single one.
    pManager->KillCheckTimer();
    pManager->SetActive(1);
}

void GoodsAlarmManager::SetActive(int nActive)
{
    // Set before the loop below, because OnValueDataChanged returns at once while the flag is 0.
    m_nActive = nActive;
    if (nActive == 0)
    {
        ClearTriggered();
        PostToMainFrame(WM_GOODS_ALARM, 0, 0);
        return;
    }
    // The copied records supply only the goods ids; OnValueDataChanged looks each record up again.
    std::vector<CZXGAlarm> arrAlarms;
    CopyAlarms(arrAlarms);
    for (const CZXGAlarm& alarm : arrAlarms)
        OnValueDataChanged(alarm.m_dwGoodsID);
}

void GoodsAlarmManager::OnValueDataChanged(DWORD dwGoodsID)
{
    if (m_nActive == 0)
        return;
    CZXGAlarm alarm;
    // The id is the key by which GetAlarm finds the record to fill in; a goods without one is left
    // alone.
    alarm.m_dwGoodsID = dwGoodsID;
    if (!GetAlarm(alarm, TRUE))
        return;
    CheckGoods(alarm);
}

void GoodsAlarmManager::CheckGoods(const CZXGAlarm& alarm)
{
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pGoods = pTable ? pTable->GetGoods(alarm.m_dwGoodsID, FALSE) : nullptr;
    if (pGoods == nullptr)
        return;
    if (alarm.m_bChange)
    {
        // The field is in hundredths of a percent: 512 is 5.12 and passes a limit of 5, as does
        // -512 on the way down. Exactly 5.00 does not fire. The limit, not the change, goes into
        // the text, which reads the same for a rise and a fall.
        const double dChange = static_cast<double>(pGoods->GetValue(FIELD_CHANGEPCT)) / 100.0;
        const double dLimit = alarm.m_fChange;
        if ((dChange > 0 && dChange > dLimit) || (dChange < 0 && dChange < -dLimit))
            RaiseAlarm(1, pGoods, dLimit);
    }
    if (alarm.m_bPriceUp || alarm.m_bPriceDown)
    {
        // Prices come in thousandths, so 12340 is 12.34. The upper limit is tested first and at
        // most one of the two alarms is raised per check. A price of 0 would pass the test for a
        // fall, but RaiseAlarm turns it away.
        const double dPrice = static_cast<UINT32>(pGoods->GetValue(4)) / 1000.0;
        if (alarm.m_bPriceUp && dPrice > static_cast<double>(alarm.m_fPriceUp))
            RaiseAlarm(2, pGoods, dPrice);
        else if (alarm.m_bPriceDown && dPrice < static_cast<double>(alarm.m_fPriceDown))
            RaiseAlarm(3, pGoods, dPrice);
    }
    if (alarm.m_bTurnover)
    {
        const double dTurnover = static_cast<double>(pGoods->GetValue(FIELD_TURNOVER)) / 100.0;
        if (dTurnover > static_cast<double>(alarm.m_fTurnover))
            RaiseAlarm(4, pGoods, alarm.m_fTurnover);
    }
}

// The value is used by types 1 to 4 only. RaiseAlarm takes an empty text as a sign of an unknown
// type and drops the alarm.
CString GoodsAlarmManager::FormatAlarmText(int nType, double dValue)
{
    CString strText;
    switch (nType)
    {
    case 1:
        strText.Format("涨跌幅超过 %.02f%%", dValue);
        break;
    case 2:
        strText.Format("价格上涨达到 %.02f", dValue);
        break;
    case 3:
        strText.Format("价格下跌达到 %.02f", dValue);
        break;
    case 4:
        strText.Format("换手率超过 %.02f%%", dValue);
        break;
    case 5:
        strText = "MACD 金叉";
        break;
    case 6:
        strText = "MACD 死叉";
        break;
    case 7:
        strText = "KDJ 金叉";
        break;
    case 8:
        strText = "KDJ 死叉";
        break;
    default:
        break;
    }
    return strText;
}

bool GoodsAlarmManager::RaiseAlarm(int nType, CGoods* pGoods, double dValue)
{
    if (pGoods == nullptr)
        return false;
    GoodsAlarmItem item;
    item.nGoodsID = static_cast<int>(pGoods->GetID());
    item.nDate = CSystemInfo::GetInstance().m_nValueDate;
    // Cuts off the last two digits, the seconds: 93015 becomes 930.
    item.nTime = static_cast<int>(pGoods->m_dwTime / 100);
    item.strName = pGoods->GetName();
    item.cType = static_cast<BYTE>(nType);
    // No trade yet today: nothing to tell.
    if (item.nTime == 0 || pGoods->GetValue(4) <= 0)
        return false;
    item.strText = FormatAlarmText(nType, dValue);
    if (item.strText.IsEmpty())
        return false;
    // Held from the search to the append, so that no other holder of the lock can add the same
    // alarm in between.
    CMyMutexLock guard(m_listLock);
    // Date, time and text are not compared: once a goods has fired a type, later values raise
    // nothing more until ClearTriggered, and the first entry stays as it was.
    const bool bHeld =
        std::any_of(m_arrTriggered.begin(), m_arrTriggered.end(),
                    [&](const GoodsAlarmItem& held)
                    { return held.cType == item.cType && held.nGoodsID == item.nGoodsID; });
    if (bHeld)
        return false;
    m_arrTriggered.push_back(item);
    PostToMainFrame(WM_GOODS_ALARM, 1, 0);
    return true;
}

int GoodsAlarmManager::CopyTriggered(std::vector<GoodsAlarmItem>& arrOut)
{
    // On 0 arrOut keeps its former content, so the caller must go by the result.
    if (m_arrTriggered.empty())
        return 0;
    CMyMutexLock guard(m_listLock);
    arrOut = m_arrTriggered;
    return 1;
}

int GoodsAlarmManager::GetLastTriggered(GoodsAlarmItem& item)
{
    if (m_arrTriggered.empty())
        return 0;
    CMyMutexLock guard(m_listLock);
    // RaiseAlarm appends at the end, so the last item is the newest.
    item = m_arrTriggered.back();
    return 1;
}

void GoodsAlarmManager::ClearTriggered()
{
    CMyMutexLock guard(m_listLock);
    m_arrTriggered.clear();
}
