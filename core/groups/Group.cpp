/*
 * Builds the goods list of a group, keeps it in order and holds the group's block statistics.
 * LoadGoods fetches the ids of a group that is not a system one, BuildGoodsList turns a category
 * mask or those ids into goods, and AddGoods places each one by OrderTest. Sort field, direction,
 * limit and computed values must be set before building, because goods are ordered only as they
 * are inserted. Listed goods are borrowed pointers; only those in m_arrOwned are deleted here.
 */
#include "core/groups/Group.h"

#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"

#include <iterator>

namespace
{

// A named block and its category bits. The position in the table matters too, since
// GetGroupIdByName derives the id from it: new blocks belong at the end. Combined blocks carry the
// bits of their parts, so 0x12002002 is 0x2 together with 0x12002000.
struct SystemBlock
{
    const char* pszName;
    DWORD dwMask;
};

// A goods belongs to a block when the block's mask and its category mask share a bit.
const SystemBlock kSystemBlocks[] = {
    {"沪市指数", 0x1},
    {"沪A股", 0x2},
    {"沪B股", 0x4},
    {"沪基金", 0x8},
    {"沪债券", 0x10},
    {"沪转债", 0x20},
    {"沪回购", 0x40},
    {"沪ST板块", 0x80},
    {"沪N板块", 0x200},
    {"深市指数", 0x1000},
    {"深A股", 0x12002000},
    {"深B股", 0x4000},
    {"深基金", 0x8000},
    {"深债券", 0x10000},
    {"深转债", 0x20000},
    {"深ST板块", 0x40000},
    {"深N板块", 0x100000},
    {"指数板块", 0x1001},
    {"A股板块", 0x12002002},
    {"B股板块", 0x4004},
    {"基金板块", 0x8008},
    {"债券板块", 0x10010},
    {"转债板块", 0x20020},
    {"ST股板块", 0x40080},
    {"N股板块", 0x100200},
    {"全部股票", 0xFFFFFFFF},
    {"沪市股票", 0xFFF},
    {"深市股票", 0x121FF400},
    {"概念板块", 0x200000},
    {"行业板块", 0x400000},
    {"地区板块", 0x800000},
    {"板块指数", 0xE00000},
    {"深证中小板", 0x2000000},
    {"深证创业板", 0x10000000},
    {"权证板块", 0x4000000},
    {"香港H股", 0x8000000},
    {"股指期货", 0x40000000},
    {"沪深A", 0x2002},
    {"沪深B", 0x4004},
    {"中小板", 0x2000000},
    {"创业板", 0x10000000},
    {"综合板块", 0xE00000},
};

// How a statistic is scaled when a row is applied, and the format type handed out for it.
struct StatFormat
{
    int nFactor;
    int nFormatType;
};

// Ordered by statistic index, six to a line. Goods ids, at 18 to 21, need the factor 1, because
// scaling would turn them into other ids.
const StatFormat kStatFormats[GROUP_STAT_COUNT] = {
    {1000000, 22}, {1000000, 22}, {10000, 2}, {10000, 3}, {10000, 2},  {10000, 2},
    {1, 15},       {1, 21},       {1, 21},    {1, 21},    {1, 6},      {1, 6},
    {1, 16},       {1, 16},       {1, 5},     {1, 14},    {1, 12},     {1, 13},
    {1, 19},       {1, 19},       {1, 19},    {1, 19},    {10000, 33}, {10000, 33},
};

// Reduces a comparison to -1, 0 or 1, so that it can be multiplied by a direction.
int Sign(int c)
{
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

} // namespace

int GetSystemBlockCount()
{
    return static_cast<int>(std::size(kSystemBlocks));
}

// An index out of range gives an empty text, never null.
LPCSTR GetSystemBlockName(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSystemBlockCount())
        return "";
    return kSystemBlocks[nIndex].pszName;
}

