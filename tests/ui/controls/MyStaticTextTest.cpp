// The static text with hover colour and placement rules, and the text button that reports
// check-style and radio-style clicks to its parent.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "ui/controls/MyStaticText.h"

#include <gtest/gtest.h>

namespace
{

class MyStaticTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0,
                                      300, 100, nullptr, nullptr));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    // Where the text of a static is drawn, and in which colour.
    pelvar::DrawCall TextCall(CWnd& wnd)
    {
        // Recording has to start before the forced repaint, or the drawing would be missed.
        pelvar::StartDrawRecording(wnd.m_hWnd);
        ::RedrawWindow(wnd.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
        // Stays empty if no text is drawn; with several text calls the last one wins.
        pelvar::DrawCall found{};
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(wnd.m_hWnd))
            if (c.op == "TextOut")
                found = c;
        pelvar::StopDrawRecording(wnd.m_hWnd);
        return found;
    }

    CWnd m_parent;
};

TEST_F(MyStaticTextTest, PlacesItsTextByStyleAndFromTheLeftWhenTooWide)
{
    // The first colour is the normal one, the second the hover colour.
    CMyStaticText centred(RGB(10, 20, 30), RGB(200, 0, 0), MST_HCENTER | MST_VCENTER);
    ASSERT_TRUE(centred.Create("ab", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 40), &m_parent, 1));
    const pelvar::DrawCall c = TextCall(centred);
    EXPECT_EQ(c.text, "ab");
    EXPECT_EQ(c.color, RGB(10, 20, 30));
    // A centred text starts left of the middle, 100, by half its width. The loose limits keep the
    // test independent of the font's exact size.
    EXPECT_GT(c.rect.left, 50);
    EXPECT_LT(c.rect.left, 100);
    EXPECT_GT(c.rect.top, 5);

    CMyStaticText wide(RGB(10, 20, 30), RGB(200, 0, 0), MST_HCENTER);
    ASSERT_TRUE(wide.Create("a text far wider than its window", WS_CHILD | WS_VISIBLE | SS_CENTER,
                            CRect(0, 50, 30, 70), &m_parent, 2));
    // Centring a text wider than its 30 pixel window would give a negative start and hide the
    // first letters, so it begins at 0.
    EXPECT_EQ(TextCall(wide).rect.left, 0);
}

TEST_F(MyStaticTextTest, HoverColourWhileTheMouseIsOverAndPressTellsTheParent)
{
    CMyStaticText link(RGB(10, 20, 30), RGB(200, 0, 0), MST_TRACK_HOVER);
    ASSERT_TRUE(link.Create("link", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &m_parent, 3));
    // The style was not passed to Create: the control adds it. Without it, Windows lets mouse
    // input fall through a static to the window behind.
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(link.IsHovered());
    link.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(link.IsHovered());
    EXPECT_EQ(TextCall(link).color, RGB(10, 20, 30));
    CMyStaticText hot(RGB(10, 20, 30), RGB(200, 0, 0), MST_ALWAYS_HOVER);
    ASSERT_TRUE(hot.Create("hot", WS_CHILD | WS_VISIBLE, CRect(10, 40, 110, 60), &m_parent, 4));
    // No mouse message was sent to this one; its style alone selects the hover colour.
    EXPECT_EQ(TextCall(hot).color, RGB(200, 0, 0));

    link.EnableWindow(FALSE);
    EXPECT_EQ(TextCall(link).color, RGB(0x60, 0x60, 0x60));

    // Sent directly, the message arrives even though the control is disabled; disabling stops only
    // real input. The notice goes out on the press, with no release needed.
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    MSG msg{};
    // The notice is posted, so it waits in the queue and can be taken from there without a handler
    // in the parent.
    ASSERT_TRUE(
        ::PeekMessage(&msg, m_parent.m_hWnd, WM_MYSTATIC_CLICKED, WM_MYSTATIC_CLICKED, PM_REMOVE));
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&link));
}

TEST_F(MyStaticTextTest, TextButtonReportsClicksByStyleBit)
{
    struct Case
    {
        DWORD style;
        UINT expected; // 0: nothing posted
    };
    // Bit 0x2 (check boxes) and bit 0x4 (the plain radio button) report; others do not.
    const Case cases[] = {{BS_AUTOCHECKBOX, WM_MYBUTTON_CHECK_CLICKED},
                          {BS_RADIOBUTTON, WM_MYBUTTON_RADIO_CLICKED},
                          {BS_PUSHBUTTON, 0}};
    int id = 10;
    for (const Case& c : cases)
    {
        CMyButtonText button("x");
        ASSERT_TRUE(button.Create("x", WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 60, 20),
                                  &m_parent, id++));
        // BM_CLICK plays a full press and release before it returns, so any notice is already
        // queued.
        button.SendMessage(BM_CLICK, 0, 0);
        MSG msg{};
        // The range covers both notices, so one of the wrong kind is found too and fails the check
        // below. Removing it leaves the queue clear for the next case.
        const BOOL bPosted = ::PeekMessage(&msg, m_parent.m_hWnd, WM_MYBUTTON_CHECK_CLICKED,
                                           WM_MYBUTTON_RADIO_CLICKED, PM_REMOVE);
        if (c.expected == 0)
            EXPECT_FALSE(bPosted) << c.style;
        else
        {
            ASSERT_TRUE(bPosted) << c.style;
            EXPECT_EQ(msg.message, c.expected);
            EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&button));
        }
        // The window goes before its C++ object does at the end of the pass.
        button.DestroyWindow();
    }
}

} // namespace
