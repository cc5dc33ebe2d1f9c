/*
 * Joins the grids, tab strip, charts and news blocks of the watchlist page, which report to it by
 * window messages. WindowProc unpacks each message of the page's own and hands it to a handler,
 * which updates sibling blocks, opens a dialog or posts a jump to another page. The shared state
 * is the page context, holding the current goods, the group and the chart's data type and period,
 * together with the name of the selected tab. Handlers that leave for the chart or the multi-view
 * write the context before posting the jump.
 */
#include "watchlist/pages/PageZXG.h"
#include "shell/pages/GotoPage.h"

#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "core/groups/Group.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "quotes/grid/SplitterLineGridArrow.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/ChartSurface.h"
#include "shell/pages/XContext.h"
#include "shell/usercenter/DlgUserHome.h"
#include "shell/usercenter/WebPageHosts.h"
#include "trade/dialogs/ChiCangTradeDlg.h"
#include "ui/xml/TabUI.h"
#include "watchlist/dialogs/DlgZXGAddTemplate.h"

#include <new>
#include <vector>

// Gives run-time class information only, without creation by class; instances come from Create.
IMPLEMENT_DYNAMIC(CPageZXG, CPage)

namespace
{
constexpr const char* kZXGTabBlock = "mytab1";
constexpr const char* kZXGTabControl = "zxggridtab";
constexpr const char* kZXGNewsBlock = "blocknewstitle_xgzx";
constexpr const char* kZXGKLine = "grid_hq_kline";
// Group numbers for SetGroupActive: 103 arrives from the tab strip, while 1000 and 1001 switch
// between the minute and the day chart.
constexpr int kZXGGroupPositions = 103;
constexpr int kZXGGroupMinute = 1000;
constexpr int kZXGGroupDay = 1001;
// Usage records.
constexpr int kZXGUsageMultiView = 1403;
constexpr int kZXGUsageMinute = 1404;
constexpr int kZXGUsageDay = 1405;

// Takes a long long so that an unsigned goods id above 2147483647 does not turn negative in the
// text.
CString ZXGDecimal(long long n)
{
    CString str;
    str.Format("%lld", n);
    return str;
}

} // namespace

CPage* CPageZXG::Create()
{
    // Yields null when memory runs out instead of throwing, so the caller has to check.
    return new (std::nothrow) CPageZXG;
}

// Chooses the news type by integer division of the goods id. Ids 0 to 999, 1390000 to 1399999 and
// 5500000 to 5500999 give 701, and 2001000 to 2003999 give 805. For example 600000 / 1000 is 600
// and 600000 / 10000 is 60, so it falls through to 700.
int CPageZXG::NewsTypeOf(DWORD dwGoodsID)
{
    if (dwGoodsID / 1000 == 0 || dwGoodsID / 10000 == 139 || dwGoodsID / 1000 == 5500)
        return 701;
    if (dwGoodsID / 1000 >= 2001 && dwGoodsID / 1000 <= 2003)
        return 805;
    return 700;
}

CString CPageZXG::UserCenterHelpAddress()
{
    return GetUserCenterHost() + "/VexoUserCenter/VexoUserCenter/dayi_201307";
}

void CPageZXG::ShowUserCenterPage(const CString& strAddress)
{
    ShowUserCenterDialog(strAddress, AfxGetMainWnd());
}

// Null both when the layout has no such block and when the block is of another class, so callers
// test the result. Grid works the same way.
CBlockTab* CPageZXG::TabBlock() const
{
    return dynamic_cast<CBlockTab*>(GetBlockByName(kZXGTabBlock));
}

CBlockGrid* CPageZXG::Grid(const char* pszName) const
{
    return dynamic_cast<CBlockGrid*>(GetBlockByName(pszName));
}

BOOL CPageZXG::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    // The base call comes first because it builds the page from the layout; if it fails, no group
    // is activated.
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    const auto* pContext = dynamic_cast<const CXContext*>(GetContext());
    // Takes the group from the context, or group 1 when the context is not a CXContext.
    SetGroupActive(pContext ? static_cast<int>(pContext->m_dwZXGGroupID) : 1);
    // The charts start on the minute view; the small chart header marks it.
    SetGroupActive(kZXGGroupMinute);
    CPage::DoMessage(WM_ZXG_CHART_VARIANT, 1, 0);
    return TRUE;
}

