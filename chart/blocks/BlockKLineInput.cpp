// The K-line block's keys: the cross-hair moved bar by bar (scrolling at the window's ends),
// Home and End, zoom by Up and Down, Escape and Space.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartPane.h"
#include "drawing/DrawToolManager.h"

namespace klineinput
{

// Posted to the page after Space switched the price pane's lines (both parameters 0).
constexpr UINT kLayoutChanged = 3080;

bool TakesKeys(int nChartType)
{
    return nChartType == 0 || nChartType == 2 || nChartType == 6 || nChartType == 7 ||
           nChartType == 8;
}

} // namespace klineinput

int CBlockKLine::BarColumn(int nBar)
{
    return static_cast<int>(GetBarWidth() * (nBar - m_nFirstDrawn + 0.5)) + m_rcChart.left + 1;
}

void CBlockKLine::PutCursorAt(int x, int y)
{
    if (!::IsWindow(m_hWnd))
        return;
    CPoint pt(x, y);
    ClientToScreen(&pt);
    // The move this makes is ours: the cross-hair is already there.
    m_bSkipNextMove = 1;
    ::SetCursorPos(pt.x, pt.y);
}

BOOL CBlockKLine::HandleKeyDown(UINT nChar, UINT, UINT)
{
    // The drawing tools see the keys first (Escape, Delete, F5).
    if (CDrawToolManager* pManager = GetDrawManager())
        if (pManager->OnKeyDown(nChar, GetDrawHost()))
            return TRUE;
    if (!klineinput::TakesKeys(m_nChartType))
        return FALSE;
    switch (nChar)
    {
    case VK_LEFT:
    case VK_RIGHT:
        MoveCrossHairByKey(nChar == VK_LEFT);
        return TRUE;
    case VK_HOME:
    case VK_END:
    {
        m_nCrossBar = nChar == VK_HOME ? m_nFirstDrawn : m_nEndDrawn - 1;
        const int x = BarColumn(m_nCrossBar);
        int y = m_ptMouse.y;
        if (m_pMainPane && InValid(m_nCrossBar))
            y = MainValueToY(GetClose(m_nCrossBar));
        UpdateValueWnd();
        ShowCrossHair(true, x, y);
        PutCursorAt(x, y);
        return TRUE;
    }
    case VK_UP:
        m_bSkipNextMove = 1;
        ZoomIn();
        return TRUE;
    case VK_DOWN:
        m_bSkipNextMove = 0;
        ZoomOut();
        return TRUE;
    case VK_ESCAPE:
        if (!m_bCrossHair)
            return FALSE;
        // A shown history popup goes first; the next Escape takes the cross-hair.
        if (HideHistoryChartOnEscape())
            return TRUE;
        ShowCrossHair(false, -1, -1);
        m_ptMouse = CPoint(-1, -1);
        m_nCrossBar = -1;
        if (m_pValueWnd && m_pValueWnd->GetSafeHwnd())
            m_pValueWnd->ShowWindow(SW_HIDE);
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return TRUE;
    case VK_SPACE:
        m_bShowMA = m_bShowMA ? 0 : 1;
        if (HWND hTarget = MessageTarget())
            ::PostMessage(hTarget, klineinput::kLayoutChanged, 0, 0);
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        // The page hears the key as well.
        return FALSE;
    default:
        return FALSE;
    }
}

void CBlockKLine::MoveCrossHairByKey(bool bLeft)
{
    int nBar = m_nCrossBar;
    if (nBar == -1)
        nBar = bLeft ? std::min(m_nEndDrawn, m_nValidEnd) - 1 : m_nFirstDrawn;
    else if (bLeft && nBar > 0)
        --nBar;
    else if (!bLeft && nBar < m_nValidEnd - 1)
        ++nBar;
    const int nOldEnd = m_nEndDrawn;
    if (nBar < m_nFirstDrawn)
        --m_nEndDrawn;
    else if (nBar >= m_nEndDrawn)
        ++m_nEndDrawn;
    ClampWindow();
    if (m_nEndDrawn == nOldEnd)
    {
        m_nCrossBar = nBar;
        const int x = BarColumn(nBar);
        int y = m_ptMouse.y;
        if (nBar >= m_nValidBegin && m_pMainPane)
            y = MainValueToY(GetClose(nBar));
        ShowCrossHair(true, x, y);
        m_nCrossBar = nBar;
        PutCursorAt(x, y);
        if (m_pPaneTip && m_pPaneTip->GetSafeHwnd())
            m_pPaneTip->Hide();
        if (::IsWindow(m_hWnd))
            ::UpdateWindow(m_hWnd);
        return;
    }
    // The chart moved by one bar: the cross-hair stays at the window's end it went through.
    m_nCrossBar = m_nEndDrawn < nOldEnd ? m_nFirstDrawn : m_nEndDrawn - 1;
    if (m_pSeries)
        m_pSeries->RequestFrom(GetRequestCount(), FALSE);
    m_bRepaintPending = TRUE;
    UpdateValueWnd();
    const int nCross = m_nCrossBar;
    ShowCrossHair(true, m_ptMouse.x, m_ptMouse.y);
    m_nCrossBar = nCross;
    ClampWindow();
    UpdateView();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

BOOL CBlockKLine::HandleKeyUp(UINT nChar, UINT, UINT)
{
    if (m_nChartType != 0 && m_nChartType != 6 && m_nChartType != 7 && m_nChartType != 8)
        return FALSE;
    if (nChar < VK_END || nChar > VK_DOWN)
        return FALSE;
    ClampWindow();
    UpdateView();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
    return TRUE;
}
