// The screen: system metrics and parameters, monitors and their work areas.
#include <QGuiApplication>
#include <QScreen>

#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/qt/WinCore.h"
#include "platform/win/user/qt/WindowShared.h"

namespace pelvar::win
{

// Answers Win32 questions about the desktop from Qt's screen list. WorkArea and ScreenRect supply
// the primary screen's rectangles to the metric and parameter look-ups, or 800 by 600 at the
// origin when Qt has no screen. A monitor handle is a place in the screen list: HandleOfScreen
// makes it and ScreenOfHandle reads it back. The MonitorFrom functions narrow a window to its
// rectangle, then to that rectangle's centre point.
QRect WorkArea()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

QRect ScreenRect()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 800, 600);
}

} // namespace pelvar::win

using namespace pelvar::win;

// Our top-level windows have no system frame: the window rectangle is the client rectangle.
BOOL AdjustWindowRect(LPRECT lpRect, DWORD, BOOL)
{
    // The rectangle stays as it came, so the call fails only on a null pointer.
    return lpRect ? TRUE : FALSE;
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD, BOOL, DWORD)
{
    return lpRect ? TRUE : FALSE;
}

int GetSystemMetrics(int nIndex)
{
    // Qt lists its screens only once the application object exists; without it both rectangles
    // below would be the 800 by 600 fallback.
    pelvar::EnsureGuiApplication();
    QRect s = ScreenRect();
    QRect work = WorkArea();
    switch (nIndex)
    {
    case SM_CXSCREEN:
        return s.width();
    case SM_CYSCREEN:
        return s.height();
    case SM_CXVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 20;
    case SM_CXFULLSCREEN:
        return work.width();
    case SM_CYFULLSCREEN:
        // The work area less the 23 pixels that SM_CYCAPTION reports: a work height of 1040 gives
        // 1017. The two numbers must change together.
        return work.height() - 23;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
        return 19;
    case SM_CXMAXTRACK:
        return s.width() + 12;
    case SM_CYMAXTRACK:
        return s.height() + 12;
    case SM_CXMAXIMIZED:
        return work.width() + 8;
    case SM_CYMAXIMIZED:
        return work.height() + 8;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEWHEELPRESENT:
        return 1;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    {
        // The virtual geometry spans the screens that form one desktop with the primary. Its
        // origin is negative when a monitor stands left of or above the primary, so callers must
        // not read a negative answer as an error.
        QRect v = QGuiApplication::primaryScreen()
                      ? QGuiApplication::primaryScreen()->virtualGeometry()
                      : s;
        return nIndex == SM_XVIRTUALSCREEN ? v.x() : v.y();
    }
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    {
        QRect v = QGuiApplication::primaryScreen()
                      ? QGuiApplication::primaryScreen()->virtualGeometry()
                      : s;
        return nIndex == SM_CXVIRTUALSCREEN ? v.width() : v.height();
    }
    case SM_CMONITORS:
        return static_cast<int>(QGuiApplication::screens().size());
    case SM_REMOTESESSION:
        return 0;
    }
    // An index not listed above answers 0, which a caller cannot tell from a metric whose value is
    // 0.
    return 0;
}

// Answers a few read-only queries and ignores the two unnamed parameters. An action outside the
// list, or a null pvParam, returns FALSE with nothing written.
BOOL SystemParametersInfo(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    pelvar::EnsureGuiApplication();
    switch (uiAction)
    {
    case SPI_GETWORKAREA:
        if (!pvParam)
            return FALSE;
        *static_cast<RECT*>(pvParam) = ToRECT(WorkArea());
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!pvParam)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 3;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!pvParam)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 400;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!pvParam)
            return FALSE;
        *static_cast<UINT*>(pvParam) = 4;
        return TRUE;
    }
    return FALSE;
}

namespace
{

QScreen* ScreenOfHandle(HMONITOR h)
{
    auto screens = QGuiApplication::screens();
    // Handles count from 1, so a null handle becomes -1 and fails the range check, as does a
    // number past the end of the list.
    intptr_t i = reinterpret_cast<intptr_t>(h) - 1;
    if (i < 0 || i >= screens.size())
        return nullptr;
    return screens[i];
}

HMONITOR HandleOfScreen(QScreen* s)
{
    auto screens = QGuiApplication::screens();
    auto i = screens.indexOf(s);
    // The place plus one keeps the first screen's handle, 1, apart from null. A screen not in the
    // list, a null one included, has index -1 and gives a null handle.
    return i < 0 ? nullptr : reinterpret_cast<HMONITOR>(static_cast<intptr_t>(i + 1));
}

} // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    pelvar::EnsureGuiApplication();
    if (QScreen* s = QGuiApplication::screenAt(QPoint(pt.x, pt.y)))
        return HandleOfScreen(s);
    // The point lies on no screen: each flag but MONITOR_DEFAULTTONULL falls back to the primary
    // screen.
    if (dwFlags == MONITOR_DEFAULTTONULL)
        return nullptr;
    return HandleOfScreen(QGuiApplication::primaryScreen());
}

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags)
{
    if (!lprc)
        return nullptr;
    // The centre alone decides, not the larger overlap: a rectangle from x 1800 to 2200 is looked
    // up at x 2000.
    POINT c{(lprc->left + lprc->right) / 2, (lprc->top + lprc->bottom) / 2};
    return MonitorFromPoint(c, dwFlags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    RECT r;
    // Without a window rectangle, r holds nothing usable, so the flag alone picks the answer here.
    if (!GetWindowRect(hwnd, &r))
        return dwFlags == MONITOR_DEFAULTTONULL ? nullptr
                                                : HandleOfScreen(QGuiApplication::primaryScreen());
    return MonitorFromRect(&r, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    QScreen* s = ScreenOfHandle(hMonitor);
    if (!s || !lpmi)
        return FALSE;
    // ToRECT adds the width and height to the origin, giving the exclusive right and bottom edges
    // Win32 expects: a screen 1920 wide at x 0 has right 1920, where QRect::right() would say
    // 1919.
    lpmi->rcMonitor = ToRECT(s->geometry());
    lpmi->rcWork = ToRECT(s->availableGeometry());
    lpmi->dwFlags = s == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}
