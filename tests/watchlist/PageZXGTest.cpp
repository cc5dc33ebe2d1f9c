// The watchlist home page on its shipped layout: the tabs and item groups, the selected goods
// reaching the charts and the news, the pages it opens, its hot key, the login strip with its
// add button, the simulated trade dialogs it runs, and screenshots of the page in three skins.
// Driven by messages on Qt's offscreen platform.
#include "chart/ChartSeam.h"
#include "chart/blocks/BlockKLine.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "news/NewsSeam.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "quotes/grid/SplitterLineGridArrow.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/Market.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/TestSupport.h"
#include "trade/DataUserTrade.h"
#include "ui/dialogs/DlgTxt.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "trade/dialogs/ChiCangTradeDlg.h"
#include "ui/xml/TabUI.h"
#include "watchlist/WatchlistSeam.h"
#include "watchlist/blocks/BlockLoginPrompt.h"
#include "watchlist/dialogs/DlgZXGAddTemplate.h"
#include "watchlist/grid/BlockZXGGrid.h"
#include "watchlist/grid/ZXGToolTipWnd.h"
#include "watchlist/pages/PageZXG.h"
#include "watchlist/positions/BlockAssetsIncome.h"
#include "watchlist/positions/BlockChiCangGrid.h"
#include "watchlist/positions/BlockPie.h"
#include "core/series/MinuteData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The day given both to the test market and to CSystemInfo, so quotes and program agree on what
// today is. Dates are plain yyyymmdd numbers.
constexpr DWORD kPageDate = 20251215;

// An application object whose m_pMainWnd SetUp points at the recording window and TearDown clears
// before that window is destroyed.
class PageZXGTestApp : public CWinApp
{
};

// The page with the user center's window replaced by a count of the addresses asked for.
class CountingPageZXG : public CPageZXG
{
public:
    // The addresses in the order asked for; its size tells how often the page wanted the user
    // center.
    std::vector<CString> userCenter;

protected:
    void ShowUserCenterPage(const CString& strAddress) override
    {
        userCenter.push_back(strAddress);
    }
};

