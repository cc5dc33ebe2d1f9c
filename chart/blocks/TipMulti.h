#pragma once
// CTipMulti: a layered bubble with an arrow showing up to 20 lines of text next to a point. The
// chart blocks show the news titles of an information mark with it (a click on a line opens that
// article in the news reader) and other mark tips; the indicator tab bar uses it as a clickable
// hint that reports clicks through ITipMultiClickCallback. It can hide itself 3000 ms after the
// mouse leaves it. Magenta is its colour key.
#include "core/news/NewsTitle.h"
#include "core/text/SortArray.h"
#include "platform/win/mfc/AfxWin.h"

class CImage;

class ITipMultiClickCallback
{
public:
    virtual ~ITipMultiClickCallback() = default;
    virtual void OnTipClick() = 0;
};

class CTipMulti : public CWnd
{
    DECLARE_DYNAMIC(CTipMulti)
public:
    enum
    {
        MAX_LINES = 20,
        LINE_HEIGHT = 16,
        HIDE_TIMER = 1,
        HIDE_DELAY = 3000,
        // Placement flags.
        PLACE_BELOW = 1, // arrow on top
        PLACE_ABOVE = 2, // arrow at the bottom
        PLACE_LEFT = 4,
        PLACE_RIGHT = 8,
    };

    CTipMulti();
    ~CTipMulti() override;

    // Makes the hidden window, a child of the block's window, which becomes its owner window.
    BOOL Create(CWnd* pBlock);
    // Sizes and places the tip from its lines and anchor, then repaints; the caller shows it.
    void Popup();
    // Sets the anchor (screen coordinates; x 0 means at the cursor) and clears the hot line;
    // shows the tip without activating it for pOwner, or hides it.
    void ShowAt(BOOL bShow, CWnd* pOwner, int x, int y);
    // Clears the anchor, hides the window, empties the lines, forgets the owner, stops the hide
    // timer.
    void Hide();
    // Auto-hide on: the tip hides 3000 ms from now unless the mouse comes back.
    void StartHideTimer();
    // Clicks and keys in the chart hide the tip; TRUE when this message did.
    BOOL HideOnMessage(const MSG* pMsg);

    // What WM_PAINT shows, drawn into pDC (the window paints it through a memory bitmap).
    void PaintContent(CDC* pDC);

    int GetPlacement() const { return m_nPlacement; }
    int GetShownLines() const { return m_nShownLines; }
    BOOL HasMore() const { return m_bMore; }
    int GetHotLine() const { return m_nHotLine; }
    BOOL IsHideTimerRunning() const { return m_nHideTimer != 0; }
    const CRect& GetArrowRect() const { return m_rcArrow; }
    const CRect& GetBodyRect() const { return m_rcBody; }
    CWnd* GetOwnerBlock() const { return m_pOwner; }
    // x of the arrow image in the client area.
    int GetArrowImageX() const;

    CStringArray m_arLines;
    CSortArray<news::CNewsTitle> m_arTitles;
    CWnd* m_pOwner = nullptr;
    ITipMultiClickCallback* m_pClickCallback = nullptr;
    int m_nAnchorX = 0;
    int m_nAnchorY = 0;
    int m_nHotLine = -1;
    BOOL m_bClickable = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bAutoHide = FALSE;
    int m_nHideDelay = HIDE_DELAY;
    UINT_PTR m_nHideTimer = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    // Row i of the text (line 0 starts 12 pixels further left).
    CRect LineRect(int i) const;
    CRect TextArea() const;

    int m_nTextWidth = 0;
    int m_nLineHeight = LINE_HEIGHT;
    int m_nShownLines = 0;
    BOOL m_bMore = FALSE;
    int m_nPlacement = PLACE_BELOW | PLACE_RIGHT;
    CRect m_rcClient;
    CRect m_rcBody;
    CRect m_rcArrow;
    CImage* m_pArrowUp = nullptr; // owned by the resource manager
    CImage* m_pArrowDown = nullptr;
    CFont m_fontArial;
    HWND m_hOwnerWnd = nullptr;
};
