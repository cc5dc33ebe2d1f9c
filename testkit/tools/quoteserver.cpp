// quoteserver: the test kit's quote server as a program.
// Usage: quoteserver [--port N] [--seed N] [--date YYYYMMDD] [--clock HH:MM|real] [--speed N]
//                    [--goods full|small] [--hostile MODE[:PACKET[,PACKET...]][@PASS][*COUNT]]...
// The seed, the size and the trading date make its synthetic market (testkit/Market.h). The
// market's clock (testkit/MarketClock.h) starts a session at 09:30 China time of the trading
// date unless --clock names another time or "real" (the machine's clock); --speed N runs it N
// times as fast. Without a date the trading date is the last weekday up to today (China time);
// with the real clock it is today's, or before 09:15 the day before.
// --hostile (again for more) makes the server damage replies or act on requests as the test
// kit's hostile settings do (testkit::Hostile, docs/testkit.md): cut, lengthpast, lengthcap,
// short, foreign, random, drop, trickle, flood, garbage on replies; stall, dropall, kick on
// requests. PACKETs name the packet ids (none: every one), PASS how many go through first and
// COUNT how many are damaged (1).
#include "testkit/LoginService.h"
#include "testkit/Market.h"
#include "testkit/MarketClock.h"
#include "testkit/MarketFeed.h"
#include "testkit/QuoteServer.h"

#include "core/text/DateRoutines.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

void Usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--port N] [--seed N] [--date YYYYMMDD] [--clock HH:MM|real] "
                 "[--speed N] [--goods full|small]\n"
                 "       [--hostile MODE[:PACKET[,PACKET...]][@PASS][*COUNT]]...\n"
                 "MODE: cut lengthpast lengthcap short foreign random drop trickle flood garbage "
                 "stall dropall kick\n",
                 program);
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    unsigned long long seed = 1;
    long date = 0;
    testkit::ClockChoice clock;
    testkit::MarketSize size = testkit::MarketSize::Full;
    std::vector<testkit::HostileReplies> hostile;
    std::vector<std::string> hostileTexts;
    for (int i = 1; i < argc; ++i)
    {
        char* end = nullptr;
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
        {
            seed = std::strtoull(argv[++i], &end, 10);
            if (*end != 0)
            {
                std::fprintf(stderr, "bad seed %s\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--date") == 0 && hasValue)
        {
            date = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || !IsValidDate(static_cast<int>(date)))
            {
                std::fprintf(stderr, "bad date %s\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--clock") == 0 && hasValue)
        {
            if (!testkit::ParseClockOption(argv[++i], clock))
            {
                std::fprintf(stderr, "bad clock %s (HH:MM or real)\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--speed") == 0 && hasValue)
        {
            if (!testkit::ParseSpeedOption(argv[++i], clock))
            {
                std::fprintf(stderr, "bad speed %s (above 0, at most 1000)\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--goods") == 0 && hasValue)
        {
            ++i;
            if (std::strcmp(argv[i], "full") == 0)
                size = testkit::MarketSize::Full;
            else if (std::strcmp(argv[i], "small") == 0)
                size = testkit::MarketSize::Small;
            else
            {
                std::fprintf(stderr, "bad goods %s (full or small)\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--hostile") == 0 && hasValue)
        {
            std::string error;
            if (!testkit::ParseHostileOption(argv[++i], hostile, error))
            {
                std::fprintf(stderr, "bad hostile mode %s: %s\n", argv[i], error.c_str());
                return 2;
            }
            hostileTexts.emplace_back(argv[i]);
        }
        else
        {
            Usage(argv[0]);
            return 2;
        }
    }
    if (port < 0 || port > 65535)
    {
        std::fprintf(stderr, "bad port %d\n", port);
        return 2;
    }

    // The market's clock first: the trading date and everything served follow it.
    const int64_t wallMs = pelvar::SystemClock().UnixMs();
    const uint32_t tradingDate =
        testkit::ServedTradingDate(clock, static_cast<uint32_t>(date), wallMs);
    const std::unique_ptr<testkit::MarketClock> marketClock =
        testkit::MakeProgramClock(clock, tradingDate);
    if (marketClock)
        pelvar::SetClock(marketClock.get());
    const testkit::Market market(seed, tradingDate, size);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // the server thread inherits the mask

    testkit::QuoteServer server;
    // Load balance and data server in one: the load-balance login names this very server.
    testkit::LoginServerConfig config;
    config.tradeDate = static_cast<int32_t>(market.TradingDate());
    testkit::MarketFeed feed(server, market, config);
    for (const testkit::HostileReplies& h : hostile)
        server.AddHostile(h);
    if (!server.Start(static_cast<uint16_t>(port)))
        return 1;
    std::printf("quoteserver listening on 127.0.0.1:%u\n", server.Port());
    uint32_t clockDate = 0;
    uint32_t clockTime = 0;
    testkit::ChinaNow(clockDate, clockTime);
    std::printf("market: seed %llu, trading date %u, %zu goods, clock %u %06u%s x%g\n", seed,
                static_cast<unsigned>(market.TradingDate()), market.Goods().size(), clockDate,
                clockTime, clock.real ? " (real)" : "", clock.speed);
    for (const std::string& text : hostileTexts)
        std::printf("hostile: %s\n", text.c_str());
    std::fflush(stdout);

    // Every goods' day and today's minutes made once while the first requests come in, so
    // that the first whole-market list does not wait for them.
    // The goods are shared out among a few threads: the market's caches take concurrent makers.
    const int64_t warmStart = pelvar::SystemClock().UnixMs();
    {
        const auto& goods = market.Goods();
        std::atomic<size_t> next{0};
        const unsigned makers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < makers; ++t)
            threads.emplace_back(
                [&]
                {
                    for (size_t i = next++; i < goods.size(); i = next++)
                    {
                        testkit::Quote q;
                        market.GetQuote(goods[i].id, q);
                    }
                });
        for (std::thread& t : threads)
            t.join();
    }
    std::printf("market: made in %lld ms\n",
                static_cast<long long>(pelvar::SystemClock().UnixMs() - warmStart));
    std::fflush(stdout);

    // The market moves: each kind of data goes out at its rhythm to the clients that keep a
    // request for it.
    for (unsigned second = 1;; ++second)
    {
        const struct timespec wait = {1, 0};
        if (sigtimedwait(&signals, nullptr, &wait) > 0)
            break;
        feed.Second(second);
    }
    server.Stop();
    if (!hostile.empty())
        std::printf("hostile: %d replies or requests damaged\n", server.HostileCount());
    pelvar::SetClock(nullptr);
    return 0;
}
