/*
 * Draws five constructions from two items: item 0 holds A-B, and item 1's end is C. In four of
 * them the item 0 branch empties m_arrSegments and item 1 then adds to it, so item 0 must be drawn
 * first; the pitchfork empties it on every call. The fence and the multi-channel share ParallelY
 * for lines through C and LeftGap for the spacing. Both helpers divide by the width of A-B, so
 * each DrawItem turns a vertical A-B aside before reaching them.
 */
#include "drawing/ConstructionTools.h"

#include "platform/win/mfc/AfxWin.h"

#include <cstdlib>

namespace
{
// (a * b) / c in integers, the product first; c is never 0 here.
int ConstructionMulDiv(int a, int b, int c)
{
    // The 64-bit product cannot overflow, and dividing last keeps the precision; the quotient
    // truncates toward zero, so 7 * 3 / 2 gives 10 and -7 * 3 / 2 gives -10.
    return static_cast<int>(static_cast<long long>(a) * b / c);
}
} // namespace

// The parallel line --------------------------------------------------------------------------

int CNewPXXTool::ParallelY(int x) const
{
    const CLineItem& base = m_arrItems[0];
    const CLineItem& third = m_arrItems[1];
    // With A (0, 0), B (100, 50) and C (20, 80), x = 200 gives 80 + 180 * 50 / 100 = 170. Item 1
    // must exist.
    return third.y2 + ConstructionMulDiv(x - third.x2, base.y2 - base.y1, base.x2 - base.x1);
}

void CNewPXXTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                           int nDragging)
{
    if (!HasItem(i))
        return;
    const CLineItem& base = m_arrItems[0];
    RECT rcPlot{};
    GetPlot(rcPlot);
    if (i == 0)
    {
        m_arrSegments.clear();
        FullLine(base.x1, base.y1, base.x2, base.y2, pDC, pPen, nLabels, nDragging);
        return;
    }
    const CLineItem& third = m_arrItems[1];
    if (i != 1 || !third.HasStart())
        return;
    // A vertical A-B would make ParallelY divide by zero, so its parallel is drawn as the vertical
    // through C.
    if (base.x2 == base.x1)
        DrawLine(pDC, pPen, third.x2, rcPlot.bottom, third.x2, rcPlot.top);
    else
        DrawLine(pDC, pPen, rcPlot.left, ParallelY(rcPlot.left), rcPlot.right,
                 ParallelY(rcPlot.right));
}

// The parallelogram --------------------------------------------------------------------------

void CPxsbxTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                          int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& base = m_arrItems[0];
    if (i == 0)
    {
        m_arrSegments.clear();
        DrawLine(pDC, pPen, base.x1, base.y1, base.x2, base.y2);
        return;
    }
    const CLineItem& third = m_arrItems[1];
    // An item 1 without a start is still drawn once its end has left (0, 0).
    if (i != 1 || (!third.HasStart() && third.x2 == 0 && third.y2 == 0))
        return;
    // D completes the figure: A (10, 10), B (50, 20) and C (60, 70) give D (20, 60). A-B itself
    // came with item 0, so three sides remain.
    const int xD = base.x1 + third.x2 - base.x2;
    const int yD = base.y1 + third.y2 - base.y2;
    DrawLine(pDC, pPen, base.x2, base.y2, third.x2, third.y2);
    DrawLine(pDC, pPen, base.x1, base.y1, xD, yD);
    DrawLine(pDC, pPen, third.x2, third.y2, xD, yD);
}

void CPxsbxTool::GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2)
{
    // The anchors and the selection this call leaves are replaced below; a press that hits nothing
    // ends with -1 and four zeros.
    CTriangleTool::GetAnchorsAt(x, y, x1, y1, x2, y2);
    m_nSelectedItem = -1;
    x1 = y1 = x2 = y2 = 0;
    if (m_arrItems.empty())
        return;
    const CLineItem& base = m_arrItems[0];
    // A-B is tested first, so a press at corner B, which B-C shares, picks item 0.
    if (PointToSegmentDistance(x, y, base.x1, base.y1, base.x2, base.y2) <= 3.0)
        m_nSelectedItem = 0;
    else if (m_arrItems.size() > 1 && HitBody(x, y))
        m_nSelectedItem = 1;
    if (m_nSelectedItem < 0)
        return;
    const CLineItem& item = m_arrItems[m_nSelectedItem];
    x1 = item.x1;
    y1 = item.y1;
    x2 = item.x2;
    y2 = item.y2;
}

// The fence ----------------------------------------------------------------------------------

int CZLXTool::LeftGap() const
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    const CLineItem& base = m_arrItems[0];
    const CLineItem& third = m_arrItems[1];
    const int dx = base.x2 - base.x1;
    const int dy = base.y2 - base.y1;
    // Positive when C's parallel is lower on the screen than A-B. A (0, 0), B (100, 50), C (20,
    // 80) and a left edge of 0 give -10 + 80 - 0 - 0 = 70.
    return ConstructionMulDiv(dy, rcPlot.left - third.x2, dx) + third.y2 -
           ConstructionMulDiv(dy, rcPlot.left - base.x1, dx) - base.y1;
}

void CZLXTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    if (!HasItem(i))
        return;
    const CLineItem& base = m_arrItems[0];
    RECT rcPlot{};
    GetPlot(rcPlot);
    if (i == 0)
    {
        m_arrSegments.clear();
        FullLine(base.x1, base.y1, base.x2, base.y2, pDC, pPen, nLabels, nDragging);
        return;
    }
    const CLineItem& third = m_arrItems[1];
    if (i != 1 || !third.HasStart() || base.x2 == base.x1)
        return;
    int d = std::abs(LeftGap());
    // A zero step, with C on A-B, would keep both loops below from ever advancing.
    if (d == 0)
        d = 1;
    const int yl = ParallelY(rcPlot.left);
    const int yr = ParallelY(rcPlot.right);
    const bool bFalls = yr > yl;
    // Down the screen: until a line lies wholly below the bottom.
    for (long long f = 0;; f += d)
    {
        const long long yLeft = yl + f;
        const long long yRight = yr + f;
        DrawLine(pDC, pPen, rcPlot.left, static_cast<int>(yLeft), rcPlot.right,
                 static_cast<int>(yRight));
        // Screen y grows downward, so the line's upper end decides: the left one when it falls to
        // the right, else the right one.
        if ((bFalls ? yLeft : yRight) > rcPlot.bottom)
            break;
    }
    // Up the screen: until a line lies wholly above the top.
    for (long long f = -d;; f -= d)
    {
        const long long yLeft = yl + f;
        const long long yRight = yr + f;
        // Here the lower end decides. A line that does not fall is tested before drawing, a
        // falling one after, so the latter draws one line beyond the top.
        if (!bFalls && yLeft < rcPlot.top)
            break;
        DrawLine(pDC, pPen, rcPlot.left, static_cast<int>(yLeft), rcPlot.right,
                 static_cast<int>(yRight));
        if (bFalls && yRight < rcPlot.top)
            break;
    }
}

// The multi-channel --------------------------------------------------------------------------

void CDTDXTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                         int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& base = m_arrItems[0];
    const int dx = base.x2 - base.x1;
    const int dy = base.y2 - base.y1;
    RECT rcPlot{};
    GetPlot(rcPlot);
    if (i == 0)
    {
        m_arrSegments.clear();
        if (dx == 0)
            DrawLine(pDC, pPen, base.x1, rcPlot.top, base.x1, rcPlot.bottom);
        else
            DrawLine(pDC, pPen, rcPlot.left,
                     base.y1 + ConstructionMulDiv(dy, rcPlot.left - base.x1, dx), rcPlot.right,
                     base.y1 + ConstructionMulDiv(rcPlot.right - base.x1, dy, dx));
        return;
    }
    const CLineItem& third = m_arrItems[1];
    if (i != 1 || !third.HasStart() || dx == 0)
        return;
    // The sign of the gap is kept, so subtracting k * q steps from C toward A-B on either side. A
    // gap of 70 gives q = 14 and offsets 0, 14, 28, 42 and 56; a fifth step would land on A-B. A
    // gap under 5 pixels gives q = 0 and the five lines coincide.
    const int q = LeftGap() / 5;
    const int yl = ParallelY(rcPlot.left);
    const int yr = ParallelY(rcPlot.right);
    for (int k = 0; k <= 4; ++k)
        DrawLine(pDC, pPen, rcPlot.left, yl - k * q, rcPlot.right, yr - k * q);
}

// The pitchfork ------------------------------------------------------------------------------

void CADLYCXTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int /*nLabels*/,
                           int /*nDragging*/)
{
    // Emptied for item 1 as well, which is why that branch has to put A-B back itself.
    m_arrSegments.clear();
    if (!HasItem(i))
        return;
    const CLineItem& base = m_arrItems[0];
    if (i == 0)
    {
        DrawDirectLine(pDC, pPen, base.x1, base.y1, base.x2, base.y2);
        return;
    }
    const CLineItem& third = m_arrItems[1];
    if (i != 1 || !third.HasStart())
        return;
    // A-B counts for the hit test though it was drawn directly.
    m_arrSegments.push_back(POINT{base.x1, base.y1});
    m_arrSegments.push_back(POINT{base.x2, base.y2});
    const int xB = base.x2;
    const int yB = base.y2;
    // Quarter steps from B to C, with qy counted upward, hence the minus signs on y below. B (100,
    // 200) and C (180, 120) give qx = qy = 20 and the middle M (140, 160).
    const int qx = (third.x2 - xB) / 4;
    const int qy = (yB - third.y2) / 4;
    const int xM = xB + 2 * qx;
    const int yM = yB - 2 * qy;
    // The rays draw no slope label: the anchors of this object are its items'.
    RayToEdge(base.x1, base.y1, xM, yM, pDC, pPen, 1, 0);
    for (int v = 0; v <= 8; ++v)
    {
        // Step 4 is M, whose ray is the median already drawn with the solid pen. Steps 2 and 6
        // start at B and, up to truncation, at C; 0 and 8 lie half of B-C beyond them.
        if (v == 4)
            continue;
        const int xP = xB + (v - 2) * qx;
        const int yP = yB - (v - 2) * qy;
        // Adding M - A to the start gives a second point that makes the ray parallel to the
        // median.
        RayToEdge(xP, yP, xP + xM - base.x1, yP + yM - base.y1, pDC, pDotPen, 1, 0);
    }
    // The dotted line joins the starts of steps 0 and 8; the solid B-C is then drawn over its
    // middle.
    DrawDirectLine(pDC, pDotPen, xB - 2 * qx, yB + 2 * qy, xB + 6 * qx, yB - 6 * qy);
    DrawDirectLine(pDC, pPen, xB, yB, third.x2, third.y2);
}
