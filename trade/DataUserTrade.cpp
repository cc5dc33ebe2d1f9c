#include "trade/DataUserTrade.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/cloud/CloudLog.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/SortArrayNew.h"
#include "trade/TradeRecordName.h"

#include <cmath>
#include <memory>

namespace
{
constexpr double kBuyCostRate = 1.0015;
constexpr unsigned kMaxHeldShares = 10000000;

// A trade moved across the dividends and splits that followed it onto today's share basis.
void AdjustUserTrade(DWORD dwGoodsID, const CUserTradeData& trade, double& dPrice, DWORD& dwShares)
{
    CGoods::AdjustToExRights(dwGoodsID, static_cast<DWORD>(trade.m_nDate),
                             static_cast<DWORD>(trade.m_nQuantity), trade.m_dPrice, dPrice,
                             dwShares);
}

// The holding after the trades in order: a sell leaves the average cost as it was, and a
// position sold out starts anew.
CChiCangData ComputeUserHolding(DWORD dwGoodsID, const std::vector<CUserTradeData>& arrTrades)
{
    double dAmount = 0;
    int nShares = 0;
    double dCost = 0;
    for (const CUserTradeData& trade : arrTrades)
    {
        double dPrice = 0;
        DWORD dwShares = 0;
        AdjustUserTrade(dwGoodsID, trade, dPrice, dwShares);
        const int nAdjusted = static_cast<int>(dwShares);
        if (trade.m_bySide == 1)
        {
            nShares += nAdjusted;
            dAmount += nAdjusted * dPrice * kBuyCostRate;
        }
        else
        {
            nShares -= nAdjusted;
            dAmount -= nAdjusted * dCost;
        }
        if (nShares == 0)
        {
            dCost = 0;
            dAmount = 0;
        }
        else
            dCost = dAmount / nShares;
    }
    CChiCangData holding;
    holding.m_dwGoodsID = dwGoodsID;
    holding.m_dCostPrice = dCost;
    holding.m_nShares = nShares;
    return holding;
}

// The same trade as the record file holds it (prices are written with three decimals).
bool IsSameUserTrade(const CUserTradeData& a, const CUserTradeData& b)
{
    return a.m_nDate == b.m_nDate && a.m_nTnum == b.m_nTnum && a.m_bySide == b.m_bySide &&
           a.m_nQuantity == b.m_nQuantity && std::fabs(a.m_dPrice - b.m_dPrice) < 0.0005;
}

// Puts the trade after the goods' trades of its day and before later ones, numbered one after
// the last of its day.
void InsertUserTrade(std::vector<CUserTradeData>& arrTrades, CUserTradeData trade)
{
    auto it = arrTrades.begin();
    for (; it != arrTrades.end() && it->m_nDate <= trade.m_nDate; ++it)
        if (it->m_nDate == trade.m_nDate)
            trade.m_nTnum = it->m_nTnum + 1;
    arrTrades.insert(it, trade);
}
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
    UserTradeSlot().reset();
}

void CDataUserTrade::Download(const char* pszWhat)
{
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
    if (pTrades == nullptr)
    {
        const std::vector<CUserTradeData>* pKept =
            FindTrades(static_cast<DWORD>(ParseIndexNumber(pszName)));
        if (pKept == nullptr || pKept->empty())
            return FALSE;
        pTrades = pKept->data();
        nCount = static_cast<int>(pKept->size());
    }
    CString strText;
    return PutRecord(pTrades, nCount, pszName, strText) ? TRUE : FALSE;
}

BOOL CDataUserTrade::SaveTrades(DWORD dwGoodsID, const std::vector<CUserTradeData>& arrTrades)
{
    if (arrTrades.empty())
        return FALSE;
    CString strName;
    strName.Format("%d", static_cast<int>(dwGoodsID));
    return WriteRecord(strName, arrTrades.data(), static_cast<int>(arrTrades.size()));
}

BOOL CDataUserTrade::HasLocalData()
{
    return HasLocalFiles("json") ? TRUE : FALSE;
}

BOOL CDataUserTrade::MergeFrom(CDataInterface* /*pTwin*/)
{
    return TRUE;
}

std::vector<CUserTradeData>* CDataUserTrade::FindTrades(DWORD dwGoodsID)
{
    for (auto& [dwId, arrTrades] : m_entries)
        if (dwId == dwGoodsID)
            return &arrTrades;
    return nullptr;
}