// Each test gets a temporary program folder with a copy of the shipped configuration, a filled
// goods table, the registered blocks and a main window that records page changes. SetUp saves the
// global seams, registry and settings that TearDown puts back. A test calls Open, sends messages
// through Send and reads the blocks or m_main.gotos; it must call Close before opening the page
// again.
class PageZXGTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // Set before anything below reads or writes a configuration path, so groups saved by a
        // test land in the temporary folder and not in the source tree.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        const std::filesystem::path source = PELVAR_SOURCE_DIR "data/Config";
        // The shipped files are copied, because the page is created from page_zxg.xml in the
        // configuration folder and the tests write there too.
        for (const auto& entry : std::filesystem::directory_iterator(source))
            testsupport::WriteFileBytes(m_dir.path() / "Config" / entry.path().filename(),
                                        testsupport::ReadFileBytes(entry.path()));
        // Colours and fonts are loaded from the selected skin, so both loads have to follow
        // Select. The screenshot tests repeat this trio for each skin.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        quotestest::FillGoodsTable(m_market);
        // Copies taken before the Register calls below change these globals; TearDown assigns them
        // back so that no registration reaches another test.
        m_shell = GetShellSeams();
        m_grid = GetGridSeams();
        m_pages = GetPageRegistry();
        RegisterQuoteBlocks();
        RegisterNewsLibrary();
        RegisterWatchlistLibrary();
        RegisterChartLibrary();
        // The sink captures this fixture, which is why TearDown takes it out again before the
        // fixture goes away.
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
        m_main.filter = testsupport::OnlyMessages({});
        // The parent of every page opened here, with the same 1200 by 760 size that Open gives the
        // page.
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 760,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_context.m_pNetwork = &m_net;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
        m_bOldShowJX = CSystemInfo::GetInstance().m_bShowJX;
        // The same date the market was built with.
        CSystemInfo::GetInstance().m_nCurDate = kPageDate;
        CArray<DWORD, DWORD> ids;
        for (DWORD id : m_watchlist)
            ids.Add(id);
        // Saved before any page exists, so the grid finds its four goods when the page is created.
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, ids));
    }
    void TearDown() override
    {
        // The page goes first, while its context, its factory and its parent window are still
        // alive.
        Close();
        m_context.m_pNetwork = nullptr;
        m_pFactory.reset();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        SetUsageRecordSinkForTest(nullptr);
        CSystemInfo::GetInstance().m_bShowJX = m_bOldShowJX;
        // The seams and the registry go back to the copies made before registration.
        GetShellSeams() = m_shell;
        GetGridSeams() = m_grid;
        GetPageRegistry() = m_pages;
        // Tests log in guests and users; an empty user keeps the last one from reaching the next
        // test.
        CUser::GetInstance().SetUser("", "", "");
        // Restore changes the skin alone; the colours and fonts read from it have to be loaded
        // again.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        // The table was filled for this test's market and must not outlive it. The page that used
        // it was closed at the top.
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    // Creates the page from its shipped layout, sizes and shows it, then runs the pending events
    // so that the blocks are laid out before a test looks at them. The fixture owns the result.
    // The pointer is overwritten here, so an open page has to be closed first.
    CountingPageZXG* Open()
    {
        m_pPage = new CountingPageZXG;
        // Context and factory are attached before CreatePage, which builds the blocks from the
        // layout.
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_zxg");
        EXPECT_TRUE(m_pPage->CreatePage(&m_main, GetConfigPath() + "page_zxg.xml"));
        m_pPage->SetRect(CRect(0, 0, 1200, 760));
        m_pPage->ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    // Does nothing when no page is open, so a test may close its page itself and TearDown can
    // still call this. The window is destroyed before the object is deleted.
    void Close()
    {
        if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
            m_pPage->DestroyWindow();
        delete m_pPage;
        m_pPage = nullptr;
    }
    // True when the block exists, is marked visible itself and its window is really on screen; an
    // unknown name gives FALSE instead of a crash.
    BOOL Shows(const char* pszItem) const
    {
        CBlockWnd* pBlock = m_pPage->GetBlockByName(pszItem);
        return pBlock && pBlock->IsVisible() && pBlock->IsWindowVisible();
    }
    // Finds the tab control inside the tab block by its name in the layout; null when the block or
    // the control is not there, which the callers check.
    CTabUI* Tab() const
    {
        auto* pBlock = dynamic_cast<CBlockTab*>(m_pPage->GetBlockByName("mytab1"));
        return pBlock ? dynamic_cast<CTabUI*>(pBlock->GetWindowUI().FindControl("zxggridtab"))
                      : nullptr;
    }
    // An empty string stands for no tab control or no selected tab, so a comparison fails cleanly
    // instead of dereferencing null.
    CString SelectedTab() const
    {
        CTabUI* pTab = Tab();
        return pTab && pTab->GetSelectedItem() ? pTab->GetSelectedItem()->GetName() : CString();
    }
    // Sends the message at once and then runs what it posted, so that follow-up work is done when
    // a test checks the result.
    void Send(UINT nMsg, WPARAM wParam, LPARAM lParam)
    {
        m_pPage->SendMessage(nMsg, wParam, lParam);
        pelvar::ProcessPendingEvents();
    }
    CBlockKLine* KLine() const
    {
        return dynamic_cast<CBlockKLine*>(m_pPage->GetBlockByName("grid_hq_kline"));
    }
    CBlockZXGGrid* Watchlist() const
    {
        return dynamic_cast<CBlockZXGGrid*>(m_pPage->GetBlockByName("mygrid11"));
    }

    pelvar::ManualClock m_clock{1000000};
    // Declared after m_clock, which it refers to: it is built later and destroyed earlier.
    pelvar::ScopedClock m_scoped{m_clock};
    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    testkit::Market m_market{3, kPageDate};
    PageZXGTestApp m_app;
    testsupport::GotoRecordingWindow m_main;
    testkit::CollectingNetwork m_net;
    CXContext m_context;
    std::unique_ptr<CXPageFactory> m_pFactory;
    CountingPageZXG* m_pPage = nullptr;
    std::vector<int> usage;
    ShellSeams m_shell;
    GridSeams m_grid;
    PageRegistry m_pages;
    int m_bOldShowJX = 1;
    // The order matters: rows 0 and 1 are 600000 and 600036, on which the drag and the mark tests
    // rely.
    std::vector<DWORD> m_watchlist{600000, 600036, 1, 2001001};
};

TEST_F(PageZXGTest, TheLayoutMakesItsBlocksAndTheTabsSwitchGroups)
{
    Open();
    // The names are those of the layout file; a block renamed there is reported by name.
    for (const char* psz :
         {"mytab1", "mygrid11", "mygrid12", "loginprompt", "grid_hq_kline", "grid_hq_dynamic",
          "grid_smallchart_head", "capitalflows01", "blocknewstitle_xgzx"})
        EXPECT_NE(m_pPage->GetBlockByName(psz), nullptr) << psz;
    // The checks below go through this grid, so the test stops here if the layout made no such
    // block or one of another class.
    ASSERT_NE(Watchlist(), nullptr);
    EXPECT_NE(dynamic_cast<CBlockLoginPrompt*>(m_pPage->GetBlockByName("loginprompt")), nullptr);
    EXPECT_NE(
        dynamic_cast<CSplitterLineGridArrow*>(m_pPage->GetPageItemByName("vline")->GetSplitter()),
        nullptr);
    EXPECT_NE(dynamic_cast<CZXGToolTipWnd*>(Watchlist()->m_pToolbar.get()), nullptr);
    EXPECT_EQ(Watchlist()->m_arrRows.size(), m_watchlist.size());
    // The mark column stands at index 1; the screenshot test samples its pixels in that cell.
    EXPECT_EQ(Watchlist()->m_arrColumns[1].m_nFieldID, ZXG_MARK_FIELD);
    EXPECT_EQ(Watchlist()->m_arrColumns[2].m_nFieldID, ZXG_ORDER_FIELD);
    EXPECT_TRUE(Shows("mygrid11"));
    EXPECT_TRUE(Shows("loginprompt"));
    // On opening, the watchlist grid and the minute chart are shown; the recent grid and the
    // K-line exist but stay hidden.
    EXPECT_FALSE(Shows("mygrid12"));
    EXPECT_TRUE(Shows("grid_hq_dynamic"));
    EXPECT_FALSE(Shows("grid_hq_kline"));
    EXPECT_EQ(SelectedTab(), "zxg");

    // The recent tab: its grid shows the recently viewed goods.
    CArray<DWORD, DWORD> recent;
    recent.Add(600036);
    // Written before the tab is switched, so the grid has one stock to show when its turn comes.
    ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_RECENT, recent));
    ASSERT_NE(Tab(), nullptr);
    Tab()->SelectTab("recent", true);
    pelvar::ProcessPendingEvents();
    // The page's own idea of the current tab has to move together with the control's selection and
    // the visible grid.
    EXPECT_EQ(m_pPage->GetCurrentTab(), "recent");
    EXPECT_TRUE(Shows("mygrid12"));
    EXPECT_FALSE(Shows("mygrid11"));
    auto* pRecent = dynamic_cast<CBlockGrid*>(m_pPage->GetBlockByName("mygrid12"));
    // Stops the test before row 0 is read from an empty grid.
    ASSERT_EQ(pRecent->m_arrRows.size(), 1u);
    EXPECT_EQ(pRecent->m_arrRows[0]->GetID(), 600036u);

    // The hot key "06" brings the watchlist tab back and is taken; on it, it is taken only.
    EXPECT_EQ(m_pPage->OnInputHotKey("06"), 1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(SelectedTab(), "zxg");
    EXPECT_EQ(m_pPage->GetCurrentTab(), "zxg");
    EXPECT_TRUE(Shows("mygrid11"));
    // Pressed again with the watchlist tab already selected: still 1, and the selection stays
    // where it is.
    EXPECT_EQ(m_pPage->OnInputHotKey("06"), 1);
    EXPECT_EQ(SelectedTab(), "zxg");
    // The digits the other way round are not this page's key.
    EXPECT_EQ(m_pPage->OnInputHotKey("60"), 0);
}

