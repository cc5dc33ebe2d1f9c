// The main-force blocks of the market overview: the sector sample under the index's figures and
// the top and bottom three bars. Their multi-grid requests against the test server, the layout,
// the bars on one scale, the amounts in 亿元 and the clicks that post 3081. Driven by calls and
// messages on Qt's offscreen platform; geometry checked on the recording DC.
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "quotes/overview/BlockIndexInfoSample.h"
#include "quotes/overview/BlockZLJM.h"
#include "testkit/CollectingNetwork.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/quotes/panels/PanelTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace mainforcetest
{

// The simulated market and the test clock both take this date, so the times and amounts the server
// works out belong to the same trading day.
constexpr DWORD kDate = 20251215;
// With this goods the sector sample shows its list below the figures; with kStock the figures take
// the whole block.
constexpr DWORD kIndex = 300;
constexpr DWORD kStock = 600000;

// Takes out the ASCII blank and nothing else. The text is passed by value, so the recorded draw
// call keeps its own.
std::string Unspaced(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// A text drawn whole; the field formatter may space out a short name.
bool Drew(const std::vector<pelvar::DrawCall>& calls, const std::string& text)
{
    // The drawn text is compared as it is first and then without blanks, while the wanted text
    // keeps its own. So a title that contains a blank matches by the first comparison, and a
    // wanted "银行" matches a drawn "银 行" by the second.
    return std::any_of(calls.begin(), calls.end(),
                       [&](const pelvar::DrawCall& c) {
                           return c.op == "DrawText" &&
                                  (c.text == text || Unspaced(c.text) == text);
                       });
}

// The bars with the tips they were asked to show.
class TipBars : public CBlockZLJM
{
public:
    using CBlockZLJM::CBlockZLJM;
    // Stands in for the window: the text and the rectangle are kept in call order and nothing pops
    // up, so a test can tell a second request from a repeated look at the first.
    void ShowSystemTips(const CString& strText, const CRect& rc) override
    {
        tips.emplace_back(std::string(strText), rc);
    }
    std::vector<std::pair<std::string, CRect>> tips;
};

// Holds at most one block of each kind by raw pointer and owns it until TearDown. The tests give
// the context a network themselves, usually m_net, and then write the answer's rows by hand with
// Answer.
class MainForceTest : public paneltest::PanelFixture
{
protected:
    // The blocks were built on m_page and use the context, so they go before the base fixture is
    // taken down. The pointers may already be null after a derived TearDown; deleting null does
    // nothing.
    void TearDown() override
    {
        delete m_pSample;
        m_pSample = nullptr;
        delete m_pBars;
        m_pBars = nullptr;
        // m_net is a member of this fixture, so the context must not keep pointing at it once the
        // test is over.
        m_context.m_pNetwork = nullptr;
        PanelFixture::TearDown();
    }
    // Gives a goods a known name. The whole field is zeroed first so that no tail of a longer
    // earlier name remains, and the copy stops at the field's size. A name has to be shorter than
    // the field to keep a terminating zero.
    static CGoods* Named(DWORD id, const char* pszName)
    {
        CGoods* p = GetGoodsTable()->GetGoods(id, TRUE);
        std::memset(p->m_szName, 0, sizeof(p->m_szName));
        std::memcpy(p->m_szName, pszName, std::min(std::strlen(pszName), sizeof(p->m_szName)));
        return p;
    }
    // Overwrites m_pSample without deleting what it held, so a test that makes several samples
    // deletes the previous one first. The parameters are set before the block is placed and before
    // it gets a goods.
    CBlockIndexInfoSample* MakeSample(const CRect& rc, const PageParamMap& params = {})
    {
        m_pSample = new CBlockIndexInfoSample(&m_page);
        m_pSample->SetParamers(params);
        return Place(m_pSample, rc);
    }
    // T lets a test use a derived block such as TipBars and get its own type back, while m_pBars
    // keeps the base pointer through which TearDown deletes it.
    template <class T = CBlockZLJM> T* MakeBars(const CRect& rc, const PageParamMap& params = {})
    {
        auto* pBars = new T(&m_page);
        m_pBars = pBars;
        pBars->SetParamers(params);
        return Place(pBars, rc);
    }
    // The rows of a cell as an answer would leave them.
    static void Answer(CDS_MultiGridData* pRequest, size_t nCell,
                       const std::vector<std::pair<DWORD, INT64>>& rows)
    {
        // Writes straight into the request's cell: the status stays as it was and the block is not
        // told, so a test draws again to see the rows. An empty list sets the count to 0 and
        // leaves the old entries beyond it. The rows must fit the cell's arrays; the tests pass
        // three at most.
        CMultiGridCell& cell = pRequest->m_arrCell[nCell];
        cell.m_nRows = static_cast<short>(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            cell.m_pdwGoodsID[i] = rows[i].first;
            cell.m_pnValue[i] = rows[i].second;
        }
    }
    std::vector<pelvar::DrawCall> Draw(CBlockWnd* pBlock)
    {
        // Recording is switched on just around this one paint, so the calls returned belong to it
        // and not to an earlier drawing.
        pelvar::StartDrawRecording(pBlock->GetSafeHwnd());
        std::vector<pelvar::DrawCall> calls = Paint(pBlock);
        pelvar::StopDrawRecording(pBlock->GetSafeHwnd());
        return calls;
    }

    // Keeps the requests in sent and lets a test set the connection state. Nothing answers them
    // here, so rows written by Answer are not replaced behind the test's back.
    testkit::CollectingNetwork m_net;
    CBlockIndexInfoSample* m_pSample = nullptr;
    CBlockZLJM* m_pBars = nullptr;
};

// ---- Amounts -----------------------------------------------------------------------------------

TEST(FormatAmountYiTest, RoundsHalfUpWithFewerDecimalsAsTheAmountGrows)
{
    // The number of decimals follows the signed amount before rounding. 999,999,999 yuan is still
    // under 10亿 and keeps three decimals although it shows as 10.000, while 1,234,567,890 gets
    // two. Negative amounts keep three even beyond ten, as in -12.346, and one that rounds to zero
    // loses its minus sign.
    struct
    {
        INT64 yuan;
        const char* text;
    } const cases[] = {
        {12345678, "0.124亿元"},   {99999999, "1.000亿元"},      {123456789, "1.235亿元"},
        {1234567890, "12.35亿元"}, {12345678901, "123.5亿元"},   {-5000, "0.000亿元"},
        {-50000000, "-0.500亿元"}, {-1234567890, "-12.346亿元"}, {0, "0.000亿元"},
        {999999999, "10.000亿元"}, {123456789012, "1235亿元"},   {INT64_MAX, "92233720368亿元"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatAmountYi(c.yuan)), c.text) << c.yuan;
}

// ---- Requests against the test server --------------------------------------------------------

class MainForceServerTest : public MainForceTest
{
protected:
    // The goods table is filled and the connection made before the context gets the network, so a
    // block made by a test finds both in place.
    void SetUp() override
    {
        MainForceTest::SetUp();
        quotestest::FillGoodsTable(m_market);
        quotestest::ConnectToServer(m_server, m_pNet);
        m_context.m_pNetwork = m_pNet;
    }
    // Repeats the deletes of the base class because they have to happen before the connection is
    // closed; the base TearDown would come too late. Setting the pointers to null keeps it from
    // deleting the blocks twice.
    void TearDown() override
    {
        delete m_pSample;
        m_pSample = nullptr;
        delete m_pBars;
        m_pBars = nullptr;
        m_context.m_pNetwork = nullptr;
        quotestest::DisconnectFromServer(m_server, m_pNet);
        MainForceTest::TearDown();
    }
    int MultiGridSends() const
    {
        // Counts requests over the whole life of the server, leaving out cancels, which carry the
        // same packet id. Tests therefore compare with a count taken earlier instead of expecting
        // an absolute number.
        int n = 0;
        for (const testkit::QuotePacket& p : m_server.Received())
            n += p.packetId == testkit::QuoteListService::kMultiGridPacket &&
                 !(p.flags & wqc::kHeadFlagCancel);
        return n;
    }
    // The boards the server ranks, in its order for a direction.
    std::vector<uint32_t> Ranked(uint8_t dir) const
    {
        // Uses the same group and the sort field -165 that the blocks request. A direction of 0xFF
        // is -1 in a signed byte and puts the largest first; 1 puts the smallest first. The
        // ranking follows the test clock, so a call after the clock has moved may give another
        // order.
        std::vector<uint32_t> ids =
            m_lists.Ranked(m_lists.GroupGoods(0, GROUP_CATEGORY_SYSTEM, "行业板块"), -165, dir);
        // Cut to what a cell can hold, not to the rows a block asked for: the sample asks for 10
        // and the bars for 3, and both are compared with this same list.
        ids.resize(std::min<size_t>(ids.size(), MULTIGRID_CELL_ROWS));
        return ids;
    }
    static std::vector<uint32_t> Rows(const CMultiGridCell& cell)
    {
        // Copies the filled part of the cell; entries from m_nRows on may be left over from before
        // and must not be compared.
        return std::vector<uint32_t>(cell.m_pdwGoodsID, cell.m_pdwGoodsID + cell.m_nRows);
    }

    // The wall clock stands at 14:00:00 of kDate and moves when a test sets it, so rankings and
    // amounts hold still during a wait. The members below depend on those above them and are
    // destroyed in reverse order, the list service before its server and market.
    pelvar::ManualClock m_clock{1000000, testkit::Market::UnixMsAt(kDate, 140000)};
    pelvar::ScopedClock m_scoped{m_clock};
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::QuoteListService m_lists{m_server, m_market};
    INetwork* m_pNet = nullptr;
};

// Runs both kinds of block through their common base class: the request as built, the provisional
// rows, the answer, a push and a repeated request. The second pass uses the same server, so its
// send counts continue from the first.
TEST_F(MainForceServerTest, BothBlocksRankTheIndustryBoardsAndRepaintOnEveryAnswer)
{
    struct Case
    {
        bool bBars;
        // One entry for each cell of the request: the sample has a single ranking, the bars have
        // one from the top and one from the bottom.
        std::vector<signed char> directions;
        short nRowsAsked;
    } const cases[] = {{false, {-1}, 10}, {true, {-1, 1}, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bBars ? "bars" : "sample");
        // The cast gives the conditional expression one type, as the two blocks are siblings and
        // their pointers do not convert to each other.
        CBlockMainForceRanking* pBlock =
            c.bBars ? static_cast<CBlockMainForceRanking*>(MakeBars(CRect(0, 0, 320, 190)))
                    : MakeSample(CRect(0, 0, 330, 400));
        const int nSendsBefore = MultiGridSends();
        pBlock->SetGoods(kIndex);
        CDS_MultiGridData* pRequest = pBlock->GetRequest();
        ASSERT_NE(pRequest, nullptr);
        EXPECT_EQ(pRequest->m_group.m_strCategory, GROUP_CATEGORY_SYSTEM);
        EXPECT_EQ(pRequest->m_group.m_strName, "行业板块");
        EXPECT_EQ(pRequest->m_group.m_dwMask, GetSystemBlockMask("行业板块"));
        ASSERT_EQ(pRequest->m_arrCell.size(), c.directions.size());
        for (size_t i = 0; i < c.directions.size(); ++i)
        {
            const CMultiGridCell& cell = pRequest->m_arrCell[i];
            EXPECT_EQ(cell.m_nSortField, -165);
            // Read as a signed char so that a byte of 0xFF compares equal to -1.
            EXPECT_EQ(static_cast<signed char>(cell.m_cDirection), c.directions[i]);
            EXPECT_EQ(cell.m_nRowsAsked, c.nRowsAsked);
            // Before the answer: the first boards of the group with their own values.
            ASSERT_GT(cell.m_nRows, 0);
            EXPECT_EQ(cell.m_pdwGoodsID[0], cell.m_group.GetGoodsAt(0)->GetID());
        }
        // Status 1 means asked and not yet answered; the wait below ends at 2. Rows are present in
        // both states, so their presence alone would not prove an answer.
        EXPECT_EQ(pRequest->GetStatus(), 1);

        ASSERT_TRUE(wqc::PumpUntil(
            [&] { return pRequest->GetStatus() == 2 && MultiGridSends() > nSendsBefore; }));
        const std::vector<uint32_t> top = Ranked(0xFF), bottom = Ranked(1);
        // The provisional rows are in the group's order. Waiting for the server's ranking shows
        // that the answer has replaced them.
        ASSERT_TRUE(wqc::PumpUntil([&] { return Rows(pRequest->m_arrCell[0]) == top; }, 30000));
        if (c.bBars)
        {
            ASSERT_TRUE(
                wqc::PumpUntil([&] { return Rows(pRequest->m_arrCell[1]) == bottom; }, 30000));
        }
        // The amounts are the boards' main-force net buying in yuan (24 bits of it travel).
        const double dWant = static_cast<double>(m_lists.MainForceNet(top[0]));
        // With a wanted value of zero the comparison below could be met by an empty amount. For
        // 500,000,000 yuan it allows a difference of 501.
        EXPECT_NE(dWant, 0);
        EXPECT_NEAR(static_cast<double>(pRequest->m_arrCell[0].m_pnValue[0]), dWant,
                    std::abs(dWant) * 1e-6 + 1);

        // A push repaints the block.
        const HWND hWnd = pBlock->GetSafeHwnd();
        // The paint still due from the answer is carried out and its recording thrown away, so
        // that whatever is recorded from here on comes from the push.
        pelvar::StartDrawRecording(hWnd);
        ::UpdateWindow(hWnd);
        pelvar::TakeDrawRecording(hWnd);
        ASSERT_GE(m_lists.PushMultiGrids(), 1);
        ASSERT_TRUE(wqc::PumpUntil(
            [&]
            {
                ::UpdateWindow(hWnd);
                // UpdateWindow paints when part of the window is invalid and otherwise does
                // nothing. A recording that is not empty thus shows that the block invalidated
                // itself.
                return !pelvar::TakeDrawRecording(hWnd).empty();
            }));
        pelvar::StopDrawRecording(hWnd);

        // Asked again, the same request goes out again.
        const int nSends = MultiGridSends();
        // The request object is reused, not replaced: its status falls back to 1 and exactly one
        // more packet reaches the server.
        pBlock->_RequestData();
        EXPECT_EQ(pBlock->GetRequest(), pRequest);
        EXPECT_EQ(pRequest->GetStatus(), 1);
        ASSERT_TRUE(wqc::PumpUntil([&] { return MultiGridSends() == nSends + 1; }, 30000));
    }
}

// As the day goes on the boards' net buying moves and so does their order: a push brings the
// new ranking, so that the sample lists the largest net buying first.
TEST_F(MainForceServerTest, APushAfterTheOrderMovedBringsTheNewRanking)
{
    // The first ranking must have arrived before the clock moves; otherwise the later rows could
    // come from the first answer instead of the push.
    CBlockIndexInfoSample* pSample = MakeSample(CRect(0, 0, 330, 400));
    pSample->SetGoods(kIndex);
    CDS_MultiGridData* pRequest = pSample->GetRequest();
    ASSERT_NE(pRequest, nullptr);
    const std::vector<uint32_t> before = Ranked(0xFF);
    ASSERT_TRUE(wqc::PumpUntil([&] { return Rows(pRequest->m_arrCell[0]) == before; }, 30000));

    // A later minute of the session whose ranking differs.
    DWORD hhmmss = 140100;
    // Steps the time by one minute, from 140100 to 140200 and so on, until the server would rank
    // differently from before.
    for (; hhmmss < 150000; hhmmss += 100)
    {
        m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, hhmmss));
        if (Ranked(0xFF) != before)
            break;
    }
    // Fails here if no minute changed the order, since the wait for the new ranking would then
    // prove nothing.
    ASSERT_LT(hhmmss, 150000u);
    const std::vector<uint32_t> after = Ranked(0xFF);
    ASSERT_GE(m_lists.PushMultiGrids(), 1);
    ASSERT_TRUE(wqc::PumpUntil([&] { return Rows(pRequest->m_arrCell[0]) == after; }, 30000));
    // Largest first, each with its amount now.
    const CMultiGridCell& cell = pRequest->m_arrCell[0];
    // Each amount is checked against the server's figure for the new minute, and neighbours may be
    // equal but not rising.
    for (int i = 0; i < cell.m_nRows; ++i)
    {
        const double dWant = static_cast<double>(m_lists.MainForceNet(after[i]));
        EXPECT_NEAR(static_cast<double>(cell.m_pnValue[i]), dWant, std::abs(dWant) * 1e-6 + 1);
        if (i > 0)
        {
            EXPECT_LE(cell.m_pnValue[i], cell.m_pnValue[i - 1]) << i;
        }
    }
}

