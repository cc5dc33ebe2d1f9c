/*
 * Builds a page window from an XML layout and keeps its blocks and splitter lines arranged.
 * CreatePage makes the window, reads the layout into a tree of sets and items, and asks the
 * factory for a block or a line for each leaf. SetRect on the root then shares out the space from
 * set to set and passes rectangles and visibility down to the blocks and lines. Input goes the
 * other way: blocks send keys and the wheel up to the page, which picks the block to handle them.
 * The page owns the blocks and lines, while the tree only points to them.
 */
#include "platform/wqframe/Page.h"

#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/kernel/File.h"
#include "platform/wqframe/PageController.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/SplitterMouse.h"
#include "platform/wqframe/XSystemTip.h"
#include "platform/wqframe/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>

namespace
{

// While this is null, warnings go to the debugger's output.
void (*g_pfnLogSink)(const char*) = nullptr;

// A missing attribute gives an empty string, which atoi turns into 0 for the numeric ones.
CString Attribute(const TiXmlElement* pElement, const char* pszName)
{
    const char* psz = pElement->Attribute(pszName);
    return psz ? CString(psz) : CString();
}

// Case does not matter, and a missing or unknown kind counts as a block.
int ItemKind(const CString& strKind)
{
    if (strKind.CompareNoCase("splitter") == 0)
        return CPageItem::KIND_SPLITTER;
    if (strKind.CompareNoCase("set") == 0)
        return CPageItem::KIND_SET;
    return CPageItem::KIND_BLOCK;
}

// First block id of a page's children; splitters have no window.
const UINT kFirstBlockID = 1000;

} // namespace

namespace wqframe
{

void SetLogSink(void (*pfnSink)(const char*))
{
    g_pfnLogSink = pfnSink;
}

void LogWarning(const CString& strText)
{
    if (g_pfnLogSink)
        g_pfnLogSink(strText + "\r\n");
    else
        OutputDebugString("WARN  " + strText + "\r\n");
}

} // namespace wqframe

// ---------------------------------------------------------------------------------------------
// CPageItem

void CPageItem::SetRect(const CRect& rc)
{
    // Kept in the item as well, because a splitter drag reads its neighbours' sizes from here.
    m_rect = rc;
    if (m_pBlock)
        m_pBlock->SetRect(rc);
    if (m_pSplitter)
        m_pSplitter->SetRect(rc);
}

void CPageItem::SetVisible(BOOL bVisible)
{
    m_bVisible = bVisible;
    if (m_pBlock)
        m_pBlock->SetVisible(bVisible);
    if (m_pSplitter)
        m_pSplitter->SetVisible(bVisible);
}

