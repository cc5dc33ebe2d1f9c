// The floating popup on the offscreen platform: a layered popup see-through in the colour key,
// painted from its items; buttons driven by mouse messages post their state changes in order;
// radio groups, disabled buttons, the hover timer and auto-hide on the test clock; the frame's
// arrow placement; text measuring.
#include "ui/popups/DlgFloat.h"

#include "core/base/DrawRoutines.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/XSystemTip.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

const UINT kMsg = WM_APP + 77;
const COLORREF kFloatKey = kTransparentKey;
// Four frames of a button strip, each its own colour.
const COLORREF kFloatFrames[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
const int kButtonW = 20;
const int kButtonH = 10;

void FillImage(CImage& image, int cx, int cy, const std::function<COLORREF(int, int)>& colour)
{
    ASSERT_TRUE(image.Create(cx, cy, 32));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            image.SetPixel(x, y, colour(x, y));
}

// A window that records the float messages posted to it, in order.
class CRecorder : public testsupport::RecordingWindow<CDialog>
{
public:
    CRecorder() { filter = testsupport::OnlyMessages({kMsg}); }
    BOOL Make()
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP;
        t.cx = 10;
        t.cy = 10;
        return CreateIndirect(t, nullptr);
    }
    // The (parameter, state) pairs posted.
    std::vector<std::pair<WPARAM, LPARAM>> Posts() const
    {
        std::vector<std::pair<WPARAM, LPARAM>> v;
        for (const testsupport::Message& m : messages)
            v.emplace_back(m.wParam, m.lParam);
        return v;
    }
    // The states posted for one parameter.
    std::vector<LPARAM> StatesOf(WPARAM wParam) const
    {
        std::vector<LPARAM> v;
        for (const testsupport::Message& m : messages)
            if (m.wParam == wParam)
                v.push_back(m.lParam);
        return v;
    }
};

class CTestFloat : public CDlgFloat
{
public:
    std::function<void(CTestFloat&)> m_build;
    CSize m_size{160, 100};
    int m_nBuilds = 0;
    int m_nLayouts = 0;
    int m_nDestroys = 0;
    CSize m_lastLayout;
    int m_nNcDown = 0;
    std::vector<LPARAM> m_closeStates;

    void BuildItems() override
    {
        ++m_nBuilds;
        if (m_build)
            m_build(*this);
    }
    BOOL SetupWindow() override
    {
        SetWindowPos(nullptr, 100, 100, m_size.cx, m_size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    void OnFloatDestroy() override { ++m_nDestroys; }
    void SetHover(int nState) { m_nHoverState = nState; }
    void LayoutItems(int cx, int cy) override
    {
        ++m_nLayouts;
        m_lastLayout = CSize(cx, cy);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCLBUTTONDOWN && wParam == HTCAPTION)
            ++m_nNcDown;
        if (message == WM_FLOAT_CLOSE)
            m_closeStates.push_back(lParam);
        return CDlgFloat::WindowProc(message, wParam, lParam);
    }
};

class DlgFloatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillImage(m_strip, kButtonW, 4 * kButtonH,
                  [](int x, int y) {
                      return (x == 0 && y % kButtonH == 0) ? kFloatKey : kFloatFrames[y / kButtonH];
                  });
        ASSERT_TRUE(m_target.Make());
        ::SetCursorPos(5, 5); // away from the popup
    }
    void TearDown() override
    {
        if (m_float.IsWindow())
            m_float.DestroyWindow();
        m_target.DestroyWindow();
        pelvar::ProcessPendingEvents();
    }

    void Create()
    {
        ASSERT_TRUE(m_float.Create(nullptr, 0));
        m_float.ShowWindow(SW_SHOWNOACTIVATE);
        pelvar::ProcessPendingEvents();
    }
    // A button of the strip at (x, y) reporting with parameter nId.
    CFloatButton* Button(int x, int y, int nGroup, WPARAM nId, BYTE nFrames = 4)
    {
        return m_float.AddButton(nullptr, y, x, &m_strip, nFrames, nGroup, &m_target, kMsg, nId);
    }
    // Real mouse input: the cursor moves there too, which the leave tracking looks at.
    void Send(UINT msg, int x, int y, UINT flags = 0)
    {
        pelvar::SimulateMouse(m_float.m_hWnd, msg, CPoint(x, y), flags);
        pelvar::ProcessPendingEvents();
    }
    void Click(int x, int y)
    {
        Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Send(WM_LBUTTONUP, x, y);
    }
    void RightClick(int x, int y)
    {
        Send(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
        Send(WM_RBUTTONUP, x, y);
    }
    COLORREF Pixel(int x, int y)
    {
        m_float.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
        return pelvar::GetWindowPixel(m_float.m_hWnd, x, y);
    }
    // The strip frame (1-based) a button shows, read from a pixel in its middle; 0 for none.
    int ShownFrame(const CFloatButton* pButton)
    {
        const COLORREF c = Pixel(pButton->m_rect.left + kButtonW / 2, pButton->m_rect.top + 5);
        for (int i = 0; i < 4; ++i)
            if (c == kFloatFrames[i])
                return i + 1;
        return 0;
    }
    void Advance(uint64_t ms)
    {
        for (uint64_t done = 0; done < ms; done += 100)
        {
            m_clock.Advance(100);
            pelvar::ProcessPendingEvents();
        }
    }

    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scopedClock{m_clock};
    CImage m_strip;
    CRecorder m_target;
    CTestFloat m_float;
};

