// Input: Qt's mouse, wheel, key and input-method events become messages; focus, activation,
// capture, key state, mouse tracking and hover, cursors.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

#include <algorithm>
#include <deque>
#include <map>

#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/ImageResource.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/InputShared.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

// Qt events come in through the Handle functions, which first update the shared cursor position
// and key state, then choose a target window, let the hooks refuse the event and pass a MSG to
// DeliverInput. The Win32 calls at the end read and change that same state: focus, active window,
// capture, mouse tracking, cursor and hot keys. Text typed with a key press waits in a queue until
// TranslateMessage is called with the same message, so it has to be queued before the press is
// delivered. A message handler or hook may destroy windows or move the focus, so handles are
// looked up again with Win() after such calls.
void PostInternal(const MSG& msg);
void RearmTimers();
bool DispatchHotKey(UINT vk);

namespace
{

HWND g_focus = nullptr;
HWND g_active = nullptr;
HWND g_capture = nullptr;
// The window the mouse was last noted over, or null after a leave. TrackMouseEvent compares
// against it to decide whether a request can start at all.
HWND g_mouseHwnd = nullptr;
QPoint g_cursorPos;
// False until a position has been stored. From then on g_cursorPos is the answer, and Qt is no
// longer asked where the pointer is.
bool g_cursorKnown = false;
bool g_clipCursor = false;
QRect g_clipRect;
bool g_settingQtFocus = false;
// Indexed by virtual key code. Bit 0x8000 means the key is down, bit 1 is the toggle, as
// GetKeyState returns them.
SHORT g_keyState[256] = {};
HCURSOR g_cursor = nullptr;
// The cursor is visible while this is zero or more. See ShowCursor for the crossing points.
int g_showCursorCount = 0;

// The one outstanding TrackMouseEvent request. There is a single slot for all windows, and flags
// of 0 mean that nothing is being tracked.
struct Tracking
{
    HWND hwnd = nullptr;
    DWORD flags = 0;
    DWORD hoverTime = 400;
    // Clock tick in milliseconds from which the hover time runs. It restarts when the pointer
    // strays from hoverPos.
    uint64_t hoverStart = 0;
    QPoint hoverPos;
};
Tracking g_track;

// The characters belonging to one key press. The whole message is kept because TranslateMessage
// finds the entry by comparing its fields.
struct PendingText
{
    MSG msg;
    std::string text;
};
std::deque<PendingText> g_pendingText;

// ---- key mapping ----

struct KeyPair
{
    int qt;
    UINT vk;
};

// Searched from the top in both directions, so the order matters where several Qt keys share one
// virtual key: QtFromVk returns the first row. VK_OEM_1 gives Key_Semicolon and not Key_Colon, and
// VK_TAB gives Key_Tab. The shifted symbols are listed because Qt reports the symbol typed,
// whereas a virtual key names the physical key: Shift+1 arrives as Key_Exclam and has to become
// '1'.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Super_R, VK_RWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_Sleep, VK_SLEEP},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Returns 0 when no virtual key fits, and HandleKeyEvent then falls back to the event's text. The
// keypad is tested first because Qt uses the same key codes for both blocks and tells them apart
// only by the modifier: Key_5 is VK_NUMPAD5 with it and '5' without it.
UINT VkFromQt(const QKeyEvent* k)
{
    int key = k->key();
    bool keypad = k->modifiers() & Qt::KeypadModifier;
    if (keypad)
    {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key)
        {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        // A keypad's decimal key yields a point or a comma depending on the layout. Both are the
        // same virtual key.
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        }
    }
    // Letters, digits and function keys run consecutively in both numberings, so an offset is
    // enough: Key_C is 2 after Key_A and gives 'C'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    for (const KeyPair& p : kKeys)
        if (p.qt == key)
            return p.vk;
    return 0;
}

// The way back from VkFromQt, though not an exact inverse where several Qt keys share a code. The
// keypad pointer must not be null, as it is written on every call; true means the caller needs
// Qt::KeypadModifier along with the returned key.
int QtFromVk(UINT vk, bool* keypad)
{
    *keypad = false;
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + static_cast<int>(vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + static_cast<int>(vk - '0');
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
    {
        *keypad = true;
        return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
    }
    switch (vk)
    {
    case VK_MULTIPLY:
        *keypad = true;
        return Qt::Key_Asterisk;
    case VK_ADD:
        *keypad = true;
        return Qt::Key_Plus;
    case VK_SUBTRACT:
        *keypad = true;
        return Qt::Key_Minus;
    case VK_DECIMAL:
        *keypad = true;
        return Qt::Key_Period;
    case VK_DIVIDE:
        *keypad = true;
        return Qt::Key_Slash;
    }
    for (const KeyPair& p : kKeys)
        if (p.vk == vk)
            return p.qt;
    return Qt::Key_unknown;
}

// Decides bit 24 of a key message's lParam. The navigation keys exist twice: those of the separate
// block are extended, the same keys on the keypad are not.
bool IsExtendedKey(UINT vk, bool keypad)
{
    switch (vk)
    {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_DIVIDE:
    case VK_NUMLOCK:
    case VK_RWIN:
    case VK_LWIN:
    case VK_APPS:
        // The divide key is the exception to the keypad rule, being extended although it sits on
        // the keypad.
        return !keypad || vk == VK_DIVIDE;
    }
    return false;
}

// Builds the MK_ mask that mouse messages carry in wParam. The wheel messages put it in the low
// word only.
UINT MkFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT mk = 0;
    if (buttons & Qt::LeftButton)
        mk |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        mk |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        mk |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        mk |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        mk |= MK_XBUTTON2;
    if (mods & Qt::ShiftModifier)
        mk |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        mk |= MK_CONTROL;
    return mk;
}

// Runs for each button on every mouse event, moves included, so it carries the toggle bit over
// unchanged. The index is not checked: callers must pass a code from 0 to 255.
void SetButtonState(int vk, bool down)
{
    if (down)
        g_keyState[vk] = static_cast<SHORT>((g_keyState[vk] & 1) | 0x8000);
    else
        g_keyState[vk] = static_cast<SHORT>(g_keyState[vk] & 1);
}

