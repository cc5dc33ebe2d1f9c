/*
 * Stores and restores the order-queue matrix as a flat byte stream and handles copying and
 * clearing of its parts. CQueueMatrix::Write passes both sides, the flow blocks and the summaries
 * to helpers, and each level writes itself; Read walks the same sequence back. Nothing in the
 * stream names a field, so each writer and its reader must keep the same order and widths. Damaged
 * counts and short input surface as thrown CBuffer codes, and what was read until then stays in
 * the object.
 */
#include "core/goods/QueueMatrix.h"

#include <algorithm>

namespace
{

// Stored counts are 16-bit; longer lists are cut so that the count and the data agree.
const int kMaxStoredCount = 0x7FFF;

// A stored count is checked against the bytes left before anything is sized by it.
void CheckCount(const CBuffer& buf, int nCount, UINT nItemSize)
{
    // The sign is tested before the cast, and the product is taken in 64 bits so that a large
    // count can't wrap to a small size.
    if (nCount < 0 || static_cast<UINT64>(nCount) * nItemSize > buf.GetBufferLen())
        throw CBuffer::ErrBadLength;
}

// Fixed layout without counts: 4 bytes of head, four tables of 25 four-byte values and 8 bytes of
// tail make 412.
void WriteSummary(CBuffer& buf, const CQueueSummary& s)
{
    buf.WriteInt(s.m_nHead);
    for (int v : s.m_pnA)
        buf.WriteInt(v);
    for (const XInt32& x : s.m_pxB)
        buf.WriteXInt(x);
    for (int v : s.m_pnC)
        buf.WriteInt(v);
    for (const XInt32& x : s.m_pxD)
        buf.WriteXInt(x);
    for (int v : s.m_pnTail)
        buf.WriteInt(v);
}

void ReadSummary(CBuffer& buf, CQueueSummary& s)
{
    s.m_nHead = buf.ReadInt();
    for (int& v : s.m_pnA)
        v = buf.ReadInt();
    for (XInt32& x : s.m_pxB)
        x = buf.ReadXInt();
    for (int& v : s.m_pnC)
        v = buf.ReadInt();
    for (XInt32& x : s.m_pxD)
        x = buf.ReadXInt();
    for (int& v : s.m_pnTail)
        v = buf.ReadInt();
}

void WriteSide(CBuffer& buf, DWORD dwTime, const CSortArray<CHisOrderQueue>& arr)
{
    buf.WriteInt(static_cast<INT32>(dwTime));
    // The list is sorted best first, so a cut drops the levels farthest from the best price.
    const int n = std::min(static_cast<int>(arr.GetSize()), kMaxStoredCount);
    buf.WriteShort(n);
    for (int i = 0; i < n; ++i)
        arr[i].Write(buf);
}

// Adds to the list without emptying it; the caller has to do that first.
void ReadSide(CBuffer& buf, DWORD& dwTime, CSortArray<CHisOrderQueue>& arr)
{
    dwTime = buf.ReadDWord();
    const int n = buf.ReadShort();
    // Only the sign is checked, as levels vary in length and nothing is sized by n. A count too
    // large for the data ends in the exception that a level's own read throws.
    if (n < 0)
        throw CBuffer::ErrBadLength;
    for (int i = 0; i < n; ++i)
    {
        CHisOrderQueue entry;
        entry.Read(buf);
        // Add puts the level in by price, so the order in the stream does not have to be trusted.
        arr.Add(entry);
    }
}

} // namespace

// The block has no count or version of its own; a change to its arrays changes every record that
// holds it and must be made in ReadOrderFlowBlock too.
void WriteOrderFlowBlock(CBuffer& buf, const COrderFlowBlock& block)
{
    for (DWORD v : block.m_pdwCount1)
        buf.WriteInt(static_cast<INT32>(v));
    for (DWORD v : block.m_pdwCount2)
        buf.WriteInt(static_cast<INT32>(v));
    for (const XInt32& x : block.m_pxBuyVolume)
        buf.WriteXInt(x);
    for (const XInt32& x : block.m_pxSellVolume)
        buf.WriteXInt(x);
    for (const XInt32& x : block.m_pxBuyAmount)
        buf.WriteXInt(x);
    for (const XInt32& x : block.m_pxSellAmount)
        buf.WriteXInt(x);
}

