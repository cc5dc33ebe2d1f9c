/*
 * Runs a strip of tabs that shows one page window at a time. Recalc is the centre: from the client
 * size, the tab list and the scroll offset it derives the row, button and tab rectangles and
 * places the active page, and painting, hit testing and dragging then read those results. AddTab
 * and ActivateItem change state without laying it out, so a Recalc must follow them. The hot and
 * pressed items are each either a tab pointer or a button code, and must be cleared before the
 * tabs they point at are freed.
 */
#include "ui/tabs/PageTab.h"

#include "core/base/TrackMouse.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

// ---- VirtualWindow ----

VirtualWindow::VirtualWindow(CDC* pPaintDC, const CRect& rcClient)
    : m_pPaintDC(pPaintDC), m_rcClient(rcClient)
{
    // Drawing goes to an off-screen bitmap when one can be made. When the DC or the bitmap fails,
    // this object attaches the paint DC instead and the same drawing calls go straight to the
    // screen.
    if (CreateCompatibleDC(pPaintDC))
    {
        // At least one pixel each way, so that an empty client rectangle still asks for a valid
        // bitmap.
        if (m_bitmap.CreateCompatibleBitmap(pPaintDC, std::max(1, rcClient.Width()),
                                            std::max(1, rcClient.Height())))
        {
            // The old bitmap is kept because the destructor must select it back: a bitmap cannot
            // be deleted while it is selected into a DC.
            m_pOldBitmap = SelectObject(&m_bitmap);
            m_bBuffered = true;
        }
        else
            DeleteDC();
    }
    if (!m_bBuffered)
        Attach(pPaintDC->GetSafeHdc());
    SetBkMode(TRANSPARENT);
}

// The destructor is what brings the buffered picture to the screen, so this object must go before
// the paint DC does. Without a buffer it only detaches, since the handle belongs to the paint DC
// and must not be deleted here.
VirtualWindow::~VirtualWindow()
{
    if (m_bBuffered)
    {
        m_pPaintDC->BitBlt(m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height(),
                           this, m_rcClient.left, m_rcClient.top, SRCCOPY);
        SelectObject(m_pOldBitmap);
        DeleteDC();
    }
    else
        Detach();
}

// ---- CPageTab::Service ----

int CPageTab::Service::GetBorderWidth(CPageTab*, IPageTabRecalc*)
{
    return 1;
}

int CPageTab::Service::GetFixedHeight(CPageTab*, IPageTabRecalc*)
{
    // Zero makes RowHeight measure the fonts instead.
    return 0;
}

CRect CPageTab::Service::GetStripMargins(CPageTab* pTab, IPageTabRecalc*)
{
    // The four numbers are margins, not corners. The 2-pixel side is the one facing the page: the
    // top margin for a strip at the bottom, the bottom margin for a strip at the top.
    return pTab->IsStripAtBottom() ? CRect(3, 2, 3, 1) : CRect(3, 1, 3, 2);
}

CRect CPageTab::Service::GetPageMargins(CPageTab*, IPageTabRecalc*)
{
    // A null rectangle also tells OnPaint that the active page covers its whole area, so no page
    // background is drawn behind it.
    return CRect(0, 0, 0, 0);
}

CRect CPageTab::Service::GetItemSpacing(CPageTab*, IPageTabRecalc*)
{
    return CRect(0, 0, 0, 0);
}

CRect CPageTab::Service::GetItemPadding(CPageTab*, IPageTabRecalc*)
{
    return CRect(5, 3, 5, 3);
}

int CPageTab::Service::GetImageTextGap(CPageTab*, IPageTabRecalc*)
{
    return 3;
}

int CPageTab::Service::GetItemExtraWidth(CPageTab*, IPageTabRecalc*, PageTabItem*)
{
    return 0;
}

// Asks for the image size of an enabled and a disabled sample item and takes the wider, so a tab
// keeps its least width when its state changes. The padding comes from the strip's current layout
// interface, not from this class. Images 16 and 14 wide with a padding of 5 on each side give 26.
int CPageTab::Service::GetMinItemWidth(CPageTab* pTab, IPageTabRecalc* pBase)
{
    PageTabItem enabled;
    PageTabItem disabled;
    disabled.bDisabled = 1;
    const int cxImage =
        std::max(pTab->GetItemImageSize(&enabled).cx, pTab->GetItemImageSize(&disabled).cx);
    const CRect rcPadding = pTab->GetRecalc()->GetItemPadding(pTab, pBase);
    return cxImage + rcPadding.left + rcPadding.right;
}

CRect CPageTab::Service::GetPrevButtonSpacing(CPageTab*, IPageTabRecalc*)
{
    // PlaceButtons uses just the left and right values of the button spacings and centres the
    // buttons vertically by itself.
    return CRect(8, 0, 0, 0);
}

CRect CPageTab::Service::GetNextButtonSpacing(CPageTab*, IPageTabRecalc*)
{
    return CRect(0, 0, 0, 0);
}

CRect CPageTab::Service::GetMenuButtonSpacing(CPageTab*, IPageTabRecalc*)
{
    return CRect(8, 0, 0, 0);
}

CRect CPageTab::Service::GetCloseButtonSpacing(CPageTab*, IPageTabRecalc*)
{
    return CRect(2, 0, 2, 0);
}

PageTabItem* CPageTab::Service::HitTest(CPageTab* pTab, IPageTabBehavior*, CPoint point)
{
    // A scrolled tab's rectangle can reach under the buttons or past the strip. Testing the tab
    // area first makes such a tab respond on its visible part alone.
    if (!pTab->GetTabAreaRect().PtInRect(point))
        return nullptr;
    for (int i = 0; i < pTab->GetTabCount(); ++i)
    {
        PageTabItem* pItem = pTab->GetTab(i);
        if (::PtInRect(&pItem->rcItem, point))
            return pItem;
    }
    return nullptr;
}

bool CPageTab::Service::SetTabCursor(CPageTab* pTab, IPageTabBehavior* pSelf)
{
    // False sends OnSetCursor on to the default handling. The hit test goes through pSelf, so a
    // replaced behaviour decides here what counts as a tab.
    if (pTab->GetTabCursor() == nullptr)
        return false;
    CPoint point;
    ::GetCursorPos(&point);
    pTab->ScreenToClient(&point);
    if (pSelf->HitTest(pTab, pSelf, point) == nullptr)
        return false;
    ::SetCursor(pTab->GetTabCursor());
    return true;
}

CToolTipCtrl* CPageTab::Service::CreateToolTip(CPageTab* pTab)
{
    // TTS_ALWAYSTIP lets the tips show while the owner window is inactive.
    if (!m_toolTip.Create(pTab, TTS_ALWAYSTIP))
        return nullptr;
    // The style is that of the window class, not of this one window, so the shadow applies to
    // other tooltips of the same class in the process.
    const ULONG_PTR style = ::GetClassLongPtr(m_toolTip.m_hWnd, GCL_STYLE);
    ::SetClassLongPtr(m_toolTip.m_hWnd, GCL_STYLE, static_cast<LONG_PTR>(style | CS_DROPSHADOW));
    return &m_toolTip;
}

// ---- CPageTab ----

BEGIN_MESSAGE_MAP(CPageTab, CWnd)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MBUTTONDOWN()
ON_WM_CAPTURECHANGED()
ON_WM_MOUSELEAVE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CPageTab::CPageTab()
    : m_pRecalc(&m_service), m_pBehavior(&m_service), m_pToolTipIf(&m_service), m_pAbility(this)
{
}

