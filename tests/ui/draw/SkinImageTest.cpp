// Skin image drawing into a 32-bit target image: the natural, stretched and nine-grid modes, the
// buffered blend, and the memory DC that the drawing goes through.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"
#include "ui/draw/MyMemDC.h"
#include "ui/draw/SkinImage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

const COLORREF kImageBack = RGB(1, 2, 3);

// A 20 x 20 image whose nine parts (4-pixel borders) each have their own colour.
COLORREF PartColor(int col, int row)
{
    return RGB(40 + 60 * col, 40 + 60 * row, 200);
}

void MakeNineGridImage(CImage& image)
{
    ASSERT_TRUE(image.Create(20, 20, 32));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const int col = x < 4 ? 0 : (x < 16 ? 1 : 2);
            const int row = y < 4 ? 0 : (y < 16 ? 1 : 2);
            image.SetPixel(x, y, PartColor(col, row));
        }
}

// A target image filled with kImageBack, drawn into through its DC.
class Target
{
public:
    Target(int cx, int cy)
    {
        m_image.Create(cx, cy, 32);
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                m_image.SetPixel(x, y, kImageBack);
        m_pDC = CDC::FromHandle(m_image.GetDC());
    }
    ~Target() { m_image.ReleaseDC(); }
    CDC* DC() { return m_pDC; }
    COLORREF At(int x, int y) const { return m_image.GetPixel(x, y); }

private:
    CImage m_image;
    CDC* m_pDC = nullptr;
};

// Which part of the grid a destination pixel must come from, for a destination rectangle.
COLORREF ExpectedNineGrid(const CRect& rc, int x, int y)
{
    if (!rc.PtInRect(CPoint(x, y)))
        return kImageBack;
    const int col = x < rc.left + 4 ? 0 : (x < rc.right - 4 ? 1 : 2);
    const int row = y < rc.top + 4 ? 0 : (y < rc.bottom - 4 ? 1 : 2);
    return PartColor(col, row);
}

TEST(SkinImage, NineGridKeepsFourPixelBordersAndStretchesTheRest)
{
    CImage image;
    MakeNineGridImage(image);
    struct Case
    {
        CRect dest;
    } cases[] = {
        {CRect(0, 0, 20, 20)}, // the image's own size: 4-pixel borders, 12 x 12 centre
        {CRect(3, 5, 43, 35)}, // larger and moved
        {CRect(2, 2, 12, 11)}, // smaller than the image: the centre shrinks
        {CRect(0, 0, 8, 8)},   // no room for edges or centre: corners only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dest.left << "," << c.dest.top << " " << c.dest.Width()
                                        << "x" << c.dest.Height());
        Target target(50, 40);
        DrawSkinImage(CRect(7, 7, 9, 9), SKINIMAGE_NINEGRID, &image, c.dest, target.DC());
        int nWrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                if (target.At(x, y) != ExpectedNineGrid(c.dest, x, y) && ++nWrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        EXPECT_EQ(nWrong, 0);
    }
}

TEST(SkinImage, NineGridTooSmallForItsBordersDrawsNoMirroredParts)
{
    CImage image;
    MakeNineGridImage(image);
    Target target(20, 20);
    // 6 x 6: the corners overlap, edges and centre have no room; nothing outside is touched.
    DrawSkinImage(CRect(), SKINIMAGE_NINEGRID, &image, CRect(5, 5, 11, 11), target.DC());
    EXPECT_EQ(target.At(4, 4), kImageBack);
    EXPECT_EQ(target.At(11, 11), kImageBack);
    EXPECT_EQ(target.At(5, 5), PartColor(0, 0));
    EXPECT_EQ(target.At(10, 10), PartColor(2, 2));
}

