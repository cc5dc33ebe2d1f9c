/*
 * Shows the user's watchlist as a quote grid with a column of marks for alarms, notes and trade
 * plans, and lets the user drag, sort and delete rows. m_arrRows holds the goods shown, m_arrMarks
 * one set of bits for each row at the same index, and m_planGoods the ids with plans; code that
 * changes the rows must bring the marks along. A sort field of -1 means the user's own order, the
 * one in which a drag is accepted. A drag saves the group, reloads the grid and then sends the new
 * order as a command, while a delete takes the row out first and puts the rows back if the removal
 * fails.
 */
#include "watchlist/grid/BlockZXGGrid.h"

#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/quotes/GridData.h"
#include "shell/pages/PageRegistry.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanManager.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "watchlist/dialogs/DlgAlarmSetting.h"
#include "watchlist/dialogs/DlgNoteSetting.h"
#include "watchlist/dialogs/DlgZXGDelAlarm.h"

#include <algorithm>
#include <new>

namespace
{
// Only the id is filled in for the lookup, and only the yes or no is used.
bool ZXGGridHasAlarm(DWORD dwGoodsID)
{
    CZXGAlarm alarm;
    alarm.m_dwGoodsID = dwGoodsID;
    return GetAlarm(alarm, FALSE);
}

bool ZXGGridHasNote(DWORD dwGoodsID)
{
    CZXGNote note;
    note.m_dwGoodsID = dwGoodsID;
    return GetNote(note, FALSE);
}

// nNext moves on only when the icon was loaded, so a missing icon leaves no gap. DrawCell passes
// the same variable as x and nNext; x is a copy, so the icon is drawn at the old position. Icons
// from LoadIcon are shared and are not destroyed.
void ZXGGridDrawIcon(CDC* pDC, UINT nID, int x, int y, int& nNext)
{
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nID)))
    {
        ::DrawIconEx(pDC->GetSafeHdc(), x, y, hIcon, CBlockZXGGrid::kMarkSize,
                     CBlockZXGGrid::kMarkSize, 0, nullptr, DI_NORMAL);
        nNext += CBlockZXGGrid::kMarkStep;
    }
}
} // namespace

CBlockZXGGrid::CBlockZXGGrid(CPage* pPage, CPageItem* pItem) : CBlockGrid(pPage, pItem)
{
    // The server cannot know a user's list as a group: each request carries the rows.
    m_bFullRequest = 1;
    m_bServerGroup = 0;
    // Dragging is on from the start; OnClickTitle turns it off for a column sort and on again for
    // the order column.
    m_grid.m_bRowDraggable = 1;
}

CBlockZXGGrid::~CBlockZXGGrid() = default;

BOOL CBlockZXGGrid::IsWatchlistGroup() const
{
    // Both parts must match: a group of the same name in another category is not the watchlist.
    return m_group.m_strCategory == GROUP_CATEGORY_USER &&
           m_group.m_strName == GROUP_NAME_WATCHLIST;
}

// ---- Marks ---------------------------------------------------------------------------------

void CBlockZXGGrid::ReadPlanGoods()
{
    // Emptied before the plan data is checked, so that no old plan marks survive when there is
    // none.
    m_planGoods.clear();
    CDataTradePlan* pPlans = CDataTradePlan::GetInstance();
    if (!pPlans)
        return;
    for (CGoods* pGoods : m_arrRows)
    {
        if (!pGoods)
            continue;
        CString strName;
        strName.Format("%d", static_cast<int>(pGoods->GetID()));
        std::vector<CTradePlanData> plans;
        // The vector's address travels as an integer, so the compiler cannot check the type. The
        // plans are read right after the call, which must have filled them by then.
        pPlans->EnumRecords(strName, reinterpret_cast<INT_PTR>(&plans));
        if (!plans.empty())
            m_planGoods.insert(pGoods->GetID());
    }
}

