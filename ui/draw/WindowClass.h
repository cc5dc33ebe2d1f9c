#pragma once
// Window classes of the program's own windows.
#include "platform/win/mfc/AfxWin.h"

// Registers, once, a class with the default window procedure, the arrow cursor and the button
// face background (CS_VREDRAW | CS_HREDRAW); a resource exception when that fails.
void RegisterPlainWindowClass(LPCTSTR lpszClassName);

// Lets a window be told apart by its class: cs then asks for a copy of the class it asked for,
// named lpszCopyName (registered on first use).
void UseWindowClassCopy(CREATESTRUCT& cs, LPCTSTR lpszCopyName);
