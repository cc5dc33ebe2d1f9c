/*
 * Checks the company operation tab of the stock doctor's detail page, the bar graph on it, the
 * frame that fetches its documents and the strip that switches the tabs. Graph tests feed values
 * in through Fill, run Compute and then Draw, and read the result back as pixels from ImageCanvas
 * or as recorded texts from RecordingCanvas. Page tests open the page with OpenDetail, or put
 * TwoDocumentBlock on the main window, and pump the event loop until a reply shows. Tests that
 * need the loading state leave Connect out or call it late, and documents can also be handed to
 * ShowDocument directly. Test and page share the goods table, so scores are written there before
 * the strip reads them.
 */
#include "app/Registration.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorData.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/fundamental/BlockDoctorJBZD.h"
#include "diagnosis/fundamental/BlockDoctorJBZDCompany.h"
#include "diagnosis/fundamental/BlockDoctorJBZDTab.h"
#include "diagnosis/fundamental/StockDotGraph.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "platform/wqframe/XSystemTip.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/diagnosis/DoctorPagesFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fundamentaltabstest
{

constexpr DWORD kDate = 20261216;

// The stock doctor's detail page on a main window over the test market.
class FundamentalTabsTest : public doctortest::DoctorPagesFixture
{
protected:
    // The detail page on a goods with the tab group given.
    CPageDoctorDetail* OpenDetail(DWORD dwGoodsID, const char* pszTabGroup)
    {
        // Goods 0 leaves "goodsid" out of the parameters, so the page opens without a goods. The
        // strip test depends on this to see the tabs before they have texts.
        PageParamMap params{{"doctordetail_tabid", pszTabGroup}};
        if (dwGoodsID != 0)
            params["goodsid"] = IdText(dwGoodsID);
        return OpenPage<CPageDoctorDetail>("page_doctordetail", params);
    }
};

// ---------------------------------------------------------------------------------------------
// The bar graph

CArray<CCompanyGrow, const CCompanyGrow&> Revenue(std::initializer_list<double> values)
{
    CArray<CCompanyGrow, const CCompanyGrow&> out;
    // Dates are year, month and day in one number, so adding 300 moves on three months: 20120331,
    // 20120631, 20120931, 20121231. The day is not corrected to the month's end, so tests that
    // compare label texts build their arrays with exact dates instead.
    INT32 nDate = 20120331;
    for (double d : values)
    {
        out.Add(CCompanyGrow{nDate, d});
        nDate += 300;
    }
    return out;
}

CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> Flows(std::initializer_list<double> values)
{
    CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> out;
    // One day per value, counted up in the day digits without a carry into the month, so the dates
    // hold for at most 31 values.
    DWORD dwDate = 20240701;
    for (double d : values)
        out.Add(CMajorCapitalInOut{dwDate++, d});
    return out;
}

CArray<CMajorCGValues, const CMajorCGValues&> Holdings(std::initializer_list<double> values)
{
    CArray<CMajorCGValues, const CMajorCGValues&> out;
    // The entries share one date. The graph has to keep them as separate columns: the bad-values
    // test passes two holdings and expects two x labels.
    INT32 nDate = 20120331;
    for (double d : values)
        out.Add(CMajorCGValues{nDate, d});
    return out;
}

// Picks the setter that belongs to the graph's mode, so one table of plain numbers can drive the
// three modes. A mode other than revenue or capital is filled as holdings.
void Fill(CStockDotGraph& graph, std::initializer_list<double> values)
{
    if (graph.GetMode() == CStockDotGraph::MODE_REVENUE)
        graph.SetRevenue(Revenue(values));
    else if (graph.GetMode() == CStockDotGraph::MODE_CAPITAL)
        graph.SetCapitalFlows(Flows(values));
    else
        graph.SetHoldings(Holdings(values));
}

// Runs the calculations Draw builds on. The range comes first because the tip rectangles take
// their top from ValueToY and the step divides the range. The plot rectangle and the values must
// be set before the call: a tip keeps the rectangle it was built with, and a later change of the
// plot does not move it.
void Compute(CStockDotGraph& graph)
{
    graph.CalcRange();
    graph.BuildTips();
    graph.CalcStep();
}

TEST_F(FundamentalTabsTest, RangeAndStepOfTheValues)
{
    struct Case
    {
        const char* name;
        int mode;
        int plotHeight;
        std::initializer_list<double> values;
        double min, max, step;
    };
    // A step is a quarter of the plot height in pixels, here 100 / 4 = 25 steps, and the value per
    // step is rounded to one significant digit. A symmetric range divides its whole span:
    // -100..100 is 200, and 200 / 25 = 8; flows of 30 and 50 span -50..50, and 100 / 25 = 4. In
    // the low plot 3 / 4 is 0 in whole numbers and is taken as 1, so the step is 7 / 1 = 7.
    const Case cases[] = {
        // h = 25: 1000 / 25 = 40; 123 / 25 = 4.92 rounds to 5; 0.925 / 25 = 0.037 to 0.04.
        {"thousand", 0, 100, {1000, 300}, 0, 1000, 40},
        {"one digit", 0, 100, {123}, 0, 123, 5},
        {"below one", 2, 100, {0.925, 0.5}, 0, 0.925, 0.04},
        // One negative value makes the range symmetric; mode 1 always is.
        {"negative", 0, 100, {100, -20}, -100, 100, 8},
        {"deeper", 2, 100, {20, -100}, -100, 100, 8},
        {"flows", 1, 100, {30, 50}, -50, 50, 4},
        // A plot under 4 pixels counts as one step high.
        {"low plot", 0, 3, {7}, 0, 7, 7},
        // All zeros: no step, so no grid.
        {"zeros", 0, 100, {0, 0, 0}, 0, 0, 0},
        {"one exactly", 0, 100, {25}, 0, 25, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStockDotGraph graph(c.mode, nullptr);
        // The height of the plot decides the step, so the rectangle has to be in place before
        // Compute. The width plays no part in the expected numbers.
        graph.m_rcPlot.SetRect(60, 10, 395, 10 + c.plotHeight);
        Fill(graph, c.values);
        Compute(graph);
        EXPECT_DOUBLE_EQ(graph.GetMin(), c.min);
        EXPECT_DOUBLE_EQ(graph.GetMax(), c.max);
        // The step comes out of a division and a rounding to one digit, so a value such as 0.04
        // gets a small tolerance, while the range limits are compared as doubles.
        EXPECT_NEAR(graph.GetStep(), c.step, 1e-12);
    }
}

TEST_F(FundamentalTabsTest, GraphTexts)
{
    struct LabelCase
    {
        int mode;
        double value;
        const char* text;
    };
    // Mode 0 values are in 万, so the label divides by 10000 to reach 亿: -12000 gives -1.2亿. Mode 1
    // picks the unit by magnitude, whatever the sign: 5000 stays as it is, -123456 / 10000 gives
    // -12.3万, and 250000000 / 100000000 gives 2.5亿. Mode 2 is a percentage with one decimal.
    const LabelCase yLabels[] = {
        {0, -12000, "-1.2亿"},   {0, 40000, "4.0亿"},     {0, 0, "0.0亿"},     {1, 5000, "5000.0"},
        {1, -123456, "-12.3万"}, {1, 250000000, "2.5亿"}, {2, 12.34, "12.3%"}, {2, -5, "-5.0%"},
    };
    for (const LabelCase& c : yLabels)
        EXPECT_EQ(CStockDotGraph::YLabelText(c.mode, c.value), CString(c.text)) << c.text;

    // Modes 0 and 2 write a two-digit year, keeping its leading zero, and the quarter if the date
    // is a quarter's end. 20130415 is not, so the year stands alone. Mode 1 writes month and day.
    const struct
    {
        int mode;
        INT32 date;
        const char* text;
    } xLabels[] = {
        {0, 20130331, "13一季"}, {0, 20130630, "13二季"}, {2, 20120930, "12三季"},
        {2, 20091231, "09四季"}, {0, 20130415, "13"},     {1, 20240725, "7-25"},
        {1, 20241105, "11-5"},
    };
    for (const auto& c : xLabels)
        EXPECT_EQ(CStockDotGraph::XLabelText(c.mode, c.date), CString(c.text)) << c.text;

    // Amounts are cut to one decimal by the usual formatting: 23.45 has no exact double, the
    // nearest lies just below it, and so the tip reads 23.4. In mode 1 the last argument picks the
    // inflow or outflow wording, and an outflow still keeps its minus sign. The space after the
    // percent sign belongs to the expected text.
    EXPECT_EQ(CStockDotGraph::TipText(0, 35120.456, true), CString("主营业务收入: 35120.5 万"));
    EXPECT_EQ(CStockDotGraph::TipText(1, 812.34, true), CString("当日资金流入: 812.3 万元"));
    EXPECT_EQ(CStockDotGraph::TipText(1, -812.34, false), CString("当日资金流出: -812.3 万元"));
    EXPECT_EQ(CStockDotGraph::TipText(2, 23.45, true), CString("机构持股占比: 23.4% "));
}

// An image the graph paints on, read back pixel by pixel.
class ImageCanvas
{
public:
    ImageCanvas()
    {
        m_image.Create(kWidth, kHeight, 32);
        // FromHandle only wraps the image's DC and does not own it, so the DC goes back through
        // the image in the destructor. The fill gives the pixels a known colour, without which
        // Untouched would have nothing to compare with.
        m_pDC = CDC::FromHandle(m_image.GetDC());
        m_pDC->FillSolidRect(0, 0, kWidth, kHeight, kBack);
    }
    ~ImageCanvas() { m_image.ReleaseDC(); }
    COLORREF At(int x, int y) const { return m_image.GetPixel(x, y); }
    // No pixel of the rectangle changed.
    bool Untouched(const CRect& rc) const
    {
        // Right and bottom are outside the rectangle, as usual for CRect, so the full canvas can
        // be passed as (0, 0, kWidth, kHeight). An empty rectangle counts as untouched.
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (At(x, y) != kBack)
                    return false;
        return true;
    }

    static constexpr int kWidth = 500;
    static constexpr int kHeight = 300;
    // Stands for "not painted". It has to differ from the colours the graph draws with, or a
    // painted pixel would pass as untouched.
    static constexpr COLORREF kBack = RGB(1, 2, 3);
    CImage m_image;
    CDC* m_pDC = nullptr;
};

// A window whose drawing calls are recorded, for the texts and their places.
class RecordingCanvas
{
public:
    RecordingCanvas()
    {
        // The class name stays registered after the first canvas is gone. Registering it again
        // then fails, which does no harm: the result is not looked at and CreateWindowEx finds the
        // class that is already there.
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = "PelvarDotGraphCanvas";
        ::RegisterClass(&wc);
        m_hWnd = ::CreateWindowEx(0, "PelvarDotGraphCanvas", "", WS_POPUP, 0, 0, 500, 300, nullptr,
                                  nullptr, nullptr, nullptr);
        // Recording starts before the DC is fetched and before the first Draw, so that no call is
        // missed. The destructor takes the steps back in reverse order.
        pelvar::StartDrawRecording(m_hWnd);
        m_dc.Attach(::GetDC(m_hWnd));
    }
    // The DC is detached before it is released: it belongs to the window, and a CDC that still
    // held it would try to delete it in its own destructor.
    ~RecordingCanvas()
    {
        ::ReleaseDC(m_hWnd, m_dc.Detach());
        pelvar::StopDrawRecording(m_hWnd);
        ::DestroyWindow(m_hWnd);
    }
    // Drops the recorded calls that carry no text and keeps the order of the others. Tests compare
    // the number of texts, so line or fill calls must not be counted.
    std::vector<pelvar::DrawCall> Texts()
    {
        std::vector<pelvar::DrawCall> out;
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(m_hWnd))
            if (!c.text.empty())
                out.push_back(c);
        return out;
    }

    HWND m_hWnd = nullptr;
    CDC m_dc;
};

// 335 pixels wide and 110 high. It leaves 60 pixels on the left for y labels and room below for x
// labels, so a test can tell from a text's place which kind it is, and it fits the 500 x 300
// canvases.
const CRect kPlot(60, 30, 395, 140);

TEST_F(FundamentalTabsTest, EmptyGraphsDrawOnlyTheHoldingsNotice)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        ImageCanvas canvas;
        CStockDotGraph graph(mode, nullptr);
        graph.m_rcPlot = kPlot;
        graph.m_rcTitle.SetRect(60, 10, 140, 30);
        graph.SetTitle("主营收入");
        Compute(graph);
        graph.Draw(canvas.m_pDC);
        // Without values the modes 0 and 1 draw nothing at all: the whole canvas keeps its ground,
        // even though a title and its rectangle are set.
        EXPECT_TRUE(canvas.Untouched(CRect(0, 0, ImageCanvas::kWidth, ImageCanvas::kHeight)));
    }
    // Holdings without data, and holdings of zeros only (no step): the frame and the notice.
    for (std::initializer_list<double> values :
         {std::initializer_list<double>{}, std::initializer_list<double>{0, 0}})
    {
        ImageCanvas canvas;
        CStockDotGraph graph(2, nullptr);
        graph.m_rcPlot = kPlot;
        Fill(graph, values);
        Compute(graph);
        graph.Draw(canvas.m_pDC);
        // The two opposite corners show that the frame is there. The far corner is one pixel in
        // because right and bottom lie outside the rectangle. The checks after it cover the places
        // of the y labels and x labels, which must stay empty: zeros are values with a count of 2,
        // yet they are drawn like no data.
        EXPECT_NE(canvas.At(kPlot.left, kPlot.top), ImageCanvas::kBack);
        EXPECT_NE(canvas.At(kPlot.right - 1, kPlot.bottom - 1), ImageCanvas::kBack);
        EXPECT_TRUE(canvas.Untouched(CRect(0, 0, kPlot.left, ImageCanvas::kHeight)));
        EXPECT_TRUE(
            canvas.Untouched(CRect(0, kPlot.bottom, ImageCanvas::kWidth, ImageCanvas::kHeight)));

        // The pixels do not tell which text was painted, so the same graph is drawn a second time
        // on a recording window. Exactly one text means the notice came without labels.
        RecordingCanvas recorded;
        graph.Draw(&recorded.m_dc);
        const std::vector<pelvar::DrawCall> texts = recorded.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, CStockDotGraph::kNoHoldingsText);
    }
}

