// GDI geometry on memory bitmaps: half-open fills, pixel-exact one-pixel pens, styled pens,
// raster operations, clipping and origins, text metrics and layout.
#include <cstring>

#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

// Draws with GDI calls and reads single pixels back to pin down which ones each call touches. Each
// test starts with a white 40x30 bitmap selected into a memory DC, and the helpers clear it or
// turn part of a row into text for comparison. Pens, brushes, origins and clipping stay in the DC
// between calls, so tests reset what would disturb later steps. The text layout tests use a
// window's DC instead, and one of them checks recorded draw calls in place of pixels.
class GdiTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(nullptr, 40, 30);
        // The DC's first bitmap is kept so that TearDown can put it back.
        old = SelectObject(dc, bmp);
        Clear(RGB(255, 255, 255));
    }
    void TearDown() override
    {
        // The bitmap has to leave the DC before it is deleted, since deleting a selected bitmap
        // fails.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        GuiTest::TearDown();
    }
    void Clear(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        // Must match the bitmap's size in SetUp. The fill goes through the DC, so an origin or
        // clip region set there applies to it as well.
        RECT r{0, 0, 40, 30};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // Coordinates are logical, so a viewport origin still in force would shift the pixel that is
    // read.
    COLORREF Px(int x, int y) { return GetPixel(dc, x, y); }
    // Rows of the bitmap as '#' (colour c) and '.' (anything else).
    std::string Row(int y, int x0, int x1, COLORREF c = 0)
    {
        std::string s;
        // The column x1 is left out, so the string has x1 - x0 characters. The default colour 0 is
        // black.
        for (int x = x0; x < x1; ++x)
            s += Px(x, y) == c ? '#' : '.';
        return s;
    }
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
};

const COLORREF W = RGB(255, 255, 255);

TEST_F(GdiTest, FillRectLeavesRightAndBottomEdgesOut)
{
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    // Covers columns 2 to 5 and rows 3 to 4; the checks look at both far corners and at the pixels
    // just outside.
    RECT r{2, 3, 6, 5};
    FillRect(dc, &r, b);
    DeleteObject(b);
    EXPECT_EQ(Px(2, 3), RGB(10, 20, 30));
    EXPECT_EQ(Px(5, 4), RGB(10, 20, 30));
    EXPECT_EQ(Px(6, 4), W);
    EXPECT_EQ(Px(5, 5), W);
    EXPECT_EQ(Px(1, 3), W);
    // A system colour index plus one stands for a brush.
    RECT s{0, 0, 1, 1};
    FillRect(dc, &s, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1)));
    EXPECT_EQ(Px(0, 0), GetSysColor(COLOR_WINDOW));
}

TEST_F(GdiTest, RectangleDrawsItsOutlineInsideTheHalfOpenBox)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH br = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ op = SelectObject(dc, pen);
    HGDIOBJ ob = SelectObject(dc, br);
    // The box spans columns 1 to 5 and rows 1 to 4, with the outline on its outermost pixels and
    // the brush inside.
    Rectangle(dc, 1, 1, 6, 5);
    EXPECT_EQ(Row(1, 0, 8), ".#####..");
    EXPECT_EQ(Row(2, 0, 8), ".#...#..");
    EXPECT_EQ(Row(4, 0, 8), ".#####..");
    EXPECT_EQ(Row(5, 0, 8), "........");
    EXPECT_EQ(Px(2, 2), RGB(0, 0, 255));
    EXPECT_EQ(Px(4, 3), RGB(0, 0, 255));
    // With the null pen the filled box is one pixel smaller each way.
    Clear(W);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // The same box now fills columns 1 to 4 and rows 1 to 3, so row 4 stays white.
    Rectangle(dc, 1, 1, 6, 5);
    EXPECT_EQ(Row(1, 0, 8), ".####...");
    EXPECT_EQ(Row(3, 0, 8), ".####...");
    EXPECT_EQ(Row(4, 0, 8), "........");
    // SelectObject hands back what was selected before.
    EXPECT_EQ(SelectObject(dc, op), GetStockObject(NULL_PEN));
    EXPECT_EQ(SelectObject(dc, ob), GetStockObject(BLACK_BRUSH));
    // Both objects can be deleted because the stock pen and brush took their place in the DC
    // earlier.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(br));
}

