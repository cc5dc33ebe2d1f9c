/*
 * Runs the page that shows one goods as an intraday chart or a K-line, surrounded by period tabs,
 * news lists, information tabs and trade-plan editing. Page parameters, keys, typed codes and
 * window messages lead to two central steps: SetGoods changes what is shown and SelectLayout
 * changes how. SelectLayout and SetParams keep the context's data type and period, the main group
 * and the chart mode in step, so a change to one must reach the others. SetGoods chooses the main
 * block from the context's data type, which therefore has to be set before it.
 */
#include "chart/pages/PageChart.h"

#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/IndicatorTabBar.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/ChartSplitterLines.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "core/net/ClockData.h"
#include "core/text/TextRoutines.h"
#include "platform/win/kernel/Path.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/compare/CompareWnd.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "shell/frame/BlockTab.h"
#include "shell/app/ShareImage.h"
#include "webblocks/DlgWeiboShare.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/pages/XContext.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/popups/MaskWindow.h"
#include "ui/xml/TabUI.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

IMPLEMENT_DYNAMIC(CPageChart, CPage)

namespace pagechart
{

// One row ties a layout's group number to the name of its tab and to the data type and period its
// chart loads. The lookups in both directions read this table, so a new layout needs its row here.
struct LayoutRow
{
    int nGroup;
    const char* pszTab;
    short nDataType;
    short nPeriod;
};

// Data type 2 is intraday, with period 1 for several days; type 4 is day to quarter bars, numbered
// 1 to 4; type 3 is minute bars, with the minutes as the period. Groups 103 to 110 have to stay
// consecutive, because F8 steps through them by adding 1.
const LayoutRow kLayouts[] = {
    {101, "dynamic_day", 2, 0}, {102, "multi_day", 2, 1},   {103, "kline_day", 4, 1},
    {104, "kline_week", 4, 2},  {105, "kline_month", 4, 3}, {106, "kline_quarter", 4, 4},
    {107, "kline_5", 3, 5},     {108, "kline_15", 3, 15},   {109, "kline_30", 3, 30},
    {110, "kline_60", 3, 60},
};

const char* const kDynamic = "main_dynamic";
const char* const kKLine = "main_kline";
const char* const kCmd = "chartcmd";
const char* const kPeriodTabs = "charttabcmd";
const char* const kDrawTool = "drawtool";
const char* const kDrawToolSetting = "chart_drawtool_setting";
const char* const kGrid = "blockgrid_gginbk01";

// Information tab families and tabs.
enum : int
{
    FAMILY_INDEX = 501,
    FAMILY_BLOCK = 502,
    FAMILY_STOCK = 503,
    TAB_INDEX_MARKET = 601,
    TAB_BK_MARKET = 602,
    // The order of these numbers matters: SelectStockInfoTab accepts 603 to 608 as tabs of a stock
    // by range, and OnActivateGroup counts 601 to 603 as market tabs by range.
    TAB_GG_MARKET = 603,
    TAB_GG_RESEARCH = 604,
    TAB_NEWS_OTHER = 605,
    TAB_NEWS_ASHARE = 606,
    TAB_WEB = 607,
    TAB_GG_DOCTOR = 608,
};

// Usage records.
enum : int
{
    UA_COMPARE = 3418,
    UA_PANORAMA = 3419,
    // The layout's group number is added to this base, so choosing group 103 is recorded as 3302 +
    // 103 = 3405.
    UA_LAYOUT_BASE = 3302,
    UA_SHARE = 3416,
    UA_NEXT = 3402,
    UA_PREV = 3401,
    UA_F10 = 3417,
    UA_DRAWTOOLS = 3422,
    UA_DIAGNOSIS = 1803,
    UA_SCAN_NEWS = 3423,
    UA_INFO_MARKET = 3428,
    UA_INFO_RESEARCH = 3429,
    UA_INFO_NEWS = 3430,
    UA_INFO_WEB = 3431,
};

// A missing key and a text that is not a number both give 0. SetParams therefore treats a
// "datatype" of 0 as not given.
int IntParam(const PageParamMap& params, const char* pszKey)
{
    auto it = params.find(pszKey);
    return it == params.end() ? 0 : std::atoi(it->second.GetString());
}

} // namespace pagechart

void GotoF10Page(DWORD dwGoodsID)
{
    PostChartGotoPage("page_f10", {{"goodsid", ChartPageParam(dwGoodsID)}});
}

// The integer divisions compare leading digits: 1399001 / 10000 is 139 and 5500123 / 1000 is 5500,
// so both count as an index, as does each number below 1000.
bool IsChartIndexGoods(DWORD dwGoodsID)
{
    return dwGoodsID < 1000 || dwGoodsID / 10000 == 139 || dwGoodsID / 1000 == 5500;
}

// This covers the numbers 2001000 to 2003999.
bool IsChartBlockIndexGoods(DWORD dwGoodsID)
{
    return dwGoodsID / 1000 >= 2001 && dwGoodsID / 1000 <= 2003;
}

bool HasChartBigEvents(DWORD dwGoodsID)
{
    if (dwGoodsID >= 600000 && dwGoodsID <= 699998)
        return true;
    // Within the second range only numbers whose quotient is 100 or 130 qualify: 1002345 / 10000
    // is 100 and passes, 1399001 / 10000 is 139 and does not.
    return dwGoodsID >= 1000001 && dwGoodsID <= 1999998 &&
           (dwGoodsID / 10000 == 100 || dwGoodsID / 10000 == 130);
}

CPage* NewPageChart()
{
    // A failed allocation gives null instead of an exception, so the result needs a test before
    // use.
    return new (std::nothrow) CPageChart;
}

CPageChart::CPageChart() = default;

CPageChart::~CPageChart()
{
    // The provider was given a pointer to this page, so it is released first, while the page's
    // other members still exist.
    m_pBigEvents.reset();
    // The window is destroyed before its C++ object, since an MFC window object should not be
    // deleted while its window is alive.
    if (m_pMask && ::IsWindow(m_pMask->GetSafeHwnd()))
        m_pMask->DestroyWindow();
    m_pMask.reset();
    // The plan window outlives its owner page: it must not post to a page gone.
    if (CTradePlanDlg* pPlan = CTradePlanDlg::GetInstance(); pPlan->m_pOwnerPage == this)
        pPlan->m_pOwnerPage = nullptr;
}

