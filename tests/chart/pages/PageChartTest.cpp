// The chart page and the panorama page from the shipped layouts: parameters choosing the chart
// and its tab, the all-goods group, layouts by key and code, goods paging, the wheel, the
// messages that open pages (the maps freed by the receiver), the compare refusal, big events,
// sharing only after the user confirms; the panorama's key routing and messages; the bid/ask
// panel and tick list of the stock tab against the test server; the cross-hair's values leaving
// with the page; screenshots.
#include "chart/ChartSeam.h"
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "chart/pages/PageChart.h"
#include "chart/pages/PageQJ.h"
#include "chartdialogs/BlockIndTabNew.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/net/ClockData.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/Level2Data.h"
#include "platform/win/kernel/Clock.h"
#include "platform/wqframe/PageController.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "quotes/panels/BlockBargain.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/panels/BlockMmp_X2.h"
#include "quotes/compare/CompareWnd.h"
#include "news/NewsSeam.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "shell/frame/BlockTab.h"
#include "shell/app/ShareImage.h"
#include "webblocks/DlgWeiboShare.h"
#include "platform/win/kernel/Process.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/ListSeriesService.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/quotes/panels/PanelTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/RecordingWindow.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/popups/MaskWindow.h"
#include "ui/xml/ButtonUI.h"
#include "ui/xml/TabUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pagecharttest
{

// The fixed clock, the system info's dates and the generated market take this one yyyymmdd date.
// Row counts are compared with m_market.Ticks(id, kDate), so a date that differed between them
// would make the chart and the expected data speak of different days.
constexpr DWORD kDate = 20261216; // a Wednesday
// SetUp puts these three into the context's group in this order, and the paging tests rely on it:
// next goes 600000, 600004, 600006 and round to 600000, previous the other way.
constexpr DWORD kStock = 600000;
constexpr DWORD kStock2 = 600004;
constexpr DWORD kStock3 = 600006;

// Gives the process an application object whose m_pMainWnd the fixture points at the recording
// main window. Page openings then land in m_main.gotos, and a test can set the pointer to null to
// send the same messages with no receiver.
class TestApp : public CWinApp
{
};

// The chart page keeping what it posts to itself (wheel, trade plans) before handling it.
class SpyPageChart : public testsupport::RecordingWindow<CPageChart>
{
public:
    SpyPageChart()
    {
        // Just these three messages are kept, so a test can compare the whole list from Ids()
        // without naming the other traffic of the window.
        filter = testsupport::OnlyMessages(
            {WM_CHART_PREV_GOODS, WM_CHART_NEXT_GOODS, WM_CHART_MAKE_TRADEPLAN});
        // A kept message still goes on to the page's own handler. The wheel test depends on this:
        // it checks both that the message was posted and which goods is current after it was
        // handled.
        kept = testsupport::KeptMessage::HandedOn;
    }
};

// A K-line that keeps the keys it is handed.
class KeyKLine : public CBlockKLine
{
public:
    using CBlockKLine::CBlockKLine;
    // Pairs of key code and direction in order of arrival, true for key down and false for key up.
    std::vector<std::pair<UINT, bool>> keys;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        // Recorded before the base class runs, so a key counts as handed to this chart whatever
        // the base then answers.
        keys.emplace_back(nChar, true);
        return CBlockKLine::HandleKeyDown(nChar, nRepCnt, nFlags);
    }
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        keys.emplace_back(nChar, false);
        return CBlockKLine::HandleKeyUp(nChar, nRepCnt, nFlags);
    }
};

// A plain function in the form a block creator takes. PageQJTest::QJ() puts it into the page
// registry under "blockkline", so the K-lines named in the shipped layout come out as
// key-recording ones.
CBlockWnd* NewKeyKLine(CPage* pPage, CPageItem* pItem)
{
    return new KeyKLine(pPage, pItem);
}

class PageChartTest : public paneltest::PanelFixture
{
protected:
    // The order counts: the base fixture and the event loop come first, the clock and Config
    // before a page can read them, and the seams and the registry are copied before the
    // registrations change them. A page is not made here; each test asks for its own through
    // MakePage, Chart or QJ, or through a page controller or factory.
    void SetUp() override
    {
        PanelFixture::SetUp();
        wqc::EnsureEventLoop();
        // Times are written hhmmss, so 140000 is 14:00:00 on kDate. The system info gets the same
        // time below; the tick test later moves just the clock, to 140500.
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 140000));
        const std::filesystem::path config = m_dir.path() / "Config";
        std::filesystem::create_directories(config);
        // MakePage loads the layout as GetConfigPath() + name + ".xml", so the shipped Config
        // files are copied under the test's own directory first. With overwrite_existing a file of
        // the same name already there is replaced; without it copy_file would report an error.
        for (const auto& entry :
             std::filesystem::directory_iterator(PELVAR_IND_SOURCE_DIR "/../Config"))
            std::filesystem::copy_file(entry.path(), config / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nCurDate = info.m_nValueDate = static_cast<int>(kDate);
        info.m_nCurTime = 140000;
        // These system settings are process-wide and some tests change them through the pages, so
        // the old values are kept for TearDown.
        m_nOldShowTradePlan = info.m_bShowTradePlan;
        m_nOldMLXStatus = info.m_nMLXStatus;
        // Copies by value, taken before the registrations below and before a test replaces an
        // entry. TearDown assigns them back whole, which also removes the key-recording creator
        // that PageQJTest installs.
        m_savedSeams = GetShellSeams();
        m_savedPages = GetPageRegistry();
        RegisterQuoteBlocks();
        RegisterNewsLibrary();
        RegisterChartLibrary();
        RegisterIndicatorTabBar(GetPageRegistry());
        // The sink captures this fixture, so TearDown has to clear it before the fixture goes; a
        // record arriving later would otherwise write into a destroyed vector.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { m_usage.emplace_back(nAction, nExtra); });
        // Lets a test pretend that the plan dialog is up by setting m_bPlanDialog, without showing
        // the dialog itself.
        GetShellSeams().trade.isPlanDialogVisible = [this] { return m_bPlanDialog; };
        // The main window has the size that MakePage gives the page, 1100 by 700, so a page fills
        // it and a screenshot of the main window shows the whole page.
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        for (DWORD id : {kStock, kStock2, kStock3})
            m_context.m_group.AddGoods(GetGoodsTable()->GetGoods(id, TRUE));
        // The starting point of the tests is the one-day minute chart, data type 2 with period 0.
        // Parameters without a data type leave these values as they are, so tests can see what a
        // page changed by itself.
        m_context.m_nDataType = 2;
        m_context.m_nPeriod = 0;
    }
    // Takes things down from the page outwards: pending messages, the page, its factory, the
    // singleton windows, the main window, then network and server. The shared singletons,
    // settings, seams and registry are set back last, when no page is left to use them.
    void TearDown() override
    {
        // Messages still posted are delivered while the page and the main window exist to receive
        // them.
        pelvar::ProcessPendingEvents();
        // Tests that delete the page themselves set m_pPage to null, so this does nothing for
        // them; deleting null is harmless in C++.
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        if (CMessageBox* pBox = CMessageBox::GetInstance(); ::IsWindow(pBox->GetSafeHwnd()))
            pBox->DestroyWindow();
        // The page makes the plan dialog's window under the main window.
        if (CTradePlanDlg* pPlan = CTradePlanDlg::GetInstance(); ::IsWindow(pPlan->GetSafeHwnd()))
            pPlan->DestroyWindow();
        // Cleared before the window is destroyed, so the application object does not point at a
        // window that is gone.
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        CValueDataManager::GetInstance().Clear();
        // The value data manager was handed the network's raw pointer in Connect(), so it lets go
        // of it before the next line releases the network.
        CValueDataManager::GetInstance().SetNetwork(nullptr);
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        CTingPaiManager::DeleteInstance();
        CDlgWeiboShare::ResetShareState();
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanAlarmManager::GetInstance()->RemovePlans();
        CTradePlanManager::GetInstance()->ClearDraftPlan();
        // The plan dialog is a singleton that outlives the test's page, so no pointer to that page
        // may stay in it for the next test.
        CTradePlanDlg::GetInstance()->m_pOwnerPage = nullptr;
        CSystemInfo::GetInstance().m_bShowTradePlan = m_nOldShowTradePlan;
        CSystemInfo::GetInstance().m_nMLXStatus = m_nOldMLXStatus;
        GetShellSeams() = m_savedSeams;
        GetPageRegistry() = m_savedPages;
        SetUsageRecordSinkForTest(nullptr);
        PanelFixture::TearDown();
    }
    // Starts the test server, joins the client network to its port and hands that network to the
    // value data manager. The server goes first because its port is needed for the connection.
    // Tests that wait for data call this before they make the page; the others run without a
    // server. False means that one of the first two steps failed.
    bool Connect()
    {
        if (!m_server.Start())
            return false;
        if (!requesttest::ConnectDSNetwork(m_server.Port()))
            return false;
        CValueDataManager::GetInstance().SetNetwork(*GetDSNetworkSlot());
        return true;
    }
    // A page of the shipped layout, laid out over the main window and shown.
    template <class Page = SpyPageChart> Page* MakePage(const char* pszName)
    {
        // The base fixture's own page window is hidden so that it does not lie over or beside the
        // page under test.
        m_page.ShowWindow(SW_HIDE);
        // Resetting the factory destroys the one before it. A test that makes a second page
        // therefore deletes the first page beforehand; m_pPage is overwritten just below as well
        // and would no longer lead to it.
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
        auto* pPage = new Page;
        // Stored before the page is built, so TearDown deletes it even when an expectation on the
        // way fails.
        m_pPage = pPage;
        // The context, the factory and the name are attached before CreatePage, which builds the
        // blocks from the layout file.
        pPage->Attach(nullptr, &m_context, m_pFactory.get(), pszName);
        EXPECT_TRUE(pPage->CreatePage(&m_main, GetConfigPath() + pszName + ".xml"));
        pPage->SetRect(CRect(0, 0, 1100, 700));
        pPage->ShowWindow(SW_SHOW);
        pPage->OnChangeSkin();
        // Lets messages posted while the page was created and shown run, so the caller starts with
        // a settled page.
        pelvar::ProcessPendingEvents();
        return pPage;
    }
    // Makes the chart page for one goods and chart kind, by default the one-day minute chart of
    // 600000, through the same parameter map that a page opening would carry.
    SpyPageChart* Chart(DWORD id = kStock, const char* pszType = "2", const char* pszPeriod = "0")
    {
        SpyPageChart* pPage = MakePage("page_chart");
        pPage->SetParams({{"goodsid", IdText(id)}, {"datatype", pszType}, {"period", pszPeriod}});
        // Pending work is finished first and the records are cleared after it. Otherwise page
        // openings and usage records from starting the page would be counted among those of the
        // test.
        pelvar::ProcessPendingEvents();
        m_main.gotos.clear();
        m_usage.clear();
        return pPage;
    }
    // Page parameters are text, so an id travels as decimal digits, such as 600000 as "600000".
    // The ids used here fit an int.
    static CString IdText(DWORD id)
    {
        CString str;
        str.Format("%d", static_cast<int>(id));
        return str;
    }
    // Gives the name of the selected tab item, or an empty string when the block is no widget
    // block, has no such tab control or has nothing selected. A comparison with a tab name then
    // fails as an expectation instead of crashing on a null pointer.
    CString SelectedTab(const char* pszBlock, const char* pszTab) const
    {
        auto* pBar = dynamic_cast<CBlockWidgets*>(m_pPage->GetBlockByName(pszBlock));
        auto* pTab =
            pBar ? dynamic_cast<CTabUI*>(pBar->GetWindowUI().FindControl(pszTab)) : nullptr;
        CTabItemUI* pItem = pTab ? pTab->GetSelectedItem() : nullptr;
        return pItem ? pItem->GetName() : CString();
    }
    // A page item need not have a block: with a block the window's visibility decides, without one
    // the item's own flag. An unknown name counts as not shown.
    bool Shown(const char* pszName) const
    {
        CPageItem* pItem = m_pPage->GetPageItemByName(pszName);
        if (pItem == nullptr)
            return false;
        CBlockWnd* pBlock = m_pPage->GetBlockByName(pszName);
        return pBlock ? pBlock->IsWindowVisible() != FALSE : pItem->IsVisible() != FALSE;
    }
    // Calls the page's handler directly, so the result does not depend on which window has the
    // focus.
    void KeyUp(UINT nChar) { m_pPage->HandleKeyUp(nChar, 1, 0); }
    // The page is repainted first and its visible blocks after it, since they lie over it. The
    // picture is then taken of the main window, so it holds page and blocks together.
    void Shot(const std::string& name)
    {
        pelvar::ProcessPendingEvents();
        m_pPage->Invalidate(TRUE);
        ::UpdateWindow(m_pPage->GetSafeHwnd());
        std::vector<CBlockWnd*> blocks;
        m_pPage->GetRootSet()->GetAllBlocks(blocks);
        for (CBlockWnd* p : blocks)
            if (p->IsWindowVisible())
            {
                p->Invalidate(TRUE);
                ::UpdateWindow(p->GetSafeHwnd());
            }
        EXPECT_TRUE(
            pelvar::SaveWindowPng(m_main.GetSafeHwnd(), testsupport::ScreenshotPath(name.c_str())));
    }

    // Order matters in these members: m_scoped refers to m_clock, and the three services refer to
    // the server and the market, so each is declared after what it uses and is destroyed before
    // it.
    pelvar::ManualClock m_clock{1000000};
    pelvar::ScopedClock m_scoped{m_clock};
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::SeriesService m_series{m_server, m_market};
    testkit::ListSeriesService m_lists{m_server, m_market};
    testkit::QuoteListService m_quotes{m_server, m_market};
    TestApp m_app;
    quotestest::GotoRecordingWindow m_main;
    ShellSeams m_savedSeams;
    PageRegistry m_savedPages;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture, as a raw pointer so that tests can delete a page midway and look at
    // what stays behind.
    CPage* m_pPage = nullptr;
    // Usage records as pairs of action and extra value, in the order they were made.
    std::vector<std::pair<int, int>> m_usage;
    BOOL m_bPlanDialog = FALSE;
    int m_nOldShowTradePlan = 0;
    int m_nOldMLXStatus = 0;
};

