// Input: synthesized Qt events arrive as the Win32 messages of the window under the point,
// or of the capture and focus windows.
#include "platform/win/kernel/Clock.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

struct Msg
{
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};

// Each test builds windows, sends them synthetic input and checks what arrived, mostly by reading
// log back per message with Of. Positions given to SimulateMouse are client coordinates of the
// window passed in, while a client mouse message carries those of its receiver.
class InputTest : public GuiTest
{
protected:
    std::vector<Msg> log;
    // The handler keeps its own copy of the message list but writes to the fixture's log through
    // this, so the windows must go before the fixture does; Track sees to that.
    Handler Logger(std::vector<UINT> which)
    {
        return [this, which](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT&)
        {
            if (std::find(which.begin(), which.end(), m) != which.end())
                log.push_back({h, m, w, l});
            // False lets the message go on to DefWindowProc, so logging a window does not change
            // how it behaves. Activation, context menus and wheel bubbling depend on that.
            return false;
        };
    }
    std::vector<Msg> Of(UINT m)
    {
        std::vector<Msg> out;
        for (const Msg& x : log)
            if (x.msg == m)
                out.push_back(x);
        return out;
    }
};

const std::vector<UINT> kMouse = {WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP,
                                  WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                  WM_MOUSELEAVE,    WM_MOUSEHOVER,  WM_CAPTURECHANGED,
                                  WM_MOUSEWHEEL,    WM_CONTEXTMENU, WM_NCLBUTTONDOWN};

TEST_F(InputTest, PressReachesTheChildUnderThePointInClientCoordinates)
{
    // Only the top-level window is tracked, as destroying it takes its children along.
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, top, Logger(kMouse));
    HWND inner = CreateTestWindow(WS_CHILD | WS_VISIBLE, 20, 20, 20, 20, child, Logger(kMouse));
    ASSERT_TRUE(top && child && inner);
    pelvar::ProcessPendingEvents();

    // The child begins at (50, 40), so (60, 50) of the top-level window is its (10, 10). The inner
    // window starts at (20, 20) of the child and is missed.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{60, 50});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{60, 50});
    auto downs = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(downs[0].l), 10);
    EXPECT_EQ(GET_Y_LPARAM(downs[0].l), 10);
    // A press counts its own button in wParam, and a release no longer does.
    EXPECT_EQ(downs[0].w & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    auto ups = Of(WM_LBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].w & MK_LBUTTON, 0u);

    log.clear();
    // Two levels down: (75, 65) less (50, 40) less (20, 20) is (5, 5) of the inner window.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{75, 65});
    downs = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, inner);
    EXPECT_EQ(GET_X_LPARAM(downs[0].l), 5);
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{75, 65});

    log.clear();
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{5, 5});
    downs = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, top);
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{5, 5});
}

TEST_F(InputTest, TransparentChildPassesTheMouseToItsParent)
{
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top,
                                  [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r)
                                  {
                                      if (m != WM_NCHITTEST)
                                          return false;
                                      // Answering just the hit test is enough: HTTRANSPARENT sends
                                      // the search on to the window beneath, here the parent.
                                      r = HTTRANSPARENT;
                                      return true;
                                  });
    ASSERT_TRUE(child);
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{30, 20});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{30, 20});
    auto downs = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, top);
    EXPECT_EQ(GET_X_LPARAM(downs[0].l), 30);
}

TEST_F(InputTest, CaptureRedirectsMovesAndReportsItsLoss)
{
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    HWND child =
        CreateTestWindow(WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, top,
                         [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT&)
                         {
                             if (m == WM_LBUTTONDOWN)
                                 SetCapture(h);
                             if (m == WM_LBUTTONUP)
                                 ReleaseCapture();
                             if (std::find(kMouse.begin(), kMouse.end(), m) != kMouse.end())
                                 log.push_back({h, m, w, l});
                             return false;
                         });
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{60, 50});
    EXPECT_EQ(GetCapture(), child);
    log.clear();
    // (5, 5) lies outside the child, but with the capture it still gets the move, at (5 - 50, 5 -
    // 40) = (-45, -35). GET_X_LPARAM keeps the sign, where LOWORD would give 65491 for -45.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{5, 5}, MK_LBUTTON);
    auto moves = Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, child);
    EXPECT_EQ(GET_X_LPARAM(moves[0].l), -45);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].l), -35);
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{5, 5});
    auto ups = Of(WM_LBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].hwnd, child);
    EXPECT_EQ(GetCapture(), nullptr);
    auto changed = Of(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, child);
    // lParam names the window that takes the capture; zero means none did.
    EXPECT_EQ(changed[0].l, 0);
    // Without capture the top-level gets its own moves again.
    log.clear();
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{6, 6});
    moves = Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, top);
}

