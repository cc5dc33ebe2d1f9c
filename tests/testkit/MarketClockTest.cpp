/*
 * Pins down how the test kit turns a wall clock into market time: the conversion to China time,
 * the clock and speed options, the trading date served and the clock a program runs on. A manual
 * wall clock stands behind the tests, so time moves only when a test sets or advances it. A
 * ClockChoice filled from option text goes to MakeProgramClock, and the resulting clock reads that
 * wall and scales its progress. The last test installs such a clock over the fixture's own and
 * checks that quotes, minutes and the login service's clock values follow it.
 */
#include "testkit/LoginService.h"
#include "testkit/Market.h"
#include "testkit/MarketClock.h"
#include "testkit/QuoteServer.h"

#include "platform/win/kernel/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testkit::ChinaUnixMs;
using testkit::ClockChoice;
using testkit::MarketClock;

namespace
{

// Dates are plain yyyymmdd numbers, so arithmetic such as kSaturday + 1 holds only within a month.
const uint32_t kThursday = 20251113;
const uint32_t kSaturday = 20251115;
const uint32_t kMonday = 20251117;

// A wall clock that stands where a test puts it, installed for the test.
class MarketClockTest : public ::testing::Test
{
protected:
    MarketClockTest() : m_scope(m_wall) {}

    // Takes China time as an hhmmss number without leading zeros: 80000 is 08:00:00.
    void WallAt(uint32_t date, uint32_t hhmmss) { m_wall.SetUnixMs(ChinaUnixMs(date, hhmmss)); }

    // Must stay declared before m_scope: members are destroyed in reverse order, so the scope ends
    // while the clock it installed still exists.
    pelvar::ManualClock m_wall;
    pelvar::ScopedClock m_scope;
};

} // namespace

TEST_F(MarketClockTest, ChinaTimeIsUtcPlusEightWhateverTheDate)
{
    struct Case
    {
        int64_t unixMs;
        uint32_t date, time;
    };
    // 16:00 UTC is midnight in China, so one millisecond earlier still belongs to the day before.
    // The -1 row lies before the epoch and must round down to 07:59:59, not towards zero to
    // 08:00:00.
    const Case cases[] = {
        {0, 19700101, 80000},
        {16 * 3600 * 1000LL - 1, 19700101, 235959},
        {16 * 3600 * 1000LL, 19700102, 0},
        {1763011800000LL, 20251113, 133000}, // 05:30 UTC
        {-1, 19700101, 75959},
    };
    // Each row is converted there and back. The way back loses the milliseconds, so the expected
    // value is rounded down with a remainder that is never negative: for -1 it is (-1 + 1000) %
    // 1000 = 999, which gives -1000.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unixMs);
        uint32_t date = 0;
        uint32_t time = 0;
        testkit::ChinaTimeOf(c.unixMs, date, time);
        EXPECT_EQ(c.date, date);
        EXPECT_EQ(c.time, time);
        // Back again: the start of that second.
        EXPECT_EQ(c.unixMs - (c.unixMs % 1000 + 1000) % 1000, ChinaUnixMs(c.date, c.time));
    }
}

TEST_F(MarketClockTest, AMarketClockKeepsItsOffsetAndRunsAtItsSpeed)
{
    WallAt(kThursday, 210000);
    const int64_t start = ChinaUnixMs(kThursday, 93000);
    // Market time is the start plus the wall's progress times the speed: 3000 ms of the wall
    // become 30000 ms at speed 10. The wall's own 21:00 plays no part.
    MarketClock realSpeed(start, 1, m_wall);
    MarketClock tenTimes(start, 10, m_wall);
    EXPECT_EQ(start, realSpeed.UnixMs());
    EXPECT_EQ(start, tenTimes.UnixMs());
    const uint64_t ticks = m_wall.TickMs();
    m_wall.Advance(3000);
    EXPECT_EQ(start + 3000, realSpeed.UnixMs());
    EXPECT_EQ(start + 30000, tenTimes.UnixMs());
    // Time-outs keep the wall's pace.
    EXPECT_EQ(ticks + 3000, tenTimes.TickMs());
}

