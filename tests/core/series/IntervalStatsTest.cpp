/*
 * Checks the totals over a run of bars: the highest and lowest price, the summed volume and
 * amount, and the net flow. The caller chooses whether the extremes come from the bars' highs and
 * lows or from their closes, and a range without bars gives zeros.
 */
#include "core/series/IntervalStats.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{

// The split halves come together again in the net: 300 in and 100 out are stored as 150, 150, 50
// and 50, and give 200.
CFDay StatBar(double dOpen, double dHigh, double dLow, double dClose, double dVolume,
              double dAmount, double dIn, double dOut)
{
    CFDay bar;
    std::tie(bar.m_dOpen, bar.m_dHigh, bar.m_dLow, bar.m_dClose, bar.m_dVolume, bar.m_dAmount) =
        std::tie(dOpen, dHigh, dLow, dClose, dVolume, dAmount);
    // Half of each side in order class 2, half in class 3.
    bar.m_pdFlow[CHART_FLOW_IN1] = bar.m_pdFlow[CHART_FLOW_IN2] = dIn / 2;
    bar.m_pdFlow[CHART_FLOW_OUT1] = bar.m_pdFlow[CHART_FLOW_OUT2] = dOut / 2;
    return bar;
}

} // namespace

TEST(IntervalStatsTest, RangeSumsTakeTheExtremesOfTheChosenPricesAndAddTheRest)
{
    // The highest high and the lowest low lie inside the range, away from the closes' extremes.
    const std::vector<CFDay> bars = {
        StatBar(10.0, 10.5, 9.8, 10.2, 100, 1000, 300, 100),
        StatBar(10.2, 11.9, 10.1, 10.9, 200, 2100, 50, 250),
        StatBar(10.9, 11.0, 9.1, 9.6, 300, 2900, 0, 40),
    };
    struct Case
    {
        const char* name;
        int nCount;
        intervalstats::RangePrices prices;
        double dHigh, dLow, dVolume, dAmount, dNet;
    };
    // Over the three bars the high is 11.9 from the second and the low 9.1 from the third, while
    // the closes reach only from 9.6 to 10.9. The net is 200 - 200 - 40 = -40.
    const Case cases[] = {
        {"K-line: highs and lows", 3, intervalstats::RangePrices::HighLow, 11.9, 9.1, 600, 6000,
         300 - 100 + 50 - 250 + 0 - 40},
        {"minute chart: closes", 3, intervalstats::RangePrices::Close, 10.9, 9.6, 600, 6000,
         300 - 100 + 50 - 250 + 0 - 40},
        {"one bar: its own extremes", 1, intervalstats::RangePrices::HighLow, 10.5, 9.8, 100, 1000,
         300 - 100},
        {"one bar by close", 1, intervalstats::RangePrices::Close, 10.2, 10.2, 100, 1000,
         300 - 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const intervalstats::RangeSums sums =
            intervalstats::SumRange(bars.data(), c.nCount, c.prices);
        EXPECT_DOUBLE_EQ(sums.dHigh, c.dHigh);
        EXPECT_DOUBLE_EQ(sums.dLow, c.dLow);
        EXPECT_DOUBLE_EQ(sums.dVolume, c.dVolume);
        EXPECT_DOUBLE_EQ(sums.dAmount, c.dAmount);
        EXPECT_DOUBLE_EQ(sums.dNet, c.dNet);
    }
}

TEST(IntervalStatsTest, AnEmptyRangeSumsToZero)
{
    const CFDay bar = StatBar(10, 11, 9, 10, 100, 1000, 10, 5);
    // A null pointer gives zeros even with a count of 3. The real bar has a low of 9, so a zero
    // low shows that it was not read for the counts 0 and -1.
    for (const auto& [pBars, nCount] :
         {std::pair<const CFDay*, int>{nullptr, 3}, {&bar, 0}, {&bar, -1}})
    {
        const intervalstats::RangeSums sums =
            intervalstats::SumRange(pBars, nCount, intervalstats::RangePrices::HighLow);
        EXPECT_EQ(sums.dHigh, 0);
        EXPECT_EQ(sums.dLow, 0);
        EXPECT_EQ(sums.dVolume, 0);
        EXPECT_EQ(sums.dAmount, 0);
        EXPECT_EQ(sums.dNet, 0);
    }
}
