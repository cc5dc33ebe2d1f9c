// Layered windows (colour key, constant and per-pixel alpha) and AnimateWindow.
#include <QBitmap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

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

// The screen of the X display the program talks to: the number after the display's dot.
int LayeredDisplayScreen()
{
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return 0;
    const std::string name(display);
    const size_t colon = name.rfind(':');
    const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? 0 : std::atoi(name.c_str() + dot + 1);
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen it blends.
bool LayeredCompositorOnX()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    const std::string name = "_NET_WM_CM_S" + std::to_string(LayeredDisplayScreen());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return true;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner)
        return true;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

std::function<bool()>& LayeredCompositorOverride()
{
    static std::function<bool()> query;
    return query;
}

bool IsSeeThroughLayered(const WindowRec* w)
{
    if (!IsLayeredTopLevel(w) || w->layered == WindowRec::Layered::None)
        return false;
    if (LayeredOpacity(w) < 1.0)
        return true;
    return w->layered == WindowRec::Layered::Update && !(w->layeredFlags & ULW_OPAQUE);
}

// Our top-level windows below w, composed as the screen shows them, in w's window coordinates;
// black where none is (the desktop under the program is not ours to read).
QImage OwnWindowsBelow(const WindowRec* w)
{
    QImage canvas(w->rect.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    const std::vector<HWND> tops = TopLevels();
    const auto self = std::find(tops.begin(), tops.end(), w->hwnd);
    if (self == tops.end())
        return canvas;
    const QPoint origin = WindowOrigin(w);
    QPainter p(&canvas);
    for (auto it = tops.rbegin(); it != tops.rend() && *it != w->hwnd; ++it)
    {
        const WindowRec* o = Win(*it);
        if (!o || !(o->style & WS_VISIBLE) || o->state == ShowState::Minimized)
            continue;
        const QPoint at = WindowOrigin(o) - origin;
        if (!QRect(at, o->rect.size()).intersects(canvas.rect()))
            continue;
        const QImage image = ComposeWindowImage(*it);
        if (!image.isNull())
            p.drawImage(at, image);
    }
    return canvas;
}

// The windows that blend over a backdrop, taken again a little after what lies below changed:
// a live chart under a dimming mask repaints often, and one picture serves a burst of paints.
std::vector<HWND>& LayeredBlendingWindows()
{
    static std::vector<HWND> windows;
    return windows;
}

bool g_layeredRetakePending = false;
constexpr int kLayeredRetakeDelayMs = 250;

void RetakeLayeredBackdrops()
{
    g_layeredRetakePending = false;
    std::vector<HWND>& windows = LayeredBlendingWindows();
    for (auto it = windows.begin(); it != windows.end();)
    {
        WindowRec* w = Win(*it);
        if (!w || !w->widget || !(w->style & WS_VISIBLE) || !BlendsOverBackdrop(w))
        {
            if (w)
                w->backdrop = QImage();
            it = windows.erase(it);
            continue;
        }
        QImage fresh = OwnWindowsBelow(w);
        if (fresh != w->backdrop)
        {
            w->backdrop = std::move(fresh);
            w->backdropStale = false;
            w->widget->update();
        }
        ++it;
    }
}

} // namespace

bool BlendsOverBackdrop(const WindowRec* w)
{
    return IsSeeThroughLayered(w) && !pelvar::WindowSystemBlends();
}

void MarkBackdropStale(WindowRec* w)
{
    if (!w)
        return;
    w->backdropStale = true;
    if (w->widget && (w->exStyle & WS_EX_LAYERED) && !(w->style & WS_CHILD))
        w->widget->update();
}

void NoteShownChange(const WindowRec* w)
{
    const std::vector<HWND>& windows = LayeredBlendingWindows();
    if (windows.empty() || g_layeredRetakePending || !w)
        return;
    const HWND top = TopLevelOf(w->hwnd);
    if (std::find(windows.begin(), windows.end(), top) != windows.end())
        return;
    g_layeredRetakePending = true;
    QTimer::singleShot(kLayeredRetakeDelayMs, qApp, RetakeLayeredBackdrops);
}

