#include "drawing/RatioTools.h"

#include "platform/win/mfc/AfxWin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{

// Screen coordinates far beyond any plot; keeps products of big moves inside an int.
int RatioClamp(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, -100000000LL, 100000000LL));
}

int RatioRound(double d)
{
    if (!std::isfinite(d))
        return 0;
    return static_cast<int>(std::clamp(d, -1e8, 1e8));
}

CString RatioFormat(const char* pszFormat, double a, double b)
{
    CString str;
    str.Format(pszFormat, a, b);
    return str;
}

// A percentage of a move, or "--" when there is nothing to divide by.
CString RatioPercent(double d, double dBase)
{
    if (dBase == 0.0)
        return CString("--");
    CString str;
    str.Format("%.2f%%", d / dBase * 100);
    return str;
}

CString RatioPrice(const char* pszFormat, double d)
{
    CString str;
    str.Format(pszFormat, d);
    return str;
}

} // namespace

void DrawToolTextAt(CDC* pDC, int x, int y, const CString& strText, bool bRightEnd, bool bBottomAtY)
{
    if (pDC == nullptr)
        return;
    const CSize size = pDC->GetTextExtent(strText);
    DrawToolTextOut(pDC, bRightEnd ? x - size.cx : x, bBottomAtY ? y - size.cy : y, strText);
}

void DrawToolTextInBox(CDC* pDC, int xa, int ya, int xb, int yb, const CString& strText,
                       UINT nFormat)
{
    if (pDC == nullptr)
        return;
    RECT rc{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rc, nFormat | DT_SINGLELINE | DT_NOCLIP);
    pDC->SetBkMode(nOldMode);
}

// Golden section family ------------------------------------------------------------------------

CGoldLineTool::CGoldLineTool() : m_arrLevels{0, 236, 382, 500, 618, 1000, 1618, 2618} {}

CBDLineTool::CBDLineTool()
{
    m_arrLevels = {0, 250, 333, 500, 1000};
}

CBFBLineTool::CBFBLineTool()
{
    m_arrLevels = {0, 125, 250, 333, 375, 500, 625, 667, 750, 875, 1000};
}

BOOL CGoldLineTool::IsBigEnough()
{
    return std::abs(m_y2 - m_y1) > 5;
}

int CGoldLineTool::LevelY(int nLevel) const
{
    return RatioClamp(m_y1 + static_cast<long long>(m_y2 - m_y1) * nLevel / 1000);
}

BOOL CGoldLineTool::HitBody(int /*x*/, int y)
{
    for (int nLevel : m_arrLevels)
    {
        const int yLevel = LevelY(nLevel);
        if (y >= yLevel - 3 && y <= yLevel + 3)
            return TRUE;
    }
    return FALSE;
}

void CGoldLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_arrSegments.clear();
    for (int nLevel : m_arrLevels)
    {
        const int y = LevelY(nLevel);
        const bool bWhole = nLevel % 1000 == 0;
        DrawDirectLine(pDC, bWhole ? pPen : pDotPen, rcPlot.left, y, rcPlot.right, y);
        if (nLabels && !bWhole && m_pManager != nullptr)
            DrawToolTextAt(pDC, rcPlot.left, y,
                           RatioFormat("%.01f%%(%.2f)", nLevel / 10.0, m_pManager->YToPrice(y)),
                           false, true);
    }
}

// Gann box -------------------------------------------------------------------------------------

void CJNXTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    CBoxTool::DrawShape(pDC, pPen, pDotPen, nLabels, nDragging);
    const int l = m_x1;
    const int r = m_x2;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        const int t = nPass == 0 ? m_y1 : m_y2;
        const int b = nPass == 0 ? m_y2 : m_y1;
        const int w4 = (r - l) / 4;
        const int h4 = (b - t) / 4;
        RayToEdge(l, t, l + w4, b, pDC, pDotPen, nLabels, nDragging);
        DrawLine(pDC, pDotPen, l + w4, t, l + w4, b);
        RayToEdge(l, t, l + 2 * w4, b, pDC, pDotPen, nLabels, nDragging);
        DrawLine(pDC, pDotPen, l + 2 * w4, t, l + 2 * w4, b);
        DrawLine(pDC, pDotPen, l + 3 * w4, t, l + 3 * w4, b);
        RayToEdge(l, t, r, t + h4, pDC, pDotPen, nLabels, nDragging);
        DrawLine(pDC, pDotPen, l, t + h4, r, t + h4);
        RayToEdge(l, t, r, t + 2 * h4, pDC, pDotPen, nLabels, nDragging);
        if (nPass == 0)
            DrawLine(pDC, pDotPen, l, t + 2 * h4, r, t + 2 * h4);
        RayToEdge(l, t, r, b, pDC, pPen, nLabels, nDragging);
    }
    if (nLabels && m_pManager != nullptr)
    {
        DrawToolTextAt(pDC, m_x1, m_y1, RatioPrice("%.2f", m_pManager->YToPrice(m_y1)), false,
                       true);
        DrawToolTextAt(pDC, m_x1, m_y2, RatioPrice("%.2f", m_pManager->YToPrice(m_y2)), false,
                       false);
    }
}

