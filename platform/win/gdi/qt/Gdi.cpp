// GDI objects and the tables of objects and device contexts, the painter set-up of a DC and
// draw recording.
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Guards the tables and handle counters below. Recursive because holders call functions that lock
// again, as FreeDc does with Obj. It does not cover use of the pointers that Obj and Dc return:
// those last only until the object or DC is removed.
std::recursive_mutex g_gdiLock;
std::unordered_map<HGDIOBJ, std::unique_ptr<GdiObject>> g_objects;
std::unordered_map<HDC, std::unique_ptr<DcRec>> g_dcs;
// Raised by 4 before each use, so the first object handle is 0x300004. Handles therefore stay far
// above the small numbers that MakeQBrush reads as system colours.
uintptr_t g_nextObject = 0x300000;
uintptr_t g_nextDc = 0x500000;
HGDIOBJ g_stock[20] = {};
// DcRec::recording points at these vectors. Map nodes do not move when other windows are added,
// but the pointers must be cleared before an entry is erased.
std::map<HWND, std::vector<pelvar::DrawCall>> g_recordings;
// Objects deleted so far: what DCs check their remembered font against.
std::atomic<uint64_t> g_objectDeletions{0};
// DCs freed so far: what the DC look-up checks its memo against.
std::atomic<uint64_t> g_dcFrees{0};

HGDIOBJ MakeStockBrush(COLORREF c, UINT style = BS_SOLID)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Brush;
    // The stock mark makes DeleteObject report success and leave the object alone, so shared
    // handles survive callers that delete them.
    o->stock = true;
    o->color = c;
    o->brushStyle = style;
    return NewObj(std::move(o));
}

HGDIOBJ MakeStockPen(COLORREF c, UINT style = PS_SOLID)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Pen;
    o->stock = true;
    o->color = c;
    o->penStyle = style;
    return NewObj(std::move(o));
}

// The face name is in GBK, as MakeFontInfo expects. Heights passed here are negative, that is, em
// sizes.
HGDIOBJ MakeStockFont(const char* face, int height, bool fixed)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfPitchAndFamily = fixed ? FIXED_PITCH : DEFAULT_PITCH;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Font;
    o->stock = true;
    o->fontInfo = MakeFontInfo(lf);
    return NewObj(std::move(o));
}

// Fills the table once, on first need; the stock fonts go through MakeFontInfo, which brings up
// the Qt application. Whatever reads g_stock must call this first or it may find null handles.
void EnsureStock()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       g_stock[WHITE_BRUSH] = MakeStockBrush(RGB(255, 255, 255));
                       g_stock[LTGRAY_BRUSH] = MakeStockBrush(RGB(192, 192, 192));
                       g_stock[GRAY_BRUSH] = MakeStockBrush(RGB(128, 128, 128));
                       g_stock[DKGRAY_BRUSH] = MakeStockBrush(RGB(64, 64, 64));
                       g_stock[BLACK_BRUSH] = MakeStockBrush(RGB(0, 0, 0));
                       g_stock[NULL_BRUSH] = MakeStockBrush(0, BS_NULL);
                       g_stock[WHITE_PEN] = MakeStockPen(RGB(255, 255, 255));
                       g_stock[BLACK_PEN] = MakeStockPen(RGB(0, 0, 0));
                       g_stock[NULL_PEN] = MakeStockPen(0, PS_NULL);
                       // "宋体" in GBK: the stock fonts of a Chinese system.
                       const char* song = "\xCB\xCE\xCC\xE5";
                       g_stock[OEM_FIXED_FONT] = MakeStockFont(song, -12, true);
                       g_stock[ANSI_FIXED_FONT] = MakeStockFont(song, -12, true);
                       g_stock[ANSI_VAR_FONT] = MakeStockFont(song, -12, false);
                       g_stock[SYSTEM_FONT] = MakeStockFont(song, -16, false);
                       g_stock[DEVICE_DEFAULT_FONT] = MakeStockFont(song, -16, false);
                       g_stock[SYSTEM_FIXED_FONT] = MakeStockFont(song, -16, true);
                       g_stock[DEFAULT_GUI_FONT] = MakeStockFont(song, -12, false);
                       HGDIOBJ dcBrush = MakeStockBrush(RGB(255, 255, 255));
                       // Makes MakeQBrush take the colour from the DC's state and not from the
                       // object, so one shared handle can have a different colour in each DC.
                       Obj(dcBrush)->dcColor = true;
                       g_stock[DC_BRUSH] = dcBrush;
                       HGDIOBJ dcPen = MakeStockPen(0);
                       Obj(dcPen)->dcColor = true;
                       g_stock[DC_PEN] = dcPen;
                   });
}

} // namespace

