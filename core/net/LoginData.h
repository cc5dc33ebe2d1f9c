#pragma once
// The requests of the connection sequence: the speed test of a load-balance server (30201),
// the load-balance login that names the data server (30103) and the data-server login (21603).
// Each is answered once and ends with status 5. A reply cut short ends the request with status
// 3 and stores nothing of the part that was cut; what the server hands out is checked before
// it is stored.
#include "platform/win/base/String.h"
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

// Asks the chosen load-balance server for the data server, which goes into the settings (and
// is saved at once), and for its current list of load-balance servers, which joins the
// built-in server list.
class CDS_L2LBLoginData : public CNetworkData
{
public:
    CDS_L2LBLoginData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // The data server of the answer (empty and 0 until a valid one arrived).
    CString m_strDSAddress;
    WORD m_nDSPort = 0;

    // Most servers a list may announce; a longer count marks a damaged answer.
    static constexpr int kMaxServers = 1000;
};

// Signs the current user in on the data server: the answer sets the server's dates and the
// version pairs of the static data, and tells the main window of success (2027) or failure
// (2026).
class CDS_LoginData : public CNetworkData
{
public:
    CDS_LoginData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;
    // A session whose login reply cannot be read is of no use: its link is ended and the
    // lost-link reconnect (with its back-off) takes over.
    bool EndsLinkWhenUnreadable() const override { return true; }
};

// A server address the program may connect to: a host name or an IPv4 or IPv6 address
// (letters, digits, '.', '-', ':'; 1-253 characters, not starting with '.' or '-').
bool IsValidServerAddress(const CString& strAddress);
