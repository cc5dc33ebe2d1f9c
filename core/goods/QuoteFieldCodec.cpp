// The decoders of dynamic quote records and their byte sums (QuoteFieldCodec.h).
#include "core/goods/QuoteFieldCodec.h"

#include "core/base/CpuFeatures.h"
#include "core/goods/Goods.h"
#include "core/goods/QuoteBookReaders.h"
#include "core/goods/QuoteFieldReaders.h"
#include "core/goods/QuoteFieldRules.h"
#include "platform/wqc/Buffer.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace quotecodec;

namespace
{

int HHMMSSToSeconds(DWORD t)
{
    return static_cast<int>(t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100);
}

// A T37 step of seconds from the previous time; an escape is the time itself.
PELVAR_FORCE_INLINE inline DWORD StepTimeBy(const CodedValue& c, DWORD prev)
{
    if (c.bEscape)
        return static_cast<DWORD>(c.nValue);
    // Most steps stay within the minute of a time of the day: the seconds alone move, and the
    // round trip through seconds (two divisions each way) gives the same.
    const DWORD nMinutes = prev / 100;
    const DWORD nSeconds = prev - nMinutes * 100;
    if (prev < 240000 && nMinutes % 100 < 60 && nSeconds + static_cast<DWORD>(c.nValue) < 60)
        return prev + static_cast<DWORD>(c.nValue);
    const int sec = HHMMSSToSeconds(prev) + c.nValue;
    return static_cast<DWORD>(sec / 3600 * 10000 + sec % 3600 / 60 * 100 + sec % 60);
}

// Whether n's remainder by d is below k, without the quotient: for n < 2^32, n * ceil(2^64 / d)
// taken modulo 2^64 lies in [r ceil(2^64 / d), (r + 1) ceil(2^64 / d)) for n's remainder r (the
// product is q (2^64 + e) + r ceil(2^64 / d) with e < d, and q e < 2^32 stays below the step).
template <UINT64 d, UINT64 k> PELVAR_FORCE_INLINE inline bool RemainderBelow(DWORD n)
{
    constexpr UINT64 kInverse = ~UINT64(0) / d + 1;
    static_assert(d > 1 && k < d && kInverse > (UINT64(1) << 32));
    return UINT64(n) * kInverse < k * kInverse;
}

// StepTimeBy for the usual step of a difference (T37's one-bit code): the check that the
// step stays within the minute of a valid time of the day by two products instead of the
// divisions (a step past the minute, or a time that is not of the day, takes StepTimeBy).
template <DWORD nStep> PELVAR_FORCE_INLINE inline DWORD StepTimeWithinMinute(DWORD prev)
{
    static_assert(nStep < 60);
    if (prev < 240000 &&
        (RemainderBelow<10000, 6000>(prev) & RemainderBelow<100, 60 - nStep>(prev)))
        return prev + nStep;
    return StepTimeBy(CodedValue{static_cast<INT32>(nStep), false}, prev);
}

PELVAR_FORCE_INLINE inline DWORD StepTime(CBitReader& s, DWORD prev)
{
    return StepTimeBy(Coded(s, rc::T37), prev);
}

// T37's one-bit code: the usual step between two records.
constexpr DWORD kTimeStepCode = bc::codes::kT37[0].wCode;
constexpr CodedValue kTimeStep{bc::codes::kT37[0].nBase, false};
static_assert(bc::codes::kT37[0].nCodeLen == 1 && bc::codes::kT37[0].cKind == 'C');

// T29's code for a step of 0 (its first code with data bits of 0), and its length.
constexpr DWORD kStrengthStaysCode = DWORD(bc::codes::kT29[0].wCode)
                                     << bc::codes::kT29[0].nDataBits;
constexpr int kStrengthStaysBits = bc::codes::kT29[0].nCodeLen + bc::codes::kT29[0].nDataBits;
static_assert(bc::codes::kT29[0].cKind == 'I' && bc::codes::kT29[0].nBase == 0 &&
              kStrengthStaysBits <= 8);

// The time's step of a difference and the three bits after it that say which prices moved (e):
// the usual step and e are told from one look at the next four bits.
PELVAR_FORCE_INLINE inline DWORD StepTimeAndPrices(CBitReader& s, DWORD& dwTime)
{
    const DWORD g = s.Peek(4);
    if ((g >> 3) == kTimeStepCode)
    {
        s.Skip(4);
        dwTime = StepTimeWithinMinute<kTimeStep.nValue>(dwTime);
        return g & 7;
    }
    dwTime = StepTime(s, dwTime);
    return Bits(s, 3);
}

// Open, high, low and last of a difference: e says which of them moved.
PELVAR_FORCE_INLINE inline void StepPrices(CBitReader& s, const CDynamicQuote& prev,
                                           CDynamicQuote& out)
{
    out.m_nOpen = prev.m_nOpen;
    out.m_nHigh = prev.m_nHigh;
    out.m_nLow = prev.m_nLow;
    out.m_nLast = prev.m_nLast;
    const DWORD e = Bits(s, 3);
    if (e >= 1)
        out.m_nLast = Plus(s, rc::T24, prev.m_nLast);
    if (e == 2 || e == 4)
        out.m_nLow = Plus(s, rc::T24, prev.m_nLow);
    if (e >= 3)
        out.m_nHigh = Plus(s, rc::T24, prev.m_nHigh);
    if (e == 4)
        out.m_nOpen = Plus(s, rc::T24, prev.m_nOpen);
}

// The last trade of a stock or Hong Kong difference: inner volume, trade volume and direction
// when they moved, then the earlier price when it moved.
PELVAR_FORCE_INLINE inline void StepLastTrade(CBitReader& s, const CDynamicQuote& prev,
                                              CDynamicQuote& out)
{
    if (Bit(s))
    {
        out.m_xInnerVolume = XInt(s, rc::T39, &prev.m_xInnerVolume);
        out.m_xCurVolume = XInt(s, rc::T39);
        out.m_cDirection = Direction(s);
    }
    else
    {
        out.m_xInnerVolume = prev.m_xInnerVolume;
        out.m_xCurVolume = prev.m_xCurVolume;
        out.m_cDirection = prev.m_cDirection;
    }
    out.m_nEarlierPrice = Bit(s) ? Plus(s, rc::T24, prev.m_nEarlierPrice) : prev.m_nEarlierPrice;
}

// High, low and last of a whole record, from the open.
PELVAR_FORCE_INLINE inline void WholePrices(CBitReader& s, CDynamicQuote& out)
{
    out.m_nHigh = Plus(s, rc::T25, out.m_nOpen);
    out.m_nLow = Minus(s, rc::T25, out.m_nOpen);
    out.m_nLast = Plus(s, rc::T25, out.m_nLow);
}

} // namespace

// ---- Byte sums ------------------------------------------------------------------------------

namespace
{

// The byte sum of runs of fields that lie next to each other (the checksum being a plain sum of
// the fields' bytes), summed as the object's bytes: sixteen at a time, then the last 8 and 4
// bytes of a run, into one accumulator for all runs of a record. Inline with the runs' offsets
// and lengths as constants, so that no loop or call is left.
class CByteSum
{
public:
    template <size_t nFirst, size_t nLast, typename T>
    PELVAR_FORCE_INLINE void AddRun(const T& object)
    {
        constexpr size_t n = nLast + 4 - nFirst;
        static_assert(n % 4 == 0);
        const BYTE* p = reinterpret_cast<const BYTE*>(&object) + nFirst;
#if defined(__SSE2__)
        size_t i = 0;
#pragma GCC unroll 16
        for (; i + 16 <= n; i += 16)
            Add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if constexpr (n % 16 >= 8)
        {
            Add(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)));
            i += 8;
        }
        if constexpr (n % 8 == 4)
        {
            int w;
            std::memcpy(&w, p + i, 4);
            Add(_mm_cvtsi32_si128(w));
        }
#else
        for (size_t i = 0; i < n; ++i)
            m_dwRest += p[i];
#endif
    }
    PELVAR_FORCE_INLINE void AddValue(DWORD v)
    {
        m_dwRest += v;
    }
    PELVAR_FORCE_INLINE DWORD Get() const
    {
#if defined(__SSE2__)
        return m_dwRest + static_cast<DWORD>(_mm_cvtsi128_si32(m_acc) +
                                             _mm_cvtsi128_si32(_mm_srli_si128(m_acc, 8)));
#else
        return m_dwRest;
#endif
    }

