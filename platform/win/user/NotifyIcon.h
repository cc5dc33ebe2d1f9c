#pragma once
// The notification-area ("tray") icon: Shell_NotifyIcon on the desktop's tray. Where the
// desktop has none (the offscreen platform, a desktop without a tray) the icons are kept but
// not shown, and every call succeeds as it would with a tray.
//
// The owner window gets uCallbackMessage posted with wParam = the icon id and lParam = the
// mouse message: WM_LBUTTONDOWN and WM_LBUTTONUP for a click, WM_LBUTTONDBLCLK for a double
// click, WM_RBUTTONDOWN and WM_RBUTTONUP for the context click, NIN_BALLOONUSERCLICK when the
// balloon is clicked.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/user/WinUser.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIM_SETFOCUS 0x00000003
#define NIM_SETVERSION 0x00000004
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIIF_NONE 0x00000000
#define NIIF_INFO 0x00000001
#define NIIF_WARNING 0x00000002
#define NIIF_ERROR 0x00000003
#define NIIF_USER 0x00000004
#define NIIF_NOSOUND 0x00000010
#define NOTIFYICON_VERSION 3
#define NIN_BALLOONSHOW (WM_USER + 2)
#define NIN_BALLOONHIDE (WM_USER + 3)
#define NIN_BALLOONTIMEOUT (WM_USER + 4)
#define NIN_BALLOONUSERCLICK (WM_USER + 5)

typedef struct _NOTIFYICONDATA
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    union
    {
        UINT uTimeout;
        UINT uVersion;
    };
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
} NOTIFYICONDATA, *PNOTIFYICONDATA;
typedef NOTIFYICONDATA NOTIFYICONDATAA;

// The sizes of the older forms of the structure: the first has a 64-byte tip and nothing
// after it; a call with it reads no more.
#define NOTIFYICONDATA_V1_SIZE (offsetof(NOTIFYICONDATA, szTip) + 64)
#define NOTIFYICONDATA_V2_SIZE sizeof(NOTIFYICONDATA)

// Texts are GBK. FALSE for NIM_ADD of an icon that exists, NIM_MODIFY/NIM_DELETE of one that
// does not, or a null record.
BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData);
#define Shell_NotifyIconA Shell_NotifyIcon

namespace pelvar
{

// Whether the desktop has a tray that shows the icons: only there can a hidden window be
// brought back through its icon.
bool HasSystemTray();
// Tests: a desktop with a tray (true) or without one (false) whatever the display has;
// std::nullopt asks the display again.
void SetSystemTrayForTesting(std::optional<bool> present);

// What the tray holds, for tests.
struct TrayIconState
{
    HWND hwnd;
    UINT id;
    UINT callbackMessage;
    HICON icon;
    std::string tip;          // GBK
    std::string balloonTitle; // GBK, of the last balloon shown
    std::string balloonText;
    DWORD balloonFlags;
    bool shown; // on a real tray
};
std::vector<TrayIconState> TrayIcons();
// Acts as the user on an icon: mouseMsg is WM_LBUTTONUP (a click), WM_LBUTTONDBLCLK,
// WM_RBUTTONUP (the context click) or NIN_BALLOONUSERCLICK; the owner gets what the tray sends
// for it. FALSE when there is no such icon.
BOOL SimulateTrayEvent(HWND hwnd, UINT id, UINT mouseMsg);

} // namespace pelvar
