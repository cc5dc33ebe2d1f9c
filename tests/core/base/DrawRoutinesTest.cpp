// Shared drawing routines: boxes, the no-data text, wrapped text, dashes, glyphs, gradients
// and border lines, checked on the recorded calls and the pixels of a window's DC.
#include "core/base/DrawRoutines.h"
#include "platform/win/gdi/Image.h"
#include "tests/core/DrawTestSupport.h"

#include <cstring>

namespace
{

using drawtest::SkinnedDrawTest;
using pelvar::DrawCall;

// Adds a font of known character widths to the skinned window's DC, so that line breaks can be
// worked out by hand. Tests that need it call SelectTextFont themselves; m_pOldFont stays null in
// the others, and TearDown then has nothing to restore.
class DrawRoutinesTest : public SkinnedDrawTest
{
protected:
    // A 12-pixel "宋体": 6 pixels a Latin character, 12 a Chinese one.
    void SelectTextFont()
    {
        // A negative lfHeight asks for the character height itself, without the internal leading
        // that a positive cell height includes.
        LOGFONT lf{};
        lf.lfHeight = -12;
        std::strcpy(lf.lfFaceName, "宋体");
        m_font.CreateFontIndirect(&lf);
        m_pOldFont = m_dc.SelectObject(&m_font);
    }
    void TearDown() override
    {
        // The old font goes back while m_dc is still usable, and before m_font is destroyed,
        // because a GDI font should not be deleted while selected.
        if (m_pOldFont)
            m_dc.SelectObject(m_pOldFont);
        SkinnedDrawTest::TearDown();
    }
    CFont m_font;
    CFont* m_pOldFont = nullptr;
};

TEST_F(DrawRoutinesTest, WrappedTextFillsLinesAndEndsWithAnEllipsis)
{
    SelectTextFont();
    // Byte counts assume two bytes per Chinese character, so the 12-character text is 24 bytes
    // long. nBytesUsed includes the part of the last line that the ellipsis hides.
    struct Case
    {
        const char* pszWhat;
        const char* pszText;
        RECT rect;
        int nLineHeight;
        int nLines;
        int nBytesUsed;
        int nLastLineBytes;
        int nLastLineWidth; // width of the rectangle the last line was drawn in
    };
    // At 48 pixels a line holds four Chinese characters, or 8 bytes; two full lines take 16 and
    // the third gets the other 8. The last line that fits is drawn in the left half only (24 of
    // 48), while a text that ends earlier keeps the full width. "hello world foo" has room for ten
    // characters a line but breaks after "hello ", giving 6 + 9 bytes.
    const Case cases[] = {
        // Four characters a line; the third line gets the left half and the rest.
        {"three lines", "中国平安银行股份有限公司", {0, 0, 48, 36}, 12, 3, 24, 8, 24},
        {"room for one line", "中国平安银行股份有限公司", {0, 0, 48, 12}, 12, 1, 24, 24, 24},
        {"words break at blanks", "hello world foo", {0, 0, 60, 24}, 12, 2, 15, 9, 30},
        {"short text on the first line", "ab", {0, 0, 60, 36}, 12, 1, 2, 2, 60},
        {"text ends on the second line", "中国平安银行", {0, 0, 48, 36}, 12, 2, 12, 4, 48},
        {"no room for a line", "中国", {0, 0, 48, 11}, 12, 0, 0, 0, 0},
        {"no line height", "中国", {0, 0, 48, 36}, 0, 0, 0, 0, 0},
        {"empty rectangle", "中国", {0, 0, 0, 36}, 12, 0, 0, 0, 0},
        {"empty text", "", {0, 0, 48, 36}, 12, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Discards what was recorded so far, so the count below covers this case alone.
        Take();
        // Starting at -1 shows that both outputs are set even when nothing is drawn.
        int nBytesUsed = -1, nLastLineBytes = -1;
        EXPECT_EQ(
            DrawWrappedText(&m_dc, c.pszText, c.rect, c.nLineHeight, nBytesUsed, nLastLineBytes),
            c.nLines)
            << c.pszWhat;
        EXPECT_EQ(nBytesUsed, c.nBytesUsed) << c.pszWhat;
        EXPECT_EQ(nLastLineBytes, c.nLastLineBytes) << c.pszWhat;
        const std::vector<DrawCall> calls = Take("DrawText");
        ASSERT_EQ(static_cast<int>(calls.size()), c.nLines) << c.pszWhat;
        // back() is undefined on an empty vector, and the cases with no lines record no call.
        if (c.nLines > 0)
        {
            const RECT& last = calls.back().rect;
            EXPECT_EQ(last.right - last.left, c.nLastLineWidth) << c.pszWhat;
            // The lines are stacked at the given height: the third of three 12-pixel lines starts
            // at 0 + 2 * 12 = 24.
            EXPECT_EQ(last.top, c.rect.top + (c.nLines - 1) * c.nLineHeight) << c.pszWhat;
        }
    }
    int nBytesUsed = -1, nLastLineBytes = -1;
    EXPECT_EQ(DrawWrappedText(nullptr, "中国", RECT{0, 0, 48, 36}, 12, nBytesUsed, nLastLineBytes),
              0);
    EXPECT_EQ(nBytesUsed, 0);
}

TEST_F(DrawRoutinesTest, DashLinesRunDownOrRightOnly)
{
    // Dash 4 and gap 2 repeat every 6 pixels. The fourth dash would run from 18 to 22 and is cut
    // at 20.
    DrawDashLine(5, 0, 5, 20, 4, 2, &m_dc);
    std::vector<DrawCall> lines = Take("Line");
    ASSERT_EQ(lines.size(), 4u);
    const int starts[] = {0, 6, 12, 18};
    const int ends[] = {4, 10, 16, 20}; // the last dash stops at the end
    for (size_t i = 0; i < lines.size(); ++i)
    {
        ASSERT_EQ(lines[i].points.size(), 2u);
        EXPECT_EQ(lines[i].points[0].y, starts[i]);
        EXPECT_EQ(lines[i].points[1].y, ends[i]);
        EXPECT_EQ(lines[i].points[0].x, 5);
    }
    // Dash 3 and gap 1 start at 0, 4 and 8; the last would reach 11 and is cut at 9.
    DrawDashLine(0, 7, 9, 7, 3, 1, &m_dc);
    lines = Take("Line");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].points[0].x, 8);
    EXPECT_EQ(lines[2].points[1].x, 9);