#if defined(__SSE2__)
    // The bytes that mask keeps.
    PELVAR_FORCE_INLINE void AddMasked(__m128i bytes, __m128i mask)
    {
        Add(_mm_and_si128(bytes, mask));
    }
#endif

private:
#if defined(__SSE2__)
    PELVAR_FORCE_INLINE void Add(__m128i bytes)
    {
        m_acc = _mm_add_epi64(m_acc, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    __m128i m_acc = _mm_setzero_si128();
#endif
    DWORD m_dwRest = 0;
};

// The runs the sums take: first field, last field (its offset), and the count of 4-byte fields
// in between, which must lie without gaps.
#define PELVAR_RUN(name, type, first, last, count)                                                 \
    constexpr size_t name##First = offsetof(type, first);                                          \
    constexpr size_t name##Last = last;                                                            \
    static_assert(name##Last - name##First == 4 * ((count)-1), #name " is one run")
PELVAR_RUN(kTrade, CDynamicQuote, m_dwTime, offsetof(CDynamicQuote, m_dwTradeCount), 8);
PELVAR_RUN(kDepth, CDynamicQuote, m_pnBidPrice, offsetof(CDynamicQuote, m_pxAskVolume) + 36, 40);
PELVAR_RUN(kTotals, CDynamicQuote, m_nAvgBidPrice, offsetof(CDynamicQuote, m_xCurVolume), 6);
PELVAR_RUN(kLate, CDynamicQuote, m_nEarlierPrice, offsetof(CDynamicQuote, m_nStrength), 2);
PELVAR_RUN(kFlow, COrderFlowBlock, m_pdwCount1, offsetof(COrderFlowBlock, m_pxSellAmount) + 12, 24);
#undef PELVAR_RUN
static_assert(sizeof(XInt32) == 4 && sizeof(int) == 4 && sizeof(DWORD) == 4);

PELVAR_FORCE_INLINE inline void AddTrade(CByteSum& s, const CDynamicQuote& r)
{
    s.AddRun<kTradeFirst, kTradeLast>(r);
}

PELVAR_FORCE_INLINE inline void AddDepth(CByteSum& s, const CDynamicQuote& r)
{
    s.AddRun<kDepthFirst, kDepthLast>(r);
}

PELVAR_FORCE_INLINE inline void AddBookTotals(CByteSum& s, const CDynamicQuote& r)
{
    s.AddRun<kTotalsFirst, kTotalsLast>(r);
    s.AddValue(static_cast<BYTE>(r.m_cDirection));
}

// All of an order-flow block but the class-0 fields that are derived, not sent. Each of the
// block's six arrays is 16 bytes with class 0 first: an array with a derived class 0 is summed
// with its first word masked off, which costs less than taking the derived words' byte sums back
// out one by one.
PELVAR_FORCE_INLINE inline void AddOrderFlow(CByteSum& s, const COrderFlowBlock& b, BOOL bFirst)
{
#if defined(__SSE2__)
    static_assert(kFlowFirst == 0 && kFlowLast + 4 == 96 && sizeof(COrderFlowBlock) == 96);
    static_assert(offsetof(COrderFlowBlock, m_pdwCount2) == 16 &&
                  offsetof(COrderFlowBlock, m_pxBuyVolume) == 32 &&
                  offsetof(COrderFlowBlock, m_pxSellVolume) == 48 &&
                  offsetof(COrderFlowBlock, m_pxBuyAmount) == 64 &&
                  offsetof(COrderFlowBlock, m_pxSellAmount) == 80);
    // Arrays with a derived class 0: the first block's buys and sells, the second's second
    // counts and sells.
    const unsigned nDerived = bFirst ? 0b111100u : 0b101010u;
    const __m128i all = _mm_set1_epi32(-1);
    const __m128i rest = _mm_set_epi32(-1, -1, -1, 0);
    const BYTE* p = reinterpret_cast<const BYTE*>(&b);
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        s.AddMasked(bytes, (nDerived >> i) & 1 ? rest : all);
    }
#else
    s.AddRun<kFlowFirst, kFlowLast>(b);
    if (bFirst)
        s.AddValue(0u - (Sum(b.m_pxBuyVolume[0]) + Sum(b.m_pxSellVolume[0]) +
                         Sum(b.m_pxBuyAmount[0]) + Sum(b.m_pxSellAmount[0])));
    else
        s.AddValue(0u -
                   (Sum(b.m_pdwCount2[0]) + Sum(b.m_pxSellVolume[0]) + Sum(b.m_pxSellAmount[0])));
#endif
}

} // namespace

BYTE CheckOrderFlowSum(const COrderFlowBlock& b, BOOL bFirst)
{
    CByteSum s;
    AddOrderFlow(s, b, bFirst);
    return static_cast<BYTE>(s.Get());
}

namespace
{

// The five levels a side nearest the spread: the book of a stock record without level 2 (and
// of an index future's), and the slots of a call auction.
constexpr size_t kNearPricesFirst = offsetof(CDynamicQuote, m_pnBidPrice) + 20;
constexpr size_t kNearVolumesFirst = offsetof(CDynamicQuote, m_pxBidVolume) + 20;
static_assert(offsetof(CDynamicQuote, m_pnAskPrice) == kNearPricesFirst + 20 &&
              offsetof(CDynamicQuote, m_pxAskVolume) == kNearVolumesFirst + 20);

// A record of level 2 is summed whole. A decoded record without level 2 has order-flow blocks
// as cleared, which sum to 0, and its book in the five levels nearest the spread with the slots
// outside as cleared: only those levels are summed then.
PELVAR_FORCE_INLINE inline BYTE StockRecordSum(const CDynamicQuote& r, BOOL bWithDepth,
                                               BOOL bLevel2)
{
    CByteSum s;
    AddTrade(s, r);
    if (bWithDepth && bLevel2)
        AddDepth(s, r);
    else if (bWithDepth)
    {
        s.AddRun<kNearPricesFirst, kNearPricesFirst + 36>(r);
        s.AddRun<kNearVolumesFirst, kNearVolumesFirst + 36>(r);
    }
    AddBookTotals(s, r);
    s.AddRun<kLateFirst, kLateLast>(r);
    if (bLevel2)
    {
        AddOrderFlow(s, r.m_pFlow[1], FALSE);
        AddOrderFlow(s, r.m_pFlow[0], TRUE);
    }
    return static_cast<BYTE>(s.Get());
}

} // namespace

