// A dialog made from a template with a date-time picker, a rich edit, a bitmap button and a
// tooltip, as the program's plan and note dialogs use them; saved for a look.
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// Builds a dialog from a template in memory, fills its controls through MFC-style wrappers and
// saves pictures of the dialog and its tooltip. The dialog must exist before wrappers can be
// attached to its controls, and the bitmap button draws itself only once its wrapper is
// subclassed. A manual clock makes the tooltip appear without real waiting. At the end the
// wrappers let go of their windows, as the dialog is left to Track.
class PickerDialogTest : public GuiTest
{
};

TEST_F(PickerDialogTest, DialogWithPickerRichEditAndTipLooksRight)
{
    pelvar::ManualClock clock(10000);
    pelvar::ScopedClock use(clock);
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE;
    t.caption = "添加交易计划";
    t.fontFace = "宋体";
    t.pointSize = 9;
    t.cx = 220;
    t.cy = 130;
    auto add =
        [&](const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id)
    {
        t.items.push_back(
            {cls, text, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), 0, x, y, cx, cy, id});
    };
    add("Static", "买入日期", SS_RIGHT, 5, 8, 40, 10, 1000);
    add(DATETIMEPICK_CLASS, "", WS_BORDER | WS_TABSTOP, 50, 6, 70, 13, 608);
    add(DATETIMEPICK_CLASS, "", WS_BORDER | DTS_UPDOWN | DTS_LONGDATEFORMAT, 125, 6, 90, 13, 609);
    add(RICHEDIT_CLASS, "", ES_MULTILINE | WS_BORDER | WS_VSCROLL, 5, 24, 210, 70, 1050);
    add("Button", "", BS_OWNERDRAW, 5, 100, 30, 16, 1051);
    add("Button", "确认添加", BS_DEFPUSHBUTTON | WS_TABSTOP, 165, 100, 50, 16, IDOK);
    HWND dlg = pelvar::CreateDialogFromTemplate(
        t, nullptr,
        [](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR
        {
            // The bitmap button draws itself when the parent reflects the request, as an MFC
            // dialog does.
            if (m == WM_DRAWITEM)
            {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
                // Finds a wrapper only if one is attached to the window. Until SubclassDlgItem has
                // run below, the lookup gives null and the draw request is answered with 0.
                auto* button = dynamic_cast<CButton*>(CWnd::FromHandlePermanent(dis->hwndItem));
                if (button)
                    button->DrawItem(dis);
                return button != nullptr;
            }
            return m == WM_INITDIALOG;
        },
        0);
    ASSERT_NE(dlg, nullptr);
    Track(dlg);

    CDateTimeCtrl picker, spin;
    // Attach ties the wrapper to a control the dialog already made. It must be detached before the
    // wrapper goes out of scope, or its destructor would destroy the control.
    picker.Attach(GetDlgItem(dlg, 608));
    spin.Attach(GetDlgItem(dlg, 609));
    picker.SetTime(COleDateTime(2024, 3, 15, 0, 0, 0));
    spin.SetTime(COleDateTime(2024, 3, 15, 0, 0, 0));

    CRichEditCtrl note;
    note.Attach(GetDlgItem(dlg, 1050));
    note.SetBackgroundColor(FALSE, RGB(250, 250, 235));
    auto append = [&](const char* text, COLORREF colour)
    {
        // A position far past the end puts the caret after the last character. The selection is
        // empty, so the colour applies to the text inserted next and earlier pieces keep theirs.
        note.SetSel(100000, 100000);
        CHARFORMAT cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = CFM_COLOR;
        cf.crTextColor = colour;
        note.SetSelectionCharFormat(cf);
        note.ReplaceSel(text);
    };
    append("止盈 12.60 ", RGB(220, 0, 0));
    append("止损 9.80\r\n", RGB(0, 140, 0));
    append("周期 20 个交易日", RGB(0, 0, 0));
    note.SetReadOnly(TRUE);

    // The bitmap button draws a plain red bitmap made here.
    CBitmapButton image;
    ASSERT_TRUE(image.SubclassDlgItem(1051, CWnd::FromHandle(dlg)));
    HDC screen = GetDC(nullptr);
    image.m_bitmap.Attach(CreateCompatibleBitmap(screen, 60, 32));
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, static_cast<HBITMAP>(image.m_bitmap));
    RECT all{0, 0, 60, 32};
    HBRUSH red = CreateSolidBrush(RGB(200, 40, 40));
    FillRect(mem, &all, red);
    DeleteObject(red);
    // A bitmap can be selected into one DC at a time, so it is released here before the button has
    // to draw it.
    SelectObject(mem, old);
    DeleteDC(mem);

    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(CWnd::FromHandle(dlg), TTS_ALWAYSTIP));
    ASSERT_TRUE(tip.AddTool(CWnd::FromHandle(GetDlgItem(dlg, IDOK)), "把计划加入列表"));
    // A hand-made mouse move over the OK button, in that button's client coordinates; relaying it
    // starts the tooltip's delay.
    MSG m{};
    m.hwnd = GetDlgItem(dlg, IDOK);
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(10, 5);
    tip.RelayEvent(&m);
    // Moves the clock past the delay; the tip itself appears when the pending events are
    // processed.
    clock.Advance(500);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(tip.IsWindowVisible());

    SetFocus(GetDlgItem(dlg, 608));
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(
        pelvar::SaveWindowPng(dlg, testsupport::ScreenshotPath("pelvar-picker-dialog.png")));
    ASSERT_TRUE(
        pelvar::SaveWindowPng(tip.m_hWnd, testsupport::ScreenshotPath("pelvar-tooltip.png")));
    tip.DestroyWindow();
    image.UnsubclassWindow();
    note.Detach();
    picker.Detach();
    spin.Detach();
}

} // namespace
