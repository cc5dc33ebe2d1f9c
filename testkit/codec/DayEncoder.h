#pragma once
// The bar encoder (core/series/DayRecord.h), for the test server and the tests. It writes what
// DecodeBars reads back to the same bars: bars in ascending key order, prices multiples of the
// goods' price factor, minute bars of one kind's keys. bPlain sends the amount without
// prediction and values C and D. FALSE when a value cannot be coded; the writer then holds a
// partial stream and must be discarded.
#include "core/series/DayRecord.h"

#include <vector>

class CBitWriter;
class CGoods;

BOOL EncodeBars(CBitWriter& writer, const CGoods& goods, const std::vector<CDay>& bars, int nKind,
                BOOL bPlain);