TEST_F(DlgFloatTest, IsAHiddenLayeredPopupPaintedInTheColourKey)
{
    ASSERT_TRUE(m_float.Create(nullptr, 0));
    EXPECT_FALSE(m_float.IsWindowVisible());
    EXPECT_EQ(m_float.GetStyle() & (WS_POPUP | WS_CHILD), static_cast<DWORD>(WS_POPUP));
    EXPECT_TRUE(m_float.GetExStyle() & WS_EX_LAYERED);
    COLORREF clrKey = 0;
    DWORD dwFlags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(m_float.m_hWnd, &clrKey, nullptr, &dwFlags));
    EXPECT_EQ(clrKey, kFloatKey);
    EXPECT_EQ(dwFlags, static_cast<DWORD>(LWA_COLORKEY));
    EXPECT_TRUE(m_float.AreToolTipsEnabled());
    EXPECT_EQ(m_float.m_nBuilds, 1);
    // Sized by the subclass: the client rect, memory DC and layout follow.
    EXPECT_EQ(m_float.GetClientRectCached(), CRect(0, 0, 160, 100));
    EXPECT_NE(m_float.GetMemDC(), nullptr);
    EXPECT_NE(m_float.GetTextFont(), nullptr);
    EXPECT_EQ(m_float.GetTitleFont(), nullptr);
    EXPECT_EQ(m_float.m_lastLayout, CSize(160, 100));
    // No button yet: no hover tracking and no timer.
    EXPECT_EQ(m_float.GetHoverState(), CDlgFloat::HOVER_NONE);
    EXPECT_EQ(m_float.GetTimerId(), 0u);

    CFloatButton* pButton = Button(10, 20, CFloatButton::GROUP_PUSH, 1);
    EXPECT_EQ(m_float.GetHoverState(), CDlgFloat::HOVER_INSIDE);
    EXPECT_EQ(m_float.GetTimerId(), static_cast<UINT>(CDlgFloat::TIMER_HOVER));
    EXPECT_EQ(pButton->m_rect, CRect(10, 20, 10 + kButtonW, 20 + kButtonH));
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_NORMAL);

    m_float.ShowWindow(SW_SHOWNOACTIVATE);
    // Empty face in the key, see-through on screen; the button's key pixel too.
    EXPECT_EQ(Pixel(100, 60), kFloatKey);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_float.m_hWnd, 100, 60) >> 24, 0u);
    EXPECT_EQ(Pixel(10, 20), kFloatKey);
    EXPECT_EQ(Pixel(11, 21), kFloatFrames[0]);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_float.m_hWnd, 11, 21) >> 24, 255u);

    m_float.DestroyWindow();
    EXPECT_EQ(m_float.m_nDestroys, 1);
    EXPECT_TRUE(m_float.GetItems().IsEmpty());
    EXPECT_EQ(m_float.GetMemDC(), nullptr);
    EXPECT_EQ(m_float.GetHoverState(), CDlgFloat::HOVER_NONE);
    EXPECT_EQ(m_float.GetTimerId(), 0u);
}

TEST_F(DlgFloatTest, ButtonShowsTheFrameOfItsStateAndPostsEachChange)
{
    Create();
    CFloatButton* pPush = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    CFloatButton* pTwoFrames = Button(50, 10, CFloatButton::GROUP_PUSH, 2, 2);
    EXPECT_EQ(pTwoFrames->m_nHeight, 2 * kButtonH); // a strip of two frames
    EXPECT_EQ(ShownFrame(pPush), 1);

    Send(WM_MOUSEMOVE, 15, 15);
    EXPECT_EQ(pPush->m_nState, CFloatButton::STATE_HOVER);
    EXPECT_EQ(ShownFrame(pPush), 2);
    Send(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    EXPECT_EQ(::GetCapture(), m_float.m_hWnd);
    EXPECT_EQ(ShownFrame(pPush), 3);
    Send(WM_LBUTTONUP, 15, 15);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(ShownFrame(pPush), 1);
    // Off the button: it was hovered before the press, but release left it normal: nothing.
    Send(WM_MOUSEMOVE, 100, 80);
    EXPECT_EQ(m_target.StatesOf(1), (std::vector<LPARAM>{2, 3, 1}));

    // Hover and leave: the leave is reported as 5; leaving again or a button never hovered
    // reports nothing.
    Send(WM_MOUSEMOVE, 15, 15);
    Send(WM_MOUSEMOVE, 100, 80);
    EXPECT_EQ(pPush->m_nState, CFloatButton::STATE_LEFT);
    Send(WM_MOUSEMOVE, 101, 80);
    EXPECT_EQ(m_target.StatesOf(1), (std::vector<LPARAM>{2, 3, 1, 2, 5}));
    EXPECT_TRUE(m_target.StatesOf(2).empty());
    // Leaving the window reports 5 for a hovered button too.
    Send(WM_MOUSEMOVE, 55, 15);
    m_float.SendMessage(WM_MOUSELEAVE, 0, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_float.GetHoverState(), CDlgFloat::HOVER_OUTSIDE);
    EXPECT_EQ(m_target.StatesOf(2), (std::vector<LPARAM>{2, 5}));

    // Disabled: a strip of four shows frame 4, a strip of two frame 1; never hit, never posts.
    m_target.messages.clear();
    pPush->SetState(CFloatButton::STATE_DISABLED, TRUE, FALSE);
    pTwoFrames->SetState(CFloatButton::STATE_DISABLED, TRUE, FALSE);
    EXPECT_EQ(ShownFrame(pPush), 4);
    EXPECT_EQ(ShownFrame(pTwoFrames), 1);
    EXPECT_EQ(m_float.HitTestButton(CPoint(15, 15)), nullptr);
    Send(WM_MOUSEMOVE, 15, 15);
    Click(15, 15);
    RightClick(15, 15);
    Send(WM_MOUSEMOVE, 100, 80);
    EXPECT_EQ(pPush->m_nState, CFloatButton::STATE_DISABLED);
    pPush->PostCommand(3);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_target.messages.empty());

    // Re-enabled: a right-click posts 6.
    pPush->SetState(CFloatButton::STATE_NORMAL, TRUE, FALSE);
    Send(WM_MOUSEMOVE, 15, 15);
    RightClick(15, 15);
    EXPECT_EQ(m_target.StatesOf(1), (std::vector<LPARAM>{2, 6}));
}

