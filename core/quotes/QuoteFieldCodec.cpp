// The decoders of dynamic quote records and slow fields (QuoteFieldCodec.h).
#include "core/quotes/QuoteFieldCodec.h"

#include "core/net/BitCodeTables.h"
#include "core/goods/Goods.h"
#include "core/quotes/QuoteFieldRules.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace quotecodec;
namespace bc = bitcode;

namespace
{

// The field readers below and the parts of a record are forced inline into the record
// decoders: each decoder reads through a CBitReader in a local variable, which stays in
// registers across the record only while no call takes its address.

// A count or position that does not fit the record is a damaged stream.
constexpr int kBadStream = CBitStream::ErrNoData;

[[gnu::always_inline]] inline DWORD Bit(CBitReader& s)
{
    return s.Read(1);
}

[[gnu::always_inline]] inline DWORD Bits(CBitReader& s, int n)
{
    return s.Read(n);
}

// A CodedValue holds either a small step or, with bEscape set, the value itself. Code that reads
// it directly must test bEscape before it adds the value to any base.
[[gnu::always_inline]] inline CodedValue Coded(CBitReader& s, const BitCodeTable& t)
{
    return ReadCoded(s, t);
}

// The base is 64 bits wide so that a caller can pass a product, such as a price times the factor,
// without overflowing on the way in.
[[gnu::always_inline]] inline INT32 Plus(CBitReader& s, const BitCodeTable& t, INT64 base)
{
    return ReadPlus(s, t, base);
}

[[gnu::always_inline]] inline INT32 Minus(CBitReader& s, const BitCodeTable& t, INT64 base)
{
    return ReadMinus(s, t, base);
}

[[gnu::always_inline]] inline XInt32 XInt(CBitReader& s, const BitCodeTable& t)
{
    return DecodeXInt(s, t);
}

// pPrev is dereferenced unchecked, so it must point at a value: the field of the previous record,
// or a local prediction that was computed just before.
[[gnu::always_inline]] inline XInt32 XInt(CBitReader& s, const BitCodeTable& t, const XInt32* pPrev)
{
    return DecodeXInt(s, t, *pPrev);
}

[[gnu::always_inline]] inline signed char Direction(CBitReader& s)
{
    // Two bits 0..3 become -1..2. The checksum later adds this field as one byte, so -1 counts
    // there as 255.
    return static_cast<signed char>(static_cast<int>(Bits(s, 2)) - 1);
}

[[gnu::always_inline]] inline int PriceFactor(CBitReader& s)
{
    // The factor is the scale of the record's prices: a record price times f is a price in the
    // goods' own units. Ten shortens the codes of goods whose prices all end in 0.
    return Bit(s) ? 10 : 1;
}

// The goods' previous close in record units.
INT32 RefClose(const CGoods& goods, int f)
{
    // The division is unsigned and drops the remainder: 12345 with factor 10 gives 1234. Decoded
    // prices are offsets from this number, so a different rounding would shift every price that is
    // read from it.
    return static_cast<INT32>(static_cast<DWORD>(goods.m_nPreClose) / static_cast<DWORD>(f));
}

int HHMMSSToSeconds(DWORD t)
{
    // Splits a decimal HHMMSS number: 93015 gives 9 * 3600 + 30 * 60 + 15 = 34215.
    return static_cast<int>(t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100);
}

// A T37 step of seconds from the previous time; an escape is the time itself.
[[gnu::always_inline]] inline DWORD StepTime(CBitReader& s, DWORD prev)
{
    const CodedValue c = Coded(s, bc::T37);
    if (c.bEscape)
        return static_cast<DWORD>(c.nValue);
    // The step is added in seconds, not to the decimal number, so that it carries over minutes and
    // hours: 95959 is 35999 seconds, one more is 36000, and the line below turns that into 100000.
    const int sec = HHMMSSToSeconds(prev) + c.nValue;
    return static_cast<DWORD>(sec / 3600 * 10000 + sec % 3600 / 60 * 100 + sec % 60);
}

// Open, high, low and last of a difference: e says which of them moved.
[[gnu::always_inline]] inline void StepPrices(CBitReader& s, const CDynamicQuote& prev,
                                              CDynamicQuote& out)
{
    // All four prices start as the previous ones, because the code e below names just those that
    // are sent.
    out.m_nOpen = prev.m_nOpen;
    out.m_nHigh = prev.m_nHigh;
    out.m_nLow = prev.m_nLow;
    out.m_nLast = prev.m_nLast;
    // 0 means nothing moved, 1 the last price, 2 last and low, 3 last and high, 4 all four; 5 to 7
    // read the same fields as 3. The tests stand in the order in which the steps lie in the
    // stream, last, low, high, open, so they can't be rearranged. Each price steps from its own
    // previous value, not from the new last price.
    const DWORD e = Bits(s, 3);
    if (e >= 1)
        out.m_nLast = Plus(s, bc::T24, prev.m_nLast);
    if (e == 2 || e == 4)
        out.m_nLow = Plus(s, bc::T24, prev.m_nLow);
    if (e >= 3)
        out.m_nHigh = Plus(s, bc::T24, prev.m_nHigh);
    if (e == 4)
        out.m_nOpen = Plus(s, bc::T24, prev.m_nOpen);
}

// The last trade of a stock or Hong Kong difference: inner volume, trade volume and direction
// when they moved, then the earlier price when it moved.
[[gnu::always_inline]] inline void StepLastTrade(CBitReader& s, const CDynamicQuote& prev,
                                                 CDynamicQuote& out)
{
    if (Bit(s))
    {
        // The inner volume accumulates and is sent as a difference, while the trade volume belongs
        // to a single trade and is sent whole, without the previous one as a base.
        out.m_xInnerVolume = XInt(s, bc::T39, &prev.m_xInnerVolume);
        out.m_xCurVolume = XInt(s, bc::T39);
        out.m_cDirection = Direction(s);
    }
    else
    {
        out.m_xInnerVolume = prev.m_xInnerVolume;
        out.m_xCurVolume = prev.m_xCurVolume;
        out.m_cDirection = prev.m_cDirection;
    }
    // This has a bit of its own, so the earlier price can move while the three fields above stay,
    // and the other way round.
    out.m_nEarlierPrice = Bit(s) ? Plus(s, bc::T24, prev.m_nEarlierPrice) : prev.m_nEarlierPrice;
}

// High, low and last of a whole record, from the open.
[[gnu::always_inline]] inline void WholePrices(CBitReader& s, CDynamicQuote& out)
{
    // Every price is based on one already known: the high lies above the open, the low below it,
    // and the last above the low. With an open of 1000 and steps of 20, 15 and 25 the result is
    // high 1020, low 985 and last 1010. The low has to be decoded before the last.
    out.m_nHigh = Plus(s, bc::T25, out.m_nOpen);
    out.m_nLow = Minus(s, bc::T25, out.m_nOpen);
    out.m_nLast = Plus(s, bc::T25, out.m_nLow);
}

[[gnu::always_inline]] inline bool SumMatches(CBitReader& s, BYTE sum)
{
    // The sum is the final byte of a record, so this must be the last read. The computed sum has
    // been cut to eight bits in the same way before the comparison.
    return static_cast<BYTE>(Bits(s, 8)) == sum;
}

} // namespace

