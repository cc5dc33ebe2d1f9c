/*
 * Shows one shared tip window for whichever window asked last. ShowSystemTips records the owner,
 * its rectangle and the text, places the window and starts a check timer; hooks, that timer and
 * RelayEvent then decide when the tip goes. Hide just takes it down, while Dismiss also remembers
 * the place, so that the tip does not come straight back under a resting mouse. The static
 * callbacks reach this state through g_pInstance.
 */
#include "platform/wqframe/XSystemTip.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Time.h"
#include "platform/win/mfc/Wnd.h"

namespace
{
const char kTipClass[] = "PelvarXSystemTip";
CXSystemTip* g_pInstance = nullptr;
const int kPadX = 4, kPadY = 3;
const UINT_PTR kXSystemTipCheckTimer = 1;

HWND HwndOf(CWnd* pWnd)
{
    return pWnd ? pWnd->GetSafeHwnd() : nullptr;
}
} // namespace

CXSystemTip* CXSystemTip::GetInstance()
{
    if (!g_pInstance)
        g_pInstance = new CXSystemTip();
    return g_pInstance;
}

void CXSystemTip::DestroyXSystemTip()
{
    delete g_pInstance;
    g_pInstance = nullptr;
}

CXSystemTip::~CXSystemTip()
{
    // The hooks go first, so no input reaches the object while it is being torn down.
    Unhook();
    // The tip may already be gone: Windows destroys an owned popup together with its owner, the
    // frame given to CreateTipsWnd.
    if (m_hTip && IsWindow(m_hTip))
        DestroyWindow(m_hTip);
}

void CXSystemTip::Unhook()
{
    if (m_hMouseHook)
        UnhookWindowsHookEx(m_hMouseHook);
    if (m_hKeyboardHook)
        UnhookWindowsHookEx(m_hKeyboardHook);
    m_hMouseHook = m_hKeyboardHook = nullptr;
}

BOOL CXSystemTip::CreateTipsWnd(CWnd* pFrame, int nDelay)
{
    // Stored even when the window already exists, so a repeated call can still change the delay.
    m_nDelay = nDelay;
    if (m_hTip && IsWindow(m_hTip))
        return TRUE;
    m_hTip = nullptr;
    // The class is registered once for the program; the flag is set only on success, so a failure
    // is tried again next time.
    static bool registered = false;
    if (!registered)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = TipProc;
        wc.lpszClassName = kTipClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        registered = RegisterClass(&wc) != 0;
    }
    m_hTip = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kTipClass, "", WS_POPUP, 0, 0, 10, 10,
                            HwndOf(pFrame), nullptr, nullptr, nullptr);
    return m_hTip != nullptr;
}

BOOL CXSystemTip::EnsureWindow()
{
    return (m_hTip && IsWindow(m_hTip)) || CreateTipsWnd(nullptr, m_nDelay);
}

BOOL CXSystemTip::IsTipVisible() const
{
    return m_hTip && IsWindowVisible(m_hTip);
}

