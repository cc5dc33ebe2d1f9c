// GDI+ on QPainter: a Graphics opens a painter on the DC's target (with the DC's clip and
// origin) or on a bitmap for every call, with its own smoothing, transform and clip.
#include "platform/win/gdi/GdiPlus.h"

#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <atomic>
#include <cstring>
#include <optional>

#include "platform/win/kernel/Path.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"

namespace Gdiplus
{

// The paint behind both brush classes. The colours are kept beside the QBrush so that GetColor,
// GetLinearColors and a Pen built from a brush can hand them back without taking the QBrush apart.
struct BrushImpl
{
    QBrush brush;
    Color c1, c2;
};

// QPainterPath has no notion of an open figure that the next segment should join, so figureOpen
// carries it. The fill mode has no field of its own: it lives in the path's fill rule.
struct PathImpl
{
    QPainterPath path;
    // True after AddLine or AddArc, which makes the next such call join on with a line.
    // StartFigure, CloseFigure and the closed shapes set it back to false.
    bool figureOpen = false;
};

// While infinite is true the path is not consulted, so read the shape through RegionPath rather
// than from the field. Both fields at their defaults mean an empty region.
struct RegionImpl
{
    QPainterPath path;
    bool infinite = false;
};

// The pixels stay in straight (not premultiplied) ARGB32. The raw 32-bit access in LockBits,
// UnlockBits and the scan0 constructor relies on that format, so code that fills this must convert
// first.
struct ImageImpl
{
    QImage image; // Format_ARGB32
};

// A private copy of the locked rectangle, packed row after row without padding. LockBits allocates
// it and parks the pointer in BitmapData::Reserved, and UnlockBits takes it back and frees it.
struct LockState
{
    QRect rect;
    UINT flags;
    std::vector<uint32_t> words;
};

namespace
{

const QRectF kInfinite(-4194304.0, -4194304.0, 8388608.0, 8388608.0);

QColor Q(const Color& c)
{
    return QColor::fromRgba(c.GetValue());
}

// Normalising turns negative sizes round, so x 20 with width -10 becomes the span 10 to 20 instead
// of a rectangle that boolean operations and bounds would misjudge.
QPainterPath RectPath(const QRectF& r)
{
    QPainterPath p;
    p.addRect(r.normalized());
    return p;
}

// Returns a copy, so the caller may overwrite the region it came from while still using the
// result. Combine depends on this when a region is combined with itself.
QPainterPath RegionPath(const RegionImpl& r)
{
    return r.infinite ? RectPath(kInfinite) : r.path;
}

QString FileName(const wchar_t* name)
{
    return name ? QString::fromWCharArray(name) : QString();
}

// Narrow names go through NativePath before Qt sees them, while wide ones are taken as they are. A
// null name gives an empty string, which LoadInto reports as FileNotFound.
QString FileName(const char* name)
{
    return name ? QString::fromStdString(pelvar::NativePath(name)) : QString();
}

// A missing file and a file that cannot be decoded give different statuses. The target is written
// only after a successful decode, so on failure it keeps the image it had.
Status LoadInto(ImageImpl& impl, const QString& file)
{
    if (file.isEmpty() || !QFile::exists(file))
        return FileNotFound;
    QImageReader reader(file);
    QImage img = reader.read();
    if (img.isNull())
        return UnknownImageFormat;
    impl.image = img.convertToFormat(QImage::Format_ARGB32);
    return Ok;
}

// Accepts either the encoder's id or the matching image format id, since callers may pass either.
// Null or an unknown id gives nullptr, which SaveImage turns into InvalidParameter.
const char* FormatFor(const CLSID* clsid)
{
    if (!clsid)
        return nullptr;
    if (*clsid == EncoderPNG || *clsid == ImageFormatPNG)
        return "PNG";
    if (*clsid == EncoderBMP || *clsid == ImageFormatBMP)
        return "BMP";
    if (*clsid == EncoderJPEG || *clsid == ImageFormatJPEG)
        return "JPEG";
    if (*clsid == EncoderGIF || *clsid == ImageFormatGIF)
        return "GIF";
    return nullptr;
}

Status SaveImage(const QImage& img, const QString& file, const CLSID* clsid)
{
    const char* fmt = FormatFor(clsid);
    if (!fmt)
        return InvalidParameter;
    // Qt writes no GIF; nothing in the program saves one.
    if (std::strcmp(fmt, "GIF") == 0)
        return NotImplemented;
    QImage out = img;
    // These two are written without alpha. The conversion drops the alpha byte and does not blend,
    // so a transparent 0x00112233 is saved as the solid colour 112233.
    if (std::strcmp(fmt, "JPEG") == 0 || std::strcmp(fmt, "BMP") == 0)
        out = img.convertToFormat(QImage::Format_RGB32);
    return out.save(file, fmt) ? Ok : Win32Error;
}

// Builds the QPen from a Pen's stored settings. A brush, when there is one, takes the place of the
// colour, which is why Pen::SetColor has to discard its brush.
QPen MakePen(const QColor& color, const BrushImpl* brush, REAL width, DashStyle dash, LineJoin join,
             LineCap cap)
{
    QPen pen = brush ? QPen(brush->brush, width) : QPen(color, width);
    // A cosmetic pen ignores the painter's scale, so a width of zero or less draws a line one
    // device pixel wide even under ScaleTransform.
    if (width <= 0)
    {
        pen.setWidthF(1);
        pen.setCosmetic(true);
    }
    switch (dash)
    {
    case DashStyleDash:
        pen.setStyle(Qt::DashLine);
        break;
    case DashStyleDot:
        pen.setStyle(Qt::DotLine);
        break;
    case DashStyleDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case DashStyleDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // Solid also covers every style not named above.
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    pen.setJoinStyle(join == LineJoinBevel   ? Qt::BevelJoin
                     : join == LineJoinRound ? Qt::RoundJoin
                                             : Qt::MiterJoin);
    pen.setCapStyle(cap == LineCapRound    ? Qt::RoundCap
                    : cap == LineCapSquare ? Qt::SquareCap
                                           : Qt::FlatCap);
    return pen;
}

// Appends an arc, or a closed wedge when pie is set, to the path. Both angles are negated: start 0
// with sweep 90 goes from three o'clock down to six o'clock, which Qt expresses as 0 and -90.
void ArcPath(QPainterPath& path, const QRectF& r, REAL start, REAL sweep, bool pie)
{
    // GDI+ turns clockwise on screen; Qt counter-clockwise.
    if (pie)
    {
        // arcTo draws a line from the current point to the start of the arc. Starting at the
        // centre makes that line the first radius, and closing the subpath adds the second.
        path.moveTo(r.center());
        path.arcTo(r, -start, -sweep);
        path.closeSubpath();
    }
    else
    {
        // Moving to the arc's first point beforehand keeps arcTo from adding a line from wherever
        // the path ended.
        path.arcMoveTo(r, -start);
        path.arcTo(r, -start, -sweep);
    }
}

// Counting from 1 keeps the first tokens distinct from zero, and the atomic gives concurrent
// callers different values.
std::atomic<ULONG_PTR> g_nextToken{1};

} // namespace

// ---- start-up ----

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*)
{
    if (!token || !input)
        return InvalidParameter;
    *token = g_nextToken++;
    return Ok;
}

// Start-up only hands out a number and sets up no shared state, so there is nothing to release for
// the token.
void GdiplusShutdown(ULONG_PTR) {}

namespace
{
// GetImageEncodersSize and GetImageEncoders both spell out the count 4, so adding or removing an
// entry here means changing both of them. The texts are literals that live as long as the program,
// which is what makes a plain copy of the records enough.
const ImageCodecInfo kEncoders[] = {
    {EncoderBMP, ImageFormatBMP, L"BMP", nullptr, L"BMP", L"*.BMP", L"image/bmp", 0, 1, 0, 0,
     nullptr, nullptr},
    {EncoderJPEG, ImageFormatJPEG, L"JPEG", nullptr, L"JPEG", L"*.JPG;*.JPEG", L"image/jpeg", 0, 1,
     0, 0, nullptr, nullptr},
    {EncoderGIF, ImageFormatGIF, L"GIF", nullptr, L"GIF", L"*.GIF", L"image/gif", 0, 1, 0, 0,
     nullptr, nullptr},
    {EncoderPNG, ImageFormatPNG, L"PNG", nullptr, L"PNG", L"*.PNG", L"image/png", 0, 1, 0, 0,
     nullptr, nullptr},
};
} // namespace

// Call this first: it gives the byte size of the buffer the caller must allocate, and
// GetImageEncoders then expects the same count back.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size)
{
    if (!numEncoders || !size)
        return InvalidParameter;
    *numEncoders = 4;
    *size = static_cast<UINT>(sizeof kEncoders);
    return Ok;
}

// The count must be exactly 4, but the buffer may be larger than needed. Nothing is written when
// either check fails.
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders)
{
    if (!encoders || numEncoders != 4 || size < sizeof kEncoders)
        return InvalidParameter;
    // This copies the string pointers, not the strings. They point at static literals, so the
    // caller frees only its own buffer.
    std::memcpy(static_cast<void*>(encoders), kEncoders, sizeof kEncoders);
    return Ok;
}

