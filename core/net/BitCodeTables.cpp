/*
 * Defines 48 constant tables of prefix codes, whose rows pair a short bit pattern with a kind, a
 * number of data bits and a base. From each row array a prefix index is computed at compile time,
 * and a table object ties together the rows, their count and that index. Callers take a table
 * object directly or ask TableByNumber for it. Within a table no code is the beginning of another,
 * so a run of bits can match at most one row. The tables are constant, so there is no shared
 * changing state and no order of calls to keep.
 */
#include "core/net/BitCodeTables.h"

#include <iterator>

namespace bitcode
{

namespace
{

// {code, code length, kind, data bits, base}; one entry per line, in search order.
// clang-format off
constexpr BitCode kT1[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 7, 2},
    {0b110, 3, 'D', 12, 130},
    {0b1110, 4, 'D', 16, 4226},
    {0b1111, 4, 'O', 32, 0},
};
// The constants 3 and 6 also lie in the 4-bit row's span of 0 to 15, so each has two codes. The
// value 3 takes 1 bit through the first row but 2 + 4 = 6 bits through the second. The 8-bit row
// carries on at 0 + 2^4 = 16.
constexpr BitCode kT2[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 6},
    {0b1110, 4, 'D', 8, 16},
    {0b1111, 4, 'O', 18, 0},
};
// The shortest code belongs to the middle span, not the lowest. By base the spans still join: 0 +
// 2^8 = 256 and 256 + 2^16 = 65792. Rows follow their codes, so a base out of numeric order is no
// reason to move a row.
constexpr BitCode kT3[] = {
    {0b0, 1, 'D', 16, 256},
    {0b10, 2, 'D', 8, 0},
    {0b110, 3, 'D', 24, 65792},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT4[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'I', 2, 0},
    {0b110, 3, 'I', 4, 2},
    {0b1110, 4, 'I', 8, 10},
    {0b11110, 5, 'I', 16, 138},
    {0b11111, 5, 'O', 32, 0},
};
// Two chains of bases stand side by side, each starting at 0. The H rows run 0, 0 + 2^4 = 16, 16 +
// 2^8 = 272; the D rows run 0, 2^12 = 4096, 4096 + 2^16 = 69632. Check a base only against rows of
// its own kind.
constexpr BitCode kT5[] = {
    {0b0, 1, 'H', 4, 0},
    {0b10, 2, 'H', 8, 16},
    {0b1100, 4, 'H', 12, 272},
    {0b1101, 4, 'D', 12, 0},
    {0b1110, 4, 'D', 16, 4096},
    {0b11110, 5, 'D', 24, 69632},
    {0b11111, 5, 'O', 32, 0},
};
constexpr BitCode kT6[] = {
    {0b0, 1, 'D', 12, 0},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'D', 24, 69632},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT7[] = {
    {0b0, 1, 'I', 12, 0},
    {0b10, 2, 'I', 16, 2048},
    {0b110, 3, 'I', 24, 34816},
    {0b111, 3, 'O', 32, 0},
};
// The constants 0, 1 and 2 and the D spans 3 to 18, 19 to 82, 83 to 338 and 339 to 16722 join
// without gap or overlap. The constant 0 sits behind a 5-bit code, while 1 and 2 take 2 bits.
constexpr BitCode kT8[] = {
    {0b00, 2, 'C', 0, 1},
    {0b01, 2, 'C', 0, 2},
    {0b10, 2, 'D', 4, 3},
    {0b110, 3, 'D', 6, 19},
    {0b1110, 4, 'D', 8, 83},
    {0b11110, 5, 'C', 0, 0},
    {0b111110, 6, 'D', 14, 339},
    {0b111111, 6, 'O', 32, 0},
};
// The D spans start after the two constants: 2 + 2^3 = 10, 10 + 2^6 = 74, and the last one ends at
// 74 + 2^12 - 1 = 4169.
constexpr BitCode kT9[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b110, 3, 'D', 3, 2},
    {0b1110, 4, 'D', 6, 10},
    {0b11110, 5, 'D', 12, 74},
    {0b11111, 5, 'O', 18, 0},
};
// The H chain starts at 1 here, not at 0: 1 + 2^4 = 17 and 17 + 2^7 = 145. The D chain still
// starts at 0.
constexpr BitCode kT10[] = {
    {0b0, 1, 'H', 4, 1},
    {0b10, 2, 'H', 7, 17},
    {0b1100, 4, 'H', 10, 145},
    {0b1101, 4, 'D', 8, 0},
    {0b1110, 4, 'D', 12, 256},
    {0b11110, 5, 'D', 16, 4352},
    {0b11111, 5, 'O', 32, 0},
};
// The first three rows run downwards in value, the next two upwards: 4352 + 2^16 = 69888 and 69888
// + 2^20 = 1118464.
constexpr BitCode kT11[] = {
    {0b0, 1, 'D', 16, 4352},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 8, 0},
    {0b1110, 4, 'D', 20, 69888},
    {0b11110, 5, 'D', 24, 1118464},
    {0b11111, 5, 'O', 32, 0},
};
constexpr BitCode kT12[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 6, 0},
    {0b11, 2, 'O', 24, 0},
};
constexpr BitCode kT13[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 8, 16},
    {0b11, 2, 'O', 16, 0},
};
// The 16-bit row stands before the 8-bit one but follows it in value: 2 + 2^3 = 10, then 10 + 2^8
// = 266.
constexpr BitCode kT14[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 3, 2},
    {0b110, 3, 'D', 16, 266},
    {0b1110, 4, 'D', 8, 10},
    {0b1111, 4, 'O', 32, 0},
};
constexpr BitCode kT15[] = {
    {0b0, 1, 'D', 16, 4096},
    {0b10, 2, 'D', 12, 0},
    {0b110, 3, 'D', 20, 69632},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT16[] = {
    {0b0, 1, 'D', 8, 16},
    {0b10, 2, 'D', 12, 272},
    {0b110, 3, 'D', 4, 0},
    {0b1110, 4, 'D', 16, 4368},
    {0b1111, 4, 'O', 24, 0},
};
constexpr BitCode kT17[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 0},
    {0b111, 3, 'O', 18, 0},
};
// There is no D row: 0 takes 1 bit, 1 takes 2 bits, and the O row takes 2 + 7 = 9 bits.
constexpr BitCode kT18[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b11, 2, 'O', 7, 0},
};
constexpr BitCode kT19[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 6, 16},
    {0b110, 3, 'D', 8, 80},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT20[] = {
    {0b0, 1, 'D', 2, 1},
    {0b10, 2, 'D', 4, 5},
    {0b110, 3, 'D', 8, 21},
    {0b111, 3, 'O', 32, 0},
};
// Differs from kT5 only in two widths, 14 for the last H row and 20 for the last D row. The bases
// are the same because a base depends on the widths before it in its chain, never on its own.
constexpr BitCode kT21[] = {
    {0b0, 1, 'H', 4, 0},
    {0b10, 2, 'H', 8, 16},
    {0b1100, 4, 'H', 14, 272},
    {0b1101, 4, 'D', 12, 0},
    {0b1110, 4, 'D', 16, 4096},
    {0b11110, 5, 'D', 20, 69632},
    {0b11111, 5, 'O', 32, 0},
};
constexpr BitCode kT22[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'D', 4, 1},
    {0b110, 3, 'D', 8, 17},
    {0b111, 3, 'O', 16, 0},
};
constexpr BitCode kT23[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 5, 2},
    {0b110, 3, 'D', 8, 34},
    {0b111, 3, 'O', 16, 0},
};
constexpr BitCode kT24[] = {
    {0b0, 1, 'I', 4, 0},
    {0b10, 2, 'I', 6, 8},
    {0b110, 3, 'I', 8, 40},
    {0b1110, 4, 'I', 16, 168},
    {0b1111, 4, 'O', 32, 0},
};
constexpr BitCode kT25[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 6, 16},
    {0b110, 3, 'D', 8, 80},
    {0b1110, 4, 'D', 16, 336},
    {0b1111, 4, 'O', 32, 0},
};
// All four codes have 2 bits, so only the data width changes the cost. The bases grow by half
// spans: 2^15 = 32768 and 32768 + 2^23 = 8421376.
constexpr BitCode kT26[] = {
    {0b00, 2, 'I', 16, 0},
    {0b01, 2, 'I', 24, 32768},
    {0b10, 2, 'I', 28, 8421376},
    {0b11, 2, 'O', 32, 0},
};
constexpr BitCode kT27[] = {
    {0b0, 1, 'D', 8, 0},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 16, 4352},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
