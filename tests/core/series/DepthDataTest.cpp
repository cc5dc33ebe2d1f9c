/*
 * Feeds the order queue series and the price-volume series of a goods with replies and checks what
 * each then holds, asks for and tells its listeners. A series comes from the goods' GetData, sends
 * its request through RequestFrom, and goes away with CancelAndRelease. The first three tests hand
 * reply bodies straight to the pending request, so each status can be checked on its own; the last
 * runs both series against a test server whose market follows the test clock. The queue is sent as
 * whole states or as differences from an earlier state, so a reply that does not fit leads to a
 * new request, while price-volume rows are merged by price and a bad reply is passed over.
 */
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/series/PVData.h"
#include "core/series/QueueMatrixData.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/base/ShellServices.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/PacketHead.h"
#include "testkit/DepthService.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/core/SeriesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testkit::BodyWriter;
using testkit::DepthService;

namespace
{

using seriestest::Prices;

// One price level of the queue: side 1 goes into the buy list and 2 into the sell list. The volume
// list gets a single entry of 100 per order, so a count of 3 gives one volume of 300, not three
// volumes.
CHisOrderQueue Level(BYTE side, DWORD price, DWORD time, int count)
{
    CHisOrderQueue e;
    e.m_dwTime = time;
    e.m_dwPrice = price;
    e.m_cSide = side;
    e.m_nOrderCount = count;
    e.m_arrVolume.Add(static_cast<DWORD>(count) * 100);
    return e;
}

// A price row with its two volume and count pairs, given in the order v1, c1, v2, c2.
CTradePV Row(DWORD price, INT64 v1, DWORD c1, INT64 v2, DWORD c2)
{
    CTradePV r;
    r.m_dwPrice = price;
    r.m_xVolume1 = v1;
    r.m_dwCount1 = c1;
    r.m_xVolume2 = v2;
    r.m_dwCount2 = c2;
    return r;
}

// Counts the update calls. Registering brings one call by itself, so the tests expect one more
// than the number of updates applied since.
struct Counter : IDataListener
{
    void OnDataUpdate(CData*) override { ++updates; }
    void OnDataDelete(CData*) override {}
    int updates = 0;
};

// Gives the tests a goods whose id is 1600000, that is market 1 times 1000000 plus code 600000;
// the expected request bodies start with that number.
class DepthDataTest : public goodstest::GoodsFixture
{
protected:
    DepthDataTest()
    {
        wqc::EnsureEventLoop();
        goods.m_cMarket = 1;
        goods.m_dwCode = 600000;
    }
    ~DepthDataTest() override
    {
        // Only a test that connected has something in the slot. The events are pumped after the
        // release, so that what is still queued runs before the next test starts.
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
    }

    // Feeds a reply to the series' pending request; the status it left.
    static int Feed(CData* p, const std::string& body)
    {
        // The extra reference keeps the request alive while the series handles the reply, since a
        // refused reply makes the series drop or replace it. The status returned is that of the
        // request that was fed, not of one the series may have made meanwhile.
        CDS_NetworkDataProxy* request = p->m_pRequest;
        request->AddRef();
        const int status = requesttest::Feed(*request, body);
        request->Release();
        return status;
    }
    static std::string Body(CData* p)
    {
        // The first 16 bytes of the written request come before its body and are cut off; the
        // packet id is checked through GetPacketID instead.
        CBuffer out(1024, TRUE);
        EXPECT_TRUE(p->m_pRequest->WriteRequest(out));
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()) + 16,
                           out.GetBufferLen() - 16);
    }

    CGoods goods;
};

} // namespace

