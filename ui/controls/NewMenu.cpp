/*
 * Draws the items of pop-up menus itself and takes over the system windows that show them. Loading
 * a menu wraps its sub-menus in CNewMenu objects of their own, and rebuilding gives the items,
 * except bitmap ones, a data pointer that comes back when they are drawn. A thread hook sees menu
 * windows being created or sized; the handle recorded as opening ties such a window to its
 * CNewMenu, and from then on its messages pass through MenuWindowProc until it is destroyed. Skin
 * bitmaps, font, colours, hook and theme are shared by all menus through State(). Constructing any
 * CNewMenu resets the colours, so the skin must be set after the menu and its sub-menus exist.
 */
#include "ui/controls/NewMenu.h"

#include "platform/win/base/Exception.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Sync.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

IMPLEMENT_DYNAMIC(CNewMenu, CMenu)

namespace
{

// Window property that holds the menu window's former procedure. Its presence also marks a window
// as already subclassed.
const char kOldProcProp[] = "CoolMenu_oldProc";
// The class name of the system's pop-up menu windows.
const char kMenuClass[] = "#32768";
// Room between an accelerator text and the item's right edge.
const int kAccelMargin = 6;
// The label starts this far in from the item's left edge, and keeps as much room on its right.
const int kLabelIndent = 10;
// Least room between a label and the accelerator column.
const int kAccelGap = 16;

// The process-wide menu state, used on the user-interface thread.
struct MenuState
{
    CBitmap bmpNormal;
    CBitmap bmpSelected;
    CFont font;
    // Zero selects the built-in colours for both normal and checked items; clrChecked is then not
    // consulted.
    COLORREF clrText = 0;
    COLORREF clrChecked = 0;
    int nRounded = 1;
    // Waits here between the opening of a pop-up and the moment the hook ties it to a window,
    // which sets it back to null.
    HMENU hMenuOpening = nullptr;

    HHOOK hHook = nullptr;
    // Owns the themes; pCurrentTheme points at one of them and must be cleared whenever they are
    // deleted.
    std::vector<CMenuTheme*> themes;
    CMenuTheme* pCurrentTheme = nullptr;
    CCriticalSection lock; // guards the map
    // An entry lives from the subclassing of its window to that window's WM_NCDESTROY, which
    // erases and deletes it.
    std::map<HWND, CNewMenuHook::CMenuHookData*> hookData;
};

MenuState& State()
{
    static MenuState* s = new MenuState; // lives until exit; windows may outlive statics
    return *s;
}

CNewMenu* PermanentNewMenu(HMENU hMenu)
{
    // Looks only at objects attached to the handle, so no temporary CMenu is made. The result is
    // null both for a handle without an object and for a plain CMenu.
    return dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(hMenu));
}

