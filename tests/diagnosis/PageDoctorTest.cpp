/*
 * Tests the stock doctor's home and detail pages and the chart page's way into them. The fixture
 * fills the goods table from a test market, selects a skin, registers the program and makes a
 * recording main window and a page factory. A test opens a page through OpenPage, drives it with
 * messages, keys or the wheel, pumps the event loop, and then compares the page context, the
 * recorded gotos and the recorded usage events. The context outlives a single page, so the current
 * goods and the paging group carry over from one opened page to the next. Global registries and
 * seams are copied in SetUp and put back in TearDown.
 */
#include "app/Registration.h"
#include "chart/blocks/BlockChart.h"
#include "chart/pages/PageChart.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/Market.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/TabUI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace doctorpagetest
{

constexpr DWORD kDate = 20261216;

// An empty application object. SetUp points its m_pMainWnd at the recording window, and TearDown
// clears the pointer before that window is destroyed.
class TestApp : public CWinApp
{
};

// SetUp and TearDown mirror each other: what is global (goods table, registries, seams, skin,
// usage sink, application path) is changed in the one and put back in the other. A new global
// change in SetUp needs its counterpart in TearDown, or it leaks into the next test.
class PageDoctorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        // From here the application path is the test's own temporary folder. Config is copied into
        // it, so code that resolves files from that path finds the configuration there and not in
        // the source tree.
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        std::filesystem::copy(PELVAR_SOURCE_DIR "data/Config", m_dir.path() / "Config");
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        // The painter is a singleton that lives longer than one test, so it has to be told of a
        // skin change here and again after the skin is restored in TearDown.
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        quotestest::FillGoodsTable(m_market);
        // The copies must be taken before RegisterProgram runs, because TearDown assigns them
        // back. Taken later, they would hold the program's registrations instead of the state
        // before the test.
        m_savedRegistry = GetPageRegistry();
        m_savedShell = GetShellSeams();
        m_savedGrid = GetGridSeams();
        RegisterProgram();
        // The sink captures this, so it must be removed in TearDown before the fixture object
        // goes.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { m_usage.emplace_back(nAction, nExtra); });
        // A failed assertion here ends SetUp early. GoogleTest then skips the test body but still
        // runs TearDown, which therefore has to cope with a null page and an empty factory.
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 640,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    }
    void TearDown() override
    {
        // Events still queued are handled while the page, the factory and the main window exist.
        pelvar::ProcessPendingEvents();
        // The page goes first: it was attached with a raw pointer to the factory and created on
        // the main window, so both must outlive it.
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        SetUsageRecordSinkForTest(nullptr);
        GetPageRegistry() = m_savedRegistry;
        GetShellSeams() = m_savedShell;
        GetGridSeams() = m_savedGrid;
        // Restoring the skin does not stand alone: colours and fonts were loaded from the test's
        // skin and are loaded again from the restored one, after which the painter is told.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }

    // Replaces the fixture's page: the old one is deleted, so a pointer from an earlier call must
    // not be used any more. The new page comes from the factory and is attached, created, sized,
    // shown and only then given its parameters. The result is null, with a failure recorded, when
    // the factory yields no page or one of another type.
    template <class PageT> PageT* OpenPage(const char* pszName, const PageParamMap& params)
    {
        delete m_pPage;
        m_pPage = nullptr;
        CString strLayout;
        CPage* pPage = m_pFactory->CreatePage(pszName, strLayout);
        auto* pTyped = dynamic_cast<PageT*>(pPage);
        EXPECT_NE(pTyped, nullptr);
        // A page of the wrong type never reaches m_pPage, so TearDown would not free it. It is
        // deleted here; deleting null does no harm.
        if (pTyped == nullptr)
        {
            delete pPage;
            return nullptr;
        }
        // Ownership is taken before the page is attached and created, so TearDown frees it even if
        // creation fails.
        m_pPage = pPage;
        pPage->Attach(nullptr, &m_context, m_pFactory.get(), pszName);
        EXPECT_TRUE(pPage->CreatePage(&m_main, strLayout));
        pPage->SetRect(CRect(0, 0, 1000, 640));
        pPage->ShowWindow(SW_SHOW);
        pPage->SetParams(params);
        // Whatever the page posted while opening is handled before the caller looks at it.
        pelvar::ProcessPendingEvents();
        return pTyped;
    }

    // The selected tab of the detail page's strip ("" for none).
    CString SelectedTab() const
    {
        // A missing block and a missing tab control each give a text of their own, so a failed
        // comparison shows which lookup came up empty.
        auto* pBlock = dynamic_cast<CBlockTab*>(m_pPage->GetBlockByName("blocktab_doctordetail"));
        if (pBlock == nullptr)
            return "<no strip>";
        auto* pTab = dynamic_cast<CTabUI*>(pBlock->GetWindowUI().FindControl("doctordetailtab"));
        if (pTab == nullptr)
            return "<no tab>";
        CTabItemUI* pItem = pTab->GetSelectedItem();
        return pItem ? pItem->GetName() : CString();
    }

    // False covers both a hidden block and a name the page does not have. An EXPECT_FALSE on a
    // misspelt name would therefore pass unnoticed.
    bool Shows(const char* pszBlock) const
    {
        CBlockWnd* pBlock = m_pPage->GetBlockByName(pszBlock);
        return pBlock != nullptr && pBlock->IsWindowVisible();
    }

    // Ids come in the order of the market. Callers index the result without a bounds check, up to
    // [4], so the market must list at least five A shares.
    std::vector<DWORD> AShares() const
    {
        std::vector<DWORD> out;
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare)
                out.push_back(g.id);
        return out;
    }

    // The id in plain decimal, the form in which "goodsid" travels in page parameters: 600000
    // becomes "600000".
    static CString IdText(DWORD id)
    {
        CString str;
        str.Format("%u", static_cast<unsigned>(id));
        return str;
    }

    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    testsupport::GotoRecordingWindow m_main;
    // Shared by the pages a test opens. Its current goods and its m_group are both an input to the
    // pages and what the tests check afterwards.
    CXContext m_context;
    testkit::Market m_market{5, kDate};
    PageRegistry m_savedRegistry;
    ShellSeams m_savedShell;
    GridSeams m_savedGrid;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owning raw pointer: OpenPage replaces it and TearDown deletes it. Tests hold borrowed
    // pointers to the same page.
    CPage* m_pPage = nullptr;
    // Usage events as (action, extra) pairs in the order reported. In the expectations of these
    // tests the extra is a goods id.
    std::vector<std::pair<int, int>> m_usage;
};

