/*
 * Turns the market's minutes and day bars into the bit-coded bodies of the minute, past-day and
 * bar replies. The constructor registers a handler for each request; it reads ids and dates from
 * the request body, has a reply method build the answer and sends nothing when that comes back
 * empty. Bars are rebuilt on each call, with minutes made up for days that have only a day bar, so
 * these must come out the same every time for a client's cache to match. Minute pushes continue
 * from a count kept per request under a mutex.
 */
#include "testkit/SeriesService.h"

#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/DayEncoder.h"
#include "core/series/DayData.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/series/MinuteRecord.h"
#include "testkit/codec/MinuteEncoder.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "core/goods/TradingMinutes.h"
#include "testkit/ServiceSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testkit
{

namespace
{

// Futures use the trade count field for the open interest, in the raw form of XInt32, and get no
// inner and outer volume. For other goods the outer volume is what the inner volume leaves of the
// total, so the two add up to the minute's volume.
CMinute ToMinute(const MinuteBar& bar, bool futures, int valueUnit)
{
    CMinute m;
    m.m_wTime = bar.time;
    m.m_nPrice = bar.close;
    m.m_nPrice2 = bar.avgPrice;
    m.m_nPrice3 = bar.high;
    m.m_nPrice4 = bar.low;
    m.m_xVolume = bar.volume;
    m.m_xAmount = bar.amount * valueUnit;
    if (futures)
        m.m_dwTradeCount = XInt32(bar.openInterest).GetRawData();
    else
    {
        m.m_dwTradeCount = static_cast<DWORD>(bar.tradeCount);
        m.m_xValueA = bar.innerVolume;
        m.m_xValueB = bar.volume - bar.innerVolume;
    }
    return m;
}

CHisMin ToHisMin(const MinuteBar& bar, int valueUnit)
{
    CHisMin m;
    m.m_wTime = bar.time;
    m.m_nPrice = bar.close;
    m.m_nPrice2 = bar.avgPrice;
    m.m_xVolume = bar.volume;
    m.m_xAmount = bar.amount * valueUnit;
    return m;
}

std::string StreamBytes(const CBitWriter& writer)
{
    const std::vector<BYTE> bytes = writer.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Head prices and minutes of a past day, in the price factor the day can be sent in.
bool PastDay(const Market& market, uint32_t id, uint32_t date, int& f, int* head,
             std::vector<CHisMin>& minutes)
{
    CGoods goods;
    MakeGoods(id, goods);
    f = goods.GetPriceFactor();
    for (const MinuteBar& bar : market.Minutes(id, date))
        minutes.push_back(ToHisMin(bar, goods.GetValueUnit()));
    const std::vector<DayBar> bars = market.DayBars(id, date, date);
    // The head stays at zero when the day has no bar. Zero divides by every factor, so a missing
    // bar does not change the factor.
    head[0] = head[1] = head[2] = 0;
    if (!bars.empty())
    {
        head[0] = bars.back().preClose;
        head[1] = bars.back().open;
        head[2] = bars.back().close;
    }
    // Prices that are not whole record units are sent with factor 1.
    for (int i = 0; i < 3; ++i)
        if (head[i] % f != 0)
            f = 1;
    // One price that does not divide is enough: with factor 10, a close of 12345 leaves 5 and the
    // whole day goes to factor 1. From then on each test passes, since everything divides by 1.
    for (const CHisMin& m : minutes)
        if (m.m_nPrice % f != 0)
            f = 1;
    return true;
}

// Reads a little-endian u16, or 0 when the body ends before its second byte.
uint16_t U16At(const std::string& body, size_t at)
{
    if (body.size() < at + 2)
        return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(body[at]) | static_cast<uint8_t>(body[at + 1])
                                                                      << 8);
}

// The request body of a bar series: goods id, type, period, day count, requested start, then
// the summary of the client's cached bars.
constexpr size_t kBarRequestSize = 27;

// Filled once from the request and once from the server's own bars, then compared field by field.
// The sum is a single byte and wraps at 256.
struct BarSummary
{
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    uint8_t sum = 0;
};

// A market bar in the program's bar units: volumes in hands, the order flow of classes 1 to 3.
CDay ToDay(const DayBar& bar, DWORD key, uint32_t id, bool futures)
{
    const int unit = GetVolumeUnit(id);
    CDay d;
    d.m_dwTime = key;
    d.m_dwOpen = static_cast<DWORD>(bar.open);
    d.m_dwHigh = static_cast<DWORD>(bar.high);
    d.m_dwLow = static_cast<DWORD>(bar.low);
    d.m_dwClose = static_cast<DWORD>(bar.close);
    d.m_dwCount =
        futures ? XInt32(bar.openInterest).GetRawData() : static_cast<DWORD>(bar.tradeCount);
    d.m_xVolume = bar.volume / unit;
    d.m_xAmount = bar.amount;
    d.m_xVolume2 = bar.innerVolume / unit;
    // The market's class 0 is left out, hence k + 1. The twelve slots hold buy volumes in 0 to 2,
    // sell volumes in 3 to 5, buy amounts in 6 to 8 and sell amounts in 9 to 11.
    for (int k = 0; k < 3; ++k)
    {
        d.m_pxFlow[k] = bar.buyVolume[k + 1] / unit;
        d.m_pxFlow[3 + k] = bar.sellVolume[k + 1] / unit;
        d.m_pxFlow[6 + k] = bar.buyAmount[k + 1];
        d.m_pxFlow[9 + k] = bar.sellAmount[k + 1];
    }
    // This looks at the volume after the division: 60 with a unit of 100 becomes 0 and counts as
    // no volume, even though something was traded.
    if (d.m_xVolume.GetValue() <= 0)
    {
        // A bar without volume travels as its close alone.
        d = CDay();
        d.m_dwTime = key;
        d.m_dwOpen = d.m_dwHigh = d.m_dwLow = d.m_dwClose = static_cast<DWORD>(bar.close);
    }
    return d;
}

// A count that may be 0 (the escape of the count code carries it).
bool PutCount(CBitWriter& w, DWORD n)
{
    return n > 0 ? WriteCount(w, n) != FALSE : EncodeValue(w, bitcode::T1, 0);
}

// The minutes of a day as bars of step minutes: each bar holds the minutes whose bar of the
// step ends at the same time, keyed by the day and that end.
void AppendStepBars(std::vector<CDay>& bars, const std::vector<MinuteBar>& minutes, DWORD date,
                    uint32_t goodsId, int step)
{
    const int market = static_cast<int>(goodsId / 1000000);
    const bool futures = market == MARKET_IF;
    DayBar bar;
    DWORD end = 0;
    auto flush = [&]
    {
        // An end of 0 means no bar has been started, so the first minute does not push an empty
        // one. The key takes the last six digits of the date together with the bar's end.
        if (end != 0)
            bars.push_back(ToDay(bar, MakeMinuteKey(date % 1000000, end), goodsId, futures));
    };
    for (const MinuteBar& m : minutes)
    {
        const DWORD e = AlignToBarEnd(market, m.time, step);
        // A new end closes the bar before it. Minutes must therefore come in time order, or one
        // step would be split into several bars with the same key.
        if (e != end)
        {
            flush();
            end = e;
            bar = DayBar();
            bar.open = m.open;
            bar.high = m.high;
            bar.low = m.low;
        }
        // Volumes, amounts and trades add up over the bar, while the close and the open interest
        // are levels, of which the last minute's counts.
        bar.high = std::max(bar.high, m.high);
        bar.low = std::min(bar.low, m.low);
        bar.close = m.close;
        bar.volume += m.volume;
        bar.amount += m.amount;
        bar.tradeCount += m.tradeCount;
        bar.innerVolume += m.innerVolume;
        bar.openInterest = m.openInterest;
    }
    // No later minute closes the last bar, so it is pushed here; without minutes nothing is
    // pushed.
    flush();
}

// A small generator of its own, so that a day's made-up minutes depend on the goods and the
// day alone.
class SeriesDayRandom
{
public:
    explicit SeriesDayRandom(uint64_t seed) : m_state(seed) {}
    // Adds a constant to the state and mixes the sum with shifts and multiplications. Unsigned
    // arithmetic wraps in a defined way, so equal seeds give equal sequences on every platform.
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t m_state;
};

// Shares a total out by weights: the parts add up to the total exactly, each is a whole number
// of lots but the last, which takes what is left.
std::vector<int64_t> ShareOut(int64_t total, const std::vector<double>& weights, int64_t lot)
{
    // For example, a total of 1000 over three equal weights in lots of 100: each exact share is
    // 333.3, so the first two parts get 300 and the last gets 400. A total of zero or less gives
    // zeros throughout.
    std::vector<int64_t> parts(weights.size(), 0);
    if (parts.empty() || total <= 0)
        return parts;
    double sum = 0;
    for (double w : weights)
        sum += w;
    int64_t given = 0;
    // When the weights add up to 0 the loop is skipped, which avoids dividing by 0, and the last
    // part gets the whole total.
    for (size_t i = 0; i + 1 < parts.size() && sum > 0; ++i)
    {
        const double exact = static_cast<double>(total) * (weights[i] / sum);
        int64_t part = static_cast<int64_t>(exact / static_cast<double>(lot)) * lot;
        // Keeps the parts given so far from exceeding the total through rounding, so the last part
        // cannot become negative.
        part = std::clamp<int64_t>(part, 0, total - given);
        parts[i] = part;
        given += part;
    }
    parts.back() = total - given;
    return parts;
}

// The minutes of a day that has only its day bar: a path of whole price steps from the open to
// the close that stays within the day's low and high and reaches both, the volume heavier at the
// open and the close, the amount at the minutes' prices; volume, amount and trades add up to the
// day's.
std::vector<MinuteBar> MakeUpMinutes(const DayBar& day, uint32_t goodsId, int tick, uint64_t seed)
{
    const int market = static_cast<int>(goodsId / 1000000);
    const std::vector<WORD>& times = Market::MinuteTimes(market);
    const size_t n = times.size();
    std::vector<MinuteBar> minutes(n);
    if (n == 0)
        return minutes;
    // The goods id goes into the upper half of the seed and the date into the lower. The minutes
    // are made up again for each bar request, and the byte sum of a client's cached bars matches
    // only if they come out the same.
    SeriesDayRandom random(seed ^ (static_cast<uint64_t>(goodsId) << 32) ^ day.date);
    // Widens the range to hold the open and the close, in case the day bar's own low and high do
    // not. The clamps below need low <= high.
    const int low = std::min({day.low, day.open, day.close});
    const int high = std::max({day.high, day.open, day.close});

    // A bridge from 0 to 0, laid over the straight line from the open to the close; its rises
    // and its dips are each scaled as far as the day's range lets them go, so that the path
    // comes to the day's high and to its low.
    std::vector<double> walk(n + 1, 0.0);
    for (size_t k = 1; k <= n; ++k)
        walk[k] = walk[k - 1] + (random.Unit() - 0.5);
    std::vector<double> line(n + 1), bridge(n + 1);
    for (size_t k = 0; k <= n; ++k)
    {
        // Taking away the walk's final value in proportion to t brings the path back to 0 at the
        // end. For n = 2 and a walk of 0, 0.3, 0.2, the middle becomes 0.3 - 0.5 * 0.2 = 0.2 and
        // the end 0.
        const double t = static_cast<double>(k) / static_cast<double>(n);
        line[k] = day.open + (day.close - day.open) * t;
        bridge[k] = walk[k] - t * walk[n];
    }
    // The tightest point sets each factor. If one rise of 2 has 30 of room and another of 1 has
    // 20, they allow 15 and 20; 15 is kept, so the first touches the high and the second stays
    // below it. Points very close to 0 are passed over, as dividing by them would give huge
    // factors.
    double up = 1e300, down = 1e300;
    for (size_t k = 1; k < n; ++k)
    {
        if (bridge[k] > 1e-12)
            up = std::min(up, (high - line[k]) / bridge[k]);
        else if (bridge[k] < -1e-12)
            down = std::min(down, (line[k] - low) / -bridge[k]);
    }
    // Still at the starting value means that no point rose, or below that none dipped. Such a
    // factor becomes 0, so that the huge number is not multiplied with a tiny remainder of the
    // bridge.
    if (up > 1e299)
        up = 0;
    if (down > 1e299)
        down = 0;
    // The tick is a divisor below, so it must not be 0.
    tick = std::max(tick, 1);
    std::vector<int> price(n + 1);
    for (size_t k = 0; k <= n; ++k)
    {
        const double p = line[k] + (bridge[k] > 0 ? up : down) * bridge[k];
        // Rounds to the nearest whole step: with a tick of 10, 1234 becomes 1230. The clamp comes
        // last because rounding can step over the day's low or high.
        price[k] = std::clamp(static_cast<int>(std::lround(p / tick)) * tick, low, high);
    }
    // The open and close need not be multiples of the tick, so rounding may have moved them; they
    // are put back exactly.
    price[0] = day.open;
    price[n] = day.close;

    // Wicks of up to a fortieth of the day's range, in whole steps.
    const int wick = std::max(1, (high - low) / 40 / tick + 1);
    size_t atHigh = 0, atLow = 0;
    for (size_t k = 0; k < n; ++k)
    {
        MinuteBar& m = minutes[k];
        m.time = times[k];
        // Each minute opens at the close of the one before, which is why n minutes need n + 1
        // prices.
        m.open = price[k];
        m.close = price[k + 1];
        // The remainder gives 0 to wick - 1 steps. For a range of 400 and a tick of 10, wick is
        // 400 / 40 / 10 + 1 = 2, so a minute reaches at most one step beyond its open and close.
        // Each minute draws for its high first and then for its low; changing the number or order
        // of draws changes all later minutes.
        m.high = std::min(high,
                          std::max(m.open, m.close) +
                              tick * static_cast<int>(random.Next() % static_cast<uint64_t>(wick)));
        m.low =
            std::max(low, std::min(m.open, m.close) -
                              tick * static_cast<int>(random.Next() % static_cast<uint64_t>(wick)));
        m.openInterest = day.openInterest;
        // The strict comparison keeps the first of several equally high minutes.
        if (m.high > minutes[atHigh].high)
            atHigh = k;
        if (m.low < minutes[atLow].low)
            atLow = k;
    }
    // The day's extremes are reached where the path came nearest to them (a price step off
    // when rounding kept the path from them).
    minutes[atHigh].high = high;
    minutes[atLow].low = low;

    std::vector<double> weights(n);
    std::vector<double> turnover(n);
    for (size_t k = 0; k < n; ++k)
    {
        // x runs from -1 at the open to nearly 1 at the close, so the first factor is 2.5 at the
        // edges and 1 in the middle. The random factor then varies each minute between half and
        // one and a half times that.
        const double x = 2.0 * static_cast<double>(k) / static_cast<double>(n) - 1.0;
        weights[k] = (1.0 + 1.5 * x * x) * (0.5 + random.Unit());
    }
    const int64_t unit = std::max(1, GetVolumeUnit(goodsId));
    // Sharing in whole volume units means that the later division into hands loses nothing, except
    // perhaps in the last minute.
    const std::vector<int64_t> volumes = ShareOut(day.volume, weights, unit);
    // The sum of open and close is twice their mean, but only the ratios count in ShareOut, so it
    // need not be halved.
    for (size_t k = 0; k < n; ++k)
        turnover[k] = static_cast<double>(volumes[k]) *
                      (static_cast<double>(minutes[k].open) + minutes[k].close);
    const std::vector<int64_t> amounts = ShareOut(day.amount, turnover, 1);
    const std::vector<int64_t> trades = ShareOut(day.tradeCount, weights, 1);
    const std::vector<int64_t> inner = ShareOut(day.innerVolume, weights, 1);
    for (size_t k = 0; k < n; ++k)
    {
        minutes[k].volume = volumes[k];
        minutes[k].amount = amounts[k];
        minutes[k].tradeCount = static_cast<int>(trades[k]);
        // The inner volume is shared in single units while the volume is cut to whole lots, so it
        // can come out larger: 150 against 100, say. The cap keeps the outer volume from going
        // negative, and the inner volumes may then add up to less than the day's.
        minutes[k].innerVolume = std::min(inner[k], volumes[k]);
    }
    return minutes;
}

} // namespace

// The handlers hold this object's address, so it must stay alive as long as the server can call
// them.
SeriesService::SeriesService(QuoteServer& server, const Market& market)
    : m_server(server), m_market(market)
{
    m_server.Handle(kMinutePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        size_t count = 0;
                        const std::string body =
                            MinuteReply(U32At(request.body, 0), 0, true, &count);
                        // A request whose minutes cannot be encoded is neither kept nor answered.
                        if (body.empty())
                            return;
                        {
                            std::lock_guard<std::mutex> lock(m_lock);
                            // Remembers how many minutes the client has, as the starting point for
                            // the next push.
                            m_sent[KeyOf(session, request)] = count;
                        }
                        session.Subscribe(request);
                        session.Reply(request, body);
                    });
    m_server.Handle(kHisMinutePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const std::string body =
                            HisMinuteReply(U32At(request.body, 0), U32At(request.body, 4));
                        if (!body.empty())
                            session.Reply(request, body);
                    });
    m_server.Handle(kMultiHisMinutePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const uint32_t id = U32At(request.body, 0);
                        const size_t wanted =
                            request.body.size() > 4 ? static_cast<uint8_t>(request.body[4]) : 0;
                        const std::vector<DWORD> days = PastDays();
                        session.Subscribe(request);
                        // Sends one reply per day until the days run out or the client has what it
                        // asked for. Only the first carries the total, and a day that cannot be
                        // encoded is skipped.
                        for (size_t i = 0; i < days.size() && i < wanted; ++i)
                        {
                            const std::string body = MultiHisDayReply(id, days[i], i == 0);
                            if (!body.empty())
                                session.Reply(request, body);
                        }
                    });
    m_server.Handle(kBarPacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const std::string body = BarReply(request.body, true);
                        if (body.empty())
                            return;
                        session.Subscribe(request);
                        session.Reply(request, body);
                    });
}