void CPageZXG::SetParams(const PageParamMap& params)
{
    CPage::SetParams(params);
    const CString strGroup = _GetParameter("default_groupid");
    // An absent or empty parameter leaves the active group alone. Text that is not a number
    // becomes group 0 through atoi.
    if (!strGroup.IsEmpty())
        SetGroupActive(atoi(strGroup));
    // Tests for the key and not for a value, so a parameter that is present but empty does clear
    // m_strTab. OnOpenMultiView writes its tab state under the same keys.
    if (params.find("head_tab_selected") != params.end())
    {
        m_strTab = _GetParameter("head_tab_selected");
        if (CBlockTab* pTab = TabBlock())
            pTab->SelectTabItem(_GetParameter("head_tab_name"), m_strTab, FALSE);
    }
}

// Only the code "06" is taken. It returns 1 even if the tab does not change, which is the case
// when no tab name is known yet or the tab is already "06" or "zxg".
int CPageZXG::OnInputHotKey(const CString& strCode)
{
    if (strCode != "06")
        return 0;
    if (!m_strTab.IsEmpty() && m_strTab != "06" && m_strTab != "zxg")
        if (CBlockTab* pTab = TabBlock())
            pTab->SelectTabItem(kZXGTabControl, "zxg", TRUE);
    return 1;
}

void CPageZXG::OnTabSelected(WPARAM wParam, int nGroup)
{
    if (nGroup <= 0)
        return;
    // A posted pointer is only followed while the page's tab strip still holds it.
    if (CBlockTab* pTabBlock = TabBlock(); pTabBlock && wParam != 0)
    {
        auto* pTab = dynamic_cast<CTabUI*>(pTabBlock->GetWindowUI().FindControl(kZXGTabControl));
        // The name has to be stored before RefreshRecent at the end of this method, which acts
        // only when it is "recent".
        if (pTab && reinterpret_cast<WPARAM>(pTab) == wParam && pTab->GetSelectedItem())
            m_strTab = pTab->GetSelectedItem()->GetName();
    }
    SetGroupActive(nGroup);
    // The positions' group shows the K-line with the trades marked on it.
    if (auto* pChart = dynamic_cast<IChartSurface*>(GetBlockByName(kZXGKLine)))
        pChart->SetChartType(nGroup == kZXGGroupPositions ? 9 : 1);
    CSystemInfo& info = CSystemInfo::GetInstance();
    if (nGroup == kZXGGroupPositions && info.m_bShowJX)
    {
        // Its help page once, on the first visit.
        info.m_bShowJX = 0;
        ShowUserCenterPage(UserCenterHelpAddress());
    }
    RefreshRecent();
}

// Called after a tab selection and whenever the page is shown, so the list is loaded anew each
// time. Does nothing unless the "recent" tab is selected and its grid exists.
void CPageZXG::RefreshRecent()
{
    CBlockGrid* pRecent = Grid("mygrid12");
    if (m_strTab != "recent" || !pRecent)
        return;
    CGroup group;
    group.m_strCategory = GROUP_CATEGORY_USER;
    group.m_strName = GROUP_NAME_RECENT;
    // The mask is looked up by the group's name, so the name must be set first, and LoadGoods
    // follows once category, name and mask are complete.
    group.m_dwMask = GetSystemBlockMask(group.m_strName);
    group.LoadGoods();
    // The context gets the same group as the grid, so both name the same list of goods.
    if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
        pContext->m_group = group;
    pRecent->SetGroup(group, TRUE);
}

// Copies the current goods and group of the grid in use into the context. "mygrid11" is tried
// before "mygrid12", and the first visible one wins. If no grid qualifies, the context keeps its
// old values.
void CPageZXG::SyncContextFromGrid()
{
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    if (!pContext)
        return;
    CBlockGrid* pGrid = nullptr;
    for (const char* pszName : {"mygrid11", "mygrid12"})
    {
        CBlockGrid* p = Grid(pszName);
        if (p && ::IsWindow(p->GetSafeHwnd()) && p->IsWindowVisible())
        {
            pGrid = p;
            break;
        }
    }
    if (!pGrid)
    {
        CBlockGrid* p = Grid("mygrid13");
        // This grid is the last choice and, unlike the other two, counts only with a row selected.
        if (p && ::IsWindow(p->GetSafeHwnd()) && p->IsWindowVisible() && p->m_grid.GetCurSel() >= 0)
            pGrid = p;
    }
    if (!pGrid)
        return;
    pContext->m_dwCurGoodsID = pGrid->GetCurGoodsID();
    pGrid->GetGroup(pContext->m_group);
}

