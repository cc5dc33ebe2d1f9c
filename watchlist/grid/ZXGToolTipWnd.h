#pragma once
// CZXGToolTipWnd: the small toolbar that floats over a grid row while the mouse rests on the
// row's name cell: up to six image buttons (alarm, note, add, remove, buy, sell). A click posts
// the button's command with the row's goods id to the grid block that owns it and hides it.
// A layered window whose key colour RGB(5, 3, 94) is clear, so that only the skin's rounded
// background and the arrow under it show.
#include "platform/win/mfc/AfxWin.h"
#include "quotes/grid/GridSeams.h"

#include <vector>

class CImage;

class CZXGToolTipWnd : public CWnd, public IGridRowToolbar
{
public:
    static constexpr COLORREF kColorKey = 0x5E0305;
    static constexpr int kHeight = 31;
    static constexpr int kButtonTop = 3;
    static constexpr int kGap = 5;

    struct Button
    {
        int nType = 0; // ROWTOOL_*
        CImage* pImage = nullptr;
        CRect rc;
        int bHover = 0;
    };

    CZXGToolTipWnd() = default;
    ~CZXGToolTipWnd() override;

    // IGridRowToolbar
    BOOL CreatePopup(CWnd* pOwner) override;
    void LoadSkin() override;
    void ShowAt(CWnd* pOwnerBlock, DWORD dwGoodsID, int x, int y,
                const std::vector<int>& arrButtons) override;
    void HideIfMouseOutside() override;
    void Dismiss() override;

    // The message and lParam a button type posts; FALSE for an unknown type.
    static BOOL CommandOf(int nType, UINT& nMsg, LPARAM& lParam);
    // The skin key of a button type; null for an unknown type.
    static const char* ImageKeyOf(int nType);

    const std::vector<Button>& GetButtons() const { return m_arrButtons; }
    BOOL IsShown() const { return m_bShown; }
    DWORD GetGoodsID() const { return m_dwGoodsID; }
    CWnd* GetOwnerBlock() const { return m_pOwner; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CImage* ImageOf(int nType) const;
    // The hover flags for a point; TRUE when the hovered button changed.
    BOOL UpdateHover(CPoint point);
    void Hide();

    CImage* m_pBack = nullptr;
    CImage* m_pAlarm = nullptr;
    CImage* m_pNote = nullptr;
    CImage* m_pDelete = nullptr;
    CImage* m_pAdd = nullptr;
    CWnd* m_pOwner = nullptr;
    DWORD m_dwGoodsID = 0;
    CImage* m_pBuy = nullptr;
    CImage* m_pSell = nullptr;
    CImage* m_pArrow = nullptr;
    std::vector<Button> m_arrButtons;
    int m_bShown = 0;
};