// ---- brushes and pens ----

Brush::Brush() : m_impl(std::make_unique<BrushImpl>()) {}
// The destructor is defined here, where BrushImpl is a complete type, because deleting it through
// the smart pointer needs that. The same goes for the other classes with an impl.
Brush::~Brush() = default;

SolidBrush::SolidBrush(const Color& color)
{
    m_impl->c1 = color;
    m_impl->brush = QBrush(Q(color));
}

Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return InvalidParameter;
    *color = m_impl->c1;
    return Ok;
}

// The colour and the QBrush must change together: GetColor reads the first, while painting uses
// the second.
Status SolidBrush::SetColor(const Color& color)
{
    m_impl->c1 = color;
    m_impl->brush = QBrush(Q(color));
    return Ok;
}

namespace
{
// The shared end of the LinearGradientBrush constructors. The colour c1 sits at point a and c2 at
// point z, and beyond those points the spread decides what is painted.
void SetGradient(BrushImpl& b, QPointF a, QPointF z, const Color& c1, const Color& c2)
{
    QLinearGradient g(a, z);
    g.setColorAt(0, Q(c1));
    g.setColorAt(1, Q(c2));
    g.setSpread(QGradient::RepeatSpread); // GDI+ tiles by default
    b.c1 = c1;
    b.c2 = c2;
    b.brush = QBrush(g);
}

// Turns a rectangle and a direction into the two end points of the gradient. With X 10, Y 20,
// width 100 and height 50, the backward diagonal runs from (110, 20) to (10, 70), and the forward
// one from (10, 20) to (110, 70). Any mode not tested here runs left to right along the top edge.
void GradientFromRect(BrushImpl& b, const RectF& r, const Color& c1, const Color& c2,
                      LinearGradientMode mode)
{
    QPointF a(r.X, r.Y), z(r.X + r.Width, r.Y);
    if (mode == LinearGradientModeVertical)
        z = QPointF(r.X, r.Y + r.Height);
    else if (mode == LinearGradientModeForwardDiagonal)
        z = QPointF(r.X + r.Width, r.Y + r.Height);
    else if (mode == LinearGradientModeBackwardDiagonal)
    {
        a = QPointF(r.X + r.Width, r.Y);
        z = QPointF(r.X, r.Y + r.Height);
    }
    SetGradient(b, a, z, c1, c2);
}
} // namespace

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1,
                                         const Color& c2)
{
    SetGradient(*m_impl, QPointF(p1.X, p1.Y), QPointF(p2.X, p2.Y), c1, c2);
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1,
                                         const Color& c2)
{
    SetGradient(*m_impl, QPointF(p1.X, p1.Y), QPointF(p2.X, p2.Y), c1, c2);
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2,
                                         LinearGradientMode mode)
{
    GradientFromRect(*m_impl, rect, c1, c2, mode);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2,
                                         LinearGradientMode mode)
{
    GradientFromRect(*m_impl, RectF(rect), c1, c2, mode);
}

// The gradient held by a QBrush is read-only, so it is copied, given the new spread and wrapped in
// a fresh brush. The stored colours are unaffected.
Status LinearGradientBrush::SetWrapMode(WrapMode wrapMode)
{
    const QGradient* g = m_impl->brush.gradient();
    if (!g)
        return WrongState;
    // The cast holds because the constructors of this class fill the brush through SetGradient,
    // which makes a linear gradient.
    QLinearGradient copy = *static_cast<const QLinearGradient*>(g);
    // Clamp extends the end colours and Tile starts over from the first colour. The remaining
    // modes are the flipped ones, and all of them map to mirrored repetition.
    copy.setSpread(wrapMode == WrapModeClamp  ? QGradient::PadSpread
                   : wrapMode == WrapModeTile ? QGradient::RepeatSpread
                                              : QGradient::ReflectSpread);
    m_impl->brush = QBrush(copy);
    return Ok;
}

