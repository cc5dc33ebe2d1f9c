#include "watchlist/WatchlistSeam.h"

#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/GoodsAlarmManager.h"
#include "watchlist/UserDataRegistry.h"
#include "watchlist/dialogs/DlgZXGTip.h"
#include "watchlist/pages/PageZXG.h"

void RegisterWatchlistLibrary()
{
    ShellSeams::Watchlist& seams = GetShellSeams().watchlist;
    seams.reloadSyncedUserData = [](BOOL bUserChanged) { ReloadSyncedUserData(bUserChanged); };
    seams.releaseSyncedUserData = []() { ReleaseAllUserData(); };
    seams.runAction = [](const char* pszAction)
    {
        if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
            pWatchlist->Download(pszAction);
    };
    seams.setGoodsAlarmActive = [](BOOL bActive)
    { GoodsAlarmManager::GetInstance().SetActive(bActive ? 1 : 0); };
    seams.deleteTipPopup = []() { CDlgZXGTip::DeleteInstance(); };
    GetPageRegistry().pageCreators["page_zxg"] = &CPageZXG::Create;
    SetUserDataDownloadedHandler(OnAllUserDataStep);
    SetUserDataFactory(CreateUserDataObject);

    // The quote grid, the chart header's button and the F10 page reach the watchlist here; the
    // callers show their own confirmation and feedback.
    GridSeams::Watchlist& grid = GetGridSeams().watchlist;
    grid.contains = [](DWORD dwGoodsID) -> BOOL { return zxg::IsInWatchlist(dwGoodsID); };
    grid.add = [](DWORD dwGoodsID) -> BOOL { return zxg::AddToWatchlist(dwGoodsID, FALSE); };
    grid.remove = [](DWORD dwGoodsID, int /*nFlag*/) -> BOOL
    { return zxg::RemoveFromWatchlist(dwGoodsID, FALSE); };
}
