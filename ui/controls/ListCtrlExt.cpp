/*
 * Paints rows through the owner's callback and keeps the scroll bar, the selection and the mouse
 * in step with them. The scroll bar's position is the one record of the first visible row:
 * painting, hit testing and the keys read it, and ScrollTo changes it through UpdateScrollBar,
 * which clamps it. Clicks go through SelectRowAt, which sets m_nSel before the callback is told.
 * Page keys are posted as WM_VSCROLL and so end up in OnVScroll.
 */
#include "ui/controls/ListCtrlExt.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CListCtrlExt, CListCtrl)

BEGIN_MESSAGE_MAP(CListCtrlExt, CListCtrl)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_KILLFOCUS()
ON_WM_SIZE()
ON_MESSAGE(LVM_INSERTITEM, OnRowsChanged)
ON_MESSAGE(LVM_DELETEITEM, OnRowsChanged)
ON_MESSAGE(LVM_DELETEALLITEMS, OnRowsChanged)
ON_MESSAGE(LVM_SETITEMCOUNT, OnRowsChanged)
END_MESSAGE_MAP()

CListCtrlExt::CListCtrlExt()
{
    m_brBack.CreateSolidBrush(RGB(255, 255, 255));
}

CListCtrlExt::~CListCtrlExt() = default;

int CListCtrlExt::GetPageSize() const
{
    CRect rc;
    GetClientRect(&rc);
    // A row cut off at the bottom does not count: 105 pixels with rows of 22 give 4. Callers that
    // step by pages raise a 0 to 1 themselves.
    return m_nRowHeight > 0 ? rc.Height() / m_nRowHeight : 0;
}

int CListCtrlExt::GetMaxScrollPosition() const
{
    // The last full page starts here, so that the last row can be scrolled into view.
    return std::max(0, GetItemCount() - std::max(1, GetPageSize()));
}

void CListCtrlExt::UpdateScrollBar(int nPos)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range ends at the last row's index, so that Windows and GetMaxScrollPosition agree on
    // the last position: with 30 rows and a page of 10, 29 - 10 + 1 is the same 20 as 30 - 10.
    si.nMax = std::max(0, GetItemCount() - 1);
    si.nPage = static_cast<UINT>(std::max(1, GetPageSize()));
    si.nPos = std::clamp(nPos, 0, GetMaxScrollPosition());
    SetScrollInfo(SB_VERT, &si, TRUE);
}

void CListCtrlExt::ScrollTo(int nPos)
{
    const int nOld = GetScrollPosition();
    UpdateScrollBar(nPos);
    if (GetScrollPosition() != nOld)
        Invalidate(FALSE);
}

LRESULT CListCtrlExt::DefaultLocked()
{
    // Another window may hold the one lock; the handling then runs as it is.
    const BOOL bLocked = ::LockWindowUpdate(m_hWnd);
    const LRESULT lResult = Default();
    if (bLocked)
        ::LockWindowUpdate(nullptr);
    Invalidate(FALSE);
    return lResult;
}

void CListCtrlExt::OnSize(UINT nType, int cx, int cy)
{
    CListCtrl::OnSize(nType, cx, cy);
    ScrollTo(GetScrollPosition()); // the page changes with the height
}

LRESULT CListCtrlExt::OnRowsChanged(WPARAM, LPARAM)
{
    // The list view must add or delete first, since ScrollTo clamps against the new GetItemCount.
    const LRESULT lResult = Default();
    ScrollTo(GetScrollPosition());
    return lResult;
}

void CListCtrlExt::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    SubclassHeader();
}

int CListCtrlExt::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    // On creation PreSubclassWindow runs before the list view has made its header, so the second
    // try comes here, after the base handling. A list attached to an existing control gets its
    // header from PreSubclassWindow.
    SubclassHeader();
    return 0;
}

