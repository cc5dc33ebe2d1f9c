/*
 * Runs the two news pages and the splitter line with its collapse button. Parameters and posted
 * messages choose the active layout group; the page then finds the matching list block by name and
 * posts that list's cursor item to the body block. In CPageNews m_nCurGroup ties these steps
 * together: it is set first, and a posted kMsgShowCurrent reads it when it is delivered. Requests
 * for the previous or next article travel the other way, through the page to the list. Items and
 * show records in a wParam are registered heap objects, so whoever cannot pass one on must take it
 * from its queue and delete it.
 */
#include "news/PageNews.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/WebSettings.h"
#include "core/news/NewsShowData.h"
#include "news/BlockNewsTitle.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/PageController.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"
#include "shell/frame/BlockTab.h"
#include "webblocks/BlockWeiBo.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CPageNews, CPage)
IMPLEMENT_DYNAMIC(CPageScanNews, CPage)

namespace pagenews
{
struct ListGroup
{
    int nGroup;
    const char* pszBlock;
};
// GetListBlock searches this table, so a group without a row has no list. The kMsgGroup handler
// tests 101 to 105 by number for its usage count, so a new row needs that test widened too.
constexpr ListGroup kListGroups[] = {{101, "blocknewstitle_yw"},
                                     {102, "blocknewstitle_zx"},
                                     {103, "blocknewstitle_gs"},
                                     {104, "blocknewstitle_gg"},
                                     {105, "blocknewstitle_mj"}};
// The usage action of list group 101 to 105 is this plus the group.
constexpr int kUaGroupBase = 1500;

// The microblog views, chosen by wParam 1 to 4 of 3352.
struct WeiboView
{
    const char* pszBlock;
    int nGroup;
    int nUaAction;
};
// Indexed by view number minus one, so the order of the rows matters: view 3 is row 2, with block
// "blockweibo_gaoshou", group 503 and action 3303. The code that indexes it checks for 1 to 4
// first or loops over just those numbers.
constexpr WeiboView kWeiboViews[] = {{"blockweibo_jiepan", 501, 3301},
                                     {"blockweibo_jigou", 502, 3302},
                                     {"blockweibo_gaoshou", 503, 3303},
                                     {"blockweibo_marlunetra", 504, 3304}};
constexpr int kUaWeiboTab = 1606;
constexpr int kUaWeiboGroup = 1607;

CString ParamOf(const PageParamMap& params, const char* pszKey)
{
    // A missing key gives an empty string, which atoi and atol in the callers turn into 0.
    const auto it = params.find(pszKey);
    return it == params.end() ? CString() : it->second;
}

// Fills a body block's rectangle and frames it.
void PaintBodyFrame(CDC* pDC, CBlockWnd* pBlock)
{
    const CRect rc = pBlock->GetRect();
    CResourceManager* pSkin = CResourceManager::getInstance();
    pDC->FillSolidRect(&rc, pSkin->GetAppColor("bk_ground_level2_begin"));
    CBrush brush(pSkin->GetAppColor("border"));
    // FrameRect draws inside the rectangle's right edge, so with rc from 0 to 100 the right border
    // falls on column 98 and column 99 keeps the fill colour.
    CRect rcFrame(rc.left, rc.top, rc.right - 1, rc.bottom);
    pDC->FrameRect(&rcFrame, &brush);
}

void RelayoutPage(CPage* pPage)
{
    // SetRect and SetParams also come through here, so a page without a window yet is left alone.
    // The redraw only invalidates; the painting itself follows with the next paint message.
    if (!::IsWindow(pPage->GetSafeHwnd()))
        return;
    pPage->ReSize();
    pPage->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
}

// Wraps a list block's cursor item and posts it to the body block.
void PostCurrentToBody(CBlockNewsTitle* pList, CBlockWnd* pBody)
{
    // Both windows are tested before the record is allocated, so these early returns have nothing
    // to free.
    if (pList == nullptr || pBody == nullptr || !::IsWindow(pList->GetSafeHwnd()) ||
        !::IsWindow(pBody->GetSafeHwnd()))
        return;
    _news_content_show_data* pData = NewNewsShowData();
    if (pData == nullptr)
        return;
    pList->GetCurrentTitle(pData->item);
    pData->hNotifyWnd = pList->GetSafeHwnd();
    // Once posted, the record belongs to the receiver. If the post fails nobody will collect it,
    // so it is taken out of the queue and deleted here.
    if (!pBody->PostMessage(WM_NEWS_SHOW_IN_BLOCK, reinterpret_cast<WPARAM>(pData), 0))
        delete GetNewsShowDataQueue().Take(pData);
}

} // namespace pagenews