// Takes away one condition for a request at a time and looks at what was sent. The real connection
// is replaced by m_net, where the state can be set freely and sent requests are counted.
TEST_F(MainForceServerTest, NoRequestWithoutALinkContextOrShowingAndTheRowsStay)
{
    CBlockZLJM* pBars = MakeBars(CRect(0, 0, 320, 190));
    // No connection, a connection that is not up, no context: nothing is asked.
    m_context.m_pNetwork = nullptr;
    // The goods is remembered even though no request can be made yet, so the later calls to
    // _RequestData need no second SetGoods.
    pBars->SetGoods(kIndex);
    EXPECT_EQ(pBars->GetRequest(), nullptr);
    m_context.m_pNetwork = &m_net;
    m_net.state = WQC_STATE_CONNECTING;
    pBars->_RequestData();
    EXPECT_TRUE(m_net.sent.empty());
    m_net.state = WQC_STATE_CONNECTED;
    // The block's own pointer is taken away while the link is up, so the missing context is the
    // sole reason for sending nothing. It is put back before the visibility is tested.
    pBars->m_pContext = nullptr;
    pBars->_RequestData();
    EXPECT_TRUE(m_net.sent.empty());
    pBars->m_pContext = &m_context;

    // Hidden: nothing; shown again: asked.
    pBars->SetVisible(FALSE);
    pBars->_RequestData();
    EXPECT_TRUE(m_net.sent.empty());
    // Showing the block sends the request by itself; no call to _RequestData is needed.
    pBars->SetVisible(TRUE);
    ASSERT_EQ(m_net.sent.size(), 1u);
    CDS_MultiGridData* pRequest = pBars->GetRequest();
    ASSERT_EQ(m_net.Last<CDS_MultiGridData>(), pRequest);

    // Known rows are written by hand so that the check after the lost link can tell kept rows from
    // cleared or refilled ones.
    Answer(pRequest, 0, {{2002001, 500000000}});
    Answer(pRequest, 1, {{2002002, -300000000}});

    // The link goes: the block keeps its request and its rows.
    m_net.state = WQC_STATE_FAILED;
    pBars->_RequestData();
    EXPECT_EQ(pBars->GetRequest(), pRequest);
    EXPECT_EQ(m_net.sent.size(), 1u);
    EXPECT_EQ(pRequest->m_arrCell[0].m_pdwGoodsID[0], 2002001u);
}

