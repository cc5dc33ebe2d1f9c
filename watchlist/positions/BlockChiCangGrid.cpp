/*
 * Turns the trade store's holdings into grid rows and works out value, cost and gain from each
 * holding and its goods' price. A change of holdings rebuilds the rows in the order of the sort
 * column, hands them to the base grid, refreshes the plan flags and, if the grid is visible,
 * requests quotes. The store's order and computed orders are made here and sent as an explicit
 * list; other sorts are left to the server. m_holdings is looked up by goods id but m_arrFlags by
 * row index, so the flags must be refreshed whenever m_arrRows changes.
 */
#include "watchlist/positions/BlockChiCangGrid.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/GridData.h"
#include "core/text/NumberFormat.h"
#include "core/text/SortArrayNew.h"
#include "platform/wqframe/ResourceManager.h"
#include "trade/DataUserTrade.h"
#include "trade/TradePlanManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
COLORREF ChiCangGridColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* ChiCangGridFont(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

// A computed value with the goods it belongs to, ordered by the value; two values within
// 0.0000001 of each other count as equal.
struct CSortGoods
{
    double m_dValue = 0;
    DWORD m_dwGoodsID = 0;
    bool operator<(const CSortGoods& other) const { return m_dValue < other.m_dValue; }
    bool operator==(const CSortGoods& other) const
    {
        // Looser than operator<: 1.00000001 and 1.00000002 are equal here, yet operator< still
        // puts the first before the second.
        return std::fabs(m_dValue - other.m_dValue) < 0.0000001;
    }
};

CString ChiCangVolumeText(double dValue)
{
    // The cast cuts the fraction before formatting, so 12345.67 is formatted as 12345.
    CString strNumber, strUnit;
    FormatVolume(static_cast<__int64>(dValue), strNumber, strUnit);
    return strNumber + strUnit;
}

// The bound is wider than IsComputedField's range of -8204 to -8200: -8201 and -9993 both pass,
// -7999 does not.
bool ChiCangSortKeptAsList(short nSort)
{
    // The store's order (-1) and the computed orders go as an explicit list.
    return nSort == GRID_HANDLE_FIELD || nSort < -7999;
}
} // namespace

CBlockChiCangGrid::CBlockChiCangGrid(CPage* pPage, CPageItem* pItem) : CBlockGrid(pPage, pItem)
{
    m_bFullRequest = 1;
    m_bServerGroup = 0;
    // The same field and direction that OnHoldingsChanged restores on a reset: rows in the order
    // the store gives them.
    m_group.m_nSortField = GRID_HANDLE_FIELD;
    m_group.m_cDirection = 0;
}

CBlockChiCangGrid::~CBlockChiCangGrid() = default;

void CBlockChiCangGrid::SetParamers(const PageParamMap& params)
{
    CBlockGrid::SetParamers(params);
    // The store may have loaded before the page was made: its 3180 came before this grid.
    OnHoldingsChanged(1, 1);
}

short CBlockChiCangGrid::FieldOf(int nCol) const
{
    // A column outside the list yields 0, which matches none of the negative ids the callers test
    // for, so they can pass a column on without checking it first.
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return 0;
    return m_arrColumns[nCol].m_nFieldID;
}

// ---- Values --------------------------------------------------------------------------------

double CBlockChiCangGrid::ComputedValue(short nField, const CChiCangData& holding,
                                        const CGoods& goods)
{
    // A price in field 4 below 0.000001 counts as missing and field 0 stands in, so a holding is
    // not valued at zero merely because its latest price has not come.
    double dPrice = goods.GetDoubleValue(4);
    if (dPrice < 0.000001)
        dPrice = goods.GetDoubleValue(0);
    const double dCost = holding.m_dCostPrice;
    const double dShares = holding.m_nShares;
    // With 500 shares bought at 10.00 and a price of 12.00, the value is 6000, the gain 1000 and
    // the gain percentage 12 * 100 / 10 - 100 = 20.
    switch (nField)
    {
    case CHICANG_FIELD_VALUE:
        return dPrice * dShares;
    case CHICANG_FIELD_SHARES:
        return dShares;
    case CHICANG_FIELD_COST:
        return dCost;
    case CHICANG_FIELD_GAIN_PERCENT:
        // A cost of 0 (shares given away) has no percentage.
        return dCost > 0.000001 ? dPrice * 100 / dCost - 100 : 0;
    case CHICANG_FIELD_GAIN:
        return (dPrice - dCost) * dShares;
    default:
        return 0;
    }
}

