// Image lists: each image kept with straight alpha (its mask folded in), drawn blended.
#include "platform/win/gdi/ImageList.h"

#include <QPainter>

#include <map>
#include <memory>
#include <mutex>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"

using namespace pelvar::win;

namespace
{

// Keeps image lists as vectors of equal-sized ARGB images behind handles and draws them with
// QPainter. A call turns its handle into a record through List; g_lock covers the handle map
// alone, so the record is read and changed after the lock is released. Masks and key colours
// become alpha when images are added, and masks are worked out from that alpha again when an icon,
// a mask drawing or GetImageInfo needs one. The bitmaps GetImageInfo hands out are a cache of the
// images, so code that changes the images must call DropInfo.
struct ImageListRec
{
    int cx = 16, cy = 16;
    bool masked = false;
    // CLR_NONE means no background: ImageList_Draw then leaves the pixels under see-through parts
    // alone.
    COLORREF bk = CLR_NONE;
    // Each is exactly cx by cy, which the pixel loops below rely on.
    std::vector<QImage> images; // Format_ARGB32
    // Bitmaps handed out by ImageList_GetImageInfo: the strip and its mask.
    HBITMAP infoImage = nullptr, infoMask = nullptr;
};

std::mutex g_lock;
std::map<HIMAGELIST, std::unique_ptr<ImageListRec>> g_lists;
uintptr_t g_next = 0x7E000000;

// Null for an unknown or destroyed handle. The pointer is good until ImageList_Destroy, so a list
// must not be destroyed while another call still uses it.
ImageListRec* List(HIMAGELIST h)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_lists.find(h);
    return it == g_lists.end() ? nullptr : it->second.get();
}

// The strip is as wide as the image count was when it was built, so a stale one would give wrong
// rectangles and pixels. Handles a caller got from ImageList_GetImageInfo end here too.
void DropInfo(ImageListRec* l)
{
    if (l->infoImage)
        DeleteObject(l->infoImage);
    if (l->infoMask)
        DeleteObject(l->infoMask);
    l->infoImage = l->infoMask = nullptr;
}

// Cuts a strip into images; transparent(x, y) tells which strip pixels are see-through.
template <typename F> int AddStrip(ImageListRec* l, const QImage& strip, F transparent)
{
    // Checked before DropInfo, so a refused strip leaves the list and its info bitmaps as they
    // were.
    if (strip.isNull() || strip.width() < l->cx)
        return -1;
    DropInfo(l);
    int first = static_cast<int>(l->images.size());
    // Only whole images are cut: with cx 16, a strip 40 wide gives images at 0 and 16, and the
    // last 8 columns are ignored.
    for (int x0 = 0; x0 + l->cx <= strip.width(); x0 += l->cx)
    {
        QImage img(l->cx, l->cy, QImage::Format_ARGB32);
        img.fill(0);
        // Rows beyond the strip's height stay transparent from the fill, and rows beyond cy are
        // cut off. Pixels that are kept become fully opaque, whatever alpha the strip had.
        for (int y = 0; y < l->cy && y < strip.height(); ++y)
            for (int x = 0; x < l->cx; ++x)
                if (!transparent(x0 + x, y))
                    img.setPixel(x, y, strip.pixel(x0 + x, y) | 0xFF000000u);
        l->images.push_back(img);
    }
    return first;
}

} // namespace