BOOL CPageItem::ReadProperty(const TiXmlElement* pElement)
{
    if (!pElement)
        return FALSE;
    m_strName = Attribute(pElement, "name");
    m_strClass = Attribute(pElement, "class");
    m_nKind = ItemKind(Attribute(pElement, "kind"));
    m_nGroup = atoi(Attribute(pElement, "group"));
    m_bMovable = atoi(Attribute(pElement, "movable")) != 0;
    CString strSize = Attribute(pElement, "size");
    strSize.Trim();
    // "120" is a fixed size of 120 pixels; "*3" is a weight of 3; "*" alone or no size at all is a
    // weight of 1.
    if (strSize.IsEmpty() || strSize[0] == '*')
        SetWeight(strSize.GetLength() > 1 ? atoi(strSize.Mid(1)) : 1);
    else
        SetFixedSize(atoi(strSize));
    for (const TiXmlElement* pParam = pElement->FirstChildElement("param"); pParam;
         pParam = pParam->NextSiblingElement("param"))
    {
        CString strKey = Attribute(pParam, "name");
        if (strKey.IsEmpty())
            continue;
        // The value attribute wins over the element's text, and of two params with one name the
        // later stays.
        const char* pszValue = pParam->Attribute("value");
        m_mapParams[strKey] = pszValue ? pszValue : (pParam->GetText() ? pParam->GetText() : "");
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CItemSet

BOOL CItemSet::ReadProperty(const TiXmlElement* pElement)
{
    if (!CPageItem::ReadProperty(pElement))
        return FALSE;
    // Set by force, because the root element need not name a kind and would have been read as a
    // block.
    m_nKind = KIND_SET;
    CString strDir = Attribute(pElement, "dir");
    // Any other direction, a missing one included, stacks the entries from top to bottom.
    m_bHorizontal = strDir.CompareNoCase("h") == 0 || strDir.CompareNoCase("horizontal") == 0;
    for (const TiXmlElement* pChild = pElement->FirstChildElement("item"); pChild;
         pChild = pChild->NextSiblingElement("item"))
    {
        std::unique_ptr<CPageItem> pItem;
        // The kind is read before the object is made, since only a CItemSet goes on to read nested
        // items.
        if (ItemKind(Attribute(pChild, "kind")) == KIND_SET)
            pItem = std::make_unique<CItemSet>();
        else
            pItem = std::make_unique<CPageItem>();
        pItem->ReadProperty(pChild);
        AddItem(std::move(pItem));
    }
    return TRUE;
}

// Takes ownership. The pointer returned stays valid as more items are added, because the vector
// moves only the owning pointers.
CPageItem* CItemSet::AddItem(std::unique_ptr<CPageItem> pItem)
{
    pItem->m_pParent = this;
    m_items.push_back(std::move(pItem));
    return m_items.back().get();
}

// Places the entries one after another along the set's direction, each filling the other
// direction. In a width of 400, entries of "100", "*1" and "*2" get 100, then 300 * 1 / 3 = 100
// and 300 * 2 / 3 = 200. Nested sets repeat this inside the rectangle they are given.
void CItemSet::SetRect(const CRect& rcIn)
{
    CRect rc = rcIn;
    // A rectangle turned inside out becomes an empty one, so no size below is negative.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    CPageItem::SetRect(rc);
    const int nTotal = m_bHorizontal ? rc.Width() : rc.Height();

    // Fixed entries first, in order, each clamped to what is left; the proportional ones share
    // the rest by weight.
    std::vector<int> sizes(m_items.size(), 0);
    int nLeft = nTotal;
    // Each weight may be anything up to the int range's end: their sum needs 64 bits.
    long long nWeights = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const CPageItem* pItem = m_items[i].get();
        if (!TakesPart(pItem))
            continue;
        if (pItem->IsProportional())
            nWeights += pItem->GetWeight();
        else
        {
            // With 200 left, a fixed entry of 300 gets 200 and the fixed ones after it get 0.
            sizes[i] = std::min(pItem->GetFixedSize(), nLeft);
            nLeft -= sizes[i];
        }
    }
    // nLeft stays as the base for every share, while nShared counts down what is still to give
    // out.
    int nShared = nLeft;
    for (size_t i = 0; i < m_items.size() && nWeights > 0; ++i)
    {
        const CPageItem* pItem = m_items[i].get();
        if (!TakesPart(pItem) || !pItem->IsProportional())
            continue;
        // Multiplied in 64 bits, then rounded down: three entries of weight 1 in 100 pixels get 33
        // each, and the loop below gives the last one the remaining pixel.
        int nSize = static_cast<int>(static_cast<long long>(nLeft) * pItem->GetWeight() / nWeights);
        nSize = std::min(nSize, nShared);
        sizes[i] = nSize;
        nShared -= nSize;
    }
    // Rounding leftovers go to the last proportional entry.
    for (size_t i = m_items.size(); i-- > 0 && nShared > 0;)
    {
        // Without a proportional entry nothing matches, and the space left over stays empty at the
        // end.
        if (TakesPart(m_items[i].get()) && m_items[i]->IsProportional())
        {
            sizes[i] += nShared;
            break;
        }
    }

    int nPos = m_bHorizontal ? rc.left : rc.top;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        CPageItem* pItem = m_items[i].get();
        if (!TakesPart(pItem))
        {
            // Entries left out take no room, so nPos does not move for them.
            pItem->SetVisible(FALSE);
            pItem->SetRect(CRect(0, 0, 0, 0));
            continue;
        }
        CRect rcItem = m_bHorizontal ? CRect(nPos, rc.top, nPos + sizes[i], rc.bottom)
                                     : CRect(rc.left, nPos, rc.right, nPos + sizes[i]);
        nPos += sizes[i];
        pItem->SetRect(rcItem);
        // Uses the set's own state, so laying out a hidden set does not bring its children up. It
        // comes after SetRect, so that a window appears already in its new place.
        pItem->SetVisible(m_bVisible);
    }
}

// Showing the set shows only the entries that take part in the layout; hiding it hides them all.
void CItemSet::SetVisible(BOOL bVisible)
{
    m_bVisible = bVisible;
    for (auto& pItem : m_items)
        pItem->SetVisible(bVisible && TakesPart(pItem.get()));
}

