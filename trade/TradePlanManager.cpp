#include "trade/TradePlanManager.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "ui/dialogs/DlgTxt.h"

#include <algorithm>

namespace tradeplanmanager
{

// A member read strictly by its JSON kind: anything else (or nothing) gives 0.
int ReadInt(const Json::Value& item, const char* pszName)
{
    const Json::Value& v = item[pszName];
    return v.type() == Json::intValue && v.isInt() ? v.asInt() : 0;
}

double ReadReal(const Json::Value& item, const char* pszName)
{
    const Json::Value& v = item[pszName];
    return v.type() == Json::realValue ? v.asDouble() : 0.0;
}

CString ReadText(const Json::Value& item, const char* pszName)
{
    const Json::Value& v = item[pszName];
    return v.isString() ? CString(v.asCString()) : CString();
}

// The text as the contents of a JSON string: quote, backslash and control bytes escaped, every
// other byte (GBK included) as it is.
CString Escaped(const CString& str)
{
    CString strOut;
    for (int i = 0; i < str.GetLength(); ++i)
    {
        const auto c = static_cast<unsigned char>(str[i]);
        switch (c)
        {
        case '"':
            strOut += "\\\"";
            break;
        case '\\':
            strOut += "\\\\";
            break;
        case '\n':
            strOut += "\\n";
            break;
        case '\r':
            strOut += "\\r";
            break;
        case '\t':
            strOut += "\\t";
            break;
        default:
            if (c < 0x20)
            {
                CString strCode;
                strCode.Format("\\u%04x", c);
                strOut += strCode;
            }
            else
                strOut += static_cast<char>(c);
        }
    }
    return strOut;
}

bool IsCalendarDate(int nDate)
{
    const int y = nDate / 10000;
    const int m = nDate / 100 % 100;
    const int d = nDate % 100;
    return y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

} // namespace tradeplanmanager

// ---- CTradePlanData -------------------------------------------------------------------------

BOOL CTradePlanData::ReadJson(const Json::Value& item)
{
    using namespace tradeplanmanager;
    if (!item.isObject() || ReadInt(item, "ver") <= 1)
        return FALSE;
    m_nStartDate = ReadInt(item, "sd");
    m_nPeriod = ReadInt(item, "pp");
    m_dRawStartPrice = ReadReal(item, "sp");
    m_dRawTakeProfit = ReadReal(item, "hp");
    m_dRawStopLoss = ReadReal(item, "lp");
    m_strPt = ReadText(item, "pt");
    m_strNote = ReadText(item, "pn");
    m_bActive = ReadInt(item, "active");
    m_dRawEndPrice = ReadReal(item, "ep");
    m_cDone = static_cast<signed char>(ReadInt(item, "do"));
    m_nEndType = ReadInt(item, "et");
    m_nEndDate = ReadInt(item, "ed");
    m_dStartPrice = m_dRawStartPrice * m_dFactor;
    m_dTakeProfit = m_dRawTakeProfit * m_dFactor;
    m_dStopLoss = m_dRawStopLoss * m_dFactor;
    m_dEndPrice = m_dRawEndPrice * m_dFactor;
    return TRUE;
}

BOOL CTradePlanData::WriteJson(CString& strOut) const
{
    using tradeplanmanager::Escaped;
    strOut.Format(
        "\"ver\":%d,\"sd\":%d,\"sp\":%.3f,\"hp\":%.3f,\"lp\":%.3f,\"pp\":%d,\"pt\":\"%s\","
        "\"pn\":\"%s\",\"active\":%d,\"ep\":%.3f,\"do\":%d,\"et\":%d,\"ed\":%d",
        2, m_nStartDate, m_dRawStartPrice, m_dRawTakeProfit, m_dRawStopLoss, m_nPeriod,
        static_cast<LPCSTR>(Escaped(m_strPt)), static_cast<LPCSTR>(Escaped(m_strNote)), m_bActive,
        m_dRawEndPrice, static_cast<int>(m_cDone), m_nEndType, m_nEndDate);
    return TRUE;
}

void CTradePlanData::SetValues(int nGoodsId, const CString& strPt, const CString& strNote,
                               int bActive, double dStartPrice, double dTakeProfit,
                               double dStopLoss, int nStartDate, int nPeriod)
{
    m_nGoodsId = nGoodsId;
    m_strPt = strPt;
    m_strNote = strNote;
    m_bActive = bActive;
    m_dStartPrice = dStartPrice;
    m_dTakeProfit = dTakeProfit;
    m_dStopLoss = dStopLoss;
    m_nStartDate = nStartDate;
    m_nPeriod = nPeriod;
    const double f = m_dFactor != 0 ? m_dFactor : 1.0;
    m_dRawStartPrice = dStartPrice / f;
    m_dRawTakeProfit = dTakeProfit / f;
    m_dRawStopLoss = dStopLoss / f;
}

CString CTradePlanData::GetPriceFormat(int nGoodsId)
{
    const auto dwID = static_cast<DWORD>(nGoodsId);
    if (dwID / 1000000 == 4)
        return "%.1f";
    return IsThreeDecimalPrice(dwID) ? "%.3f" : "%.2f";
}

CString CTradePlanData::PriceText(double dPrice) const
{
    CString str;
    str.Format(GetPriceFormat(m_nGoodsId), dPrice);
    return str;
}

// ---- CTradePlanManager ----------------------------------------------------------------------

CTradePlanManager* CTradePlanManager::GetInstance()
{
    static CTradePlanManager s_manager;
    return &s_manager;
}

BOOL CTradePlanManager::LoadPlans(int nGoodsId)
{
    m_nGoodsId = nGoodsId;
    m_arrPlans.clear();
    if (auto it = m_store.find(nGoodsId); it != m_store.end())
        m_arrPlans = it->second;
    return TRUE;
}

CTradePlanData CTradePlanManager::GetPlan(int nGoodsId, int nIndex)
{
    if (nGoodsId != m_nGoodsId)
        LoadPlans(nGoodsId);
    if (nIndex < 0 || nIndex >= GetPlanCount())
        return CTradePlanData();
    return m_arrPlans[static_cast<size_t>(nIndex)];
}

int CTradePlanManager::GetActivePlan(int nGoodsId, CTradePlanData& plan)
{
    if (nGoodsId != m_nGoodsId)
        LoadPlans(nGoodsId);
    // Only the newest plan counts.
    if (m_arrPlans.empty() || !m_arrPlans.back().m_bActive)
        return 0;
    plan = m_arrPlans.back();
    return 1;
}

void CTradePlanManager::AddPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId == 0)
        return;
    m_store[plan.m_nGoodsId].push_back(plan);
    if (plan.m_nGoodsId == m_nGoodsId)
        LoadPlans(m_nGoodsId);
}