// The caller must supply room for two colours, as the pointer is written at index 0 and 1.
Status LinearGradientBrush::GetLinearColors(Color* colors) const
{
    if (!colors)
        return InvalidParameter;
    colors[0] = m_impl->c1;
    colors[1] = m_impl->c2;
    return Ok;
}

Pen::Pen(const Color& color, REAL width) : m_color(color), m_width(width) {}

// The brush is copied, so the caller may change or destroy it afterwards without affecting the
// pen. GetColor then reports the brush's first colour, which for a gradient is the one at its
// start.
Pen::Pen(const Brush* brush, REAL width) : m_width(width)
{
    if (brush && brush->impl())
    {
        m_brush = std::make_unique<BrushImpl>(*brush->impl());
        m_color = m_brush->c1;
    }
}

Pen::~Pen() = default;

// The copied brush has to go, because MakePen prefers a brush to the colour and the new colour
// would not show.
Status Pen::SetColor(const Color& color)
{
    m_color = color;
    m_brush.reset();
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color)
        return InvalidParameter;
    *color = m_color;
    return Ok;
}

Status Pen::SetWidth(REAL width)
{
    m_width = width;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle style)
{
    m_dash = style;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin join)
{
    m_join = join;
    return Ok;
}

// A QPen has one cap style for both ends, so the start and end setters write the same field and
// the later call decides.
Status Pen::SetStartCap(LineCap cap)
{
    m_cap = cap;
    return Ok;
}

Status Pen::SetEndCap(LineCap cap)
{
    m_cap = cap;
    return Ok;
}

// Only the start cap is taken, for the same reason: one cap serves both ends.
Status Pen::SetLineCap(LineCap startCap, LineCap, int)
{
    m_cap = startCap;
    return Ok;
}

// ---- paths ----

GraphicsPath::GraphicsPath(FillMode fillMode) : m_impl(std::make_unique<PathImpl>())
{
    SetFillMode(fillMode);
}

GraphicsPath::~GraphicsPath() = default;

// Copies the outline, its fill rule and the open-figure state, so drawing can continue on either
// path independently. The caller owns the result.
GraphicsPath* GraphicsPath::Clone() const
{
    auto* p = new GraphicsPath(GetFillMode());
    *p->m_impl = *m_impl;
    return p;
}

// The fill mode is read before the path is replaced and set again afterwards, because a new
// QPainterPath starts with the odd-even rule and a winding path would lose its mode.
Status GraphicsPath::Reset()
{
    FillMode mode = GetFillMode();
    m_impl->path = QPainterPath();
    m_impl->figureOpen = false;
    return SetFillMode(mode);
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    m_impl->path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return Ok;
}

FillMode GraphicsPath::GetFillMode() const
{
    return m_impl->path.fillRule() == Qt::WindingFill ? FillModeWinding : FillModeAlternate;
}

// Nothing is added to the path here. Clearing the flag makes the next AddLine or AddArc begin with
// a move instead of a joining line.
Status GraphicsPath::StartFigure()
{
    m_impl->figureOpen = false;
    return Ok;
}

Status GraphicsPath::CloseFigure()
{
    m_impl->path.closeSubpath();
    m_impl->figureOpen = false;
    return Ok;
}

// With a figure open, the line to (x1, y1) bridges any gap: after (0,0)-(10,0), adding
// (20,0)-(20,10) also draws the piece from (10,0) to (20,0). When the points coincide, nothing
// visible is added.
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    // Lines of one figure join up, as GDI+ does.
    if (m_impl->figureOpen)
        m_impl->path.lineTo(x1, y1);
    else
        m_impl->path.moveTo(x1, y1);
    m_impl->path.lineTo(x2, y2);
    m_impl->figureOpen = true;
    return Ok;
}

Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2)
{
    return AddLine(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                   static_cast<REAL>(y2));
}

// Each pair of neighbouring points goes through AddLine, so the run joins an already open figure
// and leaves it open for the next segment.
Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count < 2)
        return InvalidParameter;
    for (INT i = 0; i + 1 < count; ++i)
        AddLine(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y);
    return Ok;
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count < 2)
        return InvalidParameter;
    for (INT i = 0; i + 1 < count; ++i)
        AddLine(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y);
    return Ok;
}

// A polygon is a closed figure of its own. It does not join an open figure, and the next line
// after it starts a new one.
Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 3)
        return InvalidParameter;
    QPolygonF poly;
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    m_impl->path.addPolygon(poly);
    m_impl->path.closeSubpath();
    m_impl->figureOpen = false;
    return Ok;
}

// The checks come before the conversion because a null pointer or a negative count would give the
// vector an invalid range.
Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 3)
        return InvalidParameter;
    std::vector<PointF> pts(points, points + count);
    return AddPolygon(pts.data(), count);
}

Status GraphicsPath::AddRectangle(const RectF& r)
{
    m_impl->path.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    m_impl->figureOpen = false;
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h)
{
    m_impl->path.addEllipse(QRectF(x, y, w, h));
    m_impl->figureOpen = false;
    return Ok;
}

// The arc is built in a path of its own because ArcPath begins with a move, which would split an
// open figure. connectPath replaces that move with a line from the current end.
Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
{
    QPainterPath arc;
    ArcPath(arc, QRectF(x, y, w, h), startAngle, sweepAngle, false);
    if (m_impl->figureOpen)
        m_impl->path.connectPath(arc);
    else
        m_impl->path.addPath(arc);
    m_impl->figureOpen = true;
    return Ok;
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle)
{
    ArcPath(m_impl->path, QRectF(x, y, w, h), startAngle, sweepAngle, true);
    m_impl->figureOpen = false;
    return Ok;
}

// The connecting line is drawn only if this path has a figure open. Otherwise the other path's
// figures are appended as they stand.
Status GraphicsPath::AddPath(const GraphicsPath* addingPath, BOOL connect)
{
    if (!addingPath)
        return InvalidParameter;
    if (connect && m_impl->figureOpen)
        m_impl->path.connectPath(addingPath->m_impl->path);
    else
        m_impl->path.addPath(addingPath->m_impl->path);
    return Ok;
}