CString CBlockChiCangGrid::ComputedText(short nField, double dValue)
{
    CString str;
    switch (nField)
    {
    case CHICANG_FIELD_VALUE:
        // Below 10000 the cents are kept, as in 9999.50; from 10000 on the whole part goes through
        // FormatVolume with its unit.
        if (dValue < 10000)
            str.Format("%.2f", dValue);
        else
            str = ChiCangVolumeText(dValue);
        break;
    case CHICANG_FIELD_SHARES:
        str = ChiCangVolumeText(dValue);
        break;
    case CHICANG_FIELD_COST:
        str.Format("%.2f", dValue);
        break;
    case CHICANG_FIELD_GAIN_PERCENT:
        str.Format("%.2f%%", dValue);
        break;
    case CHICANG_FIELD_GAIN:
        // The limit applies on both sides of zero: -9999.50 keeps its cents, while -10000 already
        // takes the volume form.
        if (dValue > -10000 && dValue < 10000)
            str.Format("%.2f", dValue);
        else
            str = ChiCangVolumeText(dValue);
        break;
    default:
        break;
    }
    return str;
}

// ---- Rows ----------------------------------------------------------------------------------

void CBlockChiCangGrid::RebuildRows()
{
    // Both lists are emptied before the store is asked, so an absent store or a failed read leaves
    // no rows in the group instead of the old ones.
    m_group.m_arrGoods.RemoveAll();
    m_group.m_arrGoodsID.RemoveAll();
    CDataUserTrade* pStore = CDataUserTrade::GetInstance();
    std::vector<CChiCangData> holdings;
    if (!pStore || !pStore->GetHoldings(holdings))
        return;
    CGoodsTable* pTable = GetGoodsTable();
    // Holds pointers into the local holdings vector, which must therefore not be changed until the
    // last loop has run.
    std::vector<const CChiCangData*> ordered;
    const short nSort = m_group.m_nSortField;
    if (IsComputedField(nSort))
    {
        // The direction has to become a 0 or 1 for the sorted array: -1 gives 0, any other value
        // gives 1. Holdings without a goods in the table drop out here, as there is no price to
        // compute with.
        CSortArrayNew<CSortGoods> sorted(m_group.m_cDirection == -1 ? 0 : 1);
        for (const CChiCangData& holding : holdings)
            if (CGoods* pGoods = pTable->GetGoods(holding.m_dwGoodsID, FALSE))
                sorted.Insert(
                    CSortGoods{ComputedValue(nSort, holding, *pGoods), holding.m_dwGoodsID});
        // The sorted entries carry just the value and the id, so each id is matched back to its
        // holding; the first match ends the search.
        for (INT_PTR i = 0; i < sorted.GetSize(); ++i)
            for (const CChiCangData& holding : holdings)
                if (holding.m_dwGoodsID == sorted[i].m_dwGoodsID)
                {
                    ordered.push_back(&holding);
                    break;
                }
    }
    else
    {
        for (const CChiCangData& holding : holdings)
            ordered.push_back(&holding);
    }
    for (const CChiCangData* pHolding : ordered)
    {
        // This copy is what DrawCell computes from, so painting does not have to ask the store.
        m_holdings[pHolding->m_dwGoodsID] = *pHolding;
        // A goods missing from the table gets no row. Both lists are added to together, which
        // keeps their indexes in step.
        if (CGoods* pGoods = pTable->GetGoods(pHolding->m_dwGoodsID, FALSE))
        {
            m_group.m_arrGoods.Add(pGoods);
            m_group.m_arrGoodsID.Add(pHolding->m_dwGoodsID);
        }
    }
}

