#pragma once
// What the watchlist library enters into the shell's seams and the user-data hooks of the
// cloud layer: the registry's reload after a login and its release with the main window, its
// step after each download and its factory of user-data objects.
void RegisterWatchlistLibrary();