void CListCtrlExt::SubclassHeader()
{
    if (m_header.m_hWnd != nullptr || (GetStyle() & LVS_NOCOLUMNHEADER))
        return;
    const HWND hHeader = reinterpret_cast<HWND>(::SendMessage(m_hWnd, LVM_GETHEADER, 0, 0));
    if (hHeader != nullptr)
        m_header.SubclassWindow(hHeader);
}

BOOL CListCtrlExt::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers everything
}

void CListCtrlExt::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    dc.FillRect(&rcClient, &m_brBack);
    if (m_pCallback == nullptr || m_nRowHeight <= 0)
        return;
    const HGDIOBJ hOldFont = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    // Only rows that exist: an owner is never asked to draw past its last row.
    const int nFirst = GetScrollPosition();
    const int nRows = std::min(GetPageSize(), GetItemCount() - nFirst);
    for (int i = 0; i < nRows; ++i)
    {
        const int nRow = nFirst + i;
        const BOOL bSelected = nRow == m_nSel;
        const CRect rcRow(rcClient.left, i * m_nRowHeight, rcClient.right, (i + 1) * m_nRowHeight);
        m_pCallback->DrawItem(&dc, nRow, rcRow, bSelected);
        int x = rcRow.left;
        for (size_t j = 0; j < m_vecColWidth.size(); ++j)
        {
            // A column of 100 starting at 0 gives a cell from 2 to 98; ColumnFromPoint uses the
            // same inset and must change with it.
            const CRect rcCell(x + 2, rcRow.top, x + m_vecColWidth[j] - 2, rcRow.bottom);
            m_pCallback->DrawSubItem(&dc, nRow, static_cast<int>(j), rcCell, bSelected);
            x += m_vecColWidth[j];
        }
    }
    dc.SetBkMode(nOldMode);
    dc.SelectObject(hOldFont);
}

int CListCtrlExt::VisibleRowFromPoint(CPoint pt) const
{
    CRect rcClient;
    GetClientRect(&rcClient);
    if (m_nRowHeight <= 0 || pt.y < 0 || pt.x < rcClient.left || pt.x >= rcClient.right)
        return -1;
    const int nVisible = pt.y / m_nRowHeight;
    // The strip below the last whole row belongs to no row, as in OnPaint, which leaves it blank.
    if (nVisible >= GetPageSize())
        return -1;
    return nVisible + m_nRowOffset;
}

int CListCtrlExt::ColumnFromPoint(CPoint pt) const
{
    int x = 0;
    for (size_t j = 0; j < m_vecColWidth.size(); ++j)
    {
        // With widths 100 and 50, x 120 falls in column 1 (102 to 147), while x 99 lies in a gap
        // and is reported as column 0.
        if (pt.x >= x + 2 && pt.x < x + m_vecColWidth[j] - 2)
            return static_cast<int>(j);
        x += m_vecColWidth[j];
    }
    return 0;
}

BOOL CListCtrlExt::SelectRowAt(CPoint pt, int& nColumn)
{
    const int nVisible = VisibleRowFromPoint(pt);
    if (nVisible < 0)
        return FALSE;
    // With rows of 22 and row 20 at the top, a point at y 50 is visible row 2 and so row 22, when
    // m_nRowOffset is 0.
    const int nRow = nVisible + GetScrollPosition();
    // Below the last row there is nothing to select or report.
    if (nRow >= GetItemCount())
        return FALSE;
    if (nRow != m_nSel)
        Invalidate(FALSE);
    m_nSel = nRow;
    nColumn = ColumnFromPoint(pt);
    return TRUE;
}

void CListCtrlExt::OnLButtonDown(UINT, CPoint point)
{
    int nColumn = 0;
    if (SelectRowAt(point, nColumn) && m_pCallback != nullptr)
        m_pCallback->OnItemClick(m_nSel, nColumn);
}

