#include "core/quotes/ValueData.h"

#include "core/wire/BitStream.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/wire/PacketIds.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/goods/QuotedGoods.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{

constexpr BYTE kValueStatic = 0x01;
constexpr BYTE kValueDynamic = 0x06; // bit 1 or bit 2
constexpr BYTE kValueState = 0x10;

constexpr int kBreadthSlots = 10;

// The part of a goods record a push writes: the lock, the quote fields, the held record and the
// order flow (the first member of the order queue).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t kValuePushGoodsBytes =
    offsetof(CGoods, m_queue) + offsetof(CQueueMatrix, m_nUpdateCount);
#pragma GCC diagnostic pop

// Pushes list the goods in request order, so the entry after this one is most likely the goods
// of the next row. Its record's part a push writes and its row are asked for while this entry
// is read, so that they are on their way when it comes: a push of a whole market reaches past
// the caches. The goods found (or null) is kept for the next entry, which then need not look
// its goods up again.
CGoods* ValueDataPrefetch(CGoodsTable& table, const std::vector<CGoodsDynamic>& rows, size_t nNext)
{
    if (nNext >= rows.size())
        return nullptr;
    const CGoodsDynamic& row = rows[nNext];
    CGoods* pGoods = table.GetGoods(row.m_dwGoodsID, FALSE);
    if (!pGoods)
        return nullptr;
    // From the line the record starts in to the one its part ends in.
    const uintptr_t nFirst = reinterpret_cast<uintptr_t>(pGoods) & ~uintptr_t(63);
#pragma GCC unroll 20
    for (size_t i = 0; i < kValuePushGoodsBytes + 63; i += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(nFirst + i), 1);
    const uintptr_t nRow = reinterpret_cast<uintptr_t>(&row) & ~uintptr_t(63);
#pragma GCC unroll 10
    for (size_t i = 0; i < sizeof(CGoodsDynamic) + 63; i += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(nRow + i), 1);
    return pGoods;
}

// The breadth of an index's members: k values, then six counts. The count comes from the
// reply, so it is checked against what the reply still holds before anything is read, and
// only ten values are stored.
void ReadBreadth(CBuffer& buffer, CGoods* pGoods)
{
    const int k = buffer.ReadByte();
    const UINT nNeed = 4u * static_cast<UINT>(k) + 12u;
    if (buffer.GetBufferLen() < nNeed)
        throw -1;
    CIndex* pIndex = pGoods->GetIndexData();
    if (!pIndex)
    {
        buffer.SkipData(nNeed);
        return;
    }
    DWORD pdw[kBreadthSlots] = {};
    for (int i = 0; i < k; ++i)
    {
        const DWORD dw = buffer.ReadDWord();
        if (i < kBreadthSlots)
            pdw[i] = dw;
    }
    const int nKept = std::min(k, kBreadthSlots);
    pIndex->m_cBreadthCount = static_cast<BYTE>(nKept);
    std::copy(pdw, pdw + kBreadthSlots, pIndex->m_pdwBreadth);
    for (WORD& w : pIndex->m_pwCounts)
        w = buffer.ReadWord();
}

// A fixed-size field of an entry read in place when the reply holds it (a push reads a few per
// goods); the buffer's own read otherwise, which throws as it does.
template <typename T> T ValueDataTake(CBuffer& buffer, T (CBuffer::*pRead)())
{
    if (buffer.GetBufferLen() < sizeof(T))
        return (buffer.*pRead)();
    T value;
    std::memcpy(&value, buffer.GetBuffer(), sizeof(T));
    buffer.SkipData(sizeof(T));
    return value;
}

// The buffer's codes of a reply that ends early.
bool IsShortReply(int nCode)
{
    return nCode == CBuffer::ErrPastEnd || nCode == CBuffer::ErrBadLength;
}

enum class Outcome
{
    Next,   // go on with the next entry
    Failed, // the reply ends with status 3
    Cut,    // the reply ended inside the record
};

} // namespace

CDS_ValueData::CDS_ValueData()
{
    m_arrGoodsID.reserve(100);
}

void CDS_ValueData::AddGoods(DWORD dwGoodsID)
{
    if (std::find(m_arrGoodsID.begin(), m_arrGoodsID.end(), dwGoodsID) == m_arrGoodsID.end())
        m_arrGoodsID.push_back(dwGoodsID);
}

void CDS_ValueData::ClearGoods()
{
    m_arrGoodsID.clear();
    m_arrGoodsID.shrink_to_fit();
}

BOOL CDS_ValueData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    size_t n = m_arrGoodsID.size();
    if (n > 65535)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_ValueData: %u goods do not fit a 16-bit count, 65535 "
                                     "sent\r\n",
                                     static_cast<unsigned>(n));
        n = 65535;
    }
    buffer.WriteShort(static_cast<int>(n));
    m_arrRows.clear();
    m_arrRows.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        buffer.WriteInt(static_cast<INT32>(m_arrGoodsID[i]));
        CGoodsDynamic row;
        row.m_dwGoodsID = m_arrGoodsID[i];
        m_arrRows.push_back(row);
    }
    IndexRows();
    SendHead(buffer, PACKET_VALUEDATA);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

void CDS_ValueData::IndexRows()
{
    m_rowIndex.resize(m_arrRows.size());
    for (size_t r = 0; r < m_arrRows.size(); ++r)
        m_rowIndex[r] = {m_arrRows[r].m_dwGoodsID, r};
    std::sort(m_rowIndex.begin(), m_rowIndex.end());
    // The first row of an id wins, as in request order.
    const auto last = std::unique(m_rowIndex.begin(), m_rowIndex.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; });
    m_bDuplicateRows = last != m_rowIndex.end();
    m_rowIndex.erase(last, m_rowIndex.end());
    m_nIndexedRows = m_arrRows.size();
    m_nNextRow = 0;
}

