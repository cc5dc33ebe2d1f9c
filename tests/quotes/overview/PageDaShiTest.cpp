// The market overview page on its shipped layout, created by the page controller: it stays on
// 000300, hands the chart keys to its K-line block, opens the chart page from its index list, and,
// against the test server and the test kit's HTTP service, shows the index list, the sector
// sample, the top and bottom three, the capital flows, the title with the index's live values,
// the index commentary and the position gauge fed by 3125 (screenshots in each skin template).
// Driven by messages on Qt's offscreen platform.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqc/HttpClient.h"
#include "quotes/overview/BlockCangWei.h"
#include "quotes/overview/BlockCapitalFlows.h"
#include "quotes/overview/BlockDashiTitle.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/overview/BlockIndexInfoGrid.h"
#include "quotes/overview/BlockIndexInfoSample.h"
#include "quotes/overview/BlockIndexReport.h"
#include "quotes/overview/BlockZLJM.h"
#include "quotes/overview/PageDaShi.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageController.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/IndexReportPages.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pagedashitest
{

// Runs the market overview page from its creation by the page controller to its painted result.
// One fixture prepares a temporary program folder, the goods table, a main window and the page
// objects; the tests then send window messages or call the controller, and read the blocks they
// look up by name. Page changes land in the main window's goto list, which the tests drain and
// check. A derived fixture swaps the collecting network for connections to a test server and adds
// an HTTP site. The blocks have to be registered, and the context given its network, before the
// page is opened.
constexpr DWORD kDate = 20251215;
constexpr int kWidth = 1280, kHeight = 760;

// Only carries the main window pointer, which the fixture sets once the window exists and clears
// before destroying it.
class TestApp : public CWinApp
{
};

using MainWindow = quotestest::GotoRecordingWindow;

// Stands for the chart library's K-line block: keeps the keys it is handed.
class KeyBlock : public CBlockWnd
{
public:
    using CBlockWnd::CBlockWnd;
    // Reports the key as handled without calling the base class, so the list holds exactly the
    // keys this block was handed, in order.
    BOOL HandleKeyDown(UINT nChar, UINT, UINT) override
    {
        down.push_back(nChar);
        return TRUE;
    }
    BOOL HandleKeyUp(UINT nChar, UINT, UINT) override
    {
        up.push_back(nChar);
        return TRUE;
    }
    // Kept apart because Space and Delete are expected among the presses but not among the
    // releases.
    std::vector<UINT> down, up;
};

CBlockWnd* NewKeyBlock(CPage* pPage, CPageItem* pItem)
{
    return new KeyBlock(pPage, pItem);
}

class PageDaShiTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so TearDown has to cope
    // with a controller and factory that were never made.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        const std::filesystem::path source = PELVAR_SOURCE_DIR "data/Config";
        // The iterator does not descend into subfolders: the direct entries of the folder are
        // copied under their own names, so the tests work on a copy of the shipped settings.
        for (const auto& entry : std::filesystem::directory_iterator(source))
            testsupport::WriteFileBytes(m_dir.path() / "Config" / entry.path().filename(),
                                        testsupport::ReadFileBytes(entry.path()));
        SelectTemplate("blue");
        // The current date belongs to a singleton that outlives the test, so the old value is kept
        // for TearDown to put back.
        m_nOldDate = CSystemInfo::GetInstance().m_nCurDate;
        CSystemInfo::GetInstance().m_nCurDate = kDate;
        quotestest::FillGoodsTable(m_market);
        // The index list of the layout, as the program's start writes it.
        CArray<DWORD, DWORD> ids;
        // The order matters: the paging check expects 1 to follow 1399006. The number of ids
        // matters too, as the tests expect five rows in the grid and five goods in the context's
        // group.
        for (DWORD id : {1399006u, 1u, 1399001u, 300u, 1399005u})
            ids.Add(id);
        ASSERT_TRUE(SaveGroupIds(GROUP_CATEGORY_USER, "常用指数", ids));
        RegisterQuoteBlocks();
        // Set after RegisterQuoteBlocks, so this creator stands whatever that call entered under
        // the same name.
        GetPageRegistry().blockCreators["blockkline"] = &NewKeyBlock;
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                    kHeight, nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_context.m_pNetwork = &m_net;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
        // The controller gets plain pointers to the factory and the context, so both have to
        // outlive it. As it points to the context, a derived fixture can still exchange the
        // network before a page is opened.
        m_pController = std::make_unique<CXPageController>(m_pFactory.get(), &m_context);
        m_pController->CalcRelayout(0, 0, kWidth, kHeight);
    }
    // Undoes SetUp from the users down to what they use: the controller goes before the factory it
    // points to, and both go before the main window is destroyed.
    void TearDown() override
    {
        m_pController.reset();
        m_pFactory.reset();
        m_context.m_pNetwork = nullptr;
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        // The registry is shared by the whole process; without this, later tests would still get
        // KeyBlock for this name.
        GetPageRegistry().blockCreators.erase("blockkline");
        CSystemInfo::GetInstance().m_nCurDate = m_nOldDate;
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        FreeBlockGroups();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    // The template is selected first, because the loads after it are meant to pick up the new
    // skin. This does not tell an open page about the change; the server test calls the
    // controller's ChangeSkin for that.
    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }
    // Gives null when the controller returns no page or one of another class, hence the check
    // after each call. Pending events are run first, so work queued by the opening is done before
    // a test looks at the blocks.
    CPageDaShi* Open()
    {
        auto* pPage = dynamic_cast<CPageDaShi*>(m_pController->GotoPage("page_dashi", {}));
        pelvar::ProcessPendingEvents();
        return pPage;
    }
    // Null means either that the page has no block of this name or that the block is of another
    // class, so a non-null result checks both the layout name and the creator behind it.
    template <class T> T* Block(CPage* pPage, const char* pszName)
    {
        return dynamic_cast<T*>(pPage->GetBlockByName(pszName));
    }
    // Runs pending events first, so a page change that was only posted is counted as well. The
    // swap empties the window's list, so each call returns just the changes since the previous
    // one.
    std::vector<MainWindow::Goto> Gotos()
    {
        pelvar::ProcessPendingEvents();
        std::vector<MainWindow::Goto> v;
        v.swap(m_main.gotos);
        return v;
    }

    pelvar::ManualClock m_clock{1000000, testkit::Market::UnixMsAt(kDate, 160000)};
    // Members are built in the order declared: the clock exists before this puts it in force, and
    // the market after it is built under that clock. Destruction runs the other way round.
    pelvar::ScopedClock m_scoped{m_clock};
    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    testkit::Market m_market{5, kDate};
    TestApp m_app;
    MainWindow m_main;
    testkit::CollectingNetwork m_net;
    CXContext m_context;
    std::unique_ptr<CXPageFactory> m_pFactory;
    std::unique_ptr<CXPageController> m_pController;
    int m_nOldDate = 0;
};

