/*
 * Turns text from web pages, XML documents and an ini file into plain values. The functions keep
 * no state between calls: results go out through the reference parameters, and the return value
 * tells whether the text could be read. The XML readers parse into a local TiXmlDocument, so
 * whatever they hand out has to be copied from it. An unusable element does not fail the document:
 * it is left out, or its missing numbers read as 0.
 */
#include "core/net/WebAnswers.h"
#include "core/base/IniFile.h"
#include "core/text/CodePage.h"
#include "platform/wqframe/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The three results are written only at the end, so on FALSE the caller's strings keep what they
// held. For result='bob~~t1~Bo' the value starts 8 characters after the "r" and is cut into bob,
// t1 and Bo.
BOOL ParseWebLoginResult(const CString& strHtml, CString& strUser, CString& strToken,
                         CString& strNickName)
{
    const int nResult = strHtml.Find("result");
    if (nResult < 0)
        return FALSE;
    // "result" and the two characters after it (normally "='").
    const int nStart = nResult + 6 + 2;
    if (nStart > strHtml.GetLength())
        return FALSE;
    const int nEnd = strHtml.Find('\'', nStart);
    if (nEnd < 0)
        return FALSE;
    const CString strValue = strHtml.Mid(nStart, nEnd - nStart);

    // Pieces between "~"; a run of "~" is one separator. Find knows GBK trail bytes.
    CString pieces[3];
    int nPiece = 0;
    int nPos = 0;
    // The loop ends after three pieces, so anything behind the third is ignored. The test nTilde >
    // nPos drops the empty pieces between neighbouring separators: in "bob~~t1" the second "~"
    // sits at nPos 4 and adds nothing.
    while (nPiece < 3 && nPos < strValue.GetLength())
    {
        int nTilde = strValue.Find('~', nPos);
        if (nTilde < 0)
            nTilde = strValue.GetLength();
        if (nTilde > nPos)
            pieces[nPiece++] = strValue.Mid(nPos, nTilde - nPos);
        nPos = nTilde + 1;
    }
    // Without a user name there is nobody to log in.
    if (pieces[0].IsEmpty())
        return FALSE;
    strUser = pieces[0];
    strToken = pieces[1];
    strNickName = UnescapeUnicode(pieces[2]);
    if (strNickName.IsEmpty())
        strNickName = strUser;
    return TRUE;
}

// Groups are added to what the vector already holds, and bAll is set but not reset here, so a
// caller who wants just this document's filter starts with an empty vector and FALSE.
BOOL ParseUsageFilter(std::string_view text, std::vector<int>& groups, BOOL& bAll)
{
    TiXmlDocument document;
    wqframe::ParseXmlText(document, text, TIXML_ENCODING_UTF8);
    const TiXmlElement* pRoot = document.RootElement();
    if (document.Error() || pRoot == nullptr)
        return FALSE;
    for (const TiXmlElement* p = pRoot->FirstChildElement("filter"); p != nullptr;
         p = p->NextSiblingElement("filter"))
    {
        const CString strId = Utf8ToAnsi(p->Attribute("id") ? p->Attribute("id") : "");
        if (strId == "all")
        {
            bAll = TRUE;
            groups.clear();
            break;
        }
        // Integer division cuts the id to its hundreds: 1234 gives 12 and then 1200. An id below
        // 100, or one that is no number, gives 0 and is left out.
        const int nGroup = std::atoi(strId) / 100 * 100;
        if (nGroup > 0 && std::find(groups.begin(), groups.end(), nGroup) == groups.end())
            groups.push_back(nGroup);
    }
    return TRUE;
}

CString ReadUsageFilterUrl(const CString& strIniPath)
{
    return CIniFile(strIniPath).GetString("UA", "FilterURL", "");
}

namespace
{

// A missing attribute reads as empty text.
const char* MLXTipAttribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* psz = pElement->Attribute(pszName);
    return psz ? psz : "";
}

