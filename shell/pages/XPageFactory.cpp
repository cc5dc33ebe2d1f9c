/*
 * Turns the names of pages, blocks and splitter lines into new objects by looking up a creator
 * function for each. The constructor reads the page set from the program's XML resource, then
 * copies the registered creators of the known names into tables that all factories share and adds
 * the built-in ones. The page set belongs to one factory object, the tables to the process.
 * CreatePage joins the two: the page set gives the layout file, the page table gives the creator.
 * A creator registered after the latest factory was constructed stays unknown until another
 * factory is constructed.
 */
#include "shell/pages/XPageFactory.h"

#include "core/base/AppPath.h"
#include "platform/win/user/Resource.h"
#include "platform/wqframe/XmlText.h"
#include "shell/frame/BlockBlank.h"
#include "shell/frame/BlockTab.h"

#include <tinyxml.h>

#include <new>
#include <string>

namespace
{

// The names each table knows, in the order they are filled.
const char* const kPageNames[] = {
    "page_zxg",       "page_dashi",  "page_hangqing",   "page_news",         "page_scannews",
    "page_chart",     "page_qj",     "page_compare",    "page_f10",          "page_f10compare",
    "page_multiview", "page_xuangu", "page_doctorhome", "page_doctordetail",
};

// Some names carry capitals and the lookup is case-sensitive, so a block has to be registered in
// exactly this spelling: one registered as "blockindexinfogrid" is not found for
// "blockIndexInfoGrid".
const char* const kBlockNames[] = {
    "blockindexreport",
    "blockcangwei",
    "blockzgzpsample",
    "blockdoctorcompare",
    "blockjbm_x2",
    "blockbargain2",
    "blockrelategroup",
    "blockmmp_x2",
    "blockgrid_gginbk",
    "blockhtmldlgweb",
    "blockstockweibo",
    "blockIndexInfoSample",
    "blockIndexInfoGrid",
    "blockZLJM",
    "blockcapitalflows",
    "blockgrid",
    "blocktab",
    "blocknewstitle",
    "blocknewscontent",
    "blockweb",
    "blockdynamic",
    "blockkline",
    "blockblank",
    "blockloginprompt",
    "blockzxggrid",
    "blockhead",
    "blockweibo",
    "blockbrowser",
    "blockchartcmd",
    "blockwidgets",
    "blockindtab",
    "blocksmallcharthead",
    "blockjmbcompare",
    "blockf10tab",
    "blockf10",
    "blockwebf10",
    "blockmultiview",
    "blockxgcondition",
    "blockxgselcondition",
    "blockuserxgcondition",
    "blockxuangugrid",
    "blockxuanguresult",
    "blockdoctorhome",
    "blockdoctorzhpj",
    "blockdoctorjszs",
    "blockdoctorjszs_chartheader",
    "blockdoctortitlekeyboard",
    "blockdoctorjbzd_tab",
    "blockdoctorjbzd_company",
    "blockdoctorjbzd_industry",
    "blockdoctorjbzd_message",
    "blockdoctorjbzd_major",
    "blockbigeventnews",
    "blockindtabnew",
    "blockdashititle",
    "blockpie",
    "blockchicanggrid",
    "blockchicangsplitter",
    "blockchicangshouyi",
};

const char* const kSplitterNames[] = {
    "titlesplitterline",
    "newssplitterline",
    "splitterlinegridarrow",
    "splitterlinepic",
};

std::map<CString, PageCreator>& PageTable()
{
    // Built at the first call, so the table exists whenever a factory needs it, whatever the order
    // in which static objects are set up.
    static std::map<CString, PageCreator> s_table;
    return s_table;
}

std::map<CString, BlockCreator>& BlockTable()
{
    static std::map<CString, BlockCreator> s_table;
    return s_table;
}

std::map<CString, SplitterCreator>& SplitterTable()
{
    static std::map<CString, SplitterCreator> s_table;
    return s_table;
}

CPage* NewPlainPage()
{
    // With nothrow, exhausted memory gives the caller a null page instead of an exception.
    return new (std::nothrow) CPage;
}

CBlockWnd* NewBlockBlank(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockBlank(pPage, pItem);
}

CBlockWnd* NewBlockTab(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockTab(pPage, pItem);
}

CBlockWnd* NewBlockWidgets(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockWidgets(pPage, pItem);
}

// Copies the creators of the listed names from the registry into a table. A registered name that
// is not in the list is ignored, and a listed name without a creator leaves the table as it was,
// so filling again never removes an entry.
template <class Creator>
void Fill(std::map<CString, Creator>& table, const std::map<CString, Creator>& registered,
          const char* const* ppszNames, size_t nCount)
{
    for (size_t i = 0; i < nCount; ++i)
    {
        auto it = registered.find(ppszNames[i]);
        // An empty creator is skipped too, so the create methods can call what they find without
        // testing it.
        if (it != registered.end() && it->second)
            table[ppszNames[i]] = it->second;
    }
}

} // namespace

CXPageFactory::CXPageFactory(CWnd* pView) : CPageFactory(pView)
{
    LoadPageSet();
    FillPageCreators();
    FillBlockCreators();
    FillSplitterCreators();
}