TEST_F(PageDaShiTest, ThePageStaysOn000300AndATypedStockOpensItsChart)
{
    CPageDaShi* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    auto* pGrid = Block<CBlockIndexInfoGrid>(pPage, "IndexInfoGrid-01");
    ASSERT_NE(pGrid, nullptr);
    EXPECT_EQ(pGrid->m_group.m_strName, "常用指数");
    // One row for each id that SetUp saved under this group name.
    EXPECT_EQ(pGrid->m_arrRows.size(), 5u);
    ASSERT_NE(Block<KeyBlock>(pPage, "index_kline-01"), nullptr);
    auto* pSample = Block<CBlockIndexInfoSample>(pPage, "dashi_sample");
    auto* pBars = Block<CBlockZLJM>(pPage, "dashi_zljm");
    auto* pFlows = Block<CBlockCapitalFlows>(pPage, "dashi_capitalflows");
    ASSERT_NE(pSample, nullptr);
    ASSERT_NE(pBars, nullptr);
    ASSERT_NE(pFlows, nullptr);
    // The title, the gauge and the commentary.
    EXPECT_NE(Block<CBlockDashiTitle>(pPage, "dashi_title"), nullptr);
    EXPECT_NE(Block<CBlockCangWei>(pPage, "dashi_cangwei"), nullptr);
    EXPECT_NE(Block<CBlockIndexReport>(pPage, "dashi_indexreport"), nullptr);
    // The casts give the braced list a single element type; three different block pointer types
    // would not compile here.
    for (CBlockWnd* pBlock : {static_cast<CBlockWnd*>(pSample), static_cast<CBlockWnd*>(pBars),
                              static_cast<CBlockWnd*>(pFlows)})
        EXPECT_EQ(pBlock->m_dwGoodsID, static_cast<DWORD>(DASHI_GOODS_ID));
    // Shown, both sample blocks asked for their ranking.
    ASSERT_NE(pSample->GetRequest(), nullptr);
    ASSERT_NE(pBars->GetRequest(), nullptr);
    EXPECT_TRUE(pSample->ShowsList());

    // The page itself is offered another stock and answers 0; the loop at the end of the test
    // confirms that its blocks kept their goods.
    EXPECT_EQ(pPage->SetGoods(600000), 0);
    // The same code given to the controller instead of the page leads to one page change, with the
    // goods id passed on as text.
    m_pController->OnInputGoods(600000);
    const std::vector<MainWindow::Goto> gotos = Gotos();
    ASSERT_EQ(gotos.size(), 1u);
    EXPECT_EQ(gotos[0].page, "page_chart");
    EXPECT_EQ(gotos[0].params.at("goodsid"), "600000");
    for (CBlockWnd* pBlock : {static_cast<CBlockWnd*>(pSample), static_cast<CBlockWnd*>(pBars),
                              static_cast<CBlockWnd*>(pFlows)})
        EXPECT_EQ(pBlock->m_dwGoodsID, static_cast<DWORD>(DASHI_GOODS_ID));
}

