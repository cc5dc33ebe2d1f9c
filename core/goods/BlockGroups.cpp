/*
 * Keeps the process-wide list of block groups, stores it in a local file, and converts statistics
 * rows to and from a compact bit stream. DecodeBlockStatRow rebuilds a row from the last one
 * received for the same block, and ApplyBlockStatRow copies it into the group. The encoders use
 * the same code tables and field order, so both directions must change together. Relative rows
 * work only while both ends hold the same previous row; an 8-bit sum closes the row to catch a
 * mismatch. LoadBlockGroups and SaveBlockGroups must likewise agree on the file layout.
 */
#include "core/goods/BlockGroups.h"

#include "core/base/AppPath.h"
#include "core/net/BitCodeTables.h"
#include "core/net/BitStream.h"
#include "core/net/BitWriter.h"
#include "core/base/Debugger.h"
#include "platform/win/FileSystem.h"
#include "platform/wqc/Buffer.h"

#include <iterator>
#include <memory>

namespace
{

// Codes of the statistics values of a related-groups row: {code, code length, kind, data bits,
// base}, in search order.
// clang-format off
const BitCode kAbs01[] = {
    {0b0, 1, 'D', 16, 0}, {0b10, 2, 'D', 20, 65536}, {0b110, 3, 'D', 24, 1114112}, {0b111, 3, 'O', 32, 0},
};
// In the 'I' rows the next base grows by half of the range, since the data is signed: 11 bits
// reach 1024 either way, and 1024 + 16384 = 17408 starts the third range.
const BitCode kDelta01[] = {
    {0b0, 1, 'I', 11, 0}, {0b10, 2, 'I', 15, 1024}, {0b110, 3, 'I', 20, 17408}, {0b111, 3, 'O', 32, 0},
};
// In the 'D' rows a base is the previous base plus the whole previous range: 4096 + 65536 = 69632.
// The one-bit code belongs to the 16-bit range here, not to the lowest one, so the order of
// entries and the code lengths must be kept as a pair.
const BitCode kAbs2[] = {
    {0b10, 2, 'D', 12, 0}, {0b0, 1, 'D', 16, 4096}, {0b110, 3, 'D', 20, 69632}, {0b111, 3, 'O', 32, 0},
};
// The short ranges cover rises only, 0 to 63 in the first; a value that falls has to use the
// 32-bit escape.
const BitCode kDelta2[] = {
    {0b0, 1, 'D', 6, 0}, {0b10, 2, 'D', 10, 64}, {0b110, 3, 'D', 14, 1088}, {0b111, 3, 'O', 32, 0},
};
const BitCode kAbs3[] = {
    {0b10, 2, 'D', 16, 0}, {0b0, 1, 'D', 20, 65536}, {0b110, 3, 'D', 24, 1114112}, {0b111, 3, 'O', 32, 0},
};
const BitCode kDelta3[] = {
    {0b10, 2, 'D', 10, 0}, {0b0, 1, 'D', 14, 1024}, {0b110, 3, 'D', 18, 17408}, {0b111, 3, 'O', 32, 0},
};
const BitCode kAbs6[] = {
    {0b0, 1, 'I', 12, 0}, {0b10, 2, 'I', 15, 2048}, {0b110, 3, 'I', 20, 18432}, {0b111, 3, 'O', 32, 0},
};
const BitCode kDelta6[] = {
    {0b0, 1, 'I', 4, 0}, {0b10, 2, 'I', 7, 8}, {0b110, 3, 'I', 12, 72}, {0b1110, 4, 'I', 16, 2120},
    {0b1111, 4, 'O', 32, 0},
};
const BitCode kAbs7[] = {
    {0b0, 1, 'I', 20, 0}, {0b10, 2, 'I', 24, 524288}, {0b11, 2, 'O', 32, 0},
};
const BitCode kAbs8[] = {
    {0b0, 1, 'D', 20, 0}, {0b10, 2, 'D', 24, 1048576}, {0b11, 2, 'O', 32, 0},
};
const BitCode kAbs9[] = {
    {0b10, 2, 'D', 20, 0}, {0b0, 1, 'D', 24, 1048576}, {0b11, 2, 'O', 32, 0},
};
const BitCode kAbs10[] = {
    {0b0, 1, 'I', 9, 0}, {0b10, 2, 'I', 11, 256}, {0b110, 3, 'I', 15, 1280}, {0b111, 3, 'O', 32, 0},
};
const BitCode kDelta10[] = {
    {0b0, 1, 'I', 4, 0}, {0b10, 2, 'I', 6, 8}, {0b110, 3, 'I', 8, 40}, {0b1110, 4, 'I', 15, 168},
    {0b1111, 4, 'O', 32, 0},
};
const BitCode kAbs12[] = {
    {0b0, 1, 'D', 8, 0}, {0b10, 2, 'D', 12, 256}, {0b110, 3, 'D', 16, 4352}, {0b111, 3, 'O', 32, 0},
};
// An unchanged value costs the single bit 0, so the next range can start at 1: a rise of 5 is code
// 10 with data 4, and 1 + 8 = 9 starts the range after it.
const BitCode kDelta12[] = {
    {0b0, 1, 'C', 0, 0}, {0b10, 2, 'D', 3, 1}, {0b110, 3, 'D', 7, 9}, {0b111, 3, 'O', 32, 0},
};
const BitCode kAbs13[] = {
    {0b0, 1, 'D', 10, 0}, {0b10, 2, 'D', 14, 1024}, {0b110, 3, 'D', 20, 17408}, {0b111, 3, 'O', 32, 0},
};
const BitCode kAbs14[] = {
    {0b0, 1, 'I', 8, 0}, {0b10, 2, 'I', 12, 128}, {0b110, 3, 'I', 16, 2176}, {0b111, 3, 'O', 32, 0},
};
const BitCode kDelta14[] = {
    {0b0, 1, 'I', 3, 0}, {0b10, 2, 'I', 6, 4}, {0b110, 3, 'I', 10, 36}, {0b1110, 4, 'I', 14, 548},
    {0b1111, 4, 'O', 32, 0},
};
const BitCode kAbs15[] = {
    {0b0, 1, 'D', 6, 0}, {0b10, 2, 'D', 9, 64}, {0b110, 3, 'D', 12, 576}, {0b111, 3, 'O', 32, 0},
};
// Like kDelta12, but the changes are signed, so a small fall is also short. The bases run 0, 4, 4
// + 32 = 36.
const BitCode kDelta16[] = {
    {0b0, 1, 'C', 0, 0}, {0b10, 2, 'I', 3, 0}, {0b110, 3, 'I', 6, 4}, {0b1110, 4, 'I', 12, 36},
    {0b1111, 4, 'O', 32, 0},
};
// Goods ids (indexes 18-21): 0, or the id itself.
const BitCode kGoodsID[] = {
    {0b0, 1, 'C', 0, 0}, {0b1, 1, 'O', 22, 0},
};
// clang-format on

template <size_t N> constexpr BitCodeTable Table(const BitCode (&codes)[N])
{
    // The length comes from the array type, so adding an entry to a table needs no second edit.
    return {codes, static_cast<int>(N)};
}

const BitCodeTable kNone = {nullptr, 0};

struct StatCode
{
    // Used for rows that are not relative, and in relative rows for a changed value that has no
    // delta table.
    BitCodeTable abs;
    BitCodeTable delta; // kNone: the row says "unchanged" or codes the value absolutely
};

// The position in this table is the statistic's index, the same one used for m_pxValue and in the
// request's field list, so entries must not be reordered.
const StatCode kStatCodes[GROUP_STAT_COUNT] = {
    {Table(kAbs01), Table(kDelta01)},   // 0
    {Table(kAbs01), Table(kDelta01)},   // 1
    {Table(kAbs2), Table(kDelta2)},     // 2
    {Table(kAbs3), Table(kDelta3)},     // 3
    {Table(kAbs3), kNone},              // 4
    {Table(kAbs3), kNone},              // 5
    {Table(kAbs6), Table(kDelta6)},     // 6
    {Table(kAbs7), kNone},              // 7
    {Table(kAbs8), kNone},              // 8
    {Table(kAbs9), kNone},              // 9
    {Table(kAbs10), Table(kDelta10)},   // 10
    {Table(kDelta01), Table(kDelta10)}, // 11: the same codes as the deltas of 0 and 1
    {Table(kAbs12), Table(kDelta12)},   // 12
    {Table(kAbs13), Table(kDelta12)},   // 13
    {Table(kAbs14), Table(kDelta14)},   // 14
    {Table(kAbs15), kNone},             // 15
    {Table(kAbs15), Table(kDelta16)},   // 16
    {Table(kAbs15), Table(kDelta16)},   // 17
    {Table(kGoodsID), Table(kGoodsID)}, // 18
    {Table(kGoodsID), Table(kGoodsID)}, // 19
    {Table(kGoodsID), Table(kGoodsID)}, // 20
    {Table(kGoodsID), Table(kGoodsID)}, // 21
    {Table(kAbs3), Table(kDelta3)},     // 22
    {Table(kAbs3), Table(kDelta3)},     // 23
};

// These four values are plain ids kept in the raw word, so they bypass the XInt32 coding that the
// other statistics use.
bool IsGoodsIDStat(int nIndex)
{
    return nIndex >= 18 && nIndex <= 21;
}

bool HasDelta(int nIndex)
{
    return kStatCodes[nIndex].delta.pCodes != nullptr;
}

BYTE ByteSum(DWORD dw)
{
    // The sum wraps at 256: 0x01020304 gives 10, and 0xFFFFFFFF gives 1020 - 768 = 252.
    return static_cast<BYTE>((dw & 0xFF) + ((dw >> 8) & 0xFF) + ((dw >> 16) & 0xFF) + (dw >> 24));
}

// The low 29 bits of a raw word as a signed number.
INT32 SignExtend29(DWORD dw)
{
    // Shifting left drops the top 3 bits, and the signed shift back copies bit 28 downwards:
    // 0x1FFFFFFF becomes -1, while an id below 2^22 is unchanged.
    return static_cast<INT32>(dw << 3) >> 3;
}

// One value read absolutely.
XInt32 DecodeAbsolute(CBitStream& stream, int nIndex)
{
    XInt32 value;
    if (IsGoodsIDStat(nIndex))
    {
        INT32 n = 0;
        int nBits = 0;
        DecodeValue(stream, kStatCodes[nIndex].abs, n, nBits);
        value.SetRawData(static_cast<DWORD>(n));
    }
    else
    {
        DecodeXInt(value, stream, kStatCodes[nIndex].abs);
    }
    return value;
}

// The order of the values in a row: 13, 11, then the request's fields.
template <class F> bool ForEachRowField(const short* pFields, int nFields, F f)
{
    // Values 13 and 11 are in every row, even with an empty field list. A field list that names
    // them again makes them travel, and count in the sum, a second time.
    if (!f(13) || !f(11))
        return false;
    for (int i = 0; i < nFields; i++)
    {
        if (!f(pFields[i]))
            return false;
    }
    return true;
}

// The list owns its groups: freeing it (also when the process ends) frees them.
struct BlockGroupsDeleter
{
    void operator()(CArray<CGroup*, CGroup*>* pGroups) const
    {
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
    // After FreeBlockGroups the next call starts a new, empty list, so references and group
    // pointers obtained earlier must not be kept across it.
    if (!slot)
        slot.reset(new CArray<CGroup*, CGroup*>);
    return *slot;
}

void FreeBlockGroups()
{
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
    // Codes are grouped by thousands: 3500 / 1000 = 3 is a region, 2100 an industry, and 4000
    // falls to the default.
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
    // The category is set here once, from the code; the name is left for the caller to fill. The
    // list owns the new group from the Add on.
    pGroup->m_strCategory = GetBlockCategory(dwCode);
    GetBlockGroups().Add(pGroup);
    return pGroup;
}

// Merges the file into the current list: groups with a listed code are overwritten and the others
// stay. Returns the number of entries taken, 0 when the file cannot be read or is empty; a code
// listed twice counts twice.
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
            // The values go to a local array first, because a read past the end throws; the group
            // is looked up only afterwards, so a cut-off entry neither creates nor half-changes
            // one.
            XInt32 stats[GROUP_STAT_COUNT];
            for (XInt32& x : stats)
                x.SetRawData(buf.ReadDWord());
            CGroup* pGroup = FindOrCreateBlockGroup(dwCode);
            pGroup->m_strName = strName;
            for (int k = 0; k < GROUP_STAT_COUNT; k++)
                pGroup->m_pxStat[k] = stats[k];
            nTaken++;
        }
    }
    catch (int nError)
    {
        // The entries read before the error stay in the list and are counted in the result.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "LoadBlockGroups: error %d after %d blocks: %s\r\n", nError,
                                     nTaken, strPath.GetString());
    }
    return nTaken;
}

