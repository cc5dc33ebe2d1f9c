// Tick, level-2 trade, level-2 order and price-volume records: stored forms, byte sums and the
// decoders of their replies (Level2Record.h).
#include "core/series/Level2Record.h"

#include "core/wire/BitCodeTables.h"
#include "core/text/DateRoutines.h"
#include "core/goods/Goods.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/goods/QuoteFieldRules.h"

#include <algorithm>
#include <cstring>

using namespace quotecodec;
namespace bc = bitcode;

// The file-local helpers carry an "L2" prefix: a unity build puts this file beside the minute
// and order-queue codecs, whose helpers have the plain names.
namespace
{

// The pointer is taken by reference and left behind the bytes written, so the calls in a
// StoreDataRecord lay the fields out in the order they stand. Swapping two of them changes the
// stored form and the byte ranges that the sums below count on.
void L2Put32(BYTE*& p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
    p += 4;
}

void L2Put16(BYTE*& p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p += 2;
}

DWORD L2Get32(const BYTE*& p)
{
    // Each byte is widened to DWORD before its shift: as a plain int, a p[3] of 0x80 or more would
    // be shifted into the sign bit.
    const DWORD v = DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
    p += 4;
    return v;
}

WORD L2Get16(const BYTE*& p)
{
    const WORD v = static_cast<WORD>(p[0] | p[1] << 8);
    p += 2;
    return v;
}

// The raw word is put back bit for bit, without a conversion through a number, so it equals what
// StoreDataRecord took from GetRawData.
XInt32 L2GetX(const BYTE*& p)
{
    XInt32 x;
    x.SetRawData(L2Get32(p));
    return x;
}

// Both ends are included: 4 to 16 adds 13 bytes. The callers cut the result to its low 8 bits.
DWORD L2SumBytes(const BYTE* p, int nFrom, int nTo)
{
    DWORD s = 0;
    for (int i = nFrom; i <= nTo; ++i)
        s += p[i];
    return s;
}

} // namespace

// ---- Stored forms ---------------------------------------------------------------------------

void StoreDataRecord(const CBargain& r, BYTE* p)
{
    // Offsets: time 0, price 4, volume 8, deal 12, direction 16. The sum starts at byte 4 and so
    // leaves out the time.
    L2Put32(p, r.m_dwTime);
    L2Put32(p, r.m_dwPrice);
    L2Put32(p, r.m_xVolume.GetRawData());
    L2Put32(p, r.m_dwDeal);
    *p = static_cast<BYTE>(r.m_cDirection);
}

void LoadDataRecord(const BYTE* p, CBargain& r)
{
    r.m_dwTime = L2Get32(p);
    r.m_dwPrice = L2Get32(p);
    r.m_xVolume = L2GetX(p);
    r.m_dwDeal = L2Get32(p);
    // A direction of -1 is stored as 0xFF; the cast to signed char makes it -1 again instead of
    // 255.
    r.m_cDirection = static_cast<signed char>(*p);
}

void StoreDataRecord(const CTrade& r, BYTE* p)
{
    // Offsets: time 0, price 4, volume 8, trade number 12, place 16, direction 18. The sum takes
    // price and volume as one run and adds the direction by itself.
    L2Put32(p, r.m_dwTime);
    L2Put32(p, r.m_dwPrice);
    L2Put32(p, r.m_dwVolume);
    L2Put32(p, r.m_dwTradeNo);
    L2Put16(p, r.m_wPlace);
    *p = static_cast<BYTE>(r.m_cDirection);
}

void LoadDataRecord(const BYTE* p, CTrade& r)
{
    r.m_dwTime = L2Get32(p);
    r.m_dwPrice = L2Get32(p);
    r.m_dwVolume = L2Get32(p);
    r.m_dwTradeNo = L2Get32(p);
    r.m_wPlace = L2Get16(p);
    r.m_cDirection = static_cast<signed char>(*p);
}

void StoreDataRecord(const COrder& r, BYTE* p)
{
    // The 2-byte place puts the price at byte 6, the volume at 10 and the kind at 14, offsets that
    // GetOrderRecordCheckSum uses as plain numbers.
    L2Put32(p, r.m_dwTime);
    L2Put16(p, r.m_wPlace);
    L2Put32(p, r.m_dwPrice);
    L2Put32(p, r.m_dwVolume);
    *p = r.m_cKind;
}