namespace
{

// The byte sum of a five-level record (whole or a difference): only its low byte is compared with
// the record's check byte, and a sum modulo 256 is the sum of the bytes' lanes modulo 256. Its
// runs' bytes are added lane by lane (one wrapping add for each 16 or 8 bytes) and the lanes summed
// once at the end, where CByteSum sums each run's lanes as it adds it. Its low byte is
// StockRecordSum's (a level-2 record's sum so took more instructions than through CByteSum:
// measured).
#if defined(__SSE2__)
PELVAR_FORCE_INLINE inline BYTE FiveLevelSum(const CDynamicQuote& r, BOOL bWithDepth)
{
    const BYTE* const p = reinterpret_cast<const BYTE*>(&r);
    __m128i acc = _mm_setzero_si128();
    auto run = [&]<size_t nFirst, size_t nBytes>() PELVAR_FORCE_INLINE
    {
        static_assert(nBytes % 8 == 0);
#pragma GCC unroll 4
        for (size_t i = 0; i + 16 <= nBytes; i += 16)
            acc = _mm_add_epi8(acc,
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + nFirst + i)));
        if constexpr (nBytes % 16 == 8)
            acc = _mm_add_epi8(
                acc, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + nFirst + nBytes - 8)));
    };
    // Two runs' last 8 bytes in one register's halves: one add for both.
    auto halves = [&]<size_t nLow, size_t nHigh>() PELVAR_FORCE_INLINE
    {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + nLow));
        acc = _mm_add_epi8(
            acc, _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(low),
                                               reinterpret_cast<const __m64*>(p + nHigh))));
    };
    run.template operator()<kTradeFirst, kTradeLast + 4 - kTradeFirst>();
    if (bWithDepth)
    {
        run.template operator()<kNearPricesFirst, 32>();
        run.template operator()<kNearVolumesFirst, 32>();
        halves.template operator()<kNearPricesFirst + 32, kNearVolumesFirst + 32>();
    }
    run.template operator()<kTotalsFirst, 16>();
    static_assert(kTotalsLast + 4 - kTotalsFirst == 24 && kLateLast + 4 - kLateFirst == 8);
    halves.template operator()<kTotalsFirst + 16, kLateFirst>();
    const __m128i lanes = _mm_sad_epu8(acc, _mm_setzero_si128());
    return static_cast<BYTE>(static_cast<BYTE>(r.m_cDirection) + _mm_cvtsi128_si32(lanes) +
                             _mm_extract_epi16(lanes, 4));
}
#else
PELVAR_FORCE_INLINE inline BYTE FiveLevelSum(const CDynamicQuote& r, BOOL bWithDepth)
{
    return StockRecordSum(r, bWithDepth, FALSE);
}
#endif

// StockRecordSum of a level-2 record whose book is its whole ten levels or cleared (a level-2
// difference's), by byte lanes as FiveLevelSum: the book is summed either way, the order flow's
// derived class-0 words masked off as AddOrderFlow does.
#if defined(__SSE2__)
PELVAR_FORCE_INLINE inline BYTE Level2DifferenceSum(const CDynamicQuote& r)
{
    const BYTE* const p = reinterpret_cast<const BYTE*>(&r);
    __m128i acc = _mm_setzero_si128();
    auto load = [&](size_t nAt) PELVAR_FORCE_INLINE
    { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + nAt)); };
    auto run = [&]<size_t nFirst, size_t nBytes>() PELVAR_FORCE_INLINE
    {
        static_assert(nBytes % 8 == 0);
#pragma GCC unroll 16
        for (size_t i = 0; i + 16 <= nBytes; i += 16)
            acc = _mm_add_epi8(acc, load(nFirst + i));
        if constexpr (nBytes % 16 == 8)
            acc = _mm_add_epi8(
                acc, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + nFirst + nBytes - 8)));
    };
    run.template operator()<kTradeFirst, kTradeLast + 4 - kTradeFirst>();
    run.template operator()<kDepthFirst, kDepthLast + 4 - kDepthFirst>();
    run.template operator()<kTotalsFirst, kTotalsLast + 4 - kTotalsFirst>();
    run.template operator()<kLateFirst, kLateLast + 4 - kLateFirst>();
    // Arrays with a derived class 0: the first block's buys and sells, the second's second
    // counts and sells (AddOrderFlow).
    const __m128i rest = _mm_set_epi32(-1, -1, -1, 0);
    for (int nBlock = 0; nBlock < 2; ++nBlock)
    {
        const size_t nAt = offsetof(CDynamicQuote, m_pFlow) + sizeof(COrderFlowBlock) * nBlock;
        const unsigned nDerived = nBlock == 0 ? 0b111100u : 0b101010u;
#pragma GCC unroll 6
        for (int i = 0; i < 6; ++i)
        {
            const __m128i bytes = load(nAt + 16 * i);
            acc = _mm_add_epi8(acc, (nDerived >> i) & 1 ? _mm_and_si128(bytes, rest) : bytes);
        }
    }
    const __m128i lanes = _mm_sad_epu8(acc, _mm_setzero_si128());
    return static_cast<BYTE>(static_cast<BYTE>(r.m_cDirection) + _mm_cvtsi128_si32(lanes) +
                             _mm_extract_epi16(lanes, 4));
}
#else
PELVAR_FORCE_INLINE inline BYTE Level2DifferenceSum(const CDynamicQuote& r)
{
    return StockRecordSum(r, TRUE, TRUE);
}
#endif

} // namespace

BYTE CheckStockRecordSum(const CDynamicQuote& r, BOOL bWithDepth)
{
    return StockRecordSum(r, bWithDepth, TRUE);
}

BYTE CheckHKRecordSum(const CDynamicQuote& r)
{
    CByteSum trade;
    AddTrade(trade, r);
    const DWORD s = trade.Get() + Sum(r.m_pnAskPrice[0]) + Sum(r.m_pnBidPrice[9]) +
                    Sum(r.m_xInnerVolume) + Sum(r.m_xCurVolume) +
                    static_cast<BYTE>(r.m_cDirection) + Sum(r.m_nEarlierPrice) +
                    Sum(r.m_nNominalPrice);
    return static_cast<BYTE>(s);
}

BYTE CheckFuturesRecordSum(const CDynamicQuote& r)
{
    CByteSum s;
    AddTrade(s, r);
    AddDepth(s, r);
    AddBookTotals(s, r);
    s.AddValue(Sum(r.m_xOpenInterest) + Sum(r.m_xCurOIChange) + Sum(r.m_nEarlierPrice) +
               Sum(r.m_nStrength));
    return static_cast<BYTE>(s.Get());
}

// ---- Stock records --------------------------------------------------------------------------

