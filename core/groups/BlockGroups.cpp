/*
 * Keeps the process-wide list of block groups and fills it from two sources, the groups file and
 * the rows decoded from a reply. A row goes through DecodeBlockCode, then DecodeBlockStatRow, then
 * ApplyBlockStatRow, and its bits must be read in that order. Both sources reach the list through
 * FindOrCreateBlockGroup, which keeps one group per code. The file holds statistics with their
 * factors already applied, while decoded rows hold them without, so only the row path scales.
 */
#include "core/groups/BlockGroups.h"

#include "core/groups/BlockStatCodes.h"

#include "core/base/AppPath.h"
#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "core/base/Debugger.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqc/Buffer.h"

#include <iterator>
#include <memory>

using namespace blockstat;

namespace
{

// One value read absolutely.
XInt32 DecodeAbsolute(CBitStream& stream, int nIndex)
{
    XInt32 value;
    if (IsGoodsIDStat(nIndex))
    {
        INT32 n = 0;
        int nBits = 0;
        DecodeValue(stream, GetStatCode(nIndex).abs, n, nBits);
        // A goods id is kept as the plain word; DecodeXInt is for the numeric statistics.
        value.SetRawData(static_cast<DWORD>(n));
    }
    else
    {
        DecodeXInt(value, stream, GetStatCode(nIndex).abs);
    }
    return value;
}

// The list owns its groups: freeing it (also when the process ends) frees them.
struct BlockGroupsDeleter
{
    void operator()(CArray<CGroup*, CGroup*>* pGroups) const
    {
        // The array holds plain pointers, so the groups must be deleted before the array that
        // names them.
        for (INT_PTR i = 0; i < pGroups->GetSize(); i++)
            delete pGroups->GetAt(i);
        delete pGroups;
    }
};

std::unique_ptr<CArray<CGroup*, CGroup*>, BlockGroupsDeleter>& BlockGroupsSlot()
{
    static std::unique_ptr<CArray<CGroup*, CGroup*>, BlockGroupsDeleter> s_pGroups;
    return s_pGroups;
}

} // namespace

CArray<CGroup*, CGroup*>& GetBlockGroups()
{
    auto& slot = BlockGroupsSlot();
    // Also true again after FreeBlockGroups: the next call then starts a new, empty list.
    if (!slot)
        slot.reset(new CArray<CGroup*, CGroup*>);
    return *slot;
}

void FreeBlockGroups()
{
    // References to the list and pointers to its groups obtained earlier are invalid after this.
    BlockGroupsSlot().reset();
}

CGroup* FindBlockGroup(DWORD dwCode)
{
    CArray<CGroup*, CGroup*>& groups = GetBlockGroups();
    for (INT_PTR i = 0; i < groups.GetSize(); i++)
    {
        if (groups[i]->m_dwGroupID == dwCode)
            return groups[i];
    }
    return nullptr;
}

CString GetBlockCategory(DWORD dwCode)
{
    // The thousands choose the category, cut to a byte: 3012 / 1000 = 3 is a region, 2040 / 1000 =
    // 2 an industry.
    switch (static_cast<BYTE>(dwCode / 1000))
    {
    case 3:
        return GROUP_CATEGORY_REGION;
    case 2:
        return GROUP_CATEGORY_INDUSTRY;
    default:
        return GROUP_CATEGORY_CONCEPT;
    }
}

CGroup* FindOrCreateBlockGroup(DWORD dwCode)
{
    if (CGroup* pGroup = FindBlockGroup(dwCode))
        return pGroup;
    CGroup* pGroup = new CGroup;
    pGroup->m_dwGroupID = dwCode;
    pGroup->m_strCategory = GetBlockCategory(dwCode);
    GetBlockGroups().Add(pGroup);
    return pGroup;
}

// Groups already in the list are updated in place and not cleared first. If a code occurs twice in
// the file, the later entry wins, yet both count in the result. A file that is absent or empty
// gives 0.
int LoadBlockGroups(LPCSTR lpszPath)
{
    const CString strPath = lpszPath ? CString(lpszPath) : GetGroupFilePath();
    CBuffer buf;
    if (!buf.FileRead(strPath) || buf.GetBufferLen() == 0)
        return 0;
    int nTaken = 0;
    try
    {
        buf.ReadShort(); // version: every version so far has this form
        const int nCount = buf.ReadInt();
        for (int i = 0; i < nCount; i++)
        {
            // An entry is taken only when it was read whole.
            const DWORD dwCode = buf.ReadDWord();
            const CString strName = buf.ReadString();
            XInt32 stats[GROUP_STAT_COUNT];
            for (XInt32& x : stats)
                x.SetRawData(buf.ReadDWord());
            CGroup* pGroup = FindOrCreateBlockGroup(dwCode);
            pGroup->m_strName = strName;
            // Copied without SetBlockStats, because SaveBlockGroups wrote the values with their
            // factors in them; scaling here would apply the factors again on every load.
            for (int k = 0; k < GROUP_STAT_COUNT; k++)
                pGroup->m_pxStat[k] = stats[k];
            nTaken++;
        }
    }
    catch (int nError)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "LoadBlockGroups: error %d after %d blocks: %s\r\n", nError,
                                     nTaken, strPath.GetString());
    }
    return nTaken;
}

