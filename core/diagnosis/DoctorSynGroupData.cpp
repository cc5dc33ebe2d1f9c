/*
 * Asks the server for the grid rows of one goods group and reads the answers. WriteRequest names
 * the group by its id or by a list of goods ids, then adds the sort order and page size; ReadReply
 * passes the answer to the grid readers according to its kind byte. The order of reads and writes
 * is the packet layout and must not change.
 */
#include "core/diagnosis/DoctorSynGroupData.h"

#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/quotes/GridData.h"
#include "core/wire/PacketIds.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <vector>

BOOL CDS_DoctorSynGroupData::WriteRequest(CBuffer& buffer)
{
    // The user's own indexes are computed here, not by the server.
    if (m_group.m_strCategory == GROUP_CATEGORY_SYSTEM && m_group.m_strName == "自定义指数")
        return FALSE;
    buffer.Write(m_head, sizeof(m_head));
    // Counted up before writing: a stored 4 goes out as 5.
    buffer.WriteShort(++m_wSequence);
    buffer.WriteChar(1);
    // The leading byte tells which form follows: 1 and the group's id, or 0 and the goods
    // themselves.
    if (m_group.m_dwGroupID != 0)
    {
        buffer.WriteChar(1);
        buffer.WriteInt(static_cast<INT32>(m_group.m_dwGroupID));
    }
    else
    {
        buffer.WriteChar(0);
        std::vector<DWORD> ids;
        // The cap applies to positions in the group. Empty positions are skipped, so fewer than n
        // ids may be sent.
        const int n = std::min(m_group.GetGoodsCount(), GRID_MAX_GROUP_IDS);
        for (int i = 0; i < n; ++i)
            if (CGoods* p = m_group.GetGoodsAt(i))
                ids.push_back(p->GetID());
        WriteGoodsIdList(buffer, ids, GRID_MAX_GROUP_IDS, "CDS_DoctorSynGroupData");
    }
    buffer.WriteShort(m_group.m_nSortField);
    buffer.WriteChar(m_group.m_cDirection);
    buffer.WriteShort(GRID_MAX_PAGE_ROWS);
    buffer.WriteShort(0); // start
    buffer.WriteChar(0);  // extra columns
    buffer.WriteShort(0); // reserved
    SendHead(buffer, PACKET_GRID);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_DoctorSynGroupData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    try
    {
        const BYTE cKind = buffer.ReadByte();
        // The value is not used, but it has to be read to reach the data behind it.
        buffer.ReadWord(); // sequence
        if (cKind == GRID_REPLY_PAGE)
        {
            std::vector<CGoods*> arrPage;
            short nTotal = 0;
            short nFirst = 0;
            ReadGridPage(buffer, arrPage, nTotal, nFirst);
            return GetStatus();
        }
        // Every kind other than a page is read as row updates, with m_sortGroup passed along
        // through pResort.
        CGridRowOptions options;
        options.bCreateGoods = TRUE;
        options.bLockGoods = TRUE;
        options.pResort = &m_sortGroup;
        ReadGridRowUpdates(buffer, m_arrRows, options);
    }
    catch (int nCode)
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_DoctorSynGroupData::ReadReply: reply cut short (%d)\r\n",
                                     nCode);
    }
    return GetStatus();
}