// Corrects the stored modifiers from what Qt reports with an event, which covers a press or
// release that went to another application. A modifier already in the right state is left as it
// is, so its toggle does not flip again.
void SyncModifiers(Qt::KeyboardModifiers mods)
{
    SetKeyDown(VK_SHIFT, mods & Qt::ShiftModifier);
    SetKeyDown(VK_CONTROL, mods & Qt::ControlModifier);
    SetKeyDown(VK_MENU, mods & Qt::AltModifier);
}

// A null handle means no cursor at all, hence the blank shape. Handles with an image of their own
// are tried before the system ids, and whatever matches neither becomes the arrow.
QCursor CursorFor(HCURSOR h)
{
    if (!h)
        return QCursor(Qt::BlankCursor);
    QPoint hotspot;
    if (const QImage* img = IconImage(h, &hotspot))
        return QCursor(QPixmap::fromImage(*img), hotspot.x(), hotspot.y());
    // Undoes the offset LoadCursor adds: a handle of 0x60000 + 32513 gives 32513 here and so the
    // I-beam.
    uintptr_t id = reinterpret_cast<uintptr_t>(h) - 0x60000;
    switch (id)
    {
    case 32513:
        return QCursor(Qt::IBeamCursor);
    case 32514:
        return QCursor(Qt::WaitCursor);
    case 32515:
        return QCursor(Qt::CrossCursor);
    case 32516:
        return QCursor(Qt::UpArrowCursor);
    case 32640:
    case 32646:
        return QCursor(Qt::SizeAllCursor);
    case 32642:
        return QCursor(Qt::SizeFDiagCursor);
    case 32643:
        return QCursor(Qt::SizeBDiagCursor);
    case 32644:
        return QCursor(Qt::SizeHorCursor);
    case 32645:
        return QCursor(Qt::SizeVerCursor);
    case 32648:
        return QCursor(Qt::ForbiddenCursor);
    case 32649:
        return QCursor(Qt::PointingHandCursor);
    case 32650:
        return QCursor(Qt::BusyCursor);
    case 32651:
        return QCursor(Qt::WhatsThisCursor);
    }
    return QCursor(Qt::ArrowCursor);
}

} // namespace

QPoint ClampToCursorClip(QPoint p)
{
    if (!g_clipCursor)
        return p;
    // The right and bottom edges are exclusive, as in a Win32 RECT: with left 10 and width 5, x is
    // held between 10 and 14.
    return QPoint(std::clamp(p.x(), g_clipRect.left(), g_clipRect.left() + g_clipRect.width() - 1),
                  std::clamp(p.y(), g_clipRect.top(), g_clipRect.top() + g_clipRect.height() - 1));
}

// Makes the file-local mapping available to other files.
int QtKeyFromVk(UINT vk, bool* keypad)
{
    return QtFromVk(vk, keypad);
}

// Stores a press or release, and the toggle flips only when the key goes from up to down. From 0,
// a press gives 0x8001, an auto-repeat leaves it, the release gives 1, the next press 0x8000 and
// its release 0 again.
void SetKeyDown(int vk, bool down)
{
    // Code 0 stands for no key, and the table ends at 255.
    if (vk <= 0 || vk > 255)
        return;
    SHORT s = g_keyState[vk];
    if (down && !(s & 0x8000))
        s = static_cast<SHORT>((s ^ 1) | 0x8000); // the toggle flips on each press
    else if (!down)
        s = static_cast<SHORT>(s & 1);
    g_keyState[vk] = s;
}

// Stores the position after clipping. The event handlers read it back through CurrentCursorPos, so
// that messages carry the clipped point and agree with GetCursorPos.
void UpdateMousePosition(const QPoint& global)
{
    g_cursorPos = ClampToCursorClip(global);
    g_cursorKnown = true;
}

QPoint CurrentCursorPos()
{
    if (!g_cursorKnown)
    {
        // Reached only before the first mouse event or SetCursorPos. Later calls use the stored
        // point.
        g_cursorPos = ClampToCursorClip(QCursor::pos());
        g_cursorKnown = true;
    }
    return g_cursorPos;
}

HWND ActiveWindowInternal()
{
    return Win(g_active) ? g_active : nullptr;
}

void ApplyCursorToWidget(HWND h)
{
    WindowRec* w = Win(h);
    if (w && w->widget)
        w->widget->setCursor(CursorFor(g_cursor));
}

// Must be called with the final target of each mouse event. A change of window ends the old
// window's leave request, and a move inside the tracked window may restart the hover wait. A null
// window means the mouse has left ours.
void NoteMouseWindow(HWND h, const QPoint& global, UINT msg)
{
    if (g_mouseHwnd != h)
    {
        HWND old = g_mouseHwnd;
        g_mouseHwnd = h;
        if (old && g_track.hwnd == old && (g_track.flags & TME_LEAVE))
        {
            // A leave request is good for one message. The whole slot is cleared, so a hover wait
            // for the same window ends with it.
            g_track = Tracking{};
            if (Win(old))
            {
                MSG m{};
                m.hwnd = old;
                m.message = WM_MOUSELEAVE;
                m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
                PostInternal(m);
            }
        }
    }
    if (msg == WM_MOUSEMOVE && h && g_track.hwnd == h && (g_track.flags & TME_HOVER))
    {
        QPoint d = global - g_track.hoverPos;
        // Small tremors do not restart the wait. With the start at (100,100), a move to (102,98)
        // still counts as resting, while (103,100) begins a new wait there.
        if (std::abs(d.x()) > 2 || std::abs(d.y()) > 2)
        {
            g_track.hoverPos = global;
            g_track.hoverStart = pelvar::Clock().TickMs();
            RearmTimers();
        }
    }
}