CPageTab::~CPageTab()
{
    // The window goes while the derived parts still stand, so that WM_DESTROY frees the tabs
    // and leaves the hooks.
    if (m_hWnd != nullptr)
        DestroyWindow();
    // WM_DESTROY has emptied the list when there was a window; this frees tabs of a strip that has
    // none.
    for (PageTabItem* pItem : m_tabs)
        delete pItem;
    m_tabs.clear();
    KeyboardHook::Unregister(this);
    ActivityHook::Unregister(this);
    if (m_hTabCursor != nullptr)
        ::DestroyCursor(m_hTabCursor);
}

// The button codes share a variable with tab pointers and are told apart by value alone. A new
// code must lie between BUTTON_CLOSE and BUTTON_NEXT, or it would be taken for a tab pointer and
// dereferenced.
bool CPageTab::IsButton(const void* p)
{
    const auto v = reinterpret_cast<uintptr_t>(p);
    return v >= BUTTON_CLOSE && v <= BUTTON_NEXT;
}

PageTabItem* CPageTab::GetTab(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetTabCount())
        return nullptr;
    return m_tabs[static_cast<size_t>(nIndex)];
}

// Compares addresses and never reads through pItem, so Recalc and ValidateActiveTab can use it to
// find out whether a remembered tab is still in the list.
int CPageTab::FindTab(const PageTabItem* pItem) const
{
    auto it = std::find(m_tabs.begin(), m_tabs.end(), pItem);
    return it == m_tabs.end() ? -1 : static_cast<int>(it - m_tabs.begin());
}

void CPageTab::SetButtonImageList(CImageList* pList, int cx, int cy)
{
    // The list is borrowed, not owned. The sizes take effect at the next Recalc.
    m_pButtonImageList = pList;
    m_cxButton = cx;
    m_cyButton = cy;
}

void CPageTab::SetFonts(CFont* pNormal, CFont* pSelected)
{
    m_pFont = pNormal;
    m_pSelFont = pSelected;
}

// The strip takes over the cursor: it destroys it when another replaces it or when the window
// goes. Setting the same handle again keeps it alive.
void CPageTab::SetTabCursor(HCURSOR hCursor)
{
    if (m_hTabCursor != nullptr && m_hTabCursor != hCursor)
        ::DestroyCursor(m_hTabCursor);
    m_hTabCursor = hCursor;
    m_phCursor = hCursor != nullptr ? &m_hTabCursor : nullptr;
}

CImageList* CPageTab::GetItemImageList(const PageTabItem* pItem) const
{
    return pItem->bDisabled ? m_pDisabledImageList : m_pImageList;
}

CSize CPageTab::GetItemImageSize(const PageTabItem* pItem) const
{
    return pItem->bDisabled ? CSize(m_cxDisabledImage, m_cyDisabledImage)
                            : CSize(m_cxImage, m_cyImage);
}

BOOL CPageTab::Create(LPCTSTR, LPCTSTR, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                      CCreateContext*)
{
    return Create(dwStyle, rect, pParentWnd, nID);
}

BOOL CPageTab::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Fonts given through SetFonts before this point are kept; a missing one is made from the
    // default GUI font and owned by the strip.
    LOGFONT lf{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    if (m_pFont == nullptr && m_font.CreateFontIndirect(&lf))
        m_pFont = &m_font;
    if (m_pSelFont == nullptr && m_selFont.CreateFontIndirect(&lf))
        m_pSelFont = &m_selFont;

    const HINSTANCE hInstance = AfxGetInstanceHandle();
    const HCURSOR hArrow = ::LoadCursor(nullptr, IDC_ARROW);
    CString strClass;
    // The name is built from everything that defines the class, so a second strip of the module
    // finds the class already registered and reuses it.
    strClass.Format("%s:%x:%x:%x:%x:%x", "CPageTab",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(hInstance)), CS_DBLCLKS,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(hArrow)), 0, 0);
    WNDCLASS wc{};
    if (!::GetClassInfo(hInstance, strClass, &wc))
    {
        wc = WNDCLASS{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hInstance = hInstance;
        wc.hCursor = hArrow;
        wc.lpszClassName = strClass;
        // When registration under the built name fails, the framework registers a class under a
        // name of its own.
        if (!::RegisterClass(&wc))
            strClass = AfxRegisterWndClass(CS_DBLCLKS, hArrow);
    }

    // The clip styles keep the strip's painting off its child windows and off the page windows,
    // which are its siblings.
    if (!CreateEx(0, strClass, "", dwStyle | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect, pParentWnd,
                  nID))
        return FALSE;

    m_pToolTip = m_pToolTipIf != nullptr ? m_pToolTipIf->CreateToolTip(this) : nullptr;
    if (m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr)
    {
        // The tool starts with an empty rectangle, and UpdateToolRect gives it the tab row after
        // each layout. The text callback makes the tooltip ask for its text when it is about to
        // show; OnNotify answers.
        const CRect rcEmpty(0, 0, 0, 0);
        if (!m_pToolTip->AddTool(this, LPSTR_TEXTCALLBACK, &rcEmpty, 1))
            return FALSE;
    }
    else
        m_pToolTip = nullptr;
    // Texts set before Create stay; the defaults fill just the empty ones.
    if (m_strCloseText.IsEmpty())
        m_strCloseText = "关闭";
    if (m_strMenuText.IsEmpty())
        m_strMenuText = "下拉";
    if (m_strPrevText.IsEmpty())
        m_strPrevText = "上一个";
    if (m_strNextText.IsEmpty())
        m_strNextText = "下一个";

    // The flag is read at this moment, so it must be set before Create for this registration to
    // happen.
    if (m_bWatchFocus)
        ActivityHook::Register(this, m_hWnd);
    return TRUE;
}

PageTabItem* CPageTab::AddTab(LPCTSTR lpszText, HWND hWndPage, int nPos)
{
    if (m_pListener != nullptr)
        m_pListener->OnBeforeAddItem(this, hWndPage, lpszText, -1);
    auto pItem = std::make_unique<PageTabItem>();
    pItem->hWndPage = hWndPage;
    pItem->strText = lpszText;
    // A negative position or one past the end appends: with three tabs, position 5 becomes 3,
    // while 1 inserts before the second tab.
    const size_t nAt = nPos < 0 || static_cast<size_t>(nPos) > m_tabs.size()
                           ? m_tabs.size()
                           : static_cast<size_t>(nPos);
    // The smart pointer still owns the item during the insertion, so the item is freed if growing
    // the list throws. Ownership passes to the list afterwards.
    m_tabs.insert(m_tabs.begin() + static_cast<std::ptrdiff_t>(nAt), pItem.get());
    PageTabItem* pNew = pItem.release();
    // With no active tab, the first enabled one in list order is taken, which need not be the new
    // one. The listener gets no OnActiveChanged for this.
    if (m_pActive == nullptr)
    {
        for (PageTabItem* p : m_tabs)
            if (!p->bDisabled)
            {
                m_pActive = p;
                break;
            }
    }
    // The page of an inactive tab is hidden at once. The page of a tab that has just become active
    // is placed and shown by the next Recalc.
    if (m_pActive != pNew && ::IsWindow(hWndPage))
        ::ShowWindow(hWndPage, SW_HIDE);
    if (m_pListener != nullptr)
        m_pListener->OnAfterAddItem(this, pNew);
    return pNew;
}

void CPageTab::SetActiveTab(int nIndex)
{
    if (PageTabItem* pItem = GetTab(nIndex))
        ActivateItem(pItem);
}

