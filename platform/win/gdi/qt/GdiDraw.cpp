// GDI lines, shapes, fills and blits. One-pixel pens are rasterised here, so that lines leave
// out their last point and styled pens follow GDI's patterns exactly.
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/gdi/qt/GlyphBlit.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// Paints GDI lines, shapes, fills and regions onto the image behind a DC. A typical call looks up
// the DC, notes the operation in device coordinates if the DC is recording, then opens a DcPainter
// and draws in logical coordinates. PenOf turns the selected pen into a PenSpec, and
// StrokePolyline uses that to choose between Qt's strokes and pixel lists built here. Filled
// shapes either fill first and stroke after, or hand pen and brush to Qt together. Solid fills and
// straight one-pixel lines can bypass the painter through DirectSurface.
struct PenSpec
{
    bool null = false;
    bool thin = true; // one-pixel pen rasterised by us
    COLORREF color = 0;
    int width = 1;
    std::vector<int> pattern; // on/off run lengths; empty = solid
    bool insideFrame = false;
    QPen qpen;
};

// Resolves the DC's selected pen into what the strokers need. A handle that isn't a live pen gives
// a null pen, so callers draw no outline instead of failing.
PenSpec PenOf(DcRec* dc)
{
    PenSpec s;
    GdiObject* o = ObjOf(dc->st.pen, GdiType::Pen);
    if (!o)
    {
        s.null = true;
        return s;
    }
    UINT style = o->penStyle & PS_STYLE_MASK;
    s.color = o->dcColor ? dc->st.dcPenColor : o->color;
    // Width 0 counts as one pixel, which also keeps the dash division below from dividing by zero.
    s.width = std::max(1, o->penWidth);
    s.insideFrame = style == PS_INSIDEFRAME;
    if (style == PS_NULL)
    {
        s.null = true;
        return s;
    }
    s.thin = s.width <= 1;
    // Run lengths are in pixels and alternate on and off, starting with on. Styles not listed
    // leave the pattern empty, which means solid.
    switch (style)
    {
    case PS_DASH:
        s.pattern = {18, 6};
        break;
    case PS_DOT:
        s.pattern = {3, 3};
        break;
    case PS_DASHDOT:
        s.pattern = {9, 6, 3, 6};
        break;
    case PS_DASHDOTDOT:
        s.pattern = {9, 3, 3, 3, 3, 3};
        break;
    case PS_ALTERNATE:
        s.pattern = {1, 1};
        break;
    case PS_USERSTYLE:
        // Each run is at least one pixel, so the period of a styled pen can't be zero. An empty
        // user style stays empty and draws solid.
        for (DWORD v : o->userStyle)
            s.pattern.push_back(std::max<int>(1, static_cast<int>(v)));
        // On and off are told apart by even and odd index, so the count must be even for the
        // pattern to repeat properly: 4, 2, 1 becomes 4, 2, 1, 1.
        if (s.pattern.size() % 2)
            s.pattern.push_back(s.pattern.back());
        break;
    }
    Qt::PenCapStyle cap = Qt::RoundCap;
    if ((o->penStyle & PS_ENDCAP_MASK) == PS_ENDCAP_SQUARE)
        cap = Qt::SquareCap;
    else if ((o->penStyle & PS_ENDCAP_MASK) == PS_ENDCAP_FLAT)
        cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    if ((o->penStyle & PS_JOIN_MASK) == PS_JOIN_BEVEL)
        join = Qt::BevelJoin;
    else if ((o->penStyle & PS_JOIN_MASK) == PS_JOIN_MITER)
        join = Qt::MiterJoin;
    s.qpen = QPen(ToQColor(s.color), s.width, Qt::SolidLine, cap, join);
    // Qt measures dashes in pen widths, so the pixel lengths are divided by the width: 18, 6 on a
    // pen three wide becomes 6, 2.
    if (!s.pattern.empty())
    {
        QVector<qreal> dashes;
        for (int v : s.pattern)
            dashes.push_back(static_cast<qreal>(v) / s.width);
        s.qpen.setDashPattern(dashes);
    }
    return s;
}

// Pixels of a line from a to b without b (Bresenham).
void LinePixels(QPoint a, QPoint b, std::vector<QPoint>& out)
{
    // dy is kept negative, so err holds the balance of both axes in one number. From (0,0) to
    // (3,1) it starts at 2 and the pixels are (0,0), (1,0), (2,1).
    int dx = std::abs(b.x() - a.x()), sx = a.x() < b.x() ? 1 : -1;
    int dy = -std::abs(b.y() - a.y()), sy = a.y() < b.y() ? 1 : -1;
    int err = dx + dy;
    int x = a.x(), y = a.y();
    // Testing before emitting is what leaves b out; equal ends add nothing. Pixels are appended,
    // so the segments of a polyline can be collected in one list with each joint present once.
    while (x != b.x() || y != b.y())
    {
        out.emplace_back(x, y);
        int e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y += sy;
        }
    }
}

