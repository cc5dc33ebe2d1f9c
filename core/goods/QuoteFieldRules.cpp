// The rules shared by the quote-field decoders and encoders (QuoteFieldRules.h): the order-book
// ladders and volumes and the amount predictions.
#include "core/goods/QuoteFieldRules.h"

#include "core/wire/BitCodeTables.h"

#include <algorithm>
#include <cstring>

namespace bc = bitcode;

namespace quotecodec
{

namespace
{

// The copies of GetLadder and SetLadder, by a level count L that is an int or a constant: with
// the count known the compiler makes them a few moves.
template <typename Levels>
void GetLadderBy(const CDynamicQuote& r, Levels L, int* pPrices, XInt32* pVolumes)
{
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

int LadderValue(const CodedValue& t, int nBase, bool bBelow)
{
    if (t.bEscape)
        return t.nValue;
    if (t.nValue == bc::kLadderMarker)
        return 0;
    return Wrap(bBelow ? INT64(nBase) - t.nValue : INT64(nBase) + t.nValue);
}

bool ShiftLadder(int* p, int nLevels, int h, const CodedValue& t, int nAskLevels)
{
    const int L = nLevels;
    const int N = 2 * L;
    if (h < 0 || h > 5)
        return false;
    // The dropped and the opened slot of each operation.
    int nDrop = 0;
    int nOpen = 0;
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
    if (nDrop > nOpen)
        for (int i = nDrop; i > nOpen; --i)
            p[i] = p[i - 1];
    else
        for (int i = nDrop; i < nOpen; ++i)
            p[i] = p[i + 1];
    p[nOpen] = nOpen == 0 ? LadderValue(t, p[1], true) : LadderValue(t, p[nOpen - 1], false);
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
    int i = L - nBid;
    int j = L - nOldBid;
    const int iEnd = L + nAsk;
    const int jEnd = L + nOldAsk;
    while (i < iEnd && j < jEnd)
    {
        const bool bNewBid = i < L;
        const bool bOldBid = j < L;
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

void CarryVolumes(int nLevels, const int* pNew, int nBid, int nAsk, const int* pOld,
                  const XInt32* pOldVol, int nOldBid, int nOldAsk, int nLast, INT64 nTraded,
                  XInt32* pOut)
{
    const int L = nLevels;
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
    if (nLast == pNew[L - 1])
        pOut[L - 1] = XInt32(pOut[L - 1].GetValue() - nTraded);
    else if (nLast == pNew[L])
        pOut[L] = XInt32(pOut[L].GetValue() - nTraded);
}

} // namespace quotecodec
