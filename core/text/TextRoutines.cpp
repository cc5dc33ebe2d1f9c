/*
 * Cuts, splits and searches GBK text held as bytes in a CString, and names chart kinds and formats
 * bar times. The cutting routines walk from the start of the text, because a byte in the middle
 * does not tell whether it begins a character or ends one. MakeKeywordArray prepares the
 * lower-case list that ContainsKeyword relies on. No state is kept between calls.
 */
#include "core/text/TextRoutines.h"

namespace
{

// Byte lengths of the characters of a GBK text, as the display routines count them.
int CharLength(const CString& text, int pos)
{
    // A lead byte at the very end of the text counts as one byte, so a walk never steps past the
    // end.
    const BYTE b = static_cast<BYTE>(text[pos]);
    return (IsDBCSLeadByte(b) && pos + 1 < text.GetLength()) ? 2 : 1;
}

} // namespace

bool ShortenText(CString& strText)
{
    // Byte offsets and widths of the first nine characters.
    int offsets[9];
    int widths[9];
    int count = 0;
    for (int pos = 0; pos < strText.GetLength() && count < 9; ++count)
    {
        offsets[count] = pos;
        widths[count] = CharLength(strText, pos);
        pos += widths[count];
    }
    if (count < 9)
        return false;
    // The dots take exactly the bytes of the characters they replace, so the result is as long as
    // the first nine characters were: "ABCDEFGHI" becomes "ABCDEFG..", and a two-byte eighth with
    // a one-byte ninth character gives way to "...".
    if (widths[8] == 2)
        strText = strText.Left(offsets[8]) + "..";
    else
        strText = strText.Left(offsets[7]) + (widths[7] == 2 ? "..." : "..");
    return true;
}

CString TrimHalfDbcsChar(CString& strText)
{
    const int length = strText.GetLength();
    int pos = 0;
    while (pos < length)
        pos += static_cast<BYTE>(strText[pos]) >= 0x80 ? 2 : 1;
    // Only a final high byte without its partner makes the walk overshoot: with length 3 and such
    // a byte at offset 2, pos ends at 4.
    if (pos == length + 1)
        strText.Truncate(length - 1);
    return strText;
}

int SplitTextLines(const CString& strText, int nMaxBytes, int nMaxLines, bool bBreak,
                   CStringArray* pLines)
{
    if (nMaxBytes < 2)
        return 0;
    const int length = strText.GetLength();
    int lines = 0;
    int start = 0;
    int pos = 0;
    while (pos < length && lines < nMaxLines)
    {
        const BYTE b = static_cast<BYTE>(strText[pos]);
        // A high byte followed by one below 0x40 counts alone, so a line break right after it is
        // still seen.
        const bool twoBytes =
            b >= 0x80 && pos + 1 < length && static_cast<BYTE>(strText[pos + 1]) >= 0x40;
        pos += twoBytes ? 2 : 1;
        const bool lineBreak = bBreak && b == '\n';
        // The test comes after the step, so with nMaxBytes 5 a run of two-byte characters gives
        // lines of 6 bytes. Text left over once nMaxLines is reached is not returned.
        if (lineBreak || pos - start >= nMaxBytes || pos >= length)
        {
            if (pLines != nullptr)
                pLines->Add(strText.Mid(start, pos - start));
            ++lines;
            start = pos;
        }
    }
    return lines;
}

void MakeKeywordArray(const char* const* ppszTable, CStringArray& arrKeywords)
{
    for (int i = 0; ppszTable != nullptr && ppszTable[i] != nullptr && ppszTable[i][0] != '\0'; ++i)
    {
        CString keyword(ppszTable[i]);
        // ContainsKeyword lower-cases only the text, so the keywords must be lower-case already.
        keyword.MakeLower();
        arrKeywords.Add(keyword);
    }
}

bool ContainsKeyword(const CString& strText, const CStringArray& arrKeywords)
{
    if (strText.IsEmpty() || arrKeywords.GetSize() == 0)
        return false;
    CString lower(strText);
    lower.MakeLower();
    for (int i = 0; i < arrKeywords.GetSize(); ++i)
        if (!arrKeywords[i].IsEmpty() && lower.Find(arrKeywords[i]) >= 0)
            return true;
    return false;
}

CString GetChartTypeName(int nPeriod, int nDataType)
{
    switch (nDataType)
    {
    case 2:
        return nPeriod != 0 ? "multi_day" : "dynamic_day";
    case 4:
        switch (nPeriod)
        {
        case 1:
            return "kline_day";
        case 2:
            return "kline_week";
        case 3:
            return "kline_month";
        case 4:
            return "kline_quarter";
        }
        break;
    case 3:
        switch (nPeriod)
        {
        case 5:
            return "kline_5";
        case 15:
            return "kline_15";
        case 30:
            return "kline_30";
        case 60:
            return "kline_60";
        }
        break;
    }
    return CString();
}

CString FormatBarTime(DWORD dwTime, int nDataType)
{
    CString str;
    // Day key 20240315 gives "2024-03-15" and minute key 2403150935 gives "15-9:35". The
    // arithmetic is done on the unsigned value before the cast, since such a minute key does not
    // fit an int.
    if (nDataType == 4)
        str.Format("%04d-%02d-%02d", static_cast<int>(dwTime / 10000),
                   static_cast<int>(dwTime % 10000 / 100), static_cast<int>(dwTime % 100));
    else
        str.Format("%d-%d:%02d", static_cast<int>(dwTime / 10000 % 100),
                   static_cast<int>(dwTime % 10000 / 100), static_cast<int>(dwTime % 100));
    return str;
}
