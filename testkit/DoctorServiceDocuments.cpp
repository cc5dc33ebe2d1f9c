// The diagnosis documents the synthetic market gives: texts in the layouts the program reads
// (root array of one section object; "a / data" lists of objects; every value a string).
#include "core/goods/GoodsID.h"
#include "testkit/DoctorService.h"
#include "testkit/MarketShared.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace testkit
{

namespace doctordocs
{

using detail::Mix;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A JSON string of a GBK text.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// One object of string members: {"name": "value", ...}.
std::string Object(std::initializer_list<std::pair<const char*, std::string>> members)
{
    std::string out = "{";
    for (const auto& [name, value] : members)
    {
        if (out.size() > 1)
            out += ",";
        out += Quoted(name) + ":" + Quoted(value);
    }
    return out + "}";
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

// "name":[{"data":[items]}], the path a / data of the documents.
std::string Section(const char* name, const std::vector<std::string>& items)
{
    return Quoted(name) + ":[{\"data\":[" + Joined(items) + "]}]";
}

// The document: {"root":[{sections}]}.
std::string Document(const std::vector<std::string>& sections)
{
    return "{\"root\":[{" + Joined(sections) + "}]}";
}

std::string SixDigits(DWORD goodsId)
{
    return Format("%06u", static_cast<unsigned>(GetGoodsCode(goodsId)));
}

// The documents' dates: yyyymmdd, read by the terminal as a number.
std::string DocumentDate(DWORD date)
{
    return Format("%u", static_cast<unsigned>(date));
}

// The last four quarter ends before a date.
std::vector<DWORD> QuarterEnds(DWORD date)
{
    std::vector<DWORD> ends;
    const DWORD year = date / 10000;
    for (DWORD y = year - 2; y <= year; ++y)
        for (DWORD md : {331u, 630u, 930u, 1231u})
            if (y * 10000 + md < date)
                ends.push_back(y * 10000 + md);
    if (ends.size() > 4)
        ends.erase(ends.begin(), ends.end() - 4);
    return ends;
}

// A percent of the goods' own, -30.00 to 49.99.
double PercentOf(DWORD goodsId, int salt)
{
    return static_cast<double>(Mix(goodsId * 64 + static_cast<DWORD>(salt)) % 8000) / 100.0 - 30;
}

// The price change in percent over the last n bars (0 without them).
double ChangeOver(const std::vector<DayBar>& bars, size_t n)
{
    if (bars.size() <= n || bars[bars.size() - 1 - n].close <= 0)
        return 0;
    const double from = bars[bars.size() - 1 - n].close;
    return (bars.back().close - from) * 100.0 / from;
}

} // namespace doctordocs

using namespace doctordocs;

std::string DoctorService::IndustryName(int industry) const
{
    const MarketGoods* block =
        m_market.Find(MakeGoodsID(MARKET_BLOCK, kIndustryKeyBase + static_cast<DWORD>(industry)));
    return block != nullptr ? block->name : std::string("综合");
}

std::vector<const MarketGoods*> DoctorService::IndustryShares(int industry) const
{
    std::vector<const MarketGoods*> shares;
    for (const MarketGoods& other : m_market.Goods())
        if (other.cls == GoodsClass::AShare && other.industry == industry)
            shares.push_back(&other);
    return shares;
}

std::string DoctorService::MarketDocument(DWORD key, int32_t type) const
{
    if (type == kHomeListsType)
        return key == kHomeListsKey ? HomeListsDocument() : std::string();
    if (type == kIndustryNewsType || type == kSectorTrendType)
    {
        if (key <= kIndustryKeyBase || key >= kIndustryKeyBase + 1000 ||
            IndustryShares(static_cast<int>(key - kIndustryKeyBase)).empty())
            return std::string();
        return type == kIndustryNewsType ? IndustryNewsDocument(key) : SectorTrendDocument(key);
    }
    const MarketGoods* g = m_market.Find(key);
    if (g == nullptr)
        return std::string();
    if (type == kRatingType)
        return RatingDocument(key);
    if (g->cls != GoodsClass::AShare)
        return std::string();
    switch (type)
    {
    case kCompanyType:
        return CompanyDocument(*g);
    case kStockNewsType:
        return StockNewsDocument(*g);
    case kIndustryBackgroundType:
        return IndustryBackgroundDocument(*g);
    case kStockTrendType:
        return StockTrendDocument(*g);
    case kInstitutionsType:
        return InstitutionsDocument(*g);
    default:
        return std::string();
    }
}

std::string DoctorService::CompanyDocument(const MarketGoods& g) const
{
    const std::string industry = IndustryName(g.industry);
    const double revenue = PercentOf(g.id, 1), profit = PercentOf(g.id, 2);
    // Main business revenue in 10 000 yuan, as the reports give it: added up from the start of
    // the year (a quarter's report holds the year so far), the year before smaller by the
    // growth rate.
    const double annual = 20000.0 + static_cast<double>(Mix(g.id * 7 + 5) % 1980000);
    std::vector<std::string> graph;
    for (DWORD end : QuarterEnds(m_market.TradingDate()))
    {
        const DWORD quarter = end % 10000 / 300;
        const double yearShare =
            end / 10000 == m_market.TradingDate() / 10000 ? 1.0 : 1.0 / (1.0 + revenue / 100.0);
        const double sofar =
            annual * yearShare * (0.24 * quarter + (PercentOf(end, static_cast<int>(g.id)) / 1000));
        graph.push_back(Object(
            {{"Date", Format("%u", static_cast<unsigned>(end))}, {"line", Format("%.2f", sofar)}}));
    }
    // Where the goods stands among the shares of its industry by its total score.
    size_t less = 0, more = 0;
    for (const MarketGoods* other : IndustryShares(g.industry))
    {
        if (ScoreOf(other->id, kOverallScore) < ScoreOf(g.id, kOverallScore))
            ++less;
        else if (other->id != g.id)
            ++more;
    }
    return Document({
        Section("top", {Object({{"info", g.name + (profit >= 0 ? "盈利能力较强，业绩稳定增长"
                                                               : "盈利能力下降，业绩有所下滑")}})}),
        Section("XWord", {Object({{"TYPE", "company"},
                                  {"DES", g.name + "属于" + industry + "行业，主营业务突出。"}}),
                          Object({{"TYPE", "industry"},
                                  {"DES", industry + "行业景气度" +
                                              (Mix(g.industry) % 2 ? "回升" : "平稳")}})}),
        "\"result\":[{\"group\":[{\"data\":[" +
            Joined({Object({{"info", revenue >= 0 ? "主营收入增长" : "主营收入下降"},
                            {"GoodBad", revenue >= 0 ? "1" : "0"}}),
                    Object({{"info", profit >= 0 ? "净利润增长" : "净利润下降"},
                            {"GoodBad", profit >= 0 ? "1" : "0"}})}) +
            "]}]}]",
        "\"grow\":[{\"graph\":[{\"data\":[" + Joined(graph) + "]}]}]",
        Section("XDataIndustry",
                {Object({{"less", Format("%zu", less)},
                         {"more", Format("%zu", more)},
                         {"new", Format("%u", static_cast<unsigned>(Mix(g.id) % 3))},
                         {"quit", Format("%u", static_cast<unsigned>(Mix(g.id + 1) % 3))}})}),
        Section(
            "XData",
            {Object({{"TYPE", "主营收入增长率"}, {"Value", Format("%.2f%%", revenue)}}),
             Object({{"TYPE", "每股现金流"}, {"Value", Format("%.2f", PercentOf(g.id, 3) / 50)}}),
             Object({{"TYPE", "净利润增长率"}, {"Value", Format("%.2f%%", profit)}})}),
    });
}

std::string DoctorService::StockNewsDocument(const MarketGoods& g) const
{
    const std::vector<DayBar> bars = m_market.DayBars(g.id);
    static const char* const kEffects[] = {"利好", "中性", "利空"};
    std::vector<std::string> news;
    for (size_t i = 0; i < 3 && i < bars.size(); ++i)
    {
        const DWORD date = bars[bars.size() - 1 - i].date;
        const uint64_t mix = Mix(g.id * 8 + i);
        news.push_back(
            Object({{"Date", DocumentDate(date)},
                    {"DES", kEffects[mix % 3]},
                    {"Info", g.name + Format("发布第%zu号公告", i + 1)},
                    {"NewsID", Format("%u", static_cast<unsigned>(mix % 900000 + 100000))}}));
    }
    return Document({Section("recentNews", news),
                     Section("top", {Object({{"info", g.name + "近期消息面整体" +
                                                          (Mix(g.id) % 2 ? "偏暖" : "平淡")}})})});
}

std::string DoctorService::IndustryBackgroundDocument(const MarketGoods& g) const
{
    const std::vector<const MarketGoods*> shares = IndustryShares(g.industry);
    size_t rank = 1;
    for (const MarketGoods* other : shares)
        rank += ScoreOf(other->id, kOverallScore) > ScoreOf(g.id, kOverallScore);
    const std::string industry = IndustryName(g.industry);
    auto titles = [](const char* name, const std::string& title) {
        return Quoted(name) + ":[" + Object({{"title", title}}) + "]";
    };
    return Document({
        Section("stockinfo",
                {Object({{"info", Format("%s在%s行业%zu只股票中综合排名第%zu", g.name.c_str(),
                                         industry.c_str(), shares.size(), rank)}})}),
        Section("nowfuture",
                {Object({{"cur",
                          industry + "行业当前处于" + (Mix(g.industry) % 2 ? "扩张期" : "调整期")},
                         {"future", industry + "行业未来" +
                                        (Mix(g.industry + 1) % 2 ? "有望回暖" : "仍需观察")}})}),
        titles("evaluate", industry + "行业估值合理"),
        titles("grow", industry + "行业成长性一般"),
        titles("posi", Format("行业地位：第%zu名", rank)),
        titles("rank", Format("总分%.2f", ScoreOf(g.id, kOverallScore))),
    });
}

std::string DoctorService::RatingDocument(DWORD goodsId) const
{
    const MarketGoods* g = m_market.Find(goodsId);
    const double total = ScoreOf(goodsId, kOverallScore);
    // The share of the market's A shares this one's overall score stands above: the page
    // reads it into "评级高于...的股票".
    size_t shares = 0, below = 0;
    for (const MarketGoods& other : m_market.Goods())
    {
        if (other.cls != GoodsClass::AShare)
            continue;
        ++shares;
        below += ScoreOf(other.id, kOverallScore) < total;
    }
    const double standing = shares == 0 ? 0 : 100.0 * static_cast<double>(below) / shares;
    auto lines = [](const char* name, const char* title, std::vector<std::string> brights)
    {
        std::vector<std::string> items;
        for (const std::string& b : brights)
            items.push_back(Object({{"Bright", b}}));
        return Quoted(name) + ":[{\"title\":" + Quoted(title) + ",\"group\":[{\"data\":[" +
               Joined(items) + "]}]}]";
    };
    return "{\"root\":[{\"grade\":" + Quoted(GradeOf(goodsId)) + "," +
           Section("top", {Object({{"Summarize", g->name + "综合评级" + GradeOf(goodsId)},
                                   {"HowToDo", total >= 60 ? "逢低关注" : "观望为主"},
                                   {"Con", Format("%.2f%%", standing)},
                                   {"TotalScore", Format("%.2f", total)},
                                   {"IndustryType", IndustryName(g->industry)}})}) +
           "," +
           lines("stock_tech", "技术面",
                 {Format("技术得分%.2f", ScoreOf(goodsId, kStockTrendScore)),
                  ScoreOf(goodsId, kStockTrendScore) >= 50 ? "短线走势偏强" : "短线走势偏弱"}) +
           "," +
           lines("stock_texture", "基本面",
                 {Format("质地得分%.2f", ScoreOf(goodsId, kQualityScore)),
                  ScoreOf(goodsId, kCompanyScore) >= 50 ? "财务状况稳健" : "财务状况一般"}) +
           ",\"GoodStock\":[{\"data\":[" + RelatedStocks(goodsId) + "]}]}]}";
}

std::string DoctorService::StockTrendDocument(const MarketGoods& g) const
{
    const std::vector<DayBar> bars = m_market.DayBars(g.id);
    const double day = ChangeOver(bars, 1), week = ChangeOver(bars, 5),
                 month = ChangeOver(bars, 20);
    return Document(
        {Section("top", {Object({{"info", week >= 0 ? "短期趋势向上" : "短期趋势向下"},
                                 {"techdes", Format("近5日%s%.2f%%", week >= 0 ? "上涨" : "下跌",
                                                    week >= 0 ? week : -week)},
                                 {"TodayDes", Format("今日%s%.2f%%", day >= 0 ? "上涨" : "下跌",
                                                     day >= 0 ? day : -day)},
                                 {"LongDes", Format("近20日%s%.2f%%", month >= 0 ? "上涨" : "下跌",
                                                    month >= 0 ? month : -month)}})})});
}

std::string DoctorService::IndustryNewsDocument(DWORD industryKey) const
{
    const std::string industry = IndustryName(static_cast<int>(industryKey - kIndustryKeyBase));
    const DWORD date = m_market.TradingDate();
    const std::vector<DWORD> days = Market::TradingDays((date / 10000 - 1) * 10000 + 101, date);
    static const char* const kEffects[] = {"利好", "中性", "利空"};
    std::vector<std::string> news;
    for (size_t i = 0; i < 3 && i < days.size(); ++i)
    {
        const uint64_t mix = Mix(industryKey * 8 + i);
        news.push_back(
            Object({{"date", DocumentDate(days[days.size() - 1 - i])},
                    {"effect", kEffects[mix % 3]},
                    {"title", industry + Format("行业动态第%zu期", i + 1)},
                    {"NewsID", Format("%u", static_cast<unsigned>(mix % 900000 + 100000))}}));
    }
    return Document({Section("news", news)});
}

std::string DoctorService::SectorTrendDocument(DWORD industryKey) const
{
    const std::string industry = IndustryName(static_cast<int>(industryKey - kIndustryKeyBase));
    return Document({Section(
        "top", {Object({{"info", industry + "板块近期" +
                                     (Mix(industryKey) % 2 ? "强于大盘" : "弱于大盘")}})})});
}

std::string DoctorService::InstitutionsDocument(const MarketGoods& g) const
{
    const std::vector<DayBar> bars = m_market.DayBars(g.id);
    // Net money of the large and extra large orders a day, in ten thousands of yuan.
    std::vector<std::string> flows;
    double total = 0;
    for (size_t i = bars.size() > 10 ? bars.size() - 10 : 0; i < bars.size(); ++i)
    {
        const DayBar& b = bars[i];
        const double net = static_cast<double>(b.buyAmount[2] + b.buyAmount[3] - b.sellAmount[2] -
                                               b.sellAmount[3]) /
                           10000.0;
        total += net;
        flows.push_back(Object({{"TradeDate", Format("%u", static_cast<unsigned>(b.date))},
                                {"NetCapital", Format("%.2f", net)}}));
    }
    static const char* const kClasses[] = {"小单", "中单", "大单", "超大单"};
    std::vector<std::string> classes;
    for (int k = 3; k >= 0 && !bars.empty(); --k)
        classes.push_back(
            Object({{"Type", kClasses[k]},
                    {"Capital", Format("%.2f", static_cast<double>(bars.back().buyAmount[k] -
                                                                   bars.back().sellAmount[k]) /
                                                   10000.0)}}));
    std::vector<std::string> shares;
    for (DWORD end : QuarterEnds(m_market.TradingDate()))
        shares.push_back(Object({{"Rate", Format("%.2f", PercentOf(g.id + end, 4) + 30)},
                                 {"EndDate", DocumentDate(end)}}));
    return Document(
        {Section("CapitalInOutGraph", flows), Section("share", shares),
         Section("CapitalInOut", classes),
         Section("info", {Object({{"info", Format("近%zu日主力资金净%s%.2f万元", flows.size(),
                                                  total >= 0 ? "流入" : "流出",
                                                  total >= 0 ? total : -total)}})})});
}

std::string DoctorService::HomeListsDocument() const
{
    std::vector<const MarketGoods*> shares;
    for (const MarketGoods& g : m_market.Goods())
        if (g.cls == GoodsClass::AShare)
            shares.push_back(&g);
    static const char* const kLists[] = {"RisenTexture", "MedicalStar", "MostHot"};
    std::vector<std::string> items;
    for (int list = 0; list < 3; ++list)
    {
        // Each list its own six shares: the stars are the best overall scores of the market, the
        // others the first in an order of the list's own.
        std::vector<const MarketGoods*> order = shares;
        const size_t n = std::min(kHomeListRows, order.size());
        std::partial_sort(
            order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
            [list](const MarketGoods* a, const MarketGoods* b)
            {
                if (list == 1)
                    return ScoreOf(a->id, kOverallScore) > ScoreOf(b->id, kOverallScore);
                return Mix(a->id * 4 + list) < Mix(b->id * 4 + list);
            });
        std::vector<std::string> rows;
        for (size_t i = 0; i < n; ++i)
        {
            const DWORD id = order[i]->id;
            const double total = ScoreOf(id, kOverallScore);
            const std::string value =
                list == 2 ? Format("%u", static_cast<unsigned>(Mix(id) % 50000 + 1000))
                          : Format("%.2f", total);
            rows.push_back(Object({{"Change", Format("%.0f~%.0f", total * 0.8, total)},
                                   {"SecuCode", SixDigits(id)},
                                   {"SecuName", order[i]->name},
                                   {"Value", value}}));
        }
        items.push_back("{\"type\":" + Quoted(kLists[list]) + ",\"group\":[{\"data\":[" +
                        Joined(rows) + "]}]}");
    }
    return "{\"root\":[{\"item\":[" + Joined(items) + "]}]}";
}

} // namespace testkit
