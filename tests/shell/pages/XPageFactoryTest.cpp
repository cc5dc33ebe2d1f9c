/*
 * Checks how the names in a layout are turned into pages, blocks and splitters. The fixture puts
 * creators into the shared registry and then builds a factory, which the tests ask for objects by
 * name, judging the answer by its class and, for pages, by the layout path. Page names are matched
 * without regard to case; block, splitter and home page names must match exactly. A block name
 * that leads nowhere gives a blank block, while such a page or splitter gives null. The parser of
 * the page set is tried separately on small documents.
 */
#include "shell/pages/XPageFactory.h"

#include <gtest/gtest.h>

#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "shell/frame/BlockBlank.h"

#include <memory>

namespace
{

class ChartPage : public CPage
{
};

class GridBlock : public CBlockWnd
{
public:
    using CBlockWnd::CBlockWnd;
};

class InfoGridBlock : public CBlockWnd
{
public:
    using CBlockWnd::CBlockWnd;
};

class PicSplitter : public CSplitterLine
{
public:
    using CSplitterLine::CSplitterLine;
};

CPage* NewChartPage()
{
    return new ChartPage;
}
CBlockWnd* NewGrid(CPage* pPage, CPageItem* pItem)
{
    return new GridBlock(pPage, pItem);
}
CBlockWnd* NewInfoGrid(CPage* pPage, CPageItem* pItem)
{
    return new InfoGridBlock(pPage, pItem);
}
CSplitterLine* NewPicSplitter(CPage* pPage, CPageItem* pItem)
{
    return new PicSplitter(pPage, pItem);
}

// The factory is made last in SetUp, when the registry already holds the creators its tables are
// to take up.
class XPageFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        PageRegistry& registry = GetPageRegistry();
        registry.pageCreators["page_chart"] = &NewChartPage;
        registry.blockCreators["blockgrid"] = &NewGrid;
        registry.blockCreators["blockIndexInfoGrid"] = &NewInfoGrid;
        registry.blockCreators["blocknotinthetable"] = &NewGrid; // not a factory name: ignored
        registry.splitterCreators["splitterlinepic"] = &NewPicSplitter;
        m_factory = std::make_unique<CXPageFactory>(nullptr);
    }
    std::unique_ptr<CXPageFactory> m_factory;
};

