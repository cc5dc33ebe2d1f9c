#pragma once
// The slow fields of a goods (share capital, reference closes, limits) in their record of their
// own, and the counts and day-number dates the quote and series replies share.
#include "core/wire/BitStream.h"
#include "platform/win/base/WinDef.h"

class CBuffer;
class CGoods;

// Slow fields. They are decoded into a scratch copy and written into the goods only when the
// byte sum matches, so a damaged record changes nothing. 0, -1 without a goods, -2 or -5.
int DecodeGoodsStaticFields(CGoods* pGoods, CBitStream& stream);
int DecodeFuturesStaticFields(CGoods* pGoods, CBitStream& stream);
int DecodeValueStaticFields(CGoods* pGoods, CBitStream& stream);

// The static head of a goods in a quote reply: its 8-byte name, English name, previous close,
// extra word, then its slow fields (by decodeSlowFields; a future's by the futures' own). With
// the slow fields decoded, the goods is classified, its initials are built and its static update
// count rises; otherwise the slow fields' error (below 0) comes back, the head before them
// already stored.
int ReadGoodsStaticHead(CBuffer& buffer, CGoods* pGoods,
                        int (*decodeSlowFields)(CGoods*, CBitStream&));

// A count with T1 (at least 1).
DWORD ReadCount(CBitStream& stream);
// A date sent as a day number with T31, counted from 1980-01-01; yyyymmdd.
DWORD ReadDayDate(CBitStream& stream);
// Day number of a yyyymmdd date from 1980-01-01 (negative before it).
int DayNumberOfDate(DWORD dwDate);
// The yyyymmdd date of a day number counted from 1980-01-01.
DWORD DateOfDayNumber(INT32 nDay);
