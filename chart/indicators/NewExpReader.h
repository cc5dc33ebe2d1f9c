#pragma once
// CNewExpReader: the reader the library's indicators hand the formula engine. Through it a
// formula reaches other goods ("SH600000$CLOSE") and other indicators of the library.
#include "platform/tavix/NewExpReaderBase.h"

class CNewExpReader : public CNewExpReaderBase
{
public:
    // 1 when the goods table holds the goods.
    int IsGoodsValid(int nGoodsID) override;
    // A new heap copy of the library's indicator of that name, attached to the goods the
    // library entry is attached to; null when the library has none.
    CQNIndBase* NewIndicator(LPCSTR szName) override;
};