TEST_F(PageZXGTest, ARowDraggedOnThePageTakesItsNewPlace)
{
    Open();
    CBlockZXGGrid* pGrid = Watchlist();
    ASSERT_NE(pGrid, nullptr);
    // The middle of the row's cell in column 4, in the grid's client coordinates, which is what
    // the mouse messages carry.
    auto point = [&](int nRow)
    {
        const RECT rc = pGrid->m_grid.GetCellRect(nRow, 4);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    };
    // Both points are taken before the drag begins, so a change of rows on the way cannot shift
    // the target.
    const POINT ptFrom = point(1);
    const POINT ptTo = point(0);
    // As a person drags: the page takes the selection's messages between the moves.
    pGrid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptFrom.x, ptFrom.y));
    pelvar::ProcessPendingEvents();
    // Small steps of 5 pixels upwards at a fixed x. The last move may stop up to 4 pixels short of
    // the target; the button release below carries the exact point.
    for (int y = ptFrom.y; y >= ptTo.y; y -= 5)
    {
        pGrid->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptFrom.x, y));
        pelvar::ProcessPendingEvents();
    }
    pGrid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptTo.x, ptTo.y));
    pelvar::ProcessPendingEvents();
    ASSERT_GE(pGrid->m_arrRows.size(), 2u);
    // The second stock, 600036, now leads and 600000 has moved down one place.
    EXPECT_EQ(pGrid->m_arrRows[0]->GetID(), m_watchlist[1]);
    EXPECT_EQ(pGrid->m_arrRows[1]->GetID(), m_watchlist[0]);
}

TEST_F(PageZXGTest, ThePositionsGroupSwitchesTheKLineAndShowsItsHelpOnce)
{
    Open();
    ASSERT_NE(KLine(), nullptr);
    CSystemInfo::GetInstance().m_bShowJX = 1;
    // Group 103 puts the K-line on chart type 9, the others on type 1. The count stays at 1
    // throughout: the first visit asks for the help page, the return to 103 in the third step does
    // not.
    const struct
    {
        int group;
        int chartType;
        size_t userCenter;
    } steps[] = {{103, 9, 1}, {1, 1, 1}, {103, 9, 1}, {2, 1, 1}};
    for (const auto& s : steps)
    {
        // The group travels in lParam; wParam is 0 here.
        Send(WM_ZXG_TAB_SELECTED, 0, s.group);
        EXPECT_EQ(KLine()->m_nChartType, s.chartType) << s.group;
        EXPECT_EQ(m_pPage->userCenter.size(), s.userCenter) << s.group;
    }
    // Showing the help cleared the flag set to 1 above, and that is what keeps the second visit
    // silent.
    EXPECT_EQ(CSystemInfo::GetInstance().m_bShowJX, 0);
    EXPECT_EQ(m_pPage->userCenter[0], CPageZXG::UserCenterHelpAddress());
    EXPECT_NE(m_pPage->userCenter[0].Find("/VexoUserCenter/VexoUserCenter/dayi_201307"), -1);
    // A group of 0 or less changes nothing.
    Send(WM_ZXG_TAB_SELECTED, 0, 0);
    // The last step left the type at 1, and the message with group 0 did not disturb it.
    EXPECT_EQ(KLine()->m_nChartType, 1);
}

