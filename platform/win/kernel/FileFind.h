#pragma once
// CFileFind: a folder search on a program path with '*' and '?' in the last component (see
// FindFirstFile in FileSystem.h for the matching rules and the order).
//
//   CFileFind finder;
//   BOOL working = finder.FindFile("/data/Dat\\*.dat");
//   while (working) { working = finder.FindNextFile(); ... finder.GetFilePath() ... }
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/base/Object.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Time.h"

#include <vector>

class CFileFind : public CObject
{
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override = default;

    // NULL searches "*.*" in the current folder. TRUE when something matches; the first entry
    // is reached with the first FindNextFile.
    virtual BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Moves to the next entry; FALSE when that entry is the last one (it is still readable).
    virtual BOOL FindNextFile();
    void Close();

    ULONGLONG GetLength() const;
    // The name (GBK), the root + name, the name without its extension.
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFileURL() const { return "file://" + GetFilePath(); }
    // The folder searched: an absolute program path ending with a separator.
    virtual CString GetRoot() const { return m_strRoot; }

    virtual BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetLastAccessTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetCreationTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetLastWriteTime(CTime& refTime) const;
    virtual BOOL GetLastAccessTime(CTime& refTime) const;
    virtual BOOL GetCreationTime(CTime& refTime) const;

    virtual BOOL MatchesMask(DWORD dwMask) const;
    // "." or "..".
    virtual BOOL IsDots() const;
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsCompressed() const { return FALSE; }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

private:
    const pelvar::FoundFile* Current() const;

    std::vector<pelvar::FoundFile> m_found;
    size_t m_next = 0; // the entry after the current one; 0 before the first FindNextFile
    CString m_strRoot;
};
