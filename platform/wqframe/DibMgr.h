#pragma once
// CDibMgr: an off-screen 32-bit bitmap with its own memory DC, for flicker-free painting: draw
// into GetSafeHdc, then DrawTo copies the whole picture to a target at its origin.
#include "platform/win/gdi/Dc.h"

class CDibMgr
{
public:
    CDibMgr() = default;
    ~CDibMgr();
    CDibMgr(const CDibMgr&) = delete;
    CDibMgr& operator=(const CDibMgr&) = delete;

    // Makes (or remakes) the bitmap at the size given, compatible with pDC (may be null); its
    // pixels start black. FALSE for an empty size.
    BOOL Create(CDC* pDC, int nWidth, int nHeight);
    BOOL Create(HDC hDC, int nWidth, int nHeight);
    void Destroy();
    // Makes the bitmap again at a new size (a size it has already keeps the picture); FALSE for
    // an empty size, which leaves no bitmap.
    BOOL Resize(int nWidth, int nHeight);
    // Clears the whole picture to black.
    void Flush() { FlushRGB(RGB(0, 0, 0)); }
    // Fills the whole picture with one colour.
    void FlushRGB(COLORREF clr);
    // Copies another bitmap of the same size; FALSE (nothing copied) when the sizes differ or
    // either has no bitmap.
    BOOL CopyFrom(const CDibMgr& other);
    HDC GetSafeHdc() const { return m_hDC; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Copies the picture to (0, 0) of the target.
    BOOL DrawTo(CDC* pDC) const { return DrawTo(CDC::SafeHdc(pDC)); }
    BOOL DrawTo(HDC hDC) const;

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