BOOL SaveBlockGroups(LPCSTR lpszPath)
{
    const CString strPath = lpszPath ? CString(lpszPath) : GetGroupFilePath();
    CArray<CGroup*, CGroup*>& groups = GetBlockGroups();
    CBuffer buf;
    try
    {
        // The order must match LoadBlockGroups: version, count, then for each group its code, name
        // and GROUP_STAT_COUNT raw values.
        buf.WriteShort(BLOCK_GROUPS_FILE_VERSION);
        buf.WriteInt(static_cast<INT32>(groups.GetSize()));
        for (INT_PTR i = 0; i < groups.GetSize(); i++)
        {
            const CGroup* pGroup = groups[i];
            buf.WriteInt(static_cast<INT32>(pGroup->m_dwGroupID));
            buf.WriteString(pGroup->m_strName);
            for (const XInt32& x : pGroup->m_pxStat)
                buf.WriteXInt(x);
        }
    }
    catch (int)
    {
        // The file is written only from a complete buffer, so a failure here leaves the old file
        // as it was.
        return FALSE;
    }
    // The folders have to exist before FileWrite. The result is not looked at here; FileWrite's
    // own answer reports a failure.
    MakeSureDirectoryPathExists(strPath);
    return buf.FileWrite(strPath);
}

int DecodeBlockCode(CBitStream& stream, DWORD& dwCode)
{
    dwCode = 0;
    try
    {
        dwCode = static_cast<DWORD>(DecodeValue(stream, bitcode::T36));
    }
    catch (int nError)
    {
        // Errors arrive as a thrown int and become the return value; dwCode is then still 0.
        return nError;
    }
    return 0;
}

