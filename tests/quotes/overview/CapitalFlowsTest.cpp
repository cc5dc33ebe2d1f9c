// The capital-flow block: ten days of main-force net flow from the test server as columns around
// a zero line, the one retry of a short answer on the test clock, the tips with date and weekday,
// and a goods change that empties the graph at once. Driven by calls and messages on Qt's
// offscreen platform; columns checked on the recording DC.
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/Data.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/PacketHead.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/overview/BlockCapitalFlows.h"
#include "shell/app/UAClient.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/quotes/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace capitalflowstest
{

constexpr DWORD kDate = 20251215; // a Monday
constexpr int kWidth = 320;
constexpr int kHeight = 160;

// The block with the tips it was asked to show.
class TipBlock : public CBlockCapitalFlows
{
public:
    using CBlockCapitalFlows::CBlockCapitalFlows;
    void ShowSystemTips(const CString& strText, const CRect& rc) override
    {
        tips.emplace_back(std::string(strText), rc);
    }
    std::vector<std::pair<std::string, CRect>> tips;
};

COLORREF Skin(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

class CapitalFlowsTest : public paneltest::PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        CSystemInfo::GetInstance().m_nCurDate = kDate;
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
    }
    void TearDown() override
    {
        delete m_pBlock;
        m_pBlock = nullptr;
        SetUsageRecordSinkForTest(nullptr);
        requesttest::ReleaseDSNetwork();
        m_server.Stop();
        PanelFixture::TearDown();
    }
    TipBlock* Make()
    {
        m_pBlock = Place(new TipBlock(&m_page), CRect(0, 0, kWidth, kHeight));
        return m_pBlock;
    }
    void Serve()
    {
        ASSERT_TRUE(m_server.Start());
        ASSERT_TRUE(requesttest::ConnectDSNetwork(m_server.Port()));
    }
    int BarRequests() const
    {
        int n = 0;
        for (const testkit::QuotePacket& p : m_server.Received())
            n += p.packetId == testkit::SeriesService::kBarPacket &&
                 !(p.flags & wqc::kHeadFlagCancel);
        return n;
    }
    DWORD Goods(bool bListedToday)
    {
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare && !g.suspended &&
                (g.listDate == kDate) == bListedToday)
            {
                testkit::Quote q;
                CGoods* p = GetGoodsTable()->GetGoods(g.id, TRUE);
                if (m_market.GetQuote(g.id, q))
                    m_market.FillGoods(q, *p);
                return g.id;
            }
        return 0;
    }
    // A goods of the market without its quote: its day series holds nothing before it is
    // answered.
    DWORD BareGoods(DWORD dwNot)
    {
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::AShare && !g.suspended && g.listDate != kDate &&
                g.id != dwNot)
            {
                CGoods* p = GetGoodsTable()->GetGoods(g.id, TRUE);
                p->m_cMarket = static_cast<signed char>(g.id / 1000000);
                p->m_dwCode = g.id % 1000000;
                return g.id;
            }
        return 0;
    }
    // The filled columns inside the plot.
    std::vector<pelvar::DrawCall> Columns()
    {
        pelvar::StartDrawRecording(m_pBlock->GetSafeHwnd());
        const std::vector<pelvar::DrawCall> calls = Paint(m_pBlock);
        pelvar::StopDrawRecording(m_pBlock->GetSafeHwnd());
        std::vector<pelvar::DrawCall> columns;
        const CRect plot = m_pBlock->m_pGraph->m_rcPlot;
        for (const pelvar::DrawCall& c : Only(calls, "FillRect"))
            if (c.rect.top >= plot.top && c.rect.bottom <= plot.bottom &&
                c.rect.left >= plot.left && c.rect.right <= plot.right)
                columns.push_back(c);
        m_lastCalls = calls;
        return columns;
    }
    // Values of a graph made by hand, as the block would make it from these days.
    void Days(const std::vector<std::pair<DWORD, double>>& days)
    {
        m_pBlock->m_pFlows->m_arrFlows.RemoveAll();
        for (const auto& [date, value] : days)
            m_pBlock->m_pFlows->m_arrFlows.Add(CMajorCapitalInOut{date, value});
        m_pBlock->BuildGraph();
    }

    pelvar::ManualClock m_clock{1000000, testkit::Market::UnixMsAt(kDate, 160000)};
    pelvar::ScopedClock m_scoped{m_clock};
    testkit::Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::SeriesService m_series{m_server, m_market};
    TipBlock* m_pBlock = nullptr;
    std::vector<int> usage;
    std::vector<pelvar::DrawCall> m_lastCalls;
};

