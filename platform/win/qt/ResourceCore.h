#pragma once
// Internal: icons and cursors made from resources or files.
#include <QImage>
#include <QPoint>

#include "platform/win/WinUser.h"

namespace pelvar::win
{

// The picture (and hot spot) of an icon or cursor made from a resource; false for system ones.
bool IconImageOf(HICON h, QImage& out, QPoint* hotSpot = nullptr);
// A new icon or cursor from an icon/cursor resource; cx/cy 0 keep its size.
HICON LoadResourceIcon(LPCTSTR name, bool cursor, int cx = 0, int cy = 0);

} // namespace pelvar::win
