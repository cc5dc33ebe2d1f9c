/*
 * Shows the boards of the selected stock from a network reply, not from a goods list. A change of
 * stock drops the pending request, empties the rows and, if the block is visible, sends a new
 * request. The reply arrives in OnSockDataRefreshed, which fills m_arrGroups and m_nRowCount;
 * drawing and clicks then turn a row and column into a board or a stock through GetRelateCell.
 * m_pGroupRequest marks the one request whose reply counts. The grid holds its own copy of the row
 * count, so a change to m_nRowCount has to be copied there and followed by RecalcLayout.
 */
#include "quotes/grid/BlockRelateGroup.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldText.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/overview/BlockIndexInfoGrid.h"
#include "shell/pages/XContext.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockRelateGroup, CBlockGrid)

namespace relategroup
{

// The statistics the list shows: the board's name, its change (10) and its leading stock (18).
constexpr short kStatChange = 10;
constexpr short kStatLeader = 18;
// Skin cursor slots: the arrow and the open hand.
constexpr int kArrowCursor = 0;
constexpr int kHandCursor = 8;

COLORREF RelateColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// A change in hundredths of a percent: signed, two decimals (one beyond ±99.99), "0.00" for
// none; the "%" goes to the second text.
void FormatChange(INT64 nValue, CFieldValueText& text)
{
    // Zero is handled apart because the plus flag would print it as "+0.00". Otherwise a raw 1234
    // gives "+12.34", -5 gives "-0.05" and 12340 gives "+123.4".
    if (nValue == 0)
        text.m_strText = "0.00";
    else if (nValue > 9999 || nValue < -9999)
        text.m_strText.Format("%+.01f", static_cast<double>(nValue) / 100.0);
    else
        text.m_strText.Format("%+.02f", static_cast<double>(nValue) / 100.0);
    text.m_strUnit = "%";
    text.m_clr = RelateColour(nValue > 0 ? "rise" : (nValue < 0 ? "fall" : "equal"));
}

void SetSkinCursor(int nSlot)
{
    // A slot without a skin cursor falls back to the system arrow, since SetCursor with null would
    // take the pointer off the screen.
    HCURSOR hCursor = GetSkinCursorSlot(nSlot);
    if (!hCursor)
        hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    ::SetCursor(hCursor);
}

} // namespace relategroup

using namespace relategroup;

CBlockRelateGroup::~CBlockRelateGroup()
{
    // The base's destructor would only drop a request of its own kind.
    _DeleteSocketData();
}

void CBlockRelateGroup::SetParamers(const PageParamMap& params)
{
    CBlockGrid::SetParamers(params);
    m_margins.Read(*this);
    // An absent sort parameter keeps the current value. Both values only travel with the next
    // request; rows already shown are not sorted again here.
    const CString strSort = _GetParameter("group_sort");
    if (!strSort.IsEmpty())
        m_cGroupSortDir = static_cast<signed char>(atoi(strSort));
    const CString strSortID = _GetParameter("group_sort_id");
    if (!strSortID.IsEmpty())
        m_nGroupSortID = static_cast<short>(atoi(strSortID));
    // The base counts a goods list this block does not have.
    m_grid.m_nRowCount = m_nRowCount;
    m_grid.RecalcLayout();
}

void CBlockRelateGroup::Draw(CDC* pDC)
{
    DrawWithMargins(pDC);
}

void CBlockRelateGroup::SetRect(const CRect& rc)
{
    SetRectWithin(rc, m_margins);
}

int CBlockRelateGroup::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID != m_dwShownGoodsID)
    {
        // The old request goes first, so a late reply for the previous stock cannot fill the new
        // list. The id is stored before _RequestData, which copies it into the request. A hidden
        // block only remembers the id and sends nothing.
        _DeleteSocketData();
        m_dwShownGoodsID = dwGoodsID;
        PrepareFields();
        if (IsVisible())
            _RequestData();
    }
    return CBlockWnd::SetGoods(dwGoodsID);
}

