#pragma once
// The bar records of a chart's buffer as the formula engine reads them (platform/tavix/
// BarRecord.h): packed, little-endian, with no padding, so a buffer of them is an array of
// fixed-size records. Data types 3 and 4 hold DayBar (180 bytes, the period bar CFDay in packed
// form), 2 MinuteBar (444 bytes), 5 HisMinBar (36 bytes). A minute bar's time key is YYMMDDHHMM.
//
// Members of packed records may sit at odd addresses: read and write them by value, never
// through a pointer or reference to a member.
#include "platform/win/base/WinDef.h"

#include <cstddef>
#include <cstdint>

class CBargain;
class CFDay;

#pragma pack(push, 1)

struct MinuteBar
{
    uint32_t dwTime;     // YYMMDDHHMM
    uint32_t dwRawCount; // the minute record's count word, as it came (stocks only)
    double dPrice;
    double dAverage;
    double dVolume; // in the goods' volume unit
    double dAmount; // in the goods' value unit
    double dCount4; // market 4: the count as a plain number
    double dPrice2[2];
    double dVolume2[2];
    uint32_t dwCounts1[4];
    uint32_t dwCounts2[4];
    double dVolumes1[4];
    double dVolumes2[4];
    double dAmounts1[4];
    double dAmounts2[4];
    uint32_t dwCounts3[4];
    uint32_t dwCounts4[4];
    double dVolumes3[4];
    double dVolumes4[4];
    double dAmounts3[4];
    double dAmounts4[4];
    double dVolumes5[3];
    double dVolume6;
    double dRatio;
    uint16_t wShort1;
    uint16_t wShort2;
};

struct HisMinBar
{
    uint32_t dwTime; // YYMMDDHHMM
    double dPrice;
    double dAverage;
    double dVolume; // in the goods' volume unit
    double dLast;
};

struct DayBar
{
    uint32_t dwTime;
    uint32_t dwCount;
    double dOpen;
    double dHigh;
    double dLow;
    double dClose;
    double dAmount;
    double dVolume;
    double dOpenInterest;
    int32_t nCountA;
    int32_t nCountB;
    double dFlow[12];
    double dVolume2;
    int16_t sValueC;
    int16_t sValueD;
};

// A tick of the tick chart (data type 13). Its first field is its time, as with every record
// the chart searches by time; the formula engine reads nothing from it.
struct TickBar
{
    uint32_t dwTime; // HHMMSS
    double dPrice;
    double dVolume; // as the tick carries it
    uint32_t dwDeal;
    int8_t cDirection; // -1, 0, 1 or 2 as sent
};

#pragma pack(pop)

static_assert(sizeof(MinuteBar) == 444, "the minute bar is 444 bytes");
static_assert(sizeof(HisMinBar) == 36, "the past-day minute bar is 36 bytes");
static_assert(sizeof(DayBar) == 180, "the period bar is 180 bytes");
static_assert(sizeof(TickBar) == 25, "the tick record is 25 bytes");
static_assert(offsetof(MinuteBar, dRatio) == 432 && offsetof(MinuteBar, wShort2) == 442,
              "minute bar tail");
static_assert(offsetof(DayBar, dVolume) == 48 && offsetof(DayBar, sValueD) == 178, "day bar");

namespace chartbars
{

// The record size of a data type's buffer: 180 for 3 and 4, 444 for 2 and 6, 36 for 5, 25 for
// ticks (13); 0 for the kinds the chart keeps no such record for.
int RecordSize(int nDataType);

// Record i of a buffer of such records, copied out (a null buffer or negative index gives a
// zeroed record).
MinuteBar ReadMinuteBar(const void* pBars, int nIndex);
HisMinBar ReadHisMinBar(const void* pBars, int nIndex);
DayBar ReadDayBar(const void* pBars, int nIndex);
void WriteMinuteBar(void* pBars, int nIndex, const MinuteBar& bar);
void WriteHisMinBar(void* pBars, int nIndex, const HisMinBar& bar);
void WriteDayBar(void* pBars, int nIndex, const DayBar& bar);
TickBar ReadTickBar(const void* pBars, int nIndex);
void WriteTickBar(void* pBars, int nIndex, const TickBar& bar);

// A tick as the chart keeps it: the stored price divided by the goods' price divisor.
TickBar ToTickBar(const CBargain& tick, DWORD dwGoodsID);

// The period bar in packed form and back, field by field.
DayBar ToDayBar(const CFDay& bar);
void FromDayBar(const DayBar& bar, CFDay& out);

} // namespace chartbars