    DrawDashLine(5, 20, 5, 0, 4, 2, &m_dc);  // upwards
    DrawDashLine(0, 0, 10, 10, 4, 2, &m_dc); // slanted
    DrawDashLine(5, 0, 5, 20, 0, 0, &m_dc);  // no dash length: nothing, and no endless loop
    EXPECT_TRUE(Take("Line").empty());
}

TEST_F(DrawRoutinesTest, ArrowGlyphsScaleTheirUnitGridAndRestoreTheDC)
{
    // The glyphs need their own pen and brush, so these handles are compared afterwards to show
    // that the caller's objects are selected again.
    HGDIOBJ hPen = ::GetCurrentObject(m_dc, OBJ_PEN);
    HGDIOBJ hBrush = ::GetCurrentObject(m_dc, OBJ_BRUSH);
    DrawArrowGlyph(1, RGB(9, 8, 7), 50, 10, 6, 6, &m_dc);
    DrawArrowGlyph(-1, RGB(9, 8, 7), 50, 10, 7, 2, &m_dc); // sx 2, sy at least 1
    DrawArrowGlyph(0, RGB(9, 8, 7), 50, 10, 3, 3, &m_dc);
    EXPECT_EQ(::GetCurrentObject(m_dc, OBJ_PEN), hPen);
    EXPECT_EQ(::GetCurrentObject(m_dc, OBJ_BRUSH), hBrush);
    const std::vector<DrawCall> polys = Take("Polygon");
    ASSERT_EQ(polys.size(), 3u);
    // The unit is a third of the size, truncated but at least 1: 6 gives 2, 7 also gives 2, and a
    // height of 2 gives 1. An arrow spans three units to each side and six down, with a shaft one
    // unit to each side, so the up arrow runs from x 44 to 56 and y 10 to 22.
    const std::vector<POINT> up = {{50, 10}, {44, 16}, {48, 16}, {48, 22},
                                   {52, 22}, {52, 16}, {56, 16}};
    const std::vector<POINT> down = {{50, 16}, {56, 13}, {52, 13}, {52, 10},
                                     {48, 10}, {48, 13}, {44, 13}};
    const std::vector<POINT> diamond = {{50, 10}, {47, 13}, {50, 16}, {53, 13}};
    const std::vector<POINT>* expected[] = {&up, &down, &diamond};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(polys[k].color, RGB(9, 8, 7));
        ASSERT_EQ(polys[k].points.size(), expected[k]->size()) << k;
        for (size_t i = 0; i < polys[k].points.size(); ++i)
        {
            EXPECT_EQ(polys[k].points[i].x, (*expected[k])[i].x) << k << " " << i;
            EXPECT_EQ(polys[k].points[i].y, (*expected[k])[i].y) << k << " " << i;
        }
    }
    // Filled in the colour.
    EXPECT_EQ(Pixel(50, 18), RGB(9, 8, 7));

    // Here the point is the centre and the size reaches out to each side, so the top is at 20 - 6
    // = 14. DrawArrowGlyph takes the y of the top edge instead.
    DrawDiamondGlyph(&m_dc, 20, 20, 6, 6);
    const std::vector<DrawCall> diamonds = Take("Polygon");
    ASSERT_EQ(diamonds.size(), 1u);
    ASSERT_EQ(diamonds[0].points.size(), 4u);
    EXPECT_EQ(diamonds[0].points[0].y, 14);
    EXPECT_EQ(diamonds[0].points[1].x, 14);
}

