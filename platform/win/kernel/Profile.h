#pragma once
// Private profiles (INI files) with the Windows rules, on program paths (see Path.h).
//
// Reading: section and key names compare without regard to the case of ASCII letters (GBK
// characters compare as they are); blanks around names and values are dropped, and a value in
// matching single or double quotes loses them. The first of repeated sections or keys counts.
// Lines starting with ';' are comments. Every call reads the file afresh, so what another
// process or another reader wrote is seen at once.
//
// Writing keeps every other line as it is: a changed key is rewritten in its place, a new key
// goes after the last line of its section, a new section at the end of the file. The file is
// replaced atomically (a temporary file in the same folder, flushed to disk, renamed over it),
// so a reader never sees half a file. Line breaks in written names and values become blanks
// (they would otherwise start new lines, keys or sections). The file content is GBK bytes,
// read and written as they are. All profile calls of the process are serialised by one lock.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234L
#endif

// lpAppName NULL: every section name; lpKeyName NULL: every key of the section. Lists are
// NUL-separated and end with an extra NUL; when they do not fit, the last name is cut and the
// result is nSize - 2. A value is cut to nSize - 1 bytes; the result is the count copied.
// A missing key gives lpDefault (trailing blanks dropped; NULL means "").
DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                              LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// The value's leading decimal number (with an optional sign; 0 when there is none);
// nDefault when the key is missing or empty.
UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// lpString NULL deletes the key, lpKeyName NULL the whole section. FALSE (with the Win32
// error) when the file cannot be written, e.g. its folder is missing.
BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                               LPCSTR lpFileName);
// The section's lines ("key=value"), in the list form above.
DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                               LPCSTR lpFileName);
DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// Replaces the section's lines with the given "key=value\0...\0\0" list (NULL deletes it).
BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

// The user's WIN.INI: "win.ini" in the user configuration folder (UserConfigFolder.h).
DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                       DWORD nSize);
UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
inline DWORD GetProfileStringA(LPCSTR a, LPCSTR k, LPCSTR d, LPSTR r, DWORD n)
{
    return GetProfileString(a, k, d, r, n);
}
inline UINT GetProfileIntA(LPCSTR a, LPCSTR k, INT d)
{
    return GetProfileInt(a, k, d);
}
inline BOOL WriteProfileStringA(LPCSTR a, LPCSTR k, LPCSTR s)
{
    return WriteProfileString(a, k, s);
}

namespace pelvar
{
// A whole value with no buffer limit (what CWinApp::GetProfileString returns); lpDefault when
// the key is missing.
CString ReadProfileText(LPCSTR lpFileName, LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault);
// The native path of the user's WIN.INI.
std::string WinIniPath();
} // namespace pelvar
