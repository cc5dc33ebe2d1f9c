#pragma once
// What the trade library enters into the shell's seams: the plan alarm started on message 3035
// and reset for a new user, and the main window's handling of a plan alarm (3462).
void RegisterTradeLibrary();

// The main window's part of a plan alarm: when the alarm is the goods' pending one, the window
// comes back from the task bar and the goods' day K-line opens in the plan view. TRUE when the
// alarm was taken.
BOOL HandleTradePlanAlarm(int nKind, DWORD dwGoodsID);
