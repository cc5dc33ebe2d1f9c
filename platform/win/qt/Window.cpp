// Windows: creation and destruction, hierarchy, geometry, visibility, z-order, text,
// properties and window longs.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>

#include "platform/win/GuiApplication.h"
#include "platform/win/qt/WinCore.h"
#include "platform/win/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Keeps the tree of windows behind the Win32 window calls. A WindowRec, found by its handle, holds
// style, rectangle, order and text, and a Qt widget, which message-only windows lack, is pushed to
// match it. Sibling lists run from front to back and decide stacking, searching and hit testing.
// Creating, moving, showing and destroying send messages whose handlers may destroy the window, so
// a record pointer has to be looked up again after a send. Several calls pass handles of other
// processes on through ForeignCall.
void (*g_destroyedListener)(HWND) = nullptr;
// Widgets of destroyed windows wait here until FlushZombieWidgets. A window can be destroyed from
// inside its own widget's event handler, and deleting the widget there would free an object that
// is still running.
std::vector<WinWidget*> g_zombieWidgets;

// The primary screen without the space taken by panels. With no screen at all a fixed 800 x 600
// keeps sizes derived from it usable.
QRect WorkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

QRect ScreenRect()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

// Finds the list that holds a window's z-order: the parent's children for a child, the top-level
// list otherwise. The choice hangs on WS_CHILD and the parent field, so a window must be taken out
// of its list before either changes. The result is null when a child's parent is gone.
std::vector<HWND>* SiblingList(WindowRec* w)
{
    if (w->style & WS_CHILD)
    {
        WindowRec* p = Win(w->parent);
        return p ? &p->children : nullptr;
    }
    return &TopLevels();
}

// A child does not count even if it carries the style bit, since the topmost band exists only
// among top-level windows.
bool IsTopmost(HWND h)
{
    WindowRec* w = Win(h);
    return w && !(w->style & WS_CHILD) && (w->exStyle & WS_EX_TOPMOST);
}

// Mirrors a window's place in its sibling list onto the Qt stacking order.
void SyncStacking(WindowRec* w)
{
    if (!w->widget)
        return;
    std::vector<HWND>* list = SiblingList(w);
    if (!list)
        return;
    auto it = std::find(list->begin(), list->end(), w->hwnd);
    if (it == list->end())
        return;
    if (w->style & WS_CHILD)
    {
        // The front child is raised; another goes directly under the sibling before it in the
        // list, so one widget moves and the others keep their order. If that sibling has no
        // widget, nothing is moved.
        if (it == list->begin())
            w->widget->raise();
        else if (WindowRec* above = Win(*(it - 1)); above && above->widget)
            w->widget->stackUnder(above->widget);
    }
    else if ((it == list->begin() || (w->exStyle & WS_EX_TOPMOST)) && w->widget->isVisible() &&
             !pelvar::IsOffscreenPlatform())
    {
        // Qt's offscreen platform has no stacking; our own list is the order there.
        w->widget->raise();
    }
}

