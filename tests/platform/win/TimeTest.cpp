/*
 * Checks the clock functions, CTime, COleDateTime, their spans and the file-time conversions,
 * mostly around one instant given as kMarch5. Tests that read the current time install a
 * ManualClock through a ScopedClock, so they see a fixed time that moves only when advanced. The
 * others build their values from fields or text. Local results depend on the UTC+8 time zone the
 * tests run with.
 */
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/Time.h"

#include <gtest/gtest.h>

// Tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving).
namespace
{

// 2024-03-05 09:30:15.250 in Shanghai, a Tuesday.
constexpr int64_t kMarch5 = 1709602215;

// The clock starts at tick 5000 with a wall time of kMarch5 plus 250 ms, both in milliseconds. It
// is declared before the scope that refers to it, so it is built first and destroyed last.
class TimeTest : public ::testing::Test
{
protected:
    pelvar::ManualClock m_clock{5000, kMarch5 * 1000 + 250};
    pelvar::ScopedClock m_scope{m_clock};
};

} // namespace

TEST_F(TimeTest, LocalAndSystemTimeReadTheInstalledClock)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 30);
    EXPECT_EQ(st.wSecond, 15);
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_EQ(st.wDayOfWeek, 2) << "Tuesday";

    GetSystemTime(&st);
    // The day is the same in UTC because 09:30 less eight hours is 01:30, still on the 5th.
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 1) << "UTC is eight hours behind Shanghai";
    EXPECT_EQ(st.wMilliseconds, 250);

    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), kMarch5);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetHour(), 9);
    EXPECT_EQ(now.GetSecond(), 15);

    // One advance moves the wall time too: 3600 * 1000 ms is an hour, from 9 to 10.
    m_clock.Advance(3600 * 1000);
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, 10);
}

TEST_F(TimeTest, TickCountWrapsAt32BitsButNotIn64)
{
    pelvar::ManualClock nearWrap(0xFFFFFFFFull - 10);
    // Takes the place of the fixture's clock for the rest of this test and is destroyed before it.
    pelvar::ScopedClock scope(nearWrap);
    const DWORD before = GetTickCount();
    nearWrap.Advance(20);
    // The start is 10 below the largest 32-bit value; ten steps reach that value, the next gives 0
    // and nine more give 9.
    EXPECT_EQ(GetTickCount(), 9u);
    EXPECT_EQ(GetTickCount() - before, 20u) << "unsigned difference survives the wrap";
    EXPECT_EQ(GetTickCount64(), 0xFFFFFFFFull + 10);
    EXPECT_EQ(timeGetTime(), GetTickCount());
}

TEST(Time, CTimeFieldsFormatAndArithmetic)
{
    const CTime t(2024, 3, 5, 9, 30, 15);
    EXPECT_EQ(t.GetTime(), kMarch5);
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 5);
    EXPECT_EQ(t.GetHour(), 9);
    EXPECT_EQ(t.GetMinute(), 30);
    EXPECT_EQ(t.GetSecond(), 15);
    EXPECT_EQ(t.GetDayOfWeek(), 3) << "1 is Sunday, so Tuesday is 3";
    // 3 March 2024 is the Sunday before, which pins the lower end of the 1 to 7 numbering.
    EXPECT_EQ(CTime(2024, 3, 3, 0, 0, 0).GetDayOfWeek(), 1);

    struct Case
    {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2024-03-05 09:30:15"},
        {"%Y%m%d", "20240305"},
        {"%#m/%#d %#H:%M", "3/5 9:30"},
        {"%y年%m月%d日", "24年03月05日"},
        {"100%%", "100%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(t.Format(c.format), c.expected) << c.format;

    // Fields out of range carry over the way mktime does.
    EXPECT_EQ(CTime(2024, 2, 30, 0, 0, 0), CTime(2024, 3, 1, 0, 0, 0));
    // Second 60 carries through minute, hour, day and month into the next year.
    EXPECT_EQ(CTime(2024, 12, 31, 23, 59, 60), CTime(2025, 1, 1, 0, 0, 0));

    // 09:30:15 plus 2:03:04 is 11:33:19, and the one day moves the 5th to the 6th.
    const CTime later = t + CTimeSpan(1, 2, 3, 4);
    EXPECT_STREQ(later.Format("%Y-%m-%d %H:%M:%S"), "2024-03-06 11:33:19");
    const CTimeSpan span = later - t;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    // The plain getters return what is left after the larger units, the total ones the whole span:
    // one day and two hours are 2 and 26 hours. In seconds it is 86400 + 7200 + 180 + 4 = 93784.
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetTotalMinutes(), 26 * 60 + 3);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_STREQ(span.Format("%D %H:%M:%S"), "1 02:03:04");
    EXPECT_TRUE(later > t);
    EXPECT_EQ(later - span, t);

    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(CTime(st), t);
    st.wYear = 1800;
    EXPECT_EQ(CTime(st).GetTime(), 0) << "years before 1900 give time 0";
}

