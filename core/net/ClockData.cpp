#include "core/net/ClockData.h"

#include "core/base/Debugger.h"
#include "core/wire/PacketIds.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqc/Buffer.h"

namespace
{
BOOL& ClockServerDateKnown()
{
    static BOOL s_bKnown = FALSE;
    return s_bKnown;
}
} // namespace

BOOL CDS_ClockData::IsServerDateKnown()
{
    return ClockServerDateKnown();
}

void CDS_ClockData::SetServerDateKnown(BOOL bKnown)
{
    ClockServerDateKnown() = bKnown;
}

BOOL CDS_ClockData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    m_dwSendTick = GetTickCount();
    SendHead(buffer, PACKET_CLOCK);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_ClockData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    int nCurDate = 0, nCurTime = 0, nValueDate = 0, nValueTime = 0;
    try
    {
        nCurDate = buffer.ReadInt();
        nCurTime = buffer.ReadInt();
        nValueDate = buffer.ReadInt();
        nValueTime = buffer.ReadInt();
    }
    catch (int nCode)
    {
        // A cut reply sets nothing; the next send asks again.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_ClockData::ReadReply: reply cut short (%d)\r\n", nCode);
        SetStatus(3);
        return GetStatus();
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nCurDate = nCurDate;
    info.m_nCurTime = nCurTime;
    if (nCurDate > 0)
        ClockServerDateKnown() = TRUE;
    if (nValueDate != 0 && nValueDate != info.m_nValueDate)
    {
        info.m_nValueDate = nValueDate;
        info.m_nValueTime = 92500;
        PostToMainFrame(WM_TRADE_DATE_CHANGED, 0, 0);
    }
    else
        info.m_nValueTime = nValueTime;
    return GetStatus();
}
