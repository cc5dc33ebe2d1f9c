// The quote list page on its shipped layout: hot-key codes, the head and sub-tab strips, the
// selected goods, the arrow of the splitter line, the chart variants and the pages it opens.
// Driven by messages on Qt's offscreen platform; the grids' requests go to a connection that
// keeps them.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldText.h"
#include "core/quotes/GridData.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/BlockGrid_GGInBK.h"
#include "quotes/grid/BlockRelateGroup.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "tests/quotes/FakeNewsTitle.h"
#include "quotes/grid/PageHangQing.h"
#include "quotes/grid/SplitterLineGridArrow.h"
#include "shell/frame/BlockTab.h"
#include "shell/app/UAClient.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/support/ProgramSkin.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "testkit/CollectingNetwork.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/TabUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pagehangqingtest
{

// The one trading day shared by the market data and, in the server tests, by the manual clock, so
// quotes and program time fall on the same day.
constexpr DWORD kDate = 20251215;

// A plain application object with no behaviour of its own; SetUp points its m_pMainWnd at the
// recording window and TearDown clears it before that window is destroyed.
class TestApp : public CWinApp
{
};

using MainWindow = quotestest::GotoRecordingWindow;

// SetUp prepares the surroundings but makes no page: each test calls Open itself, after any change
// to m_context that the page must see from its start. A test that opens a second page must destroy
// the window, delete the page and null m_pPage first, because Open overwrites the pointer without
// looking at it.
class PageHangQingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The GUI application comes before any window, and the path override before the copying,
        // so that the page reads its layouts and settings from this test's own directory.
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        // The shipped layouts, tab strips and column files.
        const std::filesystem::path source = PELVAR_SOURCE_DIR "data/Config";
        // The files are copied, not read in place, because tests write settings and one adds a
        // layout of its own. The iterator does not descend into subdirectories, and each file
        // lands in Config under its bare name.
        for (const auto& entry : std::filesystem::directory_iterator(source))
            testsupport::WriteFileBytes(m_dir.path() / "Config" / entry.path().filename(),
                                        testsupport::ReadFileBytes(entry.path()));
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        quotestest::FillGoodsTable(m_market);
        RegisterQuoteBlocks();
        quotestest::RegisterFakeNewsTitle();
        // Keeps the action codes in order and drops the second argument. The lambda holds this, so
        // TearDown has to remove it before the fixture goes.
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
        // The window stands at 30,40 and not at the origin, so screen and client coordinates
        // differ and a missing conversion shows. If this fails, the test body is skipped but
        // TearDown still runs, and so has to cope with a null page.
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 30, 40, 1200, 760,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_context.m_pNetwork = &m_net;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    }
    void TearDown() override
    {
        // Tests may end with the page already gone, or never opened, hence both checks. The page
        // goes before the context's network, the factory and the main window, since it was given
        // pointers to all of them.
        if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
            m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
        m_context.m_pNetwork = nullptr;
        m_pFactory.reset();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        SetUsageRecordSinkForTest(nullptr);
        // The colours are loaded again after the skin is restored, as LoadSkinColors in SetUp took
        // them from the test's skin and a later test would otherwise start with those.
        m_skin.Restore();
        LoadSkinColors();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    // Builds the page from a layout in the temporary Config directory, gives it the whole client
    // area, shows it and runs the waiting messages, so a test sees the settled state. The page
    // stays owned by the fixture; the returned pointer is the same m_pPage.
    CPageHangQing* Open(const char* pszLayout = "page_hangqing.xml")
    {
        m_pPage = new CPageHangQing;
        // The page's name is the same for every layout file; only the path passed to CreatePage
        // changes.
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_hangqing");
        EXPECT_TRUE(m_pPage->CreatePage(&m_main, GetConfigPath() + pszLayout));
        m_pPage->SetRect(CRect(0, 0, 1200, 760));
        m_pPage->ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    // Turns a grid type into its block name, 201 into "hq_grid_201". The result is null if the
    // layout has no such block or the block is of another class.
    CBlockGrid* Grid(int nType) const
    {
        CString str;
        str.Format("hq_grid_%d", nType);
        return dynamic_cast<CBlockGrid*>(m_pPage->GetBlockByName(str));
    }
    // A tab strip is found in two steps: the block by its name on the page, then the control
    // inside that block's window. The head strip is "gridtab" in "mytab"; the sub-tab blocks call
    // theirs "gridsubtab".
    CTabUI* Tab(const char* pszBlock, const char* pszControl) const
    {
        auto* pBlock = dynamic_cast<CBlockTab*>(m_pPage->GetBlockByName(pszBlock));
        return pBlock ? dynamic_cast<CTabUI*>(pBlock->GetWindowUI().FindControl(pszControl))
                      : nullptr;
    }
    // A missing strip or one with no selection gives an empty string, so a failed lookup ends as a
    // readable mismatch and not as a crash.
    static CString Selected(CTabUI* pTab)
    {
        return pTab && pTab->GetSelectedItem() ? pTab->GetSelectedItem()->GetName() : CString();
    }
    // Asks for both the block's own flag and the window's state, which is false too when a parent
    // is hidden. A name the layout lacks counts as not shown.
    BOOL Shows(const char* pszItem) const
    {
        CBlockWnd* pBlock = m_pPage->GetBlockByName(pszItem);
        return pBlock && pBlock->IsVisible() && pBlock->IsWindowVisible();
    }
    // Sends straight to the page and then runs what the handler posted, so the effects can be
    // checked on the next line.
    void Send(UINT nMsg, WPARAM wParam, LPARAM lParam)
    {
        m_pPage->SendMessage(nMsg, wParam, lParam);
        pelvar::ProcessPendingEvents();
    }

    // Declared ahead of m_scoped, which is built from it; members are destroyed in reverse order,
    // so the clock outlives its user. The server tests move it to the market's day.
    pelvar::ManualClock m_clock{1000000};
    pelvar::ScopedClock m_scoped{m_clock};
    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    testkit::Market m_market{3, kDate};
    TestApp m_app;
    // Stands in for the main frame: each request to go to another page is recorded in gotos with
    // its page name and parameters, and no such page is opened.
    MainWindow m_main;
    // Keeps the requests in sent and answers none, so in this fixture whatever the grids know
    // comes from the local goods table.
    testkit::CollectingNetwork m_net;
    CXContext m_context;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture through a bare pointer; null means no page is open.
    CPageHangQing* m_pPage = nullptr;
    // Action codes in the order they were reported since the start of the test or the last
    // clear().
    std::vector<int> usage;
};

TEST_F(PageHangQingTest, TheLayoutMakesEveryNamedPartAndTheChartVariantFollowsTheContext)
{
    // The group id is set before Open because the page chooses its small chart while it is being
    // made: id 1 gives "smallchart_min", id 2 gives "smallchart_day".
    for (DWORD dwGroup : {1u, 2u})
    {
        m_context.m_dwZXGGroupID = dwGroup;
        Open();
        for (const char* psz :
             {"mytab", "sys_tab", "bk_tab", "zl_tab", "zs_tab", "hq_grid_201", "hq_grid_202",
              "hq_grid_203", "hq_grid_204", "blocknewstitle_xgzx", "relategroup_201", "gginbk_202"})
            EXPECT_NE(m_pPage->GetBlockByName(psz), nullptr) << psz;
        EXPECT_NE(dynamic_cast<CSplitterLineGridArrow*>(
                      m_pPage->GetPageItemByName("vline")->GetSplitter()),
                  nullptr);
        EXPECT_TRUE(Shows("hq_grid_201"));
        EXPECT_TRUE(Shows("sys_tab"));
        EXPECT_FALSE(Shows("hq_grid_202"));
        EXPECT_EQ(Shows("smallchart_min"), dwGroup == 1);
        EXPECT_EQ(Shows("smallchart_day"), dwGroup != 1);
        EXPECT_EQ(Selected(Tab("mytab", "gridtab")), "zhangdie");
        EXPECT_EQ(Selected(Tab("sys_tab", "gridsubtab")), "sh_sz_a");
        // The stock grid asks the server for all A shares by their change, descending.
        EXPECT_EQ(Grid(201)->m_group.m_strName, "A股板块");
        // Field -140 is the change column and direction -1 means descending, the order the shipped
        // layout gives this grid.
        EXPECT_EQ(Grid(201)->m_group.m_nSortField, -140);
        EXPECT_EQ(Grid(201)->m_group.m_cDirection, -1);
        // The page is ended inside the loop so that the second group id meets a newly built one.
        m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
    }
}

TEST_F(PageHangQingTest, HotKeysSelectTheSubTabAndShowTheBoardSorted)
{
    Open();
    // Starting from group tab 104 makes the first code do two things: bring back the stock grid of
    // tab 101 and choose its board.
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(Tab("mytab", "gridtab")), 104);
    ASSERT_TRUE(Shows("hq_grid_204"));
    // The longer codes rank a board by change (-140) descending, the one-character codes list the
    // same board by goods code (-2) ascending: "63" and "3" both lead to sz_a. The board of all A
    // shares has just the code "60" here.
    struct
    {
        const char* code;
        const char* item;
        const char* board;
        short sort;
        signed char dir;
    } const cases[] = {
        {"63", "sz_a", "深A股", -140, -1},      {"3", "sz_a", "深A股", -2, 1},
        {"60", "sh_sz_a", "A股板块", -140, -1}, {"61", "sh_a", "沪A股", -140, -1},
        {"1", "sh_a", "沪A股", -2, 1},          {"69", "zxb", "中小板", -140, -1},
        {"9", "zxb", "中小板", -2, 1},          {"6/", "cyb", "创业板", -140, -1},
        {"/", "cyb", "创业板", -2, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(m_pPage->OnInputHotKey(c.code), 1) << c.code;
        EXPECT_EQ(Selected(Tab("sys_tab", "gridsubtab")), c.item) << c.code;
        EXPECT_EQ(Selected(Tab("mytab", "gridtab")), "zhangdie") << c.code;
        EXPECT_EQ(m_pPage->m_strWidgetTabSel, c.item) << c.code;
        EXPECT_EQ(m_pPage->m_nCurGroup, 101);
        EXPECT_TRUE(Shows("hq_grid_201")) << c.code;
        CBlockGrid* pGrid = Grid(201);
        EXPECT_EQ(pGrid->m_group.m_strCategory, GROUP_CATEGORY_SYSTEM);
        EXPECT_EQ(pGrid->m_group.m_strName, c.board) << c.code;
        EXPECT_EQ(pGrid->m_group.m_nSortField, c.sort) << c.code;
        EXPECT_EQ(pGrid->m_group.m_cDirection, c.dir) << c.code;
        // No server answers in this fixture, so a count above 0 shows that the board was filled
        // from the goods table made in SetUp.
        EXPECT_GT(pGrid->m_group.GetGoodsCount(), 0) << c.code;
    }
    // Codes that are not the page's are left to the controller.
    for (const char* psz : {"08", "06", "", "603"})
        EXPECT_EQ(m_pPage->OnInputHotKey(psz), 0) << psz;
    // Still the board of the last accepted code, "/", so the refused ones changed nothing. "603"
    // begins with the valid "60" and is refused all the same: the whole code has to match.
    EXPECT_EQ(Grid(201)->m_group.m_strName, "创业板");
}

// Reached from the caption's button, a head tab or a hot-key code, the page hands its keys to the
// list shown: Page Down and End page it without a click on a row first.
TEST_F(PageHangQingTest, TheListShownTakesTheKeysWhenThePageShowsAndItsTabChanges)
{
    Open();
    // Nothing has been clicked yet, so the grid became the active block through the showing alone.
    EXPECT_EQ(m_pPage->GetActiveBlock(), Grid(201));

    // Another block clicked, the page left and shown again from the caption.
    m_pPage->SetActiveBlock(m_pPage->GetBlockByName("mytab"));
    // No messages are run between the showing and the check, so the page has to activate its grid
    // within ShowWindow itself and not by a posted message.
    m_pPage->ShowWindow(SW_HIDE);
    m_pPage->ShowWindow(SW_SHOW);
    EXPECT_EQ(m_pPage->GetActiveBlock(), Grid(201));

    CTabUI* pHead = Tab("mytab", "gridtab");
    ASSERT_NE(pHead, nullptr);
    // The strip is made active again before each step; otherwise the block left active by the step
    // before could satisfy the check.
    m_pPage->SetActiveBlock(m_pPage->GetBlockByName("mytab"));
    pHead->SelectTab("zhishu", false);
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(pHead), 104);
    EXPECT_EQ(m_pPage->GetActiveBlock(), Grid(204));

    m_pPage->SetActiveBlock(m_pPage->GetBlockByName("mytab"));
    // The code must move the keys to the other grid before OnInputHotKey returns, as no messages
    // are run in between.
    EXPECT_EQ(m_pPage->OnInputHotKey("61"), 1);
    EXPECT_EQ(m_pPage->GetActiveBlock(), Grid(201));
}

