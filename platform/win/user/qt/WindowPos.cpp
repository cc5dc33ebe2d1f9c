// Window position: visibility, minimising and maximising, moving and sizing, z-order,
// placement, coordinate mapping and the window under a point.
#include <QApplication>
#include <QWindow>

#include <algorithm>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WindowShared.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Moves, sizes, stacks, shows and hides windows, keeping the WindowRec, the Qt widget and the
// window messages in step, and maps points between windows. SetWindowPosInternal is the central
// path: it asks the window, stores the rectangle, works out the frame, updates Qt and the z-order,
// and then reports the result; moving, maximising and leaving the maximised state go through it.
// ShowWindow changes visibility itself and hands state changes to Maximize, Minimize and Restore.
// A sibling list holds the z-order with the front window first. Handlers may destroy windows, so a
// record has to be looked up again after a message before it is used.
bool IsTopmost(HWND h)
{
    WindowRec* w = Win(h);
    return w && !(w->style & WS_CHILD) && (w->exStyle & WS_EX_TOPMOST);
}

// Puts each parent before its children and does not go below a hidden child, even if windows under
// it have WS_VISIBLE set.
void CollectVisibleDescendants(const WindowRec* w, std::vector<HWND>& out)
{
    for (HWND c : w->children)
        if (const WindowRec* cw = Win(c); cw && (cw->style & WS_VISIBLE))
        {
            out.push_back(c);
            CollectVisibleDescendants(cw, out);
        }
}

// A hidden window's descendants were told when it was hidden: only the visible ones hear it.
// Windows of other processes placed in ours stay top-level windows over there: they do not
// vanish with a window of ours as its children do. So they are hidden while their window here is
// off the screen (hidden, inside a hidden window, or in a minimised one) and shown again when it
// comes back, unless the program hid them itself meanwhile.
bool OnScreen(const WindowRec* w)
{
    if (!IsVisibleChain(w))
        return false;
    // Climbs to the top-level window, since Minimize refuses children and the minimised bit
    // matters there. A missing parent ends the climb with null, which counts as off the screen.
    while (w && (w->style & WS_CHILD))
        w = Win(w->parent);
    return w && !(w->style & WS_MINIMIZE);
}

// Searches every window's list of foreign children. Null means the foreign window is not placed in
// one of ours.
HWND ForeignHostOf(HWND foreign)
{
    for (HWND h : AllWindows())
        if (const WindowRec* w = Win(h);
            w && std::find(w->foreignChildren.begin(), w->foreignChildren.end(), foreign) !=
                     w->foreignChildren.end())
            return h;
    return nullptr;
}

void SyncForeignChildren()
{
    // The calls to the other process may run requests that show or hide windows of ours: those
    // ask for another round instead of starting one inside this.
    static bool running = false;
    static bool again = false;
    if (running)
    {
        again = true;
        return;
    }
    running = true;
    do
    {
        again = false;
        // The hosts and their state are noted before the first call, because the calls may change
        // the windows being walked. Each host is looked up again when its turn comes.
        std::vector<std::pair<HWND, bool>> hosts;
        for (HWND h : AllWindows())
            if (const WindowRec* w = Win(h);
                w && (!w->foreignChildren.empty() || !w->foreignHidden.empty()))
                hosts.emplace_back(h, OnScreen(w));
        for (const auto& [h, shown] : hosts)
        {
            WindowRec* w = Win(h);
            if (!w)
                continue;
            if (!shown)
            {
                // A copy, because a request that runs during the calls below may change the host's
                // own list.
                const std::vector<HWND> children = w->foreignChildren;
                for (HWND c : children)
                {
                    // A child that is already hidden is not noted in foreignHidden, so it stays
                    // hidden when the host comes back.
                    if (!ForeignCall(kCallIsVisible, c, 0, nullptr))
                        continue;
                    ForeignCall(kCallShowWindow, c, SW_HIDE, nullptr);
                    // The host may have been destroyed during the call, and its list goes with it.
                    if (!(w = Win(h)))
                        break;
                    if (std::find(w->foreignHidden.begin(), w->foreignHidden.end(), c) ==
                        w->foreignHidden.end())
                        w->foreignHidden.push_back(c);
                }
                continue;
            }
            std::vector<HWND> hidden;
            // The notes are taken out before the calls, so that anything noted while they run goes
            // into a fresh list and is not lost or handled twice.
            hidden.swap(w->foreignHidden);
            for (HWND c : hidden)
            {
                if (!(w = Win(h)))
                    break;
                // A window that has left this host since it was hidden is not shown. SW_SHOWNA
                // shows the others without activating them.
                if (std::find(w->foreignChildren.begin(), w->foreignChildren.end(), c) !=
                    w->foreignChildren.end())
                    ForeignCall(kCallShowWindow, c, SW_SHOWNA, nullptr);
            }
        }
    } while (again);
    running = false;
}

