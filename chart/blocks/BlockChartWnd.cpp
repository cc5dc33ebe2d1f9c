// The chart block as a window: parameters, layout, layered painting, the page's broadcasts, the
// mouse with its cross-hair, range drag and buttons, and the statistics band.
#include "chart/blocks/BlockChart.h"
#include "chart/blocks/PaneBuild.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/DrawRoutines.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/groups/RecentlyViewed.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/xml/ButtonUI.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/dialogs/DlgZXGTip.h"

#include <algorithm>
#include <chrono>

namespace blockchartwnd
{

// A parameter value that is "true" in any case.
bool IsTrueText(const CString& str)
{
    return str.CompareNoCase("true") == 0;
}

// The weekday name of a yyyymmdd date, Sunday first; empty for a date that is no date.
const char* WeekdayName(DWORD dwDate)
{
    static const char* const kNames[7] = {"日", "一", "二", "三", "四", "五", "六"};
    // The digits split by division and remainder: 20240315 gives year 2024, month 3 and day 15, a
    // Friday, so the result is kNames[5].
    const std::chrono::year_month_day ymd{
        std::chrono::year(static_cast<int>(dwDate / 10000)),
        std::chrono::month(static_cast<unsigned>(dwDate % 10000 / 100)),
        std::chrono::day(static_cast<unsigned>(dwDate % 100))};
    // An impossible date such as 20240230 or a month of 0 ends here. Without the test such a date
    // could still come out with a weekday, or with an unspecified one.
    if (!ymd.ok())
        return "";
    return kNames[std::chrono::weekday(std::chrono::sys_days(ymd)).c_encoding()];
}

// Chart types whose mouse drags select a bar range and whose cross-hair shows the value
// window.
bool IsRangeChart(int nChartType)
{
    return nChartType == 0 || nChartType == 2 || nChartType == 6 || nChartType == 7 ||
           nChartType == 8;
}

} // namespace blockchartwnd

// WindowProc sees a message before this map does, so the tip has had its chance to hide before a
// handler below runs.
BEGIN_MESSAGE_MAP(CBlockChart, CBlockWnd)
ON_WM_LBUTTONDBLCLK()
ON_WM_CREATE()
ON_MESSAGE(WM_VALUEWND_CLOSED, OnCrossHairMessage)
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

// ---- Parameters, goods and data -----------------------------------------------------------

void CBlockChart::SetParamers(const PageParamMap& params)
{
    // A key that is missing or has an empty value leaves its member as it was, so a page may pass
    // just the parameters it wants to change.
    CBlockWnd::SetParamers(params);
    auto value = [&params](const char* pszKey, CString& str)
    {
        auto it = params.find(pszKey);
        if (it == params.end() || it->second.IsEmpty())
            return false;
        // Written on success alone: after a miss str still holds the previous parameter's text, so
        // it may be read just inside the matching if.
        str = it->second;
        return true;
    };
    CString str;
    if (value("charttype", str))
    {
        // atoi gives 0 for text that is no number, so such a value selects chart type 0.
        m_nChartType = atoi(str);
        if (m_nChartType == 2 && m_pWatchlist)
            m_pWatchlist->SetVisible(true);
    }
    if (value("showma", str))
        m_bShowMA = atoi(str) != 0;
    if (value("showmaxmin", str))
        m_bShowMaxMin = atoi(str);
    if (value("showmine", str))
        m_bShowMine = atoi(str);
    // Takes both spellings: "true" and "1" give 1, while "false" is no number and gives 0 through
    // atoi.
    if (value("showdatetime", str))
        m_bShowDateRow = blockchartwnd::IsTrueText(str) ? 1 : atoi(str);
    if (value("datatype", str))
        m_nDataType = static_cast<short>(atoi(str));
    if (value("period", str))
        m_nPeriod = static_cast<short>(atoi(str));
    // On by default once the key is given: just "false", in any case of letters, turns the buttons
    // off.
    if (value("showzoombtn", str))
    {
        m_bShowZoom = 1;
        if (str.CompareNoCase("false") == 0)
            m_bShowZoom = 0;
    }
    // The other way round from showzoombtn: just "true" turns this on, and a "1" leaves it off.
    if (value("dbclicktochart", str))
    {
        m_bDblClickToChart = 0;
        if (blockchartwnd::IsTrueText(str))
            m_bDblClickToChart = 1;
    }
    // Both label widths are applied by LayoutPanes, so a change shows with the next layout.
    if (value("leftaxelablewidth", str))
        m_nLeftLabelWidth = atoi(str);
    if (value("rightaxelablewidth", str))
        m_nRightLabelWidth = atoi(str);
}

int CBlockChart::SetGoods(DWORD dwGoodsID)
{
    // Setting the same goods again is no change: the cross-hair, the hover bar and the recently
    // viewed list stay untouched.
    if (dwGoodsID == m_dwGoodsID)
        return 0;
    // The news reader shows the old goods' news.
    if (CDlgNewsContent* pNews = CDlgNewsContent::GetInstance(); pNews && pNews->IsWindow())
        pNews->ShowWindow(SW_HIDE);
    // Comes before RefreshWatchlistButton, which looks m_dwGoodsID up in the watchlist group.
    CBlockWnd::SetGoods(dwGoodsID);
    m_pBarLog->Reset();
    RefreshWatchlistButton();
    ShowCrossHair(false, 0, 0);
    if (m_pValueWnd && m_pValueWnd->GetSafeHwnd())
        m_pValueWnd->ShowWindow(SW_HIDE);
    // ShowCrossHair(false, 0, 0) has put the point at (0, 0), which can lie inside a plot. At (-1,
    // -1) no pane takes it for the mouse.
    m_ptMouse = CPoint(-1, -1);
    m_nCrossBar = -1;
    // The wheel changes the goods with the mouse inside: the old hover bar would keep a time
    // label of the new goods on the date axis, away from any mouse point.
    m_nHoverBar = -1;
    m_dHoverClose = 0;
    // Charts of the other types leave the recently viewed list alone.
    if (m_nChartType == 0)
        CRecentlyViewed::GetInstance().AddGoods(dwGoodsID);
    return 0;
}

