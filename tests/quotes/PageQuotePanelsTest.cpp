// The stand-in chart page from the shipped layout against the test server: a goods handed by
// the page's parameters reaches both panels, the tick list fills its last page and follows the
// pushed ticks, the bid/ask panel shows the pushed book, a goods change lets the old series go,
// and a suspended goods shows its mark. Screenshots of each skin template.
#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/TingPaiManager.h"
#include "core/quotes/ValueDataManager.h"
#include "core/series/Level2Data.h"
#include "platform/win/Clock.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/BlockBargain.h"
#include "quotes/BlockMmp_X2.h"
#include "quotes/PageQuotePanels.h"
#include "shell/ShellHooks.h"
#include "shell/XPageFactory.h"
#include "testkit/ListSeriesService.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/quotes/PanelTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pagequotepanelstest
{

// Written as yyyymmdd. The clock, the market and CSystemInfo all take their day from it, so they
// agree on what today is.
constexpr DWORD kDate = 20261216; // a Wednesday

// Builds the chart page over the fixture's host window and feeds it from a server in the same
// process. A test that needs data calls Connect, then MakePage, then pumps events until the data
// has arrived; one that only looks at parameters or keys can leave Connect out.
class PageQuotePanelsTest : public paneltest::PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The clock stands at 14:00:00 until a test sets it again, and CSystemInfo below is given
        // the same time.
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 140000));
        // MakePage asks for the layout by its name, so the file has to be in place before any page
        // is made.
        std::filesystem::create_directories(m_dir.path() / "Config");
        std::filesystem::copy_file(PELVAR_SOURCE_DIR "data/Config/page_chart.xml",
                                   m_dir.path() / "Config" / "page_chart.xml");
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nCurDate = info.m_nValueDate = static_cast<int>(kDate);
        info.m_nCurTime = 140000;
        // Taken before RegisterQuotePanels, so that TearDown gives the next test the hooks as they
        // were.
        m_savedHooks = GetShellHooks();
        RegisterQuotePanels();
    }
    void TearDown() override
    {
        // The page goes before the factory because Attach gave it a pointer to that factory.
        // Deleting null is harmless when a test stopped before making a page.
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        CValueDataManager::GetInstance().Clear();
        // The value manager was given the network in Connect, so it lets go of it before the
        // network is released and the server stops.
        CValueDataManager::GetInstance().SetNetwork(nullptr);
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        CTingPaiManager::DeleteInstance();
        GetShellHooks() = m_savedHooks;
        PanelFixture::TearDown();
    }
    bool Connect()
    {
        if (!m_server.Start())
            return false;
        // The port is asked for once the server has started.
        if (!requesttest::ConnectDSNetwork(m_server.Port()))
            return false;
        // The slot is dereferenced here, which is why a failed connection returns before this
        // point.
        CValueDataManager::GetInstance().SetNetwork(*GetDSNetworkSlot());
        return true;
    }
    // The page as the controller makes it, laid out over the host and shown.
    CPage* MakePage(DWORD dwGoodsID)
    {
        m_page.ShowWindow(SW_HIDE); // the fixture's own page would cover it
        m_pFactory = std::make_unique<CXPageFactory>(&m_host);
        CString strLayout;
        m_pPage = m_pFactory->CreatePage("page_chart", strLayout);
        EXPECT_NE(m_pPage, nullptr);
        // EXPECT does not leave the function, so the null case needs its own return; callers
        // assert on the result.
        if (!m_pPage)
            return nullptr;
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_chart");
        EXPECT_TRUE(m_pPage->CreatePage(&m_host, strLayout));
        CString strID;
        // Parameters travel as text, and %u keeps a large id from turning into a negative number.
        strID.Format("%u", static_cast<unsigned>(dwGoodsID));
        // Datatype 2 asks for the minute chart; the last test shows the other choices.
        m_pPage->SetParams({{"goodsid", strID}, {"datatype", "2"}});
        m_pPage->SetRect(CRect(0, 0, 900, 700));
        m_pPage->ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    // Looks the block up by its class name in the layout and takes the first, or null if there is
    // none. The cast relies on that name being registered for this type. A page must exist.
    CBlockBargain2* List() const
    {
        std::vector<CBlockWnd*> blocks;
        m_pPage->GetBlocksByClassName("blockbargain2", blocks);
        return blocks.empty() ? nullptr : static_cast<CBlockBargain2*>(blocks.front());
    }
    CBlockMmp_X2* Panel() const
    {
        std::vector<CBlockWnd*> blocks;
        m_pPage->GetBlocksByClassName("blockmmp_x2", blocks);
        return blocks.empty() ? nullptr : static_cast<CBlockMmp_X2*>(blocks.front());
    }
    // Gives the first goods of the class that has the wanted suspension state and is not marked
    // st, or 0 if the market has none; callers must check for 0.
    DWORD First(testkit::GoodsClass cls, bool bSuspended) const
    {
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == cls && g.suspended == bSuspended && !g.st)
                return g.id;
        return 0;
    }
    // Ticks and quote of the goods arrived.
    bool Filled(DWORD dwGoodsID)
    {
        return wqc::PumpUntil(
            [&]
            {
                const CBlockBargain2* pList = List();
                const CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
                // A row count alone is not enough: the loaded series must reach the last row, so
                // that the newest ticks are there, and update counter 2, which the panel's stamp
                // follows, must have moved from zero.
                return pList && pList->m_nRowCount > 0 && pList->m_pData &&
                       pList->m_pData->GetEnd() == pList->m_nRowCount && pGoods &&
                       pGoods->m_pnUpdateCount[2] > 0;
            });
    }
    void Shot(const std::string& name)
    {
        pelvar::ProcessPendingEvents();
        m_pPage->Invalidate(TRUE);
        ::UpdateWindow(m_pPage->GetSafeHwnd());
        // Both panels are dereferenced, so a page without one of them must not get here. They are
        // redrawn at once, so that the picture does not depend on paint messages still waiting.
        for (CBlockWnd* p : {static_cast<CBlockWnd*>(List()), static_cast<CBlockWnd*>(Panel())})
        {
            p->Invalidate(TRUE);
            ::UpdateWindow(p->GetSafeHwnd());
        }
        EXPECT_TRUE(
            pelvar::SaveWindowPng(m_host.GetSafeHwnd(), testsupport::ScreenshotPath(name.c_str())));
    }

    // The order of these members matters: the scoped clock refers to m_clock, and the two services
    // refer to the server and the market. Destruction runs backwards, so each user goes before
    // what it uses.
    pelvar::ManualClock m_clock{1000000};
    pelvar::ScopedClock m_scoped{m_clock};
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::ListSeriesService m_lists{m_server, m_market};
    testkit::QuoteListService m_quotes{m_server, m_market};
    ShellHooks m_savedHooks;
    std::unique_ptr<CXPageFactory> m_pFactory;
    // Owned by the fixture and deleted in TearDown, ahead of the factory.
    CPage* m_pPage = nullptr;
};

