// The synthetic market's price rules, the day history and day paths of a goods, and the series
// cut from them: day bars, minutes, ticks, level-2 trades and orders, dividends.
#include "testkit/Market.h"
#include "testkit/MarketShared.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "platform/win/kernel/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <set>

namespace testkit
{

using namespace detail;

namespace detail
{

// ---------------------------------------------------------------------------------------------
// Prices

int RoundToTick(double price, int tick)
{
    // Rounds to the nearest multiple of the tick, halves upward: 12345 with a tick of 10 gives
    // floor(1234.5 + 0.5) = 1235 steps, so 12350. The tick must not be 0.
    const double steps = std::floor(price / tick + 0.5);
    return static_cast<int>(steps) * tick;
}

// A ratio of 0 marks goods without a daily limit.
bool HasLimit(const MarketGoods& g)
{
    return g.limitRatio > 0;
}

// Gives the day's highest and lowest price around ref, or 0 for both when there is no limit; Clamp
// and MakePath read 0 as "none". With ref 12340, a ratio of 0.1 and a tick of 10, the raw limits
// 13574 and 11106 become 13570 and 11110.
void Limits(const MarketGoods& g, int ref, int& up, int& down)
{
    if (!HasLimit(g) || ref <= 0)
    {
        up = 0;
        down = 0;
        return;
    }
    up = RoundToTick(ref * (1 + g.limitRatio), g.tick);
    // At least one tick, since a lower limit rounded down to 0 would read as no limit.
    down = std::max(g.tick, RoundToTick(ref * (1 - g.limitRatio), g.tick));
}

// Brings a price to at least one tick and then inside those limits that are not 0.
int Clamp(int price, const MarketGoods& g, int up, int down)
{
    price = std::max(price, g.tick);
    if (up > 0)
        price = std::min(price, up);
    if (down > 0)
        price = std::max(price, down);
    return price;
}

int MarketOf(DWORD id)
{
    return GetGoodsMarket(id);
}

// The classes whose amount in a forming minute is scaled from the whole minute's (Aggregate)
// instead of being priced from its volume.
bool IsIndexLike(const MarketGoods& g)
{
    return g.cls == GoodsClass::Index || g.cls == GoodsClass::Block ||
           g.cls == GoodsClass::HongKongIndex;
}

// Decides which goods have trades and orders, and for which MainForceBefore fills in the quote.
bool HasLevel2(const MarketGoods& g)
{
    return g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare ||
           g.cls == GoodsClass::Fund || g.cls == GoodsClass::Bond;
}

// Scale of a day's random price move as a fraction of the price: 0.022 makes a normal draw of 1 a
// move of 2.2%. GetHistory also takes the opening gap and the reach of high and low from it.
double Sigma(const MarketGoods& g)
{
    switch (g.cls)
    {
    case GoodsClass::AShare:
        return g.st ? 0.016 : 0.022;
    case GoodsClass::BShare:
        return 0.015;
    case GoodsClass::Fund:
        return 0.010;
    case GoodsClass::Bond:
        return 0.003;
    case GoodsClass::Index:
    case GoodsClass::HongKongIndex:
        return 0.011;
    case GoodsClass::Block:
        return 0.014;
    case GoodsClass::Future:
        return 0.012;
    case GoodsClass::HongKong:
        return 0.020;
    }
    return 0.02;
}

// Money of a trade, in yuan (index futures: 300 yuan a point).
int64_t TradeAmount(const MarketGoods& g, int price, int64_t volume)
{
    // Futures prices are in tenths of a point, hence 30 and not 300: one contract at 3800 points
    // is 38000 * 30 = 1140000 yuan.
    if (g.cls == GoodsClass::Future)
        return static_cast<int64_t>(price) * 30 * volume;
    // Other prices are in thousandths of a yuan, and the 500 rounds to the nearest yuan: 100
    // shares at 12340 give 1234500 / 1000 = 1234.
    return (static_cast<int64_t>(price) * volume + 500) / 1000;
}

// total into n parts of at least 1 each (total >= n), roughly even with noise.
std::vector<int64_t> Split(int64_t total, int n, Rng& rng)
{
    // Each part starts with its guaranteed 1, and only the rest is shared out by weight. With n of
    // 0 the list is empty and the division by the weights' sum is not reached.
    std::vector<int64_t> parts(static_cast<size_t>(n), 1);
    if (n <= 0)
        return parts;
    int64_t rest = total - n;
    std::vector<double> w(static_cast<size_t>(n));
    double sum = 0;
    // The 0.2 keeps a weight from falling close to 0, which evens out the parts.
    for (double& x : w)
        sum += (x = 0.2 + rng.Uniform());
    int64_t given = 0;
    for (int i = 0; i < n; ++i)
    {
        const int64_t share = static_cast<int64_t>(std::floor(rest * w[i] / sum));
        parts[i] += share;
        given += share;
    }
    // Rounding down loses less than one unit a part, so only a few are left here; they go to
    // random parts, and the parts add up to total exactly.
    for (int64_t left = rest - given; left > 0; --left)
        ++parts[static_cast<size_t>(rng.Range(0, n - 1))];
    return parts;
}

// ---------------------------------------------------------------------------------------------
// Cached data of a goods

const DayRec* FindDay(const std::vector<DayRec>& days, DWORD date)
{
    // Most asked: the trading date, the history's last day.
    if (!days.empty() && days.back().date == date)
        return &days.back();
    // The binary search needs the days in ascending order of date. The pointer returned points
    // into the vector and is good only while that is unchanged; a date without trading gives null.
    auto it = std::lower_bound(days.begin(), days.end(), date,
                               [](const DayRec& d, DWORD v) { return d.date < v; });
    return it != days.end() && it->date == date ? &*it : nullptr;
}

// Depends on nothing but the seed, the goods and the date, so the figure MakePath takes as a day's
// end is the same one it takes as the next day's start, and the one PastDayBar shows. The 7 keeps
// these draws apart from the other generators keyed by day.
int64_t DayOpenInterest(uint64_t seed, const MarketGoods& g, DWORD date)
{
    Rng rng(Key(seed, kTagDay, g.id, date, 7));
    return 40000 + rng.Range(0, 60000);
}

} // namespace detail

namespace
{

// Order flow of a stretch of trading: buy and sell volume and amount by order class. A tilt
// (-1 to 1) gives the large orders (classes 2 and 3) that much more of the buying and less of
// the selling.
void AddFlows(uint64_t seed, const MarketGoods& g, uint64_t key, int64_t volume, int64_t amount,
              int64_t inner, DayBar& bar, double tilt = 0)
{
    // Without volume there is nothing to share out, and the division by volume below would fail.
    if (volume <= 0)
        return;
    Rng rng(Key(seed, kTagFlow, g.id, key));
    // Usual shares of the four order classes, adding up to 1; each is then varied by up to 30%
    // either way.
    const double base[4] = {0.35, 0.30, 0.20, 0.15};
    double wBuy[4], wSell[4];
    double sumBuy = 0, sumSell = 0;
    for (int k = 0; k < 4; ++k)
    {
        const double w = base[k] * rng.Uniform(0.7, 1.3);
        // A tilt of 0.4 multiplies a large class's weight by 1.4 for buying and by 0.6 for
        // selling. The sums are taken after the tilt, so it moves volume between classes and
        // leaves the totals of buying and selling alone.
        sumBuy += (wBuy[k] = k >= 2 ? w * (1 + tilt) : w);
        sumSell += (wSell[k] = k >= 2 ? w * (1 - tilt) : w);
    }
    // The inner volume is the sellers'; what remains is the buyers'. The amount is divided in the
    // same proportion, in floating point because the product of amount and volume can pass 64
    // bits.
    const int64_t buy = volume - inner;
    const int64_t buyAmount = static_cast<int64_t>(static_cast<double>(amount) * buy / volume);
    const int64_t sellAmount = amount - buyAmount;
    // What is still to be given of buy volume, sell volume, buy amount and sell amount. The last
    // class takes all that is left, so the four classes add up exactly in spite of the rounding.
    // The results are added to the bar, which lets callers sum up many minutes in one.
    int64_t left[4] = {buy, inner, buyAmount, sellAmount};
    for (int k = 0; k < 4; ++k)
    {
        const double fBuy = wBuy[k] / sumBuy;
        const double fSell = wSell[k] / sumSell;
        const int64_t v[4] = {
            k == 3 ? left[0] : static_cast<int64_t>(buy * fBuy),
            k == 3 ? left[1] : static_cast<int64_t>(inner * fSell),
            k == 3 ? left[2] : static_cast<int64_t>(buyAmount * fBuy),
            k == 3 ? left[3] : static_cast<int64_t>(sellAmount * fSell),
        };
        bar.buyVolume[k] += v[0];
        bar.sellVolume[k] += v[1];
        bar.buyAmount[k] += v[2];
        bar.sellAmount[k] += v[3];
        for (int j = 0; j < 4; ++j)
            left[j] -= v[j];
    }
}

// The large orders' leaning in a minute of a day traded minute by minute: with the price against
// the previous close (a 2% rise leans fully to buying), and a little of the day's own. The
// minutes' buying and selling nearly cancel over a day; without it the main force's net of those
// days came out a fiftieth of that of the days before them (whose one split of the day leans as
// a whole), and the capital flows of the last days stood flat beside the earlier ones.
double DayFlowLean(uint64_t seed, const MarketGoods& g, DWORD date)
{
    // One draw for a goods and date, so MinuteDayBar and TodayFlow lean the same way.
    Rng rng(Key(seed, kTagFlow, g.id, date, 0xF10));
    return rng.Uniform(-0.1, 0.1);
}

// A close of 10100 after 10000 is a change of 0.01, which gives 0.2; a day's lean of 0.05 makes it
// 0.25. The bounds of 0.4 keep the weights in AddFlows positive. Without a previous close only the
// day's lean counts.
double MinuteFlowTilt(double dayLean, int preClose, int close)
{
    if (preClose <= 0 || close <= 0)
        return dayLean;
    const double change = static_cast<double>(close - preClose) / preClose;
    return std::clamp(change * 20 + dayLean, -0.4, 0.4);
}

} // namespace

namespace detail
{

// The ticks of one minute: the first at the minute's open, the last at its close, its high
// and low in between; volumes in lots add up to the minute's (buyers' and sellers' each), and
// trades to the minute's trade count.
std::vector<TickGen> MakeTicks(uint64_t seed, const MarketGoods& g, DWORD date, size_t index,
                               const MinuteRec& m)
{
    // The generator is keyed by the minute, so the same minute gives the same ticks however often
    // it is asked. VisibleAt and Ticks rely on this: ticks shown while the minute forms are still
    // there when it is over. A draw added or moved changes all the draws after it.
    Rng rng(Key(seed, kTagTicks, g.id, date, index));
    const int64_t unit = g.volumeUnit;
    const int64_t lots = m.volume / unit;
    const int64_t sellLots = m.inner / unit;
    const int64_t buyLots = lots - sellLots;
    // Between 4 and 20 ticks, but no more than there are lots or trades. MakePath gives a minute
    // at least four of both; fewer would leave no room for the high and the low between the first
    // and the last tick.
    const int n = static_cast<int>(rng.Range(4, std::min<int64_t>({20, lots, m.tradeCount})));
    std::vector<TickGen> ticks(static_cast<size_t>(n));

    // Prices.
    std::vector<int> prices(static_cast<size_t>(n));
    // Prices are counted in ticks up from the low, so they stay on the grid and inside the
    // minute's range.
    const int steps = (m.high - m.low) / g.tick;
    for (int& p : prices)
        p = m.low + g.tick * static_cast<int>(rng.Range(0, steps));
    prices.front() = m.open;
    prices.back() = m.close;
    // Two different places that are neither first nor last. pl is drawn from one place fewer and
    // moved up when it meets or passes ph: with n = 4 and ph = 1, a pl of 1 becomes 2; with ph = 2
    // it stays 1.
    const int ph = static_cast<int>(rng.Range(1, n - 2));
    int pl = static_cast<int>(rng.Range(1, n - 3));
    if (pl >= ph)
        ++pl;
    prices[static_cast<size_t>(ph)] = m.high;
    prices[static_cast<size_t>(pl)] = m.low;

    // Seconds: the minute's first, then n - 1 other distinct ones, in order.
    int seconds[60];
    // A shuffle of the first n places only. Place 0 is left alone, so second 0 is among them, and
    // swapping keeps the seconds distinct.
    std::iota(seconds, seconds + 60, 0);
    for (int i = 1; i < n; ++i)
        std::swap(seconds[i], seconds[rng.Range(i, 59)]);
    std::sort(seconds, seconds + n);
    // A minute is named by its end, and its ticks lie in the minute before that: 1000 becomes 599
    // minutes since midnight, so the ticks are stamped 959 and a second. Going through minutes is
    // needed because 1000 - 1 is no time of day.
    const int start = m.time / 100 * 60 + m.time % 100 - 1;
    const DWORD startHHMM = static_cast<DWORD>(start / 60 * 100 + start % 60);

    // Directions and volumes.
    const int64_t kLo = std::max<int64_t>(1, n - buyLots);
    // Every tick needs a lot, so the sellers' ticks can't outnumber the sellers' lots, nor the
    // buyers' ticks theirs, and each side gets at least one. With 10 ticks, 3 sell lots and 20 buy
    // lots, k is 1 to 3. The range is not empty because both sides have a lot and n is at most the
    // lots.
    const int64_t kHi = std::min<int64_t>(sellLots, n - 1);
    const int k = static_cast<int>(rng.Range(kLo, kHi));
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    for (int i = 0; i < n; ++i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rng.Range(i, n - 1))]);
    // The k sellers' ticks are those whose price fell most (a seller hitting the bids moves the
    // price down, a buyer lifting the offers up): the tick list's arrows follow the price.
    // Unchanged prices, and the first tick, take their turn in the shuffled order.
    {
        // Each tick's place in the shuffle, kept apart because the sort below rearranges the order
        // itself.
        std::vector<int> rank(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            rank[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        // The sign of the price change from the tick before: -1, 0 or 1. The first tick has none
        // before it and counts as unchanged.
        auto move = [&](int t)
        {
            const auto u = static_cast<size_t>(t);
            return t == 0 ? 0 : (prices[u] > prices[u - 1]) - (prices[u] < prices[u - 1]);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b)
                         {
                             const int ma = move(a);
                             const int mb = move(b);
                             return ma != mb ? ma < mb
                                             : rank[static_cast<size_t>(a)] <
                                                   rank[static_cast<size_t>(b)];
                         });
    }
    // The bounds of k ensure that Split gets at least one lot for each part on both sides.
    const std::vector<int64_t> sells = Split(sellLots, k, rng);
    const std::vector<int64_t> buys = Split(buyLots, n - k, rng);
    for (int i = 0; i < n; ++i)
    {
        TickGen& t = ticks[static_cast<size_t>(order[static_cast<size_t>(i)])];
        // The first k entries of the order are the sellers' ticks and the others the buyers', each
        // list read from its own start.
        t.lots = i < k ? sells[static_cast<size_t>(i)] : buys[static_cast<size_t>(i - k)];
        t.tick.direction = i < k ? -1 : 1;
    }

    // Trades: at least one a tick, at most one a lot.
    int rest = m.tradeCount - n;
    // Lots beyond the first of each tick; 0 when every tick has a single lot, and then no trades
    // are left over either.
    const int64_t room = lots - n;
    for (TickGen& t : ticks)
    {
        t.trades = 1;
        if (room > 0)
        {
            // Shared by the lots a tick has beyond its first: 30 trades over 10 ticks and 50 lots
            // give a tick of 5 lots 20 * 4 / 40 = 2 more, so 3. As trades don't outnumber lots, a
            // tick's share can't pass its spare lots.
            const int share =
                static_cast<int>(static_cast<int64_t>(m.tradeCount - n) * (t.lots - 1) / room);
            t.trades += share;
            rest -= share;
        }
    }
    // Hands out what the division dropped, one trade at a time, to ticks with lots to spare. It
    // ends because the minute has no more trades than lots.
    for (size_t i = 0; rest > 0; i = (i + 1) % ticks.size())
    {
        if (ticks[i].trades < ticks[i].lots)
        {
            ++ticks[i].trades;
            --rest;
        }
    }

    // The count runs on from the trades before this minute, so it rises through the whole day;
    // Trades finds a tick's own number of trades from the difference.
    DWORD deals = m.dealBase;
    for (int i = 0; i < n; ++i)
    {
        TickGen& t = ticks[static_cast<size_t>(i)];
        t.tick.time = startHHMM * 100 + static_cast<DWORD>(seconds[i]);
        t.tick.price = prices[static_cast<size_t>(i)];
        t.tick.volume = t.lots * unit;
        deals += static_cast<DWORD>(t.trades);
        t.tick.dealCount = deals;
        t.tick.openInterest = m.openInterest;
    }
    return ticks;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Day history

const Market::History& Market::GetHistory(const MarketGoods& g) const
{
    {
        // The lock covers the lookup and not the making. The reference returned outlives the lock
        // because the map holds a pointer to the history, and an entry once filled is not replaced
        // here.
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_history.find(g.id);
        if (it != m_history.end())
            return *it->second;
    }
    if (IsComposite(g))
    {
        std::unique_ptr<History> made = MakeCompositeHistory(g);
        std::lock_guard<std::mutex> lock(m_lock);
        auto& slot = m_history[g.id];
        // Another thread may have stored its history meanwhile; that one stays and this one is
        // dropped, so references already given out remain good.
        if (!slot)
            slot = std::move(made);
        return *slot;
    }
    auto h = std::make_unique<History>();
    Rng gr(Key(m_seed, kTagGoods, g.id, 1));
    // Lots in an average trade, from which MakePath and PastDayBar get their trade counts.
    h->avgTradeLots = static_cast<int>(gr.Range(2, 15));

    // Starting price and volume level.
    double price = 10;
    int64_t baseVolume = 0;
    for (const FixedGoods& f : kFixedGoods)
    {
        // Funds, bonds and both kinds of index keep this price, or the 10 above when they are not
        // in the table; the other classes set their own below.
        if (MakeGoodsID(f.market, f.code) == g.id)
            price = f.price;
    }
    switch (g.cls)
    {
    case GoodsClass::AShare:
        // Prices spread evenly by ratio around 12 yuan: a draw of 1 gives 12 * e^0.8, about 26.7,
        // and a draw of -1 about 5.4.
        price = std::clamp(std::exp(gr.Normal() * 0.8 + std::log(12.0)), 2.0, 300.0);
        if (g.st)
            price = gr.Uniform(1.5, 6);
        // A day's turnover of 0.2% to 2% of the float: a market of about a million million
        // yuan a day at full size.
        baseVolume = static_cast<int64_t>(g.floatShares *
                                          std::exp(gr.Uniform(std::log(0.002), std::log(0.02))));
        break;
    case GoodsClass::BShare:
        price = gr.Uniform(0.4, MarketOf(g.id) == MARKET_SH ? 3 : 12);
        baseVolume = static_cast<int64_t>(g.floatShares * gr.Uniform(0.001, 0.005));
        break;
    case GoodsClass::Fund:
        baseVolume = static_cast<int64_t>(gr.Uniform(2e7, 4e8));
        break;
    case GoodsClass::Bond:
        baseVolume = static_cast<int64_t>(gr.Uniform(2e4, 2e6));
        break;
    case GoodsClass::Index:
    case GoodsClass::HongKongIndex:
        baseVolume = static_cast<int64_t>(gr.Uniform(5e9, 4e10));
        break;
    case GoodsClass::Block:
        price = gr.Uniform(800, 3000);
        baseVolume = static_cast<int64_t>(gr.Uniform(3e8, 4e9));
        break;
    case GoodsClass::Future:
        price = gr.Uniform(3600, 4200);
        baseVolume = static_cast<int64_t>(gr.Uniform(2e4, 1e5));
        break;
    case GoodsClass::HongKong:
        // Even on a logarithmic scale: a price between 2 and 20 is as likely as one between 20 and
        // 200.
        price = std::exp(gr.Uniform(std::log(2.0), std::log(400.0)));
        baseVolume = static_cast<int64_t>(gr.Uniform(2e6, 8e7));
        break;
    }
    const int64_t unit = g.volumeUnit;
    // Eight lots for each minute of the market's day. MakePath gives every minute four before it
    // shares out the rest, so a day below that would leave it a negative rest.
    const int64_t minVolume = static_cast<int64_t>(MinuteTimes(MarketOf(g.id)).size()) * 8 * unit;
    // From here on prices are whole numbers: thousandths, so 12.34 is 12340, or tenths of a point
    // for futures, so 3800 is 38000. The anchor is also the level the walk is drawn back to.
    const int anchor = RoundToTick(price * (g.cls == GoodsClass::Future ? 10 : 1000), g.tick);
    const double sigma = Sigma(g);

    // Suspension: the last few trading days, today included.
    const DWORD suspendedFrom =
        g.suspended ? TradingDaysBefore(m_date, static_cast<int>(gr.Range(0, 12))) : 0;

    // Ex-rights dates of the shares: one a year, in early summer.
    std::set<DWORD> exDates;
    if (g.cls == GoodsClass::AShare && !g.st)
    {
        for (int y = static_cast<int>(g.listDate / 10000); y <= static_cast<int>(m_date / 10000);
             ++y)
        {
            Rng er(Key(m_seed, kTagEvent, g.id, static_cast<uint64_t>(y)));
            // About one year in four has no event. The generator is keyed by the year, so one
            // year's date doesn't depend on the others.
            if (!er.Chance(0.75))
                continue;
            DWORD d = static_cast<DWORD>(y * 10000 + 600 + er.Range(1, 28));
            // Moves a weekend date on to Monday: 20240615, a Saturday, becomes 20240617. From the
            // 28th at most two days are added, so the date stays in June and remains valid.
            while (!IsWeekday(d))
                d = AddDays(d, 1);
            // Later than the listing day, since the adjustment needs a close before it.
            if (d > g.listDate && d <= m_date)
                exDates.insert(d);
        }
    }

    // Stands in for the close before the first day, which makes the anchor that day's reference
    // price.
    int prevClose = anchor;
    int64_t prevVolume = baseVolume;
    bool first = true;
    for (DWORD date : TradingDays(g.listDate, m_date))
    {
        // The history simply ends before the suspension; FindDay then gives null for the later
        // dates, and MakePath makes no path.
        if (suspendedFrom != 0 && date >= suspendedFrom)
            break;
        // Each day has a generator of its own, but the days still hang together through prevClose
        // and prevVolume, so a changed draw shifts the days after it too.
        Rng r(Key(m_seed, kTagDay, g.id, date));
        // The price that the day's change and limits are measured from: the previous close, or
        // that close adjusted on an ex-rights date. It is stored as the day's pre.
        int ref = prevClose;
        if (!first && exDates.count(date))
        {
            CFHSP e;
            e.m_dwGoodsID = g.id;
            e.m_dwDate = date;
            Rng er(Key(m_seed, kTagEvent, g.id, date));
            // With a close of 12340 and a yield of 0.02, 12.34 * 0.02 * 1000 is 246.8, cut to 246
            // fen per 10 shares and stored as 2460000.
            const double yield = er.Uniform(0.004, 0.03);
            // Cash per 10 shares in fen, as companies declare it.
            e.m_nCash = static_cast<int64_t>(std::floor(prevClose / 1000.0 * yield * 1000)) * 10000;
            if (er.Chance(0.2))
                e.m_nBonus = er.Range(1, 5) * 1000000;
            if (er.Chance(0.15))
                e.m_nCapital = er.Range(2, 10) * 1000000;
            double m = 1;
            double a = 0;
            e.GetAdjustment(FHSP_MODE_BACKWARD, m, a);
            const int adjusted = RoundToTick((prevClose / 1000.0 * m + a) * 1000, g.tick);
            // An event is recorded only together with its adjusted price. One that would bring the
            // price under 50 ticks, or that gives nothing, is dropped and the reference stays as
            // it was, so the dividends listed and the price steps agree.
            if (adjusted >= 50 * g.tick && (e.m_nCash > 0 || e.m_nBonus > 0 || e.m_nCapital > 0))
            {
                ref = adjusted;
                h->events.push_back(e);
            }
        }
        int up = 0;
        int down = 0;
        Limits(g, ref, up, down);
        // A random walk that drifts back toward its starting level.
        const double drift = -0.004 * std::log(static_cast<double>(ref) / anchor);
        // At twice the anchor the drift is -0.004 * ln 2, about -0.28% a day; at half of it the
        // same upward.
        double ret = drift + sigma * r.Normal();
        double gap = 0.3 * sigma * r.Normal();
        // Only goods listed on the market's current date; those listed earlier begin with an
        // ordinary day.
        if (first && g.listDate == m_date)
        {
            // A first day, without a limit: far above the issue price.
            Rng lr(Key(m_seed, kTagLimit, g.id, date));
            ret = lr.Uniform(0.3, 1.5);
            gap = ret * lr.Uniform(0.3, 0.9);
        }
        else if (g.cls == GoodsClass::AShare && up > 0)
        {
            // Now and then a share closes at its limit, some having opened there.
            Rng lr(Key(m_seed, kTagLimit, g.id, date));
            const double u = lr.Uniform();
            if (u < 0.016)
            {
                // Aims one percent beyond the limit so that Clamp sets the close exactly on it,
                // whatever the rounding. Below 0.012 it is the upper limit, from there to 0.016
                // the lower: three rises to one fall.
                ret = (u < 0.012 ? 1 : -1) * (g.limitRatio + 0.01);
                if (lr.Chance(0.3))
                    gap = ret;
            }
        }
        const int close = Clamp(RoundToTick(ref * (1 + ret), g.tick), g, up, down);
        const int open = Clamp(RoundToTick(ref * (1 + gap), g.tick), g, up, down);
        const int high = Clamp(
            RoundToTick(std::max(open, close) + std::fabs(r.Normal()) * 0.4 * sigma * ref, g.tick),
            g, up, down);
        const int low = Clamp(
            RoundToTick(std::min(open, close) - std::fabs(r.Normal()) * 0.4 * sigma * ref, g.tick),
            g, up, down);
        // The day's move in units of sigma: at 4.4% with a sigma of 0.022 it is 2, which raises
        // the fresh part of the volume by a factor of 1.6.
        const double move = std::fabs(static_cast<double>(close - ref)) / ref / sigma;
        int64_t volume = static_cast<int64_t>(
            0.6 * prevVolume + 0.4 * baseVolume * std::exp(0.3 * r.Normal()) * (1 + 0.3 * move));
        if (first && g.listDate == m_date)
            volume = baseVolume * 4;
        // Cut to whole lots first. The minimum is itself a whole number of lots, so the result is
        // one either way.
        volume = std::max(volume - volume % unit, minVolume);
        prevVolume = volume;
        // High and low are widened to take in open and close, an order MakePath counts on. The
        // amount is left at 0, as PastDayBar works it out from the prices for single goods.
        h->days.push_back({date, ref, open, std::max({high, open, close}),
                           std::min({low, open, close}), close, volume, 0});
        prevClose = close;
        first = false;
    }

    std::lock_guard<std::mutex> lock(m_lock);
    auto& slot = m_history[g.id];
    if (!slot)
        slot = std::move(h);
    return *slot;
}

// ---------------------------------------------------------------------------------------------
// Minutes of a day

std::shared_ptr<const Market::DayPath> Market::GetPath(const MarketGoods& g, DWORD date) const
{
    // Paths are kept in two maps: past days of composite goods by goods and date, and the current
    // date by goods alone. Callers must be ready for a null path, which is what goods without
    // trading that day get.
    if (date != m_date && IsComposite(g))
    {
        // Made of every member's day: kept, unlike the past days of single goods.
        const uint64_t key = (static_cast<uint64_t>(g.id) << 32) | date;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_pastComposite.find(key);
            if (it != m_pastComposite.end())
                return it->second;
        }
        std::shared_ptr<const DayPath> path = MakePath(g, date);
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pastComposite.emplace(key, path).first->second;
    }
    // Made again on each call; a caller that needs such a path more than once should hold on to
    // the pointer.
    if (date != m_date)
        return MakePath(g, date);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_today.find(g.id);
        if (it != m_today.end())
            return it->second;
    }
    // Made without the lock, because MakePath calls GetHistory, which takes the same mutex, and
    // that can't be locked twice by one thread. If two threads get here, both return the path
    // stored first.
    std::shared_ptr<const DayPath> path = MakePath(g, date);
    std::lock_guard<std::mutex> lock(m_lock);
    return m_today.emplace(g.id, path).first->second;
}

