/*
 * Splits GBK text into lines by measuring it in the DC and then moving each break back to a place
 * the punctuation and word rules allow. BreakLines cuts the text into paragraphs at newlines and
 * hands each one to BreakParagraph, which appends to one shared vector, so the line limit holds
 * over all paragraphs together. MayBreakBefore decides on a single gap between two characters,
 * with the help of the two mark sets.
 */
#include "ui/draw/LineBreak.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace linebreak
{

namespace
{

// The GBK codes of the characters of a literal (compiled to GBK).
std::set<unsigned> CodesOf(const char* psz)
{
    std::set<unsigned> codes;
    const auto* p = reinterpret_cast<const unsigned char*>(psz);
    const size_t n = std::strlen(psz);
    for (size_t i = 0; i < n; ++i)
    {
        if (p[i] >= 0x81 && i + 1 < n)
        {
            // A double-byte character becomes lead * 256 + trail, the same form BreakParagraph
            // gives its characters, so the two compare directly. For "，" the bytes A3 AC give
            // 0xA3AC.
            codes.insert(p[i] * 256u + p[i + 1]);
            ++i;
        }
        else
            codes.insert(p[i]);
    }
    return codes;
}

const std::set<unsigned>& ClosingMarks()
{
    // Built on the first call and kept, since the sets are asked for again at nearly every break.
    static const std::set<unsigned> codes =
        CodesOf("，。、；：？！）」』》】〕〉］｝”’…‥·～％‰℃．｜,.;:?!)]}%");
    return codes;
}

const std::set<unsigned>& OpeningMarks()
{
    static const std::set<unsigned> codes = CodesOf("（「『《【〔〈［｛“‘([{");
    return codes;
}

struct Char
{
    int nStart; // byte offset
    int nLength;
    unsigned nCode;
};

bool IsWordChar(unsigned nCode)
{
    return nCode < 0x80 && ((nCode >= '0' && nCode <= '9') || (nCode >= 'A' && nCode <= 'Z') ||
                            (nCode >= 'a' && nCode <= 'z'));
}

bool IsDigit(unsigned nCode)
{
    return nCode >= '0' && nCode <= '9';
}

// Whether a line may end between chars[i - 1] and chars[i].
bool MayBreakBefore(const std::vector<Char>& chars, size_t i)
{
    // Needs i >= 1 and i < chars.size(). In "12月20日" the gap before "月" is allowed, as "月" is
    // neither a word character nor a mark, while the gap between "2" and "0" is refused because
    // both are word characters.
    const unsigned nPrev = chars[i - 1].nCode, nNext = chars[i].nCode;
    if (IsWordChar(nPrev) && IsWordChar(nNext))
        return false;
    // "10.5", "1,000", "14:30": a separator between digits belongs to the number.
    if (i >= 2 && IsDigit(chars[i - 2].nCode) && IsDigit(nNext) &&
        (nPrev == '.' || nPrev == ',' || nPrev == ':'))
        return false;
    if (i + 1 < chars.size() && IsDigit(nPrev) && IsDigit(chars[i + 1].nCode) &&
        (nNext == '.' || nNext == ',' || nNext == ':'))
        return false;
    return !IsClosingMark(nNext) && !IsOpeningMark(nPrev);
}

int Extent(CDC* pDC, const CString& strText, int nStart, int nLength)
{
    if (nLength <= 0)
        return 0;
    return pDC->GetTextExtent(static_cast<const char*>(strText) + nStart, nLength).cx;
}

// Breaks one paragraph (no line breaks in it) into lines.
void BreakParagraph(CDC* pDC, const CString& strText, int nFrom, int nTo, int nWidth,
                    std::vector<CString>& lines, size_t nMaxLines)
{
    std::vector<Char> chars;
    const auto* p = reinterpret_cast<const unsigned char*>(static_cast<const char*>(strText));
    for (int i = nFrom; i < nTo;)
    {
        // A lead byte without a fitting trail byte inside the paragraph stands as a character of
        // one byte, so the scan does not read past nTo.
        const bool bDouble = p[i] >= 0x81 && i + 1 < nTo && p[i + 1] >= 0x40;
        chars.push_back({i, bDouble ? 2 : 1, bDouble ? p[i] * 256u + p[i + 1] : p[i]});
        i += bDouble ? 2 : 1;
    }
    if (chars.empty())
    {
        // An empty paragraph still takes up a line. It is added without a look at nMaxLines, so
        // the caller must have room for one.
        lines.emplace_back();
        return;
    }
    size_t nLineStart = 0;
    while (nLineStart < chars.size() && lines.size() < nMaxLines)
    {
        // The most characters from the line's start that fit; at least one.
        size_t nFit = nLineStart + 1;
        // The width is measured from the line's start each time, not summed per character, so it
        // is the extent of the string as it would be drawn.
        while (nFit < chars.size())
        {
            const int nEnd = chars[nFit].nStart + chars[nFit].nLength;
            if (Extent(pDC, strText, chars[nLineStart].nStart, nEnd - chars[nLineStart].nStart) >
                nWidth)
                break;
            ++nFit;
        }
        // With "ab cd" and room for four characters, nFit is 4, the "d". The gap between "c" and
        // "d" is refused, the one after the blank is allowed, so nBreak becomes 3, the line is
        // "ab" and the next starts at "c".
        size_t nBreak = nFit;
        if (nFit < chars.size() && !MayBreakBefore(chars, nFit))
        {
            // Back to the last place the rules allow; a line without one is broken where it
            // is full.
            size_t i = nFit;
            while (i > nLineStart + 1 && !MayBreakBefore(chars, i))
                --i;
            // The loop also stops at the first gap of the line without having tested it, hence the
            // second test. If that gap is refused too, nBreak stays at nFit, and the line still
            // takes at least one character.
            if (i > nLineStart + 1 || MayBreakBefore(chars, i))
                nBreak = i;
        }
        // Blanks the line ends with are not drawn when it wraps.
        size_t nLast = nBreak;
        // Only a line with text after it is trimmed, and its first character is kept even when it
        // is a blank.
        while (nBreak < chars.size() && nLast > nLineStart + 1 && chars[nLast - 1].nCode == ' ')
            --nLast;
        const int nStart = chars[nLineStart].nStart;
        const int nEnd = chars[nLast - 1].nStart + chars[nLast - 1].nLength;
        lines.push_back(strText.Mid(nStart, nEnd - nStart));
        nLineStart = nBreak;
        // A blank that a break falls on starts no line.
        while (nLineStart < chars.size() && chars[nLineStart].nCode == ' ')
            ++nLineStart;
    }
}

} // namespace

bool IsClosingMark(unsigned nCode)
{
    return ClosingMarks().count(nCode) != 0;
}

bool IsOpeningMark(unsigned nCode)
{
    return OpeningMarks().count(nCode) != 0;
}

std::vector<CString> BreakLines(CDC* pDC, const CString& strText, int nWidth, bool bAtNewlines,
                                int nMaxLines)
{
    std::vector<CString> lines;
    if (pDC == nullptr || strText.IsEmpty() || nWidth <= 0 || nMaxLines <= 0)
        return lines;
    CString strFlat = strText;
    if (!bAtNewlines)
    {
        strFlat.Remove('\r');
        strFlat.Remove('\n');
    }
    const int nLength = strFlat.GetLength();
    int nFrom = 0;
    while (nFrom <= nLength && lines.size() < static_cast<size_t>(nMaxLines))
    {
        int nEnd = strFlat.Find('\n', nFrom);
        const bool bLast = nEnd < 0;
        if (bLast)
            nEnd = nLength;
        int nTo = nEnd;
        if (nTo > nFrom && strFlat[nTo - 1] == '\r')
            --nTo;
        // An empty piece counts only when a newline ended it: "a\n\nb" gives "a", "" and "b", but
        // "a\n" gives just "a".
        if (nTo > nFrom || !bLast)
            BreakParagraph(pDC, strFlat, nFrom, nTo, nWidth, lines, static_cast<size_t>(nMaxLines));
        if (bLast)
            break;
        nFrom = nEnd + 1;
    }
    return lines;
}

} // namespace linebreak