TEST_F(DlgFloatTest, HitTestIncludesTheEdgesAndSkipsInvisibleButtons)
{
    Create();
    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    struct Case
    {
        POINT pt;
        bool bHit;
    };
    const Case cases[] = {{{10, 10}, true},  {{30, 20}, true},  {{9, 10}, false},
                          {{31, 15}, false}, {{15, 21}, false}, {{15, 9}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(m_float.HitTestButton(c.pt) == pButton, c.bHit) << c.pt.x << "," << c.pt.y;
    pButton->m_bVisible = FALSE;
    EXPECT_EQ(m_float.HitTestButton(CPoint(15, 15)), nullptr);
    EXPECT_NE(Pixel(15, 15), kFloatFrames[0]);
}

TEST_F(DlgFloatTest, RadioGroupChecksOneAndReportsTheOldBeforeTheNew)
{
    Create();
    CFloatButton* pA = Button(10, 10, 2, 1);
    CFloatButton* pB = Button(40, 10, 2, 2);
    CFloatButton* pOther = Button(70, 10, 3, 3); // another group
    CFloatButton* pDisabled = Button(100, 10, 2, 4);
    pDisabled->SetState(CFloatButton::STATE_DISABLED, TRUE, FALSE);

    Click(15, 15);
    EXPECT_TRUE(pA->IsChecked());
    EXPECT_EQ(m_float.GetCheckedRadio(2), pA);
    EXPECT_EQ(ShownFrame(pA), 3);
    Click(75, 15);
    EXPECT_TRUE(pOther->IsChecked());
    EXPECT_TRUE(pA->IsChecked()); // groups are independent
    m_target.messages.clear();

    // B checked: A is told 1 before B is told 3.
    Click(45, 15);
    EXPECT_FALSE(pA->IsChecked());
    EXPECT_TRUE(pB->IsChecked());
    EXPECT_EQ(m_float.GetCheckedRadio(2), pB);
    EXPECT_EQ(m_target.Posts(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1}, {2, 3}}));
    EXPECT_EQ(ShownFrame(pA), 1);
    EXPECT_EQ(ShownFrame(pB), 3);

    // Hover, release and right-click leave a checked button alone.
    m_target.messages.clear();
    Send(WM_MOUSEMOVE, 45, 15);
    RightClick(45, 15);
    Send(WM_MOUSEMOVE, 150, 80);
    EXPECT_TRUE(pB->IsChecked());
    EXPECT_TRUE(m_target.StatesOf(2).empty());

    // Pressing the checked one unchecks it.
    Click(45, 15);
    EXPECT_FALSE(pB->IsChecked());
    EXPECT_EQ(pB->m_nState, CFloatButton::STATE_NORMAL);
    EXPECT_EQ(m_float.GetCheckedRadio(2), nullptr);
    EXPECT_EQ(m_target.StatesOf(2), (std::vector<LPARAM>{1}));

    // The disabled member is never hit and never posts.
    m_target.messages.clear();
    Click(105, 15);
    EXPECT_EQ(pDisabled->m_nState, CFloatButton::STATE_DISABLED);
    EXPECT_TRUE(m_target.messages.empty());

    // Release clears every checked radio and tells it.
    Click(15, 15);
    m_target.messages.clear();
    m_float.ReleaseCheckedButtons();
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(pA->IsChecked());
    EXPECT_FALSE(pOther->IsChecked());
    EXPECT_EQ(m_float.GetCheckedRadio(2), nullptr);
    EXPECT_EQ(m_float.GetCheckedRadio(3), nullptr);
    EXPECT_EQ(m_target.Posts(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1}, {3, 1}}));
}

TEST_F(DlgFloatTest, CheckButtonToggles)
{
    Create();
    CFloatButton* pCheck = Button(10, 10, CFloatButton::GROUP_CHECK, 1);
    Click(15, 15);
    EXPECT_TRUE(pCheck->IsChecked());
    Click(15, 15);
    EXPECT_FALSE(pCheck->IsChecked());
    EXPECT_EQ(m_target.StatesOf(1), (std::vector<LPARAM>{3, 1}));
}

// Nine 4 x 4 frame pieces (one image) and a 10 x 6 arrow.
struct FramePieces
{
    FramePieces()
    {
        FillImage(piece, 4, 4, [](int, int) { return RGB(1, 2, 3); });
        FillImage(arrow, 10, 6, [](int, int) { return RGB(4, 5, 6); });
    }
    CImage piece;
    CImage arrow;
    CImage* const pieces[CFloatFrame::IMAGE_COUNT] = {&piece, &piece, &piece, &piece, &piece,
                                                      &piece, &piece, &piece, &piece};
};

