/*
 * Draws a table inside a host window and turns mouse, wheel and key events into selection,
 * scrolling, column resizing and drag moves of columns and rows. Titles, cells and backgrounds are
 * painted by the owner callback, which also hears of clicks, moves and scrolling. RecalcLayout
 * derives row rectangles, page size, scroll range and button places; drawing and hit tests read
 * these results, so changed inputs need a new layout. The first visible row is kept both here and
 * as the scroll bar's position, and both must agree before the next layout. A drag is a set of
 * flags raised on press, read on moves and dropped on release or by EndDrags.
 */
#include "ui/xml/GridUI.h"
#include "ui/xml/GridShared.h"

#include <algorithm>
#include <cstdlib>

using namespace gridui;

namespace
{

constexpr int kDefaultScrollBarWidth = 16;
// A column edge takes the mouse this close to it.
constexpr int kEdgeGrip = 2;
// A header press becomes a column move after this horizontal distance.
constexpr int kColumnMoveDistance = 15;
// Floor for a column resized with the mouse. A drag far to the left would otherwise give a zero or
// negative width, and hit tests could not find the column again.
constexpr int kMinColumnWidth = 10;
constexpr BYTE kGhostAlpha = 220;
// Rows scrolled for each whole wheel notch.
constexpr int kWheelRows = 4;

// Only the left and right sides move in. A column at the minimum width of 10 keeps 6 pixels for
// its content with dx 2.
RECT Inset(const RECT& rc, int dx)
{
    return {rc.left + dx, rc.top, rc.right - dx, rc.bottom};
}

// The owner's image for the column-scroll buttons: a resolved image rather than a skin key, so
// a skin change must not clear it.
class CGridScrollButton : public CButtonUI
{
public:
    explicit CGridScrollButton(CWnd* pHost) : CButtonUI(pHost) {}

    // The pointer is stored as given, and the emptied key leaves it as the only reference to the
    // image. The size is worked out last because it depends on the image.
    void SetImage(CImage* pImage)
    {
        m_imgBack.pImage = pImage;
        m_imgBack.strKey.Empty();
        m_bHasBackground = 1;
        SizeToContent();
    }
    // The pointer is saved before the base handler runs and put back afterwards, whatever that
    // handler did to it. The size is then computed again with the image in place.
    void OnSkinChanged() override
    {
        CImage* pKeep = m_imgBack.pImage;
        CButtonUI::OnSkinChanged();
        m_imgBack.pImage = pKeep;
        SizeToContent();
    }
};

} // namespace

CGridUI::CGridUI()
{
    // Only the width matters here. RecalcLayout reads it back as right minus left and puts the bar
    // at the grid's right edge: with the grid ending at 400, the bar spans 384 to 400.
    m_scrollBar.m_rc = {0, 0, kDefaultScrollBarWidth, 0};
}

CGridUI::~CGridUI()
{
    // A column move or row drag that never saw its release must not leave the cursor caught.
    if (m_bMovingColumn || m_bRowDragging)
        ::ClipCursor(nullptr);
}

// Has to run before SetRect and SetScrollButtonImages, which return without effect while there is
// no window or no buttons.
void CGridUI::Init(HWND hWnd, IGridCallback* pOwner)
{
    m_hWnd = hWnd;
    m_pOwner = pOwner;
    CWnd* pHost = CWnd::FromHandle(hWnd);
    // Both buttons are built alike and differ only in the grid method their click calls.
    auto makeButton = [pHost](void (CGridUI::*pfn)(CButtonUI*), CGridUI* pGrid)
    {
        auto pButton = std::make_unique<CGridScrollButton>(pHost);
        pButton->SetAttribute("sizetocontent", "true");
        pButton->SetClickHandler(pGrid, pfn);
        return pButton;
    };
    m_pLeftButton = makeButton(&CGridUI::ScrollLeft, this);
    m_pRightButton = makeButton(&CGridUI::ScrollRight, this);
    m_scrollBar.m_hWnd = hWnd;
    m_scrollBar.m_pListener = this;
    m_scrollBar.m_bVertical = 1;
}

// Before Init the rectangle is dropped, not remembered. The old page size is saved because
// RecalcLayout overwrites it, and the owner is called when the number of whole rows per page has
// changed.
void CGridUI::SetRect(const RECT& rc)
{
    if (m_hWnd == nullptr)
        return;
    m_rc = rc;
    const int nOldPerPage = m_nRowsPerPage;
    RecalcLayout();
    if (m_nRowsPerPage != nOldPerPage && m_pOwner != nullptr)
        m_pOwner->OnFirstRowChanged(this, m_nFirstRow, m_nRowsPerPage);
    Invalidate();
}

// Takes the vector over and does nothing more: widths are not held to the minimum, and neither a
// layout nor a repaint follows from here.
void CGridUI::SetColumnWidths(std::vector<int> widths)
{
    m_columnWidths = std::move(widths);
}

// Only repaints the header. The buttons get their places in RecalcLayout, which passes over them
// while the switch is off.
void CGridUI::ShowScrollButtons(bool bShow)
{
    if ((m_bShowScrollButtons != 0) == bShow)
        return;
    m_bShowScrollButtons = bShow ? 1 : 0;
    InvalidateRect(HeaderRect());
}

void CGridUI::SetScrollButtonImages(CImage* pLeft, CImage* pRight)
{
    if (m_pLeftButton == nullptr)
        return;
    // The casts hold because Init fills both pointers with CGridScrollButton objects. Another
    // button class there would make them undefined behaviour.
    static_cast<CGridScrollButton*>(m_pLeftButton.get())->SetImage(pLeft);
    static_cast<CGridScrollButton*>(m_pRightButton.get())->SetImage(pRight);
}

// The row is not checked against the count, the page does not scroll to it and the owner is not
// called. A row off the page, or -1, simply repaints nothing.
void CGridUI::SetCurSel(int nRow)
{
    if (nRow == m_nSelRow)
        return;
    const int nOld = m_nSelRow;
    m_nSelRow = nRow;
    InvalidateRow(nOld);
    InvalidateRow(nRow);
}

