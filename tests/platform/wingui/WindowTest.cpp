// Window state: z-order, show states, enabling, redraw switch, cursor clipping, keyboard and
// message hooks, modeless and nested modal dialogs.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "tests/platform/wingui/GuiTestSupport.h"

#include <algorithm>

using namespace guitest;

namespace
{

// Checks window behaviour by creating small windows, changing their state through the Win32 and
// MFC calls, and comparing what the queries and message handlers report. Handlers passed to
// CreateTestWindow record messages in variables of the test; hooks and dialog procedures are plain
// functions, so they use statics instead. The nested dialog test shares a clock pointer and a log
// between its two dialog classes and has to set both before the outer dialog runs. Posted messages
// and painting are processed explicitly, so the place of each ProcessPendingEvents call matters to
// the checks after it.
class WindowTest : public GuiTest
{
};

TEST_F(WindowTest, NewChildrenGoBelowTheirSiblingsAndSetWindowPosReorders)
{
    // Only the top-level window is passed to Track: destroying a window destroys its children with
    // it.
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    HWND a = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, 1);
    HWND b = CreateTestWindow(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, 2);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetDlgItem(top, 2), b);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), a); // a is on top where they overlap
    // The two flags make the zero position and size be ignored, so just the z-order changes.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{20, 20}), b);
    POINT screen{20, 20};
    ClientToScreen(top, &screen);
    EXPECT_EQ(WindowFromPoint(screen), b);
    // The search follows the z-order and starts after the child given: first from the top, which
    // finds b, then after b, which finds a.
    EXPECT_EQ(FindWindowEx(top, nullptr, TestClass(), nullptr), b);
    EXPECT_EQ(FindWindowEx(top, b, TestClass(), nullptr), a);
    POINT pt{5, 5};
    // Point (5, 5) in b is (15, 15) in the parent, because b stands at (10, 10). a stands at the
    // parent's origin, so the result stays (15, 15).
    MapWindowPoints(b, a, &pt, 1);
    EXPECT_EQ(pt.x, 15);
    EXPECT_EQ(pt.y, 15);
}

TEST_F(WindowTest, ShowStatesAndActivation)
{
    std::vector<std::pair<UINT, WPARAM>> sizes;
    HWND a = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    EXPECT_EQ(GetActiveWindow(), a);
    HWND b = Track(CreateTestWindow(WS_POPUP, 200, 0, 100, 100, nullptr,
                                    [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&)
                                    {
                                        if (m == WM_SIZE || m == WM_SHOWWINDOW)
                                            sizes.push_back({m, w});
                                        return false;
                                    }));
    // Drops whatever creation itself sent, so that the first entry below comes from ShowWindow.
    sizes.clear();
    // ShowWindow returns whether the window was visible before, not whether it succeeded: b was
    // hidden, hence FALSE.
    EXPECT_FALSE(ShowWindow(b, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(b));
    EXPECT_EQ(GetActiveWindow(), a); // not activated
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes[0], (std::pair<UINT, WPARAM>{WM_SHOWWINDOW, TRUE}));
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(b));
    EXPECT_EQ(sizes.back(), (std::pair<UINT, WPARAM>{WM_SIZE, SIZE_MINIMIZED}));
    // Unlike SW_SHOWNA above, restoring also activates the window.
    ShowWindow(b, SW_RESTORE);
    EXPECT_FALSE(IsIconic(b));
    EXPECT_EQ(GetActiveWindow(), b);
    ShowWindow(b, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_NE(GetActiveWindow(), b);
}

