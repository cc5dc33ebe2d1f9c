// The order book, call auction and order flow of a dynamic quote record (QuoteBookCodec.h).
#include "core/goods/QuoteBookCodec.h"

#include "core/goods/GoodsID.h"
#include "core/goods/QuoteBookReaders.h"

using namespace quotecodec;

CDepthShape GetDepthShape(int nMarket, BOOL bLevel2)
{
    return DepthShapeOf(nMarket, bLevel2);
}

void CompleteOrderFlow(COrderFlowBlock& b, const CDynamicQuote& r, BOOL bFirst)
{
    FlowSums s;
    for (int i = 0; i < 4; ++i)
    {
        // The first block's class-0 buys are derived from these sums, so they must not enter them.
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
        // SetDerivedFlow uses the counts for the second block only. There, 100 trades with 90
        // counted leave 10 for class 0's second count, and a sum above the trade count leaves 0.
        s.counts += b.m_pdwCount1[i];
    }
    SetDerivedFlow(b, r, bFirst, s);
}

int DecodePriceLadder(int nLevels, CBitStream& source, int nBidLevels, int nAskLevels, int* pLadder,
                      int nLast)
{
    return ReadThrough<ReadPriceLadder>(source, nLevels, nBidLevels, nAskLevels, pLadder, nLast);
}

// out needs its last price set beforehand, as the ladder starts from it.
void DecodeDepthFull(BOOL bLevel2, CDynamicQuote& out, CBitStream& source, int nMarket)
{
    ReadThrough<ReadDepthFull>(source, bLevel2, out, nMarket);
}

// out must already hold the new last price and volume: the volume's growth over prev is taken off
// the slot at the last price.
void DecodeDepth(BOOL bLevel2, CBitStream& source, CDynamicQuote& out, const CDynamicQuote& prev,
                 int nMarket)
{
    ReadThrough<ReadDepth>(source, bLevel2, out, prev, nMarket);
}

void DecodeAuctionFull(CDynamicQuote& out, CBitStream& source)
{
    ReadThrough<ReadAuctionFull>(source, out);
}

// Writes only the auction's own slots and flag, so the rest of out stays as passed in.
void DecodeAuction(const CDynamicQuote& prev, CDynamicQuote& out, CBitStream& source)
{
    ReadThrough<ReadAuction>(source, prev, out);
}

// The record's volume, amount and trade count must be set first; the class-0 fields are what
// remains of them.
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
