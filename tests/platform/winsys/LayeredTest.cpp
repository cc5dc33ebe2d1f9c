#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/winsys/WinsysTestSupport.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Time.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/WinUser.h"
#include "tests/support/TestSupport.h"

namespace
{

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

int g_paints = 0;

// Left half magenta (the colour key of the tests), right half blue.
LRESULT CALLBACK LayeredProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT)
    {
        ++g_paints;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        RECT left = rc, right = rc;
        left.right = right.left = rc.right / 2;
        HBRUSH magenta = CreateSolidBrush(kMagenta);
        HBRUSH blue = CreateSolidBrush(kBlue);
        FillRect(dc, &left, magenta);
        FillRect(dc, &right, blue);
        DeleteObject(magenta);
        DeleteObject(blue);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

class LayeredTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winsystest::RegisterTestClass("PelvarLayeredTest", LayeredProc);
        g_paints = 0;
    }
    void TearDown() override
    {
        if (m_window)
            DestroyWindow(m_window);
    }
    HWND Make(DWORD exStyle, DWORD style = WS_POPUP)
    {
        m_window = CreateWindowEx(exStyle, "PelvarLayeredTest", "layered", style, 10, 10, 60, 40,
                                  nullptr, nullptr, nullptr, nullptr);
        return m_window;
    }

    HWND m_window = nullptr;
};

DWORD Alpha(DWORD argb)
{
    return argb >> 24;
}

TEST_F(LayeredTest, ColourKeyPixelsAreTransparent)
{
    HWND h = Make(WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(h, kMagenta, 0, LWA_COLORKEY));
    ShowWindow(h, SW_SHOWNA);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 5, 5), 0u);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 29, 39), 0u);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 30, 5), 0xFF0000FFu);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 59, 39), 0xFF0000FFu);
    // The program's own image keeps the key colour.
    EXPECT_EQ(pelvar::GetWindowPixel(h, 5, 5), kMagenta);

    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(h, &key, &alpha, &flags));
    EXPECT_EQ(key, kMagenta);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    ASSERT_TRUE(pelvar::SaveWindowPng(h, testsupport::ScreenshotPath("pelvar-layered-key.png")));
}

TEST_F(LayeredTest, ConstantAlphaFadesEverythingButTheKey)
{
    HWND h = Make(WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(h, 0, 102, LWA_ALPHA));
    ShowWindow(h, SW_SHOWNA);
    pelvar::ProcessPendingEvents();
    for (POINT p : {POINT{5, 5}, POINT{40, 20}})
        EXPECT_EQ(Alpha(pelvar::GetComposedWindowPixel(h, p.x, p.y)), 102u);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 40, 20) & 0xFFFFFF, 0x0000FFu);

    ASSERT_TRUE(SetLayeredWindowAttributes(h, kMagenta, 102, LWA_ALPHA | LWA_COLORKEY));
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 5, 5), 0u);
    EXPECT_EQ(Alpha(pelvar::GetComposedWindowPixel(h, 40, 20)), 102u);
}

