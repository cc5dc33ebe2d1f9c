// The chart block's bar geometry and readers over a hand-filled buffer, and the pane's
// construction and layout.
#include "chart/blocks/BlockChart.h"
#include "chart/pane/ChartPane.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/ProgramSkin.h"

#include <gtest/gtest.h>

namespace blockcharttest
{

// The smallest concrete chart: it fills in the base's overrides with empty bodies and lets a test
// choose between day and minute behaviour through the constructor flag.
class TestChart : public CBlockChart
{
public:
    explicit TestChart(BOOL bMinute = FALSE) : m_bMinute(bMinute) {}
    BOOL IsMinuteChart() const override { return m_bMinute; }
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}
    // The base version is not called, so nothing is requested; the counter lets a test see that a
    // request would have gone out.
    void _RequestData() override { ++requests; }
    int requests = 0;

private:
    BOOL m_bMinute;
};

// Day bars 20250102, 20250103, ... with close 10 + i.
void FillDays(TestChart& chart, int nCount)
{
    // The type has to be set before AllocBars, because the buffer depends on it: record sizes
    // differ, and ticks get no side arrays.
    chart.m_nDataType = 4;
    // This also opens the valid range to 0..nCount, which is why the tests can read bars without
    // setting m_nValidEnd themselves.
    chart.AllocBars(nCount);
    for (int i = 0; i < nCount; ++i)
    {
        DayBar bar{};
        // The dates are made by plain addition, so they are real calendar days only while i stays
        // below 30 (20250131).
        bar.dwTime = 20250102u + static_cast<uint32_t>(i);
        bar.dOpen = 9.5 + i;
        bar.dHigh = 11 + i;
        bar.dLow = 9 + i;
        bar.dClose = 10 + i;
        bar.dVolume = 100.0 * (i + 1);
        chartbars::WriteDayBar(chart.GetBars(), i, bar);
    }
}

TEST(BlockChartGeometry, BarWidthColumnsAndIndexes)
{
    TestChart chart;
    FillDays(chart, 10);
    // Two pixels of the width are kept off the bars: 102 - 2 = 100 are shared out among the bars
    // shown.
    chart.m_rcChart = CRect(0, 0, 102, 300);
    chart.m_nBarsShown = 0;
    EXPECT_DOUBLE_EQ(100.0, chart.GetBarWidth()); // bars shown 0 counts as 1
    // GetBarWidth writes the corrected count back into the member, so calling it can change the
    // chart's state.
    EXPECT_EQ(1, chart.m_nBarsShown);

    chart.m_nBarsShown = 10;
    chart.m_nFirstDrawn = 0;
    EXPECT_DOUBLE_EQ(10.0, chart.GetBarWidth());
    EXPECT_EQ(0 + 1 + 5, chart.IndexToX(0)); // first drawn: left + 1 + trunc(w / 2)
    // The centre of bar 3 is 1 + 3.5 * 10 = 36; the next check goes the other way, (36 - 1) / 10 =
    // 3.5, truncated to 3.
    EXPECT_EQ(1 + 35, chart.IndexToX(3));
    EXPECT_EQ(3, chart.XToIndex(36));
    EXPECT_EQ(0, chart.XToIndex(-50));  // left of everything: valid begin
    EXPECT_EQ(9, chart.XToIndex(5000)); // right of everything: valid end - 1
    chart.m_nValidBegin = 2;
    chart.m_nValidEnd = 6;
    // x = 1 falls on raw bar 0 and is raised to valid begin 2; x = 95 falls on raw bar 9 and is
    // lowered to valid end - 1 = 5.
    EXPECT_EQ(2, chart.XToIndex(1));
    EXPECT_EQ(5, chart.XToIndex(95));

    // A minute chart keeps the two pixels.
    TestChart minute(TRUE);
    minute.m_rcChart = CRect(0, 0, 100, 300);
    minute.m_nBarsShown = 4;
    // The whole width counts here: 100 / 4 = 25, where a day chart would give 98 / 4 = 24.5.
    EXPECT_DOUBLE_EQ(25.0, minute.GetBarWidth());

    // Without valid bars: -1 for every raw index of 0 or more, 0 for negative ones.
    TestChart empty;
    empty.m_rcChart = CRect(0, 0, 102, 300);
    empty.m_nBarsShown = 10;
    EXPECT_EQ(-1, empty.XToIndex(50));
    EXPECT_EQ(0, empty.XToIndex(-30));
    // TimeAtX must cope with the -1 that XToIndex just gave for the same x, and answers time 0.
    EXPECT_EQ(0u, empty.TimeAtX(50));
    EXPECT_EQ(-1, empty.TimeToX(20250102));
}