// Moves a window to its place in the sibling list, sets or clears the topmost style when asked to,
// and then restacks the widget. The window is taken out first, so positions are counted without
// it. With A topmost in the list A, B, C, sending C to HWND_TOP leaves A, B, steps over A to
// position 1 and gives A, C, B.
void PlaceInZOrder(WindowRec* w, HWND after)
{
    std::vector<HWND>* list = SiblingList(w);
    if (!list)
        return;
    auto cur = std::find(list->begin(), list->end(), w->hwnd);
    if (cur != list->end())
        list->erase(cur);
    bool top = !(w->style & WS_CHILD);
    if (after == HWND_TOPMOST && top)
    {
        w->exStyle |= WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    else if (after == HWND_NOTOPMOST && top)
    {
        w->exStyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    size_t pos = 0;
    if (after == HWND_TOP)
    {
        // Non-topmost windows go below the topmost band.
        if (top && !(w->exStyle & WS_EX_TOPMOST))
            while (pos < list->size() && IsTopmost((*list)[pos]))
                ++pos;
    }
    else if (after == HWND_BOTTOM)
    {
        pos = list->size();
    }
    else
    {
        auto a = std::find(list->begin(), list->end(), after);
        // One past the named sibling, so the window lands directly below it. A handle that is not
        // in the list gives position 0, the front.
        pos = a == list->end() ? 0 : static_cast<size_t>(a - list->begin()) + 1;
    }
    list->insert(list->begin() + static_cast<long>(std::min(pos, list->size())), w->hwnd);
    SyncStacking(w);
}

void CreateBackingWidget(WindowRec* w, bool messageOnly)
{
    // The missing widget is also the mark by which FindWindowEx recognises message-only windows.
    if (messageOnly)
        return;
    QWidget* parentWidget = nullptr;
    Qt::WindowFlags flags;
    if (w->style & WS_CHILD)
    {
        WindowRec* p = Win(w->parent);
        parentWidget = p ? p->widget : nullptr;
        flags = Qt::Widget;
    }
    else
    {
        flags = (w->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
        flags |= Qt::FramelessWindowHint;
        if (w->exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        if (w->exStyle & WS_EX_NOACTIVATE)
            flags |= Qt::WindowDoesNotAcceptFocus;
        if (w->exStyle & WS_EX_TRANSPARENT)
            flags |= Qt::WindowTransparentForInput;
        // With the owner's widget as its Qt parent, an owned window stays above its owner.
        if (WindowRec* o = Win(w->owner))
            parentWidget = o->widget;
    }
    w->widget = new WinWidget(w->hwnd, parentWidget, flags);
    // This has to be set before the widget is first shown, because Qt chooses a surface with or
    // without alpha when it makes the native window.
    if (w->exStyle & WS_EX_LAYERED)
        w->widget->setAttribute(Qt::WA_TranslucentBackground);
    if (!(w->style & WS_CHILD))
        w->widget->setWindowTitle(FromGbk(w->text.c_str()));
    PushGeometry(w);
    if (w->style & WS_CHILD)
        w->widget->hide(); // stays hidden until shown, whatever its parent does
    w->widget->setEnabled(!(w->style & WS_DISABLED));
}

// Parts a record from its widget and queues the widget for deletion. The widget is detached and
// hidden, and it loses its Qt parent, because a parent that died before the queue is flushed would
// delete it as well and the flush would then free it twice. A record without a widget is left as
// it is.
void ZombifyWidget(WindowRec* w)
{
    WinWidget* widget = w->widget;
    w->widget = nullptr;
    if (!widget)
        return;
    widget->Detach();
    widget->hide();
    if (widget->parentWidget())
        widget->setParent(nullptr);
    g_zombieWidgets.push_back(widget);
}

// Lists a window and its descendants, each parent before its children. EnumChildWindows relies on
// the window itself coming first.
void CollectSubtree(HWND h, std::vector<HWND>& out)
{
    WindowRec* w = Win(h);
    if (!w)
        return;
    out.push_back(h);
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        CollectSubtree(c, out);
}

// Sends WM_DESTROY to a parent before its children, so that a handler can still reach its
// controls. The children are read after the message and copied, because handlers may destroy some
// of them and change the list.
void SendDestroyTopDown(HWND h)
{
    if (!Win(h))
        return;
    SendMessage(h, WM_DESTROY, 0, 0);
    WindowRec* w = Win(h);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        SendDestroyTopDown(c);
}

// Second half of a destroy: children go first, so a window gets WM_NCDESTROY once its children's
// records have been dealt with. After that message its timers, its place among its siblings and
// its record are removed.
void FinishDestroyBottomUp(HWND h)
{
    WindowRec* w = Win(h);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        FinishDestroyBottomUp(c);
    if (!Win(h))
        return;
    SendMessage(h, WM_NCDESTROY, 0, 0);
    w = Win(h);
    if (!w)
        return;
    CancelTimersOf(h);
    OnWindowDestroyed(h);
    if (std::vector<HWND>* list = SiblingList(w))
    {
        auto it = std::find(list->begin(), list->end(), h);
        if (it != list->end())
            list->erase(it);
    }
    // A child's widget is still inside the widget that ZombifyWidget queued and will be deleted
    // along with it, so here only the link to the record is cut.
    if (w->widget)
        w->widget->Detach();
    // The record goes before the listener is told, so the listener gets a handle that can serve as
    // a key but no longer leads to a window.
    RemoveWindowRecord(h);
    if (g_destroyedListener)
        g_destroyedListener(h);
}

int ClampSize(int v)
{
    return v < 0 ? 0 : v;
}

} // namespace

void SetDestroyedListener(void (*listener)(HWND))
{
    g_destroyedListener = listener;
}

// Deletes the queued widgets; call it when no event handler of such a widget is still running. The
// queue is swapped out first, so a widget queued during the deletes waits for the next flush and
// does not disturb the loop.
void FlushZombieWidgets()
{
    std::vector<WinWidget*> zombies;
    zombies.swap(g_zombieWidgets);
    for (WinWidget* z : zombies)
        delete z;
}

// A fixed value that stands for the whole screen. Calls that accept the desktop, such as
// GetClientRect, compare with it before they look for a record.
HWND DesktopHandle()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

// Copies the record's rectangle to the widget. The flag marks the change as our own while Qt
// carries it out; it goes back to its earlier value, not to false, so that a nested call does not
// clear it for the outer one.
void PushGeometry(WindowRec* w)
{
    if (!w->widget)
        return;
    bool old = w->settingGeometry;
    w->settingGeometry = true;
    w->widget->setGeometry(w->rect);
    w->settingGeometry = old;
}

// The common path for moving, sizing, reordering and showing. The window may first edit the
// request through WM_WINDOWPOSCHANGING; then the record, widget, backing, order and visibility
// follow, and WM_WINDOWPOSCHANGED reports the result. With fromQt the change came from the widget,
// so the geometry is not pushed back to it and the window is not activated here.
BOOL SetWindowPosInternal(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags, bool fromQt)
{
    WindowRec* w = Win(h);
    if (!w)
        return FALSE;
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST)
    {
        if (w->style & WS_CHILD)
            after = HWND_TOP;
    }
    WINDOWPOS wp{h, after, x, y, cx, cy, flags};
    // The arguments mean nothing when a NOMOVE or NOSIZE flag is set, so the handler is shown the
    // present values instead.
    if (flags & SWP_NOMOVE)
        wp.x = w->rect.x(), wp.y = w->rect.y();
    if (flags & SWP_NOSIZE)
        wp.cx = w->rect.width(), wp.cy = w->rect.height();
    if (!(flags & SWP_NOSENDCHANGING))
    {
        SendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        w = Win(h);
        if (!w)
            return FALSE;
    }
    // Read after the message, because the handler may have moved the window itself.
    QRect old = w->rect;
    QRect nr(wp.x, wp.y, ClampSize(wp.cx), ClampSize(wp.cy));
    // The flags are tested again as the handler left them: with SWP_NOMOVE still set, a position
    // it wrote is ignored.
    if (wp.flags & SWP_NOMOVE)
        nr.moveTopLeft(old.topLeft());
    if (wp.flags & SWP_NOSIZE)
        nr.setSize(old.size());
    // A move or size that changes nothing is flagged as such, which saves the resize below and
    // tells handlers of WM_WINDOWPOSCHANGED. Going from (10,10) 100 x 50 to (20,10) 100 x 50 gains
    // SWP_NOSIZE only.
    if (nr.topLeft() == old.topLeft())
        wp.flags |= SWP_NOMOVE;
    if (nr.size() == old.size())
        wp.flags |= SWP_NOSIZE;
    w->rect = nr;
    if (!fromQt)
        PushGeometry(w);
    if (!(wp.flags & SWP_NOSIZE))
        ResizeBacking(w, nr.size());
    if (!(wp.flags & SWP_NOZORDER))
        PlaceInZOrder(w, wp.hwndInsertAfter);
    if (wp.flags & SWP_SHOWWINDOW && !(w->style & WS_VISIBLE))
    {
        w->style |= WS_VISIBLE;
        if (w->widget)
            w->widget->show();
        InvalidateRegion(w, QRegion(0, 0, nr.width(), nr.height()), true);
    }
    else if (wp.flags & SWP_HIDEWINDOW && (w->style & WS_VISIBLE))
    {
        w->style &= ~WS_VISIBLE;
        if (w->widget)
            w->widget->hide();
    }
    // Only a visible top-level window that accepts activation is activated, and only after it has
    // been shown above.
    if (!(w->style & WS_CHILD) && !(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->exStyle & WS_EX_NOACTIVATE) && !fromQt)
        SetActiveWindowInternal(h);
    // Activation may run handlers that destroy the window. The move itself was done, so the answer
    // is still TRUE.
    if (!Win(h))
        return TRUE;
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{
void SetWindowDestroyedListener(void (*listener)(HWND hwnd))
{
    SetDestroyedListener(listener);
}
} // namespace pelvar

// Builds the record, enters it among its siblings, gives it a widget and backing, and then runs
// the creation messages: WM_GETMINMAXINFO for top-level windows, WM_NCCREATE, WM_CREATE, WM_SIZE,
// WM_MOVE and the notice to the parent. Showing comes last. A hook or handler may refuse the
// window or destroy it on the way, and the caller then gets null.
HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                    int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam)
{
    pelvar::EnsureGuiApplication();
    // Qt widgets may be made only on the GUI thread, so a call from another thread fails before
    // anything is built.
    if (!IsUiThread())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::shared_ptr<ClassRec> cls = FindClass(lpClassName);
    if (!cls)
    {
        SetLastError(1407); // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    // A message-only window is made as a hidden window without a parent. Later steps leave it out
    // of the top-level list and give it no widget.
    bool messageOnly = hWndParent == HWND_MESSAGE;
    if (messageOnly)
    {
        hWndParent = nullptr;
        dwStyle &= ~(WS_CHILD | WS_VISIBLE);
    }
    HWND owner = nullptr;
    if (dwStyle & WS_CHILD)
    {
        if (!Win(hWndParent))
        {
            SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
    }
    else if (hWndParent && hWndParent != DesktopHandle())
    {
        // An owner is a top-level window: when a child is named, the window it sits in becomes the
        // owner.
        owner = TopLevelOf(hWndParent);
    }

    auto rec = std::make_unique<WindowRec>();
    rec->cls = cls;
    rec->proc = cls->proc;
    // The visible bit is held back until the end. If it were set now, ShowWindow would take the
    // window for already shown and skip WM_SHOWWINDOW and the widget's show.
    rec->style = dwStyle & ~WS_VISIBLE;
    rec->exStyle = dwExStyle;
    rec->parent = (dwStyle & WS_CHILD) ? hWndParent : nullptr;
    rec->owner = owner;
    rec->hInstance = hInstance;
    // For a child the menu argument carries the control id that GetDlgItem searches for.
    rec->id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
    rec->text = (lpWindowName && !IS_INTRESOURCE(lpWindowName)) ? lpWindowName : "";
    rec->extra.assign(std::max(0, cls->cbWndExtra), 0);
    if (!(dwStyle & WS_CHILD))
    {
        // Windows with a default position step 26 pixels right and down, and start again after
        // eight: the third is offset by 52, the ninth by 0. A default X replaces Y as well.
        static int cascade = 0;
        QRect work = WorkArea();
        if (X == CW_USEDEFAULT)
        {
            X = work.x() + 26 * (cascade % 8);
            Y = work.y() + 26 * (cascade % 8);
            ++cascade;
        }
        if (nWidth == CW_USEDEFAULT)
        {
            // Three quarters of the work area: 1920 x 1040 gives 1440 x 780. A default width
            // replaces the height as well.
            nWidth = work.width() * 3 / 4;
            nHeight = work.height() * 3 / 4;
        }
    }
    else
    {
        if (X == CW_USEDEFAULT)
            X = Y = 0;
        if (nWidth == CW_USEDEFAULT)
            nWidth = nHeight = 0;
    }
    rec->rect = QRect(X, Y, ClampSize(nWidth), ClampSize(nHeight));
    if (dwStyle & WS_MINIMIZE)
        rec->state = ShowState::Minimized;

    // The record now belongs to the window table. The handle is kept beside the pointer because it
    // can be looked up again once handlers have run.
    WindowRec* w = AddWindowRecord(std::move(rec));
    HWND h = w->hwnd;
    if (w->style & WS_CHILD)
        Win(hWndParent)->children.push_back(h); // new children go to the bottom
    else if (!messageOnly)
        PlaceInZOrder(w, HWND_TOP);
    CreateBackingWidget(w, messageOnly);
    ResizeBacking(w, w->rect.size());
    InvalidateRegion(w, QRegion(0, 0, w->rect.width(), w->rect.height()), true);

    CREATESTRUCT cs{};
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.cx = w->rect.width();
    cs.cy = w->rect.height();
    cs.x = w->rect.x();
    cs.y = w->rect.y();
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;

    // The way out when creation is refused. The handler that refused may already have destroyed
    // the window, hence the lookup first.
    auto fail = [&]() -> HWND
    {
        if (Win(h))
            DestroyWindow(h);
        return nullptr;
    };

    if (HooksInstalled(WH_CBT))
    {
        CBT_CREATEWND cbt{&cs, HWND_TOP};
        if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(h),
                      reinterpret_cast<LPARAM>(&cbt)) != 0)
            return fail();
        if (!Win(h))
            return nullptr;
    }
    if (!(dwStyle & WS_CHILD) && !messageOnly)
    {
        MINMAXINFO mmi{};
        QRect work = WorkArea();
        mmi.ptMaxSize = {work.width(), work.height()};
        mmi.ptMaxPosition = {0, 0};
        mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!Win(h))
            return nullptr;
    }
    if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
        return fail();
    if (!Win(h))
        return nullptr;
    // The two messages refuse differently: WM_NCCREATE by returning 0, WM_CREATE by returning -1.
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail();
    w = Win(h);
    if (!w)
        return nullptr;
    w->created = true;
    StartWindowChannel();
    // The sizes come from the record and not from the arguments, since the WM_CREATE handler may
    // have moved or resized the window.
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->rect.width(), w->rect.height()));
    if ((w = Win(h)) == nullptr)
        return nullptr;
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.x(), w->rect.y()));
    if ((w = Win(h)) == nullptr)
        return nullptr;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Win(w->parent))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id),
                    reinterpret_cast<LPARAM>(h));
    if (!Win(h))
        return nullptr;
    // Tests the style the caller asked for, because the record was made without the visible bit.
    // If both state bits are given, maximized wins.
    if (dwStyle & WS_VISIBLE)
    {
        int cmd = SW_SHOW;
        if (dwStyle & WS_MAXIMIZE)
            cmd = SW_SHOWMAXIMIZED;
        else if (dwStyle & WS_MINIMIZE)
            cmd = SW_SHOWMINIMIZED;
        ShowWindow(h, cmd);
    }
    return Win(h) ? h : nullptr;
}

