/*
 * Holds the prefix-code tables that DecodeValue uses to turn bits into numbers. Each kT array
 * lists the rows of one table, a BitCodeTable of the same number pairs it with its row count, and
 * TableByNumber picks one at run time. A row's base usually starts where the range of another row
 * ends, so changing a row's data bits means moving the bases that build on it. Each table has one
 * 'O' row, whose raw bits reach values that the other rows cannot. The rows describe the incoming
 * bits, so a changed code, width or base makes the same data decode differently.
 */
#include "core/BitCodeTables.h"

#include <iterator>

namespace bitcode
{

namespace
{

// {code, code length, kind, data bits, base}; one entry per line, in search order.
// clang-format off
const BitCode kT1[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 7, 2},
    {0b110, 3, 'D', 12, 130},
    {0b1110, 4, 'D', 16, 4226},
    {0b1111, 4, 'O', 32, 0},
};
// 3 and 6 have codes of their own although the 4-bit row covers 0-15 too: 3 takes 1 bit as the
// constant, 6 bits through that row.
const BitCode kT2[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 6},
    {0b1110, 4, 'D', 8, 16},
    {0b1111, 4, 'O', 18, 0},
};
// The shortest code belongs to the middle range, 256-65791; 0-255 follows under 10, and 65792 is
// 256 + 65536.
const BitCode kT3[] = {
    {0b0, 1, 'D', 16, 256},
    {0b10, 2, 'D', 8, 0},
    {0b110, 3, 'D', 24, 65792},
    {0b111, 3, 'O', 32, 0},
};
// Signed ranges that join on both sides of zero. The 2-bit row gives -2 to 1, the 4-bit row with
// base 2 gives 2 to 9 and -3 to -10, and the next base is therefore 10.
const BitCode kT4[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'I', 2, 0},
    {0b110, 3, 'I', 4, 2},
    {0b1110, 4, 'I', 8, 10},
    {0b11110, 5, 'I', 16, 138},
    {0b11111, 5, 'O', 32, 0},
};
// The 'H' rows send whole hundreds in fewer bits: 2100 is 10 plus 8 data bits holding 5, (5 + 16)
// * 100. Other values use the 'D' rows, which count from 0 again.
const BitCode kT5[] = {
    {0b0, 1, 'H', 4, 0},
    {0b10, 2, 'H', 8, 16},
    {0b1100, 4, 'H', 12, 272},
    {0b1101, 4, 'D', 12, 0},
    {0b1110, 4, 'D', 16, 4096},
    {0b11110, 5, 'D', 24, 69632},
    {0b11111, 5, 'O', 32, 0},
};
// Joined unsigned ranges: 0-4095, 4096-69631, then 69632 upwards.
const BitCode kT6[] = {
    {0b0, 1, 'D', 12, 0},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'D', 24, 69632},
    {0b111, 3, 'O', 32, 0},
};
// Signed rows: the base grows by half of the previous row's span, 2048 + 32768 = 34816, because
// one data bit is the sign.
const BitCode kT7[] = {
    {0b0, 1, 'I', 12, 0},
    {0b10, 2, 'I', 16, 2048},
    {0b110, 3, 'I', 24, 34816},
    {0b111, 3, 'O', 32, 0},
};
// 0 has a 5-bit code of its own because the 'D' rows start at 3; the last of them covers
// 339-16722.
const BitCode kT8[] = {
    {0b00, 2, 'C', 0, 1},
    {0b01, 2, 'C', 0, 2},
    {0b10, 2, 'D', 4, 3},
    {0b110, 3, 'D', 6, 19},
    {0b1110, 4, 'D', 8, 83},
    {0b11110, 5, 'C', 0, 0},
    {0b111110, 6, 'D', 14, 339},
    {0b111111, 6, 'O', 32, 0},
};
// Ranges run 0, 1, 2-9, 10-73, 74-4169; the escape has 18 bits, not 32.
const BitCode kT9[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b110, 3, 'D', 3, 2},
    {0b1110, 4, 'D', 6, 10},
    {0b11110, 5, 'D', 12, 74},
    {0b11111, 5, 'O', 18, 0},
};
// The hundreds start at base 1, so the shortest row gives 100-1600; 0 comes from the 8-bit 'D'
// row.
const BitCode kT10[] = {
    {0b0, 1, 'H', 4, 1},
    {0b10, 2, 'H', 7, 17},
    {0b1100, 4, 'H', 10, 145},
    {0b1101, 4, 'D', 8, 0},
    {0b1110, 4, 'D', 12, 256},
    {0b11110, 5, 'D', 16, 4352},
    {0b11111, 5, 'O', 32, 0},
};
// Ranges are not in ascending order: 4352-69887 has the 1-bit code and 0-255 the 3-bit one. Each
// base still joins the range below it, as in 69888 + 1048576 = 1118464.
const BitCode kT11[] = {
    {0b0, 1, 'D', 16, 4352},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 8, 0},
    {0b1110, 4, 'D', 20, 69888},
    {0b11110, 5, 'D', 24, 1118464},
    {0b11111, 5, 'O', 32, 0},
};
// 1 can arrive as the single bit 0 or through the 6-bit row, which covers 0-63.
const BitCode kT12[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 6, 0},
    {0b11, 2, 'O', 24, 0},
};
const BitCode kT13[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 8, 16},
    {0b11, 2, 'O', 16, 0},
};
// The 16-bit row stands before the 8-bit one, yet its base 266 follows from that row's range,
// 10-265. 0 can come only through the escape.
const BitCode kT14[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 3, 2},
    {0b110, 3, 'D', 16, 266},
    {0b1110, 4, 'D', 8, 10},
    {0b1111, 4, 'O', 32, 0},
};
// The 12-bit row holds the low range 0-4095 and the 1-bit code the one above it, 4096-69631.
const BitCode kT15[] = {
    {0b0, 1, 'D', 16, 4096},
    {0b10, 2, 'D', 12, 0},
    {0b110, 3, 'D', 20, 69632},
    {0b111, 3, 'O', 32, 0},
};
// The lowest range, 0-15, has the third code; the others go on from 16, 272 and 4368.
const BitCode kT16[] = {
    {0b0, 1, 'D', 8, 16},
    {0b10, 2, 'D', 12, 272},
    {0b110, 3, 'D', 4, 0},
    {0b1110, 4, 'D', 16, 4368},
    {0b1111, 4, 'O', 24, 0},
};
// 0 takes 3 bits as a constant but 6 through the 4-bit row; both decode alike.
const BitCode kT17[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 0},
    {0b111, 3, 'O', 18, 0},
};
// Only 0 and 1 have short forms; other values arrive in the 7-bit escape.
const BitCode kT18[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b11, 2, 'O', 7, 0},
};
const BitCode kT19[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 6, 16},
    {0b110, 3, 'D', 8, 80},
    {0b111, 3, 'O', 32, 0},
};
// The ranges start at 1 (1-4, 5-20, 21-276), so 0 needs the escape.
const BitCode kT20[] = {
    {0b0, 1, 'D', 2, 1},
    {0b10, 2, 'D', 4, 5},
    {0b110, 3, 'D', 8, 21},
    {0b111, 3, 'O', 32, 0},
};
// The third 'H' row has 14 data bits, so hundreds reach (16383 + 272) * 100 = 1665500.
const BitCode kT21[] = {
    {0b0, 1, 'H', 4, 0},
    {0b10, 2, 'H', 8, 16},
    {0b1100, 4, 'H', 14, 272},
    {0b1101, 4, 'D', 12, 0},
    {0b1110, 4, 'D', 16, 4096},
    {0b11110, 5, 'D', 20, 69632},
    {0b11111, 5, 'O', 32, 0},
};
// 0 alone costs one bit; 1-16 and 17-272 follow.
const BitCode kT22[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'D', 4, 1},
    {0b110, 3, 'D', 8, 17},
    {0b111, 3, 'O', 16, 0},
};
// Starts at 1, then 2-33 and 34-289; 0 needs the escape.
const BitCode kT23[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 5, 2},
    {0b110, 3, 'D', 8, 34},
    {0b111, 3, 'O', 16, 0},
};
// Signed rows reaching -8 to 7, then out to 39 and -40, 167 and -168, 32935 and -32936.
const BitCode kT24[] = {
    {0b0, 1, 'I', 4, 0},
    {0b10, 2, 'I', 6, 8},
    {0b110, 3, 'I', 8, 40},
    {0b1110, 4, 'I', 16, 168},
    {0b1111, 4, 'O', 32, 0},
};
// Three ranges up to 335, then a 16-bit row from 336 to 65871.
const BitCode kT25[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 6, 16},
    {0b110, 3, 'D', 8, 80},
    {0b1110, 4, 'D', 16, 336},
    {0b1111, 4, 'O', 32, 0},
};
// Every code has 2 bits, so the widest signed row takes 30 bits and still fits a single read; only
// the escape, at 34, does not.
const BitCode kT26[] = {
    {0b00, 2, 'I', 16, 0},
    {0b01, 2, 'I', 24, 32768},
    {0b10, 2, 'I', 28, 8421376},
    {0b11, 2, 'O', 32, 0},
};
const BitCode kT27[] = {
    {0b0, 1, 'D', 8, 0},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 16, 4352},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
