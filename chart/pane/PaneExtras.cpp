// The price pane's additions: other goods' bars drawn over the chart, rescaled to it, the
// labels of the highest high and the lowest low, and the marks of the back-test results.
#include "chart/pane/PaneDrawSupport.h"

#include "chart/indicators/XGIndTest.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"

#include <functional>

namespace paneextras
{

// One matched bar of an extra series: its column and its rescaled rows.
struct ExtraBar
{
    int x;
    // Pixel rows rather than prices, so a larger number lies lower on the screen.
    int o, h, l, c;
};

// Walks the shown bars, finds the series' bar of the same time and hands each matched bar, its
// values placed at v / series base * chart base, to the drawing; labels the last point with the
// goods' name. Nothing without block, bars, series, the block's goods, or for another data type.
void DrawExtra(CChartPane& pane, CDC* pDC, const ExtraSeries& extra, COLORREF clr,
               const std::function<void(const ExtraBar&)>& draw)
{
    if (pDC == nullptr || pane.m_pBlock == nullptr || pane.m_pBlock->GetBars() == nullptr ||
        extra.pSeries == nullptr)
        return;
    CBlockChart& block = *pane.m_pBlock;
    // The goods themselves are not used; the lookup only makes sure that the block's goods are
    // known.
    if (GetGoodsTable()->GetGoods(block.m_dwGoodsID, FALSE) == nullptr)
        return;
    // Bars are looked up by time through CNewDayData, so a series of another class is left out.
    const CNewDayData* pDays = dynamic_cast<const CNewDayData*>(extra.pSeries);
    if (pDays == nullptr || extra.pSeries->m_sDataType != block.m_nDataType ||
        block.m_nDataType == 13)
        return;
    const panedraw::BarWalk walk = panedraw::WalkBars(block);
    CAxeY& axe = pane.m_axePrice;
    // The two bases, series and chart, stay fixed for the whole walk once the first match has set
    // them.
    double sb = 0;
    double mb = 0;
    int nMatched = 0;
    POINT last{0, 0};
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        CFDay bar;
        // Matching goes by time and not by index, because the two series need not have the same
        // bars. A bar without a partner is skipped; the line style then simply joins its
        // neighbours.
        if (!pDays->GetDayByDate(block.GetTime(i), bar))
            continue;
        // The first shown bar that matches sets both bases to the opens, so the two series start
        // level there. With a chart open of 10 and a series open of 50, a series close of 55 is
        // placed at 55 / 50 * 10 = 11 on the price axis. Scrolling changes that bar and so
        // rescales the series.
        if (nMatched++ == 0)
        {
            mb = block.GetOpen(i);
            sb = bar.m_dOpen;
            // An open of 0 gives no ratio: such a series is left out, as in the pane's range.
            if (sb == 0)
                return;
        }
        const ExtraBar b{block.IndexToX(i), axe.ScaledValueToPixel(bar.m_dOpen, sb, mb),
                         axe.ScaledValueToPixel(bar.m_dHigh, sb, mb),
                         axe.ScaledValueToPixel(bar.m_dLow, sb, mb),
                         axe.ScaledValueToPixel(bar.m_dClose, sb, mb)};
        draw(b);
        // Remembers the close of the latest match, where the name label is attached after the
        // loop.
        last = POINT{b.x, b.c};
    }
    if (nMatched == 0 || extra.pSeries->m_pGoods == nullptr || block.m_nChartType == 4)
        return;
    // Made only after the loop, because the drawing callbacks rely on the pen their caller
    // selected. When it goes, that pen is selected again.
    panedraw::DcKeeper keep(pDC);
    keep.UseFont(GetSkinFont("smallint"));
    keep.Use(keep.Pen(1, clr));
    // Rectangle fills its inside with the current brush, which would cover the name drawn before
    // it.
    keep.NoBrush();
    const CString strName = extra.pSeries->m_pGoods->GetName();
    const CSize size = pDC->GetTextExtent(strName);
    // The box stands right of the last close and is centred on its row. For a last point of (200,
    // 100) and a text of 40 by 12 it is 201, 93, 242, 107.
    CRect rc(last.x + 1, last.y - size.cy / 2 - 1, last.x + size.cx + 2, last.y + size.cy / 2 + 1);
    pDC->SetTextColor(clr);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strName, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->Rectangle(&rc);
}

} // namespace paneextras

// Joins the closes through the DC's current position, which carries over from one callback to the
// next. The callback must therefore not move that position for anything else.
void CChartPane::DrawExtraLine(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra, COLORREF clr)
{
    if (pPane == nullptr || pDC == nullptr)
        return;
    panedraw::DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
    // The first matched bar only moves the pen; without this the line would start from wherever
    // the DC was left.
    bool bFirst = true;
    paneextras::DrawExtra(*pPane, pDC, extra, clr,
                          [&](const paneextras::ExtraBar& b)
                          {
                              if (bFirst)
                                  pDC->MoveTo(b.x, b.c);
                              else
                                  pDC->LineTo(b.x, b.c);
                              bFirst = false;
                          });
}