TEST(Time, FileTimeConversions)
{
    // SYSTEMTIME has the day of the week between month and day, so the 2 is Tuesday and the 5 is
    // the day. The time is UTC, 01:30:15, the same instant as kMarch5.
    SYSTEMTIME st = {2024, 3, 2, 5, 1, 30, 15, 250};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // The 250 ms are dropped in whole seconds, though the FILETIME keeps them, as the conversion
    // back shows.
    EXPECT_EQ(pelvar::FileTimeToUnixSeconds(ft), kMarch5);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wHour, 1);
    EXPECT_EQ(back.wMilliseconds, 250);
    EXPECT_EQ(back.wDayOfWeek, 2);

    FILETIME local, utc;
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    ASSERT_TRUE(FileTimeToSystemTime(&local, &back));
    EXPECT_EQ(back.wHour, 9);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(CompareFileTime(&utc, &ft), 0);
    // The local value is eight hours larger, so the UTC one compares as earlier.
    EXPECT_EQ(CompareFileTime(&ft, &local), -1);

    EXPECT_EQ(CTime(ft).GetTime(), kMarch5);
    EXPECT_EQ(COleDateTime(ft).GetHour(), 9) << "a file time is shown as local time";

    // 30 February is refused here, unlike in the CTime constructor, which carries it over into
    // March.
    st.wMonth = 2;
    st.wDay = 30;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Time, OleDateTimeParseAndFormatRoundTrips)
{
    struct Case
    {
        const char* text;
        // VAR_DATEVALUEONLY keeps the date and sets the time to midnight; VAR_TIMEVALUEONLY keeps
        // the time on day zero, 1899-12-30.
        DWORD flags;
        bool ok;
        const char* formatted; // by "%Y-%m-%d %H:%M:%S"
        // The default format leaves out a time of midnight, and leaves out the date when it is day
        // zero.
        const char* shortForm; // by Format()
    } cases[] = {
        {"2024-03-05 09:30:15", 0, true, "2024-03-05 09:30:15", "2024/3/5 9:30:15"},
        {"  2024-03-05 09:30  ", 0, true, "2024-03-05 09:30:00", "2024/3/5 9:30:00"},
        {"2024-03-05", 0, true, "2024-03-05 00:00:00", "2024/3/5"},
        {"2024/3/5 23:59:59", 0, true, "2024-03-05 23:59:59", "2024/3/5 23:59:59"},
        {"2024-03-05 09:30:15", VAR_DATEVALUEONLY, true, "2024-03-05 00:00:00", "2024/3/5"},
        {"2024-03-05 09:30:15", VAR_TIMEVALUEONLY, true, "1899-12-30 09:30:15", "9:30:15"},
        {"09:30:15", 0, true, "1899-12-30 09:30:15", "9:30:15"},
        {"2000-02-29", 0, true, "2000-02-29 00:00:00", "2000/2/29"},
        {"1900-02-29", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"2024-02-30", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"2024-13-01", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"2024-03-05 24:00:00", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"2024-03-05 09:60", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"2024-03-05x", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"2024-03/05", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"abc", 0, false, "Invalid DateTime", "Invalid DateTime"},
        {"", 0, false, "Invalid DateTime", "Invalid DateTime"},
    };
    for (const Case& c : cases)
    {
        COleDateTime dt;
        EXPECT_EQ(dt.ParseDateTime(c.text, c.flags), c.ok) << c.text;
        EXPECT_EQ(dt.GetStatus(), c.ok ? COleDateTime::valid : COleDateTime::invalid) << c.text;
        EXPECT_STREQ(dt.Format("%Y-%m-%d %H:%M:%S"), c.formatted) << c.text;
        EXPECT_STREQ(dt.Format(), c.shortForm) << c.text;
        if (c.ok)
        {
            COleDateTime again;
            // Rows with only a time are reparsed with the explicit date 1899-12-30 and must still
            // equal the first value.
            EXPECT_TRUE(again.ParseDateTime(dt.Format("%Y-%m-%d %H:%M:%S")));
            EXPECT_EQ(again, dt) << c.text;
        }
        else
            EXPECT_EQ(dt.GetYear(), -1);
    }
}