// Follows one queue from the goods into the series and back. The series starts with the levels the
// goods holds, a reply replaces them, and the last release hands the result to the goods.
TEST_F(DepthDataTest, QueueSeriesStartsFromTheGoodsAndLeavesItsQueueThere)
{
    goods.m_queue.m_dwBuyTime = 9300000;
    goods.m_queue.m_arrBuy.Add(Level(1, 10230, 9300000, 3));
    // A marker in the goods' order flow. It is raised to 9 further down, and 9 is what must be
    // left at the end, so a release that copied the whole matrix back would be noticed.
    goods.m_queue.m_pFlow[0].m_pdwCount1[1] = 5;

    auto* p = static_cast<CQueueMatrixData*>(goods.GetData(DATA_TYPE_QUEUE, 0, 0, 1));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(22429, p->m_wPacketID);
    EXPECT_EQ((std::vector<DWORD>{10230}), Prices(p->m_matrix.m_arrBuy));
    // A second GetData with the same arguments finds the same series and counts one more
    // reference, which the Release below gives back. Without it the series would outlive the
    // CancelAndRelease at the end and the goods' list would not be empty.
    EXPECT_EQ(goods.GetData(DATA_TYPE_QUEUE, 0, 0, 1), p);
    p->Release();

    Counter listener;
    p->RequestFrom(0, TRUE);
    p->AddDataListener(&listener);
    EXPECT_EQ(BodyWriter().I32(1600000).U8(1).Data(), Body(p));
    EXPECT_EQ(22429, p->m_pRequest->GetPacketID());

    CQueueMatrix state;
    state.m_dwBuyTime = state.m_dwSellTime = 9301000;
    state.m_arrBuy.Add(Level(1, 10220, 9301000, 2));
    state.m_arrSell.Add(Level(2, 10240, 9300500, 4));
    // With nullptr as the earlier state the reply carries the whole queue. Status 2 means that the
    // reply was taken and the request stays open for pushes.
    EXPECT_EQ(2, Feed(p, DepthService::QueueReply(1600000, nullptr, state)));
    // The level 10230 taken from the goods is gone: a whole state replaces the levels held and
    // does not add to them.
    EXPECT_EQ((std::vector<DWORD>{10220}), Prices(p->m_matrix.m_arrBuy));
    EXPECT_EQ((std::vector<DWORD>{10240}), Prices(p->m_matrix.m_arrSell));
    EXPECT_EQ(1, p->m_matrix.m_nUpdateCount);
    // One call came from registering the listener and one from the reply.
    EXPECT_EQ(2, listener.updates);
    EXPECT_EQ(0, p->m_nUpdateCount) << "the matrix counts its own updates";
    EXPECT_EQ(0, p->m_nReplyCount);

    // Another goods ends the request and changes nothing.
    EXPECT_EQ(5, Feed(p, DepthService::QueueReply(1600001, nullptr, CQueueMatrix())));
    EXPECT_EQ((std::vector<DWORD>{10220}), Prices(p->m_matrix.m_arrBuy));

    // Meanwhile the goods record filled its order flow; the release leaves the series' queue
    // in the goods and keeps that order flow.
    goods.m_queue.m_pFlow[0].m_pdwCount1[1] = 9;
    p->RemoveDataListener(&listener);
    p->CancelAndRelease();
    // The release was the last one, so the series has also left the goods' list.
    EXPECT_EQ(0, goods.m_arrData.GetSize());
    EXPECT_EQ((std::vector<DWORD>{10220}), Prices(goods.m_queue.m_arrBuy));
    EXPECT_EQ((std::vector<DWORD>{10240}), Prices(goods.m_queue.m_arrSell));
    EXPECT_EQ(9301000u, goods.m_queue.m_dwSellTime);
    // The matrix's own update count travels back to the goods together with the levels and times.
    EXPECT_EQ(1, goods.m_queue.m_nUpdateCount);
    EXPECT_EQ(9u, goods.m_queue.m_pFlow[0].m_pdwCount1[1]);
}

