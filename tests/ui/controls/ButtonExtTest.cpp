// The skinned image button over a skinned dialog (frame per state, the dialog's background
// around the frame), the shape region of a bitmap and the rectangle outline.
#include "ui/draw/BitmapEx.h"
#include "ui/controls/ButtonExt.h"
#include "ui/dialogs/DialogExt.h"

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/ui/TestSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Matches the "0 128 0" strings SetUp writes to the skin, so both must change together. It also
// differs from every colour in kButtonFrames, which lets a pixel be told apart as frame or
// background.
const COLORREF kButtonBack = RGB(0, 128, 0);
// One colour per frame of the strip, top to bottom.
const COLORREF kButtonFrames[CButtonExt::FRAME_COUNT] = {
    RGB(200, 0, 0), RGB(0, 0, 200), RGB(200, 200, 0), RGB(90, 90, 90), RGB(0, 200, 200)};
const int kFrameWidth = 20;
const int kFrameHeight = 10;
const int kButtonWidth = 40;
const int kButtonHeight = 24;
// (24 - 10) / 2 = 7, so a centred frame covers rows 7 to 16 of the button.
const int kFrameTop = (kButtonHeight - kFrameHeight) / 2;

// RDW_UPDATENOW paints before the call returns, so pixels read afterwards show the current state.
// RDW_ALLCHILDREN is needed when the dialog is passed, to reach the button inside it.
void Repaint(HWND h)
{
    ::RedrawWindow(h, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
}

class ButtonExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_skin.Write("btnskin", "0 128 0", "0 128 0"));
        ASSERT_TRUE(m_strip.Create(kFrameWidth, kFrameHeight * CButtonExt::FRAME_COUNT, 32));
        // Frame n fills rows n * 10 to n * 10 + 9 of the strip, so frame 3 lies on rows 30 to 39.
        for (int n = 0; n < CButtonExt::FRAME_COUNT; ++n)
            for (int y = 0; y < kFrameHeight; ++y)
                for (int x = 0; x < kFrameWidth; ++x)
                    m_strip.SetPixel(x, n * kFrameHeight + y, kButtonFrames[n]);
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 120;
        t.cy = 60;
        ASSERT_TRUE(m_dlg.CreateIndirect(t));
        // Set before Create, because the button is created visible and its first paint should
        // already have the strip.
        m_button.SetImage(&m_strip);
        ASSERT_TRUE(m_button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                    CRect(10, 10, 10 + kButtonWidth, 10 + kButtonHeight), &m_dlg,
                                    1001));
        Repaint(m_dlg.m_hWnd);
    }
    void TearDown() override
    {
        // The child goes before its parent, and the remaining events are drained while the
        // fixture's members still exist.
        m_button.DestroyWindow();
        m_dlg.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }

    COLORREF Pixel(int x, int y) { return pelvar::GetWindowPixel(m_button.m_hWnd, x, y); }
    // The colour in the middle of the drawn frame; the frame index it belongs to or -1.
    int ShownFrame()
    {
        // The state may have changed since the last paint, so the button is redrawn before
        // sampling. The sample point (10, 12) lies inside the frame both at its own width and
        // stretched. The match is exact, so background or a blended colour gives -1.
        Repaint(m_button.m_hWnd);
        const COLORREF clr = Pixel(kFrameWidth / 2, kFrameTop + kFrameHeight / 2);
        for (int n = 0; n < CButtonExt::FRAME_COUNT; ++n)
            if (clr == kButtonFrames[n])
                return n;
        return -1;
    }
    // Real mouse input over the button; the leave notice as the system would send it.
    void Mouse(UINT nMsg)
    {
        // The leave notice carries no position and is sent straight to the window. Other messages
        // are simulated at (5, 9), a point inside the frame.
        if (nMsg == WM_MOUSELEAVE)
            ::SendMessage(m_button.m_hWnd, WM_MOUSELEAVE, 0, 0);
        else
            pelvar::SimulateMouse(m_button.m_hWnd, nMsg, CPoint(5, kFrameTop + 2));
        pelvar::ProcessPendingEvents();
    }

    TestSkin m_skin;
    // Declared before m_button and therefore destroyed after it, so the address given to SetImage
    // stays valid for the button's whole life.
    CImage m_strip;
    CDialogExt m_dlg;
    CButtonExt m_button;
};

