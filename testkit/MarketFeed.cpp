/*
 * Builds all the services on one server and one market, and calls their push methods at intervals
 * of one, three and five seconds.
 */
#include "testkit/MarketFeed.h"

namespace testkit
{

MarketFeed::MarketFeed(QuoteServer& server, const Market& market, const LoginServerConfig& config)
    : m_logins(server, config), m_series(server, market), m_lists(server, market),
      m_downloads(server, market), m_quoteLists(server, market), m_doctor(server, market),
      m_depth(server, market), m_news(server, market), m_screening(server, market)
{
}

// The intervals are tested independently, so their pushes add up: second 15 runs all three groups,
// second 7 only the lists. The caller supplies n and must advance it once a second.
int MarketFeed::Second(unsigned n)
{
    int pushed = m_lists.PushLists(); // ticks, level-2 trades and orders
    if (n % 3 == 0)
    {
        pushed += m_quoteLists.PushValues();
        pushed += m_quoteLists.PushGrids();
        pushed += m_series.PushMinutes();
        pushed += m_series.PushBars();
        pushed += m_depth.PushQueues();
    }
    if (n % 5 == 0)
    {
        pushed += m_depth.PushPriceVolumes();
        pushed += m_quoteLists.PushMultiGrids();
        pushed += m_quoteLists.PushGroupRelates();
    }
    return pushed;
}

} // namespace testkit
