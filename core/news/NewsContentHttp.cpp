/*
 * Fetches the body of one article over HTTP and reduces the reply to its text. Request builds the
 * address for the title's type and keeps the request's id; OnHttpData parses the reply, saves it
 * to the cache and tells the listener, while OnHttpError empties the body and tells the same
 * listener. m_dwRequestId ties them together: zero means nothing is pending, and an answer with
 * another id is dropped. MakeUrl and ParseText both switch on the type, so a new type needs a case
 * in each unless the default service suits it.
 */
#include "core/news/NewsContent.h"

#include "core/news/NewsHosts.h"
#include "core/news/NewsLog.h"
#include "core/text/CodePage.h"
#include "core/text/JsonModel.h"
#include "core/text/JsonRoutines.h"
#include "core/text/UrlRoutines.h"

#include <json/value.h>
#include <tinyxml.h>

#include <string>
#include <string_view>

namespace news
{

namespace
{

// The text of a string member of a JsonCpp object; empty for anything else.
CString NewsBodyMember(const Json::Value& object, const char* pszName)
{
    // The kind is checked first because asCString is meant for strings and fails on an object or
    // array.
    if (!object.isObject() || !object.isMember(pszName) || !object[pszName].isString())
        return CString();
    return CString(object[pszName].asCString());
}

// A string member of a document-model object copied out when present.
void CopyNewsJsonString(const json::Object& object, const char* pszName, CString& strOut)
{
    const json::Object::const_iterator it = object.Find(pszName);
    if (it != object.End() && it->element.Type() == json::StringElement)
        strOut = json_cast<const json::String&>(it->element).Value().c_str();
}

// The article service's XML: <info><data>...<content>text</content>...</data></info>.
CString NewsXmlContent(const CString& strText)
{
    TiXmlDocument document;
    // The legacy encoding makes TinyXML take the bytes as they are; the caller has already
    // converted them from UTF-8.
    document.Parse(strText.GetString(), nullptr, TIXML_ENCODING_LEGACY);
    if (document.Error())
        return CString();
    const TiXmlElement* pInfo = document.RootElement();
    if (pInfo == nullptr || std::string_view(pInfo->Value()) != "info")
        return CString();
    const TiXmlElement* pData = pInfo->FirstChildElement("data");
    if (pData == nullptr)
        return CString();
    const TiXmlElement* pContent = pData->FirstChildElement("content");
    // An empty content element has no child node, so it gives an empty body here.
    if (pContent == nullptr || pContent->FirstChild() == nullptr)
        return CString();
    return CString(pContent->FirstChild()->Value());
}

} // namespace

// Takes all three texts or none: they are gathered in locals and handed over only when the whole
// document has been walked. A missing or wrongly typed level makes json_cast throw, which leaves
// the outputs empty.
void ParseNewsContentJson(const CString& strText, CString& strTitle, CString& strDate,
                          CString& strContent)
{
    strTitle.Empty();
    strDate.Empty();
    strContent.Empty();
    CString strFoundTitle, strFoundDate, strFoundContent;
    try
    {
        json::Object document;
        ParseJsonDocument(strText, document);
        const json::Array& root = json_cast<const json::Array&>(document["root"]);
        for (json::Array::const_iterator it = root.Begin(); it != root.End(); ++it)
        {
            const json::Object& element = json_cast<const json::Object&>(*it);
            const json::Array& data = json_cast<const json::Array&>(element["data"]);
            for (json::Array::const_iterator at = data.Begin(); at != data.End(); ++at)
            {
                const json::Object& item = json_cast<const json::Object&>(*at);
                // Later items overwrite earlier ones member by member: a first item with Title "A"
                // and Content "x", then one with only Title "B", gives "B" and "x".
                CopyNewsJsonString(item, "Content", strFoundContent);
                CopyNewsJsonString(item, "Title", strFoundTitle);
                CopyNewsJsonString(item, "Date", strFoundDate);
            }
        }
    }
    catch (const json::Exception&)
    {
        return; // not a document of this shape: nothing is taken
    }
    strTitle = strFoundTitle;
    strDate = strFoundDate;
    strContent = strFoundContent;
}

// ---------------------------------------------------------------------------------------------

CNewsContentData_Http::CNewsContentData_Http(IUpdateNewsContentDataListener* pListener)
    : CNewsContentData(pListener, 1)
{
}

CNewsContentData_Http::~CNewsContentData_Http()
{
    // Without this an answer could still arrive for a deleted object.
    Cancel();
}

void CNewsContentData_Http::Cancel()
{
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
    // With the id back at zero a second Cancel does nothing, and a late answer no longer matches.
    m_dwRequestId = 0;
}

CString CNewsContentData_Http::MakeUrl() const
{
    CString strUrl;
    switch (m_title.m_nType)
    {
    case 706:
    case 802:
        strUrl.Format("%s/news/unews.ashx?id=%s", GetWQNewsHost().GetString(),
                      m_title.m_strId.GetString());
        break;
    case 710:
        strUrl.Format("%s/appstock/news/content/content?id=%s", GetStockAppHost().GetString(),
                      m_title.m_strId.GetString());
        break;
    case 900:
        // News id 123 with message type 0 ends in "/newme123.json", with any other message type in
        // "/blindtext123.json".
        strUrl.Format("%s%s%u.json", GetEventDataHost().GetString(),
                      m_title.m_nMsgType != 0 ? "/temdata/sddv2/blindtext/blindtext"
                                              : "/temdata/sddv2/newme/newme",
                      m_title.m_nNewsId);
        break;
    case 1000:
        strUrl = m_title.m_strUrl;
        break;
    default:
    {
        // The article's address without its fragment, which names a place in the page only.
        CString strLink = m_title.m_strUrl;
        const int nHash = strLink.Find('#');
        if (nHash >= 0)
            strLink = strLink.Left(nHash);
        // The link is itself a parameter value, so it is encoded; a bare '&' in it would end the
        // parameter q early.
        strUrl.Format("%s/Quonk/?_c=news&_a=getNewsByUrl&q=%s&fmt=xml",
                      GetNewsByUrlHost().GetString(), UrlEncodeForm(strLink).GetString());
        break;
    }
    }
    return strUrl;
}

void CNewsContentData_Http::Request()
{
    Cancel();
    m_bFailed = FALSE;
    const CString strUrl = AddTimeStampParam(MakeUrl());
    DWORD dwId = 0;
    // When the request cannot start the listener is not told and the id stays zero, so a caller
    // that waits for an answer needs a time limit of its own.
    if (!IHttpClient::Get(strUrl, this, &dwId))
    {
        LogNewsLine("CNewsContentData_Http", "request not started: " + strUrl);
        return;
    }
    m_dwRequestId = dwId;
}

void CNewsContentData_Http::ParseText(const char* pszText, int nLength)
{
    // Everything is reset before the length is checked, so an empty or unreadable reply cannot
    // leave the former article's text behind.
    m_content.m_strContent.Empty();
    m_content.m_nSpare1 = m_content.m_nSpare2 = 0;
    m_content.m_nReceived = m_content.m_nTotal = 0;
    if (pszText == nullptr || nLength <= 0)
        return;
    const CString strText(pszText, nLength);
    CString& strBody = m_content.m_strContent;
    switch (m_title.m_nType)
    {
    case 706:
    case 802:
    {
        Json::Value root;
        if (ParseJson(strText, root))
            strBody = NewsBodyMember(root, "Content");
        break;
    }
    case 710:
    {
        Json::Value root;
        // The array must have an element before index 0 is read.
        if (ParseJson(UnescapeUnicode(strText), root) && root.isObject() &&
            root["data"].isArray() && !root["data"].empty())
            strBody = NewsBodyMember(root["data"][0u], "detail");
        break;
    }
    case 900:
    case 1000:
    {
        CString strTitle, strDate;
        ParseNewsContentJson(Utf8ToAnsi(strText.GetString()), strTitle, strDate, strBody);
        // A refused document and one without content both get this fixed text, so the body is not
        // left blank for these types.
        if (strBody.IsEmpty())
            strBody = "无内容";
        break;
    }
    default:
        strBody = NewsXmlContent(Utf8ToAnsi(strText.GetString()));
        break;
    }
}

void CNewsContentData_Http::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    if (dwRequestId == 0 || dwRequestId != m_dwRequestId || pData == nullptr)
        return;
    // Cleared before the listener runs, so a Request made from the callback does not cancel the
    // finished one.
    m_dwRequestId = 0;
    ParseText(pData, nLength);
    SaveCache();
    // Last: the listener may let the provider go.
    if (m_pListener)
        m_pListener->OnNewsContentUpdated();
}

void CNewsContentData_Http::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID)
{
    if (dwRequestId == 0 || dwRequestId != m_dwRequestId)
        return;
    m_dwRequestId = 0;
    CString strWhy;
    strWhy.Format("request failed: %d %s", nCode, lpszMessage ? lpszMessage : "");
    LogNewsLine("CNewsContentData_Http", strWhy);
    // The emptied body is not saved to the cache, so the failure does not pass for an article
    // later. The listener is told all the same, which ends the prefetcher's wait.
    m_content.m_strContent.Empty();
    m_bFailed = TRUE;
    if (m_pListener)
        m_pListener->OnNewsContentUpdated();
}

} // namespace news
