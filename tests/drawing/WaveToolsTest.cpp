// The wave and pattern tools over a test chart: the chain BuildWaves appends and its rounding,
// one drag that completes a wave object, the class formulas after a reload with moved points
// kept, a moved point that the next wave is drawn from, the area ratios and the wave ruler.
#include "tests/drawing/ThreeAnchorTestSupport.h"

#include "drawing/DrawToolFactory.h"
#include "drawing/WaveTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using drawingtest::DrawingTest;
using drawingtest::kPicTool;
using threeanchortest::DragStep;
using threeanchortest::LinesOf;
using threeanchortest::ParseMembers;
using threeanchortest::SetItem;
using threeanchortest::TextsOf;

// Fixture for two ways of making a figure: a test either sets item 0 in pixels and calls
// BuildWaves itself, or hands the tool m_panel and drags with the mouse. Pixel y grows downwards,
// so a wave with a negative height rises on screen.
class WaveToolsTest : public DrawingTest
{
protected:
    static POINT Start(const CLineItem& item) { return POINT{item.x1, item.y1}; }
    static POINT End(const CLineItem& item) { return POINT{item.x2, item.y2}; }
};

TEST_F(WaveToolsTest, ThreeWavesGrowFromTheFirst)
{
    C3LANGTool tool;
    // Only item 0 is given. BuildWaves works from these pixels alone, as no manager is set in this
    // test.
    SetItem(tool, 0, 100, 300, 150, 200);
    tool.BuildWaves();
    const auto& items = tool.GetItems();
    ASSERT_EQ(items.size(), 3u);
    // h = -100: q = (int)(50 - 0.5) = 49, then (int)(-100 + 0.5) = -99.
    const int expected[3][4] = {{100, 300, 150, 200}, {150, 200, 200, 249}, {200, 249, 250, 150}};
    // Each wave starts where the one before ends and is as wide as the first, here 50 pixels. Its
    // height comes from the first wave's height, not from its neighbour's: 249 - 99 = 150 for the
    // third.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items[i].x1, expected[i][0]) << i;
        EXPECT_EQ(items[i].y1, expected[i][1]) << i;
        EXPECT_EQ(items[i].x2, expected[i][2]) << i;
        EXPECT_EQ(items[i].y2, expected[i][3]) << i;
    }
    EXPECT_TRUE(items[1].nDone && items[2].nDone);
}

// A negative ratio takes half a pixel off before the cut towards zero, whatever the direction of
// the wave. With -0.5, 101 gives -50.5 - 0.5 = -51, while -101 gives 50.5 - 0.5 = 50, so mirrored
// figures differ by a pixel.
TEST_F(WaveToolsTest, TheHalfPixelFollowsTheRatiosSign)
{
    const struct
    {
        int h;
        int q;
    } cases[] = {{101, -51}, {-101, 50}, {100, -50}, {-100, 49}, {0, 0}};
    for (const auto& c : cases)
    {
        C3LANGTool tool;
        SetItem(tool, 0, 100, 150, 120, 150 + c.h);
        tool.BuildWaves();
        const CLineItem& second = tool.GetItems()[1];
        EXPECT_EQ(second.y2 - second.y1, c.q) << c.h;
    }
}

TEST_F(WaveToolsTest, EveryPatternHasItsChainOfWaves)
{
    const struct
    {
        const char* pszClass;
        const char* pszName;
        // Waves after the drag, the dragged one included; before it the tool holds a single item.
        size_t nItems;
        double dFirstRatio;
        // Kept apart from the ratio, as it does not follow from it: the last row has ratio -1.0
        // with sign 1.
        int nFirstSign;
    } cases[] = {
        {"3LANGTool", "三浪线", 3, -0.5, -1},  {"5LANGTool", "五浪线", 5, -0.33, -1},
        {"8LANGTool", "八浪线", 8, -0.33, -1}, {"MJBLTool", "面积比例", 3, -0.75, -1},
        {"TJXTool", "头肩形", 6, -1.0, -1},    {"WTMDTool", "W头M底", 4, -1.0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszClass);
        std::unique_ptr<CBoxTool> pTool(MakeToolByClassName(c.pszClass));
        // The cast must succeed for each row, since the pattern classes are all reached through
        // C3LANGTool and its formulas.
        auto* pWave = dynamic_cast<C3LANGTool*>(pTool.get());
        ASSERT_NE(pWave, nullptr);
        EXPECT_STREQ(pWave->DisplayName(), c.pszName);
        EXPECT_EQ(pWave->GetItems().size(), 1u);
        EXPECT_DOUBLE_EQ(pWave->GetFormulas().front().dRatio, c.dFirstRatio);
        EXPECT_EQ(pWave->GetFormulas().front().nSign, c.nFirstSign);
        // One drag makes the whole pattern.
        pWave->SetManager(&m_panel);
        // The drag is 40 pixels wide, which the bar check below equates with five bars, so a bar
        // is 8 pixels here.
        DragStep(*pWave, &m_wnd, POINT{85, 200}, POINT{125, 150});
        EXPECT_TRUE(pWave->IsComplete());
        EXPECT_EQ(pWave->GetItems().size(), c.nItems);
        // The shared drawing DC and the panel's dragging state must both be given back once the
        // drag ends, or the next tool would start with them taken.
        EXPECT_FALSE(GetDrawToolDC().IsAttached());
        EXPECT_EQ(m_panel.GetDragging(), 0);
        // Each wave as long in time as the one before: five bars.
        for (const CLineItem& item : pWave->GetItems())
            EXPECT_EQ(m_panel.XToBar(item.x2) - m_panel.XToBar(item.x1), 5);
    }
}