// Copies an image's pixels into a bitmap of its size.
BOOL CopyImage(CImage* pImage, CBitmap& bitmap)
{
    if (!pImage || pImage->IsNull())
        return FALSE;
    const int w = pImage->GetWidth();
    const int h = pImage->GetHeight();
    HDC hScreen = ::GetDC(nullptr);
    // Compatible with the screen, not with the memory DC: a fresh memory DC holds a monochrome
    // bitmap, and a bitmap made to match it would lose the colours.
    HBITMAP hNew = ::CreateCompatibleBitmap(hScreen, w, h);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(nullptr, hScreen);
    // Either creation may have failed alone, so each handle is freed on its own. The caller's
    // bitmap has not been touched yet and stays usable.
    if (!hNew || !hMem)
    {
        if (hNew)
            ::DeleteObject(hNew);
        if (hMem)
            ::DeleteDC(hMem);
        return FALSE;
    }
    HGDIOBJ hOld = ::SelectObject(hMem, hNew);
    pImage->BitBlt(hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    // The old bitmap goes only now that the copy exists, and it must go before Attach, which
    // expects an empty object. From then on the CBitmap owns the new handle.
    bitmap.DeleteObject();
    bitmap.Attach(hNew);
    return TRUE;
}

SIZE BitmapSize(CBitmap& bitmap)
{
    BITMAP bm{};
    // Without a bitmap the size is 0 by 0, which leaves the width of an item to its texts alone.
    if (!bitmap.GetSafeHandle() || !bitmap.GetBitmap(&bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

LRESULT CALLBACK MenuWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

CNewMenuHook::CMenuHookData* FindData(HWND hWnd)
{
    // The lock covers the lookup, not the use of the result. The pointer stays valid until the
    // window's WM_NCDESTROY deletes it.
    MenuState& s = State();
    CSingleLock guard(&s.lock, TRUE);
    auto it = s.hookData.find(hWnd);
    return it == s.hookData.end() ? nullptr : it->second;
}

// Takes a menu window of a CNewMenu: subclasses it and strips its frame.
void CheckSubclassing(HWND hWnd)
{
    // "#32768" has 6 characters. The buffer takes 7 and the terminator, so a longer class name is
    // cut to 7 and fails the length test instead of passing for a match.
    char szClass[8] = {};
    if (::GetClassName(hWnd, szClass, sizeof(szClass)) != 6 ||
        std::strcmp(szClass, kMenuClass) != 0)
        return;
    MenuState& s = State();
    CNewMenuHook::CMenuHookData* pData = FindData(hWnd);
    if (!pData)
    {
        // The handle recorded by the owner window is preferred; the menu window itself is asked
        // only when nothing was recorded.
        HMENU hMenu = s.hMenuOpening;
        if (!hMenu)
        {
            hMenu = reinterpret_cast<HMENU>(::SendMessage(hWnd, MN_GETHMENU, 0, 0));
            s.hMenuOpening = hMenu;
        }
        // Menus that are not a CNewMenu keep their standard window and procedure.
        if (!PermanentNewMenu(hMenu))
            return;
        const auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC));
        if (proc && !::GetProp(hWnd, kOldProcProp))
        {
            ::SetProp(hWnd, kOldProcProp,
                      reinterpret_cast<HANDLE>(reinterpret_cast<intptr_t>(proc)));
            // Reads the property back to be sure it was stored. MenuWindowProc forwards to the
            // procedure kept there, so the window is not subclassed without it.
            if (::GetProp(hWnd, kOldProcProp) ==
                reinterpret_cast<HANDLE>(reinterpret_cast<intptr_t>(proc)))
            {
                ::GlobalAddAtom(kOldProcProp);
                pData = new CNewMenuHook::CMenuHookData;
                // The styles are saved before the theme changes them; OnInitWnd works from these
                // copies.
                pData->m_dwData = static_cast<int>(::GetWindowLong(hWnd, GWL_STYLE));
                pData->m_dwDataEx = static_cast<int>(::GetWindowLong(hWnd, GWL_EXSTYLE));
                pData->m_hMenu = s.hMenuOpening;
                // The handle is used up. Clearing it also keeps the block at the end of this
                // function from initialising the same window twice.
                s.hMenuOpening = nullptr;
                {
                    // The entry must be in the map before OnInitWnd runs, because the theme finds
                    // the saved styles through it.
                    CSingleLock guard(&s.lock, TRUE);
                    s.hookData[hWnd] = pData;
                }
                ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MenuWindowProc));
                if (s.pCurrentTheme)
                    s.pCurrentTheme->OnInitWnd(hWnd);
            }
        }
    }
    // A window that was taken earlier now shows another pop-up: it gets the new handle and has its
    // frame stripped again, with no second subclassing.
    if (s.hMenuOpening && pData)
    {
        pData->m_hMenu = s.hMenuOpening;
        s.hMenuOpening = nullptr;
        if (s.pCurrentTheme)
            s.pCurrentTheme->OnInitWnd(hWnd);
    }
}

LRESULT CALLBACK NewMenuHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    const auto* pCwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // This kind of hook runs before the window procedure gets the message, so a menu window is
    // taken before it handles its own WM_CREATE. Every call is passed on to the next hook,
    // whatever its code.
    if (nCode == HC_ACTION && pCwp &&
        (pCwp->message == WM_CREATE || pCwp->message == MN_SIZEWINDOW))
        CheckSubclassing(pCwp->hwnd);
    return ::CallNextHookEx(State().hHook, nCode, wParam, lParam);
}

