// The signature calculator and the tower series.
#include "platform/tavix/CalcMLX.h"
#include "platform/tavix/CalcTWR.h"
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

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
    // Bars made of days (week, month, quarter, other day counts, the user's days) get no
    // signal: their moves are no day's, and the daily limit and day averages mean nothing there.
    for (int period : {2, 3, 4, 5, 10})
        EXPECT_EQ(0, run(0.1, period, 70)) << period;
    // indexes outside the bars read as nothing
    CCalcMLX empty;
    EXPECT_EQ(0, empty.GetSignal(5));
    EXPECT_EQ(0.0, empty.GetClose(5));
    empty.Calc(0, 10);
}

// Which bars the last Calc judged: from the 60th bar of the range to its end on day and minute
// bars, none on the periods made of days and none after a Change.
TEST(CalcMLX, OnlyJudgedBarsAreSignatureBars)
{
    struct Case
    {
        int period;
        int begin;
        int firstJudged; // INT_MAX: none
    } const cases[] = {
        {1, 0, 59},      {6, 0, 59},      {1, 10, 69},      {2, 0, INT_MAX}, {3, 0, INT_MAX},
        {4, 0, INT_MAX}, {5, 0, INT_MAX}, {10, 0, INT_MAX}, {0, 0, INT_MAX},
    };
    for (const Case& c : cases)
    {
        CCalcMLX calc;
        calc.Alloc(100);
        calc.SetGoods(600000, 0.1);
        calc.SetPeriod(c.period);
        FillQuiet(calc, 90);
        calc.SetRange(c.begin, 90);
        calc.Calc(c.begin, 90);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(i >= c.firstJudged && i < 90, calc.IsJudged(i))
                << "period " << c.period << " from " << c.begin << ", bar " << i;
        calc.Change();
        EXPECT_FALSE(calc.IsJudged(80)) << c.period;
    }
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

// A price wandering in waves with volume bursts: positions are opened and closed along it.
void SetWavyBar(CCalcMLX& calc, int i, double dShift = 0)
{
    const double c = 10 + 2 * std::sin(i / 9.0) + 0.3 * std::sin(i * 1.7) + 0.01 * i + dShift;
    const double o = c - 0.2 * std::sin(i * 0.7 + 1);
    const double v = 800 + (i * 37) % 500;
    calc.SetBar(i, 20240101u + static_cast<DWORD>(i), 0, o, std::max(o, c) + 0.1,
                std::min(o, c) - 0.1, c, c * v, v);
}

// The same records, goods and range computed by a calculator that never computed before.
void ExpectSameAsWholeReplay(const CCalcMLX& calc, int nGoods, double dLimit, int nPeriod,
                             int nBegin, int nEnd, const char* what)
{
    CCalcMLX whole;
    whole.Alloc(calc.m_nCount);
    whole.SetGoods(nGoods, dLimit);
    whole.SetPeriod(nPeriod);
    for (int i = 0; i < calc.m_nCount; ++i)
        whole.SetBar(i, &calc.m_pBars[static_cast<size_t>(i) * 7]);
    whole.SetRange(nBegin, nEnd);
    whole.Calc(nBegin, nEnd);
    ASSERT_EQ(whole.m_nResult, calc.m_nResult) << what;
    for (int i = 0; i < calc.m_nCount; ++i)
    {
        ASSERT_EQ(whole.m_pFlag[i], calc.m_pFlag[i]) << what << ": bar " << i;
        ASSERT_EQ(whole.m_pBuy[i], calc.m_pBuy[i]) << what << ": bar " << i;
        ASSERT_EQ(whole.m_pSell[i], calc.m_pSell[i]) << what << ": bar " << i;
        ASSERT_EQ(whole.m_pHold[i], calc.m_pHold[i]) << what << ": bar " << i;
    }
}

// After a change of the newest bars the walk resumes from a kept state; any other change
// replays the range. Either way the results are those of a whole replay.
TEST(CalcMLX, ResumedWalkEqualsAWholeReplay)
{
    struct Step
    {
        const char* what;
        int nChanged;  // the bar written (-1 none)
        double dShift; // added to its close
        int nEnd;      // the range's end after the step
        int nBegin = 0;
        double dLimit = 0.1;
    };
    const Step steps[] = {
        {"the newest bar up", 299, 1.5, 300},
        {"the newest bar down", 299, -2.5, 300},
        {"the newest bar back", 299, 0, 300},
        {"a new bar", 300, 2.0, 301},
        {"another new bar, far down", 301, -3.0, 302},
        {"nothing changed", -1, 0, 302},
        {"the bar before the newest", 300, 1.0, 302},
        {"an older bar than the states kept", 250, 1.0, 302},
        {"a bar before the range's end written beyond it", 305, 1.0, 302},
        {"the range grows over that bar", -1, 0, 306},
        {"the range ends earlier", -1, 0, 280},
        {"the range begins later", -1, 0, 306, 40},
        {"another limit ratio", -1, 0, 306, 40, 0.05},
        {"the newest bar once more", 305, -1.0, 306, 40, 0.05},
    };
    CCalcMLX calc;
    calc.Alloc(400);
    calc.SetGoods(600000, 0.1);
    calc.SetPeriod(1);
    for (int i = 0; i < 300; ++i)
        SetWavyBar(calc, i);
    calc.SetRange(0, 300);
    calc.Calc(0, 300);
    int nBuys = 0, nSells = 0;
    for (const Step& step : steps)
    {
        if (step.nChanged >= 0)
            SetWavyBar(calc, step.nChanged, step.dShift);
        calc.SetGoods(600000, step.dLimit);
        calc.SetRange(step.nBegin, step.nEnd);
        calc.Calc(step.nBegin, step.nEnd);
        ExpectSameAsWholeReplay(calc, 600000, step.dLimit, 1, step.nBegin, step.nEnd, step.what);
        for (int i = 0; i < calc.m_nResult; ++i)
        {
            nBuys += calc.GetSignal(i) == 1;
            nSells += calc.GetSignal(i) == 255;
        }
    }
    EXPECT_GT(nBuys, 0);
    EXPECT_GT(nSells, 0);
    // A calculator told to forget replays as well.
    calc.Change();
    EXPECT_EQ(0, calc.m_nResult);
    calc.Calc(40, 306);
    ExpectSameAsWholeReplay(calc, 600000, 0.05, 1, 40, 306, "after Change");
}

// With the records' log the tower series carries on from the first changed bar; the boxes
// are those of a whole pass over the same records.
TEST(CalcTWR, CarriedOnTowersEqualAWholePass)
{
    std::vector<double> closes;
    for (int i = 0; i < 200; ++i)
        closes.push_back(10 + 2 * std::sin(i / 7.0) + 0.4 * std::sin(i * 1.3));
    std::vector<Bar> bars = BarsFromCloses(closes);
    auto records = DayRecords(bars, 20);
    auto log = std::make_shared<tavix::BarLog>();
    CCalcTWR twr;
    twr.SetBars(records.data(), 220);
    twr.SetBarLog(log);
    twr.SetDataType(4, 1);
    int nEnd = 200;
    twr.SetRange(0, nEnd);
    twr.CalcTWR(0, nEnd);
    auto rewrite = [&](int i, double close)
    {
        if (i >= static_cast<int>(bars.size()))
            bars.resize(static_cast<size_t>(i) + 1, bars.back());
        bars[static_cast<size_t>(i)].time = 20240101 + static_cast<uint32_t>(i);
        bars[static_cast<size_t>(i)].close = close;
        const auto fresh = DayRecords(bars, 220 - static_cast<int>(bars.size()));
        std::copy(fresh.begin(), fresh.end(), records.begin());
        log->Changed(i);
    };
    const struct
    {
        const char* what;
        int nBar;      // the bar changed (-1 none)
        double dClose; // its new close
        int nEnd;
    } steps[] = {
        {"the newest bar far up", 199, 20, 200},
        {"the newest bar far down", 199, 2, 200},
        {"a new bar", 200, 15, 201},
        {"nothing changed", -1, 0, 201},
        {"a bar in the middle", 100, 30, 201},
        {"the range ends earlier", -1, 0, 150},
        {"the range grows again", -1, 0, 201},
    };
    int nTurns = 0;
    for (const auto& step : steps)
    {
        if (step.nBar >= 0)
            rewrite(step.nBar, step.dClose);
        twr.SetRange(0, step.nEnd);
        twr.CalcTWR(0, step.nEnd);
        CCalcTWR whole;
        whole.SetBars(records.data(), 220);
        whole.SetDataType(4, 1);
        whole.SetRange(0, step.nEnd);
        whole.CalcTWR(0, step.nEnd);
        ASSERT_EQ(whole.m_nResult, twr.m_nResult) << step.what;
        for (int i = 0; i < 220; ++i)
        {
            ASSERT_EQ(whole.m_pDir[i], twr.m_pDir[i]) << step.what << ": bar " << i;
            ASSERT_EQ(whole.m_pPrice1[i], twr.m_pPrice1[i]) << step.what << ": bar " << i;
            ASSERT_EQ(whole.m_pPrice2[i], twr.m_pPrice2[i]) << step.what << ": bar " << i;
            ASSERT_EQ(whole.m_pPrice3[i], twr.m_pPrice3[i]) << step.what << ": bar " << i;
            nTurns += whole.m_pPrice3[i] != whole.m_pPrice1[i];
        }
    }
    EXPECT_GT(nTurns, 0);
}

} // namespace
