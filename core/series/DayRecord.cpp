// Bar records: stored form, byte sum, period bars and decoder (DayRecord.h).
#include "core/series/DayRecord.h"

#include "core/wire/BitCodeTables.h"
#include "core/text/DateRoutines.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/goods/QuoteFieldRules.h"
#include "core/series/SeriesRecordBits.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>

namespace
{

using seriesrecord::Bit;
using seriesrecord::Minus;
using seriesrecord::Plus;
using seriesrecord::Scaled;
using seriesrecord::Sum;
using seriesrecord::XInt;

// Minute keys hold a two-digit year: dates outside 2000-2099 cannot be named by one.
constexpr DWORD kFirstMinuteDate = 20000101;
constexpr DWORD kLastMinuteDate = 20991231;

} // namespace

// Estimates the amount from the middle of high and low times the volume, so those fields must be
// set before the call. The sum is 64-bit because two DWORD prices could overflow; halving drops
// the remainder, so 10010 and 10021 give 10015.
XInt32 PredictBarAmount(const CDay& bar, int nPriceFactor)
{
    const INT64 mid = (static_cast<INT64>(bar.m_dwHigh) + static_cast<INT64>(bar.m_dwLow)) / 2;
    return XInt32(quotecodec::PriceVolume(mid, nPriceFactor, bar.m_xVolume.GetValue()));
}

int GetDefaultBarStep(int nKind)
{
    return nKind == BAR_KIND_MIN5 ? 5 : (nKind == BAR_KIND_MIN30 ? 30 : 1);
}

// ---------------------------------------------------------------------------------------------
// Stored form, sum, period bars

void StoreDataRecord(const CDay& r, BYTE* p)
{
    // The write order is the layout that LoadDataRecord reads and whose byte offsets
    // CheckDayRecordSum names, so the three must change together.
    CBuffer b;
    b.WriteInt(static_cast<INT32>(r.m_dwTime));
    b.WriteInt(static_cast<INT32>(r.m_dwOpen));
    b.WriteInt(static_cast<INT32>(r.m_dwHigh));
    b.WriteInt(static_cast<INT32>(r.m_dwLow));
    b.WriteInt(static_cast<INT32>(r.m_dwClose));
    b.WriteInt(static_cast<INT32>(r.m_dwCount));
    b.WriteXInt(r.m_xVolume);
    b.WriteXInt(r.m_xAmount);
    b.WriteXInt(r.m_xVolume2);
    b.WriteInt(r.m_nCountA);
    b.WriteInt(r.m_nCountB);
    for (const XInt32& x : r.m_pxFlow)
        b.WriteXInt(x);
    b.WriteShort(r.m_sValueC);
    b.WriteShort(r.m_sValueD);
    b.WriteInt(static_cast<INT32>(r.m_dwSpare));
    b.Read(p, CDay::kSize);
}

void LoadDataRecord(const BYTE* p, CDay& r)
{
    CBuffer b;
    b.Write(p, CDay::kSize);
    r.m_dwTime = b.ReadDWord();
    r.m_dwOpen = b.ReadDWord();
    r.m_dwHigh = b.ReadDWord();
    r.m_dwLow = b.ReadDWord();
    r.m_dwClose = b.ReadDWord();
    r.m_dwCount = b.ReadDWord();
    r.m_xVolume = b.ReadXInt();
    r.m_xAmount = b.ReadXInt();
    r.m_xVolume2 = b.ReadXInt();
    r.m_nCountA = b.ReadInt();
    r.m_nCountB = b.ReadInt();
    for (XInt32& x : r.m_pxFlow)
        x = b.ReadXInt();
    r.m_sValueC = b.ReadShort();
    r.m_sValueD = b.ReadShort();
    r.m_dwSpare = b.ReadDWord();
}

