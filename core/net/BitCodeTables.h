#pragma once
// The prefix-code tables of the compressed quote replies. They are part of the wire format: a
// server writes every value with exactly these codes, so an entry must never change.
//
// T1 is the count code of a reply (records, rows, days; never 0). T1-T35 serve the level-2,
// minute and bar records, T36 the block code of related-groups rows, T37-T48 the dynamic quote
// records; T31 and T32 code small step counts, T44 and T45 the order book's price ladder, in
// which 999999 is a marker. T30 has no entry for 111 and T32 none for 11111: such a code in a
// stream is an error.
#include "core/net/BitStream.h"

namespace bitcode
{

extern const BitCodeTable T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14, T15, T16;
extern const BitCodeTable T17, T18, T19, T20, T21, T22, T23, T24, T25, T26, T27, T28, T29, T30;
extern const BitCodeTable T31, T32, T33, T34, T35, T36, T37, T38, T39, T40, T41, T42, T43, T44;
extern const BitCodeTable T45, T46, T47, T48;

// The marker value of T44 and T45.
constexpr INT32 kLadderMarker = 999999;

// Table n (1-48), or nullptr.
const BitCodeTable* TableByNumber(int n);

} // namespace bitcode
