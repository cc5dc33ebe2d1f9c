#pragma once
// The colours and magnitudes shared by the field texts and the field drawing.
#include "core/base/ShellServices.h"

#include <cstdint>

namespace fieldcolors
{

// Colours of the cached skin keys.
inline COLORREF Rise()
{
    return GetSkinColor("rise");
}
inline COLORREF Fall()
{
    return GetSkinColor("fall");
}
inline COLORREF Equal()
{
    return GetSkinColor("equal");
}
inline COLORREF SignedColor(INT64 v)
{
    return v > 0 ? Rise() : (v < 0 ? Fall() : Equal());
}

// |v| without overflow for the most negative value.
inline uint64_t Magnitude(INT64 v)
{
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

} // namespace fieldcolors