// Breaks a day record down into minutes that add up to it again: first the prices, then the lots,
// then the fields of each minute, and last the amounts, which need the final highs and lows.
std::shared_ptr<const Market::DayPath> Market::MakePath(const MarketGoods& g, DWORD date) const
{
    if (IsComposite(g))
        return MakeCompositePath(g, date);
    const History& h = GetHistory(g);
    const DayRec* day = FindDay(h.days, date);
    if (!day)
        return nullptr;
    auto path = std::make_shared<DayPath>();
    path->date = date;
    path->preClose = day->pre;
    const std::vector<WORD>& times = MinuteTimes(MarketOf(g.id));
    const int n = static_cast<int>(times.size());
    Rng r(Key(m_seed, kTagMinutes, g.id, date));

    // A bridge from the open to the close, spread over the day's range.
    std::vector<double> walk(static_cast<size_t>(n), 0);
    for (int i = 1; i < n; ++i)
        walk[i] = walk[i - 1] + r.Normal();
    std::vector<double> prices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i + 1) / n;
        // Takes away the walk's end in proportion to the time. At the last minute t is 1 and the
        // value 0, so the path ends where the straight line to the close ends.
        prices[i] = walk[i] - t * walk[n - 1];
    }
    const auto [mn, mx] = std::minmax_element(prices.begin(), prices.end());
    // The small minimum keeps the division valid when the walk is flat.
    const double spread = std::max(*mx - *mn, 1e-9);
    const double scale = (day->high - day->low) / spread;
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i + 1) / n;
        prices[i] = day->open + (day->close - day->open) * t + scale * prices[i];
    }
    // Into the day's range, keeping open and close where they are.
    const double lo0 = std::min(day->open, day->close);
    const double hi0 = std::max(day->open, day->close);
    const double pmin = std::min(*std::min_element(prices.begin(), prices.end()), lo0);
    const double pmax = std::max(*std::max_element(prices.begin(), prices.end()), hi0);
    for (double& p : prices)
    {
        // Only the parts beyond open and close are squeezed, in proportion. With open 10000, close
        // 10200 and a low of 9900, a path reaching down to 9800 has its 9900 moved to 10000 - 100
        // * 100 / 200 = 9950, and its lowest point lands on 9900.
        if (p < lo0 && pmin < lo0)
            p = lo0 - (lo0 - p) * (lo0 - day->low) / (lo0 - pmin);
        else if (p > hi0 && pmax > hi0)
            p = hi0 + (p - hi0) * (day->high - hi0) / (pmax - hi0);
    }
    // A day that closes at a limit reaches it some time and stays there.
    int up = 0;
    int down = 0;
    Limits(g, day->pre, up, down);
    if ((up > 0 && day->close == up) || (down > 0 && day->close == down))
    {
        Rng lr(Key(m_seed, kTagLimit, g.id, date, 1));
        // A day that opened at its limit too stays there from the first minute; otherwise the
        // limit is reached at random, after the first eighth of the day and at least two minutes
        // before the end.
        const int from = day->open == day->close ? 0 : static_cast<int>(lr.Range(n / 8, n - 2));
        for (int i = from; i < n; ++i)
            prices[i] = day->close;
    }

    // Volumes: more at the open and before the close; at least four hands a minute.
    const int64_t unit = g.volumeUnit;
    const int64_t lots = day->volume / unit;
    std::vector<double> weights(static_cast<size_t>(n));
    double wsum = 0;
    for (int i = 0; i < n; ++i)
    {
        // Before the noise, the first of 240 minutes weighs about 2.5 and the last about 1.8,
        // against nearly 1 in the middle.
        const double w = (1 + 1.5 * std::exp(-i / 20.0) + 0.8 * std::exp(-(n - 1 - i) / 20.0)) *
                         std::exp(0.35 * r.Normal());
        wsum += (weights[i] = w);
    }
    std::vector<int64_t> minuteLots(static_cast<size_t>(n), 4);
    // Not negative, thanks to the minimum volume set in GetHistory.
    const int64_t spare = lots - 4LL * n;
    int64_t given = 0;
    for (int i = 0; i < n; ++i)
    {
        const int64_t share = static_cast<int64_t>(std::floor(spare * weights[i] / wsum));
        minuteLots[i] += share;
        given += share;
    }
    // The lots lost to rounding go to random minutes, so the minutes' volume is the day's exactly.
    for (int64_t left = spare - given; left > 0; --left)
        ++minuteLots[static_cast<size_t>(r.Range(0, n - 1))];

    const bool futures = g.cls == GoodsClass::Future;
    if (futures)
    {
        // The first day of the history has no record before it; its opening figure is taken as
        // nine tenths of its own end.
        const DayRec* prev = &*h.days.begin() == day ? nullptr : day - 1;
        path->preOpenInterest = prev ? DayOpenInterest(m_seed, g, prev->date)
                                     : DayOpenInterest(m_seed, g, date) * 9 / 10;
    }
    const int64_t oiEnd = futures ? DayOpenInterest(m_seed, g, date) : 0;

    path->minutes.resize(static_cast<size_t>(n));
    // Each minute opens at the close of the one before, and the first at the day's open, so there
    // are no gaps between minutes.
    int prevClose = day->open;
    DWORD deals = 0;
    for (int i = 0; i < n; ++i)
    {
        MinuteRec& m = path->minutes[static_cast<size_t>(i)];
        m.time = times[static_cast<size_t>(i)];
        m.open = prevClose;
        m.close = i == n - 1 ? day->close
                             : std::clamp(RoundToTick(prices[i], g.tick), day->low, day->high);
        // In about two of five minutes the high, and likewise the low, reaches one to three ticks
        // past open and close, though not past the day's own range.
        const int extraUp = r.Chance(0.4) ? g.tick * static_cast<int>(r.Range(1, 3)) : 0;
        const int extraDown = r.Chance(0.4) ? g.tick * static_cast<int>(r.Range(1, 3)) : 0;
        m.high = std::min(std::max(m.open, m.close) + extraUp, day->high);
        m.low = std::max(std::min(m.open, m.close) - extraDown, day->low);
        m.volume = minuteLots[i] * unit;
        // Share of the sellers, smaller when the minute rises. From 10000 to 10020 with no reach
        // beyond and a tick of 10 it is 0.5 - 0.35 * 20 / 30, about 0.27, before the noise.
        const double frac = std::clamp(0.5 - 0.35 * (m.close - m.open) / (m.high - m.low + g.tick) +
                                           0.1 * r.Normal(),
                                       0.1, 0.9);
        // At least one lot on each side; without that MakeTicks would have no valid number of
        // sellers' ticks.
        m.inner =
            std::clamp<int64_t>(static_cast<int64_t>(frac * minuteLots[i]), 1, minuteLots[i] - 1) *
            unit;
        // At least one trade a tick, at most one a hand, and a busy market's rate at most.
        m.tradeCount = static_cast<int>(std::clamp<int64_t>(
            minuteLots[i] / h.avgTradeLots, 4, std::min<int64_t>(minuteLots[i], 3000)));
        // Runs in a straight line from the previous day's figure to this day's. The noise is left
        // out of the last minute, which must end on the day's figure.
        if (futures)
            m.openInterest = path->preOpenInterest + (oiEnd - path->preOpenInterest) * (i + 1) / n +
                             (i == n - 1 ? 0 : r.Range(-50, 50));
        prevClose = m.close;
    }
    // The day's extremes are reached by some minute.
    auto hi =
        std::max_element(path->minutes.begin(), path->minutes.end(),
                         [](const MinuteRec& a, const MinuteRec& b) { return a.high < b.high; });
    // The minute that came highest is stretched to the day's high, and the lowest one likewise
    // below, since clamping alone doesn't ensure that either is touched.
    hi->high = day->high;
    auto lo =
        std::min_element(path->minutes.begin(), path->minutes.end(),
                         [](const MinuteRec& a, const MinuteRec& b) { return a.low < b.low; });
    lo->low = day->low;
    // Amounts at a typical price of the minute; trades counted through the day.
    for (MinuteRec& m : path->minutes)
    {
        // Trades before this minute, the base from which MakeTicks counts on.
        m.dealBase = deals;
        deals += static_cast<DWORD>(m.tradeCount);
        // The close counts twice: 10000, 10050, 9990 and 10020 give 50080 / 5 = 10016.
        m.amount = TradeAmount(g, (m.open + m.high + m.low + 2 * m.close) / 5, m.volume);
    }
    path->AddRunning();
    return path;
}

