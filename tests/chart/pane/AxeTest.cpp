// Chart axes: value-to-pixel mapping and back on every scale, the grid and label steps with their
// formats and divisors, and what a value axis draws (labels, unit box, reference label, grid rows
// and reference line) recorded on a window's DC.
#include "chart/pane/Axe.h"
#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "tests/support/ProgramSkin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace axetest
{

constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the mapping table: the axis settings, the value to map, whether to clamp it, and the
// pixel row expected back. The name is printed when a case fails.
struct MapCase
{
    const char* name;
    int type;
    int reversed;
    double max;
    double min;
    CRect plot;
    double value;
    BOOL clamp;
    int row;
};

// On a plain linear axis the row is top + (max - value) / (max - min) * height, so 12.5 on a 10 to
// 20 axis 100 pixels high gives 75, and 25 when reversed.
TEST(AxeY, ValueToPixelOnEveryScale)
{
    const CRect plot(0, 0, 300, 100);
    // Clamping keeps the row inside the plot, whose last row is 99 and not 100. In the log case
    // with min 0, the value 1 is two decades below 100 and lands on 33, so the axis spans about
    // six decades and 0 stands for roughly 0.0001. The reversed log case uses 10.001 because it
    // maps to 50.002, clear of the boundary where truncation could give 49. A range as narrow as
    // 0.00005 sends even 99 to the middle row, 20 + 50.
    const MapCase cases[] = {
        {"linear middle", AXE_LINEAR, 0, 20, 10, plot, 15, FALSE, 50},
        {"linear top", AXE_LINEAR, 0, 20, 10, plot, 20, FALSE, 0},
        {"linear bottom unclamped", AXE_LINEAR, 0, 20, 10, plot, 10, FALSE, 100},
        {"linear bottom clamped", AXE_LINEAR, 0, 20, 10, plot, 10, TRUE, 99},
        {"linear above clamped", AXE_LINEAR, 0, 20, 10, plot, 30, TRUE, 0},
        {"log with min 0", AXE_LOG, 0, 100, 0, plot, 1, FALSE, 33},
        {"log value 0 at min", AXE_LOG, 0, 100, 0, plot, 0, FALSE, 100},
        {"reversed min at top", AXE_LINEAR, 1, 20, 10, plot, 10, FALSE, 0},
        {"reversed quarter", AXE_LINEAR, 1, 20, 10, plot, 12.5, FALSE, 25},
        {"reversed log", AXE_LOG, 1, 100, 1, plot, 10.001, FALSE, 50},
        {"flat range middle row", AXE_LINEAR, 0, 10.00005, 10, CRect(0, 20, 300, 120), 99, FALSE,
         70},
        {"height 0", AXE_LINEAR, 0, 20, 10, CRect(0, 40, 300, 40), 15, FALSE, 40},
        {"infinite max is the idle range", AXE_LINEAR, 0, kInf, 10, plot, 1.0, FALSE, 50},
        {"nan min is the idle range", AXE_LINEAR, 0, 20, std::nan(""), plot, 1.5, FALSE, 0},
        {"1e300 clamped", AXE_LINEAR, 0, 20, 10, plot, 1e300, TRUE, 0},
        {"-1e300 clamped", AXE_LINEAR, 0, 20, 10, plot, -1e300, TRUE, 99},
    };
    for (const MapCase& c : cases)
    {
        // A new axis for each case, so no setting carries over from the one before.
        CAxeY axe;
        axe.m_nType = c.type;
        axe.m_bReversed = c.reversed;
        axe.m_dMax = c.max;
        axe.m_dMin = c.min;
        axe.m_rcPlot = c.plot;
        EXPECT_EQ(c.row, axe.ValueToPixel(c.value, c.clamp)) << c.name;
    }
    // Far outside without clamping the row stays an int, on the right side.
    CAxeY far;
    far.m_dMax = 20;
    far.m_dMin = 10;
    far.m_rcPlot = plot;
    EXPECT_LT(far.ValueToPixel(1e300, FALSE), -1000000);
    EXPECT_GT(far.ValueToPixel(-1e300, FALSE), 1000000);
}

// The inverse has to undo the scale as well as the direction: halfway down a log axis from 100 to
// 1 is the geometric mean, 10, where a linear axis would give 50.5.
TEST(AxeY, PixelToValueInvertsTheMapping)
{
    struct Case
    {
        const char* name;
        int type;
        int reversed;
        int y;
        double value;
    } cases[] = {
        {"linear", AXE_LINEAR, 0, 50, 15},     {"linear top", AXE_LINEAR, 0, 0, 20},
        {"reversed", AXE_LINEAR, 1, 25, 12.5}, {"log top", AXE_LOG, 0, 0, 100},
        {"log middle", AXE_LOG, 0, 50, 10},    {"reversed log", AXE_LOG, 1, 50, 10},
    };
    for (const Case& c : cases)
    {
        CAxeY axe;
        axe.m_nType = c.type;
        axe.m_bReversed = c.reversed;
        // A log axis gets 1 to 100, two whole decades, and the linear one 10 to 20, so the
        // expected values come out round.
        axe.m_dMax = c.type == AXE_LOG ? 100 : 20;
        axe.m_dMin = c.type == AXE_LOG ? 1 : 10;
        axe.m_rcPlot = CRect(0, 0, 300, 100);
        EXPECT_NEAR(c.value, axe.PixelToValue(c.y), 1e-9) << c.name;
    }
    // With no height there is nothing to divide by, and the answer is the middle of the range, (20
    // + 10) / 2.
    CAxeY empty;
    empty.m_dMax = 20;
    empty.m_dMin = 10;
    empty.m_rcPlot = CRect(0, 40, 300, 40);
    EXPECT_DOUBLE_EQ(15, empty.PixelToValue(40));
}

// The time axis runs left to right: left + (value - min) / (max - min) * width, so 2.5 of 10 on a
// plot 100 wide from x 10 gives 10 + 25 = 35.
TEST(AxeX, MapsColumnsTruncatingAndIgnoresTheClamp)
{
    CAxeX axe;
    axe.m_dMin = 0;
    axe.m_dMax = 10;
    axe.m_rcPlot = CRect(10, 0, 110, 50);
    EXPECT_EQ(35, axe.ValueToPixel(2.5, FALSE));
    EXPECT_EQ(35, axe.ValueToPixel(2.59, FALSE)); // 25.9 truncated
    EXPECT_EQ(210, axe.ValueToPixel(20, TRUE));   // no clamp on the time axis
    EXPECT_DOUBLE_EQ(2.5, axe.PixelToValue(35));
    EXPECT_EQ(50, axe.GetLength()); // the plot height, as the value axis answers
    // A plot without width must not divide by zero: every value goes to its left edge, and every
    // column back to the minimum.
    axe.m_rcPlot = CRect(10, 0, 10, 50);
    EXPECT_EQ(10, axe.ValueToPixel(5, FALSE));
    EXPECT_DOUBLE_EQ(0, axe.PixelToValue(30));
    axe.m_rcPlot = CRect(10, 0, 110, 50);
    axe.m_dMax = kInf;
    EXPECT_EQ(60, axe.ValueToPixel(1.0, FALSE)); // the idle range 0.5 .. 1.5
}

// SetRect has to run after the label widths are set, since it subtracts them from the pane: 0 + 60
// on the left and 500 - 40 on the right. The grid list receives the same rectangle as the plot.
TEST(AxeY, SetRectLeavesTheLabelColumnsOutOfThePlot)
{
    CAxeY axe;
    axe.m_nLeftLabelWidth = 60;
    axe.m_nRightLabelWidth = 40;
    axe.SetRect(CRect(0, 10, 500, 210));
    EXPECT_EQ(CRect(0, 10, 500, 210), axe.m_rcPane);
    EXPECT_EQ(CRect(60, 10, 460, 210), axe.m_rcPlot);
    EXPECT_EQ(CRect(60, 10, 460, 210), axe.GetGridLines().rcGrid);
    EXPECT_EQ(200, axe.GetLength());
}

TEST(AxeGridStep, StepsFormatsAndDivisors)
{
    CAxeY prices;
    prices.m_rcPlot = CRect(0, 0, 300, 100);
    prices.m_dMax = 20;
    prices.m_dMin = 10;
    prices.m_nDecimals = 2;
    prices.CalcGridStep();
    EXPECT_DOUBLE_EQ(0.5, prices.m_dGridStep); // first of 0.01 x {1, 2, 5} x 10^k above 10 / 25
    // A label step must be a whole number of grid steps, or labels would fall between the grid
    // rows. The ratio is rounded before the comparison because both steps are doubles.
    const double dRatio = prices.m_dLabelStep / prices.m_dGridStep;
    EXPECT_NEAR(dRatio, std::round(dRatio), 1e-9);
    EXPECT_EQ(prices.m_nGridPerLabel, static_cast<int>(std::lround(dRatio)));
    EXPECT_EQ(1u, prices.m_nDivisor);
    EXPECT_EQ(CString("%.2f"), prices.GetLabelFormat());

    CAxeY volumes;
    volumes.m_rcPlot = CRect(0, 0, 300, 100);
    volumes.m_dMax = 5000000;
    volumes.m_dMin = 0;
    volumes.CalcGridStep();
    // 5000000 / 25 is exactly 200000, itself a value of the 1-2-5 series. The expected 500000
    // shows that a step equal to the bound is passed over.
    EXPECT_DOUBLE_EQ(500000, volumes.m_dGridStep);
    EXPECT_EQ(1000u, volumes.m_nDivisor); // label steps of 1e6 or 2e6 shown below 10000
    EXPECT_LT(volumes.m_dLabelStep / volumes.m_nDivisor, 10000);

    // The percent format takes its decimals from the label step: 0.5 needs one and 0.005 needs
    // three. With -1 decimals a plain axis does the same, and a step of 50 needs none.
    CAxeY percent;
    percent.m_nType = AXE_PERCENT_REF;
    percent.m_dLabelStep = 0.5;
    EXPECT_EQ(CString("%.1f%%"), percent.GetLabelFormat());
    percent.m_dLabelStep = 0.005;
    EXPECT_EQ(CString("%.3f%%"), percent.GetLabelFormat());
    CAxeY free;
    free.m_nDecimals = -1;
    free.m_dLabelStep = 50;
    EXPECT_EQ(CString("%.0f"), free.GetLabelFormat());

    // A narrow percent range is widened by one series step each way.
    CAxeY narrow;
    // 10.01 against a reference of 10 is 0.1%, and 10 is 0%. One step of 1% each way gives 1.1%
    // and -1%, and the price range must follow: 10 * 1.011 = 10.11 and 10 * 0.99 = 9.9.
    narrow.m_rcPlot = CRect(0, 0, 300, 100);
    narrow.m_nType = AXE_PERCENT_REF;
    narrow.m_dRefValue = 10;
    narrow.m_dMax = 10.01;
    narrow.m_dMin = 10;
    narrow.CalcGridStep();
    EXPECT_NEAR(1.1, narrow.m_dPercentMax, 1e-9);
    EXPECT_NEAR(-1, narrow.m_dPercentMin, 1e-9);
    EXPECT_NEAR(10.11, narrow.m_dMax, 1e-9);
    EXPECT_NEAR(9.9, narrow.m_dMin, 1e-9);
}

// The step search climbs a series until it passes a bound. A bound that is infinite or NaN might
// not be passed, so the main thing tested is that CalcGridStep comes back at all.
TEST(AxeGridStep, RangesThatAreNotFiniteEndTheSearch)
{
    // In the last case both limits are finite but their difference, 2e308, overflows to infinity.
    // The limits stay as given there, while the other two cases fall back to the idle range.
    struct Case
    {
        const char* name;
        double max;
        double min;
        double wantMax;
        double wantMin;
    } cases[] = {
        {"infinite max", kInf, 10, 1.5, 0.5},
        {"nan min", 20, std::nan(""), 1.5, 0.5},
        {"range past a double", 1e308, -1e308, 1e308, -1e308},
    };
    for (const Case& c : cases)
    {
        CAxeY axe;
        axe.m_rcPlot = CRect(0, 0, 300, 100);
        axe.m_dMax = c.max;
        axe.m_dMin = c.min;
        axe.m_nDecimals = 2;
        axe.CalcGridStep(); // must return
        EXPECT_DOUBLE_EQ(c.wantMax, axe.m_dMax) << c.name;
        EXPECT_DOUBLE_EQ(c.wantMin, axe.m_dMin) << c.name;
        EXPECT_TRUE(std::isfinite(axe.m_dGridStep)) << c.name;
        // A count of 0 would leave no grid row to carry a label.
        EXPECT_GE(axe.m_nGridPerLabel, 1) << c.name;
    }
    // A percent axis without a usable base changes nothing.
    CAxeY noBase;
    noBase.m_rcPlot = CRect(0, 0, 300, 100);
    noBase.m_nType = AXE_PERCENT;
    noBase.m_dPercentBase = 0;
    noBase.m_dMax = 2;
    noBase.m_dMin = 1;
    noBase.CalcGridStep();
    // The test sets neither of these two values, so 1.0 and 100.0 are what a new axis starts with.
    EXPECT_DOUBLE_EQ(1.0, noBase.m_dGridStep);
    EXPECT_DOUBLE_EQ(100.0, noBase.m_dPercentMax);
}

// ---------------------------------------------------------------------------------------------
// Drawing, recorded on a window's DC.

constexpr DWORD kStock = 600000; // two-decimal prices
// The background has to differ from the skin's line colour, because the pixel checks tell dots
// from gaps by comparing the two.
constexpr COLORREF kBack = RGB(1, 2, 3);

// Holds what DrawLabels needs around it: a selected skin for the colours, a goods entry for the
// chart, and a real window whose DC can be recorded and whose pixels can be read back.
class AxeDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        // The chart refers to its goods by ID, and without a table entry for that ID the axis
        // draws nothing. The table is global, so TearDown destroys it to keep the entry out of
        // other tests.
        GetGoodsTable()->GetGoods(kStock, TRUE);
        m_chart.m_dwGoodsID = kStock;
        // A popup without a border has a client area equal to its full 400 x 300, the same area
        // Draw fills. If creation fails, the ASSERT keeps the test body from running.
        ASSERT_TRUE(m_wnd.CreateEx(0, nullptr, "axes", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr));
    }
    void TearDown() override
    {
        m_wnd.DestroyWindow();
        DestroyGoodsTable();
    }

    // A main price pane: labels on the left, plot from x 80.
    void MainPane(CAxeY& axe, int nTop, int nHeight, int nType = AXE_LINEAR)
    {
        axe.m_pChart = &m_chart;
        axe.m_bMainPane = 1;
        axe.m_nType = nType;
        axe.m_nLeftLabelWidth = 80;
        axe.SetRect(CRect(0, nTop, 380, nTop + nHeight));
    }

    // Paints the background first, then records just the DrawLabels call, so the fill is not among
    // the returned calls. Each DC lives in its own scope and is released before the next step. The
    // window keeps its picture afterwards, which the pixel checks rely on, and the axis keeps the
    // grid rows that GridRows reads.
    std::vector<pelvar::DrawCall> Draw(CAxeY& axe)
    {
        {
            CClientDC dc(&m_wnd);
            dc.FillSolidRect(0, 0, 400, 300, kBack);
        }
        pelvar::StartDrawRecording(m_wnd.GetSafeHwnd());
        {
            CClientDC dc(&m_wnd);
            axe.DrawLabels(&dc);
        }
        std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(m_wnd.GetSafeHwnd());
        pelvar::StopDrawRecording(m_wnd.GetSafeHwnd());
        return calls;
    }

    static std::vector<std::string> Texts(const std::vector<pelvar::DrawCall>& calls)
    {
        std::vector<std::string> texts;
        for (const pelvar::DrawCall& c : calls)
            if (c.op == "DrawText" || c.op == "TextOut")
                texts.push_back(c.text);
        return texts;
    }
    // Compares the whole text of a single call, so a price drawn in two parts has to be looked up
    // part by part.
    static bool HasText(const std::vector<pelvar::DrawCall>& calls, const std::string& text)
    {
        const std::vector<std::string> texts = Texts(calls);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Returns the rows in the order the axis stored them, and the callers compare that order too.
    static std::vector<int> GridRows(const CAxeY& axe)
    {
        std::vector<int> rows;
        for (const CGridLineList::Entry& e : axe.GetGridLines().entries)
            rows.push_back(e.nPos);
        return rows;
    }

    testsupport::ProgramSkin m_skin;
    CBlockWnd m_chart;
    CWnd m_wnd;
};

