/*
 * Builds, draws and hit-tests figures that grow out of one dragged wave, plus a ruler of price
 * levels. On release, BuildWaves replaces whatever follows item 0 with waves computed from the
 * formulas. DrawItem must then run in index order, because item 0 empties m_arrSegments and the
 * later items add to it. PickItemBySegments turns a hit segment back into an item by division, so
 * the count it is given must match what DrawItem records per item.
 */
#include "drawing/WaveTools.h"

#include "platform/win/mfc/AfxWin.h"

#include <cstdlib>

// The wave chain -----------------------------------------------------------------------------

C3LANGTool::C3LANGTool()
{
    m_arrItems.resize(1);
    SetFormulas({-0.5, 1.0}, false);
}

void C3LANGTool::SetFormulas(std::initializer_list<double> ratios, bool bAllPlus)
{
    // Derived constructors call this after the base constructor has stored its own ratios, so the
    // old list has to go first.
    m_arrFormulas.clear();
    for (double dRatio : ratios)
    {
        CFormulaItem formula;
        formula.dRatio = dRatio;
        formula.nSource = 0;
        // Tested before the push, so the list is empty only for the first ratio.
        formula.nSign = bAllPlus || !m_arrFormulas.empty() ? 1 : -1;
        m_arrFormulas.push_back(formula);
    }
}

// A release with no shared DC attached changes nothing. The waves are built before ScreenToData so
// that the appended items already exist when it runs.
void C3LANGTool::OnLButtonUp(CWnd* pWnd)
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (!toolDC.IsAttached())
        return;
    BuildWaves();
    EndDrag();
    ScreenToData(0);
    toolDC.Release(pWnd);
    if (m_pManager != nullptr)
        m_pManager->SetDragging(0);
}

void C3LANGTool::BuildWaves()
{
    if (m_arrItems.empty())
        return;
    // The chain grows from the user's wave alone.
    m_arrItems.resize(1);
    // Each round appends one item, so item i exists by the time formula i needs it, and n formulas
    // give n + 1 items.
    for (size_t i = 0; i < m_arrFormulas.size(); ++i)
    {
        const CFormulaItem& formula = m_arrFormulas[i];
        // Stops instead of skipping, since a skipped formula would leave the next round without
        // its item i.
        if (!HasItem(formula.nSource))
            break;
        const CLineItem& source = m_arrItems[formula.nSource];
        const double h = source.y2 - source.y1;
        // The half pixel follows the ratio's sign, not the product's.
        const int q = formula.dRatio > 0 ? static_cast<int>(h * formula.dRatio + 0.5)
                                         : static_cast<int>(h * formula.dRatio - 0.5);
        // Both references point into m_arrItems and push_back may move its storage, so they are
        // not used after it.
        const CLineItem& from = m_arrItems[i];
        CLineItem wave;
        wave.nIndex = static_cast<int>(i) + 1;
        wave.nDone = 1;
        wave.x1 = from.x2;
        wave.y1 = from.y2;
        // Repeats the width of the wave before: x from 10 to 40 is followed by 40 to 70, then 70
        // to 100.
        wave.x2 = from.x2 + (from.x2 - from.x1);
        wave.y2 = from.y2 + q;
        m_arrItems.push_back(wave);
    }
}

// The saved points are refreshed even when no segment is hit; the selection is then -1 and the
// returned points are all 0.
void C3LANGTool::PickItemBySegments(int x, int y, size_t nSegments, int& x1, int& y1, int& x2,
                                    int& y2)
{
    m_nSelectedItem = -1;
    m_arrSavedRects.clear();
    // RECT only carries four numbers here: left/top is the first point and right/bottom the
    // second, so right may be less than left.
    for (const CLineItem& item : m_arrItems)
        m_arrSavedRects.push_back(RECT{item.x1, item.y1, item.x2, item.y2});
    x1 = y1 = x2 = y2 = 0;
    const std::vector<POINT>& pts = m_arrSegments;
    const size_t nPerItem = 2 * nSegments;
    // Points lie in pairs, one pair per segment, and the first hit ends the loop. With three
    // segments per item nPerItem is 6, so a hit at k = 8 gives item 1.
    for (size_t k = 0; k + 1 < pts.size() && m_nSelectedItem < 0; k += 2)
        if (PointToSegmentDistance(x, y, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y) <= 3.0)
            m_nSelectedItem = static_cast<int>(k / nPerItem);
    if (!HasItem(m_nSelectedItem))
    {
        m_nSelectedItem = -1;
        return;
    }
    const CLineItem& item = m_arrItems[m_nSelectedItem];
    x1 = item.x1;
    y1 = item.y1;
    x2 = item.x2;
    y2 = item.y2;
}

void C3LANGTool::GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2)
{
    PickItemBySegments(x, y, 1, x1, y1, x2, y2);
}

void C3LANGTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                          int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& item = m_arrItems[i];
    if (i == 0)
    {
        m_arrSegments.clear();
        DrawLine(pDC, pPen, item.x1, item.y1, item.x2, item.y2);
        return;
    }
    // One connected polyline: each wave starts where the one before it ends now.
    if (!item.HasStart())
        return;
    const CLineItem& before = m_arrItems[i - 1];
    DrawLine(pDC, pPen, before.x2, before.y2, item.x2, item.y2);
}

