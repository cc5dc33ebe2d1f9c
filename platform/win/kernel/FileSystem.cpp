/*
 * Carries out Win32 file calls through POSIX ones: path arguments go through NativePath, and errno
 * becomes a last-error code through SetLastErrorFromErrno. A search reads its folder in one go:
 * FindFiles filters, stats and sorts the entries, and FindFirstFile parks the result in a
 * FindObject behind a handle. FindNextFile then steps through that snapshot, so later changes in
 * the folder don't show, until FindClose gives up the handle. CopyFile and the cross-device branch
 * of MoveFileEx share CopyRegularFile. GetFileAttributes and the search share StatEntry, so both
 * report the same attribute bits.
 */
#include "platform/win/kernel/FileSystem.h"

#include "platform/win/kernel/KernelObject.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/kernel/Time.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelvar
{

namespace
{

// Decodes UTF-8 into code points, ASCII letters folded to lower case; a byte that does not
// start a valid sequence stands for itself.
std::u32string FoldedCodePoints(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length: 0xE4 >> 4 is 14, so three
        // bytes. A continuation byte or an invalid lead gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // Only one byte is consumed, so decoding resumes at the very next one: E4 B8 followed by
        // 'a' gives DCE4, DCB8 and 'a'.
        if (!ok)
        {
            out += static_cast<char32_t>(0xDC00 + c); // a lone byte, kept distinct
            ++i;
            continue;
        }
        // The mask drops the length bits. For E4 B8 AD it is 0x0F, leaving 4; the loop then adds
        // six bits per byte, giving 0x138 and finally 0x4E2D.
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (cp >= 'A' && cp <= 'Z')
            cp += 32;
        out += cp;
        i += len;
    }
    return out;
}

// Both strings must already be folded. Working on code points makes '?' stand for one whole
// character, however many bytes it takes in UTF-8.
bool Match(const std::u32string& p, const std::u32string& n)
{
    // Classic wildcard walk with one back-track point for the last '*'.
    size_t pi = 0, ni = 0, star = std::u32string::npos, mark = 0;
    while (ni < n.size())
    {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni]))
        {
            ++pi;
            ++ni;
        }
        else if (pi < p.size() && p[pi] == U'*')
        {
            // The star first stands for nothing. A later star replaces an earlier one as the
            // restart point, because the earlier one never needs to grow again.
            star = pi++;
            mark = ni;
        }
        else if (star != std::u32string::npos)
        {
            // Lets the star swallow one more character and retries what follows it. With "a*bc" on
            // "abbc", 'c' fails against the second 'b', so matching restarts at "bc" from that 'b'
            // and succeeds.
            pi = star + 1;
            ni = ++mark;
        }
        else
            return false;
    }
    // Stars left over at the end match the empty rest, so "ab*" accepts "ab".
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

FILETIME ToFileTime(const struct timespec& ts)
{
    return UnixToFileTime(ts.tv_sec, ts.tv_nsec);
}

// The caller must set f.nativeName first, since the hidden bit is derived from it. Only
// attributes, size and times are filled in. On failure errno is left for the caller to translate.
bool StatEntry(const std::string& path, FoundFile& f)
{
    struct stat st;
    // A link whose target is gone fails stat but passes lstat, so it is still reported, with the
    // link's own data.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return false;
    f.attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts: a plain file with mode 0444 gets 0x20 | 0x01 = 0x21.
    if (!(st.st_mode & S_IWUSR))
        f.attributes |= FILE_ATTRIBUTE_READONLY;
    // "." is ruled out by the length test and ".." by name, so the two folder entries don't count
    // as hidden.
    if (f.nativeName.size() > 1 && f.nativeName[0] == '.' && f.nativeName != "..")
        f.attributes |= FILE_ATTRIBUTE_HIDDEN;
    f.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    f.lastWriteTime = ToFileTime(st.st_mtim);
    f.lastAccessTime = ToFileTime(st.st_atim);
    // The last write stands in for the creation time unless statx supplies a birth time. The mask
    // has to be checked too, because statx also succeeds on file systems that don't record one.
    f.creationTime = f.lastWriteTime;
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        f.creationTime = UnixToFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return true;
}

