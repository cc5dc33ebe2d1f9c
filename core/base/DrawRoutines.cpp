/*
 * Draws small shapes, texts, lines, gradients and images onto a device context that the caller
 * supplies. Several routines take their colours and fonts from the skin, others get them as
 * arguments. Pens, brushes and fonts selected here are put back before returning, and a null
 * device context draws nothing. The only state kept between calls is the pair of fonts cached by
 * SuspendedMarkFont.
 */
#include "core/base/DrawRoutines.h"

#include "core/base/ShellServices.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Selects a pen and a brush for the life of the object and puts the old ones back.
class SelectedPenBrush
{
public:
    SelectedPenBrush(CDC* pDC, CPen* pPen, CBrush* pBrush) : m_pDC(pDC)
    {
        // A null pen or brush means that the one already in the device context stays, and the null
        // old handle tells the destructor to leave it alone.
        m_hOldPen = pPen ? pDC->SelectObject(static_cast<HGDIOBJ>(pPen->m_hObject)) : nullptr;
        m_hOldBrush = pBrush ? pDC->SelectObject(static_cast<HGDIOBJ>(pBrush->m_hObject)) : nullptr;
    }
    ~SelectedPenBrush()
    {
        if (m_hOldBrush)
            m_pDC->SelectObject(m_hOldBrush);
        if (m_hOldPen)
            m_pDC->SelectObject(m_hOldPen);
    }
    // A copy would restore the old objects a second time, so copying is ruled out.
    SelectedPenBrush(const SelectedPenBrush&) = delete;
    SelectedPenBrush& operator=(const SelectedPenBrush&) = delete;

private:
    CDC* m_pDC;
    HGDIOBJ m_hOldPen;
    HGDIOBJ m_hOldBrush;
};

// Bytes of the first nChars characters of the text: a byte of 0x80 or more followed by a byte
// of 0x40 or more is one character of two bytes.
int BytesOfChars(const char* p, int nLength, int nChars)
{
    int i = 0;
    for (int n = 0; n < nChars && i < nLength; ++n)
    {
        const auto b = static_cast<unsigned char>(p[i]);
        // A lead byte at the very end counts as one byte, so the result never exceeds nLength. For
        // the bytes C4 E3 41, one character gives 2 and two characters give 3.
        if (b >= 0x80 && i + 1 < nLength && static_cast<unsigned char>(p[i + 1]) >= 0x40)
            i += 2;
        else
            i += 1;
    }
    return i;
}

// Draws a polygon of unit points scaled as the glyphs are.
void DrawUnitPolygon(CDC* pDC, const int (*pUnits)[2], int nCount, int x, int y, int nWidth,
                     int nHeight)
{
    // One unit is a third of the given size, at least one pixel so that tiny glyphs do not
    // collapse. A width of 10 gives 3 pixels a unit, which puts a point at unit 3 nine pixels from
    // x.
    const int sx = std::max(nWidth / 3, 1);
    const int sy = std::max(nHeight / 3, 1);
    // Room for eight points; nCount must not exceed that. The largest glyph here has seven.
    POINT pts[8];
    for (int i = 0; i < nCount; ++i)
        pts[i] = POINT{x + sx * pUnits[i][0], y + sy * pUnits[i][1]};
    pDC->Polygon(pts, nCount);
}

// One channel of step i of n from B towards A, the fraction truncated.
int GradientChannel(int a, int b, int i, int n)
{
    // Multiplying before dividing keeps the precision: from 100 towards 200 in 3 steps gives 100,
    // 133 and 166, so A itself is not reached. n must not be zero.
    return b + i * (a - b) / n;
}

} // namespace

void DrawFramedBox(CDC* pDC, int nLeft, int nTop, int nRight, int nBottom)
{
    if (pDC == nullptr)
        return;
    CPen pen(PS_SOLID, 1, GetSkinColor("little_border"));
    CBrush brush(GetSkinColor("tips_background"));
    // Declared after the pen and brush, so it is destroyed first and takes them out of the device
    // context before they are deleted. The other routines using this class depend on the same
    // order.
    SelectedPenBrush selected(pDC, &pen, &brush);
    pDC->Rectangle(nLeft, nTop, nRight, nBottom);
}