const std::vector<CUserTradeData>* CDataUserTrade::FindTrades(DWORD dwGoodsID) const
{
    for (const auto& [dwId, arrTrades] : m_entries)
        if (dwId == dwGoodsID)
            return &arrTrades;
    return nullptr;
}

int CDataUserTrade::GetTrades(DWORD dwGoodsID, std::vector<CUserTradeData>& arrTrades) const
{
    arrTrades.clear();
    if (const std::vector<CUserTradeData>* pKept = FindTrades(dwGoodsID))
        arrTrades = *pKept;
    return static_cast<int>(arrTrades.size());
}

BOOL CDataUserTrade::AddTrade(DWORD dwGoodsID, const CUserTradeData& trade)
{
    CUserTradeData added = trade;
    added.m_dwGoodsID = dwGoodsID;
    std::vector<CUserTradeData>* pKept = FindTrades(dwGoodsID);
    std::vector<CUserTradeData> arrNew;
    if (pKept == nullptr)
        arrNew.push_back(added);
    else
    {
        arrNew = *pKept;
        InsertUserTrade(arrNew, added);
    }
    // Memory follows the file: a trade that could not be saved is not kept either.
    if (!SaveTrades(dwGoodsID, arrNew))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDataUserTrade: the trade of %u could not be saved\r\n",
                                     static_cast<unsigned>(dwGoodsID));
        return FALSE;
    }
    if (pKept == nullptr)
        m_entries.emplace_back(dwGoodsID, std::move(arrNew));
    else
        *pKept = std::move(arrNew);
    PostToMainFrame(WM_TRADE_DATE_RESET_DONE, 0, 0);
    return TRUE;
}

BOOL CDataUserTrade::GetHoldings(std::vector<CChiCangData>& arrHoldings) const
{
    arrHoldings.clear();
    for (const auto& [dwGoodsID, arrTrades] : m_entries)
    {
        if (GetGoodsTable()->GetGoods(dwGoodsID, FALSE) == nullptr)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CDataUserTrade: trades of unknown goods %u left out\r\n",
                                         static_cast<unsigned>(dwGoodsID));
            continue;
        }
        const CChiCangData holding = ComputeUserHolding(dwGoodsID, arrTrades);
        if (holding.m_nShares != 0)
            arrHoldings.push_back(holding);
    }
    return TRUE;
}

BOOL CDataUserTrade::GetHolding(DWORD dwGoodsID, CChiCangData& holding) const
{
    const std::vector<CUserTradeData>* pTrades = FindTrades(dwGoodsID);
    if (pTrades == nullptr || GetGoodsTable()->GetGoods(dwGoodsID, FALSE) == nullptr)
        return FALSE;
    holding = ComputeUserHolding(dwGoodsID, *pTrades);
    return TRUE;
}

BOOL CDataUserTrade::CheckTrade(const CUserTradeData& trade, CString& strMessage) const
{
    return CheckTradeAgainst(FindTrades(trade.m_dwGoodsID), trade, strMessage);
}

BOOL CDataUserTrade::CheckTradeAgainst(const std::vector<CUserTradeData>* pTrades,
                                       const CUserTradeData& trade, CString& strMessage)
{
    strMessage.Empty();
    const DWORD dwGoodsID = trade.m_dwGoodsID;
    if (GetGoodsTable()->GetGoods(dwGoodsID, FALSE) == nullptr)
    {
        strMessage = "无相关股票信息";
        return FALSE;
    }
    const bool bSell = trade.m_bySide == 2;
    unsigned nSum = 0;
    BYTE byLastSide = 0;
    if (pTrades != nullptr)
        for (const CUserTradeData& kept : *pTrades)
        {
            if (bSell && kept.m_nDate > trade.m_nDate)
                break;
            byLastSide = kept.m_bySide;
            double dPrice = 0;
            DWORD dwShares = 0;
            AdjustUserTrade(dwGoodsID, kept, dPrice, dwShares);
            if (kept.m_bySide == 1)
                nSum += dwShares;
            else
                nSum -= dwShares;
        }
    const auto nVolume = static_cast<unsigned>(trade.m_nQuantity);
    if (bSell)
    {
        // Nothing held (no trades at all included) leaves nothing to sell.
        if (nVolume > nSum)
        {
            strMessage = "可卖出股数不足";
            return FALSE;
        }
        return TRUE;
    }
    if (nSum == 0 || trade.m_bySide != 1)
        return TRUE;
    if (byLastSide != 1)
    {
        strMessage = "出货期间不允许买入";
        return FALSE;
    }
    if (nVolume + nSum > kMaxHeldShares)
    {
        strMessage = "最大可持有1000万股，请修正买入股数";
        return FALSE;
    }
    return TRUE;
}

