/*
 * Places and paints the three marks that come from news: the mine at the top of the plot, the
 * report icon above a bar's high and the big-event icon below its low. All of them start their
 * layout in BeginLayout, which clears the old place and finds the bar from m_dwPlaceTime. The
 * manager has to set that time before it calls Layout; until then the marks stay unplaced. Each
 * Draw then checks the chart's type and paints inside m_rc.
 */
#include "chart/overlays/OverlayMine.h"

#include "chart/blocks/BlockChart.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "platform/win/gdi/GdiObject.h"
#include "ui/draw/SkinImage.h"

namespace overlaymine
{

// Day bars (data type 4, period 1).
bool DayBars(const CBlockChart* pChart)
{
    return pChart->m_nDataType == 4 && pChart->m_nPeriod == 1;
}

const char* ReportImageKey(int nReportKind)
{
    switch (nReportKind)
    {
    case REPORT_YEAR:
        return "chart_report_year";
    case REPORT_HALF:
        return "chart_report_half";
    case REPORT_QUARTER:
        return "chart_report_quarter";
    case REPORT_QUARTER_YEAR:
        return "chart_report_quarteryear";
    case REPORT_QUARTER_HALF:
        return "chart_report_quarterhalf";
    default:
        // COverlayReport::Draw takes null as a sign to paint nothing.
        return nullptr;
    }
}

} // namespace overlaymine

COverlayMine::COverlayMine()
{
    m_nKind = OVERLAY_MINE;
    // The base class starts with this flag true; a mine has no place until its first Layout.
    m_bLaidOut = false;
}

int COverlayMine::BeginLayout(CBlockChart* pChart, const CRect& rcPlot, int& x)
{
    // The old place is cleared before any check, so callers can simply return on a negative index
    // and the mark stays hidden.
    m_bLaidOut = false;
    m_rc.SetRectEmpty();
    x = 0;
    if (pChart == nullptr || rcPlot.IsRectEmpty() || m_dwPlaceTime == 0)
        return -1;
    // Looks up the bar time given by the manager, not the mark's own m_dwTime.
    const int nBar = pChart->FindBarByTime(m_dwPlaceTime);
    if (nBar >= 0)
        x = pChart->IndexToX(nBar);
    return nBar;
}

void COverlayMine::Layout(CBlockChart* pChart, const CRect& r)
{
    int x = 0;
    if (BeginLayout(pChart, r, x) < 0)
        return;
    // A mark at the right end may reach past the plot by its half width.
    if (x >= r.left && x - 4 <= r.right)
    {
        // With x = 100 and r.top = 0 this is (96, 2)-(104, 10), 8 by 8 pixels, level with the
        // other mines whatever the price.
        m_rc.SetRect(x - 4, r.top + 2, x + 4, r.top + 10);
        m_bLaidOut = true;
    }
}

void COverlayMine::Draw(CBlockChart* pChart, CDC* pDC)
{
    if (!m_bLaidOut || pChart == nullptr || pDC == nullptr || !IsOverlayKindShown(m_nKind) ||
        m_rc.IsRectEmpty() || m_dwPlaceTime == 0 || pChart->m_nChartType != 0)
        return;
    if (!overlaymine::DayBars(pChart) && pChart->m_nDataType != 2)
        return;
    CPen pen(PS_SOLID, 1, GetSkinColor("little_border"));
    CBrush brush(GetSkinColor("stockcode"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    CRect rc = m_rc;
    // Shrinks the 8 by 8 rectangle to 2 by 2: (96, 2)-(104, 10) becomes (99, 6)-(101, 8). Only the
    // copy changes, so the area that reacts to the mouse keeps its full size.
    if (m_nHover == OVERLAY_NORMAL)
        rc.SetRect(rc.left + 3, rc.top + 4, rc.right - 3, rc.bottom - 2);
    // The glyph's unit is a third of the size it is given: the whole rectangle, so that the
    // hot mark (the full rectangle) is drawn larger than the shrunk normal one.
    const int nOldFill = pDC->SetPolyFillMode(ALTERNATE);
    DrawDiamondGlyph(pDC, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2, rc.Width(),
                     rc.Height());
    pDC->SetPolyFillMode(nOldFill);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

void COverlayMine::OnMouseMove(CBlockChart*, UINT, int x, int y)
{
    // While the mine is captured the manager does no hit test, so the hover state has to be kept
    // up to date here.
    m_nHover = m_rc.PtInRect(CPoint(x, y)) ? OVERLAY_HOT : OVERLAY_NORMAL;
}

void COverlayReport::Layout(CBlockChart* pChart, const CRect& r)
{
    int x = 0;
    const int nBar = BeginLayout(pChart, r, x);
    if (nBar < 0)
        return;
    // The 18 by 18 icon ends 2 pixels above the high: a high at 200 gives 180 to 198. If 180 lies
    // above the plot's top, the icon is left out, not moved.
    const int y = pChart->MainValueToY(pChart->GetHigh(nBar));
    if (x - 9 >= r.left && r.right >= x + 9 && y - 20 >= r.top)
    {
        m_rc.SetRect(x - 9, y - 20, x + 9, y - 2);
        m_bLaidOut = true;
    }
}

void COverlayReport::Draw(CBlockChart* pChart, CDC* pDC)
{
    if (!m_bLaidOut || pChart == nullptr || pDC == nullptr || pChart->m_nChartType != 0 ||
        !IsOverlayKindShown(m_nKind) || m_rc.IsRectEmpty())
        return;
    const char* pszKey = overlaymine::ReportImageKey(m_nReportKind);
    if (pszKey == nullptr)
        return;
    DrawImageAt(GetChartImage(pszKey), m_rc.left, pDC, m_rc.top);
}

void COverlayBigEvent::Layout(CBlockChart* pChart, const CRect& r)
{
    int x = 0;
    const int nBar = BeginLayout(pChart, r, x);
    if (nBar < 0 || x <= 0)
        return;
    // y is the bottom of the 18-pixel icon. A low at 200 gives 228 and a span of 210 to 228; with
    // r.bottom at 220, y becomes 218 and the icon moves up to 200 to 218.
    int y = pChart->MainValueToY(pChart->GetLow(nBar)) + 28;
    if (y > r.bottom)
        y = r.bottom - 2;
    if (x - 9 >= r.left && r.right >= x + 9)
    {
        m_rc.SetRect(x - 9, y - 18, x + 9, y);
        m_bLaidOut = true;
    }
}

void COverlayBigEvent::Draw(CBlockChart* pChart, CDC* pDC)
{
    if (!m_bLaidOut || pChart == nullptr || pDC == nullptr || m_rc.IsRectEmpty() ||
        pChart->m_nChartType != 0)
        return;
    if (pChart->m_nDataType != 4 && pChart->m_nPeriod != 1)
        return;
    // A hot icon uses the normal image; only selection changes the picture.
    const char* pszKey =
        m_nHover == OVERLAY_SELECTED ? "chart_bigevent_selected" : "chart_bigevent_normal";
    DrawImageAt(GetChartImage(pszKey), m_rc.left, pDC, m_rc.top);
}

void COverlayBigEvent::OnMouseMove(CBlockChart* pChart, UINT, int, int)
{
    // Leaves m_nHover alone, unlike the mine's handler, so a selected event stays selected while
    // the pointer moves over it.
    if (pChart)
        pChart->ShowSystemTips(m_title.m_strTitle, m_rc);
}