// Destroys a window in a fixed order: the hook may refuse, owned windows go, the window is hidden,
// focus, capture and activation leave it, the parent is told, WM_DESTROY runs downwards, the
// widget is set aside, and WM_NCDESTROY runs upwards while the records are removed. Where a step
// may run handlers, a window that has vanished meanwhile counts as success.
BOOL DestroyWindow(HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    // A handler that calls DestroyWindow again during the destroy gets TRUE at once, and the outer
    // call finishes the work.
    if (w->destroying)
        return TRUE;
    // Asked before the destroying mark is set, so a refusal leaves the window as it was and a
    // later call can try again.
    if (HooksInstalled(WH_CBT) &&
        CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0) != 0)
        return FALSE;
    if (!(w = Win(hWnd)))
        return TRUE;
    w->destroying = true;

    // Owned top-level windows go first.
    if (!(w->style & WS_CHILD))
    {
        // Collected first, because each nested DestroyWindow takes entries out of the top-level
        // list.
        std::vector<HWND> owned;
        for (HWND t : TopLevels())
            if (WindowRec* o = Win(t); o && o->owner == hWnd)
                owned.push_back(t);
        for (HWND o : owned)
            DestroyWindow(o);
        if (!(w = Win(hWnd)))
            return TRUE;
    }

    // Hide it first, as Windows does; focus, capture and activation leave it.
    std::vector<HWND> subtree;
    CollectSubtree(hWnd, subtree);
    if (w->style & WS_VISIBLE)
    {
        w->style &= ~WS_VISIBLE;
        if (w->widget)
            w->widget->hide();
    }
    HWND focus = GetFocus();
    if (focus && std::find(subtree.begin(), subtree.end(), focus) != subtree.end())
    {
        // A child hands the focus to its parent; a top-level window leaves it with nobody.
        HWND next = (w->style & WS_CHILD) ? w->parent : nullptr;
        SetFocus(next);
    }
    HWND capture = GetCapture();
    if (capture && std::find(subtree.begin(), subtree.end(), capture) != subtree.end())
        ReleaseCapture();
    if (!(w = Win(hWnd)))
        return TRUE;
    if (!(w->style & WS_CHILD) && ActiveWindowInternal() == hWnd)
    {
        // Activation goes to the owner if that is still there and visible, so closing a dialog
        // brings its main window back.
        HWND owner = w->owner;
        SetActiveWindowInternal(Win(owner) && IsWindowVisible(owner) ? owner : nullptr);
    }
    if (!(w = Win(hWnd)))
        return TRUE;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Win(w->parent))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id),
                    reinterpret_cast<LPARAM>(hWnd));

    SendDestroyTopDown(hWnd);
    // The widget is taken away between the two message rounds: WM_DESTROY handlers still find it,
    // and by WM_NCDESTROY it is hidden and detached.
    if ((w = Win(hWnd)) != nullptr)
        ZombifyWidget(w);
    FinishDestroyBottomUp(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    if (hWnd == DesktopHandle())
        return TRUE;
    // A handle of another process has no record here, so the question is passed on to the process
    // that has the window.
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallIsWindow, hWnd, 0, nullptr) ? TRUE : FALSE;
    return IsLiveWindow(hWnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallIsVisible, hWnd, 0, nullptr) ? TRUE : FALSE;
    WindowRec* w = Win(hWnd);
    return (w && IsVisibleChain(w)) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, so 0 is the usual answer when an
