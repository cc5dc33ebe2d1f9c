/*
 * Draws a bar chart of one of three series, chosen by m_nMode: revenue, capital flows or holdings.
 * Once the values and the plot rectangle are set, CalcRange and then CalcStep have to run before
 * BuildTips and Draw, which use their results. ValueToY is the common scale of grid, bars and
 * hover areas, so these agree on where a value lies. Capital flows grow up and down from a line in
 * the middle; holdings stand on the bottom edge, and revenue bars start at the value zero. The
 * hover areas are built once and kept until they are freed.
 */
#include "diagnosis/fundamental/StockDotGraph.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/text/NumberFormat.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"

#include <cmath>
#include <cstdlib>

namespace stockdotgraph
{

// Listed row by row from the top left, in the order of FramePiece, whose values index the loaded
// images.
const char* const kFrameKeys[CStockDotGraph::kFrameImages] = {
    "doctor_zgzp_tl", "doctor_zgzp_tm", "doctor_zgzp_tr", "doctor_zgzp_ml", "doctor_zgzp_mm",
    "doctor_zgzp_mr", "doctor_zgzp_bl", "doctor_zgzp_bm", "doctor_zgzp_br"};

enum FramePiece
{
    TL = 0,
    TM,
    TR,
    ML,
    MM,
    MR,
    BL,
    BM,
    BR
};

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

bool HasBitmap(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull();
}

// Returns the font to put back, or null when the skin lacks the key; in that case nothing was
// selected and the callers skip the restore.
CFont* SelectSkinFont(CDC* pDC, const char* pszKey)
{
    CFont* pFont = GetSkinFont(pszKey);
    return pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
}

// The digit searches stop here: beyond it a double has no powers of ten left to try.
constexpr int kMaxDigits = 330;

} // namespace stockdotgraph

CStockDotGraph::CStockDotGraph(int nMode, CWnd* pOwner) : m_nMode(nMode), m_pOwner(pOwner)
{
    LoadSkin();
}

CStockDotGraph::~CStockDotGraph()
{
    Clear();
}

void CStockDotGraph::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    // The images are looked up once and kept, so drawing does no search by key.
    for (int i = 0; i < kFrameImages; ++i)
        m_pFrame[i] = pSkin->GetAppImage(stockdotgraph::kFrameKeys[i]);
}

void CStockDotGraph::FreeTips()
{
    // The array stores untyped pointers, so the cast is needed for the tip's destructor to run.
    for (INT_PTR i = 0; i < m_arrTips.GetSize(); ++i)
        delete static_cast<CDotGraphTip*>(m_arrTips[i]);
    m_arrTips.RemoveAll();
}

void CStockDotGraph::Clear()
{
    // With a step of 0 DrawGrid draws nothing and the holdings chart shows its no-data text, until
    // CalcStep runs again.
    m_dStep = 0;
    FreeTips();
    // The destructor comes through here too, so the owner must still exist when the graph is
    // destroyed.
    if (m_pOwner != nullptr)
        CXSystemTip::GetInstance()->DelSystemTips(m_pOwner);
    m_arrRevenue.RemoveAll();
    m_arrFlows.RemoveAll();
    m_arrHoldings.RemoveAll();
}

int CStockDotGraph::GetColumnWidth(int nCount) const
{
    // The remainder of the division stays unused at the right: 500 pixels for 12 values give
    // columns of 41 and leave 8. An empty series gives 0 instead of a division by zero.
    return nCount > 0 ? (m_rcPlot.right - m_rcPlot.left) / nCount : 0;
}

void CStockDotGraph::SetRevenue(const CArray<CCompanyGrow, const CCompanyGrow&>& arrValues)
{
    m_arrRevenue.RemoveAll();
    // Infinite and NaN values are dropped because they would spoil the range. The count may
    // therefore be smaller than that of the list passed in.
    for (INT_PTR i = 0; i < arrValues.GetSize(); ++i)
        if (std::isfinite(arrValues[i].m_dValue))
            m_arrRevenue.Add(arrValues[i]);
}

