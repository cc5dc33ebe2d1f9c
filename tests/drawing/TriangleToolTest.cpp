// The three-anchor base over a test chart: a triangle made in two mouse steps, its saved form
// (and counts of items that do not match the members present), the 7 x 7 anchor squares, and
// moves of the body and of one corner through the select tool.
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/DrawToolFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using drawingtest::DrawingTest;
using threeanchortest::DragStep;
using threeanchortest::DrawThreeAnchors;
using threeanchortest::LinesOf;
using threeanchortest::ParseMembers;

// Bars of the test chart lie 8 px apart from x = 45 (bar 0).
int TriangleBarX(int nBar)
{
    return 45 + 8 * nBar;
}

// The corners lie exactly on bars, so a point turned into a bar time and back lands on the same
// pixel. That lets the tests compare coordinates for equality.
class TriangleToolTest : public DrawingTest
{
protected:
    // A triangle with A at bar 5, B at bar 20 and C at bar 35.
    std::unique_ptr<CTriangleTool> MakeTriangle()
    {
        auto pTool = std::make_unique<CTriangleTool>();
        pTool->SetManager(&m_panel);
        // The object comes from mouse events, so its items hold bar times and prices as well as
        // pixels.
        DrawThreeAnchors(*pTool, &m_wnd, m_a, m_b, m_c);
        return pTool;
    }
    // The second point is B for item 0 and C for item 1.
    static POINT Point2(const CLineItem& item) { return POINT{item.x2, item.y2}; }

    const POINT m_a{TriangleBarX(5), 100};
    const POINT m_b{TriangleBarX(20), 200};
    const POINT m_c{TriangleBarX(35), 60};
};

TEST_F(TriangleToolTest, TwoMouseStepsMakeATriangleThatIsSavedItemByItem)
{
    CTriangleTool tool;
    tool.SetManager(&m_panel);
    EXPECT_TRUE(tool.IsMultiStep());
    DragStep(tool, &m_wnd, m_a, m_b);
    // After the base line the object waits for its third corner, holding the preview context.
    EXPECT_FALSE(tool.IsComplete());
    // The preview context is shared through GetDrawToolDC, so the second drag has to give it back,
    // which the checks after it confirm.
    EXPECT_TRUE(GetDrawToolDC().IsAttached());
    EXPECT_EQ(m_panel.GetDragging(), 1);
    // The press is far from C at (325, 60), so the checks on item 1 pass only if the end of the
    // drag sets the corner.
    DragStep(tool, &m_wnd, POINT{300, 250}, m_c);
    EXPECT_TRUE(tool.IsComplete());
    EXPECT_FALSE(GetDrawToolDC().IsAttached());
    EXPECT_EQ(m_panel.GetDragging(), 0);

    const auto& items = tool.GetItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].nTime1, m_panel.BarTime(5));
    EXPECT_EQ(items[0].nTime2, m_panel.BarTime(20));
    EXPECT_EQ(items[1].nTime2, m_panel.BarTime(35));
    EXPECT_DOUBLE_EQ(items[1].dPrice2, m_panel.YToPrice(m_c.y));

    CString strText;
    tool.WriteJson(strText);
    // One search string fixes the order of these members too: the item count stands directly
    // before the first item's keys.
    EXPECT_NE(strText.Find(",\"lt2\":1,\"lc\":2,\"l0\":"), -1) << strText.GetString();
    const json::Object object = ParseMembers(strText);
    for (const char* pszKey : {"l0", "r0", "t0", "b0", "l1", "r1", "t1", "b1"})
        EXPECT_NE(object.Find(pszKey), object.End()) << pszKey;

    // Sides A-B, A-C and B-C, drawn where the bars are.
    pelvar::TakeDrawRecording(m_wnd.m_hWnd);
    tool.Draw(&m_dc, FALSE);
    const auto lines = LinesOf(pelvar::TakeDrawRecording(m_wnd.m_hWnd));
    ASSERT_EQ(lines.size(), 3u);
    // The lines are compared by index, from end to end, so the order of the sides and the
    // direction of each one count.
    const POINT expected[3][2] = {{m_a, m_b}, {m_a, m_c}, {m_b, m_c}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(lines[i].from.x, expected[i][0].x) << i;
        EXPECT_EQ(lines[i].from.y, expected[i][0].y) << i;
        EXPECT_EQ(lines[i].to.x, expected[i][1].x) << i;
        EXPECT_EQ(lines[i].to.y, expected[i][1].y) << i;
    }
}