// The arrow of a nine-part frame for a 100 x 60 window with margins (3, 2, -4, -5): where it
// sits, how it insets the frame, and the window offset for a 20 x 16 anchor.
TEST(FloatFrameTest, ArrowCodesPlaceTheArrowAndInsetTheFrame)
{
    FramePieces images;
    CImage* const(&pieces)[CFloatFrame::IMAGE_COUNT] = images.pieces;
    CImage& arrow = images.arrow;
    struct Case
    {
        int nCode;
        POINT arrowPos;
        RECT insets;
        POINT offset;
    };
    const Case cases[] = {
        {17, {2, 12}, {10, 2, -4, -5}, {8, -15}},     {18, {2, 25}, {10, 2, -4, -5}, {8, -28}},
        {20, {2, 38}, {10, 2, -4, -5}, {8, -41}},     {33, {88, 12}, {3, 2, -10, -5}, {-108, -15}},
        {34, {88, 25}, {3, 2, -10, -5}, {-108, -28}}, {36, {88, 38}, {3, 2, -10, -5}, {-108, -41}},
        {65, {21, 2}, {3, 6, -4, -5}, {-26, 6}},      {66, {44, 2}, {3, 6, -4, -5}, {-49, 6}},
        {68, {67, 2}, {3, 6, -4, -5}, {-72, 6}},      {129, {21, 52}, {3, 2, -4, -6}, {-26, -66}},
        {130, {44, 52}, {3, 2, -4, -6}, {-49, -66}},  {132, {67, 52}, {3, 2, -4, -6}, {-72, -66}},
        {19, {0, 0}, {3, 2, -4, -5}, {0, 0}}, // not a code: no arrow
        {0x30, {0, 0}, {3, 2, -4, -5}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nCode);
        CFloatFrame frame;
        frame.SetFrameImages(CRect(3, 2, -4, -5), CSize(100, 60), pieces, &arrow, c.nCode);
        const bool bArrow = c.nCode != 19 && c.nCode != 0x30;
        EXPECT_EQ(CFloatFrame::IsValidArrowCode(c.nCode), bArrow ? TRUE : FALSE);
        EXPECT_EQ(frame.m_nArrowCode, bArrow ? c.nCode : 0);
        EXPECT_EQ(frame.m_pArrow, bArrow ? &arrow : nullptr);
        EXPECT_EQ(CPoint(frame.m_nArrowX, frame.m_nArrowY), CPoint(c.arrowPos));
        EXPECT_EQ(frame.m_rcInsets, CRect(c.insets));
        EXPECT_EQ(frame.m_rcMargins, CRect(3, 2, -4, -5));
        const CRect rcExpected(c.insets.left, c.insets.top, 100 + c.insets.right,
                               60 + c.insets.bottom);
        EXPECT_EQ(frame.m_rect, rcExpected);
        // The centre column and middle row take what the 4-pixel pieces leave.
        EXPECT_EQ(frame.m_nExtraWidth, rcExpected.Width() - 12);
        EXPECT_EQ(frame.m_nExtraHeight, rcExpected.Height() - 12);
        EXPECT_EQ(frame.GetArrowOffset(20, 16), CPoint(c.offset));
    }

    // An inset already wider than the arrow stays.
    CFloatFrame wide;
    wide.SetFrameImages(CRect(12, 0, 0, 0), CSize(100, 60), pieces, &arrow, 18);
    EXPECT_EQ(wide.m_rcInsets.left, 12);
    // Without an arrow image: no arrow, no offset.
    CFloatFrame bare;
    bare.SetFrameImages(CRect(0, 0, 0, 0), CSize(100, 60), pieces, nullptr, 18);
    EXPECT_EQ(bare.m_nArrowCode, 0);
    EXPECT_EQ(bare.m_rect, CRect(0, 0, 100, 60));
    EXPECT_EQ(bare.GetArrowOffset(20, 16), CPoint(0, 0));
}

TEST(FloatFrameTest, SetSizeRefitsANinePartFrameOnly)
{
    FramePieces images;
    CImage* const(&pieces)[CFloatFrame::IMAGE_COUNT] = images.pieces;
    CImage& arrow = images.arrow;
    CFloatFrame plain;
    plain.SetFrameImages(CRect(0, 0, 0, 0), CSize(100, 60), pieces, nullptr, 0);
    EXPECT_FALSE(plain.SetSize(60, 100)); // same rect
    EXPECT_TRUE(plain.SetSize(80, 120));
    EXPECT_EQ(plain.m_rect, CRect(0, 0, 120, 80));
    EXPECT_EQ(plain.m_nExtraWidth, 108);
    EXPECT_EQ(plain.m_nExtraHeight, 68);

    // The arrow follows the new size.
    CFloatFrame right;
    right.SetFrameImages(CRect(0, 0, 0, 0), CSize(100, 60), pieces, &arrow, 36);
    EXPECT_TRUE(right.SetSize(80, 120));
    EXPECT_EQ(CPoint(right.m_nArrowX, right.m_nArrowY), CPoint(108, 57));
    EXPECT_EQ(right.m_rect, CRect(0, 0, 110, 80));

    // A single image frame does not resize.
    CFloatFrame single;
    single.SetImage(&images.piece);
    EXPECT_EQ(single.m_rect, CRect(0, 0, 4, 4));
    EXPECT_FALSE(single.SetSize(80, 120));
    EXPECT_EQ(single.m_rect, CRect(0, 0, 4, 4));
}

// Without a window (no memory DC) texts measure 6 x 12 pixels per character (byte).
TEST_F(DlgFloatTest, TextsMeasureWithoutADcAndAreFoundAgain)
{
    CFloatText* pText = m_float.AddText(nullptr, 20, 10, "abc", RGB(1, 1, 1), FALSE);
    EXPECT_EQ(pText->m_rect, CRect(10, 20, 28, 32));
    CFloatText* pWide = m_float.AddText(nullptr, 40, 10, "宋体", RGB(1, 1, 1), FALSE);
    EXPECT_EQ(pWide->m_rect, CRect(10, 40, 34, 52));
    CFloatText* pEmpty = m_float.AddText(nullptr, 60, 10, "", RGB(1, 1, 1), FALSE);
    EXPECT_TRUE(pEmpty->m_rect.IsRectEmpty());
    EXPECT_EQ(pEmpty->m_rect.TopLeft(), CPoint(10, 60));

    // The same text at the same place is the same item, its colour untouched.
    EXPECT_EQ(m_float.AddText(nullptr, 20, 10, "abc", RGB(9, 9, 9), TRUE), pText);
    EXPECT_EQ(pText->m_clrText, RGB(1, 1, 1));
    EXPECT_FALSE(pText->m_bTitleFont);
    // Another place or another case is a new item.
    EXPECT_NE(m_float.AddText(nullptr, 20, 11, "abc", RGB(1, 1, 1), FALSE), pText);
    EXPECT_NE(m_float.AddText(nullptr, 20, 10, "ABC", RGB(1, 1, 1), FALSE), pText);
    // An item passed in is re-positioned and re-coloured, and listed once.
    EXPECT_EQ(m_float.AddText(pText, 30, 5, "abcd", RGB(2, 2, 2), FALSE), pText);
    EXPECT_EQ(pText->m_rect, CRect(5, 30, 29, 42));
    EXPECT_EQ(pText->m_clrText, RGB(2, 2, 2));
    EXPECT_EQ(m_float.GetItems().GetSize(), 5);

    // A text in a rectangle wraps inside it; found again by text and top-left.
    CFloatText* pWrap = m_float.AddTextInRect(nullptr, CRect(0, 0, 50, 40), "x y z", RGB(3, 3, 3));
    EXPECT_TRUE(pWrap->m_bWrap);
    EXPECT_EQ(pWrap->m_rect, CRect(0, 0, 50, 40));
    EXPECT_EQ(m_float.AddTextInRect(nullptr, CRect(0, 0, 60, 60), "x y z", RGB(4, 4, 4)), pWrap);
    EXPECT_EQ(pWrap->m_rect, CRect(0, 0, 60, 60));
    EXPECT_EQ(pWrap->m_clrText, RGB(4, 4, 4));
}

