/*
 * Composes a skinned button off screen and copies it to the window in one step. OnPaint has
 * DrawBackground fill the buffer with the parent's picture, then DrawButton lays the frame and the
 * text over it. The mouse handlers draw nothing: they change the pressed, hover and tracking flags
 * and invalidate, and GetFrame turns those flags into a strip row at the next paint.
 */
#include "ui/controls/ButtonExt.h"

#include "core/base/TrackMouse.h"
#include "ui/draw/ParentBackground.h"
#include "ui/draw/SkinImage.h"
#include "ui/draw/WindowClass.h"

IMPLEMENT_DYNAMIC(CButtonExt, CButton)

BEGIN_MESSAGE_MAP(CButtonExt, CButton)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CButtonExt::CButtonExt() = default;

CButtonExt::~CButtonExt() = default;

BOOL CButtonExt::PreCreateWindow(CREATESTRUCT& cs)
{
    UseWindowClassCopy(cs, "ButtonExt");
    return CButton::PreCreateWindow(cs);
}

int CButtonExt::GetFrame() const
{
    // The order of the tests is the priority: a disabled button ignores the other flags, and
    // pressed wins over hover.
    if (!IsWindowEnabled())
        return FRAME_DISABLED;
    if (m_bPressed)
        return FRAME_PRESSED;
    if (m_bHover)
        return FRAME_HOVER;
    return FRAME_NORMAL;
}

void CButtonExt::DrawBackground(CDC* pDC)
{
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // A fresh image is filled by the capture; a kept one is asked for again, since the parent's
    // background under the button may have changed.
    const bool bKept = !m_imgBack.IsNull() && m_imgBack.GetWidth() == rcWindow.Width() &&
                       m_imgBack.GetHeight() == rcWindow.Height();
    if (!CaptureParentBackground(this, m_imgBack))
        return;
    if (bKept)
        RequestParentBackground(m_hWnd, m_imgBack);
    if (pDC != nullptr)
        m_imgBack.BitBlt(pDC->GetSafeHdc(), 0, 0);
}

void CButtonExt::DrawButton(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    if (m_pImage != nullptr && !m_pImage->IsNull())
    {
        // A strip 100 pixels high gives frames of 20, so the pressed frame, index 2, starts at row
        // 40. In a client area 30 high, nTop is 5; it turns negative when the frame is taller than
        // the client.
        const int nFrameHeight = m_pImage->GetHeight() / FRAME_COUNT;
        const int nFrame = GetFrame();
        const int nTop = (rcClient.Height() - nFrameHeight) / 2;
        const CRect rcSrc(0, nFrame * nFrameHeight, m_pImage->GetWidth(),
                          (nFrame + 1) * nFrameHeight);
        const CRect rcDest(0, nTop, rcClient.Width(), nTop + nFrameHeight);
        if (nFrameHeight > 0)
            DrawSkinImage(rcSrc, m_nDrawMode, m_pImage, rcDest, pDC);
    }
    CString strText;
    GetWindowText(strText);
    if (strText.IsEmpty())
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rcClient, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(nOldMode);
}

BOOL CButtonExt::OnEraseBkgnd(CDC* pDC)
{
    DrawBackground(pDC);
    return TRUE;
}

void CButtonExt::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    CImage buffer;
    if (rcClient.IsRectEmpty() || !buffer.Create(rcClient.Width(), rcClient.Height(), 32))
        return;
    CDC* pMemDC = CDC::FromHandle(buffer.GetDC());
    DrawBackground(pMemDC);
    DrawButton(pMemDC);
    buffer.ReleaseDC();
    buffer.BitBlt(dc.GetSafeHdc(), 0, 0);
}

void CButtonExt::OnLButtonDown(UINT nFlags, CPoint point)
{
    CButton::OnLButtonDown(nFlags, point);
    if (IsWindowEnabled() && !m_bPressed)
    {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
}

void CButtonExt::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The base call sends BN_CLICKED when the release lands inside, so the parent's click handler
    // runs while m_bPressed is still set.
    CButton::OnLButtonUp(nFlags, point);
    if (IsWindowEnabled() && m_bPressed)
    {
        m_bPressed = 0;
        Invalidate(FALSE);
    }
}

void CButtonExt::OnMouseMove(UINT nFlags, CPoint point)
{
    // A leave request lasts until WM_MOUSELEAVE, so one serves many moves; if it fails, the flag
    // stays 0 and the next move tries again.
    if (!m_bTracking)
    {
        m_bTracking = TrackMouse(TME_LEAVE, HOVER_DEFAULT, m_hWnd) ? 1 : 0;
    }
    CButton::OnMouseMove(nFlags, point);
    if (!m_bHover)
    {
        m_bHover = 1;
        Invalidate(FALSE);
    }
}

void CButtonExt::OnMouseLeave()
{
    // The leave message ends the tracking request, so the flag is cleared to let the next move arm
    // a new one.
    m_bTracking = 0;
    m_bHover = 0;
    m_bPressed = 0;
    Invalidate(FALSE);
}