// Posts WM_MOUSEHOVER once the wait is over; until then it only lowers nextDue to the moment it
// needs to be called again. With a start of 1000 and a hover time of 400, a call at 1250 brings
// nextDue down to 1400 unless it is already earlier.
void CheckHover(uint64_t now, uint64_t* nextDue)
{
    if (!(g_track.flags & TME_HOVER) || !Win(g_track.hwnd))
        return;
    uint64_t due = g_track.hoverStart + g_track.hoverTime;
    if (now < due)
    {
        *nextDue = std::min(*nextDue, due);
        return;
    }
    QPoint d = CurrentCursorPos() - g_track.hoverPos;
    // The pointer is no longer where the wait began, so nothing is posted. The request stays, and
    // NoteMouseWindow starts a new wait on a later move.
    if (std::abs(d.x()) > 2 || std::abs(d.y()) > 2)
        return;
    // Hover is reported once per request, while a leave request made with it stays in force. The
    // handle is copied next because clearing the slot would lose it.
    g_track.flags &= ~TME_HOVER;
    HWND h = g_track.hwnd;
    if (!g_track.flags)
        g_track = Tracking{};
    QPoint c = CurrentCursorPos() - ScreenOrigin(Win(h));
    MSG m{};
    m.hwnd = h;
    m.message = WM_MOUSEHOVER;
    m.wParam = MkFlags(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    m.lParam = MAKELPARAM(c.x(), c.y());
    m.time = static_cast<DWORD>(now);
    PostInternal(m);
}

// Returns the previously active window, also when a hook refuses the change, so the result does
// not tell whether h became active. The old window hears of its loss first, then the top-level
// windows if the application as a whole changes state, and last the new window.
HWND SetActiveWindowInternal(HWND h)
{
    HWND old = ActiveWindowInternal();
    if (old == h)
        return old;
    // Asked before anything changes: a non-zero answer leaves the activation as it was, and no
    // message is sent.
    if (h && HooksInstalled(WH_CBT))
    {
        CBTACTIVATESTRUCT cas{FALSE, old};
        if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(h),
                      reinterpret_cast<LPARAM>(&cas)) != 0)
            return old;
    }
    // Set before the messages go out, so that a handler calling GetActiveWindow already sees the
    // new state.
    g_active = h;
    if (old && Win(old))
    {
        SendMessage(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(h));
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                    reinterpret_cast<LPARAM>(h));
    }
    if (!old || !h)
    {
        // The application as a whole gained or lost activation.
        std::vector<HWND> tops = TopLevels();
        // The list is a copy and each window is looked up again, since a handler may destroy
        // windows further down the list.
        for (HWND t : tops)
            if (Win(t))
                SendMessage(t, WM_ACTIVATEAPP, h ? TRUE : FALSE, 0);
    }
    // A handler above may have activated another window or destroyed this one. In that case the
    // rest would announce an activation that no longer holds.
    if (h && g_active == h && Win(h))
    {
        SendMessage(h, WM_NCACTIVATE, TRUE, 0);
        SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(h) ? 1 : 0),
                    reinterpret_cast<LPARAM>(old));
        // A window the window system has just activated is not asked for again: echoing its
        // report back as a request makes two windows take turns at the top for ever, each
        // request rewriting the user time the window manager compares.
        if (WindowRec* w = Win(h); w && w->widget && w->widget->isVisible() &&
                                   !pelvar::IsOffscreenPlatform() &&
                                   QApplication::activeWindow() != w->widget)
            w->widget->activateWindow();
    }
    else if (!h && g_focus)
    {
        // With no active window there can be no focus either. A null target does not activate
        // anything, so this cannot come back here.
        SetFocusInternal(nullptr, false);
    }
    return old;
}

// Brings the stored activation into line with what the window system reports for a top-level
// window.
void OnTopLevelActivated(HWND h, bool active)
{
    if (active)
    {
        // The window manager activated a window that a modal popup of ours disables (a click
        // on the owner of a dialog): the popup takes the activation, as the owner cannot.
        if (WindowRec* w = Win(h); w && (w->style & WS_DISABLED))
        {
            HWND popup = GetLastActivePopup(h);
            WindowRec* p = Win(popup);
            if (popup != h && p && p->widget && !(p->style & WS_DISABLED) &&
                !(p->exStyle & WS_EX_NOACTIVATE))
            {
                // If the popup already counts as active here, SetActiveWindowInternal would return
                // at once without doing anything. The request then has to go to its widget
                // directly.
                if (ActiveWindowInternal() != popup)
                    SetActiveWindowInternal(popup);
                else
                    p->widget->activateWindow();
                return;
            }
        }
        // For a window already active here, only Qt's focus needs restoring, and only if the focus
        // window lies inside this top-level window.
        if (ActiveWindowInternal() != h)
            SetActiveWindowInternal(h);
        else if (WindowRec* f = Win(g_focus); f && f->widget && TopLevelOf(g_focus) == h)
        {
            g_settingQtFocus = true;
            f->widget->setFocus(Qt::OtherFocusReason);
            g_settingQtFocus = false;
        }
    }
    else if (ActiveWindowInternal() == h && !QApplication::activeWindow())
    {
        SetActiveWindowInternal(nullptr);
    }
}