namespace
{

// The fields a whole stock record begins with: its time, open, high, low and last, the plain
// form's flag and the volume, and in the plain form its amount and trade count. Returns the flag.
PELVAR_FORCE_INLINE inline BOOL ReadWholeTradeHead(CBitReader& stream, CDynamicQuote& out,
                                                   const CGoods& goods, int f)
{
    out.m_dwTime = Bits(stream, 18);
    out.m_nOpen = Plus(stream, rc::T24, RefClose(goods, f));
    WholePrices(stream, out);
    const BOOL bPlain = Bit(stream);
    out.m_xVolume = XInt(stream, wt::T38);
    if (bPlain)
    {
        out.m_xAmount = XInt(stream, wt::T26);
        out.m_dwTradeCount = static_cast<DWORD>(DecodeValue(stream, wt::T42));
    }
    return bPlain;
}

// The fields of a whole stock record after its book: the book's totals when sent, inner and last
// volume, direction, earlier price and strength.
PELVAR_FORCE_INLINE inline void ReadWholeTradeTail(CBitReader& stream, CDynamicQuote& out, int f)
{
    if (Bit(stream))
    {
        // The average prices lie further from the low and the high than a few ticks: their
        // codes are mostly longer than 8 bits, read by the classes.
        out.m_nAvgBidPrice = Minus(stream, wt::T24, INT64(out.m_nLow) * f);
        out.m_xTotalBidVolume = XInt(stream, wt::T38);
        out.m_nAvgAskPrice = Plus(stream, wt::T24, INT64(out.m_nHigh) * f);
        out.m_xTotalAskVolume = XInt(stream, wt::T38);
    }
    out.m_xInnerVolume = XInt(stream, wt::T38);
    out.m_xCurVolume = XInt(stream, wt::T39);
    out.m_cDirection = Direction(stream);
    out.m_nEarlierPrice = Plus(stream, rc::T24, out.m_nLast);
    out.m_nStrength = DecodeValue(stream, wt::T28);
}

// A whole stock record into a cleared record, after its price factor f.
PELVAR_FORCE_INLINE inline int ReadWholeStockRecordBy(CBitReader& stream, CDynamicQuote& out,
                                                      CGoods* pGoods, BOOL bLevel2, int f)
{
    const BOOL bPlain = ReadWholeTradeHead(stream, out, *pGoods, f);
    BOOL bDepth = FALSE;
    if (!bPlain)
    {
        const XInt32 pred = PredictWholeAmount(out.m_nHigh, out.m_nLow, f, out.m_xVolume);
        out.m_xAmount = XInt(stream, wt::T26, &pred);
        out.m_dwTradeCount = static_cast<DWORD>(DecodeValue(stream, wt::T42));
        bDepth = Bit(stream);
        if (bDepth)
        {
            if (Bit(stream))
                ReadAuctionFull(stream, out);
            else
                ReadDepthFull(stream, bLevel2, out, pGoods->m_cMarket);
        }
    }
    ReadWholeTradeTail(stream, out, f);
    if (bLevel2)
    {
        ReadOrderFlowFull(stream, out.m_pFlow[0], out, TRUE);
        ReadOrderFlowFull(stream, out.m_pFlow[1], out, FALSE);
    }
    if (!SumMatches(stream,
                    bLevel2 ? StockRecordSum(out, bDepth, bLevel2) : FiveLevelSum(out, bDepth)))
        return -5;
    return bDepth ? 0 : 1;
}

PELVAR_FORCE_INLINE inline int ReadWholeStockRecord(CBitReader& stream, CDynamicQuote& out,
                                                    CGoods* pGoods, BOOL bLevel2)
{
    if (!pGoods)
        return -1;
    return ReadWholeStockRecordBy(stream, out, pGoods, bLevel2, PriceFactor(stream));
}

// A whole five-level record (a stock's without level 2, as a value push sends it) into rec, after
// its price factor f: ReadWholeStockRecordBy's record, the book read into the record's slots and
// the amount stepped from its prediction in one way.
PELVAR_FORCE_INLINE inline int ReadWholeFiveLevelRecord(CBitReader& stream, CDynamicQuote& out,
                                                        CGoods* pGoods, int f)
{
    out.Clear();
    const BOOL bPlain = ReadWholeTradeHead(stream, out, *pGoods, f);
    BOOL bDepth = FALSE;
    if (!bPlain)
    {
        // XInt's step from the predicted word, without its test for a step of 0: a word in its
        // shortest form is what packing its value gives, and any other is packed again by XInt.
        const INT64 nBase =
            PredictWholeAmount(out.m_nHigh, out.m_nLow, f, out.m_xVolume).GetValue();
        bool bEscape = false;
        const INT32 nStep = DecodeValue(stream, wt::T26, &bEscape);
        out.m_xAmount.SetRawData(bEscape ? static_cast<DWORD>(nStep) : PackWord(nBase + nStep));
        out.m_dwTradeCount = static_cast<DWORD>(DecodeValue(stream, wt::T42));
        bDepth = Bit(stream);
        if (bDepth)
        {
            if (Bit(stream))
                ReadAuctionFull(stream, out);
            else if (pGoods->m_cMarket == MARKET_IF)
                ReadDepthFull(stream, FALSE, out, pGoods->m_cMarket);
            else
                ReadWholeFiveLevelDepth(stream, out);
        }
    }
    ReadWholeTradeTail(stream, out, f);
    if (!SumMatches(stream, FiveLevelSum(out, bDepth)))
        return -5;
    return bDepth ? 0 : 1;
}

} // namespace

int DecodeStockRecordFull(CGoods* pGoods, BOOL bLevel2, CDynamicQuote& out, CBitStream& source)
{
    return ReadRecordThrough<ReadWholeStockRecord>(source, out, pGoods, bLevel2);
}

namespace
{

// A stock record, whole or a difference, into a cleared record.
PELVAR_FORCE_INLINE inline int ReadStockRecord(CBitReader& stream, CDynamicQuote& out,
                                               CGoods* pGoods, const CDynamicQuote* pPrev)
{
    if (!pGoods)
        return -1;
    // The goods record is seldom in the cache: its market is needed only at the order book.
    __builtin_prefetch(&pGoods->m_cMarket);
    const BOOL bLevel2 = Bit(stream);
    if (!Bit(stream))
        return ReadWholeStockRecord(stream, out, pGoods, bLevel2);
    if (!pPrev)
        return -1;
    const CDynamicQuote& p = *pPrev;
    const int f = PriceFactor(stream);
    out.m_dwTime = StepTime(stream, p.m_dwTime);
    StepPrices(stream, p, out);
    BOOL bDepth = FALSE;
    if (Bit(stream))
    {
        if (Bit(stream))
        {
            out.m_xVolume = XInt(stream, rc::T39, &p.m_xVolume);
            out.m_xAmount = XInt(stream, rc::T26, &p.m_xAmount);
            out.m_dwTradeCount = static_cast<DWORD>(Plus(stream, rc::T43, p.m_dwTradeCount));
        }
        else
        {
            out.m_xVolume = p.m_xVolume;
            out.m_xAmount = p.m_xAmount;
            out.m_dwTradeCount = p.m_dwTradeCount;
        }
    }
    else
    {
        if (Bit(stream))
        {
            out.m_xVolume = XInt(stream, rc::T39, &p.m_xVolume);
            const XInt32 pred =
                PredictAmount(p.m_xAmount, p.m_xVolume, out.m_xVolume, out.m_nLast, f);
            out.m_xAmount = XInt(stream, rc::T41, &pred);
            out.m_dwTradeCount = static_cast<DWORD>(Plus(stream, rc::T43, p.m_dwTradeCount));
        }
        else
        {
            out.m_xVolume = p.m_xVolume;
            out.m_xAmount = p.m_xAmount;
            out.m_dwTradeCount = p.m_dwTradeCount;
        }
        bDepth = Bit(stream);
        if (bDepth)
        {
            if (Bit(stream))
                ReadAuction(stream, p, out);
            else
                ReadDepth(stream, bLevel2, out, p, pGoods->m_cMarket);
        }
    }
    if (Bit(stream))
    {
        out.m_nAvgBidPrice = Plus(stream, rc::T24, p.m_nAvgBidPrice);
        out.m_xTotalBidVolume = XInt(stream, rc::T38);
        out.m_nAvgAskPrice = Plus(stream, rc::T24, p.m_nAvgAskPrice);
        out.m_xTotalAskVolume = XInt(stream, rc::T38);
    }
    else
    {
        out.m_nAvgBidPrice = p.m_nAvgBidPrice;
        out.m_xTotalBidVolume = p.m_xTotalBidVolume;
        out.m_nAvgAskPrice = p.m_nAvgAskPrice;
        out.m_xTotalAskVolume = p.m_xTotalAskVolume;
    }
    StepLastTrade(stream, p, out);
    out.m_nStrength = Plus(stream, rc::T29, p.m_nStrength);
    if (bLevel2)
    {
        ReadOrderFlow(stream, p.m_pFlow[0], out.m_pFlow[0], out, TRUE);
        ReadOrderFlow(stream, p.m_pFlow[1], out.m_pFlow[1], out, FALSE);
    }
    if (!SumMatches(stream, StockRecordSum(out, bDepth, bLevel2)))
        return -5;
    return bDepth ? 0 : 1;
}

} // namespace

int DecodeStockRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                      CBitStream& source)
{
    return ReadRecordThrough<ReadStockRecord>(source, out, pGoods, pPrev);
}

