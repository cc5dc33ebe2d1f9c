/*
 * Builds the quote-list requests and decodes their replies. WriteRequest numbers each send, writes
 * the goods set and the page fields, and hands the body to SendHead; the screening variant puts a
 * condition block where the plain grid writes a zero. ReadReply then branches on the reply's kind:
 * a sorted page replaces the result list, while row updates change the goods themselves, this
 * request's rows and the order of its group. Page and update readers are free functions working on
 * a shared byte stream, so a part that cannot be decoded ends the whole reply.
 */
#include "core/quotes/GridData.h"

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

namespace
{

// Flags of a row update.
constexpr BYTE kRowStatic = 0x01;
constexpr BYTE kRowDynamic = 0x02;
constexpr BYTE kRowState = 0x10;
constexpr BYTE kRowBlockStats = 0x20;

// A 16-bit count field cannot say more than 65535; a longer list is cut there and logged
// rather than sending a count that disagrees with the ids that follow.
int CapCount(size_t nCount, int nMax, LPCSTR lpszWho)
{
    // The log line appears only when the 16-bit field itself is the limit. With nMax 3000, a list
    // of 3500 is cut to 3000 silently; with nMax 65535, a list of 70000 is cut to 65535 and
    // logged.
    const int nLimit = std::min(nMax, 65535);
    if (nCount > static_cast<size_t>(nLimit))
    {
        if (nLimit == 65535)
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "%s: %u entries do not fit a 16-bit count, %d sent\r\n",
                                         lpszWho, static_cast<unsigned>(nCount), nLimit);
        return nLimit;
    }
    return static_cast<int>(nCount);
}

template <typename T> void WriteWordList(CBuffer& buffer, const std::vector<T>& v, LPCSTR lpszWho)
{
    const int n = CapCount(v.size(), 65535, lpszWho);
    buffer.WriteShort(n);
    for (int i = 0; i < n; ++i)
        buffer.WriteShort(v[i]);
}

// Null entries are dropped here, before the count is taken from the result, so the count written
// always matches the ids behind it.
std::vector<DWORD> IdsOf(const std::vector<CGoods*>& arrGoods)
{
    std::vector<DWORD> ids;
    ids.reserve(arrGoods.size());
    for (CGoods* p : arrGoods)
        if (p)
            ids.push_back(p->GetID());
    return ids;
}

// nMax limits the positions looked at, not the ids found: with nMax 3000 and two null goods among
// the first 3000, the list has 2998 ids and position 3001 is not tried.
std::vector<DWORD> IdsOf(const CGroup& group, size_t nMax)
{
    std::vector<DWORD> ids;
    const size_t n = std::min(static_cast<size_t>(group.GetGoodsCount()), nMax);
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (CGoods* p = group.GetGoodsAt(static_cast<int>(i)))
            ids.push_back(p->GetID());
    return ids;
}

// The record of one goods of a row update; false when the reply must end here.
bool ReadRowRecord(CBuffer& buffer, CGoods* pGoods, CGoodsDynamic& row, bool& bQuoted)
{
    // The parts follow in the order static, state, dynamic, and a part whose bit is clear takes no
    // bytes. 0x32 means state with block statistics, then dynamic; the 0x20 bit counts only
    // together with 0x10.
    const BYTE cFlags = buffer.ReadByte();
    if (cFlags & kRowStatic)
    {
        const int nResult = ReadGoodsStaticHead(buffer, pGoods, &DecodeGoodsStaticFields);
        if (nResult < 0)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "grid reply: slow fields of %u do not decode (%d)\r\n",
                                         pGoods->GetID(), nResult);
            return false;
        }
        // Set as soon as this part is decoded. Being a reference, it still tells the caller of the
        // change when a later part of the record fails or throws.
        bQuoted = true;
    }
    if (cFlags & kRowState)
    {
        // Read into a local array first, so a buffer that ends inside these four bytes leaves the
        // goods' old prefix whole.
        char szPrefix[4];
        buffer.Read(szPrefix, sizeof(szPrefix));
        std::copy(szPrefix, szPrefix + 4, pGoods->m_szPrefix);
        pGoods->m_cTradeState = buffer.ReadChar();
        if (cFlags & kRowBlockStats)
        {
            // The sample count, then, when there are samples, the seven further words of the
            // block statistics and the rank.
            const DWORD dwSamples = buffer.ReadDWord();
            // With zero samples only this word changes: the other seven statistics and the rank
            // keep their earlier values, and no further words are read.
            pGoods->m_pdwBlockStat[0] = dwSamples;
            if (dwSamples != 0)
            {
                // All eight words are read before any is stored. Words 0 to 6 go to statistics 1
                // to 7 and word 7 becomes the rank; a cut among them changes none of these, though
                // statistic 0 is already new.
                DWORD pdw[8];
                for (DWORD& dw : pdw)
                    dw = buffer.ReadDWord();
                std::copy(pdw, pdw + 7, pGoods->m_pdwBlockStat + 1);
                pGoods->m_nRank = static_cast<int>(pdw[7]);
            }
        }
        ++pGoods->m_pnUpdateCount[1];
    }
    if (cFlags & kRowDynamic)
    {
        const int nResult = ApplyDynamicRecordOf(*pGoods, buffer, &row.m_dynamic, FALSE);
        if (nResult < 0)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "grid reply: quote of %u does not decode (%d)\r\n",
                                         pGoods->GetID(), nResult);
            return false;
        }
        bQuoted = true;
    }
    return true;
}

} // namespace

