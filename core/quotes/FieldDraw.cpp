/*
 * Draws the value of one quote cell, for a single item or for a block group, into the cell's
 * rectangle. DrawFieldValue finds the item or group, takes the field's format kind and picks one
 * of the text helpers, which can also be called on their own. Numbers are built from right to
 * left: a triangle, unit or fraction is drawn first, and its width moves the right edge for what
 * follows. The drawing passes through DrawIn, which restores the DC's text state after each piece,
 * so the order of pieces matters only for their positions.
 */
#include "core/quotes/FieldDraw.h"

#include "core/groups/BlockGroups.h"
#include "core/quotes/FieldColors.h"
#include "core/goods/Fields.h"
#include "core/quotes/FieldText.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/NumberFormat.h"
#include "core/base/ShellServices.h"

#include <algorithm>
#include <cstdint>

namespace
{

using fieldcolors::Equal;
using fieldcolors::Fall;
using fieldcolors::Magnitude;
using fieldcolors::Rise;
using fieldcolors::SignedColor;

// DT_VCENTER has an effect only together with DT_SINGLELINE.
const UINT kRight = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;

// The DC's font, text colour and background mode for the life of the object; the font is
// changed only when one is given.
class TextState
{
public:
    explicit TextState(CDC* pDC) : m_pDC(pDC)
    {
        m_hOldFont = ::GetCurrentObject(pDC->GetSafeHdc(), OBJ_FONT);
        m_clrOld = pDC->GetTextColor();
        // SetBkMode returns the mode it replaces, which the destructor puts back. Transparent mode
        // keeps the text from painting a box over the cell's background.
        m_nOldMode = pDC->SetBkMode(TRANSPARENT);
    }
    ~TextState()
    {
        // The caller's font must not stay selected, because a font that is still selected into a
        // DC cannot be deleted properly.
        if (m_hOldFont)
            m_pDC->SelectObject(m_hOldFont);
        m_pDC->SetTextColor(m_clrOld);
        m_pDC->SetBkMode(m_nOldMode);
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

    void Use(CFont* pFont, COLORREF clr)
    {
        if (pFont)
            m_pDC->SelectObject(pFont);
        m_pDC->SetTextColor(clr);
    }

private:
    CDC* m_pDC;
    HGDIOBJ m_hOldFont;
    COLORREF m_clrOld;
    int m_nOldMode;
};

// Measures in the given font, or in the DC's present font when it is null; in that case nothing
// was selected and nothing is put back.
int TextWidth(CDC* pDC, const CString& str, CFont* pFont)
{
    HGDIOBJ hOld = pFont ? pDC->SelectObject(static_cast<HGDIOBJ>(pFont->m_hObject)) : nullptr;
    const int cx = pDC->GetTextExtent(str).cx;
    if (hOld)
        pDC->SelectObject(hOld);
    return cx;
}

// Draws the text in the font and colour; returns its width.
int DrawIn(CDC* pDC, const CString& str, const RECT& rect, CFont* pFont, COLORREF clr,
           UINT nFormat = kRight)
{
    // The state object lives until the return value is made, so the width is measured in the font
    // that drew the text.
    TextState state(pDC);
    state.Use(pFont, clr);
    CRect rc(rect);
    pDC->DrawText(str, &rc, nFormat);
    return pDC->GetTextExtent(str).cx;
}

CFont* Font(const char* pszKey)
{
    return GetSkinFont(pszKey);
}

// Unit words at the right edge in "smallint", the right edge moved left by their width, then
// the number in "normalint".
void DrawNumberAndUnit(CDC* pDC, const CString& strNumber, const CString& strUnit, RECT rect,
                       COLORREF clr)
{
    // The unit comes first because its width fixes where the number ends: with the right edge at
    // 200 and a unit 14 wide, the number ends at 186. An empty unit leaves the number at the edge.
    if (!strUnit.IsEmpty())
        rect.right -= DrawIn(pDC, strUnit, rect, Font("smallint"), clr);
    DrawIn(pDC, strNumber, rect, Font("normalint"), clr);
}

// A direction triangle at the right end of the rectangle, as wide as a "0" of the number font;
// the rectangle's right edge then moves left by one and a half such widths.
void DrawDirectionTriangle(CDC* pDC, int nDirection, CFont* pNumberFont, RECT& rect)
{
    // Without a direction the rectangle stays as it is, so the number uses the full width.
    if (nDirection == 0)
        return;
    const int w = TextWidth(pDC, "0", pNumberFont);
    // With a "0" 8 wide and the right edge at 100, the tip is at 94, the base runs from 90 to 98,
    // and the new right edge is 88.
    const int cx = rect.right - w * 3 / 4;
    const int half = w / 2;
    // At least one pixel high, even where half the digit width rounds to 0.
    const int h = std::max(half, 1);
    const int top = (rect.top + rect.bottom - h) / 2;
    POINT pts[3];
    if (nDirection > 0)
    {
        pts[0] = POINT{cx, top};
        pts[1] = POINT{cx - half, top + h};
        pts[2] = POINT{cx + half, top + h};
    }
    else
    {
        pts[0] = POINT{cx, top + h};
        pts[1] = POINT{cx - half, top};
        pts[2] = POINT{cx + half, top};
    }
    const COLORREF clr = nDirection > 0 ? Rise() : Fall();
    CPen pen(PS_SOLID, 1, clr);
    CBrush brush(clr);
    // The old pen and brush are selected back before the local ones are destroyed at the end of
    // the function; a GDI object must not be deleted while it is selected.
    HGDIOBJ hOldPen = pDC->SelectObject(static_cast<HGDIOBJ>(pen.m_hObject));
    HGDIOBJ hOldBrush = pDC->SelectObject(static_cast<HGDIOBJ>(brush.m_hObject));
    pDC->Polygon(pts, 3);
    pDC->SelectObject(hOldBrush);
    pDC->SelectObject(hOldPen);
    rect.right -= w * 3 / 2;
}

CString Int64Text(INT64 v)
{
    CString s;
    s.Format("%I64d", v);
    return s;
}

// A group's name cut to as many bytes as widths of "0" fit into the cell, never inside a
// double-byte character.
CString CutToCell(CDC* pDC, const CString& strName, const RECT& rect, CFont* pFont)
{
    // At least 1, so that the division below is defined even when the measured width is 0. A cell
    // 60 wide with a "0" of 8 has room for 7 bytes: three double-byte characters fit, a fourth
    // would need 8.
    const int w = std::max(TextWidth(pDC, "0", pFont), 1);
    const int nMax = (rect.right - rect.left) / w;
    int i = 0;
    while (i < strName.GetLength())
    {
        // A lead byte at the very end of the name counts as a single byte, so the step stays
        // within the string.
        const int n =
            IsDBCSLeadByte(static_cast<BYTE>(strName[i])) && i + 1 < strName.GetLength() ? 2 : 1;
        if (i + n > nMax)
            break;
        i += n;
    }
    return strName.Left(i);
}

// Draws the text kind: the field's text for an item, the cut name for a group. One of the two
// pointers must be set, since the group is used whenever the item is null.
void DrawTextKind(CDC* pDC, const CField& cell, const CGoods* pGoods, const CGroup* pGroup)
{
    COLORREF clr = 0;
    CString str;
    if (pGoods)
    {
        str = GetTextFieldText(*pGoods, cell.m_nFieldID, clr);
        if (str.IsEmpty())
            str = "\xA3\xAD"; // the full-width hyphen
    }
    else
    {
        clr = GetSkinColor("stockname");
        str = CutToCell(pDC, pGroup->GetName(), cell.m_rect, Font("normaltext"));
    }
    // A cell colour other than -1 takes the place of the colour chosen above, for items and groups
    // alike.
    if (cell.m_nColor != -1)
        clr = static_cast<COLORREF>(cell.m_nColor);
    // Without DT_RIGHT the text starts at the left edge, unlike the numbers.
    DrawIn(pDC, str, cell.m_rect, Font("normaltext"), clr, DT_VCENTER | DT_SINGLELINE);
}

} // namespace

void DrawPlaceholderText(CDC* pDC, const RECT& rect, COLORREF clr, CFont* pFont)
{
    if (pDC)
        DrawIn(pDC, g_szPlaceholder, rect, pFont, clr);
}

void DrawZeroText(CDC* pDC, const RECT& rect, CFont* pFont)
{
    if (pDC)
        DrawIn(pDC, "0.00", rect, pFont, Equal());
}

void DrawZeroPercentText(CDC* pDC, const RECT& rect, CFont* pFont)
{
    if (pDC)
        DrawIn(pDC, "0.00%", rect, pFont, Equal());
}

int DrawPriceText(CDC* pDC, INT64 nValue, CFont* pFont, int nMode, BOOL bSign, const RECT& rect,
                  COLORREF clr)
{
    if (pDC == nullptr)
        return 0;
    CString strFraction, strInteger;
    // The digits are split without their sign, because the sign is drawn separately below and only
    // when asked for.
    SplitFixedPoint(static_cast<INT64>(Magnitude(nValue)), nMode, strFraction, strInteger);
    const CString str = strInteger + "." + strFraction;
    int nWidth = DrawIn(pDC, str, rect, pFont, clr);
    if (bSign && nValue != 0)
    {
        const int w0 = TextWidth(pDC, "0", pFont);
        CRect rcSign(rect);
        // With the right edge at 200, a number 40 wide and a "0" of 8, the sign starts at 148, 12
        // to the left of the number. The returned width then becomes 40 + 16 = 56, so a caller can
        // leave room for the sign.
        rcSign.left = rect.right - nWidth - w0 * 3 / 2;
        DrawIn(pDC, nValue > 0 ? "+" : "-", rcSign, pFont, clr,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        nWidth += 2 * w0;
    }
    return nWidth;
}

void DrawPercentText(CDC* pDC, INT64 nHundredths, CFont* pNumberFont, CFont* pPercentFont,
                     BOOL bUnsigned, const RECT& rect, COLORREF clr)
{
    if (pDC == nullptr)
        return;
    RECT rc = rect;
    rc.right -= DrawIn(pDC, "%", rc, pPercentFont, clr);
    CString str = FormatPercent(nHundredths, bUnsigned);
    // The percent sign was already drawn in its own font, so it is taken out of the formatted
    // text.
    str.Remove('%');
    DrawIn(pDC, str, rc, pNumberFont, clr);
}

int DrawNumberText(CDC* pDC, INT64 nValue, const RECT& rect, COLORREF clr)
{
    if (pDC == nullptr)
        return 0;
    return DrawIn(pDC, Int64Text(nValue), rect, Font("normalint"), clr);
}

void DrawVolumeText(CDC* pDC, INT64 nValue, const RECT& rect, COLORREF clr)
{
    if (pDC == nullptr)
        return;
    // Zero and negative volumes both show the placeholder.
    if (nValue <= 0)
    {
        DrawPlaceholderText(pDC, rect, clr, Font("normalint"));
        return;
    }
    CString strNumber, strUnit;
    FormatVolume(nValue, strNumber, strUnit);
    DrawNumberAndUnit(pDC, strNumber, strUnit, rect, clr);
}

void DrawVolumeWithArrow(CDC* pDC, INT64 nVolume, DWORD dwGoodsID, int nDirection, COLORREF clr,
                         CFont* pNumberFont, CFont* pSmallFont, BOOL bFraction, const RECT& rect)
{
    if (pDC == nullptr)
        return;
    // For these the volume is drawn as it stands; for the others it is divided by 100 and may show
    // the rest as a small fraction.
    const bool bWholeUnits =
        IsIndexCode(dwGoodsID) || IsBondCode(dwGoodsID) || GetGoodsMarket(dwGoodsID) == MARKET_IF;
    RECT rc = rect;
    DrawDirectionTriangle(pDC, nDirection, pNumberFont, rc);
    INT64 nNumber = nVolume;
    if (!bWholeUnits)
    {
        // With bFraction, 1234 draws a small ".34" and then "12", while 1200 draws only "12". From
        // 10000 on the fraction is dropped, so 12345 draws "123".
        if (bFraction && nVolume < 10000 && nVolume % 100 != 0)
        {
            CString strFraction;
            strFraction.Format(".%02d", static_cast<int>(Magnitude(nVolume % 100)));
            rc.right -= DrawIn(pDC, strFraction, rc, pSmallFont, clr);
        }
        nNumber = nVolume / 100;
    }
    DrawIn(pDC, Int64Text(nNumber), rc, pNumberFont, clr);
}

// Measures the two parts in the same fonts that DrawPriceWithArrow uses, without the room for its
// triangle; a font changed in one must be changed in the other.
int GetPriceTextWidth(CDC* pDC, INT64 nValue, int nMode)
{
    if (pDC == nullptr)
        return 0;
    CString strFraction, strInteger;
    SplitFixedPoint(nValue, nMode, strFraction, strInteger);
    return TextWidth(pDC, strInteger, Font("normalint")) +
           TextWidth(pDC, "." + strFraction, Font("normaldot"));
}

void DrawPriceWithArrow(CDC* pDC, INT64 nValue, COLORREF clr, int nMode, int nDirection,
                        const RECT& rect)
{
    if (pDC == nullptr)
        return;
    RECT rc = rect;
    // The triangle, the fraction and the integer part each shorten the rectangle for the next, so
    // this order sets their places from right to left.
    DrawDirectionTriangle(pDC, nDirection, Font("normalint"), rc);
    CString strFraction, strInteger;
    SplitFixedPoint(nValue, nMode, strFraction, strInteger);
    rc.right -= DrawIn(pDC, "." + strFraction, rc, Font("normaldot"), clr);
    DrawIn(pDC, strInteger, rc, Font("normalint"), clr);
}

// Draws one cell in full. An empty rectangle, an unknown item or group, or a kind without a case
// draws nothing and leaves the cell as it was.
void DrawFieldValue(CDC* pDC, const CField* pField, INT64 nValue)
{
    if (pDC == nullptr || pField == nullptr || ::IsRectEmpty(&pField->m_rect))
        return;
    const CField& cell = *pField;
    const RECT& rect = cell.m_rect;
    const int nFieldID = cell.m_nFieldID;
    const CGoods* pGoods = nullptr;
    const CGroup* pGroup = nullptr;
    // Group 0 means that m_nID names a single item; otherwise it names a block group. From here on
    // exactly one of the two pointers is set, and the cases below rely on that.
    if (cell.m_nGroup == 0)
    {
        CGoodsTable* pTable = GetGoodsTable();
        pGoods = pTable ? pTable->GetGoods(static_cast<DWORD>(cell.m_nID), FALSE) : nullptr;
        if (pGoods == nullptr)
            return;
    }
    else
    {
        pGroup = FindBlockGroup(static_cast<DWORD>(cell.m_nID));
        if (pGroup == nullptr)
            return;
    }

    // Handled before the kind is looked up, because this field takes its text and colour straight
    // from GetFieldText.
    if (pGoods && nFieldID == FIELD_TRADENATURE)
    {
        CString strText, strUnit;
        COLORREF clr = 0;
        if (GetFieldText(pGoods, nFieldID, strText, strUnit, clr))
            DrawIn(pDC, strText, rect, Font("normaltext"), clr);
        return;
    }

    // Items and groups have separate kind tables, so one field number may be drawn differently for
    // the two.
    const int nKind = pGoods ? GetFieldFormatType(nFieldID) : GetGroupStatFormatType(nFieldID);
    if (nKind == 0)
    {
        DrawTextKind(pDC, cell, pGoods, pGroup);
        return;
    }

    // A value of 0 asks for the stored one, so a caller cannot make the cell show zero while the
    // item or group holds something else.
    INT64 v = nValue;
    if (v == 0)
        v = pGoods ? pGoods->GetValue(nFieldID) : pGroup->GetStatValue(nFieldID).GetValue();
    // A group has no code of its own, so it goes on with id 0 and price mode 0.
    const DWORD dwID = pGoods ? pGoods->GetID() : 0;
    const int nPriceMode = pGoods ? GetPriceFormatMode(dwID) : 0;
    CFont* pInt = Font("normalint");
    CFont* pSmall = Font("smallint");

    // The text, unit and colour that GetFieldText gives for the value.
    CString strText, strUnit;
    COLORREF clr = Equal();
    // Takes text, unit and colour by reference: clr read after a call is the colour the formatter
    // left, so a case with a fixed colour must set it afterwards or pass its own.
    auto format = [&](int nMode)
    { FormatFieldValue(pGoods, nFieldID, nKind, v, nMode, strText, strUnit, clr); };

    switch (nKind)
    {
    case 1:
    case 44:
        // Called here for the colour only; the digits come from DrawPriceText in the price mode of
        // the item.
        format(FIELD_MODE_NORMAL);
        if (v <= 0)
            DrawPlaceholderText(pDC, rect, clr, pInt);
        else
            DrawPriceText(pDC, v, pInt, nPriceMode, FALSE, rect, clr);
        return;
    case 5:
        if (v == 0)
            DrawZeroText(pDC, rect, pInt);
        else
            DrawPriceText(pDC, v, pInt, nPriceMode, TRUE, rect, SignedColor(v));
        return;
    case 6:
        // An item without a reference price has no base for a percentage, so it shows "0.00%"
        // whatever the value is.
        if (v == 0 || (pGoods && pGoods->GetRefPrice() == 0))
            DrawZeroPercentText(pDC, rect, pInt);
        else if (nFieldID == FIELD_AMPLITUDE && pGoods)
            DrawPercentText(pDC, v, pInt, pSmall, TRUE, rect, Equal());
        else
            DrawPercentText(pDC, v, pInt, pSmall, FALSE, rect, SignedColor(v));
        return;
    case 2:
    case 30:
    {
        clr = nKind == 2 ? GetSkinColor("volume") : GetSkinColor("cur_volume");
        if (v == 0)
        {
            DrawPlaceholderText(pDC, rect, clr, pInt);
            return;
        }
        // Only an item's volume is converted, since the conversion depends on its code; a group's
        // total is drawn as stored.
        const INT64 nHands = pGoods ? VolumeToHands(dwID, v) : v;
        if (cell.m_nMode == FIELD_MODE_COMPACT)
        {
            DrawIn(pDC, Int64Text(nHands), rect, pInt, clr);
            return;
        }
        FormatVolume(nHands, strText, strUnit);
        // Added even when FormatVolume gives no unit, in which case it stands alone beside the
        // number.
        if (cell.m_nMode == FIELD_MODE_UNITS)
            strUnit += "手";
        DrawNumberAndUnit(pDC, strText, strUnit, rect, clr);
        return;
    }
    case 3:
        clr = GetSkinColor("amount");
        if (v == 0)
        {
            DrawPlaceholderText(pDC, rect, clr, pInt);
            return;
        }
        if (cell.m_nMode == FIELD_MODE_COMPACT)
        {
            // The compact form shows a bare number: for an index 150000000000 becomes "1.50", for
            // anything else 25000000 becomes "2.5".
            if (pGoods && pGoods->IsIndex())
                strText.Format("%.02f", v / 100000000000.0);
            else
                strText.Format("%.01f", v / 10000000.0);
            DrawIn(pDC, strText, rect, pInt, clr);
            return;
        }
        format(cell.m_nMode);
        DrawNumberAndUnit(pDC, strText, strUnit, rect, clr);
        return;
    case 4:
        clr = GetSkinColor("cur_volume");
        if (v == 0)
            DrawPlaceholderText(pDC, rect, clr, pInt);
        else
            DrawVolumeWithArrow(pDC, v, dwID, pGoods ? pGoods->m_cStatus : 0, clr, pInt, pSmall,
                                TRUE, rect);
        return;
    case 7:
        // Unlike kind 6, a zero shows the placeholder here instead of "0.00%".
        if (v == 0)
            DrawPlaceholderText(pDC, rect, Equal(), pInt);
        else
            DrawPercentText(pDC, v, pInt, pSmall, FALSE, rect, SignedColor(v));
        return;
    case 8:
    case 33:
        if (v == 0)
        {
            DrawPlaceholderText(pDC, rect, nKind == 8 ? Equal() : SignedColor(v), pInt);
            return;
        }
        format(FIELD_MODE_NORMAL);
        DrawNumberAndUnit(pDC, strText, strUnit, rect, SignedColor(v));
        return;
    case 9:
        clr = GetSkinColor("cur_volume");
        if (v == 0)
        {
            DrawPlaceholderText(pDC, rect, clr, pInt);
            return;
        }
        // The value counts hundredths: 1234 is drawn as "12.34".
        strText.Format("%.02f", v / 100.0);
        DrawIn(pDC, strText, rect, pInt, clr);
        return;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 21:
    case 45:
    case 55:
        format(cell.m_nMode);
        // This kind stays in the neutral colour whatever the formatter chose, so the line must
        // follow the call.
        if (nKind == 45)
            clr = Equal();
        // Trailing blanks would push the right-aligned digits away from the edge or the unit.
        strText.TrimRight();
        DrawNumberAndUnit(pDC, strText, strUnit, rect, clr);
        return;
    case 18:
    case 19:
    case 20:
        // Name and code exist only for an item, so a group's cell stays empty.
        if (pGoods == nullptr)
            return;
        if (nKind == 19)
            DrawIn(pDC, pGoods->GetName(), rect, Font("normaltext"), GetSkinColor("stockname"));
        else
            DrawIn(pDC, pGoods->GetCode(), rect, pInt, GetSkinColor("stockcode"));
        return;
    case 22:
    case 23:
    case 24:
    case 25:
        // Formatted before the zero test because the placeholder is drawn in the colour it gives.
        format(FIELD_MODE_NORMAL);
        if (v == 0)
        {
            DrawPlaceholderText(pDC, rect, clr, pInt);
            return;
        }
        // In this mode the unit gains a counting word: fields whose number ends in 036 get the
        // first, otherwise kind 23 gets the second and the rest the third.
        if (cell.m_nMode == FIELD_MODE_FINANCE)
            strUnit += (nFieldID % 1000 == 36) ? "户" : (nKind == 23 ? "股" : "元");
        DrawNumberAndUnit(pDC, strText, strUnit, rect, clr);
        return;
    case 26:
        // A date packed as 20240305 is drawn as "2024/03/05".
        strText.Format("%I64d/%02I64d/%02I64d", v / 10000, v / 100 % 100, v % 100);
        DrawIn(pDC, strText, rect, pInt, GetSkinColor("date_time"));
        return;
    case 31:
        clr = GetSkinColor("stockcode");
        if (v == 0)
            DrawPlaceholderText(pDC, rect, clr, pInt);
        else
            DrawIn(pDC, Int64Text(static_cast<int>(v)), rect, pInt, clr);
        return;
    case 35:
        // A zero is drawn as "0" here, without a placeholder.
        DrawIn(pDC, Int64Text(static_cast<int>(v)), rect, pInt, GetSkinColor("valueexplain"));
        return;
    case 32:
        // A zero leaves the cell blank.
        if (v == 0)
            return;
        format(FIELD_MODE_NORMAL);
        DrawIn(pDC, strText, rect, pInt, clr);
        return;
    case 34:
    {
        RECT rc = rect;
        // Two counts share one value: 196613 is 3 * 65536 + 5. The upper one is drawn first, at
        // the right edge, so the cell reads "5/3" with the 5 in the rising colour and the 3 in the
        // falling one.
        rc.right -= DrawIn(pDC, Int64Text(v / 65536), rc, pInt, Fall());
        rc.right -= DrawIn(pDC, "/", rc, pInt, Equal());
        DrawIn(pDC, Int64Text(v % 65536), rc, pInt, Rise());
        return;
    }
    case 36:
        // The value counts thousandths: 1234 is drawn as "1.234".
        strText.Format("%.03f", v / 1000.0);
        DrawIn(pDC, strText, rect, pInt, SignedColor(v));
        return;
    case 37:
    {
        if (v == 0)
            return;
        format(FIELD_MODE_NORMAL);
        CRect rc(rect);
        // FillSolidRect changes the DC's background colour, so the old one is kept and put back
        // for later drawing.
        const COLORREF clrOldBk = pDC->GetBkColor();
        pDC->FillSolidRect(&rc, v > 0 ? Rise() : Fall());
        pDC->SetBkColor(clrOldBk);
        DrawIn(pDC, strText, rect, pInt, clr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    case 41:
    case 43:
        // The value counts hundredths of the unit and is read as unsigned: 12345 gives "123.45"
        // before the unit word.
        strText.Format(nKind == 41 ? "%.2f亿" : "%.2f万亿", static_cast<uint64_t>(v) / 100.0);
        DrawIn(pDC, strText, rect, pInt,
               nKind == 41 ? GetSkinColor("volume") : GetSkinColor("amount"));
        return;
    case 53:
        format(FIELD_MODE_NORMAL);
        DrawIn(pDC, strText, rect, pInt, GetSkinColor("title"),
               DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    case 54:
    {
        if (pGoods == nullptr)
            return;
        strText = pGoods->GetRatingText();
        if (pGoods->m_nGrade % 3 == 2)
            strText += " ";
        RECT rc = rect;
        // The text starts at the middle of the cell: in one from 0 to 80 it begins at 40.
        rc.left = (rect.left + rect.right) / 2;
        DrawIn(pDC, strText, rc, Font("normaltext"), GetSkinColor("title"),
               DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    default:
        return;
    }
}
