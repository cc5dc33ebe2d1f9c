/*
 * Turns one field of a goods into the text, unit word and colour a view shows. GetFieldText
 * settles the futures trade nature itself, sends fields of display kind 0 to GetTextFieldText and
 * hands the rest, as a number, to FormatFieldValue, which can also be called directly with no
 * goods. The result travels in three outputs that are preset to the placeholder, an empty unit and
 * the "equal" colour, so a branch that returns early still leaves a complete cell. Nothing is kept
 * between calls; colours are fetched anew each time.
 */
#include "core/quotes/FieldText.h"

#include "core/quotes/FieldColors.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/text/NumberFormat.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"

#include <cstdint>

const char g_szPlaceholder[] = "---";

namespace
{

using fieldcolors::Equal;
using fieldcolors::Fall;
using fieldcolors::Magnitude;
using fieldcolors::Rise;
using fieldcolors::SignedColor;

// Colours asked of the skin at the time of use.
COLORREF SkinColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// Whether byte i of the text begins a single-byte character, walking the characters from the
// start so that a trail byte in the ASCII range is not taken for one.
bool IsSingleByteCharAt(const CString& s, int i)
{
    int k = 0;
    // A lead byte moves two bytes on, unless it is the last byte of the text, which then counts as
    // one character.
    while (k < i)
        k += (IsDBCSLeadByte(static_cast<BYTE>(s[k])) && k + 1 < s.GetLength()) ? 2 : 1;
    // Stepping past i means byte i is the second half of a double-byte character: with one at the
    // start, k goes from 0 to 2 and i = 1 is refused.
    if (k != i)
        return false;
    const BYTE b = static_cast<BYTE>(s[i]);
    return b >= 1 && b <= 127;
}

// A volume in shares as hands of the goods; a group's values are counted already.
INT64 Hands(const CGoods* pGoods, INT64 v)
{
    return pGoods ? VolumeToHands(pGoods->GetID(), v) : v;
}

} // namespace

