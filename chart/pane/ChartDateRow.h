#pragma once
// CChartDateRow: the 16-pixel row of time labels under a chart's panes. The block's time axis
// fills the labels, the block places the row under the chart rectangle and paints it after the
// panes; the K-line chart starts its sideways drag from it.
#include "chart/pane/ChartPane.h"

#include <vector>

class CChartDateRow
{
public:
    explicit CChartDateRow(CBlockChart* pBlock) : m_pBlock(pBlock) {}

    // The labels by the block's data type, in "vsmallint" and "datetime", with a tick in
    // "little_border" at every bar and tick label. Minute labels that would run into the one
    // before (8 pixels kept free after it) are left out; bar and tick labels are always
    // written. Nothing without labels, block or while hidden.
    void Draw(CDC* pDC);
    BOOL HitTest(CPoint pt) const { return m_bVisible && m_rect.PtInRect(pt); }
    void SetRect(const CRect& rc) { m_rect = rc; }
    const CRect& GetRect() const { return m_rect; }
    void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
    BOOL IsVisible() const { return m_bVisible; }

    std::vector<TimeLabel> m_labels;

private:
    CRect m_rect;
    CBlockChart* m_pBlock;
    BOOL m_bVisible = TRUE;
};