// Switches the pages and the active tab without layout, repaint or a listener call; those are left
// to the caller. False means that nothing changed, because the tab was already active or is
// disabled.
bool CPageTab::ActivateItem(PageTabItem* pItem)
{
    if (pItem == m_pActive || pItem->bDisabled)
        return false;
    // The new page is placed and shown before the old one is hidden, so the area is not left bare
    // between the two. SW_SHOWNA shows it without activating it.
    PlacePageWindow(pItem->hWndPage, false);
    if (::IsWindow(pItem->hWndPage))
        ::ShowWindow(pItem->hWndPage, SW_SHOWNA);
    // Tabs may share one page window; hiding it here would then hide the page just shown.
    if (m_pActive != nullptr && m_pActive->hWndPage != pItem->hWndPage &&
        ::IsWindow(m_pActive->hWndPage))
        ::ShowWindow(m_pActive->hWndPage, SW_HIDE);
    m_pActive = pItem;
    return true;
}

// Takes over the position of a control laid out in a dialog, then hides that control. The
// rectangle is converted to the control's parent, so the strip should have the same parent for the
// position to match.
void CPageTab::MoveOverPlaceholder(CWnd* pControl)
{
    if (pControl == nullptr || !pControl->IsWindow())
        return;
    CWnd* pParent = pControl->GetParent();
    CRect rc;
    pControl->GetWindowRect(&rc);
    if (pParent != nullptr)
        pParent->ScreenToClient(&rc);
    pControl->ShowWindow(SW_HIDE);
    MoveWindow(&rc, TRUE);
    ShowWindow(SW_SHOW);
}

void CPageTab::PlacePageWindow(HWND hWndPage, bool bRepaint)
{
    if (!::IsWindow(hWndPage))
        return;
    const CRect rcMargins = m_pRecalc->GetPageMargins(this, &m_service);
    CRect rcTarget(m_rcPage.left + rcMargins.left, m_rcPage.top + rcMargins.top,
                   m_rcPage.right - rcMargins.right, m_rcPage.bottom - rcMargins.bottom);
    // The page is a sibling: the target is in the strip's client coordinates, the page's
    // rectangle in its parent's.
    ::MapWindowPoints(m_hWnd, ::GetParent(hWndPage), reinterpret_cast<POINT*>(&rcTarget), 2);
    CRect rcNow;
    ::GetWindowRect(hWndPage, &rcNow);
    ::MapWindowPoints(nullptr, ::GetParent(hWndPage), reinterpret_cast<POINT*>(&rcNow), 2);
    // Both rectangles are now in the parent's coordinates. A page already in place is not moved,
    // which spares it a needless move and repaint at each Recalc.
    if (rcNow != rcTarget)
        ::MoveWindow(hWndPage, rcTarget.left, rcTarget.top, rcTarget.Width(), rcTarget.Height(),
                     bRepaint ? TRUE : FALSE);
}

void CPageTab::RemoveAllTabs()
{
    // A held button goes first, with its timers and the capture, so that no scroll timer fires
    // into the emptied strip.
    ReleasePressedButton();
    // The drag ends while its tabs still exist: its saved order and the listener's tab must not
    // point at freed items.
    EndDrag(true, false);
    // The list is emptied before the listener is called, so a listener that looks at the strip
    // finds no tabs, while the item it is handed lives until the delete that follows.
    std::vector<PageTabItem*> tabs;
    tabs.swap(m_tabs);
    for (PageTabItem* pItem : tabs)
    {
        if (m_pListener != nullptr)
            m_pListener->OnBeforeRemoveItem(this, pItem);
        // Just pages that are children of the strip are hidden here; a page with another parent
        // keeps its visibility.
        if (::IsWindow(pItem->hWndPage) && ::GetParent(pItem->hWndPage) == m_hWnd)
            ::ShowWindow(pItem->hWndPage, SW_HIDE);
        delete pItem;
    }
    // What still refers to the freed tabs is cleared, and the scroll state starts again from zero
    // for the next set.
    m_savedOrder.clear();
    m_pActive = nullptr;
    m_pHot = nullptr;
    m_pPressed = nullptr;
    m_nScrollOffset = 0;
    m_bOverflow = 0;
    m_bCanScrollBack = 0;
    m_bCanScrollForward = 0;
}

void CPageTab::EmptyRowRects()
{
    m_rcRow.SetRectEmpty();
    m_rcTabArea.SetRectEmpty();
    m_rcClose.SetRectEmpty();
    m_rcMenu.SetRectEmpty();
    m_rcPrev.SetRectEmpty();
    m_rcNext.SetRectEmpty();
}

void CPageTab::UpdateToolRect()
{
    // The tool covers the row, so an empty row leaves no place where a tip could appear.
    if (m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr)
        m_pToolTip->SetToolRect(this, 1, &m_rcRow);
}

int CPageTab::ButtonHeight() const
{
    // Without a usable image list the buttons add nothing to the row height.
    return ButtonListUsable() ? m_cyButton : 0;
}

bool CPageTab::ButtonListUsable() const
{
    return m_pButtonImageList != nullptr && m_pButtonImageList->GetSafeHandle() != nullptr;
}

// The taller of padded content and button, plus the strip margins. A text of 12, padding 3 and 3,
// a button of 16 and margins 1 and 2 give max(18, 16) + 3 = 21.
int CPageTab::RowHeight()
{
    const int h = m_pRecalc->GetFixedHeight(this, &m_service);
    const CRect rcMargins = m_pRecalc->GetStripMargins(this, &m_service);
    const CRect rcPadding = m_pRecalc->GetItemPadding(this, &m_service);
    const int cyImage = std::max(m_cyImage, m_cyDisabledImage);
    int content = 0;
    // A fixed height replaces the text measurement but still grows to fit the taller of the two
    // image sizes.
    if (h != 0)
        content = std::max(h, cyImage);
    else
    {
        CClientDC dc(this);
        int cyText = 0;
        for (CFont* pFont : {m_pFont, m_pSelFont})
        {
            // Both fonts are measured and the taller counts, so the row keeps its height when
            // another tab is selected.
            CFont* pOld = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
            cyText = std::max(cyText, static_cast<int>(dc.GetTextExtent("H", 1).cy));
            if (pOld != nullptr)
                dc.SelectObject(pOld);
        }
        content = std::max(cyText, cyImage);
    }
    return std::max(content + rcPadding.top + rcPadding.bottom, ButtonHeight()) + rcMargins.top +
           rcMargins.bottom;
}

// Sets each tab's natural width, which the fitting later leaves untouched in nWidth. A text of 40,
// an image of 16 with gap 3 and padding 5 and 5 give 69, plus any extra width.
void CPageTab::ComputeWidths(CDC* pDC)
{
    const CRect rcPadding = m_pRecalc->GetItemPadding(this, &m_service);
    const int nGap = m_pRecalc->GetImageTextGap(this, &m_service);
    const int nMin = m_pRecalc->GetMinItemWidth(this, &m_service);
    int nLargest = 0;
    for (PageTabItem* pItem : m_tabs)
    {
        int nImage = 0;
        // Image index -1 means no image; the tab then saves the gap as well.
        if (pItem->nImage != -1 && GetItemImageList(pItem) != nullptr)
            nImage = GetItemImageSize(pItem).cx + nGap;
        int nText = 0;
        for (CFont* pFont : {m_pFont, m_pSelFont})
        {
            CFont* pOld = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
            // The wider of the two fonts counts, so selecting a tab does not shift its neighbours.
            nText = std::max(nText, static_cast<int>(pDC->GetTextExtent(pItem->strText).cx));
            if (pOld != nullptr)
                pDC->SelectObject(pOld);
        }
        pItem->nWidth = nText + nImage + rcPadding.left + rcPadding.right +
                        m_pRecalc->GetItemExtraWidth(this, &m_service, pItem);
        nLargest = std::max(nLargest, pItem->nWidth);
    }
    // A second pass is needed because equal widths depend on the largest of all tabs, known only
    // now. The least width holds in both modes.
    for (PageTabItem* pItem : m_tabs)
        pItem->nWidth = m_bEqualWidths ? std::max(nMin, nLargest) : std::max(pItem->nWidth, nMin);
}

