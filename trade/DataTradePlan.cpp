#include "trade/DataTradePlan.h"

#include "core/cloud/CloudLog.h"
#include "trade/TradePlanManager.h"
#include "trade/TradeRecordName.h"

#include "core/text/JsonRoutines.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<CDataTradePlan>& TradePlanSlot()
{
    static std::unique_ptr<CDataTradePlan> s_pPlans;
    return s_pPlans;
}
} // namespace

CDataTradePlan::CDataTradePlan(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_TRADEPLAN),
      CCloudClientWithIndex(identity.strUserId, identity.bLocalOnly, identity.strToken,
                            identity.strFolder, "TradePlan", "tp", "tpidx", "tpgoodsid", "tpindex",
                            "%.0f", "")
{
}

CDataTradePlan::~CDataTradePlan()
{
    // The process-wide object leaves no plan of its user behind for the next one; a guest's
    // object made for a merge leaves the manager alone.
    if (TradePlanSlot().get() == this)
    {
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanAlarmManager::GetInstance()->RemovePlans();
    }
}

CDataTradePlan* CDataTradePlan::GetInstance()
{
    return TradePlanSlot().get();
}

CDataTradePlan* CDataTradePlan::CreateInstance()
{
    auto& pPlans = TradePlanSlot();
    if (!pPlans)
        pPlans = std::make_unique<CDataTradePlan>(GetCurrentIdentity());
    return pPlans.get();
}

void CDataTradePlan::DeleteInstance()
{
    auto& pPlans = TradePlanSlot();
    if (pPlans)
    {
        pPlans.reset();
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanAlarmManager::GetInstance()->RemovePlans();
    }
}

void CDataTradePlan::RebuildAlarmList()
{
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    pAlarms->RemovePlans();
    EnumRecords(nullptr, reinterpret_cast<INT_PTR>(pAlarms));
    // The current goods' list follows the store.
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    if (pManager->GetGoodsId() != 0 && TradePlanSlot().get() == this)
        pManager->LoadPlans(pManager->GetGoodsId());
}

void CDataTradePlan::Download(const char* pszWhat)
{
    if (TradePlanSlot().get() == this)
        RebuildAlarmList();
    if (IsDataLocalOnly())
        return;
    CCloudRequest request;
    SendRequest(pszWhat ? pszWhat : "", request);
}

void CDataTradePlan::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    CCloudRequest request;
    SendRequest(pszCommand, request);
}

BOOL CDataTradePlan::EnumRecords(const char* pszName, INT_PTR nArg)
{
    if (pszName != nullptr)
        return ForEachRecordItem(pszName, nArg) ? TRUE : FALSE;
    return ForEachLocalRecord(nArg) ? TRUE : FALSE;
}

BOOL CDataTradePlan::WriteRecord(const char* pszName, const void* pItems, int nCount)
{
    if (pszName == nullptr || *pszName == '\0' || (pItems == nullptr && nCount > 0))
        return FALSE;
    // No plans left: the record goes (the client wants a list even when it is empty).
    static const CTradePlanData s_none;
    CString strText;
    return PutRecord(nCount > 0 ? pItems : &s_none, std::max(nCount, 0), pszName, strText) ? TRUE
                                                                                           : FALSE;
}

BOOL CDataTradePlan::HasLocalData()
{
    return HasLocalFiles("json") ? TRUE : FALSE;
}

BOOL CDataTradePlan::MergeFrom(CDataInterface* /*pTwin*/)
{
    if (IsDataLocalOnly())
        return FALSE;
    std::unique_ptr<CDataInterface> pGuest(CreateUserData(USERDATA_TRADEPLAN, TRUE));
    auto* pGuestPlans = dynamic_cast<CDataTradePlan*>(pGuest.get());
    if (pGuestPlans == nullptr)
        return FALSE;
    const bool bMerged = MergeRecordsFrom(pGuestPlans, 0);
    if (TradePlanSlot().get() == this)
        RebuildAlarmList();
    return bMerged ? TRUE : FALSE;
}

void CDataTradePlan::OnDownloadFinished(const CString& /*strName*/)
{
    if (m_bRetrying)
    {
        // Never loaded: no guest merge and no "user data loaded" for this login.
        LogCloudLine("user data download given up", "trade plans");
        return;
    }
    if (TradePlanSlot().get() == this)
        RebuildAlarmList();
    SetLoadedAndReport();
}

bool CDataTradePlan::OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg)
{
    auto* pPlans = reinterpret_cast<std::vector<CTradePlanData>*>(nArg);
    if (strName.IsEmpty() || pPlans == nullptr)
        return false;
    CTradePlanData plan;
    plan.m_nGoodsId = ParseIndexNumber(strName);
    // A plan of an older version stays a reset plan of the goods.
    plan.ReadJson(item);
    for (const CTradePlanData& kept : *pPlans)
        if (kept.IsSamePlan(plan))
            return true;
    pPlans->push_back(plan);
    return true;
}

bool CDataTradePlan::OnLocalRecord(const CString& strName, const Json::Value& data, INT_PTR nArg)
{
    auto* pAlarms = reinterpret_cast<CTradePlanAlarmManager*>(nArg);
    if (strName.IsEmpty() || !(data.isNull() || data.isArray()) || pAlarms == nullptr)
        return false;
    if (data.isNull() || data.empty())
        return true;
    // Only the goods' newest plan counts: an older one still marked running does not.
    CTradePlanData plan;
    plan.m_nGoodsId = ParseIndexNumber(strName);
    if (!plan.ReadJson(data[data.size() - 1]) || !plan.m_bActive || plan.m_nGoodsId == 0)
        return true;
    for (const CTradePlanData& kept : pAlarms->GetPlans())
        if (kept.m_nGoodsId == plan.m_nGoodsId)
            return true;
    pAlarms->AddPlan(plan);
    return true;
}

bool CDataTradePlan::GetItemText(const void* pItems, int nIndex, CString& strText)
{
    strText.Empty();
    if (pItems == nullptr || nIndex < 0)
        return false;
    return static_cast<const CTradePlanData*>(pItems)[nIndex].WriteJson(strText) != FALSE;
}

int CDataTradePlan::DecideMerge(const json::UnknownElement* pOther, const CString& strOther,
                                int nOther, int nOtherCount, const json::UnknownElement* pOwn,
                                const CString& strOwn, int nOwn, int nOwnCount, INT_PTR /*nArg*/)
{
    const bool bFirst =
        pOther != nullptr && !strOther.IsEmpty() && nOther >= 0 && nOtherCount >= nOther;
    const bool bSecond = pOwn != nullptr && !strOwn.IsEmpty() && nOwn >= 0 && nOwnCount >= nOwn;
    if (bFirst && bSecond)
    {
        if (*pOther == *pOwn)
            return 2;
        if (nOtherCount == nOther + 1)
        {
            Json::Value item;
            if (ParseJson(strOther, item) && item.isObject() && item["active"].isInt() &&
                item["active"].asInt() == 1)
                return 2;
        }
        return 0;
    }
    if (bFirst)
        return 1;
    if (bSecond)
        return 2;
    return 0;
}

bool CDataTradePlan::GetRecordPath(CString& strPath, const CString& strName)
{
    if (strName != m_strIndexMember && !IsGoodsRecordName(strName))
        return false;
    return CCloudClientWithIndex::GetRecordPath(strPath, strName);
}

int CDataTradePlan::Retry(CCloudRequest& request)
{
    m_bRetrying = true;
    const int nSent = CCloudClientWithIndex::Retry(request);
    m_bRetrying = false;
    return nSent;
}
