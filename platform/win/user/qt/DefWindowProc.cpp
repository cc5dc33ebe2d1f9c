// The default window procedure.
#include <cstring>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

using namespace pelvar::win;

namespace
{

// Default handling for messages a window procedure leaves alone, plus a plain drawn frame for
// captioned top-level windows of class "#32770". The frame's constants are shared by the size
// calculation, the painting and the hit test, so all three must change together. Mouse presses on
// the frame become WM_SYSCOMMAND messages, which in turn close, move, size or show the window.
// Several messages from child windows go to the parent, some before the child's own default and
// some instead of it. Text is kept in the window record as GBK bytes and decoded for the widget
// title.
LRESULT DefaultCtlColor(HDC hdc, UINT msg)
{
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX)
    {
        // The text background must match the brush returned, or each run of text would sit in a
        // box of another colour.
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetBkColor(hdc, GetSysColor(COLOR_3DFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
}

// Gives null for a hit code that is no sizing edge, which lets WM_SETCURSOR go on to the arrow.
HCURSOR SizeCursor(int ht)
{
    switch (ht)
    {
    case HTLEFT:
    case HTRIGHT:
        return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM:
        return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return LoadCursor(nullptr, IDC_SIZENESW);
    }
    return nullptr;
}

constexpr int kDlgBorder = 3;
constexpr int kDlgCaption = 22;

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
// window with just a border does not pass.
bool HasDefaultDialogFrame(const WindowRec* w)
{
    return !(w->style & WS_CHILD) && (w->style & WS_CAPTION) == WS_CAPTION && w->cls &&
           w->cls->key == "#32770";
}

// The close box of the plain caption, in window coordinates (empty without a system menu).
QRect DefaultCloseBox(const WindowRec* w)
{
    if (!(w->style & WS_SYSMENU))
        return QRect();
    // The box is 18 pixels square, two in from the border and the caption's edges. In a window 200
    // wide it starts at x = 200 - 3 - 2 - 18 = 177, y = 5.
    const int size = kDlgCaption - 4;
    return QRect(w->rect.width() - kDlgBorder - 2 - size, kDlgBorder + 2, size, size);
}

// Drawn back to front: border strips and caption, then the dark outer line over the strips'
// outermost pixels, then the title and the close cross. Each object selected into the DC is
// swapped out again before it is deleted or the DC is released.
void PaintDefaultDialogFrame(HWND hWnd, const WindowRec* w)
{
    HDC dc = GetWindowDC(hWnd);
    if (!dc)
        return;
    const int cx = w->rect.width(), cy = w->rect.height();
    const bool active = w->ncActive;
    auto fill = [dc](int x, int y, int width, int height, COLORREF c)
    {
        RECT rc{x, y, x + width, y + height};
        HBRUSH br = CreateSolidBrush(c);
        FillRect(dc, &rc, br);
        DeleteObject(br);
    };
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    fill(0, 0, cx, kDlgBorder, face);
    fill(0, cy - kDlgBorder, cx, kDlgBorder, face);
    fill(0, 0, kDlgBorder, cy, face);
    fill(cx - kDlgBorder, 0, kDlgBorder, cy, face);
    fill(kDlgBorder, kDlgBorder, cx - 2 * kDlgBorder, kDlgCaption,
         GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // An outer line, so the dialog stands apart from what lies under it.
    HBRUSH line = CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW));
    RECT outer{0, 0, cx, cy};
    FrameRect(dc, &outer, line);
    DeleteObject(line);

    const COLORREF text = GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
    const QRect close = DefaultCloseBox(w);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    // The title ends 4 pixels short of the close box, or of the right border when there is none,
    // and longer text gets an ellipsis.
    RECT rcTitle{kDlgBorder + 6, kDlgBorder,
                 close.isEmpty() ? cx - kDlgBorder - 4 : close.left() - 4,
                 kDlgBorder + kDlgCaption};
    DrawText(dc, w->text.c_str(), -1, &rcTitle,
             DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    if (!close.isEmpty())
    {
        HPEN pen = CreatePen(PS_SOLID, 2, text);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const int m = 5;
        MoveToEx(dc, close.left() + m, close.top() + m, nullptr);
        // QRect's right() and bottom() are the last pixel inside, hence the + 1. For a box at
        // (177, 5) the strokes span x 182 to 190 and y 10 to 18, five in from every side.
        LineTo(dc, close.right() - m + 1, close.bottom() - m + 1);
        MoveToEx(dc, close.right() - m + 1, close.top() + m, nullptr);
        LineTo(dc, close.left() + m, close.bottom() - m + 1);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    ReleaseDC(hWnd, dc);
}

int DefaultDialogHitTest(const WindowRec* w, const QPoint& inWindow)
{
    const int cx = w->rect.width(), cy = w->rect.height();
    // Tested first because the box lies inside the caption strip and would otherwise count as
    // HTCAPTION.
    if (DefaultCloseBox(w).contains(inWindow))
        return HTCLOSE;
    // Only a sizable frame reports edges and corners; otherwise the same pixels fall through to
    // HTBORDER. A corner is just the 3 by 3 pixels where two borders meet.
    if (w->style & WS_THICKFRAME)
    {
        const bool left = inWindow.x() < kDlgBorder, right = inWindow.x() >= cx - kDlgBorder;
        const bool top = inWindow.y() < kDlgBorder, bottom = inWindow.y() >= cy - kDlgBorder;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    if (inWindow.y() >= kDlgBorder && inWindow.y() < kDlgBorder + kDlgCaption &&
        inWindow.x() >= kDlgBorder && inWindow.x() < cx - kDlgBorder)
        return HTCAPTION;
    return HTBORDER;
}

} // namespace

namespace pelvar::win
{
// The same test as HasDefaultDialogFrame, for a caller that has a class name and style but no
// window record. An atom in place of the name is turned away before FoldName could read it as a
// string. The margins, 3 at the sides and bottom and 25 on top, must equal what WM_NCCALCSIZE
// takes off.
QMargins DefaultDialogFrame(const char* className, DWORD style)
{
    if ((style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION || !className ||
        IS_INTRESOURCE(className) || FoldName(className) != "#32770")
        return QMargins();
    return QMargins(kDlgBorder, kDlgBorder + kDlgCaption, kDlgBorder, kDlgBorder);
}
} // namespace pelvar::win

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return 0;
    switch (Msg)
    {
    case WM_NCCREATE:
    {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // The name can be a resource number instead of a pointer, so only a real string is copied.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
    {
        const char* s = reinterpret_cast<const char*>(lParam);
        w->text = s ? s : "";
        if (w->widget && !(w->style & WS_CHILD))
            w->widget->setWindowTitle(FromGbk(w->text.c_str()));
        return TRUE;
    }
    case WM_GETTEXT:
    {
        char* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        // wParam counts the terminator too: a buffer of 4 leaves room for 3 bytes of text.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        // Do not cut a double-byte character in half.
        if (n < w->text.size() && n > 0)
        {
            // Walks from the start, since a trail byte can have the same value as a lead byte and
            // can't be told apart from the end. With two double-byte characters and n = 3, i
            // reaches 2, the next step would need 4, and 2 bytes are copied.
            size_t i = 0;
            while (i < n)
            {
                unsigned char c = static_cast<unsigned char>(w->text[i]);
                size_t len = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
                if (i + len > n)
                    break;
                i += len;
            }
            n = i;
        }
        std::memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    // Counts bytes, so a double-byte character adds 2.
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // Nothing is drawn, but in Win32 this pair is what marks the update region as painted;
        // without it WM_PAINT would keep coming.
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
    {
        HBRUSH br = w->cls->hbrBackground;
        // Zero tells the sender that the background was not erased.
        if (!br)
            return 0;
        RECT rc;
        GetClipBox(reinterpret_cast<HDC>(wParam), &rc);
        FillRect(reinterpret_cast<HDC>(wParam), &rc, br);
        return 1;
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits carry the edge or hit code, so they are masked off to find the
        // command.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessage(hWnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_MAXIMIZE);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            return 0;
        case SC_MOVE:
        case SC_SIZE:
        {
            int ht = HTCAPTION;
            if ((wParam & 0xFFF0) == SC_SIZE)
            {
                int edge = static_cast<int>(wParam & 0x0F);
                // Edges 1 to 8 map onto HTLEFT (10) to HTBOTTOMRIGHT (17); a size command without
                // an edge takes the bottom right corner.
                ht = edge ? edge + HTLEFT - 1 : HTBOTTOMRIGHT;
            }
            POINT pt;
            GetCursorPos(&pt);
            // The low bits say a press on the caption or a border asked for it (a menu's move
            // and size have none).
            StartManualMoveSize(TopLevelOf(hWnd), ht, QPoint(pt.x, pt.y), (wParam & 0x0F) != 0);
            return 0;
        }
        }
        return 0;
    case WM_NCCALCSIZE:
        if (HasDefaultDialogFrame(w) && lParam)
        {
            // The first member is the window rectangle either way; it becomes the client's.
            RECT* rc = reinterpret_cast<RECT*>(lParam);
            // A 200 by 150 window is left with a client area of 194 by 122.
            rc->left += kDlgBorder;
            rc->top += kDlgBorder + kDlgCaption;
            rc->right -= kDlgBorder;
            rc->bottom -= kDlgBorder;
        }
        return 0;
    case WM_NCPAINT:
        if (HasDefaultDialogFrame(w) && HasNonClient(w))
            PaintDefaultDialogFrame(hWnd, w);
        return 0;
    case WM_NCHITTEST:
    {
        // The macros keep the sign, so points left of or above the primary screen stay negative.
        const QPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // The client area wins before any frame test, so the tests below only see points outside
        // it.
        if (QRect(ScreenOrigin(w), ClientSize(w)).contains(pt))
            return HTCLIENT;
        if (HasDefaultDialogFrame(w) && QRect(WindowOrigin(w), w->rect.size()).contains(pt))
            return DefaultDialogHitTest(w, pt - WindowOrigin(w));
        // A window's own frame is a border that neither moves nor sizes it.
        return QRect(WindowOrigin(w), w->rect.size()).contains(pt) ? HTBORDER : HTNOWHERE;
    }
    case WM_NCLBUTTONDOWN:
        // Packs the hit code into the command's low bits, the reverse of the unpacking under
        // SC_SIZE: HTBOTTOMRIGHT gives 17 - 10 + 1 = 8.
        if (wParam == HTCAPTION)
            SendMessage(hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
            SendMessage(hWnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + 1), lParam);
        return 0;
    case WM_NCLBUTTONUP:
        // Closing waits for the button's release; a press on the close box does nothing above.
        if (wParam == HTCLOSE && HasDefaultDialogFrame(w))
            SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION && !(w->style & WS_CHILD) && (w->style & WS_MAXIMIZEBOX))
            SendMessage(hWnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE,
                        lParam);
        return 0;
    case WM_SETCURSOR:
    {
        if ((w->style & WS_CHILD) && Win(w->parent))
        {
            // The parent gets the first say, and a TRUE from it ends the matter. Its handler may
            // destroy this window, so the record is looked up again before use.
            if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            if (!(w = Win(hWnd)))
                return FALSE;
        }
        // Hit codes such as HTTRANSPARENT are negative, and the cast restores the sign that LOWORD
        // drops.
        int ht = static_cast<short>(LOWORD(lParam));
        if (ht == HTCLIENT)
        {
            HCURSOR c = w->cls->hCursor;
            if (c)
                SetCursor(c);
            return c ? TRUE : FALSE;
        }
        if (HCURSOR c = SizeCursor(ht))
        {
            SetCursor(c);
            return TRUE;
        }
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // FALSE although the arrow is set, so a child that asked its parent goes on to choose its
        // own cursor.
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && Win(w->parent))
        {
            // A nonzero answer from the parent decides; zero falls back to plain activation.
            LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimized, and then it takes no focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hWnd);
        return 0;
    case WM_WINDOWPOSCHANGED:
    {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        if (!(wp->flags & SWP_NOMOVE))
            SendMessage(hWnd, WM_MOVE, 0, MAKELPARAM(w->rect.x(), w->rect.y()));
        // The WM_MOVE handler may have destroyed the window, so the record is fetched again before
        // its size and style are read.
        if (!(wp->flags & SWP_NOSIZE) && (w = Win(hWnd)) != nullptr)
        {
            WPARAM type = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                          : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                     : SIZE_RESTORED;
            const QSize client = ClientSize(w);
            SendMessage(hWnd, WM_SIZE, type, MAKELPARAM(client.width(), client.height()));
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Passed up from child to parent until a window handles it or a top-level window ends the
        // chain with 0.
        if ((w->style & WS_CHILD) && Win(w->parent))
            return SendMessage(w->parent, Msg, wParam, lParam);
        return 0;
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && Win(w->parent))
            SendMessage(w->parent, Msg, wParam, lParam);
        return 0;
    case WM_RBUTTONUP:
    {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_RBUTTONUP carries client coordinates, while WM_CONTEXTMENU expects screen ones.
        ClientToScreen(hWnd, &pt);
        SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Alt+F4 is sent to the top-level window, so it closes that one even when a child has the
        // focus.
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN))
            SendMessage(TopLevelOf(hWnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return DefaultCtlColor(reinterpret_cast<HDC>(wParam), Msg);
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    case WM_SETICON:
    {
        // The old icon is read before it is overwritten, as the sender gets it back. Anything but
        // ICON_BIG means the small slot.
        HICON old = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        (wParam == ICON_BIG ? w->iconBig : w->iconSmall) = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_CANCELMODE:
        // Capture held by another window is left alone.
        if (GetCapture() == hWnd)
            ReleaseCapture();
        return 0;
    case WM_NCACTIVATE:
        // The frame shows the new state; a window without one has nothing to repaint.
        w->ncActive = wParam != 0;
        if (HasNonClient(w))
            RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return TRUE;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    case WM_NOTIFYFORMAT:
        return 1; // NFR_ANSI
    case WM_PRINTCLIENT:
    case WM_PRINT:
        return 0;
    }
    return 0;
}