// Moves the focus in a fixed order: hook, activation of the top-level window, WM_KILLFOCUS, Qt's
// focus, WM_SETFOCUS. A null handle takes the focus away and ends after WM_KILLFOCUS. The second
// argument is ignored.
void SetFocusInternal(HWND h, bool)
{
    if (h && !Win(h))
        return;
    HWND old = Win(g_focus) ? g_focus : nullptr;
    if (old == h)
        return;
    // A non-zero answer from the hook keeps the focus where it is.
    if (HooksInstalled(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(h),
                                            reinterpret_cast<LPARAM>(old)) != 0)
        return;
    if (h)
    {
        HWND top = TopLevelOf(h);
        if (top && ActiveWindowInternal() != top)
        {
            // Activation sends messages whose handlers may set the focus themselves, even to h, or
            // destroy h. The old focus is therefore read again before going on.
            SetActiveWindowInternal(top);
            old = Win(g_focus) ? g_focus : nullptr;
            if (old == h || !Win(h))
                return;
        }
    }
    g_focus = h;
    if (old)
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
    // The WM_KILLFOCUS handler moved the focus elsewhere. That nested call has sent its own
    // messages, so WM_SETFOCUS for h would be out of date.
    if (g_focus != h)
        return;
    if (WindowRec* w = Win(h))
    {
        if (w->widget)
        {
            g_settingQtFocus = true;
            w->widget->setFocus(Qt::OtherFocusReason);
            g_settingQtFocus = false;
        }
        SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
}

// Forgets every reference to the window without sending messages. A handle left here could later
// be taken for a live window.
void OnWindowDestroyed(HWND h)
{
    if (g_focus == h)
        g_focus = nullptr;
    if (g_active == h)
        g_active = nullptr;
    if (g_capture == h)
        g_capture = nullptr;
    if (g_mouseHwnd == h)
        g_mouseHwnd = nullptr;
    if (g_track.hwnd == h)
        g_track = Tracking{};
    ForgetMoveSizeWindow(h);
    // Text of a key press still waiting for TranslateMessage goes too, as its window can no longer
    // receive the characters.
    g_pendingText.erase(std::remove_if(g_pendingText.begin(), g_pendingText.end(),
                                       [&](const PendingText& p) { return p.msg.hwnd == h; }),
                        g_pendingText.end());
    // A declaration inside a function names a member of the enclosing namespace, so this and the
    // next one refer to functions of pelvar::win.
    void ReleaseWindowDcs(HWND);
    ReleaseWindowDcs(h);
    void ForgetSystemMenu(HWND);
    ForgetSystemMenu(h);
    ForgetUpdateLock(h);
}

// ---- Qt events ----

bool HandleMouseEvent(WinWidget* widget, QEvent* e)
{
    // Every path returns true, also when the event is swallowed. The steps are: update position
    // and key state, find the target, choose the message, activate on a press, note the window,
    // ask for the cursor, run the hooks and deliver.
    auto* me = static_cast<QMouseEvent*>(e);
    QPoint global = me->globalPosition().toPoint();
    UpdateMousePosition(global);
    global = CurrentCursorPos();
    SyncModifiers(me->modifiers());
    SetButtonState(VK_LBUTTON, me->buttons() & Qt::LeftButton);
    SetButtonState(VK_RBUTTON, me->buttons() & Qt::RightButton);
    SetButtonState(VK_MBUTTON, me->buttons() & Qt::MiddleButton);
    // A running move or resize takes the event, but only after the key and button state has been
    // stored, so that the state stays right during the drag.
    if (ContinueMoveSize(me))
        return true;

    Qt::MouseButton b = me->button();
    int kind = 0; // 0 move, 1 down, 2 up, 3 dblclk
    switch (e->type())
    {
    case QEvent::MouseButtonPress:
        kind = 1;
        break;
    case QEvent::MouseButtonRelease:
        kind = 2;
        break;
    case QEvent::MouseButtonDblClick:
        kind = 3;
        break;
    default:
        kind = 0;
    }
    UINT base = 0;
    if (kind)
    {
        if (b == Qt::LeftButton)
            base = WM_LBUTTONDOWN;
        else if (b == Qt::RightButton)
            base = WM_RBUTTONDOWN;
        else if (b == Qt::MiddleButton)
            base = WM_MBUTTONDOWN;
        else
            return true;
    }

    HWND target = widget->Handle();
    int ht = HTCLIENT;
    // With a capture, neither the disabled check nor the hit test is made. The capturing window
    // gets client messages even for points outside it, where the coordinates may be negative.
    bool captured = Win(g_capture) != nullptr;
    if (captured)
    {
        target = g_capture;
    }
    else
    {
        // Disabled windows take no mouse input: a disabled child passes it to its parent, a
        // window inside a disabled one gets nothing.
        for (WindowRec* a = Win(target); a;)
        {
            if (!(a->style & WS_CHILD))
            {
                if (a->style & WS_DISABLED)
                    return true;
                break;
            }
            WindowRec* parent = Win(a->parent);
            // The walk goes on up to the top-level window, so nested cases settle by themselves.
            // For a child in a disabled panel in an enabled window, the target becomes the panel
            // in the first round and the window in the second.
            if (parent && (parent->style & WS_DISABLED))
                target = parent->hwnd;
            else if (a->style & WS_DISABLED)
                target = a->parent;
            a = parent;
        }
        for (;;)
        {
            // The cast to short keeps the sign: HTTRANSPARENT is -1, and an answer of 0xFFFF in
            // the low word must compare equal to it.
            ht = static_cast<int>(static_cast<short>(
                SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y()))));
            WindowRec* tw = Win(target);
            if (!tw)
                return true;
            // A transparent child hands the point to its parent, which is then asked in turn. A
            // top-level window has nobody to pass it to and keeps the answer.
            if (ht == HTTRANSPARENT && (tw->style & WS_CHILD) && Win(tw->parent))
            {
                target = tw->parent;
                continue;
            }
            break;
        }
    }
    WindowRec* tw = Win(target);
    if (!tw)
        return true;

    UINT msg;
    bool client = captured || ht == HTCLIENT;
    if (client)
    {
        // Each button's messages are numbered down, up, double click. From WM_LBUTTONDOWN, 0x201,
        // adding 1 gives the release and adding 2 the double click. A class without CS_DBLCLKS
        // gets the second press as an ordinary one.
        if (kind == 0)
            msg = WM_MOUSEMOVE;
        else if (kind == 1)
            msg = base;
        else if (kind == 2)
            msg = base + 1;
        else
            msg = (tw->cls->style & CS_DBLCLKS) ? base + 2 : base;
    }
    else
    {
        // The non-client messages follow the same order, so the distance carries over:
        // WM_RBUTTONDOWN is 0x204, and 0x204 - 0x201 + 0xA1 gives 0xA4, WM_NCRBUTTONDOWN.
        UINT nc = base ? base - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN : WM_NCMOUSEMOVE;
        msg = kind == 0 ? WM_NCMOUSEMOVE : kind == 1 ? nc : kind == 2 ? nc + 1 : nc + 2;
    }

    // A click activates the window before the press is delivered, so the handler of the press
    // already runs in an active window.
    if (kind == 1 || kind == 3)
    {
        HWND top = TopLevelOf(target);
        WindowRec* topw = Win(top);
        if (top && topw && ActiveWindowInternal() != top && !(topw->exStyle & WS_EX_NOACTIVATE))
        {
            LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                     MAKELPARAM(ht, msg));
            // An answer of 0 counts as consent, for window procedures that do not handle the
            // message. MA_NOACTIVATE skips the activation, yet the press still goes through.
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0)
                SetActiveWindowInternal(top);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return true;
            if (!Win(target))
                return true;
        }
    }

    // Noted before delivery, so that the former window's WM_MOUSELEAVE is posted before the new
    // window gets this event.
    NoteMouseWindow(target, global, msg);
    // A window holding the capture is not asked for a cursor, and a release does not ask either.
    // The second press of a double click is announced as a plain button-down.
    if (!captured && (kind == 0 || kind == 1 || kind == 3))
    {
        if (!SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                         MAKELPARAM(ht, kind == 0 ? WM_MOUSEMOVE : base)))
        {
        }
        if (!Win(target))
            return true;
    }

    if (HooksInstalled(WH_MOUSE))
    {
        MOUSEHOOKSTRUCT mhs{{global.x(), global.y()}, target, static_cast<UINT>(ht), 0};
        if (CallHooks(WH_MOUSE, HC_ACTION, msg, reinterpret_cast<LPARAM>(&mhs)))
            return true;
    }

    MSG m{};
    m.hwnd = target;
    m.message = msg;
    m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
    m.pt = POINT{global.x(), global.y()};
    if (client)
    {
        // Client messages carry client coordinates and the button mask. The non-client ones below
        // carry the hit-test code and screen coordinates.
        QPoint c = global - ScreenOrigin(Win(target));
        m.wParam = MkFlags(me->buttons(), me->modifiers());
        m.lParam = MAKELPARAM(c.x(), c.y());
    }
    else
    {
        m.wParam = static_cast<WPARAM>(ht);
        m.lParam = MAKELPARAM(global.x(), global.y());
    }
    DeliverInput(m);
    return true;
}

