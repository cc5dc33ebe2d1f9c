/*
 * Shows one goods on several K-line blocks and turns keys, wheel turns and messages from the
 * blocks into goods or page changes. SetParams reads the goods id and passes it to SetGoods, which
 * records it in the context and hands it on to the blocks of the layout. Blocks are looked up by
 * name and cast at the point of use instead of being kept as pointers. WindowProc receives the
 * blocks' messages; settings that must survive a page change, such as data type, period and
 * ex-rights, are stored in the shared CXContext before the change is posted.
 */
#include "chart/pages/PageQJ.h"

#include "chart/blocks/BlockHead.h"
#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/IndicatorTabBar.h"
#include "chart/blocks/BlockKLine.h"
#include "watchlist/dialogs/DlgZXGTip.h"
#include "chart/pages/PageChart.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "quotes/compare/CompareWnd.h"
#include "quotes/grid/NewsTitleBlock.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/UAClient.h"
#include "shell/pages/XContext.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/xml/ButtonUI.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CPageQJ, CPage)

namespace pageqj
{

const char* const kMain = "qj_mainkline";
// Signature mode and indicator switches are applied to every name in this array, so a chart added
// to the layout must be added here to follow them.
const char* const kCharts[] = {"qj_mainkline", "qj_60minkline", "qj_weekkline"};

bool IsArrow(UINT nChar)
{
    return nChar == VK_LEFT || nChar == VK_UP || nChar == VK_RIGHT || nChar == VK_DOWN;
}

} // namespace pageqj

CPage* NewPageQJ()
{
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) CPageQJ;
}

void RegisterChartPages(PageRegistry& registry)
{
    // The key must match the name given to PostChartGotoPage, as WindowProc does with
    // "page_chart".
    registry.pageCreators["page_chart"] = &NewPageChart;
    registry.pageCreators["page_qj"] = &NewPageQJ;
}

// Saves the main chart's ex-rights setting in the shared context. WindowProc calls it just before
// it posts a change to "page_chart". If the context or the main chart is missing, the earlier
// value stays.
void CPageQJ::TakeExRights()
{
    auto* pMain = dynamic_cast<CBlockKLine*>(GetBlockByName(pageqj::kMain));
    if (CXContext* pContext = XContext(); pContext && pMain)
        pContext->m_dwExRights = pMain->m_byExRights;
}

BOOL CPageQJ::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    // Runs only after the base page was created, so a failed creation leaves no picker behind.
    MakePicker();
    return TRUE;
}

void CPageQJ::SetParams(const PageParamMap& params)
{
    // An empty map keeps the goods now shown. A map with entries but no "goodsid" is different: it
    // goes on and sets goods 0.
    if (params.empty())
        return;
    CPage::SetParams(PageParamMap(params));
    auto it = params.find("goodsid");
    SetGoods(static_cast<DWORD>(
        std::strtoul(it != params.end() ? it->second.GetString() : "0", nullptr, 10)));
    const BOOL bSignature = CSystemInfo::GetInstance().m_nMLXStatus != 0;
    for (const char* pszName : pageqj::kCharts)
        if (auto* pKLine = dynamic_cast<CBlockKLine*>(GetBlockByName(pszName)))
            pKLine->SetSignatureMode(bSignature);
}

int CPageQJ::SetGoods(DWORD dwGoodsID)
{
    // The context gets the id before the blocks do, so a block that asks the context during its
    // own SetGoods finds the new goods.
    if (CContext* pContext = GetContext())
        pContext->SetCurGoodsID(dwGoodsID);
    // An index or a block index has no company news of its own, so it gets the market heading and
    // news type below.
    const bool bMarket = IsChartIndexGoods(dwGoodsID) || IsChartBlockIndexGoods(dwGoodsID);
    std::vector<CBlockWnd*> blocks;
    if (CItemSet* pRoot = GetRootSet())
        pRoot->GetAllBlocks(blocks);
    for (CBlockWnd* pBlock : blocks)
    {
        const CString strName = pBlock->GetName();
        if (strName == "blocknewstitle")
        {
            if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
            {
                // Heading and type are set before the SetGoods call at the end of the loop body,
                // so the news block already has the right type when the goods arrives.
                pNews->SetHeadTitle(bMarket ? "今日新闻" : "个股新闻");
                pNews->SetNewsType(bMarket ? 701 : 700);
            }
        }
        else if (strName == "qjchartcmd")
        {
            if (auto* pCmd = dynamic_cast<CBlockWidgets*>(pBlock))
                if (auto* pButton =
                        dynamic_cast<CButtonUI*>(pCmd->GetWindowUI().FindControl("btncompare")))
                    pButton->SetDisabled(!IsAShareCode(dwGoodsID));
        }
        // Reached by the two specially treated blocks as well, after their own settings.
        pBlock->SetGoods(dwGoodsID);
    }
    return 1;
}

