/*
 * Turns the messages of the page's tabs, grids and news blocks into group switches, board loads
 * and moves to other pages. WindowProc hands them to handlers that look up their blocks by name or
 * class at the moment of use, so a layout without a block mostly just skips that step. The tab
 * strings and m_nCurGroup are shared state: SetParams, the hot keys and the tab handlers write
 * them, and OnOpenMultiView passes them on. Goods, group, data type and period travel in the
 * context, which must be filled from the visible grid before a page that relies on it is opened.
 */
#include "quotes/grid/PageHangQing.h"
#include "shell/pages/GotoPage.h"

#include "core/goods/GoodsID.h"
#include "core/groups/Group.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "quotes/grid/SplitterLineGridArrow.h"
#include "shell/frame/BlockTab.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/pages/XContext.h"
#include "ui/xml/TabUI.h"

#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(CPageHangQing, CPage)

namespace pagehangqing
{

struct TabBoard
{
    const char* pszCategory;
    const char* pszName;
};

// The order of each table is the numbering of the sub-tab items: item 1 is the first row. Moving a
// row changes which board a tab shows and which usage number is counted for it.
const TabBoard kStockBoards[] = {
    {GROUP_CATEGORY_SYSTEM, "A股板块"}, {GROUP_CATEGORY_SYSTEM, "沪A股"},
    {GROUP_CATEGORY_SYSTEM, "深A股"},   {GROUP_CATEGORY_SYSTEM, "中小板"},
    {GROUP_CATEGORY_SYSTEM, "创业板"},  {GROUP_CATEGORY_SYSTEM, "沪深B"},
};
const TabBoard kBoardBoards[] = {
    {GROUP_CATEGORY_SYSTEM, "综合板块"},
    {GROUP_CATEGORY_SYSTEM, "行业板块"},
    {GROUP_CATEGORY_SYSTEM, "概念板块"},
    {GROUP_CATEGORY_SYSTEM, "地区板块"},
};
const TabBoard kIndexBoards[] = {
    {GROUP_CATEGORY_USER, "主要指数"},
    {GROUP_CATEGORY_SYSTEM, "沪市指数"},
    {GROUP_CATEGORY_SYSTEM, "深市指数"},
};

// The group tab's sub-tab block: 101 to 104.
const char* SubTabBlockName(int nGroup)
{
    switch (nGroup)
    {
    case 101:
        return "sys_tab";
    case 102:
        return "bk_tab";
    case 103:
        return "zl_tab";
    case 104:
        return "zs_tab";
    default:
        return nullptr;
    }
}

// The sub-tab strip's control inside each sub-tab block.
constexpr const char* kSubTabControl = "gridsubtab";
constexpr const char* kHeadTabBlock = "mytab";
constexpr const char* kNewsBlock = "blocknewstitle_xgzx";

// Usage records.
constexpr int kUsageHeadTabBase = 1400;
constexpr int kUsageMultiView = 1524;
constexpr int kUsageMinuteChart = 1525;
constexpr int kUsageDayChart = 1526;
constexpr int kUsageDiagnosis = 1803;

// News types of the selected goods.
constexpr int kNewsIndex = 701;
constexpr int kNewsBoard = 805;
constexpr int kNewsStock = 700;

CString Decimal(long long n)
{
    CString str;
    str.Format("%lld", n);
    return str;
}

// A missing control or an empty selection gives an empty name, so callers that want to keep an
// earlier record test the selection first.
CString SelectedName(CTabUI* pTab)
{
    CTabItemUI* pItem = pTab ? pTab->GetSelectedItem() : nullptr;
    return pItem ? pItem->GetName() : CString();
}

} // namespace pagehangqing

using namespace pagehangqing;

