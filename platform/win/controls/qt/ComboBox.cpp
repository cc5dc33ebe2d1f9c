// "ComboBox": the face runs on a QComboBox; the list drops down as a pop-up list box
// ("ComboLBox") that holds the capture while it is open. CBS_DROPDOWN puts an "Edit" over the
// face. As on Windows, the height given at creation is the face plus the dropped list: the
// window keeps the face's height only.
#include <QComboBox>

#include <cstring>

#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/controls/qt/ListBox.h"

namespace pelvar::win
{

namespace
{

// Keeps a list of items and a current index, and shows them as a closed face, an optional edit
// field and a list that opens below. User input and CB_ messages meet in Select, which changes the
// index, refreshes the text and may notify. Drop opens and closes the list, and Pick ends an open
// list with a choice or a cancel. Notifications run the owner's code, which may destroy the
// control, so Alive is tested where work follows them. Item height decides the face height, so
// font and height changes lead to FitFace.
constexpr int kEditId = 1001;
// Room kept at the right for the arrow. The edit field and the owner-drawn item both end before
// it.
constexpr int kArrowWidth = 17;

class ComboBoxControl : public Control
{
public:
    explicit ComboBoxControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // The low two bits hold one value and are not separate flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2
    // and CBS_DROPDOWNLIST 3.
    DWORD Kind() const { return Style() & 3; }
    bool HasEdit() const { return m_edit != nullptr; }
    bool OwnerDraw() const { return Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }
    // An owner-drawn box without CBS_HASSTRINGS stores only the caller's value for each item;
    // lParam is then data and must not be read as a string.
    bool HasStrings() const { return !OwnerDraw() || (Style() & CBS_HASSTRINGS); }
    int ItemHeight() const;
    int FaceHeight() const { return ItemHeight() + 8; }
    void FitFace();
    void SyncText();
    void Select(int i, bool notify);
    void Drop(bool show);
    void Pick(int i);
    void Paint();