// Writes the count before the ids and returns it, which may be less than ids.size() when the list
// was capped.
int WriteGoodsIdList(CBuffer& buffer, const std::vector<DWORD>& ids, int nMax, LPCSTR lpszWho)
{
    const int n = CapCount(ids.size(), nMax, lpszWho);
    buffer.WriteShort(n);
    for (int i = 0; i < n; ++i)
        buffer.WriteInt(static_cast<INT32>(ids[i]));
    return n;
}

// Each record is decoded straight into the shared goods object and into this request's row for it,
// then the day bar, the quote notice and the group order are brought up to date before the next
// record is read.
void ReadGridRowUpdates(CBuffer& buffer, CSortArray<CGoodsDynamic>& arrRows,
                        const CGridRowOptions& options)
{
    CGoodsTable* pTable = GetGoodsTable();
    const int nCount = buffer.ReadShort();
    for (int i = 0; i < nCount; ++i)
    {
        const DWORD dwID = buffer.ReadDWord();
        CGoods* pGoods = pTable ? pTable->GetGoods(dwID, options.bCreateGoods) : nullptr;
        // Records have no length field, and decoding one needs the goods object. Without it the
        // start of the next record cannot be found, so the loop must end; no row has been added
        // for this id yet.
        if (!pGoods)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                         "grid reply: goods %u unknown, rest of reply left\r\n",
                                         dwID);
            return;
        }
        // The row is added before its record is decoded, so a goods whose first record fails still
        // has a row. It is addressed by index because adding a row can move the others.
        int nRow = arrRows.Find(dwID);
        if (nRow < 0)
        {
            CGoodsDynamic row;
            row.m_dwGoodsID = dwID;
            nRow = arrRows.Add(row);
        }
        bool bQuoted = false;
        // The inner block ends the lock before the follow-up work below. Catching inside the loop,
        // not around it, lets that work still run for a record that was only partly decoded.
        bool bGoOn = true;
        {
            CSingleLock lock(&pGoods->m_lock, options.bLockGoods);
            try
            {
                bGoOn = ReadRowRecord(buffer, pGoods, arrRows[nRow], bQuoted);
            }
            catch (int nCode)
            {
                CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                             "grid reply: record of %u cut short (%d)\r\n", dwID,
                                             nCode);
                bGoOn = false;
            }
        }
        if (bQuoted)
        {
            // Day-bar series follow the live quote with today's bar.
            pGoods->PushTodayBar();
            NoteGoodsQuoted(pGoods);
        }
        // Taking the goods out and adding it again puts it where its new values belong. A goods
        // that was not in the group is not added, and with direction 0 the order is left alone.
        CGroup* pGroup = options.pResort;
        if (pGroup && pGroup->m_cDirection != 0 && pGroup->RemoveGoods(pGoods) >= 0)
            pGroup->AddGoods(pGoods);
        // Tested last, so that a failed record's decoded parts have been passed on before the
        // reply is given up.
        if (!bGoOn)
            return;
    }
}

// ---- CDS_GridData ---------------------------------------------------------------------------