TEST(BlockChartGeometry, TimesFindBarsUnsigned)
{
    TestChart chart;
    FillDays(chart, 10);
    chart.m_rcChart = CRect(0, 0, 102, 300);
    chart.m_nBarsShown = 10;
    // Time 0 is answered with -1 and not with the first bar, although every bar lies after it.
    EXPECT_EQ(-1, chart.FindBarByTime(0));
    // The search gives the first bar whose time is not before the key, so a day ahead of the first
    // bar finds bar 0.
    EXPECT_EQ(0, chart.FindBarByTime(20250101));
    EXPECT_EQ(4, chart.FindBarByTime(20250106));
    EXPECT_EQ(9, chart.FindBarByTime(20991231)); // after every bar: valid end - 1
    EXPECT_EQ(chart.IndexToX(4), chart.TimeToX(20250106));
    // FindBarByTime falls back to the last bar for this key, but TimeToX does not: a time after
    // every bar has no place on the chart.
    EXPECT_EQ(-1, chart.TimeToX(20991231));
    EXPECT_EQ(20250105u, chart.TimeAtX(chart.IndexToX(3)));
    // An empty valid range finds nothing, even though the buffer still holds the bar of that day.
    chart.m_nValidBegin = 5;
    chart.m_nValidEnd = 5;
    EXPECT_EQ(-1, chart.FindBarByTime(20250106));

    // Minute keys of 2024 lie above INT32_MAX: a signed search would put them before 2019's.
    TestChart minutes(TRUE);
    minutes.m_nDataType = 2;
    minutes.AllocBars(4);
    // Read as a signed int, 2401020930 would be -1893946366 and sort before 1912310930, so the
    // ascending order the search relies on would be broken.
    const MINUTEKEY keys[4] = {1912310930u, 2401020930u, 2401020931u, 2401020932u};
    for (int i = 0; i < 4; ++i)
    {
        MinuteBar bar{};
        bar.dwTime = keys[i];
        bar.dPrice = 10 + i;
        bar.dAverage = 9.9 + i;
        chartbars::WriteMinuteBar(minutes.GetBars(), i, bar);
    }
    EXPECT_EQ(2, minutes.FindBarByTime(2401020931u));
    // The key lies between bars 0 and 1, so the later of the two is found.
    EXPECT_EQ(1, minutes.FindBarByTime(2001010930u));
    minutes.m_rcChart = CRect(0, 0, 100, 100);
    minutes.m_nBarsShown = 4;
    EXPECT_EQ(minutes.IndexToX(2), minutes.TimeToX(2401020931u));
    EXPECT_DOUBLE_EQ(10.9, minutes.GetAveragePrice(1));
}

TEST(BlockChartGeometry, ReadersAnswerInsideTheValidRange)
{
    TestChart chart;
    FillDays(chart, 10);
    // The readers check against this range and not only against the buffer, which holds ten bars
    // throughout.
    chart.m_nValidBegin = 2;
    chart.m_nValidEnd = 6;
    EXPECT_DOUBLE_EQ(13, chart.GetClose(3));
    EXPECT_DOUBLE_EQ(12.5, chart.GetOpen(3));
    EXPECT_DOUBLE_EQ(14, chart.GetHigh(3));
    EXPECT_DOUBLE_EQ(12, chart.GetLow(3));
    // Bar 3 has the volume 100 * (3 + 1) = 400.
    EXPECT_DOUBLE_EQ(400, chart.GetVolume(3));
    // At valid end (below the count) time and close answer, the others do not.
    EXPECT_EQ(20250108u, chart.GetTime(6));
    EXPECT_DOUBLE_EQ(16, chart.GetClose(6));
    EXPECT_DOUBLE_EQ(0, chart.GetOpen(6));
    EXPECT_DOUBLE_EQ(0, chart.GetVolume(6));
    // Index 1 lies before valid begin and index 7 beyond valid end; both bars exist in the buffer
    // and are still refused.
    EXPECT_EQ(0u, chart.GetTime(1));
    EXPECT_EQ(0u, chart.GetTime(7));
    EXPECT_DOUBLE_EQ(0, chart.GetAveragePrice(3)); // day bars carry no average price
    // With valid end equal to the count, index 10 passes the range check that let index 6 through,
    // so the count has to stop it.
    chart.m_nValidEnd = 10;
    EXPECT_EQ(0u, chart.GetTime(10)); // not below the count
    chart.m_nFirstDrawn = -4;
    chart.m_nValidBegin = -1;
    // The getter corrects the member itself, as the next line shows, so later code does not see
    // the negative value.
    EXPECT_EQ(0, chart.GetFirstDrawn());
    EXPECT_EQ(0, chart.m_nFirstDrawn);
    EXPECT_EQ(0, chart.GetBeginIndex());
    // AllocBars leaves room for 100 bars beyond the requested count; the side arrays are sized by
    // this capacity too.
    EXPECT_EQ(10 + 100, chart.GetCapacity());
    chart.SetDataType(3, 5);
    // Changing the type asks for new data once, here through the counting override.
    EXPECT_EQ(1, chart.requests);
    EXPECT_EQ(5, chart.m_nPeriod);
}

