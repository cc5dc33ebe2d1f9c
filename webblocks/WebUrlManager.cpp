/*
 * Keeps the user's list of named web addresses and a separate list of recommended ones. LoadJson
 * turns a text into entries and MakeJson writes them back in the same form; a text without
 * addresses leads through LoadDefaultJson to the default entry or to the file that remembers its
 * deletion. The manager owns the entries and hands out bare pointers, so listeners are told before
 * a load frees them. DeleteUrl and ClearUserUrls send no notice, and their callers have to drop
 * the pointers themselves.
 */
#include "webblocks/WebUrlManager.h"

#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/SignedXml.h"
#include "core/base/User.h"
#include "core/base/WebSettings.h"
#include "core/text/JsonRoutines.h"
#include "platform/win/kernel/Path.h"

#include <json/value.h>

#include <algorithm>
#include <filesystem>

namespace
{

// The entries of a list text, or false when the text is damaged: not JSON, no "UserData"
// array, or an element without a string "name" and "url".
bool ParseWebUrlList(const CString& strText, std::vector<std::unique_ptr<WebUrlItem>>& arrOut)
{
    Json::Value document;
    // A missing member would read as an empty array: that is a damaged text too.
    if (!ParseJson(strText, document) || !document.isObject() || !document.isMember("UserData") ||
        !document["UserData"].isArray())
        return false;
    for (const Json::Value& tab : document["UserData"])
    {
        // One bad element fails the whole text. Entries before it are then already in arrOut, so
        // the caller must pass a list it can throw away, as LoadJson does.
        if (!tab.isObject() || !tab["name"].isString() || !tab["url"].isString())
            return false;
        auto pItem = std::make_unique<WebUrlItem>();
        pItem->name = tab["name"].asCString();
        pItem->url = tab["url"].asCString();
        arrOut.push_back(std::move(pItem));
    }
    return true;
}

} // namespace

CWebUrlManager* CWebUrlManager::GetInstance()
{
    static CWebUrlManager s_manager;
    return &s_manager;
}

CWebUrlManager::~CWebUrlManager() = default;

CString CWebUrlManager::GetDefaultName()
{
    return ReadWebSetting("DefaultTabName", "财经");
}

CString CWebUrlManager::FormatEntry(const CString& strName, const CString& strUrl)
{
    CString strEntry;
    strEntry.Format("{\"name\":\"%s\",\"url\":\"%s\"}", EscapeJsonText(strName).GetString(),
                    EscapeJsonText(strUrl).GetString());
    return strEntry;
}

CString CWebUrlManager::GetDefaultJsonText()
{
    return "{\"UserData\":[" +
           FormatEntry(GetDefaultName(),
                       ReadWebSetting("DefaultTabUrl", "http://finance.ubpelvar.com/")) +
           "]}";
}

WebUrlItem* CWebUrlManager::AddUserUrl(const CString& strName, const CString& strUrl)
{
    // The limit is tested first, so with 20 entries even a known name answers null and keeps its
    // old address.
    if (GetUserUrlCount() >= kMaxUserUrls)
        return nullptr;
    if (WebUrlItem* pKnown = FindUrlByName(strName))
    {
        pKnown->url = strUrl;
        return pKnown;
    }
    auto pItem = std::make_unique<WebUrlItem>();
    pItem->name = strName;
    pItem->url = strUrl;
    WebUrlItem* pResult = pItem.get();
    m_arrUser.push_back(std::move(pItem));
    // The listeners handle this before AddUserUrl returns; the entry is already in the list by
    // then.
    NotifyListeners(WEBURL_NOTIFY_ADDED);
    return pResult;
}

WebUrlItem* CWebUrlManager::DeleteUrl(WebUrlItem* pItem)
{
    if (pItem == nullptr)
        return m_arrUser.empty() ? nullptr : m_arrUser.front().get();
    // The entry is looked for by its pointer, and pItem is not read before it is found here, so a
    // recommended entry answers like an unknown one.
    auto it = std::find_if(m_arrUser.begin(), m_arrUser.end(),
                           [pItem](const auto& pEntry) { return pEntry.get() == pItem; });
    if (it == m_arrUser.end())
        return m_arrUser.empty() ? nullptr : m_arrUser.front().get();
    // Read before the entry goes.
    if (pItem->name.CompareNoCase(GetDefaultName()) == 0)
        ClearDefaultFile();
    const size_t nIndex = static_cast<size_t>(it - m_arrUser.begin());
    m_arrUser.erase(it);
    if (m_arrUser.empty())
        return nullptr;
    // Of A, B, C, deleting B (index 1) answers C, now at 1; deleting C (index 2) is held to the
    // last index 1 and answers B.
    return m_arrUser[std::min(nIndex, m_arrUser.size() - 1)].get();
}

void CWebUrlManager::GetAllUrls(std::vector<WebUrlItem*>& arrUrls) const
{
    arrUrls.clear();
    for (const auto& pItem : m_arrUser)
        arrUrls.push_back(pItem.get());
}

BOOL CWebUrlManager::ContainsName(const CString& strName) const
{
    return FindUrlByName(strName) != nullptr ? TRUE : FALSE;
}

WebUrlItem* CWebUrlManager::FindUrlByName(const CString& strName) const
{
    for (const auto& pItem : m_arrUser)
        if (pItem->name.CompareNoCase(strName) == 0)
            return pItem.get();
    return nullptr;
}

