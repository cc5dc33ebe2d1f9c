/*
 * Answers a quote server's news requests with lists and article bodies computed from the market's
 * data, so that a repeated question gets a repeated answer. Generators mix a goods id, a type, a
 * date or an index into a seed, and titles, times, lengths and text follow from it. Content given
 * through the setters takes the place of the computed content and is looked up first. The handlers
 * copy their settings under m_lock and release it before they ask for content, because the content
 * methods take the same lock. A client lists first, then asks for a body with the position and
 * length the list gave it.
 */
#include "testkit/NewsService.h"

#include "core/goods/GoodsID.h"

#include "testkit/MarketShared.h"
#include "testkit/ServiceSupport.h"

#include "core/text/Compress.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace testkit
{

namespace newsservice
{

using detail::Mix;

// MadeUpSections takes a prefix of these, so the order matters: MakeBody puts advertising in index
// 0 and index 10. The count of twelve is also the upper bound of the section count drawn there.
const char* const kSectionTitles[] = {"最新提示", "公司概况", "财务分析", "股东研究",
                                      "股本结构", "分红融资", "经营分析", "主力追踪",
                                      "资本运作", "行业分析", "公司大事", "高管介绍"};

// Lines of ours that fill a section; %s is the goods' name, %d numbers.
const char* const kPhrases[] = {
    // The company's reported figures (FinanceLineOf).
    ("公司主营业务稳步发展，报告期内实现营业收入%.2f亿元，同比增长%d.%02d%%，"
     "归属于上市公司股东的净利润%.2f亿元。"),
    "%s近三年研发投入占营业收入的比例保持在%d%%左右，新产品贡献的收入逐年提高。",
    "截至报告期末，公司股东总数为%d户，较上期减少%d户，户均持股数量有所上升。",
    "每股收益(元)\t%.2f\t每股净资产(元)\t%.2f\t净资产收益率\t%.2f%%",
    "前十大流通股东合计持有%d.%02d%%的流通股份，其中基金持股比例较上期增加%d.%02d个百分点。",
    "公司所处行业集中度持续提升，%s在细分市场的占有率排名第%d位。",
    "董事会审议通过利润分配预案：每10股派发现金红利%d.%02d元(含税)，不送红股，不以公积金转增股本。",
    "经营活动产生的现金流量净额为%d.%02d亿元，应收账款周转天数为%d天。",
    "公司计划未来三年在华东、华南地区新建%d个生产基地，预计总投资约%d亿元。",
    "报告期内公司完成定向增发，募集资金净额%d.%02d亿元，全部用于主营业务扩产项目。",
    "主要产品毛利率为%d.%02d%%，较去年同期变动%d.%02d个百分点，原材料价格波动是主要原因。",
    "董事长：张某某    总经理：李某某    董事会秘书：王某某    证券事务代表：赵某某",
};

// Where the phrase holds the name, it is split there: the text before is copied as it stands, and
// only the text after goes through snprintf, with the numbers alone. A percent sign placed before
// the name would therefore not be treated as a format.
std::string Format(const char* pszFormat, const std::string& name, uint64_t seed)
{
    // Each phrase takes the name at most once, and numbers from the seed.
    char buffer[512];
    // Each number is 0 to 99, so that a pair fits a "%d.%02d" field: 7 and 5 read as 7.05.
    int n[8];
    for (int i = 0; i < 8; ++i)
        n[i] = static_cast<int>(Mix(seed + static_cast<uint64_t>(i)) % 100);
    const std::string format(pszFormat);
    if (format.find("%s") != std::string::npos)
    {
        const size_t at = format.find("%s");
        const std::string before = format.substr(0, at);
        const std::string after = format.substr(at + 2);
        snprintf(buffer, sizeof(buffer), after.c_str(), n[0], n[1], n[2], n[3]);
        return before + name + buffer;
    }
    // A phrase takes as many of the eight numbers as it has fields, and snprintf ignores the
    // surplus. A phrase with more than eight fields, or more than four after the name above, would
    // read arguments that were not passed.
    snprintf(buffer, sizeof(buffer), pszFormat, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]);
    return buffer;
}

// The phrases that state the company's reported figures: they read the figures the market
// sends as fundamentals, so that a section and the finance panel agree.
constexpr size_t kResultsPhrase = 0;
// These constants are positions in kPhrases: when a phrase is inserted or moved there, they have
// to move with it, or FinanceLineOf fills the wrong sentence.
constexpr size_t kHoldersPhrase = 2;
constexpr size_t kPerSharePhrase = 3;

// Takes only the three results phrases; a phrase that is neither of the first two is filled as the
// per-share one. The growth rate and the fall in holders are not among the fundamentals and come
// from the seed.
std::string FinanceLineOf(size_t phrase, const CGoodsJBM& jbm, uint64_t seed)
{
    char buffer[512];
    // Hundredths of a percent, 0 to 2999: 1234 prints as 12.34%. The fall in holders below is 0 to
    // 99 thousandths of their number, so 50000 holders and a draw of 30 give 30 * 50000 / 1000 =
    // 1500 fewer.
    const int growth = static_cast<int>(Mix(seed) % 3000);
    const int holders = static_cast<int>(jbm.GetFinanceValue(36));
    // Revenue and net profit are kept in 10,000 yuan: shown in 100 million.
    if (phrase == kResultsPhrase)
        snprintf(buffer, sizeof(buffer), kPhrases[phrase], jbm.GetFinanceValue(17) / 10000,
                 growth / 100, growth % 100, jbm.GetFinanceValue(26) / 10000);
    else if (phrase == kHoldersPhrase)
        snprintf(buffer, sizeof(buffer), kPhrases[phrase], holders,
                 static_cast<int>(Mix(seed + 1) % 100) * holders / 1000);
    else
        snprintf(buffer, sizeof(buffer), kPhrases[phrase], jbm.GetFinanceValue(29),
                 jbm.GetFinanceValue(30), jbm.GetFinanceValue(33));
    return buffer;
}

// The provider's advertising lines the program strips (the wording of ours that the program's
// marker table names).
const char kBanner[] = "★★★本资讯平台手机短信服务 个股动态随时掌握★★★";
const char kDashes[] = "──────────";
const char kMonthly[] = "手机短信包月订制服务";
const char kSubscribe[] = "手机短信订阅分享本平台证券专家最新的研究成果。订阅方式：";

// Builds one section: a heading, then 30 to 89 seeded lines with the advertising mixed in. The
// result has to be the same on each call with the same figures, since the list announces the
// body's size and AnswerBody builds the text anew and compares the size.
std::string MakeBody(const MarketGoods& goods, const CGoodsJBM& jbm, int index,
                     const char* pszTitle)
{
    // An index below 64 keeps the sections of neighbouring goods ids from sharing a seed.
    const uint64_t seed = Mix(static_cast<uint64_t>(goods.id) * 64 + static_cast<uint64_t>(index));
    std::string body;
    char head[128];
    snprintf(head, sizeof(head), "【%s】%s(%06u)", pszTitle, goods.name.c_str(),
             static_cast<unsigned>(goods.id % 1000000));
    body += head;
    body += "\r\n\r\n";
    if (index == 0)
    {
        body += kBanner;
        body += "\r\n发送个股代码至本平台短信服务号即可订阅当日公告提醒，每条0.1元。\r\n";
        body += kDashes;
        body += "\r\n";
    }
    const int nLines = 30 + static_cast<int>(seed % 60);
    const int nPhrases = static_cast<int>(std::size(kPhrases));
    for (int i = 0; i < nLines; ++i)
    {
        // One value per line serves several choices: its remainder picks the phrase, its bits from
        // the eighth up decide on a blank line (about one in five), and the whole of it seeds the
        // numbers in the phrase.
        const uint64_t s = Mix(seed + static_cast<uint64_t>(i) * 7919);
        const size_t phrase = static_cast<size_t>(s % static_cast<uint64_t>(nPhrases));
        body += phrase == kResultsPhrase || phrase == kHoldersPhrase || phrase == kPerSharePhrase
                    ? FinanceLineOf(phrase, jbm, s)
                    : Format(kPhrases[phrase], goods.name, s);
        // Paragraphs now and then.
        body += (s >> 8) % 5 == 0 ? "\r\n\r\n" : "\r\n";
        // Index 10 exists only when MadeUpSections draws 11 or 12 sections. The advertisement goes
        // in once, halfway: with 45 lines it follows the line with i equal to 22.
        if (index == 10 && i == nLines / 2)
        {
            body += kMonthly;
            body += "：编辑短信发送至本平台服务号，即可每日收到个股研究简报。\r\n";
            body += kDashes;
            body += "\r\n";
        }
    }
    // About one section in three ends with the subscription lines, so text both with and without a
    // closing advertisement occurs.
    if (seed % 3 == 0)
    {
        body += kSubscribe;
        body += "发送\"订阅\"加股票代码至本平台服务号。\r\n资费说明：每月5元，可随时退订。\r\n";
    }
    return body;
}

} // namespace newsservice

