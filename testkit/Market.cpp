#include "testkit/Market.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "platform/win/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <set>

namespace testkit
{

namespace
{

// ---------------------------------------------------------------------------------------------
// Random numbers: every stream is keyed by what it describes, so that no result depends on the
// order of the calls.

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t Key(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0, uint64_t d = 0)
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
};

// ---------------------------------------------------------------------------------------------
// Calendar (proleptic Gregorian, no time zone involved).

int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DWORD CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    return static_cast<DWORD>(y * 10000 + m * 100 + d);
}

int64_t DayNumber(DWORD date)
{
    return DaysFromCivil(static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                         static_cast<int>(date % 100));
}

// 0 Sunday .. 6 Saturday.
int Weekday(DWORD date)
{
    const int64_t n = DayNumber(date);
    return static_cast<int>(((n % 7) + 11) % 7);
}

bool IsWeekday(DWORD date)
{
    const int w = Weekday(date);
    return w != 0 && w != 6;
}

DWORD AddDays(DWORD date, int64_t days)
{
    return CivilFromDays(DayNumber(date) + days);
}

// The trading day n trading days before (n >= 0) a trading day.
DWORD TradingDaysBefore(DWORD date, int n)
{
    while (n > 0)
    {
        date = AddDays(date, -1);
        if (IsWeekday(date))
            --n;
    }
    return date;
}

// ---------------------------------------------------------------------------------------------
// Prices

int RoundToTick(double price, int tick)
{
    const double steps = std::floor(price / tick + 0.5);
    return static_cast<int>(steps) * tick;
}

bool HasLimit(const MarketGoods& g)
{
    return g.limitRatio > 0;
}

void Limits(const MarketGoods& g, int ref, int& up, int& down)
{
    if (!HasLimit(g) || ref <= 0)
    {
        up = 0;
        down = 0;
        return;
    }
    up = RoundToTick(ref * (1 + g.limitRatio), g.tick);
    down = std::max(g.tick, RoundToTick(ref * (1 - g.limitRatio), g.tick));
}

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

bool IsIndexLike(const MarketGoods& g)
{
    return g.cls == GoodsClass::Index || g.cls == GoodsClass::Block ||
           g.cls == GoodsClass::HongKongIndex;
}

bool HasLevel2(const MarketGoods& g)
{
    return g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare ||
           g.cls == GoodsClass::Fund || g.cls == GoodsClass::Bond;
}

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
    if (g.cls == GoodsClass::Future)
        return static_cast<int64_t>(price) * 30 * volume;
    return (static_cast<int64_t>(price) * volume + 500) / 1000;
}

// total into n parts of at least 1 each (total >= n), roughly even with noise.
std::vector<int64_t> Split(int64_t total, int n, Rng& rng)
{
    std::vector<int64_t> parts(static_cast<size_t>(n), 1);
    if (n <= 0)
        return parts;
    int64_t rest = total - n;
    std::vector<double> w(static_cast<size_t>(n));
    double sum = 0;
    for (double& x : w)
        sum += (x = 0.2 + rng.Uniform());
    int64_t given = 0;
    for (int i = 0; i < n; ++i)
    {
        const int64_t share = static_cast<int64_t>(std::floor(rest * w[i] / sum));
        parts[i] += share;
        given += share;
    }
    for (int64_t left = rest - given; left > 0; --left)
        ++parts[static_cast<size_t>(rng.Range(0, n - 1))];
    return parts;
}

// ---------------------------------------------------------------------------------------------
// Names (GBK literals: this file is compiled with the program charset).

const char* const kFirstWords[] = {
    "华夏", "东方", "长江", "中天", "海通", "金龙", "天成", "宏达", "新华", "恒瑞", "国信",
    "明阳", "中科", "华鑫", "永泰", "金山", "光明", "正泰", "远大", "精工", "凯盛", "鼎信",
    "博雅", "安泰", "瑞丰", "宝利", "嘉和", "春晖", "北辰", "南洋", "西部", "中原", "江南",
    "湘江", "川投", "浙商", "闽发", "粤海", "皖能", "鲁信", "冀东", "豫光", "晋城", "赣江",
    "桂冠", "黔源", "滇中", "辽港", "吉电", "津滨", "渝开", "京能", "申达", "天山", "黄河",
    "泰山", "华联", "东华", "联创", "同方", "先锋", "力帆", "星河", "天润", "汇金", "信达",
    "九州", "万通", "龙腾", "盛达", "合力", "通宝", "德赛", "飞龙", "银河", "青松", "紫光",
    "华光", "兴业", "隆基", "富春", "云海", "大洋", "金圆", "世纪", "康达", "新元", "海岳",
};

struct IndustryInfo
{
    const char* name;        // block name, at most 8 bytes
    const char* suffixes[3]; // second half of share names
};

const IndustryInfo kIndustries[] = {
    {"银行", {"银行", "农商", "城商"}},     {"证券", {"证券", "投资", "控股"}},
    {"保险", {"保险", "人寿", "财险"}},     {"房地产", {"地产", "置业", "发展"}},
    {"电力", {"电力", "能源", "热电"}},     {"钢铁", {"钢铁", "特钢", "钢管"}},
    {"有色金属", {"矿业", "资源", "铝业"}}, {"煤炭", {"煤业", "煤电", "能源"}},
    {"化工", {"化工", "化学", "化纤"}},     {"医药", {"医药", "药业", "生物"}},
    {"汽车", {"汽车", "汽配", "客车"}},     {"电子", {"电子", "光电", "电气"}},
    {"半导体", {"微电", "芯片", "半导"}},   {"通信", {"通信", "网络", "光纤"}},
    {"计算机", {"软件", "信息", "数据"}},   {"家电", {"电器", "家电", "厨电"}},
    {"食品饮料", {"食品", "酒业", "乳业"}}, {"纺织服装", {"纺织", "服饰", "家纺"}},
    {"建筑", {"建工", "建设", "路桥"}},     {"建材", {"水泥", "建材", "玻璃"}},
    {"机械", {"机械", "重工", "装备"}},     {"交通运输", {"物流", "航运", "高速"}},
    {"农林牧渔", {"农业", "种业", "牧业"}}, {"传媒", {"传媒", "文化", "影视"}},
    {"环保", {"环保", "环境", "水务"}},     {"商业百货", {"百货", "商业", "商贸"}},
    {"旅游酒店", {"旅游", "酒店", "景区"}}, {"国防军工", {"航天", "防务", "航电"}},
};
const int kIndustryCount = static_cast<int>(std::size(kIndustries));

