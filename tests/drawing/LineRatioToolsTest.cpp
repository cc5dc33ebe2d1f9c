// The line, ray, fan and ratio tools over the test chart: where their lines lie (solid and
// dotted told apart by pen colour), what they print, what hits them, which drags keep them and
// the ratios a reload gives back.
#include "tests/drawing/TwoAnchorTestSupport.h"

#include "drawing/DrawToolFactory.h"
#include "drawing/LineTools.h"
#include "drawing/RatioTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace
{

using drawingtest::DrawingTest;
using threeanchortest::DragStep;
using threeanchortest::ParseMembers;
using twoanchortest::DrawTwoAnchor;
using twoanchortest::Figure;
using twoanchortest::HasTextStarting;
using twoanchortest::kDotted;
using twoanchortest::kSolid;
using twoanchortest::SetAnchors;

// The test chart's plot is (40, 20)-(440, 320).
constexpr int kLeft = 40;
constexpr int kTop = 20;
constexpr int kRight = 440;
constexpr int kBottom = 320;

// Fixture for these tests: one helper draws a tool into the recording Figure, the other reduces
// recorded lines to their heights. The panel, device context and window used with them come from
// the DrawingTest base.
class LineRatioToolsTest : public DrawingTest
{
protected:
    // Most tests want labels on and no drag in progress, so those are the defaults. The segment
    // test passes 0 and 1 to draw the opposite case.
    Figure Draw(CBoxTool& tool, int nLabels = 1, int nDragging = 0)
    {
        return DrawTwoAnchor(tool, m_dc, m_wnd.m_hWnd, nLabels, nDragging);
    }
    // Turns level lines into the set of their y values, checking on the way that each is
    // horizontal and spans the plot from edge to edge. A set drops duplicates, so two lines at one
    // height look like one; where the number of lines matters, count the lines themselves.
    static std::set<int> LevelsOf(const std::vector<threeanchortest::RecordedLine>& lines)
    {
        std::set<int> out;
        for (const auto& line : lines)
        {
            // EXPECT rather than ASSERT: a line that fails is reported and its height still goes
            // into the result.
            EXPECT_EQ(line.from.y, line.to.y);
            EXPECT_EQ(line.from.x, kLeft);
            EXPECT_EQ(line.to.x, kRight);
            out.insert(line.from.y);
        }
        return out;
    }
};

// With A at y 100 and B at y 300 a level lies at 100 plus its thousandths of 200, fraction
// dropped: 236 gives 47.2 and so 147, 618 gives 123.6 and so 223. The levels 1618 and 2618 land at
// 423 and 623, below the plot's bottom at 320, and are still drawn.
TEST_F(LineRatioToolsTest, GoldenSectionLevelsLieAtTheirThousandthsAcrossThePlot)
{
    CGoldLineTool tool;
    SetAnchors(tool, m_panel, 100, 100, 130, 300);
    const Figure figure = Draw(tool);
    EXPECT_EQ(LevelsOf(figure.LinesIn(kSolid)), (std::set<int>{100, 300}));
    EXPECT_EQ(LevelsOf(figure.LinesIn(kDotted)), (std::set<int>{147, 176, 200, 223, 423, 623}));
    // The 0 and 1000 lines carry no text.
    ASSERT_EQ(figure.texts.size(), 6u);
    EXPECT_TRUE(HasTextStarting(figure, "23.6%("));
    EXPECT_TRUE(HasTextStarting(figure, "161.8%("));
    EXPECT_TRUE(HasTextStarting(figure, "261.8%("));
    // Far right of the anchors a level is still hit; between levels nothing is.
    EXPECT_EQ(tool.HitTest(430, 223), 3);
    EXPECT_EQ(tool.HitTest(430, 226), 3);
    EXPECT_EQ(tool.HitTest(430, 230), 0);
    // This level lies below the plot and is hit all the same, so hits are not clipped to the plot.
    EXPECT_EQ(tool.HitTest(60, 423), 3);
    // Bands and percentages share the drawing with their own levels.
    CBDLineTool band;
    SetAnchors(band, m_panel, 100, 100, 130, 300);
    EXPECT_EQ(LevelsOf(Draw(band).lines), (std::set<int>{100, 150, 166, 200, 300}));
    CBFBLineTool percent;
    SetAnchors(percent, m_panel, 100, 100, 130, 300);
    // Eleven lines are the two solid ends at 0 and 1000 and nine dotted levels between them.
    EXPECT_EQ(Draw(percent).lines.size(), 11u);
}

// Each level tool's lines at their thousandths of a 200-pixel move, and the percentage labels
// (the part before the price) of the lines between the whole levels.
TEST_F(LineRatioToolsTest, EachLevelToolDrawsItsLevelsWithTheirLabels)
{
    // One row for each level tool. The tool is held by base pointer, so the same loop drives all
    // three and the levels must come from the object's own type.
    struct Case
    {
        const char* name;
        std::unique_ptr<CGoldLineTool> tool;
        std::set<int> solid;
        std::set<int> dotted;
        std::vector<std::string> labels;
    };
    // A plain array, because a vector built from a braced list would have to copy its elements and
    // a unique_ptr cannot be copied.
    Case cases[] = {
        {"golden section",
         std::make_unique<CGoldLineTool>(),
         {100, 300},
         {147, 176, 200, 223, 423, 623},
         {"23.6%", "38.2%", "50.0%", "61.8%", "161.8%", "261.8%"}},
        {"bands",
         std::make_unique<CBDLineTool>(),
         {100, 300},
         {150, 166, 200},
         {"25.0%", "33.3%", "50.0%"}},
        {"percentages",
         std::make_unique<CBFBLineTool>(),
         {100, 300},
         {125, 150, 166, 175, 200, 225, 233, 250, 275},
         {"12.5%", "25.0%", "33.3%", "37.5%", "50.0%", "62.5%", "66.7%", "75.0%", "87.5%"}},
    };
    // Taken by non-const reference: the expected labels are sorted in place further down.
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetAnchors(*c.tool, m_panel, 100, 100, 130, 300);
        const Figure figure = Draw(*c.tool);
        EXPECT_EQ(LevelsOf(figure.LinesIn(kSolid)), c.solid);
        EXPECT_EQ(LevelsOf(figure.LinesIn(kDotted)), c.dotted);
        std::vector<std::string> labels;
        // Keeps what stands before the price, so the expected labels do not depend on the chart's
        // price scale.
        for (const std::string& text : figure.texts)
            labels.push_back(text.substr(0, text.find('(')));
        // Both lists are sorted as strings, where "161.8%" comes before "23.6%". That leaves the
        // drawing order unchecked, but a missing or doubled label still fails.
        std::sort(labels.begin(), labels.end());
        std::sort(c.labels.begin(), c.labels.end());
        EXPECT_EQ(labels, c.labels);
    }
}