// Four ratios make five waves. A first wave of height 100 is followed by -33, 200, -33 and 100.
C5LANGTool::C5LANGTool()
{
    SetFormulas({-0.33, 2.0, -0.33, 1.0}, false);
}

C8LANGTool::C8LANGTool()
{
    SetFormulas({-0.33, 2.0, -1.5, 2.5, -1.5, 0.75, -1.5}, false);
}

// A first wave of height 100 ends the successive waves at 100, 0, 180, 0, 100 and 0 from the
// start: three peaks with the middle one highest.
CTJXTool::CTJXTool()
{
    SetFormulas({-1.0, 1.8, -1.8, 1.0, -1.0}, false);
}

// Equal heights in turn: the waves end at 100, 0, 100 and 0 for a first wave of 100.
CWTMDTool::CWTMDTool()
{
    SetFormulas({-1.0, 1.0, -1.0}, true);
}

// The area ratio -----------------------------------------------------------------------------

CMJBLTool::CMJBLTool()
{
    // Two ratios give items 0 to 2, the only ones this class's DrawItem draws.
    SetFormulas({-0.75, 2.0}, false);
}

// The 3 is the number of DrawLine calls DrawItem makes per item; change both together.
void CMJBLTool::GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2)
{
    PickItemBySegments(x, y, 3, x1, y1, x2, y2);
}

void CMJBLTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& first = m_arrItems[0];
    const int xA = first.x1, yA = first.y1, xB = first.x2, yB = first.y2;
    if (i == 0)
    {
        m_arrSegments.clear();
        DrawLine(pDC, pPen, xA, yA, xB, yB);
        DrawLine(pDC, pDotPen, xB, yA, xB, yB);
        DrawLine(pDC, pDotPen, xA, yA, xB, yA);
        return;
    }
    const CLineItem& item = m_arrItems[i];
    if (i > 2 || !item.HasStart())
        return;
    // The first wave's leg rectangle; a flat or instant first wave has no area to compare.
    const double dBase = std::abs(static_cast<double>(xB - xA) * (yB - yA));
    // Without labels or a DC only the text is left out. A first wave 40 wide and 100 high has area
    // 4000; the next, 40 by 75, shows 0.75 and the third, 40 by 200, shows 2.00.
    auto label = [&](int xFrom, int xTo, int yTop, double dArea)
    {
        if (!nLabels || pDC == nullptr || dBase == 0.0)
            return;
        CString strText;
        strText.Format("%.2f", dArea / dBase);
        const CSize size = pDC->GetTextExtent(strText);
        DrawToolTextOut(pDC, (xFrom + xTo) / 2 - size.cx / 2, yTop, strText);
    };
    if (i == 1)
    {
        const int xC = item.x2, yC = item.y2;
        DrawLine(pDC, pPen, xB, yB, xC, yC);
        DrawLine(pDC, pDotPen, xB, yC, xC, yC);
        DrawLine(pDC, pDotPen, xB, yB, xB, yC);
        label(xB, xC, yC, std::abs(static_cast<double>(yC - item.y1) * (xC - item.x1)));
        return;
    }
    const CLineItem& before = m_arrItems[1];
    const int xC = before.x2, yC = before.y2;
    const int xD = item.x2, yD = item.y2;
    DrawLine(pDC, pPen, xC, yC, xD, yD);
    DrawLine(pDC, pDotPen, xD, yC, xD, yD);
    DrawLine(pDC, pDotPen, xD, yC, xC, yC);
    label(xC, xD, yC, std::abs(static_cast<double>(yD - yC) * (xD - xC)));
}

// The wave ruler -----------------------------------------------------------------------------

CBoLangTool::CBoLangTool() : m_arrLevels{0, 382, 618, 1000, 1618, 2618} {}

// Item 0 gives the height A-B and item 1's second point is C, from which the levels are measured.
void CBoLangTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels,
                           int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& first = m_arrItems[0];
    if (i == 0)
    {
        m_arrSegments.clear();
        DrawLine(pDC, pPen, first.x1, first.y1, first.x2, first.y2);
        return;
    }
    const CLineItem& item = m_arrItems[i];
    if (i != 1 || !item.HasStart())
        return;
    const int xC = item.x2;
    const int yC = item.y2;
    DrawLine(pDC, pPen, first.x2, first.y2, xC, yC);
    // Starts at C, so an empty level list would give a spine of no length.
    int yLast = yC;
    for (int v : m_arrLevels)
    {
        // Widened to long long so the product cannot overflow int. With A at y 300, B at 200 and C
        // at 250, level 618 gives -61 and so y = 189.
        const int y = yC + static_cast<int>(static_cast<long long>(first.y2 - first.y1) * v / 1000);
        DrawLine(pDC, pPen, xC, y, xC + 30, y);
        if (nLabels && pDC != nullptr && m_pManager != nullptr)
        {
            CString strText;
            strText.Format("%.01f%%(%.2f)", v / 10.0, m_pManager->YToPrice(y));
            // Raises the text by its own height so that its bottom edge sits on the level line.
            const CSize size = pDC->GetTextExtent(strText);
            DrawToolTextOut(pDC, xC + 30, y - size.cy, strText);
        }
        yLast = y;
    }
    // The spine crosses the 30 px ticks at their middle. It reaches every level because the list
    // ascends and the last one lies farthest from C.
    DrawLine(pDC, pPen, xC + 15, yC, xC + 15, yLast);
}