TEST_F(PageDoctorTest, TabIdsSelectTabAndGroup)
{
    struct Case
    {
        const char* tabId;
        const char* tab; // selected tab after opening
        // Expected from both GetTabGroup and GetActiveGroup.
        int group;
        // A block that must be visible in this group, or null where the case checks none.
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"103", "jbzd", 103, "doctorjbzd_company"},
        {"102", "jszs", 102, "blockkline_top"},
        // No tab of that id: nothing is selected anew, but the group is activated.
        {"104", "zhpj", 104, nullptr},
        {"101", "zhpj", 101, "doctorzhpj"},
    };
    const DWORD share = AShares()[0];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tabId);
        auto* pPage = OpenPage<CPageDoctorDetail>(
            "page_doctordetail", {{"goodsid", IdText(share)}, {"doctordetail_tabid", c.tabId}});
        ASSERT_NE(pPage, nullptr);
        EXPECT_EQ(SelectedTab(), CString(c.tab));
        EXPECT_EQ(pPage->GetTabGroup(), c.group);
        EXPECT_EQ(pPage->GetActiveGroup(), c.group);
        if (c.shown != nullptr)
        {
            EXPECT_TRUE(Shows(c.shown));
        }
        // Selecting without notification posts no 3599 (no usage event).
        EXPECT_TRUE(m_usage.empty());
    }
}