// Reads alarms and notes afresh but takes plans from m_planGoods, which spares a plan search for
// each row.
void CBlockZXGGrid::RebuildMarksFromRecords()
{
    m_arrMarks.clear();
    m_arrMarks.reserve(m_arrRows.size());
    for (CGoods* pGoods : m_arrRows)
    {
        // A null row still gets an entry, 0, since skipping it would shift the marks of all rows
        // below.
        WORD wMarks = 0;
        if (pGoods)
        {
            const DWORD dwID = pGoods->GetID();
            if (ZXGGridHasAlarm(dwID))
                wMarks |= MARK_ALARM;
            if (ZXGGridHasNote(dwID))
                wMarks |= MARK_NOTE;
            if (m_planGoods.count(dwID))
                wMarks |= MARK_PLAN;
        }
        m_arrMarks.push_back(wMarks);
    }
}

void CBlockZXGGrid::RebuildMarks()
{
    // The plan ids have to be read first, because the next call only looks them up in the set.
    ReadPlanGoods();
    RebuildMarksFromRecords();
}

void CBlockZXGGrid::GetMarkBoxes(int nPageRow, int nCol, RECT boxes[3]) const
{
    // Rows out of range and marks not set keep these empty boxes, which PtInRect never hits.
    for (int i = 0; i < 3; ++i)
        boxes[i] = RECT{0, 0, 0, 0};
    // The page row counts from the first visible row, the marks from the start of the list: page
    // row 2 with first row 10 reads entry 12.
    const int nRow = nPageRow + m_grid.GetFirstRow();
    if (nRow < 0 || nRow >= static_cast<int>(m_arrMarks.size()))
        return;
    const WORD wMarks = m_arrMarks[nRow];
    const RECT rc = m_grid.GetCellRect(nPageRow, nCol);
    int x = rc.left;
    const WORD bits[3] = {MARK_ALARM, MARK_NOTE, MARK_PLAN};
    // Boxes are packed from the left in the order DrawCell draws the icons. With a note and a plan
    // but no alarm, boxes[0] stays empty, the note starts at rc.left and the plan one kMarkStep
    // further.
    for (int i = 0; i < 3; ++i)
        if (wMarks & bits[i])
        {
            boxes[i] = RECT{x, rc.top, x + kMarkStep, rc.bottom};
            x += kMarkStep;
        }
}

void CBlockZXGGrid::DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int nCol, int l, int t, int r,
                             int b)
{
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()) ||
        m_arrColumns[nCol].m_nFieldID != ZXG_MARK_FIELD)
    {
        CBlockGrid::DrawCell(pGrid, pDC, nRow, nCol, l, t, r, b);
        return;
    }
    if (nRow < 0 || nRow >= static_cast<int>(m_arrMarks.size()))
        return;
    // Here nRow counts from the start of the list, unlike the page row GetMarkBoxes takes.
    const WORD wMarks = m_arrMarks[nRow];
    // Centres the icon in the row: with t 100 and b 122 the middle is 111, and the icon starts
    // half its size above that.
    const int y = (t + b) / 2 - kMarkSize / 2;
    int x = l;
    if (wMarks & MARK_ALARM)
        ZXGGridDrawIcon(pDC, IDI_ZXG_MARK_ALARM, x, y, x);
    if (wMarks & MARK_NOTE)
        ZXGGridDrawIcon(pDC, IDI_ZXG_MARK_NOTE, x, y, x);
    if (wMarks & MARK_PLAN)
        ZXGGridDrawIcon(pDC, IDI_ZXG_MARK_PLAN, x, y, x);
}

void CBlockZXGGrid::AdjustCellColor(int, DWORD, CFieldValueText&)
{
    // Every row is a member: no colour marks membership here.
}

// ---- Reload --------------------------------------------------------------------------------

