// The news pages over their shipped layouts: the go-to-page parameters of the news page (its
// group, the watchlist strip's kind), the scan page's date range kept by its search strip, the
// more button's pages and the splitter line that hides the tab strip.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsContentCacher.h"
#include "news/BlockNewsTitle.h"
#include "news/PageNews.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "platform/wqframe/PageController.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "platform/win/kernel/Profile.h"
#include "testkit/WeiboPages.h"
#include "webblocks/BlockWeiBo.h"
#include "webblocks/WebBlocksSeam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace newspagetest
{

// Exercises the news page, the scan page and the news list block as live windows built from the
// layout files. The fixture copies the layouts, selects a skin, creates a recording main window
// and a page factory; each opened page becomes a child of that window and is owned by the fixture.
// The tests drive pages through parameters, mouse calls and messages, pump pending events, then
// read back visibility, rectangles, pixels or recorded page requests. Skin, colours, fonts and the
// news cache are shared by the process, so setup and teardown handle them in a fixed order.
class TestApp : public CWinApp
{
};

// Days since 1970 of a YYYYMMDD number.
int DaysOf(int nDate)
{
    using namespace std::chrono;
    // Splits the number by place: 20230315 gives 20230315 / 10000 = 2023, 202303 % 100 = 3 and
    // 20230315 % 100 = 15. The parts have to form a real calendar day for the day count to mean
    // anything.
    const year_month_day ymd{year{nDate / 10000}, month{static_cast<unsigned>(nDate / 100 % 100)},
                             day{static_cast<unsigned>(nDate % 100)}};
    return static_cast<int>(sys_days{ymd}.time_since_epoch().count());
}

// YYYYMMDD of days since 1970.
int DateOf(int nDays)
{
    using namespace std::chrono;
    // Going through a day count lets callers step over month and year ends: the day before
    // 20230301 comes back as 20230228, where subtracting one from the number itself would give
    // 20230300.
    const year_month_day ymd{sys_days{days{nDays}}};
    return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(unsigned(ymd.month())) * 100 +
           static_cast<int>(unsigned(ymd.day()));
}

// Builds a list item whose fields all follow from its index, so a test can recognise it by title:
// index 2 gives id 2002, sequence 3 and "item 2". The date number is written out as text at ten in
// the morning, 20230315 becoming "2023-03-15 10:00:00".
news::CNewsTitle Dated(int nIndex, int nDate)
{
    news::CNewsTitle item;
    item.m_nType = 801;
    item.m_nNewsId = static_cast<UINT>(2000 + nIndex);
    item.m_nSeq = nIndex + 1;
    item.m_strTitle.Format("item %d", nIndex);
    item.m_strDateTime.Format("%04d-%02d-%02d 10:00:00", nDate / 10000, nDate / 100 % 100,
                              nDate % 100);
    return item;
}

// Holds one page at a time together with what that page points to: the factory, the context and
// the recording main window.
class NewsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first, since the window and skin work below needs the application object.
        pelvar::EnsureGuiApplication();
        // The shipped layouts, beside the program folder the news tests run in.
        const std::filesystem::path config = std::string(GetAppPath().GetString()) + "Config";
        // Does nothing if the folder is already there from an earlier test; the copy below
        // overwrites, so edited layouts replace older copies.
        std::filesystem::create_directories(config);
        for (const auto& entry :
             std::filesystem::directory_iterator(PELVAR_SOURCE_DIR "data/Config"))
            std::filesystem::copy_file(entry.path(), config / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        // The skin is chosen before colours and fonts are loaded, because those two calls take no
        // argument and read whatever skin is current.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        // A fatal failure here makes the test framework skip the test body but still run TearDown,
        // which therefore has to cope with a factory that was never made.
        ASSERT_TRUE(m_goto.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700,
                                    nullptr, nullptr));
        m_winApp.m_pMainWnd = &m_goto;
        m_pFactory = std::make_unique<CXPageFactory>(&m_goto);
    }
    void TearDown() override
    {
        // Delivers messages still queued for the page while its windows exist.
        pelvar::ProcessPendingEvents();
        // The page was given raw pointers to the factory and the context, so it goes before the
        // factory, and the main window that parents it goes after both.
        m_pPage.reset();
        m_pFactory.reset();
        m_winApp.m_pMainWnd = nullptr;
        m_goto.DestroyWindow();
        // The cacher is a single instance for the process; dropping it keeps one test's cached
        // content out of the next.
        news::CNewsContentCacher::DeleteInstance();
        // Colours and fonts are loaded again after the restore, otherwise later tests would keep
        // those of the skin chosen here. The background painter is told last, once the new values
        // are in place.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }

    // The news page opened in the given skin.
    CPageNews* OpenNewsPageIn(const char* pszSkin)
    {
        // All skin state is switched before the page is created, so the page picks up the new
        // colours, fonts and backgrounds from its first paint.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszSkin);
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        return Open<CPageNews>("page_news");
    }
    // Creates a page by name, checks its type, and leaves it shown at 1100 by 700 in the main
    // window. The fixture keeps ownership; the returned pointer is valid until the next successful
    // Open or a reset of m_pPage.
    template <class Page> Page* Open(const char* pszName)
    {
        CString strLayout;
        CPage* pPage = m_pFactory->CreatePage(pszName, strLayout);
        auto* pTyped = dynamic_cast<Page*>(pPage);
        EXPECT_NE(pTyped, nullptr);
        if (pTyped == nullptr)
        {
            // The page is not yet owned by the fixture at this point, so it is deleted by hand;
            // deleting null is harmless when the factory made nothing.
            delete pPage;
            return nullptr;
        }
        // Takes ownership before anything else can fail. A page from an earlier call is destroyed
        // here, after the new one has been constructed but before it has a window.
        m_pPage.reset(pPage);
        pPage->Attach(nullptr, &m_context, m_pFactory.get(), pszName);
        // The fatal ASSERT macros need a function returning void, so a failure here is only
        // recorded and the typed page is still returned.
        EXPECT_TRUE(pPage->CreatePage(&m_goto, strLayout));
        pPage->SetRect(CRect(0, 0, 1100, 700));
        pPage->ShowWindow(SW_SHOW);
        pelvar::ProcessPendingEvents();
        return pTyped;
    }
    bool Shown(const char* pszBlock) const
    {
        // A name that finds no block also counts as not shown, so a false result does not prove
        // that the block exists.
        CBlockWnd* pBlock = m_pPage->GetBlockByName(pszBlock);
        return pBlock != nullptr && pBlock->IsVisible();
    }

    // Members are destroyed in reverse order of declaration, so page, factory, window and context
    // go in the order their pointers require even if TearDown has not released them.
    TestApp m_winApp;
    testsupport::ProgramSkin m_skin;
    CXContext m_context;
    testsupport::GotoRecordingWindow m_goto;
    std::unique_ptr<CXPageFactory> m_pFactory;
    std::unique_ptr<CPage> m_pPage;
};

