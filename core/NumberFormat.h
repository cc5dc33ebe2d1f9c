#pragma once
// Number texts and small numeric helpers.
#include "platform/win/String.h"
#include "platform/win/WinDef.h"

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
