// What a chart pane draws into its plot: the price drawings, the dispatcher's layers and colour
// counting, the line draw types and drawing functions at their edges, the translucent fills and
// the price pane's extras, checked in the pixels of an image (and in the recorded calls where
// the geometry matters), with a screenshot of a price pane in each skin template.
#include "chart/blocks/BlockChart.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/pane/ChartPane.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/series/DayData.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace panedrawtest
{

class DrawChart : public CBlockChart
{
public:
    explicit DrawChart(BOOL bMinute = FALSE) : m_bMinute(bMinute) {}
    BOOL IsMinuteChart() const override { return m_bMinute; }
    void OnValueDataChanged(DWORD) override {}
    void OnDataUpdate(CData*) override {}
    void OnDataDelete(CData*) override {}

    BOOL m_bMinute;
};

// The plot is 202 x 100 at the image's corner; twenty bars 10 pixels wide are shown, so bar i
// stands at x = 6 + 10 i with a half body of 3. Both value axes map 100 .. 0 onto rows 0 .. 100
// (a value v lies on row 100 - v). The image is wider than the plot, to see what leaks past it.
constexpr int kPlotW = 202;
constexpr int kPlotH = 100;
constexpr int kImageW = 240;
constexpr int kImageH = 110;

int BarX(int i)
{
    return 6 + 10 * i;
}

COLORREF Skin(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey) & 0xFFFFFF;
}

// Near enough for a blended pixel.
bool Near(COLORREF a, COLORREF b, int nTolerance = 3)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= nTolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= nTolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= nTolerance;
}

COLORREF Blend(COLORREF src, COLORREF dst, int nAlpha)
{
    auto ch = [&](int s, int d) { return (s * nAlpha + d * (255 - nAlpha) + 127) / 255; };
    return RGB(ch(GetRValue(src), GetRValue(dst)), ch(GetGValue(src), GetGValue(dst)),
               ch(GetBValue(src), GetBValue(dst)));
}

// A value line of the formula engine's shape: every bar from nFirst on holds its value.
CQNExp MakeLine(short nDrawType, short nLayer, int nBars, const std::function<double(int)>& value,
                int nFirst = 0)
{
    CQNExp line;
    line.m_nDrawType = nDrawType;
    line.m_nLayer = nLayer;
    line.Alloc(nBars + 100);
    for (int i = 0; i < nBars; ++i)
        line.m_pData[i] = value(i);
    line.m_nFirst = nFirst;
    line.m_nLast = nBars - 1;
    line.m_nCount = nBars;
    line.m_bCalc = TRUE;
    return line;
}

CQNExp Constant(double v, int nBars, int nFirst = 0, short nLayer = 0)
{
    return MakeLine(
        1, nLayer, nBars, [v](int) { return v; }, nFirst);
}

class PaneDrawTest : public charttest::LibraryFixture
{
protected:
    PaneDrawTest()
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        EXPECT_TRUE(m_image.Create(kImageW, kImageH, 32));
        m_pDC = CDC::FromHandle(m_image.GetDC());
        Clear();
    }
    ~PaneDrawTest() override
    {
        m_image.ReleaseDC();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
    }

    void Clear() { m_pDC->FillSolidRect(0, 0, kImageW, kImageH, kBack); }

public:
    COLORREF Px(int x, int y) const { return m_image.GetPixel(x, y); }

protected:
    // Day bars from the table (open, high, low, close), a price pane over the plot and both
    // axes fixed to 0 .. 100.
    CChartPane* Setup(DrawChart& chart, int nBars,
                      const std::function<void(int, DayBar&)>& fill = nullptr)
    {
        chart.m_dwGoodsID = 600000;
        GetGoodsTable()->GetGoods(600000, TRUE);
        chart.m_nDataType = 4;
        chart.m_nPeriod = 1;
        chart.AllocBars(nBars);
        for (int i = 0; i < nBars; ++i)
        {
            DayBar bar{};
            bar.dwTime = 20250102u + static_cast<uint32_t>(i);
            bar.dOpen = bar.dHigh = bar.dLow = bar.dClose = 10;
            bar.dVolume = 100;
            if (fill)
                fill(i, bar);
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_rcChart.SetRect(0, 0, kPlotW, kPlotH);
        chart.m_nBarsShown = 20;
        chart.m_bShowMA = 1;
        CChartPane* pPane = chart.AddPane(TRUE, chart.IsMinuteChart());
        Place(*pPane);
        return pPane;
    }
    static void Place(CChartPane& pane)
    {
        pane.m_bTitleShown = 0;
        pane.SetLabelWidths(0, 0);
        pane.SetRect(0, 0, kPlotW, kPlotH);
        Scale(pane, 100, 0);
    }
    static void Scale(CChartPane& pane, double dMax, double dMin)
    {
        for (CAxeY* pAxe : {&pane.m_axePrice, &pane.m_axeLine})
        {
            pAxe->m_rcPlot.SetRect(0, 0, kPlotW, kPlotH);
            pAxe->m_dMax = dMax;
            pAxe->m_dMin = dMin;
        }
    }
    // An indicator made by hand, owned by the pane.
    static CQNIndBase& GiveIndicator(CChartPane& pane, const char* pszExp = "TEST")
    {
        CQNIndBase* pInd = new CQNIndBase;
        pInd->m_strName = "TEST";
        pInd->m_strExp = pszExp;
        pane.m_pInd = pInd;
        return *pInd;
    }
    // A drawing function over new arguments at the end of the list.
    static void AddFunc(CQNIndBase& ind, short nKind, std::vector<CQNExp> args,
                        const char* pszText = "")
    {
        CQNDrawFunc func;
        func.m_nKind = nKind;
        func.m_nFirst = static_cast<int>(ind.m_aArg.GetSize());
        for (CQNExp& arg : args)
            ind.m_aArg.Add(arg);
        func.m_nEnd = static_cast<int>(ind.m_aArg.GetSize());
        func.m_strText = pszText;
        ind.m_aDrawFunc.Add(func);
    }

    static constexpr COLORREF kBack = RGB(1, 2, 3);
    testsupport::ProgramSkin m_skin;
    CImage m_image;
    CDC* m_pDC = nullptr;
};

