// GDI text with its layout cache: every scene is painted with the cache cold, again with it
// warm, and with the cache off (each text laid out anew, as the toolkit's plain text drawing
// does), and the three pictures and the sizes measured on the way must be the same.
#include <cstring>
#include <functional>

#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace gdi_text_cache_test
{

constexpr int kWidth = 360;
constexpr int kHeight = 120;

// What a scene paints and measures: its pixels and the numbers it wrote down.
struct Outcome
{
    std::vector<uint32_t> pixels;
    std::vector<long> numbers;
};

struct Fonts
{
    Fonts()
    {
        song12 = MakeFont("宋体", -12);
        song14 = MakeFont("宋体", -14);
        yahei = MakeFont("微软雅黑", -13);
        bold = MakeFont("宋体", -12, FW_BOLD);
        italic = MakeFont("Arial", -12, FW_NORMAL, true);
        underline = MakeFont("宋体", -12, FW_NORMAL, false, true);
        mono = MakeFont("宋体", -12, FW_NORMAL, false, false, NONANTIALIASED_QUALITY);
    }
    ~Fonts()
    {
        for (HFONT f : {song12, song14, yahei, bold, italic, underline, mono})
            DeleteObject(f);
    }
    HFONT song12, song14, yahei, bold, italic, underline, mono;
};

using Scene = std::function<void(HDC dc, const Fonts& fonts, std::vector<long>& numbers)>;

// Paints the scene on a 32-bit bitmap whose background is a colour ramp, so that every glyph
// edge blends over a different colour.
Outcome Paint(const Scene& scene, const Fonts& fonts)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    for (int x = 0; x < kWidth; x += 4)
    {
        HBRUSH b = CreateSolidBrush(RGB(x * 255 / kWidth, 255 - x * 200 / kWidth, (x * 7) % 256));
        RECT r{x, 0, x + 4, kHeight};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    HGDIOBJ oldFont = SelectObject(dc, fonts.song12);
    Outcome out;
    scene(dc, fonts, out.numbers);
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

// The first pixel where two pictures differ, as "x,y", or "" when they are the same.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return std::to_string(i % kWidth) + "," + std::to_string(i / kWidth);
    return a.size() == b.size() ? "" : "size";
}

void Cell(HDC dc, const char* text, RECT r, UINT format, std::vector<long>& numbers)
{
    numbers.push_back(DrawText(dc, text, -1, &r, format));
    RECT calc{0, 0, 0, 0};
    DrawText(dc, text, -1, &calc, format | DT_CALCRECT);
    numbers.push_back(calc.right);
    numbers.push_back(calc.bottom);
    SIZE sz{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &sz);
    numbers.push_back(sz.cx);
    numbers.push_back(sz.cy);
}

struct SceneCase
{
    const char* name;
    Scene scene;
};

const SceneCase kScenes[] = {
    {"the same texts in two fonts",
     [](HDC dc, const Fonts& f, std::vector<long>& n)
     {
         SetBkMode(dc, TRANSPARENT);
         int y = 0;
         for (HFONT font : {f.song12, f.song14, f.song12, f.yahei})
         {
             SelectObject(dc, font);
             y += 22;
             Cell(dc, "浦发银行 600000", RECT{4, y, 160, y + 20}, DT_LEFT | DT_SINGLELINE, n);
             Cell(dc, "+1.23%", RECT{160, y, 250, y + 20}, DT_RIGHT | DT_VCENTER | DT_SINGLELINE,
                  n);
             Cell(dc, "12.3亿", RECT{250, y, 350, y + 20}, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                  n);
         }
     }},
    {"a font deleted and another made in its place",
     [](HDC dc, const Fonts&, std::vector<long>& n)
     {
         SetBkMode(dc, TRANSPARENT);
         HFONT a = MakeFont("宋体", -12);
         HGDIOBJ old = SelectObject(dc, a);
         Cell(dc, "招商银行 35.62", RECT{4, 4, 200, 24}, DT_LEFT | DT_SINGLELINE, n);
         SelectObject(dc, old);
         DeleteObject(a);
         HFONT b = MakeFont("宋体", -16, FW_BOLD);
         SelectObject(dc, b);
         Cell(dc, "招商银行 35.62", RECT{4, 30, 200, 50}, DT_LEFT | DT_SINGLELINE, n);
         TextOut(dc, 4, 60, "招商银行 35.62", 14);
         SelectObject(dc, old);
         DeleteObject(b);
     }},
    {"a text that changes by one character",
     [](HDC dc, const Fonts&, std::vector<long>& n)
     {
         SetBkMode(dc, TRANSPARENT);
         const char* texts[] = {"10.25", "10.26", "10.25", "10.2", "110.25", "万科Ａ", "万科Ｂ"};
         int y = 2;
         for (const char* t : texts)
         {
             Cell(dc, t, RECT{10, y, 120, y + 14}, DT_RIGHT | DT_SINGLELINE, n);
             y += 15;
         }
     }},
    {"colours and background modes changed between calls",
     [](HDC dc, const Fonts& f, std::vector<long>& n)
     {
         const struct
         {
             COLORREF text, back;
             int mode;
         } looks[] = {{RGB(255, 0, 0), RGB(0, 0, 0), TRANSPARENT},
                      {RGB(0, 255, 0), RGB(0, 0, 80), OPAQUE},
                      {RGB(255, 255, 255), RGB(200, 0, 0), OPAQUE},
                      {RGB(0, 0, 0), RGB(255, 255, 0), TRANSPARENT}};
         int y = 2;
         for (auto look : looks)
         {
             SetTextColor(dc, look.text);
             SetBkColor(dc, look.back);
             SetBkMode(dc, look.mode);
             Cell(dc, "最新 35.62", RECT{4, y, 120, y + 16}, DT_LEFT | DT_SINGLELINE, n);
             SelectObject(dc, f.bold);
             TextOut(dc, 130, y, "最新 35.62", 10);
             RECT box{240, y, 350, y + 16};
             ExtTextOut(dc, 244, y + 2, ETO_OPAQUE, &box, "涨停 +10.00%", 12, nullptr);
             SelectObject(dc, f.song12);
             y += 28;
         }
     }},
    {"clipped and ellipsis texts",
     [](HDC dc, const Fonts& f, std::vector<long>& n)
     {
         SetBkMode(dc, TRANSPARENT);
         SetTextColor(dc, RGB(255, 255, 255));
         Cell(dc, "中国石油天然气", RECT{4, 2, 60, 18}, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS,
              n);
         Cell(dc, "中国石油天然气", RECT{4, 20, 60, 36},
              DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, n);
         Cell(dc, "123456789", RECT{70, 2, 110, 18}, DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS, n);
         Cell(dc, "123456789", RECT{70, 20, 100, 36}, DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS,
              n);
         Cell(dc, "上海国际机场", RECT{120, 2, 160, 12}, DT_CENTER | DT_SINGLELINE, n);
         Cell(dc, "上海国际机场", RECT{120, 20, 170, 36}, DT_LEFT | DT_SINGLELINE | DT_NOCLIP, n);
         RECT clip{180, 4, 220, 12};
         ExtTextOut(dc, 176, 2, ETO_CLIPPED, &clip, "房地产开发", 10, nullptr);
         SelectObject(dc, f.yahei);
         Cell(dc, "Microsoft 雅黑 fits?", RECT{230, 2, 300, 24},
              DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS, n);
         Cell(dc, "Microsoft 雅黑 fits?", RECT{230, 30, 290, 52},
              DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS, n);
         SelectObject(dc, f.song12);
     }},
    {"fonts with styles, marks and controls",
     [](HDC dc, const Fonts& f, std::vector<long>& n)
     {
         SetBkMode(dc, TRANSPARENT);
         int y = 2;
         for (HFONT font : {f.bold, f.italic, f.underline, f.mono})
         {
             SelectObject(dc, font);
             Cell(dc, "Aa 宋体 &Save fi", RECT{4, y, 170, y + 16}, DT_LEFT | DT_SINGLELINE, n);
             y += 18;
         }
         SelectObject(dc, f.song12);
         Cell(dc, "a\tb&&c", RECT{180, 2, 350, 18}, DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS, n);
         Cell(dc, "line one\r\nline two", RECT{180, 20, 350, 60}, DT_LEFT, n);
         Cell(dc, "wrapped words in a narrow box", RECT{180, 62, 260, 118}, DT_WORDBREAK, n);
         const char* accents = "caf\xa8\xa6 \xa1\xad\xa1\xaf";
         TextOut(dc, 270, 62, accents, static_cast<int>(std::strlen(accents)));
         TextOut(dc, 270, 80, "a\x01z", 3);
         SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
         TextOut(dc, 350, 112, "右对齐 9.99", 11);
         SetTextAlign(dc, TA_LEFT | TA_TOP);
     }},
};

class GdiTextCacheTest : public GuiTest
{
protected:
    void TearDown() override
    {
        pelvar::SetTextLayoutCache(true);
        GuiTest::TearDown();
    }
};

TEST_F(GdiTextCacheTest, CachedTextDrawsAndMeasuresAsTextLaidOutEachTime)
{
    Fonts fonts;
    for (const SceneCase& c : kScenes)
    {
        SCOPED_TRACE(c.name);
        pelvar::SetTextLayoutCache(true);
        Outcome cold = Paint(c.scene, fonts);
        Outcome warm = Paint(c.scene, fonts);
        pelvar::SetTextLayoutCache(false);
        Outcome plain = Paint(c.scene, fonts);
        EXPECT_EQ(FirstDifference(cold.pixels, plain.pixels), "");
        EXPECT_EQ(FirstDifference(warm.pixels, plain.pixels), "");
        EXPECT_EQ(cold.numbers, plain.numbers);
        EXPECT_EQ(warm.numbers, plain.numbers);
    }
}

// Many more texts than the cache keeps: the oldest go, and what comes back is laid out anew.
TEST_F(GdiTextCacheTest, TextsPastTheCacheSizeStillMeasureRight)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont("宋体", -12);
    HGDIOBJ old = SelectObject(dc, font);
    char buf[32];
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6000; i += 7)
        {
            std::snprintf(buf, sizeof buf, "%d.%02d", i, i % 100);
            SIZE sz{};
            ASSERT_TRUE(GetTextExtentPoint32(dc, buf, static_cast<int>(std::strlen(buf)), &sz));
            ASSERT_EQ(sz.cx, 6 * static_cast<long>(std::strlen(buf))) << buf;
        }
    for (int i = 0; i < 5000; ++i)
    {
        std::snprintf(buf, sizeof buf, "%d", i);
        SIZE sz{};
        GetTextExtentPoint32(dc, buf, static_cast<int>(std::strlen(buf)), &sz);
    }
    SIZE sz{};
    GetTextExtentPoint32(dc, "上证指数", 8, &sz);
    EXPECT_EQ(sz.cx, 48);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// A rectangle past the device space (from a damaged layout) draws and measures without its