TEST_F(GdiTest, LinesLeaveOutTheirLastPoint)
{
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 8, 1);
    EXPECT_EQ(Row(1, 0, 10), ".#######..");
    MoveToEx(dc, 3, 3, nullptr);
    LineTo(dc, 3, 3); // empty
    EXPECT_EQ(Px(3, 3), W);
    MoveToEx(dc, 1, 4, nullptr);
    // The diagonal covers (1,4), (2,5), (3,6) and (4,7), and stops before (5,8).
    LineTo(dc, 5, 8);
    EXPECT_EQ(Px(1, 4), 0u);
    EXPECT_EQ(Px(4, 7), 0u);
    EXPECT_EQ(Px(5, 8), W);
    // A polyline draws each joint once and leaves out only its final point.
    Clear(W);
    POINT pts[] = {{1, 1}, {5, 1}, {5, 4}};
    Polyline(dc, pts, 3);
    // Column 5 is the joint at (5,1): the first segment leaves it out and the second one starts on
    // it.
    EXPECT_EQ(Row(1, 0, 7), ".#####.");
    EXPECT_EQ(Px(5, 3), 0u);
    EXPECT_EQ(Px(5, 4), W);
    POINT cur;
    MoveToEx(dc, 0, 0, &cur);
    EXPECT_EQ(cur.x, 5);
}

