/*
 * Maps values to pixels and back for chart axes, and draws the labels and grid lines of the
 * vertical axis. CalcGridStep derives the grid step, label step and divisor from the range and the
 * plot height; GetLabelFormat and DrawLabels read them, so it has to run after a change of range
 * or rectangle and before drawing. DrawLabels picks one of two walks, which find their rows with
 * ValueToPixel and pass them to DrawOneLabel. That method draws the text and collects the grid
 * lines, which DrawGridLineList paints at the end.
 */
#include "chart/pane/Axe.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldDraw.h"
#include "core/text/NumberFormat.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace axe
{

// The range GetSafeRange gives when an end is not finite. Its width of 1 keeps divisions by the
// range defined.
constexpr double kIdleMax = 1.5;
constexpr double kIdleMin = 0.5;
// Ranges no wider than this are treated as flat by ValueToPixel, and CalcGridStep refuses a
// percent base that is not above it.
constexpr double kFlatRange = 0.0001;
// Values are raised to this before a logarithm, which has no finite result at zero or below.
constexpr double kLogFloor = 0.0001;
// A double holds about 308 decades above 1 and 324 below; a search past that has nothing to
// find.
constexpr int kMaxDecades = 340;
// Offsets are limited to this many pixels before they become ints.
constexpr double kOffsetLimit = 1.0e9;

COLORREF Color(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* Font(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

int ClampOffset(double dOffset)
{
    // std::clamp lets NaN through and converting NaN to int is undefined, so it is caught first.
    // The limit also leaves room to add the plot's edge to the result without overflow.
    if (std::isnan(dOffset))
        return 0;
    return static_cast<int>(std::clamp(dOffset, -kOffsetLimit, kOffsetLimit));
}

// Height of "a" in "smallint": the cached measure, else measured on the screen.
int SmallDigitHeight()
{
    const int nCached = GetDigitFontSize("smallint").cy;
    if (nCached > 0)
        return nCached;
    // This is the shared screen device context, so the old font must go back in before the
    // release.
    HDC hDC = ::GetDC(nullptr);
    CDC* pDC = CDC::FromHandle(hDC);
    CFont* pOld = nullptr;
    if (CFont* pFont = Font("smallint"))
        pOld = pDC->SelectObject(pFont);
    const int nHeight = pDC->GetTextExtent("a").cy;
    if (pOld)
        pDC->SelectObject(pOld);
    ::ReleaseDC(nullptr, hDC);
    return std::max(1, nHeight);
}

// A value stepped in the even walk, rounded to the price's decimals.
double RoundStep(double dValue, bool bThree)
{
    // The 0.2 makes up for binary error without rounding up real fractions. At two decimals,
    // 1022.9999 becomes 1023.1999 and is cut to 1023, giving 10.23, while 1023.7 is still cut to
    // 1023.
    const double dScale = bThree ? 1000.0 : 100.0;
    return std::trunc(dValue * dScale + 0.2) / dScale;
}

// A price as the fixed-point number the price routines take. The value was rounded to the
// price's decimals just before, so it is taken to the nearest unit: truncating would turn
// 10.23 (10229.9999... x 1000) into 10.229.
INT64 FixedPoint(double dValue, int nMultiplier)
{
    // The limits lie inside the INT64 range, so the conversion stays defined for huge values.
    // 10.23 with multiplier 1000 gives 10230.
    const double d = std::clamp(dValue * nMultiplier, -9.0e18, 9.0e18);
    return static_cast<INT64>(std::llround(d));
}

// Differences of up to 0.001 either way count as no change, so rounding noise does not colour a
// label.
COLORREF ChangeColor(double dDiff)
{
    if (dDiff > 0.001)
        return Color("rise");
    if (dDiff < -0.001)
        return Color("fall");
    return Color("equal");
}

} // namespace axe

void DrawGridLineList(const CGridLineList& list, CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const CRect& rc = list.rcGrid;
    // The dots of a row (1 pixel drawn, 3 left out, from the start) come from one line of a
    // styled pen: the same pixels as a dash line of 1-pixel dashes, in one call instead of one
    // a dot.
    const DWORD dots[2] = {1, 3};
    const int nOldBk = pDC->SetBkMode(TRANSPARENT); // the gaps stay as they are
    for (const CGridLineList::Entry& e : list.entries)
    {
        const bool bDotted = e.nStyle == GRIDLINE_DOTTED || e.nStyle == GRIDLINE_DOTTED2;
        const LOGBRUSH lb{BS_SOLID, e.clr, 0};
        // Flat end caps keep a dot at 1 pixel; other caps would extend it into the gap.
        const HPEN hPen =
            bDotted ? ::ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &lb, 2, dots)
                    : ::CreatePen(PS_SOLID, 1, e.clr);
        // The old pen is selected again before the delete, because GDI does not delete a pen that
        // is still in use by a device context.
        const HGDIOBJ hOld = ::SelectObject(pDC->GetSafeHdc(), hPen);
        const int x1 = list.bHorizontal ? rc.left : e.nPos;
        const int y1 = list.bHorizontal ? e.nPos : rc.top;
        const int x2 = list.bHorizontal ? rc.right : e.nPos;
        const int y2 = list.bHorizontal ? e.nPos : rc.bottom;
        pDC->MoveTo(x1, y1);
        pDC->LineTo(x2, y2);
        ::SelectObject(pDC->GetSafeHdc(), hOld);
        ::DeleteObject(hPen);
    }
    pDC->SetBkMode(nOldBk);
}

// Draws a fixed-point number as two texts, so the integer part with its point and the fraction can
// have different fonts. Returns the width of both together. The magnitude is drawn, without a
// sign.
int DrawAxisValueLabel(CDC* pDC, COLORREF clr, CFont* pFont, CFont* pFractionFont, INT64 nValue,
                       int nPriceKind, BOOL bLeft, const RECT& rcIn)
{
    if (pDC == nullptr)
        return 0;
    CRect rc(rcIn);
    rc.left += 2;
    rc.right -= 2;
    pDC->SetTextColor(clr);
    CString strFraction, strInteger;
    SplitFixedPoint(nValue < 0 ? -nValue : nValue, nPriceKind, strFraction, strInteger);
    strInteger += ".";
    CFont* pOld = pDC->GetCurrentFont();
    const UINT nFormat = DT_SINGLELINE | DT_VCENTER;
    int nWidth = 0;
    if (bLeft)
    {
        if (pFont)
            pDC->SelectObject(pFont);
        // Text is measured with the font now selected, so each font has to be selected before its
        // own measure. This width fixes where the fraction starts.
        const int w1 = pDC->GetTextExtent(strInteger).cx;
        CRect rcInt(rc);
        pDC->DrawText(strInteger, &rcInt, nFormat | DT_LEFT);
        if (pFractionFont)
            pDC->SelectObject(pFractionFont);
        const int w2 = pDC->GetTextExtent(strFraction).cx;
        CRect rcFrac(rc.left + w1, rc.top, rc.right, rc.bottom);
        pDC->DrawText(strFraction, &rcFrac, nFormat | DT_LEFT);
        nWidth = w1 + w2;
    }
    else
    {
        // Aligned right, the order turns round: the fraction is placed at the right edge first,
        // and its width tells where the integer part must end.
        if (pFractionFont)
            pDC->SelectObject(pFractionFont);
        const int w2 = pDC->GetTextExtent(strFraction).cx;
        CRect rcFrac(rc);
        pDC->DrawText(strFraction, &rcFrac, nFormat | DT_RIGHT);
        if (pFont)
            pDC->SelectObject(pFont);
        const int w1 = pDC->GetTextExtent(strInteger).cx;
        CRect rcInt(rc.left, rc.top, rc.right - w2, rc.bottom);
        pDC->DrawText(strInteger, &rcInt, nFormat | DT_RIGHT);
        nWidth = w1 + w2;
    }
    // Only the font is put back; the text colour stays as set here.
    if (pOld)
        pDC->SelectObject(pOld);
    return nWidth;
}

// ---------------------------------------------------------------------------------------------
// CAxe

void CAxe::DrawLabels(CDC*) {}

void CAxe::SetRect(const CRect& rc)
{
    m_rcPlot = rc;
}

void CAxe::GetSafeRange(double& dMax, double& dMin) const
{
    dMax = m_dMax;
    dMin = m_dMin;
    // One bad end replaces both, so an infinite maximum with a minimum of 10 gives 1.5 and 0.5.
    // Equal ends pass unchanged, and callers have to cope with a range of zero.
    if (!std::isfinite(dMax) || !std::isfinite(dMin))
    {
        dMax = axe::kIdleMax;
        dMin = axe::kIdleMin;
    }
}

// Takes as grid step the first of 1, 2 or 5 times a power of ten that is worth more than about 4
// pixels. The label step is then a multiple of it, about two digit heights or more. An early
// return leaves the steps not yet computed at their former values.
void CAxe::CalcGridStep()
{
    const int H = m_rcPlot.bottom - m_rcPlot.top;
    if (H < 1)
        return;
    // A range from a rescaled series or a plan price may not be finite; the search below would
    // never end on it.
    GetSafeRange(m_dMax, m_dMin);

    // S ends up as the three finest steps allowed. With 2 decimals they are 0.01, 0.02 and 0.05; a
    // negative count of decimals starts at 0.0001.
    double S[3] = {1, 2, 5};
    if (m_nDecimals < 0)
    {
        S[0] = 0.0001;
        S[1] = 0.0002;
        S[2] = 0.0005;
    }
    else
        for (int i = 0; i < m_nDecimals && i < axe::kMaxDecades; ++i)
            for (double& s : S)
                s /= 10;

    double R = 0;
    if (m_nType == AXE_PERCENT || m_nType == AXE_PERCENT_REF)
    {
        const bool bRef = m_nType == AXE_PERCENT_REF;
        const double dBase = bRef ? m_dRefValue : m_dPercentBase;
        // Written as a negated comparison so that NaN is refused too.
        if (!(dBase > axe::kFlatRange) || !std::isfinite(dBase))
            return;
        // One percent type shows the share of the base, the other the change from the reference.
        // For 10.5 against 10 they give 105 and 5.
        const double dShift = bRef ? 100.0 : 0.0;
        m_dPercentMax = m_dMax / dBase * 100 - dShift;
        m_dPercentMin = m_dMin / dBase * 100 - dShift;
        R = std::fabs(m_dPercentMax - m_dPercentMin);
        // A range under two of the finest steps grows by one step at both ends. The new percents
        // are turned back into m_dMax and m_dMin, so that the two scales keep describing the same
        // rows.
        if (R < 2 * S[0])
        {
            m_dPercentMax += S[0];
            m_dPercentMin -= S[0];
            m_dMax = (m_dPercentMax + dShift) / 100 * dBase;
            m_dMin = (m_dPercentMin + dShift) / 100 * dBase;
            R = 2 * S[0];
        }
    }
    else
    {
        if (m_nType == AXE_LOG)
        {
            m_dMin = std::max(m_dMin, axe::kLogFloor);
            m_dMax = std::max(m_dMax, axe::kLogFloor);
        }
        R = std::fabs(m_dMax - m_dMin);
        // A whole-number axis grows only upward, so 0 to 0 becomes 0 to 1 and the zero line stays
        // at the bottom. With 2 decimals a flat 10.00 becomes 9.99 to 10.01.
        if (m_nDecimals == 0 && R < S[0])
        {
            m_dMax += S[0];
            R = S[0];
        }
        else if (m_nDecimals != 0 && R < 2 * S[0])
        {
            m_dMax += S[0];
            m_dMin -= S[0];
            R = 2 * S[0];
        }
    }
    // Two finite ends can still overflow to infinity when subtracted.
    if (!std::isfinite(R))
        return;

    // Allows one grid step per 4 pixels. With H = 400, a range of 8 and 2 decimals, dWanted is
    // 0.08; 0.01, 0.02 and 0.05 are too small, and the next decade gives 0.1.
    const int n = std::max(1, H / 4);
    const double dWanted = R / n;
    double dDecade = 1;
    double dStep = 0;
    int nDecade = 0;
    for (; nDecade < axe::kMaxDecades && dStep == 0; ++nDecade, dDecade *= 10)
        for (double s : S)
            if (s * dDecade > dWanted)
            {
                dStep = s * dDecade;
                break;
            }
    if (dStep == 0 || !std::isfinite(dStep))
        return;
    // The loop's increment ran once more after the hit. Going back one decade lets the label
    // search start in the decade of the grid step.
    --nDecade;
    dDecade /= 10;
    m_dGridStep = dStep;
    if (static_cast<long long>(R / dStep + 0.5) == 0)
        return;

    const int G = axe::SmallDigitHeight();
    // Counts the grid steps that fit into two digit heights. In the example above with G = 10: 80
    // steps * 20 / 400 = 4, so a label needs at least 0.4, and the search below settles on 0.5
    // with m = 5.
    int m = static_cast<int>(R / dStep * 2 * G / H + 0.5);
    m = std::max(1, m);
    double dLabel = dStep * m;
    for (int k = nDecade; k < axe::kMaxDecades; ++k, dDecade *= 10)
    {
        bool bFound = false;
        for (double s : S)
        {
            const double v = s * dDecade;
            // Labels must fall on grid steps, so the candidate has to be a whole multiple. With a
            // step of 0.2, 0.5 would be 2.5 steps and is passed over for 1.0, which is 5.
            const double q = v / dStep;
            if (v >= dLabel && std::fabs(q - std::round(q)) < 0.001)
            {
                dLabel = v;
                m = static_cast<int>(std::lround(q));
                bFound = true;
                break;
            }
        }
        if (bFound)
            break;
    }
    m_dLabelStep = dLabel;
    m_nGridPerLabel = std::max(1, m);

    // Large labels are divided by a power of ten until their step is below 10000: a step of 200000
    // gives 100, and labels then advance by 2000. The limit of 1000000000 still fits an unsigned
    // int.
    m_nDivisor = 1;
    if (m_dLabelStep >= 10000)
    {
        unsigned int nDivisor = 10;
        while (nDivisor < 1000000000u && m_dLabelStep / nDivisor >= 10000)
            nDivisor *= 10;
        m_nDivisor = nDivisor;
    }
}

CString CAxe::GetLabelFormat() const
{
    CString strFormat;
    if (m_nDecimals < 0 || m_nType == AXE_PERCENT || m_nType == AXE_PERCENT_REF)
    {
        // The decimals follow the label step, so neighbouring labels stay different: a step of 0.5
        // gets one decimal, a step of 25 none.
        if (m_dLabelStep <= 0.001)
            strFormat = "%.4f";
        else if (m_dLabelStep <= 0.01)
            strFormat = "%.3f";
        else if (m_dLabelStep <= 0.1)
            strFormat = "%.2f";
        else if (m_dLabelStep <= 1)
            strFormat = "%.1f";
        else
            strFormat = "%.0f";
    }
    else
        strFormat.Format("%%.%df", m_nDecimals);
    // Both characters are appended; the later Format call prints them as one percent sign.
    if (m_nType == AXE_PERCENT || m_nType == AXE_PERCENT_REF)
        strFormat += "%%";
    return strFormat;
}

// ---------------------------------------------------------------------------------------------
// CAxeX

int CAxeX::ValueToPixel(double dValue, BOOL)
{
    const int W = m_rcPlot.right - m_rcPlot.left;
    if (W <= 0)
        return m_rcPlot.left;
    double dMax, dMin;
    GetSafeRange(dMax, dMin);
    // A range of zero makes this infinite or NaN, which ClampOffset turns into a usable int.
    // Values outside the range give positions outside the plot; the BOOL argument has no effect
    // here.
    const double dOffset = (dValue - dMin) / (dMax - dMin) * W;
    return m_rcPlot.left + axe::ClampOffset(dOffset);
}

double CAxeX::PixelToValue(int nPos)
{
    const int W = m_rcPlot.right - m_rcPlot.left;
    double dMax, dMin;
    GetSafeRange(dMax, dMin);
    if (W <= 0)
        return dMin;
    // The inverse of ValueToPixel. Positions beside the plot give values beyond the range.
    return dMin + (dMax - dMin) * (nPos - m_rcPlot.left) / W;
}

// ---------------------------------------------------------------------------------------------
// CAxeY

CAxeY::CAxeY()
{
    // The same range as the idle one above, so an axis used before its first range still has a
    // width to divide by.
    m_dMax = 1.5;
    m_dMin = 0.5;
    m_dPercentBase = 1.0;
    m_dGridStep = 1.0;
    m_dPercentMax = 100.0;
    m_dPercentMin = 0;
}

CAxeY::CAxeY(BOOL bMainPane, BOOL bMinuteChart) : CAxeY()
{
    m_bMainPane = bMainPane ? 1 : 0;
    m_bMinuteChart = bMinuteChart ? 1 : 0;
}

// Cuts the label columns off the plot. A change of either label width takes effect only with the
// next call, while m_rcPane keeps the full area for placing the columns.
void CAxeY::SetRect(const CRect& rc)
{
    m_rcPane = rc;
    m_rcPlot = rc;
    m_rcPlot.left += m_nLeftLabelWidth;
    m_rcPlot.right -= m_nRightLabelWidth;
    m_gridLines.rcGrid = m_rcPlot;
}

int CAxeY::ValueToPixel(double dValue, BOOL bClamp)
{
    const int nTop = m_rcPlot.top;
    const int nBottom = m_rcPlot.bottom;
    const int H = nBottom - nTop;
    double dMax, dMin;
    GetSafeRange(dMax, dMin);
    // A flat range has no slope, so its values are drawn at mid-height.
    if (H <= 0 || std::fabs(dMax - dMin) <= axe::kFlatRange)
        return (nTop + nBottom) / 2;
    double dOffset = 0;
    if (m_nType == AXE_LOG)
    {
        const double lv = std::log(std::max(dValue, axe::kLogFloor));
        const double lmax = std::log(std::max(dMax, axe::kLogFloor));
        const double lmin = std::log(std::max(dMin, axe::kLogFloor));
        // Equal ratios take equal heights: with a range of 1 to 100 and H = 300, the value 10 lies
        // at offset 150.
        dOffset = m_bReversed ? (lv - lmin) / (lmax - lmin) * H : (lmax - lv) / (lmax - lmin) * H;
    }
    else if (m_bReversed)
        dOffset = (dValue - dMin) / (dMax - dMin) * H;
    else
        dOffset = (dMax - dValue) / (dMax - dMin) * H + 0.05;
    // ClampOffset truncates, and the 0.05 added on the upright linear axis keeps 99.99 from
    // falling to row 99 instead of 100.
    int nRow = nTop + axe::ClampOffset(dOffset);
    // The last row inside the plot is nBottom - 1. The label walks ask for unclamped rows, since a
    // row outside the plot is what ends them.
    if (bClamp)
        nRow = std::clamp(nRow, nTop, std::max(nTop, nBottom - 1));
    return nRow;
}

double CAxeY::PixelToValue(int nPos)
{
    const int H = m_rcPlot.bottom - m_rcPlot.top;
    double dMax, dMin;
    GetSafeRange(dMax, dMin);
    if (H <= 0)
        return (dMax + dMin) / 2;
    const double d = nPos - m_rcPlot.top;
    if (m_nType == AXE_LOG)
    {
        const double lmax = std::log(std::max(dMax, axe::kLogFloor));
        const double lmin = std::log(std::max(dMin, axe::kLogFloor));
        // Undoes the logarithmic mapping, so equal pixel distances multiply the value by equal
        // factors.
        return m_bReversed ? std::exp(lmin + d * (lmax - lmin) / H)
                           : std::exp(lmax - d * (lmax - lmin) / H);
    }
    return m_bReversed ? dMin + d * (dMax - dMin) / H : dMax - d * (dMax - dMin) / H;
}

// Worked out once by DrawLabels and shared by the walks and DrawOneLabel during one drawing.
struct CAxeY::LabelContext
{
    CString strFormat;
    // Stays -1 when there is no positive reference value.
    int nRefRow = -1;
    int nPriceKind = 0;
    int nMultiplier = 1000;
    bool bThree = false;
    CRect rcLabel; // the label column, its bottom the end of the label area
    bool bRefBox = false;
    CRect rcRef; // the reference label's box
    double dEvenStep = 0;
};

enum
{
    AXEWALK_NONE = 0,
    AXEWALK_UP = 1,
    AXEWALK_DOWN = 2
};

// Draws one label and notes its grid line. dValue is what the price routines draw and colour,
// dShown the number for the formatted text. A label that finds no room is dropped together with
// its grid line.
void CAxeY::DrawOneLabel(CDC* pDC, LabelContext& ctx, double dValue, double dShown, int nRow,
                         int nWalk)
{
    // Keeps a tiny negative remainder from being printed as "-0.00".
    if (std::fabs(dShown) < 0.0001)
        dShown = 0;
    CString strText;
    strText.Format(ctx.strFormat, dShown / m_nDivisor);
    const int h = pDC->GetTextExtent(strText).cy;
    // Centred on the row: row 100 with height 13 gives 94 to 107. The two tests below push the box
    // back into the plot when it sticks out.
    CRect rcBox(ctx.rcLabel.left, nRow - h / 2, ctx.rcLabel.right, nRow - h / 2 + h);
    if (rcBox.top < m_rcPlot.top + 1)
    {
        rcBox.top = m_rcPlot.top + 1;
        rcBox.bottom = rcBox.top + h;
    }
    if (rcBox.bottom > m_rcPlot.bottom)
    {
        rcBox.bottom = m_rcPlot.bottom;
        rcBox.top = rcBox.bottom - h;
    }
    // DrawLabels raises this bottom when it draws the unit box, so labels do not run into it.
    if (rcBox.bottom > ctx.rcLabel.bottom)
        return;
    if (ctx.bRefBox && rcBox.top < ctx.rcRef.bottom && rcBox.bottom > ctx.rcRef.top)
        return;
    // After the shifts above, this is only true when the plot is no higher than the text.
    if (nWalk == AXEWALK_UP && rcBox.top <= m_rcPlot.top)
        return;

    // Text starts at the left of a right-hand column and ends at the right of a left-hand one, so
    // on both sides it stays next to the plot.
    const UINT nFormat = DT_SINGLELINE | DT_VCENTER | (m_bLabelsRight ? DT_LEFT : DT_RIGHT);
    if (m_nType == AXE_LINEAR && m_bMainPane)
    {
        const COLORREF clr = axe::ChangeColor(dValue - m_dRefValue);
        CFont* pSmall = axe::Font("smallint");
        if (m_dLabelStep < 1)
            DrawAxisValueLabel(pDC, clr, pSmall, pSmall, axe::FixedPoint(dValue, ctx.nMultiplier),
                               ctx.nPriceKind, m_bLabelsRight ? TRUE : FALSE, rcBox);
        else
        {
            // Lifts the lowest label of the downward walk one pixel clear of the plot's bottom.
            if (nWalk == AXEWALK_DOWN && rcBox.bottom >= m_rcPlot.bottom)
                rcBox.OffsetRect(0, m_rcPlot.bottom - 1 - rcBox.bottom);
            DrawPriceText(pDC, axe::FixedPoint(dValue, ctx.nMultiplier), pSmall, ctx.nPriceKind,
                          FALSE, rcBox, clr);
        }
    }
    else
    {
        pDC->SetTextColor(m_nType == AXE_PERCENT_REF ? axe::ChangeColor(dShown)
                                                     : axe::Color("color_ex12"));
        pDC->DrawText(strText, &rcBox, nFormat);
    }
    // Plot edges get no dotted line, and neither does the reference row, where DrawLabels may draw
    // a solid one.
    if (nRow != ctx.nRefRow && nRow != m_rcPlot.top && nRow != m_rcPlot.bottom)
        m_gridLines.entries.push_back({nRow, axe::Color("line"), GRIDLINE_DOTTED});
}

// Labels rows at even distances, counted from the reference value so that one label falls exactly
// on it. The step is rounded to the price's decimals, which makes the labels real prices.
void CAxeY::WalkEven(CDC* pDC, LabelContext& ctx)
{
    const int H = m_rcPlot.bottom - m_rcPlot.top;
    double dMax, dMin;
    GetSafeRange(dMax, dMin);
    int d = 1;
    if (H > 15)
        for (int i = 1; i <= 99; ++i)
        {
            // Takes the smallest division count whose rows are 15 to 36 pixels apart. For H = 400,
            // 399 / 10 is 39 and too wide, 399 / 11 is 36, so d = 11.
            const int q = (H - 1) / i;
            if (q >= 15 && q <= 36)
            {
                d = i;
                break;
            }
        }
    double dStep = (dMax - dMin) / d;
    const double dThreshold = ctx.bThree ? 0.001 : 0.01;
    // A step below one price unit would repeat labels. A span of 0.055 with d = 11 gives 0.005, so
    // d drops to 5 and the step becomes 0.011, rounded below to 0.01.
    if (dMin < dMax)
        while (dStep < dThreshold && d > 1)
        {
            --d;
            dStep = (dMax - dMin) / d;
        }
    if (ctx.bThree && dStep > 0.0005)
        dStep = std::trunc(dStep * 1000 + 0.5) / 1000;
    else if (!ctx.bThree && dStep > 0.005)
        dStep = std::trunc(dStep * 100 + 0.5) / 100;
    ctx.dEvenStep = dStep;
    // A zero, negative or NaN step could not carry the walk forward.
    if (!(dStep > 0) || !std::isfinite(dStep))
        return;

    // Prevents a division by a reference near zero.
    const double dRefBase = m_dRefValue < 0.0001 ? 1.0 : m_dRefValue;
    auto shown = [&](double v)
    { return m_nType == AXE_PERCENT_REF ? (v - m_dRefValue) / dRefBase * 100 : v; };
    // Rows move up (down when reversed) as values grow.
    auto further = [&](int nNext, int nRow) { return m_bReversed ? nNext > nRow : nNext < nRow; };
    auto nearer = [&](int nNext, int nRow) { return m_bReversed ? nNext < nRow : nNext > nRow; };

    bool bBothWays = true;
    double dAnchor = m_dRefValue;
    // When the reference lies outside a linear range, the walk starts at the minimum and goes one
    // way only. Percent axes keep the reference as their start.
    if (m_nType == AXE_LINEAR && !(dMin <= m_dRefValue && m_dRefValue <= dMax))
    {
        dAnchor = dMin;
        bBothWays = false;
    }

    // Upward walk.
    int nRow = ValueToPixel(dAnchor, FALSE);
    const int nScreen = ::GetSystemMetrics(SM_CYSCREEN);
    if (!(nRow < m_rcPlot.top || nRow > nScreen))
    {
        double dValue = dAnchor;
        for (int nGuard = 0; nGuard < 100000; ++nGuard)
        {
            // On an upright axis, rows still below the plot are passed without a label until the
            // walk enters it.
            const bool bInside = m_bReversed ? nRow >= m_rcPlot.top : nRow <= m_rcPlot.bottom;
            if (bInside)
                DrawOneLabel(pDC, ctx, dValue, shown(dValue), nRow, AXEWALK_UP);
            dValue = axe::RoundStep(dValue + dStep, ctx.bThree);
            int nNext = ValueToPixel(dValue, FALSE);
            // A step too small to move the row would stay in place. One more step is tried, and if
            // the row still does not advance the walk ends.
            if (!further(nNext, nRow))
            {
                nNext = ValueToPixel(dValue + dStep, FALSE);
                if (!further(nNext, nRow))
                    break;
            }
            nRow = nNext;
            if (m_bReversed ? nRow > m_rcPlot.bottom : nRow < m_rcPlot.top)
                break;
        }
    }

    if (!bBothWays)
        return;
    // Downward walk from one step below the reference.
    double dValue = axe::RoundStep(m_dRefValue - dStep, ctx.bThree);
    nRow = ValueToPixel(dValue, FALSE);
    double dShown = m_nType == AXE_LINEAR ? PixelToValue(nRow) : shown(dValue);
    for (int nGuard = 0; nGuard < 100000; ++nGuard)
    {
        const bool bInside = m_bReversed ? nRow >= m_rcPlot.top : nRow <= m_rcPlot.bottom;
        // Values fall here, so the first row beyond the plot ends the walk.
        if (!bInside || nRow <= 0)
            break;
        DrawOneLabel(pDC, ctx, m_nType == AXE_LINEAR ? dShown : dValue, dShown, nRow, AXEWALK_DOWN);
        dValue = axe::RoundStep(dValue - dStep, ctx.bThree);
        int nNext = ValueToPixel(dValue, FALSE);
        if (!nearer(nNext, nRow))
        {
            nNext = ValueToPixel(dValue - dStep, FALSE);
            if (!nearer(nNext, nRow))
                break;
        }
        nRow = nNext;
        dShown = shown(dValue);
    }
}

// Walks the multiples of m_dGridStep and labels one in m_nGridPerLabel. On percent axes the walk
// counts in percent and converts to a value only to find the row.
void CAxeY::Walk125(CDC* pDC, LabelContext& ctx)
{
    const double dStep = m_dGridStep;
    if (!(dStep > 0) || !std::isfinite(dStep))
        return;
    const bool bPercent = m_nType == AXE_PERCENT || m_nType == AXE_PERCENT_REF;
    double dMax, dMin;
    GetSafeRange(dMax, dMin);
    const double dLow = bPercent ? m_dPercentMin : dMin;
    const double dHigh = bPercent ? m_dPercentMax : dMax;
    // Reverses the percent formulas of CalcGridStep: 5 percent on a reference of 10 gives 10.5.
    auto toValue = [&](double v)
    {
        if (m_nType == AXE_PERCENT)
            return v / 100 * m_dPercentBase;
        if (m_nType == AXE_PERCENT_REF)
            return v / 100 * m_dRefValue + m_dRefValue;
        return v;
    };
    const double dFirst = std::clamp(dLow / dStep, -9.0e18, 9.0e18);
    // Truncation starts at or just below a positive low end: 10.03 with step 0.1 gives k = 100.
    // For a negative one it starts inside, -0.25 giving -2.
    int64_t k = std::isfinite(dFirst) ? static_cast<int64_t>(dFirst) : 0;
    double dValue = static_cast<double>(k) * dStep;
    int nRow = ValueToPixel(toValue(dValue), FALSE);
    const int nPer = std::max(1, m_nGridPerLabel);
    for (int i = 0; i < 1001; ++i)
    {
        if (m_bReversed ? nRow > m_rcPlot.bottom : nRow < m_rcPlot.top)
            break;
        // k counts multiples from zero, not from the low end, so labels stay on round values when
        // the range moves. With 5 grid steps per label and step 0.1, 10.0 and 10.5 are labelled.
        if (nRow >= m_rcPlot.top && nRow <= m_rcPlot.bottom && k % nPer == 0)
            DrawOneLabel(pDC, ctx, dValue, dValue, nRow, AXEWALK_NONE);
        dValue += dLow > dHigh ? -dStep : dStep;
        ++k;
        nRow = ValueToPixel(toValue(dValue), FALSE);
    }
}

void CAxeY::DrawLabels(CDC* pDC)
{
    if (pDC == nullptr || m_pChart == nullptr)
        return;
    const DWORD dwGoodsID = m_pChart->m_dwGoodsID;
    if (GetGoodsTable() == nullptr || GetGoodsTable()->GetGoods(dwGoodsID, FALSE) == nullptr)
        return;

    // The list is refilled at every drawing; without the clear, lines of earlier ranges would
    // remain.
    m_gridLines.entries.clear();
    m_gridLines.bHorizontal = true;
    m_gridLines.rcGrid = m_rcPlot;
    CPen pen(PS_SOLID, 1, axe::Color("line"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CFont* pOldFont = pDC->GetCurrentFont();
    if (CFont* pFont = axe::Font("smallint"))
        pDC->SelectObject(pFont);
    pDC->SetTextColor(axe::Color("chart_close"));
    const int nOldBk = pDC->SetBkMode(TRANSPARENT);

    LabelContext ctx;
    ctx.strFormat = GetLabelFormat();
    ctx.nRefRow = m_dRefValue > 0 ? ValueToPixel(m_dRefValue, FALSE) : -1;
    const bool bFutures = GetGoodsMarket(dwGoodsID) == MARKET_IF;
    ctx.bThree = !bFutures && IsThreeDecimalPrice(dwGoodsID);
    // Futures are settled first and use multiplier 10, so 3456.2 becomes 34562; other goods use
    // 1000, so 10.23 becomes 10230. Kind and multiplier must be changed together.
    ctx.nPriceKind = bFutures ? 2 : (ctx.bThree ? 1 : 0);
    ctx.nMultiplier = bFutures ? 10 : 1000;

    ctx.rcLabel = m_rcPane;
    if (m_bLabelsRight)
        ctx.rcLabel.left = m_rcPane.right - m_nRightLabelWidth + 6;
    else
        ctx.rcLabel.right = m_rcPane.left + m_nLeftLabelWidth - 6;

    // Unit box at the bottom of the label column.
    if (m_bUnitBox && m_nDivisor >= 2)
    {
        CString strUnit;
        // The divisor is a power of ten, so these divisions leave no remainder: 100 prints "x100",
        // 100000 prints "x10万" and 100000000 prints "x1亿".
        if (m_nDivisor < 10000)
            strUnit.Format("x%d", m_nDivisor);
        else if (m_nDivisor < 100000000)
            strUnit.Format("x%d万", m_nDivisor / 10000);
        else
            strUnit.Format("x%d亿", m_nDivisor / 100000000);
        const CSize sz = pDC->GetTextExtent(strUnit);
        CRect rcBox(ctx.rcLabel.left, ctx.rcLabel.bottom - 1 - sz.cy, ctx.rcLabel.right,
                    ctx.rcLabel.bottom - 1);
        pDC->DrawText(strUnit, &rcBox,
                      DT_SINGLELINE | DT_VCENTER | (m_bLabelsRight ? DT_LEFT : DT_RIGHT));
        if (m_bLabelsRight)
        {
            rcBox.left = ctx.rcLabel.left - 2;
            rcBox.right = ctx.rcLabel.left + sz.cx + 1;
        }
        else
        {
            rcBox.left = ctx.rcLabel.right - sz.cx - 2;
            rcBox.right = ctx.rcLabel.right + 1;
        }
        CBrush brush(axe::Color("little_border"));
        pDC->FrameRect(&rcBox, &brush);
        // Ends the label column above the unit box, and DrawOneLabel drops what would reach below
        // that.
        ctx.rcLabel.bottom = rcBox.top;
    }

    // The reference label of a minute chart's percent axis.
    if (m_bMainPane && m_bMinuteChart && m_nType == AXE_PERCENT_REF &&
        m_dRefValue * ctx.nMultiplier < 1000)
    {
        CString strRef;
        strRef.Format(ctx.strFormat, m_dRefValue / m_nDivisor);
        const int h = pDC->GetTextExtent(strRef).cy;
        ctx.rcRef = CRect(ctx.rcLabel.left, ctx.nRefRow - h / 2, ctx.rcLabel.right,
                          ctx.nRefRow - h / 2 + h);
        // From here on DrawOneLabel leaves out labels that would overlap this box, so it has to be
        // set before the walks.
        ctx.bRefBox = true;
        if (m_dRefValue > 0)
        {
            CFont* pNormal = axe::Font("normalint");
            DrawAxisValueLabel(pDC, axe::Color("chart_equal"), pNormal, pNormal,
                               static_cast<INT64>(m_dRefValue * ctx.nMultiplier + 0.5),
                               ctx.nPriceKind, m_bLabelsRight ? FALSE : TRUE, ctx.rcRef);
        }
    }

    // Main-pane prices and changes from the reference get even rows around the reference; the
    // other axes use the round steps of CalcGridStep.
    if ((m_nType == AXE_LINEAR || m_nType == AXE_PERCENT_REF) && m_bMainPane)
        WalkEven(pDC, ctx);
    else
        Walk125(pDC, ctx);

    if ((m_bMainPane || m_bMinuteChart) && ctx.nRefRow >= m_rcPlot.top &&
        ctx.nRefRow <= m_rcPlot.bottom)
    {
        pDC->MoveTo(m_rcPlot.left, ctx.nRefRow);
        pDC->LineTo(m_rcPlot.right, ctx.nRefRow);
    }

    pDC->SetBkMode(nOldBk);
    // The pen is a local object and must leave the device context before it is destroyed.
    pDC->SelectObject(pOldPen);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    // Comes last because the walks above fill the list. It selects its own pens, so the restored
    // state is not disturbed.
    DrawGridLineList(m_gridLines, pDC);
}
