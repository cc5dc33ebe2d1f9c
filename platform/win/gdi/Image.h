#pragma once
// ATL's CImage: a 32-bit DIB section with file loading and saving (PNG, BMP, JPEG, GIF) and the
// blits. Pixels are always stored as 32-bit words, top-down: GetBPP is 32 for loaded images,
// GetPitch is positive and GetBits points at the top row. An image loaded from a file with an
// alpha channel keeps its alpha as the file has it (not premultiplied) and Draw blends it
// per pixel, as the program expects after premultiplying it itself.
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiPlus.h"

class CImage
{
public:
    static const DWORD createAlphaChannel = 0x01;
    enum DIBOrientation
    {
        DIBOR_DEFAULT,
        DIBOR_BOTTOMUP,
        DIBOR_TOPDOWN
    };

    CImage() = default;
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    operator HBITMAP() const { return m_hBitmap; }
    bool IsNull() const { return m_hBitmap == nullptr; }
    // bpp 32 (24 and less are stored as 32 and report what was asked); createAlphaChannel makes
    // Draw blend per pixel.
    BOOL Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags = 0);
    void Destroy();
    void Attach(HBITMAP hBitmap, DIBOrientation eOrientation = DIBOR_DEFAULT);
    HBITMAP Detach();

    HRESULT Load(LPCTSTR pszFileName);
    // From the bytes of a picture file held in memory (PNG, BMP, JPEG ...), as Load.
    HRESULT LoadFromMemory(const void* pData, size_t nSize);
    // guidFileType null: the format follows the file name's extension (PNG when unknown).
    HRESULT Save(LPCTSTR pszFileName, const GUID& guidFileType = GUID_NULL) const;
    // From the image resources (platform/win/gdi/ImageResource.h), as a bitmap.
    void LoadFromResource(HINSTANCE hInstance, UINT nIDResource);
    void LoadFromResource(HINSTANCE hInstance, LPCTSTR pszResourceName);

    int GetWidth() const;
    int GetHeight() const;
    int GetBPP() const { return m_nBPP; }
    int GetPitch() const;
    void* GetBits();
    const void* GetBits() const;
    void* GetPixelAddress(int x, int y);
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF color);
    void SetPixelRGB(int x, int y, BYTE r, BYTE g, BYTE b) { SetPixel(x, y, RGB(r, g, b)); }
    bool IsDIBSection() const { return true; }
    static BOOL IsTransparencySupported() { return TRUE; }
    // The colour (a COLORREF here, as every image is 32-bit) that Draw and TransparentBlt
    // leave out; CLR_INVALID: none. Returns the previous one.
    LONG SetTransparentColor(LONG iTransparentColor);
    LONG GetTransparentColor() const { return static_cast<LONG>(m_transparent); }
    void SetHasAlphaChannel(bool bHasAlphaChannel) { m_hasAlpha = bHasAlphaChannel; }
    bool HasAlphaChannel() const { return m_hasAlpha; }

    // A memory DC with the image selected; counted, so nested calls share it.
    HDC GetDC() const;
    void ReleaseDC() const;

    // With an alpha channel: AlphaBlend (per pixel); with a transparent colour:
    // TransparentBlt; otherwise StretchBlt.
    BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc,
              int ySrc, int nSrcWidth, int nSrcHeight) const;
    BOOL Draw(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc) const;
    BOOL Draw(HDC hDestDC, int xDest, int yDest) const;
    BOOL Draw(HDC hDestDC, const POINT& pointDest) const;
    BOOL Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const;
    BOOL Draw(HDC hDestDC, const RECT& rectDest) const;

    BOOL BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP = SRCCOPY) const;
    BOOL BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc,
                int ySrc, DWORD dwROP = SRCCOPY) const;
    BOOL BitBlt(HDC hDestDC, const POINT& pointDest, DWORD dwROP = SRCCOPY) const;
    BOOL BitBlt(HDC hDestDC, const RECT& rectDest, const POINT& pointSrc,
                DWORD dwROP = SRCCOPY) const;
    BOOL StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                    DWORD dwROP = SRCCOPY) const;
    BOOL StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc,
                    int ySrc, int nSrcWidth, int nSrcHeight, DWORD dwROP = SRCCOPY) const;
    BOOL StretchBlt(HDC hDestDC, const RECT& rectDest, DWORD dwROP = SRCCOPY) const;
    BOOL StretchBlt(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc,
                    DWORD dwROP = SRCCOPY) const;
    // crTransparent CLR_INVALID: the image's transparent colour.
    BOOL TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                        UINT crTransparent = CLR_INVALID) const;
    BOOL TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                        int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
                        UINT crTransparent = CLR_INVALID) const;
    BOOL TransparentBlt(HDC hDestDC, const RECT& rectDest, UINT crTransparent = CLR_INVALID) const;
    BOOL TransparentBlt(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc,
                        UINT crTransparent = CLR_INVALID) const;
    // Per-pixel alpha when the image has an alpha channel (AC_SRC_ALPHA), else constant only.
    BOOL AlphaBlend(HDC hDestDC, int xDest, int yDest, BYTE bSrcAlpha = 0xff,
                    BYTE bBlendOp = AC_SRC_OVER) const;
    BOOL AlphaBlend(HDC hDestDC, const POINT& pointDest, BYTE bSrcAlpha = 0xff,
                    BYTE bBlendOp = AC_SRC_OVER) const;
    BOOL AlphaBlend(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc,
                    int ySrc, int nSrcWidth, int nSrcHeight, BYTE bSrcAlpha = 0xff,
                    BYTE bBlendOp = AC_SRC_OVER) const;
    BOOL AlphaBlend(HDC hDestDC, const RECT& rectDest, const RECT& rectSrc, BYTE bSrcAlpha = 0xff,
                    BYTE bBlendOp = AC_SRC_OVER) const;

private:
    HBITMAP m_hBitmap = nullptr;
    int m_nBPP = 0;
    bool m_hasAlpha = false;
    COLORREF m_transparent = CLR_INVALID;
    mutable HDC m_hDC = nullptr;
    mutable int m_nDCRefCount = 0;
    mutable HGDIOBJ m_hOldBitmap = nullptr;
};
