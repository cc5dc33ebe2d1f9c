// The company information (F10) pages: the stripping of the provider's advertising and the
// splitting into lines, the text block's paging, the tab strip's sections against the test
// server, the page's goods list, messages and local functions, and the stand-in chart page's
// way in. Screenshots of the page in each skin template.
#include "core/base/AppPath.h"
#include "core/text/CodePage.h"
#include "core/groups/GroupFile.h"
#include "core/news/NewsContent.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/f10/BlockF10.h"
#include "quotes/f10/BlockF10Tab.h"
#include "quotes/grid/GridSeams.h"
#include "quotes/f10/NewsBoilerplate.h"
#include "quotes/f10/PageF10.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"
#include "tests/quotes/panels/PanelTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/core/RequestTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace f10test
{

// Day handed to the test market of both fixtures, as a decimal number of year, month and day.
// Item() spells the same day out as text.
constexpr DWORD kDate = 20261216;

// Copies the lines into standard strings so that a test can compare a whole list with one
// EXPECT_EQ and see every line when it fails.
std::vector<std::string> Lines(const CStringArray& ar)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < ar.GetSize(); ++i)
        out.emplace_back(ar[i].GetString());
    return out;
}

// Runs the stripping at a width of 72 bytes and returns the lines; the longest line goes to
// pLongest when a caller asks for it. The size is passed explicitly, so a body with a zero byte
// inside reaches the function whole.
std::vector<std::string> Strip(const std::string& body, CString* pLongest = nullptr)
{
    CStringArray ar;
    const CString strLongest =
        StripNewsBoilerplate(body.data(), static_cast<int>(body.size()), 72, ar);
    if (pLongest)
        *pLongest = strLongest;
    return Lines(ar);
}

// ---------------------------------------------------------------------------------------------
// Stripping and splitting

TEST(F10StripTest, TheProvidersAdvertisingGoesAndTheDashLinesStay)
{
    int nCount = 0;
    const NewsBoilerplateMarker* pMarkers = GetNewsBoilerplateMarkers(nCount);
    // An assertion, not an expectation: entries 0 to 2 are read straight after it, and a shorter
    // table would be read past its end.
    ASSERT_EQ(nCount, 3);
    const std::string banner = pMarkers[0].pszStart, dashes = pMarkers[0].pszEnd;
    EXPECT_EQ(banner.rfind("★★★", 0), 0u);
    EXPECT_EQ(banner.substr(banner.size() - std::string("★★★").size()), "★★★");
    const std::string monthly = pMarkers[1].pszStart, subscribe = pMarkers[2].pszStart;
    EXPECT_EQ(monthly, "手机短信包月订制服务");
    EXPECT_EQ(subscribe.rfind("手机短信订阅分享", 0), 0u);
    EXPECT_NE(subscribe.find("专家最新的研究成果。订阅方式："), std::string::npos);
    EXPECT_STREQ(pMarkers[2].pszEnd, "");

    // The text is built from the table's own markers. The banner and the monthly offer each vanish
    // up to the next dash line, which stays, so two dash lines are expected. The subscription
    // marker takes everything after it, the separate line on charges included.
    const std::string body = "【公司概况】\r\n" + banner + "\r\n发送代码订阅公告提醒。\r\n" +
                             dashes + "\r\n公司主营业务稳步发展。\r\n" + monthly +
                             "：每日简报。\r\n" + dashes + "\r\n研发投入逐年提高。\r\n" +
                             subscribe + "发送订阅至服务号。\r\n资费说明。\r\n";
    EXPECT_EQ(Strip(body),
              (std::vector<std::string>{"【公司概况】", dashes, "公司主营业务稳步发展。", dashes,
                                        "研发投入逐年提高。"}));
}

// Pins the line breaking byte by byte. Lengths count bytes, and a Chinese character or mark takes
// two of them.
TEST(F10StripTest, SplittingTable)
{
    int nCount = 0;
    const NewsBoilerplateMarker* pMarkers = GetNewsBoilerplateMarkers(nCount);
    const std::string banner = pMarkers[0].pszStart;
    // Exactly the width Strip() passes, so whatever follows these 72 letters shows how a line that
    // has reached the width is closed.
    const std::string a72(72, 'a');
    struct Case
    {
        const char* what;
        std::string body;
        std::vector<std::string> lines;
        // Byte length of the longest line, which the function returns as a string of its own
        // beside the array.
        size_t longest;
    };
    // A line closes once it is longer than 72 bytes. 80 letters therefore give 73 and 7, and a
    // character begun at byte 73 ends the line at 74. One closing mark may still join a full line:
    // 72 + 2 + 2 = 76. A second mark moves down. A tab counts as its four blanks, so "a", tab, "b"
    // is 6 long. The zero byte case needs its explicit length of 5, as the literal would otherwise
    // stop at the zero.
    const std::vector<Case> cases = {
        {"a start marker without its end cuts there",
         "甲\r\n" + banner + "\r\n乙\r\n丙",
         {"甲"},
         2},
        {"80 ASCII bytes give 73 and 7",
         std::string(80, 'x'),
         {std::string(73, 'x'), std::string(7, 'x')},
         73},
        {"a two-byte character at byte 73 stays whole", a72 + "中bc", {a72 + "中", "bc"}, 74},
        {"a two-byte character at byte 74 starts the next line",
         a72 + "b中",
         {a72 + "b", "中"},
         73},
        {"a closing mark stays with the full line", a72 + "中。后", {a72 + "中。", "后"}, 76},
        {"and so does a percent sign",
         std::string(73, '1') + "%\r\n",
         {std::string(73, '1') + "%"},
         74},
        {"one mark only: the second starts the next line",
         std::string(73, 'z') + "。。",
         {std::string(73, 'z') + "。", "。"},
         75},
        {"CR LF CR LF gives no empty line", "一\r\n\r\n二\n\r三", {"一", "二", "三"}, 2},
        {"a tab gives four blanks", "a\tb", {"a    b"}, 6},
        {"a line ending at the width needs no empty line",
         std::string(73, 'y') + "\r\nz",
         {std::string(73, 'y'), "z"},
         73},
        {"leading breaks give no empty line", "\r\n\r\n正文", {"正文"}, 4},
        {"the text ends at a zero byte", std::string("前\0后", 5), {"前"}, 2},
        {"an empty body", "", {}, 0},
    };
    for (const Case& c : cases)
    {
        // Names the failing row, since all rows share the two expectations below.
        SCOPED_TRACE(c.what);
        CString strLongest;
        EXPECT_EQ(Strip(c.body, &strLongest), c.lines);
        EXPECT_EQ(static_cast<size_t>(strLongest.GetLength()), c.longest);
    }
}

