// The tick-by-tick trade list: its rows for stocks and index futures on the recording DC, column
// groups, following the newest tick, selection by click and what the page is told, and what
// becomes of the series on goods changes, refused replies and deletion. Driven by messages on
// Qt's offscreen platform, with the ticks put into the goods' series as a reply would.
#include "core/goods/Goods.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/series/Level2Data.h"
#include "platform/wqc/Buffer.h"
#include "quotes/panels/BlockBargain.h"
#include "testkit/CollectingNetwork.h"
#include "tests/quotes/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace blockbargaintest
{

constexpr DWORD kStock = 600000;
constexpr DWORD kFuture = 4002612;

CBargain Tick(DWORD time, int price, INT64 volume, DWORD deal, signed char dir)
{
    CBargain t;
    t.m_dwTime = time;
    t.m_dwPrice = static_cast<DWORD>(price);
    t.m_xVolume = volume;
    t.m_dwDeal = deal;
    t.m_cDirection = dir;
    return t;
}

// Stock tick i of a made-up day: a few seconds apart, deals counted from 1.
CBargain StockTick(int i)
{
    const int s = 34200 + i * 7;
    const DWORD time = static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
    return Tick(time, 10000 + (i % 5) * 10, 100 * (i % 7 + 1), static_cast<DWORD>(3 * i + 1),
                i % 2 ? 1 : -1);
}

std::vector<CBargain> StockDay(int from, int to)
{
    std::vector<CBargain> v;
    for (int i = from; i < to; ++i)
        v.push_back(StockTick(i));
    return v;
}

DWORD OpenInterest(INT64 n)
{
    return XInt32(n).GetRawData();
}

class BlockBargainTest : public paneltest::PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        *GetDSNetworkSlot() = &m_net;
        CGoods* p = Goods(kStock);
        p->m_nPreClose = 10000;
    }
    void TearDown() override
    {
        delete m_pList;
        m_pList = nullptr;
        *GetDSNetworkSlot() = nullptr;
        PanelFixture::TearDown();
    }
    CBlockBargain2* Make(DWORD dwGoodsID, int nWidth = 300, int nHeight = 400)
    {
        m_pList = Place(new CBlockBargain2(&m_page), CRect(0, 0, nWidth, nHeight));
        m_pList->SetGoods(dwGoodsID);
        pelvar::StartDrawRecording(m_pList->GetSafeHwnd());
        return m_pList;
    }
    // What a reply leaves in the series: the day's total and the loaded window from first.
    void Put(int nTotal, int nFirst, const std::vector<CBargain>& ticks)
    {
        CBargainData* p = m_pList->m_pData;
        ASSERT_NE(p, nullptr);
        const int nEnd = nFirst + static_cast<int>(ticks.size());
        p->m_store.EnsureCapacity(std::max(nTotal, nEnd));
        p->m_store.m_nTotal = nTotal;
        p->m_store.m_nFirst = nFirst;
        p->m_store.m_nEnd = nEnd;
        std::copy(ticks.begin(), ticks.end(), p->m_store.m_pRecords.get() + nFirst);
        p->m_bComplete = 1;
        ++p->m_nUpdateCount;
        p->NotifyDataListeners();
    }
    int RowTop(int k) const { return m_pList->m_rcRows.top + k * m_pList->m_nRowHeight; }
    // The texts drawn in line k of the first group.
    std::set<std::string> RowTexts(const std::vector<pelvar::DrawCall>& calls, int k) const
    {
        std::set<std::string> texts;
        for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
            if (c.rect.top == RowTop(k) && c.rect.left < m_pList->GroupRight(0))
                texts.insert(c.text);
        return texts;
    }
    // Horizontal lines along the top of line k.
    int MinuteLines(const std::vector<pelvar::DrawCall>& calls, int k) const
    {
        int n = 0;
        for (const pelvar::DrawCall& c : Only(calls, "Line"))
            if (c.points.size() == 2 && c.points[0].y == RowTop(k) && c.points[1].y == RowTop(k))
                ++n;
        return n;
    }
    void Click(int nTick)
    {
        const int nLine = nTick - m_pList->m_nTopRow;
        const int g = nLine / m_pList->m_nRowsPerGroup;
        const int k = nLine % m_pList->m_nRowsPerGroup;
        const LPARAM lp = MAKELPARAM(m_pList->GroupLeft(g) + 5, RowTop(k) + 2);
        m_pList->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lp);
        m_pList->SendMessage(WM_LBUTTONUP, 0, lp);
    }
    void Scroll(UINT nCode) { m_pList->SendMessage(WM_VSCROLL, MAKEWPARAM(nCode, 0), 0); }

    testkit::CollectingNetwork m_net;
    CBlockBargain2* m_pList = nullptr;
};

