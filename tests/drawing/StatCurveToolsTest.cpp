// The bar statistics and curve tools over the test chart: regression lines fitted to the bars
// between the anchors, the statistics box and its figures (with "--" where a divisor is 0),
// the curves' hit tests, and walks and curves that stay bounded and draw nothing where the
// anchors define no curve.
#include "tests/drawing/TwoAnchorTestSupport.h"

#include "core/goods/Fields.h"
#include "core/goods/GoodsTable.h"
#include "drawing/CurveTools.h"
#include "drawing/StatTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using drawingtest::DrawingTest;
using threeanchortest::CNarrowPanel;
using twoanchortest::DrawTwoAnchor;
using twoanchortest::Figure;
using twoanchortest::HasTextStarting;
using twoanchortest::kDotted;
using twoanchortest::kSolid;
using twoanchortest::SetAnchors;

// The test chart with a goods id of choice and bars whose open, low or volume can be zeroed.
class CStatPanel : public CNarrowPanel
{
public:
    int GetGoodsId() override { return m_nGoods; }
    // The switches replace one bar field by 0 and leave the rest to the base panel, so a test can
    // bring a single divisor to zero without inventing bars.
    double GetOpen(int nBar) override { return m_bZeroOpen ? 0.0 : CNarrowPanel::GetOpen(nBar); }
    double GetLow(int nBar) override { return m_bZeroLow ? 0.0 : CNarrowPanel::GetLow(nBar); }
    double GetVolume(int nBar) override
    {
        return m_bZeroVolume ? 0.0 : CNarrowPanel::GetVolume(nBar);
    }

    // The goods id decides how many float shares the turnover is divided by.
    int m_nGoods = 600000;
    bool m_bZeroOpen = false;
    bool m_bZeroLow = false;
    bool m_bZeroVolume = false;
};

// Holds a second panel beside the fixture's own: tests that need bar figures use m_stat, while
// those of pure geometry mostly give pixel positions on m_panel.
class StatCurveToolsTest : public DrawingTest
{
protected:
    // By default a tool is drawn with its labels and not in the middle of a drag.
    Figure Draw(CBoxTool& tool, int nLabels = 1, int nDragging = 0)
    {
        return DrawTwoAnchor(tool, m_dc, m_wnd.m_hWnd, nLabels, nDragging);
    }
    // Anchors on two bars at the heights given.
    void OnBars(CBoxTool& tool, int nBar1, int nBar2, int y1 = 150, int y2 = 180)
    {
        SetAnchors(tool, m_stat, m_stat.BarToX(nBar1), y1, m_stat.BarToX(nBar2), y2);
    }
    // The box's text over bars 10 to 20.
    std::string BoxText()
    {
        // An empty string stands for a box that drew no text, so a search in it fails cleanly
        // instead of reading past an empty list.
        CXTXTool box;
        OnBars(box, 10, 20);
        const Figure figure = Draw(box);
        return figure.texts.empty() ? std::string() : figure.texts[0];
    }
    static void SetFloatShares(DWORD dwGoods, int nShares)
    {
        // This writes to the shared goods table and nothing puts the old value back, so a later
        // test can still meet these shares.
        GetGoodsTable()->GetGoods(dwGoods, TRUE)->m_xFloatShares = nShares;
    }

    CStatPanel m_stat;
};

TEST_F(StatCurveToolsTest, OverTwoBarsTheRegressionJoinsTheCloses)
{
    CXXHGLineTool line;
    // The heights 60 and 300 are unrelated to the closes, which shows that the anchors choose the
    // bars and not the line's prices. A straight line fitted to two points runs through both.
    OnBars(line, 10, 11, 60, 300);
    const Figure figure = Draw(line);
    ASSERT_EQ(figure.lines.size(), 1u);
    EXPECT_EQ(figure.lines[0].from.x, m_stat.BarToX(10));
    EXPECT_EQ(figure.lines[0].from.y, m_stat.PriceToY(m_stat.GetClose(10)));
    EXPECT_EQ(figure.lines[0].to.x, m_stat.BarToX(11));
    EXPECT_EQ(figure.lines[0].to.y, m_stat.PriceToY(m_stat.GetClose(11)));
    // The anchors now stand on the line, which the next conversion keeps as their prices.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    line.GetAnchors(x1, y1, x2, y2);
    EXPECT_EQ(y1, figure.lines[0].from.y);
}

