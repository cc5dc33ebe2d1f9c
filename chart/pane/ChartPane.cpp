/*
 * Holds one indicator and three value axes for a chart pane and works out the value range they
 * map. CalcInd hands the block's bars to the indicator, calculates it and calls CalcScale, which
 * merges prices, indicator lines, extra series and trade plans into a range that ApplyScale copies
 * to the axes. The pane owns the indicator; SetIndicator and ReloadIndicator replace it whole and
 * then reset the goods state. A new parameter value forces a recalculation before the repaint,
 * while a new line colour or width only repaints. Goods, data type and the drawn bars are read
 * from the block through m_pBlock.
 */
#include "chart/pane/ChartPane.h"

#include "chart/blocks/BlockChart.h"
#include "chart/blocks/PaneBuild.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNInd.h"
#include "chart/indicators/QNIndClass.h"
#include "trade/TradePlanManager.h"
#include "core/goods/Goods.h"
#include "core/series/DayData.h"
#include "core/base/DrawRoutines.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/NewCWXManager.h"

#include <algorithm>
#include <cmath>

namespace chartpane
{

COLORREF PaneColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// A line value as the integer the position line compares.
int Whole(double d)
{
    // A NaN or infinite value counts as 0, and the clamp to 2.0e9 keeps the rest inside int,
    // because converting a double outside the int range is undefined behaviour.
    if (!std::isfinite(d))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(d), -2.0e9, 2.0e9));
}

bool IsDrawn(const CQNExp& line)
{
    return CIndColorThick::IsDrawnLine(line.m_nDrawType);
}

} // namespace chartpane

CChartPane::CChartPane(BOOL bPricePane, BOOL bMinute, CBlockChart* pBlock)
    : m_axePrice(bPricePane, bMinute), m_axeLine(), m_axePercent(bPricePane, bMinute),
      m_bMinute(bMinute ? 1 : 0), m_bPricePane(bPricePane ? 1 : 0), m_pBlock(pBlock)
{
    m_axePrice.m_pChart = pBlock;
    m_axeLine.m_pChart = pBlock;
    m_axePercent.m_pChart = pBlock;
    m_axePercent.m_nDecimals = 1;
    m_axePercent.m_nType = AXE_PERCENT_REF;
    // Asked of the block when there is one; the bMinute argument decides only for a pane without a
    // block.
    if (IsMinuteChart())
        m_axePercent.m_bLabelsRight = true;
    m_bmpBuy.LoadBitmap(355);
    m_bmpSell.LoadBitmap(354);
}

CChartPane::~CChartPane()
{
    delete m_pInd;
    m_pInd = nullptr;
}

void CChartPane::SetRect(int nLeft, int nTop, int nRight, int nBottom)
{
    m_rcPane.SetRect(nLeft, nTop, nRight, nBottom);
    RecalcLayout();
}

void CChartPane::RecalcLayout()
{
    // The title strip is taken off the top before the axes get their rectangle, so a change of
    // pane rectangle, title height or label widths reaches the plots only through this method.
    CRect rc(m_rcPane);
    if (HasTitleStrip())
        rc.top += m_nTitleHeight;
    m_axePrice.SetRect(rc);
    m_axeLine.SetRect(rc);
    m_axePercent.SetRect(rc);
}

void CChartPane::SetLabelWidths(int nLeft, int nRight)
{
    m_nLeftLabelWidth = nLeft;
    m_nRightLabelWidth = nRight;
    // With both label columns at width 0 the unit box is switched off as well. The new widths take
    // effect in RecalcLayout, since the axes derive their plot from them in SetRect.
    const bool bBox = nLeft != 0 || nRight != 0;
    for (CAxeY* pAxe : {&m_axePrice, &m_axePercent})
    {
        pAxe->m_nLeftLabelWidth = nLeft;
        pAxe->m_nRightLabelWidth = nRight;
        pAxe->m_bUnitBox = bBox;
    }
    RecalcLayout();
}

BOOL CChartPane::IsMinuteChart() const
{
    return m_pBlock ? m_pBlock->IsMinuteChart() : (m_bMinute ? TRUE : FALSE);
}

BOOL CChartPane::IsMainPane() const
{
    return m_pBlock ? m_pBlock->IsMainPane(this) : FALSE;
}

