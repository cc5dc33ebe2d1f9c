// Win32 dialogs: modal loops end from timers, test answers keep modal code from hanging,
// keyboard navigation of the dialog manager.
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/DialogTemplate.h"
#include "tests/platform/wingui/GuiTestSupport.h"

using namespace guitest;

namespace
{

// Runs modal dialogs, message boxes and a modeless dialog without a person at the keyboard. A
// modal call blocks the test, so something inside it has to end it: a timer driven by a manual
// clock, a scoped answerer that picks a button, or the default button when no answerer is
// installed. The tests then check the returned code and what the dialog procedure or the answerer
// saw.
class DialogTest : public GuiTest
{
};

// Base id for the templates; the tests register it with offsets 0, 1 and 2 so that they do not
// overwrite each other.
constexpr UINT kTemplate = 9101;

// Lets TimerDlgProc reach the clock, which is a local of the test, so the pointer is good only
// while that test runs.
pelvar::ManualClock* g_clock;

INT_PTR CALLBACK TimerDlgProc(HWND h, UINT m, WPARAM w, LPARAM)
{
    switch (m)
    {
    case WM_INITDIALOG:
        SetTimer(h, 5, 100, nullptr);
        // Posted rather than handled here, so the clock moves only once the modal loop is
        // dispatching messages. The advance of 100 equals the timer's interval, which makes the
        // timer due.
        PostMessage(h, WM_APP, 0, 0);
        return TRUE;
    case WM_APP:
        // Time passes while the modal loop runs.
        g_clock->Advance(100);
        return TRUE;
    case WM_TIMER:
        if (w == 5)
        {
            KillTimer(h, 5);
            EndDialog(h, 42);
        }
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, ModalDialogEndedFromATimerReturnsItsCode)
{
    pelvar::ManualClock clock(1000);
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    pelvar::ScopedClock use(clock);
    g_clock = &clock;
    pelvar::DialogTemplate t;
    t.caption = "设置";
    pelvar::RegisterDialogTemplate(kTemplate, t);
    HWND owner = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), owner, TimerDlgProc, 0);
    EXPECT_EQ(r, 42);
    // A modal dialog disables its owner while it runs; it must be enabled again afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindow("#32770", nullptr), nullptr); // destroyed
}

INT_PTR CALLBACK CommandDlgProc(HWND h, UINT m, WPARAM w, LPARAM)
{
    if (m == WM_INITDIALOG)
        return TRUE;
    if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL))
    {
        // 100 and 200 differ from IDOK (1) and IDCANCEL (2), so a caller can tell this code ran
        // from a button id passed straight through.
        EndDialog(h, LOWORD(w) == IDOK ? 100 : 200);
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTest, AnswererEndsDialogsThroughTheirOwnButtons)
{
    pelvar::DialogTemplate t;
    pelvar::RegisterDialogTemplate(kTemplate + 1, t);
    std::vector<UINT> asked;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& req, INT_PTR& result)
        {
            asked.push_back(req.id);
            result = IDOK;
            return req.kind == pelvar::ModalKind::Dialog;
        });
    INT_PTR r = DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate + 1), nullptr, CommandDlgProc, 0);
    EXPECT_EQ(r, 100); // the dialog's own OK handling ran
    EXPECT_EQ(asked, (std::vector<UINT>{kTemplate + 1}));
}

TEST_F(DialogTest, MessageBoxesAreAnsweredByTheTestHook)
{
    std::string seenText, seenCaption;
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& req, INT_PTR& result)
        {
            seenText = req.text;
            seenCaption = req.caption;
            // Yes is the default button of this box, so getting IDNO back shows the answer came
            // from the hook.
            result = IDNO;
            return true;
        });
    EXPECT_EQ(MessageBox(nullptr, "确定要退出吗?", "提示", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seenText, "确定要退出吗?");
    EXPECT_EQ(seenCaption, "提示");
}

TEST_F(DialogTest, UnansweredMessageBoxOffscreenTakesTheDefaultButton)
{
    // MB_DEFBUTTON2 makes the second button, No, the default; without it the first one, OK, is
    // taken.
    EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OKCANCEL), IDOK);
}

// As on Windows, only a box that Escape can answer (Cancel, or OK alone) has a close box.
TEST_F(DialogTest, MessageBoxHasACloseBoxOnlyWhereEscapeAnswers)
{
    const struct
    {
        UINT type;
        bool closeBox;
    } cases[] = {{MB_OK, true},          {MB_OKCANCEL, true}, {MB_YESNOCANCEL, true},
                 {MB_RETRYCANCEL, true}, {MB_YESNO, false},   {MB_ABORTRETRYIGNORE, false}};
    for (const auto& c : cases)
    {
        LONG style = 0;
        pelvar::ScopedModalAnswerer answer(
            [&](const pelvar::ModalRequest& req, INT_PTR& result)
            {
                // The style is read inside the answerer, while the box's window still exists. The
                // answer itself is not checked.
                style = GetWindowLong(req.hwnd, GWL_STYLE);
                result = IDOK;
                return true;
            });
        MessageBox(nullptr, "x", "y", c.type);
        EXPECT_EQ((style & WS_SYSMENU) != 0, c.closeBox) << c.type;
    }
}

TEST_F(DialogTest, EnterAndEscapeBecomeOkAndCancel)
{
    pelvar::DialogTemplate t;
    t.style |= WS_VISIBLE;
    pelvar::RegisterDialogTemplate(kTemplate + 2, t);
    // Static because the dialog procedure is a lambda without captures, as a plain function
    // pointer requires; cleared because it would keep entries from an earlier run in the same
    // process.
    static std::vector<WORD> commands;
    commands.clear();
    HWND dlg = Track(CreateDialogParam(
        nullptr, MAKEINTRESOURCE(kTemplate + 2), nullptr,
        +[](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR
        {
            if (m == WM_COMMAND)
                commands.push_back(LOWORD(w));
            return m == WM_INITDIALOG || m == WM_COMMAND;
        },
        0));
    ASSERT_TRUE(dlg);
    // The key message is built by hand and given straight to IsDialogMessage, which turns Enter
    // and Escape into WM_COMMAND for the dialog.
    MSG msg{dlg, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessage(dlg, &msg));
    msg.wParam = VK_ESCAPE;
    EXPECT_TRUE(IsDialogMessage(dlg, &msg));
    EXPECT_EQ(commands, (std::vector<WORD>{IDOK, IDCANCEL}));
}

} // namespace
