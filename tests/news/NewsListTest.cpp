// The news list block on its own window: layout of rows and pager, its parameters, the texts of
// its rows, keys, wheel and mouse, the previous/next and read notices, and the big-event list.
#include "core/news/NewsContentCacher.h"
#include "core/news/NewsRecord.h"
#include "core/news/NewsShowData.h"
#include "news/BlockNewsTitle.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "core/base/ShellServices.h"
#include "platform/wqc/Network.h"
#include "testkit/QuoteServer.h"
#include "tests/support/RecordingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace newslisttest
{

// A page that keeps the title of every item a list block opens on it (3025 carries an item
// valid for the call only) and the big events the list tells it of.
class OpenRecordingPage : public CPage
{
public:
    std::vector<CString> opened;
    // The wParam of each notice, which is the sequence number of the event and not its row.
    std::vector<WPARAM> events;
    // Counts notices that a list was clicked, whether or not the click opened an item.
    int activations = 0;

    // The big-event notice arrives through DoMessage, while the two messages below arrive at
    // WindowProc, so both have to be overridden. The rest goes on to CPage.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (nMsg == WM_NEWS_BIGEVENT_SELECTED)
        {
            events.push_back(wParam);
            return 0;
        }
        return CPage::DoMessage(nMsg, wParam, lParam);
    }

protected:
    // Returning 0 here keeps CPage from acting on the pick, so no reader is opened during a test.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NEWS_LIST_PICKED)
        {
            // wParam carries a pointer to the item; the title is copied out before returning.
            opened.push_back(reinterpret_cast<const news::CNewsTitle*>(wParam)->m_strTitle);
            return 0;
        }
        if (message == WM_NEWSTITLE_ACTIVATED)
        {
            ++activations;
            return 0;
        }
        return CPage::WindowProc(message, wParam, lParam);
    }
};

// Sequence and id rise with the index while the default time is the same for all. The block shows
// the highest first, so with Items(12) row 0 is "title 11" and row r is "title (11 - r)".
news::CNewsTitle Item(int nIndex, const char* pszDateTime = "2024-07-30 14:05:00")
{
    news::CNewsTitle item;
    item.m_nType = 801;
    item.m_nNewsId = static_cast<UINT>(1000 + nIndex);
    item.m_nSeq = nIndex + 1;
    item.m_strTitle.Format("title %d", nIndex);
    item.m_strDateTime = pszDateTime;
    return item;
}

// Filled in rising order, the reverse of what the block shows, so tests also depend on the block's
// own sorting.
CSortArray<news::CNewsTitle> Items(int nCount)
{
    CSortArray<news::CNewsTitle> items(0);
    for (int i = 0; i < nCount; ++i)
        items.Add(Item(i));
    return items;
}

// Owns the page and the blocks on it. Tests get blocks from Make and may destroy a block's window
// early, but must leave the object itself to TearDown, which deletes what is in m_blocks.
class NewsListBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // The page is created visible, since a child of a hidden window would not count as visible
        // and could not paint.
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "page", WS_POPUP | WS_VISIBLE, 0, 0, 600, 700,
                                    nullptr, nullptr));
    }
    void TearDown() override
    {
        // Blocks go before the page, as they are its children and hold a pointer to it. The shared
        // content cache is dropped last, so that one test does not hand its contents to the next.
        for (CBlockNewsTitle* pBlock : m_blocks)
        {
            pBlock->DestroyWindow();
            delete pBlock;
        }
        m_page.DestroyWindow();
        news::CNewsContentCacher::DeleteInstance();
    }

    // A list block of the given parameters on the page, its client area width x height.
    template <class Block = CBlockNewsTitle>
    Block* Make(const PageParamMap& params, int nWidth, int nHeight)
    {
        auto* pBlock = new Block(&m_page, nullptr);
        // Registered before anything can fail, so TearDown frees the block in any case.
        m_blocks.push_back(pBlock);
        // The parameters come before the window, so the block is created with its strips and pager
        // already decided; the size comes last and sets the layout.
        pBlock->SetParamers(params);
        EXPECT_TRUE(pBlock->CreateBlock(&m_page, 100 + static_cast<UINT>(m_blocks.size())));
        pBlock->SetVisible(TRUE);
        pBlock->SetRect(CRect(0, 0, nWidth, nHeight));
        return pBlock;
    }

    // Time moves only when a test calls Advance, which makes delays exact. It is declared before
    // m_scoped, which is built from it and must be destroyed first.
    pelvar::ManualClock m_clock{1000000, 1722320000000};
    pelvar::ScopedClock m_scoped{m_clock};
    OpenRecordingPage m_page;
    std::vector<CBlockNewsTitle*> m_blocks;
};