// A foreign window placed in one of ours is shown or hidden by the program: while our window is
// off the screen a show is only noted, for when it comes back.
bool ShowForeignChild(HWND hForeign, int nCmdShow)
{
    HWND host = ForeignHostOf(hForeign);
    WindowRec* w = Win(host);
    if (!w)
        return ForeignCall(kCallShowWindow, hForeign, nCmdShow, nullptr) != 0;
    // The newest request replaces an earlier note. After a hide nothing is left for
    // SyncForeignChildren to show again.
    std::erase(w->foreignHidden, hForeign);
    // For example, SW_SHOW under a minimised host sends nothing now and returns false. When the
    // host is restored, SyncForeignChildren shows the window with SW_SHOWNA, whatever command was
    // given here.
    if (nCmdShow != SW_HIDE && !OnScreen(w))
    {
        w->foreignHidden.push_back(hForeign);
        return false;
    }
    return ForeignCall(kCallShowWindow, hForeign, nCmdShow, nullptr) != 0;
}

void TellDescendantsHidden(HWND h)
{
    const WindowRec* w = Win(h);
    if (!w)
        return;
    // The list is complete before the first message, since a handler may change the child lists it
    // is built from.
    std::vector<HWND> below;
    CollectVisibleDescendants(w, below);
    // A handler may destroy windows of the list: each is looked up again before it is told.
    for (HWND c : below)
        if (Win(c))
            SendMessage(c, WM_ANCESTORHIDDEN, reinterpret_cast<WPARAM>(h), 0);
    SyncForeignChildren();
}

} // namespace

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
        // The first in the list goes to the front, another child goes just below its predecessor:
        // in the list A, B, C, syncing B puts it under A. This relies on A's widget already being
        // in its place.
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

// Does nothing until both windows have a native window, which is why it is called after show() and
// not when the owner is set.
void KeepTransientForOwner(WindowRec* w)
{
    if (!w->widget || (w->style & WS_CHILD))
        return;
    WindowRec* o = Win(w->owner);
    if (!o || !o->widget)
        return;
    // Qt names the transient parent only when the owner had its native window before this
    // one was made, so it is named here, once the window is shown. No native window is forced
    // into being for it: one made ahead of Qt's own showing keeps the main window's picture
    // from ever reaching the screen on X11.
    QWindow* mine = w->widget->windowHandle();
    QWindow* owner = o->widget->windowHandle();
    if (mine && owner && mine->transientParent() != owner)
        mine->setTransientParent(owner);
}

// Moves the window within its sibling list and then lets Qt follow. Asking for topmost or not
// topmost also sets or clears WS_EX_TOPMOST on a top-level window.
void PlaceInZOrder(WindowRec* w, HWND after)
{
    std::vector<HWND>* list = SiblingList(w);
    if (!list)
        return;
    // Taken out first, so that the positions below are counted without the window itself.
    auto cur = std::find(list->begin(), list->end(), w->hwnd);
    if (cur != list->end())
        list->erase(cur);
    bool top = !(w->style & WS_CHILD);
    if (after == HWND_TOPMOST && top)
    {
        // The bit is changed before the position is chosen, because the HWND_TOP branch reads it
        // to decide whether the topmost band must be skipped.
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
        // The window goes directly behind the given one. If that one is not among the siblings,
        // the window goes to the front of the list.
        auto a = std::find(list->begin(), list->end(), after);
        pos = a == list->end() ? 0 : static_cast<size_t>(a - list->begin()) + 1;
    }
    list->insert(list->begin() + static_cast<long>(std::min(pos, list->size())), w->hwnd);
    SyncStacking(w);
}

