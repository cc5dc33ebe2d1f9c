#include "quotes/PageQuotePanels.h"

#include "quotes/BlockBargain.h"
#include "quotes/BlockMmp_X2.h"
#include "shell/ShellHooks.h"
#include "shell/ShellMessages.h"

#include <cstdlib>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(CPageQuotePanels, CPage)

BOOL CPageQuotePanels::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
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
    return CPage::HandleKeyDown(nChar, nRepCnt, nFlags);
}

int CPageQuotePanels::OnInputHotKey(const CString& strCode)
{
    if (strCode == "10")
        return OpenF10();
    return CPage::OnInputHotKey(strCode);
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
