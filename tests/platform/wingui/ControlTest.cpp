// Standard controls driven as a user and as the program would: typed input, clicks, their
// messages and the notifications their parent gets.
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/kernel/LocalMemory.h"
#include "platform/win/controls/StdControls.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <string>

using namespace guitest;

namespace
{

// Exercises edit, button, combo, list, progress, up-down and dialog controls by creating them as
// real child windows and checking their state, text and pixels. The fixture's parent window turns
// each WM_COMMAND it receives into a Note, and the tests count these by control id and
// notification code, so the expected counts are running totals for the test. Input arrives in two
// ways: SendMessage acts at once, while the simulated keys and mouse are followed by
// ProcessPendingEvents before the result is checked. Owner-draw and subclassing tests record
// through globals instead, and the up-down test installs its own parent handler.
struct Note
{
    UINT msg;
    int id;
    int code;
};

// Fixture shared by these tests. It owns the list of recorded notifications, so a test that reuses
// a control id and wants fresh counts has to clear the list itself.
class ControlTest : public GuiTest
{
protected:
    // A visible top-level window that records the WM_COMMAND notifications of its children.
    HWND MakeParent(int w = 400, int h = 300)
    {
        // The handler captures the fixture and writes into its notes, so the window must not
        // receive commands once the fixture is gone.
        return Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 20, 20, w, h, nullptr,
                                      [this](HWND, UINT m, WPARAM wp, LPARAM, LRESULT& r)
                                      {
                                          // For a control's WM_COMMAND the low word of wParam is
                                          // the control id and the high word the notification
                                          // code. The control's handle in lParam is dropped, which
                                          // is why children of one parent need distinct ids to be
                                          // told apart.
                                          if (m == WM_COMMAND)
                                          {
                                              notes.push_back({m, LOWORD(wp), HIWORD(wp)});
                                              r = 0;
                                              // True marks the message as handled with the result
                                              // in r; false below leaves other messages to the
                                              // window's normal processing.
                                              return true;
                                          }
                                          return false;
                                      }));
    }
    HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
               HWND parent, int id)
    {
        // For a child window the menu parameter carries the control id. The int is widened to
        // pointer size first, so the cast to a handle does not change its width.
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    // Adds up the comparisons as 0 or 1. The order of notifications is not looked at, only how
    // often this pair occurred since notes was last empty.
    int Count(int id, int code) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.id == id && x.code == code;
        return n;
    }
    static std::string Text(HWND h)
    {
        // Room for 511 bytes and the terminating zero; a longer text would come back cut, so keep
        // test texts below that.
        char buf[512] = {};
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    // Sends the text byte by byte straight to the control, without needing focus or the event
    // queue. A Chinese character therefore arrives as two WM_CHAR messages, and the edit has to
    // join the lead and trail bytes itself.
    static void Type(HWND h, const char* gbk)
    {
        // The cast to unsigned char matters: bytes of Chinese text are above 0x7F, and a signed
        // char would be sign-extended into a huge wParam.
        for (const char* p = gbk; *p; ++p)
            SendMessage(h, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }
    std::vector<Note> notes;
};

TEST_F(ControlTest, EditTakesTypedTextAndTellsItsParent)
{
    HWND parent = MakeParent();
    HWND edit = Child("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, parent, 101);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    // The focus notification is checked before typing starts, so a count of one belongs to
    // SetFocus alone.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Count(101, EN_SETFOCUS), 1);
    pelvar::SimulateKey('A', true, "a");
    pelvar::SimulateKey('A', false);
    pelvar::ProcessPendingEvents();
    // Delivers both characters in one input event, unlike Type, which feeds single bytes. The edit
    // still has to report them as two changes.
    pelvar::SimulateTextInput("涨停");
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Text(edit), "a涨停");
    EXPECT_EQ(Count(101, EN_CHANGE), 3); // one per character, the Chinese ones whole
    // Backspace removes a whole double-byte character.
    pelvar::SimulateKey(VK_BACK, true, "\b");
    pelvar::SimulateKey(VK_BACK, false);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Text(edit), "a涨");
    // Lengths are in bytes: one for the letter and two for the Chinese character left after the
    // backspace.
    EXPECT_EQ(GetWindowTextLength(edit), 3);
}