// For an unknown group the two outputs keep their values and the result is FALSE; SelectLayout
// relies on this to ignore such a number.
BOOL CPageChart::LayoutOfGroup(int nGroup, short& nDataType, short& nPeriod)
{
    for (const pagechart::LayoutRow& row : pagechart::kLayouts)
        if (row.nGroup == nGroup)
        {
            nDataType = row.nDataType;
            nPeriod = row.nPeriod;
            return TRUE;
        }
    return FALSE;
}

const char* CPageChart::LayoutTabName(int nGroup)
{
    for (const pagechart::LayoutRow& row : pagechart::kLayouts)
        if (row.nGroup == nGroup)
            return row.pszTab;
    return "";
}

CBlockKLine* CPageChart::KLine() const
{
    // The result is null when the layout has no block of this name or the block is of another
    // class.
    return dynamic_cast<CBlockKLine*>(GetBlockByName(pagechart::kKLine));
}

CBlockWidgets* CPageChart::Widgets(const char* pszName) const
{
    return dynamic_cast<CBlockWidgets*>(GetBlockByName(pszName));
}

CBlockWnd* CPageChart::GetMainBlock() const
{
    // The answer follows m_nMainGroup alone, so code that switches the chart has to set that
    // before it asks for the main block.
    return GetBlockByName(m_nMainGroup == MAIN_KLINE ? pagechart::kKLine : pagechart::kDynamic);
}

// Saves the K-line's ex-rights mode in the context. SetParams hands it back through SetCQType, so
// the mode survives a change of page when this is called before the request.
void CPageChart::TakeExRights()
{
    CXContext* pContext = XContext();
    CBlockKLine* pKLine = KLine();
    if (pContext && pKLine)
        pContext->m_dwExRights = pKLine->m_byExRights;
}

bool CPageChart::TradePlanDialogShown()
{
    const auto& visible = GetShellSeams().trade.isPlanDialogVisible;
    // A hook that was not installed counts as a dialog that is not shown.
    return visible && visible();
}

BOOL CPageChart::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    const BOOL bCreated = CPage::CreatePage(pParent, strLayoutPath);
    MakePicker();
    return bCreated;
}

void CPageChart::SetParams(const PageParamMap& params)
{
    // An empty map changes nothing: the page keeps its goods and its layout.
    if (params.empty())
        return;
    CPage::SetParams(PageParamMap(params));
    CXContext* pContext = XContext();
    const DWORD dwGoodsID = static_cast<DWORD>(std::strtoul(
        params.count("goodsid") ? params.at("goodsid").GetString() : "0", nullptr, 10));
    // Day bars go into the context here, so when no data type is given the code below picks up 4
    // and 1 from it.
    if (params.count("KLineFromTradePlan"))
    {
        m_nChartMode = 2;
        if (pContext)
        {
            pContext->m_nDataType = 4;
            pContext->m_nPeriod = 1;
        }
        m_nMainGroup = MAIN_KLINE;
    }
    short nDataType = static_cast<short>(pagechart::IntParam(params, "datatype"));
    short nPeriod = static_cast<short>(pagechart::IntParam(params, "period"));
    if (pContext)
    {
        // A given data type is stored in the context, while 0 takes over the layout the context
        // last had. Either way the context and the local values agree from here on.
        if (nDataType == 0)
        {
            nDataType = pContext->m_nDataType;
            nPeriod = pContext->m_nPeriod;
        }
        else
        {
            pContext->m_nDataType = nDataType;
            pContext->m_nPeriod = nPeriod;
        }
    }
    if (nDataType == 2)
    {
        m_nMainGroup = MAIN_DYNAMIC;
        m_nChartMode = 1;
        // For intraday data the period only tells one day from several: 0 chooses the minute
        // layout and a positive value the multi-day one.
        m_nLayoutGroup = nPeriod > 0 ? GROUP_MULTI_DAY : GROUP_MINUTE;
        if (CBlockDynamic* pDynamic =
                dynamic_cast<CBlockDynamic*>(GetBlockByName(pagechart::kDynamic)))
        {
            pDynamic->SetDataType(2, 0);
            pDynamic->SetMultiDay(nPeriod > 0);
        }
    }
    else
    {
        m_nMainGroup = MAIN_KLINE;
        m_nChartMode = 2;
        // A pair that matches no K-line row leaves m_nLayoutGroup as it was.
        for (const pagechart::LayoutRow& row : pagechart::kLayouts)
            if (row.nGroup >= GROUP_KLINE_DAY && row.nDataType == nDataType &&
                row.nPeriod == nPeriod)
                m_nLayoutGroup = static_cast<short>(row.nGroup);
        if (CBlockKLine* pKLine = KLine())
        {
            pKLine->SetDataType(nDataType, nPeriod);
            if (pContext)
                pKLine->SetCQType(static_cast<int>(pContext->m_dwExRights));
        }
    }
    SetGroupActive(m_nMainGroup);
    SetActiveBlock(GetMainBlock());
    if (CBlockWidgets* pCmd = Widgets(pagechart::kCmd))
        if (auto* pTab =
                dynamic_cast<CTabUI*>(pCmd->GetWindowUI().FindControl(pagechart::kPeriodTabs)))
            pTab->SelectTab(GetChartTypeName(nPeriod, nDataType), false);
    SetDrawToolState();
    // This comes after the context has its data type and period, because SetGoods reads them again
    // to choose the main block and to set the K-line.
    SetGoods(dwGoodsID);
    // Paging walks every goods when the goods is not in the group the context pages through.
    if (pContext && dwGoodsID != 0 && pContext->m_group.FindGoods(dwGoodsID) < 0)
    {
        CGroup all;
        all.m_strCategory = GROUP_CATEGORY_SYSTEM;
        all.m_strName = "全部";
        all.m_dwMask = 0x7FFFFFFF;
        all.LoadGoods();
        pContext->m_group = all;
    }
    if (CBlockKLine* pKLine = KLine())
        pKLine->SetSignatureMode(CSystemInfo::GetInstance().m_nMLXStatus != 0);
    // Posted instead of called, so OnMakeTradePlan, which can open a modal dialog, runs only after
    // this method has returned.
    if (params.count("SetTradePlan"))
        PostMessage(WM_CHART_MAKE_TRADEPLAN, dwGoodsID, 0);
}