void CChartPane::DrawBackground(CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr)
        return;
    pDC->FillSolidRect(&m_axePrice.m_rcPlot, chartpane::PaneColor("chart_background"));
    if (HasTitleStrip() && m_bPricePane)
    {
        // One pixel row stays unfilled above and below the head: with the pane top at 100 and a
        // title height of 20, rows 101 to 118 are filled.
        const CRect rc(m_rcPane.left, m_rcPane.top + 1, m_rcPane.right,
                       m_rcPane.top + m_nTitleHeight - 1);
        pDC->FillSolidRect(&rc, chartpane::PaneColor("chart_head_background"));
    }
}

void CChartPane::DrawTimeLine(const TimeLabel& label, CDC* pDC)
{
    if (pDC == nullptr || m_pBlock == nullptr)
        return;
    CPen pen(PS_SOLID, 1, chartpane::PaneColor("line"));
    CPen* pOld = pDC->SelectObject(&pen);
    const int nTop = m_axePrice.m_rcPlot.top;
    const int nBottom = m_axePrice.m_rcPlot.bottom;
    if (label.nStyle == 1)
        DrawDashLine(label.x, nTop, label.x, nBottom, 1, 3, pDC);
    else if (label.nStyle == 2)
        DrawDashLine(label.x, nTop, label.x, nBottom, 3, 1, pDC);
    else
    {
        pDC->MoveTo(label.x, nTop);
        pDC->LineTo(label.x, nBottom);
    }
    // The old pen must be back in the DC before the local pen is destroyed at the end of the
    // method, because GDI does not delete a pen that is still selected.
    pDC->SelectObject(pOld);
}

void DrawPolyline(COLORREF clr, int nWidth, const POINT* pPoints, CDC* pDC, int nCount)
{
    if (pDC == nullptr || pPoints == nullptr || nCount <= 0)
        return;
    CPen pen(PS_SOLID, nWidth, clr);
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->Polyline(pPoints, nCount);
    pDC->SelectObject(pOld);
}

// ---------------------------------------------------------------------------------------------
// The indicator

BOOL CChartPane::BuildIndicator()
{
    // Builds into a local pointer, so a name without an indicator returns FALSE and leaves m_pInd
    // as it was. The callers have deleted the old indicator and set m_pInd to null by then;
    // calling this with one still in place would leak it.
    std::unique_ptr<CQNInd> pInd = panebuild::CopyLibraryIndicator(m_strIndName);
    if (!pInd)
        return FALSE;
    if (m_pBlock)
    {
        pInd->m_nDataType = m_pBlock->m_nDataType;
        pInd->m_nPeriod = m_pBlock->m_nPeriod;
        // Goods the table does not know are not set here, but ResetGoods, which both callers run
        // afterwards, sets the block's id without that check.
        if (GetGoodsTable()->GetGoods(m_pBlock->m_dwGoodsID, FALSE) != nullptr)
            pInd->SetStockID(static_cast<int>(m_pBlock->m_dwGoodsID));
        // The block notes every change of its bars: the indicators of its panes recompute
        // from the first changed bar and share one read of the records.
        pInd->SetBarLog(m_pBlock->GetBarLog());
    }
    panebuild::CompileIndicator(*pInd);
    // Ownership passes from the unique_ptr to the raw member, which the destructor, SetIndicator
    // and ReloadIndicator delete.
    m_pInd = pInd.release();
    return TRUE;
}

void CChartPane::SetIndicator(const CString& strName)
{
    // The same name is no reason to rebuild; ReloadIndicator is the way to get a fresh copy under
    // an unchanged name. A name that cannot be built is still kept, and the pane is then without
    // an indicator.
    if (strName == m_strIndName)
        return;
    delete m_pInd;
    m_pInd = nullptr;
    m_strIndName = strName;
    // BuildIndicator has to stay first in this condition: it runs for every chart type, and only
    // its success makes m_pInd valid for the stored line settings, which are applied for chart
    // type 0.
    if (BuildIndicator() && m_pBlock && m_pBlock->m_nChartType == 0)
        panebuild::ApplyStoredLines(*m_pInd);
    if (m_pBlock)
        ResetGoods(m_pBlock->m_dwGoodsID);
}

