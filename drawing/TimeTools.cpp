/*
 * Draws lines at distances counted in bars. Apart from the symmetric lines, which mirror in
 * pixels, a line tool turns its anchors' x into bar numbers with XToBar, adds its offsets and goes
 * back through BarToX. Offsets in rising order go through a CTimeLineWalk, which decides where the
 * drawing ends; the free Fibonacci lines test their bars themselves. The period and Fibonacci line
 * tools hit-test the x values stored by the last drawing, so hits follow what was drawn.
 */
#include "drawing/TimeTools.h"

#include "platform/win/mfc/AfxWin.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{

// A walk of lines to the right across the plot, bar by bar. It ends at the plot's right edge,
// at the first bar beyond the loaded ones, when x goes back, when x stays put on a chart whose
// bars have no width, and after as many advancing steps as the plot is wide, so no input keeps
// it going.
class CTimeLineWalk
{
public:
    // The bar width is read once, so a walk serves one drawing. A plot 300 px wide allows 301
    // advancing steps.
    CTimeLineWalk(IDrawToolsPanel* pPanel, const RECT& rcPlot)
        : m_pPanel(pPanel), m_rcPlot(rcPlot), m_bFlat(pPanel->GetBarWidth() <= 0.0),
          m_nBound(std::max<int>(rcPlot.right - rcPlot.left, 0) + 1)
    {
    }

    // The x of the next line at nBar; false ends the walk.
    bool Next(long long nBar, int& x)
    {
        // nBar comes in 64 bits so that a growing sum does not wrap. The range test must precede
        // the casts, or a huge value could be cut down to the number of a loaded bar.
        if (nBar < INT_MIN || nBar > INT_MAX ||
            !m_pPanel->IsBarRangeValid(static_cast<int>(nBar), static_cast<int>(nBar)))
            return false;
        x = m_pPanel->BarToX(static_cast<int>(nBar));
        // The left side has no such test: a bar left of the plot is returned too, so a walk that
        // starts off-screen can come into view.
        if (x >= m_rcPlot.right)
            return false;
        if (m_bStarted)
        {
            // Narrow bars may share a pixel, so with a bar width an unchanged x passes and is not
            // counted. Callers must keep advancing the bar, as a repeated one would go on being
            // accepted.
            if (x < m_nLastX || (x == m_nLastX && m_bFlat))
                return false;
            if (x > m_nLastX && ++m_nSteps > m_nBound)
                return false;
        }
        m_bStarted = true;
        m_nLastX = x;
        return true;
    }

private:
    IDrawToolsPanel* m_pPanel;
    RECT m_rcPlot;
    bool m_bFlat;
    int m_nBound;
    int m_nSteps = 0;
    bool m_bStarted = false;
    int m_nLastX = 0;
};

bool TimeToolBarLoaded(IDrawToolsPanel* pPanel, long long nBar)
{
    return nBar >= INT_MIN && nBar <= INT_MAX &&
           pPanel->IsBarRangeValid(static_cast<int>(nBar), static_cast<int>(nBar));
}

CString TimeToolNumber(int n)
{
    CString str;
    str.Format("%d", n);
    return str;
}

} // namespace

// Symmetric lines ----------------------------------------------------------------------------

CDCLineTool::CDCLineTool() : m_arrPositions(3, 0) {}

// A line at 100 is hit from 97 to 103. Before the first drawing the list holds the constructor's
// three zeros.
BOOL CDCLineTool::HitPositions(int x) const
{
    for (int xLine : m_arrPositions)
        if (x >= xLine - 3 && x <= xLine + 3)
            return TRUE;
    return FALSE;
}

void CDCLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    // Mirrored in pixels: A at 100 and B at 130 put the third line at 70.
    m_arrPositions = {m_x1, m_x2, 2 * m_x1 - m_x2};
    m_arrSegments.clear();
    for (int x : m_arrPositions)
        DrawLine(pDC, pPen, x, rcPlot.top, x, rcPlot.bottom);
    if (!nLabels && nDragging)
        SlopeLabel(pDC);
}

// Period lines -------------------------------------------------------------------------------

void CPeriodLineTool::ScreenToData(int nWhich)
{
    CBoxTool::ScreenToData(nWhich);
    // The sign is kept: B five bars left of A gives -5.
    if (m_pManager != nullptr)
        m_nPeriod =
            static_cast<short>(DrawBarDiff(m_pManager->XToBar(m_x2), m_pManager->XToBar(m_x1)));
}