// Sets the grid's first row and the bar's position together, so the next layout does not bring the
// old position back. It neither repaints nor calls the owner.
void CGridUI::ScrollToTop()
{
    m_nFirstRow = 0;
    m_scrollBar.m_si.nPos = 0;
    m_scrollBar.UpdateThumb();
}

// A hidden header gives a band of zero height at the top, so its bottom still tells where the rows
// begin. A grid lower than its header cuts the band off at the grid's bottom.
RECT CGridUI::HeaderRect() const
{
    if (!m_bShowHeader)
        return {m_rc.left, m_rc.top, m_rc.right, m_rc.top};
    return {m_rc.left, m_rc.top, m_rc.right, std::min(m_rc.bottom, m_rc.top + m_nHeaderHeight)};
}

int CGridUI::ScrollBarWidth() const
{
    return m_scrollBar.m_bVisible ? m_scrollBar.m_rc.right - m_scrollBar.m_rc.left : 0;
}

RECT CGridUI::RowsArea() const
{
    RECT rc = m_rc;
    rc.top = HeaderRect().bottom;
    rc.right -= ScrollBarWidth();
    return rc;
}

bool CGridUI::IsButtonShown(const CButtonUI* pButton) const
{
    return m_bShowScrollButtons && pButton != nullptr && pButton->IsVisible();
}

// Depends on the switch for the buttons, not on whether this one is visible at the moment. Draw
// asks IsButtonShown before it uses the width.
int CGridUI::RightButtonWidth() const
{
    if (!m_bShowScrollButtons || m_pRightButton == nullptr)
        return 0;
    const RECT& rc = m_pRightButton->GetRect();
    return rc.right - rc.left;
}

// The steps build on each other: page size, scroll position, scroll range, bar visibility, row
// rectangles, buttons. An empty grid rectangle leaves the previous layout untouched.
void CGridUI::RecalcLayout()
{
    if (IsEmpty(m_rc))
        return;
    const RECT rcHeader = HeaderRect();
    const int nRowsTop = rcHeader.bottom;
    const int nAreaHeight = std::max(0, m_rc.bottom - nRowsTop);
    // Whole rows only: an area 205 high with rows of 20 holds 10. A row height of zero gives a
    // page of no rows instead of a division by zero.
    m_nRowsPerPage = m_nRowHeight > 0 ? nAreaHeight / m_nRowHeight : 0;
    // A grid that lost rows or grew taller must not keep a first row past its last page.
    if (m_scrollBar.m_si.nPos > LastPageStart(m_nRowCount, m_nRowsPerPage))
        m_scrollBar.m_si.nPos = LastPageStart(m_nRowCount, m_nRowsPerPage);
    // The bar's position decides here, not the grid's own value. Code that changes m_nFirstRow
    // must pass it to the bar first, or the next layout undoes the change.
    m_nFirstRow = m_scrollBar.m_si.nPos;

    SCROLLINFO& si = m_scrollBar.m_si;
    // When the rows overflow, the maximum is the largest first row: 100 rows at 10 per page give
    // 90. When they all fit, it is the row count itself, which the visibility test below takes as
    // nothing to scroll.
    const int nMax = m_nRowCount > m_nRowsPerPage ? m_nRowCount - m_nRowsPerPage : m_nRowCount;
    if ((m_nRowsPerPage != 0 && static_cast<UINT>(m_nRowsPerPage) != si.nPage) || nMax != si.nMax)
    {
        si.fMask = SIF_ALL;
        si.nMin = 0;
        si.nMax = nMax;
        si.nPage = static_cast<UINT>(m_nRowsPerPage);
        m_scrollBar.UpdateThumb();
    }

    // With 100 rows at 10 per page the maximum is 90, not 100, so the bar shows. With 8 rows the
    // maximum equals the count and the bar stays hidden, unless the position is not zero.
    const int bVisible = (si.nPos != 0 || (si.nMax > 0 && si.nMax != m_nRowCount)) ? 1 : 0;
    if (bVisible != m_scrollBar.m_bVisible)
    {
        m_scrollBar.m_bVisible = bVisible;
        InvalidateRect(m_scrollBar.m_rc);
    }
    int nRowsRight = m_rc.right;
    if (bVisible)
    {
        const int nWidth = m_scrollBar.m_rc.right - m_scrollBar.m_rc.left;
        m_scrollBar.SetRect({m_rc.right - nWidth, nRowsTop, m_rc.right, m_rc.bottom});
        nRowsRight = m_rc.right - nWidth;
    }

    // The rows fill the area exactly: the remainder goes to the first rows, a pixel each.
    m_rowRects.clear();
    // For an area of 205 and rows of 20 the remainder is 5, so five rows are 21 high and five are
    // 20, which adds up to 205.
    const int nExtra = m_nRowHeight > 0 ? nAreaHeight % m_nRowHeight : 0;
    int y = nRowsTop;
    for (int i = 0; i < m_nRowsPerPage; ++i)
    {
        const int h = m_nRowHeight + (i < nExtra ? 1 : 0);
        m_rowRects.push_back({m_rc.left, y, nRowsRight, y + h});
        y += h;
    }

    // Both calls come last: a header cell's right edge depends on whether the bar is visible, and
    // the selected row's rectangle is looked up in the list just built.
    PlaceScrollButtons();
    ReportSelRowRect();
}

// The left button ends at the right edge of column 0, the right one at the right edge of the
// header. Both are centred vertically: a button 16 high in a header of 24 starts 4 below its top.
void CGridUI::PlaceScrollButtons()
{
    if (!m_bShowScrollButtons || m_pLeftButton == nullptr)
        return;
    const RECT rcHeader = HeaderRect();
    auto place = [&rcHeader](CButtonUI* pButton, int nRight)
    {
        const RECT& rc = pButton->GetRect();
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        const int top = rcHeader.top + (rcHeader.bottom - rcHeader.top - h) / 2;
        pButton->SetPos({nRight - w, top, nRight, top + h});
    };
    place(m_pLeftButton.get(), GetHeaderCellRect(0).right);
    place(m_pRightButton.get(), rcHeader.right);
    UpdateScrollButtons();
}

