/*
 * Finds programs through ".desktop" entries and starts programs. A search walks the desktop and
 * menu folders, matches keywords against file names and the display names inside the entries, and
 * collects entry paths; FilterExeShortcuts then resolves each one to its program and thins out the
 * list. Starting is a separate path: RunCommandLine splits a quoted command line and passes the
 * parts to ShellExecuteWait. Nothing is kept between calls, so results live only in the caller's
 * arrays.
 */
#include "core/base/ShellRoutines.h"

#include "core/text/CodePage.h"
#include "core/base/FileRoutines.h"
#include "core/text/TextRoutines.h"
#include "platform/win/kernel/FileFind.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/ShellFolder.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/user/WinUser.h"

#include <cstring>

namespace
{

// A null list is passed over, and a hit in the exclude list rejects the name whatever the include
// lists say. useInclude2 lets the folder walk apply the second list to the topmost sub-folders
// only.
bool Passes(const CString& name, const CStringArray* include1, const CStringArray* include2,
            const CStringArray* exclude, bool useInclude2)
{
    if (include1 != nullptr && !ContainsKeyword(name, *include1))
        return false;
    if (useInclude2 && include2 != nullptr && !ContainsKeyword(name, *include2))
        return false;
    if (exclude != nullptr && ContainsKeyword(name, *exclude))
        return false;
    return true;
}

bool EndsWithNoCase(const CString& text, const char* suffix)
{
    const int length = static_cast<int>(strlen(suffix));
    return text.GetLength() >= length && text.Right(length).CompareNoCase(suffix) == 0;
}

// The [Desktop Entry] group's lines of a ".desktop" file, each "key=value", as GBK text (the
// file is UTF-8).
CStringArray DesktopEntryLines(const CString& path)
{
    CStringArray lines;
    CString raw;
    if (!ReadWholeFile(path, raw))
        return lines;
    const CString text = Utf8ToAnsi(raw);
    bool inEntry = false;
    int pos = 0;
    // Tokenize sets pos to -1 once no token is left; the empty line it then returns is skipped
    // below.
    while (pos >= 0 && pos < text.GetLength())
    {
        CString line = text.Tokenize("\r\n", pos);
        line.Trim();
        if (line.IsEmpty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            // Every other group header switches collecting off, so the Name and Exec lines of an
            // action group are not taken for those of the entry itself.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry)
            lines.Add(line);
    }
    return lines;
}

// What the search matches for an entry: its file name, and for a ".desktop" entry also its
// display names (UTF-8 in the file), so that "交易" finds a trading program by its shown name.
CString SearchedName(const CString& fileName, const CString& path)
{
    CString name = fileName;
    if (!EndsWithNoCase(fileName, ".desktop"))
        return name;
    const CStringArray lines = DesktopEntryLines(path);
    for (int i = 0; i < lines.GetSize(); ++i)
    {
        const CString& line = lines[i];
        // Takes the plain name and the translated ones, such as "Name[zh_CN]=".
        if (line.Left(5) == "Name=" || line.Left(5) == "Name[")
        {
            const int equals = line.Find('=');
            // The line feed keeps the names apart, so a keyword cannot match across the end of one
            // and the start of the next.
            name += "\n" + line.Mid(equals + 1);
        }
    }
    return name;
}

// The program of an Exec line: its first word, quotes removed.
CString ExecProgram(const CString& exec)
{
    CString value = exec;
    value.TrimLeft();
    if (value.IsEmpty())
        return CString();
    if (value[0] == '"')
    {
        const int close = value.Find('"', 1);
        // An empty pair of quotes gives close = 1 and a missing closing quote gives -1; both yield
        // no program. A path with blanks survives: "/opt/my app/run" in quotes followed by %U
        // gives /opt/my app/run.
        return close > 1 ? value.Mid(1, close - 1) : CString();
    }
    const int blank = value.FindOneOf(" \t");
    return blank >= 0 ? value.Left(blank) : value;
}

} // namespace

bool GetSpecialFolderPath(int nFolder, CString& strPath)
{
    char path[MAX_PATH] = {};
    // The last argument FALSE asks for the path without creating the folder.
    if (!::SHGetSpecialFolderPath(nullptr, path, nFolder, FALSE) || path[0] == '\0')
    {
        strPath.Empty();
        return false;
    }
    strPath = path;
    strPath += '\\';
    return true;
}

int CollectMatchingFiles(CStringArray& arrPaths, const CString& strPattern,
                         const CString& strFolder, const CStringArray* pInclude1,
                         const CStringArray* pInclude2, const CStringArray* pExclude)
{
    int count = 0;
    CFileFind finder;
    BOOL working = finder.FindFile(strFolder + strPattern);
    while (working)
    {
        // FindNextFile moves on to an entry and tells whether another follows it, so the current
        // entry must still be handled when working turns FALSE.
        working = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory())
            continue;
        // SearchedName opens and reads each ".desktop" file, so the cheap tests for folders come
        // first.
        if (Passes(SearchedName(finder.GetFileName(), finder.GetFilePath()), pInclude1, pInclude2,
                   pExclude, true))
        {
            arrPaths.Add(finder.GetFilePath());
            ++count;
        }
    }
    return count;
}