TEST_F(PageHangQingTest, SubTabsSwitchBoardsAndHeadTabsSwitchGrids)
{
    Open();
    CTabUI* pSys = Tab("sys_tab", "gridsubtab");
    ASSERT_NE(pSys, nullptr);
    // A field other than the layout's -140, so that the check after the switch can tell a kept
    // sort from one that was set back to the default.
    Grid(201)->m_group.m_nSortField = 4;
    pSys->SelectTab("sz_a", false);
    // The value joins grid type and item: 2013 / 10 is type 201 and 2013 % 10 is item 3, the
    // Shenzhen A shares. The sender in wParam tells the page which strip to ask for the selected
    // name.
    Send(WM_HQ_SUBTAB_CHANGED, reinterpret_cast<WPARAM>(pSys), 2013);
    EXPECT_EQ(Grid(201)->m_group.m_strName, "深A股");
    EXPECT_EQ(Grid(201)->m_group.m_nSortField, 4); // the sort is kept
    EXPECT_EQ(m_pPage->m_strWidgetTabSel, "sz_a");
    EXPECT_EQ(usage, std::vector<int>{1507});

    // Values whose type has no grid or table, or whose item is 0 or past the table, change the
    // selection but no group.
    pSys->SelectTab("cyb", false);
    // 2047 and 2017 carry item 7, past the 3 items of type 204 and the 6 of type 201; 2040 carries
    // item 0; 2051 asks for type 205, which has no table; 7 and -1 give no usable type at all.
    for (int nValue : {2047, 2040, 2017, 2051, 7, -1})
    {
        Send(WM_HQ_SUBTAB_CHANGED, reinterpret_cast<WPARAM>(pSys), nValue);
        EXPECT_EQ(Grid(201)->m_group.m_strName, "深A股") << nValue;
        EXPECT_EQ(Grid(204)->m_group.m_strName, "主要指数") << nValue;
    }
    // The selected name comes from the strip and the board from the value, so the name moves on to
    // "cyb" while the board stays. A refused value reports no usage either.
    EXPECT_EQ(m_pPage->m_strWidgetTabSel, "cyb");
    EXPECT_EQ(usage, std::vector<int>{1507});
    // A sender that is not one of the page's tab controls is not followed.
    Send(WM_HQ_SUBTAB_CHANGED, 0x1234, 2012);
    // 0x1234 is no usable address, so the page has to compare the sender with its own strips
    // before touching it. The value still counts: 2012 is type 201, item 2.
    EXPECT_EQ(Grid(201)->m_group.m_strName, "沪A股");

    // The head tab: the group's grid and side list show, the small chart stays.
    usage.clear();
    CTabUI* pHead = Tab("mytab", "gridtab");
    pHead->SelectTab("bankuai", false);
    // For the head strip the value is the group tab itself. 102 brings up grid 202 with its
    // sub-tabs and side list and hides those of 201, while the small chart belongs to no single
    // group and stays.
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(pHead), 102);
    EXPECT_EQ(m_pPage->m_nCurGroup, 102);
    EXPECT_EQ(m_pPage->m_strHeadTabSel, "bankuai");
    EXPECT_TRUE(Shows("hq_grid_202"));
    EXPECT_TRUE(Shows("bk_tab"));
    EXPECT_TRUE(Shows("gginbk_202"));
    EXPECT_FALSE(Shows("hq_grid_201"));
    EXPECT_FALSE(Shows("relategroup_201"));
    EXPECT_TRUE(Shows("smallchart_min"));
    Send(WM_HQ_SUBTAB_CHANGED, reinterpret_cast<WPARAM>(Tab("bk_tab", "gridsubtab")), 2023);
    EXPECT_EQ(Grid(202)->m_group.m_strName, "概念板块");
    // Value 0 is no group tab: the page stays on 102 and reports nothing.
    Send(WM_HQ_HEADTAB_CHANGED, 0, 0);
    EXPECT_EQ(m_pPage->m_nCurGroup, 102);
    // One code for each accepted change, 1502 for group tab 102 and 1513 for sub-tab value 2023.
    EXPECT_EQ(usage, (std::vector<int>{1502, 1513}));
}

