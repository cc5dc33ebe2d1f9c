/*
 * Fills the shell's, page registry's, quote grid's and cloud layer's hook tables with the
 * watchlist's functions, so that those callers reach it through function pointers. The shell
 * entries look up the live watchlist, popup or alarm block when called, since these come and go
 * while the program runs. Two hooks close the user-data loop: the factory makes the objects and
 * the downloaded handler takes the registry's next step.
 */
#include "watchlist/WatchlistSeam.h"

#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/GoodsAlarmManager.h"
#include "watchlist/UserDataRegistry.h"
#include "watchlist/blocks/BlockAlarmTip.h"
#include "watchlist/blocks/BlockLoginPrompt.h"
#include "watchlist/dialogs/DlgZXGAlarm.h"
#include "watchlist/dialogs/DlgZXGTip.h"
#include "watchlist/grid/BlockZXGGrid.h"
#include "watchlist/grid/ZXGToolTipWnd.h"
#include "watchlist/pages/PageZXG.h"
#include "watchlist/positions/PositionsBlocks.h"

void RegisterWatchlistLibrary()
{
    // Bound by reference, so the assignments below land in the shell's own table and outlive this
    // call.
    ShellSeams::Watchlist& seams = GetShellSeams().watchlist;
    seams.reloadSyncedUserData = [](BOOL bUserChanged) { ReloadSyncedUserData(bUserChanged); };
    seams.releaseSyncedUserData = []() { ReleaseAllUserData(); };
    seams.runAction = [](const char* pszAction)
    {
        // Looked up on each call, because ReleaseAllUserData deletes the object; without one the
        // action is dropped.
        if (CDataZiXuanGu* pWatchlist = CDataZiXuanGu::GetInstance())
            pWatchlist->Download(pszAction);
    };
    seams.setGoodsAlarmActive = [](BOOL bActive)
    { GoodsAlarmManager::GetInstance().SetActive(bActive ? 1 : 0); };
    seams.deleteTipPopup = []()
    {
        CDlgZXGTip::DeleteInstance();
        CDlgZXGAlarm::DeleteInstance();
        CDlgZXGAllAlarm::DeleteInstance();
    };
    seams.reloadPopupSkins = []()
    {
        if (CDlgZXGTip* pTip = CDlgZXGTip::FindInstance())
            pTip->LoadSkin();
        // Cast to the common base so that one loop serves both dialog types. A dialog object can
        // exist without a window, so both are tested.
        for (CDialogExt* pDialog : {static_cast<CDialogExt*>(CDlgZXGAlarm::FindInstance()),
                                    static_cast<CDialogExt*>(CDlgZXGAllAlarm::FindInstance())})
            if (pDialog && ::IsWindow(pDialog->GetSafeHwnd()))
                pDialog->LoadSkin();
    };
    // The status pane's alarm block, and message 3034 for it.
    seams.createAlarmTipBlock = []() -> CBlockWnd* { return new CBlockAlarmTip; };
    // Without a live block the call has no effect.
    seams.setAlarmWaiting = [](BOOL bWaiting)
    {
        if (CBlockAlarmTip* pBlock = CBlockAlarmTip::GetLive())
            pBlock->SetAlarmPending(bWaiting ? 1 : 0);
    };
    // The registry finds a creator by these strings; a page or block asked for under another name
    // is not found.
    GetPageRegistry().pageCreators["page_zxg"] = &CPageZXG::Create;
    GetPageRegistry().blockCreators["blockzxggrid"] = &NewBlockZXGGrid;
    GetPageRegistry().blockCreators["blockloginprompt"] = &NewBlockLoginPrompt;
    RegisterPositionsBlocks();
    SetUserDataDownloadedHandler(OnAllUserDataStep);
    SetUserDataFactory(CreateUserDataObject);

    // The quote grid, the chart header's button and the F10 page reach the watchlist here; the
    // callers show their own confirmation and feedback.
    GridSeams::Watchlist& grid = GetGridSeams().watchlist;
    grid.contains = [](DWORD dwGoodsID) -> BOOL { return zxg::IsInWatchlist(dwGoodsID); };
    grid.add = [](DWORD dwGoodsID) -> BOOL { return zxg::AddToWatchlist(dwGoodsID, FALSE); };
    // The flag is part of the seam's signature only; its value is dropped.
    grid.remove = [](DWORD dwGoodsID, int /*nFlag*/) -> BOOL
    { return zxg::RemoveFromWatchlist(dwGoodsID, FALSE); };
    // The caller becomes the toolbar's sole owner.
    grid.createRowToolbar = []() -> std::unique_ptr<IGridRowToolbar>
    { return std::make_unique<CZXGToolTipWnd>(); };
    grid.confirmDelete = []() { return ConfirmZXGGridDelete(); };
}
