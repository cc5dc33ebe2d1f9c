// Minute records: stored forms, byte sums and decoders (MinuteRecord.h).
#include "core/series/MinuteRecord.h"

#include "core/wire/BitCodeTables.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/series/MinuteData.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/goods/QuoteFieldRules.h"
#include "core/series/SeriesRecordBits.h"

#include <algorithm>

namespace
{

using seriesrecord::Bit;
using seriesrecord::Plus;
using seriesrecord::Scaled;
using seriesrecord::Sum;
using seriesrecord::XInt;

// More minutes than a day has mean a damaged stream.
constexpr DWORD kMaxMinutes = 24 * 60;

// Writes the low byte first whatever the host's byte order, so the file records and the byte sums
// taken over them agree on any machine. p must have four writable bytes.
void Put32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

void Put16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

DWORD Get32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

WORD Get16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Takes the four bytes as the raw word of the XInt32, not as its value, so what StoreDataRecord
// wrote with GetRawData comes back bit for bit.
XInt32 GetX(const BYTE* p)
{
    XInt32 x;
    x.SetRawData(Get32(p));
    return x;
}

// Lays the block out as six runs of four 32-bit words, one run per array: 6 * 16 = 96 bytes, the
// last word at p + 92. LoadFlow must use the same offsets.
void StoreFlow(const COrderFlowBlock& b, BYTE* p)
{
    for (int i = 0; i < 4; ++i)
    {
        Put32(p + 4 * i, b.m_pdwCount1[i]);
        Put32(p + 16 + 4 * i, b.m_pdwCount2[i]);
        Put32(p + 32 + 4 * i, b.m_pxBuyVolume[i].GetRawData());
        Put32(p + 48 + 4 * i, b.m_pxSellVolume[i].GetRawData());
        Put32(p + 64 + 4 * i, b.m_pxBuyAmount[i].GetRawData());
        Put32(p + 80 + 4 * i, b.m_pxSellAmount[i].GetRawData());
    }
}

void LoadFlow(const BYTE* p, COrderFlowBlock& b)
{
    for (int i = 0; i < 4; ++i)
    {
        b.m_pdwCount1[i] = Get32(p + 4 * i);
        b.m_pdwCount2[i] = Get32(p + 16 + 4 * i);
        b.m_pxBuyVolume[i] = GetX(p + 32 + 4 * i);
        b.m_pxSellVolume[i] = GetX(p + 48 + 4 * i);
        b.m_pxBuyAmount[i] = GetX(p + 64 + 4 * i);
        b.m_pxSellAmount[i] = GetX(p + 80 + 4 * i);
    }
}

// HHMM plus minutes, carrying into the hours, the hours wrapping at 24.
WORD AddMinutes(WORD wTime, INT32 nMinutes)
{
    // Goes through minutes since midnight: 1130 plus 90 is 690 + 90 = 780, which gives 1300. The
    // 64-bit sum keeps a large step read from a damaged stream from overflowing.
    INT64 t = (wTime / 100) * 60 + wTime % 100 + static_cast<INT64>(nMinutes);
    t %= 1440;
    // The remainder of a negative number is negative in C++: 0000 minus 1 gives -1, then 1439,
    // which is 2359.
    if (t < 0)
        t += 1440;
    return static_cast<WORD>(t / 60 * 100 + t % 60);
}

// The class-0 fields of a minute's order-flow block that the stream does not carry.
void CompleteMinuteFlow(COrderFlowBlock& b, const CMinute& m, BOOL bFirst)
{
    // Class 0 is whatever the minute's totals leave after classes 1 to 3, so the minute's volume,
    // amount and trade count must be decoded before this runs.
    const INT64 volume = m.m_xVolume.GetValue();
    const INT64 amount = m.m_xAmount.GetValue();
    INT64 buyVolume = 0, sellVolume = 0, buyAmount = 0, sellAmount = 0;
    for (int i = 1; i < 4; ++i)
    {
        buyVolume += b.m_pxBuyVolume[i].GetValue();
        sellVolume += b.m_pxSellVolume[i].GetValue();
        buyAmount += b.m_pxBuyAmount[i].GetValue();
        sellAmount += b.m_pxSellAmount[i].GetValue();
    }
    // In the first block the buy side and the sell side each add up to the whole minute. With
    // volume 1000 and buy classes 1 to 3 of 100, 200 and 300, buy class 0 becomes 400.
    if (bFirst)
    {
        b.m_pxBuyVolume[0] = volume - buyVolume;
        b.m_pxSellVolume[0] = volume - sellVolume;
        b.m_pxBuyAmount[0] = amount - buyAmount;
        b.m_pxSellAmount[0] = amount - sellAmount;
        return;
    }
    // In the second block both sides together add up to the minute, and buy class 0 came with the
    // stream. Volume 1000, buys of 200 in class 0 and 300 above, and sells of 400 above leave 100
    // for sell class 0.
    DWORD dwCounts = b.m_pdwCount1[0];
    for (int i = 1; i < 4; ++i)
        dwCounts += b.m_pdwCount1[i] + b.m_pdwCount2[i];
    // The counts are unsigned, so a total below the sum would wrap to a huge number; the count
    // then stays at the zero that Clear gave it.
    if (m.m_dwTradeCount >= dwCounts)
        b.m_pdwCount2[0] = m.m_dwTradeCount - dwCounts;
    b.m_pxSellVolume[0] = volume - b.m_pxBuyVolume[0].GetValue() - buyVolume - sellVolume;
    b.m_pxSellAmount[0] = amount - b.m_pxBuyAmount[0].GetValue() - buyAmount - sellAmount;
}

// Reads one block class by class. Class 0 is sent short: the first block carries both its counts
// but no volumes or amounts, the second one count and the buy side. CompleteMinuteFlow works out
// the rest, so m must already hold its volume, amount and trade count.
void DecodeMinuteOrderFlow(CBitStream& s, COrderFlowBlock& b, const CMinute& m, BOOL bFirst)
{
    b.Clear();
    for (int i = 0; i < 4; ++i)
    {
        b.m_pdwCount1[i] = static_cast<DWORD>(DecodeValue(s, bitcode::T27));
        if (i > 0 || bFirst)
            b.m_pdwCount2[i] = static_cast<DWORD>(DecodeValue(s, bitcode::T27));
        if (i > 0 || !bFirst)
        {
            b.m_pxBuyVolume[i] = XInt(s, bitcode::T6);
            b.m_pxBuyAmount[i] = XInt(s, bitcode::T26);
        }
        if (i > 0)
        {
            b.m_pxSellVolume[i] = XInt(s, bitcode::T6);
            b.m_pxSellAmount[i] = XInt(s, bitcode::T26);
        }
    }
    CompleteMinuteFlow(b, m, bFirst);
}

// The price and volume chain of a past day's minutes, shared by both history decoders.
int DecodeHisDayBody(CBitStream& s, int* pnHead, CSortArray<CHisMin>& arr)
{
    const int f = Bit(s) ? 10 : 1;
    const INT32 p = DecodeValue(s, bitcode::T3);
    // Both further head prices are coded against the first, still in unscaled units; scaling waits
    // until the sum has matched.
    const INT32 a = Plus(s, bitcode::T24, p);
    const INT32 b = Plus(s, bitcode::T24, p);
    const DWORD n = static_cast<DWORD>(DecodeValue(s, bitcode::T22));
    // Checked before the reserve, so that a damaged count cannot ask for a huge allocation.
    if (n > kMaxMinutes)
        return -2;
    std::vector<CHisMin> minutes;
    minutes.reserve(n);
    WORD wTime = 0;
    INT32 nPrice = p;
    // The two price chains run in different units: the first in stream units and scaled per
    // minute, the second in full units from the start. With p = 1234 and f = 10 they begin at 1234
    // and 12340.
    INT32 nPrice2 = Scaled(p, f);
    BYTE sum = 0;
    for (DWORD i = 0; i < n; ++i)
    {
        CHisMin m;
        // The first step counts from 0000, so 570 gives 0930; later steps count from the minute
        // before.
        wTime = AddMinutes(wTime, DecodeValue(s, bitcode::T23));
        m.m_wTime = wTime;
        nPrice = Plus(s, bitcode::T24, nPrice);
        m.m_nPrice = Scaled(nPrice, f);
        nPrice2 = Plus(s, bitcode::T24, nPrice2);
        m.m_nPrice2 = nPrice2;
        m.m_xVolume = XInt(s, bitcode::T6);
        // The sign bit stands between volume and amount in the stream, so it is read here and
        // applied once the amount is known.
        const DWORD dwSign = Bit(s);
        m.m_xAmount = XInt(s, bitcode::T26);
        if (dwSign == 0)
        {
            const DWORD raw = m.m_xAmount.GetRawData();
            // Negates the low 29 bits in two's complement and keeps the top three as they are: raw
            // 0x00000005 becomes 0x1FFFFFFB, and zero stays zero.
            m.m_xAmount.SetRawData((raw & 0xE0000000u) | ((~raw + 1) & 0x1FFFFFFFu));
        }
        sum = static_cast<BYTE>(sum + CheckTickRecordSum(m));
        minutes.push_back(m);
    }
    // Nothing has reached the caller's head or array up to here, so a mismatch leaves both as they
    // were.
    if (ReadBits(8, s, TRUE) != sum)
        return -5;
    pnHead[0] = Scaled(p, f);
    pnHead[1] = Scaled(a, f);
    pnHead[2] = Scaled(b, f);
    // A minute whose time is already held replaces the old one, so the returned count is the
    // number of minutes decoded, not the number added.
    for (const CHisMin& m : minutes)
        arr.SetOrAdd(m);
    return static_cast<int>(n);
}

} // namespace