TEST_F(PageHangQingTest, TheSelectedGoodsReachesTheBlocksAndTheNewsType)
{
    Open();
    auto* pNews = dynamic_cast<INewsTitleBlock*>(m_pPage->GetBlockByName("blocknewstitle_xgzx"));
    ASSERT_NE(pNews, nullptr);
    auto* pRelate = dynamic_cast<CBlockRelateGroup*>(m_pPage->GetBlockByName("relategroup_201"));
    ASSERT_NE(pRelate, nullptr);
    // The news type depends on the kind of goods: 1 and 1399001 share type 701, the board 2002001
    // gives 805 and the stock 600000 gives 700. The order makes the type change twice, so a value
    // left from the case before is noticed.
    struct
    {
        DWORD id;
        int type;
    } const cases[] = {{1, 701}, {1399001, 701}, {2002001, 805}, {600000, 700}};
    for (const auto& c : cases)
    {
        // One message has to reach three places: the context's current goods, the news list and
        // the related boards.
        Send(WM_GRID_SELGOODS, c.id, 0);
        EXPECT_EQ(m_context.m_dwCurGoodsID, c.id);
        EXPECT_EQ(pNews->GetNewsType(), c.type) << c.id;
        EXPECT_EQ(pRelate->m_dwShownGoodsID, c.id);
    }
    // A press on the news list tells the page (3044), which marks it active.
    CBlockWnd* pNewsBlock = m_pPage->GetBlockByName("blocknewstitle_xgzx");
    // The press goes to the news block and not to the page; the mark appears once the block's
    // notice to the page has been handled, hence the message run before the check.
    pNewsBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    pNewsBlock->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pNews->GetActiveMark());
    // The same notice with wParam 1 takes the mark off this list again.
    Send(WM_NEWSTITLE_ACTIVATED, 1, 0);
    EXPECT_FALSE(pNews->GetActiveMark());
}

