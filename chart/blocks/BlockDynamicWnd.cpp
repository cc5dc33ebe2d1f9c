// The minute chart as a window: creation, goods switch with its news request, news marks and
// their tip, mouse and keys, and the chart-kind text under the chart.
#include "chart/blocks/BlockDynamic.h"

#include "chart/blocks/TipMulti.h"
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

// The size of a news mark: a small flag standing on the top of the price pane's plot.
constexpr int kMarkWidth = 9;
constexpr int kMarkHeight = 9;
constexpr UINT kHoverMs = 100;

// The time key of a news title's minute: yymmdd and hhmm.
MINUTEKEY TitleMinuteKey(const news::CNewsTitle& title)
{
    return MakeMinuteKey(static_cast<DWORD>(title.m_nDate) % 1000000,
                         static_cast<DWORD>(title.m_nTime) / 100);
}

// The time part of a title's date-time text: its last 8 characters.
CString TimePart(const news::CNewsTitle& title)
{
    const CString& str = title.m_strDateTime;
    return str.GetLength() > 8 ? str.Right(8) : str;
}

} // namespace blockdynamicwnd

int CBlockDynamic::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockChart::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Only the chart page's main chart keeps a value window.
    if (m_nChartType != 0 && m_pValueWnd)
    {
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
    if (m_nChartType == 3)
        return;
    CBlockChart::OnLButtonDblClk(nFlags, point);
}

int CBlockDynamic::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    const DWORD dwOld = m_dwGoodsID;
    m_arrMarks.clear();
    m_nPressedMark = -1;
    _DeleteSocketData();
    ShowCrossHair(false, 0, 0);
    m_arNewsTitles.RemoveAll();
    if (m_nChartType == 0)
    {
        if (m_pNewsProvider)
            m_pNewsProvider->Cancel();
        m_pNewsProvider = std::make_unique<news::CNewsTitleData_Socket>(this, kNewsType);
        CBuffer params;
        params.Initialize(16, TRUE);
        params.WriteInt(static_cast<INT32>(dwGoodsID));
        params.WriteShort(1);
        params.WriteShort(1000);
        m_pNewsProvider->Request(params);
    }
    m_nValidBegin = m_nValidEnd = 0;
    if (m_pValueWnd)
        m_pValueWnd->m_pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    CBlockChart::SetGoods(dwGoodsID);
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

void CBlockDynamic::SetRect(const CRect& rc)
{
    CBlockChart::SetRect(rc);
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
    if (!m_arrMarks.empty())
    {
        CPen pen(PS_SOLID, 1, pRes->GetAppColor("text"));
        CBrush brush(RGB(255, 128, 0));
        CPen* pOldPen = pDC->SelectObject(&pen);
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        for (const DynamicNewsMark& mark : m_arrMarks)
        {
            if (!mark.rect.IsRectEmpty())
                pDC->Rectangle(&mark.rect);
        }
        pDC->SelectObject(pOldBrush);
        pDC->SelectObject(pOldPen);
    }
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
    m_arrMarks.clear();
    m_nPressedMark = -1;
    if (m_nChartType == 8)
        return;
    for (INT_PTR i = 0; i < m_arNewsTitles.GetSize(); ++i)
    {
        const news::CNewsTitle& title = m_arNewsTitles[i];
        const MINUTEKEY key = blockdynamicwnd::TitleMinuteKey(title);
        auto it = std::find_if(m_arrMarks.begin(), m_arrMarks.end(),
                               [key](const DynamicNewsMark& m) { return m.dwTime == key; });
        if (it == m_arrMarks.end())
        {
            DynamicNewsMark mark;
            mark.dwTime = key;
            m_arrMarks.push_back(mark);
            it = m_arrMarks.end() - 1;
        }
        it->titles.push_back(title);
    }
    // Oldest first within a minute's tip, as the reader lists them.
    for (DynamicNewsMark& mark : m_arrMarks)
        std::stable_sort(mark.titles.begin(), mark.titles.end(),
                         [](const news::CNewsTitle& a, const news::CNewsTitle& b)
                         { return a.m_nTime < b.m_nTime; });
    LayoutNewsMarks();
}

