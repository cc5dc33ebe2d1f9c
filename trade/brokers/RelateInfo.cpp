/*
 * Reads and writes the file of linked programs and works on the record arrays made from it. A line
 * passes through ParseRelateLine into a RelateInfo, and LoadRelateInf then drops what cannot be
 * started or is already there. SaveRelateInf merges in one program if given and writes the records
 * back through FormatRelateLine. Loading, saving and removing all ask FindRelate what counts as
 * the same program.
 */
#include "trade/brokers/RelateInfo.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellRoutines.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/ShellFolder.h"

#include <cstdio>
#include <cstring>

namespace
{

// Lines of the file are at most this long.
constexpr int kRelateLineMax = 1023;

bool IsDesktopEntryPath(const CString& strPath)
{
    // The length must exceed the eight characters of the extension, so a bare ".desktop" does not
    // count.
    return strPath.GetLength() > 8 && strPath.Right(8).CompareNoCase(".desktop") == 0;
}

} // namespace

CString GetRelateInfPath()
{
    return GetAppPath() + "RelateInf.dat";
}

bool ParseRelateLine(const CString& strLineIn, RelateInfo& info)
{
    // Reset first, so that nothing of an earlier line stays in a reused record.
    info = RelateInfo();
    CString strLine = strLineIn;
    const int nEnd = strLine.FindOneOf("\r\n");
    if (nEnd >= 0)
        strLine = strLine.Left(nEnd);
    // Only blanks are trimmed; a tab divides fields and has to stay.
    strLine.Trim(' ');
    if (strLine.GetLength() <= 6)
        return false;
    // Each mark includes its tab, so at most one of them fits a line and their order does not
    // matter.
    static const struct
    {
        const char* pszMark;
        int nFlags;
    } kMarks[] = {{"*#\t", RELATE_DEFAULT | RELATE_BY_HAND},
                  {"-#\t", RELATE_REMOVED | RELATE_BY_HAND},
                  {"*\t", RELATE_DEFAULT},
                  {"-\t", RELATE_REMOVED},
                  {"#\t", RELATE_BY_HAND}};
    int nPos = 0;
    for (const auto& mark : kMarks)
        if (strLine.Find(mark.pszMark) == 0)
        {
            info.m_nFlags = mark.nFlags;
            nPos = static_cast<int>(std::strlen(mark.pszMark));
            break;
        }
    // For "*#", tab, "Abc", tab and a path, nPos is 3 and nNameEnd 6: the name is the 3 characters
    // from 3, and the path starts at 7.
    const int nNameEnd = strLine.Find('\t', nPos);
    // Refuses both a line without a further tab (-1) and an empty name, where the tab stands at
    // nPos itself.
    if (nNameEnd <= nPos)
        return false;
    info.m_strName = strLine.Mid(nPos, nNameEnd - nPos);
    const int nPathEnd = strLine.Find('\t', nNameEnd + 1);
    info.m_strPath = nPathEnd >= 0 ? strLine.Mid(nNameEnd + 1, nPathEnd - nNameEnd - 1)
                                   : strLine.Mid(nNameEnd + 1);
    // All that follows the second tab belongs to the arguments, further tabs included.
    if (nPathEnd >= 0)
        info.m_strArgs = strLine.Mid(nPathEnd + 1);
    if (info.m_strPath.IsEmpty())
    {
        info = RelateInfo();
        return false;
    }
    return true;
}

CString FormatRelateLine(const RelateInfo& info)
{
    CString strLine;
    if (info.m_strName.IsEmpty() || info.m_strPath.IsEmpty())
        return strLine;
    // The default mark wins when a record carries both flags, so a line never gets two state
    // marks.
    if (info.m_nFlags & RELATE_DEFAULT)
        strLine += "*";
    else if (info.m_nFlags & RELATE_REMOVED)
        strLine += "-";
    if (info.m_nFlags & RELATE_BY_HAND)
        strLine += "#";
    // Without a mark there is no leading tab either, and the line begins with the name.
    if (!strLine.IsEmpty())
        strLine += "\t";
    strLine += info.m_strName + "\t" + info.m_strPath;
    if (!info.m_strArgs.IsEmpty())
        strLine += "\t" + info.m_strArgs;
    return strLine + "\r\n";
}

bool LoadRelateInf(CRelateInfoArray& arr)
{
    arr.clear();
    FILE* f = pelvar::OpenStdFile(GetRelateInfPath(), "rb");
    if (f == nullptr)
        return false;
    char line[kRelateLineMax + 1];
    while (std::fgets(line, sizeof line, f) != nullptr)
    {
        RelateInfo info;
        if (!ParseRelateLine(CString(line), info))
            continue;
        if (!::PathFileExists(info.m_strPath) || ::PathIsDirectory(info.m_strPath))
            continue;
        if (IsDesktopEntryPath(info.m_strPath))
        {
            CString strTarget;
            if (!ResolveShortcut(info.m_strPath, strTarget))
                continue;
            info.m_strPath = strTarget;
        }
        // Lower-cased only now, so that the target of a desktop entry is covered too.
        info.m_strPath.MakeLower();
        // Only a program to start is linked: no document, no folder.
        if (!pelvar::IsExecutableFile(info.m_strPath))
            continue;
        // The first line for a path wins; a later one is dropped together with its name and marks.
        if (FindRelate(info, arr) >= 0)
            continue;
        arr.push_back(info);
    }
    std::fclose(f);
    return !arr.empty();
}

