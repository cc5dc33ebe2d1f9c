#pragma once
// The order book, call-auction state and order flow of a dynamic quote record
// (QuoteFieldCodec.h): the book's shape, the decoders of these parts and the order flow's
// derived fields. The record decoders read the parts inline (QuoteBookReaders.h); the
// functions here read one part from a stream, as tests and tools do.
#include "core/wire/BitStream.h"
#include "core/goods/DynamicQuote.h"

// Book size of a record kind: levels per side L (1, 5 or 10) and the bits W of a slot index.
// Stocks and Hong Kong: level-2 10 levels, else 5; futures: level-2 5 levels, else 1.
struct CDepthShape
{
    int nLevels;
    int nIndexBits;
};
CDepthShape GetDepthShape(int nMarket, BOOL bLevel2);

// Parts of a dynamic record. These throw the stream's int codes (and -2 for a count or slot
// that does not fit the book); the record decoders catch them.
void DecodeDepth(BOOL bLevel2, CBitStream& stream, CDynamicQuote& out, const CDynamicQuote& prev,
                 int nMarket);
void DecodeDepthFull(BOOL bLevel2, CDynamicQuote& out, CBitStream& stream, int nMarket);
// The 2L prices of a book (slot 0 the lowest bid, slot L-1 the best bid, slot L the best ask)
// from an anchor and steps. -1, leaving the ladder untouched, when L is not 1, 5 or 10 or a
// count is above L.
int DecodePriceLadder(int nLevels, CBitStream& stream, int nBidLevels, int nAskLevels, int* pLadder,
                      int nLast);
void DecodeOrderFlow(const COrderFlowBlock& prev, CBitStream& stream, COrderFlowBlock& out,
                     const CDynamicQuote& record, BOOL bFirst);
void DecodeOrderFlowFull(CBitStream& stream, COrderFlowBlock& out, const CDynamicQuote& record,
                         BOOL bFirst);
void DecodeAuction(const CDynamicQuote& prev, CDynamicQuote& out, CBitStream& stream);
void DecodeAuctionFull(CDynamicQuote& out, CBitStream& stream);

// Fills the class-0 fields of an order-flow block that the stream does not carry: in the
// first block the buy and sell volumes and amounts (the rest of the record's volume and
// amount); in the second the second count (the rest of the trade count, when there is one)
// and the sell volume and amount.
void CompleteOrderFlow(COrderFlowBlock& block, const CDynamicQuote& record, BOOL bFirst);