CGoodsDynamic* CDS_ValueData::FindRow(DWORD dwGoodsID)
{
    const size_t nRow = m_nNextRow;
    if (!m_bDuplicateRows && nRow < m_arrRows.size() && m_arrRows[nRow].m_dwGoodsID == dwGoodsID)
    {
        m_nNextRow = nRow + 1;
        return &m_arrRows[nRow];
    }
    return SearchRow(dwGoodsID);
}

CGoodsDynamic* CDS_ValueData::SearchRow(DWORD dwGoodsID)
{
    const auto found = std::lower_bound(m_rowIndex.begin(), m_rowIndex.end(),
                                        std::make_pair(dwGoodsID, size_t(0)));
    if (found == m_rowIndex.end() || found->first != dwGoodsID)
        return nullptr;
    m_nNextRow = found->second + 1;
    return &m_arrRows[found->second];
}

BOOL CDS_ValueData::ReadEntry(CBuffer& buffer, CGoods* pGoods, BOOL& bQuoted)
{
    const DWORD dwID = pGoods->GetID();
    const BYTE cFlags = ValueDataTake(buffer, &CBuffer::ReadByte);
    if (cFlags & kValueStatic)
    {
        const int nResult = ReadGoodsStaticHead(buffer, pGoods, &DecodeValueStaticFields);
        if (nResult < 0)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CDS_ValueData: slow fields of %u do not decode (%d)\r\n",
                                         dwID, nResult);
            return FALSE;
        }
        bQuoted = TRUE;
    }
    if (cFlags & kValueState)
    {
        constexpr UINT nState = sizeof(pGoods->m_szPrefix) + 1;
        if (buffer.GetBufferLen() >= nState)
        {
            const BYTE* p = buffer.GetBuffer();
            std::memcpy(pGoods->m_szPrefix, p, sizeof(pGoods->m_szPrefix));
            pGoods->m_cTradeState = static_cast<signed char>(p[nState - 1]);
            buffer.SkipData(nState);
        }
        else
        {
            buffer.Read(pGoods->m_szPrefix, sizeof(pGoods->m_szPrefix));
            pGoods->m_cTradeState = buffer.ReadChar();
        }
        ++pGoods->m_pnUpdateCount[1];
    }
    if (cFlags & kValueDynamic)
    {
        CGoodsDynamic* pRow = FindRow(dwID);
        int nResult = -1;
        if (pRow != nullptr)
            nResult = ApplyDynamicRecordOf(*pGoods, buffer, *pRow, TRUE);
        if (nResult < 0)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CDS_ValueData: quote of %u not asked for or not decoded "
                                         "(%d)\r\n",
                                         dwID, nResult);
            return FALSE;
        }
        bQuoted = TRUE;
        if (ValueDataTake(buffer, &CBuffer::ReadByte) != 0)
            ReadBreadth(buffer, pGoods);
        ++pGoods->m_pnUpdateCount[2];
    }
    return TRUE;
}

int CDS_ValueData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    CGoodsTable* pTable = GetGoodsTable();
    // The rows are made when the request is written; rows set some other way are indexed here.
    if (m_nIndexedRows != m_arrRows.size())
        IndexRows();
    m_nNextRow = 0;
    try
    {
        const int nCount = buffer.ReadWord();
        m_arrUpdated.clear();
        CGoods* pExpected = nullptr;
        for (int i = 0; i < nCount; ++i)
        {
            const DWORD dwID = ValueDataTake(buffer, &CBuffer::ReadDWord);
            CGoods* pGoods = pExpected && pExpected->GetID() == dwID ? pExpected
                             : pTable                                ? pTable->GetGoods(dwID, TRUE)
                                                                     : nullptr;
            if (!pGoods)
                break;
            m_arrUpdated.push_back(dwID);
            pExpected = ValueDataPrefetch(*pTable, m_arrRows, m_nNextRow + 1);

            Outcome outcome = Outcome::Next;
            BOOL bQuoted = FALSE;
            BOOL bDayBars = FALSE;
            {
                CSingleLock lock(&pGoods->m_lock, TRUE);
                bDayBars = pGoods->HasDayBarSeries();
                try
                {
                    if (!ReadEntry(buffer, pGoods, bQuoted))
                        outcome = Outcome::Failed;
                }
                catch (int nCode)
                {
                    // Only a short reply is ours: the record keeps what was read. Any other
                    // code is passed on, with the goods' lock released.
                    if (!IsShortReply(nCode))
                        throw;
                    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                                 "CDS_ValueData: record of %u cut short (%d)\r\n",
                                                 dwID, nCode);
                    outcome = Outcome::Cut;
                }
            }
            if (bQuoted)
            {
                // Day-bar series follow the live quote with today's bar.
                if (bDayBars)
                    pGoods->PushTodayBar();
                if (pGoods->m_dwQuoteListFlag == 0)
                    NoteGoodsQuoted(pGoods);
            }
            if (outcome == Outcome::Failed)
            {
                SetStatus(3);
                break;
            }
            if (outcome == Outcome::Cut)
                break;
        }
    }
    catch (int nCode)
    {
        // Cut between two records: the goods before stay applied. Other codes go on to the
        // caller, as the record's do.
        if (!IsShortReply(nCode))
            throw;
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_ValueData::ReadReply: reply cut short (%d)\r\n", nCode);
    }
    return GetStatus();
}