int FindFilesInFolder(const CString& strPattern, const CString& strFolder, int nDepth,
                      CStringArray& arrPaths, const CStringArray* pInclude1,
                      const CStringArray* pInclude2, const CStringArray* pExclude, int nLevel)
{
    CString folder = strFolder;
    // The pattern is joined directly to the folder, so a separator is needed. An empty folder
    // stays empty and leaves the bare pattern.
    if (!folder.IsEmpty() && folder.Right(1) != "\\" && folder.Right(1) != "/")
        folder += '\\';
    int count = CollectMatchingFiles(arrPaths, strPattern, folder, pInclude1, pInclude2, pExclude);
    if (nDepth == 0)
        return count;
    CFileFind finder;
    // Searches for "*" and not strPattern: with "*.desktop" the sub-folders would not be found.
    BOOL working = finder.FindFile(folder + "*");
    while (working)
    {
        working = finder.FindNextFile();
        if (finder.IsDots() || !finder.IsDirectory())
            continue;
        // A folder that fails here is left out with everything below it, even if a file deeper
        // down would match.
        if (!Passes(finder.GetFileName(), pInclude1, pInclude2, pExclude, nLevel == 0))
            continue;
        // A depth of 2 goes down as 1 and then 0, where the walk stops; any negative depth is
        // passed on as -1 and has no end but the tree's own.
        count += FindFilesInFolder(strPattern, finder.GetFilePath(), nDepth > 0 ? nDepth - 1 : -1,
                                   arrPaths, pInclude1, pInclude2, pExclude, nLevel + 1);
    }
    return count;
}

int FindProgramShortcuts(CStringArray& arrPaths, const CStringArray* pInclude1,
                         const CStringArray* pInclude2, const CStringArray* pExclude)
{
    static const int kFolders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                                   CSIDL_STARTMENU,        CSIDL_COMMON_STARTMENU,
                                   CSIDL_PROGRAMS,         CSIDL_COMMON_PROGRAMS};
    // Paths are not compared with those already collected, so an entry reached through two of
    // these folders appears twice until FilterExeShortcuts drops the repeated target.
    int count = 0;
    for (const int id : kFolders)
    {
        CString folder;
        if (GetSpecialFolderPath(id, folder))
            count += FindFilesInFolder("*.desktop", folder, -1, arrPaths, pInclude1, pInclude2,
                                       pExclude, 0);
    }
    return count;
}

bool ResolveShortcut(const CString& strShortcut, CString& strTarget)
{
    strTarget.Empty();
    const CStringArray lines = DesktopEntryLines(strShortcut);
    for (int i = 0; i < lines.GetSize(); ++i)
    {
        // The first Exec line decides: if it names no program the result is false, and later lines
        // are not tried.
        if (lines[i].Left(5) != "Exec=")
            continue;
        const CString program = ExecProgram(lines[i].Mid(5));
        if (program.IsEmpty())
            return false;
        char found[MAX_PATH] = {};
        const DWORD length = ::SearchPath(nullptr, program, nullptr, MAX_PATH, found, nullptr);
        // SearchPath returns 0 when nothing is found and the needed size when the buffer is too
        // small. In both cases the word from the Exec line is handed back, so a true result does
        // not prove that the program exists.
        strTarget = (length > 0 && length < MAX_PATH) ? CString(found) : program;
        return true;
    }
    return false;
}

