// The application object, event pumps for tests, and the test helpers (synthesized input,
// pixels, modal answers).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/controls/qt/Control.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{
void InitDispatcher();
bool QuitPending(int* code);
QPoint CurrentCursorPos();
int QtKeyFromVk(UINT vk, bool* keypad);
} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{

namespace
{

// Guards g_answerer. It is held only while the callable is copied, replaced or tested, not while
// it runs.
std::mutex g_answerLock;
ModalAnswerer g_answerer;
// -1 until the platform name could be asked, then 0 or 1 for the rest of the process.
int g_offscreen = -1;

// Tells the pumps whether another round is worthwhile. PM_NOREMOVE leaves the message in the
// queue, so asking does not consume it.
bool UiQueueBusy()
{
    MSG m;
    return PaintPending() || PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
}

} // namespace

// Later calls return at once, so the pumps can call this on every entry. The environment has to be
// settled before the QApplication is constructed, because Qt reads it then.
void EnsureGuiApplication()
{
    if (QApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Messages carry device pixels: no scaling between them and the screen.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // A scale factor inherited from the user's session would scale too, so both are dropped.
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    // QApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these must be static and not locals.
    static int argc = 1;
    static char arg0[] = "ubpelvar";
    static char* argv[] = {arg0, nullptr};
    // Lives until the process ends, shared by the program and the tests.
    auto* app = new QApplication(argc, argv);
    // Otherwise Qt would quit when the last window closes, although another may be opened
    // afterwards.
    app->setQuitOnLastWindowClosed(false);
    InitDispatcher();
    InitTimerService();
    RegisterStandardControls();
}

bool GuiApplicationExists()
{
    return QApplication::instance() != nullptr;
}

// Before there is an application the answer is false but is not stored, so a later call can still
// find the real platform.
bool IsOffscreenPlatform()
{
    if (g_offscreen < 0)
    {
        if (!QGuiApplication::instance())
            return false;
        g_offscreen = QGuiApplication::platformName() == QLatin1String("offscreen") ? 1 : 0;
    }
    return g_offscreen == 1;
}

// Runs rounds of timers, posted events and system events until nothing is queued. The limit of 200
// rounds ends the call even if a window keeps posting or repainting without end.
void ProcessPendingEvents()
{
    EnsureGuiApplication();
    for (int i = 0; i < 200; ++i)
    {
        FireDueTimers();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Skipped while a widget event is being handled, since a handler further up the stack may
        // have called this pump. The zombies then wait for a round at depth zero.
        if (WidgetEventDepth() == 0)
            FlushZombieWidgets();
        if (!UiQueueBusy())
            break;
    }
}

namespace
{

// Read once per process. Only 1 to 20 is accepted: "3" gives 3, while "0", "50" or "abc" give 1.
int WaitScale()
{
    static const int s_scale = []
    {
        const char* psz = std::getenv("PELVAR_WAIT_SCALE");
        const int n = psz ? std::atoi(psz) : 1;
        return n >= 1 && n <= 20 ? n : 1;
    }();
    return s_scale;
}

} // namespace

// Pumps until done() holds and returns true, or returns false once maxMs has passed. done() is
// tested before the first round, so a condition already met costs no pumping.
bool PumpUntil(const std::function<bool()>& done, int maxMs)
{
    EnsureGuiApplication();
    // Only waits of a second or more are stretched: with a scale of 3, 5000 becomes 15000 but 999
    // stays 999. The product is formed in 64 bits and capped, as 2000000000 * 20 does not fit an
    // int.
    if (maxMs >= 1000)
        maxMs = static_cast<int>(std::min<int64_t>(int64_t{maxMs} * WaitScale(), INT_MAX));
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        qint64 left = maxMs - clock.elapsed();
        // One last test, because the condition may have come true since the loop head looked.
        if (left <= 0)
            return done();
        FireDueTimers();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (WidgetEventDepth() == 0)
            FlushZombieWidgets();
        if (done())
            break;
        if (!UiQueueBusy())
        {
            // Nothing to do now: wait for the next event, at most until the guard expires.
            QTimer guard;
            guard.setSingleShot(true);
            // The timeout is itself an event and so ends the wait below. At most 50 ms pass before
            // done() and the due timers are looked at again: 3000 ms left waits 50, 20 ms left
            // waits 20.
            guard.start(static_cast<int>(std::min<qint64>(left, 50)));
            QEventLoop loop;
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    return true;
}

void SetModalAnswerer(ModalAnswerer answerer)
{
    std::lock_guard<std::mutex> lock(g_answerLock);
    g_answerer = std::move(answerer);
}

bool HasModalAnswerer()
{
    std::lock_guard<std::mutex> lock(g_answerLock);
    return static_cast<bool>(g_answerer);
}

// Returns false and leaves result alone when no answerer is set. The answerer runs on a copy with
// the lock released, because it may call SetModalAnswerer itself and std::mutex is not recursive.
bool TryAnswerModal(const ModalRequest& request, INT_PTR& result)
{
    ModalAnswerer a;
    {
        std::lock_guard<std::mutex> lock(g_answerLock);
        a = g_answerer;
    }
    return a && a(request, result);
}

// x and y count from the corner of the whole window, frame included. With a client offset of (4,
// 24), (10, 30) is client point (6, 6), while (2, 10) falls outside the client and is read from
// the frame image.
COLORREF GetWindowFramePixel(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    RealizeBacking(w);
    if (!w)
        return CLR_INVALID;
    const QPoint client = QPoint(x, y) - ClientOffset(w);
    if (!w->ncImage.isNull() && !QRect(QPoint(0, 0), ClientSize(w)).contains(client))
    {
        if (!w->ncImage.valid(x, y))
            return CLR_INVALID;
        QRgb p = w->ncImage.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }
    return GetWindowPixel(hwnd, client.x(), client.y());
}

COLORREF GetWindowPixel(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    RealizeBacking(w);
    if (!w || !w->image.valid(x, y))
        return CLR_INVALID;
    QRgb p = w->image.pixel(x, y);
    // QRgb holds red in the high colour byte and COLORREF in the low one, so the channels are
    // repacked. Alpha is dropped.
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

namespace
{

// Draws h and its descendants with the corner of h at the given point of the painter. A hidden
// window takes its whole subtree with it.
void Compose(HWND h, QPainter& p, QPoint at)
{
    WindowRec* w = Win(h);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    RealizeBacking(w);
    if (w->widget && !w->widget->mask().isEmpty())
    {
        // A shaped window shows only its mask.
        p.save();
        // The mask is in the widget's own coordinates, so it moves along with the window.
        // Intersecting keeps the clip set for the parent.
        p.setClipRegion(w->widget->mask().translated(at), Qt::IntersectClip);
        p.drawImage(at, w->image);
        p.restore();
    }
    else
    {
        p.drawImage(at, w->image);
    }
    // Children show only within their parent, as on screen.
    p.save();
    p.setClipRect(QRect(at, w->image.size()), Qt::IntersectClip);
    std::vector<HWND> kids = w->children;
    // Drawn from the end of the list to its start, so the first child ends up on top. Positions
    // add up: a parent at (10, 10) with a child at (5, 7) draws the child at (15, 17).
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (WindowRec* c = Win(*it))
            Compose(*it, p, at + c->rect.topLeft());
    p.restore();
}

} // namespace

// Returns a null image if there is no window or it has no pixels. WS_VISIBLE is tested for the
// children only, so a hidden window can still be composed.
QImage win::ComposeWindowImage(HWND hwnd)
{
    WindowRec* w = Win(hwnd);
    RealizeBacking(w);
    if (!w || w->image.isNull())
        return QImage();
    // A window with a frame of its own is composed whole, its frame around the client.
    const bool framed = !w->ncImage.isNull();
    const QPoint at = framed ? ClientOffset(w) : QPoint(0, 0);
    QImage out(framed ? w->ncImage.size() : w->image.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // Copies the window's pixels with their alpha as they are. The children are blended over them
    // afterwards.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (framed)
        p.drawImage(QPoint(0, 0), w->ncImage);
    p.drawImage(at, ComposedImage(w));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Keeps the children off the frame.
    p.setClipRect(QRect(at, w->image.size()));
    std::vector<HWND> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (WindowRec* c = Win(*it))
            Compose(*it, p, at + c->rect.topLeft());
    // Painting must end before the image is handed out, so that no painter is still active on it.
    p.end();
    return out;
}

bool SaveWindowPng(HWND hwnd, const std::string& path)
{
    const QImage out = ComposeWindowImage(hwnd);
    return !out.isNull() && out.save(QString::fromUtf8(path.c_str()), "PNG");
}

namespace
{

// mk carries modifiers and buttons in one set of MK_ flags; this takes the modifiers and
// ButtonsFrom the buttons. SimulateKey uses it too, so its mods are MK_ flags and not MOD_ ones.
Qt::KeyboardModifiers ModsFrom(UINT mk)
{
    Qt::KeyboardModifiers m;
    if (mk & MK_SHIFT)
        m |= Qt::ShiftModifier;
    if (mk & MK_CONTROL)
        m |= Qt::ControlModifier;
    if (mk & MK_ALT)
        m |= Qt::AltModifier;
    return m;
}

Qt::MouseButtons ButtonsFrom(UINT mk)
{
    Qt::MouseButtons b;
    if (mk & MK_LBUTTON)
        b |= Qt::LeftButton;
    if (mk & MK_RBUTTON)
        b |= Qt::RightButton;
    if (mk & MK_MBUTTON)
        b |= Qt::MiddleButton;
    return b;
}

// The Qt window of the top-level window, created if the widget has none yet.
QWindow* WindowHandleOf(HWND h, QPoint* topOrigin)
{
    HWND top = TopLevelOf(h);
    WindowRec* t = Win(top);
    if (!t || !t->widget)
        return nullptr;
    // Asking for the id makes Qt create the native window and with it the QWindow.
    if (!t->widget->windowHandle())
        t->widget->winId();
    *topOrigin = WindowOrigin(t);
    return t->widget->windowHandle();
}

} // namespace

// The event goes to the top-level QWindow, so the client point is taken to the screen and back.
// With the client at (120, 90) and the top-level window at (100, 50), point (5, 5) is global (125,
// 95) and local (25, 45).
void SimulateMouse(HWND hwnd, UINT msg, POINT clientPt, UINT mk)
{
    WindowRec* w = Win(hwnd);
    if (!w)
        return;
    QPoint topOrigin;
    QWindow* win = WindowHandleOf(hwnd, &topOrigin);
    if (!win)
        return;
    QPoint global = ScreenOrigin(w) + QPoint(clientPt.x, clientPt.y);
    QPoint local = global - topOrigin;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = ButtonsFrom(mk);
    switch (msg)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        button = Qt::LeftButton;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        button = Qt::RightButton;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        button = Qt::MiddleButton;
        break;
    }
    switch (msg)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        type = QEvent::MouseButtonPress;
        buttons |= button;
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        type = QEvent::MouseButtonDblClick;
        buttons |= button;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        type = QEvent::MouseButtonRelease;
        // Qt reports the buttons as they are after the event: a press includes its own button and
        // a release does not, whatever mk says. WM_LBUTTONUP with left and right set in mk leaves
        // only the right one.
        buttons &= ~button;
        break;
    default:
        type = QEvent::MouseMove;
        button = Qt::NoButton;
    }
    QMouseEvent ev(type, QPointF(local), QPointF(local), QPointF(global), button, buttons,
                   ModsFrom(mk));
    QCoreApplication::sendEvent(win, &ev);
}

void SimulateWheel(HWND hwnd, POINT clientPt, int delta, UINT mk)
{
    WindowRec* w = Win(hwnd);
    if (!w)
        return;
    QPoint topOrigin;
    QWindow* win = WindowHandleOf(hwnd, &topOrigin);
    if (!win)
        return;
    QPoint global = ScreenOrigin(w) + QPoint(clientPt.x, clientPt.y);
    QPoint local = global - topOrigin;
    // delta is the vertical angle, where 120 is one notch in Windows and Qt alike. The pixel delta
    // stays empty.
    QWheelEvent ev(QPointF(local), QPointF(global), QPoint(), QPoint(0, delta), ButtonsFrom(mk),
                   ModsFrom(mk), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(win, &ev);
}

namespace
{

QWidget* FocusWidget()
{
    HWND h = GetFocus();
    if (!h)
        h = GetActiveWindow();
    WindowRec* w = Win(h);
    return w ? w->widget : nullptr;
}

} // namespace

void SimulateKey(UINT vk, bool down, const char* text, UINT mods)
{
    QWidget* target = FocusWidget();
    if (!target)
    {
        // No window of ours has the keyboard (the one that had it closed on the key down): the
        // key state still follows the keyboard, or a held modifier would outlive its release.
        SetKeyDown(static_cast<int>(vk), down);
        if (!down && (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU))
        {
            // The right-hand code follows the left-hand one directly, as VK_RSHIFT is VK_LSHIFT +
            // 1. Releasing the general key clears both sides.
            const int left = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
            SetKeyDown(left, false);
            SetKeyDown(left + 1, false);
        }
        return;
    }
    bool keypad = false;
    int key = QtKeyFromVk(vk, &keypad);
    Qt::KeyboardModifiers m = ModsFrom(mods);
    if (keypad)
        m |= Qt::KeypadModifier;
    // vk travels along as the native virtual key, beside the Qt key derived from it. Without text
    // the event carries an empty string.
    QKeyEvent ev(down ? QEvent::KeyPress : QEvent::KeyRelease, key, m, 0, vk, 0,
                 text ? FromGbk(text) : QString());
    QCoreApplication::sendEvent(target, &ev);
}

// The text arrives as one input method commit, without key presses, so the key state does not
// change. It is dropped if no window has the focus.
void SimulateTextInput(const char* text)
{
    QWidget* target = FocusWidget();
    if (!target || !text)
        return;
    QInputMethodEvent ev;
    ev.setCommitString(FromGbk(text));
    QCoreApplication::sendEvent(target, &ev);
}

} // namespace pelvar
