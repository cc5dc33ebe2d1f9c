#pragma once
// The parts of a dynamic quote record as the record decoders read them: inline through a
// CBitReader (QuoteFieldReaders.h). For the decoders' own sources only.
#include "core/goods/QuoteBookCodec.h"
#include "core/goods/QuoteFieldReaders.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quotecodec
{

// GetDepthShape inline: every record with a book asks.
PELVAR_FORCE_INLINE inline CDepthShape DepthShapeOf(int nMarket, BOOL bLevel2)
{
    if (nMarket == MARKET_IF)
        return bLevel2 ? CDepthShape{5, 4} : CDepthShape{1, 2};
    return bLevel2 ? CDepthShape{10, 5} : CDepthShape{5, 4};
}

// ---- Order book -----------------------------------------------------------------------------

// The levels of a price ladder from its first price p[h] outwards: a level whose bit of m is
// set takes a T46 step from its neighbour, any other lies one tick from it.
PELVAR_FORCE_INLINE inline void WalkPriceLadder(CBitReader& stream, int* p, int h, UINT64 m, int L,
                                                int nBidLevels, int nAskLevels)
{
    for (int i = h - 1; i >= L - nBidLevels; --i)
    {
        if ((m >> i) & 1)
        {
            const CodedValue s = Coded(stream, rc::T46);
            p[i] = s.bEscape ? s.nValue : Wrap(INT64(p[i + 1]) - s.nValue);
        }
        else
            p[i] = Wrap(INT64(p[i + 1]) - 1);
    }
    for (int i = h + 1; i <= L + nAskLevels - 1; ++i)
    {
        if ((m >> (i - 1)) & 1)
        {
            const CodedValue s = Coded(stream, rc::T46);
            p[i] = s.bEscape ? s.nValue : Wrap(INT64(p[i - 1]) + s.nValue);
        }
        else
            p[i] = Wrap(INT64(p[i - 1]) + 1);
    }
}

// A ladder's first price: the marker puts the last price in slot L; any other value is the best
// bid's (slot L - 1, or L without bids), sent against the last price. Returns its slot.
PELVAR_FORCE_INLINE inline int ReadLadderFirstPrice(CBitReader& stream, int L, int nBidLevels,
                                                    int* p, int nLast)
{
    const CodedValue v = Coded(stream, rc::T45);
    if (!v.bEscape && v.nValue == bc::kLadderMarker)
    {
        p[L] = nLast;
        return L;
    }
    const int h = nBidLevels > 0 ? L - 1 : L;
    p[h] = v.bEscape ? v.nValue : Wrap(INT64(nLast) + v.nValue);
    return h;
}

PELVAR_FORCE_INLINE inline int ReadPriceLadder(CBitReader& stream, int nLevels, int nBidLevels,
                                               int nAskLevels, int* pLadder, int nLast)
{
    const int L = nLevels;
    if ((L != 1 && L != 5 && L != 10) || nBidLevels < 0 || nAskLevels < 0 || nBidLevels > L ||
        nAskLevels > L)
        return -1;
    const int W = L == 10 ? 5 : (L == 5 ? 4 : 2);
    int* p = pLadder;
    const DWORD g = Bits(stream, 2);
    const int h = ReadLadderFirstPrice(stream, L, nBidLevels, p, nLast);
    UINT64 m = 0;
    if (g == 1)
        m = UINT64(1) << Bits(stream, W);
    else if (g == 2)
        m = UINT64(Bits(stream, nBidLevels + nAskLevels - 1)) << (L - nBidLevels);
    WalkPriceLadder(stream, p, h, m, L, nBidLevels, nAskLevels);
    return 0;
}

// Bid and ask counts sent with W - 1 bits each, or both L; a count above L is a damaged record.
PELVAR_FORCE_INLINE inline void ReadCounts(CBitReader& s, const CDepthShape& shape, int& nBid,
                                           int& nAsk)
{
    nBid = nAsk = shape.nLevels;
    if (Bit(s))
    {
        nBid = static_cast<int>(Bits(s, shape.nIndexBits - 1));
        nAsk = static_cast<int>(Bits(s, shape.nIndexBits - 1));
    }
    if (nBid > shape.nLevels || nAsk > shape.nLevels)
        throw kBadStream;
}

// n volume changes by slot index (W bits each, of the 2L slots of a book of L levels a side),
// each read by table t into the slot's own volume.
template <typename Table>
PELVAR_FORCE_INLINE inline void ReadSlotChanges(CBitReader& stream, const Table& t, int L, int W,
                                                XInt32* nv, int n)
{
    for (int c = 0; c < n; ++c)
    {
        const int slot = static_cast<int>(Bits(stream, W));
        if (slot >= 2 * L)
            throw kBadStream;
        nv[slot] = XInt(stream, t, &nv[slot]);
    }
}

// The volumes that moved against the carried ones: a mask over the shown levels, or up to three
// slots by index; both decoders read them alike.
PELVAR_FORCE_INLINE inline void ReadVolumeChanges(CBitReader& stream, int nMarket, int L, int W,
                                                  int nBid, int nAsk, XInt32* nv)
{
    // Each table read as known here (its rules), stocks and index futures apart.
    auto changes = [&](const auto& t) PELVAR_FORCE_INLINE
    {
        if (Bit(stream))
        {
            const UINT64 m = UINT64(Bits(stream, nBid + nAsk)) << (L - nBid);
            for (int i = 0; i < 2 * L; ++i)
                if ((m >> i) & 1)
                    nv[i] = XInt(stream, t, &nv[i]);
        }
        else
        {
            ReadSlotChanges(stream, t, L, W, nv, static_cast<int>(Bits(stream, 2)));
        }
    };
    if (nMarket == MARKET_IF)
        changes(rc::T7);
    else
        changes(wc::T40);
}

// The new prices of a depth difference whose prices moved (kind 2: changes to the old ladder,
// kind 3: the ladder whole), after its level counts; both decoders read them alike.
PELVAR_FORCE_INLINE inline void ReadMovedLadder(CBitReader& stream, const CDepthShape& shape,
                                                DWORD k, const int* op, int nOldAsk, int& nBid,
                                                int& nAsk, int* np, int nLast)
{
    const int L = shape.nLevels;
    const int W = shape.nIndexBits;
    ReadCounts(stream, shape, nBid, nAsk);
    if (k == 3)
    {
        if (ReadPriceLadder(stream, L, nBid, nAsk, np, nLast) < 0)
            throw kBadStream;
    }
    else
    {
        const int h = static_cast<int>(Bits(stream, 4));
        if (h < 8)
        {
            std::copy(op, op + 2 * L, np);
            if (h > 5)
                throw kBadStream; // no slot is defined for these operations
            const CodedValue t = Coded(stream, rc::T44);
            ShiftLadder(np, L, h, t, nAsk);
        }
        else if (h == 8)
            std::copy(op, op + L + nAsk, np);
        else
        {
            int nLeft = h - 8;
            auto next = [&](LadderChange& c) PELVAR_FORCE_INLINE
            {
                if (nLeft <= 0)
                    return false;
                --nLeft;
                c.nPos = static_cast<int>(Bits(stream, W));
                if (c.nPos >= 2 * L)
                    throw kBadStream;
                c.nKind = static_cast<int>(Bit(stream));
                c.t = c.nKind == 0 ? Coded(stream, rc::T44) : CodedValue{};
                return true;
            };
            RebuildLadder(np, op, L + nOldAsk, L, nAsk, nLast, next);
        }
    }
}

PELVAR_FORCE_INLINE inline void ReadDepth(CBitReader& stream, BOOL bLevel2, CDynamicQuote& out,
                                          const CDynamicQuote& prev, int nMarket)
{
    const CDepthShape shape = DepthShapeOf(nMarket, bLevel2);
    const int L = shape.nLevels;
    const int W = shape.nIndexBits;
    const int nOldBid = std::min<int>(prev.m_cBidLevels, L);
    const int nOldAsk = std::min<int>(prev.m_cAskLevels, L);
    int op[20] = {};
    XInt32 ov[20];
    GetLadder(prev, L, op, ov);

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
        ReadMovedLadder(stream, shape, k, op, nOldAsk, nBid, nAsk, np, out.m_nLast);
    }

    XInt32 nv[20];
    CarryVolumes(L, pNew, nBid, nAsk, op, ov, nOldBid, nOldAsk, out.m_nLast,
                 out.m_xVolume.GetValue() - prev.m_xVolume.GetValue(), nv);
    ReadVolumeChanges(stream, nMarket, L, W, nBid, nAsk, nv);
    SetLadder(out, L, pNew, nv);
    out.m_cBidLevels = static_cast<BYTE>(nBid);
    out.m_cAskLevels = static_cast<BYTE>(nAsk);
}

