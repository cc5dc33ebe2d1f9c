#pragma once
// CDlgFloat: the skinned floating popup. A borderless layered popup, see-through in the colour
// key, whose whole face is painted from a list of drawing items (ui/popups/FloatItems.h) into an
// off-screen bitmap. Buttons report state changes by posted messages; the popup can hide itself
// after a while without the mouse, be dragged by its background, show button captions as system
// tips, and open a child popup for a hovered button. Subclasses build the items and place the
// window.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/base/Collections.h"
#include "ui/popups/FloatItems.h"
#include "ui/draw/MyMemDC.h"

// The close button of a float popup posts this to the popup itself, with parameter 0.
#define WM_FLOAT_CLOSE 34137

class CDlgFloat : public CDialog
{
    DECLARE_DYNAMIC(CDlgFloat)
public:
    enum
    {
        IDD = 362,
        TIMER_HOVER = 500,
        HOVER_PERIOD_MS = 500,
        AUTO_HIDE_MS = 2500,
        CHILD_POPUP_DELAY_MS = 1000,
        RADIO_GROUPS = 4,
    };
    enum
    {
        HOVER_NONE = -1, // no button yet
        HOVER_INSIDE = 0,
        HOVER_OUTSIDE = 1,
    };

    CDlgFloat();
    ~CDlgFloat() override;

    // Creates the hidden popup from its template with pParent as owner; with dwStyle exactly
    // WS_CHILD the window becomes a child of pParent.
    virtual BOOL Create(CWnd* pParent, DWORD dwStyle);

    // A subclass creates or re-positions its items (called from OnInitDialog, and again on
    // skin changes).
    virtual void BuildItems() = 0;
    // A subclass sizes and places the window; TRUE runs UpdateHoverTimer.
    virtual BOOL SetupWindow() = 0;
    // A subclass's clean-up while the window is destroyed.
    virtual void OnFloatDestroy() = 0;
    // After every resize, once the memory DC was rebuilt.
    virtual void LayoutItems(int cx, int cy) = 0;
    virtual CFont* CreateTextFont();
    virtual CFont* CreateTitleFont();
    // The colour key, the frame, the close button, then DrawItems.
    virtual void DrawContent(CDC* pDC, const CRect& rect);
    virtual void DrawItems(CDC* pDC, const CRect& rect);
    // Sets every button's state for the cursor at *pPoint (null: no point, every button gets
    // nHitState); TRUE when anything changed (the window is then redrawn at once).
    virtual BOOL UpdateButtonStates(const POINT* pPoint, int nHitState, int nOtherState);
    // Takes pPopup as child popup when it accepts (PopupAttach); else deletes it.
    virtual void SetChildPopup(CDlgFloat* pPopup, LPCTSTR lpszContent, LPCTSTR lpszTitle);
    virtual void EnableButtonTips();
    virtual void ShowButtonTip();
    virtual void DeleteChildPopup();
    virtual BOOL PrepareChildPopup(CWnd* pOwner, const RECT* pHitRect, LPCTSTR lpszContent,
                                   LPCTSTR lpszTitle);
    virtual void ShowChildPopup();
    virtual void HideChildPopup();
    virtual int SetChildPopupTexts(LPCTSTR lpszContent, LPCTSTR lpszTitle);
    virtual void ReleaseCheckedButtons();
    virtual CFloatButton* HitTestButton(POINT point);
    virtual CFont* GetTitleFont();
    virtual CFont* GetTextFont();
    // The child-popup side: fill and place for an owner (the cursor over its hit rectangle).
    virtual BOOL PopupFor(CWnd* pOwner, const RECT* pHitRect, LPCTSTR lpszContent,
                          LPCTSTR lpszTitle);
    virtual void PopupShow();
    virtual BOOL PopupAttach(int nReserved1, int nReserved2, LPCTSTR lpszContent, LPCTSTR lpszTitle,
                             CDlgFloat* pParent);
    virtual BOOL PopupSetTexts(LPCTSTR lpszContent, LPCTSTR lpszTitle);

