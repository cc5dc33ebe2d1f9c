// The demo window: a frameless main window that paints its own caption, moves when its
// caption is dragged, maximizes on a caption double-click, and holds a child window.
#include <cstdlib>
#include <cstring>

#include "platform/win/mfc/AfxWin.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// Shows a borderless MFC frame that supplies its own title bar. The frame's hit test tells the
// system which client pixels count as caption or sizing corner, so moving, sizing and maximizing
// come from default handling, while the close box stays client area and is answered by the frame's
// own mouse handler. Size messages keep the child laid out inside. The test runs as one sequence
// on one window, so each step's coordinates depend on where the earlier steps left the frame.
class DemoTest : public GuiTest
{
};

// Height of the painted caption and also the width of its square close box. Painting, hit testing,
// the close click and the child's layout share it and have to agree.
constexpr int kCaption = 28;

class CDemoChild : public CWnd
{
public:
    int clicks = 0;

protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(24, 28, 36));
        CPen grid(PS_DOT, 1, RGB(70, 70, 70));
        CPen* old = dc.SelectObject(&grid);
        dc.SetBkMode(TRANSPARENT);
        for (int y = 20; y < rc.bottom; y += 20)
        {
            dc.MoveTo(0, y);
            dc.LineTo(rc.right, y);
        }
        CPen line(PS_SOLID, 1, RGB(255, 60, 60));
        dc.SelectObject(&line);
        POINT pts[] = {{0, 70}, {40, 50}, {80, 62}, {120, 30}, {160, 44}, {200, 20}};
        dc.Polyline(pts, 6);
        // The first pen goes back in before grid and line are destroyed, because GDI does not
        // delete a pen that is still selected.
        dc.SelectObject(old);
        CFont font;
        font.CreatePointFont(90, "宋体");
        CFont* of = dc.SelectObject(&font);
        dc.SetTextColor(RGB(230, 230, 0));
        dc.TextOut(4, 4, CString("上证指数 日线"));
        dc.SelectObject(of);
    }
    afx_msg void OnLButtonDown(UINT, CPoint) { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoChild, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CDemoFrame : public CFrameWnd
{
public:
    CDemoChild m_child;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // The rectangle is a placeholder; OnSize gives the child its real one.
        m_child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, 1001);
        return 0;
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        CFrameWnd::OnSize(nType, cx, cy);
        // Size messages can arrive before the child exists, hence the check. A 320x200 client area
        // gives the child 304x156 at (8, 36).
        if (m_child.m_hWnd)
            m_child.MoveWindow(8, kCaption + 8, cx - 16, cy - kCaption - 16);
    }
    // The point comes in screen coordinates. At a width of 320, x below 292 in the top 28 rows is
    // caption; the rest of that strip falls through to HTCLIENT, so a press there reaches
    // OnLButtonDown.
    afx_msg LRESULT OnNcHitTest(CPoint pt)
    {
        ScreenToClient(&pt);
        CRect rc;
        GetClientRect(&rc);
        if (pt.y < kCaption && pt.x < rc.right - kCaption)
            return HTCAPTION;
        if (pt.x >= rc.right - 4 && pt.y >= rc.bottom - 4)
            return HTBOTTOMRIGHT;
        return HTCLIENT;
    }
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, RGB(12, 14, 18));
        CRect cap(0, 0, rc.right, kCaption);
        dc.FillSolidRect(&cap, RGB(36, 64, 112));
        CFont font;
        LOGFONT lf{};
        lf.lfHeight = -14;
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "微软雅黑");
        font.CreateFontIndirect(&lf);
        CFont* of = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        CRect text = cap;
        text.left += 10;
        dc.DrawText(CString("UbPelvar 行情"), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        CRect close(rc.right - kCaption, 0, rc.right, kCaption);
        dc.FillSolidRect(&close, RGB(190, 40, 40));
        dc.DrawText(CString("×"), &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(of);
        // The border comes last so that it lies over the caption and close box fills.
        CBrush border(RGB(60, 90, 140));
        dc.FrameRect(&rc, &border);
    }
    afx_msg void OnLButtonDown(UINT, CPoint pt)
    {
        CRect rc;
        GetClientRect(&rc);
        // The close command is posted, not sent, so this handler returns before the window goes
        // away.
        if (pt.y < kCaption && pt.x >= rc.right - kCaption)
            PostMessage(WM_SYSCOMMAND, SC_CLOSE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_NCHITTEST()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(DemoTest, FramelessWindowWithPaintedCaptionAndChild)
{
    auto* frame = new CDemoFrame;
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "UbPelvar", WS_POPUP | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                                60, 50, 320, 200, nullptr, nullptr));
    // The handle is kept because an MFC frame deletes its own object along with its window, so the
    // last check cannot go through frame.
    HWND h = frame->m_hWnd;
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowPixel(h, 100, 2), RGB(36, 64, 112));
    EXPECT_EQ(pelvar::GetWindowPixel(frame->m_child.m_hWnd, 1, 1), RGB(24, 28, 36));
    const std::string path = testsupport::ScreenshotPath("pelvar_demo.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(h, path));

    // A click in the child goes to the child.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{100, 100});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{100, 100});
    EXPECT_EQ(frame->m_child.clicks, 1);

    // Dragging the caption moves the window.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{100, 10});
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{140, 30}, MK_LBUTTON);
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{140, 30});
    CRect wr;
    frame->GetWindowRect(&wr);
    // The mouse moved by (40, 20), so the origin goes from (60, 50) to (100, 70).
    EXPECT_EQ(wr.TopLeft(), CPoint(100, 70));

    // Dragging the corner resizes it; the child follows.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{318, 198});
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{358, 218}, MK_LBUTTON);
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{358, 218});
    frame->GetWindowRect(&wr);
    EXPECT_EQ(wr.Size(), CSize(360, 220));
    CRect cr;
    frame->m_child.GetClientRect(&cr);
    EXPECT_EQ(cr.Width(), 360 - 16);

    // A double click on the caption maximizes, another restores.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{100, 10});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{100, 10});
    pelvar::SimulateMouse(h, WM_LBUTTONDBLCLK, POINT{100, 10});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{100, 10});
    EXPECT_TRUE(frame->IsZoomed());
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    frame->GetWindowRect(&wr);
    EXPECT_EQ(wr, CRect(work));
    frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(frame->IsZoomed());
    frame->GetWindowRect(&wr);
    // Restoring brings back the moved and resized rectangle: 100 + 360 = 460 and 70 + 220 = 290.
    EXPECT_EQ(wr, CRect(100, 70, 460, 290));

    // The painted close box closes it.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{350, 10});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{350, 10});
    // The close box only posts its command, so messages must be pumped before the window is gone.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !::IsWindow(h); }));
}

} // namespace