namespace
{

// The fields a stock difference does not carry, as in a cleared record.
PELVAR_FORCE_INLINE inline void ClearFieldsDifferencesLack(CDynamicQuote& rec)
{
    rec.m_dwReserved = 0;
    rec.m_xOpenInterest = XInt32();
    rec.m_xCurOIChange = XInt32();
    // The nominal price and the auction's flag end the record: one store with the padding after
    // them, zero as in a cleared record.
    static_assert(offsetof(CDynamicQuote, m_cAuction) ==
                      offsetof(CDynamicQuote, m_nNominalPrice) + 4 &&
                  offsetof(CDynamicQuote, m_nNominalPrice) + 8 == sizeof(CDynamicQuote));
    ZeroRecordBytes(rec, offsetof(CDynamicQuote, m_nNominalPrice), sizeof(CDynamicQuote));
}

// A difference's prices that moved, e saying which (StepTimeAndPrices).
PELVAR_FORCE_INLINE inline void ReadMovedPrices(CBitReader& stream, CDynamicQuote& rec, DWORD e)
{
    if (e >= 1)
        rec.m_nLast = Plus(stream, rc::T24, rec.m_nLast);
    if (e == 2 || e == 4)
        rec.m_nLow = Plus(stream, rc::T24, rec.m_nLow);
    if (e >= 3)
        rec.m_nHigh = Plus(stream, rc::T24, rec.m_nHigh);
    if (e == 4)
        rec.m_nOpen = Plus(stream, rc::T24, rec.m_nOpen);
}

// The order flow of a five-level record decoded into a held record, cleared. The held flow is
// clear already but after a level-2 record: then its lines are only read, and stay clean.
PELVAR_FORCE_INLINE inline void ClearFiveLevelRecordFlow(CDynamicQuote& rec)
{
#if defined(__SSE2__)
    const BYTE* const p = reinterpret_cast<const BYTE*>(rec.m_pFlow);
    __m128i any = _mm_setzero_si128();
    static_assert(sizeof rec.m_pFlow % 16 == 0);
#pragma GCC unroll 12
    for (size_t i = 0; i < sizeof rec.m_pFlow; i += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF)
        return;
#endif
    ZeroRecordBytes(rec, offsetof(CDynamicQuote, m_pFlow),
                    offsetof(CDynamicQuote, m_pFlow) + sizeof rec.m_pFlow);
}

// Whether a five-level record decoded in place has the sum byte sent (nSent), and if so its order
// flow cleared (only once the record has decoded, as ReadStockDifferenceInPlace does).
[[gnu::noinline]] bool FiveLevelRecordMatches(CDynamicQuote& rec, BOOL bDepth, DWORD nSent)
{
    if (FiveLevelSum(rec, bDepth) != static_cast<BYTE>(nSent))
        return false;
    ClearFiveLevelRecordFlow(rec);
    return true;
}

// The usual flags after a difference's book: the averages did not move (0), the last trade did
// (1). With the inner volume's code after them they are told from one look.
constexpr DWORD kUsualTradeFlags = 0b01;
constexpr int kUsualTradeFlagsBits = 2;

// A difference's averages, last trade, earlier price and strength, after its book.
PELVAR_FORCE_INLINE inline void ReadDifferenceAfterBook(CBitReader& stream, CDynamicQuote& rec)
{
    // The usual flags and the inner volume's step by a short code of T39 (its direct entry by the
    // bits after the flags): flags and code read at once. Bits past the data's end may be looked
    // at: the entry's own bits are read by Skip, which fails there as the reads one by one would.
    constexpr int kLook = kUsualTradeFlagsBits + wc::kDirectBits;
    const DWORD g = stream.Peek(kLook);
    const BitCodeDirect& x = wc::T39.table.pDirect[g & ((1u << wc::kDirectBits) - 1)];
    if ((g >> wc::kDirectBits) == kUsualTradeFlags && x.nBits <= wc::kDirectBits)
    {
        stream.Skip(kUsualTradeFlagsBits + x.nBits);
        const XInt32 prev = rec.m_xInnerVolume;
        rec.m_xInnerVolume = StepWord(prev, x.nValue, false);
        rec.m_xCurVolume = XIntOfShortWords<bc::codes::kT39>(stream, wc::T39);
        rec.m_cDirection = Direction(stream);
    }
    else
    {
        if (Bit(stream))
        {
            rec.m_nAvgBidPrice = Plus(stream, rc::T24, rec.m_nAvgBidPrice);
            rec.m_xTotalBidVolume = XInt(stream, rc::T38);
            rec.m_nAvgAskPrice = Plus(stream, rc::T24, rec.m_nAvgAskPrice);
            rec.m_xTotalAskVolume = XInt(stream, rc::T38);
        }
        if (Bit(stream))
        {
            rec.m_xInnerVolume = XInt(stream, wc::T39, &rec.m_xInnerVolume);
            rec.m_xCurVolume = XIntOfShortWords<bc::codes::kT39>(stream, wc::T39);
            rec.m_cDirection = Direction(stream);
        }
    }
    // The earlier price and the strength mostly stay: no flag, and T29's code for a step of 0.
    if (!stream.SkipIfNext(kStrengthStaysCode, kStrengthStaysBits + 1))
    {
        if (Bit(stream))
            rec.m_nEarlierPrice = Plus(stream, rc::T24, rec.m_nEarlierPrice);
        rec.m_nStrength = Plus(stream, rc::T29, rec.m_nStrength);
    }
}

// A level-2 difference's book other than its usual change (a few volumes by slot index, read
// inline), in a routine of its own that takes the reader's moving state and gives it back by
// value: its rare paths and their slots take no registers of the record's reader.
[[gnu::noinline]] CBitReader::Carried ReadLevel2DepthOther(CBitReader::Carried state,
                                                           const BYTE* pEnd, INT64 nEndCode,
                                                           CDynamicQuote& rec, INT64 nTraded,
                                                           int nMarket)
{
    CBitReader stream = CBitReader::FromCarried(state, pEnd, nEndCode);
    ReadDepthInPlace(stream, TRUE, rec, nTraded, nMarket);
    return stream.Carry();
}

// A difference's trade that moved (its volume, amount and count), bPlain its flag. Returns the
// volume traded since the previous record. A five-level difference takes it from the values as
// stepped, so that the amount's prediction and the book do not unpack the volumes again; the
// level-2 form unpacks them (measured: faster there).
template <bool bLevel2>
PELVAR_FORCE_INLINE inline INT64 ReadMovedTrade(CBitReader& stream, CDynamicQuote& rec, int f,
                                                BOOL bPlain)
{
    INT64 nTraded = 0;
    if constexpr (bLevel2)
    {
        const XInt32 prevVolume = rec.m_xVolume;
        rec.m_xVolume = XInt(stream, wc::T39, &prevVolume);
        nTraded = rec.m_xVolume.GetValue() - prevVolume.GetValue();
    }
    else
    {
        const SteppedWord volume = XIntStepped(stream, wc::T39, rec.m_xVolume);
        rec.m_xVolume = volume.x;
        nTraded = volume.nDelta;
    }
    if (bPlain)
        rec.m_xAmount = XInt(stream, rc::T26, &rec.m_xAmount);
    else if constexpr (bLevel2)
    {
        const XInt32 pred = PredictAmountOfTraded(rec.m_xAmount, nTraded, rec.m_nLast, f);
        rec.m_xAmount = XInt(stream, wc::T41, &pred);
    }
    else
    {
        // An amount lies mostly above the exact range: the prediction and the amount packed by
        // the amounts' own rule (the same words as XInt32::Pack, without its clamp and sign).
        XInt32 pred;
        pred.SetRawData(
            PackFlowAmount(PredictedAmountOfTraded(rec.m_xAmount, nTraded, rec.m_nLast, f)));
        rec.m_xAmount = FlowAmountXInt(stream, wc::T41, pred);
    }
    rec.m_dwTradeCount = static_cast<DWORD>(Plus(stream, rc::T43, rec.m_dwTradeCount));
    return nTraded;
}

// A stock difference into rec, which holds the previous record: only the fields that moved
// change. rec ends as ReadStockRecord leaves a cleared record given a copy of rec as the
// previous one; after a failure it is undefined. Each form (level 2 or not) is compiled apart,
// so that its reader has the registers to itself.
// f: the price factor, read with the record's form.
template <bool bLevel2>
PELVAR_FORCE_INLINE inline int ReadStockDifferenceInPlace(CBitReader& stream, CDynamicQuote& rec,
                                                          CGoods* pGoods, int f)
{
    ClearFieldsDifferencesLack(rec);

    const DWORD e = StepTimeAndPrices(stream, rec.m_dwTime);
    ReadMovedPrices(stream, rec, e);

    const DWORD nTradeFlags = Bits(stream, 2); // plain, then whether the trade moved
    const BOOL bPlain = nTradeFlags >> 1;
    INT64 nTraded = 0; // the volume traded since the previous record
    if (nTradeFlags & 1)
        nTraded = ReadMovedTrade<bLevel2>(stream, rec, f, bPlain);
    BOOL bDepth = FALSE;
    if (!bPlain)
    {
        // A five-level book that moved a few volumes by index: its flags and count in one look.
        const DWORD g = bLevel2 ? 0 : stream.Peek(kFiveLevelSlotsFlagBits + 2);
        if (!bLevel2 && (g >> 2) == kFiveLevelSlotsFlags && pGoods->m_cMarket != MARKET_IF)
        {
            stream.Skip(kFiveLevelSlotsFlagBits + 2);
            bDepth = TRUE;
            ReadFiveLevelSlotsInPlace(stream, rec, nTraded, static_cast<int>(g & 3));
        }
        else
        {
            // The book's flag, and when it is set the auction's after it.
            const DWORD nBookFlags = stream.Peek(2);
            bDepth = nBookFlags >> 1;
            stream.Skip(1 + bDepth);
            if (bDepth)
            {
                if (nBookFlags & 1)
                    ReadAuctionInPlace(stream, rec);
                else if constexpr (bLevel2)
                {
                    const int nMarket = pGoods->m_cMarket;
                    const DWORD g = stream.Peek(kTenLevelSlotsBits);
                    if (nMarket != MARKET_IF && (g >> 2) == kTenLevelSlotsFlags)
                    {
                        stream.Skip(kTenLevelSlotsBits);
                        ReadTenLevelSlotsInPlace(stream, rec, nTraded, static_cast<int>(g & 3));
                    }
                    else
                        stream.TakeCarried(ReadLevel2DepthOther(
                            stream.Carry(), stream.End(), stream.EndCode(), rec, nTraded, nMarket));
                }
                else
                    ReadDepthInPlace(stream, bLevel2, rec, nTraded, pGoods->m_cMarket);
            }
        }
    }
    if (!bDepth)
        ClearRecordBook(rec);
    ReadDifferenceAfterBook(stream, rec);
    if constexpr (bLevel2)
    {
        ReadOrderFlow(stream, rec.m_pFlow[0], rec.m_pFlow[0], rec, TRUE);
        ReadOrderFlow(stream, rec.m_pFlow[1], rec.m_pFlow[1], rec, FALSE);
        if (!SumMatches(stream, Level2DifferenceSum(rec)))
            return -5;
    }
    else
    {
        // The sum does not cover the order flow, which is cleared once the record has decoded:
        // one that fails leaves it as it was (CDynamicQuote::CopyAllButFlowFrom).
        if (!SumMatches(stream, FiveLevelSum(rec, bDepth)))
            return -5;
        ClearFiveLevelRecordFlow(rec);
    }
    return bDepth ? 0 : 1;
}

// The usual front of a five-level difference, its first nine bits: not level 2 (0), a difference
// (1), the price factor (either), the time stepped by T37's one-bit code, no price moved (000),
// not plain (0) and the trade moved (1).
constexpr int kUsualFrontBits = 9;
constexpr DWORD kUsualFront = 0b01'0'0'000'01u | (kTimeStepCode << 5);
constexpr DWORD kUsualFrontMask = 0b11'0'1'111'11u;
static_assert(kTimeStepCode <= 1);

// ReadStockDifferenceInPlace<false> from the record's first bit, the reader at the start of a
// whole word of the buffer: the usual front is told from one look at its nine bits.
PELVAR_FORCE_INLINE inline int ReadFiveLevelDifferenceInPlace(CBitReader& stream,
                                                              CDynamicQuote& rec, CGoods* pGoods)
{
    ClearFieldsDifferencesLack(rec);

    const DWORD front = stream.Peek(kUsualFrontBits);
    INT64 nTraded = 0;
    BOOL bDepth = FALSE;
    if ((front & kUsualFrontMask) == kUsualFront)
    {
        // The trade read with its flags known (moved, not plain): no flag is held to the book.
        stream.Skip(kUsualFrontBits);
        const int f = 1 + 9 * static_cast<int>((front >> 6) & 1); // 10 or 1, without a choice
        rec.m_dwTime = StepTimeWithinMinute<kTimeStep.nValue>(rec.m_dwTime);
        nTraded = ReadMovedTrade<false>(stream, rec, f, FALSE);
    }
    else
    {
        const int f = Bits(stream, 3) & 1 ? 10 : 1;
        const DWORD e = StepTimeAndPrices(stream, rec.m_dwTime);
        ReadMovedPrices(stream, rec, e);
        const DWORD nTradeFlags = Bits(stream, 2); // plain, then whether the trade moved
        const BOOL bPlain = nTradeFlags >> 1;
        if (nTradeFlags & 1)
            nTraded = ReadMovedTrade<false>(stream, rec, f, bPlain);
        if (bPlain)
            goto AfterBook; // a plain record has no book
    }
    {
        // A book that moved a few volumes by index: its flags and count in one look. (The general
        // reader's book in a routine both call cost this reader 31 instructions a record.)
        const DWORD g = stream.Peek(kFiveLevelSlotsFlagBits + 2);
        if ((g >> 2) == kFiveLevelSlotsFlags && pGoods->m_cMarket != MARKET_IF)
        {
            stream.Skip(kFiveLevelSlotsFlagBits + 2);
            bDepth = TRUE;
            ReadFiveLevelSlotsInPlace<true>(stream, rec, nTraded, static_cast<int>(g & 3));
        }
        else
        {
            // The book's flag, and when it is set the auction's after it.
            const DWORD nBookFlags = stream.Peek(2);
            bDepth = nBookFlags >> 1;
            stream.Skip(1 + bDepth);
            if (bDepth)
            {
                if (nBookFlags & 1)
                    ReadAuctionInPlace(stream, rec);
                else
                    ReadDepthInPlace(stream, FALSE, rec, nTraded, pGoods->m_cMarket);
            }
        }
    }
AfterBook:
    if (!bDepth)
        ClearRecordBook(rec);
    ReadDifferenceAfterBook(stream, rec);
    // The sum byte read first: the record's sum and the order flow's clearing then take none of
    // the reader's registers (inline, the sum's vectors went through the stack).
    const DWORD nSent = Bits(stream, 8);
    return FiveLevelRecordMatches(rec, bDepth, nSent) ? (bDepth ? 0 : 1) : -5;
}

// A stock record into rec, which holds the previous record (bHeld): a whole record replaces it,
// a difference changes only the fields that moved.
PELVAR_FORCE_INLINE inline int ReadStockRecordInPlace(CBitReader& stream, CDynamicQuote& rec,
                                                      CGoods* pGoods, BOOL bHeld)
{
    if (!pGoods)
        return -1;
    __builtin_prefetch(&pGoods->m_cMarket);
    const BOOL bLevel2 = Bit(stream);
    if (!Bit(stream))
    {
        rec.Clear();
        return ReadWholeStockRecord(stream, rec, pGoods, bLevel2);
    }
    if (!bHeld)
        return -1;
    const int f = PriceFactor(stream);
    return bLevel2 ? ReadStockDifferenceInPlace<true>(stream, rec, pGoods, f)
                   : ReadStockDifferenceInPlace<false>(stream, rec, pGoods, f);
}

// One form of stock record (level 2 or not, whole or a difference) read straight from a reply
// buffer: the stream the record would be read through is not made, the reader starts at the
// buffer's read position and the buffer moves past the words read, as the stream's close would
// move it. Inlined into each build of the form's reader below.
// pStart and nBytes: the buffer's unread bytes, as the caller found them.
template <bool bLevel2, bool bDifference>
PELVAR_FORCE_INLINE inline int ReadStockFormFromBuffer(CGoods* pGoods, CDynamicQuote& rec,
                                                       UINT nBytes, CBuffer& buffer,
                                                       const BYTE* pStart)
{
    CBitReader reader(pStart, nBytes);
    int nResult = 0;
    try
    {
        // The goods record is seldom in the cache: its market is needed only at the order book.
        __builtin_prefetch(&pGoods->m_cMarket);
        if constexpr (bDifference && !bLevel2)
            nResult = ReadFiveLevelDifferenceInPlace(reader, rec, pGoods);
        else
        {
            // Level 2 and difference (this form), then the price factor.
            const int f = Bits(reader, 3) & 1 ? 10 : 1;
            if constexpr (bDifference)
                nResult = ReadStockDifferenceInPlace<bLevel2>(reader, rec, pGoods, f);
            else if constexpr (!bLevel2)
                nResult = ReadWholeFiveLevelRecord(reader, rec, pGoods, f);
            else
            {
                rec.Clear();
                nResult = ReadWholeStockRecordBy(reader, rec, pGoods, bLevel2, f);
            }
        }
    }
    catch (int)
    {
        return -2;
    }
    // The reader takes whole words of the nBytes only, so SkipData's own check cannot fail: said
    // so, its loads of the buffer's bounds and its throw go.
    const UINT nRead = reader.WordBytesRead(pStart);
    if (nRead > buffer.GetBufferLen())
        __builtin_unreachable();
    buffer.SkipData(nRead);
    return nResult;
}

// Each form's reader in a function of its own, for any x86-64 processor.
template <bool bLevel2, bool bDifference>
[[gnu::noinline]] int DecodeStockFormInPlace(CGoods* pGoods, CDynamicQuote& rec, UINT nBytes,
                                             CBuffer& buffer, const BYTE* pStart)
{
    return ReadStockFormFromBuffer<bLevel2, bDifference>(pGoods, rec, nBytes, buffer, pStart);
}

// The arguments in DecodeStockRecordInPlace's registers where it has them (the goods, the record,
// the buffer), so that it jumps to the reader without moving them.
using StockFormReader = int (*)(CGoods*, CDynamicQuote&, UINT, CBuffer&, const BYTE*);

// The readers of the four forms, by the record's first two bits (level 2, difference).
struct StockFormReaders
{
    StockFormReader pForm[4];
    StockDecoderBuild build;
};

constexpr StockFormReaders kBaselineStockForms{
    {DecodeStockFormInPlace<false, false>, DecodeStockFormInPlace<false, true>,
     DecodeStockFormInPlace<true, false>, DecodeStockFormInPlace<true, true>},
    StockDecoderBuild::Baseline};

#if defined(__x86_64__)
// The same readers compiled for processors with BMI2 and its companions: the bit reader's shifts
// by a count in any register (without BMI2 the count must be in CL, three steps on many cores),
// its zero counts and byte-swapped loads in one instruction each (POPCNT changed no instruction
// of them; AVX2 slowed the level-2 differences). No "arch=": the readers are always_inline and
// would not inline into a function of another processor model.
template <bool bLevel2, bool bDifference>
[[gnu::noinline, gnu::target("bmi,bmi2,lzcnt,movbe")]] int
DecodeStockFormInPlaceBmi(CGoods* pGoods, CDynamicQuote& rec, UINT nBytes, CBuffer& buffer,
                          const BYTE* pStart)
{
    return ReadStockFormFromBuffer<bLevel2, bDifference>(pGoods, rec, nBytes, buffer, pStart);
}

constexpr StockFormReaders kBitManipulationStockForms{
    {DecodeStockFormInPlaceBmi<false, false>, DecodeStockFormInPlaceBmi<false, true>,
     DecodeStockFormInPlaceBmi<true, false>, DecodeStockFormInPlaceBmi<true, true>},
    StockDecoderBuild::BitManipulation};
#endif

// The readers of a build, nullptr where this processor cannot run it. Automatic: the fastest
// build this processor runs, unless the environment asks for the baseline.
const StockFormReaders* StockFormsOf(StockDecoderBuild build)
{
    const bool bBitManipulation = CpuHasBitManipulation();
    if (build == StockDecoderBuild::Automatic)
    {
        const char* pszBuild = std::getenv("PELVAR_DECODER_BUILD");
        const bool bBaselineAsked = pszBuild && std::strcmp(pszBuild, "baseline") == 0;
        build = bBitManipulation && !bBaselineAsked ? StockDecoderBuild::BitManipulation
                                                    : StockDecoderBuild::Baseline;
    }
    if (build == StockDecoderBuild::Baseline)
        return &kBaselineStockForms;
#if defined(__x86_64__)
    if (bBitManipulation)
        return &kBitManipulationStockForms;
#endif
    return nullptr;
}

extern std::atomic<const StockFormReaders*> g_pStockForms;

// The first record picks the build and reads through it; later records go straight to it.
template <unsigned nForm>
int PickStockFormsAndRead(CGoods* pGoods, CDynamicQuote& rec, UINT nBytes, CBuffer& buffer,
                          const BYTE* pStart)
{
    const StockFormReaders* pForms = StockFormsOf(StockDecoderBuild::Automatic);
    g_pStockForms.store(pForms, std::memory_order_relaxed);
    return pForms->pForm[nForm](pGoods, rec, nBytes, buffer, pStart);
}

constexpr StockFormReaders kUnpickedStockForms{{PickStockFormsAndRead<0>, PickStockFormsAndRead<1>,
                                                PickStockFormsAndRead<2>, PickStockFormsAndRead<3>},
                                               StockDecoderBuild::Automatic};

// Every build reads every record alike, so threads that pick at once may both store.
std::atomic<const StockFormReaders*> g_pStockForms{&kUnpickedStockForms};

} // namespace