void CListCtrlExt::OnLButtonDblClk(UINT, CPoint point)
{
    // Windows passes mouse input over a disabled child to its parent, so a double click on a
    // disabled header arrives here and would otherwise count as one on the row at that height.
    if (m_header.m_hWnd != nullptr && !m_header.IsWindowEnabled())
    {
        CRect rcHeader;
        m_header.GetWindowRect(&rcHeader);
        if (point.y >= 0 && point.y < rcHeader.Height())
            return;
    }
    int nColumn = 0;
    if (SelectRowAt(point, nColumn) && m_pCallback != nullptr)
        m_pCallback->OnItemDblClick(m_nSel, nColumn);
}

void CListCtrlExt::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const int nPage = std::max(1, GetPageSize());
    const int nFirst = GetScrollPosition();
    int nMin = 0;
    int nMax = 0;
    GetScrollRange(SB_VERT, &nMin, &nMax);
    switch (nChar)
    {
    case VK_RETURN:
        if (m_pCallback != nullptr)
            m_pCallback->OnItemDblClick(m_nSel, 0);
        break;
    case VK_PRIOR:
        PostMessage(WM_VSCROLL, SB_PAGEUP);
        break;
    case VK_NEXT:
        PostMessage(WM_VSCROLL, SB_PAGEDOWN);
        break;
    case VK_HOME:
        PostMessage(WM_VSCROLL, SB_TOP);
        break;
    case VK_END:
        PostMessage(WM_VSCROLL, SB_BOTTOM);
        break;
    case VK_UP:
        m_nSel = std::max(nMin, m_nSel - 1);
        // With row 20 at the top and a page of 10, moving up from row 20 selects row 10 and puts
        // it at the top.
        if (m_nSel < nFirst)
        {
            // Above the page: the row a page up becomes the selection, and the list follows.
            m_nSel = std::max(nMin, nFirst - nPage);
            ScrollTo(nFirst - nPage);
        }
        Invalidate(FALSE);
        break;
    case VK_DOWN:
        // An empty list has the same range end, 0, as a list of one row, so the scroll range alone
        // cannot tell them apart.
        if (GetItemCount() == 0)
            break;
        m_nSel = std::min(nMax, m_nSel + 1);
        if (m_nSel >= nFirst + nPage)
        {
            // Below the page: the first row of the next page becomes the selection.
            m_nSel = std::min(nMax, nFirst + nPage);
            // Near the end ScrollTo stops short: with 25 rows and a page of 10, row 20 is selected
            // while row 15 becomes the top one.
            ScrollTo(nFirst + nPage);
        }
        Invalidate(FALSE);
        break;
    default:
        break;
    }
    CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CListCtrlExt::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    const int nPage = std::max(1, GetPageSize());
    int nNew = GetScrollPosition();
    switch (nSBCode)
    {
    case SB_LINEUP:
        nNew -= 1;
        break;
    case SB_LINEDOWN:
        nNew += 1;
        break;
    case SB_PAGEUP:
        nNew -= nPage;
        break;
    case SB_PAGEDOWN:
        nNew += nPage;
        break;
    case SB_TOP:
        nNew = 0;
        break;
    case SB_BOTTOM:
        nNew = GetMaxScrollPosition();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nNew = static_cast<int>(nPos);
        break;
    default:
        break;
    }
    ScrollTo(nNew);
    DefaultLocked();
}

BOOL CListCtrlExt::OnMouseWheel(UINT, short zDelta, CPoint)
{
    ScrollTo(GetScrollPosition() - zDelta / WHEEL_DELTA);
    DefaultLocked();
    return TRUE;
}

// Sent rather than posted, so the parent has finished its handling before the base class gets the
// message.
void CListCtrlExt::OnKillFocus(CWnd* pNewWnd)
{
    // A popup owner closes itself when its list loses the focus.
    if (pNewWnd != this && GetParent() != nullptr)
        GetParent()->SendMessage(WM_KILLFOCUS, 0, 0);
    CListCtrl::OnKillFocus(pNewWnd);
}