LRESULT CALLBACK MenuWindowProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    MenuState& s = State();
    // Read before the switch, since WM_NCDESTROY removes the property and the message must still
    // reach the former procedure afterwards.
    const auto oldProc =
        reinterpret_cast<WNDPROC>(reinterpret_cast<intptr_t>(::GetProp(hWnd, kOldProcProp)));
    switch (nMsg)
    {
    case WM_SIZE:
        // A window region does not follow the window's size, so a new one is made for every
        // WM_SIZE.
        if (s.nRounded == 1)
        {
            // The window owns the region from here on.
            HRGN hRgn = ::CreateRoundRectRgn(0, 0, LOWORD(lParam), HIWORD(lParam), 5, 5);
            ::SetWindowRgn(hWnd, hRgn, TRUE);
        }
        break;
    // The theme edits the WINDOWPOS in place, and the former procedure then receives the changed
    // size.
    case WM_WINDOWPOSCHANGING:
        if (s.pCurrentTheme)
            s.pCurrentTheme->OnWindowPosChanging(hWnd, reinterpret_cast<LPWINDOWPOS>(lParam));
        break;
    case WM_NCDESTROY:
    {
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc));
        ::RemoveProp(hWnd, kOldProcProp);
        ::GlobalDeleteAtom(::GlobalFindAtom(kOldProcProp));
        // The theme is told first, while the map still leads from the window to its menu. The
        // entry is erased before the data is deleted, so that no lookup can return a dead pointer.
        if (CNewMenuHook::CMenuHookData* pData = FindData(hWnd))
        {
            if (s.pCurrentTheme)
                s.pCurrentTheme->OnUnInitWnd(hWnd);
            {
                CSingleLock guard(&s.lock, TRUE);
                s.hookData.erase(hWnd);
            }
            delete pData;
        }
        break;
    }
    case WM_PRINT:
        // The frame is not ours to print.
        nMsg = WM_PRINTCLIENT;
        break;
    default:
        break;
    }
    if (!oldProc)
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    return ::CallWindowProc(oldProc, hWnd, nMsg, wParam, lParam);
}

// An owner-drawn item keeps its text beside its item data, as a string the menu does not draw:
// the menu loop finds the item's "&" mnemonic in it when a key is typed.
void NewMenuKeepItemText(HMENU hMenu, UINT nPos, const CString& strText)
{
    // An item without text is left alone.
    if (strText.IsEmpty())
        return;
    MENUITEMINFO mii{};
    mii.cbSize = sizeof(mii);
    // Naming the string alone leaves the item's owner-drawn type and its item data as they are.
    mii.fMask = MIIM_STRING;
    mii.dwTypeData = const_cast<LPTSTR>(strText.GetString());
    ::SetMenuItemInfo(hMenu, nPos, TRUE, &mii);
}

} // namespace

// ---- CNewMenuItemData ----

CString CNewMenuItemData::GetString(HACCEL hAccel)
{
    CString strText = m_szMenuText;
    const int nTab = strText.Find('\t');
    // "Save\tCtrl+S" gives "Save" here. With a table, a text that already has a tab is returned
    // whole and the table is not searched.
    if ((m_nFlags & MF_POPUP) || !hAccel)
        return nTab >= 0 ? strText.Left(nTab) : strText;
    if (nTab >= 0)
        return strText;
    if (hAccel == INVALID_ACCEL)
    {
        CWnd* pMain = AfxGetMainWnd();
        CFrameWnd* pFrame = pMain && pMain->IsFrameWnd() ? static_cast<CFrameWnd*>(pMain) : nullptr;
        if (!pFrame)
            return strText;
        hAccel = pFrame->GetDefaultAccelerator();
    }
    // With a null buffer the call only returns the number of entries, which sizes the vector.
    const int nCount = ::CopyAcceleratorTable(hAccel, nullptr, 0);
    if (nCount <= 0)
        return strText;
    std::vector<ACCEL> table(static_cast<size_t>(nCount));
    ::CopyAcceleratorTable(hAccel, table.data(), nCount);
    CString strAccel;
    // A command may have several keys; they are joined in table order, as in "Ctrl+S, F2".
    for (const ACCEL& accel : table)
    {
        if (accel.cmd != m_nID)
            continue;
        if (!strAccel.IsEmpty())
            strAccel += ", ";
        if (accel.fVirt & FALT)
            strAccel += "Alt+";
        if (accel.fVirt & FCONTROL)
            strAccel += "Ctrl+";
        if (accel.fVirt & FSHIFT)
            strAccel += "Shift+";
        // GetKeyNameText expects the scan code in bits 16 to 23, as in a key message, so the
        // virtual key is mapped to a scan code and shifted. Scan code 0x1F becomes 0x1F0000.
        // Entries without FVIRTKEY hold a character and are appended directly.
        if (accel.fVirt & FVIRTKEY)
        {
            char szName[64] = {};
            ::GetKeyNameText(static_cast<LONG>(::MapVirtualKey(accel.key, 0) << 16), szName,
                             sizeof(szName));
            strAccel += szName;
        }
        else
        {
            strAccel += static_cast<char>(accel.key);
        }
    }
    if (strAccel.IsEmpty())
        return strText;
    return strText + "\t" + strAccel;
}

