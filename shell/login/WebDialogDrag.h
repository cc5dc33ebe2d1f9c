#pragma once
// Moving a web dialog without caption by an area of its page: a left press inside the area
// takes a grab point (client coordinates), moves with the left button held put the window's
// client corner at the cursor less the grab point, the release lets go. The dialogs offer the
// page's mouse messages here from PreTranslateMessage and HandlePageMouse.
#include "platform/win/mfc/Wnd.h"

class CWebDialogDrag
{
public:
    // TRUE when the message is consumed. With bLeftButtonOnly a move drags only while no
    // other mouse button is held as well.
    BOOL HandleMouse(CWnd* pDialog, const CRect& rcArea, UINT nMsg, UINT nFlags, CPoint point,
                     bool bLeftButtonOnly);
    BOOL IsDragging() const { return m_ptGrab.x >= 0; }

    // A press, move or release of the left button in the dialog or in a window inside it
    // (the page's), with its point in the dialog's client coordinates; false for any other
    // message.
    static bool GetDragMessagePoint(CWnd* pDialog, const MSG* pMsg, CPoint& point);

private:
    CPoint m_ptGrab{-1, -1};
};