void CBlockChiCangGrid::RefreshPlanFlags()
{
    // Sized to the rows and zeroed first, so a missing plan manager leaves valid flags that show
    // no marks.
    m_arrFlags.assign(m_arrRows.size(), 0);
    CTradePlanManager* pPlans = CTradePlanManager::GetInstance();
    if (!pPlans)
        return;
    for (size_t i = 0; i < m_arrRows.size(); ++i)
    {
        CTradePlanData plan;
        if (m_arrRows[i] && pPlans->GetActivePlan(static_cast<int>(m_arrRows[i]->GetID()), plan))
            m_arrFlags[i] = FLAG_PLAN;
    }
}

// The order of steps matters: the sort is reset before RebuildRows reads it, and the rows are set
// before RefreshPlanFlags sizes its flags by them. A non-zero lParam keeps the current sort.
void CBlockChiCangGrid::OnHoldingsChanged(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0)
    {
        m_group.m_nSortField = GRID_HANDLE_FIELD;
        m_group.m_cDirection = 0;
    }
    RebuildRows();
    SetRows(m_group.m_arrGoods);
    RefreshPlanFlags();
    _DeleteSocketData();
    m_bFullRequest = 1;
    const int nCount = static_cast<int>(m_arrRows.size());
    // A non-zero wParam starts again at the top with the first row selected. Otherwise the
    // selected index stays and is only pulled back into range: with row 4 selected and three rows
    // left, row 2 becomes selected. An empty grid selects -1.
    if (wParam != 0)
    {
        m_grid.ScrollToTop();
        m_grid.SetCurSel(nCount > 0 ? 0 : -1);
    }
    else if (nCount == 0)
        m_grid.SetCurSel(-1);
    else if (m_grid.GetCurSel() >= nCount)
        m_grid.SetCurSel(nCount - 1);
    m_grid.m_nRowCount = nCount;
    m_grid.RecalcLayout();
    // A hidden grid updates its rows and flags but sends nothing from here.
    if (IsVisible())
        _RequestData();
    // Comes after the selection has been settled, so that the page is told of the final row.
    NotifySelGoods();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

LRESULT CBlockChiCangGrid::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg)
    {
    case WM_CHICANG_CHANGED:
        OnHoldingsChanged(wParam, lParam);
        break;
    case WM_CHICANG_PLANS_CHANGED:
        // A plan change alters the marks alone; rows, sort and selection stay as they are.
        RefreshPlanFlags();
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        break;
    case WM_GRID_REPAINT_ALL:
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        break;
    default:
        break;
    }
    return 0;
}

// ---- Request and replies -------------------------------------------------------------------

BOOL CBlockChiCangGrid::OnRequestGridData(CDS_GridData* pRequest)
{
    // The base fills the request first, because the lines below overwrite parts of it.
    const BOOL bSend = CBlockGrid::OnRequestGridData(pRequest);
    // Asks for the whole list from row 0 instead of the visible part: 30 holdings make a request
    // of 30 rows.
    pRequest->m_nStart = 0;
    pRequest->m_nRows = static_cast<short>(m_arrRows.size());
    if (ChiCangSortKeptAsList(m_group.m_nSortField))
    {
        // The rows keep the order made here.
        pRequest->m_nSortField = GROUP_SORT_BY_VALUE;
        pRequest->m_cDirection = 0;
        pRequest->m_cExplicitList = 1;
        pRequest->m_cSendGoodsSet = 1;
        // Whatever the base put in the list is replaced by the rows in their present order,
        // without null entries.
        pRequest->m_arrGoods.clear();
        for (CGoods* pGoods : m_arrRows)
            if (pGoods)
                pRequest->m_arrGoods.push_back(pGoods);
    }
    return bSend;
}

void CBlockChiCangGrid::NotifySelGoods()
{
    // With no row to select, a visible grid posts CHICANG_EMPTY_GOODS after the base's own notice,
    // so the page still has a goods to follow.
    CBlockGrid::NotifySelGoods();
    if (IsVisible() && m_arrRows.empty())
        PostToPage(WM_GRID_SELGOODS, CHICANG_EMPTY_GOODS, 0);
}

