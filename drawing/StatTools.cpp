/*
 * Turns the bars between two anchors into a regression line, its band, rays and channel, or into a
 * box of range figures. Each DrawShape maps the anchors' x to bars, reads the bars through
 * m_pManager and maps prices back to y. It also stores the pixel geometry that HitBody tests
 * later, so a hit refers to the last drawing. In the regression tools the order is fixed:
 * FitAnchors yields the line and its distances, DrawBands builds the band segments from them, and
 * DrawExtensions carries those segments on.
 */
#include "drawing/StatTools.h"

#include "core/goods/Fields.h"
#include "core/goods/GoodsTable.h"
#include "core/text/NumberFormat.h"
#include "platform/win/mfc/AfxWin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace
{

// Limits an extrapolated coordinate before it is narrowed to int: a steep segment carried far can
// leave the int range.
int StatClamp(long long n)
{
    return static_cast<int>(std::clamp<long long>(n, -100000000LL, 100000000LL));
}

// RECT used as a segment: left/top one end, right/bottom the other, smaller x first.
RECT StatSegment(int xa, int ya, int xb, int yb)
{
    // Extend relies on this order to find the right end. With equal x the ends stay as given.
    if (xa <= xb)
        return RECT{xa, ya, xb, yb};
    return RECT{xb, yb, xa, ya};
}

// The RECT's corners are the two ends, so top may be greater than bottom; normalising it would
// tilt the segment the other way.
bool StatNearSegment(int x, int y, const RECT& rc)
{
    return PointToSegmentDistance(x, y, rc.left, rc.top, rc.right, rc.bottom) <= 3.0;
}

bool StatNearLine(int x, int y, POINT a, POINT b)
{
    return PointToSegmentDistance(x, y, a.x, a.y, b.x, b.y) <= 3.0;
}

// A figure of the box, or "--" when its divisor is 0.
CString StatFigure(const char* pszFormat, double dValue, bool bDefined)
{
    // The value is ignored here, so callers may pass a placeholder 0 together with a false flag.
    if (!bDefined)
        return CString("--");
    CString str;
    str.Format(pszFormat, dValue);
    return str;
}

} // namespace

// Regression line --------------------------------------------------------------------------------

bool CXXHGLineTool::CalcRegression(int nFirst, int nLast, double& dStart, double& dEnd, double& dUp,
                                   double& dDown)
{
    if (m_pManager == nullptr || nFirst > nLast || !m_pManager->IsBarRangeValid(nFirst, nLast))
        return false;
    const int n = nLast - nFirst + 1;
    std::vector<double> arrCloses(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        arrCloses[i] = m_pManager->GetClose(nFirst + i);
    double dA = 0.0;
    double dB = 0.0;
    // dA and dB are used as the line's values at the first and the last bar, not as intercept and
    // slope.
    CalcLinearRegression(arrCloses.data(), n, dA, dB);
    dStart = dA;
    dEnd = dB;
    // One bar has no slope and n - 1 would divide by 0, so the distances are taken straight from
    // the start value.
    if (n < 2)
    {
        dUp = m_pManager->GetHigh(nFirst) - dStart;
        dDown = m_pManager->GetLow(nFirst) - dStart;
        return true;
    }
    for (int i = 0; i < n; ++i)
    {
        // The line's value at bar i. With n = 5 and a line from 10 to 14, bar 2 gives 10 + 4 * 2 /
        // 4 = 12; a high of 13 is then +1 and a low of 11.5 is -0.5.
        const double m = dStart + (dEnd - dStart) * i / (n - 1);
        const double dHigh = m_pManager->GetHigh(nFirst + i) - m;
        const double dLow = m_pManager->GetLow(nFirst + i) - m;
        // The first bar seeds both extremes because the out parameters may still hold the caller's
        // values. dDown keeps its sign: a low below the line is negative, which is why the bands
        // test for < 0.
        dUp = i == 0 ? dHigh : std::max(dUp, dHigh);
        dDown = i == 0 ? dLow : std::min(dDown, dLow);
    }
    return true;
}

bool CXXHGLineTool::FitAnchors(CDC* pDC, CPen* pPen, int nLabels)
{
    // Until a fit succeeds nothing of an earlier drawing may be hit.
    m_xl = m_xr = m_yl = m_yr = INT_MIN / 2;
    if (m_pManager == nullptr)
        return false;
    const int b1 = m_pManager->XToBar(m_x1);
    const int b2 = m_pManager->XToBar(m_x2);
    // CalcRegression needs its bars in ascending order, so a line dragged from right to left is
    // fitted left to right and its end values are exchanged afterwards. The distances up and down
    // do not depend on the direction.
    const bool bSwapped = b1 > b2;
    m_nFirstBar = std::min(b1, b2);
    m_nLastBar = std::max(b1, b2);
    if (!CalcRegression(m_nFirstBar, m_nLastBar, m_dStart, m_dEnd, m_dUp, m_dDown))
        return false;
    if (bSwapped)
        std::swap(m_dStart, m_dEnd);
    if (!nLabels)
    {
        RECT rcPlot{};
        GetPlot(rcPlot);
        DrawDirectLine(pDC, pPen, m_x1, rcPlot.top, m_x1, rcPlot.bottom);
        DrawDirectLine(pDC, pPen, m_x2, rcPlot.top, m_x2, rcPlot.bottom);
    }
    // The anchors' own heights are replaced by the fit, so only their x positions influence the
    // line. After a failed fit they keep their old y.
    m_y1 = m_pManager->PriceToY(m_dStart);
    m_y2 = m_pManager->PriceToY(m_dEnd);
    return true;
}

void CXXHGLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    if (FitAnchors(pDC, pPen, nLabels))
        CLineTool::DrawShape(pDC, pPen, pDotPen, nLabels, nDragging);
}

