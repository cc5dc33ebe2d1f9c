// Hover buttons on a dialog: the frame of the strip each state shows (with the colour key left
// out), the caption colours, double buffering, toggle mode and the radio group around a leader.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "ui/controls/HoverButton.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

const COLORREF kHoverKey = RGB(5, 3, 94);
const COLORREF kHoverFrames[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
const int kWidth = 40;
const int kHeight = 16;

class HoverButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 200;
        t.cy = 60;
        ASSERT_TRUE(m_dlg.CreateIndirect(t, nullptr));
        // Four 40 x 16 frames; the top-left pixel of each is the colour key.
        ASSERT_TRUE(m_strip.Create(kWidth, 4 * kHeight, 32));
        for (int y = 0; y < 4 * kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                m_strip.SetPixel(
                    x, y, (x == 0 && y % kHeight == 0) ? kHoverKey : kHoverFrames[y / kHeight]);
        pelvar::ProcessPendingEvents();
    }
    void TearDown() override
    {
        m_buttons.clear();
        m_dlg.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }

    CHoverButton& Add(int nMode)
    {
        m_buttons.push_back(std::make_unique<CHoverButton>());
        CHoverButton& b = *m_buttons.back();
        const int i = static_cast<int>(m_buttons.size()) - 1;
        const CRect rc(4 + i * (kWidth + 4), 4, 4 + i * (kWidth + 4) + kWidth, 4 + kHeight);
        EXPECT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE, rc, &m_dlg, 100 + i));
        b.SetImage(&m_strip);
        b.SetMode(nMode);
        return b;
    }
    static void Repaint(CWnd& w)
    {
        w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
    }
    // The frame a button shows, found from a pixel in its middle.
    static int ShownFrame(CWnd& w)
    {
        Repaint(w);
        const COLORREF c = pelvar::GetWindowPixel(w.m_hWnd, kWidth / 2, kHeight - 2);
        for (int i = 0; i < 4; ++i)
            if (c == kHoverFrames[i])
                return i;
        return -1;
    }
    static void Click(CWnd& w)
    {
        w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        w.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }

    CDialog m_dlg;
    CImage m_strip;
    std::vector<std::unique_ptr<CHoverButton>> m_buttons;
};

TEST_F(HoverButtonTest, ShowsTheFrameOfItsState)
{
    CHoverButton& b = Add(CHoverButton::MODE_TOGGLE);
    EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_NORMAL);
    // The colour key is left out: the top-left pixel is not the key.
    EXPECT_NE(pelvar::GetWindowPixel(b.m_hWnd, 0, 0), kHoverKey);

    b.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(b.IsHovering());
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_HOVER);
    // Pressed (the button's own state while the left button is down).
    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_PRESSED);
    b.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Toggled on: checked shows the third frame, hovering or not.
    EXPECT_TRUE(b.GetCheck());
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_PRESSED);
    b.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(b.IsHovering());
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_PRESSED);
    Click(b);
    EXPECT_FALSE(b.GetCheck());
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_NORMAL);
    // A release outside the button does not toggle.
    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    b.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(kWidth + 10, 5));
    EXPECT_FALSE(b.GetCheck());

    // Disabled: always the fourth frame and the disabled colour, checked and hovered or not.
    b.SetCheck(TRUE);
    b.SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(5, 5));
    b.EnableWindow(FALSE);
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_DISABLED);
    EXPECT_EQ(b.GetLabelColor(), RGB(0x80, 0x80, 0x80));
    b.EnableWindow(TRUE);
    EXPECT_EQ(b.GetLabelColor(), RGB(0, 0, 0)); // checked colour

    // A push button is never shown checked.
    CHoverButton& push = Add(CHoverButton::MODE_PUSH);
    Click(push);
    push.SetCheck(TRUE);
    EXPECT_EQ(ShownFrame(push), CHoverButton::FRAME_NORMAL);
}