void CBlockRelateGroup::PrepareFields()
{
    // The fields are added only to an empty array, so repeated calls do not pile up duplicates and
    // a list set beforehand is kept.
    if (m_arrFields.GetSize() == 0)
    {
        for (short nField : {short(-1), kStatChange, kStatLeader})
        {
            CGroupField field;
            field.m_nFieldID = nField;
            m_arrFields.Add(field);
        }
    }
    m_arrGroups.clear();
    m_nRowCount = 0;
    m_grid.m_nRowCount = 0;
    m_grid.RecalcLayout();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockRelateGroup::_RequestData()
{
    auto* pContext = dynamic_cast<CXContext*>(m_pContext);
    // Only on a working link: otherwise the rows shown stay.
    if (!pContext || !IsVisible() || !pContext->m_pNetwork ||
        pContext->m_pNetwork->GetState() != WQC_STATE_CONNECTED)
        return;
    // Reached only once the link has proved usable, so a failed check above leaves the earlier
    // request in place as well as the rows.
    _DeleteSocketData();
    m_pGroupRequest = new (std::nothrow) CDS_GroupRelateData;
    if (!m_pGroupRequest)
        return;
    // This reference is the block's own, given back in _DeleteSocketData. It keeps m_pGroupRequest
    // valid even after the refused branch below releases the other one.
    m_pGroupRequest->AddRef();
    m_pGroupRequest->AddListener(this);
    if (OnRequestGroupRelateData(m_pGroupRequest))
    {
        m_pGroupRequest->SetStatus(1);
        pContext->m_pNetwork->Send(m_pGroupRequest);
    }
    else
    {
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_INFO,
            "CBlockGroup::_RequestData.OnRequestGroupRelateData 返回false\r\n");
        // No connection took the reference a new request carries for it.
        m_pGroupRequest->Release();
    }
}

BOOL CBlockRelateGroup::OnRequestGroupRelateData(CDS_GroupRelateData* pRequest)
{
    // Refuses a request that is not the block's current one, a block with no stock yet (id 0), and
    // a request already filled for this stock, so filling the same request twice returns FALSE the
    // second time.
    if (!pRequest || pRequest != m_pGroupRequest || m_dwShownGoodsID == 0 ||
        m_dwShownGoodsID == pRequest->m_dwGoodsID)
        return FALSE;
    pRequest->m_dwGoodsID = m_dwShownGoodsID;
    pRequest->m_arrField.Copy(m_arrFields);
    pRequest->m_cDirection = m_cGroupSortDir;
    pRequest->m_nSortField = m_nGroupSortID;
    return TRUE;
}

void CBlockRelateGroup::_DeleteSocketData()
{
    // The base call stands before the null check, so the base's request is dropped even when this
    // block has none of its own.
    CBlockGrid::_DeleteSocketData();
    if (!m_pGroupRequest)
        return;
    // The listener is removed before the reference is given back: the request may live on under
    // another holder and must not call a block that has let go of it. Clearing the pointer makes a
    // second call harmless.
    m_pGroupRequest->RemoveListener(this);
    m_pGroupRequest->SetStatus(4);
    m_pGroupRequest->Release();
    m_pGroupRequest = nullptr;
}

LRESULT CBlockRelateGroup::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The base's goods-table message reloads a goods list this block does not have.
    if (nMsg == WM_GRID_REPAINT_ALL)
        return CBlockGrid::DoMessage(nMsg, wParam, lParam);
    return 0;
}

void CBlockRelateGroup::OnSockDataRefreshed(CNetworkData* pData)
{
    // A reply to a request that has since been replaced is ignored.
    if (!m_pGroupRequest || pData != m_pGroupRequest)
        return;
    m_arrGroups.clear();
    for (INT_PTR i = 0; i < m_pGroupRequest->m_arrResult.GetSize(); ++i)
        m_arrGroups.push_back(m_pGroupRequest->m_arrResult[i]);
    // The list may be longer than the row count: with GROUP_MAX_GOODS + 5 boards, the last five
    // stay in m_arrGroups but get no row. The cap is applied before the cast to short.
    m_nRowCount = static_cast<short>(std::min<size_t>(m_arrGroups.size(), GROUP_MAX_GOODS));
    m_grid.m_nRowCount = m_nRowCount;
    m_grid.RecalcLayout();
    if (::IsWindow(m_hWnd) && IsVisible())
        Invalidate(FALSE);
}