TEST(SkinImage, NaturalAndStretchedModesUseTheSourceRectangle)
{
    CImage image;
    MakeNineGridImage(image);
    {
        // Natural: the source's own size at the destination's top-left, whatever its size.
        Target target(30, 30);
        DrawSkinImage(CRect(16, 0, 20, 4), SKINIMAGE_NATURAL, &image, CRect(10, 10, 30, 30),
                      target.DC());
        EXPECT_EQ(target.At(10, 10), PartColor(2, 0));
        EXPECT_EQ(target.At(13, 13), PartColor(2, 0));
        EXPECT_EQ(target.At(14, 14), kImageBack);
        EXPECT_EQ(target.At(9, 9), kImageBack);
    }
    {
        // Stretched: the centre part over the whole destination.
        Target target(30, 30);
        DrawSkinImage(CRect(4, 4, 16, 16), SKINIMAGE_STRETCH, &image, CRect(0, 0, 30, 24),
                      target.DC());
        EXPECT_EQ(target.At(0, 0), PartColor(1, 1));
        EXPECT_EQ(target.At(29, 23), PartColor(1, 1));
        EXPECT_EQ(target.At(29, 24), kImageBack);
    }
    for (int nMode : {1, 4, -1})
    {
        Target target(30, 30);
        DrawSkinImage(CRect(0, 0, 20, 20), nMode, &image, CRect(0, 0, 30, 30), target.DC());
        EXPECT_EQ(target.At(0, 0), kImageBack) << "mode " << nMode;
    }
    // Without an image, a bitmap or a DC nothing happens.
    CImage empty;
    Target target(30, 30);
    DrawSkinImage(CRect(0, 0, 20, 20), SKINIMAGE_STRETCH, &empty, CRect(0, 0, 30, 30), target.DC());
    DrawSkinImage(CRect(0, 0, 20, 20), SKINIMAGE_STRETCH, nullptr, CRect(0, 0, 30, 30),
                  target.DC());
    DrawSkinImage(CRect(0, 0, 20, 20), SKINIMAGE_STRETCH, &image, CRect(0, 0, 30, 30), nullptr);
    DrawImageBuffered(&empty, target.DC(), 0, 0);
    DrawImageBuffered(&image, nullptr, 0, 0);
    EXPECT_EQ(target.At(0, 0), kImageBack);
}

TEST(SkinImage, BufferedDrawingBlendsOverWhatTheTargetHolds)
{
    // Left half opaque green, right half fully transparent (premultiplied zero).
    CImage image;
    ASSERT_TRUE(image.Create(10, 4, 32, CImage::createAlphaChannel));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x)
            *static_cast<DWORD*>(image.GetPixelAddress(x, y)) = x < 5 ? 0xFF00C800u : 0u;
    Target target(20, 10);
    DrawImageBuffered(&image, target.DC(), 6, 3);
    EXPECT_EQ(target.At(6, 3), RGB(0, 200, 0));
    EXPECT_EQ(target.At(10, 6), RGB(0, 200, 0));
    EXPECT_EQ(target.At(11, 3), kImageBack); // transparent: the target shows through
    EXPECT_EQ(target.At(15, 6), kImageBack);
    EXPECT_EQ(target.At(5, 3), kImageBack);
    EXPECT_EQ(target.At(6, 7), kImageBack);
}

TEST(SkinImage, MemoryDcDrawsAndCopiesBackAtTheRectanglesCoordinates)
{
    Target target(40, 30);
    const CRect rc(10, 5, 30, 25);
    {
        CMyMemDC memDC(rc, target.DC());
        CBitmap* pOld = memDC.SelectObject(memDC.GetBitmap());
        memDC.FillSolidRect(rc, RGB(250, 0, 0));
        memDC.FillSolidRect(CRect(12, 7, 14, 9), RGB(0, 0, 250));
        EXPECT_TRUE(memDC.CopyTo(target.DC()));
        memDC.SelectObject(pOld);
    }
    EXPECT_EQ(target.At(10, 5), RGB(250, 0, 0));
    EXPECT_EQ(target.At(29, 24), RGB(250, 0, 0));
    EXPECT_EQ(target.At(12, 7), RGB(0, 0, 250));
    EXPECT_EQ(target.At(9, 5), kImageBack);
    EXPECT_EQ(target.At(30, 24), kImageBack);
    EXPECT_EQ(target.At(10, 25), kImageBack);
}

