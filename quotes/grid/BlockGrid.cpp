/*
 * Shows a list of goods as a grid, asks the data server for the visible rows and repaints what a
 * reply changed. Layout parameters or SetGroup fix the group, sort and columns; _RequestData then
 * sends a request, and OnSockDataRefreshed merges its page into m_arrRows, where an empty slot
 * stands for a row not yet received. The grid control m_grid keeps scrolling and selection and
 * calls back here to draw cells and report clicks. m_dwGoodsID remembers the goods last announced
 * to the page, so that the same selection is not posted twice; setting it to 0 forces a new
 * announcement. Changes to m_arrRows must be followed by a new row count and RecalcLayout, or the
 * control works with the old length.
 */
#include "quotes/grid/BlockGrid.h"
#include "quotes/overview/PageDaShi.h"
#include "quotes/grid/QuoteListRegistry.h"

#include "core/groups/GroupFile.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldText.h"
#include "core/quotes/GridData.h"
#include "platform/win/gdi/GdiPlus.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/pages/PageRegistry.h"
#include "quotes/compare/PageCompare.h"
#include "quotes/f10/PageF10.h"
#include "shell/pages/XContext.h"

#include <algorithm>
#include <unordered_set>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace blockgrid
{

COLORREF Colour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* Font(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

// The categories whose groups the data server knows by themselves.
// Groups whose rows are their own member list, reloaded whenever the layout names them.
bool IsOwnListName(const CString& strName)
{
    return strName == GROUP_NAME_RECENT || strName == GROUP_NAME_WATCHLIST || strName == "主要指数";
}

// Fields whose two texts are drawn apart, the second in the small digit font.
bool IsSplitField(int nFieldID)
{
    switch (nFieldID)
    {
    case -121:
    case -140:
    case -142:
    case -145:
    case -162:
    case -163:
        return true;
    default:
        return false;
    }
}

bool IsExtraColumnField(int nFieldID)
{
    // Both ranges include their ends. One such column is enough for OnRequestGridData to ask for
    // the extra columns.
    return (nFieldID >= 101 && nFieldID <= 120) || (nFieldID >= 601 && nFieldID <= 620);
}

// The default-order sort fields: every id below -7999.
bool IsDefaultOrder(int nSortField)
{
    // The limit itself is excluded: -7999 is still sorted by the server, -8000 is not.
    return nSortField < -7999;
}

int TextWidth(CDC* pDC, const CString& strText)
{
    return strText.IsEmpty() ? 0 : pDC->GetTextExtent(strText).cx;
}

} // namespace blockgrid

using namespace blockgrid;

IMPLEMENT_DYNAMIC(CBlockGrid, CBlockWnd)

CBlockGrid::CBlockGrid(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    // Starting values; OnCreated sets the two header flags again and clears them for a grid with
    // fixed columns.
    m_grid.m_bShowHeader = 1;
    m_grid.m_bHeaderInteractive = 1;
    m_grid.m_bColumnMovable = 1;
    m_grid.m_bRowDraggable = 0;
    m_dwLastInteraction = ::GetTickCount();
}

namespace
{
// Compares position by position, so two exchanged columns count as a change even when their
// contents are the same.
bool BlockGridColumnsChanged(const std::vector<CGridColumn>& now,
                             const std::vector<CGridColumn>& loaded)
{
    if (now.size() != loaded.size())
        return true;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].m_nFieldID != loaded[i].m_nFieldID ||
            now[i].m_strTitle != loaded[i].m_strTitle || now[i].m_nWidth != loaded[i].m_nWidth ||
            now[i].m_nFormat != loaded[i].m_nFormat)
            return true;
    return false;
}
} // namespace

CBlockGrid::~CBlockGrid()
{
    // The request holds this object as its listener, so it has to be let go before the object
    // dies.
    _DeleteSocketData();
    if (!m_strColumnFile.IsEmpty())
    {
        // Widths the user dragged are known to the grid control alone until they are copied back
        // here. The two lists may differ in length, so the copy stops at the shorter one.
        std::vector<int> widths;
        m_grid.GetColumnWidths(widths);
        for (size_t i = 0; i < widths.size() && i < m_arrColumns.size(); ++i)
            m_arrColumns[i].m_nWidth = widths[i];
        // The file is written when something differs from the columns as loaded, so a grid nobody
        // touched does not rewrite it.
        if (BlockGridColumnsChanged(m_arrColumns, m_arrColumnsLoaded))
            SaveGridColumns(m_strColumnFile, m_arrColumns);
    }
    // The window goes before the grid control and the toolbar it reports to.
    if (::IsWindow(m_hWnd))
    {
        // Destroying the window here, while this class is still whole, lets WM_DESTROY run through
        // its WindowProc, which stops the timer and writes a sort still due.
        DelSystemTips();
        DestroyWindow();
    }
}

// ---- Parameters and group -----------------------------------------------------------------

signed char CBlockGrid::SortDirectionOf(const CString& strDir)
{
    // The case of the letters does not matter. Text other than the two words gives 0, for which
    // the title draws no arrow.
    if (strDir.CompareNoCase("up") == 0)
        return -1;
    if (strDir.CompareNoCase("down") == 0)
        return 1;
    return 0;
}

// Reads the layout parameters in an order that matters: the group before its rows, the columns
// before the kept sort that is checked against them, and the request last. It may be called again
// on a living grid.
void CBlockGrid::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    m_bFullRequest = 1;

    // The old names are kept to see whether the group changed; the same group named again keeps
    // its rows unless it is one of the own lists.
    const CString strOldCategory = m_group.m_strCategory;
    const CString strOldName = m_group.m_strName;
    m_group.m_strCategory = _GetParameter("groupclass");
    m_group.m_strName = _GetParameter("groupname");
    const CString strSort = _GetParameter("defaultsortid");
    if (!strSort.IsEmpty())
        m_group.m_nSortField = static_cast<short>(atoi(strSort));
    // The mask counts in OnRequestGridData: a group with mask 0 that is not the server's must send
    // its members one by one.
    m_group.m_dwMask = GetSystemBlockMask(m_group.m_strName);
    // The server knows the built-in categories (the protected ones) by their names.
    m_bServerGroup = IsProtectedCategory(m_group.m_strCategory) ? 1 : 0;
    if (m_group.m_strCategory != strOldCategory || m_group.m_strName != strOldName ||
        IsOwnListName(m_group.m_strName))
    {
        ReloadGroup();
        SetRows(m_group.m_arrGoods);
    }

    // A missing parameter reads as 0, which means no fixed columns.
    m_grid.m_nFixedColumns = atoi(_GetParameter("solidcount"));
    // The scrolled columns start right after the fixed ones.
    m_grid.m_nFirstScrollColumn = m_grid.m_nFixedColumns;
    m_grid.ScrollToTop();
    m_grid.SetCurSel(0);
    if (::IsWindow(m_hWnd))
        NotifySelGoods();

    m_grid.m_nHeaderHeight = atoi(_GetParameter("gridhead_height"));
    // A row height below 1 is refused and the present one stays, whereas a missing header height
    // is taken as 0.
    const int nRowHeight = atoi(_GetParameter("gridrow_height"));
    if (nRowHeight >= 1)
        m_grid.m_nRowHeight = nRowHeight;
    const CString strDir = _GetParameter("defaultsortdir");
    if (!strDir.IsEmpty())
        m_group.m_cDirection = SortDirectionOf(strDir);
    // The count is set before RecalcLayout, which works with it.
    m_grid.m_nRowCount = static_cast<int>(m_arrRows.size());
    m_grid.RecalcLayout();

    const CString strLine = _GetParameter("gridlineshow");
    // The two switches have opposite defaults: lines are drawn unless the parameter is "0", and
    // value flashing runs unless it is disabled.
    m_bLine = strLine.IsEmpty() ? 1 : (atoi(strLine) != 0 ? 1 : 0);
    m_bChangeEffectOff = atoi(_GetParameter("disable_change_effect")) != 0 ? 1 : 0;

    // A second call reads the file afresh instead of adding its columns again.
    const CString strFile = _GetParameter("fieldparams");
    m_arrColumns.clear();
    m_strColumnFile.Empty();
    if (!strFile.IsEmpty())
    {
        m_strColumnFile = GetConfigPath() + strFile;
        LoadGridColumns(m_strColumnFile, m_arrColumns);
    }
    // The destructor compares against this copy, so it has to be taken before the user can move or
    // resize a column.
    m_arrColumnsLoaded = m_arrColumns;
    ApplyKeptSort();
    std::vector<int> widths;
    for (const CGridColumn& column : m_arrColumns)
        widths.push_back(column.m_nWidth);
    m_grid.SetColumnWidths(widths);

    // The old request may be for another group or sort, and its reply must not reach the new rows.
    // A hidden grid stops here; WM_SHOWWINDOW sends the request when it finds none.
    _DeleteSocketData();
    m_bFullRequest = 1;
    if (::IsWindow(m_hWnd) && IsWindowVisible())
    {
        _RequestData();
        Invalidate(FALSE);
    }
}

