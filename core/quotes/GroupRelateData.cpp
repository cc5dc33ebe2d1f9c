/*
 * Asks for the blocks a goods belongs to and merges the answers into the shared block groups. The
 * field list built for a send is stored, because the reply names no fields and its rows are
 * decoded by that list. Each row is a bit-stream record followed by plain bytes: an optional name
 * and four prices. Its values go to the block's group, which is then placed in the result list by
 * the current sort field and direction.
 */
#include "core/quotes/GroupRelateData.h"

#include "core/wire/BitStream.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/wire/PacketIds.h"
#include "platform/wqc/Buffer.h"

namespace
{

// Statistics every request carries at the end of its list (so never taken from the owner).
bool IsFixedField(int n)
{
    return n == 10 || n == 11 || n == 12 || n == 13 || n == 22 || n == 23;
}

// Statistics 18 and 20 hold the ids of two goods whose prices travel with the row.
void SetGoodsPrices(const XInt32& id, const XInt32& preClose, const XInt32& last)
{
    CGoodsTable* pTable = GetGoodsTable();
    // The goods-id statistics hold the id itself as their raw word.
    const DWORD dwID = id.GetRawData();
    // Id 0 means the row names no goods. Below, the table is asked not to create one, so prices
    // reach only goods it already holds.
    if (!pTable || dwID == 0)
        return;
    if (CGoods* pGoods = pTable->GetGoods(dwID, FALSE))
    {
        pGoods->m_nPreClose = static_cast<int>(preClose.GetValue());
        pGoods->m_nLast = static_cast<int>(last.GetValue());
    }
}

} // namespace

// The owner's order is kept and the fixed fields go last. Owner fields 5, 10, 30 and 7 give 5, 7,
// 12, 10, 22, 23: 10 is dropped as a fixed field and 30 as out of range.
std::vector<short> CDS_GroupRelateData::BuildFieldList() const
{
    std::vector<short> arr;
    for (INT_PTR i = 0; i < m_arrField.GetSize(); ++i)
    {
        const short n = m_arrField[i].m_nFieldID;
        if (n >= 0 && n < GROUP_STAT_COUNT && !IsFixedField(n))
            arr.push_back(n);
    }
    for (short n : {12, 10, 22, 23})
        arr.push_back(n);
    return arr;
}

BOOL CDS_GroupRelateData::WriteRequest(CBuffer& buffer)
{
    // Both lists are emptied before the market test, so switching to a block leaves no groups of
    // the previous goods behind.
    m_arrRows.RemoveAll();
    // The old goods' groups are not this goods' groups.
    m_arrResult.RemoveAll();
    if (GetGoodsMarket(m_dwGoodsID) == MARKET_BLOCK)
    {
        SetStatus(5);
        return FALSE;
    }
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteShort(++m_wSequence);
    buffer.WriteInt(static_cast<INT32>(m_dwGoodsID));
    // Kept for ReadReply: m_arrField may change while the reply is under way, but its rows still
    // follow the list that was sent.
    m_arrSentField = BuildFieldList();
    m_arrSentExtra = {1001, 1002, 1003, 1004};
    // The request counts both lists, while the reply's field count is compared with the first
    // alone. Two owner fields give 2 + 4 + 4 = 10 here and 6 expected back.
    buffer.WriteShort(static_cast<int>(m_arrSentField.size() + m_arrSentExtra.size()));
    for (short n : m_arrSentField)
        buffer.WriteShort(n);
    for (short n : m_arrSentExtra)
        buffer.WriteShort(n);
    SendHead(buffer, PACKET_GROUPRELATE);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

void CDS_GroupRelateData::PlaceInResult(CGroup* pGroup)
{
    // A group that is updated again is moved, not listed twice. Going backwards keeps the
    // remaining indexes right while entries are removed.
    for (INT_PTR i = m_arrResult.GetSize() - 1; i >= 0; --i)
        if (m_arrResult[i] == pGroup)
            m_arrResult.RemoveAt(i);
    if (m_cDirection == 0)
    {
        m_arrResult.Add(pGroup);
        return;
    }
    // After every group that does not order behind it.
    INT_PTR low = 0;
    // The search relies on the list already being ordered by the same field and direction. Equal
    // groups stay in arrival order: placing 5 into 3, 5, 5, 8 tests index 2, then 3, and inserts
    // at 3, before the 8.
    INT_PTR high = m_arrResult.GetSize();
    while (low < high)
    {
        const INT_PTR mid = (low + high) / 2;
        if (pGroup->Compare(*m_arrResult[mid], m_nSortField, m_cDirection) < 0)
            high = mid;
        else
            low = mid + 1;
    }
    m_arrResult.InsertAt(low, pGroup);
}

int CDS_GroupRelateData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    try
    {
        const WORD wSequence = buffer.ReadWord();
        const BYTE cNames = buffer.ReadByte();
        const WORD wFields = buffer.ReadWord();
        if (wSequence != m_wSequence || wFields != m_arrSentField.size())
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                         "CDS_GroupRelateData: reply %u with %u fields dropped\r\n",
                                         wSequence, wFields);
            return GetStatus();
        }
        // One flag governs both the total and the name in every row; without it the earlier total
        // stands.
        if (cNames)
            m_nTotal = buffer.ReadShort();
        const int nRows = buffer.ReadWord();
        for (int i = 0; i < nRows; ++i)
        {
            CGroupValue row;
            int nResult = 0;
            {
                // The bit stream has a block of its own, so it is gone before the byte reads below
                // continue on the same buffer.
                CBitStream stream(&buffer);
                DWORD dwCode = 0;
                nResult = DecodeBlockCode(stream, dwCode);
                if (nResult >= 0)
                    nResult =
                        DecodeBlockStatRow(stream, dwCode, m_arrSentField.data(),
                                           static_cast<int>(m_arrSentField.size()), m_arrRows, row);
            }
            // The length of a row is known only by decoding it, so a bad row hides the start of
            // the next one. Rows already applied stay.
            if (nResult < 0)
            {
                CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                             "CDS_GroupRelateData: row %d does not decode (%d)\r\n",
                                             i, nResult);
                break;
            }
            CString strName;
            if (cNames)
                strName = buffer.ReadString();
            // Previous close and last price for the goods of statistic 18, then the same pair for
            // statistic 20. All four are read even when an id is 0, as the next row starts behind
            // them.
            XInt32 px[4];
            for (XInt32& x : px)
                x = buffer.ReadXInt();
            SetGoodsPrices(row.m_pxValue[18], px[0], px[1]);
            SetGoodsPrices(row.m_pxValue[20], px[2], px[3]);
            CGroup* pGroup = ApplyBlockStatRow(row, cNames ? &strName : nullptr);
            if (pGroup)
                PlaceInResult(pGroup);
        }
    }
    catch (int nCode)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_GroupRelateData::ReadReply: reply cut short (%d)\r\n",
                                     nCode);
    }
    return GetStatus();
}
