/*
 * Places a two-point shape on a chart and keeps it in two forms: time and price, which are saved
 * and stay true when the view changes, and pixels, which drawing, hit tests and moves use.
 * ScreenToData and DataToScreen convert between the two through the manager. A drag runs
 * BeginDrag, DragTo, EndDrag on the shared tool DC, while Draw paints the finished shape. Both end
 * in DrawShape, whose lines are also recorded as segments, so the body test answers for the shape
 * as last drawn.
 */
#include "drawing/BoxTool.h"

#include "platform/win/mfc/AfxWin.h"
#include "platform/wqframe/ResourceManager.h"

#include <cmath>
#include <cstdlib>
#include <limits>

COLORREF GetDrawToolColor()
{
    return CResourceManager::getInstance()->GetAppColor("pic_tool");
}

// Saved members ---------------------------------------------------------------------------------

namespace
{
const json::UnknownElement* FindBoxMember(const json::Object& object, const char* pszName)
{
    auto it = object.Find(pszName);
    return it == object.End() ? nullptr : &it->element;
}

// The 6 x 6 square around an anchor, right and bottom edges excluded.
bool BoxAnchorHit(int xAnchor, int yAnchor, int x, int y, const RECT& rcPlot)
{
    // With PtInRect leaving out right and bottom, an anchor at 100 is hit from 97 to 102. An
    // anchor whose square lies wholly outside the plot can't be grabbed.
    const RECT rcSquare{xAnchor - 3, yAnchor - 3, xAnchor + 3, yAnchor + 3};
    RECT rcMeet{};
    if (!::IntersectRect(&rcMeet, &rcSquare, &rcPlot))
        return false;
    const POINT pt{x, y};
    return ::PtInRect(&rcSquare, pt) != FALSE;
}

// (a * b) / c in integers, the product first; 0 for c = 0.
int BoxMulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The 64-bit product can't overflow, and multiplying first keeps the fraction: 50 * 3 / 100
    // gives 1, where 3 / 100 first would give 0. The quotient is cut toward zero.
    return static_cast<int>(static_cast<long long>(a) * b / c);
}
} // namespace

bool ReadDrawJsonInt(const json::Object& object, const char* pszName, int& nOut)
{
    // The output is cleared before any check, so a missing or unusable member leaves 0 and not the
    // caller's former value.
    nOut = 0;
    const json::UnknownElement* pMember = FindBoxMember(object, pszName);
    if (pMember == nullptr || pMember->Type() != json::NumberElement)
        return false;
    const double dValue = pMember->Get<json::Number>().Value();
    // Tested before the cast, because converting a double outside the int range is undefined. 3.0
    // is accepted; 3.5 and 2147483648 are refused.
    if (!std::isfinite(dValue) || dValue != std::floor(dValue) ||
        dValue < std::numeric_limits<int>::min() || dValue > std::numeric_limits<int>::max())
        return false;
    nOut = static_cast<int>(dValue);
    return true;
}

bool ReadDrawJsonReal(const json::Object& object, const char* pszName, double& dOut)
{
    dOut = 0.0;
    const json::UnknownElement* pMember = FindBoxMember(object, pszName);
    if (pMember == nullptr || pMember->Type() != json::NumberElement)
        return false;
    const double dValue = pMember->Get<json::Number>().Value();
    if (!std::isfinite(dValue))
        return false;
    dOut = dValue;
    return true;
}

bool ReadDrawJsonString(const json::Object& object, const char* pszName, CString& strOut)
{
    strOut.Empty();
    const json::UnknownElement* pMember = FindBoxMember(object, pszName);
    if (pMember == nullptr || pMember->Type() != json::StringElement)
        return false;
    strOut = pMember->Get<json::String>().Value().c_str();
    return true;
}

// Projects the point on the line and uses the foot if it lies between the ends, otherwise the
// nearer end. For the segment (0,0)-(10,0), the point (5,3) has its foot at (5,0) and distance 3;
// (14,3) has its foot beyond the end, so the distance is 5, measured to (10,0).
double PointToSegmentDistance(double x, double y, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // A segment of no length would divide by zero below, so it is measured as a point.
    if (dx == 0.0 && dy == 0.0)
        return std::hypot(x - x1, y - y1);
    // The foot of the perpendicular on the line through the ends.
    const double t = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy);
    const double fx = x1 + t * dx;
    const double fy = y1 + t * dy;
    const bool bInX = fx >= std::min(x1, x2) && fx <= std::max(x1, x2);
    const bool bInY = fy >= std::min(y1, y2) && fy <= std::max(y1, y2);
    if (bInX && bInY)
        return std::hypot(x - fx, y - fy);
    return std::min(std::hypot(x - x1, y - y1), std::hypot(x - x2, y - y2));
}

