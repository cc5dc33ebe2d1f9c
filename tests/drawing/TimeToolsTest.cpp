// The time and cycle tools over a test chart: which bars their lines stand on (solid and
// dotted told apart by pen colour), their numbers, the period kept across a reload, and walks
// that end on every degenerate chart: bars without width, Fibonacci distances that run left,
// anchors on one bar and bars that are not loaded.
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/TimeTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace
{

using drawingtest::DrawingTest;
using threeanchortest::CNarrowPanel;
using threeanchortest::DragStep;
using threeanchortest::DrawThreeAnchors;
using threeanchortest::LinesOf;
using threeanchortest::ParseMembers;
using threeanchortest::TextsOf;

const COLORREF kTimeSolid = RGB(255, 0, 0);
const COLORREF kTimeDotted = RGB(0, 255, 0);

class TimeToolsTest : public DrawingTest
{
protected:
    // The tool's figure with a red solid and a green dotted pen: the bars of its lines, by pen.
    struct Figure
    {
        std::vector<int> solid;
        std::vector<int> dotted;
        std::vector<std::string> texts;
        size_t nLines = 0;
    };
    Figure DrawFigure(CBoxTool& tool, IDrawToolsPanel& panel, int nLabels = 1)
    {
        tool.SetManager(&panel);
        tool.DataToScreen(0);
        CPen solid(PS_SOLID, 1, kTimeSolid);
        CPen dotted(PS_DOT, 1, kTimeDotted);
        pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        tool.DrawShape(&m_dc, &solid, &dotted, nLabels, 0);
        const auto calls = pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        Figure figure;
        for (const auto& line : LinesOf(calls))
        {
            ++figure.nLines;
            // Full-height lines only; the rest (rulers) are counted.
            if (line.from.x != line.to.x)
                continue;
            (line.color == kTimeDotted ? figure.dotted : figure.solid)
                .push_back(panel.XToBar(line.from.x));
        }
        figure.texts = TextsOf(calls);
        return figure;
    }
    // A two-anchor tool with its anchors on two bars of the panel.
    static void PlaceOnBars(CBoxTool& tool, IDrawToolsPanel& panel, int nBar1, int nBar2)
    {
        tool.SetManager(&panel);
        tool.Move(panel.BarToX(nBar1), 150, 1, 0, 0, 0, 0, 0, 0);
        tool.Move(panel.BarToX(nBar2), 180, 2, 0, 0, 0, 0, 0, 0);
        tool.ScreenToData(0);
    }
    static int BarX(int nBar) { return 45 + 8 * nBar; }
};

TEST_F(TimeToolsTest, TheFibonacciTimeCycleStandsOnTheRatiosOfItsPeriod)
{
    CNarrowPanel panel(95, 4.0);
    ASSERT_GT(panel.GetBarCount(), 200);
    CF_SJZQTool tool;
    PlaceOnBars(tool, panel, 100, 110);
    ASSERT_EQ(tool.GetPeriod(), 10);
    const Figure figure = DrawFigure(tool, panel);
    EXPECT_EQ(figure.solid, (std::vector<int>{100, 110, 120}));
    // 0.382 * 10 rounds to 4, 0.618 * 10 to 6, and so on; 11.09 is never reached.
    EXPECT_EQ(figure.dotted, (std::vector<int>{104, 106, 114, 116, 126, 142, 169}));
    const std::vector<std::string> texts = figure.texts;
    for (const char* pszText : {"10", "1", "2", "0.382", "0.618", "1.382", "2.618", "6.854"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), pszText), texts.end()) << pszText;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "11.090"), texts.end());
}

TEST_F(TimeToolsTest, PeriodLinesKeepTheirBarCountAcrossAReload)
{
    CPeriodLineTool tool;
    tool.SetManager(&m_panel);
    DragStep(tool, &m_wnd, POINT{BarX(5), 100}, POINT{BarX(12), 140});
    EXPECT_EQ(tool.GetPeriod(), 7);
    CString strText;
    tool.WriteJson(strText);
    EXPECT_NE(strText.Find(",\"sv\":1,\"prd\":7"), -1) << strText.GetString();

    // A saved B on another bar does not count: B is placed seven bars from A.
    CString strMoved;
    strMoved.Format("\"dt\":\"PeriodLineTool\",\"ver\":4,\"l\":%d,\"r\":%d,\"t\":10.000,"
                    "\"b\":10.000,\"sv\":1,\"prd\":7",
                    m_panel.BarTime(5), m_panel.BarTime(30));
    const json::Object object = ParseMembers(strMoved);
    CPeriodLineTool back;
    ASSERT_EQ(back.ReadJson(&object), 1);
    EXPECT_EQ(back.GetPeriod(), 7);
    const Figure figure = DrawFigure(back, m_panel);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    back.GetAnchors(x1, y1, x2, y2);
    EXPECT_EQ(x2, BarX(12));
    EXPECT_EQ(figure.solid, (std::vector<int>{5, 12, 19, 26, 33, 40, 47}));
    EXPECT_EQ(figure.texts.front(), "0");
    // The lines are hit at any height, and only near them.
    EXPECT_TRUE(back.HitBody(BarX(19) + 3, 300));
    EXPECT_FALSE(back.HitBody(BarX(19) + 4, 300));
}

