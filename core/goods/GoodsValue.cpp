// CGoods::GetValue: the value of one field of a goods by its field id.
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/TradingMinutes.h"

#include <cmath>
#include <limits>

namespace
{

const INT64 kInt64Min = std::numeric_limits<INT64>::min();
const INT64 kInt64Max = std::numeric_limits<INT64>::max();

// The int goes through DWORD so that it widens without its sign: a stored -1 reads as 4294967295,
// not as -1. Prices and counts kept in int members therefore never turn negative in a field value.
INT64 Unsigned(int v)
{
    return static_cast<INT64>(static_cast<DWORD>(v));
}

// Takes products worked out in 128 bits and pins them to the nearer end of the 64-bit range, so a
// huge value stays huge with its sign instead of wrapping.
INT64 Saturate(__int128 v)
{
    if (v > kInt64Max)
        return kInt64Max;
    if (v < kInt64Min)
        return kInt64Min;
    return static_cast<INT64>(v);
}

// n * scale / d rounded to a tenth of that scale, away from zero: the quotient keeps one
// digit more and that digit rounds, on either side of zero alike. 0 when d is 0.
INT64 RatioAwayFromZero(INT64 n, INT64 scale, INT64 d)
{
    if (d == 0)
        return 0;
    // The product is taken in 128 bits because n * scale may pass 64. Division drops the remainder
    // towards zero, so the 5 must carry the sign of q: 15 gives 20 / 10 = 2 and -15 gives -20 / 10
    // = -2.
    const __int128 q = static_cast<__int128>(n) * scale / d;
    if (q > 0)
        return Saturate((q + 5) / 10);
    if (q < 0)
        return Saturate((q - 5) / 10);
    return 0;
}

// A change against a reference price in hundredths of a percent. Either price missing (0)
// gives no change rather than -100 % or a division by zero.
INT64 ChangePercent(INT64 price, INT64 ref)
{
    if (price == 0 || ref == 0)
        return 0;
    // The scale is ten times that of the result, since the last digit is used up by rounding. With
    // 1050 against 1000: 50 * 100000 / 1000 = 5000, then 5005 / 10 = 500, which is 5.00 %.
    return RatioAwayFromZero(price - ref, 100000, ref);
}

// A real number made an integer the way the processor truncates: a value outside the 64-bit
// range (and NaN) gives the smallest 64-bit number.
INT64 TruncateToInt64(double d)
{
    // Written as a negated range test so that NaN, which fails every comparison, lands here too.
    // The upper bound is 2^63 itself and excluded; casting a value outside the range would be
    // undefined in C++.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return kInt64Min;
    return static_cast<INT64>(d);
}

} // namespace

