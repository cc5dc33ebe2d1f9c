#pragma once
// CDlgZXGTip: the one watchlist popup of the chart headers and other views. For a goods not in
// the watchlist it adds the goods and shows "成功加入自选股！" under its name for 1.5 s; for one
// already in it, it asks "从自选股删除该股吗？" with the buttons "删除" and "取消" and waits for
// them or a loss of the focus. A layered window whose colour key RGB(90, 89, 103) is clear, so
// that the skin's rounded picture shows without a frame.
#include "platform/win/mfc/AfxWin.h"

#include <map>

class CImage;

class CDlgZXGTip : public CDialog
{
public:
    enum
    {
        IDD = 584,
        kHideTimer = 1000,
        kHideDelayMs = 1500,
    };
    enum
    {
        MODE_ASKING = 0,
        MODE_ADDED = 1,
    };
    static constexpr COLORREF kColorKey = RGB(90, 89, 103);

    // The popup, made on first use; its window made again (owned by the main window) whenever
    // it does not exist.
    static CDlgZXGTip* GetInstance();
    // The popup when it was made; nothing is made.
    static CDlgZXGTip* FindInstance();
    // Shut-down: the window destroyed and the popup deleted.
    static void DeleteInstance();

    // Adds the goods and tells so, or asks whether to remove it; at screen point (x, y).
    // Nothing for a goods the goods table does not hold, or one the watchlist refuses.
    void ShowForGoods(DWORD dwGoodsID, int x, int y);
    // The views' form: the popup at the rectangle's top-left corner.
    void ShowForGoods(DWORD dwGoodsID, const CRect& rcScreen)
    {
        ShowForGoods(dwGoodsID, rcScreen.left, rcScreen.top);
    }

    // The images of the current skin again, the window sized to the background.
    void LoadSkin();

    int GetMode() const { return m_nMode; }
    DWORD GetGoodsID() const { return m_dwGoodsID; }
    BOOL AreButtonsShown() const { return m_bButtons; }
    // A button's rectangle in client coordinates by its name ("删除", "取消"); empty when none.
    CRect GetButtonRect(const CString& strName) const;
    int GetButtonState(const CString& strName) const;

    ~CDlgZXGTip() override;

protected:
    CDlgZXGTip();

    BOOL OnInitDialog() override;
    // Enter hides the popup; Escape leaves it as it is. Neither ends it.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    struct TipButton
    {
        CRect rc;
        int nState = 0; // 0 normal, 1 hover, 2 pressed
    };

    BOOL EnsureWindow();
    void LayoutButtons();
    void MoveAndShow(int x, int y);
    // The name of the button under the point; empty when none (or the buttons are hidden).
    CString ButtonAt(CPoint pt) const;
    void SetButtonStates(CPoint pt, int nState);
    void HideTip();

    int m_nMode = MODE_ADDED;
    DWORD m_dwGoodsID = 0;
    CImage* m_pBack = nullptr;
    CImage* m_pButton = nullptr;
    BOOL m_bButtons = FALSE;
    COLORREF m_crButtonText = RGB(8, 8, 8);
    std::map<CString, TipButton> m_buttons;
};
