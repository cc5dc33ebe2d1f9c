// Raster operations on the pixels themselves: BitBlt/StretchBlt/PatBlt with any ternary raster
// operation, AlphaBlend, TransparentBlt, GradientFill, the focus rectangle and DIB access.
// They work on the 32-bit words of the images, as GDI does, so XOR, masks and stamps give the
// exact values a program expects; only the source scaling of HALFTONE goes through Qt.
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

// Decides whether the top byte of a pixel word is kept. The writing functions that find it false
// force that byte to 0xFF, because Format_RGB32 expects opaque words. Just these two formats
// count, so a picture in some other format is treated as opaque.
bool ImageHasAlpha(const QImage& img)
{
    return img.format() == QImage::Format_ARGB32 ||
           img.format() == QImage::Format_ARGB32_Premultiplied;
}

// A COLORREF keeps red in the low byte and a QRgb keeps blue there, so the channels are swapped:
// 0x00336699 becomes 0xFF996633. The result has a top byte of 0xFF; code that compares or XORs
// colours must mask it off with 0xFFFFFF first.
QRgb ToQRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

namespace
{

// The part of a device rectangle that drawing may reach: inside the target and its clip.
QRegion Reachable(DcRec* dc, const QImage& img, const QRect& dev)
{
    // Cutting to the image comes first and is done with or without a clip. The pixel loops index
    // scan lines with no bounds check of their own, so they must run over this region and not over
    // the raw rectangle.
    QRegion r(dev.intersected(img.rect()));
    QRegion clip;
    if (EffectiveClip(dc, clip))
        r = r.intersected(clip);
    return r;
}

// The pixels from (x, y) over w by h; a negative size extends the other way.
QRect NormRect(int x, int y, int w, int h)
{
    // Example: x = 10 with w = -4 gives left 6 and width 4, the pixels 6 to 9. The sign is lost
    // here, so the caller has to work out mirroring from the original sizes.
    int l = std::min(x, x + w), t = std::min(y, y + h);
    return QRect(l, t, std::abs(w), std::abs(h));
}

// The nominal depth, not the storage: pixels are handled as 32-bit words whatever it says. It
// serves to spot monochrome bitmaps for ConvertDepth. A DC that is not a memory DC, or one with no
// valid bitmap, counts as 32.
int BitsPixel(DcRec* dc)
{
    if (dc->kind != DcKind::Memory)
        return 32;
    GdiObject* b = ObjOf(dc->st.bitmap, GdiType::Bitmap);
    return b ? b->bitsPixel : 32;
}

// The source pixels that land on a destination of size dst: the source rectangle (device
// coordinates of the source, may reach outside it: those pixels read as black), mirrored and
// scaled by picking the nearest source pixel, or smoothed for HALFTONE.
QImage SourcePixels(const QImage& src, const QRect& srcRect, QSize dst, bool mirrorX, bool mirrorY,
                    bool smooth)
{
    // QImage::copy fills the area outside the picture with zero words, which is where the black
    // comes from. It also makes a separate picture, so a blit within one image reads pixels that
    // the writing loop cannot have changed yet.
    QImage part = src.copy(srcRect);
    // Raw words: a premultiplied picture (a layered window's) is read as it is stored.
    if (part.format() == QImage::Format_ARGB32_Premultiplied)
        part.reinterpretAsFormat(QImage::Format_ARGB32);
    // After this the words are RGB32 or ARGB32, so the callers can cast rows to QRgb whatever
    // format the source had.
    if (part.format() != QImage::Format_RGB32 && part.format() != QImage::Format_ARGB32)
        part = part.convertToFormat(ImageHasAlpha(part) ? QImage::Format_ARGB32
                                                        : QImage::Format_RGB32);
    if (part.size() == dst && !mirrorX && !mirrorY)
        return part;
    // Smoothing is needed only when the size changes; a mirrored copy of equal size falls through
    // to the exact picking below. Averaging premultiplied words keeps the colour of transparent
    // pixels from bleeding into their neighbours. The wrapper image shares the memory of part, so
    // part has to stay alive until scaled() has made its own picture.
    if (smooth && part.size() != dst)
    {
        // The words are treated as premultiplied, as blends read them.
        QImage pm(part.constBits(), part.width(), part.height(), part.bytesPerLine(),
                  part.format() == QImage::Format_ARGB32 ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
        QImage scaled = pm.scaled(dst, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .mirrored(mirrorX, mirrorY);
        // Only the label changes back, the words stay as they are. A real conversion would divide
        // the colours by alpha, and AlphaBlend expects them still multiplied.
        if (scaled.format() == QImage::Format_ARGB32_Premultiplied)
            scaled.reinterpretAsFormat(QImage::Format_ARGB32);
        return scaled;
    }
    QImage out(dst, part.format());
    const int sw = part.width(), sh = part.height();
    // The source columns are the same for each row, so they are worked out once, mirroring
    // included.
    std::vector<int> xs(static_cast<size_t>(dst.width()));
    for (int x = 0; x < dst.width(); ++x)
    {
        // Takes the source pixel under the centre of the destination pixel. Growing 2 to 4 picks
        // 0, 0, 1, 1; shrinking 4 to 2 picks 1 and 3. The result stays below sw, since 2x + 1 is
        // less than twice the destination width, and the 64-bit product cannot overflow for large
        // pictures.
        int sx = static_cast<int>((2LL * x + 1) * sw / (2LL * dst.width()));
        xs[static_cast<size_t>(x)] = mirrorX ? sw - 1 - sx : sx;
    }
    for (int y = 0; y < dst.height(); ++y)
    {
        int sy = static_cast<int>((2LL * y + 1) * sh / (2LL * dst.height()));
        if (mirrorY)
            sy = sh - 1 - sy;
        const auto* in = reinterpret_cast<const QRgb*>(part.constScanLine(sy));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dst.width(); ++x)
            o[x] = in[xs[static_cast<size_t>(x)]];
    }
    return out;
}

// A monochrome source takes the destination's colours (black: text colour, white: background
// colour); a monochrome destination turns the source's background colour white, all else black.
void ConvertDepth(DcRec* src, DcRec* dst, QImage& part)
{
    // Only a change between monochrome and colour needs work; 24 and 32 bits share the same words
    // and pass unchanged. It runs after scaling, on the private copy, so the source bitmap itself
    // is not recoloured.
    bool srcMono = BitsPixel(src) == 1, dstMono = BitsPixel(dst) == 1;
    if (srcMono == dstMono)
        return;
    if (srcMono)
    {
        // Both colours come from the destination DC here, while the opposite direction below takes
        // its key from the source DC.
        QRgb fg = ToQRgb(dst->st.textColor), bg = ToQRgb(dst->st.bkColor);
        for (int y = 0; y < part.height(); ++y)
        {
            auto* l = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                l[x] = (l[x] & 0xFFFFFF) ? bg : fg;
        }
        return;
    }
    // The match is exact on the three colour bytes, so a pixel one step away from the background
    // colour turns black. The top byte is masked on both sides because it may differ between
    // formats.
    QRgb key = ToQRgb(src->st.bkColor) & 0xFFFFFF;
    for (int y = 0; y < part.height(); ++y)
    {
        auto* l = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            l[x] = (l[x] & 0xFFFFFF) == key ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

// The DC's brush laid over a device rectangle (hatches on the background colour).
QImage PatternPixels(DcRec* dc, const QRect& dev, bool* solid, QRgb* solidColor, bool* isNull)
{
    // There are three outcomes: a null brush sets isNull, a solid one returns an empty image and
    // its colour, and the rest return a picture of dev's size. Callers test isNull first, since
    // solid is set for a null brush too.
    QBrush b = MakeQBrush(dc, dc->st.brush, isNull);
    *solid = b.style() == Qt::SolidPattern || *isNull;
    *solidColor = *isNull ? 0xFF000000u : (b.color().rgb() | 0xFF000000u);
    if (*solid)
        return QImage();
    QImage pat(dev.size(), QImage::Format_RGB32);
    pat.fill(ToQColor(dc->st.bkColor));
    QPainter p(&pat);
    // The picture starts at dev's corner, so the brush origin is shifted back by that corner. With
    // the origin at 0 and dev starting at x = 13 it becomes -13, and picture column 3 shows
    // pattern column 16, the device column it lands on. Neighbouring fills therefore join without
    // a seam.
    p.setBrushOrigin(dc->st.brushOrg - dev.topLeft());
    p.fillRect(pat.rect(), b);
    return pat;
}

// Bit i of code is the result for one mix of input bits, with i = 4P + 2S + D. Code 0xCC has bits
// 2, 3, 6 and 7 set, exactly those where S is 1, so it yields S. The cases are shortcuts for the
// general loop below and must give the same values as it does.
inline uint32_t Rop3(uint32_t code, uint32_t P, uint32_t S, uint32_t D)
{
    switch (code)
    {
    case 0xCC:
        return S;
    case 0xF0:
        return P;
    case 0x88:
        return S & D;
    case 0xEE:
        return S | D;
    case 0x66:
        return S ^ D;
    case 0xC0:
        return P & S;
    case 0xE2:
        // Where a bit of S is 1 the result is P, elsewhere D stays: the source acts as a mask for
        // the brush.
        return ((D ^ P) & S) ^ D;
    case 0x5A:
        return P ^ D;
    case 0x55:
        return ~D;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFFFFu;
    }
    uint32_t r = 0;
    // Each set bit of code adds the positions where P, S and D have just that mix, so all 32 bits
    // of the word are worked out at once.
    for (uint32_t i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
    return r;
}

// Compares the table entries for S = 1 with those for S = 0; if they agree, the source cannot
// matter. For 0xCC it compares 0x33 with 0 and answers true; for 0x5A both sides are 0x12 and it
// answers false.
bool UsesSource(uint32_t code)
{
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The high four entries have P = 1 and the low four P = 0. For 0x5A they are 5 and 0xA, so the
// pattern counts; for 0xCC both are 0xC and no brush is needed.
bool UsesPattern(uint32_t code)
{
    return ((code >> 4) & 0x0F) != (code & 0x0F);
}

// Applies a ternary raster operation over dev (device coordinates of dst). The source pixel
// of dev's top-left corner is srcOrigin in src; the pattern image has dev's size.
void ApplyRop3(DcRec* dst, QImage& img, const QRect& dev, uint32_t code, const QImage* src,
               QPoint srcOrigin, QRgb patColor, const QImage* pat)
{
    // The source rows are read without a range check, so the caller must supply a source that
    // covers dev's whole size from srcOrigin. StretchBlt does so by testing containment or by
    // building a picture of exactly that size.
    QRegion reach = Reachable(dst, img, dev);
    const bool keepAlpha = ImageHasAlpha(img);
    const bool srcOpaque = src && src->format() == QImage::Format_RGB32;
    for (const QRect& r : reach)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
            // The row pointers are shifted so that they can be indexed with the device x. With dev
            // starting at 20 and srcOrigin.x() at 3, s[20] is source pixel 3. They are meaningful
            // only for x inside dev.
            const QRgb* s = src ? reinterpret_cast<const QRgb*>(
                                      src->constScanLine(y - dev.top() + srcOrigin.y())) -
                                      dev.left() + srcOrigin.x()
                                : nullptr;
            const QRgb* pp =
                pat ? reinterpret_cast<const QRgb*>(pat->constScanLine(y - dev.top())) - dev.left()
                    : nullptr;
            // A plain copy skips the operation and moves whole runs. memcpy needs ranges that do
            // not overlap, which holds because StretchBlt passes the source image directly only
            // when it is not the target image.
            if (code == 0xCC && s)
            {
                std::memcpy(d + r.left(), s + r.left(), static_cast<size_t>(r.width()) * 4);
                // An ARGB32 source may carry a top byte other than 0xFF, which must not reach an
                // opaque target. An RGB32 source has it set already, so the second pass is saved.
                if (!keepAlpha && !srcOpaque)
                    for (int x = r.left(); x <= r.right(); ++x)
                        d[x] |= 0xFF000000u;
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x)
            {
                // Without a pattern picture the solid colour stands for each pixel. When the
                // target keeps alpha, the top byte goes through the operation like the colours do.
                uint32_t P = pp ? pp[x] : patColor;
                uint32_t S = s ? s[x] : 0;
                uint32_t v = Rop3(code, P, S, d[x]);
                d[x] = keepAlpha ? v : (v | 0xFF000000u);
            }
        }
    }
}

} // namespace

} // namespace pelvar::win

using namespace pelvar::win;

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop)
{
    DcRec* dst = Dc(hdcDest);
    if (!dst)
        return FALSE;
    // The operation's table is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC. The other bits
    // are ignored, so flags such as CAPTUREBLT change nothing.
    const uint32_t code = (rop >> 16) & 0xFF;
    // The source DC is looked up only if the operation reads it. That lets PatBlt pass a null
    // handle and zero source sizes without failing the checks that follow.
    const bool needSrc = UsesSource(code);
    DcRec* src = needSrc ? Dc(hdcSrc) : nullptr;
    QImage* srcImg = src ? TargetImage(src) : nullptr;
    if (needSrc && (!srcImg || srcImg->isNull()))
        return FALSE;
    if (wDest == 0 || hDest == 0 || (needSrc && (wSrc == 0 || hSrc == 0)))
        return TRUE;
    QRect logical = NormRect(xDest, yDest, wDest, hDest);
    // Only the origins are applied; sizes are taken as device pixels.
    QRect dev = logical.translated(dst->st.viewportOrg - dst->st.windowOrg);
    // Recording comes before the target image and the clip are looked at, so a call is noted with
    // its full rectangle even if it changes no pixel.
    if (dst->recording)
    {
        bool noBrush = false;
        QBrush b = MakeQBrush(dst, dst->st.brush, &noBrush);
        COLORREF brushColor = noBrush ? CLR_INVALID : FromQRgb(b.color().rgb());
        Record(dst, needSrc ? "BitBlt" : "PatBlt", dev, {}, {}, needSrc ? 0 : brushColor);
    }
    QImage* img = TargetImage(dst);
    if (!img || img->isNull())
        return TRUE;
    // Leaves before the source is copied or scaled, work that would be wasted on a fully clipped
    // blit.
    if (Reachable(dst, *img, dev).isEmpty())
        return TRUE;
    // Declared out here because srcPixels may point at it and ApplyRop3 reads through that pointer
    // later.
    QImage part;
    const QImage* srcPixels = nullptr;
    QPoint srcOrigin;
    if (needSrc)
    {
        QPoint sp = LogicalToDevice(src, QPoint(xSrc, ySrc));
        QRect srcRect = NormRect(sp.x(), sp.y(), wSrc, hSrc);
        // Negative sizes on both sides cancel out, and only one of the two mirrors. BitBlt passes
        // the same size twice, so it never mirrors.
        bool mirrorX = (wDest < 0) != (wSrc < 0);
        bool mirrorY = (hDest < 0) != (hSrc < 0);
        // Each condition stands for something the direct path leaves out: scaling, mirroring,
        // black outside the source, depth conversion, format conversion and a private copy for
        // overlapping moves. Dropping one would give wrong pixels or reads beyond the source.
        const bool direct = srcRect.size() == dev.size() && !mirrorX && !mirrorY &&
                            srcImg->rect().contains(srcRect) && BitsPixel(src) == BitsPixel(dst) &&
                            (srcImg->format() == QImage::Format_RGB32 ||
                             srcImg->format() == QImage::Format_ARGB32) &&
                            srcImg != img;
        if (direct)
        {
            // The common copy: straight from the source, no intermediate picture.
            srcPixels = srcImg;
            srcOrigin = srcRect.topLeft();
        }
        else
        {
            part = SourcePixels(*srcImg, srcRect, dev.size(), mirrorX, mirrorY,
                                dst->st.stretchMode == HALFTONE);
            ConvertDepth(src, dst, part);
            srcPixels = &part;
        }
    }
    bool solid = true, isNull = false;
    QRgb patColor = 0;
    QImage pat;
    if (UsesPattern(code))
    {
        pat = PatternPixels(dst, dev, &solid, &patColor, &isNull);
        if (isNull)
            return TRUE; // a null brush leaves pattern operations undone
    }
    ApplyRop3(dst, *img, dev, code, srcPixels, srcOrigin, patColor, pat.isNull() ? nullptr : &pat);
    TouchWindowImage(dst);
    return TRUE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    // Operations that need a source are refused here, so the zero source arguments below are never
    // used.
    if (UsesSource((rop >> 16) & 0xFF))
        return FALSE;
    return StretchBlt(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

BOOL TransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                    int ySrc, int wSrc, int hSrc, UINT crTransparent)
{
    DcRec* dst = Dc(hdcDest);
    DcRec* src = Dc(hdcSrc);
    QImage* srcImg = src ? TargetImage(src) : nullptr;
    // Negative sizes fail here and in AlphaBlend, while StretchBlt takes them as mirroring.
    if (!dst || !srcImg || srcImg->isNull() || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0)
        return FALSE;
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    QRect dev =
        QRect(xDest, yDest, wDest, hDest).translated(dst->st.viewportOrg - dst->st.windowOrg);
    if (dst->recording)
        Record(dst, "TransparentBlt", dev, {}, {}, crTransparent);
    QImage* img = TargetImage(dst);
    if (!img || img->isNull())
        return TRUE;
    QPoint sp = LogicalToDevice(src, QPoint(xSrc, ySrc));
    // Smoothing is off whatever the stretch mode: averaged edge pixels would no longer equal the
    // key and would leave a fringe of mixed colour.
    QImage part =
        SourcePixels(*srcImg, QRect(sp, QSize(wSrc, hSrc)), dev.size(), false, false, false);
    const QRgb key = ToQRgb(crTransparent) & 0xFFFFFF;
    for (const QRect& r : Reachable(dst, *img, dev))
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* d = reinterpret_cast<QRgb*>(img->scanLine(y));
            const auto* s = reinterpret_cast<const QRgb*>(part.constScanLine(y - dev.top()));
            for (int x = r.left(); x <= r.right(); ++x)
            {
                QRgb v = s[x - dev.left()];
                // The key is compared without the top byte. Pixels that are copied become opaque
                // even in a target that keeps alpha.
                if ((v & 0xFFFFFF) != key)
                    d[x] = v | 0xFF000000u;
            }
        }
    TouchWindowImage(dst);
    return TRUE;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, BLENDFUNCTION ftn)
{
    DcRec* dst = Dc(hdcDest);
    DcRec* src = Dc(hdcSrc);
    QImage* srcImg = src ? TargetImage(src) : nullptr;
    if (!dst || !srcImg || srcImg->isNull() || ftn.BlendOp != AC_SRC_OVER || wDest < 0 ||
        hDest < 0 || wSrc < 0 || hSrc < 0)
        return FALSE;
    QPoint sp = LogicalToDevice(src, QPoint(xSrc, ySrc));
    QRect srcRect(sp, QSize(wSrc, hSrc));
    // As GDI: a source rectangle reaching outside the source fails.
    if (!srcImg->rect().contains(srcRect) && !srcRect.isEmpty())
        return FALSE;
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;
    QRect dev =
        QRect(xDest, yDest, wDest, hDest).translated(dst->st.viewportOrg - dst->st.windowOrg);
    if (dst->recording)
        Record(dst, "AlphaBlend", dev);
    QImage* img = TargetImage(dst);
    if (!img || img->isNull())
        return TRUE;
    QImage part =
        SourcePixels(*srcImg, srcRect, dev.size(), false, false, dst->st.stretchMode == HALFTONE);
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
    const bool srcHasAlpha = ImageHasAlpha(part);
    const uint32_t sca = ftn.SourceConstantAlpha;
    const bool keepAlpha = ImageHasAlpha(*img);
    // Divides by 255 rounding to the nearest: 127 gives 0 and 128 gives 1. The inputs stay at or
    // below 255 * 255, so 32 bits are ample.
    auto div255 = [](uint32_t v) { return (v + 127) / 255; };
    for (const QRect& r : Reachable(dst, *img, dev))
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* d = reinterpret_cast<QRgb*>(img->scanLine(y));
            const auto* s = reinterpret_cast<const QRgb*>(part.constScanLine(y - dev.top()));
            for (int x = r.left(); x <= r.right(); ++x)
            {
                QRgb sv = s[x - dev.left()];
                QRgb dv = d[x];
                uint32_t sr = qRed(sv), sg = qGreen(sv), sb = qBlue(sv);
                uint32_t sa = srcHasAlpha ? static_cast<uint32_t>(qAlpha(sv)) : 255u;
                uint32_t rr, rg, rb, ra;
                // The source colours are already multiplied by their alpha, so only the constant
                // alpha is applied to them. Source 128 with alpha 128 over 100, at constant 255:
                // inv is 127, the target adds 50, the result is 178. The limit of 255 catches
                // colours larger than their alpha, which would otherwise spill into the next
                // channel.
                if (perPixel)
                {
                    sr = div255(sr * sca);
                    sg = div255(sg * sca);
                    sb = div255(sb * sca);
                    sa = div255(sa * sca);
                    uint32_t inv = 255 - sa;
                    rr = std::min<uint32_t>(255, sr + div255(qRed(dv) * inv));
                    rg = std::min<uint32_t>(255, sg + div255(qGreen(dv) * inv));
                    rb = std::min<uint32_t>(255, sb + div255(qBlue(dv) * inv));
                    ra = std::min<uint32_t>(255, sa + div255(qAlpha(dv) * inv));
                }
                else
                {
                    // One weight for the whole picture, and the source's own alpha does not affect
                    // the colours. Source 200 over 100 at constant 128 gives (25600 + 12700) /
                    // 255, rounded to 150. The weights add up to 255, so no limit is needed.
                    uint32_t inv = 255 - sca;
                    rr = div255(sr * sca + qRed(dv) * inv);
                    rg = div255(sg * sca + qGreen(dv) * inv);
                    rb = div255(sb * sca + qBlue(dv) * inv);
                    ra = div255(sa * sca + qAlpha(dv) * inv);
                }
                d[x] = qRgba(static_cast<int>(rr), static_cast<int>(rg), static_cast<int>(rb),
                             keepAlpha ? static_cast<int>(ra) : 255);
            }
        }
    TouchWindowImage(dst);
    return TRUE;
}