TEST_F(PageDoctorTest, TabClicksAndSubTabsSwitchGroupsAndCountUsage)
{
    const DWORD share = AShares()[1];
    m_context.SetCurGoodsID(share);
    auto* pPage = OpenPage<CPageDoctorDetail>("page_doctordetail", {});
    ASSERT_NE(pPage, nullptr);
    // No parameters were given, so the page starts in group 101 and takes its goods from the
    // context set above. That is why the usage events at the end carry this share.
    EXPECT_EQ(pPage->GetTabGroup(), 101);
    auto* pStrip = dynamic_cast<CBlockTab*>(pPage->GetBlockByName("blocktab_doctordetail"));
    ASSERT_NE(pStrip, nullptr);
    // The strip's tab reports itself as a click does: 3599 with its group reaches the page.
    pStrip->SelectTabItem("doctordetailtab", "jbzd", TRUE);
    // Waited for instead of checked at once, as the strip's report may need the event loop to
    // reach the page.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pPage->GetTabGroup() == 103; }));
    EXPECT_TRUE(Shows("doctorjbzd_company"));
    EXPECT_FALSE(Shows("blockkline_top"));
    // Sub-tab 2 changes the block inside group 103: the message block replaces the company block,
    // without a change of group.
    pPage->SendMessage(WM_DOCTOR_SUB_TAB, 2, 0);
    EXPECT_TRUE(Shows("doctorjbzd_message"));
    EXPECT_FALSE(Shows("doctorjbzd_company"));
    pPage->SendMessage(WM_DOCTOR_TAB_GROUP, 0, 102);
    pPage->SendMessage(WM_DOCTOR_TAB_GROUP, 0, 150);
    EXPECT_EQ(pPage->GetActiveGroup(), 150);
    // The list is exact. Opening the page, the tab click, the sub-tab and the two group messages
    // together leave these two events, in this order.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{1807, static_cast<int>(share)},
                                                         {1806, static_cast<int>(share)}}));
}

TEST_F(PageDoctorTest, PagingKeysAndWheelWalkTheContextGroup)
{
    const std::vector<DWORD> shares = AShares();
    // Three goods at least keep first, second and last apart: indexes 0, 1 and 2.
    ASSERT_GE(shares.size(), 3u);
    // The page walks m_context.m_group, so the group is filled before the page opens. The ids
    // below are read from the group and not from shares, because the group's own order decides
    // what comes next.
    m_context.m_group.InitAllAShares();
    m_context.m_group.LoadGoods();
    ASSERT_GE(m_context.m_group.GetGoodsCount(), 3);
    const DWORD first = m_context.m_group.GetGoodsAt(0)->GetID();
    const DWORD second = m_context.m_group.GetGoodsAt(1)->GetID();
    const DWORD last = m_context.m_group.GetGoodsAt(m_context.m_group.GetGoodsCount() - 1)->GetID();
    auto* pPage = OpenPage<CPageDoctorDetail>("page_doctordetail", {{"goodsid", IdText(first)}});
    ASSERT_NE(pPage, nullptr);
    ASSERT_EQ(m_context.GetCurGoodsID(), first);

    EXPECT_TRUE(pPage->HandleKeyUp(VK_NEXT, 1, 0));
    EXPECT_EQ(m_context.GetCurGoodsID(), second);
    // A positive wheel delta goes back and a negative one forward, so 120 undoes the VK_NEXT
    // before it and -120 repeats it.
    EXPECT_TRUE(pPage->HandleMouseWheel(0, 120, CPoint(10, 10)));
    EXPECT_EQ(m_context.GetCurGoodsID(), first);
    EXPECT_TRUE(pPage->HandleMouseWheel(0, -120, CPoint(10, 10)));
    EXPECT_EQ(m_context.GetCurGoodsID(), second);

    // The group wraps round at its end.
    pPage->SetGoods(last);
    EXPECT_TRUE(pPage->HandleKeyUp(VK_NEXT, 1, 0));
    EXPECT_EQ(m_context.GetCurGoodsID(), first);
    // A goods the group does not list yields no next goods: it stays.
    const DWORD outside = 1;
    // Makes sure the premise holds: FindGoods gives -1 for a goods the group does not list.
    ASSERT_EQ(m_context.m_group.FindGoods(outside), -1);
    pPage->SetGoods(outside);
    EXPECT_TRUE(pPage->HandleKeyUp(VK_NEXT, 1, 0));
    EXPECT_EQ(m_context.GetCurGoodsID(), outside);
    EXPECT_TRUE(pPage->HandleKeyUp(VK_PRIOR, 1, 0));
    EXPECT_EQ(m_context.GetCurGoodsID(), outside);
    // A key the page has no use for is reported as not handled, unlike paging keys, which return
    // TRUE even when the goods stays.
    EXPECT_FALSE(pPage->HandleKeyUp('A', 1, 0));

    // Opening again without "goodsid" keeps the goods.
    pPage->SetGoods(last);
    pPage->SetParams({{"doctordetail_tabid", "102"}});
    EXPECT_EQ(m_context.GetCurGoodsID(), last);

    // F10 opens the goods' F10 page; 3600 switches the goods; 3027 opens the chart.
    EXPECT_TRUE(pPage->HandleKeyDown(VK_F10, 1, 0));
    // These values differ on purpose from the 3 and 60 sent below. The chart goto then shows that
    // the period message decides its parameters, so that message has to come before the one that
    // opens the chart.
    m_context.m_nDataType = 4;
    m_context.m_nPeriod = 1;
    pPage->SendMessage(WM_DOCTOR_SWITCH_GOODS, second, 0);
    EXPECT_EQ(m_context.GetCurGoodsID(), second);
    pPage->SendMessage(WM_DOCTOR_CHART_PERIOD, 3, 60);
    pPage->SendMessage(WM_DOCTOR_OPEN_CHART, second, 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 2u);
    EXPECT_EQ(m_main.gotos[0].page, CString("page_f10"));
    // F10 was pressed while last was current, before the switch to second, so the first goto
    // carries last.
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"goodsid", IdText(last)}}));
    EXPECT_EQ(m_main.gotos[1].page, CString("page_chart"));
    EXPECT_EQ(m_main.gotos[1].params,
              (PageParamMap{{"goodsid", IdText(second)}, {"datatype", "3"}, {"period", "60"}}));
    // Both events name second. Paging, the wheel and F10 were used with other goods as well and
    // add nothing to the list.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{1801, static_cast<int>(second)},
                                                         {1804, static_cast<int>(second)}}));
}

