// The renderers of indicator output: one routine per line draw type and one per kind of drawing
// function. Values go through the line axis, clamped to the plot.
#include "chart/pane/PaneDrawSupport.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"

#include <climits>

namespace panelines
{

// A minute key's date part (YYMMDD of YYMMDDHHMM): a line breaks where it changes.
DWORD DayOf(CBlockChart& block, int i)
{
    // Integer division drops the last four digits, the HHMM, so two bars of one day give the same
    // number however far apart they are within it.
    return block.GetTime(i) / 10000;
}

// The end row of a line that stops short of its end (a row from a formula's pixel count),
// held to the plot: one row past it on either side.
int ClampEndRow(double dRow, const CRect& rc)
{
    // std::clamp hands a NaN straight back, and converting one to int is undefined, so it is dealt
    // with first. Infinities need no such test: the clamp turns them into the bounds.
    if (std::isnan(dRow))
        return rc.top;
    // The outer max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, even for a plot without height. With a plot from 20 to 220, a row of 500 becomes
    // 220 and one of -40 becomes 19. The row above the top lets an upward bar, which leaves out
    // its end row, still reach row 20.
    return static_cast<int>(
        std::clamp(dRow, double(rc.top - 1), double(std::max(rc.top, rc.bottom))));
}

// Keeps a routine's drawing inside the plot: the DC's clipping comes back afterwards.
class PlotClip
{
public:
    // The state has to be saved before the clipping is narrowed, or RestoreDC would bring back the
    // narrowed region. Users declare this object ahead of their DcKeeper, so it is destroyed after
    // it and the DC is rolled back only once the keeper is done.
    PlotClip(CDC* pDC, const CRect& rc) : m_pDC(pDC), m_nSaved(pDC->SaveDC())
    {
        pDC->IntersectClipRect(&rc);
    }
    ~PlotClip() { m_pDC->RestoreDC(m_nSaved); }
    // A copy would restore the same saved state a second time.
    PlotClip(const PlotClip&) = delete;
    PlotClip& operator=(const PlotClip&) = delete;

private:
    CDC* m_pDC;
    // The number SaveDC returned. Restoring by this number also unwinds states that were saved
    // later and not yet restored.
    int m_nSaved;
};

} // namespace panelines

using panedraw::BarWalk;
using panedraw::DcKeeper;
using panedraw::HasValues;
using panedraw::Holds;

// Feeds the visible bars to a SegmentPath: the first bar of each run goes to Start, the following
// ones to Add. On a minute chart a run ends with its day; elsewhere the whole line is one run.
void CChartPane::DrawLine(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    if (walk.Empty())
        return;
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    const bool bMinute = IsMinuteChart() != FALSE;
    const int nTop = m_axePrice.m_rcPlot.top;
    // Declared after the keeper, so it is destroyed first, while the pen chosen above is still in
    // the keeper's care.
    panedraw::SegmentPath path(pDC, clr);
    DWORD dwDay = 0;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        int y = m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE);
        // A point on the top row is pushed down so that a thick pen stays below the edge. With
        // width 3 and top 20 it moves to row 22, and the stroke covers rows 21 to 23.
        if (y <= nTop)
            y += nWidth / 2 + 1;
        // Outside minute charts both day values stay 0, so the comparison below cannot break the
        // line there.
        const DWORD dwThisDay = bMinute ? panelines::DayOf(block, i) : 0;
        // The last argument is true when a run begins on the walk's final bar, where no Add can
        // follow to make a segment.
        if (!path.Open() || dwThisDay != dwDay)
            path.Start(x, y, i == walk.nEnd - 1);
        else
            path.Add(x, y);
        dwDay = dwThisDay;
    }
}

