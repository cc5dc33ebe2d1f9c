// Move and resize of top-level windows: handed to the window manager where there is one, done
// by hand where the platform cannot move a window for us.
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <functional>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/qt/InputShared.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

struct MoveSize
{
    bool active = false;
    // A press on a caption or border waits here until the pointer is dragged past the drag
    // distance with the button still down, and only then is handed to the window manager.
    bool pending = false;
    HWND top = nullptr;
    int ht = HTCAPTION;
    QPoint start;
    QRect startRect;
};
MoveSize g_moveSize;

std::function<bool(HWND, int)> g_systemStarter;

// Hands the move or resize to the window manager; false where it cannot take it.
bool StartSystemMoveSize(HWND top, int hitTest)
{
    if (g_systemStarter)
        return g_systemStarter(top, hitTest);
    WindowRec* w = Win(top);
    if (pelvar::IsOffscreenPlatform() || !w || !w->widget || !w->widget->windowHandle())
        return false;
    QWindow* wh = w->widget->windowHandle();
    if (hitTest == HTCAPTION)
        return wh->startSystemMove();
    Qt::Edges e;
    if (hitTest == HTLEFT || hitTest == HTTOPLEFT || hitTest == HTBOTTOMLEFT)
        e |= Qt::LeftEdge;
    if (hitTest == HTRIGHT || hitTest == HTTOPRIGHT || hitTest == HTBOTTOMRIGHT)
        e |= Qt::RightEdge;
    if (hitTest == HTTOP || hitTest == HTTOPLEFT || hitTest == HTTOPRIGHT)
        e |= Qt::TopEdge;
    if (hitTest == HTBOTTOM || hitTest == HTBOTTOMLEFT || hitTest == HTBOTTOMRIGHT)
        e |= Qt::BottomEdge;
    return wh->startSystemResize(e);
}

bool SystemMoveSizePossible(HWND top)
{
    if (g_systemStarter)
        return true;
    WindowRec* w = Win(top);
    return !pelvar::IsOffscreenPlatform() && w && w->widget && w->widget->windowHandle();
}

// Ends a pending press: the button came up, or the window manager took the drag.
void EndPending()
{
    HWND top = g_moveSize.top;
    g_moveSize = MoveSize{};
    SendMessage(top, WM_EXITSIZEMOVE, 0, 0);
}

// A pending press dragged far enough: the window manager moves the window from here on, or the
// move goes on by hand where it refuses.
bool ContinuePending(QMouseEvent* me, const QPoint& g)
{
    if (me->type() == QEvent::MouseButtonRelease || !(me->buttons() & Qt::LeftButton))
    {
        // A click on a caption moves nothing. Had the window manager been asked at the press, a
        // release before it took the pointer would leave it moving the window until the next
        // click.
        EndPending();
        return me->type() == QEvent::MouseButtonRelease;
    }
    if (me->type() != QEvent::MouseMove)
        return true;
    const QPoint d = g - g_moveSize.start;
    if (std::abs(d.x()) < GetSystemMetrics(SM_CXDRAG) &&
        std::abs(d.y()) < GetSystemMetrics(SM_CYDRAG))
        return true;
    if (StartSystemMoveSize(g_moveSize.top, g_moveSize.ht))
    {
        EndPending();
        return true;
    }
    g_moveSize.pending = false;
    g_moveSize.active = true;
    return false;
}

} // namespace

bool ContinueMoveSize(QMouseEvent* me)
{
    if (!g_moveSize.active && !g_moveSize.pending)
        return false;
    WindowRec* w = Win(g_moveSize.top);
    QPoint g = ClampToCursorClip(me->globalPosition().toPoint());
    if (!w)
    {
        g_moveSize = MoveSize{};
        return false;
    }
    if (g_moveSize.pending && ContinuePending(me, g))
        return true;
    if (!g_moveSize.active)
        return false;
    if (me->type() == QEvent::MouseButtonRelease)
    {
        g_moveSize.active = false;
        SendMessage(g_moveSize.top, WM_EXITSIZEMOVE, 0, 0);
        return true;
    }
    if (me->type() != QEvent::MouseMove)
        return true;
    QPoint d = g - g_moveSize.start;
    QRect r = g_moveSize.startRect;
    int ht = g_moveSize.ht;
    if (ht == HTCAPTION)
        r.translate(d);
    else
    {
        MINMAXINFO mmi{};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendMessage(g_moveSize.top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
        if (ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT)
            l = std::min(l + d.x(), rr - static_cast<int>(mmi.ptMinTrackSize.x));
        if (ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT)
            rr = std::max(rr + d.x(), l + static_cast<int>(mmi.ptMinTrackSize.x));
        if (ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT)
            t = std::min(t + d.y(), b - static_cast<int>(mmi.ptMinTrackSize.y));
        if (ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT)
            b = std::max(b + d.y(), t + static_cast<int>(mmi.ptMinTrackSize.y));
        r = QRect(l, t, rr - l, b - t);
    }
    SetWindowPos(g_moveSize.top, nullptr, r.x(), r.y(), r.width(), r.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

void StartManualMoveSize(HWND top, int hitTest, const QPoint& globalStart, bool byMouse)
{
    WindowRec* w = Win(top);
    if (!w || (w->style & WS_CHILD) || (w->style & WS_MAXIMIZE && hitTest != HTCAPTION))
        return;
    // A press that came up before its message was handled (posted, or sent late) starts nothing.
    if (byMouse && !(GetKeyState(VK_LBUTTON) & 0x8000))
        return;
    SendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
    if (!(w = Win(top)))
        return;
    g_moveSize = MoveSize{};
    g_moveSize.top = top;
    g_moveSize.ht = hitTest;
    g_moveSize.start = globalStart;
    g_moveSize.startRect = w->rect;
    if (SystemMoveSizePossible(top))
    {
        if (byMouse)
        {
            g_moveSize.pending = true;
            return;
        }
        if (StartSystemMoveSize(top, hitTest))
        {
            g_moveSize = MoveSize{};
            SendMessage(top, WM_EXITSIZEMOVE, 0, 0);
            return;
        }
    }
    g_moveSize.active = true;
}

bool ManualMoveActive()
{
    return g_moveSize.active || g_moveSize.pending;
}

void ForgetMoveSizeWindow(HWND h)
{
    if (g_moveSize.top == h)
        g_moveSize = MoveSize{};
}

} // namespace pelvar::win

void pelvar::SetSystemMoveSizeStarter(std::function<bool(HWND, int)> starter)
{
    pelvar::win::g_systemStarter = std::move(starter);
}
