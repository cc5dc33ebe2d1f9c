// CImage: a 32-bit DIB section of the GDI layer, loaded and saved through Qt's image codecs.
#include "platform/win/gdi/Image.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstring>

#include "platform/win/gdi/ImageResource.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/gdi/qt/GdiCore.h"

using namespace pelvar::win;

namespace
{

// Looks the handle up on each call instead of caching the image, so the accessors below work on
// whatever bitmap m_hBitmap names at that moment. A handle that is no bitmap gives nullptr, which
// each caller turns into its own empty result: zero size, null address, CLR_INVALID or E_FAIL. The
// pointer belongs to the GDI object and must not outlive it.
QImage* Pixels(HBITMAP h)
{
    GdiObject* o = ObjOf(h, GdiType::Bitmap);
    return o ? &o->image : nullptr;
}

// A DIB section holding img's pixels (raw words: the file's alpha, not premultiplied).
HBITMAP DibFromImage(const QImage& img, bool alpha)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = img.width();
    // A negative height makes the DIB top-down, so row y of the image lands in row y of the
    // section. A positive one would turn the picture upside down.
    bi.bmiHeader.biHeight = -img.height();
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!h)
        return nullptr;
    // The copy below moves whole rows of 32-bit words, so any other source format (palette,
    // 24-bit, premultiplied) has to be converted first.
    QImage src = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The section's rows are width * 4 bytes apart: 32-bit rows are already DWORD-aligned and
    // carry no padding, so at width 5 row 2 starts at byte 40. The source goes through
    // constScanLine because its stride is its own.
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * src.width() * 4,
                    src.constScanLine(y), static_cast<size_t>(src.width()) * 4);
    return h;
}

// An explicit GUID wins over the file name; the extension counts only for GUID_NULL. An unknown
// GUID gives nullptr, which makes Save fail, while an unknown or absent extension falls back to
// PNG.
const char* FormatForSave(const GUID& guid, const QString& file)
{
    if (guid == Gdiplus::ImageFormatPNG)
        return "PNG";
    if (guid == Gdiplus::ImageFormatBMP)
        return "BMP";
    if (guid == Gdiplus::ImageFormatJPEG)
        return "JPEG";
    if (guid == Gdiplus::ImageFormatGIF)
        return "GIF";
    if (!(guid == GUID_NULL))
        return nullptr;
    // Lower-casing lets "Chart.JPG" match "jpg" below.
    QString ext = QFileInfo(file).suffix().toLower();
    if (ext == "bmp" || ext == "dib")
        return "BMP";
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif")
        return "JPEG";
    if (ext == "gif")
        return "GIF";
    return "PNG";
}

} // namespace

CImage::~CImage()
{
    Destroy();
}

// The storage is 32-bit whatever depth is asked for; nBPP is only remembered, and decides whether
// the alpha flag is honoured. The previous image is gone even when the arguments are refused.
BOOL CImage::Create(int nWidth, int nHeight, int nBPP, DWORD dwFlags)
{
    Destroy();
    if (nWidth <= 0 || nHeight == 0 || nBPP <= 0 || nBPP > 32)
        return FALSE;
    // A negative height asks for a top-down image. Only its size matters here, as DibFromImage
    // lays out rows top first in either case: -20 gives 20 rows.
    int h = nHeight < 0 ? -nHeight : nHeight;
    QImage blank(nWidth, h, QImage::Format_ARGB32);
    if (blank.isNull())
        return FALSE;
    // A new QImage holds uninitialised memory, so it is cleared, alpha bytes included.
    blank.fill(0);
    m_hBitmap = DibFromImage(blank, true);
    if (!m_hBitmap)
        return FALSE;
    m_nBPP = nBPP;
    // Both conditions are needed: createAlphaChannel with 24 bits still gives an image that Draw
    // treats as opaque.
    m_hasAlpha = nBPP == 32 && (dwFlags & createAlphaChannel) != 0;
    return TRUE;
}

void CImage::Destroy()
{
    // Outstanding GetDC calls are unwound first, because GDI does not delete a bitmap that is
    // still selected into a DC. DCs handed out earlier are invalid afterwards.
    while (m_nDCRefCount > 0)
        ReleaseDC();
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_nBPP = 0;
    m_hasAlpha = false;
    m_transparent = CLR_INVALID;
}

// Takes ownership: the next Destroy deletes the bitmap. Destroy has cleared m_hasAlpha and nothing
// sets it here, so even a 32-bit attached bitmap is drawn without its alpha. The depth stays 0
// when the handle is null or cannot be queried.
void CImage::Attach(HBITMAP hBitmap, DIBOrientation)
{
    Destroy();
    m_hBitmap = hBitmap;
    BITMAP bm{};
    if (hBitmap && ::GetObject(hBitmap, sizeof bm, &bm))
        m_nBPP = bm.bmBitsPixel;
}