TEST_F(NewsListBlockTest, SpareHeightGoesToTheFirstRows)
{
    // 287 pixels hold 14 rows of 20 with 7 left over. One spare pixel goes to each of the first
    // seven rows, so 7 * 21 + 7 * 20 fills the height with no gap at the bottom.
    CBlockNewsTitle* pBlock = Make({{"show_scroll", "true"}}, 400, 287);
    pBlock->SetTitles(Items(30));
    EXPECT_EQ(pBlock->GetRowsPerPage(), 14);
    EXPECT_EQ(pBlock->GetSpare(), 7);
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ(pBlock->GetRowRect(r).Height(), r < 7 ? 21 : 20) << "row " << r;
    EXPECT_EQ(pBlock->GetRowRect(13).bottom, 287);
    // Row 0 covers y from 0 to 20, so 21 is the first pixel of row 1. Hit testing must use the
    // stretched heights.
    EXPECT_EQ(pBlock->HitTestRow(5, 21), 1);
}

TEST_F(NewsListBlockTest, PagerReachesEveryItem)
{
    // 10 rows a page over the 32-pixel pager strip.
    CBlockNewsTitle* pBlock = Make({{"show_page", "true"}}, 400, 10 * 20 + 32);
    pBlock->SetTitles(Items(84));
    ASSERT_EQ(pBlock->GetRowsPerPage(), 10);
    // 84 items at 10 a page need nine pages, the last with four.
    EXPECT_EQ(pBlock->GetPager().GetPageCount(), 9);
    EXPECT_TRUE(pBlock->GetPager().GetTabs().IsVisible());
    // Twelve steps are more than there are pages; the surplus ones must stay on page index 8 and
    // not run past it.
    for (int i = 0; i < 12; ++i)
        pBlock->OnNextPage();
    EXPECT_EQ(pBlock->GetPageIndex(), 8);
    EXPECT_EQ(pBlock->GetTopRow(), 80);
    // The end row is exclusive and is cut to the count, so the last page covers rows 80 to 83.
    EXPECT_EQ(pBlock->GetEndRow(), 84);

    CBlockNewsTitle* pShort = Make({{"show_page", "true"}}, 400, 10 * 20 + 32);
    // Six items fit on one page, where tabs and buttons would lead nowhere and are hidden.
    pShort->SetTitles(Items(6));
    EXPECT_EQ(pShort->GetPager().GetPageCount(), 1);
    EXPECT_FALSE(pShort->GetPager().GetTabs().IsVisible());
    EXPECT_FALSE(pShort->GetPager().GetPrevButton().IsVisible());
    EXPECT_FALSE(pShort->GetPager().GetNextButton().IsVisible());
}

TEST_F(NewsListBlockTest, ScrollKeysAndWheel)
{
    CBlockNewsTitle* pBlock =
        Make({{"show_scroll", "true"}, {"show_content_style", "popup"}}, 400, 287);
    pBlock->SetTitles(Items(84));
    ASSERT_TRUE(pBlock->IsScrollBarShown());
    EXPECT_EQ(pBlock->GetCount(), 84);
    EXPECT_TRUE(pBlock->HandleKeyDown(VK_END, 1, 0));
    // With 84 rows and 14 in view the highest top row is 84 - 14 = 70, so the page-down that
    // follows has nowhere to go. Both keys still report that they were handled.
    EXPECT_EQ(pBlock->GetTopRow(), 70);
    EXPECT_TRUE(pBlock->HandleKeyDown(VK_NEXT, 1, 0));
    EXPECT_EQ(pBlock->GetTopRow(), 70);
    EXPECT_TRUE(pBlock->HandleKeyDown(VK_HOME, 1, 0));
    EXPECT_EQ(pBlock->GetTopRow(), 0);
    // A wheel notch is 120, so -240 is two notches down and moves two rows. The 480 below is four
    // notches up and stops at row 0.
    EXPECT_TRUE(pBlock->HandleMouseWheel(0, -240, CPoint(0, 0)));
    EXPECT_EQ(pBlock->GetTopRow(), 2);
    EXPECT_EQ(pBlock->GetEndRow(), 16);
    EXPECT_TRUE(pBlock->HandleMouseWheel(0, 480, CPoint(0, 0)));
    EXPECT_EQ(pBlock->GetTopRow(), 0);
    // Popup mode opens nothing on a refresh.
    EXPECT_TRUE(m_page.opened.empty());
}

