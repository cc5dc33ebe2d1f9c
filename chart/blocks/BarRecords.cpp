/*
 * Moves bar records between a chart's untyped byte buffer and typed values, and converts period
 * bars and ticks from the core's classes into their packed form. The typed readers and writers all
 * go through two templates that find a record by index times record size and copy it bytewise. The
 * buffer carries neither its kind nor its length, so the caller must pick the function that fits
 * the data type and keep the index below the capacity.
 */
#include "chart/blocks/BarRecords.h"

#include "core/goods/GoodsID.h"
#include "core/series/DayRecord.h"
#include "core/series/Level2Record.h"

#include <cstring>

namespace chartbars
{

namespace
{

// Copies the record out with memcpy because it may start at an address unsuited to its doubles.
// With DayBar, index 2 starts at byte 2 * 180 = 360. There is no upper bound check.
template <class T> T ReadRecord(const void* pBars, int nIndex)
{
    T bar;
    std::memset(&bar, 0, sizeof bar);
    if (pBars != nullptr && nIndex >= 0)
        std::memcpy(&bar,
                    static_cast<const unsigned char*>(pBars) +
                        static_cast<size_t>(nIndex) * sizeof(T),
                    sizeof bar);
    return bar;
}

// A null buffer or a negative index makes the write do nothing; as in ReadRecord, an index past
// the end is not noticed.
template <class T> void WriteRecord(void* pBars, int nIndex, const T& bar)
{
    if (pBars != nullptr && nIndex >= 0)
        std::memcpy(static_cast<unsigned char*>(pBars) + static_cast<size_t>(nIndex) * sizeof(T),
                    &bar, sizeof bar);
}

} // namespace

// Callers size their buffers with this, so each case must name the same struct that the readers
// use for that data type. A result of 0 means that no buffer can be made.
int RecordSize(int nDataType)
{
    switch (nDataType)
    {
    case 3:
    case 4:
        return static_cast<int>(sizeof(DayBar));
    case 2:
    case 6:
        return static_cast<int>(sizeof(MinuteBar));
    case 5:
        return static_cast<int>(sizeof(HisMinBar));
    case 13:
        return static_cast<int>(sizeof(TickBar));
    default:
        return 0;
    }
}

MinuteBar ReadMinuteBar(const void* pBars, int nIndex)
{
    return ReadRecord<MinuteBar>(pBars, nIndex);
}

HisMinBar ReadHisMinBar(const void* pBars, int nIndex)
{
    return ReadRecord<HisMinBar>(pBars, nIndex);
}

DayBar ReadDayBar(const void* pBars, int nIndex)
{
    return ReadRecord<DayBar>(pBars, nIndex);
}

void WriteMinuteBar(void* pBars, int nIndex, const MinuteBar& bar)
{
    WriteRecord(pBars, nIndex, bar);
}

void WriteHisMinBar(void* pBars, int nIndex, const HisMinBar& bar)
{
    WriteRecord(pBars, nIndex, bar);
}

void WriteDayBar(void* pBars, int nIndex, const DayBar& bar)
{
    WriteRecord(pBars, nIndex, bar);
}

// Must stay the mirror of FromDayBar: a field added to only one of them is lost on the way through
// the buffer.
DayBar ToDayBar(const CFDay& src)
{
    DayBar bar;
    std::memset(&bar, 0, sizeof bar);
    bar.dwTime = src.m_dwTime;
    bar.dwCount = src.m_dwCount;
    bar.dOpen = src.m_dOpen;
    bar.dHigh = src.m_dHigh;
    bar.dLow = src.m_dLow;
    bar.dClose = src.m_dClose;
    bar.dAmount = src.m_dAmount;
    bar.dVolume = src.m_dVolume;
    bar.dOpenInterest = src.m_dOpenInterest;
    bar.nCountA = src.m_nCountA;
    bar.nCountB = src.m_nCountB;
    for (int i = 0; i < 12; ++i)
        bar.dFlow[i] = src.m_pdFlow[i];
    bar.dVolume2 = src.m_dVolume2;
    bar.sValueC = src.m_sValueC;
    bar.sValueD = src.m_sValueD;
    return bar;
}

void FromDayBar(const DayBar& bar, CFDay& out)
{
    out.m_dwTime = bar.dwTime;
    out.m_dwCount = bar.dwCount;
    out.m_dOpen = bar.dOpen;
    out.m_dHigh = bar.dHigh;
    out.m_dLow = bar.dLow;
    out.m_dClose = bar.dClose;
    out.m_dAmount = bar.dAmount;
    out.m_dVolume = bar.dVolume;
    out.m_dOpenInterest = bar.dOpenInterest;
    out.m_nCountA = bar.nCountA;
    out.m_nCountB = bar.nCountB;
    for (int i = 0; i < 12; ++i)
        out.m_pdFlow[i] = bar.dFlow[i];
    out.m_dVolume2 = bar.dVolume2;
    out.m_sValueC = bar.sValueC;
    out.m_sValueD = bar.sValueD;
}

TickBar ReadTickBar(const void* pBars, int nIndex)
{
    return ReadRecord<TickBar>(pBars, nIndex);
}

void WriteTickBar(void* pBars, int nIndex, const TickBar& bar)
{
    WriteRecord(pBars, nIndex, bar);
}

TickBar ToTickBar(const CBargain& tick, DWORD dwGoodsID)
{
    TickBar bar{};
    bar.dwTime = tick.m_dwTime;
    // The cast comes first so that the division keeps its fraction: a stored price of 12345 with a
    // divisor of 1000 gives 12.345.
    bar.dPrice = static_cast<double>(tick.m_dwPrice) / GetPriceDivisor(dwGoodsID);
    bar.dVolume = static_cast<double>(tick.m_xVolume.GetValue());
    bar.dwDeal = tick.m_dwDeal;
    bar.cDirection = tick.m_cDirection;
    return bar;
}

} // namespace chartbars