TEST(BlockChartBuffer, SideArraysBesideBarsAndTicksAlone)
{
    // Day bars: two zeroed side arrays of the capacity.
    TestChart chart;
    FillDays(chart, 10);
    ASSERT_NE(nullptr, chart.GetBarValues());
    ASSERT_NE(nullptr, chart.GetBarFlags());
    for (int i = 0; i < chart.GetCapacity(); ++i)
    {
        EXPECT_EQ(0.0, chart.GetBarValues()[i]);
        EXPECT_EQ(0, chart.GetBarFlags()[i]);
    }
    // The capacity is 10 + 100 = 110, so 109 is the last index.
    chart.GetBarValues()[109] = 1; // the last entry of the capacity is there (ASan)
    chart.GetBarFlags()[109] = 1;
    // A non-zero value first, so that the check after FreeBars proves a reset and not just an
    // untouched default.
    chart.m_nFirstDrawn = 3;
    chart.FreeBars();
    EXPECT_EQ(nullptr, chart.GetBarValues());
    EXPECT_EQ(nullptr, chart.GetBarFlags());
    EXPECT_EQ(0, chart.GetCount());
    EXPECT_EQ(0, chart.m_nFirstDrawn);
    EXPECT_EQ(0, chart.m_nEndDrawn);
    EXPECT_EQ(0, chart.m_nValidBegin);
    EXPECT_EQ(0, chart.m_nValidEnd);

    // Ticks: the records alone, searched and read by their own time and price.
    TestChart ticks;
    // Set before AllocBars, since this type is what suppresses the side arrays.
    ticks.m_nDataType = 13;
    ticks.AllocBars(4);
    EXPECT_EQ(104, ticks.GetCapacity());
    EXPECT_EQ(nullptr, ticks.GetBarValues());
    EXPECT_EQ(nullptr, ticks.GetBarFlags());
    // Two ticks share 93003, so the search has to settle which of them it returns.
    const DWORD times[4] = {93000, 93003, 93003, 93010};
    for (int i = 0; i < 4; ++i)
    {
        TickBar tick{};
        tick.dwTime = times[i];
        tick.dPrice = 10 + 0.01 * i;
        tick.dVolume = 100.0 * (i + 1);
        chartbars::WriteTickBar(ticks.GetBars(), i, tick);
    }
    EXPECT_EQ(1, ticks.FindBarByTime(93001));
    // Of equal times the first is found: bar 1, not bar 2.
    EXPECT_EQ(1, ticks.FindBarByTime(93003));
    EXPECT_EQ(3, ticks.FindBarByTime(95000)); // after every tick: the last one
    EXPECT_EQ(93003u, ticks.GetTime(2));
    EXPECT_DOUBLE_EQ(10.02, ticks.GetClose(2));
    // A tick has one price, so the high is the same 10 + 0.01 * 2 as the close.
    EXPECT_DOUBLE_EQ(10.02, ticks.GetHigh(2));
    EXPECT_DOUBLE_EQ(300, ticks.GetVolume(2));
    EXPECT_DOUBLE_EQ(0, ticks.GetAveragePrice(2));
    ticks.m_rcChart = CRect(0, 0, 102, 100);
    ticks.m_nBarsShown = 4;
    // No tick has the time 93004; the next later one is bar 3 at 93010, and its x is the answer.
    EXPECT_EQ(ticks.IndexToX(3), ticks.TimeToX(93004));
    // No signature records or towers on ticks.
    ticks.LoadSignatureBars();
    ticks.CalcSignatures(0, 4);
    EXPECT_EQ(nullptr, ticks.GetCalcTWR().m_pBars);
    EXPECT_EQ(0, ticks.GetCalcTWR().m_nResult);
}