TEST_F(NewsListBlockTest, Parameters)
{
    struct Case
    {
        const char* name;
        PageParamMap params;
        int lineHeight;
        DWORD goods;
        int popup;
    };
    // Values out of range fall back instead of failing: a line height of 12 becomes 20, and goods
    // 0 counts as no goods. Only the word "popup" switches the popup mode on.
    const Case cases[] = {
        {"defaults", {}, 20, CBlockNewsTitle::kNoGoods, 0},
        {"low line height", {{"line_height", "12"}}, 20, CBlockNewsTitle::kNoGoods, 0},
        {"line height", {{"line_height", "26"}}, 26, CBlockNewsTitle::kNoGoods, 0},
        {"goods", {{"goodsid", "600000"}}, 20, 600000, 0},
        {"goods 0", {{"goodsid", "0"}}, 20, CBlockNewsTitle::kNoGoods, 0},
        {"popup", {{"show_content_style", "popup"}}, 20, CBlockNewsTitle::kNoGoods, 1},
        {"other style", {{"show_content_style", "page"}}, 20, CBlockNewsTitle::kNoGoods, 0},
    };
    for (const Case& c : cases)
    {
        // No window is created, so reading the parameters must not rely on one.
        CBlockNewsTitle block;
        // A copy, because the table is const and the news type is added to each case.
        PageParamMap params = c.params;
        params["news_type"] = "801";
        block.SetParamers(params);
        EXPECT_EQ(block.GetLineHeight(), c.lineHeight) << c.name;
        EXPECT_EQ(block.m_dwGoodsID, c.goods) << c.name;
        EXPECT_EQ(block.IsPopupMode(), c.popup) << c.name;
        EXPECT_EQ(block.GetNewsType(), 801) << c.name;
        EXPECT_NE(block.GetProvider(), nullptr) << c.name;
        // The goods it holds is no change.
        EXPECT_EQ(block.SetGoods(c.goods), 0) << c.name;
    }
}

TEST_F(NewsListBlockTest, ListIsCutAndFilteredByDate)
{
    CBlockNewsTitle* pBlock = Make({{"show_scroll", "true"}}, 400, 287);
    pBlock->SetTitles(Items(100));
    // The surplus of the 100 items is dropped when the list is taken, before any scrolling.
    EXPECT_EQ(pBlock->GetCount(), CBlockNewsTitle::kItemLimit);

    CBlockNewsTitle* pFiltered =
        Make({{"show_scroll", "true"}, {"filter_byDateTime", "true"}}, 400, 287);
    CSortArray<news::CNewsTitle> items(0);
    // Two items lie just outside the day, a minute before it begins and a minute after it ends,
    // and one lies exactly at midnight. The range counts whole days with both ends included.
    items.Add(Item(0, "2024-07-29 23:59:00"));
    items.Add(Item(1, "2024-07-30 00:00:00"));
    items.Add(Item(2, "2024-07-30 18:00:00"));
    items.Add(Item(3, "2024-07-31 00:01:00"));
    // No range yet: nothing shows.
    pFiltered->SetTitles(items);
    EXPECT_EQ(pFiltered->GetCount(), 0);
    // The range alone is not applied until RefreshList rebuilds the rows. The titles set earlier
    // were hidden and not lost, so they need not be set again.
    pFiltered->SetFilterRange(20240730, 20240730);
    pFiltered->RefreshList();
    ASSERT_EQ(pFiltered->GetCount(), 2);
    // The later time comes first, the reverse of the order in which the items were added.
    EXPECT_EQ(pFiltered->GetShownList()[0].m_strTitle, CString("title 2"));
    EXPECT_EQ(pFiltered->GetShownList()[1].m_strTitle, CString("title 1"));
}

