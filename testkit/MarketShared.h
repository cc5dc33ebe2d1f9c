#pragma once
// Internals shared by the sources of the synthetic market (Market*.cpp): its random numbers,
// calendar and price rules, the goods every market has, and the cached records of a goods'
// days with what of them has traded by the clock.
#include "testkit/Market.h"
#include "testkit/MarketClock.h"

#include "core/goods/GoodsID.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testkit
{

namespace detail
{

// ---------------------------------------------------------------------------------------------
// Random numbers: every stream is keyed by what it describes, so that no result depends on the
// order of the calls.

inline uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline uint64_t Key(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0, uint64_t d = 0)
{
    return Mix(Mix(Mix(Mix(seed ^ 0x5851F42D4C957F2Dull) ^ a) ^ b) ^ c) ^ d;
}

class Rng
{
public:
    explicit Rng(uint64_t key) : m_state(key) {}
    uint64_t Next() { return Mix(m_state += 0x9E3779B97F4A7C15ull); }
    // [0, 1)
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    // lo..hi, both included.
    int64_t Range(int64_t lo, int64_t hi)
    {
        if (hi <= lo)
            return lo;
        return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
    }
    bool Chance(double p) { return Uniform() < p; }
    double Normal()
    {
        const double u1 = 1.0 - Uniform();
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t m_state;
};

// Stream tags.
enum : uint64_t
{
    kTagUniverse = 1,
    kTagGoods,
    kTagDay,
    kTagEvent,
    kTagMinutes,
    kTagTicks,
    kTagTrades,
    kTagOrders,
    kTagBook,
    kTagFlow,
    kTagFinance,
    kTagLimit,
};

// ---------------------------------------------------------------------------------------------
// Calendar (proleptic Gregorian, no time zone involved; MarketCalendar.cpp, the day numbers in
// MarketClock.cpp).

int64_t DayNumber(DWORD date);
// 0 Sunday .. 6 Saturday.
int Weekday(DWORD date);
bool IsWeekday(DWORD date);
DWORD AddDays(DWORD date, int64_t days);
// The trading day n trading days before (n >= 0) a trading day.
DWORD TradingDaysBefore(DWORD date, int n);

// ---------------------------------------------------------------------------------------------
// Prices (Market.cpp)

int RoundToTick(double price, int tick);
bool HasLimit(const MarketGoods& g);
void Limits(const MarketGoods& g, int ref, int& up, int& down);
int Clamp(int price, const MarketGoods& g, int up, int down);
int MarketOf(DWORD id);
bool IsIndexLike(const MarketGoods& g);
bool HasLevel2(const MarketGoods& g);
double Sigma(const MarketGoods& g);
// Money of a trade, in yuan (index futures: 300 yuan a point).
int64_t TradeAmount(const MarketGoods& g, int price, int64_t volume);
// total into n parts of at least 1 each (total >= n), roughly even with noise.
std::vector<int64_t> Split(int64_t total, int n, Rng& rng);

// ---------------------------------------------------------------------------------------------
// The goods every market has

struct FixedGoods
{
    int market;
    DWORD code;
    const char* name;
    GoodsClass cls;
    double price; // yuan or points at the start of the history
};

// Goods every market has, whatever the seed. The indexes carry their real codes and names;
// the funds and bonds have made-up names.
inline constexpr FixedGoods kFixedGoods[] = {
    {MARKET_SH, 1, "上证指数", GoodsClass::Index, 3000},
    {MARKET_SH, 10, "上证180", GoodsClass::Index, 8600},
    {MARKET_SH, 16, "上证50", GoodsClass::Index, 2700},
    {MARKET_SH, 300, "沪深300", GoodsClass::Index, 3900},
    {MARKET_SH, 688, "科创50", GoodsClass::Index, 1000},
    {MARKET_SH, 852, "中证1000", GoodsClass::Index, 6300},
    {MARKET_SH, 905, "中证500", GoodsClass::Index, 6000},
    {MARKET_SZ, 399001, "深证成指", GoodsClass::Index, 10500},
    {MARKET_SZ, 399005, "中小板指", GoodsClass::Index, 6800},
    {MARKET_SZ, 399006, "创业板指", GoodsClass::Index, 2200},
    {MARKET_SZ, 399106, "深证综指", GoodsClass::Index, 1900},
    {MARKET_HKIDX, 500001, "港股指数", GoodsClass::HongKongIndex, 19000},
    {MARKET_HKIDX, 500002, "港股国企", GoodsClass::HongKongIndex, 6800},
    {MARKET_SH, 510050, "50ETF", GoodsClass::Fund, 2.6},
    {MARKET_SH, 510300, "300ETF", GoodsClass::Fund, 3.9},
    {MARKET_SH, 510500, "500ETF", GoodsClass::Fund, 6.0},
    {MARKET_SH, 512880, "证券ETF", GoodsClass::Fund, 1.0},
    {MARKET_SH, 501018, "原油LOF", GoodsClass::Fund, 1.2},
    {MARKET_SZ, 159915, "创业ETF", GoodsClass::Fund, 2.2},
    {MARKET_SZ, 159919, "深300ETF", GoodsClass::Fund, 4.0},
    {MARKET_SZ, 160706, "沪深LOF", GoodsClass::Fund, 1.3},
    {MARKET_SZ, 150019, "蔚鹏锐进", GoodsClass::Fund, 0.9},
    {MARKET_SH, 19547, "16国债19", GoodsClass::Bond, 100},
    {MARKET_SH, 19666, "22国债01", GoodsClass::Bond, 101},
    {MARKET_SH, 110043, "衡雁转债", GoodsClass::Bond, 118},
    {MARKET_SH, 113011, "湛鹤转债", GoodsClass::Bond, 106},
    {MARKET_SH, 122088, "11枫溪05", GoodsClass::Bond, 99},
    {MARKET_SH, 204001, "GC001", GoodsClass::Bond, 2.0},
    {MARKET_SZ, 101305, "国债1305", GoodsClass::Bond, 100},
    {MARKET_SZ, 112233, "14铂峦债", GoodsClass::Bond, 100},
    {MARKET_SZ, 123015, "棠溪转债", GoodsClass::Bond, 112},
    {MARKET_SZ, 128035, "柏霖转债", GoodsClass::Bond, 121},
};

// ---------------------------------------------------------------------------------------------
// Cached data of a goods (Market.cpp)

struct DayRec
{
    DWORD date;
    int pre, open, high, low, close;
    int64_t volume;
    int64_t amount; // yuan: kept for the goods made of members, 0 (made from the prices) else
};

struct MinuteRec
{
    WORD time;
    int open, high, low, close;
    int tradeCount;
    DWORD dealBase; // trades of the day before this minute
    int64_t volume, amount, inner, openInterest;
};

struct TickGen
{
    Tick tick;
    int64_t lots;
    int trades;
};

const DayRec* FindDay(const std::vector<DayRec>& days, DWORD date);
int64_t DayOpenInterest(uint64_t seed, const MarketGoods& g, DWORD date);
// The ticks of one minute: the first at the minute's open, the last at its close, its high
// and low in between; volumes in lots add up to the minute's (buyers' and sellers' each), and
// trades to the minute's trade count.
std::vector<TickGen> MakeTicks(uint64_t seed, const MarketGoods& g, DWORD date, size_t index,
                               const MinuteRec& m);

} // namespace detail

struct Market::History
{
    std::vector<detail::DayRec> days; // ascending date
    std::vector<CFHSP> events;
    int avgTradeLots = 5;
};

struct Market::DayPath
{
    // What the minutes 0 to i add up to: the high and low from the first open on, the volume,
    // amount and inner volume. A quote reads the minutes over from it at any time of the day.
    struct Running
    {
        int high = 0;
        int low = 0;
        int64_t volume = 0;
        int64_t amount = 0;
        int64_t inner = 0;
    };

    DWORD date = 0;
    int preClose = 0;
    int64_t preOpenInterest = 0;
    std::vector<detail::MinuteRec> minutes;
    std::vector<Running> running; // one a minute, made with them (AddRunning)

    void AddRunning()
    {
        running.clear();
        running.reserve(minutes.size());
        Running r;
        for (size_t i = 0; i < minutes.size(); ++i)
        {
            const detail::MinuteRec& m = minutes[i];
            if (i == 0)
                r.high = r.low = m.open;
            r.high = std::max(r.high, m.high);
            r.low = std::min(r.low, m.low);
            r.volume += m.volume;
            r.amount += m.amount;
            r.inner += m.inner;
            running.push_back(r);
        }
    }
};

namespace detail
{

// ---------------------------------------------------------------------------------------------
// What has traded by the clock (Market.cpp)

// The state of a day at a time: the minutes that are over, and the ticks of the minute that
// is forming.
struct Visible
{
    size_t complete = 0;
    std::vector<TickGen> forming;
    bool any = false;
};

DWORD MinuteStart(WORD end);

Visible VisibleAt(uint64_t seed, const MarketGoods& g, const Market::DayPath& path, int phase,
                  DWORD hhmmss);
// The minute forming, made of its ticks so far (base: the whole minute).
MinuteRec FormingMinute(const MarketGoods& g, const MinuteRec& base,
                        const std::vector<TickGen>& ticks);
// The minutes visible, the forming one aggregated from its ticks.
std::vector<MinuteRec> VisibleMinutes(const MarketGoods& g, const Market::DayPath& path,
                                      const Visible& v);

} // namespace detail

} // namespace testkit