// Starts at the series' own m_nFirst rather than at an index from the caller. Minute charts get
// columns one pixel wide, coloured by the change from the previous close; other charts get columns
// as wide as the candle body, coloured by open against close.
void CChartPane::DrawVolStick(CDC* pDC, const CQNExp* pValues)
{
    if (pDC == nullptr || m_pBlock == nullptr || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, pValues->m_nFirst, pValues);
    if (walk.Empty())
        return;
    const bool bMinute = IsMinuteChart() != FALSE;
    DcKeeper keep(pDC);
    CBrush* pRise = keep.Brush(panedraw::SkinColor(bMinute ? "rise" : "chart_rise"));
    CBrush* pFall = keep.Brush(panedraw::SkinColor(bMinute ? "fall" : "chart_fall"));
    const int hw = bMinute ? 0 : panedraw::HalfBody(block);
    const CRect& rc = m_axePrice.m_rcPlot;
    // The zero row is clamped like the values, so when 0 lies outside the axis range the columns
    // stand on the edge of the plot.
    const int nZero = m_axePrice.ValueToPixel(0, TRUE);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        // Bars are walked from left to right, so once one column passes the right edge the later
        // ones would too.
        if (x + hw > rc.right)
            break;
        int nRow = m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE);
        if (nRow == rc.top)
            ++nRow;
        // FillRect and FrameRect leave out the right and bottom edges, hence the + 1: at x 50 with
        // hw 3 the columns 47 to 53 are painted. A value on the zero row gives an empty rectangle
        // and draws nothing.
        CRect bar(x - hw, std::min(nRow, nZero), x + hw + 1, std::max(nRow, nZero));
        const double dClose = block.GetClose(i);
        if (bMinute)
        {
            // Bar 0 has no predecessor and is measured against m_dRefPrice instead. An unchanged
            // close counts as a rise.
            const double dPrevious = i > 0 ? block.GetClose(i - 1) : m_dRefPrice;
            pDC->FillRect(&bar, dClose < dPrevious ? pFall : pRise);
        }
        else if (dClose < block.GetOpen(i))
            pDC->FillRect(&bar, pFall);
        else
            pDC->FrameRect(&bar, pRise);
    }
}

// Picks the pen by sign for each bar: values above 0 use the rise pen, 0 and below the fall pen.
// Unlike DrawVolStick, the base row comes from the line axis, so tops and base share one scale.
void CChartPane::DrawColorSticks(CDC* pDC, int nWidth, const CQNExp* pValues, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    DcKeeper keep(pDC);
    CPen* pRise = keep.Pen(nWidth, panedraw::SkinColor("chart_rise"));
    CPen* pFall = keep.Pen(nWidth, panedraw::SkinColor("chart_fall"));
    const int nZero = m_axeLine.ValueToPixel(0, TRUE);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const double v = pValues->GetValue(i);
        const int x = block.IndexToX(i);
        keep.Use(v > 0 ? pRise : pFall);
        pDC->MoveTo(x, m_axeLine.ValueToPixel(v, TRUE));
        pDC->LineTo(x, nZero);
    }
}

namespace panelines
{

// Sticks from the price axis's zero row up to each value, and with bJoin a line through their
// tops.
void DrawSticksFromZero(CChartPane& pane, CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues,
                        int nBegin, bool bJoin)
{
    if (pDC == nullptr || pane.m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *pane.m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    const int nZero = pane.m_axePrice.ValueToPixel(0, TRUE);
    // Read only from the second bar on, when it holds the previous top, so this starting value is
    // never drawn.
    POINT last{0, 0};
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = pane.m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE);
        pDC->MoveTo(x, y);
        pDC->LineTo(x, nZero);
        if (bJoin && i > walk.nBegin)
        {
            // The stick has left the DC's current position on the zero row, so the joining line
            // must first go back to the previous top.
            pDC->MoveTo(last);
            pDC->LineTo(x, y);
        }
        last = POINT{x, y};
    }
}

} // namespace panelines

void CChartPane::DrawSticks(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin)
{
    panelines::DrawSticksFromZero(*this, pDC, clr, nWidth, pValues, nBegin, false);
}

void CChartPane::DrawSticksAndLine(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues,
                                   int nBegin)
{
    panelines::DrawSticksFromZero(*this, pDC, clr, nWidth, pValues, nBegin, true);
}

