// "SysListView32" in report view: rows of texts under a "SysHeader32" child that holds the
// column titles and widths. Rows are drawn with GDI, by the parent item by item
// (LVS_OWNERDRAWFIXED: WM_DRAWITEM) or with its help (NM_CUSTOMDRAW). Selection, focus and
// check boxes are item states; every change of an item goes to the parent as
// LVN_ITEMCHANGING (which may refuse it) and LVN_ITEMCHANGED. Mouse and keys select and tell
// the parent (NM_CLICK, NM_DBLCLK, NM_RCLICK, NM_RETURN, LVN_KEYDOWN); a click on a column
// title is LVN_COLUMNCLICK. The header's own notifications are passed on to the parent.
// The other views are laid out as a report without header.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/controls/qt/Control.h"
#include "platform/win/gdi/qt/GdiCore.h"

namespace pelvar::win
{

namespace
{

constexpr int kTextMargin = 6; // text keeps this far from a cell's edges
constexpr int kCheckSize = 13;
constexpr int kCheckArea = 18; // the check box's share of column 0

// Stands for LPSTR_TEXTCALLBACK in a cell: no text given as a C string can equal it.
const std::string kCallbackText(1, '\0');

std::string TextOf(LPCSTR s)
{
    if (s == LPSTR_TEXTCALLBACK)
        return kCallbackText;
    return s ? s : "";
}

struct Row
{
    std::vector<std::string> texts; // by column; GBK
    LPARAM data = 0;
    UINT state = 0;
    int image = 0;
    int indent = 0;
};

struct Column
{
    int fmt = LVCFMT_LEFT;
    int subItem = 0;
    int image = 0;
};

// A merge sort of positions by a comparison the program supplies: it stays within bounds and
// ends whatever the comparison answers (an inconsistent one only gives an odd order).
template <class Less> void MergeSort(std::vector<int>& v, Less less)
{
    std::vector<int> tmp(v.size());
    for (size_t width = 1; width < v.size(); width *= 2)
    {
        for (size_t lo = 0; lo < v.size(); lo += 2 * width)
        {
            size_t mid = std::min(lo + width, v.size()), hi = std::min(lo + 2 * width, v.size());
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                tmp[out++] = less(v[b], v[a]) ? v[b++] : v[a++];
            while (a < mid)
                tmp[out++] = v[a++];
            while (b < hi)
                tmp[out++] = v[b++];
        }
        v.swap(tmp);
    }
}

class ListViewControl : public Control
{
public:
    explicit ListViewControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int Count() const { return static_cast<int>(m_rows.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    int Columns() const { return static_cast<int>(m_cols.size()); }
    bool Report() const { return (Style() & LVS_TYPEMASK) == LVS_REPORT; }
    bool Checks() const { return (m_exStyle & LVS_EX_CHECKBOXES) != 0; }
    bool FullRow() const { return (m_exStyle & LVS_EX_FULLROWSELECT) != 0; }
    bool OwnerDraw() const { return Report() && (Style() & LVS_OWNERDRAWFIXED); }
    bool Selected(int i) const { return (m_rows[static_cast<size_t>(i)].state & LVIS_SELECTED); }

    // ---- geometry ----
    int RowHeight() const;
    int HeaderHeight() const;
    RECT ListArea() const; // below the header, left of the scroll bar
    int PerPage() const;   // whole rows a page shows
    bool HasScrollBar() const;
    ListScrollBar ScrollBar() const;
    int ColumnWidth(int c) const;
    int TotalWidth() const;
    RECT CellRect(int row, int col) const; // column 0: the whole of column 0
    RECT RowRect(int row) const;
    RECT LabelRect(int row) const; // column 0 less the check box
    bool ItemRect(int row, int code, RECT& out) const;
    void HitTest(LVHITTESTINFO& ht, bool subItems) const;
    void Layout();
    void SetTop(int top);
    void SetScrollX(int x);
    void EnsureVisible(int row);

    // ---- items ----
    // The cell's text; a callback cell asks the parent (LVN_GETDISPINFO) each time.
    std::string Text(int row, int col);
    LRESULT InsertItem(const LVITEM* item);
    BOOL DeleteItem(int row);
    void DeleteAll();
    BOOL SetItem(const LVITEM& item);
    BOOL GetItem(LVITEM& item);
    // Changes the state bits in mask; false when the parent refused or the row went away.
    bool ChangeState(int row, UINT state, UINT mask);
    LRESULT NotifyItem(UINT code, int row, UINT changed, UINT oldState, UINT newState);
    int NextItem(int start, UINT flags) const;
    void SelectOnly(int row);
    void SelectRange(int from, int to);
    void ToggleCheck(int row);
    void MoveFocus(int row, WPARAM keys);
    void Sort(LPARAM lParamSort, PFNLVCOMPARE compare, bool byIndex);
    int FindItem(int start, const LVFINDINFO& info);

    // ---- columns ----
    LRESULT InsertColumn(int index, const LVCOLUMN* col);
    BOOL DeleteColumn(int index);
    BOOL GetColumn(int index, LVCOLUMN& col) const;
    BOOL SetColumn(int index, const LVCOLUMN& col);
    BOOL SetColumnWidth(int index, int cx);

    // ---- input and painting ----
    void Click(UINT msg, WPARAM wParam, LPARAM lParam);
    void NotifyClick(UINT code, const LVHITTESTINFO& ht, WPARAM keys);
    void KeyDown(UINT vk);
    void MeasureRows();
    void Paint();
    void PaintRow(HDC hdc, int row, LRESULT listDraw, HFONT font);
    LRESULT CustomDraw(NMLVCUSTOMDRAW& cd, DWORD stage, HDC hdc, const RECT& rc, int row, int sub);
    void DrawCheck(HDC hdc, const RECT& cell, bool checked) const;
    COLORREF BackColor() const { return m_bk; }

    std::vector<Row> m_rows;
    std::vector<Column> m_cols;
    HWND m_header = nullptr;
    DWORD m_exStyle = 0;
    int m_top = 0;
    int m_scrollX = 0;
    int m_mark = -1;
    int m_rowHeight = 0; // 0: from the font; owner-drawn lists ask WM_MEASUREITEM
    COLORREF m_bk = 0;
    COLORREF m_text = 0;
    COLORREF m_textBk = CLR_DEFAULT;
    bool m_focus = false;
    LVHITTESTINFO m_down{}; // where the left button went down, for NM_CLICK on release
    bool m_downPending = false;
    LVHITTESTINFO m_rdown{};
    bool m_sorting = false;
};

// ---- geometry ----

int ListViewControl::RowHeight() const
{
    if (m_rowHeight > 0)
        return m_rowHeight;
    int h = 16;
    if (GdiObject* o = ObjOf(FontHandle(), GdiType::Font); o && o->fontInfo)
        h = o->fontInfo->height + 4;
    return Checks() ? std::max(h, kCheckSize + 4) : h;
}

int ListViewControl::HeaderHeight() const
{
    if (!m_header || !(GetWindowLongPtr(m_header, GWL_STYLE) & WS_VISIBLE))
        return 0;
    RECT rc;
    GetWindowRect(m_header, &rc);
    return rc.bottom - rc.top;
}

RECT ListViewControl::ListArea() const
{
    RECT rc{0, HeaderHeight(), ClientSize().width(), ClientSize().height()};
    if (HasScrollBar())
        rc.right -= ListScrollBar::kWidth;
    return rc;
}

int ListViewControl::PerPage() const
{
    const int h = ClientSize().height() - HeaderHeight();
    return std::max(0, h / RowHeight());
}

bool ListViewControl::HasScrollBar() const
{
    return !(Style() & LVS_NOSCROLL) && Count() > PerPage();
}

ListScrollBar ListViewControl::ScrollBar() const
{
    const int w = ClientSize().width();
    return ListScrollBar{{w - ListScrollBar::kWidth, HeaderHeight(), w, ClientSize().height()},
                         Count(),
                         std::max(1, PerPage()),
                         m_top};
}

int ListViewControl::ColumnWidth(int c) const
{
    if (!Report())
        return std::max(0, ClientSize().width());
    HDITEM item{};
    item.mask = HDI_WIDTH;
    if (!m_header || !SendMessage(m_header, HDM_GETITEM, static_cast<WPARAM>(c),
                                  reinterpret_cast<LPARAM>(&item)))
        return 0;
    return item.cxy;
}

int ListViewControl::TotalWidth() const
{
    if (!Report())
        return ClientSize().width();
    int w = 0;
    for (int c = 0; c < Columns(); ++c)
        w += ColumnWidth(c);
    return w;
}

RECT ListViewControl::RowRect(int row) const
{
    const int h = RowHeight();
    const int top = HeaderHeight() + (row - m_top) * h;
    return RECT{-m_scrollX, top, TotalWidth() - m_scrollX, top + h};
}

RECT ListViewControl::CellRect(int row, int col) const
{
    RECT rc = RowRect(row);
    if (!Report())
        return rc;
    int left = -m_scrollX;
    for (int c = 0; c < col; ++c)
        left += ColumnWidth(c);
    rc.left = left;
    rc.right = left + (col < Columns() ? ColumnWidth(col) : 0);
    return rc;
}

RECT ListViewControl::LabelRect(int row) const
{
    RECT rc = CellRect(row, 0);
    if (Checks())
        rc.left = std::min(rc.right, rc.left + kCheckArea);
    return rc;
}

bool ListViewControl::ItemRect(int row, int code, RECT& out) const
{
    if (!Valid(row))
        return false;
    switch (code)
    {
    case LVIR_BOUNDS:
        out = RowRect(row);
        return true;
    case LVIR_ICON:
    {
        RECT label = LabelRect(row);
        out = RECT{label.left, label.top, label.left, label.bottom};
        return true;
    }
    case LVIR_LABEL:
        out = LabelRect(row);
        return true;
    case LVIR_SELECTBOUNDS:
        out = FullRow() ? RowRect(row) : LabelRect(row);
        if (FullRow() && Checks())
            out.left = LabelRect(row).left;
        return true;
    }
    return false;
}

void ListViewControl::HitTest(LVHITTESTINFO& ht, bool subItems) const
{
    ht.iItem = -1;
    ht.iSubItem = 0;
    ht.flags = 0;
    const QSize size = ClientSize();
    if (ht.pt.y < HeaderHeight())
        ht.flags |= LVHT_ABOVE;
    if (ht.pt.y >= size.height())
        ht.flags |= LVHT_BELOW;
    if (ht.pt.x < 0)
        ht.flags |= LVHT_TOLEFT;
    if (ht.pt.x >= size.width())
        ht.flags |= LVHT_TORIGHT;
    if (ht.flags)
        return;
    int row = m_top + (ht.pt.y - HeaderHeight()) / RowHeight();
    int col = -1;
    for (int c = 0; c < std::max(1, Columns()); ++c)
    {
        RECT cell = CellRect(row, c);
        if (ht.pt.x >= cell.left && ht.pt.x < cell.right)
        {
            col = c;
            break;
        }
    }
    if (!Valid(row) || col < 0 || (HasScrollBar() && ht.pt.x >= ListArea().right))
    {
        ht.flags = LVHT_NOWHERE;
        return;
    }
    RECT label = LabelRect(row);
    if (col == 0 && Checks() && ht.pt.x < label.left)
        ht.flags = LVHT_ONITEMSTATEICON;
    else if (col == 0 || FullRow() || subItems)
        ht.flags = LVHT_ONITEMLABEL;
    else
    {
        ht.flags = LVHT_NOWHERE; // beside the label of a list that selects by label only
        return;
    }
    ht.iItem = row;
    ht.iSubItem = subItems ? col : 0;
}

void ListViewControl::Layout()
{
    if (!m_header)
        return;
    const bool shown = Report() && !(Style() & LVS_NOCOLUMNHEADER);
    if (!shown)
    {
        ShowWindow(m_header, SW_HIDE);
        return;
    }
    RECT rc{-m_scrollX, 0, ClientSize().width(), ClientSize().height()};
    WINDOWPOS pos{};
    HDLAYOUT layout{&rc, &pos};
    SendMessage(m_header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    if (!Alive() || !IsWindow(m_header))
        return;
    SetWindowPos(m_header, nullptr, pos.x, pos.y, pos.cx, pos.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetTop(m_top);
}

void ListViewControl::SetTop(int top)
{
    const int maxTop = std::max(0, Count() - std::max(1, PerPage()));
    top = std::clamp(top, 0, maxTop);
    if (top != m_top)
    {
        m_top = top;
        Invalidate();
    }
}

void ListViewControl::SetScrollX(int x)
{
    x = std::clamp(x, 0, std::max(0, TotalWidth() - ListArea().right));
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    Layout();
    Invalidate();
}

void ListViewControl::EnsureVisible(int row)
{
    if (!Valid(row))
        return;
    const int page = std::max(1, PerPage());
    if (row < m_top)
        SetTop(row);
    else if (row >= m_top + page)
        SetTop(row - page + 1);
}

// ---- items ----

std::string ListViewControl::Text(int row, int col)
{
    const Row& r = m_rows[static_cast<size_t>(row)];
    if (col < 0 || col >= static_cast<int>(r.texts.size()))
        return std::string();
    const std::string& text = r.texts[static_cast<size_t>(col)];
    if (text != kCallbackText)
        return text;
    char buf[260] = {};
    NMLVDISPINFO di{};
    di.hdr.code = LVN_GETDISPINFO;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = row;
    di.item.iSubItem = col;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    di.item.lParam = r.data;
    NotifyNM(di.hdr);
    const char* p = di.item.pszText;
    if (!Alive() || !p || p == LPSTR_TEXTCALLBACK)
        return std::string();
    // The parent fills the buffer or points at a text of its own.
    return p == buf ? std::string(buf, strnlen(buf, sizeof buf)) : std::string(p);
}

LRESULT ListViewControl::NotifyItem(UINT code, int row, UINT changed, UINT oldState, UINT newState)
{
    NMLISTVIEW nm{};
    nm.hdr.code = code;
    nm.iItem = row;
    nm.uChanged = changed;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    if (Valid(row))
        nm.lParam = m_rows[static_cast<size_t>(row)].data;
    return NotifyNM(nm.hdr);
}

bool ListViewControl::ChangeState(int row, UINT state, UINT mask)
{
    if (!Valid(row))
        return false;
    const UINT old = m_rows[static_cast<size_t>(row)].state;
    const UINT next = (old & ~mask) | (state & mask);
    if (next == old)
        return true;
    if (NotifyItem(LVN_ITEMCHANGING, row, LVIF_STATE, old, next) != 0 || !Alive() || !Valid(row))
        return false;
    m_rows[static_cast<size_t>(row)].state = next;
    Invalidate();
    // One focused item, and one selected item in a single-selection list.
    const UINT gained = next & ~old;
    UINT exclusive = gained & LVIS_FOCUSED;
    if (Style() & LVS_SINGLESEL)
        exclusive |= gained & LVIS_SELECTED;
    if (exclusive)
        for (int k = 0; k < Count() && Alive(); ++k)
            if (k != row && (m_rows[static_cast<size_t>(k)].state & exclusive))
                ChangeState(k, 0, exclusive);
    if (!Alive())
        return false;
    if (next & LVIS_SELECTED)
        m_mark = m_mark < 0 ? row : m_mark;
    NotifyItem(LVN_ITEMCHANGED, row, LVIF_STATE, old, next);
    return Alive() && Valid(row);
}

LRESULT ListViewControl::InsertItem(const LVITEM* item)
{
    if (!item || item->iSubItem != 0)
        return -1;
    Row r;
    r.texts.resize(static_cast<size_t>(std::max(1, Columns())));
    if (item->mask & LVIF_TEXT)
        r.texts[0] = TextOf(item->pszText);
    if (item->mask & LVIF_PARAM)
        r.data = item->lParam;
    if (item->mask & LVIF_IMAGE)
        r.image = item->iImage;
    if (item->mask & LVIF_INDENT)
        r.indent = item->iIndent;
    if (item->mask & LVIF_STATE)
        r.state = item->state & item->stateMask;
    if (Checks() && !(r.state & LVIS_STATEIMAGEMASK))
        r.state |= INDEXTOSTATEIMAGEMASK(1);
    int index = std::clamp(item->iItem, 0, Count());
    if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
    {
        const bool down = Style() & LVS_SORTDESCENDING;
        index = 0;
        while (index < Count())
        {
            int c = CompareNoCase(r.texts[0], Text(index, 0));
            if (down ? c > 0 : c < 0)
                break;
            ++index;
        }
    }
    const UINT exclusive =
        r.state & (LVIS_FOCUSED | ((Style() & LVS_SINGLESEL) ? LVIS_SELECTED : 0));
    if (exclusive)
        for (Row& other : m_rows)
            other.state &= ~exclusive;
    m_rows.insert(m_rows.begin() + index, std::move(r));
    if (m_mark >= index)
        ++m_mark;
    Invalidate();
    NotifyItem(LVN_INSERTITEM, index, 0, 0, 0);
    return index;
}

BOOL ListViewControl::DeleteItem(int row)
{
    if (!Valid(row) || m_sorting)
        return FALSE;
    NotifyItem(LVN_DELETEITEM, row, 0, 0, 0);
    if (!Alive() || !Valid(row))
        return FALSE;
    m_rows.erase(m_rows.begin() + row);
    if (m_mark == row)
        m_mark = -1;
    else if (m_mark > row)
        --m_mark;
    SetTop(m_top);
    Invalidate();
    return TRUE;
}

void ListViewControl::DeleteAll()
{
    if (m_sorting || m_rows.empty())
        return;
    // A parent that answers TRUE to LVN_DELETEALLITEMS wants no LVN_DELETEITEM per row.
    if (!NotifyItem(LVN_DELETEALLITEMS, -1, 0, 0, 0) && Alive())
        for (int i = 0; i < Count() && Alive(); ++i)
            NotifyItem(LVN_DELETEITEM, i, 0, 0, 0);
    if (!Alive())
        return;
    m_rows.clear();
    m_top = 0;
    m_mark = -1;
    Invalidate();
}

BOOL ListViewControl::GetItem(LVITEM& item)
{
    if (!Valid(item.iItem) || item.iSubItem < 0 || item.iSubItem >= std::max(1, Columns()))
        return FALSE;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACK &&
        item.cchTextMax > 0)
    {
        std::string s = Text(item.iItem, item.iSubItem);
        size_t n = std::min(s.size(), static_cast<size_t>(item.cchTextMax - 1));
        std::memcpy(item.pszText, s.data(), n);
        item.pszText[n] = '\0';
        if (!Valid(item.iItem)) // the parent dropped the row while it was asked for the text
            return FALSE;
    }
    const Row& r = m_rows[static_cast<size_t>(item.iItem)];
    if (item.iSubItem == 0)
    {
        if (item.mask & LVIF_STATE)
            item.state = r.state & item.stateMask;
        if (item.mask & LVIF_PARAM)
            item.lParam = r.data;
        if (item.mask & LVIF_IMAGE)
            item.iImage = r.image;
        if (item.mask & LVIF_INDENT)
            item.iIndent = r.indent;
    }
    return TRUE;
}

BOOL ListViewControl::SetItem(const LVITEM& item)
{
    const int row = item.iItem;
    if (!Valid(row) || item.iSubItem < 0 || item.iSubItem >= std::max(1, Columns()))
        return FALSE;
    // Texts, data and images change with the same two notifications as states.
    UINT changed = item.mask & (LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_INDENT);
    if (item.iSubItem > 0)
        changed &= LVIF_TEXT | LVIF_IMAGE;
    if (changed)
    {
        const UINT state = m_rows[static_cast<size_t>(row)].state;
        if (NotifyItem(LVN_ITEMCHANGING, row, changed, state, state) != 0 || !Alive() ||
            !Valid(row))
            return FALSE;
        Row& r = m_rows[static_cast<size_t>(row)];
        if (changed & LVIF_TEXT)
        {
            if (r.texts.size() <= static_cast<size_t>(item.iSubItem))
                r.texts.resize(static_cast<size_t>(item.iSubItem) + 1);
            r.texts[static_cast<size_t>(item.iSubItem)] = TextOf(item.pszText);
        }
        if (changed & LVIF_PARAM)
            r.data = item.lParam;
        if ((changed & LVIF_IMAGE) && item.iSubItem == 0)
            r.image = item.iImage;
        if (changed & LVIF_INDENT)
            r.indent = item.iIndent;
        Invalidate();
        NotifyItem(LVN_ITEMCHANGED, row, changed, state, state);
        if (!Alive() || !Valid(row))
            return FALSE;
    }
    if ((item.mask & LVIF_STATE) && item.iSubItem == 0)
        return ChangeState(row, item.state, item.stateMask);
    return TRUE;
}

int ListViewControl::NextItem(int start, UINT flags) const
{
    const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
    auto matches = [&](int i)
    {
        const UINT s = m_rows[static_cast<size_t>(i)].state;
        return ((want & LVNI_SELECTED) ? (s & LVIS_SELECTED) != 0 : true) &&
               ((want & LVNI_FOCUSED) ? (s & LVIS_FOCUSED) != 0 : true);
    };
    if (flags & LVNI_ABOVE)
    {
        for (int i = std::min(start, Count()) - 1; i >= 0; --i)
            if (matches(i))
                return i;
        return -1;
    }
    for (int i = std::max(start + 1, 0); i < Count(); ++i)
        if (matches(i))
            return i;
    return -1;
}

void ListViewControl::SelectOnly(int row)
{
    for (int k = 0; k < Count() && Alive(); ++k)
        if (k != row && Selected(k))
            ChangeState(k, 0, LVIS_SELECTED);
    if (Alive() && Valid(row))
        ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListViewControl::SelectRange(int from, int to)
{
    const int lo = std::min(from, to), hi = std::max(from, to);
    for (int k = 0; k < Count() && Alive(); ++k)
    {
        const bool in = k >= lo && k <= hi;
        if (in != Selected(k))
            ChangeState(k, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    if (Alive() && Valid(to))
        ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
}

void ListViewControl::ToggleCheck(int row)
{
    if (!Valid(row))
        return;
    const UINT index = (m_rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(row, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// Keyboard moves: the focus goes to row; without Ctrl the selection follows it (Shift: from the
// selection mark).
void ListViewControl::MoveFocus(int row, WPARAM keys)
{
    if (Count() == 0)
        return;
    row = std::clamp(row, 0, Count() - 1);
    const bool multi = !(Style() & LVS_SINGLESEL);
    if (multi && (keys & MK_SHIFT))
        SelectRange(m_mark < 0 ? row : m_mark, row);
    else if (multi && (keys & MK_CONTROL))
        ChangeState(row, LVIS_FOCUSED, LVIS_FOCUSED);
    else
    {
        SelectOnly(row);
        m_mark = row;
    }
    if (Alive())
        EnsureVisible(row);
}

void ListViewControl::Sort(LPARAM lParamSort, PFNLVCOMPARE compare, bool byIndex)
{
    if (!compare || m_sorting || Count() < 2)
        return;
    // The comparison sees the rows where they were before the sort (indexes and data alike);
    // the new order is put in place at the end, unless the rows changed meanwhile.
    std::vector<int> order(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        order[static_cast<size_t>(i)] = i;
    std::vector<LPARAM> keys;
    for (const Row& r : m_rows)
        keys.push_back(r.data);
    const size_t count = m_rows.size();
    m_sorting = true;
    MergeSort(order,
              [&](int a, int b)
              {
                  if (!Alive())
                      return false;
                  LPARAM ka = byIndex ? a : keys[static_cast<size_t>(a)];
                  LPARAM kb = byIndex ? b : keys[static_cast<size_t>(b)];
                  return compare(ka, kb, lParamSort) < 0;
              });
    if (!Alive())
        return;
    m_sorting = false;
    if (m_rows.size() != count)
        return;
    std::vector<Row> sorted;
    sorted.reserve(count);
    int mark = -1;
    for (size_t k = 0; k < count; ++k)
    {
        int from = order[k];
        if (from == m_mark)
            mark = static_cast<int>(k);
        sorted.push_back(std::move(m_rows[static_cast<size_t>(from)]));
    }
    m_rows.swap(sorted);
    m_mark = mark;
    Invalidate();
}

int ListViewControl::FindItem(int start, const LVFINDINFO& info)
{
    if (Count() == 0)
        return -1;
    const int first = std::max(start + 1, 0);
    const int steps = (info.flags & LVFI_WRAP) ? Count() : Count() - first;
    for (int k = 0; k < steps && Count() > 0; ++k)
    {
        const int i = (first + k) % Count();
        if (info.flags & LVFI_PARAM)
        {
            if (m_rows[static_cast<size_t>(i)].data == info.lParam)
                return i;
            continue;
        }
        if (!info.psz)
            return -1;
        const std::string key = info.psz;
        const bool partial = info.flags & LVFI_PARTIAL;
        if (CompareNoCase(Text(i, 0), key, partial ? key.size() : std::string::npos) == 0)
            return i;
    }
    return -1;
}

// ---- columns ----

LRESULT ListViewControl::InsertColumn(int index, const LVCOLUMN* col)
{
    if (!col || !m_header)
        return -1;
    index = std::clamp(index, 0, Columns());
    Column c;
    if (col->mask & LVCF_FMT)
        c.fmt = col->fmt;
    c.subItem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : index;
    if (col->mask & LVCF_IMAGE)
        c.image = col->iImage;
    HDITEM h{};
    h.mask = HDI_FORMAT | HDI_WIDTH;
    // The first column's text always starts at the left.
    h.fmt = HDF_STRING | (index == 0 ? HDF_LEFT : (c.fmt & LVCFMT_JUSTIFYMASK));
    h.cxy = (col->mask & LVCF_WIDTH) ? col->cx : 0;
    if ((col->mask & LVCF_TEXT) && col->pszText)
    {
        h.mask |= HDI_TEXT;
        h.pszText = col->pszText;
    }
    if (SendMessage(m_header, HDM_INSERTITEM, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&h)) < 0 ||
        !Alive())
        return -1;
    m_cols.insert(m_cols.begin() + index, c);
    // Sub-item texts are kept by column, so the texts right of a new column move along.
    if (index > 0)
        for (Row& r : m_rows)
            if (r.texts.size() > static_cast<size_t>(index))
                r.texts.insert(r.texts.begin() + index, std::string());
    Invalidate();
    return index;
}

BOOL ListViewControl::DeleteColumn(int index)
{
    if (index < 0 || index >= Columns())
        return FALSE;
    SendMessage(m_header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
    if (!Alive())
        return FALSE;
    m_cols.erase(m_cols.begin() + index);
    if (index > 0)
        for (Row& r : m_rows)
            if (r.texts.size() > static_cast<size_t>(index))
                r.texts.erase(r.texts.begin() + index);
    SetScrollX(m_scrollX);
    Invalidate();
    return TRUE;
}

BOOL ListViewControl::GetColumn(int index, LVCOLUMN& col) const
{
    if (index < 0 || index >= Columns())
        return FALSE;
    const Column& c = m_cols[static_cast<size_t>(index)];
    if (col.mask & LVCF_FMT)
        col.fmt = c.fmt;
    if (col.mask & LVCF_SUBITEM)
        col.iSubItem = c.subItem;
    if (col.mask & LVCF_IMAGE)
        col.iImage = c.image;
    if (col.mask & LVCF_ORDER)
        col.iOrder = index;
    HDITEM h{};
    h.mask = ((col.mask & LVCF_WIDTH) ? HDI_WIDTH : 0u) | ((col.mask & LVCF_TEXT) ? HDI_TEXT : 0u);
    h.pszText = col.pszText;
    h.cchTextMax = col.cchTextMax;
    if (h.mask && !SendMessage(m_header, HDM_GETITEM, static_cast<WPARAM>(index),
                               reinterpret_cast<LPARAM>(&h)))
        return FALSE;
    if (col.mask & LVCF_WIDTH)
        col.cx = h.cxy;
    return TRUE;
}

BOOL ListViewControl::SetColumn(int index, const LVCOLUMN& col)
{
    if (index < 0 || index >= Columns())
        return FALSE;
    Column& c = m_cols[static_cast<size_t>(index)];
    if (col.mask & LVCF_FMT)
        c.fmt = col.fmt;
    if (col.mask & LVCF_SUBITEM)
        c.subItem = col.iSubItem;
    if (col.mask & LVCF_IMAGE)
        c.image = col.iImage;
    HDITEM h{};
    if (col.mask & LVCF_FMT)
    {
        h.mask |= HDI_FORMAT;
        h.fmt = HDF_STRING | (index == 0 ? HDF_LEFT : (col.fmt & LVCFMT_JUSTIFYMASK));
    }
    if (col.mask & LVCF_WIDTH)
    {
        h.mask |= HDI_WIDTH;
        h.cxy = col.cx;
    }
    if ((col.mask & LVCF_TEXT) && col.pszText)
    {
        h.mask |= HDI_TEXT;
        h.pszText = col.pszText;
    }
    Invalidate();
    return !h.mask || SendMessage(m_header, HDM_SETITEM, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(&h));
}

BOOL ListViewControl::SetColumnWidth(int index, int cx)
{
    if (!Report())
        return FALSE;
    if (index < 0 || index >= Columns())
        return FALSE;
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER)
    {
        // As wide as the widest text of the column (and of its title with USEHEADER); the last
        // column with USEHEADER fills what is left of the window.
        HDC hdc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(hdc, FontHandle());
        auto widthOf = [&](const std::string& s)
        {
            SIZE size{};
            GetTextExtentPoint32(hdc, s.c_str(), static_cast<int>(s.size()), &size);
            return static_cast<int>(size.cx);
        };
        int w = 0;
        for (int i = 0; i < Count(); ++i)
            w = std::max(w, widthOf(Text(i, index)));
        w += 2 * kTextMargin + ((index == 0 && Checks()) ? kCheckArea : 0);
        if (cx == LVSCW_AUTOSIZE_USEHEADER)
        {
            char title[260] = {};
            HDITEM h{};
            h.mask = HDI_TEXT;
            h.pszText = title;
            h.cchTextMax = sizeof title;
            SendMessage(m_header, HDM_GETITEM, static_cast<WPARAM>(index),
                        reinterpret_cast<LPARAM>(&h));
            w = std::max(w, widthOf(title) + 2 * kTextMargin);
            if (index == Columns() - 1)
            {
                int left = 0;
                for (int c = 0; c < index; ++c)
                    left += ColumnWidth(c);
                w = std::max(w, ListArea().right - left);
            }
        }
        SelectObject(hdc, old);
        ReleaseDC(m_hwnd, hdc);
        cx = w;
    }
    HDITEM h{};
    h.mask = HDI_WIDTH;
    h.cxy = std::max(0, cx);
    Invalidate();
    return static_cast<BOOL>(SendMessage(m_header, HDM_SETITEM, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(&h)));
}

// ---- input ----

void ListViewControl::NotifyClick(UINT code, const LVHITTESTINFO& ht, WPARAM keys)
{
    NMITEMACTIVATE nm{};
    nm.hdr.code = code;
    nm.iItem = ht.iItem;
    nm.iSubItem = ht.iSubItem;
    nm.ptAction = ht.pt;
    if (Valid(ht.iItem))
    {
        nm.lParam = m_rows[static_cast<size_t>(ht.iItem)].data;
        nm.uNewState = nm.uOldState = m_rows[static_cast<size_t>(ht.iItem)].state;
    }
    nm.uKeyFlags =
        ((keys & MK_CONTROL) ? LVKF_CONTROL : 0u) | ((keys & MK_SHIFT) ? LVKF_SHIFT : 0u);
    NotifyNM(nm.hdr);
}

void ListViewControl::Click(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (GetFocus() != m_hwnd)
        SetFocus(m_hwnd);
    if (!Alive())
        return;
    LVHITTESTINFO ht{};
    ht.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (HasScrollBar() && ht.pt.x >= ListArea().right && ht.pt.y >= HeaderHeight())
    {
        SetTop(ScrollBar().PageTo(ht.pt.y));
        return;
    }
    HitTest(ht, true);
    const bool right = msg == WM_RBUTTONDOWN;
    const bool multi = !(Style() & LVS_SINGLESEL);
    const int row = ht.iItem;
    if (!right && row >= 0 && (ht.flags & LVHT_ONITEMSTATEICON))
        ToggleCheck(row);
    else if (row >= 0 && (ht.iSubItem == 0 || FullRow()))
    {
        if (right)
        {
            // A right click keeps a selection it falls into.
            if (!Selected(row))
                SelectOnly(row);
            else
                ChangeState(row, LVIS_FOCUSED, LVIS_FOCUSED);
            m_mark = row;
        }
        else if (multi && (wParam & MK_CONTROL))
        {
            ChangeState(row, (Selected(row) ? 0u : LVIS_SELECTED) | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
            m_mark = row;
        }
        else if (multi && (wParam & MK_SHIFT))
            SelectRange(m_mark < 0 ? row : m_mark, row);
        else
        {
            SelectOnly(row);
            m_mark = row;
        }
    }
    else if (!(wParam & (MK_CONTROL | MK_SHIFT)))
    {
        // A click beside the items drops the selection.
        for (int k = 0; k < Count() && Alive(); ++k)
            if (Selected(k))
                ChangeState(k, 0, LVIS_SELECTED);
        ht.iItem = -1;
    }
    if (!Alive())
        return;
    if (row >= 0 && ht.iSubItem > 0 && !FullRow())
        ht.iItem = row; // still the row the click was on, for the parent
    if (right)
    {
        m_rdown = ht;
        return;
    }
    if (msg == WM_LBUTTONDBLCLK)
    {
        m_downPending = false;
        NotifyClick(NM_DBLCLK, ht, wParam);
        if (Alive() && Valid(ht.iItem))
            NotifyClick(LVN_ITEMACTIVATE, ht, wParam);
        return;
    }
    m_down = ht;
    m_downPending = true;
    SetCapture(m_hwnd);
}

void ListViewControl::KeyDown(UINT vk)
{
    NMLVKEYDOWN nm{};
    nm.hdr.code = LVN_KEYDOWN;
    nm.wVKey = static_cast<WORD>(vk);
    NotifyNM(nm.hdr);
    if (!Alive())
        return;
    const WPARAM keys = ((GetKeyState(VK_SHIFT) & 0x8000) ? MK_SHIFT : 0) |
                        ((GetKeyState(VK_CONTROL) & 0x8000) ? MK_CONTROL : 0);
    const int focus = NextItem(-1, LVNI_FOCUSED);
    const int page = std::max(1, PerPage());
    switch (vk)
    {
    case VK_UP:
        MoveFocus(focus < 0 ? 0 : focus - 1, keys);
        break;
    case VK_DOWN:
        MoveFocus(focus < 0 ? 0 : focus + 1, keys);
        break;
    case VK_PRIOR:
        MoveFocus(focus - page + 1, keys);
        break;
    case VK_NEXT:
        MoveFocus(focus < 0 ? page - 1 : focus + page - 1, keys);
        break;
    case VK_HOME:
        MoveFocus(0, keys);
        break;
    case VK_END:
        MoveFocus(Count() - 1, keys);
        break;
    case VK_SPACE:
        if (Checks() && Valid(focus))
            ToggleCheck(focus);
        else if (Valid(focus) && !Selected(focus))
            ChangeState(focus, LVIS_SELECTED, LVIS_SELECTED);
        break;
    case VK_RETURN:
    {
        NMHDR hdr{};
        hdr.code = NM_RETURN;
        NotifyNM(hdr);
        if (Alive() && Valid(focus))
        {
            LVHITTESTINFO ht{};
            ht.iItem = focus;
            NotifyClick(LVN_ITEMACTIVATE, ht, keys);
        }
        break;
    }
    }
}

// ---- painting ----

void ListViewControl::MeasureRows()
{
    if (!OwnerDraw())
        return;
    m_rowHeight = 0;
    MEASUREITEMSTRUCT mi{
        ODT_LISTVIEW, static_cast<UINT>(Id()), 0, 0, static_cast<UINT>(RowHeight()), 0};
    if (HWND p = NotifyTarget())
        SendMessage(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    if (Alive() && mi.itemHeight > 0)
        m_rowHeight = static_cast<int>(mi.itemHeight);
}

LRESULT ListViewControl::CustomDraw(NMLVCUSTOMDRAW& cd, DWORD stage, HDC hdc, const RECT& rc,
                                    int row, int sub)
{
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = hdc;
    cd.nmcd.rc = rc;
    cd.iSubItem = sub;
    if (Valid(row))
    {
        const Row& r = m_rows[static_cast<size_t>(row)];
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        cd.nmcd.lItemlParam = r.data;
        cd.nmcd.uItemState = ((r.state & LVIS_SELECTED) ? CDIS_SELECTED : 0u) |
                             ((r.state & LVIS_FOCUSED) && m_focus ? CDIS_FOCUS : 0u) |
                             ((Style() & WS_DISABLED) ? CDIS_DISABLED : 0u);
    }
    return NotifyNM(cd.nmcd.hdr);
}

void ListViewControl::DrawCheck(HDC hdc, const RECT& cell, bool checked) const
{
    const int x = cell.left + (kCheckArea - kCheckSize) / 2;
    const int y = cell.top + (cell.bottom - cell.top - kCheckSize) / 2;
    RECT box{x, y, x + kCheckSize, y + kCheckSize};
    FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(hdc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    if (!checked)
        return;
    HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x + 3, y + 6, nullptr);
    LineTo(hdc, x + 5, y + 9);
    LineTo(hdc, x + 10, y + 3);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void ListViewControl::PaintRow(HDC hdc, int row, LRESULT listDraw, HFONT font)
{
    const RECT bounds = RowRect(row);
    const bool sel = Selected(row);
    const bool showSel = sel && (m_focus || (Style() & LVS_SHOWSELALWAYS));
    if (OwnerDraw())
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = static_cast<UINT>(row);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            (sel ? ODS_SELECTED : 0u) |
            (m_focus && (m_rows[static_cast<size_t>(row)].state & LVIS_FOCUSED) ? ODS_FOCUS : 0u) |
            ((Style() & WS_DISABLED) ? ODS_DISABLED : 0u);
        dis.hwndItem = m_hwnd;
        dis.hDC = hdc;
        dis.rcItem = bounds;
        dis.itemData = static_cast<ULONG_PTR>(m_rows[static_cast<size_t>(row)].data);
        if (HWND p = NotifyTarget())
            SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    const COLORREF defText = (Style() & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : m_text;
    NMLVCUSTOMDRAW cd{};
    cd.clrText = defText;
    cd.clrTextBk = m_textBk == CLR_DEFAULT ? m_bk : m_textBk;
    LRESULT itemDraw = CDRF_DODEFAULT;
    if (listDraw & CDRF_NOTIFYITEMDRAW)
    {
        itemDraw = CustomDraw(cd, CDDS_ITEMPREPAINT, hdc, bounds, row, 0);
        if (!Alive() || !Valid(row) || (itemDraw & CDRF_SKIPDEFAULT))
            return;
    }
    const COLORREF itemText = cd.clrText, itemBack = cd.clrTextBk;
    // With CDRF_NEWFONT the font the parent selected into the DC stays.
    if (!(itemDraw & CDRF_NEWFONT))
        SelectObject(hdc, font);
    const int columns = std::max(1, Columns());
    const bool checked =
        ((m_rows[static_cast<size_t>(row)].state & LVIS_STATEIMAGEMASK) >> 12) == 2;
    for (int c = 0; c < columns; ++c)
    {
        RECT cell = CellRect(row, c);
        if (cell.left >= ListArea().right)
            break;
        if (cell.right <= 0)
            continue;
        COLORREF text = itemText, back = itemBack;
        if (itemDraw & CDRF_NOTIFYSUBITEMDRAW)
        {
            cd.clrText = itemText;
            cd.clrTextBk = itemBack;
            LRESULT r = CustomDraw(cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, hdc, cell, row, c);
            if (!Alive() || !Valid(row))
                return;
            if (r & CDRF_SKIPDEFAULT)
                continue;
            text = cd.clrText;
            back = cd.clrTextBk;
        }
        RECT label = cell;
        if (c == 0 && Checks())
        {
            DrawCheck(hdc, cell, checked);
            label.left = std::min(cell.right, cell.left + kCheckArea);
        }
        const bool highlight = showSel && (c == 0 || FullRow());
        if (highlight)
        {
            FillRect(hdc, &label, GetSysColorBrush(m_focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            text = GetSysColor(m_focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        }
        else if (back != CLR_NONE && back != m_bk)
        {
            HBRUSH b = CreateSolidBrush(back);
            FillRect(hdc, &label, b);
            DeleteObject(b);
        }
        SetTextColor(hdc, text);
        const int fmt =
            c == 0 ? LVCFMT_LEFT : (m_cols[static_cast<size_t>(c)].fmt & LVCFMT_JUSTIFYMASK);
        const UINT align = fmt == LVCFMT_RIGHT    ? DT_RIGHT
                           : fmt == LVCFMT_CENTER ? DT_CENTER
                                                  : DT_LEFT;
        RECT tr{label.left + (c == 0 && Checks() ? 2 : kTextMargin), label.top,
                label.right - kTextMargin, label.bottom};
        const std::string s = Text(row, c);
        if (!Alive() || !Valid(row))
            return;
        DrawText(hdc, s.c_str(), static_cast<int>(s.size()), &tr,
                 align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (m_focus && (m_rows[static_cast<size_t>(row)].state & LVIS_FOCUSED))
    {
        RECT focus = FullRow() ? bounds : LabelRect(row);
        if (FullRow() && Checks())
            focus.left = LabelRect(row).left;
        DrawFocusRect(hdc, &focus);
    }
    if (itemDraw & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(cd, CDDS_ITEMPOSTPAINT, hdc, bounds, row, 0);
}

void ListViewControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    const QSize size = ClientSize();
    RECT all{0, 0, size.width(), size.height()};
    HBRUSH back = CreateSolidBrush(m_bk);
    FillRect(hdc, &all, back);
    DeleteObject(back);
    HFONT font = FontHandle();
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    NMLVCUSTOMDRAW cd{};
    LRESULT listDraw =
        OwnerDraw() ? CDRF_DODEFAULT : CustomDraw(cd, CDDS_PREPAINT, hdc, all, -1, 0);
    if (!Alive())
        return;
    const RECT area = ListArea();
    if (!(listDraw & CDRF_SKIPDEFAULT))
    {
        const int h = RowHeight();
        for (int row = m_top; row < Count(); ++row)
        {
            if (HeaderHeight() + (row - m_top) * h >= area.bottom)
                break;
            PaintRow(hdc, row, listDraw, font);
            if (!Alive())
                return;
        }
        if (Report() && (m_exStyle & LVS_EX_GRIDLINES))
        {
            // Lines under every row place and right of every column, down the whole list.
            HBRUSH line = GetSysColorBrush(COLOR_BTNFACE);
            const int top = HeaderHeight();
            for (int y = top + h - 1; y < area.bottom; y += h)
            {
                RECT r{area.left, y, area.right, y + 1};
                FillRect(hdc, &r, line);
            }
            int x = -m_scrollX;
            for (int c = 0; c < Columns(); ++c)
            {
                x += ColumnWidth(c);
                RECT r{x - 1, top, x, area.bottom};
                FillRect(hdc, &r, line);
            }
        }
        if (HasScrollBar())
            ScrollBar().Paint(hdc);
    }
    if (listDraw & CDRF_NOTIFYPOSTPAINT)
    {
        CustomDraw(cd, CDDS_POSTPAINT, hdc, all, -1, 0);
        if (!Alive())
            return;
    }
    SelectObject(hdc, oldFont);
    EndPaint(m_hwnd, &ps);
}

LRESULT ListViewControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        m_bk = GetSysColor(COLOR_WINDOW);
        m_text = GetSysColor(COLOR_WINDOWTEXT);
        DWORD headerStyle = WS_CHILD | HDS_HORZ | HDS_FULLDRAG;
        if (!(Style() & LVS_NOSORTHEADER))
            headerStyle |= HDS_BUTTONS;
        m_header = CreateWindowEx(0, WC_HEADER, "", headerStyle, 0, 0, 0, 0, m_hwnd, nullptr,
                                  nullptr, nullptr);
        if (!Alive())
            return -1;
        MeasureRows();
        Layout();
        return Default(msg, wParam, lParam);
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
    {
        LRESULT r = Control::WndProc(msg, wParam, lParam);
        Layout();
        SetScrollX(m_scrollX);
        return r;
    }
    case WM_SETFONT:
    {
        LRESULT r = Control::WndProc(msg, wParam, lParam);
        if (m_header)
            SendMessage(m_header, WM_SETFONT, wParam, lParam);
        MeasureRows();
        Layout();
        return r;
    }
    case WM_STYLECHANGED:
        Layout();
        Invalidate();
        return Default(msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    {
        m_focus = msg == WM_SETFOCUS;
        Invalidate();
        NMHDR hdr{};
        hdr.code = m_focus ? NM_SETFOCUS : NM_KILLFOCUS;
        NotifyNM(hdr);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        Click(msg, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
    {
        const bool click = m_downPending;
        m_downPending = false;
        if (GetCapture() == m_hwnd)
            ReleaseCapture();
        if (click)
            NotifyClick(NM_CLICK, m_down, wParam);
        return 0;
    }
    case WM_RBUTTONUP:
        NotifyClick(NM_RCLICK, m_rdown, wParam);
        if (!Alive())
            return 0;
        return Default(msg, wParam, lParam);
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != m_hwnd)
            m_downPending = false;
        return 0;
    case WM_KEYDOWN:
        KeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        SetTop(m_top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_VSCROLL:
    {
        const int page = std::max(1, PerPage());
        switch (LOWORD(wParam))
        {
        case SB_LINEUP:
            SetTop(m_top - 1);
            break;
        case SB_LINEDOWN:
            SetTop(m_top + 1);
            break;
        case SB_PAGEUP:
            SetTop(m_top - page);
            break;
        case SB_PAGEDOWN:
            SetTop(m_top + page);
            break;
        case SB_TOP:
            SetTop(0);
            break;
        case SB_BOTTOM:
            SetTop(Count());
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            SetTop(static_cast<short>(HIWORD(wParam)));
            break;
        }
        return 0;
    }
    case WM_HSCROLL:
        switch (LOWORD(wParam))
        {
        case SB_LINELEFT:
            SetScrollX(m_scrollX - 8);
            break;
        case SB_LINERIGHT:
            SetScrollX(m_scrollX + 8);
            break;
        case SB_PAGELEFT:
            SetScrollX(m_scrollX - ListArea().right);
            break;
        case SB_PAGERIGHT:
            SetScrollX(m_scrollX + ListArea().right);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            SetScrollX(static_cast<short>(HIWORD(wParam)));
            break;
        }
        return 0;
    case WM_NOTIFY:
    {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (!hdr || hdr->hwndFrom != m_header)
            return 0;
        // The parent hears its list's header too; its answer (refusing a change) counts.
        HWND parent = NotifyTarget();
        LRESULT r = parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
        if (!Alive())
            return r;
        auto* nm = reinterpret_cast<NMHEADER*>(lParam);
        if (hdr->code == HDN_ITEMCLICK && !(Style() & LVS_NOSORTHEADER))
        {
            NMLISTVIEW lv{};
            lv.hdr.code = LVN_COLUMNCLICK;
            lv.iItem = -1;
            lv.iSubItem = nm->iItem;
            NotifyNM(lv.hdr);
        }
        else if (hdr->code == HDN_ITEMCHANGED)
        {
            SetScrollX(m_scrollX);
            Invalidate();
        }
        else if (hdr->code == HDN_DIVIDERDBLCLICK && !r)
            SetColumnWidth(nm->iItem, LVSCW_AUTOSIZE);
        return r;
    }
    case WM_DRAWITEM:
    {
        // Owner-drawn column titles are the parent's to draw.
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        HWND parent = NotifyTarget();
        if (!dis || dis->hwndItem != m_header || !parent)
            return FALSE;
        return SendMessage(parent, WM_DRAWITEM, wParam, lParam);
    }

    // ---- items ----
    case LVM_GETITEMCOUNT:
        return Count();
    case LVM_INSERTITEM:
        return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        if (m_sorting)
            return FALSE;
        DeleteAll();
        return TRUE;
    case LVM_GETITEM:
        return lParam ? GetItem(*reinterpret_cast<LVITEM*>(lParam)) : FALSE;
    case LVM_SETITEM:
        return lParam ? SetItem(*reinterpret_cast<const LVITEM*>(lParam)) : FALSE;
    case LVM_SETITEMTEXT:
    {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in)
            return FALSE;
        LVITEM item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(wParam);
        item.iSubItem = in->iSubItem;
        item.pszText = in->pszText;
        return SetItem(item);
    }
    case LVM_GETITEMTEXT:
    {
        auto* out = reinterpret_cast<LVITEM*>(lParam);
        const int row = static_cast<int>(wParam);
        if (!out || !Valid(row) || !out->pszText || out->cchTextMax <= 0)
            return 0;
        LVITEM item = *out;
        item.mask = LVIF_TEXT;
        item.iItem = row;
        if (!GetItem(item))
        {
            out->pszText[0] = '\0';
            return 0;
        }
        return static_cast<LRESULT>(std::strlen(out->pszText));
    }
    case LVM_SETITEMSTATE:
    {
        const auto* in = reinterpret_cast<const LVITEM*>(lParam);
        if (!in)
            return FALSE;
        const int row = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (row == -1)
        {
            for (int k = 0; k < Count() && Alive(); ++k)
                ChangeState(k, in->state, in->stateMask);
            return TRUE;
        }
        return ChangeState(row, in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE:
    {
        const int row = static_cast<int>(wParam);
        return Valid(row) ? (m_rows[static_cast<size_t>(row)].state & static_cast<UINT>(lParam))
                          : 0;
    }
    case LVM_GETNEXTITEM:
        return NextItem(static_cast<int>(static_cast<INT_PTR>(wParam)),
                        static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT:
    {
        int n = 0;
        for (int k = 0; k < Count(); ++k)
            n += Selected(k) ? 1 : 0;
        return n;
    }
    case LVM_GETSELECTIONMARK:
        return m_mark;
    case LVM_SETSELECTIONMARK:
    {
        const int old = m_mark;
        const int mark = static_cast<int>(lParam);
        m_mark = Valid(mark) ? mark : -1;
        return old;
    }
    case LVM_FINDITEM:
    {
        const auto* info = reinterpret_cast<const LVFINDINFO*>(lParam);
        return info ? FindItem(static_cast<int>(static_cast<INT_PTR>(wParam)), *info) : -1;
    }
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        Sort(static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam),
             msg == LVM_SORTITEMSEX);
        return TRUE;
    case LVM_SETITEMCOUNT:
        m_rows.reserve(static_cast<size_t>(std::min<WPARAM>(wParam, 1u << 20)));
        return TRUE;

    // ---- columns ----
    case LVM_INSERTCOLUMN:
        return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN:
        return DeleteColumn(static_cast<int>(wParam));
    case LVM_GETCOLUMN:
        return lParam ? GetColumn(static_cast<int>(wParam), *reinterpret_cast<LVCOLUMN*>(lParam))
                      : FALSE;
    case LVM_SETCOLUMN:
        return lParam
                   ? SetColumn(static_cast<int>(wParam), *reinterpret_cast<const LVCOLUMN*>(lParam))
                   : FALSE;
    case LVM_GETCOLUMNWIDTH:
    {
        const int c = static_cast<int>(wParam);
        return c >= 0 && c < std::max(1, Columns()) ? ColumnWidth(c) : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        return SetColumnWidth(static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(m_header);

    // ---- looks and places ----
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    {
        const DWORD old = m_exStyle;
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        if ((m_exStyle ^ old) & LVS_EX_CHECKBOXES)
            for (Row& r : m_rows)
                r.state =
                    (r.state & ~LVIS_STATEIMAGEMASK) | (Checks() ? INDEXTOSTATEIMAGEMASK(1) : 0u);
        SetTop(m_top);
        Invalidate();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return m_exStyle;
    case LVM_GETBKCOLOR:
        return m_bk;
    case LVM_SETBKCOLOR:
        m_bk = static_cast<COLORREF>(lParam) == CLR_NONE ? GetSysColor(COLOR_WINDOW)
                                                         : static_cast<COLORREF>(lParam);
        Invalidate();
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return m_text;
    case LVM_SETTEXTCOLOR:
        m_text = static_cast<COLORREF>(lParam);
        Invalidate();
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return m_textBk == CLR_DEFAULT ? m_bk : m_textBk;
    case LVM_SETTEXTBKCOLOR:
        m_textBk = static_cast<COLORREF>(lParam);
        Invalidate();
        return TRUE;
    case LVM_GETTOPINDEX:
        return m_top;
    case LVM_GETCOUNTPERPAGE:
        return PerPage();
    case LVM_ENSUREVISIBLE:
        if (!Valid(static_cast<int>(wParam)))
            return FALSE;
        EnsureVisible(static_cast<int>(wParam));
        return TRUE;
    case LVM_SCROLL:
    {
        const int dy = static_cast<int>(lParam);
        const int h = RowHeight();
        int rows = dy / h;
        if (rows == 0 && dy != 0)
            rows = dy > 0 ? 1 : -1;
        SetTop(m_top + rows);
        SetScrollX(m_scrollX + static_cast<int>(wParam));
        return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        Invalidate();
        return TRUE;
    case LVM_GETITEMRECT:
    {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        return rc && ItemRect(static_cast<int>(wParam), rc->left, *rc);
    }
    case LVM_GETSUBITEMRECT:
    {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        const int row = static_cast<int>(wParam);
        if (!rc || !Valid(row))
            return FALSE;
        const int sub = rc->top, code = rc->left;
        if (sub < 0 || sub >= std::max(1, Columns()))
            return FALSE;
        // Sub-item 0 stands for the whole row, as the system's list does.
        if (sub == 0)
            return ItemRect(row, code, *rc);
        *rc = CellRect(row, sub);
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
    {
        auto* ht = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!ht)
            return -1;
        HitTest(*ht, msg == LVM_SUBITEMHITTEST);
        return ht->iItem;
    }
    }
    return Control::WndProc(msg, wParam, lParam);
}

} // namespace

void RegisterListViewClass()
{
    RegisterControlClass(WC_LISTVIEW, ControlProc<ListViewControl>, CS_DBLCLKS, IDC_ARROW);
}

} // namespace pelvar::win
