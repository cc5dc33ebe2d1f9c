/*
 * Answers and pushes two kinds of depth data from a Market through a QuoteServer: the order queues
 * at the bid and ask levels, and the volumes traded per price. A first request gets the whole
 * state, which is remembered under a key made of the session and the request. The push methods
 * compute the state anew, encode it against the remembered one and then remember the new one. The
 * two maps of sent states are shared by the handlers and the pushes, under m_lock.
 */
#include "testkit/DepthService.h"

#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QueueMatrixEncoder.h"
#include "testkit/codec/Level2Encoder.h"
#include "core/goods/Goods.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "core/goods/QuoteFieldRules.h"
#include "testkit/ServiceSupport.h"

#include <algorithm>

namespace testkit
{

namespace
{

std::string StreamBytes(const CBitWriter& writer)
{
    const std::vector<BYTE> bytes = writer.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Compares what the market gives for a level. The time is left out on purpose, because FillSide
// uses the result to decide whether the old time may stay.
bool SameBody(const CHisOrderQueue& a, const CHisOrderQueue& b)
{
    if (a.m_dwPrice != b.m_dwPrice || a.m_nOrderCount != b.m_nOrderCount ||
        a.m_arrVolume.GetSize() != b.m_arrVolume.GetSize())
        return false;
    for (INT_PTR i = 0; i < a.m_arrVolume.GetSize(); ++i)
        if (a.m_arrVolume[i] != b.m_arrVolume[i])
            return false;
    return true;
}

// Builds one side and dates its levels: a level with the same body as before keeps its old time,
// another gets the new one. If only the second of three levels changed between 93000 and 93003, it
// gets 93003, the others keep 93000 and the side's time becomes 93003. With no change the side's
// time stays prevTime; without a previous state all is new.
void FillSide(const std::vector<QueueLevel>& levels, BYTE side, DWORD time,
              const CSortArray<CHisOrderQueue>* pPrev, DWORD prevTime,
              CSortArray<CHisOrderQueue>& arr, DWORD& sideTime)
{
    arr.RemoveAll();
    bool changed = !pPrev || pPrev->GetSize() != static_cast<INT_PTR>(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const QueueLevel& level = levels[i];
        CHisOrderQueue e;
        e.m_dwPrice = static_cast<DWORD>(level.price);
        e.m_cSide = side;
        e.m_nOrderCount = level.orderCount;
        for (DWORD v : level.volumes)
            e.m_arrVolume.Add(v);
        e.m_dwTime = time;
        if (pPrev)
        {
            const int at = pPrev->Find(e.m_dwPrice);
            if (at >= 0 && SameBody((*pPrev)[at], e))
                e.m_dwTime = (*pPrev)[at].m_dwTime;
            // A level that moved to another position changes the side even if its body is the
            // same, as when a better price appears above it.
            if (at != static_cast<int>(i) || e.m_dwTime == time)
                changed = true;
        }
        // The detail is made of the level alone, so an unchanged body keeps it too.
        if (i == 0)
        {
            // The best level's detail: its order count, listed orders and listed volume; the
            // first listed volumes; the listed orders with a status each.
            const int n = static_cast<int>(e.m_arrVolume.GetSize());
            // Summed in 64 bits and capped below, as the detail field is an int. Volumes 100, 250
            // and 900 give the count 3, the total 1250 and the statuses 1, 2 and 1 (900 / 100 % 8
            // = 1).
            int64_t total = 0;
            for (DWORD v : level.volumes)
                total += v;
            e.m_cDetailFlag = 1;
            e.m_pnDetail[0] = level.orderCount;
            e.m_pnDetail[1] = n;
            e.m_pnDetail[2] = static_cast<int>(std::min<int64_t>(total, 0x7FFFFFFF));
            e.m_nDetailCount = std::min(n, 5);
            for (int k = 0; k < e.m_nDetailCount; ++k)
                e.m_pnDetailList[k] = static_cast<int>(level.volumes[k]);
            for (int k = 0; k < std::min(n, 10); ++k)
                e.m_arrStatus.Add({level.volumes[k], static_cast<int>(level.volumes[k] / 100 % 8)});
        }
        arr.Add(e);
    }
    sideTime = changed ? time : prevTime;
}

} // namespace

// The handlers keep this pointer, so the object must live as long as the server may call them.
DepthService::DepthService(QuoteServer& server, const Market& market)
    : m_server(server), m_market(market)
{
    m_server.Handle(kQueuePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const uint32_t id = U32At(request.body, 0);
                        auto sent = std::make_unique<CQueueMatrix>();
                        QueueMatrixOf(id, nullptr, *sent);
                        // The client's state is not known: the whole state, whatever the flag.
                        const std::string body = QueueReply(id, nullptr, *sent);
                        // An empty body means the encoding failed: nothing is remembered,
                        // subscribed or answered.
                        if (body.empty())
                            return;
                        {
                            // The state is remembered before the subscription, so that a push
                            // following it finds what the client was sent. The body was encoded
                            // earlier because the matrix is moved away here, and the lock covers
                            // the map alone.
                            std::lock_guard<std::mutex> lock(m_lock);
                            m_queueSent[KeyOf(session, request)] = std::move(sent);
                        }
                        session.Subscribe(request);
                        session.Reply(request, body);
                    });
    m_server.Handle(kPVPacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const uint32_t id = U32At(request.body, 0);
                        const std::vector<CTradePV> rows = PriceVolumeRows(id);
                        const std::string body = PVReply(id, rows);
                        if (body.empty())
                            return;
                        {
                            std::lock_guard<std::mutex> lock(m_lock);
                            std::map<DWORD, CTradePV>& sent = m_pvSent[KeyOf(session, request)];
                            // A repeated request starts afresh; prices from the earlier answer
                            // must not remain as if they had just been sent.
                            sent.clear();
                            for (const CTradePV& r : rows)
                                sent[r.m_dwPrice] = r;
                        }
                        session.Subscribe(request);
                        session.Reply(request, body);
                    });
}