// The handlers keep a pointer to this object, so it has to stay alive for as long as the server
// may call them.
NewsService::NewsService(QuoteServer& server, const Market& market) : m_market(market)
{
    server.Handle(kListPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerList(session, request); });
    server.Handle(kBodyPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerBody(session, request); });
    // Type 800 is left out because it shares packet 28801 with 803; AnswerPacked tells the two
    // apart by the request's check value.
    for (int type : {801, 802, 803, 804, 805, 806})
        server.Handle(PackedPacketOf(type),
                      [this](QuoteSession& session, const QuotePacket& request)
                      { AnswerPacked(session, request); });
}

// Only A shares have computed sections; an unknown id or other goods give an empty list.
std::vector<NewsSection> NewsService::MadeUpSections(uint32_t goodsId) const
{
    std::vector<NewsSection> out;
    const MarketGoods* pGoods = m_market.Find(goodsId);
    if (pGoods == nullptr || pGoods->cls != GoodsClass::AShare)
        return out;
    // Zeroed first, so that figures the market does not fill in read as zero rather than as
    // leftover memory.
    CGoodsJBM jbm{};
    m_market.Fundamentals(goodsId, jbm);
    // 6 to 12 sections, fixed for a goods id. The upper end is the size of kSectionTitles, which
    // the loop indexes without a check, so the 7 and that table have to change together.
    const int nCount = 6 + static_cast<int>(newsservice::Mix(goodsId ^ 0xF10u) % 7);
    for (int i = 0; i < nCount; ++i)
        out.push_back({newsservice::kSectionTitles[i],
                       newsservice::MakeBody(*pGoods, jbm, i, newsservice::kSectionTitles[i])});
    return out;
}

