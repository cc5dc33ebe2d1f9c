/*
 * Keeps the tick, trade and order lists of one goods as a window of records that can grow at
 * either end. The store holds each record at its index within the day, so the window is the range
 * from m_nFirst up to but not including m_nEnd. Load fills it from the cache file, WriteRequest
 * tells the server what is held, ReadReply joins the answer on, and Save writes the window back.
 * One set of templates serves the three record types, with small overloads picking decoder, file
 * and log name. Changes to the store's buffer take its exclusive lock.
 */
#include "core/series/Level2Data.h"

#include "core/wire/BitStream.h"
#include "core/base/DataFile.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/wire/PacketIds.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr int kGrowBytes = 8192;

// What tells the kinds apart: their decoder, their file and their name in the log.
int DecodeRecords(CBitStream& s, const CGoods* g, int n, std::vector<CBargain>& out)
{
    return DecodeTicks(s, g, n, out);
}
int DecodeRecords(CBitStream& s, const CGoods* g, int n, std::vector<CTrade>& out)
{
    return DecodeTrades(s, g, n, out);
}
int DecodeRecords(CBitStream& s, const CGoods* g, int n, std::vector<COrder>& out)
{
    return DecodeOrders(s, g, n, out);
}

// The pointer only selects the overload by its type and is not read, so callers pass a typed null.
CDataFile<CBargain>& FileOf(const CBargain*)
{
    return CSystemInfo::GetInstance().m_fileBargain;
}
CDataFile<CTrade>& FileOf(const CTrade*)
{
    return CSystemInfo::GetInstance().m_fileTrade;
}
CDataFile<COrder>& FileOf(const COrder*)
{
    return CSystemInfo::GetInstance().m_fileOrder;
}

const char* NameOf(const CBargain*)
{
    return "tick list";
}
const char* NameOf(const CTrade*)
{
    return "trade list";
}
const char* NameOf(const COrder*)
{
    return "order list";
}