void CGridUI::UpdateScrollButtons()
{
    if (m_pLeftButton == nullptr)
        return;
    // When the first scrolled column equals the number of fixed ones, no column is hidden on the
    // left and there is nothing to go back to.
    m_pLeftButton->SetVisible(m_nFirstScrollColumn != m_nFixedColumns);
    m_pRightButton->SetVisible(CanScrollRight());
}

// Adds up the fixed columns and those from the first scrolled one on, and tests whether they pass
// the header's right edge less the right button. With a header from 0 to 300 and a button of 16
// the limit is 284: columns reaching 290 can scroll, and once a column of 50 has gone, 240 cannot.
bool CGridUI::CanScrollRight() const
{
    if (m_columnWidths.empty())
        return false;
    int x = m_rc.left;
    const int nColumns = static_cast<int>(m_columnWidths.size());
    for (int i = 0; i < std::min(m_nFixedColumns, nColumns); ++i)
        x += m_columnWidths[i];
    for (int i = std::max(m_nFirstScrollColumn, m_nFixedColumns); i < nColumns; ++i)
        x += m_columnWidths[i];
    const RECT& rcButton = m_pRightButton != nullptr ? m_pRightButton->GetRect() : RECT{};
    return x > HeaderRect().right - (rcButton.right - rcButton.left);
}

// Lays out the fixed columns first and continues with the first scrolled one, so those in between
// take no room and give an empty rectangle. Widths 50, 80, 80, 80 with one fixed column and first
// scrolled column 2 put column 0 at 0 to 50 and column 2 at 50 to 130, while column 1 is empty.
// Top and bottom come from the band.
RECT CGridUI::GetColumnRect(int nCol, const RECT& rcBand) const
{
    const int nColumns = static_cast<int>(m_columnWidths.size());
    if (nCol < 0 || nCol >= nColumns)
        return {};
    int x = rcBand.left;
    const int nFixed = std::min(m_nFixedColumns, nColumns);
    for (int i = 0; i < nFixed; ++i)
    {
        if (i == nCol)
            return {x, rcBand.top, x + m_columnWidths[i], rcBand.bottom};
        x += m_columnWidths[i];
    }
    if (nCol < std::max(m_nFirstScrollColumn, nFixed))
        return {};
    for (int i = std::max(m_nFirstScrollColumn, nFixed); i < nColumns; ++i)
    {
        if (i == nCol)
        {
            int nRight = x + m_columnWidths[i];
            if (m_scrollBar.m_bVisible)
                nRight = std::min(nRight, rcBand.right - ScrollBarWidth());
            return {x, rcBand.top, nRight, rcBand.bottom};
        }
        x += m_columnWidths[i];
    }
    return {};
}

RECT CGridUI::GetHeaderCellRect(int nCol) const
{
    return GetColumnRect(nCol, HeaderRect());
}

// Takes an index on the page, not a data row. Out of range gives an empty rectangle, which
// InvalidateRect ignores and GetCellRect passes on as empty.
RECT CGridUI::GetRowRect(int nPageRow) const
{
    if (nPageRow < 0 || nPageRow >= static_cast<int>(m_rowRects.size()))
        return {};
    return m_rowRects[nPageRow];
}

RECT CGridUI::GetCellRect(int nPageRow, int nCol) const
{
    const RECT rcRow = GetRowRect(nPageRow);
    if (IsEmpty(rcRow))
        return {};
    return GetColumnRect(nCol, rcRow);
}

// Uses the same walk as drawing, with the band shortened by the right button. A scrollable column
// counts only if its rectangle ends inside that band, so the strip kept for the button belongs to
// none of them. The result is -1 when no column is hit.
int CGridUI::ColumnFromX(int x) const
{
    const int nRight = m_rc.right - RightButtonWidth();
    const RECT rcBand{m_rc.left, m_rc.top, nRight, m_rc.bottom};
    const int nColumns = static_cast<int>(m_columnWidths.size());
    const int nFixed = std::min(m_nFixedColumns, nColumns);
    for (int i = 0; i < nFixed; ++i)
    {
        const RECT rc = GetColumnRect(i, rcBand);
        if (x >= rc.left && x < rc.right)
            return i;
    }
    for (int i = std::max(m_nFirstScrollColumn, nFixed); i < nColumns; ++i)
    {
        const RECT rc = GetColumnRect(i, rcBand);
        if (rc.right <= nRight && x >= rc.left && x < rc.right)
            return i;
    }
    return -1;
}

// Finds the drop target of a row drag, so it gives a page index even for a point outside: above
// the rows the first, below them the last. DataRowAt is the strict counterpart.
int CGridUI::RowFromPoint(POINT pt) const
{
    const int nRows = static_cast<int>(m_rowRects.size());
    for (int i = 0; i < nRows; ++i)
        if (Contains(m_rowRects[i], pt))
            return i;
    if (nRows == 0)
        return 0;
    if (pt.y <= m_rowRects.front().bottom)
        return 0;
    if (pt.y > m_rowRects.back().top)
        return nRows - 1;
    return 0;
}

// Returns the index on the page, to which callers add m_nFirstRow for the data row. Empty rows do
// not count: with 3 data rows on a page of 10, a point in the fifth row gives -1.
int CGridUI::DataRowAt(POINT pt) const
{
    const int nRows = static_cast<int>(m_rowRects.size());
    for (int i = 0; i < nRows && m_nFirstRow + i < m_nRowCount; ++i)
        if (Contains(m_rowRects[i], pt))
            return i;
    return -1;
}

void CGridUI::InvalidateRect(const RECT& rc) const
{
    // The background is not erased, since Draw has the owner paint it anyway and erasing first
    // would flicker. Empty rectangles are dropped, so callers need not test for rows or columns
    // that are out of view.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd) && !IsEmpty(rc))
        ::InvalidateRect(m_hWnd, &rc, FALSE);
}

void CGridUI::Invalidate() const
{
    InvalidateRect(m_rc);
}