DWORD GetSystemBlockMaskAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSystemBlockCount())
        return 0;
    return kSystemBlocks[nIndex].dwMask;
}

// 0 means an unknown name; no block in the table has that mask.
DWORD GetSystemBlockMask(const CString& strName)
{
    for (const SystemBlock& block : kSystemBlocks)
    {
        if (strName == block.pszName)
            return block.dwMask;
    }
    return 0;
}

DWORD GetGroupIdByName(const CString& strName)
{
    for (int i = 0; i < GetSystemBlockCount(); ++i)
    {
        // Ids start at 1 so that 0 can stand for an unknown name: the first block has id 1, the
        // second id 2.
        if (strName == kSystemBlocks[i].pszName)
            return static_cast<DWORD>(i + 1);
    }
    return 0;
}

BOOL IsSystemBlockName(const CString& strName)
{
    for (const SystemBlock& block : kSystemBlocks)
    {
        if (strName == block.pszName)
            return TRUE;
    }
    return FALSE;
}

int GetGroupStatFactor(int nIndex)
{
    // The neutral factor: multiplying by it changes nothing.
    if (nIndex < 0 || nIndex >= GROUP_STAT_COUNT)
        return 1;
    return kStatFormats[nIndex].nFactor;
}

int GetGroupStatFormatType(int nIndex)
{
    if (nIndex < 0 || nIndex >= GROUP_STAT_COUNT)
        return 0;
    return kStatFormats[nIndex].nFormatType;
}

CGroup::CGroup() = default;

CGroup::~CGroup()
{
    // The lists are emptied before the owned goods are deleted, so they never point at deleted
    // ones.
    m_arrGoodsID.RemoveAll();
    m_arrGoods.RemoveAll();
    DeleteOwned();
    m_arrValue.RemoveAll();
}

CGroup::CGroup(const CGroup& other)
{
    CopyShared(other);
}

CGroup& CGroup::operator=(const CGroup& other)
{
    if (this != &other)
        CopyShared(other);
    return *this;
}

// m_arrOwned is left out on purpose, as otherwise two groups would delete the same goods. A copy
// may still list goods that the source owns, so it must not use them after the source is gone.
// m_nLimit and m_nKind are not taken over either; the target keeps its own.
void CGroup::CopyShared(const CGroup& other)
{
    m_dwMask = other.m_dwMask;
    m_strCategory = other.m_strCategory;
    m_strName = other.m_strName;
    m_arrGoodsID.Copy(other.m_arrGoodsID);
    m_nSortField = other.m_nSortField;
    m_cDirection = other.m_cDirection;
    m_arrGoods.Copy(other.m_arrGoods);
    m_arrValue = other.m_arrValue;
    m_dwGroupID = other.m_dwGroupID;
    for (int i = 0; i < GROUP_STAT_COUNT; i++)
        m_pxStat[i] = other.m_pxStat[i];
}

void CGroup::DeleteOwned()
{
    for (INT_PTR i = 0; i < m_arrOwned.GetSize(); i++)
        delete m_arrOwned[i];
    m_arrOwned.RemoveAll();
}

BOOL CGroup::IsSystem() const
{
    return IsSystemCategory(m_strCategory);
}

BOOL CGroup::IsFull() const
{
    return m_arrGoods.GetSize() >= GROUP_MAX_GOODS;
}

int CGroup::LoadGoods()
{
    // A system group needs no stored ids when it has a mask: BuildGoodsList picks its goods by
    // category.
    if (!IsSystem())
        GetGroupGoodsIds(m_strCategory, m_strName, m_arrGoodsID);
    return BuildGoodsList();
}

