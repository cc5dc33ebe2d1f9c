/*
 * Takes packed decimal dates and times apart by division and remainder, checks the fields, and
 * either rebuilds a packed result or turns a date into a count. Local-time seconds come from the C
 * runtime through mktime, while week comparison uses its own day numbers and so does not depend on
 * the time zone. The functions share no mutable state.
 */
#include "core/text/DateRoutines.h"

#include <cstdlib>
#include <ctime>

namespace
{

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsCalendarDate(int yyyymmdd)
{
    const int year = yyyymmdd / 10000;
    const int month = yyyymmdd / 100 % 100;
    const int day = yyyymmdd % 100;
    // The month range is tested before DaysInMonth runs, because the month indexes a twelve-entry
    // table there.
    return yyyymmdd > 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DayNumber(int year, int month, int day)
{
    // Counting years from March puts the leap day last, so month offsets need no leap case. For
    // 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 = 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The day number of the Monday that starts the week of the date.
int64_t WeekStart(int yyyymmdd)
{
    const int64_t days = DayNumber(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    // 1970-01-01 was a Thursday (3 days after a Monday).
    const int64_t weekday = ((days + 3) % 7 + 7) % 7;
    // Day 0 has weekday 3, so its week starts at day -3, 1969-12-29.
    return days - weekday;
}

} // namespace

bool IsValidDate(int yyyymmdd)
{
    return yyyymmdd >= 19800101 && IsCalendarDate(yyyymmdd);
}

bool IsValidTime(int hhmmss)
{
    return hhmmss >= 0 && hhmmss <= 239999 && hhmmss / 10000 <= 23 && hhmmss / 100 % 100 < 60 &&
           hhmmss % 100 < 60;
}

__int64 DateToTime(int yyyymmdd)
{
    if (yyyymmdd < 19000101 || !IsCalendarDate(yyyymmdd))
        return -1;
    std::tm tm{};
    tm.tm_year = yyyymmdd / 10000 - 1900;
    tm.tm_mon = yyyymmdd / 100 % 100 - 1;
    tm.tm_mday = yyyymmdd % 100;
    // A negative value makes mktime work out itself whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return static_cast<__int64>(t);
}

__int64 DateToTimeOrDefault(int yyyymmdd)
{
    // Dates from 1900 to 1979 also take the default, although DateToTime alone would convert them.
    return DateToTime(IsValidDate(yyyymmdd) ? yyyymmdd : 19900101);
}

int GetDaysBetween(__int64 t1, __int64 t2)
{
    const __int64 diff = t1 > t2 ? t1 - t2 : t2 - t1;
    return static_cast<int>(diff / 86400);
}

int AddSecondsToTime(int hhmmss, int nSeconds)
{
    const int seconds =
        (hhmmss / 10000) * 3600 + (hhmmss / 100 % 100) * 60 + hhmmss % 100 + nSeconds;
    // 235950 plus 15 seconds is 86405 seconds, which gives 240005.
    return (seconds / 3600) * 10000 + (seconds % 3600 / 60) * 100 + seconds % 60;
}

int AddMinutesToHHMM(int hhmm, int nMinutes)
{
    int hours = hhmm / 100;
    int minutes = hhmm % 100 + nMinutes;
    if (minutes < 60)
        return hours * 100 + minutes;
    // 2350 plus 20 minutes carries to hour 24, minute 10, and returns 10, meaning 00:10.
    hours += minutes / 60;
    minutes %= 60;
    if (hours >= 24)
        hours %= 24;
    return hours * 100 + minutes;
}

bool IsSameDatePeriod(int nPeriod, DWORD dwDate1, DWORD dwDate2)
{
    if (dwDate1 > 99999999 || dwDate2 > 99999999)
        return false;
    const int nKey1 = static_cast<int>(dwDate1), nKey2 = static_cast<int>(dwDate2);
    const int year1 = nKey1 / 10000, year2 = nKey2 / 10000;
    const int month1 = nKey1 / 100 % 100, month2 = nKey2 / 100 % 100;
    switch (nPeriod)
    {
    case 2:
        // Day numbers let a week span New Year: 20241230 and 20250103 match.
        return IsCalendarDate(nKey1) && IsCalendarDate(nKey2) &&
               WeekStart(nKey1) == WeekStart(nKey2);
    case 3:
        return year1 == year2 && month1 == month2;
    case 4:
        return year1 == year2 && (month1 - 1) / 3 == (month2 - 1) / 3;
    case 5:
        return (month1 - 1) / 3 == (month2 - 1) / 3;
    case 6:
        return year1 == year2;
    default:
        return false;
    }
}