// Signed rows with 2-bit codes: -128 to 127, then out to 1151 and -1152, then to 5247 and -5248.
const BitCode kT28[] = {
    {0b00, 2, 'I', 8, 0},
    {0b01, 2, 'I', 11, 128},
    {0b10, 2, 'I', 13, 1152},
    {0b11, 2, 'O', 32, 0},
};
// The 3-bit row gives -4 to 3, so the next base is 4, and then 4 + 32 = 36 and 36 + 512 = 548.
const BitCode kT29[] = {
    {0b0, 1, 'I', 3, 0},
    {0b10, 2, 'I', 6, 4},
    {0b110, 3, 'I', 10, 36},
    {0b1110, 4, 'I', 14, 548},
    {0b1111, 4, 'O', 32, 0},
};
// No row has the code 111, so data that starts with it ends in ErrNoCode.
const BitCode kT30[] = {
    {0b0, 1, 'D', 10, 0},
    {0b10, 2, 'D', 12, 1024},
    {0b110, 3, 'O', 16, 0},
};
// 2 has a longer code than 1 and 3. The 'D' rows start at 4, which leaves 0 to the escape.
const BitCode kT31[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'C', 0, 3},
    {0b1100, 4, 'C', 0, 2},
    {0b1101, 4, 'D', 4, 4},
    {0b1110, 4, 'D', 8, 20},
    {0b1111, 4, 'O', 16, 0},
};
// 2 has no constant and takes 9 bits through the 11100 row. The code 11111 has no row and ends in
// ErrNoCode.
const BitCode kT32[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b110, 3, 'C', 0, 3},
    {0b11100, 5, 'D', 4, 0},
    {0b11101, 5, 'D', 8, 16},
    {0b11110, 5, 'O', 16, 0},
};
// Covers 0-31 and 32-287; anything larger needs the 12-bit escape.
const BitCode kT33[] = {
    {0b0, 1, 'D', 5, 0},
    {0b10, 2, 'D', 8, 32},
    {0b11, 2, 'O', 12, 0},
};
// The escape is not the last row here, so find it by its kind and not by position. 0 takes 4 bits
// as the constant 1111, against 16 through the 12-bit row.
const BitCode kT34[] = {
    {0b0, 1, 'D', 24, 69632},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'O', 32, 0},
    {0b1110, 4, 'D', 12, 0},
    {0b1111, 4, 'C', 0, 0},
};
const BitCode kT35[] = {
    {0b0, 1, 'D', 16, 4352},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 8, 0},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