TEST_F(NewsListBlockTest, TheStripOfTheScanKindShowsAboveTheRowsAndDrivesTheList)
{
    struct Case
    {
        const char* kind;
        int height; // of the strip shown; 0 for none
    };
    const Case cases[] = {{"0", 0}, {"1", 70}, {"2", 48}, {"3", 48}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CBlockNewsTitle* pBlock = Make(
            {{"show_scroll", "true"}, {"news_type", "801"}, {"scanwnd_style", c.kind}}, 400, 287);
        // The order matters: strip i belongs to kind i + 1, and kind 0 has none.
        CWnd* const strips[] = {&pBlock->GetScanWnd(), &pBlock->GetScanWndZX(),
                                &pBlock->GetScanWndGG()};
        const int nKind = atoi(c.kind);
        for (int i = 0; i < 3; ++i)
        {
            // All three strip windows exist whatever the kind; the kind decides only which of them
            // is visible.
            ASSERT_TRUE(::IsWindow(strips[i]->GetSafeHwnd())) << i;
            EXPECT_EQ(strips[i]->IsWindowVisible() != FALSE, i + 1 == nKind) << i;
        }
        if (nKind == 0)
        {
            EXPECT_TRUE(pBlock->GetScanRect().IsRectEmpty());
            continue;
        }
        CRect rcStrip;
        strips[nKind - 1]->GetWindowRect(&rcStrip);
        // GetWindowRect gives screen coordinates, while the block's rectangles are in its own
        // client area.
        pBlock->ScreenToClient(&rcStrip);
        EXPECT_EQ(rcStrip, pBlock->GetScanRect());
        EXPECT_EQ(rcStrip.Height(), c.height);
        // The strip is set in by 2 pixels on both sides of the list.
        EXPECT_EQ(rcStrip.left, 2);
        EXPECT_EQ(rcStrip.right, pBlock->GetListRect().right - 2);
        // The rows begin under the strip.
        EXPECT_EQ(pBlock->GetListRect().top, rcStrip.bottom);
    }
}

TEST_F(NewsListBlockTest, TheSearchStripFiltersByItsRangeAndTheWatchlistStripSwitchesType)
{
    // Date filtering is on but no range is set, so the list stays empty until the strip's search
    // supplies one.
    CBlockNewsTitle* pBlock = Make({{"show_scroll", "true"},
                                    {"news_type", "801"},
                                    {"filter_byDateTime", "true"},
                                    {"scanwnd_style", "1"}},
                                   400, 287);
    CSortArray<news::CNewsTitle> items(0);
    items.Add(Item(0, "2023-06-01 10:00:00"));
    items.Add(Item(1, "2024-07-30 09:00:00"));
    pBlock->SetTitles(items);
    EXPECT_EQ(pBlock->GetCount(), 0);
    // The strip's search: the year up to today.
    pBlock->GetScanWnd().OnSearch();
    // The strip's notice reaches the block through the message queue, so nothing has changed until
    // the queue is run.
    pelvar::ProcessPendingEvents();
    int nBegin = 0;
    int nEnd = 0;
    pBlock->GetScanWnd().GetDateRange(nBegin, nEnd);
    // Both ends are dates written as one number, year first, so they can be compared directly. The
    // range leaves out the item of June 2023.
    ASSERT_GT(nEnd, nBegin);
    ASSERT_EQ(pBlock->GetCount(), 1);
    EXPECT_EQ(pBlock->GetShownList()[0].m_strTitle, CString("title 1"));
    // A type switch of another kind's strip changes nothing here.
    pBlock->SendMessage(WM_NEWS_SCAN_TYPE, 2, 0);
    EXPECT_EQ(pBlock->GetNewsType(), 801);

    CBlockNewsTitle* pWatch =
        Make({{"show_scroll", "true"}, {"news_type", "707"}, {"scanwnd_style", "2"}}, 400, 287);
    // In this strip entry 2 stands for type 710 and entry 1 for 707. The block must take over the
    // type, not the entry number.
    pWatch->GetScanWndZX().SelectType(2);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pWatch->GetNewsType(), 710);
    pWatch->GetScanWndZX().SelectType(1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pWatch->GetNewsType(), 707);
    // The search message means nothing to a list without the search strip.
    pWatch->SendMessage(WM_NEWS_SCAN_SEARCH, 0, 0);
    EXPECT_EQ(pWatch->GetCount(), 0);
}

