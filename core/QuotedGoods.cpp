/*
 * Keeps one program-wide list of quoted goods; a flag in each record lets a goods enter only once
 * until the list is cleared.
 */
#include "core/QuotedGoods.h"

#include "core/Goods.h"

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
    CSortArray<CGoods*>& list = GetQuotedGoods();
    // The flags must be reset while the pointers are still listed.
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        list[i]->m_dwQuoteListFlag = 0;
    list.RemoveAll();
}