void CPeriodLineTool::DataToScreen(int nWhich)
{
    // The base goes first because B is counted from A's fresh x. B's x is then replaced whatever
    // nWhich says, so B follows when A moves.
    CBoxTool::DataToScreen(nWhich);
    if (m_pManager != nullptr)
        m_x2 = m_pManager->BarToX(m_pManager->XToBar(m_x1) + m_nPeriod);
}

// Drops the old positions first, so a drawing that stops here leaves no line to hit. With A on bar
// 100 and a period of -5 the walk starts at 95 with a step of 5.
bool CPeriodLineTool::PeriodStart(CDC* pDC, int nDragging, int& nFirst, int& nStep)
{
    m_arrPositions.clear();
    if (m_pManager == nullptr)
        return false;
    const int s = m_pManager->XToBar(m_x1);
    const int e = s + m_nPeriod;
    nFirst = std::min(s, e);
    nStep = std::abs(static_cast<int>(m_nPeriod));
    // A start before the loaded bars (or after them) draws nothing.
    if (!TimeToolBarLoaded(m_pManager, nFirst))
        return false;
    // A step of 0 must not reach the callers: on bars with a width the walk would accept the same
    // bar without end.
    if (m_nPeriod == 0)
    {
        if (nDragging && pDC != nullptr && !::IsRectEmpty(&m_rcLabel))
        {
            pDC->FillSolidRect(&m_rcLabel,
                               CResourceManager::getInstance()->GetAppColor("background"));
            ClearLabelRect();
        }
        return false;
    }
    return true;
}

// Shows the number only while B is right of A. With x 200, a plot bottom of 400 and a text of 14
// by 12 px, the box covers 184 to 198 and 386 to 398; m_rcLabel keeps it for the next erasing.
void CPeriodLineTool::DrawDragText(CDC* pDC, int x, int nStep)
{
    if (pDC == nullptr || m_x1 >= m_x2)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    // Erased before m_rcLabel is overwritten, since the old number may be wider or stand
    // elsewhere.
    if (!::IsRectEmpty(&m_rcLabel))
        pDC->FillSolidRect(&m_rcLabel, CResourceManager::getInstance()->GetAppColor("background"));
    const CString strText = TimeToolNumber(nStep);
    const CSize size = pDC->GetTextExtent(strText);
    m_rcLabel.right = x - 2;
    m_rcLabel.bottom = rcPlot.bottom - 2;
    m_rcLabel.left = m_rcLabel.right - size.cx;
    m_rcLabel.top = m_rcLabel.bottom - size.cy;
    RECT rcText = m_rcLabel;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rcText, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    pDC->SetBkMode(nOldMode);
}

void CPeriodLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int nDragging)
{
    m_arrSegments.clear();
    int c = 0;
    int p = 0;
    if (!PeriodStart(pDC, nDragging, c, p))
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    CTimeLineWalk walk(m_pManager, rcPlot);
    int nTextRight = rcPlot.left;
    int x = 0;
    for (long long k = 0; walk.Next(c + k * p, x); ++k)
    {
        DrawDirectLine(pDC, pPen, x, rcPlot.top, x, rcPlot.bottom);
        m_arrPositions.push_back(x);
        if (nLabels)
        {
            // Lines closer than their numbers are wide share them out.
            if (x > nTextRight + 2)
                nTextRight =
                    DrawBottomText(pDC, rcPlot, x, TimeToolNumber(static_cast<int>(k * p)));
        }
        else if (nDragging && k == 0)
        {
            DrawDragText(pDC, x, p);
        }
    }
}

int CPeriodLineTool::ReadJson(const json::Object* pObject)
{
    if (!CDCLineTool::ReadJson(pObject))
        return 0;
    int nPeriod = 0;
    ReadDrawJsonInt(*pObject, "prd", nPeriod);
    // Keeps the low 16 bits as a signed number: -5 stays -5, and 65531 becomes -5 too.
    m_nPeriod = static_cast<short>(static_cast<unsigned short>(nPeriod));
    return 1;
}

void CPeriodLineTool::WriteJson(CString& strText) const
{
    CDCLineTool::WriteJson(strText);
    strText.AppendFormat(",\"sv\":%d,\"prd\":%d", 1, static_cast<int>(m_nPeriod));
}

// The Fibonacci time cycle -------------------------------------------------------------------

