// The tooltip control: tips shown after the mouse rests on a tool (relayed or subclassed mouse
// messages), timed on the manual clock, texts asked of the tool's window, hidden on request.
#include "platform/win/kernel/Clock.h"
#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

// Drives a tooltip control with made-up mouse messages and a manual clock, so that delays can be
// checked to the millisecond without real waiting. Move relays a mouse move to the tip, Wait
// advances the clock, and both then process pending events so that due timers run. The parent
// window records each WM_NOTIFY code in codes, and for a text request also the tool's id in asked,
// answering with the current value of answer. The tests read these lists together with the
// visibility and rectangle of the tip.
class ToolTipTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        parent = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 40, 30, 300, 200, nullptr,
                                        [this](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r)
                                        {
                                            if (m != WM_NOTIFY)
                                                return false;
                                            auto* hdr = reinterpret_cast<NMHDR*>(l);
                                            codes.push_back(hdr->code);
                                            r = 0;
                                            if (hdr->code == TTN_GETDISPINFO)
                                            {
                                                auto* di = reinterpret_cast<NMTTDISPINFO*>(l);
                                                asked.push_back(di->hdr.idFrom);
                                                // The tip gets a pointer into the answer member, so
                                                // the string has to stay alive and unchanged while
                                                // the request is being served.
                                                di->lpszText = const_cast<char*>(answer.c_str());
                                            }
                                            return true;
                                        }));
        // The parent must exist by now: the tip is created for it, and the tests add their tools
        // under its handle.
        ASSERT_TRUE(tip.Create(CWnd::FromHandle(parent), TTS_ALWAYSTIP));
    }
    void TearDown() override
    {
        tip.DestroyWindow();
        GuiTest::TearDown();
    }
    // The message goes to the tip alone through RelayEvent; it is not dispatched to the window h.
    // Coordinates are relative to the client area of h.
    void Move(HWND h, int x, int y)
    {
        MSG m{};
        m.hwnd = h;
        m.message = WM_MOUSEMOVE;
        m.lParam = MAKELPARAM(x, y);
        tip.RelayEvent(&m);
        pelvar::ProcessPendingEvents();
    }
    void Wait(uint64_t ms)
    {
        clock.Advance(ms);
        pelvar::ProcessPendingEvents();
    }
    bool Shown() const { return IsWindowVisible(tip.m_hWnd) != FALSE; }
    int Count(UINT code) const
    {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    RECT TipRect() const
    {
        RECT r{};
        GetWindowRect(tip.m_hWnd, &r);
        return r;
    }

    // The clock is declared before useClock, which refers to it, so it is built first and
    // destroyed last. Both exist before SetUp creates the tip.
    pelvar::ManualClock clock{10000};
    pelvar::ScopedClock useClock{clock};
    HWND parent = nullptr;
    CToolTipCtrl tip;
    std::string answer = "涨幅排名";
    std::vector<UINT> codes;
    std::vector<UINT_PTR> asked;
};

TEST_F(ToolTipTest, TipShowsAfterTheInitialDelayAndPopsOnRequest)
{
    RECT area{10, 10, 110, 60};
    ASSERT_TRUE(tip.AddTool(CWnd::FromHandle(parent), LPSTR_TEXTCALLBACK, &area, 1));
    EXPECT_EQ(tip.GetToolCount(), 1);
    Move(parent, 50, 30);
    // The initial delay is 500 ms: at 499 the tip is hidden and its text has not even been asked
    // for; one more millisecond shows it.
    Wait(499);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(asked.empty());
    Wait(1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(asked, (std::vector<UINT_PTR>{1}));
    EXPECT_EQ(Count(TTN_SHOW), 1);

    // Below the cursor, sized to its text, in the tooltip colours.
    RECT r = TipRect();
    // The window stands at (40, 30) and the mouse at client (50, 30), so the cursor is at screen
    // (90, 60). The tip starts at that x and 20 pixels below, at (90, 80).
    EXPECT_EQ(r.left, 40 + 50);
    EXPECT_EQ(r.top, 30 + 30 + 20);
    // Four characters of 12 pixels, plus some margin.
    EXPECT_GT(r.right - r.left, 4 * 12);
    EXPECT_LT(r.bottom - r.top, 30);
    EXPECT_EQ(pelvar::GetWindowPixel(tip.m_hWnd, 2, 1), GetSysColor(COLOR_INFOBK));
    int ink = 0;
    for (int x = 0; x < r.right - r.left; ++x)
        for (int y = 2; y < r.bottom - r.top - 2; ++y)
            ink += pelvar::GetWindowPixel(tip.m_hWnd, x, y) == GetSysColor(COLOR_INFOTEXT);
    EXPECT_GT(ink, 20);

    tip.Pop();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Count(TTN_POP), 1);
    // Resting on the same tool does not bring it back ...
    Move(parent, 52, 31);
    Wait(2000);
    EXPECT_FALSE(Shown());
    // ... leaving it and coming back does, asking the text again.
    Move(parent, 200, 150);
    // The point differs from the first one but lies in the same tool, so it is the leaving in
    // between that allows a new showing.
    Move(parent, 20, 20);
    Wait(500);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(asked.size(), 2u);
    // The auto-pop delay hides it; a move within the tool restarts that delay.
    Wait(4000);
    // The tip has been up for 4000 ms here. Without a restart it would be gone after the next
    // 4000; with it, 5000 ms after this move are needed to hide it.
    Move(parent, 21, 20);
    Wait(4000);
    EXPECT_TRUE(Shown());
    Wait(1000);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, ClicksLeavingAndDeactivationHideTheTip)
{
    RECT area{0, 0, 100, 100};
    ASSERT_TRUE(tip.AddTool(CWnd::FromHandle(parent), "固定文字", &area, 7));
    Move(parent, 10, 10);
    Wait(500);
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(asked.empty()); // a fixed text is not asked for
    MSG click{};
    click.hwnd = parent;
    click.message = WM_LBUTTONDOWN;
    click.lParam = MAKELPARAM(10, 10);
    // Relayed directly, without processing events: the tip has to hide within the call.
    tip.RelayEvent(&click);
    EXPECT_FALSE(Shown());

    // After a click the tool must be left and entered again before its tip is due once more.
    Move(parent, 150, 150);
    Move(parent, 10, 10);
    Wait(500);
    ASSERT_TRUE(Shown());
    Move(parent, 150, 150); // off every tool
    EXPECT_FALSE(Shown());

    tip.Activate(FALSE);
    Move(parent, 10, 10);
    // Twice the initial delay, so a tip that was merely late would show up here.
    Wait(1000);
    EXPECT_FALSE(Shown());
    tip.Activate(TRUE);
    Move(parent, 150, 150);
    Move(parent, 10, 10);
    Wait(500);
    EXPECT_TRUE(Shown());
    CString text;
    tip.GetText(text, CWnd::FromHandle(parent), 7);
    EXPECT_EQ(std::string(text.GetString()), "固定文字");
}

