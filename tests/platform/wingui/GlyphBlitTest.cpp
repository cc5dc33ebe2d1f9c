// The glyph blitter against the toolkit's own drawing: every scene is painted with the blitter
// on and off (the painter drawing the same prepared glyphs) and with the text layout cache off
// (the painter laying every text out), over a table of text colours, background colours and
// modes, fonts and clips; the pictures must be the same pixel for pixel, and the blitter must
// have drawn the texts it is meant for.
#include <cstring>
#include <functional>

#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace glyph_blit_test
{

constexpr int kWidth = 300;
constexpr int kHeight = 90;

struct FontCase
{
    const char* name;
    const char* face;
    int height;
    int weight;
    bool italic;
    bool underline;
    BYTE quality;
    bool blitted; // the blitter takes its texts
};

const FontCase kFonts[] = {
    {"song 12", "宋体", -12, FW_NORMAL, false, false, DEFAULT_QUALITY, true},
    {"song 14 bold", "宋体", -14, FW_BOLD, false, false, DEFAULT_QUALITY, true},
    {"yahei 13", "微软雅黑", -13, FW_NORMAL, false, false, DEFAULT_QUALITY, true},
    {"arial italic 12", "Arial", -12, FW_NORMAL, true, false, DEFAULT_QUALITY, true},
    {"song 12 without antialiasing", "宋体", -12, FW_NORMAL, false, false, NONANTIALIASED_QUALITY,
     true},
    {"kai 30", "楷体", -30, FW_NORMAL, false, false, DEFAULT_QUALITY, true},
    // Kept by the painter: underlined, and too big for cached glyphs.
    {"song 12 underlined", "宋体", -12, FW_NORMAL, false, true, DEFAULT_QUALITY, false},
    {"song 60", "宋体", -60, FW_NORMAL, false, false, DEFAULT_QUALITY, false},
};

struct Look
{
    COLORREF text;
    COLORREF back; // the page; a ramp when CLR_INVALID
    int mode;
    COLORREF bk;
};

const Look kLooks[] = {
    {RGB(0, 0, 0), RGB(255, 255, 255), TRANSPARENT, 0},
    {RGB(220, 220, 220), RGB(0, 0, 0), TRANSPARENT, 0},
    {RGB(255, 60, 60), RGB(16, 16, 24), TRANSPARENT, 0},
    {RGB(0, 230, 0), RGB(40, 40, 80), OPAQUE, RGB(0, 0, 80)},
    {RGB(40, 40, 255), RGB(128, 128, 128), TRANSPARENT, 0},
    {RGB(255, 255, 255), CLR_INVALID, TRANSPARENT, 0},
    {RGB(255, 255, 0), CLR_INVALID, OPAQUE, RGB(200, 0, 0)},
};

// Where and how a scene clips: the DC's clip region and origin.
enum class Clip
{
    None,
    Region,      // two rectangles selected as the DC's clip
    Origin,      // the viewport moved left and up: texts reach past the image's edges
    RegionOrigin // both
};

struct Picture
{
    std::vector<uint32_t> pixels;
    std::vector<long> numbers;
};

void FillPage(HDC dc, COLORREF back)
{
    for (int x = 0; x < kWidth; x += 3)
    {
        const COLORREF c = back != CLR_INVALID
                               ? back
                               : RGB(x * 255 / kWidth, 255 - x * 200 / kWidth, (x * 7) % 256);
        HBRUSH b = CreateSolidBrush(c);
        RECT r{x, 0, x + 3, kHeight};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
}

// The texts of a quote list's cells, each way GDI draws them, some crossing the clip.
void DrawCells(HDC dc, std::vector<long>& n)
{
    RECT r{2, 2, 62, 22};
    n.push_back(DrawText(dc, "35.62", -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE));
    r = RECT{64, 2, 110, 22};
    n.push_back(DrawText(dc, "中国石油天然气", -1, &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS));
    r = RECT{112, 2, 150, 12};
    n.push_back(DrawText(dc, "+10.01%", -1, &r, DT_CENTER | DT_SINGLELINE));
    r = RECT{152, 2, 298, 40};
    n.push_back(DrawText(dc, "浦发银行 600000\r\n12.3亿", -1, &r, DT_LEFT));
    r = RECT{-6, 24, 40, 44};
    n.push_back(DrawText(dc, "Wgy 贵州", -1, &r, DT_LEFT | DT_SINGLELINE));
    TextOut(dc, 40, 46, "万科Ａ 9.99", 11);
    RECT box{120, 44, 190, 58};
    ExtTextOut(dc, 116, 46, ETO_CLIPPED | ETO_OPAQUE, &box, "房地产开发", 10, nullptr);
    TextOut(dc, 250, 60, "招商银行", 8);
    TextOut(dc, 20, kHeight - 8, "底部 gj", 7);
}

Picture Paint(HFONT font, const Look& look, Clip clip)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    FillPage(dc, look.back);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, look.text);
    SetBkColor(dc, look.bk);
    SetBkMode(dc, look.mode);
    if (clip == Clip::Region || clip == Clip::RegionOrigin)
    {
        HRGN a = CreateRectRgn(0, 0, 180, 30);
        HRGN b = CreateRectRgn(30, 20, 300, 80);
        CombineRgn(a, a, b, RGN_OR);
        SelectClipRgn(dc, a);
        DeleteObject(a);
        DeleteObject(b);
    }
    if (clip == Clip::Origin || clip == Clip::RegionOrigin)
        SetViewportOrgEx(dc, -9, -5, nullptr);
    Picture out;
    DrawCells(dc, out.numbers);
    SelectObject(dc, oldFont);
    out.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SelectObject(dc, oldBmp);
    GetDIBits(dc, bmp, 0, kHeight, out.pixels.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(dc);
    return out;
}

std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return std::to_string(i % kWidth) + "," + std::to_string(i / kWidth);
    return a.size() == b.size() ? "" : "size";
}

