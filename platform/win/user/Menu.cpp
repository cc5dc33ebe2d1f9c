// The menu table and the menu calls (tracking is in qt/MenuTrack.cpp), and CMenu.
#include "platform/win/user/Menu.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/user/Resource.h"
#include "platform/win/base/String.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/win/user/MenuTable.h"

namespace pelvar::menu
{

namespace
{

// Every menu in the process, bar or pop-up, is a record in this map, and HMENU is only its key.
// The map owns the records through unique_ptr, so a MenuRec* stays valid while other menus come
// and go, until its own menu is destroyed.
std::map<HMENU, std::unique_ptr<MenuRec>>& Table()
{
    static std::map<HMENU, std::unique_ptr<MenuRec>> t;
    return t;
}

// Handles are made-up numbers, not pointers. The counter is raised before use, so the first menu
// gets 0x3A0004 and the next 0x3A0008. A destroyed menu's number is not handed out again, so a
// stale handle finds nothing in the table.
uintptr_t g_next = 0x3A0000;

HMENU NewMenu(bool popup)
{
    auto h = reinterpret_cast<HMENU>(g_next += 4);
    auto rec = std::make_unique<MenuRec>();
    rec->popup = popup;
    Table()[h] = std::move(rec);
    return h;
}

// The type and state bits an item keeps.
constexpr UINT kItemFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_OWNERDRAW |
                            MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR | MF_HILITE |
                            MF_DEFAULT | MF_RIGHTJUSTIFY | MFT_RADIOCHECK | MFT_RIGHTORDER;

// Overwrites the whole item, so ModifyMenu leaves nothing of the old one behind. As in the Windows
// call, flags decide what the last two arguments mean: id is a command or a sub-menu handle, and
// newItem is a text, a bitmap handle or the owner-draw value.
void Fill(MenuItem& item, UINT flags, UINT_PTR id, LPCTSTR newItem)
{
    // Bits that only steer the call, such as MF_BYPOSITION, are masked off here and never stored
    // in the item.
    item.flags = flags & kItemFlags;
    item.text.clear();
    item.data = 0;
    item.bitmap = nullptr;
    if (flags & MF_POPUP)
    {
        item.sub = reinterpret_cast<HMENU>(id);
        // A pop-up has no command of its own. Code that needs its identity goes by sub, after
        // testing MF_POPUP.
        item.id = static_cast<UINT>(-1);
    }
    else
    {
        item.sub = nullptr;
        item.id = static_cast<UINT>(id);
    }
    // The order matters: owner-draw wins over bitmap, and newItem is read as a string only when
    // neither is set, since otherwise it need not point to characters. A separator, a null pointer
    // or an integer resource leaves the text empty.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(newItem);
    else if (flags & MF_BITMAP)
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
    else if (!(flags & MF_SEPARATOR) && newItem && !IS_INTRESOURCE(newItem))
        item.text = newItem;
}

} // namespace

MenuRec* Menu(HMENU h)
{
    auto it = Table().find(h);
    return it == Table().end() ? nullptr : it->second.get();
}

// Turns a position or a command into the menu and index that hold the item; most calls below go
// through it. A null menu in the result means not found. The index holds only until that menu's
// items are inserted or erased.
Found Locate(HMENU h, UINT item, bool byPosition)
{
    MenuRec* m = Menu(h);
    if (!m)
        return {};
    // A position counts in this menu alone and never reaches into sub-menus.
    if (byPosition)
        return item < m->items.size() ? Found{m, item} : Found{};
    // The menu's own commands are tried before any sub-menu, so with command 100 both here and in
    // a sub-menu placed earlier, the one here is found. Among equal ids in one menu the first
    // wins.
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        MenuItem& it = m->items[i];
        if (!(it.flags & MF_POPUP) && it.id == item)
            return {m, i};
    }
    // By command, sub-menus are searched too; a pop-up item is found by its handle.
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        MenuItem& it = m->items[i];
        if (!(it.flags & MF_POPUP))
            continue;
        // The handle is compared before the search goes down into the sub-menu, so the result
        // names the item that opens the pop-up, in its parent menu.
        if (reinterpret_cast<UINT_PTR>(it.sub) == item)
            return {m, i};
        // The search is depth first, and the result's menu may therefore be a descendant of h.
        // Callers must edit f.menu, not the menu they asked about.
        if (Found f = Locate(it.sub, item, false); f.menu)
            return f;
    }
    return {};
}

