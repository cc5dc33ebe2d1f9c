// "Button": push buttons run on a QPushButton, check boxes on a QCheckBox, radio buttons on a
// QRadioButton, group boxes on a QGroupBox; owner-drawn buttons ask their parent with
// WM_DRAWITEM. The check state, the pushed state and the clicks are the control's own.
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "platform/win/controls/qt/Control.h"
#include "platform/win/gdi/qt/GdiCore.h"
#include "platform/win/user/qt/WinWidget.h"

namespace pelvar::win
{

namespace
{

// Window messages change a few fields here, and painting turns those fields into a picture.
// Message handlers in WndProc store the check, pushed and focus state and invalidate; Paint then
// picks a Qt widget for the current style, copies the state into it and renders it, or hands the
// drawing to the parent. A press, whether by mouse, space bar or BM_CLICK, runs through
// BM_SETSTATE and ends in Click, which changes the check state of the auto types and then
// notifies. Much of this is done with SendMessage to the control's own window, and such calls can
// destroy it, so Alive is tested before going on.
class ButtonControl : public Control
{
public:
    explicit ButtonControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    DWORD Type() const { return Style() & BS_TYPEMASK; }
    bool IsCheck() const
    {
        DWORD t = Type();
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
    }
    bool IsRadio() const
    {
        DWORD t = Type();
        return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
    }
    // A check box or radio button with BS_PUSHLIKE counts as a push button here while IsCheck or
    // IsRadio stays true as well. Code that means the box-and-label look must therefore test for
    // !IsPush too.
    bool IsPush() const
    {
        DWORD t = Type();
        return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX ||
               ((IsCheck() || IsRadio()) && (Style() & BS_PUSHLIKE));
    }
    void MakeEngine();
    void SyncEngine();
    void Paint();
    void SetPushed(bool pushed);
    void Click();
    void UncheckGroupSiblings();
    void UpdateGroupMask();