TEST_F(DlgFloatTest, AutoHideHidesAfterTwoAndAHalfSecondsWithoutTheCursor)
{
    Create();
    m_float.SetAutoHide(TRUE);
    EXPECT_EQ(m_float.GetTimerId(), static_cast<UINT>(CDlgFloat::TIMER_HOVER));
    // Nothing else needs the timer yet: switched off, it stops.
    m_float.SetAutoHide(FALSE);
    EXPECT_EQ(m_float.GetTimerId(), 0u);
    m_float.SetAutoHide(TRUE);
    Advance(2400);
    EXPECT_TRUE(m_float.IsWindowVisible());
    Advance(100); // the tick at 2500 finds the deadline reached
    EXPECT_FALSE(m_float.IsWindowVisible());

    // The cursor inside pushes the deadline on each tick; leaving starts the last 2.5 s.
    m_float.ShowWindow(SW_SHOWNOACTIVATE);
    Send(WM_MOUSEMOVE, 50, 50); // the deadline restarts
    Advance(6000);
    EXPECT_TRUE(m_float.IsWindowVisible());
    CRect rcWindow;
    m_float.GetWindowRect(&rcWindow);
    ::SetCursorPos(rcWindow.right + 50, rcWindow.bottom + 50);
    m_float.SendMessage(WM_MOUSELEAVE, 0, 0);
    Advance(2000);
    EXPECT_TRUE(m_float.IsWindowVisible());
    Advance(500);
    EXPECT_FALSE(m_float.IsWindowVisible());

    // Switched off: the popup stays.
    m_float.SetAutoHide(FALSE);
    m_float.ShowWindow(SW_SHOWNOACTIVATE);
    Advance(5000);
    EXPECT_TRUE(m_float.IsWindowVisible());
}

TEST_F(DlgFloatTest, TimerMakesGoodAMissedLeave)
{
    Create();
    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    Send(WM_MOUSEMOVE, 15, 15);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_HOVER);
    // The cursor leaves; whatever the window heard of it is undone, as if it heard nothing.
    ::SetCursorPos(2000, 2000);
    pelvar::ProcessPendingEvents();
    m_float.SetHover(CDlgFloat::HOVER_INSIDE);
    pButton->SetState(CFloatButton::STATE_HOVER, TRUE, FALSE);
    m_target.messages.clear();
    Advance(400);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_HOVER);
    Advance(100);
    EXPECT_EQ(m_float.GetHoverState(), CDlgFloat::HOVER_OUTSIDE);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_LEFT);
    EXPECT_EQ(m_target.StatesOf(1), (std::vector<LPARAM>{5}));
}

TEST_F(DlgFloatTest, DragMovableBackgroundDoesNotCaptureButButtonsDo)
{
    Create();
    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    m_float.SetDragMovable(TRUE);
    Send(WM_LBUTTONDOWN, 100, 60, MK_LBUTTON);
    EXPECT_NE(::GetCapture(), m_float.m_hWnd);
    // Dragging the background asks the system to move the window; buttons are left alone.
    CRect rcBefore;
    m_float.GetWindowRect(&rcBefore);
    Send(WM_MOUSEMOVE, 110, 65, MK_LBUTTON);
    EXPECT_EQ(m_float.m_nNcDown, 1);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_NORMAL);
    Send(WM_MOUSEMOVE, 130, 75, MK_LBUTTON);
    Send(WM_LBUTTONUP, 110, 65);
    CRect rcAfter;
    m_float.GetWindowRect(&rcAfter);
    EXPECT_EQ(rcAfter.TopLeft() - rcBefore.TopLeft(), CSize(20, 10));
    EXPECT_EQ(rcAfter.Size(), rcBefore.Size());

    Send(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    EXPECT_EQ(::GetCapture(), m_float.m_hWnd);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_PRESSED);
    Send(WM_MOUSEMOVE, 16, 15, MK_LBUTTON); // over a button: no move
    EXPECT_EQ(m_float.m_nNcDown, 1);
    Send(WM_LBUTTONUP, 16, 15);
    EXPECT_EQ(::GetCapture(), nullptr);

    // Not movable: a press on the background captures.
    m_float.SetDragMovable(FALSE);
    Send(WM_LBUTTONDOWN, 100, 60, MK_LBUTTON);
    EXPECT_EQ(::GetCapture(), m_float.m_hWnd);
    Send(WM_MOUSEMOVE, 110, 65, MK_LBUTTON);
    EXPECT_EQ(m_float.m_nNcDown, 1);
    Send(WM_LBUTTONUP, 110, 65);
}

