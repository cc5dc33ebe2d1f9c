#include "platform/wqframe/XSystemTip.h"

#include <gtest/gtest.h>

#include "platform/win/user/GuiApplication.h"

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

} // namespace