void CChartPane::ReloadIndicator()
{
    delete m_pInd;
    m_pInd = nullptr;
    // Space for the block's full bar capacity is allocated before ResetGoods marks the indicator
    // as changed.
    if (BuildIndicator() && m_pBlock)
        m_pInd->Alloc(m_pBlock->GetCapacity());
    if (m_pBlock)
        ResetGoods(m_pBlock->m_dwGoodsID);
}

void CChartPane::ResetGoods(DWORD dwGoodsID)
{
    // The range 0.5 to 1.5 is a placeholder that keeps the axes usable until CalcScale has values,
    // and -1 means that no bar is known as the highest or lowest.
    m_dMax = m_dLineMax = 1.5;
    m_dMin = m_dLineMin = 0.5;
    m_axePrice.m_dMax = m_axeLine.m_dMax = 1.5;
    m_axePrice.m_dMin = m_axeLine.m_dMin = 0.5;
    m_nHighBar = m_nLowBar = -1;
    if (m_pBlock == nullptr)
        return;
    if (m_pInd)
    {
        m_pInd->SetStockID(static_cast<int>(dwGoodsID));
        m_pInd->Change();
    }
    // The main pane gets 2 or 3 decimals by goods, the volume pane of a minute chart without an
    // indicator 0, and other panes -1. CalcScale sets the price axis by the same cases again, so a
    // change here belongs there too.
    int nDecimals = -1;
    if (IsMainPane())
        nDecimals = IsThreeDecimalPrice(dwGoodsID) ? 3 : 2;
    else if (IsMinuteLowerPane() && m_pInd == nullptr)
        nDecimals = 0;
    m_axePrice.m_nDecimals = m_axeLine.m_nDecimals = nDecimals;
    const int bMain = IsMainPane() ? 1 : 0;
    m_axePrice.m_bMainPane = m_axePercent.m_bMainPane = bMain;
}

void CChartPane::ResetGoods()
{
    ResetGoods(m_pBlock ? m_pBlock->m_dwGoodsID : 0);
}

int CChartPane::CalcInd(int nBegin, int nEnd)
{
    if (m_pBlock == nullptr || m_pInd == nullptr)
        return 0;
    // The indicator gets the current bar pointer, capacity and valid range before each
    // calculation, so it does not work on a buffer the block has since replaced. Negative limits
    // are raised to 0.
    m_pInd->SetBars(m_pBlock->m_pBars, m_pBlock->m_nCapacity, std::max(0, m_pBlock->m_nValidBegin),
                    std::max(0, m_pBlock->m_nValidEnd));
    m_pInd->Calc(nBegin, nEnd);
    if (m_pInd->m_strExp == "仓位" && m_pInd->m_nGoodsID == 300 && m_pBlock->m_nChartType == 8)
        UpdatePositionLine();
    // The result is 1 only when CalcScale moved an end of the price axis, which tells the caller
    // that more than the new bars has changed its place. New values inside the old range return 0.
    const double dOldMax = m_axePrice.m_dMax;
    const double dOldMin = m_axePrice.m_dMin;
    CalcScale();
    return m_axePrice.m_dMax != dOldMax || m_axePrice.m_dMin != dOldMin ? 1 : 0;
}