// The two unnamed counts are ignored, because the vector grows as images come.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto rec = std::make_unique<ImageListRec>();
    rec->cx = cx;
    rec->cy = cy;
    rec->masked = (flags & ILC_MASK) != 0;
    std::lock_guard<std::mutex> lock(g_lock);
    // The counter only moves up, so the handle of a destroyed list is not handed to the next one;
    // the first handle is 0x7E000004.
    g_next += 4;
    HIMAGELIST h = reinterpret_cast<HIMAGELIST>(g_next);
    g_lists.emplace(h, std::move(rec));
    return h;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    // Taken out of the map under the lock but released after it, so DeleteObject runs without
    // g_lock held.
    std::unique_ptr<ImageListRec> rec;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = g_lists.find(himl);
        if (it == g_lists.end())
            return FALSE;
        rec = std::move(it->second);
        g_lists.erase(it);
    }
    DropInfo(rec.get());
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageListRec* l = List(himl);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    ImageListRec* l = List(himl);
    if (!l || !cx || !cy)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageListRec* l = List(himl);
    GdiObject* img = ObjOf(hbmImage, GdiType::Bitmap);
    if (!l || !img)
        return -1;
    // A list made without ILC_MASK ignores hbmMask, and its images come out fully opaque.
    GdiObject* mask = l->masked ? ObjOf(hbmMask, GdiType::Bitmap) : nullptr;
    // Null when there is no mask. Any mask pixel that is not black makes the image pixel
    // see-through; pixels outside a smaller mask stay opaque.
    const QImage& m = mask ? mask->image : QImage();
    return AddStrip(l, img->image,
                    [&](int x, int y)
                    { return !m.isNull() && m.valid(x, y) && (m.pixel(x, y) & 0xFFFFFF) != 0; });
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    ImageListRec* l = List(himl);
    GdiObject* img = ObjOf(hbmImage, GdiType::Bitmap);
    if (!l || !img)
        return -1;
    // The top byte is cleared on both sides of the comparison, so the strip's alpha cannot spoil a
    // match.
    const QRgb key = ToQRgb(crMask) & 0xFFFFFF;
    const QImage& s = img->image;
    return AddStrip(l, s, [&](int x, int y) { return (s.pixel(x, y) & 0xFFFFFF) == key; });
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    ImageListRec* l = List(himl);
    const QImage* icon = IconImage(hicon, nullptr);
    // An index of -1 appends; any other must name an existing image.
    if (!l || !icon || i < -1 || i >= static_cast<int>(l->images.size()))
        return -1;
    DropInfo(l);
    // The icon keeps its own alpha, and smooth scaling can leave partly transparent edges, unlike
    // AddStrip, whose pixels are either opaque or clear.
    QImage img = icon->scaled(l->cx, l->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    if (i == -1)
    {
        l->images.push_back(img);
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<size_t>(i)] = img;
    return i;
}

