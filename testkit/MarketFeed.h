#pragma once
// MarketFeed: a quote server's answers from one synthetic market (the connection sequence,
// series, lists, static downloads, quote lists, diagnosis, depth, news and screening services), and
// the rhythm at which the market's moves reach the clients that keep requests for them, as a real
// feed sends them: ticks and level-2 lists every second; value data, quote-list rows, today's
// minutes and bars and order queues every 3 seconds; price-volume tables, multi-grid rankings
// and block statistics every 5 seconds. Each push goes to the kept requests only, and carries
// what changed for each of them.
#include "testkit/DepthService.h"
#include "testkit/DoctorService.h"
#include "testkit/ListSeriesService.h"
#include "testkit/LoginService.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/ScreeningService.h"
#include "testkit/SeriesService.h"
#include "testkit/StaticDataService.h"

namespace testkit
{

class MarketFeed
{
public:
    // Registers every service on the server; the market must outlive the server's use of them.
    MarketFeed(QuoteServer& server, const Market& market, const LoginServerConfig& config);
    MarketFeed(const MarketFeed&) = delete;
    MarketFeed& operator=(const MarketFeed&) = delete;

    // Pushes what is due in the nth second of the feed (counted from 1, wall-clock seconds
    // whatever the market clock's speed); returns how many replies went out.
    int Second(unsigned n);

    QuoteListService& QuoteLists() { return m_quoteLists; }

private:
    LoginService m_logins;
    SeriesService m_series;
    ListSeriesService m_lists;
    StaticDataService m_downloads;
    QuoteListService m_quoteLists;
    DoctorService m_doctor;
    DepthService m_depth;
    NewsService m_news;
    ScreeningService m_screening;
};

} // namespace testkit