// Checks the item against the size of the chosen table before indexing it. Type 204 with item 1
// reads row 0 and gives "主要指数" in the user category; item 4 is past its three rows and returns
// FALSE. On FALSE both output strings are left as they were.
BOOL GetSystemTabGroup(int nType, int nItem, CString& strCategory, CString& strName)
{
    const TabBoard* pTable = nullptr;
    int nSize = 0;
    switch (nType)
    {
    // Types 201 and 203 share one table, so the two grids offer the same six boards, while
    // OnSubTabChanged still counts them apart.
    case 201:
    case 203:
        pTable = kStockBoards;
        nSize = static_cast<int>(std::size(kStockBoards));
        break;
    case 202:
        pTable = kBoardBoards;
        nSize = static_cast<int>(std::size(kBoardBoards));
        break;
    case 204:
        pTable = kIndexBoards;
        nSize = static_cast<int>(std::size(kIndexBoards));
        break;
    default:
        return FALSE;
    }
    if (nItem < 1 || nItem > nSize)
        return FALSE;
    strCategory = pTable[nItem - 1].pszCategory;
    strName = pTable[nItem - 1].pszName;
    return TRUE;
}

CPageHangQing::CPageHangQing()
{
    // The bare codes open the same sub-tabs as their forms with a leading 6: "1" and "61" both
    // select "sh_a". The sort tells them apart and is chosen in OnInputHotKey. A code added here
    // also needs a branch there, or the grid falls back to "A股板块".
    m_mapHotKey = {{"60", "sh_sz_a"}, {"61", "sh_a"}, {"63", "sz_a"}, {"69", "zxb"}, {"6/", "cyb"},
                   {"1", "sh_a"},     {"3", "sz_a"},  {"9", "zxb"},   {"/", "cyb"}};
}

BOOL CPageHangQing::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    const auto* pContext = dynamic_cast<const CXContext*>(GetContext());
    // Without a CXContext the test is false and the page starts on the day-K group.
    const bool bMinute = pContext && pContext->m_dwZXGGroupID == 1;
    SetGroupActive(bMinute ? 1000 : 1001);
    // The small chart's header marks the chart shown (1 minute, 2 day-K).
    CPage::DoMessage(WM_HQ_CHART_VARIANT, bMinute ? 1 : 2, 0);
    return TRUE;
}

CBlockTab* CPageHangQing::TabBlock(const char* pszName) const
{
    return pszName ? dynamic_cast<CBlockTab*>(GetBlockByName(pszName)) : nullptr;
}

// Builds the block name from the type, 201 giving "hq_grid_201". The layout class must be exactly
// "blockgrid" before the cast is tried, so another kind of block under that name yields null.
CBlockGrid* CPageHangQing::QuoteGrid(int nType) const
{
    CString strName;
    strName.Format("hq_grid_%d", nType);
    CBlockWnd* pBlock = GetBlockByName(strName);
    if (!pBlock || pBlock->GetClassName() != "blockgrid")
        return nullptr;
    return dynamic_cast<CBlockGrid*>(pBlock);
}

// Compares addresses and never dereferences wParam, since the control may be gone by the time a
// posted message is handled. Each tab block is searched for the head, sub-tab and widget names,
// because a message can come from either strip.
CTabUI* CPageHangQing::KnownTabControl(WPARAM wParam) const
{
    if (wParam == 0)
        return nullptr;
    // A posted pointer is only followed when a tab strip of the page still holds it.
    std::vector<CBlockWnd*> blocks;
    GetBlocksByClassName("blocktab", blocks);
    for (CBlockWnd* pBlock : blocks)
    {
        auto* pTabBlock = dynamic_cast<CBlockTab*>(pBlock);
        if (!pTabBlock)
            continue;
        for (const CString& strName :
             {m_strHeadTabName, CString(kSubTabControl), m_strWidgetTabName})
        {
            auto* pTab = dynamic_cast<CTabUI*>(pTabBlock->GetWindowUI().FindControl(strName));
            if (pTab && reinterpret_cast<WPARAM>(pTab) == wParam)
                return pTab;
        }
    }
    return nullptr;
}