TEST_F(ButtonExtTest, FrameFollowsHoverAndPressOverTheDialogsBackground)
{
    char szClass[32] = {};
    ::GetClassName(m_button.m_hWnd, szClass, sizeof(szClass));
    EXPECT_STREQ(szClass, "ButtonExt");

    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_NORMAL);
    // The frame at its own size, vertically centred; the dialog's background around it.
    EXPECT_EQ(Pixel(0, kFrameTop), kButtonFrames[0]);
    // The frame covers columns 0 to 19 and rows 7 to 16. This is its last pixel, while the next
    // two checks, at row 6 and column 20, are one pixel outside.
    EXPECT_EQ(Pixel(kFrameWidth - 1, kFrameTop + kFrameHeight - 1), kButtonFrames[0]);
    EXPECT_EQ(Pixel(0, kFrameTop - 1), kButtonBack);
    EXPECT_EQ(Pixel(kFrameWidth, kFrameTop), kButtonBack);
    EXPECT_EQ(Pixel(kButtonWidth - 1, kButtonHeight - 1), kButtonBack);
    pelvar::SaveWindowPng(m_dlg.m_hWnd, testsupport::ScreenshotPath("button_ext.png"));

    Mouse(WM_MOUSEMOVE);
    EXPECT_EQ(m_button.m_bTracking, 1);
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_HOVER);
    Mouse(WM_LBUTTONDOWN);
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_PRESSED);
    Mouse(WM_LBUTTONUP);
    // The pointer is still over the button after the release, so it falls back to hover and not to
    // normal.
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_HOVER);
    // Leaving while pressed drops both hover and press.
    Mouse(WM_LBUTTONDOWN);
    Mouse(WM_MOUSELEAVE);
    EXPECT_EQ(m_button.m_bTracking, 0);
    EXPECT_EQ(m_button.m_bPressed, 0);
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_NORMAL);
}

TEST_F(ButtonExtTest, DisabledButtonShowsItsDisabledFrameWhateverTheMouseDoes)
{
    // Hover is set first, so the disabled frame has to win over a state that is already there.
    Mouse(WM_MOUSEMOVE);
    m_button.EnableWindow(FALSE);
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_DISABLED);
    for (UINT nMsg :
         {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSELEAVE, WM_MOUSEMOVE, WM_LBUTTONDOWN})
    {
        // Both as real input and handed to the button itself, past any routing of input away
        // from disabled windows.
        Mouse(nMsg);
        EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_DISABLED) << "after input " << nMsg;
        ::SendMessage(m_button.m_hWnd, nMsg, nMsg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                      MAKELPARAM(5, kFrameTop + 2));
        EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_DISABLED) << "after message " << nMsg;
    }
    EXPECT_EQ(m_button.m_bPressed, 0); // a press on a disabled button is not taken
    m_button.EnableWindow(TRUE);
    // The loop ended with a button-down. Getting the hover frame here and not the pressed one
    // shows that no press was kept while the button was disabled.
    Mouse(WM_MOUSEMOVE);
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_HOVER);
}

TEST_F(ButtonExtTest, StretchingModeFillsTheWidthAndTextIsDrawnOverTheFrame)
{
    m_button.SetDrawMode(2);
    EXPECT_EQ(ShownFrame(), CButtonExt::FRAME_NORMAL);
    // In this mode the frame reaches column 39, but its height stays 10: row 7 is frame and row 6
    // still background.
    EXPECT_EQ(Pixel(kButtonWidth - 1, kFrameTop), kButtonFrames[0]);
    EXPECT_EQ(Pixel(kButtonWidth - 1, kFrameTop - 1), kButtonBack);

    // No strip: the background alone, with the text on it.
    m_button.SetImage(nullptr);
    m_button.SetWindowText("OK");
    Repaint(m_button.m_hWnd);
    // Any pixel that is not exactly the background counts as text, including antialiased edges.
    // The two limits only ask that some text appears and that it covers less than half of the 960
    // pixels.
    int nBack = 0;
    int nOther = 0;
    for (int y = 0; y < kButtonHeight; ++y)
        for (int x = 0; x < kButtonWidth; ++x)
            (Pixel(x, y) == kButtonBack ? nBack : nOther)++;
    EXPECT_GT(nOther, 5);
    EXPECT_GT(nBack, nOther);
}

// A 32-bit bitmap from a picture: '.' is the transparent colour, anything else opaque.
struct Picture
{
    std::vector<const char*> rows;
};