void CBlockDynamic::LayoutNewsMarks()
{
    CRect rcArea = m_pMainPane ? CRect(m_pMainPane->m_axePrice.m_rcPlot) : CRect(m_rcChart);
    for (DynamicNewsMark& mark : m_arrMarks)
    {
        mark.rect.SetRectEmpty();
        const int nBar = FindBarByTime(mark.dwTime);
        // A title after the last minute has no bar of its own yet.
        if (nBar < 0 || GetTime(nBar) != mark.dwTime || nBar < m_nFirstDrawn ||
            nBar >= m_nEndDrawn || rcArea.IsRectEmpty())
            continue;
        const int x = IndexToX(nBar);
        mark.rect.SetRect(x - blockdynamicwnd::kMarkWidth / 2, rcArea.top + 1,
                          x - blockdynamicwnd::kMarkWidth / 2 + blockdynamicwnd::kMarkWidth,
                          rcArea.top + 1 + blockdynamicwnd::kMarkHeight);
    }
}

int CBlockDynamic::HitTestMark(CPoint pt) const
{
    for (size_t i = 0; i < m_arrMarks.size(); ++i)
        if (!m_arrMarks[i].rect.IsRectEmpty() && m_arrMarks[i].rect.PtInRect(pt))
            return static_cast<int>(i);
    return -1;
}

void CBlockDynamic::FormatTipLines(const std::vector<news::CNewsTitle>& titles, CStringArray& lines)
{
    lines.RemoveAll();
    for (size_t i = 0; i < titles.size(); ++i)
    {
        CString strLine;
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
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, blockdynamicwnd::kHoverMs};
        ::TrackMouseEvent(&tme);
    }
    if (m_pWatchlist && m_pWatchlist->IsVisible())
        m_pWatchlist->OnMouseMove(nFlags, pt);
    CBlockChart::MouseMove(nFlags, pt);
}

void CBlockDynamic::MouseHover(UINT nFlags, CPoint pt)
{
    CBlockChart::MouseHover(nFlags, pt);
    if (m_pTip == nullptr || !m_pTip->GetSafeHwnd())
        return;
    m_pTip->m_arTitles.RemoveAll();
    m_pTip->m_arLines.RemoveAll();
    const int nMark = HitTestMark(pt);
    if (nMark < 0)
    {
        m_pTip->Hide();
        return;
    }
    const DynamicNewsMark& mark = m_arrMarks[static_cast<size_t>(nMark)];
    if (FindBarByTime(mark.dwTime) < 0)
        return;
    for (const news::CNewsTitle& title : mark.titles)
        m_pTip->m_arTitles.Add(title);
    FormatTipLines(mark.titles, m_pTip->m_arLines);
    if (m_pTip->m_arLines.GetSize() == 0)
        return;
    CPoint ptAnchor(mark.rect.left + 8, mark.rect.bottom - 2);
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
    if (::WindowFromPoint(pt) != m_pTip->GetSafeHwnd())
        HideNewsTip();
}

void CBlockDynamic::LButtonDown(UINT nFlags, CPoint pt)
{
    m_nPressedMark = HitTestMark(pt);
    if (m_nPressedMark >= 0)
        return;
    CBlockChart::LButtonDown(nFlags, pt);
}

void CBlockDynamic::LButtonUp(UINT nFlags, CPoint pt)
{
    const int nMark = m_nPressedMark;
    m_nPressedMark = -1;
    if (nMark < 0 || static_cast<size_t>(nMark) >= m_arrMarks.size())
    {
        CBlockChart::LButtonUp(nFlags, pt);
        return;
    }
    const DynamicNewsMark& mark = m_arrMarks[static_cast<size_t>(nMark)];
    if (mark.titles.empty() || FindBarByTime(mark.dwTime) < 0)
        return;
    CSortArray<news::CNewsTitle> arTitles{0};
    for (const news::CNewsTitle& title : mark.titles)
        arTitles.Add(title);
    HideNewsTip();
    if (CDlgNewsContent* pReader = CDlgNewsContent::GetInstance())
        pReader->ShowNews(m_hWnd, arTitles, 0);
}

// ---- Keys -------------------------------------------------------------------------------------

bool CBlockDynamic::MoveCursorTo(int nBar)
{
    const int x = IndexToX(nBar);
    if (x < 1)
    {
        m_nCrossBar = m_nValidBegin;
        return false;
    }
    m_nCrossBar = nBar;
    const int y = MainValueToY(GetClose(nBar));
    ShowCrossHair(true, x, y);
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
            if (m_pSeries != nullptr && m_nValidEnd > 0)
                MoveCursorTo(m_nValidEnd - 1);
        }
        else if (m_nCrossBar - 1 >= m_nFirstDrawn && m_nCrossBar - 1 < m_nEndDrawn)
        {
            MoveCursorTo(m_nCrossBar - 1);
        }
        return TRUE;
    case VK_RIGHT:
        if (m_nCrossBar < 0)
        {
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
    m_nCrossBar = -1;
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
    return TRUE;
}