// A goods picked in the code box reaches the side lists, and the page leaves it to the chart
// page (answer 0): the lists are no chart of one goods, whichever group tab shows.
TEST_F(PageHangQingTest, APickedGoodsReachesTheBlocksAndLeavesTheChartToOpen)
{
    Open();
    auto* pRelate = dynamic_cast<CBlockRelateGroup*>(m_pPage->GetBlockByName("relategroup_201"));
    ASSERT_NE(pRelate, nullptr);
    for (int nTab : {101, 102, 104})
    {
        // Without a sender the group tab is named by lParam alone.
        Send(WM_HQ_HEADTAB_CHANGED, 0, nTab);
        for (DWORD dwGoods : {DWORD(600000), DWORD(2002001)})
        {
            EXPECT_EQ(m_pPage->SetGoods(dwGoods), 0) << nTab << " " << dwGoods;
            // relategroup_201 is hidden while tab 102 shows, yet it has to take the goods, so that
            // it is up to date when its tab returns.
            EXPECT_EQ(pRelate->m_dwGoodsID, dwGoods);
        }
    }
}

TEST_F(PageHangQingTest, TheChartOpensWithTheVariantsDataTypeAndPeriod)
{
    Open();
    // Variant 2 is the day chart. It swaps just the small chart, and from here on a chart opens
    // with data type 4 and period 1.
    Send(WM_HQ_CHART_VARIANT, 2, 0);
    EXPECT_TRUE(Shows("smallchart_day"));
    EXPECT_FALSE(Shows("smallchart_min"));
    EXPECT_TRUE(Shows("hq_grid_201"));
    Send(WM_GRID_OPENGOODS, 600000, 0);
    Send(WM_HQ_CHART_VARIANT, 1, 0);
    Send(WM_GRID_OPENGOODS, 600036, 0);
    Send(WM_HQ_CHART_VARIANT, 3, 0); // nothing
    // Sets data type and period directly, over those of the variant. Variant 1 had left 2 and 0;
    // the next open carries 5 and 2.
    Send(WM_HQ_SET_DATATYPE, 5, 2);
    Send(WM_HQ_OPEN_CHART, 1, 0);
    ASSERT_EQ(m_main.gotos.size(), 3u);
    const struct
    {
        const char* id;
        const char* type;
        const char* period;
    } expected[] = {{"600000", "4", "1"}, {"600036", "2", "0"}, {"1", "5", "2"}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_main.gotos[i].page, "page_chart");
        // A reference to a map that may change, because operator[] adds a missing key with an
        // empty value; such a parameter then fails the comparison.
        PageParamMap& p = m_main.gotos[i].params;
        EXPECT_EQ(p["goodsid"], expected[i].id);
        EXPECT_EQ(p["datatype"], expected[i].type);
        EXPECT_EQ(p["period"], expected[i].period);
    }
    // Variant 2 reports 1526 and variant 1 reports 1525. Variant 3, the direct setting and the
    // three opens report nothing.
    EXPECT_EQ(usage, (std::vector<int>{1526, 1525}));
    // The open with the sync step left the grid's group in the context.
    EXPECT_EQ(m_context.m_group.m_strName, "A股板块");
}

TEST_F(PageHangQingTest, SideBlocksOpenTheF10SectionAndTheDoctorTab)
{
    Open();
    Send(WM_HQ_OPEN_GOODS_F10, 600036, 7);
    Send(WM_HQ_OPEN_DIAGNOSIS, 600000, 102);
    // Goods 0 means nothing is selected, so no page may open; the count of two below depends on
    // it.
    Send(WM_HQ_OPEN_DIAGNOSIS, 0, 101); // no goods: nothing
    const std::vector<std::pair<CString, PageParamMap>> expected = {
        {"page_f10", {{"goodsid", "600036"}, {"newstype", "7"}}},
        {"page_doctordetail", {{"goodsid", "600000"}, {"doctordetail_tabid", "102"}}},
    };
    ASSERT_EQ(m_main.gotos.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(m_main.gotos[i].page, expected[i].first) << i;
        // Whole maps are compared, so a parameter too many fails just as a missing or wrong one
        // does.
        EXPECT_EQ(m_main.gotos[i].params, expected[i].second) << i;
    }
    EXPECT_EQ(usage, (std::vector<int>{1803}));
}

