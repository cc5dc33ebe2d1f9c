#pragma once
// Paths: the one helper between the program's paths and the file system, and the Win32/shell
// path functions.
//
// How the program sees paths: GBK text in which '\' and '/' both separate folders. Folders the
// system gives (GetModuleFileName, GetTempPath, GetCurrentDirectory, CFileFind's paths) are
// native absolute paths with '/' ("/opt/ubpelvar/UbPelvar"), converted to GBK; the program
// appends its own parts with backslashes ("/opt/ubpelvar/" + "Skin\blue\"), and every file
// function of this layer takes such mixed paths. Code that looks for the last separator must
// accept both (PathFindFileName, PathRemoveFileSpec do).
//
// How the file system sees them (NativePath): GBK becomes UTF-8, backslashes become '/', and
// each component that does not exist with its exact spelling is looked up case-insensitively
// (ASCII letters) in its folder, because the data folders spell one name in several cases. When
// several entries match, the byte-wise smallest wins. A component that does not exist at all
// (a file to be created) is kept as written, and so is everything after it.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace pelvar
{

inline bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The resolution core on UTF-8 text (either separator).
std::string ResolveUtf8Path(std::string_view utf8Path);
// A program path (GBK) as the native path to hand to the system.
std::string NativePath(const char* programPath);
inline std::string NativePath(const CString& programPath)
{
    return NativePath(programPath.GetString());
}
// A native path (UTF-8) as program text (GBK; characters GBK lacks become '?').
CString ProgramPath(std::string_view nativePath);

// fopen on a program path, for libraries that take a FILE* (TinyXML's LoadFile(FILE*)).
FILE* OpenStdFile(const char* programPath, const char* mode);

// Sets the Win32 error of an errno value; ENOENT becomes ERROR_PATH_NOT_FOUND when the folder
// of nativePath is missing too.
void SetLastErrorFromErrno(int err, const std::string& nativePath = std::string());
DWORD Win32ErrorFromErrno(int err);

// Makes GetModuleFileName answer this native path instead of the executable's (tests that
// need a program folder of their own). Empty restores the real one.
void SetModuleFileNameOverride(const std::string& nativePath);

} // namespace pelvar

// The executable's path (hModule is ignored: there is one module). Truncated to nSize - 1
// bytes when too long: the result is then nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// $TMPDIR or "/tmp", with a trailing '/'. Returns the length, or the size needed (with the
// NUL) when the buffer is too small.
DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer);
DWORD GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectory(LPCSTR lpPathName);

// Shell path functions (lead-byte aware: a GBK trail byte 0x5C is not a separator).
BOOL PathFileExists(LPCSTR pszPath);
BOOL PathIsDirectory(LPCSTR pszPath);
// The part after the last separator (the whole text when there is none).
LPSTR PathFindFileName(LPCSTR pszPath);
// The last '.' of the file name part, or the terminating NUL.
LPSTR PathFindExtension(LPCSTR pszPath);
// Cuts the last component and its separator ("/a/b.txt" -> "/a", "/a" -> "/"); TRUE when
// something was cut.
BOOL PathRemoveFileSpec(LPSTR pszPath);
// Appends '\' unless the text ends with a separator; the new end, or NULL when it would not
// fit in MAX_PATH.
LPSTR PathAddBackslash(LPSTR pszPath);
void PathRemoveExtension(LPSTR pszPath);
