#pragma once
// CDS_CheckUpdateData (25803): asks the data server for the newest build. An automatic check
// tells the main window (message 32875, lParam the newest build) only of a build newer than
// this one; a check the user started tells it whatever the answer.
#include "platform/wqc/NetworkData.h"

class CDS_CheckUpdateData : public CNetworkData
{
public:
    CDS_CheckUpdateData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // 1: an automatic check; 0: started by the user.
    int m_bAuto = 1;
};
