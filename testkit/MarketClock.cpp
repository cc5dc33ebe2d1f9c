/*
 * Turns milliseconds since 1970 into China dates (yyyymmdd) and times (hhmmss) and back, and runs
 * a market clock off a wall clock. Calendar steps go through a plain day number, so stepping back
 * a day or finding a weekday is integer arithmetic that crosses month and year ends by itself. The
 * option parsers fill a ClockChoice; ServedTradingDate and then MakeProgramClock turn that choice
 * into a date and a clock.
 */
#include "testkit/MarketClock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace testkit
{

namespace detail
{

// Counts years from March, so that a leap day falls at the end of its year and the month lengths
// follow the formula (153 * m + 2) / 5. 1970-01-01 becomes year 1969, era 4, year of era 369, day
// of year 306; the era and day sums give 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; yoe then
    // stays within 0-399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil over the same March-based years: day 0 gives day of year 306, hence mp
// 10, which maps back to January and adds one to the year.
uint32_t CivilFromDays(int64_t z)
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
    return static_cast<uint32_t>(y * 10000 + m * 100 + d);
}

} // namespace detail

namespace
{

constexpr int64_t kChinaOffsetMs = 8 * 3600 * 1000LL;

int64_t DayNumberOf(uint32_t date)
{
    return detail::DaysFromCivil(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                                 static_cast<int>(date % 100));
}

} // namespace

void ChinaTimeOf(int64_t unixMs, uint32_t& date, uint32_t& hhmmss)
{
    const int64_t ms = unixMs + kChinaOffsetMs;
    // Rounds down before 1970 too: -1 ms belongs to second -1, not second 0. The days below do the
    // same, which keeps s within 0-86399.
    const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t s = secs - days * 86400;
    date = detail::CivilFromDays(days);
    hhmmss = static_cast<uint32_t>(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
}

int64_t ChinaUnixMs(uint32_t date, uint32_t hhmmss)
{
    const int64_t s = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
    return (DayNumberOf(date) * 86400 + s) * 1000 - kChinaOffsetMs;
}

void ChinaNow(uint32_t& date, uint32_t& hhmmss)
{
    ChinaTimeOf(pelvar::Clock().UnixMs(), date, hhmmss);
}

uint32_t LastTradingDay(uint32_t date)
{
    int64_t n = DayNumberOf(date);
    // Day 0 (1970-01-01) was a Thursday: (n + 4) % 7 is 0 on Sundays, 6 on Saturdays.
    for (;;)
    {
        // The second % 7 brings the negative remainders of days before 1970 into 0-6. Day 2, a
        // Saturday, gives 6, and one step back returns Friday, day 1.
        const int64_t weekday = ((n + 4) % 7 + 7) % 7;
        if (weekday != 0 && weekday != 6)
            return detail::CivilFromDays(n);
        --n;
    }
}

MarketClock::MarketClock(int64_t marketStartMs, double speed, pelvar::IClock& wall)
    : m_wall(wall), m_start(marketStartMs), m_wallStart(wall.UnixMs()), m_speed(speed)
{
}

uint64_t MarketClock::TickMs()
{
    return m_wall.TickMs();
}

int64_t MarketClock::UnixMs()
{
    // Computed afresh from the two starting points at each call, so rounding does not add up. At
    // speed 2, 1500 ms of wall time put the market 3000 ms past its start.
    const int64_t passed = m_wall.UnixMs() - m_wallStart;
    return m_start + static_cast<int64_t>(std::llround(static_cast<double>(passed) * m_speed));
}

bool ParseClockOption(const char* text, ClockChoice& choice)
{
    if (!text)
        return false;
    if (std::strcmp(text, "real") == 0)
    {
        choice.real = true;
        return true;
    }
    // Exactly "H:MM" or "HH:MM".
    const char* colon = std::strchr(text, ':');
    // Exactly two characters after the colon are required here, which is what lets the checks
    // below read colon[1] and colon[2].
    if (!colon || colon == text || colon - text > 2 || std::strlen(colon + 1) != 2)
        return false;
    int hour = 0;
    for (const char* p = text; p < colon; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        hour = hour * 10 + (*p - '0');
    }
    if (colon[1] < '0' || colon[1] > '9' || colon[2] < '0' || colon[2] > '9')
        return false;
    const int minute = (colon[1] - '0') * 10 + (colon[2] - '0');
    if (hour > 23 || minute > 59)
        return false;
    // Written only once every check has passed, so a refused text leaves the choice alone; "9:05"
    // gives 905.
    choice.real = false;
    choice.hhmm = hour * 100 + minute;
    return true;
}

bool ParseSpeedOption(const char* text, ClockChoice& choice)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const double speed = std::strtod(text, &end);
    // A text without a number leaves end at its start, so the *end test refuses it as well as
    // trailing characters.
    if (*end != 0 || !std::isfinite(speed) || speed <= 0 || speed > 1000)
        return false;
    choice.speed = speed;
    return true;
}

uint32_t ServedTradingDate(const ClockChoice& choice, uint32_t date, int64_t wallUnixMs)
{
    if (date != 0)
        return date;
    uint32_t today = 0;
    uint32_t now = 0;
    ChinaTimeOf(wallUnixMs, today, now);
    if (!choice.real)
        return LastTradingDay(today);
    // Goes through the day number so that the day before the 1st is the last day of the previous
    // month.
    return now < 91500 ? detail::CivilFromDays(DayNumberOf(today) - 1) : today;
}

std::unique_ptr<MarketClock> MakeProgramClock(const ClockChoice& choice, uint32_t tradingDate,
                                              pelvar::IClock& wall)
{
    if (choice.real && choice.speed == 1)
        return nullptr;
    // The real clock starts at the present and ignores tradingDate. For a session, hhmm * 100 adds
    // zero seconds: 930 becomes 93000.
    const int64_t start = choice.real ? wall.UnixMs()
                                      : ChinaUnixMs(LastTradingDay(tradingDate),
                                                    static_cast<uint32_t>(choice.hhmm) * 100);
    return std::make_unique<MarketClock>(start, choice.speed, wall);
}

} // namespace testkit
