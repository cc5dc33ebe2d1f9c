// A top-level window with a frame of its own: WM_NCCALCSIZE puts the client inside the window
// rectangle, WM_NCPAINT paints the frame through GetWindowDC.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/user/DialogTemplate.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/user/Menu.h"
#include "tests/platform/wingui/GuiTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace guitest;

namespace
{

// Checks where a window's outer rectangle ends and its client begins, in size, painting, hit
// testing and mouse input. FramedWindow supplies a handler that carves a frame out of the window,
// paints frame and client in different colours and records what it was sent. Sizes are settled
// inside the call that changes them, while paints need the message loop, so pixel checks after
// showing or resizing pump first. GetWindowFramePixel counts from the window's corner,
// GetWindowPixel from the client's. The later tests turn to the caption dialogs get by default and
// to the system menu.
class NonClientTest : public GuiTest
{
};

// Uneven sides, so that a left/right or top/bottom mix-up shows.
constexpr int kLeft = 3, kTop = 5, kRight = 2, kBottom = 4;
// Frame and client differ in colour, so one pixel tells which of the two paints reached it.
constexpr COLORREF kFrameColor = RGB(200, 0, 0);
constexpr COLORREF kClientColor = RGB(0, 0, 200);

void Fill(HDC dc, const RECT& rc, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &rc, b);
    // The brush is not selected into the DC, so it can go as soon as FillRect returns.
    DeleteObject(b);
}

// The handler captures this, so the records go to the object it was taken from and not to a copy.
struct FramedWindow
{
    int ncPaints = 0;
    // wParam of each WM_NCCALCSIZE in order: FALSE when lParam is a plain rectangle, TRUE when it
    // is the larger structure with old and new ones.
    std::vector<BOOL> calcKinds;
    SIZE lastSize{};
    // Client and frame presses share one list; the message number tells them apart.
    std::vector<UINT> mouse;
    POINT lastMouse{};
    // A handler that returns true has finished the message with r as its result; false leaves it
    // to default processing.
    Handler handler()
    {
        return [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT& r)
        {
            switch (m)
            {
            case WM_NCCALCSIZE:
            {
                calcKinds.push_back(static_cast<BOOL>(w));
                RECT* rc = reinterpret_cast<RECT*>(l); // the first member either way
                // Shrinking the rectangle in place is the whole answer. A window at 40,30 of 200
                // by 100 goes from (40,30,240,130) to (43,35,238,126), which leaves a client of
                // 195 by 91.
                rc->left += kLeft;
                rc->top += kTop;
                rc->right -= kRight;
                rc->bottom -= kBottom;
                r = 0;
                return true;
            }
            case WM_NCPAINT:
            {
                ++ncPaints;
                HDC dc = GetWindowDC(h);
                RECT rc;
                GetWindowRect(h, &rc);
                // GetWindowRect gives screen coordinates, but the window DC starts at the window's
                // own corner, so the rectangle is moved to 0,0.
                OffsetRect(&rc, -rc.left, -rc.top);
                // Covers the client part as well; the tests check that the client colour still
                // shows there.
                Fill(dc, rc, kFrameColor);
                ReleaseDC(h, dc);
                r = 0;
                return true;
            }
            case WM_PAINT:
            {
                // BeginPaint and EndPaint validate the update region, otherwise WM_PAINT would
                // repeat.
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(h, &ps);
                RECT rc;
                GetClientRect(h, &rc);
                Fill(dc, rc, kClientColor);
                EndPaint(h, &ps);
                r = 0;
                return true;
            }
            case WM_SIZE:
                // WM_SIZE carries the client size, not the window size.
                lastSize = {LOWORD(l), HIWORD(l)};
                return false;
            case WM_LBUTTONDOWN:
                mouse.push_back(m);
                // These macros keep the sign; LOWORD would turn -1 into 65535.
                lastMouse = {GET_X_LPARAM(l), GET_Y_LPARAM(l)};
                return false;
            case WM_NCLBUTTONDOWN:
                // The position is not kept: this message carries screen coordinates, which would
                // not compare with lastMouse.
                mouse.push_back(m);
                return false;
            }
            return false;
        };
    }
};

