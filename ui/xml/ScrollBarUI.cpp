/*
 * Turns the scroll range held in m_si into a thumb rectangle and back, paints the bar from its
 * images and reports position changes to a listener. UpdateThumb derives the thumb and the scale
 * m_dPixelsPerUnit from range, page and track, and a drag divides by that same scale to get a
 * position. Arrow clicks, track clicks and the wheel go through ChangePos, while a drag writes the
 * position itself so that the thumb can rest between two units. The range must be set and
 * UpdateThumb run before the scale means anything, and a direct SetPos does not notify the
 * listener.
 */
#include "ui/xml/ScrollBarUI.h"
#include "ui/xml/GridShared.h"

#include <algorithm>
#include <cmath>

using namespace gridui;

namespace
{

// The thumb never gets shorter than a finger can take.
constexpr int kMinThumb = 50;
// The floor for very short tracks: 15 pixels of track give 15 * 2 / 3 = 10, which is raised to 12.
constexpr int kSmallestThumb = 12;
// How many pixels the pointer may stray left or right of the track before a drag stops following
// it.
constexpr int kDragSlack = 128;

// The first of three frames of an arrow image, along the bar.
int ArrowFrame(const CImage* pImage, bool bVertical)
{
    // Without an image the arrow takes no room, so the track runs to that end of the bar.
    if (pImage == nullptr || pImage->IsNull())
        return 0;
    return (bVertical ? pImage->GetHeight() : pImage->GetWidth()) / 3;
}

} // namespace

CScrollBarUI::CScrollBarUI()
{
    // Win32 requires the structure to carry its own size. The range stays 0..0, for which
    // UpdateThumb does nothing, until it is filled in from outside.
    m_si.cbSize = sizeof(SCROLLINFO);
}

void CScrollBarUI::InvalidateRect(const RECT& rc) const
{
    // The host window can be gone while the bar still holds its handle. FALSE asks for a repaint
    // without erasing the background first.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::InvalidateRect(m_hWnd, &rc, FALSE);
}

RECT CScrollBarUI::GetFirstArrowRect() const
{
    // The clickable arrow is a square as long as the bar is thick; it does not depend on the image
    // frame that GetTrackRect subtracts.
    if (m_bVertical)
        return {m_rc.left, m_rc.top, m_rc.right, m_rc.top + (m_rc.right - m_rc.left)};
    return {m_rc.left, m_rc.top, m_rc.left + (m_rc.bottom - m_rc.top), m_rc.bottom};
}

RECT CScrollBarUI::GetSecondArrowRect() const
{
    if (m_bVertical)
        return {m_rc.left, m_rc.bottom - (m_rc.right - m_rc.left), m_rc.right, m_rc.bottom};
    return {m_rc.right - (m_rc.bottom - m_rc.top), m_rc.top, m_rc.right, m_rc.bottom};
}

RECT CScrollBarUI::GetTrackRect() const
{
    RECT rc = m_rc;
    const int nFirst = ArrowFrame(m_pArrow1, m_bVertical != 0);
    const int nSecond = ArrowFrame(m_pArrow2, m_bVertical != 0);
    if (m_bVertical)
    {
        rc.top += nFirst;
        rc.bottom -= nSecond;
    }
    else
    {
        rc.left += nFirst;
        rc.right -= nSecond;
    }
    return rc;
}

int CScrollBarUI::TrackStart() const
{
    const RECT rc = GetTrackRect();
    return m_bVertical ? rc.top : rc.left;
}

int CScrollBarUI::TrackEnd() const
{
    const RECT rc = GetTrackRect();
    return m_bVertical ? rc.bottom : rc.right;
}

int CScrollBarUI::ThumbStart() const
{
    return m_bVertical ? m_rcThumb.top : m_rcThumb.left;
}

// Moves the thumb keeping its length, inside the track.
void CScrollBarUI::MoveThumbStart(int nStart)
{
    const int nLength =
        m_bVertical ? m_rcThumb.bottom - m_rcThumb.top : m_rcThumb.right - m_rcThumb.left;
    // The outer max wins when the thumb is longer than the track, so the thumb then starts at the
    // track's start.
    nStart = std::max(TrackStart(), std::min(nStart, TrackEnd() - nLength));
    if (m_bVertical)
    {
        m_rcThumb.top = nStart;
        m_rcThumb.bottom = nStart + nLength;
    }
    else
    {
        m_rcThumb.left = nStart;
        m_rcThumb.right = nStart + nLength;
    }
}

