/*
 * Builds display texts for numbers, fits a line through a series and allocates zeroed buffers.
 * Most of the functions stand alone; FormatSignedPrice builds on SplitFixedPoint, which shares
 * Magnitude with FormatVolume. The fixed-point and volume formatters work on an unsigned magnitude
 * and put the sign in separately, so division and remainder never see a negative number.
 */
#include "core/text/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <new>

CString FormatShortNumber(double dValue)
{
    const double rounded = std::round(dValue); // half away from zero
    CString text;
    if (dValue == rounded)
    {
        // The limit lies just under the largest 64-bit integer, about 9.22e18. Converting a larger
        // double would be undefined, so such values are printed as doubles without decimals.
        if (std::fabs(rounded) < 9.2e18)
            text.Format("%I64d", static_cast<__int64>(rounded));
        else
            text.Format("%.0f", rounded);
    }
    else if (std::floor(dValue * 10) == dValue * 10)
        text.Format("%.1f", dValue);
    else
        text.Format("%.2f", dValue);
    return text;
}

CString FormatFixedPoint(__int64 nValue, __int64 nScale)
{
    if (nValue == 0)
        return "0";
    // Keeps the divisions below from dividing by zero; a scale of 1 makes every value whole.
    if (nScale < 1)
        nScale = 1;
    CString text;
    // The magnitude as unsigned: the most negative value has no positive twin.
    const uint64_t value =
        nValue < 0 ? 0 - static_cast<uint64_t>(nValue) : static_cast<uint64_t>(nValue);
    const uint64_t scale = static_cast<uint64_t>(nScale);
    const char* sign = nValue < 0 ? "-" : "";
    if (value % scale == 0)
    {
        text.Format("%s%I64u", sign, value / scale);
        return text;
    }
    int decimals = 1;
    // Tries one decimal, then two and so on, until d divides the value without remainder. For 1050
    // at 1000, d = 100 leaves 50, then d = 10 fits with two decimals: 105 % 100 = 5, padded to
    // "05", gives "1.05". With a power of ten the loop reaches d = 1 at the latest, which always
    // fits.
    for (uint64_t d = scale / 10; d >= 1; d /= 10)
    {
        if (value % d == 0)
        {
            CString format;
            // The width is only known at run time, so the format is itself formatted: two decimals
            // give "%s%I64u.%02I64u". The zero padding keeps 1.05 from becoming 1.5.
            format.Format("%%s%%I64u.%%0%dI64u", decimals);
            text.Format(format, sign, value / scale, (value / d) % (scale / d));
            return text;
        }
        ++decimals;
    }
    text.Format("%s%I64u", sign, value / scale); // a scale that is not a power of ten
    return text;
}

void FormatAmount(double dValue, int nMode, CString& strSign, CString& strNumber)
{
    strSign = dValue < 0 ? "-" : "";
    // The band is chosen by size alone, so negative amounts scale like positive ones: -12345 in
    // mode 0 gives "-" and "1.2万".
    const double value = std::fabs(dValue);
    if (nMode == 0 || nMode == 1)
    {
        if (value < 10000)
            strNumber.Format("%.01f", value);
        else if (value < 100000000)
            strNumber.Format("%.01f万", value / 10000);
        else
            strNumber.Format("%.01f亿", value / 100000000);
    }
    else
        strNumber.Format("%.01f%%", value);
}

void CalcLinearRegression(const double* pValues, int nCount, double& dFirst, double& dLast)
{
    if (pValues == nullptr || nCount <= 0)
        return;
    // One point would make the slope's denominator zero, and two points lie exactly on their line,
    // so the values themselves are the answer.
    if (nCount <= 2)
    {
        dFirst = pValues[0];
        dLast = pValues[nCount - 1];
        return;
    }
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (int i = 0; i < nCount; ++i)
    {
        const double x = i + 1;
        sumX += x;
        sumY += pValues[i];
        sumXY += x * pValues[i];
        sumXX += x * x;
    }
    const double n = nCount;
    // The denominator is positive for two or more distinct x. Values 1, 2, 4 give sums 6, 7, 17
    // and 14, so the slope is (51 - 42) / (42 - 36) = 1.5 and the line runs from about 0.83 to
    // 3.83.
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    const double intercept = (sumY - slope * sumX) / n;
    dFirst = slope + intercept;
    dLast = slope * n + intercept;
}