TEST_F(StatCurveToolsTest, TwoAnchorsOnOneBarFitThatBarAlone)
{
    CXXHGLineTool line;
    // Two pixels either side of the bar's middle still belong to bar 12. One bar gives no slope,
    // so start and end are both its close, and the band offsets are its high and low measured from
    // that close.
    SetAnchors(line, m_stat, m_stat.BarToX(12) - 2, 100, m_stat.BarToX(12) + 2, 200);
    Draw(line);
    const double dClose = m_stat.GetClose(12);
    EXPECT_DOUBLE_EQ(line.GetStart(), dClose);
    EXPECT_DOUBLE_EQ(line.GetEnd(), dClose);
    EXPECT_DOUBLE_EQ(line.GetUp(), m_stat.GetHigh(12) - dClose);
    EXPECT_DOUBLE_EQ(line.GetDown(), m_stat.GetLow(12) - dClose);
}

TEST_F(StatCurveToolsTest, AReversedDragGivesTheSameLine)
{
    CXXHGLineTool forward;
    OnBars(forward, 10, 30);
    Draw(forward);
    // The drawn segment comes out the same from left to right, but start and end follow the
    // anchors: the value at bar 10 is the start of the forward drag and the end of the backward
    // one.
    CXXHGLineTool backward;
    OnBars(backward, 30, 10);
    Draw(backward);
    const RECT a = forward.GetSegment();
    const RECT b = backward.GetSegment();
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_DOUBLE_EQ(forward.GetStart(), backward.GetEnd());
}

TEST_F(StatCurveToolsTest, BandsRaysAndChannelsDrawAroundTheFit)
{
    CHGDLineTool band;
    OnBars(band, 5, 40);
    const Figure bandFigure = Draw(band);
    // The offsets are signed distances from the fitted line, the upper one positive and the lower
    // one negative, so both are added to the line's price.
    ASSERT_GT(band.GetUp(), 0.0);
    ASSERT_LT(band.GetDown(), 0.0);
    EXPECT_EQ(bandFigure.LinesIn(kSolid).size(), 3u);
    const int xMid = m_stat.BarToX(20);
    // Bar 20 is 15 bars into a span of 35, so the fitted price there is the start plus 15/35 of
    // the rise.
    const double dMid = band.GetStart() + (band.GetEnd() - band.GetStart()) * 15 / 35;
    EXPECT_EQ(band.HitTest(xMid, m_stat.PriceToY(dMid + band.GetUp())), 3);

    CHGSXLineTool ray;
    OnBars(ray, 5, 40);
    const Figure rayFigure = Draw(ray);
    // The middle line and both bands each get a dotted extension, which runs on to x 440 whatever
    // its slope.
    ASSERT_EQ(rayFigure.LinesIn(kDotted).size(), 3u);
    for (const auto& line : rayFigure.LinesIn(kDotted))
        EXPECT_EQ(line.to.x, 440);

    // The channel: the bands extended solid, no middle line to hit.
    CSXTDTool channel;
    OnBars(channel, 5, 40);
    const Figure channelFigure = Draw(channel);
    EXPECT_EQ(channelFigure.LinesIn(kSolid).size(), 4u);
    EXPECT_TRUE(channelFigure.LinesIn(kDotted).empty());
    // The channel covers the same bars as the band above, so the middle price worked out there
    // holds here too. The middle is not hit, but the lower band is.
    EXPECT_FALSE(channel.HitBody(xMid, m_stat.PriceToY(dMid)));
    EXPECT_TRUE(channel.HitBody(xMid, m_stat.PriceToY(dMid + channel.GetDown())));
}