// A window's style says visible while an ancestor is hidden or minimised; its visible
// descendants are told when they leave the screen that way, after the ancestor is gone (so a
// popup they float beside themselves can go with them). Hidden subtrees left earlier, and the
// window hidden itself gets WM_SHOWWINDOW instead.
TEST_F(WindowTest, VisibleDescendantsHearThatAnAncestorLeftTheScreen)
{
    struct Case
    {
        const char* name;
        // Decides which window is passed to leave and back, and whether the page is itself among
        // the descendants that should be told.
        bool topLevel; // the ancestor is the top-level window, else its child "page"
        std::function<void(HWND)> leave;
        std::function<void(HWND)> back;
    };
    const Case cases[] = {
        {"page hidden", false, [](HWND h) { ShowWindow(h, SW_HIDE); },
         [](HWND h) { ShowWindow(h, SW_SHOW); }},
        {"page hidden by its place", false,
         [](HWND h)
         { SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW); },
         [](HWND h) { ShowWindow(h, SW_SHOW); }},
        {"main window minimised", true, [](HWND h) { ShowWindow(h, SW_MINIMIZE); },
         [](HWND h) { ShowWindow(h, SW_RESTORE); }},
        {"main window hidden", true, [](HWND h) { ShowWindow(h, SW_HIDE); },
         [](HWND h) { ShowWindow(h, SW_SHOW); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<HWND, WPARAM>> heard;
        std::vector<HWND> ancestorVisibleWhenTold;
        // The wParam of the message is the ancestor that left, so each entry pairs the window told
        // with the cause.
        auto listen = [&](HWND h, UINT m, WPARAM w, LPARAM, LRESULT&)
        {
            if (m == WM_ANCESTORHIDDEN)
            {
                heard.emplace_back(h, w);
                // A minimised window still counts as visible for IsWindowVisible, so IsIconic is
                // needed too; otherwise the minimising case would be recorded as told too early.
                if (IsWindowVisible(reinterpret_cast<HWND>(w)) &&
                    !IsIconic(reinterpret_cast<HWND>(w)))
                    ancestorVisibleWhenTold.push_back(h);
            }
            return false;
        };
        HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, listen));
        HWND page = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, top, listen, 1);
        HWND block = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, page, listen, 2);
        HWND inner = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, block, listen, 3);
        // Created without WS_VISIBLE. Its child has the style but is off the screen all the same,
        // so neither should be told when the page goes.
        HWND hiddenBlock = CreateTestWindow(WS_CHILD, 100, 0, 100, 100, page, listen, 4);
        HWND underHidden =
            CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, hiddenBlock, listen, 5);
        // An owned popup is no descendant: its owner's window decides what becomes of it.
        HWND popup = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, block, listen));

        const HWND ancestor = c.topLevel ? top : page;
        c.leave(ancestor);
        std::vector<std::pair<HWND, WPARAM>> expected;
        // If the top window leaves, three windows are told: page, block and inner. If the page
        // leaves, it is the ancestor itself and just block and inner are told.
        if (c.topLevel)
            expected.emplace_back(page, reinterpret_cast<WPARAM>(top));
        expected.emplace_back(block, reinterpret_cast<WPARAM>(ancestor));
        expected.emplace_back(inner, reinterpret_cast<WPARAM>(ancestor));
        // Both lists are sorted so that the comparison does not depend on the order in which the
        // windows are told.
        std::sort(heard.begin(), heard.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
        EXPECT_TRUE(ancestorVisibleWhenTold.empty());
        for (HWND h : {hiddenBlock, underHidden, popup, top})
            EXPECT_TRUE(std::none_of(heard.begin(), heard.end(),
                                     [h](const auto& e) { return e.first == h; }));

        // Coming back tells nothing; leaving again tells again.
        heard.clear();
        c.back(ancestor);
        EXPECT_TRUE(heard.empty());
        // A second round proves that showing the ancestor again restored the state from which
        // descendants are told.
        c.leave(ancestor);
        EXPECT_EQ(heard.size(), expected.size());
        heard.clear();
        // A window already off the screen does not leave it again.
        c.leave(ancestor);
        EXPECT_TRUE(heard.empty());
    }
}

