#pragma once
// The list series of a goods' level-2 detail: ticks (CBargainData, type 13, packet 22229),
// level-2 trades (CTradeData, type 11, packet 22029) and level-2 orders (COrderData, type 14,
// packet 23129). Each holds a window of the day's records, addressed by their index in the
// day, and caches it in its intraday file ("L2Data\Bargain.dat", "Trade.dat", "Order.dat").
//
// A list starts from the window in its file, asks the server for the day from its requested
// start, and then takes pushed records that extend the window at its end; scrolling back asks
// for older records, which arrive before the window. The reply form is in docs/protocol.md.
//
// The owners (tick and trade panels, the chart) read records GetFirst() to GetEnd() - 1 of
// GetRecords() on the user-interface thread. The buffer is replaced only under the store's
// lock.
#include "core/goods/Data.h"
#include "core/series/Level2Record.h"
#include "core/threads/MultiReadExclusiveWrite.h"

#include <memory>

template <class T> class CDataFile;

// The most records of one day that a list takes. A reply's total or indexes, or a file's start
// index, beyond it are refused: they would size the buffer.
constexpr int kMaxListRecords = 1 << 21;

// The window of a list: record i of the day lies at position i of the buffer, valid for
// first <= i < end.
template <class T> class CListStore : public CMultiReadExclusiveWrite
{
public:
    CListStore() = default;
    ~CListStore() override;

    // Makes room for records 0 to n - 1, keeping the held ones in place. The buffer grows in
    // whole 8 KiB of stored records, so pushes append without reallocating.
    void EnsureCapacity(int n);
    // Total, first and end back to 0; the buffer stays.
    void Reset();

    int m_nTotal = 0; // records of the day, as far as known
    int m_nFirst = 0;
    int m_nEnd = 0; // one past the last held record
    std::unique_ptr<T[]> m_pRecords;
    int m_nCapacity = 0;
};

template <class T> class CListData : public CData
{
public:
    BOOL WriteRequest(BYTE* pHead, CBuffer& buffer) override;
    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    // The window cached in the file; nothing when the file holds none or an unusable one.
    void Load() override;
    // The window back to the file, when a reply changed it.
    void Save() override;
    int GetTotalCount() override { return m_store.m_nTotal; }
    int GetReadyCount() override;
    virtual void Clear() { m_store.Reset(); }

    int GetFirst() const { return m_store.m_nFirst; }
    int GetEnd() const { return m_store.m_nEnd; }
    const T* GetRecords() const { return m_store.m_pRecords.get(); }
    // Copies the record to the append position and advances it; FALSE outside the buffer.
    BOOL Append(const T& record);

    CListStore<T> m_store;
    int m_nAppend = 0; // where the next decoded record goes

protected:
    CListData() = default;

private:
    // A reply that cannot be taken: the window stays as it is and the request ends, so that no
    // later push lands at an index the server did not mean.
    int Refuse(const char* pszWhy);
};

class CBargainData : public CListData<CBargain>
{
public:
    CBargainData();
};

class CTradeData : public CListData<CTrade>
{
public:
    CTradeData();
};

class COrderData : public CListData<COrder>
{
public:
    COrderData();
};

extern template class CListStore<CBargain>;
extern template class CListStore<CTrade>;
extern template class CListStore<COrder>;
extern template class CListData<CBargain>;
extern template class CListData<CTrade>;
extern template class CListData<COrder>;
