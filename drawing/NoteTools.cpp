#include "drawing/NoteTools.h"

#include "core/base/DrawRoutines.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/wqframe/ResourceManager.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kNoteGlyphs[kDrawGlyphCount] = {"Ⅰ", "Ⅱ", "Ⅲ", "Ⅳ", "Ⅴ", "Ⅵ", "Ⅶ", "Ⅷ", "Ⅸ", "Ⅹ",
                                                  "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩",
                                                  "■", "□", "▲", "△", "▼", "▽", "◆", "◇", "●", "○",
                                                  "★", "☆", "←", "↑", "→", "↓", "↖", "↗", "↘", "↙"};

bool NoteInRect(int x, int y, int nLeft, int nTop, int nRight, int nBottom)
{
    const RECT rc{nLeft, nTop, nRight, nBottom};
    const POINT pt{x, y};
    return ::PtInRect(&rc, pt) != FALSE;
}

// The outline of a rectangle with the pen given and no fill.
void NoteOutline(CDC* pDC, CPen* pPen, const RECT& rc)
{
    if (pDC == nullptr)
        return;
    const HGDIOBJ hOldPen = pPen != nullptr ? pDC->SelectObject(pPen->GetSafeHandle()) : nullptr;
    const HGDIOBJ hOldBrush = pDC->SelectObject(::GetStockObject(NULL_BRUSH));
    pDC->Rectangle(&rc);
    pDC->SelectObject(hOldBrush);
    if (hOldPen != nullptr)
        pDC->SelectObject(hOldPen);
}
} // namespace

const char* GetDrawGlyph(int nGlyph)
{
    if (nGlyph < 0 || nGlyph >= kDrawGlyphCount)
        return nullptr;
    return kNoteGlyphs[nGlyph];
}

// The one-point base ------------------------------------------------------------------------------

void CPointTool::DrawHandles(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    RECT rcPlot{};
    GetPlot(rcPlot);
    RECT rcHandle{m_x2 - 2, m_y2 - 2, m_x2 + 3, m_y2 + 3};
    RECT rcMeet{};
    if (::IntersectRect(&rcMeet, &rcHandle, &rcPlot))
        pDC->InvertRect(&rcHandle);
}

int CPointTool::HitTest(int x, int y)
{
    RECT rcPlot{};
    GetPlot(rcPlot);
    // The square from (x2 - 2, y2 - 2) to (x2 + 2, y2 + 2), both ends included.
    const RECT rcSquare{m_x2 - 2, m_y2 - 2, m_x2 + 3, m_y2 + 3};
    RECT rcMeet{};
    const POINT pt{x, y};
    if (::IntersectRect(&rcMeet, &rcSquare, &rcPlot) && ::PtInRect(&rcSquare, pt))
        return 2;
    return HitBody(x, y) ? 3 : 0;
}

// The text note ---------------------------------------------------------------------------------

CTextTool::CTextTool()
{
    m_font.CreatePointFont(90, "宋体");
}

CTextTool::CTextTool(const CTextTool& other)
    : CPointTool(other), m_strText(other.m_strText), m_rcText(other.m_rcText)
{
    m_font.CreatePointFont(90, "宋体");
}

CTextTool::~CTextTool() = default;

void CTextTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int /*nDragging*/)
{
    m_arrSegments.clear();
    if (pDC == nullptr)
        return;
    const HGDIOBJ hOldFont = pDC->SelectObject(m_font.GetSafeHandle());
    const CSize size = pDC->GetTextExtent(m_strText);
    int w = size.cx;
    int h = size.cy;
    if (w > kWrapWidth)
    {
        // Two lines' room; what does not fit is cut off.
        w = kWrapWidth;
        h = kWrapHeight;
    }
    m_rcText = RECT{m_x2, m_y2 - h - 1, m_x2 + w + 1, m_y2};
    if (nLabels)
    {
        const int nOldMode = pDC->SetBkMode(TRANSPARENT);
        RECT rcDraw = m_rcText;
        pDC->DrawText(m_strText, &rcDraw, DT_WORDBREAK | DT_EDITCONTROL | DT_LEFT);
        pDC->SetBkMode(nOldMode);
    }
    else
    {
        NoteOutline(pDC, pPen, m_rcText);
    }
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
}

