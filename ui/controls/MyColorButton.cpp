/*
 * Draws a button as a black one-pixel frame around a fill of its colour, with an optional sample
 * letter in a contrasting one.
 */
#include "ui/controls/MyColorButton.h"

IMPLEMENT_DYNAMIC(CMyColorButton, CButton)

COLORREF CMyColorButton::GetSampleColor(COLORREF clr)
{
    // The complement is one subtraction over all three channels: RGB(255, 0, 0) gives RGB(0, 255,
    // 255).
    return clr == RGB(128, 128, 128) ? RGB(0, 0, 0) : 0xFFFFFF - clr;
}

void CMyColorButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct == nullptr)
        return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect rc;
    GetClientRect(&rc);
    CBrush black(RGB(0, 0, 0));
    pDC->FrameRect(&rc, &black);
    CRect rcInner(rc);
    rcInner.DeflateRect(1, 1);
    CBrush fill(m_clrColor);
    pDC->FillRect(&rcInner, &fill);
    if (m_bShowSample)
    {
        const int nOldMode = pDC->SetBkMode(TRANSPARENT);
        const COLORREF clrOld = pDC->SetTextColor(GetSampleColor(m_clrColor));
        pDC->DrawText("Ａ", &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        pDC->SetTextColor(clrOld);
        pDC->SetBkMode(nOldMode);
    }
}
