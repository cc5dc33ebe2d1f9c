// The own scroll container on a dialog: ranges from the field and client sizes, scrolling by
// bar requests and the wheel (the field moving by whole units), the field's controls and the
// clicks it passes on to its owner; and the stock-code edit with its cue text, change notices on
// the test clock and the notice when the focus leaves its group.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "ui/controls/MyScrollWnd.h"
#include "tests/support/RecordingWindow.h"
#include "ui/controls/SubEdit.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The scroll window's parent: keeps the notifications of the controls inside.
class CRecordingDialog : public testsupport::RecordingWindow<CDialog>
{
public:
    // The filter keeps only the five control notifications. Focus, paint and timer messages are
    // left out, so the tests can count entries exactly.
    CRecordingDialog()
    {
        filter = testsupport::OnlyMessages({WM_MYSTATIC_CLICKED, WM_MYBUTTON_CHECK_CLICKED,
                                            WM_MYBUTTON_RADIO_CLICKED, WM_SUBEDIT_TEXT_CHANGED,
                                            WM_SUBEDIT_LEFT_GROUP});
    }
};

// The scroll window is a 200 by 100 child of the dialog. The expected ranges follow from that size
// as (field - client) / unit, with units of 8 pixels across and 4 down.
class MyScrollWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 300;
        t.cy = 200;
        ASSERT_TRUE(m_dlg.CreateIndirect(t, nullptr));
        // The window below is created by class name, so the class has to be registered first.
        CMyScrollWnd::RegisterWindowClass();
        ASSERT_TRUE(m_scroll.Create("CMyScrollWnd", "", WS_CHILD | WS_VISIBLE,
                                    CRect(10, 10, 210, 110), &m_dlg, 1000));
        // Needs the window made just above: the field is created inside it. The dialog handed over
        // here becomes the field's owner, to which clicks are passed on.
        m_scroll.Setup(&m_dlg);
        pelvar::ProcessPendingEvents();
    }
    void TearDown() override
    {
        // Destroying the dialog takes the child windows with it while the C++ objects, which are
        // members, are still alive.
        m_dlg.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }
    // The field's top-left in the scroll window's client area.
    CPoint FieldOrigin()
    {
        // Goes through screen coordinates because the field is a child window that really moves.
        // Scrolled down by 20 units, its top is at -80 here.
        CRect rc;
        m_scroll.GetField().GetWindowRect(&rc);
        m_scroll.ScreenToClient(&rc);
        return rc.TopLeft();
    }
    void Range(int nBar, int& nMin, int& nMax) { m_scroll.GetScrollRange(nBar, &nMin, &nMax); }

    CRecordingDialog m_dlg;
    CMyScrollWnd m_scroll;
};

TEST_F(MyScrollWndTest, SetupMakesTheFieldFillTheClientArea)
{
    // With this style, Tab navigation in the dialog goes into the controls inside the scroll
    // window.
    EXPECT_EQ(m_scroll.GetExStyle() & WS_EX_CONTROLPARENT, static_cast<DWORD>(WS_EX_CONTROLPARENT));
    CMyScrollField& field = m_scroll.GetField();
    ASSERT_TRUE(field.IsWindow());
    EXPECT_EQ(field.GetDlgCtrlID(), 560);
    EXPECT_EQ(field.GetOwnerWnd(), &m_dlg);
    CRect rc;
    field.GetClientRect(&rc);
    // 210 - 10 by 110 - 10: the window has no border or bars at this point, so the client area is
    // the full window size.
    EXPECT_EQ(rc.Size(), CSize(200, 100));
    // The created rectangle grown by 2 pixels on each side: 10 - 2 = 8 and 210 + 2 = 212.
    EXPECT_EQ(m_scroll.GetPositionRect(), CRect(8, 8, 212, 112));
    char szClass[32] = {};
    ::GetClassName(field.m_hWnd, szClass, sizeof(szClass));
    EXPECT_STREQ(szClass, "MyScrollField");
    EXPECT_GT(m_scroll.GetCharSize().cx, 0);
    // The same size again changes nothing.
    EXPECT_FALSE(m_scroll.SetFieldSize(200, 100, TRUE));
}

