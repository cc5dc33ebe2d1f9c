/*
 * Checks the simulated market: a seed and a trading date must give goods, bars, minutes, ticks and
 * quotes that agree with one another and with the program's own goods record. The fixture installs
 * a manual clock, and quotes and today's bars are read as of that clock, so a test sets the time
 * before it asks. Many tests reach one figure by two routes, such as a volume from the minutes,
 * from the day bar and from the quote, and compare them. Prices are integers in thousandths; the
 * clock takes times as hhmmss, while minute bars are labelled hhmm.
 */
#include "core/goods/FHSP.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/Fields.h"
#include "core/base/SystemInfo.h"
#include "platform/win/kernel/Clock.h"
#include "testkit/Market.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using testkit::DayBar;
using testkit::GoodsClass;
using testkit::Market;
using testkit::MarketGoods;
using testkit::MinuteBar;
using testkit::Quote;

namespace
{

const DWORD kDate = 20251110; // a Monday
// Both are whole goods ids, usable in Find without MakeGoodsID; the classification test ties them
// to their index names.
const DWORD kSHIndex = 1;
const DWORD kSZIndex = 1399001;

// A market with its clock standing at a time of its trading date.
class MarketTest : public ::testing::Test
{
protected:
    // The clock starts at 09:30:00 on the trading date, so a test that never calls At sees the
    // market at the opening.
    MarketTest() : m_scope(m_clock) { At(kDate, 93000); }

    // Sets the clock outright, so it can also go back or to another date. A market built earlier
    // answers for the new time at its next call, which is how one market is followed through a
    // day.
    void At(DWORD date, DWORD hhmmss) { m_clock.SetUnixMs(Market::UnixMsAt(date, hhmmss)); }

    // Gives the first goods of a class in the market's own order, by default neither under special
    // treatment nor suspended. The pointer leads into the market's list, so the market has to
    // outlive it.
    static const MarketGoods* First(const Market& market, GoodsClass cls, bool st = false,
                                    bool suspended = false)
    {
        for (const MarketGoods& g : market.Goods())
        {
            // An A share listed on the trading date itself is passed over: it has a single day bar
            // and no price limit, which would upset tests that need history or limits. Other
            // classes are not held to a listing date.
            if (g.cls == cls && g.st == st && g.suspended == suspended &&
                (cls != GoodsClass::AShare || g.listDate < market.TradingDate()))
                return &g;
        }
        // Callers must be ready for null and assert on it before they use the goods.
        return nullptr;
    }

    // Must stay declared before m_scope, which is constructed from it: members are built in
    // declaration order and destroyed in reverse, so the scope ends while its clock still exists.
    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scope;
};

// Day of the week of a yyyymmdd date, 0 for Sunday to 6 for Saturday.
int Weekday(DWORD date)
{
    std::tm tm{};
    // The struct counts years from 1900 and months from 0: 20251110 becomes year 125, month 10,
    // day 10.
    tm.tm_year = static_cast<int>(date / 10000) - 1900;
    tm.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    tm.tm_mday = static_cast<int>(date % 100);
    // Noon keeps the date the same even if the local time zone shifts the hour for daylight
    // saving.
    tm.tm_hour = 12;
    // Called for its side effect: mktime fills in tm_wday from the other fields, and its return
    // value is not needed.
    std::mktime(&tm);
    return tm.tm_wday;
}

// Walks the bytes as GBK: a printable single byte, or a lead byte from 0x81 to 0xFE followed by a
// trail byte from 0x40 to 0xFE other than 0x7F. It checks ranges only, not whether the pair is an
// assigned character. An empty string passes, so callers test for emptiness themselves.
bool IsGbkText(const std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80)
        {
            if (c < 0x20)
                return false;
            continue;
        }
        // A lead byte with nothing after it fails, which catches a name cut through the middle of
        // a character. The length is tested here so that the read of the trail byte below stays
        // inside the string.
        if (c < 0x81 || c > 0xFE || i + 1 >= s.size())
            return false;
        // The increment consumes the trail byte, so the loop goes on with the next character.
        // Without it a trail byte below 0x80 would be taken for a character of its own.
        const unsigned char t = static_cast<unsigned char>(s[++i]);
        if (t < 0x40 || t == 0x7F || t > 0xFE)
            return false;
    }
    return true;
}

