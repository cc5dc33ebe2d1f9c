// The chart buffer's bar records: their packed layouts agree with what the formula engine reads
// at each offset, records copy in and out of unaligned buffers, and the period bar converts to
// its packed form field by field.
#include "chart/blocks/BarRecords.h"
#include "core/series/DayRecord.h"
#include "core/series/Level2Record.h"
#include "platform/tavix/BarRecord.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace barrecordstest
{

using tavix::DataField;

// The expected offsets come from offsetof on the chart's structs, so moving a field in a struct
// without changing tavix::BarFieldOffset fails here. Types 3 and 4 share DayBar; types 2 and 5
// hold one price, so their Close is dPrice.
TEST(BarRecords, LayoutsMatchTheFormulaEnginesOffsets)
{
    struct Case
    {
        int dataType;
        DataField field;
        size_t offset;
    } cases[] = {
        {4, DataField::Open, offsetof(DayBar, dOpen)},
        {4, DataField::High, offsetof(DayBar, dHigh)},
        {4, DataField::Low, offsetof(DayBar, dLow)},
        {3, DataField::Close, offsetof(DayBar, dClose)},
        {4, DataField::Amount, offsetof(DayBar, dAmount)},
        {4, DataField::Volume, offsetof(DayBar, dVolume)},
        {2, DataField::Close, offsetof(MinuteBar, dPrice)},
        {2, DataField::Volume, offsetof(MinuteBar, dVolume)},
        {2, DataField::Amount, offsetof(MinuteBar, dAmount)},
        {5, DataField::Close, offsetof(HisMinBar, dPrice)},
        {5, DataField::Volume, offsetof(HisMinBar, dVolume)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(c.offset), tavix::BarFieldOffset(c.dataType, c.field))
            << c.dataType << " " << static_cast<int>(c.field);
    // Type 6 is compared by size only. A size mismatch would make the two sides disagree on where
    // every record after the first begins.
    for (const int nType : {2, 3, 4, 5, 6})
        EXPECT_EQ(tavix::BarRecordSize(nType), chartbars::RecordSize(nType)) << nType;
    // Ticks are the chart's own records; the engine reads nothing of them.
    EXPECT_EQ(25, chartbars::RecordSize(13));
    // Size 0 is the engine's answer for a type it has no record for, just as RecordSize(0) answers
    // on the chart's side.
    EXPECT_EQ(0, tavix::BarRecordSize(13));
    EXPECT_EQ(0u, offsetof(TickBar, dwTime));
    EXPECT_EQ(0, chartbars::RecordSize(0));
    // The level-2 groups of a minute bar, as the block copies them.
    EXPECT_EQ(80u, offsetof(MinuteBar, dwCounts1));
    // These offsets are literals, so inserting or widening a field ahead of a group fails here
    // even if both sides were changed together.
    EXPECT_EQ(240u, offsetof(MinuteBar, dwCounts3));
    EXPECT_EQ(400u, offsetof(MinuteBar, dVolumes5));
    EXPECT_EQ(424u, offsetof(MinuteBar, dVolume6));
    // One 4-byte time and three 8-byte doubles stand in front: 4 + 3 * 8 = 28. With natural
    // alignment the time would be padded to 8 bytes and this would be 32.
    EXPECT_EQ(28u, offsetof(HisMinBar, dLast));
    EXPECT_EQ(168u, offsetof(DayBar, dVolume2));
}

TEST(BarRecords, TheEngineReadsWhatTheChartWroteAtAnyAlignment)
{
    // One byte in front so that every record sits at an odd address.
    std::vector<unsigned char> bytes(1 + 3 * sizeof(MinuteBar), 0xCC);
    unsigned char* pBars = bytes.data() + 1;
    for (int i = 0; i < 3; ++i)
    {
        MinuteBar bar{};
        // The key exceeds INT32_MAX (2147483647) and fits only an unsigned 32-bit value, hence the
        // u suffix and the uint32_t index.
        bar.dwTime = 2512150931u + static_cast<uint32_t>(i);
        bar.dPrice = 10.5 + i;
        bar.dAverage = 10.25;
        bar.dVolume = 100.0 * (i + 1);
        bar.dAmount = 1000.0 * (i + 1);
        bar.wShort2 = static_cast<uint16_t>(7 + i);
        chartbars::WriteMinuteBar(pBars, i, bar);
    }
    EXPECT_EQ(2512150932u, tavix::ReadBarTime(pBars, 1, 2));
    // Bar 2 holds 10.5 + 2 = 12.5. A minute bar has a single price, so Open must give the same
    // value as Close.
    EXPECT_DOUBLE_EQ(12.5, tavix::ReadBarPrice(pBars, 2, 2, DataField::Close));
    EXPECT_DOUBLE_EQ(12.5, tavix::ReadBarPrice(pBars, 2, 2, DataField::Open));
    EXPECT_DOUBLE_EQ(200, tavix::ReadBarPrice(pBars, 1, 2, DataField::Volume));
    EXPECT_DOUBLE_EQ(3000, tavix::ReadBarPrice(pBars, 2, 2, DataField::Amount));
    // The chart's own reader checks fields not asked of the engine above: wShort2 of bar 2 is 7 +
    // 2 = 9.
    const MinuteBar back = chartbars::ReadMinuteBar(pBars, 2);
    EXPECT_EQ(9, back.wShort2);
    EXPECT_DOUBLE_EQ(10.25, back.dAverage);
    EXPECT_EQ(0xCC, bytes[0]); // nothing written in front of the buffer

    std::vector<unsigned char> his(1 + 2 * sizeof(HisMinBar));
    // Aggregate initialisation follows the member order, so reordering HisMinBar silently changes
    // what these values mean.
    HisMinBar h{2512121500u, 8.8, 8.7, 55, 3};
    // Index 1 rather than 0 makes the result depend on the record stride as well as on the field
    // offsets.
    chartbars::WriteHisMinBar(his.data() + 1, 1, h);
    EXPECT_DOUBLE_EQ(8.8, tavix::ReadBarPrice(his.data() + 1, 1, 5, DataField::High));
    EXPECT_DOUBLE_EQ(55, tavix::ReadBarPrice(his.data() + 1, 1, 5, DataField::Volume));
    EXPECT_DOUBLE_EQ(3, chartbars::ReadHisMinBar(his.data() + 1, 1).dLast);

    // A null buffer or a negative index reads a zeroed record and writes nothing.
    EXPECT_EQ(0u, chartbars::ReadDayBar(nullptr, 0).dwTime);
    // The buffer is valid here, so only the check on the index can produce the zeroed record.
    EXPECT_EQ(0u, chartbars::ReadDayBar(his.data(), -1).dwTime);
    // There is no result to compare: the call passes by returning without touching the null
    // pointer.
    chartbars::WriteDayBar(nullptr, 0, DayBar{});
}

TEST(BarRecords, PeriodBarsConvertFieldByField)
{
    // The values differ from field to field so that two swapped fields show up, and the negative
    // ones show that the sign survives the conversion.
    CFDay day;
    day.m_dwTime = 20251215;
    day.m_dwCount = 42;
    day.m_dOpen = 1;
    day.m_dHigh = 2;
    day.m_dLow = 0.5;
    day.m_dClose = 1.5;
    day.m_dAmount = 1e9;
    day.m_dVolume = 3e6;
    day.m_dOpenInterest = 7;
    day.m_nCountA = -3;
    day.m_nCountB = 4;
    // Entry 11 becomes 11 * 1.5 = 16.5. It is checked after the round trip, so a copy that stops
    // short of twelve entries fails.
    for (int i = 0; i < 12; ++i)
        day.m_pdFlow[i] = i * 1.5;
    day.m_dVolume2 = 9;
    day.m_sValueC = -5;
    day.m_sValueD = 6;

    std::vector<unsigned char> bytes(1 + 2 * sizeof(DayBar));
    chartbars::WriteDayBar(bytes.data() + 1, 1, chartbars::ToDayBar(day));
    EXPECT_EQ(20251215u, tavix::ReadBarTime(bytes.data() + 1, 1, 4));
    EXPECT_DOUBLE_EQ(2, tavix::ReadBarPrice(bytes.data() + 1, 1, 4, DataField::High));
    EXPECT_DOUBLE_EQ(3e6, tavix::ReadBarPrice(bytes.data() + 1, 1, 4, DataField::Volume));

    CFDay back;
    // This takes the full way back: packed bytes to DayBar, then into a fresh CFDay.
    chartbars::FromDayBar(chartbars::ReadDayBar(bytes.data() + 1, 1), back);
    EXPECT_EQ(42u, back.m_dwCount);
    EXPECT_DOUBLE_EQ(1e9, back.m_dAmount);
    EXPECT_DOUBLE_EQ(7, back.m_dOpenInterest);
    EXPECT_EQ(-3, back.m_nCountA);
    EXPECT_EQ(4, back.m_nCountB);
    EXPECT_DOUBLE_EQ(16.5, back.m_pdFlow[11]);
    EXPECT_DOUBLE_EQ(9, back.m_dVolume2);
    EXPECT_EQ(-5, back.m_sValueC);
    EXPECT_EQ(6, back.m_sValueD);
}

} // namespace barrecordstest

TEST(BarRecords, TicksTakeThePriceInTheGoodsUnits)
{
    CBargain tick;
    tick.m_dwTime = 93005;
    tick.m_dwPrice = 12345;
    tick.m_xVolume = 3000;
    tick.m_dwDeal = 7;
    tick.m_cDirection = -1;
    struct Case
    {
        DWORD dwGoodsID;
        double dPrice;
    };
    // The goods ID decides the divisor of the integer price: 12345 / 1000 = 12.345 for the first
    // two, 12345 / 10 = 1234.5 for the third.
    const Case cases[] = {{600000, 12.345}, {1000001, 12.345}, {4000001, 1234.5}};
    for (const Case& c : cases)
    {
        const TickBar bar = chartbars::ToTickBar(tick, c.dwGoodsID);
        EXPECT_EQ(93005u, bar.dwTime);
        EXPECT_DOUBLE_EQ(c.dPrice, bar.dPrice) << c.dwGoodsID;
        EXPECT_DOUBLE_EQ(3000, bar.dVolume);
        EXPECT_EQ(7u, bar.dwDeal);
        EXPECT_EQ(-1, bar.cDirection);
    }
    // Records of 25 bytes sit at odd addresses: they copy in and out whole.
    std::vector<unsigned char> bytes(3 * sizeof(TickBar), 0);
    TickBar second = chartbars::ToTickBar(tick, 600000);
    // A time of its own tells this record from the tick it was converted from.
    second.dwTime = 93006;
    chartbars::WriteTickBar(bytes.data(), 1, second);
    EXPECT_EQ(93006u, chartbars::ReadTickBar(bytes.data(), 1).dwTime);
    EXPECT_DOUBLE_EQ(12.345, chartbars::ReadTickBar(bytes.data(), 1).dPrice);
    // Record 0 is still zero, so writing record 1 at byte 25 did not spill backwards.
    EXPECT_EQ(0u, chartbars::ReadTickBar(bytes.data(), 0).dwTime);
    EXPECT_EQ(0u, chartbars::ReadTickBar(nullptr, 1).dwTime);
}
