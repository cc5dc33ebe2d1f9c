// The price drawings of a pane: candlesticks and their variants, OHLC bars, the close line,
// towers, tick marks, the minute chart's price lines and its volume.
#include "chart/pane/PaneDrawSupport.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"

namespace paneprice
{

// Pixel rows of a bar's open, high, low and close, in that order. Rows grow downwards, so the high
// has the smallest number.
struct Rows
{
    int o, h, l, c;
};

// Fills Rows by position, so the order of the four calls must match the order of its fields.
Rows PriceRows(CChartPane& pane, CBlockChart& block, int i)
{
    CAxeY& axe = pane.m_axePrice;
    return Rows{axe.ValueToPixel(block.GetOpen(i), TRUE), axe.ValueToPixel(block.GetHigh(i), TRUE),
                axe.ValueToPixel(block.GetLow(i), TRUE), axe.ValueToPixel(block.GetClose(i), TRUE)};
}

// A bar falls when its close is below its open, or equal to it and below the previous close.
bool Falls(CBlockChart& block, int i)
{
    const double o = block.GetOpen(i);
    const double c = block.GetClose(i);
    // The first bar has no previous close and takes its own open instead, so it does not fall when
    // it is flat. A later bar with open and close at 10 falls if the close before was 11.
    const double dPrevious = i > 0 ? block.GetClose(i - 1) : o;
    return c < o || (c == o && c < dPrevious);
}

// The body between two rows, both included.
CRect Body(int x, int hw, int r1, int r2)
{
    // The + 1 makes up for the edges that FillRect and FrameRect leave out, so a bar with equal
    // open and close still gets a body one row high.
    return CRect(x - hw, std::min(r1, r2), x + hw + 1, std::max(r1, r2) + 1);
}

// LineTo does not paint its end point: with a one-pixel pen the row yFrom is drawn and yTo is not,
// and equal rows draw nothing.
void Shadow(CDC* pDC, int x, int yFrom, int yTo)
{
    pDC->MoveTo(x, yFrom);
    pDC->LineTo(x, yTo);
}

} // namespace paneprice

using panedraw::BarWalk;
using panedraw::DcKeeper;

// Shape and colour are decided separately. Falling bars are filled and the others outlined, always
// by price; the colour follows price too, unless the block has test results, which then choose it
// bar by bar.
void CChartPane::DrawCandles(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    DcKeeper keep(pDC);
    const auto [pRisePen, pFallPen, pRise, pFall] = panedraw::MakeRiseFallTools(keep);
    const int hw = panedraw::HalfBody(block);
    const int nRight = m_axePrice.m_rcPlot.right;
    const bool bResults = block.m_nChartType == 0 && panedraw::HasTestResults(block);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        // Bars run from left to right, so the first body past the right edge ends the drawing.
        if (x + hw > nRight)
            break;
        const paneprice::Rows r = paneprice::PriceRows(*this, block, i);
        const bool bFalls = paneprice::Falls(block, i);
        bool bRiseColour = !bFalls;
        if (bResults)
            bRiseColour = panedraw::HasTestResultAt(block, i);
        const CRect body = paneprice::Body(x, hw, r.o, r.c);
        keep.Use(bRiseColour ? pRisePen : pFallPen);
        if (bFalls)
        {
            pDC->FillRect(&body, bRiseColour ? pRise : pFall);
            // The open is the upper end of a falling body and the close the lower one; in the
            // other branch they change places. The shadows therefore start at the body's ends and
            // do not cross a hollow body.
            paneprice::Shadow(pDC, x, r.o, r.h);
            paneprice::Shadow(pDC, x, r.c, r.l);
        }
        else
        {
            pDC->FrameRect(&body, bRiseColour ? pRise : pFall);
            paneprice::Shadow(pDC, x, r.c, r.h);
            paneprice::Shadow(pDC, x, r.o, r.l);
        }
    }
}