BOOL CTextTool::HitBody(int x, int y)
{
    return NoteInRect(x, y, m_rcText.left, m_rcText.top, m_rcText.right, m_rcText.bottom);
}

CString CTextTool::EscapeJsonText(const CString& strText)
{
    CString strOut;
    const char* psz = strText.GetString();
    for (int i = 0; i < strText.GetLength(); ++i)
    {
        // Byte by byte: a double-byte character's trail byte of 0x5C is doubled like any
        // backslash, and reads back as the one byte it was.
        const unsigned char c = static_cast<unsigned char>(psz[i]);
        switch (c)
        {
        case '\\':
            strOut += "\\\\";
            break;
        case '"':
            strOut += "\\\"";
            break;
        case '\r':
            strOut += "\\r";
            break;
        case '\n':
            strOut += "\\n";
            break;
        case '\t':
            strOut += "\\t";
            break;
        default:
            if (c < 0x20)
            {
                char szEscape[8];
                std::snprintf(szEscape, sizeof(szEscape), "\\u%04X", static_cast<unsigned>(c));
                strOut += szEscape;
            }
            else
            {
                strOut += static_cast<char>(c);
            }
        }
    }
    return strOut;
}

int CTextTool::ReadJson(const json::Object* pObject)
{
    if (!CBoxTool::ReadJson(pObject))
        return 0;
    int nIgnored = 0;
    ReadDrawJsonInt(*pObject, "sv", nIgnored);
    // A text saved as anything but a string reads as no text.
    ReadDrawJsonString(*pObject, "txt", m_strText);
    return 1;
}

void CTextTool::WriteJson(CString& strText) const
{
    CBoxTool::WriteJson(strText);
    CString strMore;
    strMore.Format(",\"sv\":%d,\"txt\":\"%s\"", 1, EscapeJsonText(m_strText).GetString());
    strText += strMore;
}

// The symbol note -------------------------------------------------------------------------------

void CBMPTool::DrawShape(CDC* pDC, CPen* pPen, CPen* /*pDotPen*/, int nLabels, int /*nDragging*/)
{
    m_arrSegments.clear();
    if (m_pManager == nullptr || pDC == nullptr)
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    // The arrows follow the bar width, so zooming makes them bigger.
    const int d = static_cast<int>(m_pManager->GetBarWidth() + 0.5);
    const int e = d / 2;
    if (m_nSymbol == kFallArrow)
    {
        if (nLabels)
            DrawArrowGlyph(-1, pSkin->GetAppColor("fall"), m_x2, m_y2 - d, e, e, pDC);
        else
            NoteOutline(pDC, pPen, RECT{m_x2 - e, m_y2 - d, m_x2 + e, m_y2});
    }
    else if (m_nSymbol == kRiseArrow)
    {
        if (nLabels)
            DrawArrowGlyph(1, pSkin->GetAppColor("rise"), m_x2, m_y2, e, e, pDC);
        else
            NoteOutline(pDC, pPen, RECT{m_x2 - e, m_y2, m_x2 + e, m_y2 + d});
    }
    else if (m_nSymbol == kPriceMark)
    {
        DrawPriceMark(pDC, pPen, nLabels);
    }
    else if (m_nSymbol >= kFirstGlyph && m_nSymbol <= kLastGlyph)
    {
        DrawGlyph(pDC, pPen, nLabels);
    }
}

