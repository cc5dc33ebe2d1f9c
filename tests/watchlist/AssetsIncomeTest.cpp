// The day's profit chart of the positions view: the axis ticks, the positions line against the
// CSI 300 from the minute replies, the current minute held back until the clock passes it, a new
// trading date starting over, and an empty index reply asked again on a timer. The data-server
// connection is one that keeps what is sent; the replies are filled in by the test.
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/series/MinuteData.h"
#include "platform/win/user/GuiTesting.h"
#include "testkit/CollectingNetwork.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/watchlist/PositionsTestSupport.h"
#include "watchlist/positions/BlockAssetsIncome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(AssetsIncomeTicksTest, TicksCoverTheRangeInRoundSteps)
{
    const struct
    {
        double dMin, dMax;
        std::vector<double> ticks;
    } cases[] = {
        {-0.008, 0.008, {-0.01, -0.005, 0, 0.005, 0.01}},
        {0, 0.03, {-0.01, 0, 0.01, 0.02, 0.03, 0.04}},
        {-0.1, 0.02, {-0.125, -0.1, -0.075, -0.05, -0.025, 0, 0.025}},
        {0.02, 0.01, {}},
    };
    for (const auto& c : cases)
    {
        const auto ticks = CBlockAssetsIncome::CalcAxisTicks(c.dMin, c.dMax, 5);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.dMin << " " << c.dMax;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12) << c.dMin << " " << c.dMax << " " << i;
    }
}

class AssetsIncomeTest : public quotestest::GridFixture
{
protected:
    AssetsIncomeTest() : GridFixture(600, 260) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        m_pOldNet = *GetDSNetworkSlot();
        *GetDSNetworkSlot() = &m_net;
        CSystemInfo& info = CSystemInfo::GetInstance();
        m_nOldDate = info.m_nCurDate;
        m_nOldTime = info.m_nCurTime;
        info.m_nCurDate = 20261215;
        info.m_nCurTime = 100000;
        ASSERT_NE(positionstest::MakeGuestStore(), nullptr);
        // A 1000 shares (10.00 -> 10.50), B 500 shares (20.00 -> 19.00), the index +0.5 %.
        positionstest::MakeStock(600000, "甲股份", 10.0, 10.5);
        positionstest::MakeStock(600036, "乙银行", 20.0, 19.0);
        m_pIndex = positionstest::MakeStock(300, "沪深300", 3000.0, 3015.0);
        positionstest::Trade(600000, 1, 9.0, 1000);
        positionstest::Trade(600036, 1, 25.0, 500);
    }
    void TearDown() override
    {
        delete m_pIncome;
        m_pIncome = nullptr;
        *GetDSNetworkSlot() = m_pOldNet;
        m_net.Clear();
        CDataUserTrade::DeleteInstance();
        CSystemInfo::GetInstance().m_nCurDate = m_nOldDate;
        CSystemInfo::GetInstance().m_nCurTime = m_nOldTime;
        GridFixture::TearDown();
    }
    CBlockAssetsIncome* Make()
    {
        m_pIncome = new CBlockAssetsIncome(&m_page, nullptr);
        m_pIncome->m_pContext = &m_context;
        EXPECT_TRUE(m_pIncome->CreateBlock(&m_page, 1003));
        m_pIncome->SetRect(CRect(0, 0, 600, 260));
        m_pIncome->SetVisible(TRUE);
        pelvar::ProcessPendingEvents();
        return m_pIncome;
    }
    // Every pending series gets nMinutes minutes from 09:30 at its goods' latest price (the
    // index: none when bEmptyIndex), then hears of its reply.
    void AnswerAll(int nMinutes, bool bEmptyIndex = false)
    {
        const std::vector<CMinuteData*> pending = m_pIncome->GetPending();
        for (CMinuteData* pSeries : pending)
        {
            pSeries->m_arrMinute.RemoveAll();
            const bool bIndex = pSeries->m_pGoods->GetID() == 300;
            for (int i = 0; i < nMinutes && !(bIndex && bEmptyIndex); ++i)
            {
                CMinute minute;
                minute.m_wTime = static_cast<WORD>(930 + i);
                minute.m_nPrice = pSeries->m_pGoods->m_nLast;
                pSeries->m_arrMinute.Add(minute);
            }
        }
        for (CMinuteData* pSeries : pending)
            pSeries->NotifyDataListeners();
    }
    static int DrawnPoints(const std::vector<CBlockAssetsIncome::LinePoint>& line)
    {
        int n = 0;
        for (const auto& p : line)
            n += p.nTime != 0 ? 1 : 0;
        return n;
    }

    testkit::CollectingNetwork m_net;
    INetwork* m_pOldNet = nullptr;
    int m_nOldDate = 0, m_nOldTime = 0;
    CGoods* m_pIndex = nullptr;
    CBlockAssetsIncome* m_pIncome = nullptr;
};