// ---------------------------------------------------------------------------------------------
// What has traded by the clock

namespace detail
{

// The start of a minute named by its end, both as HHMM: 931 gives 930, and 1000 gives 959.
DWORD MinuteStart(WORD end)
{
    const int m = end / 100 * 60 + end % 100 - 1;
    return static_cast<DWORD>(m / 60 * 100 + m % 60);
}

// Splits a day at the clock into minutes that are over and the ticks so far of the one under way.
// A positive phase shows the whole day, 0 goes by hhmmss, and a negative one shows nothing.
Visible VisibleAt(uint64_t seed, const MarketGoods& g, const Market::DayPath& path, int phase,
                  DWORD hhmmss)
{
    Visible v;
    if (phase > 0)
        v.complete = path.minutes.size();
    else if (phase == 0)
    {
        // The minutes run in time order: those over are the ones before the first that is not.
        v.complete = static_cast<size_t>(
            std::partition_point(path.minutes.begin(), path.minutes.end(),
                                 [hhmmss](const MinuteRec& m)
                                 { return static_cast<DWORD>(m.time) * 100 <= hhmmss; }) -
            path.minutes.begin());
        // At 93520 the minute 935 is over and 936, which began at 93500, is forming. In a break
        // the next minute has not begun, so nothing forms.
        if (v.complete < path.minutes.size())
        {
            const MinuteRec& m = path.minutes[v.complete];
            if (MinuteStart(m.time) * 100 <= hhmmss)
            {
                for (const TickGen& t : MakeTicks(seed, g, path.date, v.complete, m))
                {
                    if (t.tick.time <= hhmmss)
                        v.forming.push_back(t);
                }
            }
        }
    }
    v.any = v.complete > 0 || !v.forming.empty();
    return v;
}

} // namespace detail