TEST_F(DlgFloatTest, HideOnReleaseAndFocusLoss)
{
    Create();
    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    m_float.SetHideOnRelease(TRUE);
    Send(WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
    Send(WM_LBUTTONUP, 15, 15);
    EXPECT_FALSE(m_float.IsWindowVisible());
    EXPECT_FALSE(m_float.IsHideOnRelease()); // cleared by hiding
    EXPECT_EQ(::GetCapture(), nullptr);
    // The release did not reach the button: it never reported 1.
    const std::vector<LPARAM> states = m_target.StatesOf(1);
    EXPECT_EQ(std::count(states.begin(), states.end(), 1), 0);
    EXPECT_EQ(states.front(), 3);

    // Losing the focus: buttons left, an auto-hiding popup hides ...
    m_float.ShowWindow(SW_SHOWNOACTIVATE);
    pButton->SetState(CFloatButton::STATE_HOVER, TRUE, FALSE);
    m_float.SetAutoHide(TRUE);
    m_float.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_LEFT);
    EXPECT_EQ(m_float.GetHoverState(), CDlgFloat::HOVER_OUTSIDE);
    EXPECT_FALSE(m_float.IsWindowVisible());

    // ... unless the cursor is inside its visible companion.
    CRecorder companion;
    ASSERT_TRUE(companion.Make());
    companion.SetWindowPos(nullptr, 400, 300, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    companion.ShowWindow(SW_SHOWNOACTIVATE);
    m_float.SetCompanion(&companion);
    m_float.ShowWindow(SW_SHOWNOACTIVATE);
    ::SetCursorPos(450, 350);
    m_float.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(m_float.IsWindowVisible());
    ::SetCursorPos(5, 5);
    m_float.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(m_float.IsWindowVisible());
    m_float.SetCompanion(nullptr);
    companion.DestroyWindow();
}

TEST_F(DlgFloatTest, CreatedAsAChildOfItsParent)
{
    CRecorder parent;
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(m_float.Create(&parent, WS_CHILD));
    EXPECT_EQ(m_float.GetStyle() & (WS_POPUP | WS_CHILD | WS_SYSMENU | DS_SETFONT),
              static_cast<DWORD>(WS_CHILD));
    EXPECT_EQ(::GetParent(m_float.m_hWnd), parent.m_hWnd);
    EXPECT_EQ(m_float.GetOwnerWnd(), &parent);
    m_float.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(DlgFloatTest, ButtonTipShowsTheCaptionOfAButtonWithoutVisibleLabel)
{
    Create();
    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    pButton->SetText("画线", RGB(0, 0, 0));
    EXPECT_EQ(pButton->m_nLabelPlace, CFloatButton::LABEL_BELOW);
    EXPECT_FALSE(pButton->m_label.m_rect.IsRectEmpty());
    pButton->m_label.m_bVisible = FALSE;
    m_float.EnableButtonTips();
    EXPECT_TRUE(m_float.AreButtonTipsOn());
    Send(WM_MOUSEMOVE, 15, 15);
    CXSystemTip* pTip = CXSystemTip::GetInstance();
    EXPECT_TRUE(pTip->IsTipVisible());
    EXPECT_EQ(pTip->GetTipText(), CString("画线"));
    // Messages are relayed: leaving the button's rectangle hides the tip.
    Send(WM_MOUSEMOVE, 100, 80);
    EXPECT_FALSE(pTip->IsTipVisible());

    // A visible label is drawn instead and gives no tip.
    pButton->m_label.m_bVisible = TRUE;
    Send(WM_MOUSEMOVE, 15, 15);
    EXPECT_FALSE(pTip->IsTipVisible());
    pTip->DelSystemTips(m_float.m_hWnd);
}

// A child popup that accepts being attached and follows its parent's hovered button.
class CTestChild : public CTestFloat
{
public:
    static int s_nDeleted;
    static int s_nDestroyed;
    BOOL m_bAccept = TRUE;
    int m_nFor = 0;
    int m_nShow = 0;
    CString m_strContent;

    ~CTestChild() override { ++s_nDeleted; }
    void OnFloatDestroy() override { ++s_nDestroyed; }
    BOOL PopupAttach(int, int, LPCTSTR, LPCTSTR, CDlgFloat* pParent) override
    {
        return m_bAccept && Create(pParent, 0);
    }
    BOOL PopupFor(CWnd*, const RECT*, LPCTSTR, LPCTSTR) override
    {
        ++m_nFor;
        return TRUE;
    }
    void PopupShow() override
    {
        ++m_nShow;
        ShowWindow(SW_SHOWNOACTIVATE);
    }
    BOOL PopupSetTexts(LPCTSTR lpszContent, LPCTSTR) override
    {
        m_strContent = lpszContent;
        return TRUE;
    }
};
int CTestChild::s_nDeleted = 0;
int CTestChild::s_nDestroyed = 0;

TEST_F(DlgFloatTest, ChildPopupShowsASecondAfterAButtonIsHovered)
{
    CTestChild::s_nDeleted = CTestChild::s_nDestroyed = 0;
    Create();
    EXPECT_EQ(m_float.SetChildPopupTexts("x", "y"), 0);

    // Refused: deleted at once.
    auto* pRefusing = new CTestChild;
    pRefusing->m_bAccept = FALSE;
    m_float.SetChildPopup(pRefusing, "content", "title");
    EXPECT_EQ(m_float.GetChildPopup(), nullptr);
    EXPECT_EQ(CTestChild::s_nDeleted, 1);

    auto* pChild = new CTestChild;
    m_float.SetChildPopup(pChild, "content", "title");
    ASSERT_EQ(m_float.GetChildPopup(), pChild);
    ASSERT_TRUE(pChild->IsWindow());
    EXPECT_FALSE(pChild->IsWindowVisible());
    EXPECT_EQ(m_float.GetTimerId(), static_cast<UINT>(CDlgFloat::TIMER_HOVER));
    EXPECT_EQ(m_float.SetChildPopupTexts("text", "title"), 1);
    EXPECT_EQ(pChild->m_strContent, CString("text"));

    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    Send(WM_MOUSEMOVE, 15, 15);
    EXPECT_EQ(pChild->m_nFor, 1);
    EXPECT_TRUE(m_float.IsChildPopupPending());
    Advance(500);
    EXPECT_EQ(pChild->m_nShow, 0);
    Advance(1000);
    EXPECT_EQ(pChild->m_nShow, 1);
    EXPECT_TRUE(pChild->IsWindowVisible());
    EXPECT_FALSE(m_float.IsChildPopupPending());

    // Leaving the button hides it.
    Send(WM_MOUSEMOVE, 100, 80);
    EXPECT_EQ(pButton->m_nState, CFloatButton::STATE_LEFT);
    EXPECT_FALSE(pChild->IsWindowVisible());

    // Moving on the popup while the child is pending puts it off by a second again.
    Send(WM_MOUSEMOVE, 15, 15);
    EXPECT_TRUE(m_float.IsChildPopupPending());
    Advance(700);
    Send(WM_MOUSEMOVE, 16, 15);
    Advance(700);
    EXPECT_EQ(pChild->m_nShow, 1);
    Advance(800);
    EXPECT_EQ(pChild->m_nShow, 2);

    // Destroying the popup destroys and deletes the child, its clean-up run.
    m_float.DestroyWindow();
    EXPECT_EQ(CTestChild::s_nDestroyed, 1);
    EXPECT_EQ(CTestChild::s_nDeleted, 2);
    EXPECT_EQ(m_float.GetChildPopup(), nullptr);
}

// Deleting a popup whose window still lives tears the window down without calling into the
// subclass that is already gone.
TEST_F(DlgFloatTest, DeletingAPopupWithItsWindowIsSafe)
{
    auto* pFloat = new CTestFloat;
    ASSERT_TRUE(pFloat->Create(nullptr, 0));
    pFloat->AddButton(nullptr, 10, 10, &m_strip, 4, 2, &m_target, kMsg, 1);
    pFloat->ShowWindow(SW_SHOWNOACTIVATE);
    const HWND hWnd = pFloat->m_hWnd;
    delete pFloat;
    EXPECT_FALSE(::IsWindow(hWnd));
    pelvar::ProcessPendingEvents();
}

// A nine-part frame with a top arrow, buttons and an image, painted: each piece where its row
// and column put it, the arrow over the key, the key pixels of the strip see-through.
TEST_F(DlgFloatTest, PaintsTheFrameArrowButtonsAndImages)
{
    const COLORREF kPieces[9] = {RGB(255, 0, 0),   RGB(0, 160, 0),     RGB(0, 0, 255),
                                 RGB(255, 128, 0), RGB(230, 230, 230), RGB(128, 0, 255),
                                 RGB(0, 128, 128), RGB(128, 128, 0),   RGB(255, 0, 255)};
    const COLORREF kArrow = RGB(250, 220, 0);
    CImage pieces[9];
    CImage* pPieces[9];
    for (int i = 0; i < 9; ++i)
    {
        FillImage(pieces[i], 6, 6, [&](int, int) { return kPieces[i]; });
        pPieces[i] = &pieces[i];
    }
    CImage arrow;
    FillImage(arrow, 10, 6, [&](int x, int y) { return y >= 6 - x / 2 ? kArrow : kFloatKey; });
    CImage picture; // a 4 x 4 chequer of black and the key, stretched to 16 x 16
    FillImage(picture, 4, 4, [](int x, int y) { return (x + y) % 2 ? kFloatKey : RGB(0, 0, 0); });
    CImage close;
    FillImage(close, 8, 16, [](int, int y) { return y < 8 ? RGB(90, 0, 0) : RGB(200, 0, 0); });

    m_float.m_build = [&](CTestFloat& f)
    {
        f.GetFrame().SetFrameImages(CRect(0, 0, 0, 0), f.m_size, pPieces, &arrow,
                                    CFloatFrame::ARROW_TOP | CFloatFrame::ARROW_MIDDLE);
        f.GetCloseButton().SetImage(&close, 2, CFloatButton::GROUP_PUSH);
        f.GetCloseButton().MoveTo(140, 6);
        f.AddImage(nullptr, 60, 120, &picture)->m_rect = CRect(120, 60, 136, 76);
    };
    Create();
    CFloatButton* pPlain = Button(20, 30, CFloatButton::GROUP_PUSH, 1);
    CFloatButton* pChecked = Button(50, 30, 2, 2);
    CFloatButton* pDisabled = Button(80, 30, CFloatButton::GROUP_PUSH, 3);
    pChecked->SetText("线段", RGB(255, 255, 255));
    pChecked->SetState(CFloatButton::STATE_PRESSED, TRUE, FALSE);
    pDisabled->SetState(CFloatButton::STATE_DISABLED, TRUE, FALSE);

    // Frame: top row from y 6 (under the arrow), 6 high; middle row to 94; bottom row to 100.
    EXPECT_EQ(m_float.GetFrame().m_rect, CRect(0, 6, 160, 100));
    const struct
    {
        int x, y;
        COLORREF clr;
    } expected[] = {
        {1, 7, kPieces[0]},        {60, 10, kPieces[1]},      {158, 10, kPieces[2]},
        {1, 50, kPieces[3]},       {100, 50, kPieces[4]},     {158, 50, kPieces[5]},
        {1, 98, kPieces[6]},       {80, 98, kPieces[7]},      {158, 98, kPieces[8]},
        {80, 0, kFloatKey},        {10, 3, kFloatKey},        {80, 7, kArrow},
        {79, 5, kFloatKey},   // the arrow at (75, 2) over the top row, its key left
        {20, 30, kPieces[4]}, // the strip's key pixel shows the frame through
        {25, 35, kFloatFrames[0]}, {55, 35, kFloatFrames[2]}, {85, 35, kFloatFrames[3]},
        {143, 8, RGB(90, 0, 0)},                          // the close button, normal frame
        {120, 60, RGB(0, 0, 0)},   {124, 60, kPieces[4]}, // the chequer stretched 4 times
    };
    for (const auto& e : expected)
        EXPECT_EQ(Pixel(e.x, e.y), e.clr) << e.x << "," << e.y;
    // White label text below the checked button.
    int nWhite = 0;
    for (int y = 41; y < 60; ++y)
        for (int x = 40; x < 80; ++x)
            nWhite += pelvar::GetWindowPixel(m_float.m_hWnd, x, y) == RGB(255, 255, 255) ? 1 : 0;
    EXPECT_GT(nWhite, 5);
    // On screen the key is see-through.
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_float.m_hWnd, 80, 0) >> 24, 0u);
    EXPECT_EQ(pelvar::GetComposedWindowPixel(m_float.m_hWnd, 80, 50) >> 24, 255u);
    EXPECT_EQ(pPlain->m_nState, CFloatButton::STATE_NORMAL);
    pelvar::SaveWindowPng(m_float.m_hWnd, testsupport::ScreenshotPath("float_popup.png"));
}

