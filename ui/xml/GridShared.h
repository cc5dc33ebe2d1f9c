#pragma once
// Rectangle and image tests shared by the windowless grid and its scroll bar.
#include "platform/win/base/Geometry.h"
#include "platform/win/gdi/Image.h"

namespace gridui
{

inline bool IsEmpty(const RECT& rc)
{
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

inline bool Contains(const RECT& rc, POINT pt)
{
    return ::PtInRect(&rc, pt) != FALSE;
}

inline bool Meets(const RECT& a, const RECT& b)
{
    RECT out;
    return ::IntersectRect(&out, &a, &b) != FALSE;
}

inline bool HasImage(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull();
}

} // namespace gridui