TEST_F(PageDaShiTest, ChartKeysReachTheKLineBlockSpaceAndDeleteOnKeyDownOnly)
{
    CPageDaShi* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    auto* pChart = Block<KeyBlock>(pPage, "index_kline-01");
    ASSERT_NE(pChart, nullptr);
    // The chart is not the active block, so keys that arrive there were passed on by the page and
    // did not come through the focus.
    ASSERT_NE(pPage->GetActiveBlock(), pChart);
    for (UINT nKey :
         std::initializer_list<UINT>{VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN,
                                     VK_DELETE, UINT('A'), VK_PRIOR, VK_RETURN})
    {
        pPage->SendMessage(WM_KEYDOWN, nKey, 1);
        pPage->SendMessage(WM_KEYUP, nKey, 1);
    }
    // Ten keys are sent and seven arrive as presses: the letter A, Page Up and Return are left
    // out. The vectors are compared whole, so order and repeats count too.
    EXPECT_EQ(pChart->down, (std::vector<UINT>{VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT,
                                               VK_DOWN, VK_DELETE}));
    EXPECT_EQ(pChart->up, (std::vector<UINT>{VK_ESCAPE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}));
}

TEST_F(PageDaShiTest, OpeningAnIndexTakesTheListAsTheContextsGroupUnlessTheListIsHidden)
{
    CPageDaShi* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    auto* pGrid = Block<CBlockIndexInfoGrid>(pPage, "IndexInfoGrid-01");
    ASSERT_NE(pGrid, nullptr);
    struct Case
    {
        // The first two values go into the context, the third is the period expected in the page
        // parameters. Data type 2 with period 5 gives "0", while 4 with 1 and 3 with 8 pass their
        // period on unchanged.
        short nDataType, nPeriod;
        const char* period;
    } const cases[] = {{2, 5, "0"}, {4, 1, "1"}, {3, 8, "8"}};
    for (const Case& c : cases)
    {
        m_context.m_nDataType = c.nDataType;
        m_context.m_nPeriod = c.nPeriod;
        // Emptied in each round, so the group and goods checks below cannot pass on what the
        // previous round left behind.
        m_context.m_group = CGroup();
        m_context.m_dwCurGoodsID = 0;
        pPage->SendMessage(WM_GRID_OPENGOODS, 1399001, 0);
        const std::vector<MainWindow::Goto> gotos = Gotos();
        ASSERT_EQ(gotos.size(), 1u) << c.nDataType;
        EXPECT_EQ(gotos[0].page, "page_chart");
        EXPECT_EQ(gotos[0].params.at("goodsid"), "1399001");
        CString strType;
        strType.Format("%d", c.nDataType);
        EXPECT_EQ(gotos[0].params.at("datatype"), strType);
        EXPECT_EQ(gotos[0].params.at("period"), c.period);
        EXPECT_EQ(m_context.m_group.m_strName, "常用指数");
        EXPECT_EQ(m_context.m_group.GetGoodsCount(), 5);
        // Compared with the grid's own current goods, not with the id sent in the message; that id
        // is checked in the page parameters.
        EXPECT_EQ(m_context.m_dwCurGoodsID, pGrid->GetCurGoodsID());
    }
    // Paging on the chart page then walks the list's indices in its order.
    EXPECT_EQ(m_context.m_group.GetNextGoods(1399006), 1u);

    // The list hidden: the chart still opens; the context's group stays.
    pGrid->SetVisible(FALSE);
    m_context.m_group = CGroup();
    // A name other than the list's, so that an unchanged group can be told from one taken over.
    m_context.m_group.m_strName = "自选股";
    pPage->SendMessage(WM_GRID_OPENGOODS, 600000, 0);
    const std::vector<MainWindow::Goto> gotos = Gotos();
    ASSERT_EQ(gotos.size(), 1u);
    EXPECT_EQ(gotos[0].params.at("goodsid"), "600000");
    EXPECT_EQ(m_context.m_group.m_strName, "自选股");
}

