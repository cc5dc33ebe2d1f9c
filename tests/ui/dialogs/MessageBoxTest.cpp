// The fading notice on the test clock: fade in by 25 every 70 ms, 2.7 seconds shown, fade out by
// 25 every 100 ms, then closed; a second notice restarts the cycle; its size follows the text.
#include "ui/dialogs/MessageBox.h"

#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>

namespace
{

class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pBox = CMessageBox::GetInstance(); }
    void TearDown() override
    {
        if (m_pBox->IsWindow())
            m_pBox->DestroyWindow();
        pelvar::ProcessPendingEvents();
    }
    void Advance(uint64_t ms)
    {
        m_clock.Advance(ms);
        pelvar::ProcessPendingEvents();
    }
    // A long stretch of time in 10 ms steps, so that each timer fires as often as it is due.
    void Run(uint64_t ms)
    {
        for (uint64_t done = 0; done < ms; done += 10)
            Advance(10);
    }
    // The opacity the layered window was given.
    int LayeredAlpha() const
    {
        BYTE nAlpha = 0;
        DWORD dwFlags = 0;
        if (!::GetLayeredWindowAttributes(m_pBox->m_hWnd, nullptr, &nAlpha, &dwFlags))
            return -1;
        return (dwFlags & LWA_ALPHA) ? nAlpha : -1;
    }
    // Runs the fade-in to full opacity: 11 ticks of 70 ms.
    void FadeIn()
    {
        for (int i = 1; i <= 10; ++i)
        {
            Advance(70);
            ASSERT_EQ(m_pBox->GetAlpha(), 25 * i) << i;
            ASSERT_EQ(LayeredAlpha(), 25 * i) << i;
        }
        Advance(70);
        ASSERT_EQ(m_pBox->GetAlpha(), 255);
        ASSERT_EQ(LayeredAlpha(), 255);
    }

    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scopedClock{m_clock};
    CMessageBox* m_pBox = nullptr;
};

TEST_F(MessageBoxTest, FadesInStaysAndFadesOutThenCloses)
{
    m_pBox->Popup("提示", "已添加到自选股");
    ASSERT_TRUE(m_pBox->IsWindow());
    EXPECT_TRUE(m_pBox->IsWindowVisible());
    EXPECT_TRUE(m_pBox->GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(m_pBox->GetAlpha(), 0);
    EXPECT_EQ(LayeredAlpha(), 0);
    char szCaption[64] = {};
    ::GetWindowText(m_pBox->m_hWnd, szCaption, sizeof(szCaption));
    EXPECT_STREQ(szCaption, "提示");
    pelvar::ProcessPendingEvents();
    // Transparent to the eye at the start.
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_pBox->m_hWnd, 2, 2) >> 24, 0u);

    FadeIn();
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_pBox->m_hWnd, 2, 2) >> 24, 255u);
    // Fully shown for 2.7 seconds.
    Advance(2699);
    EXPECT_EQ(m_pBox->GetAlpha(), 255);
    Advance(1);
    EXPECT_EQ(m_pBox->GetAlpha(), 230);
    EXPECT_EQ(LayeredAlpha(), 230);
    // Then 25 less every 100 ms down to 5, and the next tick closes it.
    for (int nAlpha = 205; nAlpha >= 5; nAlpha -= 25)
    {
        Advance(100);
        ASSERT_EQ(m_pBox->GetAlpha(), nAlpha);
        ASSERT_TRUE(m_pBox->IsWindow());
    }
    Advance(100);
    EXPECT_EQ(m_pBox->GetAlpha(), 0);
    EXPECT_FALSE(m_pBox->IsWindow());
    // No timer is left behind.
    Run(5000);
    EXPECT_FALSE(m_pBox->IsWindow());
}