// Regression band ------------------------------------------------------------------------------

void CHGDLineTool::DrawBands(CDC* pDC, CPen* pPen)
{
    // Cleared first, so a band that is not drawn this time keeps no segment from an earlier fit.
    m_rcUpper = m_rcLower = RECT{};
    if (m_dUp > 0)
    {
        // One price offset is added at both ends, so the band runs parallel to the line in price.
        m_rcUpper = StatSegment(m_x1, m_pManager->PriceToY(m_dStart + m_dUp), m_x2,
                                m_pManager->PriceToY(m_dEnd + m_dUp));
        DrawDirectLine(pDC, pPen, m_rcUpper.left, m_rcUpper.top, m_rcUpper.right, m_rcUpper.bottom);
    }
    if (m_dDown < 0)
    {
        m_rcLower = StatSegment(m_x1, m_pManager->PriceToY(m_dStart + m_dDown), m_x2,
                                m_pManager->PriceToY(m_dEnd + m_dDown));
        DrawDirectLine(pDC, pPen, m_rcLower.left, m_rcLower.top, m_rcLower.right, m_rcLower.bottom);
    }
}

// The sign tests repeat those of DrawBands. Without them an undrawn band's zero segment would be
// hit near the point 0, 0.
BOOL CHGDLineTool::HitBands(int x, int y) const
{
    return (m_dUp > 0 && StatNearSegment(x, y, m_rcUpper)) ||
           (m_dDown < 0 && StatNearSegment(x, y, m_rcLower));
}

BOOL CHGDLineTool::HitBody(int x, int y)
{
    return CLineTool::HitBody(x, y) || HitBands(x, y);
}

void CHGDLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    // Nothing of an unfit range is drawn or hit.
    m_dUp = m_dDown = 0.0;
    // CalcRegression writes nothing when it fails, so the zeros set above remain and HitBands
    // finds no band.
    if (!FitAnchors(pDC, pPen, nLabels))
        return;
    CLineTool::DrawShape(pDC, pPen, pDotPen, nLabels, nDragging);
    DrawBands(pDC, pPen);
}

// Regression ray -------------------------------------------------------------------------------

bool CHGSXLineTool::Extend(const RECT& rcSegment, POINT& ptEnd) const
{
    // A vertical segment has no slope to follow, and xr - xl below would be 0.
    if (rcSegment.left >= rcSegment.right)
        return false;
    RECT rcPlot{};
    GetPlot(rcPlot);
    const long long xl = rcSegment.left;
    const long long yl = rcSegment.top;
    const long long xr = rcSegment.right;
    const long long yr = rcSegment.bottom;
    ptEnd.x = rcPlot.right;
    // Continues the slope from the right end, in 64 bits so that the product does not overflow. A
    // segment from (100, 200) to (200, 180) with the plot's edge at 300 gives 180 + (-20) * 100 /
    // 100 = 160.
    ptEnd.y = StatClamp(yr + (yr - yl) * (rcPlot.right - xr) / (xr - xl));
    return true;
}