// Takes a data row and ignores one that is off the page, so an old selection of -1 or one scrolled
// away can be passed in without a test.
void CGridUI::InvalidateRow(int nRow) const
{
    if (nRow >= m_nFirstRow && nRow < m_nFirstRow + m_nRowsPerPage)
        InvalidateRect(GetRowRect(nRow - m_nFirstRow));
}

// Has Windows paint the pending region now instead of when the message queue runs empty.
void CGridUI::UpdateHost() const
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::UpdateWindow(m_hWnd);
}

// A null rectangle tells the owner that the selected row is not on the page. Otherwise the pointer
// refers to a local, so it is good only during the call.
void CGridUI::ReportSelRowRect() const
{
    if (m_pOwner == nullptr)
        return;
    const int nPageRow = m_nSelRow - m_nFirstRow;
    if (m_nSelRow >= 0 && nPageRow >= 0 && nPageRow < static_cast<int>(m_rowRects.size()))
    {
        const RECT rc = m_rowRects[nPageRow];
        m_pOwner->OnSelRowRect(&rc);
    }
    else
        m_pOwner->OnSelRowRect(nullptr);
}

// The selection moves to a row; both rows are repainted at once.
void CGridUI::MoveSelection(int nRow)
{
    const int nOld = m_nSelRow;
    m_nSelRow = nRow;
    InvalidateRow(nOld);
    InvalidateRow(nRow);
    ReportSelRowRect();
    UpdateHost();
}

// Carries the first row from the grid to the bar, the opposite direction to RecalcLayout. Key
// handling changes m_nFirstRow directly and needs this step to keep the new value.
void CGridUI::SyncScrollBar()
{
    m_scrollBar.m_si.nPos = m_nFirstRow;
    m_scrollBar.UpdateThumb();
    InvalidateRect(m_scrollBar.m_rc);
}

// Paints from back to front: background, header, rows, scroll bar, ghosts, buttons. A ghost
// therefore covers cells and the bar, and the scroll buttons stay above a ghost.
void CGridUI::Draw(CDC* pDC)
{
    if (m_columnWidths.empty() || IsEmpty(m_rc) || pDC == nullptr)
        return;
    RECT rcClip{};
    // An empty clip region is treated as the whole grid, so drawing then goes on without skipping
    // rows by the clip box.
    if (pDC->GetClipBox(&rcClip) == NULLREGION)
        rcClip = m_rc;
    const int nColumns = static_cast<int>(m_columnWidths.size());
    const int nFixed = std::min(m_nFixedColumns, nColumns);
    const int nFirstScroll = std::max(m_nFirstScrollColumn, nFixed);
    const bool bRightButton = IsButtonShown(m_pRightButton.get());
    const int nButtonWidth = bRightButton ? RightButtonWidth() : 0;

    if (m_pOwner != nullptr)
    {
        m_pOwner->DrawGridBack(this, pDC, m_rc.left, m_rc.top, m_rc.right, m_rc.bottom);
        const RECT rcHeader = HeaderRect();
        if (m_bShowHeader && Meets(rcHeader, rcClip))
        {
            m_pOwner->DrawTitleBack(this, pDC, rcHeader.left, rcHeader.top, rcHeader.right,
                                    rcHeader.bottom);
            // The header band runs the full width of the grid, so both the button and the bar are
            // taken off. Row rectangles already end at the bar, which is why the row limit below
            // takes off the button alone.
            const int nLimit = rcHeader.right - nButtonWidth - ScrollBarWidth();
            for (int i = 0; i < nColumns; ++i)
            {
                if (i >= nFixed && i < nFirstScroll)
                    continue;
                const RECT rc = GetHeaderCellRect(i);
                if (IsEmpty(rc) || (i >= nFixed && rc.right > nLimit))
                    continue;
                const RECT rcCell = Inset(rc, 2);
                m_pOwner->DrawTitleCell(this, pDC, i, rcCell.left, rcCell.top, rcCell.right,
                                        rcCell.bottom);
            }
        }
        // A selection left from a longer list falls back to row 0 at the next paint. This has to
        // precede the row loop, which compares each row with it.
        if (m_nSelRow >= m_nRowCount)
            m_nSelRow = 0;
        for (int nPage = 0; nPage < static_cast<int>(m_rowRects.size()); ++nPage)
        {
            const RECT rcRow = m_rowRects[nPage];
            if (IsEmpty(rcRow))
                break;
            // The region, not its box: a push that changed two rows far apart draws two rows.
            if (!Meets(rcRow, rcClip) || !pDC->RectVisible(&rcRow))
                continue;
            const int nRow = m_nFirstRow + nPage;
            // The owner has nothing to paint for a row at or past the count.
            if (nRow >= m_nRowCount)
                break;
            m_pOwner->DrawRowBack(this, pDC, nRow, rcRow.left, rcRow.top, rcRow.right, rcRow.bottom,
                                  nRow == m_nSelRow);
            const int nLimit = rcRow.right - nButtonWidth;
            for (int i = 0; i < nColumns; ++i)
            {
                if (i >= nFixed && i < nFirstScroll)
                    continue;
                const RECT rc = GetColumnRect(i, rcRow);
                if (IsEmpty(rc) || (i >= nFixed && rc.right > nLimit))
                    continue;
                const RECT rcCell = Inset(rc, 2);
                m_pOwner->DrawCell(this, pDC, nRow, i, rcCell.left, rcCell.top, rcCell.right,
                                   rcCell.bottom);
            }
        }
    }
    m_scrollBar.Draw(pDC);
    if (m_bMovingColumn)
        DrawColumnGhost(pDC);
    if (m_bRowDragging && m_bRowDraggable)
        DrawRowGhost(pDC);
    if (m_bShowScrollButtons && m_pLeftButton != nullptr)
    {
        m_pLeftButton->Paint(pDC);
        m_pRightButton->Paint(pDC);
    }
}

