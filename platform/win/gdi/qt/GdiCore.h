#pragma once
// Internal GDI state: object and DC tables, fonts and the painter set-up of a DC.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/WinUser.h"

namespace pelvar::win
{

enum class GdiType
{
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION
};

// A font as GDI reports it: the metrics follow the face the program asked for, the glyphs
// come from the installed face it maps to.
struct FontInfo
{
    // Unique to this font for the life of the process: what the text layout cache keys on.
    uint64_t serial = 0;
    LOGFONT lf{};
    QFont font;
    int em = 12;
    int ascent = 10;
    int descent = 2;
    int height = 12;
    int internalLeading = 0;
    int aveCharWidth = 6;
    int maxCharWidth = 12;
};

struct GdiObject
{
    GdiType type;
    bool stock = false;
    // pen
    UINT penStyle = PS_SOLID;
    int penWidth = 1;
    std::vector<DWORD> userStyle;
    // pen and brush
    COLORREF color = 0;
    UINT brushStyle = BS_SOLID;
    int hatch = 0;
    QImage pattern;
    int sysColorIndex = -1; // brushes of GetSysColorBrush
    bool dcColor = false;   // DC_BRUSH and DC_PEN
    // font
    std::shared_ptr<FontInfo> fontInfo;
    // bitmap: Format_RGB32, or Format_ARGB32 holding the raw words of a 32-bit DIB (alpha kept;
    // premultiplied or not as the program put it). DIB sections draw into pixelStore.
    std::vector<uint32_t> pixelStore;
    QImage image;
    HDC selectedInto = nullptr;
    int bitsPixel = 32;
    // region
    QRegion region;
};

struct DcState
{
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    QPoint viewportOrg;
    QPoint windowOrg;
    QPoint current;
    bool hasClip = false;
    QRegion clip; // device coordinates
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    QPoint brushOrg;
    int charExtra = 0;
};

enum class DcKind
{
    Window,
    Memory,
    Screen
};

struct DcRec
{
    HDC hdc = nullptr;
    DcKind kind = DcKind::Memory;
    HWND hwnd = nullptr;
    bool nonClient = false; // GetWindowDC of a window with a frame: the window-sized image
    bool paintDc = false;
    bool hasSysClip = false;
    QRegion sysClip; // device coordinates
    HGDIOBJ defaultBitmap = nullptr;
    DcState st;
    std::vector<DcState> saved;
    std::vector<pelvar::DrawCall>* recording = nullptr;
    // The selected font's information as last looked up (see DcFont).
    const FontInfo* fontMemo = nullptr;
    HGDIOBJ fontMemoHandle = nullptr;
    uint64_t fontMemoDeletions = 0;
};

// ---- tables ----
GdiObject* Obj(HGDIOBJ h);
GdiObject* ObjOf(HGDIOBJ h, GdiType type);
HGDIOBJ NewObj(std::unique_ptr<GdiObject> o);
DcRec* Dc(HDC h);
HDC NewDc(DcKind kind, HWND hwnd);
void FreeDc(HDC h);

// ---- helpers ----
QColor ToQColor(COLORREF c);
COLORREF FromQRgb(QRgb rgb);
COLORREF SysColor(int index);
std::shared_ptr<FontInfo> MakeFontInfo(const LOGFONT& lf);
const FontInfo& DcFont(DcRec* dc);
QImage* TargetImage(DcRec* dc);
QPoint LogicalToDevice(const DcRec* dc, QPoint p);
QRect LogicalToDevice(const DcRec* dc, const RECT& r);
// The clip in force, in device coordinates (empty optional = whole target).
bool EffectiveClip(const DcRec* dc, QRegion& out);
void TouchWindowImage(DcRec* dc);
QPainter::CompositionMode Rop2Mode(int rop2, bool* skip, COLORREF* forced);
QBrush MakeQBrush(DcRec* dc, HGDIOBJ brush, bool* isNull);
void Record(DcRec* dc, const char* op, const QRect& rect, std::vector<POINT> pts = {},
            std::string text = {}, COLORREF color = 0);

// Opens a painter on the DC's target with its clip and origin; ok() is false when there is
// nothing to draw on.
class DcPainter
{
public:
    explicit DcPainter(DcRec* dc, bool applyOrigin = true);
    ~DcPainter();
    bool ok() const { return m_ok; }
    QPainter& p() { return m_p; }
    QImage* image() { return m_image; }

private:
    QPainter m_p;
    QImage* m_image = nullptr;
    bool m_ok = false;
    DcRec* m_dc;
};

// Icons and cursors (GdiIcon.cpp): the image (straight alpha) and hotspot of a created or
// loaded one; nullptr for the standard ones.
const QImage* IconImage(HICON h, QPoint* hotspot);
void FreeIcon(HICON h);
HBITMAP BitmapFromEncoded(const std::vector<BYTE>& data, bool keepAlpha);

// Raster helpers (GdiBlit.cpp)
bool ImageHasAlpha(const QImage& img);
QRgb ToQRgb(COLORREF c);

// Window DCs (Gdi.cpp)
void ReleaseWindowDcs(HWND h);

// Window regions (GdiRegion.cpp): forgets a destroyed window's region.
void ForgetWindowRegion(HWND h);

} // namespace pelvar::win