void CPageChart::SetDrawToolState()
{
    // The drawing tools' setting button gets state 1 on the K-line and 0 on the intraday chart, so
    // this has to follow each change of m_nMainGroup.
    if (CBlockWidgets* pDraw = Widgets(pagechart::kDrawTool))
        pDraw->SetControlState(pagechart::kDrawToolSetting, m_nMainGroup == MAIN_KLINE ? 1 : 0);
}

int CPageChart::SetGoods(DWORD dwGoodsID)
{
    using namespace pagechart;
    // The provider is made at the first goods and reused for later ones; OnNewsTitleUpdated reads
    // its titles.
    if (!m_pBigEvents)
        m_pBigEvents = std::make_unique<news::CNewsBigEventProvider>(this);
    if (m_pPicker && ::IsWindow(m_pPicker->GetSafeHwnd()) && m_pPicker->IsWindowVisible())
        m_pPicker->ShowWindow(SW_HIDE);
    // While the plan dialog is open the goods must not change under the plan being made. The call
    // still reports 1, and nothing past the hiding of the picker has happened.
    if (TradePlanDialogShown())
        return 1;
    if (HasChartBigEvents(dwGoodsID))
        m_pBigEvents->RequestBigEvents(dwGoodsID);

    if (CXContext* pContext = XContext())
    {
        // The context gets the goods first, because FixNewsTab and SelectStockInfoTab read it back
        // through CurrentGoods further down.
        pContext->SetCurGoodsID(dwGoodsID);
        TakeExRights();
        // Data types 2 and 5 belong to the intraday block; any other type goes to the K-line.
        if (pContext->m_nDataType == 2 || pContext->m_nDataType == 5)
        {
            m_nChartMode = 1;
            m_nMainGroup = MAIN_DYNAMIC;
        }
        else
        {
            m_nChartMode = 2;
            m_nMainGroup = MAIN_KLINE;
            if (CBlockKLine* pKLine = KLine())
                pKLine->SetDataType(pContext->m_nDataType, pContext->m_nPeriod);
        }
    }
    else if (CContext* pPlain = GetContext())
        pPlain->SetCurGoodsID(dwGoodsID);

    const bool bIndex = IsChartIndexGoods(dwGoodsID);
    const bool bBlockIndex = IsChartBlockIndexGoods(dwGoodsID);
    std::vector<CBlockWnd*> blocks;
    // The blocks are collected once and walked twice: the first pass sets headings and news types,
    // the second hands out the goods. Each news list thus has its new type before it receives the
    // goods.
    if (CItemSet* pRoot = GetRootSet())
        pRoot->GetAllBlocks(blocks);
    for (CBlockWnd* pBlock : blocks)
    {
        const CString strName = pBlock->GetName();
        if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
        {
            if (strName == "blocknewstitle_xw")
            {
                // An index and a block index share the general news, type 701, and a stock gets
                // its own, type 700. The other list tells all three apart.
                const bool bMarket = bIndex || bBlockIndex;
                pNews->SetHeadTitle(bMarket ? "今日新闻" : "个股新闻");
                pNews->SetNewsType(bMarket ? 701 : 700);
            }
            else if (strName == "blocknewstitle_gg")
            {
                pNews->SetHeadTitle(bIndex ? "盘面跟踪" : bBlockIndex ? "行业快讯" : "个股公告");
                pNews->SetNewsType(bIndex ? 806 : bBlockIndex ? 805 : 102);
            }
        }
        else if (strName == kCmd)
        {
            if (auto* pCmd = dynamic_cast<CBlockWidgets*>(pBlock))
            {
                if (IsAShareCode(dwGoodsID))
                    pCmd->ReleaseCompareButton();
                else
                    pCmd->PressCompareButton();
            }
        }
    }
    for (CBlockWnd* pBlock : blocks)
        pBlock->SetGoods(dwGoodsID);

    // A news or web tab stays open when the user moves to an index. Any other tab falls back to
    // the market tab, since the stock tabs belong to another family.
    if (bIndex)
    {
        const char* pszName = "tab_index_market";
        if (m_nInfoTab == TAB_NEWS_OTHER || m_nInfoTab == TAB_NEWS_ASHARE)
        {
            FixNewsTab(m_nInfoTab);
            pszName = "tab_news";
        }
        else if (m_nInfoTab == TAB_WEB)
            pszName = "tab_web";
        else
            m_nInfoTab = TAB_INDEX_MARKET;
        ActivateInfoTab(FAMILY_INDEX, m_nInfoTab, "chart_index_infotab", pszName);
    }
    else if (bBlockIndex)
    {
        const char* pszName = "tab_bk_market";
        // For a block index only a news tab is kept; a web tab, unlike for an index, also falls
        // back to the market tab.
        if (m_nInfoTab == TAB_NEWS_OTHER || m_nInfoTab == TAB_NEWS_ASHARE)
        {
            FixNewsTab(m_nInfoTab);
            pszName = "tab_news";
        }
        else
            m_nInfoTab = TAB_BK_MARKET;
        ActivateInfoTab(FAMILY_BLOCK, m_nInfoTab, "chart_bk_infotab", pszName);
    }
    else
    {
        const DWORD dwLast = m_dwLastGoodsID;
        int nTab = m_nInfoTab;
        // The check works on a copy, so the page's tab changes only when the news tab really had
        // to be swapped.
        const BOOL bFixed = FixNewsTab(nTab);
        if (bFixed)
            m_nInfoTab = nTab;
        // Going from one stock to the next normally leaves the information tab alone. It is
        // selected anew after an index or block index, for the first goods, or when the news tab
        // was swapped.
        if (m_nChartMode == -1 || dwLast == 0 || IsChartIndexGoods(dwLast) ||
            IsChartBlockIndexGoods(dwLast) || bFixed)
            SelectStockInfoTab(FALSE);
    }
    // Stored only now, because the choice of tab above needs the goods shown before.
    m_dwLastGoodsID = dwGoodsID;
    AskDailySignatureTip();
    return 1;
}