// Works in two stages: ids that lie in a contiguous range index straight into an array, then the
// switch handles the single fields, reading or computing each from the record. Results are
// integers in the scale of their field; GetDoubleValue turns them into real numbers. An id that no
// case knows gives 0, which a caller can't tell from a true 0.
INT64 CGoods::GetValue(int nFieldID) const
{
    if (nFieldID >= FIELD_BOOKPRICE_FIRST && nFieldID <= FIELD_BOOKPRICE_LAST)
        return Unsigned(m_pnPrice[nFieldID - FIELD_BOOKPRICE_FIRST]);
    if (nFieldID >= FIELD_BOOKVOLUME_FIRST && nFieldID <= FIELD_BOOKVOLUME_LAST)
        return m_pxVolume[nFieldID - FIELD_BOOKVOLUME_FIRST].GetValue();
    if (nFieldID >= FIELD_FINANCE_FIRST && nFieldID <= FIELD_FINANCE_LAST)
        return m_jbm.m_pxItems[nFieldID - FIELD_FINANCE_FIRST].GetValue();
    if (nFieldID == FIELD_JBM_DATE)
        return m_jbm.m_dwDate;
    // Whatever lies above the finance range and has not returned by now ends here, so no such id
    // reaches the switch.
    if (nFieldID > FIELD_FINANCE_LAST)
        return m_jbm.m_dwGoodsID;
    // Score ids run downwards, FIRST being the largest, so the index is FIRST minus the id. The
    // score is kept to two decimals by cutting, not rounding: 3.456 gives 345.
    if (nFieldID <= FIELD_SCORE_FIRST && nFieldID >= FIELD_SCORE_LAST)
        return TruncateToInt64(m_pdScore[FIELD_SCORE_FIRST - nFieldID] * 100);

    const DWORD dwID = GetID();
    const INT64 nLast = Unsigned(m_nLast);
    // "price": the last price, or the previous close before the first trade.
    const INT64 nPrice = nLast != 0 ? nLast : Unsigned(m_nPreClose);
    const INT64 nVolume = m_xVolume.GetValue();
    const COrderFlowBlock& flow = m_queue.m_pFlow[0];
    // Buy less sell amount over slots 2 and 3 of the first flow block. It stays in the raw amount
    // scale here; the cases that return it divide by GetValueUnit, while the day counts need only
    // its sign.
    const INT64 nMainNet = flow.m_pxBuyAmount[2].GetValue() + flow.m_pxBuyAmount[3].GetValue() -
                           flow.m_pxSellAmount[2].GetValue() - flow.m_pxSellAmount[3].GetValue();

    switch (nFieldID)
    {
    case FIELD_PRECLOSE:
        return Unsigned(m_nPreClose);
    case FIELD_OPEN:
        return Unsigned(m_nOpen);
    case FIELD_HIGH:
        return Unsigned(m_nHigh);
    case FIELD_LOW:
        return Unsigned(m_nLow);
    case FIELD_LAST:
        return nLast;
    case FIELD_TRADECOUNT:
        return Unsigned(m_nTradeCount);
    case FIELD_AVGBIDPRICE:
        return Unsigned(m_nAvgBidPrice);
    case FIELD_AVGASKPRICE:
        return Unsigned(m_nAvgAskPrice);
    case FIELD_LIMITUP:
        // The marker for "no limit" is turned into 0, so it is never shown as a price.
        return m_nLimitUp == GOODS_NO_PRICE_LIMIT ? 0 : Unsigned(m_nLimitUp);
    case FIELD_LIMITDOWN:
        return Unsigned(m_nLimitDown);
    case FIELD_CLOSE2:
        return Unsigned(m_nClose2);
    case FIELD_CLOSEWEEK:
        return Unsigned(m_nCloseWeek);
    case FIELD_CLOSE5:
        return Unsigned(m_nClose5);
    case FIELD_STRENGTH:
        return m_nStrength;
    case FIELD_EARLIERPRICE:
        return Unsigned(m_nEarlierPrice);
    case FIELD_NOMINALPRICE:
        return Unsigned(m_nNominalPrice);
    case FIELD_SETTLE:
        return Unsigned(m_nSettle);
    case FIELD_PRESETTLE:
        return Unsigned(m_nPreSettle);

    case FIELD_VOLUME:
        return nVolume;
    case FIELD_AMOUNT:
        // The factor is a whole number worked out first: a value unit of 1 multiplies by 1000, a
        // unit of 1000 leaves the amount as it is.
        return Saturate(static_cast<__int128>(m_xAmount.GetValue()) * (1000 / GetValueUnit()));
    case FIELD_TOTALBIDVOLUME:
        return m_xTotalBidVolume.GetValue();
    case FIELD_TOTALASKVOLUME:
        return m_xTotalAskVolume.GetValue();
    case FIELD_TOTALSHARES:
        return m_xTotalShares.GetValue();
    case FIELD_FLOATSHARES:
        // A count held in the record wins; only when it is 0 do the fundamentals supply one.
        // Turnover relies on this fallback by asking for this field.
        if (m_xFloatShares.GetValue() != 0)
            return m_xFloatShares.GetValue();
        // B shares take the fundamentals' B-share count, all others the A-share count.
        return (m_cKind == 2 || m_cKind == 4) ? m_jbm.m_pxItems[4].GetValue()
                                              : m_jbm.m_pxItems[3].GetValue();
    case FIELD_INNERVOLUME:
        return m_xInnerVolume.GetValue();
    case FIELD_CURVOLUME:
        return m_xCurVolume.GetValue();
    case FIELD_VOLUME4:
        return m_xVolume4.GetValue();
    case FIELD_AVGVOLUME5:
        return VolumeToHands(dwID, m_xAvgVolume5.GetValue());
    case FIELD_MAINNET4:
        return m_xMainNet4.GetValue();
    case FIELD_OPENINTEREST:
        return m_xOpenInterest.GetValue();
    case FIELD_CUROICHANGE:
        return m_xCurOIChange.GetValue();
    case FIELD_DAYOICHANGE:
        return m_xOpenInterest.GetValue() - m_xPreOpenInterest.GetValue();
    case FIELD_BLOCKSAMPLES:
        return m_pdwBlockStat[0];
    case FIELD_BLOCKAVGPRICE:
        return m_pdwBlockStat[2];
    case FIELD_BLOCKAVGSHARES:
        return m_pdwBlockStat[4];
    case FIELD_BLOCKMARKETVALUE:
        return m_pdwBlockStat[5];
    case FIELD_BLOCKSHARE:
        return m_pdwBlockStat[6];
    case FIELD_BLOCKPE:
        return m_pdwBlockStat[7];
    case FIELD_RANK:
        return Unsigned(m_nRank);

    case FIELD_CODE:
        return m_dwCode;
    case FIELD_TRADESTATE:
        return m_cTradeState;

    case FIELD_AVGPRICE:
    {
        // Also keeps the divisions below from dividing by zero. They drop fractions. For
        // MARKET_IF, one contract at 3500 points has an amount of 1050000, and 1050000 / 1 / 30 =
        // 35000, the price times ten.
        if (nVolume <= 0)
            return 0;
        const INT64 nAmount = m_xAmount.GetValue();
        if (m_cMarket == MARKET_IF)
            return nAmount / nVolume / 30; // 300 a point, prices x 10
        if (m_cMarket == MARKET_SH && IsBondCode(dwID))
            return nAmount / nVolume / 10; // volume in units of ten
        return nAmount / nVolume;
    }
    case FIELD_DIRECTION:
        return m_cStatus;
    case FIELD_CHANGE:
    {
        const INT64 nRef = GetRefPrice();
        // Uses nLast, not nPrice: before the first trade the change is 0 rather than minus the
        // whole reference price.
        return (nLast > 0 && nRef > 0) ? nLast - nRef : 0;
    }
    case FIELD_SPEEDCHANGE:
    {
        const INT64 nEarlier = Unsigned(m_nEarlierPrice);
        return (nLast > 0 && nEarlier > 0) ? nLast - nEarlier : 0;
    }
    // The percent fields from here on differ only in the reference price, and ChangePercent
    // answers 0 when either price is missing. FIELD_CHANGEPREV compares two earlier closes, so it
    // has a value before today's first trade.
    case FIELD_CHANGEPCT:
        return ChangePercent(nLast, Unsigned(GetRefPrice()));
    case FIELD_SPEED:
        return ChangePercent(nLast, Unsigned(m_nEarlierPrice));
    case FIELD_CHANGE5:
        return ChangePercent(nLast, Unsigned(m_nClose5));
    case FIELD_CHANGEWEEK:
        return ChangePercent(nLast, Unsigned(m_nCloseWeek));
    case FIELD_CHANGEPREV:
        return ChangePercent(Unsigned(m_nPreClose), Unsigned(m_nClose2));
    case FIELD_AMPLITUDE:
        if (m_nHigh == 0 || m_nLow == 0 || m_nPreClose == 0)
            return 0;
        // The day's range against the previous close, in hundredths of a percent: high 1050, low
        // 980, close 1000 give 70 * 100000 / 1000 = 7000, rounded to 700.
        return RatioAwayFromZero(Unsigned(m_nHigh) - Unsigned(m_nLow), 100000,
                                 Unsigned(m_nPreClose));
    case FIELD_CHANGE10:
        return ChangePercent(nLast, Unsigned(m_nClose10));
    case FIELD_CHANGE20:
        return ChangePercent(nLast, Unsigned(m_nClose20));
    case FIELD_ADDDAYS5:
    case FIELD_ADDDAYS10:
    case FIELD_ADDDAYS20:
        // The index is the distance below FIELD_ADDDAYS5, so these ids must keep descending in the
        // order of the array. A positive main net adds one to the stored count.
        return m_pcDayCount[FIELD_ADDDAYS5 - nFieldID] + (nMainNet > 0 ? 1 : 0);
    case FIELD_MAINSTREAK:
        // A main net of 0 or less ends the streak at once, whatever was stored.
        return nMainNet > 0 ? m_cBuyStreak + 1 : 0;
    case FIELD_TRADELINE:
        return m_nTradingLine;
    case FIELD_VOLUMERATIO:
    {
        const INT64 nAverage = m_xAvgVolume5.GetValue();
        if (nAverage <= 0)
            return 0;
        const int t =
            TimeToMinuteIndex(NextQuoteMinute(m_cMarket, static_cast<int>(m_dwTime)), m_cMarket);
        const int m = GetGoodsMarket(dwID) == MARKET_IF ? 270 : 240;
        // Projects the volume so far to a full session and compares it with the average, in
        // hundredths. Volume 6000 at minute index 59 with an average of 12000: 6000 * 240 / 60 /
        // 12000 = 2, giving 200. The + 1 turns the index into a number of minutes, so index 0 does
        // not divide by zero.
        return TruncateToInt64(static_cast<double>(nVolume) * m / (t + 1) / nAverage * 100 + 0.5);
    }
    case FIELD_PE:
    {
        INT64 e = m_jbm.m_pxItems[29].GetValue(); // earnings per share x 1000000
        // The month is cut out of a yyyymmdd date: 20240930 % 10000 / 100 = 9. Earnings of 375000
        // then become 375000 * 12 / 9 = 500000, and a price of 10000 gives a result of 2000. A
        // date of 0 leaves the earnings unscaled; a loss gives a negative ratio.
        const int nMonth = static_cast<int>(m_jbm.m_dwDate % 10000 / 100);
        if (nMonth > 0)
            e = e * 12 / nMonth; // a report of part of a year, made a year's earnings
        if (e == 0)
            return 0;
        return Saturate(static_cast<__int128>(nPrice) * 100000 / e);
    }
    case FIELD_TURNOVER:
    case FIELD_TURNOVER5:
    {
        // Goes through GetValue to get the fallback to the fundamentals' share count.
        const INT64 nFloat = GetValue(FIELD_FLOATSHARES);
        if (nFloat <= 0)
            return 0;
        // The five-day figure is today's volume plus the stored m_xVolume4.
        const INT64 v = nVolume + (nFieldID == FIELD_TURNOVER5 ? m_xVolume4.GetValue() : 0);
        return TruncateToInt64(static_cast<double>(v) * 10000.0 / nFloat + 0.5);
    }
    case FIELD_PB:
    {
        const INT64 nAssets = m_jbm.m_pxItems[31].GetValue();
        return nAssets == 0 ? 0 : Saturate(static_cast<__int128>(nPrice) * 100000 / nAssets);
    }
    case FIELD_MAINNET:
        return nMainNet / GetValueUnit();
    case FIELD_MAINNET5:
        // Only today's part is divided; m_xMainNet4 is added as stored, so it has to be in value
        // units already.
        return nMainNet / GetValueUnit() + m_xMainNet4.GetValue();
    case FIELD_BIGORDERRATIO:
    {
        const INT64 nFloat = m_xFloatShares.GetValue();
        if (nFloat <= 0)
            return 0;
        const INT64 n = flow.m_pxBuyVolume[2].GetValue() + flow.m_pxBuyVolume[3].GetValue() -
                        flow.m_pxSellVolume[2].GetValue() - flow.m_pxSellVolume[3].GetValue();
        // The scale is ten times that of the percent fields, so the result has one decimal more:
        // 50 of 100000 gives 50, thousandths of a percent.
        return RatioAwayFromZero(n, 1000000, nFloat);
    }
    case FIELD_ORDERRATIO:
    case FIELD_ORDERDIFF:
    {
        INT64 b = 0, a = 0;
        if ((m_cMarket == MARKET_SH || m_cMarket == MARKET_SZ) && m_cQuoteLevel == 1)
        {
            // Five levels only: the totals would be those of a deeper book.
            for (int i = 0; i < 5; ++i)
            {
                // Bid levels lie upwards from the first bid and ask levels downwards from the
                // first ask, hence + i and - i.
                b += m_pxVolume[FIELD_BIDVOLUME1 - FIELD_BOOKVOLUME_FIRST + i].GetValue();
                a += m_pxVolume[FIELD_ASKVOLUME1 - FIELD_BOOKVOLUME_FIRST - i].GetValue();
            }
        }
        else
        {
            b = m_xTotalBidVolume.GetValue();
            a = m_xTotalAskVolume.GetValue();
        }
        if (nFieldID == FIELD_ORDERDIFF)
            return b - a;
        if (a + b <= 0 || a == b)
            return 0;
        // The larger side is put first so that adding 0.5 rounds a positive number; the sign is
        // set afterwards. Bids 600 and asks 400 give 2000, the reverse gives -2000.
        if (b > a)
            return TruncateToInt64(static_cast<double>(b - a) * 10000.0 / (a + b) + 0.5);
        return -TruncateToInt64(static_cast<double>(a - b) * 10000.0 / (a + b) + 0.5);
    }
    case FIELD_RISECOUNT:
        return m_pIndex ? m_pIndex->m_pwCounts[0] : 0;
    case FIELD_FALLCOUNT:
        return m_pIndex ? m_pIndex->m_pwCounts[2] : 0;
    case FIELD_FLATCOUNT:
        return m_pIndex ? m_pIndex->m_pwCounts[1] : 0;
    case FIELD_RISEFALLCOUNT:
        // Two counts in one number, falls above the low 16 bits and rises in them: 800 falls and
        // 1500 rises give 52430300.
        return m_pIndex ? INT64(m_pIndex->m_pwCounts[2]) * 65536 + m_pIndex->m_pwCounts[0] : 0;
    case FIELD_EPS:
        return m_jbm.m_pxItems[29].GetValue();
    case FIELD_RESERVEPS:
        return m_jbm.m_pxItems[15].GetValue();
    case FIELD_NAPS:
        return m_jbm.m_pxItems[31].GetValue();
    case FIELD_OUTERVOLUME:
    {
        const INT64 nOuter = nVolume - m_xInnerVolume.GetValue();
        // Held at 0 when the inner volume exceeds the total.
        return nOuter > 0 ? nOuter : 0;
    }
    case FIELD_VOLUMEPERTRADE:
    {
        const INT64 nTrades = Unsigned(m_nTradeCount);
        return nTrades == 0 ? 0 : nVolume / nTrades;
    }
    case FIELD_MARKETVALUE:
        // Multiplies before dividing, in 128 bits, so neither precision nor high digits are lost.
        // With nPrice the value exists before the first trade.
        return Saturate(static_cast<__int128>(nPrice) * m_xTotalShares.GetValue() /
                        GetPriceDivisor());
    case FIELD_FLOATVALUE:
        return Saturate(static_cast<__int128>(nPrice) * m_xFloatShares.GetValue() /
                        GetPriceDivisor());
    case FIELD_GRADE:
        return m_nGrade;
    default:
        return 0;
    }
}

// Finance items get their real value straight from the fundamentals, by offset; this test has no
// upper bound, unlike the one in GetValue. Other fields take the integer from GetValue and are
// scaled by field and goods id.
double CGoods::GetDoubleValue(int nFieldID) const
{
    if (nFieldID >= FIELD_FINANCE_FIRST)
        return m_jbm.GetFinanceValue(nFieldID - FIELD_FINANCE_FIRST);
    return FieldValueToDouble(nFieldID, GetID(), GetValue(nFieldID));
}