// Starts from an empty list and returns the number of goods listed. A system group without a mask
// takes the second way, through m_arrGoodsID.
int CGroup::BuildGoodsList()
{
    m_arrGoods.RemoveAll();

    CGoodsTable* pTable = GetGoodsTable();
    // Counts of the list travel as 16-bit numbers: beyond that the rest is left out, once.
    auto full = [this]()
    {
        if (!IsFull())
            return false;
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_WARN, "CGroup::BuildGoodsList: group %s\\%s stops at %d goods\r\n",
            m_strCategory.GetString(), m_strName.GetString(), GROUP_MAX_GOODS);
        return true;
    };

    if (IsSystem() && m_dwMask != 0)
    {
        CArray<CGoods*, CGoods*> arrAll;
        pTable->GetAllGoods(arrAll);
        for (INT_PTR i = 0; i < arrAll.GetSize(); i++)
        {
            CGoods* pGoods = arrAll[i];
            // One common bit is enough; a goods with several category bits can be in several
            // blocks.
            if ((pGoods->m_dwCategory & m_dwMask) == 0)
                continue;
            // A sorted group with a limit stays at its limit and may still take earlier goods.
            if (!(m_nLimit > 0 && GetGoodsCount() >= m_nLimit) && full())
                break;
            AddGoods(pGoods);
        }
        return GetGoodsCount();
    }

    // Only the user's watch list asks the table to create goods it does not know; in other groups
    // such ids are passed over.
    const BOOL bCreate = m_strCategory == GROUP_CATEGORY_USER && m_strName == GROUP_NAME_WATCHLIST;
    for (INT_PTR i = 0; i < m_arrGoodsID.GetSize(); i++)
    {
        CGoods* pGoods = pTable->GetGoods(m_arrGoodsID[i], bCreate);
        if (pGoods == nullptr)
            continue;
        if (!(m_nLimit > 0 && GetGoodsCount() >= m_nLimit) && full())
            break;
        AddGoods(pGoods);
    }
    return GetGoodsCount();
}

// The pointer leads into m_arrValue and holds only until that array changes.
const CCalcExpValue* CGroup::FindValue(DWORD dwGoodsID) const
{
    const int i = m_arrValue.Find(dwGoodsID);
    return i < 0 ? nullptr : &m_arrValue[i];
}

// Tells where pNew belongs: below 0 before pListed, above 0 after it, 0 for the same place, which
// AddGoods takes as already listed.
int CGroup::OrderTest(const CGoods* pNew, const CGoods* pListed) const
{
    // A hole left in a copied list orders after every goods.
    if (pListed == nullptr)
        return -1;
    if (m_cDirection == 0)
        return pNew->Compare(*pListed, -1, 1);

    if (m_nSortField == GROUP_SORT_BY_VALUE)
    {
        const CCalcExpValue* pA = FindValue(pNew->GetID());
        // The new goods is tested first, so when neither has a valid value it goes behind the
        // listed one.
        if (pA == nullptr || pA->m_nValid == 0)
            return 1;
        const CCalcExpValue* pB = FindValue(pListed->GetID());
        if (pB == nullptr || pB->m_nValid == 0)
            return -1;
        // With direction 1, a value of 5 against a listed 3 gives 1 and goes after it, so the
        // order ascends; direction -1 turns it round. Equal values are settled by the fixed
        // comparison, whatever the direction.
        if (pA->m_dValue > pB->m_dValue)
            return m_cDirection;
        if (pA->m_dValue < pB->m_dValue)
            return -m_cDirection;
        return pNew->Compare(*pListed, -1, 1);
    }

    return pNew->Compare(*pListed, m_nSortField, m_cDirection);
}

