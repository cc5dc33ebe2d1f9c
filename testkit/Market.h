#pragma once
// Market: the test kit's synthetic market. Built from a seed and a trading date, it holds goods
// of every kind the terminal classifies (Shanghai and Shenzhen A and B shares, funds, bonds,
// indexes, concept, industry and region blocks, index futures, Hong Kong shares and indexes)
// and makes up their data on demand: years of day bars, the minutes, ticks, level-2 trades and
// orders of the last days, the quote with its order book and order queue, dividends and splits,
// fundamentals. The small market (a few hundred goods) serves the unit tests; the full one has
// the size and the code ranges of the real exchanges.
//
// Everything is a pure function of (seed, size, trading date, goods, time): the same seed gives
// the same data whatever the order of the calls, and data are generated per goods when first
// asked (only the day history and today's minutes of a goods are kept).
//
// The time of day comes from pelvar::Clock() (China time, UTC+8): while the clock stands on
// the trading date, today's minutes, ticks and the quote show what has traded so far; on a
// later date the day is over, on an earlier one it has not begun. Tests drive it with
// pelvar::ManualClock, the programs with a MarketClock (testkit/MarketClock.h).
//
// Prices are integers in the program's stored units (x 1000; index futures x 10), on the
// goods' price tick and, where the goods has a limit, within the limits of the day. Volumes
// are in shares (contracts for futures; hands for indexes, whose volume unit is 1), amounts in
// yuan; the program's forms of a quote and of minutes carry amounts in the goods' value unit
// (thousandths of a yuan but for index futures), its bars in yuan. An index with a sample and
// a block is made of its members: its volume, amount, inner volume and trades are their sums
// minute by minute, its price moves with their float-weighted price. The class is thread-safe.
#include "core/goods/DynamicQuote.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsJBM.h"
#include "platform/win/base/WinDef.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CGoods;

namespace testkit
{

namespace detail
{
struct DayRec;
struct MinuteRec;
} // namespace detail

// What a goods is, as the market made it (the program classifies by its own rules; the tests
// check that the two agree).
enum class GoodsClass
{
    AShare,
    BShare,
    Fund,
    Bond,
    Index,
    Block,
    Future,
    HongKong,
    HongKongIndex,
};

// How big a market is: the small one of the unit tests or the full size of the exchanges.
enum class MarketSize
{
    Small,
    Full,
};

struct MarketGoods
{
    DWORD id = 0;
    std::string name; // GBK, at most 8 bytes
    GoodsClass cls = GoodsClass::AShare;
    BYTE kind = 0;               // the program's kind byte
    DWORD category = 0;          // the program's category mask
    double limitRatio = 0;       // daily price limit; 0 = none
    int tick = 10;               // price step in stored units
    int volumeUnit = 100;        // shares in a hand
    bool st = false;             // special treatment ("ST", "*ST")
    bool suspended = false;      // does not trade today (nor the last few days)
    DWORD listDate = 0;          // first trading day
    int industry = 0;            // n of industry block 2000 + n
    int region = 0;              // n of region block 3000 + n
    std::vector<DWORD> concepts; // concept block codes 1xxx
    int64_t totalShares = 0;
    int64_t floatShares = 0;
};

// One day bar. The bar of the trading date holds what traded up to the clock.
// A price kept in thousandths, as the trade and plan records write it ("12.340").
inline std::string StoredPriceText(int stored)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", stored / 1000.0);
    return text;
}

struct DayBar
{
    DWORD date = 0;   // yyyymmdd
    int preClose = 0; // reference of the day's change and limits (ex-rights on an ex-date)
    int open = 0;
    int high = 0;
    int low = 0;
    int close = 0;
    int64_t volume = 0;
    int64_t amount = 0;
    int tradeCount = 0;
    int64_t innerVolume = 0;  // volume traded at the bid
    int64_t openInterest = 0; // futures
    // Order flow by order class 0 (small) to 3 (extra large).
    int64_t buyVolume[4] = {};
    int64_t sellVolume[4] = {};
    int64_t buyAmount[4] = {};
    int64_t sellAmount[4] = {};
};

// One minute; time is the minute's end (0931 for 09:30:00-09:30:59).
struct MinuteBar
{
    WORD time = 0; // HHMM
    int open = 0;
    int high = 0;
    int low = 0;
    int close = 0;
    int avgPrice = 0; // amount / volume since the open, stored units
    int64_t volume = 0;
    int64_t amount = 0;
    int tradeCount = 0;
    int64_t innerVolume = 0;
    int64_t openInterest = 0; // futures
};

// One tick (a snapshot of trading within a few seconds).
struct Tick
{
    DWORD time = 0; // HHMMSS
    int price = 0;
    int64_t volume = 0;
    DWORD dealCount = 0;       // trades of the day so far, this tick included
    signed char direction = 0; // 1 buyer started, -1 seller started
    int64_t openInterest = 0;  // futures
};

