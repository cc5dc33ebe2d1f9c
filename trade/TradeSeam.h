#pragma once
// What the trade library enters into the shell's seams: the plan alarm started on message 3035
// and reset for a new user, the main window's handling of a plan alarm (3462) and whether the
// make-a-plan window is on show.
void RegisterTradeLibrary();

// The main window's part of a plan alarm: when the alarm is the goods' pending one, the window
// comes back from the task bar, the goods' day K-line opens in the plan view and the alarm
// dialog runs over its mask; the current page then hears whether the plan stays shown. TRUE when
// the alarm was taken.
BOOL HandleTradePlanAlarm(int nKind, DWORD dwGoodsID);
