/*
 * Asks Windows to report hover or leave events for one window, once per call.
 */
#include "core/base/TrackMouse.h"

BOOL TrackMouse(DWORD dwFlags, DWORD dwHoverTime, HWND hWnd)
{
    TRACKMOUSEEVENT event = {};
    event.cbSize = sizeof(event);
    event.dwFlags = dwFlags;
    event.dwHoverTime = dwHoverTime;
    event.hwndTrack = hWnd;
    return ::TrackMouseEvent(&event);
}