// Sums the stored bytes modulo 256, leaving out groups that carry no information for this bar.
// WriteRequest sends this sum and DecodeBars checks replies with it, so a changed range would make
// both disagree with the server. The spare value is not covered.
BYTE CheckDayRecordSum(const CDay& r)
{
    BYTE b[CDay::kSize];
    StoreDataRecord(r, b);
    // Both ends of a range are included. These are the key, the close and the volume, which count
    // for any bar.
    BYTE s = static_cast<BYTE>(Sum(b, 0, 3) + Sum(b, 16, 19) + Sum(b, 24, 27));
    // Open, high, low, count, amount and second volume count only with a volume; without one the
    // decoder reads none of them from the stream.
    if (r.m_xVolume.GetValue() > 0)
        s = static_cast<BYTE>(s + Sum(b, 4, 15) + Sum(b, 20, 23) + Sum(b, 28, 35));
    // Covers the two counts and the twelve flow values. The addition is unsigned, so large counts
    // wrap instead of overflowing a signed int.
    if (static_cast<DWORD>(r.m_nCountA) + static_cast<DWORD>(r.m_nCountB) != 0)
        s = static_cast<BYTE>(s + Sum(b, 36, 91));
    return static_cast<BYTE>(s + Sum(b, 92, 95));
}

void MakeFDay(DWORD dwTime, DWORD dwOpen, DWORD dwHigh, DWORD dwLow, DWORD dwClose, INT64 nAmount,
              INT64 nVolume, DWORD dwCount, CFDay& bar)
{
    // Starts from an empty bar, so that nothing from an earlier use of the caller's object remains
    // in the fields not set here.
    bar = CFDay();
    bar.m_dwTime = dwTime;
    bar.m_dwCount = dwCount;
    bar.m_dOpen = dwOpen / 1000.0;
    bar.m_dHigh = dwHigh / 1000.0;
    bar.m_dLow = dwLow / 1000.0;
    bar.m_dClose = dwClose / 1000.0;
    bar.m_dAmount = static_cast<double>(nAmount);
    bar.m_dVolume = static_cast<double>(nVolume);
}

void MakeFDay(const CDay& day, int nDivisor, BOOL bFutures, CFDay& bar)
{
    bar = CFDay();
    // A divisor of 0 or less falls back to 1000, which keeps the divisions below defined.
    const double d = nDivisor > 0 ? nDivisor : 1000;
    bar.m_dwTime = day.m_dwTime;
    bar.m_dOpen = day.m_dwOpen / d;
    bar.m_dHigh = day.m_dwHigh / d;
    bar.m_dLow = day.m_dwLow / d;
    bar.m_dClose = day.m_dwClose / d;
    bar.m_dAmount = static_cast<double>(day.m_xAmount.GetValue());
    bar.m_dVolume = static_cast<double>(day.m_xVolume.GetValue());
    if (bFutures)
    {
        // For futures the count field holds open interest in packed XInt32 form, so its raw bits
        // are unpacked and the bar's own count stays at its default.
        XInt32 interest;
        interest.SetRawData(day.m_dwCount);
        bar.m_dOpenInterest = static_cast<double>(interest.GetValue());
    }
    else
        bar.m_dwCount = day.m_dwCount;
    bar.m_nCountA = day.m_nCountA;
    bar.m_nCountB = day.m_nCountB;
    for (int i = 0; i < 12; ++i)
        bar.m_pdFlow[i] = static_cast<double>(day.m_pxFlow[i].GetValue());
    bar.m_dVolume2 = static_cast<double>(day.m_xVolume2.GetValue());
    bar.m_sValueC = day.m_sValueC;
    bar.m_sValueD = day.m_sValueD;
}

// ---------------------------------------------------------------------------------------------
// Decoder

