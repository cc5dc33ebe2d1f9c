/*
 * Implements a skinned scroll bar as a plain window that reports to its owner with WM_HSCROLL or
 * WM_VSCROLL. Range, page and position go through ClampAndComputeThumb, which finds the thumb's
 * length, and PlaceThumb, which finds its rectangle; PositionFromEdge goes the other way, from
 * mouse to position. Arrow and page requests are only sent, and the bar moves when SetScrollPos or
 * SetScrollInfo is called. A drag or a double click in the channel moves the thumb first and then
 * reports the new position.
 */
#include "ui/controls/XScrollBar.h"

#include "core/base/TrackMouse.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CXScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CXScrollBar, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

namespace
{

// The end slices of the thumb image that keep their size when the thumb is stretched.
const int kThumbCap = 6;

bool Empty(const RECT& rc)
{
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

// Right and bottom are exclusive, so rectangles that touch share no pixel, and an empty rectangle,
// such as that of a hidden thumb, is never hit.
bool Inside(const RECT& rc, CPoint pt)
{
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

} // namespace

CXScrollBar::~CXScrollBar()
{
    // The window has to go while the object is still a CXScrollBar: in the base destructor the
    // message map would be that of CWnd, and OnDestroy would not run.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CXScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID)
{
    // Set before the window is created, because OnCreate runs inside CWnd::Create and LoadSkin
    // picks the images by this flag. SBS_HORZ is 0, so a bar without SBS_VERT is horizontal.
    m_bHorizontal = (dwStyle & SBS_VERT) ? FALSE : TRUE;
    m_pOwner = pParent;
    m_hWndOwner = CWnd::SafeHwnd(pParent);
    m_rcClient = rect;
    return CWnd::Create(nullptr, "", dwStyle, rect, pParent, nID);
}

int CXScrollBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    LoadSkin();
    return 0;
}

void CXScrollBar::LoadSkin()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    if (m_bHorizontal)
    {
        m_pImgBack = pManager->GetAppImage("window_scrollh_bk");
        m_pImgArrow1 = pManager->GetAppImage("window_scrollh_left");
        m_pImgArrow2 = pManager->GetAppImage("window_scrollh_right");
        m_pImgThumb = pManager->GetAppImage("window_scrollh_thumb");
        m_pImgMark = pManager->GetAppImage("window_scrollh_mark");
    }
    else
    {
        m_pImgBack = pManager->GetAppImage("window_scrollv_bk");
        m_pImgArrow1 = pManager->GetAppImage("window_scrollv_up");
        m_pImgArrow2 = pManager->GetAppImage("window_scrollv_down");
        m_pImgThumb = pManager->GetAppImage("window_scrollv_thumb");
        m_pImgMark = pManager->GetAppImage("window_scrollv_mark");
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

BOOL CXScrollBar::SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL)
{
    if (!lpScrollInfo)
        return FALSE;
    // Only the fields named in the mask are taken over; clamping waits until all of them are in,
    // so a position and a range sent together are checked against each other. The position can
    // reach nMax itself, unlike a system scroll bar, which stops at nMax - nPage + 1.
    if (lpScrollInfo->fMask & SIF_PAGE)
        m_nPage = static_cast<int>(lpScrollInfo->nPage);
    if (lpScrollInfo->fMask & SIF_POS)
        m_nPos = lpScrollInfo->nPos;
    if (lpScrollInfo->fMask & SIF_RANGE)
    {
        m_nMinPos = lpScrollInfo->nMin;
        m_nMaxPos = lpScrollInfo->nMax;
    }
    if (lpScrollInfo->fMask & SIF_TRACKPOS)
        m_nTrackPos = lpScrollInfo->nTrackPos;
    ClampAndComputeThumb();
    return TRUE;
}

int CXScrollBar::SetScrollPos(int nPos, BOOL)
{
    const int nOld = m_nPos;
    // The upper bound is kept at or above the lower one because std::clamp requires it. No message
    // is sent to the owner, so the owner can call this from its own scroll handler without a loop.
    m_nPos = std::clamp(nPos, m_nMinPos, std::max(m_nMinPos, m_nMaxPos));
    if (m_nPos != nOld)
        PlaceThumb();
    return nOld;
}

void CXScrollBar::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    m_rcClient = RECT{0, 0, cx, cy};
    RecalcLayout();
}

void CXScrollBar::RecalcLayout()
{
    if (Empty(m_rcClient))
    {
        m_rcTrack = m_rcArrow1 = m_rcArrow2 = RECT{};
        return;
    }
    m_rcTrack = m_rcClient;
    const int nWidth = m_rcClient.right - m_rcClient.left;
    const int nHeight = m_rcClient.bottom - m_rcClient.top;
    int nArrow = 0;
    // Horizontal arrows are as wide as the bar is high, or half the bar if two of those do not
    // fit: 100 by 16 gives 16, 20 by 16 gives 10. Vertical arrows take the height of one of the
    // three image frames, and 0 without an image.
    if (m_bHorizontal)
        nArrow = nWidth < 2 * nHeight ? nWidth / 2 : nHeight;
    else if (m_pImgArrow1 && !m_pImgArrow1->IsNull())
        nArrow = m_pImgArrow1->GetHeight() / 3;
    m_rcArrow1 = m_rcArrow2 = m_rcTrack;
    if (m_bHorizontal)
    {
        m_rcArrow1.right = m_rcTrack.left + nArrow;
        m_rcArrow2.left = m_rcTrack.right - nArrow;
    }
    else
    {
        m_rcArrow1.bottom = m_rcTrack.top + nArrow;
        m_rcArrow2.top = m_rcTrack.bottom - nArrow;
    }
    // The channel changes with the bar's size, so the thumb's length and place are both worked out
    // again.
    ClampAndComputeThumb();
}

int CXScrollBar::Channel() const
{
    return ChannelEnd() - ChannelStart();
}

void CXScrollBar::ClampAndComputeThumb()
{
    m_nMaxPos = std::max(m_nMaxPos, m_nMinPos);
    m_nPos = std::clamp(m_nPos, m_nMinPos, m_nMaxPos);

    m_rcThumb = RECT{};
    m_nThumbLength = 0;
    // The whole content is the scroll range plus one page, as m_nMaxPos is the last position and
    // not the last line. Without a page size the thumb stays hidden with length 0.
    const int nSpan = m_nMaxPos - m_nMinPos + m_nPage;
    if (Empty(m_rcTrack) || m_nPage <= 0 || nSpan <= 0)
        return;
    const int nChannel = Channel();
    // The thumb takes at least half the channel. If half is under 50 pixels, the minimum is two
    // thirds of the channel, held between 12 and 50: a channel of 90 gives 50, one of 60 gives 40
    // and one of 15 gives 12.
    int nMinimum = nChannel / 2;
    if (nMinimum < 50)
    {
        const int t = nChannel * 2 / 3;
        nMinimum = t > 50 ? 50 : (t >= 12 ? t : 12);
    }
    // No thumb is shown when the minimum would leave it no room to move, as in a channel of 12.
    if (nMinimum >= nChannel)
        return;
    // A channel of 400 with page 900 and range 300 gives 400 * 900 / 1200 = 300; with page 100 it
    // gives 100, which the minimum raises to 200.
    m_nThumbLength = std::max(MulDiv(nChannel, m_nPage, nSpan), nMinimum);
    PlaceThumb();
}

void CXScrollBar::PlaceThumb()
{
    const int nRange = m_nMaxPos - m_nMinPos;
    // The last test is true when the range is 0 or less. With nothing to scroll the thumb is not
    // placed, and MulDiv below is kept from a zero divisor.
    if (m_nThumbLength <= 0 || m_nPage <= 0 || m_nPage >= nRange + m_nPage)
        return;
    // The position is scaled to the pixels the thumb can travel: channel 400, thumb 200 and
    // position 150 of 300 put it 200 * 150 / 300 = 100 pixels after the channel start.
    int nLead = ChannelStart() + MulDiv(Channel() - m_nThumbLength, m_nPos - m_nMinPos, nRange);
    nLead = std::max(ChannelStart(), std::min(nLead, ChannelEnd() - m_nThumbLength));
    m_rcThumb = m_rcTrack;
    if (m_bHorizontal)
    {
        m_rcThumb.left = nLead;
        m_rcThumb.right = nLead + m_nThumbLength;
    }
    else
    {
        m_rcThumb.top = nLead;
        m_rcThumb.bottom = nLead + m_nThumbLength;
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

BOOL CXScrollBar::PositionFromEdge(int nEdge)
{
    const int nChannel = Channel();
    // A thumb as long as the channel has no travel, which would be the divisor below.
    if (m_nThumbLength == 0 || m_nMaxPos - m_nMinPos < 0 || m_nPage <= 0 ||
        m_nThumbLength >= nChannel)
        return FALSE;
    // The range is scaled with one added, so the last position is reached slightly before the end
    // of the travel: with range 300 and a travel of 200, an edge at 200 gives 301, clamped to 300.
    // FALSE for an unchanged position spares the owner repeated messages.
    int nPos = m_nMinPos +
               MulDiv(m_nMaxPos - m_nMinPos + 1, nEdge - ChannelStart(), nChannel - m_nThumbLength);
    nPos = std::clamp(nPos, m_nMinPos, m_nMaxPos);
    if (nPos == m_nPos)
        return FALSE;
    m_nPos = nPos;
    PlaceThumb();
    return TRUE;
}

void CXScrollBar::Notify(UINT nCode, int nPos)
{
    // The message is sent, not posted, so the owner has handled it when this returns and may have
    // destroyed the bar meanwhile. Only the low 16 bits of a position fit into wParam.
    if (!m_hWndOwner || !::IsWindow(m_hWndOwner))
        return;
    ::SendMessage(m_hWndOwner, m_bHorizontal ? WM_HSCROLL : WM_VSCROLL,
                  MAKEWPARAM(nCode, static_cast<WORD>(nPos)), reinterpret_cast<LPARAM>(m_hWnd));
}

void CXScrollBar::PressArrow(BOOL bFirst)
{
    Notify(bFirst ? SB_LINEUP : SB_LINEDOWN);
    // The first step is sent at once and the timer sends the rest. The owner may have closed the
    // window during that step, and then neither capture nor timer may be set.
    if (!::IsWindow(m_hWnd))
        return;
    SetCapture();
    if (bFirst)
        m_bArrow1Down = TRUE;
    else
        m_bArrow2Down = TRUE;
    SetTimer(TIMER_REPEAT, REPEAT_MS, nullptr);
    m_bTimerRunning = TRUE;
    Invalidate(TRUE);
}

void CXScrollBar::OnLButtonDown(UINT, CPoint point)
{
    if (Inside(m_rcThumb, point))
    {
        SetCapture();
        m_bThumbDragging = TRUE;
        m_bDragMoved = FALSE;
        // The distance from the thumb's start to the grabbed point is kept through the drag, so
        // the thumb does not jump to the mouse.
        m_nDragOffset = Along(point) - ThumbLeading();
    }
    else if (Inside(m_rcArrow2, point))
        PressArrow(FALSE);
    else if (Inside(m_rcArrow1, point))
        PressArrow(TRUE);
    else if (Along(point) < ThumbLeading())
        Notify(SB_PAGEUP);
    else
        Notify(SB_PAGEDOWN);
}

void CXScrollBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (Empty(m_rcThumb))
        return;
    // The second press of a quick pair arrives as a double click instead of a button down; handing
    // it on keeps fast clicking on an arrow stepping each time.
    if (Inside(m_rcArrow1, point) || Inside(m_rcArrow2, point))
    {
        OnLButtonDown(nFlags, point);
        return;
    }
    if (Inside(m_rcThumb, point))
        return;
    // Half the thumb's length is taken off so that its middle goes to the clicked point.
    if (PositionFromEdge(Along(point) - m_nThumbLength / 2))
        Notify(SB_THUMBTRACK, m_nPos);
}

void CXScrollBar::OnMouseMove(UINT, CPoint point)
{
    // A leave request ends once it is delivered, so it is renewed on each move.
    TrackMouse(TME_HOVER | TME_LEAVE, 100, m_hWnd);

    if (m_bThumbDragging)
    {
        // The drag follows the mouse within 128 pixels left and right of the bar and, for a
        // horizontal bar, also above and below it: a bar a few pixels high would otherwise
        // drop the thumb as soon as the mouse strays off it.
        CRect rcTrackArea(m_rcClient);
        rcTrackArea.InflateRect(DRAG_SLACK, m_bHorizontal ? DRAG_SLACK : 0);
        if (Inside(rcTrackArea, point) && PositionFromEdge(Along(point) - m_nDragOffset))
        {
            m_bDragMoved = TRUE;
            Notify(SB_THUMBTRACK, m_nPos);
        }
        return;
    }
    if (m_bArrow1Down || m_bArrow2Down)
    {
        // A held arrow repeats only while the mouse is over it. Its pressed flag stays set
        // outside, so coming back restarts the timer.
        const BOOL bOver = Inside(m_bArrow1Down ? m_rcArrow1 : m_rcArrow2, point);
        if (bOver && !m_bTimerRunning)
        {
            SetTimer(TIMER_REPEAT, REPEAT_MS, nullptr);
            m_bTimerRunning = TRUE;
        }
        else if (!bOver && m_bTimerRunning)
        {
            KillTimer(TIMER_REPEAT);
            m_bTimerRunning = FALSE;
        }
        return;
    }
    const BOOL bHot1 = Inside(m_rcArrow1, point);
    const BOOL bHot2 = Inside(m_rcArrow2, point);
    if (bHot1 != m_bArrow1Hot || bHot2 != m_bArrow2Hot)
    {
        m_bArrow1Hot = bHot1;
        m_bArrow2Hot = bHot2;
        Invalidate(TRUE);
    }
}

void CXScrollBar::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_REPEAT)
    {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    if (m_bArrow1Down)
        Notify(SB_LINEUP);
    else if (m_bArrow2Down)
        Notify(SB_LINEDOWN);
}

void CXScrollBar::OnLButtonUp(UINT, CPoint)
{
    KillTimer(TIMER_REPEAT);
    m_bTimerRunning = FALSE;
    // Remembered before the flags are cleared. The owner is told last, when capture, timer and
    // flags are already reset, since its handler may destroy the bar.
    const BOOL bDragged = m_bThumbDragging && m_bDragMoved;
    if (m_bArrow1Down || m_bArrow2Down || m_bThumbDragging)
        ::ReleaseCapture();
    m_bArrow1Down = m_bArrow2Down = m_bThumbDragging = m_bDragMoved = FALSE;
    Invalidate(TRUE);
    // The end of a drag that moved is reported as a system scroll bar does, for owners that
    // scroll only when the thumb is let go.
    if (bDragged)
        Notify(SB_THUMBPOSITION, m_nPos);
}

void CXScrollBar::OnMouseLeave()
{
    if (m_bArrow1Hot || m_bArrow2Hot)
    {
        m_bArrow1Hot = m_bArrow2Hot = FALSE;
        Invalidate(TRUE);
    }
}

void CXScrollBar::OnDestroy()
{
    KillTimer(TIMER_REPEAT);
    m_bTimerRunning = FALSE;
    CWnd::OnDestroy();
}

void CXScrollBar::OnPaint()
{
    // Made before the early return, because it validates the window; otherwise WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    const int nWidth = m_rcClient.right - m_rcClient.left;
    const int nHeight = m_rcClient.bottom - m_rcClient.top;
    CDibMgr dib;
    if (!dib.Create(&dc, nWidth, nHeight))
        return;
    Draw(CDC::FromHandle(dib.GetSafeHdc()));
    dib.DrawTo(&dc);
}

void CXScrollBar::Draw(CDC* pDC)
{
    if (!pDC || Empty(m_rcArrow1) || Empty(m_rcArrow2))
        return;
    const HDC hDC = pDC->GetSafeHdc();
    if (m_pImgBack && !m_pImgBack->IsNull())
        m_pImgBack->Draw(hDC, m_rcTrack);

    auto drawArrow = [&](CImage* pImage, const RECT& rc, BOOL bDown, BOOL bHot)
    {
        if (!pImage || pImage->IsNull())
            return;
        // Pressed wins over hot. In a horizontal image 48 wide a frame is 16 wide, and the pressed
        // one covers columns 32 to 48.
        const int nFrame = bDown ? 2 : (bHot ? 1 : 0);
        RECT rcSrc;
        if (m_bHorizontal)
        {
            const int w = pImage->GetWidth() / 3;
            rcSrc = RECT{nFrame * w, 0, (nFrame + 1) * w, pImage->GetHeight()};
        }
        else
        {
            const int h = pImage->GetHeight() / 3;
            rcSrc = RECT{0, nFrame * h, pImage->GetWidth(), (nFrame + 1) * h};
        }
        pImage->Draw(hDC, rc, rcSrc);
    };
    drawArrow(m_pImgArrow1, m_rcArrow1, m_bArrow1Down, m_bArrow1Hot);
    drawArrow(m_pImgArrow2, m_rcArrow2, m_bArrow2Down, m_bArrow2Hot);

    if (Empty(m_rcThumb))
        return;
    DrawThumb(hDC);

    if (!m_pImgMark || m_pImgMark->IsNull())
        return;
    const int mw = m_pImgMark->GetWidth();
    const int mh = m_pImgMark->GetHeight();
    const int tw = m_rcThumb.right - m_rcThumb.left;
    if (m_bHorizontal)
    {
        const int xMid = (m_rcThumb.left + m_rcThumb.right) / 2;
        m_pImgMark->Draw(hDC, xMid - mw / 2, m_rcThumb.top, mw, mh);
    }
    else
    {
        const int yMid = (m_rcThumb.top + m_rcThumb.bottom) / 2;
        // The mark is cut down to the thumb's width in a vertical bar; in a horizontal one it
        // keeps its own size.
        m_pImgMark->Draw(hDC, m_rcThumb.left, yMid - mh / 2, mw < tw ? mw : tw, mh);
    }
}

void CXScrollBar::DrawThumb(HDC hDC)
{
    if (!m_pImgThumb || m_pImgThumb->IsNull())
        return;
    const int iw = m_pImgThumb->GetWidth();
    const int ih = m_pImgThumb->GetHeight();
    const RECT& rc = m_rcThumb;
    const int tw = rc.right - rc.left;
    const int th = rc.bottom - rc.top;
    // Both orientations stretch the whole image when the thumb is narrower than the image;
    // an image too small for two end slices is stretched whole as well.
    const int nImageLength = m_bHorizontal ? iw : ih;
    if (tw < iw || nImageLength < 2 * kThumbCap)
    {
        m_pImgThumb->Draw(hDC, rc);
        return;
    }
    const int c = kThumbCap;
    if (m_bHorizontal)
    {
        // The two ends are drawn at their own length and only the middle is stretched: for a thumb
        // of 100 and an image 30 wide, 18 image columns fill the 88 pixels between the ends.
        m_pImgThumb->Draw(hDC, rc.left, rc.top, c, th, 0, 0, c, ih);
        m_pImgThumb->Draw(hDC, rc.right - c, rc.top, c, th, iw - c, 0, c, ih);
        if (tw > 2 * c)
            m_pImgThumb->Draw(hDC, rc.left + c, rc.top, tw - 2 * c, th, c, 0, iw - 2 * c, ih);
    }
    else
    {
        m_pImgThumb->Draw(hDC, rc.left, rc.top, tw, c, 0, 0, iw, c);
        m_pImgThumb->Draw(hDC, rc.left, rc.bottom - c, tw, c, 0, ih - c, iw, c);
        if (th > 2 * c)
            m_pImgThumb->Draw(hDC, rc.left, rc.top + c, tw, th - 2 * c, 0, c, iw, ih - 2 * c);
    }
}
