// The test kit's news lists never date an item later than the market clock: a list seen at
// 09:31 holds no item of 15:00 today. Each list stays newest first and keeps its length.
#include "testkit/IndexReportPages.h"
#include "testkit/Market.h"
#include "testkit/MarketClock.h"
#include "testkit/NewsPages.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"
#include "tests/testkit/HttpGetSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace
{

// A China date-time as yyyymmddhhmm, comparable as a number.
int64_t NewsClockStamp(uint32_t date, uint32_t hhmm)
{
    return static_cast<int64_t>(date) * 10000 + hhmm;
}

// The body of a GET on the service at 127.0.0.1:port (empty when it could not be read).
std::string NewsClockGet(uint16_t port, const std::string& target)
{
    return testsupport::HttpGet(port, target).body;
}

// The date-times of a list's body in their order, "yyyy-mm-dd hh:mm[:ss]" or this year's
// "mm-dd hh:mm", as yyyymmddhhmm.
std::vector<int64_t> NewsClockTimes(const std::string& body, uint32_t year)
{
    static const std::regex kTime("(\\d{4}-)?(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2})");
    std::vector<int64_t> out;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kTime);
         it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        const uint32_t y = m[1].matched ? static_cast<uint32_t>(std::stoi(m[1].str())) : year;
        const uint32_t date = y * 10000 + static_cast<uint32_t>(std::stoi(m[2].str())) * 100 +
                              static_cast<uint32_t>(std::stoi(m[3].str()));
        out.push_back(NewsClockStamp(
            date, static_cast<uint32_t>(std::stoi(m[4].str()) * 100 + std::stoi(m[5].str()))));
    }
    return out;
}

struct NewsClockCase
{
    const char* what;
    uint32_t date; // China date of the clock
    uint32_t hhmm; // and its time
};

void PrintTo(const NewsClockCase& c, std::ostream* os)
{
    *os << c.what;
}

// A weekday before the open, in the session, after the evening announcements; a Monday
// morning (the day before is a Friday); a Saturday.
const NewsClockCase kNewsClockCases[] = {
    {"Wednesday 00:05", 20261216, 5},    {"Wednesday 09:31", 20261216, 931},
    {"Wednesday 20:00", 20261216, 2000}, {"Monday 09:31", 20261214, 931},
    {"Saturday 12:00", 20261219, 1200},
};

struct NewsClockList
{
    const char* target;
    size_t length; // items the list holds
    size_t perRun; // items of one stock in a row (the list is newest first within each)
};

const NewsClockList kNewsClockLists[] = {
    {"/getVexoNewsListItems?ids=vx0001,vx0002,vx0003,vx0004,vx0005,vx0006,vx0007,vx0008,vx0009,"
     "vx0010,vx0011,vx0012,vx0013,vx0014,vx0015,vx0016,vx0017,vx0018,vx0019,vx0020",
     20, 20},
    {"/news/newslist.ashx?typeid=1518&top=50", 50, 50},
    {"/news/NewsList.ashx?typeid=0103&top=200", 200, 200},
    {"/more.php?q=sh600000&page=1", 12, 12},
    {"/index.php?q=sh600000,sz000001,sz000002&modid=1", 9, 3},
    {"/appstock/news/info/search?symbol=sh600000,sz000001&type=0&page=1&n=84", 4, 2},
};

class NewsClockTest : public ::testing::TestWithParam<NewsClockCase>
{
protected:
    void SetUp() override
    {
        const NewsClockCase& c = GetParam();
        m_clock.SetUnixMs(testkit::ChinaUnixMs(c.date, c.hhmm * 100));
        testkit::AddNewsPages(m_http);
        ASSERT_TRUE(m_http.Start());
    }
    void TearDown() override { m_http.Stop(); }

    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scope{m_clock};
    testkit::HttpService m_http;
};

