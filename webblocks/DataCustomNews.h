#pragma once
// CDataCustomNews: the user's list of custom web tabs, a JSON text {"UserData":[{"name":..,
// "url":..},...]} kept as "url.dat" in the user's folder "CustomNews" and in the cloud under the
// data type "zxurl" as the value "url_list". The registry of synced user data makes the one
// process-wide object after login and deletes it at a change of user and at exit.
#include "core/cloud/CloudClientNoIndex.h"
#include "core/cloud/DataInterface.h"

class CDataCustomNews : public CDataInterface, public CCloudClientNoIndex
{
public:
    // The most tabs a list holds.
    static constexpr int kMaxTabs = 20;

    explicit CDataCustomNews(const UserDataIdentity& identity);
    ~CDataCustomNews() override;

    // The user's list; null until the user's data exists.
    static CDataCustomNews* GetInstance();
    // The list of the current user, made when missing.
    static CDataCustomNews* CreateInstance();
    static void DeleteInstance();

    // "downurl": unless local only, the cloud's list is fetched into "url.dat".
    void Download(const char* pszWhat) override;
    // Unless local only: a list text uploaded.
    void Command(const char* pszCommand) override;
    // The local file of the name (".dat"); FALSE when it does not read or is empty.
    BOOL ReadLocal(const char* pszName, CString& strText) override;
    // The text uploaded, the guest-merge list reset (a guest's fresh data), the local file
    // written. FALSE for an empty name or text.
    BOOL Save(const char* pszName, const CString& strText) override;
    // The local "url.dat" holds at least one tab.
    BOOL HasLocalData() override;
    // The guest's tabs whose names (in any case) the loaded list lacks are appended to it, up
    // to kMaxTabs, and the list saved once. Never into a local-only list.
    BOOL MergeFrom(CDataInterface* pTwin) override;

    // The downloaded list becomes the loaded list (CWebUrlManager), then loaded is reported.
    void OnValueStored(const CString& strKey) override;
};
