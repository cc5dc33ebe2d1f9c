#include "quotes/PageQuotePanels.h"

#include "quotes/BlockBargain.h"
#include "quotes/BlockMmp_X2.h"
#include "quotes/CompareWnd.h"
#include "shell/BlockTab.h"
#include "shell/ShellHooks.h"
#include "shell/ShellMessages.h"
#include "ui/dialogs/MessageBox.h"

#include <cstdlib>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(CPageQuotePanels, CPage)

namespace pagequotepanels
{

// The command bar's button that opens the picker, and the message its click posts.
constexpr const char* kCompareButton = "btncompare";
constexpr UINT kCommandMessage = 3059;
// The main K-line chart and the broadcast that hands it a data type and period.
constexpr const char* kKLineBlock = "main_kline";
constexpr UINT kSetDataType = 3063;
// The layout's item groups of the two charts.
constexpr int kKLineGroup = 1;
constexpr int kMinuteGroup = 2;

} // namespace pagequotepanels

CPageQuotePanels::~CPageQuotePanels()
{
    delete m_pPicker;
    m_pPicker = nullptr;
}

BOOL CPageQuotePanels::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    if (m_pPicker == nullptr)
        m_pPicker = CCompareWnd::MakeFor(this);
    // Paging keys scroll the tick list.
    std::vector<CBlockWnd*> arrLists;
    GetBlocksByClassName("blockbargain2", arrLists);
    if (!arrLists.empty())
        SetActiveBlock(arrLists.front());
    return TRUE;
}

void CPageQuotePanels::SetParams(const PageParamMap& params)
{
    CPage::SetParams(params);
    auto it = params.find("goodsid");
    if (it == params.end() || it->second.IsEmpty())
        return;
    const long long nID = std::strtoll(it->second, nullptr, 10);
    // A goods id is a positive 32-bit number: anything else names no goods.
    if (nID <= 0 || nID > 0xFFFFFFFFLL)
        return;
    // Today's minutes (data type 2) show the minute chart in place of the K-line. Period bars
    // (data types 3 and 4) go to the K-line chart before the goods, so that it asks for the
    // goods' bars of that period at once.
    auto itType = params.find("datatype");
    auto itPeriod = params.find("period");
    const int nDataType = itType != params.end() ? std::atoi(itType->second) : 0;
    SetGroupActive(nDataType == 2 ? pagequotepanels::kMinuteGroup : pagequotepanels::kKLineGroup);
    if (itType != params.end() && itPeriod != params.end())
    {
        const int nPeriod = std::atoi(itPeriod->second);
        CBlockWnd* pChart = GetBlockByName(pagequotepanels::kKLineBlock);
        if (pChart && (nDataType == 3 || nDataType == 4) && nPeriod >= -1 && nPeriod <= 60)
            pChart->DoMessage(pagequotepanels::kSetDataType, static_cast<WPARAM>(nDataType),
                              static_cast<LPARAM>(nPeriod));
    }
    SetGoods(static_cast<DWORD>(nID));
}

int CPageQuotePanels::SetGoods(DWORD dwGoodsID)
{
    if (CContext* pContext = GetContext())
        pContext->SetCurGoodsID(dwGoodsID);
    return CPage::SetGoods(dwGoodsID);
}

BOOL CPageQuotePanels::OpenF10()
{
    CContext* pContext = GetContext();
    const DWORD dwGoodsID = pContext ? pContext->GetCurGoodsID() : 0;
    if (dwGoodsID == 0)
        return FALSE;
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return FALSE;
    CString strID;
    strID.Format("%d", static_cast<int>(dwGoodsID));
    (*pParams)["goodsid"] = strID;
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_f10"),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
    return TRUE;
}

BOOL CPageQuotePanels::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_F10)
        return OpenF10();
    // F5 switches between today's minute chart and the K-line, as on the chart pages.
    if (nChar == VK_F5)
    {
        SetGroupActive(GetActiveGroup() == pagequotepanels::kMinuteGroup
                           ? pagequotepanels::kKLineGroup
                           : pagequotepanels::kMinuteGroup);
        return TRUE;
    }
    return CPage::HandleKeyDown(nChar, nRepCnt, nFlags);
}

int CPageQuotePanels::OnInputHotKey(const CString& strCode)
{
    if (strCode == "10")
        return OpenF10();
    return CPage::OnInputHotKey(strCode);
}

void CPageQuotePanels::ShowPicker()
{
    CContext* pContext = GetContext();
    const DWORD dwGoodsID = pContext ? pContext->GetCurGoodsID() : 0;
    if (m_pPicker == nullptr || !::IsWindow(m_pPicker->GetSafeHwnd()) || dwGoodsID == 0)
        return;
    m_pPicker->LoadSkin();
    m_pPicker->m_dwPrimaryGoodsID = dwGoodsID;
    m_pPicker->m_dwSecondGoodsID = 0;
    m_pPicker->RequestRelatedGoods();

    // Under the button, its left edges in line; without the button, under the page's corner.
    CRect rcAnchor;
    GetWindowRect(&rcAnchor);
    rcAnchor.bottom = rcAnchor.top;
    std::vector<CBlockWnd*> arrBars;
    GetBlocksByClassName("blockwidgets", arrBars);
    for (CBlockWnd* pBlock : arrBars)
    {
        auto* pBar = dynamic_cast<CBlockWidgets*>(pBlock);
        CControlUI* pButton =
            pBar ? pBar->GetWindowUI().FindControl(pagequotepanels::kCompareButton) : nullptr;
        if (pButton == nullptr || !::IsWindow(pBar->GetSafeHwnd()))
            continue;
        rcAnchor = pButton->GetRect();
        pBar->ClientToScreen(&rcAnchor);
        break;
    }
    m_pPicker->SetWindowPos(nullptr, rcAnchor.left, rcAnchor.bottom + 2, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pPicker->ShowAt(rcAnchor);
}

void CPageQuotePanels::OnPicked(DWORD dwGoodsID)
{
    CContext* pContext = GetContext();
    const DWORD dwCurrent = pContext ? pContext->GetCurGoodsID() : 0;
    if (dwGoodsID == 0 || dwCurrent == 0)
        return;
    if (dwGoodsID == dwCurrent)
    {
        CMessageBox::GetInstance()->Popup("提示", "与现有股票相同", 8, 8, 8, 8);
        return;
    }
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return;
    CString strID;
    strID.Format("%d", static_cast<int>(dwCurrent));
    (*pParams)["left_goodsid"] = strID;
    strID.Format("%d", static_cast<int>(dwGoodsID));
    (*pParams)["right_goodsid"] = strID;
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain ||
        !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_compare"),
                       reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

LRESULT CPageQuotePanels::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == pagequotepanels::kCommandMessage)
    {
        ShowPicker();
        return 0;
    }
    if (message == WM_COMPARE_PICKED)
    {
        OnPicked(static_cast<DWORD>(wParam));
        return 0;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

CPage* NewPageQuotePanels()
{
    return new (std::nothrow) CPageQuotePanels;
}

void RegisterQuotePanels()
{
    ShellHooks& hooks = GetShellHooks();
    hooks.blockCreators["blockmmp_x2"] = &NewBlockMmp_X2;
    hooks.blockCreators["blockbargain2"] = &NewBlockBargain2;
    // Until the chart pages exist, the chart page is the two panels.
    hooks.pageCreators.try_emplace("page_chart", &NewPageQuotePanels);
}