// Nothing is asked while the block is out of view, not even on the holdings' changes; coming
// into view asks for the minutes of every holding and of the index, once while they are on
// their way.
TEST_F(AssetsIncomeTest, ComingIntoViewAsksForTheMinutesOnce)
{
    m_pIncome = new CBlockAssetsIncome(&m_page, nullptr);
    m_pIncome->m_pContext = &m_context;
    ASSERT_TRUE(m_pIncome->CreateBlock(&m_page, 1003));
    m_pIncome->SetRect(CRect(0, 0, 600, 260));
    m_pIncome->SetVisible(FALSE); // laid out in a group not shown
    for (WPARAM wParam : {0, 1})
        m_pIncome->DoMessage(3180, wParam, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_net.sent.empty());
    EXPECT_TRUE(m_pIncome->GetPending().empty());

    m_pIncome->SetVisible(TRUE);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_pIncome->GetPending().size(), 3u);
    EXPECT_EQ(m_net.sent.size(), 3u);
    m_pIncome->SetVisible(FALSE);
    m_pIncome->SetVisible(TRUE);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_net.sent.size(), 3u);

    // Answered, the lines are drawn; shown again later, the day's minutes are asked afresh.
    AnswerAll(6);
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 6);
    m_pIncome->SetVisible(FALSE);
    m_pIncome->SetVisible(TRUE);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_net.sent.size(), 6u);
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 6);
}

TEST_F(AssetsIncomeTest, HoldingsThatBalanceOutStayAtZeroBesideTheIndex)
{
    Make();
    ASSERT_EQ(m_pIncome->GetPending().size(), 3u);
    EXPECT_EQ(m_net.sent.size(), 3u);
    AnswerAll(6);
    EXPECT_TRUE(m_pIncome->GetPending().empty());
    const auto& holding = m_pIncome->GetChiCangLine();
    const auto& index = m_pIncome->Get300Line();
    ASSERT_EQ(DrawnPoints(holding), 6);
    ASSERT_EQ(DrawnPoints(index), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(holding[i].nTime, 930 + i);
        // base 20000, value 10500 + 9500 = 20000.
        EXPECT_NEAR(holding[i].dValue, 0.0, 1e-12);
        EXPECT_NEAR(index[i].dValue, 0.005, 1e-9);
    }
    // Within +-1 %: the axis runs from -1 % to 1 % by 0.5 %, labelled with one decimal.
    ASSERT_EQ(m_pIncome->GetTicks().size(), 5u);
    EXPECT_NEAR(m_pIncome->GetAxisMin(), -0.01, 1e-12);
    EXPECT_NEAR(m_pIncome->GetAxisMax(), 0.01, 1e-12);
    pelvar::StartDrawRecording(m_pIncome->GetSafeHwnd());
    m_pIncome->Invalidate(FALSE);
    m_pIncome->UpdateWindow();
    std::vector<std::string> labels;
    for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(m_pIncome->GetSafeHwnd()))
        if (call.op == "DrawText" && call.text.find('%') != std::string::npos)
            labels.push_back(call.text);
    pelvar::StopDrawRecording(m_pIncome->GetSafeHwnd());
    EXPECT_EQ(labels, (std::vector<std::string>{"-1.0%", "-0.5%", "0.0%", "0.5%", "1.0%"}));
}

TEST_F(AssetsIncomeTest, TheCurrentMinuteIsDrawnOnlyOnceTheClockPassedIt)
{
    CSystemInfo::GetInstance().m_nCurTime = 93420;
    Make();
    AnswerAll(5); // 09:30 .. 09:34
    EXPECT_EQ(DrawnPoints(m_pIncome->GetChiCangLine()), 4);
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 4);
    // 09:35: the index's quote and the holdings' quotes bring 09:34 in.
    CSystemInfo::GetInstance().m_nCurTime = 93505;
    m_pIndex->m_dwTime = 93500;
    m_pIncome->OnValueDataChanged(300);
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 5);
    m_pIncome->SendMessage(3095, 0, 0);
    EXPECT_EQ(DrawnPoints(m_pIncome->GetChiCangLine()), 5);
}

TEST_F(AssetsIncomeTest, ANewTradingDateOnTheIndexClearsAndAsksAgain)
{
    Make();
    AnswerAll(6);
    m_pIncome->OnValueDataChanged(300);
    ASSERT_EQ(DrawnPoints(m_pIncome->Get300Line()), 6);
    const size_t nSent = m_net.sent.size();
    CSystemInfo::GetInstance().m_nCurDate = 20261216;
    m_pIncome->OnValueDataChanged(300);
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 0);
    EXPECT_EQ(DrawnPoints(m_pIncome->GetChiCangLine()), 0);
    EXPECT_EQ(m_pIncome->GetPending().size(), 3u);
    EXPECT_EQ(m_net.sent.size(), nSent + 3);
}

TEST_F(AssetsIncomeTest, AnEmptyIndexReplyIsAskedAgainOnATimerNotAtOnce)
{
    Make();
    const size_t nSent = m_net.sent.size();
    AnswerAll(6, true);
    // The holdings arrived, the index did not: nothing is drawn and nothing is sent yet.
    EXPECT_EQ(m_pIncome->GetPending().size(), 3u);
    EXPECT_TRUE(m_pIncome->IsRetryArmed());
    EXPECT_EQ(m_net.sent.size(), nSent);
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 0);
    // Another empty reply before the timer changes nothing.
    m_pIncome->GetPending().back()->NotifyDataListeners();
    EXPECT_EQ(m_net.sent.size(), nSent);
    m_pIncome->SendMessage(WM_TIMER, CBlockAssetsIncome::kRetryTimer, 0);
    EXPECT_EQ(m_net.sent.size(), nSent + 1);
    EXPECT_FALSE(m_pIncome->IsRetryArmed());
    // The holdings push again (counted once each), then the index's minutes come: drawn.
    AnswerAll(6);
    EXPECT_TRUE(m_pIncome->GetPending().empty());
    EXPECT_EQ(DrawnPoints(m_pIncome->Get300Line()), 6);
}

} // namespace
