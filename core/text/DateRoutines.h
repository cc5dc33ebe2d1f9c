#pragma once
// Date and time arithmetic on the program's integer forms: a date is yyyymmdd, a time hhmmss
// or hhmm, a 64-bit time counts seconds since 1970 (C runtime, local time).
#include "platform/win/base/WinDef.h"

// A real calendar date from 1980-01-01 on (month lengths and leap years checked).
bool IsValidDate(int yyyymmdd);

// hh <= 23, mm < 60, ss < 60.
bool IsValidTime(int hhmmss);

// Local midnight at the start of the date; -1 when the date is not a real calendar date of
// year 1900 or later, or cannot be represented.
__int64 DateToTime(int yyyymmdd);

// DateToTime of a valid date, else local midnight of 1990-01-01.
__int64 DateToTimeOrDefault(int yyyymmdd);

// Whole days between two times (absolute difference, truncated).
int GetDaysBetween(__int64 t1, __int64 t2);

// Adds seconds to hhmmss; hours are not wrapped at 24.
int AddSecondsToTime(int hhmmss, int nSeconds);

// Adds minutes to hhmm; a carry into the hours wraps them modulo 24.
int AddMinutesToHHMM(int hhmm, int nMinutes);

// Whether two dates yyyymmdd fall into the same period nPeriod: 2 week (Monday to Sunday), 3
// month, 4 quarter, 5 the quarter of the year regardless of the year, 6 year. A key above
// 99999999 and any other period give false.
bool IsSameDatePeriod(int nPeriod, DWORD dwDate1, DWORD dwDate2);