// ---- The sector sample ---------------------------------------------------------------------

TEST_F(MainForceTest, FiguresFillTheBlockForAStockOrWithoutStaticDataAndTheListFitsOneRowAtLeast)
{
    m_context.m_pNetwork = &m_net;
    // Font heights differ between platforms, so the expected layout is worked out from the
    // measured sizes. With h = 14 and H = 18 the figures are 3 * 17 + 12 = 63 high, the title ends
    // at 84, and (400 - 21) / 20 = 18 rows are cut to 10.
    const int h = GetDigitFontSize("normalint").cy;
    const int H = GetDigitFontSize("largeint").cy;
    ASSERT_GT(h, 0);
    struct Case
    {
        DWORD goods;
        const char* disable;
        bool bList;
    } const cases[] = {{kStock, "0", false}, {kIndex, "1", false}, {kIndex, "0", true}};
    // The list needs both a goods other than the stock and static data that is not disabled; each
    // of the first two cases breaks one of these.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.goods);
        delete m_pSample;
        CBlockIndexInfoSample* pSample =
            MakeSample(CRect(0, 0, 330, 400), {{"disablestaticdata", c.disable}});
        pSample->SetGoods(c.goods);
        EXPECT_EQ(pSample->m_strTitle, "板块概况 （净买金额）");
        EXPECT_EQ(pSample->ShowsList() != FALSE, c.bList);
        const std::vector<pelvar::DrawCall> calls = Draw(pSample);
        for (const CBlockIndexInfoSample::Figure& f : CBlockIndexInfoSample::s_figures)
            EXPECT_TRUE(Drew(calls, f.pszLabel)) << f.pszLabel;
        // The title string is set in all three cases, but it is drawn just where the list is
        // shown.
        EXPECT_EQ(Drew(calls, "板块概况 （净买金额）"), c.bList);
        if (!c.bList)
        {
            EXPECT_EQ(pSample->m_rcFigures, CRect(0, 0, 330, 400));
            EXPECT_TRUE(pSample->m_rcList.IsRectEmpty());
            continue;
        }
        EXPECT_EQ(pSample->m_rcFigures, CRect(0, 0, 330, 3 * (h + 3) + 12));
        EXPECT_EQ(pSample->m_rcTitle, CRect(0, 3 * (h + 3) + 12, 330, 3 * (h + 3) + 15 + H));
        EXPECT_EQ(pSample->m_nFitRows, std::min(10, (400 - (H + 3)) / (h + 6)));
    }

    // Counted over the whole block less the title bar, the rows that fit are at least one
    // even in a block too short for one; drawn, the list stops at its area's bottom.
    Named(2002001, "板块一");
    Named(2002002, "板块二");
    Named(2002003, "板块三");
    // With h = 14 and H = 18 the second block is 109 high. Less the title bar's 21 that leaves 88,
    // and 88 / 20 counts 4 rows. But the list starts at 84, where 25 pixels hold the gap of 6 and
    // one row of 16, so one name is drawn. In the first block 4 / 20 gives 0, raised to 1, and the
    // list's area has no room at all.
    struct Short
    {
        int nHeight;
        int nFit;
        std::vector<std::string> drawn;
    } const shorts[] = {
        {H + 3 + 4, 1, {}},
        {3 * (h + 3) + 12 + H + 3 + 6 + (h + 2) + 3,
         (3 * (h + 3) + 12 + 6 + (h + 2) + 3) / (h + 6),
         {"板块一"}},
    };
    for (const Short& c : shorts)
    {
        SCOPED_TRACE(c.nHeight);
        delete m_pSample;
        CBlockIndexInfoSample* pShort = MakeSample(CRect(0, 0, 330, c.nHeight));
        pShort->SetGoods(kIndex);
        ASSERT_TRUE(pShort->ShowsList());
        Answer(pShort->GetRequest(), 0, {{2002001, 1}, {2002002, 2}, {2002003, 3}});
        EXPECT_EQ(pShort->m_nFitRows, c.nFit);
        const std::vector<pelvar::DrawCall> calls = Draw(pShort);
        // Checks both directions: a name that should fit is drawn and one that should not is
        // absent.
        for (const char* pszName : {"板块一", "板块二", "板块三"})
            EXPECT_EQ(Drew(calls, pszName),
                      std::find(c.drawn.begin(), c.drawn.end(), pszName) != c.drawn.end())
                << pszName;
    }
}