void CChartPane::UpdatePositionLine()
{
    CQNExp* pLine = nullptr;
    for (INT_PTR i = 0; i < m_pInd->m_aExp.GetSize(); ++i)
    {
        CQNExp& line = m_pInd->m_aExp[i];
        // The first visible, calculated line that ends exactly at the last drawn bar is taken.
        // When the drawn window ends at another bar no line matches, and no position is reported.
        if (line.m_nDrawType > 0 && line.m_bCalc && line.HasData() &&
            line.m_nLast == m_pBlock->m_nEndDrawn - 1)
        {
            pLine = &line;
            break;
        }
    }
    if (pLine == nullptr || pLine->m_nLast < 0 || pLine->m_nLast >= pLine->GetSize())
        return;
    const int nLast = pLine->m_nLast;
    // While the market is open the newest value is still moving: the line shows the settled
    // value before it.
    const CSystemInfo& info = CSystemInfo::GetInstance();
    // The settled value is written into the line itself, so whatever reads the line later sees it
    // as well, and the current and previous values reported below are then equal.
    if (info.m_nCurDate == info.m_nValueDate && info.m_nCurTime > 92500 &&
        info.m_nCurTime < 153000 && pLine->m_nCount > 0 && nLast > 0)
        pLine->SetValue(nLast, pLine->GetValue(nLast - 1));
    const int v = chartpane::Whole(pLine->GetValue(nLast));
    // Walks back over equal whole values to the last different one, so a plateau keeps its
    // direction: 30, 50, 50 reports rising, 70, 50, 50 reports not rising. A line that never
    // changed counts as rising.
    int nRising = 1;
    for (int i = nLast - 1; i >= std::max(0, pLine->m_nFirst); --i)
    {
        const int w = chartpane::Whole(pLine->GetValue(i));
        if (w != v)
        {
            nRising = v > w ? 1 : 0;
            break;
        }
    }
    const int nPrevious = nLast > 0 ? chartpane::Whole(pLine->GetValue(nLast - 1)) : 0;
    CNewCWXManager::GetInstance()->UpdatePosition(v, nPrevious, nRising);
}

CQNExp* CChartPane::GetDrawnLine(int n)
{
    if (m_pInd == nullptr || n < 0)
        return nullptr;
    int k = 0;
    for (INT_PTR i = 0; i < m_pInd->m_aExp.GetSize(); ++i)
        if (chartpane::IsDrawn(m_pInd->m_aExp[i]) && k++ == n)
            return &m_pInd->m_aExp[i];
    return nullptr;
}

void CChartPane::SetIndParamValue(BOOL bCheck, double dValue, CChartPane* pPane, int nIndex)
{
    if (pPane == nullptr || pPane->m_pInd == nullptr || nIndex < 0 ||
        nIndex >= pPane->m_pInd->GetParamCount())
        return;
    CQNIndBase* pInd = pPane->m_pInd;
    // With bCheck an unchanged value or one outside the parameter's limits is dropped without a
    // recalculation; without it the value is stored as given and everything runs again.
    if (bCheck)
    {
        const CQNParam& param = pInd->m_aParam[nIndex];
        if (dValue == pInd->GetParamValue(nIndex) || dValue < param.m_dMin || dValue > param.m_dMax)
            return;
    }
    static_cast<CQNInd*>(pInd)->StoreParamValue(nIndex, dValue);
    CBlockChart* pBlock = pPane->m_pBlock;
    // The order matters: value stored, buffers allocated, indicator marked as changed, then the
    // whole valid range calculated, which also rescales the pane, and only then the repaint.
    if (pBlock)
        pInd->Alloc(pBlock->GetCapacity());
    pInd->Change();
    if (pBlock)
        pPane->CalcInd(pBlock->m_nValidBegin, pBlock->m_nValidEnd);
    pPane->Redraw();
}

void CChartPane::SetKLineIndParamValue(CXG_IndTest* pFormula, double dValue, int nIndex,
                                       CChartPane* pPane)
{
    if (pFormula == nullptr || pPane == nullptr || pPane->m_pBlock == nullptr)
        return;
    CBlockChart* pBlock = pPane->m_pBlock;
    if (pBlock->m_nDataType != 3 && pBlock->m_nDataType != 4)
        return;
    // Works on the formula's own indicator, not on the pane's m_pInd, and unlike SetIndParamValue
    // it checks the limits on every call. The block has to run the formula again before the
    // repaint, or the old signals would be drawn.
    CQNInd& ind = pFormula->m_Ind;
    if (nIndex < 0 || nIndex >= ind.GetParamCount())
        return;
    const CQNParam& param = ind.m_aParam[nIndex];
    if (dValue == ind.GetParamValue(nIndex) || dValue < param.m_dMin || dValue > param.m_dMax)
        return;
    ind.StoreParamValue(nIndex, dValue);
    // The formula's own value of the parameter is set again on every run: it must follow too.
    const CString strName = param.m_strName;
    if (pFormula->FindParam(strName) != nullptr)
        pFormula->SetParam(strName, dValue);
    pBlock->RunSignalFormula(pFormula);
    pPane->Redraw();
}

