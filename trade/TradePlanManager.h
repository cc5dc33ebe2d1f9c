#pragma once
// The trade plans: the plan record with its JSON text, its ex-rights factor and its price
// texts; the manager through which windows read and change the stored plans of one goods at a
// time and which holds the plan being made on the chart (trade/dialogs/TradePlanDlg.h makes it).
// The synced store (CDataTradePlan) keeps the plans; the alarm (trade/TradePlanAlarm.h) watches the
// running ones.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <json/value.h>

#include <vector>

class CTradePlanData
{
public:
    CTradePlanData() = default;
    CTradePlanData(const CTradePlanData&) = default;
    CTradePlanData& operator=(const CTradePlanData&) = default;
    virtual ~CTradePlanData() = default;

    // Reads one plan item: 0 (record unchanged) for a version below 2; a missing member or one of
    // another JSON type reads 0, a price member takes any JSON number. Then the factor is
    // computed when still pending, and the adjusted prices are the stored ones times it.
    virtual BOOL ReadJson(const Json::Value& item);
    // The item's members without braces, the stored prices with three decimals; the texts
    // escaped as JSON wants.
    virtual BOOL WriteJson(CString& strOut) const;

    // Ids, dates, prices and texts 0 or empty; end type -1; factor 1 and still to be computed.
    void Reset() { *this = CTradePlanData(); }
    // The given adjusted prices and values; the factor is computed when still pending and the
    // stored prices are the adjusted ones over it. The end price is left as it was.
    void SetValues(int nGoodsId, const CString& strPt, const CString& strNote, int bActive,
                   double dStartPrice, double dTakeProfit, double dStopLoss, int nStartDate,
                   int nPeriod);
    // While pending: the adjusted open of the start day's bar over its raw open, from the goods'
    // day series (ex-rights mode 2). It stays pending without that bar or with a raw open of
    // 0.01 or less. TRUE when the factor is known.
    BOOL ComputeFactor();
    // The adjusted prices anew from the stored ones and the factor.
    void ApplyFactor();
    // Goods, start date, start and stop-loss prices, period and both texts equal.
    bool IsSamePlan(const CTradePlanData& other) const;

    // "%.1f" for market 4, "%.3f" for goods priced in three decimals, else "%.2f".
    static CString GetPriceFormat(int nGoodsId);
    CString GetStartPriceText() const { return PriceText(m_dStartPrice); }
    CString GetTakeProfitText() const { return PriceText(m_dTakeProfit); }
    CString GetStopLossText() const { return PriceText(m_dStopLoss); }
    CString GetEndPriceText() const { return PriceText(m_dEndPrice); }

    int m_nGoodsId = 0;
    int m_nStartDate = 0; // yyyymmdd
    // Adjusted to the chart's ex-rights mode 2 series.
    double m_dStartPrice = 0;
    double m_dTakeProfit = 0;
    double m_dStopLoss = 0;
    int m_nPeriod = 0; // holding days
    CString m_strPt;
    CString m_strNote;
    int m_bActive = 0;
    double m_dEndPrice = 0;
    signed char m_cDone = 0; // 1 carried out, -1 (255 as a byte) abandoned
    int m_nEndType = -1;     // -1 running, 0 take-profit, 1 stop-loss, 2 holding period over
    int m_nEndDate = 0;
    // As stored, on the start day's basis.
    double m_dRawStartPrice = 0;
    double m_dRawTakeProfit = 0;
    double m_dRawStopLoss = 0;
    double m_dRawEndPrice = 0;
    double m_dFactor = 1.0;
    int m_bFactorPending = 1;

private:
    CString PriceText(double dPrice) const;
};

// The plans of one goods at a time, loaded from the synced store on demand and written back
// after every change. Every change first makes the plan's goods the current one, so a list is
// never written under another goods. Without a store the list is kept in memory only.
class CTradePlanManager
{
public:
    virtual ~CTradePlanManager() = default;
    static CTradePlanManager* GetInstance();

    // The goods' plans from the store, oldest first; the goods becomes the current one. TRUE
    // without a store (and an empty list).
    BOOL LoadPlans(int nGoodsId);
    // The current list as the goods' record; FALSE without a store.
    BOOL SavePlans(int nGoodsId);
    int GetGoodsId() const { return m_nGoodsId; }
    int GetPlanCount() const { return static_cast<int>(m_arrPlans.size()); }
    // A copy of the goods' plan at the index (the goods' plans loaded first when another goods
    // is current); a reset plan outside the list.
    CTradePlanData GetPlan(int nGoodsId, int nIndex);
    // 1 and a copy when the goods' newest plan is active, else 0.
    int GetActivePlan(int nGoodsId, CTradePlanData& plan);

    // A plan of goods 0 is not kept. Each returns whether the goods' record was written.
    BOOL AddPlan(const CTradePlanData& plan);
    // Every plan that IsSamePlan as the given one ends: inactive, with how, why, when and at
    // what (adjusted) price. The list is written back also when none matched.
    BOOL EndPlan(int nDone, int nEndType, int nEndDate, const CTradePlanData& plan,
                 double dEndPrice);
    // The first plan that IsSamePlan as the given one goes.
    BOOL RemovePlan(const CTradePlanData& plan);
    // Forgets the list held (nothing is written): the next request loads again.
    void RemovePlans();

    // The plan being made on the chart: a copy; a plan of goods 0 is ignored.
    void SetDraftPlan(const CTradePlanData& plan);
    void ClearDraftPlan() { m_draftPlan.Reset(); }
    const CTradePlanData& GetDraftPlan() const { return m_draftPlan; }

private:
    // The plan's goods made current before its list is changed.
    void MakeCurrent(int nGoodsId);

    std::vector<CTradePlanData> m_arrPlans;
    int m_nGoodsId = 0;
    CTradePlanData m_draftPlan;
};

// The alarm manager comes with the plans: its callers reach it through this header.
#include "trade/TradePlanAlarm.h"