// Orders search results for std::sort. Names that differ only in ASCII case fall through to the
// byte comparison, so "A.txt" comes before "a.txt" every time instead of in an arbitrary order.
bool LessNoCase(const FoundFile& a, const FoundFile& b)
{
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    if (rank(a.nativeName) != rank(b.nativeName))
        return rank(a.nativeName) < rank(b.nativeName);
    const std::u32string fa = FoldedCodePoints(a.nativeName);
    const std::u32string fb = FoldedCodePoints(b.nativeName);
    if (fa != fb)
        return fa < fb;
    return a.nativeName < b.nativeName;
}

// The byte index just past the last separator of GBK text (0 when there is none).
size_t AfterLastSeparator(const char* s)
{
    // CharNextA steps over a double-byte character as a whole. A plain byte scan would take a GBK
    // trail byte of 0x5C for a backslash and split the name in the middle of a character. For
    // "a\b\c" the result is 4.
    size_t after = 0;
    for (const char* p = s; *p; p = CharNextA(p))
        if (IsPathSeparator(*p))
            after = static_cast<size_t>(p - s) + 1;
    return after;
}

// The state of one search: the sorted entries and the position in them. It lives in the handle
// table like other kernel objects but can't be waited on.
class FindObject : public KernelObject
{
public:
    bool IsWaitable() const override { return false; }
    bool CanAcquire(DWORD, uint64_t) const override { return false; }

    std::vector<FoundFile> files;
    // Index of the entry the next FindNextFile call returns; it is changed under KernelLock() once
    // the handle exists.
    size_t next = 0;
};

struct stat* StatOf(const std::string& native, struct stat& st)
{
    return ::stat(native.c_str(), &st) == 0 ? &st : nullptr;
}

// Inode numbers repeat between devices, so both fields are needed. Two hard links to one file also
// count as the same.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies a regular file's bytes, mode and times. The target is written in place, as
// Windows does.
bool CopyRegularFile(const std::string& from, const std::string& to, const struct stat& fromSt)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        SetLastErrorFromErrno(errno, from);
        return false;
    }
    // O_TRUNC empties an existing target right at the open, before anything has been read from the
    // source.
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fromSt.st_mode & 07777);
    if (out < 0)
    {
        // The error is recorded before close, which could change errno.
        SetLastErrorFromErrno(errno, to);
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;)
    {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // A write may take fewer bytes than offered. If 40000 of 65536 go out, the next round
        // sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n && ok;)
        {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok)
            break;
    }
    // Saved before the calls below can overwrite it.
    const int err = errno;
    // The mode passed to open is cut by the umask and ignored for an existing target, so it is set
    // again here. The times come after the last write, which would otherwise move the modification
    // time.
    if (ok)
    {
        ::fchmod(out, fromSt.st_mode & 07777);
        const struct timespec times[2] = {fromSt.st_atim, fromSt.st_mtim};
        ::futimens(out, times);
    }
    ::close(in);
    // Some file systems report a failed write only at close, so an error here turns the copy into
    // a failure.
    if (::close(out) != 0 && ok)
        ok = false;
    if (!ok)
        SetLastErrorFromErrno(err ? err : EIO, to);
    return ok;
}

} // namespace

// "*.*" needs its own test because the plain walk would demand a dot and miss a name such as
// "README". For "readme.*" the second attempt drops the last two characters and compares "readme"
// with the whole name.
bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    const std::u32string n = FoldedCodePoints(name);
    if (Match(FoldedCodePoints(pattern), n))
        return true;
    // "name.*" also matches "name" without an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return Match(FoldedCodePoints(pattern.substr(0, pattern.size() - 2)), n);
    return false;
}