TEST_F(DlgFloatTest, LabelsArePlacedAroundTheButton)
{
    Create();
    CFloatButton* pButton = Button(60, 40, CFloatButton::GROUP_PUSH, 1);
    pButton->SetText("ab", RGB(255, 255, 255));
    const CSize size = pButton->m_label.m_rect.Size();
    ASSERT_GT(size.cx, 0);
    const int nGap = size.cy / 4;
    const int xCentre = 60 + (kButtonW - size.cx) / 2;
    const int yCentre = 40 + (kButtonH - size.cy) / 2;
    const struct
    {
        int nPlace;
        POINT pt;
    } cases[] = {
        {CFloatButton::LABEL_CENTRE, {xCentre, yCentre}},
        {CFloatButton::LABEL_ABOVE, {xCentre, 40 - size.cy - nGap}},
        {CFloatButton::LABEL_BELOW, {xCentre, 40 + kButtonH + nGap}},
        {CFloatButton::LABEL_LEFT, {60 - size.cx - nGap, yCentre}},
        {CFloatButton::LABEL_RIGHT, {60 + kButtonW + nGap, yCentre}},
        {7, {0, 0}},
    };
    for (const auto& c : cases)
    {
        pButton->m_nLabelPlace = c.nPlace;
        Pixel(0, 0); // paints
        EXPECT_EQ(pButton->m_label.m_rect.TopLeft(), CPoint(c.pt)) << c.nPlace;
        EXPECT_EQ(pButton->m_label.m_rect.Size(), size);
    }
}

