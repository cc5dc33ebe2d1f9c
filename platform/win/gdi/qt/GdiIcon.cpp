// Icons, cursors and bitmaps from image resources and files.
#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <map>
#include <set>
#include <mutex>

#include "platform/win/gdi/ImageResource.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar
{

namespace
{
std::mutex g_resLock;
int g_resGeneration = 0; // grows when resources change: failed look-ups are tried again
// Keyed by type first, then id, so an icon and a bitmap may share a number. RegisterImageResource
// replaces the bytes already stored under the same pair.
std::map<std::pair<UINT, UINT>, std::vector<BYTE>> g_resources;
ImageResourceLoader g_loader;
} // namespace

// Raising the generation lets FindIcon drop its list of failed handles, so ids asked for before
// the loader was set get another try.
void SetImageResourceLoader(ImageResourceLoader loader)
{
    std::lock_guard<std::mutex> lock(g_resLock);
    g_loader = std::move(loader);
    ++g_resGeneration;
}

void RegisterImageResource(UINT type, UINT id, std::vector<BYTE> data)
{
    std::lock_guard<std::mutex> lock(g_resLock);
    g_resources[{type, id}] = std::move(data);
    ++g_resGeneration;
}

int ImageResourceGeneration()
{
    std::lock_guard<std::mutex> lock(g_resLock);
    return g_resGeneration;
}

int ImageResourceGeneration();

bool FindImageResource(UINT type, UINT id, std::vector<BYTE>& data)
{
    // The loader is copied under the lock and called after it is released. g_resLock is not
    // recursive, so a loader that calls RegisterImageResource while it was held would deadlock.
    ImageResourceLoader loader;
    {
        std::lock_guard<std::mutex> lock(g_resLock);
        auto it = g_resources.find({type, id});
        if (it != g_resources.end())
        {
            // Registered data wins over the loader. The bytes are copied out, so the caller's
            // vector stays good if the entry is replaced later.
            data = it->second;
            return true;
        }
        loader = g_loader;
    }
    return loader && loader(type, id, data);
}

} // namespace pelvar