BOOL GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                  ULONG ulMode)
{
    DcRec* dc = Dc(hdc);
    if (!dc || !pVertex || !pMesh)
        return FALSE;
    // Triangles are not used by the program.
    if (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V)
        return FALSE;
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    QImage* img = TargetImage(dc);
    if (!img || img->isNull())
        return TRUE;
    const bool keepAlpha = ImageHasAlpha(*img);
    const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
    for (ULONG i = 0; i < nMesh; ++i)
    {
        if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex)
            return FALSE;
        TRIVERTEX a = pVertex[rects[i].UpperLeft], b = pVertex[rects[i].LowerRight];
        // The colours run from the vertex at the lower coordinate to the other.
        if ((horizontal && a.x > b.x) || (!horizontal && a.y > b.y))
            std::swap(a, b);
        // QRect takes its second corner as inside, while the right and bottom edges of the
        // gradient are not painted, hence the -1. Vertices sharing an x or y give an empty
        // rectangle; skipping it also keeps span from being zero in the division.
        QRect logical(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                      QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
        if (logical.isEmpty())
            continue;
        QRect dev = logical.translated(dc->st.viewportOrg - dc->st.windowOrg);
        if (dc->recording)
            Record(dc, "GradientFill", dev, {}, {}, RGB(a.Red >> 8, a.Green >> 8, a.Blue >> 8));
        const int span = horizontal ? dev.width() : dev.height();
        auto at = [&](int k) -> QRgb
        {
            auto mix = [&](COLOR16 c0, COLOR16 c1)
            {
                // Red from 0 to 0xFF00 across 4 pixels gives 0, 63, 127 and 191: the end colour
                // itself belongs to the edge that is not painted. The channels have 16 bits, and
                // the 64-bit product holds them times any k. The shift then keeps the high byte.
                long long v = c0 + (static_cast<long long>(c1) - c0) * k / span;
                return static_cast<int>(v >> 8);
            };
            return qRgba(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue),
                         keepAlpha ? mix(a.Alpha, b.Alpha) : 255);
        };
        for (const QRect& r : Reachable(dc, *img, dev))
            for (int y = r.top(); y <= r.bottom(); ++y)
            {
                auto* d = reinterpret_cast<QRgb*>(img->scanLine(y));
                if (horizontal)
                    for (int x = r.left(); x <= r.right(); ++x)
                        d[x] = at(x - dev.left());
                else
                {
                    QRgb v = at(y - dev.top());
                    for (int x = r.left(); x <= r.right(); ++x)
                        d[x] = v;
                }
            }
    }
    TouchWindowImage(dc);
    return TRUE;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc)
{
    DcRec* dc = Dc(hDC);
    if (!dc || !lprc)
        return FALSE;
    QRect dev = ToQRect(*lprc).normalized().translated(dc->st.viewportOrg - dc->st.windowOrg);
    if (dc->recording)
        Record(dc, "DrawFocusRect", dev, {}, {}, dc->st.textColor);
    QImage* img = TargetImage(dc);
    if (!img || img->isNull() || dev.width() < 1 || dev.height() < 1)
        return TRUE;
    // A one-pixel frame of alternate dots, each XORed with the background or the text colour
    // as a checkered pattern brush would.
    const QRgb onDot = ToQRgb(dc->st.bkColor) & 0xFFFFFF;
    const QRgb offDot = ToQRgb(dc->st.textColor) & 0xFFFFFF;
    QRegion frame(dev);
    // If the rectangle is at most two pixels wide or high, the inner part is empty and the whole
    // of it is frame. The rectangles of a region do not overlap, so corners are XORed once and do
    // not cancel out.
    frame = frame.subtracted(QRegion(dev.adjusted(1, 1, -1, -1)));
    QRegion reach = Reachable(dc, *img, dev).intersected(frame);
    for (const QRect& r : reach)
        for (int y = r.top(); y <= r.bottom(); ++y)
        {
            auto* d = reinterpret_cast<QRgb*>(img->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                d[x] ^= ((x + y) & 1) == 0 ? onDot : offDot;
        }
    TouchWindowImage(dc);
    return TRUE;
}

// ---- DIBs ----

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE, DWORD)
{
    // Cleared before the checks, so a failed call leaves the caller with a null pointer and not a
    // stale one.
    if (ppvBits)
        *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (w <= 0 || ht <= 0 || h.biCompression != BI_RGB ||
        (h.biBitCount != 32 && h.biBitCount != 24))
        return nullptr;
    // The product is taken in 64 bits before the comparison, since two valid ints can overflow 32.
    // Passing it also keeps the row size w * 4 within an int.
    if (static_cast<long long>(w) * ht > (1LL << 28))
        return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Bitmap;
    o->bitsPixel = h.biBitCount;
    // The rows live in a buffer of ours that the caller writes directly; they are kept top-down
    // whatever the sign of biHeight.
    o->pixelStore.assign(static_cast<size_t>(w) * ht, 0);
    // The image does not own its pixels, it points into pixelStore. That buffer must not be
    // resized or freed while the image is in use, and the caller's pointer depends on it as well.
    o->image = QImage(reinterpret_cast<uchar*>(o->pixelStore.data()), w, ht, w * 4,
                      h.biBitCount == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The buffer starts as zeros, which is fully transparent for ARGB32, but an RGB32 picture
    // needs 0xFF in the top byte.
    if (h.biBitCount == 24)
        o->image.fill(0xFF000000u);
    if (ppvBits)
        *ppvBits = o->pixelStore.data();
    return static_cast<HBITMAP>(NewObj(std::move(o)));
}

namespace
{
// Rows of a DIB of the given header: bytes per row and whether the first row is the bottom.
bool DibLayout(const BITMAPINFOHEADER& h, int* stride, bool* bottomUp)
{
    if (h.biCompression != BI_RGB || (h.biBitCount != 32 && h.biBitCount != 24))
        return false;
    *stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
    *bottomUp = h.biHeight > 0;
    return true;
}
} // namespace

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
              UINT usage)
{
    GdiObject* b = ObjOf(hbm, GdiType::Bitmap);
    if (!b || !lpbmi || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    const QImage& img = b->image;
    // Without a buffer this is a query: the header is filled in and the height returned. With a
    // buffer the header is input instead, and gives the format and size the caller wants.
    if (!lpvBits)
    {
        // Describes the bitmap as a 32-bit bottom-up DIB.
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = img.width();
        h.biHeight = img.height();
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(img.width() * 4 * img.height());
        return img.height();
    }
    int stride = 0;
    bool bottomUp = false;
    if (!DibLayout(h, &stride, &bottomUp) || h.biWidth <= 0)
        return 0;
    const int rows = bottomUp ? h.biHeight : -h.biHeight;
    int copied = 0;
    for (UINT i = 0; i < cLines; ++i)
    {
        // Scan line numbers count from the bottom for bottom-up DIBs.
        int line = static_cast<int>(start + i);
        if (line >= rows)
            break;
        int y = bottomUp ? rows - 1 - line : line;
        auto* out = static_cast<BYTE*>(lpvBits) + static_cast<size_t>(i) * stride;
        // Clears the padding, the pixels right of a narrower bitmap and whole rows below its end.
        // Such empty rows still count as copied.
        std::memset(out, 0, static_cast<size_t>(stride));
        if (y < img.height())
        {
            const auto* in = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            int n = std::min(h.biWidth, img.width());
            for (int x = 0; x < n; ++x)
            {
                QRgb v = in[x];
                BYTE* px = out + x * (h.biBitCount / 8);
                px[0] = static_cast<BYTE>(qBlue(v));
                px[1] = static_cast<BYTE>(qGreen(v));
                px[2] = static_cast<BYTE>(qRed(v));
                // Only a picture with alpha hands out its top byte; for others it is 0, although
                // the stored words hold 0xFF.
                if (h.biBitCount == 32)
                    px[3] = ImageHasAlpha(img) ? static_cast<BYTE>(qAlpha(v)) : 0;
            }
        }
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
              const BITMAPINFO* lpbmi, UINT ColorUse)
{
    GdiObject* b = ObjOf(hbm, GdiType::Bitmap);
    if (!b || !lpbmi || !lpBits || ColorUse != DIB_RGB_COLORS)
        return 0;
    const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    int stride = 0;
    bool bottomUp = false;
    if (!DibLayout(h, &stride, &bottomUp) || h.biWidth <= 0)
        return 0;
    QImage& img = b->image;
    const int rows = bottomUp ? h.biHeight : -h.biHeight;
    const bool keepAlpha = ImageHasAlpha(img);
    int copied = 0;
    for (UINT i = 0; i < cLines; ++i)
    {
        int line = static_cast<int>(start + i);
        if (line >= rows)
            break;
        int y = bottomUp ? rows - 1 - line : line;
        // Rows that fall outside the bitmap are passed over and not counted, so the result can be
        // smaller than the number of lines given.
        if (y >= img.height())
            continue;
        const auto* in = static_cast<const BYTE*>(lpBits) + static_cast<size_t>(i) * stride;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        int n = std::min(h.biWidth, img.width());
        for (int x = 0; x < n; ++x)
        {
            const BYTE* px = in + x * (h.biBitCount / 8);
            // Byte 3 is read only from 32-bit input: in 24-bit rows it is the next pixel's blue,
            // or lies past the last one.
            int a = (h.biBitCount == 32 && keepAlpha) ? px[3] : 255;
            out[x] = qRgba(px[2], px[1], px[0], a);
        }
        ++copied;
    }
    return copied;
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits)
{
    GdiObject* b = ObjOf(hbit, GdiType::Bitmap);
    if (!b || !lpvBits || cb <= 0)
        return 0;
    const QImage& img = b->image;
    // Sizes count four bytes per pixel whatever depth the bitmap reports, and rows run from the
    // top without padding. With a width of 10 and cb = 100, two full rows and 20 bytes of the
    // third are copied.
    LONG total = static_cast<LONG>(img.width() * 4 * img.height());
    LONG n = std::min(cb, total);
    LONG done = 0;
    for (int y = 0; y < img.height() && done < n; ++y)
    {
        LONG part = std::min<LONG>(n - done, img.width() * 4);
        std::memcpy(static_cast<BYTE*>(lpvBits) + done, img.constScanLine(y),
                    static_cast<size_t>(part));
        done += part;
    }
    return done;
}

LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits)
{
    GdiObject* b = ObjOf(hbm, GdiType::Bitmap);
    if (!b || !pvBits)
        return 0;
    QImage& img = b->image;
    LONG total = static_cast<LONG>(img.width() * 4 * img.height());
    LONG n = std::min<LONG>(static_cast<LONG>(cb), total);
    LONG done = 0;
    const bool keepAlpha = ImageHasAlpha(img);
    for (int y = 0; y < img.height() && done < n; ++y)
    {
        LONG part = std::min<LONG>(n - done, img.width() * 4);
        std::memcpy(img.scanLine(y), static_cast<const BYTE*>(pvBits) + done,
                    static_cast<size_t>(part));
        // The caller's top bytes may hold anything, so they are set again for an opaque picture.
        // The pass covers the full row even after a partial copy, which does no harm to words
        // already opaque.
        if (!keepAlpha)
        {
            auto* l = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                l[x] |= 0xFF000000u;
        }
        done += part;
    }
    return done;
}

BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize)
{
    // The size returned does not depend on the bitmap, but an invalid handle still fails.
    if (!ObjOf(hbit, GdiType::Bitmap) || !lpsize)
        return FALSE;
    *lpsize = SIZE{0, 0}; // never set by the program: GDI reports zero
    return TRUE;
}