const char* const kRegions[] = {
    "北京板块", "上海板块", "天津板块", "重庆板块", "河北板块", "山西板块", "辽宁板块", "吉林板块",
    "黑龙江",   "江苏板块", "浙江板块", "安徽板块", "福建板块", "江西板块", "山东板块", "河南板块",
    "湖北板块", "湖南板块", "广东板块", "海南板块", "四川板块", "贵州板块", "云南板块", "陕西板块",
    "甘肃板块", "青海板块", "内蒙古",   "广西板块", "西藏板块", "宁夏板块", "新疆板块",
};
const int kRegionCount = static_cast<int>(std::size(kRegions));

const char* const kConcepts[] = {
    "人工智能", "新能源车", "光伏概念", "芯片概念", "国企改革", "一带一路",
    "数字经济", "锂电池",   "医疗器械", "消费电子", "大数据",   "云计算",
    "储能概念", "机器人",   "军民融合", "央企重组", "高送转",   "举牌概念",
};
const int kConceptCount = static_cast<int>(std::size(kConcepts));

struct FixedGoods
{
    int market;
    DWORD code;
    const char* name;
    GoodsClass cls;
    double price; // yuan or points at the start of the history
};

// Goods every market has, whatever the seed.
const FixedGoods kFixedGoods[] = {
    {MARKET_SH, 1, "上证指数", GoodsClass::Index, 3000},
    {MARKET_SH, 10, "上证180", GoodsClass::Index, 8600},
    {MARKET_SH, 16, "上证50", GoodsClass::Index, 2700},
    {MARKET_SH, 300, "沪深300", GoodsClass::Index, 3900},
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
    {MARKET_SH, 501018, "南方原油", GoodsClass::Fund, 1.2},
    {MARKET_SZ, 159915, "创业ETF", GoodsClass::Fund, 2.2},
    {MARKET_SZ, 159919, "深300ETF", GoodsClass::Fund, 4.0},
    {MARKET_SZ, 160706, "嘉实300", GoodsClass::Fund, 1.3},
    {MARKET_SZ, 150019, "银华锐进", GoodsClass::Fund, 0.9},
    {MARKET_SH, 19547, "16国债19", GoodsClass::Bond, 100},
    {MARKET_SH, 19666, "22国债01", GoodsClass::Bond, 101},
    {MARKET_SH, 110043, "无锡转债", GoodsClass::Bond, 118},
    {MARKET_SH, 113011, "光大转债", GoodsClass::Bond, 106},
    {MARKET_SH, 122088, "11万方05", GoodsClass::Bond, 99},
    {MARKET_SH, 204001, "GC001", GoodsClass::Bond, 2.0},
    {MARKET_SZ, 101305, "国债1305", GoodsClass::Bond, 100},
    {MARKET_SZ, 112233, "14华联债", GoodsClass::Bond, 100},
    {MARKET_SZ, 123015, "蓝盾转债", GoodsClass::Bond, 112},
    {MARKET_SZ, 128035, "大族转债", GoodsClass::Bond, 121},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Cached data of a goods

namespace
{

struct DayRec
{
    DWORD date;
    int pre, open, high, low, close;
    int64_t volume;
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

} // namespace

struct Market::History
{
    std::vector<DayRec> days; // ascending date
    std::vector<CFHSP> events;
    int avgTradeLots = 5;
};

struct Market::DayPath
{
    DWORD date = 0;
    int preClose = 0;
    int64_t preOpenInterest = 0;
    std::vector<MinuteRec> minutes;
};

namespace
{

const DayRec* FindDay(const std::vector<DayRec>& days, DWORD date)
{
    auto it = std::lower_bound(days.begin(), days.end(), date,
                               [](const DayRec& d, DWORD v) { return d.date < v; });
    return it != days.end() && it->date == date ? &*it : nullptr;
}

int64_t DayOpenInterest(uint64_t seed, const MarketGoods& g, DWORD date)
{
    Rng rng(Key(seed, kTagDay, g.id, date, 7));
    return 40000 + rng.Range(0, 60000);
}

// Order flow of a stretch of trading: buy and sell volume and amount by order class.
void AddFlows(uint64_t seed, const MarketGoods& g, uint64_t key, int64_t volume, int64_t amount,
              int64_t inner, DayBar& bar)
{
    if (volume <= 0)
        return;
    Rng rng(Key(seed, kTagFlow, g.id, key));
    const double base[4] = {0.35, 0.30, 0.20, 0.15};
    double w[4];
    double sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += (w[k] = base[k] * rng.Uniform(0.7, 1.3));
    const int64_t buy = volume - inner;
    const int64_t buyAmount = static_cast<int64_t>(static_cast<double>(amount) * buy / volume);
    const int64_t sellAmount = amount - buyAmount;
    int64_t left[4] = {buy, inner, buyAmount, sellAmount};
    for (int k = 0; k < 4; ++k)
    {
        const double f = w[k] / sum;
        const int64_t v[4] = {
            k == 3 ? left[0] : static_cast<int64_t>(buy * f),
            k == 3 ? left[1] : static_cast<int64_t>(inner * f),
            k == 3 ? left[2] : static_cast<int64_t>(buyAmount * f),
            k == 3 ? left[3] : static_cast<int64_t>(sellAmount * f),
        };
        bar.buyVolume[k] += v[0];
        bar.sellVolume[k] += v[1];
        bar.buyAmount[k] += v[2];
        bar.sellAmount[k] += v[3];
        for (int j = 0; j < 4; ++j)
            left[j] -= v[j];
    }
}

// The ticks of one minute: the first at the minute's open, the last at its close, its high
// and low in between; volumes in lots add up to the minute's (buyers' and sellers' each), and
// trades to the minute's trade count.
std::vector<TickGen> MakeTicks(uint64_t seed, const MarketGoods& g, DWORD date, size_t index,
                               const MinuteRec& m)
{
    Rng rng(Key(seed, kTagTicks, g.id, date, index));
    const int64_t unit = g.volumeUnit;
    const int64_t lots = m.volume / unit;
    const int64_t sellLots = m.inner / unit;
    const int64_t buyLots = lots - sellLots;
    const int n = static_cast<int>(rng.Range(4, std::min<int64_t>({20, lots, m.tradeCount})));
    std::vector<TickGen> ticks(static_cast<size_t>(n));

    // Prices.
    std::vector<int> prices(static_cast<size_t>(n));
    const int steps = (m.high - m.low) / g.tick;
    for (int& p : prices)
        p = m.low + g.tick * static_cast<int>(rng.Range(0, steps));
    prices.front() = m.open;
    prices.back() = m.close;
    const int ph = static_cast<int>(rng.Range(1, n - 2));
    int pl = static_cast<int>(rng.Range(1, n - 3));
    if (pl >= ph)
        ++pl;
    prices[static_cast<size_t>(ph)] = m.high;
    prices[static_cast<size_t>(pl)] = m.low;

    // Seconds: the minute's first, then n - 1 other distinct ones, in order.
    int seconds[60];
    std::iota(seconds, seconds + 60, 0);
    for (int i = 1; i < n; ++i)
        std::swap(seconds[i], seconds[rng.Range(i, 59)]);
    std::sort(seconds, seconds + n);
    const int start = m.time / 100 * 60 + m.time % 100 - 1;
    const DWORD startHHMM = static_cast<DWORD>(start / 60 * 100 + start % 60);

    // Directions and volumes.
    const int64_t kLo = std::max<int64_t>(1, n - buyLots);
    const int64_t kHi = std::min<int64_t>(sellLots, n - 1);
    const int k = static_cast<int>(rng.Range(kLo, kHi));
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    for (int i = 0; i < n; ++i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(rng.Range(i, n - 1))]);
    const std::vector<int64_t> sells = Split(sellLots, k, rng);
    const std::vector<int64_t> buys = Split(buyLots, n - k, rng);
    for (int i = 0; i < n; ++i)
    {
        TickGen& t = ticks[static_cast<size_t>(order[static_cast<size_t>(i)])];
        t.lots = i < k ? sells[static_cast<size_t>(i)] : buys[static_cast<size_t>(i - k)];
        t.tick.direction = i < k ? -1 : 1;
    }

    // Trades: at least one a tick, at most one a lot.
    int rest = m.tradeCount - n;
    const int64_t room = lots - n;
    for (TickGen& t : ticks)
    {
        t.trades = 1;
        if (room > 0)
        {
            const int share =
                static_cast<int>(static_cast<int64_t>(m.tradeCount - n) * (t.lots - 1) / room);
            t.trades += share;
            rest -= share;
        }
    }
    for (size_t i = 0; rest > 0; i = (i + 1) % ticks.size())
    {
        if (ticks[i].trades < ticks[i].lots)
        {
            ++ticks[i].trades;
            --rest;
        }
    }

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

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction: the goods universe

Market::Market(uint64_t seed, DWORD tradingDate) : m_seed(seed), m_date(tradingDate)
{
    while (!IsWeekday(m_date))
        m_date = AddDays(m_date, -1);
    BuildUniverse();
}

Market::~Market() = default;

void Market::BuildUniverse()
{
    Rng rng(Key(m_seed, kTagUniverse));
    std::set<std::string> names;
    const DWORD historyStart = AddDays(m_date, -4 * 365);

    auto add = [&](int market, DWORD code, const std::string& name, GoodsClass cls) -> MarketGoods&
    {
        MarketGoods g;
        g.id = MakeGoodsID(market, code);
        g.name = name;
        g.cls = cls;
        g.listDate = historyStart;
        m_goods.push_back(g);
        names.insert(name);
        return m_goods.back();
    };
    // A share name not used yet: a first word and an industry word.
    auto shareName = [&](int industry) -> std::string
    {
        for (;;)
        {
            std::string name = kFirstWords[rng.Range(0, std::size(kFirstWords) - 1)];
            name += kIndustries[industry - 1].suffixes[rng.Range(0, 2)];
            if (!names.count(name))
                return name;
        }
    };
    // count distinct codes from lo..hi, ascending.
    auto codes = [&](DWORD lo, DWORD hi, int count)
    {
        std::set<DWORD> set;
        while (static_cast<int>(set.size()) < count)
            set.insert(static_cast<DWORD>(rng.Range(lo, hi)));
        return std::vector<DWORD>(set.begin(), set.end());
    };

    for (const FixedGoods& f : kFixedGoods)
        add(f.market, f.code, f.name, f.cls);

    // A shares of both exchanges and their boards.
    struct Board
    {
        int market;
        DWORD lo, hi;
        int count;
    };
    const Board boards[] = {
        {MARKET_SH, 600000, 603999, 170}, {MARKET_SH, 688001, 688599, 20}, {MARKET_SZ, 1, 999, 60},
        {MARKET_SZ, 2001, 2999, 70},      {MARKET_SZ, 300001, 300999, 70},
    };
    std::vector<size_t> shares;
    for (const Board& b : boards)
    {
        for (DWORD code : codes(b.lo, b.hi, b.count))
        {
            const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
            std::string name = shareName(industry);
            if (rng.Chance(0.05))
            {
                // "ST" or "*ST" before the first word.
                name = std::string(rng.Chance(0.5) ? "*ST" : "ST") + name.substr(0, 4);
                if (names.count(name))
                    name = shareName(industry);
            }
            add(b.market, code, name, GoodsClass::AShare).industry = industry;
            shares.push_back(m_goods.size() - 1);
        }
    }
    // A new listing on each exchange, trading its first day.
    for (int market : {MARKET_SH, MARKET_SZ})
    {
        for (;;)
        {
            const DWORD code = market == MARKET_SH ? static_cast<DWORD>(rng.Range(605000, 605999))
                                                   : static_cast<DWORD>(rng.Range(301000, 301599));
            const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
            const std::string name = "N" + shareName(industry).substr(0, 6);
            if (names.count(name))
                continue;
            MarketGoods& g = add(market, code, name, GoodsClass::AShare);
            g.industry = industry;
            g.listDate = m_date;
            shares.push_back(m_goods.size() - 1);
            break;
        }
    }
    // B shares.
    for (DWORD code : codes(900901, 900999, 8))
    {
        const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
        const std::string name = shareName(industry).substr(0, 4) + "B股";
        if (names.count(name))
            continue;
        add(MARKET_SH, code, name, GoodsClass::BShare).industry = industry;
        shares.push_back(m_goods.size() - 1);
    }
    for (DWORD code : codes(200001, 200999, 8))
    {
        const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
        const std::string name = shareName(industry).substr(0, 4) + "Ｂ";
        if (names.count(name))
            continue;
        add(MARKET_SZ, code, name, GoodsClass::BShare).industry = industry;
        shares.push_back(m_goods.size() - 1);
    }
    // Blocks: concepts 1xxx, industries 2xxx, regions 3xxx.
    for (int i = 0; i < kConceptCount; ++i)
        add(MARKET_BLOCK, static_cast<DWORD>(1001 + i), kConcepts[i], GoodsClass::Block);
    for (int i = 0; i < kIndustryCount; ++i)
        add(MARKET_BLOCK, static_cast<DWORD>(2001 + i), kIndustries[i].name, GoodsClass::Block);
    for (int i = 0; i < kRegionCount; ++i)
        add(MARKET_BLOCK, static_cast<DWORD>(3001 + i), kRegions[i], GoodsClass::Block);
    // Index futures: this month, next month and the next two quarter months.
    {
        int y = static_cast<int>(m_date / 10000);
        int m = static_cast<int>(m_date / 100 % 100);
        std::vector<std::pair<int, int>> months;
        for (int i = 0; months.size() < 4; ++i)
        {
            const int mm = (m - 1 + i) % 12 + 1;
            const int yy = y + (m - 1 + i) / 12;
            if (i < 2 || (mm % 3 == 0 && i > 1))
                months.emplace_back(yy, mm);
        }
        for (size_t i = 0; i < months.size(); ++i)
        {
            const DWORD code = static_cast<DWORD>(months[i].first % 100 * 100 + months[i].second);
            char name[8];
            std::snprintf(name, sizeof(name), "IF%04u", static_cast<unsigned>(code));
            MarketGoods& g = add(MARKET_IF, code, name, GoodsClass::Future);
            g.listDate = TradingDaysBefore(m_date, i < 2 ? 40 + static_cast<int>(i) * 20
                                                         : 120 + static_cast<int>(i) * 60);
        }
    }
    // Hong Kong shares.
    for (DWORD code : codes(1, 3999, 12))
    {
        std::string name = std::string(kFirstWords[rng.Range(0, std::size(kFirstWords) - 1)]) +
                           (rng.Chance(0.5) ? "控股" : "集团");
        if (names.count(name))
            continue;
        add(MARKET_HK, code, name, GoodsClass::HongKong);
    }

    // Regions, concepts, listing dates, shares and suspensions of the shares.
    for (size_t i : shares)
    {
        MarketGoods& g = m_goods[i];
        Rng r(Key(m_seed, kTagGoods, g.id));
        g.region = static_cast<int>(r.Range(1, kRegionCount));
        if (g.cls == GoodsClass::AShare)
        {
            for (int c = static_cast<int>(r.Range(0, 3)); c > 0; --c)
            {
                const DWORD code = static_cast<DWORD>(1001 + r.Range(0, kConceptCount - 1));
                if (std::find(g.concepts.begin(), g.concepts.end(), code) == g.concepts.end())
                    g.concepts.push_back(code);
            }
            std::sort(g.concepts.begin(), g.concepts.end());
        }
        if (g.listDate != m_date && r.Chance(0.25))
            g.listDate = AddDays(m_date, -r.Range(250, 3 * 365));
        g.totalShares = static_cast<int64_t>(std::exp(r.Uniform(std::log(2e8), std::log(8e9))));
        g.totalShares -= g.totalShares % 10000;
        g.floatShares =
            static_cast<int64_t>(static_cast<double>(g.totalShares) * r.Uniform(0.4, 1));
        g.floatShares -= g.floatShares % 100;
        g.suspended = g.listDate != m_date && r.Chance(0.025);
    }

    std::sort(m_goods.begin(), m_goods.end(),
              [](const MarketGoods& a, const MarketGoods& b) { return a.id < b.id; });

    // The program's own classification of every goods; its limit rule where the goods has one.
    for (MarketGoods& g : m_goods)
    {
        CGoods goods;
        goods.m_cMarket = static_cast<signed char>(MarketOf(g.id));
        goods.m_dwCode = GetGoodsCode(g.id);
        std::memcpy(goods.m_szName, g.name.data(), std::min<size_t>(g.name.size(), 8));
        goods.Classify();
        g.kind = goods.m_cKind;
        g.category = goods.m_dwCategory;
        const bool limited = g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare ||
                             g.cls == GoodsClass::Fund || g.cls == GoodsClass::Bond ||
                             g.cls == GoodsClass::Future;
        g.limitRatio = limited ? goods.m_dLimitRatio : 0;
        g.st = g.name.rfind("ST", 0) == 0 || g.name.rfind("*ST", 0) == 0;
        if (g.cls == GoodsClass::Future)
            g.tick = 2;
        else if (IsIndexLike(g))
            g.tick = 1;
        else if (g.cls == GoodsClass::HongKong)
            g.tick = 10;
        else
            g.tick = IsThreeDecimalPrice(g.id) ? 1 : 10;
        g.volumeUnit = g.cls == GoodsClass::HongKong ? 100 : GetVolumeUnit(g.id);
    }
}

const MarketGoods* Market::Find(DWORD id) const
{
    auto it = std::lower_bound(m_goods.begin(), m_goods.end(), id,
                               [](const MarketGoods& g, DWORD v) { return g.id < v; });
    return it != m_goods.end() && it->id == id ? &*it : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Calendar and clock

std::vector<DWORD> Market::TradingDays(DWORD first, DWORD last)
{
    std::vector<DWORD> days;
    if (first == 0 || last < first)
        return days;
    for (int64_t n = DayNumber(first), end = DayNumber(last); n <= end; ++n)
    {
        const DWORD d = CivilFromDays(n);
        if (IsWeekday(d))
            days.push_back(d);
    }
    return days;
}

std::vector<DWORD> Market::MinuteDays() const
{
    return TradingDays(TradingDaysBefore(m_date, 4), m_date);
}

const std::vector<WORD>& Market::MinuteTimes(int market)
{
    auto make = [](std::initializer_list<std::pair<int, int>> sessions)
    {
        std::vector<WORD> times;
        for (auto [from, to] : sessions)
        {
            for (int m = from / 100 * 60 + from % 100 + 1; m <= to / 100 * 60 + to % 100; ++m)
                times.push_back(static_cast<WORD>(m / 60 * 100 + m % 60));
        }
        return times;
    };
    static const std::vector<WORD> stocks = make({{930, 1130}, {1300, 1500}});
    static const std::vector<WORD> futures = make({{915, 1130}, {1300, 1515}});
    static const std::vector<WORD> hongKong = make({{930, 1200}, {1300, 1600}});
    if (market == MARKET_IF)
        return futures;
    if (market == MARKET_HK || market == MARKET_HKIDX)
        return hongKong;
    return stocks;
}

void Market::ClockNow(DWORD& date, DWORD& hhmmss)
{
    const int64_t ms = pelvar::Clock().UnixMs() + 8 * 3600 * 1000LL;
    const int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t s = secs - days * 86400;
    date = CivilFromDays(days);
    hhmmss = static_cast<DWORD>(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
}

int64_t Market::UnixMsAt(DWORD date, DWORD hhmmss)
{
    const int64_t s = hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
    return (DayNumber(date) * 86400 + s - 8 * 3600) * 1000;
}

int Market::DayPhase(DWORD date, DWORD& hhmmss) const
{
    DWORD today = 0;
    ClockNow(today, hhmmss);
    if (date < m_date || today > date)
        return 1;
    if (today < date)
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Day history

const Market::History& Market::GetHistory(const MarketGoods& g) const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_history.find(g.id);
        if (it != m_history.end())
            return *it->second;
    }
    auto h = std::make_unique<History>();
    Rng gr(Key(m_seed, kTagGoods, g.id, 1));
    h->avgTradeLots = static_cast<int>(gr.Range(2, 15));

    // Starting price and volume level.
    double price = 10;
    int64_t baseVolume = 0;
    for (const FixedGoods& f : kFixedGoods)
    {
        if (MakeGoodsID(f.market, f.code) == g.id)
            price = f.price;
    }
    switch (g.cls)
    {
    case GoodsClass::AShare:
        price = std::clamp(std::exp(gr.Normal() * 0.8 + std::log(12.0)), 2.0, 300.0);
        if (g.st)
            price = gr.Uniform(1.5, 6);
        baseVolume = static_cast<int64_t>(g.floatShares * gr.Uniform(0.003, 0.03));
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
        price = std::exp(gr.Uniform(std::log(2.0), std::log(400.0)));
        baseVolume = static_cast<int64_t>(gr.Uniform(2e6, 8e7));
        break;
    }
    const int64_t unit = g.volumeUnit;
    const int64_t minVolume = static_cast<int64_t>(MinuteTimes(MarketOf(g.id)).size()) * 8 * unit;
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
            if (!er.Chance(0.75))
                continue;
            DWORD d = static_cast<DWORD>(y * 10000 + 600 + er.Range(1, 28));
            while (!IsWeekday(d))
                d = AddDays(d, 1);
            if (d > g.listDate && d <= m_date)
                exDates.insert(d);
        }
    }

    int prevClose = anchor;
    int64_t prevVolume = baseVolume;
    bool first = true;
    for (DWORD date : TradingDays(g.listDate, m_date))
    {
        if (suspendedFrom != 0 && date >= suspendedFrom)
            break;
        Rng r(Key(m_seed, kTagDay, g.id, date));
        int ref = prevClose;
        if (!first && exDates.count(date))
        {
            CFHSP e;
            e.m_dwGoodsID = g.id;
            e.m_dwDate = date;
            Rng er(Key(m_seed, kTagEvent, g.id, date));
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
        const double ret = drift + sigma * r.Normal();
        const double gap = 0.3 * sigma * r.Normal();
        const int close = Clamp(RoundToTick(ref * (1 + ret), g.tick), g, up, down);
        const int open = Clamp(RoundToTick(ref * (1 + gap), g.tick), g, up, down);
        const int high = Clamp(
            RoundToTick(std::max(open, close) + std::fabs(r.Normal()) * 0.4 * sigma * ref, g.tick),
            g, up, down);
        const int low = Clamp(
            RoundToTick(std::min(open, close) - std::fabs(r.Normal()) * 0.4 * sigma * ref, g.tick),
            g, up, down);
        const double move = std::fabs(static_cast<double>(close - ref)) / ref / sigma;
        int64_t volume = static_cast<int64_t>(
            0.6 * prevVolume + 0.4 * baseVolume * std::exp(0.3 * r.Normal()) * (1 + 0.3 * move));
        if (first && g.listDate == m_date)
            volume = baseVolume * 4;
        volume = std::max(volume - volume % unit, minVolume);
        prevVolume = volume;
        h->days.push_back({date, ref, open, std::max({high, open, close}),
                           std::min({low, open, close}), close, volume});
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
    if (date != m_date)
        return MakePath(g, date);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_today.find(g.id);
        if (it != m_today.end())
            return it->second;
    }
    std::shared_ptr<const DayPath> path = MakePath(g, date);
    std::lock_guard<std::mutex> lock(m_lock);
    return m_today.emplace(g.id, path).first->second;
}

std::shared_ptr<const Market::DayPath> Market::MakePath(const MarketGoods& g, DWORD date) const
{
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
        prices[i] = walk[i] - t * walk[n - 1];
    }
    const auto [mn, mx] = std::minmax_element(prices.begin(), prices.end());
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
        if (p < lo0 && pmin < lo0)
            p = lo0 - (lo0 - p) * (lo0 - day->low) / (lo0 - pmin);
        else if (p > hi0 && pmax > hi0)
            p = hi0 + (p - hi0) * (day->high - hi0) / (pmax - hi0);
    }

    // Volumes: more at the open and before the close; at least four hands a minute.
    const int64_t unit = g.volumeUnit;
    const int64_t lots = day->volume / unit;
    std::vector<double> weights(static_cast<size_t>(n));
    double wsum = 0;
    for (int i = 0; i < n; ++i)
    {
        const double w = (1 + 1.5 * std::exp(-i / 20.0) + 0.8 * std::exp(-(n - 1 - i) / 20.0)) *
                         std::exp(0.35 * r.Normal());
        wsum += (weights[i] = w);
    }
    std::vector<int64_t> minuteLots(static_cast<size_t>(n), 4);
    const int64_t spare = lots - 4LL * n;
    int64_t given = 0;
    for (int i = 0; i < n; ++i)
    {
        const int64_t share = static_cast<int64_t>(std::floor(spare * weights[i] / wsum));
        minuteLots[i] += share;
        given += share;
    }
    for (int64_t left = spare - given; left > 0; --left)
        ++minuteLots[static_cast<size_t>(r.Range(0, n - 1))];

    const bool futures = g.cls == GoodsClass::Future;
    if (futures)
    {
        const DayRec* prev = &*h.days.begin() == day ? nullptr : day - 1;
        path->preOpenInterest = prev ? DayOpenInterest(m_seed, g, prev->date)
                                     : DayOpenInterest(m_seed, g, date) * 9 / 10;
    }
    const int64_t oiEnd = futures ? DayOpenInterest(m_seed, g, date) : 0;

    path->minutes.resize(static_cast<size_t>(n));
    int prevClose = day->open;
    DWORD deals = 0;
    for (int i = 0; i < n; ++i)
    {
        MinuteRec& m = path->minutes[static_cast<size_t>(i)];
        m.time = times[static_cast<size_t>(i)];
        m.open = prevClose;
        m.close = i == n - 1 ? day->close
                             : std::clamp(RoundToTick(prices[i], g.tick), day->low, day->high);
        const int extraUp = r.Chance(0.4) ? g.tick * static_cast<int>(r.Range(1, 3)) : 0;
        const int extraDown = r.Chance(0.4) ? g.tick * static_cast<int>(r.Range(1, 3)) : 0;
        m.high = std::min(std::max(m.open, m.close) + extraUp, day->high);
        m.low = std::max(std::min(m.open, m.close) - extraDown, day->low);
        m.volume = minuteLots[i] * unit;
        const double frac = std::clamp(0.5 - 0.35 * (m.close - m.open) / (m.high - m.low + g.tick) +
                                           0.1 * r.Normal(),
                                       0.1, 0.9);
        m.inner =
            std::clamp<int64_t>(static_cast<int64_t>(frac * minuteLots[i]), 1, minuteLots[i] - 1) *
            unit;
        // At least one trade a tick, at most one a hand, and a busy market's rate at most.
        m.tradeCount = static_cast<int>(std::clamp<int64_t>(
            minuteLots[i] / h.avgTradeLots, 4, std::min<int64_t>(minuteLots[i], 3000)));
        if (futures)
            m.openInterest = path->preOpenInterest + (oiEnd - path->preOpenInterest) * (i + 1) / n +
                             (i == n - 1 ? 0 : r.Range(-50, 50));
        prevClose = m.close;
    }
    // The day's extremes are reached by some minute.
    auto hi =
        std::max_element(path->minutes.begin(), path->minutes.end(),
                         [](const MinuteRec& a, const MinuteRec& b) { return a.high < b.high; });
    hi->high = day->high;
    auto lo =
        std::min_element(path->minutes.begin(), path->minutes.end(),
                         [](const MinuteRec& a, const MinuteRec& b) { return a.low < b.low; });
    lo->low = day->low;
    // Amounts at a typical price of the minute; trades counted through the day.
    for (MinuteRec& m : path->minutes)
    {
        m.dealBase = deals;
        deals += static_cast<DWORD>(m.tradeCount);
        m.amount = TradeAmount(g, (m.open + m.high + m.low + 2 * m.close) / 5, m.volume);
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// What has traded by the clock

namespace
{

// The state of a day at a time: the minutes that are over, and the ticks of the minute that
// is forming.
struct Visible
{
    size_t complete = 0;
    std::vector<TickGen> forming;
    bool any = false;
};

DWORD MinuteStart(WORD end)
{
    const int m = end / 100 * 60 + end % 100 - 1;
    return static_cast<DWORD>(m / 60 * 100 + m % 60);
}

Visible VisibleAt(uint64_t seed, const MarketGoods& g, const Market::DayPath& path, int phase,
                  DWORD hhmmss)
{
    Visible v;
    if (phase > 0)
        v.complete = path.minutes.size();
    else if (phase == 0)
    {
        for (const MinuteRec& m : path.minutes)
        {
            if (static_cast<DWORD>(m.time) * 100 <= hhmmss)
                ++v.complete;
            else
                break;
        }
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

// A minute made of some ticks.
MinuteRec Aggregate(const MinuteRec& base, const std::vector<TickGen>& ticks)
{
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
    // The minute's amount in proportion, so that amounts only grow.
    // (Index amounts times volumes pass 64 bits.)
    m.amount =
        base.volume > 0
            ? static_cast<int64_t>(static_cast<__int128>(base.amount) * m.volume / base.volume)
            : 0;
    return m;
}

// The minutes visible, the forming one aggregated from its ticks.
std::vector<MinuteRec> VisibleMinutes(const Market::DayPath& path, const Visible& v)
{
    std::vector<MinuteRec> out(path.minutes.begin(),
                               path.minutes.begin() + static_cast<std::ptrdiff_t>(v.complete));
    if (!v.forming.empty())
        out.push_back(Aggregate(path.minutes[v.complete], v.forming));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Series

DayBar Market::MinuteDayBar(const MarketGoods& g, DWORD date) const
{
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
    const std::vector<MinuteRec> minutes = VisibleMinutes(*path, v);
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
        bar.openInterest = m.openInterest;
        AddFlows(m_seed, g, static_cast<uint64_t>(date) * 1000 + i, m.volume, m.amount, m.inner,
                 bar);
    }
    bar.close = minutes.back().close;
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
        if ((first && d.date < first) || (last && d.date > last))
            continue;
        DayBar bar;
        bar.date = d.date;
        bar.preClose = d.pre;
        if (d.date != m_date && std::binary_search(minuteDays.begin(), minuteDays.end(), d.date))
        {
            // A past minute day: made of its minutes once, then kept.
            const uint64_t key = (static_cast<uint64_t>(g->id) << 32) | d.date;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                auto it = m_pastBars.find(key);
                if (it != m_pastBars.end())
                {
                    bars.push_back(it->second);
                    continue;
                }
            }
            bar = MinuteDayBar(*g, d.date);
            std::lock_guard<std::mutex> lock(m_lock);
            m_pastBars.emplace(key, bar);
        }
        else if (d.date == m_date)
        {
            const DayBar today = MinuteDayBar(*g, d.date);
            if (today.volume == 0)
                continue;
            bar = today;
        }
        else
        {
            Rng r(Key(m_seed, kTagDay, g->id, d.date, 1));
            bar.open = d.open;
            bar.high = d.high;
            bar.low = d.low;
            bar.close = d.close;
            bar.volume = d.volume;
            bar.amount = TradeAmount(*g, (d.open + d.high + d.low + d.close) / 4, d.volume);
            bar.tradeCount = static_cast<int>(std::min<int64_t>(
                d.volume / g->volumeUnit / std::max(1, h.avgTradeLots), 3000LL * 240));
            bar.innerVolume = static_cast<int64_t>(d.volume * r.Uniform(0.35, 0.65));
            bar.innerVolume -= bar.innerVolume % g->volumeUnit;
            if (g->cls == GoodsClass::Future)
                bar.openInterest = DayOpenInterest(m_seed, *g, d.date);
            AddFlows(m_seed, *g, d.date, bar.volume, bar.amount, bar.innerVolume, bar);
        }
        bars.push_back(bar);
    }
    return bars;
}

std::vector<MinuteBar> Market::Minutes(DWORD id, DWORD date) const
{
    std::vector<MinuteBar> out;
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
    int64_t priceVolume = 0;
    int64_t volume = 0;
    for (const MinuteRec& m : VisibleMinutes(*path, v))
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
        Rng r(Key(m_seed, kTagTrades, id, date, t.time));
        const std::vector<int64_t> lots =
            Split(t.volume / g->volumeUnit, static_cast<int>(count), r);
        for (DWORD k = 0; k < count; ++k)
        {
            L2Trade trade;
            trade.time = t.time;
            trade.price = t.price;
            trade.volume = static_cast<DWORD>(lots[k] * g->volumeUnit);
            trade.tradeNo = (out.empty() ? 0 : out.back().tradeNo) + 1;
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
        Rng r(Key(m_seed, kTagOrders, id, date, t.tradeNo));
        if (r.Chance(0.5))
        {
            const bool buy = r.Chance(0.5);
            const int steps = static_cast<int>(r.Range(1, 5)) * g->tick;
            const int price = Clamp(buy ? t.price - steps : t.price + steps, *g, up, down);
            push(t.time, price, static_cast<DWORD>(r.Range(1, 50) * g->volumeUnit), buy ? 0 : 1);
        }
        if (r.Chance(0.15))
            push(t.time, 0, static_cast<DWORD>(r.Range(1, 20) * g->volumeUnit), 2);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Quote

bool Market::GetQuote(DWORD id, Quote& q) const
{
    q = Quote{};
    const MarketGoods* g = Find(id);
    if (!g)
        return false;
    const History& h = GetHistory(*g);
    DWORD hhmmss = 0;
    const int phase = DayPhase(m_date, hhmmss);
    q.id = id;
    q.date = m_date;
    q.time = phase > 0 ? 150000 : phase < 0 ? 0 : hhmmss;

    // Trading phase from the clock.
    const int market = MarketOf(id);
    const std::vector<WORD>& times = MinuteTimes(market);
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
    std::vector<const DayRec*> before;
    for (auto it = h.days.rbegin(); it != h.days.rend() && before.size() < 21; ++it)
    {
        if (it->date < m_date)
            before.push_back(&*it);
    }
    auto closeBack = [&](size_t n) { return n < before.size() ? before[n]->close : 0; };
    q.preClose = today ? today->pre : closeBack(0);
    if (g->listDate == m_date && today)
        q.preClose = today->pre;
    q.close2 = closeBack(1);
    q.closeWeek = closeBack(4);
    q.close5 = closeBack(4);
    q.close10 = closeBack(9);
    q.close20 = closeBack(19);
    for (size_t i = 0; i < before.size() && i < 5; ++i)
    {
        q.avgVolume5 += before[i]->volume;
        if (i < 4)
            q.volume4 += before[i]->volume;
    }
    q.avgVolume5 /= std::max<int64_t>(1, std::min<int64_t>(5, static_cast<int64_t>(before.size())));
    Limits(*g, q.preClose, q.limitUp, q.limitDown);
    if (g->cls == GoodsClass::Future)
    {
        q.preSettle = q.preClose;
        q.preOpenInterest = before.empty() ? 0 : DayOpenInterest(m_seed, *g, before[0]->date);
    }
    q.earlierPrice = q.preClose;
    if (!today)
        return true; // suspended: no trading today

    std::shared_ptr<const DayPath> path = GetPath(*g, m_date);
    const Visible v = VisibleAt(m_seed, *g, *path, phase, hhmmss);
    if (!v.any)
        return true;
    const std::vector<MinuteRec> minutes = VisibleMinutes(*path, v);
    q.open = minutes.front().open;
    q.high = q.low = q.open;
    for (const MinuteRec& m : minutes)
    {
        q.high = std::max(q.high, m.high);
        q.low = std::min(q.low, m.low);
        q.volume += m.volume;
        q.amount += m.amount;
        q.innerVolume += m.inner;
        q.openInterest = m.openInterest;
    }
    q.last = minutes.back().close;
    // The last tick: of the forming minute, or the last of the minute before.
    TickGen lastTick{};
    if (!v.forming.empty())
        lastTick = v.forming.back();
    else
        lastTick =
            MakeTicks(m_seed, *g, m_date, v.complete - 1, path->minutes[v.complete - 1]).back();
    q.time = lastTick.tick.time;
    q.tradeCount = static_cast<int>(lastTick.tick.dealCount);
    q.curVolume = lastTick.tick.volume;
    q.direction = lastTick.tick.direction;
    if (minutes.size() > 5)
        q.earlierPrice = minutes[minutes.size() - 6].close;

    // The book: ten levels each side around the last price, within the limits.
    if (IsIndexLike(*g))
        return true;
    const DWORD bookTime = phase == 0 ? hhmmss : 150000;
    const DWORD secs = bookTime / 10000 * 3600 + bookTime / 100 % 100 * 60 + bookTime % 100;
    Rng r(Key(m_seed, kTagBook, id, m_date, secs / 3));
    const int tick = g->tick;
    int bid1 = q.direction < 0 ? q.last : q.last - tick;
    int ask1 = bid1 + tick;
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
        const int bp = bid1 > 0 ? bid1 - i * tick : 0;
        if (bp > 0 && (q.limitDown == 0 || bp >= q.limitDown))
        {
            q.bidPrice[i] = bp;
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
    const int64_t both = q.totalBidVolume + q.totalAskVolume;
    q.strength =
        both > 0 ? static_cast<int>((q.totalBidVolume - q.totalAskVolume) * 10000 / both) : 0;
    return true;
}

OrderQueue Market::GetOrderQueue(DWORD id) const
{
    OrderQueue queue;
    Quote q;
    if (!GetQuote(id, q))
        return queue;
    const MarketGoods* g = Find(id);
    queue.time = q.time * 100;
    Rng r(Key(m_seed, kTagBook, id, q.date, q.time + 1000000));
    auto side = [&](const int* prices, const int64_t* volumes, std::vector<QueueLevel>& levels)
    {
        for (int i = 0; i < 10 && prices[i] > 0; ++i)
        {
            QueueLevel level;
            level.price = prices[i];
            const int64_t lots = volumes[i] / g->volumeUnit;
            const int count = static_cast<int>(r.Range(1, std::min<int64_t>(lots, 80)));
            level.orderCount = count;
            for (int64_t v : Split(lots, count, r))
            {
                if (level.volumes.size() < 50)
                    level.volumes.push_back(static_cast<DWORD>(v * g->volumeUnit));
            }
            levels.push_back(std::move(level));
        }
    };
    side(q.bidPrice, q.bidVolume, queue.bids);
    side(q.askPrice, q.askVolume, queue.asks);
    return queue;
}

// ---------------------------------------------------------------------------------------------
// Dividends, fundamentals, blocks

std::vector<CFHSP> Market::Dividends(DWORD id) const
{
    const MarketGoods* g = Find(id);
    return g ? GetHistory(*g).events : std::vector<CFHSP>{};
}

bool Market::Fundamentals(DWORD id, CGoodsJBM& jbm) const
{
    jbm = CGoodsJBM{};
    const MarketGoods* g = Find(id);
    if (!g || (g->cls != GoodsClass::AShare && g->cls != GoodsClass::BShare))
        return false;
    Rng r(Key(m_seed, kTagFinance, id));
    jbm.m_dwGoodsID = id;
    // The last quarter's report.
    const DWORD y = m_date / 10000;
    const DWORD md = m_date % 10000;
    jbm.m_dwDate = md > 1031  ? y * 10000 + 930
                   : md > 831 ? y * 10000 + 630
                   : md > 430 ? y * 10000 + 331
                              : (y - 1) * 10000 + 1231;
    const History& h = GetHistory(*g);
    const double price = h.days.empty() ? 10 : h.days.back().close / 1000.0;
    const double total = static_cast<double>(g->totalShares);
    const double equity = total * price / r.Uniform(0.8, 4);
    const double assets = equity * r.Uniform(1.3, 3.5);
    const double revenue = assets * r.Uniform(0.2, 0.9);
    const double profit = (g->st ? -1 : 1) * revenue * r.Uniform(0.02, 0.15);
    auto set = [&](int item, double value) { jbm.m_pxItems[item] = static_cast<INT64>(value); };
    set(0, total);
    set(1, total * 0.2);
    set(2, total * 0.1);
    set(3, g->cls == GoodsClass::AShare ? static_cast<double>(g->floatShares) : 0);
    set(4, g->cls == GoodsClass::BShare ? static_cast<double>(g->floatShares) : 0);
    set(7, assets);
    set(8, assets * 0.45);
    set(9, assets * 0.3);
    set(10, assets * 0.05);
    set(11, assets * 0.1);
    set(12, (assets - equity) * 0.7);
    set(13, (assets - equity) * 0.3);
    set(14, equity * 0.3);
    set(15, equity * 0.3 / total * 1000000);
    set(16, equity);
    set(17, revenue);
    set(18, revenue * 0.25);
    set(19, profit * 0.05);
    set(20, profit * 1.1);
    set(21, profit * 0.08);
    set(22, profit * 0.02);
    set(23, profit * 0.01);
    set(25, profit * 1.2);
    set(26, profit);
    set(27, equity * 0.25);
    set(28, equity * 0.25 / total * 1000000);
    set(29, profit / total * 1000000);
    set(30, equity / total * 1000000);
    set(31, equity / total * 1000000 * 0.98);
    set(32, equity / assets * 10000);
    set(33, profit / equity * 10000);
    set(34, total - static_cast<double>(g->floatShares));
    const double holders = r.Uniform(8000, 300000);
    set(36, holders);
    set(37, static_cast<double>(g->floatShares) / holders * 10000);
    return true;
}

std::vector<DWORD> Market::Blocks() const
{
    std::vector<DWORD> ids;
    for (const MarketGoods& g : m_goods)
    {
        if (g.cls == GoodsClass::Block)
            ids.push_back(g.id);
    }
    return ids;
}

std::vector<DWORD> Market::BlockMembers(DWORD block) const
{
    const DWORD code = block % 1000000;
    std::vector<DWORD> ids;
    for (const MarketGoods& g : m_goods)
    {
        const bool member =
            (code / 1000 == 1 && std::binary_search(g.concepts.begin(), g.concepts.end(), code)) ||
            (code / 1000 == 2 && g.industry != 0 &&
             static_cast<DWORD>(2000 + g.industry) == code) ||
            (code / 1000 == 3 && g.region != 0 && static_cast<DWORD>(3000 + g.region) == code);
        if (member)
            ids.push_back(g.id);
    }
    return ids;
}

std::vector<DWORD> Market::BlocksOf(DWORD id) const
{
    std::vector<DWORD> codes;
    const MarketGoods* g = Find(id);
    if (!g)
        return codes;
    codes = g->concepts;
    if (g->industry)
        codes.push_back(static_cast<DWORD>(2000 + g->industry));
    if (g->region)
        codes.push_back(static_cast<DWORD>(3000 + g->region));
    return codes;
}

// ---------------------------------------------------------------------------------------------
// The program's forms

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
    rec.m_xAmount = q.amount;
    rec.m_dwTradeCount = static_cast<DWORD>(q.tradeCount);
    rec.m_xOpenInterest = q.openInterest;
    BYTE bids = 0;
    BYTE asks = 0;
    for (int i = 0; i < 10; ++i)
    {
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

void Market::FillGoods(const Quote& q, CGoods& goods) const
{
    const MarketGoods* g = Find(q.id);
    if (!g)
        return;
    goods.m_cMarket = static_cast<signed char>(MarketOf(g->id));
    goods.m_dwCode = GetGoodsCode(g->id);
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
    goods.m_xAmount = q.amount;
    goods.m_nTradeCount = q.tradeCount;
    goods.m_xOpenInterest = q.openInterest;
    // Slots: ask 10 .. ask 1, bid 1 .. bid 10.
    for (int i = 0; i < 10; ++i)
    {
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
}

} // namespace testkit