// Draws each bar as a vertical line with a close tick to the right and no open tick. The tick is
// HalfBody pixels long, so on very narrow bars, where that is 0, it vanishes.
void CChartPane::DrawExtraBars(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra, COLORREF clr)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr)
        return;
    const int t = panedraw::HalfBody(*pPane->m_pBlock);
    panedraw::DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
    paneextras::DrawExtra(*pPane, pDC, extra, clr,
                          [&](const paneextras::ExtraBar& b)
                          {
                              pDC->MoveTo(b.x, b.l);
                              // Drawing goes upwards and LineTo omits its end point, so the extra
                              // row makes the line include the high.
                              pDC->LineTo(b.x, b.h - 1);
                              pDC->MoveTo(b.x, b.c);
                              pDC->LineTo(b.x + t, b.c);
                          });
}

// Draws falling bars as solid bodies and the others as hollow frames, since one colour per series
// leaves no other way to tell them apart.
void CChartPane::DrawExtraCandles(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra,
                                  COLORREF clr)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr)
        return;
    const int t = panedraw::HalfBody(*pPane->m_pBlock);
    panedraw::DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
    CBrush* pBrush = keep.Brush(clr);
    paneextras::DrawExtra(*pPane, pDC, extra, clr,
                          [&](const paneextras::ExtraBar& b)
                          {
                              // Rows grow downwards: a falling bar's open row lies above its close
                              // row.
                              if (b.o < b.c)
                              {
                                  // The + 1 makes up for the rectangle's exclusive right and
                                  // bottom edges. With x 50 and t 2 the body covers columns 48 to
                                  // 52, and both the open and the close row are included.
                                  const CRect body(b.x - t, b.o, b.x + t + 1, b.c + 1);
                                  pDC->FillRect(&body, pBrush);
                              }
                              else
                              {
                                  // Equal open and close rows come here too and give a frame one
                                  // row high, so the bar remains visible.
                                  const CRect body(b.x - t, b.c, b.x + t + 1, b.o + 1);
                                  pDC->FrameRect(&body, pBrush);
                              }
                              // For a rising bar the close is the body's top and the open its
                              // bottom, so both wicks stay outside and the frame remains hollow.
                              // For a falling bar they run through the body, where they do not
                              // show because the colour is the same.
                              pDC->MoveTo(b.x, b.c);
                              pDC->LineTo(b.x, b.h);
                              pDC->MoveTo(b.x, b.o);
                              pDC->LineTo(b.x, b.l);
                          });
}

// Labels the bars held in m_nHighBar and m_nLowBar, which must be set before this runs; a negative
// index in either one suppresses both labels.
void CChartPane::DrawHighLowMarks(CChartPane* pPane, CDC* pDC)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr)
        return;
    CBlockChart& block = *pPane->m_pBlock;
    if (block.IsMinuteChart() || !block.m_bShowMaxMin || pPane->m_nHighBar < 0 ||
        pPane->m_nLowBar < 0 || block.GetBars() == nullptr)
        return;
    const COLORREF clr = panedraw::SkinColor("valueexplain");
    panedraw::DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
    keep.UseFont(GetSkinFont("smallint"));
    pDC->SetTextColor(clr);
    pDC->SetBkMode(TRANSPARENT);
    const char* pszFormat = IsThreeDecimalPrice(block.m_dwGoodsID) ? "%.03f" : "%.02f";
    const int nRight = pPane->m_axePrice.m_rcPlot.right;
    const UINT nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    // The first pass handles the high and the second the low; they differ in bar, value and side
    // only.
    for (int k = 0; k < 2; ++k)
    {
        const bool bHigh = k == 0;
        const int nBar = bHigh ? pPane->m_nHighBar : pPane->m_nLowBar;
        const double v = bHigh ? block.GetHigh(nBar) : block.GetLow(nBar);
        const int x = block.IndexToX(nBar);
        const int y = pPane->m_axePrice.ValueToPixel(v, TRUE);
        CString strText;
        strText.Format(pszFormat, v);
        const CSize size = pDC->GetTextExtent(strText);
        const int w = size.cx;
        const int h = size.cy;
        // The high's label hangs below its point, the low's stands above it.
        const int nTop = bHigh ? y + 8 : y - h;
        // Half the text height into the label, so the leader line meets the middle of its side
        // edge.
        const int nLineY = bHigh ? y + 8 + h / 2 : y - h / 2;
        CRect rc;
        // The label stands 20 pixels right of its bar, or left of it when it would reach the
        // plot's right edge. With the edge at 800 and a text 40 wide, a bar at x 739 still has it
        // on the right, one at 740 on the left.
        if (x + w + 20 < nRight)
            rc.SetRect(x + 20, nTop, x + 20 + w, nTop + h);
        else
            rc.SetRect(x - 20 - w, nTop, x - 20, nTop + h);
        pDC->MoveTo(x, y);
        // Repeats the test used for the rectangle; the two must stay the same, or the leader would
        // point away from the text.
        pDC->LineTo(x + w + 20 < nRight ? x + 20 : x - 20, nLineY);
        pDC->DrawText(strText, &rc, nFormat);
    }
}

