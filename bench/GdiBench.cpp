// Drawing speed of the GDI layer on a window's backing image: what a quote grid or a chart
// does on every repaint (fills, one-pixel lines, polylines, text). Text is timed beside its
// floor, the toolkit drawing the same glyphs laid out beforehand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/Reference.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/WinUser.h"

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

// Short cell texts as a quote list shows them: prices, percentages, codes, volumes, Chinese
// names, each with the alignment of its column.
struct CellText
{
    const char* text;
    UINT format;
};

const CellText kRowCells[] = {
    {"12", DT_RIGHT},      {"600036", DT_LEFT},  {"招商银行", DT_LEFT}, {"35.62", DT_RIGHT},
    {"+1.23%", DT_RIGHT},  {"+0.43", DT_RIGHT},  {"35.61", DT_RIGHT},   {"35.62", DT_RIGHT},
    {"1234567", DT_RIGHT}, {"2680", DT_RIGHT},   {"0.12%", DT_RIGHT},   {"0.85%", DT_RIGHT},
    {"35.20", DT_RIGHT},   {"35.88", DT_RIGHT},  {"35.01", DT_RIGHT},   {"35.19", DT_RIGHT},
    {"6.21", DT_RIGHT},    {"12.3亿", DT_RIGHT}, {"0.98", DT_CENTER},   {"银行", DT_CENTER},
};
constexpr int kRowCellCount = static_cast<int>(std::size(kRowCells));
constexpr int kCellWidth = 64;
constexpr int kCellHeight = 20;

// The prepared glyphs of a row's cells and where DrawText puts them: the floor.
struct PreparedRow
{
    explicit PreparedRow(HDC dc)
    {
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        for (int i = 0; i < kRowCellCount; ++i)
        {
            texts.push_back(std::make_unique<pelvar::PreparedText>(dc, kRowCells[i].text));
            const int w = texts.back()->Width();
            int x = i * kCellWidth;
            if (kRowCells[i].format & DT_RIGHT)
                x += kCellWidth - w;
            else if (kRowCells[i].format & DT_CENTER)
                x += (kCellWidth - w) / 2;
            ptrs.push_back(texts.back().get());
            at.push_back(POINT{x, (kCellHeight - tm.tmHeight) / 2});
        }
    }
    void Draw(HDC dc, int dy = 0)
    {
        for (POINT& p : at)
            p.y += dy;
        pelvar::DrawPreparedTexts(dc, ptrs.data(), at.data(), static_cast<int>(ptrs.size()));
        for (POINT& p : at)
            p.y -= dy;
    }
    std::vector<std::unique_ptr<pelvar::PreparedText>> texts;
    std::vector<const pelvar::PreparedText*> ptrs;
    std::vector<POINT> at;
};

// Sets the window's page: 0, black text on white; 1, light grey text on the black of the
// terminal's dark skins.
void SetPage(HDC dc, int dark)
{
    HBRUSH b = CreateSolidBrush(dark ? RGB(0, 0, 0) : RGB(255, 255, 255));
    RECT r{0, 0, 1200, 800};
    FillRect(dc, &r, b);
    DeleteObject(b);
    SetTextColor(dc, dark ? RGB(220, 220, 220) : RGB(0, 0, 0));
}

// A row of cell texts by DrawText (one call a cell), beside the same glyphs drawn from their
// prepared runs in one painter. Argument: the page (see SetPage).
void BM_DrawTextCell(benchmark::State& state)
{
    HDC dc = W().dc;
    SetPage(dc, static_cast<int>(state.range(0)));
    SetBkMode(dc, TRANSPARENT);
    PreparedRow floor(dc);
    benchref::RunBeside(
        state,
        [&]
        {
            for (int i = 0; i < kRowCellCount; ++i)
            {
                RECT r{i * kCellWidth, 0, (i + 1) * kCellWidth, kCellHeight};
                DrawText(dc, kRowCells[i].text, -1, &r,
                         kRowCells[i].format | DT_VCENTER | DT_SINGLELINE);
            }
        },
        kRowCellCount, [&] { floor.Draw(dc); }, kRowCellCount);
    state.SetItemsProcessed(state.iterations() * kRowCellCount);
}
BENCHMARK(BM_DrawTextCell)->Arg(0)->Arg(1)->UseManualTime();