namespace quotecodec
{

namespace
{

// The copies of GetLadder and SetLadder, by a level count L that is an int or a constant: with
// the count known the compiler makes them a few moves.
template <typename Levels>
void GetLadderBy(const CDynamicQuote& r, Levels L, int* pPrices, XInt32* pVolumes)
{
    // The record keeps the best bid at index 9 and the best ask at index 0, so a ladder runs
    // upwards in price across both arrays. With L = 5, slots 0..4 are bid entries 5..9 and slots
    // 5..9 are ask entries 0..4. Either pointer may be null to leave out that half; otherwise it
    // must have room for 2 * L entries.
    if (pPrices)
    {
        std::copy(r.m_pnBidPrice + 10 - L, r.m_pnBidPrice + 10, pPrices);
        std::copy(r.m_pnAskPrice, r.m_pnAskPrice + L, pPrices + L);
    }
    if (pVolumes)
    {
        std::copy(r.m_pxBidVolume + 10 - L, r.m_pxBidVolume + 10, pVolumes);
        std::copy(r.m_pxAskVolume, r.m_pxAskVolume + L, pVolumes + L);
    }
}

// The reverse of GetLadderBy. Levels beyond L are not touched, so a book of 5 levels written into
// a record that is not cleared would leave the outer levels of the old one in place.
template <typename Levels>
void SetLadderBy(CDynamicQuote& r, Levels L, const int* pPrices, const XInt32* pVolumes)
{
    if (pPrices)
    {
        std::copy(pPrices, pPrices + L, r.m_pnBidPrice + 10 - L);
        std::copy(pPrices + L, pPrices + 2 * L, r.m_pnAskPrice);
    }
    if (pVolumes)
    {
        std::copy(pVolumes, pVolumes + L, r.m_pxBidVolume + 10 - L);
        std::copy(pVolumes + L, pVolumes + 2 * L, r.m_pxAskVolume);
    }
}

// Calls f with the level count as a constant for the book sizes there are, else as an int.
template <typename F> void WithLevels(int nLevels, F&& f)
{
    // The case values are the level counts that GetDepthShape gives out. A different count still
    // works through the default, as long as it is between 0 and 10, the length of the record's
    // arrays.
    switch (nLevels)
    {
    case 10:
        return f(std::integral_constant<int, 10>());
    case 5:
        return f(std::integral_constant<int, 5>());
    case 1:
        return f(std::integral_constant<int, 1>());
    default:
        return f(nLevels);
    }
}

} // namespace

// Slots 0 .. L-1 are the last L bid levels, slots L .. 2L-1 the first L ask levels.
void GetLadder(const CDynamicQuote& r, int nLevels, int* pPrices, XInt32* pVolumes)
{
    WithLevels(nLevels, [&](auto L) { GetLadderBy(r, L, pPrices, pVolumes); });
}

void SetLadder(CDynamicQuote& r, int nLevels, const int* pPrices, const XInt32* pVolumes)
{
    WithLevels(nLevels, [&](auto L) { SetLadderBy(r, L, pPrices, pVolumes); });
}

// Guesses the new amount as the old amount plus the newly traded volume at the last price. From
// volume 1000 to 1200 at a last price of 150 with factor 10 it adds 200 * 150 * 10 = 300000. The
// true amount is decoded against this guess, so the formula is part of the stream format and can't
// be improved on one side alone.
XInt32 PredictAmount(XInt32 prevAmount, XInt32 prevVolume, XInt32 volume, int nLast, int f)
{
    // The arithmetic is unsigned so that an extreme input wraps around, with a defined result,
    // instead of overflowing a signed type.
    const UINT64 traded = static_cast<UINT64>(volume.GetValue() - prevVolume.GetValue());
    const UINT64 add = traded * static_cast<UINT64>(static_cast<INT64>(nLast)) *
                       static_cast<UINT64>(static_cast<INT64>(f));
    return XInt32(static_cast<INT64>(static_cast<UINT64>(prevAmount.GetValue()) + add));
}

// A whole record has no previous amount to start from, so the guess is the volume at the middle of
// the day's range. High 1021 and low 980 give 2001 / 2 = 1000 with the half dropped; at volume 300
// and factor 1 the amount is 300000.
XInt32 PredictWholeAmount(int nHigh, int nLow, int f, XInt32 volume)
{
    const UINT64 mid = (static_cast<UINT32>(nHigh) + static_cast<UINT32>(nLow)) / 2u;
    return XInt32(static_cast<INT64>(mid * static_cast<UINT64>(static_cast<INT64>(f)) *
                                     static_cast<UINT64>(volume.GetValue())));
}

// Turns a coded price of a ladder slot into a price: an escape is the price itself, the marker
// means an empty slot with price 0, and other values are distances from nBase, downwards with
// bBelow. The escape is tested first, so an escaped price that happens to equal the marker's
// number stays a price.
int LadderValue(const CodedValue& t, int nBase, bool bBelow)
{
    if (t.bEscape)
        return t.nValue;
    if (t.nValue == bc::kLadderMarker)
        return 0;
    return Wrap(bBelow ? INT64(nBase) - t.nValue : INT64(nBase) + t.nValue);
}

// Moves a ladder by one slot: one price drops out, the prices between it and the new gap slide
// over by one, and the gap gets the price coded in t. An h outside 0..5 returns false with p
// unchanged.
bool ShiftLadder(int* p, int nLevels, int h, const CodedValue& t, int nAskLevels)
{
    const int L = nLevels;
    const int N = 2 * L;
    if (h < 0 || h > 5)
        return false;
    // The dropped and the opened slot of each operation.
    int nDrop = 0;
    int nOpen = 0;
    // In terms of the book: 0 opens a new lowest bid and pushes the old best bid over to become
    // the best ask; 1 inserts a new best ask; 2 removes the best bid and adds a lowest one; 3
    // inserts a new best bid; 4 removes the best ask and adds a highest one; 5 makes the old best
    // ask the best bid and adds a highest ask.
    switch (h)
    {
    case 0:
        nDrop = N - 1, nOpen = 0;
        break;
    case 1:
        nDrop = N - 1, nOpen = L;
        break;
    case 2:
        nDrop = L - 1, nOpen = 0;
        break;
    case 3:
        nDrop = 0, nOpen = L - 1;
        break;
    case 4:
        nDrop = L, nOpen = N - 1;
        break;
    default:
        nDrop = 0, nOpen = N - 1;
        break;
    }
    // The copy runs from the dropped slot towards the opened one, so each price is read before it
    // is overwritten. When both are the same slot, as operations 2 and 4 are with one level,
    // nothing moves.
    if (nDrop > nOpen)
        for (int i = nDrop; i > nOpen; --i)
            p[i] = p[i - 1];
    else
        for (int i = nDrop; i < nOpen; ++i)
            p[i] = p[i + 1];
    // The new price is measured from a neighbour that has already been shifted, so this has to
    // follow the loops. For operation 3 with L = 5, slot 3 now holds the old best bid: at 1000
    // with a step of 2, slot 4 becomes 1002. Slot 0 has no lower neighbour and is measured down
    // from slot 1.
    p[nOpen] = nOpen == 0 ? LadderValue(t, p[1], true) : LadderValue(t, p[nOpen - 1], false);
    // Shifting can push a price into an ask slot beyond the new ask count; those slots must read
    // 0.
    for (int i = L + nAskLevels; i < N; ++i)
        p[i] = 0;
    return true;
}

namespace
{

// The walk of CarryVolumes over both books in price order, bids before asks at a price.
void MatchVolumes(int L, const int* pNew, int nBid, int nAsk, const int* pOld,
                  const XInt32* pOldVol, int nOldBid, int nOldAsk, XInt32* pOut)
{
    // The filled slots of a ladder lie together around L, from L - nBid to L + nAsk - 1, and rise
    // in price. That lets one forward pass over both ladders find the matches.
    int i = L - nBid;
    int j = L - nOldBid;
    const int iEnd = L + nAsk;
    const int jEnd = L + nOldAsk;
    while (i < iEnd && j < jEnd)
    {
        const bool bNewBid = i < L;
        const bool bOldBid = j < L;
        // A volume moves over only when price and side both agree. If 101 was an ask and is now a
        // bid, the bid is passed first, then the old ask, and the new slot keeps the 0 that
        // CarryVolumes put there: the orders waiting at that price are different ones.
        if (pNew[i] == pOld[j] && bNewBid == bOldBid)
        {
            pOut[i] = pOldVol[j];
            ++i, ++j;
        }
        else if (pNew[i] < pOld[j] || (pNew[i] == pOld[j] && bNewBid))
            ++i;
        else
            ++j;
    }
}

} // namespace

// Builds the volumes the new book would have if nothing but the latest trading had changed it.
// ReadDepth then decodes the volumes that differ against these, so the result must be reproduced
// exactly, including the slots that end as 0.
void CarryVolumes(int nLevels, const int* pNew, int nBid, int nAsk, const int* pOld,
                  const XInt32* pOldVol, int nOldBid, int nOldAsk, int nLast, INT64 nTraded,
                  XInt32* pOut)
{
    const int L = nLevels;
    // MatchVolumes writes matched slots only, so the others have to be zero before it runs.
    for (int i = 0; i < 2 * L; ++i)
        pOut[i] = XInt32();
    if (nBid == nOldBid && nAsk == nOldAsk &&
        std::equal(pNew + L - nBid, pNew + L + nAsk, pOld + L - nBid))
    {
        // The same prices on both sides (the common case: only volumes moved): every volume
        // stays in its slot, as the walk would find.
        std::copy(pOldVol + L - nBid, pOldVol + L + nAsk, pOut + L - nBid);
    }
    else
        MatchVolumes(L, pNew, nBid, nAsk, pOld, pOldVol, nOldBid, nOldAsk, pOut);
    // What was traded since the previous record is taken off the queue at the last price, if that
    // is the best bid or the best ask; the bid is tested first. With 500 waiting at the best bid
    // and 120 traded there, the guess is 380.
    if (nLast == pNew[L - 1])
        pOut[L - 1] = XInt32(pOut[L - 1].GetValue() - nTraded);
    else if (nLast == pNew[L])
        pOut[L] = XInt32(pOut[L].GetValue() - nTraded);
}

} // namespace quotecodec

// Gives the number of levels per side and the bits of a slot index. The index must reach 2 *
// levels slots: 20 slots take 5 bits, 10 take 4. ReadCounts uses one bit less for a count of
// levels, which is why a single level still has 2 bits: its count needs one.
CDepthShape GetDepthShape(int nMarket, BOOL bLevel2)
{
    if (nMarket == MARKET_IF)
        return bLevel2 ? CDepthShape{5, 4} : CDepthShape{1, 2};
    return bLevel2 ? CDepthShape{10, 5} : CDepthShape{5, 4};
}

