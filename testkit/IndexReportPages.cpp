/*
 * Serves two index commentary pages, a morning and a closing one, as JSON at fixed paths of an
 * HttpService. On each request the answer is taken from the service's key-value store, where a
 * test can set body and status separately; without a stored body a built-in sample is generated.
 * The samples' dates are computed from the process's clock, so they move along with it.
 */
#include "testkit/IndexReportPages.h"
#include "testkit/MarketClock.h"

#include <cstdio>
#include <cstdlib>

namespace testkit
{
namespace
{
// This file is compiled to GBK literals; the answers are UTF-8, so their text is written as
// UTF-8 literals.
std::string IndexReportUtf8(const char8_t* psz)
{
    // A char8_t literal does not convert to std::string, so its bytes are reinterpreted unchanged.
    return std::string(reinterpret_cast<const char*>(psz));
}

// Works byte by byte, which leaves Chinese text intact: in UTF-8 the bytes of a multi-byte
// character are all above 127 and cannot match a case here.
std::string JsonEscaped(const std::string& text)
{
    std::string out;
    for (const char ch : text)
    {
        switch (ch)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += ch;
            break;
        }
    }
    return out;
}

// "YYYY-MM-DD" of the weekday nDaysBack weekdays before the last one whose morning commentary
// (08:40 China time of the process's clock) is out, so that no sample is dated after the clock.
std::string IndexReportDay(int nDaysBack)
{
    int64_t ms = pelvar::Clock().UnixMs();
    uint32_t date = 0, time = 0;
    ChinaTimeOf(ms, date, time);
    // The time is compared as HHMMSS, 84000 being 08:40:00; before it the search starts from the
    // previous day.
    if (time < 84000)
        ms -= 86400000;
    // Weekend days are stepped over without being counted. On a Monday at 09:00, nDaysBack 1 uses
    // up Monday, skips Sunday and Saturday and stops at Friday. nDaysBack must not be negative, as
    // the count ends at exactly zero.
    for (int nLeft = nDaysBack;; ms -= 86400000)
    {
        // Days since 1970-01-01 in China time (UTC+8), plus 4 because that day was a Thursday: ms
        // 0 gives 4.
        const int weekday = static_cast<int>((ms / 1000 + 8 * 3600) / 86400 + 4) % 7; // 0 Sunday
        if (weekday == 0 || weekday == 6)
            continue;
        if (nLeft-- == 0)
            break;
    }
    // The loop has moved ms, so the date is taken anew; 20240105 becomes "2024-01-05".
    ChinaTimeOf(ms, date, time);
    char sz[40];
    std::snprintf(sz, sizeof(sz), "%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
    return sz;
}

std::string SampleMorning()
{
    return IndexReportJson(
        IndexReportDay(0) + " 08:40:00", IndexReportUtf8(u8"早盘前瞻：权重蓄势，指数有望震荡走高"),
        IndexReportUtf8(
            u8"<p>　　隔夜外围市场整体平稳，主要股指小幅收涨，大宗商品价格窄幅波动。</p>\r\n"
            u8"<p>　　昨日两市成交温和放大，沪深300指数在银行、保险等权重板块带动下收出小阳线，"
            u8"短期均线开始拐头向上，技术上已摆脱前期的弱势整理格局。</p>\r\n"
            u8"<p>　　资金面上，央行公开市场操作维持净投放，银行间利率小幅回落，"
            u8"市场流动性保持合理充裕，为指数的企稳回升提供了支撑。</p>\r\n"
            u8"<p>　　操作上，建议投资者保持五成左右仓位，关注业绩确定性较高的消费与金融板块，"
            u8"回避前期涨幅过大、估值偏高的题材个股，逢低布局，不宜追高。</p>\r\n"
            u8"<p>　　风险提示：外围市场波动加大，海外宏观数据公布前后需留意短线冲击。</p>"));
}

std::string SampleClosing()
{
    // One weekday further back than the morning sample: at 09:00 today's 15:30 would still lie
    // ahead of the clock.
    return IndexReportJson(
        IndexReportDay(1) + " 15:30:00", IndexReportUtf8(u8"收评：两市窄幅震荡，成交略有萎缩"),
        IndexReportUtf8(
            u8"<p>　　今日两市全天窄幅震荡，沪深300指数微跌0.12%，成交额较前一交易日略有萎缩。</"
            u8"p>\r\n"
            u8"<p>　　盘面上，医药、军工板块走强，地产、有色板块调整，个股涨跌互现。</p>\r\n"
            u8"<p>　　短期指数仍处于区间整理之中，建议控制仓位，耐心等待方向明朗。</p>"));
}

// Status and body are independent: a stored status alone goes out with the sample, and a stored
// empty body is sent empty.
HttpAnswer StoredOr(HttpService& service, const char* pszKey, std::string (*sample)())
{
    HttpAnswer answer{200, "", "application/json; charset=utf-8"};
    if (auto status = service.Store().Get(std::string(pszKey) + kIndexReportStatusSuffix))
        answer.status = std::atoi(status->c_str());
    if (auto body = service.Store().Get(pszKey))
        answer.body = *body;
    else
        answer.body = sample();
    return answer;
}

} // namespace

// Builds an array of one object. The three texts are escaped here, so callers pass them raw.
std::string IndexReportJson(const std::string& date, const std::string& title,
                            const std::string& content)
{
    return "[{\"CDate\":\"" + JsonEscaped(date) + "\",\"Title1\":\"" + JsonEscaped(title) +
           "\",\"Content\":\"" + JsonEscaped(content) + "\"}]";
}

// Call before the service's Start. The routes keep a reference to the service that owns them and
// read its store when asked.
void AddIndexReportPages(HttpService& service)
{
    service.Route("GET", "/softservices/DataServices/IndexZP/3070102",
                  [&service](const HttpRequestInfo&)
                  { return StoredOr(service, kIndexReportMorningKey, &SampleMorning); });
    service.Route("GET", "/softservices/DataServices/IndexSP/3070102",
                  [&service](const HttpRequestInfo&)
                  { return StoredOr(service, kIndexReportClosingKey, &SampleClosing); });
}

} // namespace testkit