void CTradePlanManager::SetPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId == 0)
        return;
    m_store[plan.m_nGoodsId] = {plan};
    if (plan.m_nGoodsId == m_nGoodsId)
        LoadPlans(m_nGoodsId);
}

void CTradePlanManager::RemovePlans()
{
    m_store.clear();
    m_arrPlans.clear();
}

void CTradePlanManager::SetDraftPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId != 0)
        m_draftPlan = plan;
}

// ---- CTradePlanAlarmManager -----------------------------------------------------------------

CTradePlanAlarmManager* CTradePlanAlarmManager::GetInstance()
{
    static CTradePlanAlarmManager s_alarms;
    return &s_alarms;
}

int CTradePlanAlarmManager::GetGoodsCount() const
{
    const auto& store = CTradePlanManager::GetInstance()->GetStore();
    return static_cast<int>(std::count_if(
        store.begin(), store.end(),
        [](const auto& entry) { return !entry.second.empty() && entry.second.back().m_bActive; }));
}

// ---- CTradePlanDlg --------------------------------------------------------------------------

CTradePlanDlg* CTradePlanDlg::GetInstance()
{
    static CTradePlanDlg s_dialog;
    return &s_dialog;
}

void CTradePlanDlg::SetGoodsId(int nGoodsId)
{
    if (nGoodsId == m_nGoodsId)
        return;
    m_nGoodsId = nGoodsId;
    m_shown.Reset();
}

void CTradePlanDlg::ResetNewPlan()
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_bShowTradePlan = 1;
    info.SaveChartFlags();
    CGoods* pGoods = m_nGoodsId != 0
                         ? GetGoodsTable()->GetGoods(static_cast<DWORD>(m_nGoodsId), FALSE)
                         : nullptr;
    if (pGoods == nullptr)
        return;
    CFDay last;
    BOOL bLast = FALSE;
    if (auto* pDays = dynamic_cast<CNewDayData*>(pGoods->GetData(4, 1, 2, 1)))
    {
        bLast = pDays->GetLastDay(last);
        pDays->Release();
    }
    if (bLast)
        FillNewPlan(static_cast<int>(last.m_dwTime), last.m_dClose, last.m_dClose * 1.2,
                    last.m_dClose * 0.95);
}

void CTradePlanDlg::FillNewPlan(int nDate, double dStart, double dTakeProfit, double dStopLoss)
{
    if (!tradeplanmanager::IsCalendarDate(nDate))
        return;
    CTradePlanData plan;
    plan.SetValues(m_nGoodsId, "", "", 1, dStart, dTakeProfit, dStopLoss, nDate, 20);
    m_shown = plan;
    CTradePlanManager::GetInstance()->SetDraftPlan(plan);
}

void CTradePlanDlg::UpdateFromDraftPlan(BOOL bApply)
{
    m_nLastApply = bApply ? 1 : 0;
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    CTradePlanData plan = pManager->GetDraftPlan();
    if (m_nGoodsId == 0 || plan.m_nGoodsId != m_nGoodsId)
        return;
    if (bApply)
    {
        const double p = plan.m_dStartPrice;
        double tp = plan.m_dTakeProfit;
        double sl = plan.m_dStopLoss;
        if (p >= tp * 0.98)
            tp = p * 1.2;
        else if (tp >= p * 2)
            tp = p * 2;
        if (p <= sl * 1.02)
            sl = p * 0.95;
        else if (sl <= p * 0.8)
            sl = p * 0.8;
        plan.SetValues(plan.m_nGoodsId, plan.m_strPt, plan.m_strNote, plan.m_bActive, p, tp, sl,
                       plan.m_nStartDate, plan.m_nPeriod);
        pManager->SetDraftPlan(plan);
    }
    m_shown = plan;
}

// ---- CTradePlanShowDlg ----------------------------------------------------------------------

CString CTradePlanShowDlg::GetText() const
{
    CString strText;
    strText.Format("计划日期：%04d-%02d-%02d\n买入价：%s  止盈价：%s  止损价：%s\n持有天数：%d",
                   m_plan.m_nStartDate / 10000, m_plan.m_nStartDate / 100 % 100,
                   m_plan.m_nStartDate % 100, m_plan.GetStartPriceText().GetString(),
                   m_plan.GetTakeProfitText().GetString(), m_plan.GetStopLossText().GetString(),
                   m_plan.m_nPeriod);
    if (!m_plan.m_strNote.IsEmpty())
        strText += "\n" + m_plan.m_strNote;
    return strText;
}

INT_PTR CTradePlanShowDlg::DoModal()
{
    (void)m_pParent;
    return ShowDlgTxt("交易计划", GetText(), CDlgTxt::TYPE_OK);
}
