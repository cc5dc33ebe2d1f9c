/*
 * Lets the user drag a dialog by part of its page. GetDragMessagePoint converts a mouse message to
 * the dialog's client coordinates, and HandleMouse then takes, applies or clears the grab point.
 * That point is the only state kept between messages, so a move has an effect only after an
 * accepted press.
 */
#include "shell/login/WebDialogDrag.h"

BOOL CWebDialogDrag::HandleMouse(CWnd* pDialog, const CRect& rcArea, UINT nMsg, UINT nFlags,
                                 CPoint point, bool bLeftButtonOnly)
{
    switch (nMsg)
    {
    case WM_LBUTTONDOWN:
        if (IsDragging() || !rcArea.PtInRect(point))
            return FALSE;
        m_ptGrab = point;
        return TRUE;
    case WM_MOUSEMOVE:
    {
        // Left and right held together give MK_LBUTTON | MK_RBUTTON, which fails the test below
        // when bLeftButtonOnly is set.
        const UINT nButtons = bLeftButtonOnly ? (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON) : MK_LBUTTON;
        if (!IsDragging() || (nFlags & nButtons) != MK_LBUTTON)
            return FALSE;
        CPoint ptScreen = point;
        pDialog->ClientToScreen(&ptScreen);
        CRect rcWindow, rcClient;
        pDialog->GetWindowRect(&rcWindow);
        pDialog->GetClientRect(&rcClient);
        // With the window at x 100, its client area at 108, a grab x of 30 and the cursor at 150,
        // the new left edge is 150 - 30 - 8 = 112.
        pDialog->ClientToScreen(&rcClient);
        // The client corner's offset inside the window stays as it is.
        pDialog->SetWindowPos(nullptr, ptScreen.x - m_ptGrab.x - (rcClient.left - rcWindow.left),
                              ptScreen.y - m_ptGrab.y - (rcClient.top - rcWindow.top), 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_LBUTTONUP:
        m_ptGrab = CPoint(-1, -1);
        return FALSE;
    default:
        return FALSE;
    }
}

bool CWebDialogDrag::GetDragMessagePoint(CWnd* pDialog, const MSG* pMsg, CPoint& point)
{
    if (pMsg->message != WM_LBUTTONDOWN && pMsg->message != WM_MOUSEMOVE &&
        pMsg->message != WM_LBUTTONUP)
        return false;
    // The short casts keep points left of or above the window negative: 0xFFFB becomes -5.
    point =
        CPoint(static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam)));
    if (pMsg->hwnd != pDialog->GetSafeHwnd())
    {
        ::ClientToScreen(pMsg->hwnd, &point);
        pDialog->ScreenToClient(&point);
    }
    return true;
}