TEST_F(MarketClockTest, ClockAndSpeedOptions)
{
    struct Case
    {
        const char* text;
        bool ok;
        bool real;
        int hhmm;
    };
    // The hour may have one digit, but the minutes need two. In the "real" row hhmm is not
    // compared.
    const Case clocks[] = {
        {"09:30", true, false, 930}, {"9:30", true, false, 930}, {"21:05", true, false, 2105},
        {"00:00", true, false, 0},   {"real", true, true, 930},  {"24:00", false, false, 0},
        {"9:60", false, false, 0},   {"930", false, false, 0},   {"09:3", false, false, 0},
        {"", false, false, 0},       {"a9:30", false, false, 0}, {"123:00", false, false, 0},
        {"Real", false, false, 0},   {":30", false, false, 0},
    };
    for (const Case& c : clocks)
    {
        SCOPED_TRACE(c.text);
        ClockChoice choice;
        // A value that no row expects, so a refused text that still wrote to the choice would
        // show.
        choice.hhmm = 1234;
        EXPECT_EQ(c.ok, testkit::ParseClockOption(c.text, choice));
        if (c.ok)
        {
            EXPECT_EQ(c.real, choice.real);
            if (!c.real)
            {
                EXPECT_EQ(c.hhmm, choice.hhmm);
            }
        }
        else
        {
            EXPECT_EQ(1234, choice.hhmm); // untouched
        }
    }
    struct Speed
    {
        const char* text;
        bool ok;
        double speed;
    };
    // A speed lies above 0 and goes up to 1000, and the whole text must be a number, so "2x" is
    // refused.
    const Speed speeds[] = {{"1", true, 1},       {"10", true, 10},   {"0.5", true, 0.5},
                            {"1000", true, 1000}, {"0", false, 0},    {"-2", false, 0},
                            {"1001", false, 0},   {"fast", false, 0}, {"", false, 0},
                            {"2x", false, 0},     {"nan", false, 0},  {"inf", false, 0}};
    for (const Speed& c : speeds)
    {
        SCOPED_TRACE(c.text);
        ClockChoice choice;
        EXPECT_EQ(c.ok, testkit::ParseSpeedOption(c.text, choice));
        // After a refusal the default speed of 1 must still stand.
        EXPECT_EQ(c.ok ? c.speed : 1, choice.speed);
    }
}

TEST_F(MarketClockTest, TheServedTradingDateIsTheLastSessionOfTheWallsDate)
{
    ClockChoice session;
    ClockChoice real;
    real.real = true;
    struct Case
    {
        // A reference is enough here, as session and real outlive the table.
        const ClockChoice& choice;
        uint32_t date; // given with --date, 0 when not
        uint32_t wallDate, wallTime;
        uint32_t served;
    };
    // A date given with --date wins over the wall. Without one, a session clock takes the last
    // trading day up to the wall's date, whatever the hour.
    const Case cases[] = {
        {session, 0, kThursday, 210000, kThursday},    // an evening: the day's session again
        {session, 0, kThursday, 80000, kThursday},     // a morning: the day's session already
        {session, 0, kSaturday, 120000, 20251114},     // a weekend: Friday's
        {session, 0, kSaturday + 1, 120000, 20251114}, // Sunday
        {session, 20250102, kThursday, 210000, 20250102},
        {real, 0, kThursday, 100000, kThursday},
        {real, 0, kMonday, 91459, 20251116}, // the last session shows closed until 09:15
        {real, 0, kMonday, 91500, kMonday},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.wallDate << " " << c.wallTime << " real " << c.choice.real);
        EXPECT_EQ(c.served, testkit::ServedTradingDate(c.choice, c.date,
                                                       ChinaUnixMs(c.wallDate, c.wallTime)));
    }
    EXPECT_EQ(20251114u, testkit::LastTradingDay(kSaturday));
    EXPECT_EQ(kMonday, testkit::LastTradingDay(kMonday));
}

