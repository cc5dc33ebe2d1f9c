/*
 * Keeps the user's stored trade plans and the plan manager's store in step. Reading goes through
 * EnumRecords: with a null name OnLocalRecord adds each readable plan to CTradePlanManager, with a
 * name OnRecordItem appends the record's items to the caller's vector. A download first fills the
 * manager from local records and fills it again when it has ended. On these download paths only
 * the object in the slot touches the manager, so a guest's object cannot replace the user's plans.
 */
#include "trade/DataTradePlan.h"

#include "core/cloud/CloudLog.h"
#include "trade/TradePlanManager.h"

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
        CTradePlanManager::GetInstance()->RemovePlans();
}

CDataTradePlan* CDataTradePlan::GetInstance()
{
    return TradePlanSlot().get();
}

CDataTradePlan* CDataTradePlan::CreateInstance()
{
    auto& pPlans = TradePlanSlot();
    // An existing object is kept as it is, with the identity it was made with, so a change of user
    // needs DeleteInstance first.
    if (!pPlans)
        pPlans = std::make_unique<CDataTradePlan>(GetCurrentIdentity());
    return pPlans.get();
}

void CDataTradePlan::DeleteInstance()
{
    auto& pPlans = TradePlanSlot();
    if (pPlans)
    {
        // Needed besides the destructor's own call: reset() empties the slot before it deletes the
        // object, so the destructor no longer finds itself there.
        CTradePlanManager::GetInstance()->RemovePlans();
        pPlans.reset();
    }
}

void CDataTradePlan::FillPlanManager()
{
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    // OnLocalRecord only adds, so without this a plan gone from the records would stay in the
    // manager.
    pManager->RemovePlans();
    EnumRecords(nullptr, 0);
    // The current goods' list follows the store.
    if (pManager->GetGoodsId() != 0)
        pManager->LoadPlans(pManager->GetGoodsId());
}

void CDataTradePlan::Download(const char* pszWhat)
{
    if (TradePlanSlot().get() == this)
        FillPlanManager();
    // Tested after the fill, so that a local-only user still gets the local plans.
    if (IsDataLocalOnly())
        return;
    CCloudRequest request;
    SendRequest(pszWhat ? pszWhat : "", request);
}

void CDataTradePlan::Command(const char* pszCommand)
{
    // Unlike in Download, a null text is dropped here and does not become a download request.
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
    // A null array is accepted with a count of 0, which puts a record without plans.
    if (pszName == nullptr || *pszName == '\0' || (pItems == nullptr && nCount > 0))
        return FALSE;
    CString strText;
    return PutRecord(pItems, nCount, pszName, strText) ? TRUE : FALSE;
}

BOOL CDataTradePlan::HasLocalData()
{
    return HasLocalFiles("json") ? TRUE : FALSE;
}

BOOL CDataTradePlan::MergeFrom(CDataInterface* /*pTwin*/)
{
    if (IsDataLocalOnly())
        return FALSE;
    // The twin passed in is not used: the guest's object is made here and freed on return.
    std::unique_ptr<CDataInterface> pGuest(CreateUserData(USERDATA_TRADEPLAN, TRUE));
    auto* pGuestPlans = dynamic_cast<CDataTradePlan*>(pGuest.get());
    if (pGuestPlans == nullptr)
        return FALSE;
    const bool bMerged = MergeRecordsFrom(pGuestPlans, 0);
    // The merge works on records, so the manager has to be filled again to show its outcome.
    if (TradePlanSlot().get() == this)
        FillPlanManager();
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
    // Filled before the report, so the plans are in place when loading is announced.
    if (TradePlanSlot().get() == this)
        FillPlanManager();
    SetLoadedAndReport();
}

bool CDataTradePlan::OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg)
{
    auto* pPlans = reinterpret_cast<std::vector<CTradePlanData>*>(nArg);
    if (strName.IsEmpty() || pPlans == nullptr)
        return false;
    CTradePlanData plan;
    // The goods id is taken from the record's name, not from the item.
    plan.m_nGoodsId = ParseIndexNumber(strName);
    plan.ReadJson(item);
    pPlans->push_back(plan);
    return true;
}

bool CDataTradePlan::OnLocalRecord(const CString& strName, const Json::Value& data,
                                   INT_PTR /*nArg*/)
{
    if (strName.IsEmpty() || !(data.isNull() || data.isArray()))
        return false;
    // A null record counts as a goods without plans; returning false would end the walk over the
    // remaining records.
    if (data.isNull())
        return true;
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    const int nGoodsId = ParseIndexNumber(strName);
    for (const Json::Value& item : data)
    {
        CTradePlanData plan;
        plan.m_nGoodsId = nGoodsId;
        // A plan of an older version does not read and is left out.
        if (plan.ReadJson(item))
            pManager->AddPlan(plan);
    }
    return true;
}

bool CDataTradePlan::GetItemText(const void* pItems, int nIndex, CString& strText)
{
    strText.Empty();
    if (pItems == nullptr || nIndex < 0)
        return false;
    // The untyped array must hold CTradePlanData, and the caller must keep nIndex below its count,
    // as only negative values are caught here.
    return static_cast<const CTradePlanData*>(pItems)[nIndex].WriteJson(strText) != FALSE;
}

int CDataTradePlan::Retry(CCloudRequest& request)
{
    // Raised for the length of the base call only, so OnDownloadFinished can tell a download
    // ending inside it from a normal one.
    m_bRetrying = true;
    const int nSent = CCloudClientWithIndex::Retry(request);
    m_bRetrying = false;
    return nSent;
}
