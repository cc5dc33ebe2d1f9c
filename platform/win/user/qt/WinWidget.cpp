// The widget behind a window.
#include <QCloseEvent>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindowStateChangeEvent>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{
// Paints a window's images into its QWidget and routes that widget's Qt events to the window code,
// with the window handle as the only link between the two. Each event looks the record up again
// through Win; when there is none, input is swallowed, closing is refused and the rest goes to
// QWidget. Moves, activation, close and minimise requests that arrive from Qt become window
// operations. One counter shared by all widgets rises and falls around each event, nested ones
// included.
int g_eventDepth = 0;
}

// Zero means that no widget's event() is on the call stack; at any other value, deleting a widget
// could pull it from under its own running handler.
int WidgetEventDepth()
{
    return g_eventDepth;
}

WinWidget::WinWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_hwnd(hwnd)
{
    // Painting copies finished images, so Qt is told not to erase the background first, which
    // would show as flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Closing must neither delete the widget nor end the application: its lifetime follows the
    // window record.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void WinWidget::paintEvent(QPaintEvent* e)
{
    WindowRec* w = Win(m_hwnd);
    RealizeBacking(w);
    if (!w || w->image.isNull())
        return;
    QPainter p(this);
    if (w->exStyle & WS_EX_LAYERED)
    {
        PaintLayeredWidget(w, p, e->region());
        return;
    }
    if (HasNonClient(w) && !w->ncImage.isNull())
    {
        // The frame from the non-client image, the client from the backing image inside it.
        const QRect client(ClientOffset(w), ClientSize(w));
        for (const QRect& r : e->region().subtracted(client))
            p.drawImage(r.topLeft(), w->ncImage, r);
        // The backing image starts at the client corner, so the source is shifted: with the client
        // at (4, 24), widget point (10, 30) is read from image point (6, 6).
        for (const QRect& r : e->region().intersected(client))
            p.drawImage(r.topLeft(), w->image, r.translated(-client.topLeft()));
        return;
    }
    for (const QRect& r : e->region())
        p.drawImage(r.topLeft(), w->image, r);
}

QVariant WinWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return true;
    if (query == Qt::ImCursorRectangle)
        return QRect(0, 0, 1, height());
    return QWidget::inputMethodQuery(query);
}

void WinWidget::OnGeometryFromQt()
{
    WindowRec* w = Win(m_hwnd);
    // Changes made while settingGeometry is set are skipped, so that geometry pushed from the
    // record does not come back as a new move.
    if (!w || w->settingGeometry || (w->style & WS_CHILD))
        return;
    QRect g = geometry();
    if (g == w->rect || isMinimized())
        return;
    SetWindowPosInternal(m_hwnd, nullptr, g.x(), g.y(), g.width(), g.height(),
                         SWP_NOZORDER | SWP_NOACTIVATE, true);
}

bool WinWidget::event(QEvent* e)
{
    // A guard object, so that each return below lowers the count.
    struct Depth
    {
        Depth() { ++g_eventDepth; }
        ~Depth() { --g_eventDepth; }
    } depth;
    WindowRec* w = Win(m_hwnd);
    if (!w)
    {
        switch (e->type())
        {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            return true;
        case QEvent::Close:
            e->ignore();
            return true;
        default:
            return QWidget::event(e);
        }
    }
    switch (e->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        HandleMouseEvent(this, e);
        return true;
    case QEvent::Wheel:
        HandleWheelEvent(this, e);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        HandleKeyEvent(this, e);
        return true;
    // Accepting this makes Qt deliver the key as a normal KeyPress instead of trying it as a
    // shortcut.
    case QEvent::ShortcutOverride:
        e->accept();
        return true;
    case QEvent::InputMethod:
        HandleInputMethodEvent(this, e);
        return true;
    case QEvent::Leave:
        if (isWindow())
            HandleLeaveEvent(this);
        return true;
    case QEvent::FocusIn:
    {
        auto* fe = static_cast<QFocusEvent*>(e);
        if (fe->reason() != Qt::ActiveWindowFocusReason && fe->reason() != Qt::OtherFocusReason &&
            GetFocus() != m_hwnd)
            SetFocusInternal(m_hwnd, true);
        return true;
    }
    case QEvent::FocusOut:
        return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (isWindow() && !pelvar::IsOffscreenPlatform())
            OnTopLevelActivated(m_hwnd, e->type() == QEvent::WindowActivate);
        return true;
    case QEvent::Move:
    case QEvent::Resize:
        OnGeometryFromQt();
        // The record is fetched again because the geometry change may have run code that destroyed
        // the window.
        if (isWindow() && (w = Win(m_hwnd)) && (w->exStyle & WS_EX_LAYERED))
            MarkBackdropStale(w);
        return QWidget::event(e);
    case QEvent::Show:
        // A see-through window takes a new picture of what lies below it.
        if (isWindow() && (w->exStyle & WS_EX_LAYERED))
            MarkBackdropStale(w);
        return QWidget::event(e);
    case QEvent::Close:
        // Qt's own close is refused; the window procedure decides, and the widget stays until the
        // window is destroyed.
        e->ignore();
        SendMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::WindowStateChange:
        if (isWindow())
        {
            bool min = isMinimized();
            // Only a difference between Qt's state and WS_MINIMIZE leads to a call, so a change
            // already noted in the style is not repeated.
            if (min && !(w->style & WS_MINIMIZE))
                ShowWindow(m_hwnd, SW_MINIMIZE);
            else if (!min && (w->style & WS_MINIMIZE))
                ShowWindow(m_hwnd, SW_RESTORE);
        }
        return QWidget::event(e);
    case QEvent::ContextMenu:
        return true;
    default:
        return QWidget::event(e);
    }
}

} // namespace pelvar::win