bool UseStockDecoderBuild(StockDecoderBuild build)
{
    const StockFormReaders* pForms = StockFormsOf(build);
    if (!pForms)
        return false;
    g_pStockForms.store(pForms, std::memory_order_relaxed);
    return true;
}

StockDecoderBuild GetStockDecoderBuild()
{
    const StockFormReaders* pForms = g_pStockForms.load(std::memory_order_relaxed);
    if (pForms->build == StockDecoderBuild::Automatic)
        pForms = StockFormsOf(StockDecoderBuild::Automatic);
    return pForms->build;
}

int DecodeStockRecordInPlace(CGoods* pGoods, CDynamicQuote& record, BOOL bHeld, CBitStream& source)
{
    try
    {
        return ReadThrough<ReadStockRecordInPlace>(source, record, pGoods, bHeld);
    }
    catch (int)
    {
        return -2;
    }
}

int DecodeStockRecordInPlace(CGoods* pGoods, CDynamicQuote& record, BOOL bHeld, CBuffer& buffer)
{
    if (!pGoods)
        return -1;
    // Without a held record a difference (the form's low bit) is refused: the mask worked out
    // first, before the buffer's length takes bHeld's register.
    const unsigned nDifferenceForms = bHeld ? 0 : 1;
    // The record's first two bits (level 2, difference) pick its form's reader. Without a whole
    // word there is no bit to read.
    const UINT nBytes = buffer.GetBufferLen();
    if (nBytes < 4)
        return -2;
    const BYTE* const pStart = buffer.GetBuffer();
    const unsigned nForm = pStart[0] >> 6;
    if (nForm & nDifferenceForms)
    {
        buffer.SkipData(4); // the word the two bits were read from, as the stream takes it
        return -1;
    }
    return g_pStockForms.load(std::memory_order_relaxed)
        ->pForm[nForm](pGoods, record, nBytes, buffer, pStart);
}

