// The skinned scroll bar on a real window: thumb sizes, clamping, the notifications of arrow,
// page, drag and double click (repeat on the test clock), and the painted skin.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/support/RecordingWindow.h"
#include "tests/ui/SkinImages.h"
#include "ui/controls/XScrollBar.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const COLORREF kBarBack = RGB(60, 60, 60);
const COLORREF kArrowNormal = RGB(200, 0, 0);
const COLORREF kArrowHot = RGB(0, 200, 0);
const COLORREF kArrowDown = RGB(0, 0, 200);
const COLORREF kThumb = RGB(230, 230, 0);
const COLORREF kThumbCap = RGB(250, 120, 0);
const COLORREF kBarMark = RGB(0, 255, 255);

struct Notice
{
    UINT nMsg;
    UINT nCode;
    int nPos;
    HWND hBar;
};

// The owner: records the scroll notifications it gets.
class CScrollOwner : public testsupport::RecordingWindow<CWnd>
{
public:
    CScrollOwner() { filter = testsupport::OnlyMessages({WM_HSCROLL, WM_VSCROLL}); }

    std::vector<Notice> Notices() const
    {
        std::vector<Notice> v;
        for (const testsupport::Message& m : messages)
            v.push_back(Notice{m.msg, LOWORD(m.wParam), static_cast<short>(HIWORD(m.wParam)),
                               reinterpret_cast<HWND>(m.lParam)});
        return v;
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> v;
        for (const Notice& n : Notices())
            v.push_back(n.nCode);
        return v;
    }
};

class XScrollBarTest : public ::testing::Test
{
protected:
    XScrollBarTest()
    {
        using uitest::ImageBands;
        m_skin.AddImage("window_scrollh_bk", ImageBands{8, 16, {kBarBack}});
        m_skin.AddImage("window_scrollh_left",
                        ImageBands{48, 16, {kArrowNormal, kArrowHot, kArrowDown}});
        m_skin.AddImage("window_scrollh_right",
                        ImageBands{48, 16, {kArrowNormal, kArrowHot, kArrowDown}});
        m_skin.AddImage("window_scrollh_thumb", ImageBands{30, 16, {kThumbCap, kThumb, kThumbCap}});
        m_skin.AddImage("window_scrollh_mark", ImageBands{4, 8, {kBarMark}});
        m_skin.AddImage("window_scrollv_bk", ImageBands{16, 8, {kBarBack}});
        m_skin.AddImage("window_scrollv_up",
                        ImageBands{16, 48, {kArrowNormal, kArrowHot, kArrowDown}, true});
        m_skin.AddImage("window_scrollv_down",
                        ImageBands{16, 48, {kArrowNormal, kArrowHot, kArrowDown}, true});
        m_skin.AddImage("window_scrollv_thumb",
                        ImageBands{16, 30, {kThumbCap, kThumb, kThumbCap}, true});
        m_skin.AddImage("window_scrollv_mark", ImageBands{8, 4, {kBarMark}, true});
        m_skin.Activate();
        EXPECT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 100, 100,
                                     600, 400, nullptr, nullptr));
    }
    ~XScrollBarTest() override
    {
        if (::IsWindow(m_owner.m_hWnd))
            m_owner.DestroyWindow();
    }

    // A bar at (x, y) of the owner, range 0..nMax, page and position as given.
    void Make(CXScrollBar& bar, bool bVertical, CRect rc, int nMax, int nPage, int nPos = 0)
    {
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | (bVertical ? SBS_VERT : SBS_HORZ), rc,
                               &m_owner, 100));
        SCROLLINFO si{sizeof(SCROLLINFO),
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      0,
                      nMax,
                      static_cast<UINT>(nPage),
                      nPos,
                      0};
        bar.SetScrollInfo(&si);
        pelvar::ProcessPendingEvents();
    }

    uitest::SkinImages m_skin;
    CScrollOwner m_owner;
};

