#pragma once
// The least of the trade plans that a chart's price range reads: each goods' saved active plan
// and the plan the user is making on the chart, with their take-profit and stop-loss prices
// (already adjusted by the plan's ex-rights factor). The plan store with its files, alarms and
// dialogs replaces this surface when it comes.
#include "platform/win/WinDef.h"

#include <map>

class CTradePlanData
{
public:
    virtual ~CTradePlanData() = default;
    // Ids, dates and prices 0, end type -1, ex-rights factor 1.
    void Reset() { *this = CTradePlanData(); }

    DWORD m_dwGoodsID = 0;
    int m_nStartDate = 0;
    int m_nHoldDays = 0;
    int m_bActive = 0;
    int m_nEndType = -1;
    double m_dFactor = 1.0;
    double m_dStartPrice = 0;
    double m_dTakeProfit = 0;
    double m_dStopLoss = 0;
};

class CTradePlanManager
{
public:
    static CTradePlanManager* GetInstance();

    // 1 and a copy when the goods has an active saved plan, else 0.
    int GetActivePlan(DWORD dwGoodsID, CTradePlanData& plan) const;
    // Keeps a saved plan of its goods (the plan store's loading does this).
    void SetPlan(const CTradePlanData& plan);
    void RemovePlans();
    // The plan being made on the chart: a copy; a plan of goods 0 is ignored.
    void SetDraftPlan(const CTradePlanData& plan);
    void ClearDraftPlan() { m_draft.Reset(); }
    const CTradePlanData& GetDraftPlan() const { return m_draft; }

private:
    std::map<DWORD, CTradePlanData> m_plans;
    CTradePlanData m_draft;
};
