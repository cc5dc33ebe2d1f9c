#pragma once
// INetwork: a connection to a load-balance or data server speaking the binary quote protocol
// (docs/protocol.md). Everything runs on the user-interface thread's event loop: calls, the
// writers and readers of requests, and the status listener. Create and use connections only
// on that thread.
//
// The operations in the order of the library's interface slots, with the names used here:
//    1 SetStatusListener      3 EnableProxy          4 SetProxy (the 196-byte record)
//    5 SetTimeout (ms)        6 SetLogined           8 Connect (host, port, protocol)
//    9 GetCurServer          10 Reconnect (after Close: connect again to the last server)
//   11 Close                 12 NeedReconnect        13 GetState
//   14 RemoveRequest (packet id)  15 Send  16 SendEx (FALSE when refused)  17 HasRequest
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <functional>

class INetwork;

// Proxy kind codes of the proxy record.
enum
{
    WQC_PROXY_SOCKS4 = 100,
    WQC_PROXY_SOCKS4A = 101,
    WQC_PROXY_SOCKS5 = 102,
    WQC_PROXY_SOCKS5_AUTH = 103,
    WQC_PROXY_HTTP = 104,
    WQC_PROXY_HTTP_AUTH = 105,
};

// The proxy record (196 bytes): zero-terminated GBK texts, port and kind code.
struct WQC_PROXYINFO
{
    char szHost[128];
    WORD nPort;
    char szUser[32];
    char szPassword[32];
    WORD nType;
};
static_assert(sizeof(WQC_PROXYINFO) == 196, "the proxy record is 196 bytes");

// Connection states (GetState and the status events).
enum
{
    WQC_STATE_IDLE = 0,
    WQC_STATE_FAILED = 1, // connect failed, or the connection was lost
    WQC_STATE_CONNECTING = 2,
    WQC_STATE_CONNECTED = 3,
};

// Kinds of status events.
enum
{
    WQC_EVENT_STARTING = 0, // state 2: a connect begins (the old link's data is void)
    WQC_EVENT_CONNECT = 2,  // state 3 connected, or 1 failed
    WQC_EVENT_LOST = 3,     // state 1: an open connection was lost
};

class INetworkStatusListener
{
public:
    // Slot 1: a notice text (GBK) about the connection; kind as in the status events.
    virtual void OnNetworkNotice(INetwork* /*pNetwork*/, int /*nKind*/, LPCSTR /*lpszText*/) {}
    // Slot 2: kind 2 with state 3 (connected) or 1 (failed); kind 3 with 1 (lost); kind 0 with
    // 2 (a new connect begins).
    virtual void OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState) = 0;

protected:
    ~INetworkStatusListener() = default;
};

class INetwork
{
public:
    // Kind 1: the one shared data-server connection (the same object until its last release);
    // kind 0: a new stand-alone connection (load balance, speed test). Null for other kinds.
    static INetwork* CreateNetwork(int nKind);
    // Gives a connection back (closing it when it is the last holder) and nulls the pointer.
    static void ReleaseNetwork(INetwork** ppNetwork);

    // Null removes the listener.
    virtual void SetStatusListener(INetworkStatusListener* pListener) = 0;
    virtual void EnableProxy(BOOL bUse) = 0;
    virtual void SetProxy(const WQC_PROXYINFO* pInfo) = 0;
    // Bounds the connect and the silence of an open connection (default 20000 ms).
    virtual void SetTimeout(DWORD dwMilliseconds) = 0;
    // The data-server login succeeded on this connection.
    virtual void SetLogined(BOOL bLogined) = 0;
    // Starts connecting (closing any current link); the result comes as a status event.
    // The protocol number is kept and reported, the transport is always TCP.
    virtual BOOL Connect(LPCSTR lpszHost, int nPort, int nProtocol) = 0;
    virtual BOOL GetCurServer(CString& strHost, int& nPort) = 0;
    // Connects again to the last server.
    virtual void Reconnect() = 0;
    // Ends the link and drops every request (no status event).
    virtual void Close() = 0;
    // After a loss: TRUE when the lost link had been logged in, so reconnecting is worth it.
    virtual BOOL NeedReconnect() = 0;
    virtual int GetState() = 0;
    // Forgets every request with this packet id that the connection holds.
    virtual void RemoveRequest(WORD wPacketId) = 0;
    // Queues the request; its writer runs on the next turn of the event loop once connected.
    virtual void Send(CNetworkData* pData) = 0;
    // As Send, but refuses (FALSE, nothing queued or adopted) when not connected.
    virtual BOOL SendEx(CNetworkData* pData) = 0;
    virtual BOOL HasRequest(CNetworkData* pData) = 0;

protected:
    virtual ~INetwork() = default;
};

namespace wqc
{

// Hears the packet id of every request a connection writes to its server (a request written
// again is heard again; cancels and the connection's own packets are not). One observer for
// the process; an empty function removes it. For the scenario runner's checks.
void SetRequestWrittenObserver(std::function<void(WORD wPacketId)> observer);

} // namespace wqc
