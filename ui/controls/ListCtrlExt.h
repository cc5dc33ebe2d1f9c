#pragma once
// CListCtrlExt: a report-style list whose rows and cells its owner paints entirely through
// IListItemCallback. The list keeps only the row height, the column widths, the selection and
// the vertical scroll position, and turns mouse and keys into selection changes, scrolling and
// callbacks. The owner's rows are the list's items (InsertItem with any text).
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/HeadCtrlExt.h"

#include <vector>

class IListItemCallback
{
public:
    virtual ~IListItemCallback() = default;
    // Once per visible row, before its cells.
    virtual void DrawItem(CDC* pDC, int nRow, const CRect& rcRow, BOOL bSelected) = 0;
    // Once per column of a visible row; the cell is inset by 2 pixels left and right.
    virtual void DrawSubItem(CDC* pDC, int nRow, int nColumn, const CRect& rcCell,
                             BOOL bSelected) = 0;
    virtual void OnItemClick(int nRow, int nColumn) = 0;
    // A double click on a row, and the Enter key (column 0).
    virtual void OnItemDblClick(int nRow, int nColumn) = 0;
};

class CListCtrlExt : public CListCtrl
{
    DECLARE_DYNAMIC(CListCtrlExt)
public:
    CListCtrlExt();
    ~CListCtrlExt() override;

    int m_nReserved = 1; // not read by the list
    int m_nRowHeight = 22;
    int m_nRowOffset = 0; // added to the row found under the mouse
    CBrush m_brBack;
    IListItemCallback* m_pCallback = nullptr;
    CHeadCtrlExt m_header;
    // Colours for the owner's drawing; the list does not read them.
    COLORREF m_clrHeadBack = RGB(236, 233, 216);
    COLORREF m_clrText = RGB(0, 0, 0);
    COLORREF m_clrLine = RGB(198, 193, 180);
    COLORREF m_clrBack = RGB(255, 255, 255);
    int m_nHeadHeight = 20;
    std::vector<int> m_vecColWidth; // column widths, left to right, filled by the owner
    int m_nSel = 0;                 // selected row, an index of all rows

    // The vertical scroll state lives in the list's scroll bar: range 0 .. count - 1 (the rows),
    // a page of whole visible rows, the first visible row as the position (between 0 and the
    // last full page).
    int GetScrollPosition() const { return GetScrollPos(SB_VERT); }
    int GetPageSize() const;
    int GetMaxScrollPosition() const;
    // Moves the first visible row (kept within range), sets the scroll bar and repaints.
    void ScrollTo(int nPos);

protected:
    void PreSubclassWindow() override;
    // The visible row (0 from the top) under a client point plus the row offset; -1 for none.
    int VisibleRowFromPoint(CPoint pt) const;
    // The column whose cell on the row holds the point; 0 when none does.
    int ColumnFromPoint(CPoint pt) const;
    void SubclassHeader();
    BOOL SelectRowAt(CPoint pt, int& nColumn);
    // Sets the scroll bar's range and page from the rows and the client height, and its
    // position (kept within range).
    void UpdateScrollBar(int nPos);
    // The list view's own handling of a message, run with window updates locked; the list is
    // repainted once afterwards.
    LRESULT DefaultLocked();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    // Rows inserted or deleted: the scroll bar follows.
    afx_msg LRESULT OnRowsChanged(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