TEST_F(ControlTest, EditStylesFilterWhatIsTyped)
{
    struct Case
    {
        DWORD style;
        // Zero means that no EM_LIMITTEXT is sent, so the control keeps its default limit.
        int limit;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {ES_NUMBER, 0, "12a3-4", "1234"},
        {ES_UPPERCASE, 0, "abc1x", "ABC1X"},
        {ES_LOWERCASE, 0, "AbC", "abc"},
        {0, 4, "abcdef", "abcd"},
        // The limit counts bytes: the second Chinese character would need bytes 4 and 5.
        {0, 4, "a股票", "a股"},
        {ES_READONLY, 0, "abc", ""},
    };
    HWND parent = MakeParent();
    for (const Case& c : cases)
    {
        // A fresh edit for each case, because style and limit belong to the control. It is
        // destroyed at the end of the round, so id 7 and the same place can be used again.
        HWND edit = Child("Edit", "", c.style, 10, 10, 200, 24, parent, 7);
        if (c.limit)
            SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
        Type(edit, c.typed);
        EXPECT_EQ(Text(edit), c.expected) << c.typed;
        DestroyWindow(edit);
    }
    // Text set by the program is upper-cased too; the limit does not apply to it.
    HWND edit = Child("Edit", "", ES_UPPERCASE, 10, 10, 200, 24, parent, 8);
    // The limit of 2 is far below the 8 bytes set next, which proves that SetWindowText goes past
    // it while the limit itself stays at 2.
    SendMessage(edit, EM_LIMITTEXT, 2, 0);
    SetWindowText(edit, "sh600000");
    EXPECT_EQ(Text(edit), "SH600000");
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 2);
}

TEST_F(ControlTest, EditLimitTellsTheParentWhenTextIsRefused)
{
    HWND parent = MakeParent();
    HWND edit = Child("Edit", "", 0, 10, 10, 200, 24, parent, 9);
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    // The first three letters fit and give one EN_CHANGE each. The fourth is refused: it gives
    // EN_MAXTEXT and no further EN_CHANGE.
    Type(edit, "abcd");
    EXPECT_EQ(Text(edit), "abc");
    EXPECT_EQ(Count(9, EN_MAXTEXT), 1);
    EXPECT_EQ(Count(9, EN_CHANGE), 3);
}

TEST_F(ControlTest, EditSelectionCountsBytesAndReplaceSelRespectsTheLimit)
{
    HWND parent = MakeParent();
    HWND edit = Child("Edit", "浦发银行600000", 0, 10, 10, 200, 24, parent, 10);
    DWORD s = 0, e = 0;
    // The text is 14 bytes: four Chinese characters of two bytes and six digits. Bytes 4 to 8 are
    // therefore the third and fourth characters, and the end position is exclusive.
    SendMessage(edit, EM_SETSEL, 4, 8);
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 4u);
    EXPECT_EQ(e, 8u);
    // Two bytes replace four, leaving 12. The caret lands at 4 + 2 = 6, with start and end equal
    // because nothing stays selected.
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("XY"));
    EXPECT_EQ(Text(edit), "浦发XY600000");
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(s, 6u); // the caret after the inserted text
    EXPECT_EQ(e, 6u);
    // A position inside a double-byte character does not split it.
    SendMessage(edit, EM_SETSEL, 0, 3);
    // Byte 3 is the second half of the second character, so the requested end moves back to that
    // character's start at 2.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    EXPECT_EQ(e, 2u);
    // All, then none (-1 keeps the caret and drops the selection).
    SendMessage(edit, EM_SETSEL, 0, -1);
    // With null pointers for both results the selection is read from the return value instead:
    // start in the low word, end in the high word.
    LRESULT all = SendMessage(edit, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(all), 0);
    EXPECT_EQ(HIWORD(all), 12);
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    all = SendMessage(edit, EM_GETSEL, 0, 0);
    // Equal start and end mean an empty selection. The test leaves open where the caret stands.
    EXPECT_EQ(LOWORD(all), HIWORD(all));
    // The text holds 12 bytes, so a limit of 13 leaves room for one. With the caret at 0 and
    // nothing selected, no space is freed and only the first letter goes in.
    SendMessage(edit, EM_LIMITTEXT, 13, 0);
    SendMessage(edit, EM_SETSEL, 0, 0);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("ABC"));
    EXPECT_EQ(Text(edit), "A浦发XY600000"); // only one byte fitted
}

