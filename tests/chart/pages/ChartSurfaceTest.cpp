// The chart block as the pages outside the chart library see it: its bars as period bars
// (day-type records as they are, minute records as bars of their price with their flow
// amounts), the valid range and the statistics band through the surface, and the bar time
// texts of the dialog headers.
#include "chart/blocks/BlockChart.h"
#include "core/text/TextRoutines.h"
#include "shell/pages/ChartSurface.h"

#include <gtest/gtest.h>

namespace chartsurfacetest
{

class SurfaceChart : public CBlockChart
{
public:
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
};

TEST(ChartSurface, DayBarsAsTheyAre)
{
    SurfaceChart chart;
    IChartSurface& surface = chart;
    EXPECT_EQ(surface.GetBarCount(), 0);
    CFDay bar;
    EXPECT_FALSE(surface.GetStatBar(0, bar));

    chart.m_nDataType = 4;
    chart.m_nPeriod = 1;
    chart.m_dwGoodsID = 600001;
    chart.m_dRefPrice = 9.9;
    chart.AllocBars(3);
    for (int i = 0; i < 3; ++i)
    {
        DayBar day{};
        day.dwTime = 20261201u + static_cast<uint32_t>(i);
        day.dOpen = 10 + i;
        day.dHigh = 11 + i;
        day.dLow = 9 + i;
        day.dClose = 10.5 + i;
        day.dVolume = 100.0 * (i + 1);
        day.dAmount = 1000.0 * (i + 1);
        day.dFlow[CHART_FLOW_IN1] = 7;
        day.dFlow[CHART_FLOW_OUT2] = 3;
        chartbars::WriteDayBar(chart.GetBars(), i, day);
    }
    chart.m_nValidBegin = 1;
    EXPECT_EQ(surface.GetChartGoodsID(), 600001u);
    EXPECT_EQ(surface.GetChartDataType(), 4);
    EXPECT_EQ(surface.GetChartPeriod(), 1);
    EXPECT_DOUBLE_EQ(surface.GetChartRefPrice(), 9.9);
    EXPECT_FALSE(surface.HasDataSeries());
    EXPECT_EQ(surface.GetBarCount(), 3);
    // Bars outside the valid range are still read; times only inside it.
    ASSERT_TRUE(surface.GetStatBar(0, bar));
    EXPECT_EQ(bar.m_dwTime, 20261201u);
    EXPECT_DOUBLE_EQ(bar.m_dOpen, 10);
    ASSERT_TRUE(surface.GetStatBar(2, bar));
    EXPECT_DOUBLE_EQ(bar.m_dClose, 12.5);
    EXPECT_DOUBLE_EQ(bar.m_dAmount, 3000);
    EXPECT_DOUBLE_EQ(bar.m_pdFlow[CHART_FLOW_IN1], 7);
    EXPECT_DOUBLE_EQ(bar.m_pdFlow[CHART_FLOW_OUT2], 3);
    EXPECT_FALSE(surface.GetStatBar(3, bar));
    EXPECT_FALSE(surface.GetStatBar(-1, bar));
    EXPECT_EQ(surface.GetBeginIndex(), 1);
    EXPECT_EQ(surface.GetEndIndex(), 3);
    EXPECT_EQ(surface.GetTime(0), 0u);
    EXPECT_EQ(surface.GetTime(1), 20261202u);
    EXPECT_EQ(surface.FindBarByTime(20261201u), 1);
    EXPECT_EQ(surface.FindBarByTime(20261231u), 2);

    // The band through the surface.
    surface.SetStatRangeRect(1, 2, RECT{1, 2, 3, 4});
    EXPECT_EQ(chart.m_nStatFirst, 1);
    EXPECT_EQ(chart.m_nStatLast, 2);
    EXPECT_EQ(chart.GetTracker().m_rect.top, 2);
    surface.ClearStatRange();
    EXPECT_TRUE(CRect(chart.GetTracker().m_rect).IsRectEmpty());
    // Only minute charts take several days.
    surface.SetMultiDay(TRUE);
}

TEST(ChartSurface, MinuteRecordsAsBarsOfTheirPrice)
{
    SurfaceChart chart;
    chart.m_nDataType = 2;
    chart.AllocBars(2);
    MinuteBar minute{};
    minute.dwTime = 2612160931u;
    minute.dPrice = 10.25;
    minute.dAverage = 10.2;
    minute.dVolume = 300;
    minute.dAmount = 307500;
    minute.dAmounts1[2] = 40;
    minute.dAmounts1[3] = 20;
    minute.dAmounts2[2] = 15;
    minute.dAmounts2[3] = 5;
    chartbars::WriteMinuteBar(chart.GetBars(), 1, minute);
    CFDay bar;
    ASSERT_TRUE(chart.GetStatBar(1, bar));
    EXPECT_EQ(bar.m_dwTime, 2612160931u);
    for (double d : {bar.m_dOpen, bar.m_dHigh, bar.m_dLow, bar.m_dClose})
        EXPECT_DOUBLE_EQ(d, 10.25);
    EXPECT_DOUBLE_EQ(bar.m_dVolume, 300);
    EXPECT_DOUBLE_EQ(bar.m_dAmount, 307500);
    EXPECT_DOUBLE_EQ(bar.m_pdFlow[CHART_FLOW_IN1] + bar.m_pdFlow[CHART_FLOW_IN2] -
                         bar.m_pdFlow[CHART_FLOW_OUT1] - bar.m_pdFlow[CHART_FLOW_OUT2],
                     40);
    // Kinds without such records give none.
    chart.m_nDataType = 13;
    EXPECT_FALSE(chart.GetStatBar(0, bar));
}

TEST(ChartSurface, BarTimeTexts)
{
    struct Case
    {
        DWORD dwTime;
        int nDataType;
        const char* pszText;
    };
    const Case cases[] = {
        // Minute keys show day, hour and minute without leading zeros but the minute's.
        {20261216, 4, "2026-12-16"}, {20260105, 4, "2026-01-05"}, {2612160931u, 3, "16-9:31"},
        {2601051500u, 2, "5-15:00"}, {2601050905u, 6, "5-9:05"},  {0, 4, "0000-00-00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBarTime(c.dwTime, c.nDataType), CString(c.pszText)) << c.dwTime;
}

} // namespace chartsurfacetest