void CXSystemTip::ShowSystemTips(HWND hWnd, const CString& strText, const RECT& rc)
{
    if (!hWnd || !IsWindow(hWnd))
        return;
    // Empty text takes down only the caller's own tip and leaves another window's alone.
    if (strText.IsEmpty())
    {
        if (m_hOwner == hWnd)
            Hide();
        return;
    }
    // The same text over the same place: already shown.
    if (IsTipVisible() && m_hOwner == hWnd && m_strText == strText && EqualRect(&m_rcTool, &rc))
        return;
    // Taken away by a click, a key or the time: not again while the mouse stays there.
    if (m_hDismissed == hWnd && EqualRect(&m_rcDismissed, &rc))
        return;
    // Another place is asked for, so the earlier dismissal no longer counts.
    m_hDismissed = nullptr;
    if (!EnsureWindow())
        return;
    // Input anywhere in the program reaches the tip: the window that takes a key or a click is
    // seldom the tip's own.
    if (!m_hMouseHook)
        m_hMouseHook = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, 0);
    // Both hooks stay while the tip is hidden and go only in Unhook; the null tests keep a later
    // tip from installing them twice.
    if (!m_hKeyboardHook)
        m_hKeyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHook, nullptr, 0);
    m_hOwner = hWnd;
    m_rcTool = rc;
    m_strText = strText;
    // TipProc paints from the window text, so the text has to be set here as well as in m_strText.
    SetWindowText(m_hTip, strText);

    HDC hdc = GetDC(m_hTip);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    // Wraps at 400 pixels and lets the height grow. Font and break flags must match those in
    // TipProc, or the painted text will not fit the measured box. Text of 100 by 13 gives a window
    // of 108 by 19.
    RECT calc{0, 0, 400, 0};
    DrawText(hdc, strText, strText.GetLength(), &calc, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    SelectObject(hdc, old);
    ReleaseDC(m_hTip, hdc);
    int w = calc.right - calc.left + 2 * kPadX, h = calc.bottom - calc.top + 2 * kPadY;

    POINT pt{};
    GetCursorPos(&pt);
    int x = pt.x, y = pt.y + 20;
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // Past the right edge the tip slides left: on a 1920 wide screen, x 1900 with width 108
    // becomes 1812.
    if (cx > 0 && x + w > cx)
        x = cx - w;
    // Past the bottom it flips above the cursor instead of sliding under it: with height 1080,
    // cursor y 1070 and h 19, y becomes 1047.
    if (cy > 0 && y + h > cy)
        y = pt.y - h - 4;
    SetWindowPos(m_hTip, HWND_TOPMOST, x < 0 ? 0 : x, y < 0 ? 0 : y, w, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(m_hTip, nullptr, TRUE);
    m_dwShownTick = GetTickCount();
    // Setting the same timer id again replaces the running timer, so a new tip restarts the
    // checks.
    SetTimer(m_hTip, kXSystemTipCheckTimer, kCheckMs, nullptr);
}

void CXSystemTip::ShowSystemTips(CWnd* pWnd, const CString& strText, const RECT& rc)
{
    ShowSystemTips(HwndOf(pWnd), strText, rc);
}

void CXSystemTip::DelSystemTips(HWND hWnd)
{
    if (hWnd && m_hOwner == hWnd)
        Hide();
}

void CXSystemTip::DelSystemTips(CWnd* pWnd)
{
    DelSystemTips(HwndOf(pWnd));
}

void CXSystemTip::Hide()
{
    if (m_hTip && IsWindow(m_hTip))
    {
        KillTimer(m_hTip, kXSystemTipCheckTimer);
        ShowWindow(m_hTip, SW_HIDE);
    }
    // Without an owner, DelSystemTips and RelayEvent ignore the hidden tip. The dismissed place is
    // deliberately left as it is.
    m_hOwner = nullptr;
    m_strText.Empty();
    SetRectEmpty(&m_rcTool);
}

void CXSystemTip::Dismiss()
{
    if (!IsTipVisible() || !m_hOwner)
        return;
    // Copied before Hide, which clears the owner and the rectangle.
    m_hDismissed = m_hOwner;
    m_rcDismissed = m_rcTool;
    Hide();
}

BOOL CXSystemTip::ToolScreenRect(HWND hWnd, const RECT& rc, RECT& rcScreen) const
{
    if (!hWnd || !IsWindow(hWnd))
        return FALSE;
    // m_rcTool is in the owner's client coordinates; converting at each check keeps it right after
    // the window has moved.
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom};
    ClientToScreen(hWnd, &tl);
    ClientToScreen(hWnd, &br);
    rcScreen = RECT{tl.x, tl.y, br.x, br.y};
    return TRUE;
}

