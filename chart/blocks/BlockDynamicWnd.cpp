// The minute chart as a window: creation, goods switch with its news request, news marks and
// their tip, mouse and keys, and the chart-kind text under the chart.
#include "chart/blocks/BlockDynamic.h"

#include "chart/blocks/TipMulti.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartPane.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CBlockDynamic, CBlockChart)
ON_WM_CREATE()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace blockdynamicwnd
{

constexpr UINT kHoverMs = 100;

// The time key of a news title's minute: yymmdd and hhmm.
MINUTEKEY TitleMinuteKey(const news::CNewsTitle& title)
{
    // Modulo 1000000 drops the century and the division by 100 drops the seconds: date 20240315
    // and time 93105 give 240315 and 931.
    return MakeMinuteKey(static_cast<DWORD>(title.m_nDate) % 1000000,
                         static_cast<DWORD>(title.m_nTime) / 100);
}

// The time part of a title's date-time text: its last 8 characters.
CString TimePart(const news::CNewsTitle& title)
{
    const CString& str = title.m_strDateTime;
    // A text of 8 characters or fewer comes back whole; "2024-03-15 09:31:05" gives "09:31:05".
    return str.GetLength() > 8 ? str.Right(8) : str;
}

// Only the news kinds (mines and reports) have titles to show.
bool IsNewsMark(const COverlayItem* pItem)
{
    return pItem != nullptr && (pItem->m_nKind == OVERLAY_MINE || pItem->m_nKind == OVERLAY_REPORT);
}

} // namespace blockdynamicwnd

int CBlockDynamic::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockChart::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Only the chart page's main chart keeps a value window.
    if (m_nChartType != 0 && m_pValueWnd)
    {
        // The pointer is cleared after the delete because the test below and the one in SetGoods
        // take non-null as a usable window.
        m_pValueWnd->DestroyWindow();
        delete m_pValueWnd;
        m_pValueWnd = nullptr;
    }
    if (m_pValueWnd)
    {
        m_pValueWnd->m_nMode = CValueWnd::MODE_MINUTE;
        m_pValueWnd->LoadSkin();
        m_pValueWnd->m_nDataKind = 2;
    }
    return 0;
}

void CBlockDynamic::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Type 3 swallows the double click, so the base never sees it.
    if (m_nChartType == 3)
        return;
    CBlockChart::OnLButtonDblClk(nFlags, point);
}

int CBlockDynamic::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    const DWORD dwOld = m_dwGoodsID;
    m_overlays.Clear();
    // The old goods' marks, series, cross-hair and titles go while m_dwGoodsID still names the old
    // goods; the base takes the new id further down.
    _DeleteSocketData();
    ShowCrossHair(false, 0, 0);
    m_arNewsTitles.RemoveAll();
    if (m_nChartType == 0)
    {
        if (m_pNewsProvider)
            m_pNewsProvider->Cancel();
        // Titles are asked for by the chart of type 0 alone, with a new provider per goods. The
        // old one is cancelled first, as this assignment destroys it. OnNewsTitleUpdated is where
        // the answer arrives.
        m_pNewsProvider = std::make_unique<news::CNewsTitleData_Socket>(this, kNewsType);
        CBuffer params;
        params.Initialize(16, TRUE);
        // The request is read by position, so the order and widths matter: the goods id in 32
        // bits, then two 16-bit numbers.
        params.WriteInt(static_cast<INT32>(dwGoodsID));
        params.WriteShort(1);
        params.WriteShort(1000);
        m_pNewsProvider->Request(params);
    }
    // With the range empty, an arrow key that would start a new cursor finds m_nValidEnd at 0 and
    // places none until bars of the new goods exist.
    m_nValidBegin = m_nValidEnd = 0;
    if (m_pValueWnd)
        m_pValueWnd->m_pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    CBlockChart::SetGoods(dwGoodsID);
    // Back to the -1 both stamps start with, so no stamp of the old goods' series carries over to
    // the new one.
    m_nMainStamp = -1;
    m_nMultiStamp = -1;
    if (m_bVisible)
        _RequestData();
    CDebugger::GetInstance().Log(2, "[CBlockDynamic::SetGoods]:new=%d,old=%d\r\n",
                                 static_cast<int>(dwGoodsID), static_cast<int>(dwOld));
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
    return 1;
}