TEST_F(PaneDrawTest, CandlesRiseHollowFallFilledAndStopAtTheRightEdge)
{
    DrawChart chart;
    // Bar 0 rises 40 -> 60, bar 1 falls 60 -> 40, bar 2 stays at 30 below the close before
    // (falls), bar 3 stays at 50 above it (rises); later bars stay at 10.
    const double table[4][4] = {
        {40, 70, 30, 60}, {60, 65, 35, 40}, {30, 30, 30, 30}, {50, 50, 50, 50}};
    CChartPane* pPane = Setup(chart, 20,
                              [&](int i, DayBar& b)
                              {
                                  if (i < 4)
                                  {
                                      b.dOpen = table[i][0];
                                      b.dHigh = table[i][1];
                                      b.dLow = table[i][2];
                                      b.dClose = table[i][3];
                                  }
                              });
    // The plot ends left of the last bar's body.
    pPane->m_axePrice.m_rcPlot.right = 195;
    const COLORREF rise = Skin("chart_rise");
    const COLORREF fall = Skin("chart_fall");
    ASSERT_NE(rise, fall);
    HGDIOBJ hPen = ::GetCurrentObject(*m_pDC, OBJ_PEN);
    HGDIOBJ hBrush = ::GetCurrentObject(*m_pDC, OBJ_BRUSH);
    pPane->DrawCandles(m_pDC);
    EXPECT_EQ(hPen, ::GetCurrentObject(*m_pDC, OBJ_PEN));
    EXPECT_EQ(hBrush, ::GetCurrentObject(*m_pDC, OBJ_BRUSH));

    // Rising: framed, hollow inside, shadows from the body's top up and its bottom down.
    EXPECT_EQ(rise, Px(BarX(0) - 3, 50));
    EXPECT_EQ(rise, Px(BarX(0) + 3, 50));
    EXPECT_EQ(kBack, Px(BarX(0), 50));
    EXPECT_EQ(rise, Px(BarX(0), 35)); // upper shadow
    EXPECT_EQ(rise, Px(BarX(0), 65)); // lower shadow
    // Falling: filled.
    EXPECT_EQ(fall, Px(BarX(1), 50));
    EXPECT_EQ(fall, Px(BarX(1) - 3, 45));
    EXPECT_EQ(fall, Px(BarX(1), 38));
    // Open = close below the close before falls; above it rises.
    EXPECT_EQ(fall, Px(BarX(2) - 2, 70));
    EXPECT_EQ(rise, Px(BarX(3) - 2, 50));
    // Bar 18 ends at 189; bar 19 would cross the plot's right edge: the walk stops before it.
    EXPECT_EQ(rise, Px(BarX(18) - 3, 90));
    EXPECT_EQ(kBack, Px(BarX(19) - 3, 90));
    EXPECT_EQ(kBack, Px(BarX(19), 90));

    // Without bars nothing is drawn.
    Clear();
    chart.FreeBars();
    pPane->DrawCandles(m_pDC);
    EXPECT_EQ(kBack, Px(BarX(1), 50));
}

TEST_F(PaneDrawTest, LayersFromSevenDownAndEveryDrawnLineTakesAColour)
{
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20);
    CQNIndBase& ind = GiveIndicator(*pPane);
    ind.m_aExp.Add(Constant(20, 20, 0, 8)); // layer 8: never drawn, colour 0
    CQNExp uncalculated = Constant(40, 20);
    uncalculated.m_bCalc = FALSE; // not drawn, colour 1
    ind.m_aExp.Add(uncalculated);
    ind.m_aExp.Add(Constant(50, 20, 10, 0)); // layer 0 from bar 10 on: colour 2
    CQNExp helper = Constant(60, 20);
    helper.m_nDrawType = 0; // an intermediate: neither drawn nor counted
    ind.m_aExp.Add(helper);
    ind.m_aExp.Add(Constant(50, 20, 0, 3)); // layer 3, all bars: colour 3
    // A price pane of K-line type 3 draws no candles over the lines.
    chart.m_nKLineType = 3;
    chart.m_nChartType = 1;
    pPane->Draw(m_pDC);

    EXPECT_EQ(kBack, Px(BarX(5) + 2, 80));
    EXPECT_EQ(kBack, Px(BarX(5) + 2, 60));
    EXPECT_EQ(kBack, Px(BarX(5) + 2, 40));
    // Layer 3 first, then layer 0 over it.
    EXPECT_EQ(GetIndicatorLineColor(3), Px(BarX(5) + 2, 50));
    EXPECT_EQ(GetIndicatorLineColor(2), Px(BarX(15) + 2, 50));
    ASSERT_NE(GetIndicatorLineColor(2), GetIndicatorLineColor(3));

    // "showma" off: the price pane leaves out the indicator but still draws its bars.
    Clear();
    chart.m_bShowMA = 0;
    pPane->Draw(m_pDC);
    EXPECT_EQ(kBack, Px(BarX(5) + 2, 50));
    EXPECT_EQ(Skin("pic_bar"), Px(BarX(5) + 2, 90)); // the close line at 10
}