// The constant alpha goes to the window system as the window's opacity, the surface keeping
// the picture at full strength: a screen that cannot blend shows the picture rather than a
// darkened one, or a black box at alpha 0 (the fading notice's first and last steps).
TEST_F(LayeredTest, ConstantAlphaIsTheWindowsOpacityNotADarkenedSurface)
{
    HWND h = Make(WS_EX_LAYERED);
    ShowWindow(h, SW_SHOWNA);
    for (BYTE alpha : {BYTE(0), BYTE(25), BYTE(128), BYTE(255)})
    {
        SCOPED_TRACE(alpha);
        ASSERT_TRUE(SetLayeredWindowAttributes(h, kMagenta, alpha, LWA_COLORKEY | LWA_ALPHA));
        pelvar::ProcessPendingEvents();
        EXPECT_NEAR(pelvar::GetWindowOpacity(h), alpha / 255.0, 0.01);
        EXPECT_EQ(pelvar::GetSurfaceWindowPixel(h, 30, 5), 0xFF0000FFu);
        EXPECT_EQ(pelvar::GetSurfaceWindowPixel(h, 5, 5), 0u); // the key stays clear
        // As the screen shows it, blended.
        EXPECT_NEAR(Alpha(pelvar::GetComposedWindowPixel(h, 30, 5)), alpha, 1);
    }
    // Without the alpha flag the window is whole again; so is a window no longer layered.
    ASSERT_TRUE(SetLayeredWindowAttributes(h, kMagenta, 40, LWA_ALPHA));
    ASSERT_TRUE(SetLayeredWindowAttributes(h, kMagenta, 40, LWA_COLORKEY));
    EXPECT_DOUBLE_EQ(pelvar::GetWindowOpacity(h), 1.0);
    ASSERT_TRUE(SetLayeredWindowAttributes(h, kMagenta, 40, LWA_ALPHA));
    SetWindowLong(h, GWL_EXSTYLE, 0);
    EXPECT_DOUBLE_EQ(pelvar::GetWindowOpacity(h), 1.0);

    // A per-pixel window's constant alpha likewise.
    HWND hUpdate = CreateWindowEx(WS_EX_LAYERED, "PelvarLayeredTest", "update", WS_POPUP, 0, 0, 20,
                                  20, nullptr, nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT rc{0, 0, 20, 20};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(mem, &rc, blue);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 64, 0};
    POINT src{0, 0};
    SIZE size{20, 20};
    ASSERT_TRUE(
        UpdateLayeredWindow(hUpdate, screen, nullptr, &size, mem, &src, 0, &blend, ULW_ALPHA));
    EXPECT_NEAR(pelvar::GetWindowOpacity(hUpdate), 64 / 255.0, 0.01);
    EXPECT_EQ(pelvar::GetSurfaceWindowPixel(hUpdate, 10, 10), 0xFF0000FFu);
    SelectObject(mem, old);
    DeleteObject(blue);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DestroyWindow(hUpdate);
}

TEST_F(LayeredTest, OnlyLayeredWindowsTakeLayeredCalls)
{
    HWND plain = Make(0);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 10, LWA_ALPHA));
    EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                     ULW_OPAQUE));
    EXPECT_FALSE(GetLayeredWindowAttributes(plain, nullptr, nullptr, nullptr));
    // A plain window shows its image as it is.
    ShowWindow(plain, SW_SHOWNA);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetComposedWindowPixel(plain, 5, 5), 0xFFFF00FFu);
    DestroyWindow(plain);
    m_window = nullptr;

    HWND attributed = Make(WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(attributed, 0, 200, LWA_ALPHA));
    EXPECT_FALSE(UpdateLayeredWindow(attributed, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                     nullptr, ULW_OPAQUE));
}