void PushGeometry(WindowRec* w)
{
    if (!w->widget)
        return;
    // The former value is put back at the end instead of false, so that a nested call does not end
    // the mark of an outer one.
    bool old = w->settingGeometry;
    w->settingGeometry = true;
    // A child's rectangle is relative to its parent's client area, its widget to the parent's
    // whole widget.
    const WindowRec* p = (w->style & WS_CHILD) ? Win(w->parent) : nullptr;
    // A child at (10, 10) in a parent whose client area starts at (4, 24) gets its widget at (14,
    // 34).
    w->widget->setGeometry(p ? w->rect.translated(ClientOffset(p)) : w->rect);
    w->settingGeometry = old;
}

// Asks a top-level window how much of its rectangle is frame and stores the answer as margins in
// ncFrame. False means that the window is gone, so the caller must not use its record any more.
// Children are not asked and return true.
bool CalcNonClient(HWND h, bool calcValidRects, const QRect& oldRect)
{
    WindowRec* w = Win(h);
    if (!w)
        return false;
    if (w->style & WS_CHILD)
        return true;
    const QMargins oldFrame = w->ncFrame;
    const QRect window = w->rect;
    NCCALCSIZE_PARAMS params{};
    WINDOWPOS pos{h, nullptr, window.x(), window.y(), window.width(), window.height(), 0};
    params.rgrc[0] = ToRECT(window);
    params.rgrc[1] = ToRECT(oldRect);
    // The old client rectangle is built from ncFrame while that still holds the old margins, so
    // this has to come before the answer is stored.
    params.rgrc[2] =
        ToRECT(QRect(oldRect.topLeft() + ClientOffset(w), oldRect.size().shrunkBy(w->ncFrame)));
    params.lppos = &pos;
    // Without calcValidRects the message carries only the window rectangle (the first member).
    SendMessage(h, WM_NCCALCSIZE, calcValidRects ? TRUE : FALSE, reinterpret_cast<LPARAM>(&params));
    if (!(w = Win(h)))
        return false;
    // The answer is the client rectangle in the same coordinates; one outside the window
    // is cut to it.
    const QRect client = ToQRect(params.rgrc[0]).intersected(window);
    // For a window at (100, 100) of 200 by 150 and an answer from (104, 124) to (296, 246), the
    // margins are 4 left, 24 top, 4 right and 4 bottom, which leaves a client area of 192 by 122.
    // If nothing of the answer lies inside the window, the margins take up the whole of it and the
    // client area is empty.
    w->ncFrame = client.isValid()
                     ? QMargins(client.left() - window.left(), client.top() - window.top(),
                                window.right() - client.right(), window.bottom() - client.bottom())
                     : QMargins(0, 0, window.width(), window.height());
    if (w->ncFrame != oldFrame)
    {
        // The children's rectangles stay the same, but their widgets are placed from the parent's
        // outer corner and must shift with the client area.
        for (HWND c : w->children)
            if (WindowRec* cw = Win(c))
                PushGeometry(cw);
    }
    if (HasNonClient(w))
    {
        w->ncPaint = true;
        SchedulePaint();
    }
    return true;
}

