// The test server's bars of the minute periods: as many trading days as the program keeps of each
// kind, every day's bars agreeing with its day bar, the kinds agreeing with each other, the same
// bars at every request.
#include "core/goods/GoodsID.h"
#include "core/goods/TradingMinutes.h"
#include "core/series/DayData.h"
#include "platform/win/kernel/Clock.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using testkit::DayBar;
using testkit::GoodsClass;
using testkit::Market;
using testkit::MarketGoods;

namespace seriesservicetest
{

constexpr DWORD kDate = 20261216; // a Wednesday

DWORD DateOfKey(DWORD key)
{
    return 20000000 + key / 10000;
}

// The bar ends (HHMM) of a day of the market for bars of step minutes.
std::vector<DWORD> BarEnds(int market, int step)
{
    std::vector<DWORD> ends;
    for (WORD t : Market::MinuteTimes(market))
        if (const DWORD e = AlignToBarEnd(market, t, step); ends.empty() || ends.back() != e)
            ends.push_back(e);
    return ends;
}

auto Fields(const CDay& d)
{
    return std::make_tuple(d.m_dwTime, d.m_dwOpen, d.m_dwHigh, d.m_dwLow, d.m_dwClose,
                           d.m_xVolume.GetValue(), d.m_xAmount.GetValue(), d.m_dwCount);
}

// The market after the close of its trading date: today's minutes are all there.
class SeriesServiceTest : public ::testing::Test
{
protected:
    SeriesServiceTest() : m_scope(m_clock) { m_clock.SetUnixMs(Market::UnixMsAt(kDate, 153000)); }