// Hands the bitmap to the caller, who must delete it. The DC is released first so that the handle
// leaves unselected and can go into another DC.
HBITMAP CImage::Detach()
{
    while (m_nDCRefCount > 0)
        ReleaseDC();
    HBITMAP h = m_hBitmap;
    m_hBitmap = nullptr;
    m_nBPP = 0;
    m_hasAlpha = false;
    return h;
}

// A null name returns before anything is touched and keeps the current image, whereas a file that
// cannot be opened or decoded leaves the object empty.
HRESULT CImage::Load(LPCTSTR pszFileName)
{
    if (!pszFileName)
        return E_POINTER;
    // Decoded from the file's bytes, as a picture from the resources is: one decoder path.
    QFile file(QString::fromStdString(pelvar::NativePath(pszFileName)));
    if (!file.open(QIODevice::ReadOnly))
    {
        Destroy();
        return E_FAIL;
    }
    const QByteArray bytes = file.readAll();
    return LoadFromMemory(bytes.constData(), static_cast<size_t>(bytes.size()));
}

HRESULT CImage::LoadFromMemory(const void* pData, size_t nSize)
{
    Destroy();
    // The size is passed to the decoder as an int, so anything above INT_MAX is refused before the
    // cast.
    if (!pData || nSize == 0 || nSize > static_cast<size_t>(INT_MAX))
        return E_FAIL;
    QImage img = QImage::fromData(static_cast<const uchar*>(pData), static_cast<int>(nSize));
    if (img.isNull())
        return E_FAIL;
    const bool alpha = img.hasAlphaChannel();
    m_hBitmap = DibFromImage(img, alpha);
    if (!m_hBitmap)
        return E_FAIL;
    // The depth of the stored section, not of the file: an 8-bit picture also reports 32.
    m_nBPP = 32;
    m_hasAlpha = alpha;
    return S_OK;
}

HRESULT CImage::Save(LPCTSTR pszFileName, const GUID& guidFileType) const
{
    QImage* p = Pixels(m_hBitmap);
    if (!pszFileName || !p)
        return E_FAIL;
    QString file = QString::fromStdString(pelvar::NativePath(pszFileName));
    const char* fmt = FormatForSave(guidFileType, file);
    if (!fmt || std::strcmp(fmt, "GIF") == 0) // Qt writes no GIF; the program saves none
        return E_FAIL;
    // Alpha is written only to PNG. For the other formats the conversion to RGB32 drops it and
    // keeps the colour values as they are, with no blending against a background.
    QImage out = m_hasAlpha && std::strcmp(fmt, "PNG") == 0
                     ? p->convertToFormat(QImage::Format_ARGB32)
                     : p->convertToFormat(QImage::Format_RGB32);
    return out.save(file, fmt) ? S_OK : E_FAIL;
}

void CImage::LoadFromResource(HINSTANCE hInstance, UINT nIDResource)
{
    LoadFromResource(hInstance, MAKEINTRESOURCE(nIDResource));
}

void CImage::LoadFromResource(HINSTANCE, LPCTSTR pszResourceName)
{
    Destroy();
    // Only numeric resource ids are looked up; a string name leaves the object empty. Nothing is
    // returned, so a caller sees failure only as an image of zero width and height.
    if (!IS_INTRESOURCE(pszResourceName))
        return;
    std::vector<BYTE> data;
    if (!pelvar::FindImageResource(
            IMAGE_BITMAP, static_cast<UINT>(reinterpret_cast<uintptr_t>(pszResourceName)), data))
        return;
    QImage img = QImage::fromData(data.data(), static_cast<int>(data.size()));
    if (img.isNull())
        return;
    // A bitmap resource is drawn opaque, as a device-dependent bitmap would be.
    m_hBitmap = DibFromImage(img, false);
    m_nBPP = m_hBitmap ? 32 : 0;
}

int CImage::GetWidth() const
{
    QImage* p = Pixels(m_hBitmap);
    return p ? p->width() : 0;
}

int CImage::GetHeight() const
{
    QImage* p = Pixels(m_hBitmap);
    return p ? p->height() : 0;
}

int CImage::GetPitch() const
{
    QImage* p = Pixels(m_hBitmap);
    return p ? static_cast<int>(p->bytesPerLine()) : 0;
}

// The address of the top row; later rows follow at GetPitch intervals. Null for an empty object.
void* CImage::GetBits()
{
    QImage* p = Pixels(m_hBitmap);
    return p ? p->bits() : nullptr;
}