// A descendant that destroys another one while told is safe: the destroyed one is not told.
TEST_F(WindowTest, ADescendantDestroyedWhileTheOthersAreToldIsSkipped)
{
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    HWND page = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, top, nullptr, 1);
    std::vector<HWND> told;
    // Declared ahead of the handler, which captures it by reference; it stays null until both
    // children are created, and the handler checks for that.
    HWND second = nullptr;
    auto listen = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT&)
    {
        if (m != WM_ANCESTORHIDDEN)
            return false;
        told.push_back(h);
        // Only a window other than second destroys it, and IsWindow prevents a repeated attempt.
        if (second != nullptr && h != second && IsWindow(second))
            DestroyWindow(second);
        return false;
    };
    HWND first = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, page, listen, 2);
    second = CreateTestWindow(WS_CHILD | WS_VISIBLE, 50, 0, 50, 50, page, listen, 3);
    ShowWindow(page, SW_HIDE);
    // This also fixes the order: first must be told before second. The other way round, told would
    // hold both windows.
    EXPECT_EQ(told, std::vector<HWND>{first});
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(WindowTest, DisabledWindowsGetNoMouseInputAndModalDialogsDisableTheirOwner)
{
    int clicks = 0;
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                      [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                                      {
                                          if (m == WM_LBUTTONDOWN)
                                              ++clicks;
                                          return false;
                                      }));
    // EnableWindow returns whether the window was disabled before: FALSE for this first call, TRUE
    // when it is enabled again below.
    EXPECT_FALSE(EnableWindow(top, FALSE));
    EXPECT_FALSE(IsWindowEnabled(top));
    // Simulated input goes through the usual routing, which looks at the enabled state; a message
    // sent directly to the window would reach it regardless.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{10, 10});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{10, 10});
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(EnableWindow(top, TRUE));
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{10, 10});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{10, 10});
    EXPECT_EQ(clicks, 1);
    // A click on a disabled child reaches its parent.
    int childClicks = 0;
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE | WS_DISABLED, 50, 50, 20, 20, top,
                                  [&](HWND, UINT m, WPARAM, LPARAM, LRESULT&)
                                  {
                                      if (m == WM_LBUTTONDOWN)
                                          ++childClicks;
                                      return false;
                                  });
    ASSERT_TRUE(child);
    // (55, 55) lies in the disabled child, which covers 50 to 70 both ways. The parent's count
    // goes from 1 to 2 while the child's stays 0.
    pelvar::SimulateMouse(top, WM_LBUTTONDOWN, POINT{55, 55});
    pelvar::SimulateMouse(top, WM_LBUTTONUP, POINT{55, 55});
    EXPECT_EQ(childClicks, 0);
    EXPECT_EQ(clicks, 2);
    // A modal dialog disables its owner for as long as it runs.
    pelvar::DialogTemplate t;
    pelvar::RegisterDialogTemplate(5101, t);
    // The dialog procedure is a lambda turned into a plain function pointer, which cannot capture,
    // so its data is static.
    static HWND owner;
    static BOOL enabledDuring;
    owner = top;
    // Starts as TRUE so that the check fails if the dialog never gets as far as reading the state.
    enabledDuring = TRUE;
    DialogBoxParam(
        nullptr, MAKEINTRESOURCE(5101), top,
        +[](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR
        {
            if (m == WM_INITDIALOG)
            {
                // Posted, so the state is read from the dialog's running message loop and not
                // during its creation.
                PostMessage(h, WM_APP, 0, 0);
                return TRUE;
            }
            if (m == WM_APP)
            {
                enabledDuring = IsWindowEnabled(owner);
                // Ends the modal loop. DialogBoxParam returns after that, and the owner must be
                // enabled again by then.
                EndDialog(h, 1);
                return TRUE;
            }
            return FALSE;
        },
        0);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(top));
}