TEST_F(CapitalFlowsTest, TenDaysFromTheServerWithTipsAndAGoodsChangeEmptiesTheGraphAtOnce)
{
    Serve();
    const DWORD id = Goods(false);
    ASSERT_NE(id, 0u);
    TipBlock* pBlock = Make();
    pBlock->SetGoods(id);
    ASSERT_TRUE(
        wqc::PumpUntil([&] { return pBlock->m_pGraph->m_arrValues.GetSize() == 10; }, 30000));
    EXPECT_EQ(pBlock->m_dwRetryGoodsID, 0u);
    const CStockDotGraphSample& graph = *pBlock->m_pGraph;
    EXPECT_EQ(graph.m_strTitle, "近10日资金流向");
    EXPECT_EQ(graph.m_rcPlot, CRect(12, 60, kWidth - 12, 150));
    EXPECT_EQ(graph.m_nSlotWidth, (kWidth - 24) / 10);

    const std::vector<testkit::DayBar> bars = m_market.DayBars(id);
    ASSERT_GE(bars.size(), 10u);
    const std::vector<pelvar::DrawCall> columns = Columns();
    ASSERT_EQ(columns.size(), 10u);
    const int p = (kWidth - 24) / 10;
    for (int i = 0; i < 10; ++i)
    {
        const testkit::DayBar& bar = bars[bars.size() - 10 + static_cast<size_t>(i)];
        EXPECT_EQ(graph.m_arrValues[i].m_dwDate, bar.date);
        EXPECT_EQ(columns[static_cast<size_t>(i)].rect.left, 12 + i * p + p / 5) << i;
        EXPECT_EQ(columns[static_cast<size_t>(i)].color,
                  graph.m_arrValues[i].m_dNetInflow < 0 ? Skin("fall") : Skin("rise"))
            << i;
    }
    EXPECT_TRUE(paneltest::PanelFixture::HasText(m_lastCalls, "近10日资金流向"));

    // The tip of the newest day: its figure, date and weekday.
    const auto* pTip = static_cast<const CStockDotGraphSample::TipItem*>(graph.m_arrTips[9]);
    CString strWant;
    strWant.Format("%.1f  %d/%d/%d 一", graph.m_arrValues[9].m_dNetInflow, 2025, 12, 15);
    EXPECT_EQ(graph.m_arrValues[9].m_dwDate, kDate);
    EXPECT_EQ(pTip->strText, strWant);
    const CPoint pt = pTip->rc.CenterPoint();
    pBlock->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_EQ(pBlock->tips.size(), 1u);
    EXPECT_EQ(pBlock->tips[0].first, std::string(strWant));
    EXPECT_EQ(pBlock->tips[0].second, pTip->rc);
    // Outside the plot nothing shows.
    pBlock->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, 20));
    EXPECT_EQ(pBlock->tips.size(), 1u);
    // A click counts.
    pBlock->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(usage, std::vector<int>{3609});

    // Another goods: the old days go at once; title and legend stay over the no-data text.
    const int nRequests = BarRequests();
    pBlock->SetGoods(BareGoods(id));
    ASSERT_NE(pBlock->m_pGraph, nullptr);
    EXPECT_EQ(pBlock->m_pGraph->m_arrValues.GetSize(), 0);
    EXPECT_TRUE(Columns().empty());
    EXPECT_TRUE(paneltest::PanelFixture::HasText(m_lastCalls, "近10日资金流向"));
    EXPECT_TRUE(paneltest::PanelFixture::HasText(m_lastCalls, "资金净流入"));
    EXPECT_TRUE(paneltest::PanelFixture::HasText(m_lastCalls, "- 暂无数据 -"));
    ASSERT_TRUE(wqc::PumpUntil([&] { return BarRequests() > nRequests; }, 30000));
}

TEST_F(CapitalFlowsTest, AShortAnswerIsAskedAgainOnceAfterTwoSeconds)
{
    Serve();
    const DWORD id = Goods(true);
    ASSERT_NE(id, 0u);
    TipBlock* pBlock = Make();
    pBlock->SetGoods(id);
    // The day's own bar shows at once; the answer brings no more and starts the retry.
    EXPECT_EQ(pBlock->m_pGraph->m_arrValues.GetSize(), 1);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pBlock->m_dwRetryGoodsID == id; }, 30000));
    EXPECT_EQ(pBlock->m_pGraph->m_arrValues.GetSize(), 1);
    EXPECT_EQ(BarRequests(), 1);
    // Not before the two seconds are over.
    m_clock.Advance(1900);
    for (int i = 0; i < 5; ++i)
        wqc::PumpEvents();
    EXPECT_EQ(BarRequests(), 1);
    m_clock.Advance(100);
    ASSERT_TRUE(wqc::PumpUntil([&] { return BarRequests() == 2; }, 30000));
    // The second short answer is shown, and nothing more is asked.
    ASSERT_TRUE(wqc::PumpUntil([&] { return pBlock->m_dwRetryGoodsID == 0; }, 30000));
    EXPECT_EQ(pBlock->m_pGraph->m_arrValues.GetSize(), 1);
    m_clock.Advance(5000);
    for (int i = 0; i < 5; ++i)
        wqc::PumpEvents();
    EXPECT_EQ(BarRequests(), 2);
}

