#pragma once
// Window messages of the shell that travel between the main window, the page pane and pages.
#include "platform/win/base/WinDef.h"

// Go to a page: wParam a constant page-name text (never freed), lParam a heap PageParamMap or
// 0, deleted by the main window's handler whether the message was sent or posted.
#define WM_PELVAR_GOTOPAGE 2050
// Go back to the page shown before.
#define WM_PELVAR_GOBACK 2053
// The chart's position line: wParam the new whole percentage, lParam the previous value.
#define WM_PELVAR_POSITIONLINE 3125
// A character for the main window's own code box: wParam 8 deletes the last character, any
// other value is typed into the box.
#define WM_PELVAR_INPUTCHAR 2069
// A pick of the keyboard wizard: wParam a heap InputResult_t, freed by the receiver.
#define WM_PELVAR_KEYBOARDPICK 2070
// Esc in a code box, posted to the box's parent on key down and again on key up.
#define WM_PELVAR_INPUTESCAPE 2071