void CBlockZXGGrid::ReloadWatchlist(WPARAM wParam)
{
    if (!IsWatchlistGroup())
        return;
    // Zero drops a column sort and returns to the user's order; other values keep the current
    // sort.
    if (wParam == 0)
    {
        m_group.m_nSortField = -1;
        m_group.m_cDirection = 0;
    }
    m_group.LoadGoods();
    SetRows(m_group.m_arrGoods);
    for (size_t i = 0; i < m_arrRows.size(); ++i)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG, "zxg[%d]:%d\r\n", static_cast<int>(i),
                                     static_cast<int>(m_arrRows[i]->GetID()));

    m_dwGoodsID = 0;
    _DeleteSocketData();
    m_bServerGroup = 0;
    m_bFullRequest = 1;
    const int nCount = static_cast<int>(m_arrRows.size());
    m_grid.m_nRowCount = nCount;
    m_grid.RecalcLayout();
    // A selection past the end moves to the last row: 7 becomes 4 in a list of 5. In an empty list
    // it becomes -1, no row.
    if (m_grid.GetCurSel() >= nCount)
        m_grid.SetCurSel(nCount - 1);
    // A hidden grid takes the new rows but asks for no quotes.
    if (IsVisible())
        _RequestData();
    NotifySelGoods();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
        Invalidate(FALSE);
}

LRESULT CBlockZXGGrid::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_GRID_REPAINT_ALL)
    {
        ReloadWatchlist(wParam);
        return 0;
    }
    if (nMsg == WM_ZXG_ALARMS_CHANGED)
    {
        // A full rebuild, so trade plans are read again here as well as alarms.
        RebuildMarks();
        if (IsWatchlistGroup() && ::IsWindow(m_hWnd) && IsWindowVisible())
            Invalidate(FALSE);
        return 0;
    }
    return CBlockGrid::DoMessage(nMsg, wParam, lParam);
}

BOOL CBlockZXGGrid::OnRequestGridData(CDS_GridData* pRequest)
{
    // The user's order (-1) is a list the server returns as given.
    const short nSort = m_group.m_nSortField;
    // The base class sees GROUP_SORT_BY_VALUE only while it prepares the request.
    if (nSort == -1)
        m_group.m_nSortField = GROUP_SORT_BY_VALUE;
    const BOOL bSend = CBlockGrid::OnRequestGridData(pRequest);
    // The field is put back in the grid's group and in the request alike. Other methods here test
    // the group's field for -1, so a leftover value would make them take the list for sorted.
    m_group.m_nSortField = nSort;
    pRequest->m_group.m_nSortField = nSort;
    return bSend;
}

void CBlockZXGGrid::SetRows(const CArray<CGoods*, CGoods*>& arrGoods)
{
    // The base class sets the rows first, because the marks are built from m_arrRows.
    CBlockGrid::SetRows(arrGoods);
    RebuildMarks();
}

void CBlockZXGGrid::OnSockDataRefreshed(CNetworkData* pData)
{
    // In the user's order the server's page brings quotes, not an order: the rows stay.
    const bool bUserOrder = m_group.m_nSortField == -1;
    // A copy of the order, since the base class may rearrange m_arrRows while it takes in the
    // reply.
    const std::vector<CGoods*> arrBefore = m_arrRows;
    CBlockGrid::OnSockDataRefreshed(pData);
    // Only a pure change of order is undone: A, B, C returned as C, A, B goes back, while A, B, D
    // has other members and stays.
    if (bUserOrder && m_arrRows != arrBefore &&
        std::is_permutation(m_arrRows.begin(), m_arrRows.end(), arrBefore.begin(), arrBefore.end()))
    {
        m_arrRows = arrBefore;
        // The rows have moved under the selection, so it is set again to match the current goods.
        SelectCurGoods();
        if (::IsWindow(m_hWnd) && IsWindowVisible())
            Invalidate(FALSE);
    }
    // Done last, when the order is final. The plans are not read again for each reply.
    RebuildMarksFromRecords();
}

void CBlockZXGGrid::OnSkinChanged()
{
    if (::IsWindow(m_hWnd))
        CBlockGrid::OnSkinChanged();
}

// ---- Clicks and drags ----------------------------------------------------------------------

void CBlockZXGGrid::RunAlarmDialog(DWORD dwGoodsID)
{
    // Mark clicks and toolbar messages both come here, and both wait until the modal dialog is
    // closed.
    CDlgAlarmSetting dialog(this);
    dialog.SetGoods(dwGoodsID);
    dialog.DoModal();
}

