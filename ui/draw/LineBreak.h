#pragma once
// Breaks GBK text into lines that fit a width in the font selected into a DC, by the rules a
// Chinese reader expects: no closing punctuation (，。、；：？！）」》 ...) at the start of a line,
// no opening mark (（「《 ...) at its end, and never inside a run of digits or Latin letters
// ("12月20日" breaks before "20", not inside it). A run or a character wider than the line is
// the only thing broken against those rules.
#include "platform/win/mfc/AfxWin.h"

#include <vector>

namespace linebreak
{

// The lines of the text, at most nMaxLines of them. With bAtNewlines a "\n" (with a "\r" before
// it) ends a line; otherwise line breaks in the text are dropped. Breaks are kept out of the
// lines. Nothing for an empty text or a width of no pixels.
std::vector<CString> BreakLines(CDC* pDC, const CString& strText, int nWidth, bool bAtNewlines,
                                int nMaxLines = 1000);

// Whether a character (its GBK code: one byte, or lead byte * 256 + trail byte) may not start
// a line, or may not end one.
bool IsClosingMark(unsigned nCode);
bool IsOpeningMark(unsigned nCode);

} // namespace linebreak
