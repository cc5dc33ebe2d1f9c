/*
 * Keeps lists of goods ids in one file per group and answers questions about them. A category and
 * a name are first checked as path parts and joined into a path; an empty path means no file.
 * Saves go through WriteIds, which replaces the whole content, and reads of ids go through
 * ReadGroupFileIds. The system category turns off before a path is built and is answered from
 * block masks and the goods table. Membership questions on files use a mutex-guarded cache of
 * sorted ids, valid while the file's identity from stat stays the same.
 */
#include "core/groups/GroupFile.h"

#include "core/base/AppPath.h"
#include "core/base/DamagedFile.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace
{

CString GetGroupRootPath()
{
    return GetAppPath() + "Group\\";
}

CString GetCategoryFolder(const CString& strCategory)
{
    return GetGroupRootPath() + strCategory + "\\";
}

// With n = 0 the loop does not run, so pIDs may be null and the file gets no ids. The cast to
// INT32 keeps the 32 bits, so ids above 0x7FFFFFFF come back unchanged through ReadDWord.
BOOL WriteIds(const CString& strCategory, const CString& strName, const DWORD* pIDs, INT_PTR n)
{
    if (IsSystemCategory(strCategory))
        return FALSE;
    const CString strPath = GetGroupFilePathOf(strCategory, strName);
    if (strPath.IsEmpty())
        return FALSE;
    // Made only after the path check, so a refused category or name leaves no folder behind.
    MakeSureDirectoryPathExists(GetCategoryFolder(strCategory));

    CBuffer buf;
    for (INT_PTR i = 0; i < n; i++)
        buf.WriteInt(static_cast<INT32>(pIDs[i]));
    if (!buf.FileWrite(strPath, TRUE))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "group file not written: %s\r\n",
                                     strPath.GetString());
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL IsGroupPathPart(const CString& strPart)
{
    // The length counts bytes, and the loop below runs to it rather than to the first zero byte.
    const int n = strPart.GetLength();
    if (n == 0 || strPart == "." || strPart == "..")
        return FALSE;
    const BYTE* p = reinterpret_cast<const BYTE*>(strPart.GetString());
    for (int i = 0; i < n; i++)
    {
        // The second byte of a double-byte character may be 0x5C and is no separator.
        if (IsDBCSLeadByte(p[i]) && i + 1 < n)
        {
            // Steps over the second byte; the loop's own i++ then reaches the next character. A
            // lead byte that ends the text has no second byte and is tested like a single one.
            i++;
            continue;
        }
        switch (p[i])
        {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        // A zero byte inside the text would end the path early wherever it is used as a C string,
        // and so name another file.
        case '\0':
            return FALSE;
        default:
            break;
        }
    }
    return TRUE;
}

CString GetGroupFilePathOf(const CString& strCategory, const CString& strName)
{
    if (!IsGroupPathPart(strCategory) || !IsGroupPathPart(strName))
        return CString();
    return GetBlockFilePath(strCategory, strName);
}

BOOL IsSystemCategory(const CString& strCategory)
{
    return strCategory == GROUP_CATEGORY_SYSTEM;
}

BOOL IsProtectedCategory(const CString& strCategory)
{
    return strCategory == GROUP_CATEGORY_SYSTEM || strCategory == GROUP_CATEGORY_REGION ||
           strCategory == GROUP_CATEGORY_CONCEPT || strCategory == GROUP_CATEGORY_INDUSTRY;
}

BOOL GroupCategoryExists(const CString& strCategory)
{
    if (IsSystemCategory(strCategory))
        return TRUE;
    if (!IsGroupPathPart(strCategory))
        return FALSE;
    return PathIsDirectory(GetGroupRootPath() + strCategory);
}

BOOL CreateGroupCategory(const CString& strCategory)
{
    if (IsSystemCategory(strCategory) || !IsGroupPathPart(strCategory))
        return FALSE;
    // The call's own result is not used: success is the folder being there afterwards, so a
    // category that already exists gives TRUE as well.
    MakeSureDirectoryPathExists(GetCategoryFolder(strCategory));
    return PathIsDirectory(GetGroupRootPath() + strCategory);
}

BOOL DeleteGroupCategory(const CString& strCategory)
{
    if (IsProtectedCategory(strCategory) || !IsGroupPathPart(strCategory))
        return FALSE;
    const CString strFolder = GetCategoryFolder(strCategory);
    if (!PathIsDirectory(strFolder))
        return FALSE;
    std::vector<pelvar::FoundFile> found;
    CString strRoot;
    if (pelvar::FindFiles(strFolder + "*.*", found, strRoot))
    {
        for (const pelvar::FoundFile& file : found)
        {
            // Subfolders are left alone. RemoveDirectory takes only an empty folder, so one that
            // still holds a subfolder or an undeletable file stays, and the result is FALSE
            // although other files are gone.
            if (file.attributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            DeleteFile(strRoot + file.name);
        }
    }
    return RemoveDirectory(GetGroupRootPath() + strCategory);
}

BOOL GroupExists(const CString& strCategory, const CString& strName)
{
    if (IsSystemCategory(strCategory))
        return IsSystemBlockName(strName);
    const CString strPath = GetGroupFilePathOf(strCategory, strName);
    // A folder that happens to bear the group file's name does not count as a group.
    return !strPath.IsEmpty() && PathFileExists(strPath) && !PathIsDirectory(strPath);
}

BOOL CreateGroupFile(const CString& strCategory, const CString& strName)
{
    return WriteIds(strCategory, strName, nullptr, 0);
}

BOOL SaveGroupGoods(const CString& strCategory, const CString& strName,
                    const CArray<CGoods*, CGoods*>& arrGoods)
{
    std::vector<DWORD> ids;
    ids.reserve(static_cast<size_t>(arrGoods.GetSize()));
    for (INT_PTR i = 0; i < arrGoods.GetSize(); i++)
    {
        // Null entries are left out, so the file may hold fewer ids than the list has places; the
        // order of the others is kept.
        if (arrGoods[i] != nullptr)
            ids.push_back(arrGoods[i]->GetID());
    }
    return WriteIds(strCategory, strName, ids.data(), static_cast<INT_PTR>(ids.size()));
}

BOOL SaveGroupIds(const CString& strCategory, const CString& strName,
                  const CArray<DWORD, DWORD>& arrIDs)
{
    return WriteIds(strCategory, strName, arrIDs.GetData(), arrIDs.GetSize());
}

BOOL DeleteGroupFile(const CString& strCategory, const CString& strName)
{
    // Region, concept and industry files are refused here although WriteIds accepts them: they can
    // be replaced but not deleted through this function.
    if (IsProtectedCategory(strCategory))
        return FALSE;
    const CString strPath = GetGroupFilePathOf(strCategory, strName);
    if (strPath.IsEmpty())
        return FALSE;
    return DeleteFile(strPath);
}

BOOL ReadGroupFileIds(const CString& strPath, CArray<DWORD, DWORD>& arrIDs, int nMax)
{
    // Cleared before the first test, so that after a failure the caller never sees ids from an
    // earlier call.
    arrIDs.RemoveAll();
    if (strPath.IsEmpty() || PathIsDirectory(strPath))
        return FALSE;
    CBuffer buf;
    if (!buf.FileRead(strPath))
        return FALSE;
    const UINT nLen = buf.GetBufferLen();
    // 12 bytes give 12 / 4 = 3 ids; 10 bytes leave a remainder of 2 and the whole file is refused,
    // not just its tail.
    if (nLen % 4 != 0)
    {
        // Read as empty, the group would lose its members at its next save: the bytes are
        // kept beside it first.
        KeepDamagedFile(strPath, "length not a multiple of 4, read as empty", false);
        return FALSE;
    }
    INT_PTR n = nLen / 4;
    // A negative nMax switches the limit off. Callers that write the list back need that, since a
    // cut list would drop the remaining ids from the file.
    if (nMax >= 0 && n > nMax)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "group file holds %ld ids, the first %d taken: %s\r\n",
                                     static_cast<long>(n), nMax, strPath.GetString());
        n = nMax;
    }
    arrIDs.SetSize(n);
    for (INT_PTR i = 0; i < n; i++)
        arrIDs[i] = buf.ReadDWord();
    return TRUE;
}