TEST_F(MyScrollWndTest, FieldSmallerThanTheWindowDoesNotScroll)
{
    EXPECT_TRUE(m_scroll.SetFieldSize(150, 80, TRUE));
    // Starting from -1 tells a range that was read as 0 from one that was never written.
    int nMin = -1, nMax = -1;
    Range(SB_VERT, nMin, nMax);
    EXPECT_EQ(nMax, 0);
    Range(SB_HORZ, nMin, nMax);
    EXPECT_EQ(nMax, 0);
    m_scroll.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    m_scroll.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0);
    // The wheel call reports TRUE even though there is nothing to scroll.
    EXPECT_TRUE(m_scroll.DoMouseWheel(-120));
    EXPECT_EQ(m_scroll.GetVertPos(), 0);
    EXPECT_EQ(m_scroll.GetHorzPos(), 0);
    EXPECT_EQ(FieldOrigin(), CPoint(0, 0));
}

TEST_F(MyScrollWndTest, BarRequestsMoveTheFieldByWholeUnits)
{
    // 80 pixels wider (10 units of 8) and 202 higher (50 units of 4, the rest dropped).
    ASSERT_TRUE(m_scroll.SetFieldSize(280, 302, TRUE));
    int nMin = -1, nMax = -1;
    Range(SB_HORZ, nMin, nMax);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 10);
    Range(SB_VERT, nMin, nMax);
    EXPECT_EQ(nMax, 50);

    // The steps build on each other: each starts at the position the one before left. A horizontal
    // page is 8 units, so 0 goes to 8, 9 is held at the end 10, and 10 goes back to 2. The thumb
    // counts only while tracking: after a track to 20, a THUMBPOSITION of 30 leaves 20, and
    // ENDSCROLL moves nothing.
    struct Step
    {
        UINT message;
        UINT code;
        UINT pos;
        int expected;
    } steps[] = {
        {WM_VSCROLL, SB_LINEUP, 0, 0},        {WM_VSCROLL, SB_LINEDOWN, 0, 1},
        {WM_VSCROLL, SB_THUMBTRACK, 20, 20},  {WM_VSCROLL, SB_THUMBPOSITION, 30, 20},
        {WM_VSCROLL, SB_ENDSCROLL, 0, 20},    {WM_VSCROLL, SB_BOTTOM, 0, 50},
        {WM_VSCROLL, SB_LINEDOWN, 0, 50},     {WM_VSCROLL, SB_TOP, 0, 0},
        {WM_VSCROLL, SB_PAGEDOWN, 0, 50},     {WM_VSCROLL, SB_PAGEUP, 0, 0},
        {WM_HSCROLL, SB_PAGERIGHT, 0, 8},     {WM_HSCROLL, SB_LINERIGHT, 0, 9},
        {WM_HSCROLL, SB_PAGERIGHT, 0, 10},    {WM_HSCROLL, SB_PAGELEFT, 0, 2},
        {WM_HSCROLL, SB_LINELEFT, 0, 1},      {WM_HSCROLL, SB_THUMBTRACK, 7, 7},
        {WM_HSCROLL, SB_THUMBPOSITION, 3, 7}, {WM_HSCROLL, SB_LEFT, 0, 0},
        {WM_HSCROLL, SB_RIGHT, 0, 10},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << (s.message == WM_VSCROLL ? "V " : "H ") << s.code);
        // The request code travels in the low word and the thumb position in the high word, as
        // Windows sends them.
        m_scroll.SendMessage(s.message, MAKEWPARAM(s.code, s.pos), 0);
        if (s.message == WM_VSCROLL)
        {
            // Three things have to agree after each request: the window's own position, the bar's
            // thumb and the field's place in pixels. At 50 units the field's top is at -200.
            EXPECT_EQ(m_scroll.GetVertPos(), s.expected);
            EXPECT_EQ(m_scroll.GetScrollPos(SB_VERT), s.expected);
            EXPECT_EQ(FieldOrigin().y, -4 * s.expected);
        }
        else
        {
            EXPECT_EQ(m_scroll.GetHorzPos(), s.expected);
            EXPECT_EQ(m_scroll.GetScrollPos(SB_HORZ), s.expected);
            EXPECT_EQ(FieldOrigin().x, -8 * s.expected);
        }
    }
    // A new size scrolls back to the origin.
    EXPECT_TRUE(m_scroll.SetFieldSize(280, 400, FALSE));
    // The steps above ended at horizontal position 10, so the field stood at x = -80 before the
    // new size.
    EXPECT_EQ(FieldOrigin(), CPoint(0, 0));
    EXPECT_EQ(m_scroll.GetHorzPos(), 0);
    // This is the end of the vertical range, not an earlier position: (400 - 100) / 4 = 75.
    EXPECT_EQ(m_scroll.GetLastVertPos(), 75);
}