TEST_F(StatCurveToolsTest, AnchorsOutsideTheLoadedBarsDrawAndHitNothing)
{
    CHGSXLineTool ray;
    OnBars(ray, 10, 30);
    Draw(ray, 0, 1);
    // The middle of the segment is noted while the bars are still loaded. The point is a proven
    // hit, so the later miss shows that the old segment is no longer used.
    const RECT segment = ray.GetSegment();
    const int xMid = (segment.left + segment.right) / 2;
    const int yMid = (segment.top + segment.bottom) / 2;
    ASSERT_TRUE(ray.HitBody(xMid, yMid));
    // Bar 10 now lies before the loaded range while bar 30 is inside it; one missing end is enough
    // to leave the tool without a figure.
    m_stat.m_nLoadedFrom = 20;
    // Not even the dragging verticals.
    for (int nLabels : {0, 1})
        EXPECT_TRUE(Draw(ray, nLabels, 1 - nLabels).calls.empty()) << nLabels;
    EXPECT_FALSE(ray.HitBody(xMid, yMid));
    CXTXTool box;
    OnBars(box, 10, 30);
    EXPECT_TRUE(Draw(box).calls.empty());
    EXPECT_FALSE(box.HitBody(m_stat.BarToX(10), 150));
}

TEST_F(StatCurveToolsTest, TheBoxComesFromTheBarsNotTheAnchorsPrices)
{
    CXTXTool box;
    // The same bars with quite different anchor heights must give the same six lines.
    OnBars(box, 10, 20, 100, 250);
    const Figure first = Draw(box);
    OnBars(box, 10, 20, 40, 300);
    const Figure second = Draw(box);
    ASSERT_EQ(first.lines.size(), 6u);
    ASSERT_EQ(second.lines.size(), first.lines.size());
    for (size_t i = 0; i < first.lines.size(); ++i)
    {
        EXPECT_EQ(first.lines[i].from.y, second.lines[i].from.y);
        EXPECT_EQ(first.lines[i].to.y, second.lines[i].to.y);
    }
    // The expected top and mean are worked out from the bars themselves, with both end bars
    // counted.
    double dHigh = 0;
    double dSum = 0;
    for (int i = 10; i <= 20; ++i)
    {
        dHigh = std::max(dHigh, m_stat.GetHigh(i));
        dSum += m_stat.GetClose(i);
    }
    // The first line starts at the height of the highest high in the range, which is the box's top
    // edge.
    EXPECT_EQ(first.lines[0].from.y, m_stat.PriceToY(dHigh));
    ASSERT_EQ(first.texts.size(), 1u);
    const std::string text = first.texts[0];
    // Ten bars apart, the mean over eleven.
    EXPECT_EQ(text.rfind("K数:10 ", 0), 0u) << text;
    CString strMean;
    // The leading space matters: without it the search could match the end of "权均:", the
    // volume-weighted mean.
    strMean.Format(" 均:%.2f", dSum / 11);
    EXPECT_NE(text.find(strMean.GetString()), std::string::npos) << text;
    // One pixel below the top edge, halfway between the anchors, counts as the body.
    EXPECT_EQ(box.HitTest(m_stat.BarToX(15), m_stat.PriceToY(dHigh) + 1), 3);
}

TEST_F(StatCurveToolsTest, IndicesCountAHundredTimesTheirFloatShares)
{
    // The volume of the eleven bars from 10 to 20, both ends included, is the turnover's numerator
    // in every case below.
    double dVolume = 0;
    for (int i = 10; i <= 20; ++i)
        dVolume += m_stat.GetVolume(i);
    // For an index the stored shares are multiplied by 100: 500000 becomes a divisor of 50000000.
    // A share uses its number as stored. For goods without an entry the divisor is 0.1, so a
    // number is still printed.
    const struct
    {
        int nGoods;
        int nShares;
        double dShares;
    } cases[] = {
        {1, 500000, 50000000.0},       // Shanghai index
        {1399001, 700000, 70000000.0}, // Shenzhen index
        {5500001, 300000, 30000000.0}, // the third index range
        {601999, 9000000, 9000000.0},  // a share
        {688999, -1, 0.1},             // not in the goods table
    };
    for (const auto& c : cases)
    {
        // A negative count means that no entry is written, since writing one would put the goods
        // into the table.
        if (c.nShares >= 0)
            SetFloatShares(static_cast<DWORD>(c.nGoods), c.nShares);
        m_stat.m_nGoods = c.nGoods;
        CString strTurnover;
        strTurnover.Format("换:%.3f%%", dVolume / c.dShares * 10000);
        EXPECT_NE(BoxText().find(strTurnover.GetString()), std::string::npos) << c.nGoods;
    }
}