TEST_F(LayeredTest, UpdateLayeredWindowTakesTheBitmapMovesAndSizesAndIsNeverPainted)
{
    HWND h = Make(WS_EX_LAYERED);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 50);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 100, 50};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(mem, &all, green);
    DeleteObject(green);
    RECT spot{10, 10, 20, 20};
    HBRUSH key = CreateSolidBrush(kMagenta);
    FillRect(mem, &spot, key);
    DeleteObject(key);

    POINT to{200, 150};
    SIZE size{80, 30};
    POINT from{0, 0};
    // Constant alpha 128 without per-pixel alpha: the bitmap is opaque, then faded.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(UpdateLayeredWindow(h, screen, &to, &size, mem, &from, 0, &blend, ULW_ALPHA));
    ShowWindow(h, SW_SHOWNA);
    pelvar::ProcessPendingEvents();
    RECT wr;
    GetWindowRect(h, &wr);
    EXPECT_EQ(wr.left, 200);
    EXPECT_EQ(wr.top, 150);
    EXPECT_EQ(wr.right - wr.left, 80);
    EXPECT_EQ(wr.bottom - wr.top, 30);
    EXPECT_EQ(g_paints, 0);
    const DWORD p = pelvar::GetComposedWindowPixel(h, 50, 25);
    EXPECT_EQ(Alpha(p), 128u);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 200, 2);

    // Keyed by colour instead: the magenta spot is a hole, the rest opaque.
    ASSERT_TRUE(UpdateLayeredWindow(h, screen, nullptr, nullptr, mem, &from, kMagenta, nullptr,
                                    ULW_COLORKEY));
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 15, 15), 0u);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 50, 25), 0xFF00C800u);
    InvalidateRect(h, nullptr, TRUE);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(g_paints, 0);

    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST_F(LayeredTest, PerPixelAlphaOfA32BitBitmap)
{
    HWND h = Make(WS_EX_LAYERED);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -20; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    // Premultiplied words: left half red at half alpha, right half clear, one opaque green
    // pixel in the corner.
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            px[y * 40 + x] = x < 20 ? 0x80800000u : 0u;
    px[0] = 0xFF00FF00u;

    POINT from{0, 0};
    SIZE size{40, 20};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, &size, mem, &from, 0, &blend, ULW_ALPHA));
    ShowWindow(h, SW_SHOWNA);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 10, 10), 0x80FF0000u);
    EXPECT_EQ(Alpha(pelvar::GetComposedWindowPixel(h, 30, 10)), 0u);
    ASSERT_TRUE(pelvar::SaveWindowPng(h, testsupport::ScreenshotPath("pelvar-layered-alpha.png")));

    // The constant alpha multiplies the pixels' own.
    blend.SourceConstantAlpha = 128;
    ASSERT_TRUE(
        UpdateLayeredWindow(h, nullptr, nullptr, nullptr, mem, &from, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(Alpha(pelvar::GetComposedWindowPixel(h, 0, 0)), 128u);
    EXPECT_EQ(Alpha(pelvar::GetComposedWindowPixel(h, 10, 10)), 64u);
    EXPECT_EQ(g_paints, 0);

    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
}

// ---- see-through windows on a desktop that cannot blend them ----

// Fills the client with the colour kept in the window's user data.
LRESULT CALLBACK SolidLayeredProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(h, GWLP_USERDATA)));
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

class NoCompositorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        winsystest::RegisterTestClass("PelvarSolidLayeredTest", SolidLayeredProc);
        pelvar::SetCompositorQuery([this] { return m_compositor; });
        // The window below: an orange left half (a child) on a blue window.
        m_below = Solid(0, RGB(0, 0, 255), 100, 100, 200, 100);
        m_child = CreateWindowEx(0, "PelvarSolidLayeredTest", "", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                                 100, m_below, nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_child, GWLP_USERDATA, RGB(255, 128, 0));
        ShowWindow(m_below, SW_SHOWNA);
        UpdateWindow(m_below);
        pelvar::ProcessPendingEvents();
    }
    void TearDown() override
    {
        for (HWND h : {m_mask, m_below})
            if (h)
                DestroyWindow(h);
        pelvar::SetCompositorQuery(nullptr);
        pelvar::ProcessPendingEvents();
    }
    HWND Solid(DWORD exStyle, COLORREF colour, int x, int y, int cx, int cy)
    {
        HWND h = CreateWindowEx(exStyle, "PelvarSolidLayeredTest", "", WS_POPUP, x, y, cx, cy,
                                nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(h, GWLP_USERDATA, colour);
        return h;
    }
    // A black mask over the window below at constant alpha 102, as the plan alarm dims the
    // main window.
    HWND ConstantMask()
    {
        m_mask = Solid(WS_EX_LAYERED, RGB(0, 0, 0), 100, 100, 200, 100);
        EXPECT_TRUE(SetLayeredWindowAttributes(m_mask, 0, 102, LWA_ALPHA));
        ShowWindow(m_mask, SW_SHOWNA);
        SetWindowPos(m_mask, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        pelvar::ProcessPendingEvents();
        return m_mask;
    }
    // A per-pixel mask as the chart page's: black at alpha 122 with a clear hole at (20, 20)
    // to (60, 60) of the window.
    HWND HoledMask()
    {
        m_mask = Solid(WS_EX_LAYERED, RGB(0, 0, 0), 100, 100, 200, 100);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 200;
        bi.bmiHeader.biHeight = -100;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC mem = CreateCompatibleDC(nullptr);
        HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(dib, nullptr);
        HGDIOBJ old = SelectObject(mem, dib);
        auto* px = static_cast<DWORD*>(bits);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                px[y * 200 + x] = (x >= 20 && x < 60 && y >= 20 && y < 60) ? 0u : 0x7A000000u;
        POINT to{100, 100};
        POINT from{0, 0};
        SIZE size{200, 100};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        EXPECT_TRUE(
            UpdateLayeredWindow(m_mask, nullptr, &to, &size, mem, &from, 0, &blend, ULW_ALPHA));
        SelectObject(mem, old);
        DeleteObject(dib);
        DeleteDC(mem);
        SetWindowPos(m_mask, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        pelvar::ProcessPendingEvents();
        return m_mask;
    }
    // Lets the toolkit run until the shown pixel is the one expected (at most two seconds).
    static DWORD ShownPixelSettling(HWND h, int x, int y, DWORD want)
    {
        DWORD got = 0;
        for (int i = 0; i < 40; ++i)
        {
            pelvar::ProcessPendingEvents();
            got = pelvar::GetShownWindowPixel(h, x, y);
            if (got == want)
                break;
            Sleep(50);
        }
        return got;
    }

    bool m_compositor = false;
    HWND m_below = nullptr;
    HWND m_child = nullptr;
    HWND m_mask = nullptr;
};

// Channels of a dimmed colour: c × (255 − alpha) / 255, within a step of rounding.
void ExpectDimmed(DWORD shown, COLORREF under, int alpha)
{
    auto dim = [alpha](int c) { return c * (255 - alpha) / 255; };
    EXPECT_EQ(shown >> 24, 0xFFu) << std::hex << shown;
    EXPECT_NEAR(static_cast<int>((shown >> 16) & 0xFF), dim(GetRValue(under)), 1)
        << std::hex << shown;
    EXPECT_NEAR(static_cast<int>((shown >> 8) & 0xFF), dim(GetGValue(under)), 1)
        << std::hex << shown;
    EXPECT_NEAR(static_cast<int>(shown & 0xFF), dim(GetBValue(under)), 1) << std::hex << shown;
}

TEST_F(NoCompositorTest, ConstantAlphaWindowPaintsTheBlendOfWhatLiesBelow)
{
    HWND mask = ConstantMask();
    // The window asks for no opacity that nothing would apply, and shows opaque pixels: the
    // child and its parent below, each dimmed, never a black box.
    EXPECT_DOUBLE_EQ(pelvar::GetWindowOpacity(mask), 1.0);
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 50, 50), RGB(255, 128, 0), 102);
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 150, 50), RGB(0, 0, 255), 102);
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 199, 99), RGB(0, 0, 255), 102);
    // What the program asked of the window is unchanged.
    EXPECT_EQ(Alpha(pelvar::GetComposedWindowPixel(mask, 50, 50)), 102u);
    ASSERT_TRUE(pelvar::SaveWindowPng(mask, testsupport::ScreenshotPath("pelvar-layered-dim.png")));

    // A window above the mask is not under it.
    HWND above = Solid(0, RGB(0, 255, 0), 100, 100, 50, 50);
    ShowWindow(above, SW_SHOWNA);
    SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT rc{0, 0, 200, 100};
    RedrawWindow(mask, &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 10, 10), RGB(255, 128, 0), 102);
    DestroyWindow(above);
}

