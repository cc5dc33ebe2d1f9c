#pragma once
// CInd_MRTJ: the condition a screening record puts on one line of its indicator: the line's
// name, an operator (0 to 7, low byte; the screening code turns it into a statement) and two
// values written as formula text.
//
// Stored form: string line name, u8 operator, string first value, string second value.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CBuffer;

class CInd_MRTJ
{
public:
    CString m_strLine;
    int m_nOper = 0;
    CString m_strValue1;
    CString m_strValue2;

    // Reads one condition; throws CBuffer's codes when the data runs out (the condition is then
    // left unchanged). Returns TRUE.
    BOOL Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;
};