void LoadDataRecord(const BYTE* p, COrder& r)
{
    r.m_dwTime = L2Get32(p);
    r.m_wPlace = L2Get16(p);
    r.m_dwPrice = L2Get32(p);
    r.m_dwVolume = L2Get32(p);
    r.m_cKind = *p;
}

void StoreDataRecord(const CTradePV& r, BYTE* p)
{
    L2Put32(p, r.m_dwPrice);
    L2Put32(p, r.m_xVolume1.GetRawData());
    L2Put32(p, r.m_dwCount1);
    L2Put32(p, r.m_xVolume2.GetRawData());
    L2Put32(p, r.m_dwCount2);
}

void LoadDataRecord(const BYTE* p, CTradePV& r)
{
    r.m_dwPrice = L2Get32(p);
    r.m_xVolume1 = L2GetX(p);
    r.m_dwCount1 = L2Get32(p);
    r.m_xVolume2 = L2GetX(p);
    r.m_dwCount2 = L2Get32(p);
}

// ---- Byte sums ------------------------------------------------------------------------------

BYTE GetBargainRecordCheckSum(const CBargain& r)
{
    // Summing the stored form instead of the members keeps the result free of the class's padding
    // and the machine's byte order.
    BYTE b[CBargain::kSize];
    StoreDataRecord(r, b);
    return static_cast<BYTE>(L2SumBytes(b, 4, 16));
}

BYTE GetTradeRecordCheckSum(const CTrade& r)
{
    BYTE b[CTrade::kSize];
    StoreDataRecord(r, b);
    return static_cast<BYTE>(L2SumBytes(b, 4, 11) + b[18]);
}

BYTE GetOrderRecordCheckSum(const COrder& r)
{
    BYTE b[COrder::kSize];
    StoreDataRecord(r, b);
    DWORD s = L2SumBytes(b, 0, 3) + L2SumBytes(b, 10, 14);
    // Byte 14 is the kind, so this is the test of HasPrice made on the stored bytes; the two must
    // change together.
    if (b[14] <= 1)
        s += L2SumBytes(b, 6, 9);
    return static_cast<BYTE>(s);
}

BYTE GetPVRecordCheckSum(const CTradePV& r)
{
    BYTE b[CTradePV::kSize];
    StoreDataRecord(r, b);
    return static_cast<BYTE>(L2SumBytes(b, 0, CTradePV::kSize - 1));
}

// ---- Decoders -------------------------------------------------------------------------------

namespace
{

// Every record takes at least this many bits, so a count above the stream's bits over it is a
// damaged reply: it must not size a buffer.
constexpr int kL2MinRecordBits = 10;

int L2CheckCount(CBitStream& stream, const CGoods* pGoods, int n)
{
    if (!pGoods || n < 1)
        return -1;
    // The product is formed in 64 bits because n comes from the reply: 300,000,000 records times
    // 10 would overflow an int. With 999 bits left, 99 records pass and 100 are refused.
    if (INT64(n) * kL2MinRecordBits > stream.GetBitsLeft())
        return CBitStream::ErrNoData;
    return 0;
}

DWORD L2Bits(CBitStream& s, int n)
{
    return ReadBits(n, s, TRUE);
}

signed char L2Direction(CBitStream& s)
{
    // The two bits 0 to 3 stand for -1 to 2. The subtraction is made on an int, since a DWORD 0
    // less 1 would wrap to a huge value.
    return static_cast<signed char>(static_cast<int>(L2Bits(s, 2)) - 1);
}

DWORD L2Stored(INT32 price, int f)
{
    // Multiplying in 64 bits keeps the product of two 32-bit values from overflowing before Wrap
    // brings it back to 32.
    return static_cast<DWORD>(Wrap(INT64(price) * f));
}

// A step of seconds from the previous time; an escape is the time itself.
DWORD L2StepSeconds(CBitStream& s, const BitCodeTable& t, DWORD prev, bool& bMoved)
{
    const CodedValue c = ReadCoded(s, t);
    if (c.bEscape)
    {
        // An escape may repeat the previous time, so it counts as a move only when the time
        // differs; the place within the second is counted on from that.
        bMoved = static_cast<DWORD>(c.nValue) != prev;
        return static_cast<DWORD>(c.nValue);
    }
    bMoved = c.nValue != 0;
    // Times are HHMMSS numbers, so a step cannot simply be added: 93059 + 1 would give 93060,
    // which is no time.
    return static_cast<DWORD>(AddSecondsToTime(static_cast<int>(prev), c.nValue));
}

// Runs a decoder body over a scratch list and appends it when the sum matches.
template <class T, class Body>
int L2DecodeList(CBitStream& stream, int n, std::vector<T>& out, Body&& body, BYTE (*sum)(const T&))
{
    try
    {
        std::vector<T> list;
        // The count is still only the reply's claim, so at most 4096 records are reserved up
        // front; a longer list grows as its records really decode.
        list.reserve(static_cast<size_t>(std::min(n, 4096)));
        DWORD s = 0;
        for (int i = 0; i < n; ++i)
        {
            list.push_back(body(i));
            s += sum(list.back());
        }
        // The sum stands right behind the last record, so it can be read only after the loop. Only
        // low bytes are compared: records with sums 200 and 100 make 300, which matches a sent 44.
        if (static_cast<BYTE>(L2Bits(stream, 8)) != static_cast<BYTE>(s))
            return -5;
        // Appending comes last, so a failed reply leaves out as it was and a sound one keeps what
        // out already held.
        out.insert(out.end(), list.begin(), list.end());
        return 0;
    }
    catch (int)
    {
        // The bit readers report trouble by throwing an int; whichever code it was, the caller
        // gets this one result.
        return CBitStream::ErrNoData;
    }
}

} // namespace

