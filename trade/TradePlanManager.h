#pragma once
// The trade plans the charts use: the plan record with its JSON text and price texts, the
// manager that holds the plans of every goods and of one goods at a time and the plan being made
// on the chart, the alarm manager's count of planned goods and the make-a-plan dialog's part
// that the chart page and the plan mark call. The synced plan store (CDataTradePlan) fills the
// manager's store; the alarms and the dialog's window replace the rest when they come.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <json/value.h>

#include <map>
#include <vector>

class CPage;

class CTradePlanData
{
public:
    CTradePlanData() = default;
    CTradePlanData(const CTradePlanData&) = default;
    CTradePlanData& operator=(const CTradePlanData&) = default;
    virtual ~CTradePlanData() = default;

    // Reads one plan item: 0 (record unchanged) for a version below 2; a missing member or one of
    // another JSON type reads 0 (a price written without a fraction too). The adjusted prices are
    // the stored ones times the factor.
    virtual BOOL ReadJson(const Json::Value& item);
    // The item's members without braces, the stored prices with three decimals; the texts
    // escaped as JSON wants.
    virtual BOOL WriteJson(CString& strOut) const;

    // Ids, dates, prices and texts 0 or empty; end type -1; factor 1 and still to be computed.
    void Reset() { *this = CTradePlanData(); }
    // The given adjusted prices and values; the stored prices are the adjusted ones over the
    // factor. The end price is left as it was.
    void SetValues(int nGoodsId, const CString& strPt, const CString& strNote, int bActive,
                   double dStartPrice, double dTakeProfit, double dStopLoss, int nStartDate,
                   int nPeriod);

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

class CTradePlanManager
{
public:
    virtual ~CTradePlanManager() = default;
    static CTradePlanManager* GetInstance();

    // The goods' plans from the store, oldest first; the goods becomes the current one.
    BOOL LoadPlans(int nGoodsId);
    int GetGoodsId() const { return m_nGoodsId; }
    int GetPlanCount() const { return static_cast<int>(m_arrPlans.size()); }
    // A copy of the goods' plan at the index (the goods' plans loaded first when another goods
    // is current); a reset plan outside the list.
    CTradePlanData GetPlan(int nGoodsId, int nIndex);
    // 1 and a copy when the goods' newest plan is active, else 0.
    int GetActivePlan(int nGoodsId, CTradePlanData& plan);

    // The store: the plans kept for each goods (the synced store fills it when it comes).
    // AddPlan appends one; SetPlan makes the plan its goods' only one. A plan of goods 0 is not
    // kept. The current list follows a change of its goods.
    void AddPlan(const CTradePlanData& plan);
    void SetPlan(const CTradePlanData& plan);
    void RemovePlans();
    const std::map<int, std::vector<CTradePlanData>>& GetStore() const { return m_store; }

    // The plan being made on the chart: a copy; a plan of goods 0 is ignored.
    void SetDraftPlan(const CTradePlanData& plan);
    void ClearDraftPlan() { m_draftPlan.Reset(); }
    const CTradePlanData& GetDraftPlan() const { return m_draftPlan; }

private:
    std::vector<CTradePlanData> m_arrPlans;
    int m_nGoodsId = 0;
    CTradePlanData m_draftPlan;
    std::map<int, std::vector<CTradePlanData>> m_store;
};

class CTradePlanAlarmManager
{
public:
    static constexpr int kMaxGoods = 12;
    static CTradePlanAlarmManager* GetInstance();
    // The goods whose newest stored plan is active (12 at most are allowed plans).
    int GetGoodsCount() const;
};

class CTradePlanDlg
{
public:
    static CTradePlanDlg* GetInstance();

    // A new goods: its id kept (nothing for the same goods).
    void SetGoodsId(int nGoodsId);
    int GetGoodsId() const { return m_nGoodsId; }
    // Turns "showtradeplan" on and proposes a plan from the goods' last day bar: its close as
    // the start, 1.2 and 0.95 of it as take-profit and stop-loss, 20 days.
    void ResetNewPlan();
    // The draft plan {goods, active, prices, date, 20 days} stored in the manager; nothing for a
    // date that is no calendar date.
    void FillNewPlan(int nDate, double dStart, double dTakeProfit, double dStopLoss);
    // The chart reshaped the plan being made: the fields follow it when it belongs to this
    // goods. With bApply the take-profit and stop-loss are brought back into their limits
    // (1.2 and 0.95 of the start when too close, 2 and 0.8 of it when too far) and the result
    // becomes the draft.
    void UpdateFromDraftPlan(BOOL bApply);
    // The plan the fields show.
    const CTradePlanData& GetShownPlan() const { return m_shown; }
    // The flag of the last UpdateFromDraftPlan (-1 before the first).
    int m_nLastApply = -1;

    CPage* m_pOwnerPage = nullptr;

private:
    int m_nGoodsId = 0;
    CTradePlanData m_shown;
};

class CWnd;

// Shows one plan: its start day, prices, holding days and note, in a box the user closes.
class CTradePlanShowDlg
{
public:
    explicit CTradePlanShowDlg(CWnd* pParent) : m_pParent(pParent) {}
    void SetPlan(const CTradePlanData& plan) { m_plan = plan; }
    const CTradePlanData& GetPlan() const { return m_plan; }
    // The plan's text as the box shows it.
    CString GetText() const;
    INT_PTR DoModal();

private:
    CWnd* m_pParent;
    CTradePlanData m_plan;
};
