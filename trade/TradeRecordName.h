#pragma once
// The records of the trade stores are named by goods ids: the decimal digits of a number below
// 10,000,000 and nothing else. A name from the cloud that is anything else never becomes a path.
#include "platform/win/base/String.h"

inline bool IsGoodsRecordName(const CString& strName)
{
    const int nLength = strName.GetLength();
    if (nLength < 1 || nLength > 7)
        return false;
    for (int i = 0; i < nLength; ++i)
        if (strName[i] < '0' || strName[i] > '9')
            return false;
    return true;
}
