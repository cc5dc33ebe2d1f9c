#pragma once
// Number texts and small numeric helpers.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

// The value without needless decimals: "%ld" when it is whole, else one decimal when that is
// exact, else two ("3", "2.5", "2.46").
CString FormatShortNumber(double dValue);

// value / scale (a power of ten) with as few decimals as needed: -1500 at 1000 gives "-1.5".
CString FormatFixedPoint(__int64 nValue, __int64 nScale);

// The sign ("-" or empty) and the text of the absolute value: in modes 0 and 1 "%.01f" below
// 10000, in 万 below 100000000, else in 亿; in any other mode a percentage "%.01f%%".
void FormatAmount(double dValue, int nMode, CString& strSign, CString& strNumber);

// The least-squares line through (x, values[x - 1]) for x = 1..nCount, as its values at x = 1
// and x = nCount. With one or two values those values themselves; with none, nothing is
// written.
void CalcLinearRegression(const double* pValues, int nCount, double& dFirst, double& dLast);

// A new zeroed array of nSize bytes (free with delete[]); null for a size below 1.
BYTE* AllocZeroed(int nSize);

// A volume or amount as a number and a unit word: below 100000 the number itself, then in 万
// (ten thousands) and 亿 (hundred millions) with four significant digits at most, rounded half
// up: 123456789 gives "1.235" and "亿". A negative value gets a leading "-".
void FormatVolume(__int64 nValue, CString& strNumber, CString& strUnit);

// Hundredths of a percent as a percentage text: "0.00%" for 0, two decimals up to 99.99 and
// one beyond; signed texts carry "+" or "-".
CString FormatPercent(__int64 nHundredths, BOOL bUnsigned);

// A fixed-point price split into its integer part (with the value's sign, so -0.5 gives "0")
// and its fraction digits. Mode 2: one decimal of a x 10 price; 1: three decimals of a x 1000
// price; 0: two decimals of a x 1000 price, rounded half up.
void SplitFixedPoint(__int64 nValue, int nMode, CString& strFraction, CString& strInteger);

// "+1.25" or "-0.50": the magnitude split in the price format mode (0, 1 or 2; TRUE means
// three decimals) with the sign in front; 0 has no sign.
CString FormatSignedPrice(__int64 nValue, int nMode);
