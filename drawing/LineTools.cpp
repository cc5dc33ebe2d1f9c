/*
 * Turns two anchors, (m_x1, m_y1) and (m_x2, m_y2), into the pixels of lines, rays, arrows, fans
 * and an apex figure, working in window coordinates where y grows downward. Segments and fans also
 * keep the ends they drew, and their hit tests measure against those, so a click is judged by the
 * last paint and not by anchors changed since. The fans share one edge calculation, which restarts
 * the kept ends before any ray is added. The slope label appears only during a drag with labels
 * off.
 */
#include "drawing/LineTools.h"

#include "platform/win/mfc/AfxWin.h"

#include <algorithm>
#include <cmath>

namespace
{

// The parameter is long long so that callers multiply and add in 64 bits and narrow only here; a
// steep line extended to the plot edge could otherwise overflow an int.
int LineToolsClamp(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, -100000000LL, 100000000LL));
}

} // namespace

// Segment and trend line ------------------------------------------------------------------------

BOOL CLineTool::HitBody(int x, int y)
{
    return PointToSegmentDistance(x, y, m_xl, m_yl, m_xr, m_yr) <= 3.0;
}

// Stores the ends before drawing, since HitBody reads them. An extended line therefore reacts
// along its whole drawn length, not just between its anchors.
void CLineTool::DrawSegment(CDC* pDC, CPen* pPen, int xl, int yl, int xr, int yr, int nLabels,
                            int nDragging)
{
    m_xl = xl;
    m_yl = yl;
    m_xr = xr;
    m_yr = yr;
    DrawDirectLine(pDC, pPen, xl, yl, xr, yr);
    if (!nLabels && nDragging)
        SlopeLabel(pDC);
}

void CLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    if (m_x1 < m_x2)
        DrawSegment(pDC, pPen, m_x1, m_y1, m_x2, m_y2, nLabels, nDragging);
    else
        DrawSegment(pDC, pPen, m_x2, m_y2, m_x1, m_y1, nLabels, nDragging);
}

void CQSLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    if (m_x1 == m_x2)
    {
        // Its own full-height vertical, so the line is seen and hit along the whole plot.
        DrawSegment(pDC, pPen, m_x1, rcPlot.top, m_x1, rcPlot.bottom, nLabels, nDragging);
        return;
    }
    // The division needs dx nonzero, which the vertical case above ensures. Multiplying first
    // keeps the slope's fraction: anchors (100,200) and (200,250) in a plot from x 0 to 400 give
    // yl = 200 - 50 = 150 and yr = 200 + 150 = 350.
    const long long dx = static_cast<long long>(m_x2) - m_x1;
    const long long dy = static_cast<long long>(m_y2) - m_y1;
    const int yl = LineToolsClamp(m_y1 + dy * (rcPlot.left - m_x1) / dx);
    const int yr = LineToolsClamp(m_y1 + (rcPlot.right - m_x1) * dy / dx);
    DrawSegment(pDC, pPen, rcPlot.left, yl, rcPlot.right, yr, nLabels, nDragging);
}

// Ray and arrow --------------------------------------------------------------------------------

void CSHEXIANTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    m_arrSegments.clear();
    RayToEdge(m_x1, m_y1, m_x2, m_y2, pDC, pPen, nLabels, nDragging);
}

void CJianTouTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                             int /*nDragging*/)
{
    DrawDirectLine(pDC, pPen, m_x1, m_y1, m_x2, m_y2);
    // The head is two 10-pixel strokes running back from the second anchor along the axes. From
    // (0,0) to (100,50) they end at (90,50) and (100,40); on equal coordinates they go left and
    // up.
    DrawDirectLine(pDC, pPen, m_x2, m_y2, m_x2 < m_x1 ? m_x2 + 10 : m_x2 - 10, m_y2);
    DrawDirectLine(pDC, pPen, m_x2, m_y2, m_x2, m_y2 < m_y1 ? m_y2 + 10 : m_y2 - 10);
}