// Draws one hollow circle per bar, without joining them. The pen is one thinner than nWidth; a
// width of 1 thus asks for a pen of 0, which GDI draws one pixel wide.
void CChartPane::DrawDots(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth - 1, clr));
    keep.NoBrush();
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE);
        // Ellipse leaves out the right and bottom edges, so + 3 against - 2 gives five pixels
        // centred on the point.
        pDC->Ellipse(x - 2, y - 2, x + 3, y + 3);
    }
}

// Draws the same circles as DrawDots, but only on bars where pCond holds, at the height given by
// pPrice.
void CChartPane::DrawRings(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pCond,
                           const CQNExp* pPrice, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pCond) ||
        !HasValues(pPrice))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pCond);
    // The walk was bounded by pCond alone. The shorter of the two series has to set the end, or
    // GetValue would be asked for prices past the end of pPrice.
    walk.nEnd = std::min(walk.nEnd, pPrice->GetSize());
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth - 1, clr));
    keep.NoBrush();
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        if (!Holds(pCond, i))
            continue;
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pPrice->GetValue(i), TRUE);
        pDC->Ellipse(x - 2, y - 2, x + 3, y + 3);
    }
}

// Here nWidth is the radius, not a pen width: 5 gives a box from x - 5 to x + 5. Pen and brush
// share one colour, so the outline merges with the filling.
void CChartPane::DrawDiscs(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
    keep.Use(keep.Brush(clr));
    // Bounds the radius so that adding it to a pixel position cannot overflow an int.
    const int w = std::clamp(nWidth, -1000, 1000);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE);
        pDC->Ellipse(x - w, y - w, x + w, y + w);
    }
}

void CChartPane::DrawCrosses(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE);
        // LineTo does not paint its end point, so with a one-pixel pen each diagonal aims one step
        // further and covers five pixels, from x - 2 to x + 2.
        pDC->MoveTo(x - 2, y - 2);
        pDC->LineTo(x + 3, y + 3);
        pDC->MoveTo(x - 2, y + 2);
        pDC->LineTo(x + 3, y - 3);
    }
}

// Draws a column from the zero row to each value, in one of two ways: a pen line where bars are
// narrow, a gradient rectangle where there is room for one. The sign of the value chooses the
// colour in both.
void CChartPane::DrawGradientColumns(CDC* pDC, int nWidth, const CQNExp* pValues, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    DcKeeper keep(pDC);
    const COLORREF clrRise = panedraw::SkinColor("chart_rise");
    const COLORREF clrFall = panedraw::SkinColor("chart_fall");
    CPen* pRise = keep.Pen(nWidth, clrRise);
    CPen* pFall = keep.Pen(nWidth, clrFall);
    // Inverts the background so the peak colour contrasts with it. No channel can borrow from its
    // neighbour, since each is at most 0xFF: 0x202020 gives 0xDFDFDF.
    const COLORREF clrPeak = 0xFFFFFF - panedraw::SkinColor("chart_background");
    const int hw = panedraw::HalfBody(block);
    const int nZero = m_axeLine.ValueToPixel(0, TRUE);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const double v = pValues->GetValue(i);
        const int x = block.IndexToX(i);
        int y = m_axeLine.ValueToPixel(v, TRUE);
        // A value that is not 0 keeps a column of at least one pixel.
        if (y == nZero && std::fabs(v) > 0.000001)
            --y;
        // Below 2 the body is at most three pixels wide, and the column is drawn with a pen of
        // nWidth instead.
        if (hw < 2)
        {
            keep.Use(v > 0 ? pRise : pFall);
            pDC->MoveTo(x, y);
            pDC->LineTo(x, nZero);
        }
        else
        {
            const CRect rc(x - hw, std::min(y, nZero), x + hw + 1, std::max(y, nZero));
            FillPeakGradient(clrPeak, rc, v > 0 ? clrRise : clrFall, pDC);
        }
    }
}

