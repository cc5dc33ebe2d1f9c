// Minute indexes of the trading day, quote minutes and bar ends.
#include "core/text/DateRoutines.h"
#include "core/goods/TradingMinutes.h"

#include <gtest/gtest.h>

// Both conversions run on each row, so a time outside the session shows how it is clamped: 1200 in
// market 0 gives index 119, and 119 goes back to 1130.
TEST(TradingMinutesTest, TimeAndMinuteIndex)
{
    struct Case
    {
        int market;
        int hhmm;
        int index;      // TimeToMinuteIndex(hhmm)
        int backToHHMM; // MinuteIndexToTime(index)
    };
    // Indexes count trading minutes and skip the midday break. In market 0, 931 is 0, 1130 is 119
    // and 1301 follows as 120; in market 4 the day starts at 916, so 1130 is already 134 and the
    // close at 1515 is 269.
    const Case cases[] = {
        {0, 900, 0, 931},     {0, 930, 0, 931},     {0, 931, 0, 931},     {0, 1000, 29, 1000},
        {0, 1059, 88, 1059},  {0, 1100, 89, 1100},  {0, 1130, 119, 1130}, {0, 1131, 119, 1130},
        {0, 1200, 119, 1130}, {0, 1300, 119, 1130}, {0, 1301, 120, 1301}, {0, 1400, 179, 1400},
        {0, 1500, 239, 1500}, {0, 1501, 239, 1500}, {1, 1459, 238, 1459}, {2, 1031, 60, 1031},
        {4, 915, 0, 916},     {4, 916, 0, 916},     {4, 917, 1, 917},     {4, 1000, 44, 1000},
        {4, 1130, 134, 1130}, {4, 1200, 134, 1130}, {4, 1301, 135, 1301}, {4, 1500, 254, 1500},
        {4, 1515, 269, 1515}, {4, 1516, 269, 1515}, {3, 1000, 239, 1600}, {5, 1000, 239, 1500},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TimeToMinuteIndex(c.hhmm, c.market), c.index) << c.market << " " << c.hhmm;
        EXPECT_EQ(MinuteIndexToTime(c.index, c.market), c.backToHHMM) << c.market << " " << c.index;
    }
}

TEST(TradingMinutesTest, EveryMinuteIndexMapsBackToItself)
{
    // Market 3 would fail here: 1000 gives index 239, and 239 gives 1600.
    for (int market : {0, 1, 4})
    {
        const int last = market == 4 ? 269 : 239;
        int previous = 0;
        for (int i = 0; i <= last; ++i)
        {
            const int hhmm = MinuteIndexToTime(i, market);
            EXPECT_EQ(TimeToMinuteIndex(hhmm, market), i) << market << " " << i;
            EXPECT_GT(hhmm, previous) << market << " " << i;
            // Catches a missing carry at the hour: 959 must be followed by 1000, not 960.
            EXPECT_LT(hhmm % 100, 60) << market << " " << i;
            previous = hhmm;
        }
        // Beyond either end of the day the first minute and the close.
        EXPECT_EQ(MinuteIndexToTime(-1, market), MinuteIndexToTime(0, market));
        EXPECT_EQ(MinuteIndexToTime(-500, market), MinuteIndexToTime(0, market));
        EXPECT_EQ(MinuteIndexToTime(last + 1, market), MinuteIndexToTime(last, market));
    }
}

