#pragma once
// Drawing of skin images into a DC, always through CImage::Draw (so the image's alpha channel or
// transparent colour is honoured).
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

// How DrawSkinImage places the image.
enum
{
    SKINIMAGE_NATURAL = 0, // the source rectangle at its own size at the destination's top-left
    SKINIMAGE_STRETCH = 2, // the source rectangle stretched into the destination
    SKINIMAGE_NINEGRID = 3 // the whole image as a nine-grid with 4-pixel borders
};

// Width of each border of a nine-grid skin image.
constexpr int kSkinImageBorder = 4;

// The whole image at (x, y) at its size, blended over what the DC holds there by way of a
// memory bitmap. Nothing without a DC or an image.
void DrawImageBuffered(CImage* pImage, CDC* pDC, int x, int y);

// The image into rcDest in one of the modes above; any other mode draws nothing. In the
// nine-grid the corners keep their size, the edges stretch along and the centre both ways; a
// part that has no room (destination or image smaller than two borders) is left out.
void DrawSkinImage(const RECT& rcSrc, int nMode, CImage* pImage, const RECT& rcDest, CDC* pDC);

// The whole image with its top-left corner at (x, y), at its own size. Skin images arrive
// premultiplied, so nothing is premultiplied here. An image with a transparent colour is drawn
// without that colour (even when it also has an alpha channel); else one with an alpha channel
// is blended per pixel at full opacity; any other is copied. Nothing without a DC or an image.
void DrawImageAt(CImage* pImage, int x, CDC* pDC, int y);

// A rounded rectangle over rc with a corner ellipse of nWidth by nHeight, outlined with the
// DC's current pen and filled with its current brush.
void DrawRoundRect(const RECT& rc, CDC* pDC, int nWidth, int nHeight);