void CStockDotGraph::SetCapitalFlows(
    const CArray<CMajorCapitalInOut, const CMajorCapitalInOut&>& arrValues)
{
    m_arrFlows.RemoveAll();
    for (INT_PTR i = 0; i < arrValues.GetSize(); ++i)
        if (std::isfinite(arrValues[i].m_dNetInflow))
            m_arrFlows.Add(arrValues[i]);
}

void CStockDotGraph::SetHoldings(const CArray<CMajorCGValues, const CMajorCGValues&>& arrValues)
{
    m_arrHoldings.RemoveAll();
    for (INT_PTR i = 0; i < arrValues.GetSize(); ++i)
        if (std::isfinite(arrValues[i].m_dValue))
            m_arrHoldings.Add(arrValues[i]);
}

int CStockDotGraph::GetCount() const
{
    switch (m_nMode)
    {
    case MODE_REVENUE:
        return static_cast<int>(m_arrRevenue.GetSize());
    case MODE_CAPITAL:
        return static_cast<int>(m_arrFlows.GetSize());
    case MODE_HOLDINGS:
        return static_cast<int>(m_arrHoldings.GetSize());
    // An unknown mode counts as empty, so the loops over the series do not reach GetValue, whose
    // default branch reads the holdings.
    default:
        return 0;
    }
}

double CStockDotGraph::GetValue(int i) const
{
    switch (m_nMode)
    {
    case MODE_REVENUE:
        return m_arrRevenue[i].m_dValue;
    case MODE_CAPITAL:
        return m_arrFlows[i].m_dNetInflow;
    default:
        return m_arrHoldings[i].m_dValue;
    }
}

INT32 CStockDotGraph::GetDate(int i) const
{
    switch (m_nMode)
    {
    case MODE_REVENUE:
        return m_arrRevenue[i].m_nDate;
    case MODE_CAPITAL:
        return static_cast<INT32>(m_arrFlows[i].m_dwDate);
    default:
        return m_arrHoldings[i].m_nDate;
    }
}

void CStockDotGraph::CalcRange()
{
    m_dMax = m_dMin = 0;
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
    {
        const double d = GetValue(i);
        // The first value seeds both ends; starting from 0 would give a wholly negative series a
        // false maximum.
        if (i == 0)
            m_dMax = m_dMin = d;
        else if (d > m_dMax)
            m_dMax = d;
        else if (d < m_dMin)
            m_dMin = d;
    }
    // Flows get a range symmetric about zero, which puts zero in the middle, where GetZeroLineY
    // expects it. A maximum of 300 and a minimum of -120 become 300 and -300.
    if (m_nMode == MODE_CAPITAL)
    {
        const double m = std::max(std::fabs(m_dMax), std::fabs(m_dMin));
        m_dMax = m;
        m_dMin = -m;
        return;
    }
    // Positive series are pulled down to zero so that bar heights compare truly. Once a value is
    // negative the larger side is mirrored: 50 and -20 become 50 and -50, 10 and -40 become 40 and
    // -40.
    if (m_dMin > 0)
        m_dMin = 0;
    else if (m_dMin < 0)
    {
        if (-m_dMin < m_dMax)
            m_dMin = -m_dMax;
        else if (m_dMax < -m_dMin)
            m_dMax = -m_dMin;
    }
}

void CStockDotGraph::CalcStep()
{
    // A quarter of the height makes a step about 4 pixels: at 200 pixels h is 50, and a range of
    // 1000 gives a step of 20. Plots under 4 pixels use 1 to avoid dividing by zero.
    int h = (m_rcPlot.bottom - m_rcPlot.top) / 4;
    if (h == 0)
        h = 1;
    double step = std::fabs(m_dMax - m_dMin) / h;
    // A range beyond the doubles has no step to round (the digit search would not end).
    if (!std::isfinite(step))
    {
        m_dStep = 0;
        return;
    }
    if (step > 1)
    {
        // Rounds to one significant digit. For 37 the search stops at i = 2, so g is 10 and
        // floor(3.7 + 0.5) * 10 gives 40.
        int i = 1;
        while (i < stockdotgraph::kMaxDigits &&
               static_cast<long long>(step / std::pow(10.0, i)) != 0)
            ++i;
        const double g = std::pow(10.0, i - 1);
        step = std::floor(step / g + 0.5) * g;
    }
    else if (step < 1 && step != 0)
    {
        // The same rounding below 1: for 0.037 the search stops at i = 2, where 3.7 has a whole
        // part; g is 100 and the step becomes 4 / 100 = 0.04. Steps of exactly 1 or 0 skip both
        // branches.
        int i = 1;
        while (i < stockdotgraph::kMaxDigits &&
               static_cast<long long>(step * std::pow(10.0, i)) == 0)
            ++i;
        const double g = std::pow(10.0, i);
        step = std::floor(step * g + 0.5) / g;
    }
    m_dStep = std::isfinite(step) ? step : 0;
}

