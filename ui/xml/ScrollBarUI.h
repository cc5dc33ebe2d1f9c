#pragma once
// The windowless skinned scroll bar the grid embeds: arrows, track and thumb drawn from images
// its owner sets, and the mouse and wheel input that moves its position and tells a listener.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

class CScrollBarUI;

// Told of every position change the user makes on a scroll bar.
class IScrollListener
{
public:
    virtual ~IScrollListener() = default;
    // pBar is null when the grid calls itself.
    virtual void OnScroll(CScrollBarUI* pBar, int nPos) = 0;
};

class CScrollBarUI
{
public:
    CScrollBarUI();

    void SetRect(const RECT& rc);
    // Clamps to 0..maximum and moves the thumb there.
    void SetPos(int nPos);
    void Draw(CDC* pDC);
    bool OnLButtonDown(POINT pt);
    // Drags the thumb while the left button is down; ends the drag otherwise.
    bool OnMouseMove(UINT nFlags, POINT pt);
    // Ends a drag; true when the point is on the bar or a drag was running.
    bool OnLButtonUp(POINT pt);
    bool OnMouseWheel(int nDelta);
    void UpdateThumb();

    // The track: the bar less a third of each arrow image (arrow images hold three frames).
    RECT GetTrackRect() const;
    RECT GetFirstArrowRect() const;
    RECT GetSecondArrowRect() const;
    const RECT& GetThumbRect() const { return m_rcThumb; }
    bool IsDragging() const { return m_bDragging != 0; }

    RECT m_rc{};
    HWND m_hWnd = nullptr;
    int m_bDragging = 0;
    int m_nDragOffset = 0;
    RECT m_rcThumb{};
    int m_nLineStep = 4;
    double m_dPixelsPerUnit = 0;
    int m_bVertical = 1;
    IScrollListener* m_pListener = nullptr;
    SCROLLINFO m_si{};
    int m_bVisible = 1;
    // Not owned; null until the owner sets them.
    CImage* m_pGrip = nullptr;
    CImage* m_pBack = nullptr;
    CImage* m_pArrow1 = nullptr;
    CImage* m_pArrow2 = nullptr;
    CImage* m_pThumb = nullptr;

private:
    void InvalidateRect(const RECT& rc) const;
    int TrackStart() const;
    int TrackEnd() const;
    int ThumbStart() const;
    void MoveThumbStart(int nStart);
    void ChangePos(int nPos);
};
