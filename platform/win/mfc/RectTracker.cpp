#include "platform/win/mfc/RectTracker.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiObject.h"

void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd*, CDC* pDC, CWnd*)
{
    if (pDC == nullptr || lpRect == nullptr)
        return;
    // A focus frame is XOR: drawing it again where it was takes it off.
    if (m_bDrawn)
        pDC->DrawFocusRect(&m_rectLast);
    m_bDrawn = FALSE;
    if (m_bErase || m_bFinalErase)
        return;
    CRect rc(*lpRect);
    rc.NormalizeRect();
    if (rc.IsRectEmpty())
        return;
    pDC->DrawFocusRect(&rc);
    m_rectLast = rc;
    m_bDrawn = TRUE;
}

void CRectTracker::AdjustRect(int nHandle, LPRECT lpRect)
{
    if (nHandle == hitMiddle || lpRect == nullptr)
        return;
    // Grow from the fixed corner to the minimum size, keeping the direction of the drag.
    const int nWidth = lpRect->right - lpRect->left;
    const int nHeight = lpRect->bottom - lpRect->top;
    if (nWidth >= 0 && nWidth < m_sizeMin.cx)
        lpRect->right = lpRect->left + m_sizeMin.cx;
    else if (nWidth < 0 && -nWidth < m_sizeMin.cx)
        lpRect->right = lpRect->left - m_sizeMin.cx;
    if (nHeight >= 0 && nHeight < m_sizeMin.cy)
        lpRect->bottom = lpRect->top + m_sizeMin.cy;
    else if (nHeight < 0 && -nHeight < m_sizeMin.cy)
        lpRect->bottom = lpRect->top - m_sizeMin.cy;
}

void CRectTracker::OnChangedRect(const CRect&) {}

UINT CRectTracker::GetHandleMask() const
{
    // Corner handles always, side handles only where the band is long enough for them.
    UINT nMask = 0x0F;
    const int nSize = m_nHandleSize * 4;
    CRect rc(m_rect);
    rc.NormalizeRect();
    if (rc.Width() > nSize)
        nMask |= 0x50;
    if (rc.Height() > nSize)
        nMask |= 0xA0;
    return nMask;
}

int CRectTracker::GetHandleSize(LPCRECT lpRect) const
{
    CRect rc(lpRect ? *lpRect : m_rect);
    rc.NormalizeRect();
    int nSize = m_nHandleSize;
    // Handles never take more than half of a small band.
    if (rc.Width() / 2 < nSize)
        nSize = rc.Width() / 2;
    if (rc.Height() / 2 < nSize)
        nSize = rc.Height() / 2;
    return nSize < 0 ? 0 : nSize;
}

void CRectTracker::Draw(CDC* pDC) const
{
    if (pDC == nullptr || (m_nStyle & (solidLine | dottedLine)) == 0)
        return;
    CRect rc(m_rect);
    rc.NormalizeRect();
    CPen pen(m_nStyle & dottedLine ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    const int nOldRop = pDC->SetROP2(R2_COPYPEN);
    rc.InflateRect(1, 1);
    pDC->Rectangle(&rc);
    pDC->SetROP2(nOldRop);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}