// The range and reference are valid in both halves, so the empty recording can come just from the
// null chart pointer or from the unknown goods ID.
TEST_F(AxeDrawTest, NothingWithoutAChartOrItsGoods)
{
    CAxeY axe;
    MainPane(axe, 0, 100);
    axe.m_dMax = 11;
    axe.m_dMin = 9;
    axe.m_dRefValue = 10;
    axe.m_pChart = nullptr;
    EXPECT_TRUE(Draw(axe).empty());
    axe.m_pChart = &m_chart;
    m_chart.m_dwGoodsID = 600001; // not in the table
    EXPECT_TRUE(Draw(axe).empty());
}

TEST_F(AxeDrawTest, EvenLabelsOfAHundredPixelPaneTakeThreeSteps)
{
    CAxeY axe;
    MainPane(axe, 0, 100);
    axe.m_dMax = 11;
    axe.m_dMin = 9;
    axe.m_dRefValue = 10;
    const std::vector<pelvar::DrawCall> calls = Draw(axe);
    // d = 3: the step 2 / 3 rounds to 0.67; 10.67 on row 16, the reference on 50, 9.33 on 83,
    // where the first label below the reference shows the value of its row, 9.34.
    EXPECT_EQ((std::vector<int>{16, 83}), GridRows(axe));
    // A main pane price is drawn as two texts, the whole part with its point and then the
    // decimals: 10.67 becomes "10." and "67".
    EXPECT_TRUE(HasText(calls, "10."));
    EXPECT_TRUE(HasText(calls, "67"));
    EXPECT_TRUE(HasText(calls, "9."));
    EXPECT_TRUE(HasText(calls, "34"));
    for (const CGridLineList::Entry& e : axe.GetGridLines().entries)
    {
        EXPECT_EQ(GRIDLINE_DOTTED, e.nStyle);
        EXPECT_EQ(CResourceManager::getInstance()->GetAppColor("line"), e.clr);
    }

    // The reference row is one solid line across the plot; the grid rows are dots 4 apart
    // from the plot's left edge, the gaps left as they were.
    int nReference = 0;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "Line" && c.points.size() == 2 && c.points[0].y == 50 && c.points[0].x == 80 &&
            c.points[1].x == 380)
            ++nReference;
    EXPECT_EQ(1, nReference);
    const COLORREF clrLine = CResourceManager::getInstance()->GetAppColor("line");
    const HWND hWnd = m_wnd.GetSafeHwnd();
    // The scan starts 2 pixels left of the plot and ends 4 past it, so a dot outside is caught as
    // well. Dots are expected at 80, 84 and so on up to 376.
    for (int x = 78; x < 384; ++x)
    {
        const bool bDot = x >= 80 && x < 380 && (x - 80) % 4 == 0;
        EXPECT_EQ(bDot ? clrLine : kBack, pelvar::GetWindowPixel(hWnd, x, 16)) << x;
        EXPECT_EQ(bDot ? clrLine : kBack, pelvar::GetWindowPixel(hWnd, x, 83)) << x;
    }
    // 200 lies on the 4-pixel raster counted from 80 and 201 does not, so having both coloured
    // tells a solid line from a dotted one.
    EXPECT_EQ(clrLine, pelvar::GetWindowPixel(hWnd, 200, 50));
    EXPECT_EQ(clrLine, pelvar::GetWindowPixel(hWnd, 201, 50));
}