// enabled window is disabled and does not mean failure. If the state is already as asked, no
// message is sent.
BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable && wasDisabled)
    {
        w->style &= ~WS_DISABLED;
        if (w->widget)
            w->widget->setEnabled(true);
        SendMessage(hWnd, WM_ENABLE, TRUE, 0);
    }
    else if (!bEnable && !wasDisabled)
    {
        // Sent while the window is still enabled, so that it can end a drag or a menu in the
        // normal way.
        SendMessage(hWnd, WM_CANCELMODE, 0, 0);
        if (!(w = Win(hWnd)))
            return FALSE;
        w->style |= WS_DISABLED;
        if (w->widget)
            w->widget->setEnabled(false);
        // A disabled window must not keep the keyboard, and neither may a control inside it;
        // without this, keys would still reach it.
        HWND focus = GetFocus();
        if (focus == hWnd || IsChild(hWnd, focus))
            SetFocus(nullptr);
        if (GetCapture() == hWnd)
            ReleaseCapture();
        SendMessage(hWnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

// Climbs from the window through its parents as long as they are children. A grandchild therefore
// counts, an owned pop-up does not, and a window is not its own child.
BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    while (w && (w->style & WS_CHILD))
    {
        if (w->parent == hWndParent)
            return TRUE;
        w = Win(w->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallIsIconic, hWnd, 0, nullptr) ? TRUE : FALSE;
    WindowRec* w = Win(hWnd);
    return (w && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallIsZoomed, hWnd, 0, nullptr) ? TRUE : FALSE;
    WindowRec* w = Win(hWnd);
    return (w && (w->style & WS_MAXIMIZE)) ? TRUE : FALSE;
}

// Gives two different relations: the parent of a child and the owner of a pop-up. A top-level
// window without WS_POPUP gives null even if it has an owner.
HWND GetParent(HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

// Moves a window under another parent, or to the top level for null or the desktop, and puts it in
// front of its new siblings. It returns the old parent, which is the desktop handle for a window
// that had been top-level; null means a bad handle.
HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    WindowRec* w = Win(hWndChild);
    if (!w)
        return nullptr;
    HWND old = (w->style & WS_CHILD) ? w->parent : DesktopHandle();
    if (hWndNewParent == DesktopHandle())
        hWndNewParent = nullptr;
    WindowRec* np = Win(hWndNewParent);
    if (hWndNewParent && !np)
        return nullptr;
    // Noted now because Qt hides a widget whose parent changes.
    bool visible = (w->style & WS_VISIBLE) != 0;
    // Must come before the style and the parent change, since those decide which list SiblingList
    // returns.
    if (std::vector<HWND>* list = SiblingList(w))
    {
        auto it = std::find(list->begin(), list->end(), hWndChild);
        if (it != list->end())
            list->erase(it);
    }
    if (np && (w->style & WS_CHILD))
    {
        w->parent = hWndNewParent;
        np->children.insert(np->children.begin(), hWndChild);
        if (w->widget)
            w->widget->setParent(np->widget);
    }
    else if (np)
    {
        // A top-level window placed inside another window keeps its style: Windows treats it
        // as a child then; we make it a child so that it moves with its new parent.
        w->style = (w->style & ~WS_POPUP) | WS_CHILD;
        w->parent = hWndNewParent;
        w->owner = nullptr;
        np->children.insert(np->children.begin(), hWndChild);
        if (w->widget)
            w->widget->setParent(np->widget, Qt::Widget);
    }
    else
    {
        w->style &= ~WS_CHILD;
        w->parent = nullptr;
        TopLevels().insert(TopLevels().begin(), hWndChild);
        if (w->widget)
            w->widget->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    }
    // Qt's setParent may reset the widget's position and hides it, so position and visibility are
    // put back from the record.
    PushGeometry(w);
    if (w->widget)
        w->widget->setVisible(visible);
    SyncStacking(w);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT gaFlags)
{
    WindowRec* w = Win(hwnd);
    if (!w)
        return nullptr;
    switch (gaFlags)
    {
    case GA_PARENT:
        return (w->style & WS_CHILD) ? w->parent : DesktopHandle();
    case GA_ROOT:
        return TopLevelOf(hwnd);
    case GA_ROOTOWNER:
    {
        // Goes up to the top-level window, across to its owner, and up again until there is no
        // owner. A button in a pop-up dialog owned by the main window leads to the dialog and then
        // to the main window.
        HWND h = TopLevelOf(hwnd);
        for (;;)
        {
            HWND p = GetParent(h);
            if (!p)
                return h;
            h = TopLevelOf(p);
        }
    }
    }
    return nullptr;
}

// Answers from the lists, where the front entry is the uppermost: GW_HWNDNEXT gives the window
// just below, GW_HWNDPREV the one just above, and either gives null past the end.
HWND GetWindow(HWND hWnd, UINT uCmd)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (uCmd == GW_ENABLEDPOPUP)
    {
        for (HWND t : TopLevels())
            if (WindowRec* o = Win(t);
                o && o->owner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return t;
        // With no such pop-up the answer here is null, while GetLastActivePopup gives the window
        // itself.
        return nullptr;
    }
    std::vector<HWND>* list = SiblingList(w);
    if (!list || list->empty())
        return nullptr;
    auto it = std::find(list->begin(), list->end(), hWnd);
    switch (uCmd)
    {
    case GW_HWNDFIRST:
        return list->front();
    case GW_HWNDLAST:
        return list->back();
    case GW_HWNDNEXT:
        return (it == list->end() || it + 1 == list->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == list->end() || it == list->begin()) ? nullptr : *(it - 1);
    }
    return nullptr;
}

HWND GetTopWindow(HWND hWnd)
{
    if (!hWnd || hWnd == DesktopHandle())
        return TopLevels().empty() ? nullptr : TopLevels().front();
    return GetWindow(hWnd, GW_CHILD);
}

HWND GetNextWindow(HWND hWnd, UINT wCmd)
{
    return GetWindow(hWnd, wCmd);
}

HWND GetDesktopWindow()
{
    return DesktopHandle();
}

// Searches the direct children only, from front to back. If two of them share an id, the upper one
// is found.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    WindowRec* w = Win(hDlg);
    if (!w)
        return nullptr;
    for (HWND c : w->children)
        if (WindowRec* cw = Win(c); cw && cw->id == nIDDlgItem)
            return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

// Visits every descendant, not just the direct children; for null or the desktop it visits the
// top-level windows and all they contain. The handles are collected beforehand and checked again
// before each call, so the callback may destroy windows. FALSE means that the callback stopped the
// walk or was null.
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC fn, LPARAM lParam)
{
    if (!fn)
        return FALSE;
    std::vector<HWND> all;
    if (!hWndParent || hWndParent == DesktopHandle())
    {
        for (HWND t : TopLevels())
            CollectSubtree(t, all);
    }
    else
    {
        // The collected list starts with the parent itself, which is not one of its children and
        // is dropped.
        CollectSubtree(hWndParent, all);
        if (!all.empty())
            all.erase(all.begin());
    }
    for (HWND h : all)
        if (Win(h) && !fn(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam)
{
    if (!fn)
        return FALSE;
    // A copy, so that the callback may create, destroy or reorder windows during the walk.
    std::vector<HWND> tops = TopLevels();
    for (HWND h : tops)
        if (Win(h) && !fn(h, lParam))
            return FALSE;
    return TRUE;
}

namespace
{

// Null for class or title matches anything. A class may be given as an atom, a small number in
// place of the pointer, and is then compared by number. Names are compared folded, so ASCII case
// does not matter; the class key is compared as stored, which requires it to be folded already.
bool MatchesWindow(WindowRec* w, LPCTSTR cls, LPCTSTR title)
{
    if (cls)
    {
        if (IS_INTRESOURCE(cls))
        {
            if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(cls)))
                return false;
        }
        else if (FoldName(cls) != w->cls->key)
            return false;
    }
    if (title && FoldName(title) != FoldName(w->text.c_str()))
        return false;
    return true;
}

} // namespace

namespace pelvar::win
{
// The first match from the front wins. Message-only windows are not in this list; FindWindowEx
// with HWND_MESSAGE finds those.
HWND FindLocalTopLevel(LPCTSTR lpClassName, LPCTSTR lpWindowName)
{
    for (HWND h : TopLevels())
        if (WindowRec* w = Win(h); w && MatchesWindow(w, lpClassName, lpWindowName))
            return h;
    return nullptr;
}
} // namespace pelvar::win

// Our own windows first, then those of our other processes (in the order of their ids).
HWND FindWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName)
{
    if (HWND h = FindLocalTopLevel(lpClassName, lpWindowName))
        return h;
    return ForeignFindWindow(lpClassName, lpWindowName);
}

