/*
 * Reads the condition catalogue into named sets, answers lookups on it and keeps the cached stock
 * distribution. Load walks the signed XML; ordinary entries take their conditions from their
 * filters, while the three membership entries take them from the block groups. Chart data follows
 * another path: RequestStockDistribution sends a request tied to the cache, and GetStockData maps
 * a caption to its category id and reads the record from that cache. Captions and entry names are
 * the keys throughout, so they must match exactly.
 */
#include "screening/XGCondManager.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SignedXml.h"
#include "core/groups/BlockGroups.h"
#include "core/text/CodePage.h"
#include "platform/wqc/Network.h"

#include <tinyxml.h>

#include <cstdlib>
#include <iterator>

namespace
{

struct XGCategory
{
    int nID;
    const char* pszCaption;
};

const XGCategory kXGCategories[] = {
    {1, "公司运营"}, {2, "消息评测"}, {3, "行业背景"},      {4, "个股走势"},  {5, "板块走势"},
    {6, "机构动向"}, {7, "总股本"},   {8, "流通股本"},      {9, "总市值"},    {10, "流通市值"},
    {11, "市盈率"},  {12, "市净率"},  {13, "净资产收益率"}, {14, "每股收益"}, {15, "股价"},
    {16, "涨跌幅"},  {17, "换手率"},  {18, "量比"},
};

int XGAttributeInt(const TiXmlElement* pElement, const char* pszName)
{
    // A missing attribute and one that is not a number both give 0, so callers cannot tell them
    // from a real 0.
    const char* pszValue = pElement->Attribute(pszName);
    return pszValue ? std::atoi(pszValue) : 0;
}

CString XGAttributeText(const TiXmlElement* pElement, const char* pszName)
{
    const char* pszValue = pElement->Attribute(pszName);
    return pszValue ? Utf8ToAnsi(pszValue) : CString();
}

CString XGIntText(int n)
{
    CString str;
    str.Format("%d", n);
    return str;
}

// The block-group band of the three membership entries; false for any other entry.
bool XGBlockBand(const CString& strName, DWORD& dwFirst, DWORD& dwLast)
{
    // The bands include both ends. The two outputs are written only when the name is one of the
    // three.
    if (strName == "概念")
        dwFirst = 1001, dwLast = 1999;
    else if (strName == "行业")
        dwFirst = 2001, dwLast = 2999;
    else if (strName == "地区")
        dwFirst = 3001, dwLast = 3999;
    else
        return false;
    return true;
}

void XGReadFilters(const TiXmlElement* pEntry, CXGCondSet& set)
{
    const TiXmlElement* pFilters = pEntry->FirstChildElement("Filters");
    if (pFilters == nullptr)
        return;
    for (const TiXmlElement* pFilter = pFilters->FirstChildElement(); pFilter != nullptr;
         pFilter = pFilter->NextSiblingElement())
    {
        // Only the first child node counts as the unit's text, so a filter that is empty or starts
        // with another kind of node is skipped.
        const TiXmlNode* pText = pFilter->FirstChild();
        if (pText == nullptr || pText->ToText() == nullptr || pText->Value() == nullptr)
            continue;
        CXGCondItem item;
        item.m_strCate = set.m_strName;
        item.m_strUnit = Utf8ToAnsi(pText->Value());
        item.m_cSelMode = set.m_cSelMode;
        item.m_nID = set.m_nID;
        item.m_cCondType = static_cast<BYTE>(XGAttributeInt(pFilter, "yszzt"));
        item.m_strValue1 = XGIntText(XGAttributeInt(pFilter, "val1"));
        // An operator of 2 with val1 5 and val2 10 becomes "5" with code 4 and "10" with code 3,
        // marked as a range. Operators 1 and 3 use the first bound alone, and any other value
        // leaves the codes at 0.
        switch (XGAttributeInt(pFilter, "operator"))
        {
        case 1:
            item.m_cOper1 = 3;
            break;
        case 2:
            item.m_cOper1 = 4;
            item.m_cOper2 = 3;
            item.m_cOperType = 1;
            item.m_strValue2 = XGIntText(XGAttributeInt(pFilter, "val2"));
            break;
        case 3:
            item.m_cOper1 = 4;
            break;
        default:
            break;
        }
        set.AddItem(item);
    }
}

void XGReadBlocks(CXGCondSet& set, DWORD dwFirst, DWORD dwLast)
{
    const CArray<CGroup*, CGroup*>& arrGroups = GetBlockGroups();
    for (INT_PTR i = 0; i < arrGroups.GetSize(); ++i)
    {
        const CGroup* pGroup = arrGroups[i];
        // Null, unnamed and zero-id groups are left out, as are those outside the band. What
        // remains is at most 3999, so the cast to int loses nothing.
        if (pGroup == nullptr || pGroup->m_dwGroupID == 0 || pGroup->m_strName.IsEmpty() ||
            pGroup->m_dwGroupID < dwFirst || pGroup->m_dwGroupID > dwLast)
            continue;
        CXGCondItem item;
        item.m_strCate = set.m_strName;
        item.m_strUnit = pGroup->m_strName;
        item.m_strValue1 = XGIntText(static_cast<int>(pGroup->m_dwGroupID));
        item.m_cSelMode = set.m_cSelMode;
        set.AddItem(item);
    }
}

} // namespace