TEST(Time, OleDateTimeValuesAndArithmetic)
{
    COleDateTime dt(2024, 3, 5, 9, 30, 15);
    ASSERT_EQ(dt.GetStatus(), COleDateTime::valid);
    // 45356 whole days after 1899-12-30, plus 34215 seconds as a fraction of a day.
    EXPECT_DOUBLE_EQ(dt.m_dt, 45356 + (9 * 3600 + 30 * 60 + 15) / 86400.0);
    EXPECT_EQ(dt.GetDayOfWeek(), 3);
    EXPECT_EQ(dt.GetDayOfYear(), 31 + 29 + 5);

    const COleDateTime fromTime(static_cast<time_t>(kMarch5));
    EXPECT_EQ(fromTime, dt) << "a time_t is taken as local time";

    // Before 1899-12-30 the whole part counts back and the fraction still counts forward.
    const COleDateTime early(1899, 12, 29, 6, 0, 0);
    // 29 December is day -1 and 06:00 is a quarter of a day, so the value is -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(early.m_dt, -1.25);
    EXPECT_EQ(early.GetDay(), 29);
    EXPECT_EQ(early.GetHour(), 6);
    // Adding 1 to the raw number would give -0.25; the sum has to go through a linear time to
    // reach 0.25, which is 06:00 on day zero.
    const COleDateTime crossed = early + COleDateTimeSpan(0, 24, 0, 0);
    EXPECT_DOUBLE_EQ(crossed.m_dt, 0.25);
    EXPECT_TRUE(early < crossed);
    // Subtracting the raw numbers would give 1.5 days, or 36 hours, instead of 24.
    EXPECT_DOUBLE_EQ((crossed - early).GetTotalHours(), 24.0);

    // 09:30:15 plus 14:29:45 is exactly 24 hours, so the result is midnight two days on. A
    // rounding error just below it would show as 23:59:59 on the 6th.
    const COleDateTime later = dt + COleDateTimeSpan(1, 14, 29, 45);
    EXPECT_STREQ(later.Format("%Y-%m-%d %H:%M:%S"), "2024-03-07 00:00:00");
    const COleDateTimeSpan span = later - dt;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 14);
    EXPECT_EQ(span.GetMinutes(), 29);
    EXPECT_EQ(span.GetSeconds(), 45);
    // 86400 + 50400 + 1740 + 45 = 138585, compared with a tolerance because the value is floating
    // point.
    EXPECT_NEAR(span.GetTotalSeconds(), 138585, 1e-6);
    EXPECT_STREQ(span.Format("%D %H:%M:%S"), "1 14:29:45");
    EXPECT_EQ((later - span).Format("%H:%M:%S"), CString("09:30:15"));

    SYSTEMTIME st;
    ASSERT_TRUE(dt.GetAsSystemTime(st));
    EXPECT_EQ(COleDateTime(st), dt);

    COleDateTime bad(2024, 2, 30, 0, 0, 0);
    EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
    // Arithmetic on an invalid date stays invalid and doesn't produce a plausible one.
    EXPECT_EQ((bad + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    // SetDate returns the new status, where 0 is valid. It replaces the earlier value, and 29
    // February exists in 2024.
    EXPECT_EQ(dt.SetDate(2024, 2, 29), 0);
    EXPECT_EQ(dt.GetDay(), 29);
}
