// Raster operations on memory bitmaps: ternary blits, XOR drawing, colour-key and alpha blits,
// gradients, regions and clipping, DIBs, icons and window regions.
#include <cstring>
#include <vector>

#include "platform/win/gdi/ImageList.h"
#include "platform/win/gdi/ImageResource.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

using testsupport::Near;

// A memory DC with its own bitmap (32-bit with alpha when asked).
struct MemDc
{
    // Makes a DC and selects a new bitmap into it, keeping the previous one for the destructor.
    // With alpha the bitmap is a DIB section whose memory can be read and written through bits;
    // otherwise bits stays null.
    MemDc(int w, int h, bool alpha = false)
    {
        dc = CreateCompatibleDC(nullptr);
        if (alpha)
        {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = w;
            // A negative height makes the rows run top-down, so pixel x,y is bits[y * w + x].
            bi.bmiHeader.biHeight = -h;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                   nullptr, 0);
        }
        else
            bmp = CreateCompatibleBitmap(nullptr, w, h);
        old = SelectObject(dc, bmp);
    }
    ~MemDc()
    {
        // The bitmap must leave the DC first, because a bitmap that is still selected cannot be
        // deleted.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // Right and bottom of r are exclusive. The fill obeys the clip region and origin of the DC,
    // which the clipping test relies on.
    void Fill(COLORREF c, RECT r)
    {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // Gives CLR_INVALID for a point outside the bitmap or the clip region.
    COLORREF Px(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr; // DIB sections: BGRA words, top-down
};

// Fixture for drawing between memory bitmaps. Results are compared exactly where the operation is
// exact, and with Near where blending or gradients may round differently.
class RasterTest : public GuiTest
{
};

TEST_F(RasterTest, StampRopPaintsOnlyTheGlyphsWhitePixelsInTheBrushColour)
{
    // A 3x3 glyph: white cross on black.
    MemDc glyph(3, 3);
    glyph.Fill(RGB(0, 0, 0), {0, 0, 3, 3});
    // Column 1 and then row 1 are made white, which leaves the four corners of the glyph black.
    glyph.Fill(RGB(255, 255, 255), {1, 0, 2, 3});
    glyph.Fill(RGB(255, 255, 255), {0, 1, 3, 2});
    MemDc pane(6, 6);
    // A pane with two colours so that "unchanged" is visible per pixel.
    pane.Fill(RGB(10, 20, 30), {0, 0, 6, 6});
    pane.Fill(RGB(200, 100, 50), {0, 0, 6, 2});
    HBRUSH red = CreateSolidBrush(RGB(230, 0, 0));
    HGDIOBJ ob = SelectObject(pane.dc, red);
    // The glyph lands with its corner at 1,1, so glyph pixel 1,0 is pane pixel 2,1. White source
    // pixels must take the selected brush and black ones leave the pane as it was.
    ASSERT_TRUE(BitBlt(pane.dc, 1, 1, 3, 3, glyph.dc, 0, 0, 0x00E20746));
    SelectObject(pane.dc, ob);
    DeleteObject(red);
    EXPECT_EQ(pane.Px(2, 1), RGB(230, 0, 0)); // white glyph pixels
    EXPECT_EQ(pane.Px(2, 2), RGB(230, 0, 0));
    EXPECT_EQ(pane.Px(1, 2), RGB(230, 0, 0));
    EXPECT_EQ(pane.Px(1, 1), RGB(200, 100, 50)); // black glyph pixels keep the pane
    EXPECT_EQ(pane.Px(3, 3), RGB(10, 20, 30));
    EXPECT_EQ(pane.Px(0, 2), RGB(10, 20, 30)); // outside the blit
}

TEST_F(RasterTest, BlitRasterOperationsCombineSourcePatternAndDestination)
{
    // The bits are mixed so that the operations give different results. In the red channel 0xF0
    // and 0x3C yield 0x30 for AND, 0xFC for OR and 0xCC for XOR.
    const COLORREF S = RGB(0xF0, 0x0F, 0x55), D = RGB(0x3C, 0xC3, 0xAA), P = RGB(0x81, 0x42, 0x24);
    // Returns its argument unchanged: bitwise operations act on each channel alone, so whole
    // COLORREF values can be combined directly.
    auto bgr = [](COLORREF c) { return c; };
    struct Case
    {
        DWORD rop;
        COLORREF expect;
    } cases[] = {
        {SRCCOPY, S},
        {SRCAND, bgr(S & D)},
        {SRCPAINT, bgr(S | D)},
        {SRCINVERT, bgr(S ^ D)},
        {MERGECOPY, bgr(S & P)},
        {PATCOPY, P},
        {PATINVERT, bgr(P ^ D)},
        {DSTINVERT, bgr(~D & 0xFFFFFF)},
        {NOTSRCCOPY, bgr(~S & 0xFFFFFF)},
        {BLACKNESS, 0},
        {WHITENESS, RGB(255, 255, 255)},
    };
    MemDc src(2, 2);
    src.Fill(S, {0, 0, 2, 2});
    for (const Case& c : cases)
    {
        // A fresh destination for each operation, since the previous result would change D. The
        // blit covers 1,1 to 2,2, and pixel 0,0 shows that nothing outside it is touched.
        MemDc dst(4, 4);
        dst.Fill(D, {0, 0, 4, 4});
        HBRUSH b = CreateSolidBrush(P);
        HGDIOBJ ob = SelectObject(dst.dc, b);
        EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        SelectObject(dst.dc, ob);
        DeleteObject(b);
        EXPECT_EQ(dst.Px(1, 1), c.expect) << std::hex << c.rop;
        EXPECT_EQ(dst.Px(0, 0), D) << std::hex << c.rop;
    }
}

TEST_F(RasterTest, StretchBltScalesByPickingPixelsAndMirrorsWithNegativeSizes)
{
    MemDc src(2, 1);
    src.Fill(RGB(255, 0, 0), {0, 0, 1, 1});
    src.Fill(RGB(0, 0, 255), {1, 0, 2, 1});
    MemDc dst(8, 2);
    // Two source pixels over four columns: red fills columns 0 and 1, blue 2 and 3. Exact colours
    // at the seam show that pixels are picked and not mixed.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.Px(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(dst.Px(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(dst.Px(2, 0), RGB(0, 0, 255));
    EXPECT_EQ(dst.Px(3, 1), RGB(0, 0, 255));
    // A width of -2 from x = 8 covers columns 7 and 6, in that order, so the red first pixel ends
    // up on the right.
    ASSERT_TRUE(StretchBlt(dst.dc, 8, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.Px(6, 0), RGB(0, 0, 255));
    EXPECT_EQ(dst.Px(7, 0), RGB(255, 0, 0));
}

TEST_F(RasterTest, MonochromeBitmapsTakeTheDestinationColours)
{
    // 1 bits (white) become the background colour, 0 bits the text colour.
    const BYTE rows[2][2] = {{0x80, 0}, {0x40, 0}};
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ om = SelectObject(mdc, mono);
    MemDc dst(2, 2);
    SetTextColor(dst.dc, RGB(1, 2, 3));
    SetBkColor(dst.dc, RGB(200, 201, 202));
    BitBlt(dst.dc, 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.Px(0, 0), RGB(200, 201, 202));
    EXPECT_EQ(dst.Px(1, 0), RGB(1, 2, 3));
    EXPECT_EQ(dst.Px(1, 1), RGB(200, 201, 202));
    // Colour to monochrome: the source's background colour becomes white, the rest black.
    MemDc colour(2, 1);
    colour.Fill(RGB(9, 9, 9), {0, 0, 1, 1});
    colour.Fill(RGB(50, 60, 70), {1, 0, 2, 1});
    // In this direction the background colour of the source DC decides which pixels turn white,
    // not that of the destination.
    SetBkColor(colour.dc, RGB(50, 60, 70));
    BitBlt(mdc, 0, 0, 2, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(255, 255, 255));
    SelectObject(mdc, om);
    DeleteObject(mono);
    DeleteDC(mdc);
}

TEST_F(RasterTest, XorAndNotDrawingTwiceRestoresEveryPixel)
{
    MemDc m(30, 30);
    m.Fill(RGB(20, 120, 200), {0, 0, 30, 30});
    m.Fill(RGB(250, 5, 90), {0, 15, 30, 30});
    // Stored row by row, so pixel x,y is entry y * 30 + x.
    std::vector<COLORREF> before;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            before.push_back(m.Px(x, y));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(90, 200, 17));
    HGDIOBJ op = SelectObject(m.dc, pen);
    // Without the null brush, Rectangle would also fill its inside using the raster operation.
    HGDIOBJ ob = SelectObject(m.dc, GetStockObject(NULL_BRUSH));
    RECT focus{3, 3, 27, 20};
    // Each of these modes undoes itself. With XOR, a red of 20 and a pen red of 90 give 78, and 78
    // XOR 90 is 20 again.
    for (int rop : {R2_XORPEN, R2_NOT, R2_NOTXORPEN})
    {
        SetROP2(m.dc, rop);
        // Where shapes cross, a pixel is changed more than once in a pass, but both passes change
        // it equally often, so the total is even.
        for (int pass = 0; pass < 2; ++pass)
        {
            // A cross-hair and a rubber band, as the chart draws them.
            MoveToEx(m.dc, 0, 11, nullptr);
            LineTo(m.dc, 30, 11);
            MoveToEx(m.dc, 13, 0, nullptr);
            LineTo(m.dc, 13, 30);
            MoveToEx(m.dc, 2, 2, nullptr);
            LineTo(m.dc, 27, 24);
            Rectangle(m.dc, 5, 6, 22, 26);
            if (pass == 0)
            {
                // Shows that the first pass really drew. Otherwise the comparison below would also
                // succeed if nothing had been drawn at all.
                EXPECT_NE(m.Px(1, 11), before[11 * 30 + 1]) << rop;
            }
        }
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(m.Px(x, y), before[static_cast<size_t>(y * 30 + x)])
                    << "rop " << rop << " at " << x << "," << y;
    }
    SetROP2(m.dc, R2_COPYPEN);
    SetTextColor(m.dc, RGB(0, 0, 0));
    SetBkColor(m.dc, RGB(255, 255, 255));
    DrawFocusRect(m.dc, &focus);
    // Dots: every other pixel of the frame inverted, the others left.
    int changed = 0;
    // The top edge of the frame runs over columns 3 to 26, which is 24 pixels; every other one
    // makes 12.
    for (int x = 3; x < 27; ++x)
        changed += m.Px(x, 3) != before[3 * 30 + x];
    EXPECT_EQ(changed, 12);
    EXPECT_EQ(m.Px(10, 10), before[10 * 30 + 10]);
    DrawFocusRect(m.dc, &focus);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(m.Px(x, y), before[static_cast<size_t>(y * 30 + x)]);
    SelectObject(m.dc, op);
    SelectObject(m.dc, ob);
    DeleteObject(pen);
}

TEST_F(RasterTest, TransparentBltLeavesKeyColouredPixelsUntouched)
{
    // A COLORREF reads 0x00BBGGRR, so this is red 5, green 3 and blue 94. The near miss below has
    // blue 95.
    const COLORREF key = 0x5E0305;
    MemDc img(4, 2);
    img.Fill(key, {0, 0, 4, 2});
    img.Fill(RGB(255, 255, 0), {1, 0, 3, 1});
    img.Fill(RGB(5, 3, 95), {3, 1, 4, 2}); // one step off the key: drawn
    MemDc dst(8, 4);
    dst.Fill(RGB(40, 40, 40), {0, 0, 8, 4});
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 4, 2, img.dc, 0, 0, 4, 2, key));
    EXPECT_EQ(dst.Px(0, 0), RGB(40, 40, 40));
    EXPECT_EQ(dst.Px(1, 0), RGB(255, 255, 0));
    EXPECT_EQ(dst.Px(2, 1), RGB(40, 40, 40));
    EXPECT_EQ(dst.Px(3, 1), RGB(5, 3, 95));
    // Stretched to twice the size.
    ASSERT_TRUE(TransparentBlt(dst.dc, 0, 2, 8, 2, img.dc, 0, 0, 4, 1, key));
    // Source pixel n covers columns 2n and 2n + 1. Yellow pixels 1 and 2 thus fill columns 2 to 5,
    // while the key at 0 and 3 leaves columns 0, 1, 6 and 7 alone.
    EXPECT_EQ(dst.Px(1, 2), RGB(40, 40, 40));
    EXPECT_EQ(dst.Px(2, 3), RGB(255, 255, 0));
    EXPECT_EQ(dst.Px(5, 2), RGB(255, 255, 0));
    EXPECT_EQ(dst.Px(6, 2), RGB(40, 40, 40));
    // Unlike StretchBlt, a negative size is refused here and not taken as mirroring.
    EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, -1, 2, img.dc, 0, 0, 4, 2, key));
}

