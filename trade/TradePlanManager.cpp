/*
 * Reads trade plans from JSON, writes them back and keeps the plans of one goods at a time in
 * memory. A plan holds its prices twice: raw as stored, and adjusted by a factor taken from the
 * goods' day bars. Reading goes from raw to adjusted, setting goes from adjusted back to raw.
 * Adding, ending and removing a plan share one path: the goods is made current, the list is
 * altered, and the whole list is written back under the goods' id.
 */
#include "trade/TradePlanManager.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "trade/DataTradePlan.h"

#include <algorithm>

namespace tradeplanmanager
{

// A member read strictly by its JSON kind: anything else (or nothing) gives 0.
int ReadInt(const Json::Value& item, const char* pszName)
{
    // For a missing member the const operator[] gives a null value and adds nothing to the item.
    const Json::Value& v = item[pszName];
    // The kind test turns 5.0 into 0. The isInt test keeps asInt from throwing on a number wider
    // than int, so 3000000000 also reads 0.
    return v.type() == Json::intValue && v.isInt() ? v.asInt() : 0;
}

// A price: any JSON number, also one written without a fraction.
double ReadReal(const Json::Value& item, const char* pszName)
{
    const Json::Value& v = item[pszName];
    return v.isNumeric() ? v.asDouble() : 0.0;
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
        // Unsigned, because a GBK byte such as 0xB0 is 176 here; as a signed char it would be -80
        // and fall below 0x20 into the escape branch.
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

} // namespace tradeplanmanager

// ---- CTradePlanData -------------------------------------------------------------------------

BOOL CTradePlanData::ReadJson(const Json::Value& item)
{
    using namespace tradeplanmanager;
    // Tested before the first assignment, so that a refused item changes no member. A version
    // written as text reads 0 and is refused too.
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
    // The item holds no goods id: the caller sets m_nGoodsId beforehand, or a pending factor
    // cannot be found and the adjusted prices use the factor as it stands.
    ComputeFactor();
    ApplyFactor();
    return TRUE;
}

BOOL CTradePlanData::WriteJson(CString& strOut) const
{
    using tradeplanmanager::Escaped;
    // Only raw prices are written, since the adjusted ones follow from the factor. Three decimals
    // are kept: 12.34567 is stored as 12.346. The version written, 2, is the lowest that ReadJson
    // accepts.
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
    // Goods id and start date must be set by now, because the factor is looked up by both.
    ComputeFactor();
    // A factor of 0 would divide by zero, so 1 takes its place. With a factor of 0.5 an adjusted
    // price of 10 is stored as 20.
    const double f = m_dFactor != 0 ? m_dFactor : 1.0;
    m_dRawStartPrice = dStartPrice / f;
    m_dRawTakeProfit = dTakeProfit / f;
    m_dRawStopLoss = dStopLoss / f;
}

BOOL CTradePlanData::ComputeFactor()
{
    if (!m_bFactorPending)
        return TRUE;
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pGoods = m_nGoodsId > 0 && pTable
                         ? pTable->GetGoods(static_cast<DWORD>(m_nGoodsId), FALSE)
                         : nullptr;
    if (pGoods == nullptr || m_nStartDate <= 0)
        return FALSE;
    CData* pData = pGoods->GetData(4, 1, 2, 1);
    auto* pDays = dynamic_cast<CNewDayData*>(pData);
    CFDay bar;
    double dRawOpen = 0;
    const auto dwDate = static_cast<DWORD>(m_nStartDate);
    const bool bFound = pDays != nullptr && pDays->GetDayByDate(dwDate, bar) &&
                        pDays->GetPriceByDate(dwDate, dRawOpen);
    // Given back through pData, not pDays, so that a series of another type is released as well.
    // The bar and the raw open were copied out before.
    if (pData != nullptr)
        pData->Release();
    if (!bFound || dRawOpen <= 0.01)
        return FALSE;
    // An adjusted open of 9 over a raw open of 10 gives 0.9. Once found, the factor is not looked
    // up again.
    m_dFactor = bar.m_dOpen / dRawOpen;
    m_bFactorPending = 0;
    return TRUE;
}

// Starts from the raw prices each time, so repeated calls do not multiply the factor in twice: raw
// 20 at 0.9 stays 18.
void CTradePlanData::ApplyFactor()
{
    m_dStartPrice = m_dRawStartPrice * m_dFactor;
    m_dTakeProfit = m_dRawTakeProfit * m_dFactor;
    m_dStopLoss = m_dRawStopLoss * m_dFactor;
    m_dEndPrice = m_dRawEndPrice * m_dFactor;
}

// Prices are compared exactly and after adjustment, so both plans must carry the same factor.
// Take-profit and the end state are not compared.
bool CTradePlanData::IsSamePlan(const CTradePlanData& other) const
{
    return m_nGoodsId == other.m_nGoodsId && m_nStartDate == other.m_nStartDate &&
           m_dStartPrice == other.m_dStartPrice && m_dStopLoss == other.m_dStopLoss &&
           m_nPeriod == other.m_nPeriod && m_strPt == other.m_strPt && m_strNote == other.m_strNote;
}

CString CTradePlanData::GetPriceFormat(int nGoodsId)
{
    const auto dwID = static_cast<DWORD>(nGoodsId);
    // The market is the id without its last six digits: 4000123 / 1000000 is 4.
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
    // The list and the goods it belongs to change together, so that a list is never taken for
    // another goods' one.
    m_nGoodsId = nGoodsId;
    m_arrPlans.clear();
    CDataTradePlan* pStore = CDataTradePlan::GetInstance();
    if (pStore == nullptr)
        return TRUE;
    CString strName;
    strName.Format("%d", nGoodsId);
    // The vector's address travels as an integer, so the type of m_arrPlans and the type the store
    // casts it back to must stay the same.
    return pStore->EnumRecords(strName, reinterpret_cast<INT_PTR>(&m_arrPlans));
}

// Writes the held list under the given id without comparing it with m_nGoodsId; callers run
// MakeCurrent first.
BOOL CTradePlanManager::SavePlans(int nGoodsId)
{
    CDataTradePlan* pStore = CDataTradePlan::GetInstance();
    if (pStore == nullptr || nGoodsId == 0)
        return FALSE;
    CString strName;
    strName.Format("%d", nGoodsId);
    return pStore->WriteRecord(strName, m_arrPlans.data(), static_cast<int>(m_arrPlans.size()));
}

// A list already current is not read again, so changes made in memory stay.
void CTradePlanManager::MakeCurrent(int nGoodsId)
{
    if (nGoodsId != m_nGoodsId)
        LoadPlans(nGoodsId);
}

CTradePlanData CTradePlanManager::GetPlan(int nGoodsId, int nIndex)
{
    MakeCurrent(nGoodsId);
    if (nIndex < 0 || nIndex >= GetPlanCount())
        return CTradePlanData();
    return m_arrPlans[static_cast<size_t>(nIndex)];
}

int CTradePlanManager::GetActivePlan(int nGoodsId, CTradePlanData& plan)
{
    MakeCurrent(nGoodsId);
    // Only the newest plan counts.
    if (m_arrPlans.empty() || !m_arrPlans.back().m_bActive)
        return 0;
    plan = m_arrPlans.back();
    return 1;
}

BOOL CTradePlanManager::AddPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId == 0)
        return FALSE;
    MakeCurrent(plan.m_nGoodsId);
    // Appended at the end, because GetActivePlan takes the last plan as the newest.
    m_arrPlans.push_back(plan);
    return SavePlans(plan.m_nGoodsId);
}

