/*
 * Loads lists of news titles from several web services. A class's Request builds the address and
 * SendGet keeps the request's id; the reply passes through OnHttpData and OnReply to DecodeInto,
 * which calls the class's own Decode on a fresh list and replaces m_arTitles only if that
 * succeeds. The listener hears of accepted lists, while failures are logged and the old list
 * stays. The headline class needs two requests in a row, the focus class joins two sources, and
 * the watchlist classes build their query from the user's goods.
 */
#include "core/news/NewsHttpData.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/news/NewsHosts.h"
#include "core/news/NewsLog.h"
#include "core/text/CodePage.h"
#include "core/text/JsonRoutines.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqc/Buffer.h"

#include <json/value.h>

#include <cstdlib>
#include <set>

namespace news
{

namespace
{

// A member that must be present: a JSON value that is not null.
bool HasNewsMember(const Json::Value& object, const char* pszName)
{
    // JsonCpp's isMember is also true for a member whose value is null, hence the extra test.
    return object.isObject() && object.isMember(pszName) && !object[pszName].isNull();
}

// The text of a string value; empty for any other kind.
CString NewsText(const Json::Value& value)
{
    return value.isString() ? CString(value.asCString()) : CString();
}

CString NewsMemberText(const Json::Value& object, const char* pszName)
{
    // Reading a missing member of a const object gives a null value, which NewsText turns into an
    // empty text.
    return object.isObject() ? NewsText(object[pszName]) : CString();
}

// The code text of a goods of Shanghai or Shenzhen ("sh600000"), else empty.
CString NewsCodeOf(DWORD dwGoodsID)
{
    // The millions give the market and the rest the code: 600000 becomes "sh600000", 1 becomes
    // "sh000001", 1399001 becomes "sz399001", and 2000001 gives an empty text.
    CString str;
    if (dwGoodsID / 1000000 == 0)
        str.Format("sh%06ld", static_cast<long>(dwGoodsID % 1000000));
    else if (dwGoodsID / 1000000 == 1)
        str.Format("sz%06ld", static_cast<long>(dwGoodsID % 1000000));
    return str;
}

} // namespace

// ---------------------------------------------------------------------------------------------

CNewsTitleData_Http::CNewsTitleData_Http(IUpdateNewsTitleDataListener* pListener, int nType)
    : CNewsTitleData(pListener, 1, nType)
{
}

CNewsTitleData_Http::~CNewsTitleData_Http()
{
    // Named with its class because a destructor runs this class's version in any case; a derived
    // class with more to cancel needs a destructor of its own.
    CNewsTitleData_Http::Cancel();
}

void CNewsTitleData_Http::Cancel()
{
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
    // Zero means nothing is pending, and the reply handlers refuse an answer once its id is gone.
    m_dwRequestId = 0;
}

// Drops the request before, so that only the latest one can fill the list. On failure the id stays
// zero, the list is kept and the listener is not told.
BOOL CNewsTitleData_Http::SendGet(const CString& strUrl, bool bTimeStamp)
{
    Cancel();
    const CString strSent = bTimeStamp ? AddTimeStampParam(strUrl) : strUrl;
    DWORD dwId = 0;
    if (!IHttpClient::Get(strSent, this, &dwId))
    {
        LogNewsLine(GetName(), "request not started: " + strSent);
        return FALSE;
    }
    m_dwRequestId = dwId;
    return TRUE;
}

// Decodes a reply that comes in a buffer instead of over HTTP. The buffer signals missing data by
// throwing an int. The listener is not called on this path.
void CNewsTitleData_Http::Parse(CBuffer& reply)
{
    try
    {
        DecodeInto(reply.ReadString());
    }
    catch (int)
    {
        LogNewsLine(GetName(), "reply buffer without its text");
    }
}

bool CNewsTitleData_Http::DecodeInto(const CString& strText)
{
    // Decode fills this separate list, so a reply refused halfway cannot damage the one on view. A
    // valid reply without rows does replace it, with an empty list.
    CSortArray<CNewsTitle> arTitles{0};
    CString strWhy;
    if (!Decode(strText, arTitles, strWhy))
    {
        LogNewsLine(GetName(), "reply refused, list kept: " + strWhy);
        return false;
    }
    m_arTitles = arTitles;
    return true;
}

void CNewsTitleData_Http::OnReply(const CString& strText)
{
    // A refused reply leaves the list as it was, so there is nothing to tell the listener.
    if (DecodeInto(strText) && m_pListener)
        m_pListener->OnNewsTitleUpdated();
}

void CNewsTitleData_Http::OnFailure(DWORD, const CString& strWhy)
{
    LogNewsLine(GetName(), "request failed, list kept: " + strWhy);
}

void CNewsTitleData_Http::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    if (dwRequestId == 0 || dwRequestId != m_dwRequestId || pData == nullptr)
        return;
    // Cleared before the reply is handled, so the object counts as idle if the listener asks again
    // from its callback.
    m_dwRequestId = 0;
    // A negative length is taken as an empty reply, which Decode then judges.
    OnReply(CString(pData, nLength > 0 ? nLength : 0));
}