// Does the work of a position change. With fromQt set, the new geometry is not pushed back to the
// widget and the window is not activated. TRUE is also returned when the window is destroyed on
// the way, once the change has been stored.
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
    // Unused coordinates are filled with the current ones, so the handler of WM_WINDOWPOSCHANGING
    // sees real values instead of whatever the caller passed.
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
    // Read after the message, because its handler may itself have moved the window.
    QRect old = w->rect;
    QRect nr(wp.x, wp.y, ClampSize(wp.cx), ClampSize(wp.cy));
    // Tests the flags in wp, not the caller's, since the handler may have added or removed some.
    if (wp.flags & SWP_NOMOVE)
        nr.moveTopLeft(old.topLeft());
    if (wp.flags & SWP_NOSIZE)
        nr.setSize(old.size());
    // A move or size that changes nothing is marked as such, which spares the work below and tells
    // the receiver of WM_WINDOWPOSCHANGED what really changed.
    if (nr.topLeft() == old.topLeft())
        wp.flags |= SWP_NOMOVE;
    if (nr.size() == old.size())
        wp.flags |= SWP_NOSIZE;
    w->rect = nr;
    if (!(w->style & WS_CHILD) && (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)))
    {
        // Measured with the new rectangle but the old frame, so the comparison below finds a
        // change of the frame alone. If SWP_FRAMECHANGED comes with the same size and the top
        // margin grows from 0 to 24, the client area loses 24 rows and the size flag is cleared.
        const QSize oldClient = ClientSize(w);
        if (!CalcNonClient(h, true, old) || !(w = Win(h)))
            return TRUE;
        if (ClientSize(w) != oldClient)
            wp.flags &= ~SWP_NOSIZE; // the client changed: WM_SIZE follows
    }
    if (!fromQt)
        PushGeometry(w);
    // Comes after the frame is settled, so that the backing is resized with the new margins in
    // place.
    if (!(wp.flags & SWP_NOSIZE))
        ResizeBacking(w);
    if (!(wp.flags & SWP_NOZORDER))
        PlaceInZOrder(w, wp.hwndInsertAfter);
    bool hidden = false;
    // Acts on a real change of visibility. Showing a visible window or hiding a hidden one passes
    // through without touching the widget.
    if (wp.flags & SWP_SHOWWINDOW && !(w->style & WS_VISIBLE))
    {
        w->style |= WS_VISIBLE;
        if (w->widget)
        {
            // A window shown without activation must not take the focus from the window manager
            // either: a popup list under a box keeps the keyboard in the box.
            if (!(w->style & WS_CHILD))
                w->widget->setAttribute(Qt::WA_ShowWithoutActivating,
                                        (wp.flags & SWP_NOACTIVATE) ||
                                            (w->exStyle & WS_EX_NOACTIVATE));
            w->widget->show();
            // Placed on top before it was shown: the window manager hears of the place now.
            SyncStacking(w);
        }
        KeepTransientForOwner(w);
        InvalidateRegion(w, QRegion(QRect(QPoint(0, 0), ClientSize(w))), true);
        if (HasNonClient(w))
            w->ncPaint = true;
    }
    else if (wp.flags & SWP_HIDEWINDOW && (w->style & WS_VISIBLE))
    {
        w->style &= ~WS_VISIBLE;
        if (w->widget)
            w->widget->hide();
        hidden = true;
    }
    // A plain SetWindowPos activates a visible top-level window. Callers that just move or size
    // must pass SWP_NOACTIVATE, as MoveWindow does.
    if (!(w->style & WS_CHILD) && !(wp.flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->exStyle & WS_EX_NOACTIVATE) && !fromQt)
        SetActiveWindowInternal(h);
    if (!Win(h))
        return TRUE;
    // Sent once the record, widget and z-order are final, with the flags as corrected above.
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (hidden)
        TellDescendantsHidden(h);
    return TRUE;
}

} // namespace pelvar::win

using namespace pelvar::win;