TEST_F(DrawRoutinesTest, ChangeColourIsFallOnlyBelowATenthOfAPercent)
{
    // The limit itself does not count as a fall, and a clear rise such as 0.5 also gets the equal
    // colour, as this function has no separate rise case.
    EXPECT_EQ(GetChangeColor(-0.001), drawtest::kEqual);
    EXPECT_EQ(GetChangeColor(-0.0011), drawtest::kFall);
    EXPECT_EQ(GetChangeColor(0.5), drawtest::kEqual);
}

TEST_F(DrawRoutinesTest, GradientLinesStepEachChannelFromBTowardsA)
{
    const COLORREF a = RGB(200, 100, 0), b = RGB(0, 0, 100);
    // Line i of n has the colour b + (a - b) * i / n. With four rows, row 1 is a quarter of the
    // way: red 50, green 25, blue 100 - 25 = 75. The last row is three quarters of the way, so
    // colour A itself is never reached.
    DrawGradientLines(a, b, &m_dc, RECT{10, 10, 30, 14}, TRUE);
    std::vector<DrawCall> lines = Take("Line");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, b);
    EXPECT_EQ(lines[1].color, RGB(50, 25, 75));
    EXPECT_EQ(lines[3].color, RGB(150, 75, 25));
    EXPECT_EQ(lines[2].points[0].y, 12);
    EXPECT_EQ(lines[2].points[0].x, 10);
    EXPECT_EQ(lines[2].points[1].x, 30);
    EXPECT_EQ(Pixel(15, 11), RGB(50, 25, 75));

    DrawGradientLines(a, b, &m_dc, RECT{10, 10, 30, 11}, TRUE); // one line, in colour B
    lines = Take("Line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, b);

    DrawGradientLines(RGB(3, 3, 3), RGB(0, 0, 0), &m_dc, RECT{0, 0, 2, 5}, FALSE);
    lines = Take("Line");
    ASSERT_EQ(lines.size(), 2u); // vertical lines across the width
    EXPECT_EQ(lines[1].points[0].x, 1);
    EXPECT_EQ(lines[1].color, RGB(1, 1, 1)); // 3 / 2 truncated
}