TEST_F(PageZXGTest, TheSelectedGoodsReachesTheChartsAndTheNewsByItsKind)
{
    Open();
    auto* pNews = dynamic_cast<INewsTitleBlock*>(m_pPage->GetBlockByName("blocknewstitle_xgzx"));
    ASSERT_NE(pNews, nullptr);
    // The expected news type for each kind of goods: 701 for the first three, 805 for the two ids
    // beginning with 200, 700 for the last two. Neighbouring cases change type twice, so a value
    // left over from the case before would be noticed there.
    const struct
    {
        DWORD goods;
        int newsType;
    } cases[] = {{1, 701},       {1399001, 701}, {5500001, 701},          {2001001, 805},
                 {2003005, 805}, {600000, 700},  {MakeGoodsID(1, 2), 700}};
    for (const auto& c : cases)
    {
        // One message has to reach four places: the news block, the context and both charts.
        Send(WM_GRID_SELGOODS, c.goods, 0);
        EXPECT_EQ(pNews->GetNewsType(), c.newsType) << c.goods;
        EXPECT_EQ(m_context.m_dwCurGoodsID, c.goods);
        // The K-line is hidden in this state and still has to follow the selection, so that it is
        // right when it is switched to.
        EXPECT_EQ(KLine()->GetChartGoodsID(), c.goods);
        auto* pMinute = dynamic_cast<IChartSurface*>(m_pPage->GetBlockByName("grid_hq_dynamic"));
        // Asked through the chart interface, so the test does not depend on the minute chart's
        // class.
        ASSERT_NE(pMinute, nullptr);
        EXPECT_EQ(pMinute->GetChartGoodsID(), c.goods);
    }
}

TEST_F(PageZXGTest, ChartAndMultiChartPagesOpenWithTheirParameters)
{
    Open();
    // Double click while the minute chart shows: period "0".
    Send(WM_ZXG_CHART_VARIANT, 1, 0);
    EXPECT_TRUE(Shows("grid_hq_dynamic"));
    Send(WM_GRID_OPENGOODS, 600036, 0);
    // An ASSERT, since the lines below index into the recorded page changes.
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].page, "page_chart");
    EXPECT_EQ(m_main.gotos[0].params.at("goodsid"), "600036");
    // Data type 2 goes with period 0 while the minute chart is shown.
    EXPECT_EQ(m_main.gotos[0].params.at("datatype"), "2");
    EXPECT_EQ(m_main.gotos[0].params.at("period"), "0");
    // The day K-line: data type 4, period 1.
    Send(WM_ZXG_CHART_VARIANT, 2, 0);
    EXPECT_TRUE(Shows("grid_hq_kline"));
    EXPECT_FALSE(Shows("grid_hq_dynamic"));
    Send(WM_GRID_OPENGOODS, 600000, 0);
    ASSERT_EQ(m_main.gotos.size(), 2u);
    // The switch to the K-line changed what the same double click sends along.
    EXPECT_EQ(m_main.gotos[1].params.at("datatype"), "4");
    EXPECT_EQ(m_main.gotos[1].params.at("period"), "1");
    // One usage record per switch: 1404 for the minute chart, 1405 for the day K-line.
    EXPECT_EQ(usage, (std::vector<int>{1404, 1405}));
    Send(WM_ZXG_CHART_VARIANT, 3, 0);
    // A variant of 3 is not recorded, so the list keeps its two entries.
    EXPECT_EQ(usage.size(), 2u);

    // The trade-plan mark: the day chart with the plan's ex-rights type.
    Send(WM_ZXG_OPEN_WITH_PLAN, 600036, 0);
    ASSERT_EQ(m_main.gotos.size(), 3u);
    EXPECT_EQ(m_main.gotos[2].page, "page_chart");
    // The whole map is compared: this way in passes neither data type nor period, unlike the
    // double click above.
    EXPECT_EQ(m_main.gotos[2].params, (PageParamMap{{"goodsid", "600036"}, {"CQType", "2"}}));
    // The data type is found in the context instead of in the parameters.
    EXPECT_EQ(m_context.m_nDataType, 4);

    // The multi-chart page, told that the watchlist page sent it.
    Send(WM_ZXG_OPEN_MULTIVIEW, 0, 0);
    ASSERT_EQ(m_main.gotos.size(), 4u);
    EXPECT_EQ(m_main.gotos[3].page, "page_multiview");
    EXPECT_EQ(m_main.gotos[3].params.at("sender"), "1");
    // The names of the layouts and of the tab control go along as parameters, so the page that
    // opens can show the same head tab with the same tab selected.
    EXPECT_EQ(m_main.gotos[3].params.at("widget_window_config"), "zxg_multivew_tab2.xml");
    EXPECT_EQ(m_main.gotos[3].params.at("head_window_config"), "zxg_headtab.xml");
    EXPECT_EQ(m_main.gotos[3].params.at("head_tab_name"), "zxggridtab");
    EXPECT_EQ(m_main.gotos[3].params.at("head_tab_selected"), "zxg");
    // Opening the multi-chart page adds a usage record of its own, 1403, after the two from the
    // chart switch.
    EXPECT_EQ(usage.back(), 1403);
    // The grid's goods and group went to the context for the chart pages to page through.
    EXPECT_EQ(m_context.m_group.m_strName, GROUP_NAME_WATCHLIST);
}

