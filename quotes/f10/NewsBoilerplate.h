#pragma once
// StripNewsBoilerplate: the company-information sections come with the news provider's
// advertising (its text-message service banner, the monthly subscription block and the
// subscription instructions at the end). They are cut out, and what remains is split into lines
// of at most the line width in bytes (one byte more, or two for a GBK character that starts at
// the last place, which is never split); a closing mark ("。", "，", "%" ...) that would start
// the next line stays at the end of the full one.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"

// One pair of marker lines: the text from the start marker up to the end marker (which stays) is
// removed; an empty end marker, or one not found, cuts the text at the start marker.
struct NewsBoilerplateMarker
{
    const char* pszStart;
    const char* pszEnd;
};

// The marker pairs in the order they are applied.
const NewsBoilerplateMarker* GetNewsBoilerplateMarkers(int& nCount);

// Appends the lines of the body (pBody, nLength bytes) to arLines and returns the longest
// line. Runs of CR and LF end a line once; a tab becomes four blanks.
CString StripNewsBoilerplate(const char* pBody, int nLength, int nLineWidth, CStringArray& arLines);
