// The encoders of dynamic quote records and slow fields (QuoteFieldEncoder.h): each mirrors its
// decoder step by step, so what it writes decodes back to the record it was given.
#include "testkit/codec/QuoteFieldEncoder.h"

#include "core/goods/Goods.h"
#include "core/wire/BitCodeTables.h"
#include "core/goods/QuoteFieldRules.h"
#include "testkit/codec/BitWriter.h"

#include <algorithm>
#include <vector>

using namespace quotecodec;
namespace bc = bitcode;

namespace quotecodec
{

// Writes quote records and slow fields as bit codes. Small helpers try a short code for a value's
// distance from a base and fall back to an escape holding the value itself. A record goes whole
// or, given a previous one, as differences, with flag bits that let unchanged groups be left out.
// The order of writing is part of the format: amounts and book volumes are predicted from fields
// sent earlier in the same record, and an 8-bit check sum comes last. A failure is passed up at
// once and leaves the bits written so far in the writer.
constexpr INT64 kInt32Min = -(INT64(1) << 31);
constexpr INT64 kInt32Max = (INT64(1) << 31) - 1;

bool Fits32(INT64 v)
{
    return v >= kInt32Min && v <= kInt32Max;
}

// The escape of a table carrying v as its raw bits.
bool PutEscape(CBitWriter& w, const BitCodeTable& t, INT64 v)
{
    // The first escape entry of the table decides; later ones are not tried. Nothing is written on
    // failure.
    for (int i = 0; i < t.nCount; ++i)
    {
        const BitCode& e = t.pCodes[i];
        if (!IsEscape(&e))
            continue;
        // A 32-bit escape takes negative numbers as their bit pattern. A narrower one has no room
        // for a sign: with 18 data bits it holds 0 to 262143.
        if (e.nDataBits >= 32)
        {
            if (!Fits32(v))
                return false;
            WriteCode(w, e, static_cast<DWORD>(static_cast<INT32>(v)));
            return true;
        }
        if (v < 0 || v >= (INT64(1) << e.nDataBits))
            return false;
        WriteCode(w, e, static_cast<DWORD>(v));
        return true;
    }
    return false;
}

// v through a coded (not escape) entry.
bool PutCoded(CBitWriter& w, const BitCodeTable& t, INT64 v)
{
    // Checked before the cast below, which would cut a wide difference down to some other number
    // that might well have a code.
    if (!Fits32(v))
        return false;
    DWORD d = 0;
    const BitCode* e = FindCode(t, static_cast<INT32>(v), d, false);
    if (!e)
        return false;
    WriteCode(w, *e, d);
    return true;
}

// The fallback works because PutCoded writes nothing when it fails, so the escape starts at a
// clean position.
bool PutValue(CBitWriter& w, const BitCodeTable& t, INT64 v)
{
    return PutCoded(w, t, v) || PutEscape(w, t, v);
}

// target = base + value, or an escape holding the target.
bool PutPlus(CBitWriter& w, const BitCodeTable& t, INT64 target, INT64 base)
{
    // With base 1000, target 1003 is coded as 3; a target too far off for a code goes as itself
    // and not as its distance. The 64-bit subtraction cannot overflow for 32-bit operands.
    return PutCoded(w, t, target - base) || PutEscape(w, t, target);
}

// target = base - value, or an escape holding the target.
bool PutMinus(CBitWriter& w, const BitCodeTable& t, INT64 target, INT64 base)
{
    // For values that lie below their base: a target of 980 against 1000 is coded as 20.
    return PutCoded(w, t, base - target) || PutEscape(w, t, target);
}

void PutBit(CBitWriter& w, bool b)
{
    w.WriteBits(b ? 1 : 0, 1);
}

// Shifts -1 to 2 up to 0 to 3, which fills the two bits exactly.
bool PutDirection(CBitWriter& w, signed char c)
{
    if (c < -1 || c > 2)
        return false;
    w.WriteBits(static_cast<DWORD>(c + 1), 2);
    return true;
}

// An hhmmss time in 18 bits; 235959 is below the limit of 262144. The fields themselves are not
// checked.
bool PutTime(CBitWriter& w, DWORD t)
{
    if (t >= (1u << 18))
        return false;
    w.WriteBits(t, 18);
    return true;
}

// Seconds since midnight of an hhmmss number: 93015 gives 9 * 3600 + 30 * 60 + 15 = 34215.
int Seconds(DWORD t)
{
    return static_cast<int>(t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100);
}

// Sends the seconds passed since the previous time, or the time itself when it lies earlier or no
// code fits.
bool PutSecondsStep(CBitWriter& w, const BitCodeTable& t, DWORD time, DWORD prev)
{
    const int d = Seconds(time) - Seconds(prev);
    if (d >= 0)
    {
        const int s = Seconds(prev) + d;
        // Rebuilds the time from the step to see whether it survives. 93060 counts as 34260
        // seconds, which comes back as 93100, so such a time must go whole.
        const DWORD back = static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
        if (back == time && PutCoded(w, t, d))
            return true;
    }
    return PutEscape(w, t, time);
}

} // namespace quotecodec

