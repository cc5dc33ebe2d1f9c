/*
 * Routes typed input to the current page and, when it refuses a hot key or goods, asks the main
 * window for another page. Requests whose new page is needed at once are sent and return after
 * they are handled; the others are posted and handled later. A parameter map passes to the main
 * window with the message and is deleted here when there is no window to take it. Chart type,
 * period and goods group come from the shared context.
 */
#include "shell/pages/XPageController.h"
#include "shell/pages/GotoPage.h"

#include "core/groups/Group.h"
#include "platform/wqc/Network.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"

#include <array>

namespace
{

// Codes that show the quote list page and hand it the code.
constexpr std::array<const char*, 9> kQuotePageCodes = {"/",  "1",  "3",  "9", "6/",
                                                        "60", "61", "63", "69"};

HWND MainWindow()
{
    return CWnd::SafeHwnd(AfxGetMainWnd());
}

CString Decimal(long long n)
{
    CString str;
    str.Format("%lld", n);
    return str;
}

} // namespace

CXPageController::CXPageController(CPageFactory* pFactory, CXContext* pContext)
    : CPageController(pFactory, pContext), m_pXContext(pContext)
{
}

void CXPageController::SendGotoPage(const char* pszPage, PageParamMap* pParams)
{
    HWND hMain = MainWindow();
    if (!hMain)
    {
        delete pParams;
        return;
    }
    ::SendMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                  reinterpret_cast<LPARAM>(pParams));
}

void CXPageController::OnInputHotKey(const CString& strCode)
{
    CPage* pPage = GetCurrentPage();
    if (!pPage)
        return;
    // The current page has first say; the codes below apply only when it returns false.
    if (pPage->OnInputHotKey(strCode))
        return;
    for (const char* pszCode : kQuotePageCodes)
    {
        if (strCode == pszCode)
        {
            SendGotoPage("page_hangqing", nullptr);
            // The page is fetched again because the sent message may have changed it, and pPage
            // may no longer be current.
            if (CPage* pNow = GetCurrentPage())
                pNow->OnInputHotKey(strCode);
            return;
        }
    }
    if (strCode == "03")
        OpenChartOfGoods(1);
    else if (strCode == "04")
        OpenChartOfGoods(1399001);
    else if (strCode == "05")
    {
        if (pPage->GetPageName() == "page_chart")
            pPage->HandleKeyUp(VK_F5, 1, 0);
    }
    else if (strCode == "06")
    {
        SendGotoPage("page_zxg", new PageParamMap);
        if (CPage* pNow = GetCurrentPage())
            pNow->OnInputHotKey(strCode);
    }
    else if (strCode == "LO")
    {
        // The connection is null before any login, and the code then does nothing.
        if (INetwork* pNetwork = m_pXContext ? m_pXContext->m_pNetwork : nullptr)
        {
            pNetwork->Close();
            pNetwork->Reconnect();
        }
    }
}

void CXPageController::OnInputGoods(DWORD dwGoodsID)
{
    CPage* pPage = GetCurrentPage();
    if (!pPage || !m_pXContext)
        return;
    // The group is settled before the page sees the goods, so it also changes when SetGoods then
    // succeeds. Goods already in the group leave it as it is.
    if (m_pXContext->m_group.FindGoods(dwGoodsID) == -1)
    {
        // Paging through goods on the chart page then walks every goods.
        CGroup group;
        group.m_strCategory = GROUP_CATEGORY_SYSTEM;
        group.m_dwMask = 0x7FFFFFFF;
        group.LoadGoods();
        m_pXContext->m_group = group;
        m_pXContext->m_group.m_nKind = group.m_nKind;
        m_pXContext->m_group.m_nLimit = group.m_nLimit;
    }
    if (pPage->SetGoods(dwGoodsID))
        return;
    // The page did not take the goods, so the chart page is opened with the context's type and
    // period. The values travel as decimal text: type 2 becomes "2".
    auto* pParams = new PageParamMap;
    (*pParams)["goodsid"] = Decimal(dwGoodsID);
    (*pParams)["datatype"] = Decimal(m_pXContext->m_nDataType);
    (*pParams)["period"] = Decimal(m_pXContext->m_nPeriod);
    PostGotoPage("page_chart", pParams);
}

void CXPageController::OnInputIndicator(const CString& strCode)
{
    if (CPage* pPage = GetCurrentPage())
        pPage->OnInputIndicator(strCode);
}

void CXPageController::OnPageShow(const CString& strName)
{
    OnPageShowEx(strName, 0);
}

void CXPageController::OnPageShowEx(const CString& strName, int nIndex)
{
    const ShellSeams::Web& web = GetShellSeams().web;
    // Each hook may be unset, so both are tested before they are called.
    if (web.hasTriggerTip && web.hasTriggerTip(strName, nIndex) && web.showTriggerTip)
        web.showTriggerTip(strName, nIndex);
}

void OpenChartOfGoods(DWORD dwGoodsID)
{
    auto* pParams = new PageParamMap;
    CString strID;
    strID.Format("%d", static_cast<int>(dwGoodsID));
    (*pParams)["goodsid"] = strID;
    PostGotoPage("page_chart", pParams);
}

// The message carries the bare pszPage pointer and is handled after this call has returned, so the
// text must outlive it, as a literal like "page_chart" does.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    HWND hMain = MainWindow();
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}