// Sections that were set win even when the vector is empty, which is how a stock can be made to
// have none. The lock covers only the lookup, and the caller gets a copy that a later SetSections
// does not touch.
std::vector<NewsSection> NewsService::Sections(uint32_t goodsId) const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_set.find(goodsId);
        if (it != m_set.end())
            return it->second;
    }
    return MadeUpSections(goodsId);
}

void NewsService::SetSections(uint32_t goodsId, std::vector<NewsSection> sections)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_set[goodsId] = std::move(sections);
}

// The lower bound keeps the offset in AnswerBody's loop moving forward, as a size of zero would
// never end it. The upper bound is the largest value of the signed 16-bit field that carries a
// chunk's length.
void NewsService::SetChunkSize(int bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nChunkSize = std::clamp(bytes, 1, 32767);
}

// Zero, which negative values also become, means no limit. With a limit, AnswerBody stops after
// that many chunks, and a longer body stays incomplete at the client.
void NewsService::SetChunkLimit(int chunks)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nChunkLimit = std::max(chunks, 0);
}

// Counts requests as they arrive, before they are checked, so those that are too short to answer
// are included.
int NewsService::ListRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nListRequests;
}

int NewsService::BodyRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nBodyRequests;
}

namespace newsservice
{

const char* const kStockNews[] = {
    "%s：主力资金连续三日净流入", "%s盘中异动 成交量较昨日放大", "%s获多家机构调研",
    "%s所属板块午后走强",         "%s披露近期经营情况",          "%s股价创近期新高",
    "%s大宗交易成交一笔",         "%s融资余额小幅增加",          "%s入选行业龙头名单",
};

// The periodic announcements, each once a year in its season: a day of a window that starts
// at a month and day and lasts some days.
struct SeasonalAnnouncement
{
    const char* pszFormat;
    // Written without a leading zero: 115 is January 15.
    int nFirst; // mmdd
    // The offset drawn is 0 to nDays - 1, so 115 with 15 days gives January 15 to 29.
    int nDays;
};
const SeasonalAnnouncement kSeasonal[] = {
    {"%s：业绩预告", 115, 15},         {"%s：年度报告", 320, 40},
    {"%s：第一季度报告", 420, 10},     {"%s：独立董事述职报告", 320, 40},
    {"%s：股东大会决议公告", 510, 50}, {"%s：利润分配实施公告", 605, 50},
    {"%s：半年度报告", 815, 15},       {"%s：第三季度报告", 1020, 10},
};

// yyyymmdd n calendar days after a date.
DWORD NewsDaysAfter(DWORD date, int n)
{
    // Relies on mktime to carry a day past the end of its month: 20230320 plus 39 is day 59 of
    // March, which comes out as April 28.
    std::tm t = {};
    t.tm_year = static_cast<int>(date / 10000) - 1900;
    t.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    t.tm_mday = static_cast<int>(date % 100) + n;
    // Noon, so that a one-hour clock change cannot push the result into a neighbouring day.
    t.tm_hour = 12;
    std::mktime(&t);
    return static_cast<DWORD>((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
}

// The announcements of any time of the year.
const char* const kOccasional[] = {
    "%s：董事会决议公告",     "%s：关于股东减持的公告", "%s：关于重大合同的公告",
    "%s：关于回购股份的公告", "%s：关于股东增持的公告", "%s：关于对外投资的公告",
};

const char* const kPackedTitles[] = {
    "央行开展逆回购操作 市场流动性合理充裕", "两市成交额连续放大 北向资金小幅净流入",
    "多个行业板块轮动 机构看好结构性机会",   "新能源产业链景气度回升",
    "券商板块午后拉升 多只个股涨停",         "半导体设备国产化进程加快",
    "消费电子需求回暖 龙头公司订单饱满",     "基建投资稳步推进 建材板块走强",
};

std::string NewsTitleOf(const char* pszFormat, const std::string& name)
{
    char buffer[160];
    snprintf(buffer, sizeof(buffer), pszFormat, name.c_str());
    return buffer;
}

// yyyymmdd two years before.
DWORD TwoYearsBefore(DWORD date)
{
    return date - 20000;
}

} // namespace newsservice

// The company type lists the goods' sections and returns before m_items is looked at, so items set
// for that type have no effect here. Other types give what was set, or else what MadeUpItems
// computes.
std::vector<NewsListItem> NewsService::ListItems(int16_t type, uint32_t goodsId) const
{
    if (type == kCompanyType)
    {
        std::vector<NewsListItem> out;
        const std::vector<NewsSection> sections = Sections(goodsId);
        // The stamps run one second apart from 09:00:00, so twelve sections end at 90011. At 90005
        // the last ones would still lie ahead, and the whole list moves to the trading day before,
        // which keeps its items on a single date.
        DWORD date = m_market.TradingDate(), clockDate = 0, clockTime = 0;
        Market::ClockNow(clockDate, clockTime);
        // Stamped at 09:00 of the trading date: before then, the weekday before's.
        if (date == clockDate && !sections.empty() && 90000 + sections.size() - 1 > clockTime)
            date = detail::TradingDaysBefore(date, 1);
        // The list also tells the client how to ask for each body: AnswerBody turns the locator
        // back into the index i and insists on the length given here, which is in bytes.
        for (size_t i = 0; i < sections.size(); ++i)
            out.push_back({static_cast<int32_t>(date), 90000 + static_cast<int32_t>(i),
                           sections[i].title, BodyLocator(static_cast<int>(i)),
                           static_cast<int32_t>(sections[i].body.size())});
        return out;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_items.find({type, goodsId});
        if (it != m_items.end())
            return it->second;
    }
    return MadeUpItems(type, goodsId);
}

// Computes news (101) or announcements (102) for A shares and indexes, and nothing for other types
// or goods. Each item gets the position (nIndex + 1) * 1000, by which ItemBody finds it again in a
// freshly computed list.
std::vector<NewsListItem> NewsService::MadeUpItems(int16_t type, uint32_t goodsId) const
{
    std::vector<NewsListItem> out;
    const MarketGoods* pGoods = m_market.Find(goodsId);
    if (pGoods == nullptr ||
        (pGoods->cls != GoodsClass::AShare && pGoods->cls != GoodsClass::Index) ||
        (type != 101 && type != 102))
        return out;
    const uint64_t seed =
        newsservice::Mix(static_cast<uint64_t>(goodsId) * 131 + static_cast<uint64_t>(type));
    if (type == 101)
    {
        // A few news of each recent day at times of its trading minutes; today's up to now.
        const std::vector<WORD>& minutes = Market::MinuteTimes(goodsId / 1000000 == 0 ? 0 : 1);
        DWORD today = 0, now = 0;
        Market::ClockNow(today, now);
        int nIndex = 0;
        for (DWORD date : m_market.MinuteDays())
        {
            // Two to five draws a day. Each picks a minute as hhmm, and the factor 100 below makes
            // it hhmmss: 935 becomes 93500.
            const int nCount = 2 + static_cast<int>(newsservice::Mix(seed ^ date) % 4);
            std::vector<int32_t> times;
            for (int i = 0; i < nCount && !minutes.empty(); ++i)
            {
                const uint64_t s = newsservice::Mix(seed + date * 16 + static_cast<uint64_t>(i));
                const int32_t time = minutes[s % minutes.size()] * 100;
                // A draw still ahead of the clock is dropped. The rest are sorted before they are
                // numbered, so an item that comes due later in the day lands behind those already
                // shown that day and leaves their positions alone.
                if (date == today && static_cast<DWORD>(time) > now)
                    continue;
                times.push_back(time);
            }
            std::sort(times.begin(), times.end());
            for (int32_t time : times)
            {
                // Title and length depend on the running number and not on the minute drawn; the
                // length is 600 to 2599 bytes.
                const uint64_t s = newsservice::Mix(seed + static_cast<uint64_t>(nIndex) * 7);
                out.push_back({static_cast<int32_t>(date), time,
                               newsservice::NewsTitleOf(
                                   newsservice::kStockNews[s % std::size(newsservice::kStockNews)],
                                   pGoods->name),
                               (nIndex + 1) * 1000, 600 + static_cast<int32_t>(s % 2000)});
                ++nIndex;
            }
        }
        return out;
    }
    // Two years of announcements, or since the listing when later, in the evening: the
    // periodic ones in their seasons, others now and then, never the same title twice running.
    const DWORD today = m_market.TradingDate();
    // Two yyyymmdd numbers, so the larger one is the later date; a stock listed within the two
    // years starts at its listing.
    const DWORD first = std::max(newsservice::TwoYearsBefore(today), pGoods->listDate);
    const std::vector<DWORD> days = Market::TradingDays(first, today);
    int nIndex = 0;
    std::string strLast;
    // Today's evening announcements are not out before their time.
    DWORD clockDate = 0, clockTime = 0;
    Market::ClockNow(clockDate, clockTime);
    // Appends one announcement unless it is not yet due or would repeat the last title. Callers
    // advance nOfDay even when the item is dropped, so the next one of that day keeps its own
    // minute: the first is at 18:30, the second at 18:31.
    auto add = [&](DWORD date, int nOfDay, const char* pszFormat, uint64_t s)
    {
        const int32_t time = 183000 + nOfDay * 100;
        if (date == clockDate && static_cast<DWORD>(time) > clockTime)
            return;
        std::string title = newsservice::NewsTitleOf(pszFormat, pGoods->name);
        if (title == strLast)
            return;
        strLast = title;
        out.push_back({static_cast<int32_t>(date), time, std::move(title), (nIndex + 1) * 1000,
                       800 + static_cast<int32_t>((s >> 16) % 4000)});
        ++nIndex;
    };
    for (size_t d = 0; d < days.size(); ++d)
    {
        // The trading day before this one, so that a target on a closed day is caught exactly
        // once: for Saturday 20240420, Monday 20240422 is on or after it and Friday 20240419 is
        // before it. On the first day there is no predecessor, and first - 1 lets a target on that
        // day still count.
        const DWORD date = days[d], before = d > 0 ? days[d - 1] : first - 1;
        int nOfDay = 0;
        for (size_t k = 0; k < std::size(newsservice::kSeasonal); ++k)
        {
            const newsservice::SeasonalAnnouncement& a = newsservice::kSeasonal[k];
            // This year's date in the window; the announcement comes on the first trading day
            // on or after it.
            const DWORD year = date / 10000;
            // Seeded by the year and the row, not by the date: the loop meets each row on each
            // trading day and has to find the same target every time, or an announcement could
            // come twice or not at all in a year.
            const uint64_t s = newsservice::Mix(seed + year * 16 + k);
            const DWORD target = newsservice::NewsDaysAfter(
                year * 10000 + static_cast<DWORD>(a.nFirst), static_cast<int>(s % a.nDays));
            if (date >= target && before < target)
                add(date, nOfDay++, a.pszFormat, s);
        }
        // About one trading day in 23 brings an occasional announcement. Its title is picked from
        // other bits of the value, as the remainder by 23 is already known to be zero here.
        const uint64_t s = newsservice::Mix(seed + date);
        if (s % 23 == 0)
        {
            // The occasional title; the next one when it would repeat the last.
            const size_t n = std::size(newsservice::kOccasional);
            size_t k = (s >> 8) % n;
            if (newsservice::NewsTitleOf(newsservice::kOccasional[k], pGoods->name) == strLast)
                k = (k + 1) % n;
            add(date, nOfDay++, newsservice::kOccasional[k], s);
        }
    }
    return out;
}

// Items are to be given oldest first, since AnswerList takes the newest from the end. Bodies for
// types 101 and 102 are computed to the lengths given here; for other types SetBody has to supply
// them.
void NewsService::SetListItems(int16_t type, uint32_t goodsId, std::vector<NewsListItem> items)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_items[{type, goodsId}] = std::move(items);
}

// Zero means that the whole list is sent. Otherwise the list is cut off after that many replies
// while each reply still states the full total, so a client can see that items are outstanding.
void NewsService::SetListReplyLimit(int replies)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nListReplyLimit = std::max(replies, 0);
}

