#pragma once
// CBitmapEx: a bitmap that can describe its own shape as a window region.
#include "platform/win/mfc/AfxWin.h"

class CBitmapEx : public CBitmap
{
public:
    // The region of every pixel that is not the transparent colour, one rectangle per run of
    // such pixels in a row. The caller owns the region; null when the bitmap cannot be read.
    HRGN CreateRegion(COLORREF clrTransparent);
};