class GlyphBlitTest : public GuiTest
{
protected:
    void TearDown() override
    {
        pelvar::SetGlyphBlitter(true);
        pelvar::SetTextLayoutCache(true);
        GuiTest::TearDown();
    }
};

TEST_F(GlyphBlitTest, BlittedTextIsTheToolkitsOwnPixelForPixel)
{
    // Each look unclipped and with one of the clips, a different one from look to look.
    const Clip clips[] = {Clip::Region, Clip::Origin, Clip::RegionOrigin};
    int turn = 0;
    for (const FontCase& fc : kFonts)
    {
        HFONT font = MakeFont(fc.face, fc.height, fc.weight, fc.italic, fc.underline, fc.quality);
        for (const Look& look : kLooks)
            for (Clip clip : {Clip::None, clips[turn++ % 3]})
            {
                SCOPED_TRACE(std::string(fc.name) + ", text " + std::to_string(look.text) + " on " +
                             std::to_string(look.back) + ", clip " +
                             std::to_string(static_cast<int>(clip)));
                pelvar::SetGlyphBlitter(true);
                const uint64_t before = pelvar::GlyphBlitTexts();
                const Picture blitted = Paint(font, look, clip);
                const uint64_t taken = pelvar::GlyphBlitTexts() - before;
                pelvar::SetGlyphBlitter(false);
                const Picture painted = Paint(font, look, clip);
                pelvar::SetTextLayoutCache(false);
                const Picture plain = Paint(font, look, clip);
                pelvar::SetTextLayoutCache(true);
                EXPECT_EQ(FirstDifference(blitted.pixels, painted.pixels), "");
                EXPECT_EQ(FirstDifference(blitted.pixels, plain.pixels), "");
                EXPECT_EQ(blitted.numbers, plain.numbers);
                if (fc.blitted)
                {
                    EXPECT_GT(taken, 0u);
                }
                else
                {
                    EXPECT_EQ(taken, 0u);
                }
            }
        DeleteObject(font);
    }
}