TEST_F(PageQuotePanelsTest, APickedGoodsShowsItsBookAndFollowsItsTicks)
{
    const DWORD id = First(testkit::GoodsClass::AShare, false);
    ASSERT_NE(id, 0u);
    GetGoodsTable()->GetGoods(id, TRUE);
    ASSERT_TRUE(Connect());
    ASSERT_NE(MakePage(id), nullptr);
    CBlockBargain2* pList = List();
    CBlockMmp_X2* pPanel = Panel();
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pList->m_dwGoodsID, id);
    EXPECT_EQ(pPanel->m_dwGoodsID, id);
    EXPECT_EQ(m_pPage->GetActiveBlock(), pList); // the paging keys scroll the ticks
    EXPECT_EQ(m_context.GetCurGoodsID(), id);
    EXPECT_EQ(pList->m_nMarginLeft, 2);

    // The first update fills the last page with the newest ticks.
    ASSERT_TRUE(Filled(id));
    const int nPage = pList->m_nPageRows;
    const int nCount = pList->m_nRowCount;
    EXPECT_EQ(nCount, static_cast<int>(m_market.Ticks(id, kDate).size()));
    EXPECT_EQ(pList->m_nEndRow, nCount);
    // The last page is shown: 500 ticks on 40 lines start at row 460, while 25 ticks start at 0
    // and not at -15.
    EXPECT_EQ(pList->m_nTopRow, std::max(nCount - nPage, 0));
    // The series may begin above the first visible row but not below it, or lines on the screen
    // would have no data.
    EXPECT_LE(pList->m_pData->GetFirst(), pList->m_nTopRow);
    const CGoods* pGoods = GetGoodsTable()->GetGoods(id, FALSE);
    EXPECT_EQ(pList->m_nRefPrice, pGoods->m_nPreClose);
    // Equal numbers mean that the panel has taken in the latest counted update.
    EXPECT_EQ(pPanel->m_pnStamps[1], pGoods->m_pnUpdateCount[2]);

    // Five minutes on: pushed ticks and quotes; the list keeps the newest on its last line.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 140500));
    // Noted before the push, so that the wait below can tell new data from what was already there.
    const int nStamp = pGoods->m_pnUpdateCount[2];
    EXPECT_GE(m_lists.PushLists(), 1);
    EXPECT_GE(m_quotes.PushValues(), 1);
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return pList->m_nRowCount > nCount && pGoods->m_pnUpdateCount[2] > nStamp; }));
    // The market is asked again because it has more ticks at 14:05 than at 14:00.
    EXPECT_EQ(pList->m_nRowCount, static_cast<int>(m_market.Ticks(id, kDate).size()));
    EXPECT_EQ(pList->m_nEndRow, pList->m_nRowCount);
    EXPECT_EQ(pPanel->m_pnStamps[1], pGoods->m_pnUpdateCount[2]);

    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SelectTemplate(pszTemplate);
        m_pPage->OnChangeSkin();
        Shot(std::string("page_chart-") + pszTemplate + ".png");
    }
    SelectTemplate("blue");
    m_pPage->OnChangeSkin();

    // Another goods, as the wizard hands it to the current page: the old series goes.
    const DWORD future = First(testkit::GoodsClass::Future, false);
    ASSERT_NE(future, 0u);
    GetGoodsTable()->GetGoods(future, TRUE);
    EXPECT_NE(m_pPage->SetGoods(future), 0);
    const CGoods* pOld = GetGoodsTable()->GetGoods(id, FALSE);
    // No tick series may be left with the old goods; series of other types may stay.
    for (INT_PTR i = 0; i < pOld->m_arrData.GetSize(); ++i)
    {
        EXPECT_NE(pOld->m_arrData[i]->m_sDataType, DATA_TYPE_TICK);
    }
    ASSERT_TRUE(Filled(future));
    EXPECT_EQ(pList->m_nTitleLineHeight, pList->m_nRowHeight);
    Shot("page_chart-future.png");
}

