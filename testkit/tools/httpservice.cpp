// httpservice: the test kit's HTTP service as a program.
// Usage: httpservice [--port N] [--seed N] [--date YYYYMMDD] [--clock HH:MM|real] [--speed N]
//                    [--preload FILE]
// --seed names the market whose stock names the news pages use (quoteserver's, default 1).
// The dates of its pages follow the market's clock, which the options set as quoteserver's do.
// --preload fills the service's store before it listens ("key<TAB>value" lines: a user's
// watchlist and alarms held by the stock service, for example).
#include "testkit/BrokerPages.h"
#include "testkit/CloudPages.h"
#include "testkit/HttpService.h"
#include "testkit/IndexReportPages.h"
#include "testkit/LoginPages.h"
#include "testkit/MLXTipPages.h"
#include "testkit/WebBlockPages.h"
#include "testkit/WeiboPages.h"
#include "testkit/MarketClock.h"
#include "testkit/NewsPages.h"
#include "testkit/NewsService.h"
#include "testkit/Market.h"
#include "testkit/UserCenterPages.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    int port = 0;
    long date = 0;
    unsigned long long seed = 1;
    testkit::ClockChoice clock;
    const char* preload = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (std::strcmp(argv[i], "--port") == 0 && hasValue)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--date") == 0 && hasValue)
        {
            char* end = nullptr;
            date = std::strtol(argv[++i], &end, 10);
            ok = *end == 0 && date >= 19000101 && date <= 99991231;
        }
        else if (std::strcmp(argv[i], "--clock") == 0 && hasValue)
            ok = testkit::ParseClockOption(argv[++i], clock);
        else if (std::strcmp(argv[i], "--speed") == 0 && hasValue)
            ok = testkit::ParseSpeedOption(argv[++i], clock);
        else if (std::strcmp(argv[i], "--preload") == 0 && hasValue)
            preload = argv[++i];
        else if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
        {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            ok = *end == 0;
        }
        else
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr,
                         "usage: %s [--port N] [--seed N] [--date YYYYMMDD] [--clock HH:MM|real] "
                         "[--speed N] [--preload FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    if (port < 0 || port > 65535)
    {
        std::fprintf(stderr, "bad port %d\n", port);
        return 2;
    }
    const uint32_t tradingDate = testkit::ServedTradingDate(clock, static_cast<uint32_t>(date),
                                                            pelvar::SystemClock().UnixMs());
    const std::unique_ptr<testkit::MarketClock> marketClock =
        testkit::MakeProgramClock(clock, tradingDate);
    if (marketClock)
        pelvar::SetClock(marketClock.get());
    const testkit::Market market(seed, tradingDate, testkit::MarketSize::Full);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    testkit::HttpService service;
    testkit::AddLoginPages(service);
    testkit::AddUserCenterPages(service);
    testkit::AddIndexReportPages(service);
    testkit::AddMLXTipPages(service);
    testkit::AddCloudPages(service);
    // The stocks' news read as their names: the quote server of the same seed serves this market.
    testkit::AddNewsPages(service, testkit::MarketNewsNames(market));
    testkit::AddBrokerPages(service);
    testkit::AddWebBlockPages(service);
    testkit::AddWeiboPages(service);
    // Tallyr's uploads, one line each in the output.
    testkit::AddUsageUploadRoute(service,
                                 [](const std::string& query)
                                 {
                                     std::printf("UA upload: %s\n", query.c_str());
                                     std::fflush(stdout);
                                 });
    if (preload)
    {
        std::ifstream in(preload, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        if (!in || !testkit::LoadStorePreload(service.Store(), text.str(), error))
        {
            std::fprintf(stderr, "cannot preload %s: %s\n", preload,
                         in ? error.c_str() : "cannot read the file");
            return 2;
        }
    }
    if (!service.Start(static_cast<uint16_t>(port)))
    {
        std::fprintf(stderr, "cannot listen on port %d\n", port);
        return 1;
    }
    std::printf("httpservice listening on %s\n", service.BaseUrl().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    service.Stop();
    pelvar::SetClock(nullptr);
    return 0;
}