void CPageTab::ValidateActiveTab()
{
    // A tab no longer in the list is dropped before anything reads its fields; the first enabled
    // tab then takes its place.
    if (m_pActive != nullptr && FindTab(m_pActive) < 0)
        m_pActive = nullptr;
    if (m_pActive == nullptr)
    {
        for (PageTabItem* pItem : m_tabs)
            if (!pItem->bDisabled)
            {
                m_pActive = pItem;
                break;
            }
    }
    else if (m_pActive->bDisabled)
    {
        // A disabled active tab hands over to the nearest enabled one on its right, then on its
        // left. With four tabs and tab 1 disabled the order is 2, 3, 0. When all are disabled, no
        // tab is active.
        const int nAt = FindTab(m_pActive);
        PageTabItem* pPick = nullptr;
        for (int i = nAt + 1; i < GetTabCount() && pPick == nullptr; ++i)
            if (!m_tabs[static_cast<size_t>(i)]->bDisabled)
                pPick = m_tabs[static_cast<size_t>(i)];
        for (int i = nAt - 1; i >= 0 && pPick == nullptr; --i)
            if (!m_tabs[static_cast<size_t>(i)]->bDisabled)
                pPick = m_tabs[static_cast<size_t>(i)];
        m_pActive = pPick;
    }
}

bool CPageTab::ScrollButtonsAllowed()
{
    // Both the strip's own switch and the ability interface must agree.
    return m_bShowScroll && m_pAbility->CanShowScrollButtons(this);
}

// bFitOverflow: the fitted row is still wider than the tab area, so the previous and next
// buttons are shown whatever the scroll mode, and drawn with their own glyph size (or the
// built-in arrow size when the strip has no button image list), so that every tab can be
// brought into reach.
void CPageTab::PlaceButtons(bool bFitOverflow)
{
    m_rcClose.SetRectEmpty();
    m_rcMenu.SetRectEmpty();
    m_rcPrev.SetRectEmpty();
    m_rcNext.SetRectEmpty();
    const bool bList = ButtonListUsable();
    if (!bList && !bFitOverflow)
        return;
    const int cx = bList ? m_cxButton : ARROW_BUTTON_SIZE;
    const int cy = bList ? m_cyButton : std::min(ARROW_BUTTON_SIZE, m_rcTabArea.Height());
    // Centres the buttons in the tab area: top 1, bottom 19 and a height of 14 give (20 - 14) / 2
    // = 3.
    const int top = (m_rcTabArea.top + m_rcTabArea.bottom - cy) / 2;
    // Each call takes a button off the right end and shrinks the tab area, so the order of the
    // calls is the order on screen, with close outermost. An area ending at 200, a button of 16
    // and spacing 2 and 2 give a button from 182 to 198 and leave an area ending at 180.
    auto cutFromRight = [&](CRect& rcButton, const CRect& rcSpacing)
    {
        rcButton.right = m_rcTabArea.right - rcSpacing.right;
        rcButton.left = rcButton.right - cx;
        rcButton.top = top;
        rcButton.bottom = top + cy;
        m_rcTabArea.right = rcButton.left - rcSpacing.left;
    };
    if (bList && m_bShowClose && m_pAbility->CanShowCloseButton(this))
        cutFromRight(m_rcClose, m_pRecalc->GetCloseButtonSpacing(this, &m_service));
    if (bList && m_bShowMenu && m_pAbility->CanShowMenuButton(this))
        cutFromRight(m_rcMenu, m_pRecalc->GetMenuButtonSpacing(this, &m_service));
    // Scroll mode 1 shows these buttons even when all tabs fit; the other mode shows them just for
    // an overflowing fitted row.
    if ((m_nScrollMode == 1 || bFitOverflow) && ScrollButtonsAllowed())
    {
        const CRect rcPrev = m_pRecalc->GetPrevButtonSpacing(this, &m_service);
        const CRect rcNext = m_pRecalc->GetNextButtonSpacing(this, &m_service);
        // The next button is placed first, and the area is cut once for the pair. From 180 with a
        // width of 16 and the default spacings, next takes 164 to 180, previous 148 to 164, and
        // the area ends at 140.
        m_rcNext.SetRect(m_rcTabArea.right - rcNext.right - cx, top,
                         m_rcTabArea.right - rcNext.right, top + cy);
        m_rcPrev.right = m_rcNext.left - rcPrev.right - rcNext.left;
        m_rcPrev.left = m_rcPrev.right - cx;
        m_rcPrev.top = top;
        m_rcPrev.bottom = top + cy;
        m_rcTabArea.right = m_rcPrev.left - rcPrev.left;
    }
}

// Moves x past the tab and both its spacings, and gives the tab the part between them. From x = 3,
// a width of 50 with spacing 2 and 2 gives a rectangle from 5 to 55 and x = 57. The rectangle is
// not cut to the tab area, so scrolled tabs may lie outside it.
void CPageTab::PlaceItem(PageTabItem* pItem, int& x, int nWidth, const CRect& rcSpacing)
{
    CRect rc = m_rcTabArea;
    rc.left = x;
    x += nWidth + rcSpacing.left + rcSpacing.right;
    rc.right = x;
    rc.left += rcSpacing.left;
    rc.right -= rcSpacing.right;
    pItem->rcItem = rc;
}

// The widths of the fitting placement, tab by tab, as placed from the tab area's left edge.
std::vector<int> CPageTab::FittedWidths(int nTotal, int nAvailable, const CRect& rcSpacing)
{
    std::vector<int> widths;
    widths.reserve(m_tabs.size());
    const int nMin = m_pRecalc->GetMinItemWidth(this, &m_service);
    const int nCount = GetTabCount();
    const int nSpace = rcSpacing.left + rcSpacing.right;
    if (nTotal <= nAvailable)
    {
        for (PageTabItem* pItem : m_tabs)
            widths.push_back(pItem->nWidth);
        return widths;
    }
    // The width per tab if all were equal, at least 1. Recalc returns early for an empty list, so
    // the count is not zero here.
    const int nShare = std::max(1, (nAvailable - nCount * nSpace) / nCount);
    if (m_bEqualWidths)
    {
        // With equal widths each tab gets the share, but not less than the least width, so the row
        // can still come out wider than the area.
        widths.assign(m_tabs.size(), std::max(nShare, nMin));
        return widths;
    }
    // Tabs within the share keep their width; the wider ones give up room in proportion to their
    // excess. Widths 40, 100 and 120 with 200 available give a share of 66, excesses 34 and 54,
    // and 60 to save. The second loses 34 * 60 / 88, rounded to 23, and becomes 77; the last gets
    // the remaining 83.
    int nExcess = 0;
    for (PageTabItem* pItem : m_tabs)
        if (pItem->nWidth > nShare)
            nExcess += pItem->nWidth - nShare;
    int x = m_rcTabArea.left;
    for (int i = 0; i < nCount; ++i)
    {
        PageTabItem* pItem = m_tabs[static_cast<size_t>(i)];
        int nWidth = pItem->nWidth;
        // The last tab takes what is left, so rounding errors do not add up to a gap. The final 1
        // is the pixel that Recalc holds back from the available width.
        if (i == nCount - 1)
            nWidth = std::max(nMin, m_rcTabArea.right - x - nSpace - 1);
        else if (nWidth > nShare)
        {
            // Just a tab above the share gets here, and it has itself added to nExcess, so the
            // divisor is above zero. Adding 0.5 before truncating rounds to the nearest pixel.
            const double cut =
                static_cast<double>(nWidth - nShare) * (nTotal - nAvailable) / nExcess + 0.5;
            nWidth = std::max(nMin, nWidth - static_cast<int>(std::trunc(cut)));
        }
        widths.push_back(nWidth);
        x += nWidth + nSpace;
    }
    return widths;
}

