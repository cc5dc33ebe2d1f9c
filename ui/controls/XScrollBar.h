#pragma once
// CXScrollBar: a child window that works like a scroll bar control but is painted from skin
// images (background, two arrows with normal, hot and pressed frames, thumb and grip mark). It
// keeps its own range, page and position and reports the user's actions to its owner with
// WM_HSCROLL / WM_VSCROLL, so an owner treats it like a system scroll bar.
#include "platform/win/mfc/AfxWin.h"

class CImage;

class CXScrollBar : public CWnd
{
    DECLARE_DYNAMIC(CXScrollBar)
public:
    CXScrollBar() = default;
    ~CXScrollBar() override;

    // Horizontal unless dwStyle holds SBS_VERT; pParent is the owner of the notifications.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID);

    // Takes what the mask selects (page, position, range, track position), then clamps and
    // places the thumb. bRedraw is not used: the bar repaints whenever the thumb moves.
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    // Returns the old position.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos() const { return m_nPos; }

    // Resolves the images of the bar's orientation from the current skin and repaints.
    void LoadSkin();

    virtual void RecalcLayout();
    virtual void Draw(CDC* pDC);

    // Geometry, for owners and tests.
    BOOL IsHorizontal() const { return m_bHorizontal; }
    CRect GetThumbRect() const { return CRect(m_rcThumb); }
    CRect GetFirstArrowRect() const { return CRect(m_rcArrow1); }
    CRect GetSecondArrowRect() const { return CRect(m_rcArrow2); }
    int GetThumbLength() const { return m_nThumbLength; }
    void GetRange(int& nMin, int& nMax) const
    {
        nMin = m_nMinPos;
        nMax = m_nMaxPos;
    }
    int GetPage() const { return m_nPage; }

    // The repeat timer of a held arrow and its period.
    enum
    {
        TIMER_REPEAT = 2,
        REPEAT_MS = 150,
        // How far beside the bar a drag keeps tracking.
        DRAG_SLACK = 128,
    };

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    // The space between the arrows along the bar.
    int Channel() const;
    // The far edge of the first arrow and the near edge of the second, along the bar.
    int ChannelStart() const { return m_bHorizontal ? m_rcArrow1.right : m_rcArrow1.bottom; }
    int ChannelEnd() const { return m_bHorizontal ? m_rcArrow2.left : m_rcArrow2.top; }
    int Along(CPoint pt) const { return m_bHorizontal ? pt.x : pt.y; }
    int ThumbLeading() const { return m_bHorizontal ? m_rcThumb.left : m_rcThumb.top; }

    void ClampAndComputeThumb();
    void PlaceThumb();
    // Moves the position to where a thumb with its leading edge at nEdge stands; TRUE when it
    // changed.
    BOOL PositionFromEdge(int nEdge);
    void Notify(UINT nCode, int nPos = 0);
    void PressArrow(BOOL bFirst);
    void DrawThumb(HDC hDC);

    CWnd* m_pOwner = nullptr;
    // The owner's handle, kept so that an owner object deleted first is never touched.
    HWND m_hWndOwner = nullptr;
    BOOL m_bHorizontal = TRUE;
    int m_nMinPos = 0;
    int m_nMaxPos = 0;
    int m_nPage = 0;
    int m_nPos = 0;
    int m_nTrackPos = 0;
    RECT m_rcClient{};
    RECT m_rcTrack{};
    RECT m_rcThumb{};
    RECT m_rcArrow1{};
    RECT m_rcArrow2{};
    int m_nThumbLength = 0;
    BOOL m_bArrow2Down = FALSE;
    BOOL m_bArrow1Down = FALSE;
    BOOL m_bThumbDragging = FALSE;
    int m_nDragOffset = 0;
    BOOL m_bTimerRunning = FALSE;
    BOOL m_bArrow1Hot = FALSE;
    BOOL m_bArrow2Hot = FALSE;
    // A drag moved the position: the release reports the final place.
    BOOL m_bDragMoved = FALSE;
    CImage* m_pImgBack = nullptr;
    CImage* m_pImgArrow1 = nullptr;
    CImage* m_pImgArrow2 = nullptr;
    CImage* m_pImgThumb = nullptr;
    CImage* m_pImgMark = nullptr;
};