// Draws pixels in one colour through the DC's raster operation; straight runs become fills.
void DrawPixels(QPainter& p, const std::vector<QPoint>& px, const QColor& color)
{
    if (px.empty())
        return;
    QBrush brush(color);
    size_t i = 0;
    // Kept between calls to reuse its memory, hence the clear. It is separate from the buffers of
    // StrokePolyline, which are passed in here as px.
    thread_local std::vector<QPoint> singles;
    singles.clear();
    while (i < px.size())
    {
        size_t j = i + 1;
        // The next pixel decides whether a horizontal or a vertical run starts here.
        if (j < px.size() && px[j].y() == px[i].y() && std::abs(px[j].x() - px[i].x()) == 1)
        {
            int dir = px[j].x() - px[i].x();
            // The run ends when the direction changes, so a line that doubles back becomes a
            // second fill and its pixels still go through the raster operation twice.
            while (j < px.size() && px[j].y() == px[i].y() && px[j].x() - px[j - 1].x() == dir)
                ++j;
            // A run may go leftwards, but the rectangle needs its lowest x: 7, 6, 5 fills from 5,
            // three wide.
            int x0 = std::min(px[i].x(), px[j - 1].x());
            p.fillRect(QRect(x0, px[i].y(), static_cast<int>(j - i), 1), brush);
        }
        else if (j < px.size() && px[j].x() == px[i].x() && std::abs(px[j].y() - px[i].y()) == 1)
        {
            int dir = px[j].y() - px[i].y();
            while (j < px.size() && px[j].x() == px[i].x() && px[j].y() - px[j - 1].y() == dir)
                ++j;
            int y0 = std::min(px[i].y(), px[j - 1].y());
            p.fillRect(QRect(px[i].x(), y0, 1, static_cast<int>(j - i)), brush);
        }
        else
        {
            // No straight neighbour follows, as on a diagonal; such pixels are gathered and drawn
            // in one call at the end.
            singles.push_back(px[i]);
            j = i + 1;
        }
        i = j;
    }
    if (!singles.empty())
    {
        // A cosmetic pen: Qt's fast path for single pixels.
        QPen pen(color, 0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPoints(singles.data(), static_cast<int>(singles.size()));
    }
}

// Puts the DC's raster operation on the painter. color is overwritten only when the operation
// dictates its own; skip must be false on entry and tells the caller to draw nothing.
void SetupComposition(QPainter& p, DcRec* dc, bool* skip, COLORREF* color)
{
    COLORREF forced = CLR_INVALID;
    QPainter::CompositionMode m = Rop2Mode(dc->st.rop2, skip, &forced);
    if (forced != CLR_INVALID)
        *color = forced;
    // A plain copy replaces the destination pixels outright instead of blending with them.
    if (m == QPainter::CompositionMode_SourceOver)
        m = QPainter::CompositionMode_Source;
    p.setCompositionMode(m);
}

// The pixels of a horizontal or vertical segment (a != b) from a up to, not including, b.
QRect SegmentPixels(QPoint a, QPoint b)
{
    // Going right or down, the rectangle starts at a; going left or up it starts one past b. From
    // x 2 to 6 it covers 2 to 5, and from 6 to 2 it covers 3 to 6, so the start is in and the end
    // is out either way.
    if (a.y() == b.y())
        return b.x() > a.x() ? QRect(a.x(), a.y(), b.x() - a.x(), 1)
                             : QRect(b.x() + 1, a.y(), a.x() - b.x(), 1);
    return b.y() > a.y() ? QRect(a.x(), a.y(), 1, b.y() - a.y())
                         : QRect(a.x(), b.y() + 1, 1, a.y() - b.y());
}

// A horizontal or vertical line of a solid one-pixel pen copied onto a 32-bit image, written
// straight in: from a up to, not including, b. False when the painter must draw it.
bool DrawLineDirect(DcRec* dc, QPoint a, QPoint b)
{
    // Only a copying pen on an axis-aligned line qualifies, since the pixels are overwritten
    // without looking at what is there.
    if (!GlyphBlitterOn() || dc->st.rop2 != R2_COPYPEN || (a.x() != b.x() && a.y() != b.y()))
        return false;
    GdiObject* o = ObjOf(dc->st.pen, GdiType::Pen);
    if (!o || o->penWidth > 1)
        return false;
    const UINT style = o->penStyle & PS_STYLE_MASK;
    // Inside-frame is the same as solid for a single line one pixel wide. Dashed and null pens go
    // to the painter path.
    if (style != PS_SOLID && style != PS_INSIDEFRAME)
        return false;
    DirectSurface ds(dc);
    if (!ds.ok())
        return false;
    // A line without length has no pixels once its end is left out. True says it is dealt with, so
    // no painter is opened.
    if (a == b)
        return true;
    ds.Fill(SegmentPixels(a, b), ToQRgb(o->dcColor ? dc->st.dcPenColor : o->color));
    return true;
}

// Brush of a shape filled before its outline is stroked: no pen, the DC's brush and raster
// operation; false when there is nothing to fill (a null brush, or a raster operation that
// leaves the destination unchanged).
bool SetupBrushFill(QPainter& p, DcRec* dc)
{
    // Checked before the painter is changed: a null brush means there is no interior to draw.
    bool brushNull = false;
    QBrush brush = MakeQBrush(dc, dc->st.brush, &brushNull);
    if (brushNull)
        return false;
    bool skip = false;
    COLORREF c = brush.color().rgb() & 0xFFFFFF;
    SetupComposition(p, dc, &skip, &c);
    if (skip)
        return false;
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    return true;
}

// Pen and brush of a filled shape outlined with the current pen; false when the raster
// operation leaves the destination unchanged.
bool SetupShapePainter(QPainter& p, DcRec* dc)
{
    PenSpec pen = PenOf(dc);
    bool skip = false;
    COLORREF pc = pen.color;
    SetupComposition(p, dc, &skip, &pc);
    if (skip)
        return false;
    bool brushNull = false;
    QBrush brush = MakeQBrush(dc, dc->st.brush, &brushNull);
    // A null brush leaves the interior open while the outline is still drawn.
    p.setBrush(brushNull ? QBrush() : brush);
    if (pen.null)
        p.setPen(Qt::NoPen);
    else
    {
        QPen qp = pen.thin ? QPen(ToQColor(pc), 1) : pen.qpen;
        // pen.qpen was built with the pen's own colour, which the raster operation may have
        // replaced in pc.
        qp.setColor(ToQColor(pc));
        p.setPen(qp);
    }
    return true;
}

// Strokes a polyline (points in logical coordinates) with the DC's pen.
void StrokePolyline(DcRec* dc, DcPainter& dp, const std::vector<QPoint>& pts, bool closed)
{
    PenSpec pen = PenOf(dc);
    if (pen.null || pts.size() < 2)
        return;
    QPainter& p = dp.p();
    bool skip = false;
    COLORREF color = pen.color;
    // Set again here because a fill on the same painter may have left another composition mode.
    SetupComposition(p, dc, &skip, &color);
    if (skip)
        return;
    std::vector<QPoint> path = pts;
    // Each segment leaves out its end, so returning to the first point completes the outline with
    // every corner drawn by the segment that starts there.
    if (closed && path.front() != path.back())
        path.push_back(path.front());
    // Wide pens, dashed ones included, are left to Qt, whose pen carries the width, caps, joins
    // and dashes.
    if (!pen.thin)
    {
        QPen qp = pen.qpen;
        qp.setColor(ToQColor(color));
        p.setPen(qp);
        p.setBrush(Qt::NoBrush);
        QPolygon poly(static_cast<int>(path.size()));
        for (size_t i = 0; i < path.size(); ++i)
            poly[static_cast<int>(i)] = path[i];
        p.drawPolyline(poly);
        return;
    }
    int rop = dc->st.rop2;
    // With these operations, painting a pixel twice gives the same result as painting it once, so
    // the faster routes may overlap. R2_XORPEN isn't among them: a second pass would undo the
    // first.
    bool idempotent = rop == R2_COPYPEN || rop == R2_BLACK || rop == R2_WHITE ||
                      rop == R2_NOTCOPYPEN || rop == R2_MASKPEN || rop == R2_MERGEPEN;
    if (pen.pattern.empty() && idempotent)
    {
        bool axisAligned = true;
        for (size_t i = 0; i + 1 < path.size() && axisAligned; ++i)
            axisAligned = path[i].x() == path[i + 1].x() || path[i].y() == path[i + 1].y();
        if (axisAligned)
        {
            // Grids, frames and candles: each segment from its start up to, not including,
            // its end.
            QBrush brush{ToQColor(color)};
            for (size_t i = 0; i + 1 < path.size(); ++i)
            {
                QPoint a = path[i], b = path[i + 1];
                // A repeated point counts as axis-aligned, but SegmentPixels needs two different
                // ends.
                if (a == b)
                    continue;
                p.fillRect(SegmentPixels(a, b), brush);
            }
            return;
        }
        // Other solid lines: Qt's cosmetic lines, which draw both ends, with the final point
        // moved one step back along the last segment (GDI leaves it out). Joints drawn twice
        // do not matter to these operations.
        QPoint b = path.back();
        QPoint a = path[path.size() - 2];
        std::vector<QPoint> lead;
        LinePixels(b, a, lead); // the first step from b towards a
        // For a line from (0,0) to (4,2), walking back from the end gives (4,2), (3,1), and so on,
        // so the line is drawn to (3,1). With adjacent ends there is no second pixel and a itself
        // is taken.
        QPoint before = lead.size() > 1 ? lead[1] : a;
        QPen qp(ToQColor(color), 0);
        qp.setCosmetic(true);
        p.setPen(qp);
        p.setBrush(Qt::NoBrush);
        if (a == b)
            return;
        std::vector<QPoint> draw(path.begin(), path.end() - 1);
        // When the step back lands on a, that point is in the list already, and a single segment
        // shrinks to one dot.
        if (before != a)
            draw.push_back(before);
        if (draw.size() == 1)
            p.drawPoint(draw[0]);
        else
            p.drawPolyline(draw.data(), static_cast<int>(draw.size()));
        return;
    }
    // Dashed pens and operations where repeats matter need an exact pixel list, in which a joint
    // appears once.
    thread_local std::vector<QPoint> px;
    px.clear();
    for (size_t i = 0; i + 1 < path.size(); ++i)
        LinePixels(path[i], path[i + 1], px);
    if (pen.pattern.empty())
    {
        DrawPixels(p, px, ToQColor(color));
        return;
    }
    int period = 0;
    for (int v : pen.pattern)
        period += v;
    thread_local std::vector<QPoint> on, off;
    on.clear();
    off.clear();
    for (size_t i = 0; i < px.size(); ++i)
    {
        // i counts along the whole line, so the pattern runs on across corners instead of
        // restarting at each. With 9, 6, 3, 6 the period is 24; pixel 16 lies 1 into the third
        // run, index 2, and is on.
        int pos = static_cast<int>(i % static_cast<size_t>(period));
        size_t k = 0;
        while (pos >= pen.pattern[k])
        {
            pos -= pen.pattern[k];
            ++k;
        }
        (k % 2 == 0 ? on : off).push_back(px[i]);
    }
    DrawPixels(p, on, ToQColor(color));
    // In OPAQUE mode the gaps take the background colour through the same raster operation;
    // otherwise they are left alone.
    if (dc->st.bkMode == OPAQUE)
        DrawPixels(p, off, ToQColor(dc->st.bkColor));
}

// Fills r in logical coordinates. useRop2 is set for the interior of shapes; fills that take an
// explicit brush pass false and simply copy. A null brush or an empty rectangle does nothing.
void FillWithBrush(DcRec* dc, QPainter& p, const QRect& r, HGDIOBJ brush, bool useRop2)
{
    bool isNull = false;
    QBrush b = MakeQBrush(dc, brush, &isNull);
    if (isNull || r.isEmpty())
        return;
    if (useRop2)
    {
        bool skip = false;
        COLORREF forced = CLR_INVALID;
        QPainter::CompositionMode m = Rop2Mode(dc->st.rop2, &skip, &forced);
        if (skip)
            return;
        if (forced != CLR_INVALID)
            b = QBrush(ToQColor(forced));
        p.setCompositionMode(
            m == QPainter::CompositionMode_SourceOver ? QPainter::CompositionMode_Source : m);
    }
    else
    {
        p.setCompositionMode(QPainter::CompositionMode_Source);
    }
    // Hatch brushes paint only their lines. The gaps are filled with the background colour first
    // when the mode is OPAQUE.
    if (b.style() >= Qt::HorPattern && b.style() <= Qt::DiagCrossPattern)
    {
        if (dc->st.bkMode == OPAQUE)
            p.fillRect(r, ToQColor(dc->st.bkColor));
        // Blending leaves the gaps as they are; copying would overwrite them with transparent
        // pixels.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setBrushOrigin(dc->st.brushOrg);
    }
    p.fillRect(r, b);
}

// The colour noted for a fill in a recording; CLR_INVALID stands for a null brush.
COLORREF BrushColor(DcRec* dc, HGDIOBJ brush)
{
    bool isNull = false;
    QBrush b = MakeQBrush(dc, brush, &isNull);
    return isNull ? CLR_INVALID : FromQRgb(b.color().rgb());
}

// Accepts corners in any order, with right and bottom exclusive: (10,10) to (2,2) gives a box at
// (2,2), 8 by 8. Equal sides give a zero size, which DrawBoxShape then doesn't draw.
QRect Norm(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

QRect ToDeviceRect(DcRec* dc, const QRect& logical)
{
    // Window origin is subtracted and viewport origin added: with origins 10 and 5, logical x 12
    // becomes 7. The size never changes.
    return logical.translated(dc->st.viewportOrg - dc->st.windowOrg);
}

std::vector<POINT> ToDevicePoints(DcRec* dc, const std::vector<QPoint>& pts)
{
    std::vector<POINT> out;
    // The points are used only for recording, so the conversion is skipped otherwise.
    if (!dc->recording)
        return out;
    for (const QPoint& q : pts)
    {
        QPoint d = LogicalToDevice(dc, q);
        out.push_back(POINT{d.x(), d.y()});
    }
    return out;
}

// An open line through pts (logical coordinates): recorded as op with the pen's colour, then
// stroked with the DC's pen (a solid one-pixel straight segment written straight in when
// bDirect allows it).
void DrawOpenLine(DcRec* dc, const char* op, const std::vector<QPoint>& pts, bool bDirect)
{
    if (dc->recording)
        Record(dc, op, QRect(), ToDevicePoints(dc, pts), {}, PenOf(dc).color);
    // Only the first two points are handed on, so bDirect suits a single segment. DrawLineDirect
    // changes nothing when it declines, and the painter then draws the line.
    if (bDirect && DrawLineDirect(dc, pts[0], pts[1]))
        return;
    DcPainter dp(dc);
    if (dp.ok())
        StrokePolyline(dc, dp, pts, false);
}

// A filled shape: fill draws it with the DC's brush (unless there is nothing to fill), then
// each closed outline (logical coordinates) is stroked with the DC's pen.
template <class Fill, class Outlines>
void FillThenOutline(DcRec* dc, const Fill& fill, const Outlines& outlines)
{
    DcPainter dp(dc);
    if (!dp.ok())
        return;
    QPainter& p = dp.p();
    // The fill comes first so that the outline lies on top of its edge. A null brush skips the
    // fill and not the outlines.
    if (SetupBrushFill(p, dc))
        fill(p);
    for (const std::vector<QPoint>& pts : outlines)
        StrokePolyline(dc, dp, pts, true);
}

// Inverts the pixels of each rectangle of rects (logical coordinates). TRUE, as GDI answers
// when there is nothing to paint on.
template <class Rects> BOOL InvertPixels(DcRec* dc, const Rects& rects)
{
    DcPainter dp(dc);
    if (!dp.ok())
        return TRUE;
    // The result depends on the destination alone, so the black below has no effect. A pixel
    // covered by two rectangles would be inverted back; those of a QRegion don't overlap.
    dp.p().setCompositionMode(QPainter::RasterOp_NotDestination);
    for (const QRect& r : rects)
        dp.p().fillRect(r, Qt::black);
    return TRUE;
}

// A shape in the box (l, t, r, b): recorded as op with the pen's colour, then, when the DC
// paints and the box is at least nMin pixels each way, drawn by draw(dc, painter, box). FALSE
// without a DC.
template <class Draw>
BOOL DrawBoxShape(HDC hdc, const char* op, int l, int t, int r, int b, int nMin, const Draw& draw)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    const QRect box = Norm(l, t, r, b);
    // Recorded before the size and painter checks, so a box too small to draw, or a DC with no
    // target, still leaves an entry.
    if (dc->recording)
        Record(dc, op, ToDeviceRect(dc, box), {}, {}, PenOf(dc).color);
    DcPainter dp(dc);
    if (dp.ok() && box.width() >= nMin && box.height() >= nMin)
        draw(dc, dp, box);
    return TRUE;
}

} // namespace

} // namespace pelvar::win