// ---- Order book of a record decoded in place ---------------------------------------------------

// The 2L slots of a book lie together in the record: the last L bid levels, then the first L ask
// levels. Their bytes are copied as one run each way.
inline constexpr size_t kLadderPriceEnd = offsetof(CDynamicQuote, m_pnAskPrice) + 40;
inline constexpr size_t kLadderVolumeEnd = offsetof(CDynamicQuote, m_pxAskVolume) + 40;
static_assert(offsetof(CDynamicQuote, m_pnAskPrice) == offsetof(CDynamicQuote, m_pnBidPrice) + 40 &&
                  offsetof(CDynamicQuote, m_pxAskVolume) ==
                      offsetof(CDynamicQuote, m_pxBidVolume) + 40,
              "the bid and ask slots lie together");

PELVAR_FORCE_INLINE inline BYTE* LadderBytes(CDynamicQuote& r, size_t nArrayEnd, int nLevels)
{
    return reinterpret_cast<BYTE*>(&r) + nArrayEnd - 40 - 4 * nLevels;
}

// Zeroes the bytes [nFirst, nLast) of a record, sixteen at a time (see CDynamicQuote::Clear); a
// run of 16 bytes or more that is not a multiple of 16 ends with a store that overlaps the one
// before (a five-level book's 20-byte runs: two stores instead of one and four bytes).
PELVAR_FORCE_INLINE inline void ZeroRecordBytes(CDynamicQuote& r, size_t nFirst, size_t nLast)
{
    BYTE* p = reinterpret_cast<BYTE*>(&r) + nFirst;
    const size_t n = nLast - nFirst;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 16
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), zero);
    if (i == n)
        return;
    if (n >= 16)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), zero);
        return;
    }
#endif
    const UINT64 qwZero = 0;
    if (i + 8 <= n)
    {
        std::memcpy(p + i, &qwZero, 8);
        i += 8;
    }
    for (; i < n; ++i)
        p[i] = 0;
}

// The whole book (counts, prices, volumes) and the auction flag as in a cleared record.
PELVAR_FORCE_INLINE inline void ClearRecordBook(CDynamicQuote& r)
{
    ZeroRecordBytes(r, offsetof(CDynamicQuote, m_cBidLevels),
                    offsetof(CDynamicQuote, m_nAvgBidPrice));
    r.m_cAuction = 0;
}

// The slots outside a book of L levels a side, as in a cleared record.
template <typename Levels>
PELVAR_FORCE_INLINE inline void ClearOutsideLadder(CDynamicQuote& r, Levels L)
{
    if (L == 10)
        return;
    const size_t n = 4 * static_cast<size_t>(10 - L);
    ZeroRecordBytes(r, offsetof(CDynamicQuote, m_pnBidPrice),
                    offsetof(CDynamicQuote, m_pnBidPrice) + n);
    // The far ask prices and the far bid volumes lie together: one run.
    static_assert(kLadderPriceEnd == offsetof(CDynamicQuote, m_pxBidVolume));
    ZeroRecordBytes(r, kLadderPriceEnd - n, kLadderPriceEnd + n);
    ZeroRecordBytes(r, kLadderVolumeEnd - n, kLadderVolumeEnd);
}

// The traded volume off a slot's held volume. A volume of the exact range that stays in it and
// not negative (the usual book) is its own word before and after: no unpacking or packing.
PELVAR_FORCE_INLINE inline void TakeTradedVolume(XInt32& x, INT64 nTraded)
{
    const DWORD raw = x.GetRawData();
    const INT64 n = static_cast<INT64>(raw) - nTraded;
    if (raw < (DWORD(1) << 28) && static_cast<UINT64>(n) < (UINT64(1) << 28)) [[likely]]
        x.SetRawData(static_cast<DWORD>(n));
    else
        x = XIntOf(x.GetValue() - nTraded);
}

// The volumes of a book whose prices stay, in the record's own slots (CarryVolumes with the
// same prices): the slots beyond the held levels emptied, the traded volume off the slot at the
// last price. Returns the slots, for the changes read after.
template <typename Levels>
PELVAR_FORCE_INLINE inline XInt32* CarryVolumesInPlace(CDynamicQuote& rec, Levels L, int nOldBid,
                                                       int nOldAsk, INT64 nTraded)
{
    XInt32* const pv = reinterpret_cast<XInt32*>(LadderBytes(rec, kLadderVolumeEnd, L));
    const int* const pp = reinterpret_cast<const int*>(LadderBytes(rec, kLadderPriceEnd, L));
    if (nOldBid != L || nOldAsk != L)
        for (int i = 0; i < 2 * L; ++i)
            if (i < L - nOldBid || i >= L + nOldAsk)
                pv[i] = XInt32();
    if (rec.m_nLast == pp[L - 1])
        TakeTradedVolume(pv[L - 1], nTraded);
    else if (rec.m_nLast == pp[L])
        TakeTradedVolume(pv[L], nTraded);
    return pv;
}

// The kind of a ten-level stock book's change that moved only volumes (01) and the flag of their
// slots by index (0), before the count of slots (2 bits).
inline constexpr DWORD kTenLevelSlotsFlags = 0b010;
inline constexpr int kTenLevelSlotsBits = 5;