TEST_F(MarketClockTest, AProgramClockStartsASessionOrRunsTheWallClock)
{
    WallAt(kThursday, 213000);
    ClockChoice choice;
    ASSERT_TRUE(testkit::ParseClockOption("10:15", choice));
    // A Saturday's session is its Friday's.
    std::unique_ptr<MarketClock> clock = testkit::MakeProgramClock(choice, kSaturday, m_wall);
    ASSERT_NE(nullptr, clock);
    // The wall shows 21:30, yet the session starts at the 10:15 of the option.
    EXPECT_EQ(ChinaUnixMs(20251114, 101500), clock->UnixMs());

    ClockChoice real;
    real.real = true;
    // A real clock at speed 1 would only repeat the wall, so no clock is made, and callers must
    // expect null. Any other speed needs one: at speed 4, the 500 ms below become two seconds.
    EXPECT_EQ(nullptr, testkit::MakeProgramClock(real, kThursday, m_wall));
    ASSERT_TRUE(testkit::ParseSpeedOption("4", real));
    clock = testkit::MakeProgramClock(real, kThursday, m_wall);
    ASSERT_NE(nullptr, clock);
    EXPECT_EQ(m_wall.UnixMs(), clock->UnixMs());
    m_wall.Advance(500);
    EXPECT_EQ(ChinaUnixMs(kThursday, 213002), clock->UnixMs());
}

// What the servers send follows the market clock: the market's data, the clock reply the
// terminal syncs to and the login reply's dates.
TEST_F(MarketClockTest, TheMarketAndTheClockReplyFollowTheMarketClock)
{
    WallAt(kThursday, 210000); // an evening: the wall's session is over
    ClockChoice choice;
    ASSERT_TRUE(testkit::ParseSpeedOption("10", choice));
    std::unique_ptr<MarketClock> clock = testkit::MakeProgramClock(choice, kThursday, m_wall);
    ASSERT_NE(nullptr, clock);
    // Declared after clock, so the scope ends before the clock is destroyed. The clock was given
    // m_wall directly and so does not read itself once installed.
    pelvar::ScopedClock marketTime(*clock);

    testkit::Market market(1, kThursday);
    const testkit::MarketGoods* share = nullptr;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        // The share must trade on the day for the checks below to hold, so suspended shares and
        // those listed on that day or later are passed over.
        if (g.cls == testkit::GoodsClass::AShare && !g.suspended && g.listDate < kThursday)
        {
            share = &g;
            break;
        }
    }
    ASSERT_NE(nullptr, share);
    testkit::Quote q;
    ASSERT_TRUE(market.GetQuote(share->id, q));
    EXPECT_EQ(2, q.tradeState); // in session at 09:30
    EXPECT_EQ(1u, market.Minutes(share->id, kThursday).size());
    // A minute of the wall is ten of the market.
    m_wall.Advance(60 * 1000);
    // The one minute at 09:30 plus the ten that have passed since.
    EXPECT_EQ(11u, market.Minutes(share->id, kThursday).size());
    testkit::Quote later;
    ASSERT_TRUE(market.GetQuote(share->id, later));
    EXPECT_GT(later.volume, q.volume);

    testkit::QuoteServer server; // not started: its handlers are not needed
    testkit::LoginServerConfig config;
    config.tradeDate = static_cast<int32_t>(kThursday);
    testkit::LoginService logins(server, config);
    // Date and time come twice, the time as hhmmss: 09:30 plus ten market minutes is 94000.
    EXPECT_EQ((std::vector<int32_t>{static_cast<int32_t>(kThursday), 94000,
                                    static_cast<int32_t>(kThursday), 94000}),
              logins.ClockValues());
}