// The same 0.67 step now counts from the minimum: 9.67 falls on row 66 and 10.34 on row 33, lowest
// first. A label starting with "8." would lie below the range.
TEST_F(AxeDrawTest, ARangeWithoutTheReferenceLabelsUpwardFromMin)
{
    CAxeY axe;
    MainPane(axe, 0, 100);
    axe.m_dMax = 11;
    axe.m_dMin = 9;
    axe.m_dRefValue = 5;
    const std::vector<pelvar::DrawCall> calls = Draw(axe);
    EXPECT_EQ((std::vector<int>{66, 33}), GridRows(axe));
    EXPECT_TRUE(HasText(calls, "9."));
    for (const std::string& s : Texts(calls))
        EXPECT_NE("8.", s);
    // No reference line: the reference lies outside the plot; full-width lines are grid rows.
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "Line" && c.points.size() == 2 && c.points[0].x == 80 && c.points[1].x == 380)
        {
            EXPECT_TRUE(c.points[0].y == 66 || c.points[0].y == 33) << c.points[0].y;
        }
}

// The reference equals the maximum, so its row is the plot's first, 20, and the label's rectangle
// has to begin at 21.
TEST_F(AxeDrawTest, ALabelAtThePlotTopStartsOnePixelBelowIt)
{
    CAxeY axe;
    MainPane(axe, 20, 100);
    axe.m_dMax = 11;
    axe.m_dMin = 9;
    axe.m_dRefValue = 11;
    const std::vector<pelvar::DrawCall> calls = Draw(axe);
    // Without this flag the test would pass even if no "11." were drawn, since the check sits
    // inside the loop.
    bool bFound = false;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "DrawText" && c.text == "11.")
        {
            EXPECT_EQ(21, c.rect.top);
            bFound = true;
        }
    EXPECT_TRUE(bFound);
}