namespace
{

void SendMinMax(HWND h, MINMAXINFO& mmi)
{
    // The defaults are filled in before the window is asked, so a handler that ignores the message
    // gets the whole work area. The position counts from the work area's corner, which Maximize
    // adds back.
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
    // The normal rectangle is saved only when the window is in its normal state. Coming from
    // minimised or maximised, restoreRect already holds it and must not be overwritten.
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
    // With a work area at (0, 30) of 1920 by 1050 and no change by the handler, the window goes to
    // (0, 30) at that size. SWP_FRAMECHANGED has the frame worked out again even if the size stays
    // the same.
    SetWindowPosInternal(h, HWND_TOP, work.x() + mmi.ptMaxPosition.x,
                         work.y() + mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false);
}

// Goes back one step: a window minimised while maximised becomes maximised again, and a second
// call brings back its normal rectangle.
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
        // Minimize leaves WS_MAXIMIZE and the state alone, which is how the earlier maximised
        // state is known here. The rectangle did not change either, so WM_SIZE is enough.
        if (w->state == ShowState::Maximized && wasMax)
        {
            w->state = ShowState::Maximized;
            const QSize client = ClientSize(w);
            SendMessage(h, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.width(), client.height()));
            return;
        }
    }
    // The window is looked up again, since showing the widget may have run code that destroyed it.
    if (!(w = Win(h)))
        return;
    w->style &= ~WS_MAXIMIZE;
    w->state = ShowState::Normal;
    if (wasMax && !w->restoreRect.isNull())
    {
        QRect r = w->restoreRect;
        SetWindowPosInternal(h, HWND_TOP, r.x(), r.y(), r.width(), r.height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false);
    }
    else
    {
        // Minimising does not change the stored rectangle, so there is nothing to move back and
        // the window just hears its size again.
        const QSize client = ClientSize(w);
        SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    }
}

void Minimize(HWND h)
{
    WindowRec* w = Win(h);
    if (!w || (w->style & WS_CHILD) || (w->style & WS_MINIMIZE))
        return;
    // While the window is maximised, rect is the maximised rectangle, and restoreRect already
    // holds the normal one.
    if (!(w->style & WS_MAXIMIZE))
        w->restoreRect = w->rect;
    w->style |= WS_MINIMIZE;
    // A hidden window gets the minimised bit and the message, but its widget is not shown and its
    // descendants hear nothing, as they were not on the screen.
    const bool wasShown = (w->style & WS_VISIBLE) != 0;
    if (w->widget && wasShown)
        w->widget->showMinimized();
    SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
    if (ActiveWindowInternal() == h)
        SetActiveWindowInternal(nullptr);
    if (wasShown)
        TellDescendantsHidden(h);
}

} // namespace

// Returns whether the window was visible before, not whether the call worked. For a foreign window
// the result is that of ShowForeignChild.
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    if (IsForeignWindow(hWnd))
        return ShowForeignChild(hWnd, nCmdShow) ? TRUE : FALSE;
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool top = !(w->style & WS_CHILD);
    if (nCmdShow == SW_HIDE)
    {
        if (!wasVisible)
            return FALSE;
        SendMessage(hWnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = Win(hWnd)))
            return wasVisible;
        w->style &= ~WS_VISIBLE;
        if (w->widget)
            w->widget->hide();
        // The keyboard focus must not stay in a hidden window. A child passes it to its parent, a
        // top-level window gives it up.
        HWND focus = GetFocus();
        if (focus == hWnd || IsChild(hWnd, focus))
            SetFocus((w->style & WS_CHILD) ? w->parent : nullptr);
        if (top && ActiveWindowInternal() == hWnd)
        {
            // Activation passes to the owner if that is visible, so closing a dialog leads back to
            // the window it belongs to. Otherwise no window is active.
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
        TellDescendantsHidden(hWnd);
        return wasVisible;
    }

    // Children are not activated by being shown. Top-level windows are, unless the command or
    // WS_EX_NOACTIVATE says otherwise.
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
            // Must be set before the widget is shown, because Qt reads it at that moment.
            w->widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
            // A window that is to appear minimised is shown that way at once, instead of first
            // coming up at full size.
            if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED ||
                nCmdShow == SW_SHOWMINNOACTIVE || nCmdShow == SW_FORCEMINIMIZE)
                w->widget->showMinimized();
            else
                w->widget->show();
        }
        KeepTransientForOwner(w);
        InvalidateRegion(w, QRegion(QRect(QPoint(0, 0), ClientSize(w))), true);
        if (HasNonClient(w))
            w->ncPaint = true;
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
    // Runs after the window has become visible, because Minimize looks at WS_VISIBLE to decide
    // whether to minimise the widget and tell the descendants.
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
    // SW_SHOWMINIMIZED leaves activate set, so the minimised bit is tested here as well. The
    // record is looked up again because the state changes above send messages.
    if (activate && (w = Win(hWnd)) != nullptr && !(w->style & WS_MINIMIZE))
    {
        PlaceInZOrder(w, HWND_TOP);
        SetActiveWindowInternal(hWnd);
    }
    // Foreign windows placed in this one, or in a window below it, may now be on the screen again.
    SyncForeignChildren();
    return wasVisible;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    // Goes through SetWindowPos, which turns the place of a foreign child into screen coordinates
    // before sending it.
    if (IsForeignWindow(hWnd))
        return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                            SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
    return SetWindowPosInternal(hWnd, nullptr, X, Y, nWidth, nHeight,
                                SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW),
                                false);
}

