/*
 * Requests and decodes the minute series of a goods in three forms: today, one past day and
 * several past days. Each WriteRequest sends the goods' ID, and the matching ReadReply compares
 * the ID in the reply before it opens a bit stream on the rest of the buffer for the decoder. Once
 * a reply has passed that check the listeners are told, even if its minutes could not be decoded,
 * so they must look at the data and not take the call as proof of new minutes. Of the three,
 * today's minutes are also kept in a file.
 */
#include "core/series/MinuteData.h"

#include "core/wire/BitStream.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/base/SystemInfo.h"
#include "core/goods/TradingMinutes.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>

// The count is both the total that caps the ready minutes and the number of indexes run through
// when a past day is filled up.
int GetDayMinuteCount(int nMarket)
{
    return nMarket == MARKET_IF ? 270 : 240;
}

namespace
{

constexpr WORD kMinutePacket = 22829;
constexpr WORD kHisMinutePacket = 26129;
constexpr WORD kMultiHisMinutePacket = 26229;

int MarketOf(const CGoods* pGoods)
{
    return pGoods ? pGoods->m_cMarket : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Today's minutes

CMinuteData::CMinuteData()
{
    m_wPacketID = kMinutePacket;
}

CMinuteData::~CMinuteData() = default;

void CMinuteData::Clear()
{
    m_arrMinute.RemoveAll();
}

// The total is known from the market alone, so it is set and marked complete even when the file
// has nothing for the goods and the list stays empty.
void CMinuteData::Load()
{
    Clear();
    if (!m_pGoods)
        return;
    CSystemInfo& info = CSystemInfo::GetInstance();
    CArray<CMinute, const CMinute&> arr;
    if (info.m_fileMinute3.Read(m_pGoods->GetID(), arr) == 0)
    {
        // Through Add, so that a file of another program version or a damaged one cannot
        // break the order the lookups rely on.
        for (INT_PTR i = 0; i < arr.GetSize(); ++i)
            m_arrMinute.Add(arr[i]);
    }
    m_dwDate = static_cast<DWORD>(info.m_nCurDate);
    m_nTotalCount = GetDayMinuteCount(MarketOf(m_pGoods));
    m_bComplete = 1;
}

void CMinuteData::Save()
{
    // Only a reply that decoded to at least one minute sets the flag in this code, so a series
    // that was merely loaded is not written back.
    if (!m_bModified || !m_pGoods)
        return;
    CSystemInfo::GetInstance().m_fileMinute3.Write(m_pGoods->GetID(), m_arrMinute.GetData(),
                                                   static_cast<int>(m_arrMinute.GetSize()));
}

int CMinuteData::GetReadyCount()
{
    // Capped at the day's total: 245 held minutes with a total of 240 report 240.
    return std::min(static_cast<int>(m_arrMinute.GetSize()), m_nTotalCount);
}

BOOL CMinuteData::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    return TRUE;
}

int CMinuteData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    if (!m_pGoods)
        return 5;
    if (static_cast<DWORD>(buffer.ReadInt()) != m_pGoods->GetID())
        return 5;
    // The date goes with the minutes: a reply whose minutes cannot be decoded changes neither.
    const DWORD dwDate = static_cast<DWORD>(buffer.ReadInt());
    // The stream takes over where the two ReadInt calls stopped, so ID and date must be read from
    // the buffer before it is made.
    CBitStream stream(&buffer);
    if (DecodeMinutes(stream, m_pGoods, m_arrMinute) > 0)
    {
        m_dwDate = dwDate;
        ++m_nUpdateCount;
        m_bModified = 1;
    }
    NotifyDataListeners();
    return 2;
}

// ---------------------------------------------------------------------------------------------
// One past day

CHisMinData::CHisMinData()
{
    m_wPacketID = kHisMinutePacket;
}

void CHisMinData::Load()
{
    m_nTotalCount = GetDayMinuteCount(MarketOf(m_pGoods));
    m_bComplete = 1;
}

int CHisMinData::GetReadyCount()
{
    return std::min(static_cast<int>(m_arrMinute.GetSize()), m_nTotalCount);
}

