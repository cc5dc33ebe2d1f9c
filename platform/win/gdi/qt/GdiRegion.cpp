// Regions, clipping and window regions.
#include <QPainterPath>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Each entry is the window's own copy of the region. A missing entry means the window is not
// shaped, while an entry with an empty region means it is shaped to nothing, so the two must not
// be confused.
std::map<HWND, QRegion> g_windowRegions; // SetWindowRgn

// The empty case is tested first: with no rectangles the count is 0, which the last line would
// report as COMPLEXREGION.
int RegionKind(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

void ForgetWindowRegion(HWND h)
{
    g_windowRegions.erase(h);
}

// The pointer leads into the GDI object itself, so writing through it changes the region behind
// the handle. It must not be used once that object is deleted.
QRegion* RegionOf(HRGN h)
{
    GdiObject* o = ObjOf(h, GdiType::Region);
    return o ? &o->region : nullptr;
}
} // namespace pelvar::win

using namespace pelvar::win;

namespace
{
HRGN NewRegion(const QRegion& r)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Region;
    o->region = r;
    return static_cast<HRGN>(NewObj(std::move(o)));
}

// Takes the corners in either order and treats right and bottom as exclusive. For example, (10,
// 20, 4, 5) is swapped to left 4, top 5, right 10, bottom 20 and gives a QRect at 4,5 of size 6 x
// 15. Equal edges give a width or height of 0, thus an empty region.
QRect NormRect(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}
} // namespace

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return NewRegion(QRegion(NormRect(x1, y1, x2, y2)));
}

HRGN CreateRectRgnIndirect(const RECT* r)
{
    if (!r)
        return nullptr;
    return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    QRegion* r = RegionOf(hrgn);
    if (!r)
        return FALSE;
    *r = QRegion(NormRect(left, top, right, bottom));
    return TRUE;
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    QRegion* d = RegionOf(hrgnDst);
    QRegion* a = RegionOf(hrgnSrc1);
    QRegion* b = RegionOf(hrgnSrc2);
    // RGN_COPY uses the first source only, so the second handle may be null in that mode alone.
    if (!d || !a || (iMode != RGN_COPY && !b))
        return ERROR;
    // The result is built apart from the destination, which therefore keeps its old region when
    // the mode is unknown.
    QRegion r;
    switch (iMode)
    {
    case RGN_AND:
        r = a->intersected(*b);
        break;
    case RGN_OR:
        r = a->united(*b);
        break;
    case RGN_XOR:
        r = a->xored(*b);
        break;
    case RGN_DIFF:
        r = a->subtracted(*b);
        break;
    case RGN_COPY:
        r = *a;
        break;
    default:
        return ERROR;
    }
    *d = r;
    return RegionKind(r);
}

int OffsetRgn(HRGN hrgn, int x, int y)
{
    QRegion* r = RegionOf(hrgn);
    if (!r)
        return ERROR;
    r->translate(x, y);
    return RegionKind(*r);
}

int GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    QRegion* r = RegionOf(hrgn);
    if (!r || !lprc)
        return ERROR;
    *lprc = ToRECT(r->boundingRect());
    // An empty region succeeds with a zeroed box and NULLREGION, which the caller can tell from
    // ERROR.
    if (r->isEmpty())
        SetRectEmpty(lprc);
    return RegionKind(*r);
}

// The right and bottom edges lie outside: a region made from (0, 0, 10, 10) contains 9,9 but not
// 10,10.
BOOL PtInRegion(HRGN hrgn, int x, int y)
{
    QRegion* r = RegionOf(hrgn);
    return (r && r->contains(QPoint(x, y))) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect)
{
    QRegion* r = RegionOf(hrgn);
    return (r && lprect && r->intersects(ToQRect(*lprect))) ? TRUE : FALSE;
}