// A paste into a single-line field keeps the first line only, also when the clipboard's text
// holds a lone surrogate (which a pattern search gives up on).
TEST_F(ControlTest, SingleLineEditPastesTheFirstLineOnly)
{
    struct Case
    {
        // UTF-16 units, because a lone surrogate cannot be written as valid text in the byte
        // strings used elsewhere.
        std::u16string clipboard;
        const char* starts; // what the field's text begins and ends with
        const char* ends;
    };
    // The second literal is split before the b because b is also a hex digit and would otherwise
    // be read as part of the escape. The cases cover the three line ends: LF, CR LF and CR alone.
    const Case cases[] = {
        {u"行情\n第二行", "行情", "行情"},
        {u"a\xDDDD\xDDDD"
         u"b\r\nc",
         "a", "b"}, // lone surrogates: whatever they become
        {u"x\ry", "x", "x"},
    };
    HWND parent = MakeParent();
    for (const Case& c : cases)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // Counts the terminating zero as well, two bytes per UTF-16 unit. CF_UNICODETEXT data is
        // read up to that zero, so it has to be copied too.
        const size_t nBytes = (c.clipboard.size() + 1) * 2;
        // Clipboard memory has to be a movable global block, hence the lock around the copy.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, nBytes);
        std::memcpy(GlobalLock(h), c.clipboard.c_str(), nBytes);
        GlobalUnlock(h);
        // After a successful call the clipboard owns the block, so the test must not free it.
        SetClipboardData(CF_UNICODETEXT, h);
        // Closed before the paste, so that the edit can open the clipboard itself.
        CloseClipboard();
        HWND edit = Child("Edit", "", ES_AUTOHSCROLL, 10, 10, 200, 24, parent, 30);
        SendMessage(edit, WM_PASTE, 0, 0);
        const std::string got = Text(edit);
        EXPECT_EQ(got.find_first_of("\r\n"), std::string::npos) << c.starts;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test.
        EXPECT_EQ(got.rfind(c.starts, 0), 0u) << got;
        const std::string ends(c.ends);
        // The size is compared first because the subtraction is unsigned and would wrap round for
        // a text shorter than the expected ending.
        EXPECT_TRUE(got.size() >= ends.size() &&
                    got.compare(got.size() - ends.size(), ends.size(), ends) == 0)
            << got;
        DestroyWindow(edit);
    }
}

TEST_F(ControlTest, MultilineEditKeepsLinesAsCrLf)
{
    HWND parent = MakeParent();
    HWND edit =
        Child("Edit", "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 10, 10, 200, 80, parent, 11);
    // A typed carriage return alone has to become the two bytes CR LF, giving two lines.
    Type(edit, "ab\rcd");
    EXPECT_EQ(Text(edit), "ab\r\ncd");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
    SetWindowText(edit, "x\r\ny");
    EXPECT_EQ(Text(edit), "x\r\ny");
    // Offsets count the CR and LF: x is 0, CR 1, LF 2 and y 3. Selecting 3 to 4 therefore replaces
    // only the y and leaves the line end whole.
    SendMessage(edit, EM_SETSEL, 3, 4);
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("Z"));
    EXPECT_EQ(Text(edit), "x\r\nZ");

    // A limit counts each line end as two bytes, also where an insert is cut to fit.
    struct Case
    {
        int limit;
        const char* inserted;
        const char* expected;
    };
    const Case cases[] = {
        {8, "ab\r\ncd\r\nef", "ab\r\ncd\r\n"}, // "ab", CR LF, "cd", CR LF: 8 bytes
        {7, "ab\r\ncd\r\nef", "ab\r\ncd"},
        {3, "ab\r\ncd", "ab"}, // a line end that does not fit whole is left out
        {5, "a\r\n股票", "a\r\n股"},
    };
    // With limit 7, "ab", CR LF and "cd" take 6 bytes; the one byte left cannot hold another CR
    // LF, so the insert ends there. With limit 5, "a", CR LF and one Chinese character fill it
    // exactly.
    for (const Case& c : cases)
    {
        // Emptied first because the same edit serves each case and text left from the previous one
        // would use up part of the new limit.
        SetWindowText(edit, "");
        SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
        SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(c.inserted));
        EXPECT_EQ(Text(edit), c.expected) << c.limit << " " << c.inserted;
        EXPECT_LE(GetWindowTextLength(edit), c.limit) << c.inserted;
    }
}

TEST_F(ControlTest, EditLosingFocusTellsItsParent)
{
    HWND parent = MakeParent();
    HWND a = Child("Edit", "", WS_TABSTOP, 10, 10, 100, 24, parent, 21);
    HWND b = Child("Edit", "", WS_TABSTOP, 10, 40, 100, 24, parent, 22);
    SetFocus(a);
    // One call has to cause both notifications: the first edit loses the focus and the second
    // gains it. No events are pumped, so they must arrive during SetFocus itself.
    SetFocus(b);
    EXPECT_EQ(Count(21, EN_SETFOCUS), 1);
    EXPECT_EQ(Count(21, EN_KILLFOCUS), 1);
    EXPECT_EQ(Count(22, EN_SETFOCUS), 1);
}

