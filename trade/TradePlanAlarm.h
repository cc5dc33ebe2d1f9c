#pragma once
// CTradePlanAlarmManager watches every goods whose newest plan runs and tells the main window
// (3462: kind, goods) when a plan's take-profit or stop-loss price is reached or its holding
// period is over: against the goods' day bars since the plan's start day, then against today's
// quote. Checking begins 60 s after the ex-rights data became current (StartMonitor) and then
// follows every quote update of a planned goods. The reached alarm waits as one pending record
// until the main window takes it.
#include "core/quotes/ValueDataManager.h"
#include "trade/TradePlanManager.h"

#include <vector>

class CNewDayData;

// The pending alarm: the goods and the day on which the target was reached, with that day's
// high, low and open.
struct TradePlanAlarm
{
    int nGoodsId = 0;
    int nDate = 0; // yyyymmdd
    double dHigh = 0;
    double dLow = 0;
    double dOpen = 0;
};

class CTradePlanAlarmManager : public IValueDataCallback
{
public:
    static constexpr int kMaxGoods = 12;
    static constexpr unsigned kCheckDelayMs = 60000;
    // The message to the main window.
    static constexpr unsigned kAlarmMessage = 3462;

    static CTradePlanAlarmManager* GetInstance();
    ~CTradePlanAlarmManager() override;

    // Every planned goods registered for quote updates and its day series asked for its last
    // 200 bars; then the one-shot check timer armed (a pending one replaced).
    void StartMonitor();
    // The timer's work: factors computed anew, checks allowed, every plan checked once.
    void OnCheckTimer();
    // The check of the goods' plan (see the header's comment).
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // The plan replaces its goods' plan or is put in goods order; the goods is registered for
    // quote updates.
    void AddPlan(const CTradePlanData& plan);
    // The goods' plan leaves the list, and its day series is given back.
    void RemovePlan(int nGoodsId);
    // Every plan leaves the list (and the series go back).
    void RemovePlans();
    // A new user: no checks until the next StartMonitor has fired, no plans and no pending
    // alarm.
    void Reset();
    // When the pending alarm is the goods' and the goods has a plan: both copied out, the
    // pending record cleared, TRUE.
    BOOL TakeAlarm(int nGoodsId, CTradePlanData& plan, TradePlanAlarm& alarm);

    // The goods with a running plan (12 at most are allowed plans).
    int GetGoodsCount() const { return static_cast<int>(m_arrPlans.size()); }
    const std::vector<CTradePlanData>& GetPlans() const { return m_arrPlans; }
    const TradePlanAlarm& GetPendingAlarm() const { return m_alarm; }
    BOOL IsReady() const { return m_bReady; }
    UINT_PTR GetTimerId() const { return m_nTimerId; }

private:
    CTradePlanAlarmManager() = default;
    // The goods' day series as the charts keep it, held until the plan leaves the list.
    CNewDayData* HoldDaySeries(int nGoodsId);
    void ReleaseDaySeries(int nGoodsId);
    // The kind reached (0 take-profit, 1 stop-loss, 2 holding period) and its record; -1 none.
    int CheckPlan(const CTradePlanData& plan, TradePlanAlarm& alarm);

    UINT_PTR m_nTimerId = 0;
    std::vector<CTradePlanData> m_arrPlans; // ascending goods id, one per goods
    TradePlanAlarm m_alarm;
    BOOL m_bReady = FALSE;
    // The day series held, by goods.
    std::vector<std::pair<int, CNewDayData*>> m_arrSeries;
};