TEST_F(StatCurveToolsTest, AFigureWhoseDivisorIsZeroPrintsDashes)
{
    // Goods of this test's own, whatever other tests put in the goods table.
    SetFloatShares(601997, 5000000);
    // An entry with zero shares differs from a missing entry: zero prints dashes, while the
    // missing one falls back to 0.1.
    SetFloatShares(601998, 0);
    const struct
    {
        bool bOpen;
        bool bLow;
        bool bVolume;
        int nGoods;
        const char* pszDashed;
    } cases[] = {
        {true, false, false, 601997, "涨:--"},
        {false, true, false, 601997, "振:--"},
        {false, false, true, 601997, "权均:--"},
        {false, false, false, 601998, "换:--"},
    };
    for (const auto& c : cases)
    {
        // The three switches are set in every round, so a zero from the previous case does not
        // carry over. With zero volume the weighted mean loses its divisor, but the turnover still
        // prints a number, as the volume is its numerator.
        m_stat.m_bZeroOpen = c.bOpen;
        m_stat.m_bZeroLow = c.bLow;
        m_stat.m_bZeroVolume = c.bVolume;
        m_stat.m_nGoods = c.nGoods;
        const std::string text = BoxText();
        EXPECT_NE(text.find(c.pszDashed), std::string::npos) << text;
        // Only that figure: every other one has its number.
        size_t nDashes = 0;
        for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2))
            ++nDashes;
        EXPECT_EQ(nDashes, 1u) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    }
}

TEST_F(StatCurveToolsTest, CirclesAreHitOnTheirOutlineEllipsesInside)
{
    CCircleTool circle;
    // The anchors are 30 and 40 px apart, so the radius is 50 around A. The point at 250 is on the
    // outline and 53 px down is within reach of it; 30 px from the centre is inside and 54 px is
    // too far out, and neither is a hit.
    SetAnchors(circle, m_panel, 200, 150, 230, 190);
    EXPECT_EQ(Draw(circle).Count("Ellipse"), 1u);
    EXPECT_TRUE(circle.HitBody(250, 150));
    EXPECT_TRUE(circle.HitBody(200, 203));
    EXPECT_FALSE(circle.HitBody(230, 150));
    EXPECT_FALSE(circle.HitBody(254, 150));

    // An ellipse is hit inside as well as on its edge. When the anchors share a height or a
    // vertical, one axis is 0 and there is no inside, so just the points close to the remaining
    // segment count.
    const struct
    {
        POINT b;
        POINT at;
        BOOL bHit;
    } cases[] = {
        {{260, 180}, {210, 155}, TRUE},
        {{260, 180}, {200, 190}, FALSE},
        // Flat: only the outline, a horizontal segment.
        {{260, 150}, {250, 152}, TRUE},
        {{260, 150}, {250, 160}, FALSE},
        {{260, 150}, {200, 250}, FALSE},
        // Upright: only the vertical segment.
        {{200, 190}, {201, 170}, TRUE},
        {{200, 190}, {230, 170}, FALSE},
    };
    for (const auto& c : cases)
    {
        CEllipseTool ellipse;
        SetAnchors(ellipse, m_panel, 200, 150, c.b.x, c.b.y);
        Draw(ellipse);
        EXPECT_EQ(ellipse.HitBody(c.at.x, c.at.y), c.bHit)
            << c.b.x << "," << c.b.y << " at " << c.at.x << "," << c.at.y;
    }
}