TEST_F(HoverButtonTest, CaptionIsDrawnInTheStateColourAlsoDoubleBuffered)
{
    for (BOOL bDouble : {FALSE, TRUE})
    {
        SCOPED_TRACE(bDouble ? "double buffered" : "direct");
        CHoverButton& b = Add(CHoverButton::MODE_PUSH);
        b.SetDoubleBuffered(bDouble);
        b.SetCaption("确定");
        COLORREF clrShared = RGB(255, 255, 0);
        b.ShareColors(&clrShared, nullptr, nullptr, nullptr);
        b.EnableWindow(FALSE);
        auto count = [&](COLORREF c)
        {
            Repaint(b);
            int n = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    n += pelvar::GetWindowPixel(b.m_hWnd, x, y) == c ? 1 : 0;
            return n;
        };
        EXPECT_GT(count(RGB(0x80, 0x80, 0x80)), 10);
        EXPECT_EQ(pelvar::GetWindowPixel(b.m_hWnd, 1, 1), kHoverFrames[3]);
        b.EnableWindow(TRUE);
        // The pointer away from the button: the normal colour, here the owner's shared one.
        ::SetCursorPos(600, 500);
        EXPECT_EQ(b.GetLabelColor(), RGB(255, 255, 0));
        EXPECT_GT(count(RGB(255, 255, 0)), 10);
        EXPECT_EQ(count(RGB(0x80, 0x80, 0x80)), 0);
        EXPECT_EQ(pelvar::GetWindowPixel(b.m_hWnd, 1, 1), kHoverFrames[0]);
        // Over it: the hover colour.
        CRect rcWindow;
        b.GetWindowRect(&rcWindow);
        ::SetCursorPos(rcWindow.left + 2, rcWindow.top + 2);
        EXPECT_GT(count(RGB(0xF5, 0xF5, 0xF5)), 10);
        EXPECT_EQ(count(RGB(255, 255, 0)), 0);
        pelvar::SaveWindowPng(m_dlg.m_hWnd, testsupport::ScreenshotPath("hover_buttons.png"));
    }
}

TEST_F(HoverButtonTest, RadioGroupKeepsOneButtonChecked)
{
    CHoverButton& leader = Add(CHoverButton::MODE_RADIO);
    CHoverButton& one = Add(CHoverButton::MODE_RADIO);
    CHoverButton& two = Add(CHoverButton::MODE_RADIO);
    one.SetGroupLeader(&leader);
    two.SetGroupLeader(&leader);
    auto checked = [&] {
        return std::vector<BOOL>{leader.GetCheck(), one.GetCheck(), two.GetCheck()};
    };
    using V = std::vector<BOOL>;

    // The first click in a group without a checked button makes that one current.
    Click(one);
    EXPECT_EQ(checked(), (V{FALSE, TRUE, FALSE}));
    EXPECT_EQ(leader.GetCurrent(), &one);
    Click(two);
    EXPECT_EQ(checked(), (V{FALSE, FALSE, TRUE}));
    EXPECT_EQ(ShownFrame(one), CHoverButton::FRAME_NORMAL);
    EXPECT_EQ(ShownFrame(two), CHoverButton::FRAME_PRESSED);
    // The leader is a member too.
    Click(leader);
    EXPECT_EQ(checked(), (V{TRUE, FALSE, FALSE}));
    EXPECT_EQ(leader.GetCurrent(), &leader);
    Click(leader);
    EXPECT_EQ(checked(), (V{TRUE, FALSE, FALSE}));
    Click(one);
    Click(one); // the same one again stays checked
    EXPECT_EQ(checked(), (V{FALSE, TRUE, FALSE}));

    // Always switch: the current one reporting again is unchecked.
    leader.SetAlwaysSwitch(TRUE);
    Click(one);
    EXPECT_EQ(checked(), (V{FALSE, FALSE, FALSE}));

    // 6024 from a member counts only at a radio leader.
    leader.SetMode(CHoverButton::MODE_PUSH);
    two.SetCheck(TRUE);
    leader.SendMessage(WM_HOVERBUTTON_GROUP, reinterpret_cast<WPARAM>(&two), 1);
    EXPECT_EQ(leader.GetCurrent(), &one);
    // A destroyed current button is left alone.
    leader.SetMode(CHoverButton::MODE_RADIO);
    one.DestroyWindow();
    leader.SendMessage(WM_HOVERBUTTON_GROUP, reinterpret_cast<WPARAM>(&two), 1);
    EXPECT_EQ(leader.GetCurrent(), &two);
    EXPECT_TRUE(two.GetCheck());
}

TEST_F(HoverButtonTest, HoverFollowsThePointerOnTheTestClock)
{
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    CHoverButton& b = Add(CHoverButton::MODE_PUSH);
    pelvar::SimulateMouse(b.m_hWnd, WM_MOUSEMOVE, POINT{5, 5});
    pelvar::ProcessPendingEvents();
    clock.Advance(10);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(b.IsHovering());
    EXPECT_EQ(ShownFrame(b), CHoverButton::FRAME_HOVER);
}

} // namespace