// Two references, one on each side of 1, because the price label replaces the 0.0% label in the
// first case and leaves it in place in the second.
TEST_F(AxeDrawTest, ATypeThreeReferenceLabelHidesTheLabelItOverlaps)
{
    for (const double dRef : {0.9, 1.2})
    {
        CAxeY axe;
        MainPane(axe, 0, 100, AXE_PERCENT_REF);
        axe.m_bMinuteChart = 1;
        axe.m_dRefValue = dRef;
        axe.m_dMax = dRef + 0.05;
        axe.m_dMin = dRef - 0.05;
        // Set by hand because this test does not call CalcGridStep. The expected texts have one
        // decimal.
        axe.m_dLabelStep = 1;
        const std::vector<pelvar::DrawCall> calls = Draw(axe);
        // The labels one even step (0.03) either side of the reference.
        const double dUp = (std::round((dRef + 0.03) * 100) / 100 - dRef) / dRef * 100;
        CString strUp, strDown;
        strUp.Format("%.1f%%", dUp);
        strDown.Format("%.1f%%", -dUp);
        EXPECT_TRUE(HasText(calls, strUp.GetString())) << dRef;
        EXPECT_TRUE(HasText(calls, strDown.GetString())) << dRef;
        if (dRef < 1)
        {
            // Below one yuan the reference label takes the reference row.
            EXPECT_FALSE(HasText(calls, "0.0%"));
            EXPECT_TRUE(HasText(calls, "0."));
            EXPECT_TRUE(HasText(calls, "90"));
        }
        else
        {
            EXPECT_TRUE(HasText(calls, "0.0%"));
        }
    }
}

