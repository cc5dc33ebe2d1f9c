/*
 * Reads and writes whole files and takes path text apart, reporting failure by return value.
 * ReadUserFile checks that the file exists and how large it is before it hands over to
 * ReadWholeFile. WriteWholeFile tries the replacing write first and creates folders only after
 * that fails. The one state kept between calls is the set of folders already swept, under its own
 * lock.
 */
#include "core/base/FileRoutines.h"

#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace
{

// Opens the file, or reports why not; file exceptions never leave these routines.
bool OpenFile(CFile& file, const CString& path, UINT flags)
{
    CFileException error;
    return file.Open(path, flags, &error) != FALSE;
}

// Creates the folders of the path (up to its last separator).
bool CreateFoldersOf(const CString& path)
{
    // ReverseFind gives -1 for a separator that is absent, so the larger index is the last
    // separator even in a mixed path: "a\b/c" gives 3.
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    if (slash <= 0)
        return false;
    // The separator stays on, because MakeSureDirectoryPathExists takes whatever follows the last
    // one for a file name.
    return ::MakeSureDirectoryPathExists(path.Left(slash + 1)) != FALSE;
}

} // namespace

bool ReadWholeFile(const CString& strPath, CString& strText)
{
    strText.Empty();
    if (strPath.IsEmpty())
        return false;
    CFile file;
    if (!OpenFile(file, strPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary))
        return false;
    try
    {
        const ULONGLONG length = file.GetLength();
        // The upper bound keeps the length within a positive int.
        if (length == 0 || length > 0x7FFFFFFF)
            return false;
        std::string bytes(static_cast<size_t>(length), '\0');
        // A short read returns before strText is assigned, so the caller sees no partial content.
        if (file.Read(bytes.data(), static_cast<UINT>(length)) != length)
            return false;
        file.Close();
        strText = CString(std::move(bytes));
        return true;
    }
    catch (CException* e)
    {
        // MFC exceptions are thrown as pointers, and the catcher frees them with Delete.
        e->Delete();
        strText.Empty();
        return false;
    }
}

bool ReadUserFile(const CString& strPath, unsigned long long nMaxSize, CString& strText,
                  bool& bDamaged)
{
    strText.Empty();
    bDamaged = false;
    if (!IsFileExist(strPath))
        return false;
    std::error_code error;
    // The error_code overload does not throw, so a file that vanished since the check above ends
    // in the damaged branch.
    const auto nSize = std::filesystem::file_size(pelvar::NativePath(strPath), error);
    if (error || nSize == 0 || nSize > nMaxSize || !ReadWholeFile(strPath, strText))
    {
        strText.Empty();
        bDamaged = true;
        return false;
    }
    return true;
}

bool WriteWholeFile(const CString& strPath, const CString& strText)
{
    if (strPath.IsEmpty())
        return false;
    // The one replacing writer: a temporary beside the file renamed over it, and the leftovers
    // of interrupted saves of earlier runs cleared at the first save.
    const std::string native = pelvar::NativePath(strPath);
    const auto write = [&]
    {
        return pelvar::ReplaceFileContents(native, strText.GetString(),
                                           static_cast<size_t>(strText.GetLength()),
                                           pelvar::WriteMode::Durable);
    };
    // The second attempt runs only if the folders could be made.
    return write() || (CreateFoldersOf(strPath) && write());
}

void SweepInterruptedSaves(const CString& strFolder)
{
    if (strFolder.IsEmpty())
        return;
    static std::mutex s_lock;
    static std::set<std::string> s_swept;
    std::string native = pelvar::NativePath(strFolder);
    // "a/b/" and "a/b" must count as one folder in the set; the size test keeps a lone "/".
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    {
        // The lock covers only the set, so a second caller for the same folder returns at once,
        // even while the first is still sweeping.
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_swept.insert(native).second)
            return;
    }
    pelvar::RemoveStaleTemporariesInFolder(native);
}

bool IsFileExist(const CString& strPath)
{
    if (strPath.IsEmpty())
        return false;
    const DWORD attributes = ::GetFileAttributes(strPath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int GetFileNameFromPath(const CString& strPath, CString& strName, bool bKeepExtension)
{
    // A backslash wins even when a slash stands after it: "a\b/c.txt" gives "b/c.txt".
    int slash = strPath.ReverseFind('\\');
    if (slash < 0)
        slash = strPath.ReverseFind('/');
    strName = slash >= 0 ? strPath.Mid(slash + 1) : strPath;
    if (!bKeepExtension)
    {
        const int dot = strName.ReverseFind('.');
        // Only the last extension goes: "a.tar.gz" becomes "a.tar", while ".profile" stays whole.
        if (dot > 0)
            strName = strName.Left(dot);
    }
    return strName.GetLength();
}

int ExtractFileTitles(const CStringArray& arrPaths, CStringArray& arrTitles)
{
    // Titles are appended; what arrTitles already holds stays in front of them.
    for (int i = 0; i < arrPaths.GetSize(); ++i)
    {
        CString title;
        GetFileNameFromPath(arrPaths[i], title, false);
        arrTitles.Add(title);
    }
    return static_cast<int>(arrPaths.GetSize());
}
