#pragma once
// The encoders of the quote fields (core/goods/QuoteFieldCodec.h), for the test server and the
// tests. Each writes a record so that its decoder, given the same goods and previous record,
// gives back the record. Fields a form does not carry must be 0 in the record, and fields the
// decoder derives must hold the derived values (CompleteOrderFlow). FALSE when a value cannot
// be coded; the writer then holds a partial record and must be discarded.
#include "core/wire/BitStream.h"
#include "core/goods/DynamicQuote.h"
#include "core/goods/QuoteFieldCodec.h"

class CBitWriter;
class CGoods;

// How a dynamic record is sent.
struct CQuoteRecordForm
{
    int nPriceFactor = 1;   // f: 1, or 10 for prices sent in tenths of the record unit
    BOOL bLevel2 = FALSE;   // F: ten levels (futures five) and, for stocks, the order flow
    BOOL bWithDepth = TRUE; // the order book (or the call-auction state) travels
    BOOL bPlain = FALSE;    // stocks: amount and trade count without prediction, no book
};

// pPrev null: the whole form; else a difference from pPrev (the goods' previous record).
BOOL EncodeStockRecord(CBitWriter& writer, const CGoods& goods, const CDynamicQuote* pPrev,
                       const CDynamicQuote& record, const CQuoteRecordForm& form);
BOOL EncodeHKRecord(CBitWriter& writer, const CGoods& goods, const CDynamicQuote* pPrev,
                    const CDynamicQuote& record, const CQuoteRecordForm& form);
BOOL EncodeFuturesRecord(CBitWriter& writer, const CGoods& goods, const CDynamicQuote* pPrev,
                         const CDynamicQuote& record, const CQuoteRecordForm& form);

// The slow fields, taken from a goods record. nPriceFactor is the f of the record; prices of
// the goods must be multiples of it.
BOOL EncodeGoodsStaticFields(CBitWriter& writer, const CGoods& goods, int nPriceFactor);
BOOL EncodeFuturesStaticFields(CBitWriter& writer, const CGoods& goods, int nPriceFactor);
BOOL EncodeValueStaticFields(CBitWriter& writer, const CGoods& goods, int nPriceFactor);

BOOL WriteCount(CBitWriter& writer, DWORD dwCount);
BOOL WriteDayDate(CBitWriter& writer, DWORD dwDate);

namespace quotecodec
{

// Writing with a table, the mirror of ReadCoded, ReadPlus and ReadMinus (QuoteFieldRules.h):
// FALSE when the table can code neither the value nor, by its escape, the target itself.
bool PutEscape(CBitWriter& w, const BitCodeTable& t, INT64 v);
bool PutCoded(CBitWriter& w, const BitCodeTable& t, INT64 v);
bool PutValue(CBitWriter& w, const BitCodeTable& t, INT64 v);
bool PutPlus(CBitWriter& w, const BitCodeTable& t, INT64 target, INT64 base);
bool PutMinus(CBitWriter& w, const BitCodeTable& t, INT64 target, INT64 base);

void PutBit(CBitWriter& w, bool b);
// A direction of -1 to 2 in two bits; a time of day (hhmmss) in 18 bits.
bool PutDirection(CBitWriter& w, signed char c);
bool PutTime(CBitWriter& w, DWORD t);
// Seconds since midnight of an hhmmss time.
int Seconds(DWORD t);
// A step of seconds from the previous time when it gives the time back, else the time itself
// as an escape.
bool PutSecondsStep(CBitWriter& w, const BitCodeTable& t, DWORD time, DWORD prev);

} // namespace quotecodec
