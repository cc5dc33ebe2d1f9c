#pragma once
// Decoders of the quote fields that grid and value replies carry as bit streams (their
// encoders, which only the test server and the tests use, are in testkit/codec).
//
// A dynamic quote record (CDynamicQuote) travels whole or as a difference from the goods'
// previous record, in one of three forms: stocks and funds, Hong Kong (markets 3 and 5) and
// index futures (market 4). The slowly changing fields of a goods (share capital, reference
// closes, limits) travel in a record of their own. Every record ends with an 8-bit byte sum.
//
// Results of the dynamic-record decoders:
//    0  decoded with the order book (the goods takes the depth)
//    1  decoded without the order book (stock records only)
//   -1  no goods, or a difference without a previous record
//   -2  the stream ran out, held no matching code, or held a count or position that does not
//       fit the record (a level count above the book size, a slot outside the book)
//   -5  the byte sum did not match
// What was decoded before a failure stays in the out record; callers apply a record only on a
// result of 0 or above. After -2 the stream stands where the record began (a damaged record's
// end cannot be known); after 0, 1 and -5 it stands after the record.
// The parts below that throw leave the stream where they began, too.
#include "core/net/BitStream.h"
#include "core/quotes/DynamicQuote.h"

class CGoods;

// Book size of a record kind: levels per side L (1, 5 or 10) and the bits W of a slot index.
// Stocks and Hong Kong: level-2 10 levels, else 5; futures: level-2 5 levels, else 1.
struct CDepthShape
{
    int nLevels;
    int nIndexBits;
};
CDepthShape GetDepthShape(int nMarket, BOOL bLevel2);

// Dynamic records.
int DecodeStockRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                      CBitStream& stream);
int DecodeStockRecordFull(CGoods* pGoods, BOOL bLevel2, CDynamicQuote& out, CBitStream& stream);
int DecodeHKRecord(CDynamicQuote& out, CGoods* pGoods, CBitStream& stream,
                   const CDynamicQuote* pPrev);
int DecodeHKRecordFull(CGoods* pGoods, CDynamicQuote& out, CBitStream& stream);
int DecodeFuturesRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                        CBitStream& stream);
int DecodeFuturesRecordFull(CGoods* pGoods, BOOL bLevel2, CDynamicQuote& out, CBitStream& stream);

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

// Byte sums: the 8-bit sum (carries dropped) of the bytes of the fields a record carries.
BYTE CheckOrderFlowSum(const COrderFlowBlock& block, BOOL bFirst);
BYTE CheckStockRecordSum(const CDynamicQuote& record, BOOL bWithDepth);
BYTE CheckHKRecordSum(const CDynamicQuote& record);
BYTE CheckFuturesRecordSum(const CDynamicQuote& record);

// Slow fields. They are decoded into a scratch copy and written into the goods only when the
// byte sum matches, so a damaged record changes nothing. 0, -1 without a goods, -2 or -5.
int DecodeGoodsStaticFields(CGoods* pGoods, CBitStream& stream);
int DecodeFuturesStaticFields(CGoods* pGoods, CBitStream& stream);
int DecodeValueStaticFields(CGoods* pGoods, CBitStream& stream);

// A count with T1 (at least 1).
DWORD ReadCount(CBitStream& stream);
// A date sent as a day number with T31, counted from 1980-01-01; yyyymmdd.
DWORD ReadDayDate(CBitStream& stream);
// Day number of a yyyymmdd date from 1980-01-01 (negative before it).
int DayNumberOfDate(DWORD dwDate);
// The yyyymmdd date of a day number counted from 1980-01-01.
DWORD DateOfDayNumber(INT32 nDay);