// Fills the area between the line and a copy of it scaled away from zero by nWidth percent, then
// draws the line itself. nWidth is therefore a percentage here, and the pen is always 1 wide.
void CChartPane::DrawPercentBand(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pValues,
                                 int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pValues))
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block, nBegin, pValues);
    // Each segment joins the bar before: that bar must hold a value of the line too. The
    // segment entering from a bar left of the plot is cut at the plot's edge.
    const int nFrom = std::max({walk.nBegin, nBegin + 1, 1});
    // With nBegin 26 the first segment joins bars 26 and 27 at the earliest, and the floor of 1
    // keeps i - 1 from going below 0. A single bar leaves nothing to join.
    if (nFrom >= walk.nEnd)
        return;
    panelines::PlotClip clip(pDC, m_axePrice.m_rcPlot);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
    CBrush* pGreen = keep.Brush(RGB(0, 230, 0));
    CBrush* pRed = keep.Brush(RGB(230, 0, 0));
    // The band needs bodies of at least five pixels and a positive percentage. Otherwise only the
    // line is drawn.
    const bool bFill = panedraw::HalfBody(block) > 1 && nWidth > 0;
    // Values within this distance of 0 are treated as 0 when the fill is chosen, so rounding noise
    // does not flip the colour.
    const double e = 0.000001;
    CAxeY& axe = m_axeLine;
    for (int i = nFrom; i < walk.nEnd; ++i)
    {
        const double u = pValues->GetValue(i - 1);
        const double v = pValues->GetValue(i);
        const int x0 = block.IndexToX(i - 1);
        const int x1 = block.IndexToX(i);
        const int yu = axe.ValueToPixel(u, TRUE);
        const int yv = axe.ValueToPixel(v, TRUE);
        if (bFill)
        {
            // With nWidth 10, a value of 50 gets its far edge at 55 and one of -50 at -55, so the
            // band lies on the side away from zero for either sign.
            const double u2 = u + u * nWidth / 100;
            const double v2 = v + v * nWidth / 100;
            const POINT quad[4] = {{x0, yu},
                                   {x0, axe.ValueToPixel(u2, TRUE)},
                                   {x1, axe.ValueToPixel(v2, TRUE)},
                                   {x1, yv}};
            // The last test demands one value that is really negative; a segment lying flat on
            // zero gets no fill.
            if (u <= e && v <= e && (u < -e || v < -e))
            {
                keep.Use(pGreen);
                pDC->Polygon(quad, 4);
            }
            else if (u > e && v > e)
            {
                keep.Use(pRed);
                pDC->Polygon(quad, 4);
            }
            else if ((u < -e && v > e) || (u > e && v < -e))
            {
                // Split where the line crosses zero: both the line and the scaled line meet there.
                const int xz = x0 + static_cast<int>(std::lround((x1 - x0) * (u / (u - v))));
                // Example for the column above: u -20 and v 30 between x0 100 and x1 110 put the
                // crossing at 20/50 of the way, column 104. The divisor u - v cannot be 0, because
                // the two signs differ.
                const int yz = axe.ValueToPixel(0, TRUE);
                const POINT left[3] = {quad[0], quad[1], {xz, yz}};
                const POINT right[3] = {{xz, yz}, quad[2], quad[3]};
                keep.Use(u < 0 ? pGreen : pRed);
                pDC->Polygon(left, 3);
                keep.Use(v < 0 ? pGreen : pRed);
                pDC->Polygon(right, 3);
            }
        }
        // Drawn after the polygons so the line stays visible on top of the band. Polygon does not
        // move the DC's current position, so each segment sets its own start.
        pDC->MoveTo(x0, yu);
        pDC->LineTo(x1, yv);
    }
}

