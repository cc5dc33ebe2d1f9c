// The multi-line tip: its size and placement around the anchor, the 20-line limit with its
// ".....", what the mouse does (hot line, news reader, click callback), the hide timer on a test
// clock, hiding on the chart's clicks and keys, focus handed back, and a screenshot.
#include "chart/blocks/TipMulti.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tipmultitest
{

// The main window and the block both have this size and start at 0,0, so an anchor in block
// coordinates is also one in the main window. The edge tests count back from these numbers.
constexpr int kMainWidth = 800;
constexpr int kMainHeight = 600;

// A bare application object; the fixture only needs its m_pMainWnd.
class TipApp : public CWinApp
{
};

// Counts its calls, so a test can tell one call per click from none or several.
class ClickCounter : public ITipMultiClickCallback
{
public:
    int clicks = 0;
    void OnTipClick() override { ++clicks; }
};

class TipMultiTest : public ::testing::Test
{
protected:
    // The order matters: the GUI application and the skin come before the first window, and the
    // tip comes last because it is created on the block. A failed ASSERT here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, kMainWidth,
                                    kMainHeight, nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        ASSERT_TRUE(m_block.CreateEx(0, nullptr, "block", WS_CHILD | WS_VISIBLE, 0, 0, kMainWidth,
                                     kMainHeight, m_main.GetSafeHwnd(), nullptr));
        ASSERT_TRUE(m_tip.Create(&m_block));
    }
    // Takes things down from the inside out. The news reader is a single shared instance, so it is
    // destroyed here; otherwise the news one test opened would still be current in the next, which
    // expects none. The events are pumped last to use up what the destroyed windows left queued.
    void TearDown() override
    {
        m_tip.DestroyWindow();
        CDlgNewsContent::DestroyInstance();
        m_block.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }

    // Replaces the lines and the titles together, so that title i belongs to line i and a click on
    // a line can find its news. The text counts from 1: index 2 reads "新闻标题 3".
    void SetLines(int n)
    {
        m_tip.m_arLines.RemoveAll();
        m_tip.m_arTitles.RemoveAll();
        for (int i = 0; i < n; ++i)
        {
            CString str;
            str.Format("新闻标题 %d", i + 1);
            m_tip.m_arLines.Add(str);
            news::CNewsTitle title;
            title.m_strTitle = str;
            title.m_nType = 800;
            m_tip.m_arTitles.InsertAt(m_tip.m_arTitles.GetSize(), title);
        }
    }
    CRect WindowRect()
    {
        CRect rc;
        m_tip.GetWindowRect(&rc);
        return rc;
    }
    // Calls PaintContent directly instead of waiting for a paint message. The inner block releases
    // the DC before the recording is taken.
    std::vector<pelvar::DrawCall> Paint()
    {
        const HWND hWnd = m_tip.GetSafeHwnd();
        pelvar::StartDrawRecording(hWnd);
        {
            CClientDC dc(&m_tip);
            m_tip.PaintContent(&dc);
        }
        std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
        pelvar::StopDrawRecording(hWnd);
        return calls;
    }
    // A point inside text line i, in client coordinates.
    CPoint LinePoint(int i) const
    {
        // Lines are 16 pixels high and start 4 below the body's top; the 8 lands in the middle of
        // one. For i = 2 that is 4 + 32 + 8 = 44 below the top. The body moves with the placement,
        // so call this after ShowAt.
        const CRect& body = m_tip.GetBodyRect();
        return CPoint(body.left + 30, body.top + 4 + 16 * i + 8);
    }
    // SendMessage returns after the tip has handled the message, so results can be checked on the
    // next line.
    void Mouse(UINT msg, CPoint pt) { m_tip.SendMessage(msg, 0, MAKELPARAM(pt.x, pt.y)); }

    TipApp m_app;
    testsupport::ProgramSkin m_skin;
    CWnd m_main;
    CWnd m_block;
    CTipMulti m_tip;
};