TEST_F(DrawRoutinesTest, PeakGradientRisesToAThirdAndFallsBack)
{
    // The peak is at x 30. Red climbs by 8 a pixel, giving about 120 at x 15 and 232 at 29, then
    // falls by 4 a pixel to about 4 at 89. The bounds leave room for rounding in the blend.
    FillPeakGradient(RGB(240, 0, 0), RECT{0, 0, 90, 10}, RGB(0, 0, 0), &m_dc);
    EXPECT_EQ(GetRValue(Pixel(0, 5)), 0);
    EXPECT_GE(GetRValue(Pixel(29, 5)), 220);
    EXPECT_GE(GetRValue(Pixel(31, 5)), 220);
    EXPECT_LE(GetRValue(Pixel(89, 5)), 10);
    EXPECT_GT(GetRValue(Pixel(15, 5)), 100);
    EXPECT_LT(GetRValue(Pixel(15, 5)), 140);
}

TEST_F(DrawRoutinesTest, BorderLinesOuterOnTheEdgeInnerInside)
{
    const RECT rc{10, 10, 50, 40};
    const COLORREF inner = RGB(1, 2, 3), outer = RGB(4, 5, 6);
    struct Case
    {
        int nSide;
        POINT outerStart;
        POINT innerStart;
    };
    // Sides 0 to 3 are top, bottom, left and right. The outer line lies on the rectangle's own
    // coordinates, so at the bottom and right it runs on 40 and 50, which GDI counts as just
    // outside the rectangle; the inner line is one pixel further in.
    const Case cases[] = {
        {0, {10, 10}, {10, 11}},
        {1, {10, 40}, {10, 39}},
        {2, {10, 10}, {11, 10}},
        {3, {50, 10}, {49, 10}},
    };
    for (const Case& c : cases)
    {
        DrawBorderLine(&m_dc, rc, inner, outer, c.nSide);
        const std::vector<DrawCall> lines = Take("Line");
        ASSERT_EQ(lines.size(), 2u) << c.nSide;
        EXPECT_EQ(lines[0].color, outer);
        EXPECT_EQ(lines[0].points[0].x, c.outerStart.x) << c.nSide;
        EXPECT_EQ(lines[0].points[0].y, c.outerStart.y) << c.nSide;
        EXPECT_EQ(lines[1].color, inner);
        EXPECT_EQ(lines[1].points[0].x, c.innerStart.x) << c.nSide;
        EXPECT_EQ(lines[1].points[0].y, c.innerStart.y) << c.nSide;
    }
    // A side outside 0 to 3 draws nothing.
    DrawBorderLine(&m_dc, rc, inner, outer, 4);
    EXPECT_TRUE(Take("Line").empty());
}

TEST_F(DrawRoutinesTest, SolidLineInItsColourLeavesTheDcsPen)
{
    const COLORREF clr = RGB(200, 10, 30);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* pOld = m_dc.SelectObject(&pen);
    Take();
    DrawSolidLine(&m_dc, 5, 20, 60, 20, clr);
    const std::vector<DrawCall> lines = Take("Line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, clr);
    EXPECT_EQ(lines[0].points[0].x, 5);
    EXPECT_EQ(lines[0].points[1].x, 60);
    EXPECT_EQ(Pixel(5, 20), clr);
    // GDI leaves out the end point of a line, so a line recorded up to 60 paints its last pixel at
    // 59.
    EXPECT_EQ(Pixel(59, 20), clr);
    EXPECT_NE(Pixel(30, 21), clr);
    // The caller's pen draws on afterwards.
    m_dc.MoveTo(0, 30);
    m_dc.LineTo(10, 30);
    const std::vector<DrawCall> after = Take("Line");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].color, RGB(0, 0, 255));
    // The local pen must leave the DC before it is destroyed at the end of the test.
    m_dc.SelectObject(pOld);
    DrawSolidLine(nullptr, 0, 0, 10, 10, clr);
}