// Null for a null, unknown or deleted handle. The table keeps ownership; the object sits behind a
// unique_ptr, so its address holds while the table grows.
GdiObject* Obj(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    auto it = g_objects.find(h);
    return it == g_objects.end() ? nullptr : it->second.get();
}

// A handle of the wrong type gives null just like a missing one, so callers need a single check.
GdiObject* ObjOf(HGDIOBJ h, GdiType type)
{
    GdiObject* o = Obj(h);
    return (o && o->type == type) ? o : nullptr;
}

// Takes ownership and gives out a fresh handle. Since numbers are not reused, a stale handle finds
// nothing instead of some newer object.
HGDIOBJ NewObj(std::unique_ptr<GdiObject> o)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    g_nextObject += 4;
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(g_nextObject);
    g_objects.emplace(h, std::move(o));
    return h;
}

DcRec* Dc(HDC h)
{
    if (!h)
        return nullptr;
    // The DC last found on this thread, while no DC has been freed since: drawing makes many
    // calls in a row on one DC. Handles are never given out twice.
    thread_local HDC memoHandle = nullptr;
    thread_local DcRec* memo = nullptr;
    thread_local uint64_t memoFrees = 0;
    // Read before the table is searched: if a DC is freed in between, the older count is what gets
    // remembered, and the next call searches again.
    const uint64_t frees = g_dcFrees.load(std::memory_order_acquire);
    if (h == memoHandle && frees == memoFrees)
        return memo;
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    auto it = g_dcs.find(h);
    if (it == g_dcs.end())
        return nullptr;
    memoHandle = h;
    memo = it->second.get();
    memoFrees = frees;
    return memo;
}

HDC NewDc(DcKind kind, HWND hwnd)
{
    // Must come before the g_stock reads below, which would otherwise hand the first DC null
    // handles.
    EnsureStock();
    auto dc = std::make_unique<DcRec>();
    dc->kind = kind;
    dc->hwnd = hwnd;
    dc->st.pen = g_stock[BLACK_PEN];
    dc->st.brush = g_stock[WHITE_BRUSH];
    dc->st.font = g_stock[SYSTEM_FONT];
    if (kind == DcKind::Memory)
    {
        // A new memory DC holds a one-pixel bitmap, as on Windows. It is stored as 32-bit but
        // reports one bit per pixel through bitsPixel.
        auto bmp = std::make_unique<GdiObject>();
        bmp->type = GdiType::Bitmap;
        bmp->image = QImage(1, 1, QImage::Format_RGB32);
        bmp->image.fill(0);
        bmp->bitsPixel = 1;
        dc->defaultBitmap = NewObj(std::move(bmp));
        dc->st.bitmap = dc->defaultBitmap;
    }
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    g_nextDc += 4;
    HDC h = reinterpret_cast<HDC>(g_nextDc);
    dc->hdc = h;
    if (hwnd)
    {
        // A DC made while its window is being recorded joins that recording; DCs that already
        // exist are attached by StartDrawRecording.
        auto rec = g_recordings.find(hwnd);
        if (rec != g_recordings.end())
            dc->recording = &rec->second;
    }
    // Marks the bitmap as taken, which is what SelectObject checks before it lets another DC have
    // it.
    if (dc->st.bitmap)
        Obj(dc->st.bitmap)->selectedInto = h;
    g_dcs.emplace(h, std::move(dc));
    return h;
}

