#pragma once
// The windowless grid behind the program's lists. It owns no data and paints nothing itself:
// it keeps the geometry of one page of virtual rows, turns the host's mouse, wheel and key
// input into selection, scrolling, column resizing and moving and row dragging, and asks its
// owner through IGridCallback to paint every part and to hear about every change. Its
// vertical scroll bar is a CScrollBarUI.
#include "ui/xml/ButtonUI.h"
#include "ui/xml/ScrollBarUI.h"

#include <functional>
#include <memory>
#include <vector>

class CGridUI;

// The owner of a grid. Rectangles are left, top, right, bottom in host client coordinates; rows
// are absolute row indexes unless named "row on the page". Every operation but GetColumnTitle is
// a notification whose result the grid ignores, so owners override only what they need.
class IGridCallback
{
public:
    virtual ~IGridCallback() = default;
    virtual void DrawGridBack(CGridUI*, CDC*, int, int, int, int) {}
    virtual void DrawRowBack(CGridUI*, CDC*, int /*nRow*/, int, int, int, int, bool /*bSelected*/)
    {
    }
    // The cell rectangle lies 2 pixels in from the column's edges.
    virtual void DrawCell(CGridUI*, CDC*, int /*nRow*/, int /*nCol*/, int, int, int, int) {}
    virtual void DrawTitleBack(CGridUI*, CDC*, int, int, int, int) {}
    virtual void DrawTitleCell(CGridUI*, CDC*, int /*nCol*/, int, int, int, int) {}
    // nPageRow -1: a header cell.
    virtual void OnHoverCell(CGridUI*, int /*nPageRow*/, int /*nCol*/, int, int) {}
    virtual void OnSelectRow(CGridUI*, int /*nRow*/, int /*nCol*/, int, int) {}
    virtual void OnDblClickRow(CGridUI*, int /*nRow*/, int /*nCol*/, int, int) {}
    virtual void OnClickTitle(CGridUI*, int /*nCol*/, int, int) {}
    virtual void OnMoveColumn(CGridUI*, int /*nFrom*/, int /*nTo*/) {}
    virtual void OnMoveRow(CGridUI*, int /*nFrom*/, int /*nTo*/) {}
    virtual void OnFirstRowChanged(CGridUI*, int /*nFirstRow*/, int /*nRowsPerPage*/) {}
    virtual CString GetColumnTitle(int /*nCol*/) { return CString(); }
    // Null when the selected row is not on the page.
    virtual void OnSelRowRect(const RECT* /*pRect*/) {}
    // nPageRow -1: a header cell.
    virtual void OnMouseMoveCell(CGridUI*, int /*nPageRow*/, int /*nCol*/, int, int) {}
};

class CGridUI : public IScrollListener
{
public:
    CGridUI();
    ~CGridUI() override;
    CGridUI(const CGridUI&) = delete;
    CGridUI& operator=(const CGridUI&) = delete;

    void Init(HWND hWnd, IGridCallback* pOwner);
    void SetRect(const RECT& rc);
    const RECT& GetRect() const { return m_rc; }
    void SetColumnWidths(std::vector<int> widths);
    void GetColumnWidths(std::vector<int>& widths) const { widths = m_columnWidths; }
    void ShowScrollButtons(bool bShow);
    // Images of the left and right column-scroll buttons (four-frame strips, not owned).
    void SetScrollButtonImages(CImage* pLeft, CImage* pRight);
    void SetCurSel(int nRow);
    int GetCurSel() const { return m_nSelRow; }
    void ScrollToTop();
    void RecalcLayout();

    void Draw(CDC* pDC);
    bool OnMouseMove(UINT nFlags, POINT pt);
    bool OnMouseHover(POINT pt);
    bool OnLButtonDown(UINT nFlags, POINT pt);
    bool OnLButtonUp(UINT nFlags, POINT pt);
    bool OnLButtonDblClk(POINT pt);
    void OnMouseWheel(int nDelta);
    void OnKeyDown(UINT nVirtKey);
    void OnKeyUp(UINT nVirtKey);
    void OnScroll(CScrollBarUI* pBar, int nPos) override;
    // Ends every column resize, column move and row drag without acting on it (the host lost
    // the focus) and frees the cursor.
    void EndDrags();

    RECT GetHeaderCellRect(int nCol) const;
    // Empty when the row is not on the page.
    RECT GetRowRect(int nPageRow) const;
    RECT GetCellRect(int nPageRow, int nCol) const;
    // The column within a horizontal band; empty when the column is scrolled out.
    RECT GetColumnRect(int nCol, const RECT& rcBand) const;
    int ColumnFromX(int x) const;
    // The row on the page under the point, clamped into the page.
    int RowFromPoint(POINT pt) const;
    bool CanScrollRight() const;
    void Invalidate() const;

    int GetFirstRow() const { return m_nFirstRow; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    bool IsResizing() const { return m_bResizing != 0; }
    bool IsMovingColumn() const { return m_bMovingColumn != 0; }
    bool IsDraggingRow() const { return m_bRowDragging != 0; }
    CButtonUI* GetLeftButton() const { return m_pLeftButton.get(); }
    CButtonUI* GetRightButton() const { return m_pRightButton.get(); }

    HWND m_hWnd = nullptr;
    std::vector<int> m_columnWidths;
    std::vector<RECT> m_rowRects;
    RECT m_rc{};
    // Configuration the owner sets.
    int m_bShowHeader = 1;
    int m_bHeaderInteractive = 0;
    int m_bColumnMovable = 0;
    int m_bRowDraggable = 0;
    IGridCallback* m_pOwner = nullptr;
    CScrollBarUI m_scrollBar;
    int m_nHeaderHeight = 10;
    int m_nRowHeight = 10;
    int m_nFixedColumns = 0;
    int m_nFirstScrollColumn = 0;
    int m_nSelRow = -1;
    CImage* m_pDragImage = nullptr;
    int m_nRowCount = 0;

private:
    RECT HeaderRect() const;
    RECT RowsArea() const;
    int ScrollBarWidth() const;
    bool IsButtonShown(const CButtonUI* pButton) const;
    int RightButtonWidth() const;
    // The page row whose rectangle holds the point and holds data; -1 when none.
    int DataRowAt(POINT pt) const;
    void InvalidateRect(const RECT& rc) const;
    void InvalidateRow(int nRow) const;
    void UpdateHost() const;
    void ReportSelRowRect() const;
    void PlaceScrollButtons();
    void ScrollLeft(CButtonUI*);
    void ScrollRight(CButtonUI*);
    void UpdateScrollButtons();
    void MoveSelection(int nRow);
    void SyncScrollBar();
    void DrawColumnGhost(CDC* pDC);
    void DrawRowGhost(CDC* pDC);
    void DrawGhost(CDC* pDC, int x, int y, int w, int h,
                   const std::function<void(CDC*)>& fill) const;
    static int LastPageStart(int nRowCount, int nRowsPerPage);

    int m_nFirstRow = 0;
    int m_nRowsPerPage = 0;
    int m_bResizing = 0;
    int m_nPressedColumn = -1;
    int m_nPressX = 0;
    int m_bMovingColumn = 0;
    int m_nDragX = 0;
    int m_nDragY = 0;
    int m_bRowPressed = 0;
    int m_bRowDragging = 0;
    int m_bHeaderPressed = 0;
    int m_bShowScrollButtons = 0;
    std::unique_ptr<CButtonUI> m_pLeftButton;
    std::unique_ptr<CButtonUI> m_pRightButton;
};