TEST_F(InputTest, WindowDestroyingItselfOnAClickLeavesNothingBehind)
{
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top,
                                  [](HWND h, UINT m, WPARAM, LPARAM, LRESULT&)
                                  {
                                      // The window is gone before its handler returns. TestProc
                                      // calls a copy of the handler, so the erased map entry does
                                      // not matter to the call in progress.
                                      if (m == WM_LBUTTONDOWN)
                                          DestroyWindow(h);
                                      return false;
                                  });
    // A null handler leaves no entry in the map, so this window has plain default behaviour. It
    // starts at (30, 30) of the child, clear of the press at (10, 10).
    HWND grand = CreateTestWindow(WS_CHILD | WS_VISIBLE, 30, 30, 10, 10, child, nullptr);
    ASSERT_TRUE(grand);
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{20, 20});
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grand));
    // The release that follows lands on the top-level window, which is all that is left.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{25, 20}, MK_LBUTTON);
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{25, 20});
    pelvar::ProcessPendingEvents();
    // The same point as the first press, now over the bare top-level window. The first one is not
    // in the log, because the child's handler does not record, so one press is expected.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{20, 20});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{20, 20});
    auto downs = Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, top);
}

TEST_F(InputTest, TrackMouseEventGivesOneMouseLeave)
{
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    HWND a = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                              [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT&)
                              {
                                  if (m == WM_MOUSEMOVE)
                                  {
                                      // Asked for again on each move. A request is spent once
                                      // WM_MOUSELEAVE has been sent, and repeating it while one is
                                      // pending adds no second message.
                                      TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
                                      TrackMouseEvent(&t);
                                  }
                                  if (std::find(kMouse.begin(), kMouse.end(), m) != kMouse.end())
                                      log.push_back({h, m, w, l});
                                  return false;
                              });
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{10, 10});
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{12, 10});
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(Of(WM_MOUSELEAVE).empty());
    // Outside the 50 by 50 child. The second move, still outside, must not bring another leave.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{100, 100});
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{110, 100});
    pelvar::ProcessPendingEvents();
    auto leaves = Of(WM_MOUSELEAVE);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].hwnd, a);
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{120, 100});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Of(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(InputTest, HoverComesAfterTheMouseRestsForTheHoverTime)
{
    // The test advances this clock itself, so the 300 ms of hover time pass without real waiting.
    pelvar::ManualClock clock(10000);
    pelvar::ScopedClock use(clock);
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                      [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT&)
                                      {
                                          if (m == WM_MOUSEMOVE)
                                          {
                                              TRACKMOUSEEVENT t{sizeof t, TME_HOVER, h, 300};
                                              TrackMouseEvent(&t);
                                          }
                                          if (m == WM_MOUSEHOVER)
                                              log.push_back({h, m, w, l});
                                          return false;
                                      }));
    // The wait runs from 10000 and would end at 10300.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{40, 30});
    clock.Advance(200);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{60, 30}); // moved: the wait starts again
    // This makes it 10400: past the end of the first wait, but only 200 after the move at 10200,
    // so nothing may come yet.
    clock.Advance(200);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(Of(WM_MOUSEHOVER).empty());
    // Now 10500, exactly 300 after the last move; reaching the hover time is enough, it need not
    // be exceeded.
    clock.Advance(100);
    pelvar::ProcessPendingEvents();
    auto hovers = Of(WM_MOUSEHOVER);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(hovers[0].l), 60);
    EXPECT_EQ(GET_Y_LPARAM(hovers[0].l), 30);
}

