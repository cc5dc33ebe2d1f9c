/*
 * Screens a settings file before it is read and saves unreadable content next to its source under
 * one of a few numbered names. CheckSettingsFile judges by size and bytes and hands a refused file
 * to KeepDamagedFile, which compares it with the copies already there before it picks a free name
 * or the oldest copy. No state is held between calls: the copies on disk and their modification
 * times are the whole record, so the order of replacement rests on those times.
 */
#include "core/base/DamagedFile.h"

#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <vector>

CString GetDamagedFilePath(const CString& strPath)
{
    return strPath + ".damaged";
}

CString GetDamagedCopyPath(const CString& strPath, int nIndex)
{
    // Index 0 has no number and the later ones count from 2, so index 1 gives ".damaged.2" and
    // index 3 gives ".damaged.4".
    if (nIndex <= 0)
        return GetDamagedFilePath(strPath);
    CString strCopy;
    strCopy.Format("%s.damaged.%d", strPath.GetString(), nIndex + 1);
    return strCopy;
}

namespace
{

// Whether the two files hold the same bytes, read in pieces (a damaged file may be huge).
bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // Sizes are compared first, so files of different length are told apart without reading them.
    // Any error counts as "different", which leads to an extra copy rather than to lost content.
    std::error_code error;
    const auto nSize = std::filesystem::file_size(a, error);
    if (error || std::filesystem::file_size(b, error) != nSize || error)
        return false;
    std::ifstream fileA(a, std::ios::binary);
    std::ifstream fileB(b, std::ios::binary);
    if (!fileA || !fileB)
        return false;
    std::vector<char> bufA(1 << 16), bufB(1 << 16);
    while (fileA && fileB)
    {
        fileA.read(bufA.data(), static_cast<std::streamsize>(bufA.size()));
        fileB.read(bufB.data(), static_cast<std::streamsize>(bufB.size()));
        // The last piece is usually short, so only the bytes really read are compared. A size that
        // is a multiple of 65536 ends with a read of 0 bytes, which compares equal.
        if (fileA.gcount() != fileB.gcount() ||
            !std::equal(bufA.begin(), bufA.begin() + fileA.gcount(), bufB.begin()))
            return false;
    }
    // A read that stops on an error does not reach the end of the file, so equal bytes up to there
    // are not taken for equal files.
    return fileA.eof() && fileB.eof();
}

} // namespace

bool KeepDamagedFile(const CString& strPath, const char* pszWhy, bool bMoveAway)
{
    const std::filesystem::path file = pelvar::NativePath(strPath);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "KeepDamagedFile: [%s] is damaged (%s), keeping it failed\r\n",
                                     strPath, pszWhy);
        return false;
    }
    // The same damaged content, read again (by every window that loads the file, or at the
    // next start), is kept and reported once; a new damage takes a free name, else the oldest.
    int nSlot = -1;
    std::filesystem::file_time_type oldest = std::filesystem::file_time_type::max();
    int nOldest = 0;
    for (int i = 0; i < kMaxDamagedCopies; ++i)
    {
        const std::filesystem::path copy = pelvar::NativePath(GetDamagedCopyPath(strPath, i));
        if (!std::filesystem::exists(copy, error))
        {
            // The first free slot is remembered but the search goes on, because a later slot may
            // already hold this content: with ".damaged" deleted and ".damaged.2" equal to the
            // file, nothing new is kept.
            if (nSlot < 0)
                nSlot = i;
            continue;
        }
        if (SameFileContent(file, copy))
        {
            if (bMoveAway)
                std::filesystem::remove(file, error);
            return true;
        }
        // A copy whose time cannot be read does not compete for the oldest; if none can be read,
        // slot 0 is replaced.
        const auto time = std::filesystem::last_write_time(copy, error);
        if (!error && time < oldest)
        {
            oldest = time;
            nOldest = i;
        }
    }
    if (nSlot < 0)
        nSlot = nOldest;
    const CString strKept = GetDamagedCopyPath(strPath, nSlot);
    BOOL bKept = FALSE;
    // Both calls carry the source's modification time over to the copy, which is why the time is
    // set afterwards.
    if (bMoveAway)
        bKept = ::MoveFileEx(strPath, strKept, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    else
        bKept = ::CopyFile(strPath, strKept, FALSE);
    if (bKept)
    {
        // The copy's time says when the damage was found: the oldest copy goes first.
        std::filesystem::last_write_time(pelvar::NativePath(strKept),
                                         std::filesystem::file_time_type::clock::now(), error);
    }
    if (!bKept)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "KeepDamagedFile: [%s] is damaged (%s), keeping it failed\r\n",
                                     strPath, pszWhy);
        return false;
    }
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "KeepDamagedFile: [%s] is damaged (%s), kept as [%s]\r\n", strPath,
                                 pszWhy, strKept);
    return true;
}

bool CheckSettingsFile(const CString& strPath)
{
    const char* pszWhy = nullptr;
    {
        // This inner block closes the file before KeepDamagedFile moves it, since a handle still
        // open here could stop the move. A file that cannot be opened or read is not judged
        // damaged, so those paths return true and leave it in place.
        CFile file;
        CFileException error;
        if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary,
                       &error))
            return true;
        try
        {
            const ULONGLONG length = file.GetLength();
            // The size is tested before the buffer is allocated, so a huge file costs no memory.
            // Exactly 4194304 bytes still pass.
            if (length > kMaxSettingsFileSize)
                pszWhy = "larger than 4 MB";
            else
            {
                std::vector<unsigned char> bytes(static_cast<size_t>(length));
                if (!bytes.empty() &&
                    file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
                    return true;
                for (const unsigned char c : bytes)
                    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
                    {
                        pszWhy = "not a settings text";
                        break;
                    }
            }
        }
        catch (CException* e)
        {
            e->Delete();
            return true;
        }
    }
    if (pszWhy == nullptr)
        return true;
    // The result is not used: the file counts as refused even when it could not be moved.
    KeepDamagedFile(strPath, pszWhy, true);
    return false;
}