// The object ------------------------------------------------------------------------------------

CBoxTool::CBoxTool() : m_clrColor(GetDrawToolColor()) {}

CBoxTool* CBoxTool::Clone() const
{
    return new CBoxTool(*this);
}

// Without a manager the rectangle stays empty. Callers here ignore the result and rely on that: no
// anchor is hit and no handle is drawn in an empty plot.
bool CBoxTool::GetPlot(RECT& rect) const
{
    ::SetRectEmpty(&rect);
    if (m_pManager == nullptr)
        return false;
    m_pManager->GetPlotRect(rect);
    return true;
}

void CBoxTool::SetData(int nTime1, double dPrice1, int nTime2, double dPrice2)
{
    m_nTime1 = nTime1;
    m_dPrice1 = dPrice1;
    m_nTime2 = nTime2;
    m_dPrice2 = dPrice2;
}

// Takes 0 for both points, 1 or 2 for one of them, as DataToScreen does. Without a manager the
// stored values stay as they were.
void CBoxTool::ScreenToData(int nWhich)
{
    if (m_pManager == nullptr)
        return;
    if (nWhich == 0 || nWhich == 1)
    {
        m_nTime1 = m_pManager->XToTime(m_x1);
        m_dPrice1 = m_pManager->YToPrice(m_y1);
    }
    if (nWhich == 0 || nWhich == 2)
    {
        m_nTime2 = m_pManager->XToTime(m_x2);
        m_dPrice2 = m_pManager->YToPrice(m_y2);
    }
}

void CBoxTool::DataToScreen(int nWhich)
{
    if (m_pManager == nullptr)
        return;
    if (nWhich == 0 || nWhich == 1)
    {
        m_x1 = m_pManager->TimeToX(m_nTime1);
        m_y1 = m_pManager->PriceToY(m_dPrice1);
    }
    if (nWhich == 0 || nWhich == 2)
    {
        m_x2 = m_pManager->TimeToX(m_nTime2);
        m_y2 = m_pManager->PriceToY(m_dPrice2);
    }
}

// Drawing ---------------------------------------------------------------------------------------

void CBoxTool::DrawPreview(int nDragging)
{
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (!toolDC.IsAttached())
        return;
    toolDC.SelectClip();
    DrawShape(toolDC.GetDC(), toolDC.GetSolidPen(), toolDC.GetDotPen(), 0, nDragging);
    toolDC.UnselectClip();
}

// The preview has to begin first, since DrawPreview does nothing on a detached DC. Both points
// start at the press position, but just the first gets its time and price here; the second gets
// them in DragTo or EndDrag.
void CBoxTool::BeginDrag(int x, int y)
{
    GetDrawToolDC().BeginPreview(m_pManager, m_clrColor);
    m_x1 = m_x2 = x;
    m_y1 = m_y2 = y;
    ScreenToData(1);
    DataToScreen(1);
    DrawPreview(1);
}

void CBoxTool::DragTo(UINT /*nFlags*/, int x, int y)
{
    if (!GetDrawToolDC().IsAttached())
        return;
    m_x2 = x;
    m_y2 = y;
    // Going to data and back puts the point where its stored time and price are drawn, so the
    // preview matches the later Draw.
    ScreenToData(2);
    DataToScreen(2);
    DrawPreview(1);
}

void CBoxTool::EndDrag()
{
    DrawPreview(1);
    ClearLabelRect();
    ScreenToData(2);
    DataToScreen(2);
    GetDrawToolDC().EndPreview();
}

