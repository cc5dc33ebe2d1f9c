/*
 * Draws a column chart of daily net inflows and prepares the hover text for its columns. The owner
 * fills the values and rectangles, then calls ComputeScale before BuildTips or Draw, because both
 * place columns through ValueToY and the scale it reads. ColumnX gives bars and tips the same
 * horizontal range, so the two stay aligned. Draw does not build tips; OnMouseMove finds nothing
 * until BuildTips has run.
 */
#include "quotes/overview/StockDotGraphSample.h"

#include "core/base/DrawRoutines.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cmath>

namespace stockdotgraph
{

COLORREF GraphColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// 2000 is a leap year by the 400 rule, 1900 is not by the 100 rule.
bool IsGraphLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace stockdotgraph

using namespace stockdotgraph;

CString WeekdayText(DWORD dwDate)
{
    static const char* const kDays[] = {"日", "一", "二", "三", "四", "五", "六"};
    const int y = static_cast<int>(dwDate / 10000);
    const int m = static_cast<int>(dwDate / 100 % 100);
    const int d = static_cast<int>(dwDate % 100);
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kMonthDays, so the order of these tests matters.
    // 20230229 fails with 29 > 28, while 20240229 passes because the leap day is added.
    if (y < 1900 || m < 1 || m > 12 || d < 1 ||
        d > kMonthDays[m - 1] + (m == 2 && IsGraphLeapYear(y) ? 1 : 0))
        return "?";
    // Days from a Sunday by the civil calendar (Zeller's congruence shifted to Sunday = 0).
    const int yy = m < 3 ? y - 1 : y;
    // January and February count as months 13 and 14 of the year before. For 20240229 that gives
    // yy = 2023 and mm = 14, a sum of 29 + 39 + 2023 + 505 - 20 + 5 = 2581 and h = 5; (5 + 6) % 7
    // = 4 picks "四", a Thursday.
    const int mm = m < 3 ? m + 12 : m;
    const int h = (d + 13 * (mm + 1) / 5 + yy + yy / 4 - yy / 100 + yy / 400) % 7; // 0 Saturday
    return kDays[(h + 6) % 7];
}

CStockDotGraphSample::CStockDotGraphSample(CBlockWnd* pOwner) : m_pOwner(pOwner) {}

CStockDotGraphSample::~CStockDotGraphSample()
{
    FreeTips();
    // The owner's window may already be destroyed when the chart goes, so the handle is tested
    // first. The owner object itself must outlive the chart.
    if (m_pOwner && ::IsWindow(m_pOwner->GetSafeHwnd()))
        m_pOwner->DelSystemTips();
}

void CStockDotGraphSample::FreeTips()
{
    // The array stores untyped pointers; the cast back is needed for the destructor of the item's
    // text to run.
    for (INT_PTR i = 0; i < m_arrTips.GetSize(); ++i)
        delete static_cast<TipItem*>(m_arrTips[i]);
    m_arrTips.RemoveAll();
}

void CStockDotGraphSample::ComputeScale()
{
    if (m_arrValues.GetSize() == 0)
    {
        m_dMax = m_dMin = 0;
        return;
    }
    double dHigh = m_arrValues[0].m_dNetInflow;
    double dLow = dHigh;
    for (INT_PTR i = 1; i < m_arrValues.GetSize(); ++i)
    {
        dHigh = std::max(dHigh, m_arrValues[i].m_dNetInflow);
        dLow = std::min(dLow, m_arrValues[i].m_dNetInflow);
    }
    // Values 30 and -50 give a scale of 50 to -50, which keeps zero in the middle of the plot even
    // when all days have the same sign.
    const double M = std::max(std::fabs(dHigh), std::fabs(dLow));
    m_dMax = M;
    m_dMin = -M;
}

// Maps m_dMax to the plot's top and m_dMin to its bottom. With a plot from 0 to 100 and a scale of
// ±50, 30 lands on 20. A value of -0.1 gives 50.1, is cut to the middle row 50 and is then pushed
// to 51, so its sign still shows. When the scale is flat the division is skipped.
int CStockDotGraphSample::ValueToY(double dValue) const
{
    const int T = m_rcPlot.top;
    const int B = m_rcPlot.bottom;
    const int C = (T + B) / 2;
    if (B - T <= 0)
        return C;
    int y = C;
    if (std::fabs(m_dMax - m_dMin) > 0.0001)
        y = T + static_cast<int>((m_dMax - dValue) / (m_dMax - m_dMin) * (B - T));
    if (y == C)
    {
        if (dValue < 0)
            y = C + 1;
        else if (dValue > 0)
            y = C - 1;
    }
    return y;
}

int CStockDotGraphSample::Pitch() const
{
    const int n = static_cast<int>(m_arrValues.GetSize());
    // Whole pixels only: 5 values in 300 pixels get 60 each, and more values than pixels give 0. A
    // slot width of 20 would cap the 60, so a few days stay packed at the left instead of
    // spreading out.
    int p = n > 0 ? m_rcPlot.Width() / n : 0;
    if (m_nSlotWidth > 0 && m_nSlotWidth < p)
        p = m_nSlotWidth;
    return p;
}

void CStockDotGraphSample::ColumnX(int i, int& nLeft, int& nRight) const
{
    const int p = Pitch();
    // A fifth of the pitch stays free on both sides: a pitch of 20 gives a bar from 4 to 16 within
    // its slot. Below a pitch of 5 the margin is 0 and neighbouring bars touch.
    nLeft = m_rcPlot.left + i * p + p / 5;
    nRight = m_rcPlot.left + i * p + p - p / 5;
}

void CStockDotGraphSample::BuildTips()
{
    // Existing items are kept even if the values or the plot have changed since, so both must be
    // final before the first call.
    if (m_arrTips.GetSize() != 0)
        return;
    const int T = m_rcPlot.top;
    const int B = m_rcPlot.bottom;
    const int y0 = T + (B - T) / 2;
    for (INT_PTR i = 0; i < m_arrValues.GetSize(); ++i)
    {
        const CMajorCapitalInOut& day = m_arrValues[i];
        auto* pItem = new TipItem;
        int l = 0, r = 0;
        ColumnX(static_cast<int>(i), l, r);
        const int y = ValueToY(day.m_dNetInflow);
        int top = 0, bottom = 0;
        // The hover area is at least 12 pixels high, from y0 + 2 to y0 + 14 or from y0 - 13 to y0
        // - 1, so that even a one-pixel bar can be hit. A day of exactly 0 gets its area above the
        // line.
        if (y0 < y)
        {
            top = y0 + 2;
            bottom = std::max(y + 2, y0 + 14);
        }
        else
        {
            top = std::min(y - 1, y0 - 13);
            bottom = y0 - 1;
        }
        // The minimum height could reach beyond a low plot, so both edges are cut to it.
        top = std::max(top, T);
        bottom = std::min(bottom, B);
        pItem->rc = CRect(l, top, r, bottom);
        pItem->dValue = day.m_dNetInflow;
        pItem->strText.Format(
            "%.1f  %d/%d/%d %s", day.m_dNetInflow, static_cast<int>(day.m_dwDate / 10000),
            static_cast<int>(day.m_dwDate / 100 % 100), static_cast<int>(day.m_dwDate % 100),
            WeekdayText(day.m_dwDate).GetString());
        m_arrTips.Add(pItem);
    }
}

void CStockDotGraphSample::Draw(CDC* pDC)
{
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // Background and grid come first because later steps paint over them.
    DrawBackground(pDC, m_rcPlot, 0);
    DrawGrid(pDC);
    DrawBars(pDC);
    DrawAxis(pDC);
    DrawExtra(pDC);
    DrawTitle(pDC);
    pDC->SetBkMode(nOldMode);
}

void CStockDotGraphSample::DrawBars(CDC* pDC)
{
    const int n = static_cast<int>(m_arrValues.GetSize());
    bool bAllZero = true;
    for (int i = 0; i < n; ++i)
        if (m_arrValues[i].m_dNetInflow != 0)
            bAllZero = false;
    // A series of zeros only is treated like an empty one.
    if (n == 0 || bAllZero)
    {
        DrawNoData(pDC);
        return;
    }
    const int T = m_rcPlot.top;
    const int B = m_rcPlot.bottom;
    const int y0 = T + (B - T) / 2;
    {
        CPen pen(PS_SOLID, 1, GraphColor("color_ex47"));
        CPen* pOld = pDC->SelectObject(&pen);
        pDC->MoveTo(m_rcPlot.left, y0);
        pDC->LineTo(m_rcPlot.right, y0);
        pDC->SelectObject(pOld);
    }
    const COLORREF clrRise = GraphColor("rise");
    const COLORREF clrFall = GraphColor("fall");
    for (int i = 0; i < n; ++i)
    {
        int l = 0, r = 0;
        ColumnX(i, l, r);
        const int y = ValueToY(m_arrValues[i].m_dNetInflow);
        // ValueToY keeps negative values below the middle row, so this branch takes the outflows.
        // For y0 = 50 and y = 51 the bar runs from 52 to 53, one pixel high.
        if (y0 < y)
        {
            const int top = y0 + 2;
            const int bottom = std::min(std::max(y + 2, y0 + 3), B);
            pDC->FillSolidRect(CRect(l, top, r, bottom), clrFall);
        }
        else
        {
            const int bottom = y0 - 1;
            int top = y - 1;
            // Ensures one pixel of height. A day of 0 among other values has y equal to y0 and so
            // shows a one-pixel stub in the rise colour.
            if (bottom - top < 1)
                top = bottom - 1;
            top = std::max(top, T);
            pDC->FillSolidRect(CRect(l, top, r, bottom), clrRise);
        }
    }
}

void CStockDotGraphSample::DrawTitle(CDC* pDC)
{
    if (m_strTitle.IsEmpty() || m_rcTitle.IsRectEmpty())
        return;
    CResourceManager* pManager = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(pManager->GetAppFont("normaltext"));
    const COLORREF clrOld = pDC->SetTextColor(GraphColor("title"));
    CRect rc = m_rcTitle;
    pDC->DrawText(m_strTitle, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(pManager->GetAppFont("smalltext"));
    rc = m_rcTitle;
    pDC->DrawText("单位 (万元) ", &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    {
        CPen pen(PS_SOLID, 1, GraphColor("little_border"));
        CPen* pOld = pDC->SelectObject(&pen);
        pDC->MoveTo(m_rcTitle.left, m_rcTitle.bottom - 1);
        pDC->LineTo(m_rcTitle.right, m_rcTitle.bottom - 1);
        pDC->SelectObject(pOld);
    }
    // The legend sits in a band as high as the title but directly below it, placed by fixed
    // distances from the right edge. With a height of 20 the 8-pixel squares start 6 pixels into
    // the band.
    const int H = m_rcTitle.Height();
    const int nBand = m_rcTitle.bottom;
    const int nSquare = nBand + (H - 8) / 2;
    const int r = m_rcTitle.right;
    pDC->FillSolidRect(CRect(r - 156, nSquare, r - 148, nSquare + 8), GraphColor("rise"));
    pDC->FillSolidRect(CRect(r - 72, nSquare, r - 64, nSquare + 8), GraphColor("fall"));
    CRect rcIn(r - 144, nBand, r - 84, nBand + H);
    pDC->DrawText("资金净流入", &rcIn, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    CRect rcOut(r - 60, nBand, r, nBand + H);
    pDC->DrawText("资金净流出", &rcOut, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

void CStockDotGraphSample::DrawNoData(CDC* pDC)
{
    DrawNoDataText(nullptr, pDC, m_rcPlot);
}

void CStockDotGraphSample::OnMouseMove(CPoint pt)
{
    // Column ranges do not overlap, so the first hit is the only one. A point over no item changes
    // nothing.
    for (INT_PTR i = 0; i < m_arrTips.GetSize(); ++i)
    {
        const auto* pItem = static_cast<const TipItem*>(m_arrTips[i]);
        if (pItem->rc.PtInRect(pt))
        {
            if (m_pOwner)
                m_pOwner->ShowSystemTips(pItem->strText, pItem->rc);
            return;
        }
    }
}
