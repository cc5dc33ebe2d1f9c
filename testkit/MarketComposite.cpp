// The goods of the synthetic market that are made of others: the indexes with a sample and the
// concept, industry and region blocks. Their days and minutes are those of their members:
// volume (in the composite's own volume unit), amount, inner volume and trades are the sums,
// and the price moves by the members' float-weighted change (a share on its first day adds its
// volume and amount but not its price). A composite's ticks split its own minutes, so that
// within a minute its figures follow the members' only at the minute's end.
#include "testkit/MarketShared.h"

#include "core/goods/GoodsID.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace testkit
{

using namespace detail;

namespace
{

// How far a composite's high (low) lies toward the weighted highs (lows) of its members, which
// are not reached at the same time.
constexpr double kCompositeReach = 0.35;

// Weighted sums of the members' prices and plain sums of their trading over one stretch.
struct CompositeSums
{
    double pre = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    int64_t lots = 0;
    int64_t innerLots = 0;
    int64_t amount = 0;
    int64_t trades = 0;
};

// A member's weight: its float (a price weight comes with the prices summed).
double CompositeWeight(const MarketGoods& member)
{
    return static_cast<double>(std::max<int64_t>(member.floatShares, 1));
}

// The composite's price for a weighted member price sum, on its reference `ref`.
int CompositePrice(int ref, double sum, double pre, int tick)
{
    return pre > 0 ? std::max(tick, RoundToTick(ref * (sum / pre), tick)) : ref;
}

// The composite's high and low between its open and close and the members' weighted extremes.
void CompositeRange(int open, int close, int weightedHigh, int weightedLow, int tick, int& high,
                    int& low)
{
    const int top = std::max(open, close);
    const int bottom = std::min(open, close);
    high = top + std::max(0, RoundToTick((weightedHigh - top) * kCompositeReach, tick));
    low = std::max(
        tick, bottom - std::max(0, RoundToTick((bottom - weightedLow) * kCompositeReach, tick)));
}

} // namespace

std::unique_ptr<Market::History> Market::MakeCompositeHistory(const MarketGoods& g) const
{
    auto h = std::make_unique<History>();
    Rng gr(Key(m_seed, kTagGoods, g.id, 1));
    h->avgTradeLots = static_cast<int>(gr.Range(2, 15));
    // The level of the trading date's reference.
    double level = 1000;
    for (const FixedGoods& f : kFixedGoods)
    {
        if (MakeGoodsID(f.market, f.code) == g.id)
            level = f.price;
    }
    if (g.cls == GoodsClass::Block)
        level = gr.Uniform(800, 3000);
    else
        level *= std::exp(gr.Uniform(-0.06, 0.06)); // near the usual level, not on it

    const std::vector<DWORD> days = TradingDays(g.listDate, m_date);
    std::vector<CompositeSums> sums(days.size());
    for (DWORD id : Members(g.id))
    {
        const MarketGoods* m = Find(id);
        if (!m)
            continue;
        const double w = CompositeWeight(*m);
        size_t k = 0;
        for (const DayRec& d : GetHistory(*m).days)
        {
            while (k < days.size() && days[k] < d.date)
                ++k;
            if (k == days.size())
                break;
            if (days[k] != d.date)
                continue;
            CompositeSums& s = sums[k];
            s.lots += d.volume / m->volumeUnit;
            s.amount += TradeAmount(*m, (d.open + d.high + d.low + d.close) / 4, d.volume);
            if (d.date == m->listDate)
                continue; // a first day weighs nothing on the price
            s.pre += w * d.pre;
            s.open += w * d.open;
            s.high += w * d.high;
            s.low += w * d.low;
            s.close += w * d.close;
        }
    }

    // The level is the usual one on the trading date: the start is taken back by the members'
    // changes since.
    double change = 1;
    for (size_t k = 0; k + 1 < days.size(); ++k)
    {
        if (sums[k].lots > 0 && sums[k].pre > 0)
            change *= sums[k].close / sums[k].pre;
    }
    int prevClose = RoundToTick(level * 1000 / change, g.tick);
    for (size_t k = 0; k < days.size(); ++k)
    {
        const CompositeSums& s = sums[k];
        if (s.lots == 0)
            continue; // no member traded
        DayRec d{};
        d.date = days[k];
        d.pre = prevClose;
        d.open = CompositePrice(d.pre, s.open, s.pre, g.tick);
        d.close = CompositePrice(d.pre, s.close, s.pre, g.tick);
        CompositeRange(d.open, d.close, CompositePrice(d.pre, s.high, s.pre, g.tick),
                       CompositePrice(d.pre, s.low, s.pre, g.tick), g.tick, d.high, d.low);
        d.volume = s.lots * g.volumeUnit;
        d.amount = s.amount;
        h->days.push_back(d);
        prevClose = d.close;
    }
    return h;
}

std::shared_ptr<const Market::DayPath> Market::MakeCompositePath(const MarketGoods& g,
                                                                 DWORD date) const
{
    const History& h = GetHistory(g);
    const DayRec* day = FindDay(h.days, date);
    if (!day)
        return nullptr;
    const size_t n = MinuteTimes(MarketOf(g.id)).size();
    std::vector<CompositeSums> sums(n);
    double pre = 0;
    for (DWORD id : Members(g.id))
    {
        const MarketGoods* m = Find(id);
        if (!m)
            continue;
        const std::shared_ptr<const DayPath> member = GetPath(*m, date);
        if (!member || member->minutes.size() != n)
            continue;
        const bool priced = m->listDate != date;
        const double w = CompositeWeight(*m);
        if (priced)
            pre += w * member->preClose;
        for (size_t k = 0; k < n; ++k)
        {
            const MinuteRec& r = member->minutes[k];
            CompositeSums& s = sums[k];
            s.lots += r.volume / m->volumeUnit;
            s.innerLots += r.inner / m->volumeUnit;
            s.amount += r.amount;
            s.trades += r.tradeCount;
            if (!priced)
                continue;
            s.open += w * r.open;
            s.high += w * r.high;
            s.low += w * r.low;
            s.close += w * r.close;
        }
    }

    auto path = std::make_shared<DayPath>();
    path->date = date;
    path->preClose = day->pre;
    path->minutes.resize(n);
    const std::vector<WORD>& times = MinuteTimes(MarketOf(g.id));
    int prevClose = CompositePrice(day->pre, sums.empty() ? 0 : sums[0].open, pre, g.tick);
    DWORD deals = 0;
    for (size_t k = 0; k < n; ++k)
    {
        const CompositeSums& s = sums[k];
        MinuteRec& m = path->minutes[k];
        m.time = times[k];
        m.open = prevClose;
        m.close = CompositePrice(day->pre, s.close, pre, g.tick);
        CompositeRange(m.open, m.close, CompositePrice(day->pre, s.high, pre, g.tick),
                       CompositePrice(day->pre, s.low, pre, g.tick), g.tick, m.high, m.low);
        m.volume = s.lots * g.volumeUnit;
        m.inner = s.innerLots * g.volumeUnit;
        m.amount = s.amount;
        m.tradeCount = static_cast<int>(std::min<int64_t>(s.trades, INT_MAX));
        m.dealBase = deals;
        m.openInterest = 0;
        deals += static_cast<DWORD>(m.tradeCount);
        prevClose = m.close;
    }
    path->AddRunning();
    return path;
}

} // namespace testkit
