#pragma once
// CRectTrackerEx: the statistics band of a chart, a rubber-band tracker with its own mouse
// loop and its own drawing in the band colour (the chart background inverted).
#include "platform/win/mfc/RectTracker.h"

class CRectTrackerEx : public CRectTracker
{
public:
    CRectTrackerEx() { m_nStyle = solidLine; }
    ~CRectTrackerEx() override = default;

    // Drags the band's bottom-right corner from (x, y) until the left button comes up: takes
    // the mouse capture (none taken: 0 at once when another window holds it), reads the
    // thread's messages itself and dispatches those it does not use. Escape, a right click, a
    // modal loop starting elsewhere or the capture going away end it; the first two put the
    // band back where it started. 1 when the band differs from where it started.
    static int TrackRubberBand(CWnd* pWnd, CRectTracker* pTracker, int x, int y);
    // The band in its colour, 1 pixel wider on every side, limited to [nLeft, nRight]: a band
    // reaching beyond keeps only its edges that lie inside and its top and bottom lines cut.
    void DrawBand(CDC* pDC, int nLeft, int nRight);

    COLORREF m_clrBand = 0;
};