TEST_F(BlockBargainTest, StockRowsShowSecondsMinuteLinesAndDeals)
{
    Make(kStock);
    ASSERT_NE(m_pList->m_pData, nullptr);
    Put(3, 0,
        {Tick(93000, 10000, 500, 37, 1), Tick(93005, 10010, 300, 41, -1),
         Tick(93100, 9990, 200, 42, 1)});
    ASSERT_EQ(m_pList->m_nRowCount, 3);
    const std::vector<pelvar::DrawCall> calls = Paint(m_pList);

    // The first row: hours and minutes, no line above; no predecessor loaded, so its deals
    // column shows the day's count so far.
    EXPECT_TRUE(RowTexts(calls, 0).count("09:30"));
    EXPECT_TRUE(RowTexts(calls, 0).count("37"));
    EXPECT_EQ(MinuteLines(calls, 0), 0);
    // The same minute again: the seconds alone, no minute line; four deals in the tick.
    EXPECT_TRUE(RowTexts(calls, 1).count(":05"));
    EXPECT_FALSE(RowTexts(calls, 1).count("09:30"));
    EXPECT_TRUE(RowTexts(calls, 1).count("4"));
    EXPECT_EQ(MinuteLines(calls, 1), 0);
    // A new minute under a dotted line across the row.
    EXPECT_TRUE(RowTexts(calls, 2).count("09:31"));
    EXPECT_GT(MinuteLines(calls, 2), 3);

    // Prices against the previous close: at it, above, below.
    auto colours = [&](int k)
    {
        std::set<COLORREF> s;
        for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
            if (c.rect.top == RowTop(k))
                s.insert(c.color);
        return s;
    };
    EXPECT_TRUE(colours(0).count(GetSkinColor("equal")));
    EXPECT_TRUE(colours(1).count(GetSkinColor("rise")));
    EXPECT_TRUE(colours(2).count(GetSkinColor("fall")));
    for (const char* psz : {"时间", "成交价", "手数", "笔"})
    {
        EXPECT_TRUE(HasText(calls, psz)) << psz;
    }

    // A window that starts later: its first loaded tick has no predecessor loaded either.
    Put(10, 5, StockDay(5, 10));
    const std::vector<pelvar::DrawCall> later = Paint(m_pList);
    EXPECT_EQ(m_pList->m_nTopRow, 0);
    const std::string first = std::to_string(StockTick(5).m_dwDeal);
    EXPECT_TRUE(RowTexts(later, 5).count(first));
    EXPECT_TRUE(RowTexts(later, 6).count("3"));
    EXPECT_TRUE(RowTexts(later, 0).empty()); // not loaded: not drawn
}

TEST_F(BlockBargainTest, FuturesRowsSplitTheVolumeIntoOpenedAndClosed)
{
    CGoods* p = Goods(kFuture);
    p->m_nPreClose = 40000;
    p->m_nPreSettle = 40100;
    p->m_xPreOpenInterest = 1000;
    Make(kFuture);
    ASSERT_NE(m_pList->m_pData, nullptr);
    EXPECT_EQ(m_pList->m_nRefPrice, 40100); // the settlement price when there is one
    Put(5, 0,
        {Tick(93000, 40000, 10, OpenInterest(1010), 1),
         Tick(93001, 40002, 10, OpenInterest(1006), 1),
         Tick(93002, 40002, 6, OpenInterest(1006), -1),
         // Open interest moving further than the volume: all of it opened, or all closed.
         Tick(93003, 40002, 7, OpenInterest(1082), 1),
         Tick(93004, 40002, 7, OpenInterest(1000), -1)});
    const std::vector<pelvar::DrawCall> calls = Paint(m_pList);

    // No tick before: the change is counted from the previous day's open interest.
    EXPECT_EQ(RowTexts(calls, 0),
              (std::set<std::string>{"09:30", "4000", ".0", "10", "0", "双开"}));
    const std::set<std::string> second = RowTexts(calls, 1);
    for (const char* psz : {":01", "10", "3", "7", "空平"})
    {
        EXPECT_TRUE(second.count(psz)) << psz;
    }
    const std::set<std::string> third = RowTexts(calls, 2);
    EXPECT_TRUE(third.count("空换"));
    EXPECT_TRUE(third.count("6"));
    EXPECT_EQ(RowTexts(calls, 3), (std::set<std::string>{":03", "4000", ".2", "7", "0", "双开"}));
    EXPECT_EQ(RowTexts(calls, 4), (std::set<std::string>{":04", "4000", ".2", "7", "0", "双平"}));
    // The nature in the side's colour.
    for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
    {
        if (c.text == "双开")
        {
            EXPECT_EQ(c.color, GetSkinColor("rise"));
        }
        if (c.text == "空换")
        {
            EXPECT_EQ(c.color, GetSkinColor("fall"));
        }
    }
    // The column names have a line of their own under the title image.
    for (const char* psz : {"分笔", "价格", "量", "开", "平", "性质"})
    {
        EXPECT_TRUE(HasText(calls, psz)) << psz;
    }
    EXPECT_EQ(m_pList->m_nTitleLineHeight, m_pList->m_nRowHeight);
    EXPECT_EQ(m_pList->m_rcRows.top, m_pList->m_rcHeader.bottom);
    EXPECT_FALSE(HasText(calls, "成交价"));
}