// A held volume (a book's slot, an order-flow class's side) moved by a change v (its new word
// when v is an escape), as XInt steps it.
PELVAR_FORCE_INLINE inline void StepHeldVolume(XInt32& x, INT32 v, bool bEscape)
{
    const DWORD raw = x.GetRawData();
    if (bEscape)
        x.SetRawData(static_cast<DWORD>(v));
    else if (raw < (DWORD(1) << 28))
    {
        // A volume of the exact range is its own word (the usual book): no unpacking, and a
        // step of 0 packs the word itself. A sum in the range and not negative is its own word
        // too, without packing.
        const INT64 n = static_cast<INT64>(raw) + v;
        if (static_cast<UINT64>(n) < (UINT64(1) << 28)) [[likely]]
            x.SetRawData(static_cast<DWORD>(n));
        else
            x.SetRawData(PackWord(n));
    }
    else if (v != 0 || !IsShortestWord(raw))
        x.SetRawData(PackWord(x.GetValue() + v));
}

// The n volume changes by slot index of a ten-level stock book (ReadVolumeChanges' by index).
PELVAR_FORCE_INLINE inline void ReadTenLevelSlots(CBitReader& stream, XInt32* pv, int n)
{
    for (int c = 0; c < n; ++c) // DepthShapeOf's ten-level stock book: 5-bit indexes
    {
        const int slot = static_cast<int>(Bits(stream, 5));
        if (slot >= 20)
            throw kBadStream;
        bool bEscape = false;
        const INT32 v = DecodeValue(stream, wc::T40, &bEscape);
        StepHeldVolume(pv[slot], v, bEscape);
    }
}

// ReadDepthInPlaceBy's usual change of a ten-level stock book, its flags and count n read: the
// volumes carried in place, then the n slots read.
PELVAR_FORCE_INLINE inline void ReadTenLevelSlotsInPlace(CBitReader& stream, CDynamicQuote& rec,
                                                         INT64 nTraded, int n)
{
    const std::integral_constant<int, 10> L;
    const int nOldBid = std::min<int>(rec.m_cBidLevels, L);
    const int nOldAsk = std::min<int>(rec.m_cAskLevels, L);
    rec.m_cBidLevels = static_cast<BYTE>(nOldBid);
    rec.m_cAskLevels = static_cast<BYTE>(nOldAsk);
    XInt32* const pv = CarryVolumesInPlace(rec, L, nOldBid, nOldAsk, nTraded);
    ReadTenLevelSlots(stream, pv, n);
}

// ReadDepth with the previous record in rec itself (nTraded: rec's volume, the new one already,
// less the previous one); rec is left as ReadDepth leaves a cleared record. L
// is a constant for the book sizes of stock records, so that the slots are copied without calls.
template <typename Levels>
PELVAR_FORCE_INLINE inline void ReadDepthInPlaceBy(CBitReader& stream, CDynamicQuote& rec,
                                                   INT64 nTraded, int nMarket, Levels L, int W,
                                                   const CDepthShape& shape)
{
    const int nOldBid = std::min<int>(rec.m_cBidLevels, L);
    const int nOldAsk = std::min<int>(rec.m_cAskLevels, L);
    ClearOutsideLadder(rec, L);
    rec.m_cBidLevels = static_cast<BYTE>(nOldBid);
    rec.m_cAskLevels = static_cast<BYTE>(nOldAsk);

    if constexpr (std::is_same_v<Levels, std::integral_constant<int, 10>>)
    {
        // A ten-level book (a stock's of level 2) mostly moves a few volumes by slot index: its
        // kind (01, only volumes), the index flag (0) and the count of slots from one look.
        const DWORD g = stream.Peek(kTenLevelSlotsBits);
        if ((g >> 2) == kTenLevelSlotsFlags)
        {
            stream.Skip(kTenLevelSlotsBits);
            XInt32* const pv = CarryVolumesInPlace(rec, L, nOldBid, nOldAsk, nTraded);
            ReadTenLevelSlots(stream, pv, static_cast<int>(g & 3));
            return;
        }
    }
    const DWORD k = Bits(stream, 2);
    if (k == 0)
        return; // the book as it was

    if (k == 1)
    {
        // Only volumes moved: every volume stays in its slot (CarryVolumes with the same
        // prices), the traded volume off the slot at the last price; the changes are read into
        // the record's slots, the prices stay.
        XInt32* const pv = CarryVolumesInPlace(rec, L, nOldBid, nOldAsk, nTraded);
        ReadVolumeChanges(stream, nMarket, L, W, nOldBid, nOldAsk, pv);
        return;
    }

    int op[20];
    XInt32 ov[20];
    std::memcpy(op, LadderBytes(rec, kLadderPriceEnd, L), 8 * L);
    std::memcpy(ov, LadderBytes(rec, kLadderVolumeEnd, L), 8 * L);
    int np[20] = {};
    int nBid = nOldBid;
    int nAsk = nOldAsk;
    XInt32 nv[20];
    ReadMovedLadder(stream, shape, k, op, nOldAsk, nBid, nAsk, np, rec.m_nLast);
    CarryVolumes(L, np, nBid, nAsk, op, ov, nOldBid, nOldAsk, rec.m_nLast, nTraded, nv);
    ReadVolumeChanges(stream, nMarket, L, W, nBid, nAsk, nv);
    std::memcpy(LadderBytes(rec, kLadderPriceEnd, L), np, 8 * L);
    std::memcpy(LadderBytes(rec, kLadderVolumeEnd, L), nv, 8 * L);
    rec.m_cBidLevels = static_cast<BYTE>(nBid);
    rec.m_cAskLevels = static_cast<BYTE>(nAsk);
}

PELVAR_FORCE_INLINE inline void ReadDepthInPlace(CBitReader& stream, BOOL bLevel2,
                                                 CDynamicQuote& rec, INT64 nTraded, int nMarket)
{
    const CDepthShape shape = DepthShapeOf(nMarket, bLevel2);
    if (shape.nLevels == 10)
        ReadDepthInPlaceBy(stream, rec, nTraded, nMarket, std::integral_constant<int, 10>(),
                           shape.nIndexBits, shape);
    else if (shape.nLevels == 5)
        ReadDepthInPlaceBy(stream, rec, nTraded, nMarket, std::integral_constant<int, 5>(),
                           shape.nIndexBits, shape);
    else
        ReadDepthInPlaceBy(stream, rec, nTraded, nMarket, shape.nLevels, shape.nIndexBits, shape);
}

// ---- The usual book of a five-level difference ----------------------------------------------

// A five-level difference's book mostly moves a few volumes by slot index. Its flags from the
// book's own on (a book 1, not an auction 0, only volumes moved 01, by index 0) and the count of
// moved slots after them are told from one look at their seven bits.
inline constexpr DWORD kFiveLevelSlotsFlags = 0b10010;
inline constexpr int kFiveLevelSlotsFlagBits = 5;

