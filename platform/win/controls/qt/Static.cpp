// "Static": text, pictures and frames, drawn with GDI into the window's DC after asking the
// parent for its colours (WM_CTLCOLORSTATIC).
#include <QPainter>

#include "platform/win/controls/qt/Control.h"
#include "platform/win/user/Resource.h"
#include "platform/win/gdi/qt/GdiCore.h"

namespace pelvar::win
{

namespace
{

// Paints a static control and answers its messages. WndProc receives every message; creation and
// the STM_SET messages go through SetImage, which stores a handle in m_image, and WM_PAINT goes to
// Paint, which chooses the drawing by the type bits of the style and calls DrawImage for pictures.
// The class deletes no picture: SetImage hands the previous handle back to its caller. Sending a
// message to the parent can end the control, so Paint asks Alive() before it goes on.
class StaticControl : public Control
{
public:
    explicit StaticControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // The type is a number within the masked bits, not a set of flags, so it must be compared with
    // ==. SS_ICON (3), for example, has the bits of both SS_CENTER (1) and SS_RIGHT (2).
    DWORD Type() const { return Style() & SS_TYPEMASK; }
    void Paint();
    void DrawImage(HDC hdc, const RECT& rc);
    HANDLE SetImage(HANDLE image);

    HANDLE m_image = nullptr;
};

// Returns the previous handle, or null the first time. When no image can be had from the new
// handle, the handle is still stored and the size stays as it was.
HANDLE StaticControl::SetImage(HANDLE image)
{
    HANDLE old = m_image;
    m_image = image;
    QImage img;
    if ((Style() & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) == 0 && ImageOfHandle(image, img))
    {
        // Without SS_CENTERIMAGE the control takes the picture's size, as on Windows.
        SetWindowPos(m_hwnd, nullptr, 0, 0, img.width(), img.height(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
    return old;
}

void StaticControl::DrawImage(HDC hdc, const RECT& rc)
{
    QImage img;
    if (!ImageOfHandle(m_image, img))
        return;
    DcRec* dc = Dc(hdc);
    if (!dc)
        return;
    // The painter is opened after the picture and the DC record are known to exist; each early
    // return leaves the background that Paint has already filled.
    DcPainter p(dc);
    if (!p.ok())
        return;
    QRect box(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    // By default the picture keeps its own size at the top left corner. SS_CENTERIMAGE wins over
    // SS_REALSIZECONTROL: a 20x20 picture in a 100x50 box then lands at (40, 15), while
    // SS_REALSIZECONTROL alone stretches it to the whole box.
    QRect target(box.topLeft(), img.size());
    if (Style() & SS_CENTERIMAGE)
        target.moveCenter(box.center());
    else if (Style() & SS_REALSIZECONTROL)
        target = box;
    p.p().drawImage(target, img);
}

void StaticControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    DWORD style = Style();
    DWORD type = Type();
    // An owner-drawn static leaves all drawing to the parent, so this branch returns before the
    // colour request and the SS_SUNKEN frame.
    if (type == SS_OWNERDRAW)
    {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (style & WS_DISABLED) ? ODS_DISABLED : 0;
        dis.hwndItem = m_hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        if (HWND parent = NotifyTarget())
            SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        // The WM_DRAWITEM handler may have destroyed the control, and then there is no window left
        // to end the paint for.
        if (Alive())
            EndPaint(m_hwnd, &ps);
        return;
    }
    // The parent can set the text colour in the DC while it answers this, so it has to come before
    // any text is drawn.
    HBRUSH brush = CtlColor(WM_CTLCOLORSTATIC, hdc);
    if (!Alive())
        return;
    auto fill = [&](int sysColor)
    {
        HBRUSH b = GetSysColorBrush(sysColor);
        FillRect(hdc, &rc, b);
    };
    // The inside is filled first because FrameRect draws just a border; without a brush the inside
    // is left as it is.
    auto frame = [&](int sysColor)
    {
        if (brush)
            FillRect(hdc, &rc, brush);
        HBRUSH b = GetSysColorBrush(sysColor);
        FrameRect(hdc, &rc, b);
    };
    switch (type)
    {
    case SS_BLACKRECT:
        fill(COLOR_WINDOWFRAME);
        break;
    case SS_GRAYRECT:
        fill(COLOR_BTNSHADOW);
        break;
    case SS_WHITERECT:
        fill(COLOR_WINDOW);
        break;
    case SS_BLACKFRAME:
        frame(COLOR_WINDOWFRAME);
        break;
    case SS_GRAYFRAME:
        frame(COLOR_BTNSHADOW);
        break;
    case SS_WHITEFRAME:
        frame(COLOR_WINDOW);
        break;
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT:
    case SS_ETCHEDFRAME:
    {
        if (brush)
            FillRect(hdc, &rc, brush);
        // SS_ETCHEDHORZ and SS_ETCHEDVERT shrink the frame to a strip two pixels thick at the top
        // or left edge, so its two borders meet as a solid line. With rc from 0 to 20 the strip is
        // 0 to 2; a control one pixel high keeps 1. SS_ETCHEDFRAME frames the whole rectangle.
        RECT line = rc;
        if (type == SS_ETCHEDHORZ)
            line.bottom = std::min<LONG>(rc.bottom, rc.top + 2);
        else if (type == SS_ETCHEDVERT)
            line.right = std::min<LONG>(rc.right, rc.left + 2);
        FrameRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        break;
    }
    case SS_BITMAP:
    case SS_ICON:
        if (brush)
            FillRect(hdc, &rc, brush);
        DrawImage(hdc, rc);
        break;
    default:
    {
        if (brush)
            FillRect(hdc, &rc, brush);
        WindowRec* w = Win(m_hwnd);
        if (!w || w->text.empty())
            break;
        // Left, centred and right text wraps at words; the remaining types that get here are drawn
        // on one line.
        UINT fmt = DT_EXPANDTABS;
        if (type == SS_CENTER)
            fmt |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            fmt |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_LEFT)
            fmt |= DT_LEFT | DT_WORDBREAK;
        else
            fmt |= DT_LEFT | DT_SINGLELINE;
        if (style & SS_NOPREFIX)
            fmt |= DT_NOPREFIX;
        // DT_VCENTER works with single-line text alone, so wrapping has to be taken out again.
        if (style & SS_CENTERIMAGE)
            fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        // Compared as a whole field, since SS_WORDELLIPSIS has the bits of both other ellipsis
        // styles.
        switch (style & SS_ELLIPSISMASK)
        {
        case SS_ENDELLIPSIS:
            fmt |= DT_END_ELLIPSIS;
            break;
        case SS_PATHELLIPSIS:
            fmt |= DT_PATH_ELLIPSIS;
            break;
        case SS_WORDELLIPSIS:
            fmt |= DT_WORD_ELLIPSIS;
            break;
        }
        HGDIOBJ oldFont = SelectObject(hdc, FontHandle());
        int oldMode = SetBkMode(hdc, TRANSPARENT);
        // Set after CtlColor, so that grey replaces whatever text colour the parent chose.
        if (style & WS_DISABLED)
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        std::string text = w->text;
        RECT box = rc;
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &box, fmt);
        SetBkMode(hdc, oldMode);
        SelectObject(hdc, oldFont);
        break;
    }
    }
    // Drawn last, since the fills above would cover it.
    if (style & SS_SUNKEN)
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(m_hwnd, &ps);
}

LRESULT StaticControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CREATE:
    {
        // A picture static names its image resource in its text ("#130" or a name).
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
        if ((type == SS_ICON || type == SS_BITMAP) && cs->lpszName)
        {
            LPCTSTR name = cs->lpszName;
            // An integer resource is no pointer to characters, so no string may be built from it;
            // name is then passed on unchanged.
            std::string text = IS_INTRESOURCE(name) ? std::string() : std::string(name);
            // "#130" becomes the integer resource 130. A lone "#" or a mixed "#12a" is looked up
            // as a name.
            if (text.size() > 1 && text[0] == '#' &&
                text.find_first_not_of("0123456789", 1) == std::string::npos)
                name = MAKEINTRESOURCE(std::stoi(text.substr(1)));
            HANDLE image = type == SS_ICON ? static_cast<HANDLE>(LoadIcon(cs->hInstance, name))
                                           : static_cast<HANDLE>(LoadBitmap(cs->hInstance, name));
            if (image)
                SetImage(image);
        }
        return Default(msg, wParam, lParam);
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SETTEXT:
    {
        // The new text is stored before the repaint is asked for, so that Paint reads it from the
        // window record.
        LRESULT r = Default(msg, wParam, lParam);
        Invalidate();
        return r;
    }
    case WM_NCHITTEST:
        // Without SS_NOTIFY a static lets the mouse through to its parent.
        return (Style() & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (Style() & SS_NOTIFY)
            Notify(STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (Style() & SS_NOTIFY)
            Notify(STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (Style() & SS_NOTIFY)
            Notify(wParam ? STN_ENABLE : STN_DISABLE);
        return Control::WndProc(msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    // The handle comes in lParam here but in wParam for STM_SETICON. The picture type that a
    // caller passes in wParam is not looked at.
    case STM_SETIMAGE:
        return reinterpret_cast<LRESULT>(SetImage(reinterpret_cast<HANDLE>(lParam)));
    case STM_GETIMAGE:
        return reinterpret_cast<LRESULT>(m_image);
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetImage(reinterpret_cast<HANDLE>(wParam)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(m_image);
    }
    return Control::WndProc(msg, wParam, lParam);
}

} // namespace

void RegisterStaticClass()
{
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, on which STN_DBLCLK depends.
    RegisterControlClass("Static", ControlProc<StaticControl>, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
}

} // namespace pelvar::win