    // Of a liquid share, an index and a future, the one with the longest history (a future's
    // contract may be younger than the days of a kind).
    std::vector<DWORD> Goods() const
    {
        std::vector<DWORD> ids;
        for (GoodsClass cls : {GoodsClass::AShare, GoodsClass::Index, GoodsClass::Future})
        {
            DWORD best = 0;
            size_t longest = 0;
            for (const MarketGoods& g : m_market.Goods())
                if (g.cls == cls && !g.suspended && !g.st)
                    if (const size_t n = m_market.DayBars(g.id).size(); n > longest)
                    {
                        best = g.id;
                        longest = n;
                    }
            if (best != 0)
                ids.push_back(best);
        }
        return ids;
    }

    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scope;
    Market m_market{5, kDate};
    testkit::QuoteServer m_server;
    testkit::SeriesService m_service{m_server, m_market};
};

TEST_F(SeriesServiceTest, MinuteKindsCoverTheDaysTheProgramKeepsAndAgreeWithTheDayBars)
{
    const std::vector<DWORD> ids = Goods();
    ASSERT_EQ(ids.size(), 3u);
    auto cls = [this](DWORD id) { return m_market.Find(id)->cls; };
    struct Kind
    {
        int kind;
        int step;
        size_t days; // what the program's bar file of the kind keeps
    };
    const Kind kinds[] = {{BAR_KIND_MIN1, 1, 9}, {BAR_KIND_MIN5, 5, 24}, {BAR_KIND_MIN30, 30, 299}};
    for (DWORD id : ids)
        for (const Kind& k : kinds)
        {
            SCOPED_TRACE(std::to_string(id) + " kind " + std::to_string(k.kind));
            const int market = static_cast<int>(id / 1000000);
            const std::vector<DWORD> ends = BarEnds(market, k.step);
            const std::vector<CDay> bars = m_service.Bars(id, k.kind);
            std::map<DWORD, std::vector<CDay>> byDay;
            for (size_t i = 0; i < bars.size(); ++i)
            {
                if (i > 0)
                {
                    ASSERT_LT(bars[i - 1].m_dwTime, bars[i].m_dwTime);
                }
                byDay[DateOfKey(bars[i].m_dwTime)].push_back(bars[i]);
            }
            // The newest days of the day bars, the trading date last: no gap, no other day.
            const std::vector<DayBar> all = m_market.DayBars(id);
            const size_t nDays = std::min(all.size(), k.days);
            if (cls(id) == GoodsClass::AShare)
            {
                EXPECT_EQ(nDays, k.days);
            }
            const std::vector<DayBar> days(all.end() - static_cast<std::ptrdiff_t>(nDays),
                                           all.end());
            ASSERT_EQ(byDay.size(), nDays);
            EXPECT_EQ(byDay.rbegin()->first, kDate);
            const int unit = GetVolumeUnit(id);
            for (const DayBar& day : days)
            {
                SCOPED_TRACE(day.date);
                ASSERT_EQ(Market::TradingDays(day.date, day.date).size(), 1u);
                ASSERT_EQ(byDay.count(day.date), 1u);
                const std::vector<CDay>& v = byDay[day.date];
                ASSERT_EQ(v.size(), ends.size());
                EXPECT_EQ(v.front().m_dwOpen, static_cast<DWORD>(day.open));
                EXPECT_EQ(v.back().m_dwClose, static_cast<DWORD>(day.close));
                DWORD high = 0, low = UINT32_MAX;
                int64_t volume = 0, amount = 0;
                for (size_t i = 0; i < v.size(); ++i)
                {
                    const CDay& b = v[i];
                    EXPECT_EQ(b.m_dwTime % 10000, ends[i]);
                    EXPECT_LE(b.m_dwLow, std::min(b.m_dwOpen, b.m_dwClose));
                    EXPECT_GE(b.m_dwHigh, std::max(b.m_dwOpen, b.m_dwClose));
                    high = std::max(high, b.m_dwHigh);
                    low = std::min(low, b.m_dwLow);
                    volume += b.m_xVolume.GetValue();
                    amount += b.m_xAmount.GetValue();
                }
                EXPECT_EQ(high, static_cast<DWORD>(day.high));
                EXPECT_EQ(low, static_cast<DWORD>(day.low));
                // Amounts travel packed, exact below 2^28 and within 16^-6 of themselves above.
                EXPECT_NEAR(static_cast<double>(amount), static_cast<double>(day.amount),
                            static_cast<double>(day.amount) * 1e-6 + 1);
                // Volumes travel in hands: each bar drops its odd shares.
                EXPECT_LE(std::llabs(volume - day.volume / unit), static_cast<int64_t>(v.size()));
            }
        }
}

// A trader switching from five to thirty minutes sees the same day; and the bars are the same
// at every request, or a client's cache summary would never agree.
TEST_F(SeriesServiceTest, KindsAgreeWithEachOtherAndRequestsGetTheSameBars)
{
    for (DWORD id : Goods())
    {
        SCOPED_TRACE(id);
        const std::vector<CDay> five = m_service.Bars(id, BAR_KIND_MIN5);
        const std::vector<CDay> thirty = m_service.Bars(id, BAR_KIND_MIN30);
        const int market = static_cast<int>(id / 1000000);
        std::map<DWORD, CDay> merged;
        for (const CDay& b : five)
        {
            const DWORD key = AlignToBarEnd(market, b.m_dwTime, 30);
            auto [it, added] = merged.try_emplace(key, b);
            CDay& m = it->second;
            if (!added)
            {
                m.m_dwHigh = std::max(m.m_dwHigh, b.m_dwHigh);
                m.m_dwLow = std::min(m.m_dwLow, b.m_dwLow);
                m.m_dwClose = b.m_dwClose;
                m.m_xAmount = m.m_xAmount.GetValue() + b.m_xAmount.GetValue();
            }
        }
        size_t compared = 0;
        for (const CDay& b : thirty)
        {
            auto it = merged.find(b.m_dwTime);
            if (it == merged.end())
                continue;
            ++compared;
            const CDay& m = it->second;
            EXPECT_EQ(std::make_tuple(m.m_dwOpen, m.m_dwHigh, m.m_dwLow, m.m_dwClose),
                      std::make_tuple(b.m_dwOpen, b.m_dwHigh, b.m_dwLow, b.m_dwClose))
                << "bar " << b.m_dwTime;
            EXPECT_NEAR(static_cast<double>(m.m_xAmount.GetValue()),
                        static_cast<double>(b.m_xAmount.GetValue()),
                        static_cast<double>(b.m_xAmount.GetValue()) * 1e-6 + 1)
                << "bar " << b.m_dwTime;
        }
        EXPECT_EQ(compared, merged.size());

        // Again, and from another market of the same seed.
        Market again(5, kDate);
        testkit::QuoteServer server;
        testkit::SeriesService service(server, again);
        for (int kind : {BAR_KIND_MIN1, BAR_KIND_MIN5, BAR_KIND_MIN30})
        {
            const std::vector<CDay> first = m_service.Bars(id, kind);
            const std::vector<CDay> second = m_service.Bars(id, kind);
            const std::vector<CDay> other = service.Bars(id, kind);
            ASSERT_EQ(first.size(), second.size());
            ASSERT_EQ(first.size(), other.size());
            for (size_t i = 0; i < first.size(); ++i)
            {
                ASSERT_EQ(Fields(first[i]), Fields(second[i])) << i;
                ASSERT_EQ(Fields(first[i]), Fields(other[i])) << i;
            }
        }
    }
}

} // namespace seriesservicetest
