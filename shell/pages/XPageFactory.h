#pragma once
// CXPageFactory: the program's only page factory. It knows the page set and their layout files
// from the program's XML resource 1 and keeps three process-wide name-to-creator tables (pages,
// blocks, splitter lines), filled from the page registry by every factory constructor.
#include "shell/pages/PageRegistry.h"

#include <map>

class CXPageFactory : public CPageFactory
{
public:
    explicit CXPageFactory(CWnd* pView);

    // A null or unknown name gives a CBlockBlank; known names are matched exactly.
    CBlockWnd* CreateBlock(LPCTSTR lpszClass, CPage* pPage, CPageItem* pItem) override;
    // Exact-case; an unknown name gives null.
    CSplitterLine* CreateSplitter(LPCTSTR lpszName, CPage* pPage, CPageItem* pItem) override;
    ~CXPageFactory() override = default;
    // Exact: only "page_zxg".
    BOOL IsHomePage(const CString& strName) override;
    // Page names are case-insensitive. The layout path is the program's "Config\" folder with
    // the page set's file appended (the folder alone for a name not in the set).
    CPage* CreatePage(const CString& strName, CString& strLayoutPath) override;

    const std::map<CString, CString>& GetPageSet() const { return m_mapPageSet; }
    // Reads a page set document (resource 1's form) into a map; a damaged one leaves it empty.
    static void ParsePageSet(const char* pszXml, std::map<CString, CString>& mapPageSet);

    static const std::map<CString, PageCreator>& GetPageCreators();
    static const std::map<CString, BlockCreator>& GetBlockCreators();
    static const std::map<CString, SplitterCreator>& GetSplitterCreators();

private:
    void LoadPageSet();
    static void FillPageCreators();
    static void FillBlockCreators();
    static void FillSplitterCreators();

    std::map<CString, CString> m_mapPageSet; // lower-case page name -> lower-case file name
};
