// CBitmapButton: the owner-drawn button shows its up, down, focus and disabled bitmaps as its
// state changes, through the parent's reflected WM_DRAWITEM.
#include "platform/win/gdi/ImageResource.h"
#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

// A 24-bit BMP file of one colour.
std::vector<BYTE> SolidBmp(int w, int h, COLORREF c)
{
    // BMP rows are padded to a multiple of four bytes: a width of 40 needs 120 and stays so, while
    // 41 would go from 123 to 124.
    const int stride = (w * 3 + 3) & ~3;
    // 54 is the 14-byte file header plus the 40-byte info header, and the pixels follow directly.
    const int size = 54 + stride * h;
    std::vector<BYTE> f(static_cast<size_t>(size), 0);
    // Writes the lowest byte first, as the format demands, whatever the byte order of the machine.
    auto put32 = [&](int at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            f[static_cast<size_t>(at + i)] = static_cast<BYTE>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    // Planes and bits per pixel are 16-bit fields; their high bytes are already zero from the
    // fill.
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Pixels are stored blue, green, red. Rows run bottom up for a positive height, which
            // makes no difference with one colour.
            BYTE* p = &f[static_cast<size_t>(54 + y * stride + x * 3)];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return f;
}

class BitmapButtonTest : public GuiTest
{
};

TEST_F(BitmapButtonTest, ShowsTheBitmapOfEachState)
{
    const COLORREF up = RGB(200, 30, 30), down = RGB(30, 160, 30), focus = RGB(30, 30, 200),
                   disabled = RGB(128, 128, 128);
    pelvar::RegisterImageResource(IMAGE_BITMAP, 9101, SolidBmp(40, 24, up));
    pelvar::RegisterImageResource(IMAGE_BITMAP, 9102, SolidBmp(40, 24, down));
    pelvar::RegisterImageResource(IMAGE_BITMAP, 9103, SolidBmp(40, 24, focus));
    pelvar::RegisterImageResource(IMAGE_BITMAP, 9104, SolidBmp(40, 24, disabled));

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 10, 10, 200,
                                100, nullptr, nullptr));
    Track(parent.m_hWnd);
    CBitmapButton button;
    // Made larger than the 40 by 24 bitmaps on purpose of the size check: SizeToContent must bring
    // it down to them.
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(5, 5, 100, 60),
                              &parent, 1200));
    ASSERT_TRUE(button.LoadBitmaps(9101, 9102, 9103, 9104));
    button.SizeToContent();
    CRect rc;
    button.GetWindowRect(&rc);
    EXPECT_EQ(rc.Width(), 40);
    EXPECT_EQ(rc.Height(), 24);
    // Forces a repaint, lets the pending events run so that the drawing really happens, and then
    // samples the middle of the bitmap.
    auto shown = [&]
    {
        button.Invalidate();
        pelvar::ProcessPendingEvents();
        return pelvar::GetWindowPixel(button.m_hWnd, 20, 12);
    };
    EXPECT_EQ(shown(), up);
    button.SetState(TRUE);
    EXPECT_EQ(shown(), down);
    // The pressed state is cleared first, so that the focus bitmap is what can show.
    button.SetState(FALSE);
    button.SetFocus();
    EXPECT_EQ(shown(), focus);
    button.EnableWindow(FALSE);
    // The button was given the focus just before, so this also shows that disabled wins over
    // focus.
    EXPECT_EQ(shown(), disabled);

    // Missing bitmaps fall back to the up one; a missing up bitmap fails.
    CBitmapButton plain;
    ASSERT_TRUE(plain.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(100, 5, 140, 29),
                             &parent, 1201));
    // No image is registered here under 9199.
    EXPECT_FALSE(plain.LoadBitmaps(9199));
    ASSERT_TRUE(plain.LoadBitmaps(9101));
    plain.EnableWindow(FALSE);
    plain.Invalidate();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(plain.m_hWnd, 20, 12), up);
    button.DestroyWindow();
    plain.DestroyWindow();
}

} // namespace
