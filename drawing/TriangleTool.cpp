/*
 * Builds an object of three anchors in two mouse steps: item 0 runs from A to B, and the end of
 * item 1 is C. A press, move or release is offered to the items in order; finished ones repaint
 * themselves and pass it on, and the first unfinished one takes it. The drawing context stays
 * attached between the steps and is released when the last item is done. Time and price are the
 * saved form, from which the screen points are worked out again. Derived tools can replace
 * DrawItem and keep the steps.
 */
#include "drawing/TriangleTool.h"

#include "platform/win/mfc/AfxWin.h"

#include <cstdio>

// Both items must exist before the first press, as BeginDrag adds none. ReadJson can leave fewer,
// hence the HasItem tests.
CTriangleTool::CTriangleTool()
{
    m_nStepMode = 1;
    m_arrItems.resize(2);
    m_arrItems[1].nIndex = 1;
}

// The steps ----------------------------------------------------------------------------------

void CTriangleTool::OnLButtonDown(CWnd* pWnd, int x, int y)
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    const bool bFirstStep = m_arrItems.empty() || !m_arrItems[0].nDone;
    if (bFirstStep || !toolDC.IsAttached())
    {
        CDrawTool::OnLButtonDown(pWnd, x, y);
        return;
    }
    // A later step draws on the context the first one attached.
    if (m_pManager != nullptr)
        m_pManager->SetDragging(1);
    BeginDrag(x, y);
}

void CTriangleTool::OnMouseMove(UINT nFlags, int x, int y)
{
    // Moves outside the plot are dropped, so the dragged end stays at the last point inside.
    if (GetDrawToolDC().IsAttached() && IsInPlot(x, y))
        DragTo(nFlags, x, y);
}

void CTriangleTool::OnLButtonUp(CWnd* pWnd)
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (!toolDC.IsAttached() || m_pManager == nullptr)
        return;
    EndDrag();
    // Between the steps the context stays attached and the dragging flag set, ready for the next
    // press.
    if (!IsComplete())
        return;
    toolDC.Release(pWnd);
    m_pManager->SetDragging(0);
}

// An object without items counts as complete.
int CTriangleTool::IsComplete()
{
    for (const CLineItem& item : m_arrItems)
        if (!item.nDone)
            return 0;
    return 1;
}

void CTriangleTool::BeginDrag(int x, int y)
{
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        if (BeginItem(i, x, y))
            break;
}

void CTriangleTool::DragTo(UINT /*nFlags*/, int x, int y)
{
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        if (DragItem(i, x, y))
            break;
}

void CTriangleTool::EndDrag()
{
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        if (EndItem(i))
            break;
}

// Draws without labels, clipped for the length of the call. For item 0, DrawItem also empties the
// segment list, so redraws start it afresh.
void CTriangleTool::RedrawItem(int i)
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (!toolDC.IsAttached())
        return;
    toolDC.SelectClip();
    DrawItem(i, toolDC.GetDC(), toolDC.GetSolidPen(), toolDC.GetDotPen(), 0, 0);
    toolDC.UnselectClip();
}

bool CTriangleTool::BeginItem(int i, int x, int y)
{
    if (!HasItem(i))
        return false;
    CLineItem& item = m_arrItems[i];
    if (item.nDone)
    {
        RedrawItem(i);
        return false;
    }
    GetDrawToolDC().BeginPreview(m_pManager, m_clrColor);
    m_nStepItem = i;
    // Both ends start at the press, but only the start is converted here; EndItem converts the
    // end, even after a click without a move.
    item.x1 = item.x2 = x;
    item.y1 = item.y2 = y;
    // The round trip puts the start where its stored time and price will draw it later.
    ItemScreenToData(i, 1);
    ItemDataToScreen(i, 1);
    DrawPreview(1);
    return true;
}