void FilterExeShortcuts(CStringArray& arrPaths)
{
    CStringArray kept;
    // The loop header does not advance i, because RemoveAt moves the next path into the current
    // index.
    for (int i = 0; i < arrPaths.GetSize();)
    {
        CString target;
        // The order matters: target is filled by ResolveShortcut before the two checks use it.
        bool keep = ResolveShortcut(arrPaths[i], target) && !::PathIsDirectory(target) &&
                    pelvar::IsExecutableFile(target);
        if (keep)
        {
            CString lower = target;
            lower.MakeLower();
            // Compares lower-case copies and stops at the first match, so the earliest shortcut to
            // a program is the one that stays.
            for (int k = 0; k < kept.GetSize() && keep; ++k)
                keep = kept[k] != lower;
            if (keep)
                kept.Add(lower);
        }
        if (keep)
            ++i;
        else
            arrPaths.RemoveAt(i);
    }
}

bool SplitCommandLine(CString& strFileName, const CString& strCommandLine, CString& strFolder,
                      CString& strArguments)
{
    strFileName.Empty();
    strFolder.Empty();
    strArguments.Empty();
    const int open = strCommandLine.Find('"');
    const int close = open >= 0 ? strCommandLine.Find('"', open + 1) : -1;
    // One test covers three cases: no quote at all (open -1, close -1), no closing quote (close
    // -1) and an empty pair (open 0, close 1).
    if (close <= open + 1)
        return false;
    const CString path = strCommandLine.Mid(open + 1, close - open - 1);
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    // Without a separator slash is -1, so the whole path becomes the file name and the folder
    // stays empty.
    if (slash + 1 >= path.GetLength())
        return false; // a folder names no program to start
    strFileName = path.Mid(slash + 1);
    strFolder = path.Left(slash + 1);
    // The arguments keep their leading blank, and text before the first quote is dropped. With
    // C:\a\b.exe in quotes followed by " -x", the results are "b.exe", "C:\a\" and " -x".
    strArguments = strCommandLine.Mid(close + 1);
    return true;
}

bool RunCommandLine(const CString& strCommandLine)
{
    CString strFileName, strFolder, strArguments;
    if (!SplitCommandLine(strFileName, strCommandLine, strFolder, strArguments))
        return false;
    // An empty folder is passed as null, which means no directory was given.
    return ShellExecuteWait(strFileName, strArguments,
                            strFolder.IsEmpty() ? nullptr : strFolder.GetString(), FALSE);
}

bool ShellExecuteWait(LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR lpDirectory, BOOL bWait)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // ShellExecuteEx hands back a process handle only when this flag asks for it; without it
    // hProcess stays null and the call returns below without waiting.
    info.fMask = bWait ? SEE_MASK_NOCLOSEPROCESS : SEE_MASK_DEFAULT;
    info.lpFile = lpFile;
    info.lpParameters = lpParameters;
    info.lpDirectory = lpDirectory;
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteEx(&info))
        return false;
    if (!info.hProcess)
        return true;
    bool quit = false;
    WPARAM quitCode = 0;
    // Waits at most 20 ms between two rounds of messages. Any result other than a timeout ends the
    // loop, including a failed wait.
    while (!quit && ::WaitForSingleObject(info.hProcess, 20) == WAIT_TIMEOUT)
    {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // PeekMessage has already taken WM_QUIT off the queue, so its exit code is kept to
            // post the message again after the wait.
            if (msg.message == WM_QUIT)
            {
                quit = true;
                quitCode = msg.wParam;
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    ::CloseHandle(info.hProcess);
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
    return true;
}

bool IsFlashInstalled()
{
    return false;
}
