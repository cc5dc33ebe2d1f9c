// The bar encoder (DayEncoder.h): it mirrors DecodeBars step by step.
#include "testkit/codec/DayEncoder.h"

#include "core/goods/Goods.h"
#include "core/wire/BitCodeTables.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"

#include <algorithm>
#include <iterator>

namespace
{

// The minutes from one HHMM time to a later one of the same day (negative when earlier).
int MinutesBetween(DWORD dwFrom, DWORD dwTo)
{
    // Hours and minutes are converted separately because HHMM is not a linear count: 930 to 1130
    // gives 690 - 570 = 120.
    return static_cast<int>(dwTo / 100 * 60 + dwTo % 100) -
           static_cast<int>(dwFrom / 100 * 60 + dwFrom % 100);
}

// nTarget as nBase minus a coded value, or as an escape standing for itself.
bool PutBelow(CBitWriter& w, const BitCodeTable& t, INT32 nTarget, INT32 nBase)
{
    DWORD d = 0;
    const INT64 v = static_cast<INT64>(nBase) - nTarget;
    // Escapes are switched off in this lookup because FindCode would put the difference v in them,
    // not nTarget. With base 1000 and target 990 the coded value is 10.
    if (v >= INT32_MIN && v <= INT32_MAX)
        if (const BitCode* e = FindCode(t, static_cast<INT32>(v), d, false))
        {
            WriteCode(w, *e, d);
            return true;
        }
    // Takes the first escape wide enough for nTarget. A negative target needs one of at least 32
    // bits, since a narrower one holds only 0 to 2^n - 1.
    for (int i = 0; i < t.nCount; ++i)
    {
        const BitCode& e = t.pCodes[i];
        if (IsEscape(&e) && (e.nDataBits >= 32 || (nTarget >= 0 && static_cast<INT64>(nTarget) <
                                                                       (INT64(1) << e.nDataBits))))
        {
            WriteCode(w, e, static_cast<DWORD>(nTarget));
            return true;
        }
    }
    return false;
}

// One bit tells whether anything follows. When it is 1, both counts come first, then the twelve
// flow values interleaved as 0, 3, 6, 9, then 1, 4, 7, 10, then 2, 5, 8, 11.
bool PutFlow(CBitWriter& w, const CDay& d)
{
    const bool bAny = d.m_nCountA != 0 || d.m_nCountB != 0 ||
                      std::any_of(std::begin(d.m_pxFlow), std::end(d.m_pxFlow),
                                  [](const XInt32& x) { return x.GetRawData() != 0; });
    w.WriteBits(bAny ? 1 : 0, 1);
    if (!bAny)
        return true;
    if (!EncodeValue64(w, bitcode::T35, d.m_nCountA) ||
        !EncodeValue64(w, bitcode::T35, d.m_nCountB))
        return false;
    for (int k = 0; k < 3; ++k)
        if (!EncodeXInt(w, bitcode::T34, d.m_pxFlow[k]) ||
            !EncodeXInt(w, bitcode::T34, d.m_pxFlow[3 + k]) ||
            !EncodeXInt(w, bitcode::T26, d.m_pxFlow[6 + k]) ||
            !EncodeXInt(w, bitcode::T26, d.m_pxFlow[9 + k]))
            return false;
    return true;
}

} // namespace