HWND GetLastActivePopup(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return reinterpret_cast<HWND>(ForeignCall(kCallLastActivePopup, hWnd, 0, nullptr));
    WindowRec* w = Win(hWnd);
    if (!w)
        return nullptr;
    // The topmost visible, enabled window it owns; itself when there is none.
    for (HWND t : TopLevels())
        if (WindowRec* p = Win(t);
            p && p->owner == hWnd && (p->style & WS_VISIBLE) && !(p->style & WS_DISABLED))
            return t;
    return hWnd;
}

// Finds the next match behind hWndChildAfter, so a caller can go through all matches by passing
// the last result back in. A start handle that is not in the searched list gives null and does not
// restart from the front.
HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCTSTR lpszClass, LPCTSTR lpszWindow)
{
    std::vector<HWND> list;
    if (hWndParent == HWND_MESSAGE)
    {
        for (HWND h : AllWindows())
            if (WindowRec* w = Win(h); w && !(w->style & WS_CHILD) && !w->widget)
                list.push_back(h);
    }
    else if (!hWndParent || hWndParent == DesktopHandle())
    {
        // A first search of the desktop also covers our other processes. A search continued from a
        // given window stays within this process.
        if (!hWndChildAfter)
            return FindWindow(lpszClass, lpszWindow);
        list = TopLevels();
    }
    else if (WindowRec* p = Win(hWndParent))
        list = p->children;
    else
        return nullptr;
    auto it = list.begin();
    if (hWndChildAfter)
    {
        it = std::find(list.begin(), list.end(), hWndChildAfter);
        if (it == list.end())
            return nullptr;
        ++it;
    }
    for (; it != list.end(); ++it)
        if (WindowRec* w = Win(*it); w && MatchesWindow(w, lpszClass, lpszWindow))
            return *it;
    return nullptr;
}

namespace
{

// Fills in the defaults and lets the window change them, so a window that ignores the message gets
// the whole work area. The position is relative to the work area, whose origin Maximize adds.
void SendMinMax(HWND h, MINMAXINFO& mmi)
{
    QRect work = WorkArea();
    mmi.ptMaxSize = {work.width(), work.height()};
    mmi.ptMaxPosition = {0, 0};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
}

void Maximize(HWND h)
{
    WindowRec* w = Win(h);
    if (!w || (w->style & WS_CHILD))
        return;
    // Saved only from the normal state. Saving again while maximized would replace the normal
    // rectangle with the large one, and Restore would have nothing to go back to.
    if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
        w->restoreRect = w->rect;
    MINMAXINFO mmi{};
    SendMinMax(h, mmi);
    if (!(w = Win(h)))
        return;
    QRect work = WorkArea();
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    w->state = ShowState::Maximized;
    if (w->widget && w->widget->isMinimized())
        w->widget->showNormal();
    // The style is already set, so handlers of the size messages see a maximized window. If the
    // work area starts at (0,40), the default position (0,0) becomes (0,40).
    SetWindowPosInternal(h, HWND_TOP, work.x() + mmi.ptMaxPosition.x,
                         work.y() + mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false);
}

// Undoes one step at a time: a window minimized while maximized comes back maximized, and a second
// call returns it to its normal rectangle.
void Restore(HWND h)
{
    WindowRec* w = Win(h);
    if (!w || (w->style & WS_CHILD))
        return;
    bool wasMin = w->style & WS_MINIMIZE;
    bool wasMax = w->style & WS_MAXIMIZE;
    if (wasMin)
    {
        w->style &= ~WS_MINIMIZE;
        if (w->widget)
            w->widget->showNormal();
        // Minimize leaves both the maximized style and the state alone, and that is how the
        // earlier state is known here. The rectangle is still the maximized one, so a size message
        // is enough.
        if (w->state == ShowState::Maximized && wasMax)
        {
            w->state = ShowState::Maximized;
            SendMessage(h, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(w->rect.width(), w->rect.height()));
            return;
        }
    }
    if (!(w = Win(h)))
        return;
    w->style &= ~WS_MAXIMIZE;
    w->state = ShowState::Normal;
    // Without a saved rectangle, or when the window was only minimized, its rectangle is still
    // right and just the size message is sent.
    if (wasMax && !w->restoreRect.isNull())
    {
        QRect r = w->restoreRect;
        SetWindowPosInternal(h, HWND_TOP, r.x(), r.y(), r.width(), r.height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false);
    }
    else
    {
        SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->rect.width(), w->rect.height()));
    }
}

// Changes the style and the widget but not the rectangle, so Restore can bring the window back
// without a move. The normal rectangle is saved unless the window is maximized, in which case the
// one saved earlier must stay.
void Minimize(HWND h)
{
    WindowRec* w = Win(h);
    if (!w || (w->style & WS_CHILD) || (w->style & WS_MINIMIZE))
        return;
    if (!(w->style & WS_MAXIMIZE))
        w->restoreRect = w->rect;
    w->style |= WS_MINIMIZE;
    if (w->widget && (w->style & WS_VISIBLE))
        w->widget->showMinimized();
    SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    if (ActiveWindowInternal() == h)
        SetActiveWindowInternal(nullptr);
}

} // namespace

