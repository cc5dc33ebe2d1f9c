#pragma once
// The list box shared by "ListBox" and the drop-down list of "ComboBox".
#include <string>
#include <vector>

#include "platform/win/controls/qt/Control.h"

namespace pelvar::win
{

struct ListItem
{
    std::string text; // GBK
    ULONG_PTR data = 0;
    bool selected = false;
};

// Items, sorted insertion and searching as LB_* and CB_* define them.
class ListItems
{
public:
    // Returns the index, or -1 when index is out of range.
    int Insert(int index, const std::string& text, ULONG_PTR data);
    int Add(const std::string& text, ULONG_PTR data, bool sorted);
    bool Erase(int index);
    int Find(int after, const char* text, bool exact) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    ListItem& operator[](int i) { return m_items[static_cast<size_t>(i)]; }
    const ListItem& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
    void Clear() { m_items.clear(); }

    // The answers to the text and item-data messages that lists and combo boxes share; err
    // for an index out of range. A list without strings hands out its item data as the text.
    LRESULT CopyText(int i, LPARAM lParam, bool hasStrings, LRESULT err) const;
    LRESULT TextLength(int i, LRESULT err) const;
    LRESULT ItemData(int i, LRESULT err) const;
    LRESULT SetItemData(int i, LPARAM lParam, LRESULT ok, LRESULT err);

private:
    std::vector<ListItem> m_items;
};

// Private messages between a combo box and its drop-down list.
constexpr UINT kComboPick = WM_USER + 0x7E01;   // wParam index picked, -1 cancelled
constexpr UINT kComboAttach = WM_USER + 0x7E02; // lParam the combo box
constexpr UINT kComboTrack = WM_USER + 0x7E03;  // wParam index to show selected

// Creates the drop-down list of a combo box (a pop-up list box, hidden).
HWND CreateComboDropDown(HWND combo);
// The items a drop-down shows are the combo's own.
void SetDropDownItems(HWND dropDown, const ListItems& items, int cur);

} // namespace pelvar::win