// ReadSlotChanges of the five-level stock book (4-bit slot indexes, T40's changes): a slot's index
// and its change are read from one look at the window (CBitReader::DecodeAfterHead), the change
// stepped as XInt steps it.
PELVAR_FORCE_INLINE inline void ReadFiveLevelSlotChanges(CBitReader& stream, XInt32* nv, int n)
{
    for (; n != 0; --n)
    {
        DWORD slot = 0;
        bool bEscape = false;
        const INT32 v = DecodeAfterHead(stream, 4, wc::T40, slot, bEscape);
        if (slot >= 10)
            throw kBadStream;
        StepHeldVolume(nv[slot], v, bEscape);
    }
}

// ReadDepthInPlaceBy of a five-level stock book (not an index future's) for those flags, read,
// with the count n of moved slots: every volume stays in its slot, the traded volume comes off
// the slot at the last price, and the n slots read take their changes.
// bHeadWithValue: each slot's index and its change read together (ReadFiveLevelSlotChanges).
template <bool bHeadWithValue = false>
PELVAR_FORCE_INLINE inline void ReadFiveLevelSlotsInPlace(CBitReader& stream, CDynamicQuote& rec,
                                                          INT64 nTraded, int n)
{
    constexpr std::integral_constant<int, 5> L;
    constexpr int W = 4; // DepthShapeOf's five-level stock book
    ClearOutsideLadder(rec, L);
    // The held book mostly has five levels a side: both counts told by one compare. Any other
    // is cut to five levels a side and the volumes past its levels emptied, as CarryVolumesInPlace
    // would empty them; the book then reads as one of five levels a side.
    static_assert(offsetof(CDynamicQuote, m_cAskLevels) ==
                  offsetof(CDynamicQuote, m_cBidLevels) + 1);
    WORD wLevels;
    std::memcpy(&wLevels, &rec.m_cBidLevels, sizeof wLevels);
    if (wLevels != (L | L << 8)) [[unlikely]]
    {
        const int nOldBid = std::min<int>(rec.m_cBidLevels, L);
        const int nOldAsk = std::min<int>(rec.m_cAskLevels, L);
        rec.m_cBidLevels = static_cast<BYTE>(nOldBid);
        rec.m_cAskLevels = static_cast<BYTE>(nOldAsk);
        XInt32* const pv = reinterpret_cast<XInt32*>(LadderBytes(rec, kLadderVolumeEnd, L));
        for (int i = 0; i < 2 * L; ++i)
            if (i < L - nOldBid || i >= L + nOldAsk)
                pv[i] = XInt32();
    }
    XInt32* const pv = CarryVolumesInPlace(rec, L, L, L, nTraded);
    if constexpr (bHeadWithValue)
        ReadFiveLevelSlotChanges(stream, pv, n);
    else
        ReadSlotChanges(stream, wc::T40, L, W, pv, n);
}

// ---- Order book of a whole record -----------------------------------------------------------

// The price ladder of a whole record, as ReadPriceLadder reads it. A whole book's levels mostly
// lie one tick apart (no step sent): its prices are then the first price's neighbours, filled by
// a straight loop without the walk's test of each level's bit.
template <typename Levels>
PELVAR_FORCE_INLINE inline int ReadWholePriceLadder(CBitReader& stream, Levels L, int nBidLevels,
                                                    int nAskLevels, int* p, int nLast)
{
    if ((L != 1 && L != 5 && L != 10) || nBidLevels < 0 || nAskLevels < 0 || nBidLevels > L ||
        nAskLevels > L)
        return -1;
    const int W = L == 10 ? 5 : (L == 5 ? 4 : 2);
    const DWORD g = Bits(stream, 2);
    const int h = ReadLadderFirstPrice(stream, L, nBidLevels, p, nLast);
    const INT64 nFirst = p[h];
    if (g == 0 || g == 3)
    {
        // No step sent: every level one tick from the next (wrapping as the walk's steps do).
#if defined(__SSE2__)
        if constexpr (std::is_same_v<Levels, std::integral_constant<int, 5>>)
            if (nBidLevels == L && nAskLevels == L)
            {
                // a full five-level book (a value push's usual one): its ten prices by three stores
                const __m128i base = _mm_set1_epi32(Wrap(nFirst - h));
                __m128i* const q = reinterpret_cast<__m128i*>(p);
                _mm_storeu_si128(q, _mm_add_epi32(base, _mm_set_epi32(3, 2, 1, 0)));
                _mm_storeu_si128(q + 1, _mm_add_epi32(base, _mm_set_epi32(7, 6, 5, 4)));
                _mm_storel_epi64(q + 2, _mm_add_epi32(base, _mm_set_epi32(0, 0, 9, 8)));
                return 0;
            }
#endif
        for (int i = L - nBidLevels; i < h; ++i)
            p[i] = Wrap(nFirst - (h - i));
        for (int i = h + 1; i < L + nAskLevels; ++i)
            p[i] = Wrap(nFirst + (i - h));
        return 0;
    }
    const UINT64 m = g == 1 ? UINT64(1) << Bits(stream, W)
                            : UINT64(Bits(stream, nBidLevels + nAskLevels - 1)) << (L - nBidLevels);
    WalkPriceLadder(stream, p, h, m, L, nBidLevels, nAskLevels);
    return 0;
}

// The book of a whole record into a cleared record: prices and volumes read into the slots of a
// book of L levels, which are copied into the record as one run each (L a constant for the two
// stock book sizes).
template <typename Levels>
PELVAR_FORCE_INLINE inline void ReadDepthFullBy(CBitReader& stream, CDynamicQuote& out, int nMarket,
                                                Levels L, const CDepthShape& shape)
{
    int nBid = 0;
    int nAsk = 0;
    ReadCounts(stream, shape, nBid, nAsk);
    int p[20] = {};
    if (ReadWholePriceLadder(stream, L, nBid, nAsk, p, out.m_nLast) < 0)
        throw kBadStream;
    XInt32 v[20];
    // Each table read as known here (its rules), stocks and index futures apart.
    auto volumes = [&](const auto& t) PELVAR_FORCE_INLINE
    {
        for (int i = L - nBid; i < L + nAsk; ++i)
            v[i] = XInt(stream, t);
    };
    if (nMarket == MARKET_IF)
        volumes(wt::T38);
    else
        volumes(wt::T39);
    std::memcpy(LadderBytes(out, kLadderPriceEnd, L), p, 8 * L);
    if (nBid == L && nAsk == L)
        std::memcpy(LadderBytes(out, kLadderVolumeEnd, L), v, 8 * L); // a full book
    else
    {
        BYTE* pv = LadderBytes(out, kLadderVolumeEnd, L);
        for (int i = L - nBid; i < L + nAsk; ++i)
            std::memcpy(pv + 4 * i, &v[i], 4);
    }
    out.m_cBidLevels = static_cast<BYTE>(nBid);
    out.m_cAskLevels = static_cast<BYTE>(nAsk);
}

PELVAR_FORCE_INLINE inline void ReadDepthFull(CBitReader& stream, BOOL bLevel2, CDynamicQuote& out,
                                              int nMarket)
{
    const CDepthShape shape = DepthShapeOf(nMarket, bLevel2);
    if (shape.nLevels == 10)
        ReadDepthFullBy(stream, out, nMarket, std::integral_constant<int, 10>(), shape);
    else if (shape.nLevels == 5)
        ReadDepthFullBy(stream, out, nMarket, std::integral_constant<int, 5>(), shape);
    else
        ReadDepthFullBy(stream, out, nMarket, shape.nLevels, shape);
}

