// The desktop as a user meets it (DesktopInput.h). On X11 everything goes over Qt's own
// connection: input through the XTEST extension, pixels read from the root window, stacking
// from the server's tree with the window manager's frames in it. Elsewhere the input functions
// refuse and the screen is composed from our own windows.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/user/DesktopInput.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WinWidget.h"
#include "platform/win/user/qt/WindowShared.h"

namespace pelvar::win
{

namespace
{

// xcb replies are malloc'ed.
struct FreeReply
{
    void operator()(void* p) const { std::free(p); }
};
// An empty Reply stands for a failed request, so each caller tests the pointer before it reads
// through it. The deleter does not run for null.
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Null without a Qt application, on the offscreen platform and where Qt does not run on X11.
// Capture and stacking functions take null as the sign to work from our own windows. The
// connection stays Qt's: nothing here closes it.
xcb_connection_t* DesktopConnection()
{
    if (!qGuiApp || pelvar::IsOffscreenPlatform())
        return nullptr;
    auto* app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return app ? app->connection() : nullptr;
}

// Takes the first screen the server lists, null when it lists none. The record lies inside the
// connection's setup data, so it is not freed.
xcb_screen_t* DesktopScreen(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data : nullptr;
}

// The connection when the server has the test extension, else null.
xcb_connection_t* InputConnection()
{
    xcb_connection_t* c = DesktopConnection();
    if (!c)
        return nullptr;
    // The extension data is cached in the connection and belongs to it, hence a plain pointer and
    // not a Reply, which would free it.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext && ext->present ? c : nullptr;
}

// The X key symbol of a virtual key; 0 for one without.
uint32_t DesktopKeySym(UINT vk)
{
    // Letters map to the lower-case symbol, which stands in the plain column of the key map: 'C'
    // (0x43) gives 'a' + 2 = 'c'. The upper-case symbol would be found only with Shift.
    if (vk >= 'A' && vk <= 'Z')
        return 'a' + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return vk;
    // Function keys run in the same order on both sides: VK_F5 is 4 past VK_F1 and gives 0xFFC2.
    if (vk >= VK_F1 && vk <= VK_F12)
        return 0xFFBE + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return 0xFFB0 + (vk - VK_NUMPAD0);
    struct Pair
    {
        UINT vk;
        uint32_t sym;
    };
    // The three modifiers map to the symbols of the left-hand keys. X has separate symbols for the
    // right-hand ones, which are not produced here.
    static const Pair kSyms[] = {
        {VK_BACK, 0xFF08},     {VK_TAB, 0xFF09},    {VK_RETURN, 0xFF0D},  {VK_ESCAPE, 0xFF1B},
        {VK_SPACE, 0x20},      {VK_PRIOR, 0xFF55},  {VK_NEXT, 0xFF56},    {VK_END, 0xFF57},
        {VK_HOME, 0xFF50},     {VK_LEFT, 0xFF51},   {VK_UP, 0xFF52},      {VK_RIGHT, 0xFF53},
        {VK_DOWN, 0xFF54},     {VK_INSERT, 0xFF63}, {VK_DELETE, 0xFFFF},  {VK_SHIFT, 0xFFE1},
        {VK_CONTROL, 0xFFE3},  {VK_MENU, 0xFFE9},   {VK_ADD, 0xFFAB},     {VK_SUBTRACT, 0xFFAD},
        {VK_MULTIPLY, 0xFFAA}, {VK_DIVIDE, 0xFFAF}, {VK_DECIMAL, 0xFFAE},
    };
    for (const Pair& p : kSyms)
        if (p.vk == vk)
            return p.sym;
    // Zero also fills the empty slots of the server's key map, so it must not be searched for: it
    // would match some unused key. DesktopKey tests for it first.
    return 0;
}

// The keyboard map, read once: the symbols of each key code, plain first, then with Shift.
struct DesktopKeyMap
{
    // Key code of the first row in syms; row i belongs to key code first + i.
    xcb_keycode_t first = 0;
    // Symbols per key code, which is the row length of syms. Zero means the map has not been read
    // yet.
    int per = 0;
    // All rows end to end: column col of row i is at i * per + col.
    std::vector<xcb_keysym_t> syms;
};

const DesktopKeyMap& KeyMapOf(xcb_connection_t* c)
{
    // A failed read leaves per at 0, so the next call asks the server again. A successful one is
    // kept for the life of the process.
    static DesktopKeyMap map;
    if (map.per > 0)
        return map;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends are included: key codes 8 to 255 make 248. X has no key codes below 8, so the
    // count fits the request's single byte.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!reply)
        return map;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    map.first = setup->min_keycode;
    map.per = reply->keysyms_per_keycode;
    // The symbols lie inside the reply, which is freed on return, so they are copied out.
    map.syms.assign(syms, syms + count * map.per);
    return map;
}

// The key code that types a symbol, and whether Shift must be held for it.
bool FindDesktopKey(xcb_connection_t* c, uint32_t sym, xcb_keycode_t& code, bool& shift)
{
    const DesktopKeyMap& map = KeyMapOf(c);
    if (map.per == 0)
        return false;
    // Only the first two columns count, plain and Shift. Symbols further along need other
    // modifiers, which the single shift flag could not express.
    const int columns = map.per < 2 ? map.per : 2;
    // Columns are the outer loop, so a key that types the symbol plainly wins over one that needs
    // Shift, wherever the two stand. With 7 symbols a key and first = 8, a match at index 211 is
    // row 30, column 1: key code 38 with Shift.
    for (int col = 0; col < columns; ++col)
        for (size_t i = 0; i * map.per < map.syms.size(); ++i)
            if (map.syms[i * map.per + col] == sym)
            {
                code = static_cast<xcb_keycode_t>(map.first + i);
                shift = col == 1;
                return true;
            }
    return false;
}

// Sends one press or release. True means the request was sent, not that the server has carried it
// out; DesktopSync waits for that.
bool FakeKeyCode(xcb_connection_t* c, xcb_keycode_t code, bool down)
{
    // The time field of a fake event is a delay, and XCB_CURRENT_TIME is 0: act at once. The root
    // and the coordinates matter only for pointer motion.
    xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
    // xcb holds requests in a buffer. Without the flush the key could wait there until something
    // else writes to the connection.
    xcb_flush(c);
    return true;
}

// One round trip to the server. XCB_NONE comes back for a window that is gone and also for the
// root, which has no parent; on failure *root is left as it was.
xcb_window_t ParentOf(xcb_connection_t* c, xcb_window_t w, xcb_window_t* root = nullptr)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return XCB_NONE;
    if (root)
        *root = tree->root;
    return tree->parent;
}

// The child of the root that holds an X window: the window itself, or the window manager's
// frame around it.
xcb_window_t TopFrameOf(xcb_connection_t* c, xcb_window_t w)
{
    // Climbs until the parent is the root. For a framed window the first step goes from the client
    // to the frame, and the second finds the root above it and returns the frame. The bound of 16
    // ends the walk even if windows are moved about between the queries.
    for (int depth = 0; w != XCB_NONE && depth < 16; ++depth)
    {
        xcb_window_t root = XCB_NONE;
        const xcb_window_t parent = ParentOf(c, w, &root);
        // Either the window vanished on the way or the walk began at the root itself.
        if (parent == XCB_NONE)
            return XCB_NONE;
        if (parent == root)
            return w;
        w = parent;
    }
    return XCB_NONE;
}

// The X window of one of our top-level windows (0 when it has none yet).
xcb_window_t NativeWindowOf(HWND hwnd)
{
    WindowRec* w = Win(hwnd);
    // Child windows are refused: only a top-level window is looked up in the server's tree.
    if (!w || !w->widget || w->parent)
        return XCB_NONE;
    // internalWinId() only reports, while winId() would create a native window as a side effect of
    // asking.
    return static_cast<xcb_window_t>(w->widget->internalWinId());
}

// The geometry request gives a position relative to the parent, which may be a frame, so the
// window's own (0, 0) is translated to the root instead. If either answer fails the result is an
// empty rectangle, which intersects nothing.
QRect RootRectOf(xcb_connection_t* c, xcb_window_t w, xcb_window_t root)
{
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
    if (!geo || !at)
        return QRect();
    return QRect(at->dst_x, at->dst_y, geo->width, geo->height);
}

// Folds bytes into a running digest, eight at a time.
uint64_t FoldScreenBytes(uint64_t h, const uint8_t* data, size_t len)
{
    size_t i = 0;
    for (; i + 8 <= len; i += 8)
    {
        uint64_t v;
        // Copied rather than read through a cast pointer, as the data need not be aligned for
        // 64-bit access.
        std::memcpy(&v, data + i, 8);
        h = (h ^ v) * 0x100000001B3ull;
        // Multiplication carries differences only towards the high bits; this shift brings them
        // back down so that they reach the whole word.
        h ^= h >> 29;
    }
    // The bytes left after the last full eight go in singly. At four bytes a pixel, an odd number
    // of pixels leaves four of them.
    for (; i < len; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

// The root window's pixels of a rectangle on the screen (clipped to it), in the server's
// layout; null unless they are 24-bit colour in 32-bit pixels.
Reply<xcb_get_image_reply_t> GetRootImage(xcb_connection_t* c, const QRect& want, QRect& rc)
{
    xcb_screen_t* screen = DesktopScreen(c);
    if (!screen)
        return nullptr;
    // The server rejects an image request that reaches outside the root, hence the clipping. The
    // clipped rectangle goes back through rc, because the caller needs it to read the rows and
    // place them.
    rc = want.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (rc.isEmpty())
        return nullptr;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(rc.x()),
                      static_cast<int16_t>(rc.y()), static_cast<uint16_t>(rc.width()),
                      static_cast<uint16_t>(rc.height()), ~0u),
        nullptr));
    // The length test refuses packed 24-bit pixels and padded rows, so callers may take each row
    // as exactly width * 4 bytes. A 100 by 50 image must come as 20000 bytes.
    if (!image || image->depth < 24 ||
        xcb_get_image_data_length(image.get()) != rc.width() * rc.height() * 4)
        return nullptr;
    return image;
}