void CBlockDynamic::SetVisible(BOOL bVisible)
{
    CBlockChart::SetVisible(bVisible);
    // A goods set while hidden asked for nothing: its series are asked for now, or the
    // chart would go on showing the previous goods' days against its reference price.
    if (bVisible && HoldsOtherGoodsSeries())
        _RequestData();
}

void CBlockDynamic::SetRect(const CRect& rc)
{
    CBlockChart::SetRect(rc);
    // Marks are placed inside the main pane's plot, so they are laid out after the base has taken
    // the new rectangle.
    LayoutNewsMarks();
}

void CBlockDynamic::Draw(CDC* pDC)
{
    CBlockChart::Draw(pDC);
}

void CBlockDynamic::DrawExtra(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CResourceManager* pRes = CResourceManager::getInstance();
    // The marks are drawn for all chart types, ahead of the early return for types without a kind
    // text.
    m_overlays.Draw(pDC);
    const char* pszText = nullptr;
    if (m_nChartType == 1 || m_nChartType == 2 || m_nChartType == 6 || m_nChartType == 9)
        pszText = "分时";
    else if (m_nChartType == 3)
        pszText = "历史";
    if (pszText == nullptr)
        return;
    CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smalltext"));
    const COLORREF clrOld = pDC->SetTextColor(pRes->GetAppColor("text"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(m_rcChart.left - 35, m_rcChart.bottom + 3, pszText);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

// ---- News marks -------------------------------------------------------------------------------

void CBlockDynamic::OnNewsTitleUpdated()
{
    if (!m_pNewsProvider)
        return;
    CSortArray<news::CNewsTitle> arTitles{0};
    // The provider's whole list replaces the one held, so repeated updates do not pile up
    // duplicate marks.
    m_pNewsProvider->GetTitles(arTitles);
    SetNewsTitles(arTitles);
}

void CBlockDynamic::SetNewsTitles(const CSortArray<news::CNewsTitle>& arTitles)
{
    m_arNewsTitles = arTitles;
    RebuildNewsMarks();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockDynamic::RebuildNewsMarks()
{
    // Cleared before the type test: type 8 ends up with no marks although it keeps the titles.
    m_overlays.Clear();
    if (m_nChartType == 8)
        return;
    for (INT_PTR i = 0; i < m_arNewsTitles.GetSize(); ++i)
    {
        const news::CNewsTitle& title = m_arNewsTitles[i];
        // Titles of the same minute get marks with equal keys; CollectNewsTitles brings them
        // together again. A title whose item cannot be created is left without a mark.
        auto* pMine = static_cast<COverlayMine*>(
            m_overlays.CreateItem(blockdynamicwnd::TitleMinuteKey(title), OVERLAY_MINE));
        if (pMine)
            pMine->m_title = title;
    }
    LayoutNewsMarks();
}

void CBlockDynamic::LayoutNewsMarks()
{
    // Without a main pane the whole chart rectangle stands in for the price plot.
    m_overlays.Layout(m_pMainPane ? CRect(m_pMainPane->m_axePrice.m_rcPlot) : CRect(m_rcChart));
}

bool CBlockDynamic::CollectNewsTitles(const COverlayItem* pMark,
                                      CSortArray<news::CNewsTitle>& arTitles)
{
    if (pMark == nullptr)
        return false;
    const int nBar = FindBarByTime(pMark->m_dwTime);
    if (nBar < 0)
        return false;
    // The lookup uses the time of the bar found, not the mark's own. A true result can still come
    // with an empty list, which is why both callers test the size as well.
    m_overlays.CollectMineTitles(GetTime(nBar), arTitles);
    return true;
}

void CBlockDynamic::FormatTipLines(const CSortArray<news::CNewsTitle>& titles, CStringArray& lines)
{
    lines.RemoveAll();
    for (INT_PTR i = 0; i < titles.GetSize(); ++i)
    {
        CString strLine;
        // Titles A and B at 09:31:05 and 10:02:00 give "  09:31:05  A" and "10:02:00  B". The
        // casts are needed because Format takes variable arguments and converts nothing itself.
        strLine.Format("%s%s  %s", i == 0 ? "  " : "",
                       static_cast<const char*>(blockdynamicwnd::TimePart(titles[i])),
                       static_cast<const char*>(titles[i].m_strTitle));
        lines.Add(strLine);
    }
}

void CBlockDynamic::HideNewsTip()
{
    if (m_pTip && m_pTip->GetSafeHwnd())
    {
        m_pTip->Hide();
        m_pTip->m_arTitles.RemoveAll();
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

void CBlockDynamic::MouseMove(UINT nFlags, CPoint pt)
{
    if (::IsWindow(m_hWnd))
    {
        // Windows ends the tracking once it has sent the hover or leave message, so it is armed
        // again on each move; without this the tip would come up once at most.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, blockdynamicwnd::kHoverMs};
        ::TrackMouseEvent(&tme);
    }
    if (m_pWatchlist && m_pWatchlist->IsVisible())
        m_pWatchlist->OnMouseMove(nFlags, pt);
    m_overlays.OnMouseMove(nFlags, pt.x, pt.y);
    CBlockChart::MouseMove(nFlags, pt);
}

void CBlockDynamic::MouseHover(UINT nFlags, CPoint pt)
{
    CBlockChart::MouseHover(nFlags, pt);
    if (m_pTip == nullptr || !m_pTip->GetSafeHwnd())
        return;
    // Emptied before the hit test, so nothing of the mark hovered before gets into the next tip.
    m_pTip->m_arTitles.RemoveAll();
    m_pTip->m_arLines.RemoveAll();
    COverlayItem* pMark = m_overlays.HitTest(pt.x, pt.y);
    if (pMark == nullptr)
    {
        m_pTip->Hide();
        return;
    }
    if (!blockdynamicwnd::IsNewsMark(pMark) || !CollectNewsTitles(pMark, m_pTip->m_arTitles))
        return;
    FormatTipLines(m_pTip->m_arTitles, m_pTip->m_arLines);
    if (m_pTip->m_arLines.GetSize() == 0)
        return;
    // A mark with left 100 and bottom 50 anchors the tip at (108, 48) in client coordinates; the
    // tip is a window of its own and is placed in screen coordinates.
    CPoint ptAnchor(pMark->m_rc.left + 8, pMark->m_rc.bottom - 2);
    ClientToScreen(&ptAnchor);
    m_pTip->ShowAt(TRUE, this, ptAnchor.x, ptAnchor.y);
}

void CBlockDynamic::MouseLeave()
{
    CBlockChart::MouseLeave();
    if (m_pTip == nullptr || !m_pTip->GetSafeHwnd() || !m_pTip->IsWindowVisible())
        return;
    POINT pt;
    ::GetCursorPos(&pt);
    // Moving onto the tip itself also makes the pointer leave the chart. The tip stays in that
    // case and is hidden in the others.
    if (::WindowFromPoint(pt) != m_pTip->GetSafeHwnd())
        HideNewsTip();
}

void CBlockDynamic::LButtonDown(UINT nFlags, CPoint pt)
{
    // A press taken by a mark is kept from the base; LButtonUp keeps the matching release from it
    // too, so the base does not see half a click.
    if (m_overlays.OnLButtonDown(nFlags, pt.x, pt.y))
        return;
    CBlockChart::LButtonDown(nFlags, pt);
}

void CBlockDynamic::LButtonUp(UINT nFlags, CPoint pt)
{
    // Read before the overlays handle the release, since that call lets the captured mark go.
    COverlayItem* pMark = m_overlays.GetCaptured();
    if (pMark == nullptr)
    {
        // A captured mark of a kind no longer shown is let go all the same.
        m_overlays.OnLButtonUp(nFlags, pt.x, pt.y);
        CBlockChart::LButtonUp(nFlags, pt);
        return;
    }
    if (blockdynamicwnd::IsNewsMark(pMark))
    {
        CSortArray<news::CNewsTitle> arTitles;
        if (CollectNewsTitles(pMark, arTitles) && arTitles.GetSize() > 0)
        {
            HideNewsTip();
            if (CDlgNewsContent* pReader = CDlgNewsContent::GetInstance())
                pReader->ShowNews(m_hWnd, arTitles, 0);
        }
    }
    m_overlays.OnLButtonUp(nFlags, pt.x, pt.y);
}

// ---- Keys -------------------------------------------------------------------------------------

bool CBlockDynamic::MoveCursorTo(int nBar)
{
    // A bar with a column below 1 is refused: the cursor bar falls back to the first valid bar and
    // neither cross-hair nor pointer moves.
    const int x = IndexToX(nBar);
    if (x < 1)
    {
        m_nCrossBar = m_nValidBegin;
        return false;
    }
    m_nCrossBar = nBar;
    const int y = MainValueToY(GetClose(nBar));
    ShowCrossHair(true, x, y);
    // Set again after ShowCrossHair, so the bar is nBar whatever that call left there.
    m_nCrossBar = nBar;
    if (::IsWindow(m_hWnd))
    {
        CPoint pt(x, y);
        ClientToScreen(&pt);
        // The move the cursor makes is ours: the base must not move the cross-hair again.
        m_bSkipNextMove = 1;
        ::SetCursorPos(pt.x, pt.y);
    }
    return true;
}

BOOL CBlockDynamic::HandleKeyDown(UINT nChar, UINT, UINT)
{
    if (m_nChartType != 0 && m_nChartType != 6 && m_nChartType != 2)
        return FALSE;
    // Type 2 has the left, right and escape keys but no zoom; its up and down keys go back to the
    // caller unhandled.
    const bool bZoomChart = m_nChartType == 0 || m_nChartType == 6;
    switch (nChar)
    {
    case VK_UP:
        if (!bZoomChart)
            return FALSE;
        ZoomIn();
        return TRUE;
    case VK_DOWN:
        if (!bZoomChart)
            return FALSE;
        ZoomOut();
        return TRUE;
    case VK_LEFT:
        if (m_nCrossBar < 0)
        {
            // The valid range excludes its end: with m_nValidEnd at 120 the first press of left
            // starts at bar 119.
            if (m_pSeries != nullptr && m_nValidEnd > 0)
                MoveCursorTo(m_nValidEnd - 1);
        }
        else if (m_nCrossBar - 1 >= m_nFirstDrawn && m_nCrossBar - 1 < m_nEndDrawn)
        {
            MoveCursorTo(m_nCrossBar - 1);
        }
        // Left and right count as handled even when the cursor cannot move, so the caller does not
        // use them for something else at the chart's edge.
        return TRUE;
    case VK_RIGHT:
        if (m_nCrossBar < 0)
        {
            // Starts at the first bar that is both drawn and valid: drawn from 30 and valid from 0
            // gives bar 30.
            if (m_pSeries != nullptr && m_nValidEnd > 0)
                MoveCursorTo(std::max(m_nFirstDrawn, m_nValidBegin));
        }
        else if (m_nCrossBar + 1 >= m_nValidBegin && m_nCrossBar + 1 < m_nValidEnd &&
                 IndexToX(m_nCrossBar + 1) > 0)
        {
            MoveCursorTo(m_nCrossBar + 1);
        }
        return TRUE;
    case VK_ESCAPE:
        // Escape is taken only while a cross-hair is up; otherwise it is left to the caller.
        if (!m_bCrossHair)
            return FALSE;
        ShowCrossHair(false, 0, 0);
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CBlockDynamic::HandleKeyUp(UINT nChar, UINT, UINT)
{
    if (m_nChartType != 0 && m_nChartType != 6)
        return FALSE;
    if (nChar != VK_ESCAPE || !m_bCrossHair)
        return FALSE;
    m_nStatFirst = -1;
    m_nStatLast = -1;
    ClearStatRange();
    ShowCrossHair(false, 0, 0);
    // With -1 the next left or right key starts a new cursor from an end of the range instead of
    // going on from the old bar.
    m_nCrossBar = -1;
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
    return TRUE;
}