void ReadListReplyHead(CBitStream& stream, CListReplyHead& head)
{
    // The head is cleared first because a reply without a snapshot sends no total or range, and
    // those fields must then read 0, not the values of an earlier reply.
    head = CListReplyHead{};
    head.bHead = L2Bits(stream, 1);
    if (head.bHead)
    {
        head.dwTotal = ReadCount(stream);
        head.bRange = L2Bits(stream, 1);
        if (head.bRange)
        {
            head.dwFirst = ReadCount(stream);
            head.dwEnd = ReadCount(stream);
        }
        else
            head.dwFirst = head.dwEnd = head.dwTotal;
    }
    // The append flag and the count are present in every reply, with or without a snapshot head,
    // and the count comes last, directly before the records.
    head.bAppend = L2Bits(stream, 1);
    head.dwCount = ReadCount(stream);
}

int DecodeTicks(CBitStream& stream, const CGoods* pGoods, int n, std::vector<CBargain>& out)
{
    if (const int c = L2CheckCount(stream, pGoods, n))
        return c;
    const int f = pGoods->GetPriceFactor();
    const bool bFutures = pGoods->m_cMarket == MARKET_IF;
    // The price is carried from record to record as sent, before the factor. The next step is
    // added to this value, so taking the stored price as the base would scale it twice.
    INT32 price = 0;
    CBargain prev;
    return L2DecodeList(
        stream, n, out,
        [&](int i)
        {
            CBargain r;
            bool bMoved = false;
            if (i == 0)
            {
                // The first record is sent in full, as there is nothing to step from. 18 bits
                // reach 262143, enough for the latest time, 235959.
                r.m_dwTime = L2Bits(stream, 18);
                price = DecodeValue(stream, bc::T3);
                if (!bFutures)
                    r.m_dwDeal = static_cast<DWORD>(DecodeValue(stream, bc::T11));
            }
            else
            {
                // bMoved is filled in but not used here: a tick has no place within its second.
                r.m_dwTime = L2StepSeconds(stream, bc::T2, prev.m_dwTime, bMoved);
                price = ReadPlus(stream, bc::T4, price);
                if (!bFutures)
                    r.m_dwDeal = static_cast<DWORD>(ReadPlus(stream, bc::T8, prev.m_dwDeal));
            }
            if (!bFutures)
            {
                DecodeXInt(r.m_xVolume, stream, bc::T5, nullptr);
                r.m_cDirection = L2Direction(stream);
            }
            else
            {
                DecodeXInt(r.m_xVolume, stream, bc::T6, nullptr);
                r.m_cDirection = L2Direction(stream);
                // For index futures m_dwDeal holds a raw XInt32 word, so the previous one is
                // rebuilt from its bits before it serves as the base. The first record has no base
                // and passes null.
                XInt32 prevOI;
                prevOI.SetRawData(prev.m_dwDeal);
                XInt32 oi;
                DecodeXInt(oi, stream, bc::T7, i == 0 ? nullptr : &prevOI);
                r.m_dwDeal = oi.GetRawData();
            }
            r.m_dwPrice = L2Stored(price, f);
            prev = r;
            return r;
        },
        &GetBargainRecordCheckSum);
}