// The width comes from the first row, so there must be at least one row and no row may be shorter
// than the first.
bool MakeBitmap(CBitmapEx& bitmap, const Picture& pic, COLORREF clrKey)
{
    const int cx = static_cast<int>(std::strlen(pic.rows[0]));
    const int cy = static_cast<int>(pic.rows.size());
    std::vector<DWORD> bits;
    for (const char* pszRow : pic.rows)
        for (int x = 0; x < cx; ++x)
        {
            // Opaque pixels change colour with the column, so a region built around a single
            // opaque colour would fail. Their green of 200 keeps them distinct from the keys used
            // here.
            const COLORREF clr = pszRow[x] == '.' ? clrKey : RGB(10 * x, 200, 7);
            // A COLORREF keeps red in the low byte, while a 32-bit bitmap pixel keeps blue there,
            // so the channels are swapped: RGB(5, 3, 94) becomes 0x0005035E.
            bits.push_back((static_cast<DWORD>(GetRValue(clr)) << 16) |
                           (static_cast<DWORD>(GetGValue(clr)) << 8) | GetBValue(clr));
        }
    return bitmap.CreateBitmap(cx, cy, 1, 32, bits.data());
}

TEST(BitmapExTest, RegionHoldsExactlyThePixelsThatAreNotTransparent)
{
    const COLORREF kKey = RGB(5, 3, 94);
    const Picture cases[] = {
        {{"....", "....", "...."}},
        {{"..#..", ".###.", "#####", "#.#.#", "....."}},
        {{
            "#",
        }},
        {{"##.##", "#...#"}},
    };
    for (const Picture& pic : cases)
    {
        CBitmapEx bitmap;
        ASSERT_TRUE(MakeBitmap(bitmap, pic, kKey));
        const HRGN hRgn = bitmap.CreateRegion(kKey);
        // The fully transparent picture must also give a handle, to an empty region; null is
        // expected only for a bitmap that was never created.
        ASSERT_NE(hRgn, nullptr);
        bool bAnyOpaque = false;
        for (size_t y = 0; y < pic.rows.size(); ++y)
            for (size_t x = 0; pic.rows[y][x] != '\0'; ++x)
            {
                const bool bOpaque = pic.rows[y][x] != '.';
                bAnyOpaque |= bOpaque;
                EXPECT_EQ(::PtInRegion(hRgn, static_cast<int>(x), static_cast<int>(y)) != 0,
                          bOpaque)
                    << pic.rows[0] << " at " << x << "," << y;
            }
        RECT rcBox{};
        EXPECT_EQ(::GetRgnBox(hRgn, &rcBox) == NULLREGION, !bAnyOpaque) << pic.rows[0];
        ::DeleteObject(hRgn);
    }

    // A colour near the key is not the key; a bitmap that was never made gives no region.
    CBitmapEx near;
    // Blue is 95 against the key's 94, so a comparison with any tolerance would drop these pixels
    // from the region.
    ASSERT_TRUE(MakeBitmap(near, {{"..", ".."}}, RGB(5, 3, 95)));
    const HRGN hNear = near.CreateRegion(kKey);
    EXPECT_TRUE(::PtInRegion(hNear, 1, 1));
    ::DeleteObject(hNear);
    CBitmapEx none;
    EXPECT_EQ(none.CreateRegion(kKey), nullptr);
}

TEST(DrawRectOutlineTest, OutlineRunsThroughBothCornersAndLeavesTheInsideAlone)
{
    const COLORREF kWhite = RGB(255, 255, 255);
    const COLORREF kLine = RGB(229, 195, 101);
    CImage image;
    ASSERT_TRUE(image.Create(12, 12, 32));
    CDC* pDC = CDC::FromHandle(image.GetDC());
    pDC->FillSolidRect(0, 0, 12, 12, kWhite);
    // The device context is the second argument. The others are left 2, top 3, right 6 and bottom
    // 8.
    DrawRectOutline(2, pDC, 3, 6, 8, kLine);
    image.ReleaseDC();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // Right and bottom are part of the outline, unlike in a GDI rectangle, where they are
            // excluded: columns 2 to 6 and rows 3 to 8, both ends drawn.
            const bool bOnEdge = ((y == 3 || y == 8) && x >= 2 && x <= 6) ||
                                 ((x == 2 || x == 6) && y >= 3 && y <= 8);
            EXPECT_EQ(image.GetPixel(x, y), bOnEdge ? kLine : kWhite) << x << "," << y;
        }
}

} // namespace