TEST_F(PaneDrawTest, ShowMaOffStillDrawsExtraSeriesLabelledButOnTheIndexChart)
{
    CGoods* pIndex = GetGoodsTable()->GetGoods(1, TRUE);
    goodstest::SetName(*pIndex, "上证指数");
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20);
    chart.m_bShowMA = 0;
    CQNIndBase& ind = GiveIndicator(*pPane);
    ind.m_aExp.Add(Constant(50, 20));
    // The index's bars from the chart's bar 3 to bar 9 open at 20 and close at 60: placed at
    // half their value (the chart opens at 10 there), a rising body from row 90 to row 70.
    CNewDayData index;
    index.m_pGoods = pIndex;
    index.m_sDataType = 4;
    index.m_sPeriod = 1;
    for (int i = 3; i < 10; ++i)
    {
        CFDay bar;
        bar.m_dwTime = 20250102u + static_cast<DWORD>(i);
        bar.m_dOpen = 20;
        bar.m_dLow = 20;
        bar.m_dHigh = 60;
        bar.m_dClose = 60;
        index.m_arrFDay.Add(bar);
    }
    chart.GetExtraSeries().push_back(ExtraSeries{1, &index, nullptr});
    pPane->Draw(m_pDC);
    const COLORREF clrExtra = GetIndicatorLineColor(0);
    EXPECT_EQ(clrExtra, Px(BarX(5) - 3, 80));            // the index's hollow body
    EXPECT_EQ(kBack, Px(BarX(2) - 3, 80));               // before its first bar
    EXPECT_EQ(kBack, Px(BarX(5) + 5, 50));               // no indicator line
    EXPECT_EQ(Skin("chart_rise"), Px(BarX(12) - 3, 90)); // the chart's own bars
    // The label's frame starts one pixel right of the last point (bar 9, row 70).
    EXPECT_EQ(clrExtra, Px(BarX(9) + 1, 66));

    // On the chart with the market index (chart type 4) the series goes unlabelled.
    Clear();
    chart.m_nChartType = 4;
    pPane->Draw(m_pDC);
    EXPECT_EQ(clrExtra, Px(BarX(5) - 3, 80));
    EXPECT_EQ(kBack, Px(BarX(9) + 1, 66));

    // A series of another period is not drawn, and does not stop the colour count.
    Clear();
    index.m_sPeriod = 2;
    pPane->Draw(m_pDC);
    EXPECT_EQ(kBack, Px(BarX(5) - 3, 80));
    chart.GetExtraSeries().clear();
}

TEST_F(PaneDrawTest, PositionLinesAreBandsInTheirSkinColours)
{
    DrawChart chart;
    Setup(chart, 20);
    // Not the price pane: another pane of the chart.
    CChartPane* pLower = chart.AddPane(FALSE, FALSE);
    Place(*pLower);
    CQNIndBase& ind = GiveIndicator(*pLower, "仓位");
    ind.m_aExp.Add(MakeLine(3, 0, 20, [](int) { return 50; })); // sticks by its formula
    m_pDC->FillSolidRect(0, 0, kImageW, kImageH, RGB(0, 0, 0));
    pLower->Draw(m_pDC);
    EXPECT_EQ(Skin("dashi_cwx_line"), Px(BarX(5) + 2, 50));
    // Under the line the band: halfway down it is the middle of its two colours at alpha 0x64.
    const COLORREF top = Skin("dashi_cwx_top");
    const COLORREF bottom = Skin("dashi_cwx_bottom");
    const COLORREF middle =
        RGB((GetRValue(top) + GetRValue(bottom)) / 2, (GetGValue(top) + GetGValue(bottom)) / 2,
            (GetBValue(top) + GetBValue(bottom)) / 2);
    EXPECT_PRED3(Near, Blend(middle, RGB(0, 0, 0), 0x64), Px(BarX(5) + 2, 75), 6);
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(5) + 2, 45)); // nothing above the line
}

TEST_F(PaneDrawTest, MarketAverageFunctionsLeaveBlocksAndTakeColourOneOnIndexes)
{
    DrawChart chart;
    Setup(chart, 20);
    CChartPane* pLower = chart.AddPane(FALSE, FALSE);
    Place(*pLower);
    CQNIndBase& ind = GiveIndicator(*pLower, "大盘分时均线");
    ind.m_aExp.Add(Constant(30, 20));
    AddFunc(ind, 3, {Constant(1, 20), Constant(50, 20)}); // PARTLINE through every bar at 50
    ind.m_aArg[0].m_bColor = TRUE;
    ind.m_aArg[0].m_crColor = RGB(9, 99, 199);

    struct Case
    {
        DWORD dwGoods;
        COLORREF clrFunction; // 0: none drawn
    };
    const Case cases[] = {
        {2000001, 0},                  // a block of market 2
        {1, GetIndicatorLineColor(1)}, // an index
        {600000, RGB(9, 99, 199)},     // a stock keeps the function's colour
    };
    for (const Case& c : cases)
    {
        GetGoodsTable()->GetGoods(c.dwGoods, TRUE);
        chart.m_dwGoodsID = c.dwGoods;
        Clear();
        pLower->Draw(m_pDC);
        EXPECT_EQ(GetIndicatorLineColor(0), Px(BarX(5) + 2, 70)) << c.dwGoods; // lines stay
        EXPECT_EQ(c.clrFunction ? c.clrFunction : kBack, Px(BarX(5) + 2, 50)) << c.dwGoods;
    }

    // An argument index beyond the list ends the functions of the layer; nothing breaks.
    ind.m_aDrawFunc[0].m_nEnd = 7;
    chart.m_dwGoodsID = 600000;
    Clear();
    pLower->Draw(m_pDC);
    EXPECT_EQ(kBack, Px(BarX(5) + 2, 50));
}