// Reads a relative flag, the values in ForEachRowField's order and the closing sum. Returns 0, or
// an error code with arrRows untouched; row may then be partly filled and must not be used.
int DecodeBlockStatRow(CBitStream& stream, DWORD dwCode, const short* pFields, int nFields,
                       CSortArray<CGroupValue>& arrRows, CGroupValue& row)
{
    row = CGroupValue();
    row.m_dwCode = dwCode;
    for (int i = 0; i < nFields; i++)
    {
        // Checked before any bit is read, because the index goes straight into kStatCodes and
        // m_pxValue.
        if (pFields[i] < 0 || pFields[i] >= GROUP_STAT_COUNT)
            return CBitStream::ErrNoCode;
    }

    // The values start from the row last received for this block.
    CGroupValue last;
    // For a block not seen before, last keeps its default values, and a relative row is decoded
    // against those.
    const int nLast = arrRows.Find(dwCode);
    if (nLast >= 0)
        last = arrRows[nLast];
    // Fields the request did not ask for keep their last received values, since the loop below
    // sets only the fields in the row.
    for (int k = 0; k < GROUP_STAT_COUNT; k++)
        row.m_pxValue[k] = last.m_pxValue[k];

    try
    {
        const bool bRelative = ReadBits(1, stream, TRUE) != 0;
        BYTE sum = 0;
        ForEachRowField(pFields, nFields,
                        [&](int c)
                        {
                            // Taken from the last row, not from the one being built, so a field
                            // that comes twice is decoded against the same base both times.
                            const XInt32& prev = last.m_pxValue[c];
                            XInt32 value;
                            if (bRelative && HasDelta(c))
                            {
                                if (IsGoodsIDStat(c))
                                {
                                    INT32 n = 0;
                                    int nBits = 0;
                                    const BitCode* pEntry =
                                        DecodeValue(stream, kStatCodes[c].delta, n, nBits);
                                    // An escape carries the new id whole. Otherwise n is 0 and the
                                    // previous id is repeated: 600000 stays 0 + 600000.
                                    const DWORD dw = IsEscape(pEntry)
                                                         ? static_cast<DWORD>(n)
                                                         : static_cast<DWORD>(
                                                               n + SignExtend29(prev.GetRawData()));
                                    value.SetRawData(dw);
                                }
                                else
                                {
                                    DecodeXInt(value, stream, kStatCodes[c].delta, &prev);
                                }
                            }
                            else if (bRelative && ReadBits(1, stream, TRUE) == 0)
                            {
                                // Without a delta table a relative row spends one flag bit: 0
                                // repeats the value, 1 is followed by an absolute one. In an
                                // absolute row the flag is not in the stream, and the
                                // short-circuit test does not read it.
                                value = prev;
                            }
                            else
                            {
                                value = DecodeAbsolute(stream, c);
                            }
                            row.m_pxValue[c] = value;
                            sum = static_cast<BYTE>(sum + ByteSum(value.GetRawData()));
                            return true;
                        });
        // The sum covers the decoded values, not the bits, so it also fails when the row was built
        // against a different previous row.
        if (static_cast<BYTE>(ReadBits(8, stream, TRUE)) != sum)
            return -5;
    }
    catch (int nError)
    {
        return nError;
    }

    // This row becomes the base of the block's next relative row, so it is stored only after the
    // sum has matched.
    arrRows.SetOrAdd(row);
    return 0;
}