XInt32 PredictMinuteAmount(const CMinute& minute, int nPriceFactor)
{
    // Uses the second price and the volume, so both must be set in the minute before the call. An
    // encoder has to reach the same prediction or the amounts will not decode.
    return XInt32(
        quotecodec::PriceVolume(minute.m_nPrice2, nPriceFactor, minute.m_xVolume.GetValue()));
}

// ---------------------------------------------------------------------------------------------
// Stored forms and sums

void StoreDataRecord(const CMinute& r, BYTE* p)
{
    // Each field has a fixed offset without padding, ending at 252 + 2 = 254 bytes.
    // CheckMinuteRecordSum picks fields by these offsets, so moving one changes the sums as well
    // as the file.
    Put16(p, r.m_wTime);
    Put32(p + 2, static_cast<DWORD>(r.m_nPrice));
    Put32(p + 6, r.m_xVolume.GetRawData());
    Put32(p + 10, r.m_xAmount.GetRawData());
    Put32(p + 14, r.m_dwTradeCount);
    Put32(p + 18, static_cast<DWORD>(r.m_nPrice2));
    Put32(p + 22, static_cast<DWORD>(r.m_nPrice3));
    Put32(p + 26, static_cast<DWORD>(r.m_nPrice4));
    Put32(p + 30, r.m_xValueA.GetRawData());
    Put32(p + 34, r.m_xValueB.GetRawData());
    StoreFlow(r.m_pFlow[0], p + 38);
    StoreFlow(r.m_pFlow[1], p + 134);
    Put32(p + 230, r.m_xC1.GetRawData());
    Put32(p + 234, r.m_xC2.GetRawData());
    Put32(p + 238, r.m_xD1.GetRawData());
    Put32(p + 242, r.m_xD2.GetRawData());
    Put32(p + 246, static_cast<DWORD>(r.m_nValueE));
    Put16(p + 250, static_cast<WORD>(r.m_sValueF));
    Put16(p + 252, static_cast<WORD>(r.m_sValueG));
}