// Returns whether the window was visible before, not whether the call worked. Hiding is dealt with
// first and returns; otherwise the window is made visible if needed, then maximized, minimized or
// restored, and last raised and activated where the command allows it.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallShowWindow, hWnd, nCmdShow, nullptr) ? TRUE : FALSE;
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool top = !(w->style & WS_CHILD);
    if (nCmdShow == SW_HIDE)
    {
        // Hiding a hidden window sends no messages and leaves focus and activation alone.
        if (!wasVisible)
            return FALSE;
        SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Win(hWnd)))
            return wasVisible;
        w->style &= ~WS_VISIBLE;
        if (w->widget)
            w->widget->hide();
        HWND focus = GetFocus();
        if (focus == hWnd || IsChild(hWnd, focus))
            SetFocus((w->style & WS_CHILD) ? w->parent : nullptr);
        if (top && ActiveWindowInternal() == hWnd)
        {
            HWND owner = w->owner;
            SetActiveWindowInternal(Win(owner) && IsWindowVisible(owner) ? owner : nullptr);
        }
        if ((w = Win(hWnd)) != nullptr)
        {
            WINDOWPOS wp{hWnd,
                         nullptr,
                         w->rect.x(),
                         w->rect.y(),
                         w->rect.width(),
                         w->rect.height(),
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW};
            SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
        }
        return wasVisible;
    }

    // Children are not activated, nor are windows shown by one of the commands below or marked
    // WS_EX_NOACTIVATE.
    bool activate = top;
    switch (nCmdShow)
    {
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        activate = false;
        break;
    }
    if (w->exStyle & WS_EX_NOACTIVATE)
        activate = false;

    if (!wasVisible)
    {
        SendMessage(hWnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = Win(hWnd)))
            return FALSE;
        w->style |= WS_VISIBLE;
        if (w->widget)
        {
            // Must be set before the widget is shown, because Qt reads it at that moment. A window
            // to be minimized is shown that way at once, so that it does not flash up at full
            // size.
            w->widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
            if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED ||
                nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_FORCEMINIMIZE)
                w->widget->showMinimized();
            else
                w->widget->show();
        }
        InvalidateRegion(w, QRegion(0, 0, w->rect.width(), w->rect.height()), true);
        WINDOWPOS wp{hWnd,
                     nullptr,
                     w->rect.x(),
                     w->rect.y(),
                     w->rect.width(),
                     w->rect.height(),
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW};
        SendMessage(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
        if (!Win(hWnd))
            return FALSE;
    }
    // The window is visible by now, so this switch deals only with its size state.
    switch (nCmdShow)
    {
    case SW_MAXIMIZE:
        Maximize(hWnd);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        Minimize(hWnd);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (Win(hWnd) && (Win(hWnd)->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        {
            if (nCmdShow == SW_RESTORE || (Win(hWnd)->style & WS_MINIMIZE) ||
                (Win(hWnd)->style & WS_MAXIMIZE))
                Restore(hWnd);
        }
        break;
    default:
        break;
    }
    // The handle is looked up again after the size messages, and a window that ended up minimized
    // is neither raised nor activated.
    if (activate && (w = Win(hWnd)) != nullptr && !(w->style & WS_MINIMIZE))
    {
        PlaceInZOrder(w, HWND_TOP);
        SetActiveWindowInternal(hWnd);
    }
    return wasVisible;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPosInternal(hWnd, nullptr, X, Y, nWidth, nHeight,
                                SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW),
                                false);
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    return SetWindowPosInternal(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags, false);
}

BOOL BringWindowToTop(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallBringToTop, hWnd, 0, nullptr) ? TRUE : FALSE;
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p)
{
    WindowRec* w = Win(hWnd);
    if (!w || !p)
        return FALSE;
    p->length = sizeof(WINDOWPLACEMENT);
    p->flags = 0;
    // Minimized is tested before maximized because a window minimized while maximized has both
    // bits.
    p->showCmd = !(w->style & WS_VISIBLE)   ? SW_HIDE
                 : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                 : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                            : SW_SHOWNORMAL;
    p->ptMinPosition = {-1, -1};
    p->ptMaxPosition = {-1, -1};
    // A minimized or maximized window reports the rectangle it will return to, so a saved
    // placement keeps its normal size.
    QRect r = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && !w->restoreRect.isNull() ? w->restoreRect
                                                                                   : w->rect;
    p->rcNormalPosition = ToRECT(r);
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* p)
{
    WindowRec* w = Win(hWnd);
    if (!w || !p)
        return FALSE;
    QRect r = ToQRect(p->rcNormalPosition);
    // In these states only the rectangle to return to is replaced; moving the window now would
    // spoil its present state. ShowWindow below then applies the requested one.
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE))
        w->restoreRect = r;
    else
        SetWindowPos(hWnd, nullptr, r.x(), r.y(), r.width(), r.height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hWnd, static_cast<int>(p->showCmd));
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    if (hWnd == DesktopHandle())
    {
        QRect s = ScreenRect();
        SetRect(lpRect, 0, 0, s.width(), s.height());
        return TRUE;
    }
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    // There is no frame, so the client area has the full size of the window rectangle.
    SetRect(lpRect, 0, 0, w->rect.width(), w->rect.height());
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    if (hWnd == DesktopHandle())
    {
        *lpRect = ToRECT(ScreenRect());
        return TRUE;
    }
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    // A child's rectangle is relative to its parent, so its position on the screen has to come
    // from ScreenOrigin; the size can be used as it is.
    QPoint o = ScreenOrigin(w);
    SetRect(lpRect, o.x(), o.y(), o.x() + w->rect.width(), o.y() + w->rect.height());
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    // Desktop coordinates are screen coordinates already, so the point stays as it is.
    if (hWnd == DesktopHandle())
        return TRUE;
    WindowRec* w = Win(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    QPoint o = ScreenOrigin(w);
    lpPoint->x += o.x();
    lpPoint->y += o.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    if (hWnd == DesktopHandle())
        return TRUE;
    WindowRec* w = Win(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    QPoint o = ScreenOrigin(w);
    lpPoint->x -= o.x();
    lpPoint->y -= o.y();
    return TRUE;
}

// Converts points from one window's coordinates to another's; null or the desktop stands for the
// screen on either side.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints)
{
    QPoint from, to;
    if (hWndFrom && hWndFrom != DesktopHandle())
    {
        WindowRec* w = Win(hWndFrom);
        if (!w)
            return 0;
        from = ScreenOrigin(w);
    }
    if (hWndTo && hWndTo != DesktopHandle())
    {
        WindowRec* w = Win(hWndTo);
        if (!w)
            return 0;
        to = ScreenOrigin(w);
    }
    // With origins (100,50) and (30,20) the offset is (70,30), and the point (5,5) becomes
    // (75,35). The offset is also the result, packed into two 16-bit halves, so 0 can mean an
    // unknown handle or two equal origins.
    QPoint d = from - to;
    for (UINT i = 0; lpPoints && i < cPoints; ++i)
    {
        lpPoints[i].x += d.x();
        lpPoints[i].y += d.y();
    }
    return MAKELONG(static_cast<short>(d.x()), static_cast<short>(d.y()));
}

namespace
{

// Finds the uppermost direct child under a screen point, as the list runs from front to back. The
// flags leave out children by style. With hitTest the child is asked too, and one that answers
// HTTRANSPARENT lets the search go on to the siblings behind it.
HWND ChildAt(HWND parent, QPoint screenPt, UINT flags, bool hitTest)
{
    WindowRec* p = Win(parent);
    if (!p)
        return nullptr;
    for (HWND c : p->children)
    {
        WindowRec* cw = Win(c);
        if (!cw)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(cw->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (cw->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (cw->exStyle & WS_EX_TRANSPARENT))
            continue;
        QRect r(ScreenOrigin(cw), cw->rect.size());
        if (!r.contains(screenPt))
            continue;
        if (hitTest &&
            static_cast<int>(SendMessage(c, WM_NCHITTEST, 0,
                                         MAKELPARAM(screenPt.x(), screenPt.y()))) == HTTRANSPARENT)
            continue;
        return c;
    }
    return nullptr;
}

} // namespace

// Takes the first suitable top-level window under the point and goes down one level at a time
// until no child is hit. A disabled child is passed over, so a point on a disabled button gives
// the window that contains it.
HWND WindowFromPoint(POINT pt)
{
    QPoint sp(pt.x, pt.y);
    for (HWND t : TopLevels())
    {
        WindowRec* w = Win(t);
        if (!w || !w->widget || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
            continue;
        if (!w->rect.contains(sp))
            continue;
        // Such a window lets the mouse through, so the search goes on with the windows behind it.
        if (w->exStyle & WS_EX_TRANSPARENT)
            continue;
        HWND h = t;
        for (;;)
        {
            HWND c = ChildAt(h, sp, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED, true);
            if (!c)
                break;
            h = c;
        }
        return h;
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags)
{
    WindowRec* w = Win(hwnd);
    if (!w)
        return nullptr;
    // The point is in client coordinates, and the right and bottom edges lie outside: a width of
    // 100 accepts 0 to 99.
    if (pt.x < 0 || pt.y < 0 || pt.x >= w->rect.width() || pt.y >= w->rect.height())
        return nullptr;
    QPoint sp = ScreenOrigin(w) + QPoint(pt.x, pt.y);
    HWND c = ChildAt(hwnd, sp, flags, false);
    // Looks one level down only; a point inside the window but on no child gives the window
    // itself.
    return c ? c : hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString)
{
    if (!Win(hWnd))
        return FALSE;
    // Goes through the window procedure, so that a control can react to its new text. Null is sent
    // as an empty text.
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : ""))
               ? TRUE
               : FALSE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount)
{
    if (IsForeignWindow(hWnd) && lpString && nMaxCount > 0)
    {
        std::string text;
        ForeignCall(kCallGetText, hWnd, 0, &text);
        // One place is kept for the terminating zero: a buffer of 8 takes at most 7 bytes.
        const int n = std::min<int>(static_cast<int>(text.size()), nMaxCount - 1);
        std::memcpy(lpString, text.data(), static_cast<size_t>(n));
        lpString[n] = 0;
        return n;
    }
    if (!Win(hWnd) || !lpString || nMaxCount <= 0)
        return 0;
    // Emptied first, so the caller has a terminated string even if the handler writes nothing.
    lpString[0] = 0;
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
}

int GetWindowTextLength(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return static_cast<int>(ForeignCall(kCallGetText, hWnd, 0, nullptr));
    if (!Win(hWnd))
        return 0;
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND hDlg, int id, LPCTSTR lpString)
{
    return SetWindowText(GetDlgItem(hDlg, id), lpString);
}

UINT GetDlgItemText(HWND hDlg, int id, LPTSTR lpString, int cchMax)
{
    HWND c = GetDlgItem(hDlg, id);
    if (!c)
    {
        // A missing control still leaves an empty string in the buffer; GetDlgItemInt counts on
        // that.
        if (lpString && cchMax > 0)
            lpString[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT uValue, BOOL bSigned)
{
    char buf[32];
    if (bSigned)
        snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
    else
        snprintf(buf, sizeof buf, "%u", uValue);
    return SetDlgItemText(hDlg, id, buf);
}

// Reads a control's text as a decimal number. Since 0 is both a valid value and the answer on
// failure, a caller that must tell them apart has to pass lpTranslated.
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* lpTranslated, BOOL bSigned)
{
    char buf[64];
    GetDlgItemText(hDlg, id, buf, sizeof buf);
    char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    errno = 0;
    long long v = bSigned ? strtoll(p, &end, 10) : static_cast<long long>(strtoull(p, &end, 10));
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // The whole text must be one number within 32 bits: " 42 " gives 42, while "12a", an empty
    // text and 4294967296 fail. The minus sign is tested separately because strtoull accepts it
    // and wraps the value around. With bSigned, "-5" is returned as its 32-bit pattern, FFFFFFFB.
    bool ok = end && end != p && *end == 0 && errno == 0 &&
              (bSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX)) &&
              (bSigned || *p != '-');
    if (lpTranslated)
        *lpTranslated = ok ? TRUE : FALSE;
    return ok ? static_cast<UINT>(v) : 0;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(hDlg, id);
    return c ? SendMessage(c, Msg, wParam, lParam) : 0;
}

namespace
{

// Makes one kind of key from both kinds of property name: the atom 5 becomes "#5", and a string is
// folded so that ASCII case does not matter.
std::string PropKey(LPCTSTR s)
{
    if (IS_INTRESOURCE(s))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(s));
    return FoldName(s);
}

} // namespace

BOOL SetProp(HWND hWnd, LPCTSTR lpString, HANDLE hData)
{
    WindowRec* w = Win(hWnd);
    if (!w || !lpString)
        return FALSE;
    std::string k = PropKey(lpString);
    // An existing entry is overwritten, so a key occurs once and GetProp may stop at the first
    // match.
    for (auto& p : w->props)
        if (p.first == k)
        {
            p.second = hData;
            return TRUE;
        }
    w->props.emplace_back(k, hData);
    return TRUE;
}

HANDLE GetProp(HWND hWnd, LPCTSTR lpString)
{
    WindowRec* w = Win(hWnd);
    if (!w || !lpString)
        return nullptr;
    std::string k = PropKey(lpString);
    for (auto& p : w->props)
        if (p.first == k)
            return p.second;
    return nullptr;
}

// Takes the entry out and hands its value back. The handle is not freed here; that is up to the
// caller.
HANDLE RemoveProp(HWND hWnd, LPCTSTR lpString)
{
    WindowRec* w = Win(hWnd);
    if (!w || !lpString)
        return nullptr;
    std::string k = PropKey(lpString);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == k)
        {
            HANDLE h = it->second;
            w->props.erase(it);
            return h;
        }
    return nullptr;
}