DepthService::~DepthService() = default;

// With pPrev the update count is carried over and the unchanged levels keep their times; without
// it both sides get the queue's time.
void DepthService::QueueMatrixOf(uint32_t goodsId, const CQueueMatrix* pPrev,
                                 CQueueMatrix& out) const
{
    const OrderQueue queue = m_market.GetOrderQueue(goodsId);
    out.Clear();
    if (pPrev)
        out.m_nUpdateCount = pPrev->m_nUpdateCount;
    FillSide(queue.bids, 1, queue.time, pPrev ? &pPrev->m_arrBuy : nullptr,
             pPrev ? pPrev->m_dwBuyTime : 0, out.m_arrBuy, out.m_dwBuyTime);
    FillSide(queue.asks, 2, queue.time, pPrev ? &pPrev->m_arrSell : nullptr,
             pPrev ? pPrev->m_dwSellTime : 0, out.m_arrSell, out.m_dwSellTime);
}

std::vector<CTradePV> DepthService::PriceVolumeRows(uint32_t goodsId) const
{
    // The map adds up the ticks of each price and hands the rows out in ascending price order.
    std::map<int, CTradePV> rows;
    DWORD prevDeals = 0;
    for (const Tick& t : m_market.Ticks(goodsId, m_market.TradingDate()))
    {
        CTradePV& r = rows[t.price];
        r.m_dwPrice = static_cast<DWORD>(t.price);
        // The tick's deal count is a running total, so its own deals are the rise over the highest
        // total so far, or 1 if there is none: totals 5, 8, 8 give 5, 3 and 1. This relies on the
        // ticks coming in time order.
        const DWORD deals = t.dealCount > prevDeals ? t.dealCount - prevDeals : 1;
        prevDeals = std::max(prevDeals, t.dealCount);
        // A tick without a direction (0) is counted on the second side, together with the negative
        // ones.
        if (t.direction > 0)
        {
            r.m_xVolume1 = r.m_xVolume1.GetValue() + t.volume;
            r.m_dwCount1 += deals;
        }
        else
        {
            r.m_xVolume2 = r.m_xVolume2.GetValue() + t.volume;
            r.m_dwCount2 += deals;
        }
    }
    std::vector<CTradePV> out;
    for (const auto& [price, row] : rows)
        out.push_back(row);
    return out;
}