// A missing attribute, or one that does not begin with a number, gives 0, which as a width or
// height makes MLXTipFromElement refuse the tip.
int MLXTipNumber(const TiXmlElement* pElement, const char* pszName)
{
    return static_cast<int>(std::strtol(MLXTipAttribute(pElement, pszName), nullptr, 10));
}

// The tip an element describes; false when it is no usable tip.
bool MLXTipFromElement(const TiXmlElement* pElement, CMLXTip& tip)
{
    const char* pszType = MLXTipAttribute(pElement, "type");
    if (std::strcmp(pszType, "count") == 0)
        tip.m_nType = CMLXTip::TYPE_COUNT;
    else if (std::strcmp(pszType, "date") == 0)
        tip.m_nType = CMLXTip::TYPE_DATE;
    else
        return false;
    tip.m_nValue = MLXTipNumber(pElement, "time");
    tip.m_nWidth = MLXTipNumber(pElement, "width");
    tip.m_nHeight = MLXTipNumber(pElement, "height");
    tip.m_strPage = MLXTipAttribute(pElement, "url");
    tip.m_strPage.Trim();
    // A negative size makes no window either.
    if (tip.m_nWidth <= 0 || tip.m_nHeight <= 0 || tip.m_strPage.IsEmpty())
        return false;
    ConvertCodePage(tip.m_strPage, CP_UTF8, CP_ACP);
    return true;
}

} // namespace

bool ParseMLXTips(const char* pText, size_t nLength, std::vector<CMLXTip>& tips)
{
    TiXmlDocument document;
    if (pText == nullptr ||
        !wqframe::ParseXmlText(document, std::string_view(pText, nLength), TIXML_ENCODING_UTF8))
        return false;
    const TiXmlElement* pRoot = document.RootElement();
    if (pRoot == nullptr)
        return false;
    for (const TiXmlElement* pElement = pRoot->FirstChildElement("mlx"); pElement != nullptr;
         pElement = pElement->NextSiblingElement())
    {
        // A new object for each element: a refused one may be half filled and must not carry over
        // into the next.
        CMLXTip tip;
        if (MLXTipFromElement(pElement, tip))
            tips.push_back(tip);
    }
    return true;
}

namespace
{

// Trims the raw attribute bytes and leaves them in the document's UTF-8, which is why the name is
// read another way in UserHomeTipFromElement.
CString UserHomeTipAttribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* psz = pElement->Attribute(pszName);
    CString str = psz ? psz : "";
    str.Trim();
    return str;
}

UserHomeTip UserHomeTipFromElement(const TiXmlElement* pTip)
{
    UserHomeTip tip;
    tip.nType = std::atoi(UserHomeTipAttribute(pTip, "type"));
    // Trimmed once it is GBK: the trimming knows GBK's double bytes, not UTF-8's.
    const char* pszName = pTip->Attribute("name");
    tip.strName = Utf8ToAnsi(pszName ? pszName : "");
    tip.strName.Trim();
    tip.strUrl = UserHomeTipAttribute(pTip, "url");
    tip.strTimestamp = UserHomeTipAttribute(pTip, "timestamp");
    tip.nShow = std::atoi(UserHomeTipAttribute(pTip, "show"));
    return tip;
}

} // namespace

BOOL ParseUserHomeTips(const char* pszUtf8, size_t nLength, UserHomeTipMap& tips)
{
    TiXmlDocument document;
    if (pszUtf8 == nullptr ||
        !wqframe::ParseXmlText(document, std::string_view(pszUtf8, nLength), TIXML_ENCODING_UTF8))
        return FALSE;
    const TiXmlElement* pRoot = document.RootElement();
    if (pRoot == nullptr)
        return FALSE;
    for (const TiXmlElement* pTip = pRoot->FirstChildElement("tip"); pTip != nullptr;
         pTip = pTip->NextSiblingElement("tip"))
    {
        // A missing or non-numeric type reads as 0, so such tips share the key 0. Tips already in
        // the map handed in also win over new ones of the same type.
        UserHomeTip tip = UserHomeTipFromElement(pTip);
        // Of two tips of one type the first stays.
        tips.emplace(tip.nType, std::move(tip));
    }
    return TRUE;
}