void CBoxTool::Draw(CDC* pDC, BOOL bSelected)
{
    if (pDC == nullptr)
        return;
    // Subtracting from white inverts each colour channel without a borrow, as long as the colour
    // fits in 24 bits: 0x0000FF becomes 0xFFFF00.
    const COLORREF clr = bSelected ? static_cast<COLORREF>(0xFFFFFF - m_clrColor) : m_clrColor;
    CPen pen;
    CPen penDot;
    pen.CreatePen(m_nLineStyle, m_nLineWidth, clr);
    penDot.CreatePen(PS_DOT, 1, clr);
    const HGDIOBJ hOldBrush = pDC->SelectObject(::GetStockObject(NULL_BRUSH));
    const HGDIOBJ hOldPen = pDC->SelectObject(pen.GetSafeHandle());
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("smallint");
    const HGDIOBJ hOldFont = pFont != nullptr ? pDC->SelectObject(pFont->GetSafeHandle()) : nullptr;
    const COLORREF clrOldText = pDC->SetTextColor(clr);

    // Pixels are recomputed from time and price on each draw. Pixel changes made by Move are
    // therefore lost here unless ScreenToData has stored them first.
    DataToScreen(0);
    RECT rcPlot{};
    GetPlot(rcPlot);
    CRgn rgnClip;
    rgnClip.CreateRectRgnIndirect(&rcPlot);
    pDC->SelectClipRgn(&rgnClip);
    DrawShape(pDC, &pen, &penDot, 1, 0);
    pDC->SelectClipRgn(nullptr);

    pDC->SetTextColor(clrOldText);
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
    // The old objects go back before pen and penDot are destroyed, because GDI can't delete a pen
    // that is still selected.
    pDC->SelectObject(hOldBrush);
    pDC->SelectObject(hOldPen);
}

void CBoxTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int /*nLabels*/,
                         int /*nDragging*/)
{
    // Without this, segments of earlier draws would pile up and HitBody would still find the shape
    // at its old places.
    m_arrSegments.clear();
    DrawLine(pDC, pPen, m_x1, m_y1, m_x2, m_y1);
    DrawLine(pDC, pPen, m_x1, m_y1, m_x1, m_y2);
    DrawLine(pDC, pPen, m_x1, m_y2, m_x2, m_y2);
    DrawLine(pDC, pPen, m_x2, m_y2, m_x2, m_y1);
}

void CBoxTool::DrawLine(CDC* pDC, CPen* pPen, int x1, int y1, int x2, int y2)
{
    if (pDC != nullptr)
    {
        const HGDIOBJ hOldPen =
            pPen != nullptr ? pDC->SelectObject(pPen->GetSafeHandle()) : nullptr;
        pDC->MoveTo(x1, y1);
        pDC->LineTo(x2, y2);
        if (hOldPen != nullptr)
            pDC->SelectObject(hOldPen);
    }
    // Recorded even without a DC, always as a pair of ends, which is the layout HitBody steps
    // through.
    m_arrSegments.push_back(POINT{x1, y1});
    m_arrSegments.push_back(POINT{x2, y2});
}

void CBoxTool::DrawHandles(CDC* pDC)
{
    if (pDC == nullptr)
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
    invert(m_x1, m_y1);
    // Inverting the same pixels twice restores them, so two coinciding points get one handle; a
    // second would wipe out the first.
    if (m_x1 != m_x2 || m_y1 != m_y2)
        invert(m_x2, m_y2);
}

// Extends the line from the first point through the second to the left or right plot edge. From
// (100,50) through (120,60) with the right edge at 300, the end is y = 50 + 200 * 10 / 20 = 150.
// That y may lie above or below the plot; the clip region trims what is painted.
void CBoxTool::RayToEdge(int x1, int y1, int x2, int y2, CDC* pDC, CPen* pPen, int nLabels,
                         int nDragging)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    int xEnd = 0;
    int yEnd = 0;
    if (x1 == x2)
    {
        // Straight down, wherever the second point lies.
        xEnd = x2;
        yEnd = rcPlot.bottom;
    }
    else if (x2 < x1)
    {
        xEnd = rcPlot.left;
        yEnd = y1 + BoxMulDiv(rcPlot.left - x1, y2 - y1, x2 - x1);
    }
    else
    {
        xEnd = rcPlot.right;
        yEnd = y1 + BoxMulDiv(rcPlot.right - x1, y2 - y1, x2 - x1);
    }
    DrawLine(pDC, pPen, x1, y1, xEnd, yEnd);
    // DrawPreview passes 0 labels and its dragging flag, Draw passes 1 and 0, so the slope text
    // appears during a drag and not on the finished shape.
    if (nLabels == 0 && nDragging == 1)
        SlopeLabel(pDC);
}

