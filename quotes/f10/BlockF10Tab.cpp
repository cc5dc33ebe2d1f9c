/*
 * Keeps the news items of a stock as a row of tabs and reports the chosen one to the page. A
 * change of goods runs _RequestData, which puts in a placeholder until the list arrives;
 * OnUpdateNewsTitle then rebuilds the tabs from m_arItems. m_nSelected outlives both steps and may
 * lie outside the list, so it is checked before PostItem is called.
 */
#include "quotes/f10/BlockF10Tab.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqc/Buffer.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockF10Tab, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockF10Tab, CBlockWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace blockf10tab
{

constexpr const char* kTabImage = "f10_tabitem";
// The tabs stand this far below the block's top.
constexpr int kTabTopSpace = 8;
// Tab items in three parts: the ends keep their width.
constexpr int kTabImageMode = 3;

} // namespace blockf10tab

CBlockF10Tab::CBlockF10Tab(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem), m_tabs(this)
{
    m_pProvider = new news::CNewsTitleData_Socket(this);
    m_pProvider->SetType(kNewsType);
    // The key is set before ApplySkin, which hands this item to the resource manager to get the
    // picture.
    m_imgTab.strKey = blockf10tab::kTabImage;
    m_tabs.SetFonts("song_14", "song_14", "song_14", "song_14");
    m_tabs.SetColors("stockname", "stockname", "high_sel_text_ex", "btn_ex_text");
    m_tabs.SetClickHandler(this, &CBlockF10Tab::OnTabClick);
    ApplySkin();
}

CBlockF10Tab::~CBlockF10Tab()
{
    delete m_pProvider;
    m_pProvider = nullptr;
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CBlockWnd* NewBlockF10Tab(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockF10Tab(pPage, pItem);
}

// Must run on the window's own thread, whose queue PeekMessage reads, and before the window is
// destroyed, since its messages go with it and the copies would leak.
void FreePostedF10Sections(HWND hWnd)
{
    if (hWnd == nullptr || !::IsWindow(hWnd))
        return;
    MSG msg;
    while (::PeekMessage(&msg, hWnd, WM_F10_SECTION_CHOSEN, WM_F10_SECTION_CHOSEN,
                         PM_REMOVE | PM_NOYIELD))
        delete reinterpret_cast<news::CNewsTitle*>(msg.wParam);
}

void CBlockF10Tab::ApplySkin()
{
    CResourceManager::getInstance()->GetAppImage(m_imgTab);
    m_tabs.OnSkinChanged();
}

int CBlockF10Tab::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // OnSkinChanged does nothing without a window, so a skin changed since construction is picked
    // up here.
    ApplySkin();
    return 0;
}

int CBlockF10Tab::GetMinTabWidth() const
{
    // The picture holds the four states of a tab.
    return IsImagePresent(m_imgTab) ? m_imgTab.pImage->GetWidth() / 4 : 20;
}

int CBlockF10Tab::SetGoods(DWORD dwGoodsID)
{
    // Read before the base call so that a change can still be seen. A hidden block requests
    // nothing.
    const DWORD dwOld = m_dwGoodsID;
    CBlockWnd::SetGoods(dwGoodsID);
    if (dwGoodsID != dwOld && IsVisible())
        _RequestData();
    return 0;
}

void CBlockF10Tab::_RequestData()
{
    if (m_dwGoodsID == 0 || m_pProvider == nullptr)
        return;
    m_arItems.RemoveAll();
    CBuffer params;
    params.Initialize(1024, TRUE);
    params.WriteInt(static_cast<INT32>(m_dwGoodsID));
    params.WriteShort(1);
    params.WriteShort(kMaxSections);
    m_pProvider->Request(params);
    // If the provider delivers the list inside Request, the items are there already and no
    // placeholder is added.
    if (m_arItems.GetSize() == 0)
    {
        // Until the list is in, the first position names no section.
        news::CNewsTitle placeholder;
        placeholder.m_nType = kNewsType;
        placeholder.m_nOwnerId = static_cast<int>(m_dwGoodsID);
        m_arItems.Add(placeholder);
    }
    // With the placeholder alone only position 0 is posted; a selection of 3 waits for the list.
    if (m_nSelected >= 0 && m_nSelected < m_arItems.GetSize())
        PostItem(m_nSelected);
}