TEST_F(PageHangQingTest, TheMultiChartPageGetsTheTabsOfTheCurrentGroup)
{
    Open();
    Send(WM_HQ_OPEN_MULTIVIEW, 0, 0);
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].page, "page_multiview");
    // A copy, so that reading with operator[] cannot add keys to the recorded parameters.
    PageParamMap p = m_main.gotos[0].params;
    EXPECT_EQ(p["sender"], "2");
    EXPECT_EQ(p["head_window_config"], "hq_headtab.xml");
    EXPECT_EQ(p["head_tab_name"], "gridtab");
    EXPECT_EQ(p["head_tab_selected"], "zhangdie");
    EXPECT_EQ(p["widget_window_config"], "hq_subtab_sys.xml");
    EXPECT_EQ(p["widget_tab_selected"], "sh_sz_a");
    // Besides the strip's layout file and selected item, the name of the sub-tab block is passed
    // on; SetParams takes the same key when the user comes back.
    EXPECT_EQ(p["sub_tab"], "sys_tab");
    EXPECT_EQ(usage, std::vector<int>{1524});
    m_pPage->DestroyWindow();
    delete m_pPage;
    m_pPage = nullptr;

    // A layout without "zs_tab": from group tab 104 the multi-chart page gets its own strip.
    std::string layout = testsupport::ReadFileBytes(m_dir.path() / "Config" / "page_hangqing.xml");
    const size_t nStart = layout.find("<item name=\"zs_tab\"");
    ASSERT_NE(nStart, std::string::npos);
    const size_t nEnd = layout.find("</item>", nStart);
    // Cuts the whole item out of the layout: 7 is the length of "</item>", so the closing tag goes
    // as well and the XML stays well formed.
    layout.erase(nStart, nEnd + 7 - nStart);
    testsupport::WriteFileBytes(m_dir.path() / "Config" / "page_nozs.xml", layout);
    Open("page_nozs.xml");
    EXPECT_EQ(m_pPage->GetBlockByName("zs_tab"), nullptr);
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(Tab("mytab", "gridtab")), 104);
    Send(WM_HQ_OPEN_MULTIVIEW, 0, 0);
    ASSERT_EQ(m_main.gotos.size(), 2u);
    p = m_main.gotos[1].params;
    EXPECT_EQ(p["widget_window_config"], "zxg_multivew_tab2.xml");
    // The count comes before the reading because operator[] would itself create the key. sub_tab
    // has to be there and empty, while widget_tab_selected has to be absent altogether.
    EXPECT_EQ(p.count("sub_tab"), 1u);
    EXPECT_EQ(p["sub_tab"], "");
    EXPECT_EQ(p.count("widget_tab_selected"), 0u);
}

TEST_F(PageHangQingTest, TheArrowFollowsTheSelectedRowAndParametersRestoreTheTabs)
{
    Open();
    auto* pLine =
        dynamic_cast<CSplitterLineGridArrow*>(m_pPage->GetPageItemByName("vline")->GetSplitter());
    ASSERT_NE(pLine, nullptr);
    // The message carries a screen position. The page's top lies at screen y 40, so 300 is sent as
    // 340, and the page has to turn it back into 300 for the arrow.
    POINT pt{0, 300};
    m_pPage->ClientToScreen(&pt);
    Send(WM_GRID_SELROW_MOVED, 0, pt.y);
    EXPECT_EQ(pLine->GetArrowY(), 300);
    // -1 means no arrow and must pass through unconverted; treated as a screen position it would
    // become -41.
    Send(WM_GRID_SELROW_MOVED, 0, -1);
    EXPECT_EQ(pLine->GetArrowY(), -1);

    // What the multi-chart page hands back when the user returns.
    m_pPage->SetParams({{"default_groupid", "104"},
                        {"head_tab_name", "gridtab"},
                        {"head_tab_selected", "zhishu"},
                        {"sub_tab", "zs_tab"},
                        {"widget_tab_name", "gridsubtab"},
                        {"widget_tab_selected", "szzs"}});
    pelvar::ProcessPendingEvents();
    // The group comes from default_groupid as text, while both strips are set by item name. No tab
    // message is sent here, so SetParams alone has to bring grid, strips and stored names into
    // line.
    EXPECT_EQ(m_pPage->m_nCurGroup, 104);
    EXPECT_TRUE(Shows("hq_grid_204"));
    EXPECT_EQ(Selected(Tab("mytab", "gridtab")), "zhishu");
    EXPECT_EQ(Selected(Tab("zs_tab", "gridsubtab")), "szzs");
    EXPECT_EQ(m_pPage->m_strWidgetTabSel, "szzs");
    // A sub-tab block the page lacks changes nothing.
    m_pPage->SetParams({{"sub_tab", "no_tab"}, {"widget_tab_selected", "sh_a"}});
    EXPECT_EQ(m_pPage->m_strWidgetTabSel, "szzs");
}

// A sort made by a title click is the user's: it comes back with the page at the next start,
// for that grid only; the handle column's default sort is kept as no entry, and a kept sort the
// grid's columns cannot make is refused.
// The main-force tab: its grid shows the main force's figures and asks the server for the A
// shares ranked by today's main-force net buying, largest first; a board chosen on its sub-tabs
// keeps that order.
TEST_F(PageHangQingTest, TheMainForceTabAsksForTheSharesRankedByTheMainForce)
{
    Open();
    CTabUI* pHead = Tab("mytab", "gridtab");
    ASSERT_NE(pHead, nullptr);
    pHead->SelectTab("zhuli", false);
    ASSERT_EQ(Selected(pHead), "zhuli");
    // Drops the requests sent while the page opened, so that whatever is found below was caused by
    // the tab change.
    m_net.Clear();
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(pHead), 103);
    ASSERT_TRUE(Shows("hq_grid_203"));
    EXPECT_TRUE(Shows("zl_tab"));
    EXPECT_FALSE(Shows("hq_grid_201"));
    CBlockGrid* pGrid = Grid(203);

    struct Column
    {
        short field;
        const char* title;
    };
    // Compared by position, so the order of the columns counts as well as their ids and titles.
    // The ids are the ones used for sorting: -2 is the code, -140 the change, -165 the main
    // force's net buying.
    const Column want[] = {{0, "序号"},       {-1, "名称"},       {-2, "代码"},
                           {4, "最新"},       {-140, "涨幅"},     {-165, "主力净买"},
                           {-166, "5日净买"}, {-167, "大单比率"}, {-152, "主力强买"},
                           {-148, "5日增仓"}, {-149, "10日增仓"}, {-150, "20日增仓"},
                           {501, "金额"},     {-162, "换手"}};
    // A fatal check, because the loop reads the grid's columns by the table's index.
    ASSERT_EQ(std::size(want), pGrid->m_arrColumns.size());
    for (size_t i = 0; i < std::size(want); ++i)
    {
        EXPECT_EQ(want[i].field, pGrid->m_arrColumns[i].m_nFieldID) << i;
        EXPECT_EQ(CString(want[i].title), pGrid->m_arrColumns[i].m_strTitle) << i;
    }

    // Searches from the newest request backwards and accepts only the one the grid itself holds as
    // m_pRequest, so requests of other blocks and replaced ones of this grid are passed over. Null
    // means the grid sent nothing since the last Clear.
    const auto lastRequest = [this]() -> CDS_GridData*
    {
        for (auto it = m_net.sent.rbegin(); it != m_net.sent.rend(); ++it)
            if (auto* p = dynamic_cast<CDS_GridData*>(*it); p && p == Grid(203)->m_pRequest)
                return p;
        return nullptr;
    };
    CDS_GridData* pRequest = lastRequest();
    ASSERT_NE(pRequest, nullptr) << "the main-force grid sent nothing when it showed";
    EXPECT_EQ(pRequest->m_nSortField, -165);
    // The cast lets the stored byte compare as -1 even where its type is unsigned and would read
    // 255.
    EXPECT_EQ(static_cast<signed char>(pRequest->m_cDirection), -1);
    EXPECT_EQ(pRequest->m_group.m_strCategory, GROUP_CATEGORY_SYSTEM);
    EXPECT_EQ(pRequest->m_group.m_strName, "A股板块");
    EXPECT_EQ(pRequest->m_cExtraColumns, 0);

    // 深A股 on the sub-tabs: the same order over the Shenzhen shares.
    m_net.Clear();
    Send(WM_HQ_SUBTAB_CHANGED, reinterpret_cast<WPARAM>(Tab("zl_tab", "gridsubtab")), 2033);
    pRequest = lastRequest();
    ASSERT_NE(pRequest, nullptr);
    EXPECT_EQ(pRequest->m_group.m_strName, "深A股");
    EXPECT_EQ(pRequest->m_nSortField, -165);
    EXPECT_EQ(static_cast<signed char>(pRequest->m_cDirection), -1);
    // 1503 belongs to group tab 103 and 1517 to sub-tab value 2033, which is type 203, item 3.
    EXPECT_EQ(usage, (std::vector<int>{1503, 1517}));
}