CString CPageNews::GetMicroblogHost()
{
    return ReadWebHost("MicroblogHost", "http://t.orvanta.com");
}

CString CPageNews::GetWeiboStartUrl(int nView) const
{
    if (nView < 1 || nView > 4)
        return CString();
    CBlockWnd* pBlock = GetBlockByName(pagenews::kWeiboViews[nView - 1].pszBlock);
    if (pBlock == nullptr)
        return CString();
    CString strPath = pBlock->_GetParameter("start_path");
    strPath.Trim();
    if (strPath.IsEmpty())
        return CString();
    // The first character may be read because an empty path has already returned. A "start_path"
    // of "live/index" becomes "/live/index" before it is joined to the host.
    if (strPath[0] != '/')
        strPath = "/" + strPath;
    return GetMicroblogHost() + strPath;
}

BOOL DrawImageRect(const RECT& rcSrc, const RECT& rcDest, CImage* pImage, CDC* pDC)
{
    if (pImage == nullptr || pImage->IsNull() || pDC == nullptr)
        return FALSE;
    // The rectangles change places here: this function takes the source first, while Draw takes
    // the destination first.
    return pImage->Draw(pDC->GetSafeHdc(), rcDest, rcSrc);
}

// ---------------------------------------------------------------------------------------------
// CPageNews

BOOL CPageNews::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    if (!CPage::CreatePage(pParent, strLayoutPath))
        return FALSE;
    // Missing news blocks are only logged; the page is still created, and the later lookups cope
    // with null blocks.
    if (GetRootSet() == nullptr || GetBlockByName("blocknewscontent") == nullptr)
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "page_news: layout \"%s\" has no news blocks\r\n",
                                     strLayoutPath.GetString());
    // Each microblog view starts on its own page.
    for (int nView = 1; nView <= 4; ++nView)
        if (auto* pView = dynamic_cast<CBlockWeiBo*>(
                GetBlockByName(pagenews::kWeiboViews[nView - 1].pszBlock)))
            pView->SetUrl(GetWeiboStartUrl(nView));
    // Without a group of its own the page opens on its first list.
    const CString strGroup = _GetParameter("default_groupid");
    m_nCurGroup = strGroup.IsEmpty() ? 101 : atoi(strGroup);
    // The group is activated by a posted message, so this happens after CreatePage has returned. A
    // default of 103 posts kMsgGroup with lParam 103; text that is no number becomes 0 and posts
    // nothing.
    if (m_nCurGroup >= 100 && m_nCurGroup <= 199)
        PostMessage(kMsgGroup, 0, m_nCurGroup);
    return TRUE;
}

CBlockNewsTitle* CPageNews::GetListBlock(int nGroup) const
{
    // Null is a normal answer: for groups such as 100 or 501, for a block the layout lacks, and
    // for a block of another class. Callers have to test for it.
    for (const pagenews::ListGroup& group : pagenews::kListGroups)
        if (group.nGroup == nGroup)
            return dynamic_cast<CBlockNewsTitle*>(GetBlockByName(group.pszBlock));
    return nullptr;
}