void FormatFieldValue(const CGoods* pGoods, int nFieldID, int nKind, INT64 v, int nMode,
                      CString& strText, CString& strUnit, COLORREF& clr)
{
    // Many cases below simply return for a value of 0 and rely on these presets. Where a case sets
    // clr before that test, the placeholder takes the case's colour too.
    strText = g_szPlaceholder;
    strUnit.Empty();
    clr = Equal();
    const DWORD dwID = pGoods ? pGoods->GetID() : 0;
    const int nPriceMode = pGoods ? GetPriceFormatMode(dwID) : 0;
    switch (nKind)
    {
    case 1:
    case 44:
        // A price of 0 or below counts as missing and stays "---".
        if (v <= 0)
            return;
        // Kind 44 skips the comparison and keeps the "equal" colour. For kind 1 a reference price
        // of 0 makes every price shown here a rise.
        if (nKind == 1 && pGoods)
        {
            const INT64 nRef = pGoods->GetRefPrice();
            clr = v > nRef ? Rise() : (v < nRef ? Fall() : Equal());
        }
        {
            CString strFraction, strInteger;
            SplitFixedPoint(v, nPriceMode, strFraction, strInteger);
            strText = strInteger + "." + strFraction;
        }
        return;
    case 2:
    case 30:
        clr = nKind == 2 ? GetSkinColor("volume") : SkinColor("cur_volume");
        if (v == 0)
            return;
        // Float shares are shown as the share count itself.
        FormatVolume(nFieldID == FIELD_FLOATSHARES ? v : Hands(pGoods, v), strText, strUnit);
        // Appended rather than assigned, so that a unit FormatVolume has written stays in front of
        // it.
        if (nMode == FIELD_MODE_UNITS)
            strUnit += "手";
        return;
    case 3:
        clr = SkinColor("amount");
        if (v == 0)
            return;
        // Rounds a positive amount to the nearest thousand before formatting: 1499 becomes 1 and
        // 1500 becomes 2.
        FormatVolume((v + 500) / 1000, strText, strUnit);
        if (nMode == FIELD_MODE_UNITS)
            strUnit += "元";
        return;
    case 4:
        // The value is not looked at; this kind shows the placeholder in its own colour.
        clr = SkinColor("cur_volume");
        return;
    case 5:
        // Unlike most kinds, 0 is a real result here and reads "0.00" in the "equal" colour.
        if (v == 0)
        {
            strText = "0.00";
            return;
        }
        clr = SignedColor(v);
        strText = FormatSignedPrice(v, nPriceMode);
        return;
    case 6:
        // A percentage of nothing is still a percentage: its "%" stays, as the cell drawing
        // writes "0.00%", so that a column of changes or amplitudes reads alike on every row.
        strUnit = "%";
        // With a reference price of 0 there is no base for a percentage, so a value other than 0
        // is shown as "0.00" as well. A group has no goods to ask and skips that test.
        if (v == 0 || (pGoods && pGoods->GetRefPrice() == 0))
        {
            strText = "0.00";
            return;
        }
        clr = nFieldID == FIELD_AMPLITUDE ? Equal() : SignedColor(v);
        strText = FormatPercent(v, nFieldID == FIELD_AMPLITUDE);
        // The unit already holds the percent sign; left in the text it would appear twice.
        strText.Remove('%');
        return;
    case 7:
        // Here 0 means no value: "---" without a "%", in contrast to kind 6, and the reference
        // price plays no part.
        if (v == 0)
            return;
        clr = SignedColor(v);
        strText = FormatPercent(v, FALSE);
        strText.Remove('%');
        strUnit = "%";
        return;
    case 8:
        if (v == 0)
            return;
        // The colour is chosen from the signed value, while the text gets the magnitude only and
        // so shows no minus.
        clr = SignedColor(v);
        FormatVolume(Hands(pGoods, static_cast<INT64>(Magnitude(v))), strText, strUnit);
        return;
    case 9:
        clr = SkinColor("cur_volume");
        if (v != 0)
            strText.Format("%.02f", v / 100.0);
        return;
    case 10:
    case 11:
    {
        clr = nKind == 10 ? Fall() : Rise();
        if (v == 0)
            return;
        const INT64 h = Hands(pGoods, v);
        // Both limits are exclusive: 10000 hands print in full and 10001 become "1.00 " with the
        // unit 万. The space that sets the unit off is part of the text.
        if (h > 100000000)
        {
            strText.Format("%.2f ", h / 100000000.0);
            strUnit = "亿";
        }
        else if (h > 10000)
        {
            strText.Format("%.2f ", h / 10000.0);
            strUnit = "万";
        }
        else
            strText.Format("%I64d", h);
        return;
    }
    case 12:
    case 13:
    case 14:
        clr = nKind == 12 ? Rise() : (nKind == 13 ? Fall() : Equal());
        // 0 prints as "0", not as the placeholder, and the sign is dropped because the kind fixes
        // the colour.
        strText.Format("%I64u", Magnitude(v));
        return;
    case 15:
    case 45:
    case 55:
        if (v == 0)
            return;
        if (nKind == 15)
            clr = v > 0 ? Rise() : Fall();
        else
            clr = nKind == 45 ? Fall() : SkinColor("NotMainThemeText");
        // The sign is written apart from the digits, since the whole part of a small negative
        // value is 0 and would lose it: -5 gives "-0.05".
        strText.Format("%s%I64u.%02I64u", v < 0 ? "-" : "", Magnitude(v) / 100, Magnitude(v) % 100);
        return;
    case 16:
        clr = SkinColor("cur_volume");
        // The percent sign is part of the text here and the unit stays empty: 1234 gives "12.34%".
        if (v != 0)
            strText.Format("%.02f%%", v / 100.0);
        return;
    case 18:
    case 20:
        clr = SkinColor("stockcode");
        if (pGoods)
            strText = pGoods->GetCode();
        return;
    case 19:
        clr = SkinColor("stockname");
        if (pGoods)
            strText = pGoods->GetName();
        return;
    case 21:
        // The value is scaled down by a million: -2500000 gives "-2.50".
        if (v != 0)
            strText.Format("%s%.2f", v < 0 ? "-" : "", Magnitude(v) / 1000000.0);
        return;
    case 22:
    case 23:
    case 24:
    case 25:
    case 33:
        if (nKind == 25 || nKind == 33)
            clr = SignedColor(v);
        else
            clr = nKind == 23 ? GetSkinColor("volume") : SkinColor("amount");
        // The value goes to FormatVolume as it is, without the conversion to hands that kinds 2
        // and 8 make.
        if (v != 0)
            FormatVolume(v, strText, strUnit);
        return;
    case 26:
        clr = SkinColor("datetime");
        // Splits the decimal digits into the last two, the two before them and the rest: 12340506
        // gives "1234/05/06".
        strText.Format("%I64d/%02I64d/%02I64d", v / 10000, v / 100 % 100, v % 100);
        return;
    case 31:
        clr = SkinColor("stockcode");
        if (v != 0)
            strText.Format("%I64d", v);
        return;
    case 32:
        clr = SkinColor("cur_volume");
        if (v == 0)
            return;
        if (pGoods == nullptr || GetVolumeUnit(dwID) == 1)
            strText.Format("%I64d", v);
        else
        {
            // Adding 5 before dividing by 10 rounds to tenths of a hand: 1245 shares give q = 125
            // and print as "12.5".
            const INT64 q = (v + 5) / 10; // hands with one decimal
            strText.Format("%I64d.%I64d", q / 10, q % 10);
        }
        return;
    case 34:
        // Two numbers packed into one value: the part above the low 16 bits becomes the text and
        // the low 16 bits the unit. 196615 is 3 * 65536 + 7 and gives "3" and "7".
        strText.Format("%I64d", v / 65536);
        strUnit.Format("%I64d", v % 65536);
        return;
    case 35:
        clr = SkinColor("valueexplain");
        strText.Format("%d", static_cast<int>(v));
        return;
    case 36:
        clr = SignedColor(v);
        strText.Format("%.03f", v / 1000.0);
        return;
    case 37:
    {
        if (v == 0)
            return;
        // A COLORREF holds blue, green and red from the high byte down, so these are a yellow and
        // a blue, fixed and not taken from the skin.
        clr = v > 0 ? 0x40FFFF : 0xE10000;
        const uint32_t m = Magnitude(static_cast<int32_t>(v));
        // A size of 1 is shown by its side alone, "B" or "S"; a larger one by its number, with
        // only the colour telling the side.
        if (m > 1)
            strText.Format("%u", m);
        else
            strText = v > 0 ? "B" : "S";
        return;
    }
    case 41:
    case 43:
        clr = nKind == 41 ? GetSkinColor("volume") : SkinColor("amount");
        if (v == 0)
            return;
        strText.Format("%.2f", static_cast<uint64_t>(v) / 100.0);
        strUnit = nKind == 41 ? "亿" : "万亿";
        return;
    case 53:
        // A score below 0 keeps one sign in front of both parts.
        clr = SkinColor("title");
        // The second decimal is cut off, not rounded: -1239 gives "-12.3".
        strText.Format("%s%I64u.%I64u", v < 0 ? "-" : "", Magnitude(v) / 100,
                       Magnitude(v) % 100 / 10);
        return;
    case 54:
        clr = SkinColor("title");
        if (pGoods == nullptr)
            return;
        strText = pGoods->GetRatingText();
        if (pGoods->m_nGrade % 3 == 2)
            strText += "  ";
        return;
    default:
        return;
    }
}