int CStockDotGraph::ValueToY(double dValue)
{
    // The maximum lies at t and the minimum at b; the top margin stays free above them. With t =
    // 20, b = 220 and a range of 100 to -100, the value 50 gives 50 / 200 * 200 = 50 and so y =
    // 70.
    const int t = m_rcPlot.top + m_nTopMargin;
    const int b = m_rcPlot.bottom;
    const int mid = (b + t) / 2;
    if (b - t <= 0)
        return mid;
    const double d = m_dMax - m_dMin;
    int y = mid;
    // A range this narrow would make the division meaningless, so the value goes to the middle.
    if (std::fabs(d) > 0.0001 && std::isfinite(dValue))
    {
        // Values outside the range are not clamped: one above the maximum lands above t, which is
        // how the walk in DrawGrid gets past the top.
        const double offset = (m_dMax - dValue) / d * (b - t);
        if (std::isfinite(offset))
            y = t + static_cast<int>(offset);
    }
    // A small flow can fall on the middle row through truncation. Moving it one pixel to the side
    // of its sign keeps it apart from a true zero.
    if (m_nMode == MODE_CAPITAL && y == mid)
    {
        if (dValue < 0)
            y = mid + 1;
        else if (dValue > 0)
            y = mid - 1;
    }
    return y;
}

int CStockDotGraph::GetZeroLineY() const
{
    // The middle of the space below the top margin: top 0, bottom 220 and margin 20 give 110 + 10
    // = 120. It marks zero just for the symmetric range that CalcRange makes for flows.
    return m_rcPlot.top + (m_rcPlot.bottom - m_rcPlot.top) / 2 + m_nTopMargin / 2;
}

bool CStockDotGraph::IsInflowY(int y) const
{
    // The side is decided by pixel, not by sign. A y on the zero line itself counts as outflow,
    // but its bar and hover area then have no height.
    return y - m_nTopMargin / 2 < m_rcPlot.top + (m_rcPlot.bottom - m_rcPlot.top) / 2;
}

void CStockDotGraph::GetBarX(int i, int nCount, int& nLeft, int& nRight) const
{
    const int w = GetColumnWidth(nCount);
    const int x0 = m_rcPlot.left + i * w;
    // Narrow columns are filled from edge to edge, since gaps would take too much of them.
    if (w <= 20)
    {
        nLeft = x0;
        nRight = x0 + w;
        return;
    }
    // A column of 40 runs from 10 to 40 - 30 / 4 = 33, so the bar is 23 wide with a gap on both
    // sides.
    nLeft = x0 + w / 4;
    nRight = x0 + w - (w - w / 4) / 4;
}

CString CStockDotGraph::YLabelText(int nMode, double dValue)
{
    if (nMode == MODE_REVENUE)
    {
        // The sign is written apart from the absolute value; -25000 becomes "-2.5亿".
        CString str;
        str.Format("%s%.01f亿", dValue < 0 ? "-" : "", std::fabs(dValue) / 10000);
        return str;
    }
    CString strSign, strNumber;
    FormatAmount(dValue, nMode, strSign, strNumber);
    return strSign + strNumber;
}

CString CStockDotGraph::XLabelText(int nMode, INT32 nDate)
{
    CString str;
    const int nMonth = nDate % 10000 / 100;
    if (nMode == MODE_CAPITAL)
    {
        // There is no field width, so nothing is padded: 20130705 reads "7-5".
        str.Format("%0ld-%0ld", static_cast<long>(nMonth), static_cast<long>(nDate % 100));
        return str;
    }
    const char* pszQuarter = nMonth == 3    ? "一季"
                             : nMonth == 6  ? "二季"
                             : nMonth == 9  ? "三季"
                             : nMonth == 12 ? "四季"
                                            : "";
    // 20130930 gives 2013 % 100 = 13 and month 9, so "13三季". A month that ends no quarter leaves
    // the year alone.
    str.Format("%02d%s", nDate / 10000 % 100, pszQuarter);
    return str;
}

