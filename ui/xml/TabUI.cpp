/*
 * Builds a strip of tabs from XML or from AddItem, lays the tabs out so that they overlap, paints
 * them and turns mouse input into a selection. Keys for images, fonts and colours are only stored
 * at first; OnSkinChanged resolves them and hands the results to the items. SetPos then gives each
 * item its rectangle and hit region, and until that has happened an item cannot be hit. Mouse
 * moves set the hot item, a press starts from the hot item, and a selection ends in SelectItem,
 * which can report it to a click function or by a posted message. The tab owns its items through
 * raw pointers, and the selected, hot and pressed pointers refer into that list.
 */
#include "ui/xml/TabUI.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// The order is the state number used throughout: 0 normal, 1 hover, 2 selected, 3 disable. It also
// indexes the font and colour arrays and the image frames.
const char* const kStateNames[4] = {"normal", "hover", "selected", "disable"};

const char* AttributeOr(const TiXmlElement* pElement, const char* pszName, const char* pszDefault)
{
    // The default replaces only a missing attribute; one that is present but empty comes back
    // empty. The text belongs to the element and lives no longer than it.
    const char* psz = pElement->Attribute(pszName);
    return psz != nullptr ? psz : pszDefault;
}

} // namespace

bool CTabItemUI::IsKindOf(const char* pszKind) const
{
    return pszKind != nullptr && strcmp(pszKind, "tabitem") == 0;
}

bool CTabItemUI::FindByName(const char* pszName) const
{
    return pszName != nullptr && m_strName.CompareNoCase(pszName) == 0;
}

void CTabItemUI::Paint(CDC* pDC)
{
    const int w = m_rcItem.right - m_rcItem.left, h = m_rcItem.bottom - m_rcItem.top;
    const int s = std::clamp(m_nState, 0, 3);
    if (IsImagePresent(m_img) && w > 0 && h > 0)
    {
        const int iw = m_img.pImage->GetWidth(), ih = m_img.pImage->GetHeight();
        // The image stacks four state frames. Multiplying before dividing spreads any remainder
        // over the frames: a height of 102 gives 0-25, 25-51, 51-76 and 76-102.
        const RECT rcFrame{0, ih * s / 4, iw, ih * (s + 1) / 4};
        // Mode 0 stretches the whole frame. At equal widths the slices below would change nothing
        // across, so one draw is enough.
        if (m_nImageMode == 0 || iw == w)
            DrawUIImage(pDC, m_img.pImage, rcFrame, m_rcItem, UI_IMAGE_FILL);
        else
        {
            // Left 6 pixels and right (extra width + 2) pixels keep their width.
            const int nLeft = 6, nRight = m_nExtraWidth + 2;
            DrawUIImage(pDC, m_img.pImage, RECT{0, rcFrame.top, nLeft, rcFrame.bottom},
                        RECT{m_rcItem.left, m_rcItem.top, m_rcItem.left + nLeft, m_rcItem.bottom},
                        UI_IMAGE_FILL);
            DrawUIImage(
                pDC, m_img.pImage, RECT{iw - nRight, rcFrame.top, iw, rcFrame.bottom},
                RECT{m_rcItem.right - nRight, m_rcItem.top, m_rcItem.right, m_rcItem.bottom},
                UI_IMAGE_FILL);
            DrawUIImage(
                pDC, m_img.pImage, RECT{nLeft, rcFrame.top, iw - nRight, rcFrame.bottom},
                RECT{m_rcItem.left + nLeft, m_rcItem.top, m_rcItem.right - nRight, m_rcItem.bottom},
                UI_IMAGE_FILL);
        }
    }
    if (m_strText.IsEmpty())
        return;
    // A state without its own font falls back to the normal one; if that is missing too, the text
    // is drawn in whatever font the DC holds.
    CFont* pFont = m_pFonts[s] != nullptr ? m_pFonts[s] : m_pFonts[0];
    CFont* pOldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    const COLORREF clrOld = pDC->SetTextColor(m_clrs[s]);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // The right m_nExtraWidth pixels hold the slanted edge that RecalcItemRects cuts from the hit
    // region, so the text is centred in what is left.
    RECT rcText{m_rcItem.left, m_rcItem.top + m_nExtraTop, m_rcItem.right - m_nExtraWidth,
                m_rcItem.bottom};
    pDC->DrawText(m_strText, &rcText, UI_TEXT_CENTER);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
}