bool CTriangleTool::DragItem(int i, int x, int y)
{
    if (!HasItem(i))
        return false;
    CLineItem& item = m_arrItems[i];
    if (item.nDone)
    {
        RedrawItem(i);
        return false;
    }
    // After the first step item 0 is done while m_nStepItem is still 0. Item 1 then takes the
    // moves without changing, until a press begins it.
    if (!GetDrawToolDC().IsAttached() || m_nStepItem != i)
        return true;
    item.x2 = x;
    item.y2 = y;
    ItemScreenToData(i, 2);
    ItemDataToScreen(i, 2);
    DrawPreview(1);
    return true;
}

bool CTriangleTool::EndItem(int i)
{
    if (!HasItem(i))
        return false;
    if (m_arrItems[i].nDone)
    {
        RedrawItem(i);
        return false;
    }
    DrawPreview(1);
    ClearLabelRect();
    ItemScreenToData(i, 2);
    ItemDataToScreen(i, 2);
    GetDrawToolDC().EndPreview();
    // From here on the item answers events with a repaint and lets the next item take them.
    m_arrItems[i].nDone = 1;
    return true;
}

// Conversions --------------------------------------------------------------------------------

void CTriangleTool::ItemScreenToData(int i, int nWhich)
{
    if (m_pManager == nullptr || !HasItem(i))
        return;
    CLineItem& item = m_arrItems[i];
    if (nWhich == 0 || nWhich == 1)
    {
        item.nTime1 = m_pManager->XToTime(item.x1);
        item.dPrice1 = m_pManager->YToPrice(item.y1);
    }
    if (nWhich == 0 || nWhich == 2)
    {
        item.nTime2 = m_pManager->XToTime(item.x2);
        item.dPrice2 = m_pManager->YToPrice(item.y2);
    }
}

// Overwrites the screen points, so a point moved on the screen must go through ItemScreenToData
// first or the move is lost.
void CTriangleTool::ItemDataToScreen(int i, int nWhich)
{
    if (m_pManager == nullptr || !HasItem(i))
        return;
    CLineItem& item = m_arrItems[i];
    if (nWhich == 0 || nWhich == 1)
    {
        item.x1 = m_pManager->TimeToX(item.nTime1);
        item.y1 = m_pManager->PriceToY(item.dPrice1);
    }
    if (nWhich == 0 || nWhich == 2)
    {
        item.x2 = m_pManager->TimeToX(item.nTime2);
        item.y2 = m_pManager->PriceToY(item.dPrice2);
    }
}

void CTriangleTool::ScreenToData(int nWhich)
{
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        ItemScreenToData(i, nWhich);
}

void CTriangleTool::DataToScreen(int nWhich)
{
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        ItemDataToScreen(i, nWhich);
}

// Drawing ------------------------------------------------------------------------------------

void CTriangleTool::DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging)
{
    // An object without items draws nothing and can be hit nowhere.
    m_arrSegments.clear();
    // The order matters: item 0 empties the segment list, and item 1 is drawn from item 0's
    // anchors.
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
        DrawItem(i, pDC, pPen, pDotPen, nLabels, nDragging);
}

void CTriangleTool::DrawItem(int i, CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                             int /*nDragging*/)
{
    if (!HasItem(i))
        return;
    const CLineItem& item = m_arrItems[i];
    if (i == 0)
    {
        m_arrSegments.clear();
        DrawLine(pDC, pPen, item.x1, item.y1, item.x2, item.y2);
    }
    else if (i == 1 && item.HasStart())
    {
        // Closes the triangle with A-C and B-C. Item 1's start is just where its press landed and
        // is not drawn.
        const CLineItem& base = m_arrItems[0];
        DrawLine(pDC, pPen, base.x1, base.y1, item.x2, item.y2);
        DrawLine(pDC, pPen, base.x2, base.y2, item.x2, item.y2);
    }
}