// The close button posts to the popup itself and is hit before the listed buttons.
TEST_F(DlgFloatTest, CloseButtonIsHitFirstAndPostsToThePopup)
{
    Create();
    CFloatButton* pUnder = Button(140, 0, CFloatButton::GROUP_PUSH, 1);
    CFloatButton& close = m_float.GetCloseButton();
    close.MoveTo(140, 0);
    close.SetImage(&m_strip, 4, CFloatButton::GROUP_PUSH);
    close.m_hTarget = m_float.m_hWnd;
    close.m_nMessage = WM_FLOAT_CLOSE;
    EXPECT_EQ(m_float.HitTestButton(CPoint(145, 5)), &close);
    Click(145, 5);
    EXPECT_EQ(m_float.m_closeStates, (std::vector<LPARAM>{3, 1}));
    EXPECT_EQ(pUnder->m_nState, CFloatButton::STATE_NORMAL);
    EXPECT_TRUE(m_target.messages.empty());
}

// Building again finds the same buttons and images instead of adding new ones.
TEST_F(DlgFloatTest, AddFindsExistingButtonsAndImages)
{
    Create();
    CFloatButton* pButton = Button(10, 10, CFloatButton::GROUP_PUSH, 1);
    // Same place, or same target, message and parameter: the match, unchanged.
    EXPECT_EQ(m_float.AddButton(nullptr, 10, 10, nullptr, 1, 3, nullptr, 0, 0), pButton);
    EXPECT_EQ(Button(70, 50, CFloatButton::GROUP_PUSH, 1), pButton);
    EXPECT_EQ(pButton->m_rect, CRect(10, 10, 10 + kButtonW, 10 + kButtonH));
    EXPECT_EQ(pButton->m_nGroup, CFloatButton::GROUP_PUSH);
    // Without a target only the place counts.
    CFloatButton* pOther = m_float.AddButton(nullptr, 50, 70, &m_strip, 4, 1, nullptr, kMsg, 1);
    EXPECT_NE(pOther, pButton);
    // Passed in: moved, re-imaged, listed once. Without an image it collapses.
    EXPECT_EQ(m_float.AddButton(pButton, 30, 40, nullptr, 4, 2, &m_target, kMsg, 9), pButton);
    EXPECT_EQ(pButton->m_rect, CRect(40, 30, 40, 30));
    EXPECT_EQ(pButton->m_nFrames, 0);
    EXPECT_EQ(pButton->m_nGroup, 2);
    EXPECT_EQ(pButton->m_wParam, 9u);
    EXPECT_EQ(m_float.HitTestButton(CPoint(40, 30)), nullptr);
    // A strip given without a frame count is one frame.
    pButton->SetImage(&m_strip, 0, CFloatButton::GROUP_PUSH);
    EXPECT_EQ(pButton->m_nFrames, 1);
    EXPECT_EQ(pButton->m_rect, CRect(40, 30, 40 + kButtonW, 30 + 4 * kButtonH));
    EXPECT_EQ(m_float.GetItems().GetSize(), 2);

    CImage picture;
    FillImage(picture, 8, 6, [](int, int) { return RGB(1, 2, 3); });
    CFloatImage* pImage = m_float.AddImage(nullptr, 5, 100, &picture);
    EXPECT_EQ(pImage->m_rect, CRect(100, 5, 108, 11));
    EXPECT_EQ(m_float.AddImage(nullptr, 5, 100, &picture), pImage);
    EXPECT_NE(m_float.AddImage(nullptr, 5, 100, &m_strip), pImage);
    EXPECT_EQ(m_float.GetItems().GetSize(), 4);
}

} // namespace