void CNewsTitleData_Http::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID)
{
    if (dwRequestId == 0 || dwRequestId != m_dwRequestId)
        return;
    m_dwRequestId = 0;
    CString strWhy;
    strWhy.Format("%d %s", nCode, lpszMessage ? lpszMessage : "");
    OnFailure(dwRequestId, strWhy);
}

// Completes an item with its type and source tag, asks for its key and adds it. Callers fill the
// other fields first, because the list takes the item as it stands here.
void CNewsTitleData_Http::AddItem(CSortArray<CNewsTitle>& arTitles, CNewsTitle& item,
                                  const char* pszTag) const
{
    item.m_nType = m_nType;
    item.m_strSourceTag = pszTag;
    item.GetKey();
    arTitles.Add(item);
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_VexoFocus::CNewsTitleData_VexoFocus(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_Http(pListener, 701)
{
}

CNewsTitleData_VexoFocus::~CNewsTitleData_VexoFocus()
{
    // Needed besides the base destructor, which can no longer reach the second request.
    CNewsTitleData_VexoFocus::Cancel();
}

void CNewsTitleData_VexoFocus::Cancel()
{
    CNewsTitleData_Http::Cancel();
    if (m_dwSecondId != 0)
        IHttpClient::CancelHttpRequest(m_dwSecondId);
    m_dwSecondId = 0;
}

// Starts the first of two steps: the index gives the ids of the headlines, and OnIndex then asks
// for their details.
void CNewsTitleData_VexoFocus::Request(CBuffer& params)
{
    try
    {
        m_nCount = params.ReadShort();
    }
    catch (int)
    {
        // A short parameter buffer keeps the count it had.
    }
    // Also drops a second step still under way, whose answer would belong to the former request.
    Cancel();
    SendGet(GetVexoNewsHost() + "/getVexoNewsIndex?chlid=stock_yaowen");
}

void CNewsTitleData_VexoFocus::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    // The second step's id is tested first: its reply is the list itself, while the first step's
    // reply is only the index.
    if (dwRequestId != 0 && dwRequestId == m_dwSecondId && pData != nullptr)
    {
        m_dwSecondId = 0;
        OnReply(CString(pData, nLength > 0 ? nLength : 0));
        return;
    }
    if (dwRequestId == 0 || dwRequestId != m_dwRequestId || pData == nullptr)
        return;
    m_dwRequestId = 0;
    OnIndex(CString(pData, nLength > 0 ? nLength : 0));
}

void CNewsTitleData_VexoFocus::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage,
                                           LPVOID pUserData)
{
    // Only the second step is handled here; a failed index goes to the base class. The list stays
    // in both cases.
    if (dwRequestId != 0 && dwRequestId == m_dwSecondId)
    {
        m_dwSecondId = 0;
        CString strWhy;
        strWhy.Format("%d %s", nCode, lpszMessage ? lpszMessage : "");
        OnFailure(dwRequestId, strWhy);
        return;
    }
    CNewsTitleData_Http::OnHttpError(dwRequestId, nCode, lpszMessage, pUserData);
}