TEST_F(NonClientTest, ClientRectangleLiesInsideTheFrameTheWindowAskedFor)
{
    FramedWindow f;
    // The handler goes in at creation because the first WM_NCCALCSIZE arrives before the call
    // returns.
    HWND h = Track(CreateTestWindow(WS_POPUP, 40, 30, 200, 100, nullptr, f.handler()));
    ASSERT_NE(h, nullptr);
    ASSERT_FALSE(f.calcKinds.empty());
    EXPECT_EQ(f.calcKinds.front(), FALSE); // at creation only the window rectangle travels

    RECT rcWindow, rcClient;
    GetWindowRect(h, &rcWindow);
    GetClientRect(h, &rcClient);
    EXPECT_EQ(rcWindow.left, 40);
    EXPECT_EQ(rcWindow.top, 30);
    EXPECT_EQ(rcWindow.right, 240);
    EXPECT_EQ(rcWindow.bottom, 130);
    EXPECT_EQ(rcClient.right, 200 - kLeft - kRight);
    EXPECT_EQ(rcClient.bottom, 100 - kTop - kBottom);
    // The size message already counted the frame out: 195 by 91, not 200 by 100.
    EXPECT_EQ(f.lastSize.cx, rcClient.right);
    EXPECT_EQ(f.lastSize.cy, rcClient.bottom);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    // Client 0,0 is screen 43,35.
    EXPECT_EQ(origin.x, 40 + kLeft);
    EXPECT_EQ(origin.y, 30 + kTop);

    // A child is placed in the client's coordinates.
    HWND child = CreateTestWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h, nullptr);
    RECT rcChild;
    GetWindowRect(child, &rcChild);
    EXPECT_EQ(rcChild.left, 40 + kLeft);
    EXPECT_EQ(rcChild.top, 30 + kTop);

    // The default hit test: the frame is a border, the client is the client.
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(41, 31)), HTBORDER);
    // WM_NCHITTEST takes screen coordinates. Right and bottom edges are exclusive, so 239,129 is
    // the last pixel of a window that ends at 240,130.
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(239, 129)), HTBORDER);
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(40 + kLeft + 20, 30 + kTop + 20)),
              HTCLIENT);
}

TEST_F(NonClientTest, FrameIsPaintedThroughTheWindowDcAndShownAroundTheClient)
{
    FramedWindow f;
    HWND h = Track(CreateTestWindow(WS_POPUP, 10, 10, 120, 80, nullptr, f.handler()));
    ShowWindow(h, SW_SHOW);
    // Waits for both, as the frame and the client are painted by separate messages.
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return f.ncPaints > 0 && pelvar::GetWindowPixel(h, 0, 0) == kClientColor; }));
    // Window coordinates: the frame's pixels on every side, the client inside.
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 0, 0), kFrameColor);
    // Column 2 is the last one of the left frame; the client starts at 3,5.
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, kLeft - 1, 40), kFrameColor);
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, kLeft, kTop), kClientColor);
    // The last client pixel is 117,75; column 118 and row 76 in the next two checks already belong
    // to the frame.
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 119 - kRight, 79 - kBottom), kClientColor);
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 120 - kRight, 40), kFrameColor);
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 60, 80 - kBottom), kFrameColor);
    // The client's own image never holds the frame.
    EXPECT_EQ(pelvar::GetWindowPixel(h, 0, 0), kClientColor);

    // The screenshot is the whole window.
    const std::string png = testsupport::ScreenshotPath("pelvar_nonclient.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(h, png));
    CImage img;
    ASSERT_EQ(img.Load(png.c_str()), S_OK);
    // The client alone would be 115 by 71.
    EXPECT_EQ(img.GetWidth(), 120);
    EXPECT_EQ(img.GetHeight(), 80);
    EXPECT_EQ(img.GetPixel(0, 0), kFrameColor);
    EXPECT_EQ(img.GetPixel(kLeft, kTop), kClientColor);
    EXPECT_EQ(img.GetPixel(119, 79), kFrameColor);

    // A new size asks again (with the old and new rectangles) and repaints the frame.
    const int paintsBefore = f.ncPaints;
    MoveWindow(h, 10, 10, 160, 90, TRUE);
    // The recalculation has happened by the time MoveWindow returns; the repaint has not, hence
    // the pump below.
    EXPECT_EQ(f.calcKinds.back(), TRUE);
    EXPECT_EQ(f.lastSize.cx, 160 - kLeft - kRight);
    EXPECT_EQ(f.lastSize.cy, 90 - kTop - kBottom);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return f.ncPaints > paintsBefore; }));
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 159, 89), kFrameColor);
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 159 - kRight, 89 - kBottom), kClientColor);
}

