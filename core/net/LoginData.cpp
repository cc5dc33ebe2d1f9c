/*
 * Turns the three exchanges that open a connection into bytes and back. A request goes out with
 * status 2; its ReadReply takes the fields in the order the server sends them and leaves status 5
 * for an answer, refusals included, or 3 when the buffer throws its int code on running short. The
 * load-balance reply feeds CSystemInfo and CServerListManager. The data-server reply fills the
 * dates and version pairs in CSystemInfo that StartStaticDownloads compares, and posts its success
 * once they are in place.
 */
#include "core/net/LoginData.h"

#include "core/base/Debugger.h"
#include "core/wire/PacketIds.h"
#include "core/net/ServerListManager.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/wqc/Buffer.h"

#include <vector>

namespace
{

// A server name is shown and compared; control bytes have no place in it.
bool IsValidServerName(const CString& strName)
{
    if (strName.IsEmpty())
        return false;
    // The cast matters where char is signed: a lead byte such as 0xB9 would read as -71, fall
    // below 0x20 and get a Chinese name refused.
    for (int i = 0; i < strName.GetLength(); ++i)
        if (static_cast<unsigned char>(strName[i]) < 0x20 || strName[i] == 0x7F)
            return false;
    return true;
}

} // namespace

// Looks at length and characters, not at form. A ':' may come first because a shortened IPv6
// address can begin with it. Numbers are not parsed, so a dotted group of 999 passes.
bool IsValidServerAddress(const CString& strAddress)
{
    const int n = strAddress.GetLength();
    if (n < 1 || n > 253 || strAddress[0] == '.' || strAddress[0] == '-')
        return false;
    for (int i = 0; i < n; ++i)
    {
        const char c = strAddress[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

// Speed test, 30201 -------------------------------------------------------------------------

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
        // Both figures are read before either is stored, so a reply that ends after the first
        // changes neither.
        const int nCapacity = buffer.ReadInt();
        const int nLoad = buffer.ReadInt();
        m_nCapacity = nCapacity;
        m_nLoad = nLoad;
        SetStatus(5);
    }
    catch (int nCode)
    {
        // No figures: the speed test sees a request that is not done.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDS_L2LBTestSpeedData::ReadReply: reply cut short (%d)\r\n",
                                     nCode);
        SetStatus(3);
    }
    return GetStatus();
}

// Load-balance login, 30103 -----------------------------------------------------------------

BOOL CDS_L2LBLoginData::WriteRequest(CBuffer& buffer)
{
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteChar(10);
    SendHead(buffer, PACKET_L2LBLOGIN);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_L2LBLoginData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    CDebugger& log = CDebugger::GetInstance();
    CSystemInfo& info = CSystemInfo::GetInstance();
    // Set before reading, so a refusal or a refused list still counts as answered. The catch below
    // is what turns it into 3.
    SetStatus(5);
    try
    {
        // 1. The data server, when the server hands one out.
        const BYTE nResult = buffer.ReadByte();
        if (nResult == 1)
        {
            const CString strAddress = buffer.ReadString();
            // Address and port leave the buffer before they are judged, so the read position is at
            // the server list whether or not they are usable.
            const WORD nPort = buffer.ReadWord();
            if (IsValidServerAddress(strAddress) && nPort != 0)
            {
                m_strDSAddress = strAddress;
                m_nDSPort = nPort;
                info.m_strDSAddress = strAddress;
                info.m_nDSPort = nPort;
                // The reply names no protocol; the data server gets the one used for the
                // load-balance server.
                info.m_nDSProtocol = info.m_nLBProtocol;
                if (!info.SaveDSServer())
                    log.Log(CDebugger::LEVEL_ERROR,
                            "CDS_L2LBLoginData::ReadReply: data server not saved\r\n");
            }
            else
                log.Log(CDebugger::LEVEL_WARN,
                        "CDS_L2LBLoginData::ReadReply: unusable data server \"%s\":%u ignored\r\n",
                        static_cast<const char*>(strAddress.Left(64)), unsigned(nPort));
        }
        else
            log.Log(CDebugger::LEVEL_INFO, "CDS_L2LBLoginData::ReadReply: refused (%u)\r\n",
                    unsigned(nResult));

        // 2. The server list, when the answer goes on. It is read whole before any entry is
        // taken, so a damaged list adds nothing.
        if (buffer.GetBufferLen() > 0)
        {
            // The smallest entry is 2 + 2 + 2 = 6 bytes, so a count of 100 with 599 bytes left is
            // refused before an entry is read. The return keeps status 5 and the data server from
            // step 1.
            const int nCount = buffer.ReadWord();
            // Each entry takes at least two empty texts and a number.
            if (nCount > kMaxServers || UINT(nCount) * 6 > buffer.GetBufferLen())
            {
                log.Log(CDebugger::LEVEL_WARN,
                        "CDS_L2LBLoginData::ReadReply: server list of %d entries refused\r\n",
                        nCount);
                return GetStatus();
            }
            struct Entry
            {
                CString strName, strAddress;
            };
            std::vector<Entry> entries;
            for (int i = 0; i < nCount; ++i)
            {
                Entry e;
                e.strName = buffer.ReadString();
                e.strName.Trim();
                e.strAddress = buffer.ReadString();
                // Read to step over it; the number is not used, and the entry is added with port
                // 80 below.
                buffer.ReadShort();
                entries.push_back(e);
            }
            CServerListManager& servers = CServerListManager::GetInstance();
            for (const Entry& e : entries)
            {
                if (!IsValidServerName(e.strName) || !IsValidServerAddress(e.strAddress))
                {
                    log.Log(CDebugger::LEVEL_WARN,
                            "CDS_L2LBLoginData::ReadReply: unusable server entry skipped\r\n");
                    continue;
                }
                // A known name, letter case ignored, has its record updated in place, even one in
                // the user's list. New names go to the front, so the last new server of the answer
                // ends up first.
                servers.AddServer(CServerListManager::KIND_BUILTIN, e.strName, e.strAddress, 80,
                                  info.m_nLBProtocol);
            }
        }
    }
    catch (int nCode)
    {
        log.Log(CDebugger::LEVEL_WARN, "CDS_L2LBLoginData::ReadReply: reply cut short (%d)\r\n",
                nCode);
        SetStatus(3);
    }
    return GetStatus();
}