void CHGSXLineTool::DrawExtensions(CDC* pDC, CPen* pPen, bool bMiddle)
{
    // Reads the segments left by CLineTool::DrawShape and DrawBands, so it must run after them. An
    // end point has a meaning only while its flag is true, as Extend is skipped for an absent
    // band.
    m_bMiddleExt = bMiddle && Extend(GetSegment(), m_ptMiddleEnd);
    m_bUpperExt = m_dUp > 0 && Extend(m_rcUpper, m_ptUpperEnd);
    m_bLowerExt = m_dDown < 0 && Extend(m_rcLower, m_ptLowerEnd);
    if (m_bMiddleExt)
        DrawDirectLine(pDC, pPen, m_xr, m_yr, m_ptMiddleEnd.x, m_ptMiddleEnd.y);
    if (m_bUpperExt)
        DrawDirectLine(pDC, pPen, m_rcUpper.right, m_rcUpper.bottom, m_ptUpperEnd.x,
                       m_ptUpperEnd.y);
    if (m_bLowerExt)
        DrawDirectLine(pDC, pPen, m_rcLower.right, m_rcLower.bottom, m_ptLowerEnd.x,
                       m_ptLowerEnd.y);
}

BOOL CHGSXLineTool::HitExtensions(int x, int y, bool bMiddle) const
{
    return (bMiddle && m_bMiddleExt && StatNearLine(x, y, POINT{m_xr, m_yr}, m_ptMiddleEnd)) ||
           (m_bUpperExt &&
            StatNearLine(x, y, POINT{m_rcUpper.right, m_rcUpper.bottom}, m_ptUpperEnd)) ||
           (m_bLowerExt &&
            StatNearLine(x, y, POINT{m_rcLower.right, m_rcLower.bottom}, m_ptLowerEnd));
}

BOOL CHGSXLineTool::HitBody(int x, int y)
{
    return CHGDLineTool::HitBody(x, y) || HitExtensions(x, y, true);
}

void CHGSXLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    // The flags go down before the fit, so a failed fit leaves no ray of an earlier drawing to be
    // hit.
    m_bMiddleExt = m_bUpperExt = m_bLowerExt = false;
    m_dUp = m_dDown = 0.0;
    if (!FitAnchors(pDC, pPen, nLabels))
        return;
    CLineTool::DrawShape(pDC, pPen, pDotPen, nLabels, nDragging);
    DrawBands(pDC, pPen);
    DrawExtensions(pDC, pDotPen, true);
}

// Up-down channel ------------------------------------------------------------------------------

BOOL CSXTDTool::HitBody(int x, int y)
{
    // CLineTool::HitBody is not asked, because the middle line is not drawn here.
    return HitBands(x, y) || HitExtensions(x, y, false);
}

void CSXTDTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int /*nDragging*/)
{
    m_bMiddleExt = m_bUpperExt = m_bLowerExt = false;
    m_dUp = m_dDown = 0.0;
    if (!FitAnchors(pDC, pPen, nLabels))
        return;
    DrawBands(pDC, pPen);
    DrawExtensions(pDC, pPen, false);
}

// Statistics box -------------------------------------------------------------------------------