// A pen widens the box by half its width on each side, as a stroke is centred on the outline:
// width 4 turns 0, 0, 10, 10 into -2, -2, 14, 14.
Status GraphicsPath::GetBounds(RectF* bounds, const void*, const Pen* pen) const
{
    if (!bounds)
        return InvalidParameter;
    QRectF b = m_impl->path.boundingRect();
    if (pen)
        b = b.adjusted(-pen->GetWidth() / 2, -pen->GetWidth() / 2, pen->GetWidth() / 2,
                       pen->GetWidth() / 2);
    *bounds = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()),
                    static_cast<REAL>(b.width()), static_cast<REAL>(b.height()));
    return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const void* matrix, const Pen* pen) const
{
    if (!bounds)
        return InvalidParameter;
    RectF f;
    GetBounds(&f, matrix, pen);
    // Rounds outwards so that the whole numbers still enclose the shape: x 1.5 with width 2 spans
    // 1.5 to 3.5 and becomes x 1 with width 3.
    QRect r = QRectF(f.X, f.Y, f.Width, f.Height).toAlignedRect();
    *bounds = Rect(r.x(), r.y(), r.width(), r.height());
    return Ok;
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const
{
    return m_impl->path.contains(QPointF(x, y)) ? TRUE : FALSE;
}

// Widens the outline into a fillable shape and tests the point against that. The width is at least
// 1, so thin or missing pens still leave something to hit.
BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics*) const
{
    QPainterPathStroker stroker;
    stroker.setWidth(pen ? std::max<REAL>(pen->GetWidth(), 1) : 1);
    return stroker.createStroke(m_impl->path).contains(QPointF(x, y)) ? TRUE : FALSE;
}

// ---- regions ----

Region::Region() : m_impl(std::make_unique<RegionImpl>())
{
    m_impl->infinite = true;
}

Region::Region(const RectF& rect) : m_impl(std::make_unique<RegionImpl>())
{
    m_impl->path = RectPath(QRectF(rect.X, rect.Y, rect.Width, rect.Height));
}

Region::Region(const Rect& rect) : Region(RectF(rect)) {}

// A null path leaves an empty region, not an infinite one.
Region::Region(const GraphicsPath* path) : m_impl(std::make_unique<RegionImpl>())
{
    if (path)
        m_impl->path = path->impl()->path;
}

// A handle that does not resolve to a region gives an empty region.
Region::Region(HRGN hRgn) : m_impl(std::make_unique<RegionImpl>())
{
    if (QRegion* r = pelvar::win::RegionOf(hRgn))
        m_impl->path.addRegion(*r);
}

Region::~Region() = default;

Region* Region::Clone() const
{
    auto* r = new Region();
    *r->m_impl = *m_impl;
    return r;
}

Status Region::MakeInfinite()
{
    m_impl->path = QPainterPath();
    m_impl->infinite = true;
    return Ok;
}

Status Region::MakeEmpty()
{
    m_impl->path = QPainterPath();
    m_impl->infinite = false;
    return Ok;
}

namespace
{
// All the boolean operations of Region and most clip changes end here. An infinite region takes
// part as the large finite rectangle from RegionPath, and the result is stored as an ordinary
// path.
Status Combine(RegionImpl& r, const QPainterPath& other, CombineMode mode)
{
    QPainterPath self = RegionPath(r);
    QPainterPath o = other;
    o.setFillRule(other.fillRule());
    switch (mode)
    {
    case CombineModeReplace:
        r.path = o;
        break;
    case CombineModeIntersect:
        r.path = self.intersected(o);
        break;
    case CombineModeUnion:
        r.path = self.united(o);
        break;
    // Qt paths have no direct xor, so it is the union less the overlap. For spans 0 to 10 and 5 to
    // 15 that leaves 0 to 5 and 10 to 15.
    case CombineModeXor:
        r.path = self.united(o).subtracted(self.intersected(o));
        break;
    case CombineModeExclude:
        r.path = self.subtracted(o);
        break;
    // The reverse of Exclude: for the same spans, Exclude keeps 0 to 5 of this region, while
    // Complement keeps 10 to 15 of the other.
    case CombineModeComplement:
        r.path = o.subtracted(self);
        break;
    }
    // The outcome is an explicit path from here on. Even a union with an infinite region yields
    // the large finite rectangle, for which IsInfinite returns FALSE.
    r.infinite = false;
    return Ok;
}

QPainterPath RectFPath(const RectF& r)
{
    return RectPath(QRectF(r.X, r.Y, r.Width, r.Height));
}
} // namespace

// The overloads from here to Complement differ only in how they turn their operand into a path. A
// null path or region returns InvalidParameter and leaves this region as it was.
Status Region::Intersect(const Rect& rect)
{
    return Combine(*m_impl, RectFPath(RectF(rect)), CombineModeIntersect);
}
Status Region::Intersect(const RectF& rect)
{
    return Combine(*m_impl, RectFPath(rect), CombineModeIntersect);
}
Status Region::Intersect(const GraphicsPath* path)
{
    return path ? Combine(*m_impl, path->impl()->path, CombineModeIntersect) : InvalidParameter;
}
// RegionPath expands an infinite operand and returns a copy, so passing the region itself is fine.
Status Region::Intersect(const Region* region)
{
    return region ? Combine(*m_impl, RegionPath(*region->m_impl), CombineModeIntersect)
                  : InvalidParameter;
}
Status Region::Union(const Rect& rect)
{
    return Combine(*m_impl, RectFPath(RectF(rect)), CombineModeUnion);
}
Status Region::Union(const RectF& rect)
{
    return Combine(*m_impl, RectFPath(rect), CombineModeUnion);
}
Status Region::Union(const GraphicsPath* path)
{
    return path ? Combine(*m_impl, path->impl()->path, CombineModeUnion) : InvalidParameter;
}
Status Region::Union(const Region* region)
{
    return region ? Combine(*m_impl, RegionPath(*region->m_impl), CombineModeUnion)
                  : InvalidParameter;
}
Status Region::Xor(const Rect& rect)
{
    return Combine(*m_impl, RectFPath(RectF(rect)), CombineModeXor);
}
Status Region::Xor(const RectF& rect)
{
    return Combine(*m_impl, RectFPath(rect), CombineModeXor);
}
Status Region::Xor(const GraphicsPath* path)
{
    return path ? Combine(*m_impl, path->impl()->path, CombineModeXor) : InvalidParameter;
}
Status Region::Xor(const Region* region)
{
    return region ? Combine(*m_impl, RegionPath(*region->m_impl), CombineModeXor)
                  : InvalidParameter;
}
Status Region::Exclude(const Rect& rect)
{
    return Combine(*m_impl, RectFPath(RectF(rect)), CombineModeExclude);
}
Status Region::Exclude(const RectF& rect)
{
    return Combine(*m_impl, RectFPath(rect), CombineModeExclude);
}
Status Region::Exclude(const GraphicsPath* path)
{
    return path ? Combine(*m_impl, path->impl()->path, CombineModeExclude) : InvalidParameter;
}
Status Region::Exclude(const Region* region)
{
    return region ? Combine(*m_impl, RegionPath(*region->m_impl), CombineModeExclude)
                  : InvalidParameter;
}
Status Region::Complement(const Rect& rect)
{
    return Combine(*m_impl, RectFPath(RectF(rect)), CombineModeComplement);
}
Status Region::Complement(const Region* region)
{
    return region ? Combine(*m_impl, RegionPath(*region->m_impl), CombineModeComplement)
                  : InvalidParameter;
}