TEST_F(TipMultiTest, TwentyFiveLinesShowTwentyAndDots)
{
    SetLines(25);
    m_tip.ShowAt(TRUE, &m_block, 100, 50);
    EXPECT_TRUE(m_tip.IsWindowVisible());
    EXPECT_EQ(20, m_tip.GetShownLines());
    EXPECT_TRUE(m_tip.HasMore());
    // 20 lines of 16 are 320; with the 26 that the three-line tip below also has, that makes 346.
    // The other 10 come with the row of dots.
    EXPECT_EQ(356, WindowRect().Height());
    const std::vector<pelvar::DrawCall> calls = Paint();
    std::vector<std::string> texts;
    int nDotsTop = -1;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "DrawText")
        {
            texts.push_back(c.text);
            if (c.text == ".....")
                nDotsTop = c.rect.top;
        }
    // Twenty lines and the dots.
    EXPECT_EQ(21u, texts.size());
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), std::string("新闻标题 20")));
    EXPECT_EQ(texts.end(), std::find(texts.begin(), texts.end(), std::string("新闻标题 21")));
    // The dots start where line index 20 would, 324 below the body's top.
    EXPECT_EQ(m_tip.GetBodyRect().top + 4 + 16 * 20, nDotsTop);

    SetLines(3);
    // Popup measures the new lines without a new anchor: 48 + 26 = 74 high, and the mark for
    // further lines is gone.
    m_tip.Popup();
    EXPECT_FALSE(m_tip.HasMore());
    EXPECT_EQ(3 * 16 + 26, WindowRect().Height());
}

TEST_F(TipMultiTest, PlacedBesideTheAnchorAndFlippedNearTheEdges)
{
    SetLines(3);
    m_tip.ShowAt(TRUE, &m_block, 200, 100);
    EXPECT_EQ(CTipMulti::PLACE_BELOW | CTipMulti::PLACE_RIGHT, m_tip.GetPlacement());
    // The window starts 38 left of the anchor and 8 below it. The arrow takes the top 9 rows, so
    // the body begins at 9.
    EXPECT_EQ(200 - 38, WindowRect().left);
    EXPECT_EQ(100 + 8, WindowRect().top);
    EXPECT_EQ(CRect(40, 0, 53, 9), m_tip.GetArrowRect());
    EXPECT_EQ(30, m_tip.GetArrowImageX());
    EXPECT_EQ(9, m_tip.GetBodyRect().top);

    // Only 20 pixels remain to the right of the anchor, so the tip opens to the left. The offset
    // of 38 is mirrored, not clamped: the right edge lies at 818, beyond the main window's 800.
    m_tip.ShowAt(TRUE, &m_block, kMainWidth - 20, 100);
    EXPECT_EQ(CTipMulti::PLACE_BELOW | CTipMulti::PLACE_LEFT, m_tip.GetPlacement());
    const CRect rcLeft = WindowRect();
    EXPECT_EQ(kMainWidth - 20 + 38, rcLeft.right);
    // Mirror images of the first case for a window of width W: the arrow's 40 to 53 becomes W - 53
    // to W - 40, and the image's 30 becomes W - 43 for the same 13 pixels of width.
    EXPECT_EQ(rcLeft.Width() - 43, m_tip.GetArrowImageX());
    EXPECT_EQ(rcLeft.Width() - 53, m_tip.GetArrowRect().left);

    // Below the anchor there are 30 pixels, too few for 74. The tip goes above it, from 494 to
    // 568, which leaves a gap of 2, and the arrow moves to the last 9 rows under the body.
    m_tip.ShowAt(TRUE, &m_block, 200, kMainHeight - 30);
    EXPECT_EQ(CTipMulti::PLACE_ABOVE | CTipMulti::PLACE_RIGHT, m_tip.GetPlacement());
    const CRect rcAbove = WindowRect();
    EXPECT_EQ(kMainHeight - 30 - (3 * 16 + 26) - 2, rcAbove.top);
    EXPECT_EQ(rcAbove.Height() - 9, m_tip.GetArrowRect().top);
    EXPECT_EQ(rcAbove.Height() - 9, m_tip.GetBodyRect().bottom);
}