// ---------------------------------------------------------------------------------------------

CTabItemMenuUI::CTabItemMenuUI()
{
    m_menu.CreatePopupMenu();
}

CTabItemMenuUI::~CTabItemMenuUI() = default;

bool CTabItemMenuUI::IsKindOf(const char* pszKind) const
{
    // A menu tab also answers to the plain kind, so code looking for tab items finds both.
    return CTabItemUI::IsKindOf(pszKind) ||
           (pszKind != nullptr && strcmp(pszKind, "tabitemmenu") == 0);
}

bool CTabItemMenuUI::FindByName(const char* pszName) const
{
    // Matches the tab's own name or that of any of its entries, which lets SelectTab reach a menu
    // tab through an entry's name.
    if (CTabItemUI::FindByName(pszName))
        return true;
    if (pszName == nullptr)
        return false;
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const auto& e) { return e.first.CompareNoCase(pszName) == 0; });
}

void CTabItemMenuUI::AddEntry(const CString& strText, UINT nCommand, const CString& strName)
{
    // The menu holds only text and command, so the entry's name is kept here beside the command it
    // leads to.
    m_entries.emplace_back(strName, nCommand);
    m_menu.AppendMenu(MF_STRING, nCommand, strText);
}

void CTabItemMenuUI::CheckEntry(UINT nCommand)
{
    // The former entry is released before the new one is marked; in the other order, choosing the
    // same command again would leave it unchecked.
    if (m_nChecked != 0)
    {
        m_menu.CheckMenuItem(m_nChecked, MF_BYCOMMAND | MF_UNCHECKED);
        m_menu.EnableMenuItem(m_nChecked, MF_BYCOMMAND | MF_ENABLED);
    }
    // The command becomes the tab's user data, so the message posted by SelectItem carries the
    // chosen entry.
    m_nUserData = static_cast<int>(nCommand);
    CString strText;
    m_menu.GetMenuString(nCommand, strText, MF_BYCOMMAND);
    m_strText = strText;
    m_menu.CheckMenuItem(nCommand, MF_BYCOMMAND | MF_CHECKED);
    // Greyed so that the entry already in force cannot be picked again.
    m_menu.EnableMenuItem(nCommand, MF_BYCOMMAND | MF_GRAYED);
    m_nChecked = nCommand;
}

void CTabItemMenuUI::ResetToTitle()
{
    // Undoes what CheckEntry did to the caption and the menu, leaving no entry checked. It is
    // called when the selection moves from this menu tab to another.
    m_strText = m_strTitle;
    if (m_nChecked != 0)
    {
        m_menu.CheckMenuItem(m_nChecked, MF_BYCOMMAND | MF_UNCHECKED);
        m_menu.EnableMenuItem(m_nChecked, MF_BYCOMMAND | MF_ENABLED);
    }
    m_nChecked = 0;
}

// ---------------------------------------------------------------------------------------------

CTabUI::CTabUI(CWnd* pHost) : CControlUI(pHost)
{
    m_nType = UI_KIND_TAB;
}

CTabUI::~CTabUI()
{
    // The items are raw pointers that only this list owns.
    RemoveAll();
}

bool CTabUI::SetAttribute(const char* pszName, const char* pszValue)
{
    // The base class gets the first look, so a name it accepts never reaches the tests below.
    if (CControlUI::SetAttribute(pszName, pszValue))
        return true;
    if (pszName == nullptr || pszValue == nullptr)
        return false;
    // Items copy both extra values when they are created. A later change alters the overlap and
    // hit regions in RecalcItemRects, but not how existing items paint.
    if (strcmp(pszName, "extra_width") == 0)
        m_nExtraWidth = atoi(pszValue);
    else if (strcmp(pszName, "extra_topspace") == 0)
        m_nExtraTop = atoi(pszValue);
    else if (strcmp(pszName, "tabtype") == 0)
        m_bStacked = strcmp(pszValue, "stack") == 0 ? 1 : 0;
    else
        return false;
    return true;
}