TEST_F(StatCurveToolsTest, AFlatOrUprightArcIsNeverHit)
{
    CArcTool arc;
    // One B level with A and one straight below it. The arc call is still made in both cases, but
    // the grid of 61 by 81 points around it must find no hit.
    for (POINT b : {POINT{200, 150}, POINT{100, 250}})
    {
        SetAnchors(arc, m_panel, 100, 150, b.x, b.y);
        EXPECT_EQ(Draw(arc).Count("Arc"), 1u);
        for (int x = 60; x <= 240; x += 3)
            for (int y = 60; y <= 300; y += 3)
                ASSERT_FALSE(arc.HitBody(x, y)) << x << "," << y;
    }
    // The same object with a proper width and height can be hit again at B, so the misses above
    // come from the flat shape and not from the tool.
    SetAnchors(arc, m_panel, 100, 100, 200, 150);
    EXPECT_TRUE(arc.HitBody(200, 150));
    EXPECT_FALSE(arc.HitBody(150, 200));
}

TEST_F(StatCurveToolsTest, FibonacciArcsLieOnAsSideOfB)
{
    CF_ArcTool arcs;
    // B level with A: upper halves.
    SetAnchors(arcs, m_panel, 100, 200, 200, 200);
    const Figure level = Draw(arcs);
    EXPECT_EQ(level.Count("Arc"), 5u);
    EXPECT_EQ(level.LinesIn(kDotted).size(), 1u);
    EXPECT_TRUE(arcs.HitBody(200, 150));
    EXPECT_FALSE(arcs.HitBody(200, 250));
    // B above A: lower halves.
    SetAnchors(arcs, m_panel, 200, 250, 200, 150);
    Draw(arcs);
    EXPECT_TRUE(arcs.HitBody(200, 200));
    EXPECT_FALSE(arcs.HitBody(200, 100));
}

TEST_F(StatCurveToolsTest, TheThreePointCurveStops1024PixelsRightOfThePlotsEdge)
{
    // The plot is 1500 px wide, so the limit of 1024 px falls inside it and the curve's end cannot
    // come from the plot's right edge.
    m_panel.SetPlot(RECT{40, 20, 1540, 320});
    auto draw = [&](POINT a, POINT b, POINT c)
    {
        CSDQXTool curve;
        curve.SetManager(&m_panel);
        // The three points are spread over two items: the first holds A and B, and the second ends
        // at C. Its other end, a little to the left and lower, is not one of the three.
        threeanchortest::SetItem(curve, 0, a.x, a.y, b.x, b.y);
        threeanchortest::SetItem(curve, 1, c.x - 16, c.y + 20, c.x, c.y);
        const Figure figure = Draw(curve);
        // The points are copied into the pair, because the curve is destroyed when the lambda
        // returns.
        return std::make_pair(curve.GetDrawnSegments(), figure.Count("Polyline"));
    };
    auto [points, nPolylines] = draw({100, 250}, {200, 150}, {300, 200});
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(nPolylines, 1u);
    EXPECT_EQ(points.front().x, 100);
    // Walking to the right, the last point is at 40 + 1023 = 1063, one short of the limit.
    EXPECT_EQ(points.back().x, 40 + 1023);
    // B left of A: from 1024 back to B.
    std::tie(points, nPolylines) = draw({300, 250}, {100, 150}, {200, 200});
    ASSERT_FALSE(points.empty());
    // Walking to the left, the first point is on the limit itself, 40 + 1024 = 1064.
    EXPECT_EQ(points.front().x, 40 + 1024);
    EXPECT_EQ(points.back().x, 100);
    // A beyond 1024: nothing.
    std::tie(points, nPolylines) = draw({1140, 250}, {1200, 150}, {1300, 200});
    // A at 1140 is already past 1064, so there is no stretch left to walk.
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(nPolylines, 0u);
    // Two points on one vertical fit no curve.
    std::tie(points, nPolylines) = draw({100, 250}, {200, 150}, {100, 200});
    // A and C share x 100 at different heights, and no single curve of y over x can pass through
    // both.
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(nPolylines, 0u);
    // A far left of the plot: the walk starts at the plot's edge.
    std::tie(points, nPolylines) = draw({-5000000, 250}, {200, 150}, {300, 200});
    // Without the clamp the walk would take five million steps before reaching the plot.
    EXPECT_LE(points.size(), 1026u);
}

