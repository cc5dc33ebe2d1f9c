/*
 * Runs a grid of small rankings over one group, each cell with its own sort field and direction.
 * SetCells must come before SetGroup, because it replaces every cell and with it the cell's group.
 * FillFromGroup can fill the cells from local goods, while WriteRequest asks the server for all
 * cells in one packet. A ranking reply rebuilds the rows of each cell and any other kind only
 * refreshes values in them; both match cells by position, so the cell order and sort fields must
 * stay as sent.
 */
#include "core/quotes/MultiGridData.h"

#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/wire/PacketIds.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <cstdlib>

// Form 0 has no value in the stream, form 1 is a plain int and form 2 an XInt. The two special
// fields are tested first because -140 and -120 also lie within the -499 to 499 range of form 1.
int GetMultiGridValueForm(int nSortField)
{
    if (nSortField == -140 || nSortField == -120)
        return 0;
    if (nSortField >= -499 && nSortField <= 499)
        return 1;
    return 2;
}

namespace
{

// Form 0 returns 0 without touching the buffer. A form that differs from the sender's would shift
// every later row and cell.
INT64 ReadValue(CBuffer& buffer, int nSortField)
{
    switch (GetMultiGridValueForm(nSortField))
    {
    case 0:
        return 0;
    case 1:
        return buffer.ReadInt();
    default:
        return buffer.ReadXInt().GetValue();
    }
}

} // namespace