CGroup* ApplyBlockStatRow(const CGroupValue& row, const CString* pName)
{
    // A row for an unknown block creates its group, which stays owned by the list; the returned
    // pointer must not be deleted.
    CGroup* pGroup = FindOrCreateBlockGroup(row.m_dwCode);
    // Only the values are replaced; without pName the group keeps the name it had.
    pGroup->SetBlockStats(row.m_pxValue);
    if (pName)
        pGroup->m_strName = *pName;
    return pGroup;
}

bool EncodeBlockCode(CBitWriter& writer, DWORD dwCode)
{
    return EncodeValue(writer, bitcode::T36, static_cast<INT32>(dwCode));
}

// Writes what DecodeBlockStatRow reads. pPrevious must be the row the receiver stored last for
// this block; null writes an absolute row that needs no history. On false some bits may already be
// in the writer, so its content must be dropped.
bool EncodeBlockStatRow(CBitWriter& writer, const CGroupValue& row, const CGroupValue* pPrevious,
                        const short* pFields, int nFields)
{
    for (int i = 0; i < nFields; i++)
    {
        if (pFields[i] < 0 || pFields[i] >= GROUP_STAT_COUNT)
            return false;
    }
    const bool bRelative = pPrevious != nullptr;
    writer.WriteBits(bRelative ? 1 : 0, 1);
    BYTE sum = 0;

    // A goods id travels whole as an escape of 22 bits.
    auto encodeGoodsID = [&writer](DWORD dw) -> bool
    {
        // The id has to fit in the 22 bits of the escape, so the limit is 4194303; a larger one
        // makes the whole row fail.
        if (dw >= (1u << 22))
            return false;
        writer.WriteBits(1, 1);
        writer.WriteBits(dw, 22);
        return true;
    };

    const bool bOk = ForEachRowField(
        pFields, nFields,
        [&](int c)
        {
            const XInt32 value = row.m_pxValue[c];
            bool bDone;
            if (bRelative && HasDelta(c))
            {
                const DWORD prev = pPrevious->m_pxValue[c].GetRawData();
                if (IsGoodsIDStat(c))
                {
                    // "0" repeats the last id; anything else travels whole.
                    if (value.GetRawData() == static_cast<DWORD>(SignExtend29(prev)))
                    {
                        writer.WriteBits(0, 1);
                        bDone = true;
                    }
                    else
                    {
                        bDone = encodeGoodsID(value.GetRawData());
                    }
                }
                else
                {
                    bDone =
                        EncodeXInt(writer, kStatCodes[c].delta, value, &pPrevious->m_pxValue[c]);
                }
            }
            else
            {
                if (bRelative)
                {
                    if (value.GetRawData() == pPrevious->m_pxValue[c].GetRawData())
                    {
                        writer.WriteBits(0, 1);
                        // This path leaves before the common sum below, so the unchanged value is
                        // added here; the decoder counts it too.
                        sum = static_cast<BYTE>(sum + ByteSum(value.GetRawData()));
                        return true;
                    }
                    writer.WriteBits(1, 1);
                }
                if (IsGoodsIDStat(c) && value.GetRawData() == 0)
                {
                    // In the absolute table the single bit 0 means id 0; any other id takes 1 + 22
                    // = 23 bits.
                    writer.WriteBits(0, 1);
                    bDone = true;
                }
                else if (IsGoodsIDStat(c))
                    bDone = encodeGoodsID(value.GetRawData());
                else
                    bDone = EncodeXInt(writer, kStatCodes[c].abs, value);
            }
            sum = static_cast<BYTE>(sum + ByteSum(value.GetRawData()));
            return bDone;
        });
    if (!bOk)
        return false;
    writer.WriteBits(sum, 8);
    return true;
}
