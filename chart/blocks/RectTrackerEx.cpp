/*
 * Runs a rubber-band drag in a window and draws a band over a pane. TrackRubberBand captures the
 * mouse and pumps messages itself until the drag ends; it works on the caller's tracker, whose
 * m_rect, m_bErase and m_bFinalErase tell DrawTrackerRect what to draw or erase at each step.
 * DrawBand instead paints this object's own m_rect.
 */
#include "chart/blocks/RectTrackerEx.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiObject.h"

#include <algorithm>

int CRectTrackerEx::TrackRubberBand(CWnd* pWnd, CRectTracker* pTracker, int x, int y)
{
    if (pWnd == nullptr || pTracker == nullptr || !::IsWindow(pWnd->GetSafeHwnd()))
        return 0;
    // A drag already running somewhere holds the capture; it is not taken away.
    if (::GetCapture() != nullptr)
        return 0;
    const HWND hWnd = pWnd->GetSafeHwnd();
    pTracker->m_rect.SetRect(x, y, x, y);
    pWnd->SetCapture();
    // Painting still pending is done now, or it would land on top of the band that is drawn
    // straight into the window.
    pWnd->UpdateWindow();
    const CRect rcStart(pTracker->m_rect);
    // A DC of its own: the loop below runs the idle steps that free temporary DC objects.
    CClientDC dcTrack(pWnd);
    CDC* pDC = &dcTrack;
    BOOL bMoved = FALSE;
    for (;;)
    {
        MSG msg;
        if (!::GetMessage(&msg, nullptr, 0, 0))
        {
            // Someone asked the thread to end: leave that to the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (::GetCapture() != hWnd)
            break;
        bool bStop = false;
        switch (msg.message)
        {
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        {
            const CRect rcOld(pTracker->m_rect);
            // Only the right and bottom follow the mouse, so a press at 100,100 dragged to 60,80
            // gives a rectangle with its right left of its left. The macros keep the sign, as
            // captured coordinates can be negative.
            pTracker->m_rect.right = GET_X_LPARAM(msg.lParam);
            pTracker->m_rect.bottom = GET_Y_LPARAM(msg.lParam);
            pTracker->AdjustRect(CRectTracker::hitBottomRight, &pTracker->m_rect);
            pTracker->m_bFinalErase = msg.message == WM_LBUTTONUP;
            const BOOL bChanged = rcOld != pTracker->m_rect;
            if (bChanged || pTracker->m_bFinalErase)
            {
                // bMoved tells that a band has been drawn; before that there is nothing to erase.
                if (bMoved)
                {
                    pTracker->m_bErase = TRUE;
                    pTracker->DrawTrackerRect(&rcOld, pWnd, pDC, pWnd);
                }
                pTracker->OnChangedRect(rcOld);
                if (msg.message != WM_LBUTTONUP)
                    bMoved = TRUE;
            }
            if (pTracker->m_bFinalErase)
            {
                // The break below leaves only the switch; bStop is what ends the loop.
                bStop = true;
                break;
            }
            if (bChanged)
            {
                pTracker->m_bErase = FALSE;
                pTracker->DrawTrackerRect(&pTracker->m_rect, pWnd, pDC, pWnd);
            }
            break;
        }
        case WM_KEYDOWN:
            if (msg.wParam != VK_ESCAPE)
                break; // other keys are dropped while dragging
            [[fallthrough]];
        case WM_RBUTTONDOWN:
            if (bMoved)
            {
                // Erases the band for good, with no new one to follow; the start rectangle put
                // back below makes the result 0.
                pTracker->m_bErase = pTracker->m_bFinalErase = TRUE;
                pTracker->DrawTrackerRect(&pTracker->m_rect, pWnd, pDC, pWnd);
            }
            pTracker->m_rect = rcStart;
            bStop = true;
            break;
        case WM_ENTERIDLE:
            // A dialog box, message box or menu is waiting: it needs the mouse.
            bStop = msg.wParam == MSGF_DIALOGBOX || msg.wParam == MSGF_MESSAGEBOX ||
                    msg.wParam == MSGF_MENU;
            break;
        default:
            ::DispatchMessage(&msg);
            break;
        }
        if (bStop)
            break;
    }
    // Another window may have taken the capture meanwhile, and then it is not ours to release.
    if (::GetCapture() == hWnd)
        ::ReleaseCapture();
    // A press and release without a move between them counts as no drag, even if the release point
    // differs.
    if (!bMoved)
        pTracker->m_rect = rcStart;
    pTracker->m_bErase = pTracker->m_bFinalErase = FALSE;
    return rcStart != pTracker->m_rect ? 1 : 0;
}

void CRectTrackerEx::DrawBand(CDC* pDC, int nLeft, int nRight)
{
    if (pDC == nullptr)
        return;
    // The mapping mode and origins are reset so that m_rect is taken as device pixels; RestoreDC
    // brings the caller's back.
    const int nSaved = pDC->SaveDC();
    pDC->SetMapMode(MM_TEXT);
    pDC->SetViewportOrg(0, 0);
    pDC->SetWindowOrg(0, 0);
    if (m_nStyle & (solidLine | dottedLine))
    {
        // With both styles set, dotted wins.
        CPen pen(m_nStyle & dottedLine ? PS_DOT : PS_SOLID, 1, m_clrBand);
        CPen* pOldPen = pDC->SelectObject(&pen);
        CGdiObject* pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
        const int nOldRop = pDC->SetROP2(R2_COPYPEN);
        CRect rc(m_rect);
        // A band dragged leftwards or upwards has its edges swapped; the copy is put in order and
        // m_rect stays as it is.
        rc.NormalizeRect();
        rc.InflateRect(1, 1);
        // With a pane from 50 to 300 and a band from 20 to 120, the left edge is left out, the
        // right edge is drawn at 119, and the top and bottom run from 50 to 120.
        if (rc.left < nLeft || rc.right > nRight)
        {
            // Only what lies over the pane: the edges inside it, the top and bottom cut.
            if (rc.left >= nLeft && rc.left <= nRight)
            {
                pDC->MoveTo(rc.left, rc.top);
                pDC->LineTo(rc.left, rc.bottom);
            }
            if (rc.right - 1 >= nLeft && rc.right - 1 <= nRight)
            {
                pDC->MoveTo(rc.right - 1, rc.top);
                pDC->LineTo(rc.right - 1, rc.bottom);
            }
            const int nFrom = std::max<int>(rc.left, nLeft);
            const int nTo = std::min<int>(rc.right, nRight);
            // Fails when the band lies wholly beside the pane, so no line is drawn.
            if (nFrom < nTo)
            {
                pDC->MoveTo(nFrom, rc.top);
                pDC->LineTo(nTo, rc.top);
                pDC->MoveTo(nFrom, rc.bottom - 1);
                pDC->LineTo(nTo, rc.bottom - 1);
            }
        }
        else
        {
            pDC->Rectangle(&rc);
        }
        pDC->SetROP2(nOldRop);
        pDC->SelectObject(pOldBrush);
        // The pen is destroyed at the end of this block, before RestoreDC, so it has to be out of
        // the DC by then.
        pDC->SelectObject(pOldPen);
    }
    pDC->RestoreDC(nSaved);
}
