#pragma once
// CGoodsDynamic: one row of a quote list or of the value-data request: the goods id, the
// dynamic quote part last decoded for it, and a real value the owner may use. Rows are kept
// sorted by goods id.
#include "core/goods/DynamicQuote.h"
#include "platform/win/base/WinDef.h"

struct CGoodsDynamic
{
    DWORD m_dwGoodsID = 0;
    CDynamicQuote m_dynamic = {};
    // The goods' stamp (CGoods::m_nDynamicStamp) of the record last copied here by the goods; 0
    // when none was. While the goods' stamp is the same, this row holds the goods' record.
    UINT64 m_nStamp = 0;
    double m_dValue = 0;

    DWORD GetSortKey() const { return m_dwGoodsID; }
};
