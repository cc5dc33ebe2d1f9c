// "msctls_updown32": two arrow halves that step a position within a range. A click asks the
// parent first (UDN_DELTAPOS, which may refuse), then moves, writes the number into the buddy
// window with UDS_SETBUDDYINT and sends WM_VSCROLL (WM_HSCROLL with UDS_HORZ) to the parent.
#include <algorithm>
#include <string>

#include "platform/win/controls/qt/Control.h"

namespace pelvar::win
{

namespace
{

// Holds a position in a range and steps it by mouse or keyboard. WndProc turns a click or an arrow
// key into Step, which works out the next position, asks the parent and then goes through SetPos;
// the UDM_SETPOS messages call SetPos directly and so ask nobody. SetPos clamps the value and lets
// UpdateBuddy write it to the buddy window. The range may run either way, so code that compares
// with its ends sorts m_low and m_high first.
class UpDownControl : public Control
{
public:
    explicit UpDownControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }
    // Clamped into the range (whichever way round it is).
    int Clamp(long long pos) const
    {
        // std::clamp needs its lower bound first, hence min and max. With the initial range of 100
        // to 0, a position of 120 becomes 100.
        return static_cast<int>(
            std::clamp<long long>(pos, std::min(m_low, m_high), std::max(m_low, m_high)));
    }
    void SetPos(int pos);
    void Step(int direction);
    void UpdateBuddy();
    void Paint();

    int m_low = 100; // the control's initial range runs downwards, as on Windows
    int m_high = 0;
    int m_pos = 0;
    HWND m_buddy = nullptr;
};

void UpDownControl::SetPos(int pos)
{
    m_pos = Clamp(pos);
    UpdateBuddy();
}

void UpDownControl::UpdateBuddy()
{
    // The buddy is another window that can be destroyed at any time, so its handle is checked
    // before each write.
    if (m_buddy && IsWindow(m_buddy) && (Style() & UDS_SETBUDDYINT))
        SetWindowText(m_buddy, std::to_string(m_pos).c_str());
}

// direction: +1 for the up (right) half, -1 for the down (left) half; the position moves
// towards the upper bound on "up" whichever way the range runs.
void UpDownControl::Step(int direction)
{
    // With the initial range of 100 to 0, "up" gives -1, so 5 becomes 4 on the way to 0.
    const int delta = m_high >= m_low ? direction : -direction;
    // Worked out in 64 bits, so that a step from the largest int cannot overflow.
    long long next = static_cast<long long>(m_pos) + delta;
    const int lo = std::min(m_low, m_high);
    const int hi = std::max(m_low, m_high);
    if (next > hi || next < lo)
    {
        if (!(Style() & UDS_WRAP))
            return;
        // Wrapping goes to the opposite end: in the range 100 to 0, a step up from 0 gives -1,
        // which becomes 100.
        next = next > hi ? lo : hi;
    }
    NMUPDOWN nm{};
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = m_pos;
    // The real distance, which is more than one step after a wrap: 100 in the case above.
    nm.iDelta = static_cast<int>(next - m_pos);
    if (NotifyNM(nm.hdr) != 0 || !Alive())
        return; // the parent refused the move
    // Also updates the buddy, so its text is already new when the parent handles the scroll
    // message.
    SetPos(static_cast<int>(next));
    if (HWND parent = NotifyTarget())
        SendMessage(parent, Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_pos)),
                    reinterpret_cast<LPARAM>(m_hwnd));
    if (Alive())
        Invalidate();
}