// Works out points from the row layout and then sends real mouse messages, so the hit test and the
// click handling are checked against the same places.
TEST_F(MainForceTest, TheSampleListsNameAmountAndChangeAndAReleaseOnANamePostsItsBoard)
{
    m_context.m_pNetwork = &m_net;
    Named(2002001, "银行");
    Named(2002002, "券商");
    CBlockIndexInfoSample* pSample = MakeSample(CRect(0, 0, 330, 400));
    pSample->SetGoods(kIndex);
    CDS_MultiGridData* pRequest = pSample->GetRequest();
    ASSERT_NE(pRequest, nullptr);
    Answer(pRequest, 0, {{2002001, 1234567890}, {2002002, -50000000}});
    const std::vector<pelvar::DrawCall> calls = Draw(pSample);
    EXPECT_TRUE(Drew(calls, "银行"));
    EXPECT_TRUE(Drew(calls, "券商"));

    const int h = GetDigitFontSize("normalint").cy;
    // Rows start 6 below the title and are h + 2 high. With h = 14 the second covers 16 to 32
    // below nTop: the point at 24 hits index 1, and the one at 33 lies past the two rows. At x =
    // 200 the point is beside the names, which are the clickable part.
    const int nTop = pSample->m_rcTitle.bottom + 6;
    const CPoint onSecond(40, nTop + (h + 2) + (h + 2) / 2);
    const CPoint pastTheRows(40, nTop + 2 * (h + 2) + 1);
    const CPoint inTheAmounts(200, onSecond.y);
    EXPECT_EQ(pSample->SectorAt(onSecond), 1);
    EXPECT_EQ(pSample->SectorAt(pastTheRows), -1);
    EXPECT_EQ(pSample->SectorAt(inTheAmounts), -1);

    // Returns the boards posted by one press and release. The page's messages are cleared first,
    // and pending events are run before reading because the block posts its message. The capture
    // must be gone after each click, also when nothing opens.
    auto click = [&](CPoint down, CPoint up)
    {
        m_page.messages.clear();
        pSample->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
        pSample->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(::GetCapture(), nullptr);
        return m_page.WParamsOf(WM_OVERVIEW_OPENGOODS);
    };
    EXPECT_EQ(click(onSecond, onSecond), std::vector<WPARAM>{2002002});
    // Released on another board: that one opens.
    EXPECT_EQ(click(onSecond, CPoint(40, nTop + 1)), std::vector<WPARAM>{2002001});
    // Pressed beside the names, or released off them: nothing.
    EXPECT_TRUE(click(inTheAmounts, onSecond).empty());
    EXPECT_TRUE(click(onSecond, pastTheRows).empty());
}