// A quote counts toward the minute that ends after it, so even an exact minute moves on: 93000
// gives 931, as 95959 gives 1000.
TEST(TradingMinutesTest, NextQuoteMinuteStaysInTradingHours)
{
    struct Case
    {
        int market;
        int hhmmss;
        int hhmm;
    };
    // Before the opening the result is the opening minute itself (92500 gives 930, not 931), and
    // after the close it stays at the close. In the break market 0 keeps 1130, while market 3
    // moves on to its afternoon opening: 123000 gives 1430.
    const Case cases[] = {
        {0, 92500, 930},   {0, 93000, 931},   {0, 95959, 1000},  {0, 112930, 1130},
        {0, 113001, 1130}, {0, 125959, 1130}, {0, 130000, 1301}, {0, 145900, 1500},
        {0, 150000, 1500}, {0, 153000, 1500}, {1, 100559, 1006}, {5, 100559, 1006},
        {4, 91000, 915},   {4, 91500, 916},   {4, 130000, 1301}, {4, 151459, 1515},
        {4, 152000, 1515}, {3, 95959, 1000},  {3, 100000, 1001}, {3, 122959, 1230},
        {3, 123000, 1430}, {3, 142959, 1430}, {3, 143000, 1431}, {3, 160000, 1600},
        {3, 161000, 1600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextQuoteMinute(c.market, c.hhmmss), c.hhmm) << c.market << " " << c.hhmmss;
}

TEST(TradingMinutesTest, BarEnds)
{
    struct Case
    {
        int market;
        // Either a bare hhmm or a full key with the date in front as yymmddhhmm; the end keeps the
        // form that came in.
        MINUTEKEY time;
        int period;
        MINUTEKEY end;
    };
    // Bars are counted in trading minutes, not clock minutes: 1031 has index 60, so its 60-minute
    // bar covers indexes 60 to 119 and ends at 1130. With period 7, 1500 (index 239) falls in the
    // bar 238 to 244, which is cut at the close.
    const Case cases[] = {
        {0, 931, 1, 931},
        {0, 1301, 1, 1301},
        {0, 931, 5, 935},
        {0, 935, 5, 935},
        {0, 936, 5, 940},
        {0, 925, 5, 935}, // the opening auction joins the first bar
        {0, 1129, 30, 1130},
        {0, 1130, 30, 1130}, // the morning's last bar ends at the break, not after it
        {0, 1200, 30, 1130},
        {0, 1301, 30, 1330},
        {0, 1031, 60, 1130},
        {0, 1301, 60, 1400},
        {0, 1500, 60, 1500},
        {0, 1500, 7, 1500}, // a last bar cut short by the close
        {0, 1000, 0, 1000}, // periods below 1 count as 1
        {0, 1000, 240, 1500},
        {0, 1000, 1000, 1500},
        {4, 916, 5, 920},
        {4, 1130, 15, 1130},
        {4, 1301, 15, 1315},
        {4, 1515, 15, 1515},
        {4, 1000, 270, 1515},
        {3, 1000, 5, 1600},
        {0, 2507300931u, 5, 2507300935u},
        {1, 2507301459u, 30, 2507301500u},
        // Keys from 2022 on pass the signed 32-bit range; the date part must survive.
        {0, 2212311130u, 60, 2212311130u},
        {0, 4294961459u, 15, 4294961500u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignToBarEnd(c.market, c.time, c.period), c.end)
            << c.market << " " << c.time << " " << c.period;
}

TEST(TradingMinutesTest, BarEndsGroupMinutesAsIsSameBarDoes)
{
    const MINUTEKEY day = MakeMinuteKey(250730, 0);
    for (int market : {0, 4})
    {
        const int last = market == 4 ? 269 : 239;
        // 60 and 120 do not divide the 270 minutes of market 4, so its last bar, indexes 240 to
        // 269, is short and tests the cut at the close.
        for (int period : {2, 5, 15, 30, 60, 120})
        {
            for (int i = 1; i <= last; ++i)
            {
                const MINUTEKEY a = day + MinuteIndexToTime(i - 1, market);
                const MINUTEKEY b = day + MinuteIndexToTime(i, market);
                // Comparing neighbours finds the borders: with period 5 in market 0, indexes 3 and
                // 4 (934, 935) share a bar, while 4 and 5 (935, 936) must be parted by both
                // functions.
                EXPECT_EQ(IsSameBar(period, a, b, 3, market),
                          AlignToBarEnd(market, a, period) == AlignToBarEnd(market, b, period))
                    << market << " " << period << " " << b;
                // A bar's end lies in the bar itself.
                const MINUTEKEY end = AlignToBarEnd(market, b, period);
                EXPECT_GE(end, b);
                EXPECT_TRUE(IsSameBar(period, b, end, 3, market)) << b << " " << end;
            }
        }
    }
}

TEST(TradingMinutesTest, MinuteIndexAtTheEdgesOfTheTradingDay)
{
    EXPECT_EQ(0, TimeToMinuteIndex(930, 0));
    EXPECT_EQ(0, TimeToMinuteIndex(931, 1));
    EXPECT_EQ(119, TimeToMinuteIndex(1130, 0));
    EXPECT_EQ(119, TimeToMinuteIndex(1200, 0));
    EXPECT_EQ(120, TimeToMinuteIndex(1301, 0));
    EXPECT_EQ(239, TimeToMinuteIndex(1500, 0));
    EXPECT_EQ(239, TimeToMinuteIndex(1600, 0));
    EXPECT_EQ(1, TimeToMinuteIndex(917, 4));
    EXPECT_EQ(134, TimeToMinuteIndex(1200, 4));
    EXPECT_EQ(269, TimeToMinuteIndex(1515, 4));
    EXPECT_EQ(239, TimeToMinuteIndex(1000, 3));
}

TEST(TradingMinutesTest, SameBar)
{
    struct Case
    {
        int period;
        DWORD key1;
        DWORD key2;
        int dataType;
        int market;
        bool same;
    };
    // Data type 4 takes dates as yyyymmdd, type 3 minute keys. With period 2 the dates group by
    // week: 20250728 is a Monday and 20250803 the Sunday that ends its week. In market 4, 917 and
    // 930 have indexes 1 and 14, both in the first 15 minutes, while 931 has index 15.
    const Case cases[] = {
        {2, 20250728, 20250803, 4, 0, true}, // days: by the period of their dates
        {2, 20250727, 20250728, 4, 0, false},
        {1, 20250101, 20250102, 4, 0, false}, // days: only equal keys
        {1, 20250101, 20250101, 4, 0, true},
        {5, 2507300931u, 2507300935u, 3, 0, true}, // first five-minute bar
        {5, 2507300935u, 2507300936u, 3, 0, false},
        {30, 2507301130u, 2507301200u, 3, 0, true}, // the midday break joins the morning
        {5, 2507300931u, 2507310931u, 3, 0, false}, // another day
        {1, 2507300931u, 2507300932u, 3, 0, false},
        {15, 2507300917u, 2507300930u, 3, 4, true}, // futures minutes start at 9:16
        {15, 2507300930u, 2507300931u, 3, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, IsSameBar(c.period, c.key1, c.key2, c.dataType, c.market))
            << c.period << " " << c.key1 << " " << c.key2;
}
