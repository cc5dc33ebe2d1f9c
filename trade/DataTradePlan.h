#pragma once
// CDataTradePlan: the user's trade plans, one record per goods (its plans, oldest first) in the
// user's folder "TradePlan" and in the cloud under the data type "tp". It fills the plan
// manager's store (CTradePlanManager) with every local plan when it is asked to download and
// again when the download ended, and empties it when it goes. The registry of synced user data
// makes the one process-wide object after login and deletes it at a change of user and at exit.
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

    // The plan manager filled from the local records; then, unless local only, the text goes to
    // the cloud client (empty or null: the download).
    void Download(const char* pszWhat) override;
    void Command(const char* pszCommand) override;
    // A record's plans into the std::vector<CTradePlanData> at nArg, or with a null name every
    // local record's plans into the plan manager. FALSE as soon as one record is refused.
    BOOL EnumRecords(const char* pszName, INT_PTR nArg) override;
    // The record of a goods ("%d" of its id) from nCount plans (CTradePlanData).
    BOOL WriteRecord(const char* pszName, const void* pItems, int nCount) override;
    BOOL HasLocalData() override;
    // The guest's plans merged record by record into this user's (never into a local-only one).
    BOOL MergeFrom(CDataInterface* pTwin) override;

    // The plan manager's store emptied and filled with every local plan.
    void FillPlanManager();

    // The cloud client's hooks.
    void OnDownloadFinished(const CString& strName) override;
    bool OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg) override;
    bool OnLocalRecord(const CString& strName, const Json::Value& data, INT_PTR nArg) override;
    bool GetItemText(const void* pItems, int nIndex, CString& strText) override;
    int Retry(CCloudRequest& request) override;

private:
    // Set while a failed request is retried: a download that ends there was given up.
    bool m_bRetrying = false;
};