// Adds to the list in layout order without clearing it first.
void CItemSet::GetAllBlocks(std::vector<CBlockWnd*>& arrBlocks) const
{
    for (const auto& pItem : m_items)
    {
        if (pItem->GetKind() == KIND_SET)
            static_cast<const CItemSet*>(pItem.get())->GetAllBlocks(arrBlocks);
        else if (pItem->GetBlock())
            arrBlocks.push_back(pItem->GetBlock());
    }
}

// The set itself is tested before its entries, so the outermost match is returned.
CPageItem* CItemSet::GetItemByGroupID(int nGroup)
{
    if (m_nGroup == nGroup)
        return this;
    for (auto& pItem : m_items)
        if (CPageItem* pFound = pItem->GetItemByGroupID(nGroup))
            return pFound;
    return nullptr;
}

// Searches depth first and returns the first match. An empty name finds nothing, so unnamed items
// cannot be hit by accident.
CPageItem* CItemSet::FindItem(const CString& strName)
{
    if (!strName.IsEmpty() && m_strName == strName)
        return this;
    for (auto& pItem : m_items)
    {
        if (pItem->GetKind() == KIND_SET)
        {
            if (CPageItem* pFound = static_cast<CItemSet*>(pItem.get())->FindItem(strName))
                return pFound;
        }
        else if (!strName.IsEmpty() && pItem->GetName() == strName)
            return pItem.get();
    }
    return nullptr;
}

// Sets the group in every nested set, whether or not it has such entries; ShowGroup is the
// selective one.
void CItemSet::SetActiveGroup(int nGroup)
{
    m_nActiveGroup = nGroup;
    for (auto& pItem : m_items)
        if (pItem->GetKind() == KIND_SET)
            static_cast<CItemSet*>(pItem.get())->SetActiveGroup(nGroup);
}

// A set switches only when one of its direct entries belongs to the group, and otherwise keeps its
// present one. This only marks the choice: CPage::SetGroupActive lays the page out afterwards.
void CItemSet::ShowGroup(int nGroup)
{
    for (auto& pItem : m_items)
        if (pItem->GetGroup() == nGroup)
        {
            m_nActiveGroup = nGroup;
            break;
        }
    for (auto& pItem : m_items)
        if (pItem->GetKind() == KIND_SET)
            static_cast<CItemSet*>(pItem.get())->ShowGroup(nGroup);
}

// ---------------------------------------------------------------------------------------------
// CSplitterLine

CSplitterLine::CSplitterLine(CPage* pPage, CPageItem* pItem) : m_pPage(pPage), m_pItem(pItem)
{
    // The line copies what it needs from its item, but the item stays linked, because EndDrag
    // reaches the parent set through it.
    m_nKind = KIND_SPLITTER;
    if (pItem)
    {
        m_strName = pItem->GetName();
        m_strClass = pItem->GetClassName();
        m_mapParams = pItem->GetParams();
        m_rect = pItem->GetRect();
    }
}

// Merges into the existing values: a key given again is overwritten and the others stay.
void CSplitterLine::SetParamers(const PageParamMap& params)
{
    for (const auto& [strKey, strValue] : params)
        m_mapParams[strKey] = strValue;
}

// The line has no window of its own, so it is drawn into the page's DC in the page's coordinates.
void CSplitterLine::Draw(CDC* pDC)
{
    if (!pDC || !m_bVisible || m_rect.IsRectEmpty())
        return;
    pDC->FillSolidRect(&m_rect, CResourceManager::getInstance()->GetAppColor("border_line_dark"));
}

void CSplitterLine::StartDrag(CPoint pt)
{
    if (!IsMovable())
        return;
    m_bDragging = TRUE;
    m_ptDragStart = pt;
}