TEST(F10StripTest, AMarkerIsFoundOnlyOnCharacterBoundaries)
{
    // "手机短信包月订制服务" whose first byte would be the trail byte of the character before it
    // is no marker: shifted by one byte it is other characters.
    const std::string marker = "手机短信包月订制服务";
    // B0 is a lead byte and pairs with the marker's first byte, so every later pair is shifted by
    // one. The body is 1 + 20 + 2 = 23 bytes, far below the width, and must come back untouched as
    // a single line.
    const std::string body = std::string("\xB0") + marker + "尾";
    std::vector<std::string> lines = Strip(body);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], body);
}

// ---------------------------------------------------------------------------------------------
// Blocks

// A page window that takes the sections a tab strip posts and deletes them, as the F10 page
// does.
class SectionPage : public CPage
{
public:
    // Copies in order of arrival, so an index tells which post came first and the size tells how
    // many came.
    std::vector<news::CNewsTitle> sections;

protected:
    // The message carries a heap object in wParam that belongs to the receiver. It is copied first
    // and then deleted; a null pointer is let through, as deleting it does nothing. Without the
    // delete each chosen section would leak.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_F10_SECTION_CHOSEN)
        {
            auto* pTitle = reinterpret_cast<news::CNewsTitle*>(wParam);
            if (pTitle)
                sections.push_back(*pTitle);
            delete pTitle;
            return 0;
        }
        return CPage::WindowProc(message, wParam, lParam);
    }
};

// Fixture for the two blocks on their own. The text block sits on the base fixture's page, while
// the tab strip sits on m_sectionPage, so the sections it posts are collected there and never
// reach a text block. Tests that need the server call Connect() themselves; the others work from
// the cache.
class F10BlockTest : public paneltest::PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        wqc::EnsureEventLoop();
        ASSERT_TRUE(m_sectionPage.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 900, 700,
                                           m_host.GetSafeHwnd(), nullptr));
    }
    void TearDown() override
    {
        pelvar::ProcessPendingEvents(); // the sections still posted reach the page
        // The blocks go before the window of the page they were made for, and the network is
        // released before the server it is connected to stops.
        m_pText.reset();
        m_pTabs.reset();
        m_sectionPage.DestroyWindow();
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        PanelFixture::TearDown();
    }
    // The server has to be started first, because the connection needs its port. The result is
    // returned so that the test can assert on it and stop early.
    bool Connect()
    {
        if (!m_server.Start())
            return false;
        return requesttest::ConnectDSNetwork(m_server.Port());
    }
    // The text block with room for 20 lines a page.
    CBlockF10* MakeText(DWORD dwGoodsID)
    {
        m_pText.reset(new CBlockF10(&m_page, nullptr));
        // The block is made before it is placed because its height is worked out from its own line
        // height: 21 lines and 16 pixels leave room for a page of 20.
        const int lh = m_pText->GetLineHeight();
        Place(m_pText.get(), CRect(0, 0, 800, 21 * lh + 16));
        pelvar::StartDrawRecording(m_pText->GetSafeHwnd());
        m_pText->SetGoods(dwGoodsID);
        return m_pText.get();
    }
    CBlockF10Tab* MakeTabs()
    {
        // The context is set before the block is created. The events are run at the end so that
        // whatever creation and sizing queued is dealt with before a test starts counting posts.
        m_pTabs.reset(new CBlockF10Tab(&m_sectionPage, nullptr));
        m_pTabs->m_pContext = &m_context;
        EXPECT_TRUE(m_pTabs->CreateBlock(&m_sectionPage, 1001));
        m_pTabs->SetRect(CRect(0, 0, 900, 40));
        m_pTabs->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        return m_pTabs.get();
    }
    // Builds a list entry that has a title, a body position and a length, the things the tab
    // strip's placeholder lacks. Callers that cache a body pass its size in bytes as nLength, so
    // entry and file agree.
    static news::CNewsTitle Item(DWORD dwGoodsID, const std::string& title, int nLength)
    {
        news::CNewsTitle item;
        item.m_nType = 100;
        item.m_nOwnerId = static_cast<int>(dwGoodsID);
        item.m_nBodyPos = 1000;
        item.m_nBodyLen = nLength;
        item.m_strTitle = title;
        item.m_strDateTime = "2026-12-16 09:00:00";
        return item;
    }
    // Leaves a body in the cache, as an earlier fetch would have.
    void Cache(news::CNewsTitle item, const std::string& body)
    {
        // The folder "100" is the type that Item() sets, and the file is named by the entry's key.
        // An entry of another type or key would not find this body.
        testsupport::WriteFileBytes(m_dir.path() / "NewsContentCache" / "100" /
                                        (std::string(item.GetKey()) + ".dat"),
                                    body);
    }
    // First A share in the market's order with exactly that many sections, or 0 when there is
    // none. Callers assert on the 0 before using the id.
    DWORD AShareWith(size_t nSections) const
    {
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare && m_news.Sections(g.id).size() == nSections)
                return g.id;
        return 0;
    }

    // The order of these members matters: the news service is constructed from the server and the
    // market, so both must be declared above it. They are also destroyed after it.
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::NewsService m_news{m_server, m_market};
    SectionPage m_sectionPage;
    std::unique_ptr<CBlockF10> m_pText;
    std::unique_ptr<CBlockF10Tab> m_pTabs;
};