namespace
{

// A minute made of some ticks.
MinuteRec Aggregate(const MarketGoods& g, const MinuteRec& base, const std::vector<TickGen>& ticks)
{
    // Starts from the whole minute to keep its time, trade base and open interest; the rest is set
    // from the ticks. The ticks must not be empty.
    MinuteRec m = base;
    m.open = ticks.front().tick.price;
    m.high = m.low = m.open;
    m.volume = m.amount = m.inner = 0;
    m.tradeCount = 0;
    for (const TickGen& t : ticks)
    {
        m.high = std::max(m.high, t.tick.price);
        m.low = std::min(m.low, t.tick.price);
        m.volume += t.tick.volume;
        if (t.tick.direction < 0)
            m.inner += t.tick.volume;
        m.tradeCount += t.trades;
    }
    m.close = ticks.back().tick.price;
    if (IsIndexLike(g))
    {
        // An index's amount in proportion to its volume, so that amounts only grow.
        // (Index amounts times volumes pass 64 bits.)
        m.amount =
            base.volume > 0
                ? static_cast<int64_t>(static_cast<__int128>(base.amount) * m.volume / base.volume)
                : 0;
        return m;
    }
    // The minute's typical price where the ticks so far reached it, else the nearest of their
    // prices: the average price stays within what traded, and once the minute's high and low
    // have traded (before its last tick) the amount is the whole minute's.
    const int typical = (base.open + base.high + base.low + 2 * base.close) / 5;
    // If the whole minute's typical price is 10016 but the ticks so far lie between 9995 and
    // 10010, the volume is priced at 10010.
    m.amount = TradeAmount(g, std::clamp(typical, m.low, m.high), m.volume);
    return m;
}

} // namespace

