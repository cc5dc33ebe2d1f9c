// Manual move and resize of top-level windows, where the platform cannot move a window for us.
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

#include "platform/win/user/GuiApplication.h"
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
    HWND top = nullptr;
    int ht = HTCAPTION;
    QPoint start;
    QRect startRect;
};
MoveSize g_moveSize;

} // namespace

bool ContinueMoveSize(QMouseEvent* me)
{
    if (!g_moveSize.active)
        return false;
    WindowRec* w = Win(g_moveSize.top);
    QPoint g = ClampToCursorClip(me->globalPosition().toPoint());
    if (!w)
    {
        g_moveSize.active = false;
        return false;
    }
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

void StartManualMoveSize(HWND top, int hitTest, const QPoint& globalStart)
{
    WindowRec* w = Win(top);
    if (!w || (w->style & WS_CHILD) || (w->style & WS_MAXIMIZE && hitTest != HTCAPTION))
        return;
    SendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
    if (!(w = Win(top)))
        return;
    if (!pelvar::IsOffscreenPlatform() && w->widget && w->widget->windowHandle())
    {
        QWindow* wh = w->widget->windowHandle();
        bool started = false;
        if (hitTest == HTCAPTION)
            started = wh->startSystemMove();
        else
        {
            Qt::Edges e;
            if (hitTest == HTLEFT || hitTest == HTTOPLEFT || hitTest == HTBOTTOMLEFT)
                e |= Qt::LeftEdge;
            if (hitTest == HTRIGHT || hitTest == HTTOPRIGHT || hitTest == HTBOTTOMRIGHT)
                e |= Qt::RightEdge;
            if (hitTest == HTTOP || hitTest == HTTOPLEFT || hitTest == HTTOPRIGHT)
                e |= Qt::TopEdge;
            if (hitTest == HTBOTTOM || hitTest == HTBOTTOMLEFT || hitTest == HTBOTTOMRIGHT)
                e |= Qt::BottomEdge;
            started = wh->startSystemResize(e);
        }
        if (started)
        {
            SendMessage(top, WM_EXITSIZEMOVE, 0, 0);
            return;
        }
    }
    g_moveSize.active = true;
    g_moveSize.top = top;
    g_moveSize.ht = hitTest;
    g_moveSize.start = globalStart;
    g_moveSize.startRect = w->rect;
}

bool ManualMoveActive()
{
    return g_moveSize.active;
}

void ForgetMoveSizeWindow(HWND h)
{
    if (g_moveSize.top == h)
        g_moveSize = MoveSize{};
}

} // namespace pelvar::win