TEST_F(PageZXGTest, ParametersAndTheBlocksMessages)
{
    Open();
    // Back from the multi-chart page: the tab it names and the group it gives.
    m_pPage->SetParams({{"head_tab_name", "zxggridtab"},
                        {"head_tab_selected", "recent"},
                        {"default_groupid", "2"}});
    // The tab is checked after the pending events have run.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(SelectedTab(), "recent");
    EXPECT_EQ(m_pPage->GetCurrentTab(), "recent");
    EXPECT_TRUE(Shows("mygrid12"));
    EXPECT_FALSE(Shows("mygrid11"));

    // 3063: the chart's data type and period for the pages opened next.
    Send(WM_ZXG_SET_DATATYPE, 4, 5);
    // wParam is the data type and lParam the period; both are kept in the context.
    EXPECT_EQ(m_context.m_nDataType, 4);
    EXPECT_EQ(m_context.m_nPeriod, 5);
    // 3027: the chart page without taking the list into the context.
    m_context.m_dwCurGoodsID = 1;
    // The context's goods is set to 1 beforehand as a marker. The page opened is for 600036, yet
    // the marker is still there afterwards.
    Send(WM_ZXG_OPEN_CHART_NOSYNC, 600036, 0);
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].params.at("goodsid"), "600036");
    // The period 5 stored by the message before is handed on to the page.
    EXPECT_EQ(m_main.gotos[0].params.at("period"), "5");
    EXPECT_EQ(m_context.m_dwCurGoodsID, 1u);

    // 3089: the splitter's arrow follows the selected row.
    auto* pLine =
        dynamic_cast<CSplitterLineGridArrow*>(m_pPage->GetPageItemByName("vline")->GetSplitter());
    ASSERT_NE(pLine, nullptr);
    // lParam is the height of the selected row; -1 says that there is none, and the arrow then
    // reports -1 as well.
    Send(WM_GRID_SELROW_MOVED, 0, 230);
    EXPECT_NE(pLine->GetArrowY(), -1);
    Send(WM_GRID_SELROW_MOVED, 0, -1);
    EXPECT_EQ(pLine->GetArrowY(), -1);

    // 3044: the news list named is the active one.
    CBlockWnd* pNewsBlock = m_pPage->GetBlockByName("blocknewstitle_xgzx");
    auto* pNews = dynamic_cast<INewsTitleBlock*>(pNewsBlock);
    ASSERT_NE(pNews, nullptr);
    // wParam carries the CBlockWnd pointer. The pointer to the news interface may have another
    // address within the same object, so it must not be sent in its place.
    Send(WM_NEWSTITLE_ACTIVATED, reinterpret_cast<WPARAM>(pNewsBlock), 0);
    EXPECT_TRUE(pNews->GetActiveMark());
    // With no block named, the mark is taken off the one that had it.
    Send(WM_NEWSTITLE_ACTIVATED, 0, 0);
    EXPECT_FALSE(pNews->GetActiveMark());

    // 3096: the user center's help page.
    Send(WM_ZXG_USER_CENTER, 0, 0);
    // Comparing the whole vector also proves that the page asked exactly once.
    EXPECT_EQ(m_pPage->userCenter, (std::vector<CString>{CPageZXG::UserCenterHelpAddress()}));
}

TEST_F(PageZXGTest, TheLoginStripTellsGuestsFromUsersAndItsButtonRunsTheAddDialog)
{
    Open();
    auto* pStrip = dynamic_cast<CBlockLoginPrompt*>(m_pPage->GetBlockByName("loginprompt"));
    ASSERT_NE(pStrip, nullptr);
    // A user name that begins with X_ counts as a guest, even with nothing after it; 10001 is a
    // logged-in user. The last case goes back to FALSE, so the strip must follow in both
    // directions.
    const struct
    {
        const char* user;
        BOOL synced;
    } cases[] = {{"X_1a2b", FALSE}, {"10001", TRUE}, {"X_", FALSE}};
    for (const auto& c : cases)
    {
        CUser::GetInstance().SetUser(c.user, "", "");
        // SetUser alone does not tell the strip; this call with the flag set makes it look at the
        // user again.
        pStrip->OnAfterLogin(1);
        EXPECT_EQ(pStrip->IsSynced(), c.synced) << c.user;
    }
    // Without the login flag nothing changes.
    CUser::GetInstance().SetUser("10001", "", "");
    // The user is now 10001, who would count as synced with a flag of 1. That the strip still says
    // FALSE shows that a flag of 0 is ignored.
    pStrip->OnAfterLogin(0);
    EXPECT_FALSE(pStrip->IsSynced());
    EXPECT_STREQ(CBlockLoginPrompt::PromptText(TRUE), "已与Orvanta网自选股同步  ");
    EXPECT_STREQ(CBlockLoginPrompt::PromptText(FALSE), "Vexo账号登录可与Orvanta网自选股同步  ");

    // The button, centred, as wide as its picture and a quarter of it high; its click runs the
    // add dialog through the page.
    CImage* pImage = CResourceManager::getInstance()->GetAppImage("zxg_addzxg");
    // The picture's size is needed below, so a missing resource ends the test here.
    ASSERT_TRUE(pImage && !pImage->IsNull());
    const RECT rcButton = pStrip->GetButton().GetRect();
    CRect rcClient;
    pStrip->GetClientRect(&rcClient);
    EXPECT_EQ(rcButton.right - rcButton.left, pImage->GetWidth());
    EXPECT_EQ(rcButton.bottom - rcButton.top, pImage->GetHeight() / 4);
    // One pixel of tolerance, because halving an odd width in whole numbers rounds.
    EXPECT_NEAR((rcButton.left + rcButton.right) / 2, rcClient.CenterPoint().x, 1);
    int nAddDialogs = 0;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            // Other dialogs are not answered or counted here, so the count below speaks for the
            // add dialog alone.
            if (request.id != CDlgZXGAddTemplate::IDD)
                return false;
            ++nAddDialogs;
            result = IDCANCEL;
            return true;
        });
    const POINT pt{(rcButton.left + rcButton.right) / 2, (rcButton.top + rcButton.bottom) / 2};
    // The button gets a move, a press and a release at its centre, in the strip's client
    // coordinates, as a real click would give them.
    pStrip->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    pStrip->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    pStrip->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    pelvar::ProcessPendingEvents();
    // Exactly one: the click must neither be lost nor run the dialog twice.
    EXPECT_EQ(nAddDialogs, 1);
}