// Shows the tip at most once per date for this page, and only on the K-line. Without a known
// server date the current date cannot be relied on, so the call does nothing.
void CPageChart::AskDailySignatureTip()
{
    if (m_nMainGroup != MAIN_KLINE || !CDS_ClockData::IsServerDateKnown())
        return;
    const int nDate = CSystemInfo::GetInstance().m_nCurDate;
    const auto& showTip = GetChartDialogSeam().showDailySignatureTip;
    // With no hook installed the date is not recorded, so a later call on the same day can still
    // show the tip.
    if (nDate == m_nSignatureTipDate || !showTip)
        return;
    // The date is stored before the call, so a layout change made while the tip is open does not
    // show it a second time.
    m_nSignatureTipDate = nDate;
    showTip();
}

// The news tab exists in two forms, one for A-share codes and one for other goods. This swaps the
// form to fit the current goods and returns TRUE when it did; any other number passes through
// unchanged, so callers need not test it first.
BOOL CPageChart::FixNewsTab(int& nTab) const
{
    const DWORD dwGoodsID = CurrentGoods();
    if (nTab == pagechart::TAB_NEWS_OTHER && IsAShareCode(dwGoodsID))
    {
        nTab = pagechart::TAB_NEWS_ASHARE;
        return TRUE;
    }
    if (nTab == pagechart::TAB_NEWS_ASHARE && !IsAShareCode(dwGoodsID))
    {
        nTab = pagechart::TAB_NEWS_OTHER;
        return TRUE;
    }
    return FALSE;
}

void CPageChart::SelectStockInfoTab(BOOL bReset)
{
    using namespace pagechart;
    const DWORD dwGoodsID = CurrentGoods();
    // Index and block index goods get their tab in SetGoods, so there is none to choose here.
    if (IsChartIndexGoods(dwGoodsID) || IsChartBlockIndexGoods(dwGoodsID))
    {
        m_nChartMode = -1;
        return;
    }
    // 0 lies outside the range of stock tabs, which makes the next test choose the default tab.
    if (bReset)
        m_nInfoTab = 0;
    const char* pszName = "tab_gg_market";
    if (m_nInfoTab < TAB_GG_MARKET || m_nInfoTab > TAB_GG_DOCTOR)
    {
        // The default depends on the chart: research beside the K-line (mode 2), market beside the
        // intraday chart. The chart mode therefore has to be up to date before this call.
        m_nInfoTab = m_nChartMode == 2 ? TAB_GG_RESEARCH : TAB_GG_MARKET;
        pszName = m_nInfoTab == TAB_GG_RESEARCH ? "tab_gg_research" : "tab_gg_market";
    }
    else if (m_nInfoTab == TAB_GG_RESEARCH)
        pszName = "tab_gg_research";
    else if (m_nInfoTab == TAB_WEB)
        pszName = "tab_web";
    else if (m_nInfoTab == TAB_GG_DOCTOR)
        pszName = "tab_gg_doctor";
    else if (m_nInfoTab == TAB_NEWS_OTHER || m_nInfoTab == TAB_NEWS_ASHARE)
    {
        // The tab number may change between its two forms, but both are shown under the same tab
        // name.
        FixNewsTab(m_nInfoTab);
        pszName = "tab_news";
    }
    ActivateInfoTab(FAMILY_STOCK, m_nInfoTab, "chart_gg_infotab", pszName);
}

// Activates the family as well as the tab inside it, then marks the tab in the bar without further
// checks on the pair. The tab control has the same name as the block that holds it, hence pszBlock
// in both lookups.
void CPageChart::ActivateInfoTab(int nFamily, int nTab, const char* pszBlock,
                                 const char* pszTabName)
{
    SetGroupActive(nFamily);
    SetGroupActive(nTab);
    CBlockWnd* pBlock = GetBlockByName(pszBlock);
    // If the bar is missing or of another class, the groups are already switched and only the
    // marking is skipped.
    if (pBlock == nullptr || pBlock->GetClassName() != "blockwidgets")
        return;
    if (auto* pWidgets = dynamic_cast<CBlockWidgets*>(pBlock))
        if (auto* pTab = dynamic_cast<CTabUI*>(pWidgets->GetWindowUI().FindControl(pszBlock)))
            pTab->SelectTab(pszTabName, false);
}

// Only brings the tab bar into line with a layout already chosen; it loads nothing itself.
void CPageChart::SelectCommandTab(int nGroup)
{
    CBlockWidgets* pCmd = Widgets(pagechart::kCmd);
    if (pCmd == nullptr)
        return;
    if (auto* pTab = dynamic_cast<CTabUI*>(pCmd->GetWindowUI().FindControl(pagechart::kPeriodTabs)))
        pTab->SelectTab(LayoutTabName(nGroup), false);
    if (::IsWindow(pCmd->GetSafeHwnd()))
        pCmd->Invalidate(FALSE);
}

// Switches chart and layout together: the context, the main group, the chart mode, the active
// block and the tabs all follow from the group number. An unknown number is ignored before
// anything has changed.
void CPageChart::SelectLayout(int nGroup)
{
    short nDataType = 0, nPeriod = 0;
    if (!LayoutOfGroup(nGroup, nDataType, nPeriod))
        return;
    m_nLayoutGroup = static_cast<short>(nGroup);
    CXContext* pContext = XContext();
    if (nGroup == GROUP_MINUTE || nGroup == GROUP_MULTI_DAY)
    {
        // Remembered so that F5 can return from the K-line to the same intraday form, one day or
        // several.
        m_nSavedMinuteGroup = static_cast<short>(nGroup);
        if (pContext)
            pContext->m_nDataType = 2;
        m_nChartMode = 1;
        CBlockWnd* pDynamic = GetBlockByName(pagechart::kDynamic);
        if (auto* pChart = dynamic_cast<CBlockDynamic*>(pDynamic))
            pChart->SetMultiDay(nGroup == GROUP_MULTI_DAY);
        // Focus and activation use the plain block pointer, so they work even if the block is not
        // a CBlockDynamic.
        if (pDynamic)
        {
            SetActiveBlock(pDynamic);
            if (::IsWindow(pDynamic->GetSafeHwnd()))
                pDynamic->SetFocus();
        }
        if (pContext)
            pContext->m_nPeriod = nPeriod;
        m_nMainGroup = MAIN_DYNAMIC;
    }
    else
    {
        m_nChartMode = 2;
        CBlockKLine* pKLine = KLine();
        if (pKLine)
        {
            SetActiveBlock(pKLine);
            if (::IsWindow(pKLine->GetSafeHwnd()))
                pKLine->SetFocus();
        }
        if (pContext)
        {
            pContext->m_nDataType = nDataType;
            pContext->m_nPeriod = nPeriod;
        }
        if (pKLine)
            pKLine->SetDataType(nDataType, nPeriod);
        m_nMainGroup = MAIN_KLINE;
        // Called after m_nMainGroup is set, because the tip is refused outside the K-line.
        AskDailySignatureTip();
    }
    SetGroupActive(m_nMainGroup);
    // TRUE drops the information tab in use, so a change of layout brings back the default one:
    // research for a K-line, market for intraday.
    SelectStockInfoTab(TRUE);
    SetDrawToolState();
    SelectCommandTab(nGroup);
}

