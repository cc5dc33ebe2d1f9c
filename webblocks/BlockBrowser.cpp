/*
 * Shows the user's web addresses as a strip of tabs, with each opened page in a process of its own
 * below the strip. CWebUrlManager holds the entries; CBlockBrowser keeps plain pointers to them in
 * m_arrUrls, m_arrTabEntries, m_pCurEntry and the keys of m_mapPages, which must be renewed or
 * dropped whenever entries are freed. A tab click goes through _SelectButton to _OpenUrl, which
 * shows a running page or starts one. Entries without room for a tab appear in the popup
 * CWebTabListWnd, which posts the choice back to the block.
 */
#include "webblocks/BlockBrowser.h"

#include "core/base/Debugger.h"
#include "core/base/User.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"
#include "core/base/TrackMouse.h"
#include "ui/draw/SkinImage.h"
#include "webblocks/DataCustomNews.h"
#include "webblocks/DlgWebUrlConfig.h"
#include "webblocks/SubObject.h"

#include <algorithm>
#include <new>

namespace
{

constexpr COLORREF kBlockBrowserDisabledText = RGB(128, 128, 128);
// An empty rectangle outside the client area: no point hits it, so a hidden tab cannot catch the
// mouse.
const CRect kBlockBrowserHiddenRect(-1, -1, -1, -1);

// The user's synced list object: the registry's one, else (before any registry) one made here.
CDataCustomNews* BlockBrowserListData()
{
    CDataCustomNews* pData = CDataCustomNews::GetInstance();
    return pData != nullptr ? pData : CDataCustomNews::CreateInstance();
}

CString BlockBrowserReadLocalList()
{
    CString strText;
    if (CDataCustomNews* pData = BlockBrowserListData())
        pData->ReadLocal("url", strText);
    return strText;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CWebTabListWnd

CWebTabListWnd::~CWebTabListWnd()
{
    DestroyRows();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// Creates the popup hidden and without size; ShowList fills, sizes and shows it on demand. The
// owner is stored first because clicks are posted to it.
BOOL CWebTabListWnd::Create(CBlockBrowser* pOwner)
{
    m_pOwner = pOwner;
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!CreateEx(WS_EX_TOOLWINDOW, lpszClass, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                  0, 0, 0, CWnd::SafeHwnd(pOwner), nullptr))
        return FALSE;
    LoadImages();
    return TRUE;
}

// Runs at creation and again after a skin change. Existing rows hold the image pointers too, so
// they are handed the new ones here.
void CWebTabListWnd::LoadImages()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pRowImage = pSkin->GetAppImage("custom_tab_menu");
    m_pBackImage = pSkin->GetAppImage("custom_tab_menu_bk");
    m_pDeleteImage = pSkin->GetAppImage("custom_tab_del");
    for (auto& pRow : m_arrRows)
        pRow->SetImages(m_pDeleteImage, m_pRowImage);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// Rows and entries are cleared together because they are matched by index. The entries themselves
// are not deleted; the list only borrows them.
void CWebTabListWnd::DestroyRows()
{
    for (auto& pRow : m_arrRows)
        if (::IsWindow(pRow->m_hWnd))
            pRow->DestroyWindow();
    m_arrRows.clear();
    m_arrEntries.clear();
}

void CWebTabListWnd::HideList()
{
    if (::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
}

// Builds the rows afresh on each call, so entries deleted or added since the last time need no
// tracking. Without both skin images the row size is unknown and the list stays closed.
void CWebTabListWnd::ShowList(WebUrlItem* pCurrent, int x, int y,
                              const std::vector<WebUrlItem*>& arrEntries)
{
    if (!::IsWindow(m_hWnd) || m_pRowImage == nullptr || m_pRowImage->IsNull() ||
        m_pDeleteImage == nullptr || m_pDeleteImage->IsNull())
        return;
    DestroyRows();
    const int nWidth = m_pRowImage->GetWidth();
    // The row image stacks five frames and the delete image four. A row image 125 high gives rows
    // of 25; a delete image 40 high gives a button of 10, placed (25 - 10) / 2 = 7 pixels down.
    const int nRow = m_pRowImage->GetHeight() / 5;
    const int nDeleteTop = (nRow - m_pDeleteImage->GetHeight() / 4) / 2;
    CFont* pFont = CResourceManager::getInstance()->GetAppFont("smalltext");
    for (size_t i = 0; i < arrEntries.size(); ++i)
    {
        auto pRow = std::make_unique<CWebButton>();
        pRow->SetInnerOffset(10, nDeleteTop);
        pRow->SetImages(m_pDeleteImage, m_pRowImage);
        const int nTop = 1 + static_cast<int>(i) * nRow;
        if (!pRow->Create(arrEntries[i]->name, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                          CRect(0, nTop, nWidth, nTop + nRow), this, static_cast<UINT>(1000 + i)))
            continue;
        if (pFont != nullptr)
            pRow->SetFont(pFont);
        pRow->SetNotifyWindow(this);
        if (arrEntries[i] == pCurrent)
            pRow->SetState(CWebButton::STATE_SELECTED);
        // Pushed as a pair and only after the row was created, so a row that failed leaves no
        // shift between the two arrays.
        m_arrRows.push_back(std::move(pRow));
        m_arrEntries.push_back(arrEntries[i]);
    }
    // A list that would pass the right screen edge opens to the left of x instead: with a width of
    // 120 on a 1920 screen, x = 1850 becomes 1730.
    if (x + nWidth > ::GetSystemMetrics(SM_CXSCREEN))
        x -= nWidth;
    SetWindowPos(nullptr, x, y, nWidth, nRow * static_cast<int>(m_arrRows.size()) + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow();
    // The list must own the focus, because losing it is what closes the list in WM_KILLFOCUS.
    SetFocus();
}

LRESULT CWebTabListWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_KILLFOCUS:
    {
        // Focus moving to one of the list's own rows keeps it open; otherwise a click on a row
        // would hide the list before the click was handled.
        const HWND hNext = reinterpret_cast<HWND>(wParam);
        if (hNext != m_hWnd && (hNext == nullptr || ::GetParent(hNext) != m_hWnd))
            HideList();
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        if (rc.Height() > 20 && m_pBackImage != nullptr && !m_pBackImage->IsNull())
            DrawSkinImage(CRect(0, 0, m_pBackImage->GetWidth(), m_pBackImage->GetHeight()),
                          SKINIMAGE_NINEGRID, m_pBackImage, rc, &dc);
        return 0;
    }
    case WM_WEBBUTTON_CLICKED:
    case WM_WEBBUTTON_INNER_CLICKED:
    {
        // wParam is the row object: looked up among ours, never dereferenced blindly.
        WebUrlItem* pEntry = nullptr;
        for (size_t i = 0; i < m_arrRows.size(); ++i)
            if (reinterpret_cast<WPARAM>(m_arrRows[i].get()) == wParam)
                pEntry = m_arrEntries[i];
        // Posted, not sent, so the row finishes its own click handling before the owner changes
        // the list. The entry may be gone by the time the message arrives, so the owner looks the
        // pointer up in m_arrUrls before using it.
        if (pEntry != nullptr && m_pOwner != nullptr && ::IsWindow(m_pOwner->GetSafeHwnd()))
            m_pOwner->PostMessage(message == WM_WEBBUTTON_CLICKED ? WM_BLOCKBROWSER_PICK
                                                                  : WM_BLOCKBROWSER_DELETE,
                                  reinterpret_cast<WPARAM>(pEntry), 0);
        return 0;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CBlockBrowser

CBlockBrowser::CBlockBrowser(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_btnAdd(this), m_btnMore(this), m_btnDelete(this)
{
}

// The window is destroyed here, while the object is still a CBlockBrowser, so that WM_DESTROY
// reaches the WindowProc below with all members alive.
CBlockBrowser::~CBlockBrowser()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// Gives null instead of throwing when there is no memory for the block, so the caller has to check
// the result.
CBlockWnd* NewBlockBrowser(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockBrowser(pPage, pItem);
}

LRESULT CBlockBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        // The base goes first, and a result of -1 means the window is being given up, so nothing
        // is registered or started for it.
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        if (lResult != -1)
            OnCreateBrowser();
        return lResult;
    }
    case WM_ERASEBKGND:
    {
        CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        if (lParam == 0)
        {
            DrawBackground(pDC);
            return 1;
        }
        // A child asks for the background under its screen rectangle.
        CRect rc(*reinterpret_cast<const RECT*>(lParam));
        ScreenToClient(&rc);
        // The background is drawn once into an image and reused for later requests of the
        // children. SetRect and OnSkinChanged destroy the image, which makes the next request
        // build it again at the new size and colour.
        if (m_imgBackground.IsNull() && m_rcClient.Width() > 0 && m_rcClient.Height() > 0 &&
            m_imgBackground.Create(m_rcClient.Width(), m_rcClient.Height(), 32))
        {
            CDC* pImageDC = CDC::FromHandle(m_imgBackground.GetDC());
            DrawBackground(pImageDC);
            m_imgBackground.ReleaseDC();
        }
        if (!m_imgBackground.IsNull())
            m_imgBackground.BitBlt(pDC->GetSafeHdc(), 0, 0, rc.Width(), rc.Height(), rc.left,
                                   rc.top);
        return 1;
    }
    // lParam chooses the action: 0 deletes the entry in wParam, anything else with a nonzero
    // wParam reads the list again and saves it.
    case WM_BLOCKBROWSER_URL:
        if (lParam == 0)
            _DeleteUrl(reinterpret_cast<WebUrlItem*>(wParam));
        else if (wParam != 0)
            _RefreshUrls();
        return 0;
    case WM_BLOCKBROWSER_PICK:
        _OnListPick(reinterpret_cast<WebUrlItem*>(wParam));
        return 0;
    case WM_BLOCKBROWSER_DELETE:
        _DeleteUrlFromList(reinterpret_cast<WebUrlItem*>(wParam));
        return 0;
    case WM_WEBURL_NOTIFY:
        _OnNotice(wParam);
        return 0;
    case WM_CHAR:
        // Typing over the page goes to the keyboard wizard.
        if (CWnd* pMain = AfxGetMainWnd(); pMain != nullptr && ::IsWindow(pMain->GetSafeHwnd()))
            pMain->PostMessage(WM_CHAR, wParam, lParam);
        return 0;
    case WM_DESTROY:
        // The pages are closed while the manager that knows them still exists. The listener goes
        // as well, so that CWebUrlManager stops sending notices to a window handle that is about
        // to become invalid.
        _CloseAllPages();
        CSubObjectManager::DestroyInstance();
        CWebUrlManager::GetInstance()->RemoveListener(m_hWnd);
        break;
    default:
        break;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// Sets the block up once its window exists. The list is loaded before the layout, which needs the
// number of entries, and the skin is loaded before it too, because the strip's height comes from
// the skin image.
void CBlockBrowser::OnCreateBrowser()
{
    CWebUrlManager* pManager = CWebUrlManager::GetInstance();
    pManager->AddListener(m_hWnd);
    ModifyStyle(0, WS_CLIPCHILDREN);
    CSubObjectManager::GetInstance()->SetParentWindow(m_hWnd);
    m_strLastUser = CUser::GetInstance().GetUserName();
    pManager->LoadJson(BlockBrowserReadLocalList());
    pManager->GetAllUrls(m_arrUrls);
    m_wndList.Create(this);

    m_btnAdd.SetClickHandler([this](CButtonUI*) { _ShowConfigDialog(); });
    // The single delete button serves all tabs and acts on the hovered one, so m_nHoverTab has to
    // match the tab the button is drawn on.
    m_btnDelete.SetClickHandler(
        [this](CButtonUI*)
        {
            if (m_nHoverTab >= 0)
                _DeleteUrl(m_arrTabEntries[m_nHoverTab]);
        });
    m_btnMore.SetClickHandler([this](CButtonUI*) { _ShowTabList(); });
    for (auto& pTab : m_arrTabs)
    {
        pTab = std::make_unique<CButtonUI>(this);
        pTab->SetAttribute("text_mode", "center");
        pTab->SetClickHandler([this](CButtonUI* pButton) { _SelectButton(pButton); });
        pTab->SetVisible(false);
    }
    m_btnMore.SetVisible(false);
    m_btnDelete.SetVisible(false);
    _LoadSkin();
    GetClientRect(&m_rcClient);
    _Layout();
    if (!m_arrUrls.empty())
    {
        // Made current before the layout, so that _SelectButton marks the tab without seeing a
        // change and opening the page itself; _OpenUrl then opens it once.
        m_pCurEntry = m_arrUrls.front();
        _LayoutTabs();
        _OpenUrl(m_pCurEntry);
    }
}

void CBlockBrowser::_LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pStripImage = pSkin->GetAppImage("custom_bk");
    m_clrBand = pSkin->GetAppColor("color_ex32");
    for (auto& pTab : m_arrTabs)
    {
        if (!pTab)
            continue;
        pTab->SetAttribute("background_image", "custom_tab_bk");
        // The tab is wider than the image's frame.
        pTab->SetAttribute("background_image_mode", "fill");
        for (const char* pszFont :
             {"text_font", "text_font_hover", "text_font_selected", "text_font_disable"})
            pTab->SetAttribute(pszFont, "normaltext");
        pTab->SetAttribute("text_color", "x_title");
        pTab->SetAttribute("text_color_hover", "x_title");
        pTab->SetAttribute("text_color_selected", "color_ex35");
        pTab->OnSkinChanged();
    }
    m_btnAdd.SetAttribute("background_image", "custom_tab_add");
    m_btnMore.SetAttribute("background_image", "custom_tab_more");
    m_btnDelete.SetAttribute("background_image", "custom_tab_del");
    m_btnAdd.OnSkinChanged();
    m_btnMore.OnSkinChanged();
    m_btnDelete.OnSkinChanged();
    (void)kBlockBrowserDisabledText; // tabs are never disabled here
}

void CBlockBrowser::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    // The cached background carries the old skin's colour. The skin is then loaded before _Layout,
    // as a new strip image may change the height of the strip and with it the page's place.
    m_imgBackground.Destroy();
    _LoadSkin();
    // The delete button is as wide as its image and a quarter of its height high.
    if (CImage* pDelete = CResourceManager::getInstance()->GetAppImage("custom_tab_del");
        pDelete != nullptr && !pDelete->IsNull() && m_btnDelete.IsVisible())
    {
        const RECT& rc = m_btnDelete.GetRect();
        m_btnDelete.SetPos(CRect(rc.left, rc.top, rc.left + pDelete->GetWidth(),
                                 rc.top + pDelete->GetHeight() / 4));
    }
    m_wndList.LoadImages();
    _Layout();
    Invalidate(FALSE);
}

void CBlockBrowser::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    if (!::IsWindow(m_hWnd))
        return;
    GetClientRect(&m_rcClient);
    m_imgBackground.Destroy();
    _Layout();
}

// The page is a window of another process and is shown or hidden explicitly along with the block.
void CBlockBrowser::SetVisible(BOOL bVisible)
{
    CBlockWnd::SetVisible(bVisible);
    if (m_pCurPage != nullptr && ::IsWindow(m_pCurPage->GetWindow()))
        m_pCurPage->Show(bVisible ? SW_SHOW : SW_HIDE);
}

// A name containing "X_" gets its list from the local copy right away. The last name is remembered
// so that a repeated notice for the same user does not reload the list and close the open pages.
void CBlockBrowser::OnUserChanged()
{
    CBlockWnd::OnUserChanged();
    const CString strUser = CUser::GetInstance().GetUserName();
    // Logged-in users are reloaded when their download completes.
    if (strUser.Find("X_") >= 0 && strUser != m_strLastUser)
        CWebUrlManager::GetInstance()->LoadJson(BlockBrowserReadLocalList());
    m_strLastUser = strUser;
}

// Derives the strip from the client area and then places the tabs and the page, since the page
// begins where the strip ends. An empty client area is left alone until a real size arrives.
void CBlockBrowser::_Layout()
{
    m_rcStrip = m_rcClient;
    if (m_rcStrip.IsRectEmpty())
        return;
    m_rcStrip.left += 4;
    m_rcStrip.right -= 8;
    if (m_pStripImage != nullptr && !m_pStripImage->IsNull())
        m_rcStrip.bottom = m_rcStrip.top + m_pStripImage->GetHeight();
    _LayoutTabs();
    _PlacePage();
}

// Assigns entries to the fixed set of tab buttons from left to right and rebuilds m_arrTabEntries,
// m_nVisibleCount and the hover state. It may run before the tabs exist, when a size arrives
// early, and then does nothing. Call it after every change of m_arrUrls, or tabs keep pointers to
// old entries.
void CBlockBrowser::_LayoutTabs()
{
    if (!m_arrTabs[0])
        return;
    const int L = m_rcStrip.left, T = m_rcStrip.top, R = m_rcStrip.right, B = m_rcStrip.bottom;
    // Never more entries than tab buttons (the list is bounded; this keeps the buttons safe).
    const int n = std::min(static_cast<int>(m_arrUrls.size()), kTabCount);
    const int Y = T + (B - T - 25) / 2;
    m_btnDelete.SetVisible(false);
    m_nVisibleCount = 0;
    m_nHoverTab = -1;
    int nLimit = 0;
    // The 46 pixels are a gap of 10, the add button's 26 and another 10. If tabs were 100 wide,
    // five would need 546 and fit a strip of 596. Seven would need 746, so the "more" button
    // appears and tabs must end by R - 67: with L = 4 and R = 600 the limit is 533, and the five
    // tabs ending at 104 to 504 stay visible.
    if (n * kTabWidth + 46 < R - L)
    {
        m_btnMore.SetVisible(false);
        m_btnAdd.SetPos(CRect(L + n * kTabWidth + 10, Y, L + n * kTabWidth + 36, B));
        nLimit = m_btnAdd.GetRect().left;
    }
    else
    {
        m_btnAdd.SetPos(CRect(R - 36, Y, R - 10, B));
        m_btnMore.SetPos(CRect(R - 67, Y, R - 46, B));
        m_btnMore.SetVisible(true);
        nLimit = m_btnMore.GetRect().left;
    }
    m_btnAdd.SetVisible(true);
    for (int i = 0; i < kTabCount; ++i)
    {
        CButtonUI& tab = *m_arrTabs[i];
        const CRect rc(L + i * kTabWidth, Y, L + (i + 1) * kTabWidth, B);
        // Right edges grow with i, so once one tab does not fit, none after it does. The visible
        // entries are therefore the first m_nVisibleCount of m_arrUrls, which _ShowTabList relies
        // on.
        if (i >= n || rc.right > nLimit)
        {
            tab.SetVisible(false);
            tab.SetPos(kBlockBrowserHiddenRect);
            m_arrTabEntries[i] = i < n ? m_arrUrls[i] : nullptr;
            continue;
        }
        ++m_nVisibleCount;
        // Must be set before _SelectButton below, which finds the entry through this array. A
        // stale entry there would look like a change of tab and open the wrong page.
        m_arrTabEntries[i] = m_arrUrls[i];
        tab.SetText(m_arrUrls[i]->name);
        tab.SetPos(rc);
        tab.SetVisible(true);
        if (m_arrUrls[i] == m_pCurEntry)
            _SelectButton(&tab);
    }
}

// Fits the page into the area below the strip. Its present rectangle is mapped into the block's
// coordinates and compared first, so a layout that changes nothing does not move the other
// process's window.
void CBlockBrowser::_PlacePage()
{
    if (m_pCurPage == nullptr || !::IsWindow(m_pCurPage->GetWindow()))
        return;
    const CRect rcTarget(m_rcClient.left, m_rcStrip.bottom, m_rcClient.right, m_rcClient.bottom);
    CRect rcNow;
    ::GetClientRect(m_pCurPage->GetWindow(), &rcNow);
    ::MapWindowPoints(m_pCurPage->GetWindow(), m_hWnd, reinterpret_cast<POINT*>(&rcNow), 2);
    if (rcNow != rcTarget)
        m_pCurPage->MoveTo(rcTarget, TRUE);
}

CSubObject* CBlockBrowser::GetPageOf(WebUrlItem* pEntry) const
{
    auto it = m_mapPages.find(pEntry);
    return it == m_mapPages.end() ? nullptr : it->second;
}

// Shows the page of an entry: a live page is reused, a dead one is dropped and started again, and
// otherwise a new one is started. Callers set m_pCurEntry first, because after the start it
// decides whether this page may take the view.
void CBlockBrowser::_OpenUrl(WebUrlItem* pEntry)
{
    if (pEntry == nullptr)
        return;
    if (auto it = m_mapPages.find(pEntry); it != m_mapPages.end())
    {
        CSubObject* pPage = it->second;
        if (::IsWindow(pPage->GetWindow()))
        {
            if (m_pCurPage != nullptr && m_pCurPage != pPage)
                m_pCurPage->Show(SW_HIDE);
            m_pCurPage = pPage;
            _PlacePage();
            pPage->Show(SW_SHOW);
            return;
        }
        // Its process died: forget the handle and start the page again.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "Custom web tab: page process %u gone, started again",
                                     static_cast<unsigned>(pPage->GetProcessId()));
        if (m_pCurPage == pPage)
            m_pCurPage = nullptr;
        CSubObjectManager::GetInstance()->RemoveSubObject(pPage->GetProcessId());
        m_mapPages.erase(it);
    }
    CSubObjectManager* pManager = CSubObjectManager::GetInstance();
    pManager->SetParentWindow(m_hWnd);
    // Remembered because starting a page handles other messages, which can delete or reload
    // entries. The address alone is not enough to recognise the entry afterwards: a new entry may
    // have been allocated where the freed one was.
    const unsigned nGeneration = m_nListGeneration;
    CSubHtmlObject* pPage = pManager->CreateSubHtmlObject();
    if (pPage == nullptr)
    {
        // No page: the tab shows an empty frame rather than the page of another tab.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "Custom web tab: no page process started");
        if (m_pCurPage != nullptr)
            m_pCurPage->Show(SW_HIDE);
        m_pCurPage = nullptr;
        Invalidate(FALSE);
        return;
    }
    // Starting pumped our messages: the entry may have been freed, or the page opened meanwhile.
    if (m_nListGeneration != nGeneration || m_mapPages.count(pEntry) != 0 ||
        std::find(m_arrUrls.begin(), m_arrUrls.end(), pEntry) == m_arrUrls.end())
    {
        pManager->RemoveSubObject(pPage->GetProcessId());
        return;
    }
    m_mapPages[pEntry] = pPage;
    // Another tab chosen meanwhile keeps the view; this page waits hidden, loaded.
    const bool bShow = m_pCurEntry == pEntry;
    if (bShow)
    {
        if (m_pCurPage != nullptr && m_pCurPage != pPage)
            m_pCurPage->Show(SW_HIDE);
        m_pCurPage = pPage;
        _PlacePage();
    }
    // The entry is read only after the checks above have shown that it is still in the list. A
    // page started while the block is hidden is loaded but stays hidden until SetVisible shows it.
    pPage->Navigate(pEntry->url);
    if (bShow)
        pPage->Show(IsWindowVisible() ? SW_SHOW : SW_HIDE);
}

// Leaves at most the given button selected; null clears all of them. The page is opened only when
// the entry differs from m_pCurEntry, which lets _LayoutTabs call this just to mark the current
// tab.
void CBlockBrowser::_SelectButton(CButtonUI* pButton)
{
    for (auto& pTab : m_arrTabs)
        if (pTab && pTab.get() != pButton && (pTab->IsSelected() || pTab->IsHover()))
            pTab->SetNormal();
    if (pButton == nullptr)
        return;
    if (!pButton->IsSelected())
        pButton->SetSelected(true);
    // Paints the new selection at once, since opening the page may have to start a process first.
    UpdateWindow();
    WebUrlItem* pEntry = _EntryOfButton(pButton);
    if (pEntry != nullptr && pEntry != m_pCurEntry)
    {
        m_pCurEntry = pEntry;
        _OpenUrl(pEntry);
    }
}

WebUrlItem* CBlockBrowser::_EntryOfButton(const CButtonUI* pButton) const
{
    for (int i = 0; i < kTabCount; ++i)
        if (m_arrTabs[i].get() == pButton)
            return m_arrTabEntries[i];
    return nullptr;
}

// Closes the page of one entry, if it has one. The page pointer is copied out before the erase
// makes the iterator invalid, and m_pCurPage is cleared before the manager removes the page.
void CBlockBrowser::_RemovePage(WebUrlItem* pEntry)
{
    auto it = m_mapPages.find(pEntry);
    if (it == m_mapPages.end())
        return;
    CSubObject* pPage = it->second;
    pPage->Show(SW_HIDE);
    if (m_pCurPage == pPage)
        m_pCurPage = nullptr;
    m_mapPages.erase(it);
    CSubObjectManager::GetInstance()->RemoveSubObject(pPage->GetProcessId());
}

// Deletes an entry together with its page and saves the list. Pointers arriving through messages
// may be stale, so the entry is only compared with m_arrUrls until it is found there; an unknown
// one is ignored.
void CBlockBrowser::_DeleteUrl(WebUrlItem* pEntry)
{
    if (pEntry == nullptr ||
        std::find(m_arrUrls.begin(), m_arrUrls.end(), pEntry) == m_arrUrls.end())
        return;
    const bool bCurrent = pEntry == m_pCurEntry;
    // The page goes first: its key must not outlive the entry.
    _RemovePage(pEntry);
    // Tells an _OpenUrl still waiting for its page to start that entries have been freed.
    // m_arrUrls and m_pCurEntry are then renewed before the layout, which reads the entries.
    ++m_nListGeneration;
    WebUrlItem* pNext = CWebUrlManager::GetInstance()->DeleteUrl(pEntry);
    CWebUrlManager::GetInstance()->GetAllUrls(m_arrUrls);
    if (bCurrent)
        m_pCurEntry = pNext;
    _LayoutTabs();
    _RepaintStrip();
    if (bCurrent)
    {
        m_pCurPage = nullptr;
        _OpenUrl(m_pCurEntry);
    }
    _SaveUrls();
}

void CBlockBrowser::_DeleteUrlFromList(WebUrlItem* pEntry)
{
    m_wndList.HideList();
    _DeleteUrl(pEntry);
}

// Opens an entry picked in the popup. It normally has no visible tab, so the selection is cleared
// and the page opened directly instead of through a button.
void CBlockBrowser::_OnListPick(WebUrlItem* pEntry)
{
    m_wndList.HideList();
    if (pEntry == nullptr ||
        std::find(m_arrUrls.begin(), m_arrUrls.end(), pEntry) == m_arrUrls.end())
        return;
    _SelectButton(nullptr);
    m_pCurEntry = pEntry;
    _RepaintStrip();
    _OpenUrl(pEntry);
}

// Starts over with the new entries and shows the first. The pages are closed before anything is
// opened because their keys belong to the old entries; a new entry at the same address would
// otherwise be given an old page.
void CBlockBrowser::_ReloadUrls()
{
    CWebUrlManager::GetInstance()->GetAllUrls(m_arrUrls);
    m_pCurEntry = m_arrUrls.empty() ? nullptr : m_arrUrls.front();
    _CloseAllPages();
    _LayoutTabs();
    _RepaintStrip();
    _OpenUrl(m_pCurEntry);
}

// Takes over changes to the list without closing pages: the page map and the current entry stay as
// they are.
void CBlockBrowser::_RefreshUrls()
{
    CWebUrlManager::GetInstance()->GetAllUrls(m_arrUrls);
    _LayoutTabs();
    _RepaintStrip();
    _SaveUrls();
}

void CBlockBrowser::_CloseAllPages()
{
    // Pages are removed through the manager only while it exists. The map and m_pCurPage are
    // cleared in either case, so no page pointer outlives this call.
    if (CSubObjectManager::HasInstance())
        for (const auto& [pEntry, pPage] : m_mapPages)
            CSubObjectManager::GetInstance()->RemoveSubObject(pPage->GetProcessId());
    m_mapPages.clear();
    m_pCurPage = nullptr;
}

void CBlockBrowser::_SaveUrls()
{
    CWebUrlManager* pManager = CWebUrlManager::GetInstance();
    CString strText;
    pManager->MakeJson(strText);
    if (CDataCustomNews* pData = BlockBrowserListData())
        pData->Save("url", pManager->GetJson());
}

// Follows the changes of the shared list. A reload comes as a pair of notices: the first drops the
// pointers to the old entries, the second takes the new ones and closes the old pages.
void CBlockBrowser::_OnNotice(WPARAM nCode)
{
    switch (nCode)
    {
    case WEBURL_NOTIFY_RELOADING:
        // The entries are about to die; the page map keeps its keys (compared only) until 2.
        ++m_nListGeneration;
        // With the list emptied, _LayoutTabs hides every tab and sets its entry to null, so a
        // click between the two notices cannot reach a freed entry.
        m_arrUrls.clear();
        m_pCurEntry = nullptr;
        _LayoutTabs();
        break;
    case WEBURL_NOTIFY_RELOADED:
        _ReloadUrls();
        break;
    case WEBURL_NOTIFY_ADDED:
        CWebUrlManager::GetInstance()->GetAllUrls(m_arrUrls);
        _LayoutTabs();
        // An added entry takes the view only if nothing was current. The layout is repeated
        // because the first pass ran without a current entry and so selected no tab.
        if (m_pCurEntry == nullptr && !m_arrUrls.empty())
        {
            m_pCurEntry = m_arrUrls.front();
            _LayoutTabs();
            _OpenUrl(m_pCurEntry);
        }
        _RepaintStrip();
        break;
    default:
        break;
    }
}

void CBlockBrowser::_ShowConfigDialog()
{
    // Read before the dialog runs, since entries may be added while it is open. If the first one
    // was already opened by a notice, _OpenUrl finds its page in the map and merely shows it.
    const bool bWasEmpty = m_arrUrls.empty();
    {
        CDlgWebUrlConfig dlg(this);
        dlg.DoModal();
    }
    CountUserAction(kBlockBrowserConfigAction, 0);
    // The dialog handles messages while it is open, so the block's window may have been destroyed
    // by the time it closes.
    if (!::IsWindow(m_hWnd))
        return;
    CWebUrlManager::GetInstance()->GetAllUrls(m_arrUrls);
    if (bWasEmpty && !m_arrUrls.empty())
    {
        m_pCurEntry = m_arrUrls.front();
        _LayoutTabs();
        _OpenUrl(m_pCurEntry);
    }
    _RepaintStrip();
}

// Lists the entries behind the last visible tab, in list order. The popup is placed in screen
// coordinates at the lower right corner of the "more" button.
void CBlockBrowser::_ShowTabList()
{
    std::vector<WebUrlItem*> arrHidden;
    for (size_t i = static_cast<size_t>(m_nVisibleCount); i < m_arrUrls.size(); ++i)
        arrHidden.push_back(m_arrUrls[i]);
    CRect rc(m_btnMore.GetRect());
    ClientToScreen(&rc);
    m_wndList.ShowList(m_pCurEntry, rc.right, rc.bottom, arrHidden);
}

// Paints immediately instead of waiting for the message loop, because several callers go on to
// open a page, which can take a while.
void CBlockBrowser::_RepaintStrip()
{
    if (!::IsWindow(m_hWnd))
        return;
    InvalidateRect(&m_rcStrip, FALSE);
    UpdateWindow();
}

void CBlockBrowser::DrawBackground(CDC* pDC)
{
    // The band covers the full client width, not just the strip, whose left and right edges are
    // set in by 4 and 8 pixels.
    const CRect rcBand(m_rcClient.left, m_rcClient.top, m_rcClient.right, m_rcStrip.bottom);
    pDC->FillSolidRect(&rcBand, m_clrBand);
}

// The delete button lies on top of the hovered tab, so it has to be painted after the tabs.
void CBlockBrowser::Draw(CDC* pDC)
{
    DrawBackground(pDC);
    for (auto& pTab : m_arrTabs)
        if (pTab && pTab->IsVisible())
            pTab->Paint(pDC);
    for (CButtonUI* pButton : {&m_btnAdd, &m_btnMore, &m_btnDelete})
        if (pButton->IsVisible())
            pButton->Paint(pDC);
}

int CBlockBrowser::_TabIndexAt(CPoint pt) const
{
    for (int i = 0; i < kTabCount; ++i)
        if (m_arrTabs[i] && m_arrTabs[i]->IsVisible() && ::PtInRect(&m_arrTabs[i]->GetRect(), pt))
            return i;
    return -1;
}

// Moves the hover state and the shared delete button to the tab under the mouse. Tracking is
// requested on every move because Windows ends it after each leave or hover message, and without
// the leave message the delete button would remain visible.
void CBlockBrowser::MouseMove(UINT nFlags, CPoint pt)
{
    TrackMouse(TME_LEAVE | TME_HOVER, 200, m_hWnd);
    const int nTab = _TabIndexAt(pt);
    if (nTab >= 0)
    {
        if (m_nHoverTab >= 0 && m_nHoverTab != nTab)
            m_arrTabs[m_nHoverTab]->OnMouseLeave();
        m_nHoverTab = nTab;
        const RECT& rcTab = m_arrTabs[nTab]->GetRect();
        CImage* pDelete = CResourceManager::getInstance()->GetAppImage("custom_tab_del");
        const int w = pDelete && !pDelete->IsNull() ? pDelete->GetWidth() : 0;
        const int h = pDelete && !pDelete->IsNull() ? pDelete->GetHeight() / 4 : 0;
        // Centres the button vertically, 8 pixels from the tab's right edge. For a tab from 3 to
        // 31 ending at x = 204 and an image of 10 x 40, the button is 10 high and covers 186 to
        // 196 across and 12 to 22 down. Without an image the rectangle is empty and cannot be hit.
        const int nTop = rcTab.top + (rcTab.bottom - rcTab.top - h) / 2;
        const CRect rcDelete(rcTab.right - 8 - w, nTop, rcTab.right - 8, nTop + h);
        if (!m_btnDelete.IsVisible() || CRect(m_btnDelete.GetRect()) != rcDelete)
        {
            m_btnDelete.SetPos(rcDelete);
            m_btnDelete.SetVisible(true);
            m_btnDelete.Invalidate();
        }
        m_btnDelete.OnMouseMove(nFlags, pt);
        m_arrTabs[nTab]->OnMouseMove(nFlags, pt);
    }
    else
    {
        if (m_btnDelete.IsVisible())
        {
            m_btnDelete.SetVisible(false);
            InvalidateRect(&m_btnDelete.GetRect(), FALSE);
        }
        if (m_nHoverTab >= 0)
            m_arrTabs[m_nHoverTab]->OnMouseLeave();
        m_nHoverTab = -1;
    }
    m_btnMore.OnMouseMove(nFlags, pt);
    m_btnAdd.OnMouseMove(nFlags, pt);
    if (m_btnAdd.IsVisible() && !m_btnAdd.IsDisabled() && ::PtInRect(&m_btnAdd.GetRect(), pt))
        ShowSystemTips("点击“+”，添加您常用的网址", CRect(m_btnAdd.GetRect()));
}

// The delete button is asked first because it lies inside a tab; otherwise pressing it would also
// press the tab. The pressed tab becomes the hovered one even without a preceding move, so the
// delete handler acts on the right entry.
void CBlockBrowser::LButtonDown(UINT nFlags, CPoint pt)
{
    const int nTab = _TabIndexAt(pt);
    if (nTab >= 0)
        m_nHoverTab = nTab;
    if (m_btnDelete.IsVisible() && ::PtInRect(&m_btnDelete.GetRect(), pt))
        m_btnDelete.OnLButtonDown(nFlags, pt);
    else if (nTab >= 0)
    {
        if (nTab == m_nHoverTab)
            m_arrTabs[nTab]->OnLButtonDown(nFlags, pt);
    }
    else
    {
        m_btnAdd.OnLButtonDown(nFlags, pt);
        m_btnMore.OnLButtonDown(nFlags, pt);
    }
}

// Uses the same priority as the press. A tab gets the release only while it is the hovered one: if
// the tabs were laid out again in between, m_nHoverTab is -1 and the click is dropped instead of
// reaching an entry that moved under the mouse.
void CBlockBrowser::LButtonUp(UINT nFlags, CPoint pt)
{
    const int nTab = _TabIndexAt(pt);
    if (m_btnDelete.IsVisible() && ::PtInRect(&m_btnDelete.GetRect(), pt))
        m_btnDelete.OnLButtonUp(nFlags, pt);
    else if (nTab < 0)
    {
        m_btnAdd.OnLButtonUp(nFlags, pt);
        m_btnMore.OnLButtonUp(nFlags, pt);
    }
    else if (nTab == m_nHoverTab)
        m_arrTabs[nTab]->OnLButtonUp(nFlags, pt);
}

// Resets every hover state at once, as no further move will arrive to do it. The old delete
// rectangle is repainted only if the window still exists.
void CBlockBrowser::MouseLeave()
{
    m_nHoverTab = -1;
    if (m_btnDelete.IsVisible())
    {
        m_btnDelete.SetVisible(false);
        if (::IsWindow(m_hWnd))
            InvalidateRect(&m_btnDelete.GetRect(), FALSE);
    }
    m_btnMore.OnMouseLeave();
    m_btnAdd.OnMouseLeave();
    for (auto& pTab : m_arrTabs)
        if (pTab)
            pTab->OnMouseLeave();
}
