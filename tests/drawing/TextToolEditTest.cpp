// The text note editor: its prompt while empty, the 40-byte limit, the end notices to the chart
// and its border colours; and a look at a chart with rectangles and the open editor in the
// program's skins.
#include "tests/drawing/DrawTestPanel.h"

#include "drawing/BoxTool.h"
#include "drawing/TextToolEdit.h"
#include "tests/support/ProgramSkin.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using drawingtest::DrawingTest;

class TextToolEditTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        m_wnd.ShowWindow(SW_SHOW);
        // The editor is a single shared object that outlives each test, so the tests create and
        // destroy its window and not the object.
        m_pEdit = CTextToolEdit::GetInstance();
        // The rectangle is 130 by 24 px.
        ASSERT_TRUE(m_pEdit->Create(&m_wnd, RECT{60, 40, 190, 64}));
        m_pEdit->ShowWindow(SW_SHOW);
        m_pEdit->SetFocus();
        pelvar::ProcessPendingEvents();
        // Showing and focusing the editor may post notices of its own; they are dropped here so
        // that a test counts from zero.
        DropNotices();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no editor window. The editor
        // goes before the base class tears down its parent.
        if (m_pEdit->GetSafeHwnd() != nullptr)
            m_pEdit->DestroyWindow();
        DrawingTest::TearDown();
    }
    void Type(const std::string& text)
    {
        // A double-byte character arrives as two messages, one per byte. The cast keeps bytes from
        // 0x80 up from being sign-extended in wParam.
        for (const char c : text)
            m_pEdit->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    // The end notices posted to the chart so far, their wParam in order.
    std::vector<WPARAM> Notices()
    {
        // The notices are posted and not sent, so pending events must run before they can be read.
        // The swap empties the list, so the next call returns just what came since.
        pelvar::ProcessPendingEvents();
        std::vector<WPARAM> notices;
        notices.swap(m_wnd.m_arrNotices);
        return notices;
    }
    void DropNotices() { Notices(); }

    CTextToolEdit* m_pEdit = nullptr;
};

TEST_F(TextToolEditTest, EmptyItShowsThePromptInTheBorderColour)
{
    EXPECT_EQ(::GetDlgCtrlID(m_pEdit->m_hWnd), 370);
    EXPECT_EQ(::GetParent(m_pEdit->m_hWnd), m_wnd.m_hWnd);
    // Each channel of the border is 50 less than the background 230, 235, 240.
    EXPECT_EQ(m_pEdit->GetBorderColor(), RGB(180, 185, 190));
    EXPECT_EQ(m_pEdit->GetFrameColor(), drawingtest::kColorEx19);
    pelvar::StartDrawRecording(m_pEdit->m_hWnd);
    ::RedrawWindow(m_pEdit->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    // The flag makes the test fail when no prompt is drawn at all; the colour check inside the
    // loop would otherwise pass unnoticed.
    bool bPrompt = false;
    for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(m_pEdit->m_hWnd))
        if (call.op == "DrawText" && call.text.find("请输入备注信息") == 0)
        {
            bPrompt = true;
            EXPECT_EQ(call.color, RGB(180, 185, 190));
        }
    EXPECT_TRUE(bPrompt);
    EXPECT_TRUE(m_pEdit->IsPromptShown());

    // The recording was emptied above, so the next look covers the drawing from here on.
    Type("ab");
    ::RedrawWindow(m_pEdit->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(m_pEdit->m_hWnd))
        EXPECT_EQ(call.text.find("请输入"), std::string::npos);
    EXPECT_FALSE(m_pEdit->IsPromptShown());
    pelvar::StopDrawRecording(m_pEdit->m_hWnd);
}

TEST_F(TextToolEditTest, TheFortyFirstByteIsRefused)
{
    // After 39 bytes one is left. The double-byte character needs two, and neither half may stay
    // behind; "b" then takes the last place and "c" is the 41st byte.
    Type(std::string(39, 'a'));
    Type("中"); // two bytes where one is left: refused whole
    CString strText;
    m_pEdit->GetWindowText(strText);
    EXPECT_EQ(strText.GetLength(), 39);
    Type("b");
    Type("c");
    m_pEdit->GetWindowText(strText);
    EXPECT_EQ(strText, CString(std::string(39, 'a').c_str()) + "b");

    m_pEdit->SetWindowText("");
    // These are 21 double-byte characters, 42 bytes. The first twenty fill the limit exactly and
    // the last is refused.
    Type("一二三四五六七八九十一二三四五六七八九十二");
    m_pEdit->GetWindowText(strText);
    EXPECT_EQ(strText, CString("一二三四五六七八九十一二三四五六七八九十"));
}

