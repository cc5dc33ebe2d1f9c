/*
 * Shows one group's goods as a paged grid, with a minute chart and a K-line chart sharing each
 * cell. Goods flow from m_group into m_arrGoods, and AssignGoodsToCells maps the slice starting at
 * m_nFirstIndex onto the charts; a new group, paging and a server reply all end in that call.
 * SetGrid creates the charts and needs the block's own window, so WM_CREATE runs it with the size
 * taken from settings or parameters. LayoutCells then places both charts of a cell, and
 * ShowCurrentCharts shows the one the mode selects. A sorted reply reorders m_arrGoods but leaves
 * m_nFirstIndex alone.
 */
#include "chartdialogs/multiview/BlockMultiView.h"

#include "chart/blocks/BlockChart.h"
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockHead.h"
#include "chart/blocks/BlockKLine.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/quotes/GridData.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"

#include <algorithm>
#include <unordered_set>

IMPLEMENT_DYNAMIC(CBlockMultiView, CBlockWnd)

namespace blockmultiview
{

// What every cell's two charts are told.
PageParamMap CellParams()
{
    PageParamMap params;
    params["charttype"] = "2";
    params["dbclicktochart"] = "true";
    params["showzoombtn"] = "false";
    params["showdatetime"] = "true";
    params["background"] = "background";
    params["enablexmove"] = "true";
    return params;
}

// Keeps the row count within 1 and kMultiViewMaxRows: 0 becomes 1 and 9 becomes 4. The lower bound
// matters because CellRects divides by the count.
int ClampRows(int n)
{
    return std::clamp(n, 1, kMultiViewMaxRows);
}

int ClampCols(int n)
{
    return std::clamp(n, 1, kMultiViewMaxCols);
}

// Makes a cell chart's hidden window under the grid; false leaves the chart without one.
BOOL CreateCellWindow(CBlockChart* pChart, HWND hParent)
{
    // CS_DBLCLKS is what makes Windows send double-click messages to the chart at all. The window
    // starts without WS_VISIBLE and with zero size; LayoutCells sizes it and ShowCurrentCharts
    // shows it.
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return pChart->CreateEx(0, lpszClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0,
                            0, hParent, nullptr);
}

template <class T> void DeleteCharts(std::vector<T*>& charts)
{
    for (T* pChart : charts)
    {
        // The window is destroyed while the object is still whole, so its overrides still see the
        // closing messages; inside the base destructor they would no longer be reached.
        if (pChart->GetSafeHwnd())
            pChart->DestroyWindow();
        delete pChart;
    }
    charts.clear();
}

} // namespace blockmultiview

// Starts from the size saved in the settings, which replaces the 2 x 3 defaults of the members.
// The "rows" and "cols" parameters can override it before the window is made.
CBlockMultiView::CBlockMultiView(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    const CSystemInfo& info = CSystemInfo::GetInstance();
    m_nRows = blockmultiview::ClampRows(info.m_nMultiRow);
    m_nCols = blockmultiview::ClampCols(info.m_nMultiCol);
}

CBlockMultiView::~CBlockMultiView()
{
    // The request goes first, so that it no longer holds this object as a listener while the
    // charts are being deleted.
    _DeleteSocketData();
    blockmultiview::DeleteCharts(m_arrMinute);
    blockmultiview::DeleteCharts(m_arrKLine);
}

CBlockWnd* NewBlockMultiView(CPage* pPage, CPageItem* pItem)
{
    return new CBlockMultiView(pPage, pItem);
}

// ---- Parameters, grid and modes -------------------------------------------------------------

void CBlockMultiView::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    // A text that is not a number gives 0 from atoi and so becomes 1 row. The value reaches the
    // settings only when SetGrid runs, which WM_CREATE does with these members.
    if (auto it = params.find("rows"); it != params.end() && !it->second.IsEmpty())
        m_nRows = blockmultiview::ClampRows(atoi(it->second));
    if (auto it = params.find("cols"); it != params.end() && !it->second.IsEmpty())
        m_nCols = blockmultiview::ClampCols(atoi(it->second));
}

void CBlockMultiView::SetContext(CContext* pContext)
{
    CBlockWnd::SetContext(pContext);
    for (CBlockDynamic* pChart : m_arrMinute)
        pChart->SetContext(pContext);
    for (CBlockKLine* pChart : m_arrKLine)
        pChart->SetContext(pContext);
}