void CF_SJZQTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    m_arrSegments.clear();
    int c = 0;
    int p = 0;
    if (!PeriodStart(pDC, nDragging, c, p))
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);

    // The ratios: the fixed five, then sums of the last two while their lines still fall in
    // the plot and among the loaded bars.
    std::vector<double> arrRatios = {0.382, 0.618, 1.382, 1.618, 2.618};
    {
        // A separate walk, because a walk remembers its last x and the solid lines start again at
        // c. With c 100 and p 10 it tries bar 142 for 4.236, then bar 169 for 6.854.
        CTimeLineWalk ratioWalk(m_pManager, rcPlot);
        double dLast = 2.618;
        double dNext = 4.236;
        int x = 0;
        while (ratioWalk.Next(c + static_cast<long long>(dNext * p + 0.5), x))
        {
            arrRatios.push_back(dNext);
            const double dSum = dLast + dNext;
            dLast = dNext;
            dNext = dSum;
        }
    }

    CTimeLineWalk walk(m_pManager, rcPlot);
    size_t nRatio = 0;
    int x = 0;
    for (long long i = 0; walk.Next(c + i * p, x); ++i)
    {
        // Later cycles still run to place their ratios, but get no solid line, number or hit
        // position.
        if (i <= 2)
        {
            DrawDirectLine(pDC, pPen, x, rcPlot.top, x, rcPlot.bottom);
            m_arrPositions.push_back(x);
        }
        // The ratios in turn, from where the last cycle stopped, while they fall in this one.
        for (; nRatio < arrRatios.size(); ++nRatio)
        {
            // The ratio's share within cycle i. 1.382 is too large in cycle 0 and stops the loop
            // there; in cycle 1 it leaves 0.382, which with c 100 and p 10 is bar 110 + 4.
            const double t = arrRatios[nRatio] - static_cast<double>(i);
            if (!(t > 0.1 && t < 1.0))
                break;
            const long long nBar = c + i * p + static_cast<long long>(t * p + 0.5);
            if (!TimeToolBarLoaded(m_pManager, nBar))
                continue;
            const int xDot = m_pManager->BarToX(static_cast<int>(nBar));
            DrawDirectLine(pDC, pDotPen, xDot, rcPlot.top, xDot, rcPlot.bottom);
            if (nLabels)
            {
                CString strRatio;
                strRatio.Format("%.3f", arrRatios[nRatio]);
                DrawBottomText(pDC, rcPlot, xDot, strRatio);
            }
        }
        // The first line carries the period in bars, the next two the cycle numbers 1 and 2.
        if (nLabels && i <= 2)
            DrawBottomText(pDC, rcPlot, x, TimeToolNumber(i == 0 ? p : static_cast<int>(i)));
        else if (!nLabels && nDragging && i == 0)
            DrawDragText(pDC, x, p);
    }
}

// Fibonacci lines ----------------------------------------------------------------------------

void CF_PerLineTool::DrawHandles(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    // A RECT excludes its right and bottom edges, so this is a 5 by 5 square centred on B.
    RECT rcHandle{m_x2 - 2, m_y2 - 2, m_x2 + 3, m_y2 + 3};
    RECT rcMeet{};
    if (::IntersectRect(&rcMeet, &rcHandle, &rcPlot))
        pDC->InvertRect(&rcHandle);
}

void CF_PerLineTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                               int /*nDragging*/)
{
    m_arrSegments.clear();
    m_arrPositions.clear();
    if (m_pManager == nullptr)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    const int s = m_pManager->XToBar(m_x2);
    CTimeLineWalk walk(m_pManager, rcPlot);
    // Starting at B's x leaves the 0 line without a number unless it lies more than 2 px further
    // right.
    int nTextRight = m_x2;
    long long nBefore = 1;
    long long nOffset = 0;
    int x = 0;
    for (int n = 0; walk.Next(s + nOffset, x); ++n)
    {
        DrawDirectLine(pDC, pPen, x, rcPlot.top, x, rcPlot.bottom);
        m_arrPositions.push_back(x);
        if (nLabels && x > nTextRight + 2)
            nTextRight = DrawBottomText(pDC, rcPlot, x, TimeToolNumber(static_cast<int>(nOffset)));
        // 0, 1, 2, then each the sum of the two before.
        if (n < 2)
        {
            // Seeds the sequence without a double 1: round 0 leaves 0 and 1, round 1 leaves 1 and
            // 2. With B on bar 100 the lines stand on 100, 101, 102, 103, 105, 108.
            nBefore = nOffset;
            nOffset = n + 1;
        }
        else
        {
            const long long nSum = nBefore + nOffset;
            nBefore = nOffset;
            nOffset = nSum;
        }
    }
}

