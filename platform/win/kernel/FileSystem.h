#pragma once
// The Win32 file-system functions on program paths (see Path.h): attributes, folders, delete,
// copy, move and the FindFirstFile search. Failures set GetLastError to the Win32 code.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <string>
#include <vector>

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

typedef struct _WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH]; // GBK
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATA, WIN32_FIND_DATAA, *PWIN32_FIND_DATA, *LPWIN32_FIND_DATA;

// Folder entries are files; directories carry FILE_ATTRIBUTE_DIRECTORY, files ARCHIVE, names
// starting with '.' HIDDEN, entries without a write permission READONLY. Symbolic links are
// followed.
DWORD GetFileAttributes(LPCSTR lpFileName);
// Only FILE_ATTRIBUTE_READONLY has an effect (it clears the write permissions).
BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes);

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// ERROR_DIR_NOT_EMPTY for a folder with entries, ERROR_DIRECTORY for a file.
BOOL RemoveDirectory(LPCSTR lpPathName);
// Creates every missing folder of the path up to its last separator (what follows it is a
// file name and is left alone): "a\b\c\" creates a, a/b and a/b/c.
BOOL MakeSureDirectoryPathExists(PCSTR DirPath);

// ERROR_ACCESS_DENIED for a folder.
BOOL DeleteFile(LPCSTR lpFileName);
// Copies content, permissions and the last-write time. A file copied onto itself fails with
// ERROR_SHARING_VIOLATION (and stays whole); an existing target with bFailIfExists fails with
// ERROR_FILE_EXISTS.
BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// Renames a file or folder; to another file system, files are copied and the source deleted.
// An existing target fails with ERROR_ALREADY_EXISTS. Renaming to another spelling of the same
// name changes its case.
BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
// MOVEFILE_REPLACE_EXISTING replaces an existing file atomically (not a folder);
// MOVEFILE_COPY_ALLOWED permits the copy across file systems. Delayed moves are not supported.
BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

// Wildcards '*' and '?' in the last component (case-insensitive; "*.*" matches every name,
// "name.*" also "name"). The folder's "." and ".." come first, then the entries ordered by
// name ignoring case. INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder is missing. Close the handle with FindClose.
HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

namespace pelvar
{

// One entry found by a folder search.
struct FoundFile
{
    CString name;           // GBK
    std::string nativeName; // UTF-8, as on disk
    DWORD attributes = 0;
    ULONGLONG size = 0;
    FILETIME creationTime = {};
    FILETIME lastAccessTime = {};
    FILETIME lastWriteTime = {};
};

// The search behind FindFirstFile and CFileFind. root receives the folder of the pattern as
// an absolute program path ending with a separator (the pattern's own spelling and separators
// when it was absolute). False with the last error set when nothing matches.
bool FindFiles(const char* programPattern, std::vector<FoundFile>& found, CString& root);

// Whether name matches a Windows wildcard pattern (both UTF-8).
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Fills a WIN32_FIND_DATA from a found entry.
void ToFindData(const FoundFile& file, WIN32_FIND_DATA& data);

} // namespace pelvar