TEST_F(PageHangQingTest, TheUsersSortComesBackWithThePageAndABadOneIsRefused)
{
    // Stands for the next start of the program: the new page shares no state with the old one
    // except the context and the settings file.
    const auto reopen = [this]
    {
        m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
        Open();
    };
    // Finds the column by its field id, since its position depends on the layout, and clicks the
    // middle of its header cell. The fatal check leaves just this lambda, so the test itself
    // carries on after it.
    const auto clickTitle = [this](CBlockGrid* pGrid, int nFieldID)
    {
        const auto& cols = pGrid->m_arrColumns;
        const auto it =
            std::find_if(cols.begin(), cols.end(),
                         [nFieldID](const CGridColumn& c) { return c.m_nFieldID == nFieldID; });
        ASSERT_NE(it, cols.end()) << nFieldID;
        const RECT rc = pGrid->m_grid.GetHeaderCellRect(static_cast<int>(it - cols.begin()));
        const LPARAM lp = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        pGrid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
        pGrid->SendMessage(WM_LBUTTONUP, 0, lp);
        pelvar::ProcessPendingEvents();
    };
    // Both parts are widened to int, to match the pairs made from plain numbers and to be printed
    // as numbers, not as a character.
    const auto sortOf = [this](int nType)
    {
        return std::make_pair(static_cast<int>(Grid(nType)->m_group.m_nSortField),
                              static_cast<int>(Grid(nType)->m_group.m_cDirection));
    };

    Open();
    clickTitle(Grid(201), 4); // 最新, descending
    ASSERT_EQ(sortOf(201), std::make_pair(4, -1));
    reopen();
    EXPECT_EQ(sortOf(201), std::make_pair(4, -1));
    EXPECT_EQ(sortOf(203), std::make_pair(-165, -1)) << "another grid of the same boards";
    // A board chosen on the sub-tabs keeps the order.
    Send(WM_HQ_SUBTAB_CHANGED, reinterpret_cast<WPARAM>(Tab("sys_tab", "gridsubtab")), 2011);
    EXPECT_EQ(sortOf(201), std::make_pair(4, -1));

    // A second click on the same title turns the order round, from -1 to 1.
    clickTitle(Grid(201), 4); // again: ascending
    reopen();
    EXPECT_EQ(sortOf(201), std::make_pair(4, 1));

    // The handle column has no values to rank; a click on it brings back the layout's -140
    // descending.
    clickTitle(Grid(201), GRID_HANDLE_FIELD); // back to the layout's order
    EXPECT_EQ(sortOf(201), std::make_pair(-140, -1));
    char szValue[32] = {};
    ::GetPrivateProfileString("GridSort", "page_hangqing.hq_grid_201", "", szValue, sizeof(szValue),
                              GetConfigFilePath());
    // The default passed to the read is also empty, so a missing key and an empty value both
    // satisfy this.
    EXPECT_STREQ(szValue, "");
    reopen();
    EXPECT_EQ(sortOf(201), std::make_pair(-140, -1));

    // The values fail in different ways: 9999 and -1 are fields this grid does not sort by, 0 and
    // 7 are no directions, "4" lacks its direction, "4,-1x" has something after the number and
    // "abc" holds no number. Each has to end in the layout's sort, not in a half-taken one.
    for (const char* pszBad : {"9999,-1", "-1,-1", "4,0", "4,7", "4", "4,-1x", "abc"})
    {
        ASSERT_TRUE(::WritePrivateProfileString("GridSort", "page_hangqing.hq_grid_201", pszBad,
                                                GetConfigFilePath()));
        // The entry is written while the previous page is still open, so the new page finds it
        // only if the old one has no sort of its own left to save when it ends.
        reopen();
        EXPECT_EQ(sortOf(201), std::make_pair(-140, -1)) << pszBad;
    }
}