// The result has the size that was asked for, not the clipped one. Parts beyond the screen's edge
// stay opaque black.
bool CaptureX11(xcb_connection_t* c, const QRect& want, pelvar::ScreenPixels& out)
{
    QRect rc;
    Reply<xcb_get_image_reply_t> image = GetRootImage(c, want, rc);
    if (!image)
        return false;
    const uint8_t* data = xcb_get_image_data(image.get());
    out.width = want.width();
    out.height = want.height();
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0xFF000000u);
    for (int y = 0; y < rc.height(); ++y)
        for (int x = 0; x < rc.width(); ++x)
        {
            // Source rows are as long as the clipped rectangle, destination rows as long as the
            // wanted one, so the two indexes use different widths.
            const uint8_t* p = data + (static_cast<size_t>(y) * rc.width() + x) * 4;
            const uint32_t rgb = p[0] | (p[1] << 8) | (p[2] << 16); // little-endian BGRX
            // Shifts by the distance between the two rectangles. If want begins at x = -10, rc
            // begins at 0 and its first pixel lands in column 10. The fourth source byte is only
            // padding, so alpha is set to opaque here.
            out.pixels[static_cast<size_t>(y + rc.y() - want.y()) * out.width + x + rc.x() -
                       want.x()] = 0xFF000000u | rgb;
        }
    return true;
}