TEST_F(NewsListBlockTest, EmptyListSaysSo)
{
    CBlockNewsTitle* pBlock = Make({{"show_scroll", "true"}}, 400, 287);
    pelvar::StartDrawRecording(pBlock->GetSafeHwnd());
    // An empty list counts as an answer: it ends the loading state and puts the notice in place of
    // the rows.
    pBlock->SetTitles(CSortArray<news::CNewsTitle>(0));
    // Forces the paint now. Without it the recording would be taken before the text is drawn.
    pBlock->RedrawWindow();
    const std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(pBlock->GetSafeHwnd());
    pelvar::StopDrawRecording(pBlock->GetSafeHwnd());
    bool bEmptyText = false;
    for (const pelvar::DrawCall& call : calls)
        bEmptyText = bEmptyText || call.text == "无相关资讯";
    EXPECT_TRUE(bEmptyText);
    EXPECT_EQ(pBlock->IsLoading(), 0);
}

TEST_F(NewsListBlockTest, RowTexts)
{
    // The last argument is the current year. A date in that year drops it, while another year
    // stays as two digits, and the flag decides whether the time follows.
    EXPECT_EQ(CBlockNewsTitle::DateText("2024-07-30 14:05:00", true, 2024), CString("07-30 14:05"));
    EXPECT_EQ(CBlockNewsTitle::DateText("2024-07-30 14:05:00", false, 2024), CString("07-30"));
    EXPECT_EQ(CBlockNewsTitle::DateText("2013-07-30 14:05:00", true, 2024),
              CString("13-07-30 14:05"));

    struct Case
    {
        int type;
        const char* goodsName;
        const char* title;
        const char* extra;
        const char* want;
    };
    // Types 707 and 710 put the goods name in brackets, trim the title and drop a leading "name："
    // so that the name does not stand twice. Without a name the title is left as it is. The other
    // types get a dot and, if there is one, the extra text before the title.
    const Case cases[] = {
        {707, "浦发银行", " 业绩快报 ", "", "[浦发银行] 业绩快报"},
        {710, "浦发银行", "浦发银行：董事会公告", "", "[浦发银行] 董事会公告"},
        {710, "", "浦发银行：董事会公告", "", "浦发银行：董事会公告"},
        {801, "", "大盘收红", "早盘", "·早盘：大盘收红"},
        {102, "", "年度报告", "", "·年度报告"},
    };
    for (const Case& c : cases)
    {
        news::CNewsTitle item;
        item.m_strGoodsName = c.goodsName;
        item.m_strTitle = c.title;
        item.m_strExtra = c.extra;
        EXPECT_EQ(CBlockNewsTitle::TitleText(item, c.type), CString(c.want)) << c.type;
    }
}