// Tries the fixed indexes first, then the dialog slots, then the extra bytes of the window's
// class. A result of 0 may be a stored value, so only the last error tells it from a failure.
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->hInstance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    }
    // Tested before the extra bytes: in a dialog these offsets name the dialog's own fields.
    if (w->isDialog)
    {
        if (nIndex == DWLP_MSGRESULT)
            return w->dlgMsgResult;
        if (nIndex == DWLP_DLGPROC)
            return reinterpret_cast<LONG_PTR>(w->dlgProc);
        if (nIndex == DWLP_USER)
            return w->dlgUser;
    }
    // Reads a full LONG_PTR where one fits and a LONG otherwise. With 12 extra bytes and an 8-byte
    // LONG_PTR, index 4 reads 8 bytes and index 8 reads 4. The bytes are copied with memcpy
    // because the offset need not be aligned.
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size())
    {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size())
    {
        LONG v;
        std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
        return v;
    }
    SetLastError(1413); // ERROR_INVALID_INDEX
    return 0;
}

namespace
{

// Passes on only the bits that differ, so a style written back unchanged does not touch the
// widget.
void ApplyStyleChange(WindowRec* w, DWORD oldStyle)
{
    DWORD changed = oldStyle ^ w->style;
    if (changed & WS_VISIBLE && w->widget)
        w->widget->setVisible((w->style & WS_VISIBLE) != 0);
    if (changed & WS_DISABLED && w->widget)
        w->widget->setEnabled(!(w->style & WS_DISABLED));
}

void ApplyExStyleChange(WindowRec* w, DWORD oldEx)
{
    DWORD changed = oldEx ^ w->exStyle;
    if (!w->widget)
        return;
    if (changed & WS_EX_LAYERED)
    {
        w->widget->setAttribute(Qt::WA_TranslucentBackground, (w->exStyle & WS_EX_LAYERED) != 0);
        ResizeBacking(w, w->rect.size());
    }
    if ((changed & WS_EX_TRANSPARENT) && !(w->style & WS_CHILD))
    {
        // Qt hides a window when its flags change, so one that was visible has to be shown again.
        bool vis = w->widget->isVisible();
        w->widget->setWindowFlag(Qt::WindowTransparentForInput,
                                 (w->exStyle & WS_EX_TRANSPARENT) != 0);
        if (vis)
            w->widget->show();
    }
}

} // namespace

