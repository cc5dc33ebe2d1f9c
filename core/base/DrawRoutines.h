#pragma once
// Small GDI drawing routines shared by the blocks: framed boxes, the "no data" placeholder,
// wrapped text with an ellipsis, dashed lines, arrow and diamond glyphs, colour gradients and
// two-pixel borders. Skin colours and fonts are read from the skin caches when drawing, so a
// skin change shows at the next paint. Each routine leaves the DC's pen, brush, font, text
// colour and background mode as it found them and frees what it created.
#include "platform/win/gdi/Dc.h"
#include "platform/win/base/Geometry.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

// A rectangle in the skin's "little_border" colour (1 pixel) filled with "tips_background".
void DrawFramedBox(CDC* pDC, int nLeft, int nTop, int nRight, int nBottom);

// "- 暂无数据 -" centred on one line in the skin's "normaltext" font and "text" colour, over the
// client area of the block's window when it has one, else over rect. An empty area draws
// nothing.
void DrawNoDataText(HWND hBlockWnd, CDC* pDC, const RECT& rect);

// Draws the text word-wrapped into rect, one line per nLineHeight, in the DC's font; the last
// line that fits is drawn on the left half of the rectangle with an ellipsis. Returns the number
// of lines drawn; nBytesUsed is how much of the text they used and nLastLineBytes how much the
// last of them did (all 0 when nothing is drawn).
int DrawWrappedText(CDC* pDC, const CString& strText, const RECT& rect, int nLineHeight,
                    int& nBytesUsed, int& nLastLineBytes);

// Dashes of nDash pixels with gaps of nGap along a vertical line (x1 == x2, y1 < y2) or a
// horizontal one (y1 == y2, x1 < x2), in the DC's pen. Other lines, and a dash length below 1,
// draw nothing.
void DrawDashLine(int x1, int y1, int x2, int y2, int nDash, int nGap, CDC* pDC);

// A filled arrow in the colour: up for a direction above 0, down below 0, a diamond for 0. The
// glyph's unit grid is 7 units wide and 7 high from (x - 3, y); one unit is width / 3 by
// height / 3 pixels (at least 1).
void DrawArrowGlyph(int nDirection, COLORREF clr, int x, int y, int nWidth, int nHeight, CDC* pDC);

// A diamond centred on (x, y), scaled as the arrow glyph, in the DC's pen and brush.
void DrawDiamondGlyph(CDC* pDC, int x, int y, int nWidth, int nHeight);

// The skin's "fall" colour below -0.001, else its "equal" colour.
COLORREF GetChangeColor(double dValue);

// Lines one pixel apart running from colour B at the top (bVertical: horizontal lines) or at the
// left (vertical lines) towards colour A, each channel stepped separately.
void DrawGradientLines(COLORREF clrA, COLORREF clrB, CDC* pDC, const RECT& rect, BOOL bVertical);

// A vertex of GradientFill at (x, y) in a colour, with the alpha given (16-bit channels).
TRIVERTEX GradientVertex(LONG x, LONG y, COLORREF clr, COLOR16 nAlpha = 0);

// A horizontal gradient: colour B at the left edge, colour A at a third of the width, colour B
// again at the right edge.
void FillPeakGradient(COLORREF clrA, const RECT& rect, COLORREF clrB, CDC* pDC);

// Two one-pixel lines along one side of the rectangle (0 top, 1 bottom, 2 left, 3 right): the
// outer one on the edge, the inner one a pixel inside. Other sides draw nothing.
void DrawBorderLine(CDC* pDC, const RECT& rect, COLORREF clrInner, COLORREF clrOuter, int nSide);

// A one-pixel solid line in the colour from (x1, y1) to (x2, y2), the end point left out as
// LineTo leaves it.
void DrawSolidLine(CDC* pDC, int x1, int y1, int x2, int y2, COLORREF clr);

// "停牌" for a suspended goods, in the skin's "rise" colour with the DrawText flags given, into
// the rectangle. The large font is "雅黑" of height 32, the small one bold "宋体" of height 16;
// both are made once per process from the default GUI font.
void DrawSuspendedMark(CDC* pDC, const RECT& rect, UINT nFormat, BOOL bLarge);

class CImage;

// The colour key of the skinned popups: pixels of this colour are see-through.
constexpr COLORREF kTransparentKey = 0x5E0305;

// Draws the source rectangle of the image stretched into the destination rectangle, leaving
// out the pixels of the colour key. A null image or DC draws nothing.
void DrawTransparentImage(const RECT& rcSrc, const RECT& rcDest, CImage* pImage, CDC* pDC);
