#pragma once
// Text routines on GBK text (code page 936): a byte of 0x80 or above starts a two-byte
// character, which the routines never cut in two.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"

// Cuts a text of 9 or more characters to 7 or 8 characters plus ".." or "..." (see the
// source); true when it was cut.
bool ShortenText(CString& strText);

// Removes a lone lead byte at the end of the text; returns a copy of the result.
CString TrimHalfDbcsChar(CString& strText);

// Splits the text into lines of at most nMaxBytes bytes (a two-byte character may overrun by
// one byte), at most nMaxLines lines; with bBreak a line also ends after "\n" (the break stays
// in the line). Lines are appended to pLines when given. Returns the line count; 0 when
// nMaxBytes is below 2.
int SplitTextLines(const CString& strText, int nMaxBytes, int nMaxLines, bool bBreak,
                   CStringArray* pLines = nullptr);

// The entries of a table ending with a null or empty entry, lower-cased, in order.
void MakeKeywordArray(const char* const* ppszTable, CStringArray& arrKeywords);

// Whether the lower-cased text contains any of the keywords; false for an empty text or list.
bool ContainsKeyword(const CString& strText, const CStringArray& arrKeywords);

// The chart kind name of a period and data type ("kline_day", "dynamic_day", ...); empty for
// anything else.
CString GetChartTypeName(int nPeriod, int nDataType);

// The text of a bar time: "yyyy-mm-dd" of a day key (data type 4, yyyymmdd), else the day, hour
// and minute of a minute key (yymmddhhmm) as "d-h:mm".
CString FormatBarTime(DWORD dwTime, int nDataType);
