#pragma once
// The codes of the 24 statistics values of a related-groups row (GroupRelateData): for each
// index the table of a value sent absolutely and of one sent relative to the row last received
// for the block, and the order the values of a row travel in. The row decoder and the test
// kit's encoder both read them here.
#include "core/wire/BitStream.h"
#include "core/groups/Group.h"
#include "platform/win/base/WinDef.h"

namespace blockstat
{

struct StatCode
{
    BitCodeTable abs;
    BitCodeTable delta; // empty: the row says "unchanged" or codes the value absolutely
};

// nIndex 0 .. GROUP_STAT_COUNT - 1.
const StatCode& GetStatCode(int nIndex);
// Indexes 18-21 hold goods ids: 0, or the id itself as a 22-bit escape.
bool IsGoodsIDStat(int nIndex);
bool HasDelta(int nIndex);
// Sum of the four bytes of a word (the row's sum adds these of each value).
BYTE ByteSum(DWORD dw);
// The low 29 bits of a raw word as a signed number.
INT32 SignExtend29(DWORD dw);

// The order of the values in a row: 13, 11, then the request's fields.
template <class F> bool ForEachRowField(const short* pFields, int nFields, F f)
{
    if (!f(13) || !f(11))
        return false;
    for (int i = 0; i < nFields; i++)
    {
        if (!f(pFields[i]))
            return false;
    }
    return true;
}

} // namespace blockstat