void CBlockZXGGrid::RunNoteDialog(DWORD dwGoodsID)
{
    CDlgNoteSetting dialog(this);
    dialog.SetGoods(dwGoodsID);
    dialog.DoModal();
}

void CBlockZXGGrid::OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y)
{
    // Told before any dialog opens, so the page already follows the clicked goods while the dialog
    // is up.
    NotifySelGoods();
    if (nRow >= 0 && nRow < static_cast<int>(m_arrRows.size()) &&
        nRow < static_cast<int>(m_arrMarks.size()) && nCol >= 0 &&
        nCol < static_cast<int>(m_arrColumns.size()) &&
        m_arrColumns[nCol].m_nFieldID == ZXG_MARK_FIELD && m_arrMarks[nRow] != 0 && m_arrRows[nRow])
    {
        RECT boxes[3];
        // Turns the list row back into the page row GetMarkBoxes expects: row 12 with first row 10
        // passes 2.
        GetMarkBoxes(nRow - m_grid.GetFirstRow(), nCol, boxes);
        const POINT pt{x, y};
        // The id is taken before a dialog runs, because its message loop may let the rows change.
        const DWORD dwID = m_arrRows[nRow]->GetID();
        // The right edge does not belong to a rectangle, so a point on the border of two
        // neighbouring boxes hits only the right-hand one.
        if (::PtInRect(&boxes[0], pt))
            RunAlarmDialog(dwID);
        else if (::PtInRect(&boxes[1], pt))
            RunNoteDialog(dwID);
        else if (::PtInRect(&boxes[2], pt))
            PostToPage(WM_ZXG_OPEN_PLAN, dwID, 0);
    }
    // Told once more, as the selection may have changed while a modal dialog handled messages.
    NotifySelGoods();
}

void CBlockZXGGrid::OnClickTitle(CGridUI* pGrid, int nCol, int x, int y)
{
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const short nField = m_arrColumns[nCol].m_nFieldID;
    if (nField == ZXG_MARK_FIELD)
        return;
    if (nField == ZXG_ORDER_FIELD)
    {
        // The order column means the user's own order: dragging is allowed again, the local list
        // is shown at once, and the download is asked for afterwards.
        m_grid.m_bRowDraggable = 1;
        ReloadWatchlist(0);
        if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
            pWatchlist->Download("downzxg");
        return;
    }
    // Under a column sort a row's position says nothing about the user's order, so dragging it is
    // switched off.
    m_grid.m_bRowDraggable = 0;
    CBlockGrid::OnClickTitle(pGrid, nCol, x, y);
}

void CBlockZXGGrid::OnMoveColumn(CGridUI* pGrid, int nFrom, int nTo)
{
    const int nColumns = static_cast<int>(m_arrColumns.size());
    const bool bInRange =
        nFrom != nTo && nFrom >= 0 && nTo >= 0 && nFrom < nColumns && nTo < nColumns;
    // Reads m_arrColumns without a range check; the test below must keep bInRange first so that
    // bad indexes never get here.
    auto fixed = [&](int n)
    {
        const short nField = m_arrColumns[n].m_nFieldID;
        return nField == ZXG_ORDER_FIELD || nField == ZXG_MARK_FIELD;
    };
    if (bInRange && (fixed(nFrom) || fixed(nTo)))
    {
        // Refused: the widths the control swaps after this call stay as they were.
        std::swap(m_grid.m_columnWidths[nFrom], m_grid.m_columnWidths[nTo]);
        return;
    }
    CBlockGrid::OnMoveColumn(pGrid, nFrom, nTo);
}

// Writes the members in their order, the dragged one flagged 1. Code 12 on market 0, followed by
// the dragged code 345 on market 1, gives "sh000012~0|sz000345~1".
CString CBlockZXGGrid::BuildOrderText(DWORD dwDragged) const
{
    CString strText;
    for (INT_PTR i = 0; i < m_group.m_arrGoods.GetSize(); ++i)
    {
        const CGoods* pGoods = m_group.m_arrGoods[i];
        // Null members, kinds 5 and 6 and markets other than 0 and 1 are left out of the text
        // only; they keep their places in the group.
        if (!pGoods || pGoods->m_cKind == 5 || pGoods->m_cKind == 6)
            continue;
        if (pGoods->m_cMarket != 0 && pGoods->m_cMarket != 1)
            continue;
        CString strPiece;
        strPiece.Format(pGoods->m_cMarket == 0 ? "sh%06ld~%d" : "sz%06ld~%d",
                        static_cast<long>(pGoods->m_dwCode), pGoods->GetID() == dwDragged ? 1 : 0);
        // The bar goes before each piece but the first one written, so skipped members leave no
        // empty pieces.
        if (!strText.IsEmpty())
            strText += "|";
        strText += strPiece;
    }
    return strText;
}