// Compares the areas covered, not the handles. A handle that is not a region makes the answer
// FALSE, even when both are the same.
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2)
{
    QRegion* a = RegionOf(hrgn1);
    QRegion* b = RegionOf(hrgn2);
    return (a && b && *a == *b) ? TRUE : FALSE;
}

namespace
{
// Device coordinates. Without a target image the result is empty, so callers that fall back on it
// see nothing as visible.
QRegion WholeTarget(DcRec* dc)
{
    QImage* img = TargetImage(dc);
    return img ? QRegion(img->rect()) : QRegion();
}

// When EffectiveClip reports no clip, the whole target counts, and that is a single rectangle.
int ClipKind(DcRec* dc)
{
    QRegion c;
    if (!EffectiveClip(dc, c))
        return SIMPLEREGION;
    return RegionKind(c);
}
} // namespace

int SelectClipRgn(HDC hdc, HRGN hrgn)
{
    return ExtSelectClipRgn(hdc, hrgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return ERROR;
    QRegion* r = RegionOf(hrgn);
    if (!r)
    {
        // Without a region only RGN_COPY has a meaning, which is to remove the clip; the combining
        // modes need an operand.
        if (mode != RGN_COPY)
            return ERROR;
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return ClipKind(dc);
    }
    // With no clip set yet, combining starts from the whole target, so RGN_DIFF cuts a hole in the
    // full surface. The region is taken in device coordinates and is not shifted by the origins,
    // unlike the rectangles of IntersectClipRect and ExcludeClipRect.
    QRegion cur = dc->st.hasClip ? dc->st.clip : WholeTarget(dc);
    switch (mode)
    {
    case RGN_AND:
        cur = cur.intersected(*r);
        break;
    case RGN_OR:
        cur = cur.united(*r);
        break;
    case RGN_XOR:
        cur = cur.xored(*r);
        break;
    case RGN_DIFF:
        cur = cur.subtracted(*r);
        break;
    default:
        cur = *r;
        break;
    }
    // The clip is a copy, so later changes to the caller's region do not affect the DC.
    dc->st.clip = cur;
    dc->st.hasClip = true;
    return ClipKind(dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return ERROR;
    // Logical to device coordinates: with viewportOrg 10,0 and windowOrg 0,5 the shift is 10,-5,
    // so a rectangle from 0,10 to 20,30 becomes 10,5 to 30,25.
    QRect r = NormRect(left, top, right, bottom).translated(dc->st.viewportOrg - dc->st.windowOrg);
    QRegion cur = dc->st.hasClip ? dc->st.clip : WholeTarget(dc);
    dc->st.clip = cur.intersected(r);
    // Set even when the intersection is empty: hasClip, not the region's emptiness, tells a clip
    // that leaves nothing from no clip at all.
    dc->st.hasClip = true;
    return ClipKind(dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return ERROR;
    QRect r = NormRect(left, top, right, bottom).translated(dc->st.viewportOrg - dc->st.windowOrg);
    QRegion cur = dc->st.hasClip ? dc->st.clip : WholeTarget(dc);
    dc->st.clip = cur.subtracted(r);
    dc->st.hasClip = true;
    return ClipKind(dc);
}

int GetClipBox(HDC hdc, LPRECT lprect)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !lprect)
        return ERROR;
    QRegion c;
    if (!EffectiveClip(dc, c))
        c = WholeTarget(dc);
    // The shift is the reverse of the one in IntersectClipRect, as the caller expects logical
    // coordinates.
    QRect b = c.boundingRect().translated(dc->st.windowOrg - dc->st.viewportOrg);
    *lprect = ToRECT(b);
    // The shift above also moves an empty box away from 0,0, so it is zeroed here.
    if (c.isEmpty())
        SetRectEmpty(lprect);
    return RegionKind(c);
}

BOOL RectVisible(HDC hdc, const RECT* lprect)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !lprect)
        return FALSE;
    QRegion c;
    if (!EffectiveClip(dc, c))
        c = WholeTarget(dc);
    const QRect r = NormRect(lprect->left, lprect->top, lprect->right, lprect->bottom)
                        .translated(dc->st.viewportOrg - dc->st.windowOrg);
    return c.intersects(r) ? TRUE : FALSE;
}

