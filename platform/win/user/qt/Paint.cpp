// Painting: update regions, WM_ERASEBKGND/WM_PAINT, window DCs and the backing images.
#include <algorithm>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Tracks which part of a window needs painting, runs WM_PAINT for it and keeps the images that
// windows draw into. Invalidation adds to the window's update region and schedules a paint;
// PaintAll or UpdateWindow then reaches PaintWindowNow, which dispatches WM_PAINT. In the handler
// BeginPaint turns the update region into the DC's clip, and EndPaint shows that region on screen.
// ResizeBacking notes a new image size, and RealizeBacking makes the image later, keeping the old
// pixels that still count. The lock set by LockWindowUpdate holds back painting for a window and
// its children.
QImage::Format BackingFormat(const WindowRec* w)
{
    return (w->exStyle & WS_EX_LAYERED) ? QImage::Format_ARGB32_Premultiplied
                                        : QImage::Format_RGB32;
}

QRect ClientRect(const WindowRec* w)
{
    return QRect(QPoint(0, 0), ClientSize(w));
}

// LockWindowUpdate: the one window whose painting is held, and whether a DC was opened on it
// or a child while it was locked (what such a DC drew was dropped, so all is repainted).
HWND g_updateLocked = nullptr;
bool g_lockedDcOpened = false;

// A DC on a window whose painting is held draws nothing.
void HoldDcIfLocked(HDC hdc, const WindowRec* w)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !PaintHeld(w))
        return;
    // The empty clip shuts out all drawing. The note in g_lockedDcOpened makes the unlock repaint
    // the window, since what the program drew here is lost.
    dc->hasSysClip = true;
    dc->sysClip = QRegion();
    g_lockedDcOpened = true;
}

} // namespace

bool PaintHeld(const WindowRec* w)
{
    if (!g_updateLocked)
        return false;
    // Climbs to the parent only from a WS_CHILD window, so a popup is not held by a lock on the
    // window it belongs to.
    for (; w; w = (w->style & WS_CHILD) ? Win(w->parent) : nullptr)
        if (w->hwnd == g_updateLocked)
            return true;
    return false;
}

void ForgetUpdateLock(HWND h)
{
    // A lock left on a handle that is gone would make LockWindowUpdate refuse every new window
    // until someone unlocks.
    if (h && h == g_updateLocked)
    {
        g_updateLocked = nullptr;
        g_lockedDcOpened = false;
    }
}

void InvalidateRegion(WindowRec* w, const QRegion& rgn, bool erase)
{
    // The update region stays within the client area. While redraw is off the request is dropped,
    // not remembered.
    QRegion r = rgn.intersected(ClientRect(w));
    // The image of an UpdateLayeredWindow window is the program's to give, never painted.
    if (r.isEmpty() || !w->redraw || w->layered == WindowRec::Layered::Update)
        return;
    w->update += r;
    // The flag is only raised here: a later invalidation without erase does not cancel an erase
    // already asked for.
    if (erase)
        w->erase = true;
    SchedulePaint();
}

