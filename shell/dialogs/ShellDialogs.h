#pragma once
// The shell's own small dialogs that the caption row and the main window open: the about box,
// the close question and the communication status list (the product help is ShowLocalHelpDialog
// of DlgHelp.h).
#include "platform/win/base/WinDef.h"

class CWnd;

// The about box, modal over the main window.
void ShowAboutDialog();
// The close question of the caption's close button, modal over pParent: its dialog result (IDOK
// to act) and, after IDOK, the choice (1 close the program, else hide the window).
INT_PTR RunCloseQuestion(CWnd* pParent, int& nChoice);
// The communication status list of the main window, made hidden with new (the main window
// deletes it); null when it could not be made.
CWnd* CreateConnectInfoWindow(CWnd* pFrame);
