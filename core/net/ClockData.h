#pragma once
// CDS_ClockData (21103): the server clock. The main window keeps one, sends it after the
// data-server login and again every 5 seconds while connected; each reply sets the server date
// and time in the settings and tells the main window of a new trading date (message 2031).
// A reply that cannot be the server's clock is refused (status 3) and logged: dates that name
// no day, a trading date far from the server date, or a server date more than a day from the
// last one taken, unless the next reply confirms the jump.
#include "platform/wqc/NetworkData.h"

class CDS_ClockData : public CNetworkData
{
public:
    CDS_ClockData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // The tick count of the last send.
    DWORD m_dwSendTick = 0;

    // Whether a reply has set the server date in this run: until then the settings hold the
    // local date. SetServerDateKnown is for tests (FALSE also forgets the last date taken).
    static BOOL IsServerDateKnown();
    static void SetServerDateKnown(BOOL bKnown);
};
