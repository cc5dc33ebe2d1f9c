#pragma once
// Helpers shared by the window sources (Window.cpp, WindowPos.cpp, Screen.cpp).
#include <QRect>

#include <vector>

#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

// The primary screen's work area and whole rectangle (Screen.cpp).
QRect WorkArea();
QRect ScreenRect();

// The list a window is ordered in: its parent's children, or the top-level windows (Window.cpp).
std::vector<HWND>* SiblingList(WindowRec* w);

// Mirrors a window's place in its sibling list onto the Qt stacking order (WindowPos.cpp).
void SyncStacking(WindowRec* w);
// Moves a window in its sibling list after another, or to HWND_TOP/BOTTOM/(NO)TOPMOST.
void PlaceInZOrder(WindowRec* w, HWND after);
// Makes an owned top-level window transient for its owner on the window system, so that the
// window manager keeps it above the owner and places it there (WindowPos.cpp).
void KeepTransientForOwner(WindowRec* w);

inline int ClampSize(int v)
{
    return v < 0 ? 0 : v;
}

} // namespace pelvar::win