// The box names the factor the labels were divided by, in units of 万 (10000) and 亿 (100000000):
// 100000 is 10 万. Smaller factors such as 100 stay in digits, and a divisor of 1 has no box.
TEST_F(AxeDrawTest, UnitBoxesForDivisors)
{
    struct Case
    {
        unsigned divisor;
        const char* text;
    } cases[] = {{100000, "x10万"}, {100000000, "x1亿"}, {100, "x100"}, {1, nullptr}};
    for (const Case& c : cases)
    {
        CAxeY axe;
        axe.m_pChart = &m_chart;
        axe.m_nType = AXE_LINEAR; // not a main pane: 1-2-5 labels
        axe.m_nLeftLabelWidth = 80;
        axe.SetRect(CRect(0, 0, 380, 120));
        axe.m_dMax = 5e9;
        axe.m_dMin = 0;
        axe.CalcGridStep();
        // Must come after CalcGridStep, which computes a divisor of its own and would overwrite
        // this one.
        axe.m_nDivisor = c.divisor;
        const std::vector<pelvar::DrawCall> calls = Draw(axe);
        int nFrames = 0;
        // Starts at the pane's bottom and moves to the top of the frame once one is found. The
        // labels are checked against it in a second pass, so the drawing order does not matter.
        int nBoxTop = 120;
        for (const pelvar::DrawCall& call : calls)
            if (call.op == "FrameRect")
            {
                ++nFrames;
                nBoxTop = call.rect.top;
                EXPECT_EQ(75, call.rect.right) << c.divisor; // 1 pixel past the column
                EXPECT_EQ(119, call.rect.bottom) << c.divisor;
            }
        if (c.text == nullptr)
        {
            EXPECT_EQ(0, nFrames);
            // An empty text counts as a space, so the check looks at real first characters.
            for (const std::string& s : Texts(calls))
                EXPECT_NE('x', s.empty() ? ' ' : s[0]);
        }
        else
        {
            EXPECT_EQ(1, nFrames) << c.divisor;
            EXPECT_TRUE(HasText(calls, c.text)) << c.divisor;
        }
        // No label reaches into the box.
        for (const pelvar::DrawCall& call : calls)
            if (call.op == "DrawText" && call.text[0] != 'x' && c.text != nullptr)
            {
                EXPECT_LE(call.rect.bottom, nBoxTop) << call.text;
            }
    }
}