bool FindFiles(const char* programPattern, std::vector<FoundFile>& found, CString& root)
{
    found.clear();
    root.Empty();
    if (!programPattern || !*programPattern)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // "dir\*.txt" splits at 4 into the folder "dir\" and the name pattern "*.txt". Without a
    // separator the split is 0 and the current folder is searched.
    const size_t split = AfterLastSeparator(programPattern);
    const CString dirPart(programPattern, static_cast<int>(split));
    const char* namePart = programPattern + split;
    const std::string folder = dirPart.IsEmpty() ? std::string(".") : NativePath(dirPart);
    struct stat st;
    // Tested before the search so that a missing folder and a folder without matches give
    // different error codes.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // A pattern starting with a separator is absolute and keeps its own spelling; otherwise the
    // current folder is put in front, with a separator added only if it lacks one.
    if (!dirPart.IsEmpty() && IsPathSeparator(dirPart[0]))
        root = dirPart;
    else
    {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
        {
            root = ProgramPath(cwd);
            if (root.IsEmpty() || !IsPathSeparator(root[root.GetLength() - 1]))
                root += '/';
        }
        root += dirPart;
    }
    // A pattern ending in a separator names no entry. root is already filled at this point, even
    // though the call fails.
    if (!*namePart)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // Names come from readdir as UTF-8, so the pattern is converted once to match them.
    const std::string pattern = GbkToUtf8(namePart);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
    {
        SetLastErrorFromErrno(errno, folder);
        return false;
    }
    while (const dirent* entry = ::readdir(dir))
    {
        if (!MatchWildcard(pattern, entry->d_name))
            continue;
        // nativeName must be in place before StatEntry runs. An entry deleted since readdir
        // returned it fails there and is left out without ending the search.
        FoundFile f;
        f.nativeName = entry->d_name;
        f.name = ProgramPath(f.nativeName);
        if (StatEntry(folder + "/" + f.nativeName, f))
            found.push_back(std::move(f));
    }
    ::closedir(dir);
    // readdir gives no particular order; sorting also brings "." and ".." to the front.
    std::sort(found.begin(), found.end(), LessNoCase);
    if (found.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return true;
}

// Clearing the record first zeroes the reserved fields and the alternate name, and also supplies
// the terminator of cFileName, as at most MAX_PATH - 1 bytes are copied into it.
void ToFindData(const FoundFile& file, WIN32_FIND_DATA& data)
{
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = file.attributes;
    data.ftCreationTime = file.creationTime;
    data.ftLastAccessTime = file.lastAccessTime;
    data.ftLastWriteTime = file.lastWriteTime;
    // The 64-bit size is split into two halves: 5 GiB, 0x140000000, becomes high 1 and low
    // 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(file.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(file.size);
    const size_t n =
        std::min(static_cast<size_t>(file.name.GetLength()), sizeof data.cFileName - 1);
    std::memcpy(data.cFileName, file.name.GetString(), n);
}

} // namespace pelvar

using pelvar::NativePath;
using pelvar::SetLastErrorFromErrno;

DWORD GetFileAttributes(LPCSTR lpFileName)
{
    const std::string native = NativePath(lpFileName);
    pelvar::FoundFile f;
    // StatEntry judges hidden files by the last component alone, so "/home/u/.cfg" has to be
    // passed on as ".cfg".
    const size_t slash = native.rfind('/');
    f.nativeName = slash == std::string::npos ? native : native.substr(slash + 1);
    if (native.empty() || !pelvar::StatEntry(native, f))
    {
        // With an empty path no system call was made and errno would be left over from something
        // else, so ENOENT is used instead. The functions below follow the same pattern.
        SetLastErrorFromErrno(native.empty() ? ENOENT : errno, native);
        return INVALID_FILE_ATTRIBUTES;
    }
    return f.attributes;
}

BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    const std::string native = NativePath(lpFileName);
    struct stat st;
    if (native.empty() || ::stat(native.c_str(), &st) != 0)
    {
        SetLastErrorFromErrno(native.empty() ? ENOENT : errno, native);
        return FALSE;
    }
    // Keeps the permission bits and drops the file type, which chmod doesn't take. Read-only turns
    // 0644 into 0444; lifting it gives write permission back to the owner only, so 0444 becomes
    // 0644.
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(native.c_str(), mode) != 0)
    {
        SetLastErrorFromErrno(errno, native);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    std::string native = NativePath(lpPathName);
    // Trailing slashes are dropped, but a lone "/" stays, so the root never turns into an empty
    // path.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty() || ::mkdir(native.c_str(), 0777) != 0)
    {
        const int err = native.empty() ? ENOENT : errno;
        SetLastErrorFromErrno(err, native);
        // ENOENT from mkdir means that a parent folder is missing. The specific code must be set
        // after the general translation, which would otherwise overwrite it.
        if (err == ENOENT)
            SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR lpPathName)
{
    std::string native = NativePath(lpPathName);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty() || ::rmdir(native.c_str()) != 0)
    {
        // Kept in a variable because errno may change during the translation, and the test below
        // still needs the original value.
        const int err = native.empty() ? ENOENT : errno;
        SetLastErrorFromErrno(err, native);
        if (err == ENOTDIR)
            SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    return TRUE;
}

BOOL MakeSureDirectoryPathExists(PCSTR DirPath)
{
    if (!DirPath || !*DirPath)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t split = pelvar::AfterLastSeparator(DirPath);
    if (split == 0)
        return TRUE; // a bare file name: no folder to make
    const std::string native = NativePath(CString(DirPath, static_cast<int>(split)));
    // Visits each prefix that ends before a slash or at the end of the path. For "a/b/" it makes
    // "a" at i = 1 and "a/b" at i = 3, then skips "a/b/" at i = 4. Starting at 1 passes over a
    // leading slash.
    for (size_t i = 1; i <= native.size(); ++i)
    {
        if (i < native.size() && native[i] != '/')
            continue;
        const std::string prefix = native.substr(0, i);
        if (prefix.empty() || prefix.back() == '/')
            continue;
        // Creating without looking first means a folder made by another process in the meantime
        // does no harm. EEXIST is also what an ordinary file of that name gives, hence the stat
        // that follows.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
        {
            SetLastErrorFromErrno(errno, prefix);
            return FALSE;
        }
        struct stat st;
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL DeleteFile(LPCSTR lpFileName)
{
    // lstat looks at a link itself, so deleting a link to a folder removes the link and isn't
    // refused as a folder.
    const std::string native = NativePath(lpFileName);
    struct stat st;
    if (native.empty() || ::lstat(native.c_str(), &st) != 0)
    {
        SetLastErrorFromErrno(native.empty() ? ENOENT : errno, native);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(native.c_str()) != 0)
    {
        SetLastErrorFromErrno(errno, native);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    const std::string from = NativePath(lpExistingFileName);
    const std::string to = NativePath(lpNewFileName);
    struct stat fromSt, toSt;
    if (from.empty() || ::stat(from.c_str(), &fromSt) != 0)
    {
        SetLastErrorFromErrno(from.empty() ? ENOENT : errno, from);
        return FALSE;
    }
    // An empty target path shares the error code of a folder given as the source.
    if (S_ISDIR(fromSt.st_mode) || to.empty())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (pelvar::StatOf(to, toSt))
    {
        // This test comes first, so an existing folder as target reports ERROR_FILE_EXISTS when
        // bFailIfExists is set and ERROR_ACCESS_DENIED otherwise.
        if (bFailIfExists)
        {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(toSt.st_mode))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Truncating the target would destroy the source.
        if (pelvar::SameFile(fromSt, toSt))
        {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    return pelvar::CopyRegularFile(from, to, fromSt) ? TRUE : FALSE;
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpNewFileName || (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string from = NativePath(lpExistingFileName);
    std::string to = NativePath(lpNewFileName);
    struct stat fromSt, toSt;
    // lstat is used on both sides, so a symbolic link is moved or replaced as a link and its
    // target isn't consulted.
    if (from.empty() || ::lstat(from.c_str(), &fromSt) != 0)
    {
        SetLastErrorFromErrno(from.empty() ? ENOENT : errno, from);
        return FALSE;
    }
    if (to.empty())
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    bool replace = false;
    if (::lstat(to.c_str(), &toSt) == 0)
    {
        if (pelvar::SameFile(fromSt, toSt))
        {
            // The same entry under another spelling: the new spelling is the new name.
            std::string literal = pelvar::GbkToUtf8(lpNewFileName);
            // Done after the conversion to UTF-8, where a 0x5C byte can only be a real backslash;
            // in GBK it may be half of a character.
            std::replace(literal.begin(), literal.end(), '\\', '/');
            const size_t slash = to.rfind('/');
            const size_t litSlash = literal.rfind('/');
            // Keeps the resolved folder and takes only the last component as the caller typed it.
            // If "README.TXT" was resolved to the existing "Readme.txt", this restores
            // "README.TXT" as the new name.
            to = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) +
                 (litSlash == std::string::npos ? literal : literal.substr(litSlash + 1));
            if (to == from)
                return TRUE;
            replace = true;
        }
        else if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        else if (S_ISDIR(toSt.st_mode) || S_ISDIR(fromSt.st_mode))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        else
            replace = true;
    }
    int rc;
    if (replace)
        rc = ::rename(from.c_str(), to.c_str());
    else
    {
        // Never replaces a target that appeared in the meantime.
        rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // EINVAL is what a file system without support for the no-replace flag returns, so the
        // plain rename is tried. A second failure leaves its own errno for the checks below.
        if (rc != 0 && errno == EINVAL)
            rc = ::rename(from.c_str(), to.c_str());
    }
    if (rc == 0)
        return TRUE;
    if (errno == EEXIST)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // rename can't cross file systems. Only regular files are copied instead; folders and links
    // end in the general error below. The source is removed only after the copy has succeeded, and
    // if that removal fails both files remain and the call returns FALSE.
    if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(fromSt.st_mode))
    {
        if (!pelvar::CopyRegularFile(from, to, fromSt))
            return FALSE;
        if (::unlink(from.c_str()) != 0)
        {
            SetLastErrorFromErrno(errno, from);
            return FALSE;
        }
        return TRUE;
    }
    SetLastErrorFromErrno(errno, to);
    return FALSE;
}

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData)
{
    auto find = std::make_shared<pelvar::FindObject>();
    CString root;
    std::vector<pelvar::FoundFile> all;
    if (!lpFindFileData || !pelvar::FindFiles(lpFileName, all, root))
    {
        // FindFiles has already set its own error; a null record skips that call, so its error is
        // set here.
        if (!lpFindFileData)
            SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A name longer than the record holds cannot be reported whole: it is left out.
    for (auto& f : all)
        if (f.name.GetLength() < MAX_PATH)
            find->files.push_back(std::move(f));
    if (find->files.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    pelvar::ToFindData(find->files[0], *lpFindFileData);
    // Entry 0 has just been handed out. No lock is needed yet, as other threads can't reach the
    // object before RegisterHandle returns its handle.
    find->next = 1;
    return pelvar::RegisterHandle(std::move(find));
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData)
{
    // The lookup has to come before the lock below, since it must be called without KernelLock()
    // held. The shared pointer keeps the search alive even if another thread closes the handle
    // meanwhile.
    auto find = pelvar::LookupHandleAs<pelvar::FindObject>(hFindFile);
    if (!find || !lpFindFileData)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reading and advancing the position under the lock keeps two threads on one handle from
    // getting the same entry. Past the end the position stays put, so further calls fail in the
    // same way.
    std::lock_guard<std::mutex> lock(pelvar::KernelLock());
    if (find->next >= find->files.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    pelvar::ToFindData(find->files[find->next++], *lpFindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // The typed lookup refuses handles of other kinds, such as an event, which CloseHandle alone
    // would accept.
    if (!pelvar::LookupHandleAs<pelvar::FindObject>(hFindFile))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}
