#pragma once
// CDataXuanGu: the user's screening settings as a synced user-data object: the four condition
// files of the folder "XuanGu" in the user's data folder, kept in the cloud under the data type
// "xg", one value per file keyed by its "xgtype" ("jd", "zn", "zd", "xgnew"). The registry of
// synced user data makes the one process-wide object after login and deletes it at a change of
// user and at exit.
#include "core/cloud/CloudClientNoIndex.h"
#include "core/cloud/DataInterface.h"

class CDataXuanGu : public CDataInterface, public CCloudClientNoIndex
{
public:
    // The bits of the keys received since the last download request.
    enum : int
    {
        RECEIVED_ZN = 1,
        RECEIVED_ZD = 2,
        RECEIVED_JD = 4,
        RECEIVED_XGNEW = 8,
        RECEIVED_ALL = 15,
    };

    explicit CDataXuanGu(const UserDataIdentity& identity);
    ~CDataXuanGu() override;

    // The user's object; null until the user's data exists.
    static CDataXuanGu* GetInstance();
    // The object of the current user, made when missing.
    static CDataXuanGu* CreateInstance();
    static void DeleteInstance();

    // "xuangu" of a signed-in user: the four keys read anew. Otherwise the saved sets are
    // reloaded from the local folder.
    void Download(const char* pszWhat) override;
    // Unless local only: a file text uploaded under the key its "xgtype" names.
    void Command(const char* pszCommand) override;
    // The local file of the name (".json"); the catalogue loaded first when it is empty.
    BOOL ReadLocal(const char* pszName, CString& strText) override;
    // The local file of the name written (a partly read original kept beside it first); the
    // guest-merge list reset. FALSE for an empty name or text.
    BOOL Save(const char* pszName, const CString& strText) override;
    // One of the four local files holds a non-empty "Data" array.
    BOOL HasLocalData() override;
    // The guest's sets whose names the user lacks are appended and saved; the manager reloaded.
    BOOL MergeFrom(CDataInterface* pTwin) override;

    void OnValueStored(const CString& strKey) override;

    // The local folder, ending in a backslash (made when missing); empty when there is none.
    CString GetFolder();
    int GetReceived() const { return m_nReceived; }

private:
    int m_nReceived = 0;
};