// Stores a value under the same index rules as GetWindowLongPtr and returns the one it replaces. A
// 0 may therefore be the old value or a failure.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR v)
{
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400);
        return 0;
    }
    LONG_PTR old = GetWindowLongPtr(hWnd, nIndex);
    switch (nIndex)
    {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(v);
        return old;
    case GWLP_HINSTANCE:
        w->hInstance = reinterpret_cast<HINSTANCE>(v);
        return old;
    case GWLP_HWNDPARENT:
        // Sets the owner of a top-level window, raised to that window's root. For a child nothing
        // changes; SetParent moves those.
        if (!(w->style & WS_CHILD))
            w->owner = TopLevelOf(reinterpret_cast<HWND>(v));
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
    {
        // The handler of WM_STYLECHANGING may edit styleNew, so what is applied below comes from
        // this struct and not from v.
        STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(v)};
        SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex),
                    reinterpret_cast<LPARAM>(&ss));
        if (!(w = Win(hWnd)))
            return old;
        if (nIndex == GWL_STYLE)
        {
            DWORD prev = w->style;
            // WS_CHILD cannot change after creation.
            w->style = (ss.styleNew & ~WS_CHILD) | (prev & WS_CHILD);
            ApplyStyleChange(w, prev);
        }
        else
        {
            // The topmost bit keeps its value, because it must agree with the window's place in
            // the list; PlaceInZOrder changes both together.
            DWORD prev = w->exStyle;
            w->exStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (prev & WS_EX_TOPMOST);
            ApplyExStyleChange(w, prev);
        }
        SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex),
                    reinterpret_cast<LPARAM>(&ss));
        return old;
    }
    case GWLP_USERDATA:
        w->userData = v;
        return old;
    case GWLP_ID:
        w->id = v;
        return old;
    }
    if (w->isDialog)
    {
        if (nIndex == DWLP_MSGRESULT)
        {
            w->dlgMsgResult = v;
            return old;
        }
        if (nIndex == DWLP_DLGPROC)
        {
            w->dlgProc = reinterpret_cast<DLGPROC>(v);
            return old;
        }
        if (nIndex == DWLP_USER)
        {
            w->dlgUser = v;
            return old;
        }
    }
    // Uses the same size choice as the read in GetWindowLongPtr, so a value comes back as it was
    // stored. An index that fits neither size writes nothing and sets the error.
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size())
    {
        std::memcpy(w->extra.data() + nIndex, &v, sizeof v);
        return old;
    }
    if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size())
    {
        LONG l = static_cast<LONG>(v);
        std::memcpy(w->extra.data() + nIndex, &l, sizeof l);
        return old;
    }
    SetLastError(1413);
    return 0;
}

BOOL FlashWindow(HWND hWnd, BOOL)
{
    WindowRec* w = Win(hWnd);
    if (w && w->widget)
        QApplication::alert(w->widget->window());
    return FALSE;
}

BOOL CloseWindow(HWND hWnd)
{
    return ShowWindow(hWnd, SW_MINIMIZE) || Win(hWnd) ? TRUE : FALSE;
}

BOOL OpenIcon(HWND hWnd)
{
    ShowWindow(hWnd, SW_RESTORE);
    return Win(hWnd) ? TRUE : FALSE;
}

// Our top-level windows have no system frame: the window rectangle is the client rectangle.
BOOL AdjustWindowRect(LPRECT lpRect, DWORD, BOOL)
{
    return lpRect ? TRUE : FALSE;
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD, BOOL, DWORD)
{
    return lpRect ? TRUE : FALSE;
}

// Gives fixed sizes for the parts of the classic desktop and works out the rest from the screens
// Qt reports. An index not listed gives 0.
int GetSystemMetrics(int nIndex)
{
    pelvar::EnsureGuiApplication();
    QRect s = ScreenRect();
    QRect work = WorkArea();
    switch (nIndex)
    {
    case SM_CXSCREEN:
        return s.width();
    case SM_CYSCREEN:
        return s.height();
    case SM_CXVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 20;
    case SM_CXFULLSCREEN:
        return work.width();
    case SM_CYFULLSCREEN:
        // The work area less a caption of 23, the same value as SM_CYCAPTION: 1040 gives 1017. The
        // two must be changed together.
        return work.height() - 23;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
        return 19;
    case SM_CXMAXTRACK:
        return s.width() + 12;
    case SM_CYMAXTRACK:
        return s.height() + 12;
    case SM_CXMAXIMIZED:
        return work.width() + 8;
    case SM_CYMAXIMIZED:
        return work.height() + 8;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEWHEELPRESENT:
        return 1;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    {
        // Spans the screens of the desktop, so the origin is negative when a screen stands to the
        // left of or above the primary one.
        QRect v = QGuiApplication::primaryScreen()
                      ? QGuiApplication::primaryScreen()->virtualGeometry()
                      : s;
        return nIndex == SM_XVIRTUALSCREEN ? v.x() : v.y();
    }
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    {
        QRect v = QGuiApplication::primaryScreen()
                      ? QGuiApplication::primaryScreen()->virtualGeometry()
                      : s;
        return nIndex == SM_CXVIRTUALSCREEN ? v.width() : v.height();
    }
    case SM_CMONITORS:
        return static_cast<int>(QGuiApplication::screens().size());
    case SM_REMOTESESSION:
        return 0;
    }
    return 0;
}

// Answers a few read requests. Anything else returns FALSE and leaves the buffer untouched, so
// callers need a default of their own.
BOOL SystemParametersInfo(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    pelvar::EnsureGuiApplication();
    switch (uiAction)
    {
    case SPI_GETWORKAREA:
        if (!pvParam)
            return FALSE;
        *static_cast<RECT*>(pvParam) = ToRECT(WorkArea());
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!pvParam)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 3;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!pvParam)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!pvParam)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 4;
        return TRUE;
    }
    return FALSE;
}

namespace
{

// A monitor handle is the screen's index plus one, so that null names no screen: 1 is the first
// screen, 2 the second. A handle holds only while the list of screens stays the same; an index
// past its end gives null.
QScreen* ScreenOfHandle(HMONITOR h)
{
    auto screens = QGuiApplication::screens();
    intptr_t i = reinterpret_cast<intptr_t>(h) - 1;
    if (i < 0 || i >= screens.size())
        return nullptr;
    return screens[i];
}

HMONITOR HandleOfScreen(QScreen* s)
{
    auto screens = QGuiApplication::screens();
    auto i = screens.indexOf(s);
    return i < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<intptr_t>(i + 1));
}

} // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    pelvar::EnsureGuiApplication();
    if (QScreen* s = QGuiApplication::screenAt(QPoint(pt.x, pt.y)))
        return HandleOfScreen(s);
    // Away from every screen the answer is null for MONITOR_DEFAULTTONULL and the primary screen
    // for the other flags.
    if (dwFlags == MONITOR_DEFAULTTONULL)
        return nullptr;
    return HandleOfScreen(QGuiApplication::primaryScreen());
}

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags)
{
    if (!lprc)
        return nullptr;
    // The centre decides. A window from x 1800 to 2200 has its centre at 2000 and so belongs to
    // the right-hand screen if the border is at 1920.
    POINT c{(lprc->left + lprc->right) / 2, (lprc->top + lprc->bottom) / 2};
    return MonitorFromPoint(c, dwFlags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    RECT r;
    // An unknown window has no rectangle to judge by, so the flag alone decides between null and
    // the primary screen.
    if (!GetWindowRect(hwnd, &r))
        return dwFlags == MONITOR_DEFAULTTONULL ? nullptr
                                                : HandleOfScreen(QGuiApplication::primaryScreen());
    return MonitorFromRect(&r, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    // The index is checked against the present screens, so a handle whose screen has been
    // unplugged may fail here.
    QScreen* s = ScreenOfHandle(hMonitor);
    if (!s || !lpmi)
        return FALSE;
    lpmi->rcMonitor = ToRECT(s->geometry());
    lpmi->rcWork = ToRECT(s->availableGeometry());
    lpmi->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
