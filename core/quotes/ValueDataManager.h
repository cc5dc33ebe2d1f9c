#pragma once
// CValueDataManager: the process-wide value-data service. Windows that show live values of
// single goods register an IValueDataCallback per goods; the service keeps one value-data
// request (CDS_ValueData, packet 21239) for all those goods on the data-server connection and
// calls every interested callback when a reply reports new values of a goods. The values
// themselves are in the goods records; the service only tells who must look.
//
// A registration cannot outlive its callback: IValueDataCallback's destructor takes the
// callback out of the service, and a callback removed while replies are being dispatched (by
// another callback, or by its own destruction) is not called afterwards.
//
// User-interface thread only; no lock.
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CDS_ValueData;
class INetwork;

class IValueDataCallback
{
public:
    virtual void OnValueDataChanged(DWORD dwGoodsID) = 0;

protected:
    IValueDataCallback() = default;
    // A copy is a new callback: it has no registrations of its own.
    IValueDataCallback(const IValueDataCallback&) {}
    IValueDataCallback& operator=(const IValueDataCallback&) { return *this; }
    virtual ~IValueDataCallback();
};

class CValueDataManager : public ISockDataListener
{
public:
    static CValueDataManager& GetInstance();
    // The service while it exists, else null (after its destruction at exit).
    static CValueDataManager* GetExisting();

    CValueDataManager();
    virtual ~CValueDataManager();
    CValueDataManager(const CValueDataManager&) = delete;
    CValueDataManager& operator=(const CValueDataManager&) = delete;

    // Registers the callback for the goods; a new goods sends the request anew.
    void AddCallback(DWORD dwGoodsID, IValueDataCallback* pCallback);
    // Takes the callback out of every goods (or of one goods), then sends the request anew.
    void RemoveCallback(IValueDataCallback* pCallback);
    void RemoveGoodsCallback(DWORD dwGoodsID, IValueDataCallback* pCallback);
    // Deletes every registration and cancels the request.
    void Clear();
    // The data-server connection; a different one cancels the pending request.
    void SetNetwork(INetwork* pNetwork);

    void OnSockDataRefreshed(CNetworkData* pData) override;

    // For tests and diagnostics.
    CDS_ValueData* GetRequest() const { return m_pRequest; }
    int GetEntryCount() const { return static_cast<int>(m_arrEntry.size()); }
    BOOL IsRegistered(DWORD dwGoodsID, const IValueDataCallback* pCallback) const;
    BOOL HasCallback(const IValueDataCallback* pCallback) const;

private:
    struct CEntry
    {
        DWORD m_dwGoodsID = 0;
        std::vector<IValueDataCallback*> m_arrCallback;
    };

    // An entry as a push reads it: its goods and its callback when it has exactly one.
    struct CToldEntry
    {
        DWORD m_dwGoodsID = 0;
        IValueDataCallback* m_pSole = nullptr;
    };

    void SendRequest();
    void CancelRequest();
    void RemoveEmptyEntries();
    CEntry* FindEntry(DWORD dwGoodsID) const;
    // The entries or a list changed: the told entries are out of date until made again.
    void EntriesChanged() { ++m_nChanges; }
    void MakeToldEntries();

    // One entry per goods, in the order the goods were added; the index finds a goods' entry
    // without a walk over all of them (a full market's push names thousands of goods).
    std::vector<std::unique_ptr<CEntry>> m_arrEntry;
    std::unordered_map<DWORD, CEntry*> m_index;
    // The entries in their order, one after the other: a push of a whole market finds each
    // goods' callback in one array read in order instead of through an entry and its list
    // allocated apart (two loads from memory a goods, one waiting for the other). Made again when
    // a push naming a good part of the entries is told after a change; until then, and after a
    // change while a push is told for the rest of it, goods go the way through the entries.
    std::vector<CToldEntry> m_arrTold;
    UINT64 m_nChanges = 0;
    UINT64 m_nToldChanges = ~UINT64(0);
    INetwork* m_pNetwork = nullptr;
    CDS_ValueData* m_pRequest = nullptr;
};