// A ghost of w x h: the drag image, then what fill draws over it in white with the GUI font
// (only with an owner), blended at (x, y).
void CGridUI::DrawGhost(CDC* pDC, int x, int y, int w, int h,
                        const std::function<void(CDC*)>& fill) const
{
    // A column or row that is not on the page has an empty rectangle and so gets no ghost.
    if (w <= 0 || h <= 0)
        return;
    CImage ghost;
    if (!ghost.Create(w, h, 32))
        return;
    CDC* pGhostDC = CDC::FromHandle(ghost.GetDC());
    if (HasImage(m_pDragImage))
        m_pDragImage->StretchBlt(pGhostDC->GetSafeHdc(), 0, 0, w, h);
    if (m_pOwner != nullptr)
    {
        CGdiObject* pOld = pGhostDC->SelectStockObject(DEFAULT_GUI_FONT);
        pGhostDC->SetBkMode(TRANSPARENT);
        pGhostDC->SetTextColor(RGB(255, 255, 255));
        fill(pGhostDC);
        if (pOld != nullptr)
            pGhostDC->SelectObject(pOld);
    }
    // The image's DC is given back before the finished image is blended onto the target.
    ghost.ReleaseDC();
    ghost.AlphaBlend(pDC->GetSafeHdc(), x, y, kGhostAlpha);
}

// The ghost is centred on the mouse horizontally and stays at the header's height: with the mouse
// at 200 and a cell 80 wide it covers 160 to 240. The callback uses m_pOwner without a test
// because DrawGhost runs it only with an owner.
void CGridUI::DrawColumnGhost(CDC* pDC)
{
    const RECT rcCell = GetHeaderCellRect(m_nPressedColumn);
    const int w = rcCell.right - rcCell.left, h = rcCell.bottom - rcCell.top;
    DrawGhost(pDC, m_nDragX - w / 2, rcCell.top, w, h,
              [&](CDC* pGhostDC)
              {
                  RECT rc{0, 0, w, h};
                  pGhostDC->DrawText(m_pOwner->GetColumnTitle(m_nPressedColumn), &rc,
                                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
              });
}

void CGridUI::DrawRowGhost(CDC* pDC)
{
    const RECT rcRow = GetRowRect(m_nSelRow - m_nFirstRow);
    const int w = rcRow.right - rcRow.left, h = rcRow.bottom - rcRow.top;
    DrawGhost(pDC, m_rc.left, m_nDragY - m_nRowHeight / 2, w, h,
              [&](CDC* pGhostDC)
              {
                  // The owner draws the row's cells into the ghost, moved to its origin.
                  const int nColumns = static_cast<int>(m_columnWidths.size());
                  for (int i = 0; i < nColumns; ++i)
                  {
                      const RECT rc = GetColumnRect(i, RECT{rcRow.left, 0, rcRow.right, h});
                      if (IsEmpty(rc))
                          continue;
                      const RECT rcCell = Inset(rc, 2);
                      // Column rectangles are in grid coordinates while the ghost starts at 0.
                      // With the grid's left edge at 30, a cell from 82 to 158 is drawn at 52 to
                      // 128.
                      m_pOwner->DrawCell(this, pGhostDC, m_nSelRow, i, rcCell.left - rcRow.left, 0,
                                         rcCell.right - rcRow.left, h);
                  }
              });
}

// Asks in a fixed order: scroll buttons, scroll bar, a drag in progress, header, rows. True means
// the move was used up. A move over the rows without the left button returns false even after the
// owner was told of the cell.
bool CGridUI::OnMouseMove(UINT nFlags, POINT pt)
{
    const bool bLeft = (nFlags & MK_LBUTTON) != 0;
    if (!m_bResizing && !m_bMovingColumn && m_bShowScrollButtons && nFlags != MK_LBUTTON &&
        m_pLeftButton != nullptr)
    {
        for (CButtonUI* pButton : {m_pRightButton.get(), m_pLeftButton.get()})
            if (pButton->IsVisible() && Contains(pButton->GetRect(), pt))
            {
                pButton->OnMouseMove(nFlags, pt);
                return true;
            }
        // The pointer is over neither button, so both lose their hover look.
        m_pLeftButton->SetNormal();
        m_pRightButton->SetNormal();
    }
    if (m_scrollBar.OnMouseMove(nFlags, pt))
        return true;

    const RECT rcHeader = HeaderRect();
    // Only the mouse position is recorded during a resize. The width itself changes on release, in
    // OnLButtonUp.
    if (m_bResizing && bLeft && m_bHeaderInteractive)
    {
        m_nDragX = pt.x;
        Invalidate();
        return true;
    }
    if (m_bMovingColumn && bLeft && m_bColumnMovable)
    {
        m_nDragX = pt.x;
        m_nDragY = pt.y;
        InvalidateRect(rcHeader);
        return true;
    }
    if (m_bShowHeader && Contains(rcHeader, pt))
    {
        // A press at 100 is still a click at 114 and becomes a move at 115. Until then the column
        // order and the cursor's range are left alone.
        if (m_bHeaderPressed && bLeft && m_bColumnMovable &&
            std::abs(pt.x - m_nPressX) >= kColumnMoveDistance)
        {
            m_bMovingColumn = 1;
            m_nDragX = pt.x;
            m_nDragY = pt.y;
            // The ghost stays in the header band over the scrollable columns.
            RECT rcConfine = rcHeader;
            rcConfine.left =
                GetHeaderCellRect(std::max(m_nFirstScrollColumn, m_nFixedColumns)).left;
            rcConfine.right -= ScrollBarWidth();
            // ClipCursor expects screen coordinates. A RECT holds left and top, then right and
            // bottom, as two adjacent pairs, so each pair can be converted in place as a POINT.
            if (m_hWnd != nullptr)
            {
                ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rcConfine.left));
                ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rcConfine.right));
            }
            ::ClipCursor(&rcConfine);
            InvalidateRect(rcHeader);
            return true;
        }
        if (m_bHeaderPressed && bLeft)
            return true;
        const int nCol = ColumnFromX(pt.x);
        const RECT rc = GetHeaderCellRect(nCol);
        // For a column ending at 120 the size cursor shows at 118 and 119. The test for nCol is
        // needed because the empty rectangle of column -1 has a right edge of 0, which would count
        // as near for nearly any position.
        if (nCol >= 0 && m_bHeaderInteractive && rc.right - pt.x <= kEdgeGrip)
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
        else if (m_pOwner != nullptr)
            m_pOwner->OnMouseMoveCell(this, -1, nCol, pt.x, pt.y);
        return true;
    }

    if (!bLeft)
    {
        const int nPage = DataRowAt(pt);
        const int nCol = ColumnFromX(pt.x);
        // The owner gets the row's index on the page here, while -1 stands for the header.
        // OnSelectRow, in contrast, is given the data row.
        if (nPage >= 0 && nCol >= 0 && m_pOwner != nullptr)
            m_pOwner->OnMouseMoveCell(this, nPage, nCol, pt.x, pt.y);
        return false;
    }

    if (m_bRowPressed && m_bRowDraggable)
    {
        if (!m_bRowDragging)
        {
            // A drag starts only while the mouse is above the bottom of the last row with data.
            // The count test comes first, since with no data rows the index would be -1.
            const int nDataRows = std::min(m_nRowsPerPage, m_nRowCount - m_nFirstRow);
            if (nDataRows <= 0 || pt.y >= m_rowRects[nDataRows - 1].bottom)
                return false;
            m_bRowDragging = 1;
        }
        // The strip around the old position is repainted before m_nDragY changes, and the one
        // around the new position afterwards; otherwise the old ghost would stay on screen. With
        // rows of 20 the ghost reaches 10 to each side of the mouse and the strip 30.
        const RECT rcBand{m_rc.left, m_nDragY - m_nRowHeight - 10, m_rc.right,
                          m_nDragY + m_nRowHeight + 10};
        InvalidateRect(rcBand);
        RECT rcConfine = RowsArea();
        if (m_hWnd != nullptr)
        {
            ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rcConfine.left));
            ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rcConfine.right));
        }
        ::ClipCursor(&rcConfine);
        m_nDragX = pt.x;
        m_nDragY = pt.y;
        InvalidateRect({m_rc.left, pt.y - m_nRowHeight - 10, m_rc.right, pt.y + m_nRowHeight + 10});
        return true;
    }
    return false;
}