// Vertical and horizontal lines -----------------------------------------------------------------

void CChuiZhiTool::DrawHandles(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    // Right and bottom are exclusive in a RECT, so -2 and +3 make a 5 by 5 square centred on the
    // anchor. It is inverted whole as soon as part of it overlaps the plot.
    RECT rcHandle{m_x2 - 2, m_y2 - 2, m_x2 + 3, m_y2 + 3};
    RECT rcMeet{};
    if (::IntersectRect(&rcMeet, &rcHandle, &rcPlot))
        pDC->InvertRect(&rcHandle);
}

void CChuiZhiTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                             int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_arrSegments.clear();
    // Only the second anchor's x places the line; the first anchor plays no part.
    DrawLine(pDC, pPen, m_x2, rcPlot.top, m_x2, rcPlot.bottom);
    if (nLabels && m_pManager != nullptr)
    {
        CString strBar;
        strBar.Format("%d", m_pManager->XToBar(m_x2));
        DrawToolTextOut(pDC, m_x2, rcPlot.top, strBar);
    }
}

void CShuiPingTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                              int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_arrSegments.clear();
    DrawLine(pDC, pPen, rcPlot.left, m_y2, rcPlot.right, m_y2);
    if (nLabels && m_pManager != nullptr)
    {
        CString strPrice;
        strPrice.Format("%.2f", m_pManager->YToPrice(m_y2));
        DrawToolTextOut(pDC, rcPlot.left, m_y2, strPrice);
    }
}

// Fans -----------------------------------------------------------------------------------------

BOOL CGanTool::HitBody(int x, int y)
{
    for (int i = 0; i < m_nCount && i < 7; ++i)
        if (PointToSegmentDistance(x, y, m_x1, m_y1, m_ptEnds[i].x, m_ptEnds[i].y) <= 3.0)
            return TRUE;
    return FALSE;
}

// Every ray is drawn, but only the first seven ends are kept for HitBody, which is enough for the
// largest fan here: one solid ray and six dotted.
void CGanTool::FanRay(CDC* pDC, CPen* pPen, int x, int y)
{
    DrawDirectLine(pDC, pPen, m_x1, m_y1, x, y);
    if (m_nCount < 7)
        m_ptEnds[m_nCount++] = POINT{x, y};
}

// Returns true with nEdge, the plot side the second anchor points to, and f, the ray's vertical
// offset from the first anchor there. With (100,200), (150,220) and a right edge of 400, f = 20 *
// 300 / 50 = 120. On false the single vertical ray is already drawn and both outputs are
// untouched, so callers add no rays.
bool CGanTool::FanEdge(CDC* pDC, CPen* pPen, int& nEdge, int& f)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_nCount = 0;
    if (m_x1 == m_x2)
    {
        // No slope: one ray toward B's side.
        FanRay(pDC, pPen, m_x1, m_y2 < m_y1 ? rcPlot.top : rcPlot.bottom);
        return false;
    }
    const long long dx = static_cast<long long>(m_x2) - m_x1;
    const long long dy = static_cast<long long>(m_y2) - m_y1;
    if (dx < 1)
    {
        nEdge = rcPlot.left;
        f = LineToolsClamp(-(dy * (m_x1 - nEdge) / dx));
    }
    else
    {
        nEdge = rcPlot.right;
        f = LineToolsClamp(dy * (nEdge - m_x1) / dx);
    }
    return true;
}

void CGanTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    int nEdge = 0;
    int f = 0;
    if (FanEdge(pDC, pPen, nEdge, f))
    {
        FanRay(pDC, pPen, nEdge, LineToolsClamp(static_cast<long long>(m_y1) + f));
        // Steeper and flatter rays come in pairs. With m_y1 = 200 and f = 120, l = 2 ends at 440
        // and 260, and l = 8 at 1160 and 215.
        for (int l : {2, 4, 8})
        {
            FanRay(pDC, pDotPen, nEdge, LineToolsClamp(m_y1 + static_cast<long long>(l) * f));
            FanRay(pDC, pDotPen, nEdge, LineToolsClamp(static_cast<long long>(m_y1) + f / l));
        }
    }
    if (!nLabels && nDragging)
        SlopeLabel(pDC);
}

