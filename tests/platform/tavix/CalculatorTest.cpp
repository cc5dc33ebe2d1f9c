// The signature calculator and the tower series.
#include "platform/tavix/CalcMLX.h"
#include "platform/tavix/CalcTWR.h"
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace tavixtest;

namespace
{

// 90 quiet bars around 10, then a rising bar on heavy volume at 70, drifting up, and a close
// back at the buy bar's open at 80.
void FillQuiet(CCalcMLX& calc, int n)
{
    for (int i = 0; i < n; ++i)
    {
        double c = 10 + 0.05 * ((i % 4) - 1.5);
        calc.SetBar(i, 20240101 + i, 0, c, c + 0.1, c - 0.1, c, c * 1000, 1000);
    }
}

TEST(CalcMLX, BuysOnABreakoutAndSellsAtTheBuyBarsOpen)
{
    CCalcMLX calc;
    calc.Alloc(100);
    calc.SetGoods(600000, 0.1);
    calc.SetPeriod(1);
    FillQuiet(calc, 90);
    calc.SetBar(70, 20240171, 0, 10.5, 11.2, 10.4, 10.9, 5e6, 5000); // the limit lies at 10.97
    for (int i = 71; i < 80; ++i)
        calc.SetBar(i, 20240101 + i, 0, 11, 11.3, 10.9, 11.1, 1e6, 1000);
    calc.SetBar(80, 20240181, 0, 11, 11.1, 10.3, 10.5, 1e6, 1000); // close at the buy bar's open
    calc.SetRange(0, 90);
    calc.Calc(0, 90);
    EXPECT_EQ(90, calc.m_nResult);
    EXPECT_EQ(1, calc.GetSignal(70));
    EXPECT_EQ(1.0, calc.m_pBuy[70]);
    EXPECT_EQ(CCalcMLX::kBuy | CCalcMLX::kHeld, calc.m_pFlag[70]);
    for (int i = 71; i < 80; ++i)
    {
        EXPECT_EQ(2, calc.GetSignal(i)) << i;
        EXPECT_EQ(CCalcMLX::kHeld, calc.m_pFlag[i]) << i;
        EXPECT_EQ(1.0, calc.m_pHold[i]);
    }
    EXPECT_EQ(255, calc.GetSignal(80));
    EXPECT_EQ(1.0, calc.m_pSell[80]);
    EXPECT_EQ(0.0, calc.m_pHold[80]);
    EXPECT_EQ(CCalcMLX::kSell, calc.m_pFlag[80]);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(0, calc.GetSignal(i)) << i;
    EXPECT_EQ(10.5, calc.GetOpen(70));
    EXPECT_EQ(10.9, calc.GetClose(70));
    EXPECT_EQ(5000.0, calc.GetVolume(70));
    EXPECT_EQ(20240171u, calc.GetTime(70));
}

TEST(CalcMLX, NoSignalAtTheLimitOnOtherPeriodsOrBeforeSixtyBars)
{
    auto run = [](double limitRatio, int period, int breakout)
    {
        CCalcMLX calc;
        calc.Alloc(100);
        calc.SetGoods(600000, limitRatio);
        calc.SetPeriod(period);
        FillQuiet(calc, 90);
        calc.SetBar(breakout, 0, 0, 10.5, 11.2, 10.4, 10.9, 5e6, 5000);
        calc.SetRange(0, 90);
        calc.Calc(0, 90);
        return calc.GetSignal(breakout);
    };
    EXPECT_EQ(1, run(0.1, 1, 70));
    EXPECT_EQ(0, run(0.05, 1, 70)); // an ST goods: its limit lies at 10.47
    EXPECT_EQ(0, run(0.1, 0, 70));  // not a K-line period
    EXPECT_EQ(0, run(0.1, 1, 58));  // before the 60th bar
    EXPECT_EQ(1, run(0.1, 6, 59));
    // indexes outside the bars read as nothing
    CCalcMLX empty;
    EXPECT_EQ(0, empty.GetSignal(5));
    EXPECT_EQ(0.0, empty.GetClose(5));
    empty.Calc(0, 10);
}

TEST(CalcTWR, BoxesTurnAtThePreviousBoxEdge)
{
    std::vector<Bar> bars = BarsFromCloses({11, 12, 12.5, 11, 11.5, 13});
    bars[0].open = 10;
    auto records = DayRecords(bars, 4);
    CCalcTWR twr;
    twr.SetBars(records.data(), 10);
    twr.SetDataType(4, 1);
    twr.SetRange(0, 6);
    twr.CalcTWR(0, 6);
    struct Want
    {
        int dir;
        double p1, p2, p3;
    } want[] = {
        {1, 11, 10, 11},   {1, 12, 11, 12},     {1, 12.5, 12, 12.5},
        {0, 12.5, 11, 12}, {0, 11.5, 11, 11.5}, {1, 13, 11.5, 11.5},
    };
    ASSERT_EQ(6, twr.m_nResult);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(want[i].dir, twr.m_pDir[i]) << i;
        EXPECT_EQ(want[i].p1, twr.m_pPrice1[i]) << i;
        EXPECT_EQ(want[i].p2, twr.m_pPrice2[i]) << i;
        EXPECT_EQ(want[i].p3, twr.m_pPrice3[i]) << i;
    }
    // minute bars carry no tower; no bars, nothing
    twr.SetDataType(13, 0);
    twr.CalcTWR(0, 6);
    EXPECT_EQ(0, twr.m_nResult);
    CCalcTWR none;
    none.Alloc(5);
    none.CalcTWR(0, 5);
    EXPECT_EQ(0, none.m_nResult);
}

} // namespace