TEST_F(InputTest, DoubleClickNeedsTheClassStyle)
{
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    // Without CS_DBLCLKS in the class, Windows delivers the second press of a double click as
    // another WM_LBUTTONDOWN.
    pelvar::SimulateMouse(top, WM_LBUTTONDBLCLK, POINT{10, 10});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{10, 10});
    EXPECT_EQ(Of(WM_LBUTTONDBLCLK).size(), 1u); // the test class has CS_DBLCLKS
}

TEST_F(InputTest, RightButtonUpBringsAContextMenuRequest)
{
    HWND top =
        Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger(kMouse)));
    pelvar::SimulateMouse(top, WM_RBUTTONDOWN, POINT{10, 20});
    // DefWindowProc turns the release into WM_CONTEXTMENU, so the handler must not claim
    // WM_RBUTTONUP. The position is in screen coordinates: 100 + 10 and 100 + 20.
    pelvar::SimulateMouse(top, WM_RBUTTONUP, POINT{10, 20});
    auto menus = Of(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(menus[0].l), 110);
    EXPECT_EQ(GET_Y_LPARAM(menus[0].l), 120);
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndTypeGbkCharacters)
{
    std::vector<unsigned> chars;
    SHORT shiftDuringKey = 0;
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                      Logger({WM_KEYDOWN, WM_CHAR})));
    HWND edit = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top,
                                 [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT&)
                                 {
                                     if (m == WM_KEYDOWN)
                                     {
                                         // Read while the key message is being handled, as by the
                                         // end of the test shift is up again.
                                         shiftDuringKey = GetKeyState(VK_SHIFT);
                                         log.push_back({h, m, w, l});
                                     }
                                     if (m == WM_CHAR)
                                         chars.push_back(static_cast<unsigned>(w));
                                     return false;
                                 });
    std::vector<std::pair<HWND, UINT>> focusLog;
    // Replaces the logger given at creation, so from here on the key messages in the log are those
    // of the edit window.
    SetHandler(top,
               [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&)
               {
                   if (m == WM_SETFOCUS || m == WM_KILLFOCUS)
                       focusLog.push_back({h, m});
                   return false;
               });
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    pelvar::SimulateKey(VK_SHIFT, true, nullptr, MK_SHIFT);
    pelvar::SimulateKey('A', true, "A", MK_SHIFT);
    pelvar::SimulateKey('A', false, nullptr, MK_SHIFT);
    pelvar::SimulateKey(VK_SHIFT, false);
    pelvar::ProcessPendingEvents();
    auto downs = Of(WM_KEYDOWN);
    // Shift itself gives a WM_KEYDOWN too, so 'A' is the second.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].hwnd, edit);
    EXPECT_EQ(downs[1].w, static_cast<WPARAM>('A'));
    // A held key sets the high bit, which makes the SHORT negative.
    EXPECT_LT(shiftDuringKey, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(chars, (std::vector<unsigned>{'A'}));

    chars.clear();
    pelvar::SimulateTextInput("涨");
    pelvar::ProcessPendingEvents();
    // One Chinese character comes as two WM_CHAR messages, one for each GBK byte, lead byte first:
    // 0xD5, then 0xC7.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0], 0xD5u);
    EXPECT_EQ(chars[1], 0xC7u);
}

TEST_F(InputTest, MessageFilterCanSwallowAKey)
{
    // Static because the filter is a plain function pointer: the lambda may not capture, and the
    // unary plus does the conversion.
    static bool swallowF5;
    swallowF5 = true;
    pelvar::MessageFilter previous = pelvar::SetMessageFilter(+[](MSG* m) -> BOOL {
        return swallowF5 && m->message == WM_KEYDOWN && m->wParam == VK_F5;
    });
    HWND top = Track(
        CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, Logger({WM_KEYDOWN})));
    SetFocus(top);
    pelvar::SimulateKey(VK_F5, true);
    pelvar::SimulateKey(VK_F5, false);
    // F6 shows that the filter lets another key through.
    pelvar::SimulateKey(VK_F6, true);
    pelvar::SimulateKey(VK_F6, false);
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // filter in place for later tests.
    pelvar::SetMessageFilter(previous);
    auto downs = Of(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].w, static_cast<WPARAM>(VK_F6));
}