TEST_F(RasterTest, AlphaBlendConstantAndPremultipliedPerPixel)
{
    MemDc src(3, 1, true);
    ASSERT_NE(src.bits, nullptr);
    // Premultiplied BGRA: opaque red, half-transparent green (0,128 of 255 at alpha 128),
    // fully transparent.
    src.bits[0] = 0xFFFF0000u;
    src.bits[1] = 0x80008000u;
    src.bits[2] = 0x00000000u;
    MemDc dst(3, 2);
    dst.Fill(RGB(0, 0, 200), {0, 0, 3, 2});
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, perPixel));
    EXPECT_EQ(dst.Px(0, 0), RGB(255, 0, 0));
    // The source is added to what its alpha leaves of the destination: green is 128, and blue is
    // 200 * 127 / 255, about 100.
    EXPECT_TRUE(Near(dst.Px(1, 0), RGB(0, 128, 100))) << std::hex << dst.Px(1, 0);
    EXPECT_EQ(dst.Px(2, 0), RGB(0, 0, 200));
    // Constant alpha alone: the source's own alpha is not used.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 64, 0};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 1, 3, 1, src.dc, 0, 0, 3, 1, constant));
    // At constant alpha 64 red becomes 64, and blue 200 * 191 / 255, about 150. The third pixel
    // counts as plain black here, so it darkens the destination although its own alpha is 0.
    EXPECT_TRUE(Near(dst.Px(0, 1), RGB(64, 0, 150))) << std::hex << dst.Px(0, 1);
    EXPECT_TRUE(Near(dst.Px(2, 1), RGB(0, 0, 150)));
    // Both: the per-pixel alpha scaled by the constant.
    MemDc both(1, 1);
    both.Fill(RGB(0, 0, 200), {0, 0, 1, 1});
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, AC_SRC_ALPHA};
    // Reads the green pixel at source x = 1. Its alpha and its green both shrink to about 128 *
    // 128 / 255 = 64, which leaves about 150 of the blue.
    ASSERT_TRUE(AlphaBlend(both.dc, 0, 0, 1, 1, src.dc, 1, 0, 1, 1, half));
    EXPECT_TRUE(Near(both.Px(0, 0), RGB(0, 64, 150))) << std::hex << both.Px(0, 0);
    // A source rectangle outside the source fails.
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 3, 1, src.dc, 1, 0, 3, 1, perPixel));
}