// At least one, because AnswerList's loop advances by this number.
void NewsService::SetListChunk(int items)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_nListChunk = std::clamp(items, 1, 1000);
}

// The result 0 marks a type that does not exist, and PackedItems uses it as its validity test.
uint16_t NewsService::PackedPacketOf(int type)
{
    switch (type)
    {
    case 800:
    case 803:
        return 28801;
    case 801:
        return 32001;
    case 802:
        return 32101;
    case 804:
        return 32301;
    case 805:
        return 32401;
    case 806:
        return 32501;
    default:
        return 0;
    }
}

// goodsId matters only for type 800, where it has to be known to the market and its name is put
// before the titles. AnswerPacked passes its check value here for the other types too, and it is
// ignored.
std::vector<PackedNewsItem> NewsService::PackedItems(int type, uint32_t goodsId) const
{
    std::vector<PackedNewsItem> out;
    if (PackedPacketOf(type) == 0)
        return out;
    const std::vector<DWORD> days = m_market.MinuteDays();
    const MarketGoods* pGoods = type == 800 ? m_market.Find(goodsId) : nullptr;
    if (type == 800 && pGoods == nullptr)
        return out;
    const uint64_t seed =
        newsservice::Mix(static_cast<uint64_t>(type) * 977 + (type == 800 ? goodsId : 0));
    // Ids count up from here, one for each of the four daily slots: the first of type 801 is
    // 80100001. The count goes up before the clock is looked at, so a slot that is not yet due
    // still uses its id.
    uint32_t newsId = static_cast<uint32_t>(type) * 100000;
    // Today's only up to the clock; an item keeps its id whenever it shows.
    DWORD today = 0, now = 0;
    Market::ClockNow(today, now);
    for (DWORD date : days)
        for (int i = 0; i < 4; ++i)
        {
            const uint64_t s = newsservice::Mix(seed + date * 8 + static_cast<uint64_t>(i));
            // The slots fall in the hours 8, 11, 14 and 17, with a minute of 0 to 59 from the
            // seed.
            const int hour = 8 + i * 3, minute = static_cast<int>(s % 60);
            ++newsId;
            if (date == today && static_cast<DWORD>(hour * 10000 + minute * 100) > now)
                continue;
            char dateTime[32];
            snprintf(dateTime, sizeof(dateTime), "%04u-%02u-%02u %02d:%02d:00",
                     static_cast<unsigned>(date / 10000), static_cast<unsigned>(date / 100 % 100),
                     static_cast<unsigned>(date % 100), hour, minute);
            std::string title =
                newsservice::kPackedTitles[s % std::size(newsservice::kPackedTitles)];
            if (pGoods)
                title = pGoods->name + "：" + title;
            out.push_back({newsId, title, dateTime, "本平台资讯"});
        }
    return out;
}

