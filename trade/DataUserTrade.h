#pragma once
// CDataUserTrade: the user's simulated trades, kept per goods in memory, one record per goods in
// the user's folder "UTrade" and in the cloud under the data type "utrade". The registry of
// synced user data makes the one process-wide store after login and deletes it at a change of
// user and at exit; every reader takes it from GetInstance and does nothing while it is null.
#include "core/base/UserTradeData.h"
#include "core/cloud/CloudClientWithIndex.h"
#include "core/cloud/DataInterface.h"

#include <utility>
#include <vector>

class CDataUserTrade : public CDataInterface, public CCloudClientWithIndex
{
public:
    explicit CDataUserTrade(const UserDataIdentity& identity);
    ~CDataUserTrade() override;

    // The store of the user's trades; null until the user's data exists.
    static CDataUserTrade* GetInstance();
    // The store of the current user, made when missing.
    static CDataUserTrade* CreateInstance();
    static void DeleteInstance();

    // Unless local only: an empty text (or null) starts the download, a record text uploads it.
    void Download(const char* pszWhat) override;
    void Command(const char* pszCommand) override;
    // A record's items (nothing changes in memory), or with a null name every local record,
    // whose goods not yet in memory are taken in. FALSE as soon as one record is refused.
    BOOL EnumRecords(const char* pszName, INT_PTR nArg) override;
    // The record of a goods (the name, "%d" of its id) from the items, or without items from
    // the goods' trades in memory; written locally and uploaded unless local only.
    BOOL WriteRecord(const char* pszName, const void* pItems, int nCount) override;
    BOOL HasLocalData() override;
    // Trades are not merged from a guest.
    BOOL MergeFrom(CDataInterface* pTwin) override;

    // The trades of a goods in date order; 0 (and an empty list) when none.
    int GetTrades(DWORD dwGoodsID, std::vector<CUserTradeData>& arrTrades) const;
    // Adds a trade after the goods' trades of its date and before later ones, numbered one
    // after the last of its day (the first of a goods keeps its number), and saves the goods'
    // record.
    void AddTrade(DWORD dwGoodsID, const CUserTradeData& trade);
    void RemoveAll() { m_entries.clear(); }

    // The cloud client's hooks.
    void OnDownloadFinished(const CString& strName) override;
    bool OnRecordItem(const CString& strName, const Json::Value& item, INT_PTR nArg) override;
    bool OnLocalRecord(const CString& strName, const Json::Value& data, INT_PTR nArg) override;
    bool GetItemText(const void* pItems, int nIndex, CString& strText) override;
    int DecideMerge(const json::UnknownElement* pOther, const CString& strOther, int nOther,
                    int nOtherCount, const json::UnknownElement* pOwn, const CString& strOwn,
                    int nOwn, int nOwnCount, INT_PTR nArg) override;
    int Retry(CCloudRequest& request) override;

private:
    std::vector<CUserTradeData>* FindTrades(DWORD dwGoodsID);

    // Goods in the order they were first added, each with its trades.
    std::vector<std::pair<DWORD, std::vector<CUserTradeData>>> m_entries;
    // Set while a failed request is retried: a download that ends there was given up.
    bool m_bRetrying = false;
};
