#pragma once
// CMyMemDC: an off-screen DC over a compatible bitmap of a rectangle's size. The bitmap is made
// but not selected: the user selects it around the drawing. The DC's window origin is the
// rectangle's top-left, so drawing uses the same coordinates as the target, and CopyTo puts the
// rectangle back at those coordinates.
#include "platform/win/mfc/AfxWin.h"

class CMyMemDC : public CDC
{
public:
    // pDC null: compatible with the screen.
    CMyMemDC(const RECT& rect, CDC* pDC);
    ~CMyMemDC() override;
    CMyMemDC(const CMyMemDC&) = delete;
    CMyMemDC& operator=(const CMyMemDC&) = delete;

    CBitmap* GetBitmap() { return &m_bitmap; }
    const CRect& GetRect() const { return m_rect; }
    // Blits the rectangle (SRCCOPY) into pDC at the same coordinates.
    BOOL CopyTo(CDC* pDC);

private:
    CBitmap m_bitmap;
    CRect m_rect;
};