// ---- Parameters -------------------------------------------------------------------------------

TEST_F(PageChartTest, DataTypeAndPeriodChooseTheChartAndItsTab)
{
    SpyPageChart* pPage = Chart();
    struct Case
    {
        const char* pszType;
        const char* pszPeriod;
        int nMain;
        const char* pszTab;
        int nLayout;
    };
    // Main group 101 shows main_dynamic and 102 shows main_kline, while the layout number tells
    // the charts of a group apart. Data type 2 gives layout 101 for period 0 and 102 for period 1;
    // types 4 and 3 both lead to main group 102, for instance type 3 with period 60 to layout 110.
    const Case cases[] = {
        {"2", "0", 101, "dynamic_day", 101},   {"2", "1", 101, "multi_day", 102},
        {"4", "1", 102, "kline_day", 103},     {"4", "2", 102, "kline_week", 104},
        {"4", "4", 102, "kline_quarter", 106}, {"3", "5", 102, "kline_5", 107},
        {"3", "60", 102, "kline_60", 110},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszType) + "/" + c.pszPeriod);
        pPage->SetParams(
            {{"goodsid", IdText(kStock)}, {"datatype", c.pszType}, {"period", c.pszPeriod}});
        EXPECT_EQ(pPage->GetMainGroup(), c.nMain);
        EXPECT_EQ(pPage->GetLayoutGroup(), c.nLayout);
        EXPECT_EQ(SelectedTab("chartcmd", "charttabcmd"), CString(c.pszTab));
        // The page writes the chosen kind back into the shared context, where later requests
        // without a data type find it.
        EXPECT_EQ(m_context.m_nDataType, std::atoi(c.pszType));
        EXPECT_EQ(m_context.m_nPeriod, std::atoi(c.pszPeriod));
        EXPECT_EQ(Shown("main_kline"), c.nMain == 102);
        EXPECT_EQ(Shown("main_dynamic"), c.nMain == 101);
        EXPECT_EQ(pPage->GetMainBlock()->GetName(),
                  CString(c.nMain == 102 ? "main_kline" : "main_dynamic"));
        auto* pDraw = dynamic_cast<CBlockWidgets*>(pPage->GetBlockByName("drawtool"));
        ASSERT_NE(pDraw, nullptr);
        // The drawing tool's setting button belongs to the K-line, so it has to come and go as the
        // loop passes from the minute rows to the K-line rows.
        EXPECT_EQ(pDraw->GetWindowUI().FindControl("chart_drawtool_setting")->IsVisible(),
                  c.nMain == 102);
    }
    auto* pKLine = dynamic_cast<CBlockKLine*>(pPage->GetBlockByName("main_kline"));
    // The values of the last row, 3 with 60, have to reach the block itself and not just the
    // context.
    EXPECT_EQ(pKLine->m_nDataType, 3);
    EXPECT_EQ(pKLine->m_nPeriod, 60);
    EXPECT_EQ(pKLine->m_dwGoodsID, kStock);

    // Without a data type the context's stays; an empty map changes nothing at all.
    pPage->SetParams({{"goodsid", IdText(kStock2)}});
    EXPECT_EQ(m_context.m_nDataType, 3);
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock2);
    pPage->SetParams({});
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock2);
    // Still the 60-minute layout of the last row: neither the map with the goods alone nor the
    // empty map chose another chart.
    EXPECT_EQ(pPage->GetLayoutGroup(), 110);
    EXPECT_EQ(pPage->GetParams().at("goodsid"), IdText(kStock2));
}