TEST_F(FundamentalTabsTest, BarsFillTheirColumns)
{
    const COLORREF clrEdge = CResourceManager::getInstance()->GetAppColor("color_ex1");
    // 4 columns of 83 pixels: a quarter column of gap on the left, a quarter of the rest on
    // the right; 21 pixels: +5 to +17; 20 pixels and less: the whole column.
    struct Case
    {
        int plotWidth;
        int columns;
        int left, right;
    };
    // 332 / 4 gives columns of 83: the left gap is 83 / 4 = 20, the rest is 63, a quarter of that
    // is 15, and 83 - 15 = 68. For 21 the gap is 5, the rest 16, its quarter 4, and 21 - 4 = 17.
    // 80 / 4 is 20, which is not above the limit, so the bar runs from 0 to 20.
    const Case cases[] = {{332, 4, 20, 68}, {21, 1, 5, 17}, {80, 4, 0, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plotWidth);
        ImageCanvas canvas;
        CStockDotGraph graph(0, nullptr);
        graph.m_rcPlot.SetRect(60, 30, 60 + c.plotWidth, 140);
        CArray<CCompanyGrow, const CCompanyGrow&> values;
        // The values rise by 1000 from column to column, so the last bar sets the maximum and its
        // top can be predicted without knowing the scale.
        for (int i = 0; i < c.columns; ++i)
            values.Add(CCompanyGrow{20130331 + i * 300, 1000.0 * (i + 1)});
        graph.SetRevenue(values);
        Compute(graph);
        int nLeft = 0, nRight = 0;
        graph.GetBarX(0, c.columns, nLeft, nRight);
        EXPECT_EQ(nLeft - 60, c.left);
        EXPECT_EQ(nRight - 60, c.right);
        graph.Draw(canvas.m_pDC);
        const int w = graph.GetColumnWidth(c.columns);
        // The last bar is the highest: it reaches the top margin of the plot.
        const int x0 = 60 + (c.columns - 1) * w;
        // The maximum is mapped to the plot's top plus the margin, not to the top itself. The
        // pixel checks stay two pixels below or above this line, so they do not depend on how the
        // upper edge of the bar is drawn.
        const int yTop = graph.ValueToY(1000.0 * c.columns);
        EXPECT_EQ(yTop, 30 + graph.GetTopMargin());
        EXPECT_EQ(canvas.At(x0 + c.left, yTop + 2), clrEdge);
        // With a left offset of 0 the pixel before the bar belongs to the neighbouring column, so
        // nothing is claimed about it.
        if (c.left > 0)
        {
            EXPECT_NE(canvas.At(x0 + c.left - 1, yTop + 2), clrEdge);
        }
        // The right value is the first pixel after the bar, so the edge colour must be gone there
        // already.
        EXPECT_NE(canvas.At(x0 + c.right, yTop + 2), clrEdge);
        // Above the bar the frame shows, not the bar.
        EXPECT_NE(canvas.At(x0 + c.left, yTop - 2), clrEdge);
    }
}