BOOL CPageChart::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // With the plan dialog open the page swallows each key except the up and down arrows, which
    // still reach the chart. HandleKeyUp applies the same rule, so a press and its release are
    // treated alike.
    if (TradePlanDialogShown() && nChar != VK_UP && nChar != VK_DOWN)
        return TRUE;
    switch (nChar)
    {
    case VK_RETURN:
        // Enter acts when pressed, by running the release branch of F5, and so toggles between
        // intraday and K-line.
        HandleKeyUp(VK_F5, nRepCnt, nFlags);
        return TRUE;
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
    {
        CBlockWnd* pMain = GetMainBlock();
        // Without a main block the key is reported as not handled.
        return pMain ? pMain->HandleKeyDown(nChar, nRepCnt, nFlags) : FALSE;
    }
    case VK_F10:
        GotoF10Page(CurrentGoods());
        return TRUE;
    case VK_F5:
    case VK_F8:
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
        // Acted on when released; the focused chart must not take them first.
        return TRUE;
    default:
        return CPage::HandleKeyDown(nChar, nRepCnt, nFlags);
    }
}

BOOL CPageChart::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (TradePlanDialogShown() && nChar != VK_UP && nChar != VK_DOWN)
        return TRUE;
    switch (nChar)
    {
    case VK_TAB:
        // The top bit of GetKeyState means the key is down. A Tab released with Alt held belongs
        // to switching windows and must not change the layout.
        if (::GetKeyState(VK_MENU) & 0x8000)
            return CPage::HandleKeyUp(nChar, nRepCnt, nFlags);
        [[fallthrough]];
    case VK_F8:
    {
        // Steps through the K-line layouts in a circle: 103 goes to 104, and 110 goes back to 103.
        // From an intraday layout, 101 or 102, the first step is also 103.
        int nNext = m_nLayoutGroup + 1;
        if (m_nLayoutGroup < GROUP_KLINE_DAY || nNext > GROUP_KLINE_60)
            nNext = GROUP_KLINE_DAY;
        SelectLayout(nNext);
        return TRUE;
    }
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    {
        CBlockWnd* pMain = GetMainBlock();
        return pMain ? pMain->HandleKeyUp(nChar, nRepCnt, nFlags) : FALSE;
    }
    case VK_PRIOR:
    case VK_NEXT:
        // Page Down goes to the next goods of the context's group and Page Up to the previous one.
        StepGoods(nChar == VK_NEXT);
        return TRUE;
    case VK_F5:
        // F5 toggles: from multi-day it goes to the day K-line, and the next F5 returns to
        // multi-day, because the form left behind is saved first. A saved value other than
        // multi-day leads to the minute layout.
        if (m_nMainGroup == MAIN_DYNAMIC)
        {
            m_nSavedMinuteGroup =
                m_nLayoutGroup == GROUP_MULTI_DAY ? GROUP_MULTI_DAY : GROUP_MINUTE;
            SelectLayout(GROUP_KLINE_DAY);
        }
        else
            SelectLayout(m_nSavedMinuteGroup == GROUP_MULTI_DAY ? GROUP_MULTI_DAY : GROUP_MINUTE);
        return TRUE;
    default:
        return CPage::HandleKeyUp(nChar, nRepCnt, nFlags);
    }
}

BOOL CPageChart::HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // The base class gets the wheel first; only a turn it does not use changes the goods.
    if (CPage::HandleMouseWheel(nFlags, zDelta, pt))
        return TRUE;
    // These are the messages of the next and previous commands, so the wheel is recorded as usage
    // in the same way. A negative delta, the wheel turned towards the user, moves on to the next
    // goods.
    if (::IsWindow(GetSafeHwnd()))
        PostMessage(zDelta < 0 ? WM_CHART_NEXT_GOODS : WM_CHART_PREV_GOODS, 0, 0);
    return TRUE;
}

// Returns 1 for a typed code that this page acts on and 0 for one it does not know.
int CPageChart::OnInputHotKey(const CString& strCode)
{
    static const struct
    {
        const char* pszCode;
        int nGroup;
    } kCodes[] = {{"91", 103}, {"92", 104}, {"93", 105}, {"94", 106},
                  {"96", 107}, {"97", 108}, {"98", 109}, {"99", 110}};
    for (const auto& code : kCodes)
        if (strCode == code.pszCode)
        {
            SelectLayout(code.nGroup);
            return 1;
        }
    if (strCode == "10")
    {
        GotoF10Page(m_dwLastGoodsID);
        return 1;
    }
    if (strCode == "08")
    {
        // Code 08 reuses the release branch of F8, so both step through the layouts identically
        // and are blocked alike by an open plan dialog.
        HandleKeyUp(VK_F8, 1, 0);
        return 1;
    }
    return 0;
}

int CPageChart::OnInputIndicator(const CString& strCode)
{
    // Indicators are chosen on the K-line, so from the intraday chart the page first switches to
    // day bars.
    if (m_nMainGroup != MAIN_KLINE)
        SelectLayout(GROUP_KLINE_DAY);
    if (auto* pTab = dynamic_cast<IIndicatorTabBar*>(GetBlockByName("indtab")))
        pTab->SelectIndicator(strCode);
    return 1;
}

