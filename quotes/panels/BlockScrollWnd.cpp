/*
 * Keeps a list's scrolling state in step with its window. Layout splits the work area into header
 * and rows, counts the rows of a page and places the bar; UpdateScrollRange turns the row count
 * into the furthest top row. Bar messages and the scrolling keys meet in OnVScroll, which picks a
 * target row, and both it and the wheel go through ScrollTo, which clamps, repaints and calls the
 * subclass hooks. A subclass supplies GetRowCount and calls UpdateScrollRange itself when its rows
 * change.
 */
#include "quotes/panels/BlockScrollWnd.h"

#include "core/base/ShellServices.h"
#include "platform/win/controls/Controls.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CBlockScrollWnd, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockScrollWnd, CBlockWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CBlockScrollWnd::CBlockScrollWnd(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    for (CRect& rc : m_rcItems)
        rc.SetRectEmpty();
}

CBlockScrollWnd::~CBlockScrollWnd() = default;

int CBlockScrollWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this,
                       static_cast<UINT>(-1));
    return 0;
}

void CBlockScrollWnd::OnDestroy()
{
    CBlockWnd::OnDestroy();
    if (::IsWindow(m_scrollBar.GetSafeHwnd()))
        m_scrollBar.DestroyWindow();
}

void CBlockScrollWnd::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    Layout();
}

void CBlockScrollWnd::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    m_scrollBar.LoadSkin();
}

int CBlockScrollWnd::GetRowHeight()
{
    return m_nHeaderHeight;
}

int CBlockScrollWnd::GetRowCount()
{
    return 0;
}

void CBlockScrollWnd::OnScrolled() {}

void CBlockScrollWnd::AfterScroll() {}

