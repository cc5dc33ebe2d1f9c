// Layered windows (colour key, constant and per-pixel alpha) and AnimateWindow.
#include <QBitmap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

bool IsLayeredTopLevel(const WindowRec* w)
{
    return w && (w->exStyle & WS_EX_LAYERED) && !(w->style & WS_CHILD);
}

inline QRgb Scale(QRgb p, int alpha)
{
    auto s = [alpha](int c) { return (c * alpha + 127) / 255; };
    return qRgba(s(qRed(p)), s(qGreen(p)), s(qBlue(p)), s(qAlpha(p)));
}

// The pixels of the bitmap selected into a DC, taken as Windows takes a 32-bit DIB for
// UpdateLayeredWindow: premultiplied alpha in the top byte; an image without alpha is opaque.
QImage SourcePixels(const QImage& src, const QRect& r, bool perPixel)
{
    QImage out;
    if (perPixel && (src.format() == QImage::Format_ARGB32 ||
                     src.format() == QImage::Format_ARGB32_Premultiplied))
    {
        // The words are used as they are: the program premultiplied them.
        const QImage view(src.constBits(), src.width(), src.height(), src.bytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
        out = view.copy(r);
    }
    else
    {
        out = src.copy(r).convertToFormat(QImage::Format_RGB32);
        out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return out;
}

} // namespace

QImage ComposedImage(const WindowRec* w, bool constantAlpha)
{
    if (!IsLayeredTopLevel(w) || w->layered == WindowRec::Layered::None || w->image.isNull())
        return w->image;
    QImage out = w->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool attributes = w->layered == WindowRec::Layered::Attributes;
    const bool keyed = w->layeredFlags & (attributes ? LWA_COLORKEY : ULW_COLORKEY);
    const bool faded =
        attributes ? (w->layeredFlags & LWA_ALPHA) != 0 : (w->layeredFlags & ULW_ALPHA) != 0;
    const bool opaque = attributes || (w->layeredFlags & ULW_OPAQUE);
    const QRgb key =
        qRgb(GetRValue(w->layeredKey), GetGValue(w->layeredKey), GetBValue(w->layeredKey));
    const int alpha = faded && constantAlpha ? w->layeredAlpha : 255;
    for (int y = 0; y < out.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
        {
            QRgb p = line[x];
            if (opaque)
                p |= 0xFF000000u; // what the program painted covers the window
            if (keyed && (p | 0xFF000000u) == (key | 0xFF000000u))
                p = 0;
            else if (alpha != 255)
                p = Scale(p, alpha);
            line[x] = p;
        }
    }
    return out;
}

QImage LayeredSurfaceImage(const WindowRec* w)
{
    const QImage client = ComposedImage(w, false);
    if (!HasNonClient(w) || w->ncImage.isNull())
        return client;
    // A layered window keeps its frame, as the system draws it for one with a caption.
    QImage out = w->ncImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(ClientOffset(w), client);
    return out;
}

double LayeredOpacity(const WindowRec* w)
{
    if (!IsLayeredTopLevel(w) || w->layered == WindowRec::Layered::None)
        return 1.0;
    const bool attributes = w->layered == WindowRec::Layered::Attributes;
    const bool faded =
        attributes ? (w->layeredFlags & LWA_ALPHA) != 0 : (w->layeredFlags & ULW_ALPHA) != 0;
    return faded ? w->layeredAlpha / 255.0 : 1.0;
}

void ApplyLayeredOpacity(WindowRec* w)
{
    // The window system blends the whole window where it can (a compositing desktop); where it
    // cannot, the window shows at full strength. Scaling the pixels instead would show as a
    // darkened, at alpha 0 a black, box on a screen that does not blend.
    if (w && w->widget && !(w->style & WS_CHILD))
        w->widget->setWindowOpacity(LayeredOpacity(w));
}

bool IsSeeThroughPixel(const WindowRec* w, const QPoint& pt)
{
    if (!IsLayeredTopLevel(w) || w->layered == WindowRec::Layered::None ||
        !w->image.valid(pt.x(), pt.y()))
        return false;
    const bool attributes = w->layered == WindowRec::Layered::Attributes;
    if (!(w->layeredFlags & (attributes ? LWA_COLORKEY : ULW_COLORKEY)))
        return false;
    const QRgb key =
        qRgb(GetRValue(w->layeredKey), GetGValue(w->layeredKey), GetBValue(w->layeredKey));
    return (w->image.pixel(pt) | 0xFF000000u) == (key | 0xFF000000u);
}

void UpdateLayeredShape(WindowRec* w, const QImage& composed)
{
    if (!w || !w->widget || (w->style & WS_CHILD))
        return;
    const bool attributes = w->layered == WindowRec::Layered::Attributes;
    const bool keyed = IsLayeredTopLevel(w) && w->layered != WindowRec::Layered::None &&
                       (w->layeredFlags & (attributes ? LWA_COLORKEY : ULW_COLORKEY));
    QRegion shape;
    if (keyed && !composed.isNull())
    {
        // The keyed pixels are the transparent ones of the composed image. An image all of key
        // keeps the shape it had: an empty mask would mean no shape at all.
        shape = QRegion(QBitmap::fromImage(composed.createAlphaMask(Qt::ThresholdAlphaDither)));
        if (shape.isEmpty())
            return;
    }
    if (shape == w->layeredShape)
        return;
    w->layeredShape = shape;
    // The offscreen platform has no shapes; the region kept answers for it.
    if (pelvar::IsOffscreenPlatform())
        return;
    if (shape.isEmpty())
        w->widget->clearMask();
    else
        w->widget->setMask(shape);
}

} // namespace pelvar::win

