#pragma once
// Internal state of the window layer: the window and class tables, the UI thread's message
// queue, focus/capture/mouse state. Shared by the sources of platform/win/qt only.
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/user/WinUser.h"
#include "platform/win/gdi/Gdi.h"

class QPainter;

namespace pelvar::win
{

class WinWidget;

QString FromGbk(const char* s, int len = -1);
std::string ToGbk(const QString& s);
// The characters of a GBK text: bytes each takes and UTF-16 units it becomes.
struct GbkChar
{
    int bytes;
    int units;
};
std::vector<GbkChar> SplitGbk(const char* s, int len);
// Case-insensitive key of an ASCII/GBK name (ASCII letters folded).
std::string FoldName(const char* s);

inline QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline RECT ToRECT(const QRect& r)
{
    RECT o{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return o;
}

struct ClassRec
{
    std::string name;
    std::string key; // folded name
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HICON hIconSm = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    std::string menuName;
    std::vector<BYTE> extra;
};

struct SubclassEntry
{
    SUBCLASSPROC proc;
    UINT_PTR id;
    DWORD_PTR refData;
};

enum class ShowState
{
    Normal,
    Minimized,
    Maximized
};

struct WindowRec
{
    HWND hwnd = nullptr;
    std::shared_ptr<ClassRec> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // WS_CHILD windows only
    HWND owner = nullptr;  // top-level windows only
    // A window of ours placed in a window of another process (SetParent with a foreign
    // handle): it stays one of our top-level windows here, GetParent answers that handle.
    HWND foreignParent = nullptr;
    // Windows of other processes placed in this one, as foreign handles (dead ones are dropped
    // when met).
    std::vector<HWND> foreignChildren;
    // Those of them hidden here while this window was off the screen, to be shown again.
    std::vector<HWND> foreignHidden;
    std::vector<HWND> children; // z-order, topmost first
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE hInstance = nullptr;
    std::vector<BYTE> extra;
    std::string text;
    std::vector<std::pair<std::string, HANDLE>> props;
    QRect rect; // relative to the parent's client area, or the screen for top-levels
    WinWidget* widget = nullptr;
    QImage image; // the backing image, client-sized (see backingDue)
    // A backing image (a layered window's aside) is made at its first use (RealizeBacking),
    // not at each size change of a layout that is still settling: `image` then still holds the
    // picture of before, the size and format it is to have wait here, and backingKept is the part
    // of the old picture that every size since has covered (what is kept when it is made).
    bool backingDue = false;
    QSize backingSize;
    QImage::Format backingFormat = QImage::Format_RGB32;
    QSize backingKept;
    // The non-client area of a top-level window whose WM_NCCALCSIZE put the client rectangle
    // inside the window rectangle: the margins around the client, and the window-sized image
    // that WM_NCPAINT draws on through GetWindowDC (the client part of it is never shown).
    // Empty for every other window, whose window rectangle is its client rectangle.
    QMargins ncFrame;
    QImage ncImage;
    bool ncPaint = false; // a WM_NCPAINT is due
    // The frame image is to be made again at the window's size: at its first use, as the
    // client's (RealizeBacking).
    bool ncDue = false;
    bool ncActive = false; // the frame's look: what the last WM_NCACTIVATE said
    QRegion update;
    bool erase = false;
    bool internalPaint = false;
    ShowState state = ShowState::Normal;
    QRect restoreRect;
    bool redraw = true;
    bool destroying = false;
    bool created = false;
    bool settingGeometry = false;
    // comctl32-style subclass chain, newest last
    std::vector<SubclassEntry> subclasses;
    WNDPROC subclassNext = nullptr;
    HICON iconSmall = nullptr;
    HICON iconBig = nullptr;
    HFONT font = nullptr;
    // dialogs
    bool isDialog = false;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    LRESULT dlgMsgResult = 0;
    DLGPROC dlgProc = nullptr;
    LONG_PTR dlgUser = 0;
    // layered windows: how the backing image is shown (Layered.cpp)
    enum class Layered
    {
        None,       // not yet set up: the image as it is
        Attributes, // SetLayeredWindowAttributes: opaque, colour key, constant alpha
        Update      // UpdateLayeredWindow: the image holds per-pixel alpha; no WM_PAINT
    } layered = Layered::None;
    DWORD layeredFlags = 0; // LWA_* or ULW_*
    COLORREF layeredKey = 0;
    BYTE layeredAlpha = 255;
    QRegion layeredShape; // the pixels a keyed or per-pixel window shows; empty: no shape
    // Where the window system cannot blend, a see-through layered window paints itself over a
    // picture of our windows below it (window coordinates, opaque), taken again when stale.
    QImage backdrop;
    bool backdropStale = true;
    // the window's own scroll bars (SB_HORZ, SB_VERT): state only (ScrollInfo.cpp)
    SCROLLINFO scroll[2] = {};
};

// The client area's offset inside the window rectangle and its size (the window's size less
// its non-client frame).
inline QPoint ClientOffset(const WindowRec* w)
{
    return QPoint(w->ncFrame.left(), w->ncFrame.top());
}
inline QSize ClientSize(const WindowRec* w)
{
    const QSize s = w->rect.size().shrunkBy(w->ncFrame);
    return QSize(s.width() < 0 ? 0 : s.width(), s.height() < 0 ? 0 : s.height());
}
inline bool HasNonClient(const WindowRec* w)
{
    return !w->ncFrame.isNull();
}

// The frame that the default window procedure gives a top-level dialog ("#32770") with both
// caption bits: a plain caption and a fixed border (zero margins for every other window). The
// dialog functions size such a dialog's window so that its client keeps the template's size.
QMargins DefaultDialogFrame(const char* className, DWORD style);

// ---- window table ----
WindowRec* AddWindowRecord(std::unique_ptr<WindowRec> rec);
void RemoveWindowRecord(HWND h);
std::vector<HWND> AllWindows();
ATOM RegisterClassRecord(std::shared_ptr<ClassRec> cls);
bool UnregisterClassRecord(LPCTSTR name);
HWND DesktopHandle();
void SetDestroyedListener(void (*listener)(HWND));
// Deletes the widgets of destroyed windows once no event handler of theirs is running.
void FlushZombieWidgets();
int WidgetEventDepth();
// Applies a window's rectangle to its widget (guarded against the echo).
void PushGeometry(WindowRec* w);
// Moves/sizes a window with WM_WINDOWPOSCHANGING/CHANGED (the SetWindowPos path).
BOOL SetWindowPosInternal(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags,
                          bool fromQt);
HWND SetActiveWindowInternal(HWND h);
// Starts a move or resize of a top-level window. byMouse: a press on its caption or a border
// asked for it, and the window manager is handed it only once the pointer is dragged.
void StartManualMoveSize(HWND top, int hitTest, const QPoint& globalStart, bool byMouse);
WindowRec* Win(HWND h); // UI thread; nullptr when not a live window
// The same for a caller known to run on the UI thread (the paint walks over every window).
WindowRec* WinOnUiThread(HWND h);
bool IsLiveWindow(HWND h); // any thread
bool IsUiThread();
std::vector<HWND>& TopLevels(); // z-order, topmost first
// The client area origin of a window in screen coordinates.
QPoint ScreenOrigin(const WindowRec* w);
// The window rectangle's origin in screen coordinates (the client origin less the frame).
QPoint WindowOrigin(const WindowRec* w);
// Asks a top-level window for its client rectangle (WM_NCCALCSIZE) after its rectangle or frame
// changed, and applies the answer: the backing images, the children's places, a WM_NCPAINT.
// calcValidRects is FALSE at creation, TRUE from SetWindowPos. Returns false when the window
// was destroyed meanwhile.
bool CalcNonClient(HWND h, bool calcValidRects, const QRect& oldRect);
bool IsVisibleChain(const WindowRec* w);
// Visible and drawing by its own flags alone: what a walk down from a visible window asks of
// each child, whose parents it has already seen visible.
bool IsShownItself(const WindowRec* w);
HWND TopLevelOf(HWND h);
std::shared_ptr<ClassRec> FindClass(LPCTSTR name);

// ---- messages ----
LRESULT CallProc(WindowRec* w, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs an input or queued message the way a message loop would: WH_GETMESSAGE hooks, the
// message filters of open modal loops, the program's pre-translation, then dispatch.
void PumpOne(MSG& msg);
// Input messages produced from Qt events. While code runs its own GetMessage/PeekMessage loop
// they are queued for it; otherwise they are pumped at once.
void DeliverInput(MSG& msg);
void WakeQueue();
int ManualPumpDepth();
void SchedulePaint();
bool PaintPending();
// Sends WM_PAINT to every visible window that has an update region (parents first).
void PaintAll();
void PaintWindowNow(HWND h);
void FireDueTimers();
void CancelTimersOf(HWND h);
void InitTimerService();

// ---- hooks ----
bool HooksInstalled(int idHook);
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);

// ---- painting ----
void InvalidateRegion(WindowRec* w, const QRegion& rgn, bool erase);
// Whether the window's painting is held by LockWindowUpdate (it or an ancestor is locked).
bool PaintHeld(const WindowRec* w);
// A destroyed window gives up its lock.
void ForgetUpdateLock(HWND h);
// Sizes the client image to the client size (and the non-client image to the window size).
// The client image of a window that is not layered is only marked due; every reader of
// `image` calls RealizeBacking first.
void ResizeBacking(WindowRec* w);
void RealizeBacking(WindowRec* w);
void ShowImageOnScreen(WindowRec* w, const QRegion& rgn);
QRegion* RegionOf(HRGN h);

// ---- input ----
void OnWindowDestroyed(HWND h);
void SetFocusInternal(HWND h, bool fromQt);
void OnTopLevelActivated(HWND h, bool active);
HWND ActiveWindowInternal();
void UpdateMousePosition(const QPoint& global);
QPoint CurrentCursorPos();
void NoteMouseWindow(HWND h, const QPoint& global, UINT msg);
void ApplyCursorToWidget(HWND h);
bool ManualMoveActive();
void SetKeyDown(int vk, bool down);

// ---- desktop-wide hot keys (GlobalHotKey.cpp) ----
// Grabs the key on the X11 desktop for WM_HOTKEY to the window; false where that cannot be
// (another desktop, a key held by another program, a key that is not a letter, digit or F-key).
bool GrabGlobalHotKey(HWND hwnd, int id, UINT mods, UINT vk);
void UngrabGlobalHotKey(HWND hwnd, int id);

// ---- dialogs ----
void RunModalLoopFor(HWND dlg);
int ModalDepth();
void EndAllModalLoops();

// ---- layered windows (Layered.cpp) ----
// The window's image as the screen shows it (premultiplied ARGB): for a layered window with its
// colour key and alpha applied, else the backing image. Without the constant alpha: what the
// window's surface holds, the constant alpha being the window's opacity instead.
QImage ComposedImage(const WindowRec* w, bool constantAlpha = true);
// What a layered window's widget shows (premultiplied ARGB, window coordinates): its frame, when
// it has one, with the client composed into it without the constant alpha.
QImage LayeredSurfaceImage(const WindowRec* w);
// The opacity a layered window's constant alpha asks of the window system (1 for none).
double LayeredOpacity(const WindowRec* w);
// Hands that opacity to the window's widget.
void ApplyLayeredOpacity(WindowRec* w);
// Whether a pixel of a layered top-level window (client coordinates) is its colour key: the
// screen shows what lies under it there, and the mouse reaches that too.
bool IsSeeThroughPixel(const WindowRec* w, const QPoint& pt);
// Gives a colour-keyed layered window's widget the shape of its pixels other than the key, so
// that the window system shows and hit-tests it as Windows does; other windows keep no shape.
void UpdateLayeredShape(WindowRec* w, const QImage& composed);
// Whether a layered top-level window is see-through (a constant alpha below 255 or per-pixel
// alpha) on a desktop that cannot blend it: it then paints itself as the blend of its surface
// with the picture of our windows below it.
bool BlendsOverBackdrop(const WindowRec* w);
// Asks for that picture to be taken again before the window's next paint (shown, moved, sized,
// its layered attributes changed) and repaints the window.
void MarkBackdropStale(WindowRec* w);
// Paints a layered window's widget: its surface, over its backdrop where it blends its own.
void PaintLayeredWidget(WindowRec* w, QPainter& p, const QRegion& region);
// A window's picture changed on the screen: windows blending over it take theirs again soon.
void NoteShownChange(const WindowRec* w);
// A window as the screen shows it: its frame and client with its visible children composed
// over it, transparent where a layered window is (GuiApplication.cpp). Null for a window
// without an image.
QImage ComposeWindowImage(HWND hwnd);

// ---- windows of our other processes (WindowChannel.cpp) ----
// A foreign handle names a window of another of our processes: a tag bit, the process id and
// the window's number in that process.
bool IsForeignWindow(HWND h);
DWORD ForeignProcessId(HWND h);
// Starts listening for the other processes (once; on the UI thread).
void StartWindowChannel();
// The first top-level window of another process matching class and title (either may be null).
HWND ForeignFindWindow(LPCTSTR cls, LPCTSTR title);
// Sends (waiting for the result) or posts a message to a foreign window; WM_COPYDATA's record
// is carried. delivered tells whether the other process took it.
LRESULT ForeignSend(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool post, bool* delivered);
bool ForeignPostThread(DWORD tid, UINT msg, WPARAM wp, LPARAM lp);
enum ForeignCallOp
{
    kCallIsWindow = 1,
    kCallIsVisible,
    kCallIsIconic,
    kCallIsZoomed,
    kCallThreadId,
    kCallGetText,
    kCallClassName,
    kCallShowWindow,
    kCallSetForeground,
    kCallBringToTop,
    kCallLastActivePopup,
    kCallGetProp,       // name: the property
    kCallGetWindowLong, // argument: the index (numbers only, never a pointer)
    kCallSetWindowPos,  // argument: the flags; more: x, y, cx, cy, insert after
    kCallAdoptChild,    // argument: the child's number in the sender's process
    kCallReleaseChild,  // the same
};
// What a call carries besides its argument.
struct ForeignCallMore
{
    std::string name;
    std::vector<int64_t> values;
};
// Runs one of the window functions above on a window of the other process (ForeignCall) or of
// this one (LocalCall); text receives a window text or class name.
LONG_PTR ForeignCall(int op, HWND h, LONG_PTR arg, std::string* text,
                     const ForeignCallMore& more = {});
// senderPid: the process asking (the child's process for adopt and release).
LONG_PTR LocalCall(int op, HWND h, LONG_PTR arg, std::string* text,
                   const ForeignCallMore& more = {}, DWORD senderPid = 0);
// The live windows of other processes placed in a window of ours (dead ones dropped).
std::vector<HWND> LiveForeignChildren(HWND parent);
// A foreign handle's number in its own process.
uint32_t ForeignWindowNumber(HWND h);
// FindWindow among this process's top-level windows only.
HWND FindLocalTopLevel(LPCTSTR cls, LPCTSTR title);
// PostThreadMessage to a thread of this process only.
BOOL PostLocalThreadMessage(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);

} // namespace pelvar::win
