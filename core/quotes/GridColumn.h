#pragma once
// CGridColumn: one column of a quote grid, and its column file: an XML file in "Config" whose
// root's first "field" element and every element after it (whatever its name) are the columns,
// with the attributes "id", "text", "width" and "format" (1 left, 2 centre, anything else
// right). A grid writes its column order and widths back into the same elements when it goes.
#include "platform/win/gdi/Gdi.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

// Text formats of a cell: one line, vertically centred, with the column's alignment.
#define GRID_FORMAT_LEFT (DT_SINGLELINE | DT_VCENTER | DT_LEFT)
#define GRID_FORMAT_CENTER (DT_SINGLELINE | DT_VCENTER | DT_CENTER)
#define GRID_FORMAT_RIGHT (DT_SINGLELINE | DT_VCENTER | DT_RIGHT)

// The field id of the handle column and the title of the row-number column.
#define GRID_HANDLE_FIELD (-1)
#define GRID_ROWNUMBER_TITLE "序号"

class CGridColumn
{
public:
    short m_nFieldID = 0;
    CString m_strTitle;
    int m_nWidth = 100;
    UINT m_nFormat = GRID_FORMAT_RIGHT;

    bool IsHandle() const { return m_nFieldID == GRID_HANDLE_FIELD; }
    bool IsRowNumber() const { return m_strTitle == GRID_ROWNUMBER_TITLE; }
};

// The cell format of a "format" attribute value, and the value written back for a format.
UINT GridFormatFromAttribute(int nValue);
int GridFormatAttribute(UINT nFormat);

// Reads the column file into arrColumns, which is emptied first. FALSE, with no columns and a
// warning in the log, when the file is missing or is no XML document with a root element.
BOOL LoadGridColumns(const CString& strPath, std::vector<CGridColumn>& arrColumns);

// Writes the columns back into the file's column elements, in order, as long as both last:
// only the attributes an element already has are rewritten. The document goes to the file name
// with ".temp" appended, which then replaces the file. FALSE (logged) when the file cannot be
// read or parsed, or the new file cannot be written or moved: the old file then stays.
BOOL SaveGridColumns(const CString& strPath, const std::vector<CGridColumn>& arrColumns);