void CPageHangQing::SetParams(const PageParamMap& params)
{
    // The base takes the parameters first; the _GetParameter calls below come after it. An absent
    // or empty parameter leaves the member's current value standing.
    CPage::SetParams(params);
    const CString strGroup = _GetParameter("default_groupid");
    if (!strGroup.IsEmpty())
    {
        m_nCurGroup = atoi(strGroup);
        SetGroupActive(m_nCurGroup);
    }
    // The control name is taken before the selection, because SelectTabItem below looks the item
    // up under m_strHeadTabName.
    const CString strHeadName = _GetParameter("head_tab_name");
    if (!strHeadName.IsEmpty())
        m_strHeadTabName = strHeadName;
    const CString strHeadSel = _GetParameter("head_tab_selected");
    if (!strHeadSel.IsEmpty())
    {
        if (CBlockTab* pHead = TabBlock(kHeadTabBlock))
        {
            m_strHeadTabSel = strHeadSel;
            pHead->SelectTabItem(m_strHeadTabName, m_strHeadTabSel, FALSE);
        }
    }
    const CString strSubTab = _GetParameter("sub_tab");
    // The widget parameters count only when "sub_tab" names a tab block of this page; otherwise
    // both widget members keep their values.
    if (CBlockTab* pSub = strSubTab.IsEmpty() ? nullptr : TabBlock(strSubTab))
    {
        const CString strWidgetName = _GetParameter("widget_tab_name");
        if (!strWidgetName.IsEmpty())
            m_strWidgetTabName = strWidgetName;
        const CString strWidgetSel = _GetParameter("widget_tab_selected");
        if (!strWidgetSel.IsEmpty())
        {
            m_strWidgetTabSel = strWidgetSel;
            pSub->SelectTabItem(m_strWidgetTabName, m_strWidgetTabSel, FALSE);
        }
    }
}

int CPageHangQing::SetGoods(DWORD dwGoodsID)
{
    CPage::SetGoods(dwGoodsID);
    return 0;
}

// Returns 0 for a code outside the map and 1 for a known one, even when the tabs or the grid are
// missing. The tab strips are set first, then the board is loaded straight into grid 201 without
// going through OnSubTabChanged.
int CPageHangQing::OnInputHotKey(const CString& strCode)
{
    auto it = m_mapHotKey.find(strCode);
    if (it == m_mapHotKey.end())
        return 0;
    CBlockTab* pHead = TabBlock(kHeadTabBlock);
    CBlockTab* pSys = TabBlock("sys_tab");
    if (pHead && pSys)
    {
        pHead->SelectTabItem("gridtab", "zhangdie", FALSE);
        pSys->SelectTabItem(kSubTabControl, it->second, FALSE);
        m_strWidgetTabSel = it->second;
        // The head strip shows the stock tab now: the page's record of it follows.
        m_strHeadTabSel = "zhangdie";
    }
    if (CBlockGrid* pGrid = QuoteGrid(201))
    {
        const char* pszName = "A股板块";
        if (strCode == "1" || strCode == "61")
            pszName = "沪A股";
        else if (strCode == "3" || strCode == "63")
            pszName = "深A股";
        else if (strCode == "9" || strCode == "69")
            pszName = "中小板";
        else if (strCode == "/" || strCode == "6/")
            pszName = "创业板";
        CGroup group;
        group.m_strCategory = GROUP_CATEGORY_SYSTEM;
        group.m_strName = pszName;
        // A 6 anywhere in the code picks the other sort. "61" and "1" both load "沪A股", but "61"
        // sorts on field -140 with direction -1 and "1" on field -2 with direction 1.
        if (strCode.Find('6') >= 0)
        {
            group.m_nSortField = -140;
            group.m_cDirection = -1;
        }
        else
        {
            group.m_nSortField = -2;
            group.m_cDirection = 1;
        }
        // The stock tab is the current one from here: its grid shows the board.
        m_nCurGroup = 101;
        // The group is made active before GridTakesKeys, which passes the keys on only to a
        // visible grid, and m_nCurGroup is already 101 so that it finds "hq_grid_201".
        SetGroupActive(101);
        GridTakesKeys();
        // LoadGoods takes no arguments, so the category, name and mask that describe the board are
        // put in the group beforehand, and the grid receives it already loaded.
        group.m_dwMask = GetSystemBlockMask(group.m_strName);
        group.LoadGoods();
        pGrid->SetGroup(group, FALSE);
    }
    return 1;
}

