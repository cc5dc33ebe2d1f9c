/*
 * Asks for the big events of one goods over HTTP and turns the JSON answer into news titles.
 * RequestBigEvents notes the goods in m_nId, drops the titles of another goods and sends the GET;
 * Decode makes titles out of the answer text, and SetEvents takes a ready list instead. m_nId ties
 * them together: Decode stamps it on the titles as their owner and SetEvents compares against it.
 */
#include "core/news/NewsBigEventProvider.h"

#include "core/news/NewsHosts.h"
#include "core/text/CodePage.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/kernel/Time.h"

#include <json/value.h>

#include <atomic>
#include <cstdlib>

namespace news
{

namespace
{
// The running number of big-event items, for the whole process.
int NextBigEventSeq()
{
    // Counts from 1; atomic, so that two threads decoding at once cannot draw the same number.
    static std::atomic<int> nSeq{0};
    return ++nSeq;
}

CString BigEventText(const Json::Value& object, const char* pszName)
{
    // The caller must pass a JSON object. A member that is missing or not a string, a bare number
    // included, reads as empty text, which atoi turns into 0.
    const Json::Value& value = object[pszName];
    return value.isString() ? CString(value.asCString()) : CString();
}

// The member when it is present (not null), else null.
const Json::Value* BigEventMember(const Json::Value& value, const char* pszName)
{
    // The type is tested first because JsonCpp refuses a member lookup in an array or a string.
    // The pointer returned points into the document and lives no longer than it.
    if (!value.isObject() || !value.isMember(pszName) || value[pszName].isNull())
        return nullptr;
    return &value[pszName];
}
} // namespace

CNewsBigEventProvider::CNewsBigEventProvider(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_Http(pListener, 0)
{
}

void CNewsBigEventProvider::Request(CBuffer&) {}

void CNewsBigEventProvider::RequestBigEvents(DWORD dwGoodsID)
{
    // The unsigned difference stays right when GetTickCount wraps: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms. The test of m_nRequests lets the first call through, before m_dwLastTick
    // holds a time.
    const DWORD dwNow = GetTickCount();
    if (m_nRequests > 0 && dwGoodsID == static_cast<DWORD>(m_nId) &&
        dwNow - m_dwLastTick <= kRepeatMs)
        return;
    const bool bOtherGoods = dwGoodsID != static_cast<DWORD>(m_nId);
    m_nId = static_cast<int>(dwGoodsID);
    m_dwLastTick = dwNow;
    ++m_nRequests;
    // Goods, tick and count are set by now, so a listener that asks for the same goods again from
    // the callback is stopped by the test above.
    if (bOtherGoods && m_arTitles.GetSize() > 0)
    {
        m_arTitles.RemoveAll();
        if (m_pListener)
            m_pListener->OnNewsTitleUpdated();
    }
    // The last six digits name the file, padded with zeros: goods 1600519 gives 600519 and 1000001
    // gives 000001.
    CString strPath;
    strPath.Format("/temdata/sddv2/msgeval_v2/msgeval_v2%06d.json",
                   static_cast<int>(dwGoodsID % 1000000));
    SendGet(GetEventDataHost() + strPath);
}

void CNewsBigEventProvider::SetEvents(DWORD dwGoodsID, const CSortArray<CNewsTitle>& arTitles)
{
    if (dwGoodsID == 0 || dwGoodsID != static_cast<DWORD>(m_nId))
        return;
    m_arTitles.RemoveAll();
    for (INT_PTR i = 0; i < arTitles.GetSize(); ++i)
        m_arTitles.Add(arTitles[i]);
    if (m_pListener != nullptr)
        m_pListener->OnNewsTitleUpdated();
}

CString CNewsBigEventProvider::MakeEventLink(int nMsgType, int nNewsId)
{
    // This path serves type 1 and whatever else has no case below. The id is not padded: type 3
    // with id 77 ends in bigindstextnt77.json.
    const char* pszFormat = "/temdata/sddv2/newme/newme%d.json";
    switch (nMsgType)
    {
    case 2:
        pszFormat = "/temdata/sddv2/newmesadata/newmesadata%d.json";
        break;
    case 3:
        pszFormat = "/temdata/sddv2/bigindstextnt/bigindstextnt%d.json";
        break;
    case 4:
        pszFormat = "/temdata/sddv2/blindtext/blindtext%d.json";
        break;
    case 5:
        pszFormat = "/temdata/sddv2/newsconcept/newsconcept%d.json";
        break;
    default:
        break;
    }
    CString strPath;
    strPath.Format(pszFormat, nNewsId);
    return GetEventDataHost() + strPath;
}

bool CNewsBigEventProvider::Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                                   CString& strWhy)
{
    CString strAnsi = strText;
    if (strAnsi.IsEmpty() || !ConvertCodePage(strAnsi, CP_UTF8, CP_ACP))
    {
        strWhy = "not UTF-8 text";
        return false;
    }
    Json::Value root;
    if (!ParseJson(strAnsi, root) || !root.isObject())
    {
        strWhy = "not JSON";
        return false;
    }
    arTitles.SetDirection(0);
    // A missing step makes the next pointer null, so the one test of pData covers the whole walk.
    // "msgqueue" may be an object or an array, whose first element is then taken. The index is
    // written 0u because a plain 0 could also mean a null name.
    const Json::Value* pRoot = BigEventMember(root, "root");
    const Json::Value* pFirst =
        pRoot && pRoot->isArray() && !pRoot->empty() ? &(*pRoot)[0u] : nullptr;
    const Json::Value* pQueue = pFirst ? BigEventMember(*pFirst, "msgqueue") : nullptr;
    if (pQueue && pQueue->isArray())
        pQueue = pQueue->empty() ? nullptr : &(*pQueue)[0u];
    const Json::Value* pData = pQueue ? BigEventMember(*pQueue, "data") : nullptr;
    if (pData == nullptr || !pData->isArray())
    {
        strWhy = "no root[0].msgqueue.data array";
        return false;
    }
    for (Json::ArrayIndex i = 0; i < pData->size(); ++i)
    {
        const Json::Value* pElement = &(*pData)[i];
        if (pElement->isArray())
            pElement = pElement->empty() ? nullptr : &(*pElement)[0u];
        if (pElement == nullptr || BigEventMember(*pElement, "MsgType") == nullptr)
            continue;
        const Json::Value& element = *pElement;
        CNewsTitle item;
        item.Reset();
        item.m_nMsgType = static_cast<std::int16_t>(atoi(BigEventText(element, "MsgType")));
        item.m_strFormat = BigEventText(element, "Format");
        // Left out before it draws a sequence number, so only titles that are kept use one up.
        if (item.m_strFormat.CompareNoCase("PDF") == 0)
            continue;
        item.m_nType = 1000;
        item.m_nOwnerId = m_nId;
        item.m_strTitle = BigEventText(element, "Name4");
        item.m_strId = BigEventText(element, "NewsID");
        item.m_nNewsId = static_cast<UINT>(atoi(item.m_strId));
        item.m_strInfo = BigEventText(element, "Info");
        item.m_nSeq = NextBigEventSeq();
        item.m_nDate = atoi(BigEventText(element, "Date"));
        item.m_strUrl = MakeEventLink(item.m_nMsgType, atoi(item.m_strId));
        // 20240315 splits into 2024, 202403 % 100 = 3 and 15, giving "2024-03-15"; without a date
        // the text is "0000-00-00".
        item.m_strDateTime.Format("%04d-%02d-%02d", item.m_nDate / 10000, item.m_nDate / 100 % 100,
                                  item.m_nDate % 100);
        item.GetKey();
        arTitles.Add(item);
    }
    return true;
}

} // namespace news
