#pragma once
// ListSeriesService: the quote server's answers to the list series requests (ticks 22229,
// level-2 trades 22029, level-2 orders 23129), made from a synthetic Market's records of its
// trading date with the test kit's encoders (testkit/codec/Level2Encoder.h).
//
// A request carries the goods id, the requested start (negative: counted back from the day's
// end) and the window the client holds (first, end). When that window lies within the day and
// reaches the wanted start, the answer extends it: a head with the day's total and the window,
// the records from its end on; and, when the wanted start lies before the window, a second
// reply with the records from the start up to the window. Otherwise one head without a window
// and the records from the start to the end of the day. The request is kept, and PushLists
// sends each kept request the records that came since.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/ServiceSupport.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testkit
{

class ListSeriesService
{
public:
    static constexpr uint16_t kTradePacket = 22029;
    static constexpr uint16_t kBargainPacket = 22229;
    static constexpr uint16_t kOrderPacket = 23129;

    // Registers the handlers; the market must outlive the server's use of them.
    ListSeriesService(QuoteServer& server, const Market& market);
    ListSeriesService(const ListSeriesService&) = delete;
    ListSeriesService& operator=(const ListSeriesService&) = delete;

    // Sends every kept list request (of all three kinds) the records from its last one on;
    // returns how many requests were reached.
    int PushLists();

    // The reply bodies to a request at the market's clock, and the day's record count then.
    // Empty for a packet id that is no list or records that cannot be coded.
    std::vector<std::string> Replies(uint16_t packetId, uint32_t goodsId, int32_t start,
                                     int32_t first, int32_t end, size_t* pnTotal) const;
    // A push: no head, the records from index nFrom on appended.
    std::string PushReply(uint16_t packetId, uint32_t goodsId, size_t nFrom, size_t* pnTotal) const;

private:
    QuoteServer& m_server;
    const Market& m_market;
    std::mutex m_lock;
    // (packet, kept request) -> records it has
    std::map<std::pair<uint16_t, SubscriptionKey>, size_t> m_sent;
};

} // namespace testkit
