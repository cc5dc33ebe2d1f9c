/*
 * Translates between the program's GBK paths and the system's UTF-8 ones, and builds the Win32
 * directory and path calls on that. Paths going in pass through NativePath and ResolveUtf8Path,
 * which searches folders for other spellings; paths coming out pass through ProgramPath and are
 * copied to the caller's buffer. Failed system calls are turned into Win32 errors by
 * SetLastErrorFromErrno. The functions that cut or extend a path work on the text alone and step
 * with CharNextA, so they never take half of a double-byte character for a separator. The module
 * path override is the only shared state and has its own lock.
 */
#include "platform/win/kernel/Path.h"

#include "platform/win/base/TextCodec.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pelvar
{

namespace
{

// A symbolic link counts even when its target is gone, because lstat looks at the link itself; its
// spelling is then kept without a search.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97). Bytes of multi-byte UTF-8
// characters lie above that range and must match exactly.
bool EqualNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The entry of folder whose name equals name but for the case of ASCII letters; the byte-wise
// smallest when there are several; empty when none.
std::string FindNoCase(const std::string& folder, std::string_view name)
{
    // A relative path starts with an empty prefix, which stands for the working folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::string best;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string_view entryName(entry->d_name);
        // readdir returns entries in no fixed order; keeping the smallest match makes the choice
        // repeatable.
        if (EqualNoCaseAscii(entryName, name) && (best.empty() || entryName < best))
            best = entryName;
    }
    ::closedir(dir);
    return best;
}

bool IsAscii(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}

std::mutex g_moduleLock;
std::string g_moduleOverride;

// Copies text to a caller's buffer with the Win32 size rules of GetCurrentDirectory and
// GetTempPath: the length without the NUL, or the size needed with it.
DWORD CopyOut(const CString& text, DWORD nBufferLength, LPSTR lpBuffer)
{
    const DWORD length = static_cast<DWORD>(text.GetLength());
    // "/tmp/" has length 5 and needs 6 bytes: a buffer of 5 is left untouched and 6 is returned, a
    // buffer of 6 is filled and 5 is returned.
    if (!lpBuffer || nBufferLength < length + 1)
        return length + 1;
    std::memcpy(lpBuffer, text.GetString(), length + 1);
    return length;
}

} // namespace

// Expects UTF-8, where the byte of '\\' never occurs inside a longer character. In GBK it can be a
// trail byte, so the conversion has to come before this replacement.
std::string ResolveUtf8Path(std::string_view utf8Path)
{
    std::string path(utf8Path);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // A path that exists as spelled needs no folder scan and is returned with its separators as
    // they are.
    if (path.empty() || Exists(path))
        return path;

    std::string out;
    size_t i = 0;
    if (path[0] == '/')
    {
        out = "/";
        i = 1;
    }
    bool resolving = true;
    while (i < path.size())
    {
        size_t end = path.find('/', i);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(i, end - i);
        if (!component.empty())
        {
            // With a folder "skin" holding "blue", "Skin/Blue/a.png" grows as "skin/", then
            // "skin/blue/", then the file. Each lookup uses the corrected prefix in out, not the
            // original text.
            if (resolving && component != "." && component != ".." && !Exists(out + component))
            {
                std::string match = FindNoCase(out, component);
                if (match.empty())
                    resolving = false; // nothing below a missing name can exist
                else
                    component = std::move(match);
            }
            out += component;
            // Empty components add nothing, so "a//b" becomes "a/b", while a single trailing
            // separator survives.
            if (end < path.size())
                out += '/';
        }
        i = end + 1;
    }
    return out;
}

// Null and empty input both give an empty string, which callers must test before a system call.
std::string NativePath(const char* programPath)
{
    if (!programPath || !*programPath)
        return std::string();
    // ASCII bytes are the same in GBK and UTF-8, so the conversion can be left out.
    if (IsAscii(programPath))
        return ResolveUtf8Path(programPath);
    return ResolveUtf8Path(GbkToUtf8(programPath));
}

CString ProgramPath(std::string_view nativePath)
{
    for (char c : nativePath)
        if (static_cast<unsigned char>(c) >= 0x80)
            return CString(Utf8ToGbk(nativePath));
    return CString(nativePath);
}

// The caller owns the returned stream and closes it with fclose.
FILE* OpenStdFile(const char* programPath, const char* mode)
{
    const std::string native = NativePath(programPath);
    if (native.empty() || !mode)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FILE* f = std::fopen(native.c_str(), mode);
    if (!f)
        SetLastErrorFromErrno(errno, native);
    return f;
}

DWORD Win32ErrorFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ELOOP:
        return ERROR_BAD_PATHNAME;
    default:
        return ERROR_GEN_FAILURE;
    }
}

void SetLastErrorFromErrno(int err, const std::string& nativePath)
{
    DWORD code = Win32ErrorFromErrno(err);
    // For "/a/b/c.txt" the folder checked is "/a/b"; if that is no folder, the error becomes
    // ERROR_PATH_NOT_FOUND.
    if (err == ENOENT && !nativePath.empty())
    {
        std::string folder = nativePath;
        // Without this, "/a/b/" would yield "/a/b" as its own parent instead of "/a".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            code = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(code);
}

void SetModuleFileNameOverride(const std::string& nativePath)
{
    std::lock_guard<std::mutex> lock(g_moduleLock);
    g_moduleOverride = nativePath;
}

} // namespace pelvar