    // Item operations (y before x, as callers pass them). An existing item (or the match
    // found) is re-positioned; a new one is appended. The popup owns every listed item.
    CFloatButton* AddButton(CFloatButton* pButton, int y, int x, CImage* pImage, BYTE nFrames,
                            int nGroup, CWnd* pTarget, UINT nMessage, WPARAM wParam);
    CFloatButton* FindButton(int x, int y, CWnd* pTarget, UINT nMessage, WPARAM wParam) const;
    CFloatImage* AddImage(CFloatImage* pImage, int y, int x, CImage* pSource);
    CFloatText* AddText(CFloatText* pText, int y, int x, LPCTSTR lpszText, COLORREF clrText,
                        BOOL bTitleFont);
    CFloatText* AddTextInRect(CFloatText* pText, const RECT& rect, LPCTSTR lpszText,
                              COLORREF clrText);
    // Starts the 500 ms hover timer when something needs it, else stops it.
    void UpdateHoverTimer();
    void SetAutoHide(BOOL bAutoHide);
    BOOL IsAutoHide() const { return m_bAutoHide; }
    void SetCompanion(CWnd* pCompanion) { m_pCompanion = pCompanion; }
    void SetDragMovable(BOOL bMovable) { m_bDragMovable = bMovable; }
    void SetHideOnRelease(BOOL bHide) { m_bHideOnRelease = bHide; }
    BOOL IsHideOnRelease() const { return m_bHideOnRelease; }

    CWnd* GetOwnerWnd() const { return m_pOwnerWnd; }
    CMyMemDC* GetMemDC() const { return m_pMemDC; }
    const CRect& GetClientRectCached() const { return m_rcClient; }
    CFloatFrame& GetFrame() { return m_frame; }
    CFloatButton& GetCloseButton() { return m_closeButton; }
    const CArray<CFloatItem*>& GetItems() const { return m_items; }
    int GetHoverState() const { return m_nHoverState; }
    UINT GetTimerId() const { return m_nTimer; }
    // The checked button of radio group nGroup (2 to 5), or null.
    CFloatButton* GetCheckedRadio(int nGroup) const;
    CDlgFloat* GetChildPopup() const { return m_pChildPopup; }
    BOOL IsChildPopupPending() const { return m_bChildPending; }
    BOOL AreButtonTipsOn() const { return m_bButtonTips; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    // Rebuilds the memory DC and the fonts for the client rect.
    void RebuildMemDC();
    void DeleteMemDC();
    // Appends an item unless it is listed already.
    void AppendItem(CFloatItem* pItem);
    BOOL IsCursorInClient() const;
    void RedrawNow();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();

    CWnd* m_pOwnerWnd = nullptr;
    CWnd* m_pCompanion = nullptr; // the cursor inside it keeps the popup when focus is lost
    UINT m_nTimer = 0;
    BOOL m_bAutoHide = FALSE;
    DWORD m_dwAutoHideDeadline = 0;
    CMyMemDC* m_pMemDC = nullptr;
    CRect m_rcClient;
    CFont* m_pTextFont = nullptr;
    CFont* m_pTitleFont = nullptr;
    CFloatFrame m_frame;
    CFloatButton m_closeButton; // drawn and hit-tested before the item list
    int m_nHoverState = HOVER_NONE;
    CArray<CFloatItem*> m_items;
    CArray<CWnd*> m_childWnds;
    BOOL m_bLeaveTracking = FALSE;
    CFloatButton* m_pCheckedRadio[RADIO_GROUPS] = {};
    CDlgFloat* m_pChildPopup = nullptr;
    DWORD m_dwChildDeadline = 0;
    BOOL m_bChildPending = FALSE;
    BOOL m_bButtonTips = FALSE;
    BOOL m_bDragMovable = FALSE;
    BOOL m_bHideOnRelease = FALSE;
    // Set while the object itself tears its window down: the subclass is gone by then.
    BOOL m_bInDestructor = FALSE;

    DECLARE_MESSAGE_MAP()
};
