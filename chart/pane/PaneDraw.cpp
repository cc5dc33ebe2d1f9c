// The pane's paint entry, its draw dispatcher and the two translucent fills; the support the
// drawing routines share.
#include "chart/pane/PaneDrawSupport.h"

#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/Data.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/gdi/GdiPlus.h"
#include "platform/wqframe/ResourceManager.h"

#include <climits>

namespace panedraw
{

// Paints one chart pane and supplies the small helpers its drawing routines share. Paint strokes
// the plot frame, then either finishes a minute chart of the main pane itself or hands over to
// Draw. Draw works from back to front: other goods' bars, indicator output layer by layer, the
// pane's own prices, then the marks, so a later step covers an earlier one. The helpers put
// borrowed DC state back, limit loops to bars that are both shown and valid, and gather points
// into polylines. The translucent fills turn such a bar walk into a polygon for GDI+.
COLORREF SkinColor(const char* pszKey)
{
    // The mask clears the top byte, so the result is a plain RGB COLORREF whatever the skin stores
    // there.
    return CResourceManager::getInstance()->GetAppColor(pszKey) & 0xFFFFFF;
}

// Records what is selected right now, so a keeper must be made before the routine selects anything
// of its own. The DC is borrowed: it must not be null and must outlive the keeper.
DcKeeper::DcKeeper(CDC* pDC)
    : m_pDC(pDC), m_hPen(::GetCurrentObject(*pDC, OBJ_PEN)),
      m_hBrush(::GetCurrentObject(*pDC, OBJ_BRUSH)), m_hFont(::GetCurrentObject(*pDC, OBJ_FONT)),
      m_clrText(pDC->GetTextColor()), m_nBkMode(pDC->GetBkMode())
{
}

// The body runs before the pen and brush vectors are destroyed, so none of the owned objects is
// still selected when it is deleted.
DcKeeper::~DcKeeper()
{
    ::SelectObject(*m_pDC, m_hPen);
    ::SelectObject(*m_pDC, m_hBrush);
    if (m_hFont)
        ::SelectObject(*m_pDC, m_hFont);
    m_pDC->SetTextColor(m_clrText);
    m_pDC->SetBkMode(m_nBkMode);
}

// Creates the pen without selecting it; Use does that. The vector holds unique_ptrs, so the
// returned pointer stays valid when later calls make the vector grow, until the keeper itself
// goes.
CPen* DcKeeper::Pen(int nWidth, COLORREF clr)
{
    m_pens.push_back(std::make_unique<CPen>(PS_SOLID, std::max(1, nWidth), clr));
    return m_pens.back().get();
}

CBrush* DcKeeper::Brush(COLORREF clr)
{
    m_brushes.push_back(std::make_unique<CBrush>(clr));
    return m_brushes.back().get();
}

// Intersects the ranges into a half-open walk. The begin may end up at or past the end, which
// Empty reports and a plain i < nEnd loop handles by itself. A line's m_nFirst only decides here
// whether it has values at all; a caller that wants to start there passes it as nLineBegin.
BarWalk WalkBars(CBlockChart& block, int nLineBegin, const CQNExp* pValues)
{
    BarWalk walk;
    // A line without any value has no begin.
    if (block.GetBars() == nullptr || (pValues != nullptr && pValues->m_nFirst < 0))
        return walk;
    // With first drawn bar 40, begin index 0 and line begin 55 the walk starts at 55; with end
    // drawn 100, end index 90 and count 95 it stops before 90, so bars 55 to 89 are visited.
    walk.nBegin = std::max({block.GetFirstDrawn(), block.GetBeginIndex(), nLineBegin, 0});
    walk.nEnd = std::min({block.GetEndDrawn(), block.GetEndIndex(), block.GetCount()});
    // A value array may be shorter than the bar buffer, and the callers index it with the bar
    // number.
    if (pValues)
        walk.nEnd = std::min(walk.nEnd, pValues->GetSize());
    return walk;
}

int HalfBody(CBlockChart& block)
{
    const double w = block.GetBarWidth() / 2.75;
    // A width of 8 gives 2.9 and so 2, which makes a body of 2 + 1 + 2 = 5 columns. The clamp
    // comes before the cast because converting a double beyond the int range is undefined.
    return std::isfinite(w) ? static_cast<int>(std::clamp(w, 0.0, 1.0e6)) : 0;
}

int RoundedInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    // 2.5 becomes 3. A finite value beyond the int range is held at the nearest int limit, so that
    // the cast stays defined.
    return static_cast<int>(std::clamp(std::trunc(v + 0.5), double(INT_MIN), double(INT_MAX)));
}