int DecodeTrades(CBitStream& stream, const CGoods* pGoods, int n, std::vector<CTrade>& out)
{
    if (const int c = L2CheckCount(stream, pGoods, n))
        return c;
    const int f = pGoods->GetPriceFactor();
    INT32 price = 0;
    CTrade prev;
    return L2DecodeList(
        stream, n, out,
        [&](int i)
        {
            CTrade r;
            if (i == 0)
            {
                r.m_dwTime = L2Bits(stream, 18);
                r.m_wPlace = static_cast<WORD>(DecodeValue(stream, bc::T13));
                price = DecodeValue(stream, bc::T3);
                r.m_dwTradeNo = static_cast<DWORD>(DecodeValue(stream, bc::T11));
            }
            else
            {
                bool bMoved = false;
                r.m_dwTime = L2StepSeconds(stream, bc::T9, prev.m_dwTime, bMoved);
                // The place is sent only with the first trade and counted afterwards: after place
                // 7, a trade in the same second gets 8, and the first of a later second gets 1.
                r.m_wPlace = bMoved ? 1 : static_cast<WORD>(prev.m_wPlace + 1);
                price = ReadPlus(stream, bc::T4, price);
                r.m_dwTradeNo = static_cast<DWORD>(ReadPlus(stream, bc::T12, prev.m_dwTradeNo));
            }
            r.m_dwVolume = static_cast<DWORD>(DecodeValue(stream, bc::T10));
            r.m_cDirection = L2Direction(stream);
            r.m_dwPrice = L2Stored(price, f);
            prev = r;
            return r;
        },
        &GetTradeRecordCheckSum);
}

int DecodeOrders(CBitStream& stream, const CGoods* pGoods, int n, std::vector<COrder>& out)
{
    if (const int c = L2CheckCount(stream, pGoods, n))
        return c;
    const int f = pGoods->GetPriceFactor();
    INT32 price = 0;
    bool bPriced = false;
    COrder prev;
    return L2DecodeList(
        stream, n, out,
        [&](int)
        {
            COrder r;
            // The full form is chosen by the previous time, not by the index: prev starts with
            // time 0, and a record that decodes to time 0 makes the next one be read in full too.
            if (prev.m_dwTime == 0)
            {
                r.m_dwTime = L2Bits(stream, 18);
                r.m_wPlace = static_cast<WORD>(DecodeValue(stream, bc::T13));
            }
            else
            {
                bool bMoved = false;
                r.m_dwTime = L2StepSeconds(stream, bc::T9, prev.m_dwTime, bMoved);
                r.m_wPlace = bMoved ? 1 : static_cast<WORD>(prev.m_wPlace + 1);
            }
            // The kind must be read before the price, as it decides whether the stream holds a
            // price for this order at all.
            r.m_cKind = static_cast<BYTE>(L2Bits(stream, 5));
            if (r.HasPrice())
            {
                // Steps run from the last order that had a price, and orders without one leave
                // that base alone. With kinds 2, 0, 5, 1 the second order reads a full price and
                // the fourth a step from the second.
                price = bPriced ? ReadPlus(stream, bc::T4, price) : DecodeValue(stream, bc::T3);
                bPriced = true;
                r.m_dwPrice = L2Stored(price, f);
            }
            r.m_dwVolume = static_cast<DWORD>(DecodeValue(stream, bc::T10));
            prev = r;
            return r;
        },
        &GetOrderRecordCheckSum);
}

int DecodePVRows(CBitStream& stream, const CGoods* pGoods, int n, std::vector<CTradePV>& out)
{
    if (const int c = L2CheckCount(stream, pGoods, n))
        return c;
    const int f = pGoods->GetPriceFactor();
    INT32 price = 0;
    return L2DecodeList(
        stream, n, out,
        [&](int)
        {
            CTradePV r;
            // The price starts at 0, so the first row needs no form of its own: its step is the
            // price itself.
            price = ReadPlus(stream, bc::T14, price);
            r.m_dwPrice = L2Stored(price, f);
            DecodeXInt(r.m_xVolume1, stream, bc::T15, nullptr);
            r.m_dwCount1 = static_cast<DWORD>(DecodeValue(stream, bc::T16));
            DecodeXInt(r.m_xVolume2, stream, bc::T15, nullptr);
            r.m_dwCount2 = static_cast<DWORD>(DecodeValue(stream, bc::T16));
            return r;
        },
        &GetPVRecordCheckSum);
}