void CPageHangQing::GridTakesKeys()
{
    // The page is reached from the caption or by a head tab, not by a click on a row: the keys
    // (Page Down, End, the arrows) go to the list shown rather than to the tab strip.
    if (CBlockGrid* pGrid = QuoteGrid(m_nCurGroup + 100); pGrid && pGrid->IsVisible())
        SetActiveBlock(pGrid);
}

// An id of zero or below changes nothing. The selected name is recorded only if the sender is
// still a control of this page with a selection, but the group switches either way.
void CPageHangQing::OnHeadTabChanged(WPARAM wParam, int nTabID)
{
    if (nTabID <= 0)
        return;
    if (CTabUI* pTab = KnownTabControl(wParam); pTab && pTab->GetSelectedItem())
        m_strHeadTabSel = SelectedName(pTab);
    m_nCurGroup = nTabID;
    SetGroupActive(nTabID);
    GridTakesKeys();
    // Tabs 101 to 104 are counted as 1501 to 1504, just below the sub-tab numbers that start at
    // 1505; other ids switch the group uncounted.
    if (nTabID >= 101 && nTabID <= 104)
        CountUserAction(nTabID + kUsageHeadTabBase, 0);
}

// Splits the value into type and item, loads that board and gives it to the type's grid. For
// example 2013 is type 201, item 3: "深A股" goes to "hq_grid_201" and action 1507 is counted. The
// single decimal digit limits items to 9. A missing grid or table row ends the call before
// anything is loaded or counted.
void CPageHangQing::OnSubTabChanged(WPARAM wParam, int nValue)
{
    if (CTabUI* pTab = KnownTabControl(wParam); pTab && pTab->GetSelectedItem())
        m_strWidgetTabSel = SelectedName(pTab);
    const int nType = nValue / 10;
    const int nItem = nValue % 10;
    CBlockGrid* pGrid = QuoteGrid(nType);
    if (!pGrid)
        return;
    CString strCategory, strName;
    if (!GetSystemTabGroup(nType, nItem, strCategory, strName))
        return;
    CGroup group;
    group.m_strCategory = strCategory;
    group.m_strName = strName;
    group.m_dwMask = GetSystemBlockMask(strName);
    group.LoadGoods();
    pGrid->SetGroup(group, TRUE);
    int nAction = 0;
    // The offsets follow on from each other by table size: 201 uses 1505 to 1510, 202 uses 1511 to
    // 1514, 203 uses 1515 to 1520 and 204 uses 1521 to 1523. A longer table would run into the
    // next type's numbers.
    switch (nType)
    {
    case 201:
        nAction = nItem + 1504;
        break;
    case 202:
        nAction = nItem + 1510;
        break;
    case 203:
        nAction = nItem + 1514;
        break;
    case 204:
        nAction = nItem + 1520;
        break;
    default:
        break;
    }
    if (nAction >= 1505 && nAction <= 1523)
        CountUserAction(nAction, 0);
}

// Syncs the context first, then describes both tab strips in the parameters so that the target
// page can be given the same tabs and selections.
void CPageHangQing::OnOpenMultiView()
{
    CountUserAction(kUsageMultiView, 0);
    SyncContextWithGrid();
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    (*pParams)["sender"] = "2";
    if (CBlockTab* pHead = TabBlock(kHeadTabBlock))
    {
        (*pParams)["head_window_config"] = pHead->GetWindowName();
        (*pParams)["head_tab_name"] = m_strHeadTabName;
        (*pParams)["head_tab_selected"] = m_strHeadTabSel;
    }
    const char* pszSub = SubTabBlockName(m_nCurGroup);
    CBlockTab* pSub = TabBlock(pszSub);
    if (pSub)
    {
        (*pParams)["widget_window_config"] = pSub->GetWindowName();
        (*pParams)["widget_tab_name"] = m_strWidgetTabName;
        // The selection is read afresh from the visible group's own strip, as m_strWidgetTabSel
        // may still hold the item of another group's strip. If the control is not found, the
        // member becomes empty.
        m_strWidgetTabSel =
            SelectedName(dynamic_cast<CTabUI*>(pSub->GetWindowUI().FindControl(kSubTabControl)));
        (*pParams)["widget_tab_selected"] = m_strWidgetTabSel;
    }
    else
        (*pParams)["widget_window_config"] = "zxg_multivew_tab2.xml";
    (*pParams)["sub_tab"] = pSub ? CString(pszSub) : CString();
    PostGotoPage("page_multiview", pParams);
}