TEST_F(InputTest, WheelGoesToTheFocusWindowAndBubblesUp)
{
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                      Logger({WM_MOUSEWHEEL})));
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr);
    SetFocus(child);
    // The point lies outside the 50 by 50 child, yet the focus picks the child as receiver. Its
    // DefWindowProc hands the wheel on to the parent.
    pelvar::SimulateWheel(top, POINT{150, 100}, -120);
    auto wheels = Of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].hwnd, top); // the child left it to DefWindowProc
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].w), -120);
    EXPECT_EQ(GET_X_LPARAM(wheels[0].l), 250); // screen coordinates
}

TEST_F(InputTest, DraggingTheCaptionMovesAFramelessWindow)
{
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                      [](HWND h, UINT m, WPARAM, LPARAM l, LRESULT& r)
                                      {
                                          if (m != WM_NCHITTEST)
                                              return false;
                                          // WM_NCHITTEST carries screen coordinates, so they are
                                          // converted before the top 20 rows are declared caption.
                                          POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
                                          ScreenToClient(h, &p);
                                          r = p.y < 20 ? HTCAPTION : HTCLIENT;
                                          return true;
                                      }));
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{50, 10});
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{80, 30}, MK_LBUTTON);
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{80, 30});
    RECT r;
    GetWindowRect(top, &r);
    // The pointer went 30 right and 20 down from the press, and the window with it; its width
    // stays 200.
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 200);
}

// Under a window manager a caption drag is handed to it. It must be asked only once the pointer
// is dragged with the button down: asked at the press, a release that comes before it takes the
// pointer leaves it moving the window until the next click.
class WindowManagerMoveTest : public InputTest
{
protected:
    // The requests to start a system move, as window and hit-test code. The flag below is the
    // answer given to them: true when the window manager accepts the drag.
    std::vector<std::pair<HWND, int>> handed;
    bool takes = true;
    HWND top = nullptr;

    void SetUp() override
    {
        InputTest::SetUp();
        // Plays the window manager: it records the request and moves nothing, so a window that
        // does move was moved by the window layer.
        pelvar::SetSystemMoveSizeStarter(
            [this](HWND h, int ht)
            {
                handed.emplace_back(h, ht);
                return takes;
            });
        top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                     [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT& r)
                                     {
                                         // Logging does not claim these messages; only
                                         // WM_NCHITTEST is answered here, and the rest goes on to
                                         // DefWindowProc.
                                         if (m == WM_ENTERSIZEMOVE || m == WM_EXITSIZEMOVE ||
                                             m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
                                             log.push_back({h, m, w, l});
                                         if (m != WM_NCHITTEST)
                                             return false;
                                         POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
                                         ScreenToClient(h, &p);
                                         r = p.y < 20 ? HTCAPTION : HTCLIENT;
                                         return true;
                                     }));
        pelvar::ProcessPendingEvents();
    }
    void TearDown() override
    {
        // The starter captures this, so it has to be removed before the fixture is gone.
        pelvar::SetSystemMoveSizeStarter(nullptr);
        InputTest::TearDown();
    }
    RECT Place()
    {
        RECT r;
        GetWindowRect(top, &r);
        return r;
    }
};

TEST_F(WindowManagerMoveTest, AClickOnTheCaptionLeavesNoMoveRunning)
{
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{50, 10});
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{52, 11}, MK_LBUTTON); // a hand's tremble
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{52, 11});
    EXPECT_TRUE(handed.empty());
    // Compares the two counts, so it holds whether or not a short move was entered, as long as it
    // was left again.
    EXPECT_EQ(Of(WM_ENTERSIZEMOVE).size(), Of(WM_EXITSIZEMOVE).size());

    // The pointer goes on without a button: the window stays, the client gets its clicks.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{150, 100});
    EXPECT_EQ(Place().left, 100);
    EXPECT_EQ(Place().top, 100);
    log.clear();
    // Row 100 is below the 20 caption rows, so this is a client click.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{150, 100});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{150, 100});
    EXPECT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Of(WM_LBUTTONUP).size(), 1u);
    EXPECT_TRUE(handed.empty());
}