TEST_F(NewsPageTest, AGotoToTheWatchlistNewsShowsItsListWithTheBodyAndItsKind)
{
    CPageNews* pPage = Open<CPageNews>("page_news");
    ASSERT_NE(pPage, nullptr);
    CBlockNewsTitle* pList = pPage->GetListBlock(102);
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetScanKind(), 2);
    // The strip showed the announcements.
    pList->GetScanWndZX().SelectType(2);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(pList->GetNewsType(), 710);

    // An empty map changes nothing.
    const int nGroup = pPage->GetCurrentGroup();
    pPage->SetParams({});
    EXPECT_EQ(pPage->GetCurrentGroup(), nGroup);

    // All three keys are sent together: the tab selects group 102, and the strip has to move from
    // 710 to 707 along with the list.
    pPage->SetParams({{"news_type", "707"}, {"news_tabid", "102"}, {"scanwnd_style", "2"}});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pPage->GetCurrentGroup(), 102);
    EXPECT_TRUE(Shown("blocknewstitle_zx"));
    EXPECT_TRUE(Shown("blocknewscontent"));
    EXPECT_FALSE(Shown("blocknewstitle_yw"));
    EXPECT_EQ(pList->GetScanWndZX().GetNewsType(), 707);
    EXPECT_EQ(pList->GetNewsType(), 707);
}