void CPageZXG::OnSelGoods(DWORD dwGoodsID)
{
    // The context is updated before the blocks, so a block that reads it during SetGoods finds the
    // new goods.
    if (CContext* pContext = GetContext())
        pContext->SetCurGoodsID(dwGoodsID);
    if (CBlockWnd* pBlock = GetBlockByName(kZXGNewsBlock))
    {
        if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
            pNews->SetNewsType(NewsTypeOf(dwGoodsID));
        pBlock->SetGoods(dwGoodsID);
    }
    for (const char* pszName :
         {"grid_smallchart_head", "grid_hq_dynamic", kZXGKLine, "capitalflows01"})
        if (CBlockWnd* pBlock = GetBlockByName(pszName))
            pBlock->SetGoods(dwGoodsID);
}

// Opens the chart page for the goods given. With bSync the context first takes over the visible
// grid's goods and group; without it the context stays as it is.
void CPageZXG::OnOpenChart(DWORD dwGoodsID, BOOL bSync)
{
    if (bSync)
        SyncContextFromGrid();
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    // Ownership goes to PostGotoPage along with the pointer, so it is not freed here. If the
    // allocation fails there is no jump, though the context may already be synced.
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    // Data type 2 is the minute view and is also used without a CXContext. Its period is always
    // sent as "0", whatever the context holds; a context with data type 4 and period 1 sends "4"
    // and "1".
    const int nDataType = pContext ? pContext->m_nDataType : 2;
    (*pParams)["goodsid"] = ZXGDecimal(dwGoodsID);
    (*pParams)["datatype"] = ZXGDecimal(nDataType);
    (*pParams)["period"] =
        nDataType == 2 ? CString("0") : ZXGDecimal(pContext ? pContext->m_nPeriod : 0);
    PostGotoPage("page_chart", pParams);
}

void CPageZXG::OnOpenWithPlan(DWORD dwGoodsID)
{
    // Data type 4 with period 1 is the pair OnChartVariant stores for the day chart. It goes to
    // the context only; the parameters carry just the goods and "CQType".
    if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
    {
        pContext->m_dwCurGoodsID = dwGoodsID;
        pContext->m_nDataType = 4;
        pContext->m_nPeriod = 1;
    }
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    (*pParams)["goodsid"] = ZXGDecimal(dwGoodsID);
    (*pParams)["CQType"] = "2";
    PostGotoPage("page_chart", pParams);
}

// Variant 1 is the minute chart and 2 the day chart; other values do nothing. The pair stored in
// the context is what OnOpenChart later sends, so the chart page opens in the view chosen here.
void CPageZXG::OnChartVariant(int n)
{
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    if (n == 1)
    {
        CountUserAction(kZXGUsageMinute, 0);
        if (pContext)
        {
            pContext->m_nDataType = 2;
            pContext->m_nPeriod = 0;
        }
        SetGroupActive(kZXGGroupMinute);
    }
    else if (n == 2)
    {
        CountUserAction(kZXGUsageDay, 0);
        if (pContext)
        {
            pContext->m_nDataType = 4;
            pContext->m_nPeriod = 1;
        }
        SetGroupActive(kZXGGroupDay);
    }
}

void CPageZXG::OnOpenMultiView()
{
    CountUserAction(kZXGUsageMultiView, 0);
    // Comes before the jump is posted, because the goods and the group are not among the
    // parameters and are left in the context.
    SyncContextFromGrid();
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    (*pParams)["sender"] = "1";
    // Without a tab strip the three tab parameters are left out, and the jump still takes place.
    if (CBlockTab* pTab = TabBlock())
    {
        (*pParams)["head_window_config"] = pTab->GetWindowName();
        (*pParams)["head_tab_name"] = kZXGTabControl;
        (*pParams)["head_tab_selected"] = m_strTab;
    }
    (*pParams)["widget_window_config"] = "zxg_multivew_tab2.xml";
    PostGotoPage("page_multiview", pParams);
}

