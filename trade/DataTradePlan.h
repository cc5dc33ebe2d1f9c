#pragma once
// CDataTradePlan: the user's trade plans, one record per goods (its plans, oldest first) in the
// user's folder "TradePlan" and in the cloud under the data type "tp". The plan manager
// (CTradePlanManager) reads and writes a goods' record through it. It fills the plan alarm's
// list with the newest plan of every goods whose newest plan runs when it is asked to download
// and again when the download ended, and empties that list and the manager's when it goes. The
// registry of synced user data makes the one process-wide object after login and deletes it at a
// change of user and at exit.
#include "core/cloud/CloudClientWithIndex.h"
#include "core/cloud/DataInterface.h"

class CTradePlanData;

class CDataTradePlan : public CDataInterface, public CCloudClientWithIndex
{
public:
    explicit CDataTradePlan(const UserDataIdentity& identity);
    ~CDataTradePlan() override;

    // The user's plans; null until the user's data exists.
    static CDataTradePlan* GetInstance();
    // The plans of the current user, made when missing.
    static CDataTradePlan* CreateInstance();
    static void DeleteInstance();

    // The alarm list rebuilt from the local records; then, unless local only, the text goes to
    // the cloud client (empty or null: the download).
    void Download(const char* pszWhat) override;
    void Command(const char* pszCommand) override;
    // A record's plans into the std::vector<CTradePlanData> at nArg (a plan equal to one already
    // there is left out), or with a null name every local record's running newest plan into the
    // alarm list. FALSE as soon as one record is refused.
    BOOL EnumRecords(const char* pszName, INT_PTR nArg) override;
    // The record of a goods ("%d" of its id) from nCount plans (CTradePlanData).
    BOOL WriteRecord(const char* pszName, const void* pItems, int nCount) override;
    BOOL HasLocalData() override;
    // The guest's plans merged record by record into this user's (never into a local-only one).
    BOOL MergeFrom(CDataInterface* pTwin) override;

    // The alarm list emptied and filled from the local records; the plan manager's current
    // goods read again.
    void RebuildAlarmList();

    // The cloud client's hooks.
    void OnDownloadFinished(const CString& strName) override;
    bool OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg) override;
    bool OnLocalRecord(const CString& strName, const Json::Value& data, INT_PTR nArg) override;
    bool GetItemText(const void* pItems, int nIndex, CString& strText) override;
    // The merge of a guest's record: besides equal items, a guest's item that is its record's
    // last and running gives way to the account's.
    int DecideMerge(const json::UnknownElement* pOther, const CString& strOther, int nOther,
                    int nOtherCount, const json::UnknownElement* pOwn, const CString& strOwn,
                    int nOwn, int nOwnCount, INT_PTR nArg) override;
    bool GetRecordPath(CString& strPath, const CString& strName) override;
    int Retry(CCloudRequest& request) override;

private:
    // Set while a failed request is retried: a download that ends there was given up.
    bool m_bRetrying = false;
};