// Data-server login, 21603 ------------------------------------------------------------------

BOOL CDS_LoginData::WriteRequest(CBuffer& buffer)
{
    const CUser& user = CUser::GetInstance();
    const CSystemInfo& info = CSystemInfo::GetInstance();
    buffer.Write(m_head, sizeof(m_head));
    buffer.WriteString(user.GetUserName());
    buffer.WriteString(user.GetToken());
    buffer.WriteInt(info.m_nSID);
    buffer.WriteInt(info.m_nTID);
    SendHead(buffer, PACKET_LOGIN);
    SetStatus(2);
    m_dwPending = 0;
    return TRUE;
}

int CDS_LoginData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    CDebugger& log = CDebugger::GetInstance();
    // Read into locals first, so CSystemInfo is not touched until the reply has been read whole.
    // The dates are read for result 0 alone.
    BYTE nResult = 0;
    int nDate = 0, nTime = 0;
    int nVersions[8] = {};
    try
    {
        nResult = buffer.ReadByte();
        // It must still be read, or the next ReadInt would start inside its text.
        buffer.ReadString(); // the server's message is not shown
        if (nResult == 0)
        {
            nDate = buffer.ReadInt();
            nTime = buffer.ReadInt();
            for (int& v : nVersions)
                v = buffer.ReadInt();
        }
    }
    catch (int nCode)
    {
        // Neither success nor refusal: nothing is stored and the main window is not told; the
        // connection ends the link (EndsLinkWhenUnreadable), which starts the reconnect.
        log.Log(CDebugger::LEVEL_WARN, "CDS_LoginData::ReadReply: reply cut short (%d)\r\n", nCode);
        SetStatus(3);
        return GetStatus();
    }

    SetStatus(5);
    if (nResult != 0)
    {
        log.Log(CDebugger::LEVEL_INFO, "CDS_LoginData::ReadReply: login refused (%u)\r\n",
                unsigned(nResult));
        PostToMainFrame(WM_DSLOGIN_FAILED, 0, 0);
        return GetStatus();
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    // Has to run before the assignments below, which overwrite m_nValueDate and would hide the
    // change of day. A date of 0 does not count as a new day.
    if (nDate != 0 && nDate != info.m_nValueDate)
    {
        info.m_nValueDate = nDate;
        info.m_nValueTime = 92500;
        // Synchronously, so the old day is cleared before the login's success is handled.
        SendToMainFrame(WM_TRADE_DATE_CHANGED, 0, 0);
    }
    info.m_nLoginDate = info.m_nValueDate = nDate;
    info.m_nLoginTime = info.m_nValueTime = nTime;
    // The eight numbers are four date and time pairs in a fixed order, so the group pair is
    // numbers 4 and 5. StartStaticDownloads compares the first three pairs with the local ones.
    info.m_nFhspDate = nVersions[0];
    info.m_nFhspTime = nVersions[1];
    info.m_nJbmDate = nVersions[2];
    info.m_nJbmTime = nVersions[3];
    info.m_nGroupSvrDate = nVersions[4];
    info.m_nGroupSvrTime = nVersions[5];
    info.m_nSpareDate = nVersions[6];
    info.m_nSpareTime = nVersions[7];
    PostToMainFrame(WM_DSLOGIN_SUCCESS, 0, 0);
    return GetStatus();
}