void CTriangleTool::DrawHandles(CDC* pDC)
{
    if (pDC == nullptr || m_arrItems.empty())
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    auto invert = [&](int x, int y)
    {
        RECT rcHandle{x - 2, y - 2, x + 3, y + 3};
        RECT rcMeet{};
        if (::IntersectRect(&rcMeet, &rcHandle, &rcPlot))
            pDC->InvertRect(&rcHandle);
    };
    invert(m_arrItems[0].x1, m_arrItems[0].y1);
    for (size_t i = 0; i < m_arrItems.size(); ++i)
    {
        const CLineItem& item = m_arrItems[i];
        // While A and B coincide the square is inverted once; a second time would turn it back and
        // hide the handle.
        if (i == 0 && item.x1 == item.x2 && item.y1 == item.y2)
            continue;
        invert(item.x2, item.y2);
    }
}

// Hits and moves -----------------------------------------------------------------------------

bool CTriangleTool::HitItemSquare(int xPoint, int yPoint, int x, int y) const
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    // PtInRect excludes the right and bottom edges, so +4 gives 3 px each way: 47 to 53 for an
    // anchor at 50. An anchor whose square misses the plot cannot be grabbed.
    const RECT rcSquare{xPoint - 3, yPoint - 3, xPoint + 4, yPoint + 4};
    RECT rcMeet{};
    if (!::IntersectRect(&rcMeet, &rcSquare, &rcPlot))
        return false;
    const POINT pt{x, y};
    return ::PtInRect(&rcSquare, pt) != FALSE;
}

int CTriangleTool::HitTest(int x, int y)
{
    for (size_t i = 0; i < m_arrItems.size(); ++i)
    {
        const CLineItem& item = m_arrItems[i];
        // Item 1's start is no anchor and is skipped. For item 0 the start wins where both ends
        // coincide.
        if (i != 1 && HitItemSquare(item.x1, item.y1, x, y))
            return 1;
        if ((item.x1 != item.x2 || item.y1 != item.y2) && HitItemSquare(item.x2, item.y2, x, y))
            return 2;
    }
    return HitBody(x, y) ? 3 : 0;
}

void CTriangleTool::GetAnchors(int& x1, int& y1, int& x2, int& y2) const
{
    x1 = y1 = x2 = y2 = 0;
    if (m_arrItems.empty())
        return;
    x1 = m_arrItems[0].x1;
    y1 = m_arrItems[0].y1;
    x2 = m_arrItems[0].x2;
    y2 = m_arrItems[0].y2;
}

// Prepares a move: saves the points of the items and selects the one under the pointer for Move.
// The RECTs merely hold two points and are not put in order.
void CTriangleTool::GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2)
{
    m_nSelectedItem = -1;
    m_arrSavedRects.clear();
    for (const CLineItem& item : m_arrItems)
        m_arrSavedRects.push_back(RECT{item.x1, item.y1, item.x2, item.y2});
    const std::vector<POINT>& pts = m_arrSegments;
    // The first two points are taken as item 0's line, later pieces as item 1's. In the triangle a
    // grabbed A or B thus selects item 0, and C item 1.
    if (pts.size() >= 2 &&
        PointToSegmentDistance(x, y, pts[0].x, pts[0].y, pts[1].x, pts[1].y) <= 3.0)
        m_nSelectedItem = 0;
    else
        for (size_t k = 1; k + 1 < pts.size(); ++k)
            if (PointToSegmentDistance(x, y, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y) <= 3.0)
            {
                m_nSelectedItem = 1;
                break;
            }
    if (!HasItem(m_nSelectedItem))
    {
        // After a miss, -1 makes Move do nothing.
        m_nSelectedItem = -1;
        x1 = y1 = x2 = y2 = 0;
        return;
    }
    const CLineItem& item = m_arrItems[m_nSelectedItem];
    x1 = item.x1;
    y1 = item.y1;
    x2 = item.x2;
    y2 = item.y2;
}

