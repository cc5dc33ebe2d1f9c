#include "watchlist/WatchlistSeam.h"

#include "shell/app/ShellSeams.h"
#include "watchlist/UserDataRegistry.h"

void RegisterWatchlistLibrary()
{
    ShellSeams::Watchlist& seams = GetShellSeams().watchlist;
    seams.reloadSyncedUserData = [](BOOL bUserChanged) { ReloadSyncedUserData(bUserChanged); };
    seams.releaseSyncedUserData = []() { ReleaseAllUserData(); };
    SetUserDataDownloadedHandler(OnAllUserDataStep);
    SetUserDataFactory(CreateUserDataObject);
}