namespace
{

bool PutXInt(CBitWriter& w, const BitCodeTable& t, XInt32 v, const XInt32* pPrev = nullptr)
{
    return EncodeXInt(w, t, v, pPrev);
}

// Compares the stored bits and not the values, so a field counts as unchanged just when its raw
// form is the same; the slow fields' check sum is taken over raw data as well.
bool Same(const XInt32& a, const XInt32& b)
{
    return a.GetRawData() == b.GetRawData();
}

// The previous close in record units: 12340 with f 10 gives 1234. A remainder is dropped, which
// does no harm in a mere base as long as both sides drop it alike. Callers run PutPriceFactor
// first, so f is 1 or 10 here and the division is sound.
INT32 RefClose(const CGoods& goods, int f)
{
    return static_cast<INT32>(static_cast<DWORD>(goods.m_nPreClose) / static_cast<DWORD>(f));
}

bool PutPriceFactor(CBitWriter& w, int f)
{
    if (f != 1 && f != 10)
        return false;
    PutBit(w, f == 10);
    return true;
}

// Three bits name the set of prices that follow: 0 none, 1 last, 2 last and low, 3 last and high,
// 4 all four. Sets without a number of their own widen to the next that covers them: low and high
// together go as 4, with an open price of difference 0.
bool PutStepPrices(CBitWriter& w, const CDynamicQuote& r, const CDynamicQuote& p)
{
    const bool bLast = r.m_nLast != p.m_nLast;
    const bool bLow = r.m_nLow != p.m_nLow;
    const bool bHigh = r.m_nHigh != p.m_nHigh;
    const bool bOpen = r.m_nOpen != p.m_nOpen;
    DWORD e = 0;
    if (bOpen || (bLow && bHigh))
        e = 4;
    else if (bHigh)
        e = 3;
    else if (bLow)
        e = 2;
    else if (bLast)
        e = 1;
    w.WriteBits(e, 3);
    bool ok = true;
    if (e >= 1)
        ok = ok && PutPlus(w, bc::T24, r.m_nLast, p.m_nLast);
    if (e == 2 || e == 4)
        ok = ok && PutPlus(w, bc::T24, r.m_nLow, p.m_nLow);
    if (e >= 3)
        ok = ok && PutPlus(w, bc::T24, r.m_nHigh, p.m_nHigh);
    if (e == 4)
        ok = ok && PutPlus(w, bc::T24, r.m_nOpen, p.m_nOpen);
    return ok;
}

// Each price leans on one already written, so the open price must be in the stream before. Open
// 1000, high 1020, low 990 and last 1005 go as 20, 10 and 15.
bool PutWholePrices(CBitWriter& w, const CDynamicQuote& r)
{
    return PutPlus(w, bc::T25, r.m_nHigh, r.m_nOpen) && PutMinus(w, bc::T25, r.m_nLow, r.m_nOpen) &&
           PutPlus(w, bc::T25, r.m_nLast, r.m_nLow);
}

// ---- Order book -----------------------------------------------------------------------------

bool PutPriceLadder(CBitWriter& w, int L, int nBid, int nAsk, const int* p, int nLast)
{
    // The ladder has 2L slots with rising prices: bids in L - nBid to L - 1, asks in L to L + nAsk
    // - 1. W is the width of a slot number. One anchor slot h is sent against the last price, then
    // the steps away from it on both sides.
    const int W = L == 10 ? 5 : (L == 5 ? 4 : 2);
    // When both sides have levels and the first ask slot equals the last price, the marker alone
    // says so and the anchor is slot L. Otherwise the anchor is the highest bid, or slot L when
    // there are no bids.
    const bool bMarker = nBid > 0 && nAsk > 0 && p[L] == nLast;
    const int h = bMarker ? L : (nBid > 0 ? L - 1 : L);
    std::vector<int> gaps;
    // Bit j stands for the step between slots j and j + 1. Steps of exactly 1 are implied and cost
    // nothing; the others are listed as gaps.
    for (int j = L - nBid; j <= L + nAsk - 2; ++j)
        if (INT64(p[j + 1]) - p[j] != 1)
            gaps.push_back(j);
    // Prices 100, 101, 103, 104 in slots 3 to 6 with L = 5 have one gap, at 4. So g is 1, the
    // number 4 follows in four bits, and just the step of 2 is sent later. From two gaps on a bit
    // mask is cheaper to describe.
    const DWORD g = gaps.empty() ? 0 : (gaps.size() == 1 ? 1 : 2);
    w.WriteBits(g, 2);
    if (bMarker)
    {
        if (!PutCoded(w, bc::T45, bc::kLadderMarker))
            return false;
    }
    else
    {
        const INT64 v = INT64(p[h]) - nLast;
        // A true distance equal to the marker would be read as the marker, so it goes as an escape
        // with the price.
        if (v == bc::kLadderMarker || !PutCoded(w, bc::T45, v))
            if (!PutEscape(w, bc::T45, p[h]))
                return false;
    }
    UINT64 m = 0;
    for (int j : gaps)
        m |= UINT64(1) << j;
    if (g == 1)
        w.WriteBits(static_cast<DWORD>(gaps[0]), W);
    else if (g == 2)
        w.WriteBits(static_cast<DWORD>(m >> (L - nBid)), nBid + nAsk - 1);
    // An escape carries the slot's own price, not the step.
    auto step = [&](INT64 s, int nSlotValue)
    { return PutCoded(w, bc::T46, s) || PutEscape(w, bc::T46, nSlotValue); };
    // Downwards from the anchor, then upwards, so that the neighbour nearer the anchor is known
    // before each step. The gap under slot i has bit i - 1, hence the shift in the second loop.
    for (int i = h - 1; i >= L - nBid; --i)
        if (((m >> i) & 1) && !step(INT64(p[i + 1]) - p[i], p[i]))
            return false;
    for (int i = h + 1; i <= L + nAsk - 1; ++i)
        if (((m >> (i - 1)) & 1) && !step(INT64(p[i]) - p[i - 1], p[i]))
            return false;
    return true;
}

bool PutCounts(CBitWriter& w, const CDepthShape& shape, int nBid, int nAsk)
{
    const int L = shape.nLevels;
    // Also guards the ladder code, whose slot numbers would leave the 2L slots with more levels
    // than L.
    if (nBid > L || nAsk > L)
        return false;
    // Full books on both sides cost a single 0 bit; otherwise both counts follow, in one bit less
    // than a slot number.
    const bool bSent = nBid != L || nAsk != L;
    PutBit(w, bSent);
    if (bSent)
    {
        w.WriteBits(static_cast<DWORD>(nBid), shape.nIndexBits - 1);
        w.WriteBits(static_cast<DWORD>(nAsk), shape.nIndexBits - 1);
    }
    return true;
}

bool PutDepthFull(CBitWriter& w, BOOL bLevel2, const CDynamicQuote& r, int nMarket)
{
    const CDepthShape shape = GetDepthShape(nMarket, bLevel2);
    const int L = shape.nLevels;
    const int nBid = r.m_cBidLevels;
    const int nAsk = r.m_cAskLevels;
    if (!PutCounts(w, shape, nBid, nAsk))
        return false;
    int p[20] = {};
    XInt32 v[20];
    GetLadder(r, L, p, v);
    if (!PutPriceLadder(w, L, nBid, nAsk, p, r.m_nLast))
        return false;
    const BitCodeTable& t = nMarket == MARKET_IF ? bc::T38 : bc::T39;
    // Volumes go for the present levels alone, from the lowest bid to the highest ask, which needs
    // the counts written first.
    for (int i = L - nBid; i < L + nAsk; ++i)
        if (!PutXInt(w, t, v[i]))
            return false;
    return true;
}

// A T44 value that gives nPrice at a slot from its base (slot 0: base minus the value); an
// escape where no code fits.
CodedValue LadderCode(int nPrice, int nBase, bool bBelow)
{
    CodedValue c;
    // Here the marker stands for an empty slot, price 0. A real distance of the same size must
    // therefore take the escape below.
    if (nPrice == 0)
    {
        c.nValue = bc::kLadderMarker;
        return c;
    }
    const INT64 v = bBelow ? INT64(nBase) - nPrice : INT64(nPrice) - nBase;
    DWORD d = 0;
    if (v != bc::kLadderMarker && Fits32(v) && FindCode(bc::T44, static_cast<INT32>(v), d, false))
        c.nValue = static_cast<INT32>(v);
    else
    {
        c.nValue = nPrice;
        c.bEscape = true;
    }
    return c;
}

bool PutCodedLadder(CBitWriter& w, const CodedValue& c)
{
    return c.bEscape ? PutEscape(w, bc::T44, c.nValue) : PutCoded(w, bc::T44, c.nValue);
}

// The opened slot of shift operation h, or -1.
int OpenedSlot(int L, int h)
{
    static const int kOpened[6] = {0, 1, 0, 2, 3, 3}; // 0: slot 0, 1: L, 2: L - 1, 3: 2L - 1
    if (h < 0 || h > 5)
        return -1;
    switch (kOpened[h])
    {
    case 0:
        return 0;
    case 1:
        return L;
    case 2:
        return L - 1;
    default:
        return 2 * L - 1;
    }
}

// The price operation of a difference book (k 2 with h, or k 3), written after the counts.
bool PutBookPrices(CBitWriter& w, int L, int W, const int* np, int nAsk, const int* op, int nOldAsk,
                   int nLast)
{
    // Tries three ways in turn and writes the first that rebuilds np exactly: 8 keeps the old
    // slots, 0 to 5 shift the ladder and price one slot, 9 to 15 list one to seven changes. Each
    // is played on a copy with the shared ladder routines before it is written. False means that
    // none fits, and PutDepth then sends the whole ladder.
    const int N = 2 * L;
    // h = 8: the old slots up to the new ask count.
    {
        bool same = true;
        // Covers a shorter ask side: with L = 5 and asks going from 5 to 3, slots 8 and 9 must be
        // 0 and the rest as before.
        for (int i = 0; i < N && same; ++i)
            same = np[i] == (i < L + nAsk ? op[i] : 0);
        if (same)
        {
            w.WriteBits(8, 4);
            return true;
        }
    }
    // One slot moved.
    for (int h = 0; h < 6; ++h)
    {
        int sim[20];
        std::copy(op, op + N, sim);
        const int nOpen = OpenedSlot(L, h);
        // Shift with a placeholder, then price the opened slot from what it should hold.
        ShiftLadder(sim, L, h, CodedValue{0, true}, nAsk);
        // The code is a distance from the neighbour after the shift, so it can be worked out only
        // once the placeholder run has moved the slots. Slot 0 leans on the slot above it, the
        // others on the one before.
        const CodedValue t = nOpen == 0 ? LadderCode(np[0], sim[1], true)
                                        : LadderCode(np[nOpen], sim[nOpen - 1], false);
        // The second run starts again from the old ladder, since the first left its placeholder in
        // sim. Only a match in every slot counts, as prices elsewhere may have moved too.
        std::copy(op, op + N, sim);
        ShiftLadder(sim, L, h, t, nAsk);
        if (std::equal(sim, sim + N, np))
        {
            w.WriteBits(static_cast<DWORD>(h), 4);
            return PutCodedLadder(w, t);
        }
    }
    // A few insertions and removals.
    std::vector<LadderChange> changes;
    {
        const int nOldEnd = L + nOldAsk;
        int o = 0;
        // Walks the new slots with n and the old ones with o. The loop ends beyond seven changes,
        // because 8 plus the count must fit four bits.
        for (int n = 0; n < L + nAsk && changes.size() <= 7; ++n)
        {
            auto old = [&](int j) { return j < nOldEnd ? op[j] : 0; };
            if (old(o) == np[n])
            {
                ++o;
                continue;
            }
            // The next old slot matches, so old slot o was removed; o then passes both it and the
            // match. Old 100, 101, 103 against new 100, 103 gives one removal at 1.
            if (o + 1 < nOldEnd && old(o + 1) == np[n])
            {
                changes.push_back({o, 1, {}});
                o += 2;
                continue;
            }
            LadderChange c;
            // An insertion is placed by its new slot, a removal by its old one. Old 100, 103
            // against new 100, 101, 103 gives an insertion at 1, coded as a step of 1 from the
            // slot before. The old position stays, so 103 still matches next.
            c.nPos = n;
            c.t = n == 0 ? LadderCode(np[0], nLast, true) : LadderCode(np[n], np[n - 1], false);
            changes.push_back(c);
        }
        if (!changes.empty() && changes.size() <= 7)
        {
            int sim[20] = {};
            size_t used = 0;
            // The walk looks one slot ahead and can misjudge larger moves, so the list is replayed
            // and accepted only if it is used up entirely and yields np.
            RebuildLadder(sim, op, nOldEnd, L, nAsk, nLast,
                          [&](LadderChange& c)
                          {
                              if (used >= changes.size())
                                  return false;
                              c = changes[used++];
                              return true;
                          });
            if (used == changes.size() && std::equal(sim, sim + N, np))
            {
                w.WriteBits(static_cast<DWORD>(8 + changes.size()), 4);
                for (const LadderChange& c : changes)
                {
                    w.WriteBits(static_cast<DWORD>(c.nPos), W);
                    // A removal carries no price; its position says everything.
                    PutBit(w, c.nKind == 1);
                    if (c.nKind == 0 && !PutCodedLadder(w, c.t))
                        return false;
                }
                return true;
            }
        }
    }
    return false;
}

// Two bits choose the price part: 0 nothing changed and the book ends there, 1 prices and counts
// stay, 2 an operation on the old ladder, 3 a whole ladder. In the last three cases the changed
// volumes follow.
bool PutDepth(CBitWriter& w, BOOL bLevel2, const CDynamicQuote& r, const CDynamicQuote& prev,
              int nMarket)
{
    const CDepthShape shape = GetDepthShape(nMarket, bLevel2);
    const int L = shape.nLevels;
    const int W = shape.nIndexBits;
    const int N = 2 * L;
    // The previous record may hold more levels than this shape has; only the first L of a side can
    // serve as a base.
    const int nOldBid = std::min<int>(prev.m_cBidLevels, L);
    const int nOldAsk = std::min<int>(prev.m_cAskLevels, L);
    const int nBid = r.m_cBidLevels;
    const int nAsk = r.m_cAskLevels;
    if (nBid > L || nAsk > L)
        return false;
    int op[20] = {};
    int np[20] = {};
    XInt32 ov[20];
    XInt32 nv[20];
    GetLadder(prev, L, op, ov);
    GetLadder(r, L, np, nv);

    const bool bSamePrices = std::equal(op, op + N, np);
    const bool bSameCounts = nBid == nOldBid && nAsk == nOldAsk;
    if (bSamePrices && bSameCounts &&
        std::equal(ov, ov + N, nv, [](const XInt32& a, const XInt32& b) { return Same(a, b); }))
    {
        w.WriteBits(0, 2);
        return true;
    }
    if (bSamePrices && bSameCounts)
        w.WriteBits(1, 2);
    else
    {
        // Try the cheaper operations first on a side writer; fall back to a whole ladder.
        CBitWriter ops;
        // PutBookPrices can fail after writing some bits. On a writer of its own these are simply
        // dropped, and the main stream still stands before the choice of operation.
        if (PutBookPrices(ops, L, W, np, nAsk, op, nOldAsk, r.m_nLast))
        {
            w.WriteBits(2, 2);
            PutCounts(w, shape, nBid, nAsk);
            const std::vector<BYTE> bytes = ops.GetBytes();
            // Copies the side writer bit by bit, highest bit of each byte first: bit 10 is in byte
            // 1 at shift 5. Copying whole bytes would bring in the padding of the last one.
            for (int i = 0; i < ops.GetBitCount(); ++i)
                w.WriteBits((bytes[i / 8] >> (7 - i % 8)) & 1u, 1);
        }
        else
        {
            w.WriteBits(3, 2);
            PutCounts(w, shape, nBid, nAsk);
            if (!PutPriceLadder(w, L, nBid, nAsk, np, r.m_nLast))
                return false;
        }
    }

    XInt32 base[20];
    // Volumes are compared with what this carry-over predicts from the old book, the new prices
    // and the volume traded since, not with the old volumes slot by slot. Its inputs must
    // therefore be known to the reader by now, so the prices and the record's volume go first.
    CarryVolumes(L, np, nBid, nAsk, op, ov, nOldBid, nOldAsk, r.m_nLast,
                 r.m_xVolume.GetValue() - prev.m_xVolume.GetValue(), base);
    std::vector<int> diff;
    for (int i = 0; i < N; ++i)
        if (!Same(nv[i], base[i]))
            diff.push_back(i);
    const BitCodeTable& t = nMarket == MARKET_IF ? bc::T7 : bc::T40;
    // Up to three changes go as slot numbers, which may also name slots outside the present
    // levels.
    if (diff.size() <= 3)
    {
        PutBit(w, false);
        w.WriteBits(static_cast<DWORD>(diff.size()), 2);
        for (int i : diff)
        {
            w.WriteBits(static_cast<DWORD>(i), W);
            if (!PutXInt(w, t, nv[i], &base[i]))
                return false;
        }
        return true;
    }
    const int lo = L - nBid;
    const int hi = L + nAsk - 1;
    DWORD mask = 0;
    for (int i : diff)
    {
        if (i < lo || i > hi)
            return false; // outside the present levels only a few changes can be sent
        // One bit per present level, counted from the lowest bid. With five levels on each side,
        // changes in slots 0, 4, 5 and 6 give 1 + 16 + 32 + 64 = 113, in ten bits.
        mask |= DWORD(1) << (i - lo);
    }
    PutBit(w, true);
    w.WriteBits(mask, nBid + nAsk);
    for (int i : diff)
        if (!PutXInt(w, t, nv[i], &base[i]))
            return false;
    return true;
}

// ---- Call auction ---------------------------------------------------------------------------

bool AuctionShapeOk(const CDynamicQuote& r)
{
    // An auction record has one price and one matched volume, held on both sides. Just the bid
    // copy is sent, so a record whose two copies differ cannot be coded.
    return r.m_pnBidPrice[9] == r.m_pnAskPrice[0] && Same(r.m_pxBidVolume[9], r.m_pxAskVolume[0]);
}

bool PutAuctionFull(CBitWriter& w, const CDynamicQuote& r)
{
    if (!AuctionShapeOk(r) || !PutPlus(w, bc::T24, r.m_pnBidPrice[9], r.m_nLast) ||
        !PutXInt(w, bc::T38, r.m_pxBidVolume[9]))
        return false;
    // One bit names the side of the unmatched volume: bid entry 8 if it is not zero, else ask
    // entry 1. Just the one chosen is sent.
    const bool bBid = r.m_pxBidVolume[8].GetRawData() != 0;
    PutBit(w, bBid);
    return PutXInt(w, bc::T38, bBid ? r.m_pxBidVolume[8] : r.m_pxAskVolume[1]);
}

bool PutAuction(CBitWriter& w, const CDynamicQuote& r, const CDynamicQuote& p)
{
    if (!AuctionShapeOk(r) || !PutPlus(w, bc::T24, r.m_pnBidPrice[9], p.m_pnBidPrice[9]) ||
        !PutXInt(w, bc::T39, r.m_pxBidVolume[9], &p.m_pxBidVolume[9]))
        return false;
    // The base is the previous unmatched volume from whichever side had it, even if the side has
    // changed: after 300 on the bid, 200 on the ask is coded against 300.
    const XInt32 unmatched =
        p.m_pxBidVolume[8].GetValue() > 0 ? p.m_pxBidVolume[8] : p.m_pxAskVolume[1];
    const bool bBid = r.m_pxBidVolume[8].GetRawData() != 0;
    PutBit(w, bBid);
    return PutXInt(w, bc::T39, bBid ? r.m_pxBidVolume[8] : r.m_pxAskVolume[1], &unmatched);
}

// ---- Order flow -----------------------------------------------------------------------------

bool PutOrderFlowFull(CBitWriter& w, const COrderFlowBlock& b, bool bFirst)
{
    bool ok = true;
    // Row 0 is partial: the first block sends both counts and no volumes, the second one count
    // with the buy volume and amount. Rows 1 to 3 go in full in both blocks.
    for (int i = 0; i < 4 && ok; ++i)
    {
        ok = PutValue(w, bc::T42, static_cast<INT32>(b.m_pdwCount1[i]));
        if (ok && (i > 0 || bFirst))
            ok = PutValue(w, bc::T42, static_cast<INT32>(b.m_pdwCount2[i]));
        if (ok && (i > 0 || !bFirst))
            ok = PutXInt(w, bc::T38, b.m_pxBuyVolume[i]) && PutXInt(w, bc::T26, b.m_pxBuyAmount[i]);
        if (ok && i > 0)
            ok = PutXInt(w, bc::T38, b.m_pxSellVolume[i]) &&
                 PutXInt(w, bc::T26, b.m_pxSellAmount[i]);
    }
    return ok;
}

// A difference count: the decoder adds the value to the previous count as a 32-bit number.
bool PutCountStep(CBitWriter& w, DWORD v, DWORD base)
{
    // A count of 3000000000 is beyond the signed range that a 32-bit escape accepts, so the second
    // try hands over the same bits as -1294967296.
    return PutPlus(w, bc::T43, static_cast<INT64>(v), static_cast<INT64>(base)) ||
           PutEscape(w, bc::T43, static_cast<INT32>(v));
}

bool PutOrderFlow(CBitWriter& w, const COrderFlowBlock& b, const COrderFlowBlock& p, bool bFirst)
{
    bool ok = true;
    // Must pick the same fields per row as PutOrderFlowFull; they differ just in the tables and in
    // the previous values used as bases.
    for (int i = 0; i < 4 && ok; ++i)
    {
        ok = PutCountStep(w, b.m_pdwCount1[i], p.m_pdwCount1[i]);
        if (ok && (i > 0 || bFirst))
            ok = PutCountStep(w, b.m_pdwCount2[i], p.m_pdwCount2[i]);
        if (ok && (i > 0 || !bFirst))
            ok = PutXInt(w, bc::T39, b.m_pxBuyVolume[i], &p.m_pxBuyVolume[i]) &&
                 PutXInt(w, bc::T41, b.m_pxBuyAmount[i], &p.m_pxBuyAmount[i]);
        if (ok && i > 0)
            ok = PutXInt(w, bc::T39, b.m_pxSellVolume[i], &p.m_pxSellVolume[i]) &&
                 PutXInt(w, bc::T41, b.m_pxSellAmount[i], &p.m_pxSellAmount[i]);
    }
    return ok;
}

// ---- Stock records --------------------------------------------------------------------------

bool PutStockWhole(CBitWriter& w, const CGoods& goods, const CDynamicQuote& r,
                   const CQuoteRecordForm& form)
{
    const int f = form.nPriceFactor;
    // The factor goes first, both for the reader, who needs it for the base, and because RefClose
    // divides by it after this check.
    if (!PutPriceFactor(w, f) || !PutTime(w, r.m_dwTime) ||
        !PutPlus(w, bc::T24, r.m_nOpen, RefClose(goods, f)) || !PutWholePrices(w, r))
        return false;
    PutBit(w, form.bPlain);
    if (!PutXInt(w, bc::T38, r.m_xVolume))
        return false;
    BOOL bDepth = FALSE;
    // The plain form sends the amount without a prediction and has no depth bit at all, so bDepth
    // stays FALSE whatever the form asks for.
    if (form.bPlain)
    {
        if (!PutXInt(w, bc::T26, r.m_xAmount) ||
            !PutValue(w, bc::T42, static_cast<INT32>(r.m_dwTradeCount)))
            return false;
    }
    else
    {
        // The prediction uses high, low, factor and volume, all written above. Moving the amount
        // ahead of any of them would leave the reader without its base.
        const XInt32 pred = PredictWholeAmount(r.m_nHigh, r.m_nLow, f, r.m_xVolume);
        if (!PutXInt(w, bc::T26, r.m_xAmount, &pred) ||
            !PutValue(w, bc::T42, static_cast<INT32>(r.m_dwTradeCount)))
            return false;
        bDepth = form.bWithDepth;
        PutBit(w, bDepth);
        if (bDepth)
        {
            PutBit(w, r.m_cAuction != 0);
            if (r.m_cAuction ? !PutAuctionFull(w, r)
                             : !PutDepthFull(w, form.bLevel2, r, goods.m_cMarket))
                return false;
        }
    }
    const bool bAverages = r.m_nAvgBidPrice || r.m_nAvgAskPrice ||
                           r.m_xTotalBidVolume.GetRawData() || r.m_xTotalAskVolume.GetRawData();
    PutBit(w, bAverages);
    // Average prices are not divided by the factor, so low and high are scaled up to serve as
    // bases. With f 10 and low 990 the base is 9900, and an average of 9895 goes as 5. The product
    // is taken in 64 bits to avoid overflow.
    if (bAverages && !(PutMinus(w, bc::T24, r.m_nAvgBidPrice, INT64(r.m_nLow) * f) &&
                       PutXInt(w, bc::T38, r.m_xTotalBidVolume) &&
                       PutPlus(w, bc::T24, r.m_nAvgAskPrice, INT64(r.m_nHigh) * f) &&
                       PutXInt(w, bc::T38, r.m_xTotalAskVolume)))
        return false;
    if (!PutXInt(w, bc::T38, r.m_xInnerVolume) || !PutXInt(w, bc::T39, r.m_xCurVolume) ||
        !PutDirection(w, r.m_cDirection) || !PutPlus(w, bc::T24, r.m_nEarlierPrice, r.m_nLast) ||
        !PutValue(w, bc::T28, r.m_nStrength))
        return false;
    if (form.bLevel2 &&
        !(PutOrderFlowFull(w, r.m_pFlow[0], true) && PutOrderFlowFull(w, r.m_pFlow[1], false)))
        return false;
    // The sum is told whether a book was sent, so that both sides take it over the same content.
    w.WriteBits(CheckStockRecordSum(r, bDepth), 8);
    return true;
}

} // namespace

