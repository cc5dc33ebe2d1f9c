// "msctls_progress32": a range, a position and a step; drawn with GDI as a sunken frame and a
// bar filled from the left (from the bottom with PBS_VERTICAL). Skins subclass it and paint
// over it from PBM_GETRANGE and PBM_GETPOS.
#include <algorithm>

#include "platform/win/controls/qt/Control.h"

namespace pelvar::win
{

namespace
{

// Keeps a range, a position, a step and two colours for one window, changes them on PBM_* messages
// and draws them on WM_PAINT. Position changes go through MoveTo, which clamps and asks for a
// repaint only when the value moved. WndProc therefore invalidates by itself after a new range or
// colour. Paint reads the fields and changes none of them, so a message handler must leave them
// consistent before it returns.
class ProgressControl : public Control
{
public:
    explicit ProgressControl(HWND h) : Control(h) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Sets the position clamped into the range; returns the previous one.
    int MoveTo(long long pos);
    void Paint();

    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
    int m_step = 10;
    COLORREF m_bar = CLR_DEFAULT;
    COLORREF m_back = CLR_DEFAULT;
};

int ProgressControl::MoveTo(long long pos)
{
    // The bounds may arrive in either order, and std::clamp needs the lower one first. The
    // parameter is 64-bit so that sums beyond int reach the clamp intact.
    const int old = m_pos;
    const int lo = std::min(m_low, m_high);
    const int hi = std::max(m_low, m_high);
    m_pos = static_cast<int>(std::clamp<long long>(pos, lo, hi));
    if (m_pos != old)
        Invalidate();
    return old;
}

LRESULT ProgressControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, because Paint fills the whole client rectangle anyway.
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    case PBM_SETRANGE:
    case PBM_SETRANGE32:
    {
        // Packed before the bounds are overwritten, 16 bits for each: 0 to 100 gives 0x00640000.
        const LRESULT old = MAKELONG(static_cast<WORD>(m_low), static_cast<WORD>(m_high));
        if (msg == PBM_SETRANGE)
        {
            // Two 16-bit bounds, as the old message carries them.
            m_low = static_cast<WORD>(LOWORD(lParam));
            m_high = static_cast<WORD>(HIWORD(lParam));
        }
        else
        {
            m_low = static_cast<int>(wParam);
            m_high = static_cast<int>(lParam);
        }
        // Pulls the position into the new range: 80 becomes 50 when the range shrinks to 0 to 50.
        // The extra Invalidate is needed because the bar's length depends on the bounds even when
        // the position stays.
        MoveTo(m_pos);
        Invalidate();
        return old;
    }
    case PBM_GETRANGE:
        if (lParam)
        {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            range->iLow = m_low;
            range->iHigh = m_high;
        }
        return wParam ? m_low : m_high;
    case PBM_SETPOS:
        return MoveTo(static_cast<int>(wParam));
    case PBM_GETPOS:
        return m_pos;
    case PBM_DELTAPOS:
        // Widened before adding, so a large delta ends at a bound instead of overflowing int.
        return MoveTo(static_cast<long long>(m_pos) + static_cast<int>(wParam));
    case PBM_SETSTEP:
    {
        const int old = m_step;
        m_step = static_cast<int>(wParam);
        return old;
    }
    case PBM_GETSTEP:
        return m_step;
    case PBM_STEPIT:
    {
        // Stepping past the end starts again from the other end.
        long long next = static_cast<long long>(m_pos) + m_step;
        // With 0 to 100 and a step of 10, 95 goes to 105 and wraps to 5, while 90 stops at exactly
        // 100. A step of -10 from 5 wraps to 95. If the step exceeds the range, the wrapped value
        // may still lie outside and MoveTo clamps it.
        const int lo = std::min(m_low, m_high);
        const int hi = std::max(m_low, m_high);
        if (next > hi)
            next = lo + (next - hi);
        else if (next < lo)
            next = hi - (lo - next);
        return MoveTo(next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR:
    {
        COLORREF& slot = msg == PBM_SETBARCOLOR ? m_bar : m_back;
        const COLORREF old = slot;
        slot = static_cast<COLORREF>(lParam);
        Invalidate();
        return static_cast<LRESULT>(old);
    }
    case PBM_GETBARCOLOR:
        return static_cast<LRESULT>(m_bar);
    case PBM_GETBKCOLOR:
        return static_cast<LRESULT>(m_back);
    }
    return Control::WndProc(msg, wParam, lParam);
}

void ProgressControl::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hwnd, &ps);
    RECT rc;
    GetClientRect(m_hwnd, &rc);
    HBRUSH back = CreateSolidBrush(m_back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : m_back);
    FillRect(hdc, &rc, back);
    DeleteObject(back);
    FrameRect(hdc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));

    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    // An empty or reversed range gives no bar, which also keeps the division below from dividing
    // by zero.
    const long long span = static_cast<long long>(m_high) - m_low;
    const long long done = span > 0 ? static_cast<long long>(m_pos) - m_low : 0;
    if (span > 0 && done > 0 && inner.right > inner.left && inner.bottom > inner.top)
    {
        // Multiplying before dividing keeps the fraction: 25 of 100 in 198 pixels gives 49. The
        // product is 64-bit because done is.
        RECT bar = inner;
        if (Style() & PBS_VERTICAL)
            bar.top = inner.bottom - static_cast<int>((inner.bottom - inner.top) * done / span);
        else
            bar.right = inner.left + static_cast<int>((inner.right - inner.left) * done / span);
        HBRUSH fill = CreateSolidBrush(m_bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : m_bar);
        FillRect(hdc, &bar, fill);
        DeleteObject(fill);
    }
    EndPaint(m_hwnd, &ps);
}

} // namespace

void RegisterProgressClass()
{
    RegisterControlClass(PROGRESS_CLASS, ControlProc<ProgressControl>, CS_PARENTDC, IDC_ARROW);
}

} // namespace pelvar::win
