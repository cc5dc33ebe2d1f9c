#include "watchlist/UserDataRegistry.h"

#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/cloud/CloudLog.h"
#include "shell/login/GuestIdentity.h"
#include "watchlist/DlgCustomMerge.h"
#include "watchlist/UserDataKinds.h"

#include <memory>

namespace
{
// The kinds in the order they are made, downloaded and released.
constexpr int kRegistryOrder[] = {USERDATA_DRAWTOOL, USERDATA_TRADEPLAN,  USERDATA_XUANGU,
                                  USERDATA_ZIXUANGU, USERDATA_CUSTOMNEWS, USERDATA_USERTRADE};
// The kinds whose first download the registry waits for.
constexpr int kWatchedKinds[] = {USERDATA_DRAWTOOL, USERDATA_TRADEPLAN, USERDATA_XUANGU,
                                 USERDATA_ZIXUANGU, USERDATA_CUSTOMNEWS};
// The kinds a guest's data may be merged into, in the order they are offered and merged.
constexpr int kMergedKinds[] = {USERDATA_DRAWTOOL, USERDATA_TRADEPLAN, USERDATA_XUANGU,
                                USERDATA_ZIXUANGU, USERDATA_CUSTOMNEWS};

// The guest's user object, made only to derive the guest folder.
class CRegistryGuestUser : public CUser
{
public:
    CRegistryGuestUser() = default;
};

// Set while the merge offer runs: its dialog's message loop may see another download end.
bool g_bUserDataStepRunning = false;

CDataInterface* CreateRegistryInstance(int nKind)
{
    const UserDataKind* pKind = FindUserDataKind(nKind);
    return pKind ? pKind->createInstance() : nullptr;
}
} // namespace

UserDataIdentity GetGuestIdentity()
{
    CString strGuestId;
    MakeGuestUserId(strGuestId);
    CRegistryGuestUser guest;
    guest.SetUser(strGuestId, "", "");
    UserDataIdentity identity;
    identity.strUserId = strGuestId;
    identity.strFolder = guest.GetUserDataPath();
    identity.bLocalOnly = TRUE;
    return identity;
}

CDataInterface* CreateUserDataObject(int nKind, BOOL bGuest)
{
    const UserDataKind* pKind = FindUserDataKind(nKind);
    if (pKind == nullptr)
        return nullptr;
    return pKind->make(bGuest ? GetGuestIdentity() : GetCurrentIdentity());
}

void DownloadAllUserData()
{
    LogCloudInfoLine("user data download", CUser::GetInstance().GetUserName());
    if (CDataInterface* pDrawings = CreateRegistryInstance(USERDATA_DRAWTOOL))
        pDrawings->Download(nullptr);
    if (CDataInterface* pPlans = CreateRegistryInstance(USERDATA_TRADEPLAN))
        pPlans->Download(nullptr);
    if (CDataInterface* pScreening = CreateRegistryInstance(USERDATA_XUANGU))
        pScreening->Download("xuangu");
    // The watchlist's local list is loaded by the watchlist store itself before it downloads.
    if (CDataInterface* pWatchlist = CreateRegistryInstance(USERDATA_ZIXUANGU))
        pWatchlist->Download("downzxg");
    if (CDataInterface* pNews = CreateRegistryInstance(USERDATA_CUSTOMNEWS))
        pNews->Download("downurl");
    if (CDataInterface* pTrades = CreateRegistryInstance(USERDATA_USERTRADE))
    {
        pTrades->EnumRecords(nullptr, 0);
        pTrades->Download(nullptr);
    }
}

void ReleaseAllUserData()
{
    for (int nKind : kRegistryOrder)
        if (const UserDataKind* pKind = FindUserDataKind(nKind))
            pKind->deleteInstance();
}

bool IsAllUserDataLoaded()
{
    for (int nKind : kWatchedKinds)
    {
        const CDataInterface* pObject = GetUserDataInstance(nKind);
        if (pObject == nullptr || !pObject->IsLoaded())
            return false;
    }
    return true;
}

void ReloadSyncedUserData(BOOL bUserChanged)
{
    if (!bUserChanged && IsAllUserDataLoaded())
        return;
    ReleaseAllUserData();
    DownloadAllUserData();
}

bool HasGuestData(CDataInterface* pObject)
{
    if (pObject == nullptr || pObject->IsDataLocalOnly())
        return false;
    const std::unique_ptr<CDataInterface> pGuest(
        CreateUserDataObject(pObject->GetDataKind(), TRUE));
    return pGuest != nullptr && pGuest->HasLocalData();
}

bool HasGuestWatchlist()
{
    return HasGuestData(GetUserDataInstance(USERDATA_ZIXUANGU));
}

int OfferGuestMerge()
{
    const UserDataIdentity current = GetCurrentIdentity();
    if (current.bLocalOnly || !IsGuestMergePending(current.strUserId))
        return 0;
    // Recorded first: the offer is made once per account, whatever the answer.
    RecordGuestMerge(current.strUserId);
    int nOffered = 0;
    for (int nKind : kMergedKinds)
    {
        const bool bGuestData = nKind == USERDATA_ZIXUANGU
                                    ? HasGuestWatchlist()
                                    : HasGuestData(GetUserDataInstance(nKind));
        if (bGuestData)
            nOffered |= nKind;
    }
    if (nOffered == 0)
        return 0;
    CDlgCustomMerge dialog(nOffered, CWnd::FromHandle(GetMainFrameHwnd()));
    const INT_PTR nResult = dialog.DoModal();
    CString strAnswer;
    strAnswer.Format("offered 0x%02X, %s 0x%02X", nOffered,
                     nResult == IDOK ? "chosen" : "cancelled",
                     nResult == IDOK ? dialog.GetFlags() : 0);
    LogCloudInfoLine("guest merge", strAnswer);
    return nResult == IDOK ? dialog.GetFlags() : 0;
}

void OnAllUserDataStep()
{
    if (g_bUserDataStepRunning || !IsAllUserDataLoaded())
        return;
    g_bUserDataStepRunning = true;
    const int nChosen = OfferGuestMerge();
    // Looked up again: the dialog's message loop may have released the objects.
    for (int nKind : kMergedKinds)
        if ((nChosen & nKind) != 0)
            if (CDataInterface* pObject = GetUserDataInstance(nKind))
                pObject->MergeFrom(pObject->GetTwin());
    LogCloudInfoLine("user data all loaded, posting", "3178");
    PostToMainFrame(WM_USERDATA_LOADED, 0, 0);
    g_bUserDataStepRunning = false;
}