// ---- Order book -----------------------------------------------------------------------------

namespace
{

// Reads the prices of a ladder outwards from one anchor price near the last trade. Neighbouring
// levels are usually one unit apart, so the stream marks just the gaps that are coded separately.
// Returns -1 before reading anything when the level count is not 1, 5 or 10 or a side's count is
// out of range.
[[gnu::always_inline]] inline int ReadPriceLadder(CBitReader& stream, int nLevels, int nBidLevels,
                                                  int nAskLevels, int* pLadder, int nLast)
{
    const int L = nLevels;
    if ((L != 1 && L != 5 && L != 10) || nBidLevels < 0 || nAskLevels < 0 || nBidLevels > L ||
        nAskLevels > L)
        return -1;
    const int W = L == 10 ? 5 : (L == 5 ? 4 : 2);
    int* p = pLadder;
    // g tells how the gaps are marked: 1 names a single marked gap, 2 sends a bit for each gap,
    // and with 0 or 3 no gap is marked.
    const DWORD g = Bits(stream, 2);
    const CodedValue v = Coded(stream, bc::T45);
    int h = 0;
    // The marker says that the best ask equals the last price, so the anchor is slot L and the
    // best bid is reached by the downward loop like any other bid.
    if (!v.bEscape && v.nValue == bc::kLadderMarker)
    {
        h = L;
        p[L] = nLast;
    }
    else
    {
        // Otherwise the anchor is the best bid, or the best ask when there are no bids, given as a
        // distance from the last price or, escaped, as the price itself.
        h = nBidLevels > 0 ? L - 1 : L;
        p[h] = v.bEscape ? v.nValue : Wrap(INT64(nLast) + v.nValue);
    }
    // Bit k stands for the gap between slots k and k + 1. A mask sent in full has one bit fewer
    // than there are filled slots and starts at the lowest bid, hence the shift: with L = 5, 3
    // bids and 5 asks, 7 bits are read and cover gaps 2 to 8.
    UINT64 m = 0;
    if (g == 1)
        m = UINT64(1) << Bits(stream, W);
    else if (g == 2)
        m = UINT64(Bits(stream, nBidLevels + nAskLevels - 1)) << (L - nBidLevels);
    // From the anchor down through the bids. With the anchor at 1000, a marked gap of 3 and then
    // an unmarked one give 997 and 996. Each price depends on the one just computed, so the loop
    // must run away from the anchor.
    for (int i = h - 1; i >= L - nBidLevels; --i)
    {
        if ((m >> i) & 1)
        {
            const CodedValue s = Coded(stream, bc::T46);
            p[i] = s.bEscape ? s.nValue : Wrap(INT64(p[i + 1]) - s.nValue);
        }
        else
            p[i] = Wrap(INT64(p[i + 1]) - 1);
    }
    // The same upwards through the asks; here the gap below slot i has bit i - 1.
    for (int i = h + 1; i <= L + nAskLevels - 1; ++i)
    {
        if ((m >> (i - 1)) & 1)
        {
            const CodedValue s = Coded(stream, bc::T46);
            p[i] = s.bEscape ? s.nValue : Wrap(INT64(p[i - 1]) + s.nValue);
        }
        else
            p[i] = Wrap(INT64(p[i - 1]) + 1);
    }
    return 0;
}

// Bid and ask counts sent with W - 1 bits each, or both L; a count above L is a damaged record.
[[gnu::always_inline]] inline void ReadCounts(CBitReader& s, const CDepthShape& shape, int& nBid,
                                              int& nAsk)
{
    // Without the leading bit both sides are full, the usual case, and no counts are sent.
    nBid = nAsk = shape.nLevels;
    if (Bit(s))
    {
        nBid = static_cast<int>(Bits(s, shape.nIndexBits - 1));
        nAsk = static_cast<int>(Bits(s, shape.nIndexBits - 1));
    }
    // The count field can hold more than the book has levels, up to 15 for 10 levels. Such a count
    // would lead to indexes outside the 20-slot arrays of the callers, so it ends the record here.
    if (nBid > shape.nLevels || nAsk > shape.nLevels)
        throw kBadStream;
}

// Reads a whole order book in the order counts, prices, volumes. out.m_nLast must be decoded
// already, since the ladder is anchored on it.
[[gnu::always_inline]] inline void ReadDepthFull(CBitReader& stream, BOOL bLevel2,
                                                 CDynamicQuote& out, int nMarket)
{
    const CDepthShape shape = GetDepthShape(nMarket, bLevel2);
    const int L = shape.nLevels;
    int nBid = 0;
    int nAsk = 0;
    ReadCounts(stream, shape, nBid, nAsk);
    int p[20] = {};
    if (ReadPriceLadder(stream, L, nBid, nAsk, p, out.m_nLast) < 0)
        throw kBadStream;
    SetLadder(out, L, p, nullptr);
    out.m_cBidLevels = static_cast<BYTE>(nBid);
    out.m_cAskLevels = static_cast<BYTE>(nAsk);
    const BitCodeTable& t = nMarket == MARKET_IF ? bc::T38 : bc::T39;
    // Volumes are sent for filled slots only, from the lowest bid to the highest ask. GlobalSlot
    // maps a slot of this ladder to its place in the record's ten-level book.
    for (int i = L - nBid; i < L + nAsk; ++i)
        VolumeAt(out, GlobalSlot(L, i)) = XInt(stream, t);
}

// Reads an order book as a change from that of prev: first the prices, in one of four forms, then
// the volumes on top of what CarryVolumes predicts. out must already have its last price and its
// volume, because both feed that prediction.
[[gnu::always_inline]] inline void ReadDepth(CBitReader& stream, BOOL bLevel2, CDynamicQuote& out,
                                             const CDynamicQuote& prev, int nMarket)
{
    const CDepthShape shape = GetDepthShape(nMarket, bLevel2);
    const int L = shape.nLevels;
    const int W = shape.nIndexBits;
    // The previous record may have had a deeper book than this one, for instance 10 levels against
    // 5 now, so its counts are cut to the levels in use.
    const int nOldBid = std::min<int>(prev.m_cBidLevels, L);
    const int nOldAsk = std::min<int>(prev.m_cAskLevels, L);
    int op[20] = {};
    XInt32 ov[20];
    GetLadder(prev, L, op, ov);

    // 0 repeats the whole previous book, 1 keeps the prices, 2 edits the previous ladder, and 3
    // sends a new ladder. Forms 1 to 3 all go on to the volumes below.
    const DWORD k = Bits(stream, 2);
    if (k == 0)
    {
        SetLadder(out, L, op, ov);
        out.m_cBidLevels = static_cast<BYTE>(nOldBid);
        out.m_cAskLevels = static_cast<BYTE>(nOldAsk);
        return;
    }

    int np[20] = {};
    const int* pNew = np;
    int nBid = nOldBid;
    int nAsk = nOldAsk;
    if (k == 1)
        pNew = op; // only volumes moved
    else
    {
        ReadCounts(stream, shape, nBid, nAsk);
        if (k == 3)
        {
            if (ReadPriceLadder(stream, L, nBid, nAsk, np, out.m_nLast) < 0)
                throw kBadStream;
        }
        else
        {
            // 0 to 5 are the single shifts of ShiftLadder, 8 keeps the prices and changes just the
            // counts, and 9 to 15 announce 1 to 7 separate changes.
            const int h = static_cast<int>(Bits(stream, 4));
            if (h < 8)
            {
                std::copy(op, op + 2 * L, np);
                if (h > 5)
                    throw kBadStream; // no slot is defined for these operations
                const CodedValue t = Coded(stream, bc::T44);
                ShiftLadder(np, L, h, t, nAsk);
            }
            else if (h == 8)
                std::copy(op, op + L + nAsk, np);
            else
            {
                // RebuildLadder pulls the changes one at a time through next, so each is read from
                // the stream at the moment it is needed. The return value false ends the list.
                int nLeft = h - 8;
                auto next = [&](LadderChange & c) __attribute__((always_inline))
                {
                    if (nLeft <= 0)
                        return false;
                    --nLeft;
                    c.nPos = static_cast<int>(Bits(stream, W));
                    // A 4-bit position can name slots up to 15 while a book of 5 levels has 10, so
                    // the range is checked before the position is used as an index.
                    if (c.nPos >= 2 * L)
                        throw kBadStream;
                    c.nKind = static_cast<int>(Bit(stream));
                    // Kind 1 carries no price in the stream; reading one for it would put every
                    // later field out of step.
                    c.t = c.nKind == 0 ? Coded(stream, bc::T44) : CodedValue{};
                    return true;
                };
                RebuildLadder(np, op, L + nOldAsk, L, nAsk, out.m_nLast, next);
            }
        }
    }

    // From here on nv holds the predicted volumes. A slot that the stream doesn't mention keeps
    // its prediction.
    XInt32 nv[20];
    CarryVolumes(L, pNew, nBid, nAsk, op, ov, nOldBid, nOldAsk, out.m_nLast,
                 out.m_xVolume.GetValue() - prev.m_xVolume.GetValue(), nv);
    const BitCodeTable& t = nMarket == MARKET_IF ? bc::T7 : bc::T40;
    // Two ways to name the corrected volumes: a mask with one bit per filled slot, which pays off
    // when many changed, or a list of up to three slot numbers.
    if (Bit(stream))
    {
        // Bit 0 of the sent mask is the lowest filled bid, so it is shifted to that slot: with L =
        // 10 and 8 bids the mask starts at slot 2.
        const UINT64 m = UINT64(Bits(stream, nBid + nAsk)) << (L - nBid);
        for (int i = 0; i < 2 * L; ++i)
            if ((m >> i) & 1)
                nv[i] = XInt(stream, t, &nv[i]);
    }
    else
    {
        const int n = static_cast<int>(Bits(stream, 2));
        for (int c = 0; c < n; ++c)
        {
            const int slot = static_cast<int>(Bits(stream, W));
            if (slot >= 2 * L)
                throw kBadStream;
            // The base is the current content of the slot. Should the list name a slot twice, the
            // second value builds on the first.
            nv[slot] = XInt(stream, t, &nv[slot]);
        }
    }
    SetLadder(out, L, pNew, nv);
    out.m_cBidLevels = static_cast<BYTE>(nBid);
    out.m_cAskLevels = static_cast<BYTE>(nAsk);
}

} // namespace