// The same cells by ExtTextOut, clipped to the cell, and by TextOut.
void BM_ExtTextOutCell(benchmark::State& state)
{
    HDC dc = W().dc;
    SetBkMode(dc, TRANSPARENT);
    PreparedRow floor(dc);
    benchref::RunBeside(
        state,
        [&]
        {
            for (int i = 0; i < kRowCellCount; ++i)
            {
                RECT r{i * kCellWidth, 0, (i + 1) * kCellWidth, kCellHeight};
                ExtTextOut(dc, floor.at[i].x, floor.at[i].y, ETO_CLIPPED, &r, kRowCells[i].text,
                           static_cast<UINT>(std::strlen(kRowCells[i].text)), nullptr);
            }
        },
        kRowCellCount, [&] { floor.Draw(dc); }, kRowCellCount);
    state.SetItemsProcessed(state.iterations() * kRowCellCount);
}
BENCHMARK(BM_ExtTextOutCell)->UseManualTime();

void BM_TextOutCell(benchmark::State& state)
{
    HDC dc = W().dc;
    SetBkMode(dc, TRANSPARENT);
    PreparedRow floor(dc);
    benchref::RunBeside(
        state,
        [&]
        {
            for (int i = 0; i < kRowCellCount; ++i)
                TextOut(dc, floor.at[i].x, floor.at[i].y, kRowCells[i].text,
                        static_cast<int>(std::strlen(kRowCells[i].text)));
        },
        kRowCellCount, [&] { floor.Draw(dc); }, kRowCellCount);
    state.SetItemsProcessed(state.iterations() * kRowCellCount);
}
BENCHMARK(BM_TextOutCell)->UseManualTime();

// What a grid keeps of its texts' sizes when it measures them itself.
struct MetricsMemo
{
    explicit MetricsMemo(HDC dc)
    {
        for (const CellText& c : kRowCells)
        {
            SIZE sz{};
            GetTextExtentPoint32(dc, c.text, static_cast<int>(std::strlen(c.text)), &sz);
            sizes.emplace(c.text, sz);
        }
    }
    long Sum() const
    {
        long sum = 0;
        for (const CellText& c : kRowCells)
            sum += sizes.find(std::string(c.text))->second.cx;
        return sum;
    }
    std::unordered_map<std::string, SIZE> sizes;
};

// The row's texts measured, beside a look-up of their sizes in a hash map.
void BM_TextExtent(benchmark::State& state)
{
    HDC dc = W().dc;
    MetricsMemo memo(dc);
    long sink = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            for (const CellText& c : kRowCells)
            {
                SIZE sz;
                GetTextExtentPoint32(dc, c.text, static_cast<int>(std::strlen(c.text)), &sz);
                sink += sz.cx;
            }
        },
        kRowCellCount, [&] { sink += memo.Sum(); }, kRowCellCount);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRowCellCount);
}
BENCHMARK(BM_TextExtent)->UseManualTime();

// The same measured by DrawText with DT_CALCRECT.
void BM_DrawTextCalcRect(benchmark::State& state)
{
    HDC dc = W().dc;
    MetricsMemo memo(dc);
    long sink = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            for (const CellText& c : kRowCells)
            {
                RECT r{0, 0, 0, 0};
                DrawText(dc, c.text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
                sink += r.right;
            }
        },
        kRowCellCount, [&] { sink += memo.Sum(); }, kRowCellCount);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRowCellCount);
}
BENCHMARK(BM_DrawTextCalcRect)->UseManualTime();

