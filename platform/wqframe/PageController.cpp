/*
 * Switches between pages that are built once and then kept. GotoPage looks the lower-cased name up
 * in m_pages, asks the factory for a page only on a miss, and leaves the visible switch to
 * ShowPage, which GoBack shares. The entries of m_pages own the page objects, while m_history and
 * m_pCurPage only point at them, so ClearAllPages resets all three together. Each entry remembers
 * the rectangle it was last laid out in, which lets a hidden page catch up when it is shown.
 */
#include "platform/wqframe/PageController.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// CPageFactory: the base makes nothing; the program's factory knows the names.

CBlockWnd* CPageFactory::CreateBlock(LPCTSTR, CPage*, CPageItem*)
{
    return nullptr;
}

CSplitterLine* CPageFactory::CreateSplitter(LPCTSTR, CPage*, CPageItem*)
{
    return nullptr;
}

CPage* CPageFactory::CreatePage(const CString&, CString& strLayoutPath)
{
    strLayoutPath.Empty();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CPageController

CPageController::CPageController(CPageFactory* pFactory, CContext* pContext)
    : m_pFactory(pFactory), m_pContext(pContext)
{
}

CPageController::~CPageController()
{
    ClearAllPages();
}

void CPageController::OnPageShow(const CString&) {}
void CPageController::OnPageShowEx(const CString&, int) {}

void CPageController::OnInputHotKey(const CString& strCode)
{
    if (m_pCurPage)
        m_pCurPage->OnInputHotKey(strCode);
}

void CPageController::OnInputGoods(DWORD dwGoodsID)
{
    if (m_pCurPage)
        m_pCurPage->SetGoods(dwGoodsID);
}

void CPageController::OnInputIndicator(const CString& strCode)
{
    if (m_pCurPage)
        m_pCurPage->OnInputIndicator(strCode);
}

CPage* CPageController::FindPage(const CString& strName) const
{
    CString strLower = strName;
    strLower.MakeLower();
    for (const PageEntry& entry : m_pages)
        if (entry.strName == strLower)
            return entry.pPage;
    return nullptr;
}

CPageController::PageEntry* CPageController::FindEntry(CPage* pPage)
{
    for (PageEntry& entry : m_pages)
        if (entry.pPage == pPage)
            return &entry;
    return nullptr;
}

CPage* CPageController::GotoPage(const CString& strName, const PageParamMap& params)
{
    CString strLower = strName;
    strLower.MakeLower();
    CPage* pPage = FindPage(strLower);
    if (!pPage)
    {
        CString strLayout;
        pPage = m_pFactory ? m_pFactory->CreatePage(strLower, strLayout) : nullptr;
        if (!pPage)
        {
            wqframe::LogWarning("no page named " + strName + "; the current page stays");
            return m_pCurPage;
        }
        // Attached before the window is made, so CreatePage already runs with the controller,
        // context and factory set.
        pPage->Attach(this, m_pContext, m_pFactory, strLower);
        if (!pPage->CreatePage(m_pFactory->GetView(), strLayout))
        {
            wqframe::LogWarning("page window not made: " + strLower);
            // The page is not in m_pages yet, so it must be deleted here; a later call with the
            // same name tries again.
            delete pPage;
            return m_pCurPage;
        }
        // Right and bottom of -1 match no rectangle CalcRelayout stores, as it keeps right at or
        // beyond left; the first ShowPage after it therefore lays the page out.
        m_pages.push_back({strLower, pPage, CRect(0, 0, -1, -1)});
    }
    pPage->SetParams(params);
    if (pPage != m_pCurPage)
    {
        if (m_pCurPage)
            m_history.push_back(m_pCurPage);
        ShowPage(pPage);
    }
    return pPage;
}

CPage* CPageController::GoBack()
{
    // The page being left is not pushed, so going back only shortens the history. After A, B, A it
    // holds A, B: the first call shows B, the second A, the third returns null.
    while (!m_history.empty())
    {
        CPage* pPage = m_history.back();
        m_history.pop_back();
        if (FindEntry(pPage) && pPage != m_pCurPage)
        {
            ShowPage(pPage);
            return pPage;
        }
    }
    return nullptr;
}

void CPageController::ShowPage(CPage* pPage)
{
    PageEntry* pEntry = FindEntry(pPage);
    if (pEntry && pEntry->rcLaid != m_rcPage)
    {
        pEntry->rcLaid = m_rcPage;
        pPage->SetRect(m_rcPage);
    }
    CPage* pOld = m_pCurPage;
    m_pCurPage = pPage;
    // The new page is shown before the old one is hidden, so the pane is not left bare in between.
    pPage->ShowWindow(SW_SHOW);
    if (pOld && pOld != pPage && ::IsWindow(pOld->GetSafeHwnd()))
        pOld->ShowWindow(SW_HIDE);
    OnPageShow(pPage->GetPageName());
}

void CPageController::UserChanged()
{
    for (PageEntry& entry : m_pages)
        entry.pPage->OnUserChanged();
}

void CPageController::AfterLogin(int nFlag)
{
    for (PageEntry& entry : m_pages)
        entry.pPage->OnAfterLogin(nFlag);
}

void CPageController::ChangeSkin(const CString&)
{
    for (PageEntry& entry : m_pages)
        entry.pPage->OnChangeSkin();
}

void CPageController::CalcRelayout(int x, int y, int cx, int cy)
{
    // Negative sizes count as 0: (10, 20, -5, 300) gives left 10, top 20, right 10, bottom 320.
    m_rcPage = CRect(x, y, x + std::max(cx, 0), y + std::max(cy, 0));
    if (!m_pCurPage)
        return;
    // Noted here so that ShowPage does not lay the page out again in the same rectangle.
    if (PageEntry* pEntry = FindEntry(m_pCurPage))
        pEntry->rcLaid = m_rcPage;
    m_pCurPage->SetRect(m_rcPage);
}

void CPageController::ClearAllPages()
{
    // The list is moved aside first, so code run by a page's destructor finds no page, history or
    // current page here.
    std::vector<PageEntry> pages;
    pages.swap(m_pages);
    m_history.clear();
    m_pCurPage = nullptr;
    for (PageEntry& entry : pages)
        delete entry.pPage;
}

LRESULT CPageController::DoMessage_To_CurPage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    return m_pCurPage ? m_pCurPage->DoMessage(nMsg, wParam, lParam) : 0;
}

void CPageController::DoMessage_To_AllPages(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    for (PageEntry& entry : m_pages)
        entry.pPage->DoMessage(nMsg, wParam, lParam);
}