// ---- Call auction ---------------------------------------------------------------------------

namespace
{

// Stores a call auction in the ordinary book fields: the one auction price stands as both best bid
// and best ask, with the same volume on both sides. The second level of one side holds the
// unmatched volume. The level counts stay as they were, 0 in a cleared record, so a later
// ReadDepth against this record starts from an empty book.
[[gnu::always_inline]] inline void ReadAuctionFull(CBitReader& stream, CDynamicQuote& out)
{
    const INT32 price = Plus(stream, bc::T24, out.m_nLast);
    out.m_pnBidPrice[9] = out.m_pnAskPrice[0] = price;
    out.m_pxBidVolume[9] = XInt(stream, bc::T38);
    out.m_pxAskVolume[0] = out.m_pxBidVolume[9];
    if (Bit(stream))
        out.m_pxBidVolume[8] = XInt(stream, bc::T38);
    else
        out.m_pxAskVolume[1] = XInt(stream, bc::T38);
    out.m_cAuction = 1;
}

// The difference form of ReadAuctionFull, which leaves the same layout in out. The price steps
// from the previous best bid, where the auction price is kept.
[[gnu::always_inline]] inline void ReadAuction(CBitReader& stream, const CDynamicQuote& prev,
                                               CDynamicQuote& out)
{
    const INT32 price = Plus(stream, bc::T24, prev.m_pnBidPrice[9]);
    out.m_pnBidPrice[9] = out.m_pnAskPrice[0] = price;
    out.m_pxBidVolume[9] = XInt(stream, bc::T39, &prev.m_pxBidVolume[9]);
    out.m_pxAskVolume[0] = out.m_pxBidVolume[9];
    // The surplus can change sides between two records. Its previous amount is therefore taken
    // from whichever side had it, and serves as the base for the side named by the next bit.
    const XInt32 unmatched =
        prev.m_pxBidVolume[8].GetValue() > 0 ? prev.m_pxBidVolume[8] : prev.m_pxAskVolume[1];
    if (Bit(stream))
        out.m_pxBidVolume[8] = XInt(stream, bc::T39, &unmatched);
    else
        out.m_pxAskVolume[1] = XInt(stream, bc::T39, &unmatched);
    out.m_cAuction = 1;
}

} // namespace

// ---- Order flow -----------------------------------------------------------------------------

namespace
{

// The sums of an order-flow block's carried fields that its derived fields are made from.
struct FlowSums
{
    INT64 buyVol = 0, buyAmt = 0, sellVol = 0, sellAmt = 0; // the first block's buys: 1-3 only
    UINT64 counts = 0; // the second block's: count 1 of all classes, count 2 of classes 1-3
};

// Fills in the class-0 fields that are not sent, as what remains of the record's totals. In the
// first block buys and sells each add up to the whole volume: 1000 traded with 600 in classes 1-3
// leaves 400. In the second block both sides together make the volume: 450 bought and 300 sold in
// classes 1-3 leave 250. The record's volume, amount and trade count must be final before this
// runs.
void SetDerivedFlow(COrderFlowBlock& b, const CDynamicQuote& r, BOOL bFirst, const FlowSums& s)
{
    const INT64 vol = r.m_xVolume.GetValue();
    const INT64 amt = r.m_xAmount.GetValue();
    if (bFirst)
    {
        b.m_pxBuyVolume[0] = XInt32(vol - s.buyVol);
        b.m_pxBuyAmount[0] = XInt32(amt - s.buyAmt);
        b.m_pxSellVolume[0] = XInt32(vol - s.sellVol);
        b.m_pxSellAmount[0] = XInt32(amt - s.sellAmt);
        return;
    }
    // The counts are summed in 64 bits, so they can't wrap, and are compared before subtracting: a
    // sum at or above the trade count gives 0 rather than a huge unsigned number.
    b.m_pdwCount2[0] =
        s.counts < r.m_dwTradeCount ? static_cast<DWORD>(r.m_dwTradeCount - s.counts) : 0;
    b.m_pxSellVolume[0] = XInt32(vol - s.buyVol - s.sellVol);
    b.m_pxSellAmount[0] = XInt32(amt - s.buyAmt - s.sellAmt);
}

} // namespace

// Derives the class-0 fields of a block whose other fields are already filled. It is the
// standalone counterpart of the sums taken during decoding, so both must include exactly the same
// fields.
void CompleteOrderFlow(COrderFlowBlock& b, const CDynamicQuote& r, BOOL bFirst)
{
    FlowSums s;
    for (int i = 0; i < 4; ++i)
    {
        // In the first block the class-0 buys are results, not inputs. Adding them would subtract
        // their old content from the totals.
        if (i > 0 || !bFirst)
        {
            s.buyVol += b.m_pxBuyVolume[i].GetValue();
            s.buyAmt += b.m_pxBuyAmount[i].GetValue();
        }
        if (i > 0)
        {
            s.sellVol += b.m_pxSellVolume[i].GetValue();
            s.sellAmt += b.m_pxSellAmount[i].GetValue();
            s.counts += b.m_pdwCount2[i];
        }
        s.counts += b.m_pdwCount1[i];
    }
    SetDerivedFlow(b, r, bFirst, s);
}

namespace
{

// An order-flow block, whole (pPrev null) or as a difference from *pPrev, with its derived
// class-0 fields (as CompleteOrderFlow makes them). Every field is decoded or derived, so the
// block needs no clearing, and the sums the derived fields need are taken as the fields come.
[[gnu::always_inline]] inline void DecodeOrderFlowBlock(CBitReader& stream,
                                                        const COrderFlowBlock* pPrev,
                                                        COrderFlowBlock& out,
                                                        const CDynamicQuote& record, BOOL bFirst)
{
    // For a whole block there is no previous one, but the calls below still need something to bind
    // their argument to. They get out itself, and the three readers ignore it.
    const COrderFlowBlock& p = pPrev ? *pPrev : out; // read only with a previous block
    // These three readers choose between the whole and the difference form. Each form has its own
    // code table, so the choice decides both the base and how the bits are read.
    auto count = [&](const DWORD& previous) __attribute__((always_inline))
    {
        return static_cast<DWORD>(pPrev ? Plus(stream, bc::T43, previous)
                                        : DecodeValue(stream, bc::T42));
    };
    auto volume = [&](const XInt32& previous) __attribute__((always_inline))
    {
        return pPrev ? XInt(stream, bc::T39, &previous) : XInt(stream, bc::T38);
    };
    auto amount = [&](const XInt32& previous) __attribute__((always_inline))
    {
        return pPrev ? XInt(stream, bc::T41, &previous) : XInt(stream, bc::T26);
    };

    FlowSums sums;
    for (int i = 0; i < 4; ++i)
    {
        // The fields lie in the stream class by class in exactly this order. The conditions skip
        // the class-0 fields that SetDerivedFlow computes: the buys and sells in the first block,
        // the second count and the sells in the other.
        out.m_pdwCount1[i] = count(p.m_pdwCount1[i]);
        sums.counts += out.m_pdwCount1[i];
        if (i > 0 || bFirst)
        {
            out.m_pdwCount2[i] = count(p.m_pdwCount2[i]);
            if (i > 0)
                sums.counts += out.m_pdwCount2[i];
        }
        if (i > 0 || !bFirst)
        {
            out.m_pxBuyVolume[i] = volume(p.m_pxBuyVolume[i]);
            out.m_pxBuyAmount[i] = amount(p.m_pxBuyAmount[i]);
            sums.buyVol += out.m_pxBuyVolume[i].GetValue();
            sums.buyAmt += out.m_pxBuyAmount[i].GetValue();
        }
        if (i > 0)
        {
            out.m_pxSellVolume[i] = volume(p.m_pxSellVolume[i]);
            out.m_pxSellAmount[i] = amount(p.m_pxSellAmount[i]);
            sums.sellVol += out.m_pxSellVolume[i].GetValue();
            sums.sellAmt += out.m_pxSellAmount[i].GetValue();
        }
    }
    // Comes last because it needs the complete sums of all four classes.
    SetDerivedFlow(out, record, bFirst, sums);
}

[[gnu::always_inline]] inline void ReadOrderFlowFull(CBitReader& stream, COrderFlowBlock& out,
                                                     const CDynamicQuote& record, BOOL bFirst)
{
    DecodeOrderFlowBlock(stream, nullptr, out, record, bFirst);
}

[[gnu::always_inline]] inline void ReadOrderFlow(CBitReader& stream, const COrderFlowBlock& prev,
                                                 COrderFlowBlock& out, const CDynamicQuote& record,
                                                 BOOL bFirst)
{
    DecodeOrderFlowBlock(stream, &prev, out, record, bFirst);
}

} // namespace