bool CTabUI::LoadXml(const TiXmlElement* pElement)
{
    if (!CControlUI::LoadXml(pElement))
        return false;
    // Read before the items because they take m_strDefaultImage when they name no image of their
    // own.
    if (const TiXmlElement* pDefault = pElement->FirstChildElement("default"))
    {
        if (const TiXmlElement* pParam = pDefault->FirstChildElement("param"))
        {
            m_strDefaultImage = AttributeOr(pParam, "image", "");
            for (int i = 0; i < 4; ++i)
            {
                CString strColor, strFont;
                strColor.Format("color_%s", kStateNames[i]);
                strFont.Format("font_%s", kStateNames[i]);
                if (const char* psz = pParam->Attribute(static_cast<const char*>(strColor)))
                    m_clrs[i].strKey = psz;
                if (const char* psz = pParam->Attribute(static_cast<const char*>(strFont)))
                    m_fonts[i].strKey = psz;
            }
        }
    }
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
    {
        const CString strElement(pChild->Value());
        const bool bMenu = strElement.CompareNoCase("tabmenu") == 0;
        if (!bMenu && strElement.CompareNoCase("tabitem") != 0)
            continue;
        CTabItemUI* pItem = bMenu ? new CTabItemMenuUI : new CTabItemUI;
        const char* pszImage = AttributeOr(pChild, "image", "");
        pItem->m_img.strKey = *pszImage != '\0' ? CString(pszImage) : m_strDefaultImage;
        pItem->m_nMsgID = atoi(AttributeOr(pChild, "msgid", "0"));
        pItem->m_strName = AttributeOr(pChild, "id", "");
        pItem->m_strText = AttributeOr(pChild, "text", "");
        pItem->m_nUserData = atoi(AttributeOr(pChild, "userdata", "0"));
        int cx = 0, cy = 0;
        // A missing or partial size leaves the rest at 0: "80" gives a width of 80 and a height of
        // 0. Only the extent along the strip matters, as RecalcItemRects replaces the other.
        sscanf(AttributeOr(pChild, "size", ""), "%d,%d", &cx, &cy);
        pItem->m_rcItem = RECT{0, 0, cx, cy};
        pItem->m_nExtraWidth = m_nExtraWidth;
        pItem->m_nExtraTop = m_nExtraTop;
        if (bMenu)
        {
            auto* pMenuItem = static_cast<CTabItemMenuUI*>(pItem);
            // The caption is saved because CheckEntry overwrites m_strText; ResetToTitle brings it
            // back from here.
            pMenuItem->m_strTitle = pItem->m_strText;
            UINT nCommand = 0;
            for (const TiXmlElement* pEntry = pChild->FirstChildElement("menu"); pEntry != nullptr;
                 pEntry = pEntry->NextSiblingElement("menu"))
            {
                // An entry without a command takes the previous entry's.
                if (const char* psz = pEntry->Attribute("userdata"))
                    nCommand = static_cast<UINT>(atoi(psz));
                pMenuItem->AddEntry(AttributeOr(pEntry, "text", ""), nCommand,
                                    AttributeOr(pEntry, "id", ""));
            }
        }
        if (const char* psz = pChild->Attribute("selected");
            psz != nullptr && strcmp(psz, "true") == 0)
        {
            // When several items are marked as selected the last one wins, and the earlier one
            // returns to normal. Nothing is reported.
            if (m_pSelected != nullptr)
                m_pSelected->SetState(0);
            m_pSelected = pItem;
            pItem->SetState(2);
        }
        m_items.push_back(pItem);
    }
    return true;
}

void CTabUI::GiveSkinTo(CTabItemUI* pItem)
{
    for (int i = 0; i < 4; ++i)
    {
        // The item receives only the font pointer, so it must be given a new one whenever the
        // tab's fonts are resolved again.
        pItem->m_pFonts[i] = m_fonts[i].pFont;
        pItem->m_clrs[i] = m_clrs[i].clrValue;
    }
}

void CTabUI::OnSkinChanged()
{
    CControlUI::OnSkinChanged();
    CResourceManager* pManager = CResourceManager::getInstance();
    // The tab keeps the resolved values too, so that items added later get them and are
    // measured with the normal font.
    for (int i = 0; i < 4; ++i)
    {
        pManager->GetAppFont(m_fonts[i]);
        pManager->GetAppColor(m_clrs[i]);
    }
    for (CTabItemUI* pItem : m_items)
    {
        GiveSkinTo(pItem);
        pManager->GetAppImage(pItem->m_img);
    }
    Invalidate();
}

