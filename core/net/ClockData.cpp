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

// The server date of the last reply taken, and a jump away from it seen once and not yet
// confirmed (0: none).
struct ClockWindow
{
    int lastDate = 0;
    int jumpDate = 0;
};

ClockWindow& ClockDateWindow()
{
    static ClockWindow s_window;
    return s_window;
}

// Days since 1 March of year 0 of a yyyymmdd date, or -1 when it names no day of the years the
// market can have.
long ClockDayNumber(int nDate)
{
    const int y = nDate / 10000, m = nDate / 100 % 100, d = nDate % 100;
    if (y < 1990 || y > 2200 || m < 1 || m > 12 || d < 1)
        return -1;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return -1;
    const int yy = m <= 2 ? y - 1 : y;
    const int mm = m <= 2 ? m + 9 : m - 3;
    return 365L * yy + yy / 4 - yy / 100 + yy / 400 + (153 * mm + 2) / 5 + d - 1;
}

bool IsClockTime(int nTime)
{
    return nTime >= 0 && nTime / 10000 < 24 && nTime / 100 % 100 < 60 && nTime % 100 < 60;
}

// Most days a trading date stands from the server date (a long holiday with the night
// session's next day).
constexpr long kClockTradingDateSpan = 20;

// Why the reply cannot be the server's clock, or nullptr when it can.
const char* ClockReplyFault(int nCurDate, int nCurTime, int nValueDate, int nValueTime)
{
    const long today = ClockDayNumber(nCurDate);
    if (today < 0 || !IsClockTime(nCurTime))
        return "no valid server date and time";
    if (nValueDate != 0)
    {
        const long trading = ClockDayNumber(nValueDate);
        if (trading < 0 || !IsClockTime(nValueTime))
            return "no valid trading date and time";
        if (trading < today - kClockTradingDateSpan || trading > today + kClockTradingDateSpan)
            return "trading date far from the server date";
    }
    // More than a day from the last date taken: a garbled reply, unless the next reply tells
    // the same (a computer woken after days, a server put right).
    ClockWindow& window = ClockDateWindow();
    const long last = ClockServerDateKnown() ? ClockDayNumber(window.lastDate) : -1;
    if (last >= 0 && (today > last + 1 || today < last - 1))
    {
        const long jump = ClockDayNumber(window.jumpDate);
        if (jump < 0 || today > jump + 1 || today < jump - 1)
        {
            window.jumpDate = nCurDate;
            return "server date more than a day from the last";
        }
    }
    window.jumpDate = 0;
    window.lastDate = nCurDate;
    return nullptr;
}
} // namespace

BOOL CDS_ClockData::IsServerDateKnown()
{
    return ClockServerDateKnown();
}

void CDS_ClockData::SetServerDateKnown(BOOL bKnown)
{
    ClockServerDateKnown() = bKnown;
    if (!bKnown)
        ClockDateWindow() = ClockWindow{};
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

    if (const char* fault = ClockReplyFault(nCurDate, nCurTime, nValueDate, nValueTime))
    {
        // Applied, a garbled clock would announce a new trading day and then the old one again.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_ClockData::ReadReply: clock refused, %s (%d %d, "
                                     "trading %d %d)\r\n",
                                     fault, nCurDate, nCurTime, nValueDate, nValueTime);
        SetStatus(3);
        return GetStatus();
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nCurDate = nCurDate;
    info.m_nCurTime = nCurTime;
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