void CBMPTool::DrawPriceMark(CDC* pDC, CPen* pPen, int nLabels)
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pFont = pSkin->GetAppFont("smalltext");
    const HGDIOBJ hOldFont = pFont != nullptr ? pDC->SelectObject(pFont->GetSafeHandle()) : nullptr;
    CString strPrice;
    strPrice.Format("%.2f", m_pManager->YToPrice(m_y2));
    const CSize size = pDC->GetTextExtent(strPrice);
    const RECT rcMarker{m_x2 - 2, m_y2 - 2, m_x2 + 2, m_y2 + 2};
    RECT rcPlot{};
    GetPlot(rcPlot);
    // The box goes above left of the marker, below right where the plot has no room.
    int bx = m_x2 - size.cx - 24;
    if (bx < rcPlot.left)
        bx = m_x2 + 20;
    int by = m_y2 - size.cy - 28;
    if (by < rcPlot.top)
        by = m_y2 + 24;
    m_rcBox = RECT{bx, by, bx + size.cx + 4, by + size.cy + 4};
    const int xCentre = (m_rcBox.left + m_rcBox.right) / 2;
    const int yCentre = (m_rcBox.top + m_rcBox.bottom) / 2;
    if (nLabels)
    {
        CPen pen(PS_SOLID, 1, kPriceMarkColor);
        pDC->FillSolidRect(&rcMarker, kPriceMarkColor);
        DrawLine(pDC, &pen, xCentre, yCentre, m_x2, m_y2);
        // The box's sides are hit like drawn lines: left, bottom, right, top.
        const POINT arrSides[8] = {{m_rcBox.left, m_rcBox.top},     {m_rcBox.left, m_rcBox.bottom},
                                   {m_rcBox.left, m_rcBox.bottom},  {m_rcBox.right, m_rcBox.bottom},
                                   {m_rcBox.right, m_rcBox.bottom}, {m_rcBox.right, m_rcBox.top},
                                   {m_rcBox.right, m_rcBox.top},    {m_rcBox.left, m_rcBox.top}};
        m_arrSegments.insert(m_arrSegments.end(), arrSides, arrSides + 8);
        pDC->FillSolidRect(&m_rcBox, kPriceMarkColor);
        const COLORREF clrOld = pDC->SetTextColor(RGB(0, 0, 0));
        const int nOldMode = pDC->SetBkMode(TRANSPARENT);
        RECT rcText = m_rcBox;
        pDC->DrawText(strPrice, &rcText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->SetBkMode(nOldMode);
        pDC->SetTextColor(clrOld);
    }
    else
    {
        NoteOutline(pDC, pPen, rcMarker);
        NoteOutline(pDC, pPen, m_rcBox);
        DrawLine(pDC, pPen, xCentre, yCentre, m_x2, m_y2);
    }
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
}

void CBMPTool::DrawGlyph(CDC* pDC, CPen* pPen, int nLabels)
{
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext");
    const HGDIOBJ hOldFont = pFont != nullptr ? pDC->SelectObject(pFont->GetSafeHandle()) : nullptr;
    const char* pszGlyph = GetDrawGlyph(m_nSymbol - kFirstGlyph);
    const CSize size = pDC->GetTextExtent(pszGlyph, static_cast<int>(std::strlen(pszGlyph)));
    RECT rc{m_x2, m_y2 - size.cy - 1, m_x2 + size.cx + 1, m_y2};
    if (nLabels)
    {
        const int nOldMode = pDC->SetBkMode(TRANSPARENT);
        pDC->DrawText(pszGlyph, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->SetBkMode(nOldMode);
    }
    else
    {
        NoteOutline(pDC, pPen, rc);
    }
    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
}

BOOL CBMPTool::HitBody(int x, int y)
{
    if (m_nSymbol == kPriceMark)
        return CBoxTool::HitBody(x, y);
    const int d = m_pManager != nullptr ? static_cast<int>(m_pManager->GetBarWidth() + 0.5) : 0;
    const int nHalf = (d + 1) / 2;
    if (m_nSymbol == kFallArrow)
        return NoteInRect(x, y, m_x2 - nHalf, m_y2 - d, m_x2 + nHalf, m_y2);
    if (m_nSymbol == kRiseArrow)
        return NoteInRect(x, y, m_x2 - nHalf, m_y2, m_x2 + nHalf, m_y2 + d);
    return NoteInRect(x, y, m_x2 - 10, m_y2 - 10, m_x2 + 10, m_y2 + 10);
}

int CBMPTool::ReadJson(const json::Object* pObject)
{
    if (!CBoxTool::ReadJson(pObject))
        return 0;
    int nIgnored = 0;
    ReadDrawJsonInt(*pObject, "sv", nIgnored);
    // A symbol without a whole-number "bn" is a rise arrow.
    ReadDrawJsonInt(*pObject, "bn", m_nSymbol);
    return 1;
}

void CBMPTool::WriteJson(CString& strText) const
{
    CBoxTool::WriteJson(strText);
    CString strMore;
    strMore.Format(",\"sv\":%d,\"bn\":%d", 1, m_nSymbol);
    strText += strMore;
}
