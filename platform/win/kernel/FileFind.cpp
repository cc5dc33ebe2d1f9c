/*
 * Runs a folder search in one go and then walks the stored result. FindFile fills the list and the
 * root, FindNextFile moves the index, and the getters read the entry that Current picks. Changes
 * in the folder after FindFile are therefore not seen, and FindNextFile must be called once before
 * the first entry can be read.
 */
#include "platform/win/kernel/FileFind.h"

#include "platform/win/kernel/Path.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD)
{
    Close();
    if (!pelvar::FindFiles(pstrName ? pstrName : "*.*", m_found, m_strRoot))
    {
        m_found.clear();
        return FALSE;
    }
    return TRUE;
}

// With three matches the calls return TRUE, TRUE, FALSE while entries 1, 2 and 3 become current.
// Further calls return FALSE and stay on the last entry.
BOOL CFileFind::FindNextFile()
{
    if (m_next >= m_found.size())
        return FALSE;
    ++m_next;
    return m_next < m_found.size();
}

void CFileFind::Close()
{
    m_found.clear();
    m_next = 0;
    m_strRoot.Empty();
}

// Null before the first FindNextFile and after Close. The pointer goes into m_found, so it is
// valid only until the next FindFile or Close.
const pelvar::FoundFile* CFileFind::Current() const
{
    return m_next > 0 && m_next <= m_found.size() ? &m_found[m_next - 1] : nullptr;
}

ULONGLONG CFileFind::GetLength() const
{
    const pelvar::FoundFile* f = Current();
    return f ? f->size : 0;
}

CString CFileFind::GetFileName() const
{
    const pelvar::FoundFile* f = Current();
    return f ? f->name : CString();
}

CString CFileFind::GetFilePath() const
{
    const pelvar::FoundFile* f = Current();
    return f ? m_strRoot + f->name : CString();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    // Without a current entry the name is empty and the cut is 0, so the title is empty too.
    const char* ext = PathFindExtension(name);
    return name.Left(static_cast<int>(ext - name.GetString()));
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    const pelvar::FoundFile* f = Current();
    // The caller's time stays untouched when there is no current entry.
    if (!f || !pTimeStamp)
        return FALSE;
    *pTimeStamp = f->lastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const
{
    const pelvar::FoundFile* f = Current();
    if (!f || !pTimeStamp)
        return FALSE;
    *pTimeStamp = f->lastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const
{
    const pelvar::FoundFile* f = Current();
    if (!f || !pTimeStamp)
        return FALSE;
    *pTimeStamp = f->creationTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const
{
    FILETIME ft;
    // The address of a FILETIME selects the other overload, which does the checks.
    if (!GetLastWriteTime(&ft))
        return FALSE;
    refTime = CTime(ft);
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const
{
    FILETIME ft;
    if (!GetLastAccessTime(&ft))
        return FALSE;
    refTime = CTime(ft);
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const
{
    FILETIME ft;
    if (!GetCreationTime(&ft))
        return FALSE;
    refTime = CTime(ft);
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    const pelvar::FoundFile* f = Current();
    // One shared bit is enough; the mask need not match whole.
    return f && (f->attributes & dwMask) != 0;
}

BOOL CFileFind::IsDots() const
{
    const pelvar::FoundFile* f = Current();
    return f && (f->nativeName == "." || f->nativeName == "..");
}