void SegmentPath::Start(int x, int y, bool bLonePixel)
{
    // The old segment has to go out before m_bLonePixel is overwritten, since Flush judges it by
    // its own flag.
    Flush();
    m_points.push_back(POINT{x, y});
    m_bLonePixel = bLonePixel;
}

void SegmentPath::Add(int x, int y)
{
    // Without an open segment the point becomes a start that is not marked for a lone pixel, so if
    // nothing follows it, it leaves no trace.
    if (m_points.empty())
        Start(x, y, false);
    else
        m_points.push_back(POINT{x, y});
}

// Pieces of two or more points use the pen selected in the DC at this moment; m_clr serves the
// lone pixel only. The destructor flushes too, so a path should be declared after its DcKeeper: it
// then goes first, while the pen is still selected.
void SegmentPath::Flush()
{
    if (m_points.size() == 1 && m_bLonePixel)
        m_pDC->SetPixel(m_points[0].x, m_points[0].y, m_clr);
    else if (m_points.size() > 1)
        m_pDC->Polyline(m_points.data(), static_cast<int>(m_points.size()));
    m_points.clear();
}

} // namespace panedraw

namespace panedrawmain
{

// The filled area under a row of points, from a top colour at the highest point to a bottom
// colour at the plot's bottom, both with the alpha.
void FillUnder(CChartPane& pane, CDC* pDC, const std::vector<POINT>& points, COLORREF clrTop,
               COLORREF clrBottom, BYTE nAlpha)
{
    if (points.size() < 2)
        return;
    const CRect& rc = pane.m_axePrice.m_rcPlot;
    // Rows grow downwards, so the smallest y is the highest point and the place where the gradient
    // starts.
    int nTop = INT_MAX;
    for (const POINT& pt : points)
        nTop = std::min(nTop, static_cast<int>(pt.y));
    // A flat area still needs a gradient of some height.
    if (nTop >= rc.bottom)
        nTop = rc.bottom - 1;
    Gdiplus::Graphics graphics(pDC->GetSafeHdc());
    // Both points share one x, which makes the gradient purely vertical. The channels are passed
    // one by one because COLORREF and the GDI+ colour order them differently.
    Gdiplus::LinearGradientBrush brush(
        Gdiplus::Point(rc.left, nTop), Gdiplus::Point(rc.left, rc.bottom),
        Gdiplus::Color(nAlpha, GetRValue(clrTop), GetGValue(clrTop), GetBValue(clrTop)),
        Gdiplus::Color(nAlpha, GetRValue(clrBottom), GetGValue(clrBottom), GetBValue(clrBottom)));
    std::vector<Gdiplus::Point> pts;
    pts.reserve(points.size());
    for (const POINT& pt : points)
        pts.emplace_back(pt.x, pt.y);
    // GDI+ closes the polygon itself, from the last point back to the first.
    graphics.FillPolygon(&brush, pts.data(), static_cast<INT>(pts.size()),
                         Gdiplus::FillModeAlternate);
}

// Points of the close (axis null: the price axis) or of a value array (the line axis), anchored
// on the plot's bottom where the walk starts at the first drawn bar and where it ends.
std::vector<POINT> AreaPoints(CChartPane& pane, const CQNExp* pValues)
{
    std::vector<POINT> points;
    CBlockChart& block = *pane.m_pBlock;
    const panedraw::BarWalk walk = panedraw::WalkBars(block, 0, pValues);
    const int nBottom = pane.m_axePrice.m_rcPlot.bottom;
    const int nFirstDrawn = block.GetFirstDrawn();
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        const int x = block.IndexToX(i);
        const int y = pValues ? pane.m_axeLine.ValueToPixel(pValues->GetValue(i), TRUE)
                              : pane.m_axePrice.ValueToPixel(block.GetClose(i), TRUE);
        // With the plot's bottom at 300 and bars 10 to 12 at rows 200, 180 and 190, first drawn
        // bar 10, the points are (x10,300), (x10,200), (x11,180), (x12,190), (x12,300).
        if (i == nFirstDrawn)
            points.push_back(POINT{x, nBottom});
        points.push_back(POINT{x, y});
    }
    // An empty walk stays empty here, and FillUnder then draws nothing.
    if (!points.empty())
        points.push_back(POINT{points.back().x, nBottom});
    return points;
}

