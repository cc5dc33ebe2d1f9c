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
#include "core/wire/BitStream.h"
#include "core/goods/DynamicQuote.h"
// The order book, call auction and order flow of a record, and the slow fields, have files of
// their own; a caller of the quote-field decoders gets them all here.
#include "core/goods/QuoteBookCodec.h"
#include "core/goods/QuoteSlowFields.h"

class CGoods;

// Dynamic records.
int DecodeStockRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                      CBitStream& stream);
int DecodeStockRecordFull(CGoods* pGoods, BOOL bLevel2, CDynamicQuote& out, CBitStream& stream);
// The same with the previous record in record itself (bHeld: it holds one), which a whole
// record replaces and a difference updates field by field: on a result of 0 or above, record is
// what DecodeStockRecord gives with a copy of it as the previous record. After a failure it is
// undefined (a caller that needs the previous record then keeps a copy). Faster on differences,
// which change a few fields of the record.
int DecodeStockRecordInPlace(CGoods* pGoods, CDynamicQuote& record, BOOL bHeld, CBitStream& stream);
// The same for a record that starts at a reply buffer's read position, read without a stream:
// the buffer ends where a stream opened on it for this record would leave it.
int DecodeStockRecordInPlace(CGoods* pGoods, CDynamicQuote& record, BOOL bHeld, CBuffer& buffer);
// Whether the stock record at a buffer's read position is a five-level difference (its first two
// bits: not level 2, a difference). Decoded in place, such a record changes only what
// CDynamicQuote::CopyAllButFlowFrom copies until it has decoded, and then clears the order flow;
// every five-level record (whole or a difference) that decoded holds the order flow cleared.
inline bool IsFiveLevelDifferenceAt(const CBuffer& buffer)
{
    return buffer.GetBufferLen() >= 4 && buffer.GetBuffer()[0] >> 6 == 1;
}
inline bool IsFiveLevelRecordAt(const CBuffer& buffer)
{
    return buffer.GetBufferLen() >= 4 && (buffer.GetBuffer()[0] & 0x80) == 0;
}
// The builds of the stock record readers the buffer form above goes through, alike to the bit:
// one for any x86-64 processor, one for processors with BMI2 (CpuHasBitManipulation). Automatic
// takes the second where the processor has it, unless the environment says
// PELVAR_DECODER_BUILD=baseline; the first record decoded makes that choice, once.
enum class StockDecoderBuild
{
    Automatic,
    Baseline,
    BitManipulation,
};
// Makes the buffer form read through build from now on (tests run both builds); false, and
// nothing changed, where this processor cannot run it.
bool UseStockDecoderBuild(StockDecoderBuild build);
// The build the buffer form reads through (Baseline or BitManipulation).
StockDecoderBuild GetStockDecoderBuild();
int DecodeHKRecord(CDynamicQuote& out, CGoods* pGoods, CBitStream& stream,
                   const CDynamicQuote* pPrev);
int DecodeHKRecordFull(CGoods* pGoods, CDynamicQuote& out, CBitStream& stream);
int DecodeFuturesRecord(CGoods* pGoods, const CDynamicQuote* pPrev, CDynamicQuote& out,
                        CBitStream& stream);
int DecodeFuturesRecordFull(CGoods* pGoods, BOOL bLevel2, CDynamicQuote& out, CBitStream& stream);

// CGoods::ApplyDynamicRecord for a record at a reply buffer's read position (bLocked: the caller
// holds the goods' lock): stock records are read straight from the buffer, which ends after the
// record as a stream opened on it would leave it.
int ApplyDynamicRecordOf(CGoods& goods, CBuffer& buffer, CDynamicQuote* pOut, BOOL bLocked);

// Byte sums: the 8-bit sum (carries dropped) of the bytes of the fields a record carries.
BYTE CheckOrderFlowSum(const COrderFlowBlock& block, BOOL bFirst);
BYTE CheckStockRecordSum(const CDynamicQuote& record, BOOL bWithDepth);
BYTE CheckHKRecordSum(const CDynamicQuote& record);
BYTE CheckFuturesRecordSum(const CDynamicQuote& record);
