/*
 * Goods and indicators that a formula names are looked up in the goods table and the indicator
 * library.
 */
#include "chart/indicators/NewExpReader.h"

#include "chart/indicators/QNInd.h"
#include "chart/indicators/QNIndClass.h"
#include "core/goods/GoodsTable.h"

int CNewExpReader::IsGoodsValid(int nGoodsID)
{
    return GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoodsID), FALSE) ? 1 : 0;
}

CQNIndBase* CNewExpReader::NewIndicator(LPCSTR szName)
{
    const CQNIndClass& library = CQNIndClass::GetInstance();
    const int i = library.FindInd(szName ? szName : "");
    if (i < 0)
        return nullptr;
    // A copy is handed out, so changing it leaves the library's entry as it was.
    return new CQNInd(library.m_arrInd[i]);
}