TEST_F(XScrollBarTest, ThumbLengthFollowsPageWithAMinimumForTheChannel)
{
    // Arrows are 16 pixels on both bars (the vertical one from its image's frame height, the
    // horizontal one from its height), so the channel is the length less 32.
    struct Case
    {
        bool bVertical;
        int nLength;
        int nMax;
        int nPage;
        int nThumb; // 0: no thumb
    };
    const Case cases[] = {
        {true, 232, 100, 10, 100},  // MulDiv(200, 10, 110) = 18, raised to channel / 2
        {false, 232, 100, 10, 100}, // the same along a horizontal bar
        {true, 232, 100, 200, 133}, // a large page: MulDiv(200, 200, 300)
        {true, 62, 100, 50, 20},    // channel 30: minimum 2/3 of it
        {false, 62, 100, 50, 20},
        {true, 47, 100, 50, 12},   // channel 15: minimum 12, still a thumb
        {true, 44, 100, 50, 0},    // channel 12: the minimum fills it, no thumb
        {true, 332, 100, 10, 150}, // channel 300: half is above 50
        {true, 132, 100, 10, 50},  // channel 100: 2/3 is 66, capped at 50
        {true, 232, 0, 10, 0},     // page covers the whole range
        {true, 232, 100, 0, 0},    // no page
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.bVertical ? "vertical " : "horizontal ") << c.nLength
                                        << " page " << c.nPage << " max " << c.nMax);
        CXScrollBar bar;
        const CRect rc = c.bVertical ? CRect(0, 0, 16, c.nLength) : CRect(0, 0, c.nLength, 16);
        Make(bar, c.bVertical, rc, c.nMax, c.nPage);
        const CRect rcThumb = bar.GetThumbRect();
        if (c.nThumb == 0)
        {
            EXPECT_TRUE(rcThumb.IsRectEmpty());
            continue;
        }
        EXPECT_EQ(c.bVertical ? rcThumb.Height() : rcThumb.Width(), c.nThumb);
        EXPECT_EQ(c.bVertical ? rcThumb.top : rcThumb.left, 16); // position 0: at the first arrow
        EXPECT_EQ(c.bVertical ? rcThumb.Width() : rcThumb.Height(), 16);
    }
}

TEST_F(XScrollBarTest, PositionIsClampedAndPlacesTheThumb)
{
    CXScrollBar bar;
    Make(bar, true, CRect(0, 0, 16, 232), 100, 10, 50);
    EXPECT_EQ(bar.GetThumbRect().top, 16 + 50); // MulDiv(200 - 100, 50, 100)
    EXPECT_EQ(bar.SetScrollPos(150), 50);
    EXPECT_EQ(bar.GetScrollPos(), 100);
    EXPECT_EQ(bar.GetThumbRect().bottom, 216); // against the second arrow
    EXPECT_EQ(bar.SetScrollPos(-5), 100);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    EXPECT_EQ(bar.GetThumbRect().top, 16);

    // A range given upside down: max becomes min.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 10, 5, 0, 7, 0};
    EXPECT_TRUE(bar.SetScrollInfo(&si));
    int nMin = 0, nMax = 0;
    bar.GetRange(nMin, nMax);
    EXPECT_EQ(nMin, 10);
    EXPECT_EQ(nMax, 10);
    EXPECT_EQ(bar.GetScrollPos(), 10);
}

TEST_F(XScrollBarTest, HeldArrowRepeatsOnTheClockWhileTheMouseStaysOnIt)
{
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    CXScrollBar bar;
    Make(bar, true, CRect(10, 10, 26, 242), 100, 10);
    const HWND h = bar.m_hWnd;

    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{8, 225}); // second arrow: 216..232
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_owner.messages.size(), 1u);
    EXPECT_EQ(m_owner.Notices()[0].nMsg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(m_owner.Notices()[0].nCode, static_cast<UINT>(SB_LINEDOWN));
    EXPECT_EQ(m_owner.Notices()[0].hBar, h);
    EXPECT_EQ(pelvar::GetWindowPixel(h, 8, 225), kArrowDown);

    clock.Advance(149);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.messages.size(), 1u);
    clock.Advance(1);
    pelvar::ProcessPendingEvents();
    clock.Advance(150);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.messages.size(), 3u);

    // Off the arrow the repeat pauses; back on it, it resumes.
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{8, 100}, MK_LBUTTON);
    clock.Advance(600);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.messages.size(), 3u);
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{8, 220}, MK_LBUTTON);
    clock.Advance(150);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.messages.size(), 4u);

    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{8, 220});
    clock.Advance(600);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.Codes(), std::vector<UINT>(4, SB_LINEDOWN));

    // The first arrow and the channel on each side of the thumb.
    m_owner.messages.clear();
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{8, 5});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{8, 5});
    bar.SetScrollPos(50); // thumb 66..166
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{8, 40});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{8, 40});
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{8, 190});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{8, 190});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_owner.Codes(), (std::vector<UINT>{SB_LINEUP, SB_PAGEUP, SB_PAGEDOWN}));
}