// Writes the level-2 bit and the bit for a previous record, then branches: without pPrev the
// record goes whole. Otherwise most groups have a flag bit, and a group whose flag is 0 is taken
// over from the previous record. The caller must pass the very record the reader holds, as the
// differences mean nothing against another.
BOOL EncodeStockRecord(CBitWriter& w, const CGoods& goods, const CDynamicQuote* pPrev,
                       const CDynamicQuote& r, const CQuoteRecordForm& form)
{
    const int f = form.nPriceFactor;
    PutBit(w, form.bLevel2);
    PutBit(w, pPrev != nullptr);
    if (!pPrev)
        return PutStockWhole(w, goods, r, form);
    const CDynamicQuote& p = *pPrev;
    if (!PutPriceFactor(w, f) || !PutSecondsStep(w, bc::T37, r.m_dwTime, p.m_dwTime) ||
        !PutStepPrices(w, r, p))
        return FALSE;
    // Volume, amount and trade count share one flag, so a change in one sends all three.
    const bool bTrade = !Same(r.m_xVolume, p.m_xVolume) || !Same(r.m_xAmount, p.m_xAmount) ||
                        r.m_dwTradeCount != p.m_dwTradeCount;
    PutBit(w, form.bPlain);
    BOOL bDepth = FALSE;
    if (form.bPlain)
    {
        PutBit(w, bTrade);
        if (bTrade && !(PutXInt(w, bc::T39, r.m_xVolume, &p.m_xVolume) &&
                        PutXInt(w, bc::T26, r.m_xAmount, &p.m_xAmount) &&
                        PutCountStep(w, r.m_dwTradeCount, p.m_dwTradeCount)))
            return FALSE;
    }
    else
    {
        PutBit(w, bTrade);
        if (bTrade)
        {
            // Predicts from the previous totals, the new volume and the new last price. The volume
            // is written ahead of the amount below for that reason, and the prices have gone
            // before.
            const XInt32 pred = PredictAmount(p.m_xAmount, p.m_xVolume, r.m_xVolume, r.m_nLast, f);
            if (!(PutXInt(w, bc::T39, r.m_xVolume, &p.m_xVolume) &&
                  PutXInt(w, bc::T41, r.m_xAmount, &pred) &&
                  PutCountStep(w, r.m_dwTradeCount, p.m_dwTradeCount)))
                return FALSE;
        }
        bDepth = form.bWithDepth;
        PutBit(w, bDepth);
        if (bDepth)
        {
            PutBit(w, r.m_cAuction != 0);
            if (r.m_cAuction ? !PutAuction(w, r, p)
                             : !PutDepth(w, form.bLevel2, r, p, goods.m_cMarket))
                return FALSE;
        }
    }
    // One change among the four sends them all: the prices as differences, but the two total
    // volumes whole, with no base.
    const bool bAverages = r.m_nAvgBidPrice != p.m_nAvgBidPrice ||
                           r.m_nAvgAskPrice != p.m_nAvgAskPrice ||
                           !Same(r.m_xTotalBidVolume, p.m_xTotalBidVolume) ||
                           !Same(r.m_xTotalAskVolume, p.m_xTotalAskVolume);
    PutBit(w, bAverages);
    if (bAverages && !(PutPlus(w, bc::T24, r.m_nAvgBidPrice, p.m_nAvgBidPrice) &&
                       PutXInt(w, bc::T38, r.m_xTotalBidVolume) &&
                       PutPlus(w, bc::T24, r.m_nAvgAskPrice, p.m_nAvgAskPrice) &&
                       PutXInt(w, bc::T38, r.m_xTotalAskVolume)))
        return FALSE;
    // The current volume goes whole here, while the inner volume builds on the previous one.
    const bool bInner = !Same(r.m_xInnerVolume, p.m_xInnerVolume) ||
                        !Same(r.m_xCurVolume, p.m_xCurVolume) || r.m_cDirection != p.m_cDirection;
    PutBit(w, bInner);
    if (bInner && !(PutXInt(w, bc::T39, r.m_xInnerVolume, &p.m_xInnerVolume) &&
                    PutXInt(w, bc::T39, r.m_xCurVolume) && PutDirection(w, r.m_cDirection)))
        return FALSE;
    const bool bEarlier = r.m_nEarlierPrice != p.m_nEarlierPrice;
    PutBit(w, bEarlier);
    if (bEarlier && !PutPlus(w, bc::T24, r.m_nEarlierPrice, p.m_nEarlierPrice))
        return FALSE;
    // Strength has no flag bit; it is written in every record, as a code for 0 when unchanged.
    if (!PutPlus(w, bc::T29, r.m_nStrength, p.m_nStrength))
        return FALSE;
    if (form.bLevel2 && !(PutOrderFlow(w, r.m_pFlow[0], p.m_pFlow[0], true) &&
                          PutOrderFlow(w, r.m_pFlow[1], p.m_pFlow[1], false)))
        return FALSE;
    w.WriteBits(CheckStockRecordSum(r, bDepth), 8);
    return TRUE;
}

