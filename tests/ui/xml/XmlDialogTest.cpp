// XML dialogs: a layout merged with the frame template (resources 324 and 325), the caption
// bar's buttons posting their system commands, and the caption drag.
#include "platform/win/user/Resource.h"
#include "tests/ui/xml/XmlTestSupport.h"
#include "ui/xml/DialogExt2.h"
#include "tests/support/TestSupport.h"

#include <memory>

using namespace xmltest;

namespace
{

// The template the layout tests hand to LoadDialog as its first argument. In a dialog 300 wide the
// close button, 30 wide and 5 from the right edge, covers x 265 to 295, which is where the drag
// test clicks. Changing its position or size moves that target.
const char kFrame[] =
    "<dialog><border_inner color='user_line' width='1'/>"
    "<border_outter color='user_border' width='2'/>"
    "<captionbar><param id='-1000' size='0,26' background_color='back'/>"
    "<controls><button><param id='window_close' message='10' pos='-5,0' size='30,19'/>"
    "</button></controls></captionbar>"
    "<body><param id='1000000' background_color='user_line'/></body></dialog>";

// A dialog of the program: the layout resource set before creation, system commands recorded.
class CTestDialog : public CDialogExt2
{
public:
    explicit CTestDialog(int nLayout) { SetLayoutID(nLayout); }
    std::vector<Received> commands;
    std::vector<Received> notified;
    int nDrawClient = 0;

protected:
    // Only counts and paints nothing, so the pixels read later come from the dialog's own drawing.
    void DrawClient(CDC*, const RECT&) override { ++nDrawClient; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOMMAND)
        {
            // Returning here keeps the command from the base class, so SC_CLOSE or SC_MINIMIZE
            // never acts on the window and the test can go on clicking. Each test therefore has to
            // destroy its dialog itself.
            commands.push_back(Received{message, wParam, lParam});
            return 0;
        }
        // A half-open range of 1000 message numbers. Unlike the system commands these are recorded
        // and still passed on to the base class.
        if (message >= WM_UI_NOTIFY_BASE && message < WM_UI_NOTIFY_BASE + 1000)
            notified.push_back(Received{message, wParam, lParam});
        return CDialogExt2::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// LoadDialog takes the template first and the dialog second, and returns 1 on success and 0 on
// failure. The cases below fix which of the two supplies each part.
TEST(XmlDialogLayout, DialogPartsReplaceTheTemplates)
{
    CDialogUI ui;
    ASSERT_EQ(ui.LoadDialog(kFrame, "<dialog><border_inner color='mine' width='3'/>"
                                    "<body><param id='b'/></body></dialog>"),
              1);
    EXPECT_STREQ(ui.GetInnerBorderColor().strKey, "mine");
    EXPECT_EQ(ui.GetInnerBorderWidth(), 3);
    EXPECT_STREQ(ui.GetOuterBorderColor().strKey, "user_border");
    EXPECT_EQ(ui.GetOuterBorderWidth(), 2);
    ASSERT_NE(ui.GetCaptionBar(), nullptr);
    EXPECT_NE(ui.FindControl("window_close"), nullptr);
    // A single control shows that the bodies are not joined: the template's own body control is
    // gone once the dialog brings a body.
    ASSERT_EQ(ui.GetControls().size(), 1u);
    EXPECT_STREQ(ui.GetControls()[0]->GetName(), "b");

    // An own caption bar replaces the template's; a width that is no number keeps the default.
    CDialogUI own;
    // Replacement is by whole part, not by attribute: the unreadable width falls back to the
    // default of 1, not to the template's 2.
    ASSERT_EQ(own.LoadDialog(kFrame, "<dialog><border_outter color='x' width='wide'/>"
                                     "<captionbar><param size='0,30'/></captionbar></dialog>"),
              1);
    EXPECT_EQ(own.FindControl("window_close"), nullptr);
    EXPECT_EQ(own.GetCaptionBar()->GetLayoutSize().cy, 30);
    EXPECT_EQ(own.GetOuterBorderWidth(), 1);
    // The body differs from the borders and the caption: if a dialog is given without one, the
    // template's is not taken over. It counts only when there is no dialog at all, as in the next
    // case.
    EXPECT_TRUE(own.GetControls().empty()); // no body of its own

    // Without a dialog the template serves; a dialog that does not parse fails.
    CDialogUI alone;
    EXPECT_EQ(alone.LoadDialog(kFrame, nullptr), 1);
    EXPECT_EQ(alone.GetControls().size(), 1u);
    CDialogUI broken;
    EXPECT_EQ(broken.LoadDialog(kFrame, "<dialog><body>"), 0);
    EXPECT_EQ(broken.LoadDialog(kFrame, ""), 0);
    EXPECT_EQ(broken.LoadDialog(nullptr, nullptr), 0);
    // kFrame has a caption bar, yet none is left behind: a failed load must not keep the
    // template's parts.
    EXPECT_EQ(broken.GetCaptionBar(), nullptr);
    // A template that does not parse leaves the defaults.
    CDialogUI noFrame;
    // The two arguments are not alike: a broken dialog fails the load, a broken template is merely
    // ignored.
    EXPECT_EQ(noFrame.LoadDialog("<dialog", "<dialog><body/></dialog>"), 1);
    EXPECT_EQ(noFrame.GetCaptionBar(), nullptr);
    EXPECT_EQ(noFrame.GetInnerBorderWidth(), 1);
}

class XmlDialogTest : public XmlSkinTest
{
protected:
    // The window is created from the dialog resource first and then given the size the tests
    // calculate with. A failed assertion here leaves only this helper, so the calling test still
    // runs on.
    void Open(CTestDialog& dialog, int cx, int cy)
    {
        ASSERT_TRUE(dialog.Create(IDD_DIALOG_EXT2));
        dialog.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_SHOWWINDOW);
        dialog.UpdateWindow();
        pelvar::ProcessPendingEvents();
    }
};

TEST_F(XmlDialogTest, SpeedTestLayoutMergesWithTheFrame)
{
    CTestDialog dialog(324);
    Open(dialog, 400, 300);
    CDialogUI& ui = dialog.GetDialogUI();
    ASSERT_NE(ui.GetCaptionBar(), nullptr);
    EXPECT_STREQ(ui.GetInnerBorderColor().strKey, "user_line");
    EXPECT_STREQ(ui.GetOuterBorderColor().strKey, "user_border");
    // The key has been looked up in the test skin, whose user_line entry is 0 0 250, the same
    // value as kLine.
    EXPECT_EQ(ui.GetInnerBorderColor().clrValue, kLine);
    const RECT& rcCaption = ui.GetCaptionBar()->GetRect();
    EXPECT_EQ(rcCaption.bottom - rcCaption.top, 26);
    EXPECT_EQ(rcCaption.right, 400);
    EXPECT_EQ(dialog.GetClientArea().top, 26);

    CControlUI* pSpeedTest = dialog.FindControl("speedtest");
    CControlUI* pConfirm = dialog.FindControl("confirm");
    ASSERT_NE(pSpeedTest, nullptr);
    ASSERT_NE(pConfirm, nullptr);
    EXPECT_STREQ(pSpeedTest->GetText(), "重新测试");
    EXPECT_EQ(pSpeedTest->GetRect().left, 30);
    // Offsets count from the far edges: at height 300 the buttons end at 282 and, being 22 high,
    // start at 260.
    EXPECT_EQ(pSpeedTest->GetRect().bottom, 300 - 18);
    EXPECT_EQ(pConfirm->GetRect().right, 400 - 30);
    EXPECT_EQ(pConfirm->GetRect().top, 300 - 18 - 22);
    const RECT& rcClose = dialog.FindControl("window_close")->GetRect();
    EXPECT_EQ(rcClose.right, 400 - 5);
    EXPECT_EQ(rcClose.top, 0);

    // Both buttons send message 10 with their data: 3059 to the dialog.
    Click(dialog.GetSafeHwnd(), POINT{pConfirm->GetRect().left + 5, pConfirm->GetRect().top + 5});
    // The x of 40 lies 10 inside the button, whose left edge is at 30. Confirm was clicked first,
    // so its data 4 is expected before the 3 of this one.
    Click(dialog.GetSafeHwnd(), POINT{40, pSpeedTest->GetRect().top + 5});
    ASSERT_EQ(dialog.notified.size(), 2u);
    EXPECT_EQ(dialog.notified[0].msg, 3059u);
    EXPECT_EQ(dialog.notified[0].lParam, 4);
    EXPECT_EQ(dialog.notified[1].lParam, 3);

    // The face: caption image, body colour, borders.
    dialog.Invalidate();
    dialog.UpdateWindow();
    EXPECT_GT(dialog.nDrawClient, 0);
    ASSERT_TRUE(pelvar::SaveWindowPng(dialog.GetSafeHwnd(),
                                      testsupport::ScreenshotPath("h18-speedtest-dialog.png")));
    EXPECT_EQ(pelvar::GetWindowPixel(dialog.GetSafeHwnd(), 200, 150), kBodyBack);
    // At half height the left edge shows one pixel of outer border in column 0 and the inner
    // border in column 1. Swapped colours here mean the drawing order or the widths changed.
    EXPECT_EQ(pelvar::GetWindowPixel(dialog.GetSafeHwnd(), 0, 150), kBorder);
    EXPECT_EQ(pelvar::GetWindowPixel(dialog.GetSafeHwnd(), 1, 150), kLine);
    // The caption strip has two frames, so WriteStrip colours frame 0 with a red of 10 * 0 + 5 =
    // 5.
    EXPECT_EQ(pelvar::GetWindowPixel(dialog.GetSafeHwnd(), 100, 10), RGB(5, 50, 50));

    // The close button posts SC_CLOSE.
    Click(dialog.GetSafeHwnd(), POINT{rcClose.left + 10, 8});
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0].wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(dialog.notified.size(), 2u); // bound: no 3059
    dialog.DestroyWindow();
}