TEST_F(PageChartTest, AGoodsOutsideTheGroupPagesThroughAllGoods)
{
    SpyPageChart* pPage = Chart();
    EXPECT_EQ(m_context.m_group.GetGoodsCount(), 3); // 600000 is in the group: it stays
    // The goods is looked up in the table beforehand, as it is none of the three of the fixture
    // and the page is about to be asked for it.
    GetGoodsTable()->GetGoods(1399001, TRUE);
    pPage->SetParams({{"goodsid", "1399001"}, {"datatype", "4"}, {"period", "1"}});
    // 1399001 is not among the three goods, so the context's group now carries the system category
    // and this mask. Page keys would otherwise walk a list in which the shown goods does not
    // occur.
    EXPECT_EQ(m_context.m_group.m_strCategory, CString(GROUP_CATEGORY_SYSTEM));
    EXPECT_EQ(m_context.m_group.m_dwMask, 0x7FFFFFFFu);
}

TEST_F(PageChartTest, TradePlanParametersOpenTheDayKLineAndPostThePlan)
{
    SpyPageChart* pPage = Chart();
    pPage->messages.clear();
    // No data type is given and the context still says 2 with period 0. The trade plan parameter
    // alone has to bring up the day K-line, data type 4 with period 1.
    pPage->SetParams(
        {{"goodsid", IdText(kStock)}, {"KLineFromTradePlan", "1"}, {"SetTradePlan", "1"}});
    EXPECT_EQ(pPage->GetMainGroup(), 102);
    EXPECT_EQ(pPage->GetChartMode(), 2);
    EXPECT_EQ(m_context.m_nDataType, 4);
    EXPECT_EQ(m_context.m_nPeriod, 1);
    pelvar::ProcessPendingEvents();
    // Read after the pending events ran, because the plan request is a message the page leaves for
    // itself and is recorded on delivery.
    EXPECT_EQ(pPage->Ids(), std::vector<UINT>{WM_CHART_MAKE_TRADEPLAN});
}

// ---- Keys -------------------------------------------------------------------------------------

TEST_F(PageChartTest, F5SwitchesBetweenTheMinutesAndTheDayKLine)
{
    SpyPageChart* pPage = Chart();
    // Both minute layouts are tried because F5 has to return to the one it came from: 101 to 103
    // and back to 101, then 102 to 103 and back to 102 with period 1.
    for (int nMinute : {101, 102})
    {
        SCOPED_TRACE(nMinute);
        pPage->SelectLayout(nMinute);
        KeyUp(VK_F5);
        EXPECT_EQ(pPage->GetLayoutGroup(), 103);
        EXPECT_EQ(pPage->GetMainGroup(), 102);
        EXPECT_EQ(SelectedTab("chartcmd", "charttabcmd"), CString("kline_day"));
        // The active block has to follow the switch, so that keys go to the chart that is shown
        // and not to the hidden one.
        EXPECT_EQ(pPage->GetActiveBlock(), pPage->GetBlockByName("main_kline"));
        KeyUp(VK_F5);
        EXPECT_EQ(pPage->GetLayoutGroup(), nMinute);
        EXPECT_EQ(pPage->GetMainGroup(), 101);
        EXPECT_EQ(m_context.m_nPeriod, nMinute == 102 ? 1 : 0);
        EXPECT_EQ(pPage->GetActiveBlock(), pPage->GetBlockByName("main_dynamic"));
        EXPECT_EQ(dynamic_cast<CBlockDynamic*>(pPage->GetBlockByName("main_dynamic"))->m_bMultiDay,
                  nMinute == 102);
    }
    // Key down of F5 is the page's too: the focused chart does not see it; Enter is F5.
    EXPECT_TRUE(pPage->HandleKeyDown(VK_F5, 1, 0));
    // The loop ended on layout 102. F5's key down is taken but switches nothing, since the switch
    // comes with key up; Enter switches on key down already, 102 to 103.
    EXPECT_EQ(pPage->GetLayoutGroup(), 102);
    EXPECT_TRUE(pPage->HandleKeyDown(VK_RETURN, 1, 0));
    EXPECT_EQ(pPage->GetLayoutGroup(), 103);
}

// Counts the calls of the replaced tip function. It is global, so the test sets it to 0 before
// use.
int g_nPageChartDailyTipAsks = 0;

TEST_F(PageChartTest, TheDailySignatureTipIsAskedOnceADateWhenAKLineShowsAfterTheClock)
{
    ChartDialogSeam& dialogs = GetChartDialogSeam();
    // The seam and the flag are shared by the process, so both are kept here and put back at the
    // end of the test.
    const std::function<int()> saved = dialogs.showDailySignatureTip;
    const BOOL bDateKnown = CDS_ClockData::IsServerDateKnown();
    g_nPageChartDailyTipAsks = 0;
    dialogs.showDailySignatureTip = []
    {
        ++g_nPageChartDailyTipAsks;
        return 1;
    };
    // With the date unknown, even a page that opens on the day K-line must not ask.
    CDS_ClockData::SetServerDateKnown(FALSE);
    SpyPageChart* pPage = Chart(kStock, "4", "1");
    EXPECT_EQ(g_nPageChartDailyTipAsks, 0) << "the local date is no server date";
    CDS_ClockData::SetServerDateKnown(TRUE);
    // The minute layout is selected first so that the F5 below really brings the K-line up anew,
    // now with a known server date.
    pPage->SelectLayout(101);
    EXPECT_EQ(g_nPageChartDailyTipAsks, 0) << "minutes are no K-line";
    KeyUp(VK_F5);
    EXPECT_EQ(g_nPageChartDailyTipAsks, 1);
    // The goods changes while the K-line is up and the K-line is then shown again; neither may ask
    // a second time on the same date.
    pPage->SetGoods(kStock2);
    pPage->SelectLayout(101);
    KeyUp(VK_F5);
    EXPECT_EQ(g_nPageChartDailyTipAsks, 1) << "once a date";
    // The date becomes 20261217. No layout changes here: setting a goods while the K-line is up is
    // enough for the next question.
    CSystemInfo::GetInstance().m_nCurDate += 1;
    pPage->SetGoods(kStock3);
    EXPECT_EQ(g_nPageChartDailyTipAsks, 2) << "a new server date asks again";
    CSystemInfo::GetInstance().m_nCurDate = static_cast<int>(kDate);
    dialogs.showDailySignatureTip = saved;
    CDS_ClockData::SetServerDateKnown(bDateKnown);
}

TEST_F(PageChartTest, F8AndTabWalkTheKLinePeriodsAndWrap)
{
    SpyPageChart* pPage = Chart();
    KeyUp(VK_F8); // from a minute chart: the day K-line
    EXPECT_EQ(pPage->GetLayoutGroup(), 103);
    // Even numbers are reached with F8 and odd ones with Tab, so 103 to 104 is F8 and 104 to 105
    // is Tab. The two keys have to continue each other's walk instead of keeping separate
    // positions.
    for (int nExpected = 104; nExpected <= 110; ++nExpected)
    {
        KeyUp(nExpected % 2 ? VK_TAB : VK_F8);
        EXPECT_EQ(pPage->GetLayoutGroup(), nExpected);
        EXPECT_EQ(SelectedTab("chartcmd", "charttabcmd"),
                  CString(CPageChart::LayoutTabName(nExpected)));
    }
    // From 110, the last K-line layout, the walk returns to 103 and not to a minute layout.
    KeyUp(VK_F8);
    EXPECT_EQ(pPage->GetLayoutGroup(), 103);
    EXPECT_EQ(m_context.m_nDataType, 4);
    EXPECT_EQ(m_context.m_nPeriod, 1);
}

TEST_F(PageChartTest, PageKeysAndTheWheelWalkTheGroup)
{
    SpyPageChart* pPage = Chart();
    KeyUp(VK_NEXT);
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock2);
    // The page hands the new goods to its chart block as well; a context that moved alone would
    // leave the old chart standing.
    EXPECT_EQ(pPage->GetBlockByName("main_dynamic")->m_dwGoodsID, kStock2);
    KeyUp(VK_NEXT);
    KeyUp(VK_NEXT); // wraps
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock);
    // Backwards from the first goods, 600000, the walk comes round to the last, 600006.
    KeyUp(VK_PRIOR);
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock3);

    // The wheel, unhandled by the chart: towards the user the next goods, away the previous.
    pPage->messages.clear();
    // Wheel down posts the next goods and wheel up the previous one. From 600006 that is round to
    // 600000 and back, so the current goods ends where it began, while the message list shows that
    // both steps took place.
    EXPECT_TRUE(pPage->HandleMouseWheel(0, -120, CPoint(10, 10)));
    EXPECT_TRUE(pPage->HandleMouseWheel(0, 120, CPoint(10, 10)));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pPage->Ids(), (std::vector<UINT>{WM_CHART_NEXT_GOODS, WM_CHART_PREV_GOODS}));
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock3);
    // The records were last cleared in Chart(), before the page keys above. The list therefore
    // also shows that paging by key leaves no usage record and that the wheel leaves one for each
    // turn.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3402, 0}, {3401, 0}}));
}