TEST_F(TimeToolsTest, CloseLinesShareTheirNumbers)
{
    const struct
    {
        double dBarWidth;
        int nPeriod;
        bool bEvery;
    } cases[] = {{3.0, 1, false}, {4.0, 1, false}, {2.0, 2, false}, {8.0, 10, true}};
    for (const auto& c : cases)
    {
        CNarrowPanel panel(0, c.dBarWidth);
        CPeriodLineTool tool;
        PlaceOnBars(tool, panel, 2, 2 + c.nPeriod);
        const Figure figure = DrawFigure(tool, panel);
        ASSERT_GT(figure.solid.size(), 2u) << c.nPeriod;
        ASSERT_FALSE(figure.texts.empty());
        EXPECT_EQ(figure.texts.front(), "0");
        if (c.bEvery)
            EXPECT_EQ(figure.texts.size(), figure.solid.size()) << c.nPeriod;
        else
            EXPECT_LE(figure.texts.size(), (figure.solid.size() + 1) / 2) << c.nPeriod;
    }
}

TEST_F(TimeToolsTest, APeriodThatStartsBeforeTheLoadedBarsDrawsNothing)
{
    CNarrowPanel panel;
    panel.m_nLoadedFrom = 30;
    const struct
    {
        int nBar1, nBar2;
        size_t nLines;
    } cases[] = {
        {10, 20, 0}, // A before the loaded bars
        {35, 25, 0}, // B, and so the first line, before them
        {30, 35, 4}, // 30 to 45 in the plot
    };
    for (const auto& c : cases)
    {
        CPeriodLineTool period;
        PlaceOnBars(period, panel, c.nBar1, c.nBar2);
        EXPECT_EQ(DrawFigure(period, panel).solid.size(), c.nLines) << c.nBar1;
        CF_SJZQTool cycle;
        PlaceOnBars(cycle, panel, c.nBar1, c.nBar2);
        EXPECT_EQ(DrawFigure(cycle, panel).solid.empty(), c.nLines == 0) << c.nBar1;
    }
}

TEST_F(TimeToolsTest, FibonacciLinesCountFromBAlone)
{
    CF_PerLineTool tool;
    PlaceOnBars(tool, m_panel, 5, 10);
    const Figure before = DrawFigure(tool, m_panel);
    EXPECT_EQ(before.solid, (std::vector<int>{10, 11, 12, 13, 15, 18, 23, 31, 44}));
    tool.Move(BarX(30), 60, 1, 0, 0, 0, 0, 0, 0);
    tool.ScreenToData(1);
    EXPECT_EQ(DrawFigure(tool, m_panel).solid, before.solid);
}

TEST_F(TimeToolsTest, TheTimeRulerPrintsTheBarsBetweenItsAnchors)
{
    const struct
    {
        int nBar1, nBar2;
        const char* pszText;
    } cases[] = {{12, 12, "0(T)"}, {12, 30, "18(T)"}, {30, 12, "18(T)"}};
    for (const auto& c : cases)
    {
        CSJCTool tool;
        PlaceOnBars(tool, m_panel, c.nBar1, c.nBar2);
        const Figure figure = DrawFigure(tool, m_panel);
        ASSERT_EQ(figure.texts.size(), 1u);
        EXPECT_EQ(figure.texts[0], c.pszText);
        // Two ruler halves and a line from each anchor bar's close.
        EXPECT_EQ(figure.nLines, 4u);
    }
}

TEST_F(TimeToolsTest, FreeFibonacciLinesTakeOneBarWhenCLiesOnA)
{
    CZyfsxTool tool;
    tool.SetManager(&m_panel);
    DrawThreeAnchors(tool, &m_wnd, POINT{BarX(5), 100}, POINT{BarX(8), 150}, POINT{BarX(5), 200});
    ASSERT_TRUE(tool.IsComplete());
    const Figure figure = DrawFigure(tool, m_panel);
    // A, B and C, then d0 = 3, d1 = 1 and their sums 4, 5, 9, 14, 23, 37 from A.
    EXPECT_EQ(figure.solid, (std::vector<int>{5, 8, 5, 9, 10, 14, 19, 28, 42}));
    ASSERT_GE(figure.texts.size(), 3u);
    EXPECT_EQ(figure.texts[0], "3");
    EXPECT_EQ(figure.texts[1], "1");
    // A's square is part 1; B's and C's are part 2.
    EXPECT_EQ(tool.HitTest(BarX(5) + 3, 100), 1);
    EXPECT_EQ(tool.HitTest(BarX(8), 147), 2);
}

