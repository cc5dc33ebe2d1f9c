/*
 * Gives the chart pages their common ground: asking for another page, knowing and stepping through
 * the goods shown, and offering a second goods for comparison. The goods come from the page's
 * context, and a missing context yields 0 or no action. ShowPicker depends on MakePicker having
 * run before it.
 */
#include "chart/pages/ChartPageBase.h"
#include "shell/pages/GotoPage.h"

#include "quotes/compare/CompareWnd.h"
#include "shell/app/ShellMessages.h"
#include "shell/pages/XContext.h"
#include "ui/dialogs/MessageBox.h"

#include <new>

void PostChartGotoPage(const char* pszPage, PageParamMap* pParams)
{
    PostGotoPage(pszPage, pParams);
}

void PostChartGotoPage(const char* pszPage,
                       std::initializer_list<std::pair<const char*, CString>> params)
{
    // The map goes to the pointer overload and is not deleted here. If it cannot be allocated, the
    // request is dropped silently.
    auto* pParams = new (std::nothrow) PageParamMap;
    if (pParams == nullptr)
        return;
    for (const auto& [pszKey, strValue] : params)
        (*pParams)[pszKey] = strValue;
    PostChartGotoPage(pszPage, pParams);
}

CString ChartPageParam(long long n)
{
    CString str;
    str.Format("%d", static_cast<int>(n));
    return str;
}

CChartPageBase::~CChartPageBase()
{
    delete m_pPicker;
    m_pPicker = nullptr;
}

CXContext* CChartPageBase::XContext() const
{
    // The result is null both without a context and with one of another class, so callers have to
    // test it.
    return dynamic_cast<CXContext*>(GetContext());
}

DWORD CChartPageBase::CurrentGoods() const
{
    CContext* pContext = GetContext();
    return pContext ? pContext->GetCurGoodsID() : 0;
}

void CChartPageBase::MakePicker()
{
    if (m_pPicker == nullptr)
        m_pPicker = CCompareWnd::MakeFor(this);
}

void CChartPageBase::StepGoods(bool bNext)
{
    CXContext* pContext = XContext();
    if (pContext == nullptr)
        return;
    const DWORD dwCur = pContext->GetCurGoodsID();
    const DWORD dwGoodsID =
        bNext ? pContext->m_group.GetNextGoods(dwCur) : pContext->m_group.GetPrevGoods(dwCur);
    // A result of 0 or the goods already shown means there is nowhere to step, and the page is not
    // reloaded.
    if (dwGoodsID != 0 && dwGoodsID != dwCur)
        SetGoods(dwGoodsID);
}

void CChartPageBase::ShowPicker(int nTop)
{
    const DWORD dwGoodsID = CurrentGoods();
    if (m_pPicker == nullptr || !::IsWindow(m_pPicker->GetSafeHwnd()) || dwGoodsID == 0)
        return;
    m_pPicker->LoadSkin();
    m_pPicker->m_dwPrimaryGoodsID = dwGoodsID;
    // The previous choice is cleared and the primary goods set before the related goods are
    // requested, so the request runs with the new pair.
    m_pPicker->m_dwSecondGoodsID = 0;
    m_pPicker->RequestRelatedGoods();
    CRect rc;
    GetWindowRect(&rc);
    m_pPicker->SetWindowPos(nullptr, rc.left + 80, rc.top + nTop, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pPicker->ShowAt(CRect(rc.left + 90, rc.top + 2, rc.left + 140, rc.bottom));
}

bool CChartPageBase::IsOtherGoods(DWORD dwGoodsID) const
{
    if (dwGoodsID == 0)
        return false;
    if (dwGoodsID == CurrentGoods())
    {
        CMessageBox::GetInstance()->Popup("提示", "与现有股票相同", 8, 8, 8, 8);
        return false;
    }
    return true;
}
