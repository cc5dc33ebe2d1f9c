#pragma once
// The test kit's market time. The servers read the process's one clock (pelvar::Clock()) as
// China time (UTC+8, whatever the TZ); MarketClock makes that clock an offset from the wall
// clock, optionally running faster, so that a session is in progress at any hour of the day.
// The programs install one from their --clock and --speed options.
#include "platform/win/kernel/Clock.h"

#include <cstdint>
#include <memory>

namespace testkit
{

namespace detail
{

// Proleptic Gregorian day numbers (0 = 1970-01-01) and yyyymmdd dates.
int64_t DaysFromCivil(int y, int m, int d);
uint32_t CivilFromDays(int64_t z);

} // namespace detail

// The China date (yyyymmdd) and time (hhmmss) of a time in milliseconds since 1970.
void ChinaTimeOf(int64_t unixMs, uint32_t& date, uint32_t& hhmmss);
// Milliseconds since 1970 of a China date and time.
int64_t ChinaUnixMs(uint32_t date, uint32_t hhmmss);
// The clock in force as a China date and time.
void ChinaNow(uint32_t& date, uint32_t& hhmmss);

// The last weekday at or before a date (the market keeps no holiday calendar).
uint32_t LastTradingDay(uint32_t date);

// Market time: `marketStartMs` at the moment of construction, then `speed` times as fast as
// the wall clock. Ticks stay the wall clock's, so that time-outs and timers keep real time.
class MarketClock : public pelvar::IClock
{
public:
    explicit MarketClock(int64_t marketStartMs, double speed = 1,
                         pelvar::IClock& wall = pelvar::SystemClock());
    uint64_t TickMs() override;
    int64_t UnixMs() override;
    double Speed() const { return m_speed; }

private:
    pelvar::IClock& m_wall;
    int64_t m_start;
    int64_t m_wallStart;
    double m_speed;
};

// What the programs' --clock and --speed options ask for.
struct ClockChoice
{
    bool real = false; // the wall clock as it is ("real")
    int hhmm = 930;    // otherwise a session from this China time of the trading date ("HH:MM")
    double speed = 1;  // market seconds a wall second
};

// "real" or "HH:MM" (00:00-23:59); false, and the choice untouched, for anything else.
bool ParseClockOption(const char* text, ClockChoice& choice);
// A number above 0 and at most 1000; false, and the choice untouched, for anything else.
bool ParseSpeedOption(const char* text, ClockChoice& choice);

// The trading date a program serves: `date` when it is not 0; otherwise with a session clock
// the last trading day of the wall clock's China date, with the real clock the China date of
// the wall clock (the day before until 09:15, so that overnight the last session shows closed
// rather than a day not yet opened).
uint32_t ServedTradingDate(const ClockChoice& choice, uint32_t date, int64_t wallUnixMs);

// The clock a program installs for its choice and trading date: a session from choice.hhmm of
// the trading date (taken back to a weekday), or the wall clock run at the chosen speed;
// nullptr for the real clock at speed 1 (the system clock serves).
std::unique_ptr<MarketClock> MakeProgramClock(const ClockChoice& choice, uint32_t tradingDate,
                                              pelvar::IClock& wall = pelvar::SystemClock());

} // namespace testkit
