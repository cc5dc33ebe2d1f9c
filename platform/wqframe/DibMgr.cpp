/*
 * Keeps a memory DC and the bitmap selected into it as a pair, made by Create and released by
 * Destroy, so the drawing methods need to test only m_hDC.
 */
#include "platform/wqframe/DibMgr.h"

CDibMgr::~CDibMgr()
{
    Destroy();
}

BOOL CDibMgr::Create(CDC* pDC, int nWidth, int nHeight)
{
    return Create(CDC::SafeHdc(pDC), nWidth, nHeight);
}

BOOL CDibMgr::Create(HDC hDC, int nWidth, int nHeight)
{
    // The old pair goes first, so a refused size or a failure leaves no bitmap at all.
    Destroy();
    if (nWidth <= 0 || nHeight <= 0)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(hDC);
    m_hBitmap = ::CreateCompatibleBitmap(hDC, nWidth, nHeight);
    if (!m_hDC || !m_hBitmap)
    {
        Destroy();
        return FALSE;
    }
    m_hOldBitmap = ::SelectObject(m_hDC, m_hBitmap);
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return TRUE;
}

void CDibMgr::Destroy()
{
    if (m_hDC)
    {
        // A bitmap cannot be deleted while a DC holds it, so the original one is put back first.
        if (m_hOldBitmap)
            ::SelectObject(m_hDC, m_hOldBitmap);
        ::DeleteDC(m_hDC);
    }
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hDC = nullptr;
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_nWidth = m_nHeight = 0;
}

BOOL CDibMgr::DrawTo(HDC hDC) const
{
    if (!m_hDC || !hDC)
        return FALSE;
    return ::BitBlt(hDC, 0, 0, m_nWidth, m_nHeight, m_hDC, 0, 0, SRCCOPY);
}

BOOL CDibMgr::Resize(int nWidth, int nHeight)
{
    if (m_hDC && nWidth == m_nWidth && nHeight == m_nHeight)
        return TRUE;
    // The cast picks the HDC overload; a bare nullptr would fit both.
    return Create(static_cast<HDC>(nullptr), nWidth, nHeight);
}

void CDibMgr::FlushRGB(COLORREF clr)
{
    if (!m_hDC)
        return;
    CDC::FromHandle(m_hDC)->FillSolidRect(0, 0, m_nWidth, m_nHeight, clr);
}

BOOL CDibMgr::CopyFrom(const CDibMgr& other)
{
    // Copying onto itself needs no work and succeeds if there is a picture.
    if (&other == this)
        return m_hDC != nullptr;
    if (!m_hDC || !other.m_hDC || other.m_nWidth != m_nWidth || other.m_nHeight != m_nHeight)
        return FALSE;
    return ::BitBlt(m_hDC, 0, 0, m_nWidth, m_nHeight, other.m_hDC, 0, 0, SRCCOPY);
}