BOOL CHisMinData::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    // The date is part of the request's key: it must be set before the request is sent, and
    // ReadReply drops a reply for another day.
    buffer.WriteInt(static_cast<INT32>(m_dwDate));
    return TRUE;
}

int CHisMinData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    if (!m_pGoods)
        return 5;
    const DWORD dwGoodsID = static_cast<DWORD>(buffer.ReadInt());
    const DWORD dwDate = static_cast<DWORD>(buffer.ReadInt());
    if (dwGoodsID != m_pGoods->GetID() || dwDate != m_dwDate)
        return 5;
    CBitStream stream(&buffer);
    // Unlike today's minutes, a result of 0 counts as an update here; only a negative one does
    // not.
    if (DecodeHisMinutes(stream, m_pnHeadPrice, m_arrMinute) >= 0)
        ++m_nUpdateCount;
    NotifyDataListeners();
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Several past days

CMultiHisMinData::CMultiHisMinData()
{
    m_wPacketID = kMultiHisMinutePacket;
    // Despite its name the member holds the largest number of days asked for so far; from 0, a
    // first request for one day or more is sent.
    m_nRequestStart = 0;
}

CMultiHisMinData::~CMultiHisMinData() = default;

void CMultiHisMinData::Clear()
{
    m_arrDay.RemoveAll();
}

void CMultiHisMinData::Load()
{
    Clear();
    // How many days there are is known only from the server, so the total starts at 0 and
    // GetReadyCount stays 0 until a reply has brought it.
    m_nTotalCount = 0;
    m_bComplete = 0;
}

int CMultiHisMinData::GetReadyCount()
{
    return std::min(static_cast<int>(m_arrDay.GetSize()), m_nTotalCount);
}

void CMultiHisMinData::RequestFrom(int nDays, BOOL bForce)
{
    if (!m_dwOnline)
        return;
    nDays = std::min(nDays, kMaxDays);
    BOOL bSend = bForce;
    // Only a wider range sends by itself: after 5 days, asking for 3 sends nothing. With bForce it
    // does send, but still for 5, as WriteRequest takes m_nRequestStart and that never shrinks
    // here.
    if (nDays > m_nRequestStart)
    {
        m_nRequestStart = nDays;
        bSend = TRUE;
    }
    if (!bSend)
        return;
    Request();
    if (m_pRequest)
        m_pRequest->SetStatus(1);
}

BOOL CMultiHisMinData::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    // The number of days travels as one byte, so kMaxDays must stay within 255 or the mask would
    // cut it.
    buffer.WriteChar(m_nRequestStart & 0xFF);
    return TRUE;
}

int CMultiHisMinData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    if (!m_pGoods)
        return 4;
    if (static_cast<DWORD>(buffer.ReadInt()) != m_pGoods->GetID())
    {
        // The request is over: let it go properly rather than leave it hanging.
        CancelRequest();
        return 5;
    }
    CBitStream stream(&buffer);
    if (ReadBits(1, stream, TRUE))
    {
        // The number of days the server has; only the days that can be asked for count.
        m_nTotalCount = static_cast<int>(std::min<DWORD>(ReadCount(stream), kMaxDays));
        m_bComplete = 1;
    }
    // Total and day each have their own flag bit, in this order, so a reply may bring either, both
    // or neither, and never more than one day.
    if (ReadBits(1, stream, TRUE))
    {
        CMultiHisMin day;
        if (DecodeMultiHisDay(day, stream) >= 0)
        {
            // Every day holds a full set of minutes: the missing ones are empty.
            const int nMarket = MarketOf(m_pGoods);
            const int nMinutes = GetDayMinuteCount(nMarket);
            for (int i = 0; i < nMinutes; ++i)
            {
                // An empty minute is offered for every index, held or not, so the fill counts on
                // Add to keep the minutes already decoded.
                CHisMin empty;
                empty.m_wTime = static_cast<WORD>(MinuteIndexToTime(i, nMarket));
                day.m_arrMinute.Add(empty);
            }
            ++m_nUpdateCount;
            // The day is stored only after it has been filled up, so m_arrDay gets no day with
            // gaps from here.
            m_arrDay.SetOrAdd(day);
        }
    }
    NotifyDataListeners();
    return 2;
}