BOOL EncodeBars(CBitWriter& w, const CGoods& goods, const std::vector<CDay>& bars, int nKind,
                BOOL bPlain)
{
    const int f = goods.GetPriceFactor();
    // An empty list is just a coded zero, with no plain flag and no sum after it.
    if (bars.empty())
        return EncodeValue(w, bitcode::T1, 0) ? TRUE : FALSE;
    if (!WriteCount(w, static_cast<DWORD>(bars.size())))
        return FALSE;
    w.WriteBits(bPlain ? 1 : 0, 1);
    // These carry the previous bar's day, time and close. They start at zero, so the first day
    // number is coded as a difference from 0.
    INT32 nDay = 0;
    DWORD dwTime = 0;
    INT32 nClose = 0;
    BYTE sum = 0;
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const CDay& d = bars[i];
        if (nKind == BAR_KIND_DAY)
        {
            const int n = DayNumberOfDate(d.m_dwTime);
            if (n < 0 || !EncodeDelta(w, bitcode::T31, n, nDay))
                return FALSE;
            nDay = n;
        }
        else
        {
            // A minute key reads as YYMMDDHHMM: 2401150935 splits into the date 20240115 and the
            // time 935.
            const DWORD dwDate = d.m_dwTime / 10000 + 20000000u;
            const DWORD dwHHMM = d.m_dwTime % 10000;
            const int n = DayNumberOfDate(dwDate);
            if (n < 0 || !EncodeDelta(w, bitcode::T32, n, nDay))
                return FALSE;
            // A new day counts its first step from midnight, so 935 gives 575 minutes. This has to
            // be tested before nDay takes the new day.
            if (i == 0 || n != nDay)
                dwTime = 0;
            nDay = n;
            const int nStep = MinutesBetween(dwTime, dwHHMM);
            // Within one day each bar must be later than the one before; a repeated or earlier
            // time fails the encoding.
            if (nStep <= 0)
                return FALSE;
            // The usual spacing of the kind costs a single 0 bit; any other step follows a 1.
            if (nStep == GetDefaultBarStep(nKind))
                w.WriteBits(0, 1);
            else
            {
                w.WriteBits(1, 1);
                if (!EncodeValue64(w, bitcode::T33, nStep))
                    return FALSE;
            }
            dwTime = dwHHMM;
        }
        // Prices travel divided by the factor, so a remainder would be lost. With a factor of 10,
        // 12340 goes out as 1234 and 12345 is refused.
        if (d.m_dwOpen % f != 0 || d.m_dwHigh % f != 0 || d.m_dwLow % f != 0 ||
            d.m_dwClose % f != 0)
            return FALSE;
        const INT32 nNewClose = static_cast<INT32>(d.m_dwClose / f);
        if (!(i == 0 ? EncodeValue64(w, bitcode::T3, nNewClose)
                     : EncodeDelta(w, bitcode::T24, nNewClose, nClose)))
            return FALSE;
        // Updated before the other prices, because high and low are measured from this bar's own
        // close.
        nClose = nNewClose;
        if (!EncodeXInt(w, bitcode::T34, d.m_xVolume))
            return FALSE;
        // A bar without volume skips high, low, open, amount, count and second volume, and goes
        // straight on to the flow part.
        if (d.m_xVolume.GetValue() > 0)
        {
            const INT32 nLow = static_cast<INT32>(d.m_dwLow / f);
            // High is close plus a value, low is close minus a value, and open is low plus a
            // value. Close 1000, high 1012, low 990 and open 995 are coded as 12, 10 and 5.
            if (!EncodeDelta(w, bitcode::T25, static_cast<INT32>(d.m_dwHigh / f), nClose) ||
                !PutBelow(w, bitcode::T25, nLow, nClose) ||
                !EncodeDelta(w, bitcode::T25, static_cast<INT32>(d.m_dwOpen / f), nLow))
                return FALSE;
            // Unless bPlain is set, only the difference from this predicted amount is coded.
            const XInt32 predicted = PredictBarAmount(d, f);
            if (!EncodeXInt(w, bitcode::T26, d.m_xAmount, bPlain ? nullptr : &predicted) ||
                !EncodeValue64(w, bitcode::T35, d.m_dwCount) ||
                !EncodeXInt(w, bitcode::T34, d.m_xVolume2))
                return FALSE;
        }
        if (!PutFlow(w, d))
            return FALSE;
        // The casts send the 16-bit patterns as 0 to 65535, so -1 travels as 65535.
        if (bPlain && !(EncodeValue64(w, bitcode::T30, static_cast<WORD>(d.m_sValueC)) &&
                        EncodeValue64(w, bitcode::T30, static_cast<WORD>(d.m_sValueD))))
            return FALSE;
        sum = static_cast<BYTE>(sum + CheckDayRecordSum(d));
    }
    w.WriteBits(sum, 8);
    return TRUE;
}
