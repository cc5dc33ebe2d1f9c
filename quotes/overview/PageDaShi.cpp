/*
 * Runs the market overview page on a single goods: CreatePage sets it once, and SetGoods turns
 * down whatever comes later. Key presses are offered to the K-line block first and fall back to
 * CPage when the key is not a chart key or the block is absent. An open request from a grid
 * arrives in WindowProc and goes to OnOpenGoodsChart, which fills the context and then posts a
 * page change to the main window. RegisterOverviewPage ties the page and its blocks to the names
 * they are created by.
 */
#include "quotes/overview/PageDaShi.h"

#include "quotes/overview/BlockCangWei.h"
#include "quotes/overview/BlockCapitalFlows.h"
#include "quotes/overview/BlockDashiTitle.h"
#include "quotes/grid/BlockGrid.h"
#include "quotes/overview/BlockIndexInfoSample.h"
#include "quotes/overview/BlockIndexReport.h"
#include "quotes/overview/BlockZLJM.h"
#include "shell/pages/PageRegistry.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"

#include <new>

IMPLEMENT_DYNAMIC(CPageDaShi, CPage)

namespace pagedashi
{

constexpr const char* kIndexGrid = "IndexInfoGrid-01";
constexpr const char* kKLineBlock = "index_kline-01";

// Keys the K-line block takes: on key down Esc, Space, the arrows and Delete; on key up the
// same but Space and Delete.
bool IsChartKeyDown(UINT nChar)
{
    // The four arrow codes are consecutive, from VK_LEFT (0x25) through up and right to VK_DOWN
    // (0x28), so one range test covers them.
    return nChar == VK_ESCAPE || nChar == VK_SPACE || (nChar >= VK_LEFT && nChar <= VK_DOWN) ||
           nChar == VK_DELETE;
}

bool IsChartKeyUp(UINT nChar)
{
    return nChar == VK_ESCAPE || (nChar >= VK_LEFT && nChar <= VK_DOWN);
}

CString DecimalText(long long n)
{
    CString str;
    str.Format("%lld", n);
    return str;
}

} // namespace pagedashi

using namespace pagedashi;

int CPageDaShi::SetGoods(DWORD)
{
    return 0;
}

BOOL CPageDaShi::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    const BOOL bCreated = CPage::CreatePage(pParent, strLayoutPath);
    // The call is qualified because this class's own SetGoods ignores its argument; an unqualified
    // call would leave the page without a goods.
    if (bCreated)
        CPage::SetGoods(DASHI_GOODS_ID);
    return bCreated;
}

BOOL CPageDaShi::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (IsChartKeyDown(nChar))
        if (CBlockWnd* pChart = GetBlockByName(kKLineBlock))
            return pChart->HandleKeyDown(nChar, nRepCnt, nFlags);
    return CPage::HandleKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CPageDaShi::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (IsChartKeyUp(nChar))
        if (CBlockWnd* pChart = GetBlockByName(kKLineBlock))
            return pChart->HandleKeyUp(nChar, nRepCnt, nFlags);
    return CPage::HandleKeyUp(nChar, nRepCnt, nFlags);
}

void CPageDaShi::OnOpenGoodsChart(DWORD dwGoodsID)
{
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    auto* pGrid = dynamic_cast<CBlockGrid*>(GetBlockByName(kIndexGrid));
    if (pContext && pGrid && ::IsWindow(pGrid->GetSafeHwnd()) && pGrid->IsWindowVisible())
    {
        // The context has to be filled before the message is posted, so that it is ready when the
        // chart page opens. The current goods comes from the grid, not from dwGoodsID; a hidden or
        // missing grid leaves the context as it was.
        pContext->m_dwCurGoodsID = pGrid->GetCurGoodsID();
        CGroup group;
        pGrid->GetGroup(group);
        pContext->m_group = group;
    }
    // On the heap because the message is handled after this method has returned. A successful post
    // hands the map over; a failed one leaves it to be deleted here.
    auto* pParams = new (std::nothrow) PageParamMap;
    if (!pParams)
        return;
    // Without a context the type is 2, and the period below is then "0" without a look at
    // pContext. That short cut is what keeps the null pointer from being read.
    const int nDataType = pContext ? pContext->m_nDataType : 2;
    (*pParams)["goodsid"] = DecimalText(static_cast<int>(dwGoodsID));
    (*pParams)["datatype"] = DecimalText(nDataType);
    (*pParams)["period"] = nDataType == 2 ? CString("0") : DecimalText(pContext->m_nPeriod);
    // The page name is posted as a bare pointer, which works because a string literal lives as
    // long as the program.
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams; // nobody takes it
}

LRESULT CPageDaShi::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GRID_OPENGOODS)
    {
        OnOpenGoodsChart(static_cast<DWORD>(wParam));
        return 0;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

CPage* NewPageDaShi()
{
    return new (std::nothrow) CPageDaShi;
}

void RegisterOverviewPage(PageRegistry& registry)
{
    registry.pageCreators["page_dashi"] = &NewPageDaShi;
    registry.blockCreators["blockIndexInfoSample"] = &NewBlockIndexInfoSample;
    registry.blockCreators["blockZLJM"] = &NewBlockZLJM;
    registry.blockCreators["blockcapitalflows"] = &NewBlockCapitalFlows;
    registry.blockCreators["blockdashititle"] = &NewBlockDashiTitle;
    registry.blockCreators["blockcangwei"] = &NewBlockCangWei;
    registry.blockCreators["blockindexreport"] = &NewBlockIndexReport;
}