TEST_F(PageChartTest, WizardCodesSelectPeriodsAndOpenF10)
{
    SpyPageChart* pPage = Chart();
    // The codes run in this order on one page, so "08" is tried from layout 110 and has to land on
    // 103, the same step F8 makes from there.
    const std::pair<const char*, int> codes[] = {{"91", 103}, {"92", 104}, {"93", 105},
                                                 {"94", 106}, {"96", 107}, {"97", 108},
                                                 {"98", 109}, {"99", 110}, {"08", 103}};
    for (const auto& [pszCode, nGroup] : codes)
    {
        EXPECT_EQ(pPage->OnInputHotKey(pszCode), 1) << pszCode;
        EXPECT_EQ(pPage->GetLayoutGroup(), nGroup) << pszCode;
    }
    for (const char* pszCode : {"95", "11", "05", ""})
        EXPECT_EQ(pPage->OnInputHotKey(pszCode), 0) << pszCode;
    // The code "10" and the F10 key below each open the F10 page for the goods shown, which is why
    // two equal page openings are expected.
    EXPECT_EQ(pPage->OnInputHotKey("10"), 1);
    EXPECT_TRUE(pPage->HandleKeyDown(VK_F10, 1, 0));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 2u);
    for (const auto& g : m_main.gotos)
    {
        EXPECT_EQ(g.page, CString("page_f10"));
        EXPECT_EQ(g.params, (PageParamMap{{"goodsid", "600000"}}));
    }
}

TEST_F(PageChartTest, WhileTheTradePlanDialogShowsOnlyUpAndDownAreHandled)
{
    SpyPageChart* pPage = Chart();
    m_bPlanDialog = TRUE;
    // The keys are answered as handled, so nothing further acts on them, yet neither the layout
    // nor the goods may move.
    for (UINT nChar : {VK_RETURN, VK_F5, VK_NEXT, VK_F8})
    {
        EXPECT_TRUE(pPage->HandleKeyDown(nChar, 1, 0));
        EXPECT_TRUE(pPage->HandleKeyUp(nChar, 1, 0));
    }
    EXPECT_EQ(pPage->GetLayoutGroup(), 101);
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock);
    // A goods switch waits too, yet answers as done.
    EXPECT_EQ(pPage->SetGoods(kStock2), 1);
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock);
    m_bPlanDialog = FALSE;
    // The same Enter that had no effect above now switches from 101 to 103, so it was the dialog
    // alone that held it back.
    EXPECT_TRUE(pPage->HandleKeyDown(VK_RETURN, 1, 0));
    EXPECT_EQ(pPage->GetLayoutGroup(), 103);
}

TEST_F(PageChartTest, MakingATradePlanShowsThePlanTheLimitOrTheNewPlan)
{
    SpyPageChart* pPage = Chart();
    auto* pKLine = dynamic_cast<CBlockKLine*>(pPage->GetBlockByName("main_kline"));
    std::vector<std::string> boxes;
    // Stands in for the user at modal dialogs: notes the dialog's text and answers OK. Requests of
    // another kind return false and are left unanswered here. Both the plan view and the plain
    // text box pass through it, so the size of boxes counts how many dialogs came up.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            if (r.kind != pelvar::ModalKind::Dialog)
                return false;
            // A box's text, or the plan shown: its period text.
            const int nText = r.id == CTradePlanShowDlg::IDD
                                  ? static_cast<int>(CTradePlanShowDlg::IDC_PERIOD)
                                  : static_cast<int>(CDlgTxt::IDC_TEXT);
            CString strText;
            if (CWnd* pText = CWnd::FromHandle(::GetDlgItem(r.hwnd, nText)))
                pText->GetWindowText(strText);
            boxes.emplace_back(strText.GetString());
            result = IDOK;
            return true;
        });
    // An active plan of 20 trading days for the given goods and start date. The other values are
    // the same throughout, so the tests can tell plans by these two.
    const auto Plan = [](int nGoods, int nDate)
    {
        CTradePlanData plan;
        plan.m_nGoodsId = nGoods;
        plan.m_nStartDate = nDate;
        plan.m_bActive = 1;
        plan.m_dStartPrice = 10.5;
        plan.m_nPeriod = 20;
        return plan;
    };
    // A goods with an active plan shows it, on the day K-line adjusted.
    CTradePlanManager::GetInstance()->AddPlan(Plan(static_cast<int>(kStock), 20261201));
    // SendMessage returns after the page has handled the message, including the answered dialog,
    // so the results can be checked without running the event loop.
    pPage->SendMessage(WM_CHART_MAKE_TRADEPLAN, kStock, 0);
    EXPECT_EQ(pPage->GetLayoutGroup(), 103);
    EXPECT_EQ(pKLine->GetCQType(), 2);
    ASSERT_EQ(boxes.size(), 1u);
    // The text joins the plan's start date 20261201, written out as a date, with its period of 20.
    EXPECT_EQ(boxes[0], "从2026年12月1日起的20个交易日");

    // Twelve planned goods: the limit, and no plan is begun.
    for (int i = 0; i < 12; ++i)
        CTradePlanAlarmManager::GetInstance()->AddPlan(Plan(600100 + i, 20261201));
    // The twelve plans are for 600100 to 600111, so 600004 has none of its own and would be a
    // thirteenth planned goods.
    pPage->SendMessage(WM_CHART_MAKE_TRADEPLAN, kStock2, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("交易计划最多12只股票，计划已达上限"), std::string::npos) << boxes[1];
    EXPECT_FALSE(pKLine->IsTradePlanEditMode());

    // Below the limit a new plan is begun for the goods, owned by the page.
    CTradePlanAlarmManager::GetInstance()->RemovePlans();
    pPage->SendMessage(WM_CHART_MAKE_TRADEPLAN, kStock2, 0);
    // Still the two dialogs from before: beginning a new plan brings up no modal box, since the
    // plan window is shown beside the chart.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(CTradePlanDlg::GetInstance()->GetGoodsId(), static_cast<int>(kStock2));
    EXPECT_EQ(CTradePlanDlg::GetInstance()->m_pOwnerPage, pPage);
    EXPECT_TRUE(pKLine->IsTradePlanEditMode());
    ASSERT_NE(pPage->GetMask(), nullptr);
    EXPECT_TRUE(pPage->GetMask()->IsWindowVisible());
    // The dimming mask never takes the keyboard: the plan window stays the active one, above
    // the mask, so the prices typed reach its boxes.
    const auto PlanWindowTakesTheKeys = [pPage]
    {
        const HWND hPlan = CTradePlanDlg::GetInstance()->GetSafeHwnd();
        const HWND hMask = pPage->GetMask()->GetSafeHwnd();
        EXPECT_EQ(::GetActiveWindow(), hPlan);
        // GW_HWNDNEXT steps to the next window below in the stacking order, so meeting the mask on
        // the way down from the plan window shows that the mask lies beneath it.
        bool bMaskBelow = false;
        for (HWND h = ::GetWindow(hPlan, GW_HWNDNEXT); h != nullptr;
             h = ::GetWindow(h, GW_HWNDNEXT))
            bMaskBelow = bMaskBelow || h == hMask;
        EXPECT_TRUE(bMaskBelow);
    };
    PlanWindowTakesTheKeys();
    // The plan made (or given up), the editing ends with the mask, and the chart shows its
    // goods' stored plans, unless the user asked not to see them.
    const auto StoredPlanMarks = [pKLine]
    {
        // Counts the marks that belong to the stored plan of 20261201. The draft being edited is
        // also drawn as a mark, with kDraftPlanTime as its time, and has to be left out.
        int n = 0;
        for (COverlayItem* pItem : pKLine->GetTradePlanMarks().GetItems())
            if (auto* pMark = dynamic_cast<COverlayTradePlan*>(pItem);
                pMark && pMark->m_dwTime != kDraftPlanTime &&
                pMark->m_plan.m_nStartDate == 20261201)
                ++n;
        return n;
    };
    CTradePlanManager::GetInstance()->AddPlan(Plan(static_cast<int>(kStock), 20261201));
    // The last argument says whether the user hides the marks: 0 shows them and sets the system
    // setting to 1, while 1, as sent further below, hides them and sets it to 0. Both end the
    // editing and take the mask away.
    pPage->SendMessage(WM_CHART_SHOW_TRADEPLAN_MARKS, 0, 0);
    EXPECT_FALSE(pPage->GetMask()->IsWindowVisible());
    EXPECT_FALSE(pKLine->IsTradePlanEditMode());
    EXPECT_EQ(CSystemInfo::GetInstance().m_bShowTradePlan, 1);
    EXPECT_EQ(StoredPlanMarks(), 1);
    pPage->SendMessage(WM_CHART_MAKE_TRADEPLAN, kStock2, 0);
    EXPECT_TRUE(pPage->GetMask()->IsWindowVisible());
    PlanWindowTakesTheKeys();
    pPage->SendMessage(WM_CHART_SHOW_TRADEPLAN_MARKS, 0, 1);
    EXPECT_FALSE(pPage->GetMask()->IsWindowVisible());
    EXPECT_EQ(CSystemInfo::GetInstance().m_bShowTradePlan, 0);
    EXPECT_EQ(StoredPlanMarks(), 0);
    // The plan window was made under the main window and shown; it outlives the page, which is
    // then its owner no more.
    EXPECT_TRUE(CTradePlanDlg::GetInstance()->IsShownWindow());
    // Deleted here and not left to TearDown, because TearDown clears the dialog's owner itself and
    // would hide whether the page had done so.
    delete m_pPage;
    m_pPage = nullptr;
    EXPECT_EQ(CTradePlanDlg::GetInstance()->m_pOwnerPage, nullptr);
}

