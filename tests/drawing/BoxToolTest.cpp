// The drawn object base over a test chart: anchors snap to bars and prices while a rectangle is
// drawn, the select colours, rays and full lines reach the plot's edges, hit tests, slope
// labels and the saved form.
#include "tests/drawing/DrawTestPanel.h"

#include "drawing/BoxTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using drawingtest::DrawingTest;
using drawingtest::kPicTool;

// The text must be a whole object with its braces. WriteJson writes only the members, so a caller
// reading its output back adds them.
json::Object ParseBoxItem(const char* pszText)
{
    json::Object object;
    json::Reader::Read(object, pszText);
    return object;
}

// Recorded segments are a flat list in which points 0 and 1 make the first segment, 2 and 3 the
// second, and so on.
std::vector<POINT> Points(std::initializer_list<POINT> points)
{
    return std::vector<POINT>(points);
}

// The order counts too: the same segments drawn in another sequence, or from the other end, do not
// match. The size check comes first because the loop indexes b by a's length.
bool SamePoints(const std::vector<POINT>& a, const std::vector<POINT>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

class BoxToolTest : public DrawingTest
{
protected:
    // A rectangle with its anchors at the given screen points, drawn once so its segments are
    // recorded.
    std::unique_ptr<CBoxTool> MakeBox(int x1, int y1, int x2, int y2)
    {
        auto pBox = std::make_unique<CBoxTool>();
        pBox->SetManager(&m_panel);
        pBox->Move(x1, y1, 1, 0, 0, 0, 0, 0, 0);
        pBox->Move(x2, y2, 2, 0, 0, 0, 0, 0, 0);
        CPen pen(PS_SOLID, 1, kPicTool);
        // DrawShape works from the screen anchors as Move left them, so the hit tests can count on
        // exact pixels such as (100, 100) without snapping to a bar.
        pBox->DrawShape(&m_dc, &pen, &pen, 1, 0);
        return pBox;
    }
};

TEST_F(BoxToolTest, ARectangleDrawnWithTheMouseSnapsToBarsAndPrices)
{
    ASSERT_GT(m_panel.GetBarCount(), 60);
    CBoxTool box;
    box.SetManager(&m_panel);
    box.OnLButtonDown(&m_wnd, 103, 117);
    EXPECT_EQ(m_panel.GetDragging(), 1);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    box.GetAnchors(x1, y1, x2, y2);
    const int nBar1 = m_panel.XToBar(103);
    EXPECT_EQ(x1, m_panel.BarToX(nBar1));
    // Shows that 103 is not already a bar's centre; otherwise the check above would pass without
    // any snapping.
    EXPECT_NE(x1, 103);
    // The expected y makes the same trip through the price and back, so any rounding on the way is
    // the same on both sides.
    EXPECT_EQ(y1, m_panel.PriceToY(m_panel.YToPrice(117)));
    EXPECT_EQ(box.GetTime1(), m_panel.BarTime(nBar1));
    EXPECT_DOUBLE_EQ(box.GetPrice1(), m_panel.YToPrice(117));

    box.OnMouseMove(0, 251, 262);
    // A move outside the plot is no drag.
    box.OnMouseMove(0, 470, 330);
    box.OnLButtonUp(&m_wnd);
    EXPECT_EQ(m_panel.GetDragging(), 0);
    box.GetAnchors(x1, y1, x2, y2);
    // The second anchor is expected from the move to (251, 262). The later one to (470, 330) lies
    // beyond the plot's right and bottom edges, 440 and 320, and must leave it alone.
    const int nBar2 = m_panel.XToBar(251);
    EXPECT_EQ(x2, m_panel.BarToX(nBar2));
    EXPECT_EQ(y2, m_panel.PriceToY(m_panel.YToPrice(262)));
    EXPECT_EQ(box.GetTime2(), m_panel.BarTime(nBar2));
    EXPECT_TRUE(box.IsBigEnough());
    // The preview drew the four sides in the tools' colour.
    const auto lines = Take("Line");
    // At least four, not exactly four, since the preview may be painted more than once during the
    // drag.
    ASSERT_GE(lines.size(), 4u);
    for (const auto& line : lines)
        EXPECT_EQ(line.color, kPicTool);
    // Only the last painting is kept here: top, left, bottom and right side, two points each.
    EXPECT_TRUE(SamePoints(
        box.GetDrawnSegments(),
        Points({{x1, y1}, {x2, y1}, {x1, y1}, {x1, y2}, {x1, y2}, {x2, y2}, {x2, y2}, {x2, y1}})));
}

TEST_F(BoxToolTest, AClickWithoutDraggingMakesNoRectangle)
{
    struct Case
    {
        int dx, dy;
        bool bBig;
    };
    // One direction is enough: 16 pixels across with no height counts, and so do 6 up or down with
    // no width, while 5 in both directions does not.
    const Case cases[] = {{0, 0, false}, {5, 5, false}, {-5, 5, false},
                          {16, 0, true}, {0, 6, true},  {0, -6, true}};
    for (const Case& c : cases)
    {
        CBoxTool box;
        box.SetManager(&m_panel);
        box.Move(120, 150, 1, 0, 0, 0, 0, 0, 0);
        box.Move(120 + c.dx, 150 + c.dy, 2, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(box.IsBigEnough() != FALSE, c.bBig) << c.dx << "," << c.dy;
    }
}

TEST_F(BoxToolTest, ASelectedObjectIsDrawnInTheInverseColour)
{
    struct Case
    {
        COLORREF clr;
        COLORREF clrSelected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000}, {0x000000, 0xFFFFFF}, {kPicTool, 0xFFFFFF - kPicTool}};
    // The selected colour is 0xFFFFFF minus the object's own, so white turns black. Drawing
    // unselected afterwards shows that selection leaves the stored colour unchanged.
    for (const Case& c : cases)
    {
        CBoxTool box;
        box.SetManager(&m_panel);
        box.SetData(m_panel.BarTime(5), m_panel.YToPrice(80), m_panel.BarTime(20),
                    m_panel.YToPrice(200));
        box.SetColor(c.clr);
        // Take hands over the recorded calls and empties the record, so the count of four below
        // covers this drawing alone.
        Take("Line");
        box.Draw(&m_dc, TRUE);
        auto lines = Take("Line");
        ASSERT_EQ(lines.size(), 4u);
        for (const auto& line : lines)
            EXPECT_EQ(line.color, c.clrSelected);
        box.Draw(&m_dc, FALSE);
        lines = Take("Line");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].color, c.clr);
        // The drawing follows the data: the anchors are the bars' centres.
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        box.GetAnchors(x1, y1, x2, y2);
        EXPECT_EQ(x1, m_panel.BarToX(5));
        EXPECT_EQ(x2, m_panel.BarToX(20));
    }
}