// Returns -1 on a bad handle, 0 when no clip is set (the caller's region is then left as it was)
// and 1 after copying. It hands out the DC's own clip in device coordinates, whereas GetClipBox
// works from EffectiveClip.
int GetClipRgn(HDC hdc, HRGN hrgn)
{
    DcRec* dc = Dc(hdc);
    QRegion* r = RegionOf(hrgn);
    if (!dc || !r)
        return -1;
    if (!dc->st.hasClip)
        return 0;
    *r = dc->st.clip;
    return 1;
}

namespace
{
// The mode matters where an outline crosses itself: a five-pointed star drawn in one stroke keeps
// its centre with WINDING and loses it with odd-even filling.
QRegion PolygonRegion(const QPolygon& poly, int mode)
{
    return QRegion(poly, mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}
} // namespace

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    return NewRegion(QRegion(NormRect(x1, y1, x2, y2), QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT* r)
{
    if (!r)
        return nullptr;
    return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
    QRect r = NormRect(x1, y1, x2, y2);
    if (w <= 0 || h <= 0)
        return NewRegion(QRegion(r));
    QPainterPath path;
    // w and h are the full size of the corner ellipse while Qt takes radii, hence the halving.
    // Each is capped at the rectangle's side: for a 100 x 20 rectangle with w 30 and h 40 the
    // radii are 15 and 10.
    path.addRoundedRect(QRectF(r), std::min(w, r.width()) / 2.0, std::min(h, r.height()) / 2.0);
    return NewRegion(PolygonRegion(path.toFillPolygon().toPolygon(), WINDING));
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode)
{
    // The mode is checked here because PolygonRegion would take an unknown one as odd-even.
    if (!pptl || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING))
        return nullptr;
    QPolygon poly;
    for (int i = 0; i < cPoint; ++i)
        poly << QPoint(pptl[i].x, pptl[i].y);
    return NewRegion(PolygonRegion(poly, iMode));
}

HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode)
{
    if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING))
        return nullptr;
    QPainterPath path;
    path.setFillRule(iMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // The points of all polygons lie back to back in pptl. With counts 3 and 4, the first polygon
    // uses points 0 to 2 and the second 3 to 6.
    size_t off = 0;
    for (int i = 0; i < cPoly; ++i)
    {
        if (pc[i] < 2)
            return nullptr;
        QPolygon poly;
        for (int k = 0; k < pc[i]; ++k)
            poly << QPoint(pptl[off + k].x, pptl[off + k].y);
        off += static_cast<size_t>(pc[i]);
        path.addPolygon(poly);
        path.closeSubpath();
    }
    QRegion r;
    // The path's fill rule decides which areas the polygons make up together.
    for (const QPolygonF& part : path.toFillPolygons())
        r = r.united(QRegion(part.toPolygon(), Qt::OddEvenFill));
    return NewRegion(r);
}

HRGN ExtCreateRegion(const void* lpx, DWORD nCount, const RGNDATA* lpData)
{
    // Transforms are not supported, so a non-null lpx fails. The test of nCount must come before
    // those that read the header, which a shorter buffer would not hold.
    if (lpx || !lpData || nCount < sizeof(RGNDATAHEADER) ||
        lpData->rdh.dwSize < sizeof(RGNDATAHEADER) || lpData->rdh.iType != RDH_RECTANGLES)
        return nullptr;
    // The rectangles must lie inside the buffer the caller gave.
    size_t need = lpData->rdh.dwSize + static_cast<size_t>(lpData->rdh.nCount) * sizeof(RECT);
    // With a 32-byte header and three 16-byte rectangles, 80 bytes are needed; an nCount of 79
    // fails.
    if (need > nCount)
        return nullptr;
    // The rectangles start after dwSize bytes, so a header longer than the known structure is
    // skipped whole.
    const auto* base = reinterpret_cast<const BYTE*>(lpData) + lpData->rdh.dwSize;
    QRegion r;
    for (DWORD i = 0; i < lpData->rdh.nCount; ++i)
    {
        RECT rc;
        // Copied out because dwSize comes from the caller and may leave the rectangles unaligned.
        std::memcpy(&rc, base + i * sizeof(RECT), sizeof rc);
        // Uniting lets the rectangles overlap and come in any order; a count of 0 gives an empty
        // region.
        r = r.united(NormRect(rc.left, rc.top, rc.right, rc.bottom));
    }
    return NewRegion(r);
}

