/*
 * Runs the stock doctor's entry page and its detail page, which cooperate through the shared
 * context and through posted page switches. The entry page stores the chosen goods and its paging
 * group in the context, then posts a request for the detail page that carries the goods id as
 * text. The detail page turns such parameters back into a tab group and a goods, and answers its
 * blocks' messages. Paging reads the current goods and group from the context, so both must be set
 * there before it can move.
 */
#include "diagnosis/pages/PageDoctor.h"

#include "chart/pages/PageChart.h"
#include "core/groups/Group.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/XContext.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CPageDoctorHome, CPage)
IMPLEMENT_DYNAMIC(CPageDoctorDetail, CPage)

namespace pagedoctor
{

// The tab of "doctordetailtab" for each tab id, and the usage event of its group.
struct TabOfGroup
{
    const char* pszTabId;
    const char* pszTabName;
    int nGroup;
    int nUsageEvent;
};

// The id text and the group number of a row must stay equal: SetParams finds the row by text but
// takes the group from the text's number, while ActivateTabGroup searches by number.
const TabOfGroup kTabs[] = {
    {"101", "zhpj", 101, 1805},
    {"102", "jszs", 102, 1806},
    {"103", "jbzd", 103, 1807},
};

// An id above 2147483647 comes out negative, yet SetParams restores it: 3000000000 is written as
// "-1294967296", which strtoul wraps back to 3000000000 in a 32-bit unsigned long.
CString Decimal(long nValue)
{
    CString str;
    str.Format("%d", static_cast<int>(nValue));
    return str;
}

// Posts 2050 with the page and its parameters to the main window of this thread; the map is
// freed there, or here when the post fails.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    // The page name travels as a bare pointer and is read after this function has returned, so
    // callers must pass a string that lives on, such as a literal.
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

} // namespace pagedoctor

// Returns null when memory runs out, since the allocation does not throw.
CPage* NewPageDoctorHome()
{
    return new (std::nothrow) CPageDoctorHome;
}

CPage* NewPageDoctorDetail()
{
    return new (std::nothrow) CPageDoctorDetail;
}

// ---------------------------------------------------------------------------------------------
// CPageDoctorHome

LRESULT CPageDoctorHome::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_DOCTOR_OPEN_DETAIL)
        return CPage::WindowProc(message, wParam, lParam);
    const DWORD dwGoodsID = static_cast<DWORD>(wParam);
    if (dwGoodsID == 0)
        return 0;
    // The context is filled before the page switch is posted, so the goods and group are in place
    // when the request is handled. With another kind of context the switch is still posted,
    // without a paging group.
    if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
    {
        pContext->SetCurGoodsID(dwGoodsID);
        // Paging on the detail page walks the watchlist when the goods is in it, else all A
        // shares.
        CGroup group;
        if (IsInWatchlist(dwGoodsID))
        {
            group.m_strCategory = GROUP_CATEGORY_USER;
            group.m_strName = GROUP_NAME_WATCHLIST;
        }
        else
            group.InitAllAShares();
        group.LoadGoods();
        pContext->m_group = group;
    }
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams != nullptr)
    {
        (*pParams)["goodsid"] = pagedoctor::Decimal(static_cast<long>(dwGoodsID));
        pagedoctor::PostGotoPage("page_doctordetail", pParams);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CPageDoctorDetail

BOOL CPageDoctorDetail::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    // The first fundamental sub-tab shows until the sub-tab strip picks another.
    SetGroupActive(kFirstSubTabGroup);
    // Activated after the sub-tab's group so that the tab group is the last one set, as in the
    // sub-tab message below.
    SetGroupActive(m_nTabGroup);
    return TRUE;
}

void CPageDoctorDetail::SetParams(const PageParamMap& params)
{
    CPage::SetParams(params);
    // The tab is handled before the goods, and each parameter is optional: a missing or empty one
    // leaves the present tab or goods alone.
    auto it = params.find("doctordetail_tabid");
    if (it != params.end() && !it->second.IsEmpty())
    {
        for (const pagedoctor::TabOfGroup& tab : pagedoctor::kTabs)
            if (it->second == tab.pszTabId)
                if (auto* pTab = dynamic_cast<CBlockTab*>(GetBlockByName("blocktab_doctordetail")))
                    pTab->SelectTabItem("doctordetailtab", tab.pszTabName, FALSE);
        m_nTabGroup = std::atoi(it->second.GetString());
        SetGroupActive(m_nTabGroup);
    }
    it = params.find("goodsid");
    if (it != params.end() && !it->second.IsEmpty())
        SetGoods(static_cast<DWORD>(std::strtoul(it->second.GetString(), nullptr, 10)));
}

int CPageDoctorDetail::SetGoods(DWORD dwGoodsID)
{
    // The context changes first, so whatever the base class does with the goods already finds the
    // new id there.
    if (CContext* pContext = GetContext())
        pContext->SetCurGoodsID(dwGoodsID);
    return CPage::SetGoods(dwGoodsID);
}

void CPageDoctorDetail::ActivateTabGroup(int nGroup)
{
    m_nTabGroup = nGroup;
    SetGroupActive(nGroup);
    // A group without a row is still activated but counts no usage event; group 102, for example,
    // counts 1806.
    for (const pagedoctor::TabOfGroup& tab : pagedoctor::kTabs)
        if (tab.nGroup == nGroup)
            CountUserAction(tab.nUsageEvent,
                            GetContext() ? static_cast<int>(GetContext()->GetCurGoodsID()) : 0);
}

