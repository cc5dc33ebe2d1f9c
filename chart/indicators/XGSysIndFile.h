#pragma once
// "Self\L2SysInd.dat": the K-line chart's test formulas, one CBuffer stream:
//   i16 version (1 when written, not checked when read), u8 main present (1 when the chart has
//   a main formula), the main record when present, i16 count n, n records (CXG_Ind streams).
// The back-test settings and results are not stored. Records read take the chart's data type,
// period and goods, not the file's. A damaged file keeps the records read whole before the
// damage.
#include "chart/indicators/XGIndTest.h"
#include "platform/win/base/String.h"

#include <memory>
#include <vector>

struct CXG_SysIndFile
{
    std::unique_ptr<CXG_IndTest> pMain;
    std::vector<std::unique_ptr<CXG_IndTest>> list;
};

// The file of the program folder.
CString GetL2SysIndFilePath();

// Reads the file into `file` (emptied first). TRUE when it was read to its end; FALSE when it
// is missing or damaged (logged with its name; what was read whole is kept).
BOOL ReadL2SysIndFile(LPCSTR lpszPath, short nDataType, short nPeriod, int nGoodsID,
                      CXG_SysIndFile& file);
// Writes the main formula (null: none) and the others, creating the folder when missing.
// FALSE (logged) when the file could not be written; the old file is then kept.
BOOL WriteL2SysIndFile(LPCSTR lpszPath, const CXG_Ind* pMain,
                       const std::vector<CXG_IndTest*>& list);
