#pragma once
// The user's linked trading programs, "RelateInf.dat" in the program folder: GBK text, one
// program a line, CR LF ended:
//
//   [mark TAB] name TAB path [TAB arguments]
//
// The mark is "*" (the default program), "-" (removed by the user) or nothing, followed by "#"
// for a program linked by hand. A linked program is an executable regular file; a desktop entry
// stands for the program it starts. Paths are kept lower-cased and found again through the
// file layer's case-blind look-up.
#include "platform/win/base/String.h"

#include <vector>

enum
{
    RELATE_DEFAULT = 0x1, // "*"
    RELATE_REMOVED = 0x2, // "-"
    RELATE_BY_HAND = 0x4, // "#"
};

struct RelateInfo
{
    int m_nFlags = 0;
    CString m_strName;
    CString m_strPath;
    CString m_strArgs;
    int m_nReserved = 0;
};

using CRelateInfoArray = std::vector<RelateInfo>;

// "RelateInf.dat" in the program folder.
CString GetRelateInfPath();

// One line of the file; false for a line that names no program (the program itself is not
// looked at).
bool ParseRelateLine(const CString& strLine, RelateInfo& info);
// The line of a program, CR LF included; empty for a record without name or path.
CString FormatRelateLine(const RelateInfo& info);

// Empties the array and reads the file: programs whose path is not an executable regular file
// are dropped, a desktop entry is replaced by its program, paths are lower-cased and a path
// already read is skipped. True when at least one program was read.
bool LoadRelateInf(CRelateInfoArray& arr);
// Takes the program into the array (the file's list when no array is given) when it has a
// name, then writes the array as the file. A program found again keeps its default mark.
// False when the file cannot be written.
bool SaveRelateInf(CRelateInfoArray* pArr, const RelateInfo* pProgram);

// By path (ignoring case) when the program has one, else by name (ignoring case); -1 when not
// there.
int FindRelate(const RelateInfo& info, const CRelateInfoArray& arr);
void RemoveRelate(const RelateInfo& info, CRelateInfoArray& arr);
// The first default program, or null.
RelateInfo* FindDefault(CRelateInfoArray& arr);
// A default linked by hand loses its mark; any other default is deleted.
void ResetDefaults(CRelateInfoArray& arr);
// Names and paths equal ignoring case, arguments equal exactly.
bool IsSameRelate(const RelateInfo& a, const RelateInfo& b);
// The quoted path and, after a blank, the arguments; empty without a path.
CString GetCommandLine(const RelateInfo& info);
// Appends every record of from to to and empties from.
void MoveAll(CRelateInfoArray& to, CRelateInfoArray& from);
