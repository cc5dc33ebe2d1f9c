#pragma once
// CBlockGrid_GGInBK ("blockgrid_gginbk"): the quote grid of the member stocks of the board
// (concept, industry or region) that the page has selected as its goods. A stock, or a board the
// goods table does not know, leaves the list as it was. The grid control keeps a margin on
// either side.
#include "quotes/grid/BlockGrid.h"

class CBlockGrid_GGInBK : public CBlockGrid
{
    DECLARE_DYNAMIC(CBlockGrid_GGInBK)
public:
    CBlockGrid_GGInBK(CPage* pPage, CPageItem* pItem);

    void SetParamers(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    // A board other than the one listed becomes the group (its members, under the board's
    // category); nonzero when the block shows that board now.
    int SetGoods(DWORD dwGoodsID) override;
    // A side list: the page's arrow line marks the row of its main list, not this one's.
    void OnSelRowRect(const RECT*) override {}

    // The board whose members are listed; 0 before the first.
    DWORD GetBoardID() const { return m_dwBoardID; }

    CGridMargins m_margins;

private:
    DWORD m_dwBoardID = 0;
};

CBlockWnd* NewBlockGrid_GGInBK(CPage* pPage, CPageItem* pItem);