TEST_F(NewsPageTest, TheScanPageFiltersByTheDaysGivenOrTheLastYear)
{
    struct Case
    {
        const char* what;
        PageParamMap params;
        int begin; // 0: a year up to the strip's end day
        int end;
    };
    // OLE day 45000 is 2023-03-15.
    const Case cases[] = {
        {"no dates", {{"news_type", "801"}, {"goodsid", "600000"}}, 0, 0},
        {"dates",
         {{"news_type", "801"},
          {"goodsid", "600000"},
          {"filter_datetime_begin", "45000"},
          {"filter_datetime_end", "45010"}},
         20230315,
         20230325},
    };
    // Each case opens a fresh page, so a range set by one case cannot carry over into the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPageScanNews* pPage = Open<CPageScanNews>("page_scannews");
        ASSERT_NE(pPage, nullptr);
        CBlockNewsTitle* pList = pPage->GetListBlock();
        ASSERT_NE(pList, nullptr);
        ASSERT_EQ(pList->GetScanKind(), 1);
        pPage->SetParams(c.params);
        EXPECT_EQ(pList->GetNewsType(), 801);
        EXPECT_EQ(pList->m_dwGoodsID, 600000u);
        int nBegin = 0;
        int nEnd = 0;
        pList->GetScanWnd().GetDateRange(nBegin, nEnd);
        // Without dates the range depends on the strip's own end day, so the test checks its
        // length in days instead of fixed dates.
        if (c.begin == 0)
        {
            EXPECT_EQ(DaysOf(nEnd) - DaysOf(nBegin), CPageScanNews::kDefaultDays);
        }
        else
        {
            EXPECT_EQ(nBegin, c.begin);
            EXPECT_EQ(nEnd, c.end);
        }
        // The list shows the items of the range, both ends included.
        CSortArray<news::CNewsTitle> items(0);
        // Two items sit just outside the range and two on its ends. For 20230315 to 20230325 the
        // dates are 20230314, 20230315, 20230325 and 20230326, so only items 1 and 2 may remain.
        items.Add(Dated(0, DateOf(DaysOf(nBegin) - 1)));
        items.Add(Dated(1, nBegin));
        items.Add(Dated(2, nEnd));
        items.Add(Dated(3, DateOf(DaysOf(nEnd) + 1)));
        pList->SetTitles(items);
        // Fatal, because the next lines index the first two entries.
        ASSERT_EQ(pList->GetCount(), 2);
        // The later item comes first although it was added after the earlier one, so this also
        // checks newest-first order.
        EXPECT_EQ(pList->GetShownList()[0].m_strTitle, CString("item 2"));
        EXPECT_EQ(pList->GetShownList()[1].m_strTitle, CString("item 1"));
    }
}