namespace
{
constexpr const char* kBlockGridSortSection = "GridSort";

UINT BlockGridSaveSortMessage()
{
    // RegisterWindowMessage gives the same id for the same text, so asking once per run is enough.
    static const UINT nMessage = ::RegisterWindowMessage("PelvarBlockGridSaveKeptSort");
    return nMessage;
}
} // namespace

// The key joins page and block, such as "page_x.list", so that two grids do not share an entry. An
// empty key, when either name is missing, means the sort is neither saved nor restored.
CString CBlockGrid::KeptSortKey() const
{
    if (!m_pPage || m_pPage->GetPageName().IsEmpty() || m_strName.IsEmpty())
        return CString();
    return m_pPage->GetPageName() + "." + m_strName;
}

// Stores the sort when it differs from the layout's. Back at the default the entry is deleted, so
// a later change of the layout's default takes effect.
void CBlockGrid::SaveKeptSort()
{
    const CString strKey = KeptSortKey();
    if (strKey.IsEmpty())
        return;
    const CString strDefaultSort = _GetParameter("defaultsortid");
    const CString strDefaultDir = _GetParameter("defaultsortdir");
    // A default the layout does not give counts as matched. With "defaultsortid" 4 and
    // "defaultsortdir" "up", a sort on field 4 with direction -1 is the default.
    const bool bDefault =
        (strDefaultSort.IsEmpty() || m_group.m_nSortField == atoi(strDefaultSort)) &&
        (strDefaultDir.IsEmpty() || m_group.m_cDirection == SortDirectionOf(strDefaultDir));
    if (bDefault)
    {
        ::WritePrivateProfileString(kBlockGridSortSection, strKey, nullptr, GetConfigFilePath());
        return;
    }
    CString strValue;
    // Field and direction with a comma between, such as "4,-1"; ApplyKeptSort refuses anything in
    // another form.
    strValue.Format("%d,%d", static_cast<int>(m_group.m_nSortField),
                    static_cast<int>(m_group.m_cDirection));
    ::WritePrivateProfileString(kBlockGridSortSection, strKey, strValue, GetConfigFilePath());
}

// Several title clicks before the message is handled lead to one write, of the last sort.
void CBlockGrid::SaveKeptSortLater()
{
    if (m_bKeptSortDue)
        return; // the message is on its way; it writes the sort as it is then
    // Set before posting, because SaveDueKeptSort does nothing without it, and it is the fallback
    // when there is no window or the post fails.
    m_bKeptSortDue = true;
    if (!::IsWindow(m_hWnd) || !PostMessage(BlockGridSaveSortMessage(), 0, 0))
        SaveDueKeptSort();
}

// Reached from the posted message and from WM_DESTROY; whichever comes first clears the flag and
// the other finds nothing to do.
void CBlockGrid::SaveDueKeptSort()
{
    if (!m_bKeptSortDue)
        return;
    m_bKeptSortDue = false;
    SaveKeptSort();
}

// Puts the user's stored sort over the one from the layout. It must run after the columns are
// loaded, since a field is accepted only if one of them shows it.
void CBlockGrid::ApplyKeptSort()
{
    const CString strKey = KeptSortKey();
    if (strKey.IsEmpty())
        return;
    char szValue[64] = {};
    ::GetPrivateProfileString(kBlockGridSortSection, strKey, "", szValue, sizeof(szValue),
                              GetConfigFilePath());
    if (!szValue[0])
        return;
    int nField = 0, nDir = 0;
    // Catches a character left over after the two numbers: "4,-1" fills two values and passes,
    // "4,-1x" fills three and is refused.
    char cRest = 0;
    // Only a sort the user can make by a title click is taken: a column of this grid's file
    // other than the handle, in one of the two directions.
    const bool bParsed = std::sscanf(szValue, "%d,%d%c", &nField, &nDir, &cRest) == 2;
    const bool bColumn = std::any_of(m_arrColumns.begin(), m_arrColumns.end(),
                                     [nField](const CGridColumn& column)
                                     { return !column.IsHandle() && column.m_nFieldID == nField; });
    // A stored direction of 0 is refused too, because a title click on a column sets -1 or 1.
    if (!bParsed || !bColumn || (nDir != 1 && nDir != -1))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CBlockGrid: the kept sort \"%s\" of %s is not one of its "
                                     "columns; the layout's sort stays\r\n",
                                     szValue, static_cast<const char*>(strKey));
        return;
    }
    m_group.m_nSortField = static_cast<short>(nField);
    m_group.m_cDirection = static_cast<signed char>(nDir);
}

void CBlockGrid::ReloadGroup()
{
    m_group.LoadGoods();
}

// Empty entries are dropped, so there may be fewer rows than the group has entries. That is why
// callers take the row count from m_arrRows after this.
void CBlockGrid::SetRows(const CArray<CGoods*, CGoods*>& arrGoods)
{
    m_arrRows.clear();
    for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
        if (arrGoods[i])
            m_arrRows.push_back(arrGoods[i]);
}

// Replaces the group and starts at its top. With bKeepSort the grid's present sort is carried over
// to the new group; otherwise the group brings its own.
void CBlockGrid::SetGroup(const CGroup& group, BOOL bKeepSort)
{
    m_grid.ScrollToTop();
    m_grid.SetCurSel(0);
    // The user has picked nothing from the new list yet, so replies must not hold a selection and
    // FollowContextGoods must not scroll it.
    m_bRowChosen = false;
    // Read before m_group is overwritten, or the present sort would be lost.
    const short nSort = m_group.m_nSortField;
    const signed char cDir = m_group.m_cDirection;
    m_dwLastInteraction = ::GetTickCount();

    m_group = group;
    if (bKeepSort)
    {
        m_group.m_nSortField = nSort;
        m_group.m_cDirection = cDir;
    }
    if (!IsDefaultOrder(m_group.m_nSortField) && !IsOwnListName(m_group.m_strName))
    {
        // The server sorts the group: its rows arrive with the replies.
        m_grid.SetCurSel(0);
        m_grid.ScrollToTop();
        m_grid.m_nRowCount = m_group.GetGoodsCount();
        m_grid.RecalcLayout();
        if (m_group.GetGoodsCount() > 0)
        {
            m_dwGoodsID = 0;
            NotifySelGoods();
            if (CGoods* pFirst = m_group.GetGoodsAt(0))
                m_dwGoodsID = pFirst->GetID();
        }
    }
    else
    {
        ReloadGroup();
        SetRows(m_group.m_arrGoods);
        // Forgetting the announced goods makes NotifySelGoods post the first row even if it is the
        // same stock as before.
        m_dwGoodsID = 0;
        NotifySelGoods();
        m_grid.m_nRowCount = static_cast<int>(m_arrRows.size());
        m_grid.RecalcLayout();
    }
    if (IsVisible() && ::IsWindow(m_hWnd))
    {
        _RequestData();
        Invalidate(FALSE);
    }
}

// The members are loaded again first, so the caller gets the current list; the rows on screen are
// left alone.
void CBlockGrid::GetGroup(CGroup& group)
{
    ReloadGroup();
    group = m_group;
}

