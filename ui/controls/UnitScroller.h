#pragma once
// The scrolling shared by the own scroll windows: a window whose whole content (its children)
// scrolls by 8-pixel horizontal and 4-pixel vertical units, with its position kept in its own
// scroll bars.
#include "platform/win/mfc/AfxWin.h"

class CUnitScroller
{
public:
    enum
    {
        HORZ_UNIT = 8,
        VERT_UNIT = 4
    };

    // Scrolls the content back to the origin; both positions 0.
    void ResetScroll(CWnd* pWnd);
    // Units and last positions from the content and client sizes; positions kept within them.
    void UpdateRange(CWnd* pWnd, int cxContent, int cyContent, int cxClient, int cyClient);
    // Moves by nStep units within 0 .. last position and scrolls the content.
    void ScrollHorz(CWnd* pWnd, int nStep);
    void ScrollVert(CWnd* pWnd, int nStep);
    // The scroll bar requests: lines 1 unit, horizontal pages 8, vertical pages the whole
    // vertical unit count (at least 1), thumb tracking and both ends.
    void OnHScroll(CWnd* pWnd, UINT nSBCode, UINT nPos);
    void OnVScroll(CWnd* pWnd, UINT nSBCode, UINT nPos);
    // The wheel: delta / -10 units.
    void OnWheel(CWnd* pWnd, int nDelta) { ScrollVert(pWnd, nDelta / -10); }

    int m_nHUnits = 0;
    int m_nVUnits = 0;
    int m_nLastVPos = 0;
    int m_nLastHPos = 0;
    int m_nVPos = 0;
    int m_nHPos = 0;
};