TEST_F(F10BlockTest, FortyFiveLinesPageByKeysAndWheel)
{
    std::string body;
    for (int i = 1; i <= 45; ++i)
        body += "第" + std::to_string(i) + "行 公司经营情况。\r\n";
    const news::CNewsTitle item = Item(600000, "公司概况", static_cast<int>(body.size()));
    Cache(item, body);
    CBlockF10* pText = MakeText(600000);
    ASSERT_EQ(pText->GetLinesPerPage(), 20);
    pText->SetNewsTitle(item);
    // A cached body is shown without a request.
    EXPECT_EQ(pText->GetLines().GetSize(), 45);
    auto* pProvider = dynamic_cast<news::CNewsContentData_Socket*>(pText->GetProvider());
    ASSERT_NE(pProvider, nullptr);
    // No pending request shows that the text came from the file and that nothing was asked of the
    // network.
    EXPECT_EQ(pProvider->GetPendingRequest(), nullptr);
    EXPECT_EQ(pText->GetPageCounterText(), CString("第1页/共3页"));
    // The last position is the start of the third page, not 45 - 20 = 25, so the final page holds
    // only the five lines left over.
    EXPECT_EQ(pText->GetLastFirstLine(), 40);
    EXPECT_TRUE(pText->GetVScrollBar().IsWindowVisible());
    EXPECT_FALSE(pText->GetHScrollBar().IsWindowVisible());

    struct Step
    {
        UINT key;
        int first;
        const char* counter;
    };
    const Step steps[] = {
        {VK_NEXT, 20, "第2页/共3页"},  {VK_NEXT, 40, "第3页/共3页"}, {VK_NEXT, 40, "第3页/共3页"},
        {VK_UP, 39, "第2页/共3页"},    {VK_DOWN, 40, "第3页/共3页"}, {VK_DOWN, 40, "第3页/共3页"},
        {VK_HOME, 0, "第1页/共3页"},   {VK_UP, 0, "第1页/共3页"},    {VK_END, 40, "第3页/共3页"},
        {VK_PRIOR, 20, "第2页/共3页"}, {VK_PRIOR, 0, "第1页/共3页"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.counter);
        // A paging key counts as handled even at either end, where the position does not change.
        EXPECT_TRUE(pText->HandleKeyDown(s.key, 1, 0));
        EXPECT_EQ(pText->GetFirstLine(), s.first);
        EXPECT_EQ(pText->GetPageCounterText(), CString(s.counter));
        // The scroll bar counts in lines, not in pages or pixels, and must follow the keyboard.
        EXPECT_EQ(pText->GetVScrollBar().GetScrollPos(), s.first);
    }
    EXPECT_FALSE(pText->HandleKeyDown('A', 1, 0));

    // Three notches down move three lines; the counter and the first line drawn follow.
    pText->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA)), 0);
    // Lines are counted from zero, so a first line of 3 means that the fourth line of the text is
    // drawn at the top.
    EXPECT_EQ(pText->GetFirstLine(), 3);
    const std::vector<pelvar::DrawCall> calls = Paint(pText);
    EXPECT_TRUE(HasText(calls, "第1页/共3页"));
    EXPECT_TRUE(HasText(calls, "第4行 公司经营情况。"));
    EXPECT_FALSE(HasText(calls, "第3行 公司经营情况。"));
    // The same item again changes nothing.
    pText->SetNewsTitle(item);
    EXPECT_EQ(pText->GetFirstLine(), 3);
    // The same provider object is still there, so the repeated item neither reset the position nor
    // built a new source for the body.
    EXPECT_EQ(pText->GetProvider(), pProvider);
}

// Whatever the block's height, a page shows whole lines only: the last one is not cut by the
// block's edge and no part of the next page's first line shows below it.
TEST_F(F10BlockTest, APageShowsItsWholeLinesOnly)
{
    std::string body;
    for (int i = 1; i <= 45; ++i)
        body += "第" + std::to_string(i) + "行 公司经营情况。\r\n";
    const news::CNewsTitle item = Item(600000, "公司概况", static_cast<int>(body.size()));
    Cache(item, body);
    CBlockF10* pText = MakeText(600000);
    pText->SetNewsTitle(item);
    const int lh = pText->GetLineHeight();
    // Grows the block from its base height by thirds of a line, up to almost two lines more, so
    // heights that leave a partial line are covered. The lower bound of 1 keeps the loop moving if
    // a third of the line height rounds to 0.
    for (int nExtra = 0; nExtra < 2 * lh; nExtra += std::max(lh / 3, 1))
    {
        const int nHeight = 18 * lh + 16 + nExtra;
        pText->SetRect(CRect(0, 0, 800, nHeight));
        const int nPerPage = pText->GetLinesPerPage();
        const std::vector<pelvar::DrawCall> calls = Paint(pText);
        int nDrawn = 0;
        for (const pelvar::DrawCall& c : calls)
            if (c.op == "DrawText" && c.text.find("公司经营情况") != std::string::npos)
            {
                ++nDrawn;
                // The bottom of a line is taken as its top plus the line height, and it must end
                // at least 6 pixels above the block's lower edge.
                EXPECT_LE(c.rect.top + lh, nHeight - 6) << nExtra << " " << c.text;
            }
        // Ties the drawing to the paging: if the two disagreed, Page Down would skip lines or
        // repeat them.
        EXPECT_EQ(nDrawn, nPerPage) << nExtra;
        EXPECT_TRUE(HasText(calls, "第" + std::to_string(nPerPage) + "行 公司经营情况。"));
        EXPECT_FALSE(HasText(calls, "第" + std::to_string(nPerPage + 1) + "行 公司经营情况。"))
            << nExtra;
    }
}

