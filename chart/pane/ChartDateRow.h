#pragma once
// CChartDateRow: the row of time labels under a chart's panes. The block places it under the
// chart rectangle and paints it after the panes; the labels are the time axis's.
#include "chart/pane/ChartPane.h"

#include <vector>

class CChartDateRow
{
public:
    explicit CChartDateRow(CBlockChart* pBlock) : m_pBlock(pBlock) {}

    // The labels in the skin's "datetime" colour and "smallint" font over the row's
    // background, the first from its column on, the others centred on it and kept inside.
    void Draw(CDC* pDC);
    BOOL HitTest(CPoint pt) const { return m_bVisible && m_rect.PtInRect(pt); }
    void SetRect(const CRect& rc) { m_rect = rc; }
    const CRect& GetRect() const { return m_rect; }
    void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
    BOOL IsVisible() const { return m_bVisible; }

    std::vector<TimeLabel> m_labels;

private:
    CBlockChart* m_pBlock;
    CRect m_rect;
    BOOL m_bVisible = TRUE;
};