// A framed window placed several times while hidden has its frame at its last size, to be
// painted whole when shown; drawing on the frame before that lands in a frame of that size.
TEST_F(NonClientTest, HiddenFramedWindowResizedSeveralTimesHasItsFrameAtTheLastSize)
{
    FramedWindow f;
    HWND h = Track(CreateTestWindow(WS_POPUP, 10, 10, 120, 80, nullptr, f.handler()));
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Narrower and taller than the final 160 by 90, so a width or height left over from this step
    // would show in the checks.
    SetWindowPos(h, nullptr, 0, 0, 60, 200, flags);
    SetWindowPos(h, nullptr, 0, 0, 160, 90, flags);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(f.ncPaints, 0);
    // Read before any paint: the frame is there at the new size, black until painted.
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 159, 89), RGB(0, 0, 0));
    // Column 160 is one past the right edge and has no pixel.
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 160, 40), CLR_INVALID);

    HDC dc = GetWindowDC(h);
    ASSERT_TRUE(dc);
    // The bottom right 10 by 10 pixels, ending exactly at the last size.
    RECT corner{150, 80, 160, 90};
    Fill(dc, corner, RGB(1, 2, 3));
    ReleaseDC(h, dc);
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 159, 89), RGB(1, 2, 3));

    ShowWindow(h, SW_SHOW);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return f.ncPaints > 0 && pelvar::GetWindowPixel(h, 0, 0) == kClientColor; }));
    // The frame's paint on showing replaced the colour drawn into the corner before.
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 159, 89), kFrameColor);
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 159 - kRight, 89 - kBottom), kClientColor);
    const std::string png = testsupport::ScreenshotPath("pelvar_nonclient_resized.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(h, png));
    CImage img;
    ASSERT_EQ(img.Load(png.c_str()), S_OK);
    EXPECT_EQ(img.GetWidth(), 160);
    EXPECT_EQ(img.GetHeight(), 90);
}

TEST_F(NonClientTest, MouseInTheClientComesInClientCoordinatesAndOnTheFrameAsNonClient)
{
    FramedWindow f;
    HWND h = Track(CreateTestWindow(WS_POPUP, 50, 50, 100, 60, nullptr, f.handler()));
    ShowWindow(h, SW_SHOW);
    pelvar::ProcessPendingEvents();
    // Points are given in client coordinates.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{7, 9});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{7, 9});
    // The release leaves no entry, because the handler records presses alone.
    ASSERT_EQ(f.mouse, (std::vector<UINT>{WM_LBUTTONDOWN}));
    EXPECT_EQ(f.lastMouse.x, 7);
    EXPECT_EQ(f.lastMouse.y, 9);
    // One pixel left of the client is the frame.
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, POINT{-1, 9});
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{-1, 9});
    EXPECT_EQ(f.mouse, (std::vector<UINT>{WM_LBUTTONDOWN, WM_NCLBUTTONDOWN}));
}