// Answers the goods of the first row on the page, not of the selected one. The result is 0 when
// there is no such row or its slot is still empty.
DWORD CBlockGrid::GetCurGoodsID() const
{
    const int nFirst = m_grid.GetFirstRow();
    if (nFirst < 0 || nFirst >= static_cast<int>(m_arrRows.size()) || !m_arrRows[nFirst])
        return 0;
    return m_arrRows[nFirst]->GetID();
}

// ---- Request -------------------------------------------------------------------------------

void CBlockGrid::_RequestData()
{
    // Replaces the pending request by a new one for the present view. Nothing is sent while the
    // block is hidden or has no network.
    auto* pContext = dynamic_cast<CXContext*>(m_pContext);
    if (!pContext || !IsVisible() || !pContext->m_pNetwork)
        return;
    // This also clears m_bPageDue and m_bRequestSent, so callers that need those flags must set or
    // read them after this method.
    _DeleteSocketData();
    m_pRequest = new (std::nothrow) CDS_GridData;
    if (!m_pRequest)
        return;
    // Two references are now held: the one the new object starts with, meant for the connection,
    // and this one for the block, which _DeleteSocketData gives back.
    m_pRequest->AddRef();
    m_pRequest->AddListener(this);
    // Set anew here, so a request sent from this method carries the full goods set.
    m_bFullRequest = 1;
    if (OnRequestGridData(m_pRequest))
    {
        pContext->m_pNetwork->Send(m_pRequest);
        // OnFirstRowChanged reads this to know whether a page is really on its way.
        m_bRequestSent = true;
    }
    else
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                     "CBlockGrid::_RequestData.OnRequestGridData 返回false\r\n");
        // No connection took the reference a new request carries for it.
        m_pRequest->Release();
    }
}

void CBlockGrid::_DeleteSocketData()
{
    m_bPageDue = false;
    m_bRequestSent = false;
    if (!m_pRequest)
        return;
    // The listener goes first: others may still hold the request after our Release, and it must
    // not call back into this block.
    m_pRequest->RemoveListener(this);
    m_pRequest->SetStatus(4);
    m_pRequest->Release();
    m_pRequest = nullptr;
}

BOOL CBlockGrid::OnRequestGridData(CDS_GridData* pRequest)
{
    // FALSE means that nothing is to be sent for this group; _RequestData then gives back the
    // connection's reference.
    if (m_group.m_strCategory == GROUP_CATEGORY_SYSTEM && m_group.m_strName == "自定义指数")
        return FALSE;
    pRequest->m_group = m_group;
    const bool bDefault = IsDefaultOrder(m_group.m_nSortField);
    if (bDefault)
    {
        // In the default order the grid's own list sets the order, so the server gets the goods
        // one by one, no direction and a start of 0.
        pRequest->m_nSortField = GROUP_SORT_BY_VALUE;
        pRequest->m_cDirection = 0;
        pRequest->m_nStart = 0;
        pRequest->m_cExplicitList = 1;
    }
    else
    {
        pRequest->m_nSortField = m_group.m_nSortField;
        pRequest->m_cDirection = static_cast<BYTE>(m_group.m_cDirection);
        // For a sorted list the server's page begins at the first visible row: scrolled down to
        // row 40, the request asks from 40 on.
        pRequest->m_nStart = static_cast<short>(m_grid.GetFirstRow());
        pRequest->m_cExplicitList = 0;
    }
    // The default order needs the goods set each time, since nothing else tells the server which
    // goods are meant.
    const bool bSet = m_bFullRequest || bDefault;
    pRequest->m_cSendGoodsSet = bSet ? 1 : 0;
    pRequest->m_cByGroupID = m_bServerGroup ? 1 : 0;
    pRequest->m_arrGoods.clear();
    if (bSet)
    {
        // Members are listed when the order is the grid's own or when neither a server name nor a
        // mask describes the group. Otherwise the list stays empty and the group's own data has to
        // do.
        if (bDefault || (!m_bServerGroup && m_group.m_dwMask == 0))
        {
            for (CGoods* pGoods : m_arrRows)
                if (pGoods)
                    pRequest->m_arrGoods.push_back(pGoods);
        }
        m_arrValues.RemoveAll();
    }
    // The page is limited to GRID_MAX_ROWS, however tall the window is.
    pRequest->m_nRows = static_cast<short>(std::min(m_grid.GetRowsPerPage(), GRID_MAX_ROWS));
    pRequest->m_cExtraColumns = 0;
    for (const CGridColumn& column : m_arrColumns)
        if (IsExtraColumnField(column.m_nFieldID))
            pRequest->m_cExtraColumns = 1;
    // The flag is used up here; without a new setting the next fill sends the goods set just for
    // the default order.
    m_bFullRequest = 0;
    return TRUE;
}

// ---- Reply ---------------------------------------------------------------------------------