TEST_F(NewsPageTest, TheSplitterButtonHidesAndShowsTheTabStrip)
{
    CPageNews* pPage = Open<CPageNews>("page_news");
    ASSERT_NE(pPage, nullptr);
    CPageItem* pEntry = pPage->GetRootSet()->FindItem("news_splitter");
    ASSERT_NE(pEntry, nullptr);
    // The line is found by hit-testing the middle of its layout entry, and the cast confirms that
    // it is the kind with a button.
    auto* pLine =
        dynamic_cast<CNewsSplitterLine*>(pPage->SplitterAt(pEntry->GetRect().CenterPoint()));
    ASSERT_NE(pLine, nullptr);
    ASSERT_NE(pLine->GetAttachedItem(), nullptr);
    ASSERT_FALSE(pLine->GetButtonRect().IsRectEmpty());
    CBlockWnd* pTab = pPage->GetBlockByName("blocktab");
    ASSERT_NE(pTab, nullptr);
    ASSERT_TRUE(pTab->IsVisible());
    CRect rcList = pPage->GetListBlock(101)->GetRect();
    // The strip starts visible, so the first click must collapse it and the second must expand it
    // again.
    for (bool bExpanded : {false, true})
    {
        // The button's rectangle is read again on each pass, since the first click changes the
        // layout.
        const CPoint pt = pLine->GetButtonRect().CenterPoint();
        pLine->LButtonDown(pt);
        pLine->LButtonUp(pt);
        pelvar::ProcessPendingEvents();
        // The window calls return BOOL, where any non-zero value means true; comparing with FALSE
        // gives a real bool to match against.
        EXPECT_EQ(pLine->IsExpanded() != FALSE, bExpanded);
        EXPECT_EQ(pTab->IsVisible() != FALSE, bExpanded);
        // The lists take the strip's room and give it back.
        const CRect rc = pPage->GetListBlock(101)->GetRect();
        if (bExpanded)
        {
            EXPECT_EQ(rc, rcList);
        }
        else
        {
            // Vertical coordinates grow downwards, so a smaller top means that the list has moved
            // up into the freed room.
            EXPECT_LT(rc.top, rcList.top);
        }
    }
}

TEST_F(NewsPageTest, TheMoreButtonOpensTheNewsPageOrTheScanPageByKind)
{
    struct Case
    {
        const char* type;
        const char* goods;
        const char* page;
        PageParamMap params;
    };
    // Types 707 and 710 lead to tab 102 with strip style 2, and 701 to tab 101 with no style. The
    // rest go to the scan page with their goods id, which the news page never receives. Type 801
    // is the one whose number changes on the way: it is requested as 102.
    const Case cases[] = {
        {"707",
         "600000",
         "page_news",
         {{"news_type", "707"}, {"news_tabid", "102"}, {"scanwnd_style", "2"}}},
        {"710",
         "600000",
         "page_news",
         {{"news_type", "710"}, {"news_tabid", "102"}, {"scanwnd_style", "2"}}},
        {"701", "1", "page_news", {{"news_type", "701"}, {"news_tabid", "101"}}},
        {"806", "1", "page_scannews", {{"news_type", "806"}, {"goodsid", "1"}}},
        {"801", "600000", "page_scannews", {{"news_type", "102"}, {"goodsid", "600000"}}},
        {"700", "600000", "page_scannews", {{"news_type", "700"}, {"goodsid", "600000"}}},
        {"805", "2002001", "page_scannews", {{"news_type", "805"}, {"goodsid", "2002001"}}},
    };
    // Page requests go to the main frame's handle, so it is pointed at the recording window for
    // the length of the loop.
    SetMainFrameHwnd(m_goto.GetSafeHwnd());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.goods);
        // Emptied for each case so that the count of one below belongs to this click alone.
        m_goto.gotos.clear();
        // The block is never given a window; its parameters are enough to decide which page to ask
        // for.
        CBlockNewsTitle block;
        block.SetParamers({{"news_type", c.type}, {"goodsid", c.goods}});
        block.OnMoreClicked();
        pelvar::ProcessPendingEvents();
        ASSERT_EQ(m_goto.gotos.size(), 1u);
        EXPECT_EQ(m_goto.gotos[0].page, CString(c.page));
        EXPECT_EQ(m_goto.gotos[0].params, c.params);
    }
    SetMainFrameHwnd(nullptr);
}