// The 32-bit surfaces with alpha: a DIB section (what a CImage with an alpha channel holds,
// straight alpha) and a layered window (premultiplied). Over their opaque parts texts are
// blitted and come out as the painter draws them; where a text's glyphs would blend over a
// pixel that is not opaque (a band never painted, a band of half-transparent pixels) the painter
// keeps the text, so those pixels stay the toolkit's too.
enum class AlphaSurface
{
    Dib,
    Layered
};

constexpr int kOpaqueRight = 200;   // the page is painted up to here
constexpr int kHalfAlphaLeft = 260; // a DIB's pixels from here on are half transparent

std::vector<uint32_t> PaintOnAlpha(AlphaSurface kind, HFONT font, const Look& look, Clip clip,
                                   uint64_t& taken)
{
    HWND layered = nullptr; // a new one each time: its image starts transparent
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ oldBmp = nullptr;
    uint32_t* bits = nullptr;
    if (kind == AlphaSurface::Dib)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = kWidth;
        bi.bmiHeader.biHeight = -kHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        oldBmp = SelectObject(dc, bmp);
        std::memset(bits, 0, sizeof(uint32_t) * kWidth * kHeight);
    }
    else
    {
        layered = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, Handler(),
                                   0, WS_EX_LAYERED);
        pelvar::ProcessPendingEvents();
        dc = GetDC(layered);
    }
    {
        // The page on the left part only.
        HRGN page = CreateRectRgn(0, 0, kOpaqueRight, kHeight);
        SelectClipRgn(dc, page);
        DeleteObject(page);
        FillPage(dc, look.back);
        SelectClipRgn(dc, nullptr);
    }
    if (bits)
        for (int y = 0; y < kHeight; ++y)
            for (int x = kHalfAlphaLeft; x < kWidth; ++x)
                bits[y * kWidth + x] = 0x80402010u;
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, look.text);
    SetBkColor(dc, look.bk);
    SetBkMode(dc, look.mode);
    if (clip == Clip::Region)
    {
        HRGN a = CreateRectRgn(0, 0, 180, 30);
        HRGN b = CreateRectRgn(30, 20, 300, 80);
        CombineRgn(a, a, b, RGN_OR);
        SelectClipRgn(dc, a);
        DeleteObject(a);
        DeleteObject(b);
    }
    std::vector<long> numbers;
    const uint64_t before = pelvar::GlyphBlitTexts();
    DrawCells(dc, numbers);
    taken = pelvar::GlyphBlitTexts() - before;
    SelectClipRgn(dc, nullptr);
    SelectObject(dc, oldFont);
    std::vector<uint32_t> out;
    if (bits)
        out.assign(bits, bits + kWidth * kHeight);
    else
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                out.push_back(GetPixel(dc, x, y));
    if (bmp)
    {
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    else
    {
        ReleaseDC(layered, dc);
        DestroyWindow(layered);
    }
    return out;
}

TEST_F(GlyphBlitTest, SurfacesWithAlphaGetTheToolkitsPixelsAndTheirOpaqueTextsAreBlitted)
{
    const FontCase* fonts[] = {&kFonts[0], &kFonts[2], &kFonts[3], &kFonts[4]};
    for (AlphaSurface kind : {AlphaSurface::Dib, AlphaSurface::Layered})
        for (const FontCase* fc : fonts)
        {
            HFONT font =
                MakeFont(fc->face, fc->height, fc->weight, fc->italic, fc->underline, fc->quality);
            for (const Look& look : kLooks)
                for (Clip clip : {Clip::None, Clip::Region})
                {
                    SCOPED_TRACE(std::string(kind == AlphaSurface::Dib ? "DIB, " : "layered, ") +
                                 fc->name + ", text " + std::to_string(look.text) + " on " +
                                 std::to_string(look.back) + ", clip " +
                                 std::to_string(static_cast<int>(clip)));
                    uint64_t taken = 0;
                    pelvar::SetGlyphBlitter(true);
                    const std::vector<uint32_t> blitted =
                        PaintOnAlpha(kind, font, look, clip, taken);
                    uint64_t unused = 0;
                    pelvar::SetGlyphBlitter(false);
                    const std::vector<uint32_t> painted =
                        PaintOnAlpha(kind, font, look, clip, unused);
                    EXPECT_EQ(FirstDifference(blitted, painted), "");
                    // Of the nine texts (ten lines), those whose glyphs reach the band that is
                    // not opaque are the painter's: the two lines of the two-line cell and the
                    // text drawn over the band; under the clip region the two lines are cut off
                    // the band and blitted.
                    EXPECT_EQ(taken, clip == Clip::None ? 7u : 9u);
                }
            DeleteObject(font);
        }
}