void DrawNoDataText(HWND hBlockWnd, CDC* pDC, const RECT& rect)
{
    if (pDC == nullptr)
        return;
    // The passed rectangle is only a fallback: a live window's client area replaces it.
    CRect rc(rect);
    if (hBlockWnd != nullptr && ::IsWindow(hBlockWnd))
        ::GetClientRect(hBlockWnd, &rc);
    if (rc.IsRectEmpty())
        return;
    CFont* pFont = GetSkinFont("normaltext");
    // Without a skin font the text is drawn in whatever font the device context holds, and there
    // is nothing to restore afterwards.
    CFont* pOldFont = pFont ? pDC->SelectObject(pFont) : nullptr;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("text"));
    pDC->DrawText("- 暂无数据 -", &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

namespace
{
CFont* SuspendedMarkFont(BOOL bLarge)
{
    static CFont fonts[2];
    static bool bMade[2] = {false, false};
    const int n = bLarge ? 1 : 0;
    if (!bMade[n])
    {
        // Set before the font is made, so a failed creation is not tried again at each paint; the
        // caller then gets null and keeps the current font.
        bMade[n] = true;
        LOGFONT lf{};
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        // A positive height asks GDI for the height of the whole character cell, and a width of 0
        // lets it choose the matching width.
        lf.lfHeight = bLarge ? 32 : 16;
        lf.lfWidth = 0;
        if (!bLarge)
            lf.lfWeight = 700;
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", bLarge ? "雅黑" : "宋体");
        fonts[n].CreateFontIndirect(&lf);
    }
    return fonts[n].m_hObject ? &fonts[n] : nullptr;
}
} // namespace

void DrawSuspendedMark(CDC* pDC, const RECT& rect, UINT nFormat, BOOL bLarge)
{
    if (pDC == nullptr)
        return;
    CFont* pFont = SuspendedMarkFont(bLarge);
    CFont* pOldFont = pFont ? pDC->SelectObject(pFont) : nullptr;
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("rise"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rc(rect);
    pDC->DrawText("停牌", &rc, nFormat);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

// Draws the text one row at a time and returns the number of rows drawn. Each call to DrawTextEx
// gets the rest of the text and a rectangle one row high, and reports how much it consumed; the
// next row starts there. nBytesUsed tells the caller how far the text got, and nLastLineBytes how
// much of it the last drawn row took.
int DrawWrappedText(CDC* pDC, const CString& strText, const RECT& rect, int nLineHeight,
                    int& nBytesUsed, int& nLastLineBytes)
{
    // Cleared before the checks, so the caller reads zeros after an early return too.
    nBytesUsed = 0;
    nLastLineBytes = 0;
    const CRect rc(rect);
    if (pDC == nullptr || rc.IsRectEmpty() || strText.IsEmpty() || nLineHeight <= 0)
        return 0;
    // Only whole rows count: a height of 50 with rows of 16 gives 3, and a rectangle lower than
    // one row gives 0 and draws nothing.
    const int nFit = rc.Height() / nLineHeight;
    const char* p = strText.GetString();
    const int nLength = strText.GetLength();
    int nLines = 0;
    for (int i = 0; i < nFit && nBytesUsed < nLength; ++i)
    {
        CRect line(rc.left, rc.top + i * nLineHeight, rc.right, rc.top + (i + 1) * nLineHeight);
        UINT nFormat = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
        if (i == nFit - 1)
        {
            // The last row that fits uses only the left half of the width and ends in an ellipsis
            // if the text is longer.
            line.right = line.left + rc.Width() / 2;
            nFormat = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
        }
        DRAWTEXTPARAMS params;
        std::memset(&params, 0, sizeof(params));
        params.cbSize = sizeof(params);
        // DrawTextEx may rewrite an ellipsis into its buffer: give it a copy.
        CString strRest(p + nBytesUsed, nLength - nBytesUsed);
        ::DrawTextEx(pDC->GetSafeHdc(), strRest.GetBuffer(strRest.GetLength() + 4),
                     strRest.GetLength(), &line, nFormat, &params);
        strRest.ReleaseBuffer();
        // Without progress, the remaining rows would only repeat the same attempt.
        if (params.uiLengthDrawn == 0)
            break;
        // The drawn length is taken as characters while the text is addressed in bytes, so it is
        // converted to keep the next row from starting inside a two-byte character.
        const int nBytes = BytesOfChars(p + nBytesUsed, nLength - nBytesUsed,
                                        static_cast<int>(params.uiLengthDrawn));
        nBytesUsed += nBytes;
        nLastLineBytes = nBytes;
        ++nLines;
    }
    return nLines;
}

void DrawDashLine(int x1, int y1, int x2, int y2, int nDash, int nGap, CDC* pDC)
{
    // A dash of no length would never get anywhere.
    if (pDC == nullptr || nDash < 1)
        return;
    // A negative gap counts as none, so the step is at least nDash and the loops below always
    // advance.
    const int nStep = nDash + std::max(nGap, 0);
    // Only upright and level lines with ascending coordinates are drawn; slanted, reversed or
    // empty ones fall through both branches.
    if (x1 == x2 && y1 < y2)
    {
        for (int y = y1; y < y2; y += nStep)
        {
            pDC->MoveTo(x1, y);
            // The last dash is cut at the end of the line. From 0 to 9 with dash 4 and gap 2, the
            // dashes run 0 to 4 and 6 to 9. LineTo leaves out its end point, so a full dash covers
            // exactly nDash pixels.
            pDC->LineTo(x1, std::min(y + nDash, y2));
        }
    }
    else if (y1 == y2 && x1 < x2)
    {
        for (int x = x1; x < x2; x += nStep)
        {
            pDC->MoveTo(x, y1);
            pDC->LineTo(std::min(x + nDash, x2), y1);
        }
    }
}

void DrawArrowGlyph(int nDirection, COLORREF clr, int x, int y, int nWidth, int nHeight, CDC* pDC)
{
    if (pDC == nullptr)
        return;
    // Here x is the middle and y the top of the glyph. The points span six units each way, about
    // twice nWidth and nHeight.
    static const int kUp[][2] = {{0, 0}, {-3, 3}, {-1, 3}, {-1, 6}, {1, 6}, {1, 3}, {3, 3}};
    static const int kDown[][2] = {{0, 6}, {3, 3}, {1, 3}, {1, 0}, {-1, 0}, {-1, 3}, {-3, 3}};
    static const int kDiamond[][2] = {{0, 0}, {-3, 3}, {0, 6}, {3, 3}};
    CPen pen(PS_SOLID, 1, clr);
    CBrush brush(clr);
    SelectedPenBrush selected(pDC, &pen, &brush);
    const int nOldFill = ::SetPolyFillMode(pDC->GetSafeHdc(), ALTERNATE);
    if (nDirection > 0)
        DrawUnitPolygon(pDC, kUp, 7, x, y, nWidth, nHeight);
    else if (nDirection < 0)
        DrawUnitPolygon(pDC, kDown, 7, x, y, nWidth, nHeight);
    else
        DrawUnitPolygon(pDC, kDiamond, 4, x, y, nWidth, nHeight);
    // Zero means that the mode could not be set, so there is no old one to put back.
    if (nOldFill)
        ::SetPolyFillMode(pDC->GetSafeHdc(), nOldFill);
}

// Unlike the diamond of DrawArrowGlyph, this one is centred on (x, y) and uses the pen and brush
// that the caller has already selected.
void DrawDiamondGlyph(CDC* pDC, int x, int y, int nWidth, int nHeight)
{
    if (pDC == nullptr)
        return;
    static const int kDiamond[][2] = {{0, -3}, {-3, 0}, {0, 3}, {3, 0}};
    DrawUnitPolygon(pDC, kDiamond, 4, x, y, nWidth, nHeight);
}

COLORREF GetChangeColor(double dValue)
{
    // The margin keeps rounding noise from counting as a fall: -0.0005 still gets the "equal"
    // colour, -0.01 gets "fall".
    return dValue < -0.001 ? GetSkinColor("fall") : GetSkinColor("equal");
}

void DrawGradientLines(COLORREF clrA, COLORREF clrB, CDC* pDC, const RECT& rect, BOOL bVertical)
{
    if (pDC == nullptr)
        return;
    // bVertical means that the colour changes from top to bottom, so the lines themselves run
    // across. It starts at clrB and moves towards clrA; an empty or reversed rectangle gives no
    // steps.
    const int n = bVertical ? rect.bottom - rect.top : rect.right - rect.left;
    for (int i = 0; i < n; ++i)
    {
        const COLORREF clr = RGB(GradientChannel(GetRValue(clrA), GetRValue(clrB), i, n),
                                 GradientChannel(GetGValue(clrA), GetGValue(clrB), i, n),
                                 GradientChannel(GetBValue(clrA), GetBValue(clrB), i, n));
        CPen pen(PS_SOLID, 1, clr);
        SelectedPenBrush selected(pDC, &pen, nullptr);
        if (bVertical)
        {
            pDC->MoveTo(rect.left, rect.top + i);
            pDC->LineTo(rect.right, rect.top + i);
        }
        else
        {
            pDC->MoveTo(rect.left + i, rect.top);
            pDC->LineTo(rect.left + i, rect.bottom);
        }
    }
}

TRIVERTEX GradientVertex(LONG x, LONG y, COLORREF clr, COLOR16 nAlpha)
{
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    // TRIVERTEX channels have 16 bits, so the 8-bit value moves into the high byte: 0xFF becomes
    // 0xFF00.
    v.Red = static_cast<COLOR16>(GetRValue(clr) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(clr) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(clr) << 8);
    v.Alpha = nAlpha;
    return v;
}

void FillPeakGradient(COLORREF clrA, const RECT& rect, COLORREF clrB, CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const auto vertex = [](LONG x, LONG y, COLORREF c) { return GradientVertex(x, y, c); };
    // The peak of clrA lies a third of the way across: for a rectangle from 0 to 90, clrB turns
    // into clrA up to 30 and fades back to clrB at 90.
    const LONG xPeak = rect.left + (rect.right - rect.left) / 3;
    TRIVERTEX vertices[4] = {vertex(rect.left, rect.top, clrB), vertex(xPeak, rect.bottom, clrA),
                             vertex(xPeak, rect.top, clrA), vertex(rect.right, rect.bottom, clrB)};
    // Each pair names the upper left and lower right vertex of one part. The two parts share the x
    // of the peak, so no seam shows.
    GRADIENT_RECT mesh[2] = {{0, 1}, {2, 3}};
    pDC->GradientFill(vertices, 4, mesh, 2, GRADIENT_FILL_RECT_H);
}

void DrawBorderLine(CDC* pDC, const RECT& rect, COLORREF clrInner, COLORREF clrOuter, int nSide)
{
    if (pDC == nullptr || nSide < 0 || nSide > 3)
        return;
    // The outer line lies on the edge itself, the inner one a pixel further in. Sides 0 to 3 are
    // top, bottom, left and right.
    for (int k = 0; k < 2; ++k)
    {
        CPen pen(PS_SOLID, 1, k == 0 ? clrOuter : clrInner);
        SelectedPenBrush selected(pDC, &pen, nullptr);
        switch (nSide)
        {
        case 0:
            pDC->MoveTo(rect.left, rect.top + k);
            pDC->LineTo(rect.right, rect.top + k);
            break;
        case 1:
            pDC->MoveTo(rect.left, rect.bottom - k);
            pDC->LineTo(rect.right, rect.bottom - k);
            break;
        case 2:
            pDC->MoveTo(rect.left + k, rect.top);
            pDC->LineTo(rect.left + k, rect.bottom);
            break;
        default:
            pDC->MoveTo(rect.right - k, rect.top);
            pDC->LineTo(rect.right - k, rect.bottom);
            break;
        }
    }
}

void DrawSolidLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr)
{
    if (pDC == nullptr)
        return;
    CPen pen(PS_SOLID, 1, clr);
    SelectedPenBrush selected(pDC, &pen, nullptr);
    // LineTo stops short of its end point, so a line from (0, 0) to (5, 0) colours pixels 0 to 4.
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
}

void DrawTransparentImage(const RECT& rcSrc, const RECT& rcDest, CImage* pImage, CDC* pDC)
{
    if (pImage == nullptr || pImage->IsNull() || pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    // The blit takes the destination before the source, the reverse of this function's own
    // parameters. Pixels in the key colour are left undrawn.
    pImage->TransparentBlt(pDC->GetSafeHdc(), rcDest, rcSrc, kTransparentKey);
}
