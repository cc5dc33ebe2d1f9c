#pragma once
// Internal: the menu table behind HMENU, shared by the menu calls and pop-up tracking.
#include <string>
#include <vector>

#include "platform/win/user/Menu.h"

namespace pelvar::menu
{

struct MenuItem
{
    UINT flags = 0;      // MF_ type and state bits
    UINT id = 0;         // command id; -1 for a pop-up
    HMENU sub = nullptr; // pop-up items
    std::string text;    // GBK
    ULONG_PTR data = 0;  // owner-draw item data
    HBITMAP bitmap = nullptr;
};

struct MenuRec
{
    bool popup = false;
    std::vector<MenuItem> items;
};

struct Found
{
    MenuRec* menu = nullptr;
    size_t index = 0;
};

MenuRec* Menu(HMENU h);
// An item by position, or by command (searching sub-menus; a pop-up by its handle).
Found Locate(HMENU h, UINT item, bool byPosition);
// The item texts, one a line ("-" for a separator).
std::string ItemsText(HMENU h);
// The menu whose owner-drawn item a menu window is measuring (WM_MEASUREITEM does not say).
HMENU MenuBeingMeasured();
// Drops the temporary CMenu of a destroyed menu.
void ForgetWrappers(HMENU h);

} // namespace pelvar::menu