// Moves the arrow on the splitter line to the height reported with the grid's selected row. A
// layout whose "vline" is another kind of item is left alone.
void CPageZXG::OnArrow(int y)
{
    CPageItem* pItem = GetPageItemByName("vline");
    if (!pItem || pItem->GetClassName() != "splitterlinegridarrow")
        return;
    if (auto* pLine = dynamic_cast<CSplitterLineGridArrow*>(pItem->GetSplitter()))
        pLine->SetArrowY(y);
}

void CPageZXG::OnNewsTitleActivated(WPARAM wParam)
{
    std::vector<CBlockWnd*> blocks;
    GetBlocksByClassName("blocknewstitle", blocks);
    for (CBlockWnd* pBlock : blocks)
    {
        auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock);
        if (!pNews || !pBlock->IsVisible())
            continue;
        // The pointer in wParam is only compared and not followed. The visible block that equals
        // it gets the mark and the other visible ones lose it; hidden blocks are skipped and keep
        // theirs.
        pNews->SetActiveMark(reinterpret_cast<WPARAM>(pBlock) == wParam);
        pBlock->Invalidate(FALSE);
        // Repaints at once, so that old and new mark do not wait for the next paint message.
        pBlock->UpdateWindow();
    }
}

void CPageZXG::OnRunTrade(DWORD dwGoodsID, int nDirection)
{
    // Without a goods (the strip's "add") the dialog's own code box picks the stock.
    CChiCangTradeDlg dialog(this);
    dialog.m_nGoodsID = dwGoodsID;
    // Only 2 means sell; 0 or another value opens the dialog as a buy.
    dialog.m_nTradeType = static_cast<BYTE>(nDirection == 2 ? 2 : 1);
    if (dialog.DoModal() != IDOK)
        return;
    CChiCangBuyTipDlg tip(this);
    // Read back from the dialog instead of the arguments, since the user may have changed the
    // stock there. Cancelling returns above and shows no tip.
    tip.SetTradeInfo(dialog.m_bBuyTrade, dialog.m_nGoodsID);
    tip.DoModal();
}

// Messages handled completely return 0 and do not reach the base class.
LRESULT CPageZXG::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ZXG_SET_DATATYPE:
        if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
        {
            // Only the context changes here; the chart shown on this page is not switched, as
            // OnChartVariant would do.
            pContext->m_nDataType = static_cast<short>(wParam);
            pContext->m_nPeriod = static_cast<short>(lParam);
        }
        return 0;
    case WM_NEWSTITLE_ACTIVATED:
        OnNewsTitleActivated(wParam);
        return 0;
    case WM_ZXG_OPEN_CHART_NOSYNC:
        OnOpenChart(static_cast<DWORD>(wParam), FALSE);
        return 0;
    case WM_ZXG_TO_INCOME:
        if (CBlockWnd* pIncome = GetBlockByName("blockshouyi"))
            pIncome->PostMessage(message, wParam, lParam);
        return 0;
    case WM_ZXG_TAB_SELECTED:
        OnTabSelected(wParam, static_cast<int>(lParam));
        return 0;
    case WM_ZXG_ADD_STOCKS:
    {
        CDlgZXGAddTemplate dialog(this);
        dialog.DoModal();
        return 0;
    }
    case WM_ZXG_OPEN_MULTIVIEW:
        OnOpenMultiView();
        return 0;
    case WM_GRID_SELROW_MOVED:
        OnArrow(static_cast<int>(lParam));
        return 0;
    case WM_GRID_SELGOODS:
        OnSelGoods(static_cast<DWORD>(wParam));
        return 0;
    case WM_ZXG_CHART_VARIANT:
        OnChartVariant(static_cast<int>(wParam));
        return 0;
    case WM_GRID_OPENGOODS:
        OnOpenChart(static_cast<DWORD>(wParam), TRUE);
        return 0;
    case WM_ZXG_OPEN_WITH_PLAN:
        OnOpenWithPlan(static_cast<DWORD>(wParam));
        return 0;
    // Breaks instead of returning, because the base class must handle this message too. wParam is
    // nonzero when the window is being shown, so hiding loads nothing.
    case WM_SHOWWINDOW:
        if (wParam)
            RefreshRecent();
        break;
    case WM_ZXG_RUN_TRADE:
        OnRunTrade(static_cast<DWORD>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_ZXG_TRADE_HISTORY:
    {
        CChiCangTradeHistory dialog(this);
        dialog.DoModal();
        return 0;
    }
    case WM_ZXG_USER_CENTER:
        ShowUserCenterPage(UserCenterHelpAddress());
        return 0;
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}