void CBlockGrid::OnSockDataRefreshed(CNetworkData* pData)
{
    // A late notification from a request that has been replaced is ignored.
    if (!m_pRequest || pData != m_pRequest)
        return;
    CDS_GridData* pRequest = m_pRequest;
    m_group = pRequest->m_group;
    // The awaited page is here, so NotifySelGoods may announce the selection again.
    if (pRequest->m_wPages > 0 && !pRequest->m_cNotPage)
        m_bPageDue = false;

    // Before the first sorted page the request knows no total: the rows stay.
    if (pRequest->m_wPages > 0)
    {
        const int nTotal = std::max<int>(0, pRequest->m_nTotal);
        // Slots added for a longer total are empty until their page arrives; a shorter total cuts
        // rows off the end.
        if (nTotal != static_cast<int>(m_arrRows.size()))
        {
            m_arrRows.resize(static_cast<size_t>(nTotal), nullptr);
            m_grid.m_nRowCount = nTotal;
            m_grid.RecalcLayout();
        }
        if (!pRequest->m_cNotPage)
        {
            // The page's goods leave their old rows in one pass.
            const std::unordered_set<CGoods*> page(pRequest->m_arrResult.begin(),
                                                   pRequest->m_arrResult.end());
            // Without this a goods that moved in the ranking would stand in its old row as well as
            // in the new page.
            m_arrRows.erase(std::remove_if(m_arrRows.begin(), m_arrRows.end(),
                                           [&page](CGoods* pGoods)
                                           { return pGoods && page.count(pGoods) != 0; }),
                            m_arrRows.end());
            // Limited to the present length, because removing the page's goods may have left fewer
            // rows than the page's start.
            const size_t nStart = std::min(
                static_cast<size_t>(std::max<int>(0, pRequest->m_nFirst)), m_arrRows.size());
            m_arrRows.insert(m_arrRows.begin() + static_cast<std::ptrdiff_t>(nStart),
                             pRequest->m_arrResult.begin(), pRequest->m_arrResult.end());
            // Goods new to the rows took room of their own: give back empty slots after the
            // page, so that the rows keep the total.
            size_t i = nStart + pRequest->m_arrResult.size();
            // With 100 empty rows and a page of 20 that starts at 40, the insert makes 120 rows;
            // from row 60 on, 20 empty slots are removed and 100 remain. Rows that hold goods are
            // passed over.
            while (m_arrRows.size() > static_cast<size_t>(nTotal) && i < m_arrRows.size())
            {
                if (m_arrRows[i] == nullptr)
                    m_arrRows.erase(m_arrRows.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
            }
            // When there were too few empty slots after the page, the surplus is cut off at the
            // end.
            if (m_arrRows.size() > static_cast<size_t>(nTotal))
                m_arrRows.resize(static_cast<size_t>(nTotal));
        }
    }

    bool bReport = false;
    // Once the user has picked a row and left the grid alone for the hold time, the selection goes
    // after the picked goods to its new row. Before that, the goods now in the selected row is
    // announced instead. The unsigned subtraction stays right when the tick count wraps.
    if (m_bRowChosen && ::GetTickCount() - m_dwLastInteraction >= GRID_SELECTION_HOLD)
    {
        SelectCurGoods();
        bReport = true;
    }
    else if (m_bInputIdle)
    {
        NotifySelGoods();
        bReport = true;
    }
    if (bReport)
    {
        // The selected row's rectangle; none when it is not on the page.
        const RECT rc = m_grid.GetRowRect(m_grid.GetCurSel() - m_grid.GetFirstRow());
        OnSelRowRect(m_grid.GetCurSel() >= 0 && rc.right > rc.left ? &rc : nullptr);
    }

    m_arrValues = pRequest->m_arrRows;
    if (::IsWindow(m_hWnd))
    {
        // A moving market changes a few cells of a page: repaint only the rows that show
        // something new, so that a list beside a chart stays cheap.
        InvalidateChangedRows();
        ::UpdateWindow(m_hWnd);
    }
}

// Describes what a row shows as one string: goods id, then text, unit and colour of its cells. Two
// equal strings mean that the row need not be painted again. A row that does not exist or is still
// empty gives an empty string.
std::string CBlockGrid::RowSignature(int nRow)
{
    std::string sig;
    if (nRow < 0 || nRow >= static_cast<int>(m_arrRows.size()))
        return sig;
    CGoods* pGoods = m_arrRows[nRow];
    if (!pGoods)
        return sig;
    char szHead[32];
    std::snprintf(szHead, sizeof(szHead), "%lu|", static_cast<unsigned long>(pGoods->GetID()));
    sig += szHead;
    for (const CGridColumn& column : m_arrColumns)
    {
        // The number depends on the row's position alone, and a moved first row repaints the whole
        // page anyway.
        if (column.IsRowNumber())
            continue;
        CFieldValueText text;
        GetFieldText(pGoods, column.m_nFieldID, text.m_strText, text.m_strUnit, text.m_clr);
        // The same adjustment as in DrawCell, so that joining or leaving the watchlist changes the
        // signature too.
        AdjustCellColor(column.m_nFieldID, pGoods->GetID(), text);
        char szClr[16];
        std::snprintf(szClr, sizeof(szClr), "\x1f%06lx\x1f",
                      static_cast<unsigned long>(text.m_clr));
        sig += static_cast<const char*>(text.m_strText);
        // The separators keep "1" with unit "23" apart from "12" with unit "3".
        sig += '\x1e';
        sig += static_cast<const char*>(text.m_strUnit);
        sig += szClr;
    }
    return sig;
}

// Compares the page's signatures with those of the last call, invalidates the rows that differ and
// returns how many there were.
int CBlockGrid::InvalidateChangedRows()
{
    const int nFirst = m_grid.GetFirstRow();
    const int nPerPage = std::max(0, m_grid.GetRowsPerPage());
    std::vector<std::string> sigs(static_cast<size_t>(nPerPage));
    for (int i = 0; i < nPerPage; ++i)
        sigs[static_cast<size_t>(i)] = RowSignature(nFirst + i);
    // The old signatures belong to page rows, so after scrolling or a change of the page size they
    // cannot be compared and the whole window is painted.
    const bool bWhole = nFirst != m_nSignedFirst || sigs.size() != m_arrRowSignatures.size();
    int nChanged = 0;
    if (bWhole)
    {
        Invalidate(FALSE);
        nChanged = nPerPage;
    }
    else
    {
        for (int i = 0; i < nPerPage; ++i)
            if (sigs[static_cast<size_t>(i)] != m_arrRowSignatures[static_cast<size_t>(i)])
            {
                const RECT rc = m_grid.GetRowRect(i);
                ::InvalidateRect(m_hWnd, &rc, FALSE);
                ++nChanged;
            }
    }
    // Kept after a full repaint too, as the base for the next comparison.
    m_arrRowSignatures = std::move(sigs);
    m_nSignedFirst = nFirst;
    return nChanged;
}

// Moves the selection to the row where the announced goods stands now. With no announced goods the
// first visible row is taken, and a goods not found leaves the selection alone. While a key or
// button is down nothing happens, so a reply cannot move the row under the user's hand.
void CBlockGrid::SelectCurGoods()
{
    if (!m_bInputIdle)
        return;
    if (m_dwGoodsID != 0)
    {
        for (size_t i = 0; i < m_arrRows.size(); ++i)
            if (m_arrRows[i] && m_arrRows[i]->GetID() == m_dwGoodsID)
            {
                if (static_cast<int>(i) != m_grid.GetCurSel())
                    m_grid.SetCurSel(static_cast<int>(i));
                break;
            }
    }
    else
        m_grid.SetCurSel(m_grid.GetFirstRow());
    // A moved selection invalidated its two rows itself.
    if (::IsWindow(m_hWnd))
        ::UpdateWindow(m_hWnd);
}

// Selects the context's current goods in this list and brings its row into view.
void CBlockGrid::FollowContextGoods()
{
    // Only a list the user picked from follows where the chart paged on to: another list's
    // goods deep in this ranking must not pull its view away from the top.
    if (!m_bRowChosen)
        return;
    const DWORD dwGoodsID = m_pContext ? m_pContext->GetCurGoodsID() : 0;
    const int nSel = m_grid.GetCurSel();
    const int nRows = static_cast<int>(m_arrRows.size());
    if (dwGoodsID == 0 ||
        (nSel >= 0 && nSel < nRows && m_arrRows[nSel] && m_arrRows[nSel]->GetID() == dwGoodsID))
        return;
    // Empty slots are skipped, so a goods on a page that has not been loaded is not found and the
    // view stays.
    const auto it = std::find_if(m_arrRows.begin(), m_arrRows.end(),
                                 [dwGoodsID](CGoods* pGoods)
                                 { return pGoods && pGoods->GetID() == dwGoodsID; });
    if (it == m_arrRows.end())
        return;
    const int nRow = static_cast<int>(it - m_arrRows.begin());
    m_grid.SetCurSel(nRow);
    const int nFirst = m_grid.GetFirstRow();
    const int nPerPage = std::max(1, m_grid.GetRowsPerPage());
    // A row already on the page is selected without scrolling.
    if (nRow < nFirst || nRow >= nFirst + nPerPage)
    {
        // Puts the row in the middle: row 100 with 20 rows per page scrolls to 90, and row 5 would
        // give -5, which becomes 0.
        m_grid.OnScroll(&m_grid.m_scrollBar, std::max(0, nRow - nPerPage / 2));
        // The bar takes the first row the grid really ended at, which may differ from the one
        // asked for.
        m_grid.m_scrollBar.m_si.nPos = m_grid.GetFirstRow();
        m_grid.m_scrollBar.UpdateThumb();
    }
}

// Posts the selected row's goods to the page if it is not the one posted last. An empty slot, a
// hidden block or an awaited page posts nothing and leaves m_dwGoodsID as it was, so a later call
// can still announce it.
void CBlockGrid::NotifySelGoods()
{
    if (!IsVisible())
        return;
    const int nSel = m_grid.GetCurSel();
    if (nSel < 0 || nSel >= static_cast<int>(m_arrRows.size()))
        return;
    CGoods* pGoods = m_arrRows[nSel];
    if (!pGoods || !m_pPage || m_bPageDue)
        return;
    if (pGoods->GetID() != m_dwGoodsID)
    {
        m_dwGoodsID = pGoods->GetID();
        PostToPage(WM_GRID_SELGOODS, m_dwGoodsID, 0);
    }
}

BOOL CBlockGrid::HasPageWindow() const
{
    return m_pPage && ::IsWindow(m_pPage->GetSafeHwnd());
}

// Without a page window the message is dropped, and the caller is not told.
void CBlockGrid::PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (HasPageWindow())
        m_pPage->PostMessage(nMsg, wParam, lParam);
}

// ---- Painting ------------------------------------------------------------------------------

void CBlockGrid::Draw(CDC* pDC)
{
    // Text is drawn without a background of its own, so the row fill stays visible behind the
    // letters.
    pDC->SetBkMode(TRANSPARENT);
    m_grid.Draw(pDC);
}

// The whole client area is filled first, because the grid covers just the part inside its margins.
void CBlockGrid::DrawWithMargins(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    DrawGridBack(nullptr, pDC, rc.left, rc.top, rc.right, rc.bottom);
    // The qualified name calls this class's Draw directly, so an override in a derived grid is not
    // entered.
    CBlockGrid::Draw(pDC);
}

void CBlockGrid::DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    const COLORREF clr = m_strColorKey.IsEmpty()
                             ? Colour("gridback")
                             : CResourceManager::getInstance()->GetAppColor(m_strColorKey);
    const RECT rc{l, t, r, b};
    pDC->FillSolidRect(&rc, clr);
}

