#include "core/goods/QuotedGoods.h"

#include "core/goods/Goods.h"

CSortArray<CGoods*>& GetQuotedGoods()
{
    static CSortArray<CGoods*> list;
    return list;
}

void NoteGoodsQuoted(CGoods* pGoods)
{
    if (!pGoods || pGoods->m_dwQuoteListFlag != 0)
        return;
    GetQuotedGoods().Add(pGoods);
    pGoods->m_dwQuoteListFlag = 1;
}

void ClearQuotedGoods()
{
    // Only the list: its goods may be going with the goods table.
    GetQuotedGoods().RemoveAll();
}