// ---- buttons ----

std::vector<std::string>* g_order;
// The button's own procedure, which the spy calls for the real work. It is a global, like g_order,
// because a window procedure is given no context of its own. g_order points at a local vector of
// the test, so it is usable only while that test runs.
WNDPROC g_buttonProc;

// Records the pushed state just before and just after the button handles a press. The BM_GETSTATE
// queries come back through this same procedure, but they are not WM_LBUTTONDOWN and go straight
// on, so there is no endless recursion.
LRESULT CALLBACK SpyButtonProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN)
    {
        // The button has not seen the press yet: it is not pushed.
        bool pushed = SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED;
        g_order->push_back(pushed ? "subclass:pushed" : "subclass:up");
        // The press must be passed on, or the button would never become pushed nor click on
        // release.
        LRESULT r = CallWindowProc(g_buttonProc, h, m, w, l);
        pushed = SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED;
        g_order->push_back(pushed ? "after:pushed" : "after:up");
        return r;
    }
    return CallWindowProc(g_buttonProc, h, m, w, l);
}

TEST_F(ControlTest, SubclassedButtonSeesTheClickBeforeTheButton)
{
    HWND parent = MakeParent();
    HWND b = Child("Button", "确定", BS_PUSHBUTTON, 50, 50, 80, 26, parent, IDOK);
    std::vector<std::string> order;
    g_order = &order;
    // SetWindowLongPtr returns the procedure it replaces; keeping it is what makes both forwarding
    // and the later restore possible.
    g_buttonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyButtonProc)));
    pelvar::ProcessPendingEvents();
    // The point is in the parent's coordinates. The button covers 50 to 130 across and 50 to 76
    // down, so 60, 60 lies inside it and the press has to reach the child.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{60, 60});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"subclass:up", "after:pushed"}));
    EXPECT_EQ(Count(IDOK, BN_CLICKED), 0); // not before the release
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{60, 60});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Count(IDOK, BN_CLICKED), 1);
    EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // Released outside: no click.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{60, 60});
    // The move carries MK_LBUTTON to say that the button is still held. The point 300, 200 is
    // inside the parent but well off the button.
    pelvar::SimulateMouse(parent, WM_MOUSEMOVE, POINT{300, 200}, MK_LBUTTON);
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{300, 200});
    pelvar::ProcessPendingEvents();
    // Still the one click from the first press and release.
    EXPECT_EQ(Count(IDOK, BN_CLICKED), 1);
    // Puts the button's own procedure back before the local vector behind g_order is gone, so no
    // later press can be recorded into it.
    SetWindowLongPtr(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_buttonProc));
}

TEST_F(ControlTest, CheckBoxesCycleTheirStates)
{
    struct Case
    {
        DWORD style;
        std::vector<UINT> states; // after each click
    };
    const Case cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED}}, // the program checks it itself
    };
    HWND parent = MakeParent();
    for (const Case& c : cases)
    {
        // The same id is used for each style, so notes from the previous round would spoil the
        // count.
        notes.clear();
        HWND b = Child("Button", "自选股", c.style, 10, 10, 120, 20, parent, 31);
        for (UINT expected : c.states)
        {
            SendMessage(b, BM_CLICK, 0, 0);
            EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected)) << c.style;
        }
        // Each click is reported whether or not it changes the box. For BS_CHECKBOX that
        // notification is how the program learns that it should change the state itself.
        EXPECT_EQ(Count(31, BN_CLICKED), static_cast<int>(c.states.size()));
        DestroyWindow(b);
    }
}

TEST_F(ControlTest, AutoRadioButtonsCheckOnePerGroup)
{
    HWND parent = MakeParent();
    // WS_GROUP starts a group that runs until the next control with that style: ids 41 to 43
    // belong together, and 44 begins another.
    HWND r1 = Child("Button", "日线", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 10, 80, 20,
                    parent, 41);
    HWND r2 = Child("Button", "周线", BS_AUTORADIOBUTTON, 10, 30, 80, 20, parent, 42);
    HWND r3 = Child("Button", "月线", BS_AUTORADIOBUTTON, 10, 50, 80, 20, parent, 43);
    HWND other = Child("Button", "复权", BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 80, 20, parent, 44);
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    pelvar::ProcessPendingEvents();
    // Height 35 falls in the second button, which covers 30 to 50.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{20, 35});
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{20, 35});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessage(r3, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED); // another group
    // Still one: being unchecked by a neighbour's click is not reported as a click.
    EXPECT_EQ(Count(42, BN_CLICKED), 1);
    EXPECT_EQ(Count(43, BN_CLICKED), 1);
    // The first two ids give the range to clear and the last the one to check, so the third button
    // loses the mark it got above.
    CheckRadioButton(parent, 41, 43, 41);
    EXPECT_EQ(IsDlgButtonChecked(parent, 41), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 43), BST_UNCHECKED);
}