// The window system keeps an owned window above its owner only when told: every owned
// top-level window, a tool window too, names its owner as its transient parent once shown.
TEST_F(WindowTest, OwnedTopLevelWindowsAreTransientForTheirOwner)
{
    HWND owner = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    HWND plain = Track(CreateTestWindow(WS_POPUP, 10, 10, 50, 50, nullptr, nullptr));
    HWND popup = Track(CreateTestWindow(WS_POPUP, 10, 10, 50, 50, owner, nullptr));
    HWND tool = Track(CreateTestWindow(WS_POPUP, 10, 10, 50, 50, owner, nullptr));
    // Changed before the window is first shown, so the tool window style is in force when the
    // owner is named.
    SetWindowLong(tool, GWL_EXSTYLE, GetWindowLong(tool, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    // Owned by a child: the child's top-level window is the owner.
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, owner, nullptr, 5);
    HWND viaChild = Track(CreateTestWindow(WS_POPUP, 10, 10, 50, 50, child, nullptr));
    for (HWND h : {plain, popup, tool, viaChild})
        ShowWindow(h, SW_SHOWNA);
    // popup is already visible: showing it again by another call must leave its owner in place.
    SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EXPECT_EQ(pelvar::TransientOwner(plain), nullptr);
    EXPECT_EQ(pelvar::TransientOwner(popup), owner);
    EXPECT_EQ(pelvar::TransientOwner(tool), owner);
    EXPECT_EQ(pelvar::TransientOwner(viaChild), owner);
    // A child window is not top-level, so it has no transient owner even though it has a parent.
    EXPECT_EQ(pelvar::TransientOwner(child), nullptr);
}

TEST_F(WindowTest, RedrawSwitchedOffCollectsNoPainting)
{
    int paints = 0;
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                    [&](HWND hwnd, UINT m, WPARAM, LPARAM, LRESULT&)
                                    {
                                        if (m != WM_PAINT)
                                            return false;
                                        ++paints;
                                        PAINTSTRUCT ps;
                                        // Validates the window. Without this pair the area would
                                        // stay invalid and WM_PAINT would keep coming, spoiling
                                        // the count.
                                        BeginPaint(hwnd, &ps);
                                        EndPaint(hwnd, &ps);
                                        return true;
                                    }));
    // Gets the first painting out of the way, so that before is a settled starting count.
    pelvar::ProcessPendingEvents();
    int before = paints;
    CWnd* w = CWnd::FromHandle(h);
    w->SetRedraw(FALSE);
    // Switching redraw off clears the visible style, so the window reports itself hidden although
    // nobody hid it.
    EXPECT_FALSE(IsWindowVisible(h));
    w->Invalidate();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(paints, before);
    w->SetRedraw(TRUE);
    w->Invalidate();
    pelvar::ProcessPendingEvents();
    // Exactly one more painting: the Invalidate made while redraw was off must not add another.
    EXPECT_EQ(paints, before + 1);
}

TEST_F(WindowTest, ClippedCursorPositionsStayInside)
{
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr));
    RECT clip{100, 100, 150, 150};
    ClipCursor(&clip);
    // Client (120, 10) is screen (220, 110). The x is cut to 149, the last column inside, since
    // the clip's right edge of 150 is excluded; the y already fits.
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{120, 10});
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 149);
    EXPECT_EQ(p.y, 110);
    // The clip is not tied to a window, so it has to be lifted. The same move then reaches x =
    // 220.
    ClipCursor(nullptr);
    pelvar::SimulateMouse(top, WM_MOUSEMOVE, POINT{120, 10});
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 220);
}