// ---- Messages ---------------------------------------------------------------------------------

TEST_F(PageChartTest, MessagesOpenPagesWithMapsTheMainWindowFrees)
{
    SpyPageChart* pPage = Chart();
    pPage->SendMessage(WM_CHART_OPEN_GOODS_CHART, kStock2, 0);
    pPage->SendMessage(WM_CHART_OPEN_PANORAMA, 0, 0);
    // With wParam 0 the diagnosis opens nothing, whereas the panorama and F10 requests with 0 open
    // for the goods shown, 600000.
    pPage->SendMessage(WM_CHART_OPEN_DIAGNOSIS, 0, 3); // no goods: nothing
    pPage->SendMessage(WM_CHART_OPEN_DIAGNOSIS, kStock3, 3);
    pPage->SendMessage(WM_CHART_OPEN_F10, 0, 0);
    pPage->SendMessage(WM_CHART_OPEN_GOODS_F10, kStock2, 4);
    pPage->SendMessage(WM_CHART_OPEN_LIST_GOODS, kStock3, 0);
    pPage->SendMessage(WM_CHART_COMPARE_WITH, kStock2, 0);
    pelvar::ProcessPendingEvents();
    // Page openings in the order the messages were sent. The comparison puts the goods shown on
    // the left and the message's goods on the right, and takes along the current chart kind, here
    // 2 with period 0.
    const std::vector<std::pair<CString, PageParamMap>> expected = {
        {"page_chart", {{"goodsid", "600004"}}},
        {"page_qj", {{"goodsid", "600000"}}},
        {"page_doctordetail", {{"goodsid", "600006"}, {"doctordetail_tabid", "3"}}},
        {"page_f10", {{"goodsid", "600000"}}},
        {"page_f10", {{"goodsid", "600004"}, {"newstype", "4"}}},
        {"page_chart", {{"goodsid", "600006"}}},
        {"page_compare",
         {{"right_goodsid", "600004"},
          {"left_goodsid", "600000"},
          {"datatype", "2"},
          {"period", "0"}}},
    };
    // An assertion, not an expectation: the loop below indexes m_main.gotos by the expected size
    // and must not run past its end.
    ASSERT_EQ(m_main.gotos.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(m_main.gotos[i].page, expected[i].first) << i;
        EXPECT_EQ(m_main.gotos[i].params, expected[i].second) << i;
    }
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3419, 0}, {1803, 600006}, {3417, 0}}));

    // Without a main window the maps are freed at once (the sanitizer build sees a leak).
    m_app.m_pMainWnd = nullptr;
    // The page has to release the parameter map itself here, since there is no window to take it
    // over. GotoF10Page follows the same rule outside a page.
    pPage->SendMessage(WM_CHART_OPEN_GOODS_CHART, kStock2, 0);
    GotoF10Page(kStock);
    m_app.m_pMainWnd = &m_main;
}

TEST_F(PageChartTest, ComparingWithTheSameGoodsIsRefused)
{
    SpyPageChart* pPage = Chart();
    pPage->SendMessage(WM_CHART_COMPARE_WITH, 0, 0);
    // The goods asked for is the one already shown. Neither this request nor the one with 0 may
    // open the compare page, and the reason stands in the shared message box.
    pPage->SendMessage(WM_CHART_COMPARE_WITH, kStock, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_main.gotos.empty());
    EXPECT_EQ(CMessageBox::GetInstance()->GetText(), CString("与现有股票相同"));
}

TEST_F(PageChartTest, LayoutTabsAndInformationTabsFollowTheirMessages)
{
    SpyPageChart* pPage = Chart();
    EXPECT_EQ(pPage->GetInfoTab(), 603); // a stock in the minute chart: its market tab
    EXPECT_TRUE(Shown("chart_gg_infotab"));
    EXPECT_FALSE(Shown("chart_index_infotab"));
    EXPECT_TRUE(Shown("mmp"));
    // The layout number travels in lParam. Layout 105 is a K-line, so the minute chart's market
    // tab and its bid/ask panel have to give way.
    pPage->SendMessage(WM_CHART_SELECT_LAYOUT, 0, 105);
    EXPECT_EQ(pPage->GetLayoutGroup(), 105);
    EXPECT_EQ(pPage->GetInfoTab(), 604); // the K-line resets to the research tab
    EXPECT_EQ(SelectedTab("chart_gg_infotab", "chart_gg_infotab"), CString("tab_gg_research"));
    EXPECT_TRUE(Shown("blocknewstitle_gg"));
    EXPECT_FALSE(Shown("mmp"));

    // The news tab of a stock is 606 even when asked as 605; 0 does nothing.
    pPage->SendMessage(WM_CHART_INFO_TAB, 0, 0);
    pPage->SendMessage(WM_CHART_INFO_TAB, 0, 605);
    EXPECT_EQ(pPage->GetInfoTab(), 606);
    EXPECT_TRUE(Shown("blocknewstitle_xw"));
    // Three messages were sent, the layout choice and two tab requests, and two records remain.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3407, 0}, {3430, 0}}));

    // An index takes the index family; its news tab becomes 605, and back at a stock 606.
    GetGoodsTable()->GetGoods(1, TRUE);
    // A goods switch alone has to exchange the tab family. The news tab stays the chosen one
    // through it, as 605 for the index and 606 for the stock.
    pPage->SetGoods(1);
    EXPECT_EQ(pPage->GetInfoTab(), 605);
    EXPECT_TRUE(Shown("chart_index_infotab"));
    EXPECT_FALSE(Shown("chart_gg_infotab"));
    EXPECT_EQ(SelectedTab("chart_index_infotab", "chart_index_infotab"), CString("tab_news"));
    auto* pNews = dynamic_cast<INewsTitleBlock*>(pPage->GetBlockByName("blocknewstitle_xw"));
    // The same news block serves both kinds of goods: type 701 while an index is shown, 700 when
    // the page is back at a stock.
    EXPECT_EQ(pNews->GetNewsType(), 701);
    EXPECT_EQ(pNews->GetHeadTitle(), CString("今日新闻"));
    pPage->SetGoods(kStock);
    EXPECT_EQ(pPage->GetInfoTab(), 606);
    EXPECT_EQ(pNews->GetNewsType(), 700);
    EXPECT_EQ(
        dynamic_cast<INewsTitleBlock*>(pPage->GetBlockByName("blocknewstitle_gg"))->GetHeadTitle(),
        CString("个股公告"));

    // A big event clicked opens the news tab.
    pPage->SendMessage(WM_CHART_INFO_TAB, 0, 603);
    pPage->SendMessage(WM_CHART_BIGEVENT_CLICKED, 0, 0);
    // The tab was set to 603 just before, so 606 can come from the big event click and not from
    // the earlier news tab.
    EXPECT_EQ(pPage->GetInfoTab(), 606);
}

TEST_F(PageChartTest, BigEventsAreAskedForStocksOfTheirRange)
{
    SpyPageChart* pPage = Chart();
    news::CNewsBigEventProvider* pEvents = pPage->GetBigEventProvider();
    ASSERT_NE(pEvents, nullptr);
    EXPECT_EQ(pEvents->GetRequestedGoods(), kStock);
    // The count before the loop. The goods that follow must not raise it, so a request for one of
    // them shows at once with its id.
    const int nAsked = pEvents->GetRequestCount();
    // 699999 lies just past 699998, which the next loop expects to have big events; the pair pins
    // the upper end of that range.
    for (DWORD id : {699999u, 1u, 1399001u, 1200001u, 2001005u})
    {
        GetGoodsTable()->GetGoods(id, TRUE);
        pPage->SetGoods(id);
        EXPECT_EQ(pEvents->GetRequestCount(), nAsked) << id;
    }
    for (DWORD id : {699998u, 1000001u, 1300750u})
        EXPECT_TRUE(HasChartBigEvents(id)) << id;

    // Events arriving for the goods shown reach the page once.
    pPage->SetGoods(kStock2);
    CSortArray<news::CNewsTitle> events{0};
    news::CNewsTitle title;
    title.m_nType = 102;
    title.m_strTitle = "年度股东大会";
    title.m_nDate = 20261210;
    events.Add(title);
    // The provider was last asked for 600004, so a reply for 600006 is one that came too late.
    // Letting it in would put another goods' events on the chart.
    pEvents->SetEvents(kStock3, events); // another goods: dropped
    EXPECT_EQ(pPage->GetBigEvents().GetSize(), 0);
    pEvents->SetEvents(kStock2, events);
    ASSERT_EQ(pPage->GetBigEvents().GetSize(), 1);
    EXPECT_EQ(pPage->GetBigEvents()[0].m_strTitle, CString("年度股东大会"));
}