void CScrollBarUI::SetRect(const RECT& rc)
{
    m_rc = rc;
    UpdateThumb();
}

void CScrollBarUI::UpdateThumb()
{
    const int nRange = m_si.nMax - m_si.nMin;
    // With nothing to scroll, the former thumb and scale stay in place; the test also keeps the
    // divisions by nRange below from dividing by zero.
    if (m_si.nMax <= 0 || nRange == 0)
        return;
    const RECT rcTrack = GetTrackRect();
    const int nPage = static_cast<int>(m_si.nPage);
    if (m_bVertical)
    {
        const int nTrack = rcTrack.bottom - rcTrack.top;
        // The thumb takes the page's share of the track: 300 pixels, range 50 and page 50 give 3
        // pixels per unit and a thumb of 150.
        m_dPixelsPerUnit = static_cast<double>(nTrack) / (nRange + nPage);
        int nLength = static_cast<int>(m_dPixelsPerUnit * nPage);
        if (nLength < kMinThumb)
        {
            // A thumb raised to the minimum leaves less travel, so the scale is taken again from
            // what remains. With 200 pixels, range 100 and page 10 the thumb would be 18; it
            // becomes 50 and the scale (200 - 50) / 100 = 1.5, so position 100 ends exactly at the
            // track's end.
            nLength = std::max(kSmallestThumb, std::min(kMinThumb, nTrack * 2 / 3));
            m_dPixelsPerUnit = static_cast<double>(nTrack - nLength) / nRange;
        }
        int nTop = rcTrack.top + static_cast<int>(std::lround(m_si.nPos * m_dPixelsPerUnit));
        if (nTop + nLength > rcTrack.bottom)
            nTop = rcTrack.bottom - nLength;
        m_rcThumb = {rcTrack.left, nTop, rcTrack.right, nTop + nLength};
    }
    else
    {
        const int nTrack = rcTrack.right - rcTrack.left;
        // The minimum thumb is set aside first and the page's share added to it: 250 pixels, range
        // 100 and page 10 give 2 pixels per unit and a thumb of 70.
        m_dPixelsPerUnit = static_cast<double>(nTrack - kMinThumb) / nRange;
        const int nLength = static_cast<int>(m_dPixelsPerUnit * nPage) + kMinThumb;
        // A horizontal thumb keeps the place that SetPos or a drag gave it and only its length is
        // renewed; at position 0, or before the first layout, it starts at the track's start.
        int nLeft = (m_si.nPos == 0 || IsEmpty(m_rcThumb)) ? rcTrack.left : m_rcThumb.left;
        int nRight = nLeft + nLength;
        if (nRight > rcTrack.right)
        {
            nRight = rcTrack.right;
            nLeft = std::max(rcTrack.left, nRight - nLength);
        }
        m_rcThumb = {nLeft, rcTrack.top, nRight, rcTrack.bottom};
        // The scale must match the travel left beside the finished thumb, here (250 - 70) / 100 =
        // 1.8, because dragging divides by it.
        m_dPixelsPerUnit = static_cast<double>(nTrack - (nRight - nLeft)) / nRange;
    }
    InvalidateRect(m_rc);
}

void CScrollBarUI::SetPos(int nPos)
{
    nPos = std::max(0, std::min(nPos, m_si.nMax));
    m_si.nPos = nPos;
    if (m_si.nMax - m_si.nMin != 0)
    {
        // This move uses the scale of the last UpdateThumb. The horizontal bar depends on it,
        // since UpdateThumb keeps that thumb's left edge; the vertical one is placed afresh from
        // m_si.nPos.
        MoveThumbStart(TrackStart() + static_cast<int>(std::lround(nPos * m_dPixelsPerUnit)));
        InvalidateRect(GetTrackRect());
        UpdateThumb();
    }
}

// Sets the position and tells the listener when it changed.
void CScrollBarUI::ChangePos(int nPos)
{
    const int nOld = m_si.nPos;
    SetPos(nPos);
    // Compared after SetPos has clamped, so pushing on at either end of the range tells the
    // listener nothing.
    if (m_si.nPos != nOld && m_pListener != nullptr)
        m_pListener->OnScroll(this, m_si.nPos);
}