// ---- CMenuTheme ----

BOOL CMenuTheme::OnInitWnd(HWND hWnd)
{
    // The new styles come from the saved ones, not from the window's current ones, so running this
    // again for a reused window gives the same result.
    CNewMenuHook::CMenuHookData* pData = CNewMenuHook::GetHookData(hWnd);
    if (!pData)
        return FALSE;
    ::SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(pData->m_dwData & ~WS_BORDER));
    ::SetWindowLong(
        hWnd, GWL_EXSTYLE,
        static_cast<LONG>(pData->m_dwDataEx & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE)));
    return TRUE;
}

BOOL CMenuTheme::OnUnInitWnd(HWND hWnd)
{
    CNewMenuHook::CMenuHookData* pData = CNewMenuHook::GetHookData(hWnd);
    // The menu may have been destroyed before its window, so the stored handle is checked before
    // it is looked up.
    if (!pData || !::IsMenu(pData->m_hMenu))
        return FALSE;
    if (CNewMenu* pMenu = PermanentNewMenu(pData->m_hMenu))
        pMenu->OnUnInitPopupMenu();
    return TRUE;
}

BOOL CMenuTheme::OnWindowPosChanging(HWND, LPWINDOWPOS pPos)
{
    // With SWP_NOSIZE the cy field carries no new size and must not be changed.
    if (!pPos || (pPos->flags & SWP_NOSIZE))
        return FALSE;
    // With a border 1 pixel high this takes off 2 * 1 + 4 = 6, so a height of 200 becomes 194.
    pPos->cy -= 2 * ::GetSystemMetrics(SM_CYBORDER) + 4;
    return TRUE;
}

// ---- CNewMenuHook ----

void CNewMenuHook::Install()
{
    MenuState& s = State();
    CMenuTheme* pTheme = nullptr;
    // A repeated call finds the theme with id 1 and reuses it, and an installed hook is kept, so
    // calling this twice adds nothing.
    for (CMenuTheme* p : s.themes)
        if (p->m_dwThemeId == 1)
            pTheme = p;
    if (!pTheme)
    {
        pTheme = new CMenuTheme(1, &CNewMenu::MeasureItem, &CNewMenu::DrawItem);
        s.themes.push_back(pTheme);
    }
    s.pCurrentTheme = pTheme;
    if (!s.hHook)
    {
        // The hook covers the calling thread alone, so it has to be installed from the thread that
        // shows the menus. On failure the theme stays registered and Remove still frees it.
        s.hHook =
            ::SetWindowsHookEx(WH_CALLWNDPROC, NewMenuHookProc, nullptr, ::GetCurrentThreadId());
        if (!s.hHook)
            AfxThrowMemoryException();
    }
}

void CNewMenuHook::Remove()
{
    MenuState& s = State();
    for (CMenuTheme* p : s.themes)
        delete p;
    s.themes.clear();
    // MenuWindowProc tests this pointer before each use, so menu windows still open after the
    // themes are gone pass their messages on without them.
    s.pCurrentTheme = nullptr;
    if (s.hHook)
    {
        ::UnhookWindowsHookEx(s.hHook);
        // Null lets a CNewMenu constructed later install the hook again.
        s.hHook = nullptr;
    }
}

CNewMenuHook::CMenuHookData* CNewMenuHook::GetHookData(HWND hWnd)
{
    return FindData(hWnd);
}

// ---- CNewMenu ----

