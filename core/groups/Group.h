#pragma once
// CGroup: a named list of goods that a quote list, a chart's goods switcher or a popup walks
// through. Three sources fill groups: the 42 system blocks (members are the goods whose
// category mask shares a bit with the block's mask), the group files of goods ids under
// "Group" (the user's groups, the watchlist "自选股", the downloaded block lists), and the
// concept, industry and region blocks whose statistics arrive with the related-groups replies
// (see BlockGroups.h).
//
// A group keeps its goods in the order of its sort field and direction, optionally limited to
// a number of entries; with direction 0 a user's group keeps the order in which goods were
// added. Groups are values: blocks, page contexts and requests copy them. Used from the
// user-interface thread only; no lock.
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/Object.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

class CGoods;

// Group categories. Blocks arrive from the server in the last three.
#define GROUP_CATEGORY_SYSTEM "系统板块类"
#define GROUP_CATEGORY_USER "自定义板块"
#define GROUP_CATEGORY_CONCEPT "概念板块"
#define GROUP_CATEGORY_INDUSTRY "行业板块"
#define GROUP_CATEGORY_REGION "地区板块"

// The watchlist and the recently viewed goods, both user's groups.
#define GROUP_NAME_WATCHLIST "自选股"
#define GROUP_NAME_RECENT "最近浏览"

// Sort field meaning "by the group's own computed values".
#define GROUP_SORT_BY_VALUE (-9999)

// Counts of a group's goods travel as 16-bit numbers: a goods list never holds more.
#define GROUP_MAX_GOODS 32767

// Statistics values of a block group.
#define GROUP_STAT_COUNT 24

// One computed value for one goods, kept sorted by goods id.
struct CCalcExpValue
{
    DWORD m_dwGoodsID = 0;
    int m_nValid = 0; // 0: no value
    double m_dValue = 0;
    DWORD m_dwExtra1 = 0; // carried for the owner
    DWORD m_dwExtra2 = 0;

    DWORD GetSortKey() const { return m_dwGoodsID; }
};

class CGroup
{
public:
    CGroup();
    virtual ~CGroup();
    // A copy has kind -1, limit 0 and no owned objects; an assignment keeps the target's kind,
    // limit and owned objects.
    CGroup(const CGroup& other);
    CGroup& operator=(const CGroup& other);

    // The stored ids from the group file (not for the system category), then the goods list
    // rebuilt. Returns the number of goods listed.
    int LoadGoods();
    // Empties the goods list and fills it again: a system group from the goods table by its
    // mask, the watchlist from its ids with the goods created when missing, any other group
    // from its ids with the goods that exist. Returns the number of goods listed.
    int BuildGoodsList();

    // The position the goods took, or -1 when it was not added (already listed, ordered out
    // by the limit, or the list is full).
    int AddGoods(CGoods* pGoods);
    // The position the goods had, or -1.
    int RemoveGoods(CGoods* pGoods);
    // Position of the goods in the goods list, or -1.
    int FindGoods(DWORD dwGoodsID) const;
    // The id after / before the given one, wrapping round; the given id itself for an empty
    // list; 0 when the id is not listed.
    DWORD GetNextGoods(DWORD dwGoodsID) const;
    DWORD GetPrevGoods(DWORD dwGoodsID) const;

    int GetGoodsCount() const { return static_cast<int>(m_arrGoods.GetSize()); }
    CGoods* GetGoodsAt(int nIndex) const { return m_arrGoods[nIndex]; }
    CString GetName() const { return m_strName; }
    // Writes the ids of the goods list to the group file; false when there is none to write
    // (the system category, a name that names no file) or it cannot be written.
    BOOL Save() const;
    // Empties the goods list and the stored ids.
    void RemoveAll();

    // The all-A-shares system group.
    void InitAllAShares();

    // Statistics value 0-23 of a block group; 0 for any other index.
    XInt32 GetStatValue(int nIndex) const;
    void SetStatValue(int nIndex, XInt32 value);
    // Takes the 24 values of a related-groups row, each multiplied by its index's factor.
    void SetBlockStats(const XInt32* pValues);

    // Order of two block groups by a statistics index (-1: by name) and a direction:
    // direction, -direction or 0.
    int Compare(const CGroup& other, int nStatIndex, int nDirection) const;

    // The computed values (sort field GROUP_SORT_BY_VALUE); replaces or inserts by goods id.
    void SetValue(const CCalcExpValue& value) { m_arrValue.SetOrAdd(value); }
    const CCalcExpValue* FindValue(DWORD dwGoodsID) const;

    // Objects that live as long as this group; deleted with it.
    void AddOwnedObject(CObject* pObject) { m_arrOwned.Add(pObject); }

    BOOL IsSystem() const;

    DWORD m_dwGroupID = 0; // block code of a block group (1001-3999), 0 otherwise
    short m_nKind = -1;    // 11: all A shares
    DWORD m_dwMask = 0;    // system-block mask of a system group
    XInt32 m_pxStat[GROUP_STAT_COUNT];
    CString m_strCategory;
    CString m_strName;
    CArray<DWORD, DWORD> m_arrGoodsID; // stored members of a file-backed group
    short m_nSortField = -1;           // field id; GROUP_SORT_BY_VALUE by the values
    signed char m_cDirection = 0;      // 0 no order, 1 ascending, -1 descending
    short m_nLimit = 0;                // most goods kept, 0 no limit
    CArray<CGoods*, CGoods*> m_arrGoods;
    CArray<CObject*, CObject*> m_arrOwned;
    CSortArray<CCalcExpValue> m_arrValue;

private:
    // Negative when the new goods goes before the listed one, positive after, 0 when the two
    // are the same in this group's order.
    int OrderTest(const CGoods* pNew, const CGoods* pListed) const;
    BOOL IsFull() const;
    void CopyShared(const CGroup& other);
    void DeleteOwned();
};

// Multiplier by which a related-groups statistics value is stored, and its display kind
// (0 for an index outside 0-23).
int GetGroupStatFactor(int nIndex);
int GetGroupStatFormatType(int nIndex);

// The system blocks: their count, the name and mask of one (index 0-41), and the mask of a
// name (0 for a name that is no system block; the first row with the name wins).
int GetSystemBlockCount();
LPCSTR GetSystemBlockName(int nIndex);
DWORD GetSystemBlockMaskAt(int nIndex);
DWORD GetSystemBlockMask(const CString& strName);
// The id of a system block by its name: its row in the table counted from 1 (1-42), 0 for a
// name that is no system block. The ids lie below the block codes of the server's block groups
// (1001 and up), so a request may name a system block by id.
DWORD GetGroupIdByName(const CString& strName);
BOOL IsSystemBlockName(const CString& strName);