// Builds the bars oldest first: the made-up days, then the days with real minutes. A kind other
// than day, five-minute or thirty-minute is treated as one-minute.
std::vector<CDay> SeriesService::Bars(uint32_t goodsId, int kind) const
{
    const int market = static_cast<int>(goodsId / 1000000);
    const bool futures = market == MARKET_IF;
    std::vector<CDay> bars;
    if (kind == BAR_KIND_DAY)
    {
        for (const DayBar& bar : m_market.DayBars(goodsId))
            bars.push_back(ToDay(bar, bar.date, goodsId, futures));
        return bars;
    }
    const int step = kind == BAR_KIND_MIN5 ? 5 : (kind == BAR_KIND_MIN30 ? 30 : 1);
    const std::vector<DWORD> minuteDays = m_market.MinuteDays();
    // As many days as the program's bar file of the kind keeps: the days before the minute
    // days have only their day bars, and their minutes are made up from them.
    std::vector<DWORD> ends;
    // Counts the bars of a full day by their distinct ends. Only neighbours are compared, which is
    // enough because equal ends follow one another in the day's times.
    for (WORD t : Market::MinuteTimes(market))
        if (const DWORD e = AlignToBarEnd(market, t, step); ends.empty() || ends.back() != e)
            ends.push_back(e);
    // For example, a depth of 480 bars at 48 bars a day gives 10 days; a part of a day is dropped.
    // A market without minute times gives 0 rather than a division by zero.
    const size_t nDays = ends.empty() ? 0 : GetBarFileDepth(kind, market) / ends.size();
    if (nDays > minuteDays.size() && !minuteDays.empty())
    {
        const MarketGoods* pGoods = m_market.Find(goodsId);
        std::vector<DayBar> before;
        for (const DayBar& day : m_market.DayBars(goodsId))
            if (day.date < minuteDays.front())
                before.push_back(day);
        // Takes the newest of the earlier days, and no more than there are, so the start of the
        // loop below stays within the list.
        const size_t nBefore = std::min(before.size(), nDays - minuteDays.size());
        for (auto it = before.end() - static_cast<std::ptrdiff_t>(nBefore); it != before.end();
             ++it)
            AppendStepBars(bars,
                           MakeUpMinutes(*it, goodsId, pGoods ? pGoods->tick : 1, m_market.Seed()),
                           it->date, goodsId, step);
    }
    for (DWORD date : minuteDays)
        AppendStepBars(bars, m_market.Minutes(goodsId, date), date, goodsId, step);
    return bars;
}

