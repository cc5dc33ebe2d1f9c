#pragma once
// Finding installed programs through their shortcuts, and starting programs. Here a shortcut
// is a ".desktop" entry of the user's desktop or of an applications folder; its target is the
// program its Exec line starts.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"

// The path of a shell special folder (CSIDL_...) with a trailing backslash; false when the
// folder has none.
bool GetSpecialFolderPath(int nFolder, CString& strPath);

// Appends the full paths of the folder's entries matching the pattern whose name contains a
// keyword of each include list and none of the exclude list (a list not given is not
// applied). The name of a ".desktop" entry is its file name and its Name lines. Returns the
// number of paths appended.
int CollectMatchingFiles(CStringArray& arrPaths, const CString& strPattern,
                         const CString& strFolder, const CStringArray* pInclude1,
                         const CStringArray* pInclude2, const CStringArray* pExclude);

// CollectMatchingFiles on the folder, then on the sub-folders whose name contains a keyword of
// include list 1 and none of the exclude list (on level 0 also one of include list 2), with
// depth - 1 (-1: no limit; 0: no sub-folders). Returns the number of paths appended.
int FindFilesInFolder(const CString& strPattern, const CString& strFolder, int nDepth,
                      CStringArray& arrPaths, const CStringArray* pInclude1,
                      const CStringArray* pInclude2, const CStringArray* pExclude, int nLevel);

// FindFilesInFolder for "*.desktop" without depth limit on the user's desktop, the common
// desktop, the user's start menu, the common start menu, the user's programs and the common
// programs (those that exist). Returns the number of paths collected.
int FindProgramShortcuts(CStringArray& arrPaths, const CStringArray* pInclude1,
                         const CStringArray* pInclude2, const CStringArray* pExclude);

// The program a shortcut starts (its Exec line's program, looked up in PATH when bare); false
// when there is none.
bool ResolveShortcut(const CString& strShortcut, CString& strTarget);

// Removes the shortcuts whose target is a folder, does not exist, is not an executable
// program, or is (case-insensitively) the target of a shortcut kept before it. Kept entries
// stay shortcut paths.
void FilterExeShortcuts(CStringArray& arrPaths);

// Splits a command line whose program path stands between the first two double quotes: the
// file name (after the last separator), its folder (the path without the name) and the text
// after the closing quote. False, with all outputs empty, when there is no quoted path, it is
// empty or it ends in a separator (a folder).
bool SplitCommandLine(CString& strFileName, const CString& strCommandLine, CString& strFolder,
                      CString& strArguments);

// Splits the command line (SplitCommandLine) and starts its file name with its arguments,
// looked up in and run in its folder, through ShellExecute (no shell ever sees the text), without
// waiting. False when the line has no quoted program path or the start fails.
bool RunCommandLine(const CString& strCommandLine);

// Starts the file through ShellExecute (default verb, shown normally) with the parameters, in the
// folder when one is given; false when that fails. With bWait, waits until a started program
// ends while dispatching the calling thread's window messages, so the windows stay alive (a
// WM_QUIT met meanwhile ends the wait and is posted again for the main loop). A document or URL
// handed to the desktop's opener cannot be waited for: the call returns once it is handed over.
bool ShellExecuteWait(LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR lpDirectory, BOOL bWait);

// There is no Flash player on this system: always false.
bool IsFlashInstalled();