TEST_F(F10BlockTest, ItemsWithoutABodyOrGoodsShowTheirTexts)
{
    CBlockF10* pText = MakeText(600000);
    // The tab strip's placeholder: no second article number, no title.
    news::CNewsTitle placeholder;
    // Only the type and the owner are set. Body length and title keep what the constructor gives
    // them, as in the entry the strip posts before it has a list.
    placeholder.m_nType = 100;
    placeholder.m_nOwnerId = 600000;
    pText->SetNewsTitle(placeholder);
    // The notice is stored as an ordinary line, so it is painted the same way as a body, and no
    // provider is made for it.
    EXPECT_EQ(Lines(pText->GetLines()), std::vector<std::string>{F10_NO_CONTENT_TEXT});
    EXPECT_EQ(pText->GetProvider(), nullptr);
    EXPECT_TRUE(HasText(Paint(pText), F10_NO_CONTENT_TEXT));

    // A news type without a body provider leaves the block empty.
    news::CNewsTitle web = Item(600000, "个股新闻", 100);
    web.m_nType = 700;
    pText->SetNewsTitle(web);
    EXPECT_EQ(pText->GetLines().GetSize(), 0);
    // A block without lines still counts as one page, so the counter never reads zero pages.
    EXPECT_EQ(pText->GetPageCounterText(), CString("第1页/共1页"));

    // Without goods nothing is fetched.
    pText->SetGoods(0);
    // The entry itself still names goods 600000. It is the block's own goods id of 0 that stops
    // the fetch.
    pText->SetNewsTitle(Item(600000, "公司概况", 100));
    EXPECT_EQ(pText->GetLines().GetSize(), 0);
    EXPECT_EQ(pText->GetProvider(), nullptr);
}

// Counts the body requests at the test server. The two shares are looked up with different section
// counts, 6 and 7, so they cannot be the same goods.
TEST_F(F10BlockTest, TheSameSectionTwiceIsFetchedOnceAndAnotherGoodsAgain)
{
    const DWORD id = AShareWith(6);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Connect());
    const std::vector<testkit::NewsSection> sections = m_news.Sections(id);
    news::CNewsTitle item = Item(id, sections[1].title, static_cast<int>(sections[1].body.size()));
    // Replaces the fixed position of Item() by the one under which the service serves section 1,
    // matching the title and length taken from sections[1].
    item.m_nBodyPos = testkit::NewsService::BodyLocator(1);
    CBlockF10* pText = MakeText(id);
    pText->SetNewsTitle(item);
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            // The provider is tested first because there may be none yet. The fetch is complete
            // when the bytes received equal the length the entry announced.
            return pText->GetProvider() &&
                   pText->GetProvider()->m_content.m_nReceived == item.m_nBodyLen;
        }));
    ASSERT_GT(pText->GetLines().GetSize(), 0);
    EXPECT_EQ(m_news.BodyRequests(), 1);
    pText->SetNewsTitle(item);
    EXPECT_EQ(m_news.BodyRequests(), 1);

    // The same section of another goods is fetched.
    const DWORD other = AShareWith(7);
    ASSERT_NE(other, 0u);
    const std::vector<testkit::NewsSection> otherSections = m_news.Sections(other);
    news::CNewsTitle otherItem =
        Item(other, otherSections[1].title, static_cast<int>(otherSections[1].body.size()));
    otherItem.m_nBodyPos = testkit::NewsService::BodyLocator(1);
    // The goods is changed before the entry is given, the order the page's blocks need too: the
    // block looks at its own goods when an entry arrives. Both entries use section 1, so the goods
    // is what sets them apart.
    pText->SetGoods(other);
    pText->SetNewsTitle(otherItem);
    ASSERT_TRUE(wqc::PumpUntil([&] { return m_news.BodyRequests() == 2; }));
}