// A 4 x 1 image with an alpha channel, premultiplied as the skin images arrive: the key colour
// magenta (opaque), red at half strength, a fully transparent pixel, opaque green.
void MakeAlphaImage(CImage& image)
{
    ASSERT_TRUE(image.Create(4, 1, 32, CImage::createAlphaChannel));
    const uint32_t pixels[4] = {0xFFFF00FFu, 0x80800000u, 0x00000000u, 0xFF00C800u};
    for (int x = 0; x < 4; ++x)
        *static_cast<uint32_t*>(image.GetPixelAddress(x, 0)) = pixels[x];
}

TEST(SkinImage, ImageAtTestsTheTransparentColourBeforeTheAlphaChannel)
{
    CImage image;
    MakeAlphaImage(image);
    image.SetTransparentColor(RGB(255, 0, 255));
    Target target(10, 4);
    DrawImageAt(&image, 3, target.DC(), 2);
    EXPECT_EQ(target.At(3, 2), kImageBack); // the key colour's pixel keeps the target's
    EXPECT_EQ(target.At(6, 2), RGB(0, 200, 0));
    EXPECT_EQ(target.At(2, 2), kImageBack);
    EXPECT_EQ(target.At(7, 2), kImageBack);
    EXPECT_EQ(target.At(3, 1), kImageBack);
}

TEST(SkinImage, ImageAtBlendsPremultipliedAlphaOnceAndCopiesPlainImages)
{
    CImage alpha;
    MakeAlphaImage(alpha);
    Target target(10, 4);
    DrawImageAt(&alpha, 0, target.DC(), 0);
    EXPECT_EQ(target.At(0, 0), RGB(255, 0, 255));
    // Half-strength red over the background: multiplying by alpha again would give about 64.
    const COLORREF clrHalf = target.At(1, 0);
    EXPECT_NEAR(GetRValue(clrHalf), 128, 2);
    EXPECT_EQ(target.At(2, 0), kImageBack);
    EXPECT_EQ(target.At(3, 0), RGB(0, 200, 0));

    CImage plain;
    ASSERT_TRUE(plain.Create(2, 2, 24));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            plain.SetPixel(x, y, RGB(10, 20, 30));
    DrawImageAt(&plain, 5, target.DC(), 1);
    EXPECT_EQ(target.At(5, 1), RGB(10, 20, 30));
    EXPECT_EQ(target.At(6, 2), RGB(10, 20, 30));
    EXPECT_EQ(target.At(7, 2), kImageBack);

    // Nothing without a DC or an image.
    DrawImageAt(&plain, 0, nullptr, 0);
    DrawImageAt(nullptr, 0, target.DC(), 0);
    EXPECT_EQ(target.At(0, 0), RGB(255, 0, 255));
}

TEST(SkinImage, RoundRectOutlinesWithThePenAndFillsWithTheBrush)
{
    Target target(24, 24);
    CPen pen(PS_SOLID, 1, RGB(200, 0, 0));
    CBrush brush(RGB(0, 0, 200));
    CPen* pOldPen = target.DC()->SelectObject(&pen);
    CBrush* pOldBrush = target.DC()->SelectObject(&brush);
    DrawRoundRect(CRect(2, 2, 20, 20), target.DC(), 6, 6);
    target.DC()->SelectObject(pOldPen);
    target.DC()->SelectObject(pOldBrush);
    EXPECT_EQ(target.At(10, 10), RGB(0, 0, 200));
    EXPECT_EQ(target.At(2, 10), RGB(200, 0, 0));
    EXPECT_EQ(target.At(10, 2), RGB(200, 0, 0));
    EXPECT_EQ(target.At(2, 2), kImageBack); // the corner is rounded off
    EXPECT_EQ(target.At(21, 10), kImageBack);
}

} // namespace