TEST_F(FundamentalTabsTest, LabelsOfEachMode)
{
    {
        CStockDotGraph graph(0, nullptr);
        graph.m_rcPlot = kPlot;
        graph.m_rcTitle.SetRect(60, 10, 140, 30);
        graph.SetTitle("主营收入");
        CArray<CCompanyGrow, const CCompanyGrow&> values;
        values.Add(CCompanyGrow{20121231, 52000});
        values.Add(CCompanyGrow{20130331, -12000});
        graph.SetRevenue(values);
        Compute(graph);
        RecordingCanvas canvas;
        graph.Draw(&canvas.m_dc);
        std::vector<std::string> texts;
        for (const pelvar::DrawCall& c : canvas.Texts())
        {
            texts.push_back(c.text);
            // The place is checked only when the label turns up. The search for "13一季" after the
            // loop is what makes the test fail if it is missing, so the two belong together.
            if (c.text == "13一季")
            {
                // The second column, 8 pixels under the plot.
                EXPECT_EQ(c.rect.left, kPlot.left + kPlot.Width() / 2);
                EXPECT_EQ(c.rect.top, kPlot.bottom + 8);
            }
        }
        auto has = [&](const char* t)
        { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
        EXPECT_TRUE(has("12四季"));
        EXPECT_TRUE(has("13一季"));
        EXPECT_TRUE(has("主营收入"));
        // The range is -52000..52000 with a step rounded to one digit: labels in 亿 at every
        // fifth step, below the zero line with their sign.
        EXPECT_TRUE(has("0.0亿"));
        // With a plot of 110 pixels there are 110 / 4 = 27 steps; 104000 / 27 is about 3852,
        // rounded to 4000, and five steps make 20000, or 2.0亿. The test asks for a label that
        // starts with a minus and ends in this unit, not for an exact number. X labels cannot
        // match, as they do not contain 亿.
        bool bNegative = false;
        for (const std::string& t : texts)
            bNegative |= t.rfind("-", 0) == 0 && t.find("亿") != std::string::npos;
        EXPECT_TRUE(bNegative);
    }
    {
        // Twelve days of flows: labels on columns 0, 2, 4 ... only.
        CStockDotGraph graph(1, nullptr);
        graph.m_rcPlot = kPlot;
        CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> flows;
        for (int i = 0; i < 12; ++i)
            flows.Add(CMajorCapitalInOut{static_cast<DWORD>(20240714 + i), i % 3 ? 500.0 : -800.0});
        graph.SetCapitalFlows(flows);
        Compute(graph);
        RecordingCanvas canvas;
        graph.Draw(&canvas.m_dc);
        std::vector<std::string> days;
        // Labels stand on even columns, so their distance from the plot's left edge must be a
        // multiple of two column widths. The search for '-' alone would also catch negative y
        // labels such as those of the -800 flows. The top, 4 pixels under the plot in this mode,
        // keeps them out.
        const int w = graph.GetColumnWidth(12);
        for (const pelvar::DrawCall& c : canvas.Texts())
            if (c.text.find('-') != std::string::npos && c.rect.top == kPlot.bottom + 4)
            {
                days.push_back(c.text);
                EXPECT_EQ((c.rect.left - kPlot.left) % (2 * w), 0) << c.text;
            }
        EXPECT_EQ(days, (std::vector<std::string>{"7-14", "7-16", "7-18", "7-20", "7-22", "7-24"}));
    }
}

TEST_F(FundamentalTabsTest, TinyFlowShowsOnItsSideOfTheZeroLine)
{
    const COLORREF clrIn = CResourceManager::getInstance()->GetAppColor("color_ex3");
    const COLORREF clrOut = CResourceManager::getInstance()->GetAppColor("color_ex1");
    ImageCanvas canvas;
    CStockDotGraph graph(1, nullptr);
    graph.m_rcPlot = kPlot;
    // The outer values stretch the range to -100000..100000. Over at most 110 pixels that is more
    // than 1800 per pixel, so 0.001 would fall on the zero line and vanish if ValueToY did not
    // move it one pixel to its own side.
    Fill(graph, {100000, 0.001, -0.001, -100000});
    Compute(graph);
    graph.Draw(canvas.m_pDC);
    const int z = graph.GetZeroLineY();
    // The range is symmetric, so zero lies halfway between the plot's bottom and its top with the
    // margin added. The expected rows are worked out from this and not from GetZeroLineY, which
    // keeps the check independent of it.
    const int mid = (kPlot.bottom + kPlot.top + graph.GetTopMargin()) / 2;
    EXPECT_EQ(graph.ValueToY(0.001), mid - 1);
    EXPECT_EQ(graph.ValueToY(-0.001), mid + 1);
    int nLeft = 0, nRight = 0;
    graph.GetBarX(1, 4, nLeft, nRight);
    // The tiny inflow: from one pixel over the middle down to the zero line, in the inflow
    // colours; the tiny outflow below the zero line in the outflow colours.
    EXPECT_EQ(canvas.At(nLeft, mid - 1), clrIn);
    EXPECT_EQ(canvas.At(nLeft, mid - 2) == clrIn, false);
    // The outflow bar takes the zero line as its first row, while the inflow bar ends above or at
    // it. The pixel on the line in column 2 therefore has the outflow colour.
    graph.GetBarX(2, 4, nLeft, nRight);
    EXPECT_EQ(canvas.At(nLeft, z), clrOut);
    // The tips say which way the money went.
    ASSERT_EQ(graph.GetTipCount(), 4);
    // The amount is rounded to 0.0, so the wording is the one thing left that shows the direction
    // of so small a flow.
    EXPECT_EQ(graph.GetTip(1).m_strText, CString("当日资金流入: 0.0 万元"));
    EXPECT_EQ(graph.GetTip(3).m_strText, CString("当日资金流出: -100000.0 万元"));
}

TEST_F(FundamentalTabsTest, TipsAreBuiltOnceAndShownForTheBarUnderTheMouse)
{
    CWnd owner;
    // The tips are shown on behalf of an owner window, so this graph gets a real, visible one.
    // Tests that do not move the mouse pass null instead.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr,
                               nullptr));
    CStockDotGraph graph(0, &owner);
    graph.m_rcPlot = kPlot;
    Fill(graph, {100, 200});
    Compute(graph);
    ASSERT_EQ(graph.GetTipCount(), 2);
    const CRect first = graph.GetTip(0).m_rc;
    EXPECT_EQ(first.bottom, kPlot.bottom);
    EXPECT_EQ(first.top, graph.ValueToY(100));
    // Built again without Clear: the first tips stay, even for another range.
    Fill(graph, {5000, 1});
    // CalcStep is left out because the tips depend on the range and the plot, not on the step.
    // With 5000 as the new maximum the bar of 100 would get another rectangle, so an unchanged one
    // proves that BuildTips left the old tips alone.
    graph.CalcRange();
    graph.BuildTips();
    ASSERT_EQ(graph.GetTipCount(), 2);
    EXPECT_EQ(graph.GetTip(0).m_rc, first);
    EXPECT_EQ(graph.GetTip(0).m_strText, CString("主营业务收入: 100.0 万"));

    CXSystemTip* pTip = CXSystemTip::GetInstance();
    // One pixel inside the rectangle: its bottom row lies outside it, and a point exactly on the
    // plot's bottom would miss the bar. The text is read from the single system tip, which graphs
    // share.
    graph.OnMouseMove(0, CPoint(first.left + 1, first.bottom - 1));
    EXPECT_EQ(pTip->GetTipText(), CString("主营业务收入: 100.0 万"));
    const CRect second = graph.GetTip(1).m_rc;
    graph.OnMouseMove(0, CPoint(second.left + 1, second.bottom - 1));
    EXPECT_EQ(pTip->GetTipText(), CString("主营业务收入: 200.0 万"));
    // Clear takes the tips and the owner's tip away.
    graph.Clear();
    EXPECT_EQ(graph.GetTipCount(), 0);
    EXPECT_EQ(graph.GetCount(), 0);
    EXPECT_FALSE(pTip->IsTipVisible());
    owner.DestroyWindow();
}