// Follows one strip through a first list, a click, a change to a shorter list and a lost
// connection, checking at each stage which sections were posted.
TEST_F(F10BlockTest, TabsFollowTheCompleteListAndKeepTheirPosition)
{
    const DWORD id12 = AShareWith(12), id6 = AShareWith(6);
    ASSERT_NE(id12, 0u);
    ASSERT_NE(id6, 0u);
    ASSERT_TRUE(Connect());
    CBlockF10Tab* pTabs = MakeTabs();
    EXPECT_EQ(pTabs->GetMinTabWidth(), 264 / 4); // a quarter of the picture of four states

    pTabs->SetGoods(id12);
    // The placeholder goes to the page at once; the tabs come with the whole list, and its
    // first section after the placeholder.
    ASSERT_TRUE(wqc::PumpUntil([&] { return pTabs->GetTabs().GetItemCount() == 12; }));
    // Sections are posted, not sent, so the new tab count alone does not mean that the page has
    // them. The queue has to run before they are counted.
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_sectionPage.sections.size(), 2u);
    EXPECT_TRUE(m_sectionPage.sections[0].m_strTitle.IsEmpty());
    EXPECT_EQ(m_sectionPage.sections[0].m_nBodyLen, 0);
    EXPECT_EQ(m_sectionPage.sections[0].m_nOwnerId, static_cast<int>(id12));
    const std::vector<testkit::NewsSection> sections12 = m_news.Sections(id12);
    EXPECT_EQ(m_sectionPage.sections[1].m_strTitle, CString(sections12[0].title));
    for (int i = 0; i < 12; ++i)
    {
        CTabItemUI* pItem = pTabs->GetTabs().GetItem(i);
        EXPECT_EQ(pItem->GetText(), CString(sections12[static_cast<size_t>(i)].title));
        // The number kept with a tab is its index plus one: the first tab carries 1 and the
        // twelfth 12.
        EXPECT_EQ(pItem->GetUserData(), i + 1);
        EXPECT_GE(pItem->GetRect().right - pItem->GetRect().left, pTabs->GetMinTabWidth());
    }
    EXPECT_EQ(pTabs->GetTabs().GetCurSel(), 0);

    // A click on the third tab.
    const RECT rc = pTabs->GetTabs().GetItem(2)->GetRect();
    // The middle of the tab, in the strip's own coordinates. The move, press and release then
    // arrive in the order a real mouse gives them.
    const LPARAM lp = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    pTabs->SendMessage(WM_MOUSEMOVE, 0, lp);
    pTabs->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
    pTabs->SendMessage(WM_LBUTTONUP, 0, lp);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_sectionPage.sections.size(), 3u);
    EXPECT_EQ(m_sectionPage.sections[2].m_strTitle, CString(sections12[2].title));
    EXPECT_EQ(pTabs->GetSelectedIndex(), 2);

    // The ninth tab, then a stock of six sections: nothing goes while it loads, the old tabs
    // stay, and the first section is chosen once the list is in.
    pTabs->SelectTab(8, TRUE);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_sectionPage.sections.size(), 4u);
    EXPECT_EQ(m_sectionPage.sections[3].m_strTitle, CString(sections12[8].title));
    // Emptied so that the checks after the change of goods count from zero again.
    m_sectionPage.sections.clear();
    pTabs->SetGoods(id6);
    // Checked before any event is run, so the new list cannot be in yet and the twelve old tabs
    // must still stand.
    EXPECT_EQ(pTabs->GetTabs().GetItemCount(), 12);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pTabs->GetTabs().GetItemCount() == 6; }));
    pelvar::ProcessPendingEvents();
    // Index 8 does not exist among six sections, so the selection has to return to the first tab
    // in both the strip and its tab control.
    EXPECT_EQ(pTabs->GetSelectedIndex(), 0);
    EXPECT_EQ(pTabs->GetTabs().GetCurSel(), 0);
    // Only one post this time. Unlike the first load, a change of goods over a working link sends
    // no placeholder ahead of the list.
    ASSERT_EQ(m_sectionPage.sections.size(), 1u);
    EXPECT_EQ(m_sectionPage.sections[0].m_strTitle, CString(m_news.Sections(id6)[0].title));
    EXPECT_EQ(m_sectionPage.sections[0].m_nOwnerId, static_cast<int>(id6));

    // The link goes: a new goods posts the placeholder and the tabs stay.
    INetwork** slot = GetDSNetworkSlot();
    // Releases the connection through its global slot while the strip is alive, so the next goods
    // finds no network to ask.
    INetwork::ReleaseNetwork(slot);
    m_sectionPage.sections.clear();
    pTabs->SetGoods(id12);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_sectionPage.sections.size(), 1u);
    EXPECT_TRUE(m_sectionPage.sections[0].m_strTitle.IsEmpty());
    EXPECT_EQ(pTabs->GetTabs().GetItemCount(), 6);
}

// ---------------------------------------------------------------------------------------------
// The page

class TestApp : public CWinApp
{
};

using MainWindow = quotestest::GotoRecordingWindow;