// Joins the menu's own item texts with line feeds and writes a separator as "-", for example
// "Open", "-", "Exit" on three lines. A pop-up gives its title only; its items are not listed.
std::string ItemsText(HMENU h)
{
    std::string out;
    if (MenuRec* m = Menu(h))
        for (const MenuItem& it : m->items)
        {
            if (!out.empty())
                out += '\n';
            out += (it.flags & MF_SEPARATOR) ? std::string("-") : it.text;
        }
    return out;
}

} // namespace pelvar::menu

using namespace pelvar::menu;

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

// Destroys the menu and, through its pop-up items, the whole tree below it. Returns FALSE for a
// handle that is unknown or already destroyed.
BOOL DestroyMenu(HMENU hMenu)
{
    auto it = Table().find(hMenu);
    if (it == Table().end())
        return FALSE;
    // The record leaves the table before the sub-menus are destroyed. The recursive calls erase
    // from the same map, so no iterator may be held across them, and a handle met a second time
    // simply returns FALSE.
    std::unique_ptr<MenuRec> rec = std::move(it->second);
    Table().erase(it);
    for (MenuItem& item : rec->items)
        if (item.flags & MF_POPUP)
            DestroyMenu(item.sub);
    // Drops the temporary CMenu that FromHandle may have made for this handle; pointers to it are
    // invalid from here on.
    pelvar::menu::ForgetWrappers(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu)
{
    return Menu(hMenu) != nullptr;
}

BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem)
{
    MenuRec* m = Menu(hMenu);
    if (!m)
        return FALSE;
    MenuItem item;
    Fill(item, uFlags, uIDNewItem, lpNewItem);
    m->items.push_back(item);
    return TRUE;
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem)
{
    MenuRec* m = Menu(hMenu);
    if (!m)
        return FALSE;
    MenuItem item;
    Fill(item, uFlags, uIDNewItem, lpNewItem);
    if (uFlags & MF_BYPOSITION)
    {
        // Past the end (0xFFFFFFFF included) appends.
        size_t pos = std::min<size_t>(uPosition, m->items.size());
        m->items.insert(m->items.begin() + static_cast<long>(pos), item);
        return TRUE;
    }
    // By command, the new item goes in front of the one found, which may be inside a sub-menu. If
    // no item has the command, it is appended to hMenu itself.
    Found f = Locate(hMenu, uPosition, false);
    if (!f.menu)
    {
        m->items.push_back(item);
        return TRUE;
    }
    f.menu->items.insert(f.menu->items.begin() + static_cast<long>(f.index), item);
    return TRUE;
}

BOOL ModifyMenu(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem)
{
    Found f = Locate(hMnu, uPosition, uFlags & MF_BYPOSITION);
    if (!f.menu)
        return FALSE;
    MenuItem& item = f.menu->items[f.index];
    // Read before Fill, which overwrites item.sub. Passing the same sub-menu handle again, to
    // change only the title, say, keeps that sub-menu alive.
    HMENU oldSub = (item.flags & MF_POPUP) ? item.sub : nullptr;
    Fill(item, uFlags, uIDNewItem, lpNewItem);
    // A pop-up replaced by something else is destroyed, as Windows does.
    if (oldSub && item.sub != oldSub)
        DestroyMenu(oldSub);
    return TRUE;
}