// Draws candles with buy and sell marks, or hands over to DrawCandles when the chart type and mode
// call for plain ones. Minute charts draw nothing here.
void CChartPane::DrawSignalCandles(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || IsMinuteChart())
        return;
    CBlockChart& block = *m_pBlock;
    const int nType = block.m_nChartType;
    const bool bSignature = panedraw::SignatureMode(block);
    // Types 0 and 7 go on only in signature mode, type 8 goes on in either mode, and other types
    // get plain candles.
    if (((nType == 0 || nType == 7) && !bSignature) || (nType != 0 && nType != 7 && nType != 8))
    {
        DrawCandles(pDC);
        return;
    }
    if (block.GetBars() == nullptr || !panedraw::HasSignals(block))
        return;
    const BarWalk walk = panedraw::WalkBars(block);
    DcKeeper keep(pDC);
    const auto [pRisePen, pFallPen, pRise, pFall] = panedraw::MakeRiseFallTools(keep);
    const COLORREF clrText = panedraw::SkinColor("text");
    const COLORREF clrSell = panedraw::SkinColor("chart_fall");
    const int hw = panedraw::HalfBody(block);
    // Sizes the arrows and their distance from the bar; the minimum of 6 keeps them legible when
    // bodies are narrow.
    const int s = std::max(hw, 6);
    // Marks are held two rows inside the rows of the axis's highest and lowest value, so they stay
    // in view beside bars that touch either end.
    const int nMarkTop = m_axePrice.ValueToPixel(m_axePrice.m_dMax, TRUE) + 2;
    const int nMarkBottom = m_axePrice.ValueToPixel(m_axePrice.m_dMin, TRUE) - 2;
    const CSize a = GetDigitFontSize("smallint");
    BITMAP buy{};
    BITMAP sell{};
    // The handle is tested before the size is read. If this is false, buy stays zeroed and only
    // the arrow is drawn.
    const bool bBuy = m_bmpBuy.GetSafeHandle() && m_bmpBuy.GetBitmap(&buy);
    const bool bSell = m_bmpSell.GetSafeHandle() && m_bmpSell.GetBitmap(&sell);
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const paneprice::Rows r = paneprice::PriceRows(*this, block, i);
        const BYTE bySignal = panedraw::SignalAt(block, i);
        const CRect body = paneprice::Body(x, hw, r.o, r.c);
        bool bFalls;
        // A bar the calculator gave no verdict (the first bars of the range, every bar of a
        // week, month or quarter chart) says nothing of a position: it keeps its own colour.
        if (bSignature && panedraw::SignatureJudged(block, i))
        {
            // A plain comparison, without the look at the previous close that paneprice::Falls
            // makes, so a flat bar does not fall here.
            bFalls = block.GetOpen(i) > block.GetClose(i);
            // The signal is an unsigned byte, so 255 also counts as greater than 0 and is drawn as
            // holding.
            const bool bHolding = bySignal > 0;
            keep.Use(bHolding ? pRisePen : pFallPen);
            if (bHolding)
            {
                pDC->FrameRect(&body, pRise);
                if (bFalls)
                {
                    // A falling bar that is held shows both facts: the rise colour as a frame, the
                    // fall colour inside. A body of two pixels or fewer in either direction leaves
                    // no inside and keeps only the frame.
                    CRect inner(body);
                    inner.DeflateRect(1, 1);
                    if (!inner.IsRectEmpty())
                        pDC->FillRect(&inner, pFall);
                }
            }
            else if (bFalls)
                pDC->FillRect(&body, pFall);
            else
                pDC->FrameRect(&body, pFall);
        }
        else
        {
            bFalls = paneprice::Falls(block, i);
            keep.Use(bFalls ? pFallPen : pRisePen);
            if (bFalls)
                pDC->FillRect(&body, pFall);
            else
                pDC->FrameRect(&body, pRise);
        }
        paneprice::Shadow(pDC, x, bFalls ? r.o : r.c, r.h);
        paneprice::Shadow(pDC, x, bFalls ? r.c : r.o, r.l);

        if (bySignal == 1)
        {
            // The arrow sits one row below the low, or higher if that would leave the band: a low
            // at 200 gives 201, but 198 when nMarkBottom is 198.
            const int y = std::min(r.l + 1, nMarkBottom);
            DrawArrowGlyph(1, clrText, x, y, s / 2, s / 2, pDC);
            if (bBuy)
            {
                // The lower edge is worked out first and the bitmap placed upwards from it, so the
                // cap keeps the whole picture above nMarkBottom.
                const int nBottom = std::min(y + a.cy + s, nMarkBottom);
                CBitmap* pOld = memDC.SelectObject(&m_bmpBuy);
                pDC->TransparentBlt(x - a.cx / 2, nBottom - buy.bmHeight, buy.bmWidth, buy.bmHeight,
                                    &memDC, 0, 0, buy.bmWidth, buy.bmHeight, RGB(0, 0, 0));
                // Selected out again after each mark, so the member bitmap is not left in memDC
                // when that is deleted.
                memDC.SelectObject(pOld);
            }
        }
        else if (bySignal == 255)
        {
            // Mirrors the buy mark above the high, leaving s + 1 rows for the arrow, with nMarkTop
            // as the limit.
            const int y = std::max(r.h - s - 1, nMarkTop);
            DrawArrowGlyph(-1, clrSell, x, y, s / 2, s / 2, pDC);
            if (bSell)
            {
                const int nTop = std::max(y - a.cy, nMarkTop);
                CBitmap* pOld = memDC.SelectObject(&m_bmpSell);
                pDC->TransparentBlt(x - a.cx / 2, nTop, sell.bmWidth, sell.bmHeight, &memDC, 0, 0,
                                    sell.bmWidth, sell.bmHeight, RGB(0, 0, 0));
                memDC.SelectObject(pOld);
            }
        }
    }
    memDC.DeleteDC();
}

