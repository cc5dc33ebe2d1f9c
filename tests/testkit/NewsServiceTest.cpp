// The test kit's made-up stock announcements read like a listed company's: the periodic reports
// once a year in their seasons, nothing before the listing or after today, and no title twice
// in a row.
#include "core/goods/GoodsJBM.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int16_t kAnnouncementList = 102;

// The title's part after the goods' name and its colon.
std::string NewsServiceTestKind(const std::string& title, const std::string& name)
{
    const std::string head = name + "：";
    return title.rfind(head, 0) == 0 ? title.substr(head.size()) : title;
}

} // namespace

TEST(NewsServiceTest, AnnouncementsFollowTheReportingSeasons)
{
    constexpr DWORD kToday = 20261216;
    testkit::Market market(11, kToday);
    testkit::QuoteServer server;
    testkit::NewsService news(server, market);

    // The months each periodic report may come in (a window may run into the next month).
    const std::map<std::string, std::vector<int>> seasons = {
        {"业绩预告", {1}},
        {"年度报告", {3, 4}},
        {"第一季度报告", {4}},
        {"独立董事述职报告", {3, 4}},
        {"半年度报告", {8}},
        {"第三季度报告", {10}},
        {"股东大会决议公告", {5, 6}},
        {"利润分配实施公告", {6, 7}},
    };
    int nGoods = 0;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        if (g.cls != testkit::GoodsClass::AShare || nGoods >= 40)
            continue;
        ++nGoods;
        SCOPED_TRACE(std::to_string(g.id));
        const std::vector<testkit::NewsListItem> items = news.ListItems(kAnnouncementList, g.id);
        std::map<std::string, std::map<int, int>> perYear; // kind, year: count
        for (size_t i = 0; i < items.size(); ++i)
        {
            const testkit::NewsListItem& item = items[i];
            EXPECT_LE(static_cast<DWORD>(item.date), kToday);
            EXPECT_GE(static_cast<DWORD>(item.date), g.listDate);
            EXPECT_GE(item.date, static_cast<int32_t>(kToday - 20000));
            if (i > 0)
            {
                EXPECT_NE(item.title, items[i - 1].title) << item.date;
                EXPECT_GE(item.date, items[i - 1].date);
            }
            const std::string kind = NewsServiceTestKind(item.title, g.name);
            const auto season = seasons.find(kind);
            if (season == seasons.end())
                continue;
            const int month = item.date / 100 % 100;
            bool bInSeason = false;
            for (int m : season->second)
                bInSeason = bInSeason || m == month;
            EXPECT_TRUE(bInSeason) << kind << " on " << item.date;
            ++perYear[kind][item.date / 10000];
        }
        for (const auto& [kind, years] : perYear)
            for (const auto& [year, count] : years)
                EXPECT_EQ(count, 1) << kind << " in " << year;
        if (g.listDate + 20000 <= kToday)
        {
            // Listed for the two years: the reports of last year are all there.
            for (const auto& [kind, months] : seasons)
                EXPECT_EQ(perYear[kind][2025], 1) << kind;
        }
    }
    EXPECT_GE(nGoods, 20);
}

// The HTTP service's news of a stock read as its name: the lookup over the quote server's
// market, by the codes the pages are asked with.
TEST(NewsServiceTest, WebNewsNamesComeFromTheMarket)
{
    testkit::Market market(1, 20261216, testkit::MarketSize::Full);
    const auto names = testkit::MarketNewsNames(market);
    const testkit::MarketGoods* pShanghai = market.Find(600000);
    const testkit::MarketGoods* pShenzhen = market.Find(1000001);
    ASSERT_NE(pShanghai, nullptr);
    ASSERT_NE(pShenzhen, nullptr);
    const struct
    {
        const char* code;
        std::string name;
    } cases[] = {
        {"sh600000", pShanghai->name},
        {"sz000001", pShenzhen->name},
        {"sz600000", ""},  // no such Shenzhen code
        {"sh999999x", ""}, // not a code
        {"sh60000", ""},
        {"hk00700", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(c.code), c.name) << c.code;
    EXPECT_FALSE(pShanghai->name.empty());
}

// A company's information sections state the figures the market sends as its fundamentals (the
// finance panel's): earnings and net assets per share, return on equity, holders, revenue.
TEST(NewsServiceTest, SectionFiguresAreTheStocksFundamentals)
{
    testkit::Market market(11, 20261216);
    testkit::QuoteServer server;
    testkit::NewsService news(server, market);
    auto shown = [](const char* pszFormat, double value)
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), pszFormat, value);
        return std::string(sz);
    };
    int nPerShare = 0, nHolders = 0, nResults = 0, nGoods = 0;
    for (const testkit::MarketGoods& g : market.Goods())
    {
        if (g.cls != testkit::GoodsClass::AShare || nGoods >= 30)
            continue;
        ++nGoods;
        CGoodsJBM jbm{};
        ASSERT_TRUE(market.Fundamentals(g.id, jbm));
        const std::string perShare = "每股收益(元)\t" + shown("%.2f", jbm.GetFinanceValue(29)) +
                                     "\t每股净资产(元)\t" + shown("%.2f", jbm.GetFinanceValue(30)) +
                                     "\t净资产收益率\t" + shown("%.2f", jbm.GetFinanceValue(33)) +
                                     "%";
        const std::string holders =
            "公司股东总数为" + shown("%.0f", jbm.GetFinanceValue(36)) + "户";
        const std::string revenue = "营业收入" + shown("%.2f", jbm.GetFinanceValue(17) / 10000);
        const std::string profit = "净利润" + shown("%.2f", jbm.GetFinanceValue(26) / 10000);
        for (const testkit::NewsSection& section : news.Sections(g.id))
        {
            std::istringstream lines(section.body);
            for (std::string line; std::getline(lines, line);)
            {
                SCOPED_TRACE(std::to_string(g.id) + ": " + line);
                if (line.rfind("每股收益(元)", 0) == 0)
                {
                    ++nPerShare;
                    EXPECT_EQ(line.substr(0, line.find('\r')), perShare);
                }
                if (line.find("股东总数为") != std::string::npos)
                {
                    ++nHolders;
                    EXPECT_NE(line.find(holders), std::string::npos);
                }
                if (line.find("营业收入") != std::string::npos &&
                    line.find("净利润") != std::string::npos)
                {
                    ++nResults;
                    EXPECT_NE(line.find(revenue), std::string::npos);
                    EXPECT_NE(line.find(profit), std::string::npos);
                }
            }
        }
    }
    // Every kind of line was seen, or the case proves nothing.
    EXPECT_GT(nPerShare, 0);
    EXPECT_GT(nHolders, 0);
    EXPECT_GT(nResults, 0);
}