// The edge cases of the line draw types and drawing functions, each drawn on a fresh chart.
TEST_F(PaneDrawTest, DrawTypesAtTheirEdges)
{
    struct Case
    {
        const char* name;
        std::function<void(CChartPane&, DrawChart&, CDC*)> draw;
        std::function<void(PaneDrawTest&)> check;
    };
    const COLORREF clr = RGB(250, 200, 10);
    const Case cases[] = {
        {"a type-10 segment from -2 to +3 splits into a green and a red triangle",
         [&](CChartPane& pane, DrawChart& chart, CDC* pDC)
         {
             // Bars 50 pixels wide: bar 0 at x 26, bar 1 at 76; the line crosses 0 at x 46.
             chart.m_nBarsShown = 4;
             Scale(pane, 5, -5);
             const CQNExp line = MakeLine(10, 0, 20, [](int i) { return i == 0 ? -2.0 : 3.0; });
             pane.DrawPercentBand(pDC, clr, 50, &line, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(RGB(0, 230, 0), t.Px(31, 70)); // between -2 and -3 left of the crossing
             EXPECT_EQ(RGB(230, 0, 0), t.Px(66, 25)); // between +3 and +4.5 right of it
             EXPECT_EQ(clr, t.Px(46, 50));            // the line itself through zero
             EXPECT_EQ(kBack, t.Px(31, 50));
             EXPECT_EQ(kBack, t.Px(66, 60));
         }},
        {"a tiny type-9 value is one pixel high",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             Scale(pane, 5, -5);
             const CQNExp line = MakeLine(9, 0, 20, [](int) { return 0.00001; });
             pane.DrawGradientColumns(pDC, 1, &line, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_NE(kBack, t.Px(BarX(4), 49));
             EXPECT_EQ(kBack, t.Px(BarX(4), 48));
             EXPECT_EQ(kBack, t.Px(BarX(4), 50));
         }},
        {"kind 1 with extension 3 on one bar spans the pane",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             const CQNExp cond = MakeLine(1, 0, 20, [](int i) { return i == 5 ? 1.0 : 0.0; });
             const CQNExp price = Constant(50, 20);
             const CQNExp ext = Constant(3, 20);
             pane.DrawFreeLines(pDC, clr, 1, &cond, &price, &cond, &price, &ext, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(clr, t.Px(BarX(5), 1));
             EXPECT_EQ(clr, t.Px(BarX(5), 98));
             EXPECT_EQ(kBack, t.Px(BarX(5), 101)); // held to the plot
         }},
        {"kind 1 from one bar to another on the same pixel column extends as on one bar",
         [&](CChartPane& pane, DrawChart& chart, CDC* pDC)
         {
             chart.m_nBarsShown = 400; // half a pixel a bar: bars 0 and 1 share column 1
             const CQNExp start = MakeLine(1, 0, 20, [](int i) { return i == 0 ? 1.0 : 0.0; });
             const CQNExp end = MakeLine(1, 0, 20, [](int i) { return i == 1 ? 1.0 : 0.0; });
             const CQNExp price = Constant(50, 20);
             const CQNExp ext = Constant(1, 20);
             pane.DrawFreeLines(pDC, clr, 1, &start, &price, &end, &price, &ext, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(clr, t.Px(1, 60));
             EXPECT_EQ(clr, t.Px(1, 98));
             EXPECT_EQ(kBack, t.Px(1, 40));
         }},
        {"kind 0 with icon number 5 stamps the first cell in the line colour",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             const CQNExp cond =
                 MakeLine(1, 0, 20, [](int i) { return i == 5 || i == 10 ? 1 : 0; });
             const CQNExp price = Constant(50, 20);
             const CQNExp icon = MakeLine(1, 0, 20, [](int i) { return i == 5 ? 5 : 1; });
             pane.DrawIcons(pDC, clr, &cond, &price, &icon, 0);
         },
         [&](PaneDrawTest& t)
         {
             int nInk = 0, nKept = 0;
             for (int y = 0; y < 17; ++y)
                 for (int x = 0; x < 17; ++x)
                 {
                     const COLORREF a = t.Px(BarX(5) - 8 + x, 42 + y);
                     EXPECT_EQ(a, t.Px(BarX(10) - 8 + x, 42 + y)) << x << "," << y;
                     EXPECT_TRUE(a == clr || a == kBack) << x << "," << y;
                     nInk += a == clr;
                     nKept += a == kBack;
                 }
             EXPECT_GT(nInk, 30);
             EXPECT_GT(nKept, 100);
         }},
        {"a multi-day minute line shows one segment per day",
         [&](CChartPane& pane, DrawChart& chart, CDC* pDC)
         {
             chart.m_bMinute = TRUE;
             const CQNExp line = Constant(50, 20);
             pane.DrawLine(pDC, clr, 1, &line, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(clr, t.Px(BarX(8) + 5, 50));
             EXPECT_EQ(kBack, t.Px(BarX(9) + 5, 50)); // bars 9 and 10 lie on two days
             EXPECT_EQ(clr, t.Px(BarX(10) + 5, 50));
         }},
        {"a lone point on the last drawn bar is one pixel",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             const CQNExp line = Constant(50, 20, 19);
             pane.DrawLine(pDC, clr, 2, &line, 19);
             const CQNExp later = Constant(30, 20, 25);
             pane.DrawLine(pDC, clr, 2, &later, 25); // begins after the last bar: nothing
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(clr, t.Px(BarX(19), 50));
             EXPECT_EQ(kBack, t.Px(BarX(19) + 1, 50));
             EXPECT_EQ(kBack, t.Px(BarX(18), 50));
         }},
        {"a stick width of 1e300 stays inside the pane",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             const CQNExp cond = MakeLine(1, 0, 20, [](int i) { return i == 19 ? 1 : 0; });
             const CQNExp p1 = Constant(40, 20);
             const CQNExp p2 = Constant(60, 20);
             const CQNExp width = Constant(1e300, 20);
             const CQNExp empty = Constant(0, 20);
             pane.DrawStickLines(pDC, clr, 1, &cond, &p1, &p2, &width, &empty, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(clr, t.Px(BarX(19), 50));
             EXPECT_EQ(clr, t.Px(150, 50));
             EXPECT_EQ(kBack, t.Px(kPlotW + 5, 50));
         }},
        {"a pixel length of 1e300 stays inside the pane",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             CArray<CQNExp> args;
             args.Add(Constant(50, 20));
             args.Add(MakeLine(1, 0, 20, [](int i) { return i == 5 ? 1e300 : 0; }));
             pane.DrawPixelBars(pDC, clr, 1, args, 0, 2, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(clr, t.Px(BarX(5), 0)); // up to the plot's top row
             EXPECT_EQ(clr, t.Px(BarX(5), 30));
             EXPECT_EQ(kBack, t.Px(BarX(5), 60));
         }},
        {"a pixel bar takes the colour of the first pair whose condition holds",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             CArray<CQNExp> args;
             args.Add(Constant(50, 20));
             args.Add(Constant(-20, 20)); // twenty pixels down
             args.Add(Constant(0.4, 20)); // 0.4 + 0.5 truncates to 0: no
             args.Add(Constant(double(RGB(1, 1, 1)), 20));
             args.Add(MakeLine(1, 0, 20, [](int i) { return i == 5 ? 1 : 0; }));
             args.Add(Constant(double(RGB(0, 0, 255)), 20));
             pane.DrawPixelBars(pDC, clr, 1, args, 0, 6, 0);
         },
         [&](PaneDrawTest& t)
         {
             EXPECT_EQ(RGB(0, 0, 255), t.Px(BarX(5), 60));
             EXPECT_EQ(clr, t.Px(BarX(6), 60));
             EXPECT_EQ(kBack, t.Px(BarX(6), 71));
         }},
        {"a width of 0 or a missing array draws nothing",
         [&](CChartPane& pane, DrawChart&, CDC* pDC)
         {
             const CQNExp line = Constant(50, 20);
             pane.DrawLine(pDC, clr, 0, &line, 0);
             pane.DrawSticks(pDC, clr, 0, &line, 0);
             pane.DrawDots(pDC, clr, 1, nullptr, 0);
             CQNExp empty;
             pane.DrawCrosses(pDC, clr, 1, &empty, 0);
             CArray<CQNExp> args;
             args.Add(Constant(50, 20));
             pane.DrawPixelBars(pDC, clr, 1, args, 0, 3, 0); // the end beyond the list
         },
         [&](PaneDrawTest& t)
         {
             for (int x = 0; x < kPlotW; x += 7)
                 EXPECT_EQ(kBack, t.Px(x, 50)) << x;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawChart chart;
        CChartPane* pPane = Setup(chart, 20,
                                  [](int i, DayBar& b)
                                  {
                                      // Two days of minute keys, bars 0-9 and 10-19, for the
                                      // minute case; day bars take them as they are.
                                      b.dwTime = (i < 10 ? 2512150931u : 2512160931u) +
                                                 static_cast<uint32_t>(i % 10);
                                  });
        Clear();
        c.draw(*pPane, chart, m_pDC);
        c.check(*this);
    }
}

TEST_F(PaneDrawTest, CloseAreaIsTranslucentAndAnchoredOnlyFromTheFirstDrawnBar)
{
    DrawChart chart;
    CChartPane* pPane =
        Setup(chart, 20, [](int, DayBar& b) { b.dOpen = b.dHigh = b.dLow = b.dClose = 50; });
    m_pDC->FillSolidRect(0, 0, kImageW, kImageH, RGB(0, 0, 0));
    HGDIOBJ hPen = ::GetCurrentObject(*m_pDC, OBJ_PEN);
    CChartPane::DrawCloseArea(pPane, m_pDC, RGB(255, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(hPen, ::GetCurrentObject(*m_pDC, OBJ_PEN));
    // Red at alpha 0x33 over black, below the close row only.
    EXPECT_PRED3(Near, RGB(0x33, 0, 0), Px(BarX(5), 80), 2);
    EXPECT_PRED3(Near, RGB(0x33, 0, 0), Px(BarX(0) + 1, 97), 2);
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(5), 40));
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(19) + 3, 80)); // right of the last bar

    // The first drawn bar lies before the valid range: the area starts at the first close
    // point and closes diagonally to the last bar's foot.
    chart.m_nValidBegin = 5;
    m_pDC->FillSolidRect(0, 0, kImageW, kImageH, RGB(0, 0, 0));
    CChartPane::DrawCloseArea(pPane, m_pDC, RGB(255, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(5) + 2, 95));
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(2), 80));
    EXPECT_PRED3(Near, RGB(0x33, 0, 0), Px(BarX(18), 95), 2);

    // A band under a line: alpha 0x64, nothing without values.
    chart.m_nValidBegin = 0;
    m_pDC->FillSolidRect(0, 0, kImageW, kImageH, RGB(0, 0, 0));
    const CQNExp line = Constant(30, 20);
    CChartPane::DrawBand(pPane, m_pDC, RGB(0, 0, 255), RGB(0, 0, 255), &line);
    EXPECT_PRED3(Near, RGB(0, 0, 0x64), Px(BarX(5), 85), 2);
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(5), 60));
    m_pDC->FillSolidRect(0, 0, kImageW, kImageH, RGB(0, 0, 0));
    CChartPane::DrawBand(pPane, m_pDC, RGB(0, 0, 255), RGB(0, 0, 255), nullptr);
    CChartPane::DrawCloseArea(nullptr, m_pDC, RGB(0, 0, 255), RGB(0, 0, 255));
    EXPECT_EQ(RGB(0, 0, 0), Px(BarX(5), 85));
}

