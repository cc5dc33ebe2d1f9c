/*
 * Puts skin images on a DC as a whole, in part, stretched or as a nine-grid. The image functions
 * check the image and the DC first and draw nothing when either is missing. Each call stands
 * alone, with no state kept between calls.
 */
#include "ui/draw/SkinImage.h"

#include "ui/draw/MyMemDC.h"

namespace
{

// Null pointers, a DC without a handle and an image without a bitmap all count as nothing to draw.
bool CanDraw(const CImage* pImage, const CDC* pDC)
{
    return pDC != nullptr && pDC->GetSafeHdc() != nullptr && pImage != nullptr && !pImage->IsNull();
}

// One piece of a nine-grid; pieces without room are skipped rather than drawn mirrored.
void DrawPiece(const CImage* pImage, HDC hDC, int xDest, int yDest, int cxDest, int cyDest,
               int xSrc, int ySrc, int cxSrc, int cySrc)
{
    if (cxDest <= 0 || cyDest <= 0 || cxSrc <= 0 || cySrc <= 0)
        return;
    pImage->Draw(hDC, xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc);
}

} // namespace

void DrawImageBuffered(CImage* pImage, CDC* pDC, int x, int y)
{
    if (!CanDraw(pImage, pDC))
        return;
    const int cx = pImage->GetWidth();
    const int cy = pImage->GetHeight();
    CMyMemDC memDC(CRect(0, 0, cx, cy), pDC);
    CBitmap* pOld = memDC.SelectObject(memDC.GetBitmap());
    // The target's present pixels are fetched first, so the image blends with them in memory and
    // the target changes in a single copy, without flicker.
    memDC.BitBlt(0, 0, cx, cy, pDC, x, y, SRCCOPY);
    pImage->Draw(memDC.GetSafeHdc(), 0, 0, cx, cy);
    pDC->BitBlt(x, y, cx, cy, &memDC, 0, 0, SRCCOPY);
    // Restores the old bitmap before memDC goes out of scope, because its destructor deletes the
    // bitmap.
    memDC.SelectObject(pOld);
}

void DrawSkinImage(const RECT& rcSrc, int nMode, CImage* pImage, const RECT& rcDest, CDC* pDC)
{
    if (!CanDraw(pImage, pDC))
        return;
    const HDC hDC = pDC->GetSafeHdc();
    const CRect src(rcSrc);
    const CRect dst(rcDest);
    switch (nMode)
    {
    case SKINIMAGE_NATURAL:
        // Only the top-left of rcDest matters here, so a source larger than rcDest is drawn past
        // its edges.
        pImage->Draw(hDC, dst.left, dst.top, src.Width(), src.Height(), src.left, src.top,
                     src.Width(), src.Height());
        break;
    case SKINIMAGE_STRETCH:
        pImage->Draw(hDC, dst, src);
        break;
    case SKINIMAGE_NINEGRID:
    {
        // rcSrc plays no part in this mode. With a border of 4, an image 20 wide and a destination
        // from x = 10 to 110, cxMid is 12, cxDst is 92 and xRight is 106. The centre columns 4 to
        // 15 of the image are then stretched over x = 14 to 105, between corners that keep their 4
        // pixels.
        const int b = kSkinImageBorder;
        const int cxImg = pImage->GetWidth();
        const int cyImg = pImage->GetHeight();
        const int cxMid = cxImg - 2 * b; // source centre
        const int cyMid = cyImg - 2 * b;
        const int cxDst = dst.Width() - 2 * b; // destination centre
        const int cyDst = dst.Height() - 2 * b;
        const int xRight = dst.right - b;
        const int yBottom = dst.bottom - b;
        // corners
        DrawPiece(pImage, hDC, dst.left, dst.top, b, b, 0, 0, b, b);
        DrawPiece(pImage, hDC, xRight, dst.top, b, b, cxImg - b, 0, b, b);
        DrawPiece(pImage, hDC, dst.left, yBottom, b, b, 0, cyImg - b, b, b);
        DrawPiece(pImage, hDC, xRight, yBottom, b, b, cxImg - b, cyImg - b, b, b);
        // edges
        DrawPiece(pImage, hDC, dst.left + b, dst.top, cxDst, b, b, 0, cxMid, b);
        DrawPiece(pImage, hDC, dst.left + b, yBottom, cxDst, b, b, cyImg - b, cxMid, b);
        DrawPiece(pImage, hDC, dst.left, dst.top + b, b, cyDst, 0, b, b, cyMid);
        DrawPiece(pImage, hDC, xRight, dst.top + b, b, cyDst, cxImg - b, b, b, cyMid);
        // centre
        DrawPiece(pImage, hDC, dst.left + b, dst.top + b, cxDst, cyDst, b, b, cxMid, cyMid);
        break;
    }
    default:
        // The value 1 has no case and lands here like other unknown modes.
        break;
    }
}

void DrawImageAt(CImage* pImage, int x, CDC* pDC, int y)
{
    if (pImage == nullptr || pImage->IsNull() || pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    const int w = pImage->GetWidth();
    const int h = pImage->GetHeight();
    // The transparent colour is tested first: CImage::Draw would blend by alpha instead.
    if (pImage->GetTransparentColor() != static_cast<LONG>(CLR_INVALID))
        pImage->TransparentBlt(pDC->GetSafeHdc(), x, y, w, h);
    else if (pImage->HasAlphaChannel())
        pImage->AlphaBlend(pDC->GetSafeHdc(), x, y, w, h, 0, 0, w, h, 0xff, AC_SRC_OVER);
    else
        pImage->BitBlt(pDC->GetSafeHdc(), x, y, SRCCOPY);
}

void DrawRoundRect(const RECT& rc, CDC* pDC, int nWidth, int nHeight)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    // The pen and brush are the caller's to select beforehand and to restore afterwards.
    pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, nWidth, nHeight);
}