CBlockWnd* CPageQJ::GetKeyChart() const
{
    CBlockWnd* pActive = GetActiveBlock();
    // An active block of another class, such as a news list, must not take the arrow keys, so the
    // class name is tested too.
    if (pActive && pActive->GetClassName() == "blockkline")
        return pActive;
    return GetBlockByName(pageqj::kMain);
}

BOOL CPageQJ::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_ESCAPE || pageqj::IsArrow(nChar))
    {
        CBlockWnd* pChart = GetKeyChart();
        // Without a chart the key still counts as handled and goes no further.
        return pChart ? pChart->HandleKeyDown(nChar, nRepCnt, nFlags) : TRUE;
    }
    if (nChar == VK_F10)
    {
        GotoF10Page(CurrentGoods());
        return TRUE;
    }
    return FALSE;
}

BOOL CPageQJ::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Paging waits for the key-up: a held key repeats its key-down but sends one key-up, so a
    // press moves by one goods.
    if (nChar == VK_PRIOR || nChar == VK_NEXT)
    {
        StepGoods(nChar == VK_NEXT);
        return TRUE;
    }
    if (pageqj::IsArrow(nChar))
    {
        CBlockWnd* pChart = GetKeyChart();
        return pChart ? pChart->HandleKeyUp(nChar, nRepCnt, nFlags) : TRUE;
    }
    return FALSE;
}

BOOL CPageQJ::HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // The base page has first call on the wheel; the goods changes only when it did not use the
    // turn.
    if (CPage::HandleMouseWheel(nFlags, zDelta, pt))
        return TRUE;
    // Posted, not called, so the goods changes after this wheel message is done. A negative delta,
    // the wheel turned towards the user, means the next goods.
    if (::IsWindow(GetSafeHwnd()))
        PostMessage(zDelta < 0 ? WM_CHART_NEXT_GOODS : WM_CHART_PREV_GOODS, 0, 0);
    return TRUE;
}

int CPageQJ::OnInputIndicator(const CString& strCode)
{
    // Only the tab strip is told here. The charts change in WindowProc when
    // WM_CHART_SWITCH_INDICATOR arrives.
    if (auto* pTab = dynamic_cast<IIndicatorTabBar*>(GetBlockByName("qj_indtab")))
        pTab->SelectIndicator(strCode);
    return 1;
}

void CPageQJ::CompareWith(DWORD dwGoodsID)
{
    if (!IsOtherGoods(dwGoodsID))
        return;
    const DWORD dwCur = CurrentGoods();
    // The goods on this page takes the left side and the chosen one the right.
    PostChartGotoPage("page_compare", {{"right_goodsid", ChartPageParam(dwGoodsID)},
                                       {"left_goodsid", ChartPageParam(dwCur)}});
}