std::string SeriesService::BarReply(const std::string& request, bool withHead) const
{
    // The fields read below end with the sum at offset 26, so 27 bytes are needed. The six bytes
    // from offset 8 to 13, the requested start, are not used.
    if (request.size() < kBarRequestSize)
        return {};
    const uint32_t id = U32At(request, 0);
    const short type = static_cast<short>(U16At(request, 4));
    const short period = static_cast<short>(U16At(request, 6));
    BarSummary client;
    client.count = U32At(request, 14);
    client.first = U32At(request, 18);
    client.last = U32At(request, 22);
    client.sum = static_cast<uint8_t>(request[26]);
    const int kind = GetBarKind(type, period);
    const std::vector<CDay> bars = Bars(id, kind);
    const DWORD date = m_market.TradingDate();
    // For minute bars this is the trading date at time 0, so each bar of that day has a key at or
    // after it.
    const MINUTEKEY today = kind == BAR_KIND_DAY ? date : MakeMinuteKey(date % 1000000, 0);

    // What the client holds agrees with the server's bars from its first to its last key.
    BarSummary server;
    // Bars of the trading date are left out of the comparison. A client whose last key lies in
    // that day therefore never matches and gets everything.
    for (const CDay& d : bars)
        if (d.m_dwTime >= client.first && d.m_dwTime <= client.last && d.m_dwTime < today)
        {
            if (server.count++ == 0)
                server.first = d.m_dwTime;
            server.last = d.m_dwTime;
            // The cast wraps the sum to a byte, as in the client's summary: 250 plus 10 gives 4.
            server.sum = static_cast<uint8_t>(server.sum + CheckDayRecordSum(d));
        }
    // A client without bars does not count as cached, even though the server's count may be 0 as
    // well.
    const bool cached = client.count > 0 && server.count == client.count &&
                        server.first == client.first && server.last == client.last &&
                        server.sum == client.sum;
    std::vector<CDay> sent;
    // With a head, a matching client gets the bars after its last key and any other client gets
    // all of them. Without one, as in a push, only the trading date's bars go out, whatever the
    // client holds.
    for (const CDay& d : bars)
        if (withHead ? (!cached || d.m_dwTime > client.last) : d.m_dwTime >= today)
            sent.push_back(d);

    CGoods goods;
    MakeGoods(id, goods);
    CBitWriter writer;
    writer.WriteBits(withHead ? 1 : 0, 1);
    if (withHead)
    {
        writer.WriteBits(0, 1);
        // This is the number of all the server's bars, not of those that follow in this reply.
        if (!PutCount(writer, static_cast<DWORD>(bars.size())))
            return {};
        // A client whose cache disagrees drops all it holds and gets everything.
        writer.WriteBits(cached ? client.first : 0xFFFFFFFFu, 32);
        writer.WriteBits(1, 1);
        if (!WriteCount(writer, 1))
            return {};
    }
    if (!EncodeBars(writer, goods, sent, kind, FALSE))
        return {};
    return StreamBytes(writer);
}