// The inverse of StoreDataRecord, offset for offset; p must hold CMinute::kSize bytes.
void LoadDataRecord(const BYTE* p, CMinute& r)
{
    r.m_wTime = Get16(p);
    r.m_nPrice = static_cast<int>(Get32(p + 2));
    r.m_xVolume = GetX(p + 6);
    r.m_xAmount = GetX(p + 10);
    r.m_dwTradeCount = Get32(p + 14);
    r.m_nPrice2 = static_cast<int>(Get32(p + 18));
    r.m_nPrice3 = static_cast<int>(Get32(p + 22));
    r.m_nPrice4 = static_cast<int>(Get32(p + 26));
    r.m_xValueA = GetX(p + 30);
    r.m_xValueB = GetX(p + 34);
    LoadFlow(p + 38, r.m_pFlow[0]);
    LoadFlow(p + 134, r.m_pFlow[1]);
    r.m_xC1 = GetX(p + 230);
    r.m_xC2 = GetX(p + 234);
    r.m_xD1 = GetX(p + 238);
    r.m_xD2 = GetX(p + 242);
    r.m_nValueE = static_cast<int>(Get32(p + 246));
    // The cast through short brings the sign back: a stored 0xFFFF reads as -1.
    r.m_sValueF = static_cast<short>(Get16(p + 250));
    r.m_sValueG = static_cast<short>(Get16(p + 252));
}