TEST_F(RasterTest, AlphaBlendIntoA32BitDibKeepsTheCombinedAlpha)
{
    MemDc src(1, 1, true), dst(1, 1, true);
    src.bits[0] = 0x80400000u; // premultiplied red 64 at alpha 128
    dst.bits[0] = 0x00000000u;
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Over a fully transparent destination nothing is added, so the word must arrive unchanged,
    // including its alpha byte.
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
    EXPECT_EQ(dst.bits[0], 0x80400000u);
}

TEST_F(RasterTest, GradientFillRunsBetweenTheVertexColours)
{
    MemDc m(11, 11);
    // Vertex channels are 16 bits wide, so 0xFF00 stands for 255. The second vertex lies at the
    // exclusive right and bottom edge.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0xFF00, 0}, {11, 5, 0xFF00, 0, 0, 0}};
    GRADIENT_RECT gr{0, 1};
    ASSERT_TRUE(GradientFill(m.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(m.Px(0, 0), RGB(0, 0, 255));
    // Column 10 is 10/11 of the way across: red is about 231 and blue about 23. The end colour
    // itself would fall on column 11, outside the rectangle.
    EXPECT_TRUE(Near(m.Px(10, 4), RGB(231, 0, 23), 2)) << std::hex << m.Px(10, 4);
    EXPECT_EQ(m.Px(0, 5), 0u); // bottom edge excluded
    TRIVERTEX w[2] = {{0, 5, 0xFF00, 0xFF00, 0xFF00, 0}, {11, 11, 0, 0, 0, 0}};
    ASSERT_TRUE(GradientFill(m.dc, w, 2, &gr, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(m.Px(3, 5), RGB(255, 255, 255));
    EXPECT_EQ(m.Px(3, 8), m.Px(9, 8)); // constant along a row
    // The last of six rows is 5/6 of the way to black, which leaves about 255 / 6 = 42.
    EXPECT_LT(GetRValue(m.Px(3, 10)), 50);
    GRADIENT_RECT bad{0, 7};
    // Index 7 points past the two vertices passed in, so the call must fail.
    EXPECT_FALSE(GradientFill(m.dc, w, 2, &bad, 1, GRADIENT_FILL_RECT_V));
}

TEST_F(RasterTest, RegionsContainTheirPoints)
{
    // A five-pointed star whose edges cross. Its centre is enclosed twice, so ALTERNATE leaves a
    // hole there while WINDING fills it; point 10,10 tells the two apart.
    const POINT star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    HRGN rect = CreateRectRgn(0, 0, 10, 10);
    HRGN ellipse = CreateEllipticRgn(0, 0, 20, 10);
    HRGN round = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN wind = CreatePolygonRgn(star, 5, WINDING);
    // CombineRgn writes into an existing region, so an empty one is made first.
    HRGN combo = CreateRectRgn(0, 0, 0, 0);
    // The rectangle without the ellipse leaves separate corner pieces. Point 0,0 stays in, 5,5 is
    // removed, and 15,5 was never in the rectangle.
    EXPECT_EQ(CombineRgn(combo, rect, ellipse, RGN_DIFF), COMPLEXREGION);
    struct Case
    {
        HRGN rgn;
        int x, y;
        bool in;
    } cases[] = {
        {rect, 0, 0, true},      {rect, 9, 9, true},     {rect, 10, 5, false},
        {rect, 5, 10, false},    {ellipse, 10, 5, true}, {ellipse, 0, 0, false},
        {ellipse, 19, 0, false}, {round, 10, 0, true},   {round, 0, 0, false},
        {round, 2, 10, true},    {alt, 10, 3, true},     {alt, 10, 10, false},
        {wind, 10, 10, true},    {wind, 1, 19, false},   {combo, 0, 0, true},
        {combo, 5, 5, false},    {combo, 15, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtInRegion(c.rgn, c.x, c.y) != FALSE, c.in) << c.x << "," << c.y;
    // Rectangles made into region data and back.
    DWORD size = GetRegionData(combo, 0, nullptr);
    // The first call, with no buffer, returned the number of bytes needed; the second one fills a
    // buffer of that size.
    std::vector<char> data(size);
    ASSERT_EQ(GetRegionData(combo, size, reinterpret_cast<RGNDATA*>(data.data())), size);
    HRGN back = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data()));
    EXPECT_TRUE(EqualRgn(back, combo));
    // A count larger than the buffer is refused.
    reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount += 5;
    EXPECT_EQ(ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data())), nullptr);
    for (HRGN h : {rect, ellipse, round, alt, wind, combo, back})
        DeleteObject(h);
}

TEST_F(RasterTest, ClipRegionsLimitDrawingAndSaveDcRestoresThem)
{
    MemDc m(20, 20);
    m.Fill(RGB(255, 255, 255), {0, 0, 20, 20});
    HRGN ell = CreateEllipticRgn(0, 0, 20, 20);
    // Saved before the clip is set, so that one RestoreDC removes both the ellipse and the
    // excluded square.
    int saved = SaveDC(m.dc);
    SelectClipRgn(m.dc, ell);
    ExcludeClipRect(m.dc, 8, 8, 12, 12);
    RECT box;
    EXPECT_EQ(GetClipBox(m.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 20);
    // Asks for the whole bitmap, but the clip lets through just the ellipse without its middle
    // square. The white pixels found after RestoreDC prove it.
    m.Fill(RGB(0, 0, 0), {0, 0, 20, 20});
    EXPECT_EQ(m.Px(0, 0), CLR_INVALID); // outside the clip
    EXPECT_EQ(m.Px(10, 2), 0u);
    EXPECT_EQ(m.Px(10, 10), CLR_INVALID);
    RestoreDC(m.dc, saved);
    EXPECT_EQ(m.Px(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(m.Px(10, 10), RGB(255, 255, 255));
    // FillRgn and FrameRgn take logical coordinates.
    SetViewportOrgEx(m.dc, 5, 5, nullptr);
    // With the origin at 5,5 the region covers device pixels 5 to 8 in both directions. A frame
    // one pixel wide touches 5,5 and 8,8 but not 6,6.
    HRGN r = CreateRectRgn(0, 0, 4, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FrameRgn(m.dc, r, red, 1, 1);
    // GetPixel takes logical coordinates too, so the origin is reset before the device pixels are
    // checked.
    SetViewportOrgEx(m.dc, 0, 0, nullptr);
    EXPECT_EQ(m.Px(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(m.Px(8, 8), RGB(255, 0, 0));
    EXPECT_NE(m.Px(6, 6), RGB(255, 0, 0));
    DeleteObject(red);
    DeleteObject(r);
    DeleteObject(ell);
}

TEST_F(RasterTest, PieAndArcStayInsideTheirBox)
{
    MemDc m(40, 40);
    m.Fill(RGB(255, 255, 255), {0, 0, 40, 40});
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ ob = SelectObject(m.dc, b);
    // The quarter from 3 o'clock counter-clockwise to 12 o'clock: the top-right quarter.
    Pie(m.dc, 0, 0, 40, 40, 40, 20, 20, 0);
    // The three points checked lie 8 pixels from the centre 20,20 in both directions, each in a
    // different quarter.
    EXPECT_EQ(m.Px(28, 12), RGB(0, 0, 255));
    EXPECT_EQ(m.Px(12, 12), RGB(255, 255, 255));
    EXPECT_EQ(m.Px(28, 28), RGB(255, 255, 255));
    // Arcs do not fill.
    Arc(m.dc, 0, 0, 40, 40, 0, 20, 40, 20); // bottom half of the outline
    EXPECT_EQ(m.Px(20, 30), RGB(255, 255, 255));
    int outline = 0;
    // Looks for the outline within four rows and does not fix the exact one; a count of 1 also
    // shows that the line is one pixel thick.
    for (int y = 36; y < 40; ++y)
        outline += m.Px(20, y) == 0u;
    EXPECT_EQ(outline, 1);
    SelectObject(m.dc, ob);
    DeleteObject(b);
}

TEST_F(RasterTest, DibSectionBitsAndGetDIBitsSeeTheSamePixels)
{
    MemDc m(3, 2, true);
    m.Fill(RGB(1, 2, 3), {0, 0, 3, 2});
    SetPixel(m.dc, 2, 1, RGB(10, 20, 30));
    // Entry 5 is row 1, column 2 of a bitmap 3 wide. The word reads 0xAARRGGBB, so 10, 20, 30
    // becomes 0A141E; the mask leaves out the alpha byte.
    EXPECT_EQ(m.bits[5] & 0xFFFFFF, 0x0A141Eu);
    m.bits[0] = 0x7F102030u;
    EXPECT_EQ(m.Px(0, 0), RGB(0x10, 0x20, 0x30));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Without a buffer the call just fills in the header, which is then used for the real read
    // below.
    ASSERT_EQ(GetDIBits(m.dc, m.bmp, 0, 0, nullptr, &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bi.bmiHeader.biWidth, 3);
    EXPECT_EQ(bi.bmiHeader.biHeight, 2);
    // Bottom-up rows as asked: the first row read is the bottom one.
    std::vector<DWORD> rows(6);
    ASSERT_EQ(GetDIBits(m.dc, m.bmp, 0, 2, rows.data(), &bi, DIB_RGB_COLORS), 2);
    // With a positive height, rows[0] to rows[2] hold the bottom row and rows[3] to rows[5] the
    // top one. So rows[2] is bits[5], and rows[3] is bits[0].
    EXPECT_EQ(rows[2], m.bits[5]);
    EXPECT_EQ(rows[3], 0x7F102030u);
    bi.bmiHeader.biHeight = -2;
    rows.assign(6, 0);
    rows[0] = 0xFF445566u;
    ASSERT_EQ(SetDIBits(m.dc, m.bmp, 0, 1, rows.data(), &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(m.bits[0], 0xFF445566u);
    BITMAP bm{};
    GetObject(m.bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 12);
}

// A 2x2 32-bit BMP file: top row red and transparent, bottom row green and blue.
std::vector<BYTE> SmallBmp()
{
    // 14 bytes of file header and 40 of info header come before the pixels; 16 bytes hold the four
    // 32-bit pixels.
    std::vector<BYTE> f(54 + 16, 0);
    // Writes the lowest byte first, as the BMP format requires, whatever the byte order of the
    // machine.
    auto put32 = [&](size_t off, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            f[off + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2); // bottom-up
    f[26] = 1;
    f[28] = 32;
    put32(54, 0xFF00FF00u); // bottom-left green
    put32(58, 0xFF0000FFu); // bottom-right blue
    put32(62, 0xFFFF0000u); // top-left red
    put32(66, 0xFFFFFFFFu); // top-right white
    return f;
}

TEST_F(RasterTest, BitmapsAndIconsLoadFromImageResources)
{
    pelvar::RegisterImageResource(IMAGE_BITMAP, 4711, SmallBmp());
    HBITMAP bmp = LoadBitmap(nullptr, MAKEINTRESOURCE(4711));
    ASSERT_NE(bmp, nullptr);
    BITMAP bm{};
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ ob = SelectObject(dc, bmp);
    // The red stored in the second row of the file shows up at the top, since the rows are stored
    // bottom-up.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
    SelectObject(dc, ob);
    DeleteDC(dc);
    DeleteObject(bmp);
    // Nothing was registered under this number, so loading must give null.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(4712)), nullptr);

    // An icon made of a colour bitmap and a mask: white mask pixels are transparent.
    MemDc colour(2, 2), mask(2, 2);
    colour.Fill(RGB(200, 0, 0), {0, 0, 2, 2});
    mask.Fill(RGB(0, 0, 0), {0, 0, 2, 2});
    mask.Fill(RGB(255, 255, 255), {1, 0, 2, 2});
    // Both bitmaps are taken out of their DCs while the icon is made from them, and selected again
    // afterwards. The icon gets copies, so MemDc still owns and deletes the originals.
    SelectObject(colour.dc, colour.old);
    SelectObject(mask.dc, mask.old);
    ICONINFO ii{TRUE, 0, 0, mask.bmp, colour.bmp};
    HICON icon = CreateIconIndirect(&ii);
    SelectObject(colour.dc, colour.bmp);
    SelectObject(mask.dc, mask.bmp);
    ASSERT_NE(icon, nullptr);
    MemDc dst(6, 6);
    dst.Fill(RGB(0, 80, 0), {0, 0, 6, 6});
    // The 2x2 icon is stretched to 4x4 from 1,1, so each icon pixel covers 2x2. The masked right
    // column becomes columns 3 and 4, where the background stays.
    ASSERT_TRUE(DrawIconEx(dst.dc, 1, 1, icon, 4, 4, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(dst.Px(1, 1), RGB(200, 0, 0));
    EXPECT_EQ(dst.Px(4, 4), RGB(0, 80, 0));
    EXPECT_EQ(dst.Px(0, 0), RGB(0, 80, 0));
    DestroyIcon(icon);
}

TEST_F(RasterTest, WindowRegionShapesTheWindow)
{
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr));
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // ERROR is the answer for a window that has no region; probe merely receives a copy when there
    // is one.
    EXPECT_EQ(GetWindowRgn(h, probe), ERROR);
    HRGN shape = CreateRoundRectRgn(0, 0, 40, 30, 12, 12);
    EXPECT_EQ(SetWindowRgn(h, shape, TRUE), 1);
    EXPECT_EQ(GetObjectType(shape), 0u); // the window owns and freed it
    EXPECT_EQ(GetWindowRgn(h, probe), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(probe, 0, 0));
    EXPECT_TRUE(PtInRegion(probe, 20, 15));
    // A null region removes the shape and makes the window a full rectangle again.
    SetWindowRgn(h, nullptr, TRUE);
    EXPECT_EQ(GetWindowRgn(h, probe), ERROR);
    DeleteObject(probe);
}

} // namespace

namespace
{

TEST_F(RasterTest, ImageListsCutStripsAndDrawWithTheirMask)
{
    // A strip of two 3x2 images; the key colour is transparent.
    MemDc strip(6, 2);
    strip.Fill(RGB(255, 0, 255), {0, 0, 6, 2});
    // Image 0 is columns 0 to 2, green except for column 2. Image 1 is columns 3 to 5, with red in
    // its two right columns of the top row only.
    strip.Fill(RGB(10, 200, 10), {0, 0, 2, 2});
    strip.Fill(RGB(200, 10, 10), {4, 0, 6, 1});
    // The bitmap leaves its DC while the list reads it, and goes back in after Add.
    SelectObject(strip.dc, strip.old);
    CImageList list;
    ASSERT_TRUE(list.Create(3, 2, ILC_COLOR32 | ILC_MASK, 0, 1));
    // Add returns the index of the first new image. The strip is 6 wide and images are 3 wide, so
    // one call adds two.
    EXPECT_EQ(list.Add(CBitmap::FromHandle(strip.bmp), RGB(255, 0, 255)), 0);
    SelectObject(strip.dc, strip.bmp);
    EXPECT_EQ(list.GetImageCount(), 2);
    MemDc dst(8, 4);
    dst.Fill(RGB(1, 2, 3), {0, 0, 8, 4});
    // Image 1 is drawn at 2,1: its red pixel 1,0 lands on 3,1, while key pixels 0,0 and 1,1 leave
    // 2,1 and 3,2 as they were.
    ASSERT_TRUE(ImageList_Draw(list, 1, dst.dc, 2, 1, ILD_TRANSPARENT));
    EXPECT_EQ(dst.Px(3, 1), RGB(200, 10, 10));
    EXPECT_EQ(dst.Px(2, 1), RGB(1, 2, 3)); // key-coloured: left
    EXPECT_EQ(dst.Px(3, 2), RGB(1, 2, 3));
    // The icon of an image, its mask black where the glyph is.
    HICON icon = list.ExtractIcon(0);
    ICONINFO ii{};
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted below in
    // addition to destroying the icon.
    ASSERT_TRUE(GetIconInfo(icon, &ii));
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ om = SelectObject(mdc, ii.hbmMask);
    EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mdc, 2, 0), RGB(255, 255, 255));
    SelectObject(mdc, om);
    DeleteDC(mdc);
    DeleteObject(ii.hbmMask);
    DeleteObject(ii.hbmColor);
    DestroyIcon(icon);
    // The list holds images 0 and 1, so index 2 is just past the end and must be refused.
    EXPECT_FALSE(ImageList_Draw(list, 2, dst.dc, 0, 0, ILD_NORMAL));
    // Clears the temporary wrapper that CBitmap::FromHandle made above for the strip's bitmap.
    CGdiObject::DeleteTempMap();
}

} // namespace