TEST_F(PageDoctorTest, HomePageOpensTheDetailWithItsPagingGroup)
{
    const std::vector<DWORD> shares = AShares();
    auto* pHome = OpenPage<CPageDoctorHome>("page_doctorhome", {});
    ASSERT_NE(pHome, nullptr);

    // Goods 0: nothing at all.
    pHome->SendMessage(WM_DOCTOR_OPEN_DETAIL, 0, 0);
    // A goto would be recorded only once the queue is pumped, so the emptiness check needs this
    // call first.
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_main.gotos.empty());
    EXPECT_EQ(m_context.GetCurGoodsID(), 0u);

    // A goods outside the watchlist pages through all A shares.
    pHome->SendMessage(WM_DOCTOR_OPEN_DETAIL, shares[2], 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_context.GetCurGoodsID(), shares[2]);
    EXPECT_EQ(m_context.m_group.m_strCategory, CString(GROUP_CATEGORY_SYSTEM));
    EXPECT_EQ(m_context.m_group.GetGoodsCount(), static_cast<int>(shares.size()));
    ASSERT_EQ(m_main.gotos.size(), 1u);
    EXPECT_EQ(m_main.gotos[0].page, CString("page_doctordetail"));
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"goodsid", IdText(shares[2])}}));

    // A watchlist goods pages through the watchlist.
    GetGridSeams().watchlist.contains = [&](DWORD id) { return id == shares[3] ? TRUE : FALSE; };
    // The replaced lookup names shares[3] as the only watchlist goods. The same message now puts a
    // user group into the context where shares[2] got a system group.
    pHome->SendMessage(WM_DOCTOR_OPEN_DETAIL, shares[3], 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_context.m_group.m_strCategory, CString(GROUP_CATEGORY_USER));
    EXPECT_EQ(m_context.m_group.m_strName, CString(GROUP_NAME_WATCHLIST));
    ASSERT_EQ(m_main.gotos.size(), 2u);

    // What the detail page then does with it.
    auto* pDetail = OpenPage<CPageDoctorDetail>("page_doctordetail", m_main.gotos[0].params);
    ASSERT_NE(pDetail, nullptr);
    EXPECT_EQ(m_context.GetCurGoodsID(), shares[2]);
}