TEST_F(PageZXGTest, TheRowToolbarsBuyRunsTheTradeDialogAndTheHistoryListsIt)
{
    // The trade store is a single instance; it is made here and deleted on the last line, so no
    // trade reaches another test.
    ASSERT_NE(CDataUserTrade::CreateInstance(), nullptr);
    Open();
    std::vector<UINT> asked;
    // Captured by reference below, so the refused inputs later change what the same answerer
    // types.
    const char* pszQuantity = "200";
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            // Each dialog is noted before it is answered, so the list shows which ones ran and in
            // what order.
            asked.push_back(request.id);
            if (request.id == CChiCangTradeDlg::IDD)
            {
                // "确定" pressed on the filled dialog (its OnOK runs before it ends).
                ::SetDlgItemText(request.hwnd, CChiCangTradeDlg::IDC_PRICE, "10.50");
                ::SetDlgItemText(request.hwnd, CChiCangTradeDlg::IDC_SHARES, pszQuantity);
                result = IDOK;
                return true;
            }
            if (request.id == CChiCangBuyTipDlg::IDD)
            {
                // The tip is read while it is open; its text cannot be asked for once it has
                // ended.
                char sz[128] = {};
                ::GetDlgItemText(request.hwnd, CChiCangBuyTipDlg::IDC_RESULT, sz, sizeof(sz));
                EXPECT_STREQ(sz, "买入成功！");
                result = IDCANCEL;
                return true;
            }
            if (request.id == CChiCangTradeHistory::IDD)
            {
                // With one traded stock in the store, the list holds two entries. This branch runs
                // on to the common answer below.
                const HWND hCombo = ::GetDlgItem(request.hwnd, CChiCangTradeHistory::IDC_STOCKS);
                EXPECT_EQ(::SendMessage(hCombo, CB_GETCOUNT, 0, 0), 2);
            }
            // The message box is confirmed; any dialog not answered above is cancelled, the
            // history among them.
            result = request.id == CDlgTxt::IDD ? IDOK : IDCANCEL;
            return true;
        });
    // The grid passes the toolbar's buy on to the page, which runs the dialogs.
    ASSERT_NE(Watchlist(), nullptr);
    // lParam is the side: 1 buys, 2 sells. The goods id is in wParam.
    Watchlist()->SendMessage(WM_ZXG_TOOL_TRADE, 600036, 1);
    pelvar::ProcessPendingEvents();
    // The tip follows the trade dialog, and nothing else may appear.
    EXPECT_EQ(asked, (std::vector<UINT>{CChiCangTradeDlg::IDD, CChiCangBuyTipDlg::IDD}));
    std::vector<CUserTradeData> trades;
    // Returns the number of trades and fills the vector, which is why row 0 can be read below.
    ASSERT_EQ(CDataUserTrade::GetInstance()->GetTrades(600036, trades), 1);
    EXPECT_EQ(trades[0].m_nQuantity, 200);
    EXPECT_DOUBLE_EQ(trades[0].m_dPrice, 10.5);
    // The side stored is the one the toolbar's message carried.
    EXPECT_EQ(trades[0].m_bySide, 1);

    // Refused input: no shares, then a sell of more than is held. The dialog says why and
    // keeps nothing; no tip follows.
    for (const char* pszRefused : {"abc", "0", "1000"})
    {
        asked.clear();
        pszQuantity = pszRefused;
        Watchlist()->SendMessage(WM_ZXG_TOOL_TRADE, 600036, 2);
        pelvar::ProcessPendingEvents();
        // The message box comes second and the success tip is absent. The count of one trade below
        // shows that the refused sell left the store as it was.
        EXPECT_EQ(asked, (std::vector<UINT>{CChiCangTradeDlg::IDD, CDlgTxt::IDD})) << pszRefused;
        EXPECT_EQ(CDataUserTrade::GetInstance()->GetTrades(600036, trades), 1) << pszRefused;
    }

    asked.clear();
    Send(WM_ZXG_TRADE_HISTORY, 0, 0);
    EXPECT_EQ(asked, (std::vector<UINT>{CChiCangTradeHistory::IDD}));
    CDataUserTrade::DeleteInstance();
}