namespace
{

// A window of another process placed in one of ours is placed in our window's client
// coordinates, as a child is; over there it stays a top-level window, which takes screen
// coordinates: the place is turned into the screen's here, where our window's place is known.
void ForeignChildPlaceToScreen(HWND hForeign, int& x, int& y)
{
    for (HWND h : AllWindows())
    {
        const WindowRec* w = Win(h);
        if (w == nullptr || std::find(w->foreignChildren.begin(), w->foreignChildren.end(),
                                      hForeign) == w->foreignChildren.end())
            continue;
        // If the host's client area starts at (200, 150) on the screen, the place (10, 20) becomes
        // (210, 170). A foreign window without a host keeps its coordinates, which are the
        // screen's already.
        POINT pt{x, y};
        ClientToScreen(h, &pt);
        x = pt.x;
        y = pt.y;
        return;
    }
}

} // namespace

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    if (IsForeignWindow(hWnd))
    {
        // With SWP_NOMOVE the coordinates carry no meaning, so there is nothing to convert.
        if (!(uFlags & SWP_NOMOVE))
            ForeignChildPlaceToScreen(hWnd, X, Y);
        ForeignCallMore more;
        // The order of the values is part of the request. The handle travels as a signed number,
        // so special values such as HWND_TOPMOST, which is -1, keep their meaning.
        more.values = {X, Y, cx, cy,
                       static_cast<int64_t>(reinterpret_cast<intptr_t>(hWndInsertAfter))};
        return ForeignCall(kCallSetWindowPos, hWnd, static_cast<LONG_PTR>(uFlags), nullptr, more)
                   ? TRUE
                   : FALSE;
    }
    return SetWindowPosInternal(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags, false);
}

