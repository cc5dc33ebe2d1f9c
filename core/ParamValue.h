#pragma once
// CParamValue: one stored indicator parameter value, and the parameter files that hold lists of
// them ("Self\Param.QN" for the indicator library, "Self\<market>\Tool\<code>.par" per goods).
//
// The formula engine owns the record; until it lands here this is its stored form: i16 id,
// indicator name, parameter name, i16 data type, i16 period, the value as a little-endian
// double. Records order by id, names, data type and period; the value is not a key.
#include "core/SortArray.h"
#include "platform/win/String.h"
#include "platform/win/WinDef.h"
#include "platform/wqc/Buffer.h"

#include <compare>

class CParamValue
{
public:
    short m_nID = 0; // negative for indicators whose user flag is set
    CString m_strIndName;
    CString m_strParamName;
    short m_nDataType = 0;
    short m_nPeriod = 0;
    double m_dValue = 0;

    // One stored record; nFlag is 0 for parameter files.
    void Read(CBuffer& buf, int nFlag);
    void Write(CBuffer& buf, int nFlag) const;

    friend std::strong_ordering operator<=>(const CParamValue& a, const CParamValue& b);
    friend bool operator==(const CParamValue& a, const CParamValue& b)
    {
        return (a <=> b) == std::strong_ordering::equal;
    }
};

// Header of a parameter file.
#define PARAM_FILE_HEADER "vdk ind param v3.00"

// Empties the list and reads the file into it; a missing file or another header leaves it
// empty, a file cut short keeps what was read. Returns the number of records kept.
int ReadParamFile(LPCSTR lpszPath, CSortArray<CParamValue>& list);
// Writes the header, the count and every record over the old file, creating the folder.
BOOL WriteParamFile(LPCSTR lpszPath, const CSortArray<CParamValue>& list);