TEST_F(WindowTest, KeyboardHookCanEatKeysAndGetMessageHookSeesPosts)
{
    static int eaten;
    static std::vector<UINT> seen;
    // Statics outlive the test body, so they are reset here in case the test runs more than once
    // in a process.
    eaten = 0;
    seen.clear();
    std::vector<WPARAM> keys;
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                    [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT&)
                                    {
                                        if (m == WM_KEYDOWN)
                                            keys.push_back(w);
                                        return false;
                                    }));
    SetFocus(h);
    HHOOK kb = SetWindowsHookEx(
        WH_KEYBOARD,
        +[](int code, WPARAM w, LPARAM l) -> LRESULT
        {
            if (code == HC_ACTION && w == 'Q')
            {
                ++eaten;
                // A nonzero result swallows the key: it must not reach the window as WM_KEYDOWN.
                // Other keys go on to the next hook.
                return 1;
            }
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    HHOOK gm = SetWindowsHookEx(
        WH_GETMESSAGE,
        +[](int code, WPARAM w, LPARAM l) -> LRESULT
        {
            auto* m = reinterpret_cast<MSG*>(l);
            // Messages below WM_APP, such as those for keys and painting, also pass through this
            // hook and would make the exact comparison fail.
            if (m->message >= WM_APP)
                seen.push_back(m->message);
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    pelvar::SimulateKey('Q', true, "q");
    pelvar::SimulateKey('W', true, "w");
    PostMessage(h, WM_APP + 9, 0, 0);
    pelvar::ProcessPendingEvents();
    // The hooks are removed after the events are processed: the posted message passes the second
    // hook when it is retrieved, not when it is posted.
    UnhookWindowsHookEx(kb);
    UnhookWindowsHookEx(gm);
    EXPECT_EQ(eaten, 1);
    // Q was eaten by the hook, so W is the one key the window saw.
    EXPECT_EQ(keys, (std::vector<WPARAM>{'W'}));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_APP + 9}));
}

TEST_F(WindowTest, ModelessDialogFromATemplate)
{
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    t.fontFace = "宋体";
    t.pointSize = 9;
    t.cx = 100;
    t.cy = 50;
    t.caption = "信息";
    pelvar::RegisterDialogTemplate(5100, t);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(5100u));
    EXPECT_TRUE(dlg.IsWindowVisible());
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, CString("信息"));
    // Dialog units: 9 point 宋体 is 12 pixels high and 6 wide, so 4 units are 6 pixels across
    // and 8 units 12 pixels down.
    CRect rc;
    dlg.GetClientRect(&rc);
    // 100 units across are 100 * 6 / 4 = 150 pixels, and 50 units down are 50 * 12 / 8 = 75.
    EXPECT_EQ(rc.Width(), 150);
    EXPECT_EQ(rc.Height(), 75);
    dlg.DestroyWindow();
}

// Points at the clock local to the test and does not own it. It must be set before the inner
// dialog opens, because OnTick uses it unchecked.
pelvar::ManualClock* g_nestedClock;
std::vector<std::string> g_nestedLog;

// Closes itself and its parent dialog from a timer. OnInitDialog starts a 100 ms timer and posts
// WM_APP; OnTick then moves the manual clock by 100, which makes the timer due, and OnTimer ends
// both dialogs. Since the clock stands still otherwise, the timer would not fire without the
// posted message.
class CInnerDialog : public CDialog
{
public:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 100);
        PostMessage(WM_APP);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnTick(WPARAM, LPARAM)
    {
        g_nestedClock->Advance(100);
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR)
    {
        // Stopped first, so that a second tick cannot cancel and log again while the dialogs
        // unwind.
        KillTimer(1);
        // Cancel every open modal dialog, the first opened first.
        CWnd* outer = GetParent();
        g_nestedLog.push_back("cancel all");
        // The outer dialog is told to end while the inner loop is still running on top of its own,
        // so its DoModal can return only after the inner one has. The cast gives null when the
        // parent is no dialog.
        if (auto* d = dynamic_cast<CDialog*>(outer))
            d->EndDialog(IDCANCEL);
        EndDialog(IDCANCEL);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CInnerDialog, CDialog)
ON_MESSAGE(WM_APP, OnTick)
ON_WM_TIMER()
END_MESSAGE_MAP()

