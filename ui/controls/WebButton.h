#pragma once
// CWebButton: a link-style owner-drawn button over its parent's background: a state strip image
// (five frames stacked vertically: normal, hot, pressed, selected and a spare), an optional
// small inner button at the top right (four frames: normal, hot, pressed, spare) and a centred
// text. Clicks are posted to a notify window rather than sent as commands.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

// Posted to the notify window with the button as wParam.
#define WM_WEBBUTTON_CLICKED 12024
#define WM_WEBBUTTON_INNER_CLICKED 11025

class CWebButton : public CButton
{
    DECLARE_DYNAMIC(CWebButton)
public:
    enum
    {
        STATE_NORMAL = 0,
        STATE_HOT = 1,
        STATE_PRESSED = 2,
        STATE_SELECTED = 3
    };

    CWebButton() = default;
    ~CWebButton() override;

    // Neither image is owned. Without an inner image the button has no inner button.
    void SetImages(CImage* pInnerImage, CImage* pStateImage);
    void SetNotifyWindow(CWnd* pWnd) { m_pNotifyWnd = pWnd; }
    // A toggle button stays selected after a click.
    void SetToggle(BOOL bToggle) { m_bToggle = bToggle; }
    void SetState(int nState)
    {
        m_nState = nState;
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }
    int GetState() const { return m_nState; }
    int GetInnerState() const { return m_nInnerState; }
    CRect GetInnerRect() const { return CRect(m_rcInner); }
    // Where the inner button stands: x from the right edge, y from the top.
    void SetInnerOffset(int x, int y)
    {
        m_nInnerOffsetX = x;
        m_nInnerOffsetY = y;
    }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Created deactivated on first use; callers add tools and activate it.
    CToolTipCtrl& GetToolTip() { return m_toolTip; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);

    void PlaceInnerButton(int cx);
    void Notify(UINT nMsg);

    BOOL m_bToggle = FALSE;
    int m_nState = STATE_NORMAL;
    CImage* m_pStateImage = nullptr;
    int m_nInnerState = -1; // -1 none, 0 normal, 1 hot, 2 pressed
    CImage* m_pInnerImage = nullptr;
    RECT m_rcInner{0, 0, 0, 0};
    CToolTipCtrl m_toolTip;
    CWnd* m_pNotifyWnd = nullptr;
    CImage m_imgBackground;
    BOOL m_bTracking = FALSE;
    CString m_strText;
    int m_nInnerOffsetX = 0;
    int m_nInnerOffsetY = 0;

    DECLARE_MESSAGE_MAP()
};