const void* CImage::GetBits() const
{
    QImage* p = Pixels(m_hBitmap);
    return p ? p->constBits() : nullptr;
}

void* CImage::GetPixelAddress(int x, int y)
{
    QImage* p = Pixels(m_hBitmap);
    if (!p || !p->valid(x, y))
        return nullptr;
    // Four bytes per pixel: x = 10 is 40 bytes into the row.
    return p->scanLine(y) + x * 4;
}

COLORREF CImage::GetPixel(int x, int y) const
{
    QImage* p = Pixels(m_hBitmap);
    if (!p || !p->valid(x, y))
        return CLR_INVALID;
    QRgb v = reinterpret_cast<const QRgb*>(p->constScanLine(y))[x];
    // The channel order changes and alpha is dropped: the stored word 0x80112233 comes back as
    // COLORREF 0x00332211.
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

void CImage::SetPixel(int x, int y, COLORREF color)
{
    QImage* p = Pixels(m_hBitmap);
    if (!p || !p->valid(x, y))
        return;
    // Like GDI's SetPixel on a 32-bit DIB: the alpha byte keeps its value.
    QRgb& v = reinterpret_cast<QRgb*>(p->scanLine(y))[x];
    // With 0x80112233 stored and a converted colour of 0xFFFF0000, the result is 0x80FF0000.
    v = (v & 0xFF000000u) | (ToQRgb(color) & 0xFFFFFF);
}

// CLR_INVALID switches the colour key off. Draw consults the key only for images without alpha.
LONG CImage::SetTransparentColor(LONG iTransparentColor)
{
    LONG old = static_cast<LONG>(m_transparent);
    m_transparent = static_cast<COLORREF>(iTransparentColor);
    return old;
}

// Counted: the first call creates the memory DC and selects the bitmap, later ones return the same
// DC. Each call that returns a DC needs one ReleaseDC. The blit methods below borrow it this way,
// so a DC the caller already holds survives them (count 1, 2, then 1 again).
HDC CImage::GetDC() const
{
    if (!m_hBitmap)
        return nullptr;
    if (m_nDCRefCount++ == 0)
    {
        m_hDC = CreateCompatibleDC(nullptr);
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    }
    return m_hDC;
}

void CImage::ReleaseDC() const
{
    if (m_nDCRefCount <= 0)
        return;
    if (--m_nDCRefCount == 0)
    {
        // The original bitmap goes back in before the DC is deleted, which leaves m_hBitmap free
        // to be selected elsewhere or deleted.
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
        m_hDC = nullptr;
        m_hOldBitmap = nullptr;
    }
}

// The other Draw overloads end here. Per-pixel alpha comes first, then the colour key, then a
// plain copy; an image with both alpha and a key ignores the key. The constant alpha 0xff adds no
// fading of its own.
BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc,
                  int ySrc, int nSrcWidth, int nSrcHeight) const
{
    if (!m_hBitmap || !hDestDC)
        return FALSE;
    if (m_hasAlpha)
        return AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth,
                          nSrcHeight, 0xff, AC_SRC_OVER);
    if (m_transparent != CLR_INVALID)
        return TransparentBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth,
                              nSrcHeight, m_transparent);
    return StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth,
                      nSrcHeight, SRCCOPY);
}

BOOL CImage::Draw(HDC hDestDC, const RECT& d, const RECT& s) const
{
    // RECT's right and bottom are exclusive, so plain differences give the size: left 10 and right
    // 50 make 40 pixels.
    return Draw(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top,
                s.right - s.left, s.bottom - s.top);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest) const
{
    return Draw(hDestDC, xDest, yDest, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

BOOL CImage::Draw(HDC hDestDC, const POINT& p) const
{
    return Draw(hDestDC, p.x, p.y);
}

BOOL CImage::Draw(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight) const
{
    return Draw(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, GetWidth(), GetHeight());
}

BOOL CImage::Draw(HDC hDestDC, const RECT& d) const
{
    return Draw(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top);
}

BOOL CImage::BitBlt(HDC hDestDC, int xDest, int yDest, DWORD dwROP) const
{
    return BitBlt(hDestDC, xDest, yDest, GetWidth(), GetHeight(), 0, 0, dwROP);
}

// Copies without scaling and ignores both alpha and the colour key; the given size applies to
// source and destination alike.
BOOL CImage::BitBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc,
                    int ySrc, DWORD dwROP) const
{
    HDC src = GetDC();
    if (!src)
        return FALSE;
    BOOL ok = ::BitBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc, dwROP);
    ReleaseDC();
    return ok;
}