CString GetTradeNatureText(int nDirection, int nCurVolume, int nCurOIChange)
{
    if (nDirection == 0)
        return CString();
    // Widened to 64 bits so that the sums below cannot overflow.
    const int64_t c = nCurVolume, d = nCurOIChange;
    // Solves opened + closed = volume and opened - closed = change of open interest, with halves
    // rounded up. A volume of 10 and a change of 4 give 7 opened and 3 closed, which reads "多开"
    // for a buyer; a change of 10 gives 10 and 0, "双开".
    const int64_t nOpened = (c + d + 1) / 2;
    const int64_t nClosed = (c - d + 1) / 2;
    const bool bBuyer = nDirection > 0;
    if (nOpened == 0)
        return "双平";
    if (nClosed == 0)
        return "双开";
    if (nOpened == nClosed)
        return bBuyer ? "多换" : "空换";
    if (nOpened > nClosed)
        return bBuyer ? "多开" : "空开";
    // More was closed than opened. A buyer who closes was holding a short position, hence the
    // crossed words.
    return bBuyer ? "空平" : "多平";
}

CString SpreadGoodsName(const CString& strName)
{
    CString s = strName;
    if (s.GetLength() == 6)
    {
        s.Insert(2, ' ');
        // Position 5 allows for the space just inserted: the third character began at byte 4
        // before it.
        s.Insert(5, ' ');
    }
    else if (s.GetLength() == 5)
    {
        // Starts at 1 because a space in front of the name would separate nothing, and stops after
        // the first insertion, which has shifted the bytes behind it.
        for (int i = 1; i < 5; ++i)
        {
            if (IsSingleByteCharAt(s, i))
            {
                s.Insert(i, ' ');
                break;
            }
        }
    }
    return s;
}

