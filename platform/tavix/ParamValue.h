#pragma once
// CParamValue: one parameter value the user set, kept by the indicator library and by the
// goods' parameter files. The key is the first five fields (id, indicator name, parameter name,
// data type, period), compared in that order; the names byte by byte.
//
// Stored form (Read/Write, little-endian; strings in CBuffer's string form):
//   i16 id, string indicator name, string parameter name, i16 data type, i16 period, f64 value
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CBuffer;

class CParamValue
{
public:
    short m_nID = 0; // negative for indicators the user made
    CString m_strIndName;
    CString m_strParamName;
    short m_nDataType = 0;
    short m_nPeriod = 0;
    double m_dValue = 0;

    // Reads one record; throws CBuffer's codes when the data runs out (the record is then
    // left unchanged). Returns TRUE.
    BOOL Read(CBuffer& buffer);
    // Writes one record. nForm is kept for the callers' shape; there is one form.
    void Write(CBuffer& buffer, int nForm = 0) const;

    int Compare(const CParamValue& o) const;
    bool operator==(const CParamValue& o) const { return Compare(o) == 0; }
    bool operator<(const CParamValue& o) const { return Compare(o) < 0; }
    bool operator>(const CParamValue& o) const { return Compare(o) > 0; }
};
