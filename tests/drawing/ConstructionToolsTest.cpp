// The three-anchor line constructions over a test chart, with their items set on the screen:
// the parallel through C of a vertical, a flat and a sloped first line, the fence's spacing,
// the multi-channel's fifths, the pitchfork's tines, and item 0 alone between the two steps.
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/ConstructionTools.h"
#include "drawing/TimeTools.h"
#include "drawing/WaveTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using drawingtest::DrawingTest;
using drawingtest::kPicTool;
using threeanchortest::DragStep;
using threeanchortest::SetItem;

// The plot is (40, 20) to (440, 320).
class ConstructionToolsTest : public DrawingTest
{
protected:
    // Items A-B and (C - (10, 10))-C set on the screen; the figure drawn with labels.
    void Place(CTriangleTool& tool, POINT a, POINT b, POINT c)
    {
        tool.SetManager(&m_panel);
        SetItem(tool, 0, a.x, a.y, b.x, b.y);
        SetItem(tool, 1, c.x - 10, c.y - 10, c.x, c.y);
        CPen pen(PS_SOLID, 1, kPicTool);
        CPen dot(PS_DOT, 1, RGB(0, 255, 0));
        tool.DrawShape(&m_dc, &pen, &dot, 1, 0);
    }
    static std::vector<POINT> Segs(std::initializer_list<POINT> points) { return points; }
    static bool SameSegments(const std::vector<POINT>& a, const std::vector<POINT>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y)
                return false;
        return true;
    }
};

TEST_F(ConstructionToolsTest, TheParallelLineCrossesThePlotWhateverTheFirstLinesSlope)
{
    const struct
    {
        const char* pszName;
        POINT a, b, c;
        std::vector<POINT> segments;
    } cases[] = {
        // A vertical first line shows from the plot's top to its bottom, and so does its
        // parallel through C.
        {"vertical",
         {100, 100},
         {100, 200},
         {250, 180},
         Segs({{100, 20}, {100, 320}, {250, 320}, {250, 20}})},
        {"flat",
         {100, 100},
         {200, 100},
         {250, 180},
         Segs({{40, 100}, {440, 100}, {40, 180}, {440, 180}})},
        // 250 + (40 - 200) * 50 / 100 at the left edge, 250 + 240 * 50 / 100 at the right.
        {"sloped",
         {100, 100},
         {200, 150},
         {200, 250},
         Segs({{40, 70}, {440, 270}, {40, 170}, {440, 370}})},
    };
    for (const auto& c : cases)
    {
        CNewPXXTool tool;
        Place(tool, c.a, c.b, c.c);
        EXPECT_TRUE(SameSegments(tool.GetDrawnSegments(), c.segments)) << c.pszName;
        // Both lines are hit along their length.
        const auto& seg = c.segments;
        EXPECT_EQ(tool.HitTest((seg[0].x + seg[1].x) / 2, (seg[0].y + seg[1].y) / 2), 3)
            << c.pszName;
        EXPECT_EQ(tool.HitTest((seg[2].x + seg[3].x) / 2, (seg[2].y + seg[3].y) / 2), 3)
            << c.pszName;
    }
}

TEST_F(ConstructionToolsTest, TheFenceNeedsASlopeAndSpacesItsLinesAsCLies)
{
    // A vertical A-B: its line and no parallels.
    CZLXTool vertical;
    Place(vertical, POINT{100, 100}, POINT{100, 200}, POINT{250, 180});
    EXPECT_TRUE(SameSegments(vertical.GetDrawnSegments(), Segs({{100, 20}, {100, 320}})));

    // C on A-B: the gap is 0, so the parallels lie 1 px apart, through C's line (y 70 at the
    // left edge) down to the first wholly below the plot and up to the first wholly above.
    CZLXTool onLine;
    Place(onLine, POINT{100, 100}, POINT{200, 150}, POINT{300, 200});
    const auto& seg = onLine.GetDrawnSegments();
    ASSERT_GT(seg.size(), 4u);
    std::vector<int> lefts;
    for (size_t i = 2; i + 1 < seg.size(); i += 2)
    {
        EXPECT_EQ(seg[i + 1].y - seg[i].y, 200);
        lefts.push_back(seg[i].y);
    }
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts.front(), 70 - 251);
    EXPECT_EQ(lefts.back(), 70 + 251);
    for (size_t i = 1; i < lefts.size(); ++i)
        EXPECT_EQ(lefts[i] - lefts[i - 1], 1);

    // C 30 px below a flat A-B: every 30 px from C's line over the plot.
    CZLXTool flat;
    Place(flat, POINT{100, 100}, POINT{200, 100}, POINT{300, 130});
    lefts.clear();
    const auto& flatSeg = flat.GetDrawnSegments();
    for (size_t i = 2; i + 1 < flatSeg.size(); i += 2)
        lefts.push_back(flatSeg[i].y);
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<int>{40, 70, 100, 130, 160, 190, 220, 250, 280, 310, 340}));
}