CString GetTextFieldText(const CGoods& goods, int nFieldID, COLORREF& clr)
{
    switch (nFieldID)
    {
    case FIELD_INDUSTRY:
        clr = SkinColor("cur_volume");
        return goods.GetIndustryName();
    case FIELD_TRADESTATE:
        clr = SkinColor("valueexplain");
        return goods.GetTradeStateText();
    case FIELD_PREFIX:
        clr = SkinColor("valueexplain");
        return goods.GetPrefix();
    case FIELD_ENGLISHNAME:
        clr = SkinColor("valueexplain");
        return goods.m_strEnglishName;
    // Any id not listed above ends up as the goods name.
    default:
        clr = SkinColor("stockname");
        return SpreadGoodsName(goods.GetName());
    }
}

BOOL GetFieldText(const CGoods* pGoods, int nFieldID, CString& strText, CString& strUnit,
                  COLORREF& clrText, int nMode, INT64 nValue)
{
    strText = g_szPlaceholder;
    strUnit.Empty();
    clrText = Equal();
    if (pGoods == nullptr)
        return FALSE;

    if (nFieldID == FIELD_TRADENATURE)
    {
        const int nDirection = pGoods->m_cStatus;
        if (nDirection == 0)
            return FALSE;
        // The two counts travel as 32-bit numbers.
        strText = GetTradeNatureText(nDirection, static_cast<int>(pGoods->m_xCurVolume.GetValue()),
                                     static_cast<int>(pGoods->m_xCurOIChange.GetValue()));
        clrText = nDirection > 0 ? Rise() : Fall();
        return TRUE;
    }

    const WORD wKind = GetFieldFormatType(nFieldID);
    if (wKind == 0)
    {
        const CString s = GetTextFieldText(*pGoods, nFieldID, clrText);
        // An empty text keeps the placeholder, though the colour is already that of the field.
        if (!s.IsEmpty())
            strText = s;
        return TRUE;
    }

    // A caller cannot force a 0 to be shown: it is taken as "not given" and replaced by the goods'
    // own value.
    if (nValue == 0)
        nValue = pGoods->GetValue(nFieldID);
    // Applied to a value passed in as well as to one read from the goods.
    nValue = FinanceShownAmount(nFieldID, nValue);
    FormatFieldValue(pGoods, nFieldID, wKind, nValue, nMode, strText, strUnit, clrText);
    return TRUE;
}