bool HandleWheelEvent(WinWidget* widget, QEvent* e)
{
    auto* we = static_cast<QWheelEvent*>(e);
    QPoint global = we->globalPosition().toPoint();
    UpdateMousePosition(global);
    global = CurrentCursorPos();
    SyncModifiers(we->modifiers());
    // The wheel goes to the focus window, not to the one under the pointer. The active window and
    // the receiving widget serve only when there is no focus.
    HWND target = Win(g_focus) ? g_focus : (Win(g_active) ? g_active : widget->Handle());
    QPoint delta = we->angleDelta();
    UINT mk = MkFlags(we->buttons(), we->modifiers());
    MSG m{};
    m.hwnd = target;
    m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
    m.pt = POINT{global.x(), global.y()};
    m.lParam = MAKELPARAM(global.x(), global.y());
    // The mouse hooks hear of the wheel too, as of the buttons.
    if (HooksInstalled(WH_MOUSE))
    {
        MOUSEHOOKSTRUCT mhs{{global.x(), global.y()}, target, HTCLIENT, 0};
        // One hook call stands for the whole event, even if both axes moved, and it names the
        // vertical message in that case. A refusal drops both.
        if (CallHooks(WH_MOUSE, HC_ACTION, delta.y() != 0 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL,
                      reinterpret_cast<LPARAM>(&mhs)))
            return true;
    }
    if (delta.y() != 0)
    {
        m.message = WM_MOUSEWHEEL;
        // The delta goes into the high word with its sign: one notch is 120 away from the user and
        // -120 towards them.
        m.wParam = MAKEWPARAM(mk, static_cast<short>(delta.y()));
        DeliverInput(m);
    }
    // Delivering the vertical message may have destroyed the target.
    if (delta.x() != 0 && Win(target))
    {
        m.message = WM_MOUSEHWHEEL;
        // Qt counts horizontal turns the other way round: WM_MOUSEHWHEEL is positive to the right.
        m.wParam = MAKEWPARAM(mk, static_cast<short>(-delta.x()));
        DeliverInput(m);
    }
    return true;
}

