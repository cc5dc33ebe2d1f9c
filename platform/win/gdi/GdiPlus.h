/*
 * Offers GDI+ style drawing on a device context or a picture. A Graphics is bound to one target
 * and takes pens, brushes, paths, regions and images as arguments; these describe what to draw and
 * keep their data behind private implementation structs. Overloads that take points or rectangles
 * unpack them and forward to the coordinate forms where the body is given inline. Calls report
 * through Status, while Image and Graphics also remember one, which is how a constructor's outcome
 * can be read. Clone and the From... factories return raw pointers that the caller deletes.
 */
#pragma once
// GDI+ as the program uses it: Graphics over a DC or an image, pens, solid and linear gradient
// brushes with alpha, paths, regions and bitmaps from files, all drawn through the same painter
// as GDI. Angles are degrees clockwise from the x axis (y points down), as GDI+ has them.
// File names are wide (L"...") or GBK.
#include <memory>

#include "platform/win/gdi/Gdi.h"

#ifndef GUID_NULL_DEFINED
#define GUID_NULL_DEFINED
// The guard macro lets another header define the same constant first. Being inline, it is one
// object across all sources that include it.
inline const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#endif
// The same type as GUID, which lets Image::Save accept an encoder or an image format through one
// parameter.
typedef GUID CLSID;

namespace Gdiplus
{

// Single precision: whole numbers are exact only up to 16777216, so larger INT coordinates are
// rounded when converted.
typedef float REAL;
typedef DWORD ARGB;
typedef INT PixelFormat;

// Ok is zero, so a Status used as a condition is true on failure, the reverse of the BOOL results
// in the GDI wrappers.
enum Status
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13
};

// AntiAlias and AntiAlias8x4 are both 4, so they cannot be told apart, nor both appear as case
// labels in one switch.
enum SmoothingMode
{
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    SmoothingModeAntiAlias8x4 = 4,
    SmoothingModeAntiAlias8x8 = 5
};

// The numbers do not rise with quality: NearestNeighbor is 5, above Bicubic at 4. Compare by name,
// not with less-than.
enum InterpolationMode
{
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7
};

// SourceOver blends by alpha with what is already there; SourceCopy replaces it, alpha included.
enum CompositingMode
{
    CompositingModeSourceOver = 0,
    CompositingModeSourceCopy = 1
};

// Graphics::SetCompositingQuality accepts these values and returns Ok without storing them.
enum CompositingQuality
{
    CompositingQualityDefault = 0,
    CompositingQualityHighSpeed = 1,
    CompositingQualityHighQuality = 2,
    CompositingQualityGammaCorrected = 3,
    CompositingQualityAssumeLinear = 4
};

// In GDI+, Half and HighQuality put pixel centres at half coordinates, while None and HighSpeed
// put them at whole ones, a shift of half a pixel.
enum PixelOffsetMode
{
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4
};

// Taken by Graphics::SetTextRenderingHint, which keeps nothing; Graphics declares no text drawing
// that could use a hint.
enum TextRenderingHint
{
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5
};

// Alternate counts edge crossings and fills where the count is odd; Winding fills where the turns
// do not cancel out. Of two nested rectangles drawn in the same direction, the inner one is a hole
// under Alternate (2 crossings) and filled under Winding (2 turns).
enum FillMode
{
    FillModeAlternate = 0,
    FillModeWinding = 1
};

// How a new area joins the present one. With 0 to 10 present and 5 to 15 new: Replace gives 5 to
// 15, Intersect 5 to 10, Union 0 to 15, Xor 0 to 5 and 10 to 15, Exclude 0 to 5, Complement 10 to
// 15.
enum CombineMode
{
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5
};

// In this header a Unit is taken only by the DrawImage forms with a source rectangle; pen widths
// and coordinates carry no unit.
enum Unit
{
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};

enum DashStyle
{
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5
};

// Flat stops at the end point; Square and Round reach half the pen width past it, so a pen 4 wide
// adds 2 at such an end.
enum LineCap
{
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3
};

// Miter extends the outer edges to a point, Bevel cuts the corner off and Round fills it with an
// arc.
enum LineJoin
{
    LineJoinMiter = 0,
    LineJoinBevel = 1,
    LineJoinRound = 2,
    LineJoinMiterClipped = 3
};