bool CGridUI::OnMouseHover(POINT pt)
{
    if (m_pOwner == nullptr)
        return false;
    const RECT rcHeader = HeaderRect();
    if (m_bShowHeader && Contains(rcHeader, pt))
    {
        if (m_bResizing)
            return false;
        const int nCol = ColumnFromX(pt.x);
        // The owner hears of a hover over a fixed column's title only if the header is
        // interactive; scrollable columns report it either way.
        if (nCol < 0 || (nCol < m_nFixedColumns && !m_bHeaderInteractive))
            return false;
        m_pOwner->OnHoverCell(this, -1, nCol, pt.x, pt.y);
        return true;
    }
    const int nPage = DataRowAt(pt);
    const int nCol = ColumnFromX(pt.x);
    if (nPage < 0 || nCol < 0)
        return false;
    m_pOwner->OnHoverCell(this, nPage, nCol, pt.x, pt.y);
    return true;
}

bool CGridUI::OnLButtonDown(UINT nFlags, POINT pt)
{
    // The grid has no window of its own, so the host takes the focus in order to receive the keys.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        ::SetFocus(m_hWnd);
    if (m_bShowScrollButtons && m_pLeftButton != nullptr)
        for (CButtonUI* pButton : {m_pRightButton.get(), m_pLeftButton.get()})
            if (pButton->IsVisible() && Contains(pButton->GetRect(), pt))
            {
                pButton->OnLButtonDown(nFlags, pt);
                return true;
            }
    if (m_scrollBar.OnLButtonDown(pt))
        return true;

    const RECT rcHeader = HeaderRect();
    if (m_bShowHeader && Contains(rcHeader, pt))
    {
        // The start position and column are kept for the whole gesture: a resize measures its
        // distance from m_nPressX, and a click reports the pressed column. They are stored even
        // when the header is not interactive, so a title click still works.
        m_nPressX = pt.x;
        m_nPressedColumn = ColumnFromX(pt.x);
        if (m_bHeaderInteractive)
        {
            m_bHeaderPressed = 1;
            const RECT rc = GetHeaderCellRect(m_nPressedColumn);
            // The same grip as for the size cursor in OnMouseMove, so a press resizes exactly
            // where that cursor appears.
            if (m_nPressedColumn >= 0 && rc.right - pt.x <= kEdgeGrip)
            {
                m_bResizing = 1;
                ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
            }
        }
        return true;
    }

    const int nPage = DataRowAt(pt);
    if (nPage < 0)
        return false;
    MoveSelection(m_nFirstRow + nPage);
    // Gives a row drag its starting point, so the first move repaints the right strip. The flag
    // below only arms the drag; OnMouseMove starts it.
    m_nDragX = pt.x;
    m_nDragY = pt.y;
    if (m_bRowDraggable)
        m_bRowPressed = 1;
    // Called after the selection has moved, and also when the pressed row was already selected.
    if (m_pOwner != nullptr)
        m_pOwner->OnSelectRow(this, m_nSelRow, ColumnFromX(pt.x), pt.x, pt.y);
    return true;
}