namespace detail
{

MinuteRec FormingMinute(const MarketGoods& g, const MinuteRec& base,
                        const std::vector<TickGen>& ticks)
{
    return Aggregate(g, base, ticks);
}

// The minutes visible, the forming one aggregated from its ticks.
std::vector<MinuteRec> VisibleMinutes(const MarketGoods& g, const Market::DayPath& path,
                                      const Visible& v)
{
    std::vector<MinuteRec> out(path.minutes.begin(),
                               path.minutes.begin() + static_cast<std::ptrdiff_t>(v.complete));
    // The forming minute is the one right after the complete ones, so v.complete is its index in
    // the path.
    if (!v.forming.empty())
        out.push_back(Aggregate(g, path.minutes[v.complete], v.forming));
    return out;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// Series

DayBar Market::MinuteDayBar(const MarketGoods& g, DWORD date) const
{
    // Without a path, or before the first tick, the bar comes back with a volume of 0, which
    // DayBars takes as "leave out".
    DayBar bar;
    bar.date = date;
    std::shared_ptr<const DayPath> path = GetPath(g, date);
    if (!path)
        return bar;
    bar.preClose = path->preClose;
    DWORD hhmmss = 0;
    const int phase = DayPhase(date, hhmmss);
    const Visible v = VisibleAt(m_seed, g, *path, phase, hhmmss);
    if (!v.any)
        return bar;
    const std::vector<MinuteRec> minutes = VisibleMinutes(g, *path, v);
    // Taken once for the day, while the tilt below changes with each minute's close.
    const double lean = DayFlowLean(m_seed, g, date);
    bar.open = minutes.front().open;
    bar.high = bar.open;
    bar.low = bar.open;
    for (size_t i = 0; i < minutes.size(); ++i)
    {
        const MinuteRec& m = minutes[i];
        bar.high = std::max(bar.high, m.high);
        bar.low = std::min(bar.low, m.low);
        bar.volume += m.volume;
        bar.amount += m.amount;
        bar.tradeCount += m.tradeCount;
        bar.innerVolume += m.inner;
        // A level and not a sum, so the last visible minute's figure stands.
        bar.openInterest = m.openInterest;
        // The date times 1000 plus the index, 20240617005 for the sixth minute, keeps the minutes'
        // keys apart from each other and from the plain date that PastDayBar uses.
        AddFlows(m_seed, g, static_cast<uint64_t>(date) * 1000 + i, m.volume, m.amount, m.inner,
                 bar, MinuteFlowTilt(lean, path->preClose, m.close));
    }
    bar.close = minutes.back().close;
    return bar;
}

DayBar Market::PastDayBar(const MarketGoods& g, const DayRec& d,
                          const std::vector<DWORD>& minuteDays) const
{
    DayBar bar;
    bar.date = d.date;
    bar.preClose = d.pre;
    // The list must be in ascending order. Days on it are summed from their minutes so that bar
    // and minutes agree; older days come from the day record alone.
    if (std::binary_search(minuteDays.begin(), minuteDays.end(), d.date))
    {
        // A past minute day: made of its minutes once, then kept.
        const uint64_t key = (static_cast<uint64_t>(g.id) << 32) | d.date;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_pastBars.find(key);
            if (it != m_pastBars.end())
                return it->second;
        }
        bar = MinuteDayBar(g, d.date);
        std::lock_guard<std::mutex> lock(m_lock);
        m_pastBars.emplace(key, bar);
        return bar;
    }
    Rng r(Key(m_seed, kTagDay, g.id, d.date, 1));
    bar.open = d.open;
    bar.high = d.high;
    bar.low = d.low;
    bar.close = d.close;
    bar.volume = d.volume;
    // A composite's record carries its amount; for single goods it comes from the average of the
    // four prices.
    bar.amount = IsComposite(g) ? d.amount
                                : TradeAmount(g, (d.open + d.high + d.low + d.close) / 4, d.volume);
    // The cap of 720000 is the 3000 trades a minute allowed in MakePath, over 240 minutes; the 1
    // guards the division.
    bar.tradeCount = static_cast<int>(std::min<int64_t>(
        d.volume / g.volumeUnit / std::max(1, GetHistory(g).avgTradeLots), 3000LL * 240));
    bar.innerVolume = static_cast<int64_t>(d.volume * r.Uniform(0.35, 0.65));
    bar.innerVolume -= bar.innerVolume % g.volumeUnit;
    if (g.cls == GoodsClass::Future)
        bar.openInterest = DayOpenInterest(m_seed, g, d.date);
    // No tilt here, so the large orders' net comes from the day's split and the noise in the
    // weights.
    AddFlows(m_seed, g, d.date, bar.volume, bar.amount, bar.innerVolume, bar);
    return bar;
}

std::vector<DayBar> Market::DayBars(DWORD id, DWORD first, DWORD last) const
{
    std::vector<DayBar> bars;
    const MarketGoods* g = Find(id);
    if (!g)
        return bars;
    const History& h = GetHistory(*g);
    const std::vector<DWORD> minuteDays = MinuteDays();
    bars.reserve(h.days.size());
    for (const DayRec& d : h.days)
    {
        // A bound of 0 leaves that side open.
        if ((first && d.date < first) || (last && d.date > last))
            continue;
        // The current day is cut off at the clock and made afresh on each call; PastDayBar would
        // keep it and so freeze it.
        if (d.date == m_date)
        {
            const DayBar today = MinuteDayBar(*g, d.date);
            if (today.volume != 0)
                bars.push_back(today);
            continue;
        }
        bars.push_back(PastDayBar(*g, d, minuteDays));
    }
    return bars;
}

DayBar Market::TodayFlow(const MarketGoods& g, const DayPath& path, size_t n,
                         const MinuteRec* pForming) const
{
    // n is the number of minutes over, which is also the index of the forming one.
    n = std::min(n, path.minutes.size());
    DayBar flow;
    size_t from = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_todayFlow.find(g.id);
        // A clock put back (as tests do) makes the flow again from the open.
        if (it != m_todayFlow.end() && it->second.first <= n)
        {
            // Carries on from the stored sum: with 30 minutes stored and n at 33, only the minutes
            // 30 to 32 are added.
            from = it->second.first;
            flow = it->second.second;
        }
    }
    // The keys of the minutes are those of the day bar's (MinuteDayBar): the same flow.
    const uint64_t base = static_cast<uint64_t>(path.date) * 1000;
    const double lean = DayFlowLean(m_seed, g, path.date);
    if (from < n)
    {
        for (size_t i = from; i < n; ++i)
        {
            const MinuteRec& m = path.minutes[i];
            AddFlows(m_seed, g, base + i, m.volume, m.amount, m.inner, flow,
                     MinuteFlowTilt(lean, path.preClose, m.close));
        }
        // Stored before the forming minute is added, whose figures still grow and would otherwise
        // be counted again on the next call.
        std::lock_guard<std::mutex> lock(m_lock);
        m_todayFlow.insert_or_assign(g.id, std::make_pair(n, flow));
    }
    // Its key is the one it will have when it is over, so the random shares of the classes don't
    // jump at that moment.
    if (pForming)
        AddFlows(m_seed, g, base + n, pForming->volume, pForming->amount, pForming->inner, flow,
                 MinuteFlowTilt(lean, path.preClose, pForming->close));
    return flow;
}