// A full quote list: 60 rows of 20 cells painted as a grid owner does it (the background, every
// other row and the selected row filled, grid lines, one DrawText a cell in the colour of its
// rise or fall, names and industries clipped with an ellipsis). First argument 1: one cell in
// ten shows a value it never showed before on each repaint, as after a quote push. Second: the
// surface painted into: 0 a memory bitmap, 1 a window's DC, 2 a 32-bit CImage with an alpha
// channel. Beside the same fills and lines with the texts drawn from prepared glyphs.
enum GridSurface
{
    kGridMemoryBitmap = 0,
    kGridWindow = 1,
    kGridImage = 2,
};

class QuoteGrid
{
public:
    static constexpr int kRows = 60;

    QuoteGrid(HDC screen, int surface) : m_surface(surface)
    {
        const int cx = kRowCellCount * kCellWidth;
        const int cy = kRows * kCellHeight;
        if (surface == kGridWindow)
        {
            m_hwnd = CreateWindowEx(0, "PelvarBenchWnd", "", WS_POPUP, 0, 0, cx, cy, nullptr,
                                    nullptr, nullptr, nullptr);
            m_dc = GetDC(m_hwnd);
        }
        else if (surface == kGridImage)
        {
            m_image.Create(cx, cy, 32, CImage::createAlphaChannel);
            m_dc = m_image.GetDC();
        }
        else
        {
            m_dc = CreateCompatibleDC(screen);
            m_bitmap = CreateCompatibleBitmap(screen, cx, cy);
            m_oldBitmap = SelectObject(m_dc, m_bitmap);
        }
        m_font = static_cast<HFONT>(SelectObject(m_dc, W().font));
        m_back = CreateSolidBrush(RGB(0, 0, 0));
        m_alt = CreateSolidBrush(RGB(16, 16, 24));
        m_sel = CreateSolidBrush(RGB(40, 40, 80));
        m_line = CreatePen(PS_SOLID, 1, RGB(60, 0, 0));
        SetBkMode(m_dc, TRANSPARENT);
        static const char* const names[] = {"浦发银行",       "平安银行", "万科Ａ",
                                            "中国石油天然气", "招商银行", "贵州茅台",
                                            "上海国际机场",   "中信证券"};
        static const char* const industries[] = {"银行", "房地产开发", "白酒", "石油开采",
                                                 "证券", "机场服务业", "电力", "钢铁"};
        char buf[32];
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kRowCellCount; ++c)
            {
                std::string t;
                const int v = (r * 37 + c * 11) % 997;
                switch (c)
                {
                case 0:
                    t = std::to_string(r + 1);
                    break;
                case 1:
                    std::snprintf(buf, sizeof buf, "%06d", 600000 + r * 7);
                    t = buf;
                    break;
                case 2:
                    t = names[r % std::size(names)];
                    break;
                case 4:
                case 10:
                case 11:
                    std::snprintf(buf, sizeof buf, "%+.2f%%", (v - 500) / 100.0);
                    t = buf;
                    break;
                case 8:
                case 9:
                    t = std::to_string(v * 104729L + r);
                    break;
                case 17:
                    std::snprintf(buf, sizeof buf, "%.1f亿", v / 10.0);
                    t = buf;
                    break;
                case 19:
                    t = industries[(r / 3) % std::size(industries)];
                    break;
                default:
                    std::snprintf(buf, sizeof buf, "%.2f", 5 + v / 10.0);
                    t = buf;
                }
                m_texts.push_back(t);
                m_colours.push_back(v % 3 == 0   ? RGB(255, 60, 60)
                                    : v % 3 == 1 ? RGB(0, 230, 0)
                                                 : RGB(220, 220, 220));
            }
    }

    ~QuoteGrid()
    {
        SelectObject(m_dc, m_font);
        DeleteObject(m_back);
        DeleteObject(m_alt);
        DeleteObject(m_sel);
        DeleteObject(m_line);
        if (m_surface == kGridWindow)
        {
            ReleaseDC(m_hwnd, m_dc);
            DestroyWindow(m_hwnd);
        }
        else if (m_surface == kGridImage)
            m_image.ReleaseDC();
        else
        {
            SelectObject(m_dc, m_oldBitmap);
            DeleteObject(m_bitmap);
            DeleteDC(m_dc);
        }
    }

    HDC Dc() const { return m_dc; }

    void Frame()
    {
        RECT all{0, 0, kRowCellCount * kCellWidth, kRows * kCellHeight};
        FillRect(m_dc, &all, m_back);
        for (int r = 0; r < kRows; r += 2)
        {
            RECT row{0, r * kCellHeight, all.right, (r + 1) * kCellHeight};
            FillRect(m_dc, &row, m_alt);
        }
        RECT sel{0, 7 * kCellHeight, all.right, 8 * kCellHeight};
        FillRect(m_dc, &sel, m_sel);
        HGDIOBJ oldPen = SelectObject(m_dc, m_line);
        for (int r = 1; r <= kRows; ++r)
        {
            MoveToEx(m_dc, 0, r * kCellHeight - 1, nullptr);
            LineTo(m_dc, all.right, r * kCellHeight - 1);
        }
        for (int c = 1; c <= kRowCellCount; ++c)
        {
            MoveToEx(m_dc, c * kCellWidth - 1, 0, nullptr);
            LineTo(m_dc, c * kCellWidth - 1, all.bottom);
        }
        SelectObject(m_dc, oldPen);
    }

    void Paint(bool changing)
    {
        // Counted over all grids, so that a repetition of the benchmark shows new values too.
        static long s_repaints = 0;
        m_repaint = ++s_repaints;
        Frame();
        char buf[32];
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kRowCellCount; ++c)
            {
                const int i = r * kRowCellCount + c;
                const char* text = m_texts[i].c_str();
                if (changing && c >= 3 && (i + m_repaint) % 10 == 0)
                {
                    std::snprintf(buf, sizeof buf, "%.2f", (m_repaint * 1200.0 + i) / 100.0);
                    text = buf;
                }
                SetTextColor(m_dc, m_colours[i]);
                RECT cell{c * kCellWidth + 2, r * kCellHeight, (c + 1) * kCellWidth - 3,
                          (r + 1) * kCellHeight - 1};
                UINT fmt = kRowCells[c].format | DT_VCENTER | DT_SINGLELINE;
                if (c == 2 || c == 19 || c == 8)
                    fmt |= DT_END_ELLIPSIS;
                DrawText(m_dc, text, -1, &cell, fmt);
            }
    }

    void PaintFloor(std::vector<std::unique_ptr<PreparedRow>>& rows)
    {
        Frame();
        for (int r = 0; r < kRows; ++r)
            rows[r % rows.size()]->Draw(m_dc, r * kCellHeight);
    }

private:
    int m_surface;
    HDC m_dc = nullptr;
    HWND m_hwnd = nullptr;
    CImage m_image;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HFONT m_font;
    HBRUSH m_back, m_alt, m_sel;
    HPEN m_line;
    std::vector<std::string> m_texts;
    std::vector<COLORREF> m_colours;
    long m_repaint = 0;
};

void BM_QuoteGrid60x20(benchmark::State& state)
{
    QuoteGrid grid(W().dc, static_cast<int>(state.range(1)));
    std::vector<std::unique_ptr<PreparedRow>> floorRows;
    floorRows.push_back(std::make_unique<PreparedRow>(grid.Dc()));
    const bool changing = state.range(0) != 0;
    benchref::RunBeside(
        state, [&] { grid.Paint(changing); }, 1, [&] { grid.PaintFloor(floorRows); }, 1);
}
BENCHMARK(BM_QuoteGrid60x20)
    ->ArgsProduct({{0, 1}, {kGridMemoryBitmap, kGridWindow, kGridImage}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
