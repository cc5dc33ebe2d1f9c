#pragma once
// The requests of the connection sequence: the speed test of a load-balance server (30201),
// the load-balance login that names the data server (30103) and the data-server login (21603).
// Each is answered once and ends with status 5; a reply cut short ends it with status 3 and
// stores nothing of it.
#include "platform/wqc/NetworkData.h"

class CDS_L2LBTestSpeedData : public CNetworkData
{
public:
    CDS_L2LBTestSpeedData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // The server's two figures: capacity (a) and load (b); 0 until answered.
    int m_nCapacity = 0;
    int m_nLoad = 0;
};