bool CScrollBarUI::OnLButtonDown(POINT pt)
{
    if (!m_bVisible || !Contains(m_rc, pt))
        return false;
    const int nAlong = m_bVertical ? pt.y : pt.x;
    // The thumb is tested before the arrows and so wins where they overlap. Only a thumb drag
    // captures the mouse; arrow and track clicks are finished at once.
    if (Contains(m_rcThumb, pt))
    {
        m_bDragging = 1;
        m_nDragOffset = nAlong - ThumbStart();
        if (m_hWnd != nullptr)
            ::SetCapture(m_hWnd);
    }
    else if (Contains(GetFirstArrowRect(), pt))
        ChangePos(m_si.nPos - m_nLineStep);
    else if (Contains(GetSecondArrowRect(), pt))
        ChangePos(m_si.nPos + m_nLineStep);
    else
    {
        const int nCentre = m_bVertical ? (m_rcThumb.top + m_rcThumb.bottom) / 2
                                        : (m_rcThumb.left + m_rcThumb.right) / 2;
        const int nLength = m_bVertical ? m_rc.bottom - m_rc.top : m_rc.right - m_rc.left;
        if (nLength > 0)
        {
            // The jump is proportional to the distance from the thumb's centre, measured against
            // the whole bar: 40 pixels past the centre of a 200 pixel bar with maximum 100 moves
            // 20 units on.
            const double dJump =
                static_cast<double>(nAlong - nCentre) / nLength * static_cast<double>(m_si.nMax);
            ChangePos(m_si.nPos + static_cast<int>(dJump));
        }
    }
    return true;
}

bool CScrollBarUI::OnMouseMove(UINT nFlags, POINT pt)
{
    if (!m_bDragging)
        return false;
    // The button came up without OnLButtonUp being called here, so the drag ends where it stands.
    if ((nFlags & MK_LBUTTON) == 0)
    {
        m_bDragging = 0;
        return false;
    }
    RECT rcSlack = GetTrackRect();
    rcSlack.left -= kDragSlack;
    rcSlack.right += kDragSlack;
    // Outside the slack the thumb stays put, but the move still counts as handled because the drag
    // goes on.
    if (!Contains(rcSlack, pt))
        return true;
    const int nOld = m_si.nPos;
    MoveThumbStart((m_bVertical ? pt.y : pt.x) - m_nDragOffset);
    // Rounded, not truncated: pixels per unit is a fraction, and a thumb at the track's end
    // must reach the maximum in every layout rather than stop a unit short of it.
    const int nLength =
        m_bVertical ? m_rcThumb.bottom - m_rcThumb.top : m_rcThumb.right - m_rcThumb.left;
    int nPos = m_dPixelsPerUnit > 0
                   ? static_cast<int>(std::lround((ThumbStart() - TrackStart()) / m_dPixelsPerUnit))
                   : 0;
    if (ThumbStart() >= TrackEnd() - nLength)
        nPos = m_si.nMax;
    nPos = std::max(0, std::min(nPos, m_si.nMax));
    // Written directly rather than through SetPos, which would snap a vertical thumb to a whole
    // unit while the pointer is still moving it.
    m_si.nPos = nPos;
    InvalidateRect(m_rc);
    if (nPos != nOld && m_pListener != nullptr)
        m_pListener->OnScroll(this, nPos);
    return true;
}