void CPageTab::Recalc()
{
    if (m_hWnd == nullptr)
        return;
    GetClientRect(&m_rcPage);
    if (m_bBorder)
    {
        const int nBorder = m_pRecalc->GetBorderWidth(this, &m_service);
        m_rcPage.DeflateRect(nBorder, nBorder);
    }
    if (m_tabs.empty())
    {
        EmptyRowRects();
        UpdateToolRect();
        return;
    }
    // Remembered so that its page can be hidden if another tab becomes active below. A tab that
    // has left the list is forgotten here, as its fields may no longer be read.
    PageTabItem* pPrevActive = m_pActive;
    if (FindTab(pPrevActive) < 0)
        pPrevActive = nullptr;
    // A lone tab gets no row: its page takes the whole area inside the border. The emptied
    // rectangles then stop the row from being painted or hit.
    if (m_tabs.size() == 1 && m_bHideSingleRow)
    {
        PageTabItem* pItem = m_tabs.front();
        ::SetRectEmpty(&pItem->rcItem);
        pItem->nWidth = 0;
        if (pPrevActive != nullptr && pPrevActive->hWndPage != pItem->hWndPage &&
            ::IsWindow(pPrevActive->hWndPage))
            ::ShowWindow(pPrevActive->hWndPage, SW_HIDE);
        m_pActive = pItem->bDisabled ? nullptr : pItem;
        if (m_pActive == nullptr)
        {
            if (::IsWindow(pItem->hWndPage))
                ::ShowWindow(pItem->hWndPage, SW_HIDE);
        }
        else if (::IsWindow(pItem->hWndPage))
        {
            PlacePageWindow(pItem->hWndPage, true);
            if (!::IsWindowVisible(pItem->hWndPage))
                ::ShowWindow(pItem->hWndPage, SW_SHOWNA);
        }
        EmptyRowRects();
        UpdateToolRect();
        return;
    }

    const int nHeight = RowHeight();
    m_rcRow = m_rcPage;
    if (!m_nStripAtBottom)
    {
        m_rcRow.bottom = m_rcRow.top + nHeight;
        m_rcPage.top = m_rcRow.bottom;
        // Keeps the page from getting a negative height when the row is taller than the client
        // area: 15 high with a row of 21 gives a page from 21 to 21. The branch for a strip at the
        // bottom does the same upwards.
        m_rcPage.bottom = std::max(m_rcPage.bottom, m_rcRow.bottom);
    }
    else
    {
        m_rcRow.top = m_rcRow.bottom - nHeight;
        m_rcPage.bottom = m_rcRow.top;
        m_rcPage.top = std::min(m_rcPage.top, m_rcRow.top);
    }

    // Settles which tab is active before a page is placed, as that tab may have been removed or
    // disabled since the last layout.
    ValidateActiveTab();
    if (m_pActive != nullptr && ::IsWindow(m_pActive->hWndPage))
    {
        PlacePageWindow(m_pActive->hWndPage, true);
        if (!::IsWindowVisible(m_pActive->hWndPage))
            ::ShowWindow(m_pActive->hWndPage, SW_SHOWNA);
    }
    // The old page is hidden after the new one is up, unless both tabs share the same window.
    if (pPrevActive != nullptr && pPrevActive != m_pActive &&
        (m_pActive == nullptr || pPrevActive->hWndPage != m_pActive->hWndPage) &&
        ::IsWindow(pPrevActive->hWndPage))
        ::ShowWindow(pPrevActive->hWndPage, SW_HIDE);

    const CRect rcMargins = m_pRecalc->GetStripMargins(this, &m_service);
    m_rcTabArea.SetRect(m_rcRow.left + rcMargins.left, m_rcRow.top + rcMargins.top,
                        m_rcRow.right - rcMargins.right, m_rcRow.bottom - rcMargins.bottom);
    {
        CClientDC dc(this);
        ComputeWidths(&dc);
    }
    // Kept because PlaceButtons cuts the tab area, and the overflow case below has to start again
    // from the uncut one.
    const CRect rcFullArea = m_rcTabArea;
    PlaceButtons(false);

    const CRect rcSpacing = m_pRecalc->GetItemSpacing(this, &m_service);
    const int nSpace = rcSpacing.left + rcSpacing.right;
    int nAvailable = std::max(0, m_rcTabArea.Width() - 1);
    int nTotal = GetTabCount() * nSpace;
    for (PageTabItem* pItem : m_tabs)
        nTotal += pItem->nWidth;
    // The offset before clamping, for the second clamp below: there the scroll buttons take room
    // and the limit is another one.
    const int nWantedOffset = m_nScrollOffset;
    // A total of 500 in 300 gives a largest offset of 200. An offset of 230 is clamped to 200,
    // where the row can scroll back but not forward.
    m_nMaxScrollOffset = std::max(0, nTotal - nAvailable);
    m_nScrollOffset = std::clamp(m_nScrollOffset, 0, m_nMaxScrollOffset);
    // Outside scroll mode 1 this compares the natural widths, so it can be set although the fitted
    // tabs all show. OnPaint passes it to the menu button.
    m_bOverflow = m_nMaxScrollOffset > 0;
    m_bCanScrollBack = m_bOverflow && m_nScrollOffset > 0;
    m_bCanScrollForward = m_bOverflow && m_nScrollOffset < m_nMaxScrollOffset;

    // This mode keeps the natural widths and shifts the whole row left by the offset.
    if (m_nScrollMode == 1)
    {
        int x = m_rcTabArea.left - m_nScrollOffset;
        for (PageTabItem* pItem : m_tabs)
            PlaceItem(pItem, x, pItem->nWidth, rcSpacing);
        UpdateToolRect();
        return;
    }
    std::vector<int> widths = FittedWidths(nTotal, nAvailable, rcSpacing);
    // Reads the widths by reference, so after they are fitted anew below it gives the new sum.
    auto rowWidth = [&]()
    {
        int nRow = GetTabCount() * nSpace;
        for (int w : widths)
            nRow += w;
        return nRow;
    };
    int nOffset = 0;
    if (rowWidth() > nAvailable && m_rcPrev.IsRectEmpty() && ScrollButtonsAllowed())
    {
        // Even at their least widths the tabs run past the area: without a way to the rest,
        // the tabs beyond its right edge could never be clicked. The row keeps the fitted
        // widths and scrolls with the previous and next buttons.
        m_rcTabArea = rcFullArea;
        // The buttons narrow the area, so the room, the widths and the offset limit must be worked
        // out again in this order. Values from the first pass would let the last tab end under the
        // buttons.
        PlaceButtons(true);
        nAvailable = std::max(0, m_rcTabArea.Width() - 1);
        widths = FittedWidths(nTotal, nAvailable, rcSpacing);
        m_nMaxScrollOffset = std::max(0, rowWidth() - nAvailable);
        m_nScrollOffset = std::clamp(nWantedOffset, 0, m_nMaxScrollOffset);
        m_bOverflow = 1;
        m_bCanScrollBack = m_nScrollOffset > 0;
        m_bCanScrollForward = m_nScrollOffset < m_nMaxScrollOffset;
        nOffset = m_nScrollOffset;
    }
    // The offset is zero unless the branch above ran, so a fitted row starts at the left edge.
    int x = m_rcTabArea.left - nOffset;
    for (size_t i = 0; i < m_tabs.size(); ++i)
        PlaceItem(m_tabs[i], x, widths[i], rcSpacing);
    UpdateToolRect();
}