// Takes the item out but leaves its sub-menu in the table, so the caller can still use that handle
// and has to destroy it or put it in another menu. DeleteMenu is the call that destroys it too.
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    Found f = Locate(hMenu, uPosition, uFlags & MF_BYPOSITION);
    if (!f.menu)
        return FALSE;
    f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    Found f = Locate(hMenu, uPosition, uFlags & MF_BYPOSITION);
    if (!f.menu)
        return FALSE;
    // The handle is copied out because the erase below destroys the item that holds it.
    HMENU sub = (f.menu->items[f.index].flags & MF_POPUP) ? f.menu->items[f.index].sub : nullptr;
    f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU hMenu)
{
    MenuRec* m = Menu(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    MenuRec* m = Menu(hMenu);
    // The sign is tested before the cast, since a negative position would turn into a huge size_t.
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<size_t>(nPos)];
    if (it.flags & MF_POPUP)
        return static_cast<UINT>(-1);
    // A separator reports 0 whatever id it was stored with, while a pop-up or a bad position
    // reports -1.
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    Found f = Locate(hMenu, uId, uFlags & MF_BYPOSITION);
    if (!f.menu)
        return static_cast<UINT>(-1);
    const MenuItem& it = f.menu->items[f.index];
    UINT flags = it.flags & ~MF_POPUP;
    if (it.flags & MF_POPUP)
    {
        // A pop-up reports its item count in the high byte.
        MenuRec* sub = Menu(it.sub);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // Example: a grayed pop-up (MF_GRAYED is 1, MF_POPUP 0x10) with three items gives 0x311.
        // Only the low byte of its flags fits beside the count, so higher bits such as MF_DEFAULT
        // are not reported for pop-ups.
        return ((count & 0xFF) << 8) | (flags & 0xFF) | MF_POPUP;
    }
    return flags;
}

