// The synthetic market's goods universe: the goods of every kind with their names, codes,
// shares and blocks, and their fundamentals.
#include "testkit/MarketShared.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace testkit
{

using namespace detail;

namespace
{

// ---------------------------------------------------------------------------------------------
// Names (GBK literals: this file is compiled with the program charset).

// A share's first word: two characters, one of each list, paired into made-up names. All are
// first-level GB2312 characters, whose pinyin initials the program knows.
const char* const kFirstChars[] = {
    "澜", "溯", "蔚", "湛", "铂", "琅", "棠", "衡", "汀",
    "屿", "朔", "澄", "砚", "枫", "杉", "桐", "柏", "槐",
};
// Each entry is one character of two bytes in GBK, as in kFirstChars, so a first word is always 4
// bytes long. BuildUniverse relies on that when it cuts names with substr(0, 4). The lists give 18
// x 19 = 342 first words.
const char* const kSecondChars[] = {
    "苇", "鹤", "雁", "鸥", "翠", "磐", "峦", "溪", "涧", "汐",
    "澈", "霖", "霓", "骏", "驰", "骋", "鹏", "鸿", "鹰",
};

// Takes two draws from the caller's stream. The result may repeat: uniqueness is up to the caller,
// which checks it against the names already given out.
std::string UniverseFirstWord(Rng& rng)
{
    return std::string(kFirstChars[rng.Range(0, std::size(kFirstChars) - 1)]) +
           kSecondChars[rng.Range(0, std::size(kSecondChars) - 1)];
}

// An industry is known elsewhere by its position here plus one: MarketGoods::industry holds 1 for
// the first row, and its block has the code 2001. Zero is kept for goods without an industry.
struct IndustryInfo
{
    const char* name;        // block name, at most 8 bytes
    // Each is two characters, 4 bytes, so first word and suffix fill exactly the 8 bytes that the
    // classification step copies.
    const char* suffixes[3]; // second half of share names
};

// The order of the rows is part of the generated data: moving one changes block codes and the
// industry behind each drawn number. A suffix may stand in two rows, as 能源 does, so uniqueness has
// to be checked on the whole name.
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

// Numbered like the industries: MarketGoods::region is the position plus one, and the block's code
// is 3000 plus that, so the first entry is region 1 and block 3001.
const char* const kRegions[] = {
    "北京板块", "上海板块", "天津板块", "重庆板块", "河北板块", "山西板块", "辽宁板块", "吉林板块",
    "黑龙江",   "江苏板块", "浙江板块", "安徽板块", "福建板块", "江西板块", "山东板块", "河南板块",
    "湖北板块", "湖南板块", "广东板块", "海南板块", "四川板块", "贵州板块", "云南板块", "陕西板块",
    "甘肃板块", "青海板块", "内蒙古",   "广西板块", "西藏板块", "宁夏板块", "新疆板块",
};
const int kRegionCount = static_cast<int>(std::size(kRegions));

// Unlike industry and region, a share stores the finished block code of a concept: 1001 plus the
// position here.
const char* const kConcepts[] = {
    "人工智能", "新能源车", "光伏概念", "芯片概念", "国企改革", "一带一路",
    "数字经济", "锂电池",   "医疗器械", "消费电子", "大数据",   "云计算",
    "储能概念", "机器人",   "军民融合", "央企重组", "高送转",   "举牌概念",
};
const int kConceptCount = static_cast<int>(std::size(kConcepts));

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

Market::Market(uint64_t seed, DWORD tradingDate, MarketSize size)
    : m_seed(seed), m_date(tradingDate), m_size(size)
{
    // A weekend date falls back to its Friday. This has to come before the universe is built,
    // because listing dates, first trading days and the months of the futures are all derived from
    // m_date.
    while (!IsWeekday(m_date))
        m_date = AddDays(m_date, -1);
    BuildUniverse();
    // Needs the finished universe: it looks goods up by binary search and picks index members by
    // float, special treatment and listing date.
    BuildMembers();
}

Market::~Market() = default;

namespace
{

// A board of A shares: how many codes of a range, and the codes it always has.
struct UniverseBoard
{
    int market;
    DWORD lo, hi;
    // The total for the board, with the codes of always counted in it and not added on top.
    int count;
    std::vector<DWORD> always;
};

// The small market of the unit tests: a few hundred shares.
std::vector<UniverseBoard> SmallBoards()
{
    // 390 shares in all. BuildUniverse adds one new listing per exchange and the B shares to
    // these.
    return {
        {MARKET_SH, 600000, 603999, 170, {}}, {MARKET_SH, 688001, 688599, 20, {}},
        {MARKET_SZ, 1, 999, 60, {}},          {MARKET_SZ, 2001, 2999, 70, {}},
        {MARKET_SZ, 300001, 300999, 70, {}},
    };
}

// The full market: the size of the exchanges' boards over their real code ranges, with the
// codes every trader knows.
std::vector<UniverseBoard> FullBoards()
{
    // 5300 shares in all. Every range is much wider than its count, which keeps the redrawing of
    // duplicate codes short.
    return {
        {MARKET_SH, 600000, 605999, 1700, {600000, 600036, 600519, 601318}},
        {MARKET_SH, 688001, 689999, 580, {688981}},
        {MARKET_SZ, 1, 1999, 520, {1, 2, 858}},
        {MARKET_SZ, 2001, 3999, 1100, {2594}},
        {MARKET_SZ, 300001, 301999, 1400, {300750}},
    };
}

// ChiNext and STAR shares move up to 20% a day.
bool IsWideLimitBoard(DWORD id)
{
    const DWORD code = GetGoodsCode(id);
    return (GetGoodsMarket(id) == MARKET_SH && code >= 688000 && code <= 689999) ||
           (GetGoodsMarket(id) == MARKET_SZ && code >= 300000 && code <= 301999);
}

} // namespace

// Fills m_goods in two passes: first the goods with their codes and names, all drawn from one
// stream, then the details of each share from a stream of its own. Sorting and classification
// follow, since both need the complete list.
void Market::BuildUniverse()
{
    // One stream serves all names and codes, so the sequence of draws matters: an extra draw
    // anywhere shifts every name and code drawn after it for the same seed.
    Rng rng(Key(m_seed, kTagUniverse));
    const bool full = m_size == MarketSize::Full;
    std::set<std::string> names;
    std::set<DWORD> used; // goods ids given out
    // Default listing date of all goods, 4 x 365 calendar days back. Futures, new listings and a
    // quarter of the other shares get a later one.
    const DWORD historyStart = AddDays(m_date, -4 * 365);

    // The reference returned points into m_goods and holds only until the next add, which may
    // reallocate the vector. Code that needs a goods for longer keeps its index, as shares does.
    auto add = [&](int market, DWORD code, const std::string& name, GoodsClass cls) -> MarketGoods&
    {
        MarketGoods g;
        g.id = MakeGoodsID(market, code);
        g.name = name;
        g.cls = cls;
        g.listDate = historyStart;
        m_goods.push_back(g);
        names.insert(name);
        used.insert(g.id);
        return m_goods.back();
    };
    // A share name not used yet: a first word and an industry word.
    auto shareName = [&](int industry) -> std::string
    {
        // Draws until the name is free. The name is not reserved here but only by add, so a caller
        // may still shorten or replace it first.
        for (;;)
        {
            std::string name = UniverseFirstWord(rng);
            name += kIndustries[industry - 1].suffixes[rng.Range(0, 2)];
            if (!names.count(name))
                return name;
        }
    };
    // count distinct codes from lo..hi, ascending, the given ones among them.
    auto codes = [&](DWORD lo, DWORD hi, int count, const std::vector<DWORD>& always = {})
    {
        // The set drops duplicates and sorts. The loop ends only if lo..hi, together with the
        // given codes, holds at least count different codes; the tightest call takes 44 out of 99.
        std::set<DWORD> set(always.begin(), always.end());
        while (static_cast<int>(set.size()) < count)
            set.insert(static_cast<DWORD>(rng.Range(lo, hi)));
        return std::vector<DWORD>(set.begin(), set.end());
    };

    // Added first, so that their names are already taken when the drawn names are checked.
    for (const FixedGoods& f : kFixedGoods)
        add(f.market, f.code, f.name, f.cls);

    // A shares of both exchanges and their boards.
    const double stShare = full ? 0.03 : 0.05;
    // Indices into m_goods of all A and B shares, valid until the list is sorted.
    std::vector<size_t> shares;
    for (const UniverseBoard& b : full ? FullBoards() : SmallBoards())
    {
        for (DWORD code : codes(b.lo, b.hi, b.count, b.always))
        {
            const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
            std::string name = shareName(industry);
            if (rng.Chance(stShare))
            {
                // "ST" or "*ST" before the first word.
                name = std::string(rng.Chance(0.5) ? "*ST" : "ST") + name.substr(0, 4);
                // Only 342 first words with two prefixes are possible, so a clash can happen. The
                // share then gets a fresh ordinary name and is no longer in special treatment, as
                // that is read from the name later.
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
        // Starts over with a new code, industry and name when the name or the goods id is taken.
        // In the full market the Shanghai range 605000 to 605999 overlaps the main board, so a
        // code can really be in use.
        for (;;)
        {
            const DWORD code = market == MARKET_SH ? static_cast<DWORD>(rng.Range(605000, 605999))
                                                   : static_cast<DWORD>(rng.Range(301000, 301599));
            const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
            // Six bytes are the first word and one character of the suffix; with the N the name is
            // 7 bytes long.
            const std::string name = "N" + shareName(industry).substr(0, 6);
            if (names.count(name) || used.count(MakeGoodsID(market, code)))
                continue;
            MarketGoods& g = add(market, code, name, GoodsClass::AShare);
            g.industry = industry;
            // Listing date equal to m_date is the mark of a first trading day. It later means no
            // price limit, no suspension and no place among the largest shares of an index.
            g.listDate = m_date;
            shares.push_back(m_goods.size() - 1);
            break;
        }
    }
    // B shares.
    for (DWORD code : codes(900901, 900999, full ? 44 : 8))
    {
        const int industry = static_cast<int>(rng.Range(1, kIndustryCount));
        const std::string name = shareName(industry).substr(0, 4) + "B股";
        // A taken name drops the code instead of drawing again, so there may be fewer B shares
        // than codes asked for.
        if (names.count(name))
            continue;
        add(MARKET_SH, code, name, GoodsClass::BShare).industry = industry;
        shares.push_back(m_goods.size() - 1);
    }
    for (DWORD code : codes(200001, 200999, full ? 40 : 8))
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
    // The code must agree with BlocksOf, which computes 2000 + industry for numbers from 1. The
    // regions below follow the same pattern with 3000.
    for (int i = 0; i < kIndustryCount; ++i)
        add(MARKET_BLOCK, static_cast<DWORD>(2001 + i), kIndustries[i].name, GoodsClass::Block);
    for (int i = 0; i < kRegionCount; ++i)
        add(MARKET_BLOCK, static_cast<DWORD>(3001 + i), kRegions[i], GoodsClass::Block);
    // Index futures: this month, next month and the next two quarter months.
    {
        int y = static_cast<int>(m_date / 10000);
        int m = static_cast<int>(m_date / 100 % 100);
        std::vector<std::pair<int, int>> months;
        // i counts months ahead, with the year carried over. From November: i = 0 and 1 give
        // November and December, i = 2 and 3 are no quarter months, i = 4 gives March and i = 7
        // June of the next year.
        for (int i = 0; months.size() < 4; ++i)
        {
            const int mm = (m - 1 + i) % 12 + 1;
            const int yy = y + (m - 1 + i) / 12;
            if (i < 2 || (mm % 3 == 0 && i > 1))
                months.emplace_back(yy, mm);
        }
        for (size_t i = 0; i < months.size(); ++i)
        {
            // Two digits of the year, then the month: March 2025 gives 2503 and the name IF2503.
            const DWORD code = static_cast<DWORD>(months[i].first % 100 * 100 + months[i].second);
            char name[8];
            std::snprintf(name, sizeof(name), "IF%04u", static_cast<unsigned>(code));
            MarketGoods& g = add(MARKET_IF, code, name, GoodsClass::Future);
            // By position the contracts were listed 40, 60, 240 and 300 trading days ago.
            // TradingDaysBefore needs a trading day to start from, which the constructor has made
            // of m_date.
            g.listDate = TradingDaysBefore(m_date, i < 2 ? 40 + static_cast<int>(i) * 20
                                                         : 120 + static_cast<int>(i) * 60);
        }
    }
    // Hong Kong shares.
    for (DWORD code : codes(1, 3999, 12))
    {
        std::string name = UniverseFirstWord(rng) + (rng.Chance(0.5) ? "控股" : "集团");
        // 控股 is also a suffix of one industry, so the name may already belong to a share. The code
        // is then left out.
        if (names.count(name))
            continue;
        add(MARKET_HK, code, name, GoodsClass::HongKong);
    }

    // Regions, concepts, listing dates, shares and suspensions of the shares.
    for (size_t i : shares)
    {
        MarketGoods& g = m_goods[i];
        // Keyed by the goods id, so a share's details depend on the seed and its code, not on its
        // place in the list or on the shares before it.
        Rng r(Key(m_seed, kTagGoods, g.id));
        g.region = static_cast<int>(r.Range(1, kRegionCount));
        if (g.cls == GoodsClass::AShare)
        {
            // Up to three draws, repeats dropped: 1005, 1003, 1005 leaves 1003 and 1005 after the
            // sort.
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
        // Uniform in the logarithm, so that sizes spread evenly by factor: half of the shares lie
        // below about 1.26 billion, the geometric mean of the two bounds. A plain uniform draw
        // would make nearly all of them large.
        g.totalShares = static_cast<int64_t>(std::exp(r.Uniform(std::log(2e8), std::log(8e9))));
        g.totalShares -= g.totalShares % 10000;
        g.floatShares =
            static_cast<int64_t>(static_cast<double>(g.totalShares) * r.Uniform(0.4, 1));
        // Rounded down to whole hundreds, so the float never exceeds the total.
        g.floatShares -= g.floatShares % 100;
        // The small market uses a higher rate, about 10 of its 390 shares, so that tests are
        // likely to meet some; the full market gets about 21 of 5300.
        g.suspended = g.listDate != m_date && r.Chance(full ? 0.004 : 0.025);
    }

    // Find searches by halves and needs this order. The indices in shares are stale from here on,
    // so the loop over them has to run before.
    std::sort(m_goods.begin(), m_goods.end(),
              [](const MarketGoods& a, const MarketGoods& b) { return a.id < b.id; });

    // The program's own classification of every goods; its limit rule where the goods has one.
    for (MarketGoods& g : m_goods)
    {
        CGoods goods;
        goods.m_cMarket = static_cast<signed char>(MarketOf(g.id));
        goods.m_dwCode = GetGoodsCode(g.id);
        // Copies 8 bytes at most, the name being bytes and not characters.
        std::memcpy(goods.m_szName, g.name.data(), std::min<size_t>(g.name.size(), 8));
        goods.Classify();
        g.kind = goods.m_cKind;
        g.category = goods.m_dwCategory;
        const bool limited = g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare ||
                             g.cls == GoodsClass::Fund || g.cls == GoodsClass::Bond ||
                             g.cls == GoodsClass::Future;
        g.limitRatio = limited ? goods.m_dLimitRatio : 0;
        // True for a name that begins with the prefix. It has to be set before the limit below
        // reads it.
        g.st = g.name.rfind("ST", 0) == 0 || g.name.rfind("*ST", 0) == 0;
        // The exchanges' rules for A shares, which the program's own ratio does not know: 20%
        // on ChiNext and STAR, 5% for special treatment elsewhere, none on the first day.
        if (g.cls == GoodsClass::AShare)
            g.limitRatio = g.listDate == m_date     ? 0
                           : IsWideLimitBoard(g.id) ? 0.2
                           : g.st                   ? 0.05
                                                    : 0.1;
        // In thousandths of a yuan for shares, the unit that Fundamentals divides by 1000: a tick
        // of 10 is 0.01 yuan, and 1 is 0.001 yuan for goods quoted to three decimals.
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

// Null for an unknown id. The pointer leads into m_goods and needs it sorted by id.
const MarketGoods* Market::Find(DWORD id) const
{
    auto it = std::lower_bound(m_goods.begin(), m_goods.end(), id,
                               [](const MarketGoods& g, DWORD v) { return g.id < v; });
    return it != m_goods.end() && it->id == id ? &*it : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fundamentals and blocks

bool Market::Fundamentals(DWORD id, CGoodsJBM& jbm) const
{
    // Cleared before the checks, so a caller gets an empty record, not its old contents, when the
    // result is false.
    jbm = CGoodsJBM{};
    const MarketGoods* g = Find(id);
    if (!g || (g->cls != GoodsClass::AShare && g->cls != GoodsClass::BShare))
        return false;
    Rng r(Key(m_seed, kTagFinance, id));
    jbm.m_dwGoodsID = id;
    // The last quarter's report.
    const DWORD y = m_date / 10000;
    const DWORD md = m_date % 10000;
    // Follows the deadlines for reports, not the quarter ends: on 30 April the answer is still 31
    // December of the year before, and from 1 May on it is 31 March.
    jbm.m_dwDate = md > 1031  ? y * 10000 + 930
                   : md > 831 ? y * 10000 + 630
                   : md > 430 ? y * 10000 + 331
                              : (y - 1) * 10000 + 1231;
    const History& h = GetHistory(*g);
    // The last close in yuan, or 10 for a share without any history.
    const double price = h.days.empty() ? 10 : h.days.back().close / 1000.0;
    const double total = static_cast<double>(g->totalShares);
    // Works back from the market value through a price-to-book ratio of 0.8 to 4: a billion shares
    // at 10 yuan with a ratio of 2 give an equity of 5 billion. Assets, revenue and profit are
    // then scaled from it, so the figures fit one another.
    const double equity = total * price / r.Uniform(0.8, 4);
    const double assets = equity * r.Uniform(1.3, 3.5);
    const double revenue = assets * r.Uniform(0.2, 0.9);
    // Shares in special treatment show a loss, and every item derived from the profit turns
    // negative with it.
    const double profit = (g->st ? -1 : 1) * revenue * r.Uniform(0.02, 0.15);
    // The items are integers and the fraction is cut off, hence the scaling below: values per
    // share are multiplied by 1000000 and ratios by 10000. An equity of half the assets becomes
    // 5000.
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

// Only the last six digits of the argument count as the block's code.
std::vector<DWORD> Market::BlockMembers(DWORD block) const
{
    return Members(MakeGoodsID(MARKET_BLOCK, block % 1000000));
}

// Never fails: an id without members yields the shared empty list. The result is a reference, not
// a copy.
const std::vector<DWORD>& Market::Members(DWORD id) const
{
    static const std::vector<DWORD> kNone;
    auto it = m_members.find(id);
    return it != m_members.end() ? it->second : kNone;
}

bool Market::IsComposite(const MarketGoods& g) const
{
    return m_members.count(g.id) != 0;
}

void Market::BuildMembers()
{
    // Blocks: a concept's, an industry's or a region's shares.
    for (const MarketGoods& g : m_goods)
    {
        for (DWORD code : BlocksOf(g.id))
        {
            const DWORD block = MakeGoodsID(MARKET_BLOCK, code);
            // The goods are visited by ascending id, so each list comes out sorted. An entry is
            // created with its first member, so a block that no share belongs to does not count as
            // a composite.
            if (Find(block))
                m_members[block].push_back(g.id);
        }
    }

    // Indexes: a composite takes every share of its exchange, the others the largest shares by
    // float of their boards (not in special treatment, not on their first day).
    auto isBoard = [](const MarketGoods& g, int market, DWORD lo, DWORD hi)
    {
        const DWORD code = GetGoodsCode(g.id);
        return g.cls == GoodsClass::AShare && GetGoodsMarket(g.id) == market && code >= lo &&
               code <= hi;
    };
    // Ranks the eligible shares by float, drops the first skip of them and returns the next take
    // by ascending id. With fewer candidates than asked for, the list is shorter or empty.
    auto largest = [&](auto inBoard, size_t skip, size_t take)
    {
        std::vector<const MarketGoods*> candidates;
        for (const MarketGoods& g : m_goods)
        {
            if (inBoard(g) && !g.st && g.listDate != m_date)
                candidates.push_back(&g);
        }
        // Stable, so shares with equal floats keep their order by id and the choice at the cut
        // does not vary.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const MarketGoods* a, const MarketGoods* b)
                         { return a->floatShares > b->floatShares; });
        std::vector<DWORD> ids;
        for (size_t i = skip; i < candidates.size() && i < skip + take; ++i)
            ids.push_back(candidates[i]->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const bool full = m_size == MarketSize::Full;
    auto size = [&](int small, int fullSize)
    { return static_cast<size_t>(full ? fullSize : small); };
    auto shMain = [&](const MarketGoods& g) { return isBoard(g, MARKET_SH, 600000, 605999); };
    auto star = [&](const MarketGoods& g) { return isBoard(g, MARKET_SH, 688000, 689999); };
    auto shA = [&](const MarketGoods& g) { return shMain(g) || star(g); };
    auto szA = [&](const MarketGoods& g) { return isBoard(g, MARKET_SZ, 1, 301999); };
    auto sme = [&](const MarketGoods& g) { return isBoard(g, MARKET_SZ, 2001, 2999); };
    auto chiNext = [&](const MarketGoods& g) { return isBoard(g, MARKET_SZ, 300000, 301999); };
    auto both = [&](const MarketGoods& g) { return shA(g) || szA(g); };
    // Unlike largest, this takes B shares, special treatment and new listings as well.
    auto exchange = [&](int market)
    {
        std::vector<DWORD> ids;
        for (const MarketGoods& g : m_goods)
        {
            if ((g.cls == GoodsClass::AShare || g.cls == GoodsClass::BShare) &&
                GetGoodsMarket(g.id) == market)
                ids.push_back(g.id);
        }
        return ids;
    };
    // The skips chain the three broad indexes without overlap: in the full market 300 takes ranks
    // 1 to 300, 905 ranks 301 to 800 and 852 ranks 801 to 1800. Changing one size means changing
    // the skips after it.
    std::map<DWORD, std::vector<DWORD>> samples = {
        {MakeGoodsID(MARKET_SH, 1), exchange(MARKET_SH)},
        {MakeGoodsID(MARKET_SH, 10), largest(shMain, 0, size(40, 180))},
        {MakeGoodsID(MARKET_SH, 16), largest(shMain, 0, size(15, 50))},
        {MakeGoodsID(MARKET_SH, 300), largest(both, 0, size(60, 300))},
        {MakeGoodsID(MARKET_SH, 905), largest(both, size(60, 300), size(100, 500))},
        {MakeGoodsID(MARKET_SH, 852), largest(both, size(160, 800), size(150, 1000))},
        {MakeGoodsID(MARKET_SH, 688), largest(star, 0, size(10, 50))},
        {MakeGoodsID(MARKET_SZ, 399001), largest(szA, 0, size(60, 500))},
        {MakeGoodsID(MARKET_SZ, 399005), largest(sme, 0, size(20, 100))},
        {MakeGoodsID(MARKET_SZ, 399006), largest(chiNext, 0, size(20, 100))},
        {MakeGoodsID(MARKET_SZ, 399106), exchange(MARKET_SZ)},
    };
    for (auto& [id, ids] : samples)
    {
        // An index whose list came out empty gets no entry, so IsComposite is false for it.
        if (Find(id) && !ids.empty())
            m_members[id] = std::move(ids);
    }
}

// Returns block codes, not goods ids: concepts first, then industry, then region. BuildMembers
// turns them into ids. An unknown id gives an empty list.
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

} // namespace testkit
