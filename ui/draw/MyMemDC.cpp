/*
 * Sets up a memory DC and a bitmap of the rectangle's size, and shifts the DC's origin so that
 * drawing at m_rect.left lands in bitmap column 0.
 */
#include "ui/draw/MyMemDC.h"

CMyMemDC::CMyMemDC(const RECT& rect, CDC* pDC) : m_rect(rect)
{
    CreateCompatibleDC(pDC);
    if (pDC != nullptr)
        m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
    else
    {
        // Compatible with the screen, as the DC is.
        CClientDC screen(nullptr);
        m_bitmap.CreateCompatibleBitmap(&screen, m_rect.Width(), m_rect.Height());
    }
    SetWindowOrg(m_rect.left, m_rect.top);
}

CMyMemDC::~CMyMemDC()
{
    // A bitmap still selected into a DC cannot be deleted, so users select the old one back first.
    m_bitmap.DeleteObject();
    DeleteDC();
}

BOOL CMyMemDC::CopyTo(CDC* pDC)
{
    if (pDC == nullptr || m_hDC == nullptr)
        return FALSE;
    return pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left,
                       m_rect.top, SRCCOPY);
}
