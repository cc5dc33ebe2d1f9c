#pragma once
// CBlockRelateGroup ("blockrelategroup"): for the stock the page has selected, the boards it
// belongs to, each with one statistic of the board and the board's leading stock, from its
// own related-groups request (CDS_GroupRelateData). What a cell shows follows the column's
// position: 0 the board, 1 the board's statistic 10, 3 and 4 the leading stock (statistic 18),
// 2, 5 and beyond nothing. A click on the board or the leading stock posts 3081 to the page.
#include "core/quotes/GroupRelateData.h"
#include "quotes/grid/BlockGrid_GGInBK.h"

#include <vector>

// Posted to the page: wParam a goods id, lParam the context's watchlist group id.
#define WM_RELATEGROUP_OPENGOODS 3081

// Where one cell's text comes from.
struct CRelateCell
{
    CGroup* m_pGroup = nullptr; // the board record (columns 0 and 1)
    CGoods* m_pGoods = nullptr; // the leading stock (columns 3 and 4)
    DWORD m_dwGoodsID = 0;      // the goods the cell stands for; 0 for none
    INT64 m_nValue = 0;         // statistic 10 (column 1)
    BOOL m_bValue = FALSE;

    BOOL IsEmpty() const { return !m_pGroup && !m_pGoods; }
};

class CBlockRelateGroup : public CBlockGrid
{
    DECLARE_DYNAMIC(CBlockRelateGroup)
public:
    CBlockRelateGroup(CPage* pPage, CPageItem* pItem) : CBlockGrid(pPage, pItem)
    {
        // The cells follow the columns' positions: they stay where the file puts them.
        m_bFixedColumns = 1;
    }
    ~CBlockRelateGroup() override;

    // ---- Own operations ----
    // Fills the block's own request; true to send it.
    virtual BOOL OnRequestGroupRelateData(CDS_GroupRelateData* pRequest);
    // The statistics asked for (-1, 10 and 18 unless set before); the rows emptied.
    virtual void PrepareFields();

    void SetParamers(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    int SetGoods(DWORD dwGoodsID) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnMouseMoveCell(CGridUI*, int nPageRow, int nCol, int x, int y) override;
    void OnDblClickRow(CGridUI*, int, int, int, int) override {}
    void OnClickTitle(CGridUI*, int, int, int) override {}
    void OnFirstRowChanged(CGridUI*, int, int) override;
    // A side list: the page's arrow line marks the row of its main list, not this one's.
    void OnSelRowRect(const RECT*) override {}

    // The source of a cell by row and column position.
    CRelateCell GetRelateCell(int nRow, int nCol) const;

    CDS_GroupRelateData* m_pGroupRequest = nullptr;
    signed char m_cGroupSortDir = 0;
    short m_nGroupSortID = -1;
    std::vector<CGroup*> m_arrGroups;
    CArray<CGroupField, const CGroupField&> m_arrFields;
    short m_nRowCount = 0;
    DWORD m_dwShownGoodsID = 0;
    CGridMargins m_margins;
};

CBlockWnd* NewBlockRelateGroup(CPage* pPage, CPageItem* pItem);