void CPageNews::SetParams(const PageParamMap& params)
{
    if (params.empty())
        return;
    const CString strTab = pagenews::ParamOf(params, "news_tabid");
    if (!strTab.IsEmpty())
        m_nCurGroup = atoi(strTab);
    // The type is cut to 16 bits: 707 stays 707, but 70000 would become 4464. A missing
    // "news_type" counts as 0.
    const int nType = static_cast<std::int16_t>(atoi(pagenews::ParamOf(params, "news_type")));
    auto* pTabBlock = dynamic_cast<CBlockTab*>(GetBlockByName("blocktab"));
    if (pTabBlock)
        pTabBlock->SelectTabItem("newstab", strTab, FALSE);
    SetGroupActive(m_nCurGroup);
    SetGroupActive(kBodyGroup);
    if (pTabBlock)
        pTabBlock->SelectTabItem("newstab", strTab, TRUE);
    if (CBlockNewsTitle* pList = GetListBlock(m_nCurGroup))
    {
        // The watchlist list shows the kind of news it was asked for; its strip's switch tells
        // the list (2026), which asks anew.
        CNewsScanWnd_ZX& strip = pList->GetScanWndZX();
        // The strip is switched only when its type differs from the one wanted, so opening the
        // page again with the same type does not trigger another request. Type 707 picks switch 1
        // and any other value, 0 included, picks 2.
        if (pList->GetName() == "blocknewstitle_zx" && pList->GetScanKind() == 2 &&
            ::IsWindow(strip.GetSafeHwnd()) && strip.GetNewsType() != nType)
            strip.SelectType(nType == 707 ? 1 : 2);
        if (CContext* pContext = GetContext())
            pList->SetGoods(pContext->GetCurGoodsID());
        // Posted rather than called, so the list's cursor item is read only after this method has
        // finished setting up the list and the layout.
        PostMessage(kMsgShowCurrent, 0, 0);
    }
    pagenews::RelayoutPage(this);
}

void CPageNews::SetRect(const CRect& rc)
{
    CPage::SetRect(rc);
    pagenews::RelayoutPage(this);
}

void CPageNews::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    // The base draws first, because the body's fill would otherwise be covered by whatever the
    // base paints in the same place.
    CPage::Draw(pDC);
    if (CBlockWnd* pBody = GetBlockByName("blocknewscontent");
        pBody && ::IsWindow(pBody->GetSafeHwnd()) && pBody->IsVisible())
        pagenews::PaintBodyFrame(pDC, pBody);
}

void CPageNews::ShowCurrent(CBlockNewsTitle* pList)
{
    pagenews::PostCurrentToBody(pList, GetBlockByName("blocknewscontent"));
}