int GetMenuString(HMENU hMenu, UINT uIDItem, LPTSTR lpString, int cchMax, UINT flags)
{
    Found f = Locate(hMenu, uIDItem, flags & MF_BYPOSITION);
    if (!f.menu)
        return 0;
    const std::string& s = f.menu->items[f.index].text;
    // Without a buffer the call measures: it returns the full length in bytes, not counting the
    // terminating zero. CMenu::GetMenuString relies on this to size its buffer.
    if (!lpString || cchMax <= 0)
        return static_cast<int>(s.size());
    // One byte is kept for the terminating zero: "Open" with cchMax 3 copies "Op" and returns 2.
    size_t n = std::min<size_t>(s.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(lpString, s.data(), n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    MenuRec* m = Menu(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size())
        return nullptr;
    const MenuItem& it = m->items[static_cast<size_t>(nPos)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

// Returns the earlier state, MF_CHECKED or 0, or -1 when there is no such item. uCheck carries
// both the new state and the MF_BYPOSITION choice.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    Found f = Locate(hMenu, uIDCheckItem, uCheck & MF_BYPOSITION);
    if (!f.menu)
        return static_cast<DWORD>(-1);
    MenuItem& it = f.menu->items[f.index];
    DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    Found f = Locate(hMenu, uIDEnableItem, uEnable & MF_BYPOSITION);
    if (!f.menu)
        return -1;
    MenuItem& it = f.menu->items[f.index];
    BOOL old = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears whichever of the two was
    // set.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Checks one item of the range first to last and unchecks the others in it. Only this menu's own
// items take part, pop-ups are passed over, and items outside the range keep their state. With
// range 10 to 12 and check 11, items 10 and 12 lose their mark and 11 gets the radio one.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags)
{
    bool byPos = flags & MF_BYPOSITION;
    MenuRec* m = Menu(hmenu);
    if (!m)
        return FALSE;
    bool found = false;
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        MenuItem& it = m->items[i];
        UINT key = byPos ? static_cast<UINT>(i) : it.id;
        if ((it.flags & MF_POPUP) || key < first || key > last)
            continue;
        if (key == check)
        {
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        }
        else
        {
            // Only the check goes; MFT_RADIOCHECK stays, since it says how a mark is drawn, not
            // whether there is one.
            it.flags &= ~MF_CHECKED;
        }
    }
    return found ? TRUE : FALSE;
}

BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos)
{
    MenuRec* m = Menu(hMenu);
    if (!m)
        return FALSE;
    // A menu has one default item at most, so the old one is cleared before the new one is set.
    for (MenuItem& it : m->items)
        it.flags &= ~MF_DEFAULT;
    // -1 asks for no default item, so the clearing above was the whole job.
    if (uItem == static_cast<UINT>(-1))
        return TRUE;
    Found f = Locate(hMenu, uItem, fByPos != 0);
    if (!f.menu)
        return FALSE;
    f.menu->items[f.index].flags |= MF_DEFAULT;
    return TRUE;
}

// Fills in only the fields that fMask asks for and leaves the rest of the caller's structure
// alone.
BOOL GetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFO lpmii)
{
    Found f = Locate(hmenu, item, fByPosition != 0);
    if (!f.menu || !lpmii)
        return FALSE;
    const MenuItem& it = f.menu->items[f.index];
    constexpr UINT typeBits = MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK |
                              MF_SEPARATOR | MFT_RADIOCHECK | MFT_RIGHTORDER | MF_RIGHTJUSTIFY;
    if (lpmii->fMask & (MIIM_TYPE | MIIM_FTYPE))
        lpmii->fType = it.flags & typeBits;
    if (lpmii->fMask & MIIM_STATE)
        lpmii->fState = it.flags & (MFS_GRAYED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // A pop-up's stored id is just a -1 filler or whatever MIIM_ID set, so its sub-menu handle is
    // reported instead, the same value Locate accepts for a pop-up.
    if (lpmii->fMask & MIIM_ID)
        lpmii->wID =
            (it.flags & MF_POPUP) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(it.sub)) : it.id;
    if (lpmii->fMask & MIIM_SUBMENU)
        lpmii->hSubMenu = (it.flags & MF_POPUP) ? it.sub : nullptr;
    if (lpmii->fMask & MIIM_DATA)
        lpmii->dwItemData = it.data;
    if (lpmii->fMask & MIIM_BITMAP)
        lpmii->hbmpItem = it.bitmap;
    if (lpmii->fMask & (MIIM_TYPE | MIIM_STRING))
    {
        // MIIM_TYPE is the older mask that covers type and content at once, so dwTypeData follows
        // the type: a bitmap item returns its handle there, and owner-draw items and separators
        // leave it untouched. MIIM_STRING alone asks for the text whatever the type.
        if ((lpmii->fMask & MIIM_TYPE) && (it.flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)))
        {
            if (it.flags & MF_BITMAP)
                lpmii->dwTypeData = reinterpret_cast<LPTSTR>(it.bitmap);
        }
        else if (lpmii->dwTypeData && lpmii->cch > 0)
        {
            // On entry cch is the buffer size including the terminating zero, on return the length
            // copied. The test for cch above 0 keeps the subtraction from wrapping.
            size_t n = std::min<size_t>(it.text.size(), lpmii->cch - 1);
            std::memcpy(lpmii->dwTypeData, it.text.data(), n);
            lpmii->dwTypeData[n] = 0;
            lpmii->cch = static_cast<UINT>(n);
        }
        else
        {
            // With no buffer, cch returns the length needed, so a caller asks once, allocates cch
            // + 1 and asks again.
            lpmii->cch = static_cast<UINT>(it.text.size());
        }
    }
    return TRUE;
}

