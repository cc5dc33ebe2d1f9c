/*
 * Shows the company information of two stocks side by side, one section at a time. SetGoods loads
 * both sides and asks a provider for the section list of the right stock. A section chosen on the
 * left arrives as a message, and OnSectionChosen shows it there and looks up the same title in the
 * right list. That list may come later than the choice, so OnUpdateNewsTitle posts the same
 * message with a null item and the lookup runs again.
 */
#include "quotes/compare/PageF10Compare.h"

#include "platform/wqc/Buffer.h"
#include "quotes/f10/BlockF10.h"
#include "quotes/f10/BlockF10Tab.h"
#include "quotes/compare/CompareWnd.h"
#include "quotes/f10/PageF10.h"
#include "shell/app/ShellMessages.h"
#include "ui/dialogs/MessageBox.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CPageF10Compare, CPage)

namespace pagef10compare
{

// The strings must match the block names of the layout letter for letter. The tab strip stands
// with the left blocks because it lists the sections of the left stock.
const char* const kLeftBlocks[] = {"left_blockf10", "left_f10comparehead", "comapref10tab"};
const char* const kRightBlocks[] = {"right_blockf10", "right_f10comparehead"};

DWORD ParamGoodsId(const PageParamMap& params, const char* pszKey)
{
    auto it = params.find(pszKey);
    if (it == params.end())
        return 0;
    return static_cast<DWORD>(std::strtoul(it->second.GetString(), nullptr, 10));
}

// The map belongs to the receiver once the post has succeeded and is deleted here otherwise, so
// the caller is done with it in both cases. The page name must outlive the call.
void PostGotoPage(const char* pszPage, PageParamMap* pParams)
{
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(pszPage),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

CString IdText(DWORD dwGoodsID)
{
    CString str;
    str.Format("%d", static_cast<int>(dwGoodsID));
    return str;
}

} // namespace pagef10compare

CPage* NewPageF10Compare()
{
    return new (std::nothrow) CPageF10Compare;
}

CPageF10Compare::~CPageF10Compare()
{
    FreePostedSections();
    delete m_pPicker;
    m_pPicker = nullptr;
    // The provider was given this page as its listener, so it must not outlive the page.
    DeleteProvider();
}

void CPageF10Compare::FreePostedSections()
{
    FreePostedF10Sections(GetSafeHwnd());
}

// The pointer is cleared too, because OnUpdateNewsTitle takes null to mean that no list is
// awaited.
void CPageF10Compare::DeleteProvider()
{
    delete m_pProvider;
    m_pProvider = nullptr;
}

bool CPageF10Compare::IsAcceptedGoods(DWORD dwGoodsID)
{
    if (dwGoodsID >= 600000 && dwGoodsID < 699999)
        return true;
    // Shenzhen codes carry an offset of 1000000, and the division leaves their leading digits:
    // 1002594 gives 100 and 1300750 gives 130, both accepted, while 1600000 gives 160 and is
    // refused. The lower bound also shuts out 1000000 itself, whose quotient is 100.
    const DWORD n = dwGoodsID / 10000;
    return dwGoodsID >= 1000001 && dwGoodsID <= 1999998 && (n == 100 || n == 130);
}

// Null when the layout has no such block or the block is of another class, so callers test it.
CBlockF10* CPageF10Compare::GetLeftText() const
{
    return dynamic_cast<CBlockF10*>(GetBlockByName("left_blockf10"));
}

CBlockF10* CPageF10Compare::GetRightText() const
{
    return dynamic_cast<CBlockF10*>(GetBlockByName("right_blockf10"));
}

BOOL CPageF10Compare::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    if (m_pPicker == nullptr)
        m_pPicker = CCompareWnd::MakeFor(this);
    return TRUE;
}