// Returns the index where the goods was inserted, or -1 if it was refused. In an unsorted group
// that is not a system one, a goods already listed gives n - 1, the last index, and not its own.
int CGroup::AddGoods(CGoods* pGoods)
{
    if (pGoods == nullptr)
        return -1;
    const int n = GetGoodsCount();

    // Such a group keeps the order in which goods were added, so duplicates have to be sought one
    // by one; m_nLimit plays no part here.
    if (!IsSystem() && m_cDirection == 0)
    {
        for (int i = 0; i < n; i++)
        {
            if (m_arrGoods[i] == pGoods)
                return n - 1;
        }
        if (IsFull())
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CGroup::AddGoods: group %s\\%s is full (%d goods)\r\n",
                                         m_strCategory.GetString(), m_strName.GetString(), n);
            return -1;
        }
        m_arrGoods.Add(pGoods);
        return n;
    }

    if (n == 0)
    {
        m_arrGoods.Add(pGoods);
        return 0;
    }
    // At the limit a goods must order before the last one to get in, and then pushes that one out.
    // The list does not grow in the end, which is why the size check below is skipped.
    const BOOL bAtLimit = m_nLimit > 0 && n >= m_nLimit;
    if (bAtLimit && OrderTest(pGoods, m_arrGoods[n - 1]) >= 0)
        return -1;
    if (!bAtLimit && IsFull())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CGroup::AddGoods: group %s\\%s is full (%d goods)\r\n",
                                     m_strCategory.GetString(), m_strName.GetString(), n);
        return -1;
    }
    // Goods without a computed value all go to the end, where the bisection does not meet
    // them again: look for the goods itself there so that it is not listed twice.
    if (m_cDirection != 0 && m_nSortField == GROUP_SORT_BY_VALUE)
    {
        const CCalcExpValue* pValue = FindValue(pGoods->GetID());
        if (pValue == nullptr || pValue->m_nValid == 0)
        {
            for (int i = n - 1; i >= 0; i--)
            {
                if (m_arrGoods[i] == pGoods)
                    return -1;
            }
        }
    }

    int nPos;
    // Both ends are tested before the bisection, which relies on the goods lying strictly between
    // them. With a single entry one of these tests already decides.
    int c = OrderTest(pGoods, m_arrGoods[0]);
    if (c == 0)
        return -1;
    if (c < 0)
        nPos = 0;
    else
    {
        c = OrderTest(pGoods, m_arrGoods[n - 1]);
        if (c == 0)
            return -1;
        if (c > 0)
            nPos = n;
        else
        {
            // Between the two ends: entry low orders before the goods, entry high after it.
            int low = 0;
            int high = n - 1;
            // With five entries and a place between 2 and 3: mid 2 sets low to 2, mid 3 sets high
            // to 3, and the loop ends with nPos 3. Since the two are more than 1 apart, mid always
            // lies strictly between them and the loop must finish.
            while (high - low > 1)
            {
                const int mid = (low + high) / 2;
                c = OrderTest(pGoods, m_arrGoods[mid]);
                if (c == 0)
                    return -1;
                if (c > 0)
                    low = mid;
                else
                    high = mid;
            }
            nPos = high;
        }
    }

    m_arrGoods.InsertAt(nPos, pGoods);
    // With a limit of 3, an insertion at 1 makes four entries and the one at index 3, the former
    // last, is dropped.
    if (bAtLimit && m_arrGoods.GetSize() > m_nLimit)
        m_arrGoods.RemoveAt(m_nLimit);
    return nPos;
}

// Takes the goods off the list without deleting it. Its id stays in m_arrGoodsID, so building
// again from the ids brings it back.
int CGroup::RemoveGoods(CGoods* pGoods)
{
    for (int i = 0; i < GetGoodsCount(); i++)
    {
        if (m_arrGoods[i] == pGoods)
        {
            m_arrGoods.RemoveAt(i);
            return i;
        }
    }
    return -1;
}

int CGroup::FindGoods(DWORD dwGoodsID) const
{
    for (int i = 0; i < GetGoodsCount(); i++)
    {
        // Copied lists can have empty entries, which are skipped here.
        if (m_arrGoods[i] != nullptr && m_arrGoods[i]->GetID() == dwGoodsID)
            return i;
    }
    return -1;
}