TEST_F(NonClientTest, WindowThatDoesNotAskHasNoFrame)
{
    // With no handler the default processing answers WM_NCCALCSIZE and leaves this plain popup
    // whole.
    HWND h = Track(CreateTestWindow(WS_POPUP, 0, 0, 50, 40, nullptr, nullptr));
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 50);
    EXPECT_EQ(rc.bottom, 40);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

// A dialog with a caption that nobody skins: the default procedure gives it a plain caption and
// a border, the template's size stays the client's, and the caption drags it.
struct PlainDialogLog
{
    // Command ids in order of arrival.
    std::vector<UINT> commands;
};

INT_PTR CALLBACK PlainDialogProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
    {
        // The log pointer arrives in lParam with this one message, so it is stored in the dialog
        // for the later ones.
        SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        return TRUE;
    }
    auto* log = reinterpret_cast<PlainDialogLog*>(GetWindowLongPtr(hDlg, DWLP_USER));
    // The log is null until WM_INITDIALOG has run, and stays null when the creator passed none;
    // the command is then left to the default.
    if (msg == WM_COMMAND && log)
    {
        log->commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

std::string NonClientScreenshotPath(const char* name)
{
    const char* dir = std::getenv("PELVAR_SCREENSHOT_DIR");
    // The string from TempDir() lives until the end of the full expression, long enough to be
    // copied.
    return std::string(dir ? dir : ::testing::TempDir().c_str()) + "/" + name;
}

HWND MakePlainDialog(DWORD style, const char* caption, PlainDialogLog* log)
{
    pelvar::DialogTemplate t;
    t.style = style;
    t.caption = caption;
    t.x = 20;
    t.y = 20;
    // Width and height are in dialog units, not pixels.
    t.cx = 160;
    t.cy = 80;
    return pelvar::CreateDialogFromTemplate(t, nullptr, &PlainDialogProc,
                                            reinterpret_cast<LPARAM>(log));
}

TEST_F(NonClientTest, CaptionedDialogGetsAPlainCaptionFromTheDefaultProcedure)
{
    PlainDialogLog log;
    HWND h = Track(MakePlainDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU, "打开", &log));
    ASSERT_NE(h, nullptr);
    RECT rcWindow, rcClient;
    GetWindowRect(h, &rcWindow);
    GetClientRect(h, &rcClient);
    // A client rectangle starts at 0, so its right edge is its width and the difference is the
    // frame on both sides together.
    const int cxFrame = (rcWindow.right - rcWindow.left) - rcClient.right;
    const int cyFrame = (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
    EXPECT_EQ(cxFrame, 6);
    // Border, caption and border from top to bottom, 28 in all; the client therefore begins 25
    // pixels down.
    EXPECT_EQ(cyFrame, 3 + 22 + 3);
    // The client keeps the template's size: the frame came around it.
    RECT rcUnits{0, 0, 160, 80};
    // Dialog units depend on the dialog's font, so the expected pixels are computed and not
    // written as constants.
    MapDialogRect(h, &rcUnits);
    EXPECT_EQ(rcClient.right, rcUnits.right);
    EXPECT_EQ(rcClient.bottom, rcUnits.bottom);

    const int cx = rcWindow.right - rcWindow.left;
    // Takes points from the window's corner and turns them into the screen coordinates
    // WM_NCHITTEST needs.
    auto hit = [&](int x, int y)
    { return SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(rcWindow.left + x, rcWindow.top + y)); };
    // Row 12 is inside the caption, which spans 3 to 24; row 40 further down is past it.
    EXPECT_EQ(hit(40, 12), HTCAPTION);
    EXPECT_EQ(hit(cx - 14, 12), HTCLOSE);
    EXPECT_EQ(hit(1, 40), HTBORDER);
    EXPECT_EQ(hit(40, 40), HTCLIENT);

    ShowWindow(h, SW_SHOW);
    SetActiveWindow(h);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 60, 6), GetSysColor(COLOR_ACTIVECAPTION));
    // Takes the activation away, which has to repaint the caption in the inactive colour.
    HWND other = Track(CreateTestWindow(WS_POPUP | WS_VISIBLE, 300, 300, 40, 40, nullptr, nullptr));
    SetActiveWindow(other);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(pelvar::GetWindowFramePixel(h, 60, 6), GetSysColor(COLOR_INACTIVECAPTION));
    ASSERT_TRUE(pelvar::SaveWindowPng(h, NonClientScreenshotPath("plain_dialog_frame.png")));

    // The caption drags the dialog.
    auto toClient = [&](int x, int y)
    {
        // SimulateMouse wants client coordinates, so caption points come out negative in y: 40,12
        // in the window is 37,-13 in the client.
        POINT pt{rcWindow.left + x, rcWindow.top + y};
        ScreenToClient(h, &pt);
        return pt;
    };
    const POINT grab = toClient(40, 12);
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, grab);
    // MK_LBUTTON reports the button as held during the move.
    pelvar::SimulateMouse(h, WM_MOUSEMOVE, POINT{grab.x + 25, grab.y + 15}, MK_LBUTTON);
    pelvar::SimulateMouse(h, WM_LBUTTONUP, POINT{grab.x + 25, grab.y + 15});
    RECT rcMoved;
    GetWindowRect(h, &rcMoved);
    EXPECT_EQ(rcMoved.left, rcWindow.left + 25);
    EXPECT_EQ(rcMoved.top, rcWindow.top + 15);
    // The close box is the dialog's Cancel.
    GetWindowRect(h, &rcWindow);
    // toClient reads rcWindow by reference, so it uses the rectangle fetched again after the drag;
    // the old one would be off by 25,15.
    const POINT close = toClient(cx - 14, 12);
    pelvar::SimulateMouse(h, WM_LBUTTONDOWN, close);
    pelvar::SimulateMouse(h, WM_LBUTTONUP, close);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !log.commands.empty(); }));
    // Exactly one command: the drag before it produced none.
    EXPECT_EQ(log.commands, (std::vector<UINT>{IDCANCEL}));
}

