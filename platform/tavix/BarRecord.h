#pragma once
// The bar records of a chart's buffer, read field by field at their byte offsets (the records
// are packed; nothing here assumes a C++ struct layout):
//   data types 3 and 4 (and the long series 101-103): CFDay, 180 bytes
//     0 u32 time key, 4 u32 count, 8 open, 16 high, 24 low, 32 close, 40 amount, 48 volume, ...
//   data types 2 and 6: MinuteBar, 444 bytes
//     0 u32 time key, 4 u32 raw count, 8 price, 16 average price, 24 volume, 32 amount, ...
//   data type 5: HisMinBar, 36 bytes
//     0 u32 time key, 4 price, 12 average price, 20 volume, 28 last value
// A minute bar's open, high, low and close are its price. Other data types (ticks, 13) carry no
// fields the formulas read.
#include "platform/tavix/Functions.h"

#include <cstdint>

namespace tavix
{

constexpr int kDayBarSize = 180;
constexpr int kMinuteBarSize = 444;
constexpr int kHisMinBarSize = 36;

// Writes one day bar record's time key and six price and volume fields (the rest untouched), as
// the data server's records hold them: what tests and tools make bars with.
void WriteDayBar(void* record, uint32_t time, double open, double high, double low, double close,
                 double amount, double volume);
// Record size of a data type; 0 when the formulas cannot read that kind.
int BarRecordSize(int dataType);
uint32_t ReadBarTime(const void* bars, int index, int dataType);
// Byte offset of a price or volume field (a double) in a record of the data type; -1 when the
// record has no such field.
int BarFieldOffset(int dataType, DataField field);
// Open, high, low, close, volume or amount of one bar (NaN for a kind without the field).
double ReadBarPrice(const void* bars, int index, int dataType, DataField field);
// DATE, TIME, YEAR ... from a time key (yyyymmdd or YYMMDDHHMM).
double TimeKeyField(uint32_t key, DataField field);
// The time key as one number that orders day and minute keys together (yyyymmddhhmm; a day
// key ends at 2400, after every minute of its day).
int64_t TimeKeyOrder(uint32_t key);

} // namespace tavix
