#pragma once
// The encoders of the tick, level-2 trade, level-2 order and price-volume replies
// (core/series/Level2Record.h), for the test server and the tests. Each writes the records and
// the sum so that its decoder gives them back; the count goes before them (WriteCount). Prices
// must be multiples of the goods' price factor, orders without a price must hold 0. FALSE when
// a value cannot be coded.
#include "core/series/Level2Record.h"

#include <vector>

class CBitWriter;
class CGoods;

BOOL WriteListReplyHead(CBitWriter& writer, const CListReplyHead& head);
BOOL EncodeTicks(CBitWriter& writer, const CGoods& goods, const std::vector<CBargain>& records);
BOOL EncodeTrades(CBitWriter& writer, const CGoods& goods, const std::vector<CTrade>& records);
BOOL EncodeOrders(CBitWriter& writer, const CGoods& goods, const std::vector<COrder>& records);
BOOL EncodePVRows(CBitWriter& writer, const CGoods& goods, const std::vector<CTradePV>& records);