namespace
{
// Changes only what fMask names. That lets SetMenuItemInfo edit an existing item and
// InsertMenuItem build a new one, whose unnamed fields keep MenuItem's defaults.
void ApplyInfo(MenuItem& it, LPCMENUITEMINFO mii)
{
    constexpr UINT typeBits = MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK |
                              MF_SEPARATOR | MFT_RADIOCHECK | MFT_RIGHTORDER | MF_RIGHTJUSTIFY;
    if (mii->fMask & (MIIM_TYPE | MIIM_FTYPE))
    {
        it.flags = (it.flags & ~typeBits) | (mii->fType & typeBits);
        // A null text becomes an empty one, because a std::string must not be assigned a null
        // pointer.
        if ((mii->fMask & MIIM_TYPE) && !(mii->fType & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)))
            it.text = mii->dwTypeData ? mii->dwTypeData : "";
        if ((mii->fMask & MIIM_TYPE) && (mii->fType & MF_OWNERDRAW))
            it.data = reinterpret_cast<ULONG_PTR>(mii->dwTypeData);
    }
    if (mii->fMask & MIIM_STRING)
        it.text = mii->dwTypeData ? mii->dwTypeData : "";
    if (mii->fMask & MIIM_STATE)
        it.flags = (it.flags & ~(MFS_GRAYED | MF_CHECKED | MF_HILITE | MF_DEFAULT)) |
                   (mii->fState & (MFS_GRAYED | MF_CHECKED | MF_HILITE | MF_DEFAULT));
    if (mii->fMask & MIIM_ID)
        it.id = mii->wID;
    if (mii->fMask & MIIM_SUBMENU)
    {
        it.sub = mii->hSubMenu;
        // MF_POPUP follows from whether there is a sub-menu and is not among the type bits, so
        // changing an item's type cannot cut it off from its sub-menu.
        it.flags = mii->hSubMenu ? (it.flags | MF_POPUP) : (it.flags & ~MF_POPUP);
    }
    // Comes after the type step, so an explicit dwItemData wins over the owner-draw value taken
    // from dwTypeData.
    if (mii->fMask & MIIM_DATA)
        it.data = mii->dwItemData;
    if (mii->fMask & MIIM_BITMAP)
        it.bitmap = mii->hbmpItem;
}
} // namespace

BOOL SetMenuItemInfo(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFO lpmii)
{
    Found f = Locate(hmenu, item, fByPositon != 0);
    if (!f.menu || !lpmii)
        return FALSE;
    ApplyInfo(f.menu->items[f.index], lpmii);
    return TRUE;
}

BOOL InsertMenuItem(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFO lpmi)
{
    MenuRec* m = Menu(hmenu);
    if (!m || !lpmi)
        return FALSE;
    MenuItem it;
    ApplyInfo(it, lpmi);
    size_t pos = m->items.size();
    if (fByPosition)
        pos = std::min<size_t>(item, m->items.size());
    else if (Found f = Locate(hmenu, item, false); f.menu == m)
        pos = f.index;
    m->items.insert(m->items.begin() + static_cast<long>(pos), it);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    // The reserved argument and the rectangle are not passed on.
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

// ---- CMenu ----

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace pelvar::menu
{

namespace
{
// CMenu objects that took a handle through Attach. The map does not own the objects, but being
// listed here is what makes an object the owner of its menu: ~CMenu destroys the menu only then.
std::map<HMENU, CMenu*>& Permanent()
{
    static std::map<HMENU, CMenu*> m;
    return m;
}
// Wrappers that FromHandle made for handles no CMenu was attached to. The map owns these objects,
// and they do not own their menus.
std::map<HMENU, std::unique_ptr<CMenu>>& Temporary()
{
    static std::map<HMENU, std::unique_ptr<CMenu>> m;
    return m;
}
} // namespace

void ForgetWrappers(HMENU h)
{
    auto it = Temporary().find(h);
    if (it != Temporary().end())
    {
        std::unique_ptr<CMenu> temp = std::move(it->second);
        Temporary().erase(it);
        // Cleared before temp is deleted at the end of this block, so that ~CMenu finds no handle
        // and does nothing.
        temp->m_hMenu = nullptr;
    }
}

} // namespace pelvar::menu

CMenu::~CMenu()
{
    if (m_hMenu)
    {
        auto& perm = pelvar::menu::Permanent();
        auto it = perm.find(m_hMenu);
        if (it != perm.end() && it->second == this)
        {
            // The entry goes first, so that FromHandle can no longer return this dying object.
            perm.erase(it);
            ::DestroyMenu(m_hMenu);
        }
    }
}

// An attached CMenu comes before a temporary one, so callers get the program's own object, of its
// derived class if it has one. Otherwise each handle has one wrapper, and repeated calls return
// the same pointer until the menu is destroyed. Callers must not delete it.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    auto& perm = pelvar::menu::Permanent();
    if (auto it = perm.find(hMenu); it != perm.end())
        return it->second;
    auto& temp = pelvar::menu::Temporary();
    auto& slot = temp[hMenu];
    if (!slot)
    {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

// Looks up without creating: nullptr means that no CMenu is attached to the handle.
CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    auto& perm = pelvar::menu::Permanent();
    auto it = hMenu ? perm.find(hMenu) : perm.end();
    return it == perm.end() ? nullptr : it->second;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // An object that already has a menu is refused, since taking another would lose the first one.
    // A null handle is refused too, which is how LoadMenu reports a resource that failed to load.
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    pelvar::menu::Permanent()[hMenu] = this;
    return TRUE;
}

// Hands the menu back to the caller, who must now destroy it; this object's destructor will leave
// it alone.
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    if (h)
    {
        auto& perm = pelvar::menu::Permanent();
        // Removes the entry only if it is this object's own; a temporary wrapper has none, and
        // another object's must stay.
        if (auto it = perm.find(h); it != perm.end() && it->second == this)
            perm.erase(it);
    }
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    // Detaching first empties m_hMenu, so the destructor cannot destroy the menu a second time.
    HMENU h = Detach();
    return h ? ::DestroyMenu(h) : FALSE;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (n <= 0 && !::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags))
    {
        rString.Empty();
        return 0;
    }
    // One byte more than the measured length, for the terminating zero that the second call
    // writes.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    n = ::GetMenuString(m_hMenu, nIDItem, buf.data(), n + 1, nFlags);
    rString = buf.data();
    return n;
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, CWnd::SafeHwnd(pWnd), lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm)
{
    return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, CWnd::SafeHwnd(pWnd), lptpm);
}