// Looked up anew at each call, so it follows m_dwGoodsID. The result can be null, and
// OnLButtonDblClk gives up in that case.
CGoods* CBlockChart::GetCurGoods() const
{
    return GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
}

void CBlockChart::_RequestData()
{
    // A block that is not visible registers for nothing.
    if (!m_bVisible)
        return;
    CValueDataManager& values = CValueDataManager::GetInstance();
    if (m_dwGoodsID != 0)
        values.AddCallback(m_dwGoodsID, this);
    // The extra series are registered under their own goods ids but with the same listener, this
    // block.
    for (const ExtraSeries& extra : m_arrExtra)
        values.AddCallback(static_cast<DWORD>(extra.nGoodsID), this);
}

// Removal goes by listener and names no goods, so it needs no record of the ids that _RequestData
// registered.
void CBlockChart::_DeleteSocketData()
{
    CValueDataManager::GetInstance().RemoveCallback(this);
}

void CBlockChart::AddExtraSeries(DWORD dwGoodsID, short nDataType, short nPeriod, BYTE byFlag)
{
    for (const ExtraSeries& extra : m_arrExtra)
    {
        if (extra.nGoodsID == static_cast<int>(dwGoodsID) && extra.pSeries &&
            extra.pSeries->m_sDataType == nDataType && extra.pSeries->m_sPeriod == nPeriod &&
            static_cast<BYTE>(extra.pSeries->m_cAdjust) == byFlag)
            return;
    }
    ExtraSeries extra;
    extra.nGoodsID = static_cast<int>(dwGoodsID);
    extra.pListener = this;
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE))
    {
        extra.pSeries = pGoods->GetData(nDataType, nPeriod, m_byExRights, 1);
        if (extra.pSeries)
        {
            // The listener added here and the entry's hold on the series are both given up in
            // RemoveExtraSeries.
            extra.pSeries->RequestFrom(0, TRUE);
            extra.pSeries->AddDataListener(this);
        }
    }
    // The entry is stored even when the goods or its series was not found: _RequestData still
    // registers its goods id. Whoever walks the list must therefore test pSeries.
    m_arrExtra.push_back(extra);
}

void CBlockChart::RemoveExtraSeries()
{
    std::vector<ExtraSeries> arrExtra;
    // The member is emptied first, so code called back during the removal finds no half-released
    // entries in m_arrExtra.
    arrExtra.swap(m_arrExtra);
    for (ExtraSeries& extra : arrExtra)
    {
        if (extra.pSeries)
        {
            // The listener goes before Release, since the series may be gone after it.
            extra.pSeries->RemoveDataListener(extra.pListener);
            extra.pSeries->Release();
        }
    }
}

// The larger of two counts, negated: the bars from the first drawn one to the end, and the bars
// shown. With m_nCount 500, m_nFirstDrawn 380 and m_nBarsShown 100 the result is -120. Without
// bars it is -m_nBarsShown.
int CBlockChart::GetRequestCount()
{
    const int nFromFirst = m_pBars ? std::max(m_nCount - m_nFirstDrawn, 0) : 0;
    return -std::max(nFromFirst, m_nBarsShown);
}

RECT* CBlockChart::GetChartRect(RECT* pRect)
{
    // Fills the caller's rectangle and returns the same pointer, or null for null. The result is
    // in client coordinates and still includes the label margins, which LayoutPanes takes off
    // later.
    if (pRect == nullptr)
        return nullptr;
    CRect rc(0, 0, 0, 0);
    // Before the window exists the size comes from m_rect, moved to the origin so that both cases
    // use the same coordinates.
    if (::IsWindow(m_hWnd))
        GetClientRect(&rc);
    else
        rc = CRect(0, 0, m_rect.Width(), m_rect.Height());
    // The same 16 pixels are the height of the date row in SetRect and of the time label in
    // DrawCrossTimeLabel. The three must change together.
    if (m_bShowDateRow)
        rc.bottom -= 16;
    *pRect = rc;
    return pRect;
}

// ---- Window ---------------------------------------------------------------------------------

int CBlockChart::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Deleting a null pointer does nothing, so this line also serves the first creation.
    delete m_pTip;
    m_pTip = new CTipMulti;
    m_pTip->Create(this);
    m_pValueWnd = new CValueWnd;
    m_pValueWnd->Create(this);
    // The zoom buttons take their images' size now: the first layout places them by it.
    m_pZoomOut->OnSkinChanged();
    m_pZoomIn->OnSkinChanged();
    return 0;
}

LRESULT CBlockChart::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tip is shown each message first, whatever becomes of the message below.
    if (m_pTip && m_pTip->GetSafeHwnd())
    {
        MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
        m_pTip->HideOnMessage(&msg);
    }
    if (message == WM_SHOWWINDOW)
    {
        // The base class handles the change first. UpdateWindow then paints what is pending at
        // once, and a wParam of 0 means the window is being hidden.
        CBlockWnd::WindowProc(message, wParam, lParam);
        UpdateWindow();
        if (!wParam)
            LeaveScreen();
        return 0;
    }
    // The value window and the tips are popups of the main window, not children of the block:
    // a hidden page or a minimised main window would leave them standing over what is shown.
    if (message == WM_ANCESTORHIDDEN || message == WM_DESTROY)
        LeaveScreen();
    // Both cases above still go on to the base class. At WM_DESTROY the window handles are still
    // valid, so LeaveScreen can hide the popups.
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

void CBlockChart::SetVisible(BOOL bVisible)
{
    CBlockWnd::SetVisible(bVisible);
    // Tests the member and not the argument, so the state the base class settled on decides.
    if (!m_bVisible)
        LeaveScreen();
}