// ---- painting ----

void CPageTab::OnPaint()
{
    // Created even when there is nothing to draw with: it validates the window, which would
    // otherwise get WM_PAINT again and again.
    CPaintDC dcPaint(this);
    if (m_pDraw == nullptr)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // Declared after dcPaint and so destroyed before it; the copy to the screen needs the paint DC
    // still open.
    VirtualWindow dc(&dcPaint, rcClient);
    m_pDraw->DrawBackground(this, &dc);
    // A single tab whose row is hidden leaves the row empty: nothing of it is painted.
    if (!m_tabs.empty() && !m_rcRow.IsRectEmpty())
    {
        m_pDraw->DrawStripBackground(this, &dc, m_rcRow);
        CFont* pOldFont = m_pFont != nullptr ? dc.SelectObject(m_pFont) : nullptr;
        CRgn clip;
        // The clip keeps partly scrolled tabs off the buttons. The max gives an empty region when
        // the buttons have pushed the area's right edge past its left.
        clip.CreateRectRgn(m_rcTabArea.left, m_rcTabArea.top,
                           std::max(m_rcTabArea.left, m_rcTabArea.right), m_rcTabArea.bottom);
        dc.SelectClipRgn(&clip);
        // Skips the active tab and tabs wholly outside the area. The active one is drawn after the
        // others, so it lies on top where tabs overlap.
        auto paintInactive = [&](PageTabItem* pItem)
        {
            if (pItem != m_pActive && pItem->rcItem.right > m_rcTabArea.left &&
                pItem->rcItem.left < m_rcTabArea.right)
                m_pDraw->DrawItem(this, &dc, pItem, &clip);
        };
        if (m_pDraw->IsForwardOrder(this))
            std::for_each(m_tabs.begin(), m_tabs.end(), paintInactive);
        else
            std::for_each(m_tabs.rbegin(), m_tabs.rend(), paintInactive);
        if (m_pActive != nullptr)
        {
            CFont* pBefore = nullptr;
            // The selected font is used unless the strip watches the focus and the focus is
            // outside.
            const bool bSelected = !(m_bWatchFocus && !m_bFocusInside) && m_pSelFont != nullptr;
            if (bSelected)
                pBefore = dc.SelectObject(m_pSelFont);
            m_pDraw->DrawItem(this, &dc, m_pActive, &clip);
            if (pBefore != nullptr)
                dc.SelectObject(pBefore);
        }
        dc.SelectClipRgn(nullptr);
        if (pOldFont != nullptr)
            dc.SelectObject(pOldFont);
    }
    // While an item is held down, no other button looks hot, even with the cursor on it.
    auto isHot = [&](Button b)
    { return m_pHot == ButtonItem(b) && (m_pPressed == nullptr || m_pPressed == ButtonItem(b)); };
    auto isPressed = [&](Button b) { return m_pPressed == ButtonItem(b); };
    if (!m_rcPrev.IsRectEmpty())
        m_pDraw->DrawPrevButton(this, &dc, m_rcPrev, isHot(BUTTON_PREV), isPressed(BUTTON_PREV),
                                m_bCanScrollBack != 0);
    if (!m_rcNext.IsRectEmpty())
        m_pDraw->DrawNextButton(this, &dc, m_rcNext, isHot(BUTTON_NEXT), isPressed(BUTTON_NEXT),
                                m_bCanScrollForward != 0);
    if (!m_rcMenu.IsRectEmpty())
        m_pDraw->DrawMenuButton(this, &dc, m_rcMenu, isHot(BUTTON_MENU), isPressed(BUTTON_MENU),
                                m_bOverflow != 0);
    if (!m_rcClose.IsRectEmpty())
        m_pDraw->DrawCloseButton(this, &dc, m_rcClose, isHot(BUTTON_CLOSE),
                                 isPressed(BUTTON_CLOSE));
    const CRect rcPageMargins = m_pRecalc->GetPageMargins(this, &m_service);
    // The page background is drawn when no page covers the area, or when page margins leave an
    // edge of it uncovered.
    if (m_tabs.empty() || m_pActive == nullptr || !rcPageMargins.IsRectNull())
        m_pDraw->DrawPageBackground(this, &dc, m_rcPage);
    if (m_bBorder && m_pRecalc->GetBorderWidth(this, &m_service) > 0)
        m_pDraw->DrawBorder(this, &dc, rcClient);
    m_pDraw->DrawFinish(this, &dc);
}

