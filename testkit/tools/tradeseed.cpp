// tradeseed: writes a user's simulated trades on a few stocks of the test kit's market into the
// cloud store that httpservice preloads ("testkit-store.tsv" of a program folder, appended), so
// that the user's first login downloads them as holdings.
// Usage: tradeseed PROGRAM_FOLDER --user NAME [--seed N] [--date YYYYMMDD]
// The market is the quote server's (same seed, the full size, the same trading date). Five
// stocks are bought at closes of the last weeks, chosen so that the holdings show both gains
// and losses at today's prices: the first and third at the lowest close of the weeks, at least
// 5 % under the last close, the second and fourth at the highest, at least 5 % above it, the
// fifth at the middle one; the first sells a third at its best close after the buy.
// Trades lie after the stock's last ex-rights date, so that no share basis change blurs the
// figures. The records are the trade store's own form (one per goods and an index naming each
// with the digest of its data), on one line each as the preload file wants them. The chosen
// trades are printed.
#include "testkit/Market.h"
#include "testkit/MarketClock.h"

#include "core/text/Checksum.h"
#include "core/text/DateRoutines.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct SeedTrade
{
    DWORD date = 0;
    int price = 0; // stored units (x 1000)
    int side = 1;  // 1 buy, 2 sell
    int shares = 0;
};

enum class SeedPick
{
    Lowest,
    Highest,
    Middle
};

// The past bars (before the trading date) of the last 40 that follow the last ex-rights date.
std::vector<testkit::DayBar> SeedWindow(const testkit::Market& market, DWORD id)
{
    std::vector<testkit::DayBar> bars = market.DayBars(id);
    while (!bars.empty() && bars.back().date >= market.TradingDate())
        bars.pop_back();
    DWORD lastExDate = 0;
    for (const CFHSP& event : market.Dividends(id))
        lastExDate = std::max(lastExDate, event.m_dwDate);
    std::vector<testkit::DayBar> window;
    for (size_t i = bars.size() > 40 ? bars.size() - 40 : 0; i < bars.size(); ++i)
        if (bars[i].date > lastExDate && bars[i].close > 0)
            window.push_back(bars[i]);
    return window;
}

// The bar the pick names among the window's bars (all but the last two, which leave room for a
// later sell).
size_t SeedPickBar(const std::vector<testkit::DayBar>& window, SeedPick pick)
{
    const size_t n = window.size() - 2;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&window](size_t a, size_t b) { return window[a].close < window[b].close; });
    switch (pick)
    {
    case SeedPick::Lowest:
        return order.front();
    case SeedPick::Highest:
        return order.back();
    case SeedPick::Middle:
        break;
    }
    return order[n / 2];
}

std::string SeedItem(const SeedTrade& trade)
{
    return "{\"ver\":1,\"date\":" + std::to_string(trade.date) +
           ",\"tnum\":0,\"price\":" + testkit::StoredPriceText(trade.price) +
           ",\"bs\":" + std::to_string(trade.side) + ",\"vol\":" + std::to_string(trade.shares) +
           "}";
}