// Goes round at the end: with three goods, index 2 leads to 3 % 3 = 0. An empty list returns the
// given id, and an id that is not listed returns 0.
DWORD CGroup::GetNextGoods(DWORD dwGoodsID) const
{
    const int n = GetGoodsCount();
    if (n == 0)
        return dwGoodsID;
    const int i = FindGoods(dwGoodsID);
    if (i < 0)
        return 0;
    const CGoods* pNext = m_arrGoods[(i + 1) % n];
    return pNext ? pNext->GetID() : 0;
}

DWORD CGroup::GetPrevGoods(DWORD dwGoodsID) const
{
    const int n = GetGoodsCount();
    if (n == 0)
        return dwGoodsID;
    const int i = FindGoods(dwGoodsID);
    if (i < 0)
        return 0;
    // Adding n keeps the dividend from going negative: with three goods, index 0 leads to 2 % 3 =
    // 2, the last one.
    const CGoods* pPrev = m_arrGoods[(i + n - 1) % n];
    return pPrev ? pPrev->GetID() : 0;
}

// Writes the built list, not m_arrGoodsID, so the group has to be loaded before it is saved.
BOOL CGroup::Save() const
{
    return SaveGroupGoods(m_strCategory, m_strName, m_arrGoods);
}

// Goods in m_arrOwned are not deleted by this.
void CGroup::RemoveAll()
{
    m_arrGoods.RemoveAll();
    m_arrGoodsID.RemoveAll();
}

// Sets the mask directly because this name is not in the block table, where a lookup would give 0.
// The list itself is not built yet.
void CGroup::InitAllAShares()
{
    m_strCategory = GROUP_CATEGORY_SYSTEM;
    m_strName = "全部Ａ股";
    m_dwMask = 0x12002002;
    m_nKind = 11;
}

XInt32 CGroup::GetStatValue(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GROUP_STAT_COUNT)
        return XInt32();
    return m_pxStat[nIndex];
}

// Stores the value as given, without the factor that SetBlockStats applies; an index out of range
// is ignored.
void CGroup::SetStatValue(int nIndex, XInt32 value)
{
    if (nIndex >= 0 && nIndex < GROUP_STAT_COUNT)
        m_pxStat[nIndex] = value;
}

// Expects GROUP_STAT_COUNT unscaled values as they come from a row: 5 at index 2 is stored as 5 *
// 10000 = 50000. Passing values that were already stored in a group would scale them twice. Those
// with factor 1 are copied as they are, which keeps goods ids intact.
void CGroup::SetBlockStats(const XInt32* pValues)
{
    for (int i = 0; i < GROUP_STAT_COUNT; i++)
    {
        const int nFactor = GetGroupStatFactor(i);
        // A zero mantissa is a zero value whatever the exponent: nothing to scale.
        if (nFactor != 1 && (pValues[i].GetRawData() & 0x1FFFFFFF) != 0)
            m_pxStat[i] = pValues[i].GetValue() * nFactor;
        else
            m_pxStat[i] = pValues[i];
    }
}

// Index -1 orders by name and ignores the direction; for other indexes direction 0 makes all
// groups equal. An index outside the statistics orders by name in the given direction.
int CGroup::Compare(const CGroup& other, int nStatIndex, int nDirection) const
{
    if (nStatIndex == -1)
        return Sign(m_strName.Compare(other.m_strName));
    if (nDirection == 0)
        return 0;
    if (nStatIndex >= 0 && nStatIndex < GROUP_STAT_COUNT)
    {
        // The full values are compared, since raw words with different exponents say nothing about
        // the order. With direction -1, 7 against 5 gives -1, so the larger comes first.
        const INT64 a = m_pxStat[nStatIndex].GetValue();
        const INT64 b = other.m_pxStat[nStatIndex].GetValue();
        if (a > b)
            return nDirection;
        if (a < b)
            return -nDirection;
        // Groups with equal values stay in rising name order in both directions.
        return Sign(m_strName.Compare(other.m_strName));
    }
    return Sign(m_strName.Compare(other.m_strName)) * nDirection;
}
