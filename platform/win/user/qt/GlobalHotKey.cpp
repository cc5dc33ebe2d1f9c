// Desktop-wide hot keys on X11: the key is grabbed on the root window over Qt's own X11
// connection, and the presses the grab brings become WM_HOTKEY. Where the desktop is not X11
// (the offscreen platform, Wayland) or another program holds the key, nothing is grabbed and the
// hot key works only while a window of ours has the keyboard (Input.cpp).
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

struct GrabbedHotKey
{
    HWND hwnd;
    int id;
    UINT mods; // MOD_*
    UINT vk;
    xcb_keycode_t keycode;
    uint16_t state; // the X modifier mask of mods
};

std::vector<GrabbedHotKey> g_grabbedHotKeys;

// The lock keys do not change a hot key: each grab is made with every combination of them.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                   XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t kHotKeyModMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t* HotKeyConnection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

// The X key symbol of a virtual key: letters (lower case), digits and F1 to F12; 0 for keys
// that are not grabbed.
uint32_t HotKeySym(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return 'a' + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return vk;
    if (vk >= VK_F1 && vk <= VK_F12)
        return 0xFFBE + (vk - VK_F1); // XK_F1 onwards
    return 0;
}

xcb_keycode_t HotKeyCode(xcb_connection_t* c, uint32_t sym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, static_cast<uint8_t>(count)), nullptr);
    if (!reply)
        return 0;
    xcb_keycode_t found = 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    for (int i = 0; i < count && !found; ++i)
        for (int j = 0; j < per; ++j)
            if (syms[i * per + j] == sym)
            {
                found = static_cast<xcb_keycode_t>(first + i);
                break;
            }
    std::free(reply);
    return found;
}

xcb_window_t HotKeyRoot(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : 0;
}

class HotKeyEventFilter : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || g_grabbedHotKeys.empty())
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        const uint16_t state = key->state & kHotKeyModMask;
        for (const GrabbedHotKey& h : g_grabbedHotKeys)
            if (h.keycode == key->detail && h.state == state)
            {
                PostMessage(h.hwnd, WM_HOTKEY, static_cast<WPARAM>(h.id), MAKELPARAM(h.mods, h.vk));
                return true;
            }
        return false;
    }
};

} // namespace

bool GrabGlobalHotKey(HWND hwnd, int id, UINT mods, UINT vk)
{
    xcb_connection_t* c = HotKeyConnection();
    const uint32_t sym = HotKeySym(vk);
    if (!c || !sym)
        return false;
    const xcb_keycode_t keycode = HotKeyCode(c, sym);
    const xcb_window_t root = HotKeyRoot(c);
    if (!keycode || !root)
        return false;
    uint16_t state = 0;
    if (mods & MOD_SHIFT)
        state |= XCB_MOD_MASK_SHIFT;
    if (mods & MOD_CONTROL)
        state |= XCB_MOD_MASK_CONTROL;
    if (mods & MOD_ALT)
        state |= XCB_MOD_MASK_1;
    if (mods & MOD_WIN)
        state |= XCB_MOD_MASK_4;
    // Another program holding the key refuses the grab (BadAccess): then the key stays ours
    // only while we have the keyboard.
    bool ok = true;
    for (uint16_t lock : kLockMasks)
    {
        xcb_generic_error_t* err =
            xcb_request_check(c, xcb_grab_key_checked(c, 0, root, state | lock, keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (err)
        {
            ok = false;
            std::free(err);
        }
    }
    if (!ok)
    {
        for (uint16_t lock : kLockMasks)
            xcb_ungrab_key(c, keycode, root, state | lock);
        xcb_flush(c);
        return false;
    }
    static HotKeyEventFilter* s_filter = nullptr;
    if (!s_filter)
    {
        s_filter = new HotKeyEventFilter;
        qGuiApp->installNativeEventFilter(s_filter);
    }
    g_grabbedHotKeys.push_back({hwnd, id, mods, vk, keycode, state});
    return true;
}

void UngrabGlobalHotKey(HWND hwnd, int id)
{
    auto it = std::find_if(g_grabbedHotKeys.begin(), g_grabbedHotKeys.end(),
                           [&](const GrabbedHotKey& h) { return h.hwnd == hwnd && h.id == id; });
    if (it == g_grabbedHotKeys.end())
        return;
    if (xcb_connection_t* c = HotKeyConnection())
    {
        const xcb_window_t root = HotKeyRoot(c);
        for (uint16_t lock : kLockMasks)
            xcb_ungrab_key(c, it->keycode, root, it->state | lock);
        xcb_flush(c);
    }
    g_grabbedHotKeys.erase(it);
}

} // namespace pelvar::win