TEST_F(CapitalFlowsTest, ColumnsKeepTheTenDayPitchAndAZeroDayIsOnePixelAboveTheLine)
{
    TipBlock* pBlock = Make();
    const int T = 60, B = 150, y0 = T + (B - T) / 2;
    const int p = (kWidth - 24) / 10;
    struct Case
    {
        std::vector<std::pair<DWORD, double>> days;
        // Expected column rectangles' tops and bottoms, and colours: 1 rise, -1 fall.
        std::vector<std::tuple<int, int, int>> columns;
        std::vector<std::pair<int, int>> tips;
    } const cases[] = {
        // Four days: at the left, ten-day pitch; the zero day a pixel above the line.
        {{{20251209, 100}, {20251210, 0}, {20251211, -50}, {20251212, 25}},
         {{T, y0 - 1, 1}, {y0 - 2, y0 - 1, 1}, {y0 + 2, T + 67 + 2, -1}, {T + 33 - 1, y0 - 1, 1}},
         {{T, y0 - 1}, {y0 - 13, y0 - 1}, {y0 + 2, T + 67 + 2}, {T + 33 - 1, y0 - 1}}},
        // All equal: every column reaches the plot's top.
        {{{20251211, 7}, {20251212, 7}},
         {{T, y0 - 1, 1}, {T, y0 - 1, 1}},
         {{T, y0 - 1}, {T, y0 - 1}}},
        // A tiny outflow still shows below the line, its tip twelve pixels tall.
        {{{20251211, -0.001}, {20251212, 1000}},
         {{y0 + 2, y0 + 3, -1}, {T, y0 - 1, 1}},
         {{y0 + 2, y0 + 14}, {T, y0 - 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.days.size());
        Days(c.days);
        const std::vector<pelvar::DrawCall> columns = Columns();
        ASSERT_EQ(columns.size(), c.columns.size());
        const CStockDotGraphSample& graph = *pBlock->m_pGraph;
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const int x = 12 + static_cast<int>(i) * p;
            EXPECT_EQ(columns[i].rect.left, x + p / 5) << i;
            EXPECT_EQ(columns[i].rect.right, x + p - p / 5) << i;
            EXPECT_EQ(columns[i].rect.top, std::get<0>(c.columns[i])) << i;
            EXPECT_EQ(columns[i].rect.bottom, std::get<1>(c.columns[i])) << i;
            EXPECT_EQ(columns[i].color, std::get<2>(c.columns[i]) > 0 ? Skin("rise") : Skin("fall"))
                << i;
            const auto* pTip =
                static_cast<const CStockDotGraphSample::TipItem*>(graph.m_arrTips[i]);
            EXPECT_EQ(pTip->rc.top, c.tips[i].first) << i;
            EXPECT_EQ(pTip->rc.bottom, c.tips[i].second) << i;
        }
        // The zero line across the plot.
        EXPECT_TRUE(std::any_of(m_lastCalls.begin(), m_lastCalls.end(),
                                [&](const pelvar::DrawCall& call)
                                {
                                    return call.op == "Line" && call.points.size() == 2 &&
                                           call.points[0].y == y0 && call.points[0].x == 12 &&
                                           call.color == Skin("color_ex47");
                                }));
    }

    // Nothing but zeros: the no-data text in place of columns.
    Days({{20251211, 0}, {20251212, 0}});
    EXPECT_TRUE(Columns().empty());
    EXPECT_TRUE(paneltest::PanelFixture::HasText(m_lastCalls, "- 暂无数据 -"));

    // An update of a series the block does not hold is refused: the graph stays as it is.
    const CStockDotGraphSample* pGraph = pBlock->m_pGraph.get();
    CData* pOther = GetGoodsTable()->GetGoods(600000, TRUE)->GetData(DATA_TYPE_DAY_BARS, 1, 2, 1);
    ASSERT_NE(pOther, nullptr);
    pBlock->OnDataUpdate(pOther);
    pBlock->OnDataNotify(pOther, 1);
    pOther->Release();
    EXPECT_EQ(pBlock->m_pGraph.get(), pGraph);
    EXPECT_EQ(pBlock->m_pGraph->m_arrValues.GetSize(), 2);
    EXPECT_EQ(pBlock->m_dwRetryGoodsID, 0u);
}

TEST(CapitalFlowsWeekdayTest, CalendarDatesHaveTheirWeekdayAndOthersAQuestionMark)
{
    struct
    {
        DWORD date;
        const char* day;
    } const cases[] = {
        {20251214, "日"}, {20251215, "一"}, {20251216, "二"}, {20251217, "三"},
        {20251218, "四"}, {20251219, "五"}, {20251220, "六"}, {20240229, "四"},
        {20000229, "二"}, {19000101, "一"}, {0, "?"},         {20250229, "?"},
        {20251301, "?"},  {20251200, "?"},  {18991231, "?"},  {20250431, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(WeekdayText(c.date)), c.day) << c.date;
}

} // namespace capitalflowstest