constexpr BitCode kT28[] = {
    {0b00, 2, 'I', 8, 0},
    {0b01, 2, 'I', 11, 128},
    {0b10, 2, 'I', 13, 1152},
    {0b11, 2, 'O', 32, 0},
};
constexpr BitCode kT29[] = {
    {0b0, 1, 'I', 3, 0},
    {0b10, 2, 'I', 6, 4},
    {0b110, 3, 'I', 10, 36},
    {0b1110, 4, 'I', 14, 548},
    {0b1111, 4, 'O', 32, 0},
};
// The three codes leave the pattern 111 without a row, so bits that begin with it match nothing in
// this table.
constexpr BitCode kT30[] = {
    {0b0, 1, 'D', 10, 0},
    {0b10, 2, 'D', 12, 1024},
    {0b110, 3, 'O', 16, 0},
};
constexpr BitCode kT31[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'C', 0, 3},
    {0b1100, 4, 'C', 0, 2},
    {0b1101, 4, 'D', 4, 4},
    {0b1110, 4, 'D', 8, 20},
    {0b1111, 4, 'O', 16, 0},
};
// The pattern 11111 has no row here. The constants 0, 1 and 3 lie in the 4-bit D span as well;
// their own codes cost 1 to 3 bits instead of 5 + 4 = 9.
constexpr BitCode kT32[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b110, 3, 'C', 0, 3},
    {0b11100, 5, 'D', 4, 0},
    {0b11101, 5, 'D', 8, 16},
    {0b11110, 5, 'O', 16, 0},
};
constexpr BitCode kT33[] = {
    {0b0, 1, 'D', 5, 0},
    {0b10, 2, 'D', 8, 32},
    {0b11, 2, 'O', 12, 0},
};
// The O row is not the last one here, as it is in the other tables, so code must find it by its
// kind and not by its place. The value 0 has two codes: 4 bits through the constant, 4 + 12 = 16
// through the D row.
constexpr BitCode kT34[] = {
    {0b0, 1, 'D', 24, 69632},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'O', 32, 0},
    {0b1110, 4, 'D', 12, 0},
    {0b1111, 4, 'C', 0, 0},
};
constexpr BitCode kT35[] = {
    {0b0, 1, 'D', 16, 4352},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 8, 0},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