// ---- Hong Kong records ----------------------------------------------------------------------

BOOL EncodeHKRecord(CBitWriter& w, const CGoods& goods, const CDynamicQuote* pPrev,
                    const CDynamicQuote& r, const CQuoteRecordForm& form)
{
    // Unlike the other two record kinds this one starts without a level-2 bit; the factor follows
    // the bit for the previous record at once.
    const int f = form.nPriceFactor;
    PutBit(w, pPrev != nullptr);
    if (!PutPriceFactor(w, f))
        return FALSE;
    if (!pPrev)
    {
        // The previous close in record units is the base for the open, the nominal and, outside an
        // auction, the bid and ask price.
        const INT32 ref = RefClose(goods, f);
        if (!PutTime(w, r.m_dwTime) || !PutPlus(w, bc::T24, r.m_nOpen, ref) ||
            !PutWholePrices(w, r) || !PutXInt(w, bc::T38, r.m_xVolume))
            return FALSE;
        const XInt32 pred = PredictWholeAmount(r.m_nHigh, r.m_nLow, f, r.m_xVolume);
        if (!PutXInt(w, bc::T26, r.m_xAmount, &pred) ||
            !PutPlus(w, bc::T24, r.m_nNominalPrice, ref))
            return FALSE;
        // The auction bit is written in each record, as no depth bit comes before it. Outside an
        // auction the book is one bid and one ask price, without volumes or level counts.
        PutBit(w, r.m_cAuction != 0);
        if (r.m_cAuction ? !PutAuctionFull(w, r)
                         : !(PutPlus(w, bc::T24, r.m_pnBidPrice[9], ref) &&
                             PutPlus(w, bc::T24, r.m_pnAskPrice[0], ref)))
            return FALSE;
        if (!PutXInt(w, bc::T38, r.m_xInnerVolume) || !PutXInt(w, bc::T39, r.m_xCurVolume) ||
            !PutDirection(w, r.m_cDirection) || !PutPlus(w, bc::T24, r.m_nEarlierPrice, r.m_nLast))
            return FALSE;
        w.WriteBits(CheckHKRecordSum(r), 8);
        return TRUE;
    }
    const CDynamicQuote& p = *pPrev;
    if (!PutSecondsStep(w, bc::T37, r.m_dwTime, p.m_dwTime) || !PutStepPrices(w, r, p))
        return FALSE;
    // No trade count is compared or sent for these records, so a change in it alone leaves no
    // trace in the stream.
    const bool bTrade = !Same(r.m_xVolume, p.m_xVolume) || !Same(r.m_xAmount, p.m_xAmount);
    PutBit(w, bTrade);
    if (bTrade)
    {
        const XInt32 pred = PredictAmount(p.m_xAmount, p.m_xVolume, r.m_xVolume, r.m_nLast, f);
        if (!PutXInt(w, bc::T39, r.m_xVolume, &p.m_xVolume) ||
            !PutXInt(w, bc::T41, r.m_xAmount, &pred))
            return FALSE;
    }
    if (!PutPlus(w, bc::T24, r.m_nNominalPrice, p.m_nNominalPrice))
        return FALSE;
    PutBit(w, r.m_cAuction != 0);
    // The shape may change between records: the bit tells the reader how to go on, and both
    // branches take the previous record's bid entry 9 as a base.
    if (r.m_cAuction ? !PutAuction(w, r, p)
                     : !(PutPlus(w, bc::T24, r.m_pnBidPrice[9], p.m_pnBidPrice[9]) &&
                         PutPlus(w, bc::T24, r.m_pnAskPrice[0], p.m_pnAskPrice[0])))
        return FALSE;
    const bool bInner = !Same(r.m_xInnerVolume, p.m_xInnerVolume) ||
                        !Same(r.m_xCurVolume, p.m_xCurVolume) || r.m_cDirection != p.m_cDirection;
    PutBit(w, bInner);
    if (bInner && !(PutXInt(w, bc::T39, r.m_xInnerVolume, &p.m_xInnerVolume) &&
                    PutXInt(w, bc::T39, r.m_xCurVolume) && PutDirection(w, r.m_cDirection)))
        return FALSE;
    const bool bEarlier = r.m_nEarlierPrice != p.m_nEarlierPrice;
    PutBit(w, bEarlier);
    if (bEarlier && !PutPlus(w, bc::T24, r.m_nEarlierPrice, p.m_nEarlierPrice))
        return FALSE;
    w.WriteBits(CheckHKRecordSum(r), 8);
    return TRUE;
}