TEST_F(NewsPageTest, TheNewsPageInBothSkinsWithItsPagerAndSplitter)
{
    for (const char* pszSkin : {"blue", "black"})
    {
        SCOPED_TRACE(pszSkin);
        CPageNews* pPage = OpenNewsPageIn(pszSkin);
        ASSERT_NE(pPage, nullptr);
        CBlockNewsTitle* pList = pPage->GetListBlock(101);
        ASSERT_NE(pList, nullptr);
        CSortArray<news::CNewsTitle> items(0);
        // The remainder keeps the dates within 20261201 to 20261216: item 16 is back on the first
        // day. All are real dates, and several items share each one.
        for (int i = 0; i < 60; ++i)
            items.Add(Dated(i, 20261201 + i % 16));
        pList->SetTitles(items);
        // Paints the page and its children at once, so that the pixels read below belong to the
        // new list.
        pPage->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pelvar::ProcessPendingEvents();
        // Sixty items need more than one page: the pager shows at the list's foot.
        ASSERT_FALSE(pList->GetPagerRect().IsRectEmpty());
        ASSERT_GT(pList->GetPager().GetPageCount(), 1);
        CResourceManager* pSkin = CResourceManager::getInstance();
        // The splitter line is drawn with its background image, not the page's fill.
        CPageItem* pEntry = pPage->GetRootSet()->FindItem("news_splitter");
        ASSERT_NE(pEntry, nullptr);
        const CRect rcLine = pEntry->GetRect();
        CImage* pBack = pSkin->GetAppImage("news_splitter_bk");
        ASSERT_NE(pBack, nullptr);
        // The sample is taken three pixels in from the line's left end and compared with the
        // image's first column, both at half height.
        EXPECT_EQ(pelvar::GetWindowPixel(pPage->GetSafeHwnd(), rcLine.left + 3,
                                         rcLine.top + rcLine.Height() / 2),
                  pBack->GetPixel(0, pBack->GetHeight() / 2));
        // The pager's strip holds some ink besides its background.
        const CRect rcPager = pList->GetPagerRect();
        const COLORREF clrCorner =
            pelvar::GetWindowPixel(pList->GetSafeHwnd(), rcPager.left + 1, rcPager.top + 1);
        bool bInk = false;
        // No part of it is the magenta of an image or colour the skin never resolved.
        bool bMagenta = false;
        // Every second column but every row is read, which halves the work and still crosses any
        // horizontal stroke at least two pixels wide.
        for (int x = rcPager.left; x < rcPager.right; x += 2)
            for (int y = rcPager.top; y < rcPager.bottom; ++y)
            {
                const COLORREF clr = pelvar::GetWindowPixel(pList->GetSafeHwnd(), x, y);
                bInk = bInk || clr != clrCorner;
                bMagenta = bMagenta || clr == RGB(255, 0, 255);
            }
        EXPECT_TRUE(bInk);
        EXPECT_FALSE(bMagenta) << pszSkin;
        EXPECT_TRUE(pelvar::SaveWindowPng(
            m_goto.GetSafeHwnd(),
            testsupport::ScreenshotPath((std::string("news-page-") + pszSkin + ".png").c_str())));
        // The page is released before the next pass switches skins, so no open page sees its
        // colours and fonts replaced.
        m_pPage.reset();
    }
}

// The strongest contrast of a row's pixels against its ground (text edges blend into it).
double NewsPageRowContrast(CWnd* pWnd, const CRect& rcRow, COLORREF clrGround)
{
    // An empty row leaves the result at 1.0, which fails the 4.5 asked for by the caller.
    double dBest = 1.0;
    for (int y = rcRow.top; y < rcRow.bottom; ++y)
        for (int x = rcRow.left; x < rcRow.right; ++x)
            dBest =
                std::max(dBest, testsupport::ContrastRatio(
                                    pelvar::GetWindowPixel(pWnd->GetSafeHwnd(), x, y), clrGround));
    return dBest;
}