// An index of -1 empties the list. Removing one image moves the later ones down by one, so indexes
// a caller holds beyond it change.
BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    ImageListRec* l = List(himl);
    if (!l || i < -1 || i >= static_cast<int>(l->images.size()))
        return FALSE;
    DropInfo(l);
    if (i == -1)
        l->images.clear();
    else
        l->images.erase(l->images.begin() + i);
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT)
{
    ImageListRec* l = List(himl);
    if (!l || i < 0 || i >= static_cast<int>(l->images.size()))
        return nullptr;
    const QImage& img = l->images[static_cast<size_t>(i)];
    // Through a colour bitmap with alpha and its mask, as any icon is made.
    HBITMAP colour = CreateCompatibleBitmap(nullptr, l->cx, l->cy);
    HBITMAP mask = CreateCompatibleBitmap(nullptr, l->cx, l->cy);
    GdiObject* c = ObjOf(colour, GdiType::Bitmap);
    GdiObject* m = ObjOf(mask, GdiType::Bitmap);
    c->image = img.copy();
    m->bitsPixel = 1;
    // Mask convention: black where the image shows, white where it is see-through. Even the
    // faintest alpha counts as showing.
    for (int y = 0; y < l->cy; ++y)
        for (int x = 0; x < l->cx; ++x)
            m->image.setPixel(x, y, qAlpha(img.pixel(x, y)) ? 0xFF000000u : 0xFFFFFFFFu);
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON h = CreateIconIndirect(&ii);
    // CreateIconIndirect makes its own copies, so both bitmaps are still ours to delete.
    DeleteObject(colour);
    DeleteObject(mask);
    return h;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info)
{
    ImageListRec* l = List(himl);
    if (!l || !info || i < 0 || i >= static_cast<int>(l->images.size()))
        return FALSE;
    // Built on the first request and shared by later ones until DropInfo. The list owns both
    // bitmaps, so callers must not delete them.
    if (!l->infoImage)
    {
        int n = static_cast<int>(l->images.size());
        l->infoImage = CreateCompatibleBitmap(nullptr, l->cx * n, l->cy);
        l->infoMask = CreateCompatibleBitmap(nullptr, l->cx * n, l->cy);
        QImage& strip = ObjOf(l->infoImage, GdiType::Bitmap)->image;
        GdiObject* mo = ObjOf(l->infoMask, GdiType::Bitmap);
        mo->bitsPixel = 1;
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < l->cy; ++y)
                for (int x = 0; x < l->cx; ++x)
                {
                    // The strip has no partial transparency: a pixel with alpha 0x80 becomes
                    // opaque, and a clear one becomes black with white in the mask.
                    QRgb v = l->images[static_cast<size_t>(k)].pixel(x, y);
                    strip.setPixel(k * l->cx + x, y, qAlpha(v) ? (v | 0xFF000000u) : 0xFF000000u);
                    mo->image.setPixel(k * l->cx + x, y, qAlpha(v) ? 0xFF000000u : 0xFFFFFFFFu);
                }
    }
    info->hbmImage = l->infoImage;
    info->hbmMask = l->masked ? l->infoMask : nullptr;
    info->Unused1 = info->Unused2 = 0;
    // Right and bottom are exclusive: with cx 16, image 2 spans 32 to 48.
    info->rcImage = RECT{i * l->cx, 0, (i + 1) * l->cx, l->cy};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    ImageListRec* l = List(himl);
    if (!l)
        return CLR_NONE;
    COLORREF old = l->bk;
    l->bk = clrBk;
    return old;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    ImageListRec* l = List(himl);
    DcRec* dc = Dc(hdcDst);
    if (!l || !dc || i < 0 || i >= static_cast<int>(l->images.size()))
        return FALSE;
    // The record holds device coordinates: x 10 with a viewport origin of 5 and a window origin of
    // 0 is noted as 15.
    if (dc->recording)
        Record(dc, "ImageList_Draw",
               QRect(x, y, l->cx, l->cy).translated(dc->st.viewportOrg - dc->st.windowOrg));
    DcPainter dp(dc);
    if (!dp.ok())
        return TRUE;
    QPainter& p = dp.p();
    const QImage& img = l->images[static_cast<size_t>(i)];
    QRect target(x, y, l->cx, l->cy);
    // ILD_NORMAL lays the image over the list's background colour when it has one.
    if (!(fStyle & ILD_TRANSPARENT) && l->bk != CLR_NONE)
        p.fillRect(target, ToQColor(l->bk));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (fStyle & ILD_MASK)
    {
        // Combined by AND: white leaves the destination as it is, black blots out the image's
        // shape.
        QImage mask(img.size(), QImage::Format_RGB32);
        for (int yy = 0; yy < img.height(); ++yy)
            for (int xx = 0; xx < img.width(); ++xx)
                mask.setPixel(xx, yy, qAlpha(img.pixel(xx, yy)) ? 0xFF000000u : 0xFFFFFFFFu);
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(target.topLeft(), mask);
        return TRUE;
    }
    p.drawImage(target.topLeft(), img);
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int, COLORREF crMask)
{
    DeleteImageList();
    HBITMAP strip = ::LoadBitmap(nullptr, MAKEINTRESOURCE(nBitmapID));
    if (!strip || cx <= 0)
        return FALSE;
    BITMAP bm{};
    ::GetObject(strip, sizeof bm, &bm);
    // The strip's full height becomes the image height; only the width comes from the caller.
    m_hImageList = ImageList_Create(cx, bm.bmHeight, ILC_COLOR32 | ILC_MASK, 0, 0);
    if (m_hImageList)
        ImageList_AddMasked(m_hImageList, strip, crMask);
    // AddStrip has copied the pixels, so the list does not need the strip any more.
    DeleteObject(strip);
    return m_hImageList != nullptr;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return ImageList_Draw(m_hImageList, nImage, CDC::SafeHdc(pDC), pt.x, pt.y, nStyle);
}