// The items are written first and compressed as a block; the check value and the compressed length
// go in front uncompressed. The check is echoed from the request. If compression fails, the length
// is 0 and nothing follows it.
std::string NewsService::PackedReply(int32_t check, uint8_t error,
                                     const std::vector<PackedNewsItem>& items)
{
    BodyWriter list;
    list.U8(error).I16(0).I32(static_cast<int32_t>(items.size()));
    for (const PackedNewsItem& item : items)
        list.I32(static_cast<int32_t>(item.newsId))
            .String(item.title)
            .String(item.dateTime)
            .String(item.extra)
            .String("")
            .String("");
    const std::string bytes = list.Data();
    CCompress packer;
    packer.SetInput(bytes.data(), static_cast<int>(bytes.size()));
    std::string packed;
    if (packer.Compress())
        packed.assign(reinterpret_cast<const char*>(packer.GetOutput()),
                      static_cast<size_t>(packer.GetOutputLength()));
    return BodyWriter().I32(check).I32(static_cast<int32_t>(packed.size())).Bytes(packed).Data();
}

int NewsService::PackedRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nPackedRequests;
}

// One packet carries two kinds of question: a news id of zero asks for the list, any other for
// that item's body. Body requests are therefore counted here and again in AnswerPackedBody. A
// request under eight bytes gets no reply.
void NewsService::AnswerPacked(QuoteSession& session, const QuotePacket& request)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nPackedRequests;
    }
    if (request.body.size() < 8)
        return;
    const int32_t check = I32At(request.body, 0);
    const uint32_t newsId = U32At(request.body, 4);
    if (newsId != 0)
    {
        AnswerPackedBody(session, request, check, newsId);
        return;
    }
    int type = 0;
    switch (request.packetId)
    {
    case 28801:
        // 999999999 stands for the general list on this packet; any other check value is read as
        // the goods id whose news is wanted.
        type = check == 999999999 ? 803 : 800;
        break;
    case 32001:
        type = 801;
        break;
    case 32101:
        type = 802;
        break;
    case 32301:
        type = 804;
        break;
    case 32401:
        type = 805;
        break;
    case 32501:
        type = 806;
        break;
    default:
        return;
    }
    session.Reply(request, PackedReply(check, 0, PackedItems(type, static_cast<uint32_t>(check))));
}

