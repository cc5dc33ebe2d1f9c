#include "core/LoginData.h"

#include "core/PacketIds.h"
#include "platform/wqc/Buffer.h"

BOOL CDS_L2LBTestSpeedData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    SendHead(buffer, PACKET_L2LBTESTSPEED);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_L2LBTestSpeedData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    try
    {
        const int capacity = buffer.ReadInt();
        const int load = buffer.ReadInt();
        m_nCapacity = capacity;
        m_nLoad = load;
        SetStatus(5);
    }
    catch (int)
    {
        // Cut short: no figures; the speed test sees a request that is not done.
        SetStatus(3);
    }
    return GetStatus();
}