TEST_F(WindowManagerMoveTest, ADragIsHandedOverOnceWhenItPassesTheDragDistance)
{
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{50, 10});
    // One pixel is still within the drag distance; the next move, 30 by 20 from the press, is past
    // it.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{51, 10}, MK_LBUTTON);
    EXPECT_TRUE(handed.empty());
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{80, 30}, MK_LBUTTON);
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{90, 40}, MK_LBUTTON);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, top);
    EXPECT_EQ(handed[0].second, HTCAPTION);
    // The window manager moves it now; nothing here does.
    EXPECT_EQ(Place().left, 100);
    EXPECT_EQ(Of(WM_ENTERSIZEMOVE).size(), 1u);
    // The local move ends at the hand-over, though no release arrives here.
    EXPECT_EQ(Of(WM_EXITSIZEMOVE).size(), 1u);
}

TEST_F(WindowManagerMoveTest, WhereTheWindowManagerRefusesTheDragGoesOnByHand)
{
    takes = false;
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{50, 10});
    // The move that passes the drag distance already moves the window.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{80, 30}, MK_LBUTTON);
    // The window follows the pointer: 100 + (80 - 50) and 100 + (30 - 10).
    EXPECT_EQ(Place().left, 130);
    EXPECT_EQ(Place().top, 120);
    // Client points follow the window: (50, 10) of it is where the press was.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{60, 15}, MK_LBUTTON);
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{60, 15});
    // Once it has refused, the window manager is not asked again for the same drag.
    EXPECT_EQ(handed.size(), 1u);
    // (60, 15) is 10 and 5 past the press point, added to 130 and 120.
    EXPECT_EQ(Place().left, 140);
    EXPECT_EQ(Place().top, 125);
    EXPECT_EQ(Of(WM_EXITSIZEMOVE).size(), 1u);
}

TEST_F(WindowManagerMoveTest, ACaptionPressHandledAfterItsReleaseStartsNothing)
{
    // A window that asks for the move from a posted message, which runs after the button is up.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{150, 100});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{150, 100});
    // Queued, so it runs in ProcessPendingEvents when the button is already up. The hit code in
    // wParam claims the caption, although screen (250, 200) is client (150, 100), below it.
    PostMessage(top, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(250, 200));
    pelvar::ProcessPendingEvents();
    // No button is held in this move, so it must not drag the window.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{170, 120});
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(Of(WM_ENTERSIZEMOVE).empty());
    EXPECT_EQ(Place().left, 100);
}

TEST_F(InputTest, ClickingAnInactiveWindowActivatesIt)
{
    HWND a = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    HWND b = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, nullptr,
                                    Logger({WM_ACTIVATE, WM_MOUSEACTIVATE})));
    // The window shown last is the active one; activating the first makes the click below meet an
    // inactive window.
    EXPECT_EQ(GetActiveWindow(), b);
    SetActiveWindow(a);
    EXPECT_EQ(GetActiveWindow(), a);
    // Drops the activation messages of creation and of the switch to the other window.
    log.clear();
    pelvar::SimulateMouse(b, WM_LBUTTONDOWN, POINT{10, 10});
    pelvar::SimulateMouse(b, WM_LBUTTONUP, POINT{10, 10});
    EXPECT_EQ(GetActiveWindow(), b);
    ASSERT_FALSE(Of(WM_MOUSEACTIVATE).empty());
    auto acts = Of(WM_ACTIVATE);
    ASSERT_FALSE(acts.empty());
    // Looks at the last WM_ACTIVATE only: its low word tells activation from deactivation.
    EXPECT_NE(LOWORD(acts.back().w), WA_INACTIVE);
    EXPECT_EQ(GetFocus(), b);
}

} // namespace