// ---- Hong Kong records ----------------------------------------------------------------------

namespace
{

// A whole Hong Kong record into a cleared record.
PELVAR_FORCE_INLINE inline int ReadWholeHKRecord(CBitReader& stream, CDynamicQuote& out,
                                                 CGoods* pGoods)
{
    if (!pGoods)
        return -1;
    const int f = PriceFactor(stream);
    out.m_dwTime = Bits(stream, 18);
    const INT32 ref = RefClose(*pGoods, f);
    out.m_nOpen = Plus(stream, rc::T24, ref);
    WholePrices(stream, out);
    out.m_xVolume = XInt(stream, rc::T38);
    const XInt32 pred = PredictWholeAmount(out.m_nHigh, out.m_nLow, f, out.m_xVolume);
    out.m_xAmount = XInt(stream, rc::T26, &pred);
    out.m_nNominalPrice = Plus(stream, rc::T24, ref);
    if (Bit(stream))
        ReadAuctionFull(stream, out);
    else
    {
        out.m_pnBidPrice[9] = Plus(stream, rc::T24, ref);
        out.m_pnAskPrice[0] = Plus(stream, rc::T24, ref);
    }
    out.m_xInnerVolume = XInt(stream, rc::T38);
    out.m_xCurVolume = XInt(stream, rc::T39);
    out.m_cDirection = Direction(stream);
    out.m_nEarlierPrice = Plus(stream, rc::T24, out.m_nLast);
    return SumMatches(stream, CheckHKRecordSum(out)) ? 0 : -5;
}

} // namespace