BOOL CImage::BitBlt(HDC hDestDC, const POINT& p, DWORD dwROP) const
{
    return BitBlt(hDestDC, p.x, p.y, dwROP);
}

BOOL CImage::BitBlt(HDC hDestDC, const RECT& d, const POINT& s, DWORD dwROP) const
{
    // The size comes from the destination rectangle; s gives only the source's top-left corner.
    return BitBlt(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top, s.x, s.y, dwROP);
}

BOOL CImage::StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                        DWORD dwROP) const
{
    return StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, GetWidth(), GetHeight(),
                      dwROP);
}

BOOL CImage::StretchBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                        int xSrc, int ySrc, int nSrcWidth, int nSrcHeight, DWORD dwROP) const
{
    HDC src = GetDC();
    if (!src)
        return FALSE;
    BOOL ok = ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc,
                           nSrcWidth, nSrcHeight, dwROP);
    ReleaseDC();
    return ok;
}

BOOL CImage::StretchBlt(HDC hDestDC, const RECT& d, DWORD dwROP) const
{
    return StretchBlt(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top, dwROP);
}

BOOL CImage::StretchBlt(HDC hDestDC, const RECT& d, const RECT& s, DWORD dwROP) const
{
    return StretchBlt(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top,
                      s.right - s.left, s.bottom - s.top, dwROP);
}

BOOL CImage::TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                            UINT crTransparent) const
{
    return TransparentBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, 0, 0, GetWidth(),
                          GetHeight(), crTransparent);
}

BOOL CImage::TransparentBlt(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                            int xSrc, int ySrc, int nSrcWidth, int nSrcHeight,
                            UINT crTransparent) const
{
    // CLR_INVALID as argument means the key set by SetTransparentColor. If that is unset too, the
    // call below becomes an ordinary stretched copy.
    UINT key = crTransparent == CLR_INVALID ? m_transparent : crTransparent;
    HDC src = GetDC();
    if (!src)
        return FALSE;
    BOOL ok = key == CLR_INVALID ? ::StretchBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src,
                                                xSrc, ySrc, nSrcWidth, nSrcHeight, SRCCOPY)
                                 : ::TransparentBlt(hDestDC, xDest, yDest, nDestWidth, nDestHeight,
                                                    src, xSrc, ySrc, nSrcWidth, nSrcHeight, key);
    ReleaseDC();
    return ok;
}

BOOL CImage::TransparentBlt(HDC hDestDC, const RECT& d, UINT crTransparent) const
{
    return TransparentBlt(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top,
                          crTransparent);
}

BOOL CImage::TransparentBlt(HDC hDestDC, const RECT& d, const RECT& s, UINT crTransparent) const
{
    return TransparentBlt(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top,
                          s.right - s.left, s.bottom - s.top, crTransparent);
}

BOOL CImage::AlphaBlend(HDC hDestDC, int xDest, int yDest, BYTE bSrcAlpha, BYTE bBlendOp) const
{
    return AlphaBlend(hDestDC, xDest, yDest, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(),
                      bSrcAlpha, bBlendOp);
}

BOOL CImage::AlphaBlend(HDC hDestDC, const POINT& p, BYTE bSrcAlpha, BYTE bBlendOp) const
{
    return AlphaBlend(hDestDC, p.x, p.y, bSrcAlpha, bBlendOp);
}

BOOL CImage::AlphaBlend(HDC hDestDC, int xDest, int yDest, int nDestWidth, int nDestHeight,
                        int xSrc, int ySrc, int nSrcWidth, int nSrcHeight, BYTE bSrcAlpha,
                        BYTE bBlendOp) const
{
    HDC src = GetDC();
    if (!src)
        return FALSE;
    // AC_SRC_ALPHA is set only for images with an alpha channel, so the alpha bytes of others are
    // not read and bSrcAlpha alone fades the picture evenly: 128 gives about half strength. With
    // alpha, both factors combine.
    BLENDFUNCTION bf{bBlendOp, 0, bSrcAlpha, static_cast<BYTE>(m_hasAlpha ? AC_SRC_ALPHA : 0)};
    BOOL ok = ::AlphaBlend(hDestDC, xDest, yDest, nDestWidth, nDestHeight, src, xSrc, ySrc,
                           nSrcWidth, nSrcHeight, bf);
    ReleaseDC();
    return ok;
}

BOOL CImage::AlphaBlend(HDC hDestDC, const RECT& d, const RECT& s, BYTE bSrcAlpha,
                        BYTE bBlendOp) const
{
    return AlphaBlend(hDestDC, d.left, d.top, d.right - d.left, d.bottom - d.top, s.left, s.top,
                      s.right - s.left, s.bottom - s.top, bSrcAlpha, bBlendOp);
}