// Fixture for the whole page, built from its layout file by the page factory and hosted in a
// recording main window. It changes global state: the application path, the skin, the goods table
// and the page registry. TearDown has to put each of these back for the tests that follow.
class F10PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        wqc::EnsureEventLoop();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        // The application path now points to an empty temporary folder, so the page's layout is
        // copied there before the factory is asked for the page.
        testsupport::WriteFileBytes(
            m_dir.path() / "Config" / "page_f10.xml",
            testsupport::ReadFileBytes(PELVAR_SOURCE_DIR "data/Config/page_f10.xml"));
        SelectTemplate("blue");
        quotestest::FillGoodsTable(m_market);
        // Saved before the F10 pages are added, so that TearDown can put back the registry without
        // them.
        m_savedRegistry = GetPageRegistry();
        RegisterF10Pages();
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 640,
                                    nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        m_pFactory = std::make_unique<CXPageFactory>(&m_main);
    }
    void TearDown() override
    {
        // The page goes first, since it was attached to the context and the factory and created
        // inside the main window. The factory follows, then the window, the network and the
        // server.
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        GetPageRegistry() = m_savedRegistry;
        m_skin.Restore();
        // Colours, fonts and the background painter are loaded from the chosen template, so
        // restoring the skin alone would leave the last template's values in use.
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }
    bool Connect()
    {
        if (!m_server.Start())
            return false;
        return requesttest::ConnectDSNetwork(m_server.Port());
    }
    // The context's goods list, the current goods and the page opened as the controller does.
    CPageF10* Open(const std::vector<DWORD>& list, DWORD dwCurrent, PageParamMap params)
    {
        // A test may open the page more than once. The earlier page is deleted before the
        // context's list is emptied under it.
        delete m_pPage;
        m_pPage = nullptr;
        m_context.m_group.RemoveAll();
        for (DWORD id : list)
            m_context.m_group.m_arrGoods.Add(GetGoodsTable()->GetGoods(id, TRUE));
        m_context.SetCurGoodsID(dwCurrent);
        CString strLayout;
        CPage* pPage = m_pFactory->CreatePage("page_f10", strLayout);
        m_pPage = dynamic_cast<CPageF10*>(pPage);
        EXPECT_NE(m_pPage, nullptr);
        if (!m_pPage)
        {
            // A page of another type is still owned here and must be deleted, because m_pPage
            // stays null and TearDown would not reach it.
            delete pPage;
            return nullptr;
        }
        // Attaching comes before creation, and the parameters come last, when the page has its
        // size and is visible.
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_f10");
        EXPECT_TRUE(m_pPage->CreatePage(&m_main, strLayout));
        m_pPage->SetRect(CRect(0, 0, 1000, 640));
        m_pPage->ShowWindow(SW_SHOW);
        m_pPage->SetParams(params);
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    // The tabs of the goods and the text of one of its sections are in.
    bool Loaded(size_t nTabs, DWORD dwGoodsID)
    {
        return wqc::PumpUntil(
            [&]
            {
                CBlockF10* pText = m_pPage->GetTextBlock();
                // All three conditions are needed. The tab count shows that the list is in, the
                // owner rules out the text of the goods shown before, and more than one line rules
                // out the one-line notice for a missing body.
                return m_pPage->GetTabBlock()->GetTabs().GetItemCount() ==
                           static_cast<int>(nTabs) &&
                       pText->GetNewsTitle().m_nOwnerId == static_cast<int>(dwGoodsID) &&
                       pText->GetLines().GetSize() > 1;
            });
    }
    void Shot(const std::string& name)
    {
        pelvar::ProcessPendingEvents();
        // Both blocks are repainted at once, so the picture shows the skin and position just set
        // and not an earlier paint.
        for (CBlockWnd* p : {static_cast<CBlockWnd*>(m_pPage->GetTabBlock()),
                             static_cast<CBlockWnd*>(m_pPage->GetTextBlock())})
        {
            p->Invalidate(TRUE);
            ::UpdateWindow(p->GetSafeHwnd());
        }
        EXPECT_TRUE(
            pelvar::SaveWindowPng(m_main.GetSafeHwnd(), testsupport::ScreenshotPath(name.c_str())));
    }
    // Calls a page function as the scripts do, with name and argument as BSTR variants. The text
    // is converted from GBK to UTF-16 first. The result is copied before its variant is cleared,
    // and an answer that is no string fails the test and returns "?".
    CString Call(const char* pszName, const char* pszArg)
    {
        VARIANT name, arg;
        VariantInit(&name);
        VariantInit(&arg);
        const std::u16string n = pelvar::GbkToUtf16(pszName), a = pelvar::GbkToUtf16(pszArg);
        name.vt = arg.vt = VT_BSTR;
        name.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(n.data()),
                                         static_cast<UINT>(n.size()));
        arg.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(a.data()),
                                        static_cast<UINT>(a.size()));
        VARIANT result = m_pPage->LocalFunction(name, arg);
        VariantClear(&name);
        VariantClear(&arg);
        EXPECT_EQ(result.vt, VT_BSTR);
        const CString text = result.vt == VT_BSTR ? VariantToString(result) : CString("?");
        VariantClear(&result);
        return text;
    }
    // As in the block fixture, but looks only at ids above dwAfter; the default of 0 leaves no
    // share out.
    DWORD AShareWith(size_t nSections, DWORD dwAfter = 0) const
    {
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.id > dwAfter && g.cls == testkit::GoodsClass::AShare &&
                m_news.Sections(g.id).size() == nSections)
                return g.id;
        return 0;
    }
    // The first n A shares in the market's order. The list is shorter when the market has fewer.
    std::vector<DWORD> AShares(size_t n) const
    {
        std::vector<DWORD> out;
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare && out.size() < n)
                out.push_back(g.id);
        return out;
    }
    // The goods must already be in the table, since the pointer is used without a check.
    static CString Name(DWORD id) { return GetGoodsTable()->GetGoods(id, FALSE)->GetName(); }

    testsupport::TempDir m_dir;
    testsupport::ProgramSkin m_skin;
    TestApp m_app;
    MainWindow m_main;
    CXContext m_context;
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::NewsService m_news{m_server, m_market};
    PageRegistry m_savedRegistry;
    std::unique_ptr<CXPageFactory> m_pFactory;
    CPageF10* m_pPage = nullptr;
};