TEST_F(NonClientTest, OnlyTopLevelDialogsWithBothCaptionBitsGetTheDefaultFrame)
{
    // WS_CAPTION is WS_BORDER together with WS_DLGFRAME; one of the two bits is not enough.
    HWND noCaption = Track(MakePlainDialog(WS_POPUP | WS_BORDER, "", nullptr));
    RECT rcWindow, rcClient;
    GetWindowRect(noCaption, &rcWindow);
    GetClientRect(noCaption, &rcClient);
    EXPECT_EQ(rcWindow.right - rcWindow.left, rcClient.right);
    // Another class with a caption keeps having no frame.
    HWND plain = Track(CreateTestWindow(WS_POPUP | WS_CAPTION, 0, 0, 60, 50, nullptr, nullptr));
    GetClientRect(plain, &rcClient);
    EXPECT_EQ(rcClient.right, 60);
    EXPECT_EQ(rcClient.bottom, 50);
}

TEST_F(NonClientTest, SystemMenuHasTheWindowCommandsAndCanBeRevertedTo)
{
    HWND h = Track(CreateTestWindow(WS_POPUP | WS_SYSMENU, 0, 0, 60, 50, nullptr, nullptr));
    HMENU menu = GetSystemMenu(h, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetSystemMenu(h, FALSE), menu) << "the same copy while it lasts";
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        ids.push_back(GetMenuItemID(menu, i));
    // The 0 is the separator, which has no command id.
    EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0,
                                      SC_CLOSE}));
    // Changes the window's own copy, so that the check after reverting has something to lose.
    EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    // Reverting drops the changed copy; the next one is fresh.
    EXPECT_EQ(GetSystemMenu(h, TRUE), nullptr);
    // The old handle went with the reverted copy and must not be used after this.
    HMENU fresh = GetSystemMenu(h, FALSE);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(GetSystemMenu(nullptr, FALSE), nullptr);
}

} // namespace