// Values from server text: what cannot be drawn is dropped, and plots where the grid's walk
// would not advance draw bars and labels without it.
TEST_F(FundamentalTabsTest, BadValuesAndPlotsNeitherHangNorCrash)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        CStockDotGraph graph(0, nullptr);
        // Five values go in and two stay. The survivors close up in their order, so 300 moves from
        // index 4 to index 1, and its date has to move with it.
        graph.SetRevenue(Revenue({100, nan, inf, -inf, 300}));
        ASSERT_EQ(graph.GetCount(), 2);
        EXPECT_EQ(graph.GetValue(1), 300);
        CStockDotGraph flows(1, nullptr);
        flows.SetCapitalFlows(Flows({nan, 5}));
        EXPECT_EQ(flows.GetCount(), 1);
        CStockDotGraph holdings(2, nullptr);
        holdings.SetHoldings(Holdings({inf}));
        EXPECT_EQ(holdings.GetCount(), 0);
    }
    struct Case
    {
        const char* name;
        int mode;
        CRect plot;
        std::initializer_list<double> values;
    };
    const double big = std::numeric_limits<double>::max();
    // Each plot or range is one where stepping along the grid could stand still or run the wrong
    // way: a step far below the precision of the labels, a height of a few pixels, or a bottom
    // above the top. In the last case the span big - (-big) overflows to infinity.
    const Case cases[] = {
        {"tiny range", 0, kPlot, {0.00005}},
        {"tiny range holdings", 2, kPlot, {0.00005, 0.00002}},
        {"3 px plot", 0, CRect(60, 30, 395, 33), {100, 200}},
        {"8 px plot", 1, CRect(60, 30, 395, 38), {100, -200}},
        {"upside down", 0, CRect(60, 140, 395, 30), {100, 200}},
        {"upside down holdings", 2, CRect(60, 140, 395, 30), {10, 20}},
        {"beyond the doubles", 0, kPlot, {big, -big}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStockDotGraph graph(c.mode, nullptr);
        graph.m_rcPlot = c.plot;
        Fill(graph, c.values);
        Compute(graph);
        RecordingCanvas canvas;
        graph.Draw(&canvas.m_dc);
        // The x labels are there, the y labels are not.
        int nXLabels = 0, nYLabels = 0;
        for (const pelvar::DrawCall& call : canvas.Texts())
        {
            // Y labels end 6 pixels left of the plot, at 54 for a left edge of 60, with one pixel
            // of tolerance. Other texts count as x labels, which works because these graphs have
            // no title.
            if (call.rect.right <= c.plot.left - 6 + 1)
                ++nYLabels;
            else
                ++nXLabels;
        }
        // With an infinite span the label counts are left open. The case passes if Compute and
        // Draw come back.
        if (std::string(c.name) != "beyond the doubles")
        {
            // Mode 1 labels every second day.
            const int nColumns = static_cast<int>(c.values.size());
            // Rounded up because column 0 has a label: two days give (2 + 1) / 2 = 1.
            EXPECT_EQ(nXLabels, c.mode == 1 ? (nColumns + 1) / 2 : nColumns);
            EXPECT_EQ(nYLabels, 0);
        }
        // Draws again on a real image, so the painting runs with these values as well. The pixels
        // are not read; returning is the result.
        ImageCanvas image;
        graph.Draw(image.m_pDC);
    }
}