bool HandleKeyEvent(WinWidget* widget, QEvent* e)
{
    auto* k = static_cast<QKeyEvent*>(e);
    bool down = e->type() == QEvent::KeyPress;
    UINT vk = VkFromQt(k);
    Qt::KeyboardModifiers mods = k->modifiers();
    HWND target = Win(g_focus) ? g_focus : (Win(g_active) ? g_active : widget->Handle());
    // Keys without a virtual key, such as letters outside A to Z, send their text straight away,
    // one message per byte. There is no key-down message for TranslateMessage to work from.
    if (!vk)
    {
        if (down && !k->text().isEmpty())
        {
            std::string text = ToGbk(k->text());
            for (unsigned char c : text)
            {
                MSG m{};
                m.hwnd = target;
                m.message = (mods & Qt::AltModifier) ? WM_SYSCHAR : WM_CHAR;
                m.wParam = c;
                m.lParam = 1;
                m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
                DeliverInput(m);
                if (!Win(target))
                    break;
            }
        }
        return true;
    }
    // Read before SetKeyDown overwrites it, because bit 30 of lParam tells whether the key was
    // down before this message.
    bool wasDown = (g_keyState[vk] & 0x8000) != 0;
    SetKeyDown(static_cast<int>(vk), down);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
    {
        // The event is not asked which side was pressed, so the left-hand code stands for both.
        // GetKeyState combines it with the general one.
        int left = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        SetKeyDown(left, down);
    }
    else
        SyncModifiers(mods);
    bool alt = (mods & Qt::AltModifier) || (vk == VK_MENU && down);
    // Alt makes a key a system key, but Ctrl+Alt does not, as AltGr characters arrive that way.
    // F10 is a system key even without Alt.
    bool sys = (alt && !(mods & Qt::ControlModifier)) || vk == VK_F10;
    bool keypad = mods & Qt::KeypadModifier;
    UINT scan = k->nativeScanCode() & 0xFF;
    // Bit 0 is the repeat count of 1, and the scan code fills bits 16 to 23. With scan code 0x1E,
    // a first press without Alt gives 0x001E0001 and its release 0xC01E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    // The Enter key of the keypad shares VK_RETURN with the main one, so only the Qt key code
    // tells that it is extended.
    if (IsExtendedKey(vk, keypad) || (k->key() == Qt::Key_Enter))
        lp |= 1 << 24;
    if (alt)
        lp |= 1 << 29;
    if (down ? (k->isAutoRepeat() || wasDown) : true)
        lp |= 1 << 30;
    if (!down)
        lp |= static_cast<LPARAM>(1u << 31);
    lp &= 0xFFFFFFFF;

    MSG m{};
    m.hwnd = target;
    m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = vk;
    m.lParam = lp;
    m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
    m.pt = POINT{CurrentCursorPos().x(), CurrentCursorPos().y()};
    // A hook that refuses the key also stops the hot key and the text, but the key state stored
    // above remains.
    if (HooksInstalled(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, HC_ACTION, vk, lp))
        return true;
    // A press that fires a hot key goes no further. Its release is still delivered, since only
    // presses are checked.
    if (down && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && DispatchHotKey(vk))
        return true;
    if (down)
    {
        std::string text = ToGbk(k->text());
        // Qt may give the Delete key a character, but under Windows it produces no WM_CHAR.
        if (!text.empty() && static_cast<unsigned char>(text[0]) == 0x7F)
            text.clear();
        if (text.empty())
        {
            // Control characters are counted from Ctrl+A as 1, so Ctrl+C gives 'C' - 'A' + 1 = 3.
            if ((mods & Qt::ControlModifier) && vk >= 'A' && vk <= 'Z')
                text.assign(1, static_cast<char>(vk - 'A' + 1));
            else if (vk == VK_RETURN)
                text = "\r";
            else if (vk == VK_ESCAPE)
                text = "\x1b";
            else if (vk == VK_BACK)
                text = "\b";
            else if (vk == VK_TAB)
                text = "\t";
        }
        // Windows programs expect a carriage return from the Enter key.
        if (text == "\n")
            text = "\r";
        if (!text.empty())
        {
            // Queued before delivery, because the receiver may call TranslateMessage as soon as it
            // has the message.
            g_pendingText.push_back({m, text});
            // A program that never translates its key messages would let the queue grow without
            // end. Beyond 64 entries the oldest is dropped.
            if (g_pendingText.size() > 64)
                g_pendingText.pop_front();
        }
    }
    DeliverInput(m);
    return true;
}

bool HandleInputMethodEvent(WinWidget* widget, QEvent* e)
{
    auto* ie = static_cast<QInputMethodEvent*>(e);
    // Without a commit string the event only changes the composition, for which no message is
    // sent.
    if (ie->commitString().isEmpty())
        return true;
    HWND target = Win(g_focus) ? g_focus : widget->Handle();
    std::string text = ToGbk(ie->commitString());
    // One WM_CHAR per byte: a character that ToGbk turns into two bytes arrives as two messages in
    // order, and the window puts them together.
    for (unsigned char c : text)
    {
        MSG m{};
        m.hwnd = target;
        m.message = WM_CHAR;
        m.wParam = c;
        m.lParam = 1;
        m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
        DeliverInput(m);
        if (!Win(target))
            break;
    }
    return true;
}

void HandleLeaveEvent(WinWidget*)
{
    // With a capture or a manual move under way, the mouse still belongs to its window although it
    // is outside, so no leave is reported.
    if (Win(g_capture) || ManualMoveActive())
        return;
    NoteMouseWindow(nullptr, CurrentCursorPos(), WM_NULL);
}

} // namespace pelvar::win

using namespace pelvar::win;

// Posts the characters queued for exactly this key message. The entry is used up, so a second call
// with the same message returns FALSE, as does a key that has no text, such as an arrow.
BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    for (auto it = g_pendingText.begin(); it != g_pendingText.end(); ++it)
    {
        const MSG& k = it->msg;
        // All five fields must agree, because the same key may wait in the queue several times.
        // The time and lParam tell the presses apart.
        if (k.hwnd == lpMsg->hwnd && k.message == lpMsg->message && k.wParam == lpMsg->wParam &&
            k.lParam == lpMsg->lParam && k.time == lpMsg->time)
        {
            // Copied first, since erasing the entry destroys its text.
            std::string text = it->text;
            g_pendingText.erase(it);
            for (unsigned char c : text)
            {
                MSG m{};
                m.hwnd = lpMsg->hwnd;
                m.message = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
                m.wParam = c;
                m.lParam = lpMsg->lParam;
                m.time = lpMsg->time;
                m.pt = lpMsg->pt;
                PostInternal(m);
            }
            return TRUE;
        }
    }
    return FALSE;
}

// A child stands for its top-level window. A handle that leads to no top-level window changes
// nothing and returns null.
HWND SetActiveWindow(HWND hWnd)
{
    HWND top = TopLevelOf(hWnd);
    if (hWnd && !top)
        return nullptr;
    return SetActiveWindowInternal(top);
}

HWND GetActiveWindow()
{
    return ActiveWindowInternal();
}

// Only our own windows are known here, so the result is null while none of them is active.
HWND GetForegroundWindow()
{
    return ActiveWindowInternal();
}