CString CStockDotGraph::TipText(int nMode, double dValue, bool bInflow)
{
    CString str;
    if (nMode == MODE_REVENUE)
        str.Format("主营业务收入: %.1f 万", dValue);
    else if (nMode == MODE_CAPITAL)
        str.Format(bInflow ? "当日资金流入: %.1f 万元" : "当日资金流出: %.1f 万元", dValue);
    else
        str.Format("机构持股占比: %.1f%% ", dValue);
    return str;
}

void CStockDotGraph::BuildTips()
{
    // Existing areas are kept as they are, so after new values, a new range or a moved plot
    // FreeTips or Clear has to run first.
    if (m_arrTips.GetSize() > 0)
        return;
    const int n = GetCount();
    const int z = GetZeroLineY();
    for (int i = 0; i < n; ++i)
    {
        auto* pTip = new CDotGraphTip;
        int nLeft = 0, nRight = 0;
        GetBarX(i, n, nLeft, nRight);
        const double d = GetValue(i);
        const int y = ValueToY(d);
        if (m_nMode == MODE_CAPITAL)
        {
            const bool bInflow = IsInflowY(y);
            pTip->m_rc = bInflow ? CRect(nLeft, y, nRight, z) : CRect(nLeft, z, nRight, y);
            pTip->m_strText = TipText(m_nMode, d, bInflow);
        }
        else
        {
            // The area reaches down to the plot's bottom. For revenue with negative values it
            // differs from the bar, which ends at the zero level.
            pTip->m_rc.SetRect(nLeft, y, nRight, m_rcPlot.bottom);
            pTip->m_strText = TipText(m_nMode, d, true);
        }
        m_arrTips.Add(pTip);
    }
}

void CStockDotGraph::OnMouseMove(UINT /*nFlags*/, CPoint point)
{
    if (m_pOwner == nullptr)
        return;
    for (INT_PTR i = 0; i < m_arrTips.GetSize(); ++i)
    {
        const auto* pTip = static_cast<const CDotGraphTip*>(m_arrTips[i]);
        // PtInRect leaves out the right and bottom edges, so columns that touch do not both claim
        // a point.
        if (pTip->m_rc.PtInRect(point))
        {
            CXSystemTip::GetInstance()->ShowSystemTips(m_pOwner, pTip->m_strText, pTip->m_rc);
            return;
        }
    }
}

void CStockDotGraph::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const int n = GetCount();
    if (n == 0 && m_nMode != MODE_HOLDINGS)
        return;
    // The step is also 0 when the holdings are all zero, so that case shows the text too. In the
    // other modes an empty series draws nothing at all.
    if (m_nMode == MODE_HOLDINGS && (n == 0 || m_dStep == 0))
    {
        DrawNoData(pDC, m_rcPlot, kNoHoldingsText);
        return;
    }
    // The frame fills the plot's background, so it has to come first; the bars then cover the grid
    // lines.
    DrawFrame(pDC, m_rcPlot, TRUE);
    DrawGrid(pDC);
    DrawBars(pDC);
    DrawXLabels(pDC);
    DrawTitle(pDC);
}

