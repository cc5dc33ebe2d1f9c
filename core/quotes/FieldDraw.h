#pragma once
// Field drawing: one grid cell of a goods' (or a block group's) field drawn straight onto a DC
// with the skin's fonts: numbers right-aligned in "normalint", unit words and fractions in
// "smallint" at the right edge, texts in "normaltext", prices split into an integer part and
// "normaldot" decimals, rise/fall colours and triangles. Each routine puts back the font, text
// colour and background mode it replaced.
#include "platform/win/gdi/Dc.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CFont;

// One cell to draw, built on the caller's stack.
class CField
{
public:
    CField() = default;
    virtual ~CField() = default;
    virtual void OnBeforeDraw() {}
    virtual void OnAfterDraw() {}

    RECT m_rect{0, 0, 0, 0}; // an empty rectangle draws nothing
    int m_nColor = -1;       // fixed colour of a text field; -1 chooses by rule
    short m_nGroup = 0;      // 0: m_nID is a goods id; else a block group code
    short m_nMode = 0;       // FIELD_MODE_* of FieldText.h
    int m_nID = 0;           // goods id or block group code
    short m_nFieldID = -1;   // field id (statistics index 0-23 for a group)
};

// Draws the cell. A value of 0 is read from the goods (found, not created, in the goods table)
// or from the group's statistics. Nothing is drawn without a DC, for an empty rectangle, or when
// the goods or the group does not exist.
void DrawFieldValue(CDC* pDC, const CField* pField, INT64 nValue = 0);

// The routines below draw right-aligned and vertically centred on one line.

// "---".
void DrawPlaceholderText(CDC* pDC, const RECT& rect, COLORREF clr, CFont* pFont);
// "0.00" and "0.00%" in the skin's "equal" colour.
void DrawZeroText(CDC* pDC, const RECT& rect, CFont* pFont);
void DrawZeroPercentText(CDC* pDC, const RECT& rect, CFont* pFont);
// A price split in the price format mode, its magnitude as "integer.fraction"; with bSign a
// "+" or "-" one and a half widths of "0" to its left for a value other than 0. Returns the
// width of the number, two widths of "0" more with a sign.
int DrawPriceText(CDC* pDC, INT64 nValue, CFont* pFont, int nMode, BOOL bSign, const RECT& rect,
                  COLORREF clr);
// Hundredths of a percent: "%" in the small font at the right edge and the number left of it
// (two decimals up to 99.99, one beyond; signed with "+" or "-" unless bUnsigned).
void DrawPercentText(CDC* pDC, INT64 nHundredths, CFont* pNumberFont, CFont* pPercentFont,
                     BOOL bUnsigned, const RECT& rect, COLORREF clr);
// "%d" in "normalint"; returns the width drawn.
int DrawNumberText(CDC* pDC, INT64 nValue, const RECT& rect, COLORREF clr);
// A volume above 0 as number and 万/亿 unit (unit in "smallint"); "---" otherwise.
void DrawVolumeText(CDC* pDC, INT64 nValue, const RECT& rect, COLORREF clr);
// A current volume in shares with a triangle for the trade direction (up in "rise", down in
// "fall"); hands of 100 shares unless the goods is an index, a bond or a future, with the odd
// shares of a small volume as ".%02d" in the small font when bFraction is set.
void DrawVolumeWithArrow(CDC* pDC, INT64 nVolume, DWORD dwGoodsID, int nDirection, COLORREF clr,
                         CFont* pNumberFont, CFont* pSmallFont, BOOL bFraction, const RECT& rect);
// Width of a price drawn by DrawPriceWithArrow without the triangle.
int GetPriceTextWidth(CDC* pDC, INT64 nValue, int nMode);
// A price with an optional direction triangle: the "." and decimals in "normaldot" at the right
// edge and the integer part in "normalint" left of them.
void DrawPriceWithArrow(CDC* pDC, INT64 nValue, COLORREF clr, int nMode, int nDirection,
                        const RECT& rect);