// Free ratio ruler -----------------------------------------------------------------------------

CZYBLTool::CZYBLTool() : m_arrRatios{0.382, 0.618, 0.809} {}

CZZCTool::CZZCTool()
{
    m_arrRatios = {0.382, 0.618, 0.809};
}

CHJFGX_ATool::CHJFGX_ATool()
{
    m_arrRatios = {0.618, 0.5, 0.382, 1.382, 1.5, 1.618};
}

void CZYBLTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_arrSegments.clear();
    const bool bText = nLabels && m_pManager != nullptr;
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y1);
    if (bText)
        DrawToolTextAt(pDC, m_x1, m_y1, RatioPrice("%.02f", m_pManager->YToPrice(m_y1)),
                       m_x1 > m_x2, false);
    DrawLine(pDC, pPen, m_x2, m_y1, m_x2, m_y2);
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y2);
    for (double r : m_arrRatios)
    {
        const int xq = RatioRound((m_x2 - m_x1) * r + m_x1 + 0.5);
        const int yq = RatioRound((m_y2 - m_y1) * r + m_y1 + 0.5);
        DrawLine(pDC, pDotPen, m_x1, yq, xq, yq);
        if (bText)
        {
            const bool bRightward = xq >= m_x1;
            // The ratio at the x1 end of the box, the bars at its xq end.
            const UINT nTop = DT_TOP | (bRightward ? DT_LEFT : DT_RIGHT);
            const UINT nBottom = DT_BOTTOM | (bRightward ? DT_RIGHT : DT_LEFT);
            DrawToolTextInBox(pDC, m_x1, yq, xq, m_y2,
                              RatioFormat("%.02f%%(%.2f)", r * 100, m_pManager->YToPrice(yq)),
                              nTop);
            CString strBars;
            strBars.Format("%d", m_pManager->XToBar(xq) - m_pManager->XToBar(m_x1));
            DrawToolTextInBox(pDC, m_x1, yq, xq, m_y2, strBars, nBottom);
        }
        DrawLine(pDC, pDotPen, xq, yq, xq, m_y2);
    }
    const int xLeg = RatioRound((m_x2 - m_x1) * 1.382 + m_x1 + 0.5);
    const int yLeg = RatioRound((m_y2 - m_y1) * 1.382 + m_y1 + 0.5);
    DrawLine(pDC, pDotPen, xLeg, yLeg, m_x1, yLeg);
    if (bText)
        DrawToolTextAt(pDC, std::min<int>(m_x1, rcPlot.right), yLeg,
                       RatioFormat("%.02f%%(%.2f)", 138.2, m_pManager->YToPrice(yLeg)), false,
                       false);
    DrawLine(pDC, pDotPen, xLeg, yLeg, xLeg, m_y2);
    DrawLine(pDC, pDotPen, xLeg, yLeg, m_x2, m_y1);
}

// Turning ruler --------------------------------------------------------------------------------

void CZZCTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                         int /*nDragging*/)
{
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y2);
    const int dx = m_x2 - m_x1;
    const int dy = m_y2 - m_y1;
    DrawLine(pDC, pPen, m_x2, m_y2, RatioClamp(static_cast<long long>(m_x2) + dx), m_y1);
    if (dx == 0)
        return;
    for (double r : m_arrRatios)
    {
        const int t = RatioRound(dx * r + 0.5);
        const int v = RatioClamp(m_y2 - static_cast<long long>(t) * dy / dx);
        const int xTick = RatioClamp(static_cast<long long>(m_x2) + t);
        DrawLine(pDC, pPen, xTick - 15, v, xTick + 15, v);
        DrawRatioLeg(pDC, pPen, xTick, v, RatioClamp(static_cast<long long>(m_x2) + 2LL * t), m_y2);
    }
}

void CZZCTool::DrawRatioLeg(CDC* pDC, CPen* pPen, int xP, int yP, int xQ, int yQ)
{
    DrawLine(pDC, pPen, xP, yP, xQ, yQ);
    const int w = xQ - xP;
    if (w == 0)
        return;
    for (double r : m_arrRatios)
    {
        const int h = RatioRound(r * w + 0.5);
        const int y = RatioClamp(yP + static_cast<long long>(h) * (yQ - yP) / w);
        DrawLine(pDC, pPen, xP + h - 10, y, xP + h + 10, y);
    }
}