BOOL CDataUserTrade::GetTradeGoodsIds(std::vector<DWORD>& arrGoods) const
{
    arrGoods.clear();
    for (const auto& entry : m_entries)
        arrGoods.push_back(entry.first);
    return TRUE;
}

BOOL CDataUserTrade::GetTradeList(DWORD dwGoodsID, int nSideMask,
                                  std::vector<CUserTradeData>& arrOut) const
{
    arrOut.clear();
    if (dwGoodsID != 0)
    {
        const std::vector<CUserTradeData>* pTrades = FindTrades(dwGoodsID);
        if (pTrades == nullptr)
            return FALSE;
        for (auto it = pTrades->rbegin(); it != pTrades->rend(); ++it)
            if (it->m_bySide & nSideMask)
                arrOut.push_back(*it);
        return TRUE;
    }
    CSortArrayNew<CUserTradeData> arrSorted(0);
    for (const auto& entry : m_entries)
        for (auto it = entry.second.rbegin(); it != entry.second.rend(); ++it)
            if (it->m_bySide & nSideMask)
                arrSorted.Insert(*it);
    for (INT_PTR i = 0; i < arrSorted.GetSize(); ++i)
        arrOut.push_back(arrSorted[i]);
    return TRUE;
}

void CDataUserTrade::OnDownloadFinished(const CString& /*strName*/)
{
    // The files now hold what the cloud holds; memory held what this machine saved. Every goods
    // is read again from its file, and a trade of memory the file lacks (saved while the cloud
    // could not be reached, or the record changed elsewhere meanwhile) is put back and saved.
    std::vector<std::pair<DWORD, std::vector<CUserTradeData>>> arrBefore;
    arrBefore.swap(m_entries);
    EnumRecords(nullptr, 0);
    for (const auto& [dwGoodsID, arrOld] : arrBefore)
    {
        std::vector<CUserTradeData>* pRead = FindTrades(dwGoodsID);
        if (pRead == nullptr)
        {
            m_entries.emplace_back(dwGoodsID, std::vector<CUserTradeData>());
            pRead = &m_entries.back().second;
        }
        std::vector<CUserTradeData> arrMerged = *pRead;
        bool bAdded = false;
        for (const CUserTradeData& trade : arrOld)
        {
            bool bKnown = false;
            for (const CUserTradeData& read : *pRead)
                bKnown = bKnown || IsSameUserTrade(read, trade);
            if (bKnown)
                continue;
            InsertUserTrade(arrMerged, trade);
            bAdded = true;
        }
        if (bAdded && SaveTrades(dwGoodsID, arrMerged))
            *pRead = std::move(arrMerged);
        else if (bAdded)
            // Not saved: memory keeps what this machine had, so that nothing is lost.
            *pRead = arrOld;
    }
    if (m_bRetrying)
    {
        LogCloudLine("user data download given up", "simulated trades");
        return;
    }
    // Trades are not among the kinds the registry waits for: loaded, but nothing to report.
    SetLoaded();
    PostToMainFrame(WM_TRADE_DATE_RESET_DONE, 1, 0);
}

bool CDataUserTrade::GetRecordPath(CString& strPath, const CString& strName)
{
    if (strName != m_strIndexMember && !IsGoodsRecordName(strName))
        return false;
    return CCloudClientWithIndex::GetRecordPath(strPath, strName);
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
    if (data.isNull() || data.empty())
        return true;
    const DWORD dwGoodsID = static_cast<DWORD>(ParseIndexNumber(strName));
    std::vector<CUserTradeData> arrRead;
    for (const Json::Value& item : data)
    {
        CUserTradeData trade;
        if (!trade.ReadJson(item))
            continue;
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
    return static_cast<const CUserTradeData*>(pItems)[nIndex].WriteJson(strText) != FALSE;
}

int CDataUserTrade::DecideMerge(const json::UnknownElement*, const CString&, int, int,
                                const json::UnknownElement*, const CString&, int, int, INT_PTR)
{
    return 0;
}

int CDataUserTrade::Retry(CCloudRequest& request)
{
    m_bRetrying = true;
    const int nSent = CCloudClientWithIndex::Retry(request);
    m_bRetrying = false;
    return nSent;
}
