// Bar records: stored form, byte sum, period bars, decoder and encoder (DayRecord.h).
#include "core/series/DayRecord.h"

#include "core/net/BitCodeTables.h"
#include "core/net/BitWriter.h"
#include "core/text/DateRoutines.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/quotes/QuoteFieldCodec.h"
#include "core/quotes/QuoteFieldRules.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>

namespace
{

// Minute keys hold a two-digit year: dates outside 2000-2099 cannot be named by one.
constexpr DWORD kFirstMinuteDate = 20000101;
constexpr DWORD kLastMinuteDate = 20991231;
constexpr int kBadStream = CBitStream::ErrNoData;

BYTE Sum(const BYTE* p, int nFrom, int nTo)
{
    BYTE s = 0;
    for (int i = nFrom; i <= nTo; ++i)
        s = static_cast<BYTE>(s + p[i]);
    return s;
}

DWORD Bit(CBitStream& s)
{
    return ReadBits(1, s, TRUE);
}

// A value of the table plus a base; an escape stands for itself.
INT32 Plus(CBitStream& s, const BitCodeTable& t, INT32 nBase)
{
    return quotecodec::ReadPlus(s, t, nBase);
}

// A base minus a value of the table; an escape stands for itself.
INT32 Minus(CBitStream& s, const BitCodeTable& t, INT32 nBase)
{
    return quotecodec::ReadMinus(s, t, nBase);
}

XInt32 XInt(CBitStream& s, const BitCodeTable& t, const XInt32* pPrev = nullptr)
{
    XInt32 x;
    DecodeXInt(x, s, t, pPrev);
    return x;
}

// The amount predicted from a bar's stored high, low and volume.
XInt32 PredictedAmount(const CDay& d, int f)
{
    const INT64 mid = (static_cast<INT64>(d.m_dwHigh) + static_cast<INT64>(d.m_dwLow)) / 2;
    return XInt32(quotecodec::PriceVolume(mid, f, d.m_xVolume.GetValue()));
}

// A price in record units in stored units (wrapping like the 32-bit field it goes into).
DWORD Scaled(INT32 nPrice, int f)
{
    return static_cast<DWORD>(nPrice) * static_cast<DWORD>(f);
}

int DefaultStep(int nKind)
{
    return nKind == BAR_KIND_MIN5 ? 5 : (nKind == BAR_KIND_MIN30 ? 30 : 1);
}

// The minutes from one HHMM time to a later one of the same day (negative when earlier).
int MinutesBetween(DWORD dwFrom, DWORD dwTo)
{
    return static_cast<int>(dwTo / 100 * 60 + dwTo % 100) -
           static_cast<int>(dwFrom / 100 * 60 + dwFrom % 100);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Stored form, sum, period bars

void StoreDataRecord(const CDay& r, BYTE* p)
{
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

BYTE CheckDayRecordSum(const CDay& r)
{
    BYTE b[CDay::kSize];
    StoreDataRecord(r, b);
    BYTE s = static_cast<BYTE>(Sum(b, 0, 3) + Sum(b, 16, 19) + Sum(b, 24, 27));
    if (r.m_xVolume.GetValue() > 0)
        s = static_cast<BYTE>(s + Sum(b, 4, 15) + Sum(b, 20, 23) + Sum(b, 28, 35));
    if (static_cast<DWORD>(r.m_nCountA) + static_cast<DWORD>(r.m_nCountB) != 0)
        s = static_cast<BYTE>(s + Sum(b, 36, 91));
    return static_cast<BYTE>(s + Sum(b, 92, 95));
}

void MakeFDay(DWORD dwTime, DWORD dwOpen, DWORD dwHigh, DWORD dwLow, DWORD dwClose, INT64 nAmount,
              INT64 nVolume, DWORD dwCount, CFDay& bar)
{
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
        if (n == 0)
            return 0;
        // Every bar takes several bits: a count beyond what is left is a damaged stream.
        if (static_cast<INT64>(n) > stream.GetBitsLeft())
            return -2;
        const BOOL bPlain = Bit(stream);
        std::vector<CDay> bars;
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
                if (i == 0 || nNewDay != nDay)
                    nTime = 0;
                nDay = nNewDay;
                const int nStep =
                    Bit(stream) ? DecodeValue(stream, bitcode::T33) : DefaultStep(nKind);
                nTime = AddMinutesToHHMM(nTime, nStep);
                const DWORD dwDate = DateOfDayNumber(nDay);
                if (dwDate < kFirstMinuteDate || dwDate > kLastMinuteDate)
                    return kBadStream;
                d.m_dwTime = MakeMinuteKey(dwDate - 20000000u, static_cast<DWORD>(nTime));
            }
            nClose = i == 0 ? DecodeValue(stream, bitcode::T3) : Plus(stream, bitcode::T24, nClose);
            d.m_dwClose = Scaled(nClose, f);
            d.m_xVolume = XInt(stream, bitcode::T34);
            if (d.m_xVolume.GetValue() <= 0)
                d.m_dwOpen = d.m_dwHigh = d.m_dwLow = d.m_dwClose;
            else
            {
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
                    const XInt32 predicted = PredictedAmount(d, f);
                    d.m_xAmount = XInt(stream, bitcode::T26, &predicted);
                }
                d.m_dwCount = static_cast<DWORD>(DecodeValue(stream, bitcode::T35));
                d.m_xVolume2 = XInt(stream, bitcode::T34);
            }
            if (Bit(stream))
            {
                d.m_nCountA = DecodeValue(stream, bitcode::T35);
                d.m_nCountB = DecodeValue(stream, bitcode::T35);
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
        if (ReadBits(8, stream, TRUE) != sum)
            return -5;
        for (const CDay& d : bars)
            arr.SetOrAdd(d);
        return static_cast<int>(n);
    }
    catch (int)
    {
        return -2;
    }
}

// ---------------------------------------------------------------------------------------------
// Encoder

namespace
{

bool PutValue(CBitWriter& w, const BitCodeTable& t, INT64 v)
{
    return v >= INT32_MIN && v <= INT32_MAX && EncodeValue(w, t, static_cast<INT32>(v));
}

// nTarget as nBase minus a coded value, or as an escape standing for itself.
bool PutBelow(CBitWriter& w, const BitCodeTable& t, INT32 nTarget, INT32 nBase)
{
    DWORD d = 0;
    const INT64 v = static_cast<INT64>(nBase) - nTarget;
    if (v >= INT32_MIN && v <= INT32_MAX)
        if (const BitCode* e = FindCode(t, static_cast<INT32>(v), d, false))
        {
            WriteCode(w, *e, d);
            return true;
        }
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

bool PutFlow(CBitWriter& w, const CDay& d)
{
    const bool bAny = d.m_nCountA != 0 || d.m_nCountB != 0 ||
                      std::any_of(std::begin(d.m_pxFlow), std::end(d.m_pxFlow),
                                  [](const XInt32& x) { return x.GetRawData() != 0; });
    w.WriteBits(bAny ? 1 : 0, 1);
    if (!bAny)
        return true;
    if (!PutValue(w, bitcode::T35, d.m_nCountA) || !PutValue(w, bitcode::T35, d.m_nCountB))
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
    if (bars.empty())
        return EncodeValue(w, bitcode::T1, 0) ? TRUE : FALSE;
    if (!WriteCount(w, static_cast<DWORD>(bars.size())))
        return FALSE;
    w.WriteBits(bPlain ? 1 : 0, 1);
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
            const DWORD dwDate = d.m_dwTime / 10000 + 20000000u;
            const DWORD dwHHMM = d.m_dwTime % 10000;
            const int n = DayNumberOfDate(dwDate);
            if (n < 0 || !EncodeDelta(w, bitcode::T32, n, nDay))
                return FALSE;
            if (i == 0 || n != nDay)
                dwTime = 0;
            nDay = n;
            const int nStep = MinutesBetween(dwTime, dwHHMM);
            if (nStep <= 0)
                return FALSE;
            if (nStep == DefaultStep(nKind))
                w.WriteBits(0, 1);
            else
            {
                w.WriteBits(1, 1);
                if (!PutValue(w, bitcode::T33, nStep))
                    return FALSE;
            }
            dwTime = dwHHMM;
        }
        if (d.m_dwOpen % f != 0 || d.m_dwHigh % f != 0 || d.m_dwLow % f != 0 ||
            d.m_dwClose % f != 0)
            return FALSE;
        const INT32 nNewClose = static_cast<INT32>(d.m_dwClose / f);
        if (!(i == 0 ? PutValue(w, bitcode::T3, nNewClose)
                     : EncodeDelta(w, bitcode::T24, nNewClose, nClose)))
            return FALSE;
        nClose = nNewClose;
        if (!EncodeXInt(w, bitcode::T34, d.m_xVolume))
            return FALSE;
        if (d.m_xVolume.GetValue() > 0)
        {
            const INT32 nLow = static_cast<INT32>(d.m_dwLow / f);
            if (!EncodeDelta(w, bitcode::T25, static_cast<INT32>(d.m_dwHigh / f), nClose) ||
                !PutBelow(w, bitcode::T25, nLow, nClose) ||
                !EncodeDelta(w, bitcode::T25, static_cast<INT32>(d.m_dwOpen / f), nLow))
                return FALSE;
            const XInt32 predicted = PredictedAmount(d, f);
            if (!EncodeXInt(w, bitcode::T26, d.m_xAmount, bPlain ? nullptr : &predicted) ||
                !PutValue(w, bitcode::T35, d.m_dwCount) ||
                !EncodeXInt(w, bitcode::T34, d.m_xVolume2))
                return FALSE;
        }
        if (!PutFlow(w, d))
            return FALSE;
        if (bPlain && !(PutValue(w, bitcode::T30, static_cast<WORD>(d.m_sValueC)) &&
                        PutValue(w, bitcode::T30, static_cast<WORD>(d.m_sValueD))))
            return FALSE;
        sum = static_cast<BYTE>(sum + CheckDayRecordSum(d));
    }
    w.WriteBits(sum, 8);
    return TRUE;
}