TEST_F(F10PageTest, OpensOnTheFirstSectionAndPagesItInEachTemplate)
{
    const DWORD id = AShareWith(9);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Connect());
    CString strID;
    strID.Format("%u", static_cast<unsigned>(id));
    ASSERT_NE(Open({id}, id, {{"goodsid", strID}}), nullptr);
    EXPECT_EQ(m_pPage->GetActiveGroup(), CPageF10::kGroupPlain);
    ASSERT_TRUE(Loaded(9, id));
    CBlockF10* pText = m_pPage->GetTextBlock();
    const std::vector<testkit::NewsSection> sections = m_news.Sections(id);
    EXPECT_EQ(pText->GetNewsTitle().m_strTitle, CString(sections[0].title));
    const std::string& first = sections[0].body;
    // The first line shown is the body up to its first line break, so nothing was stripped or
    // wrapped ahead of it.
    EXPECT_EQ(pText->GetLines()[0], CString(first.substr(0, first.find("\r\n"))));
    // The banner went with the strip.
    for (INT_PTR i = 0; i < pText->GetLines().GetSize(); ++i)
        EXPECT_EQ(pText->GetLines()[i].Find("★★★"), -1);
    // Makes sure there is a second page; otherwise Page Down below would have nowhere to go.
    ASSERT_GT(pText->GetLines().GetSize(), pText->GetLinesPerPage());
    // Eight bytes cover the counter up to the total: three two-byte characters, a digit and a
    // slash. The total is left out as it depends on the line height.
    EXPECT_EQ(pText->GetPageCounterText().Left(8), CString("第1页/共"));

    // Page Down reaches the text whichever block was pressed last.
    m_pPage->SetActiveBlock(m_pPage->GetTabBlock());
    EXPECT_TRUE(m_pPage->HandleKeyDown(VK_NEXT, 1, 0));
    EXPECT_EQ(pText->GetFirstLine(), pText->GetLinesPerPage());
    EXPECT_EQ(pText->GetPageCounterText().Left(8), CString("第2页/共"));
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SelectTemplate(pszTemplate);
        // The page is told only after the new colours and fonts are loaded, so that it picks up
        // the new ones.
        m_pPage->OnChangeSkin();
        Shot(std::string("f10_page_") + pszTemplate + ".png");
    }
    EXPECT_TRUE(m_pPage->HandleKeyDown(VK_PRIOR, 1, 0));
    EXPECT_EQ(pText->GetFirstLine(), 0);
    Shot("f10_page_first.png");
}

TEST_F(F10PageTest, NewsTypeOpensThatSectionOnceTheListIsIn)
{
    const DWORD id = AShareWith(8), fewer = AShareWith(6);
    ASSERT_NE(id, 0u);
    ASSERT_NE(fewer, 0u);
    ASSERT_TRUE(Connect());
    CString strID;
    strID.Format("%u", static_cast<unsigned>(id));
    m_context.m_group.RemoveAll();
    ASSERT_NE(Open({id}, id, {{"goodsid", strID}, {"newstype", "3"}}), nullptr);
    ASSERT_TRUE(Loaded(8, id));
    // The section number counts from zero, so "3" opens the fourth section and selects the tab
    // with index 3.
    EXPECT_EQ(m_pPage->GetTextBlock()->GetNewsTitle().m_strTitle,
              CString(m_news.Sections(id)[3].title));
    EXPECT_EQ(m_pPage->GetTabBlock()->GetTabs().GetCurSel(), 3);

    // On a stock with fewer sections the first is shown; a goods id that is no number names
    // none.
    strID.Format("%u", static_cast<unsigned>(fewer));
    // Six sections have the indexes 0 to 5, so 7 is out of range and the page falls back to the
    // first.
    m_pPage->SetParams({{"goodsid", strID}, {"newstype", "7"}});
    ASSERT_TRUE(Loaded(6, fewer));
    EXPECT_EQ(m_pPage->GetTextBlock()->GetNewsTitle().m_strTitle,
              CString(m_news.Sections(fewer)[0].title));
    m_pPage->SetParams({{"goodsid", "abc"}});
    EXPECT_EQ(m_pPage->GetTextBlock()->m_dwGoodsID, 0u);
    EXPECT_EQ(m_pPage->GetTabBlock()->m_dwGoodsID, 0u);
}

TEST_F(F10PageTest, PreviousAndNextWalkTheListAndLeaveBlockIndexesOut)
{
    const std::vector<DWORD> shares = AShares(3);
    ASSERT_EQ(shares.size(), 3u);
    const DWORD a = shares[0], b = shares[1], c = shares[2];
    GetGoodsTable()->GetGoods(2001005, TRUE); // an industry's index goods
    CString strID;
    strID.Format("%u", static_cast<unsigned>(c));
    ASSERT_NE(Open({a, 2001005, b, c}, c, {{"goodsid", strID}}), nullptr);
    // Four goods went into the context's list, but the page's own list leaves out the industry
    // index. Stepping from b back therefore goes straight to a.
    EXPECT_EQ(m_pPage->GetGoodsList().GetGoodsCount(), 3);
    EXPECT_EQ(m_pPage->GetGoodsList().FindGoods(2001005), -1);

    // Page Up walks back through the list, the context following, and wraps.
    for (DWORD expected : {b, a, c, b})
    {
        // Sent, not posted, so the context and the blocks can be checked at once. The script keys
        // further down post their message, which is why events are run before those checks.
        m_pPage->SendMessage(WM_F10_PREV_GOODS, 0, 0);
        EXPECT_EQ(m_context.GetCurGoodsID(), expected);
        EXPECT_EQ(m_pPage->GetTextBlock()->m_dwGoodsID, expected);
    }
    for (DWORD expected : {c, a, b})
    {
        m_pPage->SendMessage(WM_F10_NEXT_GOODS, 0, 0);
        EXPECT_EQ(m_context.GetCurGoodsID(), expected);
        EXPECT_EQ(m_pPage->GetTabBlock()->m_dwGoodsID, expected);
    }
    // The page scripts' keys post the same.
    EXPECT_EQ(Call("WQ_FUNC_KEY_DOWN", "VK_NEXT"), CString(""));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_context.GetCurGoodsID(), c);
    Call("WQ_FUNC_KEY_DOWN", "VK_PRIOR");
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_context.GetCurGoodsID(), b);

    // The selection marker switches the item groups.
    m_pPage->SendMessage(WM_F10_SELECTION_MARKER, 0, 1);
    // The last parameter of the message decides: 1 selects the marked group and 0 the plain one.
    EXPECT_EQ(m_pPage->GetActiveGroup(), CPageF10::kGroupMarked);
    m_pPage->SendMessage(WM_F10_SELECTION_MARKER, 0, 0);
    EXPECT_EQ(m_pPage->GetActiveGroup(), CPageF10::kGroupPlain);

    // A list of one: no step.
    ASSERT_NE(Open({a}, a, {}), nullptr);
    m_pPage->SendMessage(WM_F10_PREV_GOODS, 0, 0);
    m_pPage->SendMessage(WM_F10_NEXT_GOODS, 0, 0);
    EXPECT_EQ(m_context.GetCurGoodsID(), a);
}