void CBlockZXGGrid::OnMoveRow(CGridUI*, int nFrom, int nTo)
{
    // The members as the file holds them: a reply's copy of the group need not carry them.
    ReloadGroup();
    const INT_PTR nCount = m_group.m_arrGoods.GetSize();
    // Goods and ids are moved by the same indexes below, which is right only when both lists are
    // equally long. A sorted or empty group is not reordered either.
    if (m_group.m_arrGoodsID.GetSize() != nCount || m_group.m_nSortField != -1 || nCount == 0)
    {
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_INFO, "CBlockZXGGrid: no reorder (%d ids, %d goods, sort %d)\r\n",
            static_cast<int>(m_group.m_arrGoodsID.GetSize()), static_cast<int>(nCount),
            static_cast<int>(m_group.m_nSortField));
        return;
    }
    // A row dropped on its own place ends here, with nothing saved or sent.
    if (nFrom < 0 || nTo < 0 || nFrom >= nCount || nTo >= nCount || nFrom == nTo)
        return;
    CGoods* pDragged = m_group.m_arrGoods[nFrom];
    const DWORD dwDragged = m_group.m_arrGoodsID[nFrom];
    m_grid.SetCurSel(nTo);

    // After the removal nTo is the final index: moving 0 to 2 in A, B, C, D gives B, C, A, D. The
    // id list gets the same two steps, which keeps each id beside its goods.
    m_group.m_arrGoods.RemoveAt(nFrom);
    m_group.m_arrGoods.InsertAt(nTo, pDragged);
    m_group.m_arrGoodsID.RemoveAt(nFrom);
    m_group.m_arrGoodsID.InsertAt(nTo, dwDragged);
    if (m_group.Save())
        zxg::SaveWatchlistJson(); // the user's local list follows the group file
    else
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CBlockZXGGrid: the watchlist's new order was not saved\r\n");
    ReloadWatchlist(0);
    // Selected again after the reload, so that the selection stays with the dragged goods.
    m_grid.SetCurSel(nTo);

    // Built after the reload, from the group the grid now shows.
    const CString strOrder = BuildOrderText(dwDragged);
    if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
        pWatchlist->Command("orderzxg~" + strOrder);
}

// ---- Keys and toolbar ----------------------------------------------------------------------