void CStockDotGraph::DrawFrame(CDC* pDC, const CRect& rc, BOOL bFill)
{
    using namespace stockdotgraph;
    if (bFill)
        pDC->FillSolidRect(&rc, GetSkinColor("background"));
    // One missing piece is enough to fall back to a plain fill, because the sizes below are read
    // from the pieces.
    for (const CImage* pImage : m_pFrame)
        if (!HasBitmap(pImage))
        {
            CBrush brush(GetSkinColor("background"));
            pDC->FillRect(&rc, &brush);
            return;
        }
    const HDC hDC = pDC->GetSafeHdc();
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    // The corners are copied unscaled, as wide as the side pieces and as high as the top and
    // bottom pieces, and the rest is stretched between them. In a frame 300 wide with sides of 8
    // the middle gets 284.
    const int cL = m_pFrame[ML]->GetWidth(), cR = m_pFrame[MR]->GetWidth();
    const int rT = m_pFrame[TM]->GetHeight(), rB = m_pFrame[BM]->GetHeight();
    m_pFrame[TL]->BitBlt(hDC, L, T, cL, rT, 0, 0, SRCCOPY);
    m_pFrame[TR]->BitBlt(hDC, R - cR, T, cR, rT, 0, 0, SRCCOPY);
    m_pFrame[BL]->BitBlt(hDC, L, B - rB, cL, rB, 0, 0, SRCCOPY);
    m_pFrame[BR]->BitBlt(hDC, R - cR, B - rB, cR, rB, 0, 0, SRCCOPY);
    m_pFrame[TM]->StretchBlt(hDC, CRect(L + cL, T, R - cR, T + rT), SRCCOPY);
    m_pFrame[ML]->StretchBlt(hDC, CRect(L, T + rT, L + cL, B - rB), SRCCOPY);
    m_pFrame[MM]->StretchBlt(hDC, CRect(L + cL, T + rT, R - cR, B - rB), SRCCOPY);
    m_pFrame[MR]->StretchBlt(hDC, CRect(R - cR, T + rT, R, B - rB), SRCCOPY);
    m_pFrame[BM]->StretchBlt(hDC, CRect(L + cL, B - rB, R - cR, B), SRCCOPY);
}

void CStockDotGraph::DrawNoData(CDC* pDC, const CRect& rc, const CString& strText)
{
    DrawFrame(pDC, rc, FALSE);
    CFont* pOldFont = stockdotgraph::SelectSkinFont(pDC, "normaltext");
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("text"));
    // Transparent text lets the frame's middle piece show behind the letters.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcText = rc;
    pDC->DrawText(strText, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
}

bool CStockDotGraph::CanWalkGrid() const
{
    // The 0.0001 limit has to match ValueToY: below it values map to the middle, and a walk up the
    // grid would not reach the top.
    return std::isfinite(m_dStep) && m_dStep > 0 &&
           m_rcPlot.bottom - (m_rcPlot.top + m_nTopMargin) > 0 &&
           std::fabs(m_dMax - m_dMin) > 0.0001 && std::isfinite(m_dMax - m_dMin);
}

