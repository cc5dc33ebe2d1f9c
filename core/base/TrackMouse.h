#pragma once
// Mouse tracking of a window (WM_MOUSEHOVER, WM_MOUSELEAVE).
#include "platform/win/user/WinUser.h"

// TrackMouseEvent for the window with the TME_* flags and hover time; its result.
BOOL TrackMouse(DWORD dwFlags, DWORD dwHoverTime, HWND hWnd);