// A guest's watchlist with an alarm on its first stock and notes on its second, in the three
// skins: the marks stand in the mark column and the row toolbar floats over the first row.
TEST_F(PageZXGTest, ScreenshotsShowTheMarksAndTheToolbarInEverySkin)
{
    // Set before the alarm and the note are stored, so they are the guest's.
    CUser::GetInstance().SetUser("X_guest", "", "");
    ASSERT_NE(CDataZiXuanGu::CreateInstance(), nullptr);
    // The alarm is for 600000 and the note for 600036, rows 0 and 1 of the watchlist. Row 2 gets
    // neither and serves as the blank to compare with.
    CZXGAlarm alarm;
    alarm.m_dwGoodsID = 600000;
    alarm.m_bPriceUp = 1;
    alarm.m_fPriceUp = 12.5f;
    ASSERT_TRUE(SetAlarm(alarm));
    CZXGNote note;
    note.m_dwGoodsID = 600036;
    CZXGNoteInfo info;
    info.strText = "放量突破";
    info.tTime = 1765000000;
    note.m_arrNotes.Add(info);
    ASSERT_TRUE(SetNote("", note));

    for (const char* pszSkin : {"blue", "black", "white"})
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszSkin);
        LoadSkinColors();
        LoadSkinFonts();
        // The page is made anew for every skin, after its colours and fonts are loaded, and closed
        // at the end of the round.
        Open();
        CBlockZXGGrid* pGrid = Watchlist();
        ASSERT_NE(pGrid, nullptr);
        // One mark for each row, so the indexes below are the row numbers.
        ASSERT_EQ(pGrid->m_arrMarks.size(), m_watchlist.size());
        EXPECT_EQ(pGrid->m_arrMarks[0], CBlockZXGGrid::MARK_ALARM) << pszSkin;
        EXPECT_EQ(pGrid->m_arrMarks[1], CBlockZXGGrid::MARK_NOTE) << pszSkin;
        m_pPage->RedrawWindow(nullptr, nullptr,
                              RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

        // The marks: icon pixels at the mark cell's left edge in rows 0 and 1, none in row 2.
        const HWND hGrid = pGrid->GetSafeHwnd();
        // Counts the pixels that differ from the cell's ground in a patch 12 wide and 11 high at
        // the left edge, 132 in all. More than 20 means that an icon is drawn there; the exact
        // picture may differ by skin.
        auto markPixels = [&](int nRow)
        {
            const RECT rc = pGrid->m_grid.GetCellRect(nRow, 1);
            const int yMid = (rc.top + rc.bottom) / 2;
            // The ground colour is taken near the right edge of the same cell, away from the icon,
            // so the count works in any skin and on any row colour.
            const COLORREF clrGround = pelvar::GetWindowPixel(hGrid, rc.right - 3, yMid);
            int n = 0;
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = 0; dx < 12; ++dx)
                    n += pelvar::GetWindowPixel(hGrid, rc.left + dx, yMid + dy) != clrGround;
            return n;
        };
        EXPECT_GT(markPixels(0), 20) << pszSkin;
        EXPECT_GT(markPixels(1), 20) << pszSkin;
        // Not a single differing pixel: text or a grid line inside the patch would show up here
        // and spoil the counts above as well.
        EXPECT_EQ(markPixels(2), 0) << pszSkin;

        // The toolbar over the first row's name: its buttons drawn, the key colour around them.
        const RECT rcName = pGrid->m_grid.GetCellRect(0, 2);
        const POINT ptName{(rcName.left + rcName.right) / 2, (rcName.top + rcName.bottom) / 2};
        // Sent directly, so the test need not wait for the system's hover time.
        pGrid->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(ptName.x, ptName.y));
        auto* pBar = dynamic_cast<CZXGToolTipWnd*>(pGrid->m_pToolbar.get());
        ASSERT_NE(pBar, nullptr);
        ASSERT_TRUE(pBar->IsWindowVisible()) << pszSkin;
        // Painted at once, as the pixels are read straight afterwards.
        pBar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        ASSERT_FALSE(pBar->GetButtons().empty());
        const CRect rcFirst = pBar->GetButtons()[0].rc;
        // The middle of a drawn button must not have the key colour, or the button would be a hole
        // in the toolbar.
        EXPECT_NE(pelvar::GetWindowPixel(pBar->GetSafeHwnd(), rcFirst.CenterPoint().x,
                                         rcFirst.CenterPoint().y),
                  CZXGToolTipWnd::kColorKey)
            << pszSkin;
        CRect rcBar;
        pBar->GetClientRect(&rcBar);
        // The bottom of a rectangle lies just outside it, so the last row of pixels is bottom - 1.
        EXPECT_EQ(pelvar::GetWindowPixel(pBar->GetSafeHwnd(), 0, rcBar.bottom - 1),
                  CZXGToolTipWnd::kColorKey)
            << pszSkin << ": the corner under the background is clear";
        EXPECT_TRUE(pelvar::SaveWindowPng(
            m_pPage->GetSafeHwnd(),
            testsupport::ScreenshotPath((std::string("page-zxg-") + pszSkin + ".png").c_str())));
        EXPECT_TRUE(pelvar::SaveWindowPng(
            pBar->GetSafeHwnd(),
            testsupport::ScreenshotPath((std::string("zxg-toolbar-") + pszSkin + ".png").c_str())));
        Close();
    }
    // The alarm and watchlist data belong to this test; the instance made at the top is given up
    // again.
    CDataZiXuanGu::DeleteInstance();
}