int GetXGCategoryId(const CString& strCaption)
{
    for (const XGCategory& category : kXGCategories)
        if (strCaption == category.pszCaption)
            return category.nID;
    return -1;
}

CXGCondManager::CXGCondManager()
{
    // The keys are captions as they appear on screen. A caption not entered here gets a scale of 1
    // from GetUnitScale, while "股价" gets 1000.
    for (const char* psz : {"总股本", "流通股本", "总市值", "流通市值"})
        m_mapScale[psz] = 10000;
    for (const char* psz : {"市盈率", "市净率", "净资产收益率"})
        m_mapScale[psz] = 100;
    m_mapScale["每股收益"] = 1000000;
    m_mapScale["股价"] = 1000;
    for (const char* psz : {"涨跌幅", "换手率", "量比"})
        m_mapScale[psz] = 100;
}

CXGCondManager::~CXGCondManager() = default;

CXGCondManager& CXGCondManager::GetInstance()
{
    static CXGCondManager s_manager;
    return s_manager;
}

void CXGCondManager::OnSockDataRefreshed(CNetworkData* /*pData*/) {}

BOOL CXGCondManager::Load(const CString& strFolder)
{
    // Emptied first, so a failed load leaves no old entries behind. The result is TRUE either way;
    // GetCount tells whether anything was read. The folder must end in a backslash because the
    // path is simply appended.
    m_arrSets.clear();
    TiXmlDocument document;
    if (!LoadSignedXml(document, strFolder + "XuanguXML\\XuanguConfig.xml"))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CXGCondManager: no condition catalogue, screening empty\r\n");
        return TRUE;
    }
    ReadCatalogue(document);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "CXGCondManager: condition catalogue loaded, %d entries\r\n",
                                 GetCount());
    return TRUE;
}

void CXGCondManager::ReadCatalogue(const TiXmlDocument& document)
{
    const TiXmlElement* pRoot = document.RootElement();
    if (pRoot == nullptr)
        return;
    // Group and entry elements are accepted under any tag name; only "Conditions" and, further
    // down, "Filters" are looked up by name.
    for (const TiXmlElement* pGroup = pRoot->FirstChildElement(); pGroup != nullptr;
         pGroup = pGroup->NextSiblingElement())
    {
        const TiXmlElement* pConditions = pGroup->FirstChildElement("Conditions");
        if (pConditions == nullptr)
            continue;
        for (const TiXmlElement* pEntry = pConditions->FirstChildElement(); pEntry != nullptr;
             pEntry = pEntry->NextSiblingElement())
        {
            CXGCondSet set;
            set.m_cType = 0;
            // Mode, id and name must be set before the items are read, since the readers copy them
            // from the set.
            set.m_cSelMode = static_cast<BYTE>(XGAttributeInt(pEntry, "selmode"));
            set.m_nID = XGAttributeInt(pEntry, "ID");
            set.m_strName = XGAttributeText(pEntry, "name");
            DWORD dwFirst = 0, dwLast = 0;
            // Membership entries are a snapshot of the block groups at this moment. Groups that
            // arrive later show up only after another Load.
            if (XGBlockBand(set.m_strName, dwFirst, dwLast))
                XGReadBlocks(set, dwFirst, dwLast);
            else
                XGReadFilters(pEntry, set);
            // Sets are found by name, so one without a name could not be looked up and is dropped.
            if (!set.m_strName.IsEmpty())
                m_arrSets.push_back(std::move(set));
        }
    }
}