// The name alone is not trusted to mean an arrow splitter: the item's class is checked, then the
// cast. The y passes through in screen coordinates, which SetArrowY converts.
void CPageHangQing::OnArrow(int y)
{
    CPageItem* pItem = GetPageItemByName("vline");
    if (!pItem || pItem->GetClassName() != "splitterlinegridarrow")
        return;
    if (auto* pLine = dynamic_cast<CSplitterLineGridArrow*>(pItem->GetSplitter()))
        pLine->SetArrowY(y);
}

// Moves the context first, then the news type, then the blocks, so a block that reads the context
// or the type during SetGoods finds the new values.
void CPageHangQing::OnSelGoods(DWORD dwGoodsID)
{
    if (CContext* pContext = GetContext())
        pContext->SetCurGoodsID(dwGoodsID);
    std::vector<CBlockWnd*> blocks;
    if (CItemSet* pRoot = GetRootSet())
        pRoot->GetAllBlocks(blocks);
    for (CBlockWnd* pBlock : blocks)
    {
        // This matches one block name, whereas OnNewsTitleActivated goes by class and reaches the
        // page's other news blocks too.
        if (pBlock->GetName() != kNewsBlock)
            continue;
        if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
        {
            int nType = kNewsStock;
            // The index test comes first, so a goods that passed both tests would get the index
            // news type; one that passes neither counts as a stock.
            if (IsIndexCode(dwGoodsID))
                nType = kNewsIndex;
            else if (IsBlockIndexCode(dwGoodsID))
                nType = kNewsBoard;
            pNews->SetNewsType(nType);
        }
    }
    for (CBlockWnd* pBlock : blocks)
        pBlock->SetGoods(dwGoodsID);
}

void CPageHangQing::SyncContextWithGrid()
{
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    if (!pContext)
        return;
    std::vector<CBlockWnd*> grids;
    GetBlocksByClassName("blockgrid", grids);
    for (CBlockWnd* pBlock : grids)
    {
        auto* pGrid = dynamic_cast<CBlockGrid*>(pBlock);
        // Hidden grids still hold a goods and a group of their own, so they are passed over. The
        // loop does not stop at a hit: with several visible grids the last one in the list sets
        // the context.
        if (!pGrid || !::IsWindow(pGrid->GetSafeHwnd()) || !pGrid->IsWindowVisible())
            continue;
        pContext->m_dwCurGoodsID = pGrid->GetCurGoodsID();
        pGrid->GetGroup(pContext->m_group);
    }
}

// bSync is TRUE for a goods opened from a grid and FALSE for WM_HQ_OPEN_CHART, where the context
// keeps its goods and group.
void CPageHangQing::OnOpenChart(DWORD dwGoodsID, BOOL bSync)
{
    if (bSync)
        SyncContextWithGrid();
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    // Data type 2 always goes with period "0", whatever the context holds. After the day-K choice
    // the context has 4 and 1, and these are sent as they are; without a context the pair is 2 and
    // 0.
    const int nDataType = pContext ? pContext->m_nDataType : 2;
    (*pParams)["goodsid"] = Decimal(dwGoodsID);
    (*pParams)["datatype"] = Decimal(nDataType);
    (*pParams)["period"] =
        nDataType == 2 ? CString("0") : Decimal(pContext ? pContext->m_nPeriod : 0);
    PostGotoPage("page_chart", pParams);
}