// Moving an infinite region changes nothing, so only an explicit path is shifted.
Status Region::Translate(REAL dx, REAL dy)
{
    if (!m_impl->infinite)
        m_impl->path.translate(dx, dy);
    return Ok;
}

// An infinite region reports the bounds of kInfinite: x and y -4194304, width and height 8388608.
Status Region::GetBounds(RectF* rect, const Graphics*) const
{
    if (!rect)
        return InvalidParameter;
    QRectF b = RegionPath(*m_impl).boundingRect();
    *rect = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()), static_cast<REAL>(b.width()),
                  static_cast<REAL>(b.height()));
    return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const
{
    if (!rect)
        return InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    QRect r = QRectF(f.X, f.Y, f.Width, f.Height).toAlignedRect();
    *rect = Rect(r.x(), r.y(), r.width(), r.height());
    return Ok;
}

// Judged by the bounding box, so a path without area, such as a lone line along one axis, counts
// as empty.
BOOL Region::IsEmpty(const Graphics*) const
{
    return (!m_impl->infinite && m_impl->path.boundingRect().isEmpty()) ? TRUE : FALSE;
}

BOOL Region::IsInfinite(const Graphics*) const
{
    return m_impl->infinite ? TRUE : FALSE;
}

BOOL Region::IsVisible(REAL x, REAL y, const Graphics*) const
{
    return (m_impl->infinite || m_impl->path.contains(QPointF(x, y))) ? TRUE : FALSE;
}

// Creates a new GDI region, which the caller owns and must delete.
HRGN Region::GetHRGN(const Graphics*) const
{
    if (m_impl->infinite)
        return CreateRectRgn(-4194304, -4194304, 4194304, 4194304);
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    QRegion r;
    // toFillPolygons puts subpaths with overlapping bounds into one polygon, so holes survive the
    // odd-even fill. The points are rounded to whole numbers, which makes the handle coarser than
    // the region.
    for (const QPolygonF& poly : m_impl->path.toFillPolygons())
        r = r.united(QRegion(poly.toPolygon(), Qt::OddEvenFill));
    if (QRegion* out = pelvar::win::RegionOf(h))
        *out = r;
    return h;
}

// ---- images ----

Image::Image() : m_impl(std::make_unique<ImageImpl>()) {}

// Delegating to the default constructor makes sure m_impl exists before loading. A failed load
// leaves a null image and the reason in m_status.
Image::Image(const wchar_t* filename, BOOL) : Image()
{
    m_status = LoadInto(*m_impl, FileName(filename));
}

Image::Image(const char* filename, BOOL) : Image()
{
    m_status = LoadInto(*m_impl, FileName(filename));
}

Image::~Image() = default;

// Hands back an object even if loading failed, so the caller must check the status and not just
// the pointer. The caller also owns it.
Image* Image::FromFile(const wchar_t* filename, BOOL icm)
{
    return new Image(filename, icm);
}

Image* Image::FromFile(const char* filename, BOOL icm)
{
    return new Image(filename, icm);
}

Image* Image::Clone() const
{
    auto* img = new Image();
    // QImage shares pixels between plain copies until one is written, and copy() makes the
    // separation explicit at once.
    img->m_impl->image = m_impl->image.copy();
    img->m_status = m_status;
    return img;
}

// A null image has width 0, so an image that failed to load reports 0.
UINT Image::GetWidth() const
{
    return static_cast<UINT>(m_impl->image.width());
}

UINT Image::GetHeight() const
{
    return static_cast<UINT>(m_impl->image.height());
}

// Constant because loading and construction convert to ARGB32, whatever the file or the requested
// format was.
PixelFormat Image::GetPixelFormat() const
{
    return PixelFormat32bppARGB;
}

Status Image::Save(const wchar_t* filename, const CLSID* clsid, const void*) const
{
    if (m_impl->image.isNull())
        return WrongState;
    return SaveImage(m_impl->image, FileName(filename), clsid);
}

Status Image::Save(const char* filename, const CLSID* clsid, const void*) const
{
    if (m_impl->image.isNull())
        return WrongState;
    return SaveImage(m_impl->image, FileName(filename), clsid);
}

Bitmap::Bitmap(INT width, INT height, PixelFormat)
{
    if (width <= 0 || height <= 0)
    {
        m_status = InvalidParameter;
        return;
    }
    // Qt returns a null image when it cannot allocate the pixels, for instance for very large
    // sizes, and that is reported as OutOfMemory.
    m_impl->image = QImage(width, height, QImage::Format_ARGB32);
    if (m_impl->image.isNull())
    {
        m_status = OutOfMemory;
        return;
    }
    // Qt leaves new pixels uninitialised. Zero is transparent black.
    m_impl->image.fill(0);
}

