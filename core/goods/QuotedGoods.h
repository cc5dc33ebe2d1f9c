#pragma once
// The application's list of goods that have received quotes, ordered by record address. The
// quote-list, value-data and diagnosis home-list readers enter a goods once, the first time a
// reply brings its quote fields; the goods' quote list flag marks membership. User-interface
// thread only.
#include "core/text/SortArray.h"

class CGoods;

CSortArray<CGoods*>& GetQuotedGoods();
// Enters the goods unless its flag says it is listed, then sets the flag.
void NoteGoodsQuoted(CGoods* pGoods);
// Empties the list; the goods table does so before it destroys its goods.
void ClearQuotedGoods();