TEST_P(NewsClockTest, WebListsAreNotDatedLaterThanTheClockAndStayNewestFirst)
{
    const NewsClockCase& c = GetParam();
    const int64_t now = NewsClockStamp(c.date, c.hhmm);
    for (const NewsClockList& list : kNewsClockLists)
    {
        SCOPED_TRACE(list.target);
        const std::vector<int64_t> times =
            NewsClockTimes(NewsClockGet(m_http.Port(), list.target), c.date / 10000);
        ASSERT_EQ(times.size(), list.length);
        for (size_t i = 0; i < times.size(); ++i)
        {
            EXPECT_LE(times[i], now) << "item " << i;
            if (i % list.perRun > 0)
            {
                EXPECT_LE(times[i], times[i - 1]) << "item " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, NewsClockTest, ::testing::ValuesIn(kNewsClockCases),
                         [](const ::testing::TestParamInfo<NewsClockCase>& info)
                         {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == ':')
                                     ch = '_';
                             return name;
                         });

// Late in a weekday the day's news is there: today's items head the lists of the day.
TEST(NewsClockEveningTest, TodaysNewsLeadsTheListsOnceTheDayIsOver)
{
    constexpr uint32_t kToday = 20261216;
    pelvar::ManualClock clock(1000, testkit::ChinaUnixMs(kToday, 200000));
    pelvar::ScopedClock scope(clock);
    testkit::HttpService http;
    testkit::AddNewsPages(http);
    ASSERT_TRUE(http.Start());
    for (const NewsClockList& list : kNewsClockLists)
    {
        const std::vector<int64_t> times =
            NewsClockTimes(NewsClockGet(http.Port(), list.target), kToday / 10000);
        ASSERT_FALSE(times.empty()) << list.target;
        EXPECT_EQ(times[0] / 10000, kToday) << list.target;
    }
    http.Stop();
}

// The quote server's announcements come in the evening: before it, today's are not out yet;
// after it they are, and nothing else of the list moved.
TEST(NewsClockServiceTest, TodaysAnnouncementsAppearOnlyAfterTheirEveningTime)
{
    constexpr uint32_t kToday = 20261216;
    constexpr int16_t kAnnouncements = 102;
    testkit::Market market(11, kToday);
    testkit::QuoteServer server;
    testkit::NewsService news(server, market);
    pelvar::ManualClock clock;
    pelvar::ScopedClock scope(clock);

    int nToday = 0;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        if (g.cls != testkit::GoodsClass::AShare)
            continue;
        clock.SetUnixMs(testkit::ChinaUnixMs(kToday, 200000));
        const std::vector<testkit::NewsListItem> evening = news.ListItems(kAnnouncements, g.id);
        clock.SetUnixMs(testkit::ChinaUnixMs(kToday, 93100));
        const std::vector<testkit::NewsListItem> morning = news.ListItems(kAnnouncements, g.id);
        std::vector<testkit::NewsListItem> expected;
        for (const testkit::NewsListItem& item : evening)
        {
            if (item.date == static_cast<int32_t>(kToday))
                ++nToday;
            else
                expected.push_back(item);
        }
        ASSERT_EQ(morning.size(), expected.size()) << g.id;
        for (size_t i = 0; i < morning.size(); ++i)
        {
            EXPECT_EQ(morning[i].date, expected[i].date) << g.id;
            EXPECT_EQ(morning[i].time, expected[i].time) << g.id;
            EXPECT_EQ(morning[i].title, expected[i].title) << g.id;
        }
        // The stock's news of the day up to now only.
        for (const testkit::NewsListItem& item : news.ListItems(101, g.id))
            EXPECT_LE(NewsClockStamp(static_cast<uint32_t>(item.date),
                                     static_cast<uint32_t>(item.time / 100)),
                      NewsClockStamp(kToday, 931))
                << g.id;
    }
    // The market has stocks with an announcement today, or the case shows nothing.
    EXPECT_GT(nToday, 0);
}

// The packed lists hold today's items only up to the clock; the evening shows the rest of the
// day under the same ids.
TEST(NewsClockServiceTest, PackedListsHoldTodaysItemsOnlyUpToTheClock)
{
    constexpr uint32_t kToday = 20261216;
    testkit::Market market(11, kToday);
    testkit::QuoteServer server;
    testkit::NewsService news(server, market);
    pelvar::ManualClock clock;
    pelvar::ScopedClock scope(clock);
    const uint32_t goods = market.Goods().front().id;
    for (int type : {800, 801, 803, 804, 805, 806})
    {
        SCOPED_TRACE(type);
        clock.SetUnixMs(testkit::ChinaUnixMs(kToday, 93100));
        const std::vector<testkit::PackedNewsItem> morning = news.PackedItems(type, goods);
        clock.SetUnixMs(testkit::ChinaUnixMs(kToday, 235900));
        const std::vector<testkit::PackedNewsItem> evening = news.PackedItems(type, goods);
        ASSERT_FALSE(morning.empty());
        ASSERT_GT(evening.size(), morning.size());
        for (size_t i = 0; i < evening.size(); ++i)
        {
            const std::vector<int64_t> at = NewsClockTimes(evening[i].dateTime, 0);
            ASSERT_EQ(at.size(), 1u) << evening[i].dateTime;
            if (i < morning.size())
            {
                EXPECT_LE(NewsClockTimes(morning[i].dateTime, 0).at(0),
                          NewsClockStamp(kToday, 931));
                EXPECT_EQ(morning[i].newsId, evening[i].newsId);
                EXPECT_EQ(morning[i].dateTime, evening[i].dateTime);
            }
            else
            {
                // What the evening adds is today's, after the morning's clock.
                EXPECT_GT(at[0], NewsClockStamp(kToday, 931));
                EXPECT_LE(at[0], NewsClockStamp(kToday, 2359));
            }
        }
    }
}

// The company sections are stamped 09:00 on the trading date; a clock before then sees them
// dated the weekday before (a Monday's, the Friday).
TEST(NewsClockServiceTest, CompanySectionsAreNotDatedAfterTheClock)
{
    struct Row
    {
        uint32_t today;
        uint32_t hhmmss;
        uint32_t dated;
    };
    const Row rows[] = {
        {20261216, 80000, 20261215},
        {20261214, 85959, 20261211},
        {20261216, 100000, 20261216},
    };
    pelvar::ManualClock clock;
    pelvar::ScopedClock scope(clock);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.today) + " " + std::to_string(row.hhmmss));
        testkit::Market market(11, row.today);
        testkit::QuoteServer server;
        testkit::NewsService news(server, market);
        clock.SetUnixMs(testkit::ChinaUnixMs(row.today, row.hhmmss));
        uint32_t goods = 0;
        for (const testkit::MarketGoods& g : market.Goods())
            if (goods == 0 && g.cls == testkit::GoodsClass::AShare)
                goods = g.id;
        const std::vector<testkit::NewsListItem> items =
            news.ListItems(testkit::NewsService::kCompanyType, goods);
        ASSERT_FALSE(items.empty());
        for (const testkit::NewsListItem& item : items)
        {
            EXPECT_EQ(static_cast<uint32_t>(item.date), row.dated);
            EXPECT_LE(static_cast<int64_t>(item.date) * 1000000 + item.time,
                      static_cast<int64_t>(row.today) * 1000000 + row.hhmmss);
        }
    }
}