bool CScrollBarUI::OnLButtonUp(POINT pt)
{
    const bool bWasDragging = m_bDragging != 0;
    if (bWasDragging)
    {
        m_bDragging = 0;
        // Capture may have passed to another window during the drag, and that window's capture
        // must not be released.
        if (m_hWnd != nullptr && ::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        // The thumb snaps back onto the position it left off at.
        UpdateThumb();
    }
    return bWasDragging || (m_bVisible && Contains(m_rc, pt));
}

bool CScrollBarUI::OnMouseWheel(int nDelta)
{
    // Whole notches only: a delta below WHEEL_DELTA gives a step of 0 and still returns true. A
    // target beyond either end returns false and leaves the position alone.
    const int nTarget = m_si.nPos - (nDelta / WHEEL_DELTA) * m_nLineStep;
    if (nTarget < 0 || nTarget > m_si.nMax)
        return false;
    ChangePos(nTarget);
    return true;
}

void CScrollBarUI::Draw(CDC* pDC)
{
    if (!m_bVisible || IsEmpty(m_rc) || pDC == nullptr)
        return;
    RECT rcClip{};
    if (pDC->GetClipBox(&rcClip) != NULLREGION && !Meets(rcClip, m_rc))
        return;
    const int nSaved = pDC->SaveDC();
    const HDC hDC = pDC->GetSafeHdc();
    if (HasImage(m_pBack))
        m_pBack->Draw(hDC, m_rc);
    const int nThumbLength =
        m_bVertical ? m_rcThumb.bottom - m_rcThumb.top : m_rcThumb.right - m_rcThumb.left;
    if (m_bVertical)
    {
        const int w = m_rc.right - m_rc.left;
        for (CImage* pArrow : {m_pArrow1, m_pArrow2})
        {
            if (!HasImage(pArrow))
                continue;
            // The image stacks three frames; only the topmost is drawn.
            const int nFrame = pArrow->GetHeight() / 3;
            const int y = pArrow == m_pArrow1 ? m_rc.top : m_rc.bottom - nFrame;
            pArrow->Draw(hDC, RECT{m_rc.left, y, m_rc.left + w, y + nFrame},
                         RECT{0, 0, pArrow->GetWidth(), nFrame});
        }
        if (HasImage(m_pThumb) && nThumbLength > 8)
        {
            const int iw = m_pThumb->GetWidth(), ih = m_pThumb->GetHeight();
            const RECT& t = m_rcThumb;
            if (ih > 8)
            {
                // The 3 pixel caps at both ends keep their height and only the middle stretches,
                // so the thumb's edges look the same at any length.
                m_pThumb->Draw(hDC, RECT{t.left, t.top, t.right, t.top + 3}, RECT{0, 0, iw, 3});
                m_pThumb->Draw(hDC, RECT{t.left, t.top + 3, t.right, t.bottom - 3},
                               RECT{0, 3, iw, ih - 3});
                m_pThumb->Draw(hDC, RECT{t.left, t.bottom - 3, t.right, t.bottom},
                               RECT{0, ih - 3, iw, ih});
            }
            else
                m_pThumb->Draw(hDC, t);
        }
        if (HasImage(m_pGrip) && nThumbLength > 0)
        {
            const int gw = m_pGrip->GetWidth(), gh = m_pGrip->GetHeight();
            // A grip wider than the thumb is squeezed into the whole thumb; otherwise it is
            // centred at its own size.
            if (m_rcThumb.right - m_rcThumb.left < gw)
                m_pGrip->Draw(hDC, m_rcThumb);
            else
                m_pGrip->Draw(hDC, (m_rcThumb.left + m_rcThumb.right - gw) / 2,
                              (m_rcThumb.top + m_rcThumb.bottom - gh) / 2);
        }
    }
    else
    {
        const int h = m_rc.bottom - m_rc.top;
        if (HasImage(m_pArrow1))
            m_pArrow1->Draw(
                hDC, RECT{m_rc.left, m_rc.top, m_rc.left + m_pArrow1->GetWidth(), m_rc.top + h});
        if (HasImage(m_pArrow2))
            m_pArrow2->Draw(
                hDC, RECT{m_rc.right - m_pArrow2->GetWidth(), m_rc.top, m_rc.right, m_rc.top + h});
        if (HasImage(m_pThumb) && nThumbLength > 8)
        {
            const int iw = m_pThumb->GetWidth(), ih = m_pThumb->GetHeight();
            const RECT& t = m_rcThumb;
            // The same three slices turned sideways, with caps 2 pixels wide.
            m_pThumb->Draw(hDC, RECT{t.left, t.top, t.left + 2, t.bottom}, RECT{0, 0, 2, ih});
            m_pThumb->Draw(hDC, RECT{t.left + 2, t.top, t.right - 2, t.bottom},
                           RECT{2, 0, iw - 2, ih});
            m_pThumb->Draw(hDC, RECT{t.right - 2, t.top, t.right, t.bottom},
                           RECT{iw - 2, 0, iw, ih});
        }
        if (HasImage(m_pGrip))
        {
            const int gw = m_pGrip->GetWidth(), gh = m_pGrip->GetHeight();
            if (gw <= m_rcThumb.right - m_rcThumb.left && gh <= m_rcThumb.bottom - m_rcThumb.top)
                m_pGrip->Draw(hDC, (m_rcThumb.left + m_rcThumb.right - gw) / 2,
                              (m_rcThumb.top + m_rcThumb.bottom - gh) / 2);
        }
    }
    pDC->RestoreDC(nSaved);
}