// Copies of the draw requests in the order received. The device context in a copy is valid only
// during its message; afterwards only the plain values may be read. A test has to clear the list
// before using it.
std::vector<DRAWITEMSTRUCT> g_drawn;

TEST_F(ControlTest, OwnerDrawButtonAsksItsParentToDraw)
{
    g_drawn.clear();
    HWND parent = Track(CreateTestWindow(
        WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr,
        [](HWND, UINT m, WPARAM, LPARAM l, LRESULT& r)
        {
            if (m != WM_DRAWITEM)
                return false;
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
            g_drawn.push_back(*d);
            // Blue for the normal state and red for the pressed one, so a pixel read later shows
            // which state was painted last.
            HBRUSH br =
                CreateSolidBrush((d->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
            FillRect(d->hDC, &d->rcItem, br);
            DeleteObject(br);
            r = TRUE;
            return true;
        }));
    HWND b = Child("Button", "", BS_OWNERDRAW, 10, 10, 60, 30, parent, 51);
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(g_drawn.back().CtlID, 51u);
    EXPECT_EQ(g_drawn.back().rcItem.right, 60);
    // The middle of the 60 by 30 button. The pixel proves that what the parent drew reached the
    // button's window.
    EXPECT_EQ(pelvar::GetWindowPixel(b, 30, 15), RGB(0, 0, 255));
    // Sets only the pushed look, without a click; the button then has to ask its parent again, now
    // with ODS_SELECTED.
    SendMessage(b, BM_SETSTATE, TRUE, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(g_drawn.back().itemState & ODS_SELECTED);
    EXPECT_EQ(pelvar::GetWindowPixel(b, 30, 15), RGB(255, 0, 0));
}

} // namespace

namespace
{

TEST_F(ControlTest, DialogWithEveryControlKindLooksRight)
{
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE;
    t.caption = "条件设置";
    t.fontFace = "宋体";
    t.pointSize = 9;
    t.cx = 220;
    t.cy = 150;
    // Appends one control to the template. The child and visible styles are added here, so the
    // calls below name only what is particular to each control. Positions and sizes are in dialog
    // units, which scale with the dialog's font.
    auto add =
        [&](const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id)
    {
        t.items.push_back(
            {cls, text, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | style), 0, x, y, cx, cy, id});
    };
    add("Static", "股票代码:", SS_RIGHT, 5, 8, 45, 10, 1000);
    add("Edit", "600000", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 55, 6, 80, 13, 1001);
    add("Edit", "secret", WS_BORDER | ES_PASSWORD | WS_TABSTOP, 140, 6, 70, 13, 1002);
    add("Button", "周期", BS_GROUPBOX, 5, 24, 100, 50, 1003);
    add("Button", "日线", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 35, 40, 12, 1004);
    add("Button", "周线", BS_AUTORADIOBUTTON, 12, 50, 40, 12, 1005);
    add("Button", "除权", BS_AUTOCHECKBOX | WS_TABSTOP, 115, 35, 50, 12, 1006);
    add("Button", "三态", BS_AUTO3STATE | WS_TABSTOP, 115, 50, 50, 12, 1007);
    add("ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, 115, 80, 95, 60, 1008);
    add("ListBox", "", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 5, 80, 100, 40, 1009);
    add("Edit", "第一行\r\n第二行", ES_MULTILINE | WS_BORDER | WS_VSCROLL, 115, 96, 95, 24, 1010);
    add("Button", "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 128, 48, 15, IDOK);
    add("Button", "取消", BS_PUSHBUTTON | WS_TABSTOP, 162, 128, 48, 15, IDCANCEL);
    // The dialog procedure answers true only to WM_INITDIALOG, which lets the dialog set the first
    // focus; other messages get the default handling.
    HWND dlg = pelvar::CreateDialogFromTemplate(
        t, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    ASSERT_NE(dlg, nullptr);
    Track(dlg);
    CheckRadioButton(dlg, 1004, 1005, 1004);
    CheckDlgButton(dlg, 1006, BST_CHECKED);
    CheckDlgButton(dlg, 1007, BST_INDETERMINATE);
    HWND combo = GetDlgItem(dlg, 1008);
    HWND list = GetDlgItem(dlg, 1009);
    for (const char* s : {"日K线", "周K线", "月K线"})
    {
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    SendMessage(list, LB_SETCURSEL, 2, 0);
    // Lets the controls paint their new states before the picture is taken.
    pelvar::ProcessPendingEvents();
    // The test itself checks only that the dialog is created and its picture saved; the look has
    // to be judged from the PNG.
    ASSERT_TRUE(pelvar::SaveWindowPng(dlg, testsupport::ScreenshotPath("pelvar-controls.png")));
}

} // namespace

namespace
{

TEST_F(ControlTest, ComboSelectionNotifiesOnlyForTheUser)
{
    HWND parent = MakeParent();
    HWND combo = Child("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 10, 120, 150,
                       parent, 61);
    ASSERT_NE(combo, nullptr);
    RECT rc;
    GetClientRect(combo, &rc);
    EXPECT_LT(rc.bottom, 40); // the face only; the rest is for the list
    for (const char* s : {"日K线", "周K线", "月K线"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Attached to the third item, and read back after the selection has changed by key and mouse,
    // to show that the data stays with its item.
    SendMessage(combo, CB_SETITEMDATA, 2, 0x5A5A);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(Count(61, CBN_SELCHANGE), 0); // the program's own choice is not announced
    EXPECT_EQ(Text(combo), "日K线");
    SetFocus(combo);
    // An arrow key moves the selection while the list is closed, from 0 to 1, and counts as the
    // user's choice.
    SendMessage(combo, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(61, CBN_SELCHANGE), 1);
    // Dropped with a click, an item picked with another.
    pelvar::ProcessPendingEvents();
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{20, 15});
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{20, 15});
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Count(61, CBN_DROPDOWN), 1);
    // The dropped list is a top-level window of its own and not a child of the combo, so it is
    // looked up by class name.
    HWND list = FindWindow("ComboLBox", nullptr);
    ASSERT_NE(list, nullptr);
    int itemH = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // The middle of the third row in the list's coordinates: one pixel for the edge, two full rows
    // and half a row. With rows 16 high that is 1 + 32 + 8 = 41.
    POINT third{20, 1 + itemH * 2 + itemH / 2};
    pelvar::SimulateMouse(list, WM_LBUTTONDOWN, third);
    pelvar::SimulateMouse(list, WM_LBUTTONUP, third);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    // One from the arrow key and one from the mouse.
    EXPECT_EQ(Count(61, CBN_SELCHANGE), 2);
    EXPECT_EQ(Count(61, CBN_SELENDOK), 1);
    EXPECT_EQ(Count(61, CBN_CLOSEUP), 1);
    EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 0x5A5A);
    char buf[32];
    SendMessage(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "月K线");
    // Dropped again and dismissed by a click elsewhere: nothing changes.
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Inside the parent, but outside both the combo and its list, so the click has to close the
    // list without choosing.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{300, 250});
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{300, 250});
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(61, CBN_SELENDCANCEL), 1);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buf)), CB_ERR);
    EXPECT_EQ(Text(combo), "");
}