void ResizeBacking(WindowRec* w)
{
    // A window that lost its frame must drop the frame image and both pending marks, or a stale
    // WM_NCPAINT would follow.
    if (!HasNonClient(w))
    {
        w->ncImage = QImage();
        w->ncDue = false;
        w->ncPaint = false;
    }
    else if (w->ncImage.size() != w->rect.size())
    {
        // The frame is drawn again whole at its new size.
        w->ncDue = true;
        // Two separate marks: ncDue lets RealizeBacking replace the frame image, ncPaint lets
        // PaintWindowNow send WM_NCPAINT.
        w->ncPaint = true;
        SchedulePaint();
    }
    else
        w->ncDue = false;
    const QSize size = ClientSize(w);
    QImage::Format fmt = BackingFormat(w);
    // The size and format the image has, or is to have when a change waits.
    const QSize current = w->backingDue ? w->backingSize : w->image.size();
    const QImage::Format currentFormat = w->backingDue ? w->backingFormat : w->image.format();
    if (current == size && currentFormat == fmt)
        return;
    QSize old =
        w->backingDue ? w->backingSize : (w->image.isNull() ? QSize(0, 0) : w->image.size());
    // The part of the existing image that survives every size passed through before the next
    // realization. From 100x80 to 60x80 and then 120x80 it is 60x80: the columns from 60 on were
    // cut off in between and are repainted, not brought back.
    if (!w->backingDue)
        w->backingKept = old;
    w->backingKept = w->backingKept.boundedTo(size);
    w->backingDue = true;
    w->backingSize = size;
    w->backingFormat = fmt;
    // A window is laid out again and again before it is painted (a child while its parents
    // settle, a top-level window made, placed and then maximised, a popup made hidden): its
    // picture is made once, when first drawn on, shown or read. A layered window's picture is
    // read as it stands by the layered paths, so it is made at once.
    if (w->exStyle & WS_EX_LAYERED)
        RealizeBacking(w);
    // Before creation is complete only the image size is noted; nothing is invalidated.
    if (!w->created)
        return;
    // Windows of classes with CS_HREDRAW/CS_VREDRAW repaint whole; others only what is new.
    UINT cs = w->cls->style;
    // With only CS_HREDRAW set, growing from 100x80 to 100x120 leaves the width alone, so just the
    // 40 new rows are invalidated. A change of width would repaint everything.
    bool whole = ((cs & CS_HREDRAW) && size.width() != old.width()) ||
                 ((cs & CS_VREDRAW) && size.height() != old.height());
    QRegion fresh = whole ? QRegion(QRect(QPoint(0, 0), size))
                          : QRegion(QRect(QPoint(0, 0), size)).subtracted(QRect(QPoint(0, 0), old));
    InvalidateRegion(w, fresh, true);
    // When a window shrinks there may be nothing fresh and InvalidateRegion returns early, so
    // pending parts outside the new size are cut off here.
    w->update = w->update.intersected(QRect(QPoint(0, 0), size));
}

void RealizeBacking(WindowRec* w)
{
    if (!w)
        return;
    if (w->ncDue)
    {
        w->ncDue = false;
        // The size is compared again because the window may have changed since the mark was set.
        // The old frame is not copied, as WM_NCPAINT draws it whole.
        if (HasNonClient(w) && w->ncImage.size() != w->rect.size())
        {
            w->ncImage = QImage(w->rect.size(), QImage::Format_RGB32);
            if (!w->ncImage.isNull())
                w->ncImage.fill(0xFF000000u);
        }
    }
    if (!w->backingDue)
        return;
    w->backingDue = false;
    QImage img(w->backingSize, w->backingFormat);
    if (!img.isNull())
    {
        // An ordinary window starts opaque white, a layered one fully transparent.
        img.fill(w->backingFormat == QImage::Format_RGB32 ? 0xFFFFFFFFu : 0u);
        if (!w->image.isNull() && !w->backingKept.isEmpty())
        {
            QPainter p(&img);
            // Source mode copies the pixels with their alpha; the default mode would blend them
            // over the fill.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), w->image, QRect(QPoint(0, 0), w->backingKept));
        }
    }
    w->image = img;
}

void ShowImageOnScreen(WindowRec* w, const QRegion& rgn)
{
    // The region comes in client coordinates, while the widget's include the frame, hence the
    // shift by the client offset.
    if (w->widget)
        w->widget->update(rgn.translated(ClientOffset(w)));
    NoteShownChange(w);
}

void PaintWindowNow(HWND h)
{
    WindowRec* w = Win(h);
    // A hidden or held window keeps its update region and marks, so a later call can still paint
    // it.
    if (!w || !IsVisibleChain(w) || PaintHeld(w))
        return;
    if (w->ncPaint)
    {
        // The frame first, as the system paints it before the client.
        w->ncPaint = false;
        // A wParam of 1 stands for the whole frame in place of a region handle.
        SendMessage(h, WM_NCPAINT, 1, 0);
        // The handler may have destroyed the window, so the record is looked up again before it is
        // used.
        if (!(w = Win(h)))
            return;
        if (w->widget)
            w->widget->update();
    }
    // internalPaint asks for a WM_PAINT even when no part of the window is invalid.
    if (w->update.isEmpty() && !w->internalPaint)
        return;
    MSG m{};
    m.hwnd = h;
    m.message = WM_PAINT;
    // Dispatched straight to the window procedure, so the painting is done when this function
    // returns.
    DispatchMessage(&m);
}