// ---------------------------------------------------------------------------------------------
// What the K-line block computes beside its bars.

namespace panedraw
{

// The switch belongs to the whole application, so the block passed in plays no part.
bool SignatureMode(CBlockChart&)
{
    return CSystemInfo::GetInstance().m_nMLXStatus != 0;
}

bool HasSignals(CBlockChart& block)
{
    return block.GetCalcMLX().m_nCount > 0;
}

BYTE SignalAt(CBlockChart& block, int i)
{
    return block.GetCalcMLX().GetSignal(i);
}

bool SignatureJudged(CBlockChart& block, int i)
{
    return block.GetCalcMLX().IsJudged(i);
}

// Copies pointers and not data: the arrays stay with the block's calculator, and the result must
// not be used after they are rebuilt or freed. Taking the smaller of the two counts keeps a reader
// within both, so indexes have to stay below nCount.
TowerSeries Towers(CBlockChart& block)
{
    const CCalcTWR& towers = block.GetCalcTWR();
    return TowerSeries{towers.m_pDir, towers.m_pPrice1, towers.m_pPrice2, towers.m_pPrice3,
                       std::min(towers.m_nResult, towers.m_nCount)};
}

} // namespace panedraw

namespace panedraw
{

CXG_IndTest* SelectedFormula(CBlockChart& block)
{
    return block.m_pCurFormula;
}

bool HasTestResults(CBlockChart& block)
{
    // The null test comes first, so a block without a selected formula simply reports no results.
    return block.m_pCurFormula != nullptr && !block.m_pCurFormula->m_arrResult.empty();
}

bool HasTestResultAt(CBlockChart& block, int i)
{
    return block.m_pCurFormula != nullptr && block.m_pCurFormula->HasTestResultAt(i) != 0;
}

} // namespace panedraw

namespace paneextras
{

// A result's mark is "rise" unless the block's reference value lies above its price.
bool MarkRises(const CBlockChart& block, const CTest_Result& result)
{
    // Equal values count as a rise: for an entry price of 10, a reference of 10.5 gives a fall,
    // while 10 or 9.5 gives a rise.
    return !(block.m_dSignalRef > result.m_dEntryPrice);
}

} // namespace paneextras