void CBlockChiCangGrid::OnSockDataRefreshed(CNetworkData* pData)
{
    // A reply to anything but the current request is ignored, as it may belong to an earlier set
    // of rows.
    if (!m_pRequest || pData != m_pRequest)
        return;
    // A list sent in the order made here comes back in the server's order (the default order
    // by goods id): its page brings quotes, not an order, and the rows stay.
    const bool bOwnOrder = ChiCangSortKeptAsList(m_group.m_nSortField);
    // Copied before the base handles the reply, since that call may reorder m_arrRows.
    const std::vector<CGoods*> arrBefore = m_arrRows;
    CBlockGrid::OnSockDataRefreshed(pData);
    // The old order returns only if the reply holds the same goods: rows 1, 2, 3 coming back as 3,
    // 1, 2 are restored, but a reply with just 1 and 2 keeps the base's rows. The selection is
    // then set again for the restored order.
    if (bOwnOrder && m_arrRows != arrBefore &&
        std::is_permutation(m_arrRows.begin(), m_arrRows.end(), arrBefore.begin(), arrBefore.end()))
    {
        m_arrRows = arrBefore;
        SelectCurGoods();
    }
    // The flags go by row index, so they are worked out again for the final order.
    RefreshPlanFlags();
    PostToPage(WM_CHICANG_QUOTES, 0, 0);
}

// ---- Painting ------------------------------------------------------------------------------

void CBlockChiCangGrid::Draw(CDC* pDC)
{
    // Until there is a request as well as at least one row, the empty view with its hint is drawn
    // instead of the grid.
    if (m_pRequest && !m_arrRows.empty())
    {
        pDC->SetBkMode(TRANSPARENT);
        m_grid.Draw(pDC);
        return;
    }
    DrawEmptyView(pDC);
}