void Market::MainForceBefore(const MarketGoods& g, const History& h, Quote& q) const
{
    if (!HasLevel2(g))
        return;
    MainForcePast past;
    bool bKnown = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_mainPast.find(g.id);
        if (it != m_mainPast.end())
        {
            past = it->second;
            bKnown = true;
        }
    }
    // Worked out once for each goods, as the days before the current date no longer change.
    if (!bKnown)
    {
        const std::vector<DWORD> minuteDays = MinuteDays();
        int n = 0;
        bool bStreak = true;
        // Goes back from the newest day over at most 19 days; the current date is skipped without
        // being counted.
        for (auto it = h.days.rbegin(); it != h.days.rend() && n < 19; ++it)
        {
            if (it->date >= m_date)
                continue;
            const DayBar bar = PastDayBar(g, *it, minuteDays);
            // Buying less selling of the two large classes, the same ones that AddFlows tilts.
            const int64_t net =
                bar.buyAmount[2] + bar.buyAmount[3] - bar.sellAmount[2] - bar.sellAmount[3];
            if (n < 4)
                past.net4 += net;
            const int bought = net > 0 ? 1 : 0;
            past.days[0] += n < 4 ? bought : 0;
            past.days[1] += n < 9 ? bought : 0;
            past.days[2] += bought;
            // The streak stops at the first day without net buying, and a net of 0 counts as such.
            // Nets of +, +, -, + from the newest back give a streak of 2 and 3 bought days of 4.
            bStreak = bStreak && bought;
            past.streak += bStreak ? 1 : 0;
            ++n;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_mainPast.insert_or_assign(g.id, past);
    }
    q.mainNet4 = past.net4;
    std::copy(std::begin(past.days), std::end(past.days), q.mainDays);
    q.mainStreak = past.streak;
}

