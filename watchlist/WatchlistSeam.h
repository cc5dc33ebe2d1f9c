#pragma once
// What the watchlist library enters into the shell's seams, the quote grid's seams and the
// user-data hooks of the cloud layer: the registry's reload after a login and its release with
// the main window, the keep-alive action of the 24-minute timer, the goods alarms switched at a
// change of user, the watchlist's membership, add and remove, the registry's step after each
// download and its factory of user-data objects; the status pane's alarm block with its mark,
// the watchlist and alarm popups' deletion at shut-down and their skin switch, and the watchlist
// home page.
void RegisterWatchlistLibrary();