// The selected row of a news list reads on its highlight in every template: the list of the
// news page with its layout's colour keys, and a list with the block's own keys (the side lists
// of the watchlist and quote pages).
TEST_F(NewsPageTest, TheSelectedRowIsReadableInEveryTemplate)
{
    for (const char* pszSkin : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszSkin);
        CPageNews* pPage = OpenNewsPageIn(pszSkin);
        ASSERT_NE(pPage, nullptr);
        CSortArray<news::CNewsTitle> items(0);
        for (int i = 0; i < 8; ++i)
            items.Add(Dated(i, 20261201 + i));
        // A second list made without layout keys and with empty parameters, so it falls back on
        // the block's own colours. It is a child window of the page but is owned here.
        auto side = std::make_unique<CBlockNewsTitle>(pPage, nullptr);
        side->SetParamers({});
        ASSERT_TRUE(side->CreateBlock(pPage, 9001));
        side->SetVisible(TRUE);
        side->SetRect(CRect(600, 300, 1000, 500));
        side->OnSkinChanged();
        for (CBlockNewsTitle* pList : {pPage->GetListBlock(101), side.get()})
        {
            ASSERT_NE(pList, nullptr);
            pList->SetTitles(items);
            pList->SetActiveMark(TRUE);
            // The cursor has to be on row 0, because that is the row measured below.
            ASSERT_EQ(pList->GetCursor(), 0);
            pList->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            pelvar::ProcessPendingEvents();
            const CRect rcRow = pList->GetRowRect(0);
            ASSERT_FALSE(rcRow.IsRectEmpty());
            // The ground is sampled near the row's right edge at half height, a spot that must
            // stay clear of text for the ratio to mean anything.
            const COLORREF clrGround = pelvar::GetWindowPixel(pList->GetSafeHwnd(), rcRow.right - 2,
                                                              rcRow.top + rcRow.Height() / 2);
            EXPECT_GE(NewsPageRowContrast(pList, rcRow, clrGround), 4.5)
                << (pList == side.get() ? "the block's own keys" : "the news page's keys");
        }
        // The side list's window is a child of the page, so window and object both go before the
        // page does.
        side->DestroyWindow();
        side.reset();
        m_pPage.reset();
    }
}

// Whether a microblog view comes to show an address: with a web engine, once its page has
// loaded it; without one, the address it holds.
bool NewsPageWeiboAt(CBlockWeiBo* pView, const std::string& url)
{
    const bool bEngine = CDHtmlDialog::CanStartWebView();
    return pelvar::PumpUntil(
        [&]
        {
            // The view holds its address before anything has loaded, so with an engine the address
            // alone proves nothing until a first document exists. After that first load, the
            // address decides.
            if (bEngine && pView->GetWebCtrl().GetDocumentCount() == 0)
                return false;
            return std::string(pView->GetUrl()) == url;
        },
        20000);
}

