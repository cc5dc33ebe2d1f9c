/*
 * Answers list requests from a market's records of its trading date and later pushes what was
 * added. A request body is decoded into a goods id, a start and a window; the packet id then picks
 * a record type, and that type carries the work through the templates that collect the day, choose
 * index ranges and encode them. Requests and pushes share m_sent, the record count each kept
 * request has reached, guarded by m_lock. A handler stores that count before it subscribes the
 * request, and PushLists starts from it and moves it on.
 */
#include "testkit/ListSeriesService.h"

#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/series/Level2Record.h"
#include "testkit/codec/Level2Encoder.h"
#include "platform/wqc/Buffer.h"
#include "testkit/ServiceSupport.h"

#include <algorithm>

namespace testkit
{

namespace
{

struct ListRequest
{
    uint32_t goodsId = 0;
    int32_t start = 0;
    int32_t first = 0;
    int32_t end = 0;
};

// The request body as the program writes it; false when it is too short.
bool ReadRequest(const std::string& body, ListRequest& r)
{
    // Four integers are read in the order goods id, start, first, end. A body that ends early
    // makes the buffer throw an int, and the fields read up to then keep their new values, so r is
    // to be used only after true.
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    try
    {
        r.goodsId = static_cast<uint32_t>(buffer.ReadInt());
        r.start = buffer.ReadInt();
        r.first = buffer.ReadInt();
        r.end = buffer.ReadInt();
    }
    catch (int)
    {
        return false;
    }
    return true;
}

// The day's records of a kind so far, in the program's record types.
void DayRecords(const Market& market, const CGoods& goods, std::vector<CBargain>& out)
{
    // The deal field has two meanings: for futures it carries the open interest in XInt32's raw
    // form, for other goods the tick's deal count.
    const bool futures = goods.m_cMarket == MARKET_IF;
    for (const Tick& t : market.Ticks(goods.GetID(), market.TradingDate()))
    {
        CBargain r;
        r.m_dwTime = t.time;
        r.m_dwPrice = static_cast<DWORD>(t.price);
        r.m_xVolume = t.volume;
        r.m_dwDeal = futures ? XInt32(t.openInterest).GetRawData() : t.dealCount;
        r.m_cDirection = t.direction;
        out.push_back(r);
    }
}

// The type of the output vector selects the overload, which is how Answer and Push reach the right
// records from their template argument alone. A further record type needs its own DayRecords and
// its own Encode.
void DayRecords(const Market& market, const CGoods& goods, std::vector<CTrade>& out)
{
    for (const L2Trade& t : market.Trades(goods.GetID(), market.TradingDate()))
    {
        CTrade r;
        r.m_dwTime = t.time;
        r.m_dwPrice = static_cast<DWORD>(t.price);
        r.m_dwVolume = t.volume;
        r.m_dwTradeNo = t.tradeNo;
        r.m_wPlace = t.place;
        r.m_cDirection = t.direction;
        out.push_back(r);
    }
}

void DayRecords(const Market& market, const CGoods& goods, std::vector<COrder>& out)
{
    for (const L2Order& o : market.Orders(goods.GetID(), market.TradingDate()))
    {
        COrder r;
        r.m_dwTime = o.time;
        r.m_wPlace = o.place;
        r.m_dwPrice = static_cast<DWORD>(o.price);
        r.m_dwVolume = o.volume;
        r.m_cKind = o.kind;
        out.push_back(r);
    }
}

// The three encoders under one name, so that Reply is written once for all record types.
BOOL Encode(CBitWriter& w, const CGoods& goods, const std::vector<CBargain>& records)
{
    return EncodeTicks(w, goods, records);
}
BOOL Encode(CBitWriter& w, const CGoods& goods, const std::vector<CTrade>& records)
{
    return EncodeTrades(w, goods, records);
}
BOOL Encode(CBitWriter& w, const CGoods& goods, const std::vector<COrder>& records)
{
    return EncodeOrders(w, goods, records);
}

// One reply: the goods id, the head and the records [from, to) of the day.
template <class T>
std::string Reply(const CGoods& goods, const std::vector<T>& day, CListReplyHead head, size_t from,
                  size_t to)
{
    // The head is a by-value copy and its count is filled in here, so callers set just the flags
    // and the window. They must keep from <= to <= day.size(), or the subtraction wraps and the
    // iterators leave the vector.
    head.dwCount = static_cast<DWORD>(to - from);
    CBitWriter w;
    if (!WriteListReplyHead(w, head))
        return {};
    // An empty range skips the encoder and still gives a reply, a head with count 0. An empty
    // string therefore means that coding failed, not that there was nothing to send.
    if (to > from && !Encode(w, goods,
                             std::vector<T>(day.begin() + static_cast<std::ptrdiff_t>(from),
                                            day.begin() + static_cast<std::ptrdiff_t>(to))))
        return {};
    const std::vector<BYTE> bytes = w.GetBytes();
    // The goods id stands in front of the bit-coded part, so a successful reply is never empty and
    // callers can test for failure with empty().
    return BodyWriter()
        .I32(static_cast<int32_t>(goods.GetID()))
        .Bytes(std::string(bytes.begin(), bytes.end()))
        .Data();
}

template <class T>
std::vector<std::string> Answer(const Market& market, const ListRequest& r, size_t* pnTotal)
{
    CGoods goods;
    MakeGoods(r.goodsId, goods);
    std::vector<T> day;
    DayRecords(market, goods, day);
    const int64_t total = static_cast<int64_t>(day.size());
    // The total is reported before anything is encoded, so it is set even when the answer comes
    // back empty.
    if (pnTotal)
        *pnTotal = day.size();
    // Clamps the start into 0..total. With 100 records, -30 gives 70, -500 gives 0 and 250 gives
    // 100, which selects no records. The 64-bit sum cannot overflow for a large negative start.
    const int64_t start =
        r.start < 0 ? std::max<int64_t>(total + r.start, 0) : std::min<int64_t>(r.start, total);
    CListReplyHead head;
    head.bHead = TRUE;
    head.dwTotal = static_cast<DWORD>(total);
    std::vector<std::string> out;
    // The window is extended only if it is not empty, lies within the day and ends at or after the
    // start; a later start would leave a gap. With 100 records, window 40 to 80 and start -90,
    // start becomes 10 and the replies hold [80, 100) and [10, 40). With start 90 the window is
    // dropped and one reply holds [90, 100).
    if (0 <= r.first && r.first < r.end && r.end <= total && start <= r.end)
    {
        // Extend the window the client holds, at its end and, when wanted, before it.
        head.bRange = TRUE;
        head.dwFirst = static_cast<DWORD>(r.first);
        head.dwEnd = static_cast<DWORD>(r.end);
        head.bAppend = TRUE;
        out.push_back(Reply(goods, day, head, static_cast<size_t>(r.end), day.size()));
        if (start < r.first)
        {
            // A fresh head, since the total and the window have already gone into the first reply.
            CListReplyHead before;
            out.push_back(Reply(goods, day, before, static_cast<size_t>(start),
                                static_cast<size_t>(r.first)));
        }
    }
    else
        out.push_back(Reply(goods, day, head, static_cast<size_t>(start), day.size()));
    // One reply that failed voids the whole answer, so a client never gets the end of the range
    // without the part before it.
    if (std::find(out.begin(), out.end(), std::string()) != out.end())
        return {};
    return out;
}

template <class T>
std::string Push(const Market& market, uint32_t goodsId, size_t from, size_t* pnTotal)
{
    CGoods goods;
    MakeGoods(goodsId, goods);
    std::vector<T> day;
    DayRecords(market, goods, day);
    if (pnTotal)
        *pnTotal = day.size();
    CListReplyHead head;
    head.bAppend = TRUE;
    // The bound keeps the range valid when the kept count exceeds the day's present one: from 120
    // with 100 records gives [100, 100), a reply with no records.
    return Reply(goods, day, head, std::min(from, day.size()), day.size());
}

} // namespace

ListSeriesService::ListSeriesService(QuoteServer& server, const Market& market)
    : m_server(server), m_market(market)
{
    // The handlers capture this, so the service has to exist for as long as the server may call
    // them.
    for (uint16_t packet : {kTradePacket, kBargainPacket, kOrderPacket})
        m_server.Handle(packet,
                        [this](QuoteSession& session, const QuotePacket& request)
                        {
                            ListRequest r;
                            if (!ReadRequest(request.body, r))
                                return;
                            size_t total = 0;
                            const std::vector<std::string> bodies = Replies(
                                request.packetId, r.goodsId, r.start, r.first, r.end, &total);
                            // An answer that failed ends here: nothing is sent, no count is stored
                            // and the request is not subscribed.
                            if (bodies.empty())
                                return;
                            {
                                // The count goes in before Subscribe: a push that found the
                                // request without a count would start at 0 and send the whole day
                                // again. The lock covers the map alone and is released before the
                                // session is called.
                                std::lock_guard<std::mutex> lock(m_lock);
                                m_sent[{request.packetId, KeyOf(session, request)}] = total;
                            }
                            session.Subscribe(request);
                            for (const std::string& body : bodies)
                                session.Reply(request, body);
                        });
}

std::vector<std::string> ListSeriesService::Replies(uint16_t packetId, uint32_t goodsId,
                                                    int32_t start, int32_t first, int32_t end,
                                                    size_t* pnTotal) const
{
    const ListRequest r{goodsId, start, first, end};
    switch (packetId)
    {
    case kBargainPacket:
        return Answer<CBargain>(m_market, r, pnTotal);
    case kTradePacket:
        return Answer<CTrade>(m_market, r, pnTotal);
    case kOrderPacket:
        return Answer<COrder>(m_market, r, pnTotal);
    // An id that is no list leaves *pnTotal untouched.
    default:
        return {};
    }
}

std::string ListSeriesService::PushReply(uint16_t packetId, uint32_t goodsId, size_t nFrom,
                                         size_t* pnTotal) const
{
    switch (packetId)
    {
    case kBargainPacket:
        return Push<CBargain>(m_market, goodsId, nFrom, pnTotal);
    case kTradePacket:
        return Push<CTrade>(m_market, goodsId, nFrom, pnTotal);
    case kOrderPacket:
        return Push<COrder>(m_market, goodsId, nFrom, pnTotal);
    default:
        return {};
    }
}

int ListSeriesService::PushLists()
{
    int n = 0;
    for (uint16_t packet : {kTradePacket, kBargainPacket, kOrderPacket})
        n += m_server.PushEach(packet,
                               [this, packet](QuoteSession& session, const QuotePacket& request)
                               {
                                   size_t from = 0;
                                   {
                                       std::lock_guard<std::mutex> lock(m_lock);
                                       // A request with no stored count gets a new entry of 0, and
                                       // so the day from its first record.
                                       from = m_sent[{packet, KeyOf(session, request)}];
                                   }
                                   ListRequest r;
                                   // The handler subscribes a request only after this same read
                                   // succeeded, so the result is not tested again.
                                   ReadRequest(request.body, r);
                                   size_t total = from;
                                   // Runs without the lock, so request handlers can use m_sent
                                   // while the records are encoded.
                                   std::string body = PushReply(packet, r.goodsId, from, &total);
                                   std::lock_guard<std::mutex> lock(m_lock);
                                   // The count moves on only when there is a body. From 100 with
                                   // 130 records, [100, 130) is returned and 130 stored; if coding
                                   // fails, 100 stays and the next push covers those records
                                   // again.
                                   if (!body.empty())
                                       m_sent[{packet, KeyOf(session, request)}] = total;
                                   return body;
                               });
    return n;
}

} // namespace testkit