// Fills and one-pixel lines written straight in, against the painter's: solid brushes, system
// colour brushes and the DC brush, lines both ways and of no length, under a clip and an origin,
// on an opaque bitmap and on a 32-bit DIB section with alpha.
TEST_F(GlyphBlitTest, DirectFillsAndLinesAreThePaintersPixels)
{
    auto scene = [](bool direct, bool withAlpha)
    {
        pelvar::SetGlyphBlitter(direct);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = nullptr;
        if (withAlpha)
        {
            // A 32-bit DIB section, as a CImage with an alpha channel holds its pixels.
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = 80;
            bi.bmiHeader.biHeight = -60;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        }
        else
            bmp = CreateCompatibleBitmap(nullptr, 80, 60);
        HGDIOBJ oldBmp = SelectObject(dc, bmp);
        std::vector<uint32_t> frames;
        for (int round = 0; round < 3; ++round)
        {
            if (round == 1)
            {
                HRGN rgn = CreateRectRgn(10, 5, 70, 50);
                SelectClipRgn(dc, rgn);
                DeleteObject(rgn);
            }
            if (round == 2)
                SetViewportOrgEx(dc, 7, -3, nullptr);
            HBRUSH solid = CreateSolidBrush(RGB(12, 200, 99));
            RECT all{-10, -10, 100, 100};
            FillRect(dc, &all, solid);
            RECT a{5, 5, 40, 30};
            FillRect(dc, &a, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
            RECT turned{50, 40, 30, 20};
            FillRect(dc, &turned, solid);
            SetDCBrushColor(dc, RGB(1, 2, 3));
            RECT b{20, 20, 75, 58};
            FillRect(dc, &b, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            HPEN pen = CreatePen(PS_SOLID, 1, RGB(250, 10, 10));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const POINT ends[][2] = {{{0, 10}, {80, 10}},  {{79, 12}, {3, 12}},
                                     {{15, 0}, {15, 60}},  {{17, 59}, {17, 2}},
                                     {{30, 30}, {30, 30}}, {{-5, 44}, {90, 44}},
                                     {{40, 5}, {60, 25}}};
            for (const auto& e : ends)
            {
                MoveToEx(dc, e[0].x, e[0].y, nullptr);
                LineTo(dc, e[1].x, e[1].y);
            }
            SelectObject(dc, GetStockObject(DC_PEN));
            SetDCPenColor(dc, RGB(0, 0, 255));
            MoveToEx(dc, 5, 55, nullptr);
            LineTo(dc, 70, 55);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            DeleteObject(solid);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x)
                    frames.push_back(
                        GetPixel(dc, x - (round == 2 ? 7 : 0), y + (round == 2 ? 3 : 0)));
        }
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
        return frames;
    };
    for (bool withAlpha : {false, true})
    {
        SCOPED_TRACE(withAlpha ? "32-bit DIB section" : "compatible bitmap");
        const std::vector<uint32_t> direct = scene(true, withAlpha);
        const std::vector<uint32_t> painted = scene(false, withAlpha);
        ASSERT_EQ(direct.size(), painted.size());
        for (size_t i = 0; i < direct.size(); ++i)
            ASSERT_EQ(direct[i], painted[i])
                << "frame " << i / 4800 << " pixel " << i % 4800 % 80 << "," << i % 4800 / 80;
    }
}

} // namespace glyph_blit_test