TEST_F(ToolTipTest, MovingToAnotherToolUsesTheReshowDelay)
{
    // The rectangles share the edge x = 100, which belongs to the right one because a RECT
    // excludes its right side.
    RECT left{0, 0, 100, 100}, right{100, 0, 200, 100};
    tip.AddTool(CWnd::FromHandle(parent), LPSTR_TEXTCALLBACK, &left, 1);
    tip.AddTool(CWnd::FromHandle(parent), LPSTR_TEXTCALLBACK, &right, 2);
    tip.SetDelayTime(TTDT_INITIAL, 300);
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 300);
    Move(parent, 50, 50);
    Wait(300);
    ASSERT_TRUE(Shown());
    Move(parent, 150, 50);
    EXPECT_FALSE(Shown()); // the old tip goes at once
    // 100 ms are enough here although the initial delay is 300, so the second tip runs on the
    // shorter reshow delay.
    Wait(100);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(asked, (std::vector<UINT_PTR>{1, 2}));
    // The tool rectangle can move; the hit test follows it.
    tip.SetToolRect(CWnd::FromHandle(parent), 2, &left);
    TOOLINFO ti{};
    EXPECT_TRUE(tip.HitTest(CWnd::FromHandle(parent), CPoint(50, 50), &ti));
    EXPECT_EQ(ti.uId, 1u); // the first tool holding the point wins
    EXPECT_FALSE(tip.HitTest(CWnd::FromHandle(parent), CPoint(150, 50), &ti));
}

TEST_F(ToolTipTest, MaximumWidthWrapsAndUpdatedTextResizesTheTip)
{
    RECT area{0, 0, 100, 100};
    tip.AddTool(CWnd::FromHandle(parent), LPSTR_TEXTCALLBACK, &area, 1);
    // Set before the mouse rests on the tool, because the text is asked for when the tip is about
    // to show.
    answer = "这是一段很长的提示文字，用来检查最大宽度是否会让提示换行显示";
    Move(parent, 10, 10);
    Wait(500);
    ASSERT_TRUE(Shown());
    const RECT one = TipRect();
    tip.Pop();
    tip.SetMaxTipWidth(120);
    Move(parent, 150, 150);
    Move(parent, 10, 10);
    Wait(500);
    ASSERT_TRUE(Shown());
    const RECT wrapped = TipRect();
    EXPECT_LE(wrapped.right - wrapped.left, 120);
    // Margins count once however many lines there are, so two lines are a little less than twice
    // as high as one; the 8 pixels allow for that. With a single line of 18, the wrapped tip must
    // exceed 28.
    EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (one.bottom - one.top) - 8);

    // Acts on the visible tip at once: no further move or wait is needed for the new size.
    tip.UpdateTipText("短", CWnd::FromHandle(parent), 1);
    EXPECT_TRUE(Shown());
    EXPECT_LT(TipRect().right - TipRect().left, 40);
    // An empty text shows nothing.
    tip.UpdateTipText("", CWnd::FromHandle(parent), 1);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTipTest, SubclassedWindowToolSeesItsOwnMouseMessages)
{
    HWND child = Track(CreateTestWindow(
        WS_CHILD | WS_VISIBLE, 20, 20, 80, 40, parent,
        [](HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; }, 1001));
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    // With TTF_IDISHWND the id is itself a window handle and the tool is that whole window, so no
    // rectangle is given. TTF_SUBCLASS lets the tip see the window's messages without RelayEvent.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = parent;
    ti.uId = reinterpret_cast<UINT_PTR>(child);
    ti.lpszText = LPSTR_TEXTCALLBACK;
    ASSERT_TRUE(SendMessage(tip.m_hWnd, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    // Sent straight to the child and not relayed, so the tip can learn of it only through the
    // subclassing.
    SendMessage(child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    Wait(500);
    ASSERT_TRUE(Shown());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], reinterpret_cast<UINT_PTR>(child));
    SendMessage(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_FALSE(Shown());
    // A removed tool no longer listens.
    SendMessage(tip.m_hWnd, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(tip.GetToolCount(), 0);
    SendMessage(child, WM_MOUSEMOVE, 0, MAKELPARAM(50, 30));
    Wait(1000);
    EXPECT_FALSE(Shown());
}

} // namespace