BOOL CTradePlanManager::EndPlan(int nDone, int nEndType, int nEndDate, const CTradePlanData& plan,
                                double dEndPrice)
{
    if (plan.m_nGoodsId == 0)
        return FALSE;
    MakeCurrent(plan.m_nGoodsId);
    for (CTradePlanData& kept : m_arrPlans)
    {
        if (!kept.IsSamePlan(plan))
            continue;
        kept.m_bActive = 0;
        kept.m_dEndPrice = dEndPrice;
        // WriteJson stores only the raw end price, so it has to be derived here: 18 at a factor of
        // 0.9 is stored as 20.
        kept.m_dRawEndPrice = dEndPrice / (kept.m_dFactor != 0 ? kept.m_dFactor : 1.0);
        kept.m_cDone = static_cast<signed char>(nDone);
        kept.m_nEndType = nEndType;
        kept.m_nEndDate = nEndDate;
    }
    return SavePlans(plan.m_nGoodsId);
}

BOOL CTradePlanManager::RemovePlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId == 0)
        return FALSE;
    MakeCurrent(plan.m_nGoodsId);
    const auto it = std::find_if(m_arrPlans.begin(), m_arrPlans.end(),
                                 [&](const CTradePlanData& kept) { return kept.IsSamePlan(plan); });
    if (it != m_arrPlans.end())
        m_arrPlans.erase(it);
    return SavePlans(plan.m_nGoodsId);
}

void CTradePlanManager::RemovePlans()
{
    m_arrPlans.clear();
    // Id 0 differs from any real goods id, which makes MakeCurrent load again.
    m_nGoodsId = 0;
}

void CTradePlanManager::SetDraftPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId != 0)
        m_draftPlan = plan;
}