LRESULT UpDownControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_CREATE:
        if (Style() & UDS_AUTOBUDDY)
            m_buddy = GetWindow(m_hwnd, GW_HWNDPREV);
        return Default(msg, wParam, lParam);
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would just add flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        const QSize size = ClientSize();
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        // Vertically the upper half steps up, horizontally the right half does. With an odd height
        // of 21 the middle is 10, so y = 10 belongs to the lower half.
        const bool up = Horizontal() ? x >= size.width() / 2 : y < size.height() / 2;
        Step(up ? 1 : -1);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_RIGHT)
            Step(1);
        else if (wParam == VK_DOWN || wParam == VK_LEFT)
            Step(-1);
        return 0;
    case UDM_SETRANGE:
        // The lower bound is in the high word and the upper bound in the low word, both signed.
        // UDM_GETRANGE packs them the same way.
        m_low = static_cast<short>(HIWORD(lParam));
        m_high = static_cast<short>(LOWORD(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(m_high), static_cast<WORD>(m_low));
    case UDM_SETRANGE32:
        m_low = static_cast<int>(wParam);
        m_high = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = m_low;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = m_high;
        return 0;
    case UDM_SETPOS:
    {
        const int old = m_pos;
        // Takes a signed 16-bit position; UDM_SETPOS32 takes the full range of int.
        SetPos(static_cast<short>(LOWORD(lParam)));
        Invalidate();
        return static_cast<WORD>(old);
    }
    case UDM_SETPOS32:
    {
        const int old = m_pos;
        SetPos(static_cast<int>(lParam));
        Invalidate();
        return old;
    }
    case UDM_GETPOS:
        return static_cast<WORD>(m_pos);
    case UDM_GETPOS32:
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = FALSE;
        return m_pos;
    case UDM_SETBUDDY:
    {
        HWND old = m_buddy;
        m_buddy = reinterpret_cast<HWND>(wParam);
        // A new buddy with UDS_SETBUDDYINT shows the current number at once, without waiting for a
        // step.
        UpdateBuddy();
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(m_buddy);
    }
    return Control::WndProc(msg, wParam, lParam);
}

void UpDownControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    const bool horz = Horizontal();
    RECT halves[2] = {rc, rc};
    if (horz)
        halves[0].right = halves[1].left = (rc.left + rc.right) / 2;
    else
        halves[0].bottom = halves[1].top = (rc.top + rc.bottom) / 2;
    HBRUSH arrow = GetSysColorBrush(COLOR_BTNTEXT);
    HGDIOBJ oldBrush = SelectObject(hdc, arrow);
    // Without a pen, Polygon draws no outline and the arrow is made by the brush alone.
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    for (int i = 0; i < 2; ++i)
    {
        const RECT& h = halves[i];
        FrameRect(hdc, &h, GetSysColorBrush(COLOR_BTNSHADOW));
        const int cx = (h.left + h.right) / 2, cy = (h.top + h.bottom) / 2;
        // A quarter of the shorter side, but at least 1, so that a tiny control still gets an
        // arrow.
        const int r = std::max(1, std::min(h.right - h.left, h.bottom - h.top) / 4);
        // First half: up (vertical) or left (horizontal); second: down or right.
        POINT pts[3];
        if (!horz)
        {
            const int dir = i == 0 ? -1 : 1;
            // Base first, then the tip. For an upper half of 16x10, the centre is (8, 5) and r is
            // 2, which gives (6, 6), (10, 6) and the tip (8, 3).
            pts[0] = {cx - r, cy - dir * r / 2};
            pts[1] = {cx + r, cy - dir * r / 2};
            pts[2] = {cx, cy + dir * r / 2 + dir};
        }
        else
        {
            const int dir = i == 0 ? -1 : 1;
            pts[0] = {cx - dir * r / 2, cy - r};
            pts[1] = {cx - dir * r / 2, cy + r};
            pts[2] = {cx + dir * r / 2 + dir, cy};
        }
        Polygon(hdc, pts, 3);
    }
    // The DC gets its old objects back before the paint ends. The brushes and the pen belong to
    // the system and are not deleted.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    EndPaint(m_hwnd, &ps);
}

} // namespace

void RegisterUpDownClass()
{
    // With CS_DBLCLKS the second of two quick clicks arrives as WM_LBUTTONDBLCLK; WndProc treats
    // it like a press, so fast clicking loses no step.
    RegisterControlClass(UPDOWN_CLASS, ControlProc<UpDownControl>, CS_DBLCLKS | CS_PARENTDC,
                         IDC_ARROW);
}

} // namespace pelvar::win