// Composes the screen from our own visible top-level windows on black. Other programs' windows do
// not appear in it.
bool CaptureOwnWindows(const QRect& rc, pelvar::ScreenPixels& out)
{
    QImage canvas(rc.size(), QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        // The painter lives in this inner block so that it has finished with the canvas before the
        // lines are copied out below.
        QPainter p(&canvas);
        const std::vector<HWND> tops = TopLevels();
        // TopLevels() lists the topmost window first, as IsTopOnScreen also relies on. Walking it
        // backwards paints the lowest first, and the ones above then cover it.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        {
            WindowRec* w = Win(*it);
            if (!w || !(w->style & WS_VISIBLE) || w->state == ShowState::Minimized)
                continue;
            const QImage image = ComposeWindowImage(*it);
            if (!image.isNull())
                p.drawImage(WindowOrigin(w) - rc.topLeft(), image);
        }
    }
    out.width = rc.width();
    out.height = rc.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    // Copied line by line, so that the result does not depend on the length of QImage's scan
    // lines.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width], canvas.constScanLine(y),
                    static_cast<size_t>(out.width) * 4);
    return true;
}

} // namespace

} // namespace pelvar::win

using namespace pelvar::win;

namespace pelvar
{

// Asks the same question that the key, mouse and wheel functions below begin with: when this is
// false, they all return false.
bool HasDesktopInput()
{
    return InputConnection() != nullptr;
}

// Sends one half of a keystroke, so the caller must pair each press with a release or the key
// stays down for the whole desktop. Shift is not added for a symbol that needs it; VK_SHIFT has to
// be sent as a key of its own.
bool DesktopKey(UINT vk, bool down)
{
    xcb_connection_t* c = InputConnection();
    const uint32_t sym = DesktopKeySym(vk);
    xcb_keycode_t code = 0;
    bool shift = false;
    if (!c || !sym || !FindDesktopKey(c, sym, code, shift))
        return false;
    return FakeKeyCode(c, code, down);
}

// Types one character as a complete keystroke, with Shift around it where the key map demands it.
bool DesktopTypeChar(char ch)
{
    xcb_connection_t* c = InputConnection();
    const auto sym = static_cast<uint32_t>(static_cast<unsigned char>(ch));
    // Printable ASCII has key symbols equal to its codes, so no table is needed. Control
    // characters and bytes above 0x7E are refused.
    if (!c || sym < 0x20 || sym > 0x7E)
        return false;
    xcb_keycode_t code = 0;
    xcb_keycode_t shiftCode = 0;
    bool shift = false;
    bool unused = false;
    // Both key codes are found before anything is sent, so a failure cannot leave Shift held down.
    if (!FindDesktopKey(c, sym, code, shift) ||
        (shift && !FindDesktopKey(c, DesktopKeySym(VK_SHIFT), shiftCode, unused)))
        return false;
    // Shift encloses the key: 'A' (0x41) stands in the Shift column, which gives Shift down, key
    // down, key up, Shift up.
    if (shift)
        FakeKeyCode(c, shiftCode, true);
    FakeKeyCode(c, code, true);
    FakeKeyCode(c, code, false);
    if (shift)
        FakeKeyCode(c, shiftCode, false);
    return true;
}

bool DesktopMouseMove(POINT pt)
{
    xcb_connection_t* c = InputConnection();
    xcb_screen_t* screen = c ? DesktopScreen(c) : nullptr;
    if (!screen)
        return false;
    // Detail 0 makes the coordinates absolute on the given root; 1 would make them relative to the
    // pointer.
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root,
                        static_cast<int16_t>(pt.x), static_cast<int16_t>(pt.y), 0);
    xcb_flush(c);
    return true;
}