void ReadOrderFlowBlock(CBuffer& buf, COrderFlowBlock& block)
{
    for (DWORD& v : block.m_pdwCount1)
        v = buf.ReadDWord();
    for (DWORD& v : block.m_pdwCount2)
        v = buf.ReadDWord();
    for (XInt32& x : block.m_pxBuyVolume)
        x = buf.ReadXInt();
    for (XInt32& x : block.m_pxSellVolume)
        x = buf.ReadXInt();
    for (XInt32& x : block.m_pxBuyAmount)
        x = buf.ReadXInt();
    for (XInt32& x : block.m_pxSellAmount)
        x = buf.ReadXInt();
}

// Written out because CArray has no assignment and its contents must go through Copy. The copy
// constructor comes here as well, so a new member has to be added to this list or copies lose it.
CHisOrderQueue& CHisOrderQueue::operator=(const CHisOrderQueue& other)
{
    if (this == &other)
        return *this;
    m_dwTime = other.m_dwTime;
    m_dwPrice = other.m_dwPrice;
    m_cSide = other.m_cSide;
    m_nOrderCount = other.m_nOrderCount;
    m_arrVolume.Copy(other.m_arrVolume);
    m_cDetailFlag = other.m_cDetailFlag;
    std::copy(std::begin(other.m_pnDetail), std::end(other.m_pnDetail), m_pnDetail);
    m_nDetailCount = other.m_nDetailCount;
    std::copy(std::begin(other.m_pnDetailList), std::end(other.m_pnDetailList), m_pnDetailList);
    m_arrStatus.Copy(other.m_arrStatus);
    return *this;
}

// The list values themselves stay; with the count at 0 they no longer mean anything. The detail
// flag is left to the caller.
void CHisOrderQueue::ClearDetail()
{
    std::fill(std::begin(m_pnDetail), std::end(m_pnDetail), 0);
    m_nDetailCount = 0;
    m_arrStatus.RemoveAll();
}

void CHisOrderQueue::Write(CBuffer& buf) const
{
    buf.WriteChar(m_cDetailFlag);
    buf.WriteInt(static_cast<INT32>(m_dwTime));
    buf.WriteInt(static_cast<INT32>(m_dwPrice));
    buf.WriteChar(m_cSide);
    buf.WriteInt(m_nOrderCount);
    const int nVolumes = std::min(static_cast<int>(m_arrVolume.GetSize()), kMaxStoredCount);
    buf.WriteShort(nVolumes);
    for (int i = 0; i < nVolumes; ++i)
        buf.WriteInt(static_cast<INT32>(m_arrVolume[i]));
    // Any flag but 1 ends the record after the volumes. Read makes the same test on the stored
    // flag, which is why the flag comes first.
    if (m_cDetailFlag != 1)
        return;
    for (int v : m_pnDetail)
        buf.WriteInt(v);
    // Bounds the count by the array's room, so the loop can't run past it and the stored count
    // agrees with the values that follow.
    const int nDetail = std::clamp(m_nDetailCount, 0, QUEUE_DETAIL_LIST_SIZE);
    buf.WriteInt(nDetail);
    for (int i = 0; i < nDetail; ++i)
        buf.WriteInt(m_pnDetailList[i]);
    const int nStatus = std::min(static_cast<int>(m_arrStatus.GetSize()), kMaxStoredCount);
    buf.WriteShort(nStatus);
    for (int i = 0; i < nStatus; ++i)
    {
        buf.WriteInt(static_cast<INT32>(m_arrStatus[i].m_dwVolume));
        buf.WriteChar(m_arrStatus[i].m_nStatus & 0xFF);
    }
}