int CDS_GridData::GetRowsToAsk() const
{
    // Zero or a negative row count becomes 30. The limit is applied after doubling: 40 gives 80,
    // but 120 gives 240 and so 200.
    int n = m_nRows > 0 ? m_nRows : 30;
    if (m_cDoubleRows)
        n *= 2;
    return std::min(n, GRID_MAX_ROWS);
}

// The pointer leads into m_arrRows, so do not keep it across a reply: a row update for a new goods
// inserts a row.
const CGoodsDynamic* CDS_GridData::FindRow(DWORD dwGoodsID) const
{
    const int i = m_arrRows.Find(dwGoodsID);
    return i >= 0 ? &m_arrRows[i] : nullptr;
}

void CDS_GridData::WritePageFields(CBuffer& buffer) const
{
    buffer.WriteShort(m_nSortField);
    buffer.WriteChar(m_cDirection);
    buffer.WriteShort(GetRowsToAsk());
    buffer.WriteShort(m_nStart);
    buffer.WriteChar(m_cExtraColumns);
}

BOOL CDS_GridData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    // The incremented number is both stored and sent, so ReadReply can compare for equality. It
    // wraps from 65535 to 0, which that comparison tolerates.
    buffer.WriteShort(++m_wSequence);
    const BYTE cHasSet = (m_cSendGoodsSet || m_cExplicitList) ? 1 : 0;
    buffer.WriteChar(cHasSet);
    if (cHasSet)
    {
        // The byte after the set flag gives the form: 0 for an id list, 1 for a group reference.
        // An explicit list takes precedence over the group, whatever the group flags say.
        if (m_cExplicitList)
        {
            buffer.WriteChar(0);
            WriteGoodsIdList(buffer, IdsOf(m_arrGoods), 65535, "CDS_GridData");
        }
        else if (!m_cByGroupID && m_group.m_dwGroupID == 0)
        {
            // A group without an id is sent as its goods, unless m_cByGroupID demands a reference.
            // Only its first 3000 positions are sent.
            buffer.WriteChar(0);
            WriteGoodsIdList(buffer, IdsOf(m_group, GRID_MAX_GROUP_IDS), GRID_MAX_GROUP_IDS,
                             "CDS_GridData");
        }
        else
        {
            buffer.WriteChar(1);
            buffer.WriteInt(static_cast<INT32>(m_group.m_dwGroupID));
            // An id of 0 identifies no group, so category and name follow it; with any other id
            // the two strings are absent.
            if (m_group.m_dwGroupID == 0)
            {
                buffer.WriteString(m_group.m_strCategory);
                buffer.WriteString(m_group.m_strName);
            }
        }
    }
    WritePageFields(buffer);
    buffer.WriteShort(0); // reserved
    SendHead(buffer, PACKET_GRID);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

void ReadGridPage(CBuffer& buffer, std::vector<CGoods*>& arrResult, short& nTotal, short& nFirst,
                  int nMaxRows)
{
    // Higher levels include the lower ones: level 1 adds 2 words to each row, level 2 makes it 4
    // and level 3 makes it 5. At level 3, 20 bytes are skipped after each goods id; a wrong width
    // would turn the following ids into garbage.
    const int nExtra = buffer.ReadChar();
    nTotal = buffer.ReadShort();
    nFirst = buffer.ReadShort();
    const int nCount = std::min<int>(buffer.ReadShort(), nMaxRows);
    int nSkip = 0;
    if (nExtra >= 1)
        nSkip += 2;
    if (nExtra >= 2)
        nSkip += 2;
    if (nExtra >= 3)
        nSkip += 1;
    arrResult.clear();
    CGoodsTable* pTable = GetGoodsTable();
    for (int i = 0; i < nCount; ++i)
    {
        const DWORD dwID = buffer.ReadDWord();
        buffer.SkipData(4 * nSkip);
        // The page can hold fewer goods than rows counted, since a goods the table does not
        // provide is left out.
        if (CGoods* pGoods = pTable ? pTable->GetGoods(dwID, TRUE) : nullptr)
            arrResult.push_back(pGoods);
    }
}