using namespace pelvar::win;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    if (lppt)
        *lppt = POINT{dc->st.current.x(), dc->st.current.y()};
    dc->st.current = QPoint(x, y);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    std::vector<QPoint> pts{dc->st.current, QPoint(x, y)};
    // The position moves even when nothing can be painted, after the old one has been taken as the
    // start of the line.
    dc->st.current = QPoint(x, y);
    DrawOpenLine(dc, "Line", pts, true);
    return TRUE;
}

// Neither reads nor moves the current position, unlike PolylineTo, and so needs two points of its
// own.
BOOL Polyline(HDC hdc, const POINT* apt, int cpt)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !apt || cpt < 2)
        return FALSE;
    std::vector<QPoint> pts;
    for (int i = 0; i < cpt; ++i)
        pts.emplace_back(apt[i].x, apt[i].y);
    DrawOpenLine(dc, "Polyline", pts, false);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !apt || cpt == 0)
        return FALSE;
    // The current position is the first point, which is why one further point is enough here.
    std::vector<QPoint> pts{dc->st.current};
    for (DWORD i = 0; i < cpt; ++i)
        pts.emplace_back(apt[i].x, apt[i].y);
    dc->st.current = pts.back();
    DrawOpenLine(dc, "Polyline", pts, false);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz)
{
    if (!apt || !asz)
        return FALSE;
    size_t off = 0;
    for (DWORD i = 0; i < csz; ++i)
    {
        Polyline(hdc, apt + off, static_cast<int>(asz[i]));
        // Advances past a line that Polyline refused too, so the later ones still start at their
        // own points: counts 3, 1, 2 start at 0, 3 and 4.
        off += asz[i];
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return DrawBoxShape(
        hdc, "Rectangle", left, top, right, bottom, 1,
        [](DcRec* dc, DcPainter& dp, const QRect& r)
        {
            PenSpec pen = PenOf(dc);
            QPainter& p = dp.p();
            if (pen.null)
            {
                // Without a pen the fill stops one pixel short at the right and bottom: a box 10
                // wide fills columns 0 to 8.
                FillWithBrush(dc, p, r.adjusted(0, 0, -1, -1), dc->st.brush, true);
                return;
            }
            if (pen.thin)
            {
                // Interior and outline don't overlap, so the raster operation meets each of their
                // pixels once. In a box 10 wide the fill covers 1 to 8 and the outline runs along
                // 0 and 9.
                FillWithBrush(dc, p, r.adjusted(1, 1, -1, -1), dc->st.brush, true);
                int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1,
                    b = r.top() + r.height() - 1;
                // The list already returns to its first corner, hence an open line.
                StrokePolyline(dc, dp, {{l, t}, {rr, t}, {rr, b}, {l, b}, {l, t}}, false);
                return;
            }
            int w = pen.width;
            QRect path = r.adjusted(0, 0, -1, -1);
            // Moves the centre line inwards so the whole stroke fits the box. With a box 20 wide
            // and a pen of 3 it runs at 1 and 18, and the stroke covers 0 to 2 and 17 to 19.
            if (pen.insideFrame)
                path = r.adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2);
            // The fill reaches under the inner part of the stroke, which is drawn afterwards, so
            // no gap shows between them.
            FillWithBrush(dc, p, path.adjusted(w / 2, w / 2, -w / 2 + 1, -w / 2 + 1), dc->st.brush,
                          true);
            StrokePolyline(dc, dp,
                           {path.topLeft(), QPoint(path.left() + path.width(), path.top()),
                            QPoint(path.left() + path.width(), path.top() + path.height()),
                            QPoint(path.left(), path.top() + path.height())},
                           true);
        });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return DrawBoxShape(hdc, "Ellipse", left, top, right, bottom, 1,
                        [](DcRec* dc, DcPainter& dp, const QRect& r)
                        {
                            QPainter& p = dp.p();
                            // Qt's outline of a rectangle spans one pixel more than its width, so
                            // the size is reduced by one: a box 10 wide is passed as 9 and touches
                            // columns 0 to 9.
                            if (SetupShapePainter(p, dc))
                                p.drawEllipse(
                                    QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
                        });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return DrawBoxShape(hdc, "RoundRect", left, top, right, bottom, 1,
                        [width, height](DcRec* dc, DcPainter& dp, const QRect& r)
                        {
                            QPainter& p = dp.p();
                            // GDI gives the full width and height of the corner ellipse and Qt
                            // takes radii, so they are halved, in floating point to keep the half
                            // of an odd size.
                            if (SetupShapePainter(p, dc))
                                p.drawRoundedRect(
                                    QRect(r.left(), r.top(), r.width() - 1, r.height() - 1),
                                    width / 2.0, height / 2.0);
                        });
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !apt || cpt < 2)
        return FALSE;
    std::vector<QPoint> pts;
    QPolygon poly;
    for (int i = 0; i < cpt; ++i)
    {
        pts.emplace_back(apt[i].x, apt[i].y);
        poly << QPoint(apt[i].x, apt[i].y);
    }
    // Records the brush's colour, where the box shapes record the pen's.
    if (dc->recording)
        Record(dc, "Polygon", ToDeviceRect(dc, poly.boundingRect()), ToDevicePoints(dc, pts), {},
               BrushColor(dc, dc->st.brush));
    FillThenOutline(
        dc,
        [&](QPainter& p) {
            p.drawPolygon(poly, dc->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        },
        std::array<std::vector<QPoint>, 1>{pts});
    return TRUE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    DcRec* dc = Dc(hDC);
    if (!dc || !lprc)
        return 0;
    QRect r = ToQRect(*lprc);
    if (dc->recording)
        Record(dc, "FillRect", ToDeviceRect(dc, r), {}, {}, BrushColor(dc, hbr));
    if (GlyphBlitterOn())
    {
        // A solid brush on a 32-bit image: written straight in.
        bool isNull = false;
        const QBrush b = MakeQBrush(dc, hbr, &isNull);
        if (isNull || r.isEmpty())
            return 1;
        // Only an opaque plain colour can be written straight in; patterns, hatches and
        // translucent colours need the painter.
        if (b.style() == Qt::SolidPattern && b.color().alpha() == 255)
        {
            // The direct surface goes out of scope before the painter below is opened on the same
            // target.
            DirectSurface ds(dc);
            if (ds.ok())
            {
                ds.Fill(r, b.color().rgb());
                return 1;
            }
        }
    }
    DcPainter dp(dc);
    if (dp.ok())
        FillWithBrush(dc, dp.p(), r, hbr, false);
    return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    DcRec* dc = Dc(hDC);
    if (!dc || !lprc)
        return 0;
    QRect r = ToQRect(*lprc);
    if (r.width() <= 0 || r.height() <= 0)
        return 0;
    if (dc->recording)
        Record(dc, "FrameRect", ToDeviceRect(dc, r), {}, {}, BrushColor(dc, hbr));
    DcPainter dp(dc);
    if (!dp.ok())
        return 1;
    QPainter& p = dp.p();
    // Four strips one pixel thick, inside the rectangle because QRect's right and bottom are its
    // last column and row. The corners are painted twice, which is harmless as the fills copy.
    FillWithBrush(dc, p, QRect(r.left(), r.top(), r.width(), 1), hbr, false);
    FillWithBrush(dc, p, QRect(r.left(), r.bottom(), r.width(), 1), hbr, false);
    FillWithBrush(dc, p, QRect(r.left(), r.top(), 1, r.height()), hbr, false);
    FillWithBrush(dc, p, QRect(r.right(), r.top(), 1, r.height()), hbr, false);
    return 1;
}

BOOL InvertRect(HDC hDC, const RECT* lprc)
{
    DcRec* dc = Dc(hDC);
    if (!dc || !lprc)
        return FALSE;
    return InvertPixels(dc, std::array<QRect, 1>{ToQRect(*lprc)});
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
    DcRec* dc = Dc(hdc);
    QRegion* rgn = RegionOf(hrgn);
    if (!dc || !rgn)
        return FALSE;
    DcPainter dp(dc);
    if (!dp.ok())
        return TRUE;
    // A region is a set of rectangles, each filled on its own in logical coordinates.
    for (const QRect& r : *rgn)
        FillWithBrush(dc, dp.p(), r, hbr, false);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h)
{
    DcRec* dc = Dc(hdc);
    QRegion* rgn = RegionOf(hrgn);
    if (!dc || !rgn)
        return FALSE;
    // A pixel is inner only if the region also holds the pixels w to its left and right and h
    // above and below. For a 10 by 10 square with w 2 and h 1, columns 2 to 7 and rows 1 to 8 are
    // inner; the rest is the frame.
    QRegion inner = rgn->intersected(rgn->translated(w, 0))
                        .intersected(rgn->translated(-w, 0))
                        .intersected(rgn->translated(0, h))
                        .intersected(rgn->translated(0, -h));
    QRegion frame = rgn->subtracted(inner);
    DcPainter dp(dc);
    if (!dp.ok())
        return TRUE;
    for (const QRect& r : frame)
        FillWithBrush(dc, dp.p(), r, hbr, false);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    DcPainter dp(dc);
    if (!dp.ok())
        return CLR_INVALID;
    // The pixel is copied, whatever the DC's raster operation.
    dp.p().setCompositionMode(QPainter::CompositionMode_Source);
    dp.p().fillRect(QRect(x, y, 1, 1), ToQColor(color));
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return CLR_INVALID;
    QImage* img = TargetImage(dc);
    // The image is read without a painter, so the origin shift and the clip have to be applied by
    // hand.
    QPoint d = LogicalToDevice(dc, QPoint(x, y));
    if (!img || !img->rect().contains(d))
        return CLR_INVALID;
    QRegion clip;
    if (EffectiveClip(dc, clip) && !clip.contains(d))
        return CLR_INVALID;
    return FromQRgb(img->pixel(d));
}

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !apt || !asz || csz <= 0)
        return FALSE;
    // All polygons share one path so that the fill rule works across them: with ALTERNATE, a
    // polygon inside another leaves a hole.
    QPainterPath path;
    path.setFillRule(dc->st.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<std::vector<QPoint>> outlines;
    size_t off = 0;
    for (int i = 0; i < csz; ++i)
    {
        // Nothing has been recorded or drawn yet, so one count below 2 rejects the whole call
        // without a partial picture.
        if (asz[i] < 2)
            return FALSE;
        QPolygon poly;
        std::vector<QPoint> pts;
        for (int k = 0; k < asz[i]; ++k)
        {
            poly << QPoint(apt[off + k].x, apt[off + k].y);
            pts.emplace_back(apt[off + k].x, apt[off + k].y);
        }
        off += static_cast<size_t>(asz[i]);
        path.addPolygon(poly);
        path.closeSubpath();
        outlines.push_back(std::move(pts));
    }
    if (dc->recording)
        Record(dc, "Polygon", ToDeviceRect(dc, path.boundingRect().toAlignedRect()), {}, {},
               BrushColor(dc, dc->st.brush));
    FillThenOutline(
        dc, [&](QPainter& p) { p.drawPath(path); }, outlines);
    return TRUE;
}