TEST_F(MyScrollWndTest, WheelStepIsATenthOfTheDeltaInUnits)
{
    ASSERT_TRUE(m_scroll.SetFieldSize(200, 300, TRUE)); // 50 units
    struct Case
    {
        int from;
        int delta;
        int expected;
    } cases[] = {
        {5, 120, 0},    // one notch away from the user: back 12 units, kept at 0
        {20, 120, 8},   // 48 pixels
        {20, -120, 32}, // toward the user
        {45, -120, 50}, // kept at the end
        {20, 9, 20},    // less than a unit
        {20, -240, 44}, // two notches
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.delta);
        // Tracking the thumb sets an absolute position, which makes each case independent of the
        // one before.
        m_scroll.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, c.from), 0);
        ASSERT_EQ(m_scroll.GetVertPos(), c.from);
        // A positive delta scrolls back and a negative one forward. From 45, a delta of -120 would
        // give 45 + 12 = 57, which is held at 50. A delta of 9 is less than one whole step and
        // moves nothing.
        EXPECT_TRUE(m_scroll.DoMouseWheel(c.delta));
        EXPECT_EQ(m_scroll.GetVertPos(), c.expected);
        EXPECT_EQ(m_scroll.GetScrollPos(SB_VERT), c.expected);
        EXPECT_EQ(FieldOrigin().y, -4 * c.expected);
    }
}