// Copies one 17 by 17 cell of a bitmap strip onto each bar where pCond holds, centred on the bar
// and its price. pIcon selects the cell, clr the colour.
void CChartPane::DrawIcons(CDC* pDC, COLORREF clr, const CQNExp* pCond, const CQNExp* pPrice,
                           const CQNExp* pIcon, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || !HasValues(pCond) || !HasValues(pPrice) ||
        !HasValues(pIcon))
        return;
    CBitmap icons;
    if (!icons.LoadBitmap(329))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pCond);
    walk.nEnd = std::min({walk.nEnd, pPrice->GetSize(), pIcon->GetSize()});
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    // The previous bitmap is kept because it has to go back in before icons and memDC are
    // destroyed. The inner block ends the keeper's life before that clean-up starts.
    CBitmap* pOldBitmap = memDC.SelectObject(&icons);
    {
        DcKeeper keep(pDC);
        keep.Use(keep.Brush(clr));
        for (int i = walk.nBegin; i < walk.nEnd; ++i)
        {
            if (!Holds(pCond, i))
                continue;
            // The fraction is dropped before the conversion, so 1.9 still means 1.
            const int n = panedraw::RoundedInt(std::trunc(pIcon->GetValue(i)));
            // Icon 1 is the first cell and icon 2 the second. Other numbers fall back to the first
            // cell, which keeps the copy inside the strip.
            const int nCell = n == 1 || n == 2 ? n - 1 : 0;
            const int x = block.IndexToX(i);
            const int y = m_axeLine.ValueToPixel(pPrice->GetValue(i), TRUE);
            // White icon pixels take the brush colour, black ones keep the chart.
            pDC->BitBlt(x - 8, y - 8, 17, 17, &memDC, nCell * 17, 0, 0x00E20746);
        }
    }
    memDC.SelectObject(pOldBitmap);
    memDC.DeleteDC();
}

void CChartPane::DrawTexts(CDC* pDC, COLORREF clr, const CQNExp* pCond, const CQNExp* pPrice,
                           const CString& strText, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || !HasValues(pCond) || !HasValues(pPrice))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pCond);
    walk.nEnd = std::min(walk.nEnd, pPrice->GetSize());
    DcKeeper keep(pDC);
    keep.UseFont(GetSkinFont("normalint"));
    pDC->SetTextColor(clr);
    pDC->SetBkMode(TRANSPARENT);
    const int h = GetDigitFontSize("smallint").cy;
    const int nRight = m_axePrice.m_rcPlot.right;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        if (!Holds(pCond, i))
            continue;
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pPrice->GetValue(i), TRUE);
        // The box is h rows high and centred on the price: y 100 with h 13 runs from 94 to 107. It
        // ends at the plot's right edge, where DrawText cuts longer text.
        CRect rc(x, y - h / 2, nRight, y - h / 2 + h);
        pDC->DrawText(strText, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

// Bars where pCond fails are skipped without ending the path, so the line runs straight across
// them: if it holds on bars 3, 4 and 9, bar 4 is joined directly to bar 9.
void CChartPane::DrawPartLine(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pCond,
                              const CQNExp* pPrice, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pCond) ||
        !HasValues(pPrice))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pCond);
    walk.nEnd = std::min(walk.nEnd, pPrice->GetSize());
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    panedraw::SegmentPath path(pDC, clr);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        if (!Holds(pCond, i))
            continue;
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pPrice->GetValue(i), TRUE);
        if (!path.Open())
            path.Start(x, y, i == walk.nEnd - 1);
        else
            path.Add(x, y);
    }
}

