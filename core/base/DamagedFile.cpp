#include "core/base/DamagedFile.h"

#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"

#include <vector>

CString GetDamagedFilePath(const CString& strPath)
{
    return strPath + ".damaged";
}

bool KeepDamagedFile(const CString& strPath, const char* pszWhy, bool bMoveAway)
{
    const CString strKept = GetDamagedFilePath(strPath);
    if (!bMoveAway)
    {
        // The same damaged content, read again (by every window that loads the file, or at
        // the next start), is kept and reported once.
        CString strContent, strKeptContent;
        if (ReadWholeFile(strPath, strContent) && ReadWholeFile(strKept, strKeptContent) &&
            strContent == strKeptContent)
            return true;
    }
    BOOL bKept = FALSE;
    if (bMoveAway)
        bKept = ::MoveFileEx(strPath, strKept, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    else
        bKept = ::CopyFile(strPath, strKept, FALSE);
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
        CFile file;
        CFileException error;
        if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary,
                       &error))
            return true;
        try
        {
            const ULONGLONG length = file.GetLength();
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
    KeepDamagedFile(strPath, pszWhy, true);
    return false;
}