TEST_F(MyScrollWndTest, FieldPassesClicksOnWithTheControlsValue)
{
    CMyScrollField& field = m_scroll.GetField();
    // With a null first argument the field makes the control itself. With an object, as for
    // pAdopted below, it takes that one and returns the same pointer.
    CStatic* pLabel = field.AddStatic(nullptr, "名称", CRect(0, 0, 60, 16));
    CButton* pCheck = field.AddButton(new CButton, BS_AUTOCHECKBOX, "选中", CRect(0, 20, 60, 36));
    CButton* pRadio = field.AddButton(nullptr, BS_RADIOBUTTON, "单选", CRect(0, 40, 60, 56));
    CButton* pPush = field.AddButton(nullptr, BS_PUSHBUTTON, "按钮", CRect(0, 60, 60, 76));
    auto* pAdopted = new CStatic;
    ASSERT_EQ(field.AddStatic(pAdopted, "x", CRect(70, 0, 90, 16)), pAdopted);
    ASSERT_TRUE(pLabel && pCheck && pRadio && pPush);
    EXPECT_EQ(field.GetControlCount(), 5);
    // The kind of a check box or radio button comes from its style, whoever made the object:
    // pCheck was passed in and pRadio was not, yet neither counts as adopted or created.
    struct Kind
    {
        CWnd* pControl;
        int nKind;
    } kinds[] = {{pLabel, CMyScrollField::KIND_CREATED_STATIC},
                 {pCheck, CMyScrollField::KIND_CHECK_BUTTON},
                 {pRadio, CMyScrollField::KIND_RADIO_BUTTON},
                 {pPush, CMyScrollField::KIND_CREATED_BUTTON},
                 {pAdopted, CMyScrollField::KIND_ADOPTED_STATIC}};
    for (const Kind& k : kinds)
    {
        ASSERT_NE(field.FindControl(k.pControl), nullptr);
        EXPECT_EQ(field.FindControl(k.pControl)->nKind, k.nKind);
        // All controls share id 0, so they are told apart by pointer, in FindControl and in the
        // notifications.
        EXPECT_EQ(k.pControl->GetDlgCtrlID(), 0);
        EXPECT_TRUE(k.pControl->GetExStyle() & WS_EX_NOPARENTNOTIFY);
        // Each control starts a group of its own, so the arrow keys of dialog navigation do not
        // run from one to the next.
        EXPECT_TRUE(k.pControl->GetStyle() & WS_GROUP);
    }
    // The value stored for a control comes back as lParam when its click is passed on.
    field.SetControlValue(pCheck, 7);
    field.PostMessage(WM_MYBUTTON_CHECK_CLICKED, reinterpret_cast<WPARAM>(pCheck), 0);
    // Only the address is used, as a sender the field has no record of. Such a click is still
    // passed on, with the value 0.
    CStatic stranger;
    field.PostMessage(WM_MYSTATIC_CLICKED, reinterpret_cast<WPARAM>(&stranger), 0);
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_dlg.messages.size(), 2u);
    EXPECT_EQ(m_dlg.messages[0].msg, static_cast<UINT>(WM_MYBUTTON_CHECK_CLICKED));
    EXPECT_EQ(m_dlg.messages[0].wParam, reinterpret_cast<WPARAM>(pCheck));
    EXPECT_EQ(m_dlg.messages[0].lParam, 7);
    EXPECT_EQ(m_dlg.messages[1].msg, static_cast<UINT>(WM_MYSTATIC_CLICKED));
    EXPECT_EQ(m_dlg.messages[1].lParam, 0); // not recorded

    // Line segments in the line colour.
    field.AddLine(0, 90, 150, 90);
    // UPDATENOW paints before the call returns, so the pixels can be read. The line at y = 90 lies
    // below all the controls, which end at 76.
    field.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(field.m_hWnd, 100, 90), RGB(0x66, 0x66, 0x66));
    EXPECT_NE(pelvar::GetWindowPixel(field.m_hWnd, 100, 92), RGB(0x66, 0x66, 0x66));

    // The handle is taken before the removal, so that pCheck need not be used once the control is
    // gone.
    const HWND hCheck = pCheck->m_hWnd;
    field.RemoveAllControls();
    EXPECT_EQ(field.GetControlCount(), 0);
    EXPECT_FALSE(::IsWindow(hCheck));
}

// The edit sits in the panel and the panel in the dialog, which makes the dialog the edit's
// grandparent. The dialog is also the notify window, so both kinds of notice end up in one
// recorder.
class SubEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        t.cx = 300;
        t.cy = 200;
        ASSERT_TRUE(m_dlg.CreateIndirect(t, nullptr));
        // The edit lives in a panel of the dialog; the partner list beside the panel.
        ASSERT_TRUE(m_panel.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 40), &m_dlg, 10));
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                  CRect(4, 4, 150, 24), &m_panel, 11));
        ASSERT_TRUE(m_partner.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 50, 200, 150),
                                     &m_dlg, 12));
        ASSERT_TRUE(m_other.Create("其他", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                   CRect(210, 0, 280, 24), &m_dlg, 13));
        m_edit.SetNotifyWnd(&m_dlg);
        m_edit.SetPartnerWnd(&m_partner);
        pelvar::ProcessPendingEvents();
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }
    // What the edit shows now; GetLastText is the text it last reported.
    CString Text()
    {
        CString s;
        m_edit.GetWindowText(s);
        return s;
    }
    int Count(UINT nMsg) { return static_cast<int>(m_dlg.Of(nMsg).size()); }

    CRecordingDialog m_dlg;
    CStatic m_panel;
    CSubEdit m_edit;
    CListBox m_partner;
    CButton m_other;
};