void CChartPane::SetLineThick(CChartPane* pPane, int n, int nWidth)
{
    // The cast lets one comparison refuse both ends: -1 becomes 65535 and fails like 101 does,
    // while 0 to 100 pass.
    if (pPane == nullptr || static_cast<unsigned short>(nWidth) > 100)
        return;
    CQNExp* pLine = pPane->GetDrawnLine(n);
    if (pLine == nullptr)
        return;
    pLine->m_bNewThick = 1;
    pLine->m_nNewThick = static_cast<short>(nWidth);
    pPane->Redraw();
}

void CChartPane::SetLineColor(CChartPane* pPane, int n, COLORREF clr)
{
    if (pPane == nullptr)
        return;
    CQNExp* pLine = pPane->GetDrawnLine(n);
    if (pLine == nullptr)
        return;
    pLine->m_bNewColor = 1;
    pLine->m_crNewColor = clr;
    pPane->Redraw();
}

void CChartPane::Redraw()
{
    // Changes can come while the block has no window; they are kept and show at the next paint.
    if (m_pBlock == nullptr || !::IsWindow(m_pBlock->GetSafeHwnd()))
        return;
    m_pBlock->InvalidateRect(&m_rcPane, TRUE);
    // The window's own update: the block's UpdateWindow would repaint all of it.
    ::UpdateWindow(m_pBlock->GetSafeHwnd());
}

// ---------------------------------------------------------------------------------------------
// The value range

