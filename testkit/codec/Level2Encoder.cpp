// The encoders of tick, level-2 trade, level-2 order and price-volume replies
// (Level2Encoder.h): each mirrors its decoder step by step.
#include "testkit/codec/Level2Encoder.h"

#include "core/goods/Goods.h"
#include "core/wire/BitCodeTables.h"
#include "core/goods/QuoteFieldRules.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"

using namespace quotecodec;
namespace bc = bitcode;

namespace
{

// The record-unit price of a stored price, when it is a multiple of the factor.
bool RecordPrice(DWORD stored, int f, INT32& price)
{
    // The output is set only on success. With a factor of 10, 12340 gives 1234 and 12345 is
    // refused.
    const INT32 v = static_cast<INT32>(stored);
    if (v % f != 0)
        return false;
    price = v / f;
    return true;
}

} // namespace

// The total and the optional range are present only with the head bit, while the append bit and
// the count are written in either case. The range bit sits inside the head part, so bRange has no
// effect without bHead.
BOOL WriteListReplyHead(CBitWriter& w, const CListReplyHead& head)
{
    // A count of 0 has no code of its own: PutValue sends it through the escape.
    auto put = [&](DWORD v) { return PutValue(w, bc::T1, static_cast<INT32>(v)); };
    w.WriteBits(head.bHead ? 1 : 0, 1);
    if (head.bHead)
    {
        if (!put(head.dwTotal))
            return FALSE;
        w.WriteBits(head.bRange ? 1 : 0, 1);
        if (head.bRange && !(put(head.dwFirst) && put(head.dwEnd)))
            return FALSE;
    }
    w.WriteBits(head.bAppend ? 1 : 0, 1);
    return put(head.dwCount);
}

// The first record is written in full and later ones against their predecessor. Futures leave out
// the deal number in its usual place and send that field after the direction instead.
BOOL EncodeTicks(CBitWriter& w, const CGoods& goods, const std::vector<CBargain>& records)
{
    const int f = goods.GetPriceFactor();
    const bool bFutures = goods.m_cMarket == MARKET_IF;
    DWORD sum = 0;
    INT32 price = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const CBargain& r = records[i];
        INT32 p = 0;
        if (!RecordPrice(r.m_dwPrice, f, p))
            return FALSE;
        if (i == 0)
        {
            if (!PutTime(w, r.m_dwTime) || !PutValue(w, bc::T3, p))
                return FALSE;
            if (!bFutures && !PutValue(w, bc::T11, static_cast<INT32>(r.m_dwDeal)))
                return FALSE;
        }
        else
        {
            const CBargain& q = records[i - 1];
            // Price differences are in record units, so price holds the divided value, not the
            // stored one.
            if (!PutSecondsStep(w, bc::T2, r.m_dwTime, q.m_dwTime) || !PutPlus(w, bc::T4, p, price))
                return FALSE;
            // The difference is tried first and the escape carries the whole number if that fails.
            // This order works only as long as a failed PutPlus has written nothing.
            if (!bFutures &&
                !PutPlus(w, bc::T8, static_cast<INT32>(r.m_dwDeal),
                         static_cast<INT32>(q.m_dwDeal)) &&
                !PutEscape(w, bc::T8, static_cast<INT32>(r.m_dwDeal)))
                return FALSE;
        }
        price = p;
        if (!EncodeXInt(w, bFutures ? bc::T6 : bc::T5, r.m_xVolume, nullptr) ||
            !PutDirection(w, r.m_cDirection))
            return FALSE;
        if (bFutures)
        {
            // For futures m_dwDeal holds the raw word of an XInt32, so it is rewrapped rather than
            // converted as a number, and coded against the previous record's word.
            XInt32 oi;
            oi.SetRawData(r.m_dwDeal);
            XInt32 prevOI;
            if (i > 0)
                prevOI.SetRawData(records[i - 1].m_dwDeal);
            if (!EncodeXInt(w, bc::T7, oi, i == 0 ? nullptr : &prevOI))
                return FALSE;
        }
        sum += GetBargainRecordCheckSum(r);
    }
    // The sum is gathered in 32 bits but only its low byte is sent: 0x1234 goes out as 0x34.
    w.WriteBits(sum & 0xFF, 8);
    return TRUE;
}