void CBlockMultiView::SetGrid(int nRows, int nCols)
{
    // The layout divides by both: a size from an edited settings file or a parameter is kept
    // to what the grid popup offers.
    m_nRows = blockmultiview::ClampRows(nRows);
    m_nCols = blockmultiview::ClampCols(nCols);
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nMultiRow = m_nRows;
    info.m_nMultiCol = m_nCols;
    // Before the window exists only the sizes are stored; the cells need it as their parent and
    // are made when WM_CREATE calls again.
    if (!::IsWindow(m_hWnd))
        return;
    const PageParamMap params = blockmultiview::CellParams();
    // Starts at the current list size, so only missing cells are made: going from 2 x 3 to 3 x 4
    // adds charts 6 to 11, and going back adds none.
    for (int i = static_cast<int>(m_arrMinute.size()); i < GetCellCount(); ++i)
    {
        auto* pMinute = new CBlockDynamic(nullptr, nullptr);
        pMinute->SetContext(m_pContext);
        // A chart without a window is not kept, so the list can be shorter than the cell count.
        // Loops over the cells therefore check the list sizes as well.
        if (blockmultiview::CreateCellWindow(pMinute, m_hWnd))
        {
            pMinute->SetDataType(2, 0);
            pMinute->SetParamers(params);
            pMinute->OnSkinChanged();
            m_arrMinute.push_back(pMinute);
        }
        else
            delete pMinute;
    }
    for (int i = static_cast<int>(m_arrKLine.size()); i < GetCellCount(); ++i)
    {
        auto* pKLine = new CBlockKLine(nullptr, nullptr);
        pKLine->SetContext(m_pContext);
        if (blockmultiview::CreateCellWindow(pKLine, m_hWnd))
        {
            // A cell made later takes the period last chosen through SetPeriod, so it matches the
            // K-line cells already there.
            pKLine->SetDataType(m_nKLineDataType, m_nKLinePeriod);
            pKLine->SetParamers(params);
            pKLine->OnSkinChanged();
            m_arrKLine.push_back(pKLine);
        }
        else
            delete pKLine;
    }
    LayoutCells();
    AssignGoodsToCells();
    Invalidate(FALSE);
}

// Shows the charts of the current mode in the first GetCellCount() cells and hides the rest,
// including those left over from a larger grid. With bShow FALSE everything is hidden.
void CBlockMultiView::ShowCurrentCharts(BOOL bShow)
{
    const int n = GetCellCount();
    const BOOL bMinute = m_nChartMode == MODE_MINUTE;
    for (size_t i = 0; i < m_arrMinute.size(); ++i)
        if (m_arrMinute[i]->GetSafeHwnd())
            m_arrMinute[i]->SetVisible(bShow && bMinute && static_cast<int>(i) < n);
    for (size_t i = 0; i < m_arrKLine.size(); ++i)
        if (m_arrKLine[i]->GetSafeHwnd())
            m_arrKLine[i]->SetVisible(bShow && !bMinute && static_cast<int>(i) < n);
}

void CBlockMultiView::SetChartMode(int nMode)
{
    if (nMode == m_nChartMode)
        return;
    m_nChartMode = nMode;
    ShowCurrentCharts(TRUE);
}

void CBlockMultiView::SetPeriod(short nDataType, short nPeriod)
{
    // The K-line period is left untouched here, so returning to K-lines brings back the earlier
    // one.
    if (nDataType == 2 || nDataType == 5)
    {
        SetChartMode(MODE_MINUTE);
        return;
    }
    m_nKLineDataType = nDataType;
    m_nKLinePeriod = nPeriod;
    // The charts get the new period even while hidden, and before the mode switch, so they appear
    // with the right data type.
    for (CBlockKLine* pKLine : m_arrKLine)
        pKLine->SetDataType(nDataType, nPeriod);
    SetChartMode(MODE_KLINE);
}

// ---- Layout and goods -----------------------------------------------------------------------

