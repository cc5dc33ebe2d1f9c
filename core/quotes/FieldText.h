#pragma once
// Value texts: a field of a goods as the text, unit word and colour that grids, panels, tips
// and value windows show. The format follows the field's display kind (GetFieldFormatType);
// colours come from the skin and follow the goods' reference price or the value's sign.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CGoods;

// The text shown for a missing value.
extern const char g_szPlaceholder[]; // "---"

// Modes of a value text.
enum
{
    FIELD_MODE_NORMAL = 0,
    FIELD_MODE_COMPACT = 1, // no unit words
    FIELD_MODE_UNITS = 2,   // with unit words ("手", "元")
    FIELD_MODE_FINANCE = 3, // with finance unit words
};

// The text, unit word and colour of one field of a goods. A value of 0 is read from the goods
// (CGoods::GetValue). The text starts as the placeholder, the unit empty and the colour the
// skin's "equal". FALSE without a goods, and for the futures trade nature of a goods whose
// last trade has no direction.
BOOL GetFieldText(const CGoods* pGoods, int nFieldID, CString& strText, CString& strUnit,
                  COLORREF& clrText, int nMode = FIELD_MODE_NORMAL, INT64 nValue = 0);

// The text of a text field (display kind 0) of a goods and its colour: the industry, trading
// state, name prefix, English name, or the goods name spread out for a grid. Empty when the
// goods has none.
CString GetTextFieldText(const CGoods& goods, int nFieldID, COLORREF& clr);

// The text, unit word and colour of a value of a display kind other than 0 (the value tables of
// GetFieldText). pGoods is null for a group's statistics value: prices are then not compared and
// volumes are counted already. The text starts as the placeholder and the colour as "equal".
void FormatFieldValue(const CGoods* pGoods, int nFieldID, int nKind, INT64 nValue, int nMode,
                      CString& strText, CString& strUnit, COLORREF& clr);

// The futures trade nature of the last trade ("多开", "空平", "双开" ...) from its direction,
// the current volume and the current change of open interest; empty for no direction.
CString GetTradeNatureText(int nDirection, int nCurVolume, int nCurOIChange);

// A goods name spread out for a grid column: three double-byte characters separated by single
// spaces, and a five-byte name with a space before its single-byte character.
CString SpreadGoodsName(const CString& strName);