DWORD GetModuleFileName(HMODULE, LPSTR lpFilename, DWORD nSize)
{
    std::string native;
    {
        std::lock_guard<std::mutex> lock(pelvar::g_moduleLock);
        native = pelvar::g_moduleOverride;
    }
    if (native.empty())
    {
        char buf[PATH_MAX];
        // readlink writes no NUL, so the returned count is what bounds the text.
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0)
        {
            pelvar::SetLastErrorFromErrno(errno);
            return 0;
        }
        native.assign(buf, static_cast<size_t>(n));
    }
    const CString path = pelvar::ProgramPath(native);
    if (!lpFilename || nSize == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const DWORD length = static_cast<DWORD>(path.GetLength());
    // Equality is already too long, since the NUL needs a byte: 8 characters with nSize 8 give 7
    // characters, a NUL and the result 8.
    if (length >= nSize)
    {
        std::memcpy(lpFilename, path.GetString(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.GetString(), length + 1);
    return length;
}

DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string folder = "/tmp";
    // An empty TMPDIR is treated as unset, so folder.back() below always has a character to read.
    if (const char* env = std::getenv("TMPDIR"); env && *env)
        folder = env;
    if (folder.back() != '/')
        folder += '/';
    return pelvar::CopyOut(pelvar::ProgramPath(folder), nBufferLength, lpBuffer);
}

DWORD GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer)
{
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf))
    {
        pelvar::SetLastErrorFromErrno(errno);
        return 0;
    }
    return pelvar::CopyOut(pelvar::ProgramPath(buf), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectory(LPCSTR lpPathName)
{
    const std::string native = pelvar::NativePath(lpPathName);
    if (native.empty() || ::chdir(native.c_str()) != 0)
    {
        // With an empty path chdir was not called and errno would be stale, so ENOENT is given
        // instead.
        pelvar::SetLastErrorFromErrno(native.empty() ? ENOENT : errno, native);
        return FALSE;
    }
    return TRUE;
}

// ---- shell path functions ------------------------------------------------------------------

BOOL PathFileExists(LPCSTR pszPath)
{
    const std::string native = pelvar::NativePath(pszPath);
    struct stat st;
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

BOOL PathIsDirectory(LPCSTR pszPath)
{
    const std::string native = pelvar::NativePath(pszPath);
    struct stat st;
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

LPSTR PathFindFileName(LPCSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    LPCSTR name = pszPath;
    // A separator at the very end starts no new name: "/a/b/" gives "b/".
    for (LPCSTR p = pszPath; *p; p = CharNextA(p))
        if (pelvar::IsPathSeparator(*p) && p[1])
            name = p + 1;
    return const_cast<LPSTR>(name);
}

// A separator or a blank after a dot cancels it: "x.tar.gz" gives ".gz", but "/a.b/c" gives the
// terminating NUL.
LPSTR PathFindExtension(LPCSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    LPCSTR dot = nullptr;
    LPCSTR p = pszPath;
    for (; *p; p = CharNextA(p))
    {
        if (pelvar::IsPathSeparator(*p) || *p == ' ')
            dot = nullptr;
        else if (*p == '.')
            dot = p;
    }
    return const_cast<LPSTR>(dot ? dot : p);
}

BOOL PathRemoveFileSpec(LPSTR pszPath)
{
    if (!pszPath || !*pszPath)
        return FALSE;
    LPSTR lastSep = nullptr;
    for (LPSTR p = pszPath; *p; p = CharNextA(p))
        if (pelvar::IsPathSeparator(*p))
            lastSep = p;
    // A bare name is cut to an empty text and still counts as a change.
    if (!lastSep)
    {
        pszPath[0] = '\0';
        return TRUE;
    }
    if (lastSep == pszPath)
    {
        // The root keeps its separator.
        if (!pszPath[1])
            return FALSE;
        pszPath[1] = '\0';
        return TRUE;
    }
    *lastSep = '\0';
    return TRUE;
}

LPSTR PathAddBackslash(LPSTR pszPath)
{
    if (!pszPath)
        return nullptr;
    LPSTR last = nullptr;
    LPSTR p = pszPath;
    for (; *p; p = CharNextA(p))
        last = p;
    if (last && pelvar::IsPathSeparator(*last))
        return p;
    // The added separator and the NUL take two bytes beyond the present length.
    if (p - pszPath + 2 > MAX_PATH)
        return nullptr;
    p[0] = '\\';
    p[1] = '\0';
    return p + 1;
}

void PathRemoveExtension(LPSTR pszPath)
{
    if (!pszPath)
        return;
    // Without an extension this points at the terminating NUL, so the write below changes nothing.
    LPSTR ext = PathFindExtension(pszPath);
    if (ext)
        *ext = '\0';
}