// The layout changes only here, on release. The distance dragged is added to the neighbour before
// the line or taken from the one after it, and then the whole set is laid out again.
void CSplitterLine::EndDrag(CPoint pt)
{
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    CItemSet* pSet = m_pItem ? m_pItem->GetParentSet() : nullptr;
    if (!pSet)
        return;
    const BOOL bHorz = pSet->IsHorizontal();
    int nDelta = bHorz ? pt.x - m_ptDragStart.x : pt.y - m_ptDragStart.y;
    // The neighbours that take part in the layout before and after the line.
    CPageItem* pPrev = nullptr;
    CPageItem* pNext = nullptr;
    // Stays -1 when the line is not in the set; then no neighbour before it is found and the drag
    // has no effect.
    int nIndex = -1;
    for (int i = 0; i < pSet->GetItemCount(); ++i)
        if (pSet->GetItemAt(i) == m_pItem)
            nIndex = i;
    // Hidden entries are passed over, so the line moves against the neighbour that is actually
    // seen.
    for (int i = nIndex - 1; i >= 0 && !pPrev; --i)
        if (pSet->GetItemAt(i)->IsVisible())
            pPrev = pSet->GetItemAt(i);
    for (int i = nIndex + 1; i < pSet->GetItemCount() && !pNext; ++i)
        if (pSet->GetItemAt(i)->IsVisible())
            pNext = pSet->GetItemAt(i);
    if (!pPrev || !pNext || nDelta == 0)
        return;
    auto Extent = [bHorz](const CPageItem* pItem)
    { return bHorz ? pItem->GetRect().Width() : pItem->GetRect().Height(); };
    const int nPrev = Extent(pPrev);
    const int nNext = Extent(pNext);
    // Keeps both sizes from going below zero: with 200 before and 100 after, a drag of 150 is cut
    // to 100.
    nDelta = std::clamp(nDelta, -nPrev, nNext);
    // Only one neighbour gets a new fixed size. A fixed one after a proportional one is chosen, so
    // the latter keeps its weight: with 300 before, 100 after and a drag of 20, the second becomes
    // 80 and the first, if no other entry is proportional, grows to 320. Between two proportional
    // entries the first turns fixed.
    if (!pPrev->IsProportional() || pNext->IsProportional())
        pPrev->SetFixedSize(nPrev + nDelta);
    else
        pNext->SetFixedSize(nNext - nDelta);
    pSet->Relayout();
    Redraw();
}

CString CSplitterLine::_GetParameter(const CString& strKey) const
{
    auto it = m_mapParams.find(strKey);
    return it == m_mapParams.end() ? CString() : it->second;
}

