/*
 * Answers the requests of a news client with made-up lists and articles. AddNewsPages binds each
 * path to a handler, and every handler first asks NewsOverride whether the test has stored a fault
 * or a body of its own for that page. Otherwise the lists take their dates from NewsTimeline or
 * NewsWeekday, which count back from the process's clock, and the articles derive their text from
 * the id, address or path requested. Chinese text is GBK in plain literals and UTF-8 in u8
 * literals, so each answer has to keep to one of them or escape the text to ASCII.
 */
#include "testkit/NewsPages.h"

#include "testkit/MarketClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace testkit
{

namespace
{

// This file is compiled to GBK literals: the UTF-8 texts are u8 literals.
std::string NewsUtf8(const char8_t* psz)
{
    // Only reinterprets the bytes, no conversion takes place. The text must end with a zero byte.
    return std::string(reinterpret_cast<const char*>(psz));
}

// China-time date of the process's clock nDaysBack weekdays before today (0: today, or the
// Friday before on a weekend).
uint32_t NewsWeekday(int nDaysBack)
{
    int64_t ms = pelvar::Clock().UnixMs();
    int nLeft = nDaysBack;
    for (;;)
    {
        // The number of the day in China: the time is shifted by 8 hours before the division, so
        // the day changes at midnight there. Day 0, 1 January 1970, was a Thursday, hence the + 4.
        const int64_t day = (ms / 1000 + 8 * 3600) / 86400;
        const int weekday = static_cast<int>((day + 4) % 7); // 0 Sunday
        if (weekday != 0 && weekday != 6)
        {
            // Weekdays alone use up the count. On a Monday with nDaysBack 1, Monday takes it to 0,
            // Sunday and Saturday are passed over, and the loop stops on Friday.
            if (nLeft == 0)
                break;
            --nLeft;
        }
        ms -= 86400000;
    }
    uint32_t date = 0, time = 0;
    ChinaTimeOf(ms, date, time);
    return date;
}

// A list item's China date, hour and minute.
struct NewsStamp
{
    // As yyyymmdd, the form that NewsDateText takes apart.
    uint32_t date = 0;
    int hour = 0;
    int minute = 0;
};

// The stamps of a list of `count` items, newest first: on each weekday back from today (the
// Friday before on a weekend) its nPerDay slots, slot(nDay, k) the k-th as hhmm, latest first.
// Today's slots still to come are left out, so that no item is dated later than the clock.
std::vector<NewsStamp> NewsTimeline(size_t count, int nPerDay,
                                    const std::function<int(int nDay, int k)>& slot)
{
    // Returns exactly count stamps whenever nPerDay is positive, and the handlers index the result
    // without a check. A slot has to be a valid hhmm, since it is split into hour and minute as it
    // stands.
    std::vector<NewsStamp> out;
    // Without slots no day would add anything and the loop below would never end.
    if (nPerDay <= 0)
        return out;
    out.reserve(count);
    int64_t ms = pelvar::Clock().UnixMs();
    uint32_t today = 0, now = 0;
    ChinaTimeOf(ms, today, now);
    std::vector<int> day;
    // The step back stands in the loop header so that the continue for weekends takes it too. nDay
    // counts weekdays only, which keeps the slot patterns free of gaps.
    for (int nDay = 0; out.size() < count; ms -= 86400000)
    {
        const int64_t dayNumber = (ms / 1000 + 8 * 3600) / 86400;
        const int weekday = static_cast<int>((dayNumber + 4) % 7); // 0 Sunday
        if (weekday == 0 || weekday == 6)
            continue;
        uint32_t date = 0, time = 0;
        ChinaTimeOf(ms, date, time);
        day.clear();
        for (int k = 0; k < nPerDay; ++k)
        {
            const int hhmm = slot(nDay, k);
            // now is hhmmss, so a slot of 1030 is compared as 103000. Earlier days keep all of
            // their slots.
            if (date != today || static_cast<uint32_t>(hhmm) * 100 <= now)
                day.push_back(hhmm);
        }
        // slot may give its times in any order; the list has to run from the latest to the
        // earliest within a day.
        std::sort(day.begin(), day.end(), std::greater<>());
        for (size_t k = 0; k < day.size() && out.size() < count; ++k)
            out.push_back({date, day[k] / 100, day[k] % 100});
        // Also counts a today whose slots are all still to come: early on a Monday the Friday
        // before is then day 1, not day 0.
        ++nDay;
    }
    return out;
}

// 20240305 becomes 2024-03-05.
std::string NewsDateText(uint32_t date)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
    return sz;
}

// A parameter that is not there reads as an empty string, the same as one sent without a value.
std::string NewsParam(const HttpRequestInfo& request, const char* pszName)
{
    const auto it = request.params.find(pszName);
    return it == request.params.end() ? std::string() : it->second;
}

std::vector<std::string> NewsSplit(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string part;
    // Empty parts are dropped, so a,,b, gives a and b, and an empty text gives no parts at all.
    while (std::getline(in, part, sep))
        if (!part.empty())
            out.push_back(part);
    return out;
}

// The test's answer of a list when it set one: its body, or the fault it set.
std::optional<HttpAnswer> NewsOverride(HttpService& service, const std::string& name)
{
    // The fault is looked at before the body. A value other than the three below has no effect.
    if (const auto fault = service.Store().Get(NewsFaultKey(name)))
    {
        // Only delays: afterwards the stored body, if there is one, or the handler's normal answer
        // is still sent. The wait blocks the thread that handles the request.
        if (*fault == "slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(kNewsSlowReplyMs));
        if (*fault == "http500")
            return HttpAnswer{500, "internal error", "text/plain"};
        if (*fault == "nonjson")
            return HtmlAnswer("<html><body>service busy</body></html>");
    }
    // Sent as stored with status 200, so the test decides on both the format and the encoding.
    if (const auto body = service.Store().Get(NewsBodyKey(name)))
        return HttpAnswer{200, *body, "text/plain; charset=utf-8"};
    // Tells the handler to build its own answer.
    return std::nullopt;
}

// UTF-8 bytes kept as plain char pointers, so that they can go through EscapeUtf8AsUnicode; it
// would misread the GBK literals of the next two tables.
const char* const kHeadlinesUtf8[] = {
    reinterpret_cast<const char*>(u8"国务院常务会议部署稳增长举措"),
    reinterpret_cast<const char*>(u8"央行：保持流动性合理充裕"),
    reinterpret_cast<const char*>(u8"沪深两市成交额连续五日超万亿"),
    reinterpret_cast<const char*>(u8"证监会发布上市公司监管新规"),
    reinterpret_cast<const char*>(u8"多地出台措施提振消费"),
    reinterpret_cast<const char*>(u8"新能源汽车销量同比增长三成"),
};

const char* const kMakerHeadlines[] = {
    "早盘综述：两市小幅高开 科技股领涨", "午间快评：量能温和放大 板块轮动加快",
    "收评：沪指收涨 成交额较昨日放大",   "机构观点：市场中枢有望稳步上移",
    "热点追踪：算力概念持续活跃",        "资金流向：北向资金净买入居前个股",
};

// Used as format strings, so each must hold exactly one %s, which takes the stock's name or code,
// and no other percent sign.
const char* const kStockNewsGbk[] = {
    "%s：公司经营稳健 订单饱满", "%s获机构上调评级", "%s股东增持计划实施完毕",
    "%s投资者关系活动记录",      "%s盘中涨幅居前",   "%s发布新产品",
    "%s：主营业务毛利率回升",    "%s中标重大项目",   "%s回购进展顺利",
    "%s获北向资金增持",          "%s新产能投产在即", "%s举行业绩说明会",
};

const char* const kAnnouncementsUtf8[] = {
    reinterpret_cast<const char*>(u8"关于召开年度股东大会的通知"),
    reinterpret_cast<const char*>(u8"董事会决议公告"),
    reinterpret_cast<const char*>(u8"关于股份回购进展的公告"),
    reinterpret_cast<const char*>(u8"第三季度报告"),
};

// Lists the fixed ids vx0001 to vx0080. VexoItems does not check against them and answers for
// whatever ids it is asked for.
HttpAnswer VexoIndex(HttpService& service)
{
    if (auto answer = NewsOverride(service, "vexoindex"))
        return *answer;
    std::string body = "{\"ids\":[";
    for (int i = 1; i <= 80; ++i)
    {
        char sz[48];
        std::snprintf(sz, sizeof(sz), "%s{\"id\":\"vx%04d\"}", i > 1 ? "," : "", i);
        body += sz;
    }
    return HttpAnswer{200, body + "]}", "application/json"};
}

HttpAnswer VexoItems(HttpService& service, const HttpRequestInfo& request)
{
    if (auto answer = NewsOverride(service, "vexoitems"))
        return *answer;
    std::string body = "{\"newslist\":[";
    const std::vector<std::string> ids = NewsSplit(NewsParam(request, "ids"), ',');
    // Six a day between 09:00 and 15:00.
    const std::vector<NewsStamp> stamps = NewsTimeline(
        ids.size(), 6, [](int nDay, int k) { return (9 + k) * 100 + (nDay * 6 + k) * 7 % 60; });
    // One item for each id, in the order of the request, so the first id gets the newest time. The
    // minutes move on by 7 from slot to slot: the first day has 09:00, 10:07, 11:14 and so on, and
    // the next day starts with 09:42.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const NewsStamp& at = stamps[i];
        char time[32];
        // Every third item carries the short form of the service's recent items.
        if (i % 3 == 2)
            std::snprintf(time, sizeof(time), "%02u-%02u %02d:%02d", at.date / 100 % 100,
                          at.date % 100, at.hour, at.minute);
        else
            std::snprintf(time, sizeof(time), "%s %02d:%02d:00", NewsDateText(at.date).c_str(),
                          at.hour, at.minute);
        // The headlines repeat after six items; the id at the end keeps the titles apart.
        const std::string title =
            std::string(kHeadlinesUtf8[i % std::size(kHeadlinesUtf8)]) + " " + ids[i];
        // Title and source are escaped to plain ASCII, so the answer does not depend on the
        // charset the client assumes.
        body += (i ? "," : "") + std::string("{\"id\":\"") + ids[i] + "\",\"title\":\"" +
                EscapeUtf8AsUnicode(title) + "\",\"url\":\"http://news.vexo.com/a/" + ids[i] +
                ".html\",\"source\":\"" + EscapeUtf8AsUnicode(NewsUtf8(u8"财经频道")) +
                "\",\"time\":\"" + time + "\"}";
    }
    return HttpAnswer{200, body + "]}", "application/json"};
}

// Serves both the general and the company list. They differ in the range of ids, from 20000 or
// from 30000, and in the prefix of the title, while a single override key covers both.
HttpAnswer MakerNews(HttpService& service, const HttpRequestInfo& request, bool bCompany)
{
    if (auto answer = NewsOverride(service, "wqnews"))
        return *answer;
    // A missing or unreadable number becomes 0 and gives an empty list; the result is held between
    // 0 and 200.
    const int nTop = std::max(0, std::min(std::atoi(NewsParam(request, "top").c_str()), 200));
    std::string body = "{\"list\":[";
    // Eight a day between 09:00 and 16:00.
    const std::vector<NewsStamp> stamps =
        NewsTimeline(static_cast<size_t>(nTop), 8,
                     [](int nDay, int k) { return (15 - k % 7) * 100 + (nDay * 8 + k) * 11 % 60; });
    // The hours run down from 15 to 9 and the eighth slot of a day is back at 15, so the first day
    // has 15:00, 14:11 and so on to 09:06, then 15:17. NewsTimeline's sort moves that last one to
    // the front.
    for (int i = 0; i < nTop; ++i)
    {
        const NewsStamp& at = stamps[static_cast<size_t>(i)];
        char head[96];
        // The service gives ids as numbers, now and then as strings.
        if (i % 4 == 3)
            std::snprintf(head, sizeof(head), "{\"Id\":\"%d\",", (bCompany ? 30000 : 20000) + i);
        else
            std::snprintf(head, sizeof(head), "{\"Id\":%d,", (bCompany ? 30000 : 20000) + i);
        char time[40];
        std::snprintf(time, sizeof(time), "%s %02d:%02d:00", NewsDateText(at.date).c_str(), at.hour,
                      at.minute);
        std::string title = kMakerHeadlines[static_cast<size_t>(i) % std::size(kMakerHeadlines)];
        if (bCompany)
            title = "公司新闻：" + title;
        // The text goes out as raw GBK, matching the charset declared below. The running number
        // makes each title unique.
        body += (i ? "," : "") + std::string(head) + "\"Title\":\"" + title + " " +
                std::to_string(i + 1) + "\",\"SPTime\":\"" + time + "\",\"Source\":\"本平台资讯\"}";
    }
    return HttpAnswer{200, body + "]}", "text/plain; charset=gbk"};
}

// What a stock's news title names: the stock's name where known, else its code.
std::string NewsShownName(const NewsNameLookup& names, const std::string& code)
{
    // The lookup may be an empty function, or may return nothing for a code; either way the code
    // itself is shown.
    std::string name = names ? names(code) : std::string();
    return name.empty() ? code : name;
}

HttpAnswer StockNews(HttpService& service, const HttpRequestInfo& request,
                     const NewsNameLookup& names)
{
    if (auto answer = NewsOverride(service, "stocknews"))
        return *answer;
    const std::string code = NewsParam(request, "q");
    const std::string shown = NewsShownName(names, code);
    // A script assignment with single quotes, not JSON. The total is a literal and has to agree
    // with the 12 items made below.
    std::string body = "var stockNews = {'total':12,'data':[";
    // Three a day between 10:00 and 15:00.
    const std::vector<NewsStamp> stamps = NewsTimeline(12, 3,
                                                       [](int nDay, int k)
                                                       {
                                                           // Numbers the slots through all days, so the pattern
                                                           // does not repeat daily: day 0 gets 14:00, 13:13 and
                                                           // 12:26, day 1 gets 11:39, 10:52 and 14:05.
                                                           const int i = nDay * 3 + k;
                                                           return (14 - i % 5) * 100 + i * 13 % 60;
                                                       });
    for (int i = 0; i < 12; ++i)
    {
        const NewsStamp& at = stamps[static_cast<size_t>(i)];
        char title[128];
        // snprintf cuts an overlong title at 127 bytes, so the shown name cannot overrun the
        // buffer.
        std::snprintf(title, sizeof(title),
                      kStockNewsGbk[static_cast<size_t>(i) % std::size(kStockNewsGbk)],
                      shown.c_str());
        char item[400];
        std::snprintf(
            item, sizeof(item),
            "%s['%s %02d:%02d:00','sn%s%02d','%s','http://stocknews.vexo.com/%s/%d.html']",
            i ? "," : "", NewsDateText(at.date).c_str(), at.hour, at.minute, code.c_str(), i, title,
            code.c_str(), i);
        body += item;
    }
    return HttpAnswer{200, body + "]};\n", "application/javascript; charset=gbk"};
}

HttpAnswer WatchNews(HttpService& service, const HttpRequestInfo& request,
                     const NewsNameLookup& names)
{
    if (auto answer = NewsOverride(service, "watchnews"))
        return *answer;
    const std::vector<std::string> codes = NewsSplit(NewsParam(request, "q"), ',');
    // No codes still gives a valid script with an empty array, so the client can tell no news from
    // a failed request.
    if (codes.empty())
        return HttpAnswer{200, "var zxgNews = [];\n", "application/javascript; charset=gbk"};
    std::string body = "var zxgNews = [\r\n";
    // Runs on through all stocks, unlike i: it decides on the comma and picks the headline, so
    // that neighbouring stocks do not show the same three.
    int n = 0;
    for (size_t c = 0; c < codes.size(); ++c)
    {
        // A stock's three, newest first, one a day from 10:00 on.
        const int minute = static_cast<int>(c * 7 % 60);
        // The minute depends on the stock's place in the request: the first has :00, the second
        // :07, the third :14. The hour rises with the age of the item, 10 for the latest day, 11
        // for the one before.
        const std::vector<NewsStamp> stamps =
            NewsTimeline(3, 1, [minute](int nDay, int) { return (10 + nDay % 5) * 100 + minute; });
        // The items are newest first within one stock only; the list as a whole is grouped by
        // stock in the order asked for.
        for (int i = 0; i < 3; ++i, ++n)
        {
            const NewsStamp& at = stamps[static_cast<size_t>(i)];
            char title[128];
            std::snprintf(title, sizeof(title),
                          kStockNewsGbk[static_cast<size_t>(n) % std::size(kStockNewsGbk)],
                          NewsShownName(names, codes[c]).c_str());
            char item[400];
            std::snprintf(item, sizeof(item),
                          "%s[\"%s %02d:%02d:00\",\"zx%s%d\",\"%s\",\"http://stocknews.vexo.com/"
                          "%s/z%d.html\",\"%s\"]\r\n",
                          n ? "," : "", NewsDateText(at.date).c_str(), at.hour, at.minute,
                          codes[c].c_str(), i, title, codes[c].c_str(), i, codes[c].c_str());
            body += item;
        }
    }
    return HttpAnswer{200, body + "];\n", "application/javascript; charset=gbk"};
}

// Gives two announcements for each code asked for, and the total in the header is computed from
// the same rule. Without codes it answers with a total of 0 and an empty array.
HttpAnswer Announcements(HttpService& service, const HttpRequestInfo& request)
{
    if (auto answer = NewsOverride(service, "announce"))
        return *answer;
    const std::vector<std::string> codes = NewsSplit(NewsParam(request, "symbol"), ',');
    std::string body =
        "{\"code\":0,\"data\":{\"total\":" + std::to_string(codes.size() * 2) + ",\"data\":[";
    int n = 0;
    for (const std::string& code : codes)
    {
        // A stock's two, in the evening every other weekday: today's only once it is out.
        const int first = n % 60;
        // Three stamps are made and the first and third are used, which leaves a weekday between
        // the two. The slot has the same minute that the first item prints, so before that minute
        // today is left out and the list begins a weekday earlier.
        const std::vector<NewsStamp> stamps =
            NewsTimeline(3, 1, [first](int, int) { return 1800 + first; });
        for (int i = 0; i < 2; ++i, ++n)
        {
            const std::string title =
                code + " " +
                kAnnouncementsUtf8[static_cast<size_t>(n) % std::size(kAnnouncementsUtf8)];
            char time[40];
            // Only the date comes from the stamp. The minute is n % 60, which for the first item
            // equals the slot's minute; the second item is from an earlier day, so its later
            // minute cannot lie ahead of the clock.
            std::snprintf(time, sizeof(time), "%s 18:%02d:00",
                          NewsDateText(stamps[static_cast<size_t>(i) * 2].date).c_str(), n % 60);
            body += (n ? "," : "") + std::string("{\"title\":\"") + EscapeUtf8AsUnicode(title) +
                    "\",\"time\":\"" + time + "\",\"id\":\"gg" + code + std::to_string(i) +
                    "\",\"symbol\":\"" + code + "\",\"url\":\"http://stockapp.vexo.com/gg/" + code +
                    std::to_string(i) + ".html\"}";
        }
    }
    return HttpAnswer{200, body + "]}}", "application/json"};
}

HttpAnswer BigEvents(HttpService& service, const HttpRequestInfo& request)
{
    if (auto answer = NewsOverride(service, "bigevent"))
        return *answer;
    // The code of the path "msgeval_v2<code>.json".
    const std::string& path = request.path;
    // The path holds this text twice, as a directory and at the start of the file name. The search
    // from the end finds the file name, which is followed by the digits.
    const size_t at = path.rfind("msgeval_v2");
    // 10 is the length of the text searched for. atoi stops at the dot, so 600000.json gives
    // 600000, and leading zeros are lost: 000001 gives 1.
    const int code = at == std::string::npos ? 0 : std::atoi(path.c_str() + at + 10);
    struct Event
    {
        int msgType;
        const char* format;
        const char8_t* name;
        const char8_t* info;
        // Counted back from the clock, so the events keep their age however late the test runs.
        // The table is ordered from the newest to the oldest.
        int weekdaysBack;
    };
    static const Event kEvents[] = {
        {1, "HTML", u8"年度业绩快报", u8"营业收入同比增长", 12},
        {2, "HTML", u8"股东大会召开", u8"审议年度利润分配方案", 35},
        {3, "HTML", u8"重大合同签订", u8"合同金额约占上年营收一成", 60},
        {4, "HTML", u8"限售股解禁", u8"解禁数量占总股本百分之三", 95},
        {5, "HTML", u8"入选新概念板块", u8"业务涉及算力基础设施", 130},
        {1, "PDF", u8"年度报告全文", u8"全文见附件", 170},
        {2, "HTML", u8"分红派息实施", u8"每10股派现金红利", 210},
    };
    std::string body = "{\"root\":[{\"msgqueue\":[{\"data\":[";
    for (size_t i = 0; i < std::size(kEvents); ++i)
    {
        const Event& e = kEvents[i];
        const uint32_t date = NewsWeekday(e.weekdaysBack);
        char head[160];
        // The id is the code times ten plus the row: 600000 gives 6000000 to 6000006. This stays
        // unique between stocks as long as the table has no more than ten rows.
        std::snprintf(head, sizeof(head),
                      "%s{\"MsgType\":\"%d\",\"Format\":\"%s\",\"NewsID\":\"%d\",\"Date\":\"%u\",",
                      i ? "," : "", e.msgType, e.format, code * 10 + static_cast<int>(i), date);
        // Sent as raw UTF-8 and not escaped, so the charset of the answer has to say so.
        body += head + std::string("\"Name4\":\"") + NewsUtf8(e.name) + "\",\"Info\":\"" +
                NewsUtf8(e.info) + "\"}";
    }
    return HttpAnswer{200, body + "]}]}]}", "application/json; charset=utf-8"};
}

// ---- bodies ----

// A made-up article of ours for an id or address: whole sentences, a few paragraphs.
const char* const kArticleSentencesUtf8[] = {
    reinterpret_cast<const char*>(
        u8"本报讯 今日两市主要指数窄幅震荡，成交额较上一交易日略有放大。"),
    reinterpret_cast<const char*>(u8"分析人士指出，政策面预期向好，市场风险偏好有望逐步回升。"),
    reinterpret_cast<const char*>(u8"从板块表现看，科技与消费板块交替走强，资金轮动特征明显。"),
    reinterpret_cast<const char*>(u8"公司公告称，报告期内经营情况正常，主营业务收入稳步增长。"),
    reinterpret_cast<const char*>(u8"业内人士建议投资者关注业绩确定性较高的优质公司。"),
    reinterpret_cast<const char*>(u8"本文内容仅供参考，不构成投资建议。"),
};

std::string NewsArticleUtf8(const std::string& seedText)
{
    // The same text gives the same article throughout a run. The value of std::hash may differ
    // between libraries, so a test should not expect certain sentences.
    const size_t seed = std::hash<std::string>{}(seedText);
    std::string text;
    for (size_t i = 0; i < 8; ++i)
    {
        // With six sentences in the table a step of 7 moves on by one, so the eight picks go round
        // the table in order: each sentence appears and two appear twice. Another table size would
        // change that.
        text += kArticleSentencesUtf8[(seed + i * 7) % std::size(kArticleSentencesUtf8)];
        // Breaks after the third and sixth sentence make paragraphs of three, three and two.
        if (i % 3 == 2)
            text += "\r\n";
    }
    return text;
}

// JSON string content: quotes, backslashes and line breaks escaped.
std::string NewsJsonEscape(const std::string& text)
{
    // Line breaks become two characters each, since raw ones are not allowed inside a JSON string.
    std::string out;
    for (char c : text)
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
        {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
    }
    return out;
}

// The maker's news article (types 706 and 802), GBK JSON.
HttpAnswer MakerArticle(HttpService& service, const HttpRequestInfo& request)
{
    if (auto answer = NewsOverride(service, "unews"))
        return *answer;
    const std::string id = NewsParam(request, "id");
    // The content is HTML with the id worked into it, so a test can see which article was fetched.
    const std::string content = "<p>本平台消息（编号" + id +
                                "）：今日两市主要指数窄幅震荡，成交额较上一交易日略有放大。</p>"
                                "<p>分析人士指出，市场风险偏好有望逐步回升。</p>";
    return HttpAnswer{200,
                      "{\"Id\":\"" + NewsJsonEscape(id) +
                          "\",\"Title\":\"本平台消息\",\"Content\":\"" + NewsJsonEscape(content) +
                          "\"}",
                      "application/json; charset=gbk"};
}

// An announcement of the stock-app API (type 710), \u-escaped JSON.
HttpAnswer AnnouncementArticle(HttpService& service, const HttpRequestInfo& request)
{
    if (auto answer = NewsOverride(service, "announcebody"))
        return *answer;
    const std::string id = NewsParam(request, "id");
    // Starts with the id requested, in UTF-8 like the article that follows.
    const std::string detail = NewsUtf8(u8"公告编号 ") + id + "\r\n" + NewsArticleUtf8(id);
    return HttpAnswer{200,
                      "{\"code\":0,\"data\":[{\"id\":\"" + NewsJsonEscape(id) + "\",\"detail\":\"" +
                          EscapeUtf8AsUnicode(NewsJsonEscape(detail)) + "\"}]}",
                      "application/json"};
}

// An event document of the data service (types 900 and 1000), UTF-8 JSON.
HttpAnswer EventDocument(HttpService& service, const HttpRequestInfo& request)
{
    if (auto answer = NewsOverride(service, "eventbody"))
        return *answer;
    // The whole path serves as the seed, so the same number under two kinds of document gives two
    // different seeds.
    const std::string content = NewsArticleUtf8(request.path);
    // The document is dated one weekday before today, whichever document is asked for.
    return HttpAnswer{200,
                      "{\"root\":[{\"data\":[{\"Title\":\"" +
                          NewsJsonEscape(NewsUtf8(u8"重大事项")) + "\",\"Date\":\"" +
                          NewsDateText(NewsWeekday(1)) + "\",\"Content\":\"" +
                          NewsJsonEscape(content) + "\"}]}]}",
                      "application/json; charset=utf-8"};
}

// XML text: the reserved characters escaped.
std::string NewsXmlEscape(const std::string& text)
{
    // Works through the input once, so the ampersands it writes itself are not escaped again.
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// The partner's article by address (types 700, 701, 707), UTF-8 XML.
HttpAnswer ArticleByUrl(HttpService& service, const HttpRequestInfo& request)
{
    // Comes before the check of the parameters, so a fault or body set by the test answers any
    // call to this path.
    if (auto answer = NewsOverride(service, "newsbyurl"))
        return *answer;
    // All three parameters must match exactly; a missing one reads as empty and fails as well.
    if (NewsParam(request, "_c") != "news" || NewsParam(request, "_a") != "getNewsByUrl" ||
        NewsParam(request, "fmt") != "xml")
        return HttpAnswer{404, "unknown call", "text/plain"};
    const std::string url = NewsParam(request, "q");
    // The address is returned escaped, because its ampersands would break the XML, but it seeds
    // the article in its raw form.
    const std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<info><data><url>" +
                             NewsXmlEscape(url) + "</url><content>" +
                             NewsXmlEscape(NewsArticleUtf8(url)) + "</content></data></info>\n";
    return HttpAnswer{200, body, "text/xml; charset=utf-8"};
}

} // namespace

std::string EscapeUtf8AsUnicode(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
        {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The number of bytes that follow the lead byte. The mask in the next line keeps the lead
        // byte's own bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes.
        const int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        uint32_t cp = c & (0x3F >> n);
        // Adds 6 bits a byte: E4 B8 AD gives 4, then 138 and then 4E2D, all hexadecimal. The test
        // against the size stops at the end of a text that is cut within a character.
        for (int k = 1; k <= n && i + static_cast<size_t>(k) < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(n) + 1;
        char sz[16];
        if (cp >= 0x10000)
        {
            // Characters above FFFF need a surrogate pair: 1F600 less 10000 is F600, whose upper
            // bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            std::snprintf(sz, sizeof(sz), "\\u%04x\\u%04x", 0xD800 + (cp >> 10),
                          0xDC00 + (cp & 0x3FF));
        }
        else
            std::snprintf(sz, sizeof(sz), "\\u%04x", cp);
        out += sz;
    }
    return out;
}

void AddNewsPages(HttpService& service, NewsNameLookup names)
{
    // The handlers keep this pointer, so the service must outlive its routes, as it does when it
    // owns them. names is copied into the two handlers that need it.
    HttpService* pService = &service;
    service.Route("GET", "/getVexoNewsIndex",
                  [pService](const HttpRequestInfo&) { return VexoIndex(*pService); });
    service.Route("GET", "/getVexoNewsListItems",
                  [pService](const HttpRequestInfo& request)
                  { return VexoItems(*pService, request); });
    // This path and the next differ only in the case of their letters, and that alone separates
    // the general list from the company list.
    service.Route("GET", "/news/newslist\\.ashx",
                  [pService](const HttpRequestInfo& request)
                  { return MakerNews(*pService, request, false); });
    service.Route("GET", "/news/NewsList\\.ashx",
                  [pService](const HttpRequestInfo& request)
                  { return MakerNews(*pService, request, true); });
    service.Route("GET", "/more\\.php",
                  [pService, names](const HttpRequestInfo& request)
                  { return StockNews(*pService, request, names); });
    service.Route("GET", "/index\\.php",
                  [pService, names](const HttpRequestInfo& request)
                  { return WatchNews(*pService, request, names); });
    service.Route("GET", "/appstock/news/info/search",
                  [pService](const HttpRequestInfo& request)
                  { return Announcements(*pService, request); });
    // Exactly six digits, the form BigEvents takes the code from. The dots in these patterns are
    // escaped because the paths are regular expressions.
    service.Route("GET", "/temdata/sddv2/msgeval_v2/msgeval_v2[0-9]{6}\\.json",
                  [pService](const HttpRequestInfo& request)
                  { return BigEvents(*pService, request); });
    service.Route("GET", "/news/unews\\.ashx",
                  [pService](const HttpRequestInfo& request)
                  { return MakerArticle(*pService, request); });
    service.Route("GET", "/appstock/news/content/content",
                  [pService](const HttpRequestInfo& request)
                  { return AnnouncementArticle(*pService, request); });
    // Five kinds of document share one handler. The kind stands in the path twice, as directory
    // and as file name, and only goes into the pattern; the handler sees it again through the
    // request's path.
    for (const char* pszKind :
         {"newmesadata", "bigindstextnt", "blindtext", "newsconcept", "newme"})
        service.Route("GET",
                      std::string("/temdata/sddv2/") + pszKind + "/" + pszKind + "[0-9]+\\.json",
                      [pService](const HttpRequestInfo& request)
                      { return EventDocument(*pService, request); });
    service.Route("GET", "/Quonk/",
                  [pService](const HttpRequestInfo& request)
                  { return ArticleByUrl(*pService, request); });
}

} // namespace testkit