TEST_F(TextToolEditTest, EnterAndLeavingCommitEscCancels)
{
    Type("备注");
    // A notice of 0 commits and 1 cancels. The editor only tells the chart and leaves its window
    // open, so one window serves all three ways of ending.
    m_pEdit->SendMessage(WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(Notices(), (std::vector<WPARAM>{0}));
    CString strText;
    m_pEdit->GetWindowText(strText);
    EXPECT_EQ(strText, CString("备注")); // no new line from Enter

    m_pEdit->SendMessage(WM_CHAR, VK_ESCAPE, 0);
    EXPECT_EQ(Notices(), (std::vector<WPARAM>{1}));

    // Moving the focus to the chart commits just as Enter does.
    m_wnd.SetFocus();
    EXPECT_EQ(Notices(), (std::vector<WPARAM>{0}));
}

TEST(TextToolEditColourTest, TheBorderIsDarkerOnLightAndLighterOnDark)
{
    struct Case
    {
        COLORREF clrBack;
        COLORREF clrBorder;
    };
    // The cases fix the limit at 95: with all channels above it, 50 is taken off, as in 96 to 46.
    // One channel at 95 or less makes all three lighter by 50, capped at 255, so 210, 20, 206
    // becomes 255, 70, 255.
    const Case cases[] = {
        {RGB(230, 235, 240), RGB(180, 185, 190)}, {RGB(96, 96, 96), RGB(46, 46, 46)},
        {RGB(95, 200, 200), RGB(145, 250, 250)},  {RGB(210, 20, 206), RGB(255, 70, 255)},
        {RGB(0, 0, 0), RGB(50, 50, 50)},          {RGB(255, 255, 95), RGB(255, 255, 145)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTextToolEdit::MakeBorderColor(c.clrBack), c.clrBorder) << std::hex << c.clrBack;
}

// A chart of the program's skins with a rectangle, a selected one with its handles and the open
// editor at the selected one's corner, saved to look at.
class DrawingScreenshotTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(DrawingScreenshotTest, RectanglesAndTheEditorOverAChart)
{
    // The skin is set up before anything asks for a colour and stays in scope until the end of the
    // test.
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", GetParam());
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 480, 340,
                             nullptr, nullptr));
    drawingtest::CTestDrawPanel panel;
    CTextToolEdit* pEdit = CTextToolEdit::GetInstance();
    // The shared editor may still hold the colours of the skin tested before, so it takes them
    // again here.
    pEdit->ApplySkin();
    CBoxTool first;
    first.SetManager(&panel);
    // Rectangles are stored as times and prices, so the wanted bars and pixel heights are
    // converted first.
    first.SetData(panel.BarTime(4), panel.YToPrice(70), panel.BarTime(18), panel.YToPrice(150));
    CBoxTool selected;
    selected.SetManager(&panel);
    selected.SetData(panel.BarTime(26), panel.YToPrice(180), panel.BarTime(42),
                     panel.YToPrice(280));
    // The rectangle has not been drawn yet, so its screen anchors must be worked out before they
    // can place the editor.
    selected.DataToScreen(0);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    selected.GetAnchors(x1, y1, x2, y2);
    // The editor's bottom left corner sits at x1, y2 and it extends 24 px up and 130 px to the
    // right.
    ASSERT_TRUE(pEdit->Create(&wnd, RECT{x1, y2 - 24, x1 + 130, y2}));
    pEdit->ShowWindow(SW_SHOW);
    pelvar::ProcessPendingEvents();
    {
        // The chart goes first because it would cover the rest, and the handles last because they
        // invert what is already there. The block releases the device context before the pixels
        // are read.
        CClientDC dc(&wnd);
        panel.PaintChart(&dc);
        pEdit->DrawBorder(&dc, &wnd);
        first.Draw(&dc, FALSE);
        selected.Draw(&dc, FALSE);
        selected.DrawHandles(&dc);
    }
    pelvar::ProcessPendingEvents();
    // The rectangles' sides in the tools' colour, the handle squares inverted.
    const COLORREF clrTool = GetDrawToolColor();
    first.GetAnchors(x1, y1, x2, y2);
    // The middle of the top side is well away from the corners and from the other rectangle.
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(wnd.m_hWnd, (x1 + x2) / 2, y1), clrTool));
    const std::string path =
        testsupport::ScreenshotPath((std::string("drawing-") + GetParam() + ".png").c_str());
    EXPECT_TRUE(pelvar::SaveWindowPng(wnd.m_hWnd, path));
    // The child window goes before its parent.
    pEdit->DestroyWindow();
    wnd.DestroyWindow();
}

// The test runs once per skin, and the skin's name also goes into the picture's file name, so the
// two runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Skins, DrawingScreenshotTest, ::testing::Values("blue", "white"));

} // namespace