CNewMenu::CNewMenu(HMENU hParent) : m_hParent(hParent)
{
    // This also runs for every sub-menu that LoadMenu wraps, so colours set before loading are
    // lost. The bitmaps and the font are kept.
    MenuState& s = State();
    s.clrText = 0;
    s.clrChecked = 0;
    s.nRounded = 1;
    // Menus need the hook; the first menu installs it when start-up did not.
    if (!s.hHook)
        CNewMenuHook::Install();
}

CNewMenu::~CNewMenu()
{
    // Named with its class because a destructor does not dispatch to overrides of derived classes.
    // The base class would not free the item data or the sub-menu objects.
    CNewMenu::DestroyMenu();
}

void CNewMenu::SetMenuSkin(CImage* pNormal, CImage* pSelected, COLORREF clrText,
                           COLORREF clrChecked)
{
    MenuState& s = State();
    CopyImage(pNormal, s.bmpNormal);
    CopyImage(pSelected, s.bmpSelected);
    s.clrText = clrText;
    s.clrChecked = clrChecked;
    s.nRounded = 1;
    // The font is made once and outlives later skin changes.
    if (!s.font.GetSafeHandle())
    {
        LOGFONT lf{};
        // A positive height asks for a cell 12 units high, internal leading included.
        lf.lfHeight = 12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = 0;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = FF_SWISS;
        std::strcpy(lf.lfFaceName, "宋体");
        s.font.CreateFontIndirect(&lf);
    }
}

void CNewMenu::SetMenuOpening(HMENU hMenu)
{
    // The next menu window the hook takes consumes this value, so it has to be recorded for each
    // showing.
    State().hMenuOpening = hMenu;
}

HMENU CNewMenu::GetMenuOpening()
{
    return State().hMenuOpening;
}

