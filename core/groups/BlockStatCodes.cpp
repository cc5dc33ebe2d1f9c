// The code tables of the related-groups rows (BlockStatCodes.h).
#include "core/groups/BlockStatCodes.h"

#include <cstddef>

namespace
{

using blockstat::StatCode;

// Codes of the statistics values of a related-groups row: {code, code length, kind, data bits,
// base}, in search order.
// clang-format off
const BitCode kAbs01[] = {
    {0b0, 1, 'D', 16, 0}, {0b10, 2, 'D', 20, 65536}, {0b110, 3, 'D', 24, 1114112}, {0b111, 3, 'O', 32, 0},
};
// Each base continues where the previous range ends. For kind 'I' that is half of the data range
// further on: 0 + 1024 = 1024, then 1024 + 16384 = 17408. For kind 'D' it is the whole range, as
// in kAbs01: 65536 + 1048576 = 1114112. Changing a bit count means recomputing the bases after it.
const BitCode kDelta01[] = {
    {0b0, 1, 'I', 11, 0}, {0b10, 2, 'I', 15, 1024}, {0b110, 3, 'I', 20, 17408}, {0b111, 3, 'O', 32, 0},
};
// The one-bit code belongs to the second range here, so a value from 4096 on takes 17 bits and a
// smaller one 14. No code begins another one, which keeps the reading unambiguous.
const BitCode kAbs2[] = {
    {0b10, 2, 'D', 12, 0}, {0b0, 1, 'D', 16, 4096}, {0b110, 3, 'D', 20, 69632}, {0b111, 3, 'O', 32, 0},
};
const BitCode kDelta2[] = {
    {0b0, 1, 'D', 6, 0}, {0b10, 2, 'D', 10, 64}, {0b110, 3, 'D', 14, 1088}, {0b111, 3, 'O', 32, 0},
};
// Shared by statistics 3, 4, 5, 22 and 23; a change reaches all of them.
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
// Serves as the delta table of statistic 10 and also of 11.
const BitCode kDelta10[] = {
    {0b0, 1, 'I', 4, 0}, {0b10, 2, 'I', 6, 8}, {0b110, 3, 'I', 8, 40}, {0b1110, 4, 'I', 15, 168},
    {0b1111, 4, 'O', 32, 0},
};
const BitCode kAbs12[] = {
    {0b0, 1, 'D', 8, 0}, {0b10, 2, 'D', 12, 256}, {0b110, 3, 'D', 16, 4352}, {0b111, 3, 'O', 32, 0},
};
// The first code has no data bits, so an unchanged value costs a single bit; the next range
// therefore starts at 1. Used for statistics 12 and 13.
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
// Absolute table of statistics 15, 16 and 17, of which 15 has no delta table.
const BitCode kAbs15[] = {
    {0b0, 1, 'D', 6, 0}, {0b10, 2, 'D', 9, 64}, {0b110, 3, 'D', 12, 576}, {0b111, 3, 'O', 32, 0},
};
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
    // Keeps only a pointer to the codes, so they must live as long as the table, as the constant
    // arrays above do.
    return {codes, static_cast<int>(N)};
}

// The null pointer is what HasDelta tests.
const BitCodeTable kNone = {nullptr, 0};

// The position is the statistic's index, and the numbers at the right are only remarks: an entry
// moved or inserted changes how every shifted statistic is read.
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

} // namespace

namespace blockstat
{

// No range check: nIndex must be 0 to 23, which DecodeBlockStatRow makes sure of for the request's
// fields.
const StatCode& GetStatCode(int nIndex)
{
    return kStatCodes[nIndex];
}

bool IsGoodsIDStat(int nIndex)
{
    return nIndex >= 18 && nIndex <= 21;
}

bool HasDelta(int nIndex)
{
    return kStatCodes[nIndex].delta.pCodes != nullptr;
}

// The total is cut to a byte: 0x01020304 gives 10, and 0xFFFFFFFF gives 1020 - 3 * 256 = 252.
BYTE ByteSum(DWORD dw)
{
    return static_cast<BYTE>((dw & 0xFF) + ((dw >> 8) & 0xFF) + ((dw >> 16) & 0xFF) + (dw >> 24));
}

// The left shift drops the top three bits and brings bit 28 to the sign position; the right shift
// then copies it down. 0x1FFFFFFF gives -1, and 0x20000005 gives 5.
INT32 SignExtend29(DWORD dw)
{
    return static_cast<INT32>(dw << 3) >> 3;
}

} // namespace blockstat