TEST_F(NewsListBlockTest, PageModeOpensTheCursorRow)
{
    CBlockNewsTitle* pBlock = Make({{"show_page", "true"}}, 400, 10 * 20 + 32);
    news::CNewsTitle marked = Item(9);
    // Marked before the titles are set, since the list takes over the marks at that moment. Item 9
    // of 12 lands on row 11 - 9 = 2.
    news::CNewsRecord::GetInstance().MarkRead(marked);
    pBlock->SetTitles(Items(12));
    // The list reads the marks of the store.
    EXPECT_EQ(pBlock->GetShownList()[2].m_bRead, 1);
    EXPECT_EQ(pBlock->GetShownList()[3].m_bRead, 0);
    // In page mode setting the titles opens the cursor's row at once, which is row 0 with the
    // newest item.
    ASSERT_EQ(m_page.opened.size(), 1u);
    EXPECT_EQ(m_page.opened.back(), CString("title 11"));

    // Next on the last row keeps it and opens it again.
    pBlock->GetPager();
    // Eleven steps lead from row 0 to row 11, the last one. Each message names the item it starts
    // from, and lParam 1 asks for the next.
    for (int i = 0; i < 11; ++i)
    {
        // The item has to come from this function, as the block accepts only registered pointers.
        // The test does not delete it after sending.
        news::CNewsTitle* pItem = news::NewNewsTitleInQueue();
        *pItem = pBlock->GetShownList()[pBlock->GetCursor()];
        EXPECT_EQ(pBlock->SendMessage(WM_NEWS_PREV_NEXT, reinterpret_cast<WPARAM>(pItem), 1), 0);
    }
    EXPECT_EQ(pBlock->GetCursor(), 11);
    // Row 11 lies on the second page of ten, so the page has to follow the cursor.
    EXPECT_EQ(pBlock->GetPageIndex(), 1);
    news::CNewsTitle* pLast = news::NewNewsTitleInQueue();
    *pLast = pBlock->GetShownList()[11];
    const size_t nBefore = m_page.opened.size();
    EXPECT_EQ(pBlock->SendMessage(WM_NEWS_PREV_NEXT, reinterpret_cast<WPARAM>(pLast), 1), 0);
    EXPECT_EQ(pBlock->GetCursor(), 11);
    ASSERT_EQ(m_page.opened.size(), nBefore + 1);
    EXPECT_EQ(m_page.opened.back(), CString("title 0"));

    // Items nobody registered are refused.
    news::CNewsTitle stray = Item(3);
    EXPECT_EQ(pBlock->SendMessage(WM_NEWS_PREV_NEXT, reinterpret_cast<WPARAM>(&stray), 1), -1);
    EXPECT_EQ(pBlock->SendMessage(WM_NEWS_ITEM_READ, reinterpret_cast<WPARAM>(&stray), 0), -1);

    // A read notice marks the row.
    news::CNewsTitle* pRead = news::NewNewsTitleInQueue();
    *pRead = pBlock->GetShownList()[4];
    // The notice carries a copy of the row's item, so the row is found by what identifies the item
    // and not by its address.
    EXPECT_EQ(pBlock->SendMessage(WM_NEWS_ITEM_READ, reinterpret_cast<WPARAM>(pRead), 0), 0);
    EXPECT_EQ(pBlock->GetShownList()[4].m_bRead, 1);
    EXPECT_EQ(pBlock->GetShownList()[3].m_bRead, 0);
}

// Each arrow moves the cursor at once but only starts the delay for opening again, so holding a
// key does not load each row passed.
TEST_F(NewsListBlockTest, ArrowsOpenOnlyTheLastRowReached)
{
    CBlockNewsTitle* pBlock = Make({{"show_page", "true"}}, 400, 10 * 20 + 32);
    pBlock->SetTitles(Items(20));
    // Setting the titles has already opened row 0, which must not be counted here.
    m_page.opened.clear();
    pBlock->HandleKeyDown(VK_DOWN, 1, 0);
    m_clock.Advance(50);
    pelvar::ProcessPendingEvents();
    pBlock->HandleKeyDown(VK_DOWN, 1, 0);
    // This makes 100 ms since the first press but only 50 since the second. A delay that was not
    // started again would have opened a row by now.
    m_clock.Advance(50);
    pelvar::ProcessPendingEvents();
    pBlock->HandleKeyDown(VK_DOWN, 1, 0);
    EXPECT_TRUE(m_page.opened.empty());
    m_clock.Advance(100);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_page.opened.size(), 1u);
    // Three steps down from row 0.
    EXPECT_EQ(m_page.opened[0], pBlock->GetShownList()[3].m_strTitle);
}

TEST_F(NewsListBlockTest, PressAndReleaseOnOneRowOpensIt)
{
    CBlockNewsTitle* pBlock = Make({{"show_scroll", "true"}}, 400, 287);
    pBlock->SetTitles(Items(20));
    m_page.opened.clear();
    // The first seven rows are 21 pixels high here, so y = 30 is on row 1 and y = 70 on row 3. A
    // press and release on different rows opens nothing but still tells the page that the list was
    // activated.
    pBlock->LButtonDown(0, CPoint(20, 30));
    pBlock->LButtonUp(0, CPoint(20, 70));
    EXPECT_TRUE(m_page.opened.empty());
    EXPECT_EQ(m_page.activations, 1);
    pBlock->LButtonDown(0, CPoint(20, 70));
    pBlock->LButtonUp(0, CPoint(20, 72));
    ASSERT_EQ(m_page.opened.size(), 1u);
    EXPECT_EQ(pBlock->GetCursor(), 3);
    EXPECT_EQ(m_page.activations, 2);
}