int CTabUI::AddItem(const CString& strText, const CString& strImageKey, int nMinSize, int nUserData,
                    int nImageMode)
{
    auto* pItem = new CTabItemUI;
    // The caption doubles as the name, so SelectTab can find an added item by its text.
    pItem->m_strName = strText;
    pItem->m_strText = strText;
    pItem->m_img.strKey = strImageKey;
    CResourceManager::getInstance()->GetAppImage(pItem->m_img);
    pItem->m_nUserData = nUserData;
    pItem->m_nImageMode = nImageMode;
    int nSize = nMinSize;
    // Measuring needs the normal font that OnSkinChanged resolves; before that nMinSize stands. A
    // text 61 pixels wide with a minimum of 50 gives 65, including 4 pixels of room.
    if (m_fonts[0].pFont != nullptr && m_fonts[0].pFont->GetSafeHandle() != nullptr)
    {
        if (m_dcMeasure.GetSafeHdc() == nullptr)
            m_dcMeasure.CreateCompatibleDC(nullptr);
        CFont* pOld = m_dcMeasure.SelectObject(m_fonts[0].pFont);
        nSize = std::max(nMinSize, static_cast<int>(m_dcMeasure.GetTextExtent(strText).cx) + 4);
        // The font must not stay selected in the measuring DC, because GDI will not properly
        // delete a font that is in use there.
        m_dcMeasure.SelectObject(pOld);
    }
    // Only the size along the strip is set. The place and the hit region come with the next
    // RecalcItemRects.
    pItem->m_rcItem = m_bStacked ? RECT{0, 0, 0, nSize} : RECT{0, 0, nSize, 0};
    pItem->m_nExtraWidth = m_nExtraWidth;
    pItem->m_nExtraTop = m_nExtraTop;
    GiveSkinTo(pItem);
    m_items.push_back(pItem);
    return static_cast<int>(m_items.size()) - 1;
}

void CTabUI::RemoveAll()
{
    for (CTabItemUI* pItem : m_items)
        delete pItem;
    m_items.clear();
    // These point at the deleted items, and the mouse handlers would otherwise use them.
    m_pSelected = m_pHot = m_pPressed = m_pRelease = nullptr;
}

CTabItemUI* CTabUI::GetItem(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetItemCount())
        return nullptr;
    return m_items[static_cast<size_t>(nIndex)];
}

int CTabUI::GetCurSel() const
{
    // With no selection the null pointer matches no item and the result is -1.
    const auto it = std::find(m_items.begin(), m_items.end(), m_pSelected);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void CTabUI::SetCurSel(int nIndex)
{
    // Selects without notifying; an index out of range leaves the selection as it was.
    if (CTabItemUI* pItem = GetItem(nIndex))
        SelectItem(pItem, false);
}

void CTabUI::SelectTab(const char* pszName, bool bNotify)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const CTabItemUI* p) { return p->FindByName(pszName); });
    if (it == m_items.end())
        return;
    // Done before CheckEntry below: when the entry belongs to the menu tab already selected, a
    // later reset would wipe the new caption and check mark.
    if (m_pSelected != nullptr && m_pSelected->IsMenu())
        static_cast<CTabItemMenuUI*>(m_pSelected)->ResetToTitle();
    CTabItemUI* pItem = *it;
    // The qualified call tests the tab's own name only. If that did not match, the name must be an
    // entry's, and that entry is checked.
    if (pItem->IsMenu() && !pItem->CTabItemUI::FindByName(pszName))
    {
        auto* pMenuItem = static_cast<CTabItemMenuUI*>(pItem);
        for (const auto& [strName, nCommand] : pMenuItem->m_entries)
        {
            if (strName.CompareNoCase(pszName) == 0)
            {
                pMenuItem->CheckEntry(nCommand);
                break;
            }
        }
    }
    SelectItem(pItem, bNotify);
}

void CTabUI::SetFonts(const CString& strNormal, const CString& strHover, const CString& strSelected,
                      const CString& strDisabled)
{
    // The array follows the state numbers. Only keys change here; the fonts themselves change at
    // the next OnSkinChanged.
    const CString keys[4] = {strNormal, strHover, strSelected, strDisabled};
    for (int i = 0; i < 4; ++i)
        m_fonts[i].strKey = keys[i];
}