TEST_F(NewsPageTest, TheShownMicroblogViewGoesBackToItsStartAnotherKeepsItsPage)
{
    testkit::HttpService service;
    testkit::AddWeiboPages(service);
    ASSERT_TRUE(service.Start());
    const std::string base = service.BaseUrl();
    // Written before the page is opened, so that the views take their start addresses from the
    // local service. The host is stored with a trailing slash, while the expected addresses add
    // their path to the base without one.
    WritePrivateProfileString("Web", "MicroblogHost", (base + "/").c_str(), GetConfigFilePath());
    // The page factory makes "blockweibo" once the web blocks are registered.
    RegisterWebBlocksLibrary();
    // No page is open yet, so replacing the factory leaves no page pointing at the old one.
    m_pFactory = std::make_unique<CXPageFactory>(&m_goto);
    CPageNews* pPage = Open<CPageNews>("page_news");
    ASSERT_NE(pPage, nullptr);

    const struct
    {
        int view;
        const char* block;
        const char* path;
    } views[] = {{1, "blockweibo_jiepan", "/k/%E8%A7%A3%E7%9B%98"},
                 {2, "blockweibo_jigou", "/k/%E6%9C%BA%E6%9E%84%E8%A7%A3%E7%9B%98"},
                 {3, "blockweibo_gaoshou", "/ubpelvar/list/gaoshou"},
                 {4, "blockweibo_marlunetra", "/ubpelvar"}};
    // Each view is hidden yet must already have reached its start page, so loading does not wait
    // for the view to be shown.
    for (const auto& v : views)
    {
        SCOPED_TRACE(v.block);
        EXPECT_EQ(std::string(pPage->GetWeiboStartUrl(v.view)), base + v.path);
        auto* pView = dynamic_cast<CBlockWeiBo*>(pPage->GetBlockByName(v.block));
        ASSERT_NE(pView, nullptr);
        EXPECT_FALSE(pView->IsVisible());
        EXPECT_TRUE(NewsPageWeiboAt(pView, base + v.path));
    }
    // Views are numbered 1 to 4; the numbers just outside that range give an empty address.
    EXPECT_TRUE(pPage->GetWeiboStartUrl(0).IsEmpty());
    EXPECT_TRUE(pPage->GetWeiboStartUrl(5).IsEmpty());

    auto* pFirst = dynamic_cast<CBlockWeiBo*>(pPage->GetBlockByName("blockweibo_jiepan"));
    auto* pSecond = dynamic_cast<CBlockWeiBo*>(pPage->GetBlockByName("blockweibo_jigou"));
    const std::string firstStart = base + views[0].path;
    const std::string secondStart = base + views[1].path;

    // The microblog tab shows the first view in place of the lists and the body.
    pPage->SendMessage(CPageNews::kMsgWeiboTab, 0, 501);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(Shown("blockweibo_jiepan"));
    EXPECT_FALSE(Shown("blocknewscontent"));
    EXPECT_FALSE(Shown("blocknewstitle_yw"));
    EXPECT_EQ(pPage->GetLastWeiboGroup(), 501);

    // The user follows links in both views.
    const std::string firstAway = base + "/ubpelvar/list/first";
    const std::string secondAway = base + "/ubpelvar/list/second";
    pFirst->SetUrl(firstAway.c_str());
    pSecond->SetUrl(secondAway.c_str());
    // Both views must have left their start pages first, or the return checked below could pass
    // without any navigation.
    ASSERT_TRUE(NewsPageWeiboAt(pFirst, firstAway));
    ASSERT_TRUE(NewsPageWeiboAt(pSecond, secondAway));

    // Choosing the view on show again brings it back to its start.
    pPage->SendMessage(CPageNews::kMsgWeiboView, 1, 0);
    EXPECT_TRUE(NewsPageWeiboAt(pFirst, firstStart));

    // Coming from another view leaves the second view's page where it was.
    const int nSecondDocuments = pSecond->GetWebCtrl().GetDocumentCount();
    pPage->SendMessage(CPageNews::kMsgWeiboView, 2, 0);
    // The condition is never true, so this pumps messages for the whole interval and gives an
    // unwanted navigation time to appear before the checks.
    pelvar::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(Shown("blockweibo_jigou"));
    EXPECT_FALSE(Shown("blockweibo_jiepan"));
    EXPECT_EQ(std::string(pSecond->GetUrl()), secondAway);
    EXPECT_EQ(pSecond->GetWebCtrl().GetDocumentCount(), nSecondDocuments);
    EXPECT_EQ(pPage->GetLastWeiboGroup(), 502);
    // And the first, now hidden, stays at its start.
    EXPECT_EQ(std::string(pFirst->GetUrl()), firstStart);

    // Once more on the second: back to its start.
    pPage->SendMessage(CPageNews::kMsgWeiboView, 2, 0);
    EXPECT_TRUE(NewsPageWeiboAt(pSecond, secondStart));

    // Any other view number leaves no group on show.
    pPage->SendMessage(CPageNews::kMsgWeiboView, 9, 0);
    EXPECT_FALSE(Shown("blockweibo_jigou"));
    // A number without a view hides the current one but does not overwrite the remembered group.
    EXPECT_EQ(pPage->GetLastWeiboGroup(), 502);

    // A list tab brings the lists and the body back.
    pPage->SendMessage(CPageNews::kMsgGroup, 0, 101);
    EXPECT_TRUE(Shown("blocknewstitle_yw"));
    EXPECT_TRUE(Shown("blocknewscontent"));
    EXPECT_FALSE(Shown("blockweibo_jiepan"));
    // The page goes before the setting is removed; passing null as the value deletes the key, so
    // later tests do not point at a service that has ended.
    m_pPage.reset();
    WritePrivateProfileString("Web", "MicroblogHost", nullptr, GetConfigFilePath());
}

} // namespace newspagetest