// The second price comes before volume and amount here, unlike in the record of CMinute.
void StoreHisMin(const CHisMin& r, BYTE* p)
{
    Put16(p, r.m_wTime);
    Put32(p + 2, static_cast<DWORD>(r.m_nPrice));
    Put32(p + 6, static_cast<DWORD>(r.m_nPrice2));
    Put32(p + 10, r.m_xVolume.GetRawData());
    Put32(p + 14, r.m_xAmount.GetRawData());
}

BYTE CheckMinuteRecordSum(const CMinute& r, BOOL bFutures, BOOL bExtra, BOOL bOrderFlow)
{
    // The sum is taken over the stored form rather than the object in memory, where padding and
    // byte order would get in. The bounds given to Sum include both ends.
    BYTE b[CMinute::kSize];
    StoreDataRecord(r, b);
    BYTE s = Sum(b, 0, 1);
    // Bytes 2 to 21 run from the price to the second price, which are the fields the futures
    // stream carries besides the time.
    if (bFutures)
        return static_cast<BYTE>(s + Sum(b, 2, 21));
    s = static_cast<BYTE>(s + Sum(b, 2, 37));
    if (bExtra)
        s = static_cast<BYTE>(s + Sum(b, 246, 253));
    // Adds the four words at 230 to 245 and both flow blocks. The flags tell the first block from
    // the second, just as DecodeMinuteOrderFlow is told when it reads them.
    if (bOrderFlow)
        s = static_cast<BYTE>(s + Sum(b, 230, 245) + CheckOrderFlowSum(r.m_pFlow[1], FALSE) +
                              CheckOrderFlowSum(r.m_pFlow[0], TRUE));
    return s;
}

BYTE CheckTickRecordSum(const CHisMin& r)
{
    BYTE b[CHisMin::kSize];
    StoreHisMin(r, b);
    return Sum(b, 0, CHisMin::kSize - 1);
}

// ---------------------------------------------------------------------------------------------
// Decoders

