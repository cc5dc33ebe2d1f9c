#pragma once
// The desktop as a user meets it, for tools that drive the running program from inside it:
// input through the display server (on X11 its test extension, so that the window manager and
// the server pick the window that takes a key or a click, as they do for a person), the
// screen's own pixels and the stacking of the windows on it. Where there is no such display
// (Qt's offscreen platform, Wayland), the input functions answer false and the screen is our
// own top-level windows composed in their z-order.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/user/WinUser.h"

namespace pelvar
{

// Whether input can travel through the display server.
bool HasDesktopInput();
// A key pressed or released on the desktop keyboard: a virtual key (VK_SHIFT, VK_CONTROL and
// VK_MENU for the modifiers). False for a key the keyboard map lacks.
bool DesktopKey(UINT vk, bool down);
// A printable ASCII character typed (pressed and released), with Shift held around it where
// the keyboard map needs it.
bool DesktopTypeChar(char c);
// The pointer moved to a point of the screen.
bool DesktopMouseMove(POINT screenPt);
// A button pressed or released where the pointer is: 1 left, 2 middle, 3 right.
bool DesktopMouseButton(int button, bool down);
// Wheel notches where the pointer is: positive rolls away from the user.
bool DesktopWheel(int notches);
// Returns once the display server has taken everything sent to it so far.
void DesktopSync();

// A rectangle of pixels, rows top first, each pixel 0xFFRRGGBB.
struct ScreenPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The screen's rectangle (screen coordinates) as it shows it: on X11 the display's own pixels,
// whatever window lies on top; elsewhere our visible top-level windows composed in their
// z-order over black. False for an empty rectangle or when nothing can be read.
bool CaptureScreen(const RECT& rc, ScreenPixels& out);
// A digest of the same pixels, cheap enough to take many times a second: it changes when the
// screen shows anything else there.
bool ScreenFingerprint(const RECT& rc, uint64_t& digest);
// A top-level window of ours as it means to look (its own picture with its children composed
// over it, as SaveWindowPng has it), to compare with what the screen shows in its place.
// Places that toolkit widgets of their own draw (a web page) are fully transparent there.
bool CaptureOwnWindow(HWND hwnd, ScreenPixels& out);
// Saves pixels as a PNG (UTF-8 path).
bool SaveScreenPixels(const ScreenPixels& shot, const std::string& path);
// The whole screen's rectangle.
RECT ScreenBounds();

// Whether a visible top-level window of ours lies on top of every other window that overlaps
// it, of any program, in the display's stacking order (on X11 the server's, with the window
// manager's frames); elsewhere in our own z-order. False for a hidden or unknown window.
bool IsTopOnScreen(HWND hwnd);
// The top-level window of ours the display has made active (on X11 the window manager's
// _NET_ACTIVE_WINDOW, else the window with the keyboard focus); null when it is none of ours.
HWND DesktopActiveWindow();

} // namespace pelvar