// The page paints the lines, so the page is what must be invalidated.
void CSplitterLine::Redraw()
{
    if (m_pPage && m_pPage->GetSafeHwnd())
        m_pPage->Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// CBlockWnd

IMPLEMENT_DYNAMIC(CBlockWnd, CWnd)

BEGIN_MESSAGE_MAP(CBlockWnd, CWnd)
END_MESSAGE_MAP()

CBlockWnd::CBlockWnd(CPage* pPage, CPageItem* pItem) : m_pPage(pPage)
{
    if (pPage)
        m_pContext = pPage->GetContext();
    if (pItem)
    {
        m_strName = pItem->GetName();
        m_strClass = pItem->GetClassName();
        m_nGroup = pItem->GetGroup();
        m_rect = pItem->GetRect();
    }
}

// The window handle is needed to remove the tips, so they go first. A subclass's part is already
// destroyed here, so virtual calls from the window's last messages end in this class.
CBlockWnd::~CBlockWnd()
{
    if (::IsWindow(m_hWnd))
    {
        CXSystemTip::GetInstance()->DelSystemTips(m_hWnd);
        DestroyWindow();
    }
}

void CBlockWnd::SetParamers(const PageParamMap& params)
{
    for (const auto& [strKey, strValue] : params)
        m_mapParams[strKey] = strValue;
}

// The base returns 0. CPage::SetGoods joins the results of its blocks with OR, so a subclass can
// report by returning non-zero bits.
int CBlockWnd::SetGoods(DWORD dwGoodsID)
{
    m_dwGoodsID = dwGoodsID;
    return 0;
}

void CBlockWnd::OnAfterLogin(int) {}
void CBlockWnd::OnAfterLoginEx(int) {}
void CBlockWnd::OnUserChanged() {}

void CBlockWnd::OnSkinChanged()
{
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

LRESULT CBlockWnd::DoMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CBlockWnd::ShowSystemTips(const CString& strText, const CRect& rc)
{
    CXSystemTip::GetInstance()->ShowSystemTips(m_hWnd, strText, rc);
}

void CBlockWnd::DelSystemTips()
{
    CXSystemTip::GetInstance()->DelSystemTips(m_hWnd);
}

BOOL CBlockWnd::HandleKeyDown(UINT, UINT, UINT)
{
    return FALSE;
}
BOOL CBlockWnd::HandleKeyUp(UINT, UINT, UINT)
{
    return FALSE;
}
// FALSE means the wheel was not used, and the page then offers it to the active block.
BOOL CBlockWnd::HandleMouseWheel(UINT, short, CPoint)
{
    return FALSE;
}
void CBlockWnd::MouseMove(UINT, CPoint) {}
void CBlockWnd::MouseLeave() {}
void CBlockWnd::MouseHover(UINT, CPoint) {}
void CBlockWnd::LButtonDown(UINT, CPoint) {}
void CBlockWnd::LButtonUp(UINT, CPoint) {}

// An empty colour key means the shared page background; otherwise the key's colour is looked up at
// each paint, so a changed colour shows at the next one.
void CBlockWnd::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    if (m_strColorKey.IsEmpty())
        CViewBackgroundPainter::getInstance()->Fill(pDC, rc);
    else
        pDC->FillSolidRect(&rc, CResourceManager::getInstance()->GetAppColor(m_strColorKey));
}

// Created without WS_VISIBLE, so the block stays hidden until a layout calls SetVisible. The class
// has no background brush, because Draw fills the whole area.
BOOL CBlockWnd::CreateBlock(CWnd* pParent, UINT nID)
{
    LPCTSTR lpszClass =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(0, lpszClass, "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, m_rect.left,
                    m_rect.top, m_rect.Width(), m_rect.Height(), CWnd::SafeHwnd(pParent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

void CBlockWnd::SetRect(const CRect& rc)
{
    // Kept even before the window exists, since CreateBlock takes its starting place from it.
    m_rect = rc;
    if (::IsWindow(m_hWnd))
        MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
}

void CBlockWnd::SetVisible(BOOL bVisible)
{
    // The test below reads the window's own style bit, because IsWindowVisible would also say no
    // while a parent is hidden.
    m_bVisible = bVisible;
    m_bShow = bVisible;
    // Every relayout passes through here: only a change reaches the window.
    if (::IsWindow(m_hWnd) && ((GetStyle() & WS_VISIBLE) != 0) != (bVisible != FALSE))
        ShowWindow(bVisible ? SW_SHOW : SW_HIDE);
}

CString CBlockWnd::_GetParameter(const CString& strKey) const
{
    auto it = m_mapParams.find(strKey);
    return it == m_mapParams.end() ? CString() : it->second;
}

void CBlockWnd::UpdateWindow()
{
    if (::IsWindow(m_hWnd))
    {
        // Paints at once instead of waiting for the message loop to get to WM_PAINT.
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

LRESULT CBlockWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The subclasses' maps come first; what they leave takes the framework's road.
    LRESULT lResult = 0;
    if (OnWndMsg(message, wParam, lParam, &lResult))
        return lResult;
    // Has meaning only for mouse messages; for the wheel it is a point on the screen, for the
    // others one in the client area.
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_PAINT:
    {
        // Its scope marks the area as painted; without that Windows would go on sending WM_PAINT.
        CPaintDC dc(this);
        Draw(&dc);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background is erased, as Draw covers it all; erasing first would flicker.
        return 1;
    case WM_MOUSEMOVE:
        // Windows reports leave and hover once per request. The flag is cleared only on leave, so
        // a hover comes at most once per visit; if the request fails, the next move tries again.
        if (!m_bTracking)
        {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, HOVER_DEFAULT};
            m_bTracking = TrackMouseEvent(&tme);
        }
        MouseMove(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        MouseLeave();
        return 0;
    case WM_MOUSEHOVER:
        MouseHover(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_LBUTTONDOWN:
        // The block becomes active before it takes the focus, so the keys that follow are sent on
        // to it.
        if (m_pPage)
            m_pPage->SetActiveBlock(this);
        SetFocus();
        LButtonDown(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_LBUTTONUP:
        LButtonUp(static_cast<UINT>(wParam), pt);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_MOUSEWHEEL:
        // The page decides: it hands them to its active block.
        if (m_pPage && m_pPage->GetSafeHwnd())
            return m_pPage->SendMessage(message, wParam, lParam);
        // Reached only when there is no page window to decide.
        if (message == WM_KEYDOWN)
            HandleKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        else if (message == WM_KEYUP)
            HandleKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        else
            HandleMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), pt);
        return 0;
    default:
        // Private messages, from 0x0400 to 0xBFFF; registered ones start at 0xC000 and take the
        // default road.
        if (message >= WM_USER && message < 0xC000)
            return DoMessage(message, wParam, lParam);
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// CPage

IMPLEMENT_DYNAMIC(CPage, CWnd)

BEGIN_MESSAGE_MAP(CPage, CWnd)
END_MESSAGE_MAP()

CPage::CPage() : m_pRoot(std::make_unique<CItemSet>()) {}

CPage::~CPage()
{
    // The blocks go before the page's window, because destroying that would take their windows
    // along and they could no longer remove their tips.
    for (CBlockWnd* pBlock : m_blocks)
        delete pBlock;
    m_blocks.clear();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

// Must come before CreatePage, which needs the factory to make blocks and lines; without one the
// page stays empty. The page does not delete what it is given here.
void CPage::Attach(CPageController* pController, CContext* pContext, IPageItemName2Object* pFactory,
                   const CString& strName)
{
    m_pController = pController;
    m_pContext = pContext;
    m_pFactory = pFactory;
    m_strPageName = strName;
}

void CPage::SetParams(const PageParamMap& params)
{
    for (const auto& [strKey, strValue] : params)
        m_mapParams[strKey] = strValue;
}

// Every block hears the new value; the result is non-zero if at least one block returned non-zero.
int CPage::SetGoods(DWORD dwGoodsID)
{
    int nTaken = 0;
    for (CBlockWnd* pBlock : m_blocks)
        nTaken |= pBlock->SetGoods(dwGoodsID);
    return nTaken;
}

BOOL CPage::LoadLayout(const CString& strPath)
{
    // Replaced before anything can fail, so a missing or damaged file leaves an empty tree and not
    // the old one.
    m_pRoot = std::make_unique<CItemSet>();
    std::string bytes;
    CFile file;
    if (strPath.IsEmpty() || !file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
    {
        wqframe::LogWarning("page layout missing: " + strPath);
        return FALSE;
    }
    bytes.resize(static_cast<size_t>(file.GetLength()));
    // The text is cut to what was really read, which may be less than the length said.
    if (!bytes.empty())
        bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    file.Close();
    TiXmlDocument doc;
    wqframe::ParseXmlText(doc, bytes);
    const TiXmlElement* pRoot = doc.RootElement();
    if (doc.Error() || !pRoot || strcmp(pRoot->Value(), "page") != 0)
    {
        CString strWhat = doc.Error() ? CString(doc.ErrorDesc()) : CString("no <page> root");
        wqframe::LogWarning("page layout damaged: " + strPath + ": " + strWhat);
        return FALSE;
    }
    m_pRoot->ReadProperty(pRoot);
    // Given to every set before the first layout; a missing attribute means group 0.
    int nGroup = atoi(Attribute(pRoot, "activegroup"));
    m_nActiveGroup = nGroup;
    m_pRoot->SetActiveGroup(nGroup);
    return TRUE;
}

// Walks the tree depth first. nNextID is passed by reference, so ids stay unique across nested
// sets.
void CPage::BuildObjects(CItemSet* pSet, UINT& nNextID)
{
    for (int i = 0; i < pSet->GetItemCount(); ++i)
    {
        CPageItem* pItem = pSet->GetItemAt(i);
        if (pItem->GetKind() == CPageItem::KIND_SET)
        {
            BuildObjects(static_cast<CItemSet*>(pItem), nNextID);
            continue;
        }
        if (!m_pFactory)
            continue;
        if (pItem->GetKind() == CPageItem::KIND_SPLITTER)
        {
            CSplitterLine* pLine = m_pFactory->CreateSplitter(pItem->GetClassName(), this, pItem);
            if (pLine)
            {
                // The page owns the line from here on; the item only points to it.
                m_splitters.emplace_back(pLine);
                pItem->m_pSplitter = pLine;
                pLine->SetParamers(pItem->GetParams());
            }
            continue;
        }
        CBlockWnd* pBlock = m_pFactory->CreateBlock(pItem->GetClassName(), this, pItem);
        if (!pBlock)
            continue;
        // A context the factory gave the block stays; either way the block hears it once.
        pBlock->SetContext(pBlock->m_pContext ? pBlock->m_pContext : m_pContext);
        // The id is used up even when the window cannot be made.
        if (!pBlock->CreateBlock(this, nNextID++))
        {
            wqframe::LogWarning("page block window not made: " + pItem->GetName());
            delete pBlock;
            continue;
        }
        // Only a block with a working window joins the list, so one that failed is never left in
        // the page or in the tree.
        m_blocks.push_back(pBlock);
        pItem->m_pBlock = pBlock;
        pBlock->SetParamers(pItem->GetParams());
    }
}

// The window comes first, because the blocks are made as its children, and it has no size until
// SetRect. A layout that cannot be read is logged but still gives TRUE and an empty page.
BOOL CPage::CreatePage(CWnd* pParent, const CString& strLayoutPath)
{
    m_strLayoutPath = strLayoutPath;
    LPCTSTR lpszClass =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!CreateEx(0, lpszClass, "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                  CWnd::SafeHwnd(pParent), nullptr))
        return FALSE;
    LoadLayout(strLayoutPath);
    UINT nNextID = kFirstBlockID;
    BuildObjects(m_pRoot.get(), nNextID);
    m_pActiveBlock = m_blocks.empty() ? nullptr : m_blocks.front();
    return TRUE;
}

void CPage::OnChangeSkin()
{
    for (CBlockWnd* pBlock : m_blocks)
        pBlock->OnSkinChanged();
    for (auto& pLine : m_splitters)
        pLine->OnSkinChanged();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CPage::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    CViewBackgroundPainter::getInstance()->Fill(pDC, rc);
    for (auto& pLine : m_splitters)
        pLine->Draw(pDC);
}

void CPage::OnAfterLogin(int nFlag)
{
    for (CBlockWnd* pBlock : m_blocks)
        pBlock->OnAfterLogin(nFlag);
}

void CPage::OnAfterLoginEx(int nFlag)
{
    for (CBlockWnd* pBlock : m_blocks)
        pBlock->OnAfterLoginEx(nFlag);
}

void CPage::OnUserChanged()
{
    for (CBlockWnd* pBlock : m_blocks)
        pBlock->OnUserChanged();
}

// The window is placed in the parent's coordinates but the tree in the page's own: a page at (50,
// 20, 250, 120) lays its root out in (0, 0, 200, 100).
void CPage::SetRect(const CRect& rcIn)
{
    CRect rc = rcIn;
    rc.NormalizeRect();
    if (::IsWindow(m_hWnd))
        MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
    m_pRoot->SetRect(CRect(0, 0, rc.Width(), rc.Height()));
    m_pRoot->SetVisible(TRUE);
}

BOOL CPage::HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    return m_pActiveBlock ? m_pActiveBlock->HandleKeyDown(nChar, nRepCnt, nFlags) : FALSE;
}

BOOL CPage::HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    return m_pActiveBlock ? m_pActiveBlock->HandleKeyUp(nChar, nRepCnt, nFlags) : FALSE;
}

BOOL CPage::HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // The wheel turns what lies under the pointer (pt on the screen): a list scrolls under it
    // even when another block took the last click. What the block there leaves goes to the
    // active block.
    for (CBlockWnd* pBlock : m_blocks)
    {
        // The active block is skipped here, because it is asked at the end in any case and would
        // otherwise get the same turn twice.
        if (pBlock == m_pActiveBlock || !pBlock->IsVisible() || !::IsWindow(pBlock->m_hWnd) ||
            !::IsWindowVisible(pBlock->m_hWnd))
            continue;
        CRect rc;
        pBlock->GetWindowRect(&rc);
        if (rc.PtInRect(pt))
        {
            if (pBlock->HandleMouseWheel(nFlags, zDelta, pt))
                return TRUE;
            // Only the first block found under the pointer is asked.
            break;
        }
    }
    return m_pActiveBlock ? m_pActiveBlock->HandleMouseWheel(nFlags, zDelta, pt) : FALSE;
}

int CPage::OnInputHotKey(const CString&)
{
    return 0;
}

int CPage::OnInputIndicator(const CString&)
{
    return 0;
}

// Every block hears the message, even after one has answered; the last non-zero answer is
// returned.
LRESULT CPage::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    for (CBlockWnd* pBlock : m_blocks)
        if (LRESULT lr = pBlock->DoMessage(nMsg, wParam, lParam))
            lResult = lr;
    return lResult;
}

CBlockWnd* CPage::GetBlockByName(const CString& strName) const
{
    for (CBlockWnd* pBlock : m_blocks)
        if (pBlock->GetName() == strName)
            return pBlock;
    return nullptr;
}

void CPage::GetBlocksByClassName(const CString& strClass, std::vector<CBlockWnd*>& arrBlocks) const
{
    for (CBlockWnd* pBlock : m_blocks)
        if (pBlock->GetClassName() == strClass)
            arrBlocks.push_back(pBlock);
}

CPageItem* CPage::GetPageItemByName(const CString& strName) const
{
    return m_pRoot->FindItem(strName);
}

// The order matters: the groups are marked, the layout decides what shows, and only then can the
// active block be checked.
void CPage::SetGroupActive(int nGroup)
{
    m_nActiveGroup = nGroup;
    m_pRoot->ShowGroup(nGroup);
    m_pRoot->Relayout();
    m_pRoot->SetVisible(TRUE);
    // The active block must be one that shows.
    if (m_pActiveBlock && !m_pActiveBlock->IsVisible())
    {
        // Takes the first block that shows. If there is none it stays null and keys are dropped.
        m_pActiveBlock = nullptr;
        for (CBlockWnd* pBlock : m_blocks)
            if (pBlock->IsVisible())
            {
                m_pActiveBlock = pBlock;
                break;
            }
    }
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

CString CPage::_GetParameter(const CString& strKey) const
{
    auto it = m_mapParams.find(strKey);
    return it == m_mapParams.end() ? CString() : it->second;
}

void CPage::_ChangeParameter(const CString& strKey, const CString& strValue)
{
    m_mapParams[strKey] = strValue;
}

// Lays the tree out again in the window's present client area; without a window there is nothing
// to measure.
void CPage::ReSize()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    m_pRoot->SetRect(rc);
}

// Takes a point in the page's client area, the same coordinates the lines were laid out in.
CSplitterLine* CPage::SplitterAt(CPoint pt) const
{
    for (const auto& pLine : m_splitters)
        if (pLine->IsVisible() && pLine->GetRect().PtInRect(pt))
            return pLine.get();
    return nullptr;
}

LRESULT CPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (OnWndMsg(message, wParam, lParam, &lResult))
        return lResult;
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_PAINT:
    {
        CPaintDC dc(this);
        Draw(&dc);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        // Calls the active block's method and does not send it the message, because the block's
        // WindowProc would send it straight back here.
        HandleKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_KEYUP:
        HandleKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        // For this message the point is on the screen, as HandleMouseWheel expects.
        HandleMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), pt);
        return 0;
    case WM_MOUSEMOVE:
    {
        bool bAny = false;
        for (const auto& pLine : m_splitters)
            if (auto* pMouse = dynamic_cast<ISplitterMouse*>(pLine.get()))
            {
                pMouse->MouseMove(pt);
                bAny = true;
            }
        // A leave is reported once per request, so it is asked for again on each move, and only
        // when some line listens.
        if (bAny)
        {
            // The lines hear the mouse leave the page as a move away from them.
            TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        for (const auto& pLine : m_splitters)
            if (auto* pMouse = dynamic_cast<ISplitterMouse*>(pLine.get()))
                pMouse->MouseMove(CPoint(-32768, -32768));
        return 0;
    case WM_LBUTTONDOWN:
        // A line that handles the mouse itself is asked first; a drag starts only if it declines.
        if (auto* pMouse = dynamic_cast<ISplitterMouse*>(SplitterAt(pt));
            pMouse && pMouse->LButtonDown(pt))
            return 0;
        if (CSplitterLine* pLine = SplitterAt(pt); pLine && pLine->IsMovable())
        {
            // The capture brings the button's release here even when it happens outside the page,
            // so a drag always gets its end.
            m_pDragging = pLine;
            pLine->StartDrag(pt);
            SetCapture();
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_pDragging)
        {
            CSplitterLine* pLine = m_pDragging;
            // Cleared before EndDrag lays the page out, so that no code run from there finds a
            // drag still going on.
            m_pDragging = nullptr;
            ReleaseCapture();
            pLine->EndDrag(pt);
        }
        else if (auto* pMouse = dynamic_cast<ISplitterMouse*>(SplitterAt(pt)))
            pMouse->LButtonUp(pt);
        return 0;
    case WM_SETCURSOR:
    {
        // This message does not carry the pointer's position, so it is asked for and turned into
        // client coordinates.
        CPoint ptCursor;
        ::GetCursorPos(&ptCursor);
        ScreenToClient(&ptCursor);
        CSplitterLine* pLine = SplitterAt(ptCursor);
        if (pLine && pLine->IsMovable())
        {
            // Entries side by side have an upright line between them, which moves left and right;
            // stacked ones get the up-and-down cursor.
            CItemSet* pSet = pLine->GetPageItem()->GetParentSet();
            ::SetCursor(
                ::LoadCursor(nullptr, pSet && pSet->IsHorizontal() ? IDC_SIZEWE : IDC_SIZENS));
            // Says the cursor is set; otherwise the default handling would put the class's arrow
            // back.
            return TRUE;
        }
        break;
    }
    default:
        // The same range as in the blocks, passed on to all of them.
        if (message >= WM_USER && message < 0xC000)
            return DoMessage(message, wParam, lParam);
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}