bool HasDataAt(const CQNExp& arg)
{
    return arg.m_bCalc && arg.HasData();
}

} // namespace panedrawmain

void CChartPane::DrawCloseArea(CChartPane* pPane, CDC* pDC, COLORREF clrTop, COLORREF clrBottom)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr ||
        pPane->m_pBlock->GetBars() == nullptr)
        return;
    // Alpha 0x33 is 51 of 255, a fifth opaque, so what was painted before stays visible through
    // the area.
    panedrawmain::FillUnder(*pPane, pDC, panedrawmain::AreaPoints(*pPane, nullptr), clrTop,
                            clrBottom, 0x33);
}

void CChartPane::DrawBand(CChartPane* pPane, CDC* pDC, COLORREF clrTop, COLORREF clrBottom,
                          const CQNExp* pValues)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr ||
        pPane->m_pBlock->GetBars() == nullptr || !panedraw::HasValues(pValues))
        return;
    // At 100 of 255 the band is about twice as dense as the close area.
    panedrawmain::FillUnder(*pPane, pDC, panedrawmain::AreaPoints(*pPane, pValues), clrTop,
                            clrBottom, 0x64);
}

void CChartPane::Paint(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr)
        return;
    {
        // The inner block ends the keeper early, so the border pen is deselected before the chart
        // content is drawn.
        panedraw::DcKeeper keep(pDC);
        keep.Use(keep.Pen(1, panedraw::SkinColor("little_border")));
        const CRect& rc = m_axePrice.m_rcPlot;
        // A rectangle's right and bottom lie just outside it, hence the - 1 for the last column
        // and row inside the plot.
        const POINT frame[5] = {{rc.left, rc.top},
                                {rc.right - 1, rc.top},
                                {rc.right - 1, rc.bottom - 1},
                                {rc.left, rc.bottom - 1},
                                {rc.left, rc.top}};
        pDC->Polyline(frame, 5);
        // The polyline leaves its last corner out: the bottom edge again, whole.
        pDC->MoveTo(rc.left, rc.bottom - 1);
        // LineTo leaves out its end point, so aiming at rc.right fills the row up to rc.right - 1.
        pDC->LineTo(rc.right, rc.bottom - 1);
    }
    // This case returns before Draw, so none of Draw's steps runs for it.
    if (IsMainPane() && IsMinuteChart())
    {
        // The shade goes first so that the lines drawn after it lie on top.
        DrawCloseArea(this, pDC, panedraw::SkinColor("line_shade_begin"),
                      panedraw::SkinColor("line_shade_end"));
        DrawMinutePriceLine(pDC, 1, -101);
        DrawMinuteCloseLine(pDC);
        return;
    }
    Draw(pDC);
}