TEST(BargainNatureTest, OpenedAndClosedPairsGiveTheNature)
{
    struct
    {
        int opened, closed;
        BOOL buy;
        const char* nature;
    } const cases[] = {
        {0, 5, TRUE, "双平"},  {0, 5, FALSE, "双平"}, {0, 0, TRUE, "双平"},  {5, 0, TRUE, "双开"},
        {5, 0, FALSE, "双开"}, {4, 4, TRUE, "多换"},  {4, 4, FALSE, "空换"}, {7, 3, TRUE, "多开"},
        {7, 3, FALSE, "空开"}, {3, 7, TRUE, "空平"},  {3, 7, FALSE, "多平"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(BargainNature(c.opened, c.closed, c.buy), c.nature)
            << c.opened << " " << c.closed << " " << c.buy;
    }
}

TEST_F(BlockBargainTest, TheListFollowsTheNewestTickUntilTheUserScrollsUp)
{
    Make(kStock);
    const int nPage = m_pList->m_nPageRows;
    ASSERT_GT(nPage, 5);
    ASSERT_EQ(m_pList->m_nGroups, 1);
    Put(100, 0, StockDay(0, 100));
    EXPECT_EQ(m_pList->m_nTopRow, 100 - nPage);
    EXPECT_EQ(m_pList->m_nEndRow, 100);
    EXPECT_TRUE(m_pList->m_bScrollShown);

    Put(106, 0, StockDay(0, 106));
    EXPECT_EQ(m_pList->m_nTopRow, 106 - nPage);
    EXPECT_EQ(m_pList->m_nEndRow, 106);
    EXPECT_EQ(m_pList->m_scrollBar.GetScrollPos(), 106 - nPage);
    // The newest tick on the last line.
    const std::vector<pelvar::DrawCall> calls = Paint(m_pList);
    EXPECT_TRUE(RowTexts(calls, nPage - 1).count("3")) << "deals of the newest tick";

    Scroll(SB_LINEUP);
    Scroll(SB_LINEUP);
    const int nTop = 104 - nPage;
    ASSERT_EQ(m_pList->m_nTopRow, nTop);
    EXPECT_EQ(m_pList->m_nEndRow, 104);
    Put(110, 0, StockDay(0, 110));
    EXPECT_EQ(m_pList->m_nTopRow, nTop);
    EXPECT_EQ(m_pList->m_nEndRow, 104);

    // End shows the newest again, and the list follows once more.
    EXPECT_TRUE(m_pList->HandleKeyDown(VK_END, 1, 0));
    EXPECT_EQ(m_pList->m_nEndRow, 110);
    Put(112, 0, StockDay(0, 112));
    EXPECT_EQ(m_pList->m_nTopRow, 112 - nPage);

    // Each scroll step asks the series for one tick before the first visible row.
    EXPECT_TRUE(m_pList->HandleKeyDown(VK_HOME, 1, 0));
    EXPECT_EQ(m_pList->RequestStart(), 0);
    EXPECT_TRUE(m_pList->HandleKeyDown(VK_NEXT, 1, 0));
    EXPECT_EQ(m_pList->m_nTopRow, nPage);
    EXPECT_EQ(m_pList->RequestStart(), nPage - 1);
}

TEST_F(BlockBargainTest, AClickSelectsATickAndTheNewestOneIsFollowed)
{
    Make(kStock);
    Put(30, 0, StockDay(0, 30));
    std::vector<WPARAM> sent = m_page.WParamsOf(WM_BARGAIN_SELECTED);
    EXPECT_TRUE(sent.empty());

    // Above the rows: nothing.
    const LPARAM lpHeader = MAKELPARAM(20, m_pList->m_rcRows.top - 2);
    m_pList->SendMessage(WM_LBUTTONUP, 0, lpHeader);
    EXPECT_TRUE(m_page.WParamsOf(WM_BARGAIN_SELECTED).empty());

    Click(29);
    EXPECT_EQ(m_page.WParamsOf(WM_BARGAIN_SELECTED), (std::vector<WPARAM>{2}));
    EXPECT_TRUE(m_pList->m_bFollowNewest);
    EXPECT_EQ(m_pList->m_dwSelectedCount, StockTick(29).m_dwDeal);

    // New ticks: the selection moves to the newest and the page hears 1.
    Put(32, 0, StockDay(0, 32));
    EXPECT_EQ(m_page.WParamsOf(WM_BARGAIN_SELECTED), (std::vector<WPARAM>{2, 1}));
    EXPECT_EQ(m_pList->m_dwSelectedCount, StockTick(31).m_dwDeal);
    // The selected row on its highlight.
    const std::vector<pelvar::DrawCall> calls = Paint(m_pList);
    const int k = 31 - m_pList->m_nTopRow;
    bool bHighlight = false;
    for (const pelvar::DrawCall& c : Only(calls, "FillRect"))
        bHighlight |= c.rect.top == RowTop(k) && c.color == GetSkinColor("high_background");
    EXPECT_TRUE(bHighlight);

    // An older tick stops the following.
    Click(m_pList->m_nTopRow + 1);
    EXPECT_EQ(m_page.WParamsOf(WM_BARGAIN_SELECTED), (std::vector<WPARAM>{2, 1, 2}));
    EXPECT_FALSE(m_pList->m_bFollowNewest);
    EXPECT_EQ(m_pList->m_dwSelectedCount, StockTick(m_pList->m_nTopRow + 1).m_dwDeal);
    Put(33, 0, StockDay(0, 33));
    EXPECT_EQ(m_page.WParamsOf(WM_BARGAIN_SELECTED).size(), 3u);
}

TEST_F(BlockBargainTest, AWideListWrapsIntoColumnGroups)
{
    Make(kStock, 900, 300);
    Put(400, 0, StockDay(0, 400));
    const int G = m_pList->m_nGroups;
    const int nRows = m_pList->m_nRowsPerGroup;
    ASSERT_GT(G, 1);
    EXPECT_EQ(m_pList->m_nPageRows, G * nRows);
    EXPECT_EQ(m_pList->m_nTopRow, 400 - G * nRows);
    EXPECT_GE(m_pList->m_nGap, 4);
    const std::vector<pelvar::DrawCall> calls = Paint(m_pList);
    int nHeaders = 0;
    for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
        nHeaders += c.text == "成交价";
    EXPECT_EQ(nHeaders, G);

    // A click in the second group, third line.
    const int nTick = m_pList->m_nTopRow + nRows + 2;
    Click(nTick);
    EXPECT_EQ(m_pList->m_dwSelectedCount, StockTick(nTick).m_dwDeal);
    EXPECT_FALSE(m_pList->m_bFollowNewest);
}

TEST_F(BlockBargainTest, WithoutTicksTheRowsAreaShowsTheNoDataText)
{
    Make(kStock);
    Put(0, 0, {});
    const std::vector<pelvar::DrawCall> calls = Paint(m_pList);
    bool bFound = false;
    for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
        if (c.text == "- 暂无数据 -")
        {
            bFound = true;
            EXPECT_GE(c.rect.top, m_pList->m_rcRows.top);
        }
    EXPECT_TRUE(bFound);
    EXPECT_TRUE(HasText(calls, "时间")); // the header still there

    // A goods the table does not know: no series at all.
    m_pList->SetGoods(600001);
    EXPECT_EQ(m_pList->m_pData, nullptr);
    EXPECT_TRUE(HasText(Paint(m_pList), "- 暂无数据 -"));
}

TEST_F(BlockBargainTest, TheSeriesIsSharedReleasedAndForgotten)
{
    Make(kStock);
    CBargainData* p = m_pList->m_pData;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nRef, 1);
    EXPECT_EQ(p->GetListenerCount(), 1);
    // It asked for the newest page and one tick more.
    EXPECT_EQ(p->m_nRequestStart, -(m_pList->m_nPageRows + 1));
    ASSERT_FALSE(m_net.sent.empty());

    // A second list of the same goods takes the same series.
    CBlockBargain2* pSecond = Place(new CBlockBargain2(&m_page), CRect(300, 0, 600, 400));
    pSecond->SetGoods(kStock);
    EXPECT_EQ(pSecond->m_pData, p);
    EXPECT_EQ(p->m_nRef, 2);
    delete pSecond;
    EXPECT_EQ(p->m_nRef, 1);
    EXPECT_NE(p->m_pRequest, nullptr); // the first list still receives ticks

    // A goods change lets the old series go.
    Goods(kStock + 1)->m_nPreClose = 5000;
    m_pList->SetGoods(kStock + 1);
    EXPECT_EQ(Goods(kStock)->m_arrData.GetSize(), 0);
    ASSERT_NE(m_pList->m_pData, nullptr);
    EXPECT_EQ(m_pList->m_nRefPrice, 5000);

    // A hidden list follows no series; it takes its goods' series when it comes into view.
    m_pList->SetVisible(FALSE);
    m_pList->SetGoods(kStock);
    EXPECT_EQ(m_pList->m_pData, nullptr);
    EXPECT_EQ(Goods(kStock + 1)->m_arrData.GetSize(), 0);
    m_pList->SetVisible(TRUE);
    ASSERT_NE(m_pList->m_pData, nullptr);
    EXPECT_EQ(m_pList->m_pData->m_pGoods, Goods(kStock));

    // The series deleted under the list: the list forgets it.
    m_pList->m_pData->Release();
    EXPECT_EQ(m_pList->m_pData, nullptr);
    Paint(m_pList);
}

