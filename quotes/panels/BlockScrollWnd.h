#pragma once
// CBlockScrollWnd: a page block with a header strip above a list of equally tall rows, scrolled
// by a skinned vertical scroll bar, the arrow and paging keys and the mouse wheel. It keeps the
// scrolling state only (the top row, the rows of a page, how far one may scroll); the rows, their
// number and their drawing belong to a subclass. User-interface thread only.
#include "platform/wqframe/Page.h"
#include "ui/controls/XScrollBar.h"

class CBlockScrollWnd : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockScrollWnd)
public:
    CBlockScrollWnd(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockScrollWnd() override;

    // ---- The block's own operations, for the lists that derive from it ----
    // Header, rows area, page rows and the scroll bar's place from the client area.
    virtual void Layout();
    virtual int GetRowHeight();
    virtual int GetRowCount();
    // The rows of a page from the rows area (at least 1).
    virtual void CalcPageRows();
    // After every change of the top row, before the repaint.
    virtual void OnScrolled();
    // After the repaint of a scroll step.
    virtual void AfterScroll();

    // ---- Page framework ----
    void OnSkinChanged() override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void SetRect(const CRect& rc) override;

    // The scroll range from the row count; with bRelayout the scroll bar is shown or hidden as
    // the rows need (a layout runs when that changes).
    void UpdateScrollRange(BOOL bRelayout);

    // ---- State, read by the subclasses and by tests ----
    short m_nHeaderHeight = 18;
    short m_nRowHeight = 18;
    CXScrollBar m_scrollBar;
    BOOL m_bScrollShown = FALSE;
    int m_nMaxTopRow = 0; // 0 when everything fits
    int m_nScrollWidth = 16;
    int m_nPageRows = 1;
    int m_nTopRow = 0;
    CRect m_rcItems[10];
    CRect m_rcHeader;
    CRect m_rcRows;
    int m_nMarginLeft = 0;
    int m_nMarginRight = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

protected:
    // The client area less the margins.
    CRect GetWorkArea() const;
    // The common steps of a scroll to a new top row (clamped); FALSE when it did not move.
    BOOL ScrollTo(int nTopRow);
    // Lays out with a header of nHeaderHeight pixels (the base: the height of "a" in
    // "normalint" + 2).
    void LayoutWithHeader(int nHeaderHeight);
};