int DecodeBars(CBitStream& stream, const CGoods* pGoods, CSortArray<CDay>& arr, int nKind)
{
    try
    {
        const int f = pGoods ? pGoods->GetPriceFactor() : 1;
        const DWORD n = ReadCount(stream);
        // An empty list ends right after its count: neither the flag bit nor the closing sum is
        // read.
        if (n == 0)
            return 0;
        // Every bar takes several bits: a count beyond what is left is a damaged stream.
        if (static_cast<INT64>(n) > stream.GetBitsLeft())
            return -2;
        // One flag for the whole list: when set, amounts come without a prediction and each bar
        // ends with the two short values.
        const BOOL bPlain = Bit(stream);
        std::vector<CDay> bars;
        // The reservation is capped because the count comes from the stream; a longer list simply
        // grows as its bars are decoded.
        bars.reserve(std::min<DWORD>(n, 4096));
        INT32 nDay = 0;
        int nTime = 0;
        INT32 nClose = 0;
        BYTE sum = 0;
        for (DWORD i = 0; i < n; ++i)
        {
            CDay d;
            if (nKind == BAR_KIND_DAY)
            {
                nDay = Plus(stream, bitcode::T31, nDay);
                d.m_dwTime = DateOfDayNumber(nDay);
            }
            else
            {
                const INT32 nNewDay = Plus(stream, bitcode::T32, nDay);
                // Times are coded as steps within a day, so a new day starts again from 0. A first
                // step of 571 minutes gives 931, and a default step of 1 then gives 932.
                if (i == 0 || nNewDay != nDay)
                    nTime = 0;
                nDay = nNewDay;
                const int nStep =
                    Bit(stream) ? DecodeValue(stream, bitcode::T33) : GetDefaultBarStep(nKind);
                nTime = AddMinutesToHHMM(nTime, nStep);
                const DWORD dwDate = DateOfDayNumber(nDay);
                if (dwDate < kFirstMinuteDate || dwDate > kLastMinuteDate)
                    return CBitStream::ErrNoData;
                d.m_dwTime = MakeMinuteKey(dwDate - 20000000u, static_cast<DWORD>(nTime));
            }
            // The unscaled close is kept between bars, since the next one is coded as a difference
            // from it; only the copy stored in the record is scaled.
            nClose = i == 0 ? DecodeValue(stream, bitcode::T3) : Plus(stream, bitcode::T24, nClose);
            d.m_dwClose = Scaled(nClose, f);
            d.m_xVolume = XInt(stream, bitcode::T34);
            if (d.m_xVolume.GetValue() <= 0)
                d.m_dwOpen = d.m_dwHigh = d.m_dwLow = d.m_dwClose;
            else
            {
                // Each price builds on one already known, so the order is fixed. From a close of
                // 1000, differences of 20, 15 and 10 give high 1020, low 985 and open 985 + 10 =
                // 995.
                const INT32 nHigh = Plus(stream, bitcode::T25, nClose);
                const INT32 nLow = Minus(stream, bitcode::T25, nClose);
                const INT32 nOpen = Plus(stream, bitcode::T25, nLow);
                d.m_dwHigh = Scaled(nHigh, f);
                d.m_dwLow = Scaled(nLow, f);
                d.m_dwOpen = Scaled(nOpen, f);
                if (bPlain)
                    d.m_xAmount = XInt(stream, bitcode::T26);
                else
                {
                    // Uses the scaled high and low and the volume set just above; predicting any
                    // earlier would work on empty fields.
                    const XInt32 predicted = PredictBarAmount(d, f);
                    d.m_xAmount = XInt(stream, bitcode::T26, &predicted);
                }
                d.m_dwCount = static_cast<DWORD>(DecodeValue(stream, bitcode::T35));
                d.m_xVolume2 = XInt(stream, bitcode::T34);
            }
            if (Bit(stream))
            {
                d.m_nCountA = DecodeValue(stream, bitcode::T35);
                d.m_nCountB = DecodeValue(stream, bitcode::T35);
                // The stream interleaves the groups while the array keeps them apart: the second
                // round fills slots 1, 4, 7 and 10. Slots 0 to 5 are coded like volumes and 6 to
                // 11 like amounts.
                for (int k = 0; k < 3; ++k)
                {
                    d.m_pxFlow[k] = XInt(stream, bitcode::T34);
                    d.m_pxFlow[3 + k] = XInt(stream, bitcode::T34);
                    d.m_pxFlow[6 + k] = XInt(stream, bitcode::T26);
                    d.m_pxFlow[9 + k] = XInt(stream, bitcode::T26);
                }
            }
            if (bPlain)
            {
                // 16-bit fields: the low 16 bits of the value (an escape carries them raw).
                d.m_sValueC = static_cast<short>(DecodeValue(stream, bitcode::T30));
                d.m_sValueD = static_cast<short>(DecodeValue(stream, bitcode::T30));
            }
            sum = static_cast<BYTE>(sum + CheckDayRecordSum(d));
            bars.push_back(d);
        }
        // The sum follows the last bar, so a mismatch shows only after everything is decoded.
        // Collecting in a local vector until here leaves the caller's array untouched on failure.
        if (ReadBits(8, stream, TRUE) != sum)
            return -5;
        // A key that occurs twice in the list ends with its later bar. The return value is the
        // number of bars decoded, which can exceed the number of new keys.
        for (const CDay& d : bars)
            arr.SetOrAdd(d);
        return static_cast<int>(n);
    }
    catch (int)
    {
        // The bit readers report a failed read by throwing an int, which becomes the same result
        // as an impossible count.
        return -2;
    }
}