LRESULT CPageQJ::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CHART_CLICKED:
        // wParam must be a pointer to a living block. GetKeyChart later reads this active block to
        // direct the arrow keys.
        SetActiveBlock(reinterpret_cast<CBlockWnd*>(wParam));
        return 1;
    case WM_CHART_SET_DATATYPE:
        if (CXContext* pContext = XContext())
        {
            // Kept for WM_CHART_OPEN_GOODS_CHART, which opens the chart page with this data type
            // and period.
            pContext->m_nDataType = static_cast<short>(wParam);
            pContext->m_nPeriod = static_cast<short>(lParam);
        }
        return 0;
    case WM_CHART_OPEN_GOODS_CHART:
    {
        TakeExRights();
        auto* pParams = new (std::nothrow) PageParamMap;
        if (pParams != nullptr)
        {
            CXContext* pContext = XContext();
            // Without a context the chart opens with data type 4 and period 1. Data type 2 ignores
            // the stored period: with 5 stored, "0" is still sent.
            const short nDataType = pContext ? pContext->m_nDataType : 4;
            (*pParams)["goodsid"] = ChartPageParam(static_cast<long long>(wParam));
            (*pParams)["datatype"] = ChartPageParam(nDataType);
            // A minute chart opens today's minutes.
            (*pParams)["period"] =
                nDataType == 2 ? CString("0") : ChartPageParam(pContext ? pContext->m_nPeriod : 1);
            PostChartGotoPage("page_chart", pParams);
        }
        return 0;
    }
    case WM_CHART_SHOW_COMPARE:
        CountUserAction(3418, 0);
        ShowPicker(80);
        return 0;
    case WM_CHART_BACK_TO_CHART:
    {
        TakeExRights();
        PostChartGotoPage("page_chart", {{"goodsid", ChartPageParam(CurrentGoods())}});
        return 0;
    }
    // A zero wParam or lParam becomes an empty text, so SwitchIndicator is never given null.
    case WM_CHART_SWITCH_INDICATOR:
        // The texts live for the call only.
        for (const char* pszName : pageqj::kCharts)
            if (auto* pKLine = dynamic_cast<CBlockKLine*>(GetBlockByName(pszName)))
                pKLine->SwitchIndicator(wParam ? reinterpret_cast<const char*>(wParam) : "",
                                        lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    case WM_CHART_LAYOUT_CHANGED:
        return 0;
    case WM_CHART_NEXT_GOODS:
    case WM_CHART_PREV_GOODS:
        CountUserAction(message == WM_CHART_NEXT_GOODS ? 3402 : 3401, 0);
        StepGoods(message == WM_CHART_NEXT_GOODS);
        return 0;
    case WM_CHART_COMPARE_WITH:
        CompareWith(static_cast<DWORD>(wParam));
        return 0;
    case WM_CHART_WATCHLIST_POPUP:
    {
        if (CWnd* pMain = AfxGetMainWnd(); pMain && ::IsWindow(pMain->GetSafeHwnd()))
        {
            // The popup area starts 20 pixels right of and 122 below the main window's corner, in
            // screen coordinates. A window at (100, 50) gives (120, 172).
            CRect rc;
            pMain->GetWindowRect(&rc);
            if (CDlgZXGTip* pTip = CDlgZXGTip::GetInstance())
                pTip->ShowForGoods(static_cast<DWORD>(wParam),
                                   CRect(rc.left + 20, rc.top + 122, rc.right, rc.bottom));
        }
        // Done even when the popup could not be shown.
        if (auto* pHead = dynamic_cast<CBlockHead*>(GetBlockByName("pricehead")))
            pHead->UpdateWatchlistButton();
        return 0;
    }
    case WM_NEWSTITLE_ACTIVATED: // a news list was pressed
    {
        std::vector<CBlockWnd*> blocks;
        GetBlocksByClassName("blocknewstitle", blocks);
        for (CBlockWnd* pBlock : blocks)
            if (auto* pNews = dynamic_cast<INewsTitleBlock*>(pBlock))
            {
                // wParam is only compared, not followed. The pressed list gets the mark and the
                // other lists lose theirs in the same pass.
                pNews->SetActiveMark(pBlock == reinterpret_cast<CBlockWnd*>(wParam));
                if (::IsWindow(pBlock->GetSafeHwnd()))
                    pBlock->Invalidate(FALSE);
            }
        return 0;
    }
    case WM_CHART_OPEN_DIAGNOSIS:
        // Goods id 0 opens nothing, but the message still counts as handled.
        if (wParam != 0)
        {
            PostChartGotoPage("page_doctordetail",
                              {{"goodsid", ChartPageParam(static_cast<long long>(wParam))},
                               {"doctordetail_tabid", ChartPageParam(lParam)}});
        }
        return 0;
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}