struct L2Trade
{
    DWORD time = 0; // HHMMSS
    int price = 0;
    DWORD volume = 0;
    DWORD tradeNo = 0; // counts from 1 each day
    WORD place = 1;    // 1 for the first trade of its second
    signed char direction = 0;
};

struct L2Order
{
    DWORD time = 0;
    WORD place = 1;
    int price = 0; // 0 for kinds other than 0 and 1
    DWORD volume = 0;
    BYTE kind = 0; // 0 buy, 1 sell, 2 cancel
};

// One price level of the order queue.
struct QueueLevel
{
    int price = 0;
    int orderCount = 0;
    std::vector<DWORD> volumes; // listed orders (at most 50)
};

struct OrderQueue
{
    DWORD time = 0;               // hhmmss * 100 + hundredths
    std::vector<QueueLevel> bids; // best first
    std::vector<QueueLevel> asks; // best first
};

// The quote of a goods at the clock, in the field names of CGoods.
struct Quote
{
    DWORD id = 0;
    DWORD date = 0;
    DWORD time = 0; // HHMMSS of the last trade (the clock before the first)
    signed char tradeState = 0;
    int preClose = 0;
    int open = 0, high = 0, low = 0, last = 0;
    int limitUp = 0, limitDown = 0; // 0 when the goods has no limit
    int preSettle = 0;              // futures
    int64_t volume = 0;
    int64_t amount = 0;
    int tradeCount = 0;
    int64_t openInterest = 0;
    int64_t preOpenInterest = 0;
    // The book, best level first; empty levels are 0.
    int bidPrice[10] = {}, askPrice[10] = {};
    int64_t bidVolume[10] = {}, askVolume[10] = {};
    int avgBidPrice = 0, avgAskPrice = 0;
    int64_t totalBidVolume = 0, totalAskVolume = 0;
    int64_t innerVolume = 0;
    int64_t curVolume = 0;
    signed char direction = 0;
    // Five minutes back; the open in the session's first minutes, the previous close before it.
    int earlierPrice = 0;
    int strength = 0;
    // References of the period changes: closes 1 (two days back), 4, 9 and 19 bars before
    // the previous one, the previous five days' average volume and four days' volume.
    int close2 = 0, close5 = 0, close10 = 0, close20 = 0, closeWeek = 0;
    int64_t avgVolume5 = 0, volume4 = 0;
    // Today's order flow so far, as the day bar's (shares and yuan by order class 0 small to 3
    // extra large, the buyers' and the sellers' side of each trade); 0 for goods without one
    // (indexes, boards, futures, Hong Kong).
    int64_t buyVolume[4] = {}, sellVolume[4] = {}, buyAmount[4] = {}, sellAmount[4] = {};
    // The main force (classes 2 and 3) on the days before: its net buying over the four trading
    // days before (yuan), the days it bought net among the 4, 9 and 19 trading days before, and
    // the days on end up to the previous one that it did.
    int64_t mainNet4 = 0;
    int mainDays[3] = {};
    int mainStreak = 0;
};

class Market
{
public:
    // A weekend date is taken back to its Friday.
    Market(uint64_t seed, DWORD tradingDate, MarketSize size = MarketSize::Small);
    ~Market();
    Market(const Market&) = delete;
    Market& operator=(const Market&) = delete;

    uint64_t Seed() const { return m_seed; }
    MarketSize Size() const { return m_size; }
    DWORD TradingDate() const { return m_date; }

    // Every goods, ascending id.
    const std::vector<MarketGoods>& Goods() const { return m_goods; }
    const MarketGoods* Find(DWORD id) const;

    // The trading days (weekdays) from first to last, both included.
    static std::vector<DWORD> TradingDays(DWORD first, DWORD last);
    // The trading dates whose minutes, ticks and level-2 data exist: the last few, oldest
    // first, the trading date last.
    std::vector<DWORD> MinuteDays() const;
    // The minute times (ends, HHMM) of a market's trading day.
    static const std::vector<WORD>& MinuteTimes(int market);
    // The clock as the market sees it: date and HHMMSS in China time.
    static void ClockNow(DWORD& date, DWORD& hhmmss);
    // Milliseconds since 1970 of a China-time date and HHMMSS (for tests' clocks).
    static int64_t UnixMsAt(DWORD date, DWORD hhmmss);

    // Day bars from first to last date (0: no bound), unadjusted. Today's bar is there once
    // something has traded. Empty for unknown goods.
    std::vector<DayBar> DayBars(DWORD id, DWORD first = 0, DWORD last = 0) const;
    // The minutes of a day of MinuteDays(); today's up to the clock (the forming minute
    // included). Empty for another day, a suspended goods or one that does not trade.
    std::vector<MinuteBar> Minutes(DWORD id, DWORD date) const;
    std::vector<Tick> Ticks(DWORD id, DWORD date) const;
    std::vector<L2Trade> Trades(DWORD id, DWORD date) const;
    std::vector<L2Order> Orders(DWORD id, DWORD date) const;