TEST(ChartPane, LayoutTitleStripAndLabelColumns)
{
    TestChart chart;
    // The first flag makes the pane the main one, the second marks it as belonging to a minute
    // chart.
    CChartPane* pPrice = chart.AddPane(TRUE, FALSE);
    CChartPane* pSecond = chart.AddPane(FALSE, FALSE);
    EXPECT_EQ(pPrice, chart.GetMainPane());
    EXPECT_TRUE(pPrice->IsMainPane());
    EXPECT_FALSE(pSecond->IsMainPane());
    EXPECT_EQ(AXE_PERCENT_REF, pPrice->m_axePercent.m_nType);
    EXPECT_EQ(1, pPrice->m_axePercent.m_nDecimals);
    EXPECT_FALSE(pPrice->m_axePercent.m_bLabelsRight);

    pPrice->SetLabelWidths(60, 40);
    pPrice->SetRect(0, 0, 500, 200);
    // The plot is the pane less its surroundings: left 60, top 16 for the title strip, right 500 -
    // 40 = 460, bottom unchanged.
    EXPECT_EQ(CRect(60, 16, 460, 200), pPrice->m_axePrice.m_rcPlot);
    EXPECT_EQ(16, pPrice->m_axeLine.m_rcPlot.top);
    EXPECT_EQ(200, pPrice->m_axeLine.m_rcPlot.bottom);
    EXPECT_TRUE(pPrice->m_axePrice.m_bUnitBox);
    pPrice->m_nTitleHeight = 0;
    // Assigning m_nTitleHeight moves nothing by itself; the plot rectangles follow only after the
    // layout is computed again.
    pPrice->RecalcLayout();
    EXPECT_EQ(0, pPrice->m_axePrice.m_rcPlot.top);
    // SetLabelWidths lays the pane out itself, so the plot spans the full pane without another
    // RecalcLayout. Without label columns the unit boxes go as well.
    pPrice->SetLabelWidths(0, 0);
    EXPECT_FALSE(pPrice->m_axePrice.m_bUnitBox);
    EXPECT_FALSE(pPrice->m_axePercent.m_bUnitBox);
    EXPECT_EQ(CRect(0, 0, 500, 200), pPrice->m_axePrice.m_rcPlot);

    // A minute chart's lower pane has no title strip; its percent labels sit on the right.
    TestChart minute(TRUE);
    CChartPane* pMinutePrice = minute.AddPane(TRUE, TRUE);
    CChartPane* pLower = minute.AddPane(FALSE, TRUE);
    EXPECT_TRUE(pMinutePrice->m_axePercent.m_bLabelsRight);
    EXPECT_TRUE(pLower->IsMinuteLowerPane());
    pLower->SetRect(0, 200, 500, 300);
    // The plot starts at the pane's own top, 200; a title strip would have put it at 216.
    EXPECT_EQ(200, pLower->m_axePrice.m_rcPlot.top);

    // The trade-mark bitmaps come from the program's resources.
    BITMAP bm{};
    // This is an ASSERT because the dimensions below mean nothing if the bitmap failed to load.
    ASSERT_NE(nullptr, pPrice->m_bmpBuy.GetSafeHandle());
    pPrice->m_bmpBuy.GetBitmap(&bm);
    EXPECT_EQ(9, bm.bmWidth);
    EXPECT_EQ(12, bm.bmHeight);
    ASSERT_NE(nullptr, pPrice->m_bmpSell.GetSafeHandle());
    pPrice->m_bmpSell.GetBitmap(&bm);
    EXPECT_EQ(8, bm.bmWidth);
    EXPECT_EQ(12, bm.bmHeight);

    // Without a block the flags answer.
    CChartPane alone(FALSE, TRUE, nullptr);
    EXPECT_TRUE(alone.IsMinuteChart());
    EXPECT_FALSE(alone.IsMainPane());
    EXPECT_TRUE(alone.m_axePercent.m_bLabelsRight);
}

TEST(ChartPane, MainPaneMapsValuesForTheBlock)
{
    TestChart chart;
    // Without a main pane there is no price axis to map with, and both directions answer -1.
    EXPECT_EQ(-1, chart.MainValueToY(10));
    EXPECT_DOUBLE_EQ(-1, chart.MainYToValue(10));
    CChartPane* pPane = chart.AddPane(TRUE, FALSE);
    // Cleared before SetRect so that the layout gives the plot all 100 rows and the numbers below
    // stay simple.
    pPane->m_nTitleHeight = 0;
    pPane->SetRect(0, 0, 300, 100);
    pPane->m_axePrice.m_dMax = 20;
    pPane->m_axePrice.m_dMin = 10;
    // 15 is midway between 10 and 20, so it falls on the middle of the 100 rows.
    EXPECT_EQ(50, chart.MainValueToY(15));
    EXPECT_EQ(50, pPane->ValueToPixel(15));
    EXPECT_DOUBLE_EQ(15, chart.MainYToValue(50));
}