// Draws a vertical line from low to high and one tick to the right at the close. The open gets no
// tick.
void CChartPane::DrawOhlcBars(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, panedraw::SkinColor("pic_bar")));
    const double dTick = block.GetBarWidth() * 0.5;
    // Half a bar's width, so 8 gives a tick of 4. The value is tested and bounded before the
    // conversion, as a NaN or an oversized double has no valid int.
    const int nTick = std::isfinite(dTick) ? static_cast<int>(std::clamp(dTick, 0.0, 1.0e6)) : 0;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const paneprice::Rows r = paneprice::PriceRows(*this, block, i);
        pDC->MoveTo(x, std::max(r.h, r.l));
        // One row beyond the high, because LineTo leaves out its end point: rows 120 and 100 are
        // both painted when the line aims at 99.
        pDC->LineTo(x, std::min(r.h, r.l) - 1);
        pDC->MoveTo(x, r.c);
        pDC->LineTo(x + nTick, r.c);
    }
}

// Moves the DC's own position from close to close instead of using a SegmentPath, which lets the
// pen change between two segments. Minute charts break the line at each new day.
void CChartPane::DrawCloseLine(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    const bool bMinute = IsMinuteChart() != FALSE;
    DcKeeper keep(pDC);
    const COLORREF clr = panedraw::SkinColor(bMinute ? "chart_dynamic" : "pic_bar");
    CPen* pBase = keep.Pen(1, clr);
    CPen* pRise = keep.Pen(1, panedraw::SkinColor("chart_rise"));
    const bool bResults = panedraw::HasTestResults(block);
    keep.Use(pBase);
    bool bOpen = false;
    DWORD dwDay = 0;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = m_axePrice.ValueToPixel(block.GetClose(i), TRUE);
        const DWORD dwThisDay = bMinute ? block.GetTime(i) / 10000 : 0;
        if (!bOpen || dwThisDay != dwDay)
            pDC->MoveTo(x, y);
        else
        {
            // The segment takes the colour of the bar it ends on. Changing the pen leaves the
            // current position where it was, so the line stays joined.
            if (bResults)
                keep.Use(panedraw::HasTestResultAt(block, i) ? pRise : pBase);
            pDC->LineTo(x, y);
        }
        bOpen = true;
        dwDay = dwThisDay;
    }
}

