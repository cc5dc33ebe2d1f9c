#pragma once
// The Qt implementation of INetwork (internal to platform/wqc).
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/ProxyHandshake.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wqc
{

class Connection final : public INetwork
{
public:
    explicit Connection(int kind);

    void SetStatusListener(INetworkStatusListener* pListener) override;
    void EnableProxy(BOOL bUse) override;
    void SetProxy(const WQC_PROXYINFO* pInfo) override;
    void SetTimeout(DWORD dwMilliseconds) override;
    void SetLogined(BOOL bLogined) override;
    BOOL Connect(LPCSTR lpszHost, int nPort, int nProtocol) override;
    BOOL GetCurServer(CString& strHost, int& nPort) override;
    void Reconnect() override;
    void Close() override;
    BOOL NeedReconnect() override;
    int GetState() override;
    void RemoveRequest(WORD wPacketId) override;
    void Send(CNetworkData* pData) override;
    BOOL SendEx(CNetworkData* pData) override;
    BOOL HasRequest(CNetworkData* pData) override;

    int Kind() const { return m_kind; }
    // Reference count of the shared connection (kind 1).
    int m_nShares = 0;
    // Closes and deletes now, or as soon as the callback that is running returns.
    void Destroy();

private:
    ~Connection() override;

    struct Held
    {
        DWORD tag = 0;       // registered under this tag; 0 when not registered
        bool queued = false; // waiting for its writer
    };

    // Keeps callbacks from deleting the object under our feet.
    class Guard
    {
    public:
        explicit Guard(Connection* c) : m_c(c) { ++m_c->m_depth; }
        ~Guard();

    private:
        Connection* m_c;
    };

    void Hold(CNetworkData* p);
    void Drop(CNetworkData* p, bool sendCancel);
    void Unregister(CNetworkData* p, Held& held, bool sendCancel);
    DWORD NextTag();

    void StartLink();
    // Drops the link; pLost (when given) receives, with a reference each, the registered
    // requests that ended with it, to be told by TellLinkLost once the state is set.
    void TearDown(bool dropAll, std::vector<CNetworkData*>* pLost = nullptr);
    static void TellLinkLost(std::vector<CNetworkData*>& lost);
    void OnTcpConnected();
    void OnSocketError();
    void OnReadyRead();
    // Dispatches every whole packet of the input buffer; false when the link went away.
    bool TakePackets(unsigned gen);
    void OnTick();
    // How long the packet under way may take: the time-out, and for its body one second per
    // kFloorBytesPerSecond, so that a large reply on a slow link is not cut.
    uint64_t PacketAllowance() const;
    static constexpr uint64_t kFloorBytesPerSecond = 64 * 1024;
    void Opened();
    // Take the reason by value: it may live in what the tear-down frees.
    void Failed(std::string why);
    void Lost(std::string why);
    void Emit(int kind, int state);
    void Notice(int kind, const char* text);

    void ScheduleFlush();
    void Flush();
    void WriteOne(CNetworkData* p);
    void Dispatch(const PacketHead& head, const BYTE* headBytes, CBuffer& body);
    void SendControl(WORD packetId, DWORD tag, WORD flags);
    void KickedOut(BYTE reason);
    void WriteBytes(const void* p, size_t n);

    const int m_kind;
    INetworkStatusListener* m_listener = nullptr;
    bool m_useProxy = false;
    WQC_PROXYINFO m_proxy{};
    DWORD m_timeout = 20000;
    bool m_logined = false;
    bool m_lostLogined = false;

    std::string m_host;
    int m_port = 0;
    int m_protocol = 0;
    bool m_hasServer = false;

    int m_state = WQC_STATE_IDLE;
    bool m_inHandshake = false;
    std::unique_ptr<ProxyHandshake> m_handshake;
    std::string m_handshakeIn;
    unsigned m_generation = 0; // changes with every link torn down

    QObject* m_ctx = nullptr; // owns the socket and the timer; deleted later
    QTcpSocket* m_socket = nullptr;
    QTimer* m_ticker = nullptr;
    CBuffer m_in;
    uint64_t m_connectStart = 0;
    uint64_t m_lastReceive = 0; // when the last whole packet came
    uint64_t m_packetStart = 0; // when the first bytes of the packet under way came; 0: none
    bool m_pingSent = false;

    std::map<CNetworkData*, Held> m_held;
    std::map<DWORD, CNetworkData*> m_byTag;
    std::vector<CNetworkData*> m_queue;
    DWORD m_nextTag = 1;
    bool m_flushScheduled = false;

    int m_depth = 0;
    bool m_destroyPending = false;
    // Lambdas queued in Qt check it, so none runs after the object is gone.
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
};

} // namespace wqc