// Only two ranges: 24 data bits follow directly on the 12-bit row, from 4096.
const BitCode kT36[] = {
    {0b0, 1, 'D', 12, 0},
    {0b10, 2, 'D', 24, 4096},
    {0b11, 2, 'O', 32, 0},
};
const BitCode kT37[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 6},
    {0b111, 3, 'O', 18, 0},
};
// The widest range has the shortest code: a value from 69632 takes 25 bits, one below 4096 takes
// 15.
const BitCode kT38[] = {
    {0b0, 1, 'D', 24, 69632},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'D', 12, 0},
    {0b111, 3, 'O', 32, 0},
};
const BitCode kT39[] = {
    {0b0, 1, 'H', 8, 16},
    {0b10, 2, 'H', 4, 0},
    {0b110, 3, 'H', 12, 272},
    {0b11100, 5, 'D', 12, 0},
    {0b11101, 5, 'D', 16, 4096},
    {0b11110, 5, 'D', 24, 69632},
    {0b11111, 5, 'O', 32, 0},
};
// Signed hundreds: in the second row s = -1 gives (-1 - 32) * 100 = -3300 and s = 0 gives 3200.
// Values that are not whole hundreds use the 'I' rows.
const BitCode kT40[] = {
    {0b0, 1, 'h', 6, 0},
    {0b10, 2, 'h', 8, 32},
    {0b110, 3, 'h', 12, 160},
    {0b11100, 5, 'I', 12, 0},
    {0b11101, 5, 'I', 16, 2048},
    {0b11110, 5, 'I', 24, 34816},
    {0b11111, 5, 'O', 32, 0},
};
// Five signed ranges; the bases grow by 8, 128, 2048 and 32768, half the span of the row before.
const BitCode kT41[] = {
    {0b00, 2, 'I', 4, 0},
    {0b01, 2, 'I', 8, 8},
    {0b100, 3, 'I', 12, 136},
    {0b101, 3, 'I', 16, 2184},
    {0b110, 3, 'I', 24, 34952},
    {0b111, 3, 'O', 32, 0},
};
const BitCode kT42[] = {
    {0b0, 1, 'D', 12, 256},
    {0b10, 2, 'D', 8, 0},
    {0b110, 3, 'D', 16, 4352},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
// 0, 1 and 2 are constants, and the 'D' rows join from 3: 3-18, 19-82, 83-1106.
const BitCode kT43[] = {
    {0b00, 2, 'C', 0, 0},
    {0b01, 2, 'D', 4, 3},
    {0b100, 3, 'C', 0, 1},
    {0b101, 3, 'C', 0, 2},
    {0b110, 3, 'D', 6, 19},
    {0b1110, 4, 'D', 10, 83},
    {0b1111, 4, 'O', 32, 0},
};
// 999999 lies above the last 'D' range, which ends at 65553; as a constant it takes 4 bits instead
// of the escape's 36. It comes back as a plain value, not as an escape.
const BitCode kT44[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 4, 2},
    {0b110, 3, 'D', 16, 18},
    {0b1110, 4, 'C', 0, 999999},
    {0b1111, 4, 'O', 32, 0},
};
// 0 is both a constant (2 bits) and a value of the 4-bit signed row (6 bits).
const BitCode kT45[] = {
    {0b00, 2, 'C', 0, 999999},
    {0b01, 2, 'C', 0, 0},
    {0b10, 2, 'I', 4, 0},
    {0b110, 3, 'I', 8, 8},
    {0b111, 3, 'O', 32, 0},
};
// The ranges start at 2, so 0 and 1 need the escape.
const BitCode kT46[] = {
    {0b0, 1, 'C', 0, 2},
    {0b10, 2, 'D', 3, 3},
    {0b110, 3, 'D', 8, 11},
    {0b111, 3, 'O', 32, 0},
};
const BitCode kT47[] = {
    {0b0, 1, 'D', 6, 0},
    {0b10, 2, 'D', 8, 64},
    {0b11, 2, 'O', 16, 0},
};
// One bit decides: 0 brings a 5-bit value, 1 an 8-bit raw one.
const BitCode kT48[] = {
    {0b0, 1, 'D', 5, 0},
    {0b1, 1, 'O', 8, 0},
};
// clang-format on

} // namespace

