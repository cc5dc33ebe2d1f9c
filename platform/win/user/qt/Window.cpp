// Windows: creation and destruction, hierarchy, finding windows.
#include <algorithm>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WindowShared.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Creates and destroys windows, links them to parents, owners and siblings, and searches those
// links by class, title or id. A window is a record found from its handle with Win, paired with a
// Qt widget unless it is message-only. Messages and hooks can run code that destroys the window,
// so record pointers are fetched again after them and handle lists are copied before callbacks.
// Destruction sends WM_DESTROY from the top down, then WM_NCDESTROY from the bottom up, while the
// widget is only queued for FlushZombieWidgets to delete. Windows of other processes are reached
// through ForeignCall.
void (*g_destroyedListener)(HWND) = nullptr;
// Widgets of destroyed windows wait here, because DestroyWindow can be called from inside the
// widget's own event handler, where deleting it would crash on return.
std::vector<WinWidget*> g_zombieWidgets;

// Leaves w->widget null for a message-only window, which is why other code tests the pointer
// before use. The parent or owner needs its widget already, since it becomes the Qt parent here.
void CreateBackingWidget(WindowRec* w, bool messageOnly)
{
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
        // An owned window is a dialog to the window system: only those carry the owner as
        // their transient parent, which keeps them above it and on it under a window manager.
        flags = (w->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool
                : Win(w->owner)                 ? Qt::Dialog
                                                : Qt::Window;
        // The frame is painted by the widget itself from the non-client image, so the window
        // system must not add its own.
        flags |= Qt::FramelessWindowHint;
        if (w->exStyle & WS_EX_TOPMOST)
            flags |= Qt::WindowStaysOnTopHint;
        if (w->exStyle & WS_EX_NOACTIVATE)
            flags |= Qt::WindowDoesNotAcceptFocus;
        if (w->exStyle & WS_EX_TRANSPARENT)
            flags |= Qt::WindowTransparentForInput;
        if (WindowRec* o = Win(w->owner))
            parentWidget = o->widget;
    }
    w->widget = new WinWidget(w->hwnd, parentWidget, flags);
    // Has to be set before the widget is first shown, because Qt picks a surface with alpha when
    // it makes the native window.
    if (w->exStyle & WS_EX_LAYERED)
        w->widget->setAttribute(Qt::WA_TranslucentBackground);
    if (!(w->style & WS_CHILD))
        w->widget->setWindowTitle(FromGbk(w->text.c_str()));
    PushGeometry(w);
    if (w->style & WS_CHILD)
        w->widget->hide(); // stays hidden until shown, whatever its parent does
    w->widget->setEnabled(!(w->style & WS_DISABLED));
}

// Cuts the widget loose from its record in both directions, so late Qt events find no window and
// later window code finds no widget. Widgets of child windows stay inside it as Qt children and
// are deleted along with it.
void ZombifyWidget(WindowRec* w)
{
    WinWidget* widget = w->widget;
    w->widget = nullptr;
    if (!widget)
        return;
    widget->Detach();
    widget->hide();
    // A Qt parent deletes its children. Left attached, this widget could be freed with its parent
    // while the zombie list still points to it.
    if (widget->parentWidget())
        widget->setParent(nullptr);
    g_zombieWidgets.push_back(widget);
}

// Appends h and then its descendants, each parent before its own children: a window with children
// A (holding A1) and B gives itself, A, A1, B. An unknown handle adds nothing.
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

// The parent hears WM_DESTROY while its children still exist. Its handler may destroy windows, so
// the record is fetched again and the child list is copied before the descent.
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

// Children are finished and removed before their parent, so no record is left pointing to a parent
// that has gone. The record stays valid during WM_NCDESTROY, the last message sent here, and is
// dropped afterwards.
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
    // The list is chosen from the record's style and parent, so this must come before the record
    // is removed.
    if (std::vector<HWND>* list = SiblingList(w))
    {
        auto it = std::find(list->begin(), list->end(), h);
        if (it != list->end())
            list->erase(it);
    }
    // Only descendants still have a widget here, as ZombifyWidget has already cleared that of the
    // window being destroyed. The widget itself lives on until its Qt parent is deleted.
    if (w->widget)
        w->widget->Detach();
    RemoveWindowRecord(h);
    // Called after removal, so the listener gets a handle that no longer leads to a record and can
    // serve only as a key.
    if (g_destroyedListener)
        g_destroyedListener(h);
}

} // namespace

