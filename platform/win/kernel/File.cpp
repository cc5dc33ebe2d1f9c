/*
 * Wraps POSIX descriptors and C streams in an MFC-style file interface that reports failures as
 * exceptions. Open turns a program path into a native one, opens a descriptor and keeps it as a
 * HANDLE, which the unbuffered calls turn back into a descriptor. The buffered class opens through
 * the same code, then puts a stream over the descriptor; from then on the stream owns it, so
 * handle and stream are cleared together and closed once, by fclose. System errors go from errno
 * to the Win32 last error and then to an exception cause, so GetLastError and the exception tell
 * the same story.
 */
#include "platform/win/kernel/File.h"

#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace
{

// Descriptor 0 becomes a null HANDLE and counts as an open file, so test for a closed file against
// hFileNull, not against null.
HANDLE HandleOfDescriptor(int fd)
{
    return fd < 0 ? CFile::hFileNull : reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

int DescriptorOfHandle(HANDLE h)
{
    return h == CFile::hFileNull ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(h));
}

CString NamePart(const CString& path)
{
    return CString(PathFindFileName(path));
}

} // namespace

// ---- CFileException --------------------------------------------------------------------------

int CFileException::OsErrorToException(LONG lOsError)
{
    // Several codes share one cause: a file that already exists and a write-protected disk both
    // end as accessDenied. The precise code survives only in m_lOsError.
    switch (lOsError)
    {
    case 0:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_WRITE_PROTECT:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
        return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_GEN_FAILURE:
        return hardIO;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    // Code 0 returns quietly, so callers cannot rely on this function to throw.
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CString CFileException::GetErrorText() const
{
    // Indexed by m_cause, so the order must match the enum in the header: diskFull is 13 and picks
    // the text at index 13. A new cause needs its text at the same place.
    static const char* const texts[] = {
        "No error occurred.",
        "An unspecified error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an invalid path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An invalid file handle was associated with %s.",
        "%s could not be removed because it is the current directory.",
        "%s could not be created because the directory is full.",
        "Seek failed on %s.",
        "A hardware I/O error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "Disk full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    // A cause outside the table, such as -1 or 15, falls back to the text for genericException
    // instead of reading past the array.
    const int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    CString text;
    text.Format(texts[cause], m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName);
    return text;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    // Thrown as a pointer to a heap object: handlers catch CFileException* and become responsible
    // for deleting it.
    throw new CFileException(cause, lOsError, lpszFileName);
}

// ---- CFile -----------------------------------------------------------------------------------

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle is only borrowed by the destructor's rule; an explicit Close or Abort, or a new Open,
// still closes it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
    // Open fills this local object without throwing; its fields are then copied into the heap
    // exception that leaves the constructor.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // A derived destructor has already run by now. CStdioFile resets m_hFile when it closes its
    // stream, which keeps the descriptor from being closed twice.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

int CFile::GetDescriptor() const
{
    return DescriptorOfHandle(m_hFile);
}

void CFile::ThrowErrno(int err) const
{
    // The detour through the last error leaves GetLastError set for the caller as well. Pass errno
    // in at once, before another call can change it.
    pelvar::SetLastErrorFromErrno(err);
    const LONG code = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(code), code, m_strFileName);
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Reopening closes the current file whatever m_bCloseOnDelete says, and errors from that close
    // are lost.
    if (m_hFile != hFileNull)
        Abort();
    // Stored before anything can fail, so after a failed Open the object carries the new name, not
    // the previous one.
    m_strFileName = lpszFileName;
    // Reports one code through both the last error and the optional pError, and returns FALSE so
    // that each failing branch can return its result directly.
    auto fail = [&](LONG code)
    {
        SetLastError(static_cast<DWORD>(code));
        if (pError)
        {
            pError->m_cause = CFileException::OsErrorToException(code);
            pError->m_lOsError = code;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    const std::string native = pelvar::NativePath(lpszFileName);
    if (native.empty())
        return fail(ERROR_PATH_NOT_FOUND);

    // The descriptor is not passed on to programs started with exec, whether or not modeNoInherit
    // is given.
    int flags = O_CLOEXEC;
    // The low two bits choose the access; 2 and 3 both open for reading and writing.
    switch (nOpenFlags & 3)
    {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    default:
        flags |= O_RDWR;
        break;
    }
    // For example, 0x1001 (modeCreate with modeWrite) creates or empties the file, while 0x3001
    // adds modeNoTruncate and keeps existing content. Without modeCreate, modeNoTruncate changes
    // nothing.
    if (nOpenFlags & modeCreate)
        flags |= (nOpenFlags & modeNoTruncate) ? O_CREAT : (O_CREAT | O_TRUNC);

    // POSIX lets a folder be opened for reading, so it is refused here first. When stat itself
    // fails, open below decides and supplies the error.
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0)
    {
        pelvar::SetLastErrorFromErrno(errno, native);
        return fail(static_cast<LONG>(GetLastError()));
    }
    m_hFile = HandleOfDescriptor(fd);
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Repeats short reads until nCount bytes are in or the file ends: asked for 100 with 60 left, it
// reads 60, then 0, and returns 60. An error after some bytes throws, and the count read so far is
// not reported although the position has moved.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    const int fd = GetDescriptor();
    if (fd < 0)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    UINT total = 0;
    while (total < nCount)
    {
        const ssize_t n = ::read(fd, static_cast<char*>(lpBuf) + total, nCount - total);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        total += static_cast<UINT>(n);
    }
    return total;
}

// Returns only when all bytes are accepted, going on after a short write from where it stopped. If
// it throws, part of the data may already be in the file.
void CFile::Write(const void* lpBuf, UINT nCount)
{
    const int fd = GetDescriptor();
    if (fd < 0)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    UINT total = 0;
    while (total < nCount)
    {
        const ssize_t n = ::write(fd, static_cast<const char*>(lpBuf) + total, nCount - total);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // A descriptor opened for reading only refuses writes: access denied on Windows.
            ThrowErrno(errno == EBADF ? EACCES : errno);
        }
        // Without this a write that accepts nothing would loop forever; it is reported as a full
        // disk.
        if (n == 0)
            ThrowErrno(ENOSPC);
        total += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    const int fd = GetDescriptor();
    if (fd < 0)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    // Values other than begin and current count from the end.
    const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(fd, static_cast<off_t>(lOff), whence);
    // Whatever the reason lseek gives, the caller sees badSeek; a pipe, which cannot seek, ends
    // here too.
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(GetDescriptor(), &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // Extending fills with zeros. The file position does not move, so after shrinking, a write at
    // the old position leaves a gap of zeros. A descriptor opened for reading only fails with
    // EBADF or EINVAL, and both are reported as access denied, as in Write.
    if (::ftruncate(GetDescriptor(), static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno == EBADF || errno == EINVAL ? EACCES : errno);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = ::lseek(GetDescriptor(), 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

void CFile::Flush()
{
    const int fd = GetDescriptor();
    if (fd < 0)
        return;
    // EINVAL means the descriptor cannot be synced, a pipe for instance, and is not treated as a
    // failure.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EBADF)
        ThrowErrno(errno);
}

void CFile::Close()
{
    const int fd = GetDescriptor();
    // Cleared before closing, so the object is already closed if the throw below happens, and a
    // later call cannot close a descriptor number the system has since given to another file.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // Linux releases the descriptor even when close is interrupted, so EINTR counts as success and
    // must not be retried.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    const int fd = GetDescriptor();
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (fd >= 0)
        ::close(fd);
}

CString CFile::GetFileName() const
{
    return NamePart(m_strFileName);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    char* ext = PathFindExtension(name.GetBuffer());
    // Measured while the buffer pointer is still valid. PathFindExtension points at the terminator
    // when there is no extension, so the whole name remains; "quotes.dat" gives 6 and "quotes".
    const int cut = static_cast<int>(ext - name.GetString());
    name.ReleaseBuffer();
    return name.Left(cut);
}

namespace
{

BOOL FillStatus(const struct stat& st, const std::string& native, CFileStatus& rStatus)
{
    rStatus.m_mtime = CTime(st.st_mtim.tv_sec);
    rStatus.m_atime = CTime(st.st_atim.tv_sec);
    // Stays as the creation time when the file system does not record one.
    rStatus.m_ctime = rStatus.m_mtime;
    struct statx sx;
    // Looks the file up by path, even when st came from a descriptor, and follows symbolic links
    // as stat does.
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        rStatus.m_ctime = CTime(static_cast<time_t>(sx.stx_btime.tv_sec));
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    rStatus.m_attribute =
        static_cast<BYTE>(S_ISDIR(st.st_mode) ? CFile::directory : CFile::archive);
    // Judged by the owner's write bit alone, not by whether this process may write: a file of mode
    // 0444 gets 0x21, one of mode 0644 gets 0x20.
    if (!(st.st_mode & S_IWUSR))
        rStatus.m_attribute |= CFile::readOnly;
    return TRUE;
}

void CopyName(const CString& name, CFileStatus& rStatus)
{
    // A path longer than the field is cut without notice; one byte is kept for the terminator.
    const size_t n =
        std::min(static_cast<size_t>(name.GetLength()), sizeof rStatus.m_szFullName - 1);
    std::memcpy(rStatus.m_szFullName, name.GetString(), n);
    rStatus.m_szFullName[n] = '\0';
}

// Joins a relative path to the current folder: "Dat/a.dat" in /home/u becomes "/home/u/Dat/a.dat"
// before conversion. Dots are not resolved, and if getcwd fails the path stays relative.
CString AbsoluteProgramPath(const std::string& native)
{
    if (!native.empty() && native[0] == '/')
        return pelvar::ProgramPath(native);
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return pelvar::ProgramPath(native);
    std::string full = cwd;
    if (full.back() != '/')
        full += '/';
    return pelvar::ProgramPath(full + native);
}

} // namespace

// Size and times come from the open descriptor, but a relative name is completed with the folder
// current now, not the one at opening. On a CStdioFile, bytes still in the stream buffer are not
// counted.
BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st;
    if (::fstat(GetDescriptor(), &st) != 0)
        return FALSE;
    const std::string native = pelvar::NativePath(m_strFileName);
    FillStatus(st, native, rStatus);
    CopyName(AbsoluteProgramPath(native), rStatus);
    return TRUE;
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    const std::string native = pelvar::NativePath(lpszFileName);
    struct stat st;
    if (native.empty() || ::stat(native.c_str(), &st) != 0)
    {
        // Only the name is cleared on failure; the other fields keep what the caller had in them.
        rStatus.m_szFullName[0] = '\0';
        return FALSE;
    }
    FillStatus(st, native, rStatus);
    CopyName(AbsoluteProgramPath(native), rStatus);
    return TRUE;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!MoveFile(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName)
{
    if (!DeleteFile(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

// ---- CStdioFile ------------------------------------------------------------------------------

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

// The base shares the stream's descriptor, so calls such as GetStatus work on it; a null stream
// gives a closed object.
CStdioFile::CStdioFile(FILE* pOpenStream)
    : CFile(HandleOfDescriptor(pOpenStream ? fileno(pOpenStream) : -1)), m_pStream(pOpenStream)
{
}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    // Closing must happen here, not in the base: only fclose writes out the buffered bytes and
    // frees the stream.
    if (m_pStream && m_bCloseOnDelete)
        Abort();
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_pStream)
        Abort();
    if (!CFile::Open(lpszFileName, nOpenFlags, pError))
        return FALSE;
    // Must agree with the access the descriptor was opened with. Unlike fopen, fdopen with "w"
    // does not empty the file; that was settled by the open flags.
    const char* mode = (nOpenFlags & 3) == modeRead    ? "r"
                       : (nOpenFlags & 3) == modeWrite ? "w"
                                                       : "r+";
    m_pStream = ::fdopen(GetDescriptor(), mode);
    if (!m_pStream)
    {
        // Saved first, because closing the descriptor may change errno.
        const int err = errno;
        CFile::Abort();
        pelvar::SetLastErrorFromErrno(err);
        if (pError)
        {
            pError->m_lOsError = static_cast<LONG>(GetLastError());
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_binary = (nOpenFlags & typeBinary) != 0;
    return TRUE;
}

// `any` tells an empty line from the end of the file: "a\r\n\nb" gives "a", "", "b", each with
// TRUE, then FALSE. A last line without '\n' still counts, and a single trailing '\r' is dropped
// in binary mode too.
BOOL CStdioFile::ReadString(CString& rString)
{
    rString.Empty();
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    std::string line;
    bool any = false;
    int c;
    while ((c = getc(m_pStream)) != EOF)
    {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    // EOF also signals a read error, and only ferror tells them apart. EIO stands in when errno is
    // 0, so that a real code is reported.
    if (c == EOF && ferror(m_pStream))
        ThrowErrno(errno ? errno : EIO);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = std::move(line);
    return any ? TRUE : FALSE;
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (!lpsz || nMax == 0)
        return nullptr;
    if (!fgets(lpsz, static_cast<int>(nMax), m_pStream))
    {
        if (ferror(m_pStream))
            ThrowErrno(errno ? errno : EIO);
        return nullptr;
    }
    if (!m_binary)
    {
        const size_t n = std::strlen(lpsz);
        // "ab\r\n" becomes "ab\n". If the buffer fills between the two characters (nMax of 4),
        // this call returns "ab\r" unchanged and the next one "\n".
        if (n >= 2 && lpsz[n - 2] == '\r' && lpsz[n - 1] == '\n')
        {
            lpsz[n - 2] = '\n';
            lpsz[n - 1] = '\0';
        }
    }
    return lpsz;
}

// Adds no line end, and null writes nothing. Success means only that the stream took the text; a
// full disk may show up first in Flush or Close.
void CStdioFile::WriteString(LPCSTR lpsz)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (lpsz && fputs(lpsz, m_pStream) == EOF)
        ThrowErrno(errno ? errno : EIO);
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    const size_t n = fread(lpBuf, 1, nCount, m_pStream);
    if (n < nCount && ferror(m_pStream))
        ThrowErrno(errno ? errno : EIO);
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (fwrite(lpBuf, 1, nCount, m_pStream) != nCount)
        ThrowErrno(errno ? errno : EIO);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    // Also writes out pending output and drops read-ahead, which C requires between writing and
    // reading on a read-write stream.
    if (fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
    return static_cast<ULONGLONG>(ftello(m_pStream));
}

ULONGLONG CStdioFile::GetLength() const
{
    // Buffered bytes are invisible to fstat: with 10 bytes on disk and 5 appended in the buffer,
    // this makes the result 15.
    if (m_pStream)
        fflush(m_pStream);
    return CFile::GetLength();
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    // Otherwise bytes still buffered would be written after the cut and could lengthen the file
    // again.
    if (m_pStream)
        fflush(m_pStream);
    CFile::SetLength(dwNewLen);
}

ULONGLONG CStdioFile::GetPosition() const
{
    if (!m_pStream)
        return 0;
    // Asks the stream, since the descriptor's own position runs ahead by what has been buffered
    // for reading.
    const off_t pos = ftello(m_pStream);
    return pos < 0 ? 0 : static_cast<ULONGLONG>(pos);
}

void CStdioFile::Flush()
{
    // Hands the buffer to the system only; there is no fdatasync as in the base class.
    if (m_pStream && fflush(m_pStream) != 0)
        ThrowErrno(errno ? errno : EIO);
}

void CStdioFile::Close()
{
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // fclose also closes the descriptor, so the base Close must not run as well. The last buffered
    // bytes are written here, so write errors may appear only now.
    if (stream && fclose(stream) != 0)
        ThrowErrno(errno ? errno : EIO);
}

void CStdioFile::Abort()
{
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // The buffer is still written out; only errors are dropped.
    if (stream)
        fclose(stream);
}