TEST_F(PaneDrawTest, HighAndLowLabelsLeanAwayFromTheRightEdge)
{
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20,
                              [](int i, DayBar& b)
                              {
                                  b.dOpen = b.dClose = 50;
                                  b.dHigh = i == 19 ? 90 : i == 5 ? 80 : 60;
                                  b.dLow = i == 3 ? 5 : 40;
                              });
    const COLORREF clr = Skin("valueexplain");
    auto inColumns = [&](int x0, int x1, int y0, int y1)
    {
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                if (Px(x, y) == clr)
                    return true;
        return false;
    };
    chart.m_bShowMaxMin = 1;
    pPane->m_nLowBar = 3;
    struct Case
    {
        int nHighBar;
        bool bLeft;
    };
    for (const Case c : {Case{19, true}, Case{5, false}})
    {
        SCOPED_TRACE(c.nHighBar);
        Clear();
        pPane->m_nHighBar = c.nHighBar;
        CChartPane::DrawHighLowMarks(pPane, m_pDC);
        const int x = BarX(c.nHighBar);
        const int y = 100 - (c.nHighBar == 19 ? 90 : 80);
        // The leader runs 20 pixels to one side and down; its label beyond it.
        EXPECT_EQ(c.bLeft, inColumns(x - 12, x - 8, y, y + 20));
        EXPECT_EQ(!c.bLeft, inColumns(x + 8, x + 12, y, y + 20));
        if (c.bLeft)
        {
            EXPECT_FALSE(inColumns(x + 1, kImageW, 0, 50));
        }
        // The low's label stands above its point, to the right.
        EXPECT_TRUE(inColumns(BarX(3) + 8, BarX(3) + 12, 80, 96));
        EXPECT_FALSE(inColumns(BarX(3) - 12, BarX(3) - 8, 80, 100));
    }
    // Off with "showmaxmin", in a minute chart, or without a high bar.
    for (int k = 0; k < 3; ++k)
    {
        chart.m_bShowMaxMin = k != 0;
        chart.m_bMinute = k == 1;
        pPane->m_nHighBar = k == 2 ? -1 : 5;
        Clear();
        CChartPane::DrawHighLowMarks(pPane, m_pDC);
        EXPECT_FALSE(inColumns(0, kImageW, 0, kImageH)) << k;
    }
}