void CBlockF10Tab::OnUpdateNewsTitle()
{
    if (m_pProvider == nullptr)
        return;
    m_pProvider->GetTitles(m_arItems);
    const int nCount = static_cast<int>(m_arItems.GetSize());
    // Position 5 in a list of 4 falls back to 0. An empty list posts nothing.
    if (m_nSelected >= nCount)
        m_nSelected = 0;
    if (m_nSelected >= 0 && m_nSelected < nCount)
        PostItem(m_nSelected);

    m_tabs.RemoveAll();
    const int nMinWidth = GetMinTabWidth();
    // The user data is the position plus 1, which OnTabClick takes off again; a tab carrying 0
    // gives -1 and is ignored.
    for (int i = 0; i < nCount; ++i)
        m_tabs.AddItem(m_arItems[i].m_strTitle, blockf10tab::kTabImage, nMinWidth, i + 1,
                       blockf10tab::kTabImageMode);
    m_tabs.SetCurSel(m_nSelected);
    m_tabs.Invalidate();
    m_tabs.RecalcItemRects();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockF10Tab::OnTabClick(CTabUI*, CTabItemUI* pItem)
{
    if (pItem == nullptr)
        return;
    const int nIndex = pItem->GetUserData() - 1;
    // The old tabs stay while _RequestData has already replaced the items, so a click can name a
    // position that m_arItems lacks.
    if (nIndex < 0 || nIndex >= m_arItems.GetSize())
        return;
    m_nSelected = nIndex;
    PostItem(nIndex);
}

// Stores the position as given, so it can be chosen before the list is in; only the post needs an
// existing item.
void CBlockF10Tab::SelectTab(int nIndex, BOOL bNotify)
{
    m_nSelected = nIndex;
    m_tabs.SetCurSel(nIndex);
    if (bNotify && nIndex >= 0 && nIndex < m_arItems.GetSize())
        PostItem(nIndex);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// The caller checks nIndex. The page gets a copy because m_arItems may change before the message
// is read. A successful post passes ownership on; after a failed one the copy is deleted here.
void CBlockF10Tab::PostItem(int nIndex)
{
    if (m_pPage == nullptr || !::IsWindow(m_pPage->GetSafeHwnd()))
        return;
    auto* pCopy = new (std::nothrow) news::CNewsTitle(m_arItems[nIndex]);
    if (pCopy == nullptr)
        return;
    if (!::PostMessage(m_pPage->GetSafeHwnd(), WM_F10_SECTION_CHOSEN,
                       reinterpret_cast<WPARAM>(pCopy), 0))
        delete pCopy;
}

void CBlockF10Tab::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    ApplySkin();
}

void CBlockF10Tab::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CBlockWnd::Draw(pDC);
    m_tabs.Paint(pDC);
}

void CBlockF10Tab::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    CRect rcClient(0, 0, rc.Width(), rc.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&rcClient);
    rcClient.top += blockf10tab::kTabTopSpace;
    m_tabs.SetPos(rcClient);
}

void CBlockF10Tab::MouseMove(UINT nFlags, CPoint pt)
{
    m_tabs.OnMouseMove(nFlags, pt);
}

void CBlockF10Tab::MouseLeave()
{
    m_tabs.OnMouseLeave();
}

void CBlockF10Tab::MouseHover(UINT nFlags, CPoint pt)
{
    m_tabs.OnMouseHover(nFlags, pt);
}

void CBlockF10Tab::LButtonDown(UINT nFlags, CPoint pt)
{
    m_tabs.OnLButtonDown(nFlags, pt);
}

void CBlockF10Tab::LButtonUp(UINT nFlags, CPoint pt)
{
    m_tabs.OnLButtonUp(nFlags, pt);
}