bool DesktopMouseButton(int button, bool down)
{
    xcb_connection_t* c = InputConnection();
    // X numbers the buttons left 1, middle 2, right 3. Buttons 4 and 5 are the wheel and go
    // through DesktopWheel.
    if (!c || button < 1 || button > 3)
        return false;
    xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE,
                        static_cast<uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    return true;
}

bool DesktopWheel(int notches)
{
    xcb_connection_t* c = InputConnection();
    if (!c)
        return false;
    // X reports the wheel as buttons 4 (away from the user) and 5.
    const uint8_t button = notches > 0 ? 4 : 5;
    // One press and release per notch: -3 clicks button 5 three times. Zero sends nothing and
    // still counts as success.
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
    {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c);
    return true;
}

// Asks for something that needs an answer. The server handles a connection's requests in order, so
// once the reply is here all input sent before has been processed. The reply itself is of no
// interest. Programs may still have the resulting events waiting.
void DesktopSync()
{
    if (xcb_connection_t* c = DesktopConnection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

bool CaptureScreen(const RECT& rcScreen, ScreenPixels& out)
{
    // Must come first: DesktopConnection() finds nothing before the application object exists.
    EnsureGuiApplication();
    const QRect rc = ToQRect(rcScreen);
    if (rc.isEmpty())
        return false;
    // With an X connection the result of the X capture stands, even a failure. It is not replaced
    // by a picture of our own windows.
    if (xcb_connection_t* c = DesktopConnection())
        return CaptureX11(c, rc, out);
    return CaptureOwnWindows(rc, out);
}

// Digest of a screen area for telling whether it changed. Compare it only with digests of the same
// rectangle: the size is not folded in, so 2 by 8 and 4 by 4 pixels of one colour give the same
// value. On failure digest is not written.
bool ScreenFingerprint(const RECT& rcScreen, uint64_t& digest)
{
    EnsureGuiApplication();
    const QRect want = ToQRect(rcScreen);
    if (want.isEmpty())
        return false;
    if (xcb_connection_t* c = DesktopConnection())
    {
        QRect rc;
        Reply<xcb_get_image_reply_t> image = GetRootImage(c, want, rc);
        if (!image)
            return false;
        // Folds the server's bytes as they come, padding included, which saves building a
        // ScreenPixels. The value therefore differs in kind from one made on the path below.
        digest = FoldScreenBytes(0xCBF29CE484222325ull, xcb_get_image_data(image.get()),
                                 static_cast<size_t>(xcb_get_image_data_length(image.get())));
        return true;
    }
    ScreenPixels shot;
    if (!CaptureOwnWindows(want, shot))
        return false;
    digest =
        FoldScreenBytes(0xCBF29CE484222325ull, reinterpret_cast<const uint8_t*>(shot.pixels.data()),
                        shot.pixels.size() * 4);
    return true;
}

bool CaptureOwnWindow(HWND hwnd, ScreenPixels& out)
{
    // Converting a null image gives a null image, so the one test below covers a failed
    // composition as well.
    QImage image = ComposeWindowImage(hwnd).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    // What toolkit widgets inside the window draw (a web page) is not in our pictures: those
    // places are left fully transparent, as pixels the window does not tell.
    if (WindowRec* w = Win(hwnd); w && w->widget)
    {
        QPainter p(&image);
        // Source mode overwrites colour and alpha alike. In the default mode, painting with a
        // transparent colour would change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The search goes through all levels, but only a foreign widget sitting directly in a
        // WinWidget is cleared; what it contains lies within its rectangle. Visibility is judged
        // relative to the window's widget, so a hidden window gives the same result.
        for (QWidget* child : w->widget->findChildren<QWidget*>())
            if (!dynamic_cast<WinWidget*>(child) && child->isVisibleTo(w->widget) &&
                dynamic_cast<WinWidget*>(child->parentWidget()))
                p.fillRect(QRect(child->mapTo(w->widget, QPoint(0, 0)), child->size()),
                           Qt::transparent);
    }
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width], image.constScanLine(y),
                    static_cast<size_t>(out.width) * 4);
    return true;
}