// ---- The parts through a stream --------------------------------------------------------------

namespace
{

// Runs read(reader, args...) over a stream through a copy of a cursor's reader in a local
// variable, which stays in registers as read is inline, and gives it back when read is done (a
// part that throws leaves the stream where it began).
template <auto Read, typename... Args> auto ReadThrough(CBitStream& source, Args&&... args)
{
    CBitCursor cursor(source);
    CBitReader reader = cursor;
    // A void result can't be stored in a variable, so the two cases are separate. In both, the
    // position is handed back after the read and before returning.
    if constexpr (std::is_void_v<decltype(Read(reader, args...))>)
    {
        Read(reader, std::forward<Args>(args)...);
        cursor.SetReader(reader);
    }
    else
    {
        const auto result = Read(reader, std::forward<Args>(args)...);
        cursor.SetReader(reader);
        return result;
    }
}

// A record read into the cleared record out by read(reader, out, args...): its result, or -2
// when the stream ran out or held what does not fit the record.
template <auto Read, typename... Args>
int ReadRecordThrough(CBitStream& source, CDynamicQuote& out, Args&&... args)
{
    // The readers set just the fields their form carries and rely on the rest being cleared. After
    // a negative result out may hold part of a record and must not be used.
    out.Clear();
    // Damage is signalled by throwing an int, such as kBadStream, from deep inside the readers.
    // Exceptions of other types pass through.
    try
    {
        return ReadThrough<Read>(source, out, std::forward<Args>(args)...);
    }
    catch (int)
    {
        return -2;
    }
}

} // namespace

int DecodePriceLadder(int nLevels, CBitStream& source, int nBidLevels, int nAskLevels, int* pLadder,
                      int nLast)
{
    return ReadThrough<ReadPriceLadder>(source, nLevels, nBidLevels, nAskLevels, pLadder, nLast);
}

// Unlike the record decoders, this neither clears out nor catches the int thrown for a damaged
// book: the caller has to handle it and must have set out.m_nLast beforehand.
void DecodeDepthFull(BOOL bLevel2, CDynamicQuote& out, CBitStream& source, int nMarket)
{
    ReadThrough<ReadDepthFull>(source, bLevel2, out, nMarket);
}

// out needs its new last price and volume before the call, and a damaged book throws an int to the
// caller. prev is only read.
void DecodeDepth(BOOL bLevel2, CBitStream& source, CDynamicQuote& out, const CDynamicQuote& prev,
                 int nMarket)
{
    ReadThrough<ReadDepth>(source, bLevel2, out, prev, nMarket);
}

void DecodeAuctionFull(CDynamicQuote& out, CBitStream& source)
{
    ReadThrough<ReadAuctionFull>(source, out);
}

void DecodeAuction(const CDynamicQuote& prev, CDynamicQuote& out, CBitStream& source)
{
    ReadThrough<ReadAuction>(source, prev, out);
}

// The record supplies the totals for the class-0 fields, so its volume, amount and trade count
// must be decoded first.
void DecodeOrderFlowFull(CBitStream& source, COrderFlowBlock& out, const CDynamicQuote& record,
                         BOOL bFirst)
{
    ReadThrough<ReadOrderFlowFull>(source, out, record, bFirst);
}

void DecodeOrderFlow(const COrderFlowBlock& prev, CBitStream& source, COrderFlowBlock& out,
                     const CDynamicQuote& record, BOOL bFirst)
{
    ReadThrough<ReadOrderFlow>(source, prev, out, record, bFirst);
}

// ---- Byte sums ------------------------------------------------------------------------------

namespace
{

DWORD Sum(DWORD v)
{
    return ByteSum(v);
}
DWORD Sum(int v)
{
    return ByteSum(static_cast<DWORD>(v));
}
// Sums the packed 32 bits of the number, not the value they stand for.
DWORD Sum(const XInt32& x)
{
    return ByteSum(x.GetRawData());
}

// The byte sum of a run of fields that lie next to each other, from the field at offset
// nFirst to the end of the field at nLast: summed as the object's bytes, sixteen at a time (the
// checksum being a plain sum of the fields' bytes).
template <typename T> DWORD SumRun(const T& object, size_t nFirst, size_t nLast)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&object) + nFirst;
    // The last field is itself 4 bytes long, so the run ends 4 bytes after its offset.
    const size_t n = nLast + 4 - nFirst;
    size_t i = 0;
    DWORD s = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    // Taking absolute differences against zero sums eight bytes at once into each half of the
    // register, with room enough that no carry is lost. The two halves are added after the loop.
    for (; i + 16 <= n; i += 16)
        acc = _mm_add_epi64(acc,
                            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                         _mm_setzero_si128()));
    s = static_cast<DWORD>(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
#endif
    // Takes the bytes that don't fill a block of sixteen, or the whole run where SSE2 is not
    // available.
    for (; i < n; ++i)
        s += p[i];
    return s;
}

// The runs the sums take: first field, last field (its offset), and the count of 4-byte fields
// in between, which must lie without gaps.
#define PELVAR_RUN(name, type, first, last, count)                                                 \
    constexpr size_t name##First = offsetof(type, first);                                          \
    constexpr size_t name##Last = last;                                                            \
    static_assert(name##Last - name##First == 4 * ((count)-1), #name " is one run")
// A field inserted into the middle of a run fails the assertion at compile time instead of
// silently changing the checksum. Swapping fields inside a run does no harm, as the byte sum
// doesn't depend on order, but moving one out of it does.
PELVAR_RUN(kTrade, CDynamicQuote, m_dwTime, offsetof(CDynamicQuote, m_dwTradeCount), 8);
// The run is four arrays of ten 4-byte entries; 36 is the offset of the tenth entry of the last
// array. The order-flow run likewise has six arrays of four, and 12 reaches its fourth entry.
PELVAR_RUN(kDepth, CDynamicQuote, m_pnBidPrice, offsetof(CDynamicQuote, m_pxAskVolume) + 36, 40);
PELVAR_RUN(kTotals, CDynamicQuote, m_nAvgBidPrice, offsetof(CDynamicQuote, m_xCurVolume), 6);
PELVAR_RUN(kLate, CDynamicQuote, m_nEarlierPrice, offsetof(CDynamicQuote, m_nStrength), 2);
PELVAR_RUN(kFlow, COrderFlowBlock, m_pdwCount1, offsetof(COrderFlowBlock, m_pxSellAmount) + 12, 24);
#undef PELVAR_RUN
static_assert(sizeof(XInt32) == 4 && sizeof(int) == 4 && sizeof(DWORD) == 4);

DWORD TradeSum(const CDynamicQuote& r)
{
    return SumRun(r, kTradeFirst, kTradeLast);
}

DWORD DepthSum(const CDynamicQuote& r)
{
    return SumRun(r, kDepthFirst, kDepthLast);
}

// The direction is a single byte and lies outside the run of 4-byte fields, so it is added
// separately.
DWORD BookTotalsSum(const CDynamicQuote& r)
{
    return SumRun(r, kTotalsFirst, kTotalsLast) + static_cast<BYTE>(r.m_cDirection);
}

} // namespace