TEST_F(F10PageTest, LocalFunctions)
{
    const std::vector<DWORD> shares = AShares(2);
    const DWORD a = shares[0], b = shares[1];
    ASSERT_NE(Open({a}, a, {}), nullptr);
    CString strExpected;
    // The list holds only a, so both brackets name it. Ids are padded to seven digits here, 600000
    // becoming 0600000, while the answer to "3" has no padding.
    strExpected.Format("0,[%07d,%s],[%07d,%s]", static_cast<int>(a), Name(a).GetString(),
                       static_cast<int>(a), Name(a).GetString());
    EXPECT_EQ(Call("WQ_FUNC_GET_GOODS", "1"), strExpected);
    strExpected.Format("1,[%d,%s]", static_cast<int>(a), Name(a).GetString());
    EXPECT_EQ(Call("WQ_FUNC_GET_GOODS", "3"), strExpected);
    EXPECT_EQ(Call("WQ_FUNC_GET_GOODS", "9"), CString(""));
    EXPECT_EQ(Call("WQ_FUNC_UNKNOWN", "1"), CString(""));
    EXPECT_EQ(Call("wq_func_get_goods", "1"), CString("")); // names are exact

    // The watchlist: added once, then "0" and the list unchanged; removed through it.
    CString strB;
    strB.Format("%u", static_cast<unsigned>(b));
    EXPECT_EQ(Call("WQ_FUNC_GET_GOODS", "2"), CString("0"));
    EXPECT_EQ(Call("WQ_FUNC_ADD_SELF_GOODS", strB), CString("1"));
    EXPECT_EQ(Call("WQ_FUNC_ADD_SELF_GOODS", strB), CString("0"));
    EXPECT_EQ(Call("WQ_FUNC_ADD_SELF_GOODS", "9999999"), CString("0")); // no such goods
    // The answer is the number of goods followed by their ids. With an empty watchlist it is just
    // "0", as checked above.
    EXPECT_EQ(Call("WQ_FUNC_GET_GOODS", "2"), CString("1,") + strB);
    EXPECT_EQ(Call("WQ_FUNC_DELETE_SELF_GOODS", ""), CString("0")); // the current goods is a
    // With an empty argument the function removes the context's current goods, so b has to be made
    // current before it can be removed.
    m_context.SetCurGoodsID(b);
    EXPECT_EQ(Call("WQ_FUNC_DELETE_SELF_GOODS", ""), CString("1"));
    EXPECT_EQ(Call("WQ_FUNC_GET_GOODS", "2"), CString("0"));

    // The chart of a goods or a board's index; no comma, or one first, opens nothing.
    struct Case
    {
        const char* arg;
        const char* opened; // empty: nothing
    };
    // The code after the comma is what opens, and the text before it must not be empty. A board
    // code is turned into its index goods: BK0477 gives 2000000 + 477 = 2000477.
    const Case cases[] = {
        {"x,BK0477", "2000477"}, {"x,600000", "600000"}, {",600000", ""}, {"600000", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arg);
        m_main.gotos.clear();
        EXPECT_EQ(Call("WQ_FUNC_GOTO_TECH_VIEW", c.arg), CString(""));
        // Run twice, so that a message posted while the first round is being handled is delivered
        // as well.
        pelvar::ProcessPendingEvents();
        pelvar::ProcessPendingEvents();
        if (*c.opened == '\0')
        {
            EXPECT_TRUE(m_main.gotos.empty());
            continue;
        }
        // An assertion, because the entry at index 0 is read next.
        ASSERT_EQ(m_main.gotos.size(), 1u);
        EXPECT_EQ(m_main.gotos[0].page, CString("page_chart"));
        EXPECT_EQ(m_main.gotos[0].params.at("goodsid"), CString(c.opened));
    }

    // Another goods by the scripts; a function name that is no text answers nothing.
    Call("WQ_FUNC_SET_GOODS", strB);
    EXPECT_EQ(m_pPage->GetTextBlock()->m_dwGoodsID, b);
    VARIANT name, arg;
    VariantInit(&name);
    VariantInit(&arg);
    // A number in place of the name. Call() cannot be used here: it always passes text and expects
    // text back, while this answer is an empty variant.
    name.vt = VT_I4;
    name.lVal = 1;
    VARIANT result = m_pPage->LocalFunction(name, arg);
    EXPECT_EQ(result.vt, VT_EMPTY);
    ILocalFunctionCallback* pCallback = m_pPage;
    result = pCallback->LocalFunction1(arg);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

} // namespace f10test
