// The minute encoders (MinuteEncoder.h): each mirrors its decoder step by step.
#include "testkit/codec/MinuteEncoder.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/wire/BitCodeTables.h"
#include "core/goods/QuoteFieldRules.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"

namespace
{

// The minutes from one HHMM time to the next (0 to 1439).
INT32 MinutesFrom(WORD wFrom, WORD wTo)
{
    const int a = (wFrom / 100) * 60 + wFrom % 100;
    const int b = (wTo / 100) * 60 + wTo % 100;
    // The double modulo keeps the result positive when the time passes midnight: 2330 to 0015 is
    // 15 - 1410 = -1395, which becomes 45.
    return ((b - a) % 1440 + 1440) % 1440;
}

// A price in record units in stored units, wrapping like the 32-bit field it goes into.
INT32 Scaled(INT32 nPrice, int f)
{
    return quotecodec::Wrap(static_cast<INT64>(nPrice) * f);
}

bool PutDelta(CBitWriter& w, const BitCodeTable& t, INT32 nTarget, INT32 nBase)
{
    return EncodeDelta(w, t, nTarget, nBase);
}

// The two blocks of a minute differ only in entry 0. The first block sends both counts there and
// no volumes; the second sends one count with the buy volume and amount. Entries 1 to 3 carry all
// six values in both, and the sell side of entry 0 is not written in either.
bool PutMinuteFlow(CBitWriter& w, const COrderFlowBlock& b, BOOL bFirst)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!EncodeValue64(w, bitcode::T27, b.m_pdwCount1[i]))
            return false;
        if ((i > 0 || bFirst) && !EncodeValue64(w, bitcode::T27, b.m_pdwCount2[i]))
            return false;
        if ((i > 0 || !bFirst) && !(EncodeXInt(w, bitcode::T6, b.m_pxBuyVolume[i]) &&
                                    EncodeXInt(w, bitcode::T26, b.m_pxBuyAmount[i])))
            return false;
        if (i > 0 && !(EncodeXInt(w, bitcode::T6, b.m_pxSellVolume[i]) &&
                       EncodeXInt(w, bitcode::T26, b.m_pxSellAmount[i])))
            return false;
    }
    return true;
}

bool PutHisDayBody(CBitWriter& w, int f, const int* pnHead, const std::vector<CHisMin>& minutes)
{
    // The factor is sent as a single bit, which leaves room for just these two.
    if (f != 1 && f != 10)
        return false;
    w.WriteBits(f == 10 ? 1 : 0, 1);
    // The first head value is the base of the day: the other two are coded as differences from it,
    // and so is the price of the first minute.
    const INT32 p = pnHead[0] / f;
    if (!EncodeValue64(w, bitcode::T3, p) || !PutDelta(w, bitcode::T24, pnHead[1] / f, p) ||
        !PutDelta(w, bitcode::T24, pnHead[2] / f, p) ||
        !EncodeValue64(w, bitcode::T22, static_cast<INT64>(minutes.size())))
        return false;
    WORD wTime = 0;
    INT32 nPrice = p;
    // The second price is chained in stored units and the first in record units, so the same base
    // is scaled back up here.
    INT32 nPrice2 = Scaled(p, f);
    BYTE sum = 0;
    for (const CHisMin& m : minutes)
    {
        // The first minute counts from 0000, so 930 is sent as 570. Both prices are differences
        // from the previous minute's.
        if (!EncodeValue64(w, bitcode::T23, MinutesFrom(wTime, m.m_wTime)) ||
            !PutDelta(w, bitcode::T24, m.m_nPrice / f, nPrice) ||
            !PutDelta(w, bitcode::T24, m.m_nPrice2, nPrice2) ||
            !EncodeXInt(w, bitcode::T6, m.m_xVolume))
            return false;
        // The amount travels as a magnitude with a sign bit (0: negative).
        const DWORD raw = m.m_xAmount.GetRawData();
        const bool bNegative = (raw & 0x10000000u) != 0;
        w.WriteBits(bNegative ? 0 : 1, 1);
        XInt32 magnitude;
        // Bit 28 is the sign of the low 29 bits. For a negative amount those bits are negated and
        // the top three stay as they are: 0x1FFFFFFB becomes 5 with a sign bit of 0.
        magnitude.SetRawData(bNegative ? (raw & 0xE0000000u) | ((~raw + 1) & 0x1FFFFFFFu) : raw);
        if (!EncodeXInt(w, bitcode::T26, magnitude))
            return false;
        sum = static_cast<BYTE>(sum + CheckTickRecordSum(m));
        wTime = m.m_wTime;
        nPrice = m.m_nPrice / f;
        nPrice2 = m.m_nPrice2;
    }
    w.WriteBits(sum, 8);
    return true;
}

} // namespace