// ---- Order book of a whole five-level record, read into its record --------------------------

// ReadDepthFull for a stock's five-level book (no level 2) into a cleared record, read straight
// into the record's ten slots: a full book (the usual one) without a first pass through local
// slots, its prices one tick apart stored four at a time, its ten volumes read without a loop.
// Other books go as ReadWholePriceLadder and ReadDepthFullBy take them; the slots they do not
// reach stay cleared.
PELVAR_FORCE_INLINE inline void ReadWholeFiveLevelDepth(CBitReader& stream, CDynamicQuote& out)
{
    constexpr std::integral_constant<int, 5> L;
    constexpr CDepthShape kShape{L, 4};
    int nBid = 0;
    int nAsk = 0;
    ReadCounts(stream, kShape, nBid, nAsk);
    int* const p = reinterpret_cast<int*>(LadderBytes(out, kLadderPriceEnd, L));
    XInt32* const v = reinterpret_cast<XInt32*>(LadderBytes(out, kLadderVolumeEnd, L));
    const bool bFull = nBid == L && nAsk == L;
    if (ReadWholePriceLadder(stream, L, nBid, nAsk, p, out.m_nLast) < 0)
        throw kBadStream;
    if (bFull)
    {
#pragma GCC unroll 10
        for (int i = 0; i < 2 * L; ++i)
            v[i] = XInt(stream, wt::T39);
    }
    else
        for (int i = L - nBid; i < L + nAsk; ++i)
            v[i] = XInt(stream, wt::T39);
    out.m_cBidLevels = static_cast<BYTE>(nBid);
    out.m_cAskLevels = static_cast<BYTE>(nAsk);
}

// ---- Call auction ---------------------------------------------------------------------------

PELVAR_FORCE_INLINE inline void ReadAuctionFull(CBitReader& stream, CDynamicQuote& out)
{
    const INT32 price = Plus(stream, rc::T24, out.m_nLast);
    out.m_pnBidPrice[9] = out.m_pnAskPrice[0] = price;
    out.m_pxBidVolume[9] = XInt(stream, rc::T38);
    out.m_pxAskVolume[0] = out.m_pxBidVolume[9];
    if (Bit(stream))
        out.m_pxBidVolume[8] = XInt(stream, rc::T38);
    else
        out.m_pxAskVolume[1] = XInt(stream, rc::T38);
    out.m_cAuction = 1;
}

PELVAR_FORCE_INLINE inline void ReadAuction(CBitReader& stream, const CDynamicQuote& prev,
                                            CDynamicQuote& out)
{
    const INT32 price = Plus(stream, rc::T24, prev.m_pnBidPrice[9]);
    out.m_pnBidPrice[9] = out.m_pnAskPrice[0] = price;
    out.m_pxBidVolume[9] = XInt(stream, rc::T39, &prev.m_pxBidVolume[9]);
    out.m_pxAskVolume[0] = out.m_pxBidVolume[9];
    const XInt32 unmatched =
        prev.m_pxBidVolume[8].GetValue() > 0 ? prev.m_pxBidVolume[8] : prev.m_pxAskVolume[1];
    if (Bit(stream))
        out.m_pxBidVolume[8] = XInt(stream, rc::T39, &unmatched);
    else
        out.m_pxAskVolume[1] = XInt(stream, rc::T39, &unmatched);
    out.m_cAuction = 1;
}

// ReadAuction with the previous record in rec itself: the book is left as in a cleared record
// but for the auction's slots.
PELVAR_FORCE_INLINE inline void ReadAuctionInPlace(CBitReader& stream, CDynamicQuote& rec)
{
    const int nPrevPrice = rec.m_pnBidPrice[9];
    const XInt32 prevMatched = rec.m_pxBidVolume[9];
    const XInt32 unmatched =
        rec.m_pxBidVolume[8].GetValue() > 0 ? rec.m_pxBidVolume[8] : rec.m_pxAskVolume[1];
    ClearRecordBook(rec);
    const INT32 price = Plus(stream, rc::T24, nPrevPrice);
    rec.m_pnBidPrice[9] = rec.m_pnAskPrice[0] = price;
    rec.m_pxBidVolume[9] = XInt(stream, rc::T39, &prevMatched);
    rec.m_pxAskVolume[0] = rec.m_pxBidVolume[9];
    if (Bit(stream))
        rec.m_pxBidVolume[8] = XInt(stream, rc::T39, &unmatched);
    else
        rec.m_pxAskVolume[1] = XInt(stream, rc::T39, &unmatched);
    rec.m_cAuction = 1;
}

// ---- Order flow -----------------------------------------------------------------------------

// The sums of an order-flow block's carried fields that its derived fields are made from.
struct FlowSums
{
    INT64 buyVol = 0, buyAmt = 0, sellVol = 0, sellAmt = 0; // the first block's buys: 1-3 only
    UINT64 counts = 0; // the second block's: count 1 of all classes, count 2 of classes 1-3
};

// XInt32::Pack for amounts (the order flow's derived ones, a five-level difference's traded
// amount and its prediction), which lie mostly between 2^28 and the largest word: a value from 0 to
// XInt32::kMax takes the smallest exponent its bit width allows, with no clamp, sign or negative
// edge to look at; any other goes through XInt32::Pack.
PELVAR_FORCE_INLINE inline DWORD PackFlowAmount(INT64 v)
{
    if (__builtin_expect(static_cast<UINT64>(v) > static_cast<UINT64>(XInt32::kMax), 0))
        return XInt32::Pack(v);
    // Bit 27 set, the width is at least 28: exponent 0 for the exact range with no clamp. The
    // shift is 4e, and e << 29 is that shift << 27.
    const int nWidth = 64 - __builtin_clzll(static_cast<UINT64>(v) | (UINT64(1) << 27));
    const unsigned nShift = static_cast<unsigned>(nWidth - 25) & ~3u;
    return (nShift << 27) | static_cast<DWORD>(static_cast<UINT64>(v) >> nShift);
}

// XInt(s, t, &prev) for a moved amount of the order flow, packed as the derived amounts are:
// its values lie mostly between 2^28 and the largest word too.
template <typename Table>
PELVAR_FORCE_INLINE inline XInt32 FlowAmountXInt(CBitReader& s, const Table& t, const XInt32& prev)
{
    bool bEscape = false;
    const INT32 v = DecodeValue(s, t, &bEscape);
    return StepWord<PackFlowAmount>(prev, v, bEscape);
}

