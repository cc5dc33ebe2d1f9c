#pragma once
// WqBrowser's side of the window messages it exchanges with UbPelvar. UbPelvar starts it as
//   WqBrowser -browser -<page-window type> -<UbPelvar's window, a cross-process handle in decimal>
// and it makes one hidden page window, a child of that window, titled "SUB_PROCESS_DLG_<pid>"
// and carrying the property "browser_prop" and the user data, both the process id.
#include "platform/win/base/String.h"
#include "platform/win/user/WinUser.h"

// The registered messages (both programs register the same names).
UINT GetSubObjectScrollBarMessage();  // "SUB_OBJECT_MSG_SCROLLBAR"
UINT GetSubObjectMoveWindowMessage(); // "SUB_OBJECT_MSG_MOVEWINDOW"
UINT GetSubObjectShowWindowMessage(); // "SUB_OBJECT_MSG_SHOWWINDOW"
UINT GetSubObjectInitedMessage();     // "SUB_OBJECT_MSG_INITED": sent by neither side
UINT GetSubObjectExitMessage();       // "SUB_OBJECT_MSG_EXIT": posted to the UI thread

// WM_COPYDATA records: dwData and the fixed buffer sizes.
constexpr ULONG_PTR SUB_OBJECT_DATA_NAVIGATE = 1; // to the page: the address, 1024 bytes
constexpr ULONG_PTR SUB_OBJECT_DATA_REDIRECT = 2; // to the parent: two texts, 2048 bytes
constexpr DWORD kSubObjectTextBytes = 1024;       // one text with its terminating zero

// The page window's marks.
#define SUB_PROCESS_DLG_TITLE "SUB_PROCESS_DLG"
#define SUB_PROCESS_PROP "browser_prop"