TEST_F(PageChartTest, SharingOpensTheShareDialogAndNeverLeavesThePicture)
{
    SpyPageChart* pPage = Chart();
    // Counts the files under the test's directory whose name begins with "share_"; rfind with
    // position 0 tests just the beginning of the name.
    const auto SharePictures = [&]
    {
        int n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path()))
            if (entry.path().filename().string().rfind("share_", 0) == 0)
                ++n;
        return n;
    };
    // An outside share page opens nothing here.
    std::vector<std::string> opened;
    // Commands that would start a program outside are caught here, and their last argument is
    // noted. The runner refers to the local vector, so it has to be reset before the test returns.
    pelvar::SetShellRunner(
        [&](const std::vector<std::string>& argv, const char*)
        {
            opened.push_back(argv.back());
            return true;
        });
    // The first pass closes the dialog without publishing and the second publishes first. The list
    // of opened pages is kept across both, so it holds 0 entries after the first pass and 1 after
    // the second.
    for (bool bPublish : {false, true})
    {
        int nAsked = 0;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                auto* pDlg = dynamic_cast<CDlgWeiboShare*>(CWnd::FromHandle(r.hwnd));
                if (r.id != CDlgWeiboShare::IDD || pDlg == nullptr)
                    return false;
                ++nAsked;
                // The picture exists while the user decides, and the dialog shows it.
                EXPECT_EQ(SharePictures(), 1);
                EXPECT_TRUE(pDlg->HasPicture());
                EXPECT_EQ(pDlg->GetPictureName().Find("share_"), 0);
                EXPECT_EQ(pDlg->GetGoodsID(), kStock);
                if (bPublish)
                {
                    // Chooses the third of four radio buttons, offset 2 in the range 0 to 3,
                    // before publishing.
                    pDlg->CheckRadioButton(CDlgWeiboShare::IDC_TARGET0,
                                           CDlgWeiboShare::IDC_TARGET0 + 3,
                                           CDlgWeiboShare::IDC_TARGET0 + 2);
                    pDlg->Publish();
                }
                // The dialog ends with cancel in both passes, so the opened page comes from
                // Publish() and not from the dialog's result.
                result = IDCANCEL;
                return true;
            });
        pPage->SendMessage(WM_CHART_SHARE, 0, 0);
        EXPECT_EQ(nAsked, 1);
        EXPECT_EQ(opened.size(), bPublish ? 1u : 0u);
        // The picture was there while the dialog was up and has to be gone once the message
        // returns, whether or not it was published.
        EXPECT_EQ(SharePictures(), 0);
    }
    pelvar::SetShellRunner(nullptr);
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3416, 0}, {3416, 0}}));
}

TEST_F(PageChartTest, DrawingToolsAndNewsMarksReachTheirBlocks)
{
    SpyPageChart* pPage = Chart();
    pPage->SendMessage(WM_CHART_DRAWTOOLS, 0, 0);
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3422, 0}}));
    CBlockWnd* pGG = pPage->GetBlockByName("blocknewstitle_gg");
    // The activated block's pointer travels in wParam. The page marks that one among its three
    // news blocks and clears the other two.
    pPage->SendMessage(WM_NEWSTITLE_ACTIVATED, reinterpret_cast<WPARAM>(pGG), 0);
    for (const char* pszName :
         {"blocknewstitle_gg", "blocknewstitle_xw", "blocknewstitle_bigevent"})
        EXPECT_EQ(dynamic_cast<INewsTitleBlock*>(pPage->GetBlockByName(pszName))->GetActiveMark(),
                  CString(pszName) == "blocknewstitle_gg")
            << pszName;
    pPage->SendMessage(WM_CHART_SCAN_NEWS, 0, 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].page, CString("page_scannews"));
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"news_type", "102"}, {"goodsid", "600000"}}));
}

// ---- The pages as built -----------------------------------------------------------------------

TEST_F(PageChartTest, BothLayoutsCreateTheirBlocks)
{
    MakePage("page_chart");
    for (const char* pszName :
         {"blockhead", "main_dynamic", "main_kline", "indtab", "chartcmd", "drawtool",
          "blocknewstitle_xw", "blocknewstitle_gg", "blocknewstitle_bigevent",
          "chart_index_infotab", "chart_bk_infotab", "chart_gg_infotab", "chart_news_tab",
          "blockgrid_gginbk01", "mmp", "bargain"})
        EXPECT_NE(m_pPage->GetBlockByName(pszName), nullptr) << pszName;
    EXPECT_NE(m_pPage->GetPageItemByName("vline")->GetSplitter(), nullptr);
    EXPECT_NE(dynamic_cast<CBlockKLine*>(m_pPage->GetBlockByName("main_kline")), nullptr);
    EXPECT_NE(dynamic_cast<CBlockGrid*>(m_pPage->GetBlockByName("blockgrid_gginbk01")), nullptr);
    auto* pCmd = dynamic_cast<CBlockWidgets*>(m_pPage->GetBlockByName("chartcmd"));
    for (const char* pszControl :
         {"charttabcmd", "btncompare", "btnf10", "btnqj", "btndrawtool", "btnshare"})
        EXPECT_NE(pCmd->GetWindowUI().FindControl(pszControl), nullptr) << pszControl;
    // The chart page goes before the panorama is made, as MakePage takes over both m_pPage and the
    // factory.
    delete m_pPage;
    m_pPage = nullptr;

    MakePage<CPageQJ>("page_qj");
    for (const char* pszName : {"qj_mainkline", "qj_60minkline", "qj_weekkline"})
    {
        auto* pKLine = dynamic_cast<CBlockKLine*>(m_pPage->GetBlockByName(pszName));
        ASSERT_NE(pKLine, nullptr) << pszName;
        // Chart type 7 is what the panorama's K-lines carry; its indicator tab bar is expected to
        // report the same number, while the chart page's bar reports 0.
        EXPECT_EQ(pKLine->m_nChartType, 7);
    }
    for (const char* pszName : {"qj_indtab", "blocknewstitle", "qjchartcmd", "pricehead"})
        EXPECT_NE(m_pPage->GetBlockByName(pszName), nullptr) << pszName;
}

// An indicator typed into the keyboard wizard goes through the page's tab bar: on the chart page
// after the day K-line was put up, on the panorama page to its main K-line.
TEST_F(PageChartTest, IndicatorPicksGoThroughTheTabBarOfEitherPage)
{
    // The indicator's state is a system setting shared by both pages, so the test starts from a
    // known 0. TearDown puts the old value back.
    CSystemInfo::GetInstance().m_nMLXStatus = 0;
    SpyPageChart* pPage = Chart();
    auto* pBar = dynamic_cast<CBlockIndTabNew*>(pPage->GetBlockByName("indtab"));
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->GetChartType(), 0);
    // Every layout rebuilds the row: the tab is looked up each time.
    auto mlxSelected = [pBar]
    {
        CButtonUI* pMLX = pBar->GetTabButton("MLX");
        return pMLX != nullptr && pMLX->IsSelected();
    };
    EXPECT_FALSE(mlxSelected());
    EXPECT_EQ(pPage->OnInputIndicator("MLX"), 1);
    // The page was on the minute chart, so typing the indicator also had to switch to the K-line
    // where it can be drawn.
    EXPECT_TRUE(pPage->GetBlockByName("main_kline")->IsWindowVisible());
    EXPECT_EQ(CSystemInfo::GetInstance().m_nMLXStatus, 1);
    EXPECT_TRUE(mlxSelected());
    // Typed again: off.
    EXPECT_EQ(pPage->OnInputIndicator("MLX"), 1);
    EXPECT_EQ(CSystemInfo::GetInstance().m_nMLXStatus, 0);
    EXPECT_FALSE(mlxSelected());
    delete m_pPage;
    m_pPage = nullptr;

    CPageQJ* pQJ = MakePage<CPageQJ>("page_qj");
    auto* pQJBar = dynamic_cast<CBlockIndTabNew*>(pQJ->GetBlockByName("qj_indtab"));
    ASSERT_NE(pQJBar, nullptr);
    EXPECT_EQ(pQJBar->GetChartType(), 7);
    EXPECT_EQ(pQJ->OnInputIndicator("MLX"), 1);
    CStringArray names;
    dynamic_cast<CBlockKLine*>(pQJ->GetBlockByName("qj_mainkline"))->GetPaneIndNames(names);
    ASSERT_GT(names.GetSize(), 0);
    // The indicator typed in is expected as the last name among the main K-line's panes; the
    // earlier ones may be others.
    EXPECT_EQ(names[names.GetSize() - 1], CString("MLX"));
    EXPECT_TRUE(pQJBar->GetTabButton("MLX")->IsSelected());
}

// The factory makes the chart pages by name.
TEST_F(PageChartTest, TheFactoryMakesBothPages)
{
    m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    CString strLayout;
    // The created page belongs to the caller, hence the unique_ptr, while m_pPage stays null.
    std::unique_ptr<CPage> pChart(m_pFactory->CreatePage("page_chart", strLayout));
    EXPECT_NE(dynamic_cast<CPageChart*>(pChart.get()), nullptr);
    std::unique_ptr<CPage> pQJ(m_pFactory->CreatePage("page_qj", strLayout));
    EXPECT_NE(dynamic_cast<CPageQJ*>(pQJ.get()), nullptr);
}