int DecodeHKRecordFull(CGoods* pGoods, CDynamicQuote& out, CBitStream& source)
{
    return ReadRecordThrough<ReadWholeHKRecord>(source, out, pGoods);
}

namespace
{

// A Hong Kong record, whole or a difference, into a cleared record.
PELVAR_FORCE_INLINE inline int ReadHKRecord(CBitReader& stream, CDynamicQuote& out, CGoods* pGoods,
                                            const CDynamicQuote* pPrev)
{
    if (!pGoods)
        return -1;
    if (!Bit(stream))
        return ReadWholeHKRecord(stream, out, pGoods);
    if (!pPrev)
        return -1;
    const CDynamicQuote& p = *pPrev;
    const int f = PriceFactor(stream);
    out.m_dwTime = StepTime(stream, p.m_dwTime);
    StepPrices(stream, p, out);
    if (Bit(stream))
    {
        out.m_xVolume = XInt(stream, rc::T39, &p.m_xVolume);
        const XInt32 pred = PredictAmount(p.m_xAmount, p.m_xVolume, out.m_xVolume, out.m_nLast, f);
        out.m_xAmount = XInt(stream, rc::T41, &pred);
    }
    else
    {
        out.m_xVolume = p.m_xVolume;
        out.m_xAmount = p.m_xAmount;
    }
    out.m_nNominalPrice = Plus(stream, rc::T24, p.m_nNominalPrice);
    if (Bit(stream))
        ReadAuction(stream, p, out);
    else
    {
        out.m_pnBidPrice[9] = Plus(stream, rc::T24, p.m_pnBidPrice[9]);
        out.m_pnAskPrice[0] = Plus(stream, rc::T24, p.m_pnAskPrice[0]);
    }
    StepLastTrade(stream, p, out);
    return SumMatches(stream, CheckHKRecordSum(out)) ? 0 : -5;
}

} // namespace

int DecodeHKRecord(CDynamicQuote& out, CGoods* pGoods, CBitStream& source,
                   const CDynamicQuote* pPrev)
{
    return ReadRecordThrough<ReadHKRecord>(source, out, pGoods, pPrev);
}

// ---- Futures records ------------------------------------------------------------------------

namespace
{

// A whole futures record into a cleared record.
PELVAR_FORCE_INLINE inline int ReadWholeFuturesRecord(CBitReader& stream, CDynamicQuote& out,
                                                      CGoods* pGoods, BOOL bLevel2)
{
    if (!pGoods)
        return -1;
    const int f = PriceFactor(stream);
    out.m_dwTime = Bits(stream, 18);
    out.m_nOpen = Plus(stream, rc::T24, RefClose(*pGoods, f));
    WholePrices(stream, out);
    out.m_xVolume = XInt(stream, rc::T38);
    out.m_xAmount = XInt(stream, rc::T26);
    out.m_xOpenInterest = XInt(stream, rc::T7);
    if (Bit(stream))
        ReadDepthFull(stream, bLevel2, out, pGoods->m_cMarket);
    out.m_xInnerVolume = XInt(stream, rc::T38);
    out.m_xCurVolume = XInt(stream, rc::T38);
    out.m_cDirection = Direction(stream);
    out.m_xCurOIChange = XInt(stream, rc::T7);
    out.m_nEarlierPrice = Plus(stream, rc::T24, out.m_nLast);
    return SumMatches(stream, CheckFuturesRecordSum(out)) ? 0 : -5;
}

} // namespace

int DecodeFuturesRecordFull(CGoods* pGoods, BOOL bLevel2, CDynamicQuote& out, CBitStream& source)
{
    return ReadRecordThrough<ReadWholeFuturesRecord>(source, out, pGoods, bLevel2);
}

namespace
{

// A futures record, whole or a difference, into a cleared record.
PELVAR_FORCE_INLINE inline int ReadFuturesRecord(CBitReader& stream, CDynamicQuote& out,
                                                 CGoods* pGoods, const CDynamicQuote* pPrev)
{
    if (!pGoods)
        return -1;
    const BOOL bLevel2 = Bit(stream);
    pGoods->m_cQuoteLevel = bLevel2 ? 2 : 1;
    if (!Bit(stream))
        return ReadWholeFuturesRecord(stream, out, pGoods, bLevel2);
    if (!pPrev)
        return -1;
    const CDynamicQuote& p = *pPrev;
    Bit(stream); // carried by the form, not used
    out.m_dwTime = StepTime(stream, p.m_dwTime);
    StepPrices(stream, p, out);
    if (Bit(stream))
    {
        out.m_xVolume = XInt(stream, rc::T38, &p.m_xVolume);
        out.m_xAmount = XInt(stream, rc::T26, &p.m_xAmount);
        out.m_xOpenInterest = XInt(stream, rc::T7, &p.m_xOpenInterest);
    }
    else
    {
        out.m_xVolume = p.m_xVolume;
        out.m_xAmount = p.m_xAmount;
        out.m_xOpenInterest = p.m_xOpenInterest;
    }
    if (Bit(stream))
        ReadDepth(stream, bLevel2, out, p, pGoods->m_cMarket);
    if (Bit(stream))
    {
        out.m_xInnerVolume = XInt(stream, rc::T38, &p.m_xInnerVolume);
        out.m_xCurVolume = XInt(stream, rc::T38);
        out.m_cDirection = Direction(stream);
        out.m_xCurOIChange = XInt(stream, rc::T7);
    }
    else
    {
        out.m_xInnerVolume = p.m_xInnerVolume;
        out.m_xCurVolume = p.m_xCurVolume;
        out.m_cDirection = p.m_cDirection;
        out.m_xCurOIChange = p.m_xCurOIChange;
    }
    out.m_nEarlierPrice =
        Bit(stream) ? Plus(stream, rc::T24, p.m_nEarlierPrice) : p.m_nEarlierPrice;
    return SumMatches(stream, CheckFuturesRecordSum(out)) ? 0 : -5;
}

} // namespace

int DecodeFuturesRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                        CBitStream& source)
{
    return ReadRecordThrough<ReadFuturesRecord>(source, out, pGoods, pPrev);
}