TEST_F(BoxToolTest, RaysRunToThePlotsEdge)
{
    struct Case
    {
        int x1, y1, x2, y2;
        // The ray starts at the first anchor itself, so only its far end is listed. The second
        // anchor gives the slope and the side and is not recorded as a point.
        POINT end;
    };
    // The plot is (40, 20) to (440, 320).
    const Case cases[] = {
        {100, 200, 100, 50, {100, 320}},  // vertical, second anchor above: still down
        {100, 200, 100, 260, {100, 320}}, // vertical, second below
        {200, 100, 100, 150, {40, 180}},  // to the left: 100 + (40 - 200) * 50 / -100
        {100, 100, 200, 130, {440, 202}}, // to the right: 100 + 340 * 30 / 100
    };
    for (const Case& c : cases)
    {
        CBoxTool box;
        box.SetManager(&m_panel);
        CPen pen(PS_SOLID, 1, kPicTool);
        box.RayToEdge(c.x1, c.y1, c.x2, c.y2, &m_dc, &pen, 1, 0);
        EXPECT_TRUE(SamePoints(box.GetDrawnSegments(), Points({{c.x1, c.y1}, c.end})))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " ends at "
            << box.GetDrawnSegments().back().x << "," << box.GetDrawnSegments().back().y;
    }
}

TEST_F(BoxToolTest, FullLinesCrossThePlotAndAreHitAlongTheirLength)
{
    struct Case
    {
        int x1, y1, x2, y2;
        POINT in, out;
    };
    // The line is extended both ways and cut where it first leaves the plot. The gentle fall drops
    // 1 in 2, giving 100 - 30 = 70 at x 40 and 100 + 170 = 270 at x 440, both inside. The steep
    // one drops 10 per pixel, so it meets y 20 at x 100 - 8 = 92 and y 320 at x 122. The rise
    // would be at y -140 by the right edge, so it ends at the top, where x is 280.
    const Case cases[] = {
        {150, 100, 150, 180, {150, 20}, {150, 320}}, // equal x: top to bottom
        {150, 180, 150, 100, {150, 20}, {150, 320}},
        {100, 90, 300, 90, {40, 90}, {440, 90}},    // equal y: left to right
        {100, 100, 200, 150, {40, 70}, {440, 270}}, // gentle fall: left and right edges
        {100, 100, 110, 200, {92, 20}, {122, 320}}, // steep fall: top and bottom edges
        {100, 200, 200, 100, {40, 260}, {280, 20}}, // rise: left edge, then the top
    };
    for (const Case& c : cases)
    {
        CBoxTool line;
        line.SetManager(&m_panel);
        CPen pen(PS_SOLID, 1, kPicTool);
        Take("Line");
        line.FullLine(c.x1, c.y1, c.x2, c.y2, &m_dc, &pen, 1, 0);
        EXPECT_TRUE(SamePoints(line.GetDrawnSegments(), Points({c.in, c.out})))
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(Take("Line").size(), 1u);
    }
    CBoxTool vertical;
    vertical.SetManager(&m_panel);
    vertical.FullLine(150, 100, 150, 180, &m_dc, nullptr, 1, 0);
    // Heights 300 and 30 lie beyond the anchors at 100 and 180, so the hit follows the drawn line
    // and not just the stretch between them. Two pixels to the side still hit, four do not.
    EXPECT_TRUE(vertical.HitBody(152, 300));
    EXPECT_TRUE(vertical.HitBody(148, 30));
    EXPECT_FALSE(vertical.HitBody(154, 200));
    CBoxTool horizontal;
    horizontal.SetManager(&m_panel);
    horizontal.FullLine(100, 90, 300, 90, &m_dc, nullptr, 1, 0);
    EXPECT_TRUE(horizontal.HitBody(420, 92));
    EXPECT_TRUE(horizontal.HitBody(50, 88));
    EXPECT_FALSE(horizontal.HitBody(50, 94));
}

