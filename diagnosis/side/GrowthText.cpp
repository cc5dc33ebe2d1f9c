/*
 * Reads a growth text as a percentage, trimmed first so that a trailing blank cannot hide the
 * percent sign.
 */
#include "diagnosis/side/GrowthText.h"

#include <cstdlib>

double GrowthPercentOf(const CString& strValue)
{
    CString str = strValue;
    str.Trim();
    const double v = std::atof(str.GetString());
    return !str.IsEmpty() && str[str.GetLength() - 1] == '%' ? v : 100.0 * v;
}