namespace newsservice
{

// The fields after the request's leading string; false when the body is too short.
bool SkipString(const std::string& body, size_t& at)
{
    if (body.size() < 2)
        return false;
    // The length is two bytes, low byte first; 0xFFFF means that the real length follows in four
    // more. A string of 3 bytes puts the next field at 5, one of 70000 bytes at 2 + 4 + 70000 =
    // 70006.
    const size_t n = static_cast<uint8_t>(body[0]) | static_cast<uint8_t>(body[1]) << 8;
    at = 2 + (n == 0xFFFF ? 4 + U32At(body, 2) : n);
    return at <= body.size();
}

int16_t I16At(const std::string& body, size_t at)
{
    if (body.size() < at + 2)
        return 0;
    return static_cast<int16_t>(static_cast<uint8_t>(body[at]) | static_cast<uint8_t>(body[at + 1])
                                                                     << 8);
}

} // namespace newsservice

// A request that is too short for its fields gets no reply, while a list without items gets an
// empty one, so that a client can tell that there is nothing. Offsets are counted from the end of
// the leading string; the two bytes at offset 6 are not read.
void NewsService::AnswerList(QuoteSession& session, const QuotePacket& request)
{
    int nChunk = 0, nReplyLimit = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nListRequests;
        nChunk = m_nListChunk;
        nReplyLimit = m_nListReplyLimit;
    }
    size_t at = 0;
    if (!newsservice::SkipString(request.body, at) || request.body.size() < at + 10)
        return;
    const int16_t type = newsservice::I16At(request.body, at);
    const uint32_t goodsId = U32At(request.body, at + 2);
    const int16_t wanted = newsservice::I16At(request.body, at + 8);
    const std::vector<NewsListItem> items = ListItems(type, goodsId);
    const int nHeld = static_cast<int>(items.size());
    // A negative count is taken as zero. With 10 items held and 4 wanted, nSkip becomes 6, and the
    // replies cover items 6 to 9 in their stored order.
    const int nSent = std::min(nHeld, std::max<int>(wanted, 0));
    // The newest items when fewer are wanted than held.
    const int nSkip = nHeld - nSent;
    // The F10 sections announce what they send; the other lists all that the server has.
    const int nTotal = type == kCompanyType ? nSent : nHeld;
    // Sends the items from nFirst up to but not including nEnd, both counted within the wanted
    // ones. The callers set clear on the first reply of an answer and leave it off on the
    // following ones.
    auto reply = [&](int nFirst, int nEnd, uint8_t clear)
    {
        BodyWriter w;
        w.String("").I16(type).I32(static_cast<int32_t>(goodsId)).U8(clear);
        w.I16(static_cast<int16_t>(nTotal)).I16(static_cast<int16_t>(nEnd - nFirst));
        for (int i = nFirst; i < nEnd; ++i)
        {
            const NewsListItem& item = items[static_cast<size_t>(nSkip + i)];
            w.U8(1).I16(0).I32(item.date).I32(item.time).String(item.title);
            w.I32(item.bodyPos).I32(item.bodyLen).I32(static_cast<int32_t>(goodsId));
        }
        session.Reply(request, w.Data());
    };
    if (type == kCompanyType)
    {
        if (nSent <= 3)
        {
            reply(0, nSent, 1);
            return;
        }
        // A longer list arrives in two replies: the program waits for the whole of it.
        reply(0, nSent / 2, 1);
        // The second half takes the odd item: 7 sections go out as 3 and then 4.
        reply(nSent / 2, nSent, 0);
        return;
    }
    // The loop below does not run for an empty list, so without this the request would stay
    // unanswered.
    if (nSent == 0)
    {
        reply(0, 0, 1);
        return;
    }
    int nReplies = 0;
    // 50 items in chunks of 20 go out as 20, 20 and 10; a reply limit of 2 stops after 40.
    for (int nFirst = 0; nFirst < nSent && (nReplyLimit == 0 || nReplies < nReplyLimit);
         nFirst += nChunk, ++nReplies)
        reply(nFirst, std::min(nSent, nFirst + nChunk), nFirst == 0 ? 1 : 0);
}