TEST_F(PageChartTest, TheStockTabShowsTheBookAndFollowsItsTicks)
{
    // Takes the first share that is neither suspended nor ST, so that it has ticks on kDate to
    // fill the list.
    const DWORD id = requesttest::FirstGoods(
        m_market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && !g.st; });
    ASSERT_NE(id, 0u);
    GetGoodsTable()->GetGoods(id, TRUE);
    // Connected before the page is made, so the first requests of its blocks already have a server
    // to answer them.
    ASSERT_TRUE(Connect());
    SpyPageChart* pPage = Chart(id);
    auto* pList = dynamic_cast<CBlockBargain2*>(pPage->GetBlockByName("bargain"));
    auto* pPanel = dynamic_cast<CBlockMmp_X2*>(pPage->GetBlockByName("mmp"));
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pList->m_dwGoodsID, id);
    EXPECT_EQ(pPanel->m_dwGoodsID, id);
    // Row count, loaded data and the goods' update counter arrive in separate replies, so all
    // three are awaited. A check on the row count alone could pass before the rows themselves are
    // there.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            const CGoods* pGoods = GetGoodsTable()->GetGoods(id, FALSE);
            return pList->m_nRowCount > 0 && pList->m_pData &&
                   pList->m_pData->GetEnd() == pList->m_nRowCount && pGoods->m_pnUpdateCount[2] > 0;
        }));
    EXPECT_EQ(pList->m_nRowCount, static_cast<int>(m_market.Ticks(id, kDate).size()));
    EXPECT_EQ(pList->m_nEndRow, pList->m_nRowCount);

    // Five minutes on: pushed ticks; the list keeps the newest on its last line.
    const int nCount = pList->m_nRowCount;
    // Moving the clock from 14:00 to 14:05 gives the server ticks that the list does not have yet.
    // The old count is copied first, because the push is recognised by the list growing past it.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 140500));
    EXPECT_GE(m_lists.PushLists(), 1);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pList->m_nRowCount > nCount; }));
    EXPECT_EQ(pList->m_nEndRow, pList->m_nRowCount);
    auto* pDynamic = dynamic_cast<CBlockDynamic*>(pPage->GetBlockByName("main_dynamic"));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pDynamic->GetCount() > 0; }));
    Shot("page_chart-minutes.png");

    KeyUp(VK_F5);
    auto* pKLine = dynamic_cast<CBlockKLine*>(pPage->GetBlockByName("main_kline"));
    const size_t nBars = m_market.DayBars(id).size();
    // After F5 the day bars are requested anew; waiting for the exact number of the market's bars
    // keeps the screenshots from showing a half-loaded chart.
    ASSERT_TRUE(wqc::PumpUntil([&] { return pKLine->GetCount() == static_cast<int>(nBars); }));
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SelectTemplate(pszTemplate);
        pPage->OnChangeSkin();
        Shot(std::string("page_chart-kline-") + pszTemplate + ".png");
    }
}

TEST_F(PageChartTest, ASuspendedGoodsShowsItsMark)
{
    const DWORD id =
        requesttest::FirstGoods(m_market, [](const testkit::MarketGoods& g)
                                { return g.cls == testkit::GoodsClass::AShare && g.suspended; });
    ASSERT_NE(id, 0u);
    CString strDoc;
    // The goods id is formatted into the reply's text, so the suspension belongs to whichever
    // suspended share the generated market offers.
    strDoc.Format(R"({"root": [{"data": [{"S": "%u", "B": "202612010930"}]}]})",
                  static_cast<unsigned>(id));
    ASSERT_TRUE(CTingPaiManager::GetInstance().ParseReply(strDoc, strDoc.GetLength()));
    GetGoodsTable()->GetGoods(id, TRUE);
    ASSERT_TRUE(Connect());
    SpyPageChart* pPage = Chart(id);
    // Waits until a quote for the goods has arrived, so the panel is painted with its data and the
    // mark does not come from an empty panel.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return GetGoodsTable()->GetGoods(id, FALSE)->m_pnUpdateCount[0] > 0; }));
    CBlockWnd* pPanel = pPage->GetBlockByName("mmp");
    const HWND hPanel = pPanel->GetSafeHwnd();
    pelvar::StartDrawRecording(hPanel);
    // The drawing calls are recorded during this one painting, and the mark is then looked for
    // among the texts drawn.
    const std::vector<pelvar::DrawCall> calls = Paint(pPanel);
    pelvar::StopDrawRecording(hPanel);
    EXPECT_TRUE(HasText(calls, "停牌"));
}

TEST_F(PageChartTest, TheComparePickerOpensBesideThePage)
{
    SpyPageChart* pPage = Chart();
    CCompareWnd* pPicker = pPage->GetPicker();
    ASSERT_NE(pPicker, nullptr);
    pPage->SendMessage(WM_CHART_SHOW_COMPARE, 0, 0);
    EXPECT_TRUE(pPicker->IsWindowVisible());
    EXPECT_EQ(pPicker->m_dwPrimaryGoodsID, kStock);
    CRect rcPage, rcPicker;
    pPage->GetWindowRect(&rcPage);
    pPicker->GetWindowRect(&rcPicker);
    // The picker opens 80 pixels to the right of the page's left edge.
    EXPECT_EQ(rcPicker.left, rcPage.left + 80);
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3418, 0}}));
    // Another goods hides it.
    pPage->SetGoods(kStock2);
    // The picker was opened with 600000 as its primary goods, which would no longer match the page
    // after the switch.
    EXPECT_FALSE(pPicker->IsWindowVisible());
}

// A trader's way off the chart with the cross-hair's values shown: the mouse goes off the chart
// (the values stay, the cross-hair comes back with the mouse), then Esc goes back to the list,
// or a page button opens another page, or the main window is minimised. The value window is a
// popup of the main window: it must not stay over the list. Back on the chart it stays away
// until the cross-hair is on again.
TEST_F(PageChartTest, LeavingTheChartPageTakesTheValueWindowAway)
{
    const DWORD id = requesttest::FirstGoods(
        m_market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && !g.st; });
    ASSERT_NE(id, 0u);
    GetGoodsTable()->GetGoods(id, TRUE);
    // Added to the group because the page would otherwise exchange the group for the one of all
    // goods, as it does for a goods outside it.
    m_context.m_group.AddGoods(GetGoodsTable()->GetGoods(id, FALSE));
    ASSERT_TRUE(Connect());
    m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    // This test goes through a real page controller instead of MakePage, since leaving and
    // returning is the controller's work. m_pPage stays null, and the controller, a local object,
    // is gone before TearDown resets the factory.
    CPageController controller(m_pFactory.get(), &m_context);
    controller.CalcRelayout(0, 0, 1100, 700);
    CPage* pList = controller.GotoPage("page_hangqing", {});
    ASSERT_NE(pList, nullptr);
    CPage* pChart = controller.GotoPage(
        "page_chart", {{"goodsid", IdText(id)}, {"datatype", "4"}, {"period", "1"}});
    ASSERT_NE(pChart, nullptr);
    pChart->OnChangeSkin();
    auto* pKLine = dynamic_cast<CBlockKLine*>(pChart->GetBlockByName("main_kline"));
    ASSERT_NE(pKLine, nullptr);
    // The cross-hair needs bars to stand on, so the test waits for more than 20 of them.
    ASSERT_TRUE(wqc::PumpUntil([&] { return pKLine->GetCount() > 20; }));
    CValueWnd* pValues = pKLine->GetValueWnd();
    ASSERT_NE(pValues, nullptr);

    // The values on, the mouse off the chart: what Esc then meets.
    auto valuesOnMouseOff = [&]
    {
        pChart->HandleKeyDown(VK_LEFT, 1, 0);
        ASSERT_TRUE(pValues->IsWindowVisible());
        ::SetCursorPos(1095, 695);
        pKLine->SendMessage(WM_MOUSELEAVE, 0, 0);
        ASSERT_EQ(pKLine->m_bCrossHair, 0);
        ASSERT_TRUE(pValues->IsWindowVisible());
    };
    // Back on the chart: no values, and the mouse over it brings none.
    auto backWithoutValues = [&]
    {
        ASSERT_EQ(controller.GetCurrentPage(), pChart);
        EXPECT_FALSE(pValues->IsWindowVisible());
        pKLine->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
        EXPECT_EQ(pKLine->m_bCrossHair, 0);
        EXPECT_FALSE(pValues->IsWindowVisible());
    };

    // Esc: the chart takes it only while its cross-hair is on; untaken, the frame goes back.
    valuesOnMouseOff();
    // The cross-hair is already off, so the page leaves Esc untaken. The step back that follows
    // from this is made by the test itself in the next line.
    EXPECT_FALSE(pChart->HandleKeyDown(VK_ESCAPE, 1, 0));
    ASSERT_EQ(controller.GoBack(), pList);
    EXPECT_FALSE(pValues->IsWindowVisible());
    controller.GotoPage("page_chart", {});
    backWithoutValues();

    // A page button.
    valuesOnMouseOff();
    controller.GotoPage("page_hangqing", {});
    EXPECT_FALSE(pValues->IsWindowVisible());
    controller.GotoPage("page_chart", {});
    backWithoutValues();

    // The main window minimised with the cross-hair on.
    pChart->HandleKeyDown(VK_LEFT, 1, 0);
    ASSERT_TRUE(pValues->IsWindowVisible());
    // The cross-hair is still on here, unlike in the two ways before, so minimising has to take
    // away both it and the values.
    m_main.ShowWindow(SW_MINIMIZE);
    EXPECT_FALSE(pValues->IsWindowVisible());
    m_main.ShowWindow(SW_RESTORE);
    backWithoutValues();

    // The cross-hair on again brings the values.
    pChart->HandleKeyDown(VK_LEFT, 1, 0);
    EXPECT_TRUE(pValues->IsWindowVisible());
}