// The index commentary samples: the latest weekday morning's that is out, and the closing one
// of the weekday before, never dated after the clock.
TEST(NewsClockReportTest, CommentarySamplesAreTheLatestOutByTheClock)
{
    struct Row
    {
        uint32_t date;
        uint32_t hhmmss;
        const char* morning;
        const char* closing;
    };
    const Row rows[] = {
        {20261216, 93100, "2026-12-16 08:40:00", "2026-12-15 15:30:00"},
        {20261216, 84000, "2026-12-16 08:40:00", "2026-12-15 15:30:00"},
        {20261216, 83959, "2026-12-15 08:40:00", "2026-12-14 15:30:00"},
        {20261216, 200000, "2026-12-16 08:40:00", "2026-12-15 15:30:00"},
        {20261214, 80000, "2026-12-11 08:40:00", "2026-12-10 15:30:00"},
        {20261214, 93100, "2026-12-14 08:40:00", "2026-12-11 15:30:00"},
        {20261219, 120000, "2026-12-18 08:40:00", "2026-12-17 15:30:00"},
    };
    pelvar::ManualClock clock;
    pelvar::ScopedClock scope(clock);
    testkit::HttpService http;
    testkit::AddIndexReportPages(http);
    ASSERT_TRUE(http.Start());
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.date) + " " + std::to_string(row.hhmmss));
        clock.SetUnixMs(testkit::ChinaUnixMs(row.date, row.hhmmss));
        const std::string morning =
            NewsClockGet(http.Port(), "/softservices/DataServices/IndexZP/3070102");
        const std::string closing =
            NewsClockGet(http.Port(), "/softservices/DataServices/IndexSP/3070102");
        EXPECT_NE(morning.find(std::string("\"CDate\":\"") + row.morning + "\""), std::string::npos)
            << morning.substr(0, 40);
        EXPECT_NE(closing.find(std::string("\"CDate\":\"") + row.closing + "\""), std::string::npos)
            << closing.substr(0, 40);
    }
    http.Stop();
}

} // namespace