TEST_F(PageDoctorTest, DetailPageScreenshot)
{
    const DWORD share = AShares()[0];
    auto* pPage = OpenPage<CPageDoctorDetail>(
        "page_doctordetail", {{"goodsid", IdText(share)}, {"doctordetail_tabid", "102"}});
    ASSERT_NE(pPage, nullptr);
    // Fatal checks, because both blocks are looked up again and dereferenced below.
    ASSERT_TRUE(Shows("blockkline_top"));
    ASSERT_TRUE(Shows("blockkline_bottom"));
    CRect rcTop, rcBottom;
    pPage->GetBlockByName("blockkline_top")->GetWindowRect(&rcTop);
    pPage->GetBlockByName("blockkline_bottom")->GetWindowRect(&rcBottom);
    EXPECT_LT(rcTop.top, rcBottom.top);
    EXPECT_GT(rcTop.Height(), 100);
    // Both halves are day K-lines of the page's goods.
    for (const char* pszName : {"blockkline_top", "blockkline_bottom"})
    {
        SCOPED_TRACE(pszName);
        auto* pChart = dynamic_cast<CBlockChart*>(pPage->GetBlockByName(pszName));
        ASSERT_NE(pChart, nullptr);
        EXPECT_EQ(pChart->GetChartDataType(), 4);
        EXPECT_EQ(pChart->GetChartPeriod(), 1);
        EXPECT_EQ(pChart->GetChartGoodsID(), share);
    }
    // The page is redrawn and pending events are handled before the picture is taken. The capture
    // is of the main window, which holds the page.
    pPage->Invalidate(FALSE);
    ::UpdateWindow(pPage->GetSafeHwnd());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(m_main.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("doctor-detail-jszs.png")));
}

} // namespace doctorpagetest

namespace doctorpagetest
{

// The chart page's doctor button: the detail page opens on the tab group it asks for.
TEST_F(PageDoctorTest, ChartPageOpensTheDetailOnTheTabAsked)
{
    const DWORD share = AShares()[4];
    m_context.SetCurGoodsID(share);
    auto* pChart = OpenPage<CPageChart>("page_chart", {{"goodsid", IdText(share)}});
    ASSERT_NE(pChart, nullptr);
    // Opening the chart page may count usage of its own; clearing leaves only what the message
    // below causes.
    m_usage.clear();

    // Goods 0 opens nothing.
    pChart->SendMessage(WM_CHART_OPEN_DIAGNOSIS, 0, 103);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_main.gotos.empty());
    EXPECT_TRUE(m_usage.empty());

    struct Case
    {
        // Sent as the message's LPARAM, and expected back as decimal text in "doctordetail_tabid".
        LPARAM tabId;
        const char* tab;
        int group;
    };
    const Case cases[] = {{103, "jbzd", 103}, {102, "jszs", 102}, {101, "zhpj", 101}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tab);
        m_main.gotos.clear();
        // The previous round ended with the detail page open, which deleted the chart page, so
        // every round opens a new one.
        auto* pPage = OpenPage<CPageChart>("page_chart", {{"goodsid", IdText(share)}});
        ASSERT_NE(pPage, nullptr);
        m_usage.clear();
        pPage->SendMessage(WM_CHART_OPEN_DIAGNOSIS, share, c.tabId);
        pelvar::ProcessPendingEvents();
        ASSERT_EQ(m_main.gotos.size(), 1u);
        EXPECT_EQ(m_main.gotos[0].page, CString("page_doctordetail"));
        EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"goodsid", IdText(share)},
                                                        {"doctordetail_tabid", IdText(c.tabId)}}));
        EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{1803, static_cast<int>(share)}}));

        // The main window opens what was posted.
        m_context.SetCurGoodsID(AShares()[0]);
        // The context was just moved to another share, so the last check proves that the "goodsid"
        // parameter brings the asked share back.
        auto* pDetail = OpenPage<CPageDoctorDetail>("page_doctordetail", m_main.gotos[0].params);
        ASSERT_NE(pDetail, nullptr);
        EXPECT_EQ(SelectedTab(), CString(c.tab));
        EXPECT_EQ(pDetail->GetTabGroup(), c.group);
        EXPECT_EQ(pDetail->GetActiveGroup(), c.group);
        EXPECT_EQ(m_context.GetCurGoodsID(), share);
    }
}

} // namespace doctorpagetest