LRESULT CPageNews::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case kMsgShowCurrent:
        // The group is looked up on delivery, not when the message was posted, so after two quick
        // group changes both messages show the item of the later group.
        ShowCurrent(GetListBlock(m_nCurGroup));
        return 0;
    case kMsgPrevNext:
        // The heap item in wParam goes on to the list along with the message. Without a list
        // window to receive it, the page takes it out of the queue and frees it.
        if (CBlockNewsTitle* pList = GetListBlock(m_nCurGroup);
            pList && ::IsWindow(pList->GetSafeHwnd()))
            pList->PostMessage(kMsgPrevNext, wParam, lParam);
        else
            delete news::GetNewsTitleQueue().Take(reinterpret_cast<news::CNewsTitle*>(wParam));
        return 0;
    case kMsgGroup:
    {
        const int nGroup = static_cast<int>(lParam);
        // Stored before anything else, because the kMsgShowCurrent posted below finds its list
        // through it.
        m_nCurGroup = nGroup;
        SetGroupActive(nGroup);
        // Only the lists have the body beside them; another group fills the page alone.
        if (nGroup >= 100 && nGroup <= 199)
            SetGroupActive(kBodyGroup);
        // Group 103, for example, is counted as action 1603.
        if (nGroup >= 101 && nGroup <= 105)
            CountUserAction(pagenews::kUaGroupBase + nGroup, 0);
        pagenews::RelayoutPage(this);
        if (CBlockNewsTitle* pList = GetListBlock(nGroup))
        {
            // The list is asked for its data before the message is posted, so its cursor item is
            // read only after the request has been made.
            pList->_RequestData();
            PostMessage(kMsgShowCurrent, 0, 0);
        }
        return 0;
    }
    case kMsgWeiboTab:
        CountUserAction(pagenews::kUaWeiboTab, 0);
        // With a microblog group such as 501 here GetListBlock returns null, so a later
        // kMsgShowCurrent does nothing and a later kMsgPrevNext frees its item.
        m_nCurGroup = static_cast<int>(lParam);
        SetGroupActive(m_nCurGroup);
        // This opens view 1 through the usual path, so one click on the tab counts action 1606 and
        // then 3301.
        PostMessage(kMsgWeiboView, 1, 0);
        return 0;
    case kMsgWeiboGroup:
        CountUserAction(pagenews::kUaWeiboGroup, 0);
        m_nCurGroup = static_cast<int>(lParam);
        SetGroupActive(m_nCurGroup);
        return 0;
    case kMsgWeiboView:
        ShowWeiboView(static_cast<int>(wParam));
        return 0;
    default:
        return CPage::WindowProc(message, wParam, lParam);
    }
}

void CPageNews::ShowWeiboView(int nView)
{
    if (nView < 1 || nView > 4)
    {
        SetGroupActive(0);
        return;
    }
    const pagenews::WeiboView& view = pagenews::kWeiboViews[nView - 1];
    CountUserAction(view.nUaAction, 0);
    SetGroupActive(view.nGroup);
    pagenews::RelayoutPage(this);
    auto* pBlock = dynamic_cast<CBlockWeiBo*>(GetBlockByName(view.pszBlock));
    // The group has already been switched by now; a view without its block or start address is
    // still activated, but its page is not touched.
    const CString strStart = GetWeiboStartUrl(nView);
    if (pBlock == nullptr || strStart.IsEmpty())
        return;
    // Choosing the view on show again brings it back to its start; coming from another view
    // leaves its page where the user left it.
    if (view.nGroup == m_nLastWeiboGroup && pBlock->GetUrl() != strStart)
        pBlock->SetUrl(strStart);
    // Recorded last, because the test above needs the group of the previous choice. Going from
    // view 1 to view 2 compares 502 with 501 and keeps the page; choosing view 2 again compares
    // 502 with 502 and returns to the start address.
    m_nLastWeiboGroup = view.nGroup;
}

// ---------------------------------------------------------------------------------------------
// CPageScanNews

CBlockNewsTitle* CPageScanNews::GetListBlock() const
{
    return dynamic_cast<CBlockNewsTitle*>(GetBlockByName("blocknewstitle"));
}

void CPageScanNews::SetParams(const PageParamMap& params)
{
    CBlockNewsTitle* pList = GetListBlock();
    if (pList == nullptr)
        return;
    const int nType = static_cast<std::int16_t>(atoi(pagenews::ParamOf(params, "news_type")));
    const DWORD dwGoods = static_cast<DWORD>(atol(pagenews::ParamOf(params, "goodsid")));
    const int nBegin = atoi(pagenews::ParamOf(params, "filter_datetime_begin"));
    const int nEnd = atoi(pagenews::ParamOf(params, "filter_datetime_end"));
    // The search strip takes the goods, the type and the days given (none: the last 365 days)
    // and is the range's one keeper; a list without it filters nothing.
    int nFrom = 0, nTo = 0;
    CNewsScanWnd& strip = pList->GetScanWnd();
    if (pList->GetScanKind() == 1 && ::IsWindow(strip.GetSafeHwnd()))
    {
        strip.SetGoods(static_cast<int>(dwGoods));
        strip.SetNewsType(nType);
        strip.SetDates(nBegin, nEnd);
        strip.UpdateTitle();
        // The range is read back from the strip instead of using nBegin and nEnd, which are 0 when
        // no days were given, while the strip then supplies its default range.
        strip.GetDateRange(nFrom, nTo);
    }
    pList->SetNewsType(nType);
    pList->SetFilterRange(nFrom, nTo);
    pList->SetGoods(dwGoods);
}