BYTE* AllocZeroed(int nSize)
{
    if (nSize < 1)
        return nullptr;
    // The trailing parentheses zero the array. The nothrow form returns null when memory runs out,
    // so callers must check for null even with a valid size.
    return new (std::nothrow) BYTE[static_cast<size_t>(nSize)]();
}

namespace
{

// The magnitude as unsigned: the most negative value has no positive twin.
uint64_t Magnitude(__int64 nValue)
{
    return nValue < 0 ? 0 - static_cast<uint64_t>(nValue) : static_cast<uint64_t>(nValue);
}

} // namespace

void FormatVolume(__int64 nValue, CString& strNumber, CString& strUnit)
{
    strNumber = nValue < 0 ? "-" : "";
    strUnit.Empty();
    const uint64_t m = Magnitude(nValue);
    CString text;
    uint64_t r;
    if (m < 100000)
        text.Format("%I64u", m);
    else if (m < 1000000)
    {
        // Adding half of the divisor before the integer division rounds half up; the branches
        // below do the same with larger divisors. 123456 gives 1235, split into "12.35".
        r = (m + 50) / 100;
        text.Format("%I64u.%02I64u", r / 100, r % 100);
        strUnit = "万";
    }
    else if (m < 10000000)
    {
        r = (m + 500) / 1000;
        text.Format("%I64u.%I64u", r / 10, r % 10);
        strUnit = "万";
    }
    else if (m < 100000000)
    {
        text.Format("%I64u", (m + 5000) / 10000);
        strUnit = "万";
    }
    else if (m < 1000000000)
    {
        r = (m + 50000) / 100000;
        text.Format("%I64u.%03I64u", r / 1000, r % 1000);
        strUnit = "亿";
    }
    else if (m < 10000000000ULL)
    {
        r = (m + 500000) / 1000000;
        text.Format("%I64u.%02I64u", r / 100, r % 100);
        strUnit = "亿";
    }
    else if (m < 100000000000ULL)
    {
        r = (m + 5000000) / 10000000;
        text.Format("%I64u.%I64u", r / 10, r % 10);
        strUnit = "亿";
    }
    else
    {
        text.Format("%I64u", (m + 50000000) / 100000000);
        strUnit = "亿";
    }
    strNumber += text;
}

CString FormatPercent(__int64 nHundredths, BOOL bUnsigned)
{
    CString text;
    const double x = nHundredths / 100.0;
    // Zero is handled first because the signed format would print "+0.00%". The unsigned form only
    // leaves out the plus: -50 still gives "-0.50%".
    if (nHundredths == 0)
        text = "0.00%";
    else if (bUnsigned)
        text.Format(std::fabs(x) > 99.99 ? "%.01f%%" : "%.02f%%", x);
    else
        text.Format(std::fabs(x) > 99.99 ? "%+.01f%%" : "%+.02f%%", x);
    return text;
}

void SplitFixedPoint(__int64 nValue, int nMode, CString& strFraction, CString& strInteger)
{
    uint64_t m = Magnitude(nValue);
    uint64_t nScale;
    if (nMode == 2)
    {
        nScale = 10;
        strFraction.Format("%I64u", m % 10);
    }
    else if (nMode == 1)
    {
        nScale = 1000;
        strFraction.Format("%03I64u", m % 1000);
    }
    else
    {
        nScale = 1000;
        // Rounds the magnitude itself, before the integer part is taken, so a carry reaches it:
        // 1995 becomes 2000 and yields "2" and "00".
        m = (m + 5) / 10 * 10;
        strFraction.Format("%02I64u", m % 1000 / 10);
    }
    const uint64_t nInteger = m / nScale;
    strInteger.Format("%s%I64u", (nValue < 0 && nInteger != 0) ? "-" : "", nInteger);
}

CString FormatSignedPrice(__int64 nValue, int nMode)
{
    CString strFraction, strInteger;
    SplitFixedPoint(nValue, nMode, strFraction, strInteger);
    // The integer part has a minus only when it is not zero, so it cannot supply the sign for
    // -0.50. It is stripped here and the sign is taken from nValue, which avoids a doubled minus
    // for -1.50.
    if (strInteger.GetLength() > 0 && strInteger[0] == '-')
        strInteger = strInteger.Mid(1);
    CString text;
    text.Format("%s%s.%s", nValue > 0 ? "+" : (nValue < 0 ? "-" : ""), strInteger.GetString(),
                strFraction.GetString());
    return text;
}
