/*
 * Moves a window's content and its scroll bars together: positions are counted in units, and a
 * change of position goes with a ScrollWindow call of the same number of units times their pixel
 * size. UpdateRange sets the last positions, which bound the steps that ScrollHorz and ScrollVert
 * take. The scroll bar handlers only turn a request into a relative step for those two.
 */
#include "ui/controls/UnitScroller.h"

#include <algorithm>

void CUnitScroller::ResetScroll(CWnd* pWnd)
{
    if (m_nHPos != 0 || m_nVPos != 0)
        pWnd->ScrollWindow(m_nHPos * HORZ_UNIT, m_nVPos * VERT_UNIT);
    m_nHPos = 0;
    m_nVPos = 0;
    pWnd->SetScrollPos(SB_HORZ, 0, TRUE);
    pWnd->SetScrollPos(SB_VERT, 0, TRUE);
}

void CUnitScroller::UpdateRange(CWnd* pWnd, int cxContent, int cyContent, int cxClient,
                                int cyClient)
{
    // Content 1000 high in a client 700 high gives 300 / 4 = 75 vertical units. Content smaller
    // than the client can give a negative count, which the last positions turn into 0.
    m_nHUnits = (cxContent - cxClient) / HORZ_UNIT;
    m_nVUnits = (cyContent - cyClient) / VERT_UNIT;
    m_nLastHPos = std::max(m_nHUnits, 0);
    m_nLastVPos = std::max(m_nVUnits, 0);
    // A position beyond the new end moves the content with it, so the two stay in step.
    const int nHPos = std::min(m_nHPos, m_nLastHPos);
    const int nVPos = std::min(m_nVPos, m_nLastVPos);
    // With position 75 and a new end of 50 the content moves down by 25 * 4 = 100 pixels.
    if (nHPos != m_nHPos || nVPos != m_nVPos)
        pWnd->ScrollWindow((m_nHPos - nHPos) * HORZ_UNIT, (m_nVPos - nVPos) * VERT_UNIT);
    m_nHPos = nHPos;
    m_nVPos = nVPos;
    pWnd->SetScrollRange(SB_HORZ, 0, m_nLastHPos, FALSE);
    pWnd->SetScrollRange(SB_VERT, 0, m_nLastVPos, FALSE);
    pWnd->SetScrollPos(SB_HORZ, m_nHPos, TRUE);
    pWnd->SetScrollPos(SB_VERT, m_nVPos, TRUE);
}

void CUnitScroller::ScrollHorz(CWnd* pWnd, int nStep)
{
    // The target is clamped rather than the step: at 70 of 75 a step of 8 becomes 5, and the
    // content moves by just that.
    nStep = std::clamp(m_nHPos + nStep, 0, m_nLastHPos) - m_nHPos;
    if (nStep == 0)
        return;
    m_nHPos += nStep;
    pWnd->ScrollWindow(-nStep * HORZ_UNIT, 0);
    pWnd->SetScrollPos(SB_HORZ, m_nHPos, TRUE);
}

void CUnitScroller::ScrollVert(CWnd* pWnd, int nStep)
{
    nStep = std::clamp(m_nVPos + nStep, 0, m_nLastVPos) - m_nVPos;
    if (nStep == 0)
        return;
    m_nVPos += nStep;
    pWnd->ScrollWindow(0, -nStep * VERT_UNIT);
    pWnd->SetScrollPos(SB_VERT, m_nVPos, TRUE);
}

void CUnitScroller::OnHScroll(CWnd* pWnd, UINT nSBCode, UINT nPos)
{
    switch (nSBCode)
    {
    case SB_LINELEFT:
        ScrollHorz(pWnd, -1);
        break;
    case SB_LINERIGHT:
        ScrollHorz(pWnd, 1);
        break;
    case SB_PAGELEFT:
        ScrollHorz(pWnd, -8);
        break;
    case SB_PAGERIGHT:
        ScrollHorz(pWnd, 8);
        break;
    case SB_THUMBTRACK:
        // The thumb reports an absolute position, while ScrollHorz wants a difference.
        ScrollHorz(pWnd, static_cast<int>(nPos) - m_nHPos);
        break;
    case SB_LEFT:
        ScrollHorz(pWnd, -m_nHPos);
        break;
    case SB_RIGHT:
        ScrollHorz(pWnd, m_nLastHPos - m_nHPos);
        break;
    default: // the thumb's end position and the end of scrolling change nothing
        break;
    }
}

void CUnitScroller::OnVScroll(CWnd* pWnd, UINT nSBCode, UINT nPos)
{
    // A page is the whole range, so the clamping in ScrollVert ends it at the top or the bottom.
    const int nPage = std::max(m_nVUnits, 1);
    switch (nSBCode)
    {
    case SB_LINEUP:
        ScrollVert(pWnd, -1);
        break;
    case SB_LINEDOWN:
        ScrollVert(pWnd, 1);
        break;
    case SB_PAGEUP:
        ScrollVert(pWnd, -nPage);
        break;
    case SB_PAGEDOWN:
        ScrollVert(pWnd, nPage);
        break;
    case SB_THUMBTRACK:
        ScrollVert(pWnd, static_cast<int>(nPos) - m_nVPos);
        break;
    case SB_TOP:
        ScrollVert(pWnd, -m_nVPos);
        break;
    case SB_BOTTOM:
        ScrollVert(pWnd, m_nLastVPos - m_nVPos);
        break;
    default:
        break;
    }
}