TEST_F(ControlTest, ListBoxSortsSelectsAndNotifies)
{
    HWND parent = MakeParent();
    HWND list =
        Child("ListBox", "", LBS_NOTIFY | LBS_SORT | WS_BORDER, 10, 10, 120, 100, parent, 71);
    for (const char* s : {"b", "C", "a"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char buf[8];
    // Sorting by byte value would put the capital first and give C, a, b; index 1 would then hold
    // "a".
    SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "b"); // sorted ignoring case: a, b, C
    // A start index of -1 searches from the first item. The lower-case "c" must find "C", since
    // case is ignored here too.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("c")),
              2);
    int itemH = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    pelvar::ProcessPendingEvents();
    // In the parent's coordinates: 10 for the list's top, 1 for its border, two rows, and 2 more
    // to land inside the third.
    pelvar::SimulateMouse(parent, WM_LBUTTONDOWN, POINT{20, 11 + itemH * 2 + 2});
    pelvar::SimulateMouse(parent, WM_LBUTTONUP, POINT{20, 11 + itemH * 2 + 2});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Count(71, LBN_SELCHANGE), 1);
    SendMessage(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Count(71, LBN_SELCHANGE), 2);
    // The program's own selection must leave the count unchanged.
    SendMessage(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(Count(71, LBN_SELCHANGE), 2);
    // Returns the number of items left. The deleted item was the selected one, so afterwards there
    // is no selection, and the next item does not inherit it.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 5, reinterpret_cast<LPARAM>(buf)), LB_ERR);
}

} // namespace