void CPageTab::Repaint()
{
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// ---- mouse ----

CPoint CPageTab::ToScreen(CPoint point) const
{
    ClientToScreen(&point);
    return point;
}

void* CPageTab::ComputeHotItem(CPoint point)
{
    // The buttons come before the tabs, and respond only while some tab is active. A button that
    // is not shown has an empty rectangle, which contains no point.
    if (m_pActive != nullptr)
    {
        const std::pair<const CRect*, Button> buttons[] = {{&m_rcClose, BUTTON_CLOSE},
                                                           {&m_rcMenu, BUTTON_MENU},
                                                           {&m_rcPrev, BUTTON_PREV},
                                                           {&m_rcNext, BUTTON_NEXT}};
        for (const auto& button : buttons)
            if (button.first->PtInRect(point))
                return ButtonItem(button.second);
    }
    return m_pBehavior->HitTest(this, m_pBehavior, point);
}

void CPageTab::UpdateHotItem(CPoint point)
{
    void* pHot = ComputeHotItem(point);
    // Redraws at once, but only when the item changes. Pop takes down the tip of the former item,
    // so that the next one asks for its own text.
    if (pHot != m_pHot)
    {
        m_pHot = pHot;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
        if (m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr)
            m_pToolTip->Pop();
    }
    // Leave tracking ends once its message has come, so it is requested again on each move.
    // Without it the last item would stay hot after the cursor has left.
    TrackMouse(TME_LEAVE, HOVER_DEFAULT, m_hWnd);
}

void CPageTab::OnMouseMove(UINT, CPoint point)
{
    // Comes first because DragMove reads the hot tab found here.
    UpdateHotItem(point);
    if (m_bDragReorder && m_pPressed != nullptr && !IsButton(m_pPressed))
        DragMove(point);
}

void CPageTab::DragMove(CPoint point)
{
    PageTabItem* pDragged = AsTab(m_pPressed);
    const CPoint ptScreen = ToScreen(point);
    if (!m_bDragging)
    {
        // A press becomes a drag once the cursor leaves this rectangle. Its right and bottom edges
        // lie outside it: from x = 100, 103 starts the drag but 97 does not.
        const CRect rcStill(m_ptDragStart.x - 3, m_ptDragStart.y - 3, m_ptDragStart.x + 3,
                            m_ptDragStart.y + 3);
        if (rcStill.PtInRect(point))
            return;
        m_bDragging = 1;
        // Brings in the Escape key during the drag, as the focus normally sits in the page and not
        // in the strip.
        KeyboardHook::Register(this);
        m_savedOrder = m_tabs;
        if (m_pListener != nullptr)
            m_pListener->OnBeginDrag(this, pDragged, ptScreen.x, ptScreen.y);
        return;
    }
    // Outside the row the tabs stay as they are, and the listener learns it from the last
    // argument, 1.
    if (!m_rcRow.PtInRect(point))
    {
        if (m_pListener != nullptr)
            m_pListener->OnDragging(this, pDragged, ptScreen.x, ptScreen.y, 1);
        return;
    }
    PageTabItem* pHot = GetHotTab();
    if (pHot != nullptr && pHot != pDragged)
    {
        const int nHot = FindTab(pHot);
        const int nDragged = FindTab(pDragged);
        // The swap waits until the dragged tab, once moved, would lie under the cursor. Dragging a
        // tab of 60 left over one spanning 0 to 100 swaps below x = 60. Swapping at first contact
        // with a wider tab would leave that tab under the cursor and swap the two back and forth.
        const int nDraggedWidth = pDragged->rcItem.right - pDragged->rcItem.left;
        int nInsertAt = -1;
        if (nHot < nDragged && point.x < pHot->rcItem.left + nDraggedWidth)
            nInsertAt = nHot;
        else if (nHot > nDragged && point.x >= pHot->rcItem.right - nDraggedWidth)
            nInsertAt = nHot;
        if (nInsertAt >= 0)
        {
            // The index found before the erase fits both directions. Moving tab 1 onto tab 3, the
            // target slides to 2 and the dragged tab goes in at 3, behind it; moving left, it goes
            // in before the target.
            m_tabs.erase(m_tabs.begin() + nDragged);
            m_tabs.insert(m_tabs.begin() + nInsertAt, pDragged);
            Recalc();
            // The layout has moved the tabs under a resting cursor, so the hot item is looked up
            // again.
            m_pHot = ComputeHotItem(point);
            Repaint();
        }
    }
    if (m_pListener != nullptr)
        m_pListener->OnDragging(this, pDragged, ptScreen.x, ptScreen.y, 0);
}

void CPageTab::EndDrag(bool bCancelled, bool bLayOut)
{
    // Does nothing without a held tab, so repeated calls from the button release, the loss of
    // capture and Escape end a drag just once.
    if (m_pPressed == nullptr || IsButton(m_pPressed))
        return;
    PageTabItem* pItem = AsTab(m_pPressed);
    const bool bWasDragging = m_bDragging != 0;
    // Cleared before the capture goes, so that the WM_CAPTURECHANGED it brings finds no drag.
    m_pPressed = nullptr;
    m_bDragging = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // A press that never grew into a drag ends without a word to the listener, which had no
    // OnBeginDrag either.
    if (!bWasDragging)
        return;
    KeyboardHook::Unregister(this);
    if (bCancelled)
    {
        // Puts back the order from the start of the drag. RemoveAllTabs passes bLayOut false,
        // since a layout of tabs about to be freed would be wasted.
        m_tabs = m_savedOrder;
        if (bLayOut)
        {
            Recalc();
            Repaint();
        }
    }
    m_savedOrder.clear();
    if (m_pListener != nullptr)
        m_pListener->OnEndDrag(this, pItem, bCancelled);
}

void CPageTab::ReleasePressedButton()
{
    if (!IsButton(m_pPressed))
        return;
    const auto button = static_cast<Button>(reinterpret_cast<uintptr_t>(m_pPressed));
    if (button == BUTTON_PREV)
    {
        KillTimer(TIMER_PREV_DELAY);
        KillTimer(TIMER_PREV_REPEAT);
    }
    else if (button == BUTTON_NEXT)
    {
        KillTimer(TIMER_NEXT_DELAY);
        KillTimer(TIMER_NEXT_REPEAT);
    }
    // Cleared before the capture is released, so the WM_CAPTURECHANGED this causes finds nothing
    // left to release.
    m_pPressed = nullptr;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CPageTab::ScrollBy(int nDelta)
{
    // The offset may leave its range here; Recalc clamps it to between 0 and the largest offset.
    m_nScrollOffset += nDelta;
    Recalc();
}

void CPageTab::FocusActivePage()
{
    if (m_pActive != nullptr && ::IsWindow(m_pActive->hWndPage) &&
        ::GetFocus() != m_pActive->hWndPage)
        ::SetFocus(m_pActive->hWndPage);
}

void CPageTab::ButtonDown(CPoint point, bool bDoubleClick)
{
    UpdateHotItem(point);
    if (m_pHot == nullptr)
    {
        Repaint();
        return;
    }
    if (IsButton(m_pHot))
    {
        m_pPressed = m_pHot;
        if (m_pPressed == ButtonItem(BUTTON_PREV))
        {
            // The first step comes with the press itself. After 300 ms the delay timer starts a
            // repeat every 20 ms for as long as the button is held.
            m_nScrollOffset -= m_nScrollStep;
            SetTimer(TIMER_PREV_DELAY, 300, nullptr);
            Recalc();
        }
        else if (m_pPressed == ButtonItem(BUTTON_NEXT))
        {
            m_nScrollOffset += m_nScrollStep;
            SetTimer(TIMER_NEXT_DELAY, 300, nullptr);
            Recalc();
        }
        // With the capture the release arrives even when the cursor has left the strip by then.
        SetCapture();
    }
    else
    {
        PageTabItem* pItem = AsTab(m_pHot);
        // A tab is held only where reordering is on; otherwise a press on it leaves no state to
        // undo.
        if (!pItem->bDisabled && m_bDragReorder)
        {
            m_pPressed = pItem;
            m_ptDragStart = point;
            SetCapture();
        }
        const CPoint ptScreen = ToScreen(point);
        if (m_pListener != nullptr)
            m_pListener->OnItemLButtonDown(this, pItem, ptScreen.x, ptScreen.y);
        if (!pItem->bDisabled && pItem != m_pActive)
        {
            // Activation and layout are finished before the listener hears of the change, so it
            // sees the new page in place.
            ActivateItem(pItem);
            Recalc();
            if (m_pListener != nullptr)
                m_pListener->OnActiveChanged(this, pItem);
        }
    }
    Repaint();
    // A single click gives the focus to the page, even from a button. A double click leaves the
    // focus alone and is reported as such.
    if (!bDoubleClick)
        FocusActivePage();
    else if (PageTabItem* pItem = GetHotTab(); pItem != nullptr && m_pListener != nullptr)
    {
        const CPoint ptScreen = ToScreen(point);
        m_pListener->OnItemDblClk(this, pItem, ptScreen.x, ptScreen.y);
    }
}

void CPageTab::OnLButtonDown(UINT, CPoint point)
{
    ButtonDown(point, false);
}

void CPageTab::OnLButtonDblClk(UINT, CPoint point)
{
    // The second press of a fast pair arrives as a double click, not as a press, so it runs the
    // same code; otherwise quick clicks on a scroll button would lose every other step.
    ButtonDown(point, true);
}

void CPageTab::OnLButtonUp(UINT, CPoint point)
{
    // A click needs the press and the release on the same button. Both are judged before
    // ReleasePressedButton, which clears the pressed item.
    const bool bCloseClick = m_pPressed == ButtonItem(BUTTON_CLOSE) && m_rcClose.PtInRect(point);
    const bool bMenuClick = m_pPressed == ButtonItem(BUTTON_MENU) && m_rcMenu.PtInRect(point);
    ReleasePressedButton();
    Repaint();
    EndDrag(false);
    if (m_pListener == nullptr || !(bCloseClick || bMenuClick))
        return;
    const Button button = bCloseClick ? BUTTON_CLOSE : BUTTON_MENU;
    const CRect rcButton = bCloseClick ? m_rcClose : m_rcMenu;
    const CPoint ptScreen = ToScreen(point);
    // Held down again, so that the button is painted as pressed while the listener runs, for
    // instance with a menu open.
    m_pPressed = ButtonItem(button);
    // The owner may destroy the strip (and delete it) from inside the notification: the byte
    // lives on this stack frame and the strip's WM_DESTROY clears it.
    BYTE bAlive = 1;
    // A listener that runs a message loop can bring another release in here. The outer call's flag
    // is saved and put back, so that each call has its own.
    BYTE* pOuterAlive = m_pAlive;
    m_pAlive = &bAlive;
    if (bCloseClick)
        m_pListener->OnCloseButton(this, rcButton, ptScreen.x, ptScreen.y);
    else
        m_pListener->OnMenuButton(this, rcButton, ptScreen.x, ptScreen.y);
    // The strip may be gone, so no member is touched from here on. The outer call, if there is
    // one, is told the same through its own flag.
    if (!bAlive)
    {
        if (pOuterAlive != nullptr)
            *pOuterAlive = 0;
        return;
    }
    m_pPressed = nullptr;
    Repaint();
    m_pAlive = pOuterAlive;
}

void CPageTab::OnRButtonDown(UINT, CPoint point)
{
    FocusActivePage();
    UpdateHotItem(point);
    // Right clicks on the buttons are not reported, and none of them selects a tab; what a right
    // click on a tab does is up to the listener.
    if (!IsButton(m_pHot) && m_pListener != nullptr)
    {
        const CPoint ptScreen = ToScreen(point);
        m_pListener->OnItemRButtonDown(this, GetHotTab(), ptScreen.x, ptScreen.y);
    }
}

void CPageTab::OnRButtonUp(UINT, CPoint point)
{
    UpdateHotItem(point);
    if (!IsButton(m_pHot) && m_pListener != nullptr)
    {
        const CPoint ptScreen = ToScreen(point);
        m_pListener->OnItemRButtonUp(this, GetHotTab(), ptScreen.x, ptScreen.y);
    }
}

void CPageTab::OnMButtonDown(UINT, CPoint)
{
    FocusActivePage();
}

void CPageTab::OnCaptureChanged(CWnd* pWnd)
{
    // Taking the capture anew while already having it is no loss. When another window takes it, a
    // held button is released and a drag is cancelled.
    if (pWnd != nullptr && pWnd->m_hWnd == m_hWnd)
        return;
    if (IsButton(m_pPressed))
    {
        ReleasePressedButton();
        Repaint();
    }
    else
        EndDrag(true);
}

void CPageTab::OnMouseLeave()
{
    // The pressed item stays: with the button still held, the strip has the capture and later
    // moves make the item hot again.
    m_pHot = nullptr;
    Repaint();
}

void CPageTab::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent)
    {
    case TIMER_PREV_DELAY:
        // The delay fires once. The repeat starts only if the button is still held.
        KillTimer(TIMER_PREV_DELAY);
        if (m_pPressed == ButtonItem(BUTTON_PREV))
            SetTimer(TIMER_PREV_REPEAT, 20, nullptr);
        break;
    case TIMER_NEXT_DELAY:
        KillTimer(TIMER_NEXT_DELAY);
        if (m_pPressed == ButtonItem(BUTTON_NEXT))
            SetTimer(TIMER_NEXT_REPEAT, 20, nullptr);
        break;
    case TIMER_PREV_REPEAT:
        // With the cursor off the held button the timer runs on but scrolls nothing, and scrolling
        // resumes when the cursor returns. ReleasePressedButton ends the timer.
        if (m_pHot == ButtonItem(BUTTON_PREV))
        {
            ScrollBy(-m_nScrollStep);
            Repaint();
        }
        break;
    case TIMER_NEXT_REPEAT:
        if (m_pHot == ButtonItem(BUTTON_NEXT))
        {
            ScrollBy(m_nScrollStep);
            Repaint();
        }
        break;
    default:
        CWnd::OnTimer(nIDEvent);
        break;
    }
}