void CXSystemTip::OnMouseInput(UINT nMsg, POINT ptScreen)
{
    switch (nMsg)
    {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    {
        RECT rc;
        if (IsTipVisible() && m_hOwner &&
            (!ToolScreenRect(m_hOwner, m_rcTool, rc) || !PtInRect(&rc, ptScreen)))
            Hide();
        // The dismissal lasts until the mouse leaves the place or the window is gone; after that
        // the tip may show there again.
        if (m_hDismissed &&
            (!ToolScreenRect(m_hDismissed, m_rcDismissed, rc) || !PtInRect(&rc, ptScreen)))
            m_hDismissed = nullptr;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_MOUSEWHEEL:
        Dismiss();
        break;
    default:
        break;
    }
}

void CXSystemTip::OnCheckTimer()
{
    // Hide also stops the timer, which would otherwise keep firing for a hidden tip.
    if (!IsTipVisible())
    {
        Hide();
        return;
    }
    // Its window hidden (another page shown) or gone, or the mouse gone elsewhere without a
    // move the tip saw (a window came over it): the tip goes.
    RECT rc;
    POINT pt{};
    // The order matters: ToolScreenRect fills rc before PtInRect reads it. If the cursor position
    // cannot be had, the mouse test is skipped.
    if (!m_hOwner || !IsWindowVisible(m_hOwner) || !ToolScreenRect(m_hOwner, m_rcTool, rc) ||
        (GetCursorPos(&pt) && !PtInRect(&rc, pt)))
    {
        Hide();
        return;
    }
    // The unsigned difference survives the tick counter's wrap: shown at 0xFFFFFF00 and checked at
    // 0x100 gives 512 ms.
    if (GetTickCount() - m_dwShownTick >= kAutoHideMs)
        Dismiss();
}

LRESULT CALLBACK CXSystemTip::MouseHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    CXSystemTip* pTip = g_pInstance;
    HHOOK hHook = pTip ? pTip->m_hMouseHook : nullptr;
    if (nCode == HC_ACTION && pTip && lParam)
        pTip->OnMouseInput(static_cast<UINT>(wParam),
                           reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam)->pt);
    // Passed on in every case, so the tip watches input without swallowing it.
    return CallNextHookEx(hHook, nCode, wParam, lParam);
}

LRESULT CALLBACK CXSystemTip::KeyboardHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    CXSystemTip* pTip = g_pInstance;
    HHOOK hHook = pTip ? pTip->m_hKeyboardHook : nullptr;
    // A key going down; its release and the repeats of a held key are the same press.
    if (nCode == HC_ACTION && pTip && !(static_cast<DWORD>(lParam) & 0x80000000u))
        pTip->Dismiss();
    return CallNextHookEx(hHook, nCode, wParam, lParam);
}

void CXSystemTip::RelayEvent(const MSG* pMsg)
{
    if (!pMsg || !m_hOwner || pMsg->hwnd != m_hOwner)
        return;
    switch (pMsg->message)
    {
    case WM_MOUSEMOVE:
    {
        // The words are signed: 0xFFFB is -5, a point left of the client area, as can come while
        // the mouse is captured. Both point and m_rcTool are in client coordinates, so nothing is
        // converted.
        POINT pt{static_cast<short>(LOWORD(pMsg->lParam)),
                 static_cast<short>(HIWORD(pMsg->lParam))};
        if (!PtInRect(&m_rcTool, pt))
            Hide();
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
        Dismiss();
        break;
    case WM_MOUSELEAVE:
        Hide();
        break;
    }
}

LRESULT CALLBACK CXSystemTip::TipProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        RECT rc;
        GetClientRect(hWnd, &rc);
        HBRUSH back = CreateSolidBrush(RGB(255, 255, 225));
        FillRect(hdc, &rc, back);
        DeleteObject(back);
        HBRUSH frame = CreateSolidBrush(RGB(118, 118, 118));
        FrameRect(hdc, &rc, frame);
        DeleteObject(frame);
        char text[1024] = {};
        int n = GetWindowText(hWnd, text, sizeof text);
        HGDIOBJ old = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(0, 0, 0));
        RECT inner{rc.left + kPadX, rc.top + kPadY, rc.right - kPadX, rc.bottom - kPadY};
        DrawText(hdc, text, n, &inner, DT_NOPREFIX | DT_WORDBREAK);
        SelectObject(hdc, old);
        EndPaint(hWnd, &ps);
        return 0;
    }
    // A click on the tip must not take activation from the window the user works in.
    if (nMsg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    if (nMsg == WM_TIMER && wParam == kXSystemTipCheckTimer)
    {
        // A tip window that no longer belongs to the instance only stops its own timer.
        if (g_pInstance && g_pInstance->m_hTip == hWnd)
            g_pInstance->OnCheckTimer();
        else
            KillTimer(hWnd, kXSystemTipCheckTimer);
        return 0;
    }
    return DefWindowProc(hWnd, nMsg, wParam, lParam);
}
