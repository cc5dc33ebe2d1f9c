/*
 * Lays out a fixed grid of child panes and lets the user drag the bars between them. CreateStatic
 * sizes the row and column tables, CreateView fills one cell at a time, and RecalcLayout turns the
 * ideal sizes into current ones and moves the panes. Hit testing and painting work out the bar
 * positions from those current sizes, so they mean something only after a layout. A drag step
 * writes one ideal size and runs the layout again.
 */
#include "platform/win/mfc/SplitterWnd.h"

#include <algorithm>

#include "platform/win/gdi/Dc.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    // The limit of 16 comes from the pane id, row * 16 + col: a seventeenth column would share its
    // id with the first cell of the next row.
    if (nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16)
        return FALSE;
    m_nMaxRows = m_nRows = nRows;
    m_nMaxCols = m_nCols = nCols;
    m_pRowInfo.assign(nRows, CRowColInfo{});
    m_pColInfo.assign(nCols, CRowColInfo{});
    // Created empty: the parent's layout gives it its size, and the panes follow.
    CRect rc(0, 0, 0, 0);
    // The brush is a system colour index plus one, a form Windows accepts in place of a brush
    // handle.
    LPCTSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                            reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_3DFACE + 1)));
    return Create(cls, nullptr, dwStyle | WS_CHILD, rc, pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass)
        return FALSE;
    // Sizes are kept per row and per column, not per cell, so the last view created in a row or
    // column decides its ideal size.
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;
    CObject* obj = pViewClass->CreateObject();
    auto* pWnd = dynamic_cast<CWnd*>(obj);
    if (!pWnd)
    {
        // obj is null here or an object that is not a CWnd; deleting null does nothing.
        delete obj;
        return FALSE;
    }
    CRect r(CPoint(0, 0), sizeInit);
    DWORD style = AFX_WS_DEFAULT_VIEW & ~WS_BORDER;
    // On failure pWnd must not be touched: CWnd::CreateEx has then run PostNcDestroy, where a
    // CView deletes itself.
    if (!pWnd->Create(nullptr, nullptr, style, r, this, IdFromRowCol(row, col), pContext))
        return FALSE;
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = m_pRowInfo.at(row).nCurSize;
    cyMin = m_pRowInfo.at(row).nMinSize;
}

// Only stores the values; the panes move at the next RecalcLayout. An index outside the table
// makes at() throw.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    m_pRowInfo.at(row).nIdealSize = cyIdeal;
    m_pRowInfo.at(row).nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = m_pColInfo.at(col).nCurSize;
    cxMin = m_pColInfo.at(col).nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    m_pColInfo.at(col).nIdealSize = cxIdeal;
    m_pColInfo.at(col).nMinSize = cxMin;
}

// No table of panes is kept: the child window id is the only link between a cell and its window.
CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    return GetDlgItem(IdFromRowCol(row, col));
}

// Reverses IdFromRowCol: an id 18 above the first pane id is row 1, column 2. The parent is
// checked first because ids are unique only among siblings.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (!pWnd || ::GetParent(CWnd::SafeHwnd(pWnd)) != m_hWnd)
        return FALSE;
    int id = pWnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = id / 16;
    if (pCol)
        *pCol = id % 16;
    return TRUE;
}

// Each pane but the last gets its ideal size (none below its minimum); the last takes the rest.
void CSplitterWnd::LayoutAxis(std::vector<CRowColInfo>& info, int avail, int gap)
{
    // With avail 300, gap 7 and ideal sizes 100, 120 and 50, the first takes 100 and leaves 193,
    // the second takes 120 and leaves 66, and the last gets 66 whatever its ideal size.
    for (size_t i = 0; i < info.size(); ++i)
    {
        CRowColInfo& c = info[i];
        // The gap is subtracted too, so avail can be negative here: a first pane that takes all
        // 300 leaves -7.
        if (avail <= 0)
        {
            c.nCurSize = 0;
            continue;
        }
        if (i + 1 == info.size())
        {
            c.nCurSize = avail;
            continue;
        }
        int size = std::min(c.nIdealSize, avail);
        // A pane below its minimum collapses instead of being raised to it: 30 with a minimum of
        // 40 becomes 0. Its gap is still charged below, so its bar stays there to be dragged open
        // again.
        if (size < c.nMinSize)
            size = 0;
        c.nCurSize = size;
        avail -= size + gap;
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd || m_pRowInfo.empty())
        return;
    CRect rc;
    GetClientRect(&rc);
    int width = rc.Width() - 2 * m_cxBorder;
    int height = rc.Height() - 2 * m_cyBorder;
    LayoutAxis(m_pColInfo, width, m_cxSplitterGap);
    LayoutAxis(m_pRowInfo, height, m_cySplitterGap);
    int y = m_cyBorder;
    for (int r = 0; r < m_nRows; ++r)
    {
        int x = m_cxBorder;
        int h = m_pRowInfo[r].nCurSize;
        for (int c = 0; c < m_nCols; ++c)
        {
            int w = m_pColInfo[c].nCurSize;
            // x and y advance whether or not the cell has a pane, so an empty cell keeps its place
            // in the grid.
            if (CWnd* pane = GetPane(r, c))
                pane->MoveWindow(x, y, std::max(w, 0), std::max(h, 0), TRUE);
            x += w + m_cxSplitterGap;
        }
        y += h + m_cySplitterGap;
    }
    // The bars are painted by this window, so moving the panes alone would leave them drawn at
    // their old places.
    Invalidate();
}