// ---- The top and bottom three --------------------------------------------------------------

TEST_F(MainForceTest, BarsShareOneScaleAndNarrowWithMoreRows)
{
    // Draws known amounts and compares the rectangles the block leaves in m_tips and m_clicks.
    // These are filled while painting, so each new answer has to be drawn before they are read.
    m_context.m_pNetwork = &m_net;
    for (DWORD id = 2002001; id <= 2002006; ++id)
        Named(id, "行业");
    const int kWidth = 320, kHeight = 190;
    CBlockZLJM* pBars = MakeBars(CRect(0, 0, kWidth, kHeight),
                                 {{"frame_space_left", "6"}, {"frame_space_right", "4"}});
    pBars->SetGoods(kIndex);
    CDS_MultiGridData* pRequest = pBars->GetRequest();
    ASSERT_NE(pRequest, nullptr);
    // The width is halved between the two charts. Here left is 6, right 316 and m 161, so the
    // buying chart is 145 wide; one bar takes 145 - 12 = 133, and with two rows a bar takes 133 /
    // 3 = 44.
    const int left = 6, right = kWidth - 4, m = (left + right) / 2;
    const int nAreaWidth0 = (m - 10) - left;
    const int s = GetDigitFontSize("smallint").cy;
    const int nBase = (kHeight - 8) - (2 * s + 2) - 6;
    // The height of the largest bar. With s = 12, nBase is 182 - 26 - 6 = 150 and U is 118, so 400
    // million against 800 million ends 59 above the base, at 91.
    const int U = nBase - (8 + 24);

    struct Case
    {
        std::vector<std::pair<DWORD, INT64>> top, bottom;
        int nBarWidth0;
    } const cases[] = {
        {{{2002001, 400000000}}, {{2002004, -800000000}}, nAreaWidth0 - 12},
        {{{2002001, 400000000}, {2002002, 100000000}},
         {{2002004, -800000000}, {2002005, -200000000}},
         (nAreaWidth0 - 12) / 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.top.size());
        Answer(pRequest, 0, c.top);
        Answer(pRequest, 1, c.bottom);
        const std::vector<pelvar::DrawCall> calls = Draw(pBars);
        ASSERT_EQ(pBars->m_tips.size(), c.top.size() + c.bottom.size());
        // Buying bars come first in m_tips, selling bars after them. The selling rows are laid out
        // in reverse, so the first row of the bottom cell, the largest outflow, is the last entry.
        const CRect first = pBars->m_tips[0].first;
        EXPECT_EQ(first.left, left + 6);
        EXPECT_EQ(first.Width(), c.nBarWidth0);
        EXPECT_EQ(first.bottom, nBase);
        // 4 of 8 hundred million: half the usable height; the largest outflow fills it.
        EXPECT_EQ(first.top, nBase - U / 2);
        EXPECT_EQ(pBars->m_tips[0].second, "4.000亿元");
        // The selling chart ends with its largest outflow on the right.
        const auto& last = pBars->m_tips.back();
        EXPECT_EQ(last.first.top, nBase - U);
        EXPECT_EQ(last.second, "-8.000亿元");
        // The buying bar runs from the lighter red at its left edge, the selling one from the
        // lighter green.
        auto lineAt = [&](int x, int y)
        {
            // Looks for a line by its starting point. The fallback value cannot come from RGB,
            // whose top byte is zero, so a missing line fails the colour check.
            for (const pelvar::DrawCall& call : calls)
                if (call.op == "Line" && call.points.size() == 2 && call.points[0].x == x &&
                    call.points[0].y == y)
                    return call.color;
            return COLORREF(0xFFFFFFFF);
        };
        EXPECT_EQ(lineAt(first.left, first.top), RGB(213, 56, 40));
        EXPECT_EQ(lineAt(last.first.left, last.first.top), RGB(0, 196, 8));
        // The names are the click items.
        ASSERT_EQ(pBars->m_clicks.size(), pBars->m_tips.size());
        EXPECT_EQ(pBars->m_clicks[0].second, 2002001u);
        EXPECT_EQ(pBars->m_clicks.back().second, 2002004u);
    }

    // A small amount still gets a pixel, and its tip stands 12 pixels high.
    Answer(pRequest, 0, {{2002001, 1}});
    Answer(pRequest, 1, {{2002004, -800000000}});
    Draw(pBars);
    // Against 800 million, 1 yuan scales to less than a pixel. The rectangle in m_tips is raised
    // to 12 so that the mouse can still find it.
    EXPECT_EQ(pBars->m_tips[0].first.top, nBase - 12);

    // Nothing answered, or only zeros: the no-data text and nothing to point at.
    for (const auto& rows : {std::vector<std::pair<DWORD, INT64>>{},
                             std::vector<std::pair<DWORD, INT64>>{{2002001, 0}}})
    {
        // Both cells get the same rows. The earlier draws filled m_tips and m_clicks, so finding
        // them empty shows that painting clears them too.
        Answer(pRequest, 0, rows);
        Answer(pRequest, 1, rows);
        EXPECT_TRUE(Drew(Draw(pBars), "- 暂无数据 -"));
        EXPECT_TRUE(pBars->m_tips.empty());
        EXPECT_TRUE(pBars->m_clicks.empty());
    }
}