// The title click's sort reaches the settings file after the click (the click does not wait for
// the disk), as it stands when it is written, and at the latest when the page ends: a normal
// exit that never ran the messages still keeps it.
TEST_F(PageHangQingTest, ATitleClicksSortReachesTheSettingsAfterTheClickOrWhenThePageEnds)
{
    // Unlike the click helper of the test before, this one runs no messages, which leaves the
    // moment of the deferred write to the test.
    const auto click = [this](int nFieldID)
    {
        CBlockGrid* pGrid = Grid(201);
        const auto& cols = pGrid->m_arrColumns;
        const auto it =
            std::find_if(cols.begin(), cols.end(),
                         [nFieldID](const CGridColumn& c) { return c.m_nFieldID == nFieldID; });
        ASSERT_NE(it, cols.end()) << nFieldID;
        const RECT rc = pGrid->m_grid.GetHeaderCellRect(static_cast<int>(it - cols.begin()));
        const LPARAM lp = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        pGrid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
        pGrid->SendMessage(WM_LBUTTONUP, 0, lp);
    };
    // Reads the entry from the settings file as text, field and direction with a comma between;
    // empty when there is none.
    const auto kept = []
    {
        char szValue[32] = {};
        ::GetPrivateProfileString("GridSort", "page_hangqing.hq_grid_201", "", szValue,
                                  sizeof(szValue), GetConfigFilePath());
        return std::string(szValue);
    };

    Open();
    click(4); // 最新, descending
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(kept(), "4,-1");

    // Two clicks before the messages run: the sort written is the last one.
    click(500);
    click(500);
    // In memory the sort has already changed twice, first to descending and then to ascending,
    // although no message has run; only the write to the file is put off.
    EXPECT_EQ(Grid(201)->m_group.m_cDirection, 1);
    pelvar::ProcessPendingEvents();
    // A write that carried the sort of its own click could leave "500,-1" behind; reading the sort
    // at the time of writing gives the last state.
    EXPECT_EQ(kept(), "500,1");

    // A click and the page's end with no message run between them.
    click(4);
    // The file still holds "500,1" here, so "4,-1" below can only come from a write made while the
    // page ends.
    m_pPage->DestroyWindow();
    delete m_pPage;
    m_pPage = nullptr;
    EXPECT_EQ(kept(), "4,-1");
    Open();
    EXPECT_EQ(Grid(201)->m_group.m_nSortField, 4);
    EXPECT_EQ(Grid(201)->m_group.m_cDirection, -1);
    pelvar::ProcessPendingEvents();
    // Messages run after the reopening must not replace the entry with the default or with an
    // older sort.
    EXPECT_EQ(kept(), "4,-1");
}

// ---- Over the test server ----------------------------------------------------------------------

class PageHangQingServerTest : public PageHangQingTest
{
protected:
    // The base comes first, since it builds the window and the market surroundings. The clock is
    // put on the market's day before the connection is made, and the real connection then takes
    // the place of the collecting one, ahead of any Open.
    void SetUp() override
    {
        PageHangQingTest::SetUp();
        wqc::EnsureEventLoop();
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 103000));
        quotestest::ConnectToServer(m_server, m_pNet);
        m_context.m_pNetwork = m_pNet;
    }
    // The page has to go while the connection still exists, so its removal is done here and not
    // left to the base. The base then finds m_pPage null and skips that step.
    void TearDown() override
    {
        if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
            m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
        m_context.m_pNetwork = nullptr;
        quotestest::DisconnectFromServer(m_server, m_pNet);
        PageHangQingTest::TearDown();
    }
    // The row list can have its length before its goods have arrived, so the first entry is
    // checked for null as well.
    static bool Filled(CBlockGrid* pGrid)
    {
        return !pGrid->m_arrRows.empty() && pGrid->m_arrRows[0] != nullptr;
    }
    // Repaints and runs the messages first, so that the picture shows the current state and not an
    // earlier painting.
    void Shoot(const char* pszName)
    {
        m_main.Invalidate(FALSE);
        m_main.UpdateWindow();
        pelvar::ProcessPendingEvents();
        ASSERT_TRUE(
            pelvar::SaveWindowPng(m_main.GetSafeHwnd(), testsupport::ScreenshotPath(pszName)));
    }

    testkit::QuoteServer m_server;
    // Needs m_server to exist already, hence the order of these members. It is also the reference
    // for the main-force figures that a grid shows.
    testkit::QuoteListService m_lists{m_server, m_market};
    INetwork* m_pNet = nullptr;
};

TEST_F(PageHangQingServerTest, TheGridsFollowTheTabsAndTheSideListsTheSelection)
{
    Open();
    CBlockGrid* pStocks = Grid(201);
    ASSERT_TRUE(wqc::PumpUntil([&] { return Filled(pStocks); }));
    // The first row's goods is announced; the related boards of that stock arrive.
    auto* pRelate = dynamic_cast<CBlockRelateGroup*>(m_pPage->GetBlockByName("relategroup_201"));
    // Waits for both parts: rows alone could belong to a goods shown earlier, and the matching id
    // alone could come before the rows.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            return pRelate->m_nRowCount > 0 &&
                   pRelate->m_dwShownGoodsID == pStocks->m_arrRows[0]->GetID();
        }));
    EXPECT_EQ(m_context.m_dwCurGoodsID, pStocks->m_arrRows[0]->GetID());
    auto* pLine =
        dynamic_cast<CSplitterLineGridArrow*>(m_pPage->GetPageItemByName("vline")->GetSplitter());
    ASSERT_TRUE(wqc::PumpUntil([&] { return pLine->GetArrowY() >= 0; }));
    // The grid gives the row in its own coordinates and the arrow is placed in the page's, so the
    // middle of the row is carried over by way of the screen.
    const RECT rcRow = pStocks->m_grid.GetRowRect(0);
    POINT ptRow{0, (rcRow.top + rcRow.bottom) / 2};
    pStocks->ClientToScreen(&ptRow);
    m_pPage->ScreenToClient(&ptRow);
    EXPECT_EQ(pLine->GetArrowY(), ptRow.y);
    Shoot("page_hangqing-stocks.png");

    // "63": the Shenzhen A shares by their change.
    m_pPage->OnInputHotKey("63");
    // Filled alone could be true with rows of the board shown before. Shenzhen ids have 1 in the
    // millions: 1399001 / 1000000 is 1, while the Shanghai stock 600000 gives 0.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return Filled(pStocks) && pStocks->m_arrRows[0]->GetID() / 1000000 == 1; }));

    // The board tab: the boards' grid, and the members of the selected board beside it.
    Tab("mytab", "gridtab")->SelectTab("bankuai", false);
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(Tab("mytab", "gridtab")), 102);
    CBlockGrid* pBoards = Grid(202);
    ASSERT_TRUE(wqc::PumpUntil([&] { return Filled(pBoards); }));
    // The grid announces its selected board; the page hands it to the members' list.
    auto* pMembers = dynamic_cast<CBlockGrid_GGInBK*>(m_pPage->GetBlockByName("gginbk_202"));
    ASSERT_NE(pMembers, nullptr);
    DWORD dwBoard = 0;
    std::vector<DWORD> members;
    // Board and members are read afresh at each poll, because the first row of the boards' grid
    // may change while quotes come in. The wait ends when the list follows the current first board
    // and has as many rows as that board has members.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            if (!Filled(pBoards) || pMembers->GetBoardID() != pBoards->m_arrRows[0]->GetID())
                return false;
            dwBoard = pMembers->GetBoardID();
            members = m_market.BlockMembers(dwBoard);
            return Filled(pMembers) && pMembers->m_arrRows.size() == members.size();
        }));
    EXPECT_EQ(dwBoard / 1000, 2002u);
    // Rows that are not loaded yet are null and are passed over; those present must belong to the
    // board.
    for (CGoods* p : pMembers->m_arrRows)
    {
        if (p)
        {
            EXPECT_NE(std::find(members.begin(), members.end(), p->GetID()), members.end());
        }
    }
    Shoot("page_hangqing-boards.png");
}