BOOL CDS_MultiGridData::SetCells(int nColumns, int nRows,
                                 const std::vector<CMultiGridCellSpec>& specs)
{
    // Cleared before the checks, so a refused layout leaves no cells; WriteRequest then sends
    // nothing and ReadReply drops what arrives.
    m_arrCell.clear();
    // Multiplied in 64 bits: 65536 columns by 65536 rows would overflow an int, and the comparison
    // with the number of specs would mean nothing.
    const long long nCells = static_cast<long long>(nColumns) * nRows;
    if (nColumns <= 0 || nRows <= 0 || nCells != static_cast<long long>(specs.size()) ||
        nCells > MULTIGRID_MAX_CELLS)
        return FALSE;
    m_nColumns = nColumns;
    m_nRows = nRows;
    m_arrCell.resize(specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
    {
        m_arrCell[i].m_strTitle = specs[i].m_strTitle;
        m_arrCell[i].m_nSortField = specs[i].m_nSortField;
        m_arrCell[i].m_cDirection = specs[i].m_cDirection;
    }
    return TRUE;
}

void CDS_MultiGridData::SetGroup(const CGroup& group, short nRowsAsked)
{
    m_group = group;
    for (CMultiGridCell& cell : m_arrCell)
    {
        cell.m_nRowsAsked = nRowsAsked;
        // Only the members that identify the group are copied, so the rest of the cell's own group
        // is not overwritten; its goods are then loaded per cell.
        cell.m_group.m_dwGroupID = group.m_dwGroupID;
        cell.m_group.m_dwMask = group.m_dwMask;
        cell.m_group.m_strCategory = group.m_strCategory;
        cell.m_group.m_strName = group.m_strName;
        cell.m_group.LoadGoods();
    }
}

void CDS_MultiGridData::FillFromGroup()
{
    for (CMultiGridCell& cell : m_arrCell)
    {
        cell.m_nRows =
            static_cast<short>(std::min(cell.m_group.GetGoodsCount(), MULTIGRID_CELL_ROWS));
        for (int i = 0; i < cell.m_nRows; ++i)
        {
            const CGoods* pGoods = cell.m_group.GetGoodsAt(i);
            // A missing goods keeps its place as id 0 with value 0, so row i still corresponds to
            // position i in the group.
            cell.m_pdwGoodsID[i] = pGoods ? pGoods->GetID() : 0;
            cell.m_pnValue[i] = pGoods ? pGoods->GetValue(cell.m_nSortField) : 0;
        }
    }
}

// Rows whose goods is not in the table are passed over. Values -700 and 300 give 700; with no
// usable row the result is 0, so a caller that scales by it must handle zero.
INT64 CDS_MultiGridData::GetMaxAbsValue() const
{
    CGoodsTable* pTable = GetGoodsTable();
    INT64 nMax = 0;
    for (const CMultiGridCell& cell : m_arrCell)
        for (int i = 0; i < cell.m_nRows && i < MULTIGRID_CELL_ROWS; ++i)
            if (pTable && pTable->GetGoods(cell.m_pdwGoodsID[i], FALSE))
                nMax = std::max<INT64>(nMax, cell.m_pnValue[i] < 0 ? -cell.m_pnValue[i]
                                                                   : cell.m_pnValue[i]);
    return nMax;
}

BOOL CDS_MultiGridData::WriteRequest(CBuffer& buffer)
{
    // Tested before the sequence number moves, so a refused request writes nothing and does not
    // outdate a reply still expected.
    if (m_arrCell.empty())
        return FALSE;
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteShort(++m_wSequence);
    buffer.WriteChar(0xFF);
    buffer.WriteInt(static_cast<INT32>(m_group.m_dwGroupID));
    if (m_group.m_dwGroupID == 0)
    {
        buffer.WriteString(m_group.m_strCategory);
        buffer.WriteString(m_group.m_strName);
    }
    buffer.WriteChar(static_cast<int>(m_arrCell.size()));
    // Cells are sent without an identifier, and ReadReply takes the answer's cells in this same
    // order.
    for (const CMultiGridCell& cell : m_arrCell)
    {
        buffer.WriteShort(cell.m_nSortField);
        buffer.WriteChar(cell.m_cDirection);
    }
    SendHead(buffer, PACKET_MULTIGRID);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_MultiGridData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    try
    {
        const BYTE cKind = buffer.ReadByte();
        const WORD wSequence = buffer.ReadWord();
        const BYTE cCells = buffer.ReadByte();
        // A wrong cell count would assign rows to the wrong cells, and an old sequence number may
        // belong to other sort fields, so the reply is dropped before any cell is touched.
        if (m_arrCell.empty() || cCells != m_arrCell.size() ||
            static_cast<int>(cCells) != m_nColumns * m_nRows || wSequence != m_wSequence)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_DEBUG,
                                         "CDS_MultiGridData: reply %u of %u cells dropped\r\n",
                                         wSequence, cCells);
            return GetStatus();
        }
        CGoodsTable* pTable = GetGoodsTable();
        for (size_t c = 0; c < m_arrCell.size(); ++c)
        {
            CMultiGridCell& cell = m_arrCell[c];
            const int n = buffer.ReadByte();
            if (cKind == MULTIGRID_REPLY_RANKING)
            {
                // The selection stays on a row the cell holds.
                const int nKept = std::min(n, MULTIGRID_CELL_ROWS);
                // With row 7 selected, a ranking of 4 rows moves the selection to row 3, and an
                // empty one moves it to row 0.
                if (static_cast<int>(c) == m_nSelCell && m_nSelRow >= nKept)
                    m_nSelRow = static_cast<short>(std::max(nKept - 1, 0));
                // The count grows only after a row has been read in full. If the reply is cut
                // during the fourth row, the cell shows three rows, not stale ones behind them.
                cell.m_nRows = 0;
                for (int i = 0; i < n; ++i)
                {
                    const DWORD dwID = buffer.ReadDWord();
                    char szName[8];
                    buffer.Read(szName, sizeof(szName));
                    const int nPreClose = buffer.ReadInt();
                    const int nLast = buffer.ReadInt();
                    const INT64 nValue = ReadValue(buffer, cell.m_nSortField);
                    // Rows beyond the tenth are not shown, but their goods are still created or
                    // updated here.
                    if (CGoods* pGoods = pTable ? pTable->GetGoods(dwID, TRUE) : nullptr)
                    {
                        std::copy(szName, szName + 8, pGoods->m_szName);
                        pGoods->Classify();
                        pGoods->BuildInitials();
                        pGoods->m_nPreClose = nPreClose;
                        pGoods->m_nLast = nLast;
                    }
                    // A cell holds ten rows; further rows are read past.
                    if (i < MULTIGRID_CELL_ROWS)
                    {
                        cell.m_pdwGoodsID[i] = dwID;
                        cell.m_pnValue[i] = nValue;
                        cell.m_nRows = static_cast<short>(i + 1);
                    }
                }
            }
            else
            {
                // An update carries no name or previous close and does not reorder the cell. A
                // goods the cell does not list only gets its new last price.
                for (int i = 0; i < n; ++i)
                {
                    const DWORD dwID = buffer.ReadDWord();
                    const int nLast = buffer.ReadInt();
                    const INT64 nValue = ReadValue(buffer, cell.m_nSortField);
                    if (CGoods* pGoods = pTable ? pTable->GetGoods(dwID, TRUE) : nullptr)
                        pGoods->m_nLast = nLast;
                    // The loop does not stop at the first match, so an id that occurs twice in a
                    // cell is refreshed in both rows.
                    for (int r = 0; r < cell.m_nRows && r < MULTIGRID_CELL_ROWS; ++r)
                        if (cell.m_pdwGoodsID[r] == dwID)
                            cell.m_pnValue[r] = nValue;
                }
            }
        }
    }
    catch (int nCode)
    {
        // Cells and rows read before the cut keep their new contents; later cells still show the
        // previous reply.
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_WARN, "CDS_MultiGridData::ReadReply: reply cut short (%d)\r\n", nCode);
    }
    return GetStatus();
}