// Uses one board with a blank in its name and one without an entry in the goods table, to tell a
// name that is a link from one that is merely drawn.
TEST_F(MainForceTest, APressOnABoardsNamePostsItAndAnUnknownBoardIsNoLink)
{
    m_context.m_pNetwork = &m_net;
    Named(2002001, "银 行");
    TipBars* pBars = MakeBars<TipBars>(CRect(0, 0, 320, 190));
    pBars->SetGoods(kIndex);
    CDS_MultiGridData* pRequest = pBars->GetRequest();
    ASSERT_NE(pRequest, nullptr);
    // The second board is not in the goods table.
    Answer(pRequest, 0, {{2002001, 300000000}, {2002009, 100000000}});
    Answer(pRequest, 1, {{2002001, 300000000}});
    const std::vector<pelvar::DrawCall> calls = Draw(pBars);
    EXPECT_TRUE(Drew(calls, "银行")); // the blank goes
    // The unknown board has an entry as well; it is the press on it that must have no effect.
    ASSERT_EQ(pBars->m_clicks.size(), 3u);

    auto press = [&](const CRect& rc)
    {
        m_page.messages.clear();
        const CPoint pt = rc.CenterPoint();
        pBars->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pelvar::ProcessPendingEvents();
        // Read between press and release, as the release gives the capture up. Taking the capture
        // is the sign that the press hit a link.
        const bool bCaptured = ::GetCapture() == pBars->GetSafeHwnd();
        pBars->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        EXPECT_EQ(::GetCapture(), nullptr);
        return std::make_pair(m_page.WParamsOf(WM_OVERVIEW_OPENGOODS), bCaptured);
    };
    const auto known = press(pBars->m_clicks[0].first);
    EXPECT_EQ(known.first, std::vector<WPARAM>{2002001});
    EXPECT_TRUE(known.second);
    const auto unknown = press(pBars->m_clicks[1].first);
    EXPECT_TRUE(unknown.first.empty());
    EXPECT_FALSE(unknown.second);
    // A press on the bar itself posts nothing, although the bar belongs to a known board.
    EXPECT_TRUE(press(pBars->m_tips[0].first).first.empty());

    // Over a bar its amount shows as a tip; over a name there is no tip.
    const CPoint onBar = pBars->m_tips[0].first.CenterPoint();
    pBars->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onBar.x, onBar.y));
    ASSERT_EQ(pBars->tips.size(), 1u);
    EXPECT_EQ(pBars->tips[0].first, "3.000亿元");
    EXPECT_EQ(pBars->tips[0].second, pBars->m_tips[0].first);
    const CPoint onName = pBars->m_clicks[0].first.CenterPoint();
    pBars->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(onName.x, onName.y));
    // The count stays at the one tip from the bar, so moving onto the name asked for none.
    EXPECT_EQ(pBars->tips.size(), 1u);
}

} // namespace mainforcetest