namespace pelvar::win
{

namespace
{

struct IconRec
{
    QImage image; // Format_ARGB32, straight alpha
    // Pixels from the top left corner. It stays (0,0) for icons, whose centre GetIconInfo reports
    // instead.
    QPoint hotspot;
    bool isIcon = true;
};

// Held by FindIcon across the resource look-up, which takes g_resLock inside it; code holding
// g_resLock must therefore not ask for this one. Being recursive, it lets a loader call icon
// functions on the same thread.
std::recursive_mutex g_iconLock;
// FindIcon returns pointers into this map. Inserting never moves a std::map element, so such a
// pointer holds until FreeIcon erases its entry.
std::map<HICON, IconRec> g_icons;
std::set<HICON> g_missing; // resource ids asked for in vain: the cursor is set on every move
uintptr_t g_nextIcon = 0x7F000000;

// Handles of LoadIcon and LoadCursor carry the resource id (WinUser's input code).
constexpr uintptr_t kIconIdBase = 0x68000;
// Cursor ids stop below 0x8000 so that the range ends where the icon range starts: cursor 101 is
// 0x60065 and icon 101 is 0x68065.
constexpr uintptr_t kCursorIdBase = 0x60000;

// Takes over the record and gives it a fresh handle; the first is 0x7F000004. These numbers lie
// far above the resource ranges, which is how FreeIcon tells the two kinds apart.
HICON AddIcon(IconRec rec)
{
    std::lock_guard<std::recursive_mutex> lock(g_iconLock);
    g_nextIcon += 4;
    HICON h = reinterpret_cast<HICON>(g_nextIcon);
    g_icons.emplace(h, std::move(rec));
    return h;
}

// Decodes an .ico/.cur file (the largest image), or any image file Qt reads.
bool DecodeIconData(const QByteArray& data, bool cursor, IconRec& out)
{
    QByteArray bytes = data;
    // A 6-byte header plus one 16-byte entry makes 22 bytes, so the size test also guards the
    // hotspot reads at offsets 10 to 13. Type 2 in the header marks a cursor.
    bool isCur =
        bytes.size() >= 22 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 2 && bytes[3] == 0;
    if (isCur)
    {
        // The hotspot sits where an icon entry keeps its planes and bit count.
        auto u16 = [&](int off)
        {
            // Little-endian: the bytes 0x10 0x01 give 0x0110, which is 272. The cast to uchar
            // keeps bytes from 0x80 up from turning negative.
            return static_cast<int>(static_cast<uchar>(bytes[off])) |
                   (static_cast<int>(static_cast<uchar>(bytes[off + 1])) << 8);
        };
        out.hotspot = QPoint(u16(10), u16(12));
        bytes[2] = 1; // read as an icon directory
    }
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    QImage best;
    do
    {
        QImage img = reader.read();
        // The comparison is strict, so among images of equal area the first one stays. The empty
        // start image has area 0, so any real image beats it.
        if (!img.isNull() && img.width() * img.height() > best.width() * best.height())
            best = img;
    } while (reader.jumpToNextImage());
    if (best.isNull())
    {
        // Falls back to the untouched input, not to the copy whose type byte may have been changed
        // above.
        best = QImage::fromData(data);
        if (best.isNull())
            return false;
    }
    out.image = best.convertToFormat(QImage::Format_ARGB32);
    out.isIcon = !cursor && !isCur;
    return true;
}

// The icon behind a handle: one made here, or a resource icon/cursor decoded on first use.
IconRec* FindIcon(HICON h)
{
    std::lock_guard<std::recursive_mutex> lock(g_iconLock);
    auto it = g_icons.find(h);
    if (it != g_icons.end())
        return &it->second;
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    UINT type = 0, id = 0;
    if (v > kIconIdBase && v < kIconIdBase + 0x10000)
    {
        type = IMAGE_ICON;
        id = static_cast<UINT>(v - kIconIdBase);
    }
    else if (v > kCursorIdBase && v < kCursorIdBase + 0x8000)
    {
        type = IMAGE_CURSOR;
        id = static_cast<UINT>(v - kCursorIdBase);
    }
    else
        return nullptr;
    // Starts at -1, which the counter never equals at first, so the first pass through here sets
    // it. Later a changed counter empties the list of failures, while icons already decoded are
    // found earlier and stay as they are.
    static int generation = -1;
    if (int g = pelvar::ImageResourceGeneration(); g != generation)
    {
        g_missing.clear();
        generation = g;
    }
    if (g_missing.count(h))
        return nullptr;
    std::vector<BYTE> data;
    IconRec rec;
    if (!pelvar::FindImageResource(type, id, data) ||
        !DecodeIconData(QByteArray(reinterpret_cast<const char*>(data.data()),
                                   static_cast<qsizetype>(data.size())),
                        type == IMAGE_CURSOR, rec))
    {
        // Remembers both a resource that was not found and one that did not decode, so the next
        // call returns early without asking the loader again.
        g_missing.insert(h);
        return nullptr;
    }
    return &g_icons.emplace(h, std::move(rec)).first->second;
}

// Stores the pixels as 32-bit whatever the source was, and keeps the source's depth just as the
// reported bitsPixel. An 8-bit palette image reports 8, a 16-bit one reports 24.
HBITMAP BitmapFromImage(const QImage& img, bool keepAlpha)
{
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Bitmap;
    const bool mono = img.depth() == 1;
    const bool alpha = keepAlpha && img.hasAlphaChannel();
    o->image = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    o->bitsPixel = mono ? 1 : (img.depth() == 32 ? 32 : (img.depth() <= 8 ? 8 : 24));
    if (o->image.isNull())
        return nullptr;
    return static_cast<HBITMAP>(NewObj(std::move(o)));
}

// An unreadable file and an empty one both give an empty array, which LoadImage treats as failure.
QByteArray ReadFileGbk(LPCTSTR name)
{
    QFile f(QString::fromStdString(pelvar::NativePath(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace

// The image and hotspot of a loaded or created cursor (nullptr for the standard ones).
const QImage* IconImage(HICON h, QPoint* hotspot)
{
    IconRec* r = FindIcon(h);
    if (!r)
        return nullptr;
    if (hotspot)
        *hotspot = r->hotspot;
    return &r->image;
}

void FreeIcon(HICON h)
{
    std::lock_guard<std::recursive_mutex> lock(g_iconLock);
    // Resource icons stay: LoadIcon hands out one shared handle per id.
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Resource handles end below 0x78000, so they never reach the erase. Erasing an unknown handle
    // does nothing.
    if (v >= 0x7F000000)
        g_icons.erase(h);
}

HBITMAP BitmapFromEncoded(const std::vector<BYTE>& data, bool keepAlpha)
{
    QImage img = QImage::fromData(data.data(), static_cast<int>(data.size()));
    return img.isNull() ? nullptr : BitmapFromImage(img, keepAlpha);
}

} // namespace pelvar::win

using namespace pelvar::win;

// The mask is required even when a colour bitmap is given. The pixels are converted into the new
// record, so the icon does not depend on the two source bitmaps afterwards.
HICON CreateIconIndirect(PICONINFO ii)
{
    if (!ii || !ii->hbmMask)
        return nullptr;
    GdiObject* mask = ObjOf(ii->hbmMask, GdiType::Bitmap);
    GdiObject* color = ii->hbmColor ? ObjOf(ii->hbmColor, GdiType::Bitmap) : nullptr;
    if (!mask)
        return nullptr;
    IconRec rec;
    rec.isIcon = ii->fIcon != FALSE;
    rec.hotspot = rec.isIcon
                      ? QPoint()
                      : QPoint(static_cast<int>(ii->xHotspot), static_cast<int>(ii->yHotspot));
    if (color)
    {
        rec.image = color->image.convertToFormat(QImage::Format_ARGB32);
        bool anyAlpha = false;
        // One pixel with non-zero alpha is enough to trust the colour bitmap's own alpha and
        // ignore the mask. Many 32-bit bitmaps leave alpha at 0 throughout and would otherwise
        // come out invisible.
        if (ImageHasAlpha(color->image))
            for (int y = 0; y < rec.image.height() && !anyAlpha; ++y)
            {
                const auto* l = reinterpret_cast<const QRgb*>(rec.image.constScanLine(y));
                for (int x = 0; x < rec.image.width(); ++x)
                    if (qAlpha(l[x]))
                    {
                        anyAlpha = true;
                        break;
                    }
            }
        // Without alpha the mask decides: its white pixels are transparent.
        if (!anyAlpha)
            for (int y = 0; y < rec.image.height(); ++y)
            {
                auto* l = reinterpret_cast<QRgb*>(rec.image.scanLine(y));
                for (int x = 0; x < rec.image.width(); ++x)
                {
                    // Pixels outside a smaller mask count as opaque; the bounds tests come first
                    // so that pixel() is not called out of range.
                    bool clear = y < mask->image.height() && x < mask->image.width() &&
                                 (mask->image.pixel(x, y) & 0xFFFFFF) != 0;
                    // An opaque pixel 0x00123456 becomes 0xFF123456, a masked one becomes fully
                    // transparent 0.
                    l[x] = clear ? 0 : (l[x] | 0xFF000000u);
                }
            }
    }
    else
    {
        // A monochrome icon: the mask's upper half is AND, the lower XOR.
        int h = mask->image.height() / 2;
        // A 32x64 mask gives a 32x32 icon.
        rec.image = QImage(mask->image.width(), h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < rec.image.width(); ++x)
            {
                bool andBit = (mask->image.pixel(x, y) & 0xFFFFFF) != 0;
                bool xorBit = (mask->image.pixel(x, y + h) & 0xFFFFFF) != 0;
                // AND 0 with XOR 0 is black, AND 0 with XOR 1 is white, and AND 1 is transparent
                // whatever XOR says, as ARGB has no way to express inverting the screen.
                rec.image.setPixel(x, y, andBit ? 0u : (xorBit ? 0xFFFFFFFFu : 0xFF000000u));
            }
    }
    return AddIcon(std::move(rec));
}

// Makes two new bitmaps on each successful call, and they belong to the caller. For an icon the
// hotspot is the centre, so 32x32 gives (16,16).
BOOL GetIconInfo(HICON hIcon, PICONINFO ii)
{
    IconRec* r = FindIcon(hIcon);
    if (!r || !ii)
        return FALSE;
    ii->fIcon = r->isIcon;
    ii->xHotspot = static_cast<DWORD>(r->isIcon ? r->image.width() / 2 : r->hotspot.x());
    ii->yHotspot = static_cast<DWORD>(r->isIcon ? r->image.height() / 2 : r->hotspot.y());
    ii->hbmColor = BitmapFromImage(r->image, true);
    QImage mask(r->image.size(), QImage::Format_RGB32);
    // Opaque pixels turn black and transparent ones white, the same sense in which
    // CreateIconIndirect reads a mask.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, qAlpha(r->image.pixel(x, y)) ? 0xFF000000u : 0xFFFFFFFFu);
    ii->hbmMask = BitmapFromImage(mask, false);
    // BitmapFromImage reports 32 for this RGB32 image, so the depth is corrected by hand to make
    // it look like a monochrome mask.
    if (GdiObject* m = ObjOf(ii->hbmMask, GdiType::Bitmap))
        m->bitsPixel = 1;
    return TRUE;
}

HICON CopyIcon(HICON hIcon)
{
    IconRec* r = FindIcon(hIcon);
    if (!r)
        return nullptr;
    // The copy gets a handle of its own from AddIcon, so even a copied resource icon can be
    // released by FreeIcon.
    IconRec copy = *r;
    return AddIcon(std::move(copy));
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags)
{
    DcRec* dc = Dc(hdc);
    if (!dc)
        return FALSE;
    IconRec* r = FindIcon(hIcon);
    if (!r)
        return FALSE;
    QSize size = r->image.size();
    // A zero width means the system icon size with DI_DEFAULTSIZE and the image's own width
    // without it. Height is settled separately in the same way.
    if (cxWidth == 0)
        size.setWidth((diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : size.width());
    else
        size.setWidth(cxWidth);
    if (cyWidth == 0)
        size.setHeight((diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : size.height());
    else
        size.setHeight(cyWidth);
    QRect target(QPoint(xLeft, yTop), size);
    // Recorded before the painter is checked, so the call is logged even if nothing can be
    // painted. The rectangle is shifted from logical to device origin: x 10 with viewport origin 5
    // and window origin 0 is recorded as 15.
    if (dc->recording)
        Record(dc, "DrawIcon", target.translated(dc->st.viewportOrg - dc->st.windowOrg));
    DcPainter dp(dc);
    if (!dp.ok())
        return TRUE;
    QPainter& p = dp.p();
    if (hbrFlickerFreeDraw)
    {
        bool isNull = false;
        QBrush b = MakeQBrush(dc, hbrFlickerFreeDraw, &isNull);
        if (!isNull)
            p.fillRect(target, b);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, size != r->image.size());
    // DI_NORMAL is DI_IMAGE and DI_MASK together, so this compares both bits. The image alone is
    // drawn without alpha and overwrites the whole target.
    if ((diFlags & DI_NORMAL) == DI_IMAGE)
    {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(target, r->image.convertToFormat(QImage::Format_RGB32));
    }
    else if ((diFlags & DI_NORMAL) == DI_MASK)
    {
        QImage mask(r->image.size(), QImage::Format_RGB32);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                mask.setPixel(x, y, qAlpha(r->image.pixel(x, y)) ? 0xFF000000u : 0xFFFFFFFFu);
        // ANDing with white keeps the target and with black clears it, which leaves a black
        // silhouette of the icon.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(target, mask);
    }
    else
    {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(target, r->image);
    }
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // Zero sizes with DI_DEFAULTSIZE stretch the icon to SM_CXICON by SM_CYICON, whatever its own
    // size.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

HBITMAP LoadBitmap(HINSTANCE, LPCTSTR lpBitmapName)
{
    if (!IS_INTRESOURCE(lpBitmapName))
        return nullptr;
    std::vector<BYTE> data;
    if (!pelvar::FindImageResource(
            IMAGE_BITMAP, static_cast<UINT>(reinterpret_cast<uintptr_t>(lpBitmapName)), data))
        return nullptr;
    // Alpha is dropped here; LoadImage can keep it through LR_CREATEDIBSECTION.
    return BitmapFromEncoded(data, false);
}

HANDLE LoadImage(HINSTANCE, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (!name)
        return nullptr;
    QByteArray bytes;
    if (fuLoad & LR_LOADFROMFILE)
    {
        // A file needs a real string. A value that is an integer id is no valid pointer and must
        // not reach ReadFileGbk.
        if (IS_INTRESOURCE(name))
            return nullptr;
        bytes = ReadFileGbk(name);
    }
    else
    {
        if (!IS_INTRESOURCE(name))
            return nullptr;
        std::vector<BYTE> data;
        if (!pelvar::FindImageResource(type, static_cast<UINT>(reinterpret_cast<uintptr_t>(name)),
                                       data))
            return nullptr;
        bytes = QByteArray(reinterpret_cast<const char*>(data.data()),
                           static_cast<qsizetype>(data.size()));
    }
    if (bytes.isEmpty())
        return nullptr;
    if (type == IMAGE_BITMAP)
    {
        QImage img = QImage::fromData(bytes);
        if (img.isNull())
            return nullptr;
        // A side of 0 keeps its own length and the aspect ratio is not preserved: 100x50 with cx
        // 50 and cy 0 becomes 50x50.
        if (cx > 0 || cy > 0)
            img = img.scaled(cx > 0 ? cx : img.width(), cy > 0 ? cy : img.height());
        return BitmapFromImage(img, (fuLoad & LR_CREATEDIBSECTION) != 0);
    }
    if (type != IMAGE_ICON && type != IMAGE_CURSOR)
        return nullptr;
    IconRec rec;
    if (!DecodeIconData(bytes, type == IMAGE_CURSOR, rec))
        return nullptr;
    if ((cx > 0 || cy > 0) && rec.image.size() != QSize(cx, cy))
    {
        QSize s(cx > 0 ? cx : rec.image.width(), cy > 0 ? cy : rec.image.height());
        // Must run before the image is replaced, since it divides by the old size: x 8 in a
        // 32-wide cursor becomes 16 at width 64. The max guards against dividing by zero.
        rec.hotspot = QPoint(rec.hotspot.x() * s.width() / std::max(1, rec.image.width()),
                             rec.hotspot.y() * s.height() / std::max(1, rec.image.height()));
        rec.image = rec.image.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Unlike the shared resource handles that FindIcon resolves, each successful load here adds a
    // new record, which stays in the map until FreeIcon is called.
    return AddIcon(std::move(rec));
}