TEST_F(BlockBargainTest, ARefusedReplyLeavesTheTicks)
{
    Make(kStock);
    Put(20, 0, StockDay(0, 20));
    CBargainData* p = m_pList->m_pData;
    const int nCount = p->m_nUpdateCount;
    ASSERT_NE(p->m_pRequest, nullptr);
    CDS_NetworkDataProxy* pRequest = p->m_pRequest;
    pRequest->AddRef();
    CBuffer buffer;
    buffer.WriteInt(static_cast<INT32>(kStock));
    const BYTE garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    buffer.Write(garbage, sizeof(garbage));
    const BYTE head[16] = {};
    pRequest->ReadReply(head, buffer);
    pRequest->Release();
    EXPECT_EQ(p->m_nUpdateCount, nCount);
    EXPECT_EQ(m_pList->m_nRowCount, 20);
    EXPECT_EQ(m_pList->m_nEndRow, 20);
    EXPECT_TRUE(RowTexts(Paint(m_pList), m_pList->m_nEndRow - 1 - m_pList->m_nTopRow).count("3"));
    // A new login asks again.
    const size_t nSent = m_net.sent.size();
    m_pList->OnAfterLogin(1);
    EXPECT_EQ(m_net.sent.size(), nSent + 1);
    EXPECT_EQ(m_pList->m_nRowCount, 20);
}