TEST_F(PaneDrawTest, TowersBoxedFromTheBlocksTowerSeries)
{
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20);
    chart.m_nKLineType = 5;
    CCalcTWR& towers = chart.GetCalcTWR();
    towers.Alloc(chart.GetCapacity());
    // Bar 2 rises 40 -> 60, bar 3 falls 60 -> 30, bar 4 turns down: from 60 to 20, changing
    // colour at 40.
    const struct
    {
        int i;
        BYTE dir;
        double p1, p2, p3;
    } rows[] = {{2, 1, 40, 60, 40}, {3, 0, 60, 30, 60}, {4, 0, 60, 20, 40}};
    for (const auto& r : rows)
    {
        towers.m_pDir[r.i] = r.dir;
        towers.m_pPrice1[r.i] = r.p1;
        towers.m_pPrice2[r.i] = r.p2;
        towers.m_pPrice3[r.i] = r.p3;
    }
    towers.m_nResult = 5;
    pPane->Draw(m_pDC);
    const COLORREF rise = Skin("chart_rise");
    const COLORREF fall = Skin("chart_fall");
    EXPECT_EQ(rise, Px(BarX(2) - 3, 50));
    EXPECT_EQ(kBack, Px(BarX(2), 50));
    EXPECT_EQ(fall, Px(BarX(3), 55));
    EXPECT_EQ(rise, Px(BarX(4) - 3, 50)); // the rising part, framed
    EXPECT_EQ(kBack, Px(BarX(4), 50));
    EXPECT_EQ(fall, Px(BarX(4), 70)); // the falling part, filled
    // Bars past the series' results draw nothing.
    EXPECT_EQ(kBack, Px(BarX(6), 90));
}

TEST_F(PaneDrawTest, SignalCandlesMarkBuysAndSellsAndColourHeldBars)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nOldStatus = info.m_nMLXStatus;
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20,
                              [](int i, DayBar& b)
                              {
                                  // Falling bars 60 -> 40 with shadows to 70 and 30.
                                  b.dOpen = 60;
                                  b.dClose = 40;
                                  b.dHigh = 70;
                                  b.dLow = 30;
                                  (void)i;
                              });
    chart.m_nKLineType = 4;
    CCalcMLX& mlx = chart.GetCalcMLX();
    mlx.m_pFlag[4] = CCalcMLX::kBuy;
    mlx.m_pFlag[5] = CCalcMLX::kHeld;
    mlx.m_pFlag[6] = CCalcMLX::kSell;
    mlx.m_nResult = 20;
    mlx.m_nJudgedFrom = 0;
    const COLORREF rise = Skin("chart_rise");
    const COLORREF fall = Skin("chart_fall");
    const COLORREF text = Skin("text");

    // Signature colouring on: held bars framed in rise with the falling body filled inside.
    info.m_nMLXStatus = 1;
    pPane->Draw(m_pDC);
    EXPECT_EQ(rise, Px(BarX(5) - 3, 50));
    EXPECT_EQ(fall, Px(BarX(5) - 2, 50));
    EXPECT_EQ(rise, Px(BarX(5), 35)); // its shadow in the rise pen
    EXPECT_EQ(fall, Px(BarX(8) - 3, 50));
    EXPECT_EQ(fall, Px(BarX(8), 35));
    // The buy arrow under the low (row 70), the sell arrow above the high (row 30).
    bool bUp = false, bDown = false;
    for (int y = 71; y < 100; ++y)
        bUp = bUp || Px(BarX(4), y) == text;
    for (int y = 0; y < 30; ++y)
        bDown = bDown || Px(BarX(6), y) == fall;
    EXPECT_TRUE(bUp);
    EXPECT_TRUE(bDown);

    // Off on the main chart: plain candlesticks, no marks.
    Clear();
    info.m_nMLXStatus = 0;
    pPane->Draw(m_pDC);
    EXPECT_EQ(fall, Px(BarX(5) - 3, 50));
    bUp = false;
    for (int y = 71; y < 100; ++y)
        bUp = bUp || Px(BarX(4), y) == text;
    EXPECT_FALSE(bUp);
    info.m_nMLXStatus = nOldStatus;
}

// With the signature colouring on, a bar the calculator gave no verdict keeps the colour of its
// own open and close (a week, month or quarter chart has no verdict at all); a judged bar that
// is not held takes the fall colour, a held one the rise colour.
TEST_F(PaneDrawTest, SignalCandlesOfBarsWithoutAVerdictFollowTheirOwnOpenAndClose)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int nOldStatus = info.m_nMLXStatus;
    info.m_nMLXStatus = 1;
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20,
                              [](int i, DayBar& b)
                              {
                                  // Even bars rise 40 -> 60, odd ones fall 60 -> 40; shadows to
                                  // 70 and 30.
                                  b.dOpen = i % 2 ? 60 : 40;
                                  b.dClose = i % 2 ? 40 : 60;
                                  b.dHigh = 70;
                                  b.dLow = 30;
                              });
    chart.m_nKLineType = 4;
    CCalcMLX& mlx = chart.GetCalcMLX();
    mlx.m_nResult = 20;
    mlx.m_nJudgedFrom = 10; // bars 10 on judged, bars 12 and 13 held
    mlx.m_pFlag[12] = CCalcMLX::kBuy | CCalcMLX::kHeld;
    mlx.m_pFlag[13] = CCalcMLX::kHeld;
    const COLORREF rise = Skin("chart_rise");
    const COLORREF fall = Skin("chart_fall");
    pPane->Draw(m_pDC);
    struct Row
    {
        int bar;
        COLORREF edge;   // the body's left edge
        COLORREF middle; // inside the body
        COLORREF shadow; // the upper shadow
    } const rows[] = {
        {2, rise, kBack, rise},  // rising, no verdict: hollow in rise
        {3, fall, fall, fall},   // falling, no verdict: filled in fall
        {8, rise, kBack, rise},  // the last bar without a verdict
        {10, fall, kBack, fall}, // judged, not held: hollow in fall
        {12, rise, kBack, rise}, // held: in rise
        {13, rise, fall, rise},  // held and falling: framed in rise, filled in fall
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.edge, Px(BarX(r.bar) - 3, 50)) << "bar " << r.bar;
        EXPECT_EQ(r.middle, Px(BarX(r.bar) - 1, 50)) << "bar " << r.bar;
        EXPECT_EQ(r.shadow, Px(BarX(r.bar), 35)) << "bar " << r.bar;
    }

    // After the calculator forgot its signals no bar is a signature bar.
    Clear();
    mlx.Change();
    pPane->Draw(m_pDC);
    EXPECT_EQ(rise, Px(BarX(10) - 3, 50));
    EXPECT_EQ(fall, Px(BarX(13) - 1, 50));
    EXPECT_EQ(fall, Px(BarX(13) - 3, 50));
    info.m_nMLXStatus = nOldStatus;
}