// Changes the screen points alone; ScreenToData has to follow to carry them into time and price.
void CTriangleTool::Move(int x, int y, int nPart, int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/,
                         int dx, int dy)
{
    if (!HasItem(m_nSelectedItem))
        return;
    CLineItem& selected = m_arrItems[m_nSelectedItem];
    if (nPart == 1)
    {
        selected.x1 = x;
        selected.y1 = y;
        return;
    }
    if (nPart == 2)
    {
        selected.x2 = x;
        selected.y2 = y;
        return;
    }
    // Shifts the whole object from the saved points, so dx and dy are totals since GetAnchorsAt:
    // with 40 saved, a dx of 5 and then 8 gives 45 and 48, not 53.
    for (size_t i = 0; i < m_arrItems.size() && i < m_arrSavedRects.size(); ++i)
    {
        const RECT& rc = m_arrSavedRects[i];
        m_arrItems[i].x1 = rc.left + dx;
        m_arrItems[i].y1 = rc.top + dy;
        m_arrItems[i].x2 = rc.right + dx;
        m_arrItems[i].y2 = rc.bottom + dy;
    }
}

// Saved form ---------------------------------------------------------------------------------

int CTriangleTool::ReadJson(const json::Object* pObject)
{
    // If the base fails, the present items stay, as they are cleared further down.
    if (!CBoxTool::ReadJson(pObject))
        return 0;
    const json::Object& object = *pObject;
    ReadDrawJsonInt(object, "lt2", m_nStepMode);
    int nCount = 0;
    ReadDrawJsonInt(object, "lc", nCount);
    m_arrItems.clear();
    for (int i = 0; i < nCount; ++i)
    {
        char szKey[4][24];
        std::snprintf(szKey[0], sizeof szKey[0], "l%d", i);
        std::snprintf(szKey[1], sizeof szKey[1], "r%d", i);
        std::snprintf(szKey[2], sizeof szKey[2], "t%d", i);
        std::snprintf(szKey[3], sizeof szKey[3], "b%d", i);
        // A count beyond the items written loads the items there are.
        if (object.Find(szKey[0]) == object.End())
            break;
        // Gets time and price here; DataToScreen must run before its screen points match them.
        CLineItem item;
        ReadDrawJsonInt(object, szKey[0], item.nTime1);
        ReadDrawJsonInt(object, szKey[1], item.nTime2);
        ReadDrawJsonReal(object, szKey[2], item.dPrice1);
        ReadDrawJsonReal(object, szKey[3], item.dPrice2);
        m_arrItems.push_back(item);
    }
    return 1;
}

void CTriangleTool::WriteJson(CString& strText) const
{
    CBoxTool::WriteJson(strText);
    strText.AppendFormat(",\"lt2\":%d,\"lc\":%d", m_nStepMode, static_cast<int>(m_arrItems.size()));
    for (int i = 0; i < static_cast<int>(m_arrItems.size()); ++i)
    {
        const CLineItem& item = m_arrItems[i];
        // Prices keep three decimals: 12.34567 is saved as 12.346. The item number is part of the
        // key, as ReadJson expects.
        strText.AppendFormat(",\"l%d\":%d,\"r%d\":%d,\"t%d\":%.3f,\"b%d\":%.3f", i, item.nTime1, i,
                             item.nTime2, i, item.dPrice1, i, item.dPrice2);
    }
}

// Shared drawing helpers ---------------------------------------------------------------------

void DrawDirectLine(CDC* pDC, CPen* pPen, int x1, int y1, int x2, int y2)
{
    if (pDC == nullptr)
        return;
    const HGDIOBJ hOldPen = pPen != nullptr ? pDC->SelectObject(pPen->GetSafeHandle()) : nullptr;
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
    if (hOldPen != nullptr)
        pDC->SelectObject(hOldPen);
}

void DrawToolTextOut(CDC* pDC, int x, int y, const CString& strText)
{
    if (pDC == nullptr)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(x, y, strText);
    pDC->SetBkMode(nOldMode);
}

// Returns the right end of the text, which callers use to keep numbers from overlapping: 14 px of
// text at x 50 gives 64. Without a context it returns x.
int DrawBottomText(CDC* pDC, const RECT& rcPlot, int x, const CString& strText)
{
    if (pDC == nullptr)
        return x;
    const CSize size = pDC->GetTextExtent(strText);
    DrawToolTextOut(pDC, x, rcPlot.bottom - size.cy, strText);
    return x + size.cx;
}