BYTE CheckOrderFlowSum(const COrderFlowBlock& b, BOOL bFirst)
{
    // All of the block but the class-0 fields that are derived, not sent.
    DWORD s = SumRun(b, kFlowFirst, kFlowLast);
    // Subtracting is cheaper than summing around the gaps. The arithmetic is unsigned and only the
    // low byte is kept, so an intermediate wrap doesn't change the result.
    if (bFirst)
        s -= Sum(b.m_pxBuyVolume[0]) + Sum(b.m_pxSellVolume[0]) + Sum(b.m_pxBuyAmount[0]) +
             Sum(b.m_pxSellAmount[0]);
    else
        s -= Sum(b.m_pdwCount2[0]) + Sum(b.m_pxSellVolume[0]) + Sum(b.m_pxSellAmount[0]);
    return static_cast<BYTE>(s);
}

namespace
{

// Without bWithFlow the order-flow blocks are left out: the decoders pass it for a record
// without them, whose blocks are as cleared and sum to 0.
BYTE StockRecordSum(const CDynamicQuote& r, BOOL bWithDepth, BOOL bWithFlow)
{
    // The partial sums can be wider or already cut to a byte: the final cut to eight bits gives
    // the same result either way.
    DWORD s = TradeSum(r);
    if (bWithDepth)
        s += DepthSum(r);
    s += BookTotalsSum(r) + SumRun(r, kLateFirst, kLateLast);
    if (bWithFlow)
        s += CheckOrderFlowSum(r.m_pFlow[1], FALSE) + CheckOrderFlowSum(r.m_pFlow[0], TRUE);
    return static_cast<BYTE>(s);
}

} // namespace

BYTE CheckStockRecordSum(const CDynamicQuote& r, BOOL bWithDepth)
{
    return StockRecordSum(r, bWithDepth, TRUE);
}

// Of the book, just the best ask and best bid prices enter this sum, as those are what a Hong Kong
// record outside the auction carries.
BYTE CheckHKRecordSum(const CDynamicQuote& r)
{
    const DWORD s = TradeSum(r) + Sum(r.m_pnAskPrice[0]) + Sum(r.m_pnBidPrice[9]) +
                    Sum(r.m_xInnerVolume) + Sum(r.m_xCurVolume) +
                    static_cast<BYTE>(r.m_cDirection) + Sum(r.m_nEarlierPrice) +
                    Sum(r.m_nNominalPrice);
    return static_cast<BYTE>(s);
}

// The book is summed without a flag for its presence: when the record has none, its fields are as
// cleared and add 0. The same holds for the book totals, which the futures form doesn't send.
BYTE CheckFuturesRecordSum(const CDynamicQuote& r)
{
    const DWORD s = TradeSum(r) + Sum(r.m_xOpenInterest) + DepthSum(r) + BookTotalsSum(r) +
                    Sum(r.m_xCurOIChange) + Sum(r.m_nEarlierPrice) + Sum(r.m_nStrength);
    return static_cast<BYTE>(s);
}

// ---- Stock records --------------------------------------------------------------------------

