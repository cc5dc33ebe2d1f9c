// The related-groups row encoder (BlockGroupsEncoder.h): it mirrors DecodeBlockStatRow.
#include "testkit/codec/BlockGroupsEncoder.h"

#include "core/groups/BlockStatCodes.h"
#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"

using namespace blockstat;

bool EncodeBlockCode(CBitWriter& writer, DWORD dwCode)
{
    return EncodeValue(writer, bitcode::T36, static_cast<INT32>(dwCode));
}

// Writes one flag bit for relative or absolute, then the fields in the order ForEachRowField
// visits them, then an 8-bit sum. A failure part way leaves the bits already written in the
// writer.
bool EncodeBlockStatRow(CBitWriter& writer, const CGroupValue& row, const CGroupValue* pPrevious,
                        const short* pFields, int nFields)
{
    // The fields are checked before the first bit goes out, because they index m_pxValue and the
    // code tables.
    for (int i = 0; i < nFields; i++)
    {
        if (pFields[i] < 0 || pFields[i] >= GROUP_STAT_COUNT)
            return false;
    }
    const bool bRelative = pPrevious != nullptr;
    writer.WriteBits(bRelative ? 1 : 0, 1);
    // Adds up the bytes of every visited value modulo 256, whether the value was sent or only
    // marked as unchanged.
    BYTE sum = 0;

    // A goods id travels whole as an escape of 22 bits.
    auto encodeGoodsID = [&writer](DWORD dw) -> bool
    {
        // An id of 4194304 or more would lose its high bits in 22, so it fails the row. A smaller
        // one costs 23 bits with its leading 1.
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
                        EncodeXInt(writer, GetStatCode(c).delta, value, &pPrevious->m_pxValue[c]);
                }
            }
            else
            {
                if (bRelative)
                {
                    // Fields without a delta form get a changed bit in a relative row: 0 keeps the
                    // previous word, 1 is followed by the same form an absolute row uses.
                    if (value.GetRawData() == pPrevious->m_pxValue[c].GetRawData())
                    {
                        writer.WriteBits(0, 1);
                        sum = static_cast<BYTE>(sum + ByteSum(value.GetRawData()));
                        return true;
                    }
                    writer.WriteBits(1, 1);
                }
                // Here a single 0 means an id of zero, unlike the delta branch above, where it
                // means the previous id.
                if (IsGoodsIDStat(c) && value.GetRawData() == 0)
                {
                    writer.WriteBits(0, 1);
                    bDone = true;
                }
                else if (IsGoodsIDStat(c))
                    bDone = encodeGoodsID(value.GetRawData());
                else
                    bDone = EncodeXInt(writer, GetStatCode(c).abs, value);
            }
            sum = static_cast<BYTE>(sum + ByteSum(value.GetRawData()));
            return bDone;
        });
    if (!bOk)
        return false;
    writer.WriteBits(sum, 8);
    return true;
}