namespace
{

enum class ArcKind
{
    Arc,
    Pie,
    Chord
};

// The angle (degrees, counter-clockwise from 3 o'clock, as Qt takes it) on the ellipse of box
// where the radial from its centre through (x, y) meets it.
double ArcAngle(const QRectF& box, int x, int y)
{
    double a = box.width() / 2, b = box.height() / 2;
    // dy is turned round because y grows downwards on the image while the angle grows
    // counter-clockwise.
    double dx = x - box.center().x(), dy = box.center().y() - y;
    if (dx == 0 && dy == 0)
        return 0;
    // Qt's angle is that of the ellipse stretched to a circle, hence the crossed scaling by a and
    // b. In a box 200 by 100 the radial through the top right corner has dx 100 and dy 50, which
    // gives 45 degrees.
    return std::atan2(a * dy, b * dx) * 180.0 / M_PI;
}

BOOL DrawArcShape(ArcKind kind, const char* op, HDC hdc, int l, int t, int r, int b, int x1, int y1,
                  int x2, int y2)
{
    // At least two pixels each way, because the shape is one smaller than the box and a zero axis
    // would leave ArcAngle without a usable ellipse.
    return DrawBoxShape(hdc, op, l, t, r, b, 2,
                        [=](DcRec* dc, DcPainter& dp, const QRect& box)
                        {
                            QPainter& p = dp.p();
                            if (!SetupShapePainter(p, dc))
                                return;
                            QRectF shape(box.left(), box.top(), box.width() - 1, box.height() - 1);
                            double start = ArcAngle(shape, x1, y1);
                            double span = ArcAngle(shape, x2, y2) - start;
                            // Arcs run counter-clockwise from the first radial to the second, so
                            // the span must be positive: from 170 to -170 is -340, which becomes
                            // 20.
                            if (span <= 0)
                                span += 360; // the same point twice: the whole ellipse
                            // Qt counts angles in sixteenths of a degree: 45 becomes 720 and a
                            // full turn 5760.
                            int qs = static_cast<int>(std::lround(start * 16)),
                                qspan = static_cast<int>(std::lround(span * 16));
                            switch (kind)
                            {
                            case ArcKind::Arc:
                                p.setBrush(Qt::NoBrush);
                                p.drawArc(shape, qs, qspan);
                                break;
                            case ArcKind::Pie:
                                p.drawPie(shape, qs, qspan);
                                break;
                            case ArcKind::Chord:
                                p.drawChord(shape, qs, qspan);
                                break;
                            }
                        });
}

} // namespace

// The first two points are corners of the box; the third and fourth only give the directions where
// the arc starts and ends, and needn't lie on it.
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return DrawArcShape(ArcKind::Arc, "Arc", hdc, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2)
{
    return DrawArcShape(ArcKind::Pie, "Pie", hdc, left, top, right, bottom, xr1, yr1, xr2, yr2);
}

BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return DrawArcShape(ArcKind::Chord, "Chord", hdc, x1, y1, x2, y2, x3, y3, x4, y4);
}

BOOL InvertRgn(HDC hdc, HRGN hrgn)
{
    DcRec* dc = Dc(hdc);
    QRegion* rgn = RegionOf(hrgn);
    if (!dc || !rgn)
        return FALSE;
    // The region is passed as it is, since InvertPixels walks its rectangles.
    return InvertPixels(dc, *rgn);
}

BOOL PaintRgn(HDC hdc, HRGN hrgn)
{
    DcRec* dc = Dc(hdc);
    // The DC is looked up here only for its selected brush; FillRgn checks the region and does the
    // painting.
    return dc ? FillRgn(hdc, hrgn, static_cast<HBRUSH>(dc->st.brush)) : FALSE;
}