void CBlockChiCangGrid::DrawEmptyView(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, ChiCangGridColour("gridback"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOld = pDC->SelectObject(ChiCangGridFont("largetext"));
    pDC->SetTextColor(ChiCangGridColour("stockname"));
    // In a client area 400 high the middle is 200: the heading ends at 170, and the hint below is
    // centred on 200.
    const int nMiddle = (rc.top + rc.bottom) / 2;
    RECT rcHead{rc.left, rc.top, rc.right, nMiddle - 30};
    pDC->DrawText("温馨提示：                                    ", &rcHead,
                  DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    RECT rcBody = rc;
    pDC->DrawText("点击“添加持仓股”，即可买入一只股票。", &rcBody,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The caller's font and background mode are put back; the text colour is not.
    if (pOld)
        pDC->SelectObject(pOld);
    pDC->SetBkMode(nOldMode);
}

void CBlockChiCangGrid::DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int nCol, int l, int t, int r,
                                 int b)
{
    const short nField = FieldOf(nCol);
    if (nRow < 0 || nRow >= static_cast<int>(m_arrRows.size()) || !m_arrRows[nRow])
        return;
    if (nField == CHICANG_FIELD_PLAN)
    {
        // The icon is centred on the row: from 20 to 40 it starts at 30 - 6 = 24. LoadIcon returns
        // a shared icon, so it must not be destroyed here.
        if (nRow < static_cast<int>(m_arrFlags.size()) && (m_arrFlags[nRow] & FLAG_PLAN))
            if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(636)))
                ::DrawIconEx(pDC->GetSafeHdc(), l, (t + b) / 2 - kPlanIconSize / 2, hIcon,
                             kPlanIconSize, kPlanIconSize, 0, nullptr, DI_NORMAL);
        return;
    }
    if (!IsComputedField(nField))
    {
        CBlockGrid::DrawCell(pGrid, pDC, nRow, nCol, l, t, r, b);
        return;
    }
    CGoods* pGoods = m_arrRows[nRow];
    // A row without a stored holding leaves its computed cells blank.
    const auto it = m_holdings.find(pGoods->GetID());
    if (it == m_holdings.end())
        return;
    // Worked out afresh at each paint, so a repaint is enough to show a new price.
    const double dValue = ComputedValue(nField, it->second, *pGoods);
    const char* pszColour = "equal";
    // Only the two gain columns are coloured by sign; amounts within 0.000001 of zero count as
    // unchanged, so rounding noise does not tint a cell.
    if (nField == CHICANG_FIELD_GAIN || nField == CHICANG_FIELD_GAIN_PERCENT)
        pszColour = dValue > 0.000001 ? "rise" : (dValue < -0.000001 ? "fall" : "equal");
    CFont* pOld = pDC->SelectObject(ChiCangGridFont("normalint"));
    pDC->SetTextColor(ChiCangGridColour(pszColour));
    RECT rc{l, t, r - 4, b};
    pDC->DrawText(ComputedText(nField, dValue), &rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
}

// ---- Mouse ---------------------------------------------------------------------------------

std::vector<int> CBlockChiCangGrid::ToolbarButtons(DWORD dwGoodsID)
{
    // Selling is offered in every case. Whether buying is offered is found by a trial trade of 100
    // at 10.0 dated today, which is checked here and not stored.
    std::vector<int> arrButtons{ROWTOOL_SELL};
    CUserTradeData trade;
    trade.m_dwGoodsID = dwGoodsID;
    trade.m_nDate = CSystemInfo::GetInstance().m_nCurDate;
    trade.m_nTnum = 0;
    trade.m_dPrice = 10.0;
    trade.m_bySide = 1;
    trade.m_nQuantity = 100;
    CString strMessage;
    CDataUserTrade* pStore = CDataUserTrade::GetInstance();
    // Only the refusal TRADE_REFUSED_HOLDING removes the buy button. Any other refusal may stem
    // from the trial's made-up price or quantity, so it leaves the button in place, as does a
    // missing store.
    if (!pStore || pStore->CheckTrade(trade, strMessage) || strMessage != TRADE_REFUSED_HOLDING)
        arrButtons.push_back(ROWTOOL_BUY);
    return arrButtons;
}

void CBlockChiCangGrid::OnHoverCell(CGridUI*, int nPageRow, int nCol, int x, int y)
{
    // The toolbar belongs to the name column; hovering any other column closes it.
    if (nPageRow < 0 || FieldOf(nCol) != GRID_HANDLE_FIELD || !m_pToolbar)
    {
        DismissToolbar();
        return;
    }
    const RECT rc = m_grid.GetCellRect(nPageRow, nCol);
    // The hover row counts from the first visible row: page row 2 with first row 10 is entry 12 of
    // m_arrRows. GetCellRect takes the page row itself.
    const int nRow = nPageRow + m_grid.GetFirstRow();
    const bool bInside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
    if (nRow >= static_cast<int>(m_arrRows.size()) || !m_arrRows[nRow] || !bInside)
    {
        DismissToolbar();
        return;
    }
    const DWORD dwID = m_arrRows[nRow]->GetID();
    // Anchored at the middle of the cell, 23 pixels above its top, and converted from client to
    // screen coordinates.
    POINT ptShow{(rc.left + rc.right) / 2, rc.top - 23};
    ClientToScreen(&ptShow);
    m_pToolbar->ShowAt(this, dwID, ptShow.x, ptShow.y, ToolbarButtons(dwID));
}

void CBlockChiCangGrid::OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y)
{
    m_bRowChosen = true;
    NotifySelGoods();
    // The click has done its work as a selection by now; the rest concerns a plan mark. Both
    // arrays are checked because their lengths can differ between a row change and the next flag
    // refresh.
    if (FieldOf(nCol) != CHICANG_FIELD_PLAN || nRow < 0 ||
        nRow >= static_cast<int>(m_arrRows.size()) || nRow >= static_cast<int>(m_arrFlags.size()) ||
        m_arrFlags[nRow] == 0 || !m_arrRows[nRow])
        return;
    // Here nRow counts from the start of the list, so the first visible row is subtracted, the
    // reverse of OnHoverCell. The hit area reaches 15 pixels past the cell's right edge.
    RECT rc = m_grid.GetCellRect(nRow - m_grid.GetFirstRow(), nCol);
    rc.right += 15;
    if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom)
        PostToPage(WM_CHICANG_OPEN_PLAN, m_arrRows[nRow]->GetID(), 0);
}

