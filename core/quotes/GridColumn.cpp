/*
 * Loads a grid's column layout from an XML file into a list and writes a changed list back into
 * the same file. Columns and elements are matched by position alone, so both directions walk the
 * elements in the same way from the first "field" child. Saving parses the existing file again and
 * changes attributes in place, which keeps whatever else the document holds.
 */
#include "core/quotes/GridColumn.h"

#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqframe/XmlText.h"

#include <tinyxml.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace gridcolumn
{

// Parses the file; false when it cannot be read or holds no root element.
bool LoadDocument(const CString& strPath, TiXmlDocument& doc)
{
    CString strText;
    if (!ReadWholeFile(strPath, strText))
        return false;
    return wqframe::ParseXmlText(doc, std::string_view(strText.GetString(),
                                                       static_cast<size_t>(strText.GetLength()))) &&
           doc.RootElement() != nullptr;
}

// The first column element: the root's first "field" child.
TiXmlElement* FirstColumn(TiXmlDocument& doc)
{
    TiXmlElement* pRoot = doc.RootElement();
    return pRoot ? pRoot->FirstChildElement("field") : nullptr;
}

} // namespace gridcolumn

UINT GridFormatFromAttribute(int nValue)
{
    // Every other value means right-aligned, including the 0 the loader passes for a missing
    // attribute.
    if (nValue == 1)
        return GRID_FORMAT_LEFT;
    if (nValue == 2)
        return GRID_FORMAT_CENTER;
    return GRID_FORMAT_RIGHT;
}

int GridFormatAttribute(UINT nFormat)
{
    // DT_LEFT is 0 and cannot be tested as a bit, so left is what remains when neither flag is
    // set.
    if (nFormat & DT_CENTER)
        return 2;
    if (nFormat & DT_RIGHT)
        return 3;
    return 1;
}

BOOL LoadGridColumns(const CString& strPath, std::vector<CGridColumn>& arrColumns)
{
    // Emptied before the file is read, so a failed load leaves no columns from an earlier one.
    arrColumns.clear();
    TiXmlDocument doc;
    if (!gridcolumn::LoadDocument(strPath, doc))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "grid column file missing or unreadable: %s\r\n",
                                     strPath.GetString());
        return FALSE;
    }
    // A column without a width takes that of the column before it, and 100 applies until one is
    // given: 80, none, 60 load as 80, 80, 60.
    int nLastWidth = 100;
    // Only the first element is looked up by name; each later sibling counts as a column whatever
    // it is called. The save loop must step the same way or the positions would no longer match.
    for (const TiXmlElement* p = gridcolumn::FirstColumn(doc); p; p = p->NextSiblingElement())
    {
        CGridColumn column;
        const char* pszID = p->Attribute("id");
        column.m_nFieldID = static_cast<short>(pszID ? atoi(pszID) : 0);
        const char* pszText = p->Attribute("text");
        column.m_strTitle = pszText ? pszText : "";
        const char* pszWidth = p->Attribute("width");
        column.m_nWidth = pszWidth ? atoi(pszWidth) : nLastWidth;
        nLastWidth = column.m_nWidth;
        const char* pszFormat = p->Attribute("format");
        column.m_nFormat = GridFormatFromAttribute(pszFormat ? atoi(pszFormat) : 0);
        arrColumns.push_back(column);
    }
    return TRUE;
}

BOOL SaveGridColumns(const CString& strPath, const std::vector<CGridColumn>& arrColumns)
{
    TiXmlDocument doc;
    if (!gridcolumn::LoadDocument(strPath, doc))
        return FALSE; // nothing to write into: the file stays as it is
    size_t i = 0;
    // Ends with the shorter of the two: surplus elements stay unchanged, and surplus columns get
    // no new element.
    for (TiXmlElement* p = gridcolumn::FirstColumn(doc); p && i < arrColumns.size();
         p = p->NextSiblingElement(), ++i)
    {
        const CGridColumn& column = arrColumns[i];
        // Only attributes already present are rewritten; none is added.
        if (p->Attribute("id"))
            p->SetAttribute("id", column.m_nFieldID);
        if (p->Attribute("text"))
            p->SetAttribute("text", column.m_strTitle.GetString());
        if (p->Attribute("width"))
            p->SetAttribute("width", column.m_nWidth);
        // A right-aligned column says so too: a moved column must not keep the alignment of
        // the element it lands in.
        if (p->Attribute("format"))
            p->SetAttribute("format", GridFormatAttribute(column.m_nFormat));
    }
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    doc.Accept(&printer);
    // The new text goes to a file beside the original, which is replaced only once the write has
    // succeeded, so a failed write leaves the old layout intact.
    const CString strTemp = strPath + ".temp";
    if (!WriteWholeFile(strTemp, CString(printer.CStr())) ||
        !::MoveFileEx(strTemp, strPath, MOVEFILE_REPLACE_EXISTING))
    {
        ::DeleteFile(strTemp);
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "grid column file not written back: %s\r\n",
                                     strPath.GetString());
        return FALSE;
    }
    return TRUE;
}