// Returns the list that orders w among its siblings, front being topmost. The choice depends on
// WS_CHILD and parent, so a caller that changes either must take w out of the old list first. Null
// means that the child's parent is gone.
std::vector<HWND>* SiblingList(WindowRec* w)
{
    if (w->style & WS_CHILD)
    {
        WindowRec* p = Win(w->parent);
        return p ? &p->children : nullptr;
    }
    return &TopLevels();
}

void SetDestroyedListener(void (*listener)(HWND))
{
    g_destroyedListener = listener;
}

void FlushZombieWidgets()
{
    std::vector<WinWidget*> zombies;
    // Swapping first empties the shared list, so a widget queued during these deletions goes into
    // the new list and does not disturb the loop.
    zombies.swap(g_zombieWidgets);
    for (WinWidget* z : zombies)
        delete z;
}

HWND DesktopHandle()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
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

// Builds the record and widget hidden, then runs the creation messages, and shows the window last.
// Null is returned if a hook or handler refuses, or if the window is destroyed during any of these
// steps. The local dwStyle keeps WS_VISIBLE for the final step even though the record starts
// without it.
HWND CreateWindowEx(DWORD dwExStyle, LPCTSTR lpClassName, LPCTSTR lpWindowName, DWORD dwStyle,
                    int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                    HINSTANCE hInstance, LPVOID lpParam)
{
    pelvar::EnsureGuiApplication();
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
    bool messageOnly = hWndParent == HWND_MESSAGE;
    if (messageOnly)
    {
        hWndParent = nullptr;
        // With WS_CHILD gone no parent is needed, and with WS_VISIBLE gone the final ShowWindow is
        // skipped.
        dwStyle &= ~(WS_CHILD | WS_VISIBLE);
    }
    HWND owner = nullptr;
    // A child of another process's window is made as one of our top-level windows, then
    // placed there.
    HWND foreignParent = nullptr;
    if ((dwStyle & WS_CHILD) && IsForeignWindow(hWndParent))
    {
        foreignParent = hWndParent;
        hWndParent = nullptr;
        // From here on the window is treated as top-level, so its hMenu is not stored as a child
        // id. SetParent places it in the other process once WM_CREATE has succeeded.
        dwStyle &= ~WS_CHILD;
    }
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
        // An owner has to be a top-level window: if a control inside a dialog is passed, the
        // dialog becomes the owner.
        owner = TopLevelOf(hWndParent);
    }

    auto rec = std::make_unique<WindowRec>();
    rec->cls = cls;
    rec->proc = cls->proc;
    // Until ShowWindow runs at the end, handlers that ask during creation see a hidden window.
    rec->style = dwStyle & ~WS_VISIBLE;
    rec->exStyle = dwExStyle;
    rec->parent = (dwStyle & WS_CHILD) ? hWndParent : nullptr;
    rec->owner = owner;
    rec->hInstance = hInstance;
    // For a child the hMenu argument carries its control id, which GetDlgItem later compares.
    rec->id = (dwStyle & WS_CHILD) ? reinterpret_cast<LONG_PTR>(hMenu) : 0;
    rec->text = (lpWindowName && !IS_INTRESOURCE(lpWindowName)) ? lpWindowName : "";
    rec->extra.assign(std::max(0, cls->cbWndExtra), 0);
    if (!(dwStyle & WS_CHILD))
    {
        static int cascade = 0;
        QRect work = WorkArea();
        // A default X replaces Y too. Each such window moves 26 pixels right and down and the
        // ninth starts over: with a work area at (0, 0) the third lands at (52, 52).
        if (X == CW_USEDEFAULT)
        {
            X = work.x() + 26 * (cascade % 8);
            Y = work.y() + 26 * (cascade % 8);
            ++cascade;
        }
        // A default width replaces the height too, taking three quarters of the work area: 1920 by
        // 1040 gives 1440 by 780.
        if (nWidth == CW_USEDEFAULT)
        {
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

    // The record must be registered and in its sibling list before any message goes out, since
    // handlers look the window up by its handle.
    WindowRec* w = AddWindowRecord(std::move(rec));
    HWND h = w->hwnd;
    if (w->style & WS_CHILD)
        Win(hWndParent)->children.push_back(h); // new children go to the bottom
    else if (!messageOnly)
        PlaceInZOrder(w, HWND_TOP);
    CreateBackingWidget(w, messageOnly);
    ResizeBacking(w);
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

    // Undoes a refused creation with a full DestroyWindow, so the window still gets its destroy
    // messages. The handle is tested first because the refusing handler may have destroyed it
    // already.
    auto fail = [&]() -> HWND
    {
        if (Win(h))
            DestroyWindow(h);
        return nullptr;
    };

    if (HooksInstalled(WH_CBT))
    {
        CBT_CREATEWND cbt{&cs, HWND_TOP};
        // A nonzero answer from the hook vetoes the window before it has received any creation
        // message.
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
    if (!(dwStyle & WS_CHILD) && !messageOnly)
    {
        // The frame is worked out after WM_NCCREATE and before WM_CREATE, so the WM_CREATE handler
        // can lay out its controls in the real client area. The backing is resized to match.
        if (!CalcNonClient(h, false, Win(h)->rect))
            return nullptr;
        ResizeBacking(Win(h));
    }
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
        return fail();
    w = Win(h);
    if (!w)
        return nullptr;
    w->created = true;
    StartWindowChannel();
    // SetParent returns the previous parent, which for a top-level window is the desktop handle,
    // so null can only mean failure here.
    if (foreignParent && !SetParent(h, foreignParent))
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return fail();
    }
    if (!(w = Win(h)))
        return nullptr;
    const QSize client = ClientSize(w);
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    if ((w = Win(h)) == nullptr)
        return nullptr;
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.x(), w->rect.y()));
    if ((w = Win(h)) == nullptr)
        return nullptr;
    // Tells the parent about the new child, with the event in the low word and the child's id in
    // the high word.
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Win(w->parent))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, w->id),
                    reinterpret_cast<LPARAM>(h));
    if (!Win(h))
        return nullptr;
    if (dwStyle & WS_VISIBLE)
    {
        int cmd = SW_SHOW;
        if (dwStyle & WS_MAXIMIZE)
            cmd = SW_SHOWMAXIMIZED;
        else if (dwStyle & WS_MINIMIZE)
            cmd = SW_SHOWMINIMIZED;
        ShowWindow(h, cmd);
    }
    // ShowWindow can run handlers too, so the handle is handed out only if its record is still
    // there.
    return Win(h) ? h : nullptr;
}