void CBlockRelateGroup::OnFirstRowChanged(CGridUI*, int, int)
{
    // Every board is here already: scrolling only repaints.
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

CRelateCell CBlockRelateGroup::GetRelateCell(int nRow, int nCol) const
{
    // Returns an empty cell for a row out of range, a null board or a column without a source, so
    // callers test the result instead of checking positions first.
    CRelateCell cell;
    if (nRow < 0 || nRow >= m_nRowCount || nRow >= static_cast<int>(m_arrGroups.size()))
        return cell;
    CGroup* pGroup = m_arrGroups[static_cast<size_t>(nRow)];
    if (!pGroup)
        return cell;
    switch (nCol)
    {
    case 0:
    case 1:
        cell.m_pGroup = pGroup;
        cell.m_dwGoodsID = MakeGoodsID(MARKET_BLOCK, pGroup->m_dwGroupID);
        if (nCol == 1)
        {
            // The value is read for column 1 only; in column 0 m_nValue stays 0.
            cell.m_nValue = pGroup->GetStatValue(kStatChange).GetValue();
            cell.m_bValue = TRUE;
        }
        break;
    case 3:
    case 4:
    {
        // The goods-id statistics hold the id itself as their raw word.
        const DWORD dwLeader = pGroup->GetStatValue(kStatLeader).GetRawData();
        CGoodsTable* pTable = GetGoodsTable();
        // The id is kept even when the goods table has no such stock. The cell then counts as
        // empty for drawing, yet a click can still open the stock by its id.
        cell.m_pGoods = dwLeader && pTable ? pTable->GetGoods(dwLeader, FALSE) : nullptr;
        cell.m_dwGoodsID = dwLeader;
        break;
    }
    default:
        break;
    }
    return cell;
}

void CBlockRelateGroup::DrawGridBack(CGridUI* pGrid, CDC* pDC, int l, int t, int r, int b)
{
    CBlockGrid::DrawGridBack(pGrid, pDC, l, t, r, b);
    // The text goes on after the base has painted the background, which would otherwise cover it.
    if (pGrid && m_arrGroups.empty())
        DrawGridNoDataText(pDC, m_grid.m_rc);
}

void CBlockRelateGroup::DrawRowBack(CGridUI* pGrid, CDC* pDC, int nRow, int l, int t, int r, int b,
                                    bool bSelected)
{
    if (!m_arrGroups.empty())
        CBlockGrid::DrawRowBack(pGrid, pDC, nRow, l, t, r, b, bSelected);
}

void CBlockRelateGroup::DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b)
{
    // The column check guards the m_arrColumns index below; GetRelateCell checks rows but knows
    // nothing of how many columns exist.
    if (m_arrGroups.empty() || nRow < 0 || nRow >= m_nRowCount || nCol < 0 ||
        nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const CRelateCell cell = GetRelateCell(nRow, nCol);
    if (cell.IsEmpty())
        return;
    const CGridColumn& column = m_arrColumns[nCol];
    CFieldValueText text;
    text.m_clr = RelateColour("equal");
    // The order matters: a row number wins over the cell's source, and a stock formats whatever
    // field its column names. Only board cells reach the -140 and -1 cases. A field matching no
    // case leaves the text blank.
    if (column.IsRowNumber())
        text.m_strText.Format("%d", nRow + 1);
    else if (column.m_strTitle.IsEmpty() && column.m_nFieldID == 0)
        return;
    else if (cell.m_pGoods)
        GetFieldText(cell.m_pGoods, column.m_nFieldID, text.m_strText, text.m_strUnit, text.m_clr,
                     FIELD_MODE_NORMAL, cell.m_nValue);
    else if (column.m_nFieldID == -140)
        FormatChange(cell.m_nValue, text);
    else if (column.m_nFieldID == -1)
    {
        // m_pGroup cannot be null here: the cell is not empty and has no stock, so it must have a
        // board.
        text.m_strText = cell.m_pGroup->GetName();
        text.m_clr = RelateColour("stockname");
    }
    if (cell.m_dwGoodsID == 0)
        return;
    AdjustCellColor(column.m_nFieldID, cell.m_dwGoodsID, text);
    pDC->SetTextColor(text.m_clr);
    DrawValueText(pDC, column, RECT{l, t, r - 4, b}, text);
}

void CBlockRelateGroup::OnSelectRow(CGridUI*, int nRow, int nCol, int, int)
{
    // Only the two name columns open anything; clicks on the figures beside them do nothing.
    if (nCol != 0 && nCol != 3)
        return;
    // The board, or its leading stock (also one the goods table does not know yet).
    const CRelateCell cell = GetRelateCell(nRow, nCol);
    if (cell.m_dwGoodsID == 0)
        return;
    const auto* pContext = dynamic_cast<const CXContext*>(m_pContext);
    PostToPage(WM_RELATEGROUP_OPENGOODS, cell.m_dwGoodsID,
               static_cast<LPARAM>(pContext ? pContext->m_dwZXGGroupID : 0));
}

void CBlockRelateGroup::OnMouseMoveCell(CGridUI* pGrid, int nPageRow, int nCol, int x, int y)
{
    // The mouse row counts from the top of the visible page, so the first visible row is added:
    // page row 2 with first row 10 is list row 12. The sign test uses nPageRow, because a negative
    // page row could still give a valid list row after scrolling.
    const int nRow = nPageRow + m_grid.GetFirstRow();
    const bool bLink = nPageRow >= 0 && (nCol == 0 || nCol == 3) && nRow < m_nRowCount &&
                       nRow < static_cast<int>(m_arrGroups.size());
    SetSkinCursor(bLink ? kHandCursor : kArrowCursor);
    CBlockGrid::OnMouseMoveCell(pGrid, nPageRow, nCol, x, y);
}

CBlockWnd* NewBlockRelateGroup(CPage* pPage, CPageItem* pItem)
{
    // Gives null when memory runs out instead of throwing, so the caller has to check the result.
    return new (std::nothrow) CBlockRelateGroup(pPage, pItem);
}