std::vector<CRect> CBlockMultiView::CellRects(const CRect& rcClient, int nRows, int nCols)
{
    // Splits the area evenly after taking off the gaps. For a client width of 800 and 3 columns,
    // 800 - 24 + 4 = 780 gives cells 260 wide with left edges 2, 270 and 538; the last ends at
    // 798, leaving 2 pixels on each side. Heights work the same way with a gap of 12 and margins
    // of 4. An area too small for the gaps yields cells of zero size.
    std::vector<CRect> rects;
    if (rcClient.IsRectEmpty() || nRows < 1 || nCols < 1)
        return rects;
    const int nLeft = rcClient.left + 2;
    const int nTop = rcClient.top + 4;
    const int nWidth = std::max(0, rcClient.Width() - kColumnGap * nCols + 4);
    const int nHeight = std::max(0, rcClient.Height() - kRowGap * nRows + 4);
    const int nCellWidth = nWidth / nCols;
    const int nWidthRest = nWidth % nCols;
    const int nCellHeight = nHeight / nRows;
    const int nHeightRest = nHeight % nRows;
    int y = nTop;
    for (int r = 0; r < nRows; ++r)
    {
        int x = nLeft;
        for (int c = 0; c < nCols; ++c)
        {
            rects.emplace_back(x, y, x + nCellWidth, y + nCellHeight);
            // Pixels left by the division widen the first gaps, not the cells, so all cells stay
            // equal. At a width of 802 the rest is 2, and the left edges become 2, 271 and 540.
            x += nCellWidth + kColumnGap + (c < nWidthRest ? 1 : 0);
        }
        y += nCellHeight + kRowGap + (r < nHeightRest ? 1 : 0);
    }
    return rects;
}

void CBlockMultiView::LayoutCells()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    const std::vector<CRect> rects = CellRects(rcClient, m_nRows, m_nCols);
    // An empty client area, as when the window has no size, leaves the charts at their last
    // rectangles.
    if (rects.empty())
        return;
    // Both charts of a cell get the same rectangle, which lets a mode change work by visibility
    // alone and lets Draw measure the minute charts in either mode.
    for (size_t i = 0; i < rects.size(); ++i)
    {
        if (i < m_arrMinute.size())
            m_arrMinute[i]->SetRect(rects[i]);
        if (i < m_arrKLine.size())
            m_arrKLine[i]->SetRect(rects[i]);
    }
    ShowCurrentCharts(TRUE);
}

void CBlockMultiView::AssignGoodsToCells()
{
    // Without a context or goods the cells keep what they show.
    if (m_pContext == nullptr || m_arrGoods.empty())
        return;
    for (int i = 0; i < GetCellCount(); ++i)
    {
        const size_t n = static_cast<size_t>(m_nFirstIndex + i);
        // A cell past the end of the list gets goods 0, so a last page does not keep goods of the
        // page before. With 14 goods, 6 cells and first index 12, cells 0 and 1 are filled and
        // cells 2 to 5 get 0.
        DWORD dwGoodsID = 0;
        if (n < m_arrGoods.size())
        {
            // A null entry inside the list is skipped, and its cell keeps the goods it had.
            if (m_arrGoods[n] == nullptr)
                continue;
            dwGoodsID = m_arrGoods[n]->GetID();
        }
        if (static_cast<size_t>(i) < m_arrMinute.size())
            m_arrMinute[static_cast<size_t>(i)]->SetGoods(dwGoodsID);
        if (static_cast<size_t>(i) < m_arrKLine.size())
            m_arrKLine[static_cast<size_t>(i)]->SetGoods(dwGoodsID);
    }
}

void CBlockMultiView::RebuildGoodsList()
{
    m_arrGoods.clear();
    for (int i = 0; i < m_group.GetGoodsCount(); ++i)
        m_arrGoods.push_back(m_group.GetGoodsAt(i));
}

BOOL CBlockMultiView::IsUserGroup() const
{
    return m_group.m_strCategory == GROUP_CATEGORY_USER;
}

void CBlockMultiView::SetGroup(const CGroup& group)
{
    m_group = group;
    m_nFirstIndex = 0;
    // The grid starts exactly at the current goods, not at a page boundary: goods at index 7 puts
    // 7 to 12 into 6 cells. A negative result from the search becomes 0.
    if (m_pContext != nullptr)
        m_nFirstIndex = std::max(0, m_group.FindGoods(m_pContext->GetCurGoodsID()));
    // The list is filled in the group's own order first, so the cells have goods to show until a
    // sorted reply arrives.
    RebuildGoodsList();
    if (!IsUserGroup())
        _RequestData();
    AssignGoodsToCells();
}

