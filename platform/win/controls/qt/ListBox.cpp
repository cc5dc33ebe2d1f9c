// "ListBox": items drawn with GDI (or by the parent with WM_DRAWITEM), one or many selected,
// a simple vertical scroll bar. The same control is the drop-down list of a combo box.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/controls/qt/ListBox.h"

namespace pelvar::win
{

namespace
{

class ListBoxControl : public Control
{
public:
    explicit ListBoxControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetItems(const ListItems& items, int cur)
    {
        m_items = items;
        m_cur = m_caret = cur;
        EnsureVisible(cur);
        Invalidate();
    }

private:
    bool Multi() const { return Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    bool OwnerDraw() const { return Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool HasStrings() const { return !OwnerDraw() || (Style() & LBS_HASSTRINGS); }
    bool Notifies() const { return m_combo || (Style() & LBS_NOTIFY); }
    RECT Inner() const;
    int Visible() const;
    bool HasScrollBar() const;
    ListScrollBar ScrollBar() const
    {
        RECT in = Inner();
        return ListScrollBar{{in.right, in.top, in.right + ListScrollBar::kWidth, in.bottom},
                             m_items.Count(),
                             Visible(),
                             m_top};
    }
    int ItemAt(POINT pt) const;
    void EnsureVisible(int i);
    void SetTop(int top);
    void Paint();
    void SelectOnly(int i);
    void MoveCaret(int to, bool notify);
    void NotifySel();
    void DeleteItemNote(int i);
    int ItemHeight() const;

    ListItems m_items;
    int m_cur = -1;   // the selection of a single-selection list
    int m_caret = -1; // the focus item
    int m_anchor = -1;
    int m_top = 0;
    int m_itemHeight = 0; // 0: from the font
    bool m_focus = false;
    bool m_captured = false;
    HWND m_combo = nullptr;
};

int ListBoxControl::ItemHeight() const
{
    if (m_itemHeight > 0)
        return m_itemHeight;
    if (GdiObject* o = ObjOf(FontHandle(), GdiType::Font); o && o->fontInfo)
        return std::max(1, o->fontInfo->height);
    return 16;
}

RECT ListBoxControl::Inner() const
{
    RECT rc{0, 0, ClientSize().width(), ClientSize().height()};
    WindowRec* w = Win(m_hwnd);
    if (w && ((w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE)))
        InflateRect(&rc, -1, -1);
    if (HasScrollBar())
        rc.right -= ListScrollBar::kWidth;
    return rc;
}

int ListBoxControl::Visible() const
{
    RECT rc{0, 0, ClientSize().width(), ClientSize().height()};
    int h = rc.bottom - 2;
    return std::max(1, h / ItemHeight());
}

bool ListBoxControl::HasScrollBar() const
{
    return (Style() & WS_VSCROLL) &&
           ((Style() & LBS_DISABLENOSCROLL) || m_items.Count() > Visible());
}

int ListBoxControl::ItemAt(POINT pt) const
{
    RECT in = Inner();
    if (pt.y < in.top)
        return -1;
    int i = m_top + (pt.y - in.top) / ItemHeight();
    return m_items.Valid(i) ? i : -1;
}

void ListBoxControl::SetTop(int top)
{
    int maxTop = std::max(0, m_items.Count() - Visible());
    top = std::clamp(top, 0, maxTop);
    if (top != m_top)
    {
        m_top = top;
        Invalidate();
    }
}

void ListBoxControl::EnsureVisible(int i)
{
    if (!m_items.Valid(i))
        return;
    if (i < m_top)
        SetTop(i);
    else if (i >= m_top + Visible())
        SetTop(i - Visible() + 1);
}

void ListBoxControl::NotifySel()
{
    if (m_combo)
        SendMessage(m_combo, kComboTrack, static_cast<WPARAM>(m_cur), 0);
    else if (Notifies())
        Notify(LBN_SELCHANGE);
}

void ListBoxControl::SelectOnly(int i)
{
    for (int k = 0; k < m_items.Count(); ++k)
        m_items[k].selected = k == i;
    m_cur = i;
}

void ListBoxControl::MoveCaret(int to, bool notify)
{
    if (m_items.Count() == 0)
        return;
    to = std::clamp(to, 0, m_items.Count() - 1);
    m_caret = to;
    bool changed = false;
    if (!(Style() & LBS_MULTIPLESEL))
    {
        changed = m_cur != to || (Multi() && !m_items[to].selected);
        SelectOnly(to);
        m_anchor = to;
    }
    EnsureVisible(to);
    Invalidate();
    if (changed && notify)
        NotifySel();
}

void ListBoxControl::DeleteItemNote(int i)
{
    if (!OwnerDraw() || !m_items.Valid(i))
        return;
    DELETEITEMSTRUCT d{ODT_LISTBOX, static_cast<UINT>(Id()), static_cast<UINT>(i), m_hwnd,
                       m_items[i].data};
    if (HWND p = NotifyTarget())
        SendMessage(p, WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

void ListBoxControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT all{0, 0, ClientSize().width(), ClientSize().height()};
    HBRUSH brush = m_combo ? GetSysColorBrush(COLOR_WINDOW) : CtlColor(WM_CTLCOLORLISTBOX, hdc);
    if (!Alive())
        return;
    COLORREF text = GetTextColor(hdc);
    if (brush)
        FillRect(hdc, &all, brush);
    WindowRec* w = Win(m_hwnd);
    if (w && ((w->style & WS_BORDER) || (w->exStyle & WS_EX_CLIENTEDGE)))
        FrameRect(hdc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    RECT in = Inner();
    int h = ItemHeight();
    HGDIOBJ oldFont = SelectObject(hdc, FontHandle());
    SetBkMode(hdc, TRANSPARENT);
    for (int i = m_top; i < m_items.Count(); ++i)
    {
        RECT item{in.left, in.top + (i - m_top) * h, in.right, in.top + (i - m_top + 1) * h};
        if (item.top >= in.bottom)
            break;
        bool sel = Multi() ? m_items[i].selected : i == m_cur;
        if (OwnerDraw())
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_LISTBOX;
            dis.CtlID = static_cast<UINT>(Id());
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (sel ? ODS_SELECTED : 0) | (m_focus && i == m_caret ? ODS_FOCUS : 0) |
                            ((Style() & WS_DISABLED) ? ODS_DISABLED : 0);
            dis.hwndItem = m_hwnd;
            dis.hDC = hdc;
            dis.rcItem = item;
            dis.itemData = m_items[i].data;
            if (HWND p = NotifyTarget())
                SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            if (!Alive())
                return;
            continue;
        }
        if (sel)
            FillRect(hdc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : ((Style() & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : text));
        RECT tr = item;
        tr.left += 2;
        const std::string& s = m_items[i].text;
        DrawText(hdc, s.c_str(), static_cast<int>(s.size()), &tr,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                     ((Style() & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
    }
    SelectObject(hdc, oldFont);
    if (HasScrollBar())
        ScrollBar().Paint(hdc);
    EndPaint(m_hwnd, &ps);
}

LRESULT ListBoxControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto text = [&]() -> std::string
    {
        const char* s = reinterpret_cast<const char*>(lParam);
        return HasStrings() && s ? s : std::string();
    };
    auto data = [&]() -> ULONG_PTR { return HasStrings() ? 0 : static_cast<ULONG_PTR>(lParam); };
    switch (msg)
    {
    case WM_CREATE:
        if (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))
        {
            MEASUREITEMSTRUCT mi{ODT_LISTBOX, static_cast<UINT>(Id()),         0,
                                 0,           static_cast<UINT>(ItemHeight()), 0};
            if (HWND p = NotifyTarget())
                SendMessage(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
            if (mi.itemHeight > 0)
                m_itemHeight = static_cast<int>(mi.itemHeight);
        }
        return Default(msg, wParam, lParam);
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
    {
        LRESULT r = Control::WndProc(msg, wParam, lParam);
        SetTop(m_top); // more rows may show now
        EnsureVisible(m_caret);
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        m_focus = true;
        Invalidate();
        if (Style() & LBS_NOTIFY)
            Notify(LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m_focus = false;
        Invalidate();
        if (Style() & LBS_NOTIFY)
            Notify(LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT all{0, 0, ClientSize().width(), ClientSize().height()};
        if (m_combo && !PtInRect(&all, pt))
        {
            SendMessage(m_combo, kComboPick, static_cast<WPARAM>(-1), 0);
            return 0;
        }
        if (!m_combo && GetFocus() != m_hwnd)
            SetFocus(m_hwnd);
        if (!Alive())
            return 0;
        RECT in = Inner();
        if (HasScrollBar() && pt.x >= in.right)
        {
            SetTop(ScrollBar().PageTo(pt.y));
            return 0;
        }
        int i = ItemAt(pt);
        if (msg == WM_LBUTTONDBLCLK && !m_combo)
        {
            if (i >= 0 && Notifies())
                Notify(LBN_DBLCLK);
            return 0;
        }
        if (i < 0)
            return 0;
        if (!m_combo)
        {
            SetCapture(m_hwnd);
            m_captured = true;
        }
        if (Style() & LBS_MULTIPLESEL)
        {
            m_items[i].selected = !m_items[i].selected;
            m_caret = i;
            Invalidate();
            NotifySel();
        }
        else if ((Style() & LBS_EXTENDEDSEL) && (wParam & (MK_CONTROL | MK_SHIFT)))
        {
            if (wParam & MK_SHIFT)
            {
                int a = m_anchor < 0 ? i : m_anchor;
                for (int k = 0; k < m_items.Count(); ++k)
                    m_items[k].selected = k >= std::min(a, i) && k <= std::max(a, i);
            }
            else
            {
                m_items[i].selected = !m_items[i].selected;
                m_anchor = i;
            }
            m_caret = i;
            Invalidate();
            NotifySel();
        }
        else
        {
            MoveCaret(i, true);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        int i = ItemAt(pt);
        RECT all{0, 0, ClientSize().width(), ClientSize().height()};
        if (m_combo && i >= 0 && PtInRect(&all, pt) && i != m_cur)
        {
            // The drop-down follows the mouse; the combo learns the choice on release.
            SelectOnly(i);
            m_caret = i;
            Invalidate();
        }
        else if (m_captured && (wParam & MK_LBUTTON) && i >= 0 && !Multi())
            MoveCaret(i, true);
        return 0;
    }
    case WM_LBUTTONUP:
    {
        if (m_combo)
        {
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT all{0, 0, ClientSize().width(), ClientSize().height()};
            int i = PtInRect(&all, pt) ? ItemAt(pt) : -1;
            if (i >= 0)
                SendMessage(m_combo, kComboPick, static_cast<WPARAM>(i), 0);
            return 0;
        }
        if (m_captured)
        {
            m_captured = false;
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        m_captured = false;
        if (m_combo && reinterpret_cast<HWND>(lParam) != m_hwnd && IsWindowVisible(m_hwnd))
            PostMessage(m_combo, kComboPick, static_cast<WPARAM>(-1), 0);
        return 0;
    case WM_MOUSEWHEEL:
        SetTop(m_top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_KEYDOWN:
    {
        int vis = Visible();
        int caret = m_caret < 0 ? 0 : m_caret;
        switch (wParam)
        {
        case VK_UP:
            MoveCaret(m_caret < 0 ? 0 : caret - 1, true);
            break;
        case VK_DOWN:
            MoveCaret(m_caret < 0 ? 0 : caret + 1, true);
            break;
        case VK_PRIOR:
            MoveCaret(caret - vis + 1, true);
            break;
        case VK_NEXT:
            MoveCaret(caret + vis - 1, true);
            break;
        case VK_HOME:
            MoveCaret(0, true);
            break;
        case VK_END:
            MoveCaret(m_items.Count() - 1, true);
            break;
        case VK_SPACE:
            if ((Style() & LBS_MULTIPLESEL) && m_items.Valid(m_caret))
            {
                m_items[m_caret].selected = !m_items[m_caret].selected;
                Invalidate();
                NotifySel();
            }
            break;
        }
        return 0;
    }
    case WM_CHAR:
    {
        // Type-ahead: the next item starting with the character.
        char c[2] = {static_cast<char>(wParam), 0};
        if (static_cast<unsigned char>(c[0]) < 0x20 || !HasStrings())
            return 0;
        int i = m_items.Find(m_caret, c, false);
        if (i >= 0)
            MoveCaret(i, true);
        return 0;
    }
    case LB_ADDSTRING:
    {
        int i = m_items.Add(text(), data(), HasStrings() && (Style() & LBS_SORT));
        if (m_cur >= i && i >= 0)
            ++m_cur;
        Invalidate();
        return i;
    }
    case LB_INSERTSTRING:
    {
        int i = m_items.Insert(static_cast<int>(static_cast<INT_PTR>(wParam)), text(), data());
        if (i < 0)
            return LB_ERR;
        if (m_cur >= i)
            ++m_cur;
        Invalidate();
        return i;
    }
    case LB_DELETESTRING:
    {
        int i = static_cast<int>(wParam);
        if (!m_items.Valid(i))
            return LB_ERR;
        DeleteItemNote(i);
        m_items.Erase(i);
        if (m_cur == i)
            m_cur = -1;
        else if (m_cur > i)
            --m_cur;
        if (m_caret >= m_items.Count())
            m_caret = m_items.Count() - 1;
        SetTop(m_top);
        Invalidate();
        return m_items.Count();
    }
    case LB_RESETCONTENT:
        for (int i = 0; i < m_items.Count(); ++i)
            DeleteItemNote(i);
        m_items.Clear();
        m_cur = m_caret = m_anchor = -1;
        m_top = 0;
        Invalidate();
        return 0;
    case LB_GETCOUNT:
        return m_items.Count();
    case LB_SETCURSEL:
    {
        int i = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (Multi())
            return LB_ERR;
        if (!m_items.Valid(i))
        {
            SelectOnly(-1);
            Invalidate();
            return i == -1 ? LB_ERR : LB_ERR;
        }
        SelectOnly(i);
        m_caret = i;
        EnsureVisible(i);
        Invalidate();
        return i;
    }
    case LB_GETCURSEL:
        return Multi() ? m_caret : m_cur;
    case LB_GETTEXT:
        return m_items.CopyText(static_cast<int>(wParam), lParam, HasStrings(), LB_ERR);
    case LB_GETTEXTLEN:
        return m_items.TextLength(static_cast<int>(wParam), LB_ERR);
    case LB_GETITEMDATA:
        return m_items.ItemData(static_cast<int>(wParam), LB_ERR);
    case LB_SETITEMDATA:
        return m_items.SetItemData(static_cast<int>(wParam), lParam, 0, LB_ERR);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return m_items.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                            reinterpret_cast<const char*>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING:
    {
        int i = m_items.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                             reinterpret_cast<const char*>(lParam), false);
        if (i >= 0 && !Multi())
        {
            SelectOnly(i);
            m_caret = i;
            EnsureVisible(i);
            Invalidate();
        }
        return i;
    }
    case LB_SETSEL:
    {
        if (!Multi())
            return LB_ERR;
        int i = static_cast<int>(static_cast<INT_PTR>(lParam));
        if (i == -1)
        {
            for (int k = 0; k < m_items.Count(); ++k)
                m_items[k].selected = wParam != 0;
        }
        else if (m_items.Valid(i))
        {
            m_items[i].selected = wParam != 0;
            m_caret = i;
        }
        else
        {
            return LB_ERR;
        }
        Invalidate();
        return 0;
    }
    case LB_GETSEL:
    {
        int i = static_cast<int>(wParam);
        if (!m_items.Valid(i))
            return LB_ERR;
        return Multi() ? m_items[i].selected : i == m_cur;
    }
    case LB_GETSELCOUNT:
    {
        if (!Multi())
            return LB_ERR;
        int n = 0;
        for (int k = 0; k < m_items.Count(); ++k)
            n += m_items[k].selected;
        return n;
    }
    case LB_GETSELITEMS:
    {
        if (!Multi())
            return LB_ERR;
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int k = 0; k < m_items.Count() && n < static_cast<int>(wParam); ++k)
            if (m_items[k].selected)
                out[n++] = k;
        return n;
    }
    case LB_GETTOPINDEX:
        return m_top;
    case LB_SETTOPINDEX:
        SetTop(static_cast<int>(wParam));
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight();
    case LB_SETITEMHEIGHT:
        if (LOWORD(lParam) == 0)
            return LB_ERR;
        m_itemHeight = LOWORD(lParam);
        Invalidate();
        return 0;
    case LB_GETITEMRECT:
    {
        int i = static_cast<int>(wParam);
        if (!m_items.Valid(i) && !(i == 0 && m_items.Count() == 0))
            return LB_ERR;
        RECT in = Inner();
        int h = ItemHeight();
        *reinterpret_cast<RECT*>(lParam) =
            RECT{in.left, in.top + (i - m_top) * h, in.right, in.top + (i - m_top + 1) * h};
        return 0;
    }
    case LB_ITEMFROMPOINT:
    {
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        int i = ItemAt(pt);
        return i >= 0 ? MAKELRESULT(i, 0) : MAKELRESULT(std::max(0, m_items.Count() - 1), 1);
    }
    case LB_SETCARETINDEX:
        if (!m_items.Valid(static_cast<int>(wParam)))
            return LB_ERR;
        m_caret = static_cast<int>(wParam);
        EnsureVisible(m_caret);
        Invalidate();
        return 0;
    case LB_GETCARETINDEX:
        return m_caret;
    case LB_SETANCHORINDEX:
        m_anchor = static_cast<int>(wParam);
        return 0;
    case LB_GETANCHORINDEX:
        return m_anchor;
    case LB_INITSTORAGE:
        return m_items.Count();
    case kComboAttach:
        m_combo = reinterpret_cast<HWND>(lParam);
        return 0;
    case kComboTrack:
    {
        int i = static_cast<int>(static_cast<INT_PTR>(wParam));
        SelectOnly(m_items.Valid(i) ? i : -1);
        m_caret = m_cur;
        EnsureVisible(i);
        Invalidate();
        return 0;
    }
    }
    return Control::WndProc(msg, wParam, lParam);
}

} // namespace

LRESULT ListItems::CopyText(int i, LPARAM lParam, bool hasStrings, LRESULT err) const
{
    if (!Valid(i))
        return err;
    if (!hasStrings)
    {
        *reinterpret_cast<ULONG_PTR*>(lParam) = (*this)[i].data;
        return sizeof(ULONG_PTR);
    }
    const std::string& s = (*this)[i].text;
    if (lParam)
        std::memcpy(reinterpret_cast<char*>(lParam), s.c_str(), s.size() + 1);
    return static_cast<LRESULT>(s.size());
}

LRESULT ListItems::TextLength(int i, LRESULT err) const
{
    return Valid(i) ? static_cast<LRESULT>((*this)[i].text.size()) : err;
}

LRESULT ListItems::ItemData(int i, LRESULT err) const
{
    return Valid(i) ? static_cast<LRESULT>((*this)[i].data) : err;
}

LRESULT ListItems::SetItemData(int i, LPARAM lParam, LRESULT ok, LRESULT err)
{
    if (!Valid(i))
        return err;
    (*this)[i].data = static_cast<ULONG_PTR>(lParam);
    return ok;
}

int ListItems::Insert(int index, const std::string& text, ULONG_PTR data)
{
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count())
        return -1;
    m_items.insert(m_items.begin() + index, ListItem{text, data, false});
    return index;
}

int ListItems::Add(const std::string& text, ULONG_PTR data, bool sorted)
{
    int index = Count();
    if (sorted)
    {
        auto it = std::upper_bound(m_items.begin(), m_items.end(), text,
                                   [](const std::string& t, const ListItem& item)
                                   { return CompareNoCase(t, item.text) < 0; });
        index = static_cast<int>(it - m_items.begin());
    }
    return Insert(index, text, data);
}

bool ListItems::Erase(int index)
{
    if (!Valid(index))
        return false;
    m_items.erase(m_items.begin() + index);
    return true;
}

int ListItems::Find(int after, const char* text, bool exact) const
{
    if (!text || Count() == 0)
        return -1;
    std::string key = text;
    int start = (after < -1 || after >= Count()) ? -1 : after;
    for (int k = 1; k <= Count(); ++k)
    {
        int i = (start + k) % Count();
        const std::string& s = m_items[static_cast<size_t>(i)].text;
        if (exact ? CompareNoCase(s, key) == 0 : CompareNoCase(s, key, key.size()) == 0)
            return i;
    }
    return -1;
}

HWND CreateComboDropDown(HWND combo)
{
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "",
                            WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0, 10, 10, combo, nullptr,
                            nullptr, nullptr);
    if (h)
        SendMessage(h, kComboAttach, 0, reinterpret_cast<LPARAM>(combo));
    return h;
}

void SetDropDownItems(HWND dropDown, const ListItems& items, int cur)
{
    if (auto* lb = ControlAs<ListBoxControl>(dropDown))
        lb->SetItems(items, cur);
}

void RegisterListBoxClass()
{
    RegisterControlClass("ListBox", ControlProc<ListBoxControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_ARROW);
    RegisterControlClass("ComboLBox", ControlProc<ListBoxControl>, CS_DBLCLKS | CS_SAVEBITS,
                         IDC_ARROW);
}

} // namespace pelvar::win