BOOL CNewMenu::LoadMenu(UINT nIDResource)
{
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CNewMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    // A resource that cannot be loaded gives a null handle, which the overload below rejects with
    // FALSE.
    return LoadMenu(::LoadMenu(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CNewMenu::LoadMenu(HMENU hMenu)
{
    // After Attach this object owns the menu, and the handle leads back to it through
    // PermanentNewMenu.
    if (!::IsMenu(hMenu) || !Attach(hMenu))
        return FALSE;
    const int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        HMENU hSub = ::GetSubMenu(hMenu, i);
        if (!hSub)
            continue;
        // Only the handle is listed. The object is found again through PermanentNewMenu, and
        // DestroyMenu deletes it that way.
        auto* pSub = new CNewMenu(m_hMenu);
        m_SubMenus.Add(hSub);
        // Recursion wraps deeper levels too, each with the menu above it as its parent.
        pSub->LoadMenu(hSub);
    }
    // Comes after the sub-menus are attached, so that Rebuild can find their objects and set their
    // parent.
    Rebuild();
    return TRUE;
}

CNewMenuItemData* CNewMenu::FindUnused(UINT_PTR nID)
{
    for (INT_PTR i = 0; i < m_MenuItemList.GetSize(); ++i)
    {
        CNewMenuItemData* pData = m_MenuItemList[i];
        // Marking an entry as it is handed out lets items with equal ids each get their own, in
        // list order. Separators rely on this, as they all ask for id 0.
        if (pData->m_nID == nID && !pData->m_nSyncFlag)
        {
            pData->m_nSyncFlag = 1;
            return pData;
        }
    }
    return nullptr;
}

BOOL CNewMenu::Rebuild()
{
    if (!::IsMenu(m_hMenu))
        return FALSE;
    // Clears the marks of the previous run; otherwise FindUnused would find nothing and all item
    // data would be made anew.
    for (INT_PTR i = 0; i < m_MenuItemList.GetSize(); ++i)
        m_MenuItemList[i]->m_nSyncFlag = 0;

    CArray<CNewMenuItemData*> newList;
    // Runs until a position past the last item makes the query fail. Each turn adds one entry, so
    // an entry's index in the new list is its item's position in the menu.
    for (UINT nPos = 0;; ++nPos)
    {
        MENUITEMINFO mii{};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
        if (!::GetMenuItemInfo(m_hMenu, nPos, TRUE, &mii))
            break;
        // The item count in a pop-up's high byte can look like flags: 8 items give 0x800, the
        // value of MF_SEPARATOR.
        UINT nFlags = ::GetMenuState(m_hMenu, nPos, MF_BYPOSITION);
        if (nFlags == static_cast<UINT>(-1))
            break;
        // A pop-up reports its item count in the high byte: only the low byte is flags.
        if (nFlags & MF_POPUP)
            nFlags &= 0xFF;
        if (!(nFlags & MF_SYSMENU))
            nFlags |= mii.fType & (MFT_RIGHTJUSTIFY | MFT_RIGHTORDER);

        CNewMenuItemData* pData = nullptr;
        // Bitmap items are not made owner-drawn. They get an entry all the same, which keeps list
        // and menu in step.
        if (nFlags & MF_BITMAP)
        {
            pData = FindUnused(mii.wID);
            if (!pData)
            {
                pData = new CNewMenuItemData;
                pData->m_nFlags = nFlags;
                pData->m_nID = mii.wID;
            }
        }
        else if (nFlags & MF_POPUP)
        {
            HMENU hSub = ::GetSubMenu(m_hMenu, static_cast<int>(nPos));
            // A pop-up item has no command id of its own here, so its sub-menu handle identifies
            // it between runs.
            const auto nID = reinterpret_cast<UINT_PTR>(hSub);
            CString strText;
            GetMenuString(nPos, strText, MF_BYPOSITION);
            const UINT nNewFlags = (nFlags & ~(MF_SEPARATOR | MF_USECHECKBITMAPS)) | MF_POPUP |
                                   MF_OWNERDRAW | MF_BYPOSITION;
            pData = FindUnused(nID);
            if (pData)
            {
                // The menu may return no text for an item that is already owner-drawn; the text
                // kept from the earlier run then stays.
                if (!strText.IsEmpty())
                    pData->SetString(strText);
            }
            else
            {
                pData = new CNewMenuItemData;
                pData->m_nID = nID;
                pData->SetString(strText);
            }
            // Fresh flags, so that a state changed since the last showing is kept.
            pData->m_nFlags = nNewFlags;
            ::ModifyMenu(m_hMenu, nPos, pData->m_nFlags, nID, reinterpret_cast<LPCTSTR>(pData));
            // Must follow ModifyMenu, which gives the item a data pointer in place of its string.
            NewMenuKeepItemText(m_hMenu, nPos, pData->m_szMenuText);
            if (CNewMenu* pSub = PermanentNewMenu(hSub))
                pSub->m_hParent = m_hMenu;
        }
        else if (nFlags & MF_SEPARATOR)
        {
            pData = FindUnused(0);
            if (!pData)
            {
                pData = new CNewMenuItemData;
                pData->m_nID = 0;
            }
            pData->m_nFlags = nFlags | MF_OWNERDRAW | MF_BYPOSITION;
            ::ModifyMenu(m_hMenu, nPos, pData->m_nFlags, 0, reinterpret_cast<LPCTSTR>(pData));
        }
        else
        {
            CString strText;
            GetMenuString(nPos, strText, MF_BYPOSITION);
            pData = FindUnused(mii.wID);
            if (pData)
            {
                // As for pop-ups, an empty answer does not wipe the known text.
                if (!strText.IsEmpty())
                    pData->SetString(strText);
            }
            else
            {
                pData = new CNewMenuItemData;
                pData->m_nID = mii.wID;
                pData->SetString(strText);
            }
            pData->m_nFlags = nFlags | MF_OWNERDRAW | MF_BYPOSITION;
            ::ModifyMenu(m_hMenu, nPos, pData->m_nFlags, mii.wID, reinterpret_cast<LPCTSTR>(pData));
            NewMenuKeepItemText(m_hMenu, nPos, pData->m_szMenuText);
        }
        pData->m_nSyncFlag = 1;
        newList.Add(pData);
    }

    // Item data no item took any more.
    for (INT_PTR i = 0; i < m_MenuItemList.GetSize(); ++i)
    {
        // Deletion waits until the items point at their new or kept data. If command 102 was
        // replaced by 103, the entry of 101 is kept, 103 has a new one and that of 102 is deleted
        // here.
        CNewMenuItemData* pData = m_MenuItemList[i];
        bool bKept = false;
        for (INT_PTR j = 0; j < newList.GetSize() && !bKept; ++j)
            bKept = newList[j] == pData;
        if (!bKept)
            delete pData;
    }
    m_MenuItemList.RemoveAll();
    for (INT_PTR j = 0; j < newList.GetSize(); ++j)
        m_MenuItemList.Add(newList[j]);
    return TRUE;
}

BOOL CNewMenu::DestroyMenu()
{
    // Sub-menu objects go first and destroy their own menus. A handle whose object is already gone
    // gives null, and deleting null does nothing.
    for (INT_PTR i = m_SubMenus.GetSize() - 1; i >= 0; --i)
        delete PermanentNewMenu(m_SubMenus[i]);
    for (INT_PTR i = m_MenuItemList.GetSize() - 1; i >= 0; --i)
        delete m_MenuItemList[i];
    // With the lists empty, a second call, such as the destructor's after an explicit one, deletes
    // nothing twice.
    m_SubMenus.RemoveAll();
    m_MenuItemList.RemoveAll();
    return CMenu::DestroyMenu();
}

// Returns zero widths until SetMenuSkin has made the font. The result is cached in a mutable
// member, so the call from each drawn item costs a comparison instead of a new measurement.
CNewMenu::TextWidths CNewMenu::MeasureTexts() const
{
    TextWidths widths;
    MenuState& s = State();
    if (!s.font.GetSafeHandle())
        return widths;
    // Every item is measured and drawn with the widths of all: measured once for a set of texts
    // in one font, not once per item.
    CString strKey;
    // The line break keeps the texts apart in the key, so moving characters from one item to the
    // next changes it.
    for (INT_PTR i = 0; i < m_MenuItemList.GetSize(); ++i)
        if (const CNewMenuItemData* pData = m_MenuItemList[i];
            pData != nullptr && !(pData->m_nFlags & MF_SEPARATOR))
            strKey += pData->m_szMenuText + '\n';
    // The font by what it is, not by its handle: a skin change may give a new font the old
    // handle's number.
    LOGFONT lf{};
    ::GetObject(s.font.GetSafeHandle(), sizeof lf, &lf);
    if (m_measured.bValid && std::memcmp(&m_measured.font, &lf, sizeof lf) == 0 &&
        m_measured.strTexts == strKey)
        return m_measured.widths;
    HDC hDC = ::GetDC(nullptr);
    HGDIOBJ hOldFont = ::SelectObject(hDC, s.font.GetSafeHandle());
    // DT_CALCRECT computes the rectangle without drawing. The formats match those of DrawItem: in
    // a label "&" marks the mnemonic and takes no width, in an accelerator text it counts as a
    // character.
    auto measure = [hDC](const CString& strText, UINT nFormat)
    {
        RECT rc{0, 0, 0, 0};
        ::DrawText(hDC, strText, -1, &rc, nFormat | DT_SINGLELINE | DT_CALCRECT);
        return static_cast<int>(rc.right - rc.left);
    };
    for (INT_PTR i = 0; i < m_MenuItemList.GetSize(); ++i)
    {
        const CNewMenuItemData* pData = m_MenuItemList[i];
        if (pData == nullptr || (pData->m_nFlags & MF_SEPARATOR))
            continue;
        const CString& strText = pData->m_szMenuText;
        const int nTab = strText.Find('\t');
        // "Open\tCtrl+O" counts "Open" towards the label column and "Ctrl+O" towards the
        // accelerator column. The two maxima may come from different items.
        widths.nLabel =
            std::max(widths.nLabel, measure(nTab >= 0 ? strText.Left(nTab) : strText, 0));
        if (nTab >= 0)
            widths.nAccel = std::max(widths.nAccel, measure(strText.Mid(nTab + 1), DT_NOPREFIX));
    }
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(nullptr, hDC);
    m_measured = {true, lf, strKey, widths};
    return widths;
}

// The skin bitmap's width is the least; a menu whose widest label and widest accelerator do not
// fit it grows, so that neither is clipped nor drawn over the other.
void CNewMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    const SIZE size = BitmapSize(State().bmpNormal);
    const TextWidths widths = MeasureTexts();
    // A label of 60 and an accelerator of 40 need 10 + 60 + 16 + 40 + 6 = 132. Without
    // accelerators the same label needs 10 + 60 + 10 = 80.
    int nNeeded = kLabelIndent + widths.nLabel;
    nNeeded += widths.nAccel > 0 ? kAccelGap + widths.nAccel + kAccelMargin : kLabelIndent;
    // The system adds room for a check mark to the width of an owner-drawn item, so that much is
    // taken off beforehand, together with the borders.
    const int nWidth = std::max<int>(size.cx, nNeeded) - 2 * ::GetSystemMetrics(SM_CXBORDER) -
                       ::GetSystemMetrics(SM_CXMENUCHECK) - 3;
    // Clamped before the cast, since a negative width would turn into a huge unsigned one.
    lpMIS->itemWidth = static_cast<UINT>(std::max(nWidth, 0));
    lpMIS->itemHeight = static_cast<UINT>(size.cy);
}

void CNewMenu::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    MenuState& s = State();
    auto* pData = reinterpret_cast<CNewMenuItemData*>(lpDIS->itemData);
    // Nothing is drawn until both bitmaps and the font exist.
    if (!pData || !s.bmpNormal.GetSafeHandle() || !s.bmpSelected.GetSafeHandle() ||
        !s.font.GetSafeHandle())
        return;
    const HDC hDC = lpDIS->hDC;
    CBitmap& bitmap = (lpDIS->itemState & ODS_SELECTED) ? s.bmpSelected : s.bmpNormal;
    const SIZE size = BitmapSize(bitmap);
    HDC hMem = ::CreateCompatibleDC(hDC);
    HGDIOBJ hOldBitmap = ::SelectObject(hMem, bitmap.GetSafeHandle());
    const int nItemWidth = lpDIS->rcItem.right - lpDIS->rcItem.left;
    // A menu that grew beyond the skin stretches the bitmap sideways; its height is kept, as the
    // items take theirs from the normal bitmap.
    if (nItemWidth > size.cx)
        ::StretchBlt(hDC, lpDIS->rcItem.left, lpDIS->rcItem.top, nItemWidth, size.cy, hMem, 0, 0,
                     size.cx, size.cy, SRCCOPY);
    else
        ::BitBlt(hDC, lpDIS->rcItem.left, lpDIS->rcItem.top, size.cx, size.cy, hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOldBitmap);
    ::DeleteDC(hMem);

    RECT rcText = lpDIS->rcItem;
    rcText.left += kLabelIndent;
    ::OffsetRect(&rcText, 0, 1);
    HGDIOBJ hOldFont = ::SelectObject(hDC, s.font.GetSafeHandle());
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    // Disabled wins over checked, and its colour does not depend on the skin.
    COLORREF clr;
    if (lpDIS->itemState & ODS_DISABLED)
        clr = RGB(104, 36, 36);
    else if (s.clrText == 0)
        clr = (lpDIS->itemState & ODS_CHECKED) ? RGB(206, 206, 0) : RGB(255, 240, 225);
    else
        clr = (lpDIS->itemState & ODS_CHECKED) ? s.clrChecked : s.clrText;
    const COLORREF clrOld = ::SetTextColor(hDC, clr);
    // The label is centred; keys written after a tab go to the right edge, where a menu shows
    // them, instead of running on from the label.
    // In a menu with accelerators the labels centre in what the accelerator column leaves.
    const CString& strText = pData->m_szMenuText;
    const int nTab = strText.Find('\t');
    const TextWidths widths = MeasureTexts();
    RECT rcLabel = rcText;
    // In an item from 0 to 132 with an accelerator column of 40, the label's right edge is 132 - 6
    // - 40 - 16 = 70. Starting at 10, that leaves exactly the 60 of the example in MeasureItem.
    // The maximum keeps the rectangle from turning inside out in a narrow item.
    if (widths.nAccel > 0)
        rcLabel.right =
            std::max(rcLabel.left, rcText.right - kAccelMargin - widths.nAccel - kAccelGap);
    ::DrawText(hDC, nTab >= 0 ? strText.Left(nTab) : strText, -1, &rcLabel,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (nTab >= 0)
    {
        // Right-aligned at the item's edge less the margin: in the same example the keys end at
        // 126 and start no further left than 86.
        RECT rcAccel = rcText;
        rcAccel.right -= kAccelMargin;
        ::DrawText(hDC, strText.Mid(nTab + 1), -1, &rcAccel,
                   DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SetTextColor(hDC, clrOld);
    ::SetBkMode(hDC, nOldMode);
    ::SelectObject(hDC, hOldFont);
}