void CBlockChart::LeaveScreen()
{
    // One disappearance can arrive here several times, through SetVisible, WM_SHOWWINDOW,
    // WM_ANCESTORHIDDEN and WM_DESTROY. Every step therefore bears being repeated.
    if (m_pValueWnd && m_pValueWnd->GetSafeHwnd())
        m_pValueWnd->ShowWindow(SW_HIDE);
    if (m_pTip && m_pTip->GetSafeHwnd())
        m_pTip->Hide();
    // With no cross-hair and no chosen bar there is nothing painted to take away, so the repaint
    // is spared.
    if (!m_bCrossHair && m_nCrossBar < 0)
        return;
    m_bCrossHair = 0;
    m_nCrossBar = -1;
    m_ptMouse = CPoint(-1, -1);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockChart::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    // The image name is set before the button's OnSkinChanged, so the button reloads under the
    // right name.
    m_pZoomIn->SetAttribute("background_image", "chart_zoomin");
    m_pZoomIn->OnSkinChanged();
    m_pZoomOut->SetAttribute("background_image", "chart_zoomout");
    m_pZoomOut->OnSkinChanged();
    RefreshWatchlistButton();
    if (m_pTip && m_pTip->GetSafeHwnd())
        m_pTip->Invalidate(FALSE);
    if (m_pValueWnd && m_pValueWnd->GetSafeHwnd())
        m_pValueWnd->LoadSkin();
    // The complement of the background. No channel exceeds 255, so the subtraction never borrows
    // from the next one: RGB(20, 30, 40) gives RGB(235, 225, 215).
    m_tracker.m_clrBand =
        RGB(255, 255, 255) - CResourceManager::getInstance()->GetAppColor("chart_background");
}

HWND CBlockChart::MessageTarget() const
{
    // The page's window comes first, then the block's parent. The result is null when neither
    // exists, so callers test it before posting.
    if (m_pPage && m_pPage->GetSafeHwnd())
        return m_pPage->GetSafeHwnd();
    return ::IsWindow(m_hWnd) ? ::GetParent(m_hWnd) : nullptr;
}

// ---- Layout ---------------------------------------------------------------------------------

void CBlockChart::SetRect(const CRect& rc)
{
    // The base class gets the rectangle first, because the layout below is computed from the
    // client area. Without a window there is none, and the work stops here.
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    const int w = rcClient.Width();
    const int h = rcClient.Height();
    // Zoom buttons at the top right: further in where the price labels sit at the right.
    const CRect rcOut(m_pZoomOut->GetRect());
    const CRect rcIn(m_pZoomIn->GetRect());
    const bool bTight = IsMinuteChart() || m_nChartType == 6 || m_nChartType == 7;
    // With w = 600 and buttons 16 wide, the normal case puts zoom-out at 564 to 580 and zoom-in at
    // 547 to 563. The tight case ends zoom-out at 598 and leaves a gap of 4.
    const int nOutRight = bTight ? w - 2 : w - 20;
    const CRect rcOutNew(nOutRight - rcOut.Width(), 0, nOutRight, rcOut.Height());
    const int nInRight = rcOutNew.left - (bTight ? 4 : 1);
    m_pZoomOut->SetPos(rcOutNew);
    m_pZoomIn->SetPos(CRect(nInRight - rcIn.Width(), 0, nInRight, rcIn.Height()));
    m_pZoomOut->SetVisible(m_bShowZoom != 0);
    m_pZoomIn->SetVisible(m_bShowZoom != 0);
    m_pZoomOut->Invalidate();
    m_pZoomIn->Invalidate();

    const COLORREF clrBack = CResourceManager::getInstance()->GetAppColor("chart_background");
    // The three layers keep one size, since Draw copies each whole into the next.
    for (CDibMgr* pDib : {&m_dibStatic, &m_dibExtra, &m_dibLive})
    {
        pDib->Resize(w, h);
        pDib->FlushRGB(clrBack);
    }
    m_tracker.ResetDrawn();

    // Must come before the date row is placed: it sets m_rcChart, whose bottom edge is the top of
    // that row, and it gives m_axeX its rectangle ahead of CalcTimeAxis.
    LayoutPanes();
    if (m_bShowDateRow)
    {
        m_pDateRow->SetVisible(TRUE);
        m_pDateRow->SetRect(
            CRect(m_rcChart.left, m_rcChart.bottom, m_rcChart.right, m_rcChart.bottom + 16));
    }
    else
    {
        m_pDateRow->SetVisible(FALSE);
    }
    CalcTimeAxis();
    Invalidate(FALSE);
    ::UpdateWindow(m_hWnd);
}

void CBlockChart::LayoutPanes(bool bScalesCalculated)
{
    RECT rc;
    // m_rcChart starts at full width, because the panes include their label margins. It is
    // narrowed to the plot further down. Starting afresh at each call keeps the margins from being
    // taken off twice.
    m_rcChart = *GetChartRect(&rc);
    std::vector<int> weights;
    weights.reserve(m_panes.size());
    for (const CChartPane* pPane : m_panes)
        weights.push_back(pPane->m_nWeight);
    // One band per weight in pane order, so bands[i] belongs to m_panes[i].
    const std::vector<panebuild::Band> bands =
        panebuild::CutBands(m_rcChart.top, m_rcChart.bottom, weights);
    for (size_t i = 0; i < m_panes.size(); ++i)
    {
        CChartPane* pPane = m_panes[i];
        pPane->SetRect(m_rcChart.left, bands[i].nTop, m_rcChart.right, bands[i].nBottom);
        pPane->SetLabelWidths(m_nLeftLabelWidth, m_nRightLabelWidth);
        // bScalesCalculated spares just the panes that have both m_pInd and m_pBlock; the others
        // are calculated anyway. ApplyScale runs in either case, because the rectangle has just
        // been set.
        if (!bScalesCalculated || pPane->m_pInd == nullptr || pPane->m_pBlock == nullptr)
            pPane->CalcScale();
        pPane->ApplyScale();
    }
    m_rcChart.left += m_nLeftLabelWidth;
    m_rcChart.right -= m_nRightLabelWidth;
    // Uses m_rcChart after the narrowing, so the button sits in the plot's top left corner and not
    // over the price labels.
    if (m_nChartType == 2 && m_pWatchlist)
        m_pWatchlist->SetPos(
            CRect(m_rcChart.left, m_rcChart.top, m_rcChart.left + 30, m_rcChart.top + 20));
    m_axeX.SetRect(m_rcChart);
}