// A window of another process is passed on to that side. For our own, TRUE means only that the
// window exists, since a hook may still have kept the activation from it.
BOOL SetForegroundWindow(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallSetForeground, hWnd, 0, nullptr) ? TRUE : FALSE;
    HWND top = TopLevelOf(hWnd);
    if (!top)
        return FALSE;
    SetActiveWindowInternal(top);
    if (WindowRec* w = Win(top); w && w->widget && !pelvar::IsOffscreenPlatform())
        w->widget->raise();
    return TRUE;
}

HWND SetFocus(HWND hWnd)
{
    // Taken before the change, as this is what the caller gets back. It is also returned if a hook
    // refused the new focus.
    HWND old = Win(g_focus) ? g_focus : nullptr;
    if (hWnd && !Win(hWnd))
        return nullptr;
    SetFocusInternal(hWnd, false);
    return old;
}

HWND GetFocus()
{
    return Win(g_focus) ? g_focus : nullptr;
}

HWND SetCapture(HWND hWnd)
{
    HWND old = Win(g_capture) ? g_capture : nullptr;
    // An unknown or null handle does not end the capture. Only ReleaseCapture does that.
    if (!Win(hWnd))
        return old;
    g_capture = hWnd;
    if (old && old != hWnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    // The loser's WM_CAPTURECHANGED handler may have moved or released the capture, so the mouse
    // is grabbed only if hWnd still holds it.
    if (WindowRec* w = Win(hWnd); w && w->widget && w->widget->isVisible() &&
                                  !pelvar::IsOffscreenPlatform() && g_capture == hWnd)
        w->widget->grabMouse();
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = Win(g_capture) ? g_capture : nullptr;
    // Cleared before the message goes out, so that a handler calling ReleaseCapture again finds
    // nothing to release and does not loop.
    g_capture = nullptr;
    if (WindowRec* w = Win(old); w && w->widget && QWidget::mouseGrabber() == w->widget)
        w->widget->releaseMouse();
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return Win(g_capture) ? g_capture : nullptr;
}

SHORT GetKeyState(int nVirtKey)
{
    if (nVirtKey <= 0 || nVirtKey > 255)
        return 0;
    if (nVirtKey == VK_SHIFT || nVirtKey == VK_CONTROL || nVirtKey == VK_MENU)
    {
        int l = nVirtKey == VK_SHIFT ? VK_LSHIFT : nVirtKey == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
        SHORT s = g_keyState[nVirtKey];
        // The right-hand code follows the left-hand one, so l + 1 is VK_RSHIFT for VK_LSHIFT.
        // Either side being down makes the general key count as down; the toggle bit comes from
        // the general key alone.
        if ((g_keyState[l] | g_keyState[l + 1]) & 0x8000)
            s = static_cast<SHORT>(s | 0x8000);
        return s;
    }
    return g_keyState[nVirtKey];
}

SHORT GetAsyncKeyState(int vKey)
{
    // Qt's GUI state may be queried only from the UI thread. Other threads get the state stored
    // from the last events.
    if (!IsUiThread())
        return static_cast<SHORT>(GetKeyState(vKey) & 0x8000);
    if (QGuiApplication::instance() && !pelvar::IsOffscreenPlatform())
    {
        // Asks the window system directly, so a modifier is seen before its event has been
        // handled. Qt does not separate the sides, so the left and right codes give the same
        // answer.
        Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        switch (vKey)
        {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
            return (mods & Qt::ShiftModifier) ? static_cast<SHORT>(0x8000) : 0;
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
            return (mods & Qt::ControlModifier) ? static_cast<SHORT>(0x8000) : 0;
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
            return (mods & Qt::AltModifier) ? static_cast<SHORT>(0x8000) : 0;
        case VK_LBUTTON:
            return (buttons & Qt::LeftButton) ? static_cast<SHORT>(0x8000) : 0;
        case VK_RBUTTON:
            return (buttons & Qt::RightButton) ? static_cast<SHORT>(0x8000) : 0;
        case VK_MBUTTON:
            return (buttons & Qt::MiddleButton) ? static_cast<SHORT>(0x8000) : 0;
        }
    }
    return static_cast<SHORT>(GetKeyState(vKey) & 0x8000);
}

// Queries are answered first and need no valid window, then come cancellations, then new requests.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT t)
{
    if (!t || t->cbSize < sizeof(TRACKMOUSEEVENT))
        return FALSE;
    if (t->dwFlags & TME_QUERY)
    {
        t->dwFlags = g_track.flags;
        t->hwndTrack = g_track.hwnd;
        t->dwHoverTime = g_track.hoverTime;
        return TRUE;
    }
    if (!Win(t->hwndTrack))
        return FALSE;
    if (t->dwFlags & TME_CANCEL)
    {
        if (g_track.hwnd == t->hwndTrack)
        {
            // Only the kinds named are cancelled: dropping TME_HOVER leaves a leave request
            // standing. The slot is reset once both are gone.
            g_track.flags &= ~(t->dwFlags & (TME_HOVER | TME_LEAVE));
            if (!g_track.flags)
                g_track = Tracking{};
        }
        return TRUE;
    }
    DWORD flags = t->dwFlags & (TME_HOVER | TME_LEAVE);
    if (g_mouseHwnd != t->hwndTrack)
    {
        // The mouse is not over the window: the leave is reported at once.
        if (flags & TME_LEAVE)
        {
            MSG m{};
            m.hwnd = t->hwndTrack;
            m.message = WM_MOUSELEAVE;
            m.time = static_cast<DWORD>(pelvar::Clock().TickMs());
            PostInternal(m);
        }
        return TRUE;
    }
    // A request for another window replaces the old one, whereas one for the same window adds to
    // it, so hover and leave can be asked for in separate calls.
    if (g_track.hwnd != t->hwndTrack)
        g_track = Tracking{};
    g_track.hwnd = t->hwndTrack;
    g_track.flags |= flags;
    if (flags & TME_HOVER)
    {
        g_track.hoverTime = t->dwHoverTime == HOVER_DEFAULT ? 400 : t->dwHoverTime;
        g_track.hoverStart = pelvar::Clock().TickMs();
        g_track.hoverPos = CurrentCursorPos();
        RearmTimers();
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    QPoint p = CurrentCursorPos();
    *lpPoint = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL SetCursorPos(int X, int Y)
{
    // Stored at once, so that GetCursorPos gives the new point without waiting for Qt's mouse
    // event.
    g_cursorPos = ClampToCursorClip(QPoint(X, Y));
    g_cursorKnown = true;
    if (QGuiApplication::instance())
        QCursor::setPos(g_cursorPos);
    return TRUE;
}

BOOL ClipCursor(const RECT* lpRect)
{
    if (!lpRect)
    {
        g_clipCursor = false;
        return TRUE;
    }
    g_clipCursor = true;
    g_clipRect = ToQRect(*lpRect);
    // Pulls the stored position inside the new rectangle. The pointer on the screen is not moved
    // by this.
    if (g_cursorKnown)
        g_cursorPos = ClampToCursorClip(g_cursorPos);
    return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    if (g_clipCursor)
        *lpRect = ToRECT(g_clipRect);
    else
        *lpRect = RECT{-32768, -32768, 32767, 32767};
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR old = g_cursor;
    g_cursor = hCursor;
    // Shown immediately if the mouse is over one of our windows. Otherwise the handle is only
    // remembered.
    if (g_mouseHwnd)
        ApplyCursorToWidget(g_mouseHwnd);
    return old;
}

HCURSOR GetCursor()
{
    return g_cursor;
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName)
{
    if (!IS_INTRESOURCE(lpCursorName))
        return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
    // The program's own cursors by id; the handle carries the id, as for the system's.
    std::vector<BYTE> data;
    // Ids below 0x8000 keep these handles under 0x68000, where those of LoadIcon begin. The data
    // read here only proves that the resource exists. The program's own cursor wins over a system
    // one with the same id.
    if (hInstance && id < 0x8000 &&
        pelvar::FindImageResource(IMAGE_CURSOR, static_cast<UINT>(id), data))
        return reinterpret_cast<HCURSOR>(0x60000 + id);
    if (id < 32512 || id > 32651)
        return nullptr;
    return reinterpret_cast<HCURSOR>(0x60000 + id);
}

// Gives out a handle without checking that the icon exists.
HICON LoadIcon(HINSTANCE, LPCTSTR lpIconName)
{
    if (!IS_INTRESOURCE(lpIconName))
        return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(lpIconName);
    return reinterpret_cast<HICON>(0x68000 + id);
}

int ShowCursor(BOOL bShow)
{
    int before = g_showCursorCount;
    g_showCursorCount += bShow ? 1 : -1;
    if (QGuiApplication::instance())
    {
        // Qt keeps override cursors on a stack, so one is pushed only on the way from 0 to -1 and
        // popped only on the way from -1 to 0. Going on to -2 and back changes just the count.
        if (before >= 0 && g_showCursorCount < 0)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        else if (before < 0 && g_showCursorCount >= 0)
            QGuiApplication::restoreOverrideCursor();
    }
    return g_showCursorCount;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    FreeIcon(hCursor);
    return TRUE;
}

BOOL DestroyIcon(HICON hIcon)
{
    FreeIcon(hIcon);
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return 500;
}

BOOL MessageBeep(UINT)
{
    if (QGuiApplication::instance() && !pelvar::IsOffscreenPlatform())
        QApplication::beep();
    return TRUE;
}

namespace
{
struct HotKey
{
    HWND hwnd;
    int id;
    // Only the low four bits, Alt, Control, Shift and Win, are kept. MOD_CONTROL with
    // MOD_NOREPEAT, 0x4002, is stored as 2.
    UINT mods;
    UINT vk;
};
std::vector<HotKey> g_hotKeys;
} // namespace

// Global hot keys are grabbed on the desktop where it is X11 (GlobalHotKey.cpp); they are also
// kept here, so that registration succeeds and ids are unique, and fire while one of our
// windows has the keyboard where the desktop gives no grab.
BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk)
{
    // Two things must be unique: the id within its window, and the key combination across all
    // windows.
    for (const HotKey& h : g_hotKeys)
        if ((h.hwnd == hWnd && h.id == id) || (h.mods == (fsModifiers & 0xF) && h.vk == vk))
        {
            SetLastError(1409); // ERROR_HOTKEY_ALREADY_REGISTERED
            return FALSE;
        }
    g_hotKeys.push_back({hWnd, id, fsModifiers & 0xF, vk});
    GrabGlobalHotKey(hWnd, id, fsModifiers & 0xF, vk);
    return TRUE;
}

BOOL UnregisterHotKey(HWND hWnd, int id)
{
    // The same id may belong to several windows, so both must match. FALSE means no such hot key
    // was registered.
    auto it = std::find_if(g_hotKeys.begin(), g_hotKeys.end(),
                           [&](const HotKey& h) { return h.hwnd == hWnd && h.id == id; });
    if (it == g_hotKeys.end())
        return FALSE;
    g_hotKeys.erase(it);
    UngrabGlobalHotKey(hWnd, id);
    return TRUE;
}

namespace pelvar::win
{
// A key press that matches a registered hot key becomes WM_HOTKEY to its window.
bool DispatchHotKey(UINT vk)
{
    // Read from the stored key state, which HandleKeyEvent has brought up to date before calling.
    UINT mods = 0;
    if (GetKeyState(VK_MENU) & 0x8000)
        mods |= MOD_ALT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        mods |= MOD_CONTROL;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        mods |= MOD_SHIFT;
    // The modifiers must match exactly, so Ctrl+Shift+K does not fire a hot key registered for
    // Ctrl+K.
    for (const HotKey& h : g_hotKeys)
        if (h.vk == vk && h.mods == mods)
        {
            PostMessage(h.hwnd, WM_HOTKEY, static_cast<WPARAM>(h.id), MAKELPARAM(mods, vk));
            return true;
        }
    return false;
}
} // namespace pelvar::win