void CChartPane::Draw(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr)
        return;
    CBlockChart& block = *m_pBlock;
    std::vector<ExtraSeries>& extras = block.GetExtraSeries();
    // The goods may be missing; the pointer is tested where it is used below.
    CGoods* pGoods = GetGoodsTable()->GetGoods(block.m_dwGoodsID, FALSE);
    const bool bMain = IsMainPane() != FALSE;
    const bool bMinute = IsMinuteChart() != FALSE;
    const bool bMinuteData = block.m_nDataType == 2 || block.m_nDataType == 5;

    // Panes other than the main one show their indicator regardless of the block's m_bShowMA
    // switch.
    bool bIndicator = true;
    if (bMain)
    {
        if (block.m_nKLineType == 3)
        {
            // The same colour at both ends gives an even tint. The close line itself follows much
            // later, over the indicators.
            const COLORREF clr = panedraw::SkinColor("line_shade_begin");
            DrawCloseArea(this, pDC, clr, clr);
        }
        int k = bMinuteData ? 2 : 0;
        for (const ExtraSeries& extra : extras)
        {
            if (extra.pSeries == nullptr)
                continue;
            // The colour is taken before the match test, so a series that is skipped for its type
            // or period still uses up its slot and the others keep their colours. A null series
            // uses none. For a null, A, an unmatched B and C, with k from 0, A gets colour 0 and C
            // gets 2.
            const COLORREF clr = GetIndicatorLineColor(k++);
            const CData& series = *extra.pSeries;
            if (series.m_sDataType != block.m_nDataType || series.m_sPeriod != block.m_nPeriod ||
                series.m_sDataType == 5 || series.m_sDataType == 13)
                continue;
            if (block.m_nKLineType == 2)
                DrawExtraBars(this, pDC, extra, clr);
            else if (block.m_nKLineType == 3)
                DrawExtraLine(this, pDC, extra, clr);
            else
                DrawExtraCandles(this, pDC, extra, clr);
        }
        bIndicator = block.m_bShowMA != 0;
    }

    if (bIndicator && m_pInd != nullptr && !(bMinute && block.m_nChartType == 6))
    {
        CQNIndBase& ind = *m_pInd;
        const bool bPosition = ind.m_strExp == "仓位";
        const bool bMarketAverage = ind.m_strExp.Find("大盘分时均线") >= 0;
        const int nArgs = static_cast<int>(ind.m_aArg.GetSize());
        // Layer 0 is drawn last and ends up on top. A line whose layer lies outside 0 to 7 is not
        // drawn.
        for (int nLayer = 7; nLayer >= 0; --nLayer)
        {
            // The counter restarts for each layer and passes every line with a draw type, in this
            // layer or not, so a line gets the same slot on each pass.
            int c = bMinute && bMain ? 2 : 0;
            for (INT_PTR n = 0; n < ind.m_aExp.GetSize(); ++n)
            {
                CQNExp& line = ind.m_aExp[n];
                int t = line.m_nDrawType;
                if (t < 1)
                    continue;
                COLORREF clr = line.GetColor(c++, 1);
                const int nWidth = line.GetThick(1);
                // This override follows the draw type test above, so a line hidden by a type below
                // 1 stays hidden.
                if (bPosition)
                {
                    t = 11;
                    clr = panedraw::SkinColor("dashi_cwx_line");
                }
                if (line.m_nLayer != nLayer || !line.m_bCalc || !line.HasData())
                    continue;
                const int nBegin = line.m_nFirst;
                switch (t)
                {
                case 1:
                    DrawLine(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 2:
                    DrawVolStick(pDC, &line);
                    break;
                case 3:
                    DrawColorSticks(pDC, nWidth, &line, nBegin);
                    break;
                case 4:
                    DrawSticks(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 5:
                    DrawDots(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 6:
                    DrawDiscs(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 7:
                    DrawCrosses(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 8:
                    DrawSticksAndLine(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 9:
                    DrawGradientColumns(pDC, nWidth, &line, nBegin);
                    break;
                case 10:
                    DrawPercentBand(pDC, clr, nWidth, &line, nBegin);
                    break;
                case 11:
                    // The band is filled first and its line drawn over the upper edge.
                    DrawBand(this, pDC, panedraw::SkinColor("dashi_cwx_top"),
                             panedraw::SkinColor("dashi_cwx_bottom"), &line);
                    DrawLine(pDC, clr, nWidth, &line, nBegin);
                    break;
                default:
                    break;
                }
            }

            // At this point c is one past the last slot used by the lines. It is not advanced
            // here, so the functions of an indicator all ask for that same slot.
            for (INT_PTR n = 0; n < ind.m_aDrawFunc.GetSize(); ++n)
            {
                const CQNDrawFunc& func = ind.m_aDrawFunc[n];
                const int w = func.ExpWant();
                const int f = func.m_nFirst;
                const int e = func.m_nEnd;
                // An argument beyond the list ends this layer's drawing functions.
                if (f >= 0 && e > nArgs)
                    break;
                // Past this test f is a valid index and m_aArg is not empty. The cases below read
                // their arguments without a further check, up to a[f + 4] for kinds 1 and 4, so
                // ExpWant has to cover the highest argument its kind reads.
                if (w < 1 || f < 0 || e - f < w || ind.m_aArg[f].m_nLayer != nLayer)
                    continue;
                CQNExp* a = &ind.m_aArg[0];
                COLORREF clr = a[f].GetColor(c, 1);
                const int nWidth = a[f].GetThick(1);
                if (bMarketAverage && pGoods != nullptr)
                {
                    // The break leaves the function loop, so for such goods the rest of this
                    // layer's functions is dropped as well.
                    if (pGoods->m_cMarket == 2)
                        break;
                    if (pGoods->IsIndex())
                        clr = GetIndicatorLineColor(1);
                }
                bool bReady = true;
                // One argument without data suppresses the whole call, since the routines read
                // several arguments at the same bar.
                for (int k = f; k < e && bReady; ++k)
                    bReady = panedrawmain::HasDataAt(a[k]);
                if (!bReady)
                    continue;
                const int nBegin = a[f].m_nFirst;
                switch (func.m_nKind)
                {
                case 0:
                    DrawIcons(pDC, clr, &a[f], &a[f + 1], &a[f + 2], nBegin);
                    break;
                case 1:
                    DrawFreeLines(pDC, clr, nWidth, &a[f], &a[f + 1], &a[f + 2], &a[f + 3],
                                  &a[f + 4], nBegin);
                    break;
                case 2:
                    DrawTexts(pDC, clr, &a[f], &a[f + 1], func.m_strText, nBegin);
                    break;
                case 3:
                    DrawPartLine(pDC, clr, nWidth, &a[f], &a[f + 1], nBegin);
                    break;
                case 4:
                    DrawStickLines(pDC, clr, nWidth, &a[f], &a[f + 1], &a[f + 2], &a[f + 3],
                                   &a[f + 4], nBegin);
                    break;
                case 5:
                    DrawRings(pDC, clr, nWidth, &a[f], &a[f + 1], nBegin);
                    break;
                case 7:
                    // This kind gets the array and the range f to e instead of single arguments,
                    // so it can take a varying number of them.
                    DrawPixelBars(pDC, clr, nWidth, ind.m_aArg, f, e, nBegin);
                    break;
                default:
                    break;
                }
            }
        }
    }

    if (bMain || (m_pInd != nullptr && m_pInd->m_bMainChart))
    {
        if (block.m_nDataType == 13)
            DrawTickMarks(pDC);
        else if (bMinute)
        {
            if (!extras.empty())
                DrawMinutePriceLine(pDC, 2, 0);
            else
            {
                const DWORD id = block.m_dwGoodsID;
                // An index gets only the second line, except for the ids 1399001 and 1, which are
                // treated like other goods and get both. Chart type 1 also gets just the second.
                if (block.m_nChartType != 1 && (!CGoods::IsIndex(id) || id == 1399001 || id == 1))
                    DrawMinutePriceLine(pDC, 1, -101);
                DrawMinutePriceLine(pDC, 1, 0);
            }
        }
        else if (bMain)
        {
            switch (block.m_nKLineType)
            {
            case 2:
                DrawOhlcBars(pDC);
                break;
            case 3:
                DrawCloseLine(pDC);
                break;
            case 4:
                DrawSignalCandles(pDC);
                break;
            case 5:
                DrawTowerBars(pDC);
                break;
            case 6:
                DrawVolumeCandles(pDC);
                break;
            default:
                DrawCandles(pDC);
                break;
            }
        }
        else
            DrawCandles(pDC);
    }

    if (bMain)
    {
        if (block.m_nChartType == 0)
            DrawHighLowMarks(this, pDC);
        // This has to come before DrawTestFocus, because it stores the mark positions in the
        // results and the focus frames are placed from them.
        DrawTestMarks(pDC, this);
        DrawTestFocus(this, pDC, panedraw::SelectedFormula(block));
    }

    if (IsMinuteLowerPane() && m_pInd == nullptr)
        DrawMinuteVolume(pDC);
}