TEST_F(WaveToolsTest, AReloadTakesTheClassFormulasAndKeepsMovedPoints)
{
    C5LANGTool tool;
    tool.SetManager(&m_panel);
    DragStep(tool, &m_wnd, POINT{85, 200}, POINT{125, 150});
    ASSERT_EQ(tool.GetItems().size(), 5u);
    // The third wave's end moved by hand.
    tool.Draw(&m_dc, FALSE);
    CSelectTool select(&m_panel);
    const POINT end2 = End(tool.GetItems()[2]);
    // The index HitTest returns is the item's index, and the same number goes to Select so that
    // the drag moves this wave's end only.
    ASSERT_EQ(tool.HitTest(end2.x, end2.y), 2);
    select.Select(&tool, 2);
    DragStep(select, &m_wnd, end2, POINT{end2.x + 16, end2.y - 40});
    // A copy, so the values to compare with stay as they were right after the move.
    const CLineItem moved = tool.GetItems()[2];
    EXPECT_EQ(moved.x2, end2.x + 16);

    CString strText;
    tool.WriteJson(strText);
    const json::Object object = ParseMembers(strText);
    std::unique_ptr<CBoxTool> pBack(MakeToolByClassName("5LANGTool"));
    ASSERT_EQ(pBack->ReadJson(&object), 1);
    auto* pWave = dynamic_cast<C5LANGTool*>(pBack.get());
    ASSERT_NE(pWave, nullptr);
    ASSERT_EQ(pWave->GetItems().size(), 5u);
    EXPECT_EQ(pWave->GetItems()[2].nTime2, moved.nTime2);
    // Time must return exactly, while the price may be rounded at the third decimal on its way
    // through the text.
    EXPECT_NEAR(pWave->GetItems()[2].dPrice2, moved.dPrice2, 0.0005);
    // One formula for each wave after the first, hence four for five waves.
    ASSERT_EQ(pWave->GetFormulas().size(), 4u);
    EXPECT_DOUBLE_EQ(pWave->GetFormulas()[1].dRatio, 2.0);
    pWave->SetManager(&m_panel);
    // What was read back is times and prices, so the pixels have to be worked out again through
    // the manager. The rounded price can shift y by one pixel, but x has to match.
    pWave->DataToScreen(0);
    EXPECT_EQ(pWave->GetItems()[2].x2, moved.x2);
    EXPECT_NEAR(pWave->GetItems()[2].y2, moved.y2, 1);
}

// Moving an end does not rewrite the next item. The join is made while drawing: the second wave
// starts at the first wave's present end and runs to its own stored end, so stored and drawn
// starts may differ.
TEST_F(WaveToolsTest, TheNextWaveIsDrawnFromAMovedEnd)
{
    C3LANGTool tool;
    tool.SetManager(&m_panel);
    SetItem(tool, 0, 100, 300, 150, 200);
    tool.BuildWaves();
    // The first wave's end moves; the second wave keeps its stored start.
    tool.Items()[0].x2 = 160;
    tool.Items()[0].y2 = 180;
    CPen pen(PS_SOLID, 1, kPicTool);
    tool.DrawShape(&m_dc, &pen, &pen, 1, 0);
    const auto& seg = tool.GetDrawnSegments();
    // The drawn segments are a flat list of points, two for each line: wave i takes entries 2i and
    // 2i + 1.
    ASSERT_EQ(seg.size(), 6u);
    EXPECT_EQ(tool.GetItems()[1].x1, 150);
    EXPECT_EQ(seg[2].x, 160);
    EXPECT_EQ(seg[2].y, 180);
    EXPECT_EQ(seg[3].x, 200);
    EXPECT_EQ(seg[3].y, 249);
    // A press on the second wave picks item 1 for a move.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The point lies on the drawn line from (160, 180) to (200, 249), whose y at x = 180 is 214.5.
    // The stored line from (150, 200) passes about 14 pixels lower, so the pick has to follow what
    // is drawn.
    tool.GetAnchorsAt(180, 215, x1, y1, x2, y2);
    EXPECT_EQ(tool.GetSelectedItem(), 1);
}