// The goods id goes in front of the bit stream as plain bytes; a failed encoding gives an empty
// string instead, which the request handler takes as no answer.
std::string DepthService::QueueReply(uint32_t goodsId, const CQueueMatrix* pFrom,
                                     const CQueueMatrix& to)
{
    CBitWriter writer;
    if (!EncodeQueueMatrix(writer, pFrom, to))
        return {};
    return BodyWriter().I32(static_cast<int32_t>(goodsId)).Bytes(StreamBytes(writer)).Data();
}

std::string DepthService::PVReply(uint32_t goodsId, const std::vector<CTradePV>& rows)
{
    CGoods goods;
    MakeGoods(goodsId, goods);
    CBitWriter writer;
    // No rows is a valid answer with a count of 0, so goods without trades still get a body.
    // Otherwise the count has to precede the rows, and if either fails the partly filled writer is
    // dropped.
    if (rows.empty())
        quotecodec::PutEscape(writer, bitcode::T1, 0); // no rows: a count of 0
    else if (!WriteCount(writer, static_cast<DWORD>(rows.size())) ||
             !EncodePVRows(writer, goods, rows))
        return {};
    return BodyWriter().I32(static_cast<int32_t>(goodsId)).Bytes(StreamBytes(writer)).Data();
}

int DepthService::PushQueues()
{
    return m_server.PushEach(kQueuePacket,
                             [this](QuoteSession& session, const QuotePacket& request)
                             {
                                 const uint32_t id = U32At(request.body, 0);
                                 std::lock_guard<std::mutex> lock(m_lock);
                                 // For a key not seen before this is a null pointer, and the whole
                                 // state is encoded.
                                 std::unique_ptr<CQueueMatrix>& sent =
                                     m_queueSent[KeyOf(session, request)];
                                 auto next = std::make_unique<CQueueMatrix>();
                                 QueueMatrixOf(id, sent.get(), *next);
                                 const std::string body = QueueReply(id, sent.get(), *next);
                                 // Replaced only after the encoding, which needs both the old and
                                 // the new matrix.
                                 sent = std::move(next);
                                 return body;
                             });
}

int DepthService::PushPriceVolumes()
{
    return m_server.PushEach(
        kPVPacket,
        [this](QuoteSession& session, const QuotePacket& request)
        {
            const uint32_t id = U32At(request.body, 0);
            std::lock_guard<std::mutex> lock(m_lock);
            std::map<DWORD, CTradePV>& sent = m_pvSent[KeyOf(session, request)];
            std::vector<CTradePV> changed;
            for (const CTradePV& r : PriceVolumeRows(id))
            {
                auto it = sent.find(r.m_dwPrice);
                // A new price or a difference in any of the four totals sends the row. It carries
                // the full totals of its price, not the increase: after one trade at 1010 only
                // that row goes out, with all its volume so far.
                if (it == sent.end() ||
                    it->second.m_xVolume1.GetRawData() != r.m_xVolume1.GetRawData() ||
                    it->second.m_dwCount1 != r.m_dwCount1 ||
                    it->second.m_xVolume2.GetRawData() != r.m_xVolume2.GetRawData() ||
                    it->second.m_dwCount2 != r.m_dwCount2)
                    changed.push_back(r);
                sent[r.m_dwPrice] = r;
            }
            return PVReply(id, changed);
        });
}

} // namespace testkit