// ---------------------------------------------------------------------------------------------
// The shared frame

// A tab block of the frame asking two documents: the company document fills the headline and
// one control, the rating document another.
class TwoDocumentBlock : public CBlockDoctorJBZD
{
public:
    TwoDocumentBlock() : CBlockDoctorJBZD(nullptr, nullptr) {}

    // A reply can arrive after the goods has changed, so a document of another goods is dropped
    // before anything is touched. A company document that does not parse, with a result other than
    // 0, also leaves the headline and the control as they are. The rating text is shown raw, cut
    // to 20 characters, because the test needs no more than a control that is not empty.
    void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText) override
    {
        if (!IsCurrentGoods(dwGoodsID))
            return;
        if (nType == doctor::kCompanyDocument)
        {
            CString strCompany, strSummary;
            CStringArray results, dates, values;
            if (ParseCompanyOperation(strText, strCompany, results, strSummary, dates, values) != 0)
                return;
            SetHeadlineText(strSummary);
            SetControlText(m_company, "公司", strCompany);
        }
        else if (nType == doctor::kRatingDocument)
            SetControlText(m_rating, "评级", strText.Left(20));
    }

    CBlockTextCtrl m_company;
    CBlockTextCtrl m_rating;
    CRect m_rcCompany{0, 70, 300, 200};
    CRect m_rcRating{300, 70, 600, 200};

protected:
    // Both keys are built from the current goods at the time of the call, so a change of goods
    // needs no list to be updated.
    std::vector<CDoctorRequest::Key> WantedDocuments() const override
    {
        return {{static_cast<INT32>(m_dwGoodsID), doctor::kCompanyDocument},
                {static_cast<INT32>(m_dwGoodsID), doctor::kRatingDocument}};
    }
    // Ties the headline to one of the two documents: an empty company document turns it into the
    // no-data text, while an empty rating document leaves it alone.
    int HeadlineDocumentType() const override { return doctor::kCompanyDocument; }
    void ClearDocument(int nType) override
    {
        // Clears the control of the given type and not the other. This is the split the test below
        // relies on; clearing both would wipe the good document when the empty reply comes second.
        ClearControl(nType == doctor::kCompanyDocument ? m_company : m_rating);
    }
    void LayoutBody(int, int) override {}
    void CreateControls() override
    {
        AddControl(&m_company, &m_rcCompany, true);
        AddControl(&m_rating, &m_rcRating, true);
    }
};

TEST_F(FundamentalTabsTest, AnEmptyDocumentClearsOnlyWhatItFills)
{
    Connect();
    const DWORD share = m_shares[0];
    // Both texts are saved before the loop because the first round empties the rating document on
    // the server and the second round needs it back.
    const std::string company = m_pDoctor->DocumentText(share, doctor::kCompanyDocument);
    const std::string rating = m_pDoctor->DocumentText(share, doctor::kRatingDocument);
    for (int32_t emptyType : {doctor::kRatingDocument, doctor::kCompanyDocument})
    {
        SCOPED_TRACE(emptyType);
        const int32_t goodType = emptyType == doctor::kRatingDocument ? doctor::kCompanyDocument
                                                                      : doctor::kRatingDocument;
        m_pDoctor->SetDocument(share, emptyType, "");
        m_pDoctor->SetDocument(share, goodType,
                               goodType == doctor::kCompanyDocument ? company : rating);
        TwoDocumentBlock block;
        ASSERT_TRUE(block.CreateBlock(&m_main, 4711));
        block.SetRect(CRect(0, 0, 800, 420));
        block.SetVisible(TRUE);
        // The goods comes last: a block asks for its documents only while it is shown, and it
        // needs its window and rectangle to show them.
        block.SetGoods(share);
        CBlockTextCtrl& good =
            goodType == doctor::kCompanyDocument ? block.m_company : block.m_rating;
        CBlockTextCtrl& empty =
            goodType == doctor::kCompanyDocument ? block.m_rating : block.m_company;
        ASSERT_TRUE(pelvar::PumpUntil([&] { return !good.m_strText.IsEmpty(); }));
        // Both replies are in once the headline no longer reads the loading text, or the
        // pending list is through: wait a little for the second.
        pelvar::PumpUntil([&] { return false; }, 300);
        EXPECT_FALSE(good.m_strText.IsEmpty());
        EXPECT_TRUE(empty.m_strText.IsEmpty());
        const CString& headline = block.GetHeadline().m_strText;
        if (emptyType == doctor::kCompanyDocument)
            EXPECT_EQ(headline, CString(CBlockDoctorJBZD::kNoDataText));
        else
            EXPECT_EQ(headline.Find(m_market.Find(share)->name.c_str()), 0) << headline.GetString();
        block.DestroyWindow();
    }
}

TEST_F(FundamentalTabsTest, FrameAsksOncePerGoodsAndOnlyWhenShown)
{
    const DWORD share = m_shares[1];
    // Without a link the loading headline stays.
    CPageDoctorDetail* pPage = OpenDetail(share, "101");
    ASSERT_NE(pPage, nullptr);
    auto* pCompany = Block<CBlockDoctorJBZD_Company>("doctorjbzd_company");
    ASSERT_NE(pCompany, nullptr);
    // Hidden behind the rating tab: nothing asked, nothing shown.
    EXPECT_FALSE(pCompany->IsVisible());
    // The page has passed its goods on already, but a hidden block holds back its request until it
    // is shown.
    EXPECT_EQ(pCompany->GetPendingRequest(), nullptr);
    EXPECT_TRUE(pCompany->GetHeadline().m_strText.IsEmpty());

    Connect();
    // Shown: it asks for the goods the page gave it.
    pPage->SendMessage(WM_DOCTOR_TAB_GROUP, 0, CPageDoctorDetail::kGroupFundamentals);
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(pCompany->IsVisible());
    CDS_DoctorInfoData* pFirst = pCompany->GetPendingRequest();
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(pFirst->m_arrKeys.GetSize(), 1);
    EXPECT_EQ(pFirst->m_arrKeys[0].nGoodsID, static_cast<int>(share));
    EXPECT_EQ(pFirst->m_arrKeys[0].nType, doctor::kCompanyDocument);
    // The same goods again asks nothing.
    pCompany->SetGoods(share);
    // Goods 0 is ignored as well: the pending request must still be the same object after both
    // calls.
    pCompany->SetGoods(0);
    EXPECT_EQ(pCompany->GetPendingRequest(), pFirst);
    // A second request cancels the first.
    pFirst->AddRef();
    // The extra reference taken above keeps the first request alive after the block lets go of it.
    // Without it, reading the status would touch freed memory, and the new request could get the
    // same address, which would spoil the comparison of the pointers.
    pCompany->_RequestData();
    EXPECT_EQ(pFirst->GetStatus(), 4);
    EXPECT_NE(pCompany->GetPendingRequest(), pFirst);
    pFirst->Release();
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return pCompany->GetHeadline().m_strText.Find("财务分析：") == 0; }));
}

