#pragma once
// The growth figures of the company document, as percentages: a value written with "%" is one
// already ("12.29%"), a bare one is a fraction ("0.1234" is 12.34%). Anything that is no number
// reads 0.
#include "platform/win/base/String.h"

double GrowthPercentOf(const CString& strValue);