void CNewsTitleData_VexoFocus::OnIndex(const CString& strText)
{
    Json::Value root;
    const Json::Value* pIds = nullptr;
    if (!ParseJson(strText, root) || !root.isObject() || !GetJsonArray("ids", pIds, root) ||
        !pIds->isArray())
    {
        LogNewsLine(GetName(), "headline index refused, list kept");
        return;
    }
    // The count limits how many ids are asked for: with 3 and five ids in the index, the first
    // three go out. A count of zero or less takes none and ends in the empty case below.
    const int nMax = m_nCount;
    CString strIds;
    for (Json::ArrayIndex i = 0; i < pIds->size() && static_cast<int>(i) < nMax; ++i)
        strIds += NewsMemberText((*pIds)[i], "id") + ",";
    if (strIds.IsEmpty())
    {
        // An index without ids: no headlines today.
        m_arTitles.RemoveAll();
        if (m_pListener)
            m_pListener->OnNewsTitleUpdated();
        return;
    }
    // Removes the comma after the last id: "a,b,c," becomes "a,b,c".
    strIds.Delete(strIds.GetLength() - 1);
    // The second step goes without the time stamp; the list of ids makes it unique anyway.
    DWORD dwId = 0;
    const CString strUrl = GetVexoNewsHost() + "/getVexoNewsListItems?ids=" + strIds;
    if (!IHttpClient::Get(strUrl, this, &dwId))
    {
        LogNewsLine(GetName(), "request not started: " + strUrl);
        return;
    }
    // From here the reply is matched by this id; the first step's id was cleared before OnIndex
    // ran.
    m_dwSecondId = dwId;
}

