// The synthetic market's calendar and clock: dates, weekdays, trading days and minutes, the
// phase of a day by the clock.
#include "testkit/MarketShared.h"

#include <algorithm>

namespace testkit
{

namespace detail
{

int64_t DayNumber(DWORD date)
{
    return DaysFromCivil(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                         static_cast<int>(date % 100));
}

// 0 Sunday .. 6 Saturday.
int Weekday(DWORD date)
{
    // Day 0 must be a Thursday (4), as 1 January 1970 is. Adding 11, which is 4 + 7, also keeps
    // the sum positive for days before it: day -1 gives -1 + 11 = 10, and 10 % 7 = 3, Wednesday.
    const int64_t n = DayNumber(date);
    return static_cast<int>(((n % 7) + 11) % 7);
}

// Only Saturdays and Sundays are left out, so a public holiday on a weekday counts as a trading
// day.
bool IsWeekday(DWORD date)
{
    const int w = Weekday(date);
    return w != 0 && w != 6;
}

DWORD AddDays(DWORD date, int64_t days)
{
    // Going through day numbers carries over month and year ends, which adding to yyyymmdd would
    // not.
    return CivilFromDays(DayNumber(date) + days);
}

// The trading day n trading days before (n >= 0) a trading day.
DWORD TradingDaysBefore(DWORD date, int n)
{
    while (n > 0)
    {
        // Only weekdays use up n: one trading day before a Monday passes Sunday and Saturday and
        // stops at Friday.
        date = AddDays(date, -1);
        if (IsWeekday(date))
            --n;
    }
    return date;
}

} // namespace detail

using namespace detail;

std::vector<DWORD> Market::TradingDays(DWORD first, DWORD last)
{
    std::vector<DWORD> days;
    if (first == 0 || last < first)
        return days;
    for (int64_t n = DayNumber(first), end = DayNumber(last); n <= end; ++n)
    {
        const DWORD d = CivilFromDays(n);
        if (IsWeekday(d))
            days.push_back(d);
    }
    return days;
}

std::vector<DWORD> Market::MinuteDays() const
{
    // Four trading days back plus m_date itself makes five dates.
    return TradingDays(TradingDaysBefore(m_date, 4), m_date);
}

const std::vector<WORD>& Market::MinuteTimes(int market)
{
    auto make = [](std::initializer_list<std::pair<int, int>> sessions)
    {
        std::vector<WORD> times;
        for (auto [from, to] : sessions)
        {
            // Times are minute ends, hence the + 1: 930 becomes 570 + 1 = 571, stored as 931, and
            // 1130 is the morning's last.
            for (int m = from / 100 * 60 + from % 100 + 1; m <= to / 100 * 60 + to % 100; ++m)
                times.push_back(static_cast<WORD>(m / 60 * 100 + m % 60));
        }
        return times;
    };
    static const std::vector<WORD> stocks = make({{930, 1130}, {1300, 1500}});
    static const std::vector<WORD> futures = make({{915, 1130}, {1300, 1515}});
    static const std::vector<WORD> hongKong = make({{930, 1200}, {1300, 1600}});
    if (market == MARKET_IF)
        return futures;
    if (market == MARKET_HK || market == MARKET_HKIDX)
        return hongKong;
    return stocks;
}

void Market::ClockNow(DWORD& date, DWORD& hhmmss)
{
    ChinaNow(date, hhmmss);
}

int64_t Market::UnixMsAt(DWORD date, DWORD hhmmss)
{
    return ChinaUnixMs(date, hhmmss);
}

int Market::DayPhase(DWORD date, DWORD& hhmmss) const
{
    DWORD today = 0;
    ClockNow(today, hhmmss);
    // Days before m_date are over whatever the clock says; hhmmss is filled in every case.
    if (date < m_date || today > date)
        return 1;
    if (today < date)
        return -1;
    return 0;
}

} // namespace testkit
