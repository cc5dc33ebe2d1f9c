#pragma once
// DepthService: the quote server's answers to the order-book series requests, made from a
// synthetic Market with the test kit's encoders (testkit/codec):
//
//   22429 order queue: goods id (u32), u8 whole-state flag -> goods id, one update of the
//         order-queue matrix that brings an empty client to the market's queue (base time 0);
//         the request is kept, and PushQueues sends each kept request the difference from what
//         it was sent last
//   22329 price-volume table of today: goods id -> goods id, the row count and the rows (one
//         per traded price: buyer-started volume and trades, seller-started volume and trades,
//         from the day's ticks); kept, and PushPriceVolumes sends the rows that changed
//
// Unknown goods get empty sides and no rows.
#include "core/series/Level2Record.h"
#include "core/goods/QueueMatrix.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/ServiceSupport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testkit
{

class DepthService
{
public:
    static constexpr uint16_t kQueuePacket = 22429;
    static constexpr uint16_t kPVPacket = 22329;

    // Registers the handlers; the market must outlive the server's use of them.
    DepthService(QuoteServer& server, const Market& market);
    ~DepthService();
    DepthService(const DepthService&) = delete;
    DepthService& operator=(const DepthService&) = delete;

    // Sends every kept request what changed since its last reply; returns how many were
    // reached.
    int PushQueues();
    int PushPriceVolumes();

    // The market's order queue at the clock as the program holds it: level times are the
    // queue's time unless a level is unchanged from prev, whose time it keeps; likewise the
    // side times. The best level carries a detail made of its listed orders.
    void QueueMatrixOf(uint32_t goodsId, const CQueueMatrix* pPrev, CQueueMatrix& out) const;
    // Today's rows so far, ascending price.
    std::vector<CTradePV> PriceVolumeRows(uint32_t goodsId) const;
    // Reply bodies, for tests that feed replies of their own: the update from *pFrom (null:
    // the whole state) to `to`, and a set of rows.
    static std::string QueueReply(uint32_t goodsId, const CQueueMatrix* pFrom,
                                  const CQueueMatrix& to);
    static std::string PVReply(uint32_t goodsId, const std::vector<CTradePV>& rows);

private:
    QuoteServer& m_server;
    const Market& m_market;
    std::mutex m_lock;
    // Per kept request (by tag): what the client was sent.
    // By kept request.
    std::map<SubscriptionKey, std::unique_ptr<CQueueMatrix>> m_queueSent;
    std::map<SubscriptionKey, std::map<DWORD, CTradePV>> m_pvSent;
};

} // namespace testkit