TEST_F(BlockBargainTest, MarginsComeFromTheParameters)
{
    Make(kStock);
    m_pList->SetParamers({{"frame_space_left", "7"}, {"frame_space_right", "5"}});
    EXPECT_EQ(m_pList->m_rcRows.left, 7);
    EXPECT_EQ(m_pList->m_rcRows.right, 295);
    m_pList->SetParamers({{"frame_space_left", ""}});
    EXPECT_EQ(m_pList->m_rcRows.left, 7);
}

// The columns of ink of a band of a window that differ from its background colour.
std::pair<int, int> BargainInkSpan(HWND hWnd, const CRect& band, COLORREF clrBack)
{
    int nLeft = INT_MAX, nRight = -1;
    for (int x = band.left; x < band.right; ++x)
        for (int y = band.top; y < band.bottom; ++y)
        {
            const COLORREF c = pelvar::GetWindowPixel(hWnd, x, y);
            if (std::abs(GetRValue(c) - GetRValue(clrBack)) +
                    std::abs(GetGValue(c) - GetGValue(clrBack)) +
                    std::abs(GetBValue(c) - GetBValue(clrBack)) >
                90)
            {
                nLeft = std::min(nLeft, x);
                nRight = std::max(nRight, x);
                break;
            }
        }
    return {nLeft, nRight};
}