// Copies the caller's pixels, so the buffer need not outlive the bitmap. A null scan0 just leaves
// the cleared bitmap made by the delegated constructor.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0)
    : Bitmap(width, height, format)
{
    if (m_status != Ok || !scan0)
        return;
    for (INT y = 0; y < height; ++y)
    {
        // The offset is computed as a signed value, so a negative stride works for bottom-up
        // buffers: scan0 then points at the top row and later rows lie at lower addresses.
        const BYTE* row = scan0 + static_cast<ptrdiff_t>(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(m_impl->image.scanLine(y));
        for (INT x = 0; x < width; ++x)
        {
            // 24-bit pixels are stored blue, green, red: the bytes 10 20 30 (hex) become
            // 0xFF302010. qRgb sets full alpha.
            if (format == PixelFormat24bppRGB)
                out[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
            else
            {
                uint32_t v;
                // memcpy reads the word without requiring the caller's row to be aligned for
                // 32-bit access.
                std::memcpy(&v, row + x * 4, 4);
                // Brings the pixel to straight ARGB. The RGB format has an unused top byte, which
                // must become full alpha or the pixel would turn transparent. Premultiplied
                // colours are divided by their alpha: alpha 0x80 with red 0x40 gives red of about
                // 0x80.
                if (format == PixelFormat32bppRGB)
                    v |= 0xFF000000u;
                else if (format == PixelFormat32bppPARGB)
                    v = qUnpremultiply(v);
                out[x] = v;
            }
        }
    }
}

Bitmap::Bitmap(const wchar_t* filename, BOOL)
{
    m_status = LoadInto(*m_impl, FileName(filename));
}

Bitmap::Bitmap(const char* filename, BOOL)
{
    m_status = LoadInto(*m_impl, FileName(filename));
}

Bitmap::Bitmap(HBITMAP hbm, void*)
{
    pelvar::win::GdiObject* b = pelvar::win::ObjOf(hbm, pelvar::win::GdiType::Bitmap);
    if (!b)
    {
        m_status = InvalidParameter;
        return;
    }
    // Passing through RGB32 discards whatever stands in the fourth byte, so the result is fully
    // opaque.
    m_impl->image =
        b->image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
}

Bitmap* Bitmap::FromFile(const wchar_t* filename, BOOL icm)
{
    return new Bitmap(filename, icm);
}

Bitmap* Bitmap::FromFile(const char* filename, BOOL icm)
{
    return new Bitmap(filename, icm);
}

// The valid() check rejects coordinates outside the image and also covers a null image, for which
// no coordinate is valid.
Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    if (!color || !m_impl->image.valid(x, y))
        return InvalidParameter;
    *color = Color(m_impl->image.pixel(x, y));
    return Ok;
}

// Overwrites the pixel including its alpha. There is no blending here, unlike drawing through a
// Graphics.
Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    if (!m_impl->image.valid(x, y))
        return InvalidParameter;
    m_impl->image.setPixel(x, y, color.GetValue());
    return Ok;
}

// Makes a new 32-bit DIB section that the caller owns. The result holds premultiplied colours.
Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const
{
    if (!hbmReturn || m_impl->image.isNull())
        return InvalidParameter;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = m_impl->image.width();
    // A negative height asks for a top-down bitmap, whose rows run in the same order as those of a
    // QImage, so they can be copied straight across.
    bi.bmiHeader.biHeight = -m_impl->image.height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!h)
        return OutOfMemory;
    QImage out;
    // With a fully transparent background there is nothing to blend with, and the image keeps its
    // own alpha. Otherwise the image is painted over the background colour.
    if (colorBackground.GetAlpha() == 0)
        out = m_impl->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    else
    {
        out = QImage(m_impl->image.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Q(colorBackground));
        // The painter goes out of scope at the end of this block, before the rows are read below.
        QPainter p(&out);
        p.drawImage(0, 0, m_impl->image);
    }
    // Rows of a 32-bit DIB are a multiple of four bytes by nature, so its stride is exactly width
    // times 4 with no padding.
    for (int y = 0; y < out.height(); ++y)
        std::memcpy(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * out.width() * 4,
                    out.constScanLine(y), static_cast<size_t>(out.width()) * 4);
    *hbmReturn = h;
    return Ok;
}

// Gives the caller a copy of the rectangle, not the bitmap's own memory, so changes reach the
// image only in UnlockBits. The data is 32-bit ARGB whatever format was asked for, and a null rect
// means the whole image. Each successful call needs its UnlockBits, which frees the copy.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat, BitmapData* data)
{
    if (!data || m_impl->image.isNull())
        return InvalidParameter;
    QRect r = rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height) : m_impl->image.rect();
    // The rectangle must lie wholly inside the image. Both copying loops, here and in UnlockBits,
    // rely on this check for their bounds.
    if (!m_impl->image.rect().contains(r) || r.isEmpty())
        return InvalidParameter;
    auto* st = new LockState{r, flags, {}};
    st->words.resize(static_cast<size_t>(r.width()) * r.height());
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(st->words.data() + static_cast<size_t>(y) * r.width(),
                    reinterpret_cast<const QRgb*>(m_impl->image.constScanLine(r.y() + y)) + r.x(),
                    static_cast<size_t>(r.width()) * 4);
    data->Width = static_cast<UINT>(r.width());
    data->Height = static_cast<UINT>(r.height());
    // The stride belongs to the packed copy: locking a 10-pixel-wide part gives 40 bytes, however
    // wide the bitmap is.
    data->Stride = r.width() * 4;
    data->PixelFormat = PixelFormat32bppARGB;
    data->Scan0 = st->words.data();
    data->Reserved = reinterpret_cast<UINT_PTR>(st);
    return Ok;
}