// Writes the replace bit and the count, then three form bits unless the goods are futures, then
// the minutes and a sum byte. A FALSE part way leaves a partial stream in the writer.
BOOL EncodeMinutes(CBitWriter& w, const CGoods& goods, const std::vector<CMinute>& minutes,
                   const CMinuteForm& form)
{
    const BOOL bFutures = goods.m_cMarket == MARKET_IF;
    const int f = goods.GetPriceFactor();
    w.WriteBits(form.bReplace ? 1 : 0, 1);
    if (!EncodeValue64(w, bitcode::T22, static_cast<INT64>(minutes.size())))
        return FALSE;
    // Futures have no bits for these options, so they are forced off here. The effective flags,
    // not those in form, steer both the fields written and the sum below.
    const BOOL bPlainAmount = !bFutures && form.bPlainAmount;
    const BOOL bExtra = !bFutures && form.bExtra;
    const BOOL bOrderFlow = !bFutures && form.bOrderFlow;
    if (!bFutures)
    {
        w.WriteBits(bPlainAmount ? 1 : 0, 1);
        w.WriteBits(bExtra ? 1 : 0, 1);
        w.WriteBits(bOrderFlow ? 1 : 0, 1);
    }
    const CMinute* pPrev = nullptr;
    BYTE sum = 0;
    for (const CMinute& m : minutes)
    {
        const WORD wPrevTime = pPrev ? pPrev->m_wTime : 0;
        if (m.m_nPrice % f != 0 ||
            !EncodeValue64(w, bitcode::T23, MinutesFrom(wPrevTime, m.m_wTime)))
            return FALSE;
        if (!(pPrev ? PutDelta(w, bitcode::T24, m.m_nPrice / f, pPrev->m_nPrice / f)
                    : EncodeValue64(w, bitcode::T3, m.m_nPrice / f)))
            return FALSE;
        // The second price is coded against this minute's own price, and both are in stored units.
        if (!PutDelta(w, bitcode::T24, m.m_nPrice2, m.m_nPrice) ||
            !EncodeXInt(w, bitcode::T6, m.m_xVolume))
            return FALSE;
        if (bFutures)
        {
            XInt32 interest, prevInterest;
            // For futures m_dwTradeCount holds the raw word of an XInt32, coded as a difference
            // from the previous minute's when there is one.
            interest.SetRawData(m.m_dwTradeCount);
            if (pPrev)
                prevInterest.SetRawData(pPrev->m_dwTradeCount);
            if (!EncodeXInt(w, bitcode::T26, m.m_xAmount) ||
                !EncodeXInt(w, bitcode::T7, interest, pPrev ? &prevInterest : nullptr))
                return FALSE;
        }
        else
        {
            // Without the plain form only the difference from this predicted amount is coded.
            const XInt32 predicted = PredictMinuteAmount(m, f);
            if (!EncodeXInt(w, bitcode::T26, m.m_xAmount, bPlainAmount ? nullptr : &predicted) ||
                !EncodeValue64(w, bitcode::T27, m.m_dwTradeCount) ||
                !PutDelta(w, bitcode::T24, m.m_nPrice3, pPrev ? pPrev->m_nPrice3 : m.m_nPrice) ||
                !PutDelta(w, bitcode::T24, m.m_nPrice4, pPrev ? pPrev->m_nPrice4 : m.m_nPrice) ||
                !EncodeXInt(w, bitcode::T34, m.m_xValueA) ||
                !EncodeXInt(w, bitcode::T34, m.m_xValueB))
                return FALSE;
            // Value E is written in full once and as a difference afterwards, from different
            // tables. F and G go out as unsigned 16-bit patterns.
            if (bExtra && !((pPrev ? PutDelta(w, bitcode::T29, m.m_nValueE, pPrev->m_nValueE)
                                   : EncodeValue64(w, bitcode::T28, m.m_nValueE)) &&
                            EncodeValue64(w, bitcode::T30, static_cast<WORD>(m.m_sValueF)) &&
                            EncodeValue64(w, bitcode::T30, static_cast<WORD>(m.m_sValueG))))
                return FALSE;
            if (bOrderFlow &&
                !(PutMinuteFlow(w, m.m_pFlow[0], TRUE) && PutMinuteFlow(w, m.m_pFlow[1], FALSE) &&
                  EncodeXInt(w, bitcode::T6, m.m_xC1) && EncodeXInt(w, bitcode::T6, m.m_xD1) &&
                  EncodeXInt(w, bitcode::T6, m.m_xC2) && EncodeXInt(w, bitcode::T6, m.m_xD2)))
                return FALSE;
        }
        // The sum gets the same flags as the fields above, so that it matches the form that was
        // sent.
        sum = static_cast<BYTE>(sum + CheckMinuteRecordSum(m, bFutures, bExtra, bOrderFlow));
        pPrev = &m;
    }
    w.WriteBits(sum, 8);
    return TRUE;
}

BOOL EncodeHisMinutes(CBitWriter& w, int nPriceFactor, const int* pnHead,
                      const std::vector<CHisMin>& minutes)
{
    return PutHisDayBody(w, nPriceFactor, pnHead, minutes) ? TRUE : FALSE;
}

BOOL EncodeMultiHisDay(CBitWriter& w, DWORD dwDate, int nPriceFactor, const int* pnHead,
                       const std::vector<CHisMin>& minutes)
{
    // The date goes first, and if it cannot be written the body is not attempted.
    return WriteDayDate(w, dwDate) && PutHisDayBody(w, nPriceFactor, pnHead, minutes);
}