TEST_F(FundamentalTabsTest, HeadlineStatusTextsAndColours)
{
    const DWORD share = m_shares[0];
    CPageDoctorDetail* pPage = OpenDetail(share, "103");
    ASSERT_NE(pPage, nullptr);
    auto* pCompany = Block<CBlockDoctorJBZD_Company>("doctorjbzd_company");
    ASSERT_NE(pCompany, nullptr);
    const COLORREF clrLoading = CResourceManager::getInstance()->GetAppColor("color_ex45");
    const COLORREF clrNoData = GetSkinColor("text");
    // The later checks tell loading from no data by colour, so equal colours in the skin would
    // make them pass without meaning.
    ASSERT_NE(clrLoading, clrNoData);
    CBlockTextCtrl& headline = pCompany->GetHeadline();
    // No link: loading, and it stays.
    EXPECT_EQ(headline.m_strText, CString(CBlockDoctorJBZD::kLoadingText));
    EXPECT_EQ(headline.m_clrText, clrLoading);
    EXPECT_FALSE(headline.m_bBreakLines);
    // TRUE stands for an answer without data and FALSE for loading. The text and the colour are
    // set directly here, without a server.
    pCompany->ShowStatus(TRUE);
    EXPECT_EQ(headline.m_strText, CString(CBlockDoctorJBZD::kNoDataText));
    EXPECT_EQ(headline.m_clrText, clrNoData);
    // An index, and a goods the table does not know: the A-share notice in the colour of the
    // state.
    for (DWORD other : {m_dwOther, static_cast<DWORD>(1999999)})
    {
        SCOPED_TRACE(other);
        pCompany->SetGoods(other);
        EXPECT_EQ(headline.m_strText, CString(CBlockDoctorJBZD::kNotAShareText));
        EXPECT_EQ(headline.m_clrText, clrLoading);
        pCompany->ShowStatus(TRUE);
        EXPECT_EQ(headline.m_strText, CString(CBlockDoctorJBZD::kNotAShareText));
        EXPECT_EQ(headline.m_clrText, clrNoData);
    }
    // The reconnect asks again; the server has nothing for an index.
    Connect();
    // Called directly, in place of the notice after a login, so the block asks again for the goods
    // it already has.
    pCompany->OnAfterLogin(1);
    ASSERT_NE(pCompany->GetPendingRequest(), nullptr);
    // Waits for the colour and not the text, because the A-share notice reads the same before and
    // after the reply.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return headline.m_clrText == clrNoData; }));
    EXPECT_EQ(headline.m_strText, CString(CBlockDoctorJBZD::kNotAShareText));
}

// ---------------------------------------------------------------------------------------------
// The tab strip