bool CNewsTitleData_VexoFocus::Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                                      CString& strWhy)
{
    Json::Value root;
    // Unicode escapes are resolved in the raw text, before the parser sees it.
    const CString strPlain = UnescapeUnicode(strText);
    if (strPlain.IsEmpty() || !ParseJson(strPlain, root) || !root.isObject())
    {
        strWhy = "not JSON";
        return false;
    }
    const Json::Value& list = root["newslist"];
    if (!list.isArray())
    {
        strWhy = "no \"newslist\" array";
        return false;
    }
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    for (const Json::Value& element : list)
    {
        // An entry without a title cannot be shown and is skipped; the rest of the list still
        // counts.
        if (!HasNewsMember(element, "title"))
            continue;
        CNewsTitle item;
        item.m_strTitle = NewsMemberText(element, "title");
        item.m_strId = NewsMemberText(element, "id");
        item.m_strUrl = NewsMemberText(element, "url");
        item.m_strMedia = NewsMemberText(element, "source");
        item.m_strDateTime = NewsMemberText(element, "time");
        // "MM-DD hh:mm" is this year's.
        if (item.m_strDateTime.GetLength() == 11)
        {
            CString strFull;
            strFull.Format("%4d-%s", now.wYear, item.m_strDateTime.GetString());
            item.m_strDateTime = strFull;
        }
        item.m_nOwnerId = m_nId;
        AddItem(arTitles, item, "orvanta");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_WQFocus::CNewsTitleData_WQFocus(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_WQFocus(pListener, 706, "/news/newslist.ashx?typeid=1518&top=%d")
{
}

// Lets a derived class reuse Request and Decode with another type and path. The format must hold
// exactly one %d, which takes the count.
CNewsTitleData_WQFocus::CNewsTitleData_WQFocus(IUpdateNewsTitleDataListener* pListener, int nType,
                                               const char* pszPathFormat)
    : CNewsTitleData_Http(pListener, nType), m_pszPathFormat(pszPathFormat)
{
}

void CNewsTitleData_WQFocus::Request(CBuffer& params)
{
    try
    {
        m_nCount = params.ReadShort();
    }
    catch (int)
    {
        // A short parameter buffer keeps the count it had.
    }
    CString strPath;
    // With a count of 20 the path ends in "top=20".
    strPath.Format(m_pszPathFormat, static_cast<int>(m_nCount));
    SendGet(GetWQNewsHost() + strPath);
}

bool CNewsTitleData_WQFocus::Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                                    CString& strWhy)
{
    Json::Value root;
    if (strText.IsEmpty() || !ParseJson(strText, root) || !root.isObject())
    {
        strWhy = "not JSON";
        return false;
    }
    // The member is tested before the loop, so a reply without a list is refused and does not
    // count as an empty one.
    if (!HasNewsMember(root, "list") || !root["list"].isArray())
    {
        strWhy = "no \"list\" array";
        return false;
    }
    for (const Json::Value& element : root["list"])
    {
        if (!HasNewsMember(element, "Title"))
            continue;
        CNewsTitle item;
        item.m_strTitle = NewsMemberText(element, "Title");
        const Json::Value& id = element["Id"];
        // The id may come as a number or as text: 123 and "123" both end as "123". Other kinds
        // give an empty id.
        if (id.isInt())
            item.m_strId.Format("%d", id.asInt());
        else
            item.m_strId = NewsText(id);
        item.m_strDateTime = NewsMemberText(element, "SPTime");
        item.m_strMedia = NewsMemberText(element, "Source");
        item.m_nOwnerId = m_nId;
        AddItem(arTitles, item, "WQ");
    }
    return true;
}

CNewsTitleData_WQCompany::CNewsTitleData_WQCompany(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_WQFocus(pListener, 802, "/news/NewsList.ashx?typeid=0103&top=%d")
{
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_Focus::CNewsTitleData_Focus(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData(nullptr, 0, 0), m_vexo(pListener), m_wq(pListener)
{
}

// Both halves hold the caller's listener, so one request can bring two updates, each when its own
// reply is in; GetTitles may then return only one half's news.
void CNewsTitleData_Focus::Request(CBuffer& params)
{
    m_vexo.Request(params);
    m_wq.Request(params);
}

void CNewsTitleData_Focus::GetTitles(CSortArray<CNewsTitle>& arTitles)
{
    arTitles.RemoveAll();
    // The casts give both halves one type, which a braced list in a range-for needs. The lists
    // stay with the halves and are copied together on each call.
    for (const CNewsTitleData* pHalf :
         {static_cast<const CNewsTitleData*>(&m_vexo), static_cast<const CNewsTitleData*>(&m_wq)})
        for (INT_PTR i = 0; i < pHalf->m_arTitles.GetSize(); ++i)
            arTitles.Add(pHalf->m_arTitles[i]);
}

void CNewsTitleData_Focus::Cancel()
{
    m_vexo.Cancel();
    m_wq.Cancel();
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_Stock::CNewsTitleData_Stock(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_Http(pListener, 700)
{
}

void CNewsTitleData_Stock::Request(CBuffer& params)
{
    int nGoodsID = 0;
    try
    {
        nGoodsID = params.ReadInt();
    }
    catch (int)
    {
        // Without a goods number nothing changes, and a request already running goes on.
        return;
    }
    // A late answer for the goods before is of no use now.
    Cancel();
    // The sign is checked before the cast, since a negative number would turn into a huge unsigned
    // one. Goods outside the two markets give no code and send nothing.
    const CString strCode = nGoodsID > 0 ? NewsCodeOf(static_cast<DWORD>(nGoodsID)) : CString();
    if (strCode.IsEmpty())
        return;
    // Set before sending because Decode stamps each item with m_nId. The Cancel above keeps a
    // reply for the former goods from being stamped with this number.
    m_nId = nGoodsID;
    SendGet(GetStockNewsHost() + "/more.php?q=" + strCode + "&page=1");
}

bool CNewsTitleData_Stock::Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                                  CString& strWhy)
{
    // The list is a script assignment with single-quoted strings: the object alone, in
    // double quotes.
    const int nFirst = strText.Find('{');
    // Takes the first '{' to the last '}': "var a={'data':[]};" has them at 6 and 16, so 11
    // characters are cut out and become {"data":[]}.
    const int nLast = strText.ReverseFind('}');
    if (nFirst < 0 || nLast < nFirst)
    {
        strWhy = "no object in the reply";
        return false;
    }
    CString strJson = strText.Mid(nFirst, nLast - nFirst + 1);
    strJson.Replace('\'', '"');
    Json::Value root;
    if (!ParseJson(strJson, root) || !root.isObject())
    {
        strWhy = "not JSON";
        return false;
    }
    if (!HasNewsMember(root, "data") || !root["data"].isArray())
    {
        strWhy = "no \"data\" array";
        return false;
    }
    for (const Json::Value& element : root["data"])
    {
        // A row is an array of time, id, title and address, in that order. Three entries are
        // enough: reading past the end of a const JsonCpp array gives null, so the address is then
        // empty.
        if (!element.isArray() || element.size() < 3 || element[2].isNull())
            continue;
        CNewsTitle item;
        item.m_strTitle = NewsText(element[2]);
        item.m_strDateTime = NewsText(element[0]);
        item.m_strId = NewsText(element[1]);
        item.m_strUrl = NewsText(element[3]);
        item.m_nOwnerId = m_nId;
        AddItem(arTitles, item, "orvanta");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_Watchlist::CNewsTitleData_Watchlist(IUpdateNewsTitleDataListener* pListener,
                                                   int nType)
    : CNewsTitleData_Http(pListener, nType)
{
}

CString CNewsTitleData_Watchlist::WatchlistCodes(bool bIndexesWhenEmpty)
{
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_USER;
    group.m_strName = GROUP_NAME_WATCHLIST;
    group.LoadGoods();
    // The set drops duplicates and sorts by number, so the same goods give the same text whatever
    // their order in the group. TakeCodes relies on that when it compares texts.
    std::set<DWORD> ids;
    for (INT_PTR i = 0; i < group.m_arrGoodsID.GetSize(); ++i)
        ids.insert(group.m_arrGoodsID[i]);
    // The two numbers come out as "sh000001,sz399001".
    if (ids.empty() && bIndexesWhenEmpty)
        ids = {1, 1399001};
    CString strCodes;
    for (DWORD id : ids)
    {
        const CString strCode = NewsCodeOf(id);
        // Goods of other markets have no code and are left out, so the text can be empty although
        // the group is not.
        if (!strCode.IsEmpty())
            strCodes += strCode + ",";
    }
    if (!strCodes.IsEmpty())
        strCodes.Delete(strCodes.GetLength() - 1);
    return strCodes;
}

// The reverse of NewsCodeOf: "sh600000" gives 600000 and "sz399001" gives 1399001. Another prefix,
// a non-digit or a missing number gives the default.
int CNewsTitleData_Watchlist::GoodsOfCode(const CString& strCode, int nDefault)
{
    const CString strPrefix = strCode.Left(2);
    const CString strDigits = strCode.Mid(2);
    if (strDigits.IsEmpty() || strDigits.SpanIncluding("0123456789") != strDigits ||
        strDigits.GetLength() > 6)
        return nDefault;
    const int nNumber = atoi(strDigits.GetString());
    if (strPrefix == "sh")
        return nNumber;
    if (strPrefix == "sz")
        return 1000000 + nNumber;
    return nDefault;
}

// Holds back a repeated query: the same codes within kRepeatMs of the last accepted call return
// false, while changed codes pass at once. The unsigned tick difference also holds across a wrap.
bool CNewsTitleData_Watchlist::TakeCodes(const CString& strCodes)
{
    const DWORD dwNow = GetTickCount();
    if (m_bSent && strCodes == m_strLastCodes && dwNow - m_dwLastTick <= kRepeatMs)
        return false;
    // Without this flag a first call could be mistaken for a repeat of the initial values.
    m_bSent = true;
    // Noted before the request goes out, so the pause applies whatever becomes of it.
    m_strLastCodes = strCodes;
    m_dwLastTick = dwNow;
    return true;
}

void CNewsTitleData_Watchlist::SetOwner(CNewsTitle& item, const CString& strCode) const
{
    // A code that cannot be read falls back to the list's own id. The goods name is filled in only
    // for a positive id that the goods table knows.
    item.m_nOwnerId = GoodsOfCode(strCode, m_nId);
    if (item.m_nOwnerId > 0)
        if (CGoods* pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(item.m_nOwnerId), FALSE))
            item.m_strGoodsName = pGoods->GetName();
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_ZXXW::CNewsTitleData_ZXXW(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_Watchlist(pListener, 707)
{
}

void CNewsTitleData_ZXXW::Request(CBuffer&)
{
    const CString strCodes = WatchlistCodes(false);
    if (strCodes.IsEmpty())
    {
        // A reply still under way would fill the list again after it has been emptied.
        Cancel();
        m_arTitles.RemoveAll();
        // The list has changed without any request, so the listener is told here.
        if (m_pListener)
            m_pListener->OnNewsTitleUpdated();
        return;
    }
    // For a repeat nothing is sent and the present list stays.
    if (TakeCodes(strCodes))
        SendGet(GetStockNewsHost() + "/index.php?q=" + strCodes + "&modid=1");
}

bool CNewsTitleData_ZXXW::Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                                 CString& strWhy)
{
    CString strFlat = strText;
    // Line breaks go first, so that brackets standing on separate lines become the "[[" and "]]"
    // searched for below.
    strFlat.Remove('\r');
    strFlat.Remove('\n');
    const int nOpen = strFlat.Find("[[");
    const int nClose = strFlat.Find("]]");
    if (nOpen < 0 || nClose < nOpen)
    {
        // The service answers an empty list as "[]"; anything else is not its page.
        if (strFlat.Find("[]") >= 0)
            return true;
        strWhy = "no list in the reply";
        return false;
    }
    // The cut stops before "]]", which is then put back: x=[["t","1","A"]]; becomes
    // {"data":[["t","1","A"]]}.
    const CString strJson = "{\"data\":" + strFlat.Mid(nOpen, nClose - nOpen) + "]]}";
    Json::Value root;
    if (!ParseJson(strJson, root) || !root.isObject() || !root["data"].isArray())
    {
        strWhy = "not JSON";
        return false;
    }
    for (const Json::Value& element : root["data"])
    {
        // Rows hold time, id, title, address and goods code. The last two may be missing and then
        // read as empty, which leaves the owner at the default.
        if (!element.isArray() || element.size() < 3 || element[2].isNull())
            continue;
        CNewsTitle item;
        item.m_strTitle = NewsText(element[2]);
        item.m_strDateTime = NewsText(element[0]);
        item.m_strId = NewsText(element[1]);
        item.m_strUrl = NewsText(element[3]);
        SetOwner(item, NewsText(element[4]));
        AddItem(arTitles, item, "orvanta");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_ZXGG::CNewsTitleData_ZXGG(IUpdateNewsTitleDataListener* pListener)
    : CNewsTitleData_Watchlist(pListener, 710)
{
}

void CNewsTitleData_ZXGG::Request(CBuffer&)
{
    // An empty watchlist asks for the announcements of the two indexes here, where the news list
    // above is emptied instead.
    const CString strCodes = WatchlistCodes(true);
    if (TakeCodes(strCodes))
        SendGet(GetStockAppHost() + "/appstock/news/info/search?symbol=" + strCodes +
                "&type=0&page=1&n=84");
}

bool CNewsTitleData_ZXGG::Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                                 CString& strWhy)
{
    Json::Value root;
    const CString strPlain = UnescapeUnicode(strText);
    if (strPlain.IsEmpty() || !ParseJson(strPlain, root) || !root.isObject())
    {
        strWhy = "not JSON";
        return false;
    }
    int nCode = 0;
    // The service reports its own errors in "code": a value other than zero refuses the reply,
    // while a reply without the member is judged by its data alone.
    if (HasNewsMember(root, "code") && GetJsonInt("code", nCode, root) && nCode != 0)
    {
        strWhy.Format("code %d", nCode);
        return false;
    }
    const Json::Value& outer = root["data"];
    // The rows lie two levels down, in "data" inside "data". An empty outer value is refused, so
    // the old list stays; an empty inner array is accepted and clears it.
    if (outer.isNull() || outer.empty() || !HasNewsMember(outer, "data") ||
        !outer["data"].isArray())
    {
        strWhy = "no \"data\" list";
        return false;
    }
    for (const Json::Value& element : outer["data"])
    {
        if (!HasNewsMember(element, "title"))
            continue;
        CNewsTitle item;
        item.m_strTitle = NewsMemberText(element, "title");
        item.m_strDateTime = NewsMemberText(element, "time");
        item.m_strId = NewsMemberText(element, "id");
        item.m_strUrl = NewsMemberText(element, "url");
        // The reply covers several goods at once, so each item gets its owner from its own symbol.
        SetOwner(item, NewsMemberText(element, "symbol"));
        AddItem(arTitles, item, "orvanta");
    }
    return true;
}

} // namespace news