// Passes the message to each block of the page. Their results are dropped and the page itself
// answers 0.
LRESULT CPageChart::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    std::vector<CBlockWnd*> blocks;
    if (CItemSet* pRoot = GetRootSet())
        pRoot->GetAllBlocks(blocks);
    for (CBlockWnd* pBlock : blocks)
        pBlock->DoMessage(nMsg, wParam, lParam);
    return 0;
}

void CPageChart::OnNewsTitleUpdated()
{
    if (!m_pBigEvents)
        return;
    CSortArray<news::CNewsTitle> arrTitles{0};
    m_pBigEvents->GetTitles(arrTitles);
    // Equal means the same count and the same titles in the same order; the loop stops at the
    // first difference.
    bool bSame = arrTitles.GetSize() == m_arrBigEvents.GetSize();
    for (INT_PTR i = 0; bSame && i < arrTitles.GetSize(); ++i)
        bSame = arrTitles[i] == m_arrBigEvents[i];
    if (!bSame)
    {
        // The page keeps its own copy to compare with the next update, and the list block is
        // redrawn only after a real change.
        m_arrBigEvents.RemoveAll();
        for (INT_PTR i = 0; i < arrTitles.GetSize(); ++i)
            m_arrBigEvents.Add(arrTitles[i]);
    }
    // The K-line takes them only when they differ from its own.
    if (CBlockKLine* pKLine = KLine())
        pKLine->SetBigEvents(arrTitles);
    if (CBlockWnd* pList = GetBlockByName("blocknewstitle_bigevent"); pList && !bSame)
        if (::IsWindow(pList->GetSafeHwnd()))
            pList->Invalidate(FALSE);
}

void CPageChart::CompareWith(DWORD dwGoodsID)
{
    // This also refuses the goods already shown, and tells the user so.
    if (!IsOtherGoods(dwGoodsID))
        return;
    const DWORD dwCur = CurrentGoods();
    // Saved before leaving, so the context carries the K-line's current ex-rights mode to the next
    // page.
    TakeExRights();
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return;
    // Without a context of the extended class the comparison opens as a one-day intraday chart:
    // data type 2, period 0.
    CXContext* pContext = XContext();
    (*pParams)["right_goodsid"] = ChartPageParam(dwGoodsID);
    (*pParams)["left_goodsid"] = ChartPageParam(dwCur);
    (*pParams)["datatype"] = ChartPageParam(pContext ? pContext->m_nDataType : 2);
    (*pParams)["period"] = ChartPageParam(pContext ? pContext->m_nPeriod : 0);
    PostChartGotoPage("page_compare", pParams);
}

void CPageChart::Share()
{
    CountUserAction(pagechart::UA_SHARE, 0);
    CShareImage image;
    // The path stays empty when the capture fails, and the removal at the end is then skipped.
    CString strPath;
    // Without a picture the dialog still opens, its text taking the picture's room.
    if (CaptureMainWindow(image))
        SaveShareImage(image, strPath);
    {
        // The picture leaves the machine only when the user publishes it.
        CDlgWeiboShare dlg(this, CurrentGoods());
        dlg.SetImage(strPath);
        // DoModal returns only when the dialog is closed, so the picture file exists for as long
        // as the dialog can use it.
        dlg.DoModal();
    }
    // The file never stays, whatever the user did.
    if (!strPath.IsEmpty())
    {
        // With an error code remove does not throw, so a file that cannot be deleted leaves the
        // page running.
        std::error_code ec;
        std::filesystem::remove(pelvar::NativePath(strPath), ec);
    }
}

void CPageChart::OpenScanNews()
{
    CountUserAction(pagechart::UA_SCAN_NEWS, 0);
    // Type 102 is what SetGoods gives the announcements list of a stock, and 700 its news list.
    // 102 stays when the tab control is missing; 700 is taken when no tab is selected or the
    // report tab is.
    int nNewsType = 102;
    if (auto* pNewsTab = Widgets("chart_news_tab"))
    {
        auto* pTab = dynamic_cast<CTabUI*>(pNewsTab->GetWindowUI().FindControl("chart_bk_infotab"));
        if (pTab != nullptr)
        {
            CTabItemUI* pItem = pTab->GetSelectedItem();
            if (pItem == nullptr || pItem->GetName() == "tab_gg_report")
                nNewsType = 700;
        }
    }
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return;
    (*pParams)["news_type"] = ChartPageParam(nNewsType);
    CString strID;
    // The goods come from m_dwLastGoodsID, the last one SetGoods finished with, and not from the
    // context.
    strID.Format("%ld", static_cast<long>(m_dwLastGoodsID));
    (*pParams)["goodsid"] = strID;
    PostChartGotoPage("page_scannews", pParams);
}

// The selected block is only compared by address and never dereferenced. Null clears the mark on
// each news list.
void CPageChart::MarkNewsBlocks(CBlockWnd* pSelected)
{
    std::vector<CBlockWnd*> blocks;
    GetBlocksByClassName("blocknewstitle", blocks);
    for (CBlockWnd* pBlock : blocks)
        if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
            pNews->SetActiveMark(pBlock == pSelected);
}

LRESULT CPageChart::OnActivateGroup(WPARAM, LPARAM lParam)
{
    using namespace pagechart;
    int nGroup = static_cast<int>(lParam);
    if (nGroup <= 0)
        return 0;
    // These two groups are activated without becoming the information tab, so m_nInfoTab keeps the
    // tab that was chosen before.
    if (nGroup == 6061 || nGroup == 6062)
    {
        SetGroupActive(nGroup);
        return 0;
    }
    // The news tab is swapped to the form that fits the goods before it is activated and stored,
    // so SetGoods later finds a matching one.
    FixNewsTab(nGroup);
    SetGroupActive(nGroup);
    m_nInfoTab = nGroup;
    if (nGroup >= TAB_INDEX_MARKET && nGroup <= TAB_GG_MARKET)
        CountUserAction(UA_INFO_MARKET, 0);
    else if (nGroup == TAB_GG_RESEARCH)
        CountUserAction(UA_INFO_RESEARCH, 0);
    else if (nGroup == TAB_NEWS_OTHER || nGroup == TAB_NEWS_ASHARE)
        CountUserAction(UA_INFO_NEWS, 0);
    else if (nGroup == TAB_WEB)
        CountUserAction(UA_INFO_WEB, 0);
    return 0;
}

