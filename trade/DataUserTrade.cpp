/*
 * Holds simulated trades in memory as one date-ordered list per goods and saves each list as a
 * record. AddTrade changes the list, then calls WriteRecord without items, which looks the same
 * list up again and puts it. In the other direction OnDownloadFinished walks the local records,
 * and OnLocalRecord takes in only goods that memory does not hold yet. Each goods therefore has at
 * most one entry, which the lookups rely on.
 */
#include "trade/DataUserTrade.h"

#include "core/cloud/CloudLog.h"

#include <memory>

namespace
{
std::unique_ptr<CDataUserTrade>& UserTradeSlot()
{
    static std::unique_ptr<CDataUserTrade> s_pStore;
    return s_pStore;
}
} // namespace

CDataUserTrade::CDataUserTrade(const UserDataIdentity& identity)
    : CDataInterface(identity.bLocalOnly, USERDATA_USERTRADE),
      CCloudClientWithIndex(identity.strUserId, identity.bLocalOnly, identity.strToken,
                            identity.strFolder, "UTrade", "utrade", "utidx", "utgoodsid", "utindex",
                            "%.0f", "")
{
}

CDataUserTrade::~CDataUserTrade() = default;

CDataUserTrade* CDataUserTrade::GetInstance()
{
    return UserTradeSlot().get();
}

CDataUserTrade* CDataUserTrade::CreateInstance()
{
    auto& pStore = UserTradeSlot();
    if (!pStore)
        pStore = std::make_unique<CDataUserTrade>(GetCurrentIdentity());
    return pStore.get();
}

void CDataUserTrade::DeleteInstance()
{
    // Deletes the store with its trades in memory; a pointer taken earlier from GetInstance must
    // not be used afterwards.
    UserTradeSlot().reset();
}

void CDataUserTrade::Download(const char* pszWhat)
{
    // Nothing is read into memory here; the local records follow in OnDownloadFinished.
    if (IsDataLocalOnly())
        return;
    CCloudRequest request;
    SendRequest(pszWhat ? pszWhat : "", request);
}

void CDataUserTrade::Command(const char* pszCommand)
{
    if (IsDataLocalOnly() || pszCommand == nullptr)
        return;
    CCloudRequest request;
    SendRequest(pszCommand, request);
}

BOOL CDataUserTrade::EnumRecords(const char* pszName, INT_PTR nArg)
{
    if (pszName != nullptr)
        return ForEachRecordItem(pszName, nArg) ? TRUE : FALSE;
    return ForEachLocalRecord(nArg) ? TRUE : FALSE;
}

BOOL CDataUserTrade::WriteRecord(const char* pszName, const void* pItems, int nCount)
{
    if (pszName == nullptr || *pszName == '\0')
        return FALSE;
    const CUserTradeData* pTrades = static_cast<const CUserTradeData*>(pItems);
    // Without items the caller's count is ignored and both pointer and count come from the list in
    // memory. A goods without an entry writes nothing and gives FALSE.
    if (pTrades == nullptr)
    {
        const std::vector<CUserTradeData>* pKept =
            FindTrades(static_cast<DWORD>(ParseIndexNumber(pszName)));
        if (pKept == nullptr)
            return FALSE;
        // Points into the stored vector, so the goods' list must not change until PutRecord has
        // returned.
        pTrades = pKept->data();
        nCount = static_cast<int>(pKept->size());
    }
    CString strText;
    return PutRecord(pTrades, nCount, pszName, strText) ? TRUE : FALSE;
}

BOOL CDataUserTrade::HasLocalData()
{
    return HasLocalFiles("json") ? TRUE : FALSE;
}

BOOL CDataUserTrade::MergeFrom(CDataInterface* /*pTwin*/)
{
    return TRUE;
}

// The pointer leads into m_entries and is good only until an entry is added or the entries are
// cleared.
std::vector<CUserTradeData>* CDataUserTrade::FindTrades(DWORD dwGoodsID)
{
    for (auto& [dwId, arrTrades] : m_entries)
        if (dwId == dwGoodsID)
            return &arrTrades;
    return nullptr;
}