TEST_F(GdiTest, DottedPenFollowsThePatternAndFillsGapsWhenOpaque)
{
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    SelectObject(dc, dot);
    SetBkColor(dc, RGB(255, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, 14, 1);
    // The pattern is three pixels on and three off. The line covers columns 0 to 13, so the third
    // dash is cut to two pixels and column 14 stays white.
    EXPECT_EQ(Row(1, 0, 15), "###...###...##.");
    SetBkMode(dc, OPAQUE);
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 6, 2);
    // Column 3 is the first pixel of a gap, which OPAQUE mode fills with the background colour.
    EXPECT_EQ(Px(3, 2), RGB(255, 0, 0));
    EXPECT_EQ(Px(0, 2), 0u);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST_F(GdiTest, XorDrawnTwiceRestoresThePixels)
{
    HBRUSH b = CreateSolidBrush(RGB(20, 120, 200));
    RECT r{0, 0, 40, 30};
    FillRect(dc, &r, b);
    DeleteObject(b);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, 0, 5, nullptr);
    LineTo(dc, 30, 5);
    // XOR with a white pen inverts each channel: 20 becomes 235, 120 becomes 135 and 200 becomes
    // 55. The second pass flips them back.
    EXPECT_EQ(Px(10, 5), RGB(255 - 20, 255 - 120, 255 - 200));
    MoveToEx(dc, 0, 5, nullptr);
    LineTo(dc, 30, 5);
    EXPECT_EQ(Px(10, 5), RGB(20, 120, 200));
    // The raster operation stays in the DC, so it is set back to plain copying before the pen is
    // replaced.
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST_F(GdiTest, ClippingAndOriginsApplyToDrawing)
{
    SetViewportOrgEx(dc, 10, 5, nullptr);
    IntersectClipRect(dc, 0, 0, 5, 5); // logical: device (10,5)-(15,10)
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
    // In device terms this reaches from (5,0) to (25,25), well past the clip box on each side, so
    // the clip alone decides where black ends.
    RECT r{-5, -5, 20, 20};
    FillRect(dc, &r, b);
    DeleteObject(b);
    // Origin and clip are reset before reading, because GetPixel takes logical coordinates and
    // fails outside the clip region.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(Px(10, 5), 0u);
    EXPECT_EQ(Px(14, 9), 0u);
    EXPECT_EQ(Px(15, 9), W);
    EXPECT_EQ(Px(9, 5), W);
    RECT box;
    IntersectClipRect(dc, 2, 2, 8, 8);
    // Cutting a corner out of the box leaves an L shape, which is no longer a single rectangle.
    // Its bounding box still runs from 2 to 8.
    ExcludeClipRect(dc, 2, 2, 4, 4);
    EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 8);
    // Visibility asks the region: the hole inside the box is not visible, its edge is.
    struct
    {
        // Rectangles are half-open. {3,3,5,4} counts as visible through pixel (4,3) beside the
        // hole, and {7,7,9,9} through the single pixel (7,7); {8,8,9,9} begins just past the clip
        // box.
        RECT rc;
        BOOL visible;
    } const cases[] = {
        {{2, 2, 4, 4}, FALSE}, {{3, 3, 4, 4}, FALSE}, {{3, 3, 5, 4}, TRUE},
        {{7, 7, 9, 9}, TRUE},  {{8, 8, 9, 9}, FALSE}, {{-3, -3, 2, 2}, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RectVisible(dc, &c.rc), c.visible) << c.rc.left << "," << c.rc.top;
    // With an origin the rectangle is logical, as for drawing.
    SetViewportOrgEx(dc, -2, -2, nullptr);
    const RECT rcShifted{4, 4, 6, 6}; // device (2,2)-(4,4): the hole
    EXPECT_FALSE(RectVisible(dc, &rcShifted));
    SetViewportOrgEx(dc, 0, 0, nullptr);
}

TEST_F(GdiTest, BitBltCopiesBetweenMemoryBitmaps)
{
    HDC src = CreateCompatibleDC(dc);
    HBITMAP sb = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ so = SelectObject(src, sb);
    SetPixel(src, 1, 2, RGB(5, 6, 7));
    // A bitmap is selected into one DC at a time.
    HDC other = CreateCompatibleDC(dc);
    // Selecting fails with null while src still holds the bitmap.
    EXPECT_EQ(SelectObject(other, sb), nullptr);
    DeleteDC(other);
    EXPECT_TRUE(BitBlt(dc, 10, 10, 4, 4, src, 0, 0, SRCCOPY));
    // Source pixel (1,2) lands at (10 + 1, 10 + 2).
    EXPECT_EQ(Px(11, 12), RGB(5, 6, 7));
    EXPECT_EQ(Px(10, 10), 0u); // a new compatible bitmap starts black
    EXPECT_EQ(Px(14, 14), W);
    EXPECT_FALSE(DeleteObject(sb)); // still selected
    // Putting the old bitmap back frees sb, so the same delete that failed above now succeeds.
    SelectObject(src, so);
    EXPECT_TRUE(DeleteObject(sb));
    DeleteDC(src);
}

TEST_F(GdiTest, SongFontMetricsAreHalfAndFullWidth)
{
    LOGFONT lf{};
    // A negative height asks for the character height rather than the cell height.
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "宋体");
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ of = SelectObject(dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 12);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 12);
    EXPECT_EQ(tm.tmAveCharWidth, 6);
    SIZE sz;
    GetTextExtentPoint32(dc, "ab12", 4, &sz);
    EXPECT_EQ(sz.cx, 24);
    EXPECT_EQ(sz.cy, 12);
    // Lengths are in bytes, and each of these four characters takes two: 4 x 12 = 48 pixels.
    GetTextExtentPoint32(dc, "上证指数", 8, &sz);
    EXPECT_EQ(sz.cx, 48);
    int fit = 0, dx[8];
    GetTextExtentExPoint(dc, "上证指数", 8, 30, &fit, dx, &sz);
    // Two characters take 24 pixels and a third would need 36, over the limit of 30. The result
    // counts bytes, hence 4.
    EXPECT_EQ(fit, 4); // whole characters only
    EXPECT_EQ(dx[1], 12);
    EXPECT_EQ(dx[7], 48);
    SelectObject(dc, of);
    DeleteObject(f);
}