void CBoxTool::FullLine(int x1, int y1, int x2, int y2, CDC* pDC, CPen* pPen, int /*nLabels*/,
                        int /*nDragging*/)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    if (x1 == x2 && y1 == y2)
        return;
    // A vertical or horizontal line runs across the whole plot as one segment, so it is seen
    // and hit along its length.
    if (x1 == x2)
    {
        DrawLine(pDC, pPen, x1, rcPlot.top, x1, rcPlot.bottom);
        return;
    }
    if (y1 == y2)
    {
        DrawLine(pDC, pPen, rcPlot.left, y1, rcPlot.right, y1);
        return;
    }
    // Ordering the points by y makes dy positive and leaves the line itself unchanged. dx may
    // still be negative, so both the top and the bottom are checked at each side.
    if (y2 < y1)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // Starts at the left and right edges and, where y leaves the plot, moves along the line to the
    // top or bottom. In a plot of 300 by 200, (100,50) and (120,70) give y = -50 at the left,
    // moved to (50,0), and y = 250 at the right, moved to (250,200).
    int xIn = rcPlot.left;
    int yIn = y1 + BoxMulDiv(rcPlot.left - x1, dy, dx);
    if (yIn < rcPlot.top)
    {
        yIn = rcPlot.top;
        xIn = x1 + BoxMulDiv(rcPlot.top - y1, dx, dy);
    }
    else if (yIn > rcPlot.bottom)
    {
        yIn = rcPlot.bottom;
        xIn = x1 + BoxMulDiv(rcPlot.bottom - y1, dx, dy);
    }
    int xOut = rcPlot.right;
    int yOut = y1 + BoxMulDiv(rcPlot.right - x1, dy, dx);
    if (yOut > rcPlot.bottom)
    {
        yOut = rcPlot.bottom;
        xOut = x1 + BoxMulDiv(rcPlot.bottom - y1, dx, dy);
    }
    else if (yOut < rcPlot.top)
    {
        yOut = rcPlot.top;
        xOut = x1 + BoxMulDiv(rcPlot.top - y1, dx, dy);
    }
    DrawLine(pDC, pPen, xIn, yIn, xOut, yOut);
}

// Gives the price change per bar and the angle on screen. A rise of 1.00 over 4 bars, drawn 40
// pixels right and 20 up, reads "0.250/D,26'". The angle depends on the chart's scale, the first
// number does not.
CString CBoxTool::SlopeText()
{
    CString strText;
    const int nBar1 = m_pManager != nullptr ? m_pManager->XToBar(m_x1) : 0;
    const int nBar2 = m_pManager != nullptr ? m_pManager->XToBar(m_x2) : 0;
    // Either difference of 0 would mean a division by zero below, so the line counts as vertical;
    // equal prices give 270'.
    if (nBar1 == nBar2 || m_x1 == m_x2)
    {
        strText = m_dPrice1 < m_dPrice2 ? "90'" : "270'";
        return strText;
    }
    // The screen angle, in real arithmetic and truncated toward zero.
    const double dAngle =
        std::atan(static_cast<double>(m_y1 - m_y2) / static_cast<double>(m_x2 - m_x1)) * 180 /
        3.1415926;
    strText.Format("%.03f/D,%d'", (m_dPrice2 - m_dPrice1) / (nBar2 - nBar1),
                   static_cast<int>(dAngle));
    return strText;
}

