// The synthetic market's quote and order queue of a goods, and the program's forms of a quote.
#include "testkit/MarketShared.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testkit
{

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Quote

bool Market::GetQuote(DWORD id, Quote& q) const
{
    // Cleared first, so an unknown id returns false with nothing left from the caller's previous
    // quote.
    q = Quote{};
    const MarketGoods* g = Find(id);
    if (!g)
        return false;
    const History& h = GetHistory(*g);
    DWORD hhmmss = 0;
    // The phase's sign places the clock against the trading date: negative counts as before it,
    // positive as after it, and 0 as during it, where hhmmss applies.
    const int phase = DayPhase(m_date, hhmmss);
    q.id = id;
    q.date = m_date;
    q.time = phase > 0 ? 150000 : phase < 0 ? 0 : hhmmss;

    // Trading phase from the clock.
    const int market = MarketOf(id);
    const std::vector<WORD>& times = MinuteTimes(market);
    // Minute times are hhmm, so * 100 makes them comparable with hhmmss. With an open of 93000,
    // state 1 begins at 91500.
    const DWORD openAt = MinuteStart(times.front()) * 100;
    const DWORD closeAt = static_cast<DWORD>(times.back()) * 100;
    if (phase > 0 || (phase == 0 && hhmmss >= closeAt))
        q.tradeState = 7;
    else if (phase < 0 || hhmmss < openAt - 1500)
        q.tradeState = 0;
    else if (hhmmss < openAt)
        q.tradeState = 1;
    else
        q.tradeState = 2;

    // The previous days.
    const DayRec* today = FindDay(h.days, m_date);
    // Newest first: before[0] is the latest day earlier than m_date. This relies on h.days being
    // in ascending date order.
    std::vector<const DayRec*> before;
    for (auto it = h.days.rbegin(); it != h.days.rend() && before.size() < 21; ++it)
    {
        if (it->date < m_date)
            before.push_back(&*it);
    }
    // A goods with too short a history gets 0 for the closes it does not have.
    auto closeBack = [&](size_t n) { return n < before.size() ? before[n]->close : 0; };
    q.preClose = today ? today->pre : closeBack(0);
    if (g->listDate == m_date && today)
        q.preClose = today->pre;
    // The index is one less than the number of days back, since before[0] is already yesterday's
    // bar: close2 takes index 1 and close20 index 19.
    q.close2 = closeBack(1);
    q.closeWeek = closeBack(4);
    q.close5 = closeBack(4);
    q.close10 = closeBack(9);
    q.close20 = closeBack(19);
    // avgVolume5 gathers up to five days and is divided below, while volume4 stays a plain sum of
    // the newest four.
    for (size_t i = 0; i < before.size() && i < 5; ++i)
    {
        q.avgVolume5 += before[i]->volume;
        if (i < 4)
            q.volume4 += before[i]->volume;
    }
    // Divides by the days actually found, so three earlier days give an average over three; the
    // lower bound of 1 avoids dividing by zero on a first day.
    q.avgVolume5 /= std::max<int64_t>(1, std::min<int64_t>(5, static_cast<int64_t>(before.size())));
    // Needs q.preClose, so it has to follow the reference price chosen above.
    Limits(*g, q.preClose, q.limitUp, q.limitDown);
    if (g->cls == GoodsClass::Future)
    {
        q.preSettle = q.preClose;
        q.preOpenInterest = before.empty() ? 0 : DayOpenInterest(m_seed, *g, before[0]->date);
    }
    // A starting value for the returns below; once there are trades it is replaced by a price from
    // today's minutes.
    q.earlierPrice = q.preClose;
    MainForceBefore(*g, h, q);
    // The fields from earlier days are already filled at this point, so a goods without a bar
    // today still gives a usable quote and true.
    if (!today)
        return true; // suspended: no trading today

    std::shared_ptr<const DayPath> path = GetPath(*g, m_date);
    const Visible v = VisibleAt(m_seed, *g, *path, phase, hhmmss);
    if (!v.any)
        return true;
    // The minutes over as the path holds them, then the one forming made of its ticks so far
    // (what VisibleMinutes gives, without copying the day).
    MinuteRec forming{};
    // v.complete counts the finished minutes, so it is also the index of the one still forming.
    if (!v.forming.empty())
        forming = FormingMinute(*g, path->minutes[v.complete], v.forming);
    const size_t nMinutes = v.complete + (v.forming.empty() ? 0 : 1);
    auto minuteAt = [&](size_t i) -> const MinuteRec&
    { return i < v.complete ? path->minutes[i] : forming; };
    // Seeds the extremes for the case where no minute is finished yet; otherwise the running
    // figures replace them before the forming minute is merged.
    q.open = minuteAt(0).open;
    q.high = q.low = q.open;
    if (v.complete > 0)
    {
        // The running record at an index holds the day's totals up to and including that minute,
        // which spares a loop over the day. With 30 finished minutes, index 29 is read.
        const DayPath::Running& r = path->running[v.complete - 1];
        q.high = r.high;
        q.low = r.low;
        q.volume = r.volume;
        q.amount = r.amount;
        q.innerVolume = r.inner;
        q.openInterest = path->minutes[v.complete - 1].openInterest;
    }
    if (!v.forming.empty())
    {
        // The running totals stop before the forming minute, so its volume and amount are added,
        // while open interest is a level and is replaced.
        q.high = std::max(q.high, forming.high);
        q.low = std::min(q.low, forming.low);
        q.volume += forming.volume;
        q.amount += forming.amount;
        q.innerVolume += forming.inner;
        q.openInterest = forming.openInterest;
    }
    q.last = minuteAt(nMinutes - 1).close;
    if (HasLevel2(*g))
    {
        // Passes the same finished minutes and forming minute as used above, so the flow covers
        // the same stretch as the quote's volume.
        const DayBar flow =
            TodayFlow(*g, *path, v.complete, v.forming.empty() ? nullptr : &forming);
        for (int k = 0; k < 4; ++k)
        {
            q.buyVolume[k] = flow.buyVolume[k];
            q.sellVolume[k] = flow.sellVolume[k];
            q.buyAmount[k] = flow.buyAmount[k];
            q.sellAmount[k] = flow.sellAmount[k];
        }
    }
    // The last tick: of the forming minute, or the last of the minute before.
    TickGen lastTick{};
    // When no minute is forming, the ticks of the last finished minute are generated again and the
    // final one is taken.
    if (!v.forming.empty())
        lastTick = v.forming.back();
    else
        lastTick =
            MakeTicks(m_seed, *g, m_date, v.complete - 1, path->minutes[v.complete - 1]).back();
    // Replaces the clock time set at the top: once something has traded, the quote carries the
    // time of its last tick.
    q.time = lastTick.tick.time;
    q.tradeCount = static_cast<int>(lastTick.tick.dealCount);
    q.curVolume = lastTick.tick.volume;
    q.direction = lastTick.tick.direction;
    // The speed looks five minutes back; in the session's first minutes it counts from the open,
    // as a trader reads it, never from yesterday's close (that would repeat the day's change).
    q.earlierPrice = nMinutes > 5 ? minuteAt(nMinutes - 6).close : q.open;

    // The book: ten levels each side around the last price, within the limits.
    if (IsIndexLike(*g))
        return true;
    // Once the trading date is past, the book stays as it was at 15:00:00.
    const DWORD bookTime = phase == 0 ? hhmmss : 150000;
    const DWORD secs = bookTime / 10000 * 3600 + bookTime / 100 % 100 * 60 + bookTime % 100;
    // The seed changes every three seconds, so quotes asked for in between draw the same volumes:
    // 09:30:00 to 09:30:02 all give 34200 / 3 = 11400, and 09:30:03 gives 11401.
    Rng r(Key(m_seed, kTagBook, id, m_date, secs / 3));
    const int tick = g->tick;
    // A negative direction puts the last price on the bid, any other on the ask. With last 1000
    // and tick 10 the pair is 1000/1010 or 990/1000.
    int bid1 = q.direction < 0 ? q.last : q.last - tick;
    int ask1 = bid1 + tick;
    // At the upper limit there are no sellers: the bid stands at the limit and ask1 = 0 leaves the
    // ask side empty. A limit of 0 means there is none.
    if (q.limitUp > 0 && q.last >= q.limitUp)
    {
        bid1 = q.limitUp;
        ask1 = 0;
    }
    if (q.limitDown > 0 && q.last <= q.limitDown)
    {
        bid1 = 0;
        ask1 = q.limitDown;
    }
    const int64_t scale = std::max<int64_t>(1, h.avgTradeLots * 6);
    double bidMoney = 0;
    double askMoney = 0;
    for (int i = 0; i < 10; ++i)
    {
        // Bids step down from bid1 and stop counting at zero or below the lower limit, so filled
        // levels are always the first ones. With bid1 30 and tick 10 only 30, 20 and 10 appear.
        const int bp = bid1 > 0 ? bid1 - i * tick : 0;
        if (bp > 0 && (q.limitDown == 0 || bp >= q.limitDown))
        {
            q.bidPrice[i] = bp;
            // When the other side is empty, the first level is made 50 times larger, as the queue
            // waiting at a price limit.
            q.bidVolume[i] = r.Range(1, scale) * g->volumeUnit * (i == 0 && ask1 == 0 ? 50 : 1);
            q.totalBidVolume += q.bidVolume[i];
            bidMoney += static_cast<double>(bp) * q.bidVolume[i];
        }
        const int ap = ask1 > 0 ? ask1 + i * tick : 0;
        if (ap > 0 && (q.limitUp == 0 || ap <= q.limitUp))
        {
            q.askPrice[i] = ap;
            q.askVolume[i] = r.Range(1, scale) * g->volumeUnit * (i == 0 && bid1 == 0 ? 50 : 1);
            q.totalAskVolume += q.askVolume[i];
            askMoney += static_cast<double>(ap) * q.askVolume[i];
        }
    }
    // Deeper orders beyond the ten levels weigh on the averages and totals.
    if (q.totalBidVolume > 0)
    {
        // Must come before the total is multiplied: bidMoney covers only the ten levels, so it has
        // to be divided by their volume alone. The factor moves the average away from the last
        // price, as deeper orders would; the ask side mirrors it with 1.015.
        q.avgBidPrice =
            Clamp(RoundToTick(bidMoney / q.totalBidVolume * 0.985, 1), *g, 0, q.limitDown);
        q.totalBidVolume *= r.Range(2, 5);
    }
    if (q.totalAskVolume > 0)
    {
        q.avgAskPrice =
            Clamp(RoundToTick(askMoney / q.totalAskVolume * 1.015, 1), *g, q.limitUp, 0);
        q.totalAskVolume *= r.Range(2, 5);
    }
    // Balance of the two totals in ten-thousandths, from -10000 (only asks) to 10000 (only bids).
    // Totals of 300 and 100 give 200 * 10000 / 400 = 5000.
    const int64_t both = q.totalBidVolume + q.totalAskVolume;
    q.strength =
        both > 0 ? static_cast<int>((q.totalBidVolume - q.totalAskVolume) * 10000 / both) : 0;
    return true;
}

// Breaks the book of GetQuote into single orders, so its prices and volumes are those of the quote
// at the same moment. An unknown id gives an empty queue, and a goods without a book gives one
// without levels.
OrderQueue Market::GetOrderQueue(DWORD id) const
{
    OrderQueue queue;
    Quote q;
    if (!GetQuote(id, q))
        return queue;
    const MarketGoods* g = Find(id);
    queue.time = q.time * 100;
    // Seeded by the last tick's time, so the draws repeat until a later tick. The added 1000000
    // keeps the key apart from the book's own, whose last part stays below 28800.
    Rng r(Key(m_seed, kTagBook, id, q.date, q.time + 1000000));
    auto side = [&](const int* prices, const int64_t* volumes, std::vector<QueueLevel>& levels)
    {
        // Stops at the first empty price, which is enough because GetQuote fills levels from the
        // front without gaps.
        for (int i = 0; i < 10 && prices[i] > 0; ++i)
        {
            QueueLevel level;
            level.price = prices[i];
            const int64_t lots = volumes[i] / g->volumeUnit;
            // No more orders than lots, so that each order can hold at least one, and at most 80.
            const int count = static_cast<int>(r.Range(1, std::min<int64_t>(lots, 80)));
            level.orderCount = count;
            for (int64_t v : Split(lots, count, r))
            {
                // Only the first 50 orders are listed, while orderCount keeps the full number. A
                // level of 80 orders therefore lists volumes that add up to less than the level's.
                if (level.volumes.size() < 50)
                    level.volumes.push_back(static_cast<DWORD>(v * g->volumeUnit));
            }
            levels.push_back(std::move(level));
        }
    };
    // Both sides draw from the same generator, so changing their order would change the queue a
    // seed gives.
    side(q.bidPrice, q.bidVolume, queue.bids);
    side(q.askPrice, q.askVolume, queue.asks);
    return queue;
}

// ---------------------------------------------------------------------------------------------
// The program's forms

void Market::KeepDepthLevels(CDynamicQuote& r, int L)
{
    // Bids are stored backwards, with bid 1 in slot 9, while ask 1 is in slot 0. For L = 5 this
    // clears bid slots 0-4 and ask slots 9-5, which are levels 6 to 10 on both sides. L must not
    // be negative, or the indexes leave the arrays; from 10 up nothing is cleared.
    for (int i = 0; i < 10 - L; ++i)
    {
        r.m_pnBidPrice[i] = 0;
        r.m_pxBidVolume[i] = 0;
        r.m_pnAskPrice[9 - i] = 0;
        r.m_pxAskVolume[9 - i] = 0;
    }
    r.m_cBidLevels = static_cast<BYTE>(std::min<int>(r.m_cBidLevels, L));
    r.m_cAskLevels = static_cast<BYTE>(std::min<int>(r.m_cAskLevels, L));
}

// f divides the prices down to the record's unit, and anything not positive counts as 1. The
// division drops the remainder: 12345 with f = 10 gives 1234.
void Market::ToDynamicQuote(const Quote& q, int f, CDynamicQuote& rec)
{
    rec.Clear();
    if (f <= 0)
        f = 1;
    rec.m_dwTime = q.time;
    rec.m_nOpen = q.open / f;
    rec.m_nHigh = q.high / f;
    rec.m_nLow = q.low / f;
    rec.m_nLast = q.last / f;
    rec.m_xVolume = q.volume;
    rec.m_xAmount = q.amount * GetValueUnit(q.id);
    rec.m_dwTradeCount = static_cast<DWORD>(q.tradeCount);
    rec.m_xOpenInterest = q.openInterest;
    BYTE bids = 0;
    BYTE asks = 0;
    for (int i = 0; i < 10; ++i)
    {
        // Empty levels keep what Clear left in their slots, and only filled ones are counted, so
        // the level counts match the prices stored.
        if (q.bidPrice[i] > 0)
        {
            rec.m_pnBidPrice[9 - i] = q.bidPrice[i] / f;
            rec.m_pxBidVolume[9 - i] = q.bidVolume[i];
            ++bids;
        }
        if (q.askPrice[i] > 0)
        {
            rec.m_pnAskPrice[i] = q.askPrice[i] / f;
            rec.m_pxAskVolume[i] = q.askVolume[i];
            ++asks;
        }
    }
    rec.m_cBidLevels = bids;
    rec.m_cAskLevels = asks;
    rec.m_nAvgBidPrice = q.avgBidPrice;
    rec.m_xTotalBidVolume = q.totalBidVolume;
    rec.m_nAvgAskPrice = q.avgAskPrice;
    rec.m_xTotalAskVolume = q.totalAskVolume;
    rec.m_xInnerVolume = q.innerVolume;
    rec.m_xCurVolume = q.curVolume;
    rec.m_cDirection = q.direction;
    rec.m_nEarlierPrice = q.earlierPrice / f;
    rec.m_nStrength = q.strength;
}

// Writes the same flow twice: the second block takes all four classes as they are, the first takes
// classes 1-3 and derives class 0 from the day's totals.
void Market::ToOrderFlow(const Quote& q, COrderFlowBlock (&blocks)[2])
{
    const int64_t unit = GetValueUnit(q.id);
    COrderFlowBlock& first = blocks[0];
    COrderFlowBlock& second = blocks[1];
    first.Clear();
    second.Clear();
    // Buys and sells each start from the whole volume, since every trade has both sides. With
    // volume 1000 and buy classes 1-3 of 300, 200 and 100, class 0 is left with 400.
    int64_t rest[4] = {q.volume, q.volume, q.amount * unit, q.amount * unit};
    for (int k = 0; k < 4; ++k)
    {
        second.m_pxBuyVolume[k] = q.buyVolume[k];
        second.m_pxSellVolume[k] = q.sellVolume[k];
        second.m_pxBuyAmount[k] = q.buyAmount[k] * unit;
        second.m_pxSellAmount[k] = q.sellAmount[k] * unit;
        if (k == 0)
            continue;
        first.m_pxBuyVolume[k] = q.buyVolume[k];
        first.m_pxSellVolume[k] = q.sellVolume[k];
        first.m_pxBuyAmount[k] = q.buyAmount[k] * unit;
        first.m_pxSellAmount[k] = q.sellAmount[k] * unit;
        // Subtracts the value read back from the record rather than the one in q, so that the
        // remainder agrees with what a reader of the block computes.
        rest[0] -= first.m_pxBuyVolume[k].GetValue();
        rest[1] -= first.m_pxSellVolume[k].GetValue();
        rest[2] -= first.m_pxBuyAmount[k].GetValue();
        rest[3] -= first.m_pxSellAmount[k].GetValue();
    }
    // Class 0 of the first block is what the other classes leave of each side, as the record's
    // reader makes it.
    first.m_pxBuyVolume[0] = rest[0];
    first.m_pxSellVolume[0] = rest[1];
    first.m_pxBuyAmount[0] = rest[2];
    first.m_pxSellAmount[0] = rest[3];
    // Counts are not made: the second block's class 0 takes the day's trades, as the reader
    // gives it the trades the other counts leave.
    second.m_pdwCount2[0] = static_cast<DWORD>(std::max(0, q.tradeCount));
}

// Copies the quote and the goods' fixed data into the program's own form; an id the market does
// not know leaves goods untouched.
void Market::FillGoods(const Quote& q, CGoods& goods) const
{
    const MarketGoods* g = Find(q.id);
    if (!g)
        return;
    goods.m_cMarket = static_cast<signed char>(MarketOf(g->id));
    goods.m_dwCode = GetGoodsCode(g->id);
    // Zeroed first, so a name shorter than the last one leaves no old characters; at most 8 bytes
    // are copied.
    std::memset(goods.m_szName, 0, sizeof(goods.m_szName));
    std::memcpy(goods.m_szName, g->name.data(), std::min<size_t>(g->name.size(), 8));
    goods.Classify();
    goods.m_nIndustry = static_cast<short>(g->industry);
    goods.m_nRegion = static_cast<short>(g->region);
    goods.m_xTotalShares = g->totalShares;
    goods.m_xFloatShares = g->floatShares;
    goods.m_dwTime = q.time;
    goods.m_cTradeState = q.tradeState;
    goods.m_nPreClose = q.preClose;
    // A quote marks a missing upper limit with 0, which would read here as a ceiling of zero, so
    // it is replaced by the constant.
    goods.m_nLimitUp = q.limitUp > 0 ? q.limitUp : GOODS_NO_PRICE_LIMIT;
    goods.m_nLimitDown = q.limitDown;
    goods.m_nPreSettle = q.preSettle;
    goods.m_xPreOpenInterest = q.preOpenInterest;
    goods.m_nClose2 = q.close2;
    goods.m_nCloseWeek = q.closeWeek;
    goods.m_nClose5 = q.close5;
    goods.m_nClose10 = q.close10;
    goods.m_nClose20 = q.close20;
    goods.m_xAvgVolume5 = q.avgVolume5;
    goods.m_xVolume4 = q.volume4;
    goods.m_nOpen = q.open;
    goods.m_nHigh = q.high;
    goods.m_nLow = q.low;
    goods.m_nLast = q.last;
    goods.m_xVolume = q.volume;
    // The same conversion as in ToDynamicQuote and ToOrderFlow, so that amounts agree between the
    // three forms.
    goods.m_xAmount = q.amount * GetValueUnit(q.id);
    goods.m_nTradeCount = q.tradeCount;
    goods.m_xOpenInterest = q.openInterest;
    // Slots: ask 10 .. ask 1, bid 1 .. bid 10.
    for (int i = 0; i < 10; ++i)
    {
        // The best prices meet in the middle: ask 1 in slot 9, bid 1 in slot 10. All 20 slots are
        // written, zeros included, so levels that have gone do not linger.
        goods.m_pnPrice[9 - i] = q.askPrice[i];
        goods.m_pxVolume[9 - i] = q.askVolume[i];
        goods.m_pnPrice[10 + i] = q.bidPrice[i];
        goods.m_pxVolume[10 + i] = q.bidVolume[i];
    }
    goods.m_nAvgBidPrice = q.avgBidPrice;
    goods.m_nAvgAskPrice = q.avgAskPrice;
    goods.m_xTotalBidVolume = q.totalBidVolume;
    goods.m_xTotalAskVolume = q.totalAskVolume;
    goods.m_xInnerVolume = q.innerVolume;
    goods.m_xCurVolume = q.curVolume;
    goods.m_nEarlierPrice = q.earlierPrice;
    goods.m_nStrength = q.strength;
    ToOrderFlow(q, goods.m_queue.m_pFlow);
    goods.m_xMainNet4 = q.mainNet4;
    for (int k = 0; k < 3; ++k)
        goods.m_pcDayCount[k] = static_cast<BYTE>(q.mainDays[k]);
    goods.m_cBuyStreak = static_cast<BYTE>(q.mainStreak);
}

} // namespace testkit