TEST_F(XmlDialogTest, CaptionButtonsPostTheirSystemCommands)
{
    testsupport::TempDir folder;
    testsupport::WriteFileBytes(folder.path() / "caption.rc.xml",
                                "<resources><xml id='9801' file='caption.xml'/></resources>");
    // Maximise and restore share one place and restore starts hidden, so just one of them can be
    // hit at a time. In a width of 300 they cover x 230 to 250, minimise 210 to 230 and close 275
    // to 295.
    testsupport::WriteFileBytes(
        folder.path() / "caption.xml",
        "<dialog><captionbar><param size='0,24' background_color='back'/><controls>"
        "<button><param id='window_min' pos='-70,0' size='20,19'/></button>"
        "<button><param id='window_max' pos='-50,0' size='20,19'/></button>"
        "<button><param id='window_restore' pos='-50,0' size='20,19' visible='false'/></button>"
        "<button><param id='window_close' pos='-5,0' size='20,19'/></button>"
        "</controls></captionbar><body><param background_color='back'/></body></dialog>");
    std::string error;
    ASSERT_TRUE(pelvar::AddResourceScripts(folder.str(), &error)) << error;

    CTestDialog dialog(9801);
    Open(dialog, 300, 200);
    CControlUI* pMax = dialog.FindControl("window_max");
    CControlUI* pRestore = dialog.FindControl("window_restore");
    ASSERT_NE(pMax, nullptr);
    ASSERT_NE(pRestore, nullptr);
    Click(dialog.GetSafeHwnd(), POINT{300 - 70 + 5, 5}); // max
    // The test dialog swallows the command, so the window is never really maximised: the swap of
    // the two buttons must come from the click itself.
    EXPECT_FALSE(pMax->IsVisible());
    EXPECT_TRUE(pRestore->IsVisible());
    Click(dialog.GetSafeHwnd(), POINT{300 - 70 + 5, 5}); // restore, in the same place
    EXPECT_TRUE(pMax->IsVisible());
    EXPECT_FALSE(pRestore->IsVisible());
    Click(dialog.GetSafeHwnd(), POINT{300 - 90 + 5, 5}); // min
    Click(dialog.GetSafeHwnd(), POINT{300 - 25 + 5, 5}); // close
    pelvar::ProcessPendingEvents();
    std::vector<WPARAM> commands;
    for (const Received& r : dialog.commands)
        commands.push_back(r.wParam);
    // The first two clicks hit the same point, x 235, and still give different commands, because
    // the visible button changed in between.
    EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
    EXPECT_TRUE(dialog.notified.empty());
    dialog.DestroyWindow();
}

