#pragma once
// The main window's popups of the user center: the opening page, the user-center tip window and
// the user center itself, made with the main window, placed with it, told of logins, and shown by
// message 3055.
class CWnd;

// The opening window over the main window, made with new (the main window deletes it): placed
// and told to decide on its page at once. Null when it could not be made.
CWnd* CreateOpeningWindow(CWnd* pFrame);
// A click closed the opening window.
void CloseOpeningWindow(CWnd* pOpening);
// The opening window's state: -1 when there is none, else that of CDlgOpening (1 a page
// chosen and loading, 2 shown).
int GetOpeningWindowState();
// A login succeeded: the opening window starts waiting for its page to close it.
void StartOpeningWindowClosing();

// The user-center tip window, made hidden with new (the main window deletes it); null when it
// could not be made.
CWnd* CreateUserHomeTipWindow(CWnd* pFrame);
// After a login: the tip window placed and its current tip shown.
void ShowUserHomeTipAfterLogin();

// The main window moved or changed size: the opening window and the tip window placed again
// (nothing for one that does not exist).
void PlaceOpeningWindow();
void PlaceUserHomeTip();

// Message 3055: the tip window hidden, then the user center, modal over the main window.
void ShowUserCenterOver(CWnd* pFrame);