// ---- Futures records ------------------------------------------------------------------------

BOOL EncodeFuturesRecord(CBitWriter& w, const CGoods& goods, const CDynamicQuote* pPrev,
                         const CDynamicQuote& r, const CQuoteRecordForm& form)
{
    // Differs from the stock record in three ways: the amount is not predicted, open interest
    // travels with the trade group, and the book has no auction form.
    const int f = form.nPriceFactor;
    PutBit(w, form.bLevel2);
    PutBit(w, pPrev != nullptr);
    if (!PutPriceFactor(w, f))
        return FALSE;
    if (!pPrev)
    {
        if (!PutTime(w, r.m_dwTime) || !PutPlus(w, bc::T24, r.m_nOpen, RefClose(goods, f)) ||
            !PutWholePrices(w, r) || !PutXInt(w, bc::T38, r.m_xVolume) ||
            !PutXInt(w, bc::T26, r.m_xAmount) || !PutXInt(w, bc::T7, r.m_xOpenInterest))
            return FALSE;
        PutBit(w, form.bWithDepth);
        if (form.bWithDepth && !PutDepthFull(w, form.bLevel2, r, goods.m_cMarket))
            return FALSE;
        if (!PutXInt(w, bc::T38, r.m_xInnerVolume) || !PutXInt(w, bc::T38, r.m_xCurVolume) ||
            !PutDirection(w, r.m_cDirection) || !PutXInt(w, bc::T7, r.m_xCurOIChange) ||
            !PutPlus(w, bc::T24, r.m_nEarlierPrice, r.m_nLast))
            return FALSE;
        w.WriteBits(CheckFuturesRecordSum(r), 8);
        return TRUE;
    }
    const CDynamicQuote& p = *pPrev;
    if (!PutSecondsStep(w, bc::T37, r.m_dwTime, p.m_dwTime) || !PutStepPrices(w, r, p))
        return FALSE;
    // Open interest shares the flag with volume and amount, so its change alone sends all three,
    // each against its previous value.
    const bool bTrade = !Same(r.m_xVolume, p.m_xVolume) || !Same(r.m_xAmount, p.m_xAmount) ||
                        !Same(r.m_xOpenInterest, p.m_xOpenInterest);
    PutBit(w, bTrade);
    if (bTrade && !(PutXInt(w, bc::T38, r.m_xVolume, &p.m_xVolume) &&
                    PutXInt(w, bc::T26, r.m_xAmount, &p.m_xAmount) &&
                    PutXInt(w, bc::T7, r.m_xOpenInterest, &p.m_xOpenInterest)))
        return FALSE;
    PutBit(w, form.bWithDepth);
    // With the depth bit at 1 a book follows even if nothing in it moved; PutDepth then spends two
    // bits on it.
    if (form.bWithDepth && !PutDepth(w, form.bLevel2, r, p, goods.m_cMarket))
        return FALSE;
    const bool bInner = !Same(r.m_xInnerVolume, p.m_xInnerVolume) ||
                        !Same(r.m_xCurVolume, p.m_xCurVolume) || r.m_cDirection != p.m_cDirection ||
                        !Same(r.m_xCurOIChange, p.m_xCurOIChange);
    // The change in open interest belongs to this group and, like the current volume, goes whole.
    PutBit(w, bInner);
    if (bInner && !(PutXInt(w, bc::T38, r.m_xInnerVolume, &p.m_xInnerVolume) &&
                    PutXInt(w, bc::T38, r.m_xCurVolume) && PutDirection(w, r.m_cDirection) &&
                    PutXInt(w, bc::T7, r.m_xCurOIChange)))
        return FALSE;
    const bool bEarlier = r.m_nEarlierPrice != p.m_nEarlierPrice;
    PutBit(w, bEarlier);
    if (bEarlier && !PutPlus(w, bc::T24, r.m_nEarlierPrice, p.m_nEarlierPrice))
        return FALSE;
    w.WriteBits(CheckFuturesRecordSum(r), 8);
    return TRUE;
}