PELVAR_FORCE_INLINE inline void SetDerivedFlow(COrderFlowBlock& b, const CDynamicQuote& r,
                                               BOOL bFirst, const FlowSums& s)
{
    const INT64 vol = r.m_xVolume.GetValue();
    const INT64 amt = r.m_xAmount.GetValue();
    if (bFirst)
    {
        b.m_pxBuyVolume[0] = XIntOf(vol - s.buyVol);
        b.m_pxBuyAmount[0].SetRawData(PackFlowAmount(amt - s.buyAmt));
        b.m_pxSellVolume[0] = XIntOf(vol - s.sellVol);
        b.m_pxSellAmount[0].SetRawData(PackFlowAmount(amt - s.sellAmt));
        return;
    }
    b.m_pdwCount2[0] =
        s.counts < r.m_dwTradeCount ? static_cast<DWORD>(r.m_dwTradeCount - s.counts) : 0;
    b.m_pxSellVolume[0] = XIntOf(vol - s.buyVol - s.sellVol);
    b.m_pxSellAmount[0].SetRawData(PackFlowAmount(amt - s.buyAmt - s.sellAmt));
}

// The words of a block's volumes and amounts not in their shortest form (IsShortestWord), one
// bit each, for all sixteen at once and without a jump: bit i the buy volume of class i, 4 + i
// the sell volume, 8 + i the buy amount, 12 + i the sell amount (the arrays' order in the
// block). A class, or a side of one, is kept by one test of its bits; an amount's exponent is 0
// or not about as often from goods to goods, so a jump per word would be mispredicted often.
PELVAR_FORCE_INLINE inline unsigned LongFlowWords(const COrderFlowBlock& b)
{
    static_assert(
        offsetof(COrderFlowBlock, m_pxSellVolume) ==
            offsetof(COrderFlowBlock, m_pxBuyVolume) + 16 &&
        offsetof(COrderFlowBlock, m_pxBuyAmount) == offsetof(COrderFlowBlock, m_pxBuyVolume) + 32 &&
        offsetof(COrderFlowBlock, m_pxSellAmount) == offsetof(COrderFlowBlock, m_pxBuyVolume) + 48);
#if defined(__SSE2__)
    // The rule needs a word's top byte only: its exponent (bits 5-7 of it) and, as adding 2^24
    // to the word carries from bit 24 up only, bits 25-28 of the word plus 2^24 (bits 1-4 of the
    // top byte plus 1). The sixteen top bytes are tested at once in byte lanes, in the arrays'
    // order.
    const __m128i* const w = reinterpret_cast<const __m128i*>(b.m_pxBuyVolume);
    auto topBytes = [&](int nArray) PELVAR_FORCE_INLINE
    {
        return _mm_packs_epi32(_mm_srli_epi32(_mm_loadu_si128(w + nArray), 24),
                               _mm_srli_epi32(_mm_loadu_si128(w + nArray + 1), 24));
    };
    const __m128i top = _mm_packus_epi16(topBytes(0), topBytes(2));
    const __m128i zero = _mm_setzero_si128();
    const __m128i exact = _mm_cmpeq_epi8(_mm_and_si128(top, _mm_set1_epi8(char(0xE0))), zero);
    const __m128i narrow = _mm_cmpeq_epi8(
        _mm_and_si128(_mm_add_epi8(top, _mm_set1_epi8(1)), _mm_set1_epi8(0x1E)), zero);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(exact, narrow)));
#else
    const XInt32* w = b.m_pxBuyVolume;
    unsigned m = 0;
    for (int i = 0; i < 16; ++i)
        m |= static_cast<unsigned>(!IsShortestWord(w[i].GetRawData())) << i;
    return m;
#endif
}

// The bits of LongFlowWords for a side of class i: its volume and its amount.
constexpr unsigned FlowSideWords(int i, bool bBuy)
{
    return bBuy ? (1u << i) | (1u << (8 + i)) : (1u << (4 + i)) | (1u << (12 + i));
}

// A word's value times 8: its mantissa's 29 bits at the top of 32 (8 m, a 32-bit number) scaled
// by 16^e, one shift fewer than the value itself; the sums of an order-flow block are summed so
// (at most seven values, each below 2^59 in size) and divided by 8 once.
PELVAR_FORCE_INLINE inline INT64 EightTimes(XInt32 x)
{
    const DWORD raw = x.GetRawData();
    return static_cast<INT64>(static_cast<UINT64>(static_cast<INT64>(static_cast<INT32>(raw << 3)))
                              << (4 * (raw >> 29)));
}

// The sum of the values of the words of a block's array (its four classes) that nClasses
// names. Volumes are mostly within the exact range: when every word is, the four are summed
// as 32-bit mantissas at once (at most four of 29 bits, which cannot overflow 32 bits).
template <unsigned nClasses> PELVAR_FORCE_INLINE inline INT64 SumOfWords(const XInt32 (&words)[4])
{
#if defined(__SSE2__)
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
    if constexpr (nClasses != 0b1111)
        x = _mm_and_si128(x,
                          _mm_set_epi32((nClasses >> 3) & 1 ? -1 : 0, (nClasses >> 2) & 1 ? -1 : 0,
                                        (nClasses >> 1) & 1 ? -1 : 0, nClasses & 1 ? -1 : 0));
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(x, 29), zero)) == 0xFFFF)
    {
        __m128i m = _mm_srai_epi32(_mm_slli_epi32(x, 3), 3);
        m = _mm_add_epi32(m, _mm_shuffle_epi32(m, 0x4E));
        m = _mm_add_epi32(m, _mm_shuffle_epi32(m, 0xB1));
        return _mm_cvtsi128_si32(m);
    }
#endif
    INT64 sum = 0;
    for (int i = 0; i < 4; ++i)
        if ((nClasses >> i) & 1)
            sum += EightTimes(words[i]);
    return sum >> 3;
}

// The sums SetDerivedFlow takes, from a block whose carried fields are all read: the first
// block's buys and sells of classes 1-3 apart; the second block's buys of classes 0-3 and sells
// of classes 1-3 together (in buyVol and buyAmt; sellVol and sellAmt 0) and its counts. Worked
// out after the classes rather than as they come, so that reading them holds no sums.
template <bool bFirst> [[gnu::noinline]] inline FlowSums FlowSumsOneByOne(const COrderFlowBlock& b)
{
    FlowSums s;
    for (int i = bFirst ? 1 : 0; i < 4; ++i)
    {
        s.buyVol += b.m_pxBuyVolume[i].GetValue();
        s.buyAmt += b.m_pxBuyAmount[i].GetValue();
    }
    for (int i = 1; i < 4; ++i)
    {
        (bFirst ? s.sellVol : s.buyVol) += b.m_pxSellVolume[i].GetValue();
        (bFirst ? s.sellAmt : s.buyAmt) += b.m_pxSellAmount[i].GetValue();
        s.counts += b.m_pdwCount2[i];
    }
    for (int i = 0; i < 4; ++i)
        s.counts += b.m_pdwCount1[i];
    return s;
}

