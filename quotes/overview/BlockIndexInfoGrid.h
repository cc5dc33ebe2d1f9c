#pragma once
// CBlockIndexInfoGrid ("blockIndexInfoGrid"): a small quote grid of at most ten rows without
// scrolling (the recently viewed goods, the watchlist, the main indices): as many rows as fit,
// at most ten, whatever the data; the sort column's title coloured but without an arrow; a
// placeholder while there is nothing to show; no sorting by title, no column sizing or moving.
#include "quotes/grid/BlockGrid_GGInBK.h"

// Most rows the small grid shows and asks for.
#define INDEXINFO_MAX_ROWS 10

class CBlockIndexInfoGrid : public CBlockGrid
{
    DECLARE_DYNAMIC(CBlockIndexInfoGrid)
public:
    CBlockIndexInfoGrid(CPage* pPage, CPageItem* pItem) : CBlockGrid(pPage, pItem)
    {
        // The columns stay as the file gives them.
        m_bFixedColumns = 1;
    }

    void SetParamers(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    void OnSkinChanged() override;
    BOOL OnRequestGridData(CDS_GridData* pRequest) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void SetGroup(const CGroup& group, BOOL bKeepSort) override;
    void SetRows(const CArray<CGoods*, CGoods*>& arrGoods) override;

    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b) override;
    void OnClickTitle(CGridUI*, int, int, int) override {}

    CGridMargins m_margins;

private:
    // The grid control's row count: the rows that fit, at most ten.
    void FitRowCount();
    void DropRowsPastTheLast();
};

// "- 暂无数据 -" centred in a rectangle in the skin's "normaltext" font and "text" colour.
void DrawGridNoDataText(CDC* pDC, const RECT& rc);

CBlockWnd* NewBlockIndexInfoGrid(CPage* pPage, CPageItem* pItem);