void CStockDotGraph::DrawGrid(CDC* pDC)
{
    if (m_dStep == 0 || !CanWalkGrid())
        return;
    const COLORREF clrBorder = GetSkinColor("little_border");
    CPen pen(PS_SOLID, 1, clrBorder);
    CPen dotPen(PS_DOT, 1, clrBorder);
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(m_rcPlot.left, m_rcPlot.top);
    pDC->LineTo(m_rcPlot.left, m_rcPlot.bottom);
    pDC->MoveTo(m_rcPlot.left, m_rcPlot.bottom);
    pDC->LineTo(m_rcPlot.right, m_rcPlot.bottom);

    CFont* pOldFont = stockdotgraph::SelectSkinFont(pDC, "smallint");
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("text"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // The cast cuts toward zero, so a minimum of -50 with a step of 20 starts at k = -2 and v =
    // -40, inside the range. Starting from a multiple of the step puts the lines on round values.
    long long k = static_cast<long long>(m_dMin / m_dStep);
    double v = static_cast<double>(k) * m_dStep;
    // Each step moves at least one pixel up the plot, so the walk ends within its height; the
    // bound only guards against a step lost in the value's rounding.
    const int nMaxSteps = 4 * (m_rcPlot.bottom - m_rcPlot.top) + 8;
    for (int nSteps = 0; nSteps < nMaxSteps; ++nSteps)
    {
        const int y = ValueToY(v);
        // Compares with the plot's top, not with the margin below it, so lines above the maximum
        // may still appear in the margin.
        if (y < m_rcPlot.top)
            break;
        // With steps of about 4 pixels, one in five gets a line and a label: a step of 20 marks 0,
        // 100, 200. Negative k works too, since -5 % 5 is 0.
        if (y <= m_rcPlot.bottom && k % 5 == 0)
        {
            if (v == 0)
            {
                pDC->SelectObject(&dotPen);
                pDC->MoveTo(m_rcPlot.left, y);
                pDC->LineTo(m_rcPlot.right, y);
                // The solid pen goes back in so that dotPen is not left selected.
                pDC->SelectObject(&pen);
            }
            else
                DrawDashLine(m_rcPlot.left, y, m_rcPlot.right, y, 1, 3, pDC);
            const CString strLabel = YLabelText(m_nMode, v);
            const CSize size = pDC->GetTextExtent(strLabel);
            // The label ends 6 pixels left of the axis and stands on its line.
            CRect rcLabel(m_rcPlot.left - 6 - size.cx, y - size.cy, m_rcPlot.left - 6, y);
            pDC->DrawText(strLabel, &rcLabel, DT_RIGHT | DT_SINGLELINE);
        }
        k += 1;
        v += m_dStep;
    }
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    // The old pen has to return before the two local pens are destroyed, as GDI does not delete a
    // pen that is still selected.
    pDC->SelectObject(pOldPen);
}

void CStockDotGraph::DrawBars(CDC* pDC)
{
    using stockdotgraph::AppColor;
    const COLORREF clrEdge = AppColor("color_ex1");
    const COLORREF clrHigh = AppColor("color_ex2");
    const int n = GetCount();
    const int z = GetZeroLineY();
    for (int i = 0; i < n; ++i)
    {
        int nLeft = 0, nRight = 0;
        GetBarX(i, n, nLeft, nRight);
        const double d = GetValue(i);
        const int y = ValueToY(d);
        CRect rc;
        COLORREF clrA = clrHigh, clrB = clrEdge;
        switch (m_nMode)
        {
        case MODE_REVENUE:
        {
            // A negative value lies below the zero level, so the two ends are sorted to keep the
            // rectangle upright.
            const int y0 = ValueToY(0);
            rc.SetRect(nLeft, std::min(y, y0), nRight, std::max(y, y0));
            break;
        }
        case MODE_CAPITAL:
            if (IsInflowY(y))
            {
                rc.SetRect(nLeft, y, nRight, z);
                clrA = AppColor("color_ex4");
                clrB = AppColor("color_ex3");
            }
            else
                rc.SetRect(nLeft, z, nRight, y);
            break;
        default:
            rc.SetRect(nLeft, y, nRight, m_rcPlot.bottom);
            break;
        }
        // Leaves out bars without area, such as a zero flow or columns of width 0 when there are
        // more values than pixels.
        if (rc.right > rc.left && rc.bottom > rc.top)
            FillPeakGradient(clrA, rc, clrB, pDC);
    }
}

void CStockDotGraph::DrawXLabels(CDC* pDC)
{
    CFont* pOldFont = stockdotgraph::SelectSkinFont(pDC, "smallint");
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("text"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // Measured after the font is selected, because the height depends on it.
    const int nHeight = pDC->GetTextExtent("0").cy;
    const int nTop = m_rcPlot.bottom + (m_nMode == MODE_REVENUE ? 8 : 4);
    const int n = GetCount();
    const int w = GetColumnWidth(n);
    for (int i = 0; i < n; ++i)
    {
        // Flow labels go under alternate columns to keep them readable; 12 days get 6 labels.
        if (m_nMode == MODE_CAPITAL && i % 2 != 0)
            continue;
        const int x0 = m_rcPlot.left + i * w;
        CRect rc(x0, nTop, x0 + w, nTop + nHeight);
        pDC->DrawText(XLabelText(m_nMode, GetDate(i)), &rc, DT_CENTER | DT_SINGLELINE);
    }
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
}

void CStockDotGraph::DrawTitle(CDC* pDC)
{
    if (m_strTitle.IsEmpty() || m_rcTitle.IsRectEmpty())
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = stockdotgraph::SelectSkinFont(pDC, "normaltext");
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("title"));
    // DrawText takes a writable rectangle, so it gets a copy and m_rcTitle stays unchanged.
    CRect rc = m_rcTitle;
    pDC->DrawText(m_strTitle, &rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(clrOld);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}