// The positions view of a guest holding seven stocks of the test market at 14:00, in the three
// skins: the grid with its computed columns, the day's profit lines against the CSI 300 and the
// pie by stock.
TEST_F(PageZXGTest, ScreenshotsOfThePositionsViewInEverySkin)
{
    CUser::GetInstance().SetUser("X_guest", "", "");
    ASSERT_NE(CDataUserTrade::CreateInstance(), nullptr);
    // The slot is global. The test's network stands in it for the duration, and the old one is put
    // back at the end.
    INetwork* pOldNet = *GetDSNetworkSlot();
    *GetDSNetworkSlot() = &m_net;
    const int nOldTime = CSystemInfo::GetInstance().m_nCurTime;
    // The time is an hhmmss number, here 14:00:00; it matches the 180 minutes of data made below.
    CSystemInfo::GetInstance().m_nCurTime = 140000;
    std::vector<DWORD> held;
    for (const testkit::MarketGoods& g : m_market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && held.size() < 7)
        {
            CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, FALSE);
            // The buying price is derived from the previous close, so goods without one are passed
            // over and the next share is tried.
            if (!pGoods || pGoods->m_nPreClose <= 0)
                continue;
            CUserTradeData trade;
            trade.m_dwGoodsID = g.id;
            // Plain arithmetic on the date number works because it stays within the month:
            // 20251215 - 5 is 20251210.
            trade.m_nDate = kPageDate - 5;
            // The close is kept in thousandths. The factor grows from 0.90 for the first stock to
            // 1.08 for the seventh, so some positions stand at a gain and some at a loss. A close
            // of 10500 gives 10.5 * 0.90 = 9.45 for the first.
            trade.m_dPrice = pGoods->m_nPreClose / 1000.0 * (0.9 + 0.03 * held.size());
            trade.m_bySide = 1;
            // From 100 shares for the first stock to 700 for the seventh.
            trade.m_nQuantity = 100 * static_cast<int>(1 + held.size());
            ASSERT_TRUE(CDataUserTrade::GetInstance()->AddTrade(g.id, trade));
            // Added last, since the size of the list is the index used in the price and the
            // quantity above.
            held.push_back(g.id);
        }
    // The row, request and slice counts below hold for seven stocks.
    ASSERT_EQ(held.size(), 7u);
    for (const char* pszSkin : {"blue", "black", "white"})
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszSkin);
        LoadSkinColors();
        LoadSkinFonts();
        Open();
        // Group 103 is the positions group, whose blocks are looked up next.
        Send(WM_ZXG_TAB_SELECTED, 0, 103);
        pelvar::ProcessPendingEvents();
        auto* pGrid = dynamic_cast<CBlockChiCangGrid*>(m_pPage->GetBlockByName("mygrid13"));
        auto* pIncome = dynamic_cast<CBlockAssetsIncome*>(m_pPage->GetBlockByName("blockshouyi"));
        auto* pPie = dynamic_cast<CBlockPie*>(m_pPage->GetBlockByName("blockpie"));
        ASSERT_NE(pGrid, nullptr);
        ASSERT_NE(pIncome, nullptr);
        ASSERT_NE(pPie, nullptr);
        // Tells the grid that the holdings changed, so its rows and the pie are brought up to date
        // before they are counted.
        pGrid->DoMessage(WM_CHICANG_CHANGED, 1, 0);
        EXPECT_EQ(pGrid->m_arrRows.size(), 7u) << pszSkin;
        EXPECT_EQ(pPie->GetPie().GetSliceCount(), 6) << pszSkin;
        // The minutes of the morning and of the first hour after noon, a gentle wave.
        pIncome->_DeleteSocketData();
        pIncome->_RequestData();
        // A copy, as the block's own list is emptied while the series report their data further
        // down.
        const std::vector<CMinuteData*> pending = pIncome->GetPending();
        // Seven stocks and the index they are measured against.
        ASSERT_EQ(pending.size(), 8u) << pszSkin;
        for (CMinuteData* pSeries : pending)
        {
            CGoods* pGoods = pSeries->m_pGoods;
            // A phase from 0 to 6 taken from the id, so the stocks do not all move together.
            const double dPhase = static_cast<double>(pGoods->GetID() % 7);
            for (int i = 0; i < 180; ++i)
            {
                // Minutes since midnight. i = 0 gives 570, or 9:30; i = 119 gives 689, 11:29; i =
                // 120 jumps over the noon break to 780, 13:00; i = 179 gives 839, 13:59.
                const int nMinute = i < 120 ? 570 + i : 780 + (i - 120);
                CMinute minute;
                // Turned into an hhmm number: 689 is 11 hours and 29 minutes, so 11 * 100 + 29 =
                // 1129.
                minute.m_wTime = static_cast<WORD>(nMinute / 60 * 100 + nMinute % 60);
                // The wave swings 1.2 percent around the previous close; the index, id 300, is
                // raised by 0.4 percent to set its line apart.
                minute.m_nPrice = static_cast<int>(pGoods->m_nPreClose *
                                                   (1 + 0.012 * std::sin(i / 25.0 + dPhase) +
                                                    (pGoods->GetID() == 300 ? 0.004 : 0.0)));
                pSeries->m_arrMinute.Add(minute);
            }
        }
        // The listeners are told after all eight series are filled, so the block never reckons
        // with one that is still empty.
        for (CMinuteData* pSeries : pending)
            pSeries->NotifyDataListeners();
        EXPECT_TRUE(pIncome->GetPending().empty()) << pszSkin;
        int nDrawn = 0;
        // A time of 0 marks a place in the line that has no value yet.
        for (const auto& point : pIncome->GetChiCangLine())
            nDrawn += point.nTime != 0;
        // One drawn point for each minute supplied, 120 before noon and 60 after.
        EXPECT_EQ(nDrawn, 180) << pszSkin;
        m_pPage->RedrawWindow(nullptr, nullptr,
                              RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(pelvar::SaveWindowPng(
            m_pPage->GetSafeHwnd(),
            testsupport::ScreenshotPath((std::string("positions-") + pszSkin + ".png").c_str())));
        Close();
    }
    *GetDSNetworkSlot() = pOldNet;
    // The date stays as SetUp left it; the time was changed by this test and is put back here.
    CSystemInfo::GetInstance().m_nCurTime = nOldTime;
    CDataUserTrade::DeleteInstance();
}

} // namespace