LRESULT CPageChart::OnOpenGoodsChart(WPARAM wParam, LPARAM)
{
    CBlockWnd* pGrid = GetBlockByName(pagechart::kGrid);
    CXContext* pContext = XContext();
    // Only when the grid is visible and active does its list replace the context's group. Stepping
    // to the next or previous goods then walks that list.
    if (pGrid && pContext && GetActiveBlock() == pGrid && ::IsWindow(pGrid->GetSafeHwnd()) &&
        pGrid->IsWindowVisible())
        if (auto* pList = dynamic_cast<CBlockGrid*>(pGrid))
        {
            pContext->SetCurGoodsID(pList->GetCurGoodsID());
            pList->GetGroup(pContext->m_group);
        }
    PostChartGotoPage("page_chart", {{"goodsid", ChartPageParam(static_cast<long long>(wParam))}});
    return 0;
}

LRESULT CPageChart::OnOpenGoodsF10(WPARAM wParam, LPARAM lParam)
{
    PostChartGotoPage("page_f10", {{"goodsid", ChartPageParam(static_cast<long long>(wParam))},
                                   {"newstype", ChartPageParam(lParam)}});
    return 0;
}

// These are the conditions under which EditingKLine in the trade-plan mark keeps the edit mode
// alive, so the two tests have to change together.
bool CPageChart::KLineShowsTradePlans() const
{
    const CBlockKLine* pKLine = KLine();
    return pKLine && pKLine->m_nChartType == 0 && pKLine->m_nDataType == 4 &&
           pKLine->m_nPeriod == 1 && pKLine->m_byExRights == 2;
}

LRESULT CPageChart::OnShowTradePlanMarks(WPARAM wParam, LPARAM lParam)
{
    CBlockKLine* pKLine = KLine();
    if (pKLine == nullptr)
        return 0;
    // lParam works the other way round: a nonzero value turns the marks off and 0 turns them on.
    // The setting is changed before the refresh below, which has to see its new value.
    CSystemInfo::GetInstance().m_bShowTradePlan = lParam ? 0 : 1;
    // wParam asks for the editing to go on, which is granted only while the K-line can show plans
    // at all.
    const bool bShow = wParam != 0 && KLineShowsTradePlans();
    if (!bShow)
    {
        // The plan is made or given up: the chart leaves the editing and shows the stored plans
        // as the setting now says, the plan just added among them.
        pKLine->SetTradePlanEditMode(FALSE);
        ShowTradePlanMask(FALSE);
    }
    pKLine->RefreshTradePlans();
    // Posted to the main window after this page's own marks have been refreshed.
    if (HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd()))
        ::PostMessage(hMain, WM_CHART_TRADEPLANS_CHANGED_ALL, 0, 0);
    return 0;
}

LRESULT CPageChart::OnRefreshTradePlanMarks(WPARAM, LPARAM)
{
    if (CBlockKLine* pKLine = KLine())
    {
        // The edit mode follows the chart: it is switched on where plans can be shown and off
        // otherwise, and only then is the pending plan refreshed.
        pKLine->SetTradePlanEditMode(KLineShowsTradePlans());
        pKLine->RefreshPendingPlan();
    }
    return 0;
}

LRESULT CPageChart::OnMakeTradePlan(WPARAM wParam, LPARAM)
{
    CBlockKLine* pKLine = KLine();
    if (pKLine == nullptr || pKLine->m_nChartType != 0)
        return 0;
    const auto nGoodsId = static_cast<int>(wParam);
    // Plans are drawn and edited only on day bars in ex-rights mode 2, so both are set up first,
    // even if the goods turns out to have a plan already.
    SelectLayout(GROUP_KLINE_DAY);
    pKLine->SetCQType(2);
    CTradePlanData plan;
    // A goods with an active plan gets a dialog showing that plan, and no second one is started.
    if (CTradePlanManager::GetInstance()->GetActivePlan(nGoodsId, plan))
    {
        CTradePlanShowDlg dlg(this);
        dlg.SetPlan(plan);
        dlg.DoModal();
        return 0;
    }
    // The count is tested before anything is opened, so at the limit the user gets only the
    // message.
    if (CTradePlanAlarmManager::GetInstance()->GetGoodsCount() >= CTradePlanAlarmManager::kMaxGoods)
    {
        ShowDlgTxt("", "交易计划最多12只股票，计划已达上限", CDlgTxt::TYPE_OK);
        return 0;
    }
    // The chart's side panel opens again: the plan dialog sits over it.
    if (CPageItem* pLine = GetPageItemByName("vline"))
        if (auto* pPic = dynamic_cast<CSplitterLinePic*>(pLine->GetSplitter()))
            pPic->ShowPanel();
    CTradePlanDlg* pDlg = CTradePlanDlg::GetInstance();
    // The dialog is a single shared window, created at first use and reused later, so its owner
    // page and goods have to be set again each time.
    if (!::IsWindow(pDlg->GetSafeHwnd()))
        pDlg->Create(CTradePlanDlg::IDD, AfxGetMainWnd());
    // The destructor of this page clears the pointer again if it still names this page.
    pDlg->m_pOwnerPage = this;
    pDlg->SetGoodsId(nGoodsId);
    pDlg->ResetNewPlan();
    pKLine->SetTradePlanEditMode(TRUE);
    // The mask comes after the dialog has been prepared, because it leaves a hole for the dialog
    // only if that is already visible.
    ShowTradePlanMask(TRUE);
    return 0;
}