LRESULT CPageDoctorDetail::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DOCTOR_OPEN_CHART:
    {
        CountUserAction(1804, static_cast<int>(wParam));
        auto* pParams = new (std::nothrow) PageParamMap;
        if (pParams != nullptr)
        {
            // Data type and period are those last stored by WM_DOCTOR_CHART_PERIOD or other users
            // of the context, and 0 without one.
            auto* pContext = dynamic_cast<CXContext*>(GetContext());
            (*pParams)["goodsid"] = pagedoctor::Decimal(static_cast<long>(wParam));
            (*pParams)["datatype"] = pagedoctor::Decimal(pContext ? pContext->m_nDataType : 0);
            (*pParams)["period"] = pagedoctor::Decimal(pContext ? pContext->m_nPeriod : 0);
            pagedoctor::PostGotoPage("page_chart", pParams);
        }
        return 0;
    }
    case WM_DOCTOR_CHART_PERIOD:
        if (auto* pContext = dynamic_cast<CXContext*>(GetContext()))
        {
            // Both values are cut to 16 bits to fit the context's fields.
            pContext->m_nDataType = static_cast<short>(wParam);
            pContext->m_nPeriod = static_cast<short>(lParam);
        }
        return 0;
    case WM_DOCTOR_TAB_GROUP:
        ActivateTabGroup(static_cast<int>(lParam));
        return 0;
    case WM_DOCTOR_SWITCH_GOODS:
        CountUserAction(1801, static_cast<int>(wParam));
        SetGoods(static_cast<DWORD>(wParam));
        return 0;
    case WM_DOCTOR_SUB_TAB:
        // The sub-tab's group shows in its set; the page stays on its tab group, which paging
        // and the layout's other sets go by.
        SetGroupActive(kFirstSubTabGroup + static_cast<int>(wParam));
        // Sub-tab index 2, for example, activates group 203 and then the page's own group again,
        // normally 103.
        SetGroupActive(m_nTabGroup);
        return 0;
    default:
        return CPage::WindowProc(message, wParam, lParam);
    }
}

BOOL CPageDoctorDetail::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_F10)
    {
        GotoF10Page(GetContext() ? GetContext()->GetCurGoodsID() : 0);
        return TRUE;
    }
    return CPage::HandleKeyDown(nChar, nRepCnt, nFlags);
}

void CPageDoctorDetail::PageGoods(bool bNext)
{
    auto* pContext = dynamic_cast<CXContext*>(GetContext());
    if (pContext == nullptr)
        return;
    const DWORD dwCurrent = pContext->GetCurGoodsID();
    DWORD dwGoodsID = bNext ? pContext->m_group.GetNextGoods(dwCurrent)
                            : pContext->m_group.GetPrevGoods(dwCurrent);
    // A result of 0 means there is no goods to move to; the current one is then set again rather
    // than clearing the page.
    if (dwGoodsID == 0)
        dwGoodsID = dwCurrent;
    SetGoods(dwGoodsID);
}

BOOL CPageDoctorDetail::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (CPage::HandleKeyUp(nChar, nRepCnt, nFlags))
        return TRUE;
    // Paging acts on key release, so holding the key down moves one goods only. The base class has
    // the first claim on the key.
    if (nChar != VK_PRIOR && nChar != VK_NEXT)
        return FALSE;
    if (GetContext() == nullptr)
        return FALSE;
    PageGoods(nChar == VK_NEXT);
    return TRUE;
}

BOOL CPageDoctorDetail::HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (CPage::HandleMouseWheel(nFlags, zDelta, pt))
        return TRUE;
    if (GetContext() == nullptr)
        return FALSE;
    // Rolling the wheel towards the user gives a negative delta and moves to the next goods; each
    // message moves one goods, however large its delta.
    PageGoods(zDelta <= 0);
    return TRUE;
}

void CPageDoctorDetail::Draw(CDC* pDC)
{
    // The base paints the page's background first: the K-line frames go over it.
    CPage::Draw(pDC);
    CResourceManager* pSkin = CResourceManager::getInstance();
    const COLORREF clrBack = pSkin->GetAppColor("color_ex0");
    const COLORREF clrBorder = pSkin->GetAppColor("little_border");
    for (const char* pszName : {"blockkline_top", "blockkline_bottom"})
    {
        CBlockWnd* pBlock = GetBlockByName(pszName);
        // A block that is absent, has no window or is hidden gets no background or border.
        if (pBlock == nullptr || !::IsWindow(pBlock->GetSafeHwnd()) || !pBlock->IsWindowVisible())
            continue;
        CRect rc;
        pBlock->GetWindowRect(&rc);
        // The block's rectangle arrives in screen coordinates, while the page draws in its own
        // client coordinates.
        ScreenToClient(&rc);
        pDC->FillSolidRect(&rc, clrBack);
        // Narrowed only after the fill, so the background covers the full width and the right
        // border stands inside it.
        rc.right -= 2;
        const bool bBottom = pszName[10] == 'b';
        if (bBottom)
            rc.bottom -= 2;
        CPen pen(PS_SOLID, 1, clrBorder);
        CPen* pOld = pDC->SelectObject(&pen);
        // The halves share one frame: the top leaves its lower edge to the bottom half.
        pDC->MoveTo(rc.left, bBottom ? rc.top : rc.bottom);
        pDC->LineTo(rc.left, rc.top);
        pDC->LineTo(rc.right, rc.top);
        pDC->LineTo(rc.right, rc.bottom);
        if (bBottom)
            pDC->LineTo(rc.left, rc.bottom);
        // The old pen must go back before the local one is destroyed, because GDI cannot delete a
        // pen that is still selected.
        pDC->SelectObject(pOld);
    }
}