// sums running out of range: held to the space, the text is centred in what is left.
TEST_F(GdiTextCacheTest, RectanglesPastTheDeviceSpaceAreHeldToIt)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont("宋体", -12);
    HGDIOBJ old = SelectObject(dc, font);
    const LONG big = 2132125460;
    const UINT formats[] = {DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                            DT_RIGHT | DT_BOTTOM | DT_SINGLELINE,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, DT_WORDBREAK,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT};
    for (UINT format : formats)
    {
        for (const char* text : {"确定", "a&b\tc", "行一\n行二"})
        {
            RECT rc{-big, -big, big, big};
            DrawText(dc, text, -1, &rc, format);
            if (format & DT_CALCRECT)
            {
                EXPECT_GE(rc.left, -(1 << 27)) << text;
                EXPECT_GT(rc.right, rc.left) << text;
            }
            else
            {
                EXPECT_EQ(rc.left, -big) << "a rectangle only drawn in is left as it was";
            }
        }
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// Our own layout of simple texts against the toolkit's: digits, signs, Chinese, full-width
// forms and Latin (where the toolkit kerns some pairs and joins others) in proportional,
// monospaced, serif, bold, italic and non-antialiased fonts. Each font is made anew (nothing
// learnt), its texts measured and drawn twice (learning, then learnt) with the own layout alone,
// not checked against the toolkit's, and again with every text laid out by the toolkit. Widths
// and pixels must be the same; right-aligned cells turn a width one off into a shifted picture.
// Then the same texts again, new to the layout cache, from what the first round learnt.
struct OwnLayoutFont
{
    const char* name;
    const char* face;
    int height;
    int weight;
    bool italic;
    BYTE quality;
    // Monospaced: no pair of characters interacts, so the own layout takes most of the table;
    // proportional faces kern digits and signs next to Latin letters and take fewer.
    bool mostOwn;
};

const OwnLayoutFont kOwnLayoutFonts[] = {
    {"song 12", "宋体", -12, FW_NORMAL, false, DEFAULT_QUALITY, true},
    {"song 14 bold", "宋体", -14, FW_BOLD, false, DEFAULT_QUALITY, true},
    {"yahei 13", "微软雅黑", -13, FW_NORMAL, false, DEFAULT_QUALITY, false},
    {"arial 16", "Arial", -16, FW_NORMAL, false, DEFAULT_QUALITY, false},
    {"arial italic 12", "Arial", -12, FW_NORMAL, true, DEFAULT_QUALITY, false},
    {"times 15", "Times New Roman", -15, FW_NORMAL, false, DEFAULT_QUALITY, false},
    {"kai 20", "楷体", -20, FW_NORMAL, false, DEFAULT_QUALITY, false},
    {"courier 13", "Courier New", -13, FW_NORMAL, false, DEFAULT_QUALITY, true},
    {"song 12 without antialiasing", "宋体", -12, FW_NORMAL, false, NONANTIALIASED_QUALITY, true},
};

const char* const kOwnLayoutTexts[] = {
    "0123456789",
    "35.62",
    "+1.23%",
    "-0.43",
    "1234567",
    "12.3亿",
    "600036",
    "浦发银行",
    "万科Ａ",
    "中国石油天然气",
    "（全角）：１２３",
    "成交量 12345手",
    "AVATAR To Wa",
    "office fi fl ff",
    "Type: 1,234.50",
    "yy/MM/dd HH:mm",
    "LTA VAT 7.1",
    "WAVE Yo Te",
    "‰ № ←→ ★",
    "2026-12-15 09:30",
    "00",
    "11",
    "11.11",
    "1",
    " 3 ",
};

constexpr int kOwnLayoutWidth = 480;
constexpr int kOwnLayoutHeight = 240;
constexpr int kOwnLayoutRows = 13;

// Measures every text and draws it twice: left-aligned and right-aligned in a cell.
Outcome PaintOwnLayoutTexts(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, kOwnLayoutWidth, kOwnLayoutHeight);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    for (int x = 0; x < kOwnLayoutWidth; x += 4)
    {
        HBRUSH b =
            CreateSolidBrush(RGB(x * 255 / kOwnLayoutWidth, 90, 255 - x * 200 / kOwnLayoutWidth));
        RECT r{x, 0, x + 4, kOwnLayoutHeight};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 230));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    Outcome out;
    int i = 0;
    for (const char* text : kOwnLayoutTexts)
    {
        const int len = static_cast<int>(std::strlen(text));
        const int x = (i / kOwnLayoutRows) * (kOwnLayoutWidth / 2);
        const int y = (i % kOwnLayoutRows) * kOwnLayoutHeight / kOwnLayoutRows;
        SIZE sz{};
        GetTextExtentPoint32(dc, text, len, &sz);
        out.numbers.push_back(sz.cx);
        TextOut(dc, x + 2, y, text, len);
        RECT cell{x + 2, y, x + kOwnLayoutWidth / 2 - 2, y + tm.tmHeight};
        DrawText(dc, text, len, &cell, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
        ++i;
    }
    SelectObject(dc, oldFont);
    out.pixels.resize(static_cast<size_t>(kOwnLayoutWidth) * kOwnLayoutHeight);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kOwnLayoutWidth;
    bi.bmiHeader.biHeight = -kOwnLayoutHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SelectObject(dc, oldBmp);
    GetDIBits(dc, bmp, 0, kOwnLayoutHeight, out.pixels.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(dc);
    return out;
}

class OwnTextLayoutTest : public GuiTest
{
protected:
    void TearDown() override
    {
        pelvar::SetOwnTextLayout(true);
        pelvar::SetTextLayoutCache(true);
        GuiTest::TearDown();
    }
};

TEST_F(OwnTextLayoutTest, SimpleTextsAreLaidOutAsTheToolkitLaysThemOut)
{
    for (const OwnLayoutFont& fc : kOwnLayoutFonts)
    {
        SCOPED_TRACE(fc.name);
        HFONT font = MakeFont(fc.face, fc.height, fc.weight, fc.italic, false, fc.quality);
        pelvar::SetOwnTextLayout(true, false);
        const uint64_t before = pelvar::OwnLayoutTexts();
        const Outcome learning = PaintOwnLayoutTexts(font);
        const uint64_t taken = pelvar::OwnLayoutTexts() - before;
        pelvar::SetTextLayoutCache(false);
        const Outcome theirs = PaintOwnLayoutTexts(font);
        // Back on, the cache starts empty: the texts are laid out again from what was learnt.
        pelvar::SetTextLayoutCache(true);
        const uint64_t beforeLearnt = pelvar::OwnLayoutTexts();
        const Outcome learnt = PaintOwnLayoutTexts(font);
        const uint64_t takenLearnt = pelvar::OwnLayoutTexts() - beforeLearnt;
        EXPECT_EQ(learning.numbers, theirs.numbers);
        EXPECT_EQ(learnt.numbers, theirs.numbers);
        EXPECT_EQ(FirstDifference(learning.pixels, theirs.pixels), "");
        EXPECT_EQ(FirstDifference(learnt.pixels, theirs.pixels), "");
        // Most of the table is digits, signs and Chinese.
        EXPECT_GE(taken, fc.mostOwn ? std::size(kOwnLayoutTexts) / 2 : 4u);
        EXPECT_GE(takenLearnt, taken);
        DeleteObject(font);
    }
}

} // namespace gdi_text_cache_test