// The exclusive side of the store's lock for one scope.
class CExclusive
{
public:
    explicit CExclusive(CMultiReadExclusiveWrite& lock) : m_lock(lock) { m_lock.LockExclusive(); }
    ~CExclusive() { m_lock.UnlockExclusive(); }
    // A copy would release the same lock a second time.
    CExclusive(const CExclusive&) = delete;
    CExclusive& operator=(const CExclusive&) = delete;

private:
    CMultiReadExclusiveWrite& m_lock;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The store

template <class T> CListStore<T>::~CListStore()
{
    CExclusive lock(*this);
    m_nTotal = m_nFirst = m_nEnd = 0;
    m_pRecords.reset();
    m_nCapacity = 0;
}

// Grows the buffer and never shrinks it. The size rounds up to the next 8 KiB boundary beyond the
// need, even when the need is an exact multiple: with a kSize of 16, 1000 records take 16384 bytes
// and 512 records take 16384 as well, room for 1024 in both cases.
template <class T> void CListStore<T>::EnsureCapacity(int n)
{
    if (m_nCapacity >= n)
        return;
    // Whole 8 KiB of stored records, with room to spare for what is pushed next.
    const INT64 nBytes = (INT64(n) * T::kSize + kGrowBytes) / kGrowBytes * kGrowBytes;
    const int nCapacity = static_cast<int>(nBytes / T::kSize);
    // Allocated before the lock is taken, so readers are not held up by it, and a failed
    // allocation leaves the old buffer in place.
    std::unique_ptr<T[]> p(new T[static_cast<size_t>(nCapacity)]());
    CExclusive lock(*this);
    // The held records keep their indexes in the new buffer, which is why both sides of the copy
    // are offset by m_nFirst. An empty window has nothing to carry over.
    if (m_pRecords && 0 <= m_nFirst && m_nFirst < m_nEnd && m_nEnd <= m_nCapacity)
        std::copy(m_pRecords.get() + m_nFirst, m_pRecords.get() + m_nEnd, p.get() + m_nFirst);
    m_pRecords = std::move(p);
    m_nCapacity = nCapacity;
}

template <class T> void CListStore<T>::Reset()
{
    CExclusive lock(*this);
    // The buffer and its capacity stay for the next fill; only the window and the total are
    // emptied.
    m_nTotal = m_nFirst = m_nEnd = 0;
}

// ---------------------------------------------------------------------------------------------
// The series

template <class T> int CListData<T>::GetReadyCount()
{
    if (m_store.m_nFirst >= m_store.m_nEnd)
        return 0;
    return std::min(m_store.m_nTotal, m_store.m_nEnd - m_store.m_nFirst);
}

// Writes at m_nAppend and moves it on, without growing the buffer or moving the window. ReadReply
// therefore has to reserve room and set m_nAppend first; a position outside the buffer is refused.
template <class T> BOOL CListData<T>::Append(const T& record)
{
    if (m_nAppend < 0 || m_nAppend >= m_store.m_nCapacity)
        return FALSE;
    m_store.m_pRecords[m_nAppend++] = record;
    return TRUE;
}

template <class T> void CListData<T>::Load()
{
    Clear();
    if (!m_pGoods)
        return;
    CArray<T, const T&> arr;
    DWORD dwStart = 0;
    if (FileOf(static_cast<const T*>(nullptr)).Read(m_pGoods->GetID(), arr, &dwStart) != 0)
        return;
    const INT64 n = arr.GetSize();
    if (n == 0)
        return;
    // The start index sizes the buffer: a damaged entry must not reserve gigabytes.
    if (INT64(dwStart) + n > kMaxListRecords)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "%s of %u: cached window %u + %d is out of range\r\n",
                                     NameOf(static_cast<const T*>(nullptr)), m_pGoods->GetID(),
                                     dwStart, static_cast<int>(n));
        return;
    }
    const int nStart = static_cast<int>(dwStart);
    const int nEnd = nStart + static_cast<int>(n);
    m_store.EnsureCapacity(nEnd);
    // The cached records go back to their indexes within the day: a start of 200 with 50 records
    // gives the window 200 to 250. The total is set to the window's end and stands until a reply
    // raises or replaces it.
    std::copy(arr.GetData(), arr.GetData() + n, m_store.m_pRecords.get() + nStart);
    m_store.m_nFirst = nStart;
    m_store.m_nEnd = nEnd;
    m_store.m_nTotal = nEnd;
}

template <class T> void CListData<T>::Save()
{
    if (!m_bModified || !m_pGoods || !m_store.m_pRecords || m_store.m_nEnd < m_store.m_nFirst)
        return;
    // The window's start is stored with the records, because Load needs it to put them back at the
    // same indexes.
    FileOf(static_cast<const T*>(nullptr))
        .Write(m_pGoods->GetID(), m_store.m_pRecords.get() + m_store.m_nFirst,
               m_store.m_nEnd - m_store.m_nFirst, static_cast<DWORD>(m_store.m_nFirst));
}

template <class T> BOOL CListData<T>::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    // The order of the four values is the wire format. The window's bounds go along with the
    // wanted start, so the request states what is already held.
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    buffer.WriteInt(m_nRequestStart);
    buffer.WriteInt(m_store.m_nFirst);
    buffer.WriteInt(m_store.m_nEnd);
    return TRUE;
}

// Logs the reason, drops the pending request and returns the code 5. ReadReply calls it only
// before its first change to the store, so a refused reply leaves the held list as it was.
template <class T> int CListData<T>::Refuse(const char* pszWhy)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR, "%s of %u: reply refused: %s\r\n",
                                 NameOf(static_cast<const T*>(nullptr)),
                                 m_pGoods ? m_pGoods->GetID() : 0u, pszWhy);
    CancelRequest();
    return 5;
}