using namespace pelvar::win;

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags)
{
    WindowRec* w = Win(hwnd);
    if (!IsLayeredTopLevel(w))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->layered = WindowRec::Layered::Attributes;
    w->layeredFlags = dwFlags & (LWA_COLORKEY | LWA_ALPHA);
    w->layeredKey = crKey & 0xFFFFFF;
    w->layeredAlpha = bAlpha;
    ApplyLayeredOpacity(w);
    ShowImageOnScreen(w, QRegion(w->image.rect()));
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags)
{
    WindowRec* w = Win(hwnd);
    if (!IsLayeredTopLevel(w) || w->layered != WindowRec::Layered::Attributes)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcrKey)
        *pcrKey = w->layeredKey;
    if (pbAlpha)
        *pbAlpha = w->layeredAlpha;
    if (pdwFlags)
        *pdwFlags = w->layeredFlags;
    return TRUE;
}

BOOL UpdateLayeredWindow(HWND hWnd, HDC, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc,
                         COLORREF crKey, const struct _BLENDFUNCTION* pblend, DWORD dwFlags)
{
    WindowRec* w = Win(hWnd);
    if (!IsLayeredTopLevel(w) || w->layered == WindowRec::Layered::Attributes)
    {
        // Windows refuses a window set up with SetLayeredWindowAttributes as well.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool useBlend = (dwFlags & ULW_ALPHA) && pblend;
    const bool perPixel = useBlend && (pblend->AlphaFormat & AC_SRC_ALPHA);
    w->layered = WindowRec::Layered::Update;
    w->layeredFlags = dwFlags & (ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE);
    if (!perPixel)
        w->layeredFlags |= ULW_OPAQUE;
    w->layeredKey = crKey & 0xFFFFFF;
    w->layeredAlpha = useBlend ? pblend->SourceConstantAlpha : 255;
    if (pptDst || psize)
    {
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (!pptDst)
            flags |= SWP_NOMOVE;
        if (!psize)
            flags |= SWP_NOSIZE;
        SetWindowPos(hWnd, nullptr, pptDst ? pptDst->x : 0, pptDst ? pptDst->y : 0,
                     psize ? psize->cx : 0, psize ? psize->cy : 0, flags);
        if (!(w = Win(hWnd)))
            return FALSE;
    }
    if (hdcSrc)
    {
        DcRec* dc = Dc(hdcSrc);
        QImage* src = TargetImage(dc);
        if (!src)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const QPoint from = pptSrc ? QPoint(pptSrc->x, pptSrc->y) : QPoint(0, 0);
        const QImage pixels = SourcePixels(*src, QRect(from, w->image.size()), perPixel);
        w->image.fill(0);
        QPainter p(&w->image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, pixels);
    }
    w->update = QRegion();
    ApplyLayeredOpacity(w);
    ShowImageOnScreen(w, QRegion(w->image.rect()));
    return TRUE;
}

BOOL AnimateWindow(HWND hWnd, DWORD dwTime, DWORD dwFlags)
{
    WindowRec* w = Win(hWnd);
    if (!w)
        return FALSE;
    const bool hide = (dwFlags & AW_HIDE) != 0;
    const bool visible = (w->style & WS_VISIBLE) != 0;
    if (hide != visible)
        return FALSE;
    const bool fade = (dwFlags & AW_BLEND) && !(w->style & WS_CHILD) && w->widget &&
                      !pelvar::IsOffscreenPlatform() && dwTime > 0;
    if (!hide)
    {
        if (fade)
            w->widget->setWindowOpacity(0.0);
        ShowWindow(hWnd, (dwFlags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
        UpdateWindow(hWnd);
    }
    if (fade)
    {
        const qint64 total = std::min<DWORD>(dwTime, 1000);
        QElapsedTimer clock;
        clock.start();
        for (;;)
        {
            WindowRec* cur = Win(hWnd);
            if (!cur || !cur->widget)
                return FALSE;
            const double t = std::min<double>(1.0, double(clock.elapsed()) / double(total));
            cur->widget->setWindowOpacity(hide ? 1.0 - t : t);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (t >= 1.0)
                break;
            QThread::msleep(10);
        }
    }
    if (hide)
        ShowWindow(hWnd, SW_HIDE);
    if (WindowRec* cur = Win(hWnd); cur && cur->widget && fade)
        cur->widget->setWindowOpacity(LayeredOpacity(cur));
    return TRUE;
}

namespace pelvar
{

DWORD GetSurfaceWindowPixel(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    if (!w || w->image.isNull())
        return 0;
    const QImage surface = LayeredSurfaceImage(w);
    if (!surface.valid(x, y))
        return 0;
    const QRgb p =
        qUnpremultiply(surface.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, y));
    return (static_cast<DWORD>(qAlpha(p)) << 24) | (static_cast<DWORD>(qRed(p)) << 16) |
           (static_cast<DWORD>(qGreen(p)) << 8) | static_cast<DWORD>(qBlue(p));
}

double GetWindowOpacity(HWND hwnd)
{
    WindowRec* w = Win(hwnd);
    return (w && w->widget) ? w->widget->windowOpacity() : 1.0;
}

bool WindowShapeContains(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    if (!w || !w->widget || !QRect(QPoint(0, 0), w->widget->size()).contains(x, y))
        return false;
    return w->layeredShape.isEmpty() || w->layeredShape.contains(QPoint(x, y));
}

DWORD GetComposedWindowPixel(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    if (!w || !w->image.valid(x, y))
        return 0;
    const QImage shown = ComposedImage(w);
    const QRgb p =
        qUnpremultiply(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, y));
    return (static_cast<DWORD>(qAlpha(p)) << 24) | (static_cast<DWORD>(qRed(p)) << 16) |
           (static_cast<DWORD>(qGreen(p)) << 8) | static_cast<DWORD>(qBlue(p));
}

} // namespace pelvar