bool CGridUI::OnLButtonUp(UINT nFlags, POINT pt)
{
    // During a resize or column move the buttons are passed over, so letting go on top of one ends
    // the gesture instead of clicking it.
    if (m_bShowScrollButtons && m_pLeftButton != nullptr && !m_bResizing && !m_bMovingColumn)
        for (CButtonUI* pButton : {m_pRightButton.get(), m_pLeftButton.get()})
            if (pButton->IsVisible() && Contains(pButton->GetRect(), pt))
            {
                pButton->OnLButtonUp(nFlags, pt);
                return true;
            }
    if (m_scrollBar.OnLButtonUp(pt))
        return true;

    bool bUsed = false;
    // A header gesture is completed even if the mouse is released outside the header.
    const bool bHeaderGesture = m_bResizing || m_bMovingColumn || m_bHeaderPressed ||
                                (m_bShowHeader && Contains(HeaderRect(), pt));
    if (bHeaderGesture)
    {
        const int nColumns = static_cast<int>(m_columnWidths.size());
        if (m_bResizing && m_bHeaderInteractive)
        {
            if (m_nPressedColumn >= 0 && m_nPressedColumn < nColumns)
            {
                int& nWidth = m_columnWidths[m_nPressedColumn];
                // The change is the distance from the press: a column of 80 pressed at 200 and
                // released at 230 becomes 110, while a release at 100 gives -20 and is raised to
                // 10.
                nWidth += pt.x - m_nPressX;
                if (nWidth <= kMinColumnWidth)
                    nWidth = kMinColumnWidth;
            }
            // The widths decide where the left button sits and whether the right one shows, so
            // both are worked out again.
            RecalcLayout();
            Invalidate();
        }
        else if (m_bMovingColumn && m_bColumnMovable)
        {
            ::ClipCursor(nullptr);
            const int nTarget = ColumnFromX(pt.x);
            // Both columns must be scrollable; fixed ones keep their place and cannot be a target.
            if (nTarget >= 0 && nTarget != m_nPressedColumn && nTarget >= m_nFixedColumns &&
                m_nPressedColumn >= m_nFixedColumns && m_nPressedColumn < nColumns)
            {
                // The owner is called while the widths are still in the old order. The two columns
                // then change places and those between stay: moving 2 onto 5 leaves 3 and 4 where
                // they were.
                if (m_pOwner != nullptr)
                    m_pOwner->OnMoveColumn(this, m_nPressedColumn, nTarget);
                std::swap(m_columnWidths[m_nPressedColumn], m_columnWidths[nTarget]);
            }
            Invalidate();
        }
        else if (m_nPressedColumn >= 0 && m_bShowHeader && Contains(HeaderRect(), pt))
        {
            // The column reported is the one pressed, even if the release came over another title.
            if (m_pOwner != nullptr)
                m_pOwner->OnClickTitle(this, m_nPressedColumn, pt.x, pt.y);
            InvalidateRect(HeaderRect());
        }
        // Covers a move whose m_bColumnMovable was switched off midway, since the branch above did
        // not run then.
        if (m_bMovingColumn)
            ::ClipCursor(nullptr);
        // Read before the flags are cleared, because the result depends on them.
        bUsed = m_bResizing || m_bMovingColumn || m_nPressedColumn >= 0;
        m_bResizing = 0;
        m_bMovingColumn = 0;
        m_bHeaderPressed = 0;
        m_nPressedColumn = -1;
    }

    if (m_bRowDragging)
    {
        ::ClipCursor(nullptr);
        int nTarget = m_nFirstRow + RowFromPoint(pt);
        if (nTarget != m_nSelRow && nTarget >= m_nFirstRow &&
            nTarget < m_nFirstRow + m_nRowsPerPage)
        {
            // A drop on the empty part of a page goes to the last data row: with 3 rows, page
            // index 7 becomes row 2. The selection then follows the moved row.
            nTarget = std::min(nTarget, m_nRowCount - 1);
            if (m_pOwner != nullptr)
                m_pOwner->OnMoveRow(this, m_nSelRow, nTarget);
            m_nSelRow = nTarget;
            ReportSelRowRect();
        }
        m_bRowDragging = 0;
        Invalidate();
        bUsed = true;
    }
    m_bRowPressed = 0;
    return bUsed;
}

// Abandons a gesture instead of completing it: no width changes, no columns are swapped and the
// owner is not called. The cursor must be freed before the flags that tell of its confinement are
// cleared.
void CGridUI::EndDrags()
{
    if (m_bMovingColumn || m_bRowDragging)
        ::ClipCursor(nullptr);
    m_bResizing = 0;
    m_bMovingColumn = 0;
    m_bHeaderPressed = 0;
    m_nPressedColumn = -1;
    m_bRowPressed = 0;
    m_bRowDragging = 0;
    Invalidate();
}

// The owner gets the data row, with column 0 whatever column was hit; the position is passed along
// with it.
bool CGridUI::OnLButtonDblClk(POINT pt)
{
    for (int i = 0; i < static_cast<int>(m_rowRects.size()); ++i)
    {
        if (IsEmpty(m_rowRects[i]))
            break;
        if (m_nFirstRow + i >= m_nRowCount)
            break;
        if (Contains(m_rowRects[i], pt))
        {
            if (m_pOwner != nullptr)
                m_pOwner->OnDblClickRow(this, m_nFirstRow + i, 0, pt.x, pt.y);
            return true;
        }
    }
    return false;
}

void CGridUI::OnMouseWheel(int nDelta)
{
    // A delta of 120 goes up 4 rows and -240 goes down 8. The division drops anything short of a
    // whole notch, so a delta of 30 moves nothing.
    int nFirst = m_nFirstRow - (nDelta / WHEEL_DELTA) * kWheelRows;
    if (nDelta < 0)
    {
        // With 100 rows at 10 per page and first row 88, one notch down asks for 92 and gets 90.
        if (nFirst > m_nRowCount - m_nRowsPerPage)
            nFirst = std::max(0, m_nRowCount - m_nRowsPerPage);
    }
    else if (nFirst < 0)
        nFirst = 0;
    // The bar is set separately because OnScroll changes only the grid's first row.
    m_scrollBar.SetPos(nFirst);
    OnScroll(nullptr, nFirst);
    ReportSelRowRect();
}

// The wheel and the paging keys come through here. A position outside the rows becomes 0, an
// unchanged one ends without a repaint or a call, and without an owner the grid does not scroll.
void CGridUI::OnScroll(CScrollBarUI*, int nPos)
{
    if (nPos < 0 || nPos > m_nRowCount - 1)
        nPos = 0;
    // A page never starts past the last page the scroll bar and the wheel reach.
    nPos = std::min(nPos, LastPageStart(m_nRowCount, m_nRowsPerPage));
    if (m_pOwner == nullptr || nPos == m_nFirstRow)
        return;
    m_nFirstRow = nPos;
    m_pOwner->OnFirstRowChanged(this, nPos, m_nRowsPerPage);
    Invalidate();
    ReportSelRowRect();
}

void CGridUI::ScrollLeft(CButtonUI*)
{
    // Goes the way of the arrow key, so the column limit, repaint and button visibility are
    // handled in one place.
    OnKeyDown(VK_LEFT);
}