    // The quote at the clock; false for an unknown goods.
    bool GetQuote(DWORD id, Quote& quote) const;
    // The order queue at the clock (empty sides for goods without a book).
    OrderQueue GetOrderQueue(DWORD id) const;

    // Dividends and splits up to the trading date, ascending date.
    std::vector<CFHSP> Dividends(DWORD id) const;
    // Fundamentals of A and B shares; false (and a zeroed record) for other goods.
    bool Fundamentals(DWORD id, CGoodsJBM& jbm) const;

    // Block index goods (market 2), and the members of a block by its code or goods id.
    std::vector<DWORD> Blocks() const;
    std::vector<DWORD> BlockMembers(DWORD block) const;
    // The members (ascending id) of a goods made of others: an index's sample, a block's
    // shares; empty for any other goods.
    const std::vector<DWORD>& Members(DWORD id) const;
    // The blocks (codes) a goods belongs to.
    std::vector<DWORD> BlocksOf(DWORD id) const;

    // The quote in the forms the program keeps: a dynamic quote record (prices in record
    // units of the price factor; no order flow, which only some forms carry) and the quote
    // fields of a goods record (the order flow with them).
    static void ToDynamicQuote(const Quote& quote, int priceFactor, CDynamicQuote& record);
    // The quote's order flow as a record carries it, amounts in the goods' value unit: the
    // first block's classes 1 to 3 are the day bar's and class 0 the rest of the volume and the
    // amount on each side; the second block is the day bar's split, its buy and sell sides
    // adding up to the volume and the amount.
    static void ToOrderFlow(const Quote& quote, COrderFlowBlock (&blocks)[2]);
    // The depth of a record cut to the nearest nLevels levels a side, as a market with fewer
    // levels carries it: the farther levels cleared and the level counts capped.
    static void KeepDepthLevels(CDynamicQuote& record, int nLevels);
    // Name, classification, shares, block numbers and the quote fields.
    void FillGoods(const Quote& quote, CGoods& goods) const;

    struct History;
    struct DayPath;

private:
    void BuildUniverse();
    void BuildMembers();
    bool IsComposite(const MarketGoods& goods) const;
    // The history and day paths of a goods made of its members.
    std::unique_ptr<History> MakeCompositeHistory(const MarketGoods& goods) const;
    std::shared_ptr<const DayPath> MakeCompositePath(const MarketGoods& goods, DWORD date) const;
    const History& GetHistory(const MarketGoods& goods) const;
    std::shared_ptr<const DayPath> GetPath(const MarketGoods& goods, DWORD date) const;
    std::shared_ptr<const DayPath> MakePath(const MarketGoods& goods, DWORD date) const;
    // The day bar of a minute day, made of its minutes up to the clock (volume 0: nothing yet).
    DayBar MinuteDayBar(const MarketGoods& goods, DWORD date) const;
    // The bar of a day before the trading date (a past minute day's made of its minutes once).
    DayBar PastDayBar(const MarketGoods& goods, const detail::DayRec& day,
                      const std::vector<DWORD>& minuteDays) const;
    // The order flow of today's first n minutes (kept and added to as the clock moves on) and
    // of the minute forming, if any.
    DayBar TodayFlow(const MarketGoods& goods, const DayPath& path, size_t n,
                     const detail::MinuteRec* pForming) const;
    // The quote's main force of the days before the trading date, made once a goods.
    void MainForceBefore(const MarketGoods& goods, const History& history, Quote& quote) const;
    // How much of the day has passed: -1 not begun, 1 over, 0 running (at hhmmss).
    int DayPhase(DWORD date, DWORD& hhmmss) const;

    uint64_t m_seed;
    DWORD m_date;
    MarketSize m_size;
    std::vector<MarketGoods> m_goods;
    std::map<DWORD, std::vector<DWORD>> m_members; // composite goods id -> members
    mutable std::mutex m_lock;
    mutable std::map<DWORD, std::unique_ptr<History>> m_history;
    mutable std::map<DWORD, std::shared_ptr<const DayPath>> m_today;
    mutable std::map<uint64_t, DayBar> m_pastBars; // (id << 32) | date of the past minute days
    // The past minute days of the composite goods, made of many members' days: kept.
    mutable std::map<uint64_t, std::shared_ptr<const DayPath>> m_pastComposite;
    // Today's order flow of the minutes over, by goods: how many minutes and their flow.
    mutable std::map<DWORD, std::pair<size_t, DayBar>> m_todayFlow;
    struct MainForcePast
    {
        int64_t net4 = 0;
        int days[3] = {};
        int streak = 0;
    };
    mutable std::map<DWORD, MainForcePast> m_mainPast;
};

} // namespace testkit
