// Pop-up menus tracked in menu windows of our own: each open (sub-)menu is a top-level window
// of the class "#32768" that measures and draws its items (owner-drawn ones through the owner's
// WM_MEASUREITEM / WM_DRAWITEM), follows the mouse and the keyboard, and answers MN_GETHMENU;
// TrackPopupMenuEx runs the menu loop until an item is chosen or the menu is dismissed.
// docs/gui-layer.md describes the order of the messages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/user/MenuTable.h"

namespace pelvar::menu
{

namespace
{

// The window procedure's class name; CreateWindowEx finds the class by it, so EnsureMenuClass has
// to register it before the first menu window is made.
const char kMenuClass[] = "#32768";

// Plain (not owner-drawn) items: the check-mark column, the text, the accelerator column and
// the sub-menu arrow.
const int kTextItemHeight = 20;
const int kSeparatorHeight = 8;
// Added to an item's width only when its text has an accelerator part after a tab.
const int kAccelGap = 20;

// The state of one open menu window. MenuWndProc adds the record to g_windows at WM_NCCREATE and
// erases it at WM_NCDESTROY, so a pointer from Data is good only while that window lives.
struct MenuWnd
{
    HMENU menu = nullptr;
    // Index into the menu's items; -1 while nothing is selected.
    int sel = -1;
    // Filled by Measure in item order. The owner may change the menu later, so code that walks
    // both lists stops at the shorter one.
    std::vector<int> heights; // per item
    // The widest item, without the frame.
    int contentWidth = 0;
};

// The state of one run of TrackPopupMenuEx. It lives on that function's stack and is reached
// through g_track, so nothing may keep a pointer to it after the run.
struct Tracking
{
    HWND owner = nullptr;
    UINT flags = 0;
    bool ended = false;
    // 0 stands for no command, whether the menu was dismissed or is still open.
    UINT chosen = 0;
    std::vector<HWND> windows; // the root menu first, the deepest open sub-menu last
};

// Non-null only while TrackPopupMenuEx runs, which is also how a second, nested tracking is
// refused.
Tracking* g_track = nullptr;
// A map keeps its elements in place, so a MenuWnd pointer to a parent stays good while a
// sub-menu's record is added or erased.
std::map<HWND, MenuWnd> g_windows;
HMENU g_measuring = nullptr;

MenuWnd* Data(HWND h)
{
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : &it->second;
}

HFONT MenuFont()
{
    // Created on first use and shared by every menu window from then on, so callers must not
    // delete it. The negative height asks for 12-pixel characters rather than a 12-pixel line.
    static HFONT font = []
    {
        LOGFONT lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = GB2312_CHARSET;
        std::strcpy(lf.lfFaceName, "宋体");
        return CreateFontIndirect(&lf);
    }();
    return font;
}

// The frame a menu window draws while it has the frame styles; a menu is sized for it whatever
// its styles are, as the frame belongs to every menu window.
int FrameX(HWND h)
{
    return (GetWindowLong(h, GWL_STYLE) & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
}

// The top edge is the border plus two pixels for the raised edge. With a border of 1 the first
// item starts at y = 3, matching the 2 * 1 + 4 = 6 pixels that OpenMenuWindow adds to the height
// for top and bottom together.
int FrameY(HWND h)
{
    int y = (GetWindowLong(h, GWL_STYLE) & WS_BORDER) ? GetSystemMetrics(SM_CYBORDER) : 0;
    if (GetWindowLong(h, GWL_EXSTYLE) & (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE))
        y += 2;
    return y;
}

// A pop-up item goes to the owner under its sub-menu's handle, cut to the width of a UINT; other
// items use their command id.
UINT ItemIdOf(const MenuItem& it)
{
    return (it.flags & MF_POPUP) ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(it.sub)) : it.id;
}

bool Disabled(const MenuItem& it)
{
    return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
}

// Gives the text as DrawText shows it, so that the measured width fits: "&Open" becomes "Open",
// "A&&B" becomes "A&B", and a lone '&' at the very end stays.
std::string StripAmpersands(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

SIZE TextSize(HDC dc, const std::string& s)
{
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz;
}

// Refills heights and contentWidth from the current items. Both are cleared first, so a menu that
// is no longer in the table ends up with no rows and no width.
void Measure(HWND hwnd, MenuWnd& d)
{
    MenuRec* m = Menu(d.menu);
    d.heights.clear();
    d.contentWidth = 0;
    if (!m)
        return;
    HDC dc = GetDC(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    for (const MenuItem& it : m->items)
    {
        int w = 0, hgt = 0;
        if (it.flags & MF_OWNERDRAW)
        {
            // Width and height start at 0, so an item the owner does not answer for gets no height
            // and only the fixed extra width.
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, ItemIdOf(it), 0, 0, it.data};
            // Set just around the message, so MenuBeingMeasured answers null at other times.
            g_measuring = d.menu;
            if (g_track && IsWindow(g_track->owner))
                SendMessage(g_track->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            g_measuring = nullptr;
            // The check-mark column and three pixels go with every owner-drawn item.
            w = static_cast<int>(mis.itemWidth) + check + 3;
            hgt = static_cast<int>(mis.itemHeight);
        }
        else if (it.flags & MF_SEPARATOR)
        {
            hgt = kSeparatorHeight;
        }
        else
        {
            std::string text = it.text, accel;
            if (size_t tab = text.find('\t'); tab != std::string::npos)
            {
                accel = text.substr(tab + 1);
                text.resize(tab);
            }
            // One check-mark width is for the column on the left, the other for the arrow on the
            // right. With a check width of 13, a text of 40 and an accelerator of 30, the item
            // needs 26 + 8 + 40 = 74, then 20 + 30 more, 124 in all.
            w = 2 * check + 8 + TextSize(dc, StripAmpersands(text)).cx;
            if (!accel.empty())
                w += kAccelGap + TextSize(dc, accel).cx;
            hgt = kTextItemHeight;
        }
        d.contentWidth = std::max(d.contentWidth, w);
        d.heights.push_back(hgt);
    }
    SelectObject(dc, oldFont);
    ReleaseDC(hwnd, dc);
}

// Adds up the heights above the item. With a top frame of 3 and heights 20, 8, 20, item 2 spans y
// = 31 to 51. An index past the end gives an empty row below the last one. Painting, hit testing
// and sub-menu placement share this, so they agree on where an item is.
RECT ItemRect(HWND hwnd, const MenuWnd& d, int index)
{
    RECT rc{};
    GetClientRect(hwnd, &rc);
    int y = FrameY(hwnd);
    for (int i = 0; i < index && i < static_cast<int>(d.heights.size()); ++i)
        y += d.heights[static_cast<size_t>(i)];
    const int h =
        index < static_cast<int>(d.heights.size()) ? d.heights[static_cast<size_t>(index)] : 0;
    return RECT{FrameX(hwnd), y, rc.right - FrameX(hwnd), y + h};
}

// Separators count as hits too; -1 means the frame or outside. PtInRect leaves out the bottom
// edge, so neighbouring rows never both match, and a row of height 0 is never hit.
int ItemAt(HWND hwnd, const MenuWnd& d, POINT client)
{
    for (int i = 0; i < static_cast<int>(d.heights.size()); ++i)
    {
        RECT rc = ItemRect(hwnd, d, i);
        if (PtInRect(&rc, client))
            return i;
    }
    return -1;
}

void DrawPlainItem(HDC dc, const MenuItem& it, const RECT& rc, bool selected)
{
    // Returns before the highlight is filled, so a separator looks the same even when the mouse
    // has selected it.
    if (it.flags & MF_SEPARATOR)
    {
        RECT line{rc.left + 2, (rc.top + rc.bottom) / 2, rc.right - 2,
                  (rc.top + rc.bottom) / 2 + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
        return;
    }
    if (selected)
        FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Disabled(it) ? GetSysColor(COLOR_GRAYTEXT)
                                  : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    // Must split at the first tab just as Measure does, or the width reserved there will not fit
    // what is drawn here.
    std::string text = it.text, accel;
    if (size_t tab = text.find('\t'); tab != std::string::npos)
    {
        accel = text.substr(tab + 1);
        text.resize(tab);
    }
    // Text and accelerator share this rectangle, one aligned left and the other right; the margins
    // leave room for the check mark and the arrow.
    RECT rcText{rc.left + check + 4, rc.top, rc.right - check, rc.bottom};
    if (it.flags & MF_CHECKED)
    {
        RECT rcCheck{rc.left + 2, rc.top, rc.left + check + 2, rc.bottom};
        DrawText(dc, "√", -1, &rcCheck, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // '&' underlines the next character here, while DT_NOPREFIX below prints an '&' in the
    // accelerator as it stands.
    DrawText(dc, text.c_str(), -1, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!accel.empty())
        DrawText(dc, accel.c_str(), -1, &rcText,
                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (it.flags & MF_POPUP)
    {
        RECT rcArrow{rc.right - check, rc.top, rc.right, rc.bottom};
        DrawText(dc, ">", -1, &rcArrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// Serves both WM_PAINT and the print messages. It fills the whole client area itself, because
// WM_ERASEBKGND is answered without erasing.
void Paint(HWND hwnd, HDC dc)
{
    MenuWnd* d = Data(hwnd);
    MenuRec* m = d ? Menu(d->menu) : nullptr;
    RECT rcClient{};
    GetClientRect(hwnd, &rcClient);
    FillRect(dc, &rcClient, GetSysColorBrush(COLOR_MENU));
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER)
        FrameRect(dc, &rcClient, GetSysColorBrush(COLOR_GRAYTEXT));
    if (!m)
        return;
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    for (int i = 0;
         i < static_cast<int>(m->items.size()) && i < static_cast<int>(d->heights.size()); ++i)
    {
        const MenuItem& it = m->items[static_cast<size_t>(i)];
        const RECT rc = ItemRect(hwnd, *d, i);
        const bool selected = i == d->sel;
        if (it.flags & MF_OWNERDRAW)
        {
            UINT state = 0;
            if (selected)
                state |= ODS_SELECTED;
            // Grayed implies disabled, but an item that is only disabled is not reported as
            // grayed.
            if (it.flags & MF_GRAYED)
                state |= ODS_GRAYED | ODS_DISABLED;
            else if (it.flags & MF_DISABLED)
                state |= ODS_DISABLED;
            if (it.flags & MF_CHECKED)
                state |= ODS_CHECKED;
            // For a menu, the window field of the structure carries the menu handle instead of a
            // window.
            DRAWITEMSTRUCT dis{
                ODT_MENU, 0,  ItemIdOf(it), ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(d->menu),
                dc,       rc, it.data};
            if (g_track && IsWindow(g_track->owner))
                SendMessage(g_track->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            // The owner draws into the same DC and may leave its own font selected, which the next
            // plain item would then use.
            SelectObject(dc, MenuFont());
        }
        else
        {
            DrawPlainItem(dc, it, rc, selected);
        }
    }
    SelectObject(dc, oldFont);
}

// Only records the result; TrackPopupMenuEx closes the windows once its loop sees the flag. The
// first call wins, so a later choice cannot replace an earlier dismissal, or the reverse.
void EndTracking(UINT chosen)
{
    if (!g_track || g_track->ended)
        return;
    g_track->ended = true;
    g_track->chosen = chosen;
}

// 0 is the root and 1 its open sub-menu; -1 means the window is not in the open chain.
int Level(HWND h)
{
    if (!g_track)
        return -1;
    auto it = std::find(g_track->windows.begin(), g_track->windows.end(), h);
    return it == g_track->windows.end() ? -1 : static_cast<int>(it - g_track->windows.begin());
}

// Closes the sub-menus deeper than the window at level.
void CloseDeeperThan(int level)
{
    // With three windows open, level 0 closes the last two, deepest first, and level 1 only the
    // last. g_track is tested again on each round because the messages sent below run the owner's
    // code.
    while (g_track && static_cast<int>(g_track->windows.size()) > level + 1)
    {
        HWND h = g_track->windows.back();
        // Taken off the list before it is destroyed, so code that runs during the destruction no
        // longer finds it as the deepest menu.
        g_track->windows.pop_back();
        // Read now, since destroying the window erases its record.
        HMENU menu = Data(h) ? Data(h)->menu : nullptr;
        DestroyWindow(h);
        if (menu && !(g_track->flags & TPM_NONOTIFY) && IsWindow(g_track->owner))
            SendMessage(g_track->owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
}

void Select(HWND hwnd, int index)
{
    MenuWnd* d = Data(hwnd);
    // Mouse moves within one item stop here, so the owner gets WM_MENUSELECT once per change and
    // not once per move.
    if (!d || d->sel == index)
        return;
    d->sel = index;
    InvalidateRect(hwnd, nullptr, FALSE);
    MenuRec* m = Menu(d->menu);
    if (g_track && !(g_track->flags & TPM_NONOTIFY) && IsWindow(g_track->owner) && m &&
        index >= 0 && index < static_cast<int>(m->items.size()))
    {
        const MenuItem& it = m->items[static_cast<size_t>(index)];
        // WM_MENUSELECT names a pop-up item by its position and a command by its id, unlike the
        // handle that ItemIdOf gives for drawing.
        const UINT id = (it.flags & MF_POPUP) ? static_cast<UINT>(index) : it.id;
        SendMessage(g_track->owner, WM_MENUSELECT, MAKEWPARAM(id, (it.flags & 0xFFFF) | MF_HILITE),
                    reinterpret_cast<LPARAM>(d->menu));
    }
}

// Declared ahead because the calls form a ring: opening a window needs the class, the class needs
// MenuWndProc, and its mouse and key handlers open sub-menus.
HWND OpenMenuWindow(HMENU menu, int x, int y, UINT flags, const RECT* exclude);

// Opens the selected item's sub-menu beside its item.
HWND OpenSubMenu(HWND hwnd)
{
    MenuWnd* d = Data(hwnd);
    MenuRec* m = d ? Menu(d->menu) : nullptr;
    if (!m || d->sel < 0 || d->sel >= static_cast<int>(m->items.size()))
        return nullptr;
    const MenuItem& it = m->items[static_cast<size_t>(d->sel)];
    if (!(it.flags & MF_POPUP) || Disabled(it) || !Menu(it.sub))
        return nullptr;
    const int level = Level(hwnd);
    if (level + 1 < static_cast<int>(g_track->windows.size()))
    {
        // A click on an item whose sub-menu the pointer has already opened gets that window back
        // instead of a second one.
        if (Data(g_track->windows[static_cast<size_t>(level + 1)])->menu == it.sub)
            return g_track->windows[static_cast<size_t>(level + 1)];
        CloseDeeperThan(level);
    }
    RECT rcItem = ItemRect(hwnd, *d, d->sel);
    RECT rcWin{};
    GetWindowRect(hwnd, &rcWin);
    HWND sub = OpenMenuWindow(it.sub, rcWin.right, rcWin.top + rcItem.top,
                              g_track->flags | TPM_LEFTALIGN | TPM_TOPALIGN, nullptr);
    // Added only after OpenMenuWindow returns, because that function takes the last window in the
    // list to be the parent.
    if (sub)
        g_track->windows.push_back(sub);
    return sub;
}

// Steps with wrap-around and passes over separators only; disabled items can be selected. A
// negative from starts outside the list: step 1 first tries item 0, step -1 item n - 1. With 4
// items, going up from 0 gives -1, corrected to 3. An empty menu or one made up of separators
// gives -1.
int NextSelectable(const MenuRec& m, int from, int step)
{
    const int n = static_cast<int>(m.items.size());
    for (int k = 1; k <= n; ++k)
    {
        int i = ((from < 0 ? (step > 0 ? -1 : n) : from) + step * k) % n;
        if (i < 0)
            i += n;
        if (!(m.items[static_cast<size_t>(i)].flags & MF_SEPARATOR))
            return i;
    }
    return -1;
}

// Chooses the selected item: a command ends the menu, a sub-menu opens.
void Choose(HWND hwnd, bool fromKeyboard)
{
    MenuWnd* d = Data(hwnd);
    MenuRec* m = d ? Menu(d->menu) : nullptr;
    if (!m || d->sel < 0 || d->sel >= static_cast<int>(m->items.size()))
        return;
    const MenuItem& it = m->items[static_cast<size_t>(d->sel)];
    if (it.flags & MF_POPUP)
    {
        // From the keyboard the sub-menu opens with its first selectable item selected; from the
        // mouse it opens with none.
        if (HWND sub = OpenSubMenu(hwnd); sub && fromKeyboard)
            if (MenuRec* sm = Menu(Data(sub)->menu))
                Select(sub, NextSelectable(*sm, -1, 1));
        return;
    }
    if (Disabled(it) || (it.flags & MF_SEPARATOR))
        return;
    EndTracking(it.id);
}

// Keys act on the deepest open menu, whichever window the message names.
void OnKey(UINT vk)
{
    if (!g_track || g_track->windows.empty())
        return;
    HWND hwnd = g_track->windows.back();
    MenuWnd* d = Data(hwnd);
    MenuRec* m = d ? Menu(d->menu) : nullptr;
    if (!m)
        return;
    switch (vk)
    {
    case VK_DOWN:
    case VK_UP:
        Select(hwnd, NextSelectable(*m, d->sel, vk == VK_DOWN ? 1 : -1));
        break;
    case VK_HOME:
        Select(hwnd, NextSelectable(*m, -1, 1));
        break;
    case VK_END:
        Select(hwnd, NextSelectable(*m, -1, -1));
        break;
    // Right only opens sub-menus; on a command it does nothing.
    case VK_RIGHT:
        if (d->sel >= 0 && (m->items[static_cast<size_t>(d->sel)].flags & MF_POPUP))
            Choose(hwnd, true);
        break;
    case VK_LEFT:
        // Closes just the deepest window: with three open, level 1 is kept and the third goes. On
        // the root, Left does nothing while Escape ends the menu.
        if (g_track->windows.size() > 1)
            CloseDeeperThan(static_cast<int>(g_track->windows.size()) - 2);
        break;
    case VK_ESCAPE:
        if (g_track->windows.size() > 1)
            CloseDeeperThan(static_cast<int>(g_track->windows.size()) - 2);
        else
            EndTracking(0);
        break;
    case VK_RETURN:
        Choose(hwnd, true);
        break;
    default:
        break;
    }
}

// A typed character: the item whose text marks it with '&' (an owner-drawn item too, when it
// was given its text beside its item data), or else what the owner answers to WM_MENUCHAR.
void OnChar(char ch)
{
    if (!g_track || g_track->windows.empty())
        return;
    HWND hwnd = g_track->windows.back();
    MenuWnd* d = Data(hwnd);
    MenuRec* m = d ? Menu(d->menu) : nullptr;
    if (!m)
        return;
    // Folds ASCII letters only, so the bytes of GBK characters compare unchanged.
    auto lower = [](char c)
    { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < m->items.size(); ++i)
    {
        const std::string& t = m->items[i].text;
        if (m->items[i].flags & MF_SEPARATOR)
            continue;
        // Skips "&&", which stands for a printed '&'. In "A&&B&C" the search goes from index 1 to
        // index 4, and the marked character is 'C'.
        size_t amp = t.find('&');
        while (amp != std::string::npos && amp + 1 < t.size() && t[amp + 1] == '&')
            amp = t.find('&', amp + 2);
        if (amp != std::string::npos && amp + 1 < t.size() && lower(t[amp + 1]) == lower(ch))
        {
            Select(hwnd, static_cast<int>(i));
            // The first match takes the character even when the item is disabled; it is then
            // selected but not executed, and the owner is not asked.
            Choose(hwnd, true);
            return;
        }
    }
    if (!IsWindow(g_track->owner))
        return;
    // The cast to unsigned char keeps a byte above 127 from being sign-extended into a different
    // character code.
    LRESULT r = SendMessage(g_track->owner, WM_MENUCHAR,
                            MAKEWPARAM(static_cast<unsigned char>(ch), MF_POPUP),
                            reinterpret_cast<LPARAM>(d->menu));
    const int index = LOWORD(r);
    switch (HIWORD(r))
    {
    case MNC_CLOSE:
        EndTracking(0);
        break;
    case MNC_EXECUTE:
    case MNC_SELECT:
        // The owner's index comes from a 16-bit word, so it cannot be negative; one past the last
        // item is ignored.
        if (index < static_cast<int>(m->items.size()))
        {
            Select(hwnd, index);
            if (HIWORD(r) == MNC_EXECUTE)
                Choose(hwnd, true);
        }
        break;
    default:
        break;
    }
}

// The open menu window under a screen point, deepest first.
HWND MenuAt(POINT screen)
{
    if (!g_track)
        return nullptr;
    for (auto it = g_track->windows.rbegin(); it != g_track->windows.rend(); ++it)
    {
        RECT rc{};
        GetWindowRect(*it, &rc);
        if (PtInRect(&rc, screen))
            return *it;
    }
    return nullptr;
}

// The root holds the capture, so a message may arrive there while the pointer is over a sub-menu
// or outside every menu. The point therefore goes to screen coordinates first, then to those of
// the window found under it.
void OnMouse(HWND hwnd, UINT msg, LPARAM lParam)
{
    if (!g_track)
        return;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &pt);
    HWND target = MenuAt(pt);
    if (!target)
    {
        // Only a press outside dismisses the menu. Moves and releases there are ignored, so
        // letting go of the button that brought the menu up does not close it.
        if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN)
            EndTracking(0);
        return;
    }
    MenuWnd* d = Data(target);
    ScreenToClient(target, &pt);
    const int index = ItemAt(target, *d, pt);
    const int level = Level(target);
    if (msg == WM_MOUSEMOVE)
    {
        // On the frame nothing changes, and an open sub-menu stays open.
        if (index < 0)
            return;
        CloseDeeperThan(level);
        Select(target, index);
        OpenSubMenu(target);
    }
    else if ((msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) && index >= 0)
    {
        // The release chooses, not the press, so the user can press, drag to an item and let go.
        Select(target, index);
        Choose(target, false);
    }
}

LRESULT CALLBACK MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_NCCREATE:
    {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // Creates the record from the last argument of CreateWindowEx, so Data already works for
        // messages sent before that call returns.
        g_windows[hwnd].menu = static_cast<HMENU>(cs->lpCreateParams);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case MN_GETHMENU:
        return reinterpret_cast<LRESULT>(Data(hwnd) ? Data(hwnd)->menu : nullptr);
    case MN_SIZEWINDOW:
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINT:
    case WM_PRINTCLIENT:
        Paint(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // A click on the menu must not take the activation away from the owner's window.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
        OnMouse(hwnd, msg, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKey(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
        OnChar(static_cast<char>(wParam));
        return 0;
    case WM_NCDESTROY:
        g_windows.erase(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void EnsureMenuClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = MenuWndProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    // Stays false when registration fails, so the next menu tries again.
    registered = RegisterClass(&wc) != 0;
}

// Creates, measures, sizes and shows the window of one (sub-)menu. The owner hears
// WM_INITMENUPOPUP after the window exists and before it is measured, so that it can still
// change the items; MN_SIZEWINDOW goes to the window before it is sized.
HWND OpenMenuWindow(HMENU menu, int x, int y, UINT flags, const RECT*)
{
    EnsureMenuClass();
    HWND owner = g_track->owner;
    HWND hwnd =
        CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE,
                       kMenuClass, "", WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, x, y, 0, 0,
                       IsWindow(owner) ? owner : nullptr, nullptr, nullptr, menu);
    if (!hwnd)
        return nullptr;
    if (!(flags & TPM_NONOTIFY) && IsWindow(owner))
    {
        int pos = 0;
        // For a sub-menu, the position of its item in the parent; 0 for the root, as no window is
        // listed yet.
        if (!g_track->windows.empty())
            if (MenuWnd* parent = Data(g_track->windows.back()))
                pos = std::max(parent->sel, 0);
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(pos, 0));
    }
    if (!IsWindow(hwnd))
        return nullptr;
    SendMessage(hwnd, MN_SIZEWINDOW, 0, 0);
    // Looked up only after the messages, whose handlers may have destroyed the window and its
    // record.
    MenuWnd* d = Data(hwnd);
    if (!d)
        return nullptr;
    Measure(hwnd, *d);
    // With borders of 1 and rows of 20, 8 and 20 the height is 2 + 4 + 48 = 54. Both sizes must be
    // known before the alignment flags below can shift x and y.
    int height = 2 * GetSystemMetrics(SM_CYBORDER) + 4;
    for (int h : d->heights)
        height += h;
    const int width = d->contentWidth + 2 * GetSystemMetrics(SM_CXBORDER);
    if (flags & TPM_RIGHTALIGN)
        x -= width;
    else if (flags & TPM_CENTERALIGN)
        x -= width / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= height;
    else if (flags & TPM_VCENTERALIGN)
        y -= height / 2;
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Paints now, without waiting for the message loop to reach WM_PAINT.
    UpdateWindow(hwnd);
    return hwnd;
}

bool IsKeyMessage(UINT msg)
{
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN ||
           msg == WM_SYSKEYUP || msg == WM_SYSCHAR;
}

// Finds the command in sub-menus too, but refuses a pop-up item, which has no command to run.
bool Enabled(HMENU h, UINT id)
{
    Found f = Locate(h, id, false);
    return f.menu && !(f.menu->items[f.index].flags & (MF_GRAYED | MF_DISABLED | MF_POPUP));
}

} // namespace

HMENU MenuBeingMeasured()
{
    return g_measuring;
}

} // namespace pelvar::menu

using namespace pelvar::menu;

// Runs its own message loop and returns only when the menu is over. Returns FALSE at once for an
// unknown menu or while another one is being tracked.
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS)
{
    pelvar::EnsureGuiApplication();
    if (!Menu(hMenu) || g_track)
        return FALSE;
    Tracking track;
    track.owner = hwnd;
    track.flags = uFlags;
    g_track = &track;
    const bool notify = !(uFlags & TPM_NONOTIFY) && IsWindow(hwnd);
    if (notify)
        SendMessage(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    HWND root = OpenMenuWindow(hMenu, x, y, uFlags, nullptr);
    if (root)
    {
        track.windows.push_back(root);
        // Brings mouse messages from outside the menu to the root, which is how OnMouse learns of
        // a click elsewhere.
        SetCapture(root);
        pelvar::ModalRequest req{pelvar::ModalKind::Menu, 0, root, ItemsText(hMenu), {}, uFlags};
        req.menu = hMenu;
        req.pt = POINT{x, y};
        INT_PTR answer = 0;
        if (pelvar::TryAnswerModal(req, answer))
        {
            // Only what a person could pick: an enabled command of this menu.
            const UINT id = static_cast<UINT>(answer);
            // An unknown, disabled or pop-up id counts as a dismissal.
            if (!track.ended)
                EndTracking(id && Enabled(hMenu, id) ? id : 0);
        }
        else if (!track.ended && pelvar::IsOffscreenPlatform() && !pelvar::HasModalAnswerer())
        {
            std::fprintf(stderr, "TrackPopupMenu without an answer on the offscreen platform: "
                                 "dismissed\n");
            // Nobody can pick an item here, so without this the loop below would wait forever.
            EndTracking(0);
        }
        while (!track.ended && IsWindow(root))
        {
            MSG msg{};
            if (!GetMessage(&msg, nullptr, 0, 0))
            {
                // GetMessage has taken WM_QUIT out of the queue; it is posted again so that the
                // caller's own loop ends too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // Menu windows are shown without activation, so keys arrive for another window. They
            // are redirected before TranslateMessage, so the characters made from them go to the
            // menu as well.
            if (IsKeyMessage(msg.message) && !track.windows.empty())
                msg.hwnd = track.windows.back();
            if (CallMsgFilter(&msg, MSGF_MENU))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (GetCapture() == root)
            ReleaseCapture();
        // Sub-menus go first, while g_track is still set, because CloseDeeperThan needs it to
        // notify the owner.
        CloseDeeperThan(0);
        if (IsWindow(root))
            DestroyWindow(root);
    }
    // Cleared before the owner is told, so that its handlers can already track another menu.
    g_track = nullptr;
    if (notify && IsWindow(hwnd))
    {
        SendMessage(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
        SendMessage(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
    const UINT chosen = track.chosen;
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the command runs only after this function has returned.
    if (chosen && IsWindow(hwnd))
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen ? TRUE : FALSE;
}

// Ends the menu without a command, unless a choice was already recorded. Returns FALSE when no
// menu is being tracked.
BOOL EndMenu()
{
    if (!g_track)
        return FALSE;
    // The loop looks at the flag after each message it handles.
    EndTracking(0);
    return TRUE;
}