void CBlockGrid::DrawRowBack(CGridUI*, CDC* pDC, int, int l, int t, int r, int b, bool bSelected)
{
    const RECT rc{l, t, r, b};
    if (bSelected)
    {
        // The selection colour covers the row, and no grid line is drawn over it.
        pDC->FillSolidRect(&rc, Colour("gridselback"));
        return;
    }
    DrawGridBack(nullptr, pDC, l, t, r, b);
    if (m_bLine)
    {
        CPen pen(PS_SOLID, 1, Colour("gridline"));
        CPen* pOld = pDC->SelectObject(&pen);
        // The line lies on the last pixel row inside the row: for a bottom of 60 it is drawn at
        // 59.
        pDC->MoveTo(l, b - 1);
        pDC->LineTo(r, b - 1);
        // The pen must be out of the device context before it is destroyed at the end of the
        // block.
        pDC->SelectObject(pOld);
    }
}

void CBlockGrid::DrawTitleBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    const RECT rc{l, t, r, b};
    pDC->FillSolidRect(&rc, Colour("gridtitleback"));
}

void CBlockGrid::DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b)
{
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const CGridColumn& column = m_arrColumns[nCol];
    CFont* pOld = pDC->SelectObject(Font("normaltext"));
    COLORREF clr = Colour("title");
    CString strText = column.m_strTitle;
    // The sort column gets an arrow and its colour. The handle column is left out, and so is a
    // sort with direction 0.
    if (column.m_nFieldID == m_group.m_nSortField && !column.IsHandle())
    {
        if (m_group.m_cDirection == 1)
        {
            strText += "↑";
            clr = Colour("fall");
        }
        else if (m_group.m_cDirection == -1)
        {
            strText += "↓";
            clr = Colour("rise");
        }
    }
    pDC->SetTextColor(clr);
    RECT rc{l, t, r - 4, b};
    pDC->DrawText(strText, &rc, column.m_nFormat);
    if (pOld)
        pDC->SelectObject(pOld);
}

// Recolours the handle cell of a goods in the watchlist. Painting and RowSignature both call it; a
// colour rule added in just one of them would leave rows painted with old colours.
void CBlockGrid::AdjustCellColor(int nFieldID, DWORD dwGoodsID, CFieldValueText& text)
{
    if (nFieldID == GRID_HANDLE_FIELD && IsInWatchlist(dwGoodsID))
        text.m_clr = Colour("stockcode");
}

void CBlockGrid::DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_arrRows.size()) || nCol < 0 ||
        nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const CGridColumn& column = m_arrColumns[nCol];
    RECT rc{l, t, r - 4, b};
    CGoods* pGoods = m_arrRows[nRow];
    CFieldValueText text;
    if (column.IsRowNumber())
    {
        text.m_strText.Format("%d", nRow + 1);
        text.m_strUnit.Empty();
        text.m_clr = Colour("equal");
    }
    else
        GetFieldText(pGoods, column.m_nFieldID, text.m_strText, text.m_strUnit, text.m_clr);
    // A row whose goods has not arrived stays blank, its row number included.
    if (!pGoods)
        return;
    AdjustCellColor(column.m_nFieldID, pGoods->GetID(), text);
    pDC->SetTextColor(text.m_clr);
    // Field 4 is the one column whose value changes flash, so it has a drawing path of its own.
    if (column.m_nFieldID == 4)
    {
        CFont* pOld = pDC->SelectObject(Font("normalint"));
        DrawChangeCell(pDC, pGoods, RECT{l, t, r, b}, text, column.m_nFormat);
        if (pOld)
            pDC->SelectObject(pOld);
    }
    else
        DrawValueText(pDC, column, rc, text);
}

void CBlockGrid::DrawValueText(CDC* pDC, const CGridColumn& column, RECT rc,
                               const CFieldValueText& text)
{
    CFont* pOld = pDC->SelectObject(Font("normalint"));
    // Split fields draw their two texts in different fonts, so the second text needs its own
    // place, worked out from the width of the first one drawn.
    if (IsSplitField(column.m_nFieldID))
    {
        if (column.m_nFormat & DT_RIGHT)
        {
            pDC->SelectObject(Font("smallint"));
            pDC->DrawText(text.m_strUnit, &rc, column.m_nFormat);
            // Measured while the small font is still selected. With a right edge of 200 and a unit
            // 12 pixels wide, the value then ends at 188.
            rc.right -= TextWidth(pDC, text.m_strUnit);
            pDC->SelectObject(Font("normalint"));
            pDC->DrawText(text.m_strText, &rc, column.m_nFormat);
        }
        else
        {
            pDC->DrawText(text.m_strText, &rc, column.m_nFormat);
            // Here the value is measured in its own font and the unit starts right behind it.
            rc.left += TextWidth(pDC, text.m_strText);
            pDC->SelectObject(Font("smallint"));
            pDC->DrawText(text.m_strUnit, &rc, column.m_nFormat);
        }
    }
    else
        pDC->DrawText(text.m_strText + text.m_strUnit, &rc, column.m_nFormat);
    if (pOld)
        pDC->SelectObject(pOld);
}

CString CBlockGrid::GetColumnTitle(int nCol)
{
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return CString();
    return m_arrColumns[nCol].m_strTitle;
}

// ---- Value flashing ------------------------------------------------------------------------

void CBlockGrid::TrackValueChange(CGoods* pGoods, const CFieldValueText& text)
{
    // Compares a goods' value with the one seen last and starts a flash when it differs. A goods
    // seen for the first time is entered with its flash already run out and no direction, so
    // opening a list does not make it flicker.
    if (m_bChangeEffectOff || !IsTradingTime() || !pGoods)
        return;
    // atof reads the leading number, so a text that does not start with one counts as 0.
    const double dValue = atof(text.m_strText);
    const DWORD dwID = pGoods->GetID();
    auto it = std::find_if(m_arrFlashes.begin(), m_arrFlashes.end(),
                           [dwID](const CValueFlash& f) { return f.m_dwGoodsID == dwID; });
    if (it != m_arrFlashes.end())
    {
        // A zero forgets the goods; its next value is then a first sight and does not flash.
        if (dValue == 0)
            m_arrFlashes.erase(it);
        else if (dValue != it->m_dValue)
        {
            // The flash starts over even if the last one was still running. From 10.5 to 10.6 the
            // direction is 1, back again it is -1.
            it->m_nTick = 0;
            it->m_nDirection = dValue > it->m_dValue ? 1 : -1;
            it->m_dValue = dValue;
        }
    }
    else if (dValue != 0)
        m_arrFlashes.push_back({dwID, GRID_FLASH_TICKS, 0, dValue});
    // The timer is started when it had stopped, and OnFlashTimer ends it once the list is empty.
    if (m_bTimerStopped && ::IsWindow(m_hWnd))
    {
        SetTimer(GRID_FLASH_TIMER, GRID_FLASH_PERIOD, nullptr);
        m_bTimerStopped = 0;
    }
}

void CBlockGrid::DrawChangeCell(CDC* pDC, CGoods* pGoods, const RECT& rcCell,
                                const CFieldValueText& text, UINT nFormat)
{
    // Tracked before drawing, so a new value is shown with its flash in this same paint.
    TrackValueChange(pGoods, text);
    RECT rc = rcCell;
    rc.right -= 4;
    COLORREF clrText = text.m_clr;
    if (!m_arrFlashes.empty() && pGoods)
    {
        const DWORD dwID = pGoods->GetID();
        auto it = std::find_if(m_arrFlashes.begin(), m_arrFlashes.end(),
                               [dwID](const CValueFlash& f) { return f.m_dwGoodsID == dwID; });
        if (it != m_arrFlashes.end() && it->m_nDirection != 0 && it->m_nTick < GRID_FLASH_TICKS)
        {
            // The text colour follows the colour the value has anyway, the fill follows the
            // direction of the change; the two can differ.
            clrText = text.m_clr == Colour("fall") ? Colour("color_ex55") : Colour("color_ex56");
            const COLORREF clrFill = Colour(it->m_nDirection == -1 ? "color_ex57" : "color_ex58");
            const int nAlpha = FlashAlpha(it->m_nTick);
            Gdiplus::Graphics graphics(pDC->GetSafeHdc());
            Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<BYTE>(nAlpha), GetRValue(clrFill),
                                                     GetGValue(clrFill), GetBValue(clrFill)));
            const int h = 20;
            // The band is 20 pixels high and centred: in a cell 30 pixels high it starts 5 below
            // the top.
            const int top = rc.top + ((rc.bottom - rc.top) - h) / 2;
            graphics.FillRectangle(&brush, static_cast<INT>(rc.left), static_cast<INT>(top),
                                   static_cast<INT>(rc.right - rc.left + 5), static_cast<INT>(h));
        }
    }
    pDC->SetTextColor(clrText);
    pDC->DrawText(text.m_strText + text.m_strUnit, &rc, nFormat);
}

