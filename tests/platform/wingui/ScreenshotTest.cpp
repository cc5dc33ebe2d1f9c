// A small window with Chinese text, saved as a picture for a person to look at.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// Paints a sample window with five lines of mostly Chinese text in different faces, weights and
// colours, saves it as a PNG and reads pixels back from it. The window's handler passes WM_PAINT
// to PaintSample and leaves other messages alone, so the drawing happens while pending events are
// processed, before the picture is taken. The pixel checks depend on the positions and colours
// chosen in PaintSample, so a change there must be carried into the test.
class ScreenshotTest : public GuiTest
{
};

void PaintSample(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH back = CreateSolidBrush(RGB(20, 24, 32));
    FillRect(dc, &rc, back);
    DeleteObject(back);
    RECT cap{0, 0, rc.right, 28};
    HBRUSH capb = CreateSolidBrush(RGB(40, 70, 120));
    FillRect(dc, &cap, capb);
    DeleteObject(capb);
    // Keeps the background colour out of the text cells and out of the gaps of the dotted pen; the
    // test expects RGB(20, 24, 32) in a gap.
    SetBkMode(dc, TRANSPARENT);
    struct Line
    {
        const char* face;
        int height;
        int weight;
        COLORREF color;
        const char* text;
    } lines[] = {
        {"微软雅黑", -16, FW_BOLD, RGB(255, 255, 255), "UbPelvar 行情终端"},
        {"宋体", -12, FW_NORMAL, RGB(255, 80, 80), "上证指数 3245.67 +1.23%"},
        {"宋体", -12, FW_NORMAL, RGB(0, 220, 0), "深证成指 10234.5 -0.56%"},
        {"雅黑", -14, FW_NORMAL, RGB(230, 230, 0), "数据更新,请稍候..."},
        {"Tahoma", -13, FW_NORMAL, RGB(200, 200, 200), "Tahoma 0123456789 涨跌"},
    };
    int y = 6;
    for (const Line& l : lines)
    {
        LOGFONT lf{};
        // A negative height asks for the character height, not the cell height, so the line step
        // below is measured from the font itself.
        lf.lfHeight = l.height;
        lf.lfWeight = l.weight;
        std::strcpy(lf.lfFaceName, l.face);
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ of = SelectObject(dc, f);
        SetTextColor(dc, l.color);
        TextOut(dc, 8, y, l.text, static_cast<int>(std::strlen(l.text)));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        // After five lines y is 6 + 5 * 8 = 46 plus the five text heights, which puts the rule in
        // the range from 100 to 150 that the test searches.
        y += tm.tmHeight + 8;
        // The font must be out of the device context before it can be deleted.
        SelectObject(dc, of);
        DeleteObject(f);
    }
    HPEN pen = CreatePen(PS_DOT, 1, RGB(120, 120, 120));
    HGDIOBJ op = SelectObject(dc, pen);
    MoveToEx(dc, 8, y, nullptr);
    LineTo(dc, rc.right - 8, y);
    SelectObject(dc, op);
    DeleteObject(pen);
    EndPaint(h, &ps);
}

TEST_F(ScreenshotTest, ChineseTextWindowIsSavedAsPng)
{
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 50, 50, 260, 150, nullptr,
                                    [](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT&)
                                    {
                                        if (m != WM_PAINT)
                                            return false;
                                        PaintSample(hwnd);
                                        return true;
                                    }));
    pelvar::ProcessPendingEvents();
    const std::string path = testsupport::ScreenshotPath("pelvar_chinese.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(h, path));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    // Text was drawn: the first line is white on the caption colour.
    int white = 0;
    // The first line starts at (8, 6) within the 28 pixel caption. Exactly white pixels count, so
    // blended edges of the glyphs do not.
    for (int x = 8; x < 200; ++x)
        for (int y = 6; y < 26; ++y)
            if (pelvar::GetWindowPixel(h, x, y) == RGB(255, 255, 255))
                ++white;
    EXPECT_GT(white, 20);
    // The dotted rule under the text: three pixels on, three off.
    bool rule = false;
    // The rule starts at x = 8: pixels 8 to 10 are on, 11 to 13 off, and 14 is on again. Its y
    // depends on the font heights, hence the search.
    for (int y = 100; y < 150 && !rule; ++y)
        rule = pelvar::GetWindowPixel(h, 8, y) == RGB(120, 120, 120) &&
               pelvar::GetWindowPixel(h, 10, y) == RGB(120, 120, 120) &&
               pelvar::GetWindowPixel(h, 11, y) == RGB(20, 24, 32) &&
               pelvar::GetWindowPixel(h, 14, y) == RGB(120, 120, 120);
    EXPECT_TRUE(rule);
}

} // namespace