void CBlockChiCangGrid::OnClickTitle(CGridUI* pGrid, int nCol, int x, int y)
{
    const short nField = FieldOf(nCol);
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()) || nField == CHICANG_FIELD_PLAN)
        return;
    // A click on the name title goes back to the store's order: lParam 0 resets the sort, and
    // wParam 0 keeps the scroll position and selected index where possible.
    if (nField == GRID_HANDLE_FIELD)
    {
        DoMessage(WM_CHICANG_CHANGED, 0, 0);
        return;
    }
    if (!IsComputedField(nField))
    {
        CBlockGrid::OnClickTitle(pGrid, nCol, x, y);
        return;
    }
    // A computed order is made here: the rows are rebuilt in it before they are asked for.
    if (m_group.m_nSortField == nField)
        m_group.m_cDirection = m_group.m_cDirection == -1 ? 1 : -1;
    else
    {
        // A newly chosen column starts with direction -1; further clicks on it alternate between 1
        // and -1.
        m_group.m_nSortField = nField;
        m_group.m_cDirection = -1;
    }
    // The sort has to be set by now, since RebuildRows reads it during this call. The non-zero
    // lParam keeps it from being reset.
    DoMessage(WM_CHICANG_CHANGED, 1, 1);
}

void CBlockChiCangGrid::OnMoveColumn(CGridUI* pGrid, int nFrom, int nTo)
{
    const int nColumns = static_cast<int>(m_arrColumns.size());
    const bool bInRange =
        nFrom != nTo && nFrom >= 0 && nTo >= 0 && nFrom < nColumns && nTo < nColumns;
    // The name and plan columns can neither be moved nor have another column dropped on them. It
    // indexes m_arrColumns unchecked, so it is called only once bInRange holds.
    auto fixed = [&](int n)
    {
        const short nField = m_arrColumns[n].m_nFieldID;
        return nField == GRID_HANDLE_FIELD || nField == CHICANG_FIELD_PLAN;
    };
    if (bInRange && (fixed(nFrom) || fixed(nTo)))
    {
        // Refused: the widths the control swaps after this call stay as they were.
        std::swap(m_grid.m_columnWidths[nFrom], m_grid.m_columnWidths[nTo]);
        return;
    }
    CBlockGrid::OnMoveColumn(pGrid, nFrom, nTo);
}

// ---- Keys and messages ---------------------------------------------------------------------

BOOL CBlockChiCangGrid::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The rows mirror the trade store, so Delete is kept from the base grid here as well as in
    // WindowProc.
    if (nChar == VK_DELETE)
        return TRUE;
    return CBlockGrid::HandleKeyUp(nChar, nRepCnt, nFlags);
}

void CBlockChiCangGrid::OnSkinChanged()
{
    if (::IsWindow(m_hWnd))
        CBlockGrid::OnSkinChanged();
}

BOOL CBlockChiCangGrid::PreTranslateMessage(MSG* pMsg)
{
    // A posted trade message passes through here, while a sent one goes straight to WindowProc;
    // both need the forwarding. Returning TRUE stops the dispatch, so a posted message is not
    // forwarded twice.
    if (pMsg && pMsg->hwnd == m_hWnd && pMsg->message == WM_ZXG_TOOL_TRADE)
    {
        PostToPage(WM_CHICANG_TRADE, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CBlockGrid::PreTranslateMessage(pMsg);
}

LRESULT CBlockChiCangGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ZXG_TOOL_TRADE)
    {
        PostToPage(WM_CHICANG_TRADE, wParam, lParam);
        return 0;
    }
    if (message == WM_KEYUP && wParam == VK_DELETE)
        return 0;
    return CBlockGrid::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockChiCangGrid(CPage* pPage, CPageItem* pItem)
{
    // If the allocation fails the result is null and not an exception, so the caller has to check
    // it.
    return new (std::nothrow) CBlockChiCangGrid(pPage, pItem);
}