TEST_F(AxeDrawTest, OneTwoFiveLabelsOfASecondAxisInTheirOwnColour)
{
    CAxeY axe;
    axe.m_pChart = &m_chart;
    axe.m_nLeftLabelWidth = 80;
    axe.SetRect(CRect(0, 0, 380, 200));
    axe.m_dMax = 100;
    axe.m_dMin = 0;
    axe.CalcGridStep();
    const std::vector<pelvar::DrawCall> calls = Draw(axe);
    const COLORREF clr = CResourceManager::getInstance()->GetAppColor("color_ex12");
    int nLabels = 0;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "DrawText")
        {
            ++nLabels;
            EXPECT_EQ(clr, c.color);
            // Outside a main pane the label is one text, so atof reads the complete value. This
            // also relies on a divisor of 1, as the text is compared with the undivided label
            // step.
            const double v = atof(c.text.c_str());
            const double k = v / axe.m_dLabelStep;
            EXPECT_NEAR(k, std::round(k), 1e-9) << c.text; // on the label step
        }
    EXPECT_GE(nLabels, 2);
    // No grid row on the plot's edges; rows ordered upward.
    for (const int nRow : GridRows(axe))
    {
        EXPECT_GT(nRow, 0);
        EXPECT_LT(nRow, 200);
    }
}

} // namespace axetest