// A level line is hit within 3 pixels above or below it, anywhere across the plot.
TEST_F(LineRatioToolsTest, ALevelIsHitWithinThreePixelsOfIt)
{
    CGoldLineTool tool;
    SetAnchors(tool, m_panel, 100, 100, 130, 300);
    Draw(tool);
    struct Case
    {
        int x;
        int y;
        // The rows sit on both sides of each limit. For the level at 223, y 220 to 226 hits while
        // 219 and 227 miss; the same holds around 100 and around 623, which is off the plot.
        int hit;
    } cases[] = {{430, 219, 0}, {430, 220, 3}, {430, 223, 3}, {430, 226, 3}, {430, 227, 0},
                 {50, 96, 0},   {50, 97, 3},   {50, 103, 3},  {50, 104, 0},  {430, 619, 0},
                 {430, 620, 3}, {430, 626, 3}, {430, 627, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(tool.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// A drag is judged by its height alone, whatever its sign: 5 pixels are too few even with 300
// pixels of width, 6 are enough with no width at all.
TEST_F(LineRatioToolsTest, OnlyTheVerticalExtentKeepsALevelTool)
{
    const struct
    {
        int dx;
        int dy;
        BOOL bKept;
    } drags[] = {{300, 5, FALSE}, {300, -5, FALSE}, {0, 6, TRUE}, {2, -6, TRUE}};
    for (const auto& drag : drags)
    {
        CGoldLineTool tool;
        // Starting at y 150 leaves room for the upward drags as well as the downward ones.
        SetAnchors(tool, m_panel, 100, 150, 100 + drag.dx, 150 + drag.dy);
        EXPECT_EQ(tool.IsBigEnough(), drag.bKept) << drag.dx << "," << drag.dy;
    }
}

TEST_F(LineRatioToolsTest, GoldenSectionsAAndBMarkTheirRatiosBetweenTheAnchors)
{
    CHJFGX_ATool a;
    SetAnchors(a, m_panel, 100, 100, 200, 200);
    // A has one solid line, at B's height, and dotted ratio lines; the second tool draws its ratio
    // lines solid, so the two need different pens below.
    const Figure figA = Draw(a);
    ASSERT_EQ(figA.LinesIn(kSolid).size(), 1u);
    EXPECT_EQ(figA.LinesIn(kSolid)[0].from.y, 200);
    std::set<int> levelsA;
    for (const auto& line : figA.LinesIn(kDotted))
        levelsA.insert(line.from.y);
    // y2 + (int)((y2 - y1) * (r - 1) + 0.5) for 0.618, 0.5, 0.382, 1.382, 1.5, 1.618.
    EXPECT_EQ(levelsA, (std::set<int>{163, 151, 139, 238, 250, 262}));
    // Worked for 0.618: 100 * -0.382 + 0.5 is -37.7, which the cast cuts to -37, giving 163. Above
    // 1 the same sum rounds to nearest: 1.618 gives 62.3, so 62 and 262.
    EXPECT_TRUE(HasTextStarting(figA, "0.618%("));

    CHJFGX_BTool b;
    SetAnchors(b, m_panel, 100, 100, 200, 200);
    std::set<int> levelsB;
    for (const auto& line : Draw(b).LinesIn(kSolid))
        levelsB.insert(line.from.y);
    // The same ratios, but the levels between the anchors are 162, 150 and 138, each one pixel
    // less than in the first tool. The two roundings differ and must not be merged. Both anchor
    // heights are lines here too.
    EXPECT_EQ(levelsB, (std::set<int>{100, 200, 162, 150, 138, 238, 250, 262}));
    EXPECT_EQ(b.HitTest(150, 238), 3);
}

// With both anchors at x 150 there is no width for the ratios to divide, so their ticks and legs
// are left out. The mirrored leg then runs straight back to A's height, y 100.
TEST_F(LineRatioToolsTest, TheTurningRulerWithoutWidthDrawsOnlyItsMoveAndTheMirroredLeg)
{
    CZZCTool tool;
    SetAnchors(tool, m_panel, 150, 100, 150, 200);
    const Figure figure = Draw(tool);
    ASSERT_EQ(figure.lines.size(), 2u);
    EXPECT_EQ(figure.lines[1].from.x, 150);
    EXPECT_EQ(figure.lines[1].to.x, 150);
    EXPECT_EQ(figure.lines[1].to.y, 100);
    // With width: the move, the leg and for each of three ratios a tick, a leg and three ticks.
    SetAnchors(tool, m_panel, 100, 200, 200, 100);
    EXPECT_EQ(Draw(tool).lines.size(), 2u + 3u * 5u);
}

// Screen y grows downward, so the lower line is the one at 150 whichever way the drag went. The
// height of 50 is laid off below it once and twice, giving 200 and 250.
TEST_F(LineRatioToolsTest, TheMeasuredTargetLiesBelowTheLowerLineEitherWay)
{
    for (bool bUp : {true, false})
    {
        CLDMBTool tool;
        SetAnchors(tool, m_panel, 100, bUp ? 150 : 100, 200, bUp ? 100 : 150);
        const Figure figure = Draw(tool);
        std::set<int> targets;
        for (const auto& line : figure.LinesIn(kDotted))
            targets.insert(line.from.y);
        EXPECT_EQ(targets, (std::set<int>{200, 250})) << bUp;
        EXPECT_TRUE(HasTextStarting(figure, "100% "));
        EXPECT_TRUE(HasTextStarting(figure, "200% "));
    }
}

// A free-ratio ruler whose ratios were changed after it was made.
class CChangedRatios : public CZYBLTool
{
public:
    // A single value that none of the built-in ratio sets checked below contains, so it can be
    // told apart from a default.
    CChangedRatios() { m_arrRatios = {0.25}; }
};

// Two ways to duplicate a tool behave differently: Clone carries the changed ratios along, while
// saving and reloading gives back those the class sets for itself. Ratios changed on an object
// therefore last only as long as it and its clones.
TEST_F(LineRatioToolsTest, RatiosAreNeverSavedAndComeBackAsTheClasssOwn)
{
    CChangedRatios changed;
    // Neither price contains the text "0.25", which the search in the saved text relies on.
    changed.SetData(20261001, 10.5, 20261105, 12.0);
    std::unique_ptr<CBoxTool> pCopy(changed.Clone());
    EXPECT_EQ(static_cast<CZYBLTool*>(pCopy.get())->GetRatios(), std::vector<double>{0.25});
    CString strText;
    changed.WriteJson(strText);
    EXPECT_EQ(strText.Find("0.25"), -1);
    const json::Object object = ParseMembers(strText);
    // The factory's name has no leading C. The object it makes is filled by ReadJson, which
    // answers 1 when it succeeds.
    std::unique_ptr<CBoxTool> pBack(MakeToolByClassName("ZYBLTool"));
    ASSERT_NE(pBack, nullptr);
    ASSERT_EQ(pBack->ReadJson(&object), 1);
    EXPECT_EQ(static_cast<CZYBLTool*>(pBack.get())->GetRatios(),
              (std::vector<double>{0.382, 0.618, 0.809}));
    std::unique_ptr<CBoxTool> pTurn(MakeToolByClassName("ZZCTool"));
    // The turning ruler and the second golden section tool are read through the same base, and the
    // cast is valid only while both derive from it. The first shares the base's ratios, the second
    // has six of its own.
    EXPECT_EQ(static_cast<CZYBLTool*>(pTurn.get())->GetRatios(),
              (std::vector<double>{0.382, 0.618, 0.809}));
    std::unique_ptr<CBoxTool> pGoldB(MakeToolByClassName("HJFGX_BTool"));
    EXPECT_EQ(static_cast<CZYBLTool*>(pGoldB.get())->GetRatios(),
              (std::vector<double>{0.618, 0.5, 0.382, 1.382, 1.5, 1.618}));
}

// The anchors span only y 150 to 180, yet the line reaches both plot edges and is hit well outside
// them. Three pixels to either side still hit, the fourth misses.
TEST_F(LineRatioToolsTest, AVerticalTrendLineRunsTheFullHeightAndIsHitAlongIt)
{
    CQSLineTool tool;
    SetAnchors(tool, m_panel, 200, 150, 200, 180);
    const Figure figure = Draw(tool);
    ASSERT_EQ(figure.lines.size(), 1u);
    EXPECT_EQ(figure.lines[0].from.x, 200);
    EXPECT_EQ(figure.lines[0].from.y, kTop);
    EXPECT_EQ(figure.lines[0].to.y, kBottom);
    EXPECT_EQ(tool.HitTest(203, 300), 3);
    EXPECT_EQ(tool.HitTest(197, 30), 3);
    EXPECT_EQ(tool.HitTest(204, 300), 0);
    // A slanted one runs from edge to edge, products before the division.
    SetAnchors(tool, m_panel, 100, 100, 200, 150);
    const Figure slanted = Draw(tool);
    ASSERT_EQ(slanted.lines.size(), 1u);
    EXPECT_EQ(slanted.lines[0].from.x, kLeft);
    // The slope is 50 over 100. At the left edge 60 * 50 / 100 is 30, so y is 70; at the right 340
    // * 50 / 100 is 170, so y is 270. In integers 50 / 100 first would be 0 and the line flat.
    EXPECT_EQ(slanted.lines[0].from.y, 70);
    EXPECT_EQ(slanted.lines[0].to.x, kRight);
    EXPECT_EQ(slanted.lines[0].to.y, 270);
    EXPECT_EQ(tool.HitTest(420, 260), 3);
}

TEST_F(LineRatioToolsTest, AHorizontalLineComesOfAClickAVerticalLineNeedsADrag)
{
    CShuiPingTool level;
    level.SetManager(&m_panel);
    // Pressing and releasing at one point is a click, a drag of no length.
    DragStep(level, &m_wnd, POINT{200, 150}, POINT{200, 150});
    EXPECT_TRUE(level.IsBigEnough());
    const Figure levelFigure = Draw(level);
    ASSERT_EQ(levelFigure.lines.size(), 1u);
    EXPECT_EQ(levelFigure.lines[0].from.x, kLeft);
    EXPECT_EQ(levelFigure.lines[0].to.x, kRight);
    ASSERT_EQ(levelFigure.texts.size(), 1u);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The expected price is computed from the anchor the tool holds, not from the 150 that was
    // clicked.
    level.GetAnchors(x1, y1, x2, y2);
    CString strPrice;
    strPrice.Format("%.2f", m_panel.YToPrice(y2));
    EXPECT_EQ(levelFigure.texts[0], strPrice.GetString());

    CChuiZhiTool upright;
    upright.SetManager(&m_panel);
    DragStep(upright, &m_wnd, POINT{200, 150}, POINT{200, 150});
    EXPECT_FALSE(upright.IsBigEnough());
    // The x is taken from bar 30 so that the label can be compared with an exact number.
    const int x = m_panel.BarToX(30);
    DragStep(upright, &m_wnd, POINT{x, 150}, POINT{x, 160});
    EXPECT_TRUE(upright.IsBigEnough());
    const Figure uprightFigure = Draw(upright);
    ASSERT_EQ(uprightFigure.texts.size(), 1u);
    // The bar number, not a date.
    EXPECT_EQ(uprightFigure.texts[0], "30");
    // The drag covered y 150 to 160 only; y 40 is hit because the line is not limited to it.
    EXPECT_EQ(upright.HitTest(x + 2, 40), 3);
}

TEST_F(LineRatioToolsTest, AGannFanRunsToTheEdgeOnBsSide)
{
    CGanTool fan;
    // B lies left of A, so the rays must end at the left edge, 260 pixels from A. The first passes
    // through B: 130 below A's 100 is 230.
    SetAnchors(fan, m_panel, 300, 100, 200, 150);
    Draw(fan);
    ASSERT_EQ(fan.GetCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fan.GetEnd(i).x, kLeft);
    // f = -(50 * 260 / -100) = 130.
    EXPECT_EQ(fan.GetEnd(0).y, 230);

    // Upright: one ray toward B, hit only there.
    SetAnchors(fan, m_panel, 200, 200, 200, 150);
    const Figure upright = Draw(fan);
    ASSERT_EQ(fan.GetCount(), 1);
    EXPECT_EQ(fan.GetEnd(0).y, kTop);
    EXPECT_EQ(upright.lines.size(), 1u);
    EXPECT_EQ(fan.HitTest(201, 60), 3);
    EXPECT_EQ(fan.HitTest(201, 280), 0);
}

TEST_F(LineRatioToolsTest, FanRaysTruncateTheirFractions)
{
    CGanTool fan;
    // B sits on the right edge, so f is exactly the drag's height, 5. Cutting the fractions turns
    // f/2 = 2.5 into 2, f/4 = 1.25 into 1 and f/8 = 0.625 into 0.
    SetAnchors(fan, m_panel, 100, 100, kRight, 105);
    const Figure figure = Draw(fan);
    std::vector<int> ends;
    for (int i = 0; i < fan.GetCount(); ++i)
        ends.push_back(fan.GetEnd(i).y);
    // The ray through B, then 2f, f/2, 4f, f/4, 8f, f/8.
    EXPECT_EQ(ends, (std::vector<int>{105, 110, 102, 120, 101, 140, 100}));
    EXPECT_EQ(figure.LinesIn(kSolid).size(), 1u);
    EXPECT_EQ(figure.LinesIn(kDotted).size(), 6u);

    // The speed-resistance ratios are single precision: 0.382 of 1000 is 381.
    CSZTool speed;
    // A move of 1000 makes each thousandth one pixel, enough to show the precision: 481 is 100 +
    // 381, where exact arithmetic would give 482.
    SetAnchors(speed, m_panel, 100, 100, kRight, 1100);
    Draw(speed);
    ASSERT_EQ(speed.GetCount(), 6);
    EXPECT_EQ(speed.GetEnd(0).y, 1100);
    EXPECT_EQ(speed.GetEnd(1).y, 433);
    EXPECT_EQ(speed.GetEnd(2).y, 481);
    EXPECT_EQ(speed.GetEnd(3).y, 600);

    CDCJDLineTool angles;
    SetAnchors(angles, m_panel, 200, 200, 260, 150);
    Draw(angles);
    ASSERT_EQ(angles.GetCount(), 3);
    // B's x mirrored about A: 200 - 60. The point tested next is halfway between A and (140, 150),
    // on that mirrored ray.
    EXPECT_EQ(angles.GetEnd(2).x, 140);
    EXPECT_EQ(angles.HitTest(170, 175), 3);
}

// The apex is 45 degrees up and to the left of the right-hand anchor. For (0, 0) and (100, 0) it
// is 136 pixels left of and above B, at (-36, -136). Swapping the anchors must not move it, as the
// third row shows.
TEST_F(LineRatioToolsTest, TheVanishingPointLiesAtTheApexOfItsTriangle)
{
    const struct
    {
        POINT a;
        POINT b;
        POINT apex;
    } cases[] = {
        {{0, 0}, {100, 0}, {-36, -136}},
        {{50, 50}, {150, 50}, {13, -86}},
        // B left of A: the same triangle from its left anchor.
        {{150, 50}, {50, 50}, {13, -86}},
    };
    for (const auto& c : cases)
    {
        POINT apex{};
        ASSERT_TRUE(CJXDTool::Apex(c.a.x, c.a.y, c.b.x, c.b.y, apex));
        EXPECT_EQ(apex.x, c.apex.x);
        EXPECT_EQ(apex.y, c.apex.y);
    }
    CJXDTool tool;
    SetAnchors(tool, m_panel, 200, 200, 300, 200);
    // The base A-B and the two sides up to the apex.
    EXPECT_EQ(Draw(tool).lines.size(), 3u);
    // Coinciding anchors have no angle: A-B alone, no apex from a NaN. Upright ones do.
    SetAnchors(tool, m_panel, 200, 200, 200, 200);
    EXPECT_EQ(Draw(tool).lines.size(), 1u);
    POINT apex{};
    EXPECT_FALSE(CJXDTool::Apex(5, 5, 5, 5, apex));
    EXPECT_TRUE(CJXDTool::Apex(200, 100, 200, 200, apex));
    // Only a bound is checked: it is there to catch the huge value a NaN or infinity can become
    // when cast to int.
    EXPECT_LT(std::abs(apex.x), 1000);
}

TEST_F(LineRatioToolsTest, RayArrowAndSegmentAreHitWhereTheyAreDrawn)
{
    CSHEXIANTool ray;
    SetAnchors(ray, m_panel, 100, 100, 200, 150);
    const Figure rayFigure = Draw(ray);
    ASSERT_EQ(rayFigure.lines.size(), 1u);
    EXPECT_EQ(rayFigure.lines[0].to.x, kRight);
    // On the line at x 400: 100 + 300 / 2 is 250. The point (60, 80) is on the same line but
    // behind A, where the ray does not run.
    EXPECT_EQ(ray.HitTest(400, 250), 3);
    EXPECT_EQ(ray.HitTest(60, 80), 0);

    // The arrow's body is never hit: its handles select it.
    CJianTouTool arrow;
    SetAnchors(arrow, m_panel, 100, 100, 200, 150);
    EXPECT_EQ(Draw(arrow).lines.size(), 3u);
    EXPECT_EQ(arrow.HitTest(150, 125), 0);
    // 2 is the answer for the handle at B.
    EXPECT_EQ(arrow.HitTest(200, 150), 2);

    CLineTool segment;
    // Drawn from right to left on purpose: the segment's left end must be the smaller x, not the
    // first anchor. A point one pixel off the middle hits; one on the line's extension past A does
    // not.
    SetAnchors(segment, m_panel, 200, 150, 100, 100);
    Draw(segment, 0, 1);
    EXPECT_EQ(segment.GetSegment().left, 100);
    EXPECT_EQ(segment.HitTest(150, 126), 3);
    EXPECT_EQ(segment.HitTest(250, 175), 0);
}

// The tools here measure a drag, so the texts are checked along with how many lines are drawn.
TEST_F(LineRatioToolsTest, BoxesAndRulersPrintTheirMove)
{
    CJNXTool gann;
    SetAnchors(gann, m_panel, 100, 100, 200, 200);
    const Figure gannFigure = Draw(gann);
    EXPECT_EQ(gannFigure.texts.size(), 2u);
    EXPECT_GT(gannFigure.lines.size(), 20u);
    // Degenerate boxes still end: no width, no height.
    SetAnchors(gann, m_panel, 100, 100, 100, 100);
    EXPECT_FALSE(Draw(gann).lines.empty());

    CSKJXTool space;
    space.SetManager(&m_panel);
    // Set by bar and price instead of pixels so the printed figures are exact: bars 10 to 16 are
    // 6, 10.0 to 12.5 is 2.50, and 2.50 of 10.0 is 25.00%.
    space.SetData(m_panel.BarTime(10), 10.0, m_panel.BarTime(16), 12.5);
    space.DataToScreen(0);
    const Figure spaceFigure = Draw(space);
    EXPECT_TRUE(HasTextStarting(spaceFigure, "6(T)"));
    EXPECT_TRUE(HasTextStarting(spaceFigure, "2.50"));
    EXPECT_TRUE(HasTextStarting(spaceFigure, "25.00%"));
    // Nothing to divide by prints "--".
    space.SetData(m_panel.BarTime(10), 0.0, m_panel.BarTime(16), 12.5);
    EXPECT_TRUE(HasTextStarting(Draw(space), "--"));

    CFDCTool range;
    SetAnchors(range, m_panel, 100, 100, 200, 200);
    const Figure rangeFigure = Draw(range);
    EXPECT_EQ(rangeFigure.LinesIn(kDotted).size(), 1u);
    EXPECT_EQ(rangeFigure.texts.size(), 2u);

    CZYBLTool ratio;
    SetAnchors(ratio, m_panel, 100, 100, 200, 200);
    const Figure ratioFigure = Draw(ratio);
    // A ratio is printed for itself and again on top of a whole move: 0.382 gives 38.20% and
    // 138.20%, with two decimals where the level tools use one.
    EXPECT_TRUE(HasTextStarting(ratioFigure, "38.20%("));
    EXPECT_TRUE(HasTextStarting(ratioFigure, "138.20%("));
}

} // namespace