// ---- Slow fields ----------------------------------------------------------------------------

namespace
{

// Chooses the fields of PutSlowFields. Stock and Value begin with the quote level and the shares,
// Futures does not; Stock alone ends with the industry, the day counts and the trading line.
enum class SlowKind
{
    Stock,
    Futures,
    Value
};

// Writes the fields in a fixed order and adds each one to a running sum in the form the reader
// ends up with. A field added here needs both its code and its share of the sum.
BOOL PutSlowFields(CBitWriter& w, const CGoods& g, int f, SlowKind kind)
{
    if (!PutPriceFactor(w, f))
        return FALSE;
    DWORD sum = 0;
    if (kind != SlowKind::Futures)
    {
        // Any level but 2 counts as 1. The sum takes the level, 1 or 2, and not the bit.
        const BYTE level = g.m_cQuoteLevel == 2 ? 2 : 1;
        PutBit(w, level == 2);
        sum += level;
        // Total shares are coded against the float shares just written, so these two must keep
        // their order.
        if (!PutXInt(w, bc::T26, g.m_xFloatShares) ||
            !PutXInt(w, bc::T26, g.m_xTotalShares, &g.m_xFloatShares))
            return FALSE;
        sum +=
            WordByteSum(g.m_xFloatShares.GetRawData()) + WordByteSum(g.m_xTotalShares.GetRawData());
    }
    if (!WriteDayDate(w, g.m_dwSlowDate))
        return FALSE;
    sum += WordByteSum(g.m_dwSlowDate);
    // The order matters: each kind sends a run from the start of this array. Value stops after the
    // lower limit, Stock after the 20 close, and Futures goes on to both settlement prices.
    const int prices[9] = {g.m_nClose2,  g.m_nCloseWeek, g.m_nClose5,
                           g.m_nLimitUp, g.m_nLimitDown, g.m_nClose10,
                           g.m_nClose20, g.m_nPreSettle, g.m_nSettle};
    const int nPrices = kind == SlowKind::Stock ? 7 : (kind == SlowKind::Futures ? 9 : 5);
    const INT32 ref = RefClose(g, f);
    for (int i = 0; i < nPrices; ++i)
    {
        // A remainder would be lost in the division, so the price is refused. With f 10, 12340
        // goes as the distance of 1234 from the reference, and 1234 is also what enters the sum.
        if (prices[i] % f != 0)
            return FALSE;
        const INT32 v = prices[i] / f;
        if (!PutPlus(w, bc::T24, v, ref))
            return FALSE;
        sum += WordByteSum(static_cast<DWORD>(v));
    }
    if (!PutXInt(w, bc::T38, g.m_xAvgVolume5) || !PutXInt(w, bc::T26, g.m_xVolume4))
        return FALSE;
    sum += WordByteSum(g.m_xAvgVolume5.GetRawData()) + WordByteSum(g.m_xVolume4.GetRawData());
    const XInt32 last = kind == SlowKind::Futures ? g.m_xPreOpenInterest : g.m_xMainNet4;
    if (!PutXInt(w, kind == SlowKind::Futures ? bc::T7 : bc::T26, last))
        return FALSE;
    sum += WordByteSum(last.GetRawData());
    if (kind == SlowKind::Stock)
    {
        // Just the low 16 bits travel, and the sum adds their two bytes.
        const WORD industry = static_cast<WORD>(g.m_nIndustry);
        if (!PutValue(w, bc::T47, industry))
            return FALSE;
        sum += (industry & 0xFF) + (industry >> 8);
        const BYTE counts[4] = {g.m_pcDayCount[0], g.m_pcDayCount[1], g.m_pcDayCount[2],
                                g.m_cBuyStreak};
        for (BYTE c : counts)
        {
            if (!PutValue(w, bc::T48, c))
                return FALSE;
            sum += c;
        }
        // The line travels as a sign and a magnitude.
        const int line = g.m_nTradingLine;
        PutBit(w, line > 0);
        // Negated in 64 bits because the smallest int has no positive partner in 32: its magnitude
        // 2147483648 then travels as a bit pattern. A line of 0 takes the same path as a negative
        // one, with magnitude 0.
        const INT64 magnitude = line > 0 ? INT64(line) : -INT64(line);
        if (!PutValue(w, bc::T1, static_cast<INT32>(static_cast<DWORD>(magnitude))))
            return FALSE;
        // The signed line enters the sum, not the magnitude, so a wrong sign shows for values
        // other than 0.
        sum += WordByteSum(static_cast<DWORD>(line));
    }
    // Only the low byte is kept, so the running sum may grow past it freely.
    w.WriteBits(sum & 0xFF, 8);
    return TRUE;
}

} // namespace

BOOL EncodeGoodsStaticFields(CBitWriter& w, const CGoods& goods, int nPriceFactor)
{
    return PutSlowFields(w, goods, nPriceFactor, SlowKind::Stock);
}

BOOL EncodeFuturesStaticFields(CBitWriter& w, const CGoods& goods, int nPriceFactor)
{
    return PutSlowFields(w, goods, nPriceFactor, SlowKind::Futures);
}

BOOL EncodeValueStaticFields(CBitWriter& w, const CGoods& goods, int nPriceFactor)
{
    return PutSlowFields(w, goods, nPriceFactor, SlowKind::Value);
}

BOOL WriteCount(CBitWriter& w, DWORD dwCount)
{
    // Zero is refused before anything is written, so a caller with an empty list must deal with it
    // beforehand.
    if (dwCount == 0)
        return FALSE;
    return PutValue(w, bc::T1, static_cast<INT32>(dwCount));
}

BOOL WriteDayDate(CBitWriter& w, DWORD dwDate)
{
    // The date travels as a day number. A negative one means that the date has none, and nothing
    // is written then.
    const int n = DayNumberOfDate(dwDate);
    if (n < 0)
        return FALSE;
    return PutValue(w, bc::T31, n);
}