// Says what a gradient shows beyond its own span: Tile starts again from the first colour, while
// the flip modes mirror every other repeat, which avoids a hard edge between repeats.
enum WrapMode
{
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4
};

// The direction from the first colour to the second: left to right, top to bottom, top left to
// bottom right, and top right to bottom left.
enum LinearGradientMode
{
    LinearGradientModeHorizontal = 0,
    LinearGradientModeVertical = 1,
    LinearGradientModeForwardDiagonal = 2,
    LinearGradientModeBackwardDiagonal = 3
};

// Bit flags: Read with Write is 3, which is no enumerator, so LockBits takes them as a UINT.
enum ImageLockMode
{
    ImageLockModeRead = 1,
    ImageLockModeWrite = 2,
    ImageLockModeUserInputBuf = 4
};

// The second-lowest byte of these values is the bits per pixel: 0x18 is 24 and 0x20 is 32.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
// The P means premultiplied: colour channels are already scaled by alpha, so full red at alpha 128
// is stored with red 128, not 255.
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

// Image file formats (for CImage::Save) and the encoders (for Image::Save).
inline const GUID ImageFormatBMP = {
    0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// The format GUIDs differ from each other only in their first word, so a comparison must include
// it.
inline const GUID ImageFormatJPEG = {
    0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline const GUID ImageFormatGIF = {
    0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline const GUID ImageFormatPNG = {
    0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// Encoders have identifiers of their own, distinct from the format GUIDs above; among themselves
// they too differ only in the first word.
inline const CLSID EncoderBMP = {
    0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline const CLSID EncoderJPEG = {
    0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline const CLSID EncoderGIF = {
    0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
inline const CLSID EncoderPNG = {
    0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// To save in a given format, find the entry whose MimeType matches and pass its Clsid to
// Image::Save. The strings are wide and held by pointer, so compare their text and not the
// pointers.
struct ImageCodecInfo
{
    CLSID Clsid;
    GUID FormatID;
    const wchar_t* CodecName;
    const wchar_t* DllName;
    const wchar_t* FormatDescription;
    const wchar_t* FilenameExtension;
    const wchar_t* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};
// The four encoders (BMP, JPEG, GIF, PNG), as programs look them up by MIME type.
Status GetImageEncodersSize(UINT* numEncoders, UINT* size);
// Second step of a pair: GetImageEncodersSize first gives the count and the byte size, and both
// are passed back here with the buffer. Allocate by the byte size, since GDI+ allows it to exceed
// the count times the structure size.
Status GetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

// The defaults fill in version 1, so a default-constructed object can be passed as it is.
struct GdiplusStartupInput
{
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput
{
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};
// Nothing to start here; the token pairs the calls.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
// Takes the token value itself, where GdiplusStartup takes a pointer to it.
void GdiplusShutdown(ULONG_PTR token);

// One 32-bit word with alpha in the top byte, then red, green and blue. A COLORREF has red lowest
// instead, so the two must be converted, not copied: opaque (255, 128, 0) is 0xFFFF8000 here and
// 0x000080FF as a COLORREF.
class Color
{
public:
    // The default is opaque black, not transparent.
    Color() : m_argb(0xFF000000u) {}
    Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
    // With four arguments alpha comes first, so adding an alpha to a three-argument call means
    // putting it in front.
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}
    // Implicit, so Color::Red and raw words can be passed directly. A COLORREF is also a 32-bit
    // number and would compile here: RGB(255, 0, 0) is 0x000000FF and would read as blue with
    // alpha 0. Use SetFromCOLORREF for those.
    Color(ARGB argb) : m_argb(argb) {}
    // The cast to BYTE keeps the low 8 bits, so the getters need no mask after the shift.
    BYTE GetAlpha() const { return static_cast<BYTE>(m_argb >> 24); }
    BYTE GetA() const { return GetAlpha(); }
    BYTE GetRed() const { return static_cast<BYTE>(m_argb >> 16); }
    BYTE GetR() const { return GetRed(); }
    BYTE GetGreen() const { return static_cast<BYTE>(m_argb >> 8); }
    BYTE GetG() const { return GetGreen(); }
    BYTE GetBlue() const { return static_cast<BYTE>(m_argb); }
    BYTE GetB() const { return GetBlue(); }
    ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    // A COLORREF has no alpha, so the result is opaque whatever alpha the colour had before.
    void SetFromCOLORREF(COLORREF rgb)
    {
        m_argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    }
    // Alpha is dropped, not blended: a half-transparent red comes back as full red.
    COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }
    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        // Each byte is widened to ARGB before the shift; a BYTE would otherwise become a signed
        // int, which has no room for 255 shifted by 24.
        return (static_cast<ARGB>(a) << 24) | (static_cast<ARGB>(r) << 16) |
               (static_cast<ARGB>(g) << 8) | b;
    }
    // The fixed underlying type makes each name an ARGB word that the constructor above accepts.
    // Green is the darker 0x008000, not full green, and Transparent is white with alpha 0.
    enum : ARGB
    {
        Black = 0xFF000000u,
        White = 0xFFFFFFFFu,
        Red = 0xFFFF0000u,
        Green = 0xFF008000u,
        Blue = 0xFF0000FFu,
        Transparent = 0x00FFFFFFu
    };

private:
    ARGB m_argb;
};

struct Point
{
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
    INT X = 0, Y = 0;
};

struct PointF
{
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    // Implicit and one way: a Point can go where a PointF is wanted, but nothing turns a PointF
    // into a Point and drops its fraction unnoticed.
    PointF(const Point& p) : X(static_cast<REAL>(p.X)), Y(static_cast<REAL>(p.Y)) {}
    REAL X = 0, Y = 0;
};

struct Size
{
    Size() = default;
    Size(INT w, INT h) : Width(w), Height(h) {}
    INT Width = 0, Height = 0;
};

// A corner and a size, unlike the GDI RECT with its four edges: edges 10, 10, 50, 40 become
// Rect(10, 10, 40, 30).
struct Rect
{
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
    INT GetLeft() const { return X; }
    INT GetTop() const { return Y; }
    // One past the last column inside, as Contains leaves this edge out.
    INT GetRight() const { return X + Width; }
    INT GetBottom() const { return Y + Height; }
    // A negative size counts as empty too; nothing here swaps the edges to make it positive.
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    // Left and top edges are inside, right and bottom are not: Rect(0, 0, 10, 10) holds (9, 9) but
    // not (10, 10). Rectangles that share an edge therefore do not both claim a point on it, and
    // an empty one contains nothing.
    BOOL Contains(INT x, INT y) const
    {
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
    INT X = 0, Y = 0, Width = 0, Height = 0;
};

struct RectF
{
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    // Implicit, so integer rectangles reach the REAL code; AddRectangle, AddEllipse and the pie
    // overloads convert this way.
    RectF(const Rect& r)
        : X(static_cast<REAL>(r.X)), Y(static_cast<REAL>(r.Y)), Width(static_cast<REAL>(r.Width)),
          Height(static_cast<REAL>(r.Height))
    {
    }
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Contains(REAL x, REAL y) const
    {
        return x >= X && x < X + Width && y >= Y && y < Y + Height;
    }
    REAL X = 0, Y = 0, Width = 0, Height = 0;
};

// Filled by LockBits and handed back to UnlockBits. Row y starts at Scan0 plus y times Stride
// bytes, so with a Stride of 400 row 3 begins at byte 1200.
struct BitmapData
{
    UINT Width;
    UINT Height;
    // Signed, and a count of bytes rather than pixels; step between rows by it instead of working
    // it out from Width.
    INT Stride;
    // The type is written in full because the member has the same name; within the struct the
    // short name would otherwise change its meaning.
    Gdiplus::PixelFormat PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

class Graphics;
// Only declared here. A unique_ptr can hold an incomplete type, but deleting needs the full one,
// so the destructors of the owning classes are defined where these structs are complete.
struct BrushImpl;
struct PathImpl;
struct RegionImpl;
struct ImageImpl;

// The base for the fills. Its constructor is protected, so only derived brushes can be made, and
// the virtual destructor lets them be deleted through a Brush pointer.
class Brush
{
public:
    virtual ~Brush();
    // A constant here and in Pen, GraphicsPath and Region: a failed call shows only in the Status
    // it returns.
    Status GetLastStatus() const { return Ok; }
    // Borrowed: the brush keeps ownership, so the pointer must not outlive it.
    const BrushImpl* impl() const { return m_impl.get(); }

protected:
    Brush();
    std::unique_ptr<BrushImpl> m_impl;
};

class SolidBrush : public Brush
{
public:
    explicit SolidBrush(const Color& color);
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);
};

// The colours run from color1 at point1 to color2 at point2; the rectangle forms take the
// direction from the mode instead.
class LinearGradientBrush : public Brush
{
public:
    LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1,
                        const Color& color2);
    LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1,
                        const Color& color2);
    LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2,
                        LinearGradientMode mode);
    LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2,
                        LinearGradientMode mode);
    Status SetWrapMode(WrapMode wrapMode);
    // Accepted so that calls compile and succeed; the flag is not kept.
    Status SetGammaCorrection(BOOL) { return Ok; }
    // Writes two colours, start and end, so the array needs room for both.
    Status GetLinearColors(Color* colors) const;
};

// A line style: a colour or a brush, a width, and the dash, join and cap used when stroking.
class Pen
{
public:
    explicit Pen(const Color& color, REAL width = 1.0f);
    Pen(const Brush* brush, REAL width = 1.0f);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetDashStyle(DashStyle style);
    Status SetLineJoin(LineJoin join);
    Status SetStartCap(LineCap cap);
    Status SetEndCap(LineCap cap);
    // Takes both ends and a dash cap in one call, though the class has a single cap field and none
    // for dashes.
    Status SetLineCap(LineCap startCap, LineCap endCap, int dashCap);
    Status GetLastStatus() const { return Ok; }

private:
    // Graphics and GraphicsPath need the dash, join and cap, for which there are no getters, so
    // they read the fields directly.
    friend class Graphics;
    friend class GraphicsPath;
    Color m_color;
    REAL m_width;
    DashStyle m_dash = DashStyleSolid;
    LineJoin m_join = LineJoinMiter;
    // One value serves both ends, although start and end have separate setters.
    LineCap m_cap = LineCapFlat;
    // Owned by the pen and separate from the implementation inside the Brush, which has its own
    // owner.
    std::unique_ptr<BrushImpl> m_brush; // a pen made from a brush
};

// A list of figures to be stroked, filled or used as a clip. Copying is deleted, so Clone is the
// way to get a second path.
class GraphicsPath
{
public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
    ~GraphicsPath();
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;
    GraphicsPath* Clone() const;
    Status Reset();
    Status SetFillMode(FillMode fillMode);
    FillMode GetFillMode() const;
    // Begins a new figure without closing the last one; without it, GDI+ joins the next line or
    // arc to the open figure by a straight line.
    Status StartFigure();
    // Joins the figure's last point back to its first, so that a stroke has no gap there.
    Status CloseFigure();
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(INT x1, INT y1, INT x2, INT y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    Status AddLines(const PointF* points, INT count);
    Status AddLines(const Point* points, INT count);
    Status AddPolygon(const PointF* points, INT count);
    Status AddPolygon(const Point* points, INT count);
    Status AddRectangle(const RectF& rect);
    Status AddRectangle(const Rect& rect) { return AddRectangle(RectF(rect)); }
    // Takes the bounding box, not a centre and radii: a circle of radius 5 around (20, 20) is 15,
    // 15, 10, 10.
    Status AddEllipse(REAL x, REAL y, REAL w, REAL h);
    Status AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
    Status AddEllipse(const Rect& r) { return AddEllipse(RectF(r)); }
    // The arc is part of the ellipse in the given box. Start 0 and sweep 90 run from the rightmost
    // point to the bottom one; a negative sweep goes anticlockwise.
    Status AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle);
    Status AddArc(const RectF& r, REAL s, REAL sw)
    {
        return AddArc(r.X, r.Y, r.Width, r.Height, s, sw);
    }
    // Unlike AddArc, it also adds the two straight sides to the centre and closes the wedge.
    Status AddPie(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle);
    Status AddPie(const RectF& r, REAL s, REAL sw)
    {
        return AddPie(r.X, r.Y, r.Width, r.Height, s, sw);
    }
    Status AddPie(const Rect& r, REAL s, REAL sw) { return AddPie(RectF(r), s, sw); }
    Status AddPath(const GraphicsPath* addingPath, BOOL connect);
    Status GetBounds(RectF* bounds, const void* matrix = nullptr, const Pen* pen = nullptr) const;
    Status GetBounds(Rect* bounds, const void* matrix = nullptr, const Pen* pen = nullptr) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    // The integer and point forms end in the REAL version, so there is one hit test to maintain.
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
    }
    BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const
    {
        return IsVisible(p.X, p.Y, g);
    }
    BOOL IsVisible(const Point& p, const Graphics* g = nullptr) const
    {
        return IsVisible(p.X, p.Y, g);
    }
    // Tests the stroked line rather than the inside, so the pen matters: a wider pen gives a
    // larger target.
    BOOL IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const;
    Status GetLastStatus() const { return Ok; }
    const PathImpl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<PathImpl> m_impl;
};

// An area that is changed in place: each combining method takes another area and leaves its result
// in this object.
class Region
{
public:
    Region(); // infinite
    explicit Region(const RectF& rect);
    explicit Region(const Rect& rect);
    explicit Region(const GraphicsPath* path);
    explicit Region(HRGN hRgn);
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    // The caller deletes the returned Region.
    static Region* FromHRGN(HRGN hRgn) { return new Region(hRgn); }
    Region* Clone() const;
    Status MakeInfinite();
    Status MakeEmpty();
    Status Intersect(const Rect& rect);
    Status Intersect(const RectF& rect);
    Status Intersect(const GraphicsPath* path);
    Status Intersect(const Region* region);
    Status Union(const Rect& rect);
    Status Union(const RectF& rect);
    Status Union(const GraphicsPath* path);
    Status Union(const Region* region);
    Status Xor(const Rect& rect);
    Status Xor(const RectF& rect);
    Status Xor(const GraphicsPath* path);
    Status Xor(const Region* region);
    // Takes the given area away from this region.
    Status Exclude(const Rect& rect);
    Status Exclude(const RectF& rect);
    Status Exclude(const GraphicsPath* path);
    Status Exclude(const Region* region);
    // The reverse of Exclude: what remains is the part of the given area that lies outside this
    // region.
    Status Complement(const Rect& rect);
    Status Complement(const Region* region);
    Status Translate(REAL dx, REAL dy);
    Status Translate(INT dx, INT dy)
    {
        return Translate(static_cast<REAL>(dx), static_cast<REAL>(dy));
    }
    Status GetBounds(Rect* rect, const Graphics* g) const;
    Status GetBounds(RectF* rect, const Graphics* g) const;
    BOOL IsEmpty(const Graphics* g) const;
    BOOL IsInfinite(const Graphics* g) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
    }
    BOOL IsVisible(const Point& p, const Graphics* g = nullptr) const
    {
        return IsVisible(p.X, p.Y, g);
    }
    BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const
    {
        return IsVisible(p.X, p.Y, g);
    }
    // A GDI region of the pixels whose centres lie inside; the caller deletes it.
    HRGN GetHRGN(const Graphics* g) const;
    Status GetLastStatus() const { return Ok; }
    const RegionImpl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<RegionImpl> m_impl;
};

class Image
{
public:
    // A constructor returns nothing, so check GetLastStatus after loading before using the
    // picture.
    explicit Image(const wchar_t* filename, BOOL useEmbeddedColorManagement = FALSE);
    explicit Image(const char* filename, BOOL useEmbeddedColorManagement = FALSE);
    // Virtual, since FromFile and Bitmap objects may be deleted through an Image pointer.
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    static Image* FromFile(const wchar_t* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Image* FromFile(const char* filename, BOOL useEmbeddedColorManagement = FALSE);
    Image* Clone() const;
    UINT GetWidth() const;
    UINT GetHeight() const;
    PixelFormat GetPixelFormat() const;
    // clsid: an encoder (EncoderPNG ...) or an image format (ImageFormatPNG ...).
    Status Save(const wchar_t* filename, const CLSID* clsid, const void* params = nullptr) const;
    Status Save(const char* filename, const CLSID* clsid, const void* params = nullptr) const;
    Status GetLastStatus() const { return m_status; }
    // A const method that gives a non-const pointer: code holding a const Image can still change
    // the pixels through it. The Image keeps ownership.
    ImageImpl* impl() const { return m_impl.get(); }

protected:
    // For Bitmap, whose constructors do not all start from a file.
    Image();
    std::unique_ptr<ImageImpl> m_impl;
    Status m_status = Ok;
};

class Bitmap : public Image
{
public:
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // Pixel rows given by the caller (copied).
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
    explicit Bitmap(const wchar_t* filename, BOOL useIcm = FALSE);
    explicit Bitmap(const char* filename, BOOL useIcm = FALSE);
    // A copy of a GDI bitmap's pixels (opaque).
    Bitmap(HBITMAP hbm, void* hpal);
    // Hides the Image functions of the same name, so that the result is a Bitmap and needs no
    // cast.
    static Bitmap* FromFile(const wchar_t* filename, BOOL useIcm = FALSE);
    static Bitmap* FromFile(const char* filename, BOOL useIcm = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP hbm, void* hpal) { return new Bitmap(hbm, hpal); }
    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    // A new 32-bit GDI bitmap: the pixels laid over the background colour (premultiplied words
    // when the background is transparent). The caller deletes it.
    Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const;
    // Locks the whole picture or a part as 32-bit ARGB words; UnlockBits writes them back.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedData);
    // Pass the same BitmapData that LockBits filled, once per lock, and do not use its Scan0
    // afterwards.
    Status UnlockBits(BitmapData* lockedData);
};

// Holds the target and the drawing state: modes, transform and clip. The target is kept as a plain
// handle or pointer, so it has to stay alive as long as the Graphics does.
class Graphics
{
public:
    explicit Graphics(HDC hdc);
    explicit Graphics(Image* image);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    // Allocates with new, so the caller must delete the Graphics even though the HDC remains its
    // own.
    static Graphics* FromHDC(HDC hdc) { return new Graphics(hdc); }
    static Graphics* FromImage(Image* image) { return new Graphics(image); }

    Status SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const { return m_smoothing; }
    Status SetInterpolationMode(InterpolationMode mode);
    Status SetCompositingMode(CompositingMode mode);
    // Returns Ok and ignores the value, as SetTextRenderingHint and Flush do; drawing does not
    // depend on them.
    Status SetCompositingQuality(CompositingQuality) { return Ok; }
    Status SetPixelOffsetMode(PixelOffsetMode mode);
    Status SetTextRenderingHint(TextRenderingHint) { return Ok; }
    Status TranslateTransform(REAL dx, REAL dy);
    Status ScaleTransform(REAL sx, REAL sy);
    Status ResetTransform();
    // The mode defaults to Replace, so a plain call discards the earlier clip; pass Intersect to
    // narrow it instead.
    Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
    Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
    Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
    Status ExcludeClip(const Rect& rect);
    Status IntersectClip(const Rect& rect);
    Status ResetClip();
    Status Flush(int = 0) { return Ok; }

    Status Clear(const Color& color);
    Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    Status DrawLine(const Pen* pen, const PointF& a, const PointF& b)
    {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    // Point fields are INT, so this reaches the INT overload, while the PointF form above reaches
    // the REAL one. The rectangle overloads below choose in the same way.
    Status DrawLine(const Pen* pen, const Point& a, const Point& b)
    {
        return DrawLine(pen, a.X, a.Y, b.X, b.Y);
    }
    Status DrawLines(const Pen* pen, const PointF* points, INT count);
    Status DrawLines(const Pen* pen, const Point* points, INT count);
    Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h);
    Status DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h);
    Status DrawRectangle(const Pen* pen, const RectF& r)
    {
        return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawRectangle(const Pen* pen, const Rect& r)
    {
        return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h);
    Status FillRectangle(const Brush* brush, const RectF& r)
    {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillRectangle(const Brush* brush, const Rect& r)
    {
        return FillRectangle(brush, r.X, r.Y, r.Width, r.Height);
    }
    // The box follows the same corner-and-size convention as GraphicsPath::AddEllipse.
    Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h);
    Status DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h);
    Status DrawEllipse(const Pen* pen, const RectF& r)
    {
        return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawEllipse(const Pen* pen, const Rect& r)
    {
        return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height);
    }
    Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h);
    Status FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h);
    Status FillEllipse(const Brush* brush, const RectF& r)
    {
        return FillEllipse(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status FillEllipse(const Brush* brush, const Rect& r)
    {
        return FillEllipse(brush, r.X, r.Y, r.Width, r.Height);
    }
    Status DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL startAngle,
                   REAL sweepAngle);
    Status DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL startAngle,
                   REAL sweepAngle);
    Status DrawPie(const Pen* pen, const RectF& r, REAL s, REAL sw)
    {
        return DrawPie(pen, r.X, r.Y, r.Width, r.Height, s, sw);
    }
    Status FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL startAngle,
                   REAL sweepAngle);
    Status FillPie(const Brush* brush, const RectF& r, REAL s, REAL sw)
    {
        return FillPie(brush, r.X, r.Y, r.Width, r.Height, s, sw);
    }
    // FillPie has no INT coordinate form, so the rectangle is converted and goes through the RectF
    // overload.
    Status FillPie(const Brush* brush, const Rect& r, REAL s, REAL sw)
    {
        return FillPie(brush, RectF(r), s, sw);
    }
    Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
    Status DrawPolygon(const Pen* pen, const Point* points, INT count);
    // The fill rule matters only where the outline crosses itself: Alternate leaves the middle of
    // a five-pointed star empty, Winding fills it.
    Status FillPolygon(const Brush* brush, const PointF* points, INT count,
                       FillMode mode = FillModeAlternate);
    Status FillPolygon(const Brush* brush, const Point* points, INT count,
                       FillMode mode = FillModeAlternate);
    Status DrawPath(const Pen* pen, const GraphicsPath* path);
    // There is no mode argument, unlike FillPolygon; the fill rule belongs to the path.
    Status FillPath(const Brush* brush, const GraphicsPath* path);
    Status FillRegion(const Brush* brush, const Region* region);
    Status DrawImage(Image* image, INT x, INT y);
    Status DrawImage(Image* image, REAL x, REAL y);
    Status DrawImage(Image* image, INT x, INT y, INT w, INT h);
    Status DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h);
    Status DrawImage(Image* image, const Rect& dest)
    {
        return DrawImage(image, dest.X, dest.Y, dest.Width, dest.Height);
    }
    Status DrawImage(Image* image, const RectF& dest)
    {
        return DrawImage(image, dest.X, dest.Y, dest.Width, dest.Height);
    }
    // Maps the source part onto dest, scaling when the sizes differ: a 20 by 10 part drawn to 40
    // by 20 is doubled. The arguments after srcUnit may be left out.
    Status DrawImage(Image* image, const Rect& dest, INT srcx, INT srcy, INT srcw, INT srch,
                     Unit srcUnit, const void* imageAttributes = nullptr, void* callback = nullptr,
                     void* callbackData = nullptr);
    Status DrawImage(Image* image, const RectF& dest, REAL srcx, REAL srcy, REAL srcw, REAL srch,
                     Unit srcUnit, const void* imageAttributes = nullptr, void* callback = nullptr,
                     void* callbackData = nullptr);
    Status GetLastStatus() const { return m_status; }

private:
    // Reaches the private fields below, so renaming them or changing their meaning affects it too.
    friend struct GraphicsAccess;
    HDC m_hdc = nullptr;
    Image* m_image = nullptr;
    SmoothingMode m_smoothing = SmoothingModeDefault;
    InterpolationMode m_interpolation = InterpolationModeDefault;
    CompositingMode m_compositing = CompositingModeSourceOver;
    PixelOffsetMode m_pixelOffset = PixelOffsetModeDefault;
    // The transform is an offset and a scale for each axis, starting as identity; there is no
    // field for rotation or shear. The scales start at 1, as 0 would collapse all drawing to a
    // point.
    REAL m_dx = 0, m_dy = 0, m_sx = 1, m_sy = 1;
    std::unique_ptr<RegionImpl> m_clip; // world coordinates; null: none
    Status m_status = Ok;
};

} // namespace Gdiplus