void CWebUrlManager::LoadAdviceUrls(const CString& strPath)
{
    ClearAdviceUrls();
    // The loader ends the program over a damaged twin: recommendations are not worth that.
    const CString strTwin = GetXdatPath(strPath);
    if (IsFileExist(strTwin) && !VerifyXdatFile(strTwin))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "Recommended addresses skipped, bad signature: %s",
                                     strTwin.GetString());
        return;
    }
    TiXmlDocument document;
    if (!LoadSignedXml(document, strPath))
        return;
    const TiXmlElement* pRoot = document.RootElement();
    const TiXmlElement* pUrl = pRoot ? pRoot->FirstChildElement("url") : nullptr;
    for (; pUrl != nullptr; pUrl = pUrl->NextSiblingElement())
    {
        const char* pszName = pUrl->Attribute("name");
        const char* pszAddress = pUrl->Attribute("address");
        auto pItem = std::make_unique<WebUrlItem>();
        // A missing attribute reads as null; the entry is kept with an empty text.
        pItem->name = pszName ? pszName : "";
        pItem->url = pszAddress ? pszAddress : "";
        m_arrAdvice.push_back(std::move(pItem));
    }
}

void CWebUrlManager::ClearUserUrls()
{
    m_arrUser.clear();
}

void CWebUrlManager::ClearAdviceUrls()
{
    m_arrAdvice.clear();
}

BOOL CWebUrlManager::LoadJson(const CString& strText)
{
    CString strJson = strText;
    // The text of an emptied list, {"UserData":[]}, has no "url" in it either, so loading it
    // brings the default list, or an empty one if the default was deleted.
    if (strJson.Find("url") < 0 && !LoadDefaultJson(strJson))
        return FALSE;
    std::vector<std::unique_ptr<WebUrlItem>> arrLoaded;
    // An empty text (the default deleted) is an empty list.
    if (!strJson.IsEmpty() && !ParseWebUrlList(strJson, arrLoaded))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "Custom web tabs: damaged list kept out (%d bytes)",
                                     strJson.GetLength());
        return FALSE;
    }
    if (arrLoaded.size() > static_cast<size_t>(kMaxUserUrls))
        arrLoaded.resize(kMaxUserUrls);
    m_strJson = strJson;
    // The order matters: the notice is sent, so listeners have had their chance to drop their
    // pointers by the time the assignment frees the old entries, and the second notice finds the
    // new ones in place.
    NotifyListeners(WEBURL_NOTIFY_RELOADING);
    m_arrUser = std::move(arrLoaded);
    NotifyListeners(WEBURL_NOTIFY_RELOADED);
    return TRUE;
}

void CWebUrlManager::MakeJson(CString& strText)
{
    CString strJson = "{\"UserData\":[";
    for (size_t i = 0; i < m_arrUser.size(); ++i)
    {
        if (i > 0)
            strJson += ",";
        strJson += FormatEntry(m_arrUser[i]->name, m_arrUser[i]->url);
    }
    strJson += "]}";
    m_strJson = strJson;
    strText = strJson;
}

void CWebUrlManager::AddListener(HWND hWnd)
{
    // A window is entered once however often it asks, so it gets each notice once.
    if (::IsWindow(hWnd) &&
        std::find(m_arrListeners.begin(), m_arrListeners.end(), hWnd) == m_arrListeners.end())
        m_arrListeners.push_back(hWnd);
}

void CWebUrlManager::RemoveListener(HWND hWnd)
{
    m_arrListeners.erase(std::remove(m_arrListeners.begin(), m_arrListeners.end(), hWnd),
                         m_arrListeners.end());
}

void CWebUrlManager::NotifyListeners(WPARAM nCode)
{
    // A listener may add or remove listeners while it handles the notice: index, not iterate.
    for (size_t i = m_arrListeners.size(); i-- > 0;)
    {
        // Going down, removing the current listener leaves the lower places as they were. If the
        // window at place 2 of three removes two listeners, one is left: place 1 is past the end
        // and skipped, place 0 is still served.
        if (i >= m_arrListeners.size())
            continue;
        const HWND hWnd = m_arrListeners[i];
        if (::IsWindow(hWnd))
            ::SendMessage(hWnd, WM_WEBURL_NOTIFY, nCode, 0);
        else
            m_arrListeners.erase(m_arrListeners.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

CString CWebUrlManager::GetDefaultFilePath()
{
    return CUser::GetInstance().GetUserDataPath() + "defaultURL.dat";
}

BOOL CWebUrlManager::LoadDefaultJson(CString& strText)
{
    strText = GetDefaultJsonText();
    const CString strPath = GetDefaultFilePath();
    if (!IsFileExist(strPath))
    {
        // Once this file is written it is what later calls read, so a changed setting no longer
        // alters the default list of this user.
        WriteDefaultJson(strText);
        return TRUE;
    }
    std::error_code error;
    const auto nSize = std::filesystem::file_size(pelvar::NativePath(strPath), error);
    if (error)
        return FALSE;
    // Checked before reading, since an empty file is a valid answer: LoadJson turns it into an
    // empty list.
    if (nSize == 0)
    {
        strText.Empty();
        return TRUE;
    }
    return ReadWholeFile(strPath, strText) ? TRUE : FALSE;
}

void CWebUrlManager::WriteDefaultJson(const CString& strText)
{
    WriteWholeFile(GetDefaultFilePath(), strText);
}

void CWebUrlManager::ClearDefaultFile()
{
    // Emptied, not removed: a missing file would be written anew with the default at the next
    // load.
    WriteWholeFile(GetDefaultFilePath(), CString());
}
