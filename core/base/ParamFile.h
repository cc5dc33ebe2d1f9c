#pragma once
// Parameter files: lists of indicator parameter values, "Self\Param.QN" for the indicator
// library and "Self\<market folder>\Tool\<code>.par" for the values of one goods.
// The header string "vdk ind param v3.00", an i32 count, then the formula engine's records.
#include "core/text/SortArray.h"
#include "platform/tavix/ParamValue.h"
#include "platform/win/base/WinDef.h"

#define PARAM_FILE_HEADER "vdk ind param v3.00"

// Empties the list and reads the file into it; a missing file or another header leaves it
// empty, a file cut short keeps what was read. A record equal to one already held is dropped.
// Returns the number of records in the list.
int ReadParamFile(LPCSTR lpszPath, CSortArray<CParamValue>& list);
// Writes the header, the count and every record over the old file, creating the folder.
BOOL WriteParamFile(LPCSTR lpszPath, const CSortArray<CParamValue>& list);