// Takes the window out of use first (owned windows, visibility, focus, capture, activation), then
// sends the two passes of destroy messages. TRUE is also returned when the window disappears along
// the way, since the caller's goal is met.
BOOL DestroyWindow(HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    if (!w)
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    // A handler that calls DestroyWindow again on the same window ends here, so the messages are
    // not sent twice.
    if (w->destroying)
        return TRUE;
    if (HooksInstalled(WH_CBT) &&
        CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0) != 0)
        return FALSE;
    if (!(w = Win(hWnd)))
        return TRUE;
    w->destroying = true;

    // Owned top-level windows go first.
    if (!(w->style & WS_CHILD))
    {
        // The owned windows are gathered first because destroying them changes the list being
        // walked.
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
        // A child hands the focus to its parent; a top-level window leaves none.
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
        HWND owner = w->owner;
        // Activation goes back to the owner only if that is alive and visible, else to no window.
        SetActiveWindowInternal(Win(owner) && IsWindowVisible(owner) ? owner : nullptr);
    }
    if (!(w = Win(hWnd)))
        return TRUE;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Win(w->parent))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, w->id),
                    reinterpret_cast<LPARAM>(hWnd));

    SendDestroyTopDown(hWnd);
    // The widget leaves the record only after the WM_DESTROY pass, so handlers can still use it,
    // and before the records are removed.
    if ((w = Win(hWnd)) != nullptr)
        ZombifyWidget(w);
    FinishDestroyBottomUp(hWnd);
    return TRUE;
}