// Bodies are built from each kept request's own bytes, so every client gets the goods and period
// it asked for.
int SeriesService::PushBars()
{
    return m_server.Push(kBarPacket, [this](const QuotePacket& request)
                         { return BarReply(request.body, false); });
}

// The reversal comes before the cut, so that a limit drops the oldest days and not the newest.
std::vector<DWORD> SeriesService::PastDays() const
{
    std::vector<DWORD> days;
    for (DWORD d : m_market.MinuteDays())
        if (d != m_market.TradingDate())
            days.push_back(d);
    std::reverse(days.begin(), days.end());
    // The limit may be changed from another thread, so it is read once and the test and the cut
    // see the same value.
    const size_t nLimit = m_nPastDayLimit;
    if (nLimit > 0 && days.size() > nLimit)
        days.resize(nLimit);
    return days;
}

std::string SeriesService::MinuteReply(uint32_t goodsId, size_t nFrom, bool bReplace,
                                       size_t* pnCount) const
{
    CGoods goods;
    MakeGoods(goodsId, goods);
    const bool futures = goods.m_cMarket == MARKET_IF;
    const std::vector<MinuteBar> bars = m_market.Minutes(goodsId, m_market.TradingDate());
    std::vector<CMinute> minutes;
    // A start beyond the last minute is brought back to the end and gives a reply without minutes.
    for (size_t i = std::min(nFrom, bars.size()); i < bars.size(); ++i)
        minutes.push_back(ToMinute(bars[i], futures, goods.GetValueUnit()));
    CMinuteForm form;
    form.bReplace = bReplace;
    form.bExtra = TRUE;
    CBitWriter writer;
    if (!EncodeMinutes(writer, goods, minutes, form))
        return {};
    // Reports all minutes of the day so far, not only those in this body, so that it can serve as
    // the next starting point. It is left untouched when the encoding fails.
    if (pnCount)
        *pnCount = bars.size();
    return BodyWriter()
        .I32(static_cast<int32_t>(goodsId))
        .I32(static_cast<int32_t>(m_market.TradingDate()))
        .Bytes(StreamBytes(writer))
        .Data();
}