void CChartPane::CalcScale()
{
    // Without a block the range already held goes to the axes unchanged. Otherwise each step
    // builds on the one before: prices or volume, indicator values, extra series, centring on the
    // reference price, trade plans and finally the margins.
    if (m_pBlock == nullptr)
    {
        ApplyScale();
        return;
    }
    CBlockChart& block = *m_pBlock;
    const bool bMain = IsMainPane() != FALSE;
    const bool bMinute = IsMinuteChart() != FALSE;
    const DWORD dwGoodsID = block.m_dwGoodsID;

    if (bMain)
        m_axePrice.m_nDecimals =
            GetGoodsTable()->GetGoods(dwGoodsID, FALSE) != nullptr && IsThreeDecimalPrice(dwGoodsID)
                ? 3
                : 2;
    else if (IsMinuteLowerPane() && m_pInd == nullptr)
        m_axePrice.m_nDecimals = 0;
    else
        m_axePrice.m_nDecimals = -1;

    m_dFirstBase = 1.0;
    m_dMax = m_dLineMax = 1.5;
    m_dMin = m_dLineMin = 0.5;
    m_nHighBar = m_nLowBar = -1;

    // Only bars both drawn and valid count: drawn 100 to 200 with valid 0 to 150 gives 100 to 149.
    // If the two do not overlap the loops below do not run and the placeholder range stays.
    const int nBegin = std::max(std::max(0, block.m_nFirstDrawn), std::max(0, block.m_nValidBegin));
    const int nEnd = std::min(std::max(0, block.m_nEndDrawn), std::max(0, block.m_nValidEnd));
    const bool bMainChartInd = m_pInd != nullptr && m_pInd->m_bMainChart;
    bool bNoPrices = bMain;
    if (bMain || bMainChartInd)
    {
        const bool bMinuteData = block.m_nDataType == 2 || block.m_nDataType == 5;
        double dVolume = 0;
        int nBars = 0;
        for (int i = nBegin; i < nEnd; ++i)
        {
            double o, h, l;
            if (bMinuteData)
                o = h = l = block.GetClose(i);
            else
            {
                o = block.GetOpen(i);
                h = block.GetHigh(i);
                l = block.GetLow(i);
            }
            // The first bar replaces the placeholder instead of being compared with it; otherwise
            // prices around 10 would keep a low of 0.5. Its open also becomes the percent base.
            // The strict comparisons below keep the earliest bar when several share the same high
            // or low.
            if (nBars == 0)
            {
                m_dFirstBase = o;
                m_dMax = h;
                m_dMin = l;
                m_nHighBar = m_nLowBar = i;
            }
            else
            {
                if (h > m_dMax)
                {
                    m_dMax = h;
                    m_nHighBar = i;
                }
                if (l < m_dMin)
                {
                    m_dMin = l;
                    m_nLowBar = i;
                }
            }
            // The average price line is drawn on the same scale, so it may widen the range, but it
            // does not move the high and low bars, which stand for prices.
            if (bMinuteData)
            {
                const double dAverage = block.GetAveragePrice(i);
                m_dMax = std::max(m_dMax, dAverage);
                m_dMin = std::min(m_dMin, dAverage);
            }
            dVolume += block.GetVolume(i);
            ++nBars;
        }
        m_dAverageVolume = nBars > 0 ? dVolume / nBars : 0;
        bNoPrices = bMain && nBars == 0;
    }
    else if (bMinute && m_pInd == nullptr)
    {
        // The lower pane of a minute chart shows the volume itself.
        m_dMax = 1.0;
        // Starting from 0 to 1 keeps a usable range when there are no bars or no volume.
        m_dMin = 0;
        for (int i = nBegin; i < nEnd; ++i)
            m_dMax = std::max(m_dMax, block.GetVolume(i));
    }

    int nFlag = 1;
    if (bMainChartInd)
    {
        // Such an indicator shares the price scale, so its line range starts from the prices and
        // can only be merged with them, not replace them.
        m_dLineMax = m_dMax;
        m_dLineMin = m_dMin;
        nFlag = 0;
    }

    // With the averages hidden the main pane ignores its indicator here, so lines that are not
    // shown do not stretch the price range.
    if (m_pInd != nullptr && !(bMain && !block.m_bShowMA))
    {
        CQNIndBase& ind = *m_pInd;
        if (ind.m_aAxe.GetSize() > 0)
        {
            // Fixed axis values take precedence: the first is the bottom and the last the top, and
            // no line is measured. This relies on m_aAxe being in ascending order.
            m_dLineMax = ind.m_aAxe[ind.m_aAxe.GetSize() - 1];
            m_dLineMin = ind.m_aAxe[0];
        }
        else
        {
            const int b = std::max(block.m_nFirstDrawn, block.m_nValidBegin);
            const int e = std::min(block.m_nEndDrawn, block.m_nValidEnd);
            for (INT_PTR i = 0; i < ind.m_aExp.GetSize(); ++i)
            {
                const CQNExp& line = ind.m_aExp[i];
                if (line.m_nDrawType <= 0 || line.GetThick(1) <= 0 || !line.HasData() ||
                    !line.m_bCalc)
                    continue;
                const int nGot = line.GetMaxMin(b, e, m_dLineMax, m_dLineMin, nFlag);
                // Type 2 lines need zero inside the range: values from 5 to 20 give a range from 0
                // to 20, while a negative minimum is left alone.
                if (line.m_nDrawType == 2 && nGot && m_dLineMin > 0)
                    m_dLineMin = 0;
            }
            const int nArgs = static_cast<int>(ind.m_aArg.GetSize());
            auto addArg = [&](int k)
            {
                if (k >= 0 && k < nArgs)
                    ind.m_aArg[k].GetMaxMin(b, e, m_dLineMax, m_dLineMin, nFlag);
            };
            for (INT_PTR i = 0; i < ind.m_aDrawFunc.GetSize(); ++i)
            {
                const CQNDrawFunc& func = ind.m_aDrawFunc[i];
                const int w = func.ExpWant();
                const int f = func.m_nFirst;
                // A drawing function owns w arguments from index f on. One with too few arguments,
                // or with an argument not yet calculated, is left out as a whole.
                if (w <= 0 || f < 0 || f + w > nArgs)
                    continue;
                bool bReady = true;
                for (int k = f; k < f + w && bReady; ++k)
                    bReady = ind.m_aArg[k].m_bCalc && ind.m_aArg[k].HasData();
                if (!bReady)
                    continue;
                // Only some arguments are values on the axis, and their offset depends on the
                // kind: for kind 1 with f = 4, arguments 5 and 7 are measured and 4 and 6 are not.
                // Unlisted kinds leave the range alone.
                switch (func.m_nKind)
                {
                case 0:
                case 2:
                case 3:
                    addArg(f + 1);
                    break;
                case 1:
                    addArg(f + 1);
                    addArg(f + 3);
                    break;
                case 4:
                    addArg(f + 1);
                    addArg(f + 2);
                    break;
                case 7:
                    addArg(f);
                    break;
                default:
                    break;
                }
            }
        }
        // In the main pane an indicator with a scale of its own keeps its range in m_dLineMax and
        // m_dLineMin for the line axis, and the price range stays untouched. In other panes the
        // line range becomes the pane's range.
        if (ind.m_bMainChart || !bMain)
        {
            m_dMax = m_dLineMax;
            m_dMin = m_dLineMin;
        }
    }

    if (bMain)
        for (const ExtraSeries& extra : block.GetExtraSeries())
        {
            if (extra.pSeries == nullptr)
                continue;
            double h = 0, l = 0, sb = 0, mb = 0;
            // A series whose first matched open is 0 gives no ratio: it is left out.
            if (GetExtraSeriesRange(extra, h, l, sb, mb) && sb != 0)
            {
                // The series is rescaled so that both opens of the first matched bar coincide:
                // with a series open of 50 and a main open of 10, a high of 60 counts as 12.
                m_dMax = std::max(m_dMax, h * mb / sb);
                m_dMin = std::min(m_dMin, l * mb / sb);
            }
        }

    // A flat series would give a range of height zero, which no mapping from values to pixels can
    // divide by.
    if (m_dMax - m_dMin > -0.0001 && m_dMax - m_dMin < 0.0001)
        m_dMax = m_dMin + 0.0001;

    m_axePrice.m_dRefValue = bMain ? m_dRefPrice : 0;
    if (bMain && bMinute)
    {
        const double r = m_dRefPrice;
        // Before the day's minutes arrive the range holds only a placeholder: the prices known
        // (the reference, the day's high and low) must not be mixed with it.
        if (bNoPrices && r > 0)
            m_dMax = m_dMin = r;
        m_dMax = std::max(m_dMax, m_dDayHigh);
        // A day low of 0 means that it is not known; taking it would drag the range down to zero.
        if (m_dDayLow > 0)
            m_dMin = std::min(m_dMin, m_dDayLow);
        m_dMax = std::max(m_dMax, r);
        m_dMin = std::min(m_dMin, r);
        // The range is made symmetric about the reference, with the larger distance on both sides:
        // reference 10, high 10.5 and low 9.8 give 9.5 to 10.5. A smaller distance than h is
        // raised to it, so a high of 10.03 and a low of 9.98 give 9.93 to 10.07.
        const double h = IsThreeDecimalPrice(dwGoodsID) ? 0.007 : 0.07;
        const double up = m_dMax - r;
        const double down = r - m_dMin;
        // Without a reference there is nothing to centre on: mirroring about 0 gives negative
        // prices.
        if (r > 0 && down <= up)
        {
            if (up < h)
            {
                m_dMax = r + h;
                m_dMin = r - h;
            }
            else
                m_dMin = 2 * r - m_dMax;
        }
        else if (r > 0 && down > up)
        {
            if (down < h)
            {
                m_dMax = r + h;
                m_dMin = r - h;
            }
            else
                m_dMax = 2 * r - m_dMin;
        }
        if (bMainChartInd)
        {
            m_dLineMax = m_dMax;
            m_dLineMin = m_dMin;
        }
    }

    if (bMain && !bMinute && block.m_nChartType == 0 && block.m_nDataType == 4 &&
        block.m_nPeriod == 1 && block.m_byExRights == 2 &&
        CSystemInfo::GetInstance().m_bShowTradePlan)
        WidenToTradePlans();

    // The margins move each end away from the middle: scaling a negative end by the same factor
    // would pull it inside the values (a falling MACD clipped at the top, a narrow band below
    // zero turned upside down). Positive ends get the plain factors.
    m_dMax += std::fabs(m_dMax) * 0.001;
    m_dLineMax += std::fabs(m_dLineMax) * 0.001;
    m_dMin -= std::fabs(m_dMin) * 0.0001;
    ApplyScale();
}