void CPageScanNews::SetRect(const CRect& rc)
{
    CPage::SetRect(rc);
    pagenews::RelayoutPage(this);
}

LRESULT CPageScanNews::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case CPageNews::kMsgShowCurrent:
        pagenews::PostCurrentToBody(GetListBlock(), GetBlockByName("blocknewscontent"));
        return 0;
    case CPageNews::kMsgPrevNext:
        if (CBlockNewsTitle* pList = GetListBlock(); pList && ::IsWindow(pList->GetSafeHwnd()))
            pList->PostMessage(CPageNews::kMsgPrevNext, wParam, lParam);
        else
            delete news::GetNewsTitleQueue().Take(reinterpret_cast<news::CNewsTitle*>(wParam));
        return 0;
    case CPageNews::kMsgGroup:
        // On this page the lParam of kMsgGroup is a news type, not a layout group, since there is
        // only one list.
        if (CBlockNewsTitle* pList = GetListBlock())
            pList->SetNewsType(static_cast<int>(lParam));
        return 0;
    default:
        return CPage::WindowProc(message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// CNewsSplitterLine

CNewsSplitterLine::CNewsSplitterLine(CPage* pPage, CPageItem* pItem) : CSplitterLine(pPage, pItem)
{
    // Loads the images for the first time. A virtual call in a constructor runs this class's own
    // version, so a derived class's override would not be reached from here.
    OnSkinChanged();
}

CPageItem* CNewsSplitterLine::GetAttachedItem() const
{
    const CString strName = _GetParameter("controlitem");
    if (strName.IsEmpty() || m_pPage == nullptr)
        return nullptr;
    // Looked up by name on each call and not kept, so no pointer to a layout entry can go stale
    // between calls.
    return m_pPage->GetPageItemByName(strName);
}

void CNewsSplitterLine::OnSkinChanged()
{
    CSplitterLine::OnSkinChanged();
    CResourceManager* pSkin = CResourceManager::getInstance();
    // These pointers come from the skin and are not freed here. They are fetched again on a skin
    // change so that drawing uses the new skin's images.
    m_pBack = pSkin->GetAppImage("news_splitter_bk");
    m_pUp = pSkin->GetAppImage("news_splitter_up");
    m_pDown = pSkin->GetAppImage("news_splitter_down");
}

void CNewsSplitterLine::SetRect(const CRect& rc)
{
    CSplitterLine::SetRect(rc);
    if (m_pDown == nullptr || m_pDown->IsNull())
        return;
    const int nWidth = m_pDown->GetWidth();
    const int nHeight = m_pDown->GetHeight() / 4;
    const int nLeft = m_rect.left + (m_rect.Width() - nWidth) / 2;
    const int nTop = m_rect.top + (m_rect.Height() - nHeight) / 2;
    m_rcButton.SetRect(nLeft, nTop, nLeft + nWidth, nTop + nHeight);
}

void CNewsSplitterLine::Draw(CDC* pDC)
{
    if (pDC == nullptr || !m_bVisible || m_rect.IsRectEmpty())
        return;
    if (m_pBack && !m_pBack->IsNull())
        DrawImageRect(CRect(0, 0, m_pBack->GetWidth(), m_pBack->GetHeight()), m_rect, m_pBack, pDC);
    // The state is read from the attached entry at each paint, so the arrow stays right when
    // something other than the button hides or shows the entry.
    if (CPageItem* pItem = GetAttachedItem())
        m_bExpanded = pItem->IsVisible() && !pItem->GetRect().IsRectEmpty();
    CImage* pButton = m_bExpanded ? m_pDown : m_pUp;
    if (pButton == nullptr || pButton->IsNull())
        return;
    const int nFrame = pButton->GetHeight() / 4;
    // Only the first three frames are used: normal, hovered and pressed. With an image 160 high,
    // state 2 draws rows 80 to 120.
    const int nState = std::clamp(m_nButtonState, 0, 2);
    DrawImageRect(CRect(0, nFrame * nState, pButton->GetWidth(), nFrame * (nState + 1)), m_rcButton,
                  pButton, pDC);
}

void CNewsSplitterLine::StartDrag(CPoint pt)
{
    CSplitterLine::StartDrag(pt);
    if (IsMovable())
        m_bLineDragging = TRUE;
}

void CNewsSplitterLine::EndDrag(CPoint pt)
{
    CSplitterLine::EndDrag(pt);
    if (IsMovable())
        m_bLineDragging = FALSE;
}

BOOL CNewsSplitterLine::MouseMove(CPoint pt)
{
    const int nOld = m_nButtonState;
    BOOL bHandled = FALSE;
    if (!m_rcButton.PtInRect(pt) || m_bLineDragging)
        m_nButtonState = 0;
    else
    {
        if (HCURSOR hCursor = GetSkinCursor(344))
            ::SetCursor(hCursor);
        m_nButtonState = 1;
        bHandled = TRUE;
    }
    // Mouse moves come in quick succession, so the line is redrawn only when the state really
    // changes.
    if (nOld != m_nButtonState)
        Redraw();
    return bHandled;
}

BOOL CNewsSplitterLine::LButtonDown(CPoint pt)
{
    if (!m_rcButton.PtInRect(pt) || m_pPage == nullptr || GetAttachedItem() == nullptr)
        return FALSE;
    // The press only changes the button's look; the entry is hidden or shown in LButtonUp.
    m_nButtonState = 2;
    Redraw();
    return TRUE;
}

BOOL CNewsSplitterLine::LButtonUp(CPoint pt)
{
    CPageItem* pItem = GetAttachedItem();
    if (!m_rcButton.PtInRect(pt) || m_pPage == nullptr || pItem == nullptr)
        return FALSE;
    m_nButtonState = 0;
    // Kept in a local because m_bExpanded is flipped at once, while the steps below still need the
    // old state.
    const BOOL bWasExpanded = m_bExpanded;
    m_bExpanded = !bWasExpanded;
    if (bWasExpanded)
    {
        // Both sizes must be saved before the fixed size is set to 0. An entry with fixed size 240
        // and weight 0 is saved as 240 and 0, and the next click restores 240; an entry with a
        // weight gets its weight back instead.
        m_nSavedSize = pItem->GetFixedSize();
        m_nSavedWeight = pItem->GetWeight();
        pItem->HideAnyway();
        pItem->SetFixedSize(0);
    }
    else if (m_nSavedWeight > 0)
        pItem->SetWeight(m_nSavedWeight);
    else
        pItem->SetFixedSize(m_nSavedSize);
    m_pPage->ReSize();
    // Hidden only after ReSize, because the layout pass shows the entries of the active group
    // again and would undo an earlier hide.
    if (bWasExpanded)
        pItem->SetVisible(FALSE);
    Redraw();
    return TRUE;
}

CPage* NewPageNews()
{
    // With std::nothrow a failed allocation gives the caller null instead of an exception; the two
    // factories below work the same way.
    return new (std::nothrow) CPageNews;
}

CPage* NewPageScanNews()
{
    return new (std::nothrow) CPageScanNews;
}

CSplitterLine* NewNewsSplitterLine(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CNewsSplitterLine(pPage, pItem);
}