class COuterDialog : public CDialog
{
public:
    // Starts at 0, which is not IDCANCEL, so the test can tell that the inner dialog really
    // returned.
    INT_PTR inner = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Posted so that the inner dialog opens from the outer one's modal loop, not during its
        // initialisation.
        PostMessage(WM_APP + 1);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnOpenInner(WPARAM, LPARAM)
    {
        CInnerDialog dlg;
        // Makes the outer dialog the parent, which the inner one later finds through GetParent.
        dlg.m_pParentWnd = this;
        // Blocks inside a message handler of the outer dialog; the log line after it is written
        // once the inner loop has ended.
        inner = dlg.DoModal();
        g_nestedLog.push_back("inner returned");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COuterDialog, CDialog)
ON_MESSAGE(WM_APP + 1, OnOpenInner)
END_MESSAGE_MAP()

TEST_F(WindowTest, EndingNestedModalDialogsOuterFirstUnwindsBoth)
{
    // The clock starts at 1000 and OnTick moves it to 1100, exactly when the 100 ms timer is due.
    pelvar::ManualClock clock(1000);
    pelvar::ScopedClock use(clock);
    g_nestedClock = &clock;
    g_nestedLog.clear();
    COuterDialog outer;
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(outer.inner, IDCANCEL);
    // "cancel all" comes first because it is logged before either EndDialog; "inner returned"
    // follows once the inner DoModal has unwound.
    EXPECT_EQ(g_nestedLog, (std::vector<std::string>{"cancel all", "inner returned"}));
    EXPECT_EQ(outer.m_hWnd, nullptr);
}

TEST_F(WindowTest, WidePensCoverTheirWidth)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ ob = SelectObject(dc, bmp);
    RECT all{0, 0, 20, 20};
    // Everything starts white, so a pixel value of 0 below can come only from the pen.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ op = SelectObject(dc, pen);
    MoveToEx(dc, 2, 10, nullptr);
    LineTo(dc, 17, 10);
    int rows = 0;
    // Column 9 is well inside the line from 2 to 17, so its ends do not matter. A pen of width 3
    // centred on row 10 covers rows 9 to 11.
    for (int y = 5; y < 15; ++y)
        rows += GetPixel(dc, 9, y) == 0 ? 1 : 0;
    EXPECT_EQ(rows, 3);
    // The pen and the bitmap are taken out of the device context before they are deleted.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(bmp);
    DeleteDC(dc);
}

} // namespace

namespace
{

TEST_F(WindowTest, OwnScrollBarsKeepRangePageAndPositionWithinBounds)
{
    HWND top = Track(CreateTestWindow(WS_POPUP | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr));
    SetScrollRange(top, SB_VERT, 0, 10, FALSE);
    EXPECT_EQ(SetScrollPos(top, SB_VERT, 4, TRUE), 0);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 4);
    // The return value is the position before the call, 4; the new one, 99, is cut to the maximum
    // of 10.
    EXPECT_EQ(SetScrollPos(top, SB_VERT, 99, TRUE), 4);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 10);
    SetScrollPos(top, SB_VERT, -3, TRUE);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 0);
    // A page keeps the position within max - page + 1; a shrunk range pulls it back.
    SCROLLINFO si{sizeof(si), SIF_PAGE | SIF_POS, 0, 0, 4, 10, 0};
    // Position 10 is cut to 10 - 4 + 1 = 7, and this call returns the resulting position, not the
    // previous one.
    EXPECT_EQ(SetScrollInfo(top, SB_VERT, &si, TRUE), 7);
    // With the page still 4, the highest position becomes 5 - 4 + 1 = 2, so the 7 is pulled back
    // to 2 without a call that sets it.
    SetScrollRange(top, SB_VERT, 0, 5, FALSE);
    int nMin = -1, nMax = -1;
    EXPECT_TRUE(GetScrollRange(top, SB_VERT, &nMin, &nMax));
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 5);
    SCROLLINFO out{sizeof(out), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(top, SB_VERT, &out));
    EXPECT_EQ(out.nPos, 2);
    EXPECT_EQ(out.nPage, 4u);
    // The bars are apart; other bars and windows are refused.
    EXPECT_EQ(GetScrollPos(top, SB_HORZ), 0);
    // SB_CTL means a scroll bar control, which this window is not; SB_VERT and SB_HORZ name the
    // bars that belong to a window.
    EXPECT_FALSE(SetScrollRange(top, SB_CTL, 0, 5, FALSE));
    EXPECT_FALSE(GetScrollRange(nullptr, SB_VERT, &nMin, &nMax));
    EXPECT_EQ(GetScrollPos(nullptr, SB_VERT), 0);
}

} // namespace