    // Holds BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE. Click changes it through BM_SETCHECK
    // instead of writing it directly.
    UINT m_check = BST_UNCHECKED;
    bool m_pushed = false;
    bool m_focus = false;
    // True from a mouse press until its release or the loss of the capture. It tells a mouse press
    // from a space bar press, which m_spaceDown tracks.
    bool m_captured = false;
    bool m_spaceDown = false;
    // The handle last given by BM_SETIMAGE. The control only reads it and hands it back, so
    // whoever set it remains its owner.
    HANDLE m_image = nullptr;
    // The style bits the present engine was built for. The starting value matches no button type
    // with or without BS_PUSHLIKE, so the first MakeEngine call builds one.
    DWORD m_engineType = 0xFFFF;
};

// Rebuilds the widget only when the type bits or BS_PUSHLIKE differ from those of the last build.
// This is how a BM_SETSTYLE that turns a default button into a plain one, or a check box into a
// push button, takes effect at the next paint.
void ButtonControl::MakeEngine()
{
    DWORD type = Type() | (Style() & BS_PUSHLIKE);
    if (type == m_engineType)
        return;
    m_engineType = type;
    QWidget* e = nullptr;
    // IsPush has to be asked first: a push-like check box also satisfies IsCheck and would
    // otherwise get a QCheckBox.
    if (IsPush())
        e = new QPushButton;
    else if (IsCheck())
        e = new QCheckBox;
    else if (IsRadio())
    {
        auto* r = new QRadioButton;
        r->setAutoExclusive(false); // the group is the control's business
        e = r;
    }
    else if (Type() == BS_GROUPBOX)
        e = new QGroupBox;
    SetEngine(e);
    SyncEngine();
}

// Copies the control's state into the widget in one direction only; nothing is read back from Qt.
// Paint calls it each time it draws with an engine, so message handlers need only change a field
// and invalidate.
void ButtonControl::SyncEngine()
{
    QWidget* e = Engine();
    if (!e)
        return;
    WindowRec* w = Win(m_hwnd);
    QString text = w ? FromGbk(w->text.c_str()) : QString();
    DWORD style = Style();
    if (auto* b = qobject_cast<QAbstractButton*>(e))
    {
        b->setText(text);
        b->setDown(m_pushed);
        if (auto* c = qobject_cast<QCheckBox*>(e))
        {
            c->setTristate(Type() == BS_3STATE || Type() == BS_AUTO3STATE);
            c->setCheckState(m_check == BST_CHECKED         ? Qt::Checked
                             : m_check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
            c->setLayoutDirection((style & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
        }
        else if (auto* r = qobject_cast<QRadioButton*>(e))
        {
            r->setChecked(m_check == BST_CHECKED);
            r->setLayoutDirection((style & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
        }
        else if (auto* p = qobject_cast<QPushButton*>(e))
        {
            p->setDefault(Type() == BS_DEFPUSHBUTTON);
            // Only push-like check and radio buttons become checkable, so that a checked one is
            // drawn pressed in while a plain push button has no such state.
            if (IsCheck() || IsRadio())
            {
                p->setCheckable(true);
                p->setChecked(m_check == BST_CHECKED);
            }
            QImage img;
            if (m_image && ImageOfHandle(m_image, img))
            {
                p->setIcon(QIcon(QPixmap::fromImage(img)));
                p->setIconSize(img.size());
                // With BS_BITMAP or BS_ICON the image replaces the caption. Without either bit the
                // image and the text are shown together.
                if (style & (BS_BITMAP | BS_ICON))
                    p->setText(QString());
            }
            else
            {
                // The widget lives on between paints, so an icon from an earlier image has to be
                // cleared once the handle is gone or gives no image.
                p->setIcon(QIcon());
            }
        }
    }
    else if (auto* g = qobject_cast<QGroupBox*>(e))
    {
        g->setTitle(text);
    }
}

// Owner-drawn buttons take the first branch and use no engine. The others go through a fixed
// order: build the widget, copy the state, ask for the colours, fill the background, render, then
// draw the focus frame on top.
void ButtonControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    if (Type() == BS_OWNERDRAW)
    {
        HBRUSH brush = CtlColor(WM_CTLCOLORBTN, hdc);
        if (brush)
            FillRect(hdc, &rc, brush);
        // The structure lives on the stack and is passed by address, so it is valid only while the
        // parent handles WM_DRAWITEM.
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (m_pushed ? ODS_SELECTED : 0) | (m_focus ? ODS_FOCUS : 0) |
                        ((Style() & WS_DISABLED) ? ODS_DISABLED : 0);
        dis.hwndItem = m_hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        if (HWND parent = NotifyTarget())
            SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        // The parent's drawing code may have destroyed the button, in which case there is no
        // window left to end the paint for.
        if (Alive())
            EndPaint(m_hwnd, &ps);
        return;
    }
    MakeEngine();
    SyncEngine();
    // Push buttons keep their face colour; the brush paints around them. Check boxes, radio
    // buttons and group boxes take the static colours, as on Windows.
    HBRUSH brush = CtlColor(IsPush() ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, hdc);
    // Asking for the colours runs the parent's code, which may destroy this window. Nothing below
    // may touch the engine or the window after that.
    if (!Alive())
        return;
    if (IsPush())
        ApplyColors(hdc, brush, QPalette::ButtonText, QPalette::Window);
    else
        ApplyColors(hdc, brush, QPalette::WindowText, QPalette::Window);
    if (brush)
        FillRect(hdc, &rc, brush);
    // A check box or radio button whose parent hands it a hollow or pattern brush shows what
    // that brush painted (the parent's picture) around its box and label.
    bool bOwnBackground = true;
    if (!IsPush())
        if (GdiObject* b = ObjOf(brush, GdiType::Brush))
            bOwnBackground = b->brushStyle != BS_NULL && b->brushStyle != BS_PATTERN;
    RenderEngine(hdc, bOwnBackground);
    if (m_focus && Type() != BS_GROUPBOX)
    {
        if (DcRec* dc = Dc(hdc))
        {
            DcPainter p(dc);
            if (p.ok())
            {
                // drawRect with a one pixel pen covers one pixel more than the rectangle's width
                // and height. For a button of 80 by 24 the frame is QRect(3, 3, 73, 17), which
                // paints columns 3 to 76 and rows 3 to 20 and so leaves three pixels free on every
                // side.
                QPen pen(QColor(0, 0, 0));
                pen.setStyle(Qt::DotLine);
                p.p().setPen(pen);
                p.p().setBrush(Qt::NoBrush);
                // A check box or radio button frames its label only, as Windows does, so that
                // the dots cross neither the box nor the text.
                QRect frame(3, 3, rc.right - 7, rc.bottom - 7);
                if (auto* pAbstract = qobject_cast<QAbstractButton*>(Engine());
                    pAbstract != nullptr && (IsCheck() || IsRadio()) && !IsPush())
                {
                    QStyleOptionButton opt;
                    opt.initFrom(pAbstract);
                    opt.rect = pAbstract->rect();
                    opt.text = pAbstract->text();
                    // The style is asked where the label lies, because that depends on the
                    // indicator's size and on the layout direction set for BS_LEFTTEXT.
                    const QRect label = pAbstract->style()->subElementRect(
                        IsRadio() ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                        &opt, pAbstract);
                    const int nText =
                        pAbstract->fontMetrics().horizontalAdvance(pAbstract->text()) + 4;
                    const int nTextHeight = pAbstract->fontMetrics().height() + 2;
                    // The frame starts two pixels before the label but not left of the window. Its
                    // width is cut at the window's right edge: a text of 40 pixels gives nText 44
                    // and a width of min(46, rc.right - nLeft) - 1.
                    const int nLeft = std::max(0, label.left() - 2);
                    frame = QRect(nLeft, label.center().y() - nTextHeight / 2,
                                  std::min(nText + 2, rc.right - nLeft) - 1, nTextHeight - 1);
                }
                p.p().drawRect(frame);
            }
        }
    }
    EndPaint(m_hwnd, &ps);
}

// Cuts the middle out of a group box's window so that only the ring with the title remains. It
// depends on the window's size and on the font's height, so WM_CREATE, WM_SIZE and WM_SETFONT each
// call it again.
void ButtonControl::UpdateGroupMask()
{
    // A group box shows its frame and title only: the controls it frames are its siblings,
    // and whatever lies inside shows through.
    WindowRec* w = Win(m_hwnd);
    if (!w || !w->widget || Type() != BS_GROUPBOX)
        return;
    QSize size = w->rect.size();
    int title = QFontMetrics(QtFont()).height() + 2;
    QRegion ring(0, 0, size.width(), size.height());
    // With a box of 200 by 100 and a font 16 pixels high, title is 18 and the hole is (4, 18, 192,
    // 78), leaving four pixels at the left, right and bottom.
    QRect inside(4, title, size.width() - 8, size.height() - title - 4);
    // A box too small to have an inside, for example one 8 pixels wide, gives an invalid rectangle
    // and keeps its whole area.
    if (inside.isValid())
        ring -= QRegion(inside);
    w->widget->setMask(ring);
}

// Returns early when nothing changes, which saves a repaint for repeated BM_SETSTATE messages.
void ButtonControl::SetPushed(bool pushed)
{
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    Invalidate();
}

// Finds the radio group by walking the parent's child list both ways from this button. A group
// begins at a child with WS_GROUP and runs up to the next one that has it. With children A
// (WS_GROUP), B, C and D (WS_GROUP), a click on C gives start 0 and end 3, so A and B are
// unchecked and D is left alone.
void ButtonControl::UncheckGroupSiblings()
{
    WindowRec* w = Win(m_hwnd);
    WindowRec* p = w ? Win(w->parent) : nullptr;
    if (!p)
        return;
    // Works on a copy, because the messages sent below run window procedures that may change the
    // parent's list. For the same reason each handle is looked up again in the loop.
    std::vector<HWND> kids = p->children;
    auto it = std::find(kids.begin(), kids.end(), m_hwnd);
    if (it == kids.end())
        return;
    size_t pos = static_cast<size_t>(it - kids.begin());
    size_t start = pos;
    while (start > 0 && Win(kids[start]) && !(Win(kids[start])->style & WS_GROUP))
        --start;
    size_t end = pos + 1;
    while (end < kids.size() && Win(kids[end]) && !(Win(kids[end])->style & WS_GROUP))
        ++end;
    for (size_t i = start; i < end; ++i)
    {
        if (i == pos)
            continue;
        WindowRec* s = Win(kids[i]);
        // The type bits mean something else in other window classes, so the style test alone is
        // not enough; ControlAs confirms that the sibling is a button.
        if (s && (s->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
            ControlAs<ButtonControl>(kids[i]))
            SendMessage(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Applies the automatic state change, then notifies, so the handler of BN_CLICKED already reads
// the new state. Types without "AUTO" keep their check state and leave it to the owner.
void ButtonControl::Click()
{
    switch (Type())
    {
    case BS_AUTOCHECKBOX:
        SendMessage(m_hwnd, BM_SETCHECK, m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
        SendMessage(m_hwnd, BM_SETCHECK, (m_check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessage(m_hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroupSiblings();
        break;
    }
    if (Alive())
        Notify(BN_CLICKED);
}

LRESULT ButtonControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CREATE:
    case WM_SIZE:
    {
        LRESULT r =
            msg == WM_CREATE ? Default(msg, wParam, lParam) : Control::WndProc(msg, wParam, lParam);
        UpdateGroupMask();
        return r;
    }
    case WM_SETFONT:
    {
        LRESULT r = Control::WndProc(msg, wParam, lParam);
        UpdateGroupMask();
        return r;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETTEXT:
    {
        LRESULT r = Default(msg, wParam, lParam);
        Invalidate();
        return r;
    }
    case WM_GETDLGCODE:
        switch (Type())
        {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
        case BS_OWNERDRAW:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        }
        return DLGC_BUTTON;
    // A transparent hit lets the mouse reach the sibling controls that lie inside the group box.
    case WM_NCHITTEST:
        if (Type() == BS_GROUPBOX)
            return HTTRANSPARENT;
        return Default(msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (Type() == BS_GROUPBOX)
            return 0;
        // Without BS_NOTIFY, and for push buttons in any case, the second press of a double click
        // is handled as an ordinary press, so rapid clicking loses no clicks.
        if (msg == WM_LBUTTONDBLCLK && (Style() & BS_NOTIFY) && !IsPush())
        {
            Notify(BN_DOUBLECLICKED);
            return 0;
        }
        SetCapture(m_hwnd);
        m_captured = true;
        if (GetFocus() != m_hwnd)
            SetFocus(m_hwnd);
        // The pushed state travels as BM_SETSTATE through the window's procedure, as on
        // Windows, so a subclass that keeps it from the control also keeps the click.
        if (Alive())
            SendMessage(m_hwnd, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (m_captured)
        {
            // While captured, the mouse may be left of or above the window. The cast to short
            // keeps such positions negative: 0xFFFB becomes -5 and not 65531.
            POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT rc;
            GetClientRect(m_hwnd, &rc);
            // The message is sent only when the pointer crosses the edge, so dragging out lifts
            // the button and dragging back in presses it again.
            if (PtInRect(&rc, pt) != (m_pushed ? TRUE : FALSE))
                SendMessage(m_hwnd, BM_SETSTATE, PtInRect(&rc, pt), 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_captured)
        {
            // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED this causes is not
            // taken for a cancelled press.
            m_captured = false;
            // Must be read before BM_SETSTATE clears m_pushed. If the mouse was released outside,
            // WM_MOUSEMOVE has already cleared it and no click follows.
            bool clicked = m_pushed;
            if (m_pushed)
                SendMessage(m_hwnd, BM_SETSTATE, FALSE, 0);
            if (!Alive())
                return 0;
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
            if (clicked && Alive())
                Click();
        }
        return 0;
    // Another window took the capture in the middle of a press. The press is dropped, and a later
    // button release finds m_captured false and does nothing.
    case WM_CAPTURECHANGED:
        if (m_captured)
        {
            m_captured = false;
            SetPushed(false);
        }
        return 0;
    case WM_KEYDOWN:
        // Key repeat sends WM_KEYDOWN again while the bar is held; m_spaceDown lets only the first
        // one through. The click itself comes on release.
        if (wParam == VK_SPACE && !m_spaceDown)
        {
            m_spaceDown = true;
            SendMessage(m_hwnd, BM_SETSTATE, TRUE, 0);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && m_spaceDown)
        {
            m_spaceDown = false;
            const bool clicked = m_pushed;
            if (m_pushed)
                SendMessage(m_hwnd, BM_SETSTATE, FALSE, 0);
            if (clicked && Alive())
                Click();
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        m_focus = true;
        Invalidate();
        if (Style() & BS_NOTIFY)
            Notify(BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m_focus = false;
        // Forgets a held space bar, so a release that arrives after the focus has left does not
        // click. A mouse press is left to the capture handling.
        m_spaceDown = false;
        if (m_pushed && !m_captured)
            SetPushed(false);
        Invalidate();
        if (Style() & BS_NOTIFY)
            Notify(BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK:
        // BM_SETSTYLE can change the type while m_check keeps its value, so other button types
        // report unchecked whatever the field holds.
        return (IsCheck() || IsRadio()) ? m_check : BST_UNCHECKED;
    case BM_SETCHECK:
    {
        UINT v = static_cast<UINT>(wParam) & 3;
        // Two-state buttons have no indeterminate state, so a request for it checks them.
        if (v == BST_INDETERMINATE && Type() != BS_3STATE && Type() != BS_AUTO3STATE)
            v = BST_CHECKED;
        if (!IsCheck() && !IsRadio())
            return 0;
        if (IsRadio())
        {
            // A checked radio button is reached by Tab, an unchecked one is not.
            if (WindowRec* w = Win(m_hwnd))
                w->style = v ? (w->style | WS_TABSTOP) : (w->style & ~WS_TABSTOP);
        }
        if (v != m_check)
        {
            m_check = v;
            Invalidate();
        }
        return 0;
    }
    case BM_GETSTATE:
        // Combines the check value with the flags: a checked, pushed button with the focus returns
        // 1 | 4 | 8, which is 13.
        return (IsCheck() || IsRadio() ? m_check : 0) | (m_pushed ? BST_PUSHED : 0) |
               (m_focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(wParam != 0);
        return 0;
    case BM_SETSTYLE:
        // Only the low 16 bits, the button styles, are replaced. The window styles above them,
        // such as WS_VISIBLE and WS_TABSTOP, stay as they are.
        if (WindowRec* w = Win(m_hwnd))
            w->style = (w->style & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFF);
        if (LOWORD(lParam))
            Invalidate();
        return 0;
    // Plays a full press and release at the centre of the button, so focus, subclassing and
    // notification work as for a real click. A disabled button ignores it.
    case BM_CLICK:
        if (IsWindowEnabled(m_hwnd))
        {
            RECT rc;
            GetClientRect(m_hwnd, &rc);
            LPARAM pt = MAKELPARAM(rc.right / 2, rc.bottom / 2);
            SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
            if (Alive())
                SendMessage(m_hwnd, WM_LBUTTONUP, 0, pt);
        }
        return 0;
    case BM_SETIMAGE:
    {
        HANDLE old = m_image;
        m_image = reinterpret_cast<HANDLE>(lParam);
        Invalidate();
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
        return reinterpret_cast<LRESULT>(m_image);
    }
    return Control::WndProc(msg, wParam, lParam);
}

} // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, which BN_DOUBLECLICKED depends on.
void RegisterButtonClass()
{
    RegisterControlClass("Button", ControlProc<ButtonControl>, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
}

} // namespace pelvar::win

// Goes through BM_SETCHECK, which sends no BN_CLICKED, so the dialog is not told of a change it
// makes itself.
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND b = GetDlgItem(hDlg, nIDButton);
    if (!b)
        return FALSE;
    SendMessage(b, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

// A missing control gives 0, the same value as an unchecked button.
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HWND b = GetDlgItem(hDlg, nIDButton);
    return b ? static_cast<UINT>(SendMessage(b, BM_GETCHECK, 0, 0)) : 0;
}

// Both ends of the id range are included and gaps are skipped. With 10, 12 and 11 it checks 11 and
// unchecks 10 and 12, wherever the WS_GROUP borders lie.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND b = GetDlgItem(hDlg, id))
            SendMessage(b, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