// Must be called on the bitmap that was locked, since the saved rectangle is applied to this
// image.
Status Bitmap::UnlockBits(BitmapData* data)
{
    if (!data || !data->Reserved)
        return InvalidParameter;
    // The smart pointer takes ownership, so the copy is freed on return, and Scan0 is not valid
    // after that.
    std::unique_ptr<LockState> st(reinterpret_cast<LockState*>(data->Reserved));
    // Cleared so that a second unlock with the same data returns InvalidParameter instead of
    // freeing the copy twice.
    data->Reserved = 0;
    // Without the write flag, the caller's edits to the copy are dropped.
    if (st->flags & ImageLockModeWrite)
        for (int y = 0; y < st->rect.height(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(m_impl->image.scanLine(st->rect.y() + y)) +
                            st->rect.x(),
                        st->words.data() + static_cast<size_t>(y) * st->rect.width(),
                        static_cast<size_t>(st->rect.width()) * 4);
    return Ok;
}

// ---- graphics ----

// Opens a painter on a Graphics' target with its state applied.
struct GraphicsAccess
{
    // Leaves painter null when the target cannot be opened, so callers must test ok() before p().
    // A DC takes precedence over an image. The painter ends with this object, which is why the
    // drawing methods keep it as a local for the length of one call.
    explicit GraphicsAccess(const Graphics& g)
    {
        if (g.m_hdc)
        {
            // The handle is looked up again for every call, so a DC that no longer resolves makes
            // the drawing fail instead of being used.
            pelvar::win::DcRec* dc = pelvar::win::Dc(g.m_hdc);
            if (!dc)
                return;
            dcPainter.emplace(dc);
            if (!dcPainter->ok())
                return;
            painter = &dcPainter->p();
        }
        else if (g.m_image && !g.m_image->impl()->image.isNull())
        {
            own.begin(&g.m_image->impl()->image);
            if (!own.isActive())
                return;
            painter = &own;
        }
        else
            return;
        QPainter& p = *painter;
        const bool smooth = g.m_smoothing == SmoothingModeAntiAlias ||
                            g.m_smoothing == SmoothingModeHighQuality ||
                            g.m_smoothing == SmoothingModeAntiAlias8x8;
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setRenderHint(QPainter::SmoothPixmapTransform,
                        g.m_interpolation != InterpolationModeNearestNeighbor);
        // SourceCopy replaces the target pixels along with their alpha, while SourceOver blends by
        // alpha.
        p.setCompositionMode(g.m_compositing == CompositingModeSourceCopy
                                 ? QPainter::CompositionMode_Source
                                 : QPainter::CompositionMode_SourceOver);
        // Translation comes before scale, so a point lands at x * m_sx + m_dx: with scale 2 and
        // offset 10, x 5 goes to 20. TranslateTransform keeps its offsets in line with this order.
        p.translate(g.m_dx, g.m_dy);
        p.scale(g.m_sx, g.m_sy);
        if (g.m_clip)
            p.setClipPath(RegionPath(*g.m_clip), Qt::IntersectClip);
    }
    bool ok() const { return painter != nullptr; }
    QPainter& p() { return *painter; }

    // At most one of dcPainter and own is in use, and painter points at it. As it points into this
    // same object, the object must stay where it was built.
    std::optional<pelvar::win::DcPainter> dcPainter;
    QPainter own;
    QPainter* painter = nullptr;
};

namespace
{
QPen PenOf(const Pen* pen, const Color& color, REAL width, DashStyle dash, LineJoin join,
           LineCap cap, const BrushImpl* brush)
{
    (void)pen;
    return MakePen(Q(color), brush, width, dash, join, cap);
}
} // namespace

// No painter is opened here, only the target is checked. The drawing methods make their own check
// through GraphicsAccess and do not consult m_status.
Graphics::Graphics(HDC hdc) : m_hdc(hdc)
{
    if (!pelvar::win::Dc(hdc))
        m_status = InvalidParameter;
}

// Only the pointer is kept, so the image must outlive this object.
Graphics::Graphics(Image* image) : m_image(image)
{
    if (!image || image->impl()->image.isNull())
        m_status = InvalidParameter;
}

Graphics::~Graphics() = default;

Status Graphics::SetSmoothingMode(SmoothingMode mode)
{
    m_smoothing = mode;
    return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode)
{
    m_interpolation = mode;
    return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode)
{
    m_compositing = mode;
    return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode)
{
    m_pixelOffset = mode;
    return Ok;
}

// The offset is given in current units, so it is scaled before being added: after
// ScaleTransform(2, 2), a move by 5 adds 10 to m_dx.
Status Graphics::TranslateTransform(REAL dx, REAL dy)
{
    m_dx += dx * m_sx;
    m_dy += dy * m_sy;
    return Ok;
}

// Only later drawing and later translations are scaled. The offset gathered so far stays as it is.
Status Graphics::ScaleTransform(REAL sx, REAL sy)
{
    m_sx *= sx;
    m_sy *= sy;
    return Ok;
}

Status Graphics::ResetTransform()
{
    m_dx = m_dy = 0;
    m_sx = m_sy = 1;
    return Ok;
}

// Having no clip means unlimited drawing, so the combination starts from an infinite region:
// intersecting gives the rectangle itself, and excluding gives everything but the rectangle.
Status Graphics::SetClip(const RectF& rect, CombineMode mode)
{
    if (!m_clip || mode == CombineModeReplace)
    {
        m_clip = std::make_unique<RegionImpl>();
        m_clip->infinite = true;
    }
    return Combine(*m_clip, RectFPath(rect), mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode)
{
    return SetClip(RectF(rect), mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode)
{
    if (!path)
        return InvalidParameter;
    if (!m_clip || mode == CombineModeReplace)
    {
        m_clip = std::make_unique<RegionImpl>();
        m_clip->infinite = true;
    }
    return Combine(*m_clip, path->impl()->path, mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode)
{
    if (!region)
        return InvalidParameter;
    if (!m_clip || mode == CombineModeReplace)
    {
        // A copy of the whole impl, so later changes to the caller's region do not alter the clip,
        // and an infinite region stays marked as infinite.
        m_clip = std::make_unique<RegionImpl>(*region->impl());
        return Ok;
    }
    return Combine(*m_clip, RegionPath(*region->impl()), mode);
}

Status Graphics::ExcludeClip(const Rect& rect)
{
    return SetClip(rect, CombineModeExclude);
}

Status Graphics::IntersectClip(const Rect& rect)
{
    return SetClip(rect, CombineModeIntersect);
}

// Drops only this object's own clip. The DC's clip still applies when a painter is opened.
Status Graphics::ResetClip()
{
    m_clip.reset();
    return Ok;
}

// Fills the device from corner to corner, within the painter's clip.
Status Graphics::Clear(const Color& color)
{
    GraphicsAccess a(*this);
    if (!a.ok())
        return InvalidParameter;
    // Source mode writes the colour as it is, so clearing to a transparent colour really empties
    // the pixels. Blending would leave the old ones.
    a.p().setCompositionMode(QPainter::CompositionMode_Source);
    // The rectangle below is in device pixels, so the translation and scale must not apply to it.
    a.p().resetTransform();
    QRect all =
        a.p().device() ? QRect(0, 0, a.p().device()->width(), a.p().device()->height()) : QRect();
    a.p().fillRect(all, Q(color));
    return Ok;
}

// The argument is evaluated several times and dereferenced, so pass a plain pointer variable that
// has already been checked for null.
#define GP_PEN(pen)                                                                                \
    PenOf(pen, pen->m_color, pen->m_width, pen->m_dash, pen->m_join, pen->m_cap, pen->m_brush.get())

// The pattern of the drawing methods: open the target, check it together with the arguments, set
// pen or brush, draw, and let the painter close on return.
Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    GraphicsAccess a(*this);
    if (!pen || !a.ok())
        return InvalidParameter;
    a.p().setPen(GP_PEN(pen));
    a.p().drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return Ok;
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                    static_cast<REAL>(y2));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    GraphicsAccess a(*this);
    if (!pen || !points || count < 2 || !a.ok())
        return InvalidParameter;
    QPolygonF poly;
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    a.p().setPen(GP_PEN(pen));
    a.p().drawPolyline(poly);
    return Ok;
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    // Checked here as well as in the other overload, because the vector needs a valid range before
    // that overload is reached.
    if (!points || count < 2)
        return InvalidParameter;
    std::vector<PointF> pts(points, points + count);
    return DrawLines(pen, pts.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
{
    GraphicsAccess a(*this);
    if (!pen || !a.ok())
        return InvalidParameter;
    a.p().setPen(GP_PEN(pen));
    // Without this, a brush already set on the painter would fill the inside.
    a.p().setBrush(Qt::NoBrush);
    a.p().drawRect(QRectF(x, y, w, h));
    return Ok;
}

Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h)
{
    return DrawRectangle(pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                         static_cast<REAL>(h));
}

// fillRect takes the brush directly and draws no outline, so the pen needs no resetting here.
Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
{
    GraphicsAccess a(*this);
    if (!brush || !a.ok())
        return InvalidParameter;
    a.p().fillRect(QRectF(x, y, w, h), brush->impl()->brush);
    return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h)
{
    return FillRectangle(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                         static_cast<REAL>(h));
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h)
{
    GraphicsAccess a(*this);
    if (!pen || !a.ok())
        return InvalidParameter;
    a.p().setPen(GP_PEN(pen));
    a.p().setBrush(Qt::NoBrush);
    a.p().drawEllipse(QRectF(x, y, w, h));
    return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h)
{
    return DrawEllipse(pen, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                       static_cast<REAL>(h));
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h)
{
    GraphicsAccess a(*this);
    if (!brush || !a.ok())
        return InvalidParameter;
    // A painter starts with a visible pen, which would add an outline to the filled shape.
    a.p().setPen(Qt::NoPen);
    a.p().setBrush(brush->impl()->brush);
    a.p().drawEllipse(QRectF(x, y, w, h));
    return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h)
{
    return FillEllipse(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                       static_cast<REAL>(h));
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    GraphicsAccess a(*this);
    if (!pen || !a.ok())
        return InvalidParameter;
    QPainterPath path;
    ArcPath(path, QRectF(x, y, w, h), start, sweep, false);
    // strokePath takes the pen as an argument and does not touch the painter's brush, so nothing
    // is filled.
    a.p().strokePath(path, GP_PEN(pen));
    return Ok;
}

Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    GraphicsAccess a(*this);
    if (!pen || !a.ok())
        return InvalidParameter;
    QPainterPath path;
    ArcPath(path, QRectF(x, y, w, h), start, sweep, true);
    a.p().strokePath(path, GP_PEN(pen));
    return Ok;
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep)
{
    GraphicsAccess a(*this);
    if (!brush || !a.ok())
        return InvalidParameter;
    QPainterPath path;
    ArcPath(path, QRectF(x, y, w, h), start, sweep, true);
    a.p().fillPath(path, brush->impl()->brush);
    return Ok;
}

// Two points are enough to draw an outline, while FillPolygon needs three to enclose an area.
Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    GraphicsAccess a(*this);
    if (!pen || !points || count < 2 || !a.ok())
        return InvalidParameter;
    QPolygonF poly;
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    a.p().setPen(GP_PEN(pen));
    a.p().setBrush(Qt::NoBrush);
    a.p().drawPolygon(poly);
    return Ok;
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return InvalidParameter;
    std::vector<PointF> pts(points, points + count);
    return DrawPolygon(pen, pts.data(), count);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode)
{
    GraphicsAccess a(*this);
    if (!brush || !points || count < 3 || !a.ok())
        return InvalidParameter;
    QPolygonF poly;
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    a.p().setPen(Qt::NoPen);
    a.p().setBrush(brush->impl()->brush);
    // The rule matters only where the outline crosses itself: the centre of a five-pointed star is
    // filled under winding and left open under odd-even.
    a.p().drawPolygon(poly, mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return Ok;
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode)
{
    if (!points || count < 3)
        return InvalidParameter;
    std::vector<PointF> pts(points, points + count);
    return FillPolygon(brush, pts.data(), count, mode);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    GraphicsAccess a(*this);
    if (!pen || !path || !a.ok())
        return InvalidParameter;
    a.p().strokePath(path->impl()->path, GP_PEN(pen));
    return Ok;
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    GraphicsAccess a(*this);
    if (!brush || !path || !a.ok())
        return InvalidParameter;
    // The fill rule comes from the path itself, as set by SetFillMode.
    a.p().fillPath(path->impl()->path, brush->impl()->brush);
    return Ok;
}

Status Graphics::FillRegion(const Brush* brush, const Region* region)
{
    GraphicsAccess a(*this);
    if (!brush || !region || !a.ok())
        return InvalidParameter;
    // An infinite region becomes the large rectangle of kInfinite, so in practice the clip and the
    // target's edges bound the fill.
    a.p().fillPath(RegionPath(*region->impl()), brush->impl()->brush);
    return Ok;
}

// The whole image is the source, stretched to the given size. The null check is needed here
// because the image's size is read before the final overload is reached.
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h)
{
    if (!image)
        return InvalidParameter;
    return DrawImage(image, RectF(x, y, w, h), 0, 0, static_cast<REAL>(image->GetWidth()),
                     static_cast<REAL>(image->GetHeight()), UnitPixel);
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h)
{
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                     static_cast<REAL>(h));
}