TEST_F(TriangleToolTest, TheSavedItemCountDecidesWhatLoads)
{
    // The count is only an upper limit: reading ends at the first item whose members are absent.
    // With a count of 7 and only l0 to b0 present, one item loads.
    const struct
    {
        const char* pszName;
        const char* pszItems;
        size_t nItems;
    } cases[] = {
        {"no items", "\"lt2\":1,\"lc\":0", 0},
        {"negative count", "\"lt2\":1,\"lc\":-3", 0},
        {"two items",
         "\"lt2\":1,\"lc\":2,\"l0\":1,\"r0\":2,\"t0\":1.5,\"b0\":2.5,\"l1\":3,\"r1\":4,"
         "\"t1\":3.5,\"b1\":4.5",
         2},
        // A count beyond the items written loads those written.
        {"count past the items", "\"lt2\":1,\"lc\":7,\"l0\":1,\"r0\":2,\"t0\":1.5,\"b0\":2.5", 1},
        {"huge count", "\"lt2\":1,\"lc\":2147483647,\"l0\":1,\"r0\":2,\"t0\":1.5,\"b0\":2.5", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const json::Object object = ParseMembers(
            CString("\"dt\":\"TriangleTool\",\"ver\":4,\"l\":0,\"r\":0,\"t\":0.000,\"b\":0.000,") +
            c.pszItems);
        std::unique_ptr<CBoxTool> pTool(MakeToolByClassName("TriangleTool"));
        ASSERT_NE(pTool, nullptr);
        // A count of zero or below is still a successful read; it yields an object without items.
        ASSERT_EQ(pTool->ReadJson(&object), 1);
        auto* pTriangle = dynamic_cast<CTriangleTool*>(pTool.get());
        ASSERT_NE(pTriangle, nullptr);
        EXPECT_EQ(pTriangle->GetItems().size(), c.nItems);
        pTool->SetManager(&m_panel);
        // Taking the recording empties it, so the next take holds this object's lines and none
        // from an earlier case.
        pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        pTool->Draw(&m_dc, FALSE);
        const auto lines = LinesOf(pelvar::TakeDrawRecording(m_wnd.m_hWnd));
        if (c.nItems == 0)
        {
            // Nothing to see, nothing to hit.
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(pTool->HitTest(100, 100), 0);
            // The saved base anchors are all zero, so the origin is where an object without items
            // could be hit by mistake.
            EXPECT_EQ(pTool->HitTest(0, 0), 0);
        }
        else
        {
            EXPECT_EQ(pTriangle->GetItems()[0].nTime1, 1);
            EXPECT_DOUBLE_EQ(pTriangle->GetItems()[0].dPrice2, 2.5);
        }
    }
}

TEST_F(TriangleToolTest, AnchorsAreHitInSevenPixelSquares)
{
    auto pTool = MakeTriangle();
    pTool->Draw(&m_dc, FALSE);
    // Around A at (85, 100) the square covers x 82 to 88 and y 97 to 103, so x 81 and y 96 miss.
    // On B-C, which climbs 140 px over 120, a point 2 px below the middle is about 1.3 px from the
    // line and hits; 6 px below is about 3.9 px away and misses.
    const struct
    {
        int x, y;
        int nPart;
    } cases[] = {
        {m_a.x, m_a.y, 1},
        {m_a.x + 3, m_a.y + 3, 1}, // a two-anchor object's square ends at +2
        {m_a.x - 3, m_a.y - 3, 1},
        {m_a.x - 4, m_a.y, 0},
        {m_a.x - 3, m_a.y - 4, 0},
        {m_b.x, m_b.y, 2},
        {m_b.x + 3, m_b.y - 3, 2},
        {m_c.x, m_c.y, 2},
        {m_c.x + 3, m_c.y + 3, 2},
        {(m_a.x + m_c.x) / 2, (m_a.y + m_c.y) / 2, 3},
        {(m_b.x + m_c.x) / 2, (m_b.y + m_c.y) / 2 + 2, 3},
        {(m_b.x + m_c.x) / 2, (m_b.y + m_c.y) / 2 + 6, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pTool->HitTest(c.x, c.y), c.nPart) << c.x << "," << c.y;
}

TEST_F(TriangleToolTest, ABodyDragMovesEveryCornerAndACornerDragOnlyItself)
{
    auto pTool = MakeTriangle();
    pTool->Draw(&m_dc, FALSE);
    CSelectTool select(&m_panel);

    // The body, pressed on B-C: all three corners two bars right and 10 px down.
    const POINT ptBody{(m_b.x + m_c.x) / 2, (m_b.y + m_c.y) / 2};
    ASSERT_EQ(pTool->HitTest(ptBody.x, ptBody.y), 3);
    select.Select(pTool.get(), 3);
    // The drag goes to the select tool, which moves the object it was given. 16 px is two bars, so
    // A goes from bar 5 to 7 and C from 35 to 37.
    DragStep(select, &m_wnd, ptBody, POINT{ptBody.x + 16, ptBody.y + 10});
    EXPECT_EQ(pTool->GetSelectedItem(), 1);
    // This is a reference, so the checks after each later drag read the current points.
    const auto& items = pTool->GetItems();
    EXPECT_EQ(items[0].x1, m_a.x + 16);
    EXPECT_EQ(items[0].y1, m_a.y + 10);
    EXPECT_EQ(items[0].x2, m_b.x + 16);
    EXPECT_EQ(items[0].y2, m_b.y + 10);
    EXPECT_EQ(items[1].x2, m_c.x + 16);
    EXPECT_EQ(items[1].y2, m_c.y + 10);
    EXPECT_EQ(items[0].nTime1, m_panel.BarTime(7));
    EXPECT_EQ(items[1].nTime2, m_panel.BarTime(37));

    // The handle at the third corner: only that corner follows.
    pTool->Draw(&m_dc, FALSE);
    const POINT ptC = Point2(items[1]);
    // A copy, unlike items, keeps the positions from before the corner drags.
    const CLineItem base = items[0];
    // Part 2 stands for B as well as C, so the number alone does not say which corner moves. The
    // unchanged x2 and y2 of item 0 show that B stayed.
    ASSERT_EQ(pTool->HitTest(ptC.x, ptC.y), 2);
    select.Select(pTool.get(), 2);
    DragStep(select, &m_wnd, ptC, POINT{ptC.x + 24, ptC.y + 30});
    EXPECT_EQ(items[1].x2, ptC.x + 24);
    EXPECT_EQ(items[1].y2, ptC.y + 30);
    EXPECT_EQ(items[0].x1, base.x1);
    EXPECT_EQ(items[0].y1, base.y1);
    EXPECT_EQ(items[0].x2, base.x2);
    EXPECT_EQ(items[0].y2, base.y2);

    // The first corner's handle moves A alone.
    pTool->Draw(&m_dc, FALSE);
    ASSERT_EQ(pTool->HitTest(base.x1, base.y1), 1);
    select.Select(pTool.get(), 1);
    // The drag of C left item 0 alone, so base still gives A's place, (101, 110).
    DragStep(select, &m_wnd, POINT{base.x1, base.y1}, POINT{base.x1 - 8, base.y1 + 40});
    EXPECT_EQ(items[0].x1, base.x1 - 8);
    EXPECT_EQ(items[0].y1, base.y1 + 40);
    EXPECT_EQ(items[0].x2, base.x2);
    EXPECT_EQ(items[1].x2, ptC.x + 24);
}

TEST_F(TriangleToolTest, FiveByFiveHandlesSitOnTheCorners)
{
    auto pTool = MakeTriangle();
    const COLORREF clrBack = RGB(10, 20, 30);
    // Each channel is 255 minus the background's: 10 becomes 245, 20 becomes 235, 30 becomes 225.
    // A corner inverted twice would show the background again and fail.
    const COLORREF clrInverted = RGB(245, 235, 225);
    m_dc.FillSolidRect(0, 0, 480, 340, clrBack);
    // Only the handles are drawn, without the sides, so pixels just outside a handle keep the
    // background colour.
    pTool->DrawHandles(&m_dc);
    // Pending events are handled first so that the drawing has reached the window when its pixels
    // are read.
    pelvar::ProcessPendingEvents();
    for (const POINT& corner : {m_a, m_b, m_c})
    {
        EXPECT_EQ(pelvar::GetWindowPixel(m_wnd.m_hWnd, corner.x, corner.y), clrInverted);
        // A handle reaches 2 px from its corner and the pixel at 3 is already background, so it is
        // one pixel smaller on each side than the square that takes the hit.
        EXPECT_EQ(pelvar::GetWindowPixel(m_wnd.m_hWnd, corner.x - 2, corner.y + 2), clrInverted);
        EXPECT_EQ(pelvar::GetWindowPixel(m_wnd.m_hWnd, corner.x + 3, corner.y), clrBack);
        EXPECT_EQ(pelvar::GetWindowPixel(m_wnd.m_hWnd, corner.x, corner.y - 3), clrBack);
    }
}

} // namespace