void CChartPane::ApplyScale()
{
    m_axePrice.m_dMax = m_dMax;
    m_axePrice.m_dMin = m_dMin;
    // The percent base has to be set before CalcGridStep, which derives the steps from the range
    // and the base.
    if (m_nScaleType == 1)
        m_axePrice.m_dPercentBase = m_dFirstBase;
    m_axePrice.CalcGridStep();
    m_axeLine.m_dMax = m_dLineMax;
    m_axeLine.m_dMin = m_dLineMin;
    if (IsMainPane() && IsMinuteChart())
    {
        // The percent axis maps the same values as the price axis and differs only in its labels,
        // so both sides of a minute chart belong to the same pixel rows.
        m_axePercent.m_dMax = m_dMax;
        m_axePercent.m_dMin = m_dMin;
        m_axePercent.m_dRefValue = m_axePrice.m_dRefValue;
        m_axePercent.CalcGridStep();
    }
}

void CChartPane::WidenToTradePlans()
{
    double hi = m_dMax;
    double lo = m_dMin;
    bool bAny = false;
    auto take = [&](const CTradePlanData& plan)
    {
        hi = std::max(hi, plan.m_dTakeProfit);
        const double s = plan.m_dStopLoss;
        // A stop loss of 0.01 or less counts as not set, unless the low end itself is not
        // positive, when the stop loss replaces it whatever its value.
        if ((s < lo && s > 0.01) || lo <= 0)
            lo = s;
        bAny = true;
    };
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    const auto nGoodsId = static_cast<int>(m_pBlock->m_dwGoodsID);
    CTradePlanData saved;
    if (pManager->GetActivePlan(nGoodsId, saved))
        take(saved);
    // The draft plan is a single one shared by all goods, so its goods id must match the block's;
    // id 0 marks an empty draft.
    if (pManager->GetDraftPlan().m_nGoodsId != 0 && pManager->GetDraftPlan().m_nGoodsId == nGoodsId)
        take(pManager->GetDraftPlan());
    if (bAny)
    {
        // hi and lo start from the range itself, so for positive prices any plan adds room: 9 to
        // 10 with a target of 12 and a stop of 8.5 becomes 8.075 to 12.6, and with both inside the
        // range 8.55 to 10.5.
        if (0.99 * m_dMax < hi)
            m_dMax = hi * 1.05;
        if (1.01 * m_dMin > lo && lo > 0.01)
            m_dMin = lo * 0.95;
    }
    m_dLineMax = m_dMax;
    m_dLineMin = m_dMin;
}