// Checks how the series recovers from a difference it cannot apply: the first failure replaces the
// request with a new one, a failure of the answer to that does not, and a sound state in between
// allows a new request again. This keeps a server that answers badly each time from causing an
// endless run of requests.
TEST_F(DepthDataTest, FailedQueueUpdateKeepsTheMatrixAndAsksForTheWholeStateOnce)
{
    auto* p = static_cast<CQueueMatrixData*>(goods.GetData(DATA_TYPE_QUEUE, 0, 0, 1));
    Counter listener;
    p->RequestFrom(0, TRUE);
    p->AddDataListener(&listener);
    CQueueMatrix state;
    state.m_dwBuyTime = 9301000;
    state.m_arrBuy.Add(Level(1, 10220, 9301000, 2));
    ASSERT_EQ(2, Feed(p, DepthService::QueueReply(1600000, nullptr, state)));
    // The count before the failure; a failed update must not reach the listeners.
    const int updates = listener.updates;

    // A difference from a state the series does not hold.
    CQueueMatrix other;
    // The series holds buy time 9301000, so a difference built on 9300000 has the wrong base. The
    // level 10210 at 9302000 must not show up until it comes as a whole state further down.
    other.m_dwBuyTime = 9300000;
    CQueueMatrix next;
    next.m_dwBuyTime = 9302000;
    next.m_arrBuy.Add(Level(1, 10210, 9302000, 1));
    // The test keeps its own reference because the series lets go of this request during the feed,
    // and its status and target are still to be read.
    CDS_NetworkDataProxy* first = p->m_pRequest;
    first->AddRef();
    EXPECT_EQ(4, requesttest::Feed(*first, DepthService::QueueReply(1600000, &other, next)))
        << "the old request is over";
    EXPECT_EQ(nullptr, first->GetTarget());
    first->Release();
    EXPECT_EQ((std::vector<DWORD>{10220}), Prices(p->m_matrix.m_arrBuy));
    EXPECT_EQ(9301000u, p->m_matrix.m_dwBuyTime);
    EXPECT_EQ(1, p->m_matrix.m_nUpdateCount);
    EXPECT_EQ(updates, listener.updates);
    ASSERT_NE(nullptr, p->m_pRequest);
    // The new request was made while the test still held the old one, so the two cannot share an
    // address and comparing the pointers is enough.
    EXPECT_NE(first, p->m_pRequest);
    EXPECT_EQ(1, p->m_pRequest->GetStatus()) << "a new request, to be sent";
    EXPECT_EQ(BodyWriter().I32(1600000).U8(1).Data(), Body(p));

    // The answer to it fails as well: no third request.
    CDS_NetworkDataProxy* second = p->m_pRequest;
    const std::string unfit = DepthService::QueueReply(1600000, &other, next);
    // Status 2 and the same pointer show that the second request is kept open, waiting for a state
    // that fits.
    EXPECT_EQ(2, Feed(p, unfit));
    EXPECT_EQ(second, p->m_pRequest);
    EXPECT_EQ(9301000u, p->m_matrix.m_dwBuyTime);

    // A sound whole state applies; a later failure (here a reply cut short) asks again.
    ASSERT_EQ(2, Feed(p, DepthService::QueueReply(1600000, nullptr, next)));
    EXPECT_EQ((std::vector<DWORD>{10210}), Prices(p->m_matrix.m_arrBuy));
    // Four bytes are too few for a state. Status 4 and another request show that the sound update
    // just before has made the series ready to ask again.
    EXPECT_EQ(4, Feed(p, unfit.substr(0, 4)));
    EXPECT_NE(second, p->m_pRequest);
    EXPECT_EQ((std::vector<DWORD>{10210}), Prices(p->m_matrix.m_arrBuy));
    p->RemoveDataListener(&listener);
    p->CancelAndRelease();
}

