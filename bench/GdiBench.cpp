// Drawing speed of the GDI layer on a window's backing image: what a quote grid or a chart
// does on every repaint (fills, one-pixel lines, polylines, text).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/GuiApplication.h"
#include "platform/win/WinUser.h"

namespace
{

struct Window
{
    Window()
    {
        pelvar::EnsureGuiApplication();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PelvarBenchWnd";
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "PelvarBenchWnd", "", WS_POPUP, 0, 0, 1200, 800, nullptr, nullptr,
                              nullptr, nullptr);
        dc = GetDC(hwnd);
        LOGFONT lf{};
        lf.lfHeight = -12;
        std::strcpy(lf.lfFaceName, "宋体");
        font = CreateFontIndirect(&lf);
        SelectObject(dc, font);
    }
    ~Window()
    {
        ReleaseDC(hwnd, dc);
        DestroyWindow(hwnd);
        DeleteObject(font);
    }
    HWND hwnd;
    HDC dc;
    HFONT font;
};

Window& W()
{
    static Window w;
    return w;
}

void BM_FillRect(benchmark::State& state)
{
    HBRUSH b = CreateSolidBrush(RGB(20, 30, 40));
    for (auto _ : state)
    {
        RECT r{10, 10, 110, 28};
        FillRect(W().dc, &r, b);
    }
    DeleteObject(b);
}
BENCHMARK(BM_FillRect);

void BM_HorizontalLine(benchmark::State& state)
{
    HPEN p = CreatePen(PS_SOLID, 1, RGB(60, 60, 60));
    SelectObject(W().dc, p);
    for (auto _ : state)
    {
        MoveToEx(W().dc, 0, 100, nullptr);
        LineTo(W().dc, 1200, 100);
    }
    SelectObject(W().dc, GetStockObject(BLACK_PEN));
    DeleteObject(p);
}
BENCHMARK(BM_HorizontalLine);

// A minute chart: 240 points in one polyline.
void BM_Polyline240(benchmark::State& state)
{
    std::vector<POINT> pts;
    for (int i = 0; i < 240; ++i)
        pts.push_back(POINT{i * 5, 300 + (i * 37) % 200});
    for (auto _ : state)
        Polyline(W().dc, pts.data(), static_cast<int>(pts.size()));
}
BENCHMARK(BM_Polyline240);

// One grid cell's text.
void BM_DrawTextCell(benchmark::State& state)
{
    SetBkMode(W().dc, TRANSPARENT);
    for (auto _ : state)
    {
        RECT r{10, 10, 90, 28};
        DrawText(W().dc, "浦发银行", -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
}
BENCHMARK(BM_DrawTextCell);

void BM_TextExtent(benchmark::State& state)
{
    SIZE sz;
    for (auto _ : state)
        GetTextExtentPoint32(W().dc, "10.25", 5, &sz);
}
BENCHMARK(BM_TextExtent);

} // namespace

// Double buffering: the whole off-screen picture of a block copied to the window.
void BM_BitBltCopy800x600(benchmark::State& state)
{
    HDC mem = CreateCompatibleDC(W().dc);
    HBITMAP bmp = CreateCompatibleBitmap(W().dc, 800, 600);
    HGDIOBJ old = SelectObject(mem, bmp);
    for (auto _ : state)
        BitBlt(W().dc, 0, 0, 800, 600, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}
BENCHMARK(BM_BitBltCopy800x600);

// Chart marks: a 17x17 glyph stamped in the brush colour.
void BM_StampGlyph(benchmark::State& state)
{
    HDC mem = CreateCompatibleDC(W().dc);
    HBITMAP bmp = CreateCompatibleBitmap(W().dc, 17, 17);
    HGDIOBJ old = SelectObject(mem, bmp);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(W().dc, brush);
    for (auto _ : state)
        BitBlt(W().dc, 100, 100, 17, 17, mem, 0, 0, 0x00E20746);
    SelectObject(W().dc, oldBrush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}
BENCHMARK(BM_StampGlyph);
