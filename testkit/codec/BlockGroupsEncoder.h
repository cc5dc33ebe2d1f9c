#pragma once
// The writing side of the related-groups rows (core/groups/BlockGroups.h), for the test server
// and the tests: the block code, then the row coded relative to pPrevious when given
// (absolutely otherwise), with its sum. False when a value cannot be coded (nothing sensible
// was written then).
#include "core/groups/BlockGroups.h"

class CBitWriter;

bool EncodeBlockCode(CBitWriter& writer, DWORD dwCode);
bool EncodeBlockStatRow(CBitWriter& writer, const CGroupValue& row, const CGroupValue* pPrevious,
                        const short* pFields, int nFields);
