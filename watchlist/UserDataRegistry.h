#pragma once
// The registry of synced user data: after a login it makes one object per kind for the
// signed-in user (or the guest), loads and downloads them, and once the five watched kinds
// (drawings, trade plans, screening settings, watchlist, custom news) have finished their
// downloads it offers a guest's data to the account once and posts message 3178 ("user data
// loaded") to the main window. Only DownloadAllUserData makes the objects and only
// ReleaseAllUserData deletes them; every other reader skips its work while one is missing.
#include "core/cloud/DataInterface.h"

// Message to the main window (and from there to all pages): the user's data is loaded.
constexpr UINT WM_USERDATA_LOADED = 3178;

// The guest of this machine ("X_" and the adapter address) with the shared guest folder; the
// current user is not touched. Always local only.
UserDataIdentity GetGuestIdentity();

// A new object of a kind bit for the current user or, with bGuest, for the guest; owned by the
// caller; null for a kind that is none of 1, 2, 4, 32, 64, 128.
CDataInterface* CreateUserDataObject(int nKind, BOOL bGuest);

// Makes what is missing and starts every download, in the order drawings, trade plans,
// screening settings, watchlist, custom news, simulated trades.
void DownloadAllUserData();
// Deletes every object, in the same order, and empties the pointers.
void ReleaseAllUserData();
// The five watched kinds exist and are loaded (simulated trades are not looked at).
bool IsAllUserDataLoaded();
// After a login: released and downloaded again when the user changed or not all is loaded.
void ReloadSyncedUserData(BOOL bUserChanged);

// Called when an object's download ended: once all is loaded, the guest merge is offered, the
// chosen kinds merged and 3178 posted.
void OnAllUserDataStep();
// The guest's data of the object's kind exists (never for a local-only object).
bool HasGuestData(CDataInterface* pObject);
// The guest's watchlist holds data (never for a missing or local-only watchlist).
bool HasGuestWatchlist();
// The kinds the account agreed to merge; 0 when it was offered before, is a guest, has no
// guest data to take, or declined. The account is recorded before the dialog shows.
int OfferGuestMerge();
