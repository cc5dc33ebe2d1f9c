#pragma once
// Helpers shared by the input sources (Input.cpp, MoveSize.cpp).
#include <QPoint>

#include "platform/win/user/WinUser.h"

class QMouseEvent;

namespace pelvar::win
{

// A screen point kept inside the ClipCursor rectangle while one is set (Input.cpp).
QPoint ClampToCursorClip(QPoint p);

// Feeds a mouse event to a running manual move or resize; true when it took the event
// (MoveSize.cpp).
bool ContinueMoveSize(QMouseEvent* me);
// Ends a manual move or resize of a window that is being destroyed.
void ForgetMoveSizeWindow(HWND h);

} // namespace pelvar::win