// ---- Painting -------------------------------------------------------------------------------

void CBlockChart::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // The bitmaps may lag behind the client size; copying and drawing below expect them to match
    // it.
    if (m_dibStatic.GetWidth() != rcClient.Width() || m_dibStatic.GetHeight() != rcClient.Height())
    {
        for (CDibMgr* pDib : {&m_dibStatic, &m_dibExtra, &m_dibLive})
            pDib->Resize(rcClient.Width(), rcClient.Height());
    }
    CDC* pStatic = CDC::FromHandle(m_dibStatic.GetSafeHdc());
    // Without a bitmap there is no layer to draw on, and pDC is left untouched.
    if (pStatic == nullptr)
        return;
    // The block's own colour key wins over the general chart background.
    COLORREF clrBack = CResourceManager::getInstance()->GetAppColor(
        m_strColorKey.IsEmpty() ? CString("chart_background") : m_strColorKey);
    m_dibStatic.FlushRGB(clrBack);
    const int nOldMode = pStatic->SetBkMode(TRANSPARENT);
    DrawPanes(pStatic);
    pStatic->SetBkMode(nOldMode);

    // The layers build on each other: static holds the panes, extra adds the marks of DrawExtra,
    // and live adds what follows the mouse. RebuildLiveLayer can thus answer a mouse move without
    // painting the panes again.
    m_dibExtra.CopyFrom(m_dibStatic);
    DrawExtra(CDC::FromHandle(m_dibExtra.GetSafeHdc()));

    m_dibLive.CopyFrom(m_dibExtra);
    CDC* pLive = CDC::FromHandle(m_dibLive.GetSafeHdc());
    DrawCrossValues(pLive);
    DrawCrossTimeLabel(pLive);
    // A bar of -1 tells the titles that no bar is chosen.
    DrawPaneTitles(pLive, m_bCrossHair ? m_nCrossBar : -1);

    m_dibLive.DrawTo(pDC);
    // The picture just drawn covers any band on the screen, so the tracker forgets it before the
    // band is drawn anew.
    m_tracker.ResetDrawn();
    CRect rcBand(m_tracker.m_rect);
    // A band dragged leftwards has its right edge before its left and would count as empty. The
    // copy is put in order; the tracker's own rectangle keeps its direction.
    rcBand.NormalizeRect();
    if (!rcBand.IsRectEmpty() && !m_panes.empty())
    {
        const CRect& rcPlot = m_panes.front()->m_axePrice.m_rcPlot;
        m_tracker.DrawBand(pDC, rcPlot.left, rcPlot.right);
    }
}

void CBlockChart::DrawPanes(CDC* pDC)
{
    CResourceManager* pRes = CResourceManager::getInstance();
    for (CChartPane* pPane : m_panes)
    {
        // The order decides what lies on top: background, labels, the overlays in the main pane,
        // and then the pane's own content over them.
        pPane->DrawBackground(pDC);
        if (pPane->m_bShowPriceLabels)
            pPane->m_axePrice.DrawLabels(pDC);
        if (pPane->m_bShowPercentLabels)
            pPane->m_axePercent.DrawLabels(pDC);
        if (IsMainPane(pPane))
            DrawOverlays(pDC);
        pPane->Paint(pDC);
        // For types 1, 4 and 9 the line runs between the label margins, which m_rcChart leaves
        // out. For the others it spans the whole pane.
        const bool bChartWide = m_nChartType == 1 || m_nChartType == 4 || m_nChartType == 9;
        const int nLeft = bChartWide ? m_rcChart.left : pPane->m_rcPane.left;
        const int nRight = bChartWide ? m_rcChart.right : pPane->m_rcPane.right;
        CPen pen(PS_SOLID, 1, pRes->GetAppColor("little_border"));
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->MoveTo(nLeft, pPane->m_rcPane.bottom - 1);
        pDC->LineTo(nRight, pPane->m_rcPane.bottom - 1);
        // The pen is destroyed at the end of this pass and must be out of the DC by then.
        pDC->SelectObject(pOldPen);
    }
    m_pDateRow->Draw(pDC);
    if (m_bShowZoom)
    {
        m_pZoomOut->Paint(pDC);
        m_pZoomIn->Paint(pDC);
    }
}

void CBlockChart::DrawCrossValues(CDC* pDC)
{
    if (!m_bCrossHair || pDC == nullptr)
        return;
    // Every pane gets the same point, including those the mouse is not in.
    for (CChartPane* pPane : m_panes)
        CChartPane::DrawCrossHair(pPane, pDC, m_ptMouse.x, m_ptMouse.y);
}

void CBlockChart::DrawPaneTitles(CDC* pDC, int nBar)
{
    if (pDC == nullptr)
        return;
    for (CChartPane* pPane : m_panes)
        CChartPane::DrawTitle(pPane, pDC, nBar);
    // This button is painted on the live layer, over the titles. The zoom buttons belong to the
    // static layer, so a new look of theirs needs a full Draw.
    if (m_pWatchlist && m_pWatchlist->IsVisible())
        m_pWatchlist->Paint(pDC);
}

CString CBlockChart::FormatCrossTime(DWORD t) const
{
    CString str;
    // Takes the number apart by decimal digits, by kind of chart. A minute chart turns 930 into
    // "09:30", data type 3 turns 2403151030 into "15/10:30", and data type 4 turns 20240315 into
    // "2024/03/15,五". Anything else stays empty, and DrawCrossTimeLabel then draws no time label.
    const int n = static_cast<int>(t % 100000000u);
    if (IsMinuteChart())
        str.Format("%02d:%02d", static_cast<int>(t / 100 % 100), static_cast<int>(t % 100));
    else if (m_nDataType == 3)
        str.Format("%02d/%02d:%02d", static_cast<int>(t / 10000 % 100),
                   static_cast<int>(t % 10000 / 100), static_cast<int>(t % 100));
    else if (m_nDataType == 4)
        str.Format("%04d/%02d/%02d,%s", static_cast<int>(t / 10000), n % 10000 / 100, n % 100,
                   blockchartwnd::WeekdayName(t));
    return str;
}

