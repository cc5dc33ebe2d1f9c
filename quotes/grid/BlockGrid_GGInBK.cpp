#include "quotes/grid/BlockGrid_GGInBK.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockGrid_GGInBK, CBlockGrid)

CBlockGrid_GGInBK::CBlockGrid_GGInBK(CPage* pPage, CPageItem* pItem) : CBlockGrid(pPage, pItem)
{
    m_bLine = 0;
}

void CBlockGrid_GGInBK::SetParamers(const PageParamMap& params)
{
    CBlockGrid::SetParamers(params);
    m_margins.Read(*this);
}

void CBlockGrid_GGInBK::Draw(CDC* pDC)
{
    DrawWithMargins(pDC);
}

void CBlockGrid_GGInBK::SetRect(const CRect& rc)
{
    SetRectWithin(rc, m_margins);
}

int CBlockGrid_GGInBK::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwBoardID)
        return IsVisible() ? 1 : 0;
    CGoodsTable* pTable = GetGoodsTable();
    CGoods* pBoard = GetGoodsMarket(dwGoodsID) == MARKET_BLOCK && pTable
                         ? pTable->GetGoods(dwGoodsID, FALSE)
                         : nullptr;
    const char* pszCategory = nullptr;
    switch (dwGoodsID / 1000)
    {
    case 2001:
        pszCategory = GROUP_CATEGORY_CONCEPT;
        break;
    case 2002:
        pszCategory = GROUP_CATEGORY_INDUSTRY;
        break;
    case 2003:
        pszCategory = GROUP_CATEGORY_REGION;
        break;
    default:
        break;
    }
    // A stock the page selected (one of the members, say) leaves the board's list standing;
    // its row is the one to select.
    if (!pBoard || !pszCategory)
    {
        CBlockWnd::SetGoods(dwGoodsID);
        return 0;
    }
    m_dwBoardID = dwGoodsID;
    CString strName;
    {
        CSingleLock lock(&pBoard->m_lock, TRUE);
        strName = pBoard->GetName();
    }
    SetParamers({{"groupclass", pszCategory}, {"groupname", strName}});
    // Typed on a page where the list is out of sight, the goods is still the page's to open.
    return IsVisible() ? 1 : 0;
}

CBlockWnd* NewBlockGrid_GGInBK(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockGrid_GGInBK(pPage, pItem);
}