// Every step of the fade hands the window system the notice whole, its caption and its text at
// full strength, and the step as the window's opacity: a screen that blends fades it, one that
// cannot shows it as it is, never as a dark or black box.
TEST_F(MessageBoxTest, EachFadeStepIsTheWindowsOpacityOverTheWholeNotice)
{
    m_pBox->Popup("提示", "添加自选股成功。");
    pelvar::ProcessPendingEvents();
    const HWND h = m_pBox->m_hWnd;
    CRect rcWindow;
    ::GetWindowRect(h, &rcWindow);
    POINT origin{0, 0};
    ::ClientToScreen(h, &origin);
    const int dx = origin.x - rcWindow.left;
    const int dy = origin.y - rcWindow.top;
    ASSERT_GT(dy, 0); // the caption "提示"
    auto argb = [](COLORREF c) {
        return 0xFF000000u | (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) |
               GetBValue(c);
    };
    auto check = [&](int nAlpha)
    {
        EXPECT_NEAR(pelvar::GetWindowOpacity(h), nAlpha / 255.0, 0.01);
        // The caption as the frame painted it, the client as the notice painted it.
        EXPECT_EQ(pelvar::GetSurfaceWindowPixel(h, rcWindow.Width() / 2, dy / 2),
                  argb(pelvar::GetWindowFramePixel(h, rcWindow.Width() / 2, dy / 2)));
        EXPECT_EQ(pelvar::GetSurfaceWindowPixel(h, dx + 3, dy + 3),
                  argb(pelvar::GetWindowPixel(h, 3, 3)));
        EXPECT_NE(pelvar::GetSurfaceWindowPixel(h, dx + 3, dy + 3), 0xFF000000u);
    };
    check(0);
    Advance(70);
    check(25);
    Advance(70);
    check(50);
    Run(1000);
    ASSERT_EQ(m_pBox->GetAlpha(), 255);
    check(255);
}

TEST_F(MessageBoxTest, SecondNoticeRestartsTheCycleWithItsText)
{
    m_pBox->Popup("提示", "第一条");
    FadeIn();
    Advance(1000);
    m_pBox->Popup("提示", "第二条");
    EXPECT_EQ(m_pBox->GetText(), "第二条");
    EXPECT_EQ(m_pBox->GetAlpha(), 0);
    EXPECT_EQ(LayeredAlpha(), 0);
    FadeIn();
    // The first notice's display time is gone: the full 2.7 seconds count from the new fade-in.
    Advance(2000);
    EXPECT_EQ(m_pBox->GetAlpha(), 255);
    Advance(700);
    EXPECT_EQ(m_pBox->GetAlpha(), 230);
    // A new notice while fading out stops the fade-out.
    m_pBox->Popup("提示", "第三条");
    Advance(100);
    EXPECT_EQ(m_pBox->GetAlpha(), 25);
    // Then the full cycle: 10 more fade-in ticks, 2.7 seconds, 10 fade-out ticks.
    Run(70 * 10 + 2700 + 100 * 9);
    EXPECT_TRUE(m_pBox->IsWindow());
    Run(100);
    EXPECT_FALSE(m_pBox->IsWindow());
    // The object is reused: a new window for the next notice.
    m_pBox->Popup("提示", "第四条");
    EXPECT_TRUE(m_pBox->IsWindow());
}

TEST_F(MessageBoxTest, SizeFollowsTheTextWrappedAt200Pixels)
{
    m_pBox->PopupAt("提示", "好", 400, 300, 10, 6, 12, 8);
    CRect rcShort;
    m_pBox->GetWindowRect(&rcShort);
    EXPECT_LT(rcShort.Width(), 200 + 10 + 12 + 10);
    EXPECT_GT(rcShort.Width(), 10 + 12 + 10);
    // Centred on the point.
    EXPECT_LE(std::abs(rcShort.CenterPoint().x - 400), 1);
    EXPECT_LE(std::abs(rcShort.CenterPoint().y - 300), 1);

    std::string strWords;
    for (int i = 0; i < 20; ++i)
        strWords += "word ";
    m_pBox->PopupAt("提示", strWords.c_str(), 400, 300, 10, 6, 12, 8);
    CRect rcLong;
    m_pBox->GetWindowRect(&rcLong);
    EXPECT_LE(rcLong.Width(), 200 + 10 + 12 + 10);
    EXPECT_GT(rcLong.Width(), 150 + 10 + 12 + 10);
    EXPECT_GT(rcLong.Height(), rcShort.Height()); // wrapped on more lines
    Run(70 * 11);
    pelvar::SaveWindowPng(m_pBox->m_hWnd, testsupport::ScreenshotPath("notice.png"));
}

} // namespace