// ---- the system menu ----

namespace
{

// Each window's own copy of the system menu, made when GetSystemMenu first asks for it. This map
// is the owner: a copy ends with a revert or with its window.
std::map<HWND, HMENU>& SystemMenus()
{
    static std::map<HWND, HMENU> menus;
    return menus;
}

} // namespace

namespace pelvar::win
{
// The window layer's teardown: a destroyed window's copy of the system menu goes with it.
void ForgetSystemMenu(HWND hWnd)
{
    auto& menus = SystemMenus();
    if (auto it = menus.find(hWnd); it != menus.end())
    {
        ::DestroyMenu(it->second);
        menus.erase(it);
    }
}
} // namespace pelvar::win

// Returns the window's copy, which the program may edit, and the same handle on every call until a
// revert. A revert destroys the copy and returns nullptr; the next call builds the standard items
// afresh, so a removed Close item is back then.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert)
{
    auto& menus = SystemMenus();
    auto it = menus.find(hWnd);
    if (bRevert)
    {
        if (it != menus.end())
        {
            ::DestroyMenu(it->second);
            menus.erase(it);
        }
        return nullptr;
    }
    if (it != menus.end())
        return it->second;
    // Checked before building, so that no entry is made for a handle whose window teardown would
    // never come to remove it.
    if (!::IsWindow(hWnd))
        return nullptr;
    HMENU hMenu = ::CreatePopupMenu();
    ::AppendMenu(hMenu, MF_STRING, SC_RESTORE, "还原(&R)");
    ::AppendMenu(hMenu, MF_STRING, SC_MOVE, "移动(&M)");
    ::AppendMenu(hMenu, MF_STRING, SC_SIZE, "大小(&S)");
    ::AppendMenu(hMenu, MF_STRING, SC_MINIMIZE, "最小化(&N)");
    ::AppendMenu(hMenu, MF_STRING, SC_MAXIMIZE, "最大化(&X)");
    ::AppendMenu(hMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(hMenu, MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
    menus[hWnd] = hMenu;
    return hMenu;
}

// The result is normally a temporary wrapper, which a later revert or the window's destruction
// deletes, so callers should not keep it. After a revert it is nullptr, as FromHandle gives for a
// null handle.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}