TEST_F(PaneDrawTest, BackTestMarksNumbersFocusAndCandleColours)
{
    DrawChart chart;
    // Flat bars at 60 with lows at 50: a mark's top lies on row 52.
    CChartPane* pPane = Setup(chart, 20,
                              [](int, DayBar& b)
                              {
                                  b.dOpen = b.dClose = 60;
                                  b.dHigh = 70;
                                  b.dLow = 50;
                              });
    // The plot ends at 200: bar 19 (x 196) lies within 5 pixels of its edge.
    pPane->m_axePrice.m_rcPlot.right = 200;
    auto result = [](int i)
    {
        CTest_Result r;
        r.m_nEntryIndex = i;
        r.m_dEntryPrice = 60;
        r.m_ptMark1 = POINT{7, 7};
        return r;
    };
    CXG_IndTest* pFirst = new CXG_IndTest;
    pFirst->m_arrResult = {result(4), result(19)};
    chart.AddSignalFormula(pFirst);
    chart.m_pCurFormula = pFirst;
    const COLORREF rise = Skin("chart_rise");
    const COLORREF fall = Skin("chart_fall");
    const COLORREF markRise = Skin("rise");
    auto inked = [&](int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                n += Px(x, y) != kBack;
        return n;
    };

    pPane->Draw(m_pDC);
    // The first icon cell in the "rise" brush: the top of its ring, its corner kept.
    EXPECT_EQ(markRise, Px(BarX(4), 52));
    EXPECT_EQ(kBack, Px(BarX(4) - 8, 52));
    EXPECT_EQ(BarX(4), pFirst->m_arrResult[0].m_ptMark1.x);
    EXPECT_EQ(52, pFirst->m_arrResult[0].m_ptMark1.y);
    EXPECT_EQ(-1, pFirst->m_arrResult[1].m_ptMark1.x); // too near the right edge
    EXPECT_EQ(kBack, Px(BarX(19), 52));
    // One formula: no number under the mark.
    EXPECT_EQ(0, inked(BarX(4) - 6, BarX(4) + 7, 70, 78));
    // The selected formula's focus frame runs a row above the mark.
    EXPECT_GT(inked(BarX(4) - 6, BarX(4) + 7, 51, 52), 3);
    // Candles take their colour from the results: rise at bar 4, fall elsewhere.
    EXPECT_EQ(rise, Px(BarX(4) - 3, 40));
    EXPECT_EQ(fall, Px(BarX(3) - 3, 40));

    // A second formula: both marks numbered.
    CXG_IndTest* pSecond = new CXG_IndTest;
    pSecond->m_arrResult = {result(8)};
    chart.AddSignalFormula(pSecond);
    Clear();
    pPane->Draw(m_pDC);
    EXPECT_GT(inked(BarX(4) - 6, BarX(4) + 7, 70, 78), 0);
    EXPECT_GT(inked(BarX(8) - 6, BarX(8) + 7, 70, 78), 0);
    EXPECT_EQ(markRise, Px(BarX(8), 52));

    // Another chart type: no marks, candles in their own colours; K-line type 4: no focus.
    Clear();
    chart.m_nChartType = 1;
    pPane->Draw(m_pDC);
    EXPECT_EQ(kBack, Px(BarX(8), 52));
    EXPECT_EQ(rise, Px(BarX(3) - 3, 40));
    Clear();
    chart.m_nChartType = 0;
    chart.m_nKLineType = 4;
    pPane->Draw(m_pDC);
    EXPECT_EQ(markRise, Px(BarX(4), 52));
    EXPECT_EQ(0, inked(BarX(4) - 6, BarX(4) + 7, 51, 52));
}

TEST_F(PaneDrawTest, FocusFramesTakeTheFormulasMarkColours)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = "PelvarPaneFocusTest";
    ::RegisterClass(&wc);
    HWND hWnd = ::CreateWindowEx(0, "PelvarPaneFocusTest", "", WS_POPUP, 0, 0, 300, 120, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hWnd);
    pelvar::StartDrawRecording(hWnd);
    CDC dc;
    dc.Attach(::GetDC(hWnd));
    DrawChart chart;
    CChartPane* pPane = Setup(chart, 20);
    CXG_IndTest formula;
    formula.m_Ind.m_nType = 2; // entry and exit marks
    formula.m_clrMark1 = RGB(1, 2, 3);
    formula.m_bUseMark1 = TRUE; // the second custom colour stays unused: "fall"
    auto result = [](BYTE bLong, BYTE bEnded, POINT pt1, POINT pt2)
    {
        CTest_Result r;
        r.m_bLong = bLong;
        r.m_bEndedByData = bEnded;
        r.m_ptMark1 = pt1;
        r.m_ptMark2 = pt2;
        return r;
    };
    formula.m_arrResult = {result(1, 0, {50, 40}, {90, 40}), result(0, 1, {120, 40}, {150, 40}),
                           result(1, 0, {-1, -1}, {180, 40})};
    const COLORREF rise = Skin("rise");
    const COLORREF fall = Skin("fall");
    struct Frame
    {
        int x;
        COLORREF clr;
    };
    auto frames = [&]()
    {
        std::vector<Frame> got;
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(hWnd))
            if (c.op == "DrawFocusRect")
            {
                EXPECT_EQ(39, c.rect.top);
                EXPECT_EQ(13, c.rect.right - c.rect.left);
                EXPECT_EQ(13, c.rect.bottom - c.rect.top);
                got.push_back(Frame{c.rect.left + 6, c.color});
            }
        return got;
    };
    pelvar::TakeDrawRecording(hWnd);
    CChartPane::DrawTestFocus(pPane, &dc, &formula);
    std::vector<Frame> got = frames();
    // Long: entry in the first custom colour, exit in the second choice; short and ended by
    // the data: entry in the second choice, no exit; no entry mark: the exit alone.
    const Frame expected[] = {{50, RGB(1, 2, 3)}, {90, fall}, {120, fall}, {180, fall}};
    ASSERT_EQ(std::size(expected), got.size());
    for (size_t k = 0; k < got.size(); ++k)
    {
        EXPECT_EQ(expected[k].x, got[k].x) << k;
        EXPECT_EQ(expected[k].clr, got[k].clr) << k;
    }

    // One mark per result: entries only, in "rise" (the reference value 0 is below every price).
    formula.m_Ind.m_nType = 0;
    formula.m_arrResult[0].m_dEntryPrice = 12;
    CChartPane::DrawTestFocus(pPane, &dc, &formula);
    got = frames();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(50, got[0].x);
    EXPECT_EQ(rise, got[0].clr);
    EXPECT_EQ(120, got[1].x);
    // K-line type 4 or no formula: no frames.
    chart.m_nKLineType = 4;
    CChartPane::DrawTestFocus(pPane, &dc, &formula);
    chart.m_nKLineType = 0;
    CChartPane::DrawTestFocus(pPane, &dc, nullptr);
    EXPECT_TRUE(frames().empty());

    ::ReleaseDC(hWnd, dc.Detach());
    pelvar::StopDrawRecording(hWnd);
    ::DestroyWindow(hWnd);
}