std::vector<MinuteBar> Market::Minutes(DWORD id, DWORD date) const
{
    std::vector<MinuteBar> out;
    const MarketGoods* g = Find(id);
    const std::vector<DWORD> days = MinuteDays();
    // The date must be one of the minute days; the search needs them in ascending order.
    if (!g || !std::binary_search(days.begin(), days.end(), date))
        return out;
    std::shared_ptr<const DayPath> path = GetPath(*g, date);
    if (!path)
        return out;
    DWORD hhmmss = 0;
    const int phase = DayPhase(date, hhmmss);
    const Visible v = VisibleAt(m_seed, *g, *path, phase, hhmmss);
    int64_t priceVolume = 0;
    int64_t volume = 0;
    for (const MinuteRec& m : VisibleMinutes(*g, *path, v))
    {
        MinuteBar b;
        b.time = m.time;
        b.open = m.open;
        b.high = m.high;
        b.low = m.low;
        b.close = m.close;
        b.volume = m.volume;
        b.amount = m.amount;
        b.tradeCount = m.tradeCount;
        b.innerVolume = m.inner;
        b.openInterest = m.openInterest;
        // Running sums for an average price weighted by volume: 200 at 10000 and then 100 at 10060
        // give 3006000 / 300 = 10020. Without volume the close stands in.
        priceVolume += static_cast<int64_t>(m.close) * m.volume;
        volume += m.volume;
        b.avgPrice = volume > 0 ? static_cast<int>(priceVolume / volume) : m.close;
        out.push_back(b);
    }
    return out;
}