void CPageChart::ShowTradePlanMask(BOOL bShow)
{
    // Hiding keeps the window, so the next call can show it again without creating it.
    if (!bShow)
    {
        if (m_pMask && ::IsWindow(m_pMask->GetSafeHwnd()))
            m_pMask->ShowWindow(SW_HIDE);
        return;
    }
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == nullptr || !::IsWindow(pMain->GetSafeHwnd()))
        return;
    if (!m_pMask)
        m_pMask = std::make_unique<CMaskWindow>();
    // The object may exist without a window, so the window is checked separately. If it cannot be
    // created, the plan is edited without a mask.
    if (!::IsWindow(m_pMask->GetSafeHwnd()) && !m_pMask->Create(pMain))
        return;
    std::vector<RECT> holes;
    if (CBlockKLine* pKLine = KLine())
        if (CChartPane* pPane = pKLine->GetMainPane(); pPane && ::IsWindow(pKLine->GetSafeHwnd()))
        {
            // The rectangle is copied because ClientToScreen changes it in place. The holes are
            // collected in screen coordinates, like the dialog's and the main window's rectangles.
            CRect rc = pKLine->m_rcChart;
            pKLine->ClientToScreen(&rc);
            holes.push_back(rc);
        }
    CTradePlanDlg* pDlg = CTradePlanDlg::GetInstance();
    const bool bDialog = ::IsWindow(pDlg->GetSafeHwnd()) && pDlg->IsWindowVisible();
    if (bDialog)
    {
        CRect rc;
        pDlg->GetWindowRect(&rc);
        holes.push_back(rc);
    }
    CRect rcMain;
    pMain->GetWindowRect(&rcMain);
    m_pMask->ShowMask(holes, rcMain.left, rcMain.top, rcMain.right, rcMain.bottom);
    // The plan dialog goes back above the mask. The mask is never activated, so the dialog
    // keeps the keyboard for the prices typed into it.
    if (bDialog)
        pDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CPageChart::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace pagechart;
    switch (message)
    {
    case WM_SHOWWINDOW:
        // The picker is a window of its own and would stay on the screen when the page is hidden.
        // The message still goes on to the base class.
        if (wParam == 0 && m_pPicker && ::IsWindow(m_pPicker->GetSafeHwnd()))
            m_pPicker->ShowWindow(SW_HIDE);
        break;
    case WM_CHART_SET_DATATYPE:
        // Only the context is updated here; the chart itself is not switched.
        if (CXContext* pContext = XContext())
        {
            pContext->m_nDataType = static_cast<short>(wParam);
            pContext->m_nPeriod = static_cast<short>(lParam);
        }
        return 0;
    case WM_CHART_OPEN_GOODS_CHART:
    {
        // Saved before the request, so that the chart page can take the ex-rights mode back from
        // the context.
        TakeExRights();
        PostChartGotoPage("page_chart",
                          {{"goodsid", ChartPageParam(static_cast<long long>(wParam))}});
        return 0;
    }
    case WM_CHART_SHOW_COMPARE:
        CountUserAction(UA_COMPARE, 0);
        ShowPicker(82);
        return 0;
    case WM_CHART_OPEN_PANORAMA:
    {
        CountUserAction(UA_PANORAMA, 0);
        TakeExRights();
        PostChartGotoPage("page_qj", {{"goodsid", ChartPageParam(CurrentGoods())}});
        return 0;
    }
    case WM_CHART_SELECT_LAYOUT:
        CountUserAction(UA_LAYOUT_BASE + static_cast<int>(lParam), 0);
        SelectLayout(static_cast<int>(lParam));
        return 0;
    case WM_CHART_SWITCH_INDICATOR:
        // The texts live for the call only.
        if (CBlockKLine* pKLine = KLine())
            pKLine->SwitchIndicator(wParam ? reinterpret_cast<const char*>(wParam) : "",
                                    lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    case WM_CHART_LAYOUT_CHANGED:
        return 0;
    case WM_CHART_SHARE:
        Share();
        return 0;
    case WM_CHART_NEXT_GOODS:
    case WM_CHART_PREV_GOODS:
        CountUserAction(message == WM_CHART_NEXT_GOODS ? UA_NEXT : UA_PREV, 0);
        StepGoods(message == WM_CHART_NEXT_GOODS);
        return 0;
    case WM_CHART_COMPARE_WITH:
        CompareWith(static_cast<DWORD>(wParam));
        return 0;
    case WM_CHART_OPEN_F10:
        CountUserAction(UA_F10, 0);
        GotoF10Page(CurrentGoods());
        return 0;
    case WM_CHART_DRAWTOOLS:
        CountUserAction(UA_DRAWTOOLS, 0);
        // The palette request is posted to the K-line with the drawing-tool block as its
        // parameter, which is null if the page has no such block.
        if (CBlockKLine* pKLine = KLine(); pKLine && ::IsWindow(pKLine->GetSafeHwnd()))
            pKLine->PostMessage(WM_CHART_DRAWTOOL_PALETTE,
                                reinterpret_cast<WPARAM>(GetBlockByName(kDrawTool)), 0);
        return 0;
    case WM_NEWSTITLE_ACTIVATED:
        MarkNewsBlocks(reinterpret_cast<CBlockWnd*>(wParam));
        return 0;
    case WM_CHART_OPEN_DIAGNOSIS:
        // Without a goods number nothing is counted or opened.
        if (wParam != 0)
        {
            CountUserAction(UA_DIAGNOSIS, static_cast<int>(wParam));
            PostChartGotoPage("page_doctordetail",
                              {{"goodsid", ChartPageParam(static_cast<long long>(wParam))},
                               {"doctordetail_tabid", ChartPageParam(lParam)}});
        }
        return 0;
    case WM_CHART_SCAN_NEWS:
        OpenScanNews();
        return 0;
    case WM_CHART_BIGEVENT_CLICKED:
        // The tab is set first and selected with FALSE, so it is not reset; if the goods is not an
        // A-share, FixNewsTab swaps the form on the way.
        m_nInfoTab = TAB_NEWS_ASHARE;
        SelectStockInfoTab(FALSE);
        return 0;
    case WM_CHART_INFO_TAB:
        return OnActivateGroup(wParam, lParam);
    case WM_CHART_SHOW_TRADEPLAN_MARKS:
        return OnShowTradePlanMarks(wParam, lParam);
    case WM_CHART_MAKE_TRADEPLAN:
        return OnMakeTradePlan(wParam, lParam);
    case WM_CHART_REFRESH_TRADEPLAN_MARKS:
        return OnRefreshTradePlanMarks(wParam, lParam);
    case WM_CHART_OPEN_LIST_GOODS:
    case WM_CHART_OPEN_LIST_GOODS2:
        return OnOpenGoodsChart(wParam, lParam);
    case WM_CHART_OPEN_GOODS_F10:
        return OnOpenGoodsF10(wParam, lParam);
    default:
        break;
    }
    // Only messages that did not return above get here, so the base class does not see the page's
    // own commands.
    return CPage::WindowProc(message, wParam, lParam);
}