TEST_F(TimeToolsTest, TheCycleRulerRepeatsACycleFromC)
{
    CZQCTool tool;
    tool.SetManager(&m_panel);
    DrawThreeAnchors(tool, &m_wnd, POINT{BarX(2), 100}, POINT{BarX(12), 150}, POINT{BarX(20), 80});
    const Figure figure = DrawFigure(tool, m_panel);
    // J = 10: 4, 6 and 10 bars into each cycle from bar 20, up to the plot's edge.
    EXPECT_EQ(figure.dotted, (std::vector<int>{24, 26, 30, 34, 36, 40, 44, 46}));
    ASSERT_GE(figure.texts.size(), 3u);
    EXPECT_EQ(figure.texts[0], "10");
    EXPECT_EQ(figure.texts[1], "8");
    EXPECT_EQ(figure.texts[2], "4");
}

// Charts and anchors on which a walk across the plot could run on: each ends, within the plot
// width, and draws nothing beyond the loaded bars.
TEST_F(TimeToolsTest, EveryWalkEndsOnDegenerateCharts)
{
    struct Case
    {
        const char* pszName;
        bool bFlat;
        int nLoadedTo;
        int nBarA, nBarB, nBarC;
    };
    const Case cases[] = {
        {"bars without width", true, INT_MAX, 5, 10, 15},
        {"distances running left", false, INT_MAX, 30, 25, 20},
        {"one left, one right", false, INT_MAX, 30, 25, 33},
        {"all on one bar", false, INT_MAX, 12, 12, 12},
        {"bars loaded up to 20", false, 20, 5, 8, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        CNarrowPanel panel;
        panel.m_bFlat = c.bFlat;
        panel.m_nLoadedTo = c.nLoadedTo;
        std::vector<std::unique_ptr<CBoxTool>> tools;
        tools.push_back(std::make_unique<CPeriodLineTool>());
        tools.push_back(std::make_unique<CF_SJZQTool>());
        tools.push_back(std::make_unique<CF_PerLineTool>());
        tools.push_back(std::make_unique<CZyfsxTool>());
        tools.push_back(std::make_unique<CZQCTool>());
        for (auto& pTool : tools)
        {
            SCOPED_TRACE(pTool->ClassName());
            pTool->SetManager(&panel);
            if (auto* pThree = dynamic_cast<CTriangleTool*>(pTool.get()))
            {
                threeanchortest::SetItem(*pThree, 0, panel.BarToX(c.nBarA), 100,
                                         panel.BarToX(c.nBarB), 150);
                threeanchortest::SetItem(*pThree, 1, panel.BarToX(c.nBarC), 200,
                                         panel.BarToX(c.nBarC), 200);
                pThree->ScreenToData(0);
            }
            else
            {
                PlaceOnBars(*pTool, panel, c.nBarA, c.nBarB);
                if (c.bFlat)
                {
                    // No bar distance can be measured on a flat chart: the period comes saved.
                    CString strText;
                    pTool->CBoxTool::WriteJson(strText);
                    strText += ",\"sv\":1,\"prd\":5";
                    const json::Object object = ParseMembers(strText);
                    pTool->ReadJson(&object);
                }
            }
            const Figure figure = DrawFigure(*pTool, panel);
            EXPECT_LE(figure.nLines, 400u);
            for (int nBar : figure.solid)
                EXPECT_LT(nBar, std::min(c.nLoadedTo, panel.GetBarCount()));
            for (int nBar : figure.dotted)
                EXPECT_LT(nBar, std::min(c.nLoadedTo, panel.GetBarCount()));
            if (c.bFlat)
            {
                EXPECT_LE(figure.nLines, 8u);
            }
        }
    }
}

TEST_F(TimeToolsTest, FreeFibonacciDistancesThatRunLeftStopAtOnce)
{
    CZyfsxTool tool;
    tool.SetManager(&m_panel);
    DrawThreeAnchors(tool, &m_wnd, POINT{BarX(30), 100}, POINT{BarX(25), 150},
                     POINT{BarX(20), 200});
    const Figure figure = DrawFigure(tool, m_panel);
    // A, B and C only: the sums -15, -25, ... would walk left for ever.
    EXPECT_EQ(figure.solid, (std::vector<int>{30, 25, 20}));
}

TEST_F(TimeToolsTest, LinesStopAtTheLastLoadedBar)
{
    CNarrowPanel panel;
    panel.m_nLoadedTo = 20;
    CPeriodLineTool period;
    PlaceOnBars(period, panel, 5, 8);
    EXPECT_EQ(DrawFigure(period, panel).solid, (std::vector<int>{5, 8, 11, 14, 17}));
    CF_PerLineTool fibonacci;
    PlaceOnBars(fibonacci, panel, 2, 10);
    EXPECT_EQ(DrawFigure(fibonacci, panel).solid, (std::vector<int>{10, 11, 12, 13, 15, 18}));
}

TEST_F(TimeToolsTest, SymmetricLinesMirrorBAboutA)
{
    CDCLineTool tool;
    PlaceOnBars(tool, m_panel, 20, 26);
    const Figure figure = DrawFigure(tool, m_panel);
    EXPECT_EQ(figure.solid, (std::vector<int>{20, 26, 14}));
    EXPECT_EQ(tool.GetPositions(), (std::vector<int>{BarX(20), BarX(26), BarX(14)}));
    EXPECT_EQ(tool.HitTest(BarX(14), 300), 3);
}

} // namespace