void PaintAll()
{
    if (!IsUiThread())
        return;
    // The windows are collected first and painted afterwards, because paint handlers run program
    // code that may change the tree during the walk. A handle that dies in between is caught by
    // the lookup in PaintWindowNow.
    std::vector<HWND> order;
    std::vector<HWND> stack;
    for (HWND t : TopLevels())
    {
        // A child is reached only through its visible parents: its own flags decide.
        stack.assign(1, t);
        while (!stack.empty())
        {
            HWND h = stack.back();
            stack.pop_back();
            WindowRec* w = WinOnUiThread(h);
            // Skipping a hidden window here also skips everything below it, since its children are
            // never pushed.
            if (!w || !(h == t ? IsVisibleChain(w) : IsShownItself(w)))
                continue;
            if (!w->update.isEmpty() || w->internalPaint || w->ncPaint)
                order.push_back(h);
            // Pushed in reverse, so the first child comes off the stack first: children A, B are
            // pushed as B, A and visited as A, B. Parents come before their children.
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                stack.push_back(*it);
        }
    }
    for (HWND h : order)
        PaintWindowNow(h);
}

} // namespace pelvar::win

using namespace pelvar::win;

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    // Without a window the rectangle is ignored and the top-level windows are invalidated whole.
    if (!hWnd || hWnd == DesktopHandle())
    {
        std::vector<HWND> tops = TopLevels();
        for (HWND t : tops)
            InvalidateRect(t, nullptr, bErase);
        return TRUE;
    }
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    QRegion r = lpRect ? QRegion(ToQRect(*lpRect)) : QRegion(ClientRect(w));
    InvalidateRegion(w, r, bErase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    QRegion* r = RegionOf(hRgn);
    // A handle that gives no region stands for the whole client area.
    InvalidateRegion(w, r ? *r : QRegion(ClientRect(w)), bErase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    if (lpRect)
        w->update = w->update.subtracted(ToQRect(*lpRect));
    else
        w->update = QRegion();
    // The erase mark goes only when nothing is left to paint; validating a part keeps it for the
    // rest.
    if (w->update.isEmpty())
        w->erase = false;
    return TRUE;
}

BOOL ValidateRgn(HWND hWnd, HRGN hRgn)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    QRegion* r = RegionOf(hRgn);
    w->update = r ? w->update.subtracted(*r) : QRegion();
    if (w->update.isEmpty())
        w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd)
{
    if (!Win(hWnd))
        return FALSE;
    // Paints within the call instead of waiting for the scheduled paint. The result is TRUE even
    // if nothing was due.
    PaintWindowNow(hWnd);
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags)
{
    if (!hWnd)
    {
        std::vector<HWND> tops = TopLevels();
        for (HWND t : tops)
            RedrawWindow(t, lprcUpdate, hrgnUpdate, flags);
        return TRUE;
    }
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    // A region wins over a rectangle; with neither, the whole client area is meant.
    QRegion r = ClientRect(w);
    if (QRegion* rg = RegionOf(hrgnUpdate))
        r = *rg;
    else if (lprcUpdate)
        r = ToQRect(*lprcUpdate);
    if (flags & RDW_INVALIDATE)
        InvalidateRegion(w, r, (flags & RDW_ERASE) != 0);
    // RDW_FRAME has an effect only together with RDW_INVALIDATE.
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE) && HasNonClient(w))
    {
        w->ncPaint = true;
        SchedulePaint();
    }
    if (flags & RDW_INTERNALPAINT)
    {
        w->internalPaint = true;
        SchedulePaint();
    }
    if (flags & RDW_VALIDATE)
    {
        w->update = w->update.subtracted(r);
        if (flags & RDW_NOINTERNALPAINT)
            w->internalPaint = false;
    }
    if (flags & RDW_NOERASE)
        w->erase = false;
    if (flags & RDW_ALLCHILDREN)
    {
        std::vector<HWND> kids = w->children;
        QPoint origin = ScreenOrigin(w);
        for (HWND c : kids)
        {
            WindowRec* cw = Win(c);
            if (!cw)
                continue;
            QPoint off = ScreenOrigin(cw) - origin;
            // The area moves into the child's coordinates. For a 100x100 area at the origin and a
            // 50x50 child at (30, 40), it starts at (-30, -40) and still covers the child whole.
            QRegion cr = r.translated(-off).intersected(QRect(QPoint(0, 0), cw->rect.size()));
            if (cr.isEmpty())
                continue;
            // Passes on the bounding rectangle, so a child may have more invalidated than an
            // irregular region covers.
            RECT rc = ToRECT(cr.boundingRect());
            // Immediate painting is held back in the nested calls, so the whole tree is
            // invalidated before the outermost call paints it.
            RedrawWindow(c, &rc, nullptr, flags & ~(RDW_UPDATENOW | RDW_ERASENOW));
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    {
        PaintWindowNow(hWnd);
        if (flags & RDW_ALLCHILDREN)
        {
            std::vector<HWND> all;
            std::vector<HWND> stack;
            if (WindowRec* ww = Win(hWnd))
                stack = ww->children;
            // Goes level by level and reads a window's children only after painting it, since its
            // handler may have added or destroyed some.
            while (!stack.empty())
            {
                HWND h = stack.front();
                stack.erase(stack.begin());
                PaintWindowNow(h);
                if (WindowRec* cw = Win(h))
                    stack.insert(stack.end(), cw->children.begin(), cw->children.end());
            }
        }
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    if (lpRect)
    {
        if (w->update.isEmpty())
            SetRectEmpty(lpRect);
        else
            *lpRect = ToRECT(w->update.boundingRect());
    }
    // Erases now but leaves the update region alone, so WM_PAINT still follows.
    if (bErase && w->erase && !w->update.isEmpty())
    {
        HDC dc = GetDC(hWnd);
        if (DcRec* d = Dc(dc))
        {
            d->hasSysClip = true;
            // Limits the erase to the invalid part; a plain GetDC would let it wipe pixels that
            // are still valid.
            d->sysClip = w->update;
        }
        w->erase = SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
        ReleaseDC(hWnd, dc);
    }
    w = Win(hWnd);
    return (w && !w->update.isEmpty()) ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL)
{
    WindowRec* w = Win(hWnd);
    QRegion* r = RegionOf(hRgn);
    if (!w || !r)
        return ERROR;
    *r = w->update;
    if (r->isEmpty())
        return NULLREGION;
    return r->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    WindowRec* w = Win(hWnd);
    if (!w || !lpPaint)
        return nullptr;
    QRegion region = w->update.intersected(ClientRect(w));
    bool erase = w->erase;
    // Cleared before WM_ERASEBKGND is sent, so what a handler invalidates during painting counts
    // for the next paint and is not wiped here.
    w->update = QRegion();
    w->erase = false;
    w->internalPaint = false;
    HDC hdc = NewDc(DcKind::Window, hWnd);
    DcRec* dc = Dc(hdc);
    dc->paintDc = true;
    dc->hasSysClip = true;
    dc->sysClip = region;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    lpPaint->rcPaint = region.isEmpty() ? RECT{0, 0, 0, 0} : ToRECT(region.boundingRect());
    lpPaint->fErase = FALSE;
    // Must come after the clip is set, because on a locked window it replaces that clip with an
    // empty one.
    HoldDcIfLocked(hdc, w);
    // fErase tells the program whether the background is still its job: TRUE when WM_ERASEBKGND
    // returned zero, FALSE when it was handled or not needed.
    if (erase && !region.isEmpty())
        lpPaint->fErase =
            SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    if (!lpPaint)
        return FALSE;
    DcRec* dc = Dc(lpPaint->hdc);
    if (dc)
    {
        // The clip is the area just painted and has to be read before FreeDc. The DC is freed even
        // if the window is gone.
        if (WindowRec* w = Win(hWnd))
            ShowImageOnScreen(w, dc->sysClip);
        FreeDc(lpPaint->hdc);
    }
    return TRUE;
}

HDC GetDC(HWND hWnd)
{
    if (!hWnd || hWnd == DesktopHandle())
        return NewDc(DcKind::Screen, nullptr);
    WindowRec* w = Win(hWnd);
    if (!w)
        return nullptr;
    HDC hdc = NewDc(DcKind::Window, hWnd);
    HoldDcIfLocked(hdc, w);
    return hdc;
}

HDC GetWindowDC(HWND hWnd)
{
    HDC hdc = GetDC(hWnd);
    // A window with a frame of its own draws the frame through this DC: its origin is the
    // window's corner and it reaches the whole window rectangle.
    if (WindowRec* w = Win(hWnd); w && HasNonClient(w))
        if (DcRec* dc = Dc(hdc))
            dc->nonClient = true;
    return hdc;
}

HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags)
{
    HDC hdc = GetDC(hWnd);
    DcRec* dc = Dc(hdc);
    QRegion* r = RegionOf(hrgnClip);
    if (dc && r && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)))
    {
        QImage* img = TargetImage(dc);
        // The clip is cut from the target image's full area. Without an image it is empty and
        // nothing can be drawn.
        QRegion whole = img ? QRegion(img->rect()) : QRegion();
        dc->hasSysClip = true;
        dc->sysClip = (flags & DCX_INTERSECTRGN) ? whole.intersected(*r) : whole.subtracted(*r);
    }
    // GetDC has already done this, but the region above may have replaced the empty clip of a
    // locked window.
    if (dc)
        HoldDcIfLocked(hdc, Win(hWnd));
    return hdc;
}