void CTabUI::SetColors(const CString& strNormal, const CString& strHover,
                       const CString& strSelected, const CString& strDisabled)
{
    const CString keys[4] = {strNormal, strHover, strSelected, strDisabled};
    for (int i = 0; i < 4; ++i)
        m_clrs[i].strKey = keys[i];
}

void CTabUI::RecalcItemRects()
{
    const RECT rc{m_rcItem.left + m_rcMargin.left, m_rcItem.top + m_rcMargin.top,
                  m_rcItem.right - m_rcMargin.right, m_rcItem.bottom - m_rcMargin.bottom};
    int nNext = m_bStacked ? rc.top : rc.left;
    for (CTabItemUI* pItem : m_items)
    {
        RECT& r = pItem->m_rcItem;
        if (m_bStacked)
        {
            // Each item's size along the strip is read back from its own rectangle and kept, so
            // repeated layouts do not drift.
            const int h = r.bottom - r.top;
            r = RECT{rc.left, nNext, rc.right, nNext + h};
            nNext = r.bottom - m_nExtraWidth / 2;
        }
        else
        {
            const int w = r.right - r.left;
            r = RECT{nNext, rc.top, nNext + w, rc.bottom};
            // Neighbours overlap by half the extra width: with 20 extra, a tab from 0 to 100 is
            // followed by one starting at 90.
            nNext = r.right - m_nExtraWidth / 2;
        }
        // A four-sided shape whose right edge slants: for that same tab it runs from 80 at the top
        // to 100 at the bottom, leaving the cut corner to its neighbour.
        const POINT pts[4] = {{r.left, r.top},
                              {r.right - m_nExtraWidth, r.top},
                              {r.right, r.bottom},
                              {r.left, r.bottom}};
        // The region object must give up its old handle before it can take a new one.
        pItem->m_rgnHit.DeleteObject();
        pItem->m_rgnHit.CreatePolygonRgn(pts, 4, WINDING);
    }
}

void CTabUI::SetPos(const RECT& rc)
{
    CControlUI::SetPos(rc);
    // The layout starts from the tab's own rectangle, so it follows the base call that is given
    // the new one.
    RecalcItemRects();
}

void CTabUI::Paint(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr || !m_bVisible)
        return;
    if (m_bHasBackground)
        DrawWholeBackground(pDC);
    // Painted last to first so that each tab covers the start of the next, in line with
    // ItemFromPoint, where the earlier tab wins. The selected tab comes last and covers both
    // neighbours.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        if (*it != m_pSelected)
            (*it)->Paint(pDC);
    }
    if (m_pSelected != nullptr)
        m_pSelected->Paint(pDC);
}

CTabItemUI* CTabUI::ItemFromPoint(POINT pt) const
{
    for (CTabItemUI* pItem : m_items)
    {
        if (pItem->m_rgnHit.GetSafeHandle() != nullptr && pItem->m_rgnHit.PtInRegion(pt))
            return pItem;
    }
    return nullptr;
}

CControlUI* CTabUI::HitTest(POINT pt)
{
    if (!m_bVisible || !::PtInRect(&m_rcItem, pt))
        return nullptr;
    // The tab counts as hit only on an item's shape; the empty rest of the strip returns null.
    return ItemFromPoint(pt) != nullptr ? this : nullptr;
}

void CTabUI::OnMouseMove(UINT, POINT pt)
{
    CTabItemUI* p = ItemFromPoint(pt);
    bool bChanged = false;
    // The selected item keeps its state when the pointer leaves it; any other goes back to normal.
    if (m_pHot != nullptr && m_pHot != p && m_pHot != m_pSelected)
    {
        m_pHot->SetState(0);
        bChanged = true;
    }
    // Menu tabs get no hover look, but they still become m_pHot below because OnLButtonDown needs
    // that to open them.
    if (p != nullptr && p != m_pSelected && !p->IsMenu())
    {
        if (p->GetState() != 1)
        {
            p->SetState(1);
            bChanged = true;
        }
    }
    if (m_pHot != p)
        bChanged = true;
    m_pHot = p;
    if (bChanged)
        Invalidate();
}