template <bool bFirst> PELVAR_FORCE_INLINE inline FlowSums FlowBlockSums(const COrderFlowBlock& b)
{
#if defined(__SSE2__)
    // A word's value is its mantissa times 16^e: four words at once, the mantissas as unsigned
    // 32-bit lanes (none negative, checked once a block) times 16^e made as a float's exponent
    // (4e + 127) and converted, by 32x32-bit products into 64-bit lanes. No jump on whether the
    // words are exact: an amount is or is not about as often from goods to goods.
    __m128i mantissas = _mm_setzero_si128();
    auto pairs = [&](const XInt32(&words)[4], bool bWithClass0) PELVAR_FORCE_INLINE
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
        const __m128i m =
            _mm_and_si128(x, bWithClass0 ? _mm_set1_epi32(0x1FFFFFFF)
                                         : _mm_set_epi32(0x1FFFFFFF, 0x1FFFFFFF, 0x1FFFFFFF, 0));
        mantissas = _mm_or_si128(mantissas, m);
        const __m128i scale = _mm_cvttps_epi32(_mm_castsi128_ps(
            _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(x, 4), _mm_set1_epi32(0x0E000000)),
                          _mm_set1_epi32(0x3F800000))));
        return _mm_add_epi64(
            _mm_mul_epu32(m, scale),
            _mm_mul_epu32(_mm_shuffle_epi32(m, 0x31), _mm_shuffle_epi32(scale, 0x31)));
    };
    const __m128i buyVol = pairs(b.m_pxBuyVolume, !bFirst);
    const __m128i sellVol = pairs(b.m_pxSellVolume, false);
    const __m128i buyAmt = pairs(b.m_pxBuyAmount, !bFirst);
    const __m128i sellAmt = pairs(b.m_pxSellAmount, false);
    if (__builtin_expect(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(mantissas, 3))) != 0, 0))
        return FlowSumsOneByOne<bFirst>(b);
    FlowSums s;
    auto both = [](__m128i p, __m128i q) PELVAR_FORCE_INLINE
    { return _mm_add_epi64(_mm_unpacklo_epi64(p, q), _mm_unpackhi_epi64(p, q)); };
    if constexpr (bFirst)
    {
        const __m128i v = both(buyVol, sellVol);
        const __m128i a = both(buyAmt, sellAmt);
        s.buyVol = _mm_cvtsi128_si64(v);
        s.sellVol = _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v));
        s.buyAmt = _mm_cvtsi128_si64(a);
        s.sellAmt = _mm_cvtsi128_si64(_mm_unpackhi_epi64(a, a));
    }
    else
    {
        const __m128i va = both(_mm_add_epi64(buyVol, sellVol), _mm_add_epi64(buyAmt, sellAmt));
        s.buyVol = _mm_cvtsi128_si64(va);
        s.buyAmt = _mm_cvtsi128_si64(_mm_unpackhi_epi64(va, va));
        // The counts as 64-bit lanes: count 1 of every class, count 2 of classes 1-3.
        const __m128i zero = _mm_setzero_si128();
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_pdwCount1));
        const __m128i c2 =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_pdwCount2)),
                          _mm_set_epi32(-1, -1, -1, 0));
        const __m128i c = _mm_add_epi64(
            _mm_add_epi64(_mm_unpacklo_epi32(c1, zero), _mm_unpackhi_epi32(c1, zero)),
            _mm_add_epi64(_mm_unpacklo_epi32(c2, zero), _mm_unpackhi_epi32(c2, zero)));
        s.counts =
            static_cast<UINT64>(_mm_cvtsi128_si64(_mm_add_epi64(c, _mm_unpackhi_epi64(c, c))));
    }
    return s;
#else
    return FlowSumsOneByOne<bFirst>(b);
#endif
}

// The shortest code of a step of 0 in each of the order flow's difference tables, and runs of
// them: a field that did not move. T43 "00"; T39 "10" with four data bits 0 (0 x 100); T41 "00"
// with four data bits 0.
struct ZeroSteps
{
    DWORD dwBits = 0;
    int nBits = 0;
};
inline constexpr ZeroSteps kZeroCountStep{0b00, 2};
inline constexpr ZeroSteps kZeroVolumeStep{0b100000, 6};
inline constexpr ZeroSteps kZeroAmountStep{0b000000, 6};
constexpr ZeroSteps operator+(ZeroSteps a, ZeroSteps b)
{
    return {(a.dwBits << b.nBits) | b.dwBits, a.nBits + b.nBits};
}

// The fields a class of an order-flow block carries: count 1 always; count 2 but for the
// second block's class 0; buys but for the first block's class 0; sells but for class 0.
struct FlowClassFields
{
    bool bCount2, bBuy, bSell;
};
constexpr FlowClassFields FlowClassOf(int i, bool bFirst)
{
    return {i > 0 || bFirst, i > 0 || !bFirst, i > 0};
}

// The codes of a class of a difference whose every field stayed.
constexpr ZeroSteps SteadyFlowClass(int i, bool bFirst)
{
    const FlowClassFields c = FlowClassOf(i, bFirst);
    ZeroSteps z = kZeroCountStep;
    if (c.bCount2)
        z = z + kZeroCountStep;
    if (c.bBuy)
        z = z + kZeroVolumeStep + kZeroAmountStep;
    if (c.bSell)
        z = z + kZeroVolumeStep + kZeroAmountStep;
    return z;
}
static_assert(SteadyFlowClass(1, true).nBits == 28 && SteadyFlowClass(0, true).nBits == 4 &&
                  SteadyFlowClass(0, false).nBits == 14,
              "a class's codes are read in one comparison");

// A block's four classes read in turn (each class a constant to its reader), then its derived
// class-0 fields from the sums of its words.
template <bool bFirst, typename OneClass>
PELVAR_FORCE_INLINE inline void ReadFlowClasses(OneClass& oneClass, COrderFlowBlock& out,
                                                const CDynamicQuote& record)
{
    oneClass(std::integral_constant<int, 0>());
    oneClass(std::integral_constant<int, 1>());
    oneClass(std::integral_constant<int, 2>());
    oneClass(std::integral_constant<int, 3>());
    SetDerivedFlow(out, record, bFirst, FlowBlockSums<bFirst>(out));
}

