#pragma once
// The prefix-code tables of the compressed quote replies. They are part of the wire format: a
// server writes every value with exactly these codes, so an entry must never change.
//
// T1 is the count code of a reply (records, rows, days; never 0). T1-T35 serve the level-2,
// minute and bar records, T36 the block code of related-groups rows, T37-T48 the dynamic quote
// records; T31 and T32 code small step counts, T44 and T45 the order book's price ladder, in
// which 999999 is a marker. T30 has no entry for 111 and T32 none for 11111: such a code in a
// stream is an error.
#include "core/wire/BitStream.h"

#include <cstdint>
#include <iterator>

namespace bitcode
{

// The entries, in the header so that readers compiled against a table know its rules
// (BitCodeRules).
namespace codes
{
// {code, code length, kind, data bits, base}; one entry per line, in search order.
// clang-format off
inline constexpr BitCode kT1[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 7, 2},
    {0b110, 3, 'D', 12, 130},
    {0b1110, 4, 'D', 16, 4226},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT2[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 6},
    {0b1110, 4, 'D', 8, 16},
    {0b1111, 4, 'O', 18, 0},
};
inline constexpr BitCode kT3[] = {
    {0b0, 1, 'D', 16, 256},
    {0b10, 2, 'D', 8, 0},
    {0b110, 3, 'D', 24, 65792},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT4[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'I', 2, 0},
    {0b110, 3, 'I', 4, 2},
    {0b1110, 4, 'I', 8, 10},
    {0b11110, 5, 'I', 16, 138},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT5[] = {
    {0b0, 1, 'H', 4, 0},
    {0b10, 2, 'H', 8, 16},
    {0b1100, 4, 'H', 12, 272},
    {0b1101, 4, 'D', 12, 0},
    {0b1110, 4, 'D', 16, 4096},
    {0b11110, 5, 'D', 24, 69632},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT6[] = {
    {0b0, 1, 'D', 12, 0},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'D', 24, 69632},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT7[] = {
    {0b0, 1, 'I', 12, 0},
    {0b10, 2, 'I', 16, 2048},
    {0b110, 3, 'I', 24, 34816},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT8[] = {
    {0b00, 2, 'C', 0, 1},
    {0b01, 2, 'C', 0, 2},
    {0b10, 2, 'D', 4, 3},
    {0b110, 3, 'D', 6, 19},
    {0b1110, 4, 'D', 8, 83},
    {0b11110, 5, 'C', 0, 0},
    {0b111110, 6, 'D', 14, 339},
    {0b111111, 6, 'O', 32, 0},
};
inline constexpr BitCode kT9[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b110, 3, 'D', 3, 2},
    {0b1110, 4, 'D', 6, 10},
    {0b11110, 5, 'D', 12, 74},
    {0b11111, 5, 'O', 18, 0},
};
inline constexpr BitCode kT10[] = {
    {0b0, 1, 'H', 4, 1},
    {0b10, 2, 'H', 7, 17},
    {0b1100, 4, 'H', 10, 145},
    {0b1101, 4, 'D', 8, 0},
    {0b1110, 4, 'D', 12, 256},
    {0b11110, 5, 'D', 16, 4352},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT11[] = {
    {0b0, 1, 'D', 16, 4352},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 8, 0},
    {0b1110, 4, 'D', 20, 69888},
    {0b11110, 5, 'D', 24, 1118464},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT12[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 6, 0},
    {0b11, 2, 'O', 24, 0},
};
inline constexpr BitCode kT13[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 8, 16},
    {0b11, 2, 'O', 16, 0},
};
inline constexpr BitCode kT14[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 3, 2},
    {0b110, 3, 'D', 16, 266},
    {0b1110, 4, 'D', 8, 10},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT15[] = {
    {0b0, 1, 'D', 16, 4096},
    {0b10, 2, 'D', 12, 0},
    {0b110, 3, 'D', 20, 69632},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT16[] = {
    {0b0, 1, 'D', 8, 16},
    {0b10, 2, 'D', 12, 272},
    {0b110, 3, 'D', 4, 0},
    {0b1110, 4, 'D', 16, 4368},
    {0b1111, 4, 'O', 24, 0},
};
inline constexpr BitCode kT17[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 0},
    {0b111, 3, 'O', 18, 0},
};
inline constexpr BitCode kT18[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b11, 2, 'O', 7, 0},
};
inline constexpr BitCode kT19[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 6, 16},
    {0b110, 3, 'D', 8, 80},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT20[] = {
    {0b0, 1, 'D', 2, 1},
    {0b10, 2, 'D', 4, 5},
    {0b110, 3, 'D', 8, 21},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT21[] = {
    {0b0, 1, 'H', 4, 0},
    {0b10, 2, 'H', 8, 16},
    {0b1100, 4, 'H', 14, 272},
    {0b1101, 4, 'D', 12, 0},
    {0b1110, 4, 'D', 16, 4096},
    {0b11110, 5, 'D', 20, 69632},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT22[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'D', 4, 1},
    {0b110, 3, 'D', 8, 17},
    {0b111, 3, 'O', 16, 0},
};
inline constexpr BitCode kT23[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 5, 2},
    {0b110, 3, 'D', 8, 34},
    {0b111, 3, 'O', 16, 0},
};
inline constexpr BitCode kT24[] = {
    {0b0, 1, 'I', 4, 0},
    {0b10, 2, 'I', 6, 8},
    {0b110, 3, 'I', 8, 40},
    {0b1110, 4, 'I', 16, 168},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT25[] = {
    {0b0, 1, 'D', 4, 0},
    {0b10, 2, 'D', 6, 16},
    {0b110, 3, 'D', 8, 80},
    {0b1110, 4, 'D', 16, 336},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT26[] = {
    {0b00, 2, 'I', 16, 0},
    {0b01, 2, 'I', 24, 32768},
    {0b10, 2, 'I', 28, 8421376},
    {0b11, 2, 'O', 32, 0},
};
inline constexpr BitCode kT27[] = {
    {0b0, 1, 'D', 8, 0},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 16, 4352},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT28[] = {
    {0b00, 2, 'I', 8, 0},
    {0b01, 2, 'I', 11, 128},
    {0b10, 2, 'I', 13, 1152},
    {0b11, 2, 'O', 32, 0},
};
inline constexpr BitCode kT29[] = {
    {0b0, 1, 'I', 3, 0},
    {0b10, 2, 'I', 6, 4},
    {0b110, 3, 'I', 10, 36},
    {0b1110, 4, 'I', 14, 548},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT30[] = {
    {0b0, 1, 'D', 10, 0},
    {0b10, 2, 'D', 12, 1024},
    {0b110, 3, 'O', 16, 0},
};
inline constexpr BitCode kT31[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'C', 0, 3},
    {0b1100, 4, 'C', 0, 2},
    {0b1101, 4, 'D', 4, 4},
    {0b1110, 4, 'D', 8, 20},
    {0b1111, 4, 'O', 16, 0},
};
inline constexpr BitCode kT32[] = {
    {0b0, 1, 'C', 0, 0},
    {0b10, 2, 'C', 0, 1},
    {0b110, 3, 'C', 0, 3},
    {0b11100, 5, 'D', 4, 0},
    {0b11101, 5, 'D', 8, 16},
    {0b11110, 5, 'O', 16, 0},
};
inline constexpr BitCode kT33[] = {
    {0b0, 1, 'D', 5, 0},
    {0b10, 2, 'D', 8, 32},
    {0b11, 2, 'O', 12, 0},
};
inline constexpr BitCode kT34[] = {
    {0b0, 1, 'D', 24, 69632},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'O', 32, 0},
    {0b1110, 4, 'D', 12, 0},
    {0b1111, 4, 'C', 0, 0},
};
inline constexpr BitCode kT35[] = {
    {0b0, 1, 'D', 16, 4352},
    {0b10, 2, 'D', 12, 256},
    {0b110, 3, 'D', 8, 0},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT36[] = {
    {0b0, 1, 'D', 12, 0},
    {0b10, 2, 'D', 24, 4096},
    {0b11, 2, 'O', 32, 0},
};
inline constexpr BitCode kT37[] = {
    {0b0, 1, 'C', 0, 3},
    {0b10, 2, 'D', 4, 0},
    {0b110, 3, 'C', 0, 6},
    {0b111, 3, 'O', 18, 0},
};
inline constexpr BitCode kT38[] = {
    {0b0, 1, 'D', 24, 69632},
    {0b10, 2, 'D', 16, 4096},
    {0b110, 3, 'D', 12, 0},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT39[] = {
    {0b0, 1, 'H', 8, 16},
    {0b10, 2, 'H', 4, 0},
    {0b110, 3, 'H', 12, 272},
    {0b11100, 5, 'D', 12, 0},
    {0b11101, 5, 'D', 16, 4096},
    {0b11110, 5, 'D', 24, 69632},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT40[] = {
    {0b0, 1, 'h', 6, 0},
    {0b10, 2, 'h', 8, 32},
    {0b110, 3, 'h', 12, 160},
    {0b11100, 5, 'I', 12, 0},
    {0b11101, 5, 'I', 16, 2048},
    {0b11110, 5, 'I', 24, 34816},
    {0b11111, 5, 'O', 32, 0},
};
inline constexpr BitCode kT41[] = {
    {0b00, 2, 'I', 4, 0},
    {0b01, 2, 'I', 8, 8},
    {0b100, 3, 'I', 12, 136},
    {0b101, 3, 'I', 16, 2184},
    {0b110, 3, 'I', 24, 34952},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT42[] = {
    {0b0, 1, 'D', 12, 256},
    {0b10, 2, 'D', 8, 0},
    {0b110, 3, 'D', 16, 4352},
    {0b1110, 4, 'D', 24, 69888},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT43[] = {
    {0b00, 2, 'C', 0, 0},
    {0b01, 2, 'D', 4, 3},
    {0b100, 3, 'C', 0, 1},
    {0b101, 3, 'C', 0, 2},
    {0b110, 3, 'D', 6, 19},
    {0b1110, 4, 'D', 10, 83},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT44[] = {
    {0b0, 1, 'C', 0, 1},
    {0b10, 2, 'D', 4, 2},
    {0b110, 3, 'D', 16, 18},
    {0b1110, 4, 'C', 0, 999999},
    {0b1111, 4, 'O', 32, 0},
};
inline constexpr BitCode kT45[] = {
    {0b00, 2, 'C', 0, 999999},
    {0b01, 2, 'C', 0, 0},
    {0b10, 2, 'I', 4, 0},
    {0b110, 3, 'I', 8, 8},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT46[] = {
    {0b0, 1, 'C', 0, 2},
    {0b10, 2, 'D', 3, 3},
    {0b110, 3, 'D', 8, 11},
    {0b111, 3, 'O', 32, 0},
};
inline constexpr BitCode kT47[] = {
    {0b0, 1, 'D', 6, 0},
    {0b10, 2, 'D', 8, 64},
    {0b11, 2, 'O', 16, 0},
};
inline constexpr BitCode kT48[] = {
    {0b0, 1, 'D', 5, 0},
    {0b1, 1, 'O', 8, 0},
};
// clang-format on
} // namespace codes

extern const BitCodeTable T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14, T15, T16;
extern const BitCodeTable T17, T18, T19, T20, T21, T22, T23, T24, T25, T26, T27, T28, T29, T30;
extern const BitCodeTable T31, T32, T33, T34, T35, T36, T37, T38, T39, T40, T41, T42, T43, T44;
extern const BitCodeTable T45, T46, T47, T48;

// The same tables with their rules, for readers compiled against them.
namespace ruled
{
inline constexpr BitCodeTableRef<RulesOf(codes::kT1), ShortCodesFirst(codes::kT1)> T1{bitcode::T1};
inline constexpr BitCodeTableRef<RulesOf(codes::kT2), ShortCodesFirst(codes::kT2)> T2{bitcode::T2};
inline constexpr BitCodeTableRef<RulesOf(codes::kT3), ShortCodesFirst(codes::kT3)> T3{bitcode::T3};
inline constexpr BitCodeTableRef<RulesOf(codes::kT4), ShortCodesFirst(codes::kT4)> T4{bitcode::T4};
inline constexpr BitCodeTableRef<RulesOf(codes::kT5), ShortCodesFirst(codes::kT5)> T5{bitcode::T5};
inline constexpr BitCodeTableRef<RulesOf(codes::kT6), ShortCodesFirst(codes::kT6)> T6{bitcode::T6};
inline constexpr BitCodeTableRef<RulesOf(codes::kT7), ShortCodesFirst(codes::kT7)> T7{bitcode::T7};
inline constexpr BitCodeTableRef<RulesOf(codes::kT8), ShortCodesFirst(codes::kT8)> T8{bitcode::T8};
inline constexpr BitCodeTableRef<RulesOf(codes::kT9), ShortCodesFirst(codes::kT9)> T9{bitcode::T9};
inline constexpr BitCodeTableRef<RulesOf(codes::kT10), ShortCodesFirst(codes::kT10)> T10{
    bitcode::T10};
inline constexpr BitCodeTableRef<RulesOf(codes::kT11), ShortCodesFirst(codes::kT11)> T11{
    bitcode::T11};
inline constexpr BitCodeTableRef<RulesOf(codes::kT12), ShortCodesFirst(codes::kT12)> T12{
    bitcode::T12};
inline constexpr BitCodeTableRef<RulesOf(codes::kT13), ShortCodesFirst(codes::kT13)> T13{
    bitcode::T13};
inline constexpr BitCodeTableRef<RulesOf(codes::kT14), ShortCodesFirst(codes::kT14)> T14{
    bitcode::T14};
inline constexpr BitCodeTableRef<RulesOf(codes::kT15), ShortCodesFirst(codes::kT15)> T15{
    bitcode::T15};
inline constexpr BitCodeTableRef<RulesOf(codes::kT16), ShortCodesFirst(codes::kT16)> T16{
    bitcode::T16};
inline constexpr BitCodeTableRef<RulesOf(codes::kT17), ShortCodesFirst(codes::kT17)> T17{
    bitcode::T17};
inline constexpr BitCodeTableRef<RulesOf(codes::kT18), ShortCodesFirst(codes::kT18)> T18{
    bitcode::T18};
inline constexpr BitCodeTableRef<RulesOf(codes::kT19), ShortCodesFirst(codes::kT19)> T19{
    bitcode::T19};
inline constexpr BitCodeTableRef<RulesOf(codes::kT20), ShortCodesFirst(codes::kT20)> T20{
    bitcode::T20};
inline constexpr BitCodeTableRef<RulesOf(codes::kT21), ShortCodesFirst(codes::kT21)> T21{
    bitcode::T21};
inline constexpr BitCodeTableRef<RulesOf(codes::kT22), ShortCodesFirst(codes::kT22)> T22{
    bitcode::T22};
inline constexpr BitCodeTableRef<RulesOf(codes::kT23), ShortCodesFirst(codes::kT23)> T23{
    bitcode::T23};
inline constexpr BitCodeTableRef<RulesOf(codes::kT24), ShortCodesFirst(codes::kT24)> T24{
    bitcode::T24};
inline constexpr BitCodeTableRef<RulesOf(codes::kT25), ShortCodesFirst(codes::kT25)> T25{
    bitcode::T25};
inline constexpr BitCodeTableRef<RulesOf(codes::kT26), ShortCodesFirst(codes::kT26)> T26{
    bitcode::T26};
inline constexpr BitCodeTableRef<RulesOf(codes::kT27), ShortCodesFirst(codes::kT27)> T27{
    bitcode::T27};
inline constexpr BitCodeTableRef<RulesOf(codes::kT28), ShortCodesFirst(codes::kT28)> T28{
    bitcode::T28};
inline constexpr BitCodeTableRef<RulesOf(codes::kT29), ShortCodesFirst(codes::kT29)> T29{
    bitcode::T29};
inline constexpr BitCodeTableRef<RulesOf(codes::kT30), ShortCodesFirst(codes::kT30)> T30{
    bitcode::T30};
inline constexpr BitCodeTableRef<RulesOf(codes::kT31), ShortCodesFirst(codes::kT31)> T31{
    bitcode::T31};
inline constexpr BitCodeTableRef<RulesOf(codes::kT32), ShortCodesFirst(codes::kT32)> T32{
    bitcode::T32};
inline constexpr BitCodeTableRef<RulesOf(codes::kT33), ShortCodesFirst(codes::kT33)> T33{
    bitcode::T33};
inline constexpr BitCodeTableRef<RulesOf(codes::kT34), ShortCodesFirst(codes::kT34)> T34{
    bitcode::T34};
inline constexpr BitCodeTableRef<RulesOf(codes::kT35), ShortCodesFirst(codes::kT35)> T35{
    bitcode::T35};
inline constexpr BitCodeTableRef<RulesOf(codes::kT36), ShortCodesFirst(codes::kT36)> T36{
    bitcode::T36};
inline constexpr BitCodeTableRef<RulesOf(codes::kT37), ShortCodesFirst(codes::kT37)> T37{
    bitcode::T37};
inline constexpr BitCodeTableRef<RulesOf(codes::kT38), ShortCodesFirst(codes::kT38)> T38{
    bitcode::T38};
inline constexpr BitCodeTableRef<RulesOf(codes::kT39), ShortCodesFirst(codes::kT39)> T39{
    bitcode::T39};
inline constexpr BitCodeTableRef<RulesOf(codes::kT40), ShortCodesFirst(codes::kT40)> T40{
    bitcode::T40};
inline constexpr BitCodeTableRef<RulesOf(codes::kT41), ShortCodesFirst(codes::kT41)> T41{
    bitcode::T41};
inline constexpr BitCodeTableRef<RulesOf(codes::kT42), ShortCodesFirst(codes::kT42)> T42{
    bitcode::T42};
inline constexpr BitCodeTableRef<RulesOf(codes::kT43), ShortCodesFirst(codes::kT43)> T43{
    bitcode::T43};
inline constexpr BitCodeTableRef<RulesOf(codes::kT44), ShortCodesFirst(codes::kT44)> T44{
    bitcode::T44};
inline constexpr BitCodeTableRef<RulesOf(codes::kT45), ShortCodesFirst(codes::kT45)> T45{
    bitcode::T45};
inline constexpr BitCodeTableRef<RulesOf(codes::kT46), ShortCodesFirst(codes::kT46)> T46{
    bitcode::T46};
inline constexpr BitCodeTableRef<RulesOf(codes::kT47), ShortCodesFirst(codes::kT47)> T47{
    bitcode::T47};
inline constexpr BitCodeTableRef<RulesOf(codes::kT48), ShortCodesFirst(codes::kT48)> T48{
    bitcode::T48};
} // namespace ruled

// Tables whose common codes with their data take 9 or 10 bits (the volumes of a difference, the
// book's volume changes, a difference's amount), with direct entries by 10 bits: those codes are
// short there. The same entries and rules as above. Which read their short codes first was
// measured (the book's volume changes fewer mispredicted jumps with the window topped up first).
extern const BitCodeTable T39W, T40W, T41W;
namespace wide
{
inline constexpr int kDirectBits = 10;
inline constexpr BitCodeTableRef<RulesOf(codes::kT39), true, kDirectBits> T39{bitcode::T39W};
inline constexpr BitCodeTableRef<RulesOf(codes::kT40), false, kDirectBits> T40{bitcode::T40W};
inline constexpr BitCodeTableRef<RulesOf(codes::kT41), true, kDirectBits> T41{bitcode::T41W};
// The order flow's volumes and amounts in a difference: the same entries, the window topped up
// first (fewer mispredicted jumps there than with the short codes first, measured).
inline constexpr BitCodeTableRef<RulesOf(codes::kT39), false, kDirectBits> T39Flow{bitcode::T39W};
inline constexpr BitCodeTableRef<RulesOf(codes::kT41), false, kDirectBits> T41Flow{bitcode::T41W};
} // namespace wide

// ---- Code classes: the tables of a whole record ------------------------------------------------

// A table's codes found by its next K bits, K the length of its longest code (at most 8), each
// with its rule as a formula: no short codes apart from the longer ones. A whole record's values
// mostly take codes whose data reach past the 8 bits of a direct entry (a book's volumes, the
// order flow's counts, volumes and amounts), where the direct entry cost a second jump on its
// kind of entry and the rule's flags were looked at one by one.
// 8 bytes, so that the class is found by the scaled index of one load.
struct BitCodeClass
{
    enum : BYTE
    {
        ShiftBits = 63, // the shift's bits of nShiftAndKind
        Signed = 64,
        Escape = 128,
    };
    INT32 nBase = 0; // the kind's constant (0 for an escape)
    BYTE nCodeLen = 0;
    BYTE nTotal = 0; // code and data bits
    // 32 less the data bits that count (none for 'C'): their shift down; with Signed and Escape
    // above it, which a shift of 64 bits by the byte leaves out.
    BYTE nShiftAndKind = 32;
    BYTE nFactor = 1; // 100 for 'H' and 'h'

    constexpr bool IsEscape() const { return nShiftAndKind & Escape; }
    constexpr bool IsSigned() const { return nShiftAndKind & Signed; }
};
static_assert(sizeof(BitCodeClass) == 8, "one scaled load per class");

namespace classes_detail
{
template <size_t N> constexpr int LongestCode(const BitCode (&codes)[N])
{
    int n = 0;
    for (const BitCode& e : codes)
        n = e.nCodeLen > n ? e.nCodeLen : n;
    return n;
}
} // namespace classes_detail

// The classes of a table of prefix-free codes that leave no K-bit start unmatched, with what the
// table's values have in common (known when compiled, so that a reader applies only what its
// table needs). Escapes are flagged: their 32 data bits are read by the table's own reader.
template <const auto& kCodes> struct BitCodeClasses
{
    static constexpr int K = classes_detail::LongestCode(kCodes);
    static_assert(K >= 1 && K <= 8);

    struct Built
    {
        BitCodeClass pClass[1 << K] = {};
        bool bComplete = true;
        bool bAnySigned = false, bAnyUnsigned = false; // among values with data bits
        bool bAnyHundred = false, bAnyPlain = false;
        bool bAnyNoData = false;              // a value without data bits ('C', or none sent)
        int nLongest = 0;                     // code and data bits of a value that is not an escape
        INT64 nMin = 0, nMax = 0;             // the values that are not escapes
        int nEscapeCode = 0, nEscapeData = 0; // an escape's code and data bits
        bool bEscapesAlike = true;            // every escape has the same
    };

    static constexpr Built Build()
    {
        Built b;
        bool bFirst = true;
        for (int x = 0; x < (1 << K); ++x)
        {
            const size_t i = bitstream_detail::EntryByBits(kCodes, x, K);
            if (i >= std::size(kCodes))
            {
                b.bComplete = false;
                continue;
            }
            const BitCode& e = kCodes[i];
            const char c = e.cKind;
            if (c != 'C' && c != 'D' && c != 'I' && c != 'H' && c != 'h' && c != 'O')
            {
                b.bComplete = false; // a kind of no value: left to the table's own reader
                continue;
            }
            BitCodeClass& k = b.pClass[x];
            k.nCodeLen = e.nCodeLen;
            k.nTotal = static_cast<BYTE>(e.nCodeLen + e.nDataBits);
            if (c == 'O')
            {
                k.nShiftAndKind = BitCodeClass::Escape;
                if (b.nEscapeCode != 0 &&
                    (b.nEscapeCode != e.nCodeLen || b.nEscapeData != e.nDataBits))
                    b.bEscapesAlike = false;
                b.nEscapeCode = e.nCodeLen;
                b.nEscapeData = e.nDataBits;
                continue;
            }
            k.nBase = e.nBase;
            k.nFactor = c == 'H' || c == 'h' ? 100 : 1;
            const int nData = c == 'C' ? 0 : e.nDataBits;
            const bool bSigned = (c == 'I' || c == 'h') && nData > 0;
            k.nShiftAndKind =
                static_cast<BYTE>((32 - nData) | (bSigned ? BitCodeClass::Signed : 0));
            if (nData == 0)
                b.bAnyNoData = true;
            else
                (bSigned ? b.bAnySigned : b.bAnyUnsigned) = true;
            (k.nFactor == 100 ? b.bAnyHundred : b.bAnyPlain) = true;
            b.nLongest = k.nTotal > b.nLongest ? k.nTotal : b.nLongest;
            // The values of the class: its data's range, the base added away from 0.
            INT64 lo = 0, hi = 0;
            if (bSigned)
            {
                lo = -(INT64(1) << (nData - 1)) - k.nBase;
                hi = (INT64(1) << (nData - 1)) - 1 + k.nBase;
                if (k.nBase < 0 || hi < lo)
                    b.bComplete = false; // rules this reader does not take
            }
            else
            {
                lo = k.nBase;
                hi = k.nBase + (nData > 0 ? (INT64(1) << nData) - 1 : 0);
            }
            lo *= k.nFactor;
            hi *= k.nFactor;
            b.nMin = bFirst || lo < b.nMin ? lo : b.nMin;
            b.nMax = bFirst || hi > b.nMax ? hi : b.nMax;
            bFirst = false;
        }
        return b;
    }
    static constexpr Built kBuilt = Build();
    static_assert(kBuilt.bComplete, "every start of K bits finds a code of a known kind");
    static_assert(kBuilt.nLongest <= 32, "a value and its code are read from one look at 32 bits");
    static_assert(kBuilt.nMin > INT32_MIN && kBuilt.nMax < INT32_MAX, "the values fit 32 bits");
    static_assert(kBuilt.bEscapesAlike && kBuilt.nEscapeData <= 32,
                  "an escape's code and data are read with widths known when compiled");

    static constexpr bool bAllSigned = !kBuilt.bAnyUnsigned;
    static constexpr bool bAnySigned = kBuilt.bAnySigned;
    static constexpr bool bAllHundred = !kBuilt.bAnyPlain;
    static constexpr bool bAnyHundred = kBuilt.bAnyHundred;
    static constexpr bool bAnyNoData = kBuilt.bAnyNoData;
    // An escape's code and data bits.
    static constexpr int nEscapeCode = kBuilt.nEscapeCode;
    static constexpr int nEscapeData = kBuilt.nEscapeData;
    // Every value that is not an escape is its own XInt32 mantissa at exponent 0 (within
    // -2^28 .. 2^28-1), and (bWordIsValue) is not below 0, so that its word is the value itself.
    static constexpr bool bExactWords =
        kBuilt.nMin >= -(INT64(1) << 28) && kBuilt.nMax < (INT64(1) << 28);
    static constexpr bool bWordIsValue = bExactWords && kBuilt.nMin >= 0;
};

// A table read by its classes where a whole record reads it, and by its own reader (Ref) for its
// escapes and where the data end.
template <const auto& kCodes, const auto& kRef> struct BitCodeClassTable
{
    using Classes = BitCodeClasses<kCodes>;
    static constexpr const auto& ref = kRef;
};

// The tables a whole stock record reads.
namespace whole
{
inline constexpr BitCodeClassTable<codes::kT24, ruled::T24> T24{};
inline constexpr BitCodeClassTable<codes::kT25, ruled::T25> T25{};
inline constexpr BitCodeClassTable<codes::kT26, ruled::T26> T26{};
inline constexpr BitCodeClassTable<codes::kT28, ruled::T28> T28{};
inline constexpr BitCodeClassTable<codes::kT38, ruled::T38> T38{};
inline constexpr BitCodeClassTable<codes::kT39, ruled::T39> T39{};
inline constexpr BitCodeClassTable<codes::kT42, ruled::T42> T42{};
} // namespace whole

// The marker value of T44 and T45.
constexpr INT32 kLadderMarker = 999999;

// Table n (1-48), or nullptr.
const BitCodeTable* TableByNumber(int n);

} // namespace bitcode

// A value of a table read by its classes (see BitCodeClasses): one look at the next 32 bits, the
// class by their first K, the value by the class's formula. An escape reads its data after its
// code. Where fewer than 32 bits are left the table's own reader reads the value.
template <const auto& kCodes, const auto& kRef>
PELVAR_FORCE_INLINE inline INT32
DecodeValue(CBitReader& reader, bitcode::BitCodeClassTable<kCodes, kRef>, bool* pEscape = nullptr)
{
    using C = bitcode::BitCodeClasses<kCodes>;
    DWORD top = 0;
    if (!reader.PeekHeld(top))
        return DecodeValue(reader, kRef, pEscape); // the last bits of the data
    const bitcode::BitCodeClass& k = C::kBuilt.pClass[top >> (32 - C::K)];
    if (k.IsEscape())
    {
        // Its code and data widths are the table's (known when compiled): no look at the class's.
        reader.SkipHeld(C::nEscapeCode);
        if (pEscape)
            *pEscape = true;
        return static_cast<INT32>(reader.Read(C::nEscapeData));
    }
    const DWORD x = top << k.nCodeLen;
    // 32 for no data bits: 0 either way. The kind's bits above the shift's are left out by the
    // mask, which the 64-bit shifts take for nothing.
    const int nShift = k.nShiftAndKind & bitcode::BitCodeClass::ShiftBits;
    const INT64 uv = static_cast<INT64>(UINT64(x) >> nShift);
    const INT64 sv = static_cast<INT64>(static_cast<INT32>(x)) >> nShift;
    INT64 v = 0;
    if constexpr (!C::bAnySigned)
        v = uv + k.nBase;
    else if constexpr (C::bAllSigned && !C::bAnyNoData)
        v = sv >= 0 ? sv + k.nBase : sv - k.nBase;
    else
        v = k.IsSigned() ? (sv >= 0 ? sv + k.nBase : sv - k.nBase) : uv + k.nBase;
    if constexpr (C::bAllHundred)
        v *= 100;
    else if constexpr (C::bAnyHundred)
        v *= k.nFactor;
    reader.SkipHeld(k.nTotal); // at most 32 bits (nLongest)
    if (pEscape)
        *pEscape = false;
    return static_cast<INT32>(v);
}