BOOL IsWindow(HWND hWnd)
{
    if (hWnd == DesktopHandle())
        return TRUE;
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

// Returns whether the window was disabled before, not whether the call worked. Asking for the
// state it already has sends no messages and changes nothing.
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
        // WM_CANCELMODE goes out while the window is still enabled, so it can end a drag or menu.
        // Its handler may destroy the window, hence the new lookup.
        SendMessage(hWnd, WM_CANCELMODE, 0, 0);
        if (!(w = Win(hWnd)))
            return FALSE;
        w->style |= WS_DISABLED;
        if (w->widget)
            w->widget->setEnabled(false);
        HWND focus = GetFocus();
        // A disabled window must not keep the keyboard, either itself or through a control inside
        // it.
        if (focus == hWnd || IsChild(hWnd, focus))
            SetFocus(nullptr);
        if (GetCapture() == hWnd)
            ReleaseCapture();
        SendMessage(hWnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

// Climbs from hWnd through its parents and stops at the first window without WS_CHILD. Ownership
// does not count, and a window is not its own child.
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

HWND GetParent(HWND hWnd)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return nullptr;
    if (w->foreignParent)
        return w->foreignParent;
    if (w->style & WS_CHILD)
        return w->parent;
    // The owner counts as parent only for a popup. An owned window without WS_POPUP gives null
    // here, while GetWindow with GW_OWNER still finds its owner.
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

namespace
{

// Places a window of ours in a window of another process: that process lists it among the
// window's children (FindWindowEx, EnumChildWindows); here it stays a top-level window.
HWND SetForeignParent(HWND hWndChild, HWND hWndNewParent)
{
    WindowRec* w = Win(hWndChild);
    HWND old =
        w->foreignParent ? w->foreignParent : ((w->style & WS_CHILD) ? w->parent : DesktopHandle());
    const LONG_PTR number = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(hWndChild));
    // The new parent must accept first; if it refuses, the window keeps its old place untouched.
    if (!ForeignCall(kCallAdoptChild, hWndNewParent, number, nullptr))
        return nullptr;
    if (!(w = Win(hWndChild)))
        return nullptr;
    // Leaves the previous place: a window in another process is told to let go, while a local
    // child is first made top-level, as foreign children stay top-level on this side.
    if (w->foreignParent && w->foreignParent != hWndNewParent)
        ForeignCall(kCallReleaseChild, w->foreignParent, number, nullptr);
    else if (w->style & WS_CHILD)
        SetParent(hWndChild, nullptr);
    if ((w = Win(hWndChild)) != nullptr)
    {
        w->owner = nullptr;
        w->foreignParent = hWndNewParent;
    }
    return old;
}

} // namespace

// Returns the previous parent, or the desktop handle for a top-level window, and null on failure.
// The window goes to the front of its new list, which makes it topmost there.
HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    WindowRec* w = Win(hWndChild);
    if (!w)
        return nullptr;
    if (IsForeignWindow(hWndNewParent))
        return SetForeignParent(hWndChild, hWndNewParent);
    HWND old = (w->style & WS_CHILD) ? w->parent : DesktopHandle();
    if (HWND was = w->foreignParent)
    {
        // An invalid new parent is turned down before the old one is released, so a failed call
        // changes nothing.
        if (hWndNewParent && hWndNewParent != DesktopHandle() && !Win(hWndNewParent))
            return nullptr;
        old = was;
        w->foreignParent = nullptr;
        ForeignCall(kCallReleaseChild, was,
                    static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(hWndChild)), nullptr);
        if (!(w = Win(hWndChild)))
            return nullptr;
        if (!hWndNewParent || hWndNewParent == DesktopHandle())
            return old; // already one of our top-level windows
    }
    if (hWndNewParent == DesktopHandle())
        hWndNewParent = nullptr;
    // Fetched only after the release call above, because that call may have let records disappear.
    WindowRec* np = Win(hWndNewParent);
    if (hWndNewParent && !np)
        return nullptr;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // Must happen before style and parent change below, since they decide which list the window is
    // found in.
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
    // Qt moves a widget to (0, 0) and hides it when its parent changes, so position and visibility
    // are put back from the record.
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
        if (w->foreignParent)
            return w->foreignParent;
        return (w->style & WS_CHILD) ? w->parent : DesktopHandle();
    case GA_ROOT:
        return TopLevelOf(hwnd);
    // Alternates between climbing to the top-level window and stepping to what GetParent reports:
    // a button in popup B owned by A leads to B, then A, and ends there as A has no parent.
    case GA_ROOTOWNER:
    {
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

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return (w->style & WS_CHILD) ? nullptr : w->owner;
    // The first match in stacking order wins. Unlike GetLastActivePopup, this gives null when no
    // owned window qualifies.
    if (uCmd == GW_ENABLEDPOPUP)
    {
        for (HWND t : TopLevels())
            if (WindowRec* o = Win(t);
                o && o->owner == hWnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return t;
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
        // A handle that is not in the list, like the last one in it, has no next window and gives
        // null.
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

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    WindowRec* w = Win(hDlg);
    if (!w)
        return nullptr;
    // Searches direct children only, from the top down, so of two with the same id the upper one
    // is found.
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

// Visits all descendants, not just direct children, and for null or the desktop the top-level
// windows as well. The handles are collected beforehand, so the callback may create or destroy
// windows. FALSE means that it stopped the walk.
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
        CollectSubtree(hWndParent, all);
        // CollectSubtree puts the parent itself first, and it must not be reported as its own
        // child. For an unknown handle the list is empty and there is nothing to erase.
        if (!all.empty())
            all.erase(all.begin());
    }
    // Windows of other processes placed in these follow (only below a window of ours: the
    // desktop's list is this process's own).
    std::vector<HWND> foreign;
    if (hWndParent && hWndParent != DesktopHandle())
    {
        const std::vector<HWND> local = all;
        for (HWND h : local)
            for (HWND c : LiveForeignChildren(h))
                foreign.push_back(c);
        for (HWND c : LiveForeignChildren(hWndParent))
            foreign.push_back(c);
    }
    // A window destroyed by an earlier callback is skipped.
    for (HWND h : all)
        if (Win(h) && !fn(h, lParam))
            return FALSE;
    for (HWND h : foreign)
        if (!fn(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam)
{
    if (!fn)
        return FALSE;
    std::vector<HWND> tops = TopLevels();
    // Works on a copy, as the callback may change the real list, and skips windows destroyed since
    // it was taken.
    for (HWND h : tops)
        if (Win(h) && !fn(h, lParam))
            return FALSE;
    return TRUE;
}

namespace
{

// A null class or title matches anything. The class may also be an atom in place of a name; names
// are compared with the stored key, which has to be in FoldName's form already.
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

// The same test on a window of another process (a class atom never matches there).
bool MatchesForeignWindow(HWND h, LPCTSTR cls, LPCTSTR title)
{
    std::string text;
    if (cls)
    {
        if (IS_INTRESOURCE(cls) || !ForeignCall(kCallClassName, h, 0, &text) ||
            FoldName(cls) != FoldName(text.c_str()))
            return false;
    }
    if (title)
    {
        // The text still holds the class name if a class was tested above.
        text.clear();
        // The result of the text call below is not looked at, so this makes sure that a window
        // which has gone cannot match an empty title.
        if (!ForeignCall(kCallIsWindow, h, 0, nullptr))
            return false;
        ForeignCall(kCallGetText, h, 0, &text);
        if (FoldName(title) != FoldName(text.c_str()))
            return false;
    }
    return true;
}

} // namespace

namespace pelvar::win
{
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

// Searches one level only, starting just behind hWndChildAfter or at the top when that is null. A
// starting window that is not in the list gives null, so a loop passing in the last result ends if
// that window has vanished.
HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCTSTR lpszClass, LPCTSTR lpszWindow)
{
    std::vector<HWND> list;
    if (hWndParent == HWND_MESSAGE)
    {
        // Message-only windows are told apart by having neither WS_CHILD nor a widget, as
        // CreateBackingWidget makes none for them.
        for (HWND h : AllWindows())
            if (WindowRec* w = Win(h); w && !(w->style & WS_CHILD) && !w->widget)
                list.push_back(h);
    }
    else if (!hWndParent || hWndParent == DesktopHandle())
    {
        // Without a starting point this is the same search as FindWindow, other processes
        // included; with one, only this process's own top-level windows are walked.
        if (!hWndChildAfter)
            return FindWindow(lpszClass, lpszWindow);
        list = TopLevels();
    }
    else if (WindowRec* p = Win(hWndParent))
    {
        list = p->children;
        // Foreign children come after the local ones, the same order in which EnumChildWindows
        // reports them.
        for (HWND c : LiveForeignChildren(hWndParent))
            list.push_back(c);
    }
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
    {
        if (IsForeignWindow(*it))
        {
            if (MatchesForeignWindow(*it, lpszClass, lpszWindow))
                return *it;
        }
        else if (WindowRec* w = Win(*it); w && MatchesWindow(w, lpszClass, lpszWindow))
            return *it;
    }
    return nullptr;
}
