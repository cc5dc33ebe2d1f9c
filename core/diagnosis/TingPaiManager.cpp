/*
 * Keeps the list of trading suspensions the server sends as JSON and answers whether a goods is
 * halted at a given date and time. RequestData sends the stamp of the last reply; ParseReply takes
 * the new stamp from the pending request, builds a fresh record list and swaps it in; IsSuspended
 * and IsSuspendedAt read that list. The manager holds a reference on the pending request until
 * CancelRequest gives it up, before a new request or on destruction.
 */
#include "core/diagnosis/TingPaiManager.h"

#include "core/diagnosis/DoctorData.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/JsonRoutines.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Network.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

std::unique_ptr<CTingPaiManager>& TingPaiInstanceSlot()
{
    static std::unique_ptr<CTingPaiManager> s_pInstance;
    return s_pInstance;
}

// A plain decimal conversion: leading digits (after blanks and a sign), 0 when there are none.
DWORD Decimal(const std::string& text)
{
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

// "YYYYMMDDhhmm": the first 8 characters are the date, the last 4 the time.
void SplitStamp(const Json::Value& item, const char* pszKey, DWORD& dwDate, DWORD& dwTime)
{
    const Json::Value& v = item[pszKey];
    // A missing key reads as a null value, not a string, so the caller's zeros stay; for the end
    // stamp this means open-ended.
    if (!v.isString())
        return;
    const std::string text = v.asString();
    if (text.empty())
        return;
    dwDate = Decimal(text.substr(0, 8));
    // Base 10 makes the leading zero harmless: a text ending in "0930" gives 930. A text of 4
    // characters or fewer is read whole, as both date and time.
    dwTime = Decimal(text.size() > 4 ? text.substr(text.size() - 4) : text);
}

} // namespace

CTingPaiManager& CTingPaiManager::GetInstance()
{
    auto& slot = TingPaiInstanceSlot();
    if (!slot)
        slot = std::make_unique<CTingPaiManager>();
    return *slot;
}

void CTingPaiManager::DeleteInstance()
{
    TingPaiInstanceSlot().reset();
}

CTingPaiManager::~CTingPaiManager()
{
    CancelRequest();
}

void CTingPaiManager::CancelRequest()
{
    if (m_pRequest == nullptr)
        return;
    m_pRequest->SetStatus(4);
    m_pRequest->Release();
    m_pRequest = nullptr;
}

BOOL CTingPaiManager::RequestData()
{
    CancelRequest();
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr)
        return FALSE;
    m_pRequest = new CDS_DoctorData;
    m_pRequest->m_wKind = 1;
    m_pRequest->m_nVersion = static_cast<int>(m_dwStamp);
    // This is the reference that CancelRequest releases, so m_pRequest stays valid whatever the
    // connection does with its own.
    m_pRequest->AddRef();
    (*ppNetwork)->Send(m_pRequest);
    m_pRequest->SetStatus(1);
    return TRUE;
}

BOOL CTingPaiManager::ParseReply(LPCSTR pszText, int nLength)
{
    if (m_pRequest != nullptr)
        m_dwStamp = static_cast<DWORD>(m_pRequest->m_nVersion);
    if (pszText == nullptr || nLength < 0)
        return FALSE;
    Json::Value document;
    std::string errors;
    if (!ParseJsonText(pszText, pszText + nLength, document, &errors))
    {
        std::fputs("Failed to parse configuration\n", stdout);
        std::fputs(errors.c_str(), stdout);
        return FALSE;
    }
    if (!document.isObject())
        return FALSE;
    const Json::Value& root = document["root"];
    if (!root.isArray() || root.empty())
        return FALSE;
    const Json::Value& first = root[0u];
    if (!first.isObject())
        return FALSE;
    const Json::Value& data = first["data"];
    if (data.isNull())
        return FALSE;

    std::vector<CTingPaiRecord> records;
    records.reserve(30);
    // Any other non-null "data" leaves the new list empty, and the swap below then clears the old
    // records.
    if (data.isArray())
    {
        for (const Json::Value& item : data)
        {
            CTingPaiRecord record;
            // Looking up a key in a non-object is an error in JsonCpp, so such an item is not
            // read; it still adds a default record.
            if (item.isObject())
            {
                SplitStamp(item, "B", record.m_dwBeginDate, record.m_dwBeginTime);
                SplitStamp(item, "E", record.m_dwEndDate, record.m_dwEndTime);
                if (item["R"].isString())
                    record.m_strReason = item["R"].asString().c_str();
                if (item["S"].isString())
                    record.m_nGoodsID = std::atoi(item["S"].asString().c_str());
            }
            records.push_back(record);
        }
    }
    // Swapped in whole: the list is never seen half built.
    m_arrRecords.swap(records);
    return TRUE;
}

BOOL CTingPaiManager::IsSuspended(int nGoodsID) const
{
    const CSystemInfo& info = CSystemInfo::GetInstance();
    // Dropping the last two digits turns the clock value into hhmm: 93015 / 100 = 930.
    return IsSuspendedAt(nGoodsID, static_cast<DWORD>(info.m_nValueDate),
                         static_cast<DWORD>(info.m_nCurTime / 100));
}

BOOL CTingPaiManager::IsSuspendedAt(int nGoodsID, DWORD dwDate, DWORD dwTime) const
{
    const CTingPaiRecord* pRecord = nullptr;
    for (const CTingPaiRecord& record : m_arrRecords)
    {
        if (record.m_nGoodsID == nGoodsID)
        {
            // The first record in document order decides; later ones for the same goods are not
            // looked at.
            pRecord = &record;
            break;
        }
    }
    if (pRecord == nullptr)
        return FALSE;

    if (dwDate < pRecord->m_dwBeginDate ||
        (dwDate == pRecord->m_dwBeginDate && dwTime < pRecord->m_dwBeginTime))
        return FALSE;
    // The begin is inclusive and the end exclusive: with times 930 to 1030 on one day, 930 and
    // 1029 are suspended and 1030 is not.
    if (pRecord->m_dwEndDate != 0 &&
        (dwDate > pRecord->m_dwEndDate ||
         (dwDate == pRecord->m_dwEndDate && dwTime >= pRecord->m_dwEndTime)))
        return FALSE;

    // An open-ended suspension from an earlier day is over once the goods trades again.
    if (pRecord->m_dwEndDate == 0 && pRecord->m_dwBeginDate < dwDate)
    {
        const CGoods* pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoodsID), FALSE);
        // A goods missing from the table gives no sign of trading, so it still counts as
        // suspended.
        if (pGoods != nullptr && pGoods->GetValue(500) > 0)
            return FALSE;
    }
    return TRUE;
}
