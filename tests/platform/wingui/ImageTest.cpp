// CImage files and blits, and GDI+ drawing on DCs and bitmaps.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win/gdi/GdiPlus.h"
#include "platform/win/gdi/Image.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

using testsupport::Near;

// Keeps the files of a test in a directory named after the process id, so that test processes
// running at once stay apart.
class ImageTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        dir =
            std::filesystem::temp_directory_path() / ("pelvar_image_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        GuiTest::TearDown();
    }
    std::string File(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

// A white memory bitmap to draw on, owning its DC and bitmap. The white ground makes blends easy
// to predict: a colour at alpha 128 lets 127 of the 255 show through.
struct Canvas
{
    Canvas(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(nullptr, w, h);
        old = SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas()
    {
        // The old bitmap goes back first, because GDI does not delete one that is still selected
        // into a DC.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    COLORREF Px(int x, int y) const { return GetPixel(dc, x, y); }
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

// Colour bands, the last pixel half-transparent.
void Paint(CImage& img)
{
    // For a 4 by 3 image blue runs from 0 to 120, green from 0 to 160 and red from 200 down to
    // 110. Wider than 7 or higher than 4 pixels, the values would wrap.
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
        {
            auto* px = static_cast<BYTE*>(img.GetPixelAddress(x, y));
            px[0] = static_cast<BYTE>(40 * x);       // blue
            px[1] = static_cast<BYTE>(80 * y);       // green
            px[2] = static_cast<BYTE>(200 - 30 * x); // red
            px[3] = 255;
        }
    static_cast<BYTE*>(img.GetPixelAddress(img.GetWidth() - 1, img.GetHeight() - 1))[3] = 128;
}

TEST_F(ImageTest, SaveAndLoadRoundTripPerFormat)
{
    // GUID_NULL leaves Save to pick the format from the extension. The .dat case names PNG
    // explicitly, so it also shows that Load goes by the content of the file and not by its name.
    struct Case
    {
        const char* name;
        GUID format;
        int tolerance;
        bool keepsAlpha;
    } cases[] = {
        {"a.png", GUID_NULL, 0, true},
        {"b.bmp", Gdiplus::ImageFormatBMP, 0, false},
        {"c.jpg", Gdiplus::ImageFormatJPEG, 90, false}, // chroma shared between neighbours
        {"d.dat", Gdiplus::ImageFormatPNG, 0, true},
    };
    for (const Case& c : cases)
    {
        CImage img;
        ASSERT_TRUE(img.Create(4, 3, 32, CImage::createAlphaChannel));
        Paint(img);
        ASSERT_EQ(img.Save(File(c.name).c_str(), c.format), S_OK) << c.name;
        CImage back;
        ASSERT_EQ(back.Load(File(c.name).c_str()), S_OK) << c.name;
        EXPECT_EQ(back.GetWidth(), 4);
        EXPECT_EQ(back.GetHeight(), 3);
        // Even a JPEG, stored without alpha, loads as 32 bits per pixel. The positive pitch of 4 *
        // 4 bytes means that the rows lie top-down.
        EXPECT_EQ(back.GetBPP(), 32);
        EXPECT_EQ(back.GetPitch(), 16);
        // Column 3 is left out because it holds the half-transparent pixel, which is checked by
        // its alpha further down.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_TRUE(Near(back.GetPixel(x, y), img.GetPixel(x, y), c.tolerance))
                    << c.name << " " << x << "," << y;
        EXPECT_EQ(back.HasAlphaChannel(), c.keepsAlpha) << c.name;
        if (c.keepsAlpha)
        {
            // Row 2, column 3 is pixel index 11; its alpha is byte 47, the last of 48.
            EXPECT_EQ(static_cast<const BYTE*>(back.GetBits())[(2 * 4 + 3) * 4 + 3], 128);
        }
    }
}

TEST_F(ImageTest, LoadRefusesMissingAndDamagedFiles)
{
    CImage img;
    EXPECT_TRUE(FAILED(img.Load(File("none.png").c_str())));
    EXPECT_TRUE(img.IsNull());
    {
        // The block closes the stream, so the bytes are written out before Load opens the file.
        // They begin with a real PNG signature, so the failure has to come from what follows it.
        std::ofstream f(File("bad.png"), std::ios::binary);
        f << "\x89PNG\r\n\x1a\n garbage that is not a picture";
    }
    EXPECT_TRUE(FAILED(img.Load(File("bad.png").c_str())));
    // A failed load leaves the image empty, and an empty image refuses both to draw and to save.
    EXPECT_TRUE(img.IsNull());
    EXPECT_FALSE(img.Draw(nullptr, 0, 0));
    EXPECT_TRUE(FAILED(img.Save(File("x.png").c_str())));
}

TEST_F(ImageTest, DrawBlendsAlphaImagesAndLeavesTheKeyOfTransparentOnes)
{
    CImage img;
    ASSERT_TRUE(img.Create(2, 1, 32, CImage::createAlphaChannel));
    // Pixels are 0xAARRGGBB here, while COLORREF is 0x00BBGGRR, so red and blue trade places
    // between bits and the values read back.
    auto* bits = static_cast<DWORD*>(img.GetBits());
    bits[0] = 0xFF0000FFu; // opaque blue
    bits[1] = 0x80800000u; // red 255 at alpha 128, premultiplied
    Canvas c(4, 2);
    ASSERT_TRUE(img.Draw(c.dc, 0, 0));
    EXPECT_EQ(c.Px(0, 0), RGB(0, 0, 255));
    // Source-over with premultiplied colour: red is 128 + 127 = 255, green and blue are 0 + 127.
    // The tolerance allows for rounding.
    EXPECT_TRUE(Near(c.Px(1, 0), RGB(255, 127, 127), 2)) << std::hex << c.Px(1, 0);
    // Constant alpha over the per-pixel one, stretched.
    ASSERT_TRUE(img.AlphaBlend(c.dc, 0, 1, 4, 1, 0, 0, 2, 1, 128));
    // Two pixels are stretched to four, so x = 0 still shows the blue one. At constant alpha 128
    // its blue is 128 + 127 = 255, and the white behind adds 127 to red and green.
    EXPECT_TRUE(Near(c.Px(0, 1), RGB(127, 127, 255), 2)) << std::hex << c.Px(0, 1);

    CImage keyed;
    ASSERT_TRUE(keyed.Create(2, 1, 32));
    // As a COLORREF this is red 5, green 3, blue 94, which the last check spells out with RGB.
    keyed.SetPixel(0, 0, 0x5E0305);
    keyed.SetPixel(1, 0, RGB(0, 200, 0));
    Canvas k(2, 1);
    ASSERT_TRUE(keyed.TransparentBlt(k.dc, 0, 0, 2, 1, 0x5E0305));
    EXPECT_EQ(k.Px(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(k.Px(1, 0), RGB(0, 200, 0));
    keyed.SetTransparentColor(0x5E0305);
    Canvas k2(2, 1);
    ASSERT_TRUE(keyed.Draw(k2.dc, 0, 0));
    EXPECT_EQ(k2.Px(0, 0), RGB(255, 255, 255));
    // BitBlt copies without regard to the transparent colour, so the key pixel overwrites the
    // white that Draw left.
    ASSERT_TRUE(keyed.BitBlt(k2.dc, 0, 0));
    EXPECT_EQ(k2.Px(0, 0), RGB(5, 3, 94));
}

TEST_F(ImageTest, GetDcDrawsIntoTheImage)
{
    CImage img;
    ASSERT_TRUE(img.Create(5, 5, 32));
    HDC dc = img.GetDC();
    HDC again = img.GetDC(); // counted: the same DC
    EXPECT_EQ(dc, again);
    // Gives back one of two references; the DC has to stay usable for the fill below until the
    // second ReleaseDC.
    img.ReleaseDC();
    // Right and bottom are exclusive, so (2, 2) is the last pixel filled and (3, 3) keeps the
    // black of a new image.
    RECT r{1, 1, 3, 3};
    HBRUSH b = CreateSolidBrush(RGB(9, 8, 7));
    FillRect(dc, &r, b);
    DeleteObject(b);
    img.ReleaseDC();
    EXPECT_EQ(img.GetPixel(2, 2), RGB(9, 8, 7));
    EXPECT_EQ(img.GetPixel(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(img.GetPixel(5, 0), CLR_INVALID);
}

TEST_F(ImageTest, GdiplusSmoothingAntialiasesAndAlphaBrushesBlend)
{
    using namespace Gdiplus;
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    // Counts the pixels that are neither pure white nor pure black. With a black line on white,
    // only antialiasing produces such shades.
    auto greys = [](const Canvas& c)
    {
        int n = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
            {
                COLORREF p = c.Px(x, y);
                n += p != RGB(255, 255, 255) && p != RGB(0, 0, 0);
            }
        return n;
    };
    Canvas hard(20, 20), smooth(20, 20);
    {
        Graphics g(hard.dc);
        Pen pen(Color(255, 0, 0, 0), 1.0f);
        g.DrawLine(&pen, 1, 2, 18, 15);
    }
    {
        Graphics g(smooth.dc);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        Pen pen(Color(255, 0, 0, 0), 1.0f);
        g.DrawLine(&pen, 1, 2, 18, 15);
    }
    EXPECT_EQ(greys(hard), 0);
    EXPECT_GT(greys(smooth), 10);

    Canvas c(20, 20);
    Graphics g(c.dc);
    SolidBrush half(Color(128, 255, 0, 0));
    g.FillRectangle(&half, 0, 0, 10, 10);
    EXPECT_TRUE(Near(c.Px(5, 5), RGB(255, 127, 127), 2)) << std::hex << c.Px(5, 5);
    EXPECT_EQ(c.Px(10, 10), RGB(255, 255, 255));
    // The DC's origin applies.
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    SolidBrush blue(Color(255, 0, 0, 255));
    g.FillRectangle(&blue, 0, 0, 5, 5);
    // Put back before reading, because GetPixel takes logical coordinates too: with the origin at
    // (10, 10), Px(12, 12) would ask for (22, 22), outside the canvas.
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    EXPECT_EQ(c.Px(12, 12), RGB(0, 0, 255));
    GdiplusShutdown(token);
}

TEST_F(ImageTest, GdiplusGradientPolygonAndRegionWithHoles)
{
    using namespace Gdiplus;
    Canvas c(40, 40);
    {
        Graphics g(c.dc);
        // A vertical two-colour gradient under a line, filled alternate.
        LinearGradientBrush brush(Point(0, 0), Point(0, 40), Color(255, 255, 0, 0),
                                  Color(255, 0, 0, 255));
        // The upper edge dips from (0, 0) to (20, 10) and rises to (39, 0), so (20, 3) lies
        // outside the polygon while (1, 2) is just within it.
        Point pts[] = {{0, 40}, {0, 0}, {20, 10}, {39, 0}, {39, 40}};
        g.FillPolygon(&brush, pts, 5, FillModeAlternate);
    }
    COLORREF top = c.Px(1, 2), bottom = c.Px(1, 37);
    EXPECT_GT(GetRValue(top), 200);
    EXPECT_GT(GetBValue(bottom), 200);
    EXPECT_EQ(c.Px(20, 3), RGB(255, 255, 255)); // above the notch
    // A translucent cover with a hole, as a mask window paints it.
    Bitmap layer(40, 40);
    {
        Graphics g(&layer);
        Region rgn(Rect(0, 0, 40, 40));
        rgn.Exclude(Rect(10, 10, 10, 10));
        EXPECT_FALSE(rgn.IsVisible(15, 15));
        EXPECT_TRUE(rgn.IsVisible(5, 15));
        SolidBrush cover(Color(122, 0, 0, 0));
        g.FillRegion(&cover, &rgn);
    }
    Color px;
    layer.GetPixel(15, 15, &px);
    // A new Bitmap starts fully transparent and the fill leaves the hole alone. Outside it, alpha
    // 122 over nothing stays 122.
    EXPECT_EQ(px.GetAlpha(), 0);
    layer.GetPixel(30, 30, &px);
    EXPECT_EQ(px.GetAlpha(), 122);
    HBITMAP hbm = nullptr;
    ASSERT_EQ(layer.GetHBITMAP(Color(0, 0, 0, 0), &hbm), Ok);
    BITMAP bm{};
    GetObject(hbm, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 40);
    DeleteObject(hbm);
}

TEST_F(ImageTest, GdiplusPieHitTestsFollowTheClockwiseAngles)
{
    using namespace Gdiplus;
    GraphicsPath pie;
    pie.AddPie(0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 90.0f); // 3 o'clock clockwise to 6 o'clock
    // The pie is the lower right quarter around (50, 50), as y grows downwards. (95, 55) is about
    // 45.3 from the centre, within the radius of 50; (45, 95) is just left of the quarter.
    struct Case
    {
        int x, y;
        bool in;
    } cases[] = {{80, 70, true}, {70, 30, false}, {30, 70, false}, {45, 95, false}, {95, 55, true}};
    for (const Case& c : cases)
        EXPECT_EQ(pie.IsVisible(c.x, c.y) != FALSE, c.in) << c.x << "," << c.y;
    RectF b;
    pie.GetBounds(&b);
    EXPECT_NEAR(b.X, 50, 0.5);
    EXPECT_NEAR(b.Width, 50, 0.5);
}

TEST_F(ImageTest, GdiplusBitmapsFromFilesDrawAndSave)
{
    using namespace Gdiplus;
    CImage src;
    ASSERT_TRUE(src.Create(3, 3, 32, CImage::createAlphaChannel));
    Paint(src);
    ASSERT_EQ(src.Save(File("p.png").c_str()), S_OK);
    Bitmap bmp(File("p.png").c_str());
    ASSERT_EQ(bmp.GetLastStatus(), Ok);
    EXPECT_EQ(bmp.GetWidth(), 3u);
    Canvas c(6, 6);
    Graphics g(c.dc);
    ASSERT_EQ(g.DrawImage(&bmp, 1, 1), Ok);
    // Source pixels land one further right and down. Both pixels compared are opaque; the
    // half-transparent one at (2, 2) would mix with the white.
    EXPECT_EQ(c.Px(1, 1), src.GetPixel(0, 0));
    EXPECT_EQ(c.Px(3, 2), src.GetPixel(2, 1));
    ASSERT_EQ(bmp.Save(File("q.bmp").c_str(), &EncoderBMP), Ok);
    EXPECT_TRUE(std::filesystem::exists(File("q.bmp")));
    Bitmap missing(File("nothing.png").c_str());
    EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
    Image* img = Image::FromFile(File("p.png").c_str());
    EXPECT_EQ(img->GetHeight(), 3u);
    delete img;
    // Two steps, because size also covers the strings that the records point to, so n * sizeof
    // would be too small. The MimeType pointers lead into buf, which has to outlive their use.
    UINT n = 0, size = 0;
    GetImageEncodersSize(&n, &size);
    std::vector<char> buf(size);
    auto* codecs = reinterpret_cast<ImageCodecInfo*>(buf.data());
    ASSERT_EQ(GetImageEncoders(n, size, codecs), Ok);
    bool png = false;
    for (UINT i = 0; i < n; ++i)
        png |= std::wstring(codecs[i].MimeType) == L"image/png" && codecs[i].Clsid == EncoderPNG;
    EXPECT_TRUE(png);
}

} // namespace

namespace
{

// Called for WM_PAINT, as BeginPaint requires. The test below probes pixels of the ellipse, the
// blended layer and the pie, so their places and colours are tied to its numbers.
void PaintShowcase(HWND h)
{
    using namespace Gdiplus;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH back = CreateSolidBrush(RGB(16, 20, 28));
    FillRect(dc, &rc, back);
    DeleteObject(back);
    // Gradients: a horizontal peak and a vertical band.
    TRIVERTEX hv[3] = {{10, 10, 0x2000, 0x2000, 0x4000, 0},
                       {110, 40, 0xFF00, 0xC000, 0x2000, 0},
                       {210, 40, 0x2000, 0x2000, 0x4000, 0}};
    // Indices of the upper left and lower right vertices; the three calls share it, as each array
    // they pass keeps its corners at 0 and 1.
    GRADIENT_RECT left{0, 1};
    GradientFill(dc, hv, 2, &left, 1, GRADIENT_FILL_RECT_H);
    // Starts at x = 110 in the colour the first half ended with, which makes the peak seamless.
    TRIVERTEX hv2[2] = {{110, 10, 0xFF00, 0xC000, 0x2000, 0}, {210, 40, 0x2000, 0x2000, 0x4000, 0}};
    GradientFill(dc, hv2, 2, &left, 1, GRADIENT_FILL_RECT_H);
    TRIVERTEX vv[2] = {{220, 10, 0x4000, 0x8000, 0xFF00, 0}, {300, 90, 0x0800, 0x0800, 0x1000, 0}};
    GradientFill(dc, vv, 2, &left, 1, GRADIENT_FILL_RECT_V);
    // GDI shapes.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(230, 230, 230));
    HBRUSH red = CreateSolidBrush(RGB(200, 40, 40));
    HGDIOBJ op = SelectObject(dc, pen);
    HGDIOBJ ob = SelectObject(dc, red);
    Ellipse(dc, 10, 50, 60, 90);
    RoundRect(dc, 70, 50, 130, 90, 14, 14);
    // The star's edges cross; WINDING fills its middle too, which ALTERNATE would leave open.
    SetPolyFillMode(dc, WINDING);
    POINT star[] = {{165, 48}, {180, 92}, {140, 64}, {190, 64}, {150, 92}};
    Polygon(dc, star, 5);
    // Counter-clockwise from 3 o'clock to 12 o'clock: the upper right quarter.
    Pie(dc, 10, 100, 70, 160, 70, 130, 40, 100);
    RECT focus{80, 104, 140, 150};
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
    // Translucent layer from a 32-bit DIB (premultiplied), blended per pixel.
    BITMAPINFO bi{};
    // The negative height makes the rows top-down, so bits[y * 80 + x] is in row y from the top.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 80, -50, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD* bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
        {
            // Alpha climbs from 0 at x = 0 to 255 at x = 79, and the colours are scaled by it as
            // AlphaBlend expects.
            DWORD a = static_cast<DWORD>(x * 255 / 79);
            bits[y * 80 + x] = (a << 24) | ((a * 0x40 / 255) << 16) | ((a * 0xD0 / 255) << 8) | a;
        }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ om = SelectObject(mem, dib);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 150, 100, 80, 50, mem, 0, 0, 80, 50, bf);
    SelectObject(mem, om);
    DeleteObject(dib);
    DeleteDC(mem);
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(red);
    // GDI+: antialiased lines, a shaded area under a line, a pie with gradients.
    {
        // The block ends the Graphics before EndPaint releases its DC.
        Graphics g(dc);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        PointF line[] = {{10, 230}, {50, 190}, {90, 215}, {130, 175}, {170, 200}, {210, 170}};
        PointF area[8];
        area[0] = PointF(10, 250);
        for (int i = 0; i < 6; ++i)
            area[i + 1] = line[i];
        area[7] = PointF(210, 250);
        // Both ends have the same colour, so the shade is an even red at alpha 102, or 40 percent.
        LinearGradientBrush shade(PointF(10, 170), PointF(10, 250), Color(0x66, 255, 80, 80),
                                  Color(0x66, 255, 80, 80));
        g.FillPolygon(&shade, area, 8, FillModeAlternate);
        Pen p(Color(255, 255, 230, 90), 1.5f);
        g.DrawLines(&p, line, 6);
        const Color base[] = {Color(255, 0, 131, 175), Color(255, 238, 177, 74),
                              Color(255, 111, 148, 0)};
        // The sweeps add up to 360 degrees, so the slices close the circle.
        const float sweep[] = {160, 120, 80};
        float start = 0;
        for (int i = 0; i < 3; ++i)
        {
            GraphicsPath path;
            path.AddPie(230.0f, 160.0f, 80.0f, 80.0f, start, sweep[i]);
            Color dark(255, static_cast<BYTE>(base[i].GetR() / 2),
                       static_cast<BYTE>(base[i].GetG() / 2),
                       static_cast<BYTE>(base[i].GetB() / 2));
            // Ends one pixel past the pie's lower edge at 240, since the brush repeats beyond its
            // span and would start again with the light colour.
            LinearGradientBrush fill(PointF(0, 160), PointF(0, 241), base[i], dark);
            g.FillPath(&fill, &path);
            Pen edge(base[i], 0.8f);
            g.DrawPath(&edge, &path);
            start += sweep[i];
        }
    }
    EndPaint(h, &ps);
}

TEST_F(ImageTest, ShowcaseWindowScreenshot)
{
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 320, 260, nullptr,
                                    [](HWND w, UINT m, WPARAM, LPARAM, LRESULT& r)
                                    {
                                        if (m != WM_PAINT)
                                            return false;
                                        PaintShowcase(w);
                                        r = 0;
                                        return true;
                                    }));
    UpdateWindow(h);
    pelvar::ProcessPendingEvents();
    const std::string path = testsupport::ScreenshotPath("showcase.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(h, path));
    // Spot checks: the ellipse's brush, the alpha ramp's two ends, the pie's first slice.
    EXPECT_EQ(pelvar::GetWindowPixel(h, 35, 70), RGB(200, 40, 40));
    // Column 1 of the layer has alpha 255 / 79 = 3, almost nothing over the background; column 79,
    // checked next, is opaque.
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(h, 151, 125), RGB(16, 20, 28), 4));
    EXPECT_TRUE(Near(pelvar::GetWindowPixel(h, 229, 125), RGB(0x40, 0xD0, 0xFF), 3));
    // This is (20, 5) from the pie's centre at (270, 200), about 14 degrees, in the slice from 0
    // to 160.
    COLORREF slice = pelvar::GetWindowPixel(h, 290, 205);
    EXPECT_GT(GetBValue(slice), GetRValue(slice));
}

} // namespace