TEST_F(FundamentalTabsTest, StripShowsScoresAndFollowsTheMouse)
{
    const DWORD share = m_shares[2];
    CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_NE(pGoods, nullptr);
    // Fields -8000, -8001, -8002, -8003 are score slots 0 to 3.
    pGoods->m_pdScore[0] = 7.56;
    pGoods->m_pdScore[1] = 0;
    pGoods->m_pdScore[2] = 0.99;
    pGoods->m_pdScore[3] = 10;
    // The argument is the score in hundredths, and the second decimal is cut off, not rounded: 705
    // gives 7.0 and 99 gives 0.9. A score of 7.56 therefore shows as 7.5.
    EXPECT_EQ(CBlockDoctorJBZD_Tab::ScoreText(705), CString("7.0"));
    EXPECT_EQ(CBlockDoctorJBZD_Tab::ScoreText(99), CString("0.9"));

    CPageDoctorDetail* pPage = OpenDetail(0, "103");
    ASSERT_NE(pPage, nullptr);
    auto* pStrip = Block<CBlockDoctorJBZD_Tab>("doctorjbzd_tab");
    ASSERT_NE(pStrip, nullptr);
    ASSERT_EQ(pStrip->GetTabCount(), 4);
    // Before a goods: no texts; tab 0 selected, and the page shows the company tab.
    EXPECT_TRUE(pStrip->GetTab(0).m_strText.IsEmpty());
    EXPECT_EQ(pStrip->GetSelected(), 0);
    EXPECT_EQ(pStrip->GetTab(0).m_nSelected, 1);
    pPage->SetGoods(share);
    EXPECT_EQ(pStrip->GetTab(0).m_strText, CString("公司运营|7.5"));
    // Tabs and score slots are not in the same order: the second tab reads slot 2 (0.99) and the
    // third reads slot 1 (0). The different values are there to catch a mix-up of the two.
    EXPECT_EQ(pStrip->GetTab(1).m_strText, CString("行业背景|0.9"));
    EXPECT_EQ(pStrip->GetTab(2).m_strText, CString("消息测评|0.0"));
    EXPECT_EQ(pStrip->GetTab(3).m_strText, CString("机构动向|10.0"));
    // A goods the table does not know leaves the texts.
    pStrip->SetGoods(1999999);
    EXPECT_EQ(pStrip->GetTab(0).m_strText, CString("公司运营|7.5"));
    // Tabs of 128 x 102 under each other with a pixel between them.
    EXPECT_EQ(pStrip->GetTab(0).m_rect, CRect(1, 1, 129, 103));
    EXPECT_EQ(pStrip->GetTab(1).m_rect, CRect(1, 104, 129, 206));

    // Sends one mouse move and collects the tab messages it posted to the page. They are removed
    // from the queue without being dispatched, so the strip's selection moves on while the page
    // does not switch.
    auto posts = [&](int x, int y)
    {
        pStrip->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        std::vector<WPARAM> tabs;
        MSG msg;
        while (::PeekMessage(&msg, pPage->GetSafeHwnd(), WM_DOCTOR_SUB_TAB, WM_DOCTOR_SUB_TAB,
                             PM_REMOVE))
            tabs.push_back(msg.wParam);
        return tabs;
    };
    EXPECT_EQ(posts(50, 150), std::vector<WPARAM>{1});
    EXPECT_EQ(posts(60, 160), std::vector<WPARAM>{});
    EXPECT_EQ(posts(50, 150), std::vector<WPARAM>{});
    // The gap between tabs 1 and 2, and the space right of the tabs, keep tab 1.
    EXPECT_EQ(posts(50, 206), std::vector<WPARAM>{});
    EXPECT_EQ(posts(129, 50), std::vector<WPARAM>{});
    EXPECT_EQ(pStrip->GetSelected(), 1);
    // Tab n starts at 1 + n * 103, the height of 102 plus the gap. Tab 1 covers 104 to 205, row
    // 206 is the gap, and tab 2 starts at 1 + 2 * 103 = 207.
    EXPECT_EQ(posts(50, 207), std::vector<WPARAM>{2});
    EXPECT_EQ(posts(50, 10), std::vector<WPARAM>{0});
    EXPECT_EQ(pStrip->GetTab(0).m_nSelected, 1);
    EXPECT_EQ(pStrip->GetTab(2).m_nSelected, 0);
    // The page shows the group of the tab.
    pStrip->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 330));
    // This move did not go through the helper, so its message is still queued and reaches the page
    // here. Row 330 lies in tab 3, which starts at 310, and the page hides the company tab for it.
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(pPage->GetBlockByName("doctorjbzd_company")->IsWindowVisible());

    // A strip made on the page tells it to start on the first tab.
    std::unique_ptr<CBlockWnd> pOther(NewBlockDoctorJBZD_Tab(pPage, nullptr));
    MSG msg;
    // Empties the queue first, so that the message found after CreateBlock can only come from the
    // new strip.
    while (
        ::PeekMessage(&msg, pPage->GetSafeHwnd(), WM_DOCTOR_SUB_TAB, WM_DOCTOR_SUB_TAB, PM_REMOVE))
    {
    }
    ASSERT_TRUE(pOther->CreateBlock(pPage, 4712));
    ASSERT_TRUE(
        ::PeekMessage(&msg, pPage->GetSafeHwnd(), WM_DOCTOR_SUB_TAB, WM_DOCTOR_SUB_TAB, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    pOther->DestroyWindow();
}

TEST_F(FundamentalTabsTest, StripDrawsTheFrameOfEachState)
{
    CPageDoctorDetail* pPage = OpenDetail(m_shares[0], "103");
    ASSERT_NE(pPage, nullptr);
    auto* pStrip = Block<CBlockDoctorJBZD_Tab>("doctorjbzd_tab");
    ASSERT_NE(pStrip, nullptr);
    CImage* pImage = CResourceManager::getInstance()->GetAppImage("doctor_jbzd_tabbk");
    ASSERT_TRUE(pImage != nullptr && !pImage->IsNull());
    // Two frames of the tab's size: normal over selected, each drawn unstretched between the
    // name and the score.
    const int h = pImage->GetHeight() / 2;
    ASSERT_EQ(h, CBlockDoctorJBZD_Tab::kTabHeight);
    ASSERT_EQ(pImage->GetWidth(), CBlockDoctorJBZD_Tab::kTabWidth);
    // The image is 2 * 102 = 204 rows high. The sample point is (64, 51 + 2 = 53) in the normal
    // frame and row 102 + 53 = 155 in the selected one. The size checks above make sure that an
    // image pixel and a canvas pixel match one to one.
    const int x = CBlockDoctorJBZD_Tab::kTabWidth / 2, y = h / 2 + 2;
    const COLORREF clrNormal = pImage->GetPixel(x, y);
    const COLORREF clrSelected = pImage->GetPixel(x, h + y);
    ASSERT_NE(clrNormal, clrSelected);
    ImageCanvas canvas;
    pStrip->Draw(canvas.m_pDC);
    const CRect rc0 = pStrip->GetTab(0).m_rect;
    const CRect rc1 = pStrip->GetTab(1).m_rect;
    EXPECT_EQ(canvas.At(rc0.left + x, rc0.top + y), clrSelected);
    EXPECT_EQ(canvas.At(rc1.left + x, rc1.top + y), clrNormal);
    // Around the tabs the ground of the tabs' pages.
    const COLORREF clrGround = CResourceManager::getInstance()->GetAppColor("color_ex0");
    // Column 129 is the first one right of the tabs and row 0 lies above tab 0, so both must show
    // the ground and not the frame.
    EXPECT_EQ(canvas.At(rc0.right, 50), clrGround);
    EXPECT_EQ(canvas.At(50, 0), clrGround);
    // The separator under tab 0, none under the last.
    EXPECT_EQ(canvas.At(rc0.left + 3, rc0.bottom), GetSkinColor("no_main_them_border_line_2"));
    // The separator is two rows: the last row of the tab itself, drawn over the frame, and the gap
    // row below it. Each row has its own colour.
    EXPECT_EQ(canvas.At(rc0.left + 3, rc0.bottom - 1), GetSkinColor("no_main_them_border_line_1"));
}

// ---------------------------------------------------------------------------------------------
// The company operation tab

std::string CompanyDocument(const std::string& dates, const std::string& values,
                            const std::string& results)
{
    std::string graph;
    std::vector<std::string> d, v;
    auto split = [](const std::string& s, std::vector<std::string>& out)
    {
        // An empty string gives no entries, and a comma at the end adds none. This lets a caller
        // pass "" for a list that should be missing.
        size_t at = 0;
        while (at < s.size())
        {
            size_t comma = s.find(',', at);
            if (comma == std::string::npos)
                comma = s.size();
            out.push_back(s.substr(at, comma - at));
            at = comma + 1;
        }
    };
    split(dates, d);
    split(values, v);
    // Runs to the longer list, so an entry may have a date or a value alone: dates "a,b" with
    // values "1" give one full entry and then one with just the date. This is how the case of five
    // dates and four values is built.
    for (size_t i = 0; i < std::max(d.size(), v.size()); ++i)
    {
        std::string item = "{";
        if (i < d.size())
            item += "\"Date\":\"" + d[i] + "\"";
        if (i < v.size())
            item += std::string(i < d.size() ? "," : "") + "\"line\":\"" + v[i] + "\"";
        graph += (graph.empty() ? "" : ",") + item + "}";
    }
    // The results are pasted in as they come, so they must be JSON objects joined by commas, or
    // empty. Dates and values are not escaped either.
    return "{\"root\":[{\"top\":[{\"data\":[{\"info\":\"盈利稳定\"}]}],"
           "\"XWord\":[{\"data\":[{\"TYPE\":\"company\",\"DES\":\"公司做钢铁。\"}]}],"
           "\"result\":[{\"group\":[{\"data\":[" +
           results + "]}]}],\"grow\":[{\"graph\":[{\"data\":[" + graph + "]}]}]}]}";
}

TEST_F(FundamentalTabsTest, CompanyTabShowsTheDocument)
{
    const DWORD share = m_shares[0];
    CPageDoctorDetail* pPage = OpenDetail(share, "103");
    ASSERT_NE(pPage, nullptr);
    auto* pCompany = Block<CBlockDoctorJBZD_Company>("doctorjbzd_company");
    ASSERT_NE(pCompany, nullptr);
    CStockDotGraph& graph = pCompany->GetGraph();

    // Two entries of one date: one bar, the later value at the first place.
    pCompany->ShowDocument(share, 10000,
                           CompanyDocument("20120331,20120630,20120331", "100,200,150",
                                           "{\"info\":\"主营收入增长\"},{\"info\":\"净利润下降\"}")
                               .c_str());
    EXPECT_EQ(pCompany->GetHeadline().m_strText, CString("财务分析：盈利稳定"));
    EXPECT_EQ(pCompany->GetCompany().m_strTitle, CString("公司运营"));
    EXPECT_EQ(pCompany->GetCompany().m_strText, CString("    公司做钢铁。"));
    EXPECT_EQ(pCompany->GetResults().m_strTitle, CString("体检结果"));
    EXPECT_EQ(pCompany->GetResults().m_strText, CString("主营收入增长\n净利润下降\n"));
    ASSERT_EQ(graph.GetCount(), 2);
    EXPECT_EQ(graph.GetDate(0), 20120331);
    EXPECT_EQ(graph.GetValue(0), 150);
    EXPECT_EQ(graph.GetValue(1), 200);
    EXPECT_EQ(graph.GetTipCount(), 2);
    EXPECT_GT(graph.GetStep(), 0);

    // A document of another goods or type changes nothing.
    pCompany->ShowDocument(m_shares[1], 10000, CompanyDocument("20130331", "5", "").c_str());
    // Neither call may get through: the first fails on the goods, the second on the type. One bar
    // instead of two would show that the document was taken.
    pCompany->ShowDocument(share, 40000, CompanyDocument("20130331", "5", "").c_str());
    EXPECT_EQ(graph.GetCount(), 2);

    // Five dates, four values: the texts, no bars (the loading status cleared the graph). No
    // check results: the title only.
    pCompany->ShowStatus(FALSE);
    EXPECT_EQ(graph.GetCount(), 0);
    EXPECT_EQ(graph.GetTipCount(), 0);
    EXPECT_TRUE(pCompany->GetCompany().m_strText.IsEmpty());
    pCompany->ShowDocument(
        share, 10000,
        CompanyDocument("20120331,20120630,20120930,20121231,20130331", "1,2,3,4", "").c_str());
    EXPECT_EQ(pCompany->GetCompany().m_strText, CString("    公司做钢铁。"));
    EXPECT_EQ(pCompany->GetResults().m_strTitle, CString("体检结果"));
    EXPECT_TRUE(pCompany->GetResults().m_strText.IsEmpty());
    EXPECT_EQ(graph.GetCount(), 0);
    EXPECT_TRUE(pCompany->GetRevenue().IsEmpty());

    // Values the server spells as no number: left out.
    pCompany->ShowDocument(
        share, 10000, CompanyDocument("20120331,20120630,20120930", "nan,inf,12.5", "").c_str());
    ASSERT_EQ(graph.GetCount(), 1);
    EXPECT_EQ(graph.GetValue(0), 12.5);
    // A document that does not read keeps what is shown.
    pCompany->ShowDocument(share, 10000, "not json");
    EXPECT_EQ(graph.GetCount(), 1);

    // The wheel scrolls a text control only where it shows its bar; over the graph it does
    // nothing.
    CString strLong;
    for (int i = 0; i < 40; ++i)
        strLong += "公司主营钢铁冶炼与压延加工，产品覆盖板材、型材与线材。\n";
    CBlockTextCtrl& text = pCompany->GetCompany();
    // Set on the control directly, so that the text is long enough for a scroll bar without a
    // document of that length. The results control is still empty from the last document, and that
    // makes it the case without a bar.
    text.SetText(strLong, GetSkinFont("smalltext"), 0, 0, TRUE);
    ASSERT_TRUE(text.m_bScrollBarShown);
    EXPECT_TRUE(pCompany->HandleMouseWheel(0, -240, pCompany->GetCompanyRect().CenterPoint()));
    // A wheel notch is 120, so -240 is two notches down, and the control moves one line per notch.
    EXPECT_EQ(text.m_nTopLine, 2);
    EXPECT_FALSE(pCompany->HandleMouseWheel(0, -240, pCompany->GetResultsRect().CenterPoint()));
    EXPECT_FALSE(pCompany->HandleMouseWheel(0, -120, graph.m_rcPlot.CenterPoint()));
}

TEST_F(FundamentalTabsTest, CompanyTabFromTheServerInEachTemplate)
{
    Connect();
    const DWORD share = m_shares[0];
    CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    // Gives the four tabs different scores, 5.50, 6.63, 7.76 and 8.89, before the page opens, so
    // that the strip has them for the pictures below.
    for (int i = 0; i < 4; ++i)
        pGoods->m_pdScore[i] = 5.5 + i * 1.13;
    CPageDoctorDetail* pPage = OpenDetail(share, "103");
    ASSERT_NE(pPage, nullptr);
    auto* pCompany = Block<CBlockDoctorJBZD_Company>("doctorjbzd_company");
    ASSERT_NE(pCompany, nullptr);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return pCompany->GetGraph().GetCount() > 0; }));
    // The server's revenue: four quarter ends of the year so far, in 10 000 yuan.
    CStockDotGraph& graph = pCompany->GetGraph();
    ASSERT_EQ(graph.GetCount(), 4);
    for (int i = 0; i < graph.GetCount(); ++i)
    {
        EXPECT_GT(graph.GetValue(i), 1000);
        // Takes the month out of the date: 20121231 % 10000 is 1231, and 1231 / 100 is 12.
        const int nMonth = graph.GetDate(i) % 10000 / 100;
        EXPECT_TRUE(nMonth == 3 || nMonth == 6 || nMonth == 9 || nMonth == 12);
    }
    EXPECT_EQ(pCompany->GetHeadline().m_strText.Find("财务分析："), 0);
    // The mouse over a bar shows its tip.
    const CDotGraphTip& tip = graph.GetTip(3);
    // Aims at the middle of the bar, two pixels above its bottom, so the point stays inside even
    // when the bar is low.
    pCompany->SendMessage(WM_MOUSEMOVE, 0,
                          MAKELPARAM(tip.m_rc.CenterPoint().x, tip.m_rc.bottom - 2));
    EXPECT_EQ(CXSystemTip::GetInstance()->GetTipText(), tip.m_strText);
    for (const char* tmpl : {"blue", "black", "white"})
    {
        // The skin has to be selected before the page is told about the change, because the page
        // takes its colours and images from the current one. The template is part of the picture's
        // name, which keeps the three pictures apart.
        SelectSkin(tmpl);
        m_pPage->OnChangeSkin();
        Shoot(m_pPage, std::string("doctor-jbzd-company-") + tmpl + ".png");
    }
}

} // namespace fundamentaltabstest