TEST_F(DrawRoutinesTest, FramedBoxAndNoDataTextUseTheSkin)
{
    DrawFramedBox(&m_dc, 10, 10, 40, 30);
    // x 10 is the left edge, which shows the border colour; (20, 20) is inside and shows the fill.
    EXPECT_EQ(Pixel(10, 20), drawtest::kLittleBorder);
    EXPECT_EQ(Pixel(20, 20), drawtest::kTipsBackground);

    const COLORREF clrBefore = m_dc.GetTextColor();
    Take();
    DrawNoDataText(nullptr, &m_dc, RECT{0, 0, 200, 40});
    std::vector<DrawCall> texts = Take("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "- 暂无数据 -");
    EXPECT_EQ(texts[0].color, drawtest::kText);
    // Centred: four Latin characters of 6 pixels and four Chinese ones of 12.
    EXPECT_EQ(texts[0].points[0].x, (200 - 72) / 2);
    // The text is 4 * 6 + 4 * 12 = 72 pixels wide and 12 high, so it starts at (64, 14).
    EXPECT_EQ(texts[0].points[0].y, (40 - 12) / 2);
    EXPECT_EQ(m_dc.GetTextColor(), clrBefore);

    // A block with a window centres over the window's client area.
    DrawNoDataText(m_hWnd, &m_dc, RECT{0, 0, 10, 10});
    texts = Take("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    // The rectangle passed is only 10 wide; a right edge of 300 shows that the window's client
    // area replaced it.
    EXPECT_EQ(texts[0].rect.right, 300);
    // An empty rectangle without a window leaves nowhere to draw, so no text is recorded.
    DrawNoDataText(nullptr, &m_dc, RECT{0, 0, 0, 0});
    EXPECT_TRUE(Take("DrawText").empty());
}

} // namespace

// "停牌" in the rise colour, in the flags' place, in a large or a small font made once; the
// DC's font and colour are as before.
TEST_F(DrawRoutinesTest, SuspendedMarkDrawsInTheRiseColourAndRestoresTheDc)
{
    // Selecting a known font gives the check below a handle to compare with after the mark has
    // used its own.
    SelectTextFont();
    const COLORREF clrBefore = m_dc.GetTextColor();
    int nHeights[2] = {0, 0};
    for (BOOL bLarge : {FALSE, TRUE})
    {
        Take();
        DrawSuspendedMark(&m_dc, RECT{0, 0, 200, 60}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE,
                          bLarge);
        const std::vector<DrawCall> texts = Take("DrawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "停牌");
        EXPECT_EQ(texts[0].color, drawtest::kRise);
        EXPECT_EQ(m_dc.GetCurrentFont()->m_hObject, m_font.m_hObject);
        EXPECT_EQ(m_dc.GetTextColor(), clrBefore);
        // Right-aligned: the text ends at the right edge, its height centred.
        nHeights[bLarge ? 1 : 0] = 60 - 2 * texts[0].points[0].y;
    }
    EXPECT_GT(nHeights[1], nHeights[0]);
    DrawSuspendedMark(nullptr, RECT{0, 0, 10, 10}, 0, FALSE);
}

// The source part of the image is stretched into the destination; key-coloured pixels leave
// what was there before.
TEST_F(DrawRoutinesTest, TransparentImageLeavesOutTheColourKey)
{
    CImage image;
    ASSERT_TRUE(image.Create(4, 2, 32));
    // The odd columns of row 0 hold the key. Row 1 has a different colour that would show up if
    // more than the requested source row were used.
    for (int x = 0; x < 4; ++x)
    {
        image.SetPixel(x, 0, x % 2 ? kTransparentKey : RGB(9, 99, 199));
        image.SetPixel(x, 1, RGB(1, 2, 3));
    }
    m_dc.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
    // The top row only, each source pixel doubled.
    DrawTransparentImage(RECT{0, 0, 4, 1}, RECT{10, 10, 18, 12}, &image, &m_dc);
    EXPECT_EQ(Pixel(10, 10), RGB(9, 99, 199));
    EXPECT_EQ(Pixel(11, 11), RGB(9, 99, 199));
    EXPECT_EQ(Pixel(12, 10), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(14, 11), RGB(9, 99, 199));
    EXPECT_EQ(Pixel(10, 12), RGB(255, 255, 255));
    // Nothing to draw with: no crash, nothing drawn.
    DrawTransparentImage(RECT{0, 0, 4, 1}, RECT{20, 20, 24, 21}, nullptr, &m_dc);
    DrawTransparentImage(RECT{0, 0, 4, 1}, RECT{20, 20, 24, 21}, &image, nullptr);
    EXPECT_EQ(Pixel(20, 20), RGB(255, 255, 255));
}
