#pragma once
// Trading-minute arithmetic: a minute index counts the minutes of a trading day from 0.
// Minute bars are named by the clock minute they end at.
#include "platform/win/base/WinDef.h"

// A minute-bar key yymmdd * 10000 + hhmm. It is unsigned: from 2022 on the key no longer
// fits a signed 32-bit number, so keys are compared and computed as unsigned only.
typedef DWORD MINUTEKEY;

inline MINUTEKEY MakeMinuteKey(DWORD yymmdd, DWORD hhmm)
{
    return yymmdd * 10000u + hhmm;
}

// The minute index of a clock time hhmm in the market's trading day. Index futures (market 4)
// trade 270 minutes, Hong Kong (markets 3 and 5) maps every time to the last minute, all
// others trade 240 minutes; times in the midday break map onto the last morning minute.
SHORT TimeToMinuteIndex(int hhmm, int market);

// The clock time hhmm of a minute index, the inverse of TimeToMinuteIndex: indexes before
// the first minute give the first minute, after the last the close. Hong Kong markets give
// their close.
int MinuteIndexToTime(int nIndex, int market);

// The minute bar (hhmm) that a quote at hhmmss falls into: the following minute, held inside
// the market's trading hours.
int NextQuoteMinute(int market, int hhmmss);

// The end of the bar of nPeriod minutes (clamped to 1-270) that holds the minute of a key
// whose last four digits are hhmm (a MINUTEKEY or a bare hhmm); the date part is kept. Bars
// are counted from the first minute of the day, as IsSameBar groups them, and the last bar of
// the day ends at the close.
MINUTEKEY AlignToBarEnd(int market, MINUTEKEY time, int nPeriod);

// Whether two bar keys fall into the same bar of a longer period. Day-based keys (data type
// 4) are yyyymmdd, periods as IsSameDatePeriod takes them. Minute-based keys (data type 3) are
// yymmddhhmm and the period is the bar's minute count in the market's trading minutes. Keys are
// unsigned because a yymmddhhmm key passes the signed 32-bit range from 2022 on. Equal keys are
// always in one bar.
bool IsSameBar(int nPeriod, DWORD dwKey1, DWORD dwKey2, int nDataType, int nMarket);