// Ages the flashes by one step and repaints while one is still running. Entries that have run out
// stay in the list, because they hold the value the next one is compared with.
void CBlockGrid::OnFlashTimer()
{
    if (!m_arrFlashes.empty())
    {
        const int nRows = static_cast<int>(m_arrRows.size());
        int nFirst = m_grid.GetFirstRow();
        // After the list got shorter the first row may lie past its end; the search then starts at
        // the top.
        if (nFirst >= nRows)
            nFirst = 0;
        const int nLast = std::min(nFirst + m_grid.GetRowsPerPage(), nRows);
        CGoodsTable* pTable = GetGoodsTable();
        bool bTicked = false;
        for (auto it = m_arrFlashes.begin(); it != m_arrFlashes.end();)
        {
            const DWORD dwID = it->m_dwGoodsID;
            const bool bKnown = pTable && pTable->GetGoods(dwID, FALSE) != nullptr;
            bool bOnPage = false;
            for (int i = std::max(0, nFirst); i < nLast && !bOnPage; ++i)
                bOnPage = m_arrRows[i] && m_arrRows[i]->GetID() == dwID;
            // A goods that is unknown or no longer on the page is forgotten. When it comes back, a
            // change made meanwhile does not flash.
            if (!bKnown || !bOnPage)
            {
                it = m_arrFlashes.erase(it);
                continue;
            }
            if (it->m_nTick < GRID_FLASH_TICKS)
            {
                ++it->m_nTick;
                bTicked = true;
            }
            ++it;
        }
        if (bTicked && ::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }
    if (m_arrFlashes.empty())
    {
        if (::IsWindow(m_hWnd))
            KillTimer(GRID_FLASH_TIMER);
        m_bTimerStopped = 1;
    }
}

// Forgets the remembered values too, so a list shown again starts without flashes.
void CBlockGrid::StopFlashing()
{
    m_arrFlashes.clear();
    if (::IsWindow(m_hWnd))
        KillTimer(GRID_FLASH_TIMER);
    m_bTimerStopped = 1;
}

// ---- Interaction ---------------------------------------------------------------------------

void CBlockGrid::OnClickTitle(CGridUI*, int nCol, int, int)
{
    // Chooses the new sort from the clicked title: the sort column turns its direction round, the
    // handle column goes back to the layout's default, and another column starts with -1.
    if (nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    const CGridColumn& column = m_arrColumns[nCol];
    bool bReload = false;
    if (column.m_nFieldID == m_group.m_nSortField)
    {
        if (column.IsHandle())
            return;
        // Both 1 and 0 become -1, so a sort without a direction gets one with the first click.
        m_group.m_cDirection = m_group.m_cDirection == -1 ? 1 : -1;
    }
    else if (column.IsHandle())
    {
        bReload = m_group.m_strName == "主要指数" || m_group.m_strName == GROUP_NAME_RECENT;
        const CString strSort = _GetParameter("defaultsortid");
        if (!strSort.IsEmpty())
            m_group.m_nSortField = static_cast<short>(atoi(strSort));
        const CString strDir = _GetParameter("defaultsortdir");
        if (!strDir.IsEmpty())
            m_group.m_cDirection = SortDirectionOf(strDir);
    }
    else
    {
        m_group.m_nSortField = column.m_nFieldID;
        m_group.m_cDirection = -1;
    }
    SaveKeptSortLater();
    // In the default order the rows come from the group itself, so its members are loaded again;
    // otherwise the old rows stay until the server's page replaces them.
    if (IsDefaultOrder(m_group.m_nSortField) || bReload)
    {
        ReloadGroup();
        SetRows(m_group.m_arrGoods);
    }
    // A new order is read from its top: the rows far down belong to the old one.
    m_grid.ScrollToTop();
    m_grid.SetCurSel(0);
    // Forces an announcement, even if the first row is the goods announced before.
    m_dwGoodsID = 0;
    NotifySelGoods();
    SelectCurGoods();
    if (IsVisible())
        _RequestData();
}

void CBlockGrid::OnMoveColumn(CGridUI*, int nFrom, int nTo)
{
    const int nColumns = static_cast<int>(m_arrColumns.size());
    const bool bRefused = nFrom == nTo || nFrom < 0 || nTo < 0 || nFrom >= nColumns ||
                          nTo >= nColumns || m_arrColumns[nFrom].IsHandle() ||
                          m_arrColumns[nTo].IsHandle();
    if (!bRefused)
    {
        // The two columns change places; those between them do not shift. The destructor finds the
        // new order and saves it.
        std::swap(m_arrColumns[nFrom], m_arrColumns[nTo]);
        return;
    }
    // The grid control swaps the two widths right after this call: swapping them first makes a
    // refused move leave them as they were.
    std::vector<int>& widths = m_grid.m_columnWidths;
    const int nWidths = static_cast<int>(widths.size());
    if (nFrom != nTo && nFrom >= 0 && nTo >= 0 && nFrom < nWidths && nTo < nWidths)
        std::swap(widths[nFrom], widths[nTo]);
}

// Rows keep their order: the constructor switches row dragging off, and a move reported here has
// no effect.
void CBlockGrid::OnMoveRow(CGridUI*, int, int) {}

void CBlockGrid::DismissToolbar()
{
    if (m_pToolbar)
        m_pToolbar->HideIfMouseOutside();
}

// Shows the row toolbar above the handle cell under the mouse. In other places it is put away
// unless the mouse is over it.
void CBlockGrid::OnHoverCell(CGridUI*, int nPageRow, int nCol, int x, int y)
{
    // A hover that comes after the list went out of view (its page gave way to a double-clicked
    // row's chart before the hover time was up) shows nothing over what took its place.
    if (nPageRow < 0 || nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()) ||
        !m_arrColumns[nCol].IsHandle() || !m_pToolbar || !IsWindowVisible())
    {
        DismissToolbar();
        return;
    }
    const RECT rc = m_grid.GetCellRect(nPageRow, nCol);
    // The control reports rows from the top of the page; the list needs the scrolled rows added,
    // so page row 3 with first row 40 is row 43.
    const int nRow = nPageRow + m_grid.GetFirstRow();
    const bool bInside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
    if (nRow >= static_cast<int>(m_arrRows.size()) || !m_arrRows[nRow] || !bInside)
    {
        DismissToolbar();
        return;
    }
    const DWORD dwID = m_arrRows[nRow]->GetID();
    // A group counts as a watchlist if this text stands somewhere in its name, so it need not be
    // the watchlist itself.
    const bool bWatchGroup = m_group.m_strName.Find("自选") >= 0;
    std::vector<int> arrButtons;
    if (bWatchGroup && !IsBlockIndexCode(dwID))
    {
        arrButtons.push_back(ROWTOOL_ALARM);
        arrButtons.push_back(ROWTOOL_NOTE);
    }
    arrButtons.push_back(IsInWatchlist(dwID) ? ROWTOOL_DELETE : ROWTOOL_ADD);
    if (IsAShareCode(dwID) && bWatchGroup)
    {
        // A sample trade, 100 at 10.0 dated today, is put to CheckUserTrade to learn whether the
        // goods can be bought. The button is left out for the one refusal about a holding; other
        // refusals still show it.
        CUserTradeData trade;
        trade.m_dPrice = 10.0;
        trade.m_dwGoodsID = dwID;
        trade.m_nDate = CSystemInfo::GetInstance().m_nCurDate;
        trade.m_bySide = 1;
        trade.m_nQuantity = 100;
        CString strMessage;
        if (CheckUserTrade(trade, strMessage) || strMessage != TRADE_REFUSED_HOLDING)
            arrButtons.push_back(ROWTOOL_BUY);
    }
    // Centred over the cell, 23 pixels above its top, and turned into screen coordinates because
    // the toolbar is a popup window.
    POINT ptShow{(rc.left + rc.right) / 2, rc.top - 23};
    ClientToScreen(&ptShow);
    m_pToolbar->ShowAt(this, dwID, ptShow.x, ptShow.y, arrButtons);
}

void CBlockGrid::OnMouseMoveCell(CGridUI*, int nPageRow, int nCol, int, int)
{
    if (nPageRow >= static_cast<int>(m_arrRows.size()))
    {
        DismissToolbar();
        return;
    }
    // Page row -1 stands for the header; the tips below belong to its titles.
    if (nPageRow != -1 || nCol < 0 || nCol >= static_cast<int>(m_arrColumns.size()))
        return;
    DismissToolbar();
    const char* pszTip = "点击排序，左右拖拽";
    switch (m_arrColumns[nCol].m_nFieldID)
    {
    case GRID_HANDLE_FIELD:
        pszTip = "恢复默认排序";
        break;
    case -8005:
        pszTip = "质地：资金/行业/消息/公司四面结合判断（满分10分）";
        break;
    case -8008:
        pszTip = "诊断：从质地和走势两大面判断优劣评级 ";
        break;
    case -8006:
        pszTip = "走势：个股及行业走势结合判断（满分10分）";
        break;
    default:
        break;
    }
    ShowSystemTips(pszTip, CRect(m_grid.GetHeaderCellRect(nCol)));
}

void CBlockGrid::OnSelRowRect(const RECT* pRect)
{
    if (!::IsWindow(m_hWnd) || !IsWindowVisible() || !HasPageWindow())
        return;
    // A y of -1 tells the page that the selected row is not in view.
    int y = -1;
    if (pRect)
    {
        // The middle of the row's height: a row from 100 to 120 gives 110, then converted to
        // screen coordinates.
        POINT pt{pRect->left, (pRect->top + pRect->bottom) / 2};
        ClientToScreen(&pt);
        y = pt.y;
    }
    PostToPage(WM_GRID_SELROW_MOVED, 0, y);
}

void CBlockGrid::OnSelectRow(CGridUI*, int, int, int, int)
{
    // From now on replies hold this choice, and the list may follow the context's goods.
    m_bRowChosen = true;
    NotifySelGoods();
}

void CBlockGrid::OnDblClickRow(CGridUI*, int nRow, int, int, int)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_arrRows.size()) || !m_arrRows[nRow] || !m_pPage)
        return;
    OpenGoods(m_arrRows[nRow]->GetID());
}