void CPageF10Compare::SetParams(const PageParamMap& params)
{
    if (params.empty())
        return;
    m_dwLeftGoodsID = pagef10compare::ParamGoodsId(params, "left_goodsid");
    m_dwRightGoodsID = pagef10compare::ParamGoodsId(params, "right_goodsid");
    if (auto* pTab = dynamic_cast<CBlockF10Tab*>(GetBlockByName("comapref10tab")))
        pTab->SelectTab(0, FALSE);
    // SetGoods would return at once for such a stock and leave both sides as they were, so this
    // case is handled here.
    if (!IsAcceptedGoods(m_dwRightGoodsID))
    {
        // Without a right stock the page still shows the left one; the right side is empty
        // rather than the stock of an earlier opening.
        m_dwRightGoodsID = 0;
        SetSideGoods(pagef10compare::kLeftBlocks, std::size(pagef10compare::kLeftBlocks),
                     m_dwLeftGoodsID);
        SetSideGoods(pagef10compare::kRightBlocks, std::size(pagef10compare::kRightBlocks), 0);
        // With the provider and the list gone, neither a late answer nor an old entry can bring
        // sections of the earlier right stock back.
        DeleteProvider();
        m_arRightSections.RemoveAll();
        return;
    }
    SetGoods(m_dwRightGoodsID);
}

void CPageF10Compare::SetSideGoods(const char* const* ppszBlocks, size_t nCount, DWORD dwGoodsID)
{
    for (size_t i = 0; i < nCount; ++i)
        if (CBlockWnd* pBlock = GetBlockByName(ppszBlocks[i]))
            pBlock->SetGoods(dwGoodsID);
}

int CPageF10Compare::SetGoods(DWORD dwGoodsID)
{
    if (!IsAcceptedGoods(dwGoodsID))
        return 0;
    m_dwRightGoodsID = dwGoodsID;
    SetSideGoods(pagef10compare::kLeftBlocks, std::size(pagef10compare::kLeftBlocks),
                 m_dwLeftGoodsID);
    SetSideGoods(pagef10compare::kRightBlocks, std::size(pagef10compare::kRightBlocks),
                 m_dwRightGoodsID);

    // The old provider goes before the list is emptied, so that it cannot fill the list with
    // sections of the former stock. Until the new list is complete, FindSection finds nothing and
    // the right side shows no content for a chosen section.
    DeleteProvider();
    m_pProvider = new (std::nothrow) news::CNewsTitleData_Socket(this, kNewsType);
    m_arRightSections.RemoveAll();
    if (m_pProvider == nullptr)
        return 0;
    // The order and width of the writes form the request: the goods id as an int, then two shorts,
    // the second being the largest number of sections wanted.
    CBuffer params;
    params.Initialize(1024, TRUE);
    params.WriteInt(static_cast<INT32>(m_dwRightGoodsID));
    params.WriteShort(1);
    params.WriteShort(kMaxSections);
    m_pProvider->Request(params);
    return 0;
}

void CPageF10Compare::OnUpdateNewsTitle()
{
    if (m_pProvider == nullptr)
        return;
    m_pProvider->GetTitles(m_arRightSections);
    // The null item tells OnSectionChosen that the list is in. Posting it lets the provider's
    // callback return before the right block changes.
    if (::IsWindow(GetSafeHwnd()))
        PostMessage(WM_F10_SECTION_CHOSEN, 0, 0);
}

// Answers a copy, so the result stays valid when SetGoods empties the list. Callers detect a miss
// by the empty title.
news::CNewsTitle CPageF10Compare::FindSection(const CString& strTitle) const
{
    for (INT_PTR i = 0; i < m_arRightSections.GetSize(); ++i)
        if (m_arRightSections[i].m_strTitle == strTitle)
            return m_arRightSections[i];
    return news::CNewsTitle();
}

void CPageF10Compare::ShowRight(news::CNewsTitle item)
{
    CBlockF10* pRight = GetRightText();
    if (pRight == nullptr)
        return;
    // The item came by value, so this changes neither the list nor m_curSection. It has to happen
    // before the comparison below, which includes the owner.
    item.m_nOwnerId = static_cast<int>(m_dwRightGoodsID);
    const news::CNewsTitle& shown = pRight->GetNewsTitle();
    // The block keeps an item of the same title and goods as it is; when the one shown stood
    // in for a list that had not come yet, it is dropped first so that the section arrives.
    if (shown.m_nType == item.m_nType && shown.m_strTitle == item.m_strTitle &&
        shown.m_nOwnerId == item.m_nOwnerId &&
        (shown.m_nBodyPos != item.m_nBodyPos || shown.m_nBodyLen != item.m_nBodyLen))
        pRight->SetNewsTitle(news::CNewsTitle());
    pRight->SetNewsTitle(item);
}