TEST_F(TipMultiTest, LeavingAndComingBackWithinTheDelayKeepsIt)
{
    // The clock must outlive the ScopedClock that refers to it, hence this order. Time now passes
    // only through Advance.
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    SetLines(3);
    m_tip.ShowAt(TRUE, &m_block, 200, 100);
    m_tip.StartHideTimer();
    EXPECT_TRUE(m_tip.IsHideTimerRunning());
    // A move over the tip stops the running timer as well as setting the hot line.
    Mouse(WM_MOUSEMOVE, LinePoint(1));
    EXPECT_FALSE(m_tip.IsHideTimerRunning());
    EXPECT_EQ(1, m_tip.GetHotLine());

    // Leaving clears the hot line and starts the delay again.
    m_tip.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(-1, m_tip.GetHotLine());
    clock.Advance(2000);
    pelvar::ProcessPendingEvents();
    Mouse(WM_MOUSEMOVE, LinePoint(0));
    // 5000 have now passed since the tip was left. It is still there only because the move after
    // 2000 stopped the timer.
    clock.Advance(3000);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_tip.IsWindowVisible());
    EXPECT_EQ(3, m_tip.m_arLines.GetSize());

    m_tip.SendMessage(WM_MOUSELEAVE, 0, 0);
    clock.Advance(3000);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_tip.IsWindowVisible(); }));
    // Hiding also empties the lines and drops the owner, so a tip has to be filled again before it
    // is shown again.
    EXPECT_EQ(0, m_tip.m_arLines.GetSize());
    EXPECT_EQ(nullptr, m_tip.GetOwnerBlock());
    EXPECT_FALSE(m_tip.IsHideTimerRunning());

    // Without auto-hide leaving hides at once.
    CTipMulti plain;
    ASSERT_TRUE(plain.Create(&m_block));
    plain.m_arLines.Add("一行");
    plain.ShowAt(TRUE, &m_block, 200, 100);
    EXPECT_TRUE(plain.IsWindowVisible());
    // StartHideTimer was not called for this tip, so it hides inside this call and no clock has to
    // advance.
    plain.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(plain.IsWindowVisible());
}

TEST_F(TipMultiTest, ALineClickOpensTheNewsReaderAtThatTitle)
{
    SetLines(4);
    m_tip.ShowAt(TRUE, &m_block, 200, 100);
    m_tip.StartHideTimer();
    Mouse(WM_MOUSEMOVE, LinePoint(2));
    EXPECT_EQ(2, m_tip.GetHotLine());
    // The hot line is drawn in "stockname", the others in "valueexplain".
    const COLORREF clrHot = CResourceManager::getInstance()->GetAppColor("stockname");
    for (const pelvar::DrawCall& c : Paint())
        if (c.op == "DrawText")
        {
            // Compares two truths, so it fails both when the hot line lacks the colour and when
            // another line has it.
            EXPECT_EQ(c.text == "新闻标题 3", c.color == clrHot) << c.text;
        }
    // The release alone counts as the click; no button-down is sent before it.
    Mouse(WM_LBUTTONUP, LinePoint(2));
    CDlgNewsContent* pNews = CDlgNewsContent::GetInstance();
    ASSERT_NE(nullptr, pNews->GetCurrentNews());
    EXPECT_EQ(2, pNews->GetCurrentIndex());
    EXPECT_EQ(CString("新闻标题 3"), pNews->GetCurrentNews()->m_strTitle);
    // The reader keeps the block as its window to notify, although hiding has cleared the tip's
    // own owner.
    EXPECT_EQ(m_block.GetSafeHwnd(), pNews->GetNotifyWnd());
    EXPECT_FALSE(m_tip.IsWindowVisible()); // auto-hide: the click hides it
}