// The count comes from the array, so an added row is searched without further changes. pByPrefix
// stays null in these definitions, which makes DecodeValue search the rows in order.
const BitCodeTable T1 = {kT1, static_cast<int>(std::size(kT1))};
const BitCodeTable T2 = {kT2, static_cast<int>(std::size(kT2))};
const BitCodeTable T3 = {kT3, static_cast<int>(std::size(kT3))};
const BitCodeTable T4 = {kT4, static_cast<int>(std::size(kT4))};
const BitCodeTable T5 = {kT5, static_cast<int>(std::size(kT5))};
const BitCodeTable T6 = {kT6, static_cast<int>(std::size(kT6))};
const BitCodeTable T7 = {kT7, static_cast<int>(std::size(kT7))};
const BitCodeTable T8 = {kT8, static_cast<int>(std::size(kT8))};
const BitCodeTable T9 = {kT9, static_cast<int>(std::size(kT9))};
const BitCodeTable T10 = {kT10, static_cast<int>(std::size(kT10))};
const BitCodeTable T11 = {kT11, static_cast<int>(std::size(kT11))};
const BitCodeTable T12 = {kT12, static_cast<int>(std::size(kT12))};
const BitCodeTable T13 = {kT13, static_cast<int>(std::size(kT13))};
const BitCodeTable T14 = {kT14, static_cast<int>(std::size(kT14))};
const BitCodeTable T15 = {kT15, static_cast<int>(std::size(kT15))};
const BitCodeTable T16 = {kT16, static_cast<int>(std::size(kT16))};
const BitCodeTable T17 = {kT17, static_cast<int>(std::size(kT17))};
const BitCodeTable T18 = {kT18, static_cast<int>(std::size(kT18))};
const BitCodeTable T19 = {kT19, static_cast<int>(std::size(kT19))};
const BitCodeTable T20 = {kT20, static_cast<int>(std::size(kT20))};
const BitCodeTable T21 = {kT21, static_cast<int>(std::size(kT21))};
const BitCodeTable T22 = {kT22, static_cast<int>(std::size(kT22))};
const BitCodeTable T23 = {kT23, static_cast<int>(std::size(kT23))};
const BitCodeTable T24 = {kT24, static_cast<int>(std::size(kT24))};
const BitCodeTable T25 = {kT25, static_cast<int>(std::size(kT25))};
const BitCodeTable T26 = {kT26, static_cast<int>(std::size(kT26))};
const BitCodeTable T27 = {kT27, static_cast<int>(std::size(kT27))};
const BitCodeTable T28 = {kT28, static_cast<int>(std::size(kT28))};
const BitCodeTable T29 = {kT29, static_cast<int>(std::size(kT29))};
const BitCodeTable T30 = {kT30, static_cast<int>(std::size(kT30))};
const BitCodeTable T31 = {kT31, static_cast<int>(std::size(kT31))};
const BitCodeTable T32 = {kT32, static_cast<int>(std::size(kT32))};
const BitCodeTable T33 = {kT33, static_cast<int>(std::size(kT33))};
const BitCodeTable T34 = {kT34, static_cast<int>(std::size(kT34))};
const BitCodeTable T35 = {kT35, static_cast<int>(std::size(kT35))};
const BitCodeTable T36 = {kT36, static_cast<int>(std::size(kT36))};
const BitCodeTable T37 = {kT37, static_cast<int>(std::size(kT37))};
const BitCodeTable T38 = {kT38, static_cast<int>(std::size(kT38))};
const BitCodeTable T39 = {kT39, static_cast<int>(std::size(kT39))};
const BitCodeTable T40 = {kT40, static_cast<int>(std::size(kT40))};
const BitCodeTable T41 = {kT41, static_cast<int>(std::size(kT41))};
const BitCodeTable T42 = {kT42, static_cast<int>(std::size(kT42))};
const BitCodeTable T43 = {kT43, static_cast<int>(std::size(kT43))};
const BitCodeTable T44 = {kT44, static_cast<int>(std::size(kT44))};
const BitCodeTable T45 = {kT45, static_cast<int>(std::size(kT45))};
const BitCodeTable T46 = {kT46, static_cast<int>(std::size(kT46))};
const BitCodeTable T47 = {kT47, static_cast<int>(std::size(kT47))};
const BitCodeTable T48 = {kT48, static_cast<int>(std::size(kT48))};

// Numbers start at 1: n = 1 gives all[0], n = 48 gives all[47], and 0, negative or larger numbers
// give null, which callers must check for. A new table needs both a place in the array and a
// higher bound.
const BitCodeTable* TableByNumber(int n)
{
    static const BitCodeTable* const all[] = {
        &T1,  &T2,  &T3,  &T4,  &T5,  &T6,  &T7,  &T8,  &T9,  &T10, &T11, &T12,
        &T13, &T14, &T15, &T16, &T17, &T18, &T19, &T20, &T21, &T22, &T23, &T24,
        &T25, &T26, &T27, &T28, &T29, &T30, &T31, &T32, &T33, &T34, &T35, &T36,
        &T37, &T38, &T39, &T40, &T41, &T42, &T43, &T44, &T45, &T46, &T47, &T48,
    };
    return n >= 1 && n <= 48 ? all[n - 1] : nullptr;
}

} // namespace bitcode