// The whole content is built in memory first, so an error thrown while building returns FALSE
// before the disk is touched.
BOOL SaveBlockGroups(LPCSTR lpszPath)
{
    const CString strPath = lpszPath ? CString(lpszPath) : GetGroupFilePath();
    CArray<CGroup*, CGroup*>& groups = GetBlockGroups();
    CBuffer buf;
    try
    {
        buf.WriteShort(BLOCK_GROUPS_FILE_VERSION);
        buf.WriteInt(static_cast<INT32>(groups.GetSize()));
        for (INT_PTR i = 0; i < groups.GetSize(); i++)
        {
            const CGroup* pGroup = groups[i];
            // Code, name, values: LoadBlockGroups reads them back in this order, so a change here
            // needs the same change there.
            buf.WriteInt(static_cast<INT32>(pGroup->m_dwGroupID));
            buf.WriteString(pGroup->m_strName);
            for (const XInt32& x : pGroup->m_pxStat)
                buf.WriteXInt(x);
        }
    }
    catch (int)
    {
        return FALSE;
    }
    MakeSureDirectoryPathExists(strPath);
    return buf.FileWrite(strPath);
}

int DecodeBlockCode(CBitStream& stream, DWORD& dwCode)
{
    dwCode = 0;
    try
    {
        // The value is assigned only after a complete decode, so dwCode stays 0 when the stream
        // throws.
        dwCode = static_cast<DWORD>(DecodeValue(stream, bitcode::T36));
    }
    catch (int nError)
    {
        return nError;
    }
    return 0;
}

// row is reset at once and filled during decoding, so after a non-zero result it may hold part of
// a row and must not be applied. arrRows supplies the base for relative values and is changed only
// at the very end.
int DecodeBlockStatRow(CBitStream& stream, DWORD dwCode, const short* pFields, int nFields,
                       CSortArray<CGroupValue>& arrRows, CGroupValue& row)
{
    row = CGroupValue();
    row.m_dwCode = dwCode;
    for (int i = 0; i < nFields; i++)
    {
        // Checked before any bit is read, since the indexes go unchecked into the code tables and
        // the value arrays below.
        if (pFields[i] < 0 || pFields[i] >= GROUP_STAT_COUNT)
            return CBitStream::ErrNoCode;
    }

    // The values start from the row last received for this block.
    CGroupValue last;
    const int nLast = arrRows.Find(dwCode);
    if (nLast >= 0)
        last = arrRows[nLast];
    // Statistics the row does not carry keep their last received values; for a block seen for the
    // first time they keep their defaults.
    for (int k = 0; k < GROUP_STAT_COUNT; k++)
        row.m_pxValue[k] = last.m_pxValue[k];

    try
    {
        const bool bRelative = ReadBits(1, stream, TRUE) != 0;
        BYTE sum = 0;
        ForEachRowField(pFields, nFields,
                        [&](int c)
                        {
                            const XInt32& prev = last.m_pxValue[c];
                            XInt32 value;
                            // In a relative row, a statistic with a delta table is read at once by
                            // that table. One without has a flag bit in front: 0 repeats the
                            // previous value, 1 is followed by an absolute one. An absolute row
                            // has no flag bits, so the order of these tests decides how many bits
                            // are consumed.
                            if (bRelative && HasDelta(c))
                            {
                                if (IsGoodsIDStat(c))
                                {
                                    INT32 n = 0;
                                    int nBits = 0;
                                    const BitCode* pEntry =
                                        DecodeValue(stream, GetStatCode(c).delta, n, nBits);
                                    // An escape brings the new id itself. The other code yields n
                                    // = 0, which added to the previous id leaves it as it was.
                                    const DWORD dw = IsEscape(pEntry)
                                                         ? static_cast<DWORD>(n)
                                                         : static_cast<DWORD>(
                                                               n + SignExtend29(prev.GetRawData()));
                                    value.SetRawData(dw);
                                }
                                else
                                {
                                    DecodeXInt(value, stream, GetStatCode(c).delta, &prev);
                                }
                            }
                            else if (bRelative && ReadBits(1, stream, TRUE) == 0)
                            {
                                value = prev;
                            }
                            else
                            {
                                value = DecodeAbsolute(stream, c);
                            }
                            row.m_pxValue[c] = value;
                            // The sum covers the resolved values, including repeated ones, and
                            // wraps at 256. A wrong base row therefore normally shows up here too.
                            sum = static_cast<BYTE>(sum + ByteSum(value.GetRawData()));
                            return true;
                        });
        if (static_cast<BYTE>(ReadBits(8, stream, TRUE)) != sum)
            return -5;
    }
    catch (int nError)
    {
        return nError;
    }

    // Stored only after the sum matched: this row is the base for the block's next relative row,
    // and a bad one would spoil those that follow.
    arrRows.SetOrAdd(row);
    return 0;
}

// Without pName the group keeps its name, which is empty if the group was created just now.
CGroup* ApplyBlockStatRow(const CGroupValue& row, const CString* pName)
{
    CGroup* pGroup = FindOrCreateBlockGroup(row.m_dwCode);
    pGroup->SetBlockStats(row.m_pxValue);
    if (pName)
        pGroup->m_strName = *pName;
    return pGroup;
}
