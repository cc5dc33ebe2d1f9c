// quoteserver: the test kit's quote server as a program.
// Usage: quoteserver [--port N] [--seed N] [--date YYYYMMDD]
// The seed and the trading date make its synthetic market (testkit/Market.h); without a date
// the trading date is today's (China time), or before 09:15 the day before.
#include "testkit/DoctorService.h"
#include "testkit/ListSeriesService.h"
#include "testkit/LoginService.h"
#include "testkit/Market.h"
#include "testkit/MarketShared.h"
#include "testkit/NewsService.h"
#include "testkit/DepthService.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "testkit/StaticDataService.h"

#include "core/text/DateRoutines.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int port = 0;
    unsigned long long seed = 1;
    long date = 0;
    for (int i = 1; i < argc; ++i)
    {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
        {
            seed = std::strtoull(argv[++i], &end, 10);
            if (*end != 0)
            {
                std::fprintf(stderr, "bad seed %s\n", argv[i]);
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc)
        {
            date = std::strtol(argv[++i], &end, 10);
            if (*end != 0 || !IsValidDate(static_cast<int>(date)))
            {
                std::fprintf(stderr, "bad date %s\n", argv[i]);
                return 2;
            }
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--port N] [--seed N] [--date YYYYMMDD]\n", argv[0]);
            return 2;
        }
    }
    if (port < 0 || port > 65535)
    {
        std::fprintf(stderr, "bad port %d\n", port);
        return 2;
    }
    if (date == 0)
    {
        DWORD today = 0;
        DWORD now = 0;
        testkit::Market::ClockNow(today, now);
        // Before the morning call auction the last session is the one to show, closed, as a
        // terminal shows it overnight; today's would be all dashes until 09:15.
        date = static_cast<long>(now < 91500 ? testkit::detail::AddDays(today, -1) : today);
    }
    const testkit::Market market(seed, static_cast<DWORD>(date));
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // the server thread inherits the mask

    testkit::QuoteServer server;
    // Load balance and data server in one: the load-balance login names this very server.
    testkit::LoginServerConfig config;
    config.tradeDate = static_cast<int32_t>(market.TradingDate());
    testkit::LoginService logins(server, config);
    testkit::SeriesService series(server, market);
    testkit::ListSeriesService lists(server, market);
    testkit::StaticDataService downloads(server, market);
    testkit::QuoteListService quoteLists(server, market);
    testkit::DoctorService doctor(server, market);
    testkit::DepthService depth(server, market);
    testkit::NewsService news(server, market);
    if (!server.Start(static_cast<uint16_t>(port)))
        return 1;
    std::printf("quoteserver listening on 127.0.0.1:%u\n", server.Port());
    std::printf("market: seed %llu, trading date %u, %zu goods\n", seed,
                static_cast<unsigned>(market.TradingDate()), market.Goods().size());
    std::fflush(stdout);
    // Today's minutes, lists, queues, trades and quote lists go on forming: push them to the
    // clients every few seconds.
    for (;;)
    {
        const struct timespec wait = {5, 0};
        if (sigtimedwait(&signals, nullptr, &wait) > 0)
            break;
        series.PushMinutes();
        lists.PushLists();
        depth.PushQueues();
        depth.PushPriceVolumes();
        quoteLists.PushGrids();
    }
    server.Stop();
    return 0;
}