// The float casts affect pixels because the product is later truncated: 0.618 as a float is
// slightly low, so f = 1000 gives 617, not 618.
CSZTool::CSZTool()
    : m_dRatios{static_cast<float>(0.333), static_cast<float>(0.382), static_cast<float>(0.5),
                static_cast<float>(0.618), static_cast<float>(0.667)}
{
}

void CSZTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    int nEdge = 0;
    int f = 0;
    if (FanEdge(pDC, pPen, nEdge, f))
    {
        FanRay(pDC, pPen, nEdge, LineToolsClamp(static_cast<long long>(m_y1) + f));
        for (double r : m_dRatios)
            FanRay(pDC, pDotPen, nEdge,
                   LineToolsClamp(static_cast<long long>(m_y1) + static_cast<int>(f * r)));
    }
    if (!nLabels && nDragging)
        SlopeLabel(pDC);
}

void CDCJDLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    // FanEdge is not used here, so the count is reset by hand. The rays stop at the second
    // anchor's height: at it, straight above or below the first anchor, and at its mirror image.
    // Anchors (100,200) and (160,120) mirror to x = 40.
    m_nCount = 0;
    FanRay(pDC, pPen, m_x2, m_y2);
    FanRay(pDC, pPen, m_x1, m_y2);
    FanRay(pDC, pPen, LineToolsClamp(2LL * m_x1 - m_x2), m_y2);
    if (!nLabels && nDragging)
        SlopeLabel(pDC);
}

// Vanishing point ------------------------------------------------------------------------------

bool CJXDTool::Apex(int xA, int yA, int xB, int yB, POINT& ptApex)
{
    if (xA == xB && yA == yB)
        return false;
    const bool bAFirst = xA < xB;
    const double xL = bAFirst ? xA : xB;
    const double yL = bAFirst ? yA : yB;
    const double dx = (bAFirst ? xB : xA) - xL;
    const double dy = yL - (bAFirst ? yB : yA);
    const double len = std::sqrt(dx * dx + dy * dy);
    // A vertical pair gives atan(+-inf), a right angle: no NaN.
    const double t = std::atan(dy / dx);
    // u and v are the apex offset along and across the pair, before rotation by t. They give a 30
    // degree angle at the apex, 105 at the left end and 45 at the right. A level pair (100,300),
    // (200,300) has u = -36.6 and v = 136.6, so the apex is (63,163).
    const double u = (1 - std::sqrt(3.0)) / 2 * len;
    double v = (1 + std::sqrt(3.0)) / 2 * len;
    // dy is positive when the pair rises to the right; the flip then puts the apex below the line
    // instead of above.
    if (dy > 0)
        v = -v;
    const double px = xL + std::cos(t) * u - std::sin(t) * v;
    const double py = yL - (std::sin(t) * u + std::cos(t) * v);
    // Clamped while still double, because converting an out-of-range double to an integer is
    // undefined.
    ptApex.x = static_cast<int>(std::clamp(px, -1e8, 1e8));
    ptApex.y = static_cast<int>(std::clamp(py, -1e8, 1e8));
    return true;
}

void CJXDTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int /*nLabels*/, int /*nDragging*/)
{
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y2);
    POINT ptApex{};
    // Coinciding anchors have no angle: A-B alone.
    if (!Apex(m_x1, m_y1, m_x2, m_y2, ptApex))
        return;
    const bool bAFirst = m_x1 < m_x2;
    DrawLine(pDC, pDotPen, bAFirst ? m_x1 : m_x2, bAFirst ? m_y1 : m_y2, ptApex.x, ptApex.y);
    DrawLine(pDC, pDotPen, bAFirst ? m_x2 : m_x1, bAFirst ? m_y2 : m_y1, ptApex.x, ptApex.y);
}