TEST_F(XScrollBarTest, DraggingTheThumbTracksAndReportsTheFinalPosition)
{
    CXScrollBar bar;
    Make(bar, true, CRect(200, 10, 216, 242), 100, 10); // thumb 16..116, channel 200
    const HWND h = bar.m_hWnd;

    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{8, 30});
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{8, 80},
                          MK_LBUTTON); // edge 66: MulDiv(101, 50, 100)
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_owner.messages.size(), 1u);
    EXPECT_EQ(m_owner.Notices()[0].nCode, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_EQ(m_owner.Notices()[0].nPos, 51);
    EXPECT_EQ(bar.GetScrollPos(), 51);

    // 129 pixels to the side the thumb stays; within 128 it follows again.
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{16 + 129, 130}, MK_LBUTTON);
    EXPECT_EQ(m_owner.messages.size(), 1u);
    EXPECT_EQ(bar.GetScrollPos(), 51);
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{15 + 128, 130}, MK_LBUTTON);
    ASSERT_EQ(m_owner.messages.size(), 2u);
    EXPECT_EQ(m_owner.Notices()[1].nPos, 100); // edge 116: MulDiv(101, 100, 100), clamped
    EXPECT_EQ(bar.GetThumbRect().top, 116);

    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{15 + 128, 130});
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_owner.messages.size(), 3u);
    EXPECT_EQ(m_owner.Notices()[2].nCode, static_cast<UINT>(SB_THUMBPOSITION));
    EXPECT_EQ(m_owner.Notices()[2].nPos, 100);

    // A press and release on the thumb without moving reports nothing.
    m_owner.messages.clear();
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{8, 150});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{8, 150});
    EXPECT_TRUE(m_owner.messages.empty());

    // A double click on the channel centres the thumb on the point.
    pelvar::SimulateMouse(h, WM_LBUTTONDBLCLK, POINT{8, 66});
    ASSERT_EQ(m_owner.messages.size(), 1u);
    EXPECT_EQ(m_owner.Notices()[0].nCode, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_EQ(m_owner.Notices()[0].nPos, 0); // edge 16
}

TEST_F(XScrollBarTest, HorizontalDragKeepsTrackingWhenTheMouseLeavesTheBarUpOrDown)
{
    CXScrollBar bar;
    Make(bar, false, CRect(10, 300, 242, 316), 100, 10); // thumb 16..116
    const HWND h = bar.m_hWnd;
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{30, 8});
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{80, -60}, MK_LBUTTON);
    ASSERT_EQ(m_owner.messages.size(), 1u);
    EXPECT_EQ(m_owner.Notices()[0].nMsg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(m_owner.Notices()[0].nPos, 51);
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{130, 16 + 129}, MK_LBUTTON);
    EXPECT_EQ(m_owner.messages.size(), 1u);
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{130, 16 + 129});
    ASSERT_EQ(m_owner.messages.size(), 2u);
    EXPECT_EQ(m_owner.Notices()[1].nCode, static_cast<UINT>(SB_THUMBPOSITION));
    EXPECT_EQ(m_owner.Notices()[1].nPos, 51);
}

TEST_F(XScrollBarTest, PaintsTheSkinFramesThumbAndMark)
{
    CXScrollBar vbar, hbar;
    Make(vbar, true, CRect(300, 10, 316, 242), 100, 10, 50); // thumb 66..166
    Make(hbar, false, CRect(10, 200, 242, 216), 100, 10, 0); // thumb 16..116
    pelvar::ProcessPendingEvents();
    const HWND hv = vbar.m_hWnd;
    const HWND hh = hbar.m_hWnd;

    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 8), kArrowNormal);
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 224), kArrowNormal);
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 40), kBarBack);
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 190), kBarBack);
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 66 + 2), kThumbCap); // first 6 rows kept
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 166 - 2), kThumbCap);
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 8, 100), kThumb);
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 2, 116), kBarMark); // mark at the thumb's left, middle
    EXPECT_EQ(pelvar::GetWindowPixel(hv, 12, 116), kThumb);

    EXPECT_EQ(pelvar::GetWindowPixel(hh, 8, 8), kArrowNormal);
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 18, 12), kThumbCap);
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 66, 12), kThumb);
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 66, 2), kBarMark); // centred, at the thumb's top
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 150, 8), kBarBack);

    // Hovering an arrow shows its hot frame; leaving clears it.
    pelvar::SimulateMouse(hh, WM_MOUSEMOVE, POINT{224, 8});
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 224, 8), kArrowHot);
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 8, 8), kArrowNormal);
    pelvar::SaveWindowPng(m_owner.m_hWnd, testsupport::ScreenshotPath("xscrollbar.png"));
    ::SendMessage(hh, WM_MOUSELEAVE, 0, 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(hh, 224, 8), kArrowNormal);
}

} // namespace