// An order-flow block, whole (pPrev null) or as a difference from *pPrev, with its derived
// class-0 fields (as CompleteOrderFlow makes them). Every field is decoded or derived, so the
// block needs no clearing.
// The block (first or second) is a constant, so that each class's fields are known when compiled.
template <bool bFirst>
PELVAR_FORCE_INLINE inline void
DecodeOrderFlowBlock(CBitReader& stream, const COrderFlowBlock* pPrev, COrderFlowBlock& out,
                     const CDynamicQuote& record)
{
    const COrderFlowBlock& p = pPrev ? *pPrev : out; // read only with a previous block
    auto count = [&](const DWORD& previous) PELVAR_FORCE_INLINE
    {
        return static_cast<DWORD>(pPrev ? Plus(stream, rc::T43, previous)
                                        : DecodeValue(stream, rc::T42));
    };
    auto volume = [&](const XInt32& previous) PELVAR_FORCE_INLINE
    {
        if (!pPrev)
            return XInt(stream, rc::T38);
        // As a held volume of the book: mostly of the exact range, stepped without unpacking.
        bool bEscape = false;
        const INT32 v = DecodeValue(stream, wc::T39Flow, &bEscape);
        XInt32 x = previous;
        StepHeldVolume(x, v, bEscape);
        return x;
    };
    auto amount = [&](const XInt32& previous) PELVAR_FORCE_INLINE
    { return pPrev ? FlowAmountXInt(stream, wc::T41Flow, previous) : XInt(stream, rc::T26); };
    // Most classes of a difference did not move: their steps of 0 are told by one comparison of
    // the codes, when the words they keep are in their shortest form (a step of 0 repacks any
    // other word, see XInt; the slow path does). Nothing is packed here: packing inline in
    // every class costs the reader its registers.
    const unsigned nLong = pPrev ? LongFlowWords(p) : 0;
    auto steady = [&](auto nClass) PELVAR_FORCE_INLINE
    {
        constexpr int i = nClass;
        constexpr FlowClassFields c = FlowClassOf(i, bFirst);
        if (nLong &
            ((c.bBuy ? FlowSideWords(i, true) : 0) | (c.bSell ? FlowSideWords(i, false) : 0)))
            return false;
        constexpr ZeroSteps z = SteadyFlowClass(i, bFirst);
        if (!stream.SkipIfNext(z.dwBits, z.nBits))
            return false;
        out.m_pdwCount1[i] = p.m_pdwCount1[i];
        if (c.bCount2)
            out.m_pdwCount2[i] = p.m_pdwCount2[i];
        if (c.bBuy)
        {
            out.m_pxBuyVolume[i] = p.m_pxBuyVolume[i];
            out.m_pxBuyAmount[i] = p.m_pxBuyAmount[i];
        }
        if (c.bSell)
        {
            out.m_pxSellVolume[i] = p.m_pxSellVolume[i];
            out.m_pxSellAmount[i] = p.m_pxSellAmount[i];
        }
        return true;
    };

    // A class that moved mostly moves one side: the other side's volume and amount are told
    // by one comparison as well (their words in their shortest form, as above).
    auto steadyPair = [&](unsigned nSide, const XInt32& prevVolume, const XInt32& prevAmount,
                          XInt32& volumeOut, XInt32& amountOut) PELVAR_FORCE_INLINE
    {
        constexpr ZeroSteps z = kZeroVolumeStep + kZeroAmountStep;
        if (!pPrev || (nLong & nSide) || !stream.SkipIfNext(z.dwBits, z.nBits))
            return false;
        volumeOut = prevVolume;
        amountOut = prevAmount;
        return true;
    };

    // Class by class with the class a constant, so that no class's own code asks which fields
    // it carries.
    auto oneClass = [&](auto nClass) PELVAR_FORCE_INLINE
    {
        constexpr int i = nClass;
        constexpr FlowClassFields c = FlowClassOf(i, bFirst);
        if (!pPrev || !steady(nClass))
        {
            out.m_pdwCount1[i] = count(p.m_pdwCount1[i]);
            if (c.bCount2)
                out.m_pdwCount2[i] = count(p.m_pdwCount2[i]);
            if (c.bBuy &&
                !steadyPair(FlowSideWords(i, true), p.m_pxBuyVolume[i], p.m_pxBuyAmount[i],
                            out.m_pxBuyVolume[i], out.m_pxBuyAmount[i]))
            {
                out.m_pxBuyVolume[i] = volume(p.m_pxBuyVolume[i]);
                out.m_pxBuyAmount[i] = amount(p.m_pxBuyAmount[i]);
            }
            if (c.bSell &&
                !steadyPair(FlowSideWords(i, false), p.m_pxSellVolume[i], p.m_pxSellAmount[i],
                            out.m_pxSellVolume[i], out.m_pxSellAmount[i]))
            {
                out.m_pxSellVolume[i] = volume(p.m_pxSellVolume[i]);
                out.m_pxSellAmount[i] = amount(p.m_pxSellAmount[i]);
            }
        }
    };
    ReadFlowClasses<bFirst>(oneClass, out, record);
}

// An order-flow block of a whole record, with its derived class-0 fields (as
// CompleteOrderFlow makes them): every field read through its table's classes, the amounts'
// sums taken as the fields come (every word is just stored: loaded again four at a time, they
// wait for the stores; measured slower).
template <bool bFirst>
PELVAR_FORCE_INLINE inline void ReadWholeFlowBlock(CBitReader& stream, COrderFlowBlock& out,
                                                   const CDynamicQuote& record)
{
    FlowSums sums;
    auto oneClass = [&](auto nClass) PELVAR_FORCE_INLINE
    {
        constexpr int i = nClass;
        constexpr FlowClassFields c = FlowClassOf(i, bFirst);
        out.m_pdwCount1[i] = static_cast<DWORD>(DecodeValue(stream, wt::T42));
        sums.counts += out.m_pdwCount1[i];
        if constexpr (c.bCount2)
        {
            out.m_pdwCount2[i] = static_cast<DWORD>(DecodeValue(stream, wt::T42));
            if constexpr (i > 0)
                sums.counts += out.m_pdwCount2[i];
        }
        if constexpr (c.bBuy)
        {
            out.m_pxBuyVolume[i] = XInt(stream, wt::T38);
            out.m_pxBuyAmount[i] = XInt(stream, wt::T26);
            sums.buyAmt += EightTimes(out.m_pxBuyAmount[i]);
        }
        if constexpr (c.bSell)
        {
            out.m_pxSellVolume[i] = XInt(stream, wt::T38);
            out.m_pxSellAmount[i] = XInt(stream, wt::T26);
            sums.sellAmt += EightTimes(out.m_pxSellAmount[i]);
        }
    };
    oneClass(std::integral_constant<int, 0>());
    oneClass(std::integral_constant<int, 1>());
    oneClass(std::integral_constant<int, 2>());
    oneClass(std::integral_constant<int, 3>());
    sums.buyVol =
        bFirst ? SumOfWords<0b1110>(out.m_pxBuyVolume) : SumOfWords<0b1111>(out.m_pxBuyVolume);
    sums.sellVol = SumOfWords<0b1110>(out.m_pxSellVolume);
    sums.buyAmt >>= 3;
    sums.sellAmt >>= 3;
    SetDerivedFlow(out, record, bFirst, sums);
}

PELVAR_FORCE_INLINE inline void ReadOrderFlowFull(CBitReader& stream, COrderFlowBlock& out,
                                                  const CDynamicQuote& record, BOOL bFirst)
{
    if (bFirst)
        ReadWholeFlowBlock<true>(stream, out, record);
    else
        ReadWholeFlowBlock<false>(stream, out, record);
}

PELVAR_FORCE_INLINE inline void ReadOrderFlow(CBitReader& stream, const COrderFlowBlock& prev,
                                              COrderFlowBlock& out, const CDynamicQuote& record,
                                              BOOL bFirst)
{
    if (bFirst)
        DecodeOrderFlowBlock<true>(stream, &prev, out, record);
    else
        DecodeOrderFlowBlock<false>(stream, &prev, out, record);
}

} // namespace quotecodec