// Draws an icon below the entry bar of each shown result, for all signal formulas and not just the
// selected one. It also writes the icon's position into the result, which DrawTestFocus reads
// afterwards, so the results are changed by painting.
void CChartPane::DrawTestMarks(CDC* pDC, CChartPane* pPane)
{
    if (pDC == nullptr || pPane == nullptr || pPane->m_pBlock == nullptr)
        return;
    CBlockChart& block = *pPane->m_pBlock;
    if (block.m_nChartType != 0 || (block.m_nDataType != 3 && block.m_nDataType != 4) ||
        block.GetBars() == nullptr)
        return;
    const std::vector<CXG_IndTest*> formulas = block.GetSignalFormulas();
    if (formulas.empty())
        return;
    CBitmap icons;
    if (!icons.LoadBitmap(329))
        return;
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    // The original bitmap is kept so that the icon can be taken out of the memory DC before it is
    // destroyed.
    CBitmap* pOldBitmap = memDC.SelectObject(&icons);
    {
        panedraw::DcKeeper keep(pDC);
        CBrush* pRise = keep.Brush(panedraw::SkinColor("rise"));
        CBrush* pFall = keep.Brush(panedraw::SkinColor("fall"));
        keep.UseFont(GetSkinFont("smallint"));
        pDC->SetTextColor(panedraw::SkinColor("text"));
        pDC->SetBkMode(TRANSPARENT);
        const CSize digit = GetDigitFontSize("smallint");
        const CRect& rc = pPane->m_axePrice.m_rcPlot;
        const int nFirst = block.GetFirstDrawn();
        // This range includes its last bar, hence count - 1 here where WalkBars uses the count
        // itself.
        const int nLast = std::min(block.GetEndDrawn(), block.GetCount() - 1);
        const int nValidBegin = block.GetBeginIndex();
        const int nValidEnd = block.GetEndIndex();
        int p = 0;
        for (CXG_IndTest* pFormula : formulas)
        {
            // Counted before the null test, so the number shown is the formula's place in the
            // list, starting at 1, even if an earlier entry is null.
            ++p;
            if (pFormula == nullptr)
                continue;
            for (CTest_Result& result : pFormula->m_arrResult)
            {
                // Cleared before the range tests, so a result that has scrolled out does not keep
                // the position of an earlier paint. A point of -1, -1 means not shown.
                result.m_ptMark1 = POINT{-1, -1};
                result.m_ptMark2 = POINT{-1, -1};
                const int i = result.m_nEntryIndex;
                if (i < nFirst || i > nLast || i < nValidBegin || i > nValidEnd)
                    continue;
                const int x = block.IndexToX(i);
                // Keeps icons at least 6 pixels away from the plot's side edges.
                if (x <= rc.left + 5 || x >= rc.right - 5)
                    continue;
                // The icon starts 2 rows under the low, but no lower than 10 rows above the plot's
                // bottom. With the bottom at 300, a low at row 295 gives min(297, 290) = 290.
                const int y = std::min(pPane->m_axePrice.ValueToPixel(block.GetLow(i), TRUE) + 2,
                                       static_cast<int>(rc.bottom) - 10);
                result.m_ptMark1 = POINT{x, y};
                // The raster operation below mixes in the selected brush, so the brush has to be
                // chosen before the copy.
                keep.Use(paneextras::MarkRises(block, result) ? pRise : pFall);
                // White icon pixels take the brush colour, black ones keep the chart.
                pDC->BitBlt(x - 8, y, 17, 17, &memDC, 0, 0, 0x00E20746);
                // A single formula needs no number to tell its marks apart.
                if (formulas.size() > 1)
                {
                    CString strNumber;
                    strNumber.Format("%d", p);
                    CRect rcNumber(x - digit.cx, y + 13, x + digit.cx, y + 13 + digit.cy);
                    pDC->DrawText(strNumber, &rcNumber, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                }
            }
        }
    }
    // A bitmap still selected in a DC cannot be deleted properly, so the old one goes back in
    // before icons is destroyed.
    memDC.SelectObject(pOldBitmap);
    memDC.DeleteDC();
}

// Frames the marks of one formula, using the positions DrawTestMarks left in the results. Without
// a formula, or with K-line type 4, it draws nothing.
void CChartPane::DrawTestFocus(CChartPane* pPane, CDC* pDC, CXG_IndTest* pFormula)
{
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr || pFormula == nullptr)
        return;
    CBlockChart& block = *pPane->m_pBlock;
    if (block.m_nKLineType == 4)
        return;
    panedraw::DcKeeper keep(pDC);
    // Saved by hand because DcKeeper does not cover the background colour; the last line puts it
    // back.
    const COLORREF clrOldBack = pDC->SetBkColor(panedraw::SkinColor("chart_background"));
    const COLORREF clrRise = panedraw::SkinColor("rise");
    const COLORREF clrFall = panedraw::SkinColor("fall");
    // A formula's own mark colour replaces the skin colour only when its switch is on.
    const COLORREF clrFirst = pFormula->m_bUseMark1 ? pFormula->m_clrMark1 : clrRise;
    const COLORREF clrSecond = pFormula->m_bUseMark2 ? pFormula->m_clrMark2 : clrFall;
    auto focus = [&](const POINT& pt, COLORREF clr)
    {
        pDC->SetTextColor(clr);
        // The frame is 13 by 13 pixels: 6 columns to each side of the mark, from one row above it.
        const CRect rc(pt.x - 6, pt.y - 1, pt.x + 7, pt.y + 12);
        pDC->DrawFocusRect(&rc);
    };
    // The counterpart of the -1, -1 that DrawTestMarks stores for a result that is not shown.
    auto isSet = [](const POINT& pt) { return pt.x >= 0 && pt.y >= 0; };
    const short nKind = pFormula->GetKind();
    for (const CTest_Result& result : pFormula->m_arrResult)
    {
        // These two kinds have only the first mark framed, coloured by the same rule as its icon,
        // and the formula's own colours are not used.
        if (nKind == 0 || nKind == 1)
        {
            if (isSet(result.m_ptMark1))
                focus(result.m_ptMark1, paneextras::MarkRises(block, result) ? clrRise : clrFall);
            continue;
        }
        if (isSet(result.m_ptMark1))
            focus(result.m_ptMark1, result.m_bLong ? clrFirst : clrSecond);
        // The second mark takes the opposite colour of the first: a long result has clrFirst then
        // clrSecond, any other the reverse. A result with m_bEndedByData set keeps just its first
        // frame.
        if (!result.m_bEndedByData && isSet(result.m_ptMark2))
            focus(result.m_ptMark2, result.m_bLong ? clrSecond : clrFirst);
    }
    pDC->SetBkColor(clrOldBack);
}