TEST_F(WaveToolsTest, TheAreaRatiosCompareEachLegRectangleWithTheFirst)
{
    const struct
    {
        int h;
        const char* pszSecond;
        const char* pszThird;
    } cases[] = {{100, "0.75", "2.00"}, {-100, "0.74", "1.99"}}; // falling, rising on screen
    // All legs are 40 pixels wide, so the area ratio comes down to the heights. Rising, the second
    // leg is (int)(75 - 0.5) = 74 pixels high and gives 0.74; falling, it is 75 and gives 0.75.
    for (const auto& c : cases)
    {
        CMJBLTool tool;
        tool.SetManager(&m_panel);
        SetItem(tool, 0, 100, 200, 140, 200 + c.h);
        tool.BuildWaves();
        CPen pen(PS_SOLID, 1, kPicTool);
        // Empties the recording first, so that the next take holds the calls of this DrawShape
        // alone.
        pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        tool.DrawShape(&m_dc, &pen, &pen, 1, 0);
        const auto texts = TextsOf(pelvar::TakeDrawRecording(m_wnd.m_hWnd));
        ASSERT_EQ(texts.size(), 2u) << c.h;
        EXPECT_EQ(texts[0], c.pszSecond) << c.h;
        EXPECT_EQ(texts[1], c.pszThird) << c.h;
        EXPECT_EQ(tool.GetDrawnSegments().size(), 18u);
    }
    // A first wave without height has no area to compare: no ratio is printed.
    CMJBLTool flat;
    flat.SetManager(&m_panel);
    SetItem(flat, 0, 100, 200, 140, 200);
    // The height of 0 would be the divisor of both ratios, so the texts must be left out rather
    // than computed.
    flat.BuildWaves();
    CPen pen(PS_SOLID, 1, kPicTool);
    pelvar::TakeDrawRecording(m_wnd.m_hWnd);
    flat.DrawShape(&m_dc, &pen, &pen, 1, 0);
    EXPECT_TRUE(TextsOf(pelvar::TakeDrawRecording(m_wnd.m_hWnd)).empty());
}

TEST_F(WaveToolsTest, TheWaveRulerProjectsTheFirstWaveFromC)
{
    const struct
    {
        const char* pszName;
        int yB;
        // The y of the six ticks, measured from C at y = 150. Fractions are cut: 38.2% of -100
        // becomes -38 and gives 112, and 261.8% becomes -261 and gives -111, a level above the top
        // edge that is still kept.
        std::vector<int> ys;
    } cases[] = {
        {"flat", 200, {150, 150, 150, 150, 150, 150}},
        // A rising first wave of 100 px: the levels rise above C.
        {"rising", 100, {150, 112, 89, 50, -11, -111}},
    };
    for (const auto& c : cases)
    {
        CBoLangTool tool;
        tool.SetManager(&m_panel);
        SetItem(tool, 0, 100, 200, 150, c.yB);
        // The end of this second item is C, the point the levels start from.
        SetItem(tool, 1, 180, 150, 250, 150);
        CPen pen(PS_SOLID, 1, kPicTool);
        pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        tool.DrawShape(&m_dc, &pen, &pen, 1, 0);
        const auto calls = pelvar::TakeDrawRecording(m_wnd.m_hWnd);
        const auto& seg = tool.GetDrawnSegments();
        // A-B, B-C, six ticks and the spine.
        ASSERT_EQ(seg.size(), 18u) << c.pszName;
        // Points 0 to 3 belong to A-B and B-C, so tick k has entries 4 + 2k and 5 + 2k, and the
        // spine follows at 16 and 17. It stands at x = 265, halfway along the ticks from 250 to
        // 280.
        for (size_t k = 0; k < 6; ++k)
        {
            EXPECT_EQ(seg[4 + 2 * k].x, 250);
            EXPECT_EQ(seg[5 + 2 * k].x, 280);
            EXPECT_EQ(seg[4 + 2 * k].y, c.ys[k]) << c.pszName << " level " << k;
        }
        EXPECT_EQ(seg[16].x, 265);
        EXPECT_EQ(seg[17].y, c.ys.back());
        const auto texts = TextsOf(calls);
        ASSERT_EQ(texts.size(), 6u);
        // Searching from position 0 for a match at 0 tests the beginning only; what follows the
        // bracket is left open.
        EXPECT_EQ(texts[0].rfind("0.0%(", 0), 0u) << texts[0];
        EXPECT_EQ(texts[1].rfind("38.2%(", 0), 0u) << texts[1];
        EXPECT_EQ(texts[5].rfind("261.8%(", 0), 0u) << texts[5];
    }
}

} // namespace