// Works in three stages: read the head, work out and check the new window, then decode and store.
// It returns 2 for an accepted reply and 5 otherwise. A reply for another goods returns 5 without
// cancelling this series' request.
template <class T> int CListData<T>::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    if (!m_pGoods)
        return 5;
    if (static_cast<DWORD>(buffer.ReadInt()) != m_pGoods->GetID())
        return 5;
    CBitStream stream(&buffer);
    CListReplyHead head;
    try
    {
        ReadListReplyHead(stream, head);
    }
    catch (int)
    {
        return Refuse("its head cannot be read");
    }

    // The new window, worked out in 64 bits and checked before anything is changed.
    INT64 nTotal = m_store.m_nTotal;
    INT64 nFirst = m_store.m_nFirst;
    INT64 nEnd = m_store.m_nEnd;
    // A head replaces the total and the window bounds before the records are placed; without one
    // they join the window already held.
    if (head.bHead)
    {
        nTotal = head.dwTotal;
        nFirst = head.dwFirst;
        nEnd = head.dwEnd;
        if (nTotal > kMaxListRecords || nEnd > kMaxListRecords)
            return Refuse("total or end out of range");
        if (nFirst > nEnd)
            return Refuse("first after end");
    }
    const INT64 n = head.dwCount;
    INT64 nAppend = nEnd;
    if (n > 0)
    {
        if (head.bAppend)
        {
            // Records are added behind the window or in front of it. With a window of 100 to 150,
            // 20 appended records go to 150 and the end becomes 170, while 30 records put in front
            // go to 70 and the start becomes 70.
            nAppend = nEnd;
            nEnd += n;
            if (nEnd > kMaxListRecords)
                return Refuse("records beyond the longest day");
            // Without a head the total can only be inferred, so it rises with the window's end; a
            // total sent in the head is left alone.
            if (!head.bHead && nEnd > nTotal)
                nTotal = nEnd;
        }
        else
        {
            // Records before the window would otherwise run into the held ones.
            if (n > nFirst)
                return Refuse("more records than there are before the window");
            nFirst -= n;
            nAppend = nFirst;
        }
    }

    // Decoded into a separate list first, so a failure halfway through cannot leave part of the
    // reply in the store.
    std::vector<T> records;
    if (n > 0 && DecodeRecords(stream, m_pGoods, static_cast<int>(n), records) < 0)
        return Refuse("its records cannot be decoded");

    m_store.m_nTotal = static_cast<int>(nTotal);
    // Room for the day's total, the window and every record of the reply.
    m_store.EnsureCapacity(static_cast<int>(std::max(nTotal, nEnd)));
    // The bounds change only after EnsureCapacity, which uses the old ones to copy the held
    // records; new bounds set earlier would make it copy the wrong range.
    m_store.m_nFirst = static_cast<int>(nFirst);
    m_store.m_nEnd = static_cast<int>(nEnd);
    m_nAppend = static_cast<int>(nAppend);
    for (const T& r : records)
        Append(r);
    if (head.bHead)
        m_bComplete = 1;
    // A reply without records can still change the window or the total, but it neither counts as
    // an update nor marks the list for saving.
    if (n > 0)
    {
        ++m_nUpdateCount;
        m_bModified = 1;
    }

    // Listeners see the list once the window reaches the end of the day from the wanted start.
    INT64 nWanted = m_nRequestStart;
    // A negative start counts back from the day's total: with 500 records, -100 means 400, and
    // -600 is held at 0.
    if (nWanted < 0)
        nWanted = std::max<INT64>(nTotal + nWanted, 0);
    if (nWanted >= nFirst && nEnd == nTotal)
        NotifyDataListeners();
    return 2;
}

// ---------------------------------------------------------------------------------------------

CBargainData::CBargainData()
{
    m_wPacketID = PACKET_BARGAIN;
}

CTradeData::CTradeData()
{
    m_wPacketID = PACKET_TRADE;
}

COrderData::COrderData()
{
    m_wPacketID = PACKET_ORDER;
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here; a new record type needs its own pair of lines.
template class CListStore<CBargain>;
template class CListStore<CTrade>;
template class CListStore<COrder>;
template class CListData<CBargain>;
template class CListData<CTrade>;
template class CListData<COrder>;