TEST_F(ControlTest, ProgressKeepsItsPositionInTheRangeAndFillsItsShare)
{
    HWND parent = MakeParent();
    HWND bar = Child(PROGRESS_CLASS, "", 0, 10, 10, 102, 12, parent, 30);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 100);
    // Returns the range it replaces, low end in the low word and high end in the high word: here
    // the default of 0 to 100.
    EXPECT_EQ(SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 200)), MAKELONG(0, 100));
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 50, 0), 0);
    // Like the call before, it returns the position it replaces, so the clamping of 500 to 200
    // shows only in the next query.
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 500, 0), 50);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 200) << "clamped to the top";
    SendMessage(bar, PBM_SETRANGE32, static_cast<WPARAM>(-10), 10);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 10) << "a narrower range pulls the position in";
    PBRANGE range{};
    SendMessage(bar, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, -10);
    EXPECT_EQ(range.iHigh, 10);
    EXPECT_EQ(SendMessage(bar, PBM_SETSTEP, 4, 0), 10);
    EXPECT_EQ(SendMessage(bar, PBM_STEPIT, 0, 0), 10);
    // From 10 a step of 4 gives 14, which is 4 past the top of 10; counted on from the bottom, -10
    // + 4 = -6.
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), -6) << "past the end the step starts over";
    // Unlike a step, a relative move does not start over: -6 - 100 stops at the bottom of the
    // range.
    SendMessage(bar, PBM_DELTAPOS, static_cast<WPARAM>(-100), 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), -10);

    // A quarter of the range fills a quarter of the inside (100 pixels between the frame).
    SendMessage(bar, PBM_SETRANGE32, 0, 100);
    SendMessage(bar, PBM_SETPOS, 25, 0);
    SendMessage(bar, PBM_SETBARCOLOR, 0, RGB(200, 0, 0));
    SendMessage(bar, PBM_SETBKCOLOR, 0, RGB(0, 0, 200));
    UpdateWindow(bar);
    pelvar::ProcessPendingEvents();
    // The bar is 102 wide with a one-pixel frame on each side, so the inside is pixels 1 to 100.
    // At 25 percent, pixels 1 to 25 are filled and 26 is the first in the background colour.
    EXPECT_EQ(pelvar::GetWindowPixel(bar, 1, 5), RGB(200, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(bar, 25, 5), RGB(200, 0, 0));
    EXPECT_EQ(pelvar::GetWindowPixel(bar, 26, 5), RGB(0, 0, 200));
    EXPECT_EQ(pelvar::GetWindowPixel(bar, 90, 5), RGB(0, 0, 200));

    // The MFC wrapper speaks the same messages.
    CProgressCtrl ctrl;
    ctrl.Attach(bar);
    int lo = 0, hi = 0;
    ctrl.GetRange(lo, hi);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(ctrl.SetPos(60), 25);
    EXPECT_EQ(ctrl.GetPos(), 60);
    // Breaks the link before ctrl goes out of scope, leaving the window to its parent.
    ctrl.Detach();
}