    ListItems m_items;
    // Index of the selected item, or -1 for none. Inserting and deleting items must move it along
    // so that it stays on the same item.
    int m_cur = -1;
    bool m_dropped = false;
    HWND m_drop = nullptr;
    HWND m_edit = nullptr;
    // Height available to the open list, not counting the face. Drop turns it into a number of
    // rows.
    int m_dropHeight = 100;
    int m_dropWidth = 0;
    // Zero means that no height was set and the font decides.
    int m_itemHeight = 0;
    bool m_focus = false;
};

// A set height wins, then the font's height, then 16. The result is at least 1, which Drop relies
// on when it divides by it.
int ComboBoxControl::ItemHeight() const
{
    if (m_itemHeight > 0)
        return m_itemHeight;
    if (GdiObject* o = ObjOf(FontHandle(), GdiType::Font); o && o->fontInfo)
        return std::max(1, o->fontInfo->height);
    return 16;
}

// Brings the window to the face height and lays the edit field inside it. With an edit field,
// SetWindowPos leads back here through WM_SIZE; the height then matches, so the nested call only
// moves the edit and the recursion ends.
void ComboBoxControl::FitFace()
{
    QSize size = ClientSize();
    if (size.height() != FaceHeight())
        SetWindowPos(m_hwnd, nullptr, 0, 0, size.width(), FaceHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A box 120 wide gives an edit 98 wide starting at 3, so it ends at 101, short of the arrow.
    if (m_edit)
        MoveWindow(m_edit, 3, 3, std::max(0, size.width() - kArrowWidth - 5), FaceHeight() - 6,
                   TRUE);
}

void ComboBoxControl::SyncText()
{
    std::string text = m_items.Valid(m_cur) ? m_items[m_cur].text : std::string();
    if (m_edit)
        SetWindowText(m_edit, text.c_str());
    else if (WindowRec* w = Win(m_hwnd))
        w->text = text;
    Invalidate();
}

// An index out of range becomes -1, which clears the selection. Choosing the current item again
// does nothing and sends no notification. Callers pass notify as true for user input and false for
// program messages such as CB_SETCURSEL.
void ComboBoxControl::Select(int i, bool notify)
{
    if (!m_items.Valid(i))
        i = -1;
    if (i == m_cur)
        return;
    m_cur = i;
    // The text is updated before CBN_SELCHANGE goes out, so the owner's handler finds the new one.
    SyncText();
    if (m_dropped && m_drop)
        SendMessage(m_drop, kComboTrack, static_cast<WPARAM>(i), 0);
    if (notify && Alive())
        Notify(CBN_SELCHANGE);
}

// Calling it with the present state does nothing, so it can be called again during opening or
// closing. The list window is created at the first opening and afterwards only hidden and shown.
void ComboBoxControl::Drop(bool show)
{
    if (show == m_dropped)
        return;
    if (show)
    {
        // Sent before the rows are counted, because owners often fill the list in this handler.
        Notify(CBN_DROPDOWN);
        if (!Alive())
            return;
        if (!m_drop)
            m_drop = CreateComboDropDown(m_hwnd);
        if (!m_drop)
            return;
        SendMessage(m_drop, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
        SendMessage(m_drop, LB_SETITEMHEIGHT, 0, MAKELPARAM(ItemHeight(), 0));
        POINT at{0, ClientSize().height()};
        ClientToScreen(m_hwnd, &at);
        // With m_dropHeight 100 and items 16 high, up to 6 rows fit, so 20 items show 6 rows, 3
        // items show 3, and an empty list still shows 1. Two pixels are added to the height below.
        int rows = std::max(1, std::min(m_items.Count(), m_dropHeight / ItemHeight()));
        int width = std::max(m_dropWidth, ClientSize().width());
        m_dropped = true;
        SetWindowPos(m_drop, HWND_TOPMOST, at.x, at.y, width, rows * ItemHeight() + 2,
                     SWP_NOACTIVATE);
        SetDropDownItems(m_drop, m_items, m_cur);
        ShowWindow(m_drop, SW_SHOWNA);
        SetCapture(m_drop);
        Invalidate();
    }
    else
    {
        // Cleared before hiding the list and releasing the capture, so that anything these set off
        // sees the list as closed.
        m_dropped = false;
        if (m_drop)
        {
            ShowWindow(m_drop, SW_HIDE);
            if (GetCapture() == m_drop)
                ReleaseCapture();
        }
        Invalidate();
        Notify(CBN_CLOSEUP);
    }
}

// Ends an open list: an index from 0 up is selected, a negative one leaves the selection as it is.
// The owner hears CBN_SELCHANGE if the item changed, then CBN_SELENDOK or CBN_SELENDCANCEL, then
// CBN_CLOSEUP.
void ComboBoxControl::Pick(int i)
{
    if (!m_dropped)
        return;
    if (i >= 0)
        Select(i, true);
    if (!Alive())
        return;
    Notify(i >= 0 ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (Alive())
        Drop(false);
}

void ComboBoxControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    HBRUSH brush = CtlColor(HasEdit() ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX, hdc);
    if (!Alive())
        return;
    auto* box = static_cast<QComboBox*>(Engine());
    ApplyColors(hdc, brush, QPalette::ButtonText, QPalette::Base);
    // The QComboBox only draws the face, so it holds at most the selected item. Adding one item to
    // an empty box makes it current. With an edit field or owner drawing the face stays empty, as
    // others draw the text.
    box->clear();
    if (!OwnerDraw() && !HasEdit() && m_items.Valid(m_cur))
        box->addItem(FromGbk(m_items[m_cur].text.c_str()));
    RenderEngine(hdc);
    if (OwnerDraw() && !HasEdit())
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(Id());
        // With no selection m_cur is -1 and itemID becomes 0xFFFFFFFF, the usual sign for an empty
        // item; itemData is then 0.
        dis.itemID = static_cast<UINT>(m_cur);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (m_focus ? ODS_FOCUS | ODS_SELECTED : 0) |
                        ((Style() & WS_DISABLED) ? ODS_DISABLED : 0);
        dis.hwndItem = m_hwnd;
        dis.hDC = hdc;
        // For a face of 120 by 24 this is {3, 3, 101, 21}, the same right edge as the edit field
        // would have.
        dis.rcItem = RECT{3, 3, ClientSize().width() - kArrowWidth - 2, ClientSize().height() - 3};
        dis.itemData = m_items.Valid(m_cur) ? m_items[m_cur].data : 0;
        if (HWND p = NotifyTarget())
            SendMessage(p, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        if (!Alive())
            return;
    }
    EndPaint(m_hwnd, &ps);
}

LRESULT ComboBoxControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The two helpers split lParam by style: with strings it is the text and the data is 0,
    // without strings the text is empty and lParam is the data. They are called only by the
    // messages whose lParam has that meaning.
    auto text = [&]() -> std::string
    {
        const char* s = reinterpret_cast<const char*>(lParam);
        return HasStrings() && s ? s : std::string();
    };
    auto data = [&]() -> ULONG_PTR { return HasStrings() ? 0 : static_cast<ULONG_PTR>(lParam); };
    switch (msg)
    {
    case WM_NCCREATE:
        SetEngine(new QComboBox);
        return Default(msg, wParam, lParam);
    case WM_CREATE:
    {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // A creation height of 124 with a face of 24 leaves 100 for the list. The minimum is one
        // item, for callers that give only the face's height.
        m_dropHeight = std::max(ItemHeight(), cs->cy - FaceHeight());
        if (OwnerDraw())
        {
            // The owner is asked once, at creation. The structure starts with the default height,
            // so an owner that ignores the message changes nothing, and a height of 0 is ignored.
            MEASUREITEMSTRUCT mi{
                ODT_COMBOBOX, static_cast<UINT>(Id()), 0, 0, static_cast<UINT>(ItemHeight()), 0};
            if (HWND p = NotifyTarget())
                SendMessage(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
            if (mi.itemHeight > 0)
                m_itemHeight = static_cast<int>(mi.itemHeight);
        }
        if (Kind() == CBS_DROPDOWN || Kind() == CBS_SIMPLE)
        {
            DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
            if (Style() & CBS_UPPERCASE)
                es |= ES_UPPERCASE;
            if (Style() & CBS_LOWERCASE)
                es |= ES_LOWERCASE;
            m_edit = CreateWindowEx(0, "Edit", cs->lpszName, es, 0, 0, 10, 10, m_hwnd,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                                    cs->hInstance, nullptr);
        }
        // Comes last, since it needs both the measured item height and the edit window.
        FitFace();
        return Default(msg, wParam, lParam);
    }
    case WM_DESTROY:
        if (m_drop)
        {
            DestroyWindow(m_drop);
            // Cleared so that a later Select or Drop does not send messages to the destroyed list.
            m_drop = nullptr;
        }
        return Default(msg, wParam, lParam);
    case WM_SETFONT:
    {
        LRESULT r = Control::WndProc(msg, wParam, lParam);
        if (m_edit)
            SendMessage(m_edit, WM_SETFONT, wParam, lParam);
        // The face height follows the font unless an item height was set, so it is fitted after
        // the new font is in place.
        FitFace();
        return r;
    }
    case WM_SIZE:
    {
        LRESULT r = Control::WndProc(msg, wParam, lParam);
        if (m_edit)
            FitFace();
        return r;
    }
    case WM_PAINT:
        Paint();
        return 0;
    // With an edit field this sets its text. Without one the text must match an item exactly,
    // which is then selected without a notification; otherwise the result is CB_ERR.
    case WM_SETTEXT:
        if (m_edit)
            return SendMessage(m_edit, WM_SETTEXT, wParam, lParam);
        {
            const char* s = reinterpret_cast<const char*>(lParam);
            int i = m_items.Find(-1, s ? s : "", true);
            if (i < 0)
                return CB_ERR;
            Select(i, false);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (m_edit)
            return SendMessage(m_edit, msg, wParam, lParam);
        return Default(msg, wParam, lParam);
    case WM_COMMAND:
        // Turns the edit field's notifications into the combo box's own, so the owner deals with
        // one control.
        if (m_edit && reinterpret_cast<HWND>(lParam) == m_edit)
        {
            switch (HIWORD(wParam))
            {
            case EN_CHANGE:
                Notify(CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                Notify(CBN_EDITUPDATE);
                break;
            }
            return 0;
        }
        return Default(msg, wParam, lParam);
    case WM_GETDLGCODE:
        // While the list is open the control claims every key, so that Enter and Escape close the
        // list and do not reach the dialog's default and cancel buttons.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | (m_dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        m_focus = true;
        if (m_edit)
            SetFocus(m_edit);
        Invalidate();
        Notify(CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
    {
        HWND to = reinterpret_cast<HWND>(wParam);
        // Focus that moves to the control's own edit field or list has not left the combo box, so
        // the owner is not told and the list stays open.
        if (to && (to == m_edit || to == m_drop))
            return 0;
        m_focus = false;
        // Leaving with the list open counts as a cancel, and that is reported before
        // CBN_KILLFOCUS.
        if (m_dropped)
            Pick(-1);
        if (!Alive())
            return 0;
        Invalidate();
        Notify(CBN_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!m_edit && GetFocus() != m_hwnd)
            SetFocus(m_hwnd);
        if (!Alive())
            return 0;
        Drop(!m_dropped);
        return 0;
    case WM_MOUSEWHEEL:
        if (!m_dropped && m_items.Count() > 0)
        {
            int step = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1;
            // Moves one item per message whatever the wheel distance. Clamping turns a step from
            // -1 in either direction into item 0.
            Select(std::clamp(m_cur + step, 0, m_items.Count() - 1), true);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    {
        bool alt = GetKeyState(VK_MENU) & 0x8000;
        // F4, or Alt with an arrow, opens a closed list and closes an open one keeping the current
        // item.
        if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP)))
        {
            if (m_dropped)
                Pick(m_cur);
            else
                Drop(true);
            return 0;
        }
        // Other Alt combinations go on to the default handling, which the system keys need.
        if (msg == WM_SYSKEYDOWN)
            return Default(msg, wParam, lParam);
        if (m_dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE))
        {
            Pick(wParam == VK_RETURN ? m_cur : -1);
            return 0;
        }
        int n = m_items.Count();
        // std::clamp below needs its upper bound not to be under the lower one, and with no items
        // n - 1 would be -1.
        if (n == 0)
            return 0;
        int to = m_cur;
        switch (wParam)
        {
        case VK_UP:
            to = m_cur < 0 ? 0 : m_cur - 1;
            break;
        case VK_DOWN:
            to = m_cur + 1;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = n - 1;
            break;
        case VK_PRIOR:
            to = m_cur - 10;
            break;
        case VK_NEXT:
            to = m_cur + 10;
            break;
        default:
            return 0;
        }
        // Steps past the ends stop there: with 10 items, page down from 4 asks for 14 and gets 9,
        // and page up asks for -6 and gets 0.
        Select(std::clamp(to, 0, n - 1), true);
        return 0;
    }
    case WM_CHAR:
    {
        if (m_edit)
            return 0;
        char c[2] = {static_cast<char>(wParam), 0};
        // Enter, Escape and other control characters are not search text. The unsigned cast keeps
        // GBK bytes from 0x80 up, which are negative as signed char, from being dropped here as
        // well.
        if (static_cast<unsigned char>(c[0]) < 0x20)
            return 0;
        int i = m_items.Find(m_cur, c, false);
        if (i >= 0)
            Select(i, true);
        return 0;
    }
    case kComboPick:
        Pick(static_cast<int>(static_cast<INT_PTR>(wParam)));
        return 0;
    case kComboTrack:
        return 0;
    case CB_ADDSTRING:
    {
        int i = m_items.Add(text(), data(), HasStrings() && (Style() & CBS_SORT));
        // A sorted add may land before the selection: with m_cur 2 and the new item at 1, the
        // selected item is now at 3. An item added at the end has a higher index and moves
        // nothing.
        if (m_cur >= i && i >= 0)
            ++m_cur;
        return i;
    }
    case CB_INSERTSTRING:
    {
        int i = m_items.Insert(static_cast<int>(static_cast<INT_PTR>(wParam)), text(), data());
        if (i < 0)
            return CB_ERR;
        if (m_cur >= i)
            ++m_cur;
        return i;
    }
    case CB_DELETESTRING:
    {
        int i = static_cast<int>(wParam);
        if (!m_items.Erase(i))
            return CB_ERR;
        // Deleting the selected item clears the selection and the text without a notification.
        // Deleting one before it moves the index down, so 3 becomes 2 when item 1 goes.
        if (m_cur == i)
        {
            m_cur = -1;
            SyncText();
        }
        else if (m_cur > i)
        {
            --m_cur;
        }
        return m_items.Count();
    }
    case CB_RESETCONTENT:
        m_items.Clear();
        m_cur = -1;
        SyncText();
        return CB_OKAY;
    case CB_GETCOUNT:
        return m_items.Count();
    case CB_SETCURSEL:
    {
        int i = static_cast<int>(static_cast<INT_PTR>(wParam));
        Select(i, false);
        // Passing -1 clears the selection and still returns CB_ERR, as the Windows message does.
        return m_items.Valid(i) ? i : CB_ERR;
    }
    case CB_GETCURSEL:
        return m_cur;
    case CB_GETLBTEXT:
        return m_items.CopyText(static_cast<int>(wParam), lParam, HasStrings(), CB_ERR);
    case CB_GETLBTEXTLEN:
        return m_items.TextLength(static_cast<int>(wParam), CB_ERR);
    case CB_GETITEMDATA:
        return m_items.ItemData(static_cast<int>(wParam), CB_ERR);
    case CB_SETITEMDATA:
        return m_items.SetItemData(static_cast<int>(wParam), lParam, CB_OKAY, CB_ERR);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
        return m_items.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                            reinterpret_cast<const char*>(lParam), msg == CB_FINDSTRINGEXACT);
    // Selects the first item that Find reports for a non-exact match, and sends no CBN_SELCHANGE.
    case CB_SELECTSTRING:
    {
        int i = m_items.Find(static_cast<int>(static_cast<INT_PTR>(wParam)),
                             reinterpret_cast<const char*>(lParam), false);
        if (i >= 0)
            Select(i, false);
        return i;
    }
    case CB_SHOWDROPDOWN:
        Drop(wParam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return m_dropped;
    case CB_SETDROPPEDWIDTH:
        m_dropWidth = static_cast<int>(wParam);
        // The stored width is only a minimum; the list is not made narrower than the face.
        return std::max(m_dropWidth, ClientSize().width());
    case CB_GETDROPPEDWIDTH:
        return std::max(m_dropWidth, ClientSize().width());
    case CB_GETDROPPEDCONTROLRECT:
    {
        RECT r;
        GetWindowRect(m_hwnd, &r);
        // The face's screen rectangle is extended downwards by the height reserved for the list,
        // whether or not it is open. lParam must point to the caller's RECT.
        r.bottom += m_dropHeight;
        *reinterpret_cast<RECT*>(lParam) = r;
        return TRUE;
    }
    case CB_SETITEMHEIGHT:
        // An index of -1 means the face. Its 8 pixels of border are taken off, so a request for 24
        // stores 16 and FaceHeight gives 24 again.
        if (static_cast<int>(static_cast<INT_PTR>(wParam)) == -1)
        {
            m_itemHeight = std::max(1, static_cast<int>(lParam) - 8 + 0);
            FitFace();
        }
        else
        {
            m_itemHeight = static_cast<int>(lParam);
        }
        Invalidate();
        return CB_OKAY;
    case CB_GETITEMHEIGHT:
        return static_cast<int>(static_cast<INT_PTR>(wParam)) == -1 ? FaceHeight() : ItemHeight();
    case CB_LIMITTEXT:
        if (m_edit)
            SendMessage(m_edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_SETEDITSEL:
        if (!m_edit)
            return CB_ERR;
        // The two halves are signed, so an end of 0xFFFF becomes -1, which EM_SETSEL takes as the
        // end of the text; 0 and -1 select everything.
        SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                    static_cast<short>(HIWORD(lParam)));
        return TRUE;
    case CB_GETEDITSEL:
        if (!m_edit)
            return CB_ERR;
        return SendMessage(m_edit, EM_GETSEL, wParam, lParam);
    case CB_INITSTORAGE:
        return m_items.Count();
    }
    return Control::WndProc(msg, wParam, lParam);
}

} // namespace

// CS_DBLCLKS makes a quick second press arrive as WM_LBUTTONDBLCLK, which the control treats like
// a single press, so it toggles the list again.
void RegisterComboBoxClass()
{
    RegisterControlClass("ComboBox", ControlProc<ComboBoxControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_ARROW);
}

} // namespace pelvar::win
