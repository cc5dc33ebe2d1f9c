#include "drawing/CurveTools.h"

#include "platform/win/mfc/AfxWin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// A real screen offset as an int, truncated toward zero and kept far beyond any plot.
int CurveTrunc(double d)
{
    if (!std::isfinite(d))
        return 0;
    return static_cast<int>(std::clamp(d, -1e8, 1e8));
}

// Selects the pen and the hollow brush for an outline, and puts both back after.
class CCurveOutline
{
public:
    CCurveOutline(CDC* pDC, CPen* pPen) : m_pDC(pDC)
    {
        if (m_pDC == nullptr)
            return;
        m_hOldBrush = m_pDC->SelectObject(::GetStockObject(NULL_BRUSH));
        if (pPen != nullptr)
            m_hOldPen = m_pDC->SelectObject(pPen->GetSafeHandle());
    }
    ~CCurveOutline()
    {
        if (m_pDC == nullptr)
            return;
        if (m_hOldPen != nullptr)
            m_pDC->SelectObject(m_hOldPen);
        m_pDC->SelectObject(m_hOldBrush);
    }
    CCurveOutline(const CCurveOutline&) = delete;
    CCurveOutline& operator=(const CCurveOutline&) = delete;

private:
    CDC* m_pDC;
    HGDIOBJ m_hOldBrush = nullptr;
    HGDIOBJ m_hOldPen = nullptr;
};

void CurveArc(CDC* pDC, CPen* pPen, int l, int t, int r, int b, POINT ptStart, POINT ptEnd)
{
    if (pDC == nullptr)
        return;
    CCurveOutline outline(pDC, pPen);
    pDC->Arc(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b), ptStart.x, ptStart.y,
             ptEnd.x, ptEnd.y);
}

void CurvePolyline(CDC* pDC, CPen* pPen, const std::vector<POINT>& arrPoints)
{
    if (pDC == nullptr || arrPoints.size() < 2)
        return;
    CCurveOutline outline(pDC, pPen);
    pDC->Polyline(arrPoints.data(), static_cast<int>(arrPoints.size()));
}

// Within 3 px of the polyline through the points.
BOOL CurveNearPolyline(const std::vector<POINT>& arrPoints, int x, int y)
{
    for (size_t i = 0; i + 1 < arrPoints.size(); ++i)
        if (PointToSegmentDistance(x, y, arrPoints[i].x, arrPoints[i].y, arrPoints[i + 1].x,
                                   arrPoints[i + 1].y) <= 3.0)
            return TRUE;
    return FALSE;
}

double CurveDistance(double xa, double ya, double xb, double yb)
{
    return std::hypot(xa - xb, ya - yb);
}

} // namespace

// Circle and ellipse ---------------------------------------------------------------------------

BOOL CCircleTool::HitBody(int x, int y)
{
    const int r = CurveTrunc(CurveDistance(m_x1, m_y1, m_x2, m_y2));
    const double d = CurveDistance(x, y, m_x1, m_y1);
    return d >= r - 3 && d <= r + 3;
}

void CCircleTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                            int /*nDragging*/)
{
    if (pDC == nullptr)
        return;
    const int r = CurveTrunc(CurveDistance(m_x1, m_y1, m_x2, m_y2));
    CCurveOutline outline(pDC, pPen);
    pDC->Ellipse(m_x1 - r, m_y1 - r, m_x1 + r, m_y1 + r);
}

BOOL CEllipseTool::HitBody(int x, int y)
{
    const double a = std::abs(static_cast<double>(m_x2) - m_x1);
    const double b = std::abs(static_cast<double>(m_y2) - m_y1);
    // A flat (or upright) ellipse has no inside: only its outline, a segment, is hit.
    if (a == 0.0 || b == 0.0)
        return PointToSegmentDistance(x, y, m_x1 - a, m_y1 - b, m_x1 + a, m_y1 + b) <= 3.0;
    const double u = x - static_cast<double>(m_x1);
    const double v = y - static_cast<double>(m_y1);
    const double s = u * u + (a / b) * (a / b) * v * v;
    return s <= a * a + 1500;
}

void CEllipseTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                             int /*nDragging*/)
{
    if (pDC == nullptr)
        return;
    const int a = std::abs(m_x2 - m_x1);
    const int b = std::abs(m_y2 - m_y1);
    CCurveOutline outline(pDC, pPen);
    pDC->Ellipse(m_x1 - a, m_y1 - b, m_x1 + a, m_y1 + b);
}

// Half-ellipse arc -----------------------------------------------------------------------------

BOOL CArcTool::HitBody(int x, int y)
{
    const long long dx = static_cast<long long>(m_x2) - m_x1;
    const long long dy = static_cast<long long>(m_y2) - m_y1;
    // A flat or upright arc has no curve to hit.
    if (dx == 0 || dy == 0)
        return FALSE;
    const bool bCentreBelowA = dx * dy <= 0;
    int xCentre = m_x2;
    int yCentre = m_y1;
    if (bCentreBelowA)
    {
        xCentre = m_x1;
        yCentre = m_y2;
        if (x < std::min(m_x1, m_x2) - 3 || x > std::max(m_x1, m_x2) + 3)
            return FALSE;
    }
    else if (y < std::min(m_y1, m_y2) - 3 || y > std::max(m_y1, m_y2) + 3)
    {
        return FALSE;
    }
    const float u = static_cast<float>(x - xCentre);
    const float fdx = static_cast<float>(dx);
    const float fdy = static_cast<float>(dy);
    if (u * u >= fdx * fdx)
        return FALSE;
    const int l = static_cast<int>(std::sqrt(fdy * fdy * (1 - u * u / (fdx * fdx))));
    return std::abs(y - (yCentre + l)) <= 3 || std::abs(y - (yCentre - l)) <= 3;
}

void CArcTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                         int /*nDragging*/)
{
    const long long dx = static_cast<long long>(m_x2) - m_x1;
    const long long dy = static_cast<long long>(m_y2) - m_y1;
    if (dy * dx <= 0)
        CurveArc(pDC, pPen, 2 * m_x1 - m_x2, m_y1, m_x2, 2 * m_y2 - m_y1, POINT{m_x1, m_y1},
                 POINT{m_x1, 2 * m_y2 - m_y1});
    else
        CurveArc(pDC, pPen, m_x1, 2 * m_y1 - m_y2, 2 * m_x2 - m_x1, m_y2, POINT{m_x1, m_y1},
                 POINT{2 * m_x2 - m_x1, m_y1});
}

// Fibonacci arcs -------------------------------------------------------------------------------

BOOL CF_ArcTool::HitBody(int x, int y)
{
    // Strictly on A's side of B's level: below it when B is above A, above it otherwise.
    if (m_y2 < m_y1 ? y <= m_y2 : y >= m_y2)
        return FALSE;
    const double r = CurveDistance(m_x1, m_y1, m_x2, m_y2);
    const double d = CurveDistance(x, y, m_x2, m_y2);
    for (double k : m_dRatios)
    {
        const int e = CurveTrunc(r * k);
        if (d >= e - 3 && d <= e + 3)
            return TRUE;
    }
    return FALSE;
}

void CF_ArcTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int /*nLabels*/, int /*nDragging*/)
{
    DrawDirectLine(pDC, pDotPen, m_x1, m_y1, m_x2, m_y2);
    const double r = CurveDistance(m_x1, m_y1, m_x2, m_y2);
    for (double k : m_dRatios)
    {
        const int e = CurveTrunc(r * k);
        const POINT ptLeft{m_x2 - e, m_y2};
        const POINT ptRight{m_x2 + e, m_y2};
        if (m_y2 < m_y1)
            CurveArc(pDC, pPen, m_x2 - e, m_y2 - e, m_x2 + e, m_y2 + e, ptLeft, ptRight);
        else
            CurveArc(pDC, pPen, m_x2 - e, m_y2 - e, m_x2 + e, m_y2 + e, ptRight, ptLeft);
    }
}

// Sine wave and parabola -----------------------------------------------------------------------

BOOL CSinLineTool::HitBody(int x, int y)
{
    return CurveNearPolyline(m_arrSegments, x, y);
}

void CSinLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                             int /*nDragging*/)
{
    m_arrSegments.clear();
    const double amp = std::abs(static_cast<double>(m_y1) - m_y2);
    const long long p = 4 * std::llabs(static_cast<long long>(m_x1) - m_x2);
    // Anchors one above the other give no period: no wave.
    if (p == 0)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    long long x0 = m_x2;
    if ((static_cast<long long>(m_y1) - m_y2) * (static_cast<long long>(m_x1) - m_x2) < 0)
        x0 += p / 2;
    for (long long x = rcPlot.left; x <= rcPlot.right; x += 2)
    {
        const double dPhase = static_cast<double>(x - x0) * 6.2831854 / static_cast<double>(p);
        const int y = CurveTrunc(amp * std::sin(dPhase)) + m_y2;
        m_arrSegments.push_back(POINT{static_cast<int>(x), y});
    }
    CurvePolyline(pDC, pPen, m_arrSegments);
}

BOOL CPWXTool::HitBody(int x, int y)
{
    return CurveNearPolyline(m_arrSegments, x, y);
}

void CPWXTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                         int /*nDragging*/)
{
    m_arrSegments.clear();
    const double dx = static_cast<double>(m_x2) - m_x1;
    const double dy = static_cast<double>(m_y2) - m_y1;
    if (std::fabs(dx) < 0.0005 || std::fabs(dy) < 0.0005)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    const double k = dy / (dx * dx);
    const int nStep = dx > 0 ? 1 : -1;
    auto yAt = [&](long long t) { return m_y1 + CurveTrunc(static_cast<double>(t) * t * k); };
    auto outside = [&](int y) { return y >= rcPlot.bottom || y <= rcPlot.top; };
    // A vertex above or below the plot ends the curve before it starts.
    if (outside(m_y1))
        return;
    // Steps beyond the plot on the side the curve comes from are not seen: the walk starts
    // one pixel before the plot, so it never takes more steps than the plot is wide.
    long long t = 0;
    if (nStep > 0 && m_x1 < rcPlot.left - 1)
        t = static_cast<long long>(rcPlot.left) - 1 - m_x1;
    else if (nStep < 0 && m_x1 > rcPlot.right + 1)
        t = static_cast<long long>(rcPlot.right) + 1 - m_x1;
    // A left-opening curve that left the vertical range on the skipped part is not seen.
    if (nStep < 0 && outside(yAt(t)))
        return;
    for (;; t += nStep)
    {
        const long long x = m_x1 + t;
        const int y = yAt(t);
        if (outside(y) && (x >= rcPlot.right || x <= m_x1))
            break;
        m_arrSegments.push_back(POINT{static_cast<int>(x), y});
        // Beyond the plot on the side it runs to nothing more is seen.
        if (nStep > 0 ? x > rcPlot.right : x < rcPlot.left)
            break;
    }
    CurvePolyline(pDC, pPen, m_arrSegments);
}

// Spiral ---------------------------------------------------------------------------------------

double CDSLXTool::StartAngle() const
{
    const double r = CurveDistance(m_x1, m_y1, m_x2, m_y2) / 2;
    const double s0 = std::log(r) / std::log(2.718281828) * 9 / 3.1415926 * 180;
    const double s0Rad = s0 / 180 * 3.1415926;
    const double xQ = m_x2 + r * std::cos(s0Rad);
    const double yQ = m_y2 + r * std::sin(s0Rad);
    const double o = CurveDistance(xQ, yQ, m_x1, m_y1);
    // A lies 2r from B and Q r from B, so o / 2r may pass 1; asin is taken of at most 1, which
    // keeps the start within 180 degrees of s0.
    const double dRatio = std::min(o / (2 * r), 1.0);
    const int t = static_cast<int>(std::asin(dRatio) / 3.1415926 * 360);
    auto distanceToA = [&](double s)
    {
        const double sRad = s / 180 * 3.1415926;
        return CurveDistance(m_x2 + r * std::cos(sRad), m_y2 + r * std::sin(sRad), m_x1, m_y1);
    };
    const double d1 = distanceToA(s0 - t);
    const double d2 = distanceToA(s0 + t);
    if (d1 < d2)
        return s0 - t;
    if (d2 < d1)
        return s0 + t;
    return s0;
}

void CDSLXTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                          int /*nDragging*/)
{
    m_arrSegments.clear();
    const double r = CurveDistance(m_x1, m_y1, m_x2, m_y2) / 2;
    if (std::fabs(r) < 0.00001)
        return;
    const double dStart = StartAngle();
    // Once the radius passes the plot corner farthest from B the spiral only grows away from
    // the plot: a half-degree chord at that radius stays outside it, so the walk ends there.
    RECT rcPlot{};
    GetPlot(rcPlot);
    double dReach = 0.0;
    for (POINT corner : {POINT{rcPlot.left, rcPlot.top}, POINT{rcPlot.right, rcPlot.top},
                         POINT{rcPlot.left, rcPlot.bottom}, POINT{rcPlot.right, rcPlot.bottom}})
        dReach = std::max(dReach, CurveDistance(corner.x, corner.y, m_x2, m_y2));
    m_arrSegments.push_back(POINT{m_x2, m_y2});
    for (double s = dStart + 0.5; s < 5300; s += 0.5)
    {
        const double sRad = s / 180 * 3.1415926;
        const double rho = std::pow(2.718281828, sRad / 9);
        m_arrSegments.push_back(POINT{m_x2 + CurveTrunc(std::cos(sRad) * rho),
                                      m_y2 + CurveTrunc(std::sin(sRad) * rho)});
        if (rho * 0.9999 > dReach + 8)
            break;
    }
    CurvePolyline(pDC, pPen, m_arrSegments);
}

// Three-point curve ----------------------------------------------------------------------------

void CSDQXTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                         int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& base = m_arrItems[0];
    if (i == 0)
    {
        m_arrSegments.clear();
        if (!nLabels)
            DrawDirectLine(pDC, pPen, base.x1, base.y1, base.x2, base.y2);
        return;
    }
    if (i != 1 || !m_arrItems[1].HasStart())
        return;
    const CLineItem& third = m_arrItems[1];
    RECT rcPlot{};
    GetPlot(rcPlot);
    const double uA = static_cast<double>(base.x1) - rcPlot.left;
    const double vA = static_cast<double>(rcPlot.bottom) - base.y1;
    const double uB = static_cast<double>(base.x2) - rcPlot.left;
    const double vB = static_cast<double>(rcPlot.bottom) - base.y2;
    const double uC = static_cast<double>(third.x2) - rcPlot.left;
    const double vC = static_cast<double>(rcPlot.bottom) - third.y2;
    // Three points with two on one vertical fit no parabola v(u): no curve.
    if (uA == uB || uA == uC || uB == uC)
        return;
    auto det3 = [](double a1, double b1, double c1, double a2, double b2, double c2, double a3,
                   double b3, double c3)
    { return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2); };
    const double d = det3(uA * uA, uA, 1, uB * uB, uB, 1, uC * uC, uC, 1);
    if (d == 0.0 || !std::isfinite(d))
        return;
    const double a = det3(vA, uA, 1, vB, uB, 1, vC, uC, 1) / d;
    const double b = det3(uA * uA, vA, 1, uB * uB, vB, 1, uC * uC, vC, 1) / d;
    const double c = det3(uA * uA, uA, vA, uB * uB, uB, vB, uC * uC, uC, vC) / d;
    auto point = [&](long long u)
    {
        const double du = static_cast<double>(u);
        return POINT{static_cast<int>(u + rcPlot.left),
                     rcPlot.bottom - CurveTrunc(a * du * du + b * du + c)};
    };
    // Points left of the plot are not seen: the walk goes at most one pixel beyond its edge.
    std::vector<POINT> arrPoints;
    if (base.x2 < base.x1)
    {
        if (uB > 1024)
            return;
        const long long uEnd = std::max<long long>(static_cast<long long>(uB), -1);
        for (long long u = 1024; u >= uEnd; --u)
            arrPoints.push_back(point(u));
    }
    else
    {
        if (uA > 1023)
            return;
        for (long long u = std::max<long long>(static_cast<long long>(uA), -1); u <= 1023; ++u)
            arrPoints.push_back(point(u));
    }
    m_arrSegments.insert(m_arrSegments.end(), arrPoints.begin(), arrPoints.end());
    CurvePolyline(pDC, pPen, arrPoints);
}