// Reads its series from args between nFirst and nEnd, the latter excluded: price, pixel length,
// then pairs of condition and colour. A range from 1 to 7 holds two such pairs. It draws a line
// through the prices and hangs a bar one pixel wide on each point.
void CChartPane::DrawPixelBars(CDC* pDC, COLORREF clr, int nWidth, const CArray<CQNExp>& args,
                               int nFirst, int nEnd, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || nFirst < 0 ||
        nEnd > args.GetSize() || nEnd - nFirst < 2)
        return;
    const CQNExp* pPrice = &args[nFirst];
    const CQNExp* pLength = &args[nFirst + 1];
    if (!HasValues(pPrice) || !HasValues(pLength))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pPrice);
    walk.nEnd = std::min(walk.nEnd, pLength->GetSize());
    // Colour pairs count only when they are whole.
    const int nPairs = (nEnd - nFirst - 2) % 2 == 0 ? (nEnd - nFirst - 2) / 2 : 0;
    const CRect& rc = m_axePrice.m_rcPlot;
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    panedraw::SegmentPath path(pDC, clr);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = m_axeLine.ValueToPixel(pPrice->GetValue(i), TRUE);
        if (!path.Open())
            path.Start(x, y, i == walk.nEnd - 1);
        else
            path.Add(x, y);
        const double p = pLength->GetValue(i);
        // The line was extended before this test, so a bar without a usable length still belongs
        // to it.
        if (!std::isfinite(p) || p == 0)
            continue;
        COLORREF clrBar = clr;
        // The first pair whose condition holds wins; if none does, the bar keeps the line's
        // colour.
        for (int k = 0; k < nPairs; ++k)
        {
            const CQNExp& cond = args[nFirst + 2 + 2 * k];
            const CQNExp& colour = args[nFirst + 3 + 2 * k];
            const double c = cond.GetValue(i);
            // The condition is rounded first: 0.4 becomes 0 and fails, 0.5 becomes 1 and holds.
            if (std::isfinite(c) && std::trunc(c + 0.5) != 0)
            {
                // The mask keeps the three colour channels and drops the high byte, which GDI
                // would read as a palette flag.
                clrBar = static_cast<COLORREF>(panedraw::RoundedInt(colour.GetValue(i))) & 0xFFFFFF;
                break;
            }
        }
        // The pixel length is held to the plot before it becomes a row.
        const double dEnd = y - (p < 0 ? std::ceil(p - 0.5) : std::floor(p + 0.5));
        const int nEndRow = panelines::ClampEndRow(dEnd, rc);
        // Rows grow downwards, so a positive length rises. From y 100 a length of 8 ends at row 92
        // and paints 93 to 100, while -8 paints 100 to 107: both count the price's own row and
        // leave out the end row.
        if (nEndRow < y)
            pDC->FillSolidRect(x, nEndRow + 1, 1, y - nEndRow, clrBar);
        else if (nEndRow > y)
            pDC->FillSolidRect(x, y, 1, nEndRow - y, clrBar);
    }
}

// Draws a rectangle between two prices on each bar where pCond holds, filled or hollow as pEmpty
// says. The walk ends with the shortest of the five series.
void CChartPane::DrawStickLines(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pCond,
                                const CQNExp* pPrice1, const CQNExp* pPrice2,
                                const CQNExp* pStickWidth, const CQNExp* pEmpty, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pCond) ||
        !HasValues(pPrice1) || !HasValues(pPrice2) || !HasValues(pStickWidth) || !HasValues(pEmpty))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pCond);
    walk.nEnd = std::min({walk.nEnd, pPrice1->GetSize(), pPrice2->GetSize(), pStickWidth->GetSize(),
                          pEmpty->GetSize()});
    panelines::PlotClip clip(pDC, m_axePrice.m_rcPlot);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    CBrush* pBrush = keep.Brush(clr);
    const double dBarWidth = block.GetBarWidth();
    // At least 1, so that the bounds of the clamp below stay in order for a plot without width.
    const double dMaxWidth = std::max(1, m_axePrice.m_rcPlot.Width());
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        if (!Holds(pCond, i))
            continue;
        // Held to the plot's width before it becomes an int.
        double dWidth = std::trunc(dBarWidth * pStickWidth->GetValue(i) / 10);
        // The width is given in tenths of a bar: 5 on bars 8 pixels wide gives 4. A NaN or
        // infinite result becomes the full plot width, since it could not be converted to int.
        if (!std::isfinite(dWidth))
            dWidth = dMaxWidth;
        const int g = static_cast<int>(std::clamp(dWidth, 1.0, dMaxWidth));
        const int x = block.IndexToX(i);
        const int y1 = m_axeLine.ValueToPixel(pPrice1->GetValue(i), TRUE);
        const int y2 = m_axeLine.ValueToPixel(pPrice2->GetValue(i), TRUE);
        if (pEmpty->GetValue(i) == 0)
            keep.Use(pBrush);
        else
            keep.NoBrush();
        // Rectangle leaves out its right and bottom edges. With g 4 at x 50 it covers columns 48
        // to 52, and the + 1 on the rows keeps a bar with two equal prices visible.
        pDC->Rectangle(x - g / 2, std::min(y1, y2), x - g / 2 + g + 1, std::max(y1, y2) + 1);
    }
}