void CBoxTool::SlopeLabel(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const CString strText = SlopeText();
    // Wipes the label of the previous drag step, whose rectangle is kept in m_rcLabel, before the
    // new size and place overwrite it.
    if (!::IsRectEmpty(&m_rcLabel))
        pDC->FillSolidRect(&m_rcLabel, CResourceManager::getInstance()->GetAppColor("background"));
    const CSize size = pDC->GetTextExtent(strText);
    m_rcLabel.right = m_x1 - 2;
    m_rcLabel.bottom = m_y1 - 2;
    m_rcLabel.left = m_rcLabel.right - size.cx;
    m_rcLabel.top = m_rcLabel.bottom - size.cy;
    const COLORREF clrOld = pDC->SetTextColor(m_clrColor);
    RECT rcText = m_rcLabel;
    pDC->DrawText(strText, &rcText, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    pDC->SetTextColor(clrOld);
}

// Hit tests and moves ---------------------------------------------------------------------------

BOOL CBoxTool::IsBigEnough()
{
    // One direction is enough: 6 by 0 pixels passes, 5 by 5 does not.
    return std::abs(m_x2 - m_x1) > 5 || std::abs(m_y2 - m_y1) > 5;
}

BOOL CBoxTool::HitBody(int x, int y)
{
    for (size_t i = 0; i + 1 < m_arrSegments.size(); i += 2)
    {
        const POINT& a = m_arrSegments[i];
        const POINT& b = m_arrSegments[i + 1];
        if (PointToSegmentDistance(x, y, a.x, a.y, b.x, b.y) <= 3.0)
            return TRUE;
    }
    return FALSE;
}

int CBoxTool::HitTest(int x, int y)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    // Anchors come before the body because the box's lines pass through them; tested later, they
    // would be reported as part 3. Where both squares overlap, the first point wins.
    if (BoxAnchorHit(m_x1, m_y1, x, y, rcPlot))
        return 1;
    if (BoxAnchorHit(m_x2, m_y2, x, y, rcPlot))
        return 2;
    return HitBody(x, y) ? 3 : 0;
}

// nPart takes the results of HitTest: 1 or 2 puts that point at x, y, anything else shifts the
// whole shape. The shift is added to the coordinates passed in, not to the current ones, so
// repeating a call with x1 = 100 and dx = 7 gives 107 again.
void CBoxTool::Move(int x, int y, int nPart, int x1, int y1, int x2, int y2, int dx, int dy)
{
    if (nPart == 1)
    {
        m_x1 = x;
        m_y1 = y;
    }
    else if (nPart == 2)
    {
        m_x2 = x;
        m_y2 = y;
    }
    else
    {
        m_x1 = x1 + dx;
        m_y1 = y1 + dy;
        m_x2 = x2 + dx;
        m_y2 = y2 + dy;
    }
}

void CBoxTool::GetAnchors(int& x1, int& y1, int& x2, int& y2) const
{
    x1 = m_x1;
    y1 = m_y1;
    x2 = m_x2;
    y2 = m_y2;
}

void CBoxTool::ResetColor()
{
    m_clrColor = GetDrawToolColor();
}

// Saved form ------------------------------------------------------------------------------------

int CBoxTool::ReadJson(const json::Object* pObject)
{
    // A null object changes nothing and returns 0. Otherwise the result is 1 even when members are
    // missing, and those become 0.
    if (pObject == nullptr)
        return 0;
    const json::Object& object = *pObject;
    int nVersion = 0;
    ReadDrawJsonInt(object, "ver", nVersion);
    m_nVersion = static_cast<short>(nVersion);
    ReadDrawJsonInt(object, "l", m_nTime1);
    ReadDrawJsonInt(object, "r", m_nTime2);
    ReadDrawJsonReal(object, "t", m_dPrice1);
    ReadDrawJsonReal(object, "b", m_dPrice2);
    ReadDrawJsonInt(object, "lt", m_nLineStyle);
    ReadDrawJsonInt(object, "lw", m_nLineWidth);
    // The saved colour comes back; an item without one takes the tools' colour.
    int nColor = 0;
    // The range check also keeps the inversion for the selected state from wrapping around.
    if (ReadDrawJsonInt(object, "cl", nColor) && nColor >= 0 && nColor <= 0xFFFFFF)
        m_clrColor = static_cast<COLORREF>(nColor);
    else
        m_clrColor = GetDrawToolColor();
    return 1;
}

// Writes bare members without enclosing braces. The version is written as 4 whatever was read, and
// prices are rounded to three decimals, so 12.34567 comes back as 12.346.
void CBoxTool::WriteJson(CString& strText) const
{
    strText.Format("\"dt\":\"%s\",\"ver\":%d,\"cht\":\"\",\"l\":%d,\"r\":%d,\"t\":%.3f,\"b\":%.3f,"
                   "\"cl\":%d,\"lt\":%d,\"lw\":%d",
                   ClassName(), 4, m_nTime1, m_nTime2, m_dPrice1, m_dPrice2,
                   static_cast<int>(m_clrColor), m_nLineStyle, m_nLineWidth);
}