int CXGCondManager::GetCount() const
{
    return static_cast<int>(m_arrSets.size());
}

BOOL CXGCondManager::FindSet(const CString& strName, CXGCondSet& set) const
{
    for (const CXGCondSet& stored : m_arrSets)
        if (stored.m_strName == strName)
        {
            set = stored;
            return TRUE;
        }
    return FALSE;
}

int CXGCondManager::GetUnitScale(const CString& strCaption) const
{
    const auto it = m_mapScale.find(strCaption);
    return it == m_mapScale.end() ? 1 : it->second;
}

BOOL CXGCondManager::GetCondInfo(const CString& strEntry, const CString& strFilter, BYTE& cOper1,
                                 BYTE& cOper2, BYTE& cOperType, BYTE& cSelMode, int& nID)
{
    // An empty catalogue is loaded on demand, and while it stays empty each call tries again.
    if (m_arrSets.empty())
        Load(GetAppPath());
    for (const CXGCondSet& set : m_arrSets)
    {
        if (set.m_strName != strEntry)
            continue;
        cSelMode = set.m_cSelMode;
        nID = set.m_nID;
        // These are the codes of an operator 2 filter, a range with two bounds. They stand when
        // the entry exists but has no such filter, as with bounds the user typed. An unknown entry
        // leaves the outputs untouched.
        cOper1 = 4;
        cOper2 = 3;
        cOperType = 1;
        for (const CXGCondItem& item : set.m_arrItems)
            if (item.m_strUnit == strFilter)
            {
                cOper1 = item.m_cOper1;
                cOper2 = item.m_cOper2;
                cOperType = item.m_cOperType;
                break;
            }
        return TRUE;
    }
    return FALSE;
}

void CXGCondManager::LoadCache()
{
    LoadCache(GetAppPath());
}

void CXGCondManager::LoadCache(const CString& strFolder)
{
    m_cache.LoadFile(strFolder + "XuanGuData.dat");
}

void CXGCondManager::SaveCache()
{
    SaveCache(GetAppPath());
}

void CXGCondManager::SaveCache(const CString& strFolder)
{
    m_cache.SaveFile(strFolder + "XuanGuData.dat");
}

BOOL CXGCondManager::RequestStockDistribution()
{
    // The slot is shared, so a network made here stays in it even when the call then returns FALSE
    // for want of a connection. TRUE means only that the request was sent; the cache may still
    // hold the old figures.
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
        return FALSE;
    (*ppNetwork)->Send(new CDS_XuanGuStockDistributionData(&m_cache));
    return TRUE;
}

BOOL CXGCondManager::GetStockData(const CString& strCaption, CWordArray& arrCounts, int& nMaximum,
                                  int& nLow, int& nHigh)
{
    const int nID = GetXGCategoryId(strCaption);
    CXuanGuStockData record;
    // The id is tested before the cast and the search, so an unknown caption never reaches the
    // cache. On FALSE the caller's outputs keep their values.
    if (nID < 0 || !m_cache.Find(static_cast<short>(nID), record))
        return FALSE;
    // MFC arrays cannot be assigned to one another, hence Copy.
    arrCounts.Copy(record.m_arrCounts);
    nMaximum = record.m_nMaximum;
    nLow = record.m_nLow;
    nHigh = record.m_nHigh;
    return TRUE;
}