void CXPageFactory::FillPageCreators()
{
    // The registry goes first: try_emplace then adds the plain page only when "page_zxg" has no
    // creator yet. If one is registered before a later factory is constructed, Fill assigns it
    // over the plain page.
    Fill(PageTable(), GetPageRegistry().pageCreators, kPageNames, std::size(kPageNames));
    // Until the watchlist has its own page the home page is a plain page of its layout.
    PageTable().try_emplace("page_zxg", &NewPlainPage);
}

void CXPageFactory::FillBlockCreators()
{
    Fill(BlockTable(), GetPageRegistry().blockCreators, kBlockNames, std::size(kBlockNames));
    // These assignments come after Fill, so for the four names below the built-in creators win
    // over registered ones.
    BlockTable()["blockblank"] = &NewBlockBlank;
    // The shell's own layout blocks; the chart command bar is a widget row.
    BlockTable()["blocktab"] = &NewBlockTab;
    BlockTable()["blockwidgets"] = &NewBlockWidgets;
    BlockTable()["blockchartcmd"] = &NewBlockWidgets;
}

void CXPageFactory::FillSplitterCreators()
{
    Fill(SplitterTable(), GetPageRegistry().splitterCreators, kSplitterNames,
         std::size(kSplitterNames));
}

const std::map<CString, PageCreator>& CXPageFactory::GetPageCreators()
{
    return PageTable();
}

const std::map<CString, BlockCreator>& CXPageFactory::GetBlockCreators()
{
    return BlockTable();
}

const std::map<CString, SplitterCreator>& CXPageFactory::GetSplitterCreators()
{
    return SplitterTable();
}

void CXPageFactory::LoadPageSet()
{
    // A null module means the program file itself, so the page set has to be linked into the
    // executable and not into a library. Without it the page set stays empty.
    HRSRC hRes = ::FindResource(nullptr, MAKEINTRESOURCE(1), "XML");
    if (!hRes)
        return;
    HGLOBAL hData = ::LoadResource(nullptr, hRes);
    const void* pData = hData ? ::LockResource(hData) : nullptr;
    if (!pData)
        return;
    // Resource data has a size but no guaranteed terminating zero. The copy takes exactly that
    // size, and c_str() adds the zero the parser needs.
    std::string text(static_cast<const char*>(pData), ::SizeofResource(nullptr, hRes));
    ParsePageSet(text.c_str(), m_mapPageSet);
}

// Adds to the map without clearing it; a null or unparsable text adds nothing. For example
// name="Page_F10" config="F10.xml" becomes "page_f10" -> "f10.xml".
void CXPageFactory::ParsePageSet(const char* pszXml, std::map<CString, CString>& mapPageSet)
{
    if (!pszXml)
        return;
    TiXmlDocument doc;
    if (!wqframe::ParseXmlText(doc, pszXml))
        return;
    const TiXmlElement* pRoot = doc.RootElement();
    const TiXmlElement* pSet = pRoot ? pRoot->FirstChildElement("pageset") : nullptr;
    // The first "page" and every element after it, whatever its tag.
    for (const TiXmlElement* pPage = pSet ? pSet->FirstChildElement("page") : nullptr; pPage;
         pPage = pPage->NextSiblingElement())
    {
        const char* pszName = pPage->Attribute("name");
        const char* pszConfig = pPage->Attribute("config");
        // A missing attribute becomes an empty string, because a CString cannot be searched for or
        // joined to a path as a null pointer.
        CString strName = pszName ? pszName : "";
        CString strConfig = pszConfig ? pszConfig : "";
        strName.MakeLower();
        strConfig.MakeLower();
        // The first entry of a name wins; a later duplicate is dropped, also one that differs only
        // in letter case, since both were lowered above.
        mapPageSet.try_emplace(strName, strConfig);
    }
}

CBlockWnd* CXPageFactory::CreateBlock(LPCTSTR lpszClass, CPage* pPage, CPageItem* pItem)
{
    if (lpszClass)
    {
        auto it = BlockTable().find(lpszClass);
        if (it != BlockTable().end())
            return it->second(pPage, pItem);
    }
    // Reached for a null or unknown class only. A null result of a known creator is handed on as
    // it is and not replaced by a blank block.
    return NewBlockBlank(pPage, pItem);
}

CSplitterLine* CXPageFactory::CreateSplitter(LPCTSTR lpszName, CPage* pPage, CPageItem* pItem)
{
    if (!lpszName)
        return nullptr;
    auto it = SplitterTable().find(lpszName);
    return it == SplitterTable().end() ? nullptr : it->second(pPage, pItem);
}

BOOL CXPageFactory::IsHomePage(const CString& strName)
{
    return strName == "page_zxg";
}

CPage* CXPageFactory::CreatePage(const CString& strName, CString& strLayoutPath)
{
    CString strLower = strName;
    strLower.MakeLower();
    // The path is set before the creator is looked up, so the caller gets it even when the result
    // is null.
    strLayoutPath = GetConfigPath();
    auto itFile = m_mapPageSet.find(strLower);
    if (itFile != m_mapPageSet.end())
        strLayoutPath += itFile->second;
    // The page set and the page table are independent: a page can be created without having a
    // layout file, and a name in the page set still gives null when it has no creator.
    auto it = PageTable().find(strLower);
    if (it == PageTable().end())
        return nullptr;
    return it->second();
}