void CHisOrderQueue::Read(CBuffer& buf)
{
    m_cDetailFlag = buf.ReadByte();
    m_dwTime = buf.ReadDWord();
    m_dwPrice = buf.ReadDWord();
    m_cSide = buf.ReadByte();
    m_nOrderCount = buf.ReadInt();
    const int nVolumes = buf.ReadShort();
    // Must come before SetSize, or a damaged count would set the size of the allocation.
    CheckCount(buf, nVolumes, 4);
    m_arrVolume.SetSize(nVolumes);
    for (int i = 0; i < nVolumes; ++i)
        m_arrVolume[i] = buf.ReadDWord();
    // Done before the early return, so that an entry read a second time does not keep the detail
    // of its former content.
    ClearDetail();
    if (m_cDetailFlag != 1)
        return;
    for (int& v : m_pnDetail)
        v = buf.ReadInt();
    // Values beyond the list's room are read and dropped.
    const int nDetail = buf.ReadInt();
    // This count is a full 32-bit number, unlike the others. With 12 stored values all 12 are
    // read, 10 are kept and the count becomes 10; reading the extra two keeps the stream in step
    // for the statuses.
    CheckCount(buf, nDetail, 4);
    for (int i = 0; i < nDetail; ++i)
    {
        const int v = buf.ReadInt();
        if (i < QUEUE_DETAIL_LIST_SIZE)
            m_pnDetailList[i] = v;
    }
    m_nDetailCount = std::min(nDetail, QUEUE_DETAIL_LIST_SIZE);
    const int nStatus = buf.ReadShort();
    // Five bytes each: a 4-byte volume and a 1-byte status.
    CheckCount(buf, nStatus, 5);
    m_arrStatus.SetSize(nStatus);
    for (int i = 0; i < nStatus; ++i)
    {
        m_arrStatus[i].m_dwVolume = buf.ReadDWord();
        m_arrStatus[i].m_nStatus = buf.ReadByte();
    }
}

// The argument is the sort direction: 1 lets bids descend and 0 lets asks ascend, so index 0 is
// the best price on both sides.
CQueueMatrix::CQueueMatrix() : m_arrBuy(1), m_arrSell(0) {}

CQueueMatrix::~CQueueMatrix() = default;

void CQueueMatrix::Clear()
{
    m_nUpdateCount = 0;
    m_arrBuy.RemoveAll();
    m_dwBuyTime = 0;
    m_arrSell.RemoveAll();
    m_dwSellTime = 0;
    for (COrderFlowBlock& block : m_pFlow)
        block.Clear();
    for (CQueueSummary& s : m_pSummary)
        s.Clear();
}

// The one way to duplicate a matrix, as its copy operations are deleted. It lists the members by
// hand, so a new one must be added here and in Clear.
void CQueueMatrix::Copy(const CQueueMatrix& src, CQueueMatrix& dst)
{
    if (&src == &dst)
        return;
    dst.m_nUpdateCount = src.m_nUpdateCount;
    dst.m_arrBuy = src.m_arrBuy;
    dst.m_dwBuyTime = src.m_dwBuyTime;
    dst.m_arrSell = src.m_arrSell;
    dst.m_dwSellTime = src.m_dwSellTime;
    std::copy(std::begin(src.m_pFlow), std::end(src.m_pFlow), dst.m_pFlow);
    std::copy(std::begin(src.m_pSummary), std::end(src.m_pSummary), dst.m_pSummary);
}

// The stored order is not that of the members: the flow blocks come first in the class but after
// both sides in the stream.
void CQueueMatrix::Write(CBuffer& buf) const
{
    buf.WriteInt(m_nUpdateCount);
    WriteSide(buf, m_dwBuyTime, m_arrBuy);
    WriteSide(buf, m_dwSellTime, m_arrSell);
    for (const COrderFlowBlock& block : m_pFlow)
        WriteOrderFlowBlock(buf, block);
    for (const CQueueSummary& s : m_pSummary)
        WriteSummary(buf, s);
}

void CQueueMatrix::Read(CBuffer& buf)
{
    // Both lists are emptied up front because ReadSide only adds. If the buy side then fails, the
    // sell list is empty rather than left over from an older state.
    m_arrBuy.RemoveAll();
    m_arrSell.RemoveAll();
    m_nUpdateCount = buf.ReadInt();
    ReadSide(buf, m_dwBuyTime, m_arrBuy);
    ReadSide(buf, m_dwSellTime, m_arrSell);
    for (COrderFlowBlock& block : m_pFlow)
        ReadOrderFlowBlock(buf, block);
    for (CQueueSummary& s : m_pSummary)
        ReadSummary(buf, s);
}
