/*
 * Ties each code list in codes to a lookup index and publishes the pair as a BitCodeTable. For
 * every list an index object is built at compile time, and the table then combines the list, its
 * length and the index's pEntry and pDirect. Three lists get a second table with a different
 * direct lookup. TableByNumber turns a number from 1 to 48 into the address of the matching table.
 * Everything here is constant, so threads can read it without a lock.
 */
#include "core/wire/BitCodeTables.h"

#include <iterator>

namespace bitcode
{

// Being constexpr, the index is worked out by the compiler and is ready before any start-up code
// runs; a list that its constructor cannot process in a constant expression stops the build
// instead of failing at run time. It also has static lifetime, which matters because the table
// below refers to its contents. The name is local to this source, since constexpr at namespace
// scope gives internal linkage.
constexpr BitCodePrefixIndex kI1(codes::kT1);
// std::size counts the elements, not the bytes, and is cast because it yields an unsigned size_t,
// which braces would not narrow silently to int.
const BitCodeTable T1 = {codes::kT1, static_cast<int>(std::size(codes::kT1)), kI1.pEntry,
                         kI1.pDirect};
// The same number has to appear in all parts of a pair: list, length, pEntry and pDirect. Nothing
// in the initialiser checks this, so a slip such as kI1.pEntry in T2 would join the codes of one
// list to the index of another.
constexpr BitCodePrefixIndex kI2(codes::kT2);
const BitCodeTable T2 = {codes::kT2, static_cast<int>(std::size(codes::kT2)), kI2.pEntry,
                         kI2.pDirect};
constexpr BitCodePrefixIndex kI3(codes::kT3);
const BitCodeTable T3 = {codes::kT3, static_cast<int>(std::size(codes::kT3)), kI3.pEntry,
                         kI3.pDirect};
constexpr BitCodePrefixIndex kI4(codes::kT4);
const BitCodeTable T4 = {codes::kT4, static_cast<int>(std::size(codes::kT4)), kI4.pEntry,
                         kI4.pDirect};
constexpr BitCodePrefixIndex kI5(codes::kT5);
const BitCodeTable T5 = {codes::kT5, static_cast<int>(std::size(codes::kT5)), kI5.pEntry,
                         kI5.pDirect};
constexpr BitCodePrefixIndex kI6(codes::kT6);
const BitCodeTable T6 = {codes::kT6, static_cast<int>(std::size(codes::kT6)), kI6.pEntry,
                         kI6.pDirect};
constexpr BitCodePrefixIndex kI7(codes::kT7);
const BitCodeTable T7 = {codes::kT7, static_cast<int>(std::size(codes::kT7)), kI7.pEntry,
                         kI7.pDirect};
constexpr BitCodePrefixIndex kI8(codes::kT8);
const BitCodeTable T8 = {codes::kT8, static_cast<int>(std::size(codes::kT8)), kI8.pEntry,
                         kI8.pDirect};
constexpr BitCodePrefixIndex kI9(codes::kT9);
const BitCodeTable T9 = {codes::kT9, static_cast<int>(std::size(codes::kT9)), kI9.pEntry,
                         kI9.pDirect};
// Each index must stand above the table that uses it, as the name has to be declared first; the
// order of the pairs among themselves does not matter, because TableByNumber goes by its own
// array.
constexpr BitCodePrefixIndex kI10(codes::kT10);
const BitCodeTable T10 = {codes::kT10, static_cast<int>(std::size(codes::kT10)), kI10.pEntry,
                          kI10.pDirect};
constexpr BitCodePrefixIndex kI11(codes::kT11);
const BitCodeTable T11 = {codes::kT11, static_cast<int>(std::size(codes::kT11)), kI11.pEntry,
                          kI11.pDirect};
constexpr BitCodePrefixIndex kI12(codes::kT12);
const BitCodeTable T12 = {codes::kT12, static_cast<int>(std::size(codes::kT12)), kI12.pEntry,
                          kI12.pDirect};
constexpr BitCodePrefixIndex kI13(codes::kT13);
const BitCodeTable T13 = {codes::kT13, static_cast<int>(std::size(codes::kT13)), kI13.pEntry,
                          kI13.pDirect};
constexpr BitCodePrefixIndex kI14(codes::kT14);
const BitCodeTable T14 = {codes::kT14, static_cast<int>(std::size(codes::kT14)), kI14.pEntry,
                          kI14.pDirect};
constexpr BitCodePrefixIndex kI15(codes::kT15);
const BitCodeTable T15 = {codes::kT15, static_cast<int>(std::size(codes::kT15)), kI15.pEntry,
                          kI15.pDirect};
constexpr BitCodePrefixIndex kI16(codes::kT16);
const BitCodeTable T16 = {codes::kT16, static_cast<int>(std::size(codes::kT16)), kI16.pEntry,
                          kI16.pDirect};
constexpr BitCodePrefixIndex kI17(codes::kT17);
const BitCodeTable T17 = {codes::kT17, static_cast<int>(std::size(codes::kT17)), kI17.pEntry,
                          kI17.pDirect};
constexpr BitCodePrefixIndex kI18(codes::kT18);
const BitCodeTable T18 = {codes::kT18, static_cast<int>(std::size(codes::kT18)), kI18.pEntry,
                          kI18.pDirect};
constexpr BitCodePrefixIndex kI19(codes::kT19);
const BitCodeTable T19 = {codes::kT19, static_cast<int>(std::size(codes::kT19)), kI19.pEntry,
                          kI19.pDirect};
// However long its list is, each table has the one type BitCodeTable, with the length carried as a
// value. That is what lets TableByNumber return any of them through a single pointer type.
constexpr BitCodePrefixIndex kI20(codes::kT20);
const BitCodeTable T20 = {codes::kT20, static_cast<int>(std::size(codes::kT20)), kI20.pEntry,
                          kI20.pDirect};
constexpr BitCodePrefixIndex kI21(codes::kT21);
const BitCodeTable T21 = {codes::kT21, static_cast<int>(std::size(codes::kT21)), kI21.pEntry,
                          kI21.pDirect};
constexpr BitCodePrefixIndex kI22(codes::kT22);
const BitCodeTable T22 = {codes::kT22, static_cast<int>(std::size(codes::kT22)), kI22.pEntry,
                          kI22.pDirect};
constexpr BitCodePrefixIndex kI23(codes::kT23);
const BitCodeTable T23 = {codes::kT23, static_cast<int>(std::size(codes::kT23)), kI23.pEntry,
                          kI23.pDirect};
constexpr BitCodePrefixIndex kI24(codes::kT24);
const BitCodeTable T24 = {codes::kT24, static_cast<int>(std::size(codes::kT24)), kI24.pEntry,
                          kI24.pDirect};
// Adding a code to a list or removing one needs no edit in these pairs: both the length and the
// index are derived from the array when it is compiled again.
constexpr BitCodePrefixIndex kI25(codes::kT25);
const BitCodeTable T25 = {codes::kT25, static_cast<int>(std::size(codes::kT25)), kI25.pEntry,
                          kI25.pDirect};
constexpr BitCodePrefixIndex kI26(codes::kT26);
const BitCodeTable T26 = {codes::kT26, static_cast<int>(std::size(codes::kT26)), kI26.pEntry,
                          kI26.pDirect};
constexpr BitCodePrefixIndex kI27(codes::kT27);
const BitCodeTable T27 = {codes::kT27, static_cast<int>(std::size(codes::kT27)), kI27.pEntry,
                          kI27.pDirect};
constexpr BitCodePrefixIndex kI28(codes::kT28);
const BitCodeTable T28 = {codes::kT28, static_cast<int>(std::size(codes::kT28)), kI28.pEntry,
                          kI28.pDirect};
constexpr BitCodePrefixIndex kI29(codes::kT29);
const BitCodeTable T29 = {codes::kT29, static_cast<int>(std::size(codes::kT29)), kI29.pEntry,
                          kI29.pDirect};
constexpr BitCodePrefixIndex kI30(codes::kT30);
const BitCodeTable T30 = {codes::kT30, static_cast<int>(std::size(codes::kT30)), kI30.pEntry,
                          kI30.pDirect};
constexpr BitCodePrefixIndex kI31(codes::kT31);
const BitCodeTable T31 = {codes::kT31, static_cast<int>(std::size(codes::kT31)), kI31.pEntry,
                          kI31.pDirect};
constexpr BitCodePrefixIndex kI32(codes::kT32);
const BitCodeTable T32 = {codes::kT32, static_cast<int>(std::size(codes::kT32)), kI32.pEntry,
                          kI32.pDirect};
constexpr BitCodePrefixIndex kI33(codes::kT33);
const BitCodeTable T33 = {codes::kT33, static_cast<int>(std::size(codes::kT33)), kI33.pEntry,
                          kI33.pDirect};
constexpr BitCodePrefixIndex kI34(codes::kT34);
const BitCodeTable T34 = {codes::kT34, static_cast<int>(std::size(codes::kT34)), kI34.pEntry,
                          kI34.pDirect};
constexpr BitCodePrefixIndex kI35(codes::kT35);
const BitCodeTable T35 = {codes::kT35, static_cast<int>(std::size(codes::kT35)), kI35.pEntry,
                          kI35.pDirect};
constexpr BitCodePrefixIndex kI36(codes::kT36);
const BitCodeTable T36 = {codes::kT36, static_cast<int>(std::size(codes::kT36)), kI36.pEntry,
                          kI36.pDirect};
constexpr BitCodePrefixIndex kI37(codes::kT37);
const BitCodeTable T37 = {codes::kT37, static_cast<int>(std::size(codes::kT37)), kI37.pEntry,
                          kI37.pDirect};
constexpr BitCodePrefixIndex kI38(codes::kT38);
const BitCodeTable T38 = {codes::kT38, static_cast<int>(std::size(codes::kT38)), kI38.pEntry,
                          kI38.pDirect};
// The indexes kI39, kI40 and kI41 serve two tables each: the plain one next to them and the W
// table further down, which takes its pEntry from the same object. A change to one of these three
// lists therefore reaches both tables.
constexpr BitCodePrefixIndex kI39(codes::kT39);
const BitCodeTable T39 = {codes::kT39, static_cast<int>(std::size(codes::kT39)), kI39.pEntry,
                          kI39.pDirect};
constexpr BitCodePrefixIndex kI40(codes::kT40);
const BitCodeTable T40 = {codes::kT40, static_cast<int>(std::size(codes::kT40)), kI40.pEntry,
                          kI40.pDirect};
constexpr BitCodePrefixIndex kI41(codes::kT41);
const BitCodeTable T41 = {codes::kT41, static_cast<int>(std::size(codes::kT41)), kI41.pEntry,
                          kI41.pDirect};
constexpr BitCodePrefixIndex kI42(codes::kT42);
const BitCodeTable T42 = {codes::kT42, static_cast<int>(std::size(codes::kT42)), kI42.pEntry,
                          kI42.pDirect};
constexpr BitCodePrefixIndex kI43(codes::kT43);
const BitCodeTable T43 = {codes::kT43, static_cast<int>(std::size(codes::kT43)), kI43.pEntry,
                          kI43.pDirect};
constexpr BitCodePrefixIndex kI44(codes::kT44);
const BitCodeTable T44 = {codes::kT44, static_cast<int>(std::size(codes::kT44)), kI44.pEntry,
                          kI44.pDirect};
constexpr BitCodePrefixIndex kI45(codes::kT45);
const BitCodeTable T45 = {codes::kT45, static_cast<int>(std::size(codes::kT45)), kI45.pEntry,
                          kI45.pDirect};
constexpr BitCodePrefixIndex kI46(codes::kT46);
const BitCodeTable T46 = {codes::kT46, static_cast<int>(std::size(codes::kT46)), kI46.pEntry,
                          kI46.pDirect};
constexpr BitCodePrefixIndex kI47(codes::kT47);
const BitCodeTable T47 = {codes::kT47, static_cast<int>(std::size(codes::kT47)), kI47.pEntry,
                          kI47.pDirect};
// Last of the numbered pairs. A further one would need its index and table here, its address at
// the end of the array in TableByNumber, and a higher upper bound in the range test there; without
// the last step the new number would still give null.
constexpr BitCodePrefixIndex kI48(codes::kT48);
const BitCodeTable T48 = {codes::kT48, static_cast<int>(std::size(codes::kT48)), kI48.pEntry,
                          kI48.pDirect};

// Both template arguments are written out because C++ does not deduce the remaining ones of a
// class template once some are given: naming the bit width means naming the list size as well.
constexpr BitCodeWideDirect<std::size(codes::kT39), wide::kDirectBits> kW39(codes::kT39);
// Same codes, length and pEntry as T39; only pDirect differs, coming from the lookup built for
// wide::kDirectBits. None of the four values is that bit width, so code reading pDirect has to
// know from its choice of table which lookup it holds.
const BitCodeTable T39W = {codes::kT39, static_cast<int>(std::size(codes::kT39)), kI39.pEntry,
                           kW39.pDirect};
constexpr BitCodeWideDirect<std::size(codes::kT40), wide::kDirectBits> kW40(codes::kT40);
const BitCodeTable T40W = {codes::kT40, static_cast<int>(std::size(codes::kT40)), kI40.pEntry,
                           kW40.pDirect};
constexpr BitCodeWideDirect<std::size(codes::kT41), wide::kDirectBits> kW41(codes::kT41);
const BitCodeTable T41W = {codes::kT41, static_cast<int>(std::size(codes::kT41)), kI41.pEntry,
                           kW41.pDirect};

// Gives the address of a table with static lifetime, so the caller may keep the pointer and must
// not delete it. The W tables have no number and are reached only by name.
const BitCodeTable* TableByNumber(int n)
{
    // Position decides the number: T1 sits at index 0 and T48 at index 47. An entry moved or left
    // out would shift the tables behind it to wrong numbers without any error from the compiler.
    static const BitCodeTable* const all[] = {
        &T1,  &T2,  &T3,  &T4,  &T5,  &T6,  &T7,  &T8,  &T9,  &T10, &T11, &T12,
        &T13, &T14, &T15, &T16, &T17, &T18, &T19, &T20, &T21, &T22, &T23, &T24,
        &T25, &T26, &T27, &T28, &T29, &T30, &T31, &T32, &T33, &T34, &T35, &T36,
        &T37, &T38, &T39, &T40, &T41, &T42, &T43, &T44, &T45, &T46, &T47, &T48,
    };
    // The range is tested before the array is touched: 1 gives all[0], 48 gives all[47], while 0,
    // 49 and negative numbers give null, which the caller has to check for.
    return n >= 1 && n <= 48 ? all[n - 1] : nullptr;
}

} // namespace bitcode