TEST_F(ControlTest, UpDownStepsWithinItsRangeAndWritesItsBuddy)
{
    std::vector<std::pair<int, int>> deltas; // (position, delta) the parent was asked about
    std::vector<int> scrolls;
    // Read by the parent's handler on each step, so the test can switch between allowing and
    // refusing without a new window.
    bool refuse = false;
    HWND parent = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 20, 20, 200, 100, nullptr,
                                         [&](HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT& r)
                                         {
                                             if (m == WM_NOTIFY &&
                                                 reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS)
                                             {
                                                 auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
                                                 deltas.emplace_back(nm->iPos, nm->iDelta);
                                                 // A nonzero result to UDN_DELTAPOS refuses the step;
                                                 // the position then stays as it was.
                                                 r = refuse ? 1 : 0;
                                                 return true;
                                             }
                                             // The high word is unsigned 16 bits; the cast to
                                             // short brings back the sign a negative position
                                             // would have. The message is noted but not claimed as
                                             // handled.
                                             if (m == WM_VSCROLL && LOWORD(wp) == SB_THUMBPOSITION)
                                                 scrolls.push_back(static_cast<short>(HIWORD(wp)));
                                             return false;
                                         }));
    // Must be created directly before the up-down control, because UDS_AUTOBUDDY takes the
    // preceding window as the buddy.
    HWND edit = Child("Edit", "", WS_BORDER, 10, 10, 60, 20, parent, 569);
    HWND spin =
        Child(UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT, 70, 10, 16, 20, parent, 570);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit);
    SendMessage(spin, UDM_SETRANGE32, 1, 3);
    SendMessage(spin, UDM_SETPOS, 0, 2);
    EXPECT_EQ(Text(edit), "2");
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 2);

    // Points in the control's own coordinates. It is 16 wide and 20 high, so heights 2 and 18 lie
    // in the upper and lower arrow.
    const LPARAM upHalf = MAKELPARAM(8, 2), downHalf = MAKELPARAM(8, 18);
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, upHalf);
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, upHalf); // at the top: nothing happens
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(Text(edit), "3");
    // The second press, already at the top of 3, must not even ask the parent. An ASSERT, because
    // the next check reads the first element. It holds the position before the step, 2, and the
    // change of 1.
    ASSERT_EQ(deltas.size(), 1u);
    EXPECT_EQ(deltas[0], std::make_pair(2, 1));
    EXPECT_EQ(scrolls, std::vector<int>{3});

    refuse = true;
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, downHalf);
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 3) << "the parent refused the step";
    refuse = false;
    SendMessage(spin, WM_LBUTTONDOWN, MK_LBUTTON, downHalf);
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 2);

    // Setting the position clamps it; the 16-bit form returns the old position.
    EXPECT_EQ(SendMessage(spin, UDM_SETPOS, 0, 40), 2);
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS, 0, 0), 3);
    CSpinButtonCtrl ctrl;
    ctrl.Attach(spin);
    int lo = 0, hi = 0;
    ctrl.GetRange32(lo, hi);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(ctrl.GetBuddy()->m_hWnd, edit);
    ctrl.Detach();
    // From here on the window is only filled for a picture; nothing more is checked.
    HWND bar = Child(PROGRESS_CLASS, "", 0, 10, 50, 150, 14, parent, 31);
    SendMessage(bar, PBM_SETPOS, 40, 0);
    UpdateWindow(parent);
    pelvar::ProcessPendingEvents();
    pelvar::SaveWindowPng(parent, testsupport::ScreenshotPath("pelvar-spin-progress.png"));
}

namespace
{

TEST_F(ControlTest, MultilineEditTellsItsLinesAndPlacesCharacters)
{
    HWND parent = MakeParent();
    HWND edit = Child("Edit", "", ES_MULTILINE, 10, 10, 300, 80, parent, 12);
    // The first line has 7 characters and the second 10. With two bytes for each line end, the
    // lines start at 0, 7 + 2 = 9 and 9 + 10 + 2 = 21, and the text ends at 25.
    SetWindowText(edit, "one two\r\nthree four\r\nnine");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 9); // after the CR LF
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 2, 0), 21);
    EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 9, 0), 1);
    // Index 7 is the CR itself; a line end belongs to the line it closes.
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 7, 0), 0);
    // The argument is a character index, not a line number: 21 lies in the last line, of 4
    // characters, and 10 in the middle one, of 10. The CR LF is not counted.
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 21, 0), 4);
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 10, 0), 10);
    // Positions: lines a text height apart, x the extent of the text before the character.
    EXPECT_EQ(static_cast<DWORD>(SendMessage(edit, EM_POSFROMCHAR, 0, 0)), 0u);
    // The position comes back packed, x in the low word and y in the high word. It is cut to 32
    // bits because LRESULT is wider in a 64-bit program.
    const auto atSecond = static_cast<DWORD>(SendMessage(edit, EM_POSFROMCHAR, 9, 0));
    EXPECT_EQ(LOWORD(atSecond), 0);
    EXPECT_GT(HIWORD(atSecond), 0);
    const auto atThird = static_cast<DWORD>(SendMessage(edit, EM_POSFROMCHAR, 21, 0));
    EXPECT_EQ(HIWORD(atThird), 2 * HIWORD(atSecond));
    const auto atFour = static_cast<DWORD>(SendMessage(edit, EM_POSFROMCHAR, 4, 0));
    EXPECT_GT(LOWORD(atFour), 0);
    EXPECT_EQ(HIWORD(atFour), 0);
    // Index 25 is just past the last character, which gives -1; after the cast to DWORD that reads
    // as 0xFFFFFFFF.
    EXPECT_EQ(static_cast<DWORD>(SendMessage(edit, EM_POSFROMCHAR, 25, 0)), 0xFFFFFFFFu);
}

} // namespace