BOOL CBlockZXGGrid::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar != VK_DELETE)
        return CBlockGrid::HandleKeyUp(nChar, nRepCnt, nFlags);
    m_bInputIdle = 1;
    const int nSel = m_grid.GetCurSel();
    const int nFirst = m_grid.GetFirstRow();
    const int nRowCount = m_grid.m_nRowCount;
    // The selected row must be on the visible page: with first row 10 and 20 rows to a page, only
    // 10 to 29 pass. A row scrolled out of sight is not deleted, but the key still counts as
    // handled.
    if (nSel < nFirst || nSel >= nFirst + m_grid.GetRowsPerPage() || nSel >= nRowCount || nSel < 0)
        return TRUE;
    if (!ConfirmZXGGridDelete())
        return TRUE;
    // Checked after the question, because its modal loop handles messages and the list may have
    // become shorter.
    if (nSel >= static_cast<int>(m_arrRows.size()) || !m_arrRows[nSel])
        return TRUE;
    const DWORD dwID = m_arrRows[nSel]->GetID();
    m_dwGoodsID = dwID;
    // The row and its mark go at the same index; otherwise each later row would show its
    // neighbour's marks.
    m_arrRows.erase(m_arrRows.begin() + nSel);
    if (nSel < static_cast<int>(m_arrMarks.size()))
        m_arrMarks.erase(m_arrMarks.begin() + nSel);
    // When the last row was deleted the grid goes back to the top. Otherwise the index stays and
    // the next goods moves up into the selection.
    if (nSel >= static_cast<int>(m_arrRows.size()))
    {
        m_grid.ScrollToTop();
        m_grid.SetCurSel(0);
    }
    m_grid.m_nRowCount = std::max(0, nRowCount - 1);
    m_grid.RecalcLayout();

    if (RemoveFromWatchlist(dwID, 1))
    {
        // Runs backwards, since RemoveAt shifts the later entries down and a forward loop would
        // skip one after each hit.
        for (INT_PTR i = m_group.m_arrGoodsID.GetSize() - 1; i >= 0; --i)
            if (m_group.m_arrGoodsID[i] == dwID)
                m_group.m_arrGoodsID.RemoveAt(i);
        for (INT_PTR i = m_group.m_arrGoods.GetSize() - 1; i >= 0; --i)
            if (m_group.m_arrGoods[i] && m_group.m_arrGoods[i]->GetID() == dwID)
                m_group.m_arrGoods.RemoveAt(i);
        if (::IsWindow(m_hWnd) && IsWindowVisible())
            Invalidate(FALSE);
    }
    else
    {
        // Still a member: the rows follow the group again.
        SetRows(m_group.m_arrGoods);
        m_grid.m_nRowCount = static_cast<int>(m_arrRows.size());
        m_grid.RecalcLayout();
    }
    // After success and failure alike, the old page of data is dropped before a new one is
    // requested.
    _DeleteSocketData();
    _RequestData();
    return TRUE;
}

// Shared by PreTranslateMessage, which sees posted messages, and WindowProc, which also gets the
// sent ones that bypass it. TRUE means handled, so a message runs its action once.
BOOL CBlockZXGGrid::OnZXGToolbarMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const DWORD dwID = static_cast<DWORD>(wParam);
    switch (nMsg)
    {
    case WM_ZXG_TOOL_ALARM:
        RunAlarmDialog(dwID);
        return TRUE;
    case WM_ZXG_TOOL_NOTE:
        RunNoteDialog(dwID);
        return TRUE;
    case WM_ZXG_TOOL_TRADE:
        PostToPage(WM_ZXG_TRADE, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CBlockZXGGrid::PreTranslateMessage(MSG* pMsg)
{
    // PreTranslateMessage can also see messages meant for child windows; those with the same
    // number are not taken for toolbar messages.
    if (pMsg && pMsg->hwnd == m_hWnd &&
        OnZXGToolbarMessage(pMsg->message, pMsg->wParam, pMsg->lParam))
        return TRUE;
    return CBlockGrid::PreTranslateMessage(pMsg);
}

LRESULT CBlockZXGGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The Delete key reaches the grid's own window when it has the focus, the page's otherwise:
    // both ways it removes the selected goods.
    if (message == WM_KEYUP && wParam == VK_DELETE)
    {
        HandleKeyUp(VK_DELETE, LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    if (OnZXGToolbarMessage(message, wParam, lParam))
        return 0;
    return CBlockGrid::WindowProc(message, wParam, lParam);
}

// ---- Creation ------------------------------------------------------------------------------

CBlockWnd* NewBlockZXGGrid(CPage* pPage, CPageItem* pItem)
{
    // Gives null instead of throwing when memory runs out, so the caller has to check the result.
    return new (std::nothrow) CBlockZXGGrid(pPage, pItem);
}

int ConfirmZXGGridDelete()
{
    // Once the setting is on, each delete is confirmed without a dialog.
    if (CSystemInfo::GetInstance().m_bZXGGridDelNoWarn)
        return 1;
    CDlgZXGDelAlarm dialog(AfxGetMainWnd());
    // Anything but IDOK counts as no, including a dialog that could not be opened. The tick is
    // stored by the dialog's OnOK, so cancelling with it set changes nothing.
    return dialog.DoModal() == IDOK ? 1 : 0;
}
