// The synthetic market's calendar and clock: dates, weekdays, trading days and minutes, the
// phase of a day by the clock.
#include "testkit/MarketShared.h"

#include "platform/win/kernel/Clock.h"

#include <algorithm>

namespace testkit
{

namespace detail
{

int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DWORD CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    return static_cast<DWORD>(y * 10000 + m * 100 + d);
}

int64_t DayNumber(DWORD date)
{
    return DaysFromCivil(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                         static_cast<int>(date % 100));
}

// 0 Sunday .. 6 Saturday.
int Weekday(DWORD date)
{
    const int64_t n = DayNumber(date);
    return static_cast<int>(((n % 7) + 11) % 7);
}

bool IsWeekday(DWORD date)
{
    const int w = Weekday(date);
    return w != 0 && w != 6;
}

DWORD AddDays(DWORD date, int64_t days)
{
    return CivilFromDays(DayNumber(date) + days);
}

// The trading day n trading days before (n >= 0) a trading day.
DWORD TradingDaysBefore(DWORD date, int n)
{
    while (n > 0)
    {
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
    return TradingDays(TradingDaysBefore(m_date, 4), m_date);
}

const std::vector<WORD>& Market::MinuteTimes(int market)
{
    auto make = [](std::initializer_list<std::pair<int, int>> sessions)
    {
        std::vector<WORD> times;
        for (auto [from, to] : sessions)
        {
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
    const int64_t ms = pelvar::Clock().UnixMs() + 8 * 3600 * 1000LL;
    const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t s = secs - days * 86400;
    date = CivilFromDays(days);
    hhmmss = static_cast<DWORD>(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
}

int64_t Market::UnixMsAt(DWORD date, DWORD hhmmss)
{
    const int64_t s = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
    return (DayNumber(date) * 86400 + s - 8 * 3600) * 1000;
}

int Market::DayPhase(DWORD date, DWORD& hhmmss) const
{
    DWORD today = 0;
    ClockNow(today, hhmmss);
    if (date < m_date || today > date)
        return 1;
    if (today < date)
        return -1;
    return 0;
}

} // namespace testkit