namespace
{

// What tells a group file's content without reading it: saves replace the file (a new inode),
// another program's edit changes its size or its times.
struct GroupFileIdentity
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;
    // The change time is set by the system at each change of the file, so it also shows an edit
    // after which a program put the modification time back.
    long long ctimeSec = 0;
    long ctimeNsec = 0;
    // The defaulted comparison takes in every field, so a field added here becomes part of the
    // test by itself.
    bool operator==(const GroupFileIdentity&) const = default;
};

// The ids of the group files asked about, sorted, kept while the file stays the same: a quote
// list asks for each row it draws whether the goods is in the watchlist. A file changed within
// the file system's current clock tick is read each time (a second edit in the same tick would
// carry the same times), as is one read as damaged.
std::mutex g_groupIdsLock;
// Keyed by native path. Each entry pairs the identity seen before the read with the ids, sorted
// because lookups use a binary search.
std::map<std::string, std::pair<GroupFileIdentity, std::vector<DWORD>>> g_groupIds;

bool GroupFileHolds(const CString& strPath, DWORD dwGoodsID)
{
    const std::string native = strPath.IsEmpty() ? std::string() : pelvar::NativePath(strPath);
    // The clock is read before stat. An edit made after the stat then carries a time not earlier
    // than this tick, so it cannot look like a file whose last change lies before the tick.
    struct timespec tick = {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
    struct stat st;
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    GroupFileIdentity id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    {
        // The lock covers only the lookup and is free during the file read, so a slow disk does
        // not hold up other callers. Two threads may read the same file at once; each stores its
        // own result.
        std::lock_guard<std::mutex> lock(g_groupIdsLock);
        if (auto it = g_groupIds.find(native); it != g_groupIds.end() && it->second.first == id)
            return std::binary_search(it->second.second.begin(), it->second.second.end(),
                                      dwGoodsID);
    }
    CArray<DWORD, DWORD> arrIDs;
    const BOOL bRead = ReadGroupFileIds(strPath, arrIDs, -1);
    std::vector<DWORD> ids(arrIDs.GetData(), arrIDs.GetData() + arrIDs.GetSize());
    std::sort(ids.begin(), ids.end());
    const bool bFound = std::binary_search(ids.begin(), ids.end(), dwGoodsID);
    const struct timespec& changed = st.st_ctim;
    // Strictly before the tick is enough when the time has a nanosecond part. A zero part may come
    // from a file system that keeps coarser times, so more than two whole seconds are asked for: a
    // change at 100 s is settled at 103 s, not at 102 s.
    const bool bSettled =
        changed.tv_nsec != 0 ? changed.tv_sec < tick.tv_sec ||
                                   (changed.tv_sec == tick.tv_sec && changed.tv_nsec < tick.tv_nsec)
                             : changed.tv_sec + 2 < tick.tv_sec;
    std::lock_guard<std::mutex> lock(g_groupIdsLock);
    if (bRead && bSettled)
    {
        // The cache is emptied whole when it reaches 64 files; the files still asked about are
        // read again once each.
        if (g_groupIds.size() >= 64)
            g_groupIds.clear();
        // Moves the ids away, which is why bFound is worked out before this point.
        g_groupIds[native] = {id, std::move(ids)};
    }
    else
        g_groupIds.erase(native);
    return bFound;
}

} // namespace