void CGridUI::ScrollRight(CButtonUI*)
{
    OnKeyDown(VK_RIGHT);
}

// The last page is full: it ends on the last row, where the wheel and the scroll bar's maximum
// stop too. Whole pages counted from row 0 would start it past that and leave rows without data.
int CGridUI::LastPageStart(int nRowCount, int nRowsPerPage)
{
    // 100 rows at 10 per page give 90, and 8 rows give 0. A negative page size counts as zero.
    return std::max(0, nRowCount - std::max(0, nRowsPerPage));
}

// The arrows act on key down, so holding one repeats the step; paging, Home and End act in
// OnKeyUp. OnSelectRow is not called from here but when the arrow is released.
void CGridUI::OnKeyDown(UINT nVirtKey)
{
    // May lie past the last data row on a page that is not full, which is why the moves to it
    // below are limited by the row count.
    const int nLastOnPage = m_nFirstRow + m_nRowsPerPage - 1;
    switch (nVirtKey)
    {
    case VK_LEFT:
        if (m_nFirstScrollColumn > m_nFixedColumns)
        {
            --m_nFirstScrollColumn;
            Invalidate();
        }
        UpdateScrollButtons();
        break;
    case VK_RIGHT:
        if (CanScrollRight())
        {
            ++m_nFirstScrollColumn;
            Invalidate();
        }
        UpdateScrollButtons();
        break;
    case VK_UP:
        if (m_nFirstRow == 0 && m_nSelRow == 0)
            break;
        // On a page of rows 20 to 29, a selection of 25 goes to 24, and 20 scrolls the page up by
        // one and becomes 19. One outside the page comes back to its nearer edge: 40 goes to 29
        // and 5 to 20.
        if (m_nSelRow > m_nFirstRow && m_nSelRow <= nLastOnPage)
            MoveSelection(m_nSelRow - 1);
        else if (m_nSelRow == m_nFirstRow)
        {
            m_nFirstRow = std::max(0, m_nFirstRow - 1);
            m_nSelRow = m_nFirstRow;
            if (m_pOwner != nullptr)
                m_pOwner->OnFirstRowChanged(this, m_nFirstRow, m_nRowsPerPage);
            Invalidate();
        }
        else if (m_nSelRow > nLastOnPage)
            MoveSelection(std::min(nLastOnPage, m_nRowCount - 1));
        else
            MoveSelection(m_nFirstRow);
        break;
    case VK_DOWN:
        // On the last row of the page, selection and page advance together: with rows 20 to 29, a
        // selection of 29 becomes 30 and the page starts at 21. At the last data row nothing
        // moves.
        if (m_nSelRow == nLastOnPage && m_nSelRow >= 0)
        {
            if (m_nSelRow + 1 < m_nRowCount)
            {
                ++m_nSelRow;
                ++m_nFirstRow;
                if (m_pOwner != nullptr)
                    m_pOwner->OnFirstRowChanged(this, m_nFirstRow, m_nRowsPerPage);
                Invalidate();
            }
        }
        else if (m_nSelRow >= m_nFirstRow && m_nSelRow < nLastOnPage)
        {
            if (m_nSelRow + 1 < m_nRowCount)
                MoveSelection(m_nSelRow + 1);
        }
        else if (m_nSelRow > nLastOnPage)
            MoveSelection(std::min(nLastOnPage, m_nRowCount - 1));
        else if (m_nRowCount > 0)
            MoveSelection(m_nFirstRow);
        break;
    default:
        break;
    }
    // The cases above change m_nFirstRow without OnScroll, so the bar has to be brought up to date
    // here.
    SyncScrollBar();
}

// The switch only picks the new first row, while paging changes the selection directly. The
// scrolling itself happens once, at the end.
void CGridUI::OnKeyUp(UINT nVirtKey)
{
    int nFirst = m_nFirstRow;
    switch (nVirtKey)
    {
    case VK_PRIOR:
        // Without a whole row on the page there is no last page to wrap to.
        if (m_nRowsPerPage <= 0)
            break;
        // Page Up on the first page wraps to the last: 100 rows at 10 per page give first row and
        // selection 90. Elsewhere both go back a page, so first row 25 with selection 27 becomes
        // 15 and 17.
        if (m_nFirstRow == 0)
        {
            nFirst = LastPageStart(m_nRowCount, m_nRowsPerPage);
            m_nSelRow = nFirst;
        }
        else
        {
            nFirst = std::max(0, m_nFirstRow - m_nRowsPerPage);
            m_nSelRow = std::max(0, m_nSelRow - m_nRowsPerPage);
        }
        break;
    case VK_NEXT:
        if (m_nFirstRow < LastPageStart(m_nRowCount, m_nRowsPerPage))
        {
            // The page stops at the last full one while the selection still moves a whole page:
            // from first row 85 and selection 87 to 90 and 97. On the last page the next press
            // wraps to row 0.
            nFirst =
                std::min(m_nFirstRow + m_nRowsPerPage, LastPageStart(m_nRowCount, m_nRowsPerPage));
            m_nSelRow = std::min(m_nRowCount - 1, m_nSelRow + m_nRowsPerPage);
        }
        else
        {
            nFirst = 0;
            m_nSelRow = 0;
        }
        break;
    case VK_END:
        // End and Home move the page only; the selection stays on its row.
        if (m_nRowsPerPage > 0)
            nFirst = LastPageStart(m_nRowCount, m_nRowsPerPage);
        break;
    case VK_HOME:
        nFirst = 0;
        break;
    case VK_UP:
    case VK_DOWN:
        // The owner learns the row reached once the arrow is released, so a held key leads to one
        // call instead of one for each row. The position -1, -1 shows that no mouse was involved.
        if (m_pOwner != nullptr)
            m_pOwner->OnSelectRow(this, m_nSelRow, 0, -1, -1);
        break;
    default:
        break;
    }
    m_scrollBar.SetPos(nFirst);
    OnScroll(nullptr, nFirst);
    // OnScroll returns early when the first row has not changed, yet the selection may have, so
    // the grid is repainted regardless.
    Invalidate();
    UpdateHost();
}