constexpr BitCode kT36[] = {
    {0b0, 1, 'D', 12, 0},
    {0b10, 2, 'D', 24, 4096},
    {0b11, 2, 'O', 32, 0},
};
constexpr BitCode kT37[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 6},
    {0b111, 3, 'O', 18, 0},
};
constexpr BitCode kT38[] = {
    {0b0, 1, 'D', 24, 69632},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'D', 12, 0},
    {0b111, 3, 'O', 32, 0},
};
// The same H spans as in kT5 with the first two codes exchanged: a value from the 8-bit span takes
// 1 + 8 = 9 bits here and 10 there, one from the 4-bit span 6 here and 5 there.
constexpr BitCode kT39[] = {
    {0b0, 1, 'H', 8, 16},
    {0b10, 2, 'H', 4, 0},
    {0b110, 3, 'H', 12, 272},
    {0b11100, 5, 'D', 12, 0},
    {0b11101, 5, 'D', 16, 4096},
    {0b11110, 5, 'D', 24, 69632},
    {0b11111, 5, 'O', 32, 0},
};
// The bases of the h rows grow by half spans, unlike those of H rows: 2^5 = 32 and 32 + 2^7 = 160.
// The letter's case therefore matters, and the two kinds cannot be exchanged without new bases.
constexpr BitCode kT40[] = {
    {0b0, 1, 'h', 6, 0},
    {0b10, 2, 'h', 8, 32},
    {0b110, 3, 'h', 12, 160},
    {0b11100, 5, 'I', 12, 0},
    {0b11101, 5, 'I', 16, 2048},
    {0b11110, 5, 'I', 24, 34816},
    {0b11111, 5, 'O', 32, 0},
};
// The half-span chain runs through five rows: 8, 8 + 2^7 = 136, 136 + 2^11 = 2184, 2184 + 2^15 =
// 34952.
constexpr BitCode kT41[] = {
    {0b00, 2, 'I', 4, 0},
    {0b01, 2, 'I', 8, 8},
    {0b100, 3, 'I', 12, 136},
    {0b101, 3, 'I', 16, 2184},
    {0b110, 3, 'I', 24, 34952},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT42[] = {
    {0b0, 1, 'D', 12, 256},
    {0b10, 2, 'D', 8, 0},
    {0b110, 3, 'D', 16, 4352},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
constexpr BitCode kT43[] = {
    {0b00, 2, 'C', 0, 0},
    {0b01, 2, 'D', 4, 3},
    {0b100, 3, 'C', 0, 1},
    {0b101, 3, 'C', 0, 2},
    {0b110, 3, 'D', 6, 19},
    {0b1110, 4, 'D', 10, 83},
    {0b1111, 4, 'O', 32, 0},
};
// The D spans cover 2 to 17 and 18 to 65553. The constant 999999 lies beyond both, so its 4-bit
// code spares it the 4 + 32 bits of the O row.
constexpr BitCode kT44[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 4, 2},
    {0b110, 3, 'D', 16, 18},
    {0b1110, 4, 'C', 0, 999999},
    {0b1111, 4, 'O', 32, 0},
};
constexpr BitCode kT45[] = {
    {0b00, 2, 'C', 0, 999999},
    {0b01, 2, 'C', 0, 0},
    {0b10, 2, 'I', 4, 0},
    {0b110, 3, 'I', 8, 8},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT46[] = {
    {0b0, 1, 'C', 0, 2},
    {0b10, 2, 'D', 3, 3},
    {0b110, 3, 'D', 8, 11},
    {0b111, 3, 'O', 32, 0},
};
constexpr BitCode kT47[] = {
    {0b0, 1, 'D', 6, 0},
    {0b10, 2, 'D', 8, 64},
    {0b11, 2, 'O', 16, 0},
};
// With two 1-bit codes the first bit alone decides: 1 + 5 = 6 bits for 0 to 31, or 1 + 8 = 9 bits
// through the O row.
constexpr BitCode kT48[] = {
    {0b0, 1, 'D', 5, 0},
    {0b1, 1, 'O', 8, 0},
};
// clang-format on

} // namespace

// Being constexpr, the index is worked out by the compiler from the rows, so an edited row array
// gets a matching index with the next build. The index has to be defined before the table object
// that refers to it.
constexpr BitCodePrefixIndex kI1(kT1);
// The count comes from the array itself, so an added row needs no second change. Rows, count and
// index must come from the same number n; mixing two numbers would still compile and pair one
// table's rows with another's index.
const BitCodeTable T1 = {kT1, static_cast<int>(std::size(kT1)), kI1.pEntry, kI1.pDirect};
constexpr BitCodePrefixIndex kI2(kT2);
const BitCodeTable T2 = {kT2, static_cast<int>(std::size(kT2)), kI2.pEntry, kI2.pDirect};
constexpr BitCodePrefixIndex kI3(kT3);
const BitCodeTable T3 = {kT3, static_cast<int>(std::size(kT3)), kI3.pEntry, kI3.pDirect};
constexpr BitCodePrefixIndex kI4(kT4);
const BitCodeTable T4 = {kT4, static_cast<int>(std::size(kT4)), kI4.pEntry, kI4.pDirect};
constexpr BitCodePrefixIndex kI5(kT5);
const BitCodeTable T5 = {kT5, static_cast<int>(std::size(kT5)), kI5.pEntry, kI5.pDirect};
constexpr BitCodePrefixIndex kI6(kT6);
const BitCodeTable T6 = {kT6, static_cast<int>(std::size(kT6)), kI6.pEntry, kI6.pDirect};
constexpr BitCodePrefixIndex kI7(kT7);
const BitCodeTable T7 = {kT7, static_cast<int>(std::size(kT7)), kI7.pEntry, kI7.pDirect};
constexpr BitCodePrefixIndex kI8(kT8);
const BitCodeTable T8 = {kT8, static_cast<int>(std::size(kT8)), kI8.pEntry, kI8.pDirect};
constexpr BitCodePrefixIndex kI9(kT9);
const BitCodeTable T9 = {kT9, static_cast<int>(std::size(kT9)), kI9.pEntry, kI9.pDirect};
constexpr BitCodePrefixIndex kI10(kT10);
const BitCodeTable T10 = {kT10, static_cast<int>(std::size(kT10)), kI10.pEntry, kI10.pDirect};
constexpr BitCodePrefixIndex kI11(kT11);
const BitCodeTable T11 = {kT11, static_cast<int>(std::size(kT11)), kI11.pEntry, kI11.pDirect};
constexpr BitCodePrefixIndex kI12(kT12);
const BitCodeTable T12 = {kT12, static_cast<int>(std::size(kT12)), kI12.pEntry, kI12.pDirect};
constexpr BitCodePrefixIndex kI13(kT13);
const BitCodeTable T13 = {kT13, static_cast<int>(std::size(kT13)), kI13.pEntry, kI13.pDirect};
constexpr BitCodePrefixIndex kI14(kT14);
const BitCodeTable T14 = {kT14, static_cast<int>(std::size(kT14)), kI14.pEntry, kI14.pDirect};
constexpr BitCodePrefixIndex kI15(kT15);
const BitCodeTable T15 = {kT15, static_cast<int>(std::size(kT15)), kI15.pEntry, kI15.pDirect};
constexpr BitCodePrefixIndex kI16(kT16);
const BitCodeTable T16 = {kT16, static_cast<int>(std::size(kT16)), kI16.pEntry, kI16.pDirect};
constexpr BitCodePrefixIndex kI17(kT17);
const BitCodeTable T17 = {kT17, static_cast<int>(std::size(kT17)), kI17.pEntry, kI17.pDirect};
constexpr BitCodePrefixIndex kI18(kT18);
const BitCodeTable T18 = {kT18, static_cast<int>(std::size(kT18)), kI18.pEntry, kI18.pDirect};
constexpr BitCodePrefixIndex kI19(kT19);
const BitCodeTable T19 = {kT19, static_cast<int>(std::size(kT19)), kI19.pEntry, kI19.pDirect};
constexpr BitCodePrefixIndex kI20(kT20);
const BitCodeTable T20 = {kT20, static_cast<int>(std::size(kT20)), kI20.pEntry, kI20.pDirect};
constexpr BitCodePrefixIndex kI21(kT21);
const BitCodeTable T21 = {kT21, static_cast<int>(std::size(kT21)), kI21.pEntry, kI21.pDirect};
constexpr BitCodePrefixIndex kI22(kT22);
const BitCodeTable T22 = {kT22, static_cast<int>(std::size(kT22)), kI22.pEntry, kI22.pDirect};
constexpr BitCodePrefixIndex kI23(kT23);
const BitCodeTable T23 = {kT23, static_cast<int>(std::size(kT23)), kI23.pEntry, kI23.pDirect};
constexpr BitCodePrefixIndex kI24(kT24);
const BitCodeTable T24 = {kT24, static_cast<int>(std::size(kT24)), kI24.pEntry, kI24.pDirect};
constexpr BitCodePrefixIndex kI25(kT25);
const BitCodeTable T25 = {kT25, static_cast<int>(std::size(kT25)), kI25.pEntry, kI25.pDirect};
constexpr BitCodePrefixIndex kI26(kT26);
const BitCodeTable T26 = {kT26, static_cast<int>(std::size(kT26)), kI26.pEntry, kI26.pDirect};
constexpr BitCodePrefixIndex kI27(kT27);
const BitCodeTable T27 = {kT27, static_cast<int>(std::size(kT27)), kI27.pEntry, kI27.pDirect};
constexpr BitCodePrefixIndex kI28(kT28);
const BitCodeTable T28 = {kT28, static_cast<int>(std::size(kT28)), kI28.pEntry, kI28.pDirect};
constexpr BitCodePrefixIndex kI29(kT29);
const BitCodeTable T29 = {kT29, static_cast<int>(std::size(kT29)), kI29.pEntry, kI29.pDirect};
constexpr BitCodePrefixIndex kI30(kT30);
const BitCodeTable T30 = {kT30, static_cast<int>(std::size(kT30)), kI30.pEntry, kI30.pDirect};
constexpr BitCodePrefixIndex kI31(kT31);
const BitCodeTable T31 = {kT31, static_cast<int>(std::size(kT31)), kI31.pEntry, kI31.pDirect};
constexpr BitCodePrefixIndex kI32(kT32);
const BitCodeTable T32 = {kT32, static_cast<int>(std::size(kT32)), kI32.pEntry, kI32.pDirect};
constexpr BitCodePrefixIndex kI33(kT33);
const BitCodeTable T33 = {kT33, static_cast<int>(std::size(kT33)), kI33.pEntry, kI33.pDirect};
constexpr BitCodePrefixIndex kI34(kT34);
const BitCodeTable T34 = {kT34, static_cast<int>(std::size(kT34)), kI34.pEntry, kI34.pDirect};
constexpr BitCodePrefixIndex kI35(kT35);
const BitCodeTable T35 = {kT35, static_cast<int>(std::size(kT35)), kI35.pEntry, kI35.pDirect};
constexpr BitCodePrefixIndex kI36(kT36);
const BitCodeTable T36 = {kT36, static_cast<int>(std::size(kT36)), kI36.pEntry, kI36.pDirect};
constexpr BitCodePrefixIndex kI37(kT37);
const BitCodeTable T37 = {kT37, static_cast<int>(std::size(kT37)), kI37.pEntry, kI37.pDirect};
constexpr BitCodePrefixIndex kI38(kT38);
const BitCodeTable T38 = {kT38, static_cast<int>(std::size(kT38)), kI38.pEntry, kI38.pDirect};
constexpr BitCodePrefixIndex kI39(kT39);
const BitCodeTable T39 = {kT39, static_cast<int>(std::size(kT39)), kI39.pEntry, kI39.pDirect};
constexpr BitCodePrefixIndex kI40(kT40);
const BitCodeTable T40 = {kT40, static_cast<int>(std::size(kT40)), kI40.pEntry, kI40.pDirect};
constexpr BitCodePrefixIndex kI41(kT41);
const BitCodeTable T41 = {kT41, static_cast<int>(std::size(kT41)), kI41.pEntry, kI41.pDirect};
constexpr BitCodePrefixIndex kI42(kT42);
const BitCodeTable T42 = {kT42, static_cast<int>(std::size(kT42)), kI42.pEntry, kI42.pDirect};
constexpr BitCodePrefixIndex kI43(kT43);
const BitCodeTable T43 = {kT43, static_cast<int>(std::size(kT43)), kI43.pEntry, kI43.pDirect};
constexpr BitCodePrefixIndex kI44(kT44);
const BitCodeTable T44 = {kT44, static_cast<int>(std::size(kT44)), kI44.pEntry, kI44.pDirect};
constexpr BitCodePrefixIndex kI45(kT45);
const BitCodeTable T45 = {kT45, static_cast<int>(std::size(kT45)), kI45.pEntry, kI45.pDirect};
constexpr BitCodePrefixIndex kI46(kT46);
const BitCodeTable T46 = {kT46, static_cast<int>(std::size(kT46)), kI46.pEntry, kI46.pDirect};
constexpr BitCodePrefixIndex kI47(kT47);
const BitCodeTable T47 = {kT47, static_cast<int>(std::size(kT47)), kI47.pEntry, kI47.pDirect};
// A further table needs its row array, an index and table object like this pair, an entry at the
// end of the list in TableByNumber, and the higher upper bound there.
constexpr BitCodePrefixIndex kI48(kT48);
const BitCodeTable T48 = {kT48, static_cast<int>(std::size(kT48)), kI48.pEntry, kI48.pDirect};

// Numbers count from 1, as in the names: 1 gives T1 and 48 gives T48, while 0, 49 and negative
// numbers give null, which the caller has to expect.
const BitCodeTable* TableByNumber(int n)
{
    // The position is the number less one, so the order of this list is part of the function's
    // meaning. It holds addresses only; the objects live as long as the program and callers must
    // not free them.
    static const BitCodeTable* const all[] = {
        &T1,  &T2,  &T3,  &T4,  &T5,  &T6,  &T7,  &T8,  &T9,  &T10, &T11, &T12,
        &T13, &T14, &T15, &T16, &T17, &T18, &T19, &T20, &T21, &T22, &T23, &T24,
        &T25, &T26, &T27, &T28, &T29, &T30, &T31, &T32, &T33, &T34, &T35, &T36,
        &T37, &T38, &T39, &T40, &T41, &T42, &T43, &T44, &T45, &T46, &T47, &T48,
    };
    // The range is tested before the array is touched, so a number taken from outside cannot reach
    // past the 48 entries.
    return n >= 1 && n <= 48 ? all[n - 1] : nullptr;
}

} // namespace bitcode