void PaintLayeredWidget(WindowRec* w, QPainter& p, const QRegion& region)
{
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage shown = LayeredSurfaceImage(w);
    std::vector<HWND>& blending = LayeredBlendingWindows();
    const auto listed = std::find(blending.begin(), blending.end(), w->hwnd);
    if (w->backdropStale)
    {
        w->backdropStale = false;
        if (BlendsOverBackdrop(w))
        {
            w->backdrop = OwnWindowsBelow(w);
            if (listed == blending.end())
                blending.push_back(w->hwnd);
        }
        else
        {
            w->backdrop = QImage();
            if (listed != blending.end())
                blending.erase(listed);
        }
        ApplyLayeredOpacity(w);
    }
    if (w->backdrop.isNull())
    {
        // The constant alpha is the window's opacity, applied by the window system.
        for (const QRect& r : region)
            p.drawImage(r.topLeft(), shown, r);
    }
    else
    {
        // What lies below, then the surface over it at the constant alpha: the screen gets
        // opaque pixels that look as a compositor's blend would.
        for (const QRect& r : region)
            p.drawImage(r.topLeft(), w->backdrop, r);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setOpacity(LayeredOpacity(w));
        for (const QRect& r : region)
            p.drawImage(r.topLeft(), shown, r);
        p.setOpacity(1.0);
    }
    UpdateLayeredShape(w, shown);
}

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
    // The window system blends the whole window where it can (a compositing desktop). Where it
    // cannot, the window paints the blend itself over what lies below and asks for no opacity.
    if (w && w->widget && !(w->style & WS_CHILD))
        w->widget->setWindowOpacity(BlendsOverBackdrop(w) ? 1.0 : LayeredOpacity(w));
}

bool IsSeeThroughPixel(const WindowRec* w, const QPoint& pt)
{
    if (!IsLayeredTopLevel(w) || w->layered == WindowRec::Layered::None ||
        !w->image.valid(pt.x(), pt.y()))
        return false;
    const bool attributes = w->layered == WindowRec::Layered::Attributes;
    // A per-pixel window lets the mouse through where its alpha is 0, as Windows does.
    if (!attributes && !(w->layeredFlags & ULW_OPAQUE) && qAlpha(w->image.pixel(pt)) == 0)
        return true;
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
    const bool layered = IsLayeredTopLevel(w) && w->layered != WindowRec::Layered::None;
    const bool keyed = layered && (w->layeredFlags & (attributes ? LWA_COLORKEY : ULW_COLORKEY));
    const bool perPixel = layered && !attributes && !(w->layeredFlags & ULW_OPAQUE);
    QRegion shape;
    if ((keyed || perPixel) && !composed.isNull())
    {
        // The keyed pixels and those of alpha 0 are the transparent ones of the composed image:
        // the window shows what lies under them, and that takes their mouse. Any other alpha
        // belongs to the window, however faint. An image all transparent keeps the shape it
        // had: an empty mask would mean no shape at all.
        QImage solid = composed.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < solid.height(); ++y)
        {
            auto* line = reinterpret_cast<QRgb*>(solid.scanLine(y));
            for (int x = 0; x < solid.width(); ++x)
                line[x] = qAlpha(line[x]) ? 0xFF000000u : 0u;
        }
        shape = QRegion(QBitmap::fromImage(solid.createAlphaMask(Qt::ThresholdAlphaDither)));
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
    MarkBackdropStale(w);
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
    MarkBackdropStale(w);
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

bool WindowSystemBlends()
{
    if (const auto& query = LayeredCompositorOverride())
        return query();
    // Only an X server may lack a compositor; the offscreen platform keeps the opacity asked.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return LayeredCompositorOnX();
}

void SetCompositorQuery(std::function<bool()> query)
{
    LayeredCompositorOverride() = std::move(query);
    // Every see-through window looks again at how it is shown.
    for (HWND h : TopLevels())
        if (WindowRec* w = Win(h); w && (w->exStyle & WS_EX_LAYERED))
        {
            ApplyLayeredOpacity(w);
            MarkBackdropStale(w);
        }
}

DWORD GetShownWindowPixel(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    if (!w || !w->widget || (w->style & WS_CHILD) ||
        !QRect(QPoint(0, 0), w->rect.size()).contains(x, y))
        return 0;
    // The widget paints into a picture as it paints on the screen.
    const QImage shown = w->widget->grab(QRect(x, y, 1, 1)).toImage();
    if (shown.isNull())
        return 0;
    const QRgb p =
        qUnpremultiply(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(0, 0));
    return (static_cast<DWORD>(qAlpha(p)) << 24) | (static_cast<DWORD>(qRed(p)) << 16) |
           (static_cast<DWORD>(qGreen(p)) << 8) | static_cast<DWORD>(qBlue(p));
}

DWORD GetSurfaceWindowPixel(HWND hwnd, int x, int y)
{
    WindowRec* w = Win(hwnd);
    RealizeBacking(w);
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
    RealizeBacking(w);
    if (!w || !w->image.valid(x, y))
        return 0;
    const QImage shown = ComposedImage(w);
    const QRgb p =
        qUnpremultiply(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, y));
    return (static_cast<DWORD>(qAlpha(p)) << 24) | (static_cast<DWORD>(qRed(p)) << 16) |
           (static_cast<DWORD>(qGreen(p)) << 8) | static_cast<DWORD>(qBlue(p));
}

} // namespace pelvar