// ---- The sorted group -----------------------------------------------------------------------

void CBlockMultiView::_RequestData()
{
    auto* pContext = dynamic_cast<CXContext*>(m_pContext);
    if (!pContext || !IsVisible() || !pContext->m_pNetwork)
        return;
    // One request at a time: the old one is released before its pointer is overwritten, and also
    // when the group below is not asked for.
    _DeleteSocketData();
    // The server knows no order of the user's custom indices: they keep the group's.
    if (m_group.m_strCategory == GROUP_CATEGORY_SYSTEM && m_group.m_strName == "自定义指数")
        return;
    m_pRequest = new (std::nothrow) CDS_GridData;
    if (!m_pRequest)
        return;
    m_pRequest->m_cOneShot = 1;
    // This block's own reference, given back by Release in _DeleteSocketData.
    m_pRequest->AddRef();
    m_pRequest->AddListener(this);
    m_pRequest->m_cExplicitList = 0;
    m_pRequest->m_cSendGoodsSet = 1;
    m_pRequest->m_group = m_group;
    m_pRequest->m_nSortField = m_group.m_nSortField;
    m_pRequest->m_cDirection = static_cast<BYTE>(m_group.m_cDirection);
    // The field is a short, so the index is capped at its maximum before the cast; a larger one
    // would turn negative.
    m_pRequest->m_nStart = static_cast<short>(std::min(m_nFirstIndex, 32767));
    m_pRequest->m_nRows = kRequestRows;
    m_pRequest->m_cExtraColumns = 0;
    if (IsUserGroup())
        m_pRequest->m_arrGoods = m_arrGoods;
    m_pRequest->SetStatus(1);
    pContext->m_pNetwork->Send(m_pRequest);
}

void CBlockMultiView::_DeleteSocketData()
{
    if (!m_pRequest)
        return;
    m_pRequest->RemoveListener(this);
    m_pRequest->SetStatus(4);
    m_pRequest->Release();
    m_pRequest = nullptr;
}

