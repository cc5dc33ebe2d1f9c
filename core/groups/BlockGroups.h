#pragma once
// The block groups: one process-wide list of CGroup, one per concept, industry or region
// block code, with the block's name and the 24 statistics values that the related-groups
// replies deliver. They are loaded from "Dat\Group2.dat" after the goods file and saved and
// freed at exit. Used from the user-interface thread only; no lock.
//
// Block-groups file, little-endian: i16 version (3), i32 count, then per block its code (u32),
// its name (CBuffer string) and the 24 statistics values as raw XInt32 words.
#include "core/groups/Group.h"
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

class CBitStream;

#define BLOCK_GROUPS_FILE_VERSION 3

// The list, created on first use.
CArray<CGroup*, CGroup*>& GetBlockGroups();
// Deletes every block group (at exit, after they were saved).
void FreeBlockGroups();
CGroup* FindBlockGroup(DWORD dwCode);
// The group of that code, or a new one appended with the code and the code's category.
CGroup* FindOrCreateBlockGroup(DWORD dwCode);
// "地区板块" for codes 3xxx, "行业板块" for 2xxx, "概念板块" for any other.
CString GetBlockCategory(DWORD dwCode);

// The file (default "Dat\Group2.dat"). Loading takes each complete entry into the group of
// its code and stops at the first damaged one, keeping what was read; it returns the number of
// entries taken. Saving writes every block group and leaves the old file when it cannot.
int LoadBlockGroups(LPCSTR lpszPath = nullptr);
BOOL SaveBlockGroups(LPCSTR lpszPath = nullptr);

// One related-groups row: the block code and its 24 statistics values, as received.
struct CGroupValue
{
    DWORD m_dwCode = 0;
    XInt32 m_pxValue[GROUP_STAT_COUNT];

    DWORD GetSortKey() const { return m_dwCode; }
};

// Reads the block code of a row (table T36). 0, or the stream's error code.
int DecodeBlockCode(CBitStream& stream, DWORD& dwCode);

// Reads the rest of one related-groups row of block dwCode from the stream: the values of
// statistics 13 and 11, then of each index of pFields, coded absolutely or, when the row says
// so, relative to the row last received for that block (from arrRows), then an 8-bit sum of
// the values' bytes. On success (0) the row is stored in arrRows and copied to row; -2 when
// the stream ran out, -3 for a code no table knows or an index outside 0-23, -5 for a wrong
// sum. A failed row leaves arrRows as it was.
int DecodeBlockStatRow(CBitStream& stream, DWORD dwCode, const short* pFields, int nFields,
                       CSortArray<CGroupValue>& arrRows, CGroupValue& row);

// Puts a decoded row into its block group (created when missing): its statistics with their
// factors and, when given, its name. Returns the group.
CGroup* ApplyBlockStatRow(const CGroupValue& row, const CString* pName);