void CChartPane::DrawVolumeCandles(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    DcKeeper keep(pDC);
    const auto [pRisePen, pFallPen, pRise, pFall] = panedraw::MakeRiseFallTools(keep);
    const int hw = panedraw::HalfBody(block);
    const CRect& rc = m_axePrice.m_rcPlot;
    const bool bResults = block.m_nChartType == 0 && panedraw::HasTestResults(block);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        if (x + hw > rc.right)
            break;
        int nHalf = hw;
        // The body's half width grows with volume: hw 4 at one and a half times the average gives
        // 6. Without a positive average the plain width stays, which also avoids a division by
        // zero.
        if (m_dAverageVolume > 0)
        {
            // Held to the plot's width before it becomes an int.
            const double d = hw * block.GetVolume(i) / m_dAverageVolume;
            nHalf =
                std::isfinite(d) ? static_cast<int>(std::clamp(d, 0.0, double(rc.Width()))) : hw;
        }
        const paneprice::Rows r = paneprice::PriceRows(*this, block, i);
        const bool bFalls = paneprice::Falls(block, i);
        const bool bRiseColour = bResults ? panedraw::HasTestResultAt(block, i) != 0 : !bFalls;
        const CRect body = paneprice::Body(x, nHalf, r.o, r.c);
        keep.Use(bRiseColour ? pRisePen : pFallPen);
        if (bFalls)
            pDC->FillRect(&body, bRiseColour ? pRise : pFall);
        else
            pDC->FrameRect(&body, bRiseColour ? pRise : pFall);
        // Both shadows use the same ends for every bar, so in a falling bar they run through the
        // body, which is filled.
        paneprice::Shadow(pDC, x, r.c, r.h);
        paneprice::Shadow(pDC, x, r.o, r.l);
    }
}

// Draws each bar as one box, or as two when the third price differs from both others. Rising boxes
// are outlined and falling ones filled.
void CChartPane::DrawTowerBars(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const panedraw::TowerSeries towers = panedraw::Towers(block);
    if (towers.pDir == nullptr || towers.pPrice1 == nullptr || towers.pPrice2 == nullptr ||
        towers.pPrice3 == nullptr)
        return;
    BarWalk walk = panedraw::WalkBars(block);
    // The tower arrays hold nCount entries and are indexed directly, so the walk must not run past
    // them.
    walk.nEnd = std::min(walk.nEnd, towers.nCount);
    DcKeeper keep(pDC);
    CBrush* pRise = keep.Brush(panedraw::SkinColor("chart_rise"));
    CBrush* pFall = keep.Brush(panedraw::SkinColor("chart_fall"));
    const int hw = panedraw::HalfBody(block);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const double p1 = towers.pPrice1[i];
        const double p2 = towers.pPrice2[i];
        const double p3 = towers.pPrice3[i];
        const bool bUp = towers.pDir[i] >= 1;
        const int y1 = m_axePrice.ValueToPixel(p1, TRUE);
        const int y2 = m_axePrice.ValueToPixel(p2, TRUE);
        // Captures by reference, which is fine because it is called only within this pass, while x
        // and hw still hold this bar's values.
        auto part = [&](int ya, int yb, bool bRising)
        {
            const CRect rc = paneprice::Body(x, hw, ya, yb);
            if (bRising)
                pDC->FrameRect(&rc, pRise);
            else
                pDC->FillRect(&rc, pFall);
        };
        if (p3 == p1 || p3 == p2)
            part(y1, y2, bUp);
        else
        {
            // A turning box: from the first price to the turn it keeps the old direction, the
            // rest takes the new one.
            const int y3 = m_axePrice.ValueToPixel(p3, TRUE);
            // Both parts include the row of the turn, so the second one paints over the first
            // there.
            part(y1, y3, !bUp);
            part(y3, y2, bUp);
        }
    }
}

