#include "testkit/SeriesService.h"

#include "core/BitWriter.h"
#include "core/Goods.h"
#include "core/GoodsID.h"
#include "core/MinuteRecord.h"
#include "core/QuoteFieldCodec.h"
#include "testkit/ServiceSupport.h"

#include <algorithm>
#include <vector>

namespace testkit
{

namespace
{

CMinute ToMinute(const MinuteBar& bar, bool futures)
{
    CMinute m;
    m.m_wTime = bar.time;
    m.m_nPrice = bar.close;
    m.m_nPrice2 = bar.avgPrice;
    m.m_nPrice3 = bar.high;
    m.m_nPrice4 = bar.low;
    m.m_xVolume = bar.volume;
    m.m_xAmount = bar.amount;
    if (futures)
        m.m_dwTradeCount = XInt32(bar.openInterest).GetRawData();
    else
    {
        m.m_dwTradeCount = static_cast<DWORD>(bar.tradeCount);
        m.m_xValueA = bar.innerVolume;
        m.m_xValueB = bar.volume - bar.innerVolume;
    }
    return m;
}

CHisMin ToHisMin(const MinuteBar& bar)
{
    CHisMin m;
    m.m_wTime = bar.time;
    m.m_nPrice = bar.close;
    m.m_nPrice2 = bar.avgPrice;
    m.m_xVolume = bar.volume;
    m.m_xAmount = bar.amount;
    return m;
}

std::string StreamBytes(const CBitWriter& writer)
{
    const std::vector<BYTE> bytes = writer.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Head prices and minutes of a past day, in the price factor the day can be sent in.
bool PastDay(const Market& market, uint32_t id, uint32_t date, int& f, int* head,
             std::vector<CHisMin>& minutes)
{
    CGoods goods;
    MakeGoods(id, goods);
    f = goods.GetPriceFactor();
    for (const MinuteBar& bar : market.Minutes(id, date))
        minutes.push_back(ToHisMin(bar));
    const std::vector<DayBar> bars = market.DayBars(id, date, date);
    head[0] = head[1] = head[2] = 0;
    if (!bars.empty())
    {
        head[0] = bars.back().preClose;
        head[1] = bars.back().open;
        head[2] = bars.back().close;
    }
    // Prices that are not whole record units are sent with factor 1.
    for (int i = 0; i < 3; ++i)
        if (head[i] % f != 0)
            f = 1;
    for (const CHisMin& m : minutes)
        if (m.m_nPrice % f != 0)
            f = 1;
    return true;
}

} // namespace

SeriesService::SeriesService(QuoteServer& server, const Market& market)
    : m_server(server), m_market(market)
{
    m_server.Handle(kMinutePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        size_t count = 0;
                        const std::string body =
                            MinuteReply(U32At(request.body, 0), 0, true, &count);
                        if (body.empty())
                            return;
                        {
                            std::lock_guard<std::mutex> lock(m_lock);
                            m_sent[request.tag] = count;
                        }
                        session.Subscribe(request);
                        session.Reply(request, body);
                    });
    m_server.Handle(kHisMinutePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const std::string body =
                            HisMinuteReply(U32At(request.body, 0), U32At(request.body, 4));
                        if (!body.empty())
                            session.Reply(request, body);
                    });
    m_server.Handle(kMultiHisMinutePacket,
                    [this](QuoteSession& session, const QuotePacket& request)
                    {
                        const uint32_t id = U32At(request.body, 0);
                        const size_t wanted =
                            request.body.size() > 4 ? static_cast<uint8_t>(request.body[4]) : 0;
                        const std::vector<DWORD> days = PastDays();
                        session.Subscribe(request);
                        for (size_t i = 0; i < days.size() && i < wanted; ++i)
                        {
                            const std::string body = MultiHisDayReply(id, days[i], i == 0);
                            if (!body.empty())
                                session.Reply(request, body);
                        }
                    });
}

std::vector<DWORD> SeriesService::PastDays() const
{
    std::vector<DWORD> days;
    for (DWORD d : m_market.MinuteDays())
        if (d != m_market.TradingDate())
            days.push_back(d);
    std::reverse(days.begin(), days.end());
    return days;
}

std::string SeriesService::MinuteReply(uint32_t goodsId, size_t nFrom, bool bReplace,
                                       size_t* pnCount) const
{
    CGoods goods;
    MakeGoods(goodsId, goods);
    const bool futures = goods.m_cMarket == MARKET_IF;
    const std::vector<MinuteBar> bars = m_market.Minutes(goodsId, m_market.TradingDate());
    std::vector<CMinute> minutes;
    for (size_t i = std::min(nFrom, bars.size()); i < bars.size(); ++i)
        minutes.push_back(ToMinute(bars[i], futures));
    CMinuteForm form;
    form.bReplace = bReplace;
    form.bExtra = TRUE;
    CBitWriter writer;
    if (!EncodeMinutes(writer, goods, minutes, form))
        return {};
    if (pnCount)
        *pnCount = bars.size();
    return BodyWriter()
        .I32(static_cast<int32_t>(goodsId))
        .I32(static_cast<int32_t>(m_market.TradingDate()))
        .Bytes(StreamBytes(writer))
        .Data();
}

std::string SeriesService::HisMinuteReply(uint32_t goodsId, uint32_t date) const
{
    int f = 1;
    int head[3];
    std::vector<CHisMin> minutes;
    PastDay(m_market, goodsId, date, f, head, minutes);
    CBitWriter writer;
    if (!EncodeHisMinutes(writer, f, head, minutes))
        return {};
    return BodyWriter()
        .I32(static_cast<int32_t>(goodsId))
        .I32(static_cast<int32_t>(date))
        .Bytes(StreamBytes(writer))
        .Data();
}

std::string SeriesService::MultiHisDayReply(uint32_t goodsId, uint32_t date, bool withTotal) const
{
    int f = 1;
    int head[3];
    std::vector<CHisMin> minutes;
    PastDay(m_market, goodsId, date, f, head, minutes);
    CBitWriter writer;
    writer.WriteBits(withTotal ? 1 : 0, 1);
    if (withTotal &&
        !WriteCount(writer, static_cast<DWORD>(std::max<size_t>(PastDays().size(), 1))))
        return {};
    writer.WriteBits(1, 1);
    if (!EncodeMultiHisDay(writer, date, f, head, minutes))
        return {};
    return BodyWriter().I32(static_cast<int32_t>(goodsId)).Bytes(StreamBytes(writer)).Data();
}

int SeriesService::PushMinutes()
{
    return m_server.Push(kMinutePacket,
                         [this](const QuotePacket& request)
                         {
                             size_t from = 0;
                             {
                                 std::lock_guard<std::mutex> lock(m_lock);
                                 auto it = m_sent.find(request.tag);
                                 if (it != m_sent.end() && it->second > 0)
                                     from = it->second - 1;
                             }
                             size_t count = 0;
                             const std::string body =
                                 MinuteReply(U32At(request.body, 0), from, false, &count);
                             std::lock_guard<std::mutex> lock(m_lock);
                             m_sent[request.tag] = count;
                             return body;
                         });
}

} // namespace testkit