bool SaveScreenPixels(const ScreenPixels& shot, const std::string& path)
{
    // The QImage below reads the pixels in place by these dimensions, so a count that does not
    // match would send it past the end of the vector.
    if (shot.width <= 0 || shot.height <= 0 ||
        shot.pixels.size() != static_cast<size_t>(shot.width) * shot.height)
        return false;
    // Borrows the pixels without copying them; shot only has to last until save() returns.
    const QImage image(reinterpret_cast<const uchar*>(shot.pixels.data()), shot.width, shot.height,
                       shot.width * 4, QImage::Format_ARGB32);
    // Writes PNG whatever the file name ends in. The path is taken as UTF-8.
    return image.save(QString::fromUtf8(path.c_str()), "PNG");
}

RECT ScreenBounds()
{
    EnsureGuiApplication();
    // The size of the root window, the same bounds GetRootImage clips to. Without a connection or
    // a screen, Qt's idea of the screen is used.
    if (xcb_connection_t* c = DesktopConnection())
        if (xcb_screen_t* screen = DesktopScreen(c))
            return RECT{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    return ToRECT(ScreenRect());
}

// True when no visible window above overlaps this one, even in part. With X the server's stacking
// decides, with other programs' windows included; otherwise the order of our own windows does.
bool IsTopOnScreen(HWND hwnd)
{
    WindowRec* w = Win(hwnd);
    if (!w || w->parent || !IsVisibleChain(w) || w->state == ShowState::Minimized)
        return false;
    xcb_connection_t* c = DesktopConnection();
    if (!c)
    {
        const QRect mine(WindowOrigin(w), w->rect.size());
        for (HWND h : TopLevels())
        {
            // The list runs from the top down, so reaching the window itself means that nothing
            // before it overlapped.
            if (h == hwnd)
                return true;
            WindowRec* o = Win(h);
            if (o && IsVisibleChain(o) && o->state != ShowState::Minimized &&
                QRect(WindowOrigin(o), o->rect.size()).intersects(mine))
                return false;
        }
        return false;
    }
    xcb_screen_t* screen = DesktopScreen(c);
    const xcb_window_t native = NativeWindowOf(hwnd);
    // Two windows matter from here on: the frame is what is stacked among the root's children, the
    // native window is the area that must be free.
    const xcb_window_t frame = native ? TopFrameOf(c, native) : XCB_NONE;
    if (!screen || frame == XCB_NONE)
        return false;
    // A window the server has not mapped shows nowhere, whatever its state says.
    Reply<xcb_get_window_attributes_reply_t> own(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, native), nullptr));
    if (!own || own->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    // The area without the frame, so a window that overlaps only the title bar or border does not
    // count as covering.
    const QRect mine = RootRectOf(c, native, screen->root);
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
    if (!tree || mine.isEmpty())
        return false;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    int at = 0;
    while (at < count && kids[at] != frame)
        ++at;
    // The frame can be gone from the list if it was removed after it was looked up.
    if (at == count)
        return false;
    // The children come bottom first: whatever follows the frame lies above it.
    for (int i = at + 1; i < count; ++i)
    {
        Reply<xcb_get_window_attributes_reply_t> attr(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
        // Windows that are gone, unmapped or only take input draw nothing and so cover nothing.
        if (!attr || attr->map_state != XCB_MAP_STATE_VIEWABLE ||
            attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        // Compares bounding rectangles, so a shaped or transparent window counts as covering its
        // whole area.
        if (RootRectOf(c, kids[i], screen->root).intersects(mine))
            return false;
    }
    return true;
}

// Finds which of our top-level windows is active on the desktop; null when another program's
// window is, or none.
HWND DesktopActiveWindow()
{
    xcb_connection_t* c = DesktopConnection();
    if (!c)
    {
        const HWND active = GetActiveWindow();
        return active && TopLevelOf(active) == active ? active : nullptr;
    }
    xcb_screen_t* screen = DesktopScreen(c);
    if (!screen)
        return nullptr;
    xcb_window_t candidate = XCB_NONE;
    // A window manager names the active window; without one the keyboard focus tells.
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    // The 1 asks only for an existing atom: where nobody has used the name, none is created and
    // the focus decides below. The length leaves out the terminating zero.
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(kName) - 1, kName), nullptr));
    if (atom && atom->atom != XCB_NONE)
    {
        Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // A missing property has length 0, so candidate stays XCB_NONE and the fallback is taken.
        if (prop && xcb_get_property_value_length(prop.get()) >= 4)
            std::memcpy(&candidate, xcb_get_property_value(prop.get()), 4);
    }
    if (candidate == XCB_NONE)
    {
        Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (focus)
            candidate = focus->focus;
    }
    // The focus may lie in a window nested inside one of ours, so the walk climbs until a handle
    // matches. Another program's window leads up to the root and gives null. As candidate is not
    // zero here, our windows without an X window cannot match.
    for (int depth = 0; candidate != XCB_NONE && candidate != screen->root && depth < 16; ++depth)
    {
        for (HWND h : TopLevels())
            if (NativeWindowOf(h) == candidate)
                return h;
        candidate = ParentOf(c, candidate);
    }
    return nullptr;
}

} // namespace pelvar