// A chart page sets its goods on every block, the hidden tabs' lists among them; the K-line then
// shows the announcements tab. Its list asks when it shows, not only at the next goods.
TEST_F(NewsListBlockTest, AListHiddenWhenItsGoodsCameAsksWhenItShows)
{
    // A data server that takes the list requests and keeps them unanswered.
    testkit::QuoteServer server;
    // The empty handler accepts the request without an answer, so the block stays in its loading
    // state and the requests can be counted.
    server.Handle(25201, [](testkit::QuoteSession&, const testkit::QuotePacket&) {});
    ASSERT_TRUE(server.Start());
    // The slot is shared by the whole program, so the test must release the connection it puts
    // there before it ends.
    INetwork** ppNetwork = GetDSNetworkSlot();
    *ppNetwork = INetwork::CreateNetwork(1);
    ASSERT_NE(*ppNetwork, nullptr);
    (*ppNetwork)->Connect("127.0.0.1", server.Port(), 0);
    // The connection is completed by messages, so the queue has to run while waiting.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return (*ppNetwork)->GetState() == WQC_STATE_CONNECTED; }));
    // Counts over everything received so far, so the result never goes down and a request sent
    // twice shows as 2.
    auto asked = [&]
    {
        int n = 0;
        for (const testkit::QuotePacket& packet : server.Received())
            n += packet.packetId == 25201;
        return n;
    };

    auto* pBlock = Make({{"news_type", "102"}}, 300, 400);
    pBlock->SetVisible(FALSE);
    // The goods are remembered while the block is hidden, but the request is put off until it
    // shows.
    pBlock->SetGoods(600000);
    // The condition is never met, so this simply keeps the queue running for the given time and
    // lets a wrong request arrive before the count.
    pelvar::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(asked(), 0) << "hidden: nothing asked";

    pBlock->SetVisible(TRUE);
    EXPECT_TRUE(pelvar::PumpUntil([&] { return asked() == 1; })) << "shown: the skipped request";
    EXPECT_EQ(pBlock->IsLoading(), 1);

    // Shown again after it asked: nothing more.
    pBlock->SetVisible(FALSE);
    // Showing the block asks only if a request was skipped; the one already sent is still waiting
    // for its answer.
    pBlock->SetVisible(TRUE);
    pelvar::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(asked(), 1);

    // The block goes first, then the connection, then the server, so nothing is left using what is
    // taken down.
    pBlock->DestroyWindow();
    INetwork::ReleaseNetwork(ppNetwork);
    server.Stop();
}

// Announcements of an index: the list says it has none at once and asks nothing; a stock's asks.
TEST_F(NewsListBlockTest, AnIndexsAnnouncementListIsEmptyAtOnceAndAsksNothing)
{
    testkit::QuoteServer server;
    server.Handle(25201, [](testkit::QuoteSession&, const testkit::QuotePacket&) {});
    ASSERT_TRUE(server.Start());
    INetwork** ppNetwork = GetDSNetworkSlot();
    *ppNetwork = INetwork::CreateNetwork(1);
    ASSERT_NE(*ppNetwork, nullptr);
    (*ppNetwork)->Connect("127.0.0.1", server.Port(), 0);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return (*ppNetwork)->GetState() == WQC_STATE_CONNECTED; }));
    auto asked = [&]
    {
        int n = 0;
        for (const testkit::QuotePacket& packet : server.Received())
            n += packet.packetId == 25201;
        return n;
    };
    struct Case
    {
        DWORD goods;
        bool index;
    } cases[] = {{1, true},       {999, true},     {1000, false},    {1389999, false},
                 {1390000, true}, {1399999, true}, {1400000, false}, {5499999, false},
                 {5500000, true}, {5500999, true}, {5501000, false}, {600000, false}};
    // The server's count runs on over all cases, so the expected number is carried along and not
    // reset.
    int nAsked = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.goods);
        auto* pBlock = Make({{"news_type", "102"}}, 300, 400);
        pBlock->SetGoods(c.goods);
        // Read before the queue has run: an index is settled inside SetGoods itself, with no wait
        // for an answer.
        EXPECT_EQ(pBlock->IsLoading(), c.index ? 0 : 1);
        pelvar::StartDrawRecording(pBlock->GetSafeHwnd());
        pBlock->RedrawWindow();
        const std::vector<pelvar::DrawCall> calls =
            pelvar::TakeDrawRecording(pBlock->GetSafeHwnd());
        pelvar::StopDrawRecording(pBlock->GetSafeHwnd());
        const std::string expected = c.index ? "无相关资讯" : "正在检索资讯 ...";
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                                [&](const pelvar::DrawCall& call)
                                { return call.text == expected; }));
        if (!c.index)
            EXPECT_TRUE(pelvar::PumpUntil([&] { return asked() == nAsked + 1; }));
        nAsked += c.index ? 0 : 1;
        // Exact after each case, so a request sent for an index also upsets the counts of the
        // cases behind it.
        EXPECT_EQ(asked(), nAsked);
        // Ends this block's part before the next case; the object stays in m_blocks for TearDown.
        pBlock->DestroyWindow();
    }
    INetwork::ReleaseNetwork(ppNetwork);
    server.Stop();
}