// Rows may come in any order; the series sorts them from the highest price down and holds one row
// for each price.
TEST_F(DepthDataTest, PriceVolumeRowsAreKeptHighestFirstAndReplacedByPrice)
{
    auto* p = static_cast<CPVData*>(goods.GetData(DATA_TYPE_PV, 0, 0, 1));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(22329, p->m_wPacketID);
    Counter listener;
    p->RequestFrom(0, TRUE);
    p->AddDataListener(&listener);
    EXPECT_EQ(BodyWriter().I32(1600000).Data(), Body(p));

    // The prices come as 10200, 10230, 10210 and must end up as 10230, 10210, 10200. The volume
    // 7000000000 is more than 32 bits can hold, so it also shows that large volumes survive the
    // reply.
    ASSERT_EQ(2, Feed(p, DepthService::PVReply(1600000, {Row(10200, 500, 2, 300, 1),
                                                         Row(10230, 100, 1, 0, 0),
                                                         Row(10210, 0, 0, 7000000000LL, 9)})));
    ASSERT_EQ(3, p->GetReadyCount());
    EXPECT_EQ(10230u, p->m_arrPV[0].m_dwPrice);
    EXPECT_EQ(10210u, p->m_arrPV[1].m_dwPrice);
    EXPECT_EQ(7000000000LL, p->m_arrPV[1].m_xVolume2.GetValue());
    EXPECT_EQ(10200u, p->m_arrPV[2].m_dwPrice);
    EXPECT_EQ(1, p->m_nUpdateCount);
    EXPECT_EQ(1, p->m_bModified);
    EXPECT_EQ(2, listener.updates);

    // A push: one price replaced, one new.
    ASSERT_EQ(2, Feed(p, DepthService::PVReply(1600000, {Row(10210, 100, 1, 7000000000LL, 9),
                                                         Row(10190, 1, 1, 0, 0)})));
    ASSERT_EQ(4, p->GetReadyCount());
    // The row for 10210 stays at index 1 and its first volume goes from 0 to 100. The new price
    // 10190 is the lowest and lands at index 3, which makes four rows out of three plus two.
    EXPECT_EQ(100, p->m_arrPV[1].m_xVolume1.GetValue());
    EXPECT_EQ(10190u, p->m_arrPV[3].m_dwPrice);
    EXPECT_EQ(3, listener.updates);

    // A reply whose sum does not match, one cut short, one without rows, another goods:
    // nothing changes and nobody is told.
    std::string bad = DepthService::PVReply(1600000, {Row(10180, 1, 1, 0, 0)});
    const size_t sumAt = bad.size() - 4; // the stream's sum is in its last word
    // Inverting all bits changes a byte whatever its value, so the altered sum cannot equal the
    // right one by chance.
    for (size_t i = sumAt; i < bad.size(); ++i)
        bad[i] = static_cast<char>(~bad[i]);
    // All three bodies leave status 2: unlike the queue, this series keeps its request after a bad
    // reply and waits for the next one. Each row it already holds is still valid, as a push does
    // not build on an exact earlier state.
    for (const std::string& body : {bad, bad.substr(0, 6), DepthService::PVReply(1600000, {})})
        EXPECT_EQ(2, Feed(p, body));
    EXPECT_EQ(4, p->GetReadyCount());
    EXPECT_EQ(2, p->m_nUpdateCount);
    EXPECT_EQ(3, listener.updates);
    EXPECT_EQ(5, Feed(p, DepthService::PVReply(1600001, {Row(10180, 1, 1, 0, 0)})));
    EXPECT_EQ(4, p->GetReadyCount());
    p->RemoveDataListener(&listener);
    p->CancelAndRelease();

    // A new series starts empty.
    auto* again = static_cast<CPVData*>(goods.GetData(DATA_TYPE_PV, 0, 0, 1));
    // Unlike the order queue, the rows of the released series do not come back through the goods.
    EXPECT_EQ(0, again->GetReadyCount());
    again->Release();
}