TEST_F(PageQuotePanelsTest, ASuspendedGoodsShowsItsMark)
{
    const DWORD id = First(testkit::GoodsClass::AShare, true);
    ASSERT_NE(id, 0u);
    CString strDoc;
    // The suspension is handed to the manager directly as a reply, before the page is made, with
    // the goods id as a string.
    strDoc.Format(R"({"root": [{"data": [{"S": "%u", "B": "202612010930"}]}]})",
                  static_cast<unsigned>(id));
    ASSERT_TRUE(CTingPaiManager::GetInstance().ParseReply(strDoc, strDoc.GetLength()));
    GetGoodsTable()->GetGoods(id, TRUE);
    ASSERT_TRUE(Connect());
    ASSERT_NE(MakePage(id), nullptr);
    // Waits for update counter 0 and not for Filled, so the test does not depend on a suspended
    // goods having ticks.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return GetGoodsTable()->GetGoods(id, FALSE)->m_pnUpdateCount[0] > 0; }));
    const HWND hPanel = Panel()->GetSafeHwnd();
    // Recording spans just this one paint of the panel, so the mark must have been drawn by the
    // panel itself.
    pelvar::StartDrawRecording(hPanel);
    const std::vector<pelvar::DrawCall> calls = Paint(Panel());
    pelvar::StopDrawRecording(hPanel);
    EXPECT_TRUE(HasText(calls, "停牌"));
    Shot("page_chart-suspended.png");
}

TEST_F(PageQuotePanelsTest, WithoutAGoodsIdThePageKeepsItsGoods)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    ASSERT_NE(MakePage(600000), nullptr);
    // Empty, not a number, negative, and larger than the 4294967295 that a DWORD can hold: none of
    // them may replace 600000, in either panel.
    for (const char* psz : {"", "abc", "-5", "99999999999"})
    {
        m_pPage->SetParams({{"goodsid", psz}});
        EXPECT_EQ(Panel()->m_dwGoodsID, 600000u) << psz;
        EXPECT_EQ(List()->m_dwGoodsID, 600000u) << psz;
    }
    // Parameters without any goodsid leave the goods alone too.
    m_pPage->SetParams({{"datatype", "4"}});
    EXPECT_EQ(List()->m_dwGoodsID, 600000u);
}

// Today's minutes show the minute chart, any other goods request the K-line; F5 switches.
TEST_F(PageQuotePanelsTest, TheDataTypeAndF5ChooseTheChart)
{
    GetGoodsTable()->GetGoods(600000, TRUE);
    ASSERT_NE(MakePage(600000), nullptr);
    // The numbers of the two chart groups, as GetActiveGroup returns them.
    constexpr int kKLine = 1, kMinute = 2;
    m_pPage->SetParams({{"goodsid", "600000"}, {"datatype", "2"}});
    EXPECT_EQ(m_pPage->GetActiveGroup(), kMinute);
    // A true result means the page has used the key itself. Two presses lead back to the minute
    // chart.
    EXPECT_TRUE(m_pPage->HandleKeyDown(VK_F5, 1, 0));
    EXPECT_EQ(m_pPage->GetActiveGroup(), kKLine);
    EXPECT_TRUE(m_pPage->HandleKeyDown(VK_F5, 1, 0));
    EXPECT_EQ(m_pPage->GetActiveGroup(), kMinute);
    m_pPage->SetParams({{"goodsid", "600000"}, {"datatype", "4"}, {"period", "1"}});
    EXPECT_EQ(m_pPage->GetActiveGroup(), kKLine);
    // Without a datatype the request does not bring the minute chart back.
    m_pPage->SetParams({{"goodsid", "600000"}});
    EXPECT_EQ(m_pPage->GetActiveGroup(), kKLine);
}

} // namespace pagequotepanelstest
