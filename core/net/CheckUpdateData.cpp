/*
 * Sends a request that carries no parameters, then weighs the first integer of the reply against
 * this build's number to decide whether the main window hears of it.
 */
#include "core/net/CheckUpdateData.h"

#include "core/wire/PacketIds.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/wqc/Buffer.h"

BOOL CDS_CheckUpdateData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    SendHead(buffer, PACKET_CHECKUPDATE);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_CheckUpdateData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    int nNewest = 0;
    try
    {
        // A read that throws leaves the status as it was and posts nothing.
        nNewest = buffer.ReadInt();
        buffer.ReadInt();
        buffer.ReadInt();
    }
    catch (...)
    {
        return GetStatus();
    }
    const DWORD dwOwn = static_cast<DWORD>(CSystemInfo::GetInstance().m_nVersion);
    if (static_cast<DWORD>(nNewest) > dwOwn || !m_bAuto)
        PostToMainFrame(WM_UPDATE_CHECK, 0, static_cast<LPARAM>(nNewest));
    SetStatus(5);
    return GetStatus();
}