TEST_F(SubEditTest, CueTextComesBackOnTheTimerAndAClickTakesItAway)
{
    pelvar::ManualClock clock;
    // The test clock has to be in place before SetTimer, so that the timer runs on it and each 200
    // ms advance gives one tick.
    pelvar::ScopedClock scoped(clock);
    // The cue is set only while the edit is without the focus.
    m_other.SetFocus();
    m_edit.SetTimer(1, 200, nullptr);
    auto tick = [&]
    {
        clock.Advance(200);
        pelvar::ProcessPendingEvents();
    };
    tick();
    EXPECT_EQ(Text(), "股票代码/拼音");
    EXPECT_EQ(m_edit.GetLastText(), "股票代码/拼音");
    // Putting the cue in counts as a change of text and is reported like typing.
    ASSERT_EQ(Count(WM_SUBEDIT_TEXT_CHANGED), 1);
    EXPECT_EQ(m_dlg.messages.back().wParam, reinterpret_cast<WPARAM>(&m_edit));
    tick(); // nothing changed: no new notice
    EXPECT_EQ(Count(WM_SUBEDIT_TEXT_CHANGED), 1);

    // A click clears the cue; typed text then goes out on the next tick.
    m_edit.SetFocus();
    m_edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Text(), "");
    m_edit.SetWindowText("600");
    tick();
    // The text changed twice since the last tick, cleared and then typed, but the timer compares
    // only with the last reported text and sends one notice.
    EXPECT_EQ(Count(WM_SUBEDIT_TEXT_CHANGED), 2);
    EXPECT_EQ(m_edit.GetLastText(), "600");
    // A click into typed text keeps it.
    m_edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Text(), "600");
    // Emptied while focused: no cue until the focus goes.
    m_edit.SetWindowText("");
    tick();
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Count(WM_SUBEDIT_TEXT_CHANGED), 3);
    m_partner.SetFocus();
    tick();
    EXPECT_EQ(Text(), "股票代码/拼音");
    EXPECT_EQ(Count(WM_SUBEDIT_TEXT_CHANGED), 4);
    m_edit.KillTimer(1);
}

TEST_F(SubEditTest, LeavingTheGroupIsSentToTheGrandparent)
{
    struct Case
    {
        const char* name;
        CWnd* pTarget;
        bool bLeaves;
    } cases[] = {
        {"partner", &m_partner, false},
        {"panel", &m_panel, false},
        {"dialog", &m_dlg, false},
        {"other button", &m_other, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_edit.SetFocus();
        // The notice depends on the edit losing the focus, so a case proves nothing unless the
        // edit had it.
        ASSERT_EQ(::GetFocus(), m_edit.m_hWnd);
        // Cleared after the edit has the focus, so only what the move away causes is counted.
        m_dlg.messages.clear();
        c.pTarget->SetFocus();
        // The focus change is handled inside SetFocus, so no events need to be pumped before
        // counting.
        EXPECT_EQ(Count(WM_SUBEDIT_LEFT_GROUP), c.bLeaves ? 1 : 0);
    }
    // Without a partner the grandparent is outside the group too.
    m_edit.SetPartnerWnd(nullptr);
    m_edit.SetFocus();
    m_dlg.messages.clear();
    // The same move sent nothing in the "dialog" case above, when a partner was set.
    m_dlg.SetFocus();
    EXPECT_EQ(Count(WM_SUBEDIT_LEFT_GROUP), 1);
}

} // namespace