TEST(ChartPane, BackgroundTitleStripAndTimeLines)
{
    // The skin has to be selected before any colour is looked up, by the pane as well as by the
    // test.
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    CImage image;
    ASSERT_TRUE(image.Create(120, 80, 32));
    CDC* pDC = CDC::FromHandle(image.GetDC());
    // A colour used as a marker: wherever it is still found, nothing has been painted.
    pDC->FillSolidRect(0, 0, 120, 80, RGB(1, 2, 3));
    TestChart chart;
    CChartPane* pPane = chart.AddPane(TRUE, FALSE);
    pPane->SetLabelWidths(20, 0);
    pPane->SetRect(0, 0, 120, 80);
    pPane->DrawBackground(pDC);
    CResourceManager* pSkin = CResourceManager::getInstance();
    // The mask drops the top byte, leaving the plain RGB value that GetPixel returns.
    const COLORREF clrPlot = pSkin->GetAppColor("chart_background") & 0xFFFFFF;
    const COLORREF clrHead = pSkin->GetAppColor("chart_head_background") & 0xFFFFFF;
    EXPECT_EQ(clrHead, image.GetPixel(5, 1));
    EXPECT_EQ(clrHead, image.GetPixel(5, 14));
    // Row 0 lies above the filled part of the title strip and keeps the marker colour.
    EXPECT_EQ(RGB(1, 2, 3), image.GetPixel(5, 0));
    EXPECT_EQ(RGB(1, 2, 3), image.GetPixel(5, 40)); // the label column keeps its pixels
    EXPECT_EQ(clrPlot, image.GetPixel(60, 40));
    // If the skin used one colour for both, the pixel checks above could not tell strip from plot.
    EXPECT_NE(clrPlot, clrHead);

    // Dotted (style 1), dashed (style 2) and solid time lines from plot top to bottom.
    pDC->FillSolidRect(0, 0, 120, 80, RGB(1, 2, 3));
    const COLORREF clrLine = pSkin->GetAppColor("line") & 0xFFFFFF;
    pPane->DrawTimeLine(TimeLabel{30, 1, 0, ""}, pDC);
    pPane->DrawTimeLine(TimeLabel{40, 2, 0, ""}, pDC);
    pPane->DrawTimeLine(TimeLabel{50, 0, 0, ""}, pDC);
    for (int y = 16; y < 24; ++y)
    {
        // Both patterns repeat every four rows from the plot top at 16: the dotted line paints row
        // 16 and skips 17 to 19, the dashed one paints 16 to 18 and skips 19.
        EXPECT_EQ((y - 16) % 4 == 0 ? clrLine : RGB(1, 2, 3), image.GetPixel(30, y)) << y;
        EXPECT_EQ((y - 16) % 4 != 3 ? clrLine : RGB(1, 2, 3), image.GetPixel(40, y)) << y;
        EXPECT_EQ(clrLine, image.GetPixel(50, y)) << y;
    }
    // Row 15 belongs to the title strip, so the line must not reach it.
    EXPECT_EQ(RGB(1, 2, 3), image.GetPixel(50, 15));

    // One horizontal and one vertical segment; a pixel is checked inside each, so both must be
    // drawn.
    const POINT pts[3] = {{0, 70}, {10, 70}, {10, 79}};
    DrawPolyline(RGB(200, 0, 0), 1, pts, pDC, 3);
    EXPECT_EQ(RGB(200, 0, 0), image.GetPixel(5, 70));
    EXPECT_EQ(RGB(200, 0, 0), image.GetPixel(10, 75));
    // Null points and a null DC must simply be ignored; returning is the whole check.
    DrawPolyline(RGB(0, 200, 0), 1, nullptr, pDC, 3);
    DrawPolyline(RGB(0, 200, 0), 1, pts, nullptr, 3);

    // Without a block a pane draws nothing.
    CChartPane alone(TRUE, FALSE, nullptr);
    alone.SetRect(0, 0, 120, 80);
    // Repainted with the marker colour, so that pixels from the earlier drawing cannot hide or
    // fake a result.
    pDC->FillSolidRect(0, 0, 120, 80, RGB(1, 2, 3));
    alone.DrawBackground(pDC);
    alone.DrawTimeLine(TimeLabel{30, 0, 0, ""}, pDC);
    EXPECT_EQ(RGB(1, 2, 3), image.GetPixel(90, 40));
    EXPECT_EQ(RGB(1, 2, 3), image.GetPixel(30, 40));
    // Gives back the DC taken with GetDC above; pDC must not be used after this.
    image.ReleaseDC();
}

} // namespace blockcharttest