TEST_F(NewsListBlockTest, BigEventsFollowTheChart)
{
    auto* pBlock = Make<CBlockBigEventNews>(
        {{"show_scroll", "true"}, {"show_content_style", "popup"}}, 400, 287);
    EXPECT_EQ(CBlockBigEventNews().GetHeadTitle(), CString("重大事项"));
    pBlock->SetGoods(600000);
    EXPECT_EQ(pBlock->IsLoading(), 1);
    pBlock->SetTitles(Items(40));
    ASSERT_EQ(pBlock->GetCount(), 40);
    // The list is newest first: sequence 40 is row 0.
    CBlockWnd* pOther = reinterpret_cast<CBlockWnd*>(&m_page);
    // The message carries a sequence number and its sender, here one that is not the block. With
    // 40 items, sequence s is on row 40 - s, so 5 selects row 35.
    pBlock->DoMessage(WM_NEWS_BIGEVENT_SELECTED, 5, reinterpret_cast<LPARAM>(pOther));
    EXPECT_EQ(pBlock->GetCursor(), 35);
    EXPECT_LE(pBlock->GetTopRow(), 35);
    EXPECT_GT(pBlock->GetEndRow(), 35);
    pBlock->DoMessage(WM_NEWS_BIGEVENT_SELECTED, 38, reinterpret_cast<LPARAM>(pOther));
    EXPECT_EQ(pBlock->GetCursor(), 2);
    // Row 2 lay above the rows in view, so the list scrolls back just far enough to make it the
    // top row.
    EXPECT_EQ(pBlock->GetTopRow(), 2);
    // Unknown numbers and the block's own message change nothing.
    pBlock->DoMessage(WM_NEWS_BIGEVENT_SELECTED, 999, reinterpret_cast<LPARAM>(pOther));
    // Sequence 10 would be row 30, so only the check of the sender keeps the cursor still. The
    // cast to the base class gives the same pointer the block compares with. Without that check
    // its own notices would come back to it.
    pBlock->DoMessage(WM_NEWS_BIGEVENT_SELECTED, 10,
                      reinterpret_cast<LPARAM>(static_cast<CBlockWnd*>(pBlock)));
    EXPECT_EQ(pBlock->GetCursor(), 2);

    m_page.events.clear();
    // The left and right keys are reported as not handled, so they remain free for others, and the
    // cursor stays.
    EXPECT_FALSE(pBlock->HandleKeyDown(VK_LEFT, 1, 0));
    EXPECT_FALSE(pBlock->HandleKeyDown(VK_RIGHT, 1, 0));
    EXPECT_EQ(pBlock->GetCursor(), 2);
    EXPECT_TRUE(pBlock->HandleKeyDown(VK_DOWN, 1, 0));
    EXPECT_EQ(pBlock->GetCursor(), 3);
    ASSERT_EQ(m_page.events.size(), 1u);
    // Row 3 holds sequence 40 - 3 = 37. The notice is sent at once, without the delay that opening
    // a row has.
    EXPECT_EQ(m_page.events[0], 37u);
    // A click selects the event on the chart without a reader.
    pBlock->LButtonDown(0, CPoint(20, 10));
    // Both points lie in the first row in view, so the cursor lands on the top row whatever the
    // scroll position.
    pBlock->LButtonUp(0, CPoint(20, 12));
    EXPECT_EQ(pBlock->GetCursor(), pBlock->GetTopRow());
    EXPECT_EQ(m_page.events.size(), 2u);
    EXPECT_TRUE(m_page.opened.empty());
}

} // namespace newslisttest