int CDS_GridData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    try
    {
        const BYTE cKind = buffer.ReadByte();
        const WORD wSequence = buffer.ReadWord();
        if (cKind == GRID_REPLY_PAGE)
        {
            // Only pages are held to the current number. Row updates are applied whatever their
            // number, as they carry their own goods ids.
            if (wSequence != m_wSequence)
            {
                // A page of an earlier send: its rows are not the ones asked for now.
                CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                             "CDS_GridData: page %u dropped, %u is current\r\n",
                                             wSequence, m_wSequence);
                return GetStatus();
            }
            m_cNotPage = 0;
            // As many rows as were asked for: a tall grid asks up to 200.
            ReadGridPage(buffer, m_arrResult, m_nTotal, m_nFirst,
                         std::max(GetRowsToAsk(), GRID_MAX_PAGE_ROWS));
            if (m_wPages < 0xFFFF) // stays above 0 however long the request runs
                ++m_wPages;
            // Row updates do not get here, so a one-shot request stays open until a current page
            // arrives.
            if (m_cOneShot)
                SetStatus(4);
            return GetStatus();
        }
        // The options keep their defaults apart from the group: a goods missing from the table
        // ends the reply, and records are decoded without taking the goods' lock.
        m_cNotPage = 1;
        CGridRowOptions options;
        options.pResort = &m_group;
        ReadGridRowUpdates(buffer, m_arrRows, options);
    }
    catch (int nCode)
    {
        // Cut before a goods' record began: what was read stays, the request stays registered.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_GridData::ReadReply: reply cut short (%d)\r\n", nCode);
    }
    return GetStatus();
}

// ---- CDS_XGGridData -------------------------------------------------------------------------

void CXGZNCond::Clear()
{
    // The mask becomes 0, not XG_DEFAULT_MARKET_MASK; a caller that wants the default must set it
    // after clearing.
    m_nMarketMask = 0;
    m_arrIndustry.clear();
    m_arrRegion.clear();
    m_arrConcept.clear();
    m_arrRange.clear();
}

BOOL CDS_XGGridData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteShort(++m_wSequence);
    // Only the result-list mode sends a goods set, always in the id-list form. The base class's
    // set flags and group are ignored here, and the list is capped at 3000 ids.
    if (m_nMode == XG_MODE_RESULT_LIST)
    {
        buffer.WriteChar(1);
        buffer.WriteChar(0);
        std::vector<DWORD> ids = IdsOf(m_arrGoods);
        WriteGoodsIdList(buffer, ids, GRID_MAX_GROUP_IDS, "CDS_XGGridData");
    }
    else
        buffer.WriteChar(0);
    WritePageFields(buffer);
    if (m_nMode == XG_MODE_CONDITION_IDS)
    {
        buffer.WriteShort(XG_TAG_CONDITION_IDS);
        const int n = CapCount(m_arrCondID.size(), 65535, "CDS_XGGridData");
        buffer.WriteShort(n);
        for (int i = 0; i < n; ++i)
            buffer.WriteInt(m_arrCondID[i]);
    }
    else if (m_nMode == XG_MODE_CONDITION_BLOCK)
    {
        // Each list carries its own count, so an empty one still takes two bytes. Three empty
        // lists and two ranges make 37 bytes: 7 for tag, byte and mask, 6 for the list counts, 2
        // for the range count and 11 per range.
        buffer.WriteShort(XG_TAG_CONDITION_BLOCK);
        buffer.WriteChar(1);
        buffer.WriteInt(m_cond.m_nMarketMask);
        WriteWordList(buffer, m_cond.m_arrIndustry, "CDS_XGGridData");
        WriteWordList(buffer, m_cond.m_arrRegion, "CDS_XGGridData");
        WriteWordList(buffer, m_cond.m_arrConcept, "CDS_XGGridData");
        const int n = CapCount(m_cond.m_arrRange.size(), 65535, "CDS_XGGridData");
        buffer.WriteShort(n);
        for (int i = 0; i < n; ++i)
        {
            const CXGZNCond::CRange& r = m_cond.m_arrRange[i];
            buffer.WriteShort(r.m_nCondID);
            buffer.WriteChar(r.m_cOperator);
            buffer.WriteInt(r.m_nValue1);
            buffer.WriteInt(r.m_nValue2);
        }
    }
    else
        buffer.WriteShort(0);
    // The packet number is the plain grid's and the sequence number is the inherited one, so the
    // base class's ReadReply handles the answers unchanged.
    SendHead(buffer, PACKET_GRID);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}
