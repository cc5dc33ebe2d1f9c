#pragma once
// CNewMenu: pop-up menus whose items are owner-drawn from two skin bitmaps (normal and selected
// item) with the menu font and the skin's text colours, shown in menu windows that a per-thread
// hook finds, subclasses, strips of their frame and rounds.
//
// A caller constructs a CNewMenu, loads it, calls SetMenuSkin, shows a sub-menu with
// TrackPopupMenu and destroys it. The owner window, in its WM_INITMENUPOPUP handler after the
// default handling, records the pop-up with CNewMenu::SetMenuOpening and calls its Rebuild.
#include "platform/win/mfc/AfxWin.h"

class CImage;
class CNewMenu;

class CNewMenuItemData
{
public:
    CNewMenuItemData() = default;
    virtual ~CNewMenuItemData() = default;

    // The text as a menu shows it. Without a table the text is cut at its first tab; with one
    // (INVALID_ACCEL for the main frame's default table) the keys that give the item's command
    // are written after a tab, as "Ctrl+S". Pop-up items ignore the table.
    virtual CString GetString(HACCEL hAccel);
    virtual void SetString(LPCTSTR lpszText) { m_szMenuText = lpszText; }

    CString m_szMenuText;
    UINT m_nFlags = 0;
    // The command id, or the sub-menu handle of a pop-up item.
    UINT_PTR m_nID = 0;
    int m_nSyncFlag = 0;
};

// The accelerator table argument that means the main frame's default table.
#define INVALID_ACCEL (reinterpret_cast<HACCEL>(static_cast<INT_PTR>(-1)))

using MenuMeasureFn = void (CNewMenu::*)(LPMEASUREITEMSTRUCT);
using MenuDrawFn = void (CNewMenu::*)(LPDRAWITEMSTRUCT);

class CMenuTheme
{
public:
    CMenuTheme(DWORD dwThemeId, MenuMeasureFn pMeasure, MenuDrawFn pDraw)
        : m_dwThemeId(dwThemeId), m_pMeasureItem(pMeasure), m_pDrawItem(pDraw)
    {
    }
    virtual ~CMenuTheme() = default;

    // Takes the frame off the menu window.
    virtual BOOL OnInitWnd(HWND hWnd);
    // Tells the window's CNewMenu that its pop-up closes.
    virtual BOOL OnUnInitWnd(HWND hWnd);
    // Takes the height of the frame that OnInitWnd removed off the window's new size.
    virtual BOOL OnWindowPosChanging(HWND hWnd, LPWINDOWPOS pPos);

    DWORD m_dwThemeId;
    MenuMeasureFn m_pMeasureItem;
    MenuDrawFn m_pDrawItem;
};

class CNewMenuHook
{
public:
    struct CMenuHookData
    {
        int m_dwData = 0;   // the window's original style
        int m_dwDataEx = 0; // its original extended style
        HMENU m_hMenu = nullptr;
    };

    // Run at start-up (the first CNewMenu does it when nothing did) and at exit, while the
    // window layer is still up; installing throws CMemoryException when the hook cannot be set.
    static void Install();
    static void Remove();
    // The hook data of a menu window, null when the hook did not take it.
    static CMenuHookData* GetHookData(HWND hWnd);
};

class CNewMenu : public CMenu
{
    DECLARE_DYNAMIC(CNewMenu)
public:
    explicit CNewMenu(HMENU hParent = nullptr);
    ~CNewMenu() override;

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;

    virtual BOOL LoadMenu(UINT nIDResource);
    virtual BOOL LoadMenu(LPCTSTR lpszResourceName);
    virtual BOOL LoadMenu(HMENU hMenu);
    // Turns every item of this menu into an owner-drawn one, keeping the item data of the items
    // that did not change.
    virtual BOOL Rebuild();
    virtual BOOL OnUnInitPopupMenu() { return TRUE; }
    virtual BOOL DestroyMenu();

    // The images' pixels become the normal and selected item bitmaps (the images are left as
    // they are; a null or empty image keeps the bitmap in place); the colours are the normal and
    // checked text colours (0: the built-in ones). Makes the menu font on first use.
    static void SetMenuSkin(CImage* pNormal, CImage* pSelected, COLORREF clrText,
                            COLORREF clrChecked);
    // The pop-up being opened, recorded by its owner's WM_INITMENUPOPUP handler.
    static void SetMenuOpening(HMENU hMenu);
    static HMENU GetMenuOpening();

    HMENU GetParent() const { return m_hParent; }
    void SetParent(HMENU hParent) { m_hParent = hParent; }
    int GetItemDataCount() const { return static_cast<int>(m_MenuItemList.GetSize()); }
    CNewMenuItemData* GetItemData(int nIndex) const { return m_MenuItemList[nIndex]; }
    int GetSubMenuCount() const { return static_cast<int>(m_SubMenus.GetSize()); }

protected:
    // The first item data with that id not yet marked, marked now; null when there is none.
    CNewMenuItemData* FindUnused(UINT_PTR nID);

    // The widest label and the widest accelerator text of the items, in the menu font.
    struct TextWidths
    {
        int nLabel = 0;
        int nAccel = 0;
    };
    TextWidths MeasureTexts() const;
    // The last measure and what it was taken of.
    struct MeasuredTexts
    {
        bool bValid = false;
        LOGFONT font{};
        CString strTexts;
        TextWidths widths;
    };
    mutable MeasuredTexts m_measured;

    CArray<CNewMenuItemData*> m_MenuItemList;
    CArray<HMENU> m_SubMenus;
    HMENU m_hParent;
};