std::string SeriesService::HisMinuteReply(uint32_t goodsId, uint32_t date) const
{
    int f = 1;
    int head[3];
    std::vector<CHisMin> minutes;
    PastDay(m_market, goodsId, date, f, head, minutes);
    CBitWriter writer;
    if (!EncodeHisMinutes(writer, f, head, minutes))
        return {};
    return BodyWriter()
        .I32(static_cast<int32_t>(goodsId))
        .I32(static_cast<int32_t>(date))
        .Bytes(StreamBytes(writer))
        .Data();
}

std::string SeriesService::MultiHisDayReply(uint32_t goodsId, uint32_t date, bool withTotal) const
{
    int f = 1;
    int head[3];
    std::vector<CHisMin> minutes;
    PastDay(m_market, goodsId, date, f, head, minutes);
    CBitWriter writer;
    writer.WriteBits(withTotal ? 1 : 0, 1);
    // The count code has no plain form for 0, so a market without past days reports 1.
    if (withTotal &&
        !WriteCount(writer, static_cast<DWORD>(std::max<size_t>(PastDays().size(), 1))))
        return {};
    writer.WriteBits(1, 1);
    if (!EncodeMultiHisDay(writer, date, f, head, minutes))
        return {};
    return BodyWriter().I32(static_cast<int32_t>(goodsId)).Bytes(StreamBytes(writer)).Data();
}

int SeriesService::PushMinutes()
{
    return m_server.PushEach(kMinutePacket,
                             [this](QuoteSession& session, const QuotePacket& request)
                             {
                                 size_t from = 0;
                                 {
                                     std::lock_guard<std::mutex> lock(m_lock);
                                     auto it = m_sent.find(KeyOf(session, request));
                                     // The last minute sent may still have been forming, so it
                                     // goes out again: after 30 minutes the push starts at index
                                     // 29. A request without an entry starts at 0.
                                     if (it != m_sent.end() && it->second > 0)
                                         from = it->second - 1;
                                 }
                                 // The lock is not held while the reply is built. The count stays
                                 // 0 if the encoding fails, and the next push then starts from the
                                 // first minute.
                                 size_t count = 0;
                                 const std::string body =
                                     MinuteReply(U32At(request.body, 0), from, false, &count);
                                 std::lock_guard<std::mutex> lock(m_lock);
                                 m_sent[KeyOf(session, request)] = count;
                                 return body;
                             });
}

} // namespace testkit