void CBlockChart::DrawCrossTimeLabel(CDC* pDC)
{
    if (!m_bMouseInside || pDC == nullptr)
        return;
    // The value label goes to the one pane under the mouse, and it is drawn even where no time
    // label follows.
    for (CChartPane* pPane : m_panes)
    {
        if (pPane->m_axePrice.m_rcPlot.PtInRect(m_ptMouse))
        {
            CChartPane::DrawValueLabel(pDC, pPane, m_ptMouse.y, m_dHoverClose);
            break;
        }
    }
    // No label where no bar is (a goods with fewer bars than the cursor's place).
    const int nBar = m_bCrossHair ? m_nCrossBar : m_nHoverBar;
    const DWORD dwTime = GetTime(nBar);
    const CString strText = dwTime != 0 ? FormatCrossTime(dwTime) : CString();
    if (strText.IsEmpty())
        return;
    CResourceManager* pRes = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smallint"));
    // The 20 pixels leave 10 on either side of the centred text.
    const int nWidth = pDC->GetTextExtent(strText).cx + 20;
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcBox(m_ptMouse.x - nWidth / 2, rcClient.bottom - 16, m_ptMouse.x - nWidth / 2 + nWidth,
                rcClient.bottom);
    // Keeps the box inside the plot. A box from 260 to 340 with the plot ending at 320 moves to
    // 240 to 320. The left edge is checked last, so it wins when the box is wider than the plot.
    if (rcBox.right > m_rcChart.right)
        rcBox.OffsetRect(m_rcChart.right - rcBox.right, 0);
    if (rcBox.left < m_rcChart.left)
        rcBox.OffsetRect(m_rcChart.left - rcBox.left, 0);
    DrawFramedBox(pDC, rcBox.left, rcBox.top, rcBox.right, rcBox.bottom);
    const COLORREF clrOld = pDC->SetTextColor(pRes->GetAppColor("text"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(strText, &rcBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CBlockChart::RebuildLiveLayer(bool bCrossValues)
{
    if (!::IsWindow(m_hWnd) || !m_dibLive.GetSafeHdc())
        return;
    // From the panes alone: the extra marks are drawn again over them.
    m_dibLive.CopyFrom(m_dibStatic);
    CDC* pLive = CDC::FromHandle(m_dibLive.GetSafeHdc());
    DrawExtra(pLive);
    if (bCrossValues)
        DrawCrossValues(pLive);
    DrawCrossTimeLabel(pLive);
    DrawPaneTitles(pLive, m_bCrossHair ? m_nCrossBar : -1);
    // Draws straight to the window without waiting for WM_PAINT, so the picture keeps up with the
    // mouse.
    CClientDC dc(this);
    m_dibLive.DrawTo(&dc);
    m_tracker.ResetDrawn();
}

// ---- Page broadcasts --------------------------------------------------------------------------

LRESULT CBlockChart::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The base class sees every broadcast, but its result is dropped: this method returns 0 on all
    // paths.
    CBlockWnd::DoMessage(nMsg, wParam, lParam);
    // The watchlist popup removes a goods when its question is answered, after the click.
    if (nMsg == WM_ZXG_CHANGED)
    {
        RefreshWatchlistButton();
        return 0;
    }
    // wParam carries the sending block. It is just compared, never dereferenced, and a broadcast
    // can come back to its own sender.
    const bool bFromOther = reinterpret_cast<CBlockChart*>(wParam) != this;
    if (nMsg == CHART_DO_VALUEWND_SHOWN)
    {
        if (bFromOther)
        {
            // Another chart has opened its value window, so this one gives up its own together
            // with the cross-hair.
            if (m_pValueWnd && m_pValueWnd->GetSafeHwnd())
            {
                m_pValueWnd->ShowWindow(SW_HIDE);
                m_bCrossHair = 0;
                Invalidate(FALSE);
            }
        }
        else
        {
            RefreshWatchlistButton();
        }
        return 0;
    }
    if (nMsg == CHART_DO_STAT_RANGE)
    {
        if (bFromOther)
        {
            // lParam packs two bar indexes, the first in the low word: 0x0014000A means bars 10 to
            // 20. The cast to short brings 0xFFFF back as -1 instead of 65535, so an index must
            // fit in a signed 16-bit number.
            const int nFirst = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
            const int nLast = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
            // Each edge is tested by itself: one at or past the end of the drawn bars stays where
            // it was, while the other may still move.
            if (nFirst < m_nEndDrawn)
            {
                m_nStatFirst = nFirst;
                m_tracker.m_rect.left = IndexToX(nFirst);
            }
            if (nLast < m_nEndDrawn)
            {
                m_nStatLast = nLast;
                m_tracker.m_rect.right = IndexToX(nLast);
            }
        }
        return 0;
    }
    // Any other broadcast just brings the watchlist button up to date.
    RefreshWatchlistButton();
    return 0;
}

// ---- Statistics band --------------------------------------------------------------------------

void CBlockChart::SetStatRange(int nFirst, int nLast)
{
    // An index of -1 means no bar. The call is then ignored, and the earlier band stays.
    if (nFirst == -1 || nLast == -1)
        return;
    m_nStatFirst = nFirst;
    m_nStatLast = nLast;
    const CRect rcOld(m_tracker.m_rect);
    m_tracker.m_rect.left = IndexToX(nFirst);
    m_tracker.m_rect.right = IndexToX(nLast);
    // UnionRect ignores an empty rectangle, and one with its edges reversed counts as empty.
    // Ordered copies make sure both the old and the new band are repainted.
    CRect rcOldN(rcOld), rcNew(m_tracker.m_rect);
    rcOldN.NormalizeRect();
    rcNew.NormalizeRect();
    CRect rcDirty;
    rcDirty.UnionRect(&rcOldN, &rcNew);
    rcDirty.InflateRect(1, 1);
    if (::IsWindow(m_hWnd))
        InvalidateRect(&rcDirty, FALSE);
}

void CBlockChart::SetStatRangeRect(int nFirst, int nLast, const RECT& rcBand)
{
    // Unlike SetStatRange, this also ignores a range of a single bar.
    if (nFirst == nLast || nFirst == -1 || nLast == -1)
        return;
    m_nStatFirst = nFirst;
    m_nStatLast = nLast;
    CRect rcOld(m_tracker.m_rect);
    CRect rcGiven(rcBand);
    // Top and bottom come from the given band, while left and right are moved onto the bars in the
    // next lines.
    m_tracker.m_rect = rcBand;
    m_tracker.m_rect.left = IndexToX(nFirst);
    m_tracker.m_rect.right = IndexToX(nLast);
    CRect rcNew(m_tracker.m_rect);
    rcOld.NormalizeRect();
    rcGiven.NormalizeRect();
    rcNew.NormalizeRect();
    // The dirty area covers three rectangles: the old band, the band as given, and the band after
    // its edges moved onto the bars. Leaving one out could leave its traces on the screen.
    CRect rcDirty;
    rcDirty.UnionRect(&rcOld, &rcGiven);
    rcDirty.UnionRect(&rcDirty, &rcNew);
    rcDirty.InflateRect(2, 2);
    if (::IsWindow(m_hWnd))
        InvalidateRect(&rcDirty, TRUE);
}

void CBlockChart::ClearStatRange()
{
    // Taken before the band collapses below, since afterwards its width would be lost.
    // m_nStatFirst and m_nStatLast are not touched here.
    CRect rcDirty(m_tracker.m_rect);
    rcDirty.NormalizeRect();
    rcDirty.InflateRect(2, 2);
    if (::IsWindow(m_hWnd))
        InvalidateRect(&rcDirty, TRUE);
    // Empty, but where it was: a later SetStatRange keeps its top and bottom.
    m_tracker.m_rect.right = m_tracker.m_rect.left;
}

// ---- Mouse ------------------------------------------------------------------------------------

void CBlockChart::MouseMove(UINT nFlags, CPoint pt)
{
    // Windows drops a tracking request once it has delivered the leave or hover, so it is renewed
    // at every move. Hover comes after 50 milliseconds of rest.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 50};
    ::TrackMouseEvent(&tme);
    if (m_pZoomOut->IsVisible())
        m_pZoomOut->OnMouseMove(nFlags, pt);
    if (m_pZoomIn->IsVisible())
        m_pZoomIn->OnMouseMove(nFlags, pt);
    // A value window still on the screen brings the cross-hair back with the next move, except for
    // chart types 1, 3 and 9.
    if (m_pValueWnd && m_pValueWnd->GetSafeHwnd() && m_pValueWnd->IsWindowVisible() &&
        m_nChartType != 1 && m_nChartType != 3 && m_nChartType != 9)
        m_bCrossHair = 1;
    m_bMouseInside = 1;
    if (m_bCrossHair)
    {
        if (pt != m_ptMouse && !m_bSkipNextMove)
        {
            const int nBar = XToIndex(pt.x);
            // The line stands on a bar, so m_ptMouse.x holds the bar's position and seldom equals
            // pt.x. This test is what spares the redraw while the mouse moves sideways within one
            // bar.
            if (nBar != m_nCrossBar || pt.y != m_ptMouse.y)
            {
                m_nCrossBar = nBar;
                ShowCrossHair(true, IndexToX(nBar), pt.y);
            }
        }
        // The skip lasts for one move and is used up whether or not that move changed anything.
        m_bSkipNextMove = 0;
        return;
    }
    // Without a cross-hair the true mouse point is kept, and the hovered bar supplies the time and
    // the close for the labels.
    m_ptMouse = pt;
    m_nHoverBar = XToIndex(pt.x);
    m_dHoverClose = GetClose(m_nHoverBar);
    RebuildLiveLayer(false);
}

void CBlockChart::MouseLeave()
{
    m_pZoomOut->OnMouseLeave();
    m_pZoomIn->OnMouseLeave();
    m_pWatchlist->OnMouseLeave();
    // The cross-hair's own value window showing up under the cursor is no leave: the cross-hair
    // and its values stay until the mouse goes elsewhere or Escape takes them. Otherwise the
    // values would stay shown with no cross-hair, and Escape would leave the page instead.
    if (m_bCrossHair && m_pValueWnd && m_pValueWnd->GetSafeHwnd() && m_pValueWnd->IsWindowVisible())
    {
        // GetCursorPos gives screen coordinates, which is what WindowFromPoint expects.
        POINT pt{};
        ::GetCursorPos(&pt);
        const HWND hUnder = ::WindowFromPoint(pt);
        const HWND hValue = m_pValueWnd->GetSafeHwnd();
        if (hUnder != nullptr && (hUnder == hValue || ::IsChild(hValue, hUnder)))
            return;
    }
    m_nHoverBar = -1;
    m_ptMouse = CPoint(-1, -1);
    m_bCrossHair = 0;
    // A second leave in a row finds the flag cleared and causes no repaint.
    if (m_bMouseInside)
    {
        m_bMouseInside = 0;
        if (::IsWindow(m_hWnd))
        {
            Invalidate(FALSE);
            ::UpdateWindow(m_hWnd);
        }
    }
}

void CBlockChart::MouseHover(UINT, CPoint pt)
{
    // The button rectangles and pt are both client coordinates. A hidden button gets no tip.
    if (m_pZoomOut->IsVisible() && ::PtInRect(&m_pZoomOut->GetRect(), pt))
        ShowSystemTips("缩小", CRect(m_pZoomOut->GetRect()));
    else if (m_pZoomIn->IsVisible() && ::PtInRect(&m_pZoomIn->GetRect(), pt))
        ShowSystemTips("放大", CRect(m_pZoomIn->GetRect()));
}

void CBlockChart::FreeCursor()
{
    // The clip holds for the whole system, so it is lifted just when the flag says this block set
    // it. A second call, from OnCaptureChanged or after the drag, then does nothing.
    if (m_bCursorClipped)
    {
        ::ClipCursor(nullptr);
        m_bCursorClipped = FALSE;
    }
}

void CBlockChart::LButtonDown(UINT nFlags, CPoint pt)
{
    if (HWND hTarget = MessageTarget())
        ::PostMessage(hTarget, WM_CHART_CLICKED, reinterpret_cast<WPARAM>(this), 0);
    m_nStatFirst = -1;
    m_pZoomOut->OnLButtonDown(nFlags, pt);
    m_pZoomIn->OnLButtonDown(nFlags, pt);
    m_pWatchlist->OnLButtonDown(nFlags, pt);
    // The click has been reported and passed to the buttons by now; just the range drag is limited
    // to these chart types.
    if (!blockchartwnd::IsRangeChart(m_nChartType) || !::IsWindow(m_hWnd))
        return;
    CChartPane* pHit = nullptr;
    for (CChartPane* pPane : m_panes)
    {
        if (pPane->m_axePrice.m_rcPlot.PtInRect(pt))
        {
            pHit = pPane;
            break;
        }
    }
    if (pHit == nullptr)
        return;
    const double w = GetBarWidth();
    CRect rcArea(pHit->m_axePrice.m_rcPlot);
    // The drag area ends half a bar past the last drawn bar: with that bar at x = 500 and bars 8
    // wide, at 504. A press to the right of it starts no drag.
    rcArea.right = static_cast<int>(IndexToX(m_nEndDrawn - 1) + w / 2);
    if (rcArea.IsRectEmpty() || pt.x > rcArea.right)
        return;

    CRect rcClip(rcArea);
    // ClipCursor takes screen coordinates, hence the conversion, done on a copy.
    ClientToScreen(&rcClip);
    ::ClipCursor(&rcClip);
    m_bCursorClipped = TRUE;
    m_tracker.m_rect.SetRect(pt.x, pt.y, pt.x, pt.y);
    const int nTracked = CRectTrackerEx::TrackRubberBand(this, &m_tracker, pt.x, pt.y);
    // The cursor is freed before the result is looked at, so a cancelled drag releases it as well.
    FreeCursor();
    if (nTracked)
    {
        // The band's moving corner is where the cursor came up.
        const int nReleaseX = m_tracker.m_rect.right;
        // This puts the smaller x on the left, after which the release point could no longer be
        // told from the press point. That is why it was saved first.
        m_tracker.m_rect.NormalizeRect();
        int nFirst = XToIndex(m_tracker.m_rect.left);
        const int nLast = XToIndex(m_tracker.m_rect.right);
        // The drag must end on another bar and go further than one bar width plus a pixel. With
        // bars 8 wide, a press at 100 and a release at 109 select nothing; 110 does. A small slip
        // across the border of two bars is thus no selection.
        if (nFirst != nLast && std::abs(nReleaseX - pt.x) > w + 1)
        {
            if (nFirst < m_nFirstDrawn)
                nFirst = m_nFirstDrawn;
            m_tracker.m_rect.left = IndexToX(nFirst);
            m_tracker.m_rect.right = IndexToX(nLast);
            // Limiting the first bar and moving the edges onto the bars can leave no width, and an
            // empty band selects nothing.
            if (!m_tracker.m_rect.IsRectEmpty())
            {
                // Type 6 hands the band and the times at its two edges to the page or parent. The
                // other types pass the bar indexes to OnRangeSelected in this block.
                if (m_nChartType == 6)
                {
                    ChartRangeRecord* pRecord =
                        new ChartRangeRecord{m_tracker.m_rect.left,
                                             m_tracker.m_rect.top,
                                             m_tracker.m_rect.right,
                                             m_tracker.m_rect.bottom,
                                             static_cast<int>(TimeAtX(m_tracker.m_rect.left)),
                                             static_cast<int>(TimeAtX(m_tracker.m_rect.right))};
                    // The record belongs to the receiver once posted; nobody took it: ours.
                    HWND hTarget = MessageTarget();
                    if (!hTarget ||
                        !::PostMessage(hTarget, WM_CHART_RANGE, reinterpret_cast<WPARAM>(pRecord),
                                       reinterpret_cast<LPARAM>(this)))
                        delete pRecord;
                }
                else
                {
                    OnRangeSelected(nFirst, nLast);
                }
            }
        }
    }
    // Reached after every tracked drag, selected or not, so no dragged rectangle is left for Draw
    // to show as a band.
    m_tracker.m_rect.SetRectEmpty();
}

void CBlockChart::LButtonUp(UINT nFlags, CPoint pt)
{
    m_nStatLast = -1;
    m_pZoomOut->OnLButtonUp(nFlags, pt);
    m_pZoomIn->OnLButtonUp(nFlags, pt);
    m_pWatchlist->OnLButtonUp(nFlags, pt);
    if (m_bMouseCaptured)
    {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED and so enters
        // OnCaptureChanged before it returns.
        m_bMouseCaptured = 0;
        ::ReleaseCapture();
        ::ClipCursor(nullptr);
        m_bCursorClipped = FALSE;
    }
}

void CBlockChart::OnCaptureChanged(CWnd* pWnd)
{
    // Whoever took the mouse away, the cursor must not stay trapped in the drag area.
    FreeCursor();
    CWnd::OnCaptureChanged(pWnd);
}

void CBlockChart::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDblClk(nFlags, point);
    if (m_bDblClickToChart)
    {
        // Without a known goods there is no chart to open.
        if (GetCurGoods() == nullptr)
            return;
        if (m_pPage == nullptr || !m_pPage->GetSafeHwnd())
        {
            // On the heap, because the message is posted and handled after this method has
            // returned. The page name needs no such care: a string literal lives as long as the
            // program.
            PageParamMap* pParams = new PageParamMap;
            CString str;
            str.Format("%d", static_cast<int>(m_dwGoodsID));
            (*pParams)["goodsid"] = str;
            str.Format("%d", static_cast<int>(m_nDataType));
            (*pParams)["datatype"] = str;
            str.Format("%d", static_cast<int>(m_nPeriod));
            (*pParams)["period"] = str;
            HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
            // Nobody took the map: it is still ours.
            if (!hMain ||
                !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                               reinterpret_cast<LPARAM>(pParams)))
                delete pParams;
            return;
        }
        for (CChartPane* pPane : m_panes)
        {
            if (pPane->m_axePrice.m_rcPlot.PtInRect(point))
            {
                // Messages posted to one window arrive in the order of posting, so the page has
                // the data type and period before it is told to open the goods.
                const HWND hPage = m_pPage->GetSafeHwnd();
                ::PostMessage(hPage, WM_CHART_SET_DATATYPE, static_cast<WPARAM>(m_nDataType),
                              static_cast<LPARAM>(m_nPeriod));
                ::PostMessage(hPage, WM_CHART_OPEN_GOODS, static_cast<WPARAM>(m_dwGoodsID),
                              IsMinuteChart() ? 1 : 2);
                break;
            }
        }
        return;
    }
    // A double click with the cross-hair already up changes nothing.
    if (m_bCrossHair)
        return;
    for (CChartPane* pPane : m_panes)
    {
        if (!pPane->m_axePrice.m_rcPlot.PtInRect(point))
            continue;
        int nBar = static_cast<int>(m_axeX.PixelToValue(point.x));
        // Keeps the bar within the valid ones, the end being exclusive: with 10 to 50 valid, 57
        // becomes 49 and 3 becomes 10. The lower limit comes last and wins if no bar is valid.
        nBar = std::min(nBar, m_nValidEnd - 1);
        nBar = std::max(nBar, m_nValidBegin);
        m_nCrossBar = nBar;
        const int x = m_axeX.ValueToPixel(nBar, FALSE);
        // Holds back painting while the cross-hair is set up. SetRedraw(TRUE) does not repaint by
        // itself, so the Invalidate after it is needed.
        SetRedraw(FALSE);
        ShowCrossHair(true, x, point.y);
        SetRedraw(TRUE);
        Invalidate(FALSE);
        break;
    }
}

LRESULT CBlockChart::OnCrossHairMessage(WPARAM wParam, LPARAM)
{
    // A wParam of 1 keeps the cross-hair on, and any other value turns it off.
    m_bCrossHair = wParam == 1;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
    return 0;
}

void CBlockChart::ShowCrossHair(bool bShow, int x, int y)
{
    // To show the cross-hair, the caller sets m_nCrossBar first and passes that bar's x, as
    // MouseMove and OnLButtonDblClk do. Hiding it clears the bar but paints nothing, so the caller
    // sees to the repaint.
    m_bCrossHair = bShow ? 1 : 0;
    m_ptMouse = CPoint(x, y);
    if (!bShow)
    {
        if (m_pValueWnd && m_pValueWnd->GetSafeHwnd())
            m_pValueWnd->ShowWindow(SW_HIDE);
        m_nCrossBar = -1;
        return;
    }
    // The window is placed just when it comes up from hidden, so it stays put while the cross-hair
    // moves.
    if (m_pValueWnd && m_pValueWnd->GetSafeHwnd() && !m_pValueWnd->IsWindowVisible() &&
        blockchartwnd::IsRangeChart(m_nChartType))
    {
        CRect rcValue;
        m_pValueWnd->GetWindowRect(&rcValue);
        CRect rcChart(m_rcChart);
        ClientToScreen(&rcChart);
        // x and the middle are client coordinates, the target position is on the screen. The
        // window goes to the half away from the mouse: in a chart from 0 to 600, x = 450 puts it
        // at the left edge and x = 100 at the right.
        const int nMiddle = (m_rcChart.left + m_rcChart.right) / 2;
        const int nLeft =
            x > nMiddle ? rcChart.left : static_cast<int>(rcChart.right) - rcValue.Width();
        m_pValueWnd->SetWindowPos(nullptr, nLeft, rcChart.top + 20, 0, 0,
                                  SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Shown without activation, so the keyboard focus stays where it is.
        m_pValueWnd->ShowWindow(SW_SHOWNOACTIVATE);
        // Tells the page's other charts to hide theirs. Coming back to this block, the broadcast
        // just refreshes its watchlist button, because wParam names it as the sender.
        if (m_pPage)
            m_pPage->DoMessage(CHART_DO_VALUEWND_SHOWN, reinterpret_cast<WPARAM>(this), 0);
    }
    UpdateValueWnd();
    RebuildLiveLayer(true);
}

// ---- Buttons ----------------------------------------------------------------------------------

void CBlockChart::OnZoomOutClick(CButtonUI*)
{
    CountUserAction(UA_CHART_ZOOM_OUT, 0);
    // This chart zooms at once; the page or parent hears of it by a posted message, with -1 for
    // out and 1 for in.
    ZoomOut();
    if (HWND hTarget = MessageTarget())
        ::PostMessage(hTarget, WM_CHART_ZOOM, static_cast<WPARAM>(-1), 0);
}

void CBlockChart::OnZoomInClick(CButtonUI*)
{
    CountUserAction(UA_CHART_ZOOM_IN, 0);
    ZoomIn();
    if (HWND hTarget = MessageTarget())
        ::PostMessage(hTarget, WM_CHART_ZOOM, 1, 0);
}

void CBlockChart::OnWatchlistClick(CButtonUI*)
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetWindowRect(&rc);
    rc.top += 20;
    CDlgZXGTip::GetInstance()->ShowForGoods(m_dwGoodsID, rc);
    // Shows at once what the click has changed. A change made later, from the popup, arrives as
    // WM_ZXG_CHANGED in DoMessage.
    RefreshWatchlistButton();
}

void CBlockChart::RefreshWatchlistButton()
{
    if (!m_pWatchlist)
        return;
    // The button belongs to chart type 2 alone, and it needs a goods to act on.
    const bool bShow = m_dwGoodsID != 0 && m_nChartType == 2;
    m_pWatchlist->SetVisible(bShow);
    if (!bShow)
        return;
    const bool bIn = IsGoodsInGroup(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, m_dwGoodsID);
    // The picture shows what a click would do: removal for a goods already in the watchlist group,
    // adding for one that is not.
    m_pWatchlist->SetAttribute("background_image", bIn ? "chart_head_delzxg" : "chart_head_addzxg");
    m_pWatchlist->OnSkinChanged();
    m_pWatchlist->Invalidate();
}