CRect CBlockScrollWnd::GetWorkArea() const
{
    CRect rc(0, 0, m_rect.Width(), m_rect.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&rc);
    rc.left += m_nMarginLeft;
    rc.right -= m_nMarginRight;
    // Margins wider than the client area leave a width of zero, not a negative one: with 15 pixels
    // and margins of 10 each, left is 10 and right goes from 5 back to 10.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

void CBlockScrollWnd::Layout()
{
    LayoutWithHeader(GetDigitFontSize("normalint").cy + 2);
}

void CBlockScrollWnd::LayoutWithHeader(int nHeaderHeight)
{
    const CRect rcWork = GetWorkArea();
    m_nHeaderHeight = static_cast<short>(std::max(nHeaderHeight, 0));
    // Asked only after the header height is set, because the base GetRowHeight returns that field.
    m_nRowHeight = static_cast<short>(GetRowHeight());

    m_rcHeader = rcWork;
    m_rcHeader.bottom = std::min(rcWork.top + m_nHeaderHeight, rcWork.bottom);
    m_rcRows = rcWork;
    m_rcRows.top = m_rcHeader.bottom;

    // The page size must be known before the bar is decided on. The bar takes only width, so the
    // rows need no second count.
    CalcPageRows();

    const BOOL bWindow = ::IsWindow(m_scrollBar.GetSafeHwnd());
    if (GetRowCount() > m_nPageRows && rcWork.Width() > m_nScrollWidth)
    {
        if (bWindow)
            m_scrollBar.MoveWindow(rcWork.right - m_nScrollWidth, m_rcHeader.bottom, m_nScrollWidth,
                                   rcWork.bottom - m_rcHeader.bottom, FALSE);
        m_bScrollShown = TRUE;
        m_rcRows.right -= m_nScrollWidth;
    }
    else
    {
        if (bWindow)
            m_scrollBar.MoveWindow(0, 0, 0, 0, FALSE);
        m_bScrollShown = FALSE;
    }
}

void CBlockScrollWnd::CalcPageRows()
{
    // A row height of 0 counts as 1 to avoid a division by zero. An area of 190 pixels with rows
    // of 18 gives 10 whole rows; the partial one is not counted.
    const int nRowHeight = std::max<int>(m_nRowHeight, 1);
    m_nPageRows = std::max(m_rcRows.Height() / nRowHeight, 1);
}

void CBlockScrollWnd::UpdateScrollRange(BOOL bRelayout)
{
    if (GetRowCount() > m_nPageRows)
    {
        // Layout recounts the rows of a page, so the furthest top row is worked out after it: 25
        // rows at 10 to a page give 15.
        if (bRelayout && !m_bScrollShown)
            Layout();
        m_nMaxTopRow = std::max(GetRowCount() - m_nPageRows, 0);
    }
    else
    {
        if (bRelayout && m_bScrollShown)
            Layout();
        m_nMaxTopRow = 0;
    }
    if (m_nTopRow > m_nMaxTopRow)
        m_nTopRow = m_nMaxTopRow;

    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = m_nMaxTopRow;
    si.nPage = static_cast<UINT>(m_nPageRows);
    si.nPos = m_nTopRow;
    m_scrollBar.SetScrollInfo(&si, TRUE);
}

BOOL CBlockScrollWnd::ScrollTo(int nTopRow)
{
    nTopRow = std::clamp(nTopRow, 0, std::max(m_nMaxTopRow, 0));
    if (nTopRow == m_nTopRow)
        return FALSE;
    m_nTopRow = nTopRow;
    m_scrollBar.SetScrollPos(m_nTopRow, TRUE);
    // The hook runs before the repaint so that the paint, which UpdateWindow forces at once,
    // already sees what the subclass changed.
    OnScrolled();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
    AfterScroll();
    return TRUE;
}

void CBlockScrollWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    int nTop = m_nTopRow;
    // Targets may fall outside the list because ScrollTo clamps them: page up from row 3 with 10
    // rows a page asks for -7 and gets 0.
    switch (nSBCode)
    {
    case SB_LINEUP:
        nTop = m_nTopRow - 1;
        break;
    case SB_LINEDOWN:
        nTop = m_nTopRow + 1;
        break;
    case SB_PAGEUP:
        nTop = m_nTopRow - m_nPageRows;
        break;
    case SB_PAGEDOWN:
        nTop = m_nTopRow + m_nPageRows;
        break;
    case SB_THUMBTRACK:
    {
        // The skinned bar knows its whole position; the message carries only 16 bits of it.
        CWnd* pWnd = reinterpret_cast<CWnd*>(pScrollBar);
        CXScrollBar* pBar = pWnd ? DYNAMIC_DOWNCAST(CXScrollBar, pWnd) : nullptr;
        nTop = pBar ? pBar->GetScrollPos() : static_cast<int>(nPos);
        break;
    }
    case SB_TOP:
        nTop = 0;
        break;
    case SB_BOTTOM:
        nTop = m_nMaxTopRow;
        break;
    default:
        return;
    }
    ScrollTo(nTop);
}

BOOL CBlockScrollWnd::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const BOOL bCtrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    UINT nCode = 0;
    switch (nChar)
    {
    case VK_END:
        nCode = SB_BOTTOM;
        break;
    case VK_HOME:
        nCode = SB_TOP;
        break;
    // Without Ctrl an arrow key moves a whole page, with Ctrl a single row.
    case VK_UP:
        nCode = bCtrl ? SB_LINEUP : SB_PAGEUP;
        break;
    case VK_DOWN:
        nCode = bCtrl ? SB_LINEDOWN : SB_PAGEDOWN;
        break;
    default:
        return CBlockWnd::HandleKeyDown(nChar, nRepCnt, nFlags);
    }
    SendMessage(WM_VSCROLL, MAKEWPARAM(nCode, 0), 0);
    return TRUE;
}

BOOL CBlockScrollWnd::HandleMouseWheel(UINT /*nFlags*/, short zDelta, CPoint /*pt*/)
{
    // With no bar shown the wheel is left unhandled. A positive delta moves up: 240 at row 5 leads
    // to row 3.
    if (!m_bScrollShown)
        return FALSE;
    // One row per notch of 120; less than a notch moves nothing.
    ScrollTo(m_nTopRow - zDelta / 120);
    return TRUE;
}
