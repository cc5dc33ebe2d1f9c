#include "platform/wqframe/XSystemTip.h"

#include <gtest/gtest.h>

#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"

#include <functional>

namespace
{

TEST(XSystemTipTest, ShowsOverTheRectangleAndHidesWhenTheMouseLeavesIt)
{
    pelvar::EnsureGuiApplication();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "XSystemTipHost";
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, "XSystemTipHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    CXSystemTip* tip = CXSystemTip::GetInstance();
    EXPECT_EQ(tip, CXSystemTip::GetInstance());
    ASSERT_TRUE(tip->CreateTipsWnd(nullptr, 200));
    SetCursorPos(130, 120);
    RECT rc{10, 10, 60, 40};
    tip->ShowSystemTips(host, "网络正常", rc);
    ASSERT_TRUE(tip->IsTipVisible());
    EXPECT_EQ(tip->GetTipText(), "网络正常");
    RECT wr;
    GetWindowRect(tip->GetTipHwnd(), &wr);
    EXPECT_EQ(wr.top, 140); // below the cursor
    EXPECT_GT(wr.right - wr.left, 20);

    MSG inside{host, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), 0, {}};
    tip->RelayEvent(&inside);
    EXPECT_TRUE(tip->IsTipVisible());
    MSG other{nullptr, WM_LBUTTONDOWN, 0, 0, 0, {}};
    tip->RelayEvent(&other); // another window's click: not ours
    EXPECT_TRUE(tip->IsTipVisible());
    MSG outside{host, WM_MOUSEMOVE, 0, MAKELPARAM(70, 20), 0, {}};
    tip->RelayEvent(&outside);
    EXPECT_FALSE(tip->IsTipVisible());

    tip->ShowSystemTips(host, "设置", rc);
    EXPECT_TRUE(tip->IsTipVisible());
    tip->DelSystemTips(host);
    EXPECT_FALSE(tip->IsTipVisible());
    tip->ShowSystemTips(host, "", rc); // nothing to show
    EXPECT_FALSE(tip->IsTipVisible());
    CXSystemTip::DestroyXSystemTip();
    DestroyWindow(host);
}

// A tip goes when its tool is left, on a key or a click in any window of the program, when its
// window is hidden by another page, and after its time; one taken away by a key, a click or the
// time does not come back over the same rectangle until the mouse has left it.
TEST(XSystemTipTest, GoesOnLeavingAKeyAClickAnotherPageAndItsTime)
{
    pelvar::EnsureGuiApplication();
    pelvar::ManualClock clock{1000000};
    pelvar::ScopedClock scoped{clock};
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "XSystemTipHost2";
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, "XSystemTipHost2", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
    HWND page = CreateWindowEx(0, "XSystemTipHost2", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100,
                               host, nullptr, nullptr, nullptr);
    HWND other = CreateWindowEx(0, "XSystemTipHost2", "", WS_POPUP | WS_VISIBLE, 400, 100, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host && page && other);
    CXSystemTip* tip = CXSystemTip::GetInstance();
    ASSERT_TRUE(tip->CreateTipsWnd(nullptr, 200));
    const RECT rc{10, 10, 60, 40};
    const auto run = [&](uint64_t ms)
    {
        pelvar::ProcessPendingEvents();
        clock.Advance(ms);
        pelvar::ProcessPendingEvents();
    };
    // The mouse rests on the tool and the tip is asked for, as a window does on a mouse move.
    const auto showOverTool = [&]
    {
        pelvar::SimulateMouse(page, WM_MOUSEMOVE, POINT{30, 20});
        run(0);
        tip->ShowSystemTips(page, "点击排序，左右拖拽", rc);
    };

    struct Case
    {
        const char* what;
        std::function<void()> event;
        bool staysAwayOverTheTool; // until the mouse leaves the rectangle
    };
    const Case cases[] = {
        {"a key in another window",
         [&]
         {
             SetFocus(other);
             pelvar::SimulateKey(VK_DOWN, true);
             pelvar::SimulateKey(VK_DOWN, false);
             run(0);
         },
         true},
        {"a click in another window",
         [&]
         {
             pelvar::SimulateMouse(other, WM_LBUTTONDOWN, POINT{50, 50});
             pelvar::SimulateMouse(other, WM_LBUTTONUP, POINT{50, 50});
             run(0);
         },
         true},
        {"a click on the tool",
         [&]
         {
             pelvar::SimulateMouse(page, WM_LBUTTONDOWN, POINT{30, 20});
             pelvar::SimulateMouse(page, WM_LBUTTONUP, POINT{30, 20});
             run(0);
         },
         true},
        {"the wheel",
         [&]
         {
             pelvar::SimulateWheel(page, POINT{30, 20}, -120);
             run(0);
         },
         true},
        {"its time", [&] { run(CXSystemTip::kAutoHideMs + CXSystemTip::kCheckMs); }, true},
        {"the mouse moving off the tool",
         [&]
         {
             pelvar::SimulateMouse(page, WM_MOUSEMOVE, POINT{120, 20});
             run(0);
         },
         false},
        {"the mouse moving to another window",
         [&]
         {
             pelvar::SimulateMouse(other, WM_MOUSEMOVE, POINT{10, 10});
             run(0);
         },
         false},
        {"its page hidden",
         [&]
         {
             ShowWindow(page, SW_HIDE);
             run(CXSystemTip::kCheckMs);
         },
         false},
    };
    for (const Case& c : cases)
    {
        ShowWindow(page, SW_SHOW);
        showOverTool();
        ASSERT_TRUE(tip->IsTipVisible()) << c.what;
        // Resting on the tool a while, nothing happening: it stays.
        run(CXSystemTip::kCheckMs * 3);
        EXPECT_TRUE(tip->IsTipVisible()) << c.what;
        c.event();
        EXPECT_FALSE(tip->IsTipVisible()) << c.what;
        if (!IsWindowVisible(page))
            continue;
        showOverTool();
        EXPECT_EQ(tip->IsTipVisible(), !c.staysAwayOverTheTool) << c.what;
        // Left and back: a new rest on the tool shows it again.
        pelvar::SimulateMouse(page, WM_MOUSEMOVE, POINT{120, 70});
        run(0);
        showOverTool();
        EXPECT_TRUE(tip->IsTipVisible()) << c.what;
        tip->DelSystemTips(page);
    }
    EXPECT_FALSE(tip->IsTipVisible());
    CXSystemTip::DestroyXSystemTip();
    DestroyWindow(other);
    DestroyWindow(host);
}

} // namespace