BOOL CPageTab::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_pBehavior->SetTabCursor(this, m_pBehavior))
        return TRUE;
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CPageTab::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    // The strip passes the focus on, so the keyboard works in the active page.
    FocusActivePage();
}

// ---- tooltips ----

BOOL CPageTab::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip control times and places its tip by the mouse messages relayed to it here.
    if (m_bToolTips && m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr)
        m_pToolTip->RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

CString CPageTab::GetToolTipText() const
{
    if (m_pHot == nullptr)
        return CString();
    if (IsButton(m_pHot))
    {
        switch (static_cast<Button>(reinterpret_cast<uintptr_t>(m_pHot)))
        {
        case BUTTON_CLOSE:
            return m_strCloseText;
        case BUTTON_MENU:
            return m_strMenuText;
        case BUTTON_PREV:
            return m_strPrevText;
        case BUTTON_NEXT:
            return m_strNextText;
        }
        return CString();
    }
    const PageTabItem* pItem = static_cast<const PageTabItem*>(m_pHot);
    // Just the visible part counts: a tab scrolled wholly out of the area gives no tip.
    const int left = std::max(pItem->rcItem.left, m_rcTabArea.left);
    const int right = std::min(pItem->rcItem.right, m_rcTabArea.right);
    if (right <= left)
        return CString();
    if (!pItem->strToolTip.IsEmpty())
        return pItem->strToolTip;
    // A tab without a tip of its own shows its full text when it is cut off. nWidth is the natural
    // width, so a tab of 80 squeezed to 60 counts as cut, as does one half scrolled away.
    if (right - left < pItem->nWidth)
        return pItem->strText;
    return CString();
}

BOOL CPageTab::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    if (pHdr->code == TTN_GETDISPINFO)
    {
        auto* pInfo = reinterpret_cast<NMTTDISPINFO*>(lParam);
        // Kept in a member because the tooltip reads through the pointer after this handler has
        // returned.
        m_strToolTip = GetToolTipText();
        pInfo->lpszText = const_cast<LPSTR>(m_strToolTip.GetString());
        pInfo->szText[0] = '\0';
        pInfo->hinst = nullptr;
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    // Other notifications go to the strip's parent, whose answer is passed back as the result.
    const LRESULT r = ::SendMessage(::GetParent(m_hWnd), WM_NOTIFY, wParam, lParam);
    if (pResult != nullptr)
        *pResult = r;
    return TRUE;
}

// ---- hooks ----

void CPageTab::OnActivity(bool bInside, HWND)
{
    // Repaints only on a real change; the state chooses the font of the active tab.
    if (static_cast<BYTE>(bInside) != m_bFocusInside)
    {
        m_bFocusInside = bInside ? 1 : 0;
        Repaint();
    }
}

void CPageTab::OnKeyDown(UINT nVirtKey, LPARAM)
{
    // Escape cancels a running drag and restores the order; a mere press is left alone.
    if (nVirtKey == VK_ESCAPE && m_bDragging)
        EndDrag(true);
}

// ---- lifecycle ----

void CPageTab::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The layout must follow the new size before the repaint, which reads its rectangles.
    Recalc();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE);
}

void CPageTab::OnDestroy()
{
    // Runs while the window handle is still valid: releasing the capture and checking the pages'
    // parent both compare with it.
    RemoveAllTabs();
    if (m_hTabCursor != nullptr)
    {
        ::DestroyCursor(m_hTabCursor);
        // Cleared so that the destructor does not destroy the cursor a second time.
        m_hTabCursor = nullptr;
        m_phCursor = nullptr;
    }
    if (m_bWatchFocus && ActivityHook::IsRegistered(this))
        ActivityHook::Unregister(this);
    // Tells an OnLButtonUp still on the stack that the strip is gone, so that it returns without
    // touching a member.
    if (m_pAlive != nullptr)
    {
        *m_pAlive = 0;
        m_pAlive = nullptr;
    }
    // Cleared so that later messages are not relayed to the tooltip of a destroyed strip.
    m_pToolTip = nullptr;
    CWnd::OnDestroy();
}