// Over the test server the main-force tab lists the A shares that the main force bought most
// today, first the largest, with their figures: the header marks the order, every visible row's
// 主力净买 is a value, none above the row before it.
TEST_F(PageHangQingServerTest, TheMainForceTabListsTheSharesTheMainForceBoughtMost)
{
    Open();
    CTabUI* pHead = Tab("mytab", "gridtab");
    pHead->SelectTab("zhuli", false);
    Send(WM_HQ_HEADTAB_CHANGED, reinterpret_cast<WPARAM>(pHead), 103);
    CBlockGrid* pGrid = Grid(203);
    ASSERT_TRUE(Shows("hq_grid_203"));
    const int nVisible = pGrid->m_grid.GetRowsPerPage();
    ASSERT_GT(nVisible, 10);
    // The length is checked before the rows are indexed. A row counts as shown once it has its
    // goods and a last price other than 0, so the figures below are not read too early.
    const auto pageShown = [&]
    {
        if (!Filled(pGrid) || pGrid->m_arrRows.size() < static_cast<size_t>(nVisible))
            return false;
        for (int i = 0; i < nVisible; ++i)
            if (!pGrid->m_arrRows[static_cast<size_t>(i)] ||
                pGrid->m_arrRows[static_cast<size_t>(i)]->m_nLast == 0)
                return false;
        return true;
    };
    ASSERT_TRUE(wqc::PumpUntil(pageShown));
    for (int i = 0; i < nVisible; ++i)
    {
        const CGoods* p = pGrid->m_arrRows[static_cast<size_t>(i)];
        SCOPED_TRACE(testing::Message() << "row " << i << " goods " << p->GetID());
        CString strText, strUnit;
        COLORREF clr = 0;
        ASSERT_TRUE(GetFieldText(p, -165, strText, strUnit, clr));
        EXPECT_NE(strText, "---");
        EXPECT_GT(p->GetValue(-165), 0);
        // The figure is the server's own, in yuan.
        testkit::Quote q;
        ASSERT_TRUE(m_market.GetQuote(p->GetID(), q));
        // The tolerance is a millionth of the traded amount, which leaves room for rounding on the
        // way: an amount of 500,000,000 allows a difference of 500.
        EXPECT_NEAR(static_cast<double>(p->GetValue(-165)),
                    static_cast<double>(m_lists.MainForceNet(p->GetID())), q.amount * 1e-6);
        if (i > 0)
        {
            // Equal neighbours are allowed; only a rise from one row to the next breaks the
            // descending order.
            EXPECT_LE(p->GetValue(-165),
                      pGrid->m_arrRows[static_cast<size_t>(i - 1)]->GetValue(-165));
        }
    }
    Shoot("page_hangqing-mainforce.png");
}

// Uses no fixture, as the lookup from type and item to category and board name needs neither page
// nor window.
TEST(PageHangQingTables, SystemTabGroups)
{
    struct
    {
        int type, item;
        const char* category;
        const char* name;
    } const cases[] = {
        {201, 1, GROUP_CATEGORY_SYSTEM, "A股板块"},  {201, 6, GROUP_CATEGORY_SYSTEM, "沪深B"},
        {202, 1, GROUP_CATEGORY_SYSTEM, "综合板块"}, {202, 4, GROUP_CATEGORY_SYSTEM, "地区板块"},
        {203, 3, GROUP_CATEGORY_SYSTEM, "深A股"},    {204, 1, GROUP_CATEGORY_USER, "主要指数"},
        {204, 3, GROUP_CATEGORY_SYSTEM, "深市指数"},
    };
    // Items count from 1 within each type, the same two numbers that a sub-tab value joins: type
    // 203 with item 3 is what 2033 asks for. The category can differ inside one type, as 204 shows
    // with a user group first and a system group third.
    for (const auto& c : cases)
    {
        CString strCategory, strName;
        ASSERT_TRUE(GetSystemTabGroup(c.type, c.item, strCategory, strName)) << c.type << c.item;
        EXPECT_EQ(strCategory, c.category);
        EXPECT_EQ(strName, c.name);
    }
    CString strCategory = "x", strName = "y";
    // Each pair lies just outside the table: item 0, the first item past the 6, 4 and 3 of types
    // 201, 202 and 204, and the types on either side of 201 to 204.
    for (auto [nType, nItem] : {std::pair{201, 0}, std::pair{201, 7}, std::pair{202, 5},
                                std::pair{204, 4}, std::pair{205, 1}, std::pair{200, 1}})
        EXPECT_FALSE(GetSystemTabGroup(nType, nItem, strCategory, strName)) << nType << nItem;
    // A refused lookup leaves the caller's name as it was, so the board in use stays valid without
    // a copy.
    EXPECT_EQ(strName, "y");
}

} // namespace pagehangqingtest