// Pairs each start with the next bar where pEndCond holds and draws one line between them,
// optionally extended to the plot's edges. Further starts are ignored while a line is open, and a
// start that meets no end is not drawn.
void CChartPane::DrawFreeLines(CDC* pDC, COLORREF clr, int nWidth, const CQNExp* pStartCond,
                               const CQNExp* pStartPrice, const CQNExp* pEndCond,
                               const CQNExp* pEndPrice, const CQNExp* pExtension, int nBegin)
{
    if (pDC == nullptr || m_pBlock == nullptr || nWidth == 0 || !HasValues(pStartCond) ||
        !HasValues(pStartPrice) || !HasValues(pEndCond) || !HasValues(pEndPrice) ||
        !HasValues(pExtension))
        return;
    CBlockChart& block = *m_pBlock;
    BarWalk walk = panedraw::WalkBars(block, nBegin, pStartCond);
    walk.nEnd = std::min({walk.nEnd, pStartPrice->GetSize(), pEndCond->GetSize(),
                          pEndPrice->GetSize(), pExtension->GetSize()});
    const CRect& rc = m_axePrice.m_rcPlot;
    panelines::PlotClip clip(pDC, rc);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    bool bOpen = false;
    int nStartBar = 0;
    // Held in 64 bits because extending a line multiplies two pixel distances before dividing.
    long long x1 = 0, y1 = 0;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        if (!bOpen && Holds(pStartCond, i))
        {
            bOpen = true;
            nStartBar = i;
            x1 = block.IndexToX(i);
            y1 = m_axeLine.ValueToPixel(pStartPrice->GetValue(i), TRUE);
        }
        // Tested after the start on the same pass, so one bar can both open and close a line.
        if (!bOpen || !Holds(pEndCond, i))
            continue;
        bOpen = false;
        long long x2 = block.IndexToX(i);
        long long y2 = m_axeLine.ValueToPixel(pEndPrice->GetValue(i), TRUE);
        long long xa = x1, ya = y1;
        const int nExtension = panedraw::RoundedInt(std::trunc(pExtension->GetValue(i)));
        // Two bars on one pixel column have no slope: they extend as a line on one bar does.
        if (i == nStartBar || x2 == x1)
        {
            // Such a line is vertical: 1 carries it down to the bottom, 2 up to the top, 3 both
            // ways. Other values add nothing.
            if (nExtension == 1 || nExtension == 3)
                y2 = rc.bottom;
            if (nExtension == 2 || nExtension == 3)
                ya = rc.top;
        }
        else
        {
            // Taken before either end moves, as both extensions need the original slope. It cannot
            // be 0 here, because equal columns went to the branch above.
            const long long dx = x2 - x1;
            const long long dy = y2 - y1;
            if (nExtension == 1 || nExtension == 3)
            {
                // From (100, 200) to (150, 180) with the right edge at 300, dx is 50 and dy -20,
                // so y2 becomes 180 + 150 * -20 / 50 = 120. It has to be computed before x2 is
                // overwritten.
                y2 = y2 + (rc.right - x2) * dy / dx;
                x2 = rc.right;
            }
            if (nExtension == 2 || nExtension == 3)
            {
                ya = y1 - (x1 - rc.left) * dy / dx;
                xa = rc.left;
            }
        }
        // A steep line carried to the edge can end very far outside the plot. The ends are bounded
        // before they become ints, and the clip hides whatever lies outside.
        auto fit = [](long long v)
        { return static_cast<int>(std::clamp<long long>(v, -1000000, 1000000)); };
        pDC->MoveTo(fit(xa), fit(ya));
        pDC->LineTo(fit(x2), fit(y2));
    }
}