TEST_F(StatCurveToolsTest, SineParabolaAndSpiralStayBounded)
{
    CSinLineTool sine;
    SetAnchors(sine, m_panel, 100, 100, 150, 150);
    Draw(sine);
    const auto& wave = sine.GetDrawnSegments();
    // The wave swings 50 px, the anchors' difference in height, around B's height of 150, which
    // keeps it between 100 and 200.
    ASSERT_EQ(wave.size(), 201u);
    for (const POINT& pt : wave)
    {
        EXPECT_GE(pt.y, 100);
        EXPECT_LE(pt.y, 200);
    }
    EXPECT_TRUE(sine.HitBody(150, 150));
    // No period: nothing drawn or hit.
    SetAnchors(sine, m_panel, 150, 100, 150, 150);
    // With both anchors on one vertical the width that sets the period is 0.
    EXPECT_EQ(Draw(sine).Count("Polyline"), 0u);
    EXPECT_FALSE(sine.HitBody(150, 150));

    // Ordinary parabolas to both sides come first, then nearly flat ones with far anchors, whose
    // walk would be endless if it followed the anchors, then one placed below the usual plot.
    const struct
    {
        POINT a;
        POINT b;
    } parabolas[] = {
        {{200, 150}, {250, 200}},           {{200, 150}, {150, 200}},
        {{200, 150}, {5000, 151}},          {{200, 150}, {-4000000, 149}},
        {{-5000000, 150}, {-4990000, 151}}, {{5000000, 150}, {4990000, 151}},
        {{100, 500}, {200, 600}},
    };
    for (const auto& p : parabolas)
    {
        CPWXTool parabola;
        SetAnchors(parabola, m_panel, p.a.x, p.a.y, p.b.x, p.b.y);
        Draw(parabola);
        EXPECT_LE(parabola.GetDrawnSegments().size(), 403u) << p.a.x << " " << p.b.x;
    }
    CPWXTool parabola;
    SetAnchors(parabola, m_panel, 200, 150, 250, 200);
    Draw(parabola);
    // B lies on the curve, so a click there is a hit.
    EXPECT_TRUE(parabola.HitBody(250, 200));
    // B straight below A leaves no width to fit a parabola to, so nothing is drawn.
    SetAnchors(parabola, m_panel, 200, 150, 200, 200);
    EXPECT_EQ(Draw(parabola).Count("Polyline"), 0u);

    // An ordinary distance, anchors one pixel apart, an upright pair, and an A far outside the
    // plot.
    const struct
    {
        POINT a;
        POINT b;
    } spirals[] = {{{300, 150}, {200, 150}},
                   {{201, 150}, {200, 150}},
                   {{200, 400}, {200, 150}},
                   {{-3000000, 150}, {200, 150}}};
    for (const auto& s : spirals)
    {
        CDSLXTool spiral;
        SetAnchors(spiral, m_panel, s.a.x, s.a.y, s.b.x, s.b.y);
        Draw(spiral);
        const double r = std::hypot(s.a.x - s.b.x, s.a.y - s.b.y) / 2;
        // The angle in degrees at which the spiral has grown to the radius r, half the anchors'
        // distance. For the first pair r is 50, and ln 50 * 9 / pi * 180 is about 2017. The real
        // start may differ by up to one turn either way.
        const double s0 = std::log(r) / std::log(2.718281828) * 9 / 3.1415926 * 180;
        EXPECT_GE(spiral.StartAngle(), s0 - 360);
        EXPECT_LE(spiral.StartAngle(), s0 + 360);
        EXPECT_LE(spiral.GetDrawnSegments().size(), 2u * static_cast<size_t>(5300 - s0 + 361));
        ASSERT_FALSE(spiral.GetDrawnSegments().empty());
        // The first point is drawn on B's vertical, whichever side A is on.
        EXPECT_EQ(spiral.GetDrawnSegments().front().x, s.b.x);
    }
    CDSLXTool still;
    // With both anchors on one point the radius is 0 and has no logarithm, so no spiral is drawn.
    SetAnchors(still, m_panel, 200, 150, 200, 150);
    EXPECT_EQ(Draw(still).Count("Polyline"), 0u);
}

} // namespace