// ---- Against the test server ---------------------------------------------------------------

class PageDaShiServerTest : public PageDaShiTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it points the context at the collecting network; the line
        // that replaces it has to run later, yet before a page is opened.
        PageDaShiTest::SetUp();
        quotestest::ConnectToServer(m_server, m_pNet);
        m_context.m_pNetwork = m_pNet;
        ASSERT_TRUE(requesttest::ConnectDSNetwork(m_server.Port()));
        CValueDataManager::GetInstance().SetNetwork(*GetDSNetworkSlot());
        IHttpClient::Initial();
        testkit::AddIndexReportPages(m_site);
        ASSERT_TRUE(m_site.Start());
        // The site's address is read only after it has started, and is written to the settings
        // before a page can ask for it.
        WritePrivateProfileString("Web", "DataServicesHost", m_site.BaseUrl().c_str(),
                                  GetConfigFilePath());
    }
    void TearDown() override
    {
        // The page and its blocks go while the networks they sent requests on still exist. The
        // base resets the same pointer again later, which does nothing by then.
        m_pController.reset();
        CValueDataManager::GetInstance().Clear();
        // The manager was given the pointer held in the slot, so it lets go of it before the
        // network is released.
        CValueDataManager::GetInstance().SetNetwork(nullptr);
        m_site.Stop();
        m_context.m_pNetwork = nullptr;
        INetwork** slot = GetDSNetworkSlot();
        // The slot may still be empty if SetUp stopped before its connection was made.
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        quotestest::DisconnectFromServer(m_server, m_pNet);
        PageDaShiTest::TearDown();
    }

    // Declared ahead of the two services, which are built on it and so are destroyed before it.
    testkit::QuoteServer m_server;
    testkit::QuoteListService m_lists{m_server, m_market};
    testkit::SeriesService m_series{m_server, m_market};
    testkit::HttpService m_site;
    INetwork* m_pNet = nullptr;
};