namespace
{

// A whole stock record into a cleared record.
[[gnu::always_inline]] inline int ReadWholeStockRecord(CBitReader& stream, CDynamicQuote& out,
                                                       CGoods* pGoods, BOOL bLevel2)
{
    if (!pGoods)
        return -1;
    const int f = PriceFactor(stream);
    // Eighteen bits reach 262143, enough for the largest time of day, 235959.
    out.m_dwTime = Bits(stream, 18);
    out.m_nOpen = Plus(stream, bc::T24, RefClose(*pGoods, f));
    WholePrices(stream, out);
    // The plain form sends the amount without a prediction and can't carry an order book. The
    // other form predicts the amount and has a bit that says whether a book or an auction follows.
    const BOOL bPlain = Bit(stream);
    out.m_xVolume = XInt(stream, bc::T38);
    BOOL bDepth = FALSE;
    if (bPlain)
    {
        out.m_xAmount = XInt(stream, bc::T26);
        out.m_dwTradeCount = static_cast<DWORD>(DecodeValue(stream, bc::T42));
    }
    else
    {
        // High, low and volume are all decoded by now, which this prediction depends on.
        const XInt32 pred = PredictWholeAmount(out.m_nHigh, out.m_nLow, f, out.m_xVolume);
        out.m_xAmount = XInt(stream, bc::T26, &pred);
        out.m_dwTradeCount = static_cast<DWORD>(DecodeValue(stream, bc::T42));
        bDepth = Bit(stream);
        if (bDepth)
        {
            if (Bit(stream))
                ReadAuctionFull(stream, out);
            else
                ReadDepthFull(stream, bLevel2, out, pGoods->m_cMarket);
        }
    }
    if (Bit(stream))
    {
        // The average prices are kept in the goods' own units, finer than record prices, so the
        // base is scaled up by f first. The product is formed in 64 bits.
        out.m_nAvgBidPrice = Minus(stream, bc::T24, INT64(out.m_nLow) * f);
        out.m_xTotalBidVolume = XInt(stream, bc::T38);
        out.m_nAvgAskPrice = Plus(stream, bc::T24, INT64(out.m_nHigh) * f);
        out.m_xTotalAskVolume = XInt(stream, bc::T38);
    }
    out.m_xInnerVolume = XInt(stream, bc::T38);
    out.m_xCurVolume = XInt(stream, bc::T39);
    out.m_cDirection = Direction(stream);
    out.m_nEarlierPrice = Plus(stream, bc::T24, out.m_nLast);
    out.m_nStrength = DecodeValue(stream, bc::T28);
    if (bLevel2)
    {
        // The blocks derive their class-0 fields from the volume, amount and trade count of out,
        // so they can be read only after those. Without level 2 they stay cleared.
        ReadOrderFlowFull(stream, out.m_pFlow[0], out, TRUE);
        ReadOrderFlowFull(stream, out.m_pFlow[1], out, FALSE);
    }
    if (!SumMatches(stream, StockRecordSum(out, bDepth, bLevel2)))
        return -5;
    // 0 says that a book or an auction came with the record, 1 that it didn't. ApplyDynamicRecord
    // passes this difference on.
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
[[gnu::always_inline]] inline int ReadStockRecord(CBitReader& stream, CDynamicQuote& out,
                                                  CGoods* pGoods, const CDynamicQuote* pPrev)
{
    if (!pGoods)
        return -1;
    // The goods record is seldom in the cache: its market is needed only at the order book.
    __builtin_prefetch(&pGoods->m_cMarket);
    // Every stock record opens with two bits: the first tells whether it is level 2, the second
    // whether it is a difference. A whole record continues with the same stream position in
    // ReadWholeStockRecord.
    const BOOL bLevel2 = Bit(stream);
    if (!Bit(stream))
        return ReadWholeStockRecord(stream, out, pGoods, bLevel2);
    // A difference can't be read without the record it builds on. The caller gets -1 and has to
    // wait for a whole record.
    if (!pPrev)
        return -1;
    const CDynamicQuote& p = *pPrev;
    const int f = PriceFactor(stream);
    // Time and prices come first because later parts use them: the amount prediction and the order
    // book both need the new last price.
    out.m_dwTime = StepTime(stream, p.m_dwTime);
    StepPrices(stream, p, out);
    BOOL bDepth = FALSE;
    // As in the whole record, the set bit selects the plain form, with the amount coded against
    // the previous amount and no book.
    if (Bit(stream))
    {
        if (Bit(stream))
        {
            out.m_xVolume = XInt(stream, bc::T39, &p.m_xVolume);
            out.m_xAmount = XInt(stream, bc::T26, &p.m_xAmount);
            out.m_dwTradeCount = static_cast<DWORD>(Plus(stream, bc::T43, p.m_dwTradeCount));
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
            out.m_xVolume = XInt(stream, bc::T39, &p.m_xVolume);
            // Both volumes go in, the previous and the new one, so the volume has to be decoded
            // before this line.
            const XInt32 pred =
                PredictAmount(p.m_xAmount, p.m_xVolume, out.m_xVolume, out.m_nLast, f);
            out.m_xAmount = XInt(stream, bc::T41, &pred);
            out.m_dwTradeCount = static_cast<DWORD>(Plus(stream, bc::T43, p.m_dwTradeCount));
        }
        else
        {
            out.m_xVolume = p.m_xVolume;
            out.m_xAmount = p.m_xAmount;
            out.m_dwTradeCount = p.m_dwTradeCount;
        }
        // If no book follows, the previous one is not copied: out keeps an empty book, and the
        // result 1 tells the caller so.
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
        // When they are sent, the average prices are steps from the previous record, but the two
        // total volumes are whole values. When they are not, all four are carried over.
        out.m_nAvgBidPrice = Plus(stream, bc::T24, p.m_nAvgBidPrice);
        out.m_xTotalBidVolume = XInt(stream, bc::T38);
        out.m_nAvgAskPrice = Plus(stream, bc::T24, p.m_nAvgAskPrice);
        out.m_xTotalAskVolume = XInt(stream, bc::T38);
    }
    else
    {
        out.m_nAvgBidPrice = p.m_nAvgBidPrice;
        out.m_xTotalBidVolume = p.m_xTotalBidVolume;
        out.m_nAvgAskPrice = p.m_nAvgAskPrice;
        out.m_xTotalAskVolume = p.m_xTotalAskVolume;
    }
    StepLastTrade(stream, p, out);
    out.m_nStrength = Plus(stream, bc::T29, p.m_nStrength);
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

// Returns 0 for a record with a book or auction, 1 for one without, -1 without goods or when a
// difference has no previous record, -2 for a damaged stream, and -5 when the checksum differs.
int DecodeStockRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                      CBitStream& source)
{
    return ReadRecordThrough<ReadStockRecord>(source, out, pGoods, pPrev);
}

// ---- Hong Kong records ----------------------------------------------------------------------

namespace
{

// A whole Hong Kong record into a cleared record.
[[gnu::always_inline]] inline int ReadWholeHKRecord(CBitReader& stream, CDynamicQuote& out,
                                                    CGoods* pGoods)
{
    if (!pGoods)
        return -1;
    const int f = PriceFactor(stream);
    out.m_dwTime = Bits(stream, 18);
    // The previous close serves as base for the open, the nominal price and, outside the auction,
    // both best prices, so it is computed once.
    const INT32 ref = RefClose(*pGoods, f);
    out.m_nOpen = Plus(stream, bc::T24, ref);
    WholePrices(stream, out);
    out.m_xVolume = XInt(stream, bc::T38);
    const XInt32 pred = PredictWholeAmount(out.m_nHigh, out.m_nLow, f, out.m_xVolume);
    out.m_xAmount = XInt(stream, bc::T26, &pred);
    out.m_nNominalPrice = Plus(stream, bc::T24, ref);
    // Outside the auction a Hong Kong record has no depth: just the best bid and best ask prices,
    // without volumes.
    if (Bit(stream))
        ReadAuctionFull(stream, out);
    else
    {
        out.m_pnBidPrice[9] = Plus(stream, bc::T24, ref);
        out.m_pnAskPrice[0] = Plus(stream, bc::T24, ref);
    }
    out.m_xInnerVolume = XInt(stream, bc::T38);
    out.m_xCurVolume = XInt(stream, bc::T39);
    out.m_cDirection = Direction(stream);
    out.m_nEarlierPrice = Plus(stream, bc::T24, out.m_nLast);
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
[[gnu::always_inline]] inline int ReadHKRecord(CBitReader& stream, CDynamicQuote& out,
                                               CGoods* pGoods, const CDynamicQuote* pPrev)
{
    if (!pGoods)
        return -1;
    // There is no level bit here: the first bit already tells a whole record from a difference.
    if (!Bit(stream))
        return ReadWholeHKRecord(stream, out, pGoods);
    if (!pPrev)
        return -1;
    const CDynamicQuote& p = *pPrev;
    const int f = PriceFactor(stream);
    out.m_dwTime = StepTime(stream, p.m_dwTime);
    StepPrices(stream, p, out);
    // One bit covers volume and amount together. This form carries no trade count.
    if (Bit(stream))
    {
        out.m_xVolume = XInt(stream, bc::T39, &p.m_xVolume);
        const XInt32 pred = PredictAmount(p.m_xAmount, p.m_xVolume, out.m_xVolume, out.m_nLast, f);
        out.m_xAmount = XInt(stream, bc::T41, &pred);
    }
    else
    {
        out.m_xVolume = p.m_xVolume;
        out.m_xAmount = p.m_xAmount;
    }
    out.m_nNominalPrice = Plus(stream, bc::T24, p.m_nNominalPrice);
    if (Bit(stream))
        ReadAuction(stream, p, out);
    else
    {
        // Each side steps from its own previous price, so the two can move independently.
        out.m_pnBidPrice[9] = Plus(stream, bc::T24, p.m_pnBidPrice[9]);
        out.m_pnAskPrice[0] = Plus(stream, bc::T24, p.m_pnAskPrice[0]);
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
[[gnu::always_inline]] inline int ReadWholeFuturesRecord(CBitReader& stream, CDynamicQuote& out,
                                                         CGoods* pGoods, BOOL bLevel2)
{
    if (!pGoods)
        return -1;
    const int f = PriceFactor(stream);
    out.m_dwTime = Bits(stream, 18);
    out.m_nOpen = Plus(stream, bc::T24, RefClose(*pGoods, f));
    WholePrices(stream, out);
    out.m_xVolume = XInt(stream, bc::T38);
    // Unlike in the stock form the amount has no prediction as its base, and the price factor
    // isn't needed after the open.
    out.m_xAmount = XInt(stream, bc::T26);
    out.m_xOpenInterest = XInt(stream, bc::T7);
    if (Bit(stream))
        ReadDepthFull(stream, bLevel2, out, pGoods->m_cMarket);
    out.m_xInnerVolume = XInt(stream, bc::T38);
    out.m_xCurVolume = XInt(stream, bc::T38);
    out.m_cDirection = Direction(stream);
    out.m_xCurOIChange = XInt(stream, bc::T7);
    out.m_nEarlierPrice = Plus(stream, bc::T24, out.m_nLast);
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
[[gnu::always_inline]] inline int ReadFuturesRecord(CBitReader& stream, CDynamicQuote& out,
                                                    CGoods* pGoods, const CDynamicQuote* pPrev)
{
    if (!pGoods)
        return -1;
    const BOOL bLevel2 = Bit(stream);
    // This writes to the goods in the middle of decoding, so the goods' lock should be held around
    // the call, as ApplyDynamicRecord does.
    pGoods->m_cQuoteLevel = bLevel2 ? 2 : 1;
    if (!Bit(stream))
        return ReadWholeFuturesRecord(stream, out, pGoods, bLevel2);
    if (!pPrev)
        return -1;
    const CDynamicQuote& p = *pPrev;
    // The bit must still be read: without it every following field would start one bit early.
    Bit(stream); // carried by the form, not used
    out.m_dwTime = StepTime(stream, p.m_dwTime);
    StepPrices(stream, p, out);
    // Volume, amount and open interest share one bit: either all three are sent as differences or
    // all three are carried over.
    if (Bit(stream))
    {
        out.m_xVolume = XInt(stream, bc::T38, &p.m_xVolume);
        out.m_xAmount = XInt(stream, bc::T26, &p.m_xAmount);
        out.m_xOpenInterest = XInt(stream, bc::T7, &p.m_xOpenInterest);
    }
    else
    {
        out.m_xVolume = p.m_xVolume;
        out.m_xAmount = p.m_xAmount;
        out.m_xOpenInterest = p.m_xOpenInterest;
    }
    if (Bit(stream))
        ReadDepth(stream, bLevel2, out, p, pGoods->m_cMarket);
    // StepLastTrade isn't used here because this form has other code tables and adds the change of
    // open interest.
    if (Bit(stream))
    {
        out.m_xInnerVolume = XInt(stream, bc::T38, &p.m_xInnerVolume);
        out.m_xCurVolume = XInt(stream, bc::T38);
        out.m_cDirection = Direction(stream);
        out.m_xCurOIChange = XInt(stream, bc::T7);
    }
    else
    {
        out.m_xInnerVolume = p.m_xInnerVolume;
        out.m_xCurVolume = p.m_xCurVolume;
        out.m_cDirection = p.m_cDirection;
        out.m_xCurOIChange = p.m_xCurOIChange;
    }
    out.m_nEarlierPrice =
        Bit(stream) ? Plus(stream, bc::T24, p.m_nEarlierPrice) : p.m_nEarlierPrice;
    return SumMatches(stream, CheckFuturesRecordSum(out)) ? 0 : -5;
}

} // namespace

int DecodeFuturesRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                        CBitStream& source)
{
    return ReadRecordThrough<ReadFuturesRecord>(source, out, pGoods, pPrev);
}

// ---- Applying a record to its goods ---------------------------------------------------------

int CGoods::ApplyDynamicRecord(CBitStream& stream, CDynamicQuote* pOut)
{
    // The lock is taken before decoding, not just for storing, because pPrev points straight at
    // the record held in the goods.
    CSingleLock lock(&m_lock, TRUE);
    // Until a first record has been stored there is no base, and a difference is then refused with
    // -1.
    const CDynamicQuote* pPrev = m_bDynamicHeld ? &m_dynamic : nullptr;
    CDynamicQuote record; // each decoder clears it first
    int nResult = 0;
    // The market picks the record form. Nothing in the stream names it, so a wrong choice would
    // show only as a damaged stream or a wrong checksum.
    if (IsHongKong())
        nResult = DecodeHKRecord(record, this, stream, pPrev);
    else if (m_cMarket == MARKET_IF)
        nResult = DecodeFuturesRecord(this, pPrev, record, stream);
    else
        nResult = DecodeStockRecord(this, pPrev, record, stream);
    // On failure the held record and pOut stay as they were, so the next difference still builds
    // on the last good record.
    if (nResult < 0)
        return nResult;
    // The second argument is true for result 0, a record with its book, and false for result 1.
    SetDynamicQuote(record, nResult == 0);
    m_bDynamicHeld = TRUE;
    if (pOut)
        *pOut = record;
    return nResult;
}

// ---- Slow fields ----------------------------------------------------------------------------

namespace
{

// The slow fields of one record before they are applied.
struct CSlowFields
{
    BYTE cQuoteLevel = 0;
    XInt32 xFloatShares, xTotalShares;
    DWORD dwDate = 0;
    int pnPrice[9] = {}; // record units: 10, 11, 12, limit up, limit down, 10 and 20 days back,
                         // previous settlement, settlement
    XInt32 xAvgVolume5, xVolume4, xMainNet4, xPreOpenInterest;
    WORD wIndustry = 0;
    BYTE pcDayCount[4] = {};
    int nTradingLine = 0;
};

// The three forms share most fields. Stock adds the industry, the day counts and the trading line;
// Futures replaces the share counts and net amount by settlement prices and the previous open
// interest; Value is the shortest.
enum class SlowKind
{
    Stock,
    Futures,
    Value
};

// Relies on the order of pnPrice: the first 5 entries are common to all kinds, 7 adds the closes
// of 10 and 20 days back, and 9 adds the two settlement prices.
int PriceCount(SlowKind kind)
{
    return kind == SlowKind::Stock ? 7 : (kind == SlowKind::Futures ? 9 : 5);
}

DWORD DayDate(CBitReader& stream);

// Decodes into a local CSlowFields first and copies to the goods only once the checksum agrees, so
// a damaged record changes nothing. Returns 0, -1 without goods, -2 for a damaged stream or -5 for
// a wrong sum.
int DecodeSlowFields(CGoods* pGoods, CBitStream& source, SlowKind kind)
{
    CBitCursor stream(source);
    if (!pGoods)
        return -1;
    try
    {
        CSlowFields v;
        DWORD sum = 0;
        const int f = PriceFactor(stream);
        if (kind != SlowKind::Futures)
        {
            // The checksum takes the level as 1 or 2, not the bit that was sent.
            v.cQuoteLevel = Bit(stream) ? 2 : 1;
            sum += v.cQuoteLevel;
            v.xFloatShares = XInt(stream, bc::T26);
            // The total is decoded against the float, so the float has to be read first.
            v.xTotalShares = XInt(stream, bc::T26, &v.xFloatShares);
            sum += Sum(v.xFloatShares) + Sum(v.xTotalShares);
        }
        v.dwDate = DayDate(stream);
        sum += Sum(v.dwDate);
        const INT32 ref = RefClose(*pGoods, f);
        for (int i = 0; i < PriceCount(kind); ++i)
        {
            // Every price is offset from the previous close, not from its neighbour, so one large
            // step doesn't affect the next.
            v.pnPrice[i] = Plus(stream, bc::T24, ref);
            sum += Sum(v.pnPrice[i]);
        }
        v.xAvgVolume5 = XInt(stream, bc::T38);
        v.xVolume4 = XInt(stream, bc::T26);
        sum += Sum(v.xAvgVolume5) + Sum(v.xVolume4);
        if (kind == SlowKind::Futures)
        {
            v.xPreOpenInterest = XInt(stream, bc::T7);
            sum += Sum(v.xPreOpenInterest);
        }
        else
        {
            v.xMainNet4 = XInt(stream, bc::T26);
            sum += Sum(v.xMainNet4);
        }
        if (kind == SlowKind::Stock)
        {
            v.wIndustry = static_cast<WORD>(DecodeValue(stream, bc::T47));
            sum += (v.wIndustry & 0xFF) + (v.wIndustry >> 8);
            for (BYTE& c : v.pcDayCount)
            {
                c = static_cast<BYTE>(DecodeValue(stream, bc::T48));
                sum += c;
            }
            // Sign and size are sent separately: with n = 5 a set bit gives 5 and a clear one -5.
            // The negation is done in 64 bits, where it can't overflow.
            const BOOL bPositive = Bit(stream);
            const DWORD n = static_cast<DWORD>(DecodeValue(stream, bc::T1));
            v.nTradingLine = bPositive ? Wrap(INT64(n)) : Wrap(-INT64(n));
            sum += Sum(v.nTradingLine);
        }
        if (!SumMatches(stream, static_cast<BYTE>(sum)))
            return -5;

        CGoods& g = *pGoods;
        // The lock is needed only for the copying, so that a reader holding it never sees a mix of
        // old and new fields.
        CSingleLock lock(&g.m_lock, TRUE);
        // Turns record units back into the goods' units: 1234 with factor 10 becomes 12340. The
        // checksum above was taken over the record units, so the scaling must stay after it.
        auto price = [&](int i) { return Wrap(INT64(v.pnPrice[i]) * f); };
        if (kind != SlowKind::Futures)
        {
            g.m_cQuoteLevel = v.cQuoteLevel;
            g.m_xFloatShares = v.xFloatShares;
            g.m_xTotalShares = v.xTotalShares;
        }
        g.m_dwSlowDate = v.dwDate;
        g.m_nClose2 = price(0);
        g.m_nCloseWeek = price(1);
        g.m_nClose5 = price(2);
        g.m_nLimitUp = price(3);
        g.m_nLimitDown = price(4);
        // The Value form doesn't carry these two prices, so the goods keep what they had.
        if (kind != SlowKind::Value)
        {
            g.m_nClose10 = price(5);
            g.m_nClose20 = price(6);
        }
        g.m_xAvgVolume5 = v.xAvgVolume5;
        g.m_xVolume4 = v.xVolume4;
        if (kind == SlowKind::Futures)
        {
            g.m_nPreSettle = price(7);
            g.m_nSettle = price(8);
            g.m_xPreOpenInterest = v.xPreOpenInterest;
        }
        else
            g.m_xMainNet4 = v.xMainNet4;
        if (kind == SlowKind::Stock)
        {
            g.m_nIndustry = static_cast<short>(v.wIndustry);
            // The first three of the four bytes are the day counts; the fourth is the buy streak
            // and goes to a field of its own.
            std::copy(v.pcDayCount, v.pcDayCount + 3, g.m_pcDayCount);
            g.m_cBuyStreak = v.pcDayCount[3];
            g.m_nTradingLine = v.nTradingLine;
        }
        return 0;
    }
    catch (int)
    {
        return -2;
    }
}

} // namespace

int DecodeGoodsStaticFields(CGoods* pGoods, CBitStream& stream)
{
    return DecodeSlowFields(pGoods, stream, SlowKind::Stock);
}

int DecodeFuturesStaticFields(CGoods* pGoods, CBitStream& stream)
{
    return DecodeSlowFields(pGoods, stream, SlowKind::Futures);
}

int DecodeValueStaticFields(CGoods* pGoods, CBitStream& stream)
{
    return DecodeSlowFields(pGoods, stream, SlowKind::Value);
}

// ---- Counts and dates -----------------------------------------------------------------------

DWORD ReadCount(CBitStream& stream)
{
    return static_cast<DWORD>(DecodeValue(stream, bc::T1));
}

namespace
{

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
INT64 DaysFromCivil(INT64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so that a leap day falls at the very end of a year. January
    // and February therefore belong to the year before.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The correction for negative years
    // makes the division round down rather than towards zero.
    const INT64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before the month: 0 for March,
    // 31 for April, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 moves the origin from 1 March of year
    // 0 to 1970-01-01. For that date itself the sum is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<INT64>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the result as a decimal YYYYMMDD number: day 0 gives
// 19700101.
DWORD CivilFromDays(INT64 z)
{
    z += 719468;
    const INT64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days collected so far, so that a division by 365 gives the year within
    // the era even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    INT64 y = static_cast<INT64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Turns the month counted from March back into a calendar month; January and February then
    // move to the following year in the next line.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    return static_cast<DWORD>(y * 10000 + m * 100 + d);
}

// Day numbers in the stream count from 1980-01-01, which is day 3652 of the 1970 count.
const INT64 kDay1980 = DaysFromCivil(1980, 1, 1);

DWORD DayDate(CBitReader& stream)
{
    // The number is unsigned, so the stream can't express a date before 1980. 0 is 19800101, and
    // 60 is 19800301 because 1980 has a 29 February.
    const DWORD n = static_cast<DWORD>(DecodeValue(stream, bc::T31));
    return CivilFromDays(kDay1980 + n);
}

} // namespace

DWORD ReadDayDate(CBitStream& stream)
{
    CBitCursor cursor(stream);
    return DayDate(cursor);
}

// Takes a signed number, so days before the origin work too: -1 gives 19791231.
DWORD DateOfDayNumber(INT32 nDay)
{
    return CivilFromDays(kDay1980 + nDay);
}

// The reverse of DateOfDayNumber: 19800301 gives 60. Month and day are not checked, so the
// argument has to be a real YYYYMMDD date.
int DayNumberOfDate(DWORD dwDate)
{
    return static_cast<int>(DaysFromCivil(dwDate / 10000, dwDate / 100 % 100, dwDate % 100) -
                            kDay1980);
}
