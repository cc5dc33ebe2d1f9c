#pragma once
// Group files: "Group\<category>\<name>.BLK" under the program folder, the members' goods ids
// as little-endian u32 values one after the other, no header. A file whose length is not a
// multiple of 4 reads as empty.
//
// The system category "系统板块类" has no files: its groups are the system blocks, answered
// from the goods table. The system, region, concept and industry categories cannot be deleted.
//
// Category and name become parts of a path and block names arrive from the server: a
// category or name that is empty, "." or "..", or holds a separator, a colon or a wildcard
// names no group file. The operations that create, write or delete return false for it; the
// reading ones find no file. A file is only ever taken by its exact path.
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CGoods;

// True when the text may stand as a category or name in a group file's path.
BOOL IsGroupPathPart(const CString& strPart);
// The group file's path, or an empty text when category or name names no file.
CString GetGroupFilePathOf(const CString& strCategory, const CString& strName);

BOOL IsSystemCategory(const CString& strCategory);
BOOL IsProtectedCategory(const CString& strCategory);

BOOL GroupCategoryExists(const CString& strCategory);
BOOL CreateGroupCategory(const CString& strCategory);
// Deletes every file of the category's folder and the folder.
BOOL DeleteGroupCategory(const CString& strCategory);

BOOL GroupExists(const CString& strCategory, const CString& strName);
// Creates (or empties) the group file, with its folder when missing.
BOOL CreateGroupFile(const CString& strCategory, const CString& strName);
// Writes the ids as the group file's whole content (with the folder when missing).
BOOL SaveGroupGoods(const CString& strCategory, const CString& strName,
                    const CArray<CGoods*, CGoods*>& arrGoods);
BOOL SaveGroupIds(const CString& strCategory, const CString& strName,
                  const CArray<DWORD, DWORD>& arrIDs);
BOOL DeleteGroupFile(const CString& strCategory, const CString& strName);

// System: the goods exists and belongs to the block. Else: the file holds the id.
BOOL IsGoodsInGroup(const CString& strCategory, const CString& strName, DWORD dwGoodsID);
BOOL IsGoodsInGroup(const CString& strCategory, const CString& strName, const CGoods* pGoods);
// Rewrites the file without the id; false when the id was not in it.
BOOL RemoveGoodsFromGroupFile(const CString& strCategory, const CString& strName, DWORD dwGoodsID);
// True when the file is missing or 0 bytes long; false for the system category.
BOOL IsGroupFileEmpty(const CString& strCategory, const CString& strName);
// The members' ids: of a system block the goods of the goods table that belong to it (id
// order), else the first GROUP_MAX_GOODS ids of the file.
void GetGroupGoodsIds(const CString& strCategory, const CString& strName,
                      CArray<DWORD, DWORD>& arrIDs);

// Reads the ids of a group file path: at most nMax of them (all with nMax < 0). False, with no
// ids, when the file is missing or its length is not a multiple of 4.
BOOL ReadGroupFileIds(const CString& strPath, CArray<DWORD, DWORD>& arrIDs, int nMax);