TEST_F(BoxToolTest, HitTestsFindAnchorsBeforeTheBody)
{
    const auto pBox = MakeBox(100, 100, 200, 200);
    struct Case
    {
        // The part hit: 1 for the first anchor, 2 for the second, 3 for the body, 0 for nothing.
        int x, y, nPart;
    };
    // The square about (100, 100) covers 97 to 102 both ways. (102, 97) is also within 3 pixels of
    // the top side, yet gives 1 because anchors win. (203, 203) misses the second square and is
    // about 4.2 pixels from the corner, so it hits nothing.
    const Case cases[] = {
        {97, 97, 1},   {102, 102, 1}, {102, 97, 1}, // the 6 x 6 square of the first anchor
        {103, 96, 0},  {102, 96, 0},  {96, 97, 0},  // its right and bottom edges excluded
        {197, 197, 2}, {202, 202, 2}, {203, 203, 0},
        {150, 102, 3}, {150, 97, 3},  {198, 150, 3}, // within 3 pixels of a side
        {150, 104, 0}, {150, 150, 0}, {204, 150, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pBox->HitTest(c.x, c.y), c.nPart) << c.x << "," << c.y;

    // An anchor whose square lies outside the plot is only hit through the sides.
    const auto pOutside = MakeBox(30, 100, 200, 200);
    // The top side is recorded from x 30 although the plot begins at 40, so the point lies on the
    // body.
    EXPECT_EQ(pOutside->HitTest(30, 100), 3);
    EXPECT_EQ(pOutside->HitTest(200, 200), 2);
}

// The arguments are the point, then the segment's two ends. For (13, 4) the foot would fall at x
// 13, past the end at 10, so the distance is to (10, 0): 3 across and 4 up make 5. A segment of
// zero length counts as a point.
TEST(PointToSegmentDistanceTest, FootOnTheSegmentOrTheNearerEnd)
{
    EXPECT_DOUBLE_EQ(PointToSegmentDistance(5, 3, 0, 0, 10, 0), 3.0);
    EXPECT_DOUBLE_EQ(PointToSegmentDistance(13, 4, 0, 0, 10, 0), 5.0);
    EXPECT_DOUBLE_EQ(PointToSegmentDistance(-3, -4, 0, 0, 10, 0), 5.0);
    EXPECT_DOUBLE_EQ(PointToSegmentDistance(3, 4, 0, 0, 0, 0), 5.0);
    EXPECT_NEAR(PointToSegmentDistance(0, 10, 0, 0, 10, 10), std::sqrt(50.0), 1e-9);
}

TEST_F(BoxToolTest, SlopeLabelsTellTheRiseAPerBarAndTheAngle)
{
    CBoxTool box;
    box.SetManager(&m_panel);
    box.SetData(m_panel.BarTime(10), 10.0, m_panel.BarTime(20), 12.5);
    // The angle is measured in pixels and so depends on the axis, which must be set before
    // DataToScreen places the anchors. The first figure does not: 2.5 in price over 10 bars is
    // 0.250.
    m_panel.SetAxis(8.0, 14.0);
    box.DataToScreen(0);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    box.GetAnchors(x1, y1, x2, y2);
    // Screen y grows downward, so y1 - y2 is positive for a rise. The cast drops the fraction
    // instead of rounding.
    const int nAngle =
        static_cast<int>(std::atan(static_cast<double>(y1 - y2) / (x2 - x1)) * 180 / 3.1415926);
    ASSERT_GT(nAngle, 0);
    CString strExpected;
    strExpected.Format("0.250/D,%d'", nAngle);
    EXPECT_EQ(box.SlopeText(), strExpected);

    // Drawn above and left of the first anchor, in the object's colour.
    Take("DrawText");
    box.SlopeLabel(&m_dc);
    const auto texts = Take("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, std::string(strExpected));
    EXPECT_EQ(texts[0].color, kPicTool);
    EXPECT_EQ(box.GetLabelRect().right, x1 - 2);
    EXPECT_EQ(box.GetLabelRect().bottom, y1 - 2);
    EXPECT_FALSE(::IsRectEmpty(&box.GetLabelRect()));

    // One bar: straight up or down.
    box.SetData(m_panel.BarTime(10), 10.0, m_panel.BarTime(10), 12.5);
    box.DataToScreen(0);
    EXPECT_EQ(box.SlopeText(), CString("90'"));
    box.SetData(m_panel.BarTime(10), 12.5, m_panel.BarTime(10), 10.0);
    box.DataToScreen(0);
    EXPECT_EQ(box.SlopeText(), CString("270'"));
}

TEST_F(BoxToolTest, TheSavedFormIsWrittenExactlyAndReadBack)
{
    CBoxTool box;
    box.SetData(20261001, 10.5, 20261105, 12.0);
    box.SetColor(0x00FF8040);
    box.SetLine(PS_DOT, 2);
    CString strText;
    box.WriteJson(strText);
    // The text is compared whole, so member order and the three decimals of prices are part of the
    // format. The colour is written in decimal: 255 * 65536 + 128 * 256 + 64 = 16744512.
    EXPECT_EQ(strText, CString("\"dt\":\"BoxTool\",\"ver\":4,\"cht\":\"\",\"l\":20261001,"
                               "\"r\":20261105,\"t\":10.500,\"b\":12.000,\"cl\":16744512,"
                               "\"lt\":2,\"lw\":2"));

    CBoxTool back;
    const json::Object object = ParseBoxItem(("{" + std::string(strText) + "}").c_str());
    EXPECT_EQ(back.ReadJson(&object), 1);
    EXPECT_EQ(back.GetVersion(), 4);
    EXPECT_EQ(back.GetTime1(), 20261001);
    EXPECT_EQ(back.GetTime2(), 20261105);
    EXPECT_DOUBLE_EQ(back.GetPrice1(), 10.5);
    EXPECT_DOUBLE_EQ(back.GetPrice2(), 12.0);
    EXPECT_EQ(back.GetColor(), 0x00FF8040u);
    EXPECT_EQ(back.GetLineStyle(), PS_DOT);
    EXPECT_EQ(back.GetLineWidth(), 2);
    CString strAgain;
    back.WriteJson(strAgain);
    EXPECT_EQ(strAgain, strText);

    // A null object is refused with 0, and the values read before stay in place.
    EXPECT_EQ(back.ReadJson(nullptr), 0);
    EXPECT_EQ(back.GetTime1(), 20261001);
}

TEST_F(BoxToolTest, NumbersReadByTheirForm)
{
    struct Case
    {
        const char* pszItem;
        double dPrice;
        int nTime;
        COLORREF clr;
    };
    // The form decides, not the look: 20261001.0 is accepted as a whole number, but 20261001.5
    // gives time 0. Quoted numbers, null and true are not converted. A colour that is missing,
    // quoted or negative becomes the tools' colour.
    const Case cases[] = {
        {R"({"t":12.000,"l":20261001,"cl":255})", 12.0, 20261001, 255},
        {R"({"t":12,"l":20261001.0,"cl":0})", 12.0, 20261001, 0},
        {R"({"t":"12","l":"20261001"})", 0.0, 0, kPicTool},
        {R"({"t":1.2e1,"l":20261001.5,"cl":-1})", 12.0, 0, kPicTool},
        {R"({"t":null,"l":true,"cl":"255"})", 0.0, 0, kPicTool},
        {R"({})", 0.0, 0, kPicTool},
    };
    for (const Case& c : cases)
    {
        CBoxTool box;
        // A colour found in none of the cases, so that kPicTool afterwards proves ReadJson set it
        // and did not just leave the old one.
        box.SetColor(0x123456);
        const json::Object object = ParseBoxItem(c.pszItem);
        // Unusable or missing members do not fail the read: even the empty object returns 1.
        EXPECT_EQ(box.ReadJson(&object), 1);
        EXPECT_DOUBLE_EQ(box.GetPrice1(), c.dPrice) << c.pszItem;
        EXPECT_EQ(box.GetTime1(), c.nTime) << c.pszItem;
        EXPECT_EQ(box.GetColor(), c.clr) << c.pszItem;
    }
}

} // namespace