int DecodeMinutes(CBitStream& stream, const CGoods* pGoods, CSortArray<CMinute>& arr)
{
    try
    {
        // Without a goods the stream is read as that of an ordinary market with price factor 1.
        const BOOL bFutures = pGoods && pGoods->m_cMarket == MARKET_IF;
        const int f = pGoods ? pGoods->GetPriceFactor() : 1;
        // Only noted here; the array is emptied after the sum has matched, so a damaged reply
        // cannot wipe the minutes held.
        const BOOL bReplace = Bit(stream);
        const DWORD n = static_cast<DWORD>(DecodeValue(stream, bitcode::T22));
        if (n > kMaxMinutes)
            return -2;
        std::vector<CMinute> minutes;
        minutes.reserve(n);
        BOOL bPlainAmount = FALSE, bExtra = FALSE, bOrderFlow = FALSE;
        // The futures stream has no such three bits. Reading them there would shift everything
        // that follows.
        if (!bFutures)
        {
            bPlainAmount = Bit(stream);
            bExtra = Bit(stream);
            bOrderFlow = Bit(stream);
        }
        CMinute prev;
        BYTE sum = 0;
        for (DWORD i = 0; i < n; ++i)
        {
            CMinute m;
            m.m_wTime = AddMinutes(prev.m_wTime, DecodeValue(stream, bitcode::T23));
            // The first price is sent whole. Later ones are steps in stream units, so the scaling
            // of the previous price is undone by dividing by f before the step is added.
            const INT32 nPrice = i == 0 ? DecodeValue(stream, bitcode::T3)
                                        : Plus(stream, bitcode::T24, prev.m_nPrice / f);
            m.m_nPrice = Scaled(nPrice, f);
            // Based on the scaled price, so the second price can take values that are not
            // multiples of f.
            m.m_nPrice2 = Plus(stream, bitcode::T24, m.m_nPrice);
            m.m_xVolume = XInt(stream, bitcode::T6);
            if (bFutures)
            {
                m.m_xAmount = XInt(stream, bitcode::T26);
                // The trade count field holds the open interest as a raw word, so it is put back
                // into an XInt32 to serve as the base for the next one. The first minute has no
                // base.
                XInt32 prevInterest;
                prevInterest.SetRawData(prev.m_dwTradeCount);
                const XInt32 interest = XInt(stream, bitcode::T7, i == 0 ? nullptr : &prevInterest);
                m.m_dwTradeCount = interest.GetRawData();
            }
            else
            {
                if (bPlainAmount)
                    m.m_xAmount = XInt(stream, bitcode::T26);
                else
                {
                    // The prediction needs this minute's second price and volume, so it cannot
                    // move above their decoding.
                    const XInt32 predicted = PredictMinuteAmount(m, f);
                    m.m_xAmount = XInt(stream, bitcode::T26, &predicted);
                }
                m.m_dwTradeCount = static_cast<DWORD>(DecodeValue(stream, bitcode::T27));
                // The third and fourth prices each follow their own chain from minute to minute;
                // the first minute starts both from its own price.
                m.m_nPrice3 = Plus(stream, bitcode::T24, i == 0 ? m.m_nPrice : prev.m_nPrice3);
                m.m_nPrice4 = Plus(stream, bitcode::T24, i == 0 ? m.m_nPrice : prev.m_nPrice4);
                m.m_xValueA = XInt(stream, bitcode::T34);
                m.m_xValueB = XInt(stream, bitcode::T34);
                if (bExtra)
                {
                    m.m_nValueE = i == 0 ? DecodeValue(stream, bitcode::T28)
                                         : Plus(stream, bitcode::T29, prev.m_nValueE);
                    // 16-bit fields: the low 16 bits of the value (an escape carries them raw).
                    m.m_sValueF = static_cast<short>(DecodeValue(stream, bitcode::T30));
                    m.m_sValueG = static_cast<short>(DecodeValue(stream, bitcode::T30));
                }
                if (bOrderFlow)
                {
                    // Must come after volume, amount and trade count, from which the class-0
                    // fields are worked out. The four values that follow arrive as C1, D1, C2, D2,
                    // while the record stores them as C1, C2, D1, D2.
                    DecodeMinuteOrderFlow(stream, m.m_pFlow[0], m, TRUE);
                    DecodeMinuteOrderFlow(stream, m.m_pFlow[1], m, FALSE);
                    m.m_xC1 = XInt(stream, bitcode::T6);
                    m.m_xD1 = XInt(stream, bitcode::T6);
                    m.m_xC2 = XInt(stream, bitcode::T6);
                    m.m_xD2 = XInt(stream, bitcode::T6);
                }
            }
            // Taken after the order flow is complete, so the worked-out class-0 fields are part of
            // the record being checked.
            sum = static_cast<BYTE>(sum + CheckMinuteRecordSum(m, bFutures, bExtra, bOrderFlow));
            minutes.push_back(m);
            prev = m;
        }
        if (ReadBits(8, stream, TRUE) != sum)
            return -5;
        // From here on nothing more is read from the stream. A reply with the replace bit and no
        // minutes leaves the array empty and returns 0.
        if (bReplace)
            arr.RemoveAll();
        for (const CMinute& m : minutes)
            arr.SetOrAdd(m);
        return static_cast<int>(n);
    }
    catch (int)
    {
        // The stream readers report failure by throwing an int. The array is changed only after
        // the last read, so it is still as it was.
        return -2;
    }
}

// pnHead must have room for three prices; they are written only when the day decodes and its sum
// matches.
int DecodeHisMinutes(CBitStream& stream, int* pnHead, CSortArray<CHisMin>& arr)
{
    try
    {
        return DecodeHisDayBody(stream, pnHead, arr);
    }
    catch (int)
    {
        return -2;
    }
}

int DecodeMultiHisDay(CMultiHisMin& day, CBitStream& stream)
{
    try
    {
        // Emptied first, so that a reused day object does not mix its old minutes with those of
        // the new date.
        day.m_arrMinute.RemoveAll();
        // Keeps the last six digits as the sort key: 20240315 becomes 240315.
        day.m_dwDate = ReadDayDate(stream) % 1000000;
        int pnHead[3] = {};
        const int n = DecodeHisDayBody(stream, pnHead, day.m_arrMinute);
        // DecodeHisDayBody leaves the local head at zero when it returns -2 or -5, so the day's
        // head is then set to zeros.
        for (int i = 0; i < 3; ++i)
            day.m_pdwHead[i] = static_cast<DWORD>(pnHead[i]);
        return n;
    }
    catch (int)
    {
        return -2;
    }
}