CString CXTXTool::StatText(int d, int g, double& dHigh, double& dLow, double& dWMean, bool& bWMean,
                           double& dMean)
{
    IDrawToolsPanel& panel = *m_pManager;
    const int n = std::abs(g - d);
    // Seeded from a real bar: a low starting at 0 would never be replaced by a positive price.
    dHigh = panel.GetHigh(d);
    dLow = panel.GetLow(d);
    double v = 0.0;
    double w = 0.0;
    double c = 0.0;
    for (int i = std::min(d, g); i <= std::max(d, g); ++i)
    {
        dHigh = std::max(dHigh, panel.GetHigh(i));
        dLow = std::min(dLow, panel.GetLow(i));
        v += panel.GetVolume(i);
        w += panel.GetClose(i) * panel.GetVolume(i);
        c += panel.GetClose(i);
    }
    // The weighted mean is the closes weighted by volume. Closes 10 and 20 with volumes 100 and
    // 300 give 7000 / 400 = 17.5, while the plain mean is 15. n is one less than the bars read,
    // hence n + 1 below.
    bWMean = v != 0.0;
    dWMean = bWMean ? w / v : 0.0;
    dMean = c / (n + 1);
    const double dOpen = panel.GetOpen(d);
    // The rise runs from the open of bar d to the close of bar g, so the order of the two matters:
    // open 10 and close 11 give 10%.
    const double dRise = dOpen != 0.0 ? (panel.GetClose(g) - dOpen) / dOpen * 100 : 0.0;
    const double dAmp = dLow != 0.0 ? (dHigh / dLow - 1) * 100 : 0.0;

    // Indices count their float shares in hundreds.
    const int nGoods = panel.GetGoodsId();
    double dShares = 0.1;
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoods), FALSE))
    {
        dShares = static_cast<double>(pGoods->GetValue(FIELD_FLOATSHARES));
        // The integer divisions select ranges of ids: below 1000, 1390000 to 1399999, and 5500000
        // to 5500999.
        if (nGoods / 1000 == 0 || nGoods / 10000 == 139 || nGoods / 1000 == 5500)
            dShares *= 100;
    }
    // A volume of 500 over 1000000 shares gives 500 / 1000000 * 10000 = 5, printed as 5.000%.
    const double dTurnover = dShares != 0.0 ? v / dShares * 10000 : 0.0;

    CString strText;
    strText.Format("K数:%d 换:", n);
    strText += StatFigure("%.3f%%", dTurnover, dShares != 0.0);
    strText += " 涨:" + StatFigure("%.2f%%", dRise, dOpen != 0.0);
    strText += " 振:" + StatFigure("%.2f%%", dAmp, dLow != 0.0);
    strText += " 权均:" + StatFigure("%.2f", dWMean, bWMean);
    strText += " 均:" + StatFigure("%.2f", dMean, true);
    return strText;
}

BOOL CXTXTool::HitBody(int x, int y)
{
    // DrawShape leaves either no points or all eight. Pairs 0-1 and 2-3 are the top and bottom,
    // 0-2 and 1-3 the sides, 4-5 the weighted mean and 6-7 the plain mean.
    if (m_arrPoints.size() != 8)
        return FALSE;
    const auto& p = m_arrPoints;
    return StatNearLine(x, y, p[0], p[1]) || StatNearLine(x, y, p[2], p[3]) ||
           StatNearLine(x, y, p[0], p[2]) || StatNearLine(x, y, p[1], p[3]) ||
           StatNearLine(x, y, p[4], p[5]) || StatNearLine(x, y, p[6], p[7]);
}

void CXTXTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    m_arrPoints.clear();
    if (m_pManager == nullptr)
        return;
    // d comes from the left anchor whichever way the box was dragged, so the rise is measured
    // forward in time.
    const bool bFirstLeft = m_x1 <= m_x2;
    const int d = m_pManager->XToBar(bFirstLeft ? m_x1 : m_x2);
    const int g = m_pManager->XToBar(bFirstLeft ? m_x2 : m_x1);
    // Bars that are not loaded give no figures.
    if (!m_pManager->IsBarRangeValid(std::min(d, g), std::max(d, g)))
        return;
    double dHigh = 0.0;
    double dLow = 0.0;
    double dWMean = 0.0;
    bool bWMean = false;
    double dMean = 0.0;
    // Needed even when labels are off, since it also supplies the prices of the box's sides and
    // mean lines.
    const CString strText = StatText(d, g, dHigh, dLow, dWMean, bWMean, dMean);
    const int hY = m_pManager->PriceToY(dHigh);
    const int lY = m_pManager->PriceToY(dLow);
    const int mY = m_pManager->PriceToY(dMean);
    // Without volume the weighted mean has no line; the mean stands in for its hit points.
    const int wY = bWMean ? m_pManager->PriceToY(dWMean) : mY;
    m_arrPoints = {POINT{m_x1, hY}, POINT{m_x2, hY}, POINT{m_x1, lY}, POINT{m_x2, lY}};
    DrawDirectLine(pDC, pPen, m_x1, hY, m_x2, hY);
    DrawDirectLine(pDC, pPen, m_x1, lY, m_x2, lY);
    if (nLabels)
        DrawToolTextOut(pDC, std::min(m_x1, m_x2), lY, strText);
    DrawDirectLine(pDC, pPen, m_x1, hY, m_x1, lY);
    DrawDirectLine(pDC, pPen, m_x2, hY, m_x2, lY);
    if (bWMean)
        DrawDirectLine(pDC, pDotPen, m_x1, wY, m_x2, wY);
    DrawDirectLine(pDC, pDotPen, m_x1, mY, m_x2, mY);
    m_arrPoints.insert(m_arrPoints.end(),
                       {POINT{m_x1, wY}, POINT{m_x2, wY}, POINT{m_x1, mY}, POINT{m_x2, mY}});
}