TEST_F(GdiTest, DrawTextPlacesLinesAsGdiDoes)
{
    HWND h = Track(CreateTestWindow(WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    // Recording has to start before the drawing, since the checks at the end read the recorded
    // calls and not pixels.
    pelvar::StartDrawRecording(h);
    HDC wdc = GetDC(h);
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "宋体");
    HFONT f = CreateFontIndirect(&lf);
    SelectObject(wdc, f);
    RECT r{10, 10, 110, 40};
    DrawText(wdc, "涨幅", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT calc{0, 0, 0, 0};
    int hgt = DrawText(wdc, "abc", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(hgt, 12);
    EXPECT_EQ(calc.right, 18);
    EXPECT_EQ(calc.bottom, 12);
    RECT wrap{0, 0, 30, 100};
    hgt = DrawText(wdc, "中国平安银行", -1, &wrap, DT_WORDBREAK | DT_CALCRECT);
    // A width of 30 holds two 12-pixel characters, so six characters make three lines of 12.
    EXPECT_EQ(hgt, 36); // 2 characters a line
    RECT right{0, 50, 100, 70};
    DrawText(wdc, "12.34", -1, &right, DT_RIGHT | DT_SINGLELINE | DT_BOTTOM);
    ReleaseDC(h, wdc);
    DeleteObject(f);
    auto calls = pelvar::TakeDrawRecording(h);
    pelvar::StopDrawRecording(h);
    std::vector<pelvar::DrawCall> texts;
    for (auto& c : calls)
        if (c.op == "DrawText")
            texts.push_back(c);
    ASSERT_EQ(texts.size(), 2u); // CALCRECT draws nothing
    EXPECT_EQ(texts[0].text, "涨幅");
    ASSERT_EQ(texts[0].points.size(), 1u);
    // Two characters are 24 wide in a box of 100, so the text starts at 10 + 38 = 48; vertically
    // it starts at 19.
    EXPECT_EQ(texts[0].points[0].x, 10 + (100 - 24) / 2);
    EXPECT_EQ(texts[0].points[0].y, (10 + 40 - 12) / 2);
    // Five half-width characters take 30 pixels, so right alignment starts them at 70, and bottom
    // alignment puts the 12-pixel line at 58.
    EXPECT_EQ(texts[1].points[0].x, 100 - 30);
    EXPECT_EQ(texts[1].points[0].y, 70 - 12);
}

TEST_F(GdiTest, DrawTextExReportsTheCharactersOfTheLinesThatFit)
{
    HWND h = Track(CreateTestWindow(WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    // This window DC hides the fixture's dc for the rest of the test.
    HDC dc = GetDC(h);
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "宋体");
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ of = SelectObject(dc, f);
    struct Case
    {
        const char* what;
        const char* text;
        RECT rect;
        UINT format;
        UINT drawn; // characters, a Chinese one counting one
    };
    // Full-width characters are 12 pixels wide, half-width ones 6, and a line is 12 high. In a
    // 48x30 box two lines show whole and a third would need 36, so 8 characters count. In "hello
    // world foo" ten characters fit, the line breaks after "hello", and the blank is counted with
    // it: 6. Line breaks count too: "ab\r\n" gives 4 and "cd\n" gives 3, together 7.
    const Case cases[] = {
        // Four Chinese characters a line; an edit-control layout stops at the one line that
        // shows whole.
        {"one line of an edit layout",
         "中国平安银行股份",
         {0, 0, 48, 12},
         DT_WORDBREAK | DT_EDITCONTROL,
         4},
        {"two whole lines",
         "中国平安银行股份有限",
         {0, 0, 48, 30},
         DT_WORDBREAK | DT_EDITCONTROL,
         8},
        // Without it the partly shown line counts too.
        {"a partly shown line", "中国平安银行股份有限", {0, 0, 48, 13}, DT_WORDBREAK, 8},
        {"the blank at the break",
         "hello world foo",
         {0, 0, 60, 12},
         DT_WORDBREAK | DT_EDITCONTROL,
         6},
        {"line breaks", "ab\r\ncd\nef", {0, 0, 60, 24}, DT_WORDBREAK | DT_EDITCONTROL, 7},
        // A comma never begins a line: it takes the character before it along.
        {"no comma at a line's start",
         "中国平安，银行股份",
         {0, 0, 48, 12},
         DT_WORDBREAK | DT_EDITCONTROL,
         3},
        // An opening bracket never ends a line: it goes with the character after it.
        {"no bracket at a line's end",
         "中国平（安）银行",
         {0, 0, 48, 12},
         DT_WORDBREAK | DT_EDITCONTROL,
         3},
        {"no clipping: all of it",
         "中国平安银行股份有限",
         {0, 0, 48, 12},
         DT_WORDBREAK | DT_EDITCONTROL | DT_NOCLIP,
         10},
        {"one line takes all",
         "中国平安银行股份有限",
         {0, 0, 24, 12},
         DT_SINGLELINE | DT_END_ELLIPSIS,
         10},
    };
    for (const Case& c : cases)
    {
        DRAWTEXTPARAMS params{};
        // The structure's size must be filled in before DrawTextEx is called.
        params.cbSize = sizeof(params);
        RECT r = c.rect;
        // DrawTextEx takes a writable buffer and rectangle, so both are copied from the constant
        // table. The length passed is in bytes, while the expected count is in characters.
        std::string text = c.text;
        DrawTextEx(dc, text.data(), static_cast<int>(text.size()), &r, c.format, &params);
        EXPECT_EQ(params.uiLengthDrawn, c.drawn) << c.what;
    }
    SelectObject(dc, of);
    DeleteObject(f);
    ReleaseDC(h, dc);
}

TEST_F(GdiTest, EndEllipsisShortensTextThatDoesNotFit)
{
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "宋体");
    HFONT f = CreateFontIndirect(&lf);
    SelectObject(dc, f);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 255, 0));
    RECT r{0, 0, 30, 12};
    // Five characters of 6 pixels fill the 30-pixel box exactly, so two letters remain before the
    // three dots.
    DrawText(dc, "abcdefgh", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    // "ab..." is 30 pixels wide: the opaque background ends there.
    EXPECT_EQ(Px(29, 0), RGB(0, 255, 0)) << "background under the ellipsis";
    EXPECT_EQ(Px(30, 0), W);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

} // namespace

namespace
{

TEST_F(GdiTest, EllipseAndRoundRectFillWithTheBrushInsideTheirBoxAndOutlineWithThePen)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH br = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ op = SelectObject(dc, pen);
    HGDIOBJ ob = SelectObject(dc, br);

    // The box covers columns 2 to 17 and rows 2 to 13, so column 18 and row 14 must stay white.
    Ellipse(dc, 2, 2, 18, 14);
    EXPECT_EQ(Px(10, 8), RGB(0, 0, 255)) << "the centre takes the brush";
    EXPECT_EQ(Px(10, 2), RGB(0, 0, 0)) << "the top of the box takes the pen";
    EXPECT_EQ(Px(2, 2), W) << "corners of the box stay outside the ellipse";
    EXPECT_EQ(Px(18, 8), W) << "the right edge is outside";
    EXPECT_EQ(Px(10, 14), W) << "the bottom edge is outside";

    RoundRect(dc, 20, 2, 36, 14, 6, 6);
    EXPECT_EQ(Px(28, 8), RGB(0, 0, 255));
    EXPECT_EQ(Px(28, 2), RGB(0, 0, 0));
    EXPECT_EQ(Px(20, 2), W) << "rounded corner";
    EXPECT_EQ(Px(36, 8), W);

    // A null brush leaves the inside alone; a null pen leaves the outline out.
    Clear(W);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 2, 2, 18, 14);
    EXPECT_EQ(Px(10, 8), W);
    EXPECT_EQ(Px(10, 2), RGB(0, 0, 0));
    Clear(W);
    SelectObject(dc, br);
    SelectObject(dc, GetStockObject(NULL_PEN));
    RoundRect(dc, 20, 2, 36, 14, 6, 6);
    EXPECT_EQ(Px(28, 8), RGB(0, 0, 255));
    // Without a pen the top edge must not be black; whether the brush reaches that pixel is left
    // open.
    EXPECT_NE(Px(28, 2), RGB(0, 0, 0));

    // The original pen and brush go back in first, so that the test's own can be deleted.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(br);
}

TEST_F(GdiTest, PolygonsFillWithTheBrushThenOutlineWithThePen)
{
    const COLORREF kBlue = RGB(0, 0, 255);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH br = CreateSolidBrush(kBlue);
    HGDIOBJ op = SelectObject(dc, pen);
    HGDIOBJ ob = SelectObject(dc, br);

    const POINT square[] = {{4, 4}, {14, 4}, {14, 12}, {4, 12}};
    EXPECT_TRUE(Polygon(dc, square, 4));
    EXPECT_EQ(Px(9, 8), kBlue);
    EXPECT_EQ(Px(9, 4), RGB(0, 0, 0));
    EXPECT_EQ(Px(4, 8), RGB(0, 0, 0)) << "the outline closes back to the first point";
    EXPECT_EQ(Px(20, 8), W);

    // Two outlines at once, each filled and outlined; an outline of one point is refused.
    Clear(W);
    const POINT two[] = {{4, 4}, {14, 4}, {14, 12}, {4, 12}, {20, 4}, {30, 4}, {30, 12}, {20, 12}};
    // Each count takes that many points from the shared array: the first four make the left
    // square, the next four the right one. Column 17 lies in the gap between them.
    const INT counts[] = {4, 4};
    EXPECT_TRUE(PolyPolygon(dc, two, counts, 2));
    EXPECT_EQ(Px(9, 8), kBlue);
    EXPECT_EQ(Px(25, 8), kBlue);
    EXPECT_EQ(Px(25, 12), RGB(0, 0, 0));
    EXPECT_EQ(Px(17, 8), W);
    const INT bad[] = {4, 1};
    EXPECT_FALSE(PolyPolygon(dc, two, bad, 2));

    // A null brush leaves the inside alone.
    Clear(W);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(Polygon(dc, square, 4));
    EXPECT_EQ(Px(9, 8), W);
    EXPECT_EQ(Px(9, 4), RGB(0, 0, 0));

    // A chord from the right end of the box's middle to its left end: the upper half.
    Clear(W);
    SelectObject(dc, br);
    // Arcs run counter-clockwise by default, so going from the right end (18,8) to the left end
    // (2,8) passes over the top. Swapping the two points would give the lower half.
    EXPECT_TRUE(Chord(dc, 2, 2, 18, 14, 18, 8, 2, 8));
    EXPECT_EQ(Px(10, 5), kBlue);
    EXPECT_EQ(Px(10, 11), W);

    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(br);
}

TEST_F(GdiTest, PolylineToDrawsFromTheCurrentPositionAndMovesIt)
{
    MoveToEx(dc, 2, 20, nullptr);
    const POINT pts[] = {{10, 20}, {10, 26}};
    EXPECT_TRUE(PolylineTo(dc, pts, 2));
    // Only the last point is left out: the corner belongs to the second segment.
    EXPECT_EQ(Row(20, 0, 12), "..#########.");
    EXPECT_EQ(Px(10, 25), 0u);
    EXPECT_EQ(Px(10, 26), W);
    POINT was{};
    MoveToEx(dc, 0, 0, &was);
    // The position moves to the final point (10,26), even though that pixel is not drawn.
    EXPECT_EQ(was.x, 10);
    EXPECT_EQ(was.y, 26);
    EXPECT_FALSE(PolylineTo(dc, pts, 0));
}

TEST_F(GdiTest, InversionFlipsThePixelsOfItsAreaOnly)
{
    RECT r{2, 2, 6, 5};
    EXPECT_TRUE(InvertRect(dc, &r));
    // White inverts to black, which Row shows as '#' in columns 2 to 5.
    EXPECT_EQ(Row(3, 0, 8), "..####..");
    EXPECT_EQ(Px(3, 5), W);
    EXPECT_TRUE(InvertRect(dc, &r));
    EXPECT_EQ(Row(3, 0, 8, W), "########") << "inverted twice, as before";

    HRGN rgn = CreateRectRgn(0, 10, 4, 12);
    HRGN other = CreateRectRgn(8, 10, 12, 12);
    // The result replaces the first region, leaving two separate blocks: columns 0 to 3 and 8 to
    // 11. The gap between them must not be inverted, which tells a region from its bounding box.
    // The second region is still the test's to delete.
    CombineRgn(rgn, rgn, other, RGN_OR);
    EXPECT_TRUE(InvertRgn(dc, rgn));
    EXPECT_EQ(Row(10, 0, 14), "####....####..");
    EXPECT_EQ(Row(12, 0, 14, W), "##############");
    DeleteObject(other);
    DeleteObject(rgn);
}

} // namespace
