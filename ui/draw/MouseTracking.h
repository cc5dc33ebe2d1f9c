#pragma once
// Asks the system to report the mouse leaving (and, with TME_HOVER, resting over) a window.
// Controls call it on a mouse move until the request is granted; the grant lasts until the
// next leave notification.
#include "platform/win/user/WinUser.h"

inline BOOL TrackMouse(HWND hWnd, DWORD dwFlags = TME_LEAVE, DWORD dwHoverTime = HOVER_DEFAULT)
{
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = dwFlags;
    tme.hwndTrack = hWnd;
    tme.dwHoverTime = dwHoverTime;
    return ::TrackMouseEvent(&tme);
}
