/*
 * Turns a bar record or its packed time key into plain numbers. The data type is first reduced to
 * a layout, from which the record size and field offset follow; the readers combine the two with
 * the bar index to copy the value out of the buffer. Time keys take a separate path that touches
 * no record: the key's size tells day from minute keys before it is split into digits. No state is
 * kept between calls.
 */
#include "platform/tavix/BarRecord.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tavix
{

namespace
{

enum class Layout
{
    None,
    Day,
    Minute,
    HisMin,
};

Layout LayoutOf(int dataType)
{
    switch (dataType)
    {
    case 3:
    case 4:
    case 101:
    case 102:
    case 103:
        return Layout::Day;
    case 2:
    case 6:
        return Layout::Minute;
    case 5:
        return Layout::HisMin;
    default:
        return Layout::None;
    }
}

// Copies the bytes out because packed fields need not be aligned: type 5 has its price at byte 4
// of a 36-byte record. The product is taken in size_t so that a long buffer cannot overflow int.
template <class T> T Load(const void* bars, int index, int size, int offset)
{
    T v;
    std::memcpy(&v,
                static_cast<const unsigned char*>(bars) +
                    static_cast<size_t>(index) * static_cast<size_t>(size) + offset,
                sizeof v);
    return v;
}

// A year below 10 loses its leading zero, so the bound is nine digits: 0912311500 arrives as
// 912311500 and still counts as a minute key.
bool IsMinuteKey(uint32_t key)
{
    return key >= 100000000u; // YYMMDDHHMM has ten digits, yyyymmdd eight
}

} // namespace

// Amount goes before volume in the record, the reverse of the usual field order. Bytes 4 to 7 and
// those from 56 on keep what they held.
void WriteDayBar(void* record, uint32_t time, double open, double high, double low, double close,
                 double amount, double volume)
{
    auto* r = static_cast<unsigned char*>(record);
    std::memcpy(r, &time, 4);
    std::memcpy(r + 8, &open, 8);
    std::memcpy(r + 16, &high, 8);
    std::memcpy(r + 24, &low, 8);
    std::memcpy(r + 32, &close, 8);
    std::memcpy(r + 40, &amount, 8);
    std::memcpy(r + 48, &volume, 8);
}

int BarRecordSize(int dataType)
{
    switch (LayoutOf(dataType))
    {
    case Layout::Day:
        return kDayBarSize;
    case Layout::Minute:
        return kMinuteBarSize;
    case Layout::HisMin:
        return kHisMinBarSize;
    case Layout::None:
        break;
    }
    return 0;
}

// Gives 0 for a null buffer, a negative index or an unsupported type. The upper end is not
// checked, so the caller must keep index below its bar count.
uint32_t ReadBarTime(const void* bars, int index, int dataType)
{
    int size = BarRecordSize(dataType);
    if (!bars || index < 0 || size == 0)
        return 0;
    return Load<uint32_t>(bars, index, size, 0);
}

int BarFieldOffset(int dataType, DataField field)
{
    switch (LayoutOf(dataType))
    {
    case Layout::Day:
        switch (field)
        {
        case DataField::Open:
            return 8;
        case DataField::High:
            return 16;
        case DataField::Low:
            return 24;
        case DataField::Close:
            return 32;
        case DataField::Amount:
            return 40;
        case DataField::Volume:
            return 48;
        default:
            return -1;
        }
    case Layout::Minute:
        // One price stands for all four fields; the comparison relies on Open, High, Low and Close
        // being the lowest DataField values.
        if (field <= DataField::Close)
            return 8;
        if (field == DataField::Volume)
            return 24;
        if (field == DataField::Amount)
            return 32;
        return -1;
    case Layout::HisMin:
        if (field <= DataField::Close)
            return 4;
        if (field == DataField::Volume)
            return 20;
        return -1;
    case Layout::None:
        break;
    }
    return -1;
}

double ReadBarPrice(const void* bars, int index, int dataType, DataField field)
{
    int size = BarRecordSize(dataType);
    int offset = BarFieldOffset(dataType, field);
    if (!bars || index < 0 || size == 0 || offset < 0)
        return kNaN;
    double v = Load<double>(bars, index, size, offset);
    return std::isfinite(v) ? v : kNaN;
}

double TimeKeyField(uint32_t key, DataField field)
{
    int year, month, day, hour = 0, minute = 0;
    if (IsMinuteKey(key))
    {
        // 2403151030 splits into date 240315 and 1030, giving 2024, 3, 15, 10 and 30.
        uint32_t date = key / 10000;
        year = 2000 + static_cast<int>(date / 10000);
        month = static_cast<int>(date / 100 % 100);
        day = static_cast<int>(date % 100);
        hour = static_cast<int>(key % 10000 / 100);
        minute = static_cast<int>(key % 100);
    }
    else
    {
        year = static_cast<int>(key / 10000);
        month = static_cast<int>(key / 100 % 100);
        day = static_cast<int>(key % 100);
    }
    switch (field)
    {
    case DataField::Date: // 1YYMMDD for the years 2000 on, YYMMDD before
        // 15 March 2024 gives 124 * 10000 + 315 = 1240315.
        return (year - 1900) * 10000.0 + month * 100 + day;
    case DataField::Time:
        return hour * 100.0 + minute;
    case DataField::Year:
        return year;
    case DataField::Month:
        return month;
    case DataField::Day:
        return day;
    case DataField::Hour:
        return hour;
    case DataField::Minute:
        return minute;
    case DataField::Weekday:
    {
        if (month < 1 || month > 12 || day < 1)
            return kNaN;
        // days from 1970-01-01 (civil calendar), which was a Thursday
        int y = year - (month <= 2 ? 1 : 0);
        // Years are counted from March, so a leap day falls at the end of one. For 15 March 2024:
        // era 5, yoe 24, mp 0, doy 14, doe 8780, days 19797, and (19797 + 4) % 7 = 5, a Friday.
        int era = (y >= 0 ? y : y - 399) / 400;
        int yoe = y - era * 400;
        int mp = (month + 9) % 12;
        int doy = (153 * mp + 2) / 5 + day - 1;
        int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        long long days = static_cast<long long>(era) * 146097 + doe - 719468;
        long long wd = (days + 4) % 7;
        // The remainder is negative for dates before 1970.
        if (wd < 0)
            wd += 7;
        return static_cast<double>(wd); // 0 Sunday .. 6 Saturday
    }
    default:
        return kNaN;
    }
}

// 2403151030 becomes 202403151030 and the day key 20240315 becomes 202403152400, so the day sorts
// after its own minutes.
int64_t TimeKeyOrder(uint32_t key)
{
    if (IsMinuteKey(key))
        return (20000000LL + key / 10000) * 10000 + key % 10000;
    return static_cast<int64_t>(key) * 10000 + 2400;
}

} // namespace tavix