TEST_F(XmlDialogTest, PressOnTheEmptyCaptionDragsTheWindow)
{
    CDialogUI ui;
    CHostDialog host(&ui);
    ASSERT_TRUE(host.Open(300, 200));
    ASSERT_EQ(ui.LoadDialog(kFrame, nullptr), 1);
    // The layout was loaded after the window got its size, so it has to be given its rectangle
    // here before a click can find the caption or the button.
    ui.SetPos(RECT{0, 0, 300, 200});
    Click(host.GetSafeHwnd(), POINT{100, 10});
    ASSERT_EQ(host.ncPressed.size(), 1u);
    EXPECT_EQ(host.ncPressed[0].wParam, static_cast<WPARAM>(HTCAPTION));
    // The point is packed with y in the high word and x in the low one: 10 * 65536 + 100 = 655460.
    EXPECT_EQ(host.ncPressed[0].lParam, (10 << 16) | 100);
    Click(host.GetSafeHwnd(), POINT{300 - 20, 10}); // on the close button
    // Still one: a press on a button inside the caption must not start a drag.
    EXPECT_EQ(host.ncPressed.size(), 1u);
    ASSERT_EQ(host.notified.size(), 1u); // unbound close button: its message 10
    EXPECT_EQ(host.notified[0].msg, 3059u);
    EXPECT_TRUE(ui.OnLButtonDblClk(0, 300 - 20, 10));
    // The point at y 100 lies below the caption, which is 26 high, so the double click is left
    // unhandled.
    EXPECT_FALSE(ui.OnLButtonDblClk(0, 100, 100));
    host.DestroyWindow();
}