// Stores the choice in the context, where OnOpenChart finds it, as well as switching the small
// chart's item group. Values other than 1 and 2 are ignored.
void CPageHangQing::OnChartVariant(int n)
{
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    if (n == 1)
    {
        CountUserAction(kUsageMinuteChart, 0);
        if (pContext)
        {
            pContext->m_nDataType = 2;
            pContext->m_nPeriod = 0;
        }
        SetGroupActive(1000);
    }
    else if (n == 2)
    {
        CountUserAction(kUsageDayChart, 0);
        if (pContext)
        {
            pContext->m_nDataType = 4;
            pContext->m_nPeriod = 1;
        }
        SetGroupActive(1001);
    }
}

void CPageHangQing::OnNewsTitleActivated(WPARAM wParam)
{
    std::vector<CBlockWnd*> blocks;
    GetBlocksByClassName("blocknewstitle", blocks);
    for (CBlockWnd* pBlock : blocks)
    {
        auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock);
        if (!pNews)
            continue;
        // Setting the mark on the match and clearing it on the rest in one pass keeps at most one
        // block active. wParam must equal the block's CBlockWnd address and is only compared, so a
        // stale value just clears the marks.
        pNews->SetActiveMark(reinterpret_cast<WPARAM>(pBlock) == wParam);
        pBlock->UpdateWindow();
    }
}

void CPageHangQing::OnOpenGoodsF10(DWORD dwGoodsID, int nSection)
{
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    (*pParams)["goodsid"] = Decimal(dwGoodsID);
    (*pParams)["newstype"] = Decimal(nSection);
    PostGotoPage("page_f10", pParams);
}

void CPageHangQing::OnOpenDiagnosis(DWORD dwGoodsID, int nTabGroup)
{
    // Goods 0 stops here, before the usage record, so an empty selection is neither counted nor
    // opened.
    if (dwGoodsID == 0)
        return;
    CountUserAction(kUsageDiagnosis, static_cast<int>(dwGoodsID));
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    (*pParams)["goodsid"] = Decimal(dwGoodsID);
    (*pParams)["doctordetail_tabid"] = Decimal(nTabGroup);
    PostGotoPage("page_doctordetail", pParams);
}

LRESULT CPageHangQing::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // Showing the page gives the keys to the current grid, and the message still goes on to the
    // base. The page's own messages below return 0 and do not reach it.
    case WM_SHOWWINDOW:
        if (wParam)
            GridTakesKeys();
        break;
    case WM_HQ_HEADTAB_CHANGED:
        OnHeadTabChanged(wParam, static_cast<int>(lParam));
        return 0;
    case WM_HQ_SUBTAB_CHANGED:
        OnSubTabChanged(wParam, static_cast<int>(lParam));
        return 0;
    case WM_HQ_OPEN_MULTIVIEW:
        OnOpenMultiView();
        return 0;
    case WM_GRID_SELROW_MOVED:
        OnArrow(static_cast<int>(lParam));
        return 0;
    case WM_GRID_SELGOODS:
        OnSelGoods(static_cast<DWORD>(wParam));
        return 0;
    case WM_GRID_OPENGOODS:
        OnOpenChart(static_cast<DWORD>(wParam), TRUE);
        return 0;
    case WM_HQ_CHART_VARIANT:
        OnChartVariant(static_cast<int>(wParam));
        return 0;
    case WM_HQ_SET_DATATYPE:
        if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
        {
            pContext->m_nDataType = static_cast<short>(wParam);
            pContext->m_nPeriod = static_cast<short>(lParam);
        }
        return 0;
    case WM_HQ_OPEN_CHART:
        OnOpenChart(static_cast<DWORD>(wParam), FALSE);
        return 0;
    case WM_NEWSTITLE_ACTIVATED:
        OnNewsTitleActivated(wParam);
        return 0;
    case WM_HQ_OPEN_GOODS_F10:
        OnOpenGoodsF10(static_cast<DWORD>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_HQ_OPEN_DIAGNOSIS:
        OnOpenDiagnosis(static_cast<DWORD>(wParam), static_cast<int>(lParam));
        return 0;
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

CPage* NewPageHangQing()
{
    return new (std::nothrow) CPageHangQing;
}