// End to end: the synthetic market's order queue and price-volume table through the test
// server, pushed as the market advances.
TEST_F(DepthDataTest, QueueAndPriceVolumesFromTheServerAsTheMarketAdvances)
{
    testkit::Market market(11, 20261216);
    DWORD id = 0;
    id = requesttest::FirstGoods(market,
                                 [](const testkit::MarketGoods& g) {
                                     return g.cls == testkit::GoodsClass::AShare && !g.suspended &&
                                            g.id / 1000000 == MARKET_SH;
                                 });
    // The id stays 0 when no goods in the market fits the conditions, and the rest of the test
    // would have nothing to ask for.
    ASSERT_NE(0u, id);
    // The clock is set to 10:00:00 before anything is requested, since the market's data depends
    // on the time.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100000));

    testkit::QuoteServer server;
    DepthService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));

    CGoods stock;
    // Splits the id into its two parts: 1600000 would give market 1 and code 600000.
    stock.m_cMarket = static_cast<signed char>(id / 1000000);
    stock.m_dwCode = id % 1000000;
    auto* queue = static_cast<CQueueMatrixData*>(stock.GetData(DATA_TYPE_QUEUE, 0, 0, 1));
    auto* pv = static_cast<CPVData*>(stock.GetData(DATA_TYPE_PV, 0, 0, 1));
    queue->RequestFrom(0, TRUE);
    pv->RequestFrom(0, TRUE);

    // Compares the series with the market as it stands at the moment of the call, so it has to run
    // after the update for the current clock time has arrived. A failed ASSERT inside leaves only
    // this lambda; the test itself goes on.
    auto expectQueue = [&]()
    {
        const testkit::OrderQueue want = market.GetOrderQueue(id);
        const CQueueMatrix& m = queue->m_matrix;
        ASSERT_EQ(want.bids.size(), static_cast<size_t>(m.m_arrBuy.GetSize()));
        ASSERT_EQ(want.asks.size(), static_cast<size_t>(m.m_arrSell.GetSize()));
        for (size_t i = 0; i < want.bids.size(); ++i)
        {
            EXPECT_EQ(static_cast<DWORD>(want.bids[i].price), m.m_arrBuy[i].m_dwPrice);
            EXPECT_EQ(want.bids[i].orderCount, m.m_arrBuy[i].m_nOrderCount);
            ASSERT_EQ(want.bids[i].volumes.size(),
                      static_cast<size_t>(m.m_arrBuy[i].m_arrVolume.GetSize()));
            for (size_t k = 0; k < want.bids[i].volumes.size(); ++k)
                EXPECT_EQ(want.bids[i].volumes[k], m.m_arrBuy[i].m_arrVolume[k]);
        }
        for (size_t i = 0; i < want.asks.size(); ++i)
            EXPECT_EQ(static_cast<DWORD>(want.asks[i].price), m.m_arrSell[i].m_dwPrice);
        EXPECT_EQ(want.time, m.m_dwBuyTime);
        // The best buy level also carries detail, whose first entry must match its order count.
        // This reads index 0 and so needs a market with at least one bid.
        EXPECT_EQ(1, m.m_arrBuy[0].m_cDetailFlag);
        EXPECT_EQ(want.bids[0].orderCount, m.m_arrBuy[0].m_pnDetail[0]);
    };
    auto expectRows = [&]()
    {
        const std::vector<CTradePV> want = service.PriceVolumeRows(id);
        ASSERT_EQ(want.size(), static_cast<size_t>(pv->GetReadyCount()));
        for (size_t i = 0; i < want.size(); ++i)
        {
            // The service lists its rows from the lowest price up and the series holds them from
            // the highest down, so the index is mirrored: with three rows, row 0 is compared with
            // entry 2.
            const CTradePV& got = pv->m_arrPV[want.size() - 1 - i];
            EXPECT_EQ(want[i].m_dwPrice, got.m_dwPrice);
            EXPECT_EQ(want[i].m_xVolume1.GetRawData(), got.m_xVolume1.GetRawData());
            EXPECT_EQ(want[i].m_dwCount2, got.m_dwCount2);
        }
    };

    // Replies arrive through the event loop, so the test waits for the update counts. The queue's
    // count is in its matrix and the price-volume count is in the series itself.
    ASSERT_TRUE(wqc::PumpUntil([&] { return queue->m_matrix.m_nUpdateCount >= 1; }));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pv->m_nUpdateCount >= 1; }));
    expectQueue();
    expectRows();
    // With a single row the mirrored order above would prove nothing.
    ASSERT_GT(pv->GetReadyCount(), 1);

    // Two minutes on, the server pushes what changed.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100200));
    ASSERT_EQ(1, service.PushQueues());
    ASSERT_EQ(1, service.PushPriceVolumes());
    ASSERT_TRUE(wqc::PumpUntil([&] { return queue->m_matrix.m_nUpdateCount >= 2; }));
    ASSERT_TRUE(wqc::PumpUntil([&] { return pv->m_nUpdateCount >= 2; }));
    expectQueue();
    expectRows();

    // A push when nothing changed is still a sound update.
    ASSERT_EQ(1, service.PushQueues());
    ASSERT_TRUE(wqc::PumpUntil([&] { return queue->m_matrix.m_nUpdateCount >= 3; }));
    expectQueue();

    // The series loses its state (as after a failed update elsewhere): the next push does not
    // fit, and the series asks for the whole state again, which the server sends.
    queue->m_matrix.m_dwBuyTime = queue->m_matrix.m_dwSellTime = 1;
    queue->m_matrix.m_arrSell.RemoveAll();
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 100400));
    auto asked = [&]
    {
        size_t n = 0;
        // Cancel packets carry the same packet id and are left out of the count.
        for (const testkit::QuotePacket& r : server.Received())
            n += r.packetId == DepthService::kQueuePacket && !(r.flags & wqc::kHeadFlagCancel);
        return n;
    };
    EXPECT_EQ(1u, asked());
    ASSERT_EQ(1, service.PushQueues());
    // A push that does not fit is not counted as an update, so the count gets from 3 to 4 only
    // with the answer to the new request.
    ASSERT_TRUE(wqc::PumpUntil([&] { return queue->m_matrix.m_nUpdateCount >= 4; }));
    expectQueue();
    EXPECT_EQ(2u, asked());

    queue->CancelAndRelease();
    pv->CancelAndRelease();
    // The clock has not moved since the last update, so the queue left in the goods must have as
    // many buy levels as the market has now.
    EXPECT_EQ(static_cast<INT_PTR>(market.GetOrderQueue(id).bids.size()),
              stock.m_queue.m_arrBuy.GetSize());
    server.Stop();
}