// Time, place, price and trade number are written in full for the first trade. Later trades send
// steps for time, price and number, and no place at all.
BOOL EncodeTrades(CBitWriter& w, const CGoods& goods, const std::vector<CTrade>& records)
{
    const int f = goods.GetPriceFactor();
    DWORD sum = 0;
    INT32 price = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const CTrade& r = records[i];
        INT32 p = 0;
        if (!RecordPrice(r.m_dwPrice, f, p))
            return FALSE;
        if (i == 0)
        {
            if (!PutTime(w, r.m_dwTime) || !PutValue(w, bc::T13, r.m_wPlace) ||
                !PutValue(w, bc::T3, p) || !PutValue(w, bc::T11, static_cast<INT32>(r.m_dwTradeNo)))
                return FALSE;
        }
        else
        {
            const CTrade& q = records[i - 1];
            // The place follows from the time: 1 when it moved, else one more.
            const WORD place = r.m_dwTime != q.m_dwTime ? 1 : static_cast<WORD>(q.m_wPlace + 1);
            // As the place is not sent, a record that breaks the rule cannot be expressed and
            // fails. After place 3, a trade at the same time must have place 4, and one at another
            // time place 1.
            if (r.m_wPlace != place || !PutSecondsStep(w, bc::T9, r.m_dwTime, q.m_dwTime) ||
                !PutPlus(w, bc::T4, p, price) ||
                !(PutPlus(w, bc::T12, static_cast<INT32>(r.m_dwTradeNo),
                          static_cast<INT32>(q.m_dwTradeNo)) ||
                  PutEscape(w, bc::T12, r.m_dwTradeNo)))
                return FALSE;
        }
        price = p;
        if (!PutValue(w, bc::T10, static_cast<INT32>(r.m_dwVolume)) ||
            !PutDirection(w, r.m_cDirection))
            return FALSE;
        sum += GetTradeRecordCheckSum(r);
    }
    w.WriteBits(sum & 0xFF, 8);
    return TRUE;
}

// Works like the trades for time and place, but not every order has a price, so the price chain is
// kept apart from the record chain.
BOOL EncodeOrders(CBitWriter& w, const CGoods& goods, const std::vector<COrder>& records)
{
    const int f = goods.GetPriceFactor();
    DWORD sum = 0;
    INT32 price = 0;
    // Marks whether a price has been written yet. The first priced order sends its price in full
    // even when orders without one came before it.
    bool bPriced = false;
    DWORD prevTime = 0;
    WORD prevPlace = 0;
    for (const COrder& r : records)
    {
        // A previous time of 0 stands for no predecessor, so an order that follows one at time 0
        // is also written in full.
        if (prevTime == 0)
        {
            if (!PutTime(w, r.m_dwTime) || !PutValue(w, bc::T13, r.m_wPlace))
                return FALSE;
        }
        else
        {
            const WORD place = r.m_dwTime != prevTime ? 1 : static_cast<WORD>(prevPlace + 1);
            if (r.m_wPlace != place || !PutSecondsStep(w, bc::T9, r.m_dwTime, prevTime))
                return FALSE;
        }
        // The kind has five bits, and a larger one would be cut: 32 would go out as 0.
        if (r.m_cKind > 31)
            return FALSE;
        w.WriteBits(r.m_cKind, 5);
        if (r.HasPrice())
        {
            INT32 p = 0;
            if (!RecordPrice(r.m_dwPrice, f, p) ||
                !(bPriced ? PutPlus(w, bc::T4, p, price) : PutValue(w, bc::T3, p)))
                return FALSE;
            // Orders without a price leave this alone, so prices 1000, none and 1002 code the last
            // as a difference of 2.
            price = p;
            bPriced = true;
        }
        else if (r.m_dwPrice != 0)
            return FALSE;
        if (!PutValue(w, bc::T10, static_cast<INT32>(r.m_dwVolume)))
            return FALSE;
        prevTime = r.m_dwTime;
        prevPlace = r.m_wPlace;
        sum += GetOrderRecordCheckSum(r);
    }
    w.WriteBits(sum & 0xFF, 8);
    return TRUE;
}

// Rows need no special first case: price starts at 0, so the first row's price is coded as a
// difference from 0. Each row then has two pairs of volume and count.
BOOL EncodePVRows(CBitWriter& w, const CGoods& goods, const std::vector<CTradePV>& records)
{
    const int f = goods.GetPriceFactor();
    DWORD sum = 0;
    INT32 price = 0;
    for (const CTradePV& r : records)
    {
        INT32 p = 0;
        if (!RecordPrice(r.m_dwPrice, f, p) || !PutPlus(w, bc::T14, p, price) ||
            !EncodeXInt(w, bc::T15, r.m_xVolume1, nullptr) ||
            !PutValue(w, bc::T16, static_cast<INT32>(r.m_dwCount1)) ||
            !EncodeXInt(w, bc::T15, r.m_xVolume2, nullptr) ||
            !PutValue(w, bc::T16, static_cast<INT32>(r.m_dwCount2)))
            return FALSE;
        price = p;
        sum += GetPVRecordCheckSum(r);
    }
    w.WriteBits(sum & 0xFF, 8);
    return TRUE;
}