TEST_F(NoCompositorTest, PerPixelMaskDimsAroundItsHoleWhichTakesTheMouse)
{
    HWND mask = HoledMask();
    EXPECT_EQ(pelvar::GetShownWindowPixel(mask, 30, 30), 0xFFFF8000u); // the hole
    EXPECT_EQ(pelvar::GetShownWindowPixel(mask, 59, 59), 0xFFFF8000u);
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 60, 60), RGB(255, 128, 0), 122);
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 10, 10), RGB(255, 128, 0), 122);
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 150, 50), RGB(0, 0, 255), 122);
    // The hole is no part of the window: the desktop shows and clicks what lies under it.
    EXPECT_FALSE(pelvar::WindowShapeContains(mask, 30, 30));
    EXPECT_TRUE(pelvar::WindowShapeContains(mask, 10, 10));
    EXPECT_EQ(WindowFromPoint(POINT{130, 130}), m_child);
    EXPECT_EQ(WindowFromPoint(POINT{110, 110}), mask);
    EXPECT_EQ(WindowFromPoint(POINT{250, 150}), mask);
}

TEST_F(NoCompositorTest, TheBlendFollowsMovesAndChangesBelow)
{
    HWND mask = ConstantMask();
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 10, 10), RGB(255, 128, 0), 102);
    // Moved half off the window below: the blue half under its left, the desktop (black,
    // ours to show as nothing) under its right.
    SetWindowPos(mask, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pelvar::ProcessPendingEvents();
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 10, 10), RGB(0, 0, 255), 102);
    EXPECT_EQ(pelvar::GetShownWindowPixel(mask, 150, 50), 0xFF000000u);
    // The window below repaints green: the blend follows a moment later.
    SetWindowLongPtr(m_below, GWLP_USERDATA, RGB(0, 255, 0));
    RedrawWindow(m_below, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const DWORD green = ShownPixelSettling(mask, 10, 10, 0xFF009900u);
    ExpectDimmed(green, RGB(0, 255, 0), 102);
    // Hidden and shown again over a window that changed meanwhile: the picture is new.
    ShowWindow(mask, SW_HIDE);
    SetWindowLongPtr(m_below, GWLP_USERDATA, RGB(255, 255, 255));
    RedrawWindow(m_below, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ShowWindow(mask, SW_SHOWNA);
    pelvar::ProcessPendingEvents();
    ExpectDimmed(pelvar::GetShownWindowPixel(mask, 10, 10), RGB(255, 255, 255), 102);
}

TEST_F(NoCompositorTest, ACompositorKeepsTheOpacityPath)
{
    m_compositor = true;
    for (bool perPixel : {false, true})
    {
        SCOPED_TRACE(perPixel);
        HWND mask = perPixel ? HoledMask() : ConstantMask();
        EXPECT_NEAR(pelvar::GetWindowOpacity(mask), perPixel ? 1.0 : 102 / 255.0, 0.01);
        // The window system blends: the widget shows the black surface as it is, not blended
        // with the blue below.
        EXPECT_EQ(pelvar::GetShownWindowPixel(mask, 150, 50) & 0xFFFFFF, 0u);
        // The desktop loses its compositor: the window blends on its own from then on.
        pelvar::SetCompositorQuery([] { return false; });
        pelvar::ProcessPendingEvents();
        EXPECT_DOUBLE_EQ(pelvar::GetWindowOpacity(mask), 1.0);
        ExpectDimmed(pelvar::GetShownWindowPixel(mask, 150, 50), RGB(0, 0, 255),
                     perPixel ? 122 : 102);
        pelvar::SetCompositorQuery([this] { return m_compositor; });
        DestroyWindow(mask);
        m_mask = nullptr;
    }
}

TEST_F(LayeredTest, AnimateWindowShowsAndHides)
{
    HWND h = Make(WS_EX_LAYERED);
    SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
    EXPECT_FALSE(AnimateWindow(h, 100, AW_HIDE | AW_BLEND)); // not shown yet
    EXPECT_TRUE(AnimateWindow(h, 100, AW_BLEND));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_FALSE(AnimateWindow(h, 100, AW_BLEND)); // already shown
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetComposedWindowPixel(h, 40, 20), 0xFF0000FFu);
    EXPECT_TRUE(AnimateWindow(h, 100, AW_HIDE | AW_BLEND));
    EXPECT_FALSE(IsWindowVisible(h));
}

} // namespace