void CBlockGrid::OpenGoods(DWORD dwGoodsID)
{
    // The opened goods' page takes the place of the list: the row toolbar, a window of its own,
    // would stay over that page (the chart's period tabs) and take the clicks meant for it.
    if (m_pToolbar)
        m_pToolbar->Dismiss();
    PostToPage(WM_GRID_OPENGOODS, dwGoodsID, 0);
}

void CBlockGrid::OnFirstRowChanged(CGridUI*, int, int)
{
    if (!IsVisible() || !::IsWindow(m_hWnd) || !IsWindowVisible())
        return;
    m_bFullRequest = 1;
    // Comes before m_bPageDue is set below, because dropping the old request clears that flag.
    _RequestData();
    // A sorted list's rows of the new page are what an earlier page left there until the
    // server's page arrives: the selection is announced with that page, not before, so that
    // the blocks beside the list do not load a goods the row is not going to show.
    m_bPageDue = m_bRequestSent && m_pRequest != nullptr && !m_pRequest->m_cExplicitList;
    Invalidate(FALSE);
    ::UpdateWindow(m_hWnd);
}

BOOL CBlockGrid::IsNavigationKey(UINT nChar)
{
    switch (nChar)
    {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CBlockGrid::HandleKeyDown(UINT nChar, UINT, UINT)
{
    // Marks a key as held; until it is released SelectCurGoods leaves the selection where the user
    // moves it.
    m_bInputIdle = 0;
    if (nChar == VK_RETURN)
    {
        // Opens the goods announced last. Return counts as handled even when there is none.
        if (m_dwGoodsID != 0)
            OpenGoods(m_dwGoodsID);
        return TRUE;
    }
    if (!IsNavigationKey(nChar))
        return FALSE;
    m_grid.OnKeyDown(nChar);
    m_dwLastInteraction = ::GetTickCount();
    if (::IsWindow(m_hWnd))
        SetFocus();
    return TRUE;
}

BOOL CBlockGrid::HandleKeyUp(UINT nChar, UINT, UINT)
{
    // Cleared for other keys as well, since HandleKeyDown sets the mark before it looks at the
    // key.
    m_bInputIdle = 1;
    if (!IsNavigationKey(nChar))
        return FALSE;
    m_grid.OnKeyUp(nChar);
    NotifySelGoods();
    return TRUE;
}

BOOL CBlockGrid::HandleMouseWheel(UINT, short zDelta, CPoint)
{
    m_grid.OnMouseWheel(zDelta);
    return TRUE;
}

// Of the messages handled here, the general repaint just redraws most grids, while the watchlist's
// grid loads its members again, as do lists unknown to the server after a trade date reset.
LRESULT CBlockGrid::DoMessage(UINT nMsg, WPARAM, LPARAM)
{
    // The repaint of all grids is also the watchlist's change (added, removed, downloaded): a
    // grid of the watchlist takes its new members.
    const bool bWatchlistChanged =
        nMsg == WM_GRID_REPAINT_ALL && m_group.m_strName == GROUP_NAME_WATCHLIST;
    if (nMsg == WM_GRID_REPAINT_ALL && !bWatchlistChanged && ::IsWindow(m_hWnd) &&
        IsWindowVisible())
        Invalidate(FALSE);
    else if ((nMsg == WM_TRADE_DATE_RESET_DONE && !m_bServerGroup) || bWatchlistChanged)
    {
        // The goods table is current now: a list of the block's own (made before the first
        // goods table arrived, say) takes its members again and asks for them.
        ReloadGroup();
        SetRows(m_group.m_arrGoods);
        // Count and layout follow the new rows before the request, which asks for as many rows as
        // fit the page.
        m_grid.m_nRowCount = static_cast<int>(m_arrRows.size());
        m_grid.RecalcLayout();
        if (::IsWindow(m_hWnd) && IsVisible())
        {
            _RequestData();
            Invalidate(FALSE);
        }
    }
    return 0;
}

void CBlockGrid::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A lost link forgot the request: the new connection is asked again.
    if (::IsWindow(m_hWnd) && IsVisible())
    {
        m_bFullRequest = 1;
        _RequestData();
    }
}

// Fetches the images again and hands them to the scroll bar and the grid. OnCreated calls this
// too, so it also serves as the first loading.
void CBlockGrid::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    if (!::IsWindow(m_hWnd))
        return;
    CResourceManager* pManager = CResourceManager::getInstance();
    CScrollBarUI& bar = m_grid.m_scrollBar;
    bar.m_pBack = pManager->GetAppImage("window_scrollv_bk");
    bar.m_pThumb = pManager->GetAppImage("window_scrollv_thumb");
    bar.m_pArrow1 = pManager->GetAppImage("window_scrollv_up");
    bar.m_pArrow2 = pManager->GetAppImage("window_scrollv_down");
    bar.m_pGrip = pManager->GetAppImage("window_scrollv_mark");
    // If the background image is missing, the bar keeps the width it has.
    const int nWidth = (bar.m_pBack && !bar.m_pBack->IsNull()) ? bar.m_pBack->GetWidth() : 0;
    if (nWidth > 0)
        bar.m_rc.right = bar.m_rc.left + nWidth;
    m_grid.m_pDragImage = pManager->GetAppImage("grid_dragingbk");
    m_grid.SetScrollButtonImages(pManager->GetAppImage("grid_leftbtn"),
                                 pManager->GetAppImage("grid_rightbtn"));
    // The bar may have a new width, which leaves the columns more or less room.
    m_grid.RecalcLayout();
    if (m_pToolbar)
        m_pToolbar->LoadSkin();
}