TEST_F(TipMultiTest, AClickCallbackReplacesTheNewsReader)
{
    ClickCounter counter;
    SetLines(2);
    m_tip.m_bClickable = TRUE;
    m_tip.m_pClickCallback = &counter;
    m_tip.ShowAt(TRUE, &m_block, 200, 100);
    Mouse(WM_MOUSEMOVE, CPoint(2, 2)); // outside the text: a callback makes it hot anyway
    EXPECT_EQ(0, m_tip.GetHotLine());
    const COLORREF clrHot = CResourceManager::getInstance()->GetAppColor("stockname");
    for (const pelvar::DrawCall& c : Paint())
        if (c.op == "DrawText")
        {
            EXPECT_EQ(clrHot, c.color) << c.text;
        }
    Mouse(WM_LBUTTONUP, LinePoint(1));
    EXPECT_EQ(1, counter.clicks);
    EXPECT_EQ(nullptr, CDlgNewsContent::GetInstance()->GetCurrentNews());

    // An empty list with a release does nothing.
    m_tip.m_pClickCallback = nullptr;
    m_tip.m_bClickable = FALSE;
    // Hide empties the list, so the release below meets no line and no callback.
    m_tip.Hide();
    Mouse(WM_LBUTTONUP, LinePoint(0));
    EXPECT_EQ(nullptr, CDlgNewsContent::GetInstance()->GetCurrentNews());
}

TEST_F(TipMultiTest, TheChartsClicksAndKeysHideIt)
{
    const UINT hiding[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_KEYDOWN, WM_LBUTTONDOWN,
                           WM_RBUTTONDOWN};
    for (const UINT nMsg : hiding)
    {
        // Needed in each round, because the hide of the round before emptied the lines.
        SetLines(2);
        m_tip.ShowAt(TRUE, &m_block, 200, 100);
        // The message is addressed to the block, not to the tip: HideOnMessage is shown the
        // chart's messages and returns TRUE when one of them hid the tip.
        MSG msg{m_block.GetSafeHwnd(), nMsg, 0, 0, 0, {0, 0}};
        EXPECT_TRUE(m_tip.HideOnMessage(&msg)) << nMsg;
        EXPECT_FALSE(m_tip.IsWindowVisible()) << nMsg;
    }
    SetLines(2);
    m_tip.ShowAt(TRUE, &m_block, 200, 100);
    MSG move{m_block.GetSafeHwnd(), WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(m_tip.HideOnMessage(&move));
    EXPECT_TRUE(m_tip.IsWindowVisible());
}

TEST_F(TipMultiTest, FocusGoesStraightBack)
{
    SetLines(2);
    m_tip.ShowAt(TRUE, &m_block, 200, 100);
    m_block.SetFocus();
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_block.GetSafeHwnd(), ::GetFocus());
    // The wParam of WM_SETFOCUS names the window that lost the focus, which is the one to get it
    // back.
    m_tip.SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(m_block.GetSafeHwnd()), 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_block.GetSafeHwnd(), ::GetFocus());
}

TEST_F(TipMultiTest, Screenshot)
{
    // Auto-hide on a clock that stands still: the leave notice of the cursor, which is not over
    // the tip, must not hide it before the picture is taken.
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    SetLines(6);
    m_tip.ShowAt(TRUE, &m_block, 300, 200);
    m_tip.StartHideTimer();
    Mouse(WM_MOUSEMOVE, LinePoint(1));
    m_tip.UpdateWindow();
    pelvar::ProcessPendingEvents();
    const HWND hWnd = m_tip.GetSafeHwnd();
    // The shift by 24 leaves the alpha byte: 0 is fully transparent, 0xFF opaque.
    EXPECT_EQ(0u, pelvar::GetComposedWindowPixel(hWnd, 0, 0) >> 24); // beside the arrow
    EXPECT_EQ(0xFFu, pelvar::GetComposedWindowPixel(hWnd, 20, 30) >> 24);
    EXPECT_TRUE(pelvar::SaveWindowPng(hWnd, testsupport::ScreenshotPath("chart_tipmulti.png")));

    SetLines(6);
    // The six lines need 122 pixels, but only 20 remain below the anchor and 10 to its right, so
    // both directions flip at once.
    m_tip.ShowAt(TRUE, &m_block, kMainWidth - 10, kMainHeight - 20);
    EXPECT_EQ(CTipMulti::PLACE_ABOVE | CTipMulti::PLACE_LEFT, m_tip.GetPlacement());
    m_tip.UpdateWindow();
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(
        pelvar::SaveWindowPng(hWnd, testsupport::ScreenshotPath("chart_tipmulti_above.png")));
}

} // namespace tipmultitest