// Golden section A and B -----------------------------------------------------------------------

void CHJFGX_ATool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y2, m_x2, m_y2);
    for (double r : m_arrRatios)
    {
        const int y =
            RatioClamp(m_y2 + static_cast<long long>(RatioRound((m_y2 - m_y1) * (r - 1) + 0.5)));
        DrawLine(pDC, pDotPen, m_x1, y, m_x2, y);
        if (nLabels && m_pManager != nullptr)
            DrawToolTextAt(pDC, m_x1, y, RatioFormat("%.03f%%(%.2f)", r, m_pManager->YToPrice(y)),
                           false, true);
    }
}

void CHJFGX_BTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                             int /*nDragging*/)
{
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y1);
    DrawLine(pDC, pPen, m_x1, m_y2, m_x2, m_y2);
    for (double r : m_arrRatios)
    {
        const int y =
            RatioClamp(m_y1 + static_cast<long long>(RatioRound((m_y2 - m_y1) * r + 0.5)));
        DrawLine(pDC, pPen, m_x1, y, m_x2, y);
        if (nLabels && m_pManager != nullptr)
            DrawToolTextAt(pDC, m_x1, y, RatioFormat("%.03f%%(%.2f)", r, m_pManager->YToPrice(y)),
                           false, true);
    }
}

// Measured target, range ruler, time-space rectangle ------------------------------------------

void CLDMBTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y1);
    DrawLine(pDC, pPen, m_x1, m_y2, m_x2, m_y2);
    // Targets always lie further down the screen than the lower line.
    const long long g = std::max(m_y1, m_y2);
    const long long f = std::llabs(static_cast<long long>(m_y2) - m_y1);
    const int y100 = RatioClamp(g + f);
    const int y200 = RatioClamp(g + 2 * f);
    DrawLine(pDC, pDotPen, m_x1, y100, m_x2, y100);
    DrawLine(pDC, pDotPen, m_x1, y200, m_x2, y200);
    if (nLabels && m_pManager != nullptr)
    {
        const int xLeft = std::min(m_x1, m_x2);
        DrawToolTextAt(pDC, xLeft, y100, RatioPrice("100%% %.2f", m_pManager->YToPrice(y100)),
                       false, false);
        DrawToolTextAt(pDC, xLeft, y200, RatioPrice("200%% %.2f", m_pManager->YToPrice(y200)),
                       false, false);
    }
}

void CFDCTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y1);
    DrawLine(pDC, pPen, m_x1, m_y2, m_x2, m_y2);
    const int m = (m_x1 + m_x2) / 2;
    DrawLine(pDC, pDotPen, m, m_y1, m, m_y2);
    if (nLabels && m_pManager != nullptr)
    {
        const double p1 = m_pManager->YToPrice(m_y1);
        const double d = m_pManager->YToPrice(m_y2) - p1;
        DrawToolTextInBox(pDC, m + 1, m_y1, rcPlot.right, m_y2, RatioPrice("%.2f", d),
                          DT_TOP | DT_LEFT);
        DrawToolTextInBox(pDC, m + 1, m_y1, rcPlot.right, m_y2, RatioPercent(d, p1),
                          DT_BOTTOM | DT_LEFT);
    }
}

void CSKJXTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    m_arrSegments.clear();
    const bool bText = nLabels && m_pManager != nullptr;
    DrawLine(pDC, pDotPen, m_x1, m_y2, m_x2, m_y2);
    DrawLine(pDC, pDotPen, m_x1, m_y1, m_x2, m_y1);
    if (bText)
    {
        CString strBars;
        strBars.Format("%d(T)", std::abs(m_pManager->XToBar(m_x2) - m_pManager->XToBar(m_x1)));
        const CSize size = pDC != nullptr ? pDC->GetTextExtent(strBars) : CSize(0, 0);
        DrawToolTextOut(pDC, (m_x1 + m_x2) / 2 - size.cx / 2, m_y1, strBars);
    }
    DrawLine(pDC, pPen, m_x1, m_y1, m_x1, m_y2);
    DrawLine(pDC, pPen, m_x2, m_y1, m_x2, m_y2);
    if (bText)
    {
        const double d = m_dPrice2 - m_dPrice1;
        const int xFrom = std::max(m_x1, m_x2);
        DrawToolTextInBox(pDC, xFrom, m_y1, rcPlot.right, m_y2, RatioPrice("%.2f", d),
                          DT_TOP | DT_LEFT);
        DrawToolTextInBox(pDC, xFrom, m_y1, rcPlot.right, m_y2, RatioPercent(d, m_dPrice1),
                          DT_BOTTOM | DT_LEFT);
    }
}