void CPageF10Compare::OnSectionChosen(news::CNewsTitle* pPosted)
{
    if (pPosted == nullptr)
    {
        // The right list is in: the section chosen before is looked up again.
        ShowRight(FindSection(m_curSection.m_strTitle));
        return;
    }
    // The posted item lives on the heap and is owned here, so it is copied and then freed. The
    // copy is also what the lookup needs when the right list arrives later.
    m_curSection = *pPosted;
    delete pPosted;
    if (CBlockF10* pLeft = GetLeftText())
    {
        m_curSection.m_nOwnerId = static_cast<int>(m_dwLeftGoodsID);
        pLeft->SetNewsTitle(m_curSection);
    }
    news::CNewsTitle right = FindSection(m_curSection.m_strTitle);
    if (right.m_strTitle.IsEmpty())
    {
        // The right stock lacks the section (or its list is not in yet): no content.
        right = m_curSection;
        right.m_nBodyPos = 0;
        right.m_nBodyLen = 0;
    }
    // The title can still be empty when the chosen item itself has none; the right block then
    // keeps what it shows.
    if (!right.m_strTitle.IsEmpty())
        ShowRight(right);
}

void CPageF10Compare::ShowPicker()
{
    if (m_pPicker == nullptr || !::IsWindow(m_pPicker->GetSafeHwnd()))
        return;
    m_pPicker->LoadSkin();
    // Both ids are refreshed at each opening, since a pick or a new opening of the page may have
    // changed them.
    m_pPicker->m_dwPrimaryGoodsID = m_dwLeftGoodsID;
    m_pPicker->m_dwSecondGoodsID = m_dwRightGoodsID;
    m_pPicker->RequestRelatedGoods();
    CBlockWnd* pCmd = GetBlockByName("compare_rightcmd");
    if (pCmd == nullptr || !::IsWindow(pCmd->GetSafeHwnd()))
        return;
    CRect rc;
    pCmd->GetWindowRect(&rc);
    m_pPicker->SetWindowPos(nullptr, rc.left + 46, rc.bottom + 2, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pPicker->ShowAt(CRect(rc.left + 60, rc.top + 2, rc.left + 110, rc.bottom));
}

LRESULT CPageF10Compare::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages up to WM_USER, which is 1024, belong to the system and go straight to the base
    // class; the page's own numbers lie above it.
    if (message <= WM_USER)
    {
        // Done before the base class handles the message, while the window handle that
        // FreePostedF10Sections needs is still valid. In the destructor the window may already be
        // gone.
        if (message == WM_DESTROY)
            FreePostedSections();
        return CPage::WindowProc(message, wParam, lParam);
    }
    switch (message)
    {
    case WM_F10_SECTION_CHOSEN:
        OnSectionChosen(reinterpret_cast<news::CNewsTitle*>(wParam));
        return 0;
    case WM_F10_OPEN_CHART:
    {
        auto* pParams = new (std::nothrow) PageParamMap;
        if (pParams)
        {
            (*pParams)["goodsid"] = pagef10compare::IdText(static_cast<DWORD>(wParam));
            pagef10compare::PostGotoPage("page_chart", pParams);
        }
        return 0;
    }
    case WM_F10COMPARE_SHOW_PICKER:
        ShowPicker();
        return 0;
    // This number, 3062, means something else on the chart comparison, where it opens the chart of
    // the left stock. A right stock of 0 is passed on as it is, and that page then shows the left
    // one alone.
    case WM_F10COMPARE_OPEN_COMPARE:
    {
        auto* pParams = new (std::nothrow) PageParamMap;
        if (pParams)
        {
            (*pParams)["right_goodsid"] = pagef10compare::IdText(m_dwRightGoodsID);
            (*pParams)["left_goodsid"] = pagef10compare::IdText(m_dwLeftGoodsID);
            pagef10compare::PostGotoPage("page_compare", pParams);
        }
        return 0;
    }
    case WM_COMPARE_PICKED:
    {
        const DWORD dwGoodsID = static_cast<DWORD>(wParam);
        if (dwGoodsID == 0)
            return 0;
        // Picking the left stock again would put the same stock on both sides, so the page reports
        // it and keeps the right one.
        if (dwGoodsID == m_dwLeftGoodsID)
        {
            CMessageBox::GetInstance()->Popup("提示", "与现有股票相同", 8, 8, 8, 8);
            return 0;
        }
        SetGoods(dwGoodsID);
        return 0;
    }
    default:
        break;
    }
    return CPage::WindowProc(message, wParam, lParam);
}