TEST_F(ConstructionToolsTest, TheMultiChannelDividesTheGapToCInFifths)
{
    const struct
    {
        int yC;
        std::vector<int> ys;
    } cases[] = {
        {150, {150, 140, 130, 120, 110}}, // 50 px below: 10 px apart, the lowest through C
        {104, {104, 104, 104, 104, 104}}, // 4 px: q = 0, five lines on top of each other
        {60, {60, 68, 76, 84, 92}},       // above: the same toward A-B from the other side
    };
    for (const auto& c : cases)
    {
        CDTDXTool tool;
        Place(tool, POINT{100, 100}, POINT{200, 100}, POINT{150, c.yC});
        const auto& seg = tool.GetDrawnSegments();
        ASSERT_EQ(seg.size(), 12u) << c.yC;
        EXPECT_EQ(seg[0].y, 100);
        for (size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ(seg[2 + 2 * k].x, 40);
            EXPECT_EQ(seg[2 + 2 * k].y, c.ys[k]) << c.yC << " line " << k;
            EXPECT_EQ(seg[3 + 2 * k].x, 440);
        }
    }
}

TEST_F(ConstructionToolsTest, ThePitchforksTinesStartAtQuartersOfBToC)
{
    // B-C is 10 px wide: a quarter is 2 px, so the tine meant for C starts 2 px short of it.
    CADLYCXTool tool;
    Place(tool, POINT{100, 150}, POINT{200, 100}, POINT{210, 200});
    const auto& seg = tool.GetDrawnSegments();
    // A-B, the median and eight tines.
    ASSERT_EQ(seg.size(), 20u);
    EXPECT_EQ(seg[0].x, 100);
    EXPECT_EQ(seg[1].x, 200);
    // The median from A through the middle of B-C, (204, 150).
    EXPECT_EQ(seg[2].x, 100);
    EXPECT_EQ(seg[2].y, 150);
    EXPECT_EQ(seg[3].x, 440);
    EXPECT_EQ(seg[3].y, 150);
    std::vector<POINT> starts;
    for (size_t i = 4; i < seg.size(); i += 2)
        starts.push_back(seg[i]);
    EXPECT_TRUE(SameSegments(starts, Segs({{196, 50},
                                           {198, 75},
                                           {200, 100},
                                           {202, 125},
                                           {206, 175},
                                           {208, 200},
                                           {210, 225},
                                           {212, 250}})));
}

TEST_F(ConstructionToolsTest, TheParallelogramClosesAtD)
{
    CPxsbxTool tool;
    Place(tool, POINT{100, 100}, POINT{200, 150}, POINT{260, 250});
    // A-B, B-C, A-D and C-D with D = A + C - B = (160, 200).
    EXPECT_TRUE(SameSegments(tool.GetDrawnSegments(), Segs({{100, 100},
                                                            {200, 150},
                                                            {200, 150},
                                                            {260, 250},
                                                            {100, 100},
                                                            {160, 200},
                                                            {260, 250},
                                                            {160, 200}})));
    // A press on C-D moves item 1, a press on A-B item 0.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    tool.GetAnchorsAt(210, 225, x1, y1, x2, y2);
    EXPECT_EQ(tool.GetSelectedItem(), 1);
    EXPECT_EQ(x2, 260);
    tool.GetAnchorsAt(150, 125, x1, y1, x2, y2);
    EXPECT_EQ(tool.GetSelectedItem(), 0);
    EXPECT_EQ(x2, 200);
}

TEST_F(ConstructionToolsTest, BetweenTheStepsOnlyTheFirstLineShows)
{
    std::vector<std::unique_ptr<CTriangleTool>> tools;
    tools.push_back(std::make_unique<CTriangleTool>());
    tools.push_back(std::make_unique<CNewPXXTool>());
    tools.push_back(std::make_unique<CPxsbxTool>());
    tools.push_back(std::make_unique<CZLXTool>());
    tools.push_back(std::make_unique<CDTDXTool>());
    tools.push_back(std::make_unique<CADLYCXTool>());
    tools.push_back(std::make_unique<CZyfsxTool>());
    tools.push_back(std::make_unique<CZQCTool>());
    tools.push_back(std::make_unique<CBoLangTool>());
    for (auto& pTool : tools)
    {
        SCOPED_TRACE(pTool->ClassName());
        pTool->SetManager(&m_panel);
        DragStep(*pTool, &m_wnd, POINT{85, 100}, POINT{205, 160});
        ASSERT_FALSE(pTool->IsComplete());
        // The mouse wanders before the second press.
        pTool->OnMouseMove(0, 300, 250);
        pTool->OnMouseMove(0, 330, 80);
        CPen pen(PS_SOLID, 1, kPicTool);
        pTool->DrawShape(&m_dc, &pen, &pen, 1, 0);
        const std::vector<POINT> withOne = pTool->GetDrawnSegments();
        // The same object cut to its first item draws the same.
        std::unique_ptr<CBoxTool> pFirst(pTool->Clone());
        auto* pCut = dynamic_cast<CTriangleTool*>(pFirst.get());
        ASSERT_NE(pCut, nullptr);
        pCut->Items().resize(1);
        pCut->DrawShape(&m_dc, &pen, &pen, 1, 0);
        EXPECT_TRUE(SameSegments(withOne, pCut->GetDrawnSegments()));
        // The second press and drag finish it.
        DragStep(*pTool, &m_wnd, POINT{300, 250}, POINT{333, 80});
        EXPECT_TRUE(pTool->IsComplete());
        EXPECT_FALSE(GetDrawToolDC().IsAttached());
    }
}

} // namespace
