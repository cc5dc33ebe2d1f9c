#pragma once
// Rules shared by the quote-field decoders (QuoteFieldCodec.h) and the test kit's encoders:
// predictions the two sides must compute alike, and the order-book operations of the
// difference form.
#include "core/wire/BitStream.h"
#include "core/goods/DynamicQuote.h"

#include <cstdint>
#include <vector>

namespace quotecodec
{

// A value read with a table: its number and whether it was an escape.
struct CodedValue
{
    INT32 nValue = 0;
    bool bEscape = false;
};

// Reading, through a stream or a cursor: a value and whether it was an escape; a value plus (or
// from which is taken) a base, where an escape stands for itself. Inline: the record decoders read
// most of their fields through these.
template <typename Reader, typename Table> CodedValue ReadCoded(Reader& s, const Table& t);
template <typename Reader, typename Table> INT32 ReadPlus(Reader& s, const Table& t, INT64 base);
template <typename Reader, typename Table> INT32 ReadMinus(Reader& s, const Table& t, INT64 base);

// 32-bit two's-complement arithmetic, as a record field wraps.
inline INT32 Wrap(INT64 v)
{
    return static_cast<INT32>(static_cast<UINT32>(static_cast<UINT64>(v)));
}

template <typename Reader, typename Table>
PELVAR_FORCE_INLINE inline CodedValue ReadCoded(Reader& s, const Table& t)
{
    CodedValue c;
    c.nValue = DecodeValue(s, t, &c.bEscape);
    return c;
}

template <typename Reader, typename Table>
PELVAR_FORCE_INLINE inline INT32 ReadPlus(Reader& s, const Table& t, INT64 base)
{
    const CodedValue c = ReadCoded(s, t);
    return c.bEscape ? c.nValue : Wrap(base + c.nValue);
}

template <typename Reader, typename Table>
PELVAR_FORCE_INLINE inline INT32 ReadMinus(Reader& s, const Table& t, INT64 base)
{
    const CodedValue c = ReadCoded(s, t);
    return c.bEscape ? c.nValue : Wrap(base - c.nValue);
}

// A price times its factor times a volume, held at the ends of the 64-bit range: the amount a
// record predicts must not overflow on a damaged stream.
inline INT64 PriceVolume(INT64 nPrice, INT64 f, INT64 nVolume)
{
    const __int128 v = static_cast<__int128>(nPrice) * f * nVolume;
    return v > INT64_MAX ? INT64_MAX : (v < INT64_MIN ? INT64_MIN : static_cast<INT64>(v));
}

// Slot s (0 .. 2L-1) of an L-level book within the record's twenty prices and volumes.
inline int GlobalSlot(int nLevels, int s)
{
    return s + 10 - nLevels;
}
inline int& PriceAt(CDynamicQuote& r, int g)
{
    return g < 10 ? r.m_pnBidPrice[g] : r.m_pnAskPrice[g - 10];
}
inline int PriceAt(const CDynamicQuote& r, int g)
{
    return g < 10 ? r.m_pnBidPrice[g] : r.m_pnAskPrice[g - 10];
}
inline XInt32& VolumeAt(CDynamicQuote& r, int g)
{
    return g < 10 ? r.m_pxBidVolume[g] : r.m_pxAskVolume[g - 10];
}
inline XInt32 VolumeAt(const CDynamicQuote& r, int g)
{
    return g < 10 ? r.m_pxBidVolume[g] : r.m_pxAskVolume[g - 10];
}

// The 2L slots of a book, copied out of and into a record.
void GetLadder(const CDynamicQuote& r, int nLevels, int* pPrices, XInt32* pVolumes);
void SetLadder(CDynamicQuote& r, int nLevels, const int* pPrices, const XInt32* pVolumes);

// The previous amount plus the traded volume times the price, the base of a difference
// record's amount. Inline: every difference with a trade predicts its amount.
// nTraded: the new volume's value less the previous one's. PredictedAmountOfTraded: its value
// before it is packed.
inline INT64 PredictedAmountOfTraded(XInt32 prevAmount, INT64 nTraded, int nLast, int f)
{
    const UINT64 add = static_cast<UINT64>(nTraded) *
                       static_cast<UINT64>(static_cast<INT64>(nLast)) *
                       static_cast<UINT64>(static_cast<INT64>(f));
    return static_cast<INT64>(static_cast<UINT64>(prevAmount.GetValue()) + add);
}
inline XInt32 PredictAmountOfTraded(XInt32 prevAmount, INT64 nTraded, int nLast, int f)
{
    return XInt32(PredictedAmountOfTraded(prevAmount, nTraded, nLast, f));
}
inline XInt32 PredictAmount(XInt32 prevAmount, XInt32 prevVolume, XInt32 volume, int nLast, int f)
{
    return PredictAmountOfTraded(prevAmount, volume.GetValue() - prevVolume.GetValue(), nLast, f);
}
// XInt32::Pack of a value read from a record, which is never wider than 32 bits: the exponent is
// 0 or 1 (from 2^28 on; a negative mantissa reaches -2^28 at 0) and nothing needs clamping.
PELVAR_FORCE_INLINE inline DWORD PackWord32(INT32 v)
{
    const bool bNegative = v < 0;
    const UINT64 u = bNegative ? UINT64(0) - static_cast<UINT64>(static_cast<INT64>(v))
                               : static_cast<UINT64>(static_cast<INT64>(v));
    const DWORD e = u >= (UINT64(1) << 28) + (bNegative ? 1 : 0) ? 1 : 0;
    const UINT64 m = u >> (4 * e);
    const UINT64 signedM = bNegative ? UINT64(0) - m : m;
    return (e << 29) | (static_cast<DWORD>(signedM) & 0x1FFFFFFFu);
}

// (high + low) / 2 * f * volume, the base of a whole record's amount.
inline XInt32 PredictWholeAmount(int nHigh, int nLow, int f, XInt32 volume)
{
    const UINT64 mid = (static_cast<UINT32>(nHigh) + static_cast<UINT32>(nLow)) / 2u;
    return XInt32(static_cast<INT64>(mid * static_cast<UINT64>(static_cast<INT64>(f)) *
                                     static_cast<UINT64>(volume.GetValue())));
}

// Order-book operation h (0-5) of the difference form: one slot dropped, the slots between it
// and the opened slot moved one towards it, the opened slot priced from t, slots from L + na
// up cleared. FALSE for h 6 and above.
bool ShiftLadder(int* p, int nLevels, int h, const CodedValue& t, int nAskLevels);
// The price an inserted or opened slot takes from a T44 value: the marker 999999 gives 0, an
// escape stands for itself, else the base plus (or, below, minus) the value.
int LadderValue(const CodedValue& t, int nBase, bool bBelow);

// One change of operation h > 8: at position nPos, kind 1 removes old slot nPos, kind 0
// inserts t at new slot nPos.
struct LadderChange
{
    int nPos = 0;
    int nKind = 0;
    CodedValue t;
};
// Rebuilds new slots 0 .. L + na - 1 from the old ladder's slots 0 .. nOldEnd - 1 and the
// changes, taking each change when it is used; next(change) gives the next one (false: none
// left). The slots above are cleared.
// Inline, so that a decoder's reader that next() reads from stays in registers.
template <typename Next>
PELVAR_FORCE_INLINE inline void RebuildLadder(int* p, const int* pOld, int nOldEnd, int nLevels,
                                              int nAskLevels, int nLast, Next&& next)
{
    LadderChange c;
    bool bHave = next(c);
    int o = 0;
    const int nEnd = nLevels + nAskLevels;
    for (int n = 0; n < nEnd; ++n)
    {
        while (bHave && c.nKind == 1 && c.nPos == o)
        {
            ++o;
            bHave = next(c);
        }
        if (bHave && c.nKind == 0 && c.nPos == n)
        {
            p[n] = n == 0 ? LadderValue(c.t, nLast, true) : LadderValue(c.t, p[n - 1], false);
            bHave = next(c);
        }
        else
        {
            p[n] = o < nOldEnd ? pOld[o] : 0;
            ++o;
        }
    }
    for (int n = nEnd; n < 2 * nLevels; ++n)
        p[n] = 0;
}

// The volumes of a new book before the deltas: old volumes kept where a slot's price is found
// on the same side of the old book, then the volume traded since the previous record taken off
// the best bid (or else the best ask) when the last price stands there.
void CarryVolumes(int nLevels, const int* pNew, int nBid, int nAsk, const int* pOld,
                  const XInt32* pOldVol, int nOldBid, int nOldAsk, int nLast, INT64 nTraded,
                  XInt32* pOut);

// Sum of the four bytes of a 32-bit word, not wrapped (0 to 1020).
inline DWORD WordByteSum(DWORD v)
{
    return (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24);
}

} // namespace quotecodec