// Looks the body up by type, owner and locator and sends it in chunks. An unknown locator or a
// length that differs from the body's is met with silence, which also happens when the content was
// changed between the client's list and its body request.
void NewsService::AnswerBody(QuoteSession& session, const QuotePacket& request)
{
    int nChunkSize = 0, nChunkLimit = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nBodyRequests;
        nChunkSize = m_nChunkSize;
        nChunkLimit = m_nChunkLimit;
    }
    size_t at = 0;
    if (!newsservice::SkipString(request.body, at) || request.body.size() < at + 14)
        return;
    const int16_t type = newsservice::I16At(request.body, at);
    const uint32_t owner = U32At(request.body, at + 2);
    const int32_t locator = I32At(request.body, at + 6);
    const int32_t length = I32At(request.body, at + 10);
    std::string body;
    if (type == kCompanyType)
    {
        const std::vector<NewsSection> sections = Sections(owner);
        // Locators are whole thousands counted from one: 3000 is index 2, while 0 gives -1 and is
        // refused, as is 3001 for its remainder.
        const int index = locator / 1000 - 1;
        if (locator % 1000 != 0 || index < 0 || index >= static_cast<int>(sections.size()))
            return;
        body = sections[static_cast<size_t>(index)].body;
    }
    else
        body = ItemBody(type, owner, locator);
    if (body.empty() || static_cast<int32_t>(body.size()) != length)
        return;
    int nSent = 0;
    // Each chunk carries the whole length and its own offset, so a client can place it and tell
    // when it has everything: 70000 bytes at 32767 go out as 32767, 32767 and 4466. The cut is by
    // bytes and may split a character, so the chunks have to be joined before the text is decoded.
    for (size_t offset = 0; offset < body.size(); offset += static_cast<size_t>(nChunkSize))
    {
        if (nChunkLimit > 0 && nSent == nChunkLimit)
            break;
        const std::string chunk = body.substr(offset, static_cast<size_t>(nChunkSize));
        session.Reply(request, BodyWriter()
                                   .String("")
                                   .I16(type)
                                   .I32(static_cast<int32_t>(owner))
                                   .I32(locator)
                                   .I32(length)
                                   .I32(static_cast<int32_t>(offset))
                                   .I16(static_cast<int16_t>(chunk.size()))
                                   .Bytes(chunk)
                                   .Data());
        ++nSent;
    }
}

} // namespace testkit