// ---- Panorama ---------------------------------------------------------------------------------

class PageQJTest : public PageChartTest
{
protected:
    // Makes the panorama with key-recording K-lines. The creator has to be registered before
    // MakePage, because the blocks are built from the registry while the layout is read. As in
    // Chart(), the records are cleared once the page has settled.
    CPageQJ* QJ()
    {
        GetPageRegistry().blockCreators["blockkline"] = &NewKeyKLine;
        CPageQJ* pPage = MakePage<CPageQJ>("page_qj");
        pPage->SetParams({{"goodsid", IdText(kStock)}});
        pelvar::ProcessPendingEvents();
        m_main.gotos.clear();
        m_usage.clear();
        return pPage;
    }
    // Null when the named block is not a key-recording K-line, so it gives charts just for pages
    // made after QJ() installed the creator.
    KeyKLine* KLine(const char* pszName) const
    {
        return dynamic_cast<KeyKLine*>(m_pPage->GetBlockByName(pszName));
    }
};

TEST_F(PageQJTest, ArrowsGoToTheChartClickedLast)
{
    CPageQJ* pPage = QJ();
    for (const char* pszName : {"qj_mainkline", "qj_60minkline", "qj_weekkline"})
        EXPECT_EQ(KLine(pszName)->m_dwGoodsID, kStock) << pszName;
    // Before a click on any chart the main K-line gets the arrows.
    pPage->HandleKeyDown(VK_LEFT, 1, 0);
    pPage->HandleKeyUp(VK_LEFT, 1, 0);
    EXPECT_EQ(KLine("qj_mainkline")->keys,
              (std::vector<std::pair<UINT, bool>>{{VK_LEFT, true}, {VK_LEFT, false}}));
    // A chart reports a click with its own pointer in wParam; from here on the 60-minute chart is
    // the one that gets the keys.
    EXPECT_EQ(
        pPage->SendMessage(WM_CHART_CLICKED, reinterpret_cast<WPARAM>(KLine("qj_60minkline")), 0),
        1);
    pPage->HandleKeyDown(VK_RIGHT, 1, 0);
    pPage->HandleKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ(KLine("qj_60minkline")->keys,
              (std::vector<std::pair<UINT, bool>>{{VK_RIGHT, true}, {VK_ESCAPE, true}}));
    // Still the two entries from before the click: the keys went to the clicked chart in place of
    // the main one, not to both.
    EXPECT_EQ(KLine("qj_mainkline")->keys.size(), 2u);
    // Escape on key up, and other keys, are left to the framework.
    EXPECT_FALSE(pPage->HandleKeyUp(VK_ESCAPE, 1, 0));
    EXPECT_FALSE(pPage->HandleKeyDown('A', 1, 0));
    // The wizard's period codes belong to the chart page; the panorama answers 0 and leaves the
    // code to others.
    EXPECT_EQ(pPage->OnInputHotKey("91"), 0);
    EXPECT_TRUE(pPage->HandleKeyDown(VK_F10, 1, 0));
    KLine("qj_weekkline")->keys.clear();
    pPage->HandleKeyUp(VK_NEXT, 1, 0);
    EXPECT_EQ(m_context.GetCurGoodsID(), kStock2);
    EXPECT_EQ(KLine("qj_weekkline")->m_dwGoodsID, kStock2);
}

TEST_F(PageQJTest, MessagesOpenTheChartPageAndComparisons)
{
    CPageQJ* pPage = QJ();
    // The context is set to the multi-day minute chart, 2 with period 1. Opened from the panorama
    // it has to become the one-day chart, period 0, while 3 with period 60 set below is passed on
    // unchanged.
    m_context.m_nDataType = 2;
    m_context.m_nPeriod = 1;
    pPage->SendMessage(WM_CHART_OPEN_GOODS_CHART, kStock2, 0);
    m_context.m_nDataType = 3;
    m_context.m_nPeriod = 60;
    pPage->SendMessage(WM_CHART_OPEN_GOODS_CHART, kStock2, 0);
    pPage->SendMessage(WM_CHART_BACK_TO_CHART, 0, 0);
    // Left out of the expected list: six messages are sent and five pages open.
    pPage->SendMessage(WM_CHART_COMPARE_WITH, kStock, 0); // the goods itself: refused
    pPage->SendMessage(WM_CHART_COMPARE_WITH, kStock3, 0);
    pPage->SendMessage(WM_CHART_OPEN_DIAGNOSIS, kStock3, 2);
    pelvar::ProcessPendingEvents();
    const std::vector<std::pair<CString, PageParamMap>> expected = {
        {"page_chart", {{"goodsid", "600004"}, {"datatype", "2"}, {"period", "0"}}},
        {"page_chart", {{"goodsid", "600004"}, {"datatype", "3"}, {"period", "60"}}},
        {"page_chart", {{"goodsid", "600000"}}},
        {"page_compare", {{"right_goodsid", "600006"}, {"left_goodsid", "600000"}}},
        {"page_doctordetail", {{"goodsid", "600006"}, {"doctordetail_tabid", "2"}}},
    };
    ASSERT_EQ(m_main.gotos.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(m_main.gotos[i].page, expected[i].first) << i;
        EXPECT_EQ(m_main.gotos[i].params, expected[i].second) << i;
    }
    EXPECT_EQ(CMessageBox::GetInstance()->GetText(), CString("与现有股票相同"));

    // The compare button follows the goods' kind.
    auto* pCmd = dynamic_cast<CBlockWidgets*>(pPage->GetBlockByName("qjchartcmd"));
    auto* pButton = dynamic_cast<CButtonUI*>(pCmd->GetWindowUI().FindControl("btncompare"));
    ASSERT_NE(pButton, nullptr);
    EXPECT_FALSE(pButton->IsDisabled());
    GetGoodsTable()->GetGoods(1, TRUE);
    pPage->SetGoods(1);
    // Goods 1 is an index, for which the button is disabled, whereas it was enabled for the stock
    // before.
    EXPECT_TRUE(pButton->IsDisabled());
    auto* pNews = dynamic_cast<INewsTitleBlock*>(pPage->GetBlockByName("blocknewstitle"));
    EXPECT_EQ(pNews->GetNewsType(), 701);
    Shot("page_qj.png");
}

TEST_F(PageQJTest, IndicatorSwitchesAndTheSignatureSettingReachAllThreeCharts)
{
    // Set before the page is made, so that all three charts have to pick the setting up while they
    // are being built.
    CSystemInfo::GetInstance().m_nMLXStatus = 1;
    CPageQJ* pPage = QJ();
    for (const char* pszName : {"qj_mainkline", "qj_60minkline", "qj_weekkline"})
        EXPECT_EQ(KLine(pszName)->m_nKLineType, 4) << pszName;
    // lParam names the indicator to switch off and wParam the one to switch on. With MLX in lParam
    // the charts go from type 4 to 1, and with MLX in wParam below they return to 4. SendMessage
    // is synchronous, so the text pointers stay valid while they are used.
    pPage->SendMessage(WM_CHART_SWITCH_INDICATOR, reinterpret_cast<WPARAM>(""),
                       reinterpret_cast<LPARAM>("MLX"));
    for (const char* pszName : {"qj_mainkline", "qj_60minkline", "qj_weekkline"})
        EXPECT_EQ(KLine(pszName)->m_nKLineType, 1) << pszName;
    pPage->SendMessage(WM_CHART_SWITCH_INDICATOR, reinterpret_cast<WPARAM>("MLX"), 0);
    for (const char* pszName : {"qj_mainkline", "qj_60minkline", "qj_weekkline"})
        EXPECT_EQ(KLine(pszName)->m_nKLineType, 4) << pszName;

    // The chart page's K-line takes the setting and the switches alike.
    CSystemInfo::GetInstance().m_nMLXStatus = 0;
    delete m_pPage;
    m_pPage = nullptr;
    // Opened on the day K-line with the setting at 0, so the chart has to start at type 1 and
    // reach 4 through the message alone.
    SpyPageChart* pChart = Chart(kStock, "4", "1");
    auto* pKLine = dynamic_cast<CBlockKLine*>(pChart->GetBlockByName("main_kline"));
    EXPECT_EQ(pKLine->m_nKLineType, 1);
    pChart->SendMessage(WM_CHART_SWITCH_INDICATOR, reinterpret_cast<WPARAM>("MLX"), 0);
    EXPECT_EQ(pKLine->m_nKLineType, 4);
}

} // namespace pagecharttest