TEST_F(PageDaShiServerTest, TheOverviewFillsFromTheServerInEveryTemplate)
{
    CPageDaShi* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    auto* pGrid = Block<CBlockIndexInfoGrid>(pPage, "IndexInfoGrid-01");
    auto* pSample = Block<CBlockIndexInfoSample>(pPage, "dashi_sample");
    auto* pBars = Block<CBlockZLJM>(pPage, "dashi_zljm");
    auto* pFlows = Block<CBlockCapitalFlows>(pPage, "dashi_capitalflows");
    ASSERT_TRUE(pGrid && pSample && pBars && pFlows);
    // The request pointer is tested as well as its status, since the grid may not have made its
    // request when the waiting starts.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return pGrid->m_pRequest && pGrid->m_pRequest->GetStatus() == 2; }, 30000));
    ASSERT_TRUE(wqc::PumpUntil(
        [&] {
            return pSample->GetRequest()->GetStatus() == 2 && pBars->GetRequest()->GetStatus() == 2;
        }));
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return pFlows->m_pGraph->m_arrValues.GetSize() == 10; }, 30000));
    // The boards' amounts were answered: the bars have something to show.
    ASSERT_TRUE(wqc::PumpUntil([&] { return pBars->GetRequest()->GetMaxAbsValue() != 0; }, 30000));
    // The title shows the index's live price; the commentary the test kit's sample.
    auto* pTitle = Block<CBlockDashiTitle>(pPage, "dashi_title");
    auto* pReport = Block<CBlockIndexReport>(pPage, "dashi_indexreport");
    auto* pGauge = Block<CBlockCangWei>(pPage, "dashi_cangwei");
    ASSERT_TRUE(pTitle && pReport && pGauge);
    CControlUI* pPrice = pTitle->GetWindowUI().FindControl("dashi_tipprice");
    ASSERT_NE(pPrice, nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return !pPrice->GetText().IsEmpty(); }, 30000));
    // Checked without a wait of its own: it relies on the title filling this text no later than
    // the price.
    EXPECT_FALSE(pTitle->GetWindowUI().FindControl("dashi_tipzd")->GetText().IsEmpty());
    ASSERT_TRUE(wqc::PumpUntil([&] { return !pReport->m_strTitle.IsEmpty(); }, 30000));
    EXPECT_EQ(pReport->m_strTitle, "早盘前瞻：权重蓄势，指数有望震荡走高");
    // The chart's position line, as the main window hands it to the current page.
    m_pController->DoMessage_To_CurPage(WM_PELVAR_POSITIONLINE, 50, 25);
    // Two messages with different values show that the gauge follows the latest: after 50 and 25
    // come 75 and 50, and it must hold 75, the first argument.
    m_pController->DoMessage_To_CurPage(WM_PELVAR_POSITIONLINE, 75, 50);
    EXPECT_EQ(pGauge->m_nValue, 75);
    EXPECT_FALSE(pGauge->m_strShortTerm.IsEmpty());
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SelectTemplate(pszTemplate);
        // Called after the new colours and fonts are loaded, so the open page changes over with
        // them already in place.
        m_pController->ChangeSkin(pszTemplate);
        m_main.Invalidate(FALSE);
        // Paints at once instead of waiting for a paint message, so the checks and the picture
        // below see this template.
        m_main.UpdateWindow();
        pelvar::ProcessPendingEvents();
        // Six entries: three for the top and three for the bottom.
        EXPECT_EQ(pBars->m_tips.size(), 6u) << pszTemplate;
        EXPECT_FALSE(pReport->m_rcLink.IsRectEmpty()) << pszTemplate;
        const std::string name = std::string("page-dashi-") + pszTemplate + ".png";
        ASSERT_TRUE(
            pelvar::SaveWindowPng(m_main.GetSafeHwnd(), testsupport::ScreenshotPath(name.c_str())));
    }
}

} // namespace pagedashitest