void CChartPane::DrawTickMarks(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, panedraw::SkinColor("pic_bar")));
    // One pixel more than the half body: hw 3 gives arms of 4 and a cross nine pixels wide. The
    // extra 1 in each LineTo below makes up for the end point it leaves out.
    const int a = std::max(1, panedraw::HalfBody(block) + 1);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = m_axePrice.ValueToPixel(block.GetClose(i), TRUE);
        pDC->MoveTo(x - a, y - a);
        pDC->LineTo(x + a + 1, y + a + 1);
        pDC->MoveTo(x - a, y + a);
        pDC->LineTo(x + a + 1, y - a - 1);
    }
}

// An nSeries of -101 draws the average price; other values draw the close. The line starts anew
// when the day changes.
void CChartPane::DrawMinutePriceLine(CDC* pDC, int nWidth, int nSeries)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr || nWidth == 0)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    const COLORREF clr = panedraw::SkinColor(nSeries == -101 ? "chart_average" : "chart_close");
    DcKeeper keep(pDC);
    keep.Use(keep.Pen(nWidth, clr));
    panedraw::SegmentPath path(pDC, clr);
    // Marks the last bar of the data, not of the walk, so a run starting on the last visible bar
    // is flagged only if the data ends there.
    const int nLastValid = block.GetEndIndex() - 1;
    DWORD dwDay = 0;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const double v = nSeries == -101 ? block.GetAveragePrice(i) : block.GetClose(i);
        const int x = block.IndexToX(i);
        const int y = m_axePrice.ValueToPixel(v, TRUE);
        const DWORD dwThisDay = block.GetTime(i) / 10000;
        if (!path.Open() || dwThisDay != dwDay)
            path.Start(x, y, i == nLastValid);
        else
            path.Add(x, y);
        dwDay = dwThisDay;
    }
}

// Collects the closes first because the same points are drawn twice. Unlike DrawMinutePriceLine,
// it does not break between days.
void CChartPane::DrawMinuteCloseLine(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    std::vector<POINT> points;
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
        points.push_back(
            POINT{block.IndexToX(i), m_axePrice.ValueToPixel(block.GetClose(i), TRUE)});
    if (points.empty())
        return;
    const int n = static_cast<int>(points.size());
    // The order matters: the second call follows the same points and has to come last for its
    // colour to lie on top.
    DrawPolyline(panedraw::SkinColor("chart_dynamic_ex_line"), 3, points.data(), pDC, n);
    DrawPolyline(panedraw::SkinColor("chart_close"), 1, points.data(), pDC, n);
}

void CChartPane::DrawMinuteVolume(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr || m_pBlock->GetBars() == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    const BarWalk walk = panedraw::WalkBars(block);
    DcKeeper keep(pDC);
    CBrush* pDown = keep.Brush(panedraw::SkinColor("chart_dynamic_vol_blue"));
    CBrush* pUp = keep.Brush(panedraw::SkinColor("chart_dynamic_vol_red"));
    const int nZero = m_axePrice.ValueToPixel(0, TRUE);
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const double v = block.GetVolume(i);
        const int x = block.IndexToX(i);
        int y = m_axePrice.ValueToPixel(v, TRUE);
        // Any traded volume keeps at least one pixel, while a volume of 0 leaves an empty
        // rectangle and paints nothing.
        if (v > 0 && y == nZero)
            --y;
        // The first bar walked counts as up without looking back, which also keeps i - 1 from
        // reaching below index 0. An unchanged close is up as well.
        const bool bUp = i == walk.nBegin || block.GetClose(i) >= block.GetClose(i - 1);
        const CRect rc(x, std::min(y, nZero), x + 1, std::max(y, nZero));
        pDC->FillRect(&rc, bUp ? pUp : pDown);
    }
}