// Draws at one unit per image pixel, so the result still grows or shrinks with the transform.
Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (!image)
        return InvalidParameter;
    return DrawImage(image, x, y, static_cast<REAL>(image->GetWidth()),
                     static_cast<REAL>(image->GetHeight()));
}

Status Graphics::DrawImage(Image* image, INT x, INT y)
{
    return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcx, INT srcy, INT srcw, INT srch,
                           Unit unit, const void* attrs, void* cb, void* cbData)
{
    return DrawImage(image, RectF(dest), static_cast<REAL>(srcx), static_cast<REAL>(srcy),
                     static_cast<REAL>(srcw), static_cast<REAL>(srch), unit, attrs, cb, cbData);
}

// The other overloads lead here. The source rectangle is in image pixels and is stretched to the
// destination: a 10 by 10 source in a 20 by 20 destination doubles in size before the transform.
// Images that failed to load are turned away here.
Status Graphics::DrawImage(Image* image, const RectF& dest, REAL srcx, REAL srcy, REAL srcw,
                           REAL srch, Unit, const void*, void*, void*)
{
    if (!image || image->impl()->image.isNull())
        return InvalidParameter;
    // Drawing an image onto itself would read pixels while the painter writes them. The test comes
    // before GraphicsAccess, so no painter is opened on the image.
    if (m_image == image)
        return ObjectBusy;
    GraphicsAccess a(*this);
    if (!a.ok())
        return InvalidParameter;
    a.p().drawImage(QRectF(dest.X, dest.Y, dest.Width, dest.Height), image->impl()->image,
                    QRectF(srcx, srcy, srcw, srch));
    return Ok;
}

} // namespace Gdiplus
