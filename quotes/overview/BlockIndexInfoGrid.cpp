/*
 * Limits the general quote grid to a short list that does not scroll. The base class still loads,
 * requests and draws the data, while the overrides here trim m_arrRows and put back the control's
 * row count after base calls that may change it. That count comes from FitRowCount, which runs
 * when parameters or the rectangle are set; with no rows or no room, a placeholder is drawn
 * instead.
 */
#include "quotes/overview/BlockIndexInfoGrid.h"

#include "core/quotes/GridData.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockIndexInfoGrid, CBlockGrid)

void DrawGridNoDataText(CDC* pDC, const RECT& rc)
{
    CResourceManager* pManager = CResourceManager::getInstance();
    CFont* pOld = pDC->SelectObject(pManager->GetAppFont("normaltext"));
    const COLORREF clrOld = pDC->SetTextColor(pManager->GetAppColor("text"));
    RECT rcText = rc;
    pDC->DrawText("- 暂无数据 -", &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(clrOld);
    if (pOld)
        pDC->SelectObject(pOld);
}

void CBlockIndexInfoGrid::SetParamers(const PageParamMap& params)
{
    CBlockGrid::SetParamers(params);
    m_margins.Read(*this);
    // The base counts the rows of the list; this grid keeps the rows that fit.
    DropRowsPastTheLast();
    FitRowCount();
}

void CBlockIndexInfoGrid::FitRowCount()
{
    // Without a width there is nothing to measure, so the count stays until SetRect provides a
    // rectangle.
    if (m_grid.m_rc.right <= m_grid.m_rc.left)
        return;
    // Room for 14 rows gives 10, room for 6 gives 6. The layout is computed again because it
    // depends on the count.
    m_grid.m_nRowCount = std::min(m_grid.GetRowsPerPage(), INDEXINFO_MAX_ROWS);
    m_grid.RecalcLayout();
}

void CBlockIndexInfoGrid::DropRowsPastTheLast()
{
    if (m_arrRows.size() > INDEXINFO_MAX_ROWS)
        m_arrRows.resize(INDEXINFO_MAX_ROWS);
}

void CBlockIndexInfoGrid::Draw(CDC* pDC)
{
    DrawWithMargins(pDC);
}

void CBlockIndexInfoGrid::SetRect(const CRect& rc)
{
    if (SetRectWithin(rc, m_margins))
        FitRowCount();
}

void CBlockIndexInfoGrid::OnSkinChanged()
{
    CBlockGrid::OnSkinChanged();
    // Never scrolled: the bar has no pictures.
    CScrollBarUI& bar = m_grid.m_scrollBar;
    bar.m_pBack = bar.m_pThumb = bar.m_pArrow1 = bar.m_pArrow2 = bar.m_pGrip = nullptr;
}

void CBlockIndexInfoGrid::SetRows(const CArray<CGoods*, CGoods*>& arrGoods)
{
    m_arrRows.clear();
    // The limit applies to positions in the source list, not to rows kept: if one of the first ten
    // entries is null, nine rows result even when more goods follow.
    for (INT_PTR i = 0; i < arrGoods.GetSize() && i < INDEXINFO_MAX_ROWS; ++i)
        if (arrGoods[i])
            m_arrRows.push_back(arrGoods[i]);
}

void CBlockIndexInfoGrid::SetGroup(const CGroup& group, BOOL bKeepSort)
{
    // The base's row count and layout steps do not apply: the count is what fits.
    const int nRowCount = m_grid.m_nRowCount;
    CBlockGrid::SetGroup(group, bKeepSort);
    DropRowsPastTheLast();
    m_grid.m_nRowCount = nRowCount;
    m_grid.RecalcLayout();
}

BOOL CBlockIndexInfoGrid::OnRequestGridData(CDS_GridData* pRequest)
{
    // The rows are trimmed before the base fills the request, and its range is then forced to
    // begin at the first row, as this grid has no scroll position.
    DropRowsPastTheLast();
    if (!CBlockGrid::OnRequestGridData(pRequest))
        return FALSE;
    pRequest->m_nStart = 0;
    pRequest->m_nRows = static_cast<short>(std::min<int>(pRequest->m_nRows, INDEXINFO_MAX_ROWS));
    return TRUE;
}

void CBlockIndexInfoGrid::OnSockDataRefreshed(CNetworkData* pData)
{
    // An answer to anything but the current request is ignored.
    if (!m_pRequest || pData != m_pRequest)
        return;
    // The total is capped before the base sees it, so that the base does not reckon with more rows
    // than the grid can show.
    if (m_pRequest->m_nTotal > INDEXINFO_MAX_ROWS)
        m_pRequest->m_nTotal = INDEXINFO_MAX_ROWS;
    const int nRowCount = m_grid.m_nRowCount;
    CBlockGrid::OnSockDataRefreshed(pData);
    DropRowsPastTheLast();
    // The base may have set its own count; the layout is redone only when it did.
    if (m_grid.m_nRowCount != nRowCount)
    {
        m_grid.m_nRowCount = nRowCount;
        m_grid.RecalcLayout();
    }
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockIndexInfoGrid::DrawGridBack(CGridUI* pGrid, CDC* pDC, int l, int t, int r, int b)
{
    CBlockGrid::DrawGridBack(pGrid, pDC, l, t, r, b);
    // Nothing to show: no room for a row, or no goods in the list (yet). The rows' own
    // backgrounds (no control given) are not the whole grid's.
    if (pGrid && (m_grid.m_nRowCount == 0 || m_arrRows.empty()))
        DrawGridNoDataText(pDC, m_grid.m_rc);
}

void CBlockIndexInfoGrid::DrawRowBack(CGridUI* pGrid, CDC* pDC, int nRow, int l, int t, int r,
                                      int b, bool bSelected)
{
    // Empty rows would paint over the placeholder.
    if (!m_arrRows.empty())
        CBlockGrid::DrawRowBack(pGrid, pDC, nRow, l, t, r, b, bSelected);
}

void CBlockIndexInfoGrid::DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int nCol, int l, int t,
                                   int r, int b)
{
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const CGridColumn& column = m_arrColumns[nCol];
    // A column with neither title nor field is a spacer and its cells stay blank.
    if (column.m_strTitle.IsEmpty() && column.m_nFieldID == 0)
        return;
    CBlockGrid::DrawCell(pGrid, pDC, nRow, nCol, l, t, r, b);
}

void CBlockIndexInfoGrid::DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b)
{
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const CGridColumn& column = m_arrColumns[nCol];
    CResourceManager* pManager = CResourceManager::getInstance();
    CFont* pOld = pDC->SelectObject(pManager->GetAppFont("normaltext"));
    COLORREF clr = pManager->GetAppColor("title");
    // Colour alone shows the sort: direction 1 takes the "fall" colour, -1 the "rise" colour, and
    // any other value leaves the normal title colour. Handle columns keep the title colour even if
    // their field ID matches.
    if (column.m_nFieldID == m_group.m_nSortField && !column.IsHandle())
    {
        if (m_group.m_cDirection == 1)
            clr = pManager->GetAppColor("fall");
        else if (m_group.m_cDirection == -1)
            clr = pManager->GetAppColor("rise");
    }
    pDC->SetTextColor(clr);
    // The right edge is drawn in by 4 pixels so that right-aligned titles do not touch the next
    // column.
    RECT rc{l, t, r - 4, b};
    pDC->DrawText(column.m_strTitle, &rc, column.m_nFormat);
    if (pOld)
        pDC->SelectObject(pOld);
}

// Returns null when the block cannot be allocated.
CBlockWnd* NewBlockIndexInfoGrid(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockIndexInfoGrid(pPage, pItem);
}