TEST_F(XPageFactoryTest, PageNamesFoldCaseAndGiveTheLayoutPathUnderConfig)
{
    struct Case
    {
        const char* name;
        bool made;
        const char* file;
    } cases[] = {
        {"PAGE_CHART", true, "page_chart.xml"},
        {"Page_Chart", true, "page_chart.xml"},
        {"page_chart", true, "page_chart.xml"},
        {"page_nothing", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Filled beforehand to show that the path is written even when no page is made: an unknown
        // name leaves the bare Config folder.
        CString strPath = "stale";
        std::unique_ptr<CPage> pPage(m_factory->CreatePage(c.name, strPath));
        EXPECT_EQ(pPage != nullptr, c.made);
        if (pPage)
        {
            EXPECT_NE(dynamic_cast<ChartPage*>(pPage.get()), nullptr);
        }
        EXPECT_EQ(strPath, GetConfigPath() + c.file);
    }
    // A page of the set without a registered creator: null, the path all the same.
    CString strPath;
    EXPECT_EQ(m_factory->CreatePage("page_f10", strPath), nullptr);
    EXPECT_EQ(strPath, GetConfigPath() + "page_f10.xml");
    // The home page is a plain page until the watchlist registers its own.
    std::unique_ptr<CPage> pHome(m_factory->CreatePage("page_zxg", strPath));
    EXPECT_NE(pHome, nullptr);
}

TEST_F(XPageFactoryTest, BlockAndSplitterNamesAreExactCase)
{
    struct Case
    {
        const char* name;
        enum
        {
            Blank,
            Grid,
            InfoGrid
        } made;
    } cases[] = {
        {"blockgrid", Case::Grid},
        {"BlockGrid", Case::Blank},
        {"blockIndexInfoGrid", Case::InfoGrid},
        {"blockindexinfogrid", Case::Blank},
        {"blockblank", Case::Blank},
        {"blocknotinthetable", Case::Blank},
        {"blockkline", Case::Blank}, // in the table's names, no creator registered yet
        {"", Case::Blank},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CBlockWnd> pBlock(m_factory->CreateBlock(c.name, nullptr, nullptr));
        ASSERT_NE(pBlock, nullptr);
        // Each case is checked against all three classes, so a mixed-up creator is noticed. The
        // two grids declare no runtime class of their own, so IsKindOf could not tell them apart
        // and dynamic_cast is used.
        EXPECT_EQ(pBlock->IsKindOf(RUNTIME_CLASS(CBlockBlank)), c.made == Case::Blank);
        EXPECT_EQ(dynamic_cast<GridBlock*>(pBlock.get()) != nullptr, c.made == Case::Grid);
        EXPECT_EQ(dynamic_cast<InfoGridBlock*>(pBlock.get()) != nullptr, c.made == Case::InfoGrid);
    }
    std::unique_ptr<CBlockWnd> pNull(m_factory->CreateBlock(nullptr, nullptr, nullptr));
    EXPECT_TRUE(pNull->IsKindOf(RUNTIME_CLASS(CBlockBlank)));

    std::unique_ptr<CSplitterLine> pLine(
        m_factory->CreateSplitter("splitterlinepic", nullptr, nullptr));
    EXPECT_NE(dynamic_cast<PicSplitter*>(pLine.get()), nullptr);
    EXPECT_EQ(m_factory->CreateSplitter("SplitterLinePic", nullptr, nullptr), nullptr);
    EXPECT_EQ(m_factory->CreateSplitter("titlesplitterline", nullptr, nullptr), nullptr);
    EXPECT_EQ(m_factory->CreateSplitter(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(XPageFactoryTest, HomePageIsExactCase)
{
    EXPECT_TRUE(m_factory->IsHomePage("page_zxg"));
    // The same difference in case would still find a page in CreatePage, but here the name is
    // compared as it stands.
    EXPECT_FALSE(m_factory->IsHomePage("PAGE_ZXG"));
    EXPECT_FALSE(m_factory->IsHomePage("page_chart"));
}

TEST_F(XPageFactoryTest, ResourceOneHoldsTheFourteenPages)
{
    const char* names[] = {"page_zxg",        "page_news",        "page_scannews",  "page_dashi",
                           "page_hangqing",   "page_chart",       "page_qj",        "page_compare",
                           "page_f10compare", "page_f10",         "page_multiview", "page_xuangu",
                           "page_doctorhome", "page_doctordetail"};
    const auto& set = m_factory->GetPageSet();
    // With the count equal and each of the names found below, the set can hold no further page.
    EXPECT_EQ(set.size(), std::size(names));
    for (const char* name : names)
    {
        auto it = set.find(name);
        ASSERT_NE(it, set.end()) << name;
        EXPECT_EQ(it->second, CString(name) + ".xml");
    }
}

TEST(XPageSetTest, FirstEntryWinsAndDamagedDocumentsLeaveTheSetEmpty)
{
    std::map<CString, CString> set;
    // The note comes before the first page and is skipped. "Page_A" is folded to "page_a", so
    // "PAGE_A" meets a taken key and is dropped. With "page_b" and the empty name that makes three
    // entries.
    CXPageFactory::ParsePageSet(R"(<r><pageset>
        <note name="before" config="x.xml"/>
        <page name="Page_A" config="First.XML"/>
        <page name="PAGE_A" config="second.xml"/>
        <other name="page_b"/>
        <page config="nameless.xml"/>
      </pageset></r>)",
                                set);
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(set["page_a"], "first.xml");
    EXPECT_EQ(set["page_b"], ""); // any tag after the first page; a missing attribute is empty
    EXPECT_EQ(set[""], "nameless.xml");
    EXPECT_EQ(set.count("before"), 0u);

    // In turn: an empty text, one cut off inside a tag, one without a page set, one with an empty
    // page set, and two stray bytes, since the string ends at its zero.
    for (const char* bad : {"", "<r><pageset><page name=\"a\"", "<r><other/></r>",
                            "<r><pageset/></r>", "\xff\xfe\x00"})
    {
        std::map<CString, CString> none;
        CXPageFactory::ParsePageSet(bad, none);
        EXPECT_TRUE(none.empty()) << bad;
    }
    std::map<CString, CString> none;
    CXPageFactory::ParsePageSet(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(XPageFactoryTest, ASecondFactoryLeavesTheTablesAsTheyAre)
{
    // Plain auto takes copies, so the tables are compared with their state before the second
    // factory and not with themselves.
    const auto pages = CXPageFactory::GetPageCreators();
    const auto blocks = CXPageFactory::GetBlockCreators();
    const auto splitters = CXPageFactory::GetSplitterCreators();
    EXPECT_EQ(blocks.count("blocknotinthetable"), 0u);
    EXPECT_EQ(blocks.count("blockblank"), 1u);
    CXPageFactory second(nullptr);
    EXPECT_EQ(CXPageFactory::GetPageCreators(), pages);
    EXPECT_EQ(CXPageFactory::GetBlockCreators(), blocks);
    EXPECT_EQ(CXPageFactory::GetSplitterCreators(), splitters);
}

} // namespace