BOOL IsGoodsInGroup(const CString& strCategory, const CString& strName, DWORD dwGoodsID)
{
    // The pointer overload takes over here; a null goods counts as no member.
    if (IsSystemCategory(strCategory))
        return IsGoodsInGroup(strCategory, strName, GetGoodsTable()->GetGoods(dwGoodsID, FALSE));
    return GroupFileHolds(GetGroupFilePathOf(strCategory, strName), dwGoodsID) ? TRUE : FALSE;
}

BOOL IsGoodsInGroup(const CString& strCategory, const CString& strName, const CGoods* pGoods)
{
    if (IsSystemCategory(strCategory))
    {
        if (pGoods == nullptr)
            return FALSE;
        // One shared bit is enough: mask 0x4 and category 0x6 share 0x4. A name that is no system
        // block has mask 0 and so holds no goods.
        return (GetSystemBlockMask(strName) & pGoods->m_dwCategory) != 0;
    }
    if (pGoods == nullptr)
        return FALSE;
    return IsGoodsInGroup(strCategory, strName, pGoods->GetID());
}

BOOL RemoveGoodsFromGroupFile(const CString& strCategory, const CString& strName, DWORD dwGoodsID)
{
    if (IsSystemCategory(strCategory))
        return FALSE;
    // Every id of the file, so that rewriting it keeps all the others.
    CArray<DWORD, DWORD> arrIDs;
    if (!ReadGroupFileIds(GetGroupFilePathOf(strCategory, strName), arrIDs, -1))
        return FALSE;
    CArray<DWORD, DWORD> arrRest;
    BOOL bFound = FALSE;
    for (INT_PTR i = 0; i < arrIDs.GetSize(); i++)
    {
        // The loop runs on after a hit, so every copy of a repeated id is removed.
        if (arrIDs[i] == dwGoodsID)
            bFound = TRUE;
        else
            arrRest.Add(arrIDs[i]);
    }
    // Without a hit the file is not rewritten. Removing the only id does write: the group then
    // stays as a file without ids.
    if (!bFound)
        return FALSE;
    return SaveGroupIds(strCategory, strName, arrRest);
}

BOOL IsGroupFileEmpty(const CString& strCategory, const CString& strName)
{
    if (IsSystemCategory(strCategory))
        return FALSE;
    const CString strPath = GetGroupFilePathOf(strCategory, strName);
    if (strPath.IsEmpty())
        return TRUE;
    const DWORD dwAttr = GetFileAttributes(strPath);
    if (dwAttr == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    CFileStatus status;
    if (!CFile::GetStatus(strPath, status))
        return TRUE;
    // Judged by size alone: a 3-byte file is not empty here, although ReadGroupFileIds takes no
    // ids from it.
    return status.m_size == 0;
}

void GetGroupGoodsIds(const CString& strCategory, const CString& strName,
                      CArray<DWORD, DWORD>& arrIDs)
{
    arrIDs.RemoveAll();
    if (IsSystemCategory(strCategory))
    {
        const DWORD dwMask = GetSystemBlockMask(strName);
        if (dwMask == 0)
            return;
        CArray<CGoods*, CGoods*> arrAll;
        GetGoodsTable()->GetAllGoods(arrAll);
        for (INT_PTR i = 0; i < arrAll.GetSize(); i++)
        {
            if (arrAll[i]->m_dwCategory & dwMask)
                arrIDs.Add(arrAll[i]->GetID());
        }
        return;
    }
    // The result can be ignored because a failed read leaves arrIDs empty.
    ReadGroupFileIds(GetGroupFilePathOf(strCategory, strName), arrIDs, GROUP_MAX_GOODS);
}
