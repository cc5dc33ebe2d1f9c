#pragma once
// CData: a market-data series of one goods (today's minutes, period bars, past-day minutes,
// ticks, level-2 lists ...). A series belongs to its CGoods, is shared by every window that
// shows the same data of that goods (CGoods::GetData hands out one series per key set) and is
// reference-counted there. It writes the body of its own request, decodes its own replies,
// tells its IDataListeners about every change and, for most kinds, loads itself from and saves
// itself to a local data file.
//
// A user: GetData (or CreateHisMinData), RequestFrom (typically (0, TRUE)), AddDataListener;
// reads the records on every OnDataUpdate; at the end RemoveDataListener and CancelAndRelease.
// The last listener to leave cancels the request; the last release saves and destroys the
// series.
//
// The request travels in a CDS_NetworkDataProxy over the shared data-server connection; the
// series is the proxy's target and answers its writer and reader. Everything here runs on the
// user-interface thread.
#include "core/wire/NetworkDataProxy.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <memory>
#include <vector>

class CBuffer;
class CData;
class CGoods;

// Goods data types of the series.
enum
{
    DATA_TYPE_MINUTE = 2,      // today's minutes
    DATA_TYPE_MINUTE_BARS = 3, // bars of N minutes
    DATA_TYPE_DAY_BARS = 4,    // bars of days, weeks, months
    DATA_TYPE_HIS_MINUTE = 5,  // one past day's minutes (CGoods::CreateHisMinData only)
    DATA_TYPE_MULTI_HIS_MINUTE = 6,
    DATA_TYPE_TRADE = 11,  // level-2 trades
    DATA_TYPE_TICK = 13,   // ticks
    DATA_TYPE_ORDER = 14,  // level-2 orders
    DATA_TYPE_PV = 21,     // price-volume table of today
    DATA_TYPE_QUEUE = 22,  // order-queue matrix
    DATA_TYPE_REVIEW = 50, // placeholder
    DATA_TYPE_LONG_DAY = 101,
    DATA_TYPE_LONG_MIN1 = 102,
    DATA_TYPE_LONG_MIN5 = 103,
};

// Receiver of a series' changes.
class IDataListener
{
public:
    // On attachment and after every reply that the series reports.
    virtual void OnDataUpdate(CData* pData) = 0;
    // The series is being destroyed while this listener is still attached.
    virtual void OnDataDelete(CData* pData) = 0;
    // Right after each OnDataUpdate: nNotified is 0 on attachment and 1 after a reply.
    virtual void OnDataNotify(CData* /*pData*/, int /*nNotified*/) {}

protected:
    ~IDataListener() = default;
};

class CData : public INetworkDataProxy, public ISockDataListener
{
public:
    CData();
    // Cancels the request and tells the listeners still attached (newest first).
    virtual ~CData();
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;

    // Called once right after creation: clears the series and fills it from the local data
    // file or the goods' own record.
    virtual void Load() {}
    // Writes the held records back to the local data file when modified.
    virtual void Save() {}
    // Gives the series back to its goods (CGoods::ReleaseData); one without a goods is
    // destroyed with its last reference.
    virtual void Release();
    // Records that exist on the server side, as far as known.
    virtual int GetTotalCount() { return m_nTotalCount; }
    // Records held and usable.
    virtual int GetReadyCount() { return 0; }
    // Asks for records from index nStart on (negative: counted from the end); sends only when
    // that reaches before what was asked for so far, or when forced.
    virtual void RequestFrom(int nStart, BOOL bForce);

    void AddDataListener(IDataListener* pListener);
    // The last listener to leave cancels the pending request; the series stays.
    void RemoveDataListener(IDataListener* pListener);
    int GetListenerCount() const { return static_cast<int>(m_listeners.size()); }
    // OnDataUpdate then OnDataNotify(..., 1) for every listener, newest first.
    void NotifyDataListeners();

    // Replaces the pending request by a new one handed to the data-server connection.
    void Request();
    // Ends the pending request: the proxy lets go of the series, gets status 4 and is released.
    void CancelRequest();
    void CancelAndRelease();

    // The proxy's replies reach the series through ReadReply only.
    void OnSockDataRefreshed(CNetworkData* /*pData*/) override {}

    CGoods* m_pGoods = nullptr; // null for a series made without a goods
    short m_sDataType = 0;
    short m_sPeriod = 0;       // minutes or days for bars, 0 otherwise; -1 the user's period
    signed char m_cAdjust = 0; // ex-rights adjustment of bar series
    DWORD m_dwOnline = 0;      // 0: local only, never sends a request
    int m_nRef = 0;
    int m_bModified = 0; // a reply changed the records: Save writes the local file
    CDS_NetworkDataProxy* m_pRequest = nullptr;
    WORD m_wPacketID = 0;
    int m_nTotalCount = 0;
    int m_nRequestStart = -1; // oldest index asked for so far; negative counts from the end
    int m_nUpdateCount = 0;   // raised whenever the held records change
    int m_bComplete = 0;      // holds a valid snapshot

protected:
    // What every request writer checks first: an online series of a goods that is not one of
    // the blocks 2004xxx. Stores the packet id in the head when the series is online with a
    // goods.
    BOOL CanRequest(BYTE* pHead) const;

private:
    std::vector<IDataListener*> m_listeners;
    // Cleared by the destructor: a listener may release the series while it is told.
    std::shared_ptr<bool> m_pAlive;
};

// The placeholder series (type 50): it never asks for anything.
class CReviewData : public CData
{
public:
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    // Lets go of the request (cancelled and released) and ends it.
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
};
