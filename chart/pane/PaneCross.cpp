// The pane's title line with its legend, the cross-hair lines and value label, and the tip of
// the signature indicator.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/MLXSignal.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/pane/ChartPane.h"
#include "chart/pane/PaneDrawSupport.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "core/text/NumberFormat.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

namespace panecross
{

// Writes the pieces of a title line from a running x, each measured once and drawn once on one
// line inside the strip; pieces past the strip's right end are clipped, never wrapped.
class TitleWriter
{
public:
    TitleWriter(CDC* pDC, int x, int nTop, int nRight, int nBottom)
        : m_x(x), m_pDC(pDC), m_nTop(nTop), m_nRight(nRight), m_nBottom(nBottom)
    {
    }

    // The piece at x in the colour; x grows by its width.
    void Put(const CString& strText, COLORREF clr)
    {
        // An empty piece costs nothing, so callers can pass an unnamed line's empty label without
        // testing it first.
        if (strText.IsEmpty())
            return;
        // The width is that of the font selected at this moment, so a caller must select the
        // piece's font before calling, not between measuring and drawing.
        const int nWidth = m_pDC->GetTextExtent(strText).cx;
        if (m_x < m_nRight)
        {
            m_pDC->SetTextColor(clr);
            CRect rc(m_x, m_nTop, m_nRight, m_nBottom);
            m_pDC->DrawText(strText, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // x grows even when the piece was not drawn, so once x has passed the right end the later
        // pieces stay out too instead of reappearing in a gap.
        m_x += nWidth;
    }
    // A piece in its own rectangle from nLeft, drawn only when it ends left of the strip's
    // right end; x does not move. The piece's right edge.
    int PutAt(const CString& strText, COLORREF clr, int nLeft, int nTop)
    {
        const int nRight = nLeft + m_pDC->GetTextExtent(strText).cx;
        if (nRight < m_nRight)
        {
            m_pDC->SetTextColor(clr);
            CRect rc(nLeft, nTop, nRight, m_nBottom);
            m_pDC->DrawText(strText, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // The edge is returned for a dropped piece as well. A following piece placed from it ends
        // even further right and is dropped in turn.
        return nRight;
    }
    // An arrow of the small text font, at the top or bottom of the strip.
    void PutArrow(const CString& strText, COLORREF clr, UINT nAlign)
    {
        const int nWidth = m_pDC->GetTextExtent(strText).cx;
        if (m_x < m_nRight)
        {
            m_pDC->SetTextColor(clr);
            CRect rc(m_x, m_nTop, m_nRight, m_nBottom);
            m_pDC->DrawText(strText, &rc, DT_LEFT | nAlign | DT_SINGLELINE | DT_NOPREFIX);
        }
        m_x += nWidth;
    }

    // Public because the title code also moves it by hand, for fixed columns, gaps and icons that
    // no text piece accounts for.
    int m_x;

private:
    CDC* m_pDC;
    int m_nTop;
    int m_nRight;
    int m_nBottom;
};

CFont* Font(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

// A line value as the legend writes it.
CString FormatLineValue(const CQNIndBase& ind, const CQNExp& line, double dValue, bool bPosition)
{
    // The format is built in two steps: with m_bPrecis set and m_nPrecis 2, strFormat becomes
    // "%.02f" and 3.14159 is written as 3.14. A position is cut to a whole percent, so 66.9 gives
    // "66%". Without m_bPrecis the value is rounded to no decimals, and bPosition has no effect.
    CString str;
    if (ind.m_bPrecis)
    {
        if (bPosition)
            str.Format("%d%%", static_cast<int>(dValue));
        else
        {
            CString strFormat;
            strFormat.Format("%%.0%df", static_cast<int>(line.m_nPrecis));
            str.Format(strFormat, dValue);
        }
    }
    else
        str.Format("%.0f", dValue);
    return str;
}

// Whether the line has a value at the bar.
bool HasValueAt(const CQNExp& line, int nBar)
{
    // Values count from m_nFirst up to the size, exclusive. GetValue is called in this file only
    // after this test has passed for the bar.
    return line.m_bCalc && line.HasData() && line.m_nFirst >= 0 && nBar >= line.m_nFirst &&
           nBar < line.GetSize();
}

// The arrow of the change from the bar before; empty when equal.
void PutChangeArrow(TitleWriter& out, const CQNExp& line, int nBar, UINT nUpAlign, UINT nDownAlign)
{
    // Reads two bars, so the caller must make sure that nBar is above m_nFirst; at m_nFirst itself
    // the bar before has no value to compare with.
    const double dNow = line.GetValue(nBar);
    const double dBefore = line.GetValue(nBar - 1);
    if (dBefore < dNow)
        out.PutArrow("↑", panedraw::SkinColor("chart_rise"), nUpAlign);
    else if (dBefore > dNow)
        out.PutArrow("↓", panedraw::SkinColor("chart_fall"), nDownAlign);
}

// The multi-chart cell's caption: name, then on a minute chart volume, change and price.
void PutGoodsCaption(TitleWriter& out, CChartPane& pane, CBlockChart& block, CGoods& goods,
                     int nTop)
{
    // The name flows from the running x, while the figures sit at columns counted from the plot's
    // left edge, so they line up whatever the length of the name.
    out.Put(goods.GetName(), panedraw::SkinColor("stockname"));
    const int nPlotLeft = pane.m_axePrice.m_rcPlot.left;
    if (!block.IsMinuteChart())
    {
        // A period-bar cell has no figures; what the title writes next starts at the column where
        // the volume would have stood.
        out.m_x = nPlotLeft + 45;
        return;
    }
    CString strVolume = "量:--";
    INT64 v = goods.GetValue(500);
    if (v > 0)
    {
        // Kinds 7 and 8 keep their volume as it is. The others are divided by 100 with rounding to
        // the nearest: 1250 gives 13 and 1249 gives 12.
        if (goods.m_cKind != 7 && goods.m_cKind != 8)
            v = (v + 50) / 100;
        CString strNumber, strUnit;
        FormatVolume(v, strNumber, strUnit);
        strVolume = "量:" + strNumber + strUnit;
    }
    int nRight = out.PutAt(strVolume, panedraw::SkinColor("text"), nPlotLeft + 45, nTop + 1);

    // p counts hundredths of a percent and q thousandths of the price unit. A q of zero or less
    // means no price, and then both change and price stay "--".
    const INT64 p = goods.GetValue(-140);
    const INT64 q = goods.GetValue(4);
    CString strChange = "--";
    if (q > 0)
    {
        // The minus sign is written by hand and the digits come from -p. With p = -5 the whole
        // part is 0, which would lose the sign; this way the text is "-0.05%".
        if (p < 0)
            strChange.Format("-%d.%02d%%", static_cast<int>(-p / 100), static_cast<int>(-p % 100));
        else
            strChange.Format("%d.%02d%%", static_cast<int>(p / 100), static_cast<int>(p % 100));
    }
    const char* pszChange = p > 0 ? "rise" : (p < 0 ? "fall" : "equal");
    nRight = out.PutAt(strChange, panedraw::SkinColor(pszChange), nRight + 5, nTop + 1);

    CString strPrice = "--";
    if (q > 0)
    {
        // The same q gives different digits by goods: 12345 is "12.345" with three decimals and
        // "12.34" with two. The last digit is cut off, not rounded.
        if (IsThreeDecimalPrice(goods.GetID()))
            strPrice.Format("%d.%03d", static_cast<int>(q / 1000), static_cast<int>(q % 1000));
        else
            strPrice.Format("%d.%02d", static_cast<int>(q / 1000), static_cast<int>(q % 1000 / 10));
    }
    out.PutAt(strPrice, panedraw::SkinColor("text"), nRight + 5, nTop + 1);
}

} // namespace panecross

CString GetPeriodName(short nPeriod, short nDataType)
{
    // The data type is decided first, and the period matters only for types 3 and 4. Period -1
    // stands for the user-set length in both, read at the time of the call, so the caption follows
    // a changed setting.
    CString str;
    switch (nDataType)
    {
    case 13:
        return "每笔";
    case 2:
        return "分时";
    case 5:
        return "历史";
    case 3:
        str.Format("%d分钟", nPeriod == -1 ? static_cast<int>(GetCustomMinutePeriod())
                                           : static_cast<int>(nPeriod));
        return str;
    case 4:
        switch (nPeriod)
        {
        case 2:
            return "周K";
        case 3:
            return "月线";
        case 4:
            return "季线";
        case 5:
            return "半年线";
        case 6:
            return "年线";
        case -1:
        {
            const int d = GetCustomDayCount();
            // A negative day count is shown with a prefix and without its sign: 5 gives "5日" and
            // -5 gives "反5日".
            if (d >= 0)
                str.Format("%d日", d);
            else
                str.Format("反%d日", -d);
            return str;
        }
        // Period 1 lands here, and so does any period without a case of its own.
        default:
            return "日K";
        }
    default:
        return str;
    }
}

// Works from left to right with a single running x: caption, formula icons, indicator name,
// parameters, then the values at the bar. Each section starts where the one before stopped, so a
// change of width in one shifts all that follow. The colour index s carries over from the caption
// to the parameters and values.
void CChartPane::DrawTitle(CChartPane* pPane, CDC* pDC, int nBar)
{
    using panedraw::SkinColor;
    if (pPane == nullptr || pDC == nullptr || pPane->m_pBlock == nullptr ||
        pPane->IsMinuteLowerPane() || !pPane->m_bTitleShown || pPane->m_nTitleHeight < 1)
        return;
    CBlockChart& block = *pPane->m_pBlock;
    CChartPane& pane = *pPane;
    // m_nValidEnd is exclusive, so the last valid bar is one before it.
    if (nBar < 0)
        nBar = block.m_nValidEnd - 1;
    const bool bMinute = block.IsMinuteChart() != FALSE;
    const bool bPrice = pane.m_bPricePane != 0;
    const int nTop = pane.m_rcPane.top;
    // Panes other than the price pane keep the last 24 pixels of the strip free of text.
    const int nRight = pane.m_rcPane.right - (bPrice ? 0 : 24);
    const int nStartX = block.m_nChartType == 6 || block.m_nChartType == 7 ? 0 : 2;
    panedraw::DcKeeper keep(pDC);
    // The font must be in place before the first piece, because the writer measures with whatever
    // font the DC holds.
    keep.UseFont(panecross::Font("vsmallint"));
    panecross::TitleWriter out(pDC, nStartX, nTop, nRight, nTop + pane.m_nTitleHeight);
    // Index of the first line colour for the indicator's values. It stays 0 unless the caption has
    // already named lines of its own.
    int s = 0;

    CGoods* pGoods = block.GetCurGoods();
    // The captions exclude each other and the first match wins: the multi-chart cell, then extra
    // series, then the minute legend, then the panorama period. A minute chart with extra series
    // therefore shows their names in place of the price and average legend.
    if (bPrice && pGoods != nullptr)
    {
        if (block.m_nChartType == 2)
            panecross::PutGoodsCaption(out, pane, block, *pGoods, nTop);
        else if (!block.GetExtraSeries().empty())
        {
            out.Put("叠加< ", SkinColor("stockname"));
            // Palette index of the first extra series: 2 on data types 2 and 5, else 0.
            int k = block.m_nDataType == 2 || block.m_nDataType == 5 ? 2 : 0;
            for (const ExtraSeries& extra : block.GetExtraSeries())
            {
                CGoods* pExtraGoods =
                    extra.pSeries ? GetGoodsTable()->GetGoods(extra.nGoodsID, FALSE) : nullptr;
                // A series is named only when its bars have the chart's own data type and period,
                // so one left over from a previous period stays out of the title.
                if (pExtraGoods && extra.pSeries->m_sDataType == block.m_nDataType &&
                    extra.pSeries->m_sPeriod == block.m_nPeriod)
                    out.Put(pExtraGoods->GetName() + " ", GetIndicatorLineColor(k));
                // Counted for skipped series too, which ties a colour to the place in the list:
                // when the first of three is skipped, the second still gets k + 1.
                ++k;
            }
            out.Put(">", SkinColor("stockname"));
        }
        else if (block.m_nChartType == 0 && bMinute)
        {
            out.Put("分时图 ", SkinColor("pic_text"));
            out.Put(" — 价格 ", SkinColor("chart_close"));
            const int nBefore = out.m_x;
            out.Put(" — 均线 ", SkinColor("chart_average"));
            // Leaves a gap as wide as the average's legend: if that piece ran from 100 to 160, x
            // moves on to 220.
            out.m_x += out.m_x - nBefore;
            // The price and average legends stand for the first two lines, so the indicator's own
            // lines count their colours from 2.
            s = 2;
        }
        else if (block.m_nChartType == 7)
        {
            const CString strPeriod = GetPeriodName(block.m_nPeriod, block.m_nDataType);
            pDC->SetTextColor(SkinColor("title"));
            if (out.m_x < nRight)
                pDC->TextOut(out.m_x, nTop, strPeriod);
            out.m_x += pDC->GetTextExtent(strPeriod).cx + 4;
        }
    }

    // The icons of the screening signal formulas, which the K-line block hit-tests.
    if (bPrice && block.m_nChartType == 0 && block.m_nKLineType != 4 &&
        block.GetMainFormula() != nullptr)
    {
        const COLORREF clrBack = SkinColor("background");
        for (CXG_IndTest* pFormula : block.GetSignalFormulas())
        {
            // The rectangle is stored on each drawing of the title, before the test for the
            // current formula, so every formula in the list gets its place and not just the one
            // with the focus frame. It depends on x, so the caption must be finished first.
            pFormula->m_rcIcon = RECT{out.m_x - 1, nTop, out.m_x + 12, nTop + 13};
            if (pFormula == block.m_pCurFormula)
            {
                const COLORREF clrOldBk = pDC->SetBkColor(clrBack);
                pDC->SetTextColor(RGB(255, 255, 255) - clrBack);
                pDC->DrawFocusRect(&pFormula->m_rcIcon);
                // Only the background colour is put back here; the text colour may stay, since
                // each later piece sets its own.
                pDC->SetBkColor(clrOldBk);
            }
            out.m_x += 12;
        }
    }

    const COLORREF clrText = SkinColor("pic_text");
    CQNIndBase* pInd = bMinute && block.m_nChartType == 6 ? nullptr : pane.m_pInd;
    if (pInd != nullptr)
    {
        const bool bBlockGoods = GetGoodsMarket(block.m_dwGoodsID) == MARKET_BLOCK;
        // For block goods an indicator with this formula text loses only its name; its parameters
        // and values are still written below.
        if (!(pInd->m_strExp.Find("大盘分时均线") >= 0 && bBlockGoods))
            out.Put(" " + pInd->m_strName + " ", clrText);
    }
    else if (bMinute && !pane.m_strIndName.IsEmpty())
        out.Put(" 无(" + pane.m_strIndName + ")指标! ", clrText);
    pDC->SetBkMode(TRANSPARENT);

    if (pInd != nullptr && pInd->GetParamCount() > 0)
    {
        out.Put("(", clrText);
        // Colour index of the first parameter. For the volume, amount and moving average formulas
        // it advances with each parameter, so a number takes the colour of the line it belongs to;
        // for other formulas c stays 0. The volume formulas begin at 1, and "MA" or "MA1" to "MA9"
        // at s.
        int c = 0;
        bool bCounts = false;
        const CString& strExp = pInd->m_strExp;
        if (strExp == "VOL" || strExp == "AMOUNT")
        {
            c = 1;
            bCounts = true;
        }
        else if (strExp == "MA" || (strExp.GetLength() == 3 && strExp.Left(2) == "MA" &&
                                    strExp[2] >= '1' && strExp[2] <= '9'))
        {
            c = s;
            bCounts = true;
        }
        const int nLines = static_cast<int>(pInd->m_aExp.GetSize());
        bool bFirst = true;
        for (int i = 0; i < pInd->GetParamCount(); ++i)
        {
            const double v = pInd->GetParamValue(i);
            // Parameters of zero or less are left out, together with their comma.
            if (v > 0)
            {
                if (!bFirst)
                    out.Put(",", clrText);
                bFirst = false;
                // The expression of the same index supplies the colour; parameters beyond the last
                // expression take it from the palette.
                const COLORREF clr =
                    i < nLines ? pInd->m_aExp[i].GetColor(c, 1) : GetIndicatorLineColor(c);
                out.Put(FormatShortNumber(v), clr);
            }
            if (bCounts)
                ++c;
        }
        out.Put(")  ", clrText);
    }
    // x began at a fixed column near 0, not at the pane's left edge, so a short or empty name
    // could leave it outside the pane.
    out.m_x = std::max(out.m_x, static_cast<int>(pane.m_rcPane.left));

    // A bar outside the valid range shows name and parameters without values. On chart type 7 the
    // values appear for daily bars only.
    const bool bValueBar = nBar >= block.m_nValidBegin && nBar <= block.m_nValidEnd - 1;
    const bool bDaily = block.m_nDataType == 4 && block.m_nPeriod == 1;
    if (pInd != nullptr && bValueBar && (block.m_nChartType != 7 || bDaily))
    {
        CQNIndBase& ind = *pInd;
        const bool bPosition = ind.m_strExp == "仓位";
        int c = s;
        bool bFirst = true;
        COLORREF clrPrev = clrText;
        for (INT_PTR n = 0; n < ind.m_aExp.GetSize(); ++n)
        {
            const CQNExp& line = ind.m_aExp[n];
            // Expressions with a draw type below 1 are not shown and use up no colour index.
            if (line.m_nDrawType < 1)
                continue;
            // Taken before the test for a value, so a line keeps its colour while the cross-hair
            // moves over bars where an earlier line has none.
            const int nColour = c++;
            const CString strLabel = line.m_strName.IsEmpty() ? CString() : line.m_strName + "=";
            if (!panecross::HasValueAt(line, nBar))
            {
                // Only the label: a line whose values start after the bar.
                keep.UseFont(panecross::Font("vsmallint"));
                // Neither bFirst nor clrPrev changes here, so a bare label does not cause a comma
                // before the first real value.
                out.Put(strLabel, line.GetColor(nColour, 1));
                continue;
            }
            keep.UseFont(panecross::Font("vsmallint"));
            const COLORREF clr =
                bPosition ? SkinColor("dashi_cwx_line") : line.GetColor(nColour, 1);
            // The comma takes the colour of the value it follows, not of the one it precedes.
            if (!bFirst)
                out.Put(",", clrPrev);
            bFirst = false;
            clrPrev = clr;
            out.Put(strLabel +
                        panecross::FormatLineValue(ind, line, line.GetValue(nBar), bPosition),
                    clr);
            // The first valid bar has nothing to be compared with. With m_nFirst = 4, bar 4 shows
            // a value alone and bar 5 is the first that can have an arrow.
            if (nBar > line.m_nFirst)
            {
                // The arrow has a font of its own, which is why the text font is selected again
                // before each label and value.
                keep.UseFont(panecross::Font("smallint"));
                panecross::PutChangeArrow(out, line, nBar, DT_VCENTER, DT_VCENTER);
            }
        }

        const int nArgs = static_cast<int>(ind.m_aArg.GetSize());
        // Drawing functions of kind 7 add their first argument's value after the lines.
        for (INT_PTR n = 0; n < ind.m_aDrawFunc.GetSize(); ++n)
        {
            const CQNDrawFunc& func = ind.m_aDrawFunc[n];
            if (func.m_nKind != 7)
                continue;
            const int w = func.ExpWant();
            const int f = func.m_nFirst;
            const int e = func.m_nEnd;
            // m_aArg is one list shared by the functions, each owning m_nFirst to m_nEnd - 1. The
            // range must lie inside the list and hold at least the wanted number of arguments
            // before its first entry is read.
            if (w < 1 || f < 0 || e - f < w || e > nArgs)
                continue;
            const CQNExp& arg = ind.m_aArg[f];
            if (!panecross::HasValueAt(arg, nBar))
                continue;
            keep.UseFont(panecross::Font("vsmallint"));
            // c is not advanced in this loop, so these values all ask for the index that follows
            // the last line's.
            const COLORREF clr = arg.GetColor(c, 1);
            if (!bFirst)
                out.Put(",", clr);
            bFirst = false;
            clrPrev = clr;
            out.Put(panecross::FormatLineValue(ind, arg, arg.GetValue(nBar), false), clr);
            if (nBar > arg.m_nFirst)
            {
                keep.UseFont(panecross::Font("vsmalltext"));
                // Here the rise arrow sits at the top of the strip and the fall arrow at the
                // bottom, while the arrows of the lines above are centred.
                panecross::PutChangeArrow(out, arg, nBar, DT_TOP, DT_BOTTOM);
            }
        }
    }
}

void CChartPane::DrawCrossHair(CChartPane* pPane, CDC* pDC, int x, int y)
{
    if (pPane == nullptr || pDC == nullptr)
        return;
    const CRect& rc = pPane->m_rcPane;
    // The inverse of the background, so the lines show on any skin.
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255) - panedraw::SkinColor("chart_background"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    // Without a title strip the lines may use the full height of the pane.
    const int t = rc.top + (pPane->HasTitleStrip() ? pPane->m_nTitleHeight : 0);
    const int nLeft = rc.left + pPane->m_nLeftLabelWidth;
    const int nRight = rc.right - pPane->m_nRightLabelWidth;
    // The upper bound is raised to nLeft because std::clamp needs ordered bounds; label columns
    // wider than a narrow pane would otherwise reverse them.
    x = std::clamp(x, nLeft, std::max(nLeft, nRight));
    pDC->MoveTo(x, t + 1);
    // LineTo leaves out its end point: with t = 16 and a bottom of 100 the line covers rows 17 to
    // 98.
    pDC->LineTo(x, rc.bottom - 1);
    if (y > t && y < rc.bottom)
    {
        pDC->MoveTo(nLeft + 1, y);
        pDC->LineTo(nRight - 1, y);
    }
    // The pen is a local object and must be out of the DC before it is destroyed at the end of the
    // method.
    pDC->SelectObject(pOldPen);
}

void CChartPane::DrawValueLabel(CDC* pDC, CChartPane* pPane, int y, double dValue)
{
    if (pPane == nullptr || pDC == nullptr)
        return;
    const CRect& rc = pPane->m_rcPane;
    const int t = rc.top + (pPane->HasTitleStrip() ? pPane->m_nTitleHeight : 0);
    // The same row limits as the horizontal cross-hair line, so label and line appear and vanish
    // together.
    if (y <= t || y >= rc.bottom)
        return;
    CAxeY& axe = pPane->m_axePrice;
    // The row of the value itself shows the value; any other row the axis's value there.
    const double v = axe.ValueToPixel(dValue, FALSE) == y ? dValue : axe.PixelToValue(y);
    CString strText;
    // The axis supplies the format, so the box shows as many decimals as that axis's format asks
    // for.
    strText.Format(axe.GetLabelFormat(), v);

    panedraw::DcKeeper keep(pDC);
    keep.UseFont(panecross::Font("smallint"));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(panedraw::SkinColor("text"));
    CRect rcMeasure = rc;
    // DT_CALCRECT draws nothing and changes the rectangle, hence the copy. Only the returned
    // height is used; the width of the box is that of the label column.
    const int h = pDC->DrawText(strText, &rcMeasure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    CRect rcBox(rc.left, y - h / 2, rc.left + pPane->m_nLeftLabelWidth, y + h / 2);
    // Near an edge the box is moved, not cut: with a pane top of 0, h = 12 and y = 3 it would span
    // -3 to 9 and becomes 0 to 12.
    if (rcBox.top < rc.top)
        rcBox.SetRect(rcBox.left, rc.top, rcBox.right, rc.top + h);
    else if (y + h / 2 > rc.bottom)
        rcBox.SetRect(rcBox.left, rc.bottom - h, rcBox.right, rc.bottom);
    // The box goes first, since the text is drawn over it.
    DrawFramedBox(pDC, rcBox.left, rcBox.top, rcBox.right, rcBox.bottom);
    pDC->DrawText(strText, &rcBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Narrows down step by step: kind of chart, loaded bars, bar under the point, price rows, signal
// text. Lines are appended only after the last test, so a result of 0 leaves the caller's array as
// it was.
int CChartPane::GetMLXTip(CChartPane* pPane, CPoint pt, CStringArray& arrLines)
{
    if (pPane == nullptr || pPane->m_pBlock == nullptr)
        return 0;
    CBlockChart& block = *pPane->m_pBlock;
    const int nType = block.m_nChartType;
    if (block.IsMinuteChart() || (nType != 0 && nType != 7 && nType != 8) ||
        (block.m_nDataType != 3 && block.m_nDataType != 4))
        return 0;
    if (block.m_pSeries == nullptr || block.GetBars() == nullptr)
        return 0;
    const int nBar = block.XToIndex(pt.x);
    // The drawn range excludes its end, and a point left or right of the bars finds no tip.
    if (nBar < block.GetFirstDrawn() || nBar >= block.GetEndDrawn())
        return 0;
    const int nHighRow = pPane->m_axePrice.ValueToPixel(block.GetHigh(nBar), TRUE);
    const int nLowRow = pPane->m_axePrice.ValueToPixel(block.GetLow(nBar), TRUE);
    // Rows grow downwards, so the high has the smaller row number. Both end rows count as hits.
    if (pt.y < nHighRow || pt.y > nLowRow)
        return 0;
    const CString strText = BuildMLXSignalText(block.GetCalcMLX(), nBar);
    if (strText.IsEmpty())
        return 0;
    const long t = static_cast<long>(block.GetTime(nBar));
    CString strHead;
    // The time is split as decimal digits. On data type 4 a value of 20240315 gives "2024/03/15";
    // on type 3 the last four digits are written as a pair with a colon, so 3151030 gives
    // "0315/10:30".
    strHead.Format(block.m_nDataType == 4 ? "%04ld/%02ld/%02ld" : "%04ld/%02ld:%02ld", t / 10000,
                   t % 10000 / 100, t % 100);
    arrLines.Add(strHead + "Marlune线明日提示");
    int nStart = 0;
    for (;;)
    {
        const int nFeed = strText.Find('\n', nStart);
        if (nFeed < 0)
            break;
        // Empty lines inside the text are kept as empty entries: "A", a blank line and "B" make
        // three.
        arrLines.Add(strText.Mid(nStart, nFeed - nStart));
        nStart = nFeed + 1;
    }
    // Adds the text after the last line feed. A text that ends with a line feed leaves nothing
    // here, so no empty line is appended.
    if (nStart < strText.GetLength())
        arrLines.Add(strText.Mid(nStart));
    return 1;
}