// A price pane as a trader sees it: candles, moving averages with a band between the Bollinger
// lines, crossing icons, back-test marks and the high and low labels, in each template.
TEST_F(PaneDrawTest, PricePaneScreenshotsInEveryTemplate)
{
    CQNInd ma = charttest::MakeInd("MAB", "MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);"
                                          "UB:MA20+2*STD(CLOSE,20);LB:MA20-2*STD(CLOSE,20);"
                                          "DRAWICON(CROSS(MA5,MA10),LOW*0.995,1);"
                                          "DRAWICON(CROSS(MA10,MA5),HIGH*1.005,2);");
    ma.m_strParam = "";
    ma.m_bMainChart = TRUE;
    Library().m_arrInd.Add(ma);
    constexpr int kW = 640;
    constexpr int kH = 320;
    constexpr int nBars = 90;
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        DrawChart chart;
        chart.m_dwGoodsID = 600000;
        GetGoodsTable()->GetGoods(600000, TRUE);
        chart.m_nDataType = 4;
        chart.m_nPeriod = 1;
        chart.AllocBars(nBars);
        // A deterministic walk around 12 with swings both ways.
        double dClose = 12;
        unsigned int seed = 7;
        for (int i = 0; i < nBars; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const double step = ((seed >> 16) % 1000) / 1000.0 - 0.48 + 0.35 * std::sin(i / 9.0);
            DayBar bar{};
            bar.dwTime = 20250102u + static_cast<uint32_t>(i);
            bar.dOpen = dClose;
            dClose = std::max(5.0, dClose + step * 0.4);
            bar.dClose = dClose;
            bar.dHigh = std::max(bar.dOpen, bar.dClose) + ((seed >> 8) % 100) / 400.0;
            bar.dLow = std::min(bar.dOpen, bar.dClose) - ((seed >> 4) % 100) / 400.0;
            bar.dVolume = 1000 + (seed % 5000);
            chartbars::WriteDayBar(chart.GetBars(), i, bar);
        }
        chart.m_rcChart.SetRect(60, 0, kW, kH);
        chart.m_nBarsShown = nBars;
        chart.m_bShowMA = 1;
        chart.m_bShowMaxMin = 1;
        CChartPane* pPane = chart.AddPane(TRUE, FALSE);
        pPane->SetLabelWidths(60, 0);
        pPane->SetRect(0, 0, kW, kH);
        pPane->SetIndicator("MAB");
        ASSERT_NE(nullptr, pPane->m_pInd);
        pPane->m_pInd->Alloc(chart.GetCapacity());
        pPane->CalcInd(0, nBars);
        CXG_IndTest* pFormula = new CXG_IndTest;
        for (int i : {23, 41, 67})
        {
            CTest_Result r;
            r.m_nEntryIndex = i;
            r.m_dEntryPrice = chart.GetClose(i);
            pFormula->m_arrResult.push_back(r);
        }
        chart.AddSignalFormula(pFormula);

        CImage shot;
        ASSERT_TRUE(shot.Create(kW, kH, 32));
        CDC* pDC = CDC::FromHandle(shot.GetDC());
        pDC->FillSolidRect(0, 0, kW, kH, Skin("chart_background"));
        pPane->DrawBackground(pDC);
        pPane->m_axePrice.DrawLabels(pDC);
        const int nUpper = pPane->m_pInd->FindExp("UB");
        ASSERT_GE(nUpper, 0);
        CChartPane::DrawBand(pPane, pDC, Skin("dashi_cwx_top"), Skin("dashi_cwx_bottom"),
                             &pPane->m_pInd->m_aExp[nUpper]);
        pPane->Paint(pDC);
        // The candles' colours are on the picture; the marks and labels in theirs.
        int nRise = 0, nFall = 0, nMark = 0;
        for (int x = 60; x < kW; ++x)
            for (int y = 0; y < kH; ++y)
            {
                const COLORREF c = shot.GetPixel(x, y);
                nRise += c == Skin("chart_rise");
                nFall += c == Skin("chart_fall");
                nMark += c == Skin("rise");
            }
        EXPECT_GT(nRise, 200);
        EXPECT_GT(nFall, 200);
        EXPECT_GT(nMark, 30);
        shot.ReleaseDC();
        EXPECT_TRUE(SUCCEEDED(shot.Save(
            testsupport::ScreenshotPath((std::string("pane-draw-") + pszTemplate + ".png").c_str())
                .c_str())));
    }
}

} // namespace panedrawtest