void CTabUI::OnMouseLeave()
{
    if (m_pHot != nullptr && m_pHot != m_pSelected)
        m_pHot->SetState(0);
    m_pHot = nullptr;
    Invalidate();
}

void CTabUI::OnLButtonDown(UINT, POINT pt)
{
    // A press counts only after a move has made an item hot; OnMouseLeave clears it again.
    if (m_pHot == nullptr)
        return;
    const bool bInHot =
        m_pHot->m_rgnHit.GetSafeHandle() != nullptr && m_pHot->m_rgnHit.PtInRegion(pt);
    // The selected tab is painted on top, yet ItemFromPoint may name the neighbour beneath it. A
    // press inside the selected plain tab's shape therefore does nothing.
    const bool bInSelectedPlain = m_pSelected != nullptr && !m_pSelected->IsMenu() &&
                                  m_pSelected->m_rgnHit.GetSafeHandle() != nullptr &&
                                  m_pSelected->m_rgnHit.PtInRegion(pt);
    m_pPressed = bInHot && !bInSelectedPlain ? m_pHot : nullptr;
    if (m_pPressed == nullptr || !m_pPressed->IsMenu())
        return;
    auto* pMenuItem = static_cast<CTabItemMenuUI*>(m_pPressed);
    // The popup runs its own message loop until it closes. Clearing this first keeps a button
    // release from being taken as a click on the tab.
    m_pPressed = nullptr;
    POINT ptMenu{pMenuItem->m_rcItem.left, pMenuItem->m_rcItem.bottom + 2};
    HWND hHost = IsHostValid() ? m_pHost->GetSafeHwnd() : nullptr;
    if (hHost != nullptr)
        ::ClientToScreen(hHost, &ptMenu);
    // TPM_RETURNCMD returns the chosen command instead of sending it to the host, and 0 means the
    // menu was dismissed. The item is used again afterwards, so it must still exist when the menu
    // closes.
    const UINT nCommand = static_cast<UINT>(::TrackPopupMenuEx(pMenuItem->m_menu.GetSafeHmenu(),
                                                               TPM_NONOTIFY | TPM_RETURNCMD,
                                                               ptMenu.x, ptMenu.y, hHost, nullptr));
    if (nCommand == 0)
        return;
    // The same menu tab is left out because CheckEntry replaces its former entry itself.
    if (m_pSelected != nullptr && m_pSelected != pMenuItem && m_pSelected->IsMenu())
        static_cast<CTabItemMenuUI*>(m_pSelected)->ResetToTitle();
    pMenuItem->CheckEntry(nCommand);
    SelectItem(pMenuItem, true);
}

void CTabUI::OnLButtonUp(UINT, POINT pt)
{
    if (m_pPressed == nullptr || m_pPressed->IsMenu())
        return;
    m_pRelease = ItemFromPoint(pt);
    // A click needs press and release on the same item; releasing elsewhere cancels it, and an
    // item already selected is not reported again.
    if (m_pRelease == m_pPressed && m_pRelease != m_pSelected)
    {
        if (m_pSelected != nullptr && m_pSelected->IsMenu())
            static_cast<CTabItemMenuUI*>(m_pSelected)->ResetToTitle();
        SelectItem(m_pRelease, true);
    }
    m_pPressed = nullptr;
    m_pRelease = nullptr;
    Invalidate();
}

void CTabUI::SelectItem(CTabItemUI* pItem, bool bNotify)
{
    // Expects a non-null item. Choosing the selected item again skips this reset but still
    // notifies when asked to.
    if (m_pSelected != nullptr && m_pSelected != pItem)
        m_pSelected->SetState(0);
    m_pSelected = pItem;
    pItem->SetState(2);
    if (bNotify)
    {
        if (m_fnClick)
        {
            // Called through a copy, so the handler may replace m_fnClick while it runs. The tab
            // itself must survive the call, as Invalidate follows.
            auto fn = m_fnClick;
            fn(this, pItem);
        }
        else if (pItem->GetMsgID() != 0 && IsHostValid())
            ::PostMessage(m_pHost->GetSafeHwnd(), WM_UI_NOTIFY_BASE + pItem->GetMsgID(),
                          reinterpret_cast<WPARAM>(this),
                          static_cast<LPARAM>(pItem->GetUserData()));
    }
    Invalidate();
}