int ReleaseDC(HWND, HDC hDC)
{
    DcRec* dc = Dc(hDC);
    // Memory DCs are refused here and stay in existence.
    if (!dc || dc->kind == DcKind::Memory)
        return 0;
    FreeDc(hDC);
    return 1;
}

HWND WindowFromDC(HDC hDC)
{
    DcRec* dc = Dc(hDC);
    return dc ? dc->hwnd : nullptr;
}

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip,
                   HRGN hrgnUpdate, LPRECT prcUpdate, UINT flags)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return ERROR;
    // A waiting size change has to be carried out first, or the pixels would move within an image
    // of the old size.
    RealizeBacking(w);
    QRect client = ClientRect(w);
    QRect scroll = prcScroll ? ToQRect(*prcScroll).intersected(client) : client;
    QRect clip = prcClip ? ToQRect(*prcClip).intersected(client) : client;
    QRect src = scroll.intersected(clip);
    QRect dst = scroll.translated(dx, dy).intersected(clip);
    // The pixels that stay in view. In a 100x100 client scrolled by dy = -10, rows 10 to 99 land
    // on rows 0 to 89, and rows 90 to 99 become the uncovered part.
    QRect moved = src.translated(dx, dy).intersected(dst);
    if (!moved.isEmpty() && !w->image.isNull())
    {
        // Source and target overlap in the same image, so the part is copied out before it is
        // drawn back.
        QImage part = w->image.copy(moved.translated(-dx, -dy));
        QPainter p(&w->image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(moved.topLeft(), part);
    }
    // The pending update region moves with the pixels.
    QRegion inside = w->update.intersected(scroll);
    // Only what was pending inside the scrolled area moves, cut to the clip; the rest stays in
    // place.
    w->update = w->update.subtracted(scroll).united(inside.translated(dx, dy).intersected(clip));
    QRegion uncovered = QRegion(scroll.intersected(clip)).subtracted(moved);
    if (hrgnUpdate)
        if (QRegion* r = RegionOf(hrgnUpdate))
            *r = uncovered;
    if (prcUpdate)
        *prcUpdate = uncovered.isEmpty() ? RECT{0, 0, 0, 0} : ToRECT(uncovered.boundingRect());
    if (flags & SW_SCROLLCHILDREN || (!prcScroll && (flags & SW_SCROLLCHILDREN)))
    {
        // Works on a copy of the list, since moving a child can run program code that changes the
        // original.
        std::vector<HWND> kids = w->children;
        for (HWND c : kids)
            if (WindowRec* cw = Win(c); cw && (!prcScroll || scroll.intersects(cw->rect)))
                SetWindowPos(c, nullptr, cw->rect.x() + dx, cw->rect.y() + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if ((w = Win(hWnd)) == nullptr)
        return ERROR;
    if (flags & SW_INVALIDATE)
        InvalidateRegion(w, uncovered, (flags & SW_ERASE) != 0);
    // Shows the whole client area, because the moved pixels changed on screen without being
    // invalidated.
    ShowImageOnScreen(w, QRegion(client));
    if (uncovered.isEmpty())
        return NULLREGION;
    return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect)
{
    // Children move along only when the whole client area scrolls, not when a rectangle is given.
    UINT flags = SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr, flags) !=
                   ERROR
               ? TRUE
               : FALSE;
}

// One window at a time, as on Windows. While it is locked, neither it nor its children are
// painted (their update regions wait) and their DCs draw nothing; unlocking paints what waited,
// and all of the window when a DC was opened on it meanwhile.
BOOL LockWindowUpdate(HWND hWndLock)
{
    if (!hWndLock)
    {
        const HWND h = g_updateLocked;
        const bool dcOpened = g_lockedDcOpened;
        g_updateLocked = nullptr;
        g_lockedDcOpened = false;
        // The window may have been destroyed while it was locked.
        if (h && Win(h))
        {
            if (dcOpened)
                RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            // Needed even when no DC was opened: paints passed over during the lock left their
            // regions waiting.
            SchedulePaint();
        }
        return TRUE;
    }
    // A second lock is refused while one is held, even for the same window.
    if (!Win(hWndLock) || g_updateLocked)
        return FALSE;
    g_updateLocked = hWndLock;
    g_lockedDcOpened = false;
    return TRUE;
}