namespace testkit
{

// The body's size in bytes has to equal the length in its list item, or AnswerBody will not send
// it. Section texts do not come from here but from SetSections.
void NewsService::SetBody(int16_t type, uint32_t owner, int32_t locator, std::string body)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bodies[{type, owner, locator}] = std::move(body);
}

// Returns an empty string when nothing is known under the key, which AnswerBody takes as no
// answer. Otherwise the text is built from the list item whose position matches, its title first.
std::string NewsService::ItemBody(int16_t type, uint32_t owner, int32_t locator) const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_bodies.find({type, owner, locator});
        if (it != m_bodies.end())
            return it->second;
    }
    if (type != 101 && type != 102)
        return std::string();
    for (const NewsListItem& item : ListItems(type, owner))
    {
        if (item.bodyPos != locator)
            continue;
        // Whole phrases, then ASCII blanks to the length, so that no character is cut.
        std::string body = item.title + "\r\n\r\n";
        const MarketGoods* pGoods = m_market.Find(owner);
        const std::string name = pGoods ? pGoods->name : std::string("本公司");
        // Has no end condition of its own: each line adds at least its line break, so the length
        // is reached and the break below ends it.
        for (uint64_t i = 0;; ++i)
        {
            const uint64_t s = newsservice::Mix(static_cast<uint64_t>(locator) * 31 + i);
            const std::string line =
                newsservice::Format(newsservice::kPhrases[s % std::size(newsservice::kPhrases)],
                                    name, s) +
                "\r\n";
            if (body.size() + line.size() > static_cast<size_t>(item.bodyLen))
                break;
            body += line;
        }
        // Brings the body to exactly the announced length, as AnswerBody requires. An item set
        // with a length shorter than its title has the title cut here.
        body.resize(static_cast<size_t>(item.bodyLen), ' ');
        return body;
    }
    return std::string();
}

// Does not check the id against a list: any id without a body of its own gets twelve computed
// phrases, in paragraphs of four.
std::string NewsService::PackedBody(uint32_t newsId) const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_packedBodies.find(newsId);
        if (it != m_packedBodies.end())
            return it->second;
    }
    std::string body = "<p>";
    for (uint64_t i = 0; i < 12; ++i)
    {
        const uint64_t s = newsservice::Mix(static_cast<uint64_t>(newsId) * 17 + i);
        body += newsservice::Format(newsservice::kPhrases[s % std::size(newsservice::kPhrases)],
                                    "本公司", s);
        body += i % 4 == 3 ? "</p><p>" : "";
    }
    return body + "</p>";
}

// An empty body is a way to make the item fail: AnswerPackedBody then replies with code 0 and no
// text.
void NewsService::SetPackedBody(uint32_t newsId, std::string body)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_packedBodies[newsId] = std::move(body);
}

// Code 1 is followed by the body and three empty strings, any other code by nothing. The block is
// compressed and framed as in PackedReply.
std::string NewsService::PackedBodyReply(int32_t check, uint8_t code, const std::string& body)
{
    BodyWriter inner;
    inner.U8(code);
    if (code == 1)
        inner.String(body).String("").String("").String("");
    const std::string bytes = inner.Data();
    CCompress packer;
    packer.SetInput(bytes.data(), static_cast<int>(bytes.size()));
    std::string packed;
    if (packer.Compress())
        packed.assign(reinterpret_cast<const char*>(packer.GetOutput()),
                      static_cast<size_t>(packer.GetOutputLength()));
    return BodyWriter().I32(check).I32(static_cast<int32_t>(packed.size())).Bytes(packed).Data();
}

int NewsService::PackedBodyRequests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nPackedBodyRequests;
}

void NewsService::AnswerPackedBody(QuoteSession& session, const QuotePacket& request, int32_t check,
                                   uint32_t newsId)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_nPackedBodyRequests;
    }
    const std::string body = PackedBody(newsId);
    session.Reply(request, PackedBodyReply(check, body.empty() ? 0 : 1, body));
}

// The function returned refers to the market, which has to outlive it. Codes such as "sh600000"
// are accepted; another length or prefix, or a number with trailing letters such as "sh60000x",
// gives an empty name, as does a stock the market does not hold.
std::function<std::string(const std::string& code)> MarketNewsNames(const Market& market)
{
    return [&market](const std::string& code) -> std::string
    {
        if (code.size() != 8 || (code.compare(0, 2, "sh") != 0 && code.compare(0, 2, "sz") != 0))
            return std::string();
        char* end = nullptr;
        const unsigned long number = std::strtoul(code.c_str() + 2, &end, 10);
        if (end != code.c_str() + code.size())
            return std::string();
        // The prefix is already known to be "sh" or "sz", so its second letter is enough to
        // decide.
        const int nMarket = code[1] == 'h' ? MARKET_SH : MARKET_SZ;
        const MarketGoods* pGoods = market.Find(MakeGoodsID(nMarket, static_cast<DWORD>(number)));
        return pGoods ? pGoods->name : std::string();
    };
}

} // namespace testkit