void CBlockMultiView::OnSockDataRefreshed(CNetworkData* pData)
{
    // A refresh from a request already replaced or released is ignored, since only the current one
    // describes this group.
    if (m_pRequest == nullptr || pData != m_pRequest)
        return;
    if (m_pRequest->m_wPages == 0 || m_pRequest->m_cNotPage)
        return;
    const std::vector<CGoods*>& reply = m_pRequest->m_arrResult;
    const std::unordered_set<CGoods*> inReply(reply.begin(), reply.end());
    // Moves the replied goods as one block to the position the reply names; the others keep their
    // relative order. With the list A B C D E and a reply D B starting at 0, removal leaves A C E
    // and the result is D B A C E. Removing first keeps goods from standing in the list twice.
    m_arrGoods.erase(std::remove_if(m_arrGoods.begin(), m_arrGoods.end(),
                                    [&inReply](CGoods* pGoods) { return inReply.count(pGoods); }),
                     m_arrGoods.end());
    // A start past the list's end (the group shrank meanwhile) appends.
    const size_t nAt =
        std::min(static_cast<size_t>(std::max<int>(0, m_pRequest->m_nFirst)), m_arrGoods.size());
    m_arrGoods.insert(m_arrGoods.begin() + static_cast<std::ptrdiff_t>(nAt), reply.begin(),
                      reply.end());
    AssignGoodsToCells();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// ---- Keys and wheel -------------------------------------------------------------------------

void CBlockMultiView::AfterPaging()
{
    m_nSelectedCell = 0;
    AssignGoodsToCells();
    // Index 0 counts as a multiple too, so wrapping round to the start or paging back to it asks
    // for a fresh order.
    if (!IsUserGroup() && m_nFirstIndex % kRequestRows == 0)
        _RequestData();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockMultiView::ToggleChartMode()
{
    WPARAM wDataType = 4;
    LPARAM lPeriod = 1;
    if (m_nChartMode == MODE_KLINE)
    {
        SetChartMode(MODE_MINUTE);
        wDataType = 2;
        lPeriod = 0;
    }
    else
        SetChartMode(MODE_KLINE);
    // The page is told through a posted message, so it handles the change after this call has
    // returned. Minute charts are reported as 2 and 0, K-lines as 4 and 1.
    if (m_pPage && m_pPage->GetSafeHwnd())
        m_pPage->PostMessage(WM_MULTIVIEW_PERIOD, wDataType, lPeriod);
}

void CBlockMultiView::OpenSelectedCell()
{
    if (m_nSelectedCell < 0 || m_nSelectedCell >= static_cast<int>(m_arrMinute.size()))
        return;
    // The minute chart is read in either mode, because AssignGoodsToCells gives both charts of a
    // cell the same goods.
    const DWORD dwGoodsID = m_arrMinute[static_cast<size_t>(m_nSelectedCell)]->m_dwGoodsID;
    if (dwGoodsID == 0)
        return;
    // Used when the context is not a CXContext; otherwise the chart page opens with the data type
    // and period of the context.
    short nDataType = 2;
    short nPeriod = 0;
    if (auto* pContext = dynamic_cast<CXContext*>(m_pContext))
    {
        nDataType = pContext->m_nDataType;
        nPeriod = pContext->m_nPeriod;
    }
    // On the heap because the message is handled after this method has ended. Once posted, the map
    // belongs to the receiver.
    auto* pParams = new PageParamMap;
    CString str;
    str.Format("%d", static_cast<int>(dwGoodsID));
    (*pParams)["goodsid"] = str;
    str.Format("%d", static_cast<int>(nDataType));
    (*pParams)["datatype"] = str;
    str.Format("%d", static_cast<int>(nPeriod));
    (*pParams)["period"] = str;
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    // Nobody took the map: it is still ours.
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

BOOL CBlockMultiView::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const int n = GetCellCount();
    switch (nChar)
    {
    case VK_PRIOR:
        // Paging back stops at 0 and does not wrap, so from index 4 with 6 cells it goes to 0.
        m_nFirstIndex = std::max(0, m_nFirstIndex - n);
        AfterPaging();
        return TRUE;
    case VK_NEXT:
        m_nFirstIndex += n;
        // Paging forward wraps: with 14 goods and 6 cells the first index runs 0, 6, 12 and then 0
        // again, since 18 is past the end.
        if (m_nFirstIndex >= m_group.GetGoodsCount())
            m_nFirstIndex = 0;
        AfterPaging();
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
        // The selection stops at the first and last cell and does not turn the page.
        m_nSelectedCell = std::clamp(m_nSelectedCell + (nChar == VK_LEFT ? -1 : 1), 0, n - 1);
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return TRUE;
    case VK_UP:
    case VK_DOWN:
        // Zoom in or out every K-line cell.
        if (m_nChartMode != MODE_KLINE)
            return FALSE;
        for (size_t i = 0; i < m_arrKLine.size() && static_cast<int>(i) < n; ++i)
            m_arrKLine[i]->HandleKeyDown(nChar, nRepCnt, nFlags);
        return TRUE;
    case VK_RETURN:
        OpenSelectedCell();
        return TRUE;
    case VK_F5:
        ToggleChartMode();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CBlockMultiView::HandleMouseWheel(UINT nFlags, short zDelta, CPoint)
{
    // A turn toward the user goes forward.
    return HandleKeyDown(zDelta < 0 ? VK_NEXT : VK_PRIOR, 1, nFlags);
}

// ---- Framework calls ------------------------------------------------------------------------

void CBlockMultiView::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    if (nFlag == 0)
        return;
    for (int i = 0; i < GetCellCount(); ++i)
    {
        if (static_cast<size_t>(i) < m_arrMinute.size())
            m_arrMinute[static_cast<size_t>(i)]->OnAfterLogin(nFlag);
        if (static_cast<size_t>(i) < m_arrKLine.size())
            m_arrKLine[static_cast<size_t>(i)]->OnAfterLogin(nFlag);
    }
}

void CBlockMultiView::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    // Runs over the whole lists, so cells hidden by a smaller grid already have the new skin when
    // they are shown again.
    for (CBlockDynamic* pChart : m_arrMinute)
        pChart->OnSkinChanged();
    for (CBlockKLine* pChart : m_arrKLine)
        pChart->OnSkinChanged();
}

LRESULT CBlockMultiView::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT lResult = CBlockWnd::DoMessage(nMsg, wParam, lParam);
    // The charts belong to no page, so page broadcasts reach them only through this forwarding.
    // Their results are dropped and the base's result is returned.
    for (CBlockDynamic* pChart : m_arrMinute)
        pChart->DoMessage(nMsg, wParam, lParam);
    for (CBlockKLine* pChart : m_arrKLine)
        pChart->DoMessage(nMsg, wParam, lParam);
    if (nMsg == WM_CHART_WATCHLIST_CHANGED && m_group.m_strName == GROUP_NAME_WATCHLIST)
    {
        // Order matters: the group reloads its goods, the list is rebuilt from it, and only then
        // is the first index checked against the new count. If goods were removed and the index is
        // now past the end, the grid returns to the start.
        m_group.LoadGoods();
        RebuildGoodsList();
        if (m_nFirstIndex >= m_group.GetGoodsCount())
            m_nFirstIndex = 0;
        AssignGoodsToCells();
    }
    return lResult;
}

void CBlockMultiView::SelectCellOf(WPARAM wChart)
{
    // A chart posts itself as the chart block it is.
    auto isChart = [wChart](CBlockChart* pChart)
    { return reinterpret_cast<WPARAM>(pChart) == wChart; };
    // The value is only compared with the addresses of the charts and never dereferenced, so one
    // that matches no cell does nothing. Either chart of a cell selects that cell.
    for (size_t i = 0; i < std::max(m_arrMinute.size(), m_arrKLine.size()); ++i)
    {
        if ((i < m_arrMinute.size() && isChart(m_arrMinute[i])) ||
            (i < m_arrKLine.size() && isChart(m_arrKLine[i])))
        {
            m_nSelectedCell = static_cast<int>(i);
            // The page's keys go to the grid again, not to the clicked chart.
            if (m_pPage)
                m_pPage->SetActiveBlock(this);
            Invalidate(FALSE);
            return;
        }
    }
}

void CBlockMultiView::Draw(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    CViewBackgroundPainter::getInstance()->Fill(pDC, rcClient);
    CResourceManager* pResources = CResourceManager::getInstance();
    CBrush brLight(GetSkinColor("border_line_light"));
    CBrush brDark(GetSkinColor("border_line_dark"));
    CBrush brSelInner(pResources->GetAppColor("color_ex15"));
    CBrush brSelOuter(pResources->GetAppColor("color_ex16"));
    for (int i = 0; i < GetCellCount() && static_cast<size_t>(i) < m_arrMinute.size(); ++i)
    {
        CBlockDynamic* pChart = m_arrMinute[static_cast<size_t>(i)];
        if (!pChart->GetSafeHwnd())
            continue;
        CRect rc;
        pChart->GetWindowRect(&rc);
        ScreenToClient(&rc);
        const bool bSelected = i == m_nSelectedCell;
        // Two one-pixel frames are drawn around the chart, outside its window. A chart at 2, 4,
        // 262, 294 gets an inner frame of 1, 3, 264, 296 and an outer one of 0, 2, 265, 297. The
        // next cell starts at 270 and its outer frame at 268, so neighbours do not overlap in the
        // gap of 8.
        rc.left -= 1;
        rc.top -= 1;
        rc.right += 2;
        rc.bottom += 2;
        pDC->FrameRect(&rc, bSelected ? &brSelInner : &brLight);
        rc.InflateRect(1, 1);
        pDC->FrameRect(&rc, bSelected ? &brSelOuter : &brDark);
    }
}

LRESULT CBlockMultiView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        // The base reports a failed creation with -1; no cells are made then, and the result is
        // passed on so that Windows gives up the window.
        if (lResult == -1)
            return -1;
        SetGrid(m_nRows, m_nCols);
        return lResult;
    }
    case WM_SIZE:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        // After the base has handled the new size. The layout works from the client rectangle, and
        // the goods are then handed out again.
        LayoutCells();
        AssignGoodsToCells();
        return lResult;
    }
    case WM_SHOWWINDOW:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        // The charts follow the block's own visibility, and on showing only those of the current
        // mode come back.
        ShowCurrentCharts(wParam != 0);
        return lResult;
    }
    case WM_CHART_CLICKED:
        SelectCellOf(wParam);
        return 0;
    default:
        break;
    }
    // The cells' other notes to their page (zoom, layout) have no page to reach here: the
    // grid's own broadcasts arrive through DoMessage, not as window messages.
    if (message >= WM_USER && message < 0xC000)
        return 0;
    return CBlockWnd::WindowProc(message, wParam, lParam);
}