// Adds up the sizes and gaps before the bar. With border 2, gap 7 and columns of 100 and 80, hit
// 102 starts at 2 + 100 + 7 + 80 = 189 and ends at 196.
void CSplitterWnd::GetBarRect(int hit, CRect& rect) const
{
    CRect rc;
    GetClientRect(&rc);
    if (hit >= 101)
    {
        int col = hit - 101;
        int x = m_cxBorder;
        for (int c = 0; c <= col; ++c)
            x += m_pColInfo[c].nCurSize + (c < col ? m_cxSplitterGap : 0);
        rect.SetRect(x, rc.top, x + m_cxSplitterGap, rc.bottom);
    }
    else
    {
        int row = hit - 1;
        int y = m_cyBorder;
        for (int r = 0; r <= row; ++r)
            y += m_pRowInfo[r].nCurSize + (r < row ? m_cySplitterGap : 0);
        rect.SetRect(rc.left, y, rc.right, y + m_cySplitterGap);
    }
}

// Horizontal bars are tested first, so they win where two bars cross. A gap of 0 gives empty
// rectangles, which cannot be hit.
int CSplitterWnd::HitTest(CPoint pt) const
{
    CRect bar;
    for (int r = 0; r + 1 < m_nRows; ++r)
    {
        GetBarRect(r + 1, bar);
        if (!bar.IsRectEmpty() && bar.PtInRect(pt))
            return r + 1;
    }
    for (int c = 0; c + 1 < m_nCols; ++c)
    {
        GetBarRect(c + 101, bar);
        if (!bar.IsRectEmpty() && bar.PtInRect(pt))
            return c + 101;
    }
    return 0;
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    if (!pDC || rect.IsRectEmpty())
        return;
    COLORREF face = GetSysColor(COLOR_3DFACE);
    switch (nType)
    {
    case splitBorder:
        pDC->Draw3dRect(&rect, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        break;
    default:
        pDC->FillSolidRect(&rect, face);
        break;
    }
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect bar;
    for (int r = 0; r + 1 < m_nRows; ++r)
    {
        GetBarRect(r + 1, bar);
        OnDrawSplitter(&dc, splitBar, bar);
    }
    for (int c = 0; c + 1 < m_nCols; ++c)
    {
        GetBarRect(c + 101, bar);
        OnDrawSplitter(&dc, splitBar, bar);
    }
    if (m_cxBorder > 0 || m_cyBorder > 0)
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < m_nCols; ++c)
                if (CWnd* pane = GetPane(r, c))
                {
                    // The border is drawn in this window just outside the pane and overlaps the
                    // edges of the bars, so it has to come after them.
                    CRect pr;
                    pane->GetWindowRect(&pr);
                    ScreenToClient(&pr);
                    pr.InflateRect(m_cxBorder, m_cyBorder);
                    OnDrawSplitter(&dc, splitBorder, pr);
                }
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // A minimised window has no client area, and a layout would collapse every pane.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt)
{
    int hit = HitTest(pt);
    if (!hit)
        return;
    m_bTracking = TRUE;
    m_htTrack = hit;
    m_ptTrackStart = pt;
    // Starts from the size on screen, not the ideal one, which may be larger than the room
    // allowed; otherwise the bar would lag behind the pointer.
    m_nTrackStartSize = hit >= 101 ? m_pColInfo[hit - 101].nCurSize : m_pRowInfo[hit - 1].nCurSize;
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt)
{
    if (!m_bTracking)
        return;
    if (m_htTrack >= 101)
    {
        CRowColInfo& c = m_pColInfo[m_htTrack - 101];
        // Measured from the start of the drag, not from the last move: a start size of 100 at x
        // 105 with the pointer now at 135 gives 130.
        c.nIdealSize = std::max(0, m_nTrackStartSize + pt.x - m_ptTrackStart.x);
    }
    else
    {
        CRowColInfo& r = m_pRowInfo[m_htTrack - 1];
        r.nIdealSize = std::max(0, m_nTrackStartSize + pt.y - m_ptTrackStart.y);
    }
    RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint)
{
    // Tracking is switched off in OnCaptureChanged, which ReleaseCapture triggers, so a capture
    // lost in another way ends the drag as well.
    if (m_bTracking)
        ReleaseCapture();
}

void CSplitterWnd::OnCaptureChanged(CWnd*)
{
    m_bTracking = FALSE;
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // Over a pane, pWnd is the pane and the default handling applies.
    if (nHitTest == HTCLIENT && pWnd == this)
    {
        POINT p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        int hit = HitTest(p);
        if (hit)
        {
            ::SetCursor(::LoadCursor(nullptr, hit >= 101 ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CSplitterWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    return CWnd::OnMouseWheel(nFlags, zDelta, pt);
}

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_CAPTURECHANGED()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()