int CChartPane::GetExtraSeriesRange(const ExtraSeries& extra, double& dHigh, double& dLow,
                                    double& dSeriesBase, double& dMainBase)
{
    // On a return of 0 the four outputs are not written, so the caller must test the result before
    // using them.
    if (m_pBlock == nullptr || m_pBlock->m_pBars == nullptr || extra.pSeries == nullptr ||
        extra.pSeries->m_pGoods == nullptr)
        return 0;
    const short nType = m_pBlock->m_nDataType;
    if (nType == 13 || nType == 2 || nType == 5)
        return 0;
    const CNewDayData* pDays = dynamic_cast<const CNewDayData*>(extra.pSeries);
    if (pDays == nullptr)
        return 0;
    CBlockChart& block = *m_pBlock;
    const int nBegin = std::max(std::max(0, block.m_nFirstDrawn), std::max(0, block.m_nValidBegin));
    const int nEnd = std::min(std::max(0, block.m_nEndDrawn), std::max(0, block.m_nValidEnd));
    int nFound = 0;
    for (int i = nBegin; i < nEnd; ++i)
    {
        // Bars are matched by time rather than by index, since the two series may have gaps in
        // different places; a bar without a partner is skipped.
        CFDay bar;
        if (!pDays->GetDayByDate(block.GetTime(i), bar))
            continue;
        // Both bases come from the same first matched bar, which makes their ratio comparable.
        // They change as the drawn window moves, and the scaled range changes with them.
        if (nFound++ == 0)
        {
            dSeriesBase = bar.m_dOpen;
            dMainBase = block.GetOpen(i);
            dHigh = bar.m_dHigh;
            dLow = bar.m_dLow;
        }
        else
        {
            dHigh = std::max(dHigh, bar.m_dHigh);
            dLow = std::min(dLow, bar.m_dLow);
        }
    }
    return nFound > 0 ? 1 : 0;
}
