#pragma once
// CRectTracker: a rectangle the user drags out with the mouse. This holds the part the charts
// use: the rectangle and style, the XOR drawing of the band while it moves (drawn again at the
// same place it disappears), and the virtual steps a tracking loop calls (adjust, changed). The
// loop itself belongs to the caller.
#include "platform/win/gdi/Dc.h"
#include "platform/win/mfc/Wnd.h"

class CRectTracker
{
public:
    enum StyleFlags
    {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    // The corner a tracking step moves (only the bottom-right one is used here).
    enum TrackerHit
    {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_rect(*lpSrcRect), m_nStyle(nStyle) {}
    CRectTracker(const CRectTracker&) = delete;
    CRectTracker& operator=(const CRectTracker&) = delete;

    // Virtual slots in this order.
    // Takes the band off where it was last drawn and, unless an erase flag is set, draws it at
    // lpRect (normalised) with a dotted XOR frame.
    virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd);
    // Keeps the band at least the minimum size (nothing for a move of the whole band).
    virtual void AdjustRect(int nHandle, LPRECT lpRect);
    virtual void OnChangedRect(const CRect& rectOld);
    virtual UINT GetHandleMask() const;
    virtual ~CRectTracker() = default;
    virtual int GetHandleSize(LPCRECT lpRect = nullptr) const;

    // The frame of the band in its style: solid or dotted black, nothing without either bit.
    void Draw(CDC* pDC) const;
    // Forgets where the band was drawn (after the window was painted over).
    void ResetDrawn() { m_bDrawn = FALSE; }
    BOOL IsDrawn() const { return m_bDrawn; }

    CRect m_rect;
    UINT m_nStyle = 0;
    int m_nHandleSize = 6;
    CSize m_sizeMin{0, 0};
    // Set by a tracking loop around DrawTrackerRect: take the band off and draw nothing.
    BOOL m_bErase = FALSE;
    BOOL m_bFinalErase = FALSE;

protected:
    CRect m_rectLast;
    BOOL m_bDrawn = FALSE;
};