// A missing parameter keeps the margin's present value, while "0" really sets it to 0.
void CGridMargins::Read(const CBlockWnd& block)
{
    const CString strLeft = block._GetParameter("frame_space_left");
    if (!strLeft.IsEmpty())
        m_nLeft = atoi(strLeft);
    const CString strRight = block._GetParameter("frame_space_right");
    if (!strRight.IsEmpty())
        m_nRight = atoi(strRight);
}

void CBlockGrid::SetRect(const CRect& rc)
{
    SetRectWithin(rc, CGridMargins());
}

// Gives the grid the client area less the margins. FALSE means that the grid was not laid out,
// because there is no window yet or its area is empty.
BOOL CBlockGrid::SetRectWithin(const CRect& rc, const CGridMargins& margins)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return FALSE;
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.IsRectEmpty())
        return FALSE;
    m_grid.SetRect(margins.Apply(rcClient));
    return TRUE;
}

// TRUE says that the message was one of the toolbar's, not that the watchlist changed: a delete
// the user declined returns it as well.
BOOL CBlockGrid::OnToolbarMessage(UINT nMsg, WPARAM wParam)
{
    const DWORD dwID = static_cast<DWORD>(wParam);
    if (nMsg == WM_ZXG_TOOL_DELETE)
    {
        // The tests run from left to right, so nothing is removed without the confirmation and
        // nothing repainted without a removal.
        if (ConfirmWatchlistDelete() == 1 && RemoveFromWatchlist(dwID, 1) && IsWindowVisible())
            Invalidate(FALSE);
        return TRUE;
    }
    if (nMsg == WM_ZXG_TOOL_ADD)
    {
        if (AddToWatchlist(dwID) && IsWindowVisible())
            Invalidate(FALSE);
        return TRUE;
    }
    return FALSE;
}

// Takes toolbar messages that were posted. Those sent directly do not pass through here and are
// caught at the end of WindowProc; a posted one handled here is not dispatched again.
BOOL CBlockGrid::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->hwnd == m_hWnd && OnToolbarMessage(pMsg->message, pMsg->wParam))
        return TRUE;
    return CBlockWnd::PreTranslateMessage(pMsg);
}

// Sets up what needs a window handle. The toolbar is made before OnSkinChanged, which loads its
// images too.
void CBlockGrid::OnCreated()
{
    m_pToolbar = CreateGridRowToolbar();
    if (m_pToolbar)
        m_pToolbar->CreatePopup(this);
    m_grid.Init(m_hWnd, this);
    m_grid.ShowScrollButtons(true);
    m_grid.m_bHeaderInteractive = 1;
    m_grid.m_bColumnMovable = 1;
    m_dwGoodsID = 0;
    m_dwLastInteraction = ::GetTickCount();
    OnSkinChanged();
    // Last, because the lines above switch both header functions on.
    if (m_bFixedColumns)
    {
        m_grid.m_bHeaderInteractive = 0;
        m_grid.m_bColumnMovable = 0;
    }
}

// Ends whatever the mouse was doing, since the button's release may no longer arrive here.
void CBlockGrid::OnKillFocusGrid()
{
    m_bInputIdle = 1;
    if (m_bCaptured)
    {
        m_bCaptured = 0;
        // Released if this window still holds the capture; another window may have taken it
        // meanwhile.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    m_grid.EndDrags();
    m_grid.Invalidate();
    ::ClipCursor(nullptr);
}

// The order counts: creation first, then the message maps, the registered message, and at last the
// switch. A case that breaks goes on to the base class, one that returns does not.
LRESULT CBlockGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE)
    {
        const LRESULT lr = CBlockWnd::WindowProc(message, wParam, lParam);
        // A result of -1 makes Windows give up the window, so there is nothing to set up.
        if (lr != -1)
            OnCreated();
        return lr;
    }
    // The message maps of the grids that derive from this one come first.
    LRESULT lResult = 0;
    if (OnWndMsg(message, wParam, lParam, &lResult))
        return lResult;
    // The id is known at run time only, so it cannot be a case label.
    if (message == BlockGridSaveSortMessage())
    {
        SaveDueKeptSort();
        return 0;
    }
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_MOUSEMOVE:
    {
        // Windows ends the tracking once it has reported a hover or a leave, so it is asked for
        // again with each mouse move. The hover time is 200 milliseconds.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 200};
        TrackMouseEvent(&tme);
        m_grid.OnMouseMove(static_cast<UINT>(wParam), pt);
        return 0;
    }
    case WM_MOUSEHOVER:
        m_grid.OnMouseHover(pt);
        return 0;
    case WM_MOUSELEAVE:
        DismissToolbar();
        return 0;
    case WM_LBUTTONDOWN:
        if (m_pPage)
            m_pPage->SetActiveBlock(this);
        m_bInputIdle = 0;
        // With the capture the button's release arrives here even when the mouse has left the
        // window.
        if (!m_bCaptured)
        {
            SetCapture();
            m_bCaptured = 1;
        }
        if (m_grid.OnLButtonDown(static_cast<UINT>(wParam), pt))
            m_dwLastInteraction = ::GetTickCount();
        return 0;
    case WM_LBUTTONUP:
        // Must come before SelectCurGoods below, which does nothing while input is going on.
        m_bInputIdle = 1;
        if (m_bCaptured)
        {
            m_bCaptured = 0;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        if (m_grid.OnLButtonUp(static_cast<UINT>(wParam), pt))
            m_dwLastInteraction = ::GetTickCount();
        SelectCurGoods();
        return 0;
    case WM_LBUTTONDBLCLK:
        m_grid.OnLButtonDblClk(pt);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    {
        const int nSel = m_grid.GetCurSel();
        if (message == WM_KEYDOWN)
            m_grid.OnKeyDown(static_cast<UINT>(wParam));
        else
            m_grid.OnKeyUp(static_cast<UINT>(wParam));
        // Just a key that moved the selection counts as the user's choice; others leave the hold
        // time alone.
        if (m_grid.GetCurSel() != nSel)
        {
            m_dwLastInteraction = ::GetTickCount();
            m_bRowChosen = true;
        }
        return 0;
    }
    case WM_KILLFOCUS:
        OnKillFocusGrid();
        break;
    case WM_SHOWWINDOW:
        if (wParam)
        {
            m_dwLastInteraction = ::GetTickCount();
            // Back from a chart that paged on to other goods, the list shows where it is.
            FollowContextGoods();
            // After following the context, so that the page hears of the goods the list ended on
            // and not of the old selection.
            NotifySelGoods();
            // The framework asks a block for its data when it comes into view.
            if (!m_pRequest)
                _RequestData();
        }
        else
        {
            StopFlashing();
            // Forgotten so that the selection is announced again when the list comes back.
            m_dwGoodsID = 0;
            // The row toolbar is a window of its own: left up, it would lie over what takes the
            // list's place.
            if (m_pToolbar)
                m_pToolbar->Dismiss();
        }
        break;
    case WM_TIMER:
        if (wParam == GRID_FLASH_TIMER)
        {
            OnFlashTimer();
            return 0;
        }
        break;
    case WM_DESTROY:
        if (::IsWindow(m_hWnd))
            KillTimer(GRID_FLASH_TIMER);
        m_bTimerStopped = 1;
        // The posted save message would be lost with the window, so a sort still due is written
        // now.
        SaveDueKeptSort();
        break;
    default:
        if (OnToolbarMessage(message, wParam))
            return 0;
        break;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// ---- Registration --------------------------------------------------------------------------

CBlockWnd* NewBlockGrid(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockGrid(pPage, pItem);
}

// Enters the grid block and the quote pages into the registry under the names the layouts use.
void RegisterQuoteBlocks()
{
    PageRegistry& registry = GetPageRegistry();
    registry.blockCreators["blockgrid"] = &NewBlockGrid;
    RegisterQuoteListPage(registry);
    RegisterQuotePanels();
    RegisterF10Pages();
    RegisterComparePage();
    RegisterOverviewPage(registry);
}