void FreeDc(HDC h)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    auto it = g_dcs.find(h);
    if (it == g_dcs.end())
        return;
    DcRec* dc = it->second.get();
    // Frees the bitmap still selected, so that it can be selected into another DC afterwards.
    if (GdiObject* b = Obj(dc->st.bitmap))
        if (b->selectedInto == h)
            b->selectedInto = nullptr;
    // The DC owns its default bitmap, selected or not. It is erased directly because DeleteObject
    // refuses a bitmap that a listed DC still has selected.
    if (dc->defaultBitmap)
        g_objects.erase(dc->defaultBitmap);
    g_dcs.erase(it);
    // Outdates the DC remembered by Dc on every thread, whichever DC was freed; without it a
    // thread could be handed a pointer to a destroyed record.
    g_dcFrees.fetch_add(1, std::memory_order_release);
}

// Cuts a window's DCs loose without freeing them: their handles stay in the table until FreeDc.
// The recording pointers are cleared before the erase destroys the vector they point at.
void ReleaseWindowDcs(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    for (auto& kv : g_dcs)
        if (kv.second->hwnd == hwnd)
        {
            kv.second->hwnd = nullptr;
            kv.second->recording = nullptr;
        }
    g_recordings.erase(hwnd);
    ForgetWindowRegion(hwnd);
}

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// COLORREF keeps red in the low byte and QRgb keeps blue there, so the value is rebuilt by
// channel: 0xFF112233 becomes 0x00332211. Alpha is dropped.
COLORREF FromQRgb(QRgb rgb)
{
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// A fixed palette that does not follow the desktop's theme. GetSysColor, system colour brushes and
// FillRect's index form all read it, so they agree; an unlisted index gives black.
COLORREF SysColor(int index)
{
    switch (index)
    {
    case COLOR_SCROLLBAR:
        return RGB(200, 200, 200);
    case COLOR_BACKGROUND:
        return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION:
        return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION:
        return RGB(191, 205, 219);
    case COLOR_MENU:
        return RGB(240, 240, 240);
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
        return RGB(100, 100, 100);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
        return RGB(0, 0, 0);
    case COLOR_ACTIVEBORDER:
        return RGB(180, 180, 180);
    case COLOR_INACTIVEBORDER:
        return RGB(244, 247, 252);
    case COLOR_APPWORKSPACE:
        return RGB(171, 171, 171);
    case COLOR_HIGHLIGHT:
        return RGB(51, 153, 255);
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_INACTIVECAPTIONTEXT:
        return RGB(67, 78, 84);
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW:
        return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
        return RGB(227, 227, 227);
    case COLOR_INFOBK:
        return RGB(255, 255, 225);
    case COLOR_HOTLIGHT:
        return RGB(0, 102, 204);
    case COLOR_GRADIENTACTIVECAPTION:
        return RGB(185, 209, 234);
    case COLOR_GRADIENTINACTIVECAPTION:
        return RGB(215, 228, 242);
    case COLOR_MENUHILIGHT:
        return RGB(51, 153, 255);
    case COLOR_MENUBAR:
        return RGB(240, 240, 240);
    }
    return 0;
}

// Finds the image that drawing on the DC changes: the window's stored image, a placeholder for the
// screen, or the bitmap selected into a memory DC. Null when there is no such window or bitmap, so
// callers must check.
QImage* TargetImage(DcRec* dc)
{
    if (!dc)
        return nullptr;
    if (dc->kind == DcKind::Window)
    {
        WindowRec* w = Win(dc->hwnd);
        RealizeBacking(w);
        // A non-client DC falls back to the client image while the window has no non-client one.
        if (w && dc->nonClient && !w->ncImage.isNull())
            return &w->ncImage;
        return w ? &w->image : nullptr;
    }
    if (dc->kind == DcKind::Screen)
    {
        // One pixel shared by all screen DCs: drawing has a valid target but is not shown
        // anywhere.
        static QImage screen(1, 1, QImage::Format_RGB32);
        return &screen;
    }
    GdiObject* b = ObjOf(dc->st.bitmap, GdiType::Bitmap);
    return b ? &b->image : nullptr;
}

// Moves by the two origins only, without scaling. With window origin (10, 0) and viewport origin
// (100, 50), the point (15, 5) lands on (105, 55).
QPoint LogicalToDevice(const DcRec* dc, QPoint p)
{
    return p - dc->st.windowOrg + dc->st.viewportOrg;
}

QRect LogicalToDevice(const DcRec* dc, const RECT& r)
{
    QRect q = ToQRect(r);
    return q.translated(dc->st.viewportOrg - dc->st.windowOrg);
}

// False means no clip at all, so everything may be drawn. True with an empty region means the
// opposite, that nothing may be drawn; callers must keep the two apart.
bool EffectiveClip(const DcRec* dc, QRegion& out)
{
    if (dc->hasSysClip && dc->st.hasClip)
        out = dc->sysClip.intersected(dc->st.clip);
    else if (dc->hasSysClip)
        out = dc->sysClip;
    else if (dc->st.hasClip)
        out = dc->st.clip;
    else
        return false;
    return true;
}

// Drawing changes only the stored image, so the widget has to be told to update before the result
// can appear. DCs of other kinds have no widget behind them.
void TouchWindowImage(DcRec* dc)
{
    if (dc->kind != DcKind::Window)
        return;
    if (WindowRec* w = Win(dc->hwnd); w && w->widget)
        w->widget->update();
}

// Turns a GDI mix mode into a Qt one. *forced is written only for R2_BLACK and R2_WHITE, so the
// caller must set it beforehand; *skip is set when nothing is to be drawn. R2_COPYPEN and unknown
// modes take the default.
QPainter::CompositionMode Rop2Mode(int rop2, bool* skip, COLORREF* forced)
{
    *skip = false;
    switch (rop2)
    {
    case R2_BLACK:
        *forced = RGB(0, 0, 0);
        return QPainter::CompositionMode_Source;
    case R2_WHITE:
        *forced = RGB(255, 255, 255);
        return QPainter::CompositionMode_Source;
    case R2_NOP:
        *skip = true;
        return QPainter::CompositionMode_Destination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Accepts a brush handle or a small system colour number. *isNull tells the caller to fill
// nothing, both for a null brush and for a handle that is not a brush.
QBrush MakeQBrush(DcRec* dc, HGDIOBJ brush, bool* isNull)
{
    *isNull = false;
    GdiObject* b = ObjOf(brush, GdiType::Brush);
    if (!b)
    {
        // FillRect takes a system colour index plus one in place of a brush.
        uintptr_t v = reinterpret_cast<uintptr_t>(brush);
        // Object handles start above 0x300000, so these values cannot be one. 6 stands for index
        // 5, COLOR_WINDOW, which is white here.
        if (v >= 1 && v <= 31)
            return QBrush(ToQColor(SysColor(static_cast<int>(v - 1))));
        *isNull = true;
        return QBrush();
    }
    COLORREF c = b->dcColor ? dc->st.dcBrushColor : b->color;
    // A system colour is looked up at each use and wins over the stored one; a negative index
    // means the brush has none.
    if (b->sysColorIndex >= 0)
        c = SysColor(b->sysColorIndex);
    switch (b->brushStyle)
    {
    case BS_NULL:
        *isNull = true;
        return QBrush();
    case BS_HATCHED:
    {
        static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::BDiagPattern, Qt::FDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch number indexes this table, and the clamp keeps it inside the six entries: 9
        // draws like 5.
        return QBrush(ToQColor(c), styles[std::clamp(b->hatch, 0, 5)]);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
        // Without a pattern image the brush falls back to its plain colour.
        if (!b->pattern.isNull())
            return QBrush(b->pattern);
        return QBrush(ToQColor(c));
    default:
        return QBrush(ToQColor(c));
    }
}

const FontInfo& DcFont(DcRec* dc)
{
    // Remembered per DC while the same handle stays selected and no object has been deleted:
    // text calls come many to one selection.
    const uint64_t deletions = g_objectDeletions.load(std::memory_order_acquire);
    if (dc->fontMemo && dc->fontMemoHandle == dc->st.font && dc->fontMemoDeletions == deletions)
        return *dc->fontMemo;
    GdiObject* f = ObjOf(dc->st.font, GdiType::Font);
    // The selected handle may not be a font any more; text then uses the stock system font, so a
    // usable FontInfo comes back.
    if (!f || !f->fontInfo)
    {
        EnsureStock();
        f = ObjOf(g_stock[SYSTEM_FONT], GdiType::Font);
    }
    // A plain pointer into the font object. It is trusted only while the handle and the deletion
    // count match, which is why DeleteObject must raise that count.
    dc->fontMemo = f->fontInfo.get();
    dc->fontMemoHandle = dc->st.font;
    dc->fontMemoDeletions = deletions;
    return *f->fontInfo;
}

// Does nothing unless the DC's window is being recorded. The lock is held only for the append, as
// TakeDrawRecording may swap the vector out from another thread.
void Record(DcRec* dc, const char* op, const QRect& rect, std::vector<POINT> pts, std::string text,
            COLORREF color)
{
    if (!dc->recording)
        return;
    pelvar::DrawCall c;
    c.op = op;
    c.rect = ToRECT(rect);
    c.points = std::move(pts);
    c.text = std::move(text);
    c.color = color;
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    dc->recording->push_back(std::move(c));
}

DcPainter::DcPainter(DcRec* dc, bool applyOrigin) : m_dc(dc)
{
    m_image = TargetImage(dc);
    if (!m_image || m_image->isNull())
        return;
    QRegion clip;
    if (EffectiveClip(dc, clip))
    {
        // Nothing can be drawn, so the painter is never begun; the destructor then sees it
        // inactive and asks for no window update.
        if (clip.isEmpty())
            return;
        m_p.begin(m_image);
        m_p.setClipRegion(clip);
    }
    else
    {
        m_p.begin(m_image);
    }
    if (!m_p.isActive())
        return;
    m_p.setRenderHint(QPainter::Antialiasing, false);
    // Comes after the clip is set. The clip is thus taken in device pixels, and the translation
    // moves only what is drawn later.
    if (applyOrigin)
        m_p.translate(dc->st.viewportOrg - dc->st.windowOrg);
    // Set last, so a missing image, an empty clip or a painter that did not start never reports as
    // ready.
    m_ok = true;
}

DcPainter::~DcPainter()
{
    // Painting is ended before the widget is told to update, so the image is complete and no
    // longer held by the painter.
    if (m_p.isActive())
    {
        m_p.end();
        TouchWindowImage(m_dc);
    }
}

} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{

void StartDrawRecording(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    // Creates an empty recording, or keeps the one under way with the calls gathered so far. The
    // DCs already open on the window are then pointed at it.
    auto& rec = g_recordings[hwnd];
    for (auto& kv : g_dcs)
        if (kv.second->hwnd == hwnd)
            kv.second->recording = &rec;
}

std::vector<DrawCall> TakeDrawRecording(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    std::vector<DrawCall> out;
    auto it = g_recordings.find(hwnd);
    // The swap empties the vector but leaves it in the map, so the DCs' pointers stay valid and
    // recording goes on. Without a recording the result is empty.
    if (it != g_recordings.end())
        out.swap(it->second);
    return out;
}

void StopDrawRecording(HWND hwnd)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    // Pointers are cleared before the vector is erased, or the next drawing call would append to
    // freed memory. Calls not yet taken are lost.
    for (auto& kv : g_dcs)
        if (kv.second->hwnd == hwnd)
            kv.second->recording = nullptr;
    g_recordings.erase(hwnd);
}

} // namespace pelvar

// ---- objects ----

HGDIOBJ GetStockObject(int i)
{
    EnsureStock();
    // An index within the table may still give null: 15, the default palette, is never filled in.
    if (i < 0 || i >= static_cast<int>(std::size(g_stock)))
        return nullptr;
    return g_stock[i];
}

DWORD GetSysColor(int nIndex)
{
    return SysColor(nIndex);
}

// Creates one brush per index on first request and hands out the same handle from then on. The
// brushes are marked stock, so DeleteObject leaves them and the map's handles stay valid.
HBRUSH GetSysColorBrush(int nIndex)
{
    static std::mutex lock;
    static std::map<int, HGDIOBJ> brushes;
    std::lock_guard<std::mutex> g(lock);
    auto it = brushes.find(nIndex);
    if (it != brushes.end())
        return static_cast<HBRUSH>(it->second);
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Brush;
    o->stock = true;
    o->sysColorIndex = nIndex;
    o->color = SysColor(nIndex);
    HGDIOBJ h = NewObj(std::move(o));
    brushes[nIndex] = h;
    return static_cast<HBRUSH>(h);
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Pen;
    o->penStyle = static_cast<UINT>(iStyle);
    // A negative width becomes 0; 0 itself is kept as given.
    o->penWidth = std::max(0, cWidth);
    // Keeps the three colour bytes and drops the top byte, which in a COLORREF can carry flags
    // such as those of PALETTERGB.
    o->color = color & 0xFFFFFF;
    // Styled pens wider than one pixel draw solid, as GDI does for cosmetic styles.
    UINT s = o->penStyle & PS_STYLE_MASK;
    // Only the style bits change, so cap and join bits are kept. PS_NULL and PS_INSIDEFRAME lie
    // outside the range and stay as they are at any width.
    if (o->penWidth > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT)
        o->penStyle = (o->penStyle & ~PS_STYLE_MASK) | PS_SOLID;
    return static_cast<HPEN>(NewObj(std::move(o)));
}

HPEN CreatePenIndirect(const LOGPEN* p)
{
    if (!p)
        return nullptr;
    // Only the x part of the width is used; GetObject gives 0 back for y.
    return CreatePen(static_cast<int>(p->lopnStyle), p->lopnWidth.x, p->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                  const DWORD* pstyle)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Pen;
    // Stored as passed: unlike CreatePen, a wide pen keeps its dashed style here.
    o->penStyle = iPenStyle;
    o->penWidth = static_cast<int>(cWidth);
    o->color = plbrush ? (plbrush->lbColor & 0xFFFFFF) : 0;
    // The dash lengths are copied, so the caller's array need not outlive the call.
    if ((iPenStyle & PS_STYLE_MASK) == PS_USERSTYLE && pstyle)
        o->userStyle.assign(pstyle, pstyle + cStyle);
    return static_cast<HPEN>(NewObj(std::move(o)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Brush;
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(NewObj(std::move(o)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Brush;
    o->brushStyle = BS_HATCHED;
    // Stored unchecked; MakeQBrush limits it to 0 to 5 when the brush is used.
    o->hatch = iHatch;
    o->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(NewObj(std::move(o)));
}

HBRUSH CreatePatternBrush(HBITMAP hbm)
{
    GdiObject* b = ObjOf(hbm, GdiType::Bitmap);
    if (!b)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Brush;
    o->brushStyle = BS_PATTERN;
    // A deep copy, so the brush keeps its look when the bitmap is drawn on or deleted later.
    o->pattern = b->image.copy();
    return static_cast<HBRUSH>(NewObj(std::move(o)));
}

// Styles other than null, hatched and pattern become a solid brush. The null style gives the
// shared stock brush, not a new object.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    switch (lb->lbStyle)
    {
    case BS_NULL:
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        // For this style lbHatch carries the bitmap handle instead of a hatch number.
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default:
        return CreateSolidBrush(lb->lbColor);
    }
}

HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    if (!lplf)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Font;
    // Metrics and the Qt font are worked out here, once, so selecting the font and measuring text
    // with it need no further mapping.
    o->fontInfo = MakeFontInfo(*lplf);
    return static_cast<HFONT>(NewObj(std::move(o)));
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                 DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                 DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                 LPCTSTR pszFaceName)
{
    LOGFONT lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic);
    lf.lfUnderline = static_cast<BYTE>(bUnderline);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // Copies at most LF_FACESIZE - 1 bytes into a zeroed field, so a longer name is cut but still
    // terminated. A null name leaves the field empty, which maps to kSong.
    if (pszFaceName)
        std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC, int cx, int cy)
{
    // Negative sizes fail, while a zero side becomes one pixel: 0 by 5 gives a bitmap of 1 by 5.
    // The DC plays no part, as the storage is 32-bit in any case.
    if (cx < 0 || cy < 0)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Bitmap;
    o->image = QImage(std::max(cx, 1), std::max(cy, 1), QImage::Format_RGB32);
    // QImage is null when its memory cannot be had. Returning here drops the object before it gets
    // a handle.
    if (o->image.isNull())
        return nullptr;
    o->image.fill(0);
    return static_cast<HBITMAP>(NewObj(std::move(o)));
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT, UINT nBitCount, const void* lpBits)
{
    if (nWidth <= 0 || nHeight <= 0)
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Bitmap;
    // Remembers the depth asked for, which GetObject reports, although the pixels are stored as
    // 32-bit. Only 32-bit and 1-bit source data is read; with other depths the bitmap starts
    // black.
    o->bitsPixel = static_cast<int>(nBitCount);
    o->image = QImage(nWidth, nHeight, QImage::Format_RGB32);
    if (o->image.isNull())
        return nullptr;
    o->image.fill(0);
    if (lpBits && nBitCount == 32)
    {
        for (int y = 0; y < nHeight; ++y)
            std::memcpy(o->image.scanLine(y),
                        static_cast<const BYTE*>(lpBits) + static_cast<size_t>(y) * nWidth * 4,
                        static_cast<size_t>(nWidth) * 4);
        // Qt expects the top byte of a Format_RGB32 pixel to be 0xFF, while GDI data often has 0
        // there.
        for (int y = 0; y < nHeight; ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(o->image.scanLine(y));
            for (int x = 0; x < nWidth; ++x)
                line[x] |= 0xFF000000u;
        }
    }
    else if (lpBits && nBitCount == 1)
    {
        // Rows of 1-bit data are padded to 16 bits: a width of 16 takes 2 bytes, a width of 17
        // takes 4.
        int stride = ((nWidth + 15) / 16) * 2;
        for (int y = 0; y < nHeight; ++y)
        {
            const BYTE* row = static_cast<const BYTE*>(lpBits) + static_cast<size_t>(y) * stride;
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. Set bits
            // become white, clear ones black.
            for (int x = 0; x < nWidth; ++x)
                o->image.setPixel(x, y,
                                  (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u);
        }
    }
    return static_cast<HBITMAP>(NewObj(std::move(o)));
}

BOOL DeleteObject(HGDIOBJ ho)
{
    std::lock_guard<std::recursive_mutex> lock(g_gdiLock);
    auto it = g_objects.find(ho);
    if (it == g_objects.end())
        return FALSE;
    // Reports success without deleting, so code that deletes a stock object carries on as usual.
    if (it->second->stock)
        return TRUE;
    // An object selected into a DC is not deleted, as on Windows.
    for (auto& kv : g_dcs)
    {
        const DcState& s = kv.second->st;
        if (s.pen == ho || s.brush == ho || s.font == ho || s.bitmap == ho)
            return FALSE;
    }
    g_objects.erase(it);
    // Makes DcFont look its font up again in each DC, since its remembered pointer could belong to
    // the object just erased.
    g_objectDeletions.fetch_add(1, std::memory_order_release);
    return TRUE;
}

// Returns the handle it replaces, which the caller selects back when done. Null means nothing
// changed: an unknown DC or object, or a bitmap that this DC cannot take.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    DcRec* dc = Dc(hdc);
    GdiObject* o = Obj(h);
    if (!dc || !o)
        return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->type)
    {
    case GdiType::Pen:
        old = dc->st.pen;
        dc->st.pen = h;
        break;
    case GdiType::Brush:
        old = dc->st.brush;
        dc->st.brush = h;
        break;
    case GdiType::Font:
        old = dc->st.font;
        dc->st.font = h;
        break;
    case GdiType::Bitmap:
    {
        if (dc->kind != DcKind::Memory)
            return nullptr;
        // A bitmap belongs to one DC at a time; selecting it again into the same DC is allowed.
        if (o->selectedInto && o->selectedInto != hdc)
            return nullptr;
        old = dc->st.bitmap;
        // The old bitmap is released before the new one is marked. When both are the same bitmap,
        // this order leaves it marked as selected.
        if (GdiObject* ob = Obj(old))
            ob->selectedInto = nullptr;
        dc->st.bitmap = h;
        o->selectedInto = hdc;
        break;
    }
    case GdiType::Region:
    {
        // For a region the result is the kind of clip that SelectClipRgn reports, not a handle, so
        // it must not be selected back.
        int kind = SelectClipRgn(hdc, static_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return nullptr;
    switch (type)
    {
    case OBJ_PEN:
        return dc->st.pen;
    case OBJ_BRUSH:
        return dc->st.brush;
    case OBJ_FONT:
        return dc->st.font;
    case OBJ_BITMAP:
        return dc->st.bitmap;
    }
    return nullptr;
}

// With a null buffer the result is the size needed. A buffer too small gives 0 with nothing
// written, except for fonts. Unknown handles and regions give 0.
int GetObject(HANDLE h, int c, LPVOID pv)
{
    GdiObject* o = Obj(h);
    if (!o)
        return 0;
    switch (o->type)
    {
    case GdiType::Pen:
    {
        if (!pv)
            return sizeof(LOGPEN);
        if (c < static_cast<int>(sizeof(LOGPEN)))
            return 0;
        LOGPEN lp{o->penStyle, {o->penWidth, 0}, o->color};
        std::memcpy(pv, &lp, sizeof lp);
        return sizeof lp;
    }
    case GdiType::Brush:
    {
        if (!pv)
            return sizeof(LOGBRUSH);
        if (c < static_cast<int>(sizeof(LOGBRUSH)))
            return 0;
        // A system colour brush reports its current SysColor value, as it would be drawn.
        LOGBRUSH lb{o->brushStyle, o->sysColorIndex >= 0 ? SysColor(o->sysColorIndex) : o->color,
                    static_cast<ULONG_PTR>(o->hatch)};
        std::memcpy(pv, &lb, sizeof lb);
        return sizeof lb;
    }
    case GdiType::Font:
    {
        if (!pv)
            return sizeof(LOGFONT);
        // A short buffer receives the first c bytes of the LOGFONT, and the result is the number
        // copied.
        int n = std::min<int>(c, sizeof(LOGFONT));
        std::memcpy(pv, &o->fontInfo->lf, n);
        return n;
    }
    case GdiType::Bitmap:
    {
        if (!pv)
            return sizeof(BITMAP);
        if (c < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP bm{};
        bm.bmWidth = o->image.width();
        bm.bmHeight = o->image.height();
        // This is the row size of the 32-bit storage, while bmBitsPixel is the depth remembered at
        // creation: a 1-bit bitmap 10 pixels wide reports 40 bytes and depth 1.
        bm.bmWidthBytes = static_cast<LONG>(o->image.bytesPerLine());
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(o->bitsPixel);
        bm.bmBits = nullptr;
        std::memcpy(pv, &bm, sizeof bm);
        return sizeof bm;
    }
    case GdiType::Region:
        return 0;
    }
    return 0;
}

DWORD GetObjectType(HGDIOBJ h)
{
    // The handle is tried as a DC first, then as an object. Window and screen DCs both count as
    // OBJ_DC.
    if (DcRec* dc = Dc(static_cast<HDC>(h)))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject* o = Obj(h);
    // The enum's number goes straight to the caller, so renumbering GdiType would change the
    // result that callers compare with the OBJ_ constants.
    return o ? static_cast<DWORD>(o->type) : 0;
}