std::vector<Tick> Market::Ticks(DWORD id, DWORD date) const
{
    std::vector<Tick> out;
    const MarketGoods* g = Find(id);
    const std::vector<DWORD> days = MinuteDays();
    if (!g || !std::binary_search(days.begin(), days.end(), date))
        return out;
    std::shared_ptr<const DayPath> path = GetPath(*g, date);
    if (!path)
        return out;
    DWORD hhmmss = 0;
    const int phase = DayPhase(date, hhmmss);
    const Visible v = VisibleAt(m_seed, *g, *path, phase, hhmmss);
    // Makes the ticks of the finished minutes again from the same keys as VisibleAt, then adds
    // those of the forming minute. The list runs from the first tick of the day, as Trades needs.
    for (size_t i = 0; i < v.complete; ++i)
    {
        for (const TickGen& t : MakeTicks(m_seed, *g, date, i, path->minutes[i]))
            out.push_back(t.tick);
    }
    for (const TickGen& t : v.forming)
        out.push_back(t.tick);
    return out;
}

std::vector<L2Trade> Market::Trades(DWORD id, DWORD date) const
{
    std::vector<L2Trade> out;
    const MarketGoods* g = Find(id);
    if (!g || !HasLevel2(*g))
        return out;
    for (const Tick& t : Ticks(id, date))
    {
        // The tick's trades: its volume in as many parts, all in its second.
        const DWORD count = t.dealCount - (out.empty() ? 0 : out.back().tradeNo);
        // The number of trades is the rise of the tick's deal count over the last trade number: 15
        // after 12 gives the trades 13, 14 and 15. The time can serve as key because no two ticks
        // of a day share a second.
        Rng r(Key(m_seed, kTagTrades, id, date, t.time));
        // MakeTicks gives a tick no more trades than lots, so each trade gets at least one.
        const std::vector<int64_t> lots =
            Split(t.volume / g->volumeUnit, static_cast<int>(count), r);
        for (DWORD k = 0; k < count; ++k)
        {
            L2Trade trade;
            trade.time = t.time;
            trade.price = t.price;
            trade.volume = static_cast<DWORD>(lots[k] * g->volumeUnit);
            trade.tradeNo = (out.empty() ? 0 : out.back().tradeNo) + 1;
            // Starts again at 1 with each tick, while the trade number runs through the day.
            trade.place = static_cast<WORD>(k + 1);
            trade.direction = t.direction;
            out.push_back(trade);
        }
    }
    return out;
}

std::vector<L2Order> Market::Orders(DWORD id, DWORD date) const
{
    std::vector<L2Order> out;
    const MarketGoods* g = Find(id);
    if (!g)
        return out;
    const std::vector<L2Trade> trades = Trades(id, date);
    const History& h = GetHistory(*g);
    const DayRec* day = FindDay(h.days, date);
    int up = 0;
    int down = 0;
    if (day)
        Limits(*g, day->pre, up, down);
    WORD place = 0;
    DWORD second = 0;
    // Appends an order and numbers it within its second, so calls must come in order of time. Only
    // kinds 0 and 1, buy and sell, carry a price; kind 2, a cancel, has 0.
    auto push = [&](DWORD time, int price, DWORD volume, BYTE kind)
    {
        if (time != second)
        {
            second = time;
            place = 0;
        }
        L2Order o;
        o.time = time;
        o.place = ++place;
        o.price = kind <= 1 ? price : 0;
        o.volume = volume;
        o.kind = kind;
        out.push_back(o);
    };
    for (const L2Trade& t : trades)
    {
        // The order that took the other side, then now and then a resting order or a cancel.
        push(t.time, t.price, t.volume, t.direction > 0 ? 0 : 1);
        // Keyed by the trade's number, so the orders of earlier trades stay the same as the day
        // goes on.
        Rng r(Key(m_seed, kTagOrders, id, date, t.tradeNo));
        if (r.Chance(0.5))
        {
            const bool buy = r.Chance(0.5);
            const int steps = static_cast<int>(r.Range(1, 5)) * g->tick;
            // A resting order lies one to five ticks away from the trade, a buy below and a sell
            // above, and is brought back inside the day's limits.
            const int price = Clamp(buy ? t.price - steps : t.price + steps, *g, up, down);
            push(t.time, price, static_cast<DWORD>(r.Range(1, 50) * g->volumeUnit), buy ? 0 : 1);
        }
        if (r.Chance(0.15))
            push(t.time, 0, static_cast<DWORD>(r.Range(1, 20) * g->volumeUnit), 2);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Dividends, fundamentals, blocks

std::vector<CFHSP> Market::Dividends(DWORD id) const
{
    const MarketGoods* g = Find(id);
    // In order of date, and only the events that changed a reference price in GetHistory; unknown
    // goods give an empty list.
    return g ? GetHistory(*g).events : std::vector<CFHSP>{};
}

} // namespace testkit