BOOL BringWindowToTop(HWND hWnd)
{
    if (IsForeignWindow(hWnd))
        return ForeignCall(kCallBringToTop, hWnd, 0, nullptr) ? TRUE : FALSE;
    // Without SWP_NOACTIVATE, this also activates a visible top-level window, unless it has
    // WS_EX_NOACTIVATE.
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* p)
{
    WindowRec* w = Win(hWnd);
    if (!w || !p)
        return FALSE;
    p->length = sizeof(WINDOWPLACEMENT);
    p->flags = 0;
    // The tests are in order of precedence: a hidden window reports SW_HIDE even if it is
    // minimised, and a window minimised while maximised reports minimised.
    p->showCmd = !(w->style & WS_VISIBLE)   ? SW_HIDE
                 : (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                 : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                            : SW_SHOWNORMAL;
    p->ptMinPosition = {-1, -1};
    p->ptMaxPosition = {-1, -1};
    // While the window is minimised or maximised, the normal rectangle is the saved one. If none
    // was saved, the current one stands in.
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
    // In these states only the saved normal rectangle is replaced, and the window itself keeps its
    // place until the show command below is applied.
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
    const QSize client = ClientSize(w);
    SetRect(lpRect, 0, 0, client.width(), client.height());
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
    QPoint o = WindowOrigin(w);
    // Right and bottom are the origin plus the size, so they lie one past the last pixel, as a
    // RECT expects.
    SetRect(lpRect, o.x(), o.y(), o.x() + w->rect.width(), o.y() + w->rect.height());
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    // The desktop's client coordinates are the screen's, so the point is already right.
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

// Shifts points from one window's client coordinates to another's. Null and the desktop both stand
// for the screen, with origin (0, 0). The return value packs the shift into two 16-bit halves, and
// 0 can mean an unknown window as well as no shift.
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
    // With origins (100, 50) and (30, 20) the shift is (70, 30), so the point (5, 5) becomes (75,
    // 35).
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

// Finds the frontmost direct child under a screen point. The child list runs from front to back,
// so the first one that passes the tests is the answer.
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
        // Asked last, so that only children under the point get the message. One that answers
        // HTTRANSPARENT lets the point through to the siblings behind it.
        if (hitTest &&
            static_cast<int>(SendMessage(c, WM_NCHITTEST, 0,
                                         MAKELPARAM(screenPt.x(), screenPt.y()))) == HTTRANSPARENT)
            continue;
        return c;
    }
    return nullptr;
}

} // namespace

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
        if (w->exStyle & WS_EX_TRANSPARENT)
            continue;
        // The pixel test takes client coordinates, so the window's origin is subtracted. A
        // see-through pixel lets the point fall to the next top-level window.
        if (IsSeeThroughPixel(w, sp - ScreenOrigin(w)))
            continue;
        HWND h = t;
        // Goes down one level at a time until no child takes the point. Disabled children are
        // skipped, so a point over one belongs to the window that contains it.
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

// Looks at direct children and does not go deeper. A point outside the client area gives null, and
// one inside it that hits no child gives the window itself.
HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags)
{
    WindowRec* w = Win(hwnd);
    if (!w)
        return nullptr;
    const QSize client = ClientSize(w);
    // The far edges are outside: in a client area of 100 by 50, (99, 49) is inside and (100, 10)
    // is not.
    if (pt.x < 0 || pt.y < 0 || pt.x >= client.width() || pt.y >= client.height())
        return nullptr;
    QPoint sp = ScreenOrigin(w) + QPoint(pt.x, pt.y);
    HWND c = ChildAt(hwnd, sp, flags, false);
    return c ? c : hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

BOOL FlashWindow(HWND hWnd, BOOL)
{
    WindowRec* w = Win(hWnd);
    // The alert goes to the top-level window that contains the widget, so a child's handle works
    // too.
    if (w && w->widget)
        QApplication::alert(w->widget->window());
    return FALSE;
}

BOOL CloseWindow(HWND hWnd)
{
    // ShowWindow returns the former visibility, so for a window that was hidden the call succeeds
    // if the window still exists.
    return ShowWindow(hWnd, SW_MINIMIZE) || Win(hWnd) ? TRUE : FALSE;
}

BOOL OpenIcon(HWND hWnd)
{
    ShowWindow(hWnd, SW_RESTORE);
    return Win(hWnd) ? TRUE : FALSE;
}

namespace pelvar
{

// Reads the owner from Qt's transient parent and not from the record, so it shows what the window
// system was told. Null is returned if the window has no native window yet, or if its transient
// parent is not one of our top-level windows.
HWND TransientOwner(HWND hwnd)
{
    WindowRec* w = Win(hwnd);
    QWindow* mine = w && w->widget ? w->widget->windowHandle() : nullptr;
    QWindow* owner = mine ? mine->transientParent() : nullptr;
    if (!owner)
        return nullptr;
    for (HWND t : TopLevels())
        if (WindowRec* o = Win(t); o && o->widget && o->widget->windowHandle() == owner)
            return t;
    return nullptr;
}

} // namespace pelvar