// The side column of the chart page is 300 pixels wide with the list two pixels in from its left
// (page_chart.xml). With the program's fonts in the two dark skins, the texts of the last column
// and its heading keep every column of their ink inside the list: drawn where the list puts them
// they are as wide as drawn freely, and end before its right edge.
TEST_F(BlockBargainTest, TheLastColumnKeepsItsWholeTextsAtTheSideColumnsWidth)
{
    constexpr DWORD kIndex = 1;
    // With the day's ticks on one page, and with more, the scroll bar beside them.
    const struct
    {
        const char* skin;
        DWORD goods;
        int price;
        INT64 volume;
        DWORD deal;
        int total;
    } cases[] = {
        {"blue", kIndex, 3156280, 48694800, 75702, 8},
        {"black", kIndex, 3156280, 48694800, 75702, 8},
        {"blue", kStock, 10230, 99999900, 1234567, 100},
        {"black", kStock, 10230, 99999900, 1234567, 100},
        {"blue", kIndex, 3156280, 48694800, 75702, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.skin) + " " + std::to_string(c.goods));
        SelectTemplate(c.skin);
        Goods(c.goods)->m_nPreClose = c.price - 10;
        Make(c.goods, 300, 300);
        m_pList->SetParamers({{"frame_space_left", "2"}, {"frame_space_right", "0"}});
        // The first tick shown has no predecessor: it shows the day's whole deal count.
        std::vector<CBargain> ticks;
        for (int i = 0; i < 8; ++i)
            ticks.push_back(Tick(93000 + static_cast<DWORD>(i) * 7, c.price + i * 10, c.volume + i,
                                 c.deal + static_cast<DWORD>(i) * 20000, i % 2 ? 1 : -1));
        Put(c.total, c.total - 8, ticks);
        const std::vector<pelvar::DrawCall> calls = Paint(m_pList);
        const HWND hWnd = m_pList->GetSafeHwnd();
        CRect rcClient;
        m_pList->GetClientRect(&rcClient);

        // The last column's cells: what ends at the list's right edge, less its two pixels.
        struct Cell
        {
            std::string text;
            CRect rect;
            COLORREF back;
            std::pair<int, int> ink;
        };
        std::vector<Cell> cells;
        for (const pelvar::DrawCall& call : Only(calls, "DrawText"))
            if (call.rect.right >= m_pList->m_rcRows.right - 2 &&
                call.rect.left > rcClient.Width() / 2)
            {
                const CRect rc(call.rect);
                const COLORREF back = pelvar::GetWindowPixel(hWnd, rc.left, rc.top + 1);
                cells.push_back(
                    {call.text, rc, back,
                     BargainInkSpan(hWnd, CRect(rc.left, rc.top + 1, rcClient.right, rc.bottom),
                                    back)});
            }
        ASSERT_EQ(cells.size(), 9u); // the heading and eight ticks
        EXPECT_EQ(cells[0].text, "笔");
        EXPECT_EQ(cells[1].text, std::to_string(c.deal));

        // Each text drawn freely in its font, on its background, far from any edge.
        CClientDC dc(m_pList);
        const int nOldMode = dc.SetBkMode(TRANSPARENT);
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const Cell& cell = cells[i];
            SCOPED_TRACE(cell.text);
            ASSERT_GE(cell.ink.second, 0);
            EXPECT_LT(cell.ink.second, m_pList->m_rcRows.right - 1);
            CFont* pOld = dc.SelectObject(GetSkinFont(i == 0 ? "smalltext" : "normalint"));
            const CRect rcFree(0, cell.rect.top, 150, cell.rect.bottom);
            dc.FillSolidRect(&rcFree, cell.back);
            dc.SetTextColor(GetSkinColor(i == 0 ? "title" : "valueexplain"));
            dc.TextOut(20,
                       cell.rect.top +
                           (cell.rect.Height() - dc.GetTextExtent(cell.text.c_str()).cy) / 2,
                       cell.text.c_str());
            dc.SelectObject(pOld);
            pelvar::ProcessPendingEvents();
            const std::pair<int, int> free = BargainInkSpan(
                hWnd, CRect(rcFree.left, rcFree.top + 1, rcFree.right, rcFree.bottom), cell.back);
            EXPECT_EQ(cell.ink.second - cell.ink.first, free.second - free.first);
        }
        dc.SetBkMode(nOldMode);
        delete m_pList;
        m_pList = nullptr;
    }
}

} // namespace blockbargaintest
