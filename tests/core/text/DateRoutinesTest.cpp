#include "core/text/DateRoutines.h"

#include <gtest/gtest.h>

TEST(DateRoutinesTest, ValidDatesAreRealCalendarDatesWithoutAnUpperBound)
{
    struct Case
    {
        int date;
        bool valid;
    };
    const Case cases[] = {
        {19800101, true},   {19791231, false},  {20201231, true},  {20210101, true},
        {20250730, true},   {20991231, true},   {20200229, true},  {20210229, false},
        {21000229, false},  {20000229, true},   {20200231, false}, {20200431, false},
        {20201301, false},  {20200001, false},  {20200100, false}, {0, false},
        {-20200101, false}, {100000101, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, IsValidDate(c.date)) << c.date;
}

TEST(DateRoutinesTest, ValidTimes)
{
    EXPECT_TRUE(IsValidTime(0));
    EXPECT_TRUE(IsValidTime(235959));
    EXPECT_FALSE(IsValidTime(240000));
    EXPECT_FALSE(IsValidTime(236000));
    EXPECT_FALSE(IsValidTime(235960));
    EXPECT_FALSE(IsValidTime(-1));
}

TEST(DateRoutinesTest, DateToTimeIsLocalMidnight)
{
    // Tests run in Asia/Shanghai (UTC+8): 2013-07-30 00:00 local is 2013-07-29 16:00 UTC.
    EXPECT_EQ(1375113600, DateToTime(20130730));
    EXPECT_EQ(DateToTime(20130731) - DateToTime(20130730), 86400);
    EXPECT_EQ(-1, DateToTime(20130231));
    EXPECT_EQ(-1, DateToTime(18991231));
    // Current dates are kept; only invalid ones fall back to 1990-01-01.
    EXPECT_EQ(DateToTime(20250730), DateToTimeOrDefault(20250730));
    EXPECT_EQ(DateToTime(19900101), DateToTimeOrDefault(20250230));
    EXPECT_EQ(DateToTime(19900101), DateToTimeOrDefault(19700101));
}

TEST(DateRoutinesTest, DaysAndClockArithmetic)
{
    EXPECT_EQ(1, GetDaysBetween(DateToTime(20130730), DateToTime(20130731)));
    EXPECT_EQ(365, GetDaysBetween(DateToTime(20140101), DateToTime(20130101)));
    EXPECT_EQ(0, GetDaysBetween(100, 86499));

    EXPECT_EQ(240001, AddSecondsToTime(235959, 2));
    EXPECT_EQ(93100, AddSecondsToTime(93059, 1));
    EXPECT_EQ(10, AddMinutesToHHMM(2350, 20));
    EXPECT_EQ(959, AddMinutesToHHMM(930, 29));
    EXPECT_EQ(1000, AddMinutesToHHMM(930, 30));
    EXPECT_EQ(1305, AddMinutesToHHMM(1130, 95));
}

TEST(DateRoutinesTest, SameDatePeriod)
{
    struct Case
    {
        int period;
        DWORD date1;
        DWORD date2;
        bool same;
    };
    const Case cases[] = {
        {5, 20120215, 20130301, true},     // quarter of the year, years not compared
        {5, 20120215, 20120401, false},    // first and second quarter
        {2, 20250728, 20250803, true},     // Monday .. Sunday
        {2, 20250727, 20250728, false},    // Sunday, then Monday
        {2, 20241230, 20250105, true},     // a week across the new year
        {3, 20250701, 20250731, true},     // first and last of a month
        {3, 20250731, 20250801, false},    // last of a month, first of the next
        {3, 20240731, 20250731, false},    // the same month of another year
        {4, 20250401, 20250630, true},     // first and last of a quarter
        {4, 20250331, 20250401, false},    // across a quarter's start
        {6, 20250101, 20251231, true},     // first and last of a year
        {1, 20250101, 20250102, false},    // not a period of dates
        {6, 2507300931u, 20250731, false}, // a minute key is no date
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, IsSameDatePeriod(c.period, c.date1, c.date2))
            << c.period << " " << c.date1 << " " << c.date2;
}