int CDataUserTrade::GetTrades(DWORD dwGoodsID, std::vector<CUserTradeData>& arrTrades) const
{
    arrTrades.clear();
    for (const auto& [dwId, arrKept] : m_entries)
        if (dwId == dwGoodsID)
        {
            arrTrades = arrKept;
            break;
        }
    return static_cast<int>(arrTrades.size());
}

void CDataUserTrade::AddTrade(DWORD dwGoodsID, const CUserTradeData& trade)
{
    // A copy, because the goods id and perhaps the day's number are changed before it is stored.
    CUserTradeData added = trade;
    added.m_dwGoodsID = dwGoodsID;
    std::vector<CUserTradeData>* pTrades = FindTrades(dwGoodsID);
    if (pTrades == nullptr)
        m_entries.emplace_back(dwGoodsID, std::vector<CUserTradeData>{added});
    else
    {
        auto it = pTrades->begin();
        // Walks past trades of earlier dates and of the same date, taking the number after each
        // one of that date. With 20240102 numbered 1 and 2 and 20240103 numbered 1, a new trade of
        // 20240102 gets 3 and lands before 20240103. The first trade of a date keeps the number it
        // came with.
        for (; it != pTrades->end() && it->m_nDate <= added.m_nDate; ++it)
            if (it->m_nDate == added.m_nDate)
                added.m_nTnum = it->m_nTnum + 1;
        pTrades->insert(it, added);
    }
    CString strName;
    // The name has to be the goods id in digits, since WriteRecord parses it back to find the
    // list.
    strName.Format("%d", static_cast<int>(dwGoodsID));
    WriteRecord(strName, nullptr, 0);
}

void CDataUserTrade::OnDownloadFinished(const CString& /*strName*/)
{
    if (m_bRetrying)
    {
        LogCloudLine("user data download given up", "simulated trades");
        return;
    }
    // Trades are not among the kinds the registry waits for: loaded, but nothing to report.
    SetLoaded();
    EnumRecords(nullptr, 0);
}

bool CDataUserTrade::OnRecordItem(const CString& strName, const Json::Value& /*item*/, INT_PTR nArg)
{
    return !strName.IsEmpty() && nArg != 0;
}

bool CDataUserTrade::OnLocalRecord(const CString& strName, const Json::Value& data,
                                   INT_PTR /*nArg*/)
{
    if (strName.IsEmpty() || !(data.isNull() || data.isArray()))
        return false;
    // No entry is made for an empty record, so FindTrades goes on giving null for that goods.
    if (data.isNull() || data.empty())
        return true;
    const DWORD dwGoodsID = static_cast<DWORD>(ParseIndexNumber(strName));
    std::vector<CUserTradeData> arrRead;
    for (const Json::Value& item : data)
    {
        CUserTradeData trade;
        // One unreadable trade is skipped without losing the others of the record.
        if (!trade.ReadJson(item))
            continue;
        // Set after reading, so the id from the record's name wins over whatever the item held.
        trade.m_dwGoodsID = dwGoodsID;
        arrRead.push_back(trade);
    }
    // Trades already in memory are newer than the file's.
    if (FindTrades(dwGoodsID) == nullptr)
        m_entries.emplace_back(dwGoodsID, std::move(arrRead));
    return true;
}

bool CDataUserTrade::GetItemText(const void* pItems, int nIndex, CString& strText)
{
    strText.Empty();
    if (pItems == nullptr || nIndex < 0)
        return false;
    // The elements must be CUserTradeData; the upper bound of nIndex is the caller's to keep.
    return static_cast<const CUserTradeData*>(pItems)[nIndex].WriteJson(strText) != FALSE;
}

int CDataUserTrade::DecideMerge(const json::UnknownElement*, const CString&, int, int,
                                const json::UnknownElement*, const CString&, int, int, INT_PTR)
{
    return 0;
}

int CDataUserTrade::Retry(CCloudRequest& request)
{
    // Marks the base call, so that a download ending inside it is logged as given up and not set
    // as loaded.
    m_bRetrying = true;
    const int nSent = CCloudClientWithIndex::Retry(request);
    m_bRetrying = false;
    return nSent;
}
