// The price pane's additions: other goods' bars drawn over the chart, rescaled to it, and the
// labels of the highest high and the lowest low.
#include "chart/pane/PaneDrawSupport.h"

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
    if (GetGoodsTable()->GetGoods(block.m_dwGoodsID, FALSE) == nullptr)
        return;
    const CNewDayData* pDays = dynamic_cast<const CNewDayData*>(extra.pSeries);
    if (pDays == nullptr || extra.pSeries->m_sDataType != block.m_nDataType ||
        block.m_nDataType == 13)
        return;
    const panedraw::BarWalk walk = panedraw::WalkBars(block);
    CAxeY& axe = pane.m_axePrice;
    double sb = 0;
    double mb = 0;
    int nMatched = 0;
    POINT last{0, 0};
    for (int i = walk.nBegin; i < walk.nEnd; ++i)
    {
        CFDay bar;
        if (!pDays->GetDayByDate(block.GetTime(i), bar))
            continue;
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
        last = POINT{b.x, b.c};
    }
    if (nMatched == 0 || extra.pSeries->m_pGoods == nullptr || block.m_nChartType == 4)
        return;
    panedraw::DcKeeper keep(pDC);
    keep.UseFont(GetSkinFont("smallint"));
    keep.Use(keep.Pen(1, clr));
    keep.NoBrush();
    const CString strName = extra.pSeries->m_pGoods->GetName();
    const CSize size = pDC->GetTextExtent(strName);
    CRect rc(last.x + 1, last.y - size.cy / 2 - 1, last.x + size.cx + 2, last.y + size.cy / 2 + 1);
    pDC->SetTextColor(clr);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strName, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->Rectangle(&rc);
}

} // namespace paneextras

void CChartPane::DrawExtraLine(CChartPane* pPane, CDC* pDC, const ExtraSeries& extra, COLORREF clr)
{
    if (pPane == nullptr || pDC == nullptr)
        return;
    panedraw::DcKeeper keep(pDC);
    keep.Use(keep.Pen(1, clr));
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
                              pDC->LineTo(b.x, b.h - 1);
                              pDC->MoveTo(b.x, b.c);
                              pDC->LineTo(b.x + t, b.c);
                          });
}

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
                                  const CRect body(b.x - t, b.o, b.x + t + 1, b.c + 1);
                                  pDC->FillRect(&body, pBrush);
                              }
                              else
                              {
                                  const CRect body(b.x - t, b.c, b.x + t + 1, b.o + 1);
                                  pDC->FrameRect(&body, pBrush);
                              }
                              pDC->MoveTo(b.x, b.c);
                              pDC->LineTo(b.x, b.h);
                              pDC->MoveTo(b.x, b.o);
                              pDC->LineTo(b.x, b.l);
                          });
}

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
        const int nLineY = bHigh ? y + 8 + h / 2 : y - h / 2;
        CRect rc;
        if (x + w + 20 < nRight)
            rc.SetRect(x + 20, nTop, x + 20 + w, nTop + h);
        else
            rc.SetRect(x - 20 - w, nTop, x - 20, nTop + h);
        pDC->MoveTo(x, y);
        pDC->LineTo(x + w + 20 < nRight ? x + 20 : x - 20, nLineY);
        pDC->DrawText(strText, &rc, nFormat);
    }
}

// ---------------------------------------------------------------------------------------------
// What the K-line block computes beside its bars.

namespace panedraw
{

CXG_IndTest* SelectedFormula(CBlockChart&)
{
    return nullptr;
}

bool HasTestResults(CBlockChart&)
{
    return false;
}

bool HasTestResultAt(CBlockChart&, int)
{
    return false;
}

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

TowerSeries Towers(CBlockChart& block)
{
    const CCalcTWR& towers = block.GetCalcTWR();
    return TowerSeries{towers.m_pDir, towers.m_pPrice1, towers.m_pPrice2, towers.m_pPrice3,
                       std::min(towers.m_nResult, towers.m_nCount)};
}

} // namespace panedraw

void CChartPane::DrawTestMarks(CDC*, CChartPane*) {}

void CChartPane::DrawTestFocus(CChartPane*, CDC*, CXG_IndTest*) {}
