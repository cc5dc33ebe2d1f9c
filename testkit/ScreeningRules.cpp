/*
 * Tests each goods of a market in turn against a screening query and collects the ids that pass.
 * The smart form narrows by market mask, then block lists, then filters; a filter either runs a
 * named rule or compares the number ScreeningValue computes. The pattern form fetches the day bars
 * once per goods and checks each pattern on them. Data that a rule needs but cannot get counts as
 * no match, and nothing is kept between calls.
 */
#include "testkit/ScreeningRules.h"

#include "core/goods/GoodsJBM.h"
#include "testkit/DoctorService.h"

#include <algorithm>
#include <cmath>

namespace testkit
{

namespace
{

constexpr int32_t kDefaultScreeningMask = 0x12002002;
// Only the Shenzhen catch-all bit: goods the screening server never lists.
constexpr DWORD kOtherShenzhenBit = 0x20000000;

// NaN is caught first because std::clamp would pass it on and casting it is undefined. The cast
// cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
int32_t ScreeningRulesClamp(double d)
{
    if (std::isnan(d))
        return 0;
    return static_cast<int32_t>(std::clamp(d, -2147483647.0, 2147483647.0));
}

bool InScreeningUniverse(const MarketGoods& g, int32_t mask)
{
    // The last test asks for equality, so a goods with the catch-all bit and a further bit can
    // still pass. The default mask lacks that bit, so the test matters only for a query mask that
    // has it.
    const DWORD bits = static_cast<DWORD>(mask != 0 ? mask : kDefaultScreeningMask);
    return g.cls == GoodsClass::AShare && (g.category & bits) != 0 &&
           g.category != kOtherShenzhenBit;
}

// A block code of a list: 2001-2999 the industry, 3001-3999 the region, any other a concept.
bool InScreeningBlock(const MarketGoods& g, uint16_t code)
{
    // Code 2005 matches industry 5. The limits 2000, 3000 and 4000 themselves lie outside both
    // ranges and are looked up as concepts.
    if (code > 2000 && code < 3000)
        return g.industry == code - 2000;
    if (code > 3000 && code < 4000)
        return g.region == code - 3000;
    return std::find(g.concepts.begin(), g.concepts.end(), static_cast<DWORD>(code)) !=
           g.concepts.end();
}

// Codes within one list are alternatives, and an empty list restricts nothing.
bool InAnyScreeningBlock(const MarketGoods& g, const std::vector<uint16_t>& codes)
{
    return codes.empty() || std::any_of(codes.begin(), codes.end(),
                                        [&g](uint16_t code) { return InScreeningBlock(g, code); });
}

// Two years of day bars up to the trading date, oldest first.
std::vector<DayBar> ScreeningBars(const Market& market, DWORD id)
{
    // The date is a yyyymmdd number, so subtracting 20000 goes back two years: 20240315 becomes
    // 20220315.
    const DWORD date = market.TradingDate();
    return market.DayBars(id, date - 20000, date);
}

int64_t MainForceNetOf(const DayBar& b)
{
    return b.buyAmount[2] + b.buyAmount[3] - b.sellAmount[2] - b.sellAmount[3];
}

// The rules of the conditions chosen by name (operator 0); value1 is the catalogue's number.
bool PassesNamedRule(const Market& market, const MarketGoods& g, const ScreeningFilter& f)
{
    // A count of zero or less becomes 1, which keeps the bar indexes below in range.
    const int n = std::max(1, f.value1);
    if (f.id == 22)
    {
        // Price below the book value a share.
        CGoodsJBM jbm{};
        Quote q;
        if (!market.Fundamentals(g.id, jbm) || !market.GetQuote(g.id, q))
            return false;
        // Quotes hold thousandths: 12500 is 12.5. The previous close stands in while there is no
        // last price.
        const double price = (q.last != 0 ? q.last : q.preClose) / 1000.0;
        const double bps = jbm.GetFinanceValue(30);
        return bps > 0 && price < bps;
    }
    const std::vector<DayBar> bars = ScreeningBars(market, g.id);
    const int count = static_cast<int>(bars.size());
    if (f.id >= 23 && f.id <= 31)
    {
        // The money conditions: the main force bought more than it sold over the last n bars.
        if (count < n)
            return false;
        int64_t net = 0;
        for (int i = count - n; i < count; ++i)
            net += MainForceNetOf(bars[static_cast<size_t>(i)]);
        return net > 0;
    }
    // One bar more than n, because today is set against n earlier bars: n = 5 needs 6.
    if (count < n + 1)
        return false;
    const DayBar& today = bars.back();
    // The half-open range from before to end holds the n bars ahead of today and leaves today out.
    const auto before = bars.end() - 1 - n;
    const auto end = bars.end() - 1;
    switch (f.id)
    {
    case 32: // a new high of n days
        // Today's close is held against earlier highs, not closes; equality passes, as it does for
        // the new low and the least volume.
        return std::all_of(before, end, [&](const DayBar& b) { return today.close >= b.high; });
    case 33: // a new low of n days
        return std::all_of(before, end, [&](const DayBar& b) { return today.close <= b.low; });
    case 34: // volume grew on each of the last n days
        // The bar at i - 1 exists thanks to the count check above. Equal volumes fail.
        for (int i = count - n; i < count; ++i)
            if (bars[static_cast<size_t>(i)].volume <= bars[static_cast<size_t>(i - 1)].volume)
                return false;
        return true;
    case 35: // the least volume of n days
        return std::all_of(before, end, [&](const DayBar& b) { return today.volume <= b.volume; });
    default:
        return false;
    }
}

} // namespace

// Writes value only when it returns true. Results are scaled to whole numbers, so filter bounds
// must use the same scale.
bool ScreeningValue(const Market& market, const MarketGoods& g, int16_t id, int32_t& value)
{
    if (id >= 1 && id <= 6)
    {
        // IDs 1 to 6 map to score indexes 0 to 5. This comes before the quote lookup, so a goods
        // without a quote still has its scores.
        value = ScreeningRulesClamp(DoctorService::ScoreOf(g.id, id - 1) / 10.0);
        return true;
    }
    Quote q;
    if (!market.GetQuote(g.id, q))
        return false;
    const double price = (q.last != 0 ? q.last : q.preClose) / 1000.0;
    switch (id)
    {
    case 7:
        value = ScreeningRulesClamp(g.totalShares / 10000.0);
        return true;
    case 8:
        value = ScreeningRulesClamp(g.floatShares / 10000.0);
        return true;
    case 9:
        // In units of ten thousand: a price of 12.5 with 1000000 shares gives 1250.
        value = ScreeningRulesClamp(price * g.totalShares / 10000.0);
        return true;
    case 10:
        value = ScreeningRulesClamp(price * g.floatShares / 10000.0);
        return true;
    case 11:
    case 12:
    case 13:
    case 14:
    {
        CGoodsJBM jbm{};
        if (!market.Fundamentals(g.id, jbm))
            return false;
        const double eps = jbm.GetFinanceValue(29);
        const double bps = jbm.GetFinanceValue(30);
        // Ratios are kept in hundredths: price 12.5 over 0.5 gives 2500. A zero or negative
        // divisor fails its branch and falls through to the final else, so there is no value.
        if (id == 11 && eps > 0)
            value = ScreeningRulesClamp(price / eps * 100);
        else if (id == 12 && bps > 0)
            value = ScreeningRulesClamp(price / bps * 100);
        else if (id == 13)
            value = ScreeningRulesClamp(jbm.GetFinanceValue(33) * 100);
        else if (id == 14)
            value = ScreeningRulesClamp(eps * 1000000);
        else
            return false;
        return true;
    }
    case 15:
        value = ScreeningRulesClamp(price * 1000);
        return true;
    case 16:
        // No fallback to the previous close here: without a last price there is no change to
        // report.
        if (q.preClose <= 0 || q.last <= 0)
            return false;
        // In hundredths of a percent: 10000 to 10250 gives 250, which is 2.5 %.
        value = ScreeningRulesClamp((q.last - q.preClose) * 10000.0 / q.preClose);
        return true;
    case 17:
        if (g.floatShares <= 0)
            return false;
        value = ScreeningRulesClamp(q.volume * 10000.0 / g.floatShares);
        return true;
    case 18:
        if (q.avgVolume5 <= 0)
            return false;
        // In hundredths of the ratio: volume 300 against an average of 200 gives 150.
        value = ScreeningRulesClamp(q.volume * 100.0 / q.avgVolume5);
        return true;
    default:
        return false;
    }
}

bool PassesScreeningFilter(const Market& market, const MarketGoods& g, const ScreeningFilter& f)
{
    if (f.op == 0)
        return PassesNamedRule(market, g, f);
    int32_t value = 0;
    // A goods without a value fails even an "at most" filter, instead of counting as 0.
    if (!ScreeningValue(market, g, f.id, value))
        return false;
    switch (f.op)
    {
    case 1:
        return value >= f.value1;
    case 2:
        // Both ends are included; with value2 below value1 nothing passes.
        return value >= f.value1 && value <= f.value2;
    case 3:
        return value <= f.value1;
    default:
        return false;
    }
}

std::vector<uint32_t> SmartScreeningMatches(const Market& market, const SmartScreening& query)
{
    std::vector<uint32_t> ids;
    // Markets alone screen nothing: the page asks with its first condition.
    if (query.filters.empty() && query.industry.empty() && query.region.empty() &&
        query.concepts.empty())
        return ids;
    for (const MarketGoods& g : market.Goods())
    {
        if (!InScreeningUniverse(g, query.mask) || !InAnyScreeningBlock(g, query.industry) ||
            !InAnyScreeningBlock(g, query.region) || !InAnyScreeningBlock(g, query.concepts))
            continue;
        // Runs last, so quotes and bars are fetched only for goods that passed the mask and
        // blocks. With no filters it is true, and the blocks alone decide.
        if (std::all_of(query.filters.begin(), query.filters.end(),
                        [&](const ScreeningFilter& f)
                        { return PassesScreeningFilter(market, g, f); }))
            ids.push_back(g.id);
    }
    return ids;
}

namespace
{

// DIF crossed above DEA (12, 26, 9) on one of the last three bars.
bool ShowsGoldenCross(const std::vector<DayBar>& bars)
{
    // The minimum also keeps the index i - 1 in the closing loop valid.
    if (bars.size() < 35)
        return false;
    // Both averages start at the first close and DEA at 0. Each step weighs the new value by 2 /
    // (span + 1), hence 2/13, 2/27 and 2/10.
    double ema12 = bars.front().close, ema26 = ema12, dea = 0;
    std::vector<double> dif, signal;
    for (const DayBar& b : bars)
    {
        ema12 = ema12 * 11 / 13 + b.close * 2.0 / 13;
        ema26 = ema26 * 25 / 27 + b.close * 2.0 / 27;
        const double d = ema12 - ema26;
        dea = dea * 8 / 10 + d * 2 / 10;
        dif.push_back(d);
        signal.push_back(dea);
    }
    // A cross is at or below on the bar before and strictly above on this one: DIF 0.1 to 0.3
    // while DEA goes from 0.2 to 0.22. One that has reversed since still counts.
    for (size_t i = dif.size() - 3; i < dif.size(); ++i)
        if (dif[i - 1] <= signal[i - 1] && dif[i] > signal[i])
            return true;
    return false;
}

} // namespace

bool ShowsPattern(const std::vector<DayBar>& bars, int pattern)
{
    const size_t n = bars.size();
    switch (pattern)
    {
    case 1: // today's volume at least twice the average of the five days before
    {
        if (n < 6)
            return false;
        int64_t sum = 0;
        for (size_t i = n - 6; i < n - 1; ++i)
            sum += bars[i].volume;
        // Twice the average is sum * 2 / 5, compared here without dividing: a sum of 1000 needs a
        // volume of 400. Five days without volume never pass.
        return sum > 0 && bars.back().volume * 5 >= sum * 2;
    }
    case 2:
        return ShowsGoldenCross(bars);
    case 3: // the close at or above the highest high of the 250 days before
    {
        if (n < 2)
            return false;
        // With 300 bars this starts at 49 and covers the 250 bars up to 298. A shorter history
        // uses what it has, so two bars suffice.
        const size_t first = n > 251 ? n - 251 : 0;
        for (size_t i = first; i < n - 1; ++i)
            if (bars[i].high > bars.back().close)
                return false;
        return true;
    }
    case 4: // five closes in a row higher than the one before, each by less than 3 %
    {
        if (n < 6)
            return false;
        for (size_t i = n - 5; i < n; ++i)
        {
            const int prev = bars[i - 1].close;
            // From 1000 a close of 1029 passes, while 1030 is a full 3 % and fails.
            if (prev <= 0 || bars[i].close <= prev || (bars[i].close - prev) * 100 >= prev * 3)
                return false;
        }
        return true;
    }
    case 5: // the low of the last 20 days 20 % under the high of the 60 before, 5 % back up
    {
        if (n < 80)
            return false;
        // The high comes from the 60 bars before the last 20; the low comes from those 20, today
        // included.
        int high = 0;
        for (size_t i = n - 80; i < n - 20; ++i)
            high = std::max(high, bars[i].high);
        int low = bars[n - 20].low;
        for (size_t i = n - 20; i < n; ++i)
            low = std::min(low, bars[i].low);
        // With a high of 10000, a low of 8000 just qualifies, and the close must then reach 8400.
        return low > 0 && low * 5 <= high * 4 && bars.back().close * 100 >= low * 105;
    }
    default:
        return false;
    }
}

std::vector<uint32_t> PatternScreeningMatches(const Market& market,
                                              const std::vector<int32_t>& patterns)
{
    std::vector<uint32_t> ids;
    // Without this return, all_of over an empty list would accept every goods.
    if (patterns.empty())
        return ids;
    for (const MarketGoods& g : market.Goods())
    {
        // Mask 0 selects the default markets, as this form carries no mask of its own.
        if (!InScreeningUniverse(g, 0))
            continue;
        const std::vector<DayBar> bars = ScreeningBars(market, g.id);
        if (std::all_of(patterns.begin(), patterns.end(),
                        [&](int32_t p) { return ShowsPattern(bars, p); }))
            ids.push_back(g.id);
    }
    return ids;
}

} // namespace testkit