void SeedUsage()
{
    std::fprintf(stderr,
                 "usage: tradeseed PROGRAM_FOLDER --user NAME [--seed N] [--date YYYYMMDD]\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        SeedUsage();
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::string user;
    unsigned long long seed = 1;
    long date = 0;
    for (int i = 2; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if (std::strcmp(argv[i], "--user") == 0 && hasValue)
        {
            user = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
            seed = std::strtoull(argv[++i], &end, 10);
        else if (std::strcmp(argv[i], "--date") == 0 && hasValue)
            date = std::strtol(argv[++i], &end, 10);
        else
        {
            SeedUsage();
            return 2;
        }
        if (*end != 0 || (date != 0 && !IsValidDate(static_cast<int>(date))))
        {
            std::fprintf(stderr, "tradeseed: bad value %s\n", argv[i]);
            return 2;
        }
    }
    // The name goes into store keys: letters, digits and '_' only.
    if (user.empty() ||
        !std::all_of(user.begin(), user.end(),
                     [](char c)
                     { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
    {
        SeedUsage();
        return 2;
    }

    const testkit::ClockChoice clock;
    const uint32_t tradingDate = testkit::ServedTradingDate(clock, static_cast<uint32_t>(date),
                                                            pelvar::SystemClock().UnixMs());
    const std::unique_ptr<testkit::MarketClock> marketClock =
        testkit::MakeProgramClock(clock, tradingDate);
    if (marketClock)
        pelvar::SetClock(marketClock.get());
    const testkit::Market market(seed, tradingDate, testkit::MarketSize::Full);

    // Main-board stocks of both exchanges; each role takes the first unused one that fits it.
    const DWORD candidates[] = {600000, 600036, 1000001, 1000002, 600519, 601318,
                                600030, 600016, 1000858, 1000063, 600009, 1000651};
    struct Role
    {
        SeedPick pick;
        int shares;
        bool sell;
    };
    const Role roles[] = {{SeedPick::Lowest, 3000, true},
                          {SeedPick::Highest, 1000, false},
                          {SeedPick::Lowest, 2000, false},
                          {SeedPick::Highest, 1500, false},
                          {SeedPick::Middle, 200, false}};
    std::vector<DWORD> used;

    std::string lines;
    std::string index;
    int seeded = 0;
    for (const Role& role : roles)
    {
        DWORD id = 0;
        std::vector<testkit::DayBar> window;
        size_t nBuy = 0;
        for (DWORD candidate : candidates)
        {
            const testkit::MarketGoods* pGoods = market.Find(candidate);
            if (pGoods == nullptr || pGoods->suspended ||
                std::find(used.begin(), used.end(), candidate) != used.end())
                continue;
            window = SeedWindow(market, candidate);
            if (window.size() < 5)
                continue;
            nBuy = SeedPickBar(window, role.pick);
            // A gain or a loss that today's few minutes of trading cannot turn: at least 5 %
            // from the last close.
            const double ratio = static_cast<double>(window[nBuy].close) / window.back().close;
            if ((role.pick == SeedPick::Lowest && ratio > 0.95) ||
                (role.pick == SeedPick::Highest && ratio < 1.05))
                continue;
            id = candidate;
            break;
        }
        if (id == 0)
            continue;
        used.push_back(id);
        std::vector<SeedTrade> trades;
        trades.push_back({window[nBuy].date, window[nBuy].close, 1, role.shares});
        if (role.sell)
        {
            // A part sold at the best close after the buy.
            size_t nSell = nBuy + 1;
            for (size_t i = nBuy + 1; i < window.size(); ++i)
                if (window[i].close > window[nSell].close)
                    nSell = i;
            trades.push_back({window[nSell].date, window[nSell].close, 2, role.shares / 3});
        }
        std::string data = "[";
        for (size_t i = 0; i < trades.size(); ++i)
        {
            data += (i ? "," : "") + SeedItem(trades[i]);
            std::printf("%06u %s %u at %s: %d shares\n", static_cast<unsigned>(id % 1000000),
                        trades[i].side == 1 ? "buy" : "sell", static_cast<unsigned>(trades[i].date),
                        testkit::StoredPriceText(trades[i].price).c_str(), trades[i].shares);
        }
        data += "]";
        const std::string name = std::to_string(id);
        const std::string digest = GetMD5Hex(CString(data.c_str())).GetString();
        lines += "cloud/value/" + user + "/utrade/" + name + "\t{\"utgoodsid\":\"" + name +
                 "\",\"m5\":\"" + digest + "\",\"dat\":" + data + "}\n";
        index += std::string(seeded ? "," : "") + "{\"utgoodsid\":\"" + name + "\",\"m5\":\"" +
                 digest + "\"}";
        ++seeded;
    }
    if (seeded < static_cast<int>(std::size(roles)))
    {
        std::fprintf(stderr, "tradeseed: the market gives too few stocks to hold\n");
        return 1;
    }
    lines += "cloud/value/" + user + "/utrade/utindex\t{\"utidx\":[" + index + "]}\n";

    std::ofstream out(folder / "testkit-store.tsv", std::ios::binary | std::ios::app);
    out << lines;
    if (!out.flush())
    {
        std::fprintf(stderr, "tradeseed: %s could not be written\n",
                     (folder / "testkit-store.tsv").c_str());
        return 1;
    }
    return 0;
}