bool SaveRelateInf(CRelateInfoArray* pArr, const RelateInfo* pProgram)
{
    CRelateInfoArray loaded;
    if (pArr == nullptr)
    {
        // The file is then rewritten from what could be loaded, so lines that the load drops
        // disappear from it.
        LoadRelateInf(loaded);
        pArr = &loaded;
    }
    if (pProgram != nullptr && !pProgram->m_strName.IsEmpty())
    {
        RelateInfo copy = *pProgram;
        if (!copy.m_strPath.IsEmpty())
        {
            // A program with a path enters without marks; the default mark comes back below if the
            // record it replaces had one. Replacing a record with flags 0x5 thus leaves 0x1.
            copy.m_nFlags = 0;
            CString strTarget;
            if (IsDesktopEntryPath(copy.m_strPath) && ResolveShortcut(copy.m_strPath, strTarget))
                copy.m_strPath = strTarget;
        }
        const int i = FindRelate(copy, *pArr);
        if (i < 0)
            pArr->push_back(copy);
        else
        {
            RelateInfo& found = (*pArr)[static_cast<size_t>(i)];
            if (!(copy.m_nFlags & RELATE_DEFAULT) && (found.m_nFlags & RELATE_DEFAULT))
                copy.m_nFlags = (copy.m_nFlags | RELATE_DEFAULT) & ~RELATE_REMOVED;
            found = copy;
        }
    }
    CString strText;
    // A record without name or path formats to nothing and so leaves no line.
    for (const RelateInfo& info : *pArr)
        strText += FormatRelateLine(info);
    const CString strPath = GetRelateInfPath();
    if (!pelvar::ReplaceFileContents(pelvar::NativePath(strPath), strText.GetString(),
                                     static_cast<size_t>(strText.GetLength()),
                                     pelvar::WriteMode::Durable))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "SaveRelateInf: [%s] cannot be written\r\n",
                                     strPath.GetString());
        return false;
    }
    return true;
}

int FindRelate(const RelateInfo& info, const CRelateInfoArray& arr)
{
    for (size_t i = 0; i < arr.size(); ++i)
    {
        const bool bSame = info.m_strPath.IsEmpty()
                               ? arr[i].m_strName.CompareNoCase(info.m_strName) == 0
                               : arr[i].m_strPath.CompareNoCase(info.m_strPath) == 0;
        if (bSame)
            return static_cast<int>(i);
    }
    return -1;
}

void RemoveRelate(const RelateInfo& info, CRelateInfoArray& arr)
{
    const int i = FindRelate(info, arr);
    if (i >= 0)
        arr.erase(arr.begin() + i);
}

// The pointer leads into the array and is good only until the array is changed by an insert or
// erase.
RelateInfo* FindDefault(CRelateInfoArray& arr)
{
    for (RelateInfo& info : arr)
        if (info.m_nFlags & RELATE_DEFAULT)
            return &info;
    return nullptr;
}

void ResetDefaults(CRelateInfoArray& arr)
{
    // The index moves on only when a record stays; after an erase the next one has slid into the
    // same place.
    for (size_t i = 0; i < arr.size();)
    {
        RelateInfo& info = arr[i];
        if (!(info.m_nFlags & RELATE_DEFAULT))
            ++i;
        else if (info.m_nFlags & RELATE_BY_HAND)
        {
            info.m_nFlags &= ~RELATE_DEFAULT;
            ++i;
        }
        else
            arr.erase(arr.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

bool IsSameRelate(const RelateInfo& a, const RelateInfo& b)
{
    return a.m_strName.CompareNoCase(b.m_strName) == 0 &&
           a.m_strPath.CompareNoCase(b.m_strPath) == 0 && a.m_strArgs == b.m_strArgs;
}

CString GetCommandLine(const RelateInfo& info)
{
    CString strLine;
    if (info.m_strPath.IsEmpty())
        return strLine;
    // The quotes keep a path with blanks in one piece.
    strLine = "\"" + info.m_strPath + "\"";
    if (!info.m_strArgs.IsEmpty())
        strLine += " " + info.m_strArgs;
    return strLine;
}

void MoveAll(CRelateInfoArray& to, CRelateInfoArray& from)
{
    // The two must be different arrays, as a vector cannot insert its own range into itself.
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
}