// Meant to be called twice: a null buffer returns the size needed, then the data is written. A
// buffer that is too small returns 0 and stays untouched. The layout is one that ExtCreateRegion
// reads back.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData)
{
    QRegion* r = RegionOf(hrgn);
    if (!r)
        return 0;
    DWORD size = static_cast<DWORD>(sizeof(RGNDATAHEADER) + r->rectCount() * sizeof(RECT));
    if (!lpRgnData)
        return size;
    if (nCount < size)
        return 0;
    RGNDATAHEADER h{};
    h.dwSize = sizeof(RGNDATAHEADER);
    h.iType = RDH_RECTANGLES;
    h.nCount = static_cast<DWORD>(r->rectCount());
    h.nRgnSize = static_cast<DWORD>(r->rectCount() * sizeof(RECT));
    h.rcBound = r->isEmpty() ? RECT{0, 0, 0, 0} : ToRECT(r->boundingRect());
    std::memcpy(&lpRgnData->rdh, &h, sizeof h);
    auto* out = reinterpret_cast<BYTE*>(lpRgnData) + sizeof(RGNDATAHEADER);
    // This visits as many rectangles as rectCount reported, so the writes end exactly at size.
    for (const QRect& q : *r)
    {
        RECT rc = ToRECT(q);
        std::memcpy(out, &rc, sizeof rc);
        out += sizeof rc;
    }
    return size;
}

// On success the handle is used up and the caller must not touch it again; on a return of 0 it
// still belongs to the caller.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return 0;
    if (hRgn)
    {
        QRegion* r = RegionOf(hRgn);
        if (!r)
            return 0;
        // Copied before DeleteObject, since r points into the object being deleted.
        g_windowRegions[hWnd] = *r;
        // The window owns the region from now on.
        DeleteObject(hRgn);
    }
    else
    {
        g_windowRegions.erase(hWnd);
    }
    // The offscreen platform has no window masks (tests read the region back).
    if (w->widget && !pelvar::IsOffscreenPlatform())
    {
        // The mask is taken from the stored entry, so setting and removing a region share this
        // path.
        auto it = g_windowRegions.find(hWnd);
        if (it == g_windowRegions.end())
            w->widget->clearMask();
        else
            // An empty mask would mean none: an empty region hides the whole window.
            w->widget->setMask(it->second.isEmpty() ? QRegion(-1, -1, 1, 1) : it->second);
    }
    if (bRedraw && w->widget)
        w->widget->update();
    // As on Windows, a redrawn top-level window is told of a changed frame: a window that
    // changed its style before shaping itself gets its non-client area asked for again.
    if (bRedraw && !(w->style & WS_CHILD))
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 1;
}

// A window without a region gives ERROR and leaves hRgn unchanged. One shaped with an empty region
// gives NULLREGION, since the stored region is read and not the widget's mask.
int GetWindowRgn(HWND hWnd, HRGN hRgn)
{
    QRegion* out = RegionOf(hRgn);
    auto it = g_windowRegions.find(hWnd);
    if (!out || !Win(hWnd) || it == g_windowRegions.end())
        return ERROR;
    *out = it->second;
    return RegionKind(*out);
}