// The time ruler -----------------------------------------------------------------------------

void CSJCTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int /*nDragging*/)
{
    m_arrSegments.clear();
    if (m_pManager == nullptr)
        return;
    const int xl = std::min(m_x1, m_x2);
    const int xr = std::max(m_x1, m_x2);
    const int m = (m_x1 + m_x2) / 2;
    // Leaves 40 px open for the text: anchors at 100 and 200 give pieces from 100 to 130 and 170
    // to 200.
    DrawLine(pDC, pPen, xl, m_y2, m - 20, m_y2);
    DrawLine(pDC, pPen, m + 20, m_y2, xr, m_y2);
    const int nBar1 = m_pManager->XToBar(m_x1);
    const int nBar2 = m_pManager->XToBar(m_x2);
    if (nLabels && pDC != nullptr)
    {
        CString strText;
        strText.Format("%d(T)", std::abs(DrawBarDiff(nBar1, nBar2)));
        const CSize size = pDC->GetTextExtent(strText);
        DrawToolTextOut(pDC, m - size.cx / 2, m_y2 - 8, strText);
    }
    // From each anchor bar's close across the ruler, ending 10 px beyond it; a bar that is not
    // loaded has no close to start from.
    const bool bLoaded1 = TimeToolBarLoaded(m_pManager, nBar1);
    const bool bLoaded2 = TimeToolBarLoaded(m_pManager, nBar2);
    // A bar that is not loaded takes the ruler's height, which leaves the choice of f to the other
    // anchor.
    const int c1 = bLoaded1 ? m_pManager->PriceToY(m_pManager->GetClose(nBar1)) : m_y2;
    const int c2 = bLoaded2 ? m_pManager->PriceToY(m_pManager->GetClose(nBar2)) : m_y2;
    // The higher close decides for both lines. With the ruler at 300 and that close at 250, f is
    // -10 and they end at 310; with no close above the ruler they end at 290.
    const int f = std::min(c1, c2) < m_y2 ? -10 : 10;
    if (bLoaded1)
        DrawLine(pDC, pPen, m_x1, c1, m_x1, m_y2 - f);
    if (bLoaded2)
        DrawLine(pDC, pPen, m_x2, c2, m_x2, m_y2 - f);
}

// Free Fibonacci time lines ------------------------------------------------------------------

int CZyfsxTool::HitTest(int x, int y)
{
    if (!m_arrItems.empty())
    {
        const CLineItem& base = m_arrItems[0];
        if (HitItemSquare(base.x1, base.y1, x, y))
            return 1;
        if (HitItemSquare(base.x2, base.y2, x, y))
            return 2;
        if (m_arrItems.size() > 1 && HitItemSquare(m_arrItems[1].x2, m_arrItems[1].y2, x, y))
            return 2;
    }
    return HitBody(x, y) ? 3 : 0;
}

void CZyfsxTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                          int /*nDragging*/)
{
    if (!HasItem(i) || m_pManager == nullptr)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    const CLineItem& base = m_arrItems[0];
    if (i == 0)
    {
        // Item 0 empties the segment list, so it has to be drawn before item 1.
        m_arrSegments.clear();
        DrawLine(pDC, pPen, base.x1, rcPlot.top, base.x1, rcPlot.bottom);
        DrawLine(pDC, pPen, base.x2, rcPlot.top, base.x2, rcPlot.bottom);
        return;
    }
    const CLineItem& item = m_arrItems[i];
    if (i != 1 || !item.HasStart())
        return;
    const int nBarA = m_pManager->XToBar(base.x1);
    const int d0 = DrawBarDiff(m_pManager->XToBar(base.x2), nBarA);
    if (nLabels)
        DrawBottomText(pDC, rcPlot, base.x2, TimeToolNumber(d0));
    DrawLine(pDC, pPen, item.x2, rcPlot.top, item.x2, rcPlot.bottom);
    int d1 = DrawBarDiff(m_pManager->XToBar(item.x2), nBarA);
    // With C on A's bar the sums still grow, even if B is there too: 0 and 1 lead to 1, 2, 3.
    if (d1 == 0)
        d1 = 1;
    if (nLabels)
        DrawBottomText(pDC, rcPlot, item.x2, TimeToolNumber(d1));

    // The sums d2 = d0 + d1, d3 = d1 + d2, ... Once two running sums are both not positive
    // every later one falls further left: the walk ends there. Sums beyond the last loaded
    // bar end it too, and lines before the first loaded bar are left out.
    const int nBound = std::max<int>(rcPlot.right - rcPlot.left, 0) + 1;
    const bool bFlat = m_pManager->GetBarWidth() <= 0.0;
    long long nPrev = d0;
    long long nLast = d1;
    int nTextRight = 0;
    int xLast = INT_MIN;
    for (int nStep = 0; nStep < nBound; ++nStep)
    {
        // With A on bar 100, distances 5 and 8 give 13, 21, 34 and so bars 113, 121, 134. Sums may
        // also step back: 5 and -3 lead to 2, -1, 1, 0, 1, 1, 2, where a CTimeLineWalk would end
        // too early.
        const long long dn = nPrev + nLast;
        nPrev = nLast;
        nLast = dn;
        if (nPrev <= 0 && nLast <= 0)
            break;
        const long long nBar = nBarA + dn;
        if (!TimeToolBarLoaded(m_pManager, nBar))
        {
            if (dn > 0)
                break;
            continue;
        }
        const int x = m_pManager->BarToX(static_cast<int>(nBar));
        if (x >= rcPlot.right || (bFlat && x == xLast))
            break;
        xLast = x;
        DrawLine(pDC, pPen, x, rcPlot.top, x, rcPlot.bottom);
        if (nLabels && x > nTextRight + 2)
            nTextRight = DrawBottomText(pDC, rcPlot, x, TimeToolNumber(static_cast<int>(dn)));
    }
}

// The cycle ruler ----------------------------------------------------------------------------

void CZQCTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    if (!HasItem(i) || m_pManager == nullptr)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    const CLineItem& base = m_arrItems[0];
    const int nBarA = m_pManager->XToBar(base.x1);
    const int nBarB = m_pManager->XToBar(base.x2);
    if (i == 0)
    {
        m_arrSegments.clear();
        DrawLine(pDC, pPen, base.x1, base.y1, base.x2, base.y2);
        DrawLine(pDC, pPen, base.x1, base.y1, base.x1, rcPlot.bottom);
        DrawLine(pDC, pPen, base.x2, base.y2, base.x2, rcPlot.bottom);
        if (nLabels)
            DrawBottomText(pDC, rcPlot, base.x2,
                           TimeToolNumber(std::abs(DrawBarDiff(nBarB, nBarA))));
        return;
    }
    const CLineItem& item = m_arrItems[i];
    if (i != 1 || !item.HasStart())
        return;
    const int xC = item.x2;
    const int yC = item.y2;
    const int nBarC = m_pManager->XToBar(xC);
    DrawLine(pDC, pPen, base.x2, base.y2, xC, yC);
    DrawLine(pDC, pPen, xC, yC, xC, rcPlot.bottom);
    if (nLabels)
        DrawBottomText(pDC, rcPlot, xC, TimeToolNumber(std::abs(DrawBarDiff(nBarC, nBarB))));
    // At least 1, because the loop below has no end of its own: offsets stuck at 0 would keep the
    // walk on one bar.
    int j = std::abs(DrawBarDiff(nBarA, nBarB));
    if (j == 0)
        j = 1;
    // Rounded to whole bars: a cycle of 20 gives 8 and 12, so the offsets from C run 8, 12, 20,
    // 28, 32, 40. They must not fall, as the walk ends when x goes back.
    const int e = static_cast<int>(j * 0.382 + 0.5);
    const int g = static_cast<int>(j * 0.618 + 0.5);
    DrawLine(pDC, pDotPen, xC, yC, rcPlot.right, yC);
    CTimeLineWalk walk(m_pManager, rcPlot);
    for (long long k = 0;; ++k)
    {
        const long long arrOffsets[3] = {k * j + e, k * j + g, (k + 1) * j};
        bool bGoOn = true;
        for (long long nOffset : arrOffsets)
        {
            int xP = 0;
            if (!walk.Next(nBarC + nOffset, xP))
            {
                // The break leaves just the inner loop; the flag ends the loop over the cycles.
                bGoOn = false;
                break;
            }
            DrawLine(pDC, pDotPen, xP, yC, xP, rcPlot.bottom);
            if (nLabels)
                DrawBottomText(pDC, rcPlot, xP, TimeToolNumber(static_cast<int>(nOffset)));
        }
        if (!bGoOn)
            break;
    }
}