// Compares two runs of bars on a choice of fields and stops at the first difference, so that one
// early slip does not report hundreds of bars. The size assertion leaves only this helper, not the
// calling test.
void ExpectSameBars(const std::vector<DayBar>& a, const std::vector<DayBar>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto key = [](const DayBar& x)
        {
            // One buy amount and one sell volume stand for the whole order flow of the bar.
            return std::make_tuple(x.date, x.preClose, x.open, x.high, x.low, x.close, x.volume,
                                   x.amount, x.innerVolume, x.buyAmount[2], x.sellVolume[3]);
        };
        if (key(a[i]) != key(b[i]))
        {
            ADD_FAILURE() << "bars differ on " << a[i].date << " / " << b[i].date;
            return;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Determinism

TEST_F(MarketTest, SameSeedGivesTheSameDataWhateverTheOrderOfCalls)
{
    // 10:50:12 lies inside a minute, so the comparison also covers a minute that is still forming.
    At(kDate, 105012);
    Market a(7, kDate);
    Market b(7, kDate);
    ASSERT_EQ(a.Goods().size(), b.Goods().size());
    for (size_t i = 0; i < a.Goods().size(); ++i)
    {
        EXPECT_EQ(a.Goods()[i].id, b.Goods()[i].id);
        EXPECT_EQ(a.Goods()[i].name, b.Goods()[i].name);
    }
    // b answers in the reverse order, and minutes before bars.
    std::vector<DWORD> ids;
    for (const MarketGoods& g : a.Goods())
        ids.push_back(g.id);
    // Counts down with an unsigned index: the test sees the value before the decrement, so the
    // body runs for index 0 and the loop then ends without using a wrapped value.
    for (size_t i = ids.size(); i-- > 0;)
    {
        // Only one goods in eight is asked for its minutes early. With the step of three below,
        // the comparison meets both kinds: index 24 was asked before, index 3 was not.
        if (i % 8 == 0)
        {
            b.Minutes(ids[i], kDate);
            b.Ticks(ids[i], kDate);
        }
    }
    for (size_t i = 0; i < ids.size(); i += 3)
    {
        const DWORD id = ids[i];
        ExpectSameBars(a.DayBars(id), b.DayBars(id));
        Quote qa;
        Quote qb;
        ASSERT_TRUE(a.GetQuote(id, qa));
        ASSERT_TRUE(b.GetQuote(id, qb));
        EXPECT_EQ(qa.last, qb.last) << id;
        EXPECT_EQ(qa.volume, qb.volume) << id;
        EXPECT_EQ(qa.bidVolume[3], qb.bidVolume[3]) << id;
        EXPECT_EQ(a.Dividends(id).size(), b.Dividends(id).size()) << id;
    }
    const std::vector<testkit::Tick> ta = a.Ticks(kSHIndex, kDate);
    const std::vector<testkit::Tick> tb = b.Ticks(kSHIndex, kDate);
    ASSERT_EQ(ta.size(), tb.size());
    EXPECT_EQ(ta.back().price, tb.back().price);
}

// Names in both markets must be fewer than half of the second market's goods. Some overlap is
// expected, because the fixed goods such as the Shanghai index have the same name under any seed.
TEST_F(MarketTest, AnotherSeedGivesAnotherMarket)
{
    Market a(7, kDate);
    Market b(8, kDate);
    std::set<std::string> namesA;
    for (const MarketGoods& g : a.Goods())
        namesA.insert(g.name);
    int common = 0;
    for (const MarketGoods& g : b.Goods())
        common += namesA.count(g.name) ? 1 : 0;
    EXPECT_LT(common, static_cast<int>(b.Goods().size()) / 2);
    // The fixed goods are in both, with other prices.
    ASSERT_NE(b.Find(kSHIndex), nullptr);
    EXPECT_NE(a.DayBars(kSHIndex).back().close, b.DayBars(kSHIndex).back().close);
}

// 20251109 is a Sunday and goes back two days, 20251108 a Saturday and goes back one; the Friday
// itself stays as it is.
TEST_F(MarketTest, AWeekendDateIsTakenBackToFriday)
{
    EXPECT_EQ(Market(1, 20251109).TradingDate(), 20251107u);
    EXPECT_EQ(Market(1, 20251108).TradingDate(), 20251107u);
    EXPECT_EQ(Market(1, 20251107).TradingDate(), 20251107u);
}

// ---------------------------------------------------------------------------------------------
// The goods and the program's classification

TEST_F(MarketTest, GoodsAreClassifiedByTheProgramAsTheMarketMeantThem)
{
    Market market(3, kDate);
    std::map<GoodsClass, int> counts;
    int st = 0;
    int suspended = 0;
    for (const MarketGoods& g : market.Goods())
    {
        SCOPED_TRACE(g.id);
        ++counts[g.cls];
        EXPECT_FALSE(g.name.empty());
        // Eight bytes make four Chinese characters in GBK. The name is copied into the goods
        // record's m_szName below, so its length matters there.
        EXPECT_LE(g.name.size(), 8u);
        EXPECT_TRUE(IsGbkText(g.name));
        CGoods goods;
        // The record gets only the market, the code and the name before Classify runs. Kind and
        // category are then the program's own finding, not something handed over from the
        // simulated goods.
        goods.m_cMarket = static_cast<signed char>(GetGoodsMarket(g.id));
        goods.m_dwCode = GetGoodsCode(g.id);
        std::copy(g.name.begin(), g.name.end(), goods.m_szName);
        goods.Classify();
        EXPECT_EQ(goods.m_cKind, g.kind);
        EXPECT_EQ(goods.m_dwCategory, g.category);
        switch (g.cls)
        {
        case GoodsClass::AShare:
            EXPECT_TRUE(IsAShareCode(g.id));
            EXPECT_TRUE(g.kind == 1 || g.kind == 3 || g.kind == 9 || g.kind == 14);
            // A mask test of this form asks for at least one of the mask's bits, not for the whole
            // mask, so shares of different boards can pass with different bits.
            EXPECT_NE(g.category & 0x12002002, 0u); // the A-shares block
            if (g.st)
            {
                EXPECT_NE(g.category & 0x40080, 0u); // the ST block
            }
            EXPECT_NE(g.industry, 0);
            EXPECT_NE(g.region, 0);
            break;
        case GoodsClass::BShare:
            EXPECT_TRUE(IsBShareCode(g.id));
            EXPECT_TRUE(g.kind == 2 || g.kind == 4);
            EXPECT_NE(g.category & 0x4004, 0u);
            break;
        case GoodsClass::Fund:
            EXPECT_TRUE(g.kind == 5 || g.kind == 6);
            EXPECT_NE(g.category & 0x8008, 0u);
            break;
        case GoodsClass::Bond:
            EXPECT_TRUE(IsBondCode(g.id));
            EXPECT_NE(g.category & (0x10 | 0x20 | 0x40 | 0x400 | 0x10000 | 0x20000), 0u);
            break;
        case GoodsClass::Index:
            EXPECT_TRUE(CGoods::IsIndex(g.id));
            EXPECT_EQ(g.kind, 0);
            EXPECT_NE(g.category & 0x1001, 0u);
            EXPECT_EQ(g.limitRatio, 0);
            break;
        case GoodsClass::Block:
            EXPECT_EQ(GetGoodsMarket(g.id), MARKET_BLOCK);
            // The thousands of a block's code give its kind: code 2001 gives 42 and code 3005
            // gives 43.
            EXPECT_EQ(g.kind, 40 + GetGoodsCode(g.id) / 1000);
            EXPECT_NE(g.category & 0xE00000, 0u);
            EXPECT_FALSE(market.BlockMembers(g.id).empty());
            break;
        case GoodsClass::Future:
            EXPECT_EQ(g.kind, 15);
            EXPECT_EQ(g.category, 0x40000000u);
            EXPECT_EQ(goods.GetPriceFactor(), 1);
            break;
        case GoodsClass::HongKong:
            EXPECT_EQ(g.kind, 13);
            EXPECT_EQ(g.category, 0x8000000u);
            break;
        case GoodsClass::HongKongIndex:
            EXPECT_TRUE(CGoods::IsIndex(g.id));
            break;
        }
        st += g.st ? 1 : 0;
        suspended += g.suspended ? 1 : 0;
    }
    // These are lower bounds, as the exact numbers may vary with the seed. They also make sure
    // that the checks in the switch really ran for these classes.
    EXPECT_GE(counts[GoodsClass::AShare], 300);
    EXPECT_GE(counts[GoodsClass::BShare], 8);
    EXPECT_GE(counts[GoodsClass::Fund], 5);
    EXPECT_GE(counts[GoodsClass::Bond], 5);
    EXPECT_GE(counts[GoodsClass::Block], 40);
    EXPECT_GE(counts[GoodsClass::Future], 4);
    EXPECT_GE(counts[GoodsClass::HongKong], 5);
    EXPECT_GT(st, 3);
    EXPECT_GT(suspended, 1);
    ASSERT_NE(market.Find(kSHIndex), nullptr);
    ASSERT_NE(market.Find(kSZIndex), nullptr);
    EXPECT_EQ(market.Find(kSHIndex)->name, "上证指数");
    EXPECT_EQ(market.Find(kSZIndex)->name, "深证成指");
    // Each exchange has a new listing, named "N...", trading its first day.
    int newListings = 0;
    for (const MarketGoods& g : market.Goods())
    {
        if (g.name[0] == 'N')
        {
            ++newListings;
            EXPECT_NE(g.category & 0x100200, 0u);
            // The only bar is that of the trading date, and it must be there already with the
            // clock at 09:30:00.
            EXPECT_EQ(market.DayBars(g.id).size(), 1u);
            EXPECT_EQ(g.limitRatio, 0); // no limit on a first day
        }
    }
    // The two new listings are counted together; the loop does not look at which exchange each
    // belongs to.
    EXPECT_EQ(newListings, 2);
}

TEST_F(MarketTest, BlockMembershipAgreesBothWays)
{
    Market market(3, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    // BlocksOf gives bare block codes, so a goods id has to be made from each before Find can look
    // it up.
    for (DWORD code : market.BlocksOf(share->id))
    {
        ASSERT_NE(market.Find(MakeGoodsID(MARKET_BLOCK, code)), nullptr) << code;
        // Here BlockMembers gets the bare code, while the classification test passes the whole
        // goods id; both forms have to work.
        const std::vector<DWORD> members = market.BlockMembers(code);
        EXPECT_TRUE(std::count(members.begin(), members.end(), share->id)) << code;
    }
    CGoods goods;
    Quote q;
    ASSERT_TRUE(market.GetQuote(share->id, q));
    market.FillGoods(q, goods);
    // Industry blocks are numbered from 2000 and region blocks from 3000: a share of industry 1
    // must be in block 2001.
    EXPECT_TRUE(goods.IsInBlock(2000 + share->industry));
    EXPECT_TRUE(goods.IsInBlock(3000 + share->region));
}

// ---------------------------------------------------------------------------------------------
// Prices and bars

TEST_F(MarketTest, DayBarsAreConsistentOnTheTickAndWithinTheLimits)
{
    // At 16:00 the share and futures sessions are over and Hong Kong's reaches its last minute, so
    // today's bars are complete.
    At(kDate, 160000);
    Market market(11, kDate);
    int limitDays = 0;
    for (const MarketGoods& g : market.Goods())
    {
        SCOPED_TRACE(g.id);
        const std::vector<DayBar> bars = market.DayBars(g.id);
        // Only suspended goods may come without bars; for others an empty result would let the
        // loop below pass without checking anything.
        ASSERT_FALSE(bars.empty() && !g.suspended);
        DWORD prev = 0;
        for (const DayBar& b : bars)
        {
            const int wd = Weekday(b.date);
            // The conditions are gathered in one flag, so a bad bar gives a single message with
            // its figures. Dates must rise strictly, which rules out duplicates, and fall on
            // Monday to Friday; the first bar is compared with 0.
            bool ok = b.date > prev && wd >= 1 && wd <= 5 && b.low > 0 &&
                      b.low <= std::min(b.open, b.close) && b.high >= std::max(b.open, b.close) &&
                      b.volume > 0 && b.amount >= 0 && b.innerVolume <= b.volume &&
                      b.tradeCount > 0;
            for (int p : {b.open, b.high, b.low, b.close})
                ok = ok && p % g.tick == 0;
            if (g.limitRatio > 0)
            {
                // A limit price is rounded to the tick and may lie up to half a tick past the
                // exact product. With a previous close of 10060, a ratio of 0.1 and a tick of 10
                // the product is 11066 and the rounded limit 11070, 4 over where 5 is allowed.
                const double up = b.preClose * (1 + g.limitRatio);
                const double down = b.preClose * (1 - g.limitRatio);
                ok = ok && b.high <= up + g.tick / 2.0 && b.low >= down - g.tick / 2.0;
                // Counts closes less than one tick from the upper limit; closes at the lower limit
                // do not count towards limitDays.
                limitDays += std::fabs(b.close - up) < g.tick ? 1 : 0;
            }
            if (!ok)
            {
                ADD_FAILURE() << "bar " << b.date << " after " << prev << ": " << b.preClose << " "
                              << b.open << " " << b.high << " " << b.low << " " << b.close << " "
                              << b.volume << " " << b.amount << " " << b.innerVolume;
                break;
            }
            prev = b.date;
        }
        // Works in both directions: suspended goods must have no bar for the trading date, and
        // goods that are not suspended must have one.
        EXPECT_EQ(bars.empty() || bars.back().date != kDate, g.suspended);
        if (g.cls == GoodsClass::Future)
        {
            EXPECT_GT(bars.back().openInterest, 0);
        }
    }
    EXPECT_GT(limitDays, 0); // some days close at the limit
}

TEST_F(MarketTest, QuotesStayWithinTheLimitsWithAnOrderlyBook)
{
    // One market is asked at seven times: the opening and the second after it, the end of the
    // morning, moments inside the sessions, the last second and the close.
    Market market(5, kDate);
    for (DWORD t : {93000u, 93001u, 100000u, 113000u, 133010u, 145959u, 150000u})
    {
        At(kDate, t);
        for (const MarketGoods& g : market.Goods())
        {
            SCOPED_TRACE(testing::Message() << g.id << " at " << t);
            Quote q;
            ASSERT_TRUE(market.GetQuote(g.id, q));
            EXPECT_GT(q.preClose, 0);
            if (g.suspended)
            {
                EXPECT_EQ(q.last, 0);
                EXPECT_EQ(q.volume, 0);
                continue;
            }
            // A last price of 0 means that nothing has traded yet, so there is no range to check.
            // Going on would also divide by a volume of 0 in the average price below.
            if (q.last == 0)
                continue;
            for (int p : {q.open, q.high, q.low, q.last})
                EXPECT_EQ(p % g.tick, 0);
            EXPECT_LE(q.low, q.last);
            EXPECT_GE(q.high, q.last);
            if (g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare)
            {
                // The amount (yuan) is the volume at an average price within the day's range.
                const double avg = static_cast<double>(q.amount) * 1000 / q.volume;
                // Yuan times 1000 gives the unit of prices: 12345 yuan for 1000 shares is an
                // average of 12345, that is 12.345 yuan. The 1 on either side allows for an amount
                // held in whole yuan.
                EXPECT_GE(avg, q.low - 1);
                EXPECT_LE(avg, q.high + 1);
            }
            // Goods without a daily limit, such as indexes and new listings on their first day,
            // have a ratio of 0 and skip these checks.
            if (g.limitRatio > 0)
            {
                EXPECT_LE(q.high, q.limitUp);
                EXPECT_GE(q.low, q.limitDown);
                EXPECT_GT(q.limitUp, q.preClose);
                EXPECT_LT(q.limitDown, q.preClose);
            }
            for (int i = 0; i < 10; ++i)
            {
                // A price of 0 marks an empty level, which is allowed on either side.
                if (q.bidPrice[i])
                {
                    EXPECT_EQ(q.bidPrice[i] % g.tick, 0);
                    EXPECT_GT(q.bidVolume[i], 0);
                    // A limit of 0 stands for no limit, so it must not be compared as a price.
                    EXPECT_TRUE(q.limitDown == 0 || q.bidPrice[i] >= q.limitDown);
                    if (i > 0)
                    {
                        // This also rules out gaps on the bid side: a filled level under an empty
                        // one would need a price below 0.
                        EXPECT_LT(q.bidPrice[i], q.bidPrice[i - 1]);
                    }
                }
                if (q.askPrice[i])
                {
                    EXPECT_TRUE(q.limitUp == 0 || q.askPrice[i] <= q.limitUp);
                    if (i > 0)
                    {
                        EXPECT_GT(q.askPrice[i], q.askPrice[i - 1]);
                    }
                }
            }
            // Compared only when both sides have a best price; at a limit price one side can be
            // empty.
            if (q.bidPrice[0] && q.askPrice[0])
            {
                EXPECT_LT(q.bidPrice[0], q.askPrice[0]);
            }
        }
    }
}

// Adds up the minutes and sets the totals against the day bar and the quote, once inside a forming
// minute at 10:15:30 and once after the close.
TEST_F(MarketTest, TodaysMinutesAddUpToTheDayBarAndTheQuote)
{
    Market market(9, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    for (DWORD t : {101530u, 150500u})
    {
        At(kDate, t);
        const std::vector<MinuteBar> minutes = market.Minutes(share->id, kDate);
        const DayBar today = market.DayBars(share->id).back();
        // The last bar counts as today's only if its date says so; otherwise the minutes would be
        // compared with the bar of an earlier day.
        ASSERT_EQ(today.date, kDate);
        Quote q;
        ASSERT_TRUE(market.GetQuote(share->id, q));
        int64_t volume = 0;
        int64_t amount = 0;
        int high = 0;
        // Starts above the prices that occur, so the first minute's low replaces it.
        int low = 1 << 30;
        for (const MinuteBar& m : minutes)
        {
            volume += m.volume;
            amount += m.amount;
            high = std::max(high, m.high);
            low = std::min(low, m.low);
            EXPECT_LE(m.low, std::min(m.open, m.close));
            EXPECT_GE(m.high, std::max(m.open, m.close));
        }
        EXPECT_EQ(today.open, minutes.front().open);
        EXPECT_EQ(today.close, minutes.back().close);
        EXPECT_EQ(today.high, high);
        EXPECT_EQ(today.low, low);
        EXPECT_EQ(today.volume, volume);
        EXPECT_EQ(today.amount, amount);
        EXPECT_EQ(q.volume, volume);
        EXPECT_EQ(q.amount, amount);
        EXPECT_EQ(q.last, today.close);
        EXPECT_EQ(q.high, high);
        EXPECT_EQ(q.preClose, today.preClose);
    }
}

// The quote's day so far is its minutes' so far, whatever the goods and the time: before the
// open, at the first second, within a minute (its forming part), at a minute's end, over the
// lunch break and after the close; a share, a composite index and block, a future, a bond.
TEST_F(MarketTest, TheQuotesDaySoFarIsItsMinutes)
{
    // One market serves all goods and times. The reference for the speed is the sixth minute from
    // the end: with 16 minutes it is the close at index 10, five minutes before the last, and with
    // five minutes or fewer it is the day's open.
    Market market(3, kDate);
    for (GoodsClass cls : {GoodsClass::AShare, GoodsClass::Index, GoodsClass::Block,
                           GoodsClass::Future, GoodsClass::Bond, GoodsClass::HongKong})
    {
        const MarketGoods* g = First(market, cls);
        ASSERT_NE(g, nullptr) << static_cast<int>(cls);
        for (DWORD t : {91000u, 93000u, 93001u, 93137u, 100000u, 103059u, 120000u, 130512u, 145959u,
                        150500u, 160000u})
        {
            At(kDate, t);
            const std::vector<MinuteBar> minutes = market.Minutes(g->id, kDate);
            Quote q;
            ASSERT_TRUE(market.GetQuote(g->id, q));
            // No minutes means that this goods' session has not begun at that time; the quote must
            // then show neither a volume nor a price, and front() and back() below must not be
            // called.
            if (minutes.empty())
            {
                EXPECT_EQ(0, q.volume) << g->id << " at " << t;
                EXPECT_EQ(0, q.last) << g->id << " at " << t;
                continue;
            }
            int high = minutes.front().open;
            int low = minutes.front().open;
            int64_t volume = 0, amount = 0, inner = 0;
            for (const MinuteBar& m : minutes)
            {
                high = std::max(high, m.high);
                low = std::min(low, m.low);
                volume += m.volume;
                amount += m.amount;
                inner += m.innerVolume;
            }
            const std::string where = std::to_string(g->id) + " at " + std::to_string(t);
            EXPECT_EQ(minutes.front().open, q.open) << where;
            EXPECT_EQ(high, q.high) << where;
            EXPECT_EQ(low, q.low) << where;
            EXPECT_EQ(minutes.back().close, q.last) << where;
            EXPECT_EQ(volume, q.volume) << where;
            EXPECT_EQ(amount, q.amount) << where;
            EXPECT_EQ(inner, q.innerVolume) << where;
            // Open interest is a level and not a flow, so the last minute's figure is compared and
            // not a sum.
            EXPECT_EQ(minutes.back().openInterest, q.openInterest) << where;
            // The speed's reference: five minutes back, the open in the session's first
            // minutes (yesterday's close there would make the speed the day's change).
            EXPECT_EQ(minutes.size() > 5 ? minutes[minutes.size() - 6].close : minutes.front().open,
                      q.earlierPrice)
                << where;
        }
    }
}

// The main force's figures of a day: its (classes 2 and 3) buy amounts less its sell amounts.
int64_t MainNetOf(const int64_t* buyAmount, const int64_t* sellAmount)
{
    // Both arrays hold four classes and only the upper two count. Bought {5, 5, 30, 20} against
    // sold {5, 5, 10, 15} gives 50 - 25 = 25; a positive result means net buying.
    return buyAmount[2] + buyAmount[3] - sellAmount[2] - sellAmount[3];
}

// The quote carries the order flow of today's day bar so far, whichever way the clock went to
// get there (forward minute by minute, back, or straight to the time), and the main force of
// the days before as the past bars give it.
TEST_F(MarketTest, TheQuoteCarriesTheDayBarsOrderFlowAndTheMainForceOfTheDaysBefore)
{
    // This market lives through all the clock changes, while a fresh one is built at each time.
    // Both quotes are held against the same bar, so anything kept from an earlier call must not
    // show in the result.
    Market walked(12, kDate);
    std::vector<DWORD> ids;
    for (const MarketGoods& g : walked.Goods())
    {
        // Takes the first six A shares or funds that trade and were listed before the trading
        // date, since the second half of the test needs at least 19 earlier bars.
        if ((g.cls == GoodsClass::AShare || g.cls == GoodsClass::Fund) && !g.suspended &&
            g.listDate < kDate && ids.size() < 6)
            ids.push_back(g.id);
    }
    ASSERT_EQ(ids.size(), 6u);
    // 09:35:20 and 13:01:10 fall inside a forming minute; 09:45 is the clock put back.
    for (DWORD t : {93520u, 103012u, 130110u, 94500u, 150500u})
    {
        At(kDate, t);
        Market fresh(12, kDate);
        for (DWORD id : ids)
        {
            SCOPED_TRACE(testing::Message() << id << " at " << t);
            const DayBar bar = walked.DayBars(id, kDate, kDate).back();
            for (const Market* m : {&walked, &fresh})
            {
                Quote q;
                ASSERT_TRUE(m->GetQuote(id, q));
                // The volumes have to agree first; if they differ, the split into classes cannot
                // match and comparing it would only add noise.
                ASSERT_EQ(q.volume, bar.volume);
                for (int k = 0; k < 4; ++k)
                {
                    EXPECT_EQ(q.buyVolume[k], bar.buyVolume[k]) << k;
                    EXPECT_EQ(q.sellVolume[k], bar.sellVolume[k]) << k;
                    EXPECT_EQ(q.buyAmount[k], bar.buyAmount[k]) << k;
                    EXPECT_EQ(q.sellAmount[k], bar.sellAmount[k]) << k;
                }
            }
        }
    }

    // The days before, newest first: net buying of four, buying days of 4, 9 and 19, streak.
    for (DWORD id : ids)
    {
        SCOPED_TRACE(id);
        // As the end of a range, 20251109 is just a number below today's date; that it is a Sunday
        // does not matter. It keeps today's bar out.
        std::vector<DayBar> before = walked.DayBars(id, 0, kDate - 1);
        ASSERT_GE(before.size(), 19u);
        std::reverse(before.begin(), before.end());
        int64_t net4 = 0;
        // Counts buying days among the last 4, 9 and 19. Today is left out on purpose: the goods
        // record adds it to make 5, 10 and 20 days, as the test of the dynamic record shows.
        int days[3] = {};
        int streak = 0;
        bool bOnEnd = true;
        for (size_t i = 0; i < 19; ++i)
        {
            const int64_t net = MainNetOf(before[i].buyAmount, before[i].sellAmount);
            if (i < 4)
                net4 += net;
            days[0] += i < 4 && net > 0;
            days[1] += i < 9 && net > 0;
            days[2] += net > 0;
            // Stays true only up to the first day without net buying, so streak counts the
            // unbroken run nearest to today. Days of +, +, -, + from the newest back give days[0]
            // = 3 but streak = 2.
            bOnEnd = bOnEnd && net > 0;
            streak += bOnEnd;
        }
        Quote q;
        ASSERT_TRUE(walked.GetQuote(id, q));
        EXPECT_EQ(q.mainNet4, net4);
        EXPECT_EQ(q.mainDays[0], days[0]);
        EXPECT_EQ(q.mainDays[1], days[1]);
        EXPECT_EQ(q.mainDays[2], days[2]);
        EXPECT_EQ(q.mainStreak, streak);
        // A net of 0 would let the comparisons above succeed on empty figures.
        EXPECT_NE(net4, 0);
    }

    // Goods without an order flow of their own carry none.
    Quote index;
    ASSERT_TRUE(walked.GetQuote(kSHIndex, index));
    EXPECT_GT(index.volume, 0);
    // The bitwise or is 0 only if each of the three values is 0, so one check covers them.
    EXPECT_EQ(0,
              MainNetOf(index.buyAmount, index.sellAmount) | index.mainNet4 | index.buyVolume[0]);
}

// The main force buys where buyers lead and sells where sellers do, and its figures follow the
// day: across the A shares some buy and some sell on balance, by less than what they trade, and
// most figures change from the morning to the afternoon.
TEST_F(MarketTest, TheMainForceBuysAndSellsWithTheMarket)
{
    // Takes the net buying of the A shares at 10:00 and again at 14:00 from the same market. The
    // bounds are loose shares of the whole, because single goods may go either way.
    Market market(4, kDate);
    std::map<DWORD, int64_t> morning;
    At(kDate, 100000);
    for (const MarketGoods& g : market.Goods())
    {
        Quote q;
        if (g.cls == GoodsClass::AShare && !g.suspended && market.GetQuote(g.id, q))
            morning[g.id] = MainNetOf(q.buyAmount, q.sellAmount);
    }
    // With only a handful of shares the fractions below would say nothing.
    ASSERT_GT(morning.size(), 50u);
    At(kDate, 140000);
    int buying = 0;
    int moved = 0;
    int withTheChange = 0;
    for (const auto& [id, before] : morning)
    {
        Quote q;
        ASSERT_TRUE(market.GetQuote(id, q));
        const int64_t net = MainNetOf(q.buyAmount, q.sellAmount);
        EXPECT_LT(std::llabs(net), q.amount) << id;
        buying += net > 0;
        moved += net != before;
        // Agreement goes both ways: net buying with a price above the previous close, or no net
        // buying with a price at or below it.
        withTheChange += (net > 0) == (q.last > q.preClose);
    }
    const int n = static_cast<int>(morning.size());
    // With 300 shares, between 61 and 239 must be net bought, more than 270 must have changed
    // since the morning and more than 150 must agree with the direction of the price.
    EXPECT_GT(buying, n / 5);
    EXPECT_LT(buying, n * 4 / 5);
    EXPECT_GT(moved, n * 9 / 10);
    EXPECT_GT(withTheChange, n / 2);
}

// ---------------------------------------------------------------------------------------------
// The clock

TEST_F(MarketTest, MinutesAdvanceWithTheClockAndRestAtLunch)
{
    Market market(2, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    // One row: the clock time, the number of minutes by then, the hhmm label of the newest one (0
    // if there is none) and the quote's trade state.
    struct Case
    {
        DWORD time;
        size_t minutes;
        WORD last;
        signed char state;
    };
    // A minute carries the label of its end, and the forming one counts. At 09:45:30 the minutes
    // 09:31 to 09:45 are complete and 09:46 is forming, which makes 16. At 14:58:30 there are 120
    // from the morning and 119 from 13:01 to 14:59, which makes 239.
    const Case cases[] = {
        {91000, 0, 0, 0},       {92000, 0, 0, 1},       {94530, 16, 946, 2},
        {113000, 120, 1130, 2}, {120000, 120, 1130, 2}, {125959, 120, 1130, 2},
        {130030, 121, 1301, 2}, {145830, 239, 1459, 2}, {150000, 240, 1500, 7},
        {170000, 240, 1500, 7},
    };
    // Carried from case to case: the times rise, so the day's volume may stand still but must not
    // fall.
    int64_t volume = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        At(kDate, c.time);
        const std::vector<MinuteBar> minutes = market.Minutes(share->id, kDate);
        ASSERT_EQ(minutes.size(), c.minutes);
        if (!minutes.empty())
        {
            EXPECT_EQ(minutes.back().time, c.last);
        }
        // Labels run from 1130 straight to 1301, so nothing may fall between them.
        for (const MinuteBar& m : minutes)
            EXPECT_FALSE(m.time > 1130 && m.time <= 1300) << m.time;
        Quote q;
        ASSERT_TRUE(market.GetQuote(share->id, q));
        EXPECT_EQ(q.tradeState, c.state);
        EXPECT_GE(q.volume, volume);
        volume = q.volume;
        if (c.minutes == 0)
        {
            EXPECT_EQ(q.last, 0);
        }
    }
    // The day before the trading date has not begun; a later date sees it over.
    At(20251109, 120000);
    EXPECT_TRUE(market.Minutes(share->id, kDate).empty());
    At(20251111, 90000);
    // The date decides and not the time of day: 09:00 on the next day is before an opening, yet
    // the trading date is already complete.
    EXPECT_EQ(market.Minutes(share->id, kDate).size(), 240u);
}

TEST_F(MarketTest, AdvancingTheManualClockMovesTheQuote)
{
    Market market(2, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    At(kDate, 100000);
    Quote before;
    ASSERT_TRUE(market.GetQuote(share->id, before));
    // In milliseconds: 20 * 60 * 1000 = 1,200,000, which takes the clock from 10:00:00 to
    // 10:20:00.
    m_clock.Advance(20 * 60 * 1000);
    Quote after;
    ASSERT_TRUE(market.GetQuote(share->id, after));
    EXPECT_GT(after.volume, before.volume);
    EXPECT_GT(after.time, before.time);
    // At 10:20:00 fifty minutes are complete, 09:31 to 10:20, and the minute labelled 10:21 has
    // just begun. At 11:30:00 lunch follows, so no further minute is counted there.
    EXPECT_EQ(market.Minutes(share->id, kDate).size(), 51u);
}

// The futures run from 09:15 to 11:30 and from 13:00 to 15:15, twice 135 minutes or 270. Hong Kong
// runs from 09:30 to 12:00 and from 13:00 to 16:00, 150 + 180 = 330.
TEST_F(MarketTest, FuturesAndHongKongKeepTheirOwnSessions)
{
    At(kDate, 160000);
    Market market(2, kDate);
    const MarketGoods* future = First(market, GoodsClass::Future);
    const MarketGoods* hk = First(market, GoodsClass::HongKong);
    ASSERT_NE(future, nullptr);
    ASSERT_NE(hk, nullptr);
    const std::vector<MinuteBar> f = market.Minutes(future->id, kDate);
    ASSERT_EQ(f.size(), 270u);
    EXPECT_EQ(f.front().time, 916);
    EXPECT_EQ(f.back().time, 1515);
    EXPECT_GT(f.back().openInterest, 0);
    const std::vector<MinuteBar> h = market.Minutes(hk->id, kDate);
    ASSERT_EQ(h.size(), 330u);
    EXPECT_EQ(h.back().time, 1600);
}

TEST_F(MarketTest, PastMinuteDaysMatchTheirBarsAndOlderDaysHaveNone)
{
    At(kDate, 160000);
    Market market(4, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    // The days come in rising order with the trading date last, so days[1] is a past day that
    // still has its minutes.
    const std::vector<DWORD> days = market.MinuteDays();
    ASSERT_EQ(days.size(), 5u);
    EXPECT_EQ(days.back(), kDate);
    // at() throws if the bar is missing, which fails the test where an index would read past the
    // end.
    const DayBar bar = market.DayBars(share->id, days[1], days[1]).at(0);
    const std::vector<MinuteBar> minutes = market.Minutes(share->id, days[1]);
    ASSERT_EQ(minutes.size(), 240u);
    EXPECT_EQ(minutes.front().open, bar.open);
    EXPECT_EQ(minutes.back().close, bar.close);
    int64_t volume = 0;
    for (const MinuteBar& m : minutes)
        volume += m.volume;
    EXPECT_EQ(volume, bar.volume);
    // 20251031 is a Friday but lies before the five days kept by the minute, so the answer is
    // empty and not an error.
    EXPECT_TRUE(market.Minutes(share->id, 20251031).empty());
}

// The main force's net buying of the days traded minute by minute is of the size of that of the
// days before them (a capital-flow graph of ten days does not fall flat on its last five), and
// each day leans its own way.
TEST_F(MarketTest, MainForceNetOfMinuteDaysIsOfTheSizeOfOlderDays)
{
    At(kDate, 160000);
    Market market(4, kDate);
    const std::vector<DWORD> minuteDays = market.MinuteDays();
    ASSERT_EQ(minuteDays.size(), 5u);
    double minuteShare = 0, olderShare = 0;
    int minuteCount = 0, olderCount = 0, inflows = 0;
    for (const MarketGoods& g : market.Goods())
    {
        if (g.cls != GoodsClass::AShare || g.suspended)
            continue;
        const std::vector<DayBar> bars = market.DayBars(g.id);
        // Also keeps the unsigned subtraction in the loop below from wrapping; a new listing with
        // its single bar drops out here.
        if (bars.size() < 15)
            continue;
        // For a share that traded without a break the last 15 bars are the five minute days and
        // ten older days, so both averages draw on the same goods.
        for (size_t i = bars.size() - 15; i < bars.size(); ++i)
        {
            const DayBar& b = bars[i];
            if (b.amount <= 0)
                continue;
            const int64_t net = b.buyAmount[2] + b.buyAmount[3] - b.sellAmount[2] - b.sellAmount[3];
            // Dividing by the day's amount makes large and small shares count alike; the sign is
            // dropped because only the size is compared here.
            const double share = std::abs(static_cast<double>(net)) / static_cast<double>(b.amount);
            // The search relies on MinuteDays being sorted in rising order.
            if (std::binary_search(minuteDays.begin(), minuteDays.end(), b.date))
            {
                minuteShare += share;
                ++minuteCount;
                inflows += net > 0;
            }
            else
            {
                olderShare += share;
                ++olderCount;
            }
        }
    }
    ASSERT_GT(minuteCount, 100);
    ASSERT_GT(olderCount, 100);
    minuteShare /= minuteCount;
    olderShare /= olderCount;
    // The two averages may differ by less than a factor of three: if older days average 6% of the
    // amount, the minute days must lie between 2% and 18%.
    EXPECT_GT(minuteShare, olderShare / 3) << minuteShare << " " << olderShare;
    EXPECT_LT(minuteShare, olderShare * 3) << minuteShare << " " << olderShare;
    // Inflow and outflow days both.
    EXPECT_GT(inflows, minuteCount / 4);
    EXPECT_LT(inflows, minuteCount * 3 / 4);
}

// ---------------------------------------------------------------------------------------------
// Ticks, level 2, order queue

TEST_F(MarketTest, TicksAndLevel2TradesAddUpToTheQuote)
{
    // 10:30:17 is inside a minute, so the ticks must add up to a quote whose last minute is still
    // forming.
    At(kDate, 103017);
    Market market(6, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    Quote q;
    ASSERT_TRUE(market.GetQuote(share->id, q));
    const std::vector<testkit::Tick> ticks = market.Ticks(share->id, kDate);
    ASSERT_FALSE(ticks.empty());
    int64_t volume = 0;
    int64_t inner = 0;
    DWORD prevTime = 0;
    for (const testkit::Tick& t : ticks)
    {
        // Times rise strictly, so two ticks never share a second.
        EXPECT_GT(t.time, prevTime);
        EXPECT_LE(t.time, 103017u);
        EXPECT_FALSE(t.time >= 113000 && t.time < 130000);
        prevTime = t.time;
        volume += t.volume;
        // A negative direction marks a seller's tick, and only these make up the inner volume.
        inner += t.direction < 0 ? t.volume : 0;
        EXPECT_TRUE(t.price >= q.low && t.price <= q.high);
    }
    EXPECT_EQ(volume, q.volume);
    EXPECT_EQ(inner, q.innerVolume);
    EXPECT_EQ(ticks.back().price, q.last);
    // The arrows follow the price: within a minute no seller's tick moved the price up more
    // than a buyer's did (a minute's first tick counts as unchanged).
    int rises = 0;
    int risesBought = 0;
    for (size_t from = 0; from < ticks.size();)
    {
        size_t to = from;
        // Dividing hhmmss by 100 drops the seconds, so 103017 belongs to minute 1030. The first
        // tick always matches itself, so to moves past from and the outer loop cannot stall.
        while (to < ticks.size() && ticks[to].time / 100 == ticks[from].time / 100)
            ++to;
        // sellMax takes the greatest move among the sellers' ticks, buyMin the least among the
        // others. The starting values let a minute with ticks on only one side pass the
        // comparison. A move is just the sign of the price change, -1, 0 or 1.
        int sellMax = INT_MIN;
        int buyMin = INT_MAX;
        for (size_t i = from; i < to; ++i)
        {
            const int move = i == from ? 0
                                       : (ticks[i].price > ticks[i - 1].price) -
                                             (ticks[i].price < ticks[i - 1].price);
            (ticks[i].direction < 0 ? sellMax : buyMin) =
                ticks[i].direction < 0 ? std::max(sellMax, move) : std::min(buyMin, move);
            rises += move > 0;
            risesBought += move > 0 && ticks[i].direction > 0;
        }
        EXPECT_LE(sellMax, buyMin) << "minute " << ticks[from].time / 100;
        from = to;
    }
    // The strict comparison also demands that there was at least one rise, since 0 > 0 fails.
    EXPECT_GT(risesBought, rises * 3 / 4);
    EXPECT_EQ(static_cast<int>(ticks.back().dealCount), q.tradeCount);

    const std::vector<testkit::L2Trade> trades = market.Trades(share->id, kDate);
    // dealCount runs on through the day, so the last tick's value is the number of single trades
    // so far.
    ASSERT_EQ(trades.size(), ticks.back().dealCount);
    int64_t tradeVolume = 0;
    for (size_t i = 0; i < trades.size(); ++i)
    {
        EXPECT_EQ(trades[i].tradeNo, i + 1);
        // The place numbers the trades within one time and starts again at 1 when the time
        // changes: times 5, 5, 5, 6 give places 1, 2, 3, 1.
        EXPECT_EQ(trades[i].place,
                  i > 0 && trades[i - 1].time == trades[i].time ? trades[i - 1].place + 1 : 1);
        tradeVolume += trades[i].volume;
    }
    EXPECT_EQ(tradeVolume, q.volume);

    const std::vector<testkit::L2Order> orders = market.Orders(share->id, kDate);
    EXPECT_GE(orders.size(), trades.size());
    for (const testkit::L2Order& o : orders)
    {
        // Holds both ways: kinds up to 1 must carry a price, and kinds above 1 must have 0. Only
        // priced orders can then be checked against the limits.
        EXPECT_EQ(o.price != 0, o.kind <= 1);
        if (o.price)
        {
            EXPECT_LE(o.price, q.limitUp);
            EXPECT_GE(o.price, q.limitDown);
        }
    }
    // Indexes have ticks but no level-2 data.
    EXPECT_FALSE(market.Ticks(kSHIndex, kDate).empty());
    EXPECT_TRUE(market.Trades(kSHIndex, kDate).empty());
}

TEST_F(MarketTest, TheOrderQueueListsTheBook)
{
    At(kDate, 140000);
    Market market(6, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    ASSERT_NE(share, nullptr);
    Quote q;
    ASSERT_TRUE(market.GetQuote(share->id, q));
    const testkit::OrderQueue queue = market.GetOrderQueue(share->id);
    ASSERT_FALSE(queue.bids.empty());
    ASSERT_FALSE(queue.asks.empty());
    // The queue's time has two digits more than the quote's: 140000 becomes 14000000.
    EXPECT_EQ(queue.time, q.time * 100);
    for (size_t i = 0; i < queue.bids.size(); ++i)
    {
        EXPECT_EQ(queue.bids[i].price, q.bidPrice[i]);
        EXPECT_GE(queue.bids[i].orderCount, static_cast<int>(queue.bids[i].volumes.size()));
        EXPECT_LE(queue.bids[i].volumes.size(), 50u);
        // At most 50 single orders are listed for a level, though orderCount may be higher. Only a
        // complete list can add up to the level's volume; with 60 orders, 10 are missing and the
        // sum is not compared.
        if (queue.bids[i].orderCount <= 50)
        {
            int64_t sum = 0;
            for (DWORD v : queue.bids[i].volumes)
                sum += v;
            EXPECT_EQ(sum, q.bidVolume[i]);
        }
    }
    EXPECT_EQ(queue.asks[0].price, q.askPrice[0]);
    EXPECT_TRUE(market.GetOrderQueue(kSHIndex).bids.empty());
}

// ---------------------------------------------------------------------------------------------
// Suspension

TEST_F(MarketTest, SuspendedGoodsDoNotTrade)
{
    At(kDate, 140000);
    Market market(6, kDate);
    const MarketGoods* g = nullptr;
    // The search runs to the end, so the last suspended goods is used; which one it is does not
    // matter.
    for (const MarketGoods& x : market.Goods())
    {
        if (x.suspended)
            g = &x;
    }
    ASSERT_NE(g, nullptr);
    Quote q;
    ASSERT_TRUE(market.GetQuote(g->id, q));
    EXPECT_EQ(q.volume, 0);
    EXPECT_EQ(q.last, 0);
    EXPECT_GT(q.preClose, 0);
    EXPECT_EQ(q.bidPrice[0], 0);
    EXPECT_TRUE(market.Minutes(g->id, kDate).empty());
    EXPECT_TRUE(market.Ticks(g->id, kDate).empty());
    const std::vector<DayBar> bars = market.DayBars(g->id);
    ASSERT_FALSE(bars.empty());
    EXPECT_LT(bars.back().date, kDate);
    // The previous close is that of the last day on which the goods traded, however many days ago
    // that was.
    EXPECT_EQ(bars.back().close, q.preClose);
}

// ---------------------------------------------------------------------------------------------
// Dividends, fundamentals, the program's forms

TEST_F(MarketTest, DividendsMakeContinuousPricesThroughTheProgramsAdjustment)
{
    At(kDate, 160000);
    Market market(12, kDate);
    // The value date and the dividend store belong to the whole process and not to this market.
    // The store is cleared first, so that events left by earlier code do not enter the adjustment.
    CSystemInfo::GetInstance().m_nValueDate = static_cast<int>(kDate);
    GetFHSPStore().Clear();
    int checked = 0;
    for (const MarketGoods& g : market.Goods())
    {
        const std::vector<CFHSP> events = market.Dividends(g.id);
        if (events.empty())
            continue;
        for (const CFHSP& e : events)
        {
            EXPECT_EQ(e.m_dwGoodsID, g.id);
            // AdjustToExRights is given only the goods id and a date, so the events must be in the
            // store before it is called. All events of the goods go in first, because later ones
            // act on earlier prices too.
            AddFHSP(e);
        }
        const std::vector<DayBar> bars = market.DayBars(g.id);
        for (const CFHSP& e : events)
        {
            SCOPED_TRACE(testing::Message() << g.id << " " << e.m_dwDate);
            auto it = std::find_if(bars.begin(), bars.end(),
                                   [&](const DayBar& b) { return b.date == e.m_dwDate; });
            // The event needs a bar on its own day and one before it, because the line below steps
            // back from it.
            ASSERT_TRUE(it != bars.end() && it != bars.begin());
            const DayBar& before = *(it - 1);
            // The last close before the event, carried to today's basis, is the event day's
            // reference carried the same way.
            double a = 0;
            double b = 0;
            DWORD v = 0;
            // The earlier close passes through this event and the later ones, the event day's
            // reference only through the later ones. They meet if the reference already has this
            // event in it: a close of 10.00 with 0.50 paid out and no later event gives 9.50 both
            // ways.
            CGoods::AdjustToExRights(g.id, before.date, 100, before.close / 1000.0, a, v);
            CGoods::AdjustToExRights(g.id, it->date, 100, it->preClose / 1000.0, b, v);
            EXPECT_NEAR(a, b, g.tick / 1000.0);
            EXPECT_LE(it->preClose, before.close);
            ++checked;
        }
        // The last event's reference is the previous close adjusted by that event alone.
        const CFHSP& last = events.back();
        auto it = std::find_if(bars.begin(), bars.end(),
                               [&](const DayBar& b) { return b.date == last.m_dwDate; });
        double adj = 0;
        DWORD v = 0;
        CGoods::AdjustToExRights(g.id, (it - 1)->date, 100, (it - 1)->close / 1000.0, adj, v);
        // The reference is rounded to the tick, which allows half a tick; 1e-9 covers
        // floating-point error. The iterator is not tested again, since the loop above has already
        // asserted that this event has a bar and one before it.
        EXPECT_NEAR(adj, it->preClose / 1000.0, g.tick / 2000.0 + 1e-9);
    }
    // Cleared again so that these events do not alter prices in tests that run later.
    GetFHSPStore().Clear();
    EXPECT_GT(checked, 50);
}

TEST_F(MarketTest, FundamentalsGiveTheSharesTheGoodsRecordReads)
{
    Market market(1, kDate);
    const MarketGoods* share = First(market, GoodsClass::AShare);
    const MarketGoods* b = First(market, GoodsClass::BShare);
    ASSERT_NE(share, nullptr);
    ASSERT_NE(b, nullptr);
    for (const MarketGoods* g : {share, b})
    {
        CGoodsJBM jbm;
        ASSERT_TRUE(market.Fundamentals(g->id, jbm));
        EXPECT_EQ(jbm.m_dwGoodsID, g->id);
        EXPECT_EQ(jbm.m_dwDate, 20250930u);
        CGoods goods;
        goods.m_cMarket = static_cast<signed char>(GetGoodsMarket(g->id));
        goods.m_dwCode = GetGoodsCode(g->id);
        goods.Classify();
        // The fundamentals must be in the record before UpdateShares, which works out the two
        // share counts compared below.
        goods.m_jbm = jbm;
        goods.UpdateShares();
        // The tolerance is a millionth of the value, 1000 shares in 1,000,000,000, and leaves room
        // for a stored form with fewer digits.
        EXPECT_NEAR(static_cast<double>(goods.m_xTotalShares.GetValue()),
                    static_cast<double>(g->totalShares), g->totalShares * 1e-6);
        EXPECT_NEAR(static_cast<double>(goods.m_xFloatShares.GetValue()),
                    static_cast<double>(g->floatShares), g->floatShares * 1e-6);
        EXPECT_GT(jbm.GetFinanceValue(30), 0); // net assets a share
    }
    CGoodsJBM none;
    EXPECT_FALSE(market.Fundamentals(kSHIndex, none));
    // A failed call must leave the caller's record untouched, with its id still 0.
    EXPECT_EQ(none.m_dwGoodsID, 0u);
}

TEST_F(MarketTest, TheDynamicQuoteRecordGivesTheGoodsRecordTheQuote)
{
    At(kDate, 111111);
    Market market(1, kDate);
    for (GoodsClass cls : {GoodsClass::AShare, GoodsClass::Fund, GoodsClass::Future})
    {
        const MarketGoods* g = First(market, cls);
        ASSERT_NE(g, nullptr);
        SCOPED_TRACE(g->id);
        Quote q;
        ASSERT_TRUE(market.GetQuote(g->id, q));
        CGoods goods;
        // The first route: the goods record is filled straight from the quote. The second, below,
        // goes through the dynamic record, and the two are compared.
        market.FillGoods(q, goods);
        EXPECT_EQ(goods.GetID(), g->id);
        EXPECT_EQ(goods.m_nLast, q.last);
        // The price array is one ladder around its middle: bids run up from index 10 and asks run
        // down from index 9. The third bid is at 12 and the third ask at 7.
        EXPECT_EQ(goods.m_pnPrice[10], q.bidPrice[0]);
        EXPECT_EQ(goods.m_pnPrice[9], q.askPrice[0]);

        CGoods applied;
        // The market and code are set before GetPriceFactor is asked, as the factor depends on the
        // goods. The previous close is put in by hand, so that this record starts with it.
        applied.m_cMarket = goods.m_cMarket;
        applied.m_dwCode = goods.m_dwCode;
        applied.m_nPreClose = q.preClose;
        CDynamicQuote record;
        Market::ToDynamicQuote(q, applied.GetPriceFactor(), record);
        // The order flow is written by a call of its own and must be in the record before
        // SetDynamicQuote reads it.
        Market::ToOrderFlow(q, record.m_pFlow);
        applied.SetDynamicQuote(record, TRUE);
        EXPECT_EQ(applied.m_nOpen, q.open);
        EXPECT_EQ(applied.m_nHigh, q.high);
        EXPECT_EQ(applied.m_nLow, q.low);
        EXPECT_EQ(applied.m_nLast, q.last);
        // The expected volume also goes through XInt32, so that any rounding in that form is the
        // same on both sides.
        EXPECT_EQ(applied.m_xVolume.GetValue(), XInt32(q.volume).GetValue());
        const int levels = cls == GoodsClass::Future ? 5 : 10;
        for (int i = 0; i < levels; ++i)
        {
            EXPECT_EQ(applied.m_pnPrice[10 + i], q.bidPrice[i]) << i;
            EXPECT_EQ(applied.m_pnPrice[9 - i], q.askPrice[i]) << i;
        }
        EXPECT_EQ(applied.m_nEarlierPrice, q.earlierPrice);
        // The record's order flow gives the goods the main force's net buying of the quote, in
        // yuan; the goods record filled straight from the quote reads the same.
        const int64_t net = MainNetOf(q.buyAmount, q.sellAmount);
        if (cls == GoodsClass::Future)
        {
            EXPECT_EQ(applied.GetValue(FIELD_MAINNET), 0);
        }
        else
        {
            EXPECT_NE(net, 0);
            EXPECT_NEAR(static_cast<double>(applied.GetValue(FIELD_MAINNET)),
                        static_cast<double>(net), q.amount * 1e-6);
            EXPECT_EQ(applied.GetValue(FIELD_MAINNET), goods.GetValue(FIELD_MAINNET));
            // Evens out the float shares first, so that the ratio compared next can differ only
            // through the order flow.
            applied.m_xFloatShares = goods.m_xFloatShares;
            EXPECT_EQ(applied.GetValue(FIELD_BIGORDERRATIO), goods.GetValue(FIELD_BIGORDERRATIO));
            // The quote holds the four days before and the record adds today, which makes five.
            EXPECT_EQ(goods.GetValue(FIELD_MAINNET5), goods.GetValue(FIELD_MAINNET) + q.mainNet4);
            EXPECT_EQ(goods.GetValue(FIELD_ADDDAYS5), q.mainDays[0] + (net > 0 ? 1 : 0));
            EXPECT_EQ(goods.GetValue(FIELD_ADDDAYS20), q.mainDays[2] + (net > 0 ? 1 : 0));
            // Today extends the run or breaks it: with a streak of 3 before today, net buying
            // gives 4 and anything else gives 0.
            EXPECT_EQ(goods.GetValue(FIELD_MAINSTREAK), net > 0 ? q.mainStreak + 1 : 0);
            // Each side of the first block adds up to the record's volume and amount.
            const COrderFlowBlock& first = record.m_pFlow[0];
            int64_t buy = 0;
            int64_t sell = 0;
            for (int k = 0; k < 4; ++k)
            {
                // Each trade has a buyer and a seller, so the four buy classes and the four sell
                // classes each add up to the full volume.
                buy += first.m_pxBuyVolume[k].GetValue();
                sell += first.m_pxSellVolume[k].GetValue();
            }
            const double volume = static_cast<double>(record.m_xVolume.GetValue());
            EXPECT_NEAR(static_cast<double>(buy), volume, volume * 1e-6);
            EXPECT_NEAR(static_cast<double>(sell), volume, volume * 1e-6);
        }
        // Amounts travel in the goods' value unit: the average price the program derives from
        // them lies within the day's range (in yuan it came out a thousandth of the price).
        for (const CGoods* p : {&goods, &applied})
        {
            const INT64 avg = p->GetValue(FIELD_AVGPRICE);
            EXPECT_GE(avg, q.low - 1);
            EXPECT_LE(avg, q.high + 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Limits by board

// The exchanges' daily limits as the quote carries them: 10% on the main boards, 20% on ChiNext
// and STAR, 5% for special treatment on the main boards, none on a first day.
TEST_F(MarketTest, LimitsFollowTheBoard)
{
    At(kDate, 153000);
    Market market(3, kDate);
    auto in = [](const MarketGoods& g, int exchange, DWORD lo, DWORD hi)
    {
        return GetGoodsMarket(g.id) == exchange && GetGoodsCode(g.id) >= lo &&
               GetGoodsCode(g.id) <= hi;
    };
    // Shares on their first day have no limit, so they are kept out of the board groups and tested
    // in a group of their own.
    auto regular = [&](const MarketGoods& g) { return g.listDate != kDate; };
    struct Case
    {
        const char* what;
        std::function<bool(const MarketGoods&)> is;
        double ratio;
    };
    const Case cases[] = {
        {"Shanghai main board",
         [&](const MarketGoods& g)
         { return in(g, MARKET_SH, 600000, 605999) && !g.st && regular(g); },
         0.1},
        {"Shenzhen main board and SME board",
         [&](const MarketGoods& g) { return in(g, MARKET_SZ, 1, 3999) && !g.st && regular(g); },
         0.1},
        {"ChiNext",
         [&](const MarketGoods& g) { return in(g, MARKET_SZ, 300000, 301999) && regular(g); }, 0.2},
        {"STAR",
         [&](const MarketGoods& g) { return in(g, MARKET_SH, 688000, 689999) && regular(g); }, 0.2},
        {"special treatment on a main board",
         [&](const MarketGoods& g)
         { return g.st && (in(g, MARKET_SH, 600000, 605999) || in(g, MARKET_SZ, 1, 3999)); },
         0.05},
        {"B shares", [](const MarketGoods& g) { return g.cls == GoodsClass::BShare; }, 0.1},
        {"a first day",
         [&](const MarketGoods& g) { return g.cls == GoodsClass::AShare && !regular(g); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int n = 0;
        for (const MarketGoods& g : market.Goods())
        {
            if ((g.cls != GoodsClass::AShare && g.cls != GoodsClass::BShare) || !c.is(g))
                continue;
            SCOPED_TRACE(g.id);
            Quote q;
            ASSERT_TRUE(market.GetQuote(g.id, q));
            if (c.ratio == 0)
            {
                EXPECT_EQ(0, q.limitUp);
                EXPECT_EQ(0, q.limitDown);
            }
            else
            {
                // The limit is rounded to the tick: 3330 with 5% gives 3496.5, carried as 3500 at
                // a tick of 10, which is 3.5 off where 5 is allowed.
                EXPECT_NEAR(q.limitUp, q.preClose * (1 + c.ratio), g.tick / 2.0 + 1e-6);
                EXPECT_NEAR(q.limitDown, q.preClose * (1 - c.ratio), g.tick / 2.0 + 1e-6);
            }
            ++n;
        }
        // A group that matched no goods would otherwise pass unnoticed.
        EXPECT_GT(n, 0);
    }
    // A few close at their limit up, with nobody selling.
    int atLimit = 0;
    for (const MarketGoods& g : market.Goods())
    {
        Quote q;
        ASSERT_TRUE(market.GetQuote(g.id, q));
        // Goods without a limit must be left out here, as their limitUp is 0 and an untraded last
        // price of 0 would equal it.
        if (g.cls != GoodsClass::AShare || q.limitUp == 0 || q.last != q.limitUp)
            continue;
        ++atLimit;
        EXPECT_EQ(0, q.askPrice[0]) << g.id;
        EXPECT_EQ(q.limitUp, q.bidPrice[0]) << g.id;
    }
    EXPECT_GT(atLimit, 0);
}

// ---------------------------------------------------------------------------------------------
// Indexes and blocks

namespace
{

// Sums over the members of a composite from their quotes at the clock.
struct MemberSums
{
    int64_t hands = 0;
    int64_t amount = 0;
    int64_t innerHands = 0;
    double weightedPre = 0;
    double weightedLast = 0;
};

// Goes through the members as they stand at the clock's time. A member that cannot be found or
// quoted is reported and skipped, so the rest are still summed.
MemberSums SumMembers(const Market& market, DWORD id)
{
    MemberSums s;
    for (DWORD member : market.Members(id))
    {
        const MarketGoods* m = market.Find(member);
        Quote q;
        if (!m || !market.GetQuote(member, q))
        {
            ADD_FAILURE() << "member " << member << " of " << id;
            continue;
        }
        // Each volume is divided by the member's own unit before it is added, because members may
        // count in different units. The division is whole: 12350 shares in units of 100 count as
        // 123 hands.
        s.hands += q.volume / m->volumeUnit;
        s.amount += q.amount;
        s.innerHands += q.innerVolume / m->volumeUnit;
        // The price weighs the float of the members that trade, not a first day's.
        if (q.last > 0 && m->listDate != market.TradingDate())
        {
            s.weightedPre += static_cast<double>(m->floatShares) * q.preClose;
            s.weightedLast += static_cast<double>(m->floatShares) * q.last;
        }
    }
    return s;
}

} // namespace

// At the end of a minute, over lunch and after the close an index's and a block's volume,
// amount and inner volume are the sums of their members' (an index counts hands, a block
// shares), and their price moved by the members' float-weighted change.
TEST_F(MarketTest, IndexesAndBlocksAreTheSumsOfTheirMembersThroughTheDay)
{
    Market market(3, kDate);
    std::set<GoodsClass> classes;
    for (DWORD t : {93059u, 101559u, 120000u, 145959u, 153000u})
    {
        At(kDate, t);
        for (const MarketGoods& g : market.Goods())
        {
            // Ordinary goods have no members and are passed over; the check of classes at the end
            // shows that indexes and blocks were really visited.
            if (market.Members(g.id).empty())
                continue;
            SCOPED_TRACE(testing::Message() << g.id << " at " << t);
            classes.insert(g.cls);
            const MemberSums s = SumMembers(market, g.id);
            Quote q;
            ASSERT_TRUE(market.GetQuote(g.id, q));
            // The sum is in hands, and the composite's own unit turns it into the unit of its
            // volume.
            EXPECT_EQ(s.hands * g.volumeUnit, q.volume);
            EXPECT_EQ(s.amount, q.amount);
            EXPECT_EQ(s.innerHands * g.volumeUnit, q.innerVolume);
            // Asserted because the next line divides by it.
            ASSERT_GT(s.weightedPre, 0);
            // The composite moves in proportion to its members' weighted prices: a previous close
            // of 3000000 and a ratio of 1.01 must give 3030000, to within a thousandth of a point.
            EXPECT_NEAR(q.preClose * s.weightedLast / s.weightedPre, q.last, 1.0);
        }
    }
    EXPECT_EQ((std::set<GoodsClass>{GoodsClass::Index, GoodsClass::Block}), classes);
}

// Their bars of past days and their minutes are the sums of the members' too.
TEST_F(MarketTest, IndexAndBlockBarsAndMinutesAddUpFromTheMembers)
{
    At(kDate, 153000);
    Market market(3, kDate);
    const std::vector<DWORD> minuteDays = market.MinuteDays();
    const std::vector<DWORD> month = Market::TradingDays(20251001, kDate);
    ASSERT_GT(month.size(), 20u);
    const DWORD block = MakeGoodsID(MARKET_BLOCK, 2001);
    for (DWORD id : {kSHIndex, kSZIndex, block})
    {
        const MarketGoods* g = market.Find(id);
        ASSERT_NE(nullptr, g);
        ASSERT_FALSE(market.Members(id).empty());
        // Three kinds of day: an early one with day bars, a past one that also has minutes, and
        // the trading date itself.
        for (DWORD date : {month[0], minuteDays[1], kDate})
        {
            SCOPED_TRACE(testing::Message() << id << " on " << date);
            int64_t hands = 0;
            int64_t amount = 0;
            for (DWORD member : market.Members(id))
            {
                // Yields one bar or none; a member without a bar on that date adds nothing.
                for (const DayBar& b : market.DayBars(member, date, date))
                {
                    hands += b.volume / market.Find(member)->volumeUnit;
                    amount += b.amount;
                }
            }
            const std::vector<DayBar> bars = market.DayBars(id, date, date);
            ASSERT_EQ(1u, bars.size());
            EXPECT_EQ(hands * g->volumeUnit, bars[0].volume);
            EXPECT_EQ(amount, bars[0].amount);
        }
        // The minutes of a past day, one by one.
        const std::vector<MinuteBar> minutes = market.Minutes(id, minuteDays[1]);
        ASSERT_EQ(240u, minutes.size());
        std::vector<int64_t> hands(240, 0);
        for (DWORD member : market.Members(id))
        {
            const std::vector<MinuteBar> m = market.Minutes(member, minuteDays[1]);
            // The bound of 240 keeps the index inside hands, and a member without minutes on that
            // day leaves the sums as they are.
            for (size_t k = 0; k < m.size() && k < 240; ++k)
                hands[k] += m[k].volume / market.Find(member)->volumeUnit;
        }
        for (size_t k = 0; k < 240; ++k)
            EXPECT_EQ(hands[k] * g->volumeUnit, minutes[k].volume) << k;
    }
}

TEST_F(MarketTest, IndexSamplesTakeTheirExchangesAndBoards)
{
    Market market(3, kDate);
    auto sample = [&](DWORD id)
    { return std::set<DWORD>(market.Members(id).begin(), market.Members(id).end()); };
    std::set<DWORD> sh;
    std::set<DWORD> sz;
    for (const MarketGoods& g : market.Goods())
    {
        // Special-treatment shares and new listings are kept in, as the composites must match
        // these sets exactly. The other samples below leave both out.
        if (g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare)
            (GetGoodsMarket(g.id) == MARKET_SH ? sh : sz).insert(g.id);
    }
    // The composites take every share of their exchange.
    EXPECT_EQ(sh, sample(kSHIndex));
    EXPECT_EQ(sz, sample(MakeGoodsID(MARKET_SZ, 399106)));
    struct Case
    {
        DWORD id;
        int exchange;
        DWORD lo, hi;
    };
    const Case boards[] = {
        {MakeGoodsID(MARKET_SH, 16), MARKET_SH, 600000, 605999},
        {MakeGoodsID(MARKET_SH, 10), MARKET_SH, 600000, 605999},
        {MakeGoodsID(MARKET_SH, 688), MARKET_SH, 688000, 689999},
        {kSZIndex, MARKET_SZ, 1, 301999},
        {MakeGoodsID(MARKET_SZ, 399005), MARKET_SZ, 2001, 2999},
        {MakeGoodsID(MARKET_SZ, 399006), MARKET_SZ, 300000, 301999},
    };
    for (const Case& c : boards)
    {
        SCOPED_TRACE(c.id);
        const std::set<DWORD> members = sample(c.id);
        ASSERT_FALSE(members.empty());
        // Finds the smallest float in the sample, which is the mark that shares outside it are
        // measured against.
        int64_t smallest = INT64_MAX;
        for (DWORD id : members)
        {
            const MarketGoods* g = market.Find(id);
            EXPECT_EQ(c.exchange, GetGoodsMarket(id));
            EXPECT_TRUE(GetGoodsCode(id) >= c.lo && GetGoodsCode(id) <= c.hi) << id;
            EXPECT_FALSE(g->st) << id;
            smallest = std::min(smallest, g->floatShares);
        }
        // The largest of the board by float.
        for (const MarketGoods& g : market.Goods())
        {
            // Any eligible share of the board left out of the sample must not have a larger float
            // than the smallest member; a tie is allowed. Special treatment or a listing on the
            // trading date makes a share ineligible.
            if (g.cls == GoodsClass::AShare && !g.st && g.listDate != kDate &&
                GetGoodsMarket(g.id) == c.exchange && GetGoodsCode(g.id) >= c.lo &&
                GetGoodsCode(g.id) <= c.hi && !members.count(g.id))
            {
                EXPECT_LE(g.floatShares, smallest) << g.id;
            }
        }
    }
    // 沪深300 and 中证500 do not overlap.
    for (DWORD id : sample(MakeGoodsID(MARKET_SH, 905)))
        EXPECT_FALSE(sample(MakeGoodsID(MARKET_SH, 300)).count(id)) << id;
    // Blocks are their members' blocks.
    for (DWORD block : market.Blocks())
    {
        for (DWORD id : market.Members(block))
        {
            const std::vector<DWORD> of = market.BlocksOf(id);
            // BlocksOf gives codes while Blocks gives whole ids, so the id is cut down to its code
            // before the search.
            EXPECT_TRUE(std::count(of.begin(), of.end(), GetGoodsCode(block))) << id;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The full market

TEST_F(MarketTest, TheFullMarketHasTheExchangesSizeAndTheCodesTradersKnow)
{
    // The full-sized market; the other tests take the constructor's default size.
    Market market(1, kDate, testkit::MarketSize::Full);
    struct Board
    {
        const char* what;
        int exchange;
        DWORD lo, hi;
        int least, most;
    };
    const Board boards[] = {
        {"Shanghai main board", MARKET_SH, 600000, 605999, 1600, 1800},
        {"STAR", MARKET_SH, 688000, 689999, 500, 650},
        {"Shenzhen main board", MARKET_SZ, 1, 1999, 450, 600},
        {"SME board", MARKET_SZ, 2001, 3999, 1000, 1200},
        {"ChiNext", MARKET_SZ, 300000, 301999, 1300, 1500},
    };
    std::map<std::string, int> perBoard;
    int aShares = 0;
    int bShares = 0;
    int st = 0;
    int suspended = 0;
    std::set<std::string> names;
    for (const MarketGoods& g : market.Goods())
    {
        SCOPED_TRACE(g.id);
        // insert reports false for a name already in the set, so two goods with one name fail
        // here.
        EXPECT_TRUE(names.insert(g.name).second) << "a second " << g.name;
        EXPECT_TRUE(IsGbkText(g.name));
        // Only special-treatment names may hold the letter S. The search goes byte by byte, and
        // 0x53 is also a possible GBK trail byte, so a character ending in it would fail too.
        EXPECT_TRUE(g.st || g.name.find('S') == std::string::npos);
        bShares += g.cls == GoodsClass::BShare;
        if (g.cls != GoodsClass::AShare)
            continue;
        ++aShares;
        st += g.st;
        suspended += g.suspended;
        bool found = false;
        // The ranges do not overlap, so a share counts for one board at most; a code outside them
        // all leaves found false and fails.
        for (const Board& b : boards)
        {
            if (GetGoodsMarket(g.id) == b.exchange && GetGoodsCode(g.id) >= b.lo &&
                GetGoodsCode(g.id) <= b.hi)
            {
                ++perBoard[b.what];
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    for (const Board& b : boards)
    {
        SCOPED_TRACE(b.what);
        EXPECT_GE(perBoard[b.what], b.least);
        EXPECT_LE(perBoard[b.what], b.most);
    }
    EXPECT_GE(aShares, 5200);
    EXPECT_LE(aShares, 5400);
    EXPECT_GE(bShares, 60);
    // With 5300 A shares, whole division asks for 54 to 264 under special treatment and 1 to 52
    // suspended.
    EXPECT_GT(st, aShares / 100);
    EXPECT_LT(st, aShares / 20);
    EXPECT_GT(suspended, 0);
    EXPECT_LT(suspended, aShares / 100);
    for (DWORD id : {600000u, 600036u, 600519u, 601318u, 688981u})
    {
        ASSERT_NE(nullptr, market.Find(MakeGoodsID(MARKET_SH, id))) << id;
        EXPECT_EQ(GoodsClass::AShare, market.Find(MakeGoodsID(MARKET_SH, id))->cls);
    }
    // Codes are plain numbers, so leading zeros vanish: 858 is the share written 000858.
    for (DWORD code : {1u, 2u, 858u, 2594u, 300750u})
    {
        ASSERT_NE(nullptr, market.Find(MakeGoodsID(MARKET_SZ, code))) << code;
        EXPECT_EQ(GoodsClass::AShare, market.Find(MakeGoodsID(MARKET_SZ, code))->cls);
    }
    // The usual indexes with their real codes and samples.
    struct Index
    {
        DWORD id;
        const char* name;
        size_t members; // 0: a whole exchange
    };
    const Index indexes[] = {
        {kSHIndex, "上证指数", 0},
        {MakeGoodsID(MARKET_SH, 16), "上证50", 50},
        {MakeGoodsID(MARKET_SH, 10), "上证180", 180},
        {MakeGoodsID(MARKET_SH, 300), "沪深300", 300},
        {MakeGoodsID(MARKET_SH, 905), "中证500", 500},
        {MakeGoodsID(MARKET_SH, 852), "中证1000", 1000},
        {MakeGoodsID(MARKET_SH, 688), "科创50", 50},
        {kSZIndex, "深证成指", 500},
        {MakeGoodsID(MARKET_SZ, 399005), "中小板指", 100},
        {MakeGoodsID(MARKET_SZ, 399006), "创业板指", 100},
        {MakeGoodsID(MARKET_SZ, 399106), "深证综指", 0},
    };
    for (const Index& x : indexes)
    {
        SCOPED_TRACE(x.name);
        ASSERT_NE(nullptr, market.Find(x.id));
        EXPECT_EQ(x.name, market.Find(x.id)->name);
        // A count of 0 in the table does not mean an empty index: such an index takes its whole
        // exchange, and only a lower bound is checked.
        if (x.members)
        {
            EXPECT_EQ(x.members, market.Members(x.id).size());
        }
        else
        {
            EXPECT_GT(market.Members(x.id).size(), 2000u);
        }
    }
}
